/*
 * Shows the project group as a tree and turns clicks, keys and renames in it into operations on
 * the group. Depth 0 is a project, depth 1 one of its folder nodes, and files lie from depth 2
 * down, below subfolder nodes unless the flat view is on. The constructor wires the group's events
 * to the tree and passes them on to the owner's callbacks. Nodes below a project are thrown away
 * and made again by RefreshProjectNode, so StoreExpandedNodes has to run first to keep what the
 * user had open. A project's node holds a plain pointer, so it must leave the tree before the
 * group frees the project.
 */
#include "ide/projects/project_manager.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QToolBar>
#include <QMouseEvent>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "ide/common/search_edit.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/launcher.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::ide {

namespace fs = std::filesystem;
using platform::AnsiSameText;
using platform::ExtractFileExt;
using platform::ExtractFileName;
using platform::ExtractFilePath;

namespace {

// Index into the list of TreeImages, so it must stay below that list's size of 200.
constexpr int kProjectImage = 23;

// Counts the steps up to the root, starting at -1: an invalid index gives -1, a project 0, its
// folder node 1, a file right below that 2. Callers use the -1 to tell "no node" from a project.
int DepthOf(QModelIndex index) {
  int depth = -1;
  for (; index.isValid(); index = index.parent()) ++depth;
  return depth;
}

// An invalid index has an invalid parent and comes back unchanged.
QModelIndex TopOf(QModelIndex index) {
  while (index.parent().isValid()) index = index.parent();
  return index;
}

// The images by the indexes the tree's node data name.
QList<QIcon> TreeImages() {
  // The list starts with 200 empty icons; an index not filled below shows no picture.
  QList<QIcon> images(200);
  QStyle* style = QApplication::style();
  QIcon folder = style->standardIcon(QStyle::SP_DirIcon);
  QIcon file = style->standardIcon(QStyle::SP_FileIcon);
  images[kProjectImage] = style->standardIcon(QStyle::SP_DriveHDIcon);
  images[93] = folder;
  images[94] = style->standardIcon(QStyle::SP_DirOpenIcon);
  // These cover the three results of FileImageIndex (180, 154 and 96); a new image number for a
  // node needs an entry here too.
  for (int i : {96, 154, 180, 182, 183, 184, 185, 187}) images[i] = file;
  return images;
}

// The tree; it tells whether an in-place editor is open.
class TProjectTree : public QTreeView {
 public:
  using QTreeView::QTreeView;
  // QAbstractItemView keeps state() protected, so a subclass has to expose it. The event filter
  // asks this before it takes a key.
  bool Editing() const { return state() == EditingState; }
};

}  // namespace

// Colours go to nodes with a FullName, which project, folder and subfolder nodes lack. State 1
// (listed but gone from disk) is red, 2 (new, not saved yet) is blue; 0 falls through to the base
// model's colour.
QVariant TProjectTreeModel::data(const QModelIndex& index, int role) const {
  TBasicNodeData* d = NodeData(index);
  if (d && role == Qt::ForegroundRole && !d->FullName.empty()) {
    if (d->State == 1) return QBrush(Qt::red);
    if (d->State == 2) return QBrush(Qt::blue);
  }
  if (role == Qt::ToolTipRole) {
    // An invalid variant, unlike an empty string value, tells the view that there is no tool tip.
    QString hint = NodeHint(index);
    return hint.isEmpty() ? QVariant() : QVariant(hint);
  }
  // An in-place rename starts from the name shown.
  if (role == Qt::EditRole) return TBasicTreeModel::data(index, Qt::DisplayRole);
  return TBasicTreeModel::data(index, role);
}

// An invalid index has depth -1 and gets the empty hint as well, which ShowNodeHint takes as the
// order to hide the tip.
QString TProjectTreeModel::NodeHint(const QModelIndex& index) const {
  TBasicNodeData* d = NodeData(index);
  const int depth = DepthOf(index);
  if (!d || (depth != 0 && depth != 2)) return {};
  return QPath(d->Folder + d->Text);
}

// Makes a node editable when it is a file directly below a folder node. With subfolder nodes
// shown, a file in a subfolder lies at depth 3 or more and cannot be renamed in place; in the flat
// view it is at depth 2 and can. RenameProjectFile repeats this test, so change both together.
Qt::ItemFlags TProjectTreeModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = TBasicTreeModel::flags(index);
  TBasicNodeData* d = NodeData(index);
  if (d && !d->FullName.empty() && DepthOf(index) == 2) f |= Qt::ItemIsEditable;
  return f;
}

// The model writes nothing itself: the OnRename handler renames the file and updates the node's
// data. When it refuses, false goes back to the view and the old name stays.
bool TProjectTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !OnRename) return false;
  if (!OnRename(index, value.toString())) return false;
  // Sent without a list of roles, so views read the text, hint and colour of the node anew.
  emit dataChanged(index, index);
  return true;
}

// The group's events are wired here, before a project can join. Project nodes are made in answer
// to OnAttached, so a project attached earlier would have no node.
TfrmProjectManager::TfrmProjectManager(IDialogs& dialogs, ITaskDialog& taskDialog, TLauncher& launcher,
                                       QWidget* parent)
    : QWidget(parent), FDialogs(dialogs), FTaskDialog(taskDialog), FLauncher(launcher) {
  setObjectName("frmProjectManager");
  setWindowTitle("Project Manager");
  FGroup.CompilerFolder = platform::IdeFolder();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar->setIconSize(QSize(16, 16));
  QStyle* style = QApplication::style();
  const std::pair<const char*, QStyle::StandardPixmap> buttons[] = {
      {"Rename selected file", QStyle::SP_FileDialogDetailedView},
      {"Add file to project", QStyle::SP_FileDialogStart},
      {"Save project group", QStyle::SP_DialogSaveButton},
      {"Program", QStyle::SP_DriveFDIcon},
      {"Add project", QStyle::SP_FileDialogNewFolder},
      {"Build", QStyle::SP_MediaPlay},
      {"Open project group", QStyle::SP_DialogOpenButton},
      {"Close project group", QStyle::SP_DialogCloseButton},
      {"Add new file to project", QStyle::SP_FileIcon},
      {"Remove file from project", QStyle::SP_TrashIcon},
      {"Remove project", QStyle::SP_DialogDiscardButton},
  };
  for (const auto& [caption, icon] : buttons) ToolBar->addAction(style->standardIcon(icon), caption);
  // Relies on "Rename selected file" being the first entry of the table above; moving that entry
  // would put the rename on another button.
  connect(ToolBar->actions().front(), &QAction::triggered, this, [this] { RenameSelected(); });
  layout->addWidget(ToolBar);
  auto* searchPanel = new QWidget(this);
  searchPanel->setFixedHeight(24);
  layout->addWidget(searchPanel);
  VirtualStringTreePM = new TProjectTree(this);
  VirtualStringTreePM->setObjectName("VirtualStringTreePM");
  VirtualStringTreePM->setHeaderHidden(true);
  // Editing starts by the edit key or by RenameSelected. A double click must not start it, since
  // that opens the node.
  VirtualStringTreePM->setEditTriggers(QAbstractItemView::EditKeyPressed);
  VirtualStringTreePM->setContextMenuPolicy(Qt::CustomContextMenu);
  FModel = new TProjectTreeModel(this);
  FModel->SetImages(TreeImages());
  FModel->SetFileNameTexts(true);
  // The class's own RenameProjectFile, called from the model's setData when the in-place editor is
  // committed.
  FModel->OnRename = [this](const QModelIndex& node, const QString& text) { return RenameProjectFile(node, text); };
  VirtualStringTreePM->setModel(FModel);
  layout->addWidget(VirtualStringTreePM);
  FSearch = TSearchEdit::CreateFor(this, true, "Search Project Manager", VirtualStringTreePM, searchPanel);
  FSearch->SetFileNames(true);
  VirtualStringTreePM->setItemDelegate(new TSearchHighlightDelegate(
      [this] { return platform::QStringToAnsi(FSearch->text()); }, VirtualStringTreePM));
  // The filter sits on two objects: key presses arrive at the tree, mouse moves at its viewport.
  // Without mouse tracking, moves would come only while a button is held and no hint would follow
  // the pointer.
  VirtualStringTreePM->installEventFilter(this);
  VirtualStringTreePM->viewport()->setMouseTracking(true);
  VirtualStringTreePM->viewport()->installEventFilter(this);

  PopupMenu = new QMenu(this);
  F1 = PopupMenu->addAction("Flat View");
  F1->setCheckable(true);
  E1 = PopupMenu->addAction("Expand All");
  X1 = PopupMenu->addAction("Collapse All");
  connect(F1, &QAction::toggled, this, [this](bool on) { SetFlatView(on); });
  connect(E1, &QAction::triggered, VirtualStringTreePM, &QTreeView::expandAll);
  connect(X1, &QAction::triggered, VirtualStringTreePM, &QTreeView::collapseAll);
  connect(VirtualStringTreePM, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QModelIndex node = VirtualStringTreePM->indexAt(at);
    if (node.isValid()) VirtualStringTreePM->setCurrentIndex(node);
    PopupMenu->popup(VirtualStringTreePM->viewport()->mapToGlobal(at));
  });
  connect(VirtualStringTreePM, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) {
    // Folder nodes at depth 1 are left to the tree view, which opens and closes them on a double
    // click by itself.
    if (DepthOf(node) == 0 || DepthOf(node) > 1) OpenNode(node);
  });

  // The group's handlers look up the owner's callback at the moment of the event, so the owner may
  // set or replace it after construction. With a callback unset, "allow" keeps the value it came
  // with.
  FGroup.OnBeforeChange = [this](TIdeProject* project, bool& allow) {
    if (OnBeforeActiveProjectChange) OnBeforeActiveProjectChange(project, allow);
  };
  FGroup.OnConfirmChange = [this](TIdeProject* project, bool& allow) {
    if (OnConfirmActiveProjectChange) OnConfirmActiveProjectChange(project, allow);
  };
  FGroup.OnLeave = [this](TIdeProject* project) {
    if (OnLeaveActiveProject) OnLeaveActiveProject(project);
  };
  FGroup.OnAfterChange = [this](TIdeProject* project) {
    if (OnActiveProjectChanged) OnActiveProjectChanged(project);
  };
  FGroup.OnProjectChange = [this](TIdeProject& project) {
    // Redraws the project's nodes before the owner hears of the change. A model index below the
    // project's node that is held across such a change is therefore stale.
    RefreshProjectNode(&project, "");
    if (OnProjectChanged) OnProjectChanged(project);
  };
  FGroup.OnEepromChanged = [this] {
    if (OnEepromChanged) OnEepromChanged();
  };
  FGroup.OnAttached = [this](TIdeProject* project) { AddProjectNode(project); };
  FGroup.OnSaveConfig = [this](TIdeProject* p) {
    if (OnSaveConfig) OnSaveConfig(p);
  };
  FGroup.OnBeforeSave = [this](TIdeProject* p) {
    // Must come before the project file is written, since the open nodes are saved with it; the
    // owner's step follows.
    StoreExpandedNodes(p);
    if (OnBeforeSave) OnBeforeSave(p);
  };
  FGroup.OnAfterSave = [this](TIdeProject* p) {
    if (OnAfterSave) OnAfterSave(p);
  };
}

TfrmProjectManager::~TfrmProjectManager() {
  // The projects' change events point here: the group goes first.
  FGroup.OnProjectChange = nullptr;
  FGroup.OnAfterChange = nullptr;
  FGroup.OnLeave = nullptr;
  FGroup.OnBeforeChange = nullptr;
  FGroup.OnConfirmChange = nullptr;
  for (int32_t i = 0; i < FGroup.Count(); ++i) FGroup.At(i)->SetChangeHandler(nullptr);
}

// ---------------------------------------------------------------------------
// Projects

TIdeProject* TfrmProjectManager::OpenProject(const std::string& fileName, bool makeActive) {
  // Opened without making it active, so that activation goes through this class's
  // SetActiveProject, which also expands the node and shows the image. A missing designer file has
  // a message of its own and is tested before the general error.
  TIdeProject* project = FGroup.OpenProject(fileName, false);
  if (!project && !FGroup.MissingDesignerFile().empty())
    FDialogs.ShowError("Cannot find .pnra file.",
                       QPath(ExtractFileName(FGroup.MissingDesignerFile())) + " associated with " +
                           QPath(ExtractFileName(fileName)) + " project cannot be found.",
                       "IDE cannot locate .pnra file specified in project file.\n" +
                           QPath(FGroup.MissingDesignerFile()));
  else if (!project)
    FDialogs.ShowError("Error opening project", TextForWindow(FGroup.LastError()), QString());
  else if (makeActive)
    SetActiveProject(project);
  return project;
}

// Takes ownership of the given object. When the file is open already, that object is freed on
// return and the open project comes back instead. Without an object the result is nullptr and no
// message appears; a failed load shows one.
TIdeProject* TfrmProjectManager::OpenDesignerProject(const std::string& fileName, bool makeActive,
                                                    std::unique_ptr<TIdeProject> designerProject) {
  if (!designerProject) return nullptr;
  if (TIdeProject* open = FGroup.FindByFile(fileName)) {
    if (makeActive) SetActiveProject(open);
    return open;
  }
  // This path does not go through the group's OpenProject, so the marks and the compiler folder
  // are set here, before the load.
  designerProject->SetModified(false);
  designerProject->NewProject = false;
  designerProject->CompilerFolder = FGroup.CompilerFolder;
  if (!designerProject->LoadFromFile(fileName)) {
    // A load that fails without a message is reported as a file that was not found.
    const std::string error = designerProject->LastError().empty()
                                  ? "Project file \"" + fileName + "\" not found."
                                  : designerProject->LastError();
    FDialogs.ShowError("Error opening project", TextForWindow(error), QString());
    return nullptr;
  }
  // The pointer is taken before the move empties designerProject. It stays valid afterwards
  // because the group owns the project.
  TIdeProject* raw = designerProject.get();
  AttachProject(std::move(designerProject), makeActive);
  return raw;
}

// Joins the group first and becomes active in a second step, when its node is in the tree and can
// be expanded. A handler may refuse the change, so the result is read from the active project
// afterwards: 0 when it is this one, else 1.
int32_t TfrmProjectManager::AttachProject(std::unique_ptr<TIdeProject> project, bool makeActive) {
  TIdeProject* raw = project.get();
  int32_t result = FGroup.AttachProject(std::move(project), false);
  if (makeActive) {
    SetActiveProject(raw);
    result = GetActiveProject() == raw ? 0 : 1;
  }
  return result;
}

// Accepts nullptr for "no active project". The group may refuse the change, so the active project
// is compared again after the call and the node is expanded only when the change took place.
void TfrmProjectManager::SetActiveProject(TIdeProject* project) {
  if (project == FGroup.Active()) return;
  FGroup.SetActiveProject(project);
  if (project && project == FGroup.Active()) {
    QModelIndex node = FindProjectNode(project);
    if (node.isValid()) VirtualStringTreePM->expand(node);
  }
  ShowActiveImage();
  VirtualStringTreePM->viewport()->update();
}

// Hands the owner the full name of the active project's chosen image, or an empty name to clear
// the picture when there is no project, no image or a negative index.
void TfrmProjectManager::ShowActiveImage() {
  if (!OnShowImage) return;
  TIdeProject* p = FGroup.Active();
  if (!p || p->Images.Count() == 0 || p->ActiveImageIndex < 0) {
    OnShowImage("");
    return;
  }
  // An index past the end, as after images were removed, moves to the last one and is stored in
  // the project: index 5 with 3 images becomes 2.
  if (p->ActiveImageIndex >= p->Images.Count()) p->ActiveImageIndex = p->Images.Count() - 1;
  std::string file = p->Images[p->ActiveImageIndex].FullName();
  if (platform::IsRelativePath(file)) file = p->ProjectFolder + file;
  OnShowImage(file);
}

// The order matters. The node goes first because it points to the project, and whether the project
// was active is noted before the group frees it. After FGroup.CloseProject the pointer must not be
// followed.
void TfrmProjectManager::CloseProject(TIdeProject* project, bool activateFirst) {
  QModelIndex node = FindProjectNode(project);
  if (node.isValid()) FModel->RemoveNode(node);
  bool wasActive = project == FGroup.Active();
  FGroup.CloseProject(project, activateFirst);
  if (wasActive || !FGroup.Active()) ShowActiveImage();
  // Removing the node may have left the tree without a current one; keys and menu actions work on
  // the current node, so the active project takes that place.
  if (FGroup.Active() && !VirtualStringTreePM->currentIndex().isValid())
    VirtualStringTreePM->setCurrentIndex(FindProjectNode(FGroup.Active()));
}

bool TfrmProjectManager::SaveProject(TIdeProject& project) {
  std::string error;
  if (FGroup.SaveProject(project, error)) {
    // New files are on disk now.
    QModelIndex top = FindProjectNode(&project);
    ForEachTreeNode(FModel, [](const QModelIndex& i) {
      if (TBasicNodeData* d = NodeDataOf(i); d && d->State == 2) d->State = 0;
    }, top);
    // The group's before-save event has stored the open nodes, so this rebuild opens the same ones
    // again.
    RefreshProjectNode(&project, "");
    return true;
  }
  FTaskDialog.Execute(tdbOK, 1, "Error saving project", QString(), TextForWindow(error), QString(), QString(),
                      QString());
  return false;
}

bool TfrmProjectManager::SaveProjectGroup(const std::string& fileName, std::string* reason) {
  return FGroup.SaveProjectGroup(fileName, reason);
}

// Reads the file once up front, so that an unreadable one leaves the open projects alone. The
// projects are then closed from the last to the first by this class's CloseProject, which takes
// each node out before its project is freed; passing false keeps a neighbour from becoming active
// in between. Returns true even when some listed projects were missing; one dialog names those
// together.
bool TfrmProjectManager::OpenProjectGroup(const std::string& fileName) {
  TProjectGroupFile file;
  std::string error;
  if (!ReadProjectGroupFile(fileName, file, error)) {
    FDialogs.ShowError("Error opening project group", TextForWindow(error), QString());
    return false;
  }
  std::vector<std::string> missing;
  while (FGroup.Count() > 0) CloseProject(FGroup.At(FGroup.Count() - 1), false);
  FGroup.LoadProjectGroup(fileName, missing, error);
  if (FGroup.Active()) {
    // The group made its active project before the tree knew it.
    VirtualStringTreePM->expand(FindProjectNode(FGroup.Active()));
    ShowActiveImage();
  }
  if (!missing.empty()) {
    std::string names;
    // The line break goes before each name but the first, so the text neither starts nor ends with
    // one.
    for (const auto& m : missing) names += (names.empty() ? "" : "\n") + m;
    FDialogs.ShowError("Project not found", TextForWindow("These projects of the group could not be opened:\n" + names),
                       QString());
  }
  return true;
}

// Looks at the active project alone; another project is checked once it is active.
void TfrmProjectManager::CheckProjectFileChanged() {
  TIdeProject* p = FGroup.Active();
  if (!p || !FGroup.ProjectFileChanged()) return;
  QString shortName = QPath(ExtractFileName(p->FileName));
  int answer = FDialogs.ConfirmYesNo(
      "File \"" + shortName + "\" has changed",
      "File \"" + QPath(p->FileName) + "\" has changed externally.\r\nDo you want to load new content?",
      "Choose \"Yes\" to load new file content. Existing content will be lost.\n"
      "Choose \"No\" to keep current content and to ignore external changes.");
  if (answer == idYes) {
    // The old node has to go before the reload: AddProjectNode skips a project whose file name the
    // tree shows already, so the fresh project would get no node.
    QModelIndex node = FindProjectNode(p);
    if (node.isValid()) FModel->RemoveNode(node);
    TIdeProject* fresh = FGroup.ReloadProject(p);
    if (!fresh) {
      // A failed reload is taken to leave the old project in the group, so it gets its node back.
      AddProjectNode(p);
      FDialogs.ShowError("Error opening project", TextForWindow(FGroup.LastError()), QString());
    }
  } else {
    // Takes over the file's present stamp, so the question does not come again until the file
    // changes once more.
    FGroup.AcceptProjectFileChange(*p);
  }
}

// The open nodes are stored before the list changes and the tree is rebuilt. The file name goes
// along to the refresh, which selects and scrolls to the new node; that match works on full names.
void TfrmProjectManager::AddFileToProject(TIdeProject* project, const std::string& fileName, uint8_t editorKind,
                                          bool newFile) {
  if (!project) return;
  StoreExpandedNodes(project);
  project->AddFile(fileName, false, editorKind, newFile ? 1 : 0);
  RefreshProjectNode(project, fileName);
  project->SetModified(true);
}

void TfrmProjectManager::RemoveFileFromProject(TIdeProject* project, const std::string& fileName, bool keepEditor) {
  if (!project) return;
  StoreExpandedNodes(project);
  if (project->RemoveFile(fileName)) return;  // no list held it
  project->SetModified(true);
  // With keepEditor set the file leaves the project but its editor stays open.
  if (!keepEditor && OnCloseEditor) OnCloseEditor(fileName);
  RefreshProjectNode(project, "");
}

void TfrmProjectManager::SetFlatView(bool flat) {
  if (FFlatView == flat) return;
  FFlatView = flat;
  // Checking the menu item raises its toggled signal, which calls this method again. FFlatView
  // already has the new value, so that inner call returns at once; setting the field later would
  // break this.
  if (F1->isChecked() != flat) F1->setChecked(flat);
  for (int32_t i = 0; i < FGroup.Count(); ++i) {
    StoreExpandedNodes(FGroup.At(i));
    RefreshProjectNode(FGroup.At(i), "");
  }
}

// ---------------------------------------------------------------------------
// The tree

void TfrmProjectManager::AddProjectNode(TIdeProject* project) {
  // A project gets one node: neither the same object nor another one with the same file name is
  // added again.
  if (FindProjectNode(project).isValid()) return;
  for (int r = 0; r < FModel->rowCount(); ++r)
    if (TBasicNodeData* d = FModel->NodeData(FModel->index(r, 0)); d && AnsiSameText(d->FileName, project->FileName))
      return;
  // The top node alone carries the project pointer in Data; nodes below it are made with nullptr,
  // and ProjectOfNode climbs up to find it.
  auto data = std::make_unique<TBasicNodeData>(ExtractFileName(project->FileName), kProjectImage, project, 0);
  data->FileName = project->FileName;
  data->Folder = project->ProjectFolder;
  FModel->AddNode(QModelIndex(), std::move(data));
  RefreshProjectNode(project, "");
  // The first project added to an empty tree becomes the current node.
  if (!VirtualStringTreePM->currentIndex().isValid())
    VirtualStringTreePM->setCurrentIndex(FindProjectNode(project));
}

// Compares the object and not its name, so the node is found even after the project got another
// file name. The result is invalid when the project has no node.
QModelIndex TfrmProjectManager::FindProjectNode(const TIdeProject* project) const {
  for (int r = 0; r < FModel->rowCount(); ++r) {
    QModelIndex i = FModel->index(r, 0);
    if (TBasicNodeData* d = FModel->NodeData(i); d && d->Data == project) return i;
  }
  return QModelIndex();
}

// Searches the project's direct children only, because subfolder and file nodes carry the same
// kind as the folder node above them. Invalid when the kind has no node, as the designer node in a
// plain project.
QModelIndex TfrmProjectManager::FolderNode(const QModelIndex& projectNode, TFolderKind kind) const {
  for (int r = 0; r < FModel->rowCount(projectNode); ++r) {
    QModelIndex i = FModel->index(r, 0, projectNode);
    if (TBasicNodeData* d = FModel->NodeData(i); d && d->Kind == kind) return i;
  }
  return QModelIndex();
}

QModelIndex TfrmProjectManager::FolderNodeOfExt(const QModelIndex& projectNode, std::string_view ext) const {
  return FolderNode(projectNode, FolderKindOfExt(ext));
}

TIdeProject* TfrmProjectManager::ProjectOfNode(const QModelIndex& node) const {
  if (!node.isValid()) return nullptr;
  TBasicNodeData* d = FModel->NodeData(TopOf(node));
  return d ? static_cast<TIdeProject*>(d->Data) : nullptr;
}

// Gives an empty name for project, folder and subfolder nodes, which callers use as the test for
// "not a file". A relative name is taken from the project folder: "src/a.qbas" in "/work/app/"
// gives "/work/app/src/a.qbas".
std::string TfrmProjectManager::FileOfNode(const QModelIndex& node) const {
  TBasicNodeData* d = FModel->NodeData(node);
  if (!d || DepthOf(node) < 2 || d->FullName.empty()) return "";
  std::string name = d->FullName;
  TIdeProject* p = ProjectOfNode(node);
  if (p && platform::IsRelativePath(name)) name = p->ProjectFolder + name;
  return name;
}

// Adds a file below its folder node and makes the missing subfolder nodes on the way. For project
// folder "/work/app/" and file "/work/lib/io/a.qbas" the relative folder is "../lib/io"; the nodes
// "../", "lib" and "io" get the folders "/work/", "/work/lib/" and "/work/lib/io/". The kind must
// be one that FolderNodeInfo knows, since its result is used untested.
QModelIndex TfrmProjectManager::AddFileNode(const QModelIndex& folderNode, TIdeProject* project, TFolderKind kind,
                                            const std::string& fullName, uint8_t state) {
  const TFolderNodeInfo* info = FolderNodeInfo(kind);
  std::string folder = ExtractFilePath(fullName);
  QModelIndex parent = folderNode;
  if (!FFlatView && !folder.empty() && !AnsiSameText(folder, project->ProjectFolder)) {
    // A chain of subfolder nodes, one per part of the folder relative to
    // the project folder ("../" for each step up).
    std::string rel = platform::NormalizePath(
        fs::path(folder).lexically_relative(fs::path(project->ProjectFolder)).generic_string());
    // No relative path exists between a relative and an absolute folder. A listed "src/" is then
    // walked as it stands, which leads to "/work/app/src/" for a project in "/work/app/".
    if (rel.empty()) rel = folder;
    std::string walked = project->ProjectFolder;
    size_t start = 0;
    while (start < rel.size()) {
      size_t end = rel.find('/', start);
      if (end == std::string::npos) end = rel.size();
      std::string part = rel.substr(start, end - start);
      start = end + 1;
      // An empty part at position 0 means that the path begins with "/", so the walk restarts at
      // the root. Empty parts elsewhere, from doubled slashes, are skipped.
      if (part.empty()) {
        if (end == 0) walked = "/";
        continue;
      }
      walked = platform::IncludeTrailingPathDelimiter(
          platform::NormalizePath((fs::path(walked) / part).lexically_normal().generic_string()));
      std::string caption = part == ".." ? "../" : part;
      QModelIndex found;
      for (int r = 0; r < FModel->rowCount(parent); ++r) {
        QModelIndex i = FModel->index(r, 0, parent);
        TBasicNodeData* d = FModel->NodeData(i);
        // The empty FullName marks a subfolder node, so a file that has the folder's name is not
        // taken for it. A found node is shared by the files of that folder.
        if (d && d->FullName.empty() && AnsiSameText(d->Text, caption)) {
          found = i;
          break;
        }
      }
      if (!found.isValid()) {
        auto data = std::make_unique<TBasicNodeData>(caption, info->Image, nullptr, kind);
        data->Folder = walked;
        found = FModel->AddNode(parent, std::move(data));
      }
      parent = found;
    }
  }
  // FullName keeps the name as given, which may be relative; FileOfNode makes it full when it is
  // needed.
  auto data = std::make_unique<TBasicNodeData>(ExtractFileName(fullName), info->FileImage, nullptr, kind);
  data->Folder = folder;
  data->FullName = fullName;
  data->FileName = fullName;
  data->State = state;
  return FModel->AddNode(parent, std::move(data));
}

// Rebuilds what is below the project's node from the project's lists. Indexes and node data below
// it are invalid afterwards, and the open nodes come back from project->ExpandedNodes, so a caller
// that wants the present state kept calls StoreExpandedNodes first. A project without a node is
// ignored.
void TfrmProjectManager::RefreshProjectNode(TIdeProject* project, const std::string& fileToSelect) {
  QModelIndex top = FindProjectNode(project);
  if (!top.isValid()) return;
  if (project->ActiveImageIndex == -1 && project == FGroup.Active() && OnShowImage) OnShowImage("");
  TBasicNodeData* pd = FModel->NodeData(top);
  // The top node itself stays, so its index and project pointer remain good; its texts are set
  // again because the project may have another file name or folder by now.
  pd->Folder = project->ProjectFolder;
  pd->Text = ExtractFileName(project->FileName);
  pd->FileName = project->FileName;
  while (FModel->rowCount(top) > 0) FModel->RemoveNode(FModel->index(0, 0, top));
  bool designer = project->DesignerFiles.Count() > 0;
  QModelIndex selected;
  for (const TFolderNodeInfo& info : ProjectFolderNodes()) {
    // Designer nodes only for a designer project.
    if (info.Kind == fkDesigner && !designer) continue;
    auto data = std::make_unique<TBasicNodeData>(info.Caption, info.Image, nullptr, info.Kind);
    data->Folder = project->ProjectFolder;
    QModelIndex folderNode = FModel->AddNode(top, std::move(data));
    // Adds one file and remembers the first node whose full name matches fileToSelect, so a file
    // listed under two folder nodes is selected in the one made first.
    auto add = [&](const std::string& name, uint8_t state) {
      if (name.empty()) return;
      std::string full = platform::IsRelativePath(name) ? project->ProjectFolder + name : name;
      QModelIndex node = AddFileNode(folderNode, project, info.Kind, name, state);
      if (!selected.isValid() && !fileToSelect.empty() && AnsiSameText(full, fileToSelect)) selected = node;
    };
    // Outputs are bare names without flags, so they can be present (0) or missing (1) but not new
    // (2).
    if (info.Kind == fkOutputs) {
      for (const auto& name : project->OutputFiles) add(name, platform::FileExists(name) ? 0 : 1);
      continue;
    }
    TquorFileList* list = FileListOfKind(*project, info.Kind);
    // The list pointer is tested in the loop condition: a kind without a list leaves its folder
    // node empty.
    for (int32_t i = 0; list && i < list->Count(); ++i) {
      const TquorFile& f = (*list)[i];
      if (f.Name.empty()) continue;
      std::string full = f.FullName();
      std::string onDisk = platform::IsRelativePath(full) ? project->ProjectFolder + full : full;
      // A new file is not on disk yet; a listed file that is gone shows red.
      uint8_t state = f.Flags != 0 ? 2 : (platform::FileExists(onDisk) ? 0 : 1);
      add(full, state);
    }
  }
  // Expanded nodes: lines "depth=text".
  ForEachTreeNode(FModel, [&](const QModelIndex& i) {
    // A line holds depth and text but not the parent, so "2=lib" opens each node "lib" at depth 2
    // in this project, under whichever folder node it lies.
    TBasicNodeData* d = FModel->NodeData(i);
    if (!d) return;
    std::string key = std::to_string(DepthOf(i)) + "=" + d->Text;
    for (const auto& line : project->ExpandedNodes)
      if (line == key) VirtualStringTreePM->expand(i);
  }, top);
  // The walk above is over the nodes below the project, so the project's own line, "0=" and its
  // file name, is looked up separately.
  if (pd && std::find(project->ExpandedNodes.begin(), project->ExpandedNodes.end(), "0=" + pd->Text) !=
                project->ExpandedNodes.end())
    VirtualStringTreePM->expand(top);
  QModelIndex focus = selected.isValid() ? selected : top;
  // The user's current node is left alone unless a file was to be selected or the rebuild left
  // none. A file that was not found falls back to the project's node.
  if (!fileToSelect.empty() || !VirtualStringTreePM->currentIndex().isValid()) {
    VirtualStringTreePM->setCurrentIndex(focus);
    VirtualStringTreePM->scrollTo(focus);
  }
}

// Writes one line "depth=text" per open node, in the form RefreshProjectNode reads. A project
// without a node keeps the lines it has, for instance those loaded from its file.
void TfrmProjectManager::StoreExpandedNodes(TIdeProject* project) {
  QModelIndex top = FindProjectNode(project);
  if (!top.isValid()) return;
  std::vector<std::string> lines;
  auto visit = [&](const QModelIndex& i) {
    TBasicNodeData* d = FModel->NodeData(i);
    if (d && VirtualStringTreePM->isExpanded(i)) lines.push_back(std::to_string(DepthOf(i)) + "=" + d->Text);
  };
  // Called for the project's node by hand, as the walk covers what is below it.
  visit(top);
  ForEachTreeNode(FModel, visit, top);
  project->ExpandedNodes = lines;
}

// Does what a double click or Enter asks for: a project becomes active, a file goes to its editor,
// to the designer action or to the desktop. Nothing happens while the group is busy or on a
// subfolder node, which has no FullName.
void TfrmProjectManager::OpenNode(const QModelIndex& node) {
  if (!node.isValid() || FGroup.Busy) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Override cursors are stacked, so each set needs one restore. The destructor gives it on every
  // return below.
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  TIdeProject* project = ProjectOfNode(node);
  if (DepthOf(node) == 0) {
    if (project && project != FGroup.Active()) SetActiveProject(project);
    return;
  }
  TBasicNodeData* d = FModel->NodeData(node);
  if (!project || !d || d->FullName.empty()) return;
  if (d->Kind == fkActiveComments) {
    // Cuts the last four characters, a dot and three letters, off the shown name: "note.ext" gives
    // "note". A text of four characters or fewer gives an empty name.
    std::string name = d->Text.size() > 4 ? d->Text.substr(0, d->Text.size() - 4) : "";
    if (OnActiveComment) OnActiveComment(name);
    return;
  }
  if (d->Kind == fkDesigner) {
    if (OnDesignerAction) OnDesignerAction();
    return;
  }
  std::string file = FileOfNode(node);
  if (platform::DirectoryExists(file)) {
    FLauncher.Launch(TLaunchKind::Folder, QPath(file));
  } else if (platform::FileExists(file)) {
    if (IsEditableFile && IsEditableFile(file)) {
      if (OnOpenFile) OnOpenFile(file, false);
    } else {
      // Never run as a program: the desktop's handler after the question.
      FLauncher.Launch(TLaunchKind::LocalFile, QPath(file));
    }
  } else if (d->State == 2) {
    // True tells the owner that the file is not on disk yet; the call for an existing file passes
    // false.
    if (OnOpenFile) OnOpenFile(file, true);
  } else {
    int answer = FDialogs.AskWarning("File not found",
                                     "File \"" + QPath(file) +
                                         "\" does not exists or it has been renamed. Would you like to remove it "
                                         "from project?",
                                     QString());
    // A removal rebuilds the project's nodes, so neither node nor d may be used after this call.
    if (answer == idYes) RemoveFileFromProject(project, d->FullName, false);
  }
}

// Carries out an in-place rename: checks the node, completes the name, renames in the project and
// on disk, then tells the editor and updates the node. False at any step makes setData keep the
// old text.
bool TfrmProjectManager::RenameProjectFile(const QModelIndex& node, const QString& newText) {
  TBasicNodeData* d = FModel->NodeData(node);
  TIdeProject* project = ProjectOfNode(node);
  if (!d || !project || d->FullName.empty() || DepthOf(node) != 2) return false;
  TquorFileList* list = FileListOfKind(*project, TFolderKind(d->Kind));
  std::string text = Path8(newText.trimmed());
  std::string ext = ExtractFileExt(d->Text);
  if (text.empty()) return false;
  // A typed name that does not contain the old extension gets it added, so the file stays of its
  // kind: for "main.qbas", "io" becomes "io.qbas" and "io.h" becomes "io.h.qbas".
  if (!ext.empty() && text.find(ext) == std::string::npos) text += ext;
  // The new name takes the old file's folder, so a plain typed name renames without moving the
  // file.
  std::string oldName = FileOfNode(node), newName = ExtractFilePath(oldName) + text;
  if (!ListableInProject(text)) {
    FDialogs.ShowError("File not renamed", TextForWindow(UnlistableNameMessage(newName)), QString());
    return false;
  }
  std::string error;
  // The qualified name calls the free function of the project group; without it the member of the
  // same name would be found.
  if (!list || !qb::ide::RenameProjectFile(*project, *list, oldName, newName, &error)) {
    FDialogs.ShowError("File not renamed",
                       error.empty() ? "File \"" + QPath(newName) + "\" already exists." : TextForWindow(error),
                       QString());
    return false;
  }
  if (OnRenameEditor) OnRenameEditor(oldName, newName);
  d->Text = text;
  d->FullName = newName;
  d->FileName = newName;
  return true;
}

// Goes by the model's flags, so the tool button renames exactly the nodes that the edit key can.
void TfrmProjectManager::RenameSelected() {
  QModelIndex node = VirtualStringTreePM->currentIndex();
  if (FModel->flags(node) & Qt::ItemIsEditable) VirtualStringTreePM->edit(node);
}

// Climbs from the selected node to its folder node at depth 1, so a file in a subfolder counts for
// the folder node it is under. Headers give ".h", defines ".pld"; other kinds, a project node or
// no selection give ".qbas".
std::string TfrmProjectManager::NewFileExtension() const {
  QModelIndex node = VirtualStringTreePM->currentIndex();
  while (node.isValid() && DepthOf(node) > 1) node = node.parent();
  TBasicNodeData* d = DepthOf(node) == 1 ? FModel->NodeData(node) : nullptr;
  if (d && d->Kind == fkHeaders) return ".h";
  if (d && d->Kind == fkDefines) return ".pld";
  return ".qbas";
}

// The folder of the selected project, folder node or file; empty when nothing is selected. For a
// file listed by a relative name it is relative too.
std::string TfrmProjectManager::SelectedFolder() const {
  TBasicNodeData* d = FModel->NodeData(VirtualStringTreePM->currentIndex());
  return d ? platform::IncludeTrailingPathDelimiter(d->Folder) : "";
}

void TfrmProjectManager::showEvent(QShowEvent* event) {
  // An old search text would still filter the tree when the window appears again. It is cleared
  // through the button, so whatever hangs on that click runs as it does for the user.
  if (!FSearch->text().isEmpty()) FSearch->ClearButton()->click();
  QWidget::showEvent(event);
}

void TfrmProjectManager::ShowNodeHint(const QPoint& at, const QPoint& globalAt) {
  QWidget* viewport = VirtualStringTreePM->viewport();
  const QString hint = FModel->NodeHint(VirtualStringTreePM->indexAt(at));
  if (hint.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  // Mouse moves come in a stream; a tip that already shows this text is left where it is and does
  // not jump along with the pointer.
  if (!QToolTip::isVisible() || QToolTip::text() != hint) QToolTip::showText(globalAt, hint, viewport);
}

bool TfrmProjectManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == VirtualStringTreePM->viewport() && event->type() == QEvent::MouseMove) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    ShowNodeHint(mouse->position().toPoint(), mouse->globalPosition().toPoint());
  }
  // Keys of an in-place editor reach the tree too; they are the editor's.
  if (watched == VirtualStringTreePM && event->type() == QEvent::KeyPress &&
      !static_cast<TProjectTree*>(VirtualStringTreePM)->Editing()) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The tree's keys come without Ctrl, Shift, Alt or Meta: with one of
    // them the key is the window's (Ctrl+Shift+Ins is Add Project).
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The keypad modifier was masked out above because Enter, Del and Ins of the number pad carry
    // it. Returning true keeps the tree view from handling the same key a second time.
    if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Delete ||
                  key->key() == Qt::Key_Insert)) {
      KeyDown(key);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Enter opens a file but only folds or unfolds a project or folder node; making a project active
// takes a double click. Insert and the removal of a file are left to the owner's callbacks.
void TfrmProjectManager::KeyDown(QKeyEvent* event) {
  QModelIndex node = VirtualStringTreePM->currentIndex();
  int depth = DepthOf(node);
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (depth > 1)
        OpenNode(node);
      else if (node.isValid())
        VirtualStringTreePM->setExpanded(node, !VirtualStringTreePM->isExpanded(node));
      break;
    case Qt::Key_Insert:
      if (OnInsertKey) OnInsertKey();
      break;
    case Qt::Key_Delete:
      if (depth == 0) {
        // An unset CanCloseProject counts as permission; a refusal ends the key without a
        // question.
        if (CanCloseProject && !CanCloseProject()) break;
        TIdeProject* project = ProjectOfNode(node);
        int answer = FDialogs.AskYesNoCancel(
            "Close project?", "Do you want to close a \"" + QPath(project->FileName) + "\"?",
            "You are about to close selected project.");
        if (answer == idNo || answer == idCancel) break;
        // The owner's handler, when set, does the whole closing. The project may be freed on
        // either path, so its pointer is not used below.
        if (OnCloseOneProject)
          OnCloseOneProject(project);
        else
          CloseProject(project, true);
        FGroup.GroupModified = true;
      } else if (depth > 1 && !FileOfNode(node).empty()) {
        // Subfolder nodes have no file name and do not get here, so Delete on one does nothing.
        if (OnRemoveFileAction) OnRemoveFileAction();
      }
      break;
    default: break;
  }
}

}  // namespace qb::ide
