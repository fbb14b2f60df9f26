// The image preview tool window: the active image of the active project,
// scaled to fit; empty when there is none.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <string>

class QLabel;

namespace qb::ide {

class TImagePrev : public QWidget {
  Q_OBJECT
 public:
  explicit TImagePrev(QWidget* parent = nullptr);
  // Shows the picture of the file; an empty name, or a file that is no
  // picture, clears the window.
  void ShowImage(const std::string& fileName);
  void ClearImage();
  bool HasImage() const { return !FPicture.isNull(); }
  const std::string& FileName() const { return FFileName; }
  QLabel* Image = nullptr;
  // The current layout has the window visible: a project that opens with
  // an active image shows the window only then. Set and cleared by every
  // layout the main window loads.
  bool FShown = true;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fit();
  QPixmap FPicture;
  std::string FFileName;
};

}  // namespace qb::ide
