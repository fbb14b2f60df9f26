/*
 * Edits a project's source and header search folders in two lists built by the same code, each
 * with an edit field and four actions. FillList loads a list and ReadList reads it back; what
 * applying, restoring and hiding do is left to callbacks. Selecting a single row copies its text
 * to the edit field, and a change there runs UpdateActions, which compares the text with the list
 * to enable the actions. Relative texts are resolved against ProjectFolder, so it must be set
 * before entries are drawn, purged or removed.
 */
#include "ide/projects/search_paths_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QRegularExpression>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "platform/paths.h"

namespace qb::ide {

namespace {

// Data role that holds an entry's relative flag as 1 or 0; ReadList reads it back from here.
constexpr int kRelativeRole = Qt::UserRole + 1;

// An entry: its text draws in the window text colour while the folder
// exists, else in silver; the test runs whenever the entry is drawn.
class TPathItem : public QTreeWidgetItem {
 public:
  TPathItem(const TfrmSearchPaths& owner, const QString& text, bool relative) : FOwner(owner) {
    setText(0, text);
    setData(0, kRelativeRole, relative ? 1 : 0);
  }
  QVariant data(int column, int role) const override {
    // Asking for text(0) here does not recurse: it comes back with another role and goes to the
    // base class. Each request for the colour tests the disk, so a folder created later changes
    // colour at the next repaint.
    if (role == Qt::ForegroundRole && column == 0)
      return FOwner.EntryExists(text(0)) ? QApplication::palette().color(QPalette::WindowText) : QColor(192, 192, 192);
    return QTreeWidgetItem::data(column, role);
  }

 private:
  const TfrmSearchPaths& FOwner;
};

}  // namespace

// Builds both panels before anything calls UpdateActions, because that method reads the edit field
// and list of both sides.
TfrmSearchPaths::TfrmSearchPaths(IDialogs& dialogs, QWidget* parent) : QWidget(parent), FDialogs(dialogs) {
  setObjectName("frmSearchPaths");
  auto* layout = new QVBoxLayout(this);
  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);
  SourcesPanel = MakePanel("Sources Path", "Sources", FSources);
  SourcesPanel->setObjectName("SourcesPanel");
  HeadersPanel = MakePanel("Headers Path", "Headers", FHeaders);
  HeadersPanel->setObjectName("HeadersPanel");
  // The panel above the splitter keeps more than 100 pixels.
  SourcesPanel->setMinimumHeight(101);
  Splitter->addWidget(SourcesPanel);
  Splitter->addWidget(HeadersPanel);
  layout->addWidget(Splitter, 1);
  // These members point at the same widgets and actions as the two TSide records; they are second
  // names, not copies, and have to be set after both MakePanel calls.
  SourcesList = FSources.List;
  HeadersList = FHeaders.List;
  SourcesFileNameEdt = FSources.Edit;
  HeadersFileNameEdt = FHeaders.Edit;
  actAddToSources = FSources.Add;
  actRemoveFromSources = FSources.Remove;
  actReplaceSources = FSources.Replace;
  actRemoveInvalidSources = FSources.Purge;
  actAddToHeaders = FHeaders.Add;
  actRemoveFromHeaders = FHeaders.Remove;
  actReplaceHeadres = FHeaders.Replace;
  actRemoveInvalidHeaders = FHeaders.Purge;
  actAddToSources->setObjectName("actAddToSources");
  actRemoveFromSources->setObjectName("actRemoveFromSources");
  actReplaceSources->setObjectName("actReplaceSources");
  actRemoveInvalidSources->setObjectName("actRemoveInvalidSources");
  actRemoveInvalidSources->setText("Remove Invalid Sources");
  actAddToHeaders->setObjectName("actAddToHeaders");
  actRemoveFromHeaders->setObjectName("actRemoveFromHeaders");
  actReplaceHeadres->setObjectName("actReplaceHeadres");
  actRemoveInvalidHeaders->setObjectName("actRemoveInvalidHeaders");
  actRemoveInvalidHeaders->setText("Remove Invalid Headers");

  auto* bottom = new QWidget(this);
  bottom->setObjectName("MainBottomPanel");
  auto* buttons = new QHBoxLayout(bottom);
  buttons->addStretch(1);
  OkBtn = new QPushButton("OK", bottom);
  OkBtn->setObjectName("OkBtn");
  ApplyBtn = new QPushButton("Apply", bottom);
  ApplyBtn->setObjectName("ApplyBtn");
  RestoreBtn = new QPushButton("Restore", bottom);
  RestoreBtn->setObjectName("RestoreBtn");
  for (QPushButton* b : {OkBtn, ApplyBtn, RestoreBtn}) buttons->addWidget(b);
  layout->addWidget(bottom);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
  connect(RestoreBtn, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");
  // Makes one menu command that works on whichever list has the focus. A null `run` stands for
  // Select All, which needs no method of this class.
  auto item = [this](const char* name, const QString& caption, const QKeySequence& key,
                     void (TfrmSearchPaths::*run)(QTreeWidget*)) {
    QAction* a = PopupMenu->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action is added to the window as well as the menu, so its shortcut works while the menu
    // is closed, as long as the focus is in this window or one of its children.
    addAction(a);
    connect(a, &QAction::triggered, this, [this, run] {
      // With the focus in an edit field or on a button there is no list to act on, and the command
      // does nothing.
      QTreeWidget* list = FocusedList();
      if (!list) return;
      if (run)
        (this->*run)(list);
      else
        list->selectAll();
    });
    return a;
  };
  Cut1 = item("Cut1", "Cut", QKeySequence("Ctrl+X"), &TfrmSearchPaths::CutSelectedPaths);
  Copy1 = item("Copy1", "Copy", QKeySequence("Ctrl+C"), &TfrmSearchPaths::CopySelectedPaths);
  Paste1 = item("Paste1", "Paste", QKeySequence("Ctrl+V"), &TfrmSearchPaths::PastePaths);
  SelectAll1 = item("SelectAll1", "Select All", QKeySequence("Ctrl+A"), nullptr);
  UpdateActions();
}

// Creates one side's list, edit field and actions, stores them in `side` and wires them up. The
// box has no parent here; the splitter takes ownership when it is added. `prefix` gives the object
// names and also selects which browse member is set.
QGroupBox* TfrmSearchPaths::MakePanel(const QString& caption, const QString& prefix, TSide& side) {
  auto* box = new QGroupBox(caption);
  auto* lay = new QVBoxLayout(box);
  side.List = new QTreeWidget(box);
  side.List->setObjectName(prefix + "List");
  side.List->setColumnCount(1);
  side.List->setHeaderLabels({"Path"});
  side.List->setColumnWidth(0, 550);
  side.List->setRootIsDecorated(false);
  side.List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  side.List->setSelectionBehavior(QAbstractItemView::SelectRows);
  side.List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  side.List->setContextMenuPolicy(Qt::CustomContextMenu);
  // Lets eventFilter see the list's keys before the list does.
  side.List->installEventFilter(this);
  connect(side.List, &QWidget::customContextMenuRequested, this,
          [this, list = side.List](const QPoint& at) { PopupMenu->popup(list->viewport()->mapToGlobal(at)); });
  lay->addWidget(side.List, 1);

  auto* row = new QHBoxLayout;
  side.Edit = new QLineEdit(box);
  side.Edit->setObjectName(prefix + "FileNameEdt");
  auto* browse = new QToolButton(box);
  browse->setObjectName(prefix + "Browse");
  browse->setText("...");
  (prefix == "Sources" ? SourcesBrowse : HeadersBrowse) = browse;
  row->addWidget(side.Edit, 1);
  row->addWidget(browse);
  lay->addLayout(row);

  auto* buttons = new QHBoxLayout;
  // The tool button follows its action's text and enabled state, so UpdateActions only has to
  // touch the action.
  auto action = [this, box, buttons](const QString& text, const QString& hint) {
    auto* a = new QAction(text, box);
    a->setToolTip(hint);
    auto* b = new QToolButton(box);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons->addWidget(b);
    return a;
  };
  side.Add = action("Add", "Add search path");
  side.Remove = action("Remove", "Remove search path");
  side.Replace = action("Replace", "Add search path");
  side.Purge = action("Purge", "Purge invalid paths");
  buttons->addStretch(1);
  lay->addLayout(buttons);

  // The handlers keep this pointer after MakePanel returns, so `side` must live as long as the
  // window; the constructor passes its own members.
  TSide* s = &side;
  connect(side.Add, &QAction::triggered, this, [this, s] {
    // IsPathListed is also true for empty text, so this one test refuses both duplicates and an
    // empty field.
    if (IsPathListed(s->Edit->text(), s->List)) return;
    AddPath(s->Edit->text(), s->List);
    PathsModified = true;
    UpdateActions();
  });
  connect(side.Remove, &QAction::triggered, this, [this, s] {
    if (s->List->selectedItems().isEmpty()) return;
    // Only the sources list asks OnCanRemovePath before a removal; header folders go without a
    // check.
    if (RemoveSelectedPaths(s->List, s->List == FSources.List)) PathsModified = true;
    UpdateActions();
  });
  connect(side.Replace, &QAction::triggered, this, [this, s] {
    if (s->List->selectedItems().isEmpty() || IsPathListed(s->Edit->text(), s->List)) return;
    if (ReplaceSelectedPath(s->List, s->Edit->text())) PathsModified = true;
    UpdateActions();
  });
  connect(side.Purge, &QAction::triggered, this, [this, s] {
    RemoveInvalidPaths(s->List);
    PathsModified = true;
    UpdateActions();
  });
  // Setting the edit field already triggers UpdateActions when its text changes. The explicit call
  // covers a selection change that leaves the text as it was.
  connect(side.List, &QTreeWidget::itemSelectionChanged, this, [this, s] {
    ShowSelectedPath(s->List);
    UpdateActions();
  });
  connect(side.Edit, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
  connect(browse, &QToolButton::clicked, this, [this, s] { BrowseFolder(*s); });
  return box;
}

// Anything other than the headers list counts as the sources side, so callers must pass one of the
// two lists.
TfrmSearchPaths::TSide& TfrmSearchPaths::SideOf(const QObject* list) {
  return list == FHeaders.List ? FHeaders : FSources;
}

bool TfrmSearchPaths::EntryExists(const QString& text) const {
  return !text.isEmpty() && platform::DirectoryExists(ResolveSearchPath(Path8(text), ProjectFolder));
}

// Left to themselves, the lists would be deleted by the QWidget destructor, after this class's own
// members are gone, while their entries still refer to this window.
TfrmSearchPaths::~TfrmSearchPaths() {
  // The entries ask the window how to draw themselves: they go first.
  SourcesList->clear();
  HeadersList->clear();
}

void TfrmSearchPaths::FillList(QTreeWidget* list, const std::vector<TSearchPathEntry>& entries) {
  // Painting is held back while the rows change, as drawing an entry tests its folder on disk.
  list->setUpdatesEnabled(false);
  list->clear();
  for (const TSearchPathEntry& e : entries) list->addTopLevelItem(new TPathItem(*this, QPath(e.Text), e.Relative));
  list->setUpdatesEnabled(true);
}

std::vector<TSearchPathEntry> TfrmSearchPaths::ReadList(const QTreeWidget* list) const {
  std::vector<TSearchPathEntry> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    // The flag comes from the stored role and is not worked out again from the text.
    out.push_back({Path8(item->text(0)), item->data(0, kRelativeRole).toInt() == 1});
  }
  return out;
}

// Must run after each change to a list, a selection or an edit field. Replace needs both a
// selected row and a text not yet listed; an empty field disables Add and Replace, since
// IsPathListed reports it as listed.
void TfrmSearchPaths::UpdateActions() {
  for (TSide* s : {&FSources, &FHeaders}) {
    const bool listed = IsPathListed(s->Edit->text(), s->List);
    const bool selected = !s->List->selectedItems().isEmpty();
    s->Add->setEnabled(!listed);
    s->Remove->setEnabled(selected);
    s->Replace->setEnabled(selected && !listed);
    s->Purge->setEnabled(true);
  }
}

// Compares the texts as written, ignoring case, without resolving them: "./Lib/" matches "./lib/",
// but "./lib" and "./lib/" count as two entries.
bool TfrmSearchPaths::IsPathListed(const QString& text, const QTreeWidget* list) const {
  if (text.isEmpty()) return true;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0).compare(text, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void TfrmSearchPaths::AddPath(const QString& text, QTreeWidget* list) {
  // Clearing a selection empties the edit fields through ShowSelectedPath. `text` survives this
  // because the Add handler passes the copy that Edit->text() returned, not the field itself.
  list->clearSelection();
  if (text.isEmpty()) return;
  auto* item = new TPathItem(*this, text, platform::IsRelativePath(Path8(text)));
  list->addTopLevelItem(item);
  item->setSelected(true);
  // NoUpdate moves the current row without touching the selection just made.
  list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  list->scrollToBottom();
}

// Removes the selected rows from the top down and stops at the first refusal; rows removed before
// it stay removed, and the result is still true. With `check` set, a missing OnCanRemovePath
// refuses as well, without a message.
bool TfrmSearchPaths::RemoveSelectedPaths(QTreeWidget* list, bool check) {
  bool removed = false;
  int remembered = -1;
  // The selection is fetched anew each round because the previous round deleted one of its items.
  while (!list->selectedItems().isEmpty()) {
    // selectedItems() promises no list order, so the topmost row is searched for.
    QTreeWidgetItem* item = list->selectedItems().first();
    // The first selected entry in list order.
    for (QTreeWidgetItem* s : list->selectedItems())
      if (list->indexOfTopLevelItem(s) < list->indexOfTopLevelItem(item)) item = s;
    remembered = list->indexOfTopLevelItem(item);
    if (check) {
      const std::string folder = ResolveSearchPath(Path8(item->text(0)), ProjectFolder);
      if (!OnCanRemovePath || !OnCanRemovePath(folder)) {
        if (OnCanRemovePath)
          FDialogs.ShowError("Selected path cannot be deleted", "Selected path cannot be deleted",
                             "One or more project files refer to the selected path.\r\n"
                             "To remove the selected path from the list, make sure that referring project files "
                             "are excluded from the current project.\r\n"
                             "Use the Project Manager to Add/Remove project files.");
        break;
      }
    }
    delete item;
    removed = true;
  }
  // The row after the last one removed has moved up to the remembered index. With rows 0 to 4 and
  // rows 1 and 3 selected, row 1 goes, old row 3 is now 2 and goes too, and index 2 then selects
  // old row 4. If the last row went, nothing is selected; after a refusal the index is the refused
  // row itself.
  if (remembered >= 0 && remembered < list->topLevelItemCount()) list->topLevelItem(remembered)->setSelected(true);
  return removed;
}

// With several rows selected, only the topmost takes the new text.
bool TfrmSearchPaths::ReplaceSelectedPath(QTreeWidget* list, const QString& text) {
  if (text.isEmpty() || list->selectedItems().isEmpty()) return false;
  QTreeWidgetItem* first = nullptr;
  for (int i = 0; i < list->topLevelItemCount() && !first; ++i)
    if (list->topLevelItem(i)->isSelected()) first = list->topLevelItem(i);
  first->setText(0, text);
  return true;
}

void TfrmSearchPaths::RemoveInvalidPaths(QTreeWidget* list) {
  list->setUpdatesEnabled(false);
  // Runs backwards so that a removal does not shift rows still to be tested. takeTopLevelItem
  // hands the item over to the caller, hence the delete.
  for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
    if (!EntryExists(list->topLevelItem(i)->text(0))) delete list->takeTopLevelItem(i);
  list->setUpdatesEnabled(true);
}

void TfrmSearchPaths::ShowSelectedPath(QTreeWidget* list) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  // Only a single selected row has one text to show; with none or several, the fields of both
  // sides are emptied.
  if (selected.size() == 1) {
    SideOf(list).Edit->setText(selected.first()->text(0));
  } else {
    FSources.Edit->clear();
    FHeaders.Edit->clear();
  }
}

void TfrmSearchPaths::BrowseFolder(TSide& side) {
  QString start;
  if (!side.List->selectedItems().isEmpty())
    start = QPath(ResolveSearchPath(Path8(side.List->selectedItems().first()->text(0)), ProjectFolder));
  // PickFolder, when set, takes the place of the Qt dialog; an empty answer from either means
  // cancelled.
  QString chosen = PickFolder ? PickFolder(start)
                              : QFileDialog::getExistingDirectory(this, QString(), start, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return;
  // The folder only lands in the edit field; Add or Replace brings it into the list.
  side.Edit->setText(QPath(platform::IncludeTrailingPathDelimiter(Path8(chosen))));
}

QTreeWidget* TfrmSearchPaths::FocusedList() const {
  // The list that keeps the window's focus (also while the popup menu has
  // the keyboard).
  QWidget* focus = focusWidget();
  if (focus == FSources.List) return FSources.List;
  if (focus == FHeaders.List) return FHeaders.List;
  return nullptr;
}

// Writes the rows in list order, whatever order they were selected in, and ends each with CR LF,
// the form PastePaths splits again.
void TfrmSearchPaths::CopySelectedPaths(QTreeWidget* list) {
  QString text;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) text += list->topLevelItem(i)->text(0) + "\r\n";
  QApplication::clipboard()->clear();
  QApplication::clipboard()->setText(text);
}

void TfrmSearchPaths::CutSelectedPaths(QTreeWidget* list) {
  // The copy has to come first, as the loop below deletes the rows it reads.
  CopySelectedPaths(list);
  for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
    if (list->topLevelItem(i)->isSelected()) delete list->takeTopLevelItem(i);
  UpdateActions();
}

void TfrmSearchPaths::PastePaths(QTreeWidget* list) {
  // Splitting at each CR and each LF turns "a\r\nb\r\n" into "a", "", "b", "", "". The empty
  // pieces drop out below because IsPathListed is true for empty text, and a line that occurs
  // twice is skipped the second time, its first copy being in the list by then.
  const QStringList lines = QApplication::clipboard()->text().split(QRegularExpression("[\r\n]"));
  for (const QString& line : lines) {
    if (IsPathListed(line, list)) continue;
    auto* item = new TPathItem(*this, line, platform::IsRelativePath(Path8(line)));
    list->addTopLevelItem(item);
    item->setSelected(true);
  }
  UpdateActions();
}

// The order is fixed: apply the edits, then restore, then hide. Callbacks that are not set are
// passed over.
void TfrmSearchPaths::OkBtnClick() {
  ApplyBtnClick();
  if (OnRestorePaths) OnRestorePaths();
  if (OnHidePaths) OnHidePaths();
}

void TfrmSearchPaths::ApplyBtnClick() {
  if (OnApplyPaths) OnApplyPaths();
  PathsModified = false;
}

void TfrmSearchPaths::RestoreBtnClick() {
  if (OnRestorePaths) OnRestorePaths();
  UpdateActions();
}

void TfrmSearchPaths::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Selecting the first row fires itemSelectionChanged, which puts its text in that side's edit
  // field. An empty list is skipped, as it has no row 0 to select.
  for (QTreeWidget* list : {SourcesList, HeadersList})
    if (list->topLevelItemCount() > 0) {
      list->clearSelection();
      list->topLevelItem(0)->setSelected(true);
    }
}

void TfrmSearchPaths::mousePressEvent(QMouseEvent* event) {
  ApplyBtn->setEnabled(PathsModified);
  QWidget::mousePressEvent(event);
}

bool TfrmSearchPaths::eventFilter(QObject* watched, QEvent* event) {
  // The event type is tested first, since the cast to QKeyEvent below is valid only for key
  // events.
  if (event->type() == QEvent::KeyPress && (watched == SourcesList || watched == HeadersList)) {
    TSide& side = SideOf(watched);
    // Brings the enabled states up to date before the keys below rely on them.
    UpdateActions();
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Escape: RestoreBtnClick(); return true;
      case Qt::Key_Insert:
        if (side.Add->isEnabled()) side.Add->trigger();
        // The key is swallowed even when the action is disabled, so the list does not handle it in
        // its own way; the same holds for Delete.
        return true;
      case Qt::Key_Delete:
        if (side.Remove->isEnabled()) side.Remove->trigger();
        return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qb::ide
