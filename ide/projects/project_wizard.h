// The New Project Wizard: project type, settings (name, folder, device,
// clock or board pattern), extra files and the libraries choice. Finish
// creates the project record with its main module entry; the main window
// writes, attaches and opens it. The settings are checked in a fixed order
// and the first failure is shown; nothing is created before Finish.
//
// The second project type, a screen designer project built from a board
// pattern, is offered once the designer has given its side
// (TfrmProjectWizard::DesignerProjects).
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qb::ide {

class IDialogs;
class TIdeProject;

// The message of the first name check that fails (checks 1 to 5), empty
// when the name passes.
std::string ProjectNameError(const std::string& name);
// The clock field's text in MHz as Hz, rounded; false when it is no number.
bool ClockTextToHz(const std::string& text, int32_t& hz);

// What the screen designer gives the wizard for its project type: the
// board pattern names, a pattern's board file, and the project made from a
// board file (nil with the reason when the board cannot be used).
struct TWizardDesignerProjects {
  std::function<std::vector<std::string>()> BoardNames;
  std::function<std::string(const std::string& pattern)> BoardFile;
  std::function<std::unique_ptr<TIdeProject>(const std::string& projectFile, const std::string& boardFile,
                                             std::string& error)>
      Create;
  // The device and clock a pattern's board brings, as the settings page
  // shows them (empty when the board cannot be read).
  std::function<std::string(const std::string& boardFile)> BoardDevice;
  bool Available() const { return bool(BoardNames) && bool(BoardFile) && bool(Create); }
};

class TfrmProjectWizard : public QDialog {
  Q_OBJECT
 public:
  // Set by the designer when it is part of the program; a wizard made
  // afterwards lists "Panora project".
  static TWizardDesignerProjects DesignerProjects;

  TfrmProjectWizard(IDialogs& dialogs, QWidget* parent = nullptr);
  ~TfrmProjectWizard() override;

  // ---- what the main window gives ----
  std::string CompilerFolder;  // the IDE folder
  // The folder the folder field starts with (set before the first show).
  void SetDefaultFolder(const std::string& recentProject, const std::string& userFolder);
  // The folder field becomes a folder of the project's name in the base
  // folder, and follows the name until the user types or browses a folder.
  void SetFolderOfName(const std::string& baseFolder);
  std::vector<std::string> DeviceItems;
  // Is a project of that file open in the group; close it (the override).
  std::function<bool(const std::string&)> IsProjectOpen;
  // Closes the open project of that file (after its questions); false when
  // the user cancelled and it stays open.
  std::function<bool(const std::string&)> CloseOpenProject;
  // The help topic of "Library Manager  Help".
  std::function<void(const QString&)> OnHelp;

  // ---- the result after Finish ----
  std::unique_ptr<TIdeProject> TakeProject();
  const std::string& ProjectFileName() const { return FProjectFileName; }
  const std::string& MainModule() const { return FMainModule; }
  // The folder the wizard made (check 7), empty when it existed.
  const std::string& CreatedFolder() const { return FCreatedFolder; }
  bool IncludeAllLibraries() const;
  bool OpenEditProject() const;
  // True when the chosen type is the designer's.
  bool DesignerProjectChosen() const;
  // The board file of the chosen pattern (designer projects).
  const std::string& BoardFile() const { return FBoardFile; }

  // ---- the form's parts ----
  QStackedWidget* ProjectWizard_Pager = nullptr;
  QWidget *pgProjectType = nullptr, *pgDevice = nullptr, *pgProjectFiles = nullptr,
          *pgCheckAllLibraries = nullptr, *pgMemoryModel = nullptr;
  QPushButton *Back_Btn = nullptr, *Next_Bnt = nullptr, *Cancel_Btn = nullptr;
  QListWidget* Navigation_LB = nullptr;
  QListWidget* projectType_LB = nullptr;
  QLabel* projectType_Lab = nullptr;
  QComboBox* deviceName_CB = nullptr;
  QLineEdit* deviceClock_Edt = nullptr;
  QComboBox* hardwarePattern_CB = nullptr;
  QLabel* hardwarePattern_Lab = nullptr;
  // The device the chosen pattern brings (designer projects).
  QLabel* patternDevice_Lab = nullptr;
  QLineEdit* projectNameEdit = nullptr;
  QLineEdit* projectFolderEdit = nullptr;
  QPushButton* browse_Btn = nullptr;
  QLabel* des1_Lab = nullptr;
  QCheckBox* OpenEditPrj_ChB = nullptr;
  QLineEdit* FileName_edt = nullptr;
  QPushButton *addFile_Btn = nullptr, *removeFile_Btn = nullptr, *removeAll_Btn = nullptr;
  QListWidget* files_ListView = nullptr;
  QButtonGroup* CheckAll_RG = nullptr;
  QButtonGroup* memoryModel_RG = nullptr;
  QPushButton* LibManHelp_Btn = nullptr;
  // The folder picker of Browse (a start folder; empty: cancelled).
  std::function<QString(const QString&)> PickFolder;

  void NextClick();
  void BackClick();
  // Checks 1 to 10; false after showing the first failure.
  bool ValidateSettings();
  // The project file name (check of an existing or open project); false
  // when refused.
  bool FormProjectFileName();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowPage(int index);
  void DrawSteps();
  void AddFiles();
  void Browse();
  // False (after showing why) when the designer refused the board.
  bool CreateProject();
  // The settings page for the chosen type: device and clock, or pattern.
  void PrepareSettingsPage();
  // The folder field as the base folder plus the project name, while the
  // user has not chosen a folder.
  void FollowName();
  std::string FNameFolderBase;
  bool FFolderFollowsName = false;
  // What the folder field was set to before the type was chosen, and
  // whether the user has typed or browsed a folder since.
  std::string FRecentProject, FDefaultFolder, FDefaultBase;
  bool FDefaultFollows = false, FFolderChosen = false;
  // A designer project writes several modules named after it: unless the
  // user chose a folder, it gets a folder of its own that follows its name.
  void FolderForType(bool designer);
  void ApplyPattern();

  IDialogs& FDialogs;
  // The device and clock controls (hidden for a designer project).
  std::vector<QWidget*> FDeviceControls;
  std::string FProjectFileName, FMainModule, FCreatedFolder, FBoardFile;
  std::unique_ptr<TIdeProject> FProject;
};

}  // namespace qb::ide
