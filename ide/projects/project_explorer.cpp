/*
 * Shows the projects found below a folder as a tree and hands the chosen ones to its owner through
 * callbacks. ScanFolder runs ScanForProjects on a worker thread; the result returns through the
 * event queue to ShowScanResult, which fills the tree on the widget's own thread. The worker
 * touches no widget, and FGeneration tells a current result from an abandoned one. The actions
 * work on the selected rows or the current node, whose Kind tells a folder from a project. Each
 * callback is tested before its call, so the owner may leave it unset.
 */
#include "ide/projects/project_explorer.h"

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include "ide/common/basic_node_data.h"
#include "ide/common/file_names.h"
#include "ide/common/search_edit.h"
#include "ide/common/tree_model.h"

namespace qb::ide {

namespace {

constexpr const char* kNoProjects = "No project files in selected folder...";
constexpr const char* kNoDefaultFolder =
    "Can not find default examples folder. Try manual browsing, or reinstall compiler.";

}  // namespace

TfrmProjectExplorer::TfrmProjectExplorer(QWidget* parent) : QWidget(parent) {
  setObjectName("frmProjectExplorer");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  auto* bar = new QHBoxLayout;
  // Each call appends its button to the bar, so the order of the calls is the order on screen. The
  // folder edit goes in between with stretch 1 and takes the spare width.
  auto button = [this, bar](const char* name, QStyle::StandardPixmap icon, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
  };
  Home_Button = button("Home_Button", QStyle::SP_DirHomeIcon, "Examples");
  Package_Examples_Button = button("Package_Examples_Button", QStyle::SP_DriveHDIcon, "Package examples");
  Stop_Button = button("Stop_Button", QStyle::SP_BrowserStop, "Stop Thread");
  Up_Button = button("Up_Button", QStyle::SP_FileDialogToParent, "Up one folder");
  AdvDirectoryEdit1 = new QLineEdit(this);
  AdvDirectoryEdit1->setObjectName("AdvDirectoryEdit1");
  bar->addWidget(AdvDirectoryEdit1, 1);
  Browse_Button = button("Browse_Button", QStyle::SP_DirOpenIcon, "Browse");
  layout->addLayout(bar);

  // Keeps the place of the search box above the tree. The box is made further down because
  // CreateFor takes the tree as an argument.
  auto* searchPanel = new QWidget(this);
  layout->addWidget(searchPanel);
  // One page shows at a time: the tree, or a label with a message. ShowScanResult and
  // ShowBackPanel switch between them.
  FPanels = new QStackedWidget(this);
  VirtualStringTree1 = new QTreeView(FPanels);
  VirtualStringTree1->setObjectName("VirtualStringTree1");
  VirtualStringTree1->setHeaderHidden(true);
  VirtualStringTree1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VirtualStringTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VirtualStringTree1->setContextMenuPolicy(Qt::CustomContextMenu);
  // Without tracking, Qt reports mouse moves only while a button is held, and eventFilter could
  // not show a tip on hovering.
  VirtualStringTree1->setMouseTracking(true);
  // A scroll area's mouse events arrive at its viewport, so a filter on the tree itself would miss
  // them.
  VirtualStringTree1->viewport()->installEventFilter(this);
  Model = new TBasicTreeModel(this);
  Model->SetFileNameTexts(true);
  Model->SetImages({style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon)});
  // setModel gives the view a new selection model. The connections to selectionModel() below must
  // therefore come after it, and setting another model later would leave them on the old one.
  VirtualStringTree1->setModel(Model);
  treeBackPanel = new QLabel(kNoProjects, FPanels);
  treeBackPanel->setObjectName("treeBackPanel");
  treeBackPanel->setAlignment(Qt::AlignCenter);
  treeBackPanel->setWordWrap(true);
  FPanels->addWidget(VirtualStringTree1);
  FPanels->addWidget(treeBackPanel);
  layout->addWidget(FPanels, 1);
  StatusText = new QLabel(this);
  StatusText->setObjectName("StatusText");
  StatusText->setWordWrap(true);
  StatusText->hide();
  layout->addWidget(StatusText);
  SearchBox = TSearchEdit::CreateFor(this, true, "Search Project Explorer", VirtualStringTree1, searchPanel);
  SearchBox->SetFileNames(true);

  PopupMenu = new QMenu(this);
  auto action = [this](const char* name, const QString& caption) {
    QAction* a = new QAction(caption, this);
    a->setObjectName(name);
    return a;
  };
  actOpenProject = action("actOpenProject", "Open Project");
  actOpenContainingFolder = action("actOpenContainingFolder", "Open Folder");
  actAddProject = action("actAddProject", "Add Project");
  actAddAllProjects = action("actAddAllProjects", "Add All Projects In Folder");
  actStopThread = action("actStopThread", "Stop Thread");
  PopupMenu->addActions({actOpenProject, actOpenContainingFolder, actAddProject, actAddAllProjects});
  // With a default action the button follows the action: it is enabled and disabled with
  // actStopThread and triggers it when clicked, so it needs no connection of its own.
  Stop_Button->setDefaultAction(actStopThread);
  Stop_Button->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
  actStopThread->setEnabled(false);

  connect(actOpenProject, &QAction::triggered, this, [this] { OpenProjectExecute(); });
  connect(actAddProject, &QAction::triggered, this, [this] { AddProjectExecute(); });
  connect(actAddAllProjects, &QAction::triggered, this, [this] { AddAllProjectsExecute(); });
  connect(actOpenContainingFolder, &QAction::triggered, this, [this] { OpenContainingFolderExecute(); });
  connect(actStopThread, &QAction::triggered, this, [this] { StopScan(); });
  connect(Home_Button, &QToolButton::clicked, this, [this] { ShowDefaultFolder(false); });
  connect(Package_Examples_Button, &QToolButton::clicked, this, [this] { ShowDefaultFolder(true); });
  // Only Enter scans from the edit. The setText calls elsewhere do not emit returnPressed, so
  // browsing the tree can change the text without starting a scan.
  connect(AdvDirectoryEdit1, &QLineEdit::returnPressed, this, [this] { ScanFolder(Path8(AdvDirectoryEdit1->text())); });
  connect(Browse_Button, &QToolButton::clicked, this, [this] {
    // PickFolder, when set, takes the place of the dialog. An empty answer means cancelled and
    // leaves both the text and the tree alone.
    const QString chosen = PickFolder ? PickFolder(AdvDirectoryEdit1->text())
                                      : QFileDialog::getExistingDirectory(this, QString(), AdvDirectoryEdit1->text());
    if (chosen.isEmpty()) return;
    AdvDirectoryEdit1->setText(chosen);
    ScanFolder(Path8(chosen));
  });
  connect(Up_Button, &QToolButton::clicked, this, [this] {
    // The parent is worked out on the text: "/work/demo" becomes "/work/demo/..", which cleanPath
    // shortens to "/work".
    const QString up = QDir::cleanPath(QDir(AdvDirectoryEdit1->text() + "/..").absolutePath());
    AdvDirectoryEdit1->setText(up);
    ScanFolder(Path8(up));
  });
  // The action states depend on the focus too, which can move without a selection signal, so they
  // are worked out again before the menu opens.
  connect(VirtualStringTree1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    UpdateActions();
    PopupMenu->popup(VirtualStringTree1->viewport()->mapToGlobal(at));
  });
  connect(VirtualStringTree1, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (const TBasicNodeData* d = NodeDataOf(index); d && d->Kind == kExplorerProjectKind) OpenProjectExecute();
  });
  // Deselecting a folder emits selectionChanged again, this time with nothing newly selected, so
  // the nested call only updates the actions. The folder remains the current node, and that is how
  // the folder actions find it.
  connect(VirtualStringTree1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) {
            // Folders are browsed, not selected.
            for (const QModelIndex& i : selected.indexes())
              if (const TBasicNodeData* d = NodeDataOf(i); d && d->Kind == kExplorerFolderKind)
                VirtualStringTree1->selectionModel()->select(i, QItemSelectionModel::Deselect);
            UpdateActions();
          });
  connect(VirtualStringTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (const TBasicNodeData* d = NodeDataOf(current); d && d->Kind == kExplorerFolderKind)
              AdvDirectoryEdit1->setText(QPath(d->FileName));
            UpdateActions();
          });
  ShowBackPanel(kNoProjects);
  UpdateActions();
}

// The worker uses this object and its stop flag, so it has to end before the members go.
// Destroying a std::thread that is still joinable would also terminate the program.
TfrmProjectExplorer::~TfrmProjectExplorer() {
  StopScan();
  FCollected.clear();
}

QString TfrmProjectExplorer::Folder() const { return AdvDirectoryEdit1->text(); }

// `on` means that no scan runs; the stop action is the opposite of the other controls. Browse and
// Up stay usable during a scan, as ScanFolder stops the running one first.
void TfrmProjectExplorer::ScanControlsEnabled(bool on) {
  AdvDirectoryEdit1->setEnabled(on);
  Home_Button->setEnabled(on);
  actStopThread->setEnabled(!on);
  if (on)
    unsetCursor();
  else
    setCursor(Qt::WaitCursor);
}

// Waits on the calling thread until the worker has seen the flag and ended. This cannot deadlock,
// because the worker only posts its result and never waits for this thread. A worker that has
// finished but was not joined is joined here too.
void TfrmProjectExplorer::StopScan() {
  if (FScanner.joinable()) {
    FStop = true;
    FScanner.join();
  }
  // A result already on its way belongs to an older scan now.
  ++FGeneration;
  ScanControlsEnabled(true);
}

void TfrmProjectExplorer::ScanFolder(const std::string& folder) {
  // Has to come first: assigning a new thread to a joinable FScanner would terminate the program,
  // and clearing FStop earlier could let the old worker run on.
  StopScan();
  Model->Clear();
  StatusText->hide();
  ScanControlsEnabled(false);
  AdvDirectoryEdit1->setText(QPath(folder));
  FStop = false;
  // StopScan has already raised the number once. If it was 4, StopScan makes it 5 and this scan
  // gets 6, so a queued result that carries 4 is dropped by ShowScanResult.
  const unsigned generation = ++FGeneration;
  // The folder is captured by copy, since the caller's string may be gone while the worker runs.
  // The queued call runs ShowScanResult on this widget's thread, and the shared pointer keeps the
  // result alive until then.
  FScanner = std::thread([this, folder, generation] {
    std::shared_ptr<TExplorerScan> scan(ScanForProjects(folder, &FStop));
    QMetaObject::invokeMethod(
        this, [this, scan, generation] { ShowScanResult(scan, generation); }, Qt::QueuedConnection);
  });
}

void TfrmProjectExplorer::ShowScanResult(std::shared_ptr<TExplorerScan> scan, unsigned generation) {
  if (generation != FGeneration) return;  // an abandoned scan
  // Posting the result is the worker's last step, so this wait is short.
  if (FScanner.joinable()) FScanner.join();
  VirtualStringTree1->setUpdatesEnabled(false);
  // The scanned folder gets no node of its own; its subfolders and then its files become the top
  // level.
  for (const auto& sub : scan->Root.SubFolders) AddFolderNodes(QModelIndex(), *sub);
  for (const TFileItem& file : scan->Root.Files) {
    auto data = std::make_unique<TBasicNodeData>(file.Name, 1, nullptr, file.Kind);
    data->FileName = file.Path;
    Model->AddNode(QModelIndex(), std::move(data));
  }
  VirtualStringTree1->setUpdatesEnabled(true);
  ScanControlsEnabled(true);
  if (Model->rowCount() > 0)
    FPanels->setCurrentWidget(VirtualStringTree1);
  else
    ShowBackPanel(kNoProjects);
  if (!scan->Skipped.empty()) {
    QString text = "Folders not read:";
    for (const std::string& f : scan->Skipped) text += " " + QPath(f);
    StatusText->setText(text);
    StatusText->show();
  }
  UpdateActions();
  emit ScanFinished();
}

// Adds the folder's node first, because its index is the parent for everything below, then calls
// itself for the subfolders and adds the files after them.
void TfrmProjectExplorer::AddFolderNodes(const QModelIndex& parent, const TFolderDesc& folder) {
  auto data = std::make_unique<TBasicNodeData>(folder.Name, 0, nullptr, folder.Kind);
  data->FileName = folder.Path;
  const QModelIndex node = Model->AddNode(parent, std::move(data));
  for (const auto& sub : folder.SubFolders) AddFolderNodes(node, *sub);
  for (const TFileItem& file : folder.Files) {
    auto item = std::make_unique<TBasicNodeData>(file.Name, 1, nullptr, file.Kind);
    item->FileName = file.Path;
    Model->AddNode(node, std::move(item));
  }
  VirtualStringTree1->expand(node);
}

void TfrmProjectExplorer::ShowBackPanel(const QString& text) {
  treeBackPanel->setText(text);
  FPanels->setCurrentWidget(treeBackPanel);
}

// A missing callback counts the same as an empty folder name: the tree is emptied and the message
// takes its place.
void TfrmProjectExplorer::ShowDefaultFolder(bool packages) {
  const std::string folder = packages ? (PackagesFolder ? PackagesFolder() : std::string())
                                      : (ExamplesFolder ? ExamplesFolder() : std::string());
  if (folder.empty()) {
    Model->Clear();
    ShowBackPanel(kNoDefaultFolder);
    AdvDirectoryEdit1->setEnabled(true);
    return;
  }
  AdvDirectoryEdit1->setText(QPath(folder));
  if (!Scanning()) ScanFolder(folder);
}

void TfrmProjectExplorer::RestoreFolder(const QString& stored) {
  // Set before anything else, so that a call made before the widget is first shown keeps showEvent
  // from restoring a folder again.
  FRestored = true;
  if (!stored.isEmpty())
    ScanFolder(Path8(stored));
  else
    ShowDefaultFolder(false);
}

void TfrmProjectExplorer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first showing starts a scan; hiding and showing the widget later keeps the tree as it
  // is.
  if (!FRestored) RestoreFolder(StoredFolder ? StoredFolder() : QString());
}

void TfrmProjectExplorer::UpdateActions() {
  // focusWidget() gives the child that last took the focus inside this widget, so the actions need
  // not go off when another window becomes active.
  const bool treeFocus = focusWidget() == VirtualStringTree1;
  const int selected = VirtualStringTree1->selectionModel()->selectedRows().size();
  const TBasicNodeData* current = NodeDataOf(VirtualStringTree1->currentIndex());
  // A clicked folder is current but not selected. With selected = 0 and folder true, adding all
  // projects and opening the folder are enabled, while opening or adding a project is not.
  const bool folder = current && current->Kind == kExplorerFolderKind;
  actOpenProject->setEnabled(selected == 1 && treeFocus);
  actAddProject->setEnabled(selected > 0 && treeFocus);
  actAddAllProjects->setEnabled(folder && treeFocus);
  actOpenContainingFolder->setEnabled(treeFocus && (selected == 1 || folder));
}

void TfrmProjectExplorer::OpenProjectExecute() {
  // A running build has to be given up first. Without AskYesNo the answer counts as no: the build
  // goes on and no project is opened.
  if (IsBuildingAll && IsBuildingAll()) {
    if (!AskYesNo || !AskYesNo("Build project interrupted",
                               "Building all projects in progress. Would you like to cancel it and open a "
                               "selectred project?"))
      return;
    if (StopBuildAll) StopBuildAll();
  }
  const QModelIndexList rows = VirtualStringTree1->selectionModel()->selectedRows();
  if (rows.size() == 1)
    if (const TBasicNodeData* d = NodeDataOf(rows.first()); d && d->Kind == kExplorerProjectKind && OnOpenProject)
      OnOpenProject(d->FileName);
  FCollected.clear();
}

// HasActiveProject is asked again for each project, so once the owner has made one active, the
// following ones are passed false. The group change is reported once, after the last.
void TfrmProjectExplorer::AddProjectExecute() {
  for (const QModelIndex& i : VirtualStringTree1->selectionModel()->selectedRows())
    if (const TBasicNodeData* d = NodeDataOf(i); d && d->Kind == kExplorerProjectKind && OnAddProject)
      OnAddProject(d->FileName, !(HasActiveProject && HasActiveProject()));
  if (OnGroupChanged) OnGroupChanged();
  FCollected.clear();
}

void TfrmProjectExplorer::AddAllProjectsExecute() {
  const TBasicNodeData* d = NodeDataOf(VirtualStringTree1->currentIndex());
  if (!d || d->Kind != kExplorerFolderKind) return;
  FCollected = CollectProjectFiles(d->FileName);
  // One project of an older designer format hands the whole list to the
  // import of older designer projects.
  if (IsOlderDesignerProject && OnImportOlderDesignerProjects &&
      std::any_of(FCollected.begin(), FCollected.end(), IsOlderDesignerProject)) {
    OnImportOlderDesignerProjects(FCollected, d->FileName);
    FCollected.clear();
    return;
  }
  // Read before the loop, so that projects added by it do not count. With no active project and
  // three files the flags are false, false, true: only the last is to become active. With an
  // active one all are false.
  const bool hadActive = HasActiveProject && HasActiveProject();
  for (size_t i = 0; i < FCollected.size(); ++i)
    if (OnAddProject) OnAddProject(FCollected[i], !hadActive && i + 1 == FCollected.size());
  if (OnGroupChanged) OnGroupChanged();
  FCollected.clear();
}

void TfrmProjectExplorer::OpenContainingFolderExecute() {
  const QModelIndexList rows = VirtualStringTree1->selectionModel()->selectedRows();
  std::string folder;
  // One selected row gives the folder that holds it: "/work/demo/a.qbpav" opens "/work/demo". With
  // none selected, the current folder node itself is opened. Several selected rows leave the name
  // empty, and nothing happens.
  if (rows.size() == 1) {
    if (const TBasicNodeData* d = NodeDataOf(rows.first())) folder = Path8(QFileInfo(QPath(d->FileName)).absolutePath());
  } else if (rows.isEmpty()) {
    if (const TBasicNodeData* d = NodeDataOf(VirtualStringTree1->currentIndex());
        d && d->Kind == kExplorerFolderKind)
      folder = d->FileName;
  }
  if (!folder.empty() && OnOpenFolder) OnOpenFolder(folder);
  FCollected.clear();
}

// Shows the full name of the node under the mouse. The position needs no conversion, as the
// watched viewport is also what indexAt measures from. The tip is shown again only when it is
// hidden or its text differs, not on each move over one node. The base class's result is returned,
// so the tree still gets the event.
bool TfrmProjectExplorer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == VirtualStringTree1->viewport() && event->type() == QEvent::MouseMove) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const TBasicNodeData* d = NodeDataOf(VirtualStringTree1->indexAt(mouse->position().toPoint()));
    if (!d)
      QToolTip::hideText();
    else if (!QToolTip::isVisible() || QToolTip::text() != QPath(d->FileName))
      QToolTip::showText(mouse->globalPosition().toPoint(), QPath(d->FileName), VirtualStringTree1->viewport());
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qb::ide
