// The "Import Project" dialog: the user names an older designer file and,
// when it cannot be found by itself, the compiler project file that belongs
// to it. A thin view: the import controller binds the handlers, and the
// dialog reacts to the commands of the import model it observes.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "designer/core/import_model.h"
#include "designer/core/patterns.h"

namespace qb::ide {
class IDialogs;
}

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

// The steps of one import that need no window. The conversion of the
// screens is given by the caller (it needs the widget classes).
class TProjectImport {
 public:
  enum TResult { irNothing, irNoNeed, irRegistered, irConverted, irFailed };

  std::string ProjectFile, DesignerFile, BackupBase;
  // Made by Run: where the project was copied.
  std::string BackupFolder;
  // Why Run failed (irFailed).
  std::string Error;
  // One line for the IDE's Messages window.
  std::function<void(const std::string& line)> AddMessage;
  // Converts the screens of the (renamed) designer text: their object
  // texts in the current form. Throws on a failure.
  std::function<TStringList(int count, const TStringList& text)> ConvertScreens;
  // Converts a resource-collection file in place. Throws on a failure.
  std::function<void(const std::string& fileName)> ConvertCollection;

  // Every value is read and checked before any file changes; the backup
  // must be complete before the project is touched; the project file and
  // the designer file are written whole or not at all.
  TResult Run();

 private:
  bool Backup();
  // The project file with the import's [PNRA] keys, made in memory (no
  // change when it names its designer file already); false, with Error,
  // when the file cannot be read. WriteProjectFile writes it.
  bool PrepareProjectFile();
  bool WriteProjectFile();
  std::string FProjectText;
  bool FProjectChanges = false;
};

// The screens of an older designer text (legacy classes already renamed)
// in the current form: each screen's object text read with the legacy
// classes, its attributes from the old screen section, every widget
// converted to its current class. Throws on a failure (a widget without a
// current class: "Class <name> not found").
TStringList ConvertScreens(int count, const TStringList& text);
// The resource collection file converted in place (written whole).
void ConvertCollection(const std::string& fileName);

// Runs the import of older designer projects for the "Import Project"
// dialog and the IDE's command "import old PNRA project".
class TImportPNRAProjectController : public TController {
 public:
  TImportPNRAProjectController();
  ~TImportPNRAProjectController() override;

  TImportPNRAProjectModel& Model() { return FModel; }
  TfrmImportPNRAProject* Dialog() const { return FDialog; }
  const std::string& BackupFolder() const { return FBackupFolder; }

  // The IDE's dialogs, one Messages-window line, and the opening of the
  // project when the import is over.
  ::qb::ide::IDialogs* Dialogs = nullptr;
  std::function<void(const std::string& line)> AddMessage;
  std::function<void(const std::string& projectFile)> OpenProject;

  bool FindProjectFile();
  void ImportProject(const std::string& projectFile, const std::string& designerFile, const std::string& backupBase);

 protected:
  void HandleText(const std::string& name, const std::string& text) override;
  void HandleObject(const std::string& name, TObject* object) override;
  void HandlePointer(const std::string& name, void* pointer) override;

 private:
  TImportPNRAProjectModel FModel;
  TfrmImportPNRAProject* FDialog = nullptr;
  std::string FBackupFolder;
};

// "Description (*.ext)|*.ext" (pairs separated by "|") as a Qt filter:
// "Description (*.ext)" lines joined by ";;".
QString QtFileFilter(const QString& filter);

}  // namespace qb::designer
