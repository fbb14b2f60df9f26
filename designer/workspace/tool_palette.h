// The tool palette: the widget kinds that can be placed on the active
// screen, grouped by category. A click on a button followed by a click on
// the screen places one; a button dragged onto the screen places one at the
// drop point. The palette window is docked into the designer window's
// Tools pane.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/core/patterns.h"

class QMimeData;
class QToolButton;
class QVBoxLayout;

namespace qb::workspace {

class TOvScreen;

// The insertion cursor number of a palette caption (0 for a caption
// without one); captions compare exactly.
int InsertionCursorOf(const std::string& caption);

// The drag's data format; the data is the palette caption.
inline constexpr const char* kPaletteDragFormat = "application/x-qb-palette-button";

// A palette button as the commands carry it.
class TPaletteButton : public qb::designer::TObject {
 public:
  TPaletteButton(std::string caption, QToolButton* button) : Caption(std::move(caption)), Button(button) {}
  std::string Caption;
  QToolButton* Button;
};

// The category button bar: categories with a caption and a colour, each
// holding buttons with a caption and an optional picture.
class TPaletteBar : public QWidget {
 public:
  explicit TPaletteBar(QWidget* parent = nullptr);
  void Clear();
  void AddCategory(const QString& caption, QRgb colour);
  QToolButton* AddButton(const QString& category, const QString& caption, const QIcon& icon);
  // Shows and lays out what was added.
  void Arrange();
  int CategoryCount() const { return int(FCategories.size()); }
  QStringList CategoryCaptions() const;
  // The button captions, in order.
  QStringList ButtonCaptions() const;
  QToolButton* Button(const QString& caption) const;
  // The button under a point of the bar, null when there is none.
  QToolButton* ButtonAt(const QPoint& at) const;

  std::function<void(QToolButton*)> OnButtonClicked;
  std::function<void(const QPoint&)> OnMouseDown, OnMouseMove;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TCategory {
    QString Caption;
    QWidget* Header;
    QWidget* Box;
  };
  std::vector<TCategory> FCategories;
  std::vector<QToolButton*> FButtons;
  QVBoxLayout* FLayout;
};

class TToolsModel : public qb::designer::TObservable {
 public:
  // "requrie tool controls" always, the mouse commands only with a button.
  void Relay(const std::string& name, qb::designer::TObject* button);
};

class TfrmTools : public QWidget, public qb::designer::IObserver, public qb::designer::TObject {
 public:
  explicit TfrmTools(QWidget* parent = nullptr);
  ~TfrmTools() override;

  TPaletteBar* dBtnsTools;
  // The picture for a caption (matched without regard to case), null
  // icon for a caption without one.
  static QIcon ToolImage(const QString& caption);

  void RebuildPalette();
  void Update(qb::designer::TCommand& command) override;

  // Starts the drag of a palette button (QDrag by default; tests record).
  std::function<void(QMimeData*)> StartDrag;
  // The caption being dragged (empty when none) and its press point.
  std::string DraggedCaption;
  QPoint DragStart;
};

class TToolsController : public qb::designer::TController {
 public:
  TToolsController();
  ~TToolsController() override;
  TToolsModel& Model() { return *FModel; }
  TfrmTools& Window() { return *FWindow; }

 protected:
  void HandleObject(const std::string& name, qb::designer::TObject* object) override;

 private:
  void ButtonClicked(QToolButton* button);
  void MouseDown(const QPoint& at);
  void MouseMove(const QPoint& at);
  // The active screen takes drags of palette buttons.
  void AcceptDrops(TOvScreen* screen);

  QPointer<QToolButton> FHotItem;
  std::unique_ptr<TToolsModel> FModel;
  std::unique_ptr<TfrmTools> FWindow;
};

}  // namespace qb::workspace
