/*
 * Shows the library catalogue as a tree and turns ticks and menu commands into changes of the
 * active project. SetProject chooses the project, FillLibraryTree builds the nodes from the
 * catalogue, and a tick travels through OnChecked to NodeChecked, which lets the catalogue apply
 * it. The catalogue's entries hold the real check state; SyncChecks copies it back to the nodes
 * after they change. Routine nodes link to symbols that a refill of the catalogue discards, so the
 * tree is emptied first. Other work goes out through callbacks, which may be unset.
 */
#include "ide/projects/library_manager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cerrno>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/launcher.h"
#include "ide/common/search_edit.h"
#include "ide/projects/project.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide {

namespace fs = std::filesystem;
using platform::AnsiToQString;

// ---------------------------------------------------------------------------

Qt::ItemFlags TLibraryTreeModel::flags(const QModelIndex& index) const {
  // The check box and the drag flag are added to whatever the base model allows, so a package node
  // keeps the plain flags.
  Qt::ItemFlags f = TBasicTreeModel::flags(index);
  TBasicNodeData* d = NodeData(index);
  if (d && d->Kind == lnkLibrary) f |= Qt::ItemIsUserCheckable;
  if (d && d->Kind == lnkRoutine) f |= Qt::ItemIsDragEnabled;
  return f;
}

QVariant TLibraryTreeModel::data(const QModelIndex& index, int role) const {
  TBasicNodeData* d = NodeData(index);
  if (d && role == Qt::CheckStateRole && d->Kind == lnkLibrary) return d->State ? Qt::Checked : Qt::Unchecked;
  if (d && role == Qt::ForegroundRole) {
    if (d->Kind == lnkLibrary) return QColor(0x80, 0, 0);  // maroon
    if (d->Kind == lnkRoutine) return QColor(0, 0x80, 0);  // green
  }
  // A routine without a linked symbol falls through to the base model's answer.
  if (d && role == Qt::ToolTipRole && d->Kind == lnkRoutine)
    if (TSymbol* s = d->LinkedSymbol()) return AnsiToQString(s->CompletionText.empty() ? s->Name : s->CompletionText);
  return TBasicTreeModel::data(index, role);
}

// Takes nothing but a new check state for a library node; false tells the view that nothing
// changed. The State is stored before OnChecked runs, because NodeChecked reads the new value from
// the node.
bool TLibraryTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TBasicNodeData* d = NodeData(index);
  if (!d || role != Qt::CheckStateRole || d->Kind != lnkLibrary) return false;
  // Qt::Checked is 2 and is stored as 1; 0 and the partial state, which is 1 in Qt, are both
  // stored as 0.
  d->State = value.toInt() == Qt::Checked ? 1 : 0;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  if (OnChecked) OnChecked(index);
  return true;
}

// ---------------------------------------------------------------------------

TfrmLibraryManager::TfrmLibraryManager(const std::string& ideFolder, IDialogs& dialogs, QWidget* parent)
    : QWidget(parent), FCatalog(std::make_unique<TLibraryCatalog>(ideFolder)), FDialogs(dialogs) {
  setObjectName("frmLibraryManager");
  setWindowTitle("Library Manager");
  MoveToTrash = [](const std::string& folder) { return QFile::moveToTrash(QFile::decodeName(folder.c_str())); };
  // The member is looked up at the time of the call, so a MoveToTrash assigned later takes effect.
  // An empty one answers false, which UninstallPackage reports as a folder that could not be
  // deleted.
  FCatalog->MoveToTrash = [this](const std::string& folder) { return MoveToTrash && MoveToTrash(folder); };
  // Called back from within the catalogue's Fill, so filling the tree can wait for a whole
  // compiler run.
  FCatalog->CompileLibraries = [this](const std::string& device, const std::vector<std::string>& files,
                                      std::string& failure) { return CompileLibraries(device, files, failure); };
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("LibraryManagerToolbar");
  ToolBar->addAction("Restore", this, [this] { Restore(); })->setObjectName("AdvGlowButton4");
  ToolBar->addAction("Clear All", this, [this] { UncheckAllLibraries(true); })->setObjectName("UncheckAllBtn");
  ToolBar->addAction("Check All", this, [this] { CheckAllLibraries(true); })->setObjectName("CheckAllBtn");
  ToolBar->addAction("Refresh", this, [this] { Refresh(); })->setObjectName("AdvGlowButton3");
  QAction* about = ToolBar->addAction("About", this, [this] {
    if (FCatalog->Device() && OnRebuild) OnRebuild();
  });
  about->setObjectName("AdvGlowButton5");
  about->setToolTip("Rebuild Libraries");
  ToolBar->addAction("Shelvio", this, [this] {
    if (OnLaunch) OnLaunch(static_cast<int>(TLaunchKind::WebAddress), "https://www.shelvio.example/libraries");
  })->setObjectName("AdvGlowButton1");
  lay->addWidget(ToolBar);
  auto* panel = new QWidget(this);
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(2, 2, 2, 2);
  VirtualStringTree1 = new QTreeView(this);
  VirtualStringTree1->setObjectName("VirtualStringTree1");
  VirtualStringTree1->setHeaderHidden(true);
  VirtualStringTree1->setSelectionBehavior(QAbstractItemView::SelectRows);
  VirtualStringTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VirtualStringTree1->setContextMenuPolicy(Qt::CustomContextMenu);
  Model = new TLibraryTreeModel(VirtualStringTree1);
  VirtualStringTree1->setModel(Model);
  // FFilling is set while FillLibraryTree and SyncChecks write to the nodes; a check reported in
  // that time must not be taken for a user's click and change the project.
  Model->OnChecked = [this](const QModelIndex& index) {
    if (!FFilling) NodeChecked(index);
  };
  SearchBox = TSearchEdit::CreateFor(this, true, "Search Library Manager", VirtualStringTree1, panel);
  lay->addWidget(panel);
  lay->addWidget(VirtualStringTree1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu1->addAction("Help", this, [this] { Help1Click(); })->setObjectName("Help1");
  PopupMenu1->addAction("Examples", this, [this] { Examples1Click(); })->setObjectName("Examples1");
  PopupMenu1->addAction("Uninstall package", this, [this] { Uninstallpackage1Click(); })
      ->setObjectName("Uninstallpackage1");
  PopupMenu1->addAction("Open Library Source", this, [this] { OpenLibSourceClick(); })->setObjectName("OpenLibSource");
  PopupMenu1->addSeparator();
  PopupMenu1->addAction("Copy", this, [this] { Copyfunctionname1Click(); })->setObjectName("Copyfunctionname1");
  PopupMenu1->addAction("Insert function", this, [this] { Insertfunction1Click(); })->setObjectName("Insertfunction1");
  connect(VirtualStringTree1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A scroll area gives this position in viewport coordinates, so it suits indexAt as it is. The
    // node under the pointer becomes the current one first, because UpdateMenu and the menu's
    // commands act on the current node; a click on empty space keeps the old one.
    QModelIndex i = VirtualStringTree1->indexAt(at);
    if (i.isValid()) VirtualStringTree1->setCurrentIndex(i);
    UpdateMenu();
    PopupMenu1->popup(VirtualStringTree1->viewport()->mapToGlobal(at));
  });
  connect(VirtualStringTree1, &QTreeView::doubleClicked, this, [this] { Help1Click(); });
  // Mouse events of a scroll area arrive at its viewport, so a filter on the tree view itself
  // would miss the presses and moves that start a drag.
  VirtualStringTree1->viewport()->installEventFilter(this);
}

TfrmLibraryManager::~TfrmLibraryManager() = default;

// Runs the compiler and blocks the calling thread meanwhile, for at most 10 seconds until it
// starts and 120 seconds until it ends. On false, failure holds the reason as a sentence that Fill
// appends to its own message; on true it is left untouched.
bool TfrmLibraryManager::CompileLibraries(const std::string& device, const std::vector<std::string>& files,
                                          std::string& failure) {
  // The compiler builds libraries within a program's build: an empty
  // program that names them, built in a temporary folder that goes
  // afterwards, leaves them compiled in the user's cache folder.
  QTemporaryDir work;
  if (!work.isValid()) {
    failure = "No temporary folder: " + platform::QStringToAnsi(work.errorString()) + ".";
    return false;
  }
  const std::string folder = QFile::encodeName(work.path()).toStdString() + "/";
  const std::string program = folder + "LibraryManager.qbas";
  if (!platform::WriteFileReplacing(program, "program LibraryManager\r\nmain:\r\nend.\r\n")) {
    failure = "Cannot write the file '" + program + "'. " + platform::WriteErrorReason(program, errno);
    return false;
  }
  QStringList arguments = {"-MSF", "-p" + QFile::decodeName(device.c_str()), "-fo8", QFile::decodeName(program.c_str())};
  // The names come without an extension, so "lcd" is passed as "lcd.qcl".
  for (const std::string& file : files) arguments << QFile::decodeName((file + ".qcl").c_str());
  QProcess compiler;
  compiler.setWorkingDirectory(work.path());
  compiler.setProcessChannelMode(QProcess::MergedChannels);
  compiler.setProgram(QFile::decodeName((FCatalog->IdeFolder() + "qbavr").c_str()));
  compiler.setArguments(arguments);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  compiler.start();
  const bool started = compiler.waitForStarted(10000);
  const bool finished = started && compiler.waitForFinished(120000);
  QGuiApplication::restoreOverrideCursor();
  if (!started) {
    failure = "The compiler could not be started: " + platform::QStringToAnsi(compiler.errorString()) + ".";
    return false;
  }
  if (!finished) {
    // The process is ended and waited for before the function returns, since leaving it destroys
    // both the QProcess and the temporary folder the compiler works in.
    compiler.kill();
    compiler.waitForFinished(5000);
    failure = "The compiler did not finish.";
    return false;
  }
  // Both tests are needed: Qt gives the exit code a meaning only after a normal exit.
  if (compiler.exitStatus() != QProcess::NormalExit || compiler.exitCode() != 0) {
    failure = "The compiler ended with exit code " + std::to_string(compiler.exitCode()) + ".";
    return false;
  }
  return true;
}

// Keeps a plain pointer without owning the project, so the window must be given another project or
// null before this one is destroyed. The nodes on show stay as they are until FillLibraryTree
// runs.
void TfrmLibraryManager::SetProject(TIdeProject* project) {
  FProject = project;
  FCatalog->SetProject(project);
  FCatalog->UseProjectDevice();
}

void TfrmLibraryManager::FillLibraryTree(bool keepDevice) {
  (void)keepDevice;  // the project's device model is the one its description loaded
  // From here to the end of the method checks are not passed on to NodeChecked. Every path must
  // reach the reset at the bottom, or later clicks would be ignored.
  FFilling = true;
  VirtualStringTree1->setUpdatesEnabled(false);
  // Must come before Fill, which throws away the symbol pool and lists that the old routine nodes
  // link to. Without a device the tree simply stays empty.
  Model->Clear();
  if (FCatalog->Device()) {
    FCatalog->Fill();
    for (const TLibraryRoot& root : FCatalog->Roots()) {
      // The three levels are relied on elsewhere: EntryOf takes a library's parent for its
      // package, and Insertfunction1Click takes a routine's parent for its library.
      QModelIndex r = Model->AddNode({}, std::make_unique<TBasicNodeData>(root.Name, -1, nullptr, lnkRoot));
      for (const TLibraryEntry& lib : root.Libraries) {
        auto data = std::make_unique<TBasicNodeData>(lib.Alias, -1, nullptr, lnkLibrary);
        data->FileName = lib.SourceFile;
        data->State = lib.Checked ? 1 : 0;
        QModelIndex l = Model->AddNode(r, std::move(data));
        for (TSymbol* s : lib.Routines) {
          auto routine = std::make_unique<TBasicNodeData>(s->Name, -1, nullptr, lnkRoutine);
          // The link supplies the tooltip. The library's source file is repeated on the routine,
          // so that "Open Library Source" works from either node.
          routine->LinkSymbol(s);
          routine->FileName = lib.SourceFile;
          Model->AddNode(l, std::move(routine));
        }
      }
      VirtualStringTree1->expand(r);
    }
  }
  VirtualStringTree1->setUpdatesEnabled(true);
  FFilling = false;
}

// Copies each entry's Checked flag into its node. One tick can change other libraries through
// dependencies, so the whole tree is gone through. State is written directly, not through setData,
// so OnChecked does not fire; dataChanged is what makes the view repaint the box.
void TfrmLibraryManager::SyncChecks() {
  FFilling = true;
  for (int r = 0; r < Model->rowCount(); ++r) {
    QModelIndex root = Model->index(r, 0);
    for (int l = 0; l < Model->rowCount(root); ++l) {
      QModelIndex li = Model->index(l, 0, root);
      if (TLibraryEntry* e = EntryOf(li)) {
        Model->NodeData(li)->State = e->Checked ? 1 : 0;
        emit Model->dataChanged(li, li, {Qt::CheckStateRole});
      }
    }
  }
  FFilling = false;
}

// Finds the entry by package name and alias, and gives null for package and routine nodes. The
// pointer leads into the catalogue's roots and is valid until the next Fill.
TLibraryEntry* TfrmLibraryManager::EntryOf(const QModelIndex& library) {
  TBasicNodeData* d = Model->NodeData(library);
  TBasicNodeData* root = Model->NodeData(library.parent());
  if (!d || !root || d->Kind != lnkLibrary) return nullptr;
  return FCatalog->Find(root->Text, d->Text);
}

void TfrmLibraryManager::NodeChecked(const QModelIndex& index) {
  TLibraryEntry* entry = EntryOf(index);
  if (!entry || !FProject) return;
  // SetLibraryChecked also needs the package, which decides about the search paths, but EntryOf
  // returns the library alone. The owner is therefore found by comparing addresses.
  for (TLibraryRoot& root : FCatalog->Roots())
    for (TLibraryEntry& l : root.Libraries)
      if (&l == entry) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        FCatalog->SetLibraryChecked(root, l, Model->NodeData(index)->State != 0, true, true);
        QGuiApplication::restoreOverrideCursor();
      }
  SyncChecks();
  FProject->SetModified(true);
}

// As in the two methods below, the catalogue changes its entries and the project first, and the
// nodes follow; without SyncChecks the boxes would show the old state.
void TfrmLibraryManager::CheckAllLibraries(bool update) {
  FCatalog->CheckAll(update);
  SyncChecks();
}

void TfrmLibraryManager::UncheckAllLibraries(bool rebuild) {
  FCatalog->UncheckAll(rebuild);
  SyncChecks();
}

// The aliases are the complete wanted set, not an addition: a library that is not among them loses
// its tick.
void TfrmLibraryManager::CheckLibraries(const std::vector<std::string>& aliases, bool dependencies) {
  FCatalog->CheckLibraries(aliases, dependencies);
  SyncChecks();
}

void TfrmLibraryManager::ShowProjectLibraries(TIdeProject& project) {
  // Only the window's own project: the catalogue holds its device.
  if (&project != FProject) return;
  VirtualStringTree1->setUpdatesEnabled(false);
  CheckLibraries(project.Useses, false);
  VirtualStringTree1->setUpdatesEnabled(true);
  // A used library without an entry in the catalogue has no node to tick, so this report is the
  // way the user hears of it.
  ReportMissingLibraries(project);
}

void TfrmLibraryManager::StoreCheckedLibraries(TIdeProject& project) const {
  // The catalogue adds the ticked aliases to the used libraries without emptying that list first,
  // so names it has no entry for are still there for the report.
  FCatalog->StoreCheckedLibraries(project);
  ReportMissingLibraries(project);
}

void TfrmLibraryManager::ReportMissingLibraries(const TIdeProject& project) const {
  // Without a device the catalogue is empty and knows nothing to miss.
  if (FCatalog->Device() == nullptr || !OnMissingLibraries) return;
  const std::vector<std::string> missing = FCatalog->MissingLibraries(project.Useses);
  if (!missing.empty()) OnMissingLibraries(missing);
}

void TfrmLibraryManager::Restore() {
  if (!FProject) return;
  FCatalog->Restore(FProject->FileName);
  SyncChecks();
  VirtualStringTree1->viewport()->update();
}

void TfrmLibraryManager::Refresh() {
  if (!FCatalog->Device()) return;
  // The refill creates new entries, so the ticks are restored after it; the other way round they
  // would be lost.
  FillLibraryTree(false);
  Restore();
}

QModelIndex TfrmLibraryManager::Selected() const { return VirtualStringTree1->currentIndex(); }

QModelIndex TfrmLibraryManager::RootOf(const QModelIndex& index) const {
  // From a routine this climbs two steps, over its library to the package. An invalid index skips
  // the loop and is returned as it came, so callers test the node data for null.
  QModelIndex i = index;
  while (i.isValid() && i.parent().isValid()) i = i.parent();
  return i;
}

void TfrmLibraryManager::UpdateMenu() {
  QModelIndex i = Selected();
  TBasicNodeData* d = Model->NodeData(i);
  std::string source = d && d->Kind != lnkRoot ? d->FileName : std::string();
  // The actions are recognised by the object names given in the constructor, so a name has to be
  // changed in both places.
  for (QAction* a : PopupMenu1->actions()) {
    if (a->objectName() == "OpenLibSource") a->setEnabled(!source.empty() && platform::FileExists(source));
    if (a->objectName() == "Insertfunction1") a->setEnabled(d && d->Kind == lnkRoutine);
  }
}

void TfrmLibraryManager::Uninstallpackage1Click() {
  QModelIndex root = RootOf(Selected());
  TBasicNodeData* d = Model->NodeData(root);
  if (!d) return;
  // A copy, because the refill below clears the node that d points to while the name is still
  // needed.
  const std::string package = d->Text;
  const QString quoted = "\"" + AnsiToQString(package) + "\"";
  if (platform::AnsiSameText(package, kSystemPackage)) {
    FDialogs.ShowError("Cannot remove system package.", "System package cannot be uninstalled.",
                       "Only user packages can be uninstalled.");
    return;
  }
  // Once the command is disabled, each way out of the method has to enable it again, the refusal
  // below included.
  if (OnEnableCloseGroup) OnEnableCloseGroup(false);
  int answer = FDialogs.ConfirmYesNo(
      "Uninstall package?", "Are you sure you want to uninstall " + quoted + "?",
      "You are about to uninstall the package " + quoted +
          ". All files and folders (including your changes) contained in the package will be removed from disk." +
          " You can recover the original package by installing it again using the Package Manager, " +
          "provided that you have the .qpkg file available.");
  if (answer != idYes) {
    if (OnEnableCloseGroup) OnEnableCloseGroup(true);
    return;
  }
  std::string error;
  bool done = FCatalog->UninstallPackage(package, error);
  if (!done)
    FDialogs.ShowError("Error occured.", "An error occured while trying to remove the package " + quoted,
                       TextForWindow(error));
  // Refilled after a failure too: the package's folder may already be in the trash when a later
  // file cannot be written.
  FillLibraryTree(false);
  if (done)
    FDialogs.ShowInfo("Package was successfully removed.", "Package was successfully removed.",
                      "The package " + quoted + " was successfully removed.");
  if (OnEnableCloseGroup) OnEnableCloseGroup(true);
}

void TfrmLibraryManager::Help1Click() {
  QModelIndex i = Selected();
  TBasicNodeData* node = Model->NodeData(i);
  TBasicNodeData* root = Model->NodeData(RootOf(i));
  // A routine's name serves as the help keyword; on a library or package node the keyword stays
  // empty and "Library Manager" is used instead.
  std::string keyword = node && node->Kind == lnkRoutine ? node->Text : std::string();
  if (!root || platform::AnsiSameText(root->Text, kSystemPackage) ||
      !TLibraryCatalog::IsSafePackageName(root->Text)) {
    if (OnApplicationHelp) OnApplicationHelp(keyword.empty() ? "Library Manager" : keyword);
    return;
  }
  const std::string help = FCatalog->PackagesFolder() + root->Text + "/Help/";
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code a missing folder gives an empty loop instead of an exception. Files ending
  // in ".chw" are not counted, so "Lib.chm" beside "Lib.chw" is still one document.
  for (const auto& e : fs::directory_iterator(help, ec))
    if (e.is_regular_file(ec) && !platform::AnsiSameText(e.path().extension().string(), ".chw"))
      files.push_back(e.path().string());
  // Folders open as folders, documents (".chm" help included) as local
  // files; the launcher never starts a program.
  if (!OnLaunch) return;
  // A single document opens directly; with none or several the folder is shown and the user
  // chooses.
  if (files.size() == 1)
    OnLaunch(static_cast<int>(TLaunchKind::LocalFile), QFile::decodeName(files[0].c_str()));
  else
    OnLaunch(static_cast<int>(TLaunchKind::Folder), QFile::decodeName(help.c_str()));
}

void TfrmLibraryManager::Examples1Click() {
  TBasicNodeData* root = Model->NodeData(RootOf(Selected()));
  if (!OnLaunch) return;
  // With no selection, with the system package or with a name that cannot be a single folder, the
  // installation's own examples are opened.
  std::string folder = root && !platform::AnsiSameText(root->Text, kSystemPackage) &&
                               TLibraryCatalog::IsSafePackageName(root->Text)
                           ? FCatalog->PackagesFolder() + root->Text + "/Examples/"
                           : FCatalog->IdeFolder() + "Examples/";
  OnLaunch(static_cast<int>(TLaunchKind::Folder), QFile::decodeName(folder.c_str()));
}

void TfrmLibraryManager::OpenLibSourceClick() {
  TBasicNodeData* d = Model->NodeData(Selected());
  // The method is public, so it tests the same conditions as UpdateMenu instead of relying on the
  // menu item being disabled.
  if (d && d->Kind != lnkRoot && !d->FileName.empty() && platform::FileExists(d->FileName) && OnOpenFile)
    OnOpenFile(d->FileName);
}

void TfrmLibraryManager::Copyfunctionname1Click() {
  if (TBasicNodeData* d = Model->NodeData(Selected())) QApplication::clipboard()->setText(AnsiToQString(d->Text));
}

void TfrmLibraryManager::Insertfunction1Click() {
  QModelIndex i = Selected();
  TBasicNodeData* d = Model->NodeData(i);
  if (!d || d->Kind != lnkRoutine || !OnInsertFunction) return;
  QModelIndex library = i.parent();
  // The tick goes through setData, so it takes the same path as a click and brings the
  // dependencies along. SyncChecks changes the nodes in place, so d can still be used afterwards.
  if (TBasicNodeData* l = Model->NodeData(library); l && !l->State) Model->setData(library, Qt::Checked, Qt::CheckStateRole);
  OnInsertFunction(d->Text);
}

bool TfrmLibraryManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == VirtualStringTree1->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      FPressAt = static_cast<QMouseEvent*>(event)->pos();
    } else if (event->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(event);
      // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and 4
      // down starts the drag, while 5 and 4 is still a click.
      if ((m->buttons() & Qt::LeftButton) &&
          (m->pos() - FPressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // The node is looked up where the button went down, since the pointer may have moved on to
        // another row by now.
        TBasicNodeData* d = Model->NodeData(VirtualStringTree1->indexAt(FPressAt));
        if (d && d->Kind == lnkRoutine && OnStartDrag) {
          // The routine's library joins the project when it is dropped.
          VirtualStringTree1->setCurrentIndex(VirtualStringTree1->indexAt(FPressAt));
          OnStartDrag(d->Text);
          // Swallows the move, so that the view does not act on it as well.
          return true;
        }
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qb::ide
