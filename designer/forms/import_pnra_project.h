// The "Import Project" dialog: the user names an older designer file and,
// when it cannot be found by itself, the compiler project file that belongs
// to it. A thin view: the import controller binds the handlers, and the
// dialog reacts to the commands of the import model it observes.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "designer/core/patterns.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace qb::designer {

class TfrmImportPNRAProject : public QDialog, public IObserver {
  Q_OBJECT
 public:
  using THandler = std::function<void()>;
  // Chooses a file to open: (title, Qt filter, in/out file name); false
  // when the user cancels. The default runs QFileDialog.
  using TFileChooser = std::function<bool(const QString& title, const QString& filter, QString& fileName)>;

  // The form's height with the compiler-project row hidden and shown.
  static constexpr int kHeightFound = 122, kHeightNotFound = 180;

  explicit TfrmImportPNRAProject(QWidget* parent = nullptr);

  // Each binds one controller handler to one event; an empty handler
  // changes nothing.
  void SetOnFileChange(THandler handler);
  void SetOnImportClick(THandler handler);
  void SetOnProjectButtonClick(THandler handler);
  void SetOnCancelClick(THandler handler);
  void SetOnProjectFileChange(THandler handler);
  void SetOnShow(THandler handler);

  // The filters, as "Description (*.ext)|*.ext" texts.
  void SetPNRAFileFilter(const QString& filter) { FPNRAFilter = filter; }
  void SetProjectFileFilter(const QString& filter) { FProjectFilter = filter; }
  void SetFileChooser(TFileChooser chooser) { FChooseFile = std::move(chooser); }

  void Update(TCommand& command) override;

  // The designer-file edit's text in the window-text colour (valid) or red.
  void MarkDesignerFile(bool valid);
  // Found: the project row hidden, the import button enabled, height 122;
  // else the row shown, the button disabled, height 180.
  void SetProjectFileFound(bool found);
  // The style number the panels were given last.
  int PanelStyle() const { return FStyle; }

  QWidget* ImportPNRAProjectPanel = nullptr;
  QLabel* PNRAFileLabel = nullptr;
  QLineEdit* PNRAFileEdit = nullptr;
  QToolButton* PNRAFileButton = nullptr;
  QWidget* CompilerProjectRow = nullptr;
  QLabel* CompilerProjectLabel = nullptr;
  QLineEdit* CompilerProjectFileEdit = nullptr;
  QToolButton* CompilerProjectFileButton = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* ImportProjectBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QWidget* progressPanel = nullptr;
  QLabel* progressLabel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetTextColor(QLineEdit* edit, const QColor& color);
  void BrowsePNRAFile();

  THandler FOnFileChange, FOnImportClick, FOnProjectButtonClick, FOnCancelClick, FOnProjectFileChange, FOnShow;
  QString FPNRAFilter, FProjectFilter;
  TFileChooser FChooseFile;
  int FStyle = 0;
};

// "Description (*.ext)|*.ext" (pairs separated by "|") as a Qt filter:
// "Description (*.ext)" lines joined by ";;".
QString QtFileFilter(const QString& filter);

}  // namespace qb::designer
