// What the main window offers its extensions (shell_host.h): each call
// does its work on the window's pages, build, projects and dialogs, so that
// an extension needs none of the window's own state.
#include <QStackedWidget>
#include <QTreeWidget>
#include <stdexcept>

#include "ide/projects/library_manager.h"
#include "ide/projects/project_explorer.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/main_window.h"

namespace qb::ide {

namespace {

// A hook added to a slot runs after those added before it.
template <class... A>
void ChainHook(std::function<void(A...)>& slot, std::function<void(A...)> hook) {
  // The old slot is moved into the new function before that function is stored back, so the chain
  // nests. After A, B and C are added, a call enters C's wrapper, which first runs B's, which
  // first runs A.
  slot = [before = std::move(slot), hook = std::move(hook)](A... args) {
    // The first hook finds an empty slot, and calling an empty std::function throws. The arguments
    // are handed on as named variables, so a reference among them reaches every hook as the same
    // object.
    if (before) before(args...);
    hook(args...);
  };
}

// Each command's member and the name of its action.
constexpr std::pair<QAction* TShellCommands::*, const char*> kShellCommands[] = {
    {&TShellCommands::FileNew, "actFileNew"},
    {&TShellCommands::FileSave, "actFileSave"},
    {&TShellCommands::FileSaveAs, "actFileSaveAs"},
    {&TShellCommands::SaveAll, "actSaveAll"},
    {&TShellCommands::FileClose, "actFileClose"},
    {&TShellCommands::FileCloseAll, "actFileCloseAll"},
    {&TShellCommands::Undo, "actUndo"},
    {&TShellCommands::Redo, "actRedo"},
    {&TShellCommands::Cut, "actCut"},
    {&TShellCommands::Copy, "actCopy"},
    {&TShellCommands::Paste, "actPaste"},
    {&TShellCommands::Delete, "actDelete"},
    {&TShellCommands::SelectAll, "actSelectAll"},
    {&TShellCommands::AddToProject, "actAddToProject"},
    {&TShellCommands::ViewBreakpoints, "actViewBreakpoints"},
    {&TShellCommands::ViewProjectManager, "actViewProjectManager"},
    {&TShellCommands::ViewQuickConverter, "actViewQuickConverter"},
    {&TShellCommands::ProjectSetup, "actProjectSetup"},
    {&TShellCommands::ViewMessages, "actViewMessages"},
    {&TShellCommands::ViewCodeExplorer, "actViewCodeExplorer"},
    {&TShellCommands::ViewBookmarks, "ActViewBookmarks"},
    {&TShellCommands::ViewLibraryManager, "actViewLibraryManager"},
    {&TShellCommands::ViewWatchWindow, "actViewWatchWindow"},
    {&TShellCommands::ViewRoutineList, "actViewRoutineList"},
    {&TShellCommands::ViewImagePreview, "actViewImagePreview"},
    {&TShellCommands::ViewProjectExplorer, "actViewProjectExplorer"},
    {&TShellCommands::StartPage, "actStartPage"},
    {&TShellCommands::CloseProjectGroup, "actCloseProjectGroup"},
    {&TShellCommands::ShowDesign, "actShowDesign"},
    {&TShellCommands::ImportPNRAProject, "actImportPNRAProject"},
    {&TShellCommands::GenerateCode, "actGenerateCode"},
    {&TShellCommands::GenerateCode4All, "actGenerateCode4All"},
    {&TShellCommands::GenerateAndBuildAll, "actGenerateAndBuildAll"},
    {&TShellCommands::ViewPNRAWindows, "actViewPNRAWindows"},
    {&TShellCommands::ViewPNRADisplay, "actViewPNRADisplay"},
    {&TShellCommands::ViewPNRAInspector, "actViewPNRAInspector"},
    {&TShellCommands::ViewPNRATools, "actViewPNRATools"},
    {&TShellCommands::ViewPNRALayers, "actViewPNRALayers"},
    {&TShellCommands::ViewCompareList, "actViewCompareList"},
    {&TShellCommands::ViewScreenToolbar, "actViewScreenToolbar"},
    {&TShellCommands::ViewAlignToolbar, "actViewAlignToolbar"},
    {&TShellCommands::ViewZoomToolbar, "actViewZoomToolbar"},
    {&TShellCommands::ViewEditToolbar, "actViewEditToolbar"},
};

}  // namespace

// Fills FShellCommands by looking up each action by name. The actions and the five menus must
// exist before this runs, because a gap ends it with std::logic_error.
void TfrmMain::BindShellCommands() {
  for (const auto& [member, name] : kShellCommands) {
    QAction* action = Action(QString::fromLatin1(name));
    // Stopping here names the absent action at once; otherwise an extension would meet a null
    // pointer much later.
    if (action == nullptr) throw std::logic_error(std::string("The main window has no command \"") + name + "\".");
    FShellCommands.*member = action;
  }
  // The menus are not looked up here, only checked: whoever builds them must have stored them in
  // FShellCommands already.
  for (QMenu* TShellCommands::*menu : {&TShellCommands::EditMenu, &TShellCommands::ToolsMenu,
                                       &TShellCommands::ScreenMenu, &TShellCommands::AlignMenu,
                                       &TShellCommands::ZoomMenu})
    if (FShellCommands.*menu == nullptr) throw std::logic_error("The main window lacks a menu of its extensions.");
}

int TfrmMain::EditorPageCount() const { return int(FOpenEditors.size()); }

editor::TfrmEditor* TfrmMain::EditorPage(int index) const {
  // Valid indexes run from 0 to EditorPageCount() - 1. With three open pages, 2 gives the last
  // one, while 3 and -1 give null.
  return index >= 0 && index < FOpenEditors.size() ? FOpenEditors[index].Page : nullptr;
}

// This replaces the hook set before, unlike the Add... methods, which keep the earlier ones.
void TfrmMain::SetPageModifiedHook(std::function<void(editor::TfrmEditor*)> hook) {
  OnPageModifiedChanged = std::move(hook);
}

void TfrmMain::AddShowCodeViewHook(std::function<void()> hook) { ChainHook(OnShowCodeView, std::move(hook)); }

// Reading the request also clears it, so one stop is reported once: a second call returns false
// until FStopBuildAll is set again.
bool TfrmMain::TakeStopBuildAll() {
  const bool stop = FStopBuildAll;
  FStopBuildAll = false;
  return stop;
}

void TfrmMain::ClearBuildMessages() {
  if (FBuildStatus) FBuildStatus->ClearMessages();
}

void TfrmMain::ResetFirstBuildError() {
  if (FBuildRoad) FBuildRoad->ResetFirstError();
}

void TfrmMain::AddBuildMessage(const std::string& line) {
  if (FBuildRoad) FBuildRoad->AddBuildMessage(line);
}

// The whole text of a message has to match; a message that merely contains the text does not
// count. Without a messages window the answer is false.
bool TfrmMain::ShowsBuildMessage(const std::string& text) const {
  if (FBuildStatus == nullptr) return false;
  for (const auto& message : FBuildStatus->Messages().Messages())
    if (message->Text == text) return true;
  return false;
}

void TfrmMain::ShowProjectLibraries(TIdeProject& project) {
  if (FLibraryManager) FLibraryManager->ShowProjectLibraries(project);
}

void TfrmMain::RefreshProjectNode(TIdeProject& project) {
  if (FProjectManager) FProjectManager->RefreshProjectNode(&project, "");
}

// Both windows must exist, though only the library manager keeps the hook. On false the hook has
// not been stored, so the caller has to set it again later.
bool TfrmMain::SetMissingLibrariesHook(std::function<void(const std::vector<std::string>& aliases)> hook) {
  if (FLibraryManager == nullptr || FBuildStatus == nullptr) return false;
  FLibraryManager->OnMissingLibraries = std::move(hook);
  return true;
}

// From here on the project manager is used without a null check, so these calls are for the time
// after it has been created.
void TfrmMain::MakeProjectActive(TIdeProject* project) { FProjectManager->SetActiveProject(project); }

TProjectGroup& TfrmMain::ProjectGroup() { return FProjectManager->Group(); }

bool TfrmMain::SaveProject(TIdeProject& project) { return FProjectManager->SaveProject(project); }

// The caller gives up the project with this call; the pointer that comes back carries no ownership
// and must not be deleted.
TIdeProject* TfrmMain::OpenExtensionProject(const std::string& fileName, bool makeActive,
                                            std::unique_ptr<TIdeProject> project) {
  return FProjectManager->OpenDesignerProject(fileName, makeActive, std::move(project));
}

// CreateInsight wraps the same slot to store the checked libraries, so a hook added after it runs
// when these are already in the project.
void TfrmMain::AddBeforeProjectSave(std::function<void(TIdeProject*)> hook) {
  ChainHook(FProjectManager->OnBeforeSave, std::move(hook));
}

void TfrmMain::AddAfterProjectSave(std::function<void(TIdeProject*)> hook) {
  ChainHook(FProjectManager->OnAfterSave, std::move(hook));
}

// The hooks share one allow variable, and a refusal does not end the chain. If the first hook sets
// false and the second sets true, the result is true, so a hook without objection should leave the
// value alone.
void TfrmMain::AddActiveProjectChangeCheck(std::function<void(TIdeProject* next, bool& allow)> hook) {
  ChainHook(FProjectManager->OnConfirmActiveProjectChange, std::move(hook));
}

// A hook added after CreateInsight finds the library manager and the interrupt assistant already
// switched to the new project.
void TfrmMain::AddActiveProjectChanged(std::function<void(TIdeProject*)> hook) {
  ChainHook(FProjectManager->OnActiveProjectChanged, std::move(hook));
}

void TfrmMain::SetProjectFileOpener(std::function<int(const QString&)> opener) { OnOpenProject = std::move(opener); }

void TfrmMain::SetUnsavedWorkCheck(std::function<bool()> check) { HasUnsavedDesign = std::move(check); }

// The step runs after the saving and after the steps added earlier. SaveAll must be set first:
// while it is empty the step is dropped.
void TfrmMain::AddSaveAllStep(std::function<void()> step) {
  if (!SaveAll) return;
  SaveAll = [before = std::move(SaveAll), step = std::move(step)] {
    before();
    step();
  };
}

// Both functions are dropped when the project explorer does not exist yet. The explorer's import
// event passes a second string, which the small wrapper leaves out.
void TfrmMain::SetOlderProjectImport(std::function<bool(const std::string&)> isOlder,
                                     std::function<void(const std::vector<std::string>&)> import) {
  if (!FProjectExplorer) return;
  FProjectExplorer->IsOlderDesignerProject = std::move(isOlder);
  FProjectExplorer->OnImportOlderDesignerProjects = [import = std::move(import)](const std::vector<std::string>& files,
                                                                                 const std::string&) { import(files); };
}

// Adds an empty page to the options dialog and returns it for the extension to fill, or null when
// the dialog, its tree or its page stack cannot be found. The stack owns the page and the tree
// owns the item, so the caller deletes neither.
QWidget* TfrmMain::AddOptionsPage(const QString& caption, const QString& objectName) {
  auto* navigation = frmOptions ? frmOptions->findChild<QTreeWidget*>("InspectorBar2") : nullptr;
  auto* pages = frmOptions ? frmOptions->findChild<QStackedWidget*>("PageControl1") : nullptr;
  if (navigation == nullptr || pages == nullptr) return nullptr;
  auto* sheet = new QWidget(pages);
  sheet->setObjectName(objectName);
  const int index = pages->addWidget(sheet);
  auto* item = new QTreeWidgetItem(QStringList{caption});
  // The item carries the index of its page in the stack, which ties the two together. If the stack
  // held five pages before, addWidget returned 5 and 5 is stored.
  item->setData(0, Qt::UserRole, index);
  navigation->addTopLevelItem(item);
  return sheet;
}

// The wrapper set last is the outermost one. It receives the earlier way of running the dialog as
// a function and decides whether and when to call it.
void TfrmMain::WrapOptionsDialog(std::function<int(TfrmOptions&, const TOptionsRun&)> wrapper) {
  TOptionsRun run = [inner = std::move(ExecOptionsDialog)](TfrmOptions& dialog) {
    // With no earlier runner the chain ends in the dialog's own modal loop.
    return inner ? inner(dialog) : dialog.exec();
  };
  ExecOptionsDialog = [run = std::move(run), wrapper = std::move(wrapper)](TfrmOptions& dialog) {
    return wrapper(dialog, run);
  };
}

}  // namespace qb::ide
