// What the main window offers its extensions (shell_extension.h): an
// extension reaches the window only through these calls. They cover the
// editor pages, the messages, the build and its state, the actions and
// menus, the projects and the active one, and the Options and Edit Project
// windows. A hook an extension adds runs after those added before it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace qb::ide {

namespace editor {
class TfrmEditor;
}
class IChoiceDialog;
class IDialogs;
class IShellExtension;
class ITaskDialog;
class TfrmConfigs;
class TfrmEditorContainer;
class TfrmOptions;
class TIdeProject;
class TLauncher;
class TProjectGroup;

// The window's commands and menus that its extensions work with, each under
// a member of its own, set when the window is made (none is null). A command
// whose member is removed fails to compile where an extension uses it; the
// members are bound to the window's actions by the actions' names when the
// window is made (main_window_host.cpp), and a name the window no longer
// gives an action stops the window's making with an error naming it.
struct TShellCommands {
  // File
  QAction* FileNew = nullptr;
  QAction* FileSave = nullptr;
  QAction* FileSaveAs = nullptr;
  QAction* SaveAll = nullptr;
  QAction* FileClose = nullptr;
  QAction* FileCloseAll = nullptr;
  // Edit
  QAction* Undo = nullptr;
  QAction* Redo = nullptr;
  QAction* Cut = nullptr;
  QAction* Copy = nullptr;
  QAction* Paste = nullptr;
  QAction* Delete = nullptr;
  QAction* SelectAll = nullptr;
  // The code view's windows and pages
  QAction* AddToProject = nullptr;
  QAction* ViewBreakpoints = nullptr;
  QAction* ViewProjectManager = nullptr;
  QAction* ViewQuickConverter = nullptr;
  QAction* ProjectSetup = nullptr;
  QAction* ViewMessages = nullptr;
  QAction* ViewCodeExplorer = nullptr;
  QAction* ViewBookmarks = nullptr;
  QAction* ViewLibraryManager = nullptr;
  QAction* ViewWatchWindow = nullptr;
  QAction* ViewRoutineList = nullptr;
  QAction* ViewImagePreview = nullptr;
  QAction* ViewProjectExplorer = nullptr;
  QAction* StartPage = nullptr;
  // Projects and the screen designer
  QAction* CloseProjectGroup = nullptr;
  QAction* ShowDesign = nullptr;
  QAction* ImportPNRAProject = nullptr;
  QAction* GenerateCode = nullptr;
  QAction* GenerateCode4All = nullptr;
  QAction* GenerateAndBuildAll = nullptr;
  // View > Panora Windows
  QAction* ViewPNRAWindows = nullptr;
  QAction* ViewPNRADisplay = nullptr;
  QAction* ViewPNRAInspector = nullptr;
  QAction* ViewPNRATools = nullptr;
  QAction* ViewPNRALayers = nullptr;
  QAction* ViewCompareList = nullptr;
  // View > Toolbars: the designer's bars
  QAction* ViewScreenToolbar = nullptr;
  QAction* ViewAlignToolbar = nullptr;
  QAction* ViewZoomToolbar = nullptr;
  QAction* ViewEditToolbar = nullptr;

  // The menus of the menu bar: Edit and Tools, and the designer's own
  // (hidden until the designer shows).
  QMenu* EditMenu = nullptr;
  QMenu* ToolsMenu = nullptr;
  QMenu* ScreenMenu = nullptr;
  QMenu* AlignMenu = nullptr;
  QMenu* ZoomMenu = nullptr;
};

class IShellHost {
 public:
  virtual ~IShellHost() = default;

  // ---- the window and its extensions ----
  // The main window: the parent of an extension's widgets and objects, its
  // menu bar and its central place.
  virtual QMainWindow& Window() = 0;
  virtual void InstallExtension(IShellExtension* extension) = 0;
  virtual const std::vector<IShellExtension*>& Extensions() const = 0;
  // The IDE's folder and the user's settings folder (each ends with "/");
  // the file of the docking layout.
  virtual std::string IdeFolder() const = 0;
  virtual const std::string& ConfigFolder() const = 0;
  virtual std::string DockingFileName() const = 0;

  // ---- editor pages ----
  virtual TfrmEditorContainer* PagesContainer() const = 0;
  virtual int EditorPageCount() const = 0;
  virtual editor::TfrmEditor* EditorPage(int index) const = 0;
  virtual editor::TfrmEditor* FindEditorByFileName(const QString& fileName) const = 0;
  virtual editor::TfrmEditor* CreateEditorPage(const QString& fileName, bool isNew, uint8_t editorKind = 0) = 0;
  virtual void ActivateEditor(const QString& fileName, bool applySettings) = 0;
  // 0 when opened.
  virtual int OpenFile(const QString& fileName, TIdeProject* project = nullptr) = 0;
  // 0 when every modified page was saved.
  virtual int SaveAllEditors() = 0;
  virtual void UpdatePageActions() = 0;
  // Told when a page's modified mark changes (one hook).
  virtual void SetPageModifiedHook(std::function<void(editor::TfrmEditor*)> hook) = 0;
  // The code view: the editor pages and their tool windows. An extension
  // that takes the central place hides it; ShowCodeView brings it back and
  // runs the hooks.
  virtual bool CodeViewHidden() const = 0;
  virtual void SetCodeViewHidden(bool hidden) = 0;
  virtual void ShowCodeView() = 0;
  virtual void AddShowCodeViewHook(std::function<void()> hook) = 0;

  // ---- messages ----
  virtual IDialogs& Dialogs() = 0;
  virtual IChoiceDialog& Choice() const = 0;
  virtual ITaskDialog* TaskDialog() const = 0;
  virtual TLauncher* Launcher() const = 0;

  // ---- the build and its state ----
  // 0 when the build succeeded; 1 without a project or while a build runs.
  virtual int Build(bool library, bool rebuild, bool clearMessages, bool rebuildAll) = 0;
  virtual bool Building() const = 0;
  // Build All Projects is running.
  virtual bool BuildingAll() const = 0;
  // An extension's code generation marks itself, so that builds and other
  // generations wait.
  virtual bool GeneratingCode() const = 0;
  virtual void SetGeneratingCode(bool generating) = 0;
  // Stop Build All: cleared before a run of its own; taken (read and
  // cleared) between its projects.
  virtual void ClearStopBuildAll() = 0;
  virtual bool TakeStopBuildAll() = 0;
  virtual void UpdateBuildActions() = 0;
  // The build messages.
  virtual void ClearBuildMessages() = 0;
  virtual void ResetFirstBuildError() = 0;
  virtual void AddBuildMessage(const std::string& line) = 0;
  // Whether a message of this text is shown.
  virtual bool ShowsBuildMessage(const std::string& text) const = 0;
  // The Library Manager: the ticks of a project's libraries; the hook told
  // of the libraries a project uses that its device lacks (false, and no
  // hook, without a Library Manager or messages).
  virtual void ShowProjectLibraries(TIdeProject& project) = 0;
  // The project's node in the Project Manager shows its files as listed now.
  virtual void RefreshProjectNode(TIdeProject& project) = 0;
  virtual bool SetMissingLibrariesHook(std::function<void(const std::vector<std::string>& aliases)> hook) = 0;

  // ---- actions and menus ----
  // The commands and menus an extension works with.
  virtual const TShellCommands& Commands() const = 0;
  virtual void UpdateProjectActions() = 0;
  virtual void UpdateCaption() = 0;

  // ---- projects ----
  virtual TIdeProject* ActiveProject() = 0;
  virtual void MakeProjectActive(TIdeProject* project) = 0;
  virtual TProjectGroup& ProjectGroup() = 0;
  // False when the save failed (the message was shown).
  virtual bool SaveProject(TIdeProject& project) = 0;
  // 0 success, 1 failure.
  virtual int OpenProject(const QString& fileName, bool closeOthers, bool askImport, bool markModified,
                          bool interactive, bool makeActive) = 0;
  // A project of an extension's own kind, loaded and joined to the group
  // (null when its load failed, which was shown).
  virtual TIdeProject* OpenExtensionProject(const std::string& fileName, bool makeActive,
                                            std::unique_ptr<TIdeProject> project) = 0;
  // Whether the files being opened were dropped on the window.
  virtual bool DroppingFiles() const = 0;
  virtual void ReopenProjectFiles(TIdeProject* project) = 0;
  virtual void StoreCheckedLibraries(TIdeProject* project) = 0;
  // The project hooks: before and after a project's save; before another
  // project becomes active (allow false keeps the active one); after it did.
  virtual void AddBeforeProjectSave(std::function<void(TIdeProject*)> hook) = 0;
  virtual void AddAfterProjectSave(std::function<void(TIdeProject*)> hook) = 0;
  virtual void AddActiveProjectChangeCheck(std::function<void(TIdeProject* next, bool& allow)> hook) = 0;
  virtual void AddActiveProjectChanged(std::function<void(TIdeProject*)> hook) = 0;
  // A project file of an extension's kind: the opener answers 0 when it
  // opened the file (one opener).
  virtual void SetProjectFileOpener(std::function<int(const QString&)> opener) = 0;
  // Save All: an unsaved part of an extension enables it (one check); a
  // step of an extension runs after the window's own.
  virtual void SetUnsavedWorkCheck(std::function<bool()> check) = 0;
  virtual void AddSaveAllStep(std::function<void()> step) = 0;
  // The Project Explorer's older projects of an extension's kind, and their
  // import (one pair).
  virtual void SetOlderProjectImport(std::function<bool(const std::string&)> isOlder,
                                     std::function<void(const std::vector<std::string>&)> import) = 0;

  // ---- the Options and Edit Project windows ----
  // A page of the Options dialog under its own caption in the navigation;
  // null when the dialog has no place for pages.
  virtual QWidget* AddOptionsPage(const QString& caption, const QString& objectName) = 0;
  // Wraps the run of the Options dialog: the wrapper gets the dialog and the
  // run it wraps, and answers the dialog's result.
  using TOptionsRun = std::function<int(TfrmOptions&)>;
  virtual void WrapOptionsDialog(std::function<int(TfrmOptions&, const TOptionsRun&)> wrapper) = 0;
  virtual TfrmConfigs* EditProjectWindow() const = 0;
  virtual void TakeEditProjectSettings(const QString& device, const QString& clock) = 0;
};

}  // namespace qb::ide
