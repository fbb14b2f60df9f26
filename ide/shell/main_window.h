// The main window of quorIDE: frame (settings, status bar, colour styles,
// toolbars, timers), every docking tool window, named layouts, the action
// table with its menus, the About window and the single-instance hand-over
// it receives; the registry of editor pages with everything that opens,
// creates, saves and closes them, the services that follow the active page
// and the recent-files and recent-projects lists; projects and project
// groups through the project manager. Builds and the debugger come later;
// their entry points here (the build and debug flags) are stand-ins.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/common/ide_utils.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/page/page_host.h"
#include "ide/shell/build/external_tools.h"
#include "ide/shell/page_rules.h"
#include "ide/shell/recent_files.h"
#include "ide/shell/shell_extension.h"
#include "ide/shell/shell_host.h"
#include "ide/shell/splash.h"
#include "platform/ini.h"

class QAction;
class QComboBox;
class QDialog;
class QDockWidget;
class QLabel;
class QMenu;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QStackedWidget;

namespace qb::ide::insight {
class TCompletionPopup;
class TfrmDeclVarDlg;
class TfrmInterruptAssistantAVR;
class TfrmProceduresList;
struct TInsightSources;
}  // namespace qb::ide::insight
namespace qb::ide {
class TfrmLibraryManager;
}
// auto-correct (editor_pages.cpp)
namespace qb::ide::editor {
class TAutoCorrect;
}
namespace qb {
class TAvrCore;
class TDisAssmList;
struct TBreakPoint;
}  // namespace qb

namespace qb::ide {

class ISpellEngine;
class TSpellChecker;
class IChoiceDialog;
class IDialogs;
class IDesktopOpener;
class IFileDialogs;
class TfrmFiles;
class TfrmConfigs;
class TfrmProjectManager;
class TImagePrev;
class TLauncher;
class TProjectSettingsPanel;
class ITaskDialog;
class TfrmAbout;
class TfrmBuildStatus;
class TfrmOptions;
class TfrmPowerOptions;
class TBuildRoad;
class TProgramStarter;
struct TIdeMessage;
struct TBootChoice;
class TfrmEditorContainer;
class TfrmWelcome;
class TfrmUpdate;
class TfrmPrintPreview;
class THelpViewer;
class TSplitterStyle;
namespace tools {
class IEepromPrompts;
class TfrmEeprom;
class TfrmAscii;
}  // namespace tools
class TBreakpointModel;
class IDebuggerWindows;
namespace editor {
class TBookmarkRows;
}  // namespace editor

// What the main window reads of the Options dialog until that dialog exists.
struct TIdeOptions {
  bool LoadLastProjectOnStartup = true;
  bool ShowPageOnStartup = true;
  bool EnableAutoSave = true;
  int AutoSaveMinutes = 3;  // 1..60
  bool UseDebugLayout = true;
  bool CorrectCase = false;        // "Correct Case to Match Declaration"
  bool EnableAutoCorrect = true;   // "&Enable Auto Correct"
};

// The panels of the tool windows: show, hide, caption; Esc in a tool window
// hides its panel.
class IToolPanels {
 public:
  virtual ~IToolPanels() = default;
  virtual bool ShowPanel(const QString& name) = 0;
  virtual bool HidePanel(const QString& name) = 0;
  virtual bool IsPanelVisible(const QString& name) const = 0;
  virtual bool SetPanelCaption(const QString& name, const QString& caption) = 0;
};

struct TMainWindowSetup {
  std::string IdeFolder;     // read only; ends with "/"
  std::string ConfigFolder;  // per-user; ends with "/"
  QStringList Arguments;     // file names of the command line
  IDialogs* Dialogs = nullptr;
  IDesktopOpener* Opener = nullptr;
  IChoiceDialog* ChoiceDialog = nullptr;  // the save prompt's custom buttons
  IFileDialogs* FileDialogs = nullptr;    // open and Save As
  ITaskDialog* TaskDialog = nullptr;      // the project manager's questions
};

// A recent project the start page lists: name without folder, full name and
// the file's packed date.
struct TRecentProject {
  QString DisplayName;
  QString FileName;
  int32_t FileDate = -1;
};

// A place in a file before a jump.
struct TNavigationDesc {
  std::string FileName;
  int Column = 1, Line = 1;
};

class TfrmMain : public QMainWindow, public IToolPanels, public IEditorPageHost, public IShellHost {
  Q_OBJECT
 public:
  explicit TfrmMain(const TMainWindowSetup& setup, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // ---- state later parts use ----
  bool FBuilding = false;
  bool FDebugging = false;
  bool FClosing = false;
  bool FOpeningGroup = false;
  QString FBaseCaption;
  QString FUpdateUrl;
  QString FPackageManagerPath;
  QString UpdateVersionText;
  QString CompilerVersionText;
  TIdeOptions Options;
  bool FDebugFileExists = false, FListingExists = false, FAsmFileExists = false;

  // Told of every file OpenFile is asked to open, before it is opened.
  std::function<void(const QString&)> OnOpenFile;
  // When set, project and group files opened by name go here instead.
  std::function<int(const QString&)> OnOpenProject;
  std::function<int(const QString&)> OnOpenProjectGroup;
  // A file of an extension's own kind: the first extension that takes it
  // opens it (0); 1 when none does.
  int OpenExtensionFile(const QString& fileName);

  // The section of the main window's own values in the settings file.
  static constexpr const char* kSettingsSection = "frmMain";

  // ---- projects (main_window_projects.cpp) ----
  // The identity of the Project Manager's dock (its caption changes).
  static constexpr const char* kProjectManagerDock = "{C3BECEDD-7161-4610-B55F-65527839A791}";
  TfrmProjectManager* FProjectManager = nullptr;
  TProjectSettingsPanel* FProjectSettings = nullptr;
  TImagePrev* FImagePrev = nullptr;
  TfrmConfigs* FEditProject = nullptr;
  bool FMarkModifiedAfterOpen = false;
  // Definitions read from header files for the active project.
  THeaderDefInfoList FHeaderDefInfos;
  bool FSaveWatchesOnStop = false;
  TIdeProject* GetActiveProject() const;
  // A project or group file opened by name (OpenFile, recent lists, start):
  // dropped files join the group, other opens close it first.
  int OpenProject(const QString& fileName);
  // 0 success, 1 failure.
  int OpenProject(const QString& fileName, bool closeOthers, bool askImport, bool markModified, bool interactive,
                  bool makeActive);
  int OpenProjectDialog();
  // Open Examples Folder; Open Definiton File and Open QLK File.
  int OpenExamplesFolder();
  void OpenDeviceFile(const char* extension);
  void NewProject();
  void SaveProjectAs();
  void SaveProjectAsCopy(TIdeProject* project, const QString& fileName);
  // 0 closed, 1 cancelled in the save prompt, else a page close's answer.
  int CloseOneProject(TIdeProject* project, bool activateFirst);
  // The project's question when it is modified ("Save Project"): 0 go on
  // (saved, or No), 1 cancelled or the save failed.
  int AskSaveProject(TIdeProject* project);
  // CloseOneProject once the project's question was answered: its side
  // files, its pages (asked as FSaveToAll says), "Last Project".
  int CloseAnsweredProject(TIdeProject* project, bool activateFirst);
  void CloseProject(TIdeProject* project);
  int CloseActiveProject();
  void BeforeActiveProjectChange(TIdeProject* project, bool& allow);
  // The active project gives way to another one (or none): what the tool
  // windows show of it is kept with it (project_window_state.h).
  void LeaveActiveProject(TIdeProject* project);
  void SetActiveProject(TIdeProject* project);
  void UpdateCaption();
  void UpdateProjectManagerCaption();
  void RefreshDeviceLibraries(TIdeProject* project);
  // The device's description (".qlk") in the IDE folder's "Defs/" or a
  // package's, found without regard to case; empty when there is none.
  std::string DeviceDescriptionFile(const TIdeProject& project) const;
  // The device New Project gives its project.
  std::string NewProjectDevice() const;
  void RefreshDeviceConfig();
  // Edit Project: with show, the dialog is shown modally.
  void EditProject(bool show);
  void TakeEditProjectSettings(const QString& device, const QString& clock);
  // Set As Preview Image: the selected node's place among its siblings
  // becomes the active project's active image.
  void SetActiveImageIndex();
  // Set As Preview Image is enabled for an existing picture file's node.
  void UpdateImageIndexAction();
  // Read Code: the RAM and watch windows are disabled and enabled again.
  void ReadCode();
  // Export Project: the export dialog for the active project.
  void ExportProject();
  // Clean Project Folder: the clean dialog for the active project; its
  // node is rebuilt afterwards, since files may be gone.
  void CleanProject();
  // Runs the project tools' dialogs (export, clean, the wizard, Edit
  // Project); modally unless set.
  std::function<int(QDialog&)> ExecProjectToolDialog;
  // ---- project files, search paths, wizard and explorer (main_window_projects.cpp) ----
  class TfrmSearchPaths* FSearchPathsWindow = nullptr;
  class TfrmProjectExplorer* FProjectExplorer = nullptr;
  // Add Existing File: the open dialog with the filter of the selected
  // folder node; nothing for "Output Files".
  void AddExistingFiles();
  // Remove File From Project on the selected file node.
  void RemoveSelectedFile();
  void RenameFileInProject();
  // The question before a file leaves the project; the picture preview is
  // cleared when it came from the "Image Files" folder.
  bool ConfirmRemoveFile(TIdeProject* project, const std::string& fileName, bool imageFolder);
  bool IsGeneratedDesignerFile(const class TBasicNodeData* node, const TIdeProject* designerProject) const;
  // After a new page was saved under its chosen name: its project entry
  // follows (0), or -1 when its entry moved to another folder list or the
  // page has to leave because the project holds its new name already. The
  // page is never closed here: `pageLeaves` tells the caller to close it
  // once the caller no longer uses it.
  int RegisterSavedNewFile(editor::TfrmEditor* page, bool& pageLeaves);
  // Save As that leaves a page which has to go open for the caller (see
  // above); the one-argument form closes such a page itself.
  int SaveEditorAs(editor::TfrmEditor* page, bool& pageLeaves);
  // After Save As of a page a project lists (the active one or another of
  // the group): its entry (and its opened-files entry) takes the new name,
  // in the list of the new extension, so the project lists and builds the
  // file the page shows.
  void MoveProjectEntry(const std::string& oldName, const std::string& newName);
  // Closes a page without a question (its file was just saved).
  void ClosePageNow(editor::TfrmEditor* page);
  // The page's file leaves the active project's opened files unless
  // another page shows it.
  void ForgetOpenedFile(editor::TfrmEditor* page);
  // ---- auto-correct (editor_pages.cpp) ----
  // The IDE's one auto-correct engine, serving the active page's editor.
  editor::TAutoCorrect& AutoCorrect();
  void AttachAutoCorrect(editor::TfrmEditor* page);
  // A correction was made: the smart message under the word when "Show
  // Notification" is on; SmartMessageText is the last one shown.
  void AutoCorrectNotify(const std::string& typed, const std::string& replacement, int column, int line);
  QString SmartMessageText() const;
  QObject* FAutoCorrectHolder = nullptr;
  QLabel* FSmartMessage = nullptr;
  void EditSearchPaths();
  void LoadProjectSearchPaths();
  void StoreSearchPaths();
  bool CanRemoveSearchPath(const std::string& folder) const;
  // The enabled state of the file commands from the project tree.
  void UpdateProjectFileActions();
  // True while Build All Projects runs (the designer's code merge and the
  // project explorer ask).
  bool FBuildingAll = false;
  int LoadProjectGroup(const QString& fileName);
  int SaveProjectGroup();
  // Save All's second half: every modified project of the group is saved
  // (after the pages, so that each lists the modules as they now are).
  void SaveModifiedProjects();
  int AddProjectToGroup();
  int CloseAllProjects();
  // When the IDE closes, before anything closes: the group's question when
  // it is modified, each modified project's, then each modified page's (a
  // project's pages first). A Yes saves at once. False when the user
  // cancelled or a save failed: nothing was closed.
  bool AskExitQuestions();
  // Then every project closes as Close Project closes it (its side files,
  // its pages, "Last Project") without asking again; a saved group of
  // several projects becomes the "Last Project". False when a page would
  // not close.
  bool CloseProjectsForExit();
  // Every question closing these projects asks, all before anything
  // closes: the group's (when `groupQuestion`), each modified project's,
  // then each modified page of theirs (a project's pages first) and, with
  // `loosePages`, the pages of no project. A Yes saves at once. False when
  // the user cancelled or a save failed: nothing was closed.
  bool AskCloseQuestions(const std::vector<TIdeProject*>& projects, bool groupQuestion, bool loosePages);
  // The projects whose questions were answered close without asking again
  // (what was not saved is given up): 0, or the first close's refusal.
  int CloseProjectsAnswered(const std::vector<TIdeProject*>& projects, bool activateFirst);
  // While a build runs nothing closes its project: true (and the user is
  // told that `what` waits for the build's end) when a build runs.
  bool RefusedWhileBuilding(const QString& what);
  // The enabled state of the project commands (New, Open, Save, Close
  // Project, Close Project Group ...).
  void UpdateProjectActions();
  // A command forwarded to every extension (the project manager's
  // "designer action").
  void ExtensionCommand(const QString& command);

  // ---- extensions (shell_extension.h) ----
  // Makes and installs every registered extension, in the order of their
  // registration; the program calls it once, before the window shows.
  void InstallExtensions();
  // Installs one extension made for this window (a child of it).
  void InstallExtension(IShellExtension* extension);
  // The installed extensions (children of the window).
  std::vector<IShellExtension*> FExtensions;
  // What the window offers its extensions (shell_host.h; main_window_host.cpp).
  // The host's other calls are the window's members of the same name
  // (IdeFolder, Dialogs, Choice, Launcher, ActiveProject, OpenFile,
  // Build, the Update...Actions, ShowCodeView, the editor pages' calls).
  QMainWindow& Window() override { return *this; }
  const TShellCommands& Commands() const override { return FShellCommands; }
  // Sets the commands' members from the actions made (the menus' are set
  // as the menus are made); a command missing from the window stops its
  // making, naming the command.
  void BindShellCommands();
  TShellCommands FShellCommands;
  const std::vector<IShellExtension*>& Extensions() const override { return FExtensions; }
  TfrmEditorContainer* PagesContainer() const override { return EditorContainer; }
  int EditorPageCount() const override;
  editor::TfrmEditor* EditorPage(int index) const override;
  void SetPageModifiedHook(std::function<void(editor::TfrmEditor*)> hook) override;
  bool CodeViewHidden() const override { return FCodeViewHidden; }
  void SetCodeViewHidden(bool hidden) override { FCodeViewHidden = hidden; }
  void AddShowCodeViewHook(std::function<void()> hook) override;
  bool Building() const override { return FBuilding; }
  bool BuildingAll() const override { return FBuildingAll; }
  bool GeneratingCode() const override { return FGeneratingCode; }
  void SetGeneratingCode(bool generating) override { FGeneratingCode = generating; }
  void ClearStopBuildAll() override { FStopBuildAll = false; }
  bool TakeStopBuildAll() override;
  void ClearBuildMessages() override;
  void ResetFirstBuildError() override;
  void AddBuildMessage(const std::string& line) override;
  bool ShowsBuildMessage(const std::string& text) const override;
  void ShowProjectLibraries(TIdeProject& project) override;
  void RefreshProjectNode(TIdeProject& project) override;
  bool SetMissingLibrariesHook(std::function<void(const std::vector<std::string>& aliases)> hook) override;
  void MakeProjectActive(TIdeProject* project) override;
  TProjectGroup& ProjectGroup() override;
  bool SaveProject(TIdeProject& project) override;
  TIdeProject* OpenExtensionProject(const std::string& fileName, bool makeActive,
                                    std::unique_ptr<TIdeProject> project) override;
  bool DroppingFiles() const override { return FDroppingFiles; }
  void AddBeforeProjectSave(std::function<void(TIdeProject*)> hook) override;
  void AddAfterProjectSave(std::function<void(TIdeProject*)> hook) override;
  void AddActiveProjectChangeCheck(std::function<void(TIdeProject* next, bool& allow)> hook) override;
  void AddActiveProjectChanged(std::function<void(TIdeProject*)> hook) override;
  void SetProjectFileOpener(std::function<int(const QString&)> opener) override;
  void SetUnsavedWorkCheck(std::function<bool()> check) override;
  void AddSaveAllStep(std::function<void()> step) override;
  void SetOlderProjectImport(std::function<bool(const std::string&)> isOlder,
                             std::function<void(const std::vector<std::string>&)> import) override;
  QWidget* AddOptionsPage(const QString& caption, const QString& objectName) override;
  void WrapOptionsDialog(std::function<int(TfrmOptions&, const TOptionsRun&)> wrapper) override;
  TfrmConfigs* EditProjectWindow() const override { return FEditProject; }
  // The window's services an extension uses.
  IChoiceDialog& Choice() const { return *FChoice; }
  ITaskDialog* TaskDialog() const { return FTaskDialog; }
  TLauncher* Launcher() const { return FLauncher.get(); }
  // The pages a project had open come back as a plain project's do.
  void ReopenProjectFiles(TIdeProject* project);

  // ---- builds, Options and the other programs (main_window_build.cpp) ----
  TfrmBuildStatus* FBuildStatus = nullptr;
  TfrmOptions* frmOptions = nullptr;
  TfrmPowerOptions* FPowerOptions = nullptr;
  TRecentList MRUDevices;
  TBuildRoad* BuildRoad() const { return FBuildRoad.get(); }
  TProgramStarter* ProgramStarter() const { return FProgramStarter.get(); }
  // 0 when the build succeeded (see TBuildRoad::Build); 1 without a project
  // or while a build runs.
  int Build(bool library, bool rebuild, bool clearMessages, bool rebuildAll);
  // Build All Projects: every project of the group in group order becomes
  // the active project and is built; the messages accumulate and the first
  // error of the whole run is shown at the end. A failed project does not
  // end the run; Stop Build All ends it after the build that is running.
  void BuildAllProjects();
  bool FStopBuildAll = false;
  // The Messages window holds the messages of a whole Build All Projects
  // run, not the active project's alone (each project kept its own).
  bool FMessagesOfRun = false;
  // The Messages window's messages from `first` on.
  std::vector<TIdeMessage> WindowMessages(size_t first) const;
  // The window's messages become the project's kept ones; the window shows
  // the project's kept messages (empty when it kept none).
  void KeepWindowMessages(TIdeProject* project);
  void ShowKeptMessages(TIdeProject* project);
  // The file of the project active last (a switch to another one is a
  // change of the group).
  std::string FLastActiveProjectFile;
  // The project became active: the group is changed when it names another
  // active project than before.
  void NoteActiveProject(const TIdeProject* project);
  // Fast Library Build (recursive false) and Recursive Build
  // (main_window_library_build.cpp): the current project is built as a
  // library for every device of the device box after its separator, and
  // each device's messages go to the project's ".rlog" progress file;
  // "Build all files as library" is on during the run and gets its value
  // back afterwards. Stop Recursive Build ends a run after the build that
  // is running. The start-up hides and disables the three commands.
  void LibraryBuild(bool recursive);
  void BindLibraryBuildActions();
  bool FStopLibraryBuild = false;
  // The project's modified pages before a build: 0 when all were saved.
  int SaveModifiedProjectSources();
  // A file the project's build reads: one it lists as a source, header or
  // define file, or one of the active project's modules.
  bool IsBuildSource(const TIdeProject& project, const std::string& fileName);
  void UpdateBuildActions();
  // The programmer with the project's HEX file; Build + Program.
  void ProgramDevice();
  void BuildAndProgramDevice();
  // A message's double-click: its file at its line and column.
  void OpenBuildMessage(const TIdeMessage& message);
  // The Options command; the dialog runs modally unless this is set.
  std::function<int(TfrmOptions&)> ExecOptionsDialog;
  void ShowOptions();
  void ShowOutputOptions();
  // The dialog's start-up and auto-save settings into Options.
  void TakeOptions();

  // ---- debugger (main_window_debug.cpp) ----
  struct TDebugState;
  TDebugState* FDebug = nullptr;  // a child object of the window
  bool FListingMode = false;
  // The simulator of the current or last debugging; nil before the first.
  TAvrCore* Debugger() const;
  TBreakpointModel& Breakpoints();
  TDisAssmList& ListingIndex();
  // The debugger windows (the stand-ins until the windows exist).
  IDebuggerWindows& DebuggerWindows();
  void SetDebuggerWindows(IDebuggerWindows* windows);
  // The text of the hover hint shown last (empty when closed).
  std::string HoverHintText() const;
  void StartDebugging();
  bool PrepareDebugger(editor::TfrmEditor*& page);
  bool BeforeDebugCommand(editor::TfrmEditor*& page);
  void AfterDebugCommand();
  void DebugStep(int kind);
  void DebugRunPause();
  void DebugRunToCursor();
  void DebugStop();
  void ToggleListingMode();
  void DeleteBreakPoint();
  void ClearBreakpoints();
  void AddWatchAtCaret();
  void JumpToInterrupt();
  // View > Assembly and View > Listing: the files the last build left.
  std::string AssemblyFileToView();
  void ViewAssembly();
  void ViewListing();
  void HoverAt(editor::TfrmEditor* page, int column, int row, QPoint pixel);
  void UpdateDebugActions();
  void BindDebugPage(editor::TfrmEditor* page);
  void MarkExecutableLines(editor::TfrmEditor* page);
  void CreateDebugger();
  // The project's ".brk": 0 written (or refused with a message), -1
  // nothing to write; LoadBreakpoints gives 0 when a breakpoint was read.
  int SaveBreakpoints(const std::string& fileName, const std::vector<TBreakPoint>* rows = nullptr);
  int LoadBreakpoints();
  void ApplyBreakpointMarks(editor::TfrmEditor* page);
  // ---- breakpoints of the page's project (main_window_projects.cpp) ----
  // A breakpoint belongs to the project that owns its page, as a bookmark
  // does: the Breakpoints window holds the active project's (and those of
  // pages of no project); another project of the group keeps its own while
  // it is not active (read from its ".brk" when it kept none yet).
  // The project a file belongs to: the active project when it lists the
  // file (or has it open), else the first project of the group that does;
  // nullptr for a file of no project.
  TIdeProject* ProjectOfFile(const std::string& fileName) const;
  // The breakpoints of the project's ".brk" (listing rows resolved through
  // its listing); a damaged file is said so.
  std::vector<TBreakPoint> ReadProjectBreakpoints(const TIdeProject& project);
  // The rows another project keeps for a file it owns; nullptr for a file
  // of the active project or of no project.
  std::vector<TBreakPoint>* KeptBreakpointsOfFile(const std::string& fileName);
  // The rows the page shows: its project's.
  const std::vector<TBreakPoint>& BreakpointRowsOf(const editor::TfrmEditor& page);
  // F5 on a page of another project than the active one: its rows take the
  // line (true); false for a page whose rows are the window's.
  bool ToggleKeptBreakpoint(const editor::TfrmEditor& page, int line);
  // Lines of the page were inserted or deleted: its project's rows move.
  void ShiftBreakpointRows(const editor::TfrmEditor& page, int first, int delta);
  // A file took another name (Save As of its page, Rename File): the
  // breakpoint and bookmark rows of its project follow it.
  void FollowRenamedFileMarks(const std::string& oldName, const std::string& newName);
  // The real debugger windows (RAM, stopwatch, breakpoints, interrupts).
  class TDebuggerWindowSet& DebuggerWindowSet();
  // Opens (reuse false) or refreshes the statistics of the active project:
  // 0 shown, 1 no project or no ".dbg".
  int ShowStatistics(bool reuse);
  class TStatsGeneratorAVR* StatisticsWindow() const;

  // ---- editor pages ----
  // One registered page: the name it was opened with and the page.
  struct TOpenEditor {
    QString Name;
    editor::TfrmEditor* Page = nullptr;
  };
  // The registry, in the order of opening; entry i of each list describes
  // the same page, and so does item i of the "Files" submenu.
  QList<TOpenEditor> FOpenEditors;
  QList<QPair<QString, editor::TSynEditStringList*>> FOpenFileLines;
  QStringList FWindowMenuFiles;
  TSaveToAll FSaveToAll;      // "Yes to All" / "No to All" of the save prompt
  bool FDroppingFiles = false;
  // True while an extension's view stands in place of the editor pages
  // (ShowCodeView brings them back).
  bool FCodeViewHidden = false;
  bool FGeneratingCode = false;
  int FNewFileNumber = 0;
  QString FNewFileName;
  // The folder new files go to and the file dialogs start in.
  QString FCurrentFolder;
  bool FExplorerFilling = false;
  QStringList FMarkedCodeFiles;

  // The active page: the registered page in front, else the container's
  // editor page; nil when none or when that page is closing.
  editor::TfrmEditor* GetActiveEditor() const;
  // Opens any file by its extension: 0 done, 1 failed (a file that cannot
  // be read opens no page; the page shows why). A file opened into a page
  // joins the opened files of the project (the active project when none
  // is given), which is then modified.
  int OpenFile(const QString& fileName, TIdeProject* project = nullptr);
  // A page for a file that is not loaded from disk (new and generated files).
  editor::TfrmEditor* CreateEditorPage(const QString& fileName, bool isNew, uint8_t editorKind = 0);
  void ActivateEditor(const QString& fileName, bool applySettings);
  editor::TfrmEditor* FindEditorByFileName(const QString& fileName) const;
  int IndexOfEditor(const QString& fileName) const;
  void SetEditorKind(uint8_t kind, const QString& fileName);
  // Renames an open page in every list of the registry.
  void RenameEditorFile(const QString& oldName, const QString& newName);
  // 0 saved, 1 failed or cancelled.
  int SaveEditor(editor::TfrmEditor* page);
  // 0 saved, 1 cancelled or failed, -1 saved as RegisterSavedNewFile says.
  int SaveEditorAs(editor::TfrmEditor* page);
  // 0 when every modified page was saved.
  int SaveAllEditors();
  // Run by the 250 ms timer: the active project's file and the active
  // page's file against the stamps taken when they were loaded or saved
  // (the Options say whether to ask, reload or ignore); a file that is gone
  // is reported once.
  void CheckExternalChanges();
  // Before a page is saved over its own file: true unless the file changed
  // on disk since the page loaded or saved it and the user says No.
  bool ConfirmOverwrite(editor::TfrmEditor* page);
  // 0 saved, 1 not saved, 2 cancelled (also when saving failed).
  int AskSaveEditor(editor::TfrmEditor* page, bool ask);
  // 0 closed, 2 cancelled by the user, -1 refused (busy).
  int CloseEditor(editor::TfrmEditor* page, bool destroyWindow);
  void CloseActiveEditor();
  // Asked by the container before a docked page closes.
  bool CanCloseEditorPage(QWidget* dockWindow, bool destroyWindow);
  // Without prompt.
  void CloseEditorOfFile(const QString& fileName);
  void CloseAllEditors();
  void CloseAllOtherEditors();
  void NextEditor(bool forward);
  void ShowEditorContainer();
  void OpenFileFromEditor(const QString& fileName);
  // Files dropped on the window (not on the project tree).
  void DropFiles(const QStringList& names);
  void actFileNewExecute();
  void actFileOpenExecute();
  void actFileSaveExecute();
  void actFileSaveAsExecute();
  // The enabled state of the page commands (and the page captions).
  void UpdatePageActions();
  // The tab captions of the pages: the file name, a "*" after it while the
  // page has unsaved changes, and the folder where two names are the same.
  void UpdatePageCaptions();
  QMenu* pmDockingManager = nullptr;
  QMenu* Files1 = nullptr;
  TfrmFiles* FilesWindow() const { return FFilesWindow; }

  // ---- active page services ----
  void EditorPageChanged();
  void RefreshCodeExplorer(QTreeView* explorerTree);
  void UpdateCaseCorrection(editor::TfrmEditor* page);
  void FillAutoCorrect(const QStringList& pairs);
  void MarkCodeLines();
  QStringList GetDeclaredTypeNames() const;
  // Hooks of later parts, run by the active page services.
  std::function<void(editor::TfrmEditor*)> OnAttachCompletion;
  std::function<void(const QList<QPair<QString, QString>>&)> OnFillAutoCorrect;
  std::function<void(editor::TfrmEditor*)> OnMarkCodeLines;
  std::function<void(QTreeView*)> OnRefillRoutineList;
  // A page's modified state changed (the designer keeps its module texts).
  std::function<void(editor::TfrmEditor*)> OnPageModifiedChanged;
  // The tree the code-explorer dock shows now.
  QWidget* CurrentExplorer() const;

  // ---- recent files and projects ----
  TRecentList MRUFiles, MRUProjects;
  std::vector<TRecentProject> FRecentProjects;
  QMenu* pmRecentFiles = nullptr;
  QMenu* pmRecentProjects = nullptr;
  QMenu* RecentFilesMenu = nullptr;     // "Recent Files" of the File menu
  QMenu* RecentProjectsMenu = nullptr;  // "Recent Projects" of the Project menu
  void MRUFilesChange();
  void MRUProjectsChange();
  void OpenRecentFileItem(QAction* item);
  void OpenRecentProjectItem(QAction* item);

  // ---- EEPROM editor and ASCII chart (main_window_eeprom.cpp) ----
  tools::TfrmEeprom* EepromEditor() const { return FEepromEditor; }
  tools::TfrmAscii* AsciiChart() const { return FAsciiChart; }
  // The EEPROM editor follows the active project (full: a project became
  // active) or its device (not full).
  void SyncEepromEditor(bool full);
  // The editor adopted a HEX file: it becomes the project's EEPROM image.
  void EepromFileChosen();
  // After Save Project As: the new project's ".eed" loads when it uses
  // EEPROM and lists no EEPROM file.
  void LoadSavedProjectEeprom();
  QWidget* CreateEepromEditor();
  // The EEPROM Editor command opens its panel at 754 x 506 (as far as the
  // dock area lets it).
  void ResizeEepromPanel();

  // ---- serial terminal and display tools (main_window_tools_hosting.cpp) ----
  // The content of a tool panel these windows fill; nullptr for any other.
  QWidget* CreateToolsHostedWindow(const QString& caption);
  void StoreToolsHostedSettings();
  QWidget* UartTerminal() const { return FUartTerminal; }

 private:
  QWidget* FUartTerminal = nullptr;  // tools::TfrmTerminal
  QWidget* FLcdCustomChar = nullptr;  // tools::TfrmLcdCustomChar
  QWidget* FGlcdBmpEditor = nullptr;  // tools::TfrmGlcdBmpEditor
  QWidget* FSevenSegment = nullptr;  // tools::Tfrm7SegDisplay

 public:

  // ---- navigation history ----
  const std::vector<TNavigationDesc>& NavigationBack() const { return FNavigationBack; }

  // ---- edit menu: find and replace, find in files, bookmarks, macros,
  // navigation and the editing-state files (main_window_edit.cpp) ----
  class TEditTools* EditTools() const { return FEditTools; }
  // Runs the Edit menu's modal dialogs (exec unless set).
  std::function<int(QDialog&)> ExecEditDialog;
  std::vector<TNavigationDesc> FNavigationForward;
  uint8_t FNavigationEnabled = 1;
  void PushNavigationPoint(const TNavigationDesc& point, bool toBack);
  void GotoFilePosition(const std::string& fileName, int line, int column);
  void SelectSourceText(const std::string& fileName, int line, bool markLine, int length, int column);
  // 0 written (or refused with a message), -1 nothing to write. The rows
  // are the Bookmarks window's unless given.
  int SaveBookmarks(const std::string& fileName, const std::vector<editor::TBookMark>* rows = nullptr);
  // 0 when a bookmark was read, else -1 (the active project's ".bmk").
  int LoadBookmarks();
  void ApplyBookmarkMarks(editor::TfrmEditor* page);
  // A bookmark set or cleared on a page joins or leaves the rows of the
  // page's project: the Bookmarks window's for the active project's files
  // (and a file of no project), the rows another project of the group keeps
  // for its own files while it is not active.
  void AddBookmarkRow(const editor::TfrmEditor& page, int line, int number, const std::string& comment);
  void RemoveBookmarkRow(const editor::TfrmEditor& page, int line);
  // The rows another project of the group keeps for a file it lists (read
  // from its ".bmk" when it kept none yet); nullptr for a file of the active
  // project or of no project.
  editor::TBookmarkRows* KeptBookmarksOfFile(const std::string& fileName);
  void SaveEditorState(editor::TfrmEditor* page);
  void LoadEditorState(editor::TfrmEditor* page);
  void CreateEditTools();
  class TEditTools* FEditTools = nullptr;  // a child of the window

  // ---- what the editor pages ask of the main window ----
  bool CodeInsightBusy() const override { return FExplorerFilling; }
  void SetCodeInsightBusy(bool busy) override { FExplorerFilling = busy; }
  TIdeProject* ActiveProject() override { return GetActiveProject(); }
  bool IsProjectModule(const std::string& fileName) override;
  std::string IdeFolder() const override { return FIdeFolder; }
  IDialogs& Dialogs() override { return *FDialogs; }
  IChoiceDialog* ChoiceDialog() override { return FChoice; }
  void ToggleBreakpoint() override;
  void CloseHoverHint() override;
  void RepaintProjectManager() override {}
  void Launch(TLaunchKind kind, const std::string& target) override;
  void PushNavigationPoint(const std::string& fileName, int column, int line) override;
  bool LinksActive() override;
  QMenu* EditorPopupMenu() override { return pmEditor; }
  // An enabled, visible command of the main window with this shortcut.
  bool ClaimsShortcut(const QKeySequence& key) override;
  void StopDebugging();

  // ---- active comments (main_window_comments.cpp) ----
  // The Active Comments Editor (a comments::TfrmActiveLinks), created when
  // first needed; shown by Tools > Active Comment Editor with a project.
  QWidget* ActiveCommentEditor();
  void ShowActiveCommentEditor();
  // The page's hooks to the editor and the project manager.
  void InstallActiveCommentHooks(editor::TfrmEditor* page);
  void SetupActiveComments();
  QObject* FActiveLinksHost = nullptr;
  QWidget* FActiveLinks = nullptr;

  // ---- hooks of later parts ----
  // Run by the 250 ms timer: external changes, then output-file presence.
  std::vector<std::function<void()>> ExternalChangeChecks;
  std::vector<std::function<void()>> OutputFileChecks;
  // Run by ApplyOptions (which also gives every editor page its settings).
  std::vector<std::function<void()>> ApplyOptionsHooks;
  // Run by the auto-save timer when something is unsaved.
  std::function<bool()> HasUnsavedFiles;
  // Whether the open screen design has changes its file lacks (Save All is
  // then enabled as for a modified page); unset without the designer.
  std::function<bool()> HasUnsavedDesign;
  std::function<void()> SaveAll;

  void ApplyOptions();
  void Timer2Timer();
  void AutoSaveTimerTimer();

  // ---- single-instance hand-over ----
  // The data of a hand-over: every name is taken, in order, as a file name:
  // an existing file is opened. The answer is always 1.
  int WMCopyData(const QByteArray& data);
  // Set from the first exit question until the IDE has closed, cleared
  // when the user keeps it: a second start meanwhile is not taken.
  bool FExiting = false;
  // Run as the exit begins, before its first question (the program passes
  // on what a second start handed over until then).
  std::function<void()> OnExitStarting;
  void WMRestoreInstance();
  // Files named on a command line (absolute, byte for byte), in order: what
  // names a file is opened; the names that open nothing (missing, a folder,
  // a name the system cannot look up) are said in one message, each with
  // its reason.
  void OpenNamedFiles(const QStringList& names);

  // ---- layouts ----
  void SaveLayout();
  // True when a layout file was loaded.
  bool SetLayout();
  void RemoveLayout();
  QString LayoutFileName(const QString& name) const;

  // ---- tool panels ----
  bool ShowPanel(const QString& name) override;
  bool HidePanel(const QString& name) override;
  bool IsPanelVisible(const QString& name) const override;
  bool SetPanelCaption(const QString& name, const QString& caption) override;
  // A docking control by identity, component name or caption.
  QDockWidget* Panel(const QString& name) const;

  // ---- code insight (main_window_insight.cpp) ----
  // The code assistant, parameter hints, Find Declaration, Declare Local
  // Variable with the routine list, the interrupt assistant, the spell
  // checker's accepted words and the library manager.
  void CreateInsight();
  bool CodeCompletionEnabled = true;  // "Enable Code Completition"
  bool CodeCaseSensitive = false;     // "Case sensitive"
  insight::TInsightSources InsightSources() const;
  // The lookup at a 1-based buffer line of the active page.
  TSymbol* LookupSymbol(const std::string& name, int32_t line, int32_t flags, std::vector<TSymbol*>* list = nullptr);
  TSymbol* LookupSymbolAtCaret(const std::string& name, std::vector<TSymbol*>* list = nullptr, int32_t flags = 9);
  TSymbol* FindDeclaration(const std::string& name);
  TSymbol* ResolvePlaceholderType(TSymbol* symbol);
  void AddVariableDeclaration();
  void ShowInterruptAssistant();
  void ShowCodeView();
  // An extension's part of the switch to the code view.
  std::function<void()> OnShowCodeView;
  void RefreshSpellWords();
  const std::vector<std::string>& SpellWords() const { return FSpellWords; }

  // ---- spell checking (main_window_spelling.cpp) ----
  // Where the spelling dictionary is looked for and its name; a test sets
  // them before the first project page opens.
  std::vector<std::string> DictionaryFolders;
  std::string DictionaryName;
  // "Check Spelling" and "Case Sensitive" of the Options dialog.
  bool CheckSpelling() const;
  bool SpellCaseSensitive() const;
  // The project's checker, made when first needed.
  TSpellChecker* SpellCheckerOf(TIdeProject* project);
  // The checker of the active project leaves the editor it serves and, when
  // "Check Spelling" is on and the page shows a module of the project,
  // serves the page's editor. A missing dictionary turns checking off.
  void UpdateSpellChecker(editor::TfrmEditor* page);
  void SetupSpelling();
  std::shared_ptr<ISpellEngine> FSpellEngine;
  std::vector<std::string> FindHeaderAndGetDefines(const std::vector<std::string>& includes) const;
  // The placeholders of an auto-complete template filled in.
  std::string SynCompletionAutoCompleteCodeCompletion(const std::string& text) const;
  // Shows the Declare Local Variable dialog; modally unless this is set.
  std::function<int(insight::TfrmDeclVarDlg&)> ExecDeclVarDialog;
  insight::TCompletionPopup* CompletionPopup() const { return FCompletion; }
  insight::TfrmProceduresList* RoutineList() const { return FRoutineList; }
  insight::TfrmDeclVarDlg* DeclVarDialog() const { return FDeclVarDlg; }
  insight::TfrmInterruptAssistantAVR* InterruptAssistant() const { return FInterruptAssistant; }
  void RefillRoutineList(QTreeView* explorerTree);
  // Opens the file (the active page's when empty) with the caret at line
  // and column.
  void InsightSelectSource(const std::string& fileName, int32_t line, int32_t column);
  insight::TCompletionPopup* FCompletion = nullptr;
  insight::TfrmProceduresList* FRoutineList = nullptr;
  insight::TfrmDeclVarDlg* FDeclVarDlg = nullptr;
  insight::TfrmInterruptAssistantAVR* FInterruptAssistant = nullptr;
  std::vector<std::string> FSpellWords;
  TfrmLibraryManager* FLibraryManager = nullptr;
  // StoreCheckedLibraries into a project (before a build and when saving).
  void StoreCheckedLibraries(TIdeProject* project);
  std::vector<std::string> GetPackageUsesFolders() const;

  // ---- parts the tests look at ----
  QAction* Action(const QString& name) const { return FActions.value(name); }
  const QList<QAction*>& MainActionList() const { return FMainActions; }
  const QList<QAction*>& AllTools() const { return FToolActions; }
  QToolBar* Toolbar(const QString& name) const;
  QList<QDockWidget*> ToolDocks() const { return FDocks; }
  QLabel* StatusPanel(int index) const { return FPanels.value(index); }
  QComboBox* ComboBox1 = nullptr;  // styles
  QComboBox* ComboBox2 = nullptr;  // layouts
  TfrmEditorContainer* EditorContainer = nullptr;
  TfrmAbout* About() const { return FAbout; }
  int StyleNumber() const { return FStyle; }
  QTimer Timer2, AutoSaveTimer;
  const std::string& ConfigFolder() const { return FConfigFolder; }
  void ShowAbout();

  // ---- start page, update check, external tools, printing, Window List and
  // help (main_window_tools.cpp) ----
  // Binds their commands; run once by the constructor.
  void SetupToolsArea();
  // After the window is first shown: the product link, the start page when
  // the Options say so, and the start-up update check when enabled and an
  // update address is set.
  void RunStartupTools();
  static QString DefaultUpdateUrl();
  QString SoftwareLinkText;
  void FetchSoftwareLinks();
  void ShowStartPage();
  void RefreshStartPage();
  TfrmWelcome* StartPage() const;
  void CheckForUpdates(int mode);
  TfrmUpdate* UpdateWindow() const;
  TToolContext ToolContext() const;
  void RunTool(int index);
  void ApplyToolActions();
  // Starts a tool's program; StartDetachedProgram unless a test sets it.
  TToolStarter ToolStarter;
  void PrintActivePage(bool preview);
  TfrmPrintPreview* PrintPreviewForm();
  void ShowWindowList();
  // The print preview and the Window List run modally unless this is set.
  std::function<int(QDialog&)> ExecToolDialog;
  THelpViewer* HelpViewer() const;
  void ShowHelpContents();

 private:
  QPointer<TfrmWelcome> FStartPage;
  QPointer<TfrmUpdate> FUpdateWindow;
  std::shared_ptr<THelpViewer> FHelp;
  TfrmPrintPreview* FPrintPreview = nullptr;
  platform::TIniFile FPrintStorage;

 public:
  // The settings file and the docking file as found (any letter case).
  std::string SettingsFileName() const;
  std::string DockingFileName() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The tab bars of tool windows docked together show whole captions and
  // scroll when they do not fit, instead of cutting them to "R...".
  void childEvent(QChildEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void PrepareMainWindow();
  void CreateActions();
  void CreateMenus();
  void CreateToolbars();
  void CreateStatusBar();
  void CreateToolWindows();
  void RestoreWorkspace();
  void ArrangeDefaultSizes();
  void OpenStartupFiles();
  void RestoreSettings();
  void StoreSettings();
  void ApplyStyle(int itemIndex);
 public:
  // The status bar's panels from the active page and the active project.
  void UpdateStatusBar();

 private:
  void ReportDamaged(const QString& fileName, const QString& what);
  void Bind(const char* name, std::function<void()> handler);
  void BindPanelToggle(const char* action, const QString& panel);
  QMenu* AddMenu(QMenu* menu, std::initializer_list<const char*> items);
  QString ReadUpdateVersionFile();
  void CreatePageCommands();
  editor::TfrmEditor* MakePage(const QString& fileName, uint8_t editorKind);
  void BindPage(editor::TfrmEditor* page);
  void RegisterPage(const QString& fileName, editor::TfrmEditor* page);
  void UnregisterPage(int index);
  void DetachExplorer(editor::TfrmEditor* page);
  void SetHighlighterByExtension(editor::TfrmEditor* page);
  bool SavePageTo(editor::TfrmEditor* page, const QString& fileName);
  void RenameModuleHeader(editor::TfrmEditor* page, const std::string& newBase, bool wasNew,
                          const std::string& oldBase);
  void subFilesClicked(QAction* item);
  void ApplyEditorSettings(editor::TfrmEditor* page);
  // A page that was just docked shows its text from line 1, column 1.
  void ShowPageFromStart(editor::TfrmEditor* page);
  // The colour scheme of the Options (a ".col" file of the per-user folder)
  // into a page's highlighter, active line and gutter.
  void ApplyColorScheme(editor::TfrmEditor* page);
  // Registry values an installer would set, seeded where missing: the
  // examples folder, the programmer's program and settings folder.
  void SeedSuiteRegistry();
  void CreateProjectWindows();
  void CreateBuildWindows();
  void BindBuildActions();
  void RestoreBuildSettings();
  void StoreBuildSettings();
  bool BuildActionsAllowed() const;
  bool GroupWithoutActiveProject() const;
  // With projects open and none active, says so and gives true.
  bool SaidNoProjectActive();
  TBootChoice BootChoice() const;
  void BindProjectActions();
  void ShowProjectImage(TIdeProject* project);

  std::string FIdeFolder, FConfigFolder;
  QStringList FArguments;
  IDialogs* FDialogs;
  IDesktopOpener* FOpener;
  IChoiceDialog* FChoice;
  IFileDialogs* FFileDialogs;
  std::unique_ptr<IDialogs> FOwnDialogs;
  std::unique_ptr<IDesktopOpener> FOwnOpener;
  std::unique_ptr<IChoiceDialog> FOwnChoice;
  std::unique_ptr<IFileDialogs> FOwnFileDialogs;
  ITaskDialog* FTaskDialog = nullptr;
  std::unique_ptr<ITaskDialog> FOwnTaskDialog;
  std::unique_ptr<TLauncher> FLauncher;
  std::unique_ptr<TBuildRoad> FBuildRoad;
  std::unique_ptr<TProgramStarter> FProgramStarter;
  TfrmFiles* FFilesWindow = nullptr;
  tools::TfrmEeprom* FEepromEditor = nullptr;
  tools::TfrmAscii* FAsciiChart = nullptr;
  std::unique_ptr<tools::IEepromPrompts> FEepromPrompts;
  QStackedWidget* FExplorerStack = nullptr;
  QMenu* pmEditor = nullptr;
  std::vector<TNavigationDesc> FNavigationBack;
  // The per-page settings every page gets (the Options dialog sets them).
  editor::TPageOptions FPageOptions;
  platform::TIniFile FSettings;
  bool FSettingsDamaged = false;
  QHash<QString, QAction*> FActions;
  QList<QAction*> FMainActions, FToolActions;
  QHash<QString, QToolBar*> FToolbars;
  QList<QDockWidget*> FDocks;
  QList<QLabel*> FPanels;
  QPointer<TfrmAbout> FAbout;
  QTreeWidget* VirtualStringTree1 = nullptr;  // the empty explorer
  int FStyle = -1;
  bool FShown = false;
  bool FDockStateRestored = false;
  std::unique_ptr<TSplitterStyle> FSplitterStyle;
  QStringList FReported;
};

}  // namespace qb::ide
