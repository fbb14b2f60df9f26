// The main window's side of projects: opening, creating, saving and
// closing projects and project groups, the reaction when the active project
// changes (captions, device and clock, the project's pages and picture) and
// the Edit Project dialog. The project manager owns the group; the main
// window fills its events.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "ide/editor/page/editor_page.h"
#include "ide/editor/tools/comments/active_links.h"
#include "ide/editor/tools/search/state_files.h"
#include "ide/projects/clean_dialog.h"
#include "ide/projects/edit_project.h"
#include "ide/projects/export_dialog.h"
#include "ide/projects/project_explorer.h"
#include "ide/projects/project_manager.h"
#include "ide/projects/project_wizard.h"
#include "ide/projects/search_paths_window.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/debugger-tools/breakpoint_list.h"
#include "ide/debugger-tools/debugger_windows.h"
#include "ide/debugger-tools/watch_window.h"
#include "ide/shell/editor_state.h"
#include "ide/common/basic_node_data.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/tree_model.h"
#include "ide/common/ide_utils.h"
#include "ide/common/launcher.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "ide/shell/page_rules.h"
#include "ide/shell/project_panel/device_list.h"
#include "ide/shell/project_panel/image_preview.h"
#include "ide/shell/project_panel/project_panel.h"
#include "ide/shell/project_window_state.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/qt/qt_files.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::ide {

using editor::TfrmEditor;

namespace {

QString ShortName(const std::string& fileName) { return QFileInfo(QPath(fileName)).fileName(); }

// What a user's name is, looked up by its bytes (Qt's own file classes miss
// a name that is not UTF-8).
bool IsRegularFile(const std::string& name) {
  return platform::FileNameKind(QPath(name)) == platform::TFileNameKind::RegularFile;
}
bool IsFolder(const std::string& name) { return platform::IsFolderName(QPath(name)); }

// "Save Project" or "Save Project Group" (Yes, No, Cancel): the standard
// button chosen.
int AskSave(IChoiceDialog& dialog, const QString& title, const QString& content) {
  TTaskQuestion question;
  question.Title = question.Instruction = title;
  question.Content = content;
  question.Buttons = tdbYes | tdbNo | tdbCancel;
  question.Icon = TTaskIcon::Question;
  return dialog.Ask(question).Button;
}

// The name the save dialog proposes for a group that has no file yet.
constexpr const char* kNewGroupName = "ProjectGroup1.qbavgroup";

int AskSaveGroup(IChoiceDialog& dialog, const std::string& groupFile) {
  const QString name = groupFile.empty() ? QString(kNewGroupName) : ShortName(groupFile);
  return AskSave(dialog, "Save Project Group", QString("Do you want to save changes to project group \"%1\"?").arg(name));
}

constexpr const char* kProjectFilter = "quorBasic Project (*.qbpav)|*.qbpav";
constexpr const char* kGroupFilter = "quorPascal Project Group (*.qbavgroup)|*.qbavgroup";

// The one place that may not be hidden while a project is loaded: the
// editor container follows the load.
class TContainerHidden {
 public:
  explicit TContainerHidden(TfrmMain& main, bool hide) : FMain(main) {
    if (hide && main.EditorContainer) main.EditorContainer->setUpdatesEnabled(false);
  }
  ~TContainerHidden() {
    if (FMain.EditorContainer) FMain.EditorContainer->setUpdatesEnabled(true);
    FMain.ShowEditorContainer();
  }

 private:
  TfrmMain& FMain;
};

// The group's projects in their order (closing one does not move the
// others).
std::vector<TIdeProject*> ProjectsOf(TProjectGroup& group) {
  std::vector<TIdeProject*> projects;
  for (int32_t i = 0; i < group.Count(); ++i) projects.push_back(group.At(i));
  return projects;
}

int Depth(QModelIndex index) {
  int depth = 0;
  while (index.parent().isValid()) {
    index = index.parent();
    ++depth;
  }
  return index.isValid() ? depth : -1;
}

// The folder node (depth 1) above a node, or the node itself.
QModelIndex FolderNodeAbove(QModelIndex index) {
  while (index.isValid() && Depth(index) > 1) index = index.parent();
  return Depth(index) == 1 ? index : QModelIndex();
}

// A file node: below a folder node and standing for a listed file.
bool IsFileNode(const QModelIndex& index) {
  const TBasicNodeData* d = NodeDataOf(index);
  return d && Depth(index) >= 2 && !d->FullName.empty();
}

constexpr const char* kAddFileFilter =
    "Source files (*.qbas)|*.qbas|Binary files (*.qcl)|*.qcl|Project level defines(*.pld)|*.pld|"
    "Image Files(*.bmp, *.jpg, *.png)|*.bmp;*.jpg;*.png|EEPROM Files(*.eed, *.ihex, *.hex, *.txt)|"
    "*.eed;*.ihex;*.hex;*.txt|Active Comment Files(*.xml)|*.xml|All Files(*.*)|*.*";

}  // namespace

// ---- windows and actions ----------------------------------------------------------------

void TfrmMain::CreateProjectWindows() {
  if (!FTaskDialog) {
    FTaskDialog = dynamic_cast<ITaskDialog*>(FDialogs);
    if (!FTaskDialog) {
      FOwnTaskDialog = std::make_unique<TQtTaskDialog>(this);
      FTaskDialog = FOwnTaskDialog.get();
    }
  }
  FLauncher = std::make_unique<TLauncher>(*FDialogs, *FOpener);
  FProjectManager = new TfrmProjectManager(*FDialogs, *FTaskDialog, *FLauncher);
  FProjectManager->setObjectName("frmProjectManager");
  FProjectManager->Group().CompilerFolder = FIdeFolder;
  FProjectSettings = new TProjectSettingsPanel(*FDialogs);
  FProjectSettings->setObjectName("frmProjectSettings");
  FImagePrev = new TImagePrev;
  FImagePrev->setObjectName("frmImagePreview");
  FEditProject = new TfrmConfigs(*FDialogs, this);
  FEditProject->SetIdeFolder(FIdeFolder);
  FEditProject->FuseViewModel().LoadProgrammerDevices(platform::TSuiteRegistry());

  TfrmProjectManager* pm = FProjectManager;
  pm->OnBeforeActiveProjectChange = [this](TIdeProject* p, bool& allow) { BeforeActiveProjectChange(p, allow); };
  // A running debugger is stopped, after a question, before another project
  // becomes active; No keeps the project and the session.
  pm->OnConfirmActiveProjectChange = [this](TIdeProject*, bool& allow) {
    if (!FDebugging) return;
    if (FDialogs->ConfirmYesNo("Stop debugger?",
                               "You have to stop debugger prior in order to change active project. Do you want to "
                               "stop debugger now?",
                               "Choose \"Yes\" to stop debugger and to change active project. Choose \"No\" to keep "
                               "debugger running and to stay on currently active project.") == idYes)
      StopDebugging();
    else
      allow = false;
  };
  pm->OnLeaveActiveProject = [this](TIdeProject* p) { LeaveActiveProject(p); };
  pm->OnActiveProjectChanged = [this](TIdeProject* p) {
    // The Messages window shows the new active project's messages, those
    // it had when it gave way (Build All Projects lets every project's
    // accumulate; a build that runs keeps the window until it ends).
    if (!FBuildingAll && !FBuilding) ShowKeptMessages(p);
    NoteActiveProject(p);
    SetActiveProject(p);
  };
  pm->OnCloseOneProject = [this](TIdeProject* p) { CloseOneProject(p, true); };
  pm->OnProjectChanged = [this](TIdeProject& p) {
    if (&p == GetActiveProject()) FProjectSettings->ShowProject();
    UpdateCaption();
  };
  pm->IsEditableFile = [](const std::string& name) {
    std::string ext = QFileInfo(QPath(name)).suffix().toLower().toStdString();
    return !IsImageFileExt("." + ext) && ext != "hex" && ext != "ihex" && ext != "obj" && ext != "bin" &&
           ext != "pdf";
  };
  pm->OnOpenFile = [this](const std::string& name, bool newFile) {
    if (newFile)
      CreateEditorPage(QPath(name), true);
    else
      OpenFile(QPath(name));
  };
  pm->OnCloseEditor = [this](const std::string& name) { CloseEditorOfFile(QPath(name)); };
  pm->OnRenameEditor = [this](const std::string& o, const std::string& n) { RenameEditorFile(QPath(o), QPath(n)); };
  pm->OnShowImage = [this](const std::string& name) { FImagePrev->ShowImage(name); };
  // The Edit Project dialog holds the active project's fuse settings: only
  // that project's ".cfg" is written from them (another project's holds
  // what it had when it was last active).
  pm->OnSaveConfig = [this](TIdeProject* p) {
    if (p && p == GetActiveProject()) FEditProject->SaveProjectConfig(*p);
  };
  pm->OnDesignerAction = [this] { ExtensionCommand("designer action"); };
  pm->Group().OpenTextProvider = [this](const std::string& fileName, std::string& text) {
    TfrmEditor* page = FindEditorByFileName(QPath(fileName));
    if (!page) return false;
    text = page->SrcEditor->GetText();
    return true;
  };

  FProjectSettings->FillDeviceList(FIdeFolder);
  FProjectSettings->OnDeviceChanged = [this](TIdeProject& p) { RefreshDeviceLibraries(&p); };
  // The EEPROM editor follows the device.
  FProjectSettings->SyncEepromEditor = [this](bool full) { SyncEepromEditor(full); };
  FEditProject->OnTakeDeviceAndClock = [this](const QString& device, const QString& clock) {
    TakeEditProjectSettings(device, clock);
  };
  FEditProject->OnEditProjectInStep = [this] { EditProject(false); };
  // The dialog took the active project's device: the device box shows the
  // project's device again. Showing it changes no project.
  FEditProject->OnSelectMainDevice = [this](const QString&) { FProjectSettings->ShowProject(); };
  // The designer page stays hidden until a designer project is edited.
  if (FEditProject->pgPNRA && FEditProject->projectSettigs_Pager) {
    int i = FEditProject->projectSettigs_Pager->indexOf(FEditProject->pgPNRA);
    if (i >= 0) FEditProject->projectSettigs_Pager->setTabVisible(i, false);
  }
}

void TfrmMain::BindProjectActions() {
  Bind("actOpenProject", [this] { OpenProjectDialog(); });
  Bind("actNewProject", [this] { NewProject(); });
  Bind("actSaveProjectAs", [this] { SaveProjectAs(); });
  Bind("actCloseProject", [this] { CloseProject(nullptr); });
  Bind("actEditProject", [this] { EditProject(true); });
  Bind("actSaveProject", [this] {
    if (TIdeProject* p = GetActiveProject()) {
      SaveAllEditors();
      FProjectManager->SaveProject(*p);
    }
  });
  Bind("actOpenProjectGroup", [this] {
    TFileDialogResult r = FFileDialogs->OpenFiles(kOpenFilter, 3, FCurrentFolder);
    if (r.Accepted && !r.FileNames.isEmpty()) LoadProjectGroup(r.FileNames.first());
  });
  Bind("actSaveProjectGroup", [this] { SaveProjectGroup(); });
  Bind("actAddProjectToGroup", [this] { AddProjectToGroup(); });
  Bind("actCloseProjectGroup", [this] { CloseAllProjects(); });
  Bind("actViewExamples", [this] { OpenExamplesFolder(); });
  Bind("actOpenDefFile", [this] { OpenDeviceFile(".qbas"); });
  Bind("actOpenQLKFile", [this] { OpenDeviceFile(".qlk"); });
  Bind("actSetActiveImageIndex", [this] { SetActiveImageIndex(); });
  Bind("actReadCode", [this] { ReadCode(); });
  Bind("actExportProject", [this] { ExportProject(); });
  Bind("actCleanProject", [this] { CleanProject(); });
  Bind("actAddToProject", [this] { AddExistingFiles(); });
  Bind("actRemoveFromProject", [this] { RemoveSelectedFile(); });
  Bind("actRenameFileInProject", [this] { RenameFileInProject(); });
  Bind("actEditSearchPath", [this] { EditSearchPaths(); });
  Action("actRenameFileInProject")->setShortcut(QKeySequence("F2"));
  FProjectManager->OnRemoveFileAction = [this] {
    if (Action("actRemoveFromProject")->isEnabled()) RemoveSelectedFile();
  };
  FProjectManager->CanCloseProject = [this] { return Action("actCloseProject")->isEnabled(); };
  FProjectManager->OnInsertKey = [this] { actFileNewExecute(); };

  // The Search Paths window takes the place of its dock's placeholder and
  // shows the source list only.
  FSearchPathsWindow = new TfrmSearchPaths(*FDialogs);
  FSearchPathsWindow->HeadersPanel->hide();
  FSearchPathsWindow->OnApplyPaths = [this] { StoreSearchPaths(); };
  FSearchPathsWindow->OnRestorePaths = [this] { LoadProjectSearchPaths(); };
  FSearchPathsWindow->OnHidePaths = [this] { HidePanel("Search Paths"); };
  FSearchPathsWindow->OnCanRemovePath = [this](const std::string& folder) { return CanRemoveSearchPath(folder); };
  if (QDockWidget* dock = Panel("Search Paths")) {
    QWidget* placeholder = dock->widget();
    dock->setWidget(FSearchPathsWindow);
    FSearchPathsWindow->installEventFilter(this);
    delete placeholder;
    QAction* toggle = Action("actEditSearchPath");
    toggle->setCheckable(true);
    connect(dock, &QDockWidget::visibilityChanged, toggle, [toggle, dock] { toggle->setChecked(!dock->isHidden()); });
  }
  // The Project Explorer takes the place of its dock's placeholder.
  FProjectExplorer = new TfrmProjectExplorer;
  TfrmProjectExplorer* ex = FProjectExplorer;
  ex->ExamplesFolder = [] {
    return platform::TSuiteRegistry().ReadString(platform::kRegQuorBasicKey, platform::kRegExamples);
  };
  ex->PackagesFolder = [this] {
    const std::string packages = platform::ResolveFileName(FIdeFolder + "Packages");
    return !packages.empty() && IsFolder(packages) ? packages : std::string();
  };
  ex->OnOpenProject = [this](const std::string& file) { OpenProject(QPath(file)); };
  ex->OnAddProject = [this](const std::string& file, bool makeActive) {
    OpenProject(QPath(file), false, true, false, true, makeActive);
  };
  ex->OnGroupChanged = [this] {
    if (TIdeProject* active = GetActiveProject()) SetActiveProject(active);
    FProjectManager->Group().GroupModified = true;
    UpdateProjectManagerCaption();
    UpdateCaption();
  };
  ex->HasActiveProject = [this] { return GetActiveProject() != nullptr; };
  ex->IsBuildingAll = [this] { return FBuildingAll; };
  ex->StopBuildAll = [this] { FStopBuildAll = true; };
  ex->AskYesNo = [this](const QString& caption, const QString& text) {
    return FTaskDialog->Execute(tdbYes | tdbNo, 1, caption, QString(), text, QString(), QString(), QString()) == idYes;
  };
  ex->OnOpenFolder = [this](const std::string& folder) { Launch(TLaunchKind::Folder, folder); };
  ex->StoredFolder = [this] { return QPath(FSettings.ReadString("frmProjectExplorer", "AdvDirectoryEdit1.Text", "")); };
  connect(ex, &TfrmProjectExplorer::ScanFinished, this, [this] {
    FSettings.WriteString("frmProjectExplorer", "AdvDirectoryEdit1.Text", Path8(FProjectExplorer->Folder()));
  });
  if (QDockWidget* dock = Panel("Project Explorer")) {
    QWidget* placeholder = dock->widget();
    dock->setWidget(ex);
    ex->installEventFilter(this);
    delete placeholder;
  }

  // Message 1501 of a build opens the same window.
  FBuildStatus->OnEditSearchPaths = [this] {
    if (!IsPanelVisible("Search Paths")) EditSearchPaths();
  };
  QMenu* popup = FProjectManager->PopupMenu;
  popup->insertAction(popup->actions().value(0), Action("actSetActiveImageIndex"));
  popup->insertSeparator(popup->actions().value(1));
  connect(FProjectManager->Tree()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    UpdateImageIndexAction();
    UpdateProjectFileActions();
  });
  UpdateCaption();
}

TIdeProject* TfrmMain::GetActiveProject() const {
  return FProjectManager ? FProjectManager->GetActiveProject() : nullptr;
}

bool TfrmMain::IsProjectModule(const std::string& fileName) {
  return FProjectManager && FProjectManager->Group().IsProjectModule(fileName);
}

bool TfrmMain::LinksActive() {
  TfrmEditor* page = GetActiveEditor();
  if (!page) return true;
  return FProjectManager && FProjectManager->Group().IsProjectSource(page->FileName);
}

void TfrmMain::SetActiveImageIndex() {
  QModelIndex node = FProjectManager->Tree()->currentIndex();
  TIdeProject* project = GetActiveProject();
  if (!project || !node.isValid() || !NodeDataOf(node)) return;
  project->ActiveImageIndex = node.row();
  if (node.row() < project->Images.Count()) {
    std::string file = project->Images[node.row()].FullName();
    if (QFileInfo(QPath(file)).isRelative()) file = project->ProjectFolder + file;
    FImagePrev->ShowImage(file);
  }
  project->SetModified(true);
}

void TfrmMain::UpdateImageIndexAction() {
  QModelIndex node = FProjectManager->Tree()->currentIndex();
  if (!node.isValid()) return;
  const TBasicNodeData* d = NodeDataOf(node);
  bool picture = false;
  if (d && IsImageFileExt(platform::ExtractFileExt(d->Text))) {
    const std::string file = platform::IncludeTrailingPathDelimiter(d->Folder) + d->Text;
    picture = IsRegularFile(file);
  }
  Action("actSetActiveImageIndex")->setEnabled(picture);
}

void TfrmMain::ExportProject() {
  if (!GetActiveProject()) return;
  TfrmExportProject dialog(*FDialogs, this);
  dialog.CompilerFolder = FIdeFolder;
  dialog.ActiveProject = [this] { return GetActiveProject(); };
  dialog.OnSaveProject = [this](TIdeProject& project) { return FProjectManager->SaveProject(project); };
  if (ExecProjectToolDialog)
    ExecProjectToolDialog(dialog);
  else
    dialog.exec();
}

void TfrmMain::CleanProject() {
  TIdeProject* project = GetActiveProject();
  if (!project || FBuilding) return;
  {
    TfrmCleanProjectFolder dialog(*FDialogs, project, this);
    if (ExecProjectToolDialog)
      ExecProjectToolDialog(dialog);
    else
      dialog.exec();
  }
  if (GetActiveProject() == project) FProjectManager->RefreshProjectNode(project, "");
}

void TfrmMain::ReadCode() {
  // The windows with their grids are refreshed by switching them off and
  // on; nothing else happens.
  for (const char* name : {"RAM", "Watch Values"})
    if (QDockWidget* dock = Panel(name); dock && dock->widget()) {
      dock->widget()->setEnabled(false);
      dock->widget()->setEnabled(true);
    }
}

// ---- opening ------------------------------------------------------------------------------

int TfrmMain::OpenProject(const QString& fileName) {
  if (OnOpenProject) return OnOpenProject(fileName);
  return OpenProject(fileName, !FDroppingFiles, true, false, true, true);
}

// The examples folder the suite's registry names starts the Open Project
// dialog; without one the user is told.
int TfrmMain::OpenExamplesFolder() {
  const std::string folder =
      platform::TSuiteRegistry().ReadString(platform::kRegQuorBasicKey, platform::kRegExamples);
  if (folder.empty()) {
    TTaskQuestion q;
    q.Title = "Warning";
    q.Content = "Examples folder not found.";
    q.Buttons = tdbOK;
    q.Icon = TTaskIcon::Warning;
    FChoice->Ask(q);
    return 1;
  }
  FCurrentFolder = QPath(folder);
  return OpenProjectDialog();
}

// The active project's device unit (".qbas") or memory description
// (".qlk"), found in the project's search paths; nothing when it is not
// found.
void TfrmMain::OpenDeviceFile(const char* extension) {
  TIdeProject* project = GetActiveProject();
  if (project == nullptr || project->DeviceName.empty()) return;
  // The file in the spelling of the device's description ("ATmega328P",
  // where the device list says "ATMEGA328P").
  std::string device = project->DeviceName;
  if (const std::string description = DeviceDescriptionFile(*project); !description.empty())
    device = platform::ExtractFileBaseName(description);
  std::string name = device + extension;
  if (project->FindInSearchPaths(name, false) && platform::FileNameExists(QPath(name))) OpenFile(QPath(name));
}

int TfrmMain::OpenProjectDialog() {
  int result = 0;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TFileDialogResult r = FFileDialogs->OpenFiles(kOpenFilter, 2, FCurrentFolder);
  if (r.Accepted && !r.FileNames.isEmpty()) {
    QString name = QFileInfo(r.FileNames.first()).absoluteFilePath();
    TProjectGroup& group = FProjectManager->Group();
    if (TIdeProject* open = group.FindByFile(Path8(name))) {
      FProjectManager->SetActiveProject(open);
    } else {
      QString ext = QFileInfo(name).suffix().toLower();
      if (ext == "qbas") {
        result = OpenFile(name);
      } else if (ext == "qbavgroup") {
        result = LoadProjectGroup(name);
      } else {
        // The group closes as Close Project Group closes it: every
        // question first.
        if (CloseAllProjects() != 0) result = 1;
        if (result == 0) result = OpenProject(name);
      }
    }
  }
  ShowEditorContainer();
  UpdateCaption();
  QApplication::restoreOverrideCursor();
  return result;
}

void TfrmMain::ReopenProjectFiles(TIdeProject* project) {
  // Every entry is visited once: missing files are dropped, a name found
  // elsewhere in the search paths takes the entry's place at the end.
  std::vector<std::string> toOpen;
  // Each page that opens comes to the front; the page the project had in
  // front is brought back when the container shows again.
  const std::string activeTab = project->ActiveFile;
  TquorFileList& opened = project->OpenedFiles;
  int32_t count = opened.Count();
  for (int32_t visited = 0, i = 0; visited < count; ++visited) {
    std::string listed = opened[i].FullName();
    std::string name = listed;
    if (!project->FindInSearchPaths(name, false) || name.empty() || !IsRegularFile(name)) {
      opened.Delete(i);
      continue;
    }
    if (opened.IndexOf(name) < 0) {
      opened.Delete(i);
      opened.Add(name);
    } else {
      ++i;
    }
    toOpen.push_back(name);
  }
  for (const std::string& name : toOpen) OpenFile(QPath(name), project);
  if (opened.Count() == 0) {
    const std::string main = platform::ChangeFileExt(project->FileName, ".qbas");
    if (IsRegularFile(main)) {
      OpenFile(QPath(main), project);
      if (opened.IndexOf(main) < 0) opened.Add(main);
    } else if (project->Files.Count() > 0 && IsRegularFile(project->Files[0].FullName())) {
      OpenFile(QPath(project->Files[0].FullName()), project);
    }
  }
  project->ActiveFile = activeTab;
}

void TfrmMain::ShowProjectImage(TIdeProject* project) {
  QDockWidget* dock = Panel("Image Preview");
  bool shown = false;
  if (project->Images.Count() > 0 && project->ActiveImageIndex >= 0 &&
      project->ActiveImageIndex < project->Images.Count()) {
    std::string file = project->Images[project->ActiveImageIndex].FullName();
    if (QFileInfo(QPath(file)).isRelative()) file = project->ProjectFolder + file;
    if (IsRegularFile(file)) {
      FImagePrev->ShowImage(file);
      shown = FImagePrev->HasImage();
    }
  }
  if (!dock) return;
  if (shown && !dock->isVisible() && FImagePrev->FShown) {
    dock->show();
    dock->raise();
  }
  else if (!shown) {
    FImagePrev->ClearImage();
    if (dock->isVisible()) dock->hide();
  }
}

int TfrmMain::OpenProject(const QString& fileName, bool closeOthers, bool askImport, bool markModified,
                          bool interactive, bool makeActive) {
  (void)askImport;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  int result = 0;
  TIdeProject* project = nullptr;
  QString name = QFileInfo(fileName).absoluteFilePath();
  TProjectGroup& group = FProjectManager->Group();
  {
    TContainerHidden hidden(*this, interactive);
    if (QFileInfo(name).suffix().compare("qbas", Qt::CaseInsensitive) == 0) {
      result = OpenFile(name);
    } else if (TIdeProject* open = group.FindByFile(Path8(name))) {
      project = open;
      if (open != GetActiveProject()) FProjectManager->SetActiveProject(open);
    } else if (closeOthers && group.Count() > 0 && RefusedWhileBuilding("Opening a project")) {
      result = 1;
    } else if (closeOthers && CloseAllProjects() != 0) {
      result = 1;
    } else {
      // Designer projects open with the designer; this project is a plain one.
      project = FProjectManager->OpenProject(Path8(name), makeActive);
      if (!project) {
        result = 1;
      } else {
        FMarkModifiedAfterOpen = markModified;
        project->CompilerFolder = FIdeFolder;
        ReopenProjectFiles(project);
        // Opening pages may have marked this project; the active project
        // keeps its own mark when the new one only joined the group.
        project->SetModified(false);
        if (project == GetActiveProject()) ShowProjectImage(project);
      }
    }
  }
  if (result == 0 && project) {
    if (interactive) FCurrentFolder = QFileInfo(name).absolutePath();
    project->SetModified(false);
    UpdateCaption();
    UpdateProjectManagerCaption();
    if (FMarkModifiedAfterOpen && GetActiveProject()) GetActiveProject()->SetModified(true);
  }
  QApplication::restoreOverrideCursor();
  return result;
}

// ---- new project, save as --------------------------------------------------------------------

void TfrmMain::NewProject() {
  TfrmProjectWizard wizard(*FDialogs, this);
  wizard.CompilerFolder = FIdeFolder;
  wizard.DeviceItems = FProjectSettings->DeviceItems();
  // Without a recent project, a new project goes to a folder of its name
  // in the user's home folder.
  wizard.SetDefaultFolder(MRUProjects.Items().empty() ? std::string() : MRUProjects.Items().front(),
                          Path8(QDir::homePath()) + "/");
  if (MRUProjects.Items().empty()) wizard.SetFolderOfName(Path8(QDir::homePath()) + "/");
  wizard.IsProjectOpen = [this](const std::string& file) {
    return FProjectManager->Group().FindByFile(file) != nullptr;
  };
  wizard.CloseOpenProject = [this](const std::string& file) {
    TIdeProject* open = FProjectManager->Group().FindByFile(file);
    return !open || CloseOneProject(open, true) == 0;
  };
  // The polling timer waits while the wizard is open.
  const bool polling = Timer2.isActive();
  Timer2.stop();
  const int answer = ExecProjectToolDialog ? ExecProjectToolDialog(wizard) : wizard.exec();
  if (polling) Timer2.start();
  std::unique_ptr<TIdeProject> project = wizard.TakeProject();
  if (answer != QDialog::Accepted || !project) return;

  // The project file and its main module are written at once; a failed
  // write takes back what the wizard made.
  const std::string main = wizard.MainModule();
  bool wroteMain = false;
  auto undo = [&](const QString& file, const QString& reason) {
    if (wroteMain) std::filesystem::remove(Path8(QPath(main)));
    if (!wizard.CreatedFolder().empty()) {
      std::error_code ec;
      std::filesystem::remove(wizard.CreatedFolder(), ec);  // only when still empty
    }
    FDialogs->ShowError("Cannot create project", "The file \"" + file + "\" cannot be written.", reason);
  };
  if (!IsRegularFile(main)) {
    QByteArray text;
    for (const std::string& line : ProgramSkeleton(main)) text += QByteArray::fromStdString(line) + "\r\n";
    QString reason;
    if (!platform::WriteBytesReplacing(QPath(main), text, &reason)) {
      undo(QPath(main), reason);
      return;
    }
    wroteMain = true;
    if (int i = project->Files.IndexOf(main); i >= 0) project->Files.At(i).Flags = 0;
  }
  // The first write lists the files that exist: a project whose modules
  // are generated once it is open (a designer project) would otherwise
  // count entries its file does not hold. The next save writes them all.
  std::vector<std::pair<int32_t, TquorFile>> later;
  for (int32_t i = project->Files.Count() - 1; i >= 0; --i)
    if (!IsRegularFile(project->Files[i].FullName())) {
      later.emplace_back(i, project->Files[i]);
      project->Files.Delete(i);
    }
  const bool written = project->SaveToFile(project->FileName);
  for (auto it = later.rbegin(); it != later.rend(); ++it) project->Files.Insert(it->first, it->second);
  if (!written) {
    undo(QPath(project->FileName), QPath(project->LastError()));
    return;
  }
  TIdeProject* raw = project.get();
  FProjectManager->AttachProject(std::move(project), true);
  raw->CompilerFolder = FIdeFolder;
  FProjectManager->RefreshProjectNode(raw, "");
  OpenFile(QPath(main), raw);
  if (raw->OpenedFiles.IndexOf(main) < 0) raw->OpenedFiles.Add(main);
  raw->ActiveFile = main;
  FCurrentFolder = QPath(raw->ProjectFolder);
  if (wizard.OpenEditProject()) EditProject(true);
  if (FProjectManager->Group().Count() > 1) FProjectManager->Group().GroupModified = true;
  raw->SetModified(true);
  UpdateCaption();
  UpdateProjectManagerCaption();
  EditorPageChanged();
  UpdateStatusBar();
}

std::string TfrmMain::NewProjectDevice() const {
  // The device of the last build, else the ATmega328P, else the first the
  // device list holds: never one the list lacks.
  QComboBox* list = FProjectSettings->cbDeviceName;
  auto listed = [list](const std::string& device) {
    return !device.empty() && device != kDeviceSeparator &&
           list->findText(QString::fromStdString(device), Qt::MatchFixedString) >= 0;
  };
  for (const std::string& device : MRUDevices.Items())
    if (listed(device)) return device;
  if (listed("ATmega328P")) return "ATmega328P";
  for (int i = 0; i < list->count(); ++i)
    if (listed(list->itemText(i).toStdString())) return list->itemText(i).toStdString();
  return "ATmega328P";
}

void TfrmMain::SaveProjectAs() {
  TIdeProject* project = GetActiveProject();
  if (!project || RefusedWhileBuilding("Save Project As")) return;
  // The dialog starts in the active project's folder.
  TFileDialogResult r =
      FFileDialogs->SaveFile(ShortName(project->FileName), kProjectFilter, 1, QPath(project->ProjectFolder));
  if (r.Accepted && !r.FileNames.isEmpty()) SaveProjectAsCopy(project, r.FileNames.first());
}

void TfrmMain::SaveProjectAsCopy(TIdeProject* project, const QString& fileName) {
  // A file of the new folder that differs from the one the copy puts there
  // is replaced only when the user says so.
  auto ask = [this](const std::string& source, const std::string& target) {
    constexpr int kReplace = 100;
    TTaskQuestion q;
    q.Title = "Save Project As";
    q.Instruction = "Replace \"" + QPath(platform::ExtractFileName(target)) + "\"?";
    q.Content = "The folder \"" + QPath(platform::ExtractFilePath(target)) + "\" already holds a different file \"" +
                QPath(platform::ExtractFileName(target)) + "\". Do you want to replace it with \"" + QPath(source) +
                "\"?";
    q.Icon = TTaskIcon::Warning;
    q.CustomButtons = {{kReplace, "Replace"}};
    q.Buttons = tdbCancel;
    q.DefaultButton = idCancel;
    return FChoice->Ask(q).Button == kReplace;
  };
  // The new project replaces the whole group: every question of the close
  // comes first, before the copy, so that a page saved at its question is
  // copied as saved, Yes to the group saves the group as it is now, and a
  // Cancel leaves everything as it was.
  TProjectGroup& group = FProjectManager->Group();
  const std::vector<TIdeProject*> projects = ProjectsOf(group);
  const bool asked = AskCloseQuestions(projects, group.GroupModified, false);
  FSaveToAll = {};
  ShowEditorContainer();
  if (!asked) return;
  std::unique_ptr<TProject> copy = project->CopyTo(Path8(QFileInfo(fileName).absoluteFilePath()), FIdeFolder, ask);
  auto* ide = dynamic_cast<TIdeProject*>(copy.get());
  if (!ide) {
    // Cancelled, or a file could not be copied: the project stays open as
    // it was.
    if (!project->LastError().empty())
      FDialogs->ShowError("Error saving project", platform::MessageToQString(project->LastError()),
                          "The project \"" + QPath(project->FileName) + "\" stays open as it was.");
    return;
  }
  std::string newName = ide->FileName;
  std::string error;
  if (!FProjectManager->Group().SaveProject(*ide, error)) {
    // The new folder gets back what the copy replaced.
    QString more;
    if (!project->RevertCopy())
      more = "The folder \"" + QPath(platform::ExtractFilePath(newName)) + "\" could not be put back as it was.";
    FDialogs->ShowError("Error saving project", QPath(error), more);
    return;
  }
  if (FEditProject) FEditProject->SaveProjectConfig(*ide);
  copy.reset();
  const int closed = CloseProjectsAnswered(projects, false);
  FNavigationBack.clear();
  ShowEditorContainer();
  if (closed != 0) return;
  FSettings.WriteString("frmMain", "Last Project", "");
  OpenProject(QPath(newName), true, true, false, true, true);
  if (TIdeProject* p = GetActiveProject()) FProjectManager->RefreshProjectNode(p, "");
  LoadSavedProjectEeprom();
}

void TfrmMain::NoteActiveProject(const TIdeProject* project) {
  // Build All Projects makes each project active in turn: the run is one
  // change, noted when it ends.
  if (!project || FBuildingAll) return;
  // The group file names its active project: another one made active is a
  // change of the group (not while a group opens, nor a project read again
  // in its place).
  TProjectGroup& group = FProjectManager->Group();
  if (!FOpeningGroup && group.Count() > 1 && project->FileName != FLastActiveProjectFile) group.GroupModified = true;
  FLastActiveProjectFile = project->FileName;
}

// ---- closing -------------------------------------------------------------------------------

int TfrmMain::AskSaveProject(TIdeProject* project) {
  if (!project || !project->Modified) return 0;
  int answer = AskSave(*FChoice, "Save Project",
                       QString("Do you want to save changes to project \"%1\"?").arg(ShortName(project->FileName)));
  if (answer == idCancel) return 1;
  if (answer == idYes) {
    if (!GetActiveProject()) FProjectManager->SetActiveProject(project);
    SaveAllEditors();
    // A project that could not be written stays open with its changes
    // (the project manager said why).
    if (!FProjectManager->SaveProject(*project)) return 1;
  }
  return 0;
}

int TfrmMain::CloseOneProject(TIdeProject* project, bool activateFirst) {
  if (!project) return 0;
  // A build holds its project to the end: whatever road would close a
  // project meanwhile (a recent project, a project handed over, the tree's
  // Delete key) finds it still building and closes nothing.
  if (FBuilding) return 1;
  // The project's question and its pages' come before anything closes: a
  // Cancel at any of them leaves the project with all its pages.
  const bool asked = AskCloseQuestions({project}, false, false);
  FSaveToAll = {};
  if (!asked) return 1;
  return CloseProjectsAnswered({project}, activateFirst);
}

int TfrmMain::CloseProjectsAnswered(const std::vector<TIdeProject*>& projects, bool activateFirst) {
  FSaveToAll = {};
  FSaveToAll.NoToAll = true;
  int result = 0;
  for (TIdeProject* project : projects)
    if ((result = CloseAnsweredProject(project, activateFirst)) != 0) break;
  FSaveToAll = {};
  return result;
}

bool TfrmMain::RefusedWhileBuilding(const QString& what) {
  if (!FBuilding) return false;
  FDialogs->ShowError("Build in progress", what + " is not possible while a build runs.",
                      "Try again when the build has ended.");
  return true;
}

int TfrmMain::CloseAnsweredProject(TIdeProject* project, bool activateFirst) {
  StopDebugging();
  // The watch list belongs to the active project (its watches went to its
  // file when the debugger stopped).
  if (project == GetActiveProject()) DebuggerWindows().WatchClear();
  // Bookmarks and breakpoints are editing state, kept like a page's caret:
  // a project's side files are written when it closes, whether or not the
  // project itself was saved: the active project's from the windows,
  // another's from what it kept when it gave way (a project that was never
  // active keeps the files it has).
  if (IsFolder(platform::ExtractFileDir(project->FileName))) {
    const std::string bookmarks = editor::ProjectSideFile(project->FileName, ".bmk");
    const std::string breakpoints = editor::ProjectSideFile(project->FileName, ".brk");
    if (project == GetActiveProject()) {
      SaveBookmarks(bookmarks);
      SaveBreakpoints(breakpoints);
    } else if (const TKeptProjectWindows* kept = KeptWindowsOf(project)) {
      if (kept->Bookmarks) SaveBookmarks(bookmarks, &kept->Bookmarks->Rows());
      if (kept->Breakpoints) SaveBreakpoints(breakpoints, &*kept->Breakpoints);
    }
  }
  // The project's pages: a cancel in a page's prompt stops here.
  while (project->OpenedFiles.Count() > 0) {
    std::string name = project->OpenedFiles[0].FullName();
    TfrmEditor* page = FindEditorByFileName(QPath(name));
    if (!page) {
      project->OpenedFiles.Delete(0);
      continue;
    }
    int r = CloseEditor(page, true);
    if (r != 0) return r;
    int i = project->OpenedFiles.IndexOf(name);
    if (i >= 0) project->OpenedFiles.Delete(i);
  }
  QString relative = QDir(QPath(FIdeFolder)).relativeFilePath(QPath(project->FileName));
  FSettings.WriteString("frmMain", "Last Project", Path8(relative));
  MRUProjects.Add(project->FileName);
  MRUProjectsChange();
  // The build's flags went with the project, and so do the messages the
  // window shows of it when it is the active one.
  if (FBuildRoad && FBuildRoad->Project() == project) FBuildRoad->SetProject(nullptr);
  if (project == GetActiveProject()) FBuildStatus->ClearMessages();
  FProjectManager->CloseProject(project, activateFirst);
  if (FProjectManager->Group().Count() == 0) {
    // The group is gone with its last project: the next one starts new,
    // without a file of its own.
    FProjectManager->Group().GroupModified = false;
    FProjectManager->Group().ForgetGroupFile();
    FLastActiveProjectFile.clear();
    FImagePrev->ClearImage();
  }
  UpdateProjectManagerCaption();
  UpdateCaption();
  return 0;
}

void TfrmMain::CloseProject(TIdeProject* project) {
  if (!project) {
    QModelIndex node = FProjectManager->Tree()->currentIndex();
    if (node.isValid()) project = FProjectManager->ProjectOfNode(node);
    if (!project) project = GetActiveProject();
  }
  if (project) {
    if (FProjectManager->Group().Count() > 1) FProjectManager->Group().GroupModified = true;
    CloseOneProject(project, true);
    FSaveToAll = {};
    FNavigationBack.clear();
    ShowEditorContainer();
  }
  UpdateProjectManagerCaption();
  UpdateCaption();
}

int TfrmMain::CloseActiveProject() {
  int r = CloseOneProject(GetActiveProject(), true);
  FNavigationBack.clear();
  ShowEditorContainer();
  return r;
}

bool TfrmMain::AskExitQuestions() {
  TProjectGroup& group = FProjectManager->Group();
  return AskCloseQuestions(ProjectsOf(group), group.GroupModified && group.Count() > 1, true);
}

bool TfrmMain::AskCloseQuestions(const std::vector<TIdeProject*>& projects, bool groupQuestion, bool loosePages) {
  FSaveToAll = {};
  if (groupQuestion) {
    int answer = AskSaveGroup(*FChoice, FProjectManager->Group().GroupFileName());
    if (answer == idCancel) return false;
    // A group that could not be saved (or no name given) closes nothing.
    if (answer == idYes && SaveProjectGroup() != 0) return false;
  }
  // The projects first (Yes saves a project with every page), then each
  // page still modified: a project's pages before the pages of no project,
  // as the close takes them. A page's question closes no page.
  for (TIdeProject* project : projects)
    if (AskSaveProject(project) != 0) return false;
  std::vector<TfrmEditor*> pages;
  auto take = [&pages](TfrmEditor* page) {
    if (page && std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
  };
  for (TIdeProject* project : projects)
    for (int32_t k = 0; k < project->OpenedFiles.Count(); ++k)
      take(FindEditorByFileName(QPath(project->OpenedFiles[k].FullName())));
  if (loosePages)
    for (const TOpenEditor& e : std::as_const(FOpenEditors)) take(e.Page);
  for (TfrmEditor* page : pages)
    if (AskSaveEditor(page, FSaveToAll.AskNext()) == 2) return false;
  return true;
}

bool TfrmMain::CloseProjectsForExit() {
  TProjectGroup& group = FProjectManager->Group();
  const std::string groupFile = group.Count() > 1 ? group.GroupFileName() : std::string();
  // Every question was answered: what was not saved is given up.
  FSaveToAll = {};
  FSaveToAll.NoToAll = true;
  bool cancelled = false;
  while (group.Count() > 0 && !cancelled) cancelled = CloseAnsweredProject(group.At(0), false) != 0;
  ShowEditorContainer();
  if (cancelled) {
    FSaveToAll = {};
    return false;
  }
  if (!groupFile.empty() && platform::RegularFileExists(groupFile))
    FSettings.WriteString("frmMain", "Last Project",
                          Path8(QDir(QPath(FIdeFolder)).relativeFilePath(QPath(groupFile))));
  return true;
}

// ---- the active project -------------------------------------------------------------------

TKeptProjectWindows* KeptWindowsOf(TIdeProject* project, bool make) {
  if (!project) return nullptr;
  auto* kept = dynamic_cast<TKeptProjectWindows*>(project->KeptWindowState.get());
  if (!kept && make) {
    auto fresh = std::make_unique<TKeptProjectWindows>();
    kept = fresh.get();
    project->KeptWindowState = std::move(fresh);
  }
  return kept;
}

void ShiftKeptBookmarks(TProjectGroup& group, const std::string& fileName, int first, int delta) {
  for (int32_t i = 0; i < group.Count(); ++i)
    if (TIdeProject* p = group.At(i); p != group.Active())
      if (TKeptProjectWindows* kept = KeptWindowsOf(p); kept && kept->Bookmarks)
        kept->Bookmarks->ShiftLines(fileName, first, delta);
}

// ---- breakpoints of the page's project ----------------------------------------------

TIdeProject* TfrmMain::ProjectOfFile(const std::string& fileName) const {
  if (!FProjectManager) return nullptr;
  const TProjectGroup& group = FProjectManager->Group();
  const auto lists = [&fileName](const TIdeProject* p) {
    for (const TquorFileList* list : {&p->Files, &p->OpenedFiles, &p->Headers, &p->Defines, &p->Binaries,
                                      &p->Images, &p->EepromFiles, &p->ActiveCommentFiles, &p->OtherFiles})
      if (list->IndexOf(fileName) >= 0) return true;
    return false;
  };
  if (TIdeProject* active = group.Active(); active && lists(active)) return active;
  for (int32_t i = 0; i < group.Count(); ++i)
    if (TIdeProject* p = group.At(i); p != group.Active() && lists(p)) return p;
  return nullptr;
}

TBreakPointList TfrmMain::ReadProjectBreakpoints(const TIdeProject& project) {
  TBreakPointList rows;
  const std::string file = editor::ProjectSideFile(project.FileName, ".brk");
  if (!platform::FileExists(file)) return rows;
  // Listing breakpoints take their addresses from the project's listing,
  // read through the one read helper; a listing that is no regular file
  // gives no lines.
  std::vector<std::string> listing;
  const bool haveListing = platform::FileExists(project.ListFile);
  if (haveListing) {
    std::string text;
    if (platform::ReadFileBytes(project.ListFile, text, uint64_t(64) << 20, nullptr))
      listing = platform::SplitLines(text);
  }
  const auto loaded = editor::LoadBreakpointFile(file, haveListing ? &listing : nullptr);
  TBreakpointModel unique;
  for (const TBreakPoint& b : loaded.Items)
    if (unique.IndexOf(b.UnitName, b.Line) < 0) unique.Add(b);
  if (!loaded.Error.empty()) FDialogs->ShowError("Breakpoints not loaded", TextForWindow(loaded.Error), "");
  return unique.Items();
}

TBreakPointList* TfrmMain::KeptBreakpointsOfFile(const std::string& fileName) {
  TIdeProject* owner = ProjectOfFile(fileName);
  if (!owner || owner == GetActiveProject()) return nullptr;
  TKeptProjectWindows& kept = *KeptWindowsOf(owner, true);
  // Never active yet: its rows are those of its file.
  if (!kept.Breakpoints) kept.Breakpoints = ReadProjectBreakpoints(*owner);
  return &*kept.Breakpoints;
}

const TBreakPointList& TfrmMain::BreakpointRowsOf(const TfrmEditor& page) {
  if (const TBreakPointList* kept = KeptBreakpointsOfFile(page.FileName)) return *kept;
  return Breakpoints().Items();
}

namespace {

// The kept rows changed by the Breakpoints window's own rules.
void ChangeKeptBreakpoints(TBreakPointList& kept, const std::function<void(TBreakpointModel&)>& change) {
  TBreakpointModel rows;
  for (const TBreakPoint& b : kept) rows.Add(b);
  change(rows);
  kept = rows.Items();
}

}  // namespace

bool TfrmMain::ToggleKeptBreakpoint(const TfrmEditor& page, int line) {
  TBreakPointList* kept = KeptBreakpointsOfFile(page.FileName);
  if (!kept) return false;
  ChangeKeptBreakpoints(*kept, [&](TBreakpointModel& rows) { rows.Toggle(page.ShortName, line); });
  return true;
}

void TfrmMain::ShiftBreakpointRows(const TfrmEditor& page, int first, int delta) {
  if (TBreakPointList* kept = KeptBreakpointsOfFile(page.FileName))
    ChangeKeptBreakpoints(*kept, [&](TBreakpointModel& rows) { rows.ShiftLines(page.ShortName, first, delta); });
  else
    Breakpoints().ShiftLines(page.ShortName, first, delta);
}

void TfrmMain::FollowRenamedFileMarks(const std::string& oldName, const std::string& newName) {
  if (oldName.empty() || newName.empty() || oldName == newName) return;
  // The owner lists the file under one of the two names (Save As moves the
  // entry after the page took its name, Rename File before).
  const std::string listed = ProjectOfFile(oldName) ? oldName : newName;
  const std::string from = platform::ExtractFileName(oldName), to = platform::ExtractFileName(newName);
  if (FDebug && from != to) {
    if (TBreakPointList* kept = KeptBreakpointsOfFile(listed))
      ChangeKeptBreakpoints(*kept, [&](TBreakpointModel& rows) { rows.RenameUnit(from, to); });
    else
      Breakpoints().RenameUnit(from, to);
  }
  if (FEditTools) {
    if (editor::TBookmarkRows* kept = KeptBookmarksOfFile(listed))
      kept->RenameFile(oldName, newName);
    else
      FEditTools->frmBookmarks->RenameFileBookmarks(oldName, newName);
  }
}

void TfrmMain::LeaveActiveProject(TIdeProject* project) {
  if (!project) return;
  TKeptProjectWindows& kept = *KeptWindowsOf(project, true);
  if (FEditTools) kept.Bookmarks = FEditTools->frmBookmarks->Rows();
  if (FDebug) kept.Breakpoints = Breakpoints().Items();
  // The window's messages are the project's own, except while a build
  // runs (they go to the built project when it ends) and while they are a
  // run of Build All Projects (each project kept its own build's).
  if (!FBuildingAll) {
    if (FBuildStatus && !FBuilding && !FMessagesOfRun) KeepWindowMessages(project);
    FMessagesOfRun = false;
  }
  // The Active Comments Editor edits a comment file of the project in its
  // folder: it closes (asking about a changed comment) while the project is
  // still the active one.
  if (FActiveLinks && FActiveLinks->isVisible()) FActiveLinks->close();
  // The watch list is the project's (the debugger was stopped before the
  // change and wrote it to the project's file); the next project's comes
  // when it is debugged, and so do its program counter and time.
  if (FDebug) DebuggerWindows().WatchClear();
  if (QDockWidget* dock = Panel("Watch Values"))
    if (auto* watch = dynamic_cast<TfrmWatchValues*>(dock->widget()))
      for (QLabel* status : {watch->StatusPanel1, watch->StatusPanel2}) status->clear();
}

void TfrmMain::BeforeActiveProjectChange(TIdeProject* project, bool& allow) {
  allow = true;
  FSaveWatchesOnStop = project != nullptr;
  // Another project's question "Stop debugger?" came before the change
  // (OnConfirmActiveProjectChange); no project stops a running debugger.
  if (!project) StopDebugging();
  if (allow && project) {
    bool modified = project->Modified;
    FProjectSettings->SetProject(project);
    if (FProjectSettings->cbDeviceName->findText(QString::fromStdString(project->DeviceName), Qt::MatchFixedString) <
        0)
      FDialogs->ShowError("File not accessible", "Failed to load device definition",
                          QString("Error occured in attempt to read device definition for \"%1\"")
                              .arg(QString::fromStdString(project->DeviceName)));
    project->SetModified(modified);
  }
  UpdateCaption();
}

void TfrmMain::SetActiveProject(TIdeProject* project) {
  // Every window that edits the active project's settings leaves the
  // project before anything of the new one is shown, so nothing shown for
  // the new project is written into the one before it.
  if (FEditProject) FEditProject->SetProject(project);
  FProjectSettings->SetProject(project);
  if (project) {
    UpdateProjectManagerCaption();
    RefreshDeviceLibraries(project);
    // Header definitions belong to the project they were read for.
    FHeaderDefInfos.Clear();
    bool allow = true;
    BeforeActiveProjectChange(project, allow);
    // Bookmarks and breakpoints of the project load with their windows.
    MRUProjects.Add(project->FileName);
    MRUProjectsChange();
    LoadProjectSearchPaths();
    SyncEepromEditor(true);
  } else {
    if (FSearchPathsWindow) {
      FSearchPathsWindow->SourcesList->clear();
      FSearchPathsWindow->HeadersList->clear();
      FSearchPathsWindow->ProjectFolder.clear();
    }
    SetPanelCaption(kProjectManagerDock, "Project Manager");
  }
  UpdateCaption();
  UpdateBuildActions();
}

void TfrmMain::UpdateCaption() {
  TIdeProject* p = GetActiveProject();
  setWindowTitle(p ? FBaseCaption + "-" + QPath(p->FileName) : FBaseCaption);
  UpdateProjectActions();
}

void TfrmMain::UpdateProjectActions() {
  // The project commands follow the group and wait for a build.
  if (!FProjectManager) return;
  TIdeProject* p = GetActiveProject();
  auto enable = [this](const char* name, bool on) {
    if (QAction* a = Action(name)) a->setEnabled(on);
  };
  bool busy = FBuilding || FGeneratingCode;
  const TProjectGroup& group = FProjectManager->Group();
  for (const char* name : {"actNewProject", "actOpenProject", "actOpenProjectGroup"}) enable(name, !busy);
  // A recent project opens as Open Project does: not while a build runs.
  for (QMenu* menu : {RecentProjectsMenu, pmRecentProjects})
    if (menu) menu->menuAction()->setEnabled(!busy);
  enable("actSaveProject", p && !busy);
  enable("actSaveProjectAs", p && !busy);
  // What would change a project while one is built waits for the build,
  // as Close Project does.
  enable("actEditProject", p && !FBuilding);
  enable("actCleanProject", p && !FBuilding);
  enable("actExportProject", p != nullptr);
  UpdateProjectFileActions();
  enable("actBuildAll", group.Count() > 1 && !FBuilding && !FGeneratingCode);
  enable("actSaveProjectGroup", group.Count() > 0 || group.GroupModified);
  // Close Project needs a project, Close Project Group a group of more than
  // one; neither while a build runs.
  const int32_t count = FProjectManager->Group().Count();
  if (QAction* a = Action("actCloseProject")) a->setEnabled(count > 0 && !FBuilding);
  if (QAction* a = Action("actCloseProjectGroup")) a->setEnabled(count > 1 && !FBuilding);
}

void TfrmMain::UpdateProjectManagerCaption() {
  if (!FProjectManager) return;
  TProjectGroup& group = FProjectManager->Group();
  TIdeProject* p = group.Active();
  QString caption = "Project Manager";
  if (p) {
    int i = group.IndexOf(p);
    // Two projects of one name show their folders.
    QString name = ShortName(p->FileName);
    if (i >= 0) {
      std::vector<std::string> files;
      for (int32_t k = 0; k < group.Count(); ++k) files.push_back(group.At(k)->FileName);
      name = QPath(DistinctFileCaptions(files)[size_t(i)]);
    }
    if (i >= 0)
      caption = QString("Project Manager [%1/%2] - %3").arg(i + 1).arg(group.Count()).arg(name);
    else
      caption = "Project Manager - " + name;
  }
  SetPanelCaption(kProjectManagerDock, caption);
}

std::string TfrmMain::DeviceDescriptionFile(const TIdeProject& project) const {
  // The device list names devices in capitals; the file keeps its own
  // spelling.
  std::string description = platform::ResolveFileName(FIdeFolder + "Defs/" + project.DeviceName + ".qlk");
  if (!description.empty()) return description;
  for (const std::string& folder : PackageDefsFolders(FIdeFolder)) {
    description = platform::ResolveFileName(folder + project.DeviceName + ".qlk");
    if (!description.empty()) return description;
  }
  return {};
}

void TfrmMain::RefreshDeviceLibraries(TIdeProject* project) {
  if (!project) return;
  std::string description = platform::ResolveFileName(FIdeFolder + "Defs/" + project->DeviceName + ".qlk");
  if (description.empty()) {
    platform::TIniFile ini(FIdeFolder + "Packages/packages.ini");
    const int32_t n = ini.ReadInteger("PackageCount", "value", 0);
    for (const auto& [i, package] : ini.ReadIndexedKeys("Packages", "Package", 1, n)) {
      if (package.empty()) continue;
      std::string folder = FIdeFolder + "Packages/" + Path8(QFileInfo(QPath(package)).completeBaseName()) + "/Defs/";
      if (!platform::ResolveFileName(folder + project->DeviceName + ".qlk").empty()) {
        AddSearchFolder(*project, folder);
        break;
      }
    }
  }
  RefreshDeviceConfig();
}

void TfrmMain::RefreshDeviceConfig() {
  TIdeProject* p = GetActiveProject();
  if (!p || !FEditProject) return;
  const std::string description = DeviceDescriptionFile(*p);
  if (!description.empty()) FEditProject->RefreshConfig(p->ConfigFile, description);
}

// ---- Edit Project ---------------------------------------------------------------------------

void TfrmMain::EditProject(bool show) {
  TIdeProject* p = GetActiveProject();
  if (!p || (show && FBuilding)) return;
  QComboBox* combo = FProjectSettings->cbDeviceName;
  int i = combo->findText(combo->currentText(), Qt::MatchFixedString);
  if (i < 0 || combo->currentText() == kDeviceSeparator) {
    FDialogs->ShowError("Bad device name.",
                        "Previous device name " + QString::fromStdString(p->DeviceName) + " will be restored.",
                        "Device name " + combo->currentText() + " not recognized.");
    combo->setCurrentIndex(combo->findText(QString::fromStdString(p->DeviceName), Qt::MatchFixedString));
  } else if (combo->currentIndex() != i) {
    combo->setCurrentIndex(i);
  }
  FEditProject->TakeEditProjectSettings(FProjectSettings->DeviceItems(), FProjectSettings->DeviceText().toStdString(),
                                        FProjectSettings->ClockText());
  if (!show) return;
  if (FEditProject->projectSettigs_Pager) FEditProject->projectSettigs_Pager->setCurrentIndex(0);
  if (ExecProjectToolDialog)
    ExecProjectToolDialog(*FEditProject);
  else
    FEditProject->exec();
}

void TfrmMain::TakeEditProjectSettings(const QString& device, const QString& clock) {
  FProjectSettings->TakeDeviceAndClock(device, clock);
}

// ---- groups -----------------------------------------------------------------------------------

int TfrmMain::LoadProjectGroup(const QString& fileName) {
  if (OnOpenProjectGroup) return OnOpenProjectGroup(fileName);
  int result = 1;
  TProjectGroup& group = FProjectManager->Group();
  if (group.Count() > 0 && RefusedWhileBuilding("Opening a project group")) return 1;
  FProjectManager->setEnabled(false);
  FOpeningGroup = true;
  // The group and every page close, each question asked before anything
  // closes (the changed group's too: the new group takes its place).
  const std::vector<TIdeProject*> projects = ProjectsOf(group);
  bool cancelled = !AskCloseQuestions(projects, group.GroupModified, true);
  if (!cancelled) cancelled = CloseProjectsAnswered(projects, false) != 0;
  if (!cancelled) {
    // Pages without a project close as answered.
    FSaveToAll.NoToAll = true;
    while (!FOpenEditors.isEmpty())
      if (CloseEditor(FOpenEditors.first().Page, true) != 0) break;
    FSaveToAll = {};
    QString name = QFileInfo(fileName).absoluteFilePath();
    if (FProjectManager->OpenProjectGroup(Path8(name))) {
      result = 0;
      for (int32_t i = 0; i < group.Count(); ++i) {
        TIdeProject* p = group.At(i);
        p->CompilerFolder = FIdeFolder;
        ReopenProjectFiles(p);
        p->SetModified(false);
      }
      if (TIdeProject* active = GetActiveProject()) ShowProjectImage(active);
      group.GroupModified = false;
      MRUProjects.Add(Path8(name));
      MRUProjectsChange();
    }
  }
  FOpeningGroup = false;
  FProjectManager->setEnabled(true);
  FSaveToAll = {};
  UpdateProjectManagerCaption();
  UpdateCaption();
  return result;
}

void TfrmMain::SaveModifiedProjects() {
  TProjectGroup& group = FProjectManager->Group();
  for (int32_t i = 0; i < group.Count(); ++i)
    if (TIdeProject* p = group.At(i); p->Modified) FProjectManager->SaveProject(*p);
  UpdatePageActions();
}

int TfrmMain::SaveProjectGroup() {
  std::string name = FProjectManager->Group().GroupFileName();
  if (name.empty()) {
    TFileDialogResult r = FFileDialogs->SaveFile(kNewGroupName, kGroupFilter, 1, FCurrentFolder);
    if (!r.Accepted || r.FileNames.isEmpty()) return 1;
    QFileInfo info(r.FileNames.first());
    name = Path8(info.absolutePath() + "/" + info.completeBaseName() + ".qbavgroup");
  }
  std::string reason;
  if (!FProjectManager->SaveProjectGroup(name, &reason)) {
    FDialogs->ShowError("Cannot save project group", "The file " + QPath(name) + " cannot be written.",
                        TextForWindow(reason));
    return 1;
  }
  FProjectManager->Group().GroupModified = false;
  MRUProjects.Add(name);
  MRUProjectsChange();
  return 0;
}

int TfrmMain::AddProjectToGroup() {
  int result = 0;
  TFileDialogResult r = FFileDialogs->OpenFiles(kOpenFilter, 2, FCurrentFolder);
  if (!r.Accepted || r.FileNames.isEmpty()) return 0;
  QString name = QFileInfo(r.FileNames.first()).absoluteFilePath();
  if (FProjectManager->Group().FindByFile(Path8(name))) return 0;
  if (QFileInfo(name).suffix().compare("qbpav", Qt::CaseInsensitive) != 0) {
    OpenFile(name);
  } else {
    TIdeProject* active = GetActiveProject();
    if (active && active->NewProject) {
      SaveAllEditors();
      FProjectManager->SaveProject(*active);
    }
    result = OpenProject(name, false, true, false, true, true);
  }
  FProjectManager->Group().GroupModified = true;
  UpdateCaption();
  return result;
}

int TfrmMain::CloseAllProjects() {
  TProjectGroup& group = FProjectManager->Group();
  if (group.Count() > 0 && RefusedWhileBuilding("Closing the project group")) return 2;
  // Every question first, as the exit asks them: a Cancel leaves every
  // project, page and the group as they were.
  const std::vector<TIdeProject*> projects = ProjectsOf(group);
  const bool asked = AskCloseQuestions(projects, group.GroupModified, false);
  FSaveToAll = {};
  if (!asked) {
    ShowEditorContainer();
    return 2;
  }
  if (int r = CloseProjectsAnswered(projects, false); r != 0) {
    ShowEditorContainer();
    return r;
  }
  FSettings.WriteString("frmMain", "Last Project", "");
  FSaveToAll = {};
  ShowEditorContainer();
  return 0;
}

// ---- project files ---------------------------------------------------------------------

void TfrmMain::UpdateProjectFileActions() {
  if (!FProjectManager) return;
  TIdeProject* p = GetActiveProject();
  const QModelIndex node = FProjectManager->Tree()->currentIndex();
  const TBasicNodeData* d = NodeDataOf(node);
  const bool designer = p && p->DesignerFiles.Count() > 0;
  const bool generated = designer && IsGeneratedDesignerFile(d, p);
  auto enable = [this](const char* name, bool on) {
    if (QAction* a = Action(name)) a->setEnabled(on);
  };
  // A build uses the project's lists as they are: they change once it ended.
  const bool idle = !FBuilding;
  enable("actAddToProject", p && !FCodeViewHidden && idle);
  // Folder and project nodes (and the subfolder nodes between them and the
  // files) stand for no file: nothing to remove there.
  enable("actRemoveFromProject", p && IsFileNode(node) && !(designer && (FCodeViewHidden || generated)) && idle);
  enable("actRenameFileInProject", FProjectManager && Depth(node) > 1 && IsFileNode(node) &&
                                       !(designer && (FCodeViewHidden || generated)) && idle);
  enable("actEditSearchPath", p && idle);
  if (FSearchPathsWindow) FSearchPathsWindow->setEnabled(idle);
}

void TfrmMain::AddExistingFiles() {
  TIdeProject* active = GetActiveProject();
  if (!active || FCodeViewHidden || FBuilding) return;
  QTreeView* tree = FProjectManager->Tree();
  QModelIndex selected = tree->currentIndex();
  const QModelIndex folder = FolderNodeAbove(selected);
  int filterIndex = 7;
  if (const TBasicNodeData* f = NodeDataOf(folder)) {
    static const std::pair<const char*, int> kFolders[] = {{"Sources", 1},      {"Binaries", 2},
                                                            {"Project Level Defines", 3}, {"Image Files", 4},
                                                            {"EEPROM Files", 5}, {"Active Comments Files", 6}};
    if (f->Text == "Output Files") return;
    for (const auto& [caption, index] : kFolders)
      if (f->Text == caption) filterIndex = index;
  }
  TFileDialogResult r = FFileDialogs->OpenFiles(kAddFileFilter, filterIndex, FCurrentFolder);
  if (!r.Accepted || r.FileNames.isEmpty()) return;
  if (!selected.isValid()) {
    // The first folder node of the first project takes the files.
    QModelIndex first = FProjectManager->Model()->index(0, 0);
    selected = FProjectManager->Model()->index(0, 0, first);
    if (!selected.isValid()) selected = first;
    tree->setCurrentIndex(selected);
  }
  TIdeProject* project = FProjectManager->ProjectOfNode(selected);
  if (!project) return;
  // The folder that takes the files (the tree is rebuilt as they join).
  const TBasicNodeData* target = NodeDataOf(FolderNodeAbove(selected));
  const int targetKind = target ? target->Kind : 0;
  // A name the project file could not hold is refused, the others join.
  QStringList names;
  for (const QString& name : std::as_const(r.FileNames)) {
    const std::string full = Path8(QFileInfo(name).absoluteFilePath());
    if (ListableInProject(full)) {
      names.append(name);
      FProjectManager->AddFileToProject(project, full, 0, false);
    } else {
      FDialogs->ShowError("File not added", TextForWindow(UnlistableNameMessage(full)), "");
    }
  }
  if (project == GetActiveProject())
    for (const QString& name : std::as_const(names)) {
      bool text = false;
      try {
        text = IsAsciiFile(Path8(name));
      } catch (const std::exception&) {
        text = false;  // unreadable: it is listed, not opened
      }
      if (text) OpenFile(QFileInfo(name).absoluteFilePath(), project);
    }
  // The Active Comments Editor offers the new pictures, files and comments.
  if (auto* links = static_cast<comments::TfrmActiveLinks*>(FActiveLinks)) {
    if (targetKind == fkImages) {
      links->RefreshImageCB();
    } else if (targetKind == fkOthers) {
      links->RefreshFileCB();
    } else if (targetKind == fkActiveComments) {
      links->LoadLinks2CB();
      links->AdvComboBox1Change();
    }
  }
  FCurrentFolder = QFileInfo(r.FileNames.first()).absolutePath();
}

bool TfrmMain::ConfirmRemoveFile(TIdeProject* project, const std::string& fileName, bool imageFolder) {
  int answer = FDialogs->AskWarning("Remove file from project?",
                                    "Do you want to remove the file \"" + QPath(fileName) + "\" from project?",
                                    "You are about to remove selected file from a project.");
  if (answer != idYes) return false;
  FProjectManager->RemoveFileFromProject(project, fileName, false);
  if (imageFolder) FImagePrev->ClearImage();
  return true;
}

void TfrmMain::RemoveSelectedFile() {
  const QModelIndex node = FProjectManager->Tree()->currentIndex();
  const TBasicNodeData* d = NodeDataOf(node);
  if (!d || !IsFileNode(node)) return;
  TIdeProject* project = FProjectManager->ProjectOfNode(node);
  if (!project) return;
  const std::string fileName = FProjectManager->FileOfNode(node);
  const TBasicNodeData* folder = NodeDataOf(FolderNodeAbove(node));
  const bool images = folder && folder->Kind == fkImages;
  if (d->State == 2) {
    ConfirmRemoveFile(project, fileName, images);
    return;
  }
  // Looked up in the node's own project (it need not be the active one).
  std::string found = platform::ExtractFileName(fileName);
  if (project->FindInSearchPaths(found, false) && !found.empty()) {
    ConfirmRemoveFile(project, fileName, images);
    return;
  }
  int answer = FDialogs->AskWarning(
      "File not found",
      "File \"" + QPath(fileName) + "\" does not exists or it has been renamed. Would you like to remove it from project?",
      QString());
  if (answer == idYes) FProjectManager->RemoveFileFromProject(project, fileName, false);
}

void TfrmMain::RenameFileInProject() {
  if (Depth(FProjectManager->Tree()->currentIndex()) >= 2) FProjectManager->RenameSelected();
}

bool TfrmMain::IsGeneratedDesignerFile(const TBasicNodeData* node, const TIdeProject* designerProject) const {
  if (!node || !designerProject) return false;
  const std::string base = platform::IncludeTrailingPathDelimiter(designerProject->ProjectFolder) +
                           platform::ExtractFileBaseName(designerProject->FileName);
  const std::string file = platform::IncludeTrailingPathDelimiter(node->Folder) + node->Text;
  for (const char* suffix : {"_main", "_driver", "_events_code", "_objects", "_types", "_resources"})
    if (platform::AnsiSameText(file, base + suffix + ".qbas")) return true;
  return false;
}

namespace {

QModelIndex FindNode(const TBasicTreeModel& model, const QModelIndex& parent, const std::string& fileName,
                     bool onlyNew) {
  for (int r = 0; r < model.rowCount(parent); ++r) {
    QModelIndex i = model.index(r, 0, parent);
    const TBasicNodeData* d = NodeDataOf(i);
    if (d && !d->FullName.empty() && (!onlyNew || d->State == 2) &&
        platform::AnsiSameText(platform::IncludeTrailingPathDelimiter(d->Folder) + d->Text, fileName))
      return i;
    if (QModelIndex below = FindNode(model, i, fileName, onlyNew); below.isValid()) return below;
  }
  return QModelIndex();
}

}  // namespace

int TfrmMain::RegisterSavedNewFile(TfrmEditor* page, bool& pageLeaves) {
  pageLeaves = false;
  TIdeProject* project = GetActiveProject();
  if (!project || !page) return 0;
  const std::string creation = page->CreationName.empty() ? page->FileName : page->CreationName;
  const std::string newName = page->FileName;
  TBasicTreeModel& model = *FProjectManager->Model();
  QModelIndex node = FindNode(model, QModelIndex(), creation, true);
  if (!node.isValid()) return 0;
  int result = 0;
  if (!platform::AnsiSameText(newName, creation)) {
    if (FindNode(model, QModelIndex(), newName, false).isValid()) {
      // The project holds that file already: the new entry goes, and so
      // does the page, closed by the caller when it is done with it.
      FProjectManager->RemoveFileFromProject(project, creation, true);
      if (project->OpenedFiles.IndexOf(creation) >= 0) project->RemoveOpenedFile(creation);
      pageLeaves = true;
      return -1;
    }
    if (int i = project->Files.IndexOf(creation); i >= 0) project->Files.At(i).Flags = 0;
    const std::string ext = platform::ExtractFileExt(newName);
    if (!platform::AnsiSameText(ext, ".qbas")) {
      const TBasicNodeData* folder = NodeDataOf(FolderNodeAbove(node));
      TquorFileList* from = folder ? FileListOfKind(*project, TFolderKind(folder->Kind)) : nullptr;
      TquorFileList* to = FileListOfKind(*project, FolderKindOfExt(ext));
      if (from && to) {
        if (from == to)
          project->RenameInList(*to, creation, newName);
        else
          MoveFileEntry(creation, newName, *to, *from);
        project->RenameInList(project->OpenedFiles, creation, newName);
        result = -1;
      }
    } else {
      project->RenameInList(project->Files, creation, newName);
      project->RenameInList(project->OpenedFiles, creation, newName);
    }
  }
  std::string resolved = newName;
  if (!project->FindInSearchPaths(resolved, false) || resolved.empty())
    AddSearchFolder(*project, platform::ExtractFilePath(newName));
  page->NewFileFlag = 0;
  page->CreationName = newName;
  project->SetModified(true);
  FProjectManager->StoreExpandedNodes(project);
  FProjectManager->RefreshProjectNode(project, newName);
  return result;
}

// ---- search paths -------------------------------------------------------------------------

void TfrmMain::EditSearchPaths() {
  if (!GetActiveProject() || FBuilding) return;
  if (IsPanelVisible("Search Paths")) {
    HidePanel("Search Paths");
    return;
  }
  LoadProjectSearchPaths();
  ShowPanel("Search Paths");
}

void TfrmMain::LoadProjectSearchPaths() {
  TIdeProject* p = GetActiveProject();
  if (!FSearchPathsWindow || !p) return;
  FSearchPathsWindow->ProjectFolder = p->ProjectFolder;
  FSearchPathsWindow->FillList(FSearchPathsWindow->SourcesList,
                               SearchPathEntries(p->SearchPaths, p->ProjectFolder, FIdeFolder));
  FSearchPathsWindow->FillList(FSearchPathsWindow->HeadersList,
                               SearchPathEntries(p->HeaderPaths, p->ProjectFolder, FIdeFolder));
  FSearchPathsWindow->UpdateActions();
  RefreshDeviceLibraries(p);
}

void TfrmMain::StoreSearchPaths() {
  TIdeProject* p = GetActiveProject();
  if (!p || !FSearchPathsWindow) return;
  p->SearchPaths.clear();
  p->RelativeSearchPaths.clear();
  ReadSearchPathEntries(FSearchPathsWindow->ReadList(FSearchPathsWindow->SourcesList), p->SearchPaths,
                        p->ProjectFolder, &p->RelativeSearchPaths);
  p->HeaderPaths.clear();
  ReadSearchPathEntries(FSearchPathsWindow->ReadList(FSearchPathsWindow->HeadersList), p->HeaderPaths,
                        p->ProjectFolder, &p->RelativeSearchPaths);
  p->InitSearchPaths();
  p->SetModified(true);
}

bool TfrmMain::CanRemoveSearchPath(const std::string& folder) const {
  const TIdeProject* p = GetActiveProject();
  return !p || !p->HasFileInFolder(platform::IncludeTrailingPathDelimiter(folder));
}

}  // namespace qb::ide
