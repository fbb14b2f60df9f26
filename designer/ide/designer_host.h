// The screen designer as an extension of the IDE's main window: the
// designer panel in place of the editor pages (F12 switches), the
// designer's View, Project and Build commands, its page of the Options and
// Edit Project windows, designer projects opened as such, the design of
// the active project loaded and saved, and its code generated for one
// project or the whole group.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "ide/shell/shell_extension.h"

class QStackedWidget;
class QWidget;

namespace qb::designer {
class TProjectPNRA;
}

namespace qb::ide {

class IShellHost;
class TIdeProject;

class TDesignerHost : public QObject, public IShellExtension {
 public:
  explicit TDesignerHost(IShellHost& host);

  // The maker the program registers; the host is a child of the window.
  static IShellExtension* Make(IShellHost& host);
  // Makes and installs the designer in a window (as the program does).
  static TDesignerHost* Install(IShellHost& host);
  // The designer installed in a window; null when there is none.
  static TDesignerHost* Of(const IShellHost& host);

  // The designer panel and commands, then the project options: the
  // options controller and the Edit Project window's designer page. A
  // controller definition file that is missing or malformed leaves the
  // designer page empty and is named to the user when a designer project
  // opens (not at every start of the IDE).
  void Install() override;
  void Command(const QString& command) override;
  // A designer file (.pnra): an older design goes to the import, a current
  // one opens with the project that names it.
  int OpenFile(const QString& fileName) override;

  // Opens a project file whose [PNRA] entry names a designer file as a
  // designer project with its board; other projects open as usual.
  int OpenDesignerProjectFile(const QString& fileName);
  void ShowDesigner();
  // The keyboard focus to the display, in the active main window, while
  // the designer is shown (a generation opens the events page behind it,
  // and the box it showed may leave no window active).
  void FocusDesigner();
  void SetCodeViewActionsVisible(bool visible);
  void MergeDesignerMenus();
  void RestoreCodeMenus();
  void GenerateScreenCode(bool announceBuild, bool clearMessages);
  void GenerateCodeForAllProjects(bool build);
  void SaveDesignerProject();
  // Save All's part for the active designer project: its design, when the
  // designer file lags behind it, is saved with the project.
  void SaveOpenDesign();
  void RequestDesignFileWrite();
  void RefreshLibraries();
  void LoadScreenDesign(TIdeProject* project);
  // "No" to saving the active design before another project takes the
  // designer: the design stays the project's, unsaved, in its designer
  // text (which LoadScreenDesign shows again and a save writes). A design
  // whose file could not be read is given up instead: its text is no copy
  // of the design to write.
  void KeepUnsavedDesign(qb::designer::TProjectPNRA& project);
  // A project file that names its design only under [PNRA] lists the design
  // among its designer files once open; true when it was listed now.
  static bool ListDesignFile(qb::designer::TProjectPNRA& project);
  // Whether a design file is there, as anything (one that is no regular
  // file opens to the load's error naming it). Names are the file system's
  // bytes, looked up through the platform's helpers.
  static bool DesignFileThere(const std::string& fileName);
  void CreateDesignerMainController();
  // No designer project is active: the code view shows, and the designer
  // lets go of the screens, the undo steps and the commands of the design
  // it held.
  void ClearDesigner();
  void UpdateDesignerActions();
  // The import of an older designer project (its project file; none: the
  // import dialog asks).
  void ImportOldDesignerProject(const std::string& projectFile);

  // The main window, reached only through what it offers its extensions.
  IShellHost& FHost;
  std::string FDesignerOptionsError;
  QWidget* FDesignerSettingsSheet = nullptr;
  // The editor pages (index 0) and the designer panel share the central
  // place.
  QStackedWidget* FCentralStack = nullptr;
  QWidget* PNRAPanel = nullptr;
  bool FGeneratorBusy = false;

 private:
  // The panel, the commands and the reaction to the active project, in
  // these steps.
  void InstallDesigner();
  void PlaceDesignerPanel();
  void RegisterControllers();
  void ImportOlderProjectsFromExplorer();
  void FreeControllersOnQuit();
  void FollowProjectSaves();
  void JoinSaveAll();
  void BindDesignerActions();
  void ReturnToCodeView();
  void OfferWizardProjects();
  void StartWizardProject(qb::designer::TProjectPNRA* designer);
  void WriteWizardProject(qb::designer::TProjectPNRA& designer);
  // A design taken into the designer offers Save All as soon as it changes.
  void WatchDesign(qb::designer::TProjectPNRA& designer);
  void MakeDesignerProjects();
  // Each screen's undo steps stay with its project while another project
  // has the designer: kept before the designer lets go of the active
  // design, given back when that design is shown again as it was left.
  void KeepUndoSteps();
  void RestoreUndoSteps(qb::designer::TProjectPNRA& project);
  void FollowActiveProject();
  void InstallDesignerSettingsPage();
  void CreateDesignerOptions();
};

}  // namespace qb::ide
