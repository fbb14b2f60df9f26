/*
 * Draws the debugger's watch list as a three-column tree and lets the user pick, search, sort,
 * copy, remove and edit entries. The entries and their nodes are kept in FTree; the model's
 * indexes carry pointers to those nodes, so a change of structure is followed by Rebuild or a
 * model reset. Calls from the main window arrive through TCalls and are passed on to the window's
 * own methods. Cell texts are formatted when the view asks for them, so new values need a repaint
 * and no reset. Editing, in place or in the dialog, writes through FTree and depends on a bound
 * simulator whose program has not been stopped.
 */
#include "ide/debugger-tools/watch_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstdio>

#include "ide/debugger-tools/core/watch_edit.h"
#include "ide/debugger-tools/core/watch_file.h"
#include "platform/qt/form_storage.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

namespace {

// The tree works with ANSI byte strings and the widgets with QString; Q and A convert at that
// border. Names are compared with typed text on the QString side.
QString Q(const std::string& text) { return platform::AnsiToQString(text); }
std::string A(const QString& text) { return platform::QStringToAnsi(text); }

// $BBGGRR colours.
QColor Bgr(uint32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

}  // namespace

// ------------------------------------------------------------------ model

QModelIndex TWatchTreeModel::index(int row, int column, const QModelIndex& parent) const {
  // An invalid parent stands for the level above the roots. The index stores the raw node pointer,
  // so it must not outlive the node: the model is reset after nodes are added, removed or sorted.
  const auto& list = parent.isValid() ? Node(parent)->Children : FTree.Roots;
  if (row < 0 || column < 0 || column > 2 || row >= static_cast<int>(list.size())) return {};
  return createIndex(row, column, list[static_cast<size_t>(row)].get());
}

// The row is found by searching the node among its siblings, because a node does not know its own
// position. A null node gives the invalid index.
QModelIndex TWatchTreeModel::IndexOf(TWatchNode* node, int column) const {
  if (!node) return {};
  const auto& list = node->Parent ? node->Parent->Children : FTree.Roots;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == node) return createIndex(static_cast<int>(i), column, node);
  return {};
}

QModelIndex TWatchTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  // A root has no Parent, and IndexOf turns that null into the invalid index Qt expects above the
  // top level.
  return IndexOf(Node(child)->Parent);
}

int TWatchTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(FTree.Roots.size());
  // By Qt's convention children hang on column 0; without this a view could find the same children
  // again under the value and address cells.
  if (parent.column() != 0) return 0;
  TWatchNode* node = Node(parent);
  // Pointer targets are made when the node is first shown.
  FTree.Initialise(node);
  return static_cast<int>(node->Children.size());
}

// Asking for the arrow beside a node goes through rowCount and so makes the node's children, which
// means the answer rests on the children really present.
bool TWatchTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TWatchTreeModel::data(const QModelIndex& index, int role) const {
  TWatchNode* node = Node(index);
  // An entry without a symbol leaves its cells blank; the code below relies on the symbol being
  // there.
  if (!node || !node->Entry->Symbol) return {};
  const TWatchClass& e = *node->Entry;
  const TSymbol& s = *e.Symbol;
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == 0) return Q(s.Name);
      if (index.column() == 1) return Q(FTree.FormatValue(e));
      return Q(FTree.FormatAddress(e));
    case Qt::ForegroundRole:
      // Red marks a value that FTree reports as changed. Routines are left out, and so are the
      // name and address columns.
      if (index.column() == 1 && s.TypeCode != tcRoutine && FTree.ValueChanged(e)) return QColor(Qt::red);
      return {};
    case Qt::FontRole:
      if (s.TypeCode == tcRoutine) {
        QFont f;
        f.setItalic(true);
        return f;
      }
      return {};
    case Qt::BackgroundRole:
      // The order of these tests matters: a constant or routine is grey whatever its space, before
      // the space picks a colour.
      if (s.Space == spCode || s.Kind == skConstant || s.TypeCode == tcRoutine) return QColor(Qt::lightGray);
      // Bgr takes red from the low byte, so 0x00F0F0 becomes red 240, green 240, blue 0: a yellow.
      if (s.Space == spSfr || s.Space == spIo) return Bgr(0x00F0F0);
      if (s.Space == spRx) return Bgr(0xD2D8DF);
      return Bgr(0xD8E8DE);
    case Qt::ToolTipRole:
      // ShowRunState clears Idle, so no hint text is built while the program runs.
      if (index.column() == 1 && Idle) return Q(FTree.HintText(node));
      return {};
    default:
      return {};
  }
}

QVariant TWatchTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* kCaptions[] = {"Name", "Value", "Address"};
  return section >= 0 && section < 3 ? QString(kCaptions[section]) : QVariant();
}

// ------------------------------------------------------------------ the variable list's drawing

namespace {

// The list's items drawn as the window says.
class TVariableDelegate final : public QStyledItemDelegate {
 public:
  TVariableDelegate(const TfrmWatchValues& window, QObject* parent) : QStyledItemDelegate(parent), FWindow(window) {}
  // The combo box items hold just the plain name. Text and colour are asked of the window each
  // time an item is drawn, so addresses and change marks stay current without refilling the list.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = FWindow.VariableItemText(index.row(), option->font);
    const QColor colour =
        FWindow.VariableItemColour(index.row(), option->state & QStyle::State_Selected, option->palette.color(QPalette::Text));
    // The colour already takes the selection into account, so it is set for both roles; a style
    // may draw a selected item with HighlightedText.
    option->palette.setColor(QPalette::Text, colour);
    option->palette.setColor(QPalette::HighlightedText, colour);
  }

 private:
  const TfrmWatchValues& FWindow;
};

}  // namespace

QString TfrmWatchValues::VariableItemText(int row, const QFont& font) const {
  // The row is used directly as an index into FTree.Variables, so the combo box must keep the same
  // order as that list. The check covers the row -1 of an empty choice.
  if (row < 0 || row >= static_cast<int>(FTree.Variables.size())) return {};
  const TWatchClass* e = FTree.Variables[static_cast<size_t>(row)].Entry;
  if (!e || !e->Symbol) return {};
  const TSymbol& s = *e->Symbol;
  const int64_t address = FTree.GetWatchAddress(*e);
  char head[32];
  // A negative address means there is no place to show, and 0 is printed instead. Address 256
  // gives "[0x0100]  " before the name.
  std::snprintf(head, sizeof head, "[0x%04llX]  ", static_cast<unsigned long long>(address < 0 ? 0 : address));
  QString text = QString(head) + Q(s.Name);
  // The assembler name is added only when it differs by more than letter case.
  if (QString::compare(Q(s.Name), Q(s.AsmName), Qt::CaseInsensitive) != 0) {
    // Spaces are added until the text is at least 120 pixels wide in the item's own font, so the
    // bracketed names start at about the same place even in a proportional font. A longer text
    // gets no padding.
    const QFontMetrics fm(font);
    while (fm.horizontalAdvance(text) < 120) text += ' ';
    text += " (" + Q(s.AsmName) + ")";
  }
  return text;
}

QColor TfrmWatchValues::VariableItemColour(int row, bool selected, const QColor& text) const {
  // The first match wins: selected is white, then a changed value is red, then the name test below
  // applies. A selected item therefore never shows that its value changed.
  if (selected) return Qt::white;
  if (row < 0 || row >= static_cast<int>(FTree.Variables.size())) return text;
  const TWatchClass* e = FTree.Variables[static_cast<size_t>(row)].Entry;
  if (!e || !e->Symbol) return text;
  const int64_t address = FTree.GetWatchAddress(*e);
  // Negative addresses must be sorted out before the call, since DataChanged takes a data address.
  if (address >= 0 && FTree.Simulator() && FTree.Simulator()->DataChanged(static_cast<int32_t>(address)))
    return Qt::red;
  // Purple marks a variable whose assembler name equals its own name, the same test by which
  // VariableItemText leaves out the brackets.
  if (QString::compare(Q(e->Symbol->Name), Q(e->Symbol->AsmName), Qt::CaseInsensitive) == 0)
    return QColor(128, 0, 128);
  return text;
}

// ------------------------------------------------------------------ the main window's calls

class TfrmWatchValues::TCalls final : public TDebuggerWindowStandIns {
 public:
  // Each override calls its counterpart in TDebuggerWindowStandIns first and then the window, so
  // the base class keeps seeing the calls too.
  explicit TCalls(TfrmWatchValues& w) : W(w) {}
  void WatchClear() override {
    TDebuggerWindowStandIns::WatchClear();
    W.Clear();
  }
  void WatchBind(TAbstractDebuger* sim) override {
    TDebuggerWindowStandIns::WatchBind(sim);
    // The cast gives null for a debugger that is not a TAvrCore. Bind then treats it as no
    // simulator: the status line is cleared and nothing can be edited.
    W.Bind(dynamic_cast<TAvrCore*>(sim));
  }
  void WatchAddVariable(const std::string& name, TWatchClass* entry) override {
    TDebuggerWindowStandIns::WatchAddVariable(name, entry);
    W.AddVariable(name, entry);
  }
  void WatchSetSorted(bool sorted) override {
    TDebuggerWindowStandIns::WatchSetSorted(sorted);
    W.SetSorted(sorted);
  }
  void WatchLoad(const std::string& fileName) override {
    TDebuggerWindowStandIns::WatchLoad(fileName);
    W.LoadWatchFile(fileName);
  }
  void WatchSave(const std::string& fileName) override {
    TDebuggerWindowStandIns::WatchSave(fileName);
    W.SaveWatchFile(fileName);
  }
  // The refresh starts with a debug session and stops when the debugger
  // stops.
  void WatchSetRefreshTimer(bool enabled) override {
    TDebuggerWindowStandIns::WatchSetRefreshTimer(enabled);
    W.SetTimerEnabled(enabled);
    // The timer switch also marks the start and end of a session: with false the editor closes and
    // ValuesEditable stays false until the next start or Bind.
    W.SetProgramRunning(enabled);
  }
  void WatchShowRunning(bool running) override {
    TDebuggerWindowStandIns::WatchShowRunning(running);
    // Running or idle changes the hints and the status colours. Whether values may be edited is
    // not decided here but by the session and the bound simulator.
    if (running)
      W.ShowRunState();
    else
      W.ShowIdleState();
  }
  void WatchAdd(const TResolvedChain& chain) override {
    TDebuggerWindowStandIns::WatchAdd(chain);
    W.AddChain(chain);
  }
  void WatchRepaint() override {
    TDebuggerWindowStandIns::WatchRepaint();
    W.Repaint();
  }
  // The simulator goes: nothing of it is read or shown any more.
  void Unbind() override {
    TDebuggerWindowStandIns::Unbind();
    W.Bind(nullptr);
  }
  TfrmWatchValues& W;
};

IDebuggerWindows& TfrmWatchValues::DebuggerWindows() { return *FCalls; }

// ------------------------------------------------------------------ the window

TfrmWatchValues::TfrmWatchValues(QWidget* parent, IDialogs& dialogs, platform::TIniFile* settings)
    : QWidget(parent), FDialogs(dialogs), FSettings(settings), FCalls(std::make_unique<TCalls>(*this)) {
  setObjectName("frmWatchValues");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(new QLabel("Select variable from list:", this));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setMaxVisibleItems(16);
  // Styles that drop the whole list down ignore the row limit without this.
  ComboBox1->setStyleSheet("QComboBox { combobox-popup: 0; }");
  ComboBox1->setItemDelegate(new TVariableDelegate(*this, ComboBox1));
  layout->addWidget(ComboBox1);
  layout->addWidget(new QLabel("Search for variable by assembly name:", this));
  auto* searchRow = new QHBoxLayout;
  SearchBox = new QLineEdit(this);
  SearchBox->setObjectName("SearchBox");
  Completer = new QCompleter(new QStringListModel(this), this);
  // Case counts here as it does in the textChanged handler and in SearchButtonClick, which compare
  // names exactly; an offered completion is thus a name they accept.
  Completer->setCaseSensitivity(Qt::CaseSensitive);
  SearchBox->setCompleter(Completer);
  // A click beside the open completion list closes the list and still
  // reaches the control under the mouse (see eventFilter).
  Completer->popup()->installEventFilter(this);
  SearchButton = new QToolButton(this);
  SearchButton->setObjectName("SearchButton");
  SearchButton->setText("+");
  searchRow->addWidget(SearchBox);
  searchRow->addWidget(SearchButton);
  layout->addLayout(searchRow);

  Model = new TWatchTreeModel(FTree, this);
  VirtualStringTree1 = new QTreeView(this);
  VirtualStringTree1->setObjectName("VirtualStringTree1");
  VirtualStringTree1->setModel(Model);
  VirtualStringTree1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VirtualStringTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VirtualStringTree1->setContextMenuPolicy(Qt::CustomContextMenu);
  VirtualStringTree1->header()->setSectionsClickable(true);
  VirtualStringTree1->header()->setSortIndicatorShown(false);
  // FitColumns shares out the whole width itself, and a stretching last column would work against
  // it.
  VirtualStringTree1->header()->setStretchLastSection(false);
  VirtualStringTree1->setColumnWidth(0, 140);
  VirtualStringTree1->setColumnWidth(1, 140);
  // The width is measured in the tree's font, so the tree must exist before this call.
  VirtualStringTree1->setColumnWidth(2, AddressColumnWidth());
  // Both the tree and its viewport are watched: a resize of the viewport refits the columns, one
  // of the tree itself moves the in-place editor.
  VirtualStringTree1->installEventFilter(this);
  VirtualStringTree1->viewport()->installEventFilter(this);
  layout->addWidget(VirtualStringTree1, 1);

  // The in-place editor: a field and a button over the "Value" cell.
  ValueEditor = new QWidget(VirtualStringTree1->viewport());
  ValueEditor->setObjectName("ValueEditor");
  ValueEdit = new TVTTxtEdit(*this, ValueEditor);
  ValueEdit->setObjectName("ValueEdit");
  ValueEdit->setFrame(false);
  ValueEditButton = new QToolButton(ValueEditor);
  ValueEditButton->setText("...");
  ValueEditor->hide();

  auto* status = new QHBoxLayout;
  StatusPanel1 = new QLabel(this);
  StatusPanel1->setObjectName("StatusPanel1");
  StatusPanel1->setFixedWidth(100);
  StatusPanel2 = new QLabel(this);
  StatusPanel2->setObjectName("StatusPanel2");
  StatusPanel2->setMinimumWidth(200);
  for (QLabel* l : {StatusPanel1, StatusPanel2}) {
    l->setAutoFillBackground(true);
    l->setContentsMargins(2, 2, 0, 0);
  }
  status->addWidget(StatusPanel1);
  status->addWidget(StatusPanel2, 1);
  layout->addLayout(status);

  Timer1 = new QTimer(this);
  Timer1->setInterval(300);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // Only an action with a key is added to the window itself, because a shortcut works through a
  // widget that holds the action. The context limits Insert and Delete to times when the focus is
  // in this window or one of its children.
  auto make = [this](const char* name, const char* caption, QKeySequence key = {}) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(a);
    }
    return a;
  };
  actAdd = make("actAdd", "Add", QKeySequence(Qt::Key_Insert));
  actRemove = make("actRemove", "Remove", QKeySequence(Qt::Key_Delete));
  actProperties = make("actProperties", "Properties");
  actAddAll = make("actAddAll", "Add All");
  actRemoveAll = make("actRemoveAll", "Remove All");
  actCopySelected = make("actCopySelected", "Copy Selected To Clipboard");
  actCopyAll = make("actCopyAll", "Copy All To Clipboard");
  PopupMenu1 = new QMenu(this);
  for (QAction* a : {actAdd, actRemove, actProperties, actCopySelected, actCopyAll}) PopupMenu1->addAction(a);

  connect(actAdd, &QAction::triggered, this, [this] {
    // With the focus in the search box, Insert adds the typed name; otherwise it adds the variable
    // chosen in the list.
    if (SearchBox->hasFocus()) {
      SearchButtonClick();
      return;
    }
    AddWatch(-1, 0, nullptr);
  });
  connect(actRemove, &QAction::triggered, this, [this] { RemoveSelected(); });
  connect(actProperties, &QAction::triggered, this, [this] { EditValue(); });
  connect(actAddAll, &QAction::triggered, this, [this] { AddAll(); });
  connect(actRemoveAll, &QAction::triggered, this, [this] { RemoveAll(); });
  connect(actCopySelected, &QAction::triggered, this, [this] { CopyRows(true); });
  connect(actCopyAll, &QAction::triggered, this, [this] { CopyRows(false); });
  connect(ValueEditButton, &QToolButton::clicked, this, [this] { EditValue(); });
  connect(SearchButton, &QToolButton::clicked, this, [this] { SearchButtonClick(); });
  connect(VirtualStringTree1, &QTreeView::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(VirtualStringTree1->viewport()->mapToGlobal(p)); });
  connect(VirtualStringTree1, &QTreeView::doubleClicked, this, [this] { EditValue(); });
  connect(VirtualStringTree1->header(), &QHeaderView::sectionClicked, this, [this](int s) { HeaderClicked(s); });
  connect(VirtualStringTree1->header(), &QHeaderView::sectionResized, this, [this] {
    // FitColumns raises FFittingColumns while it sets widths, so other resizes count as the user's
    // and end the automatic fitting. The widths set earlier in this constructor do not count, as
    // the signal was not yet connected.
    if (!FFittingColumns) FColumnsSized = true;
    PlaceValueEditor();
  });
  connect(VirtualStringTree1, &QTreeView::expanded, this, [this](const QModelIndex& i) {
    HideValueEditor();
    // While RestoreExpansion opens nodes, the view follows the recorded state and must not write
    // it back.
    if (!FRestoring) FTree.SetExpanded(Model->Node(i), true);
  });
  connect(VirtualStringTree1, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
    HideValueEditor();
    if (!FRestoring) FTree.SetExpanded(Model->Node(i), false);
  });
  connect(VirtualStringTree1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    // AddChain sets FQuietSelect to select a node without opening the editor on it. Any other
    // change of the current row opens the editor if values are editable.
    if (!FQuietSelect) {
      ShowValueEditor();
      return;
    }
    HideValueEditor();
    UpdateActions();
  });
  connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this](int row) {
    const auto names = FTree.AssemblerNames();
    // Setting the text runs the textChanged handler below, which enables the button. It does not
    // set the list row again, since that needs the focus in the search box.
    if (row >= 0 && row < static_cast<int>(names.size())) SearchBox->setText(Q(names[static_cast<size_t>(row)]));
  });
  ComboBox1->installEventFilter(this);
  connect(SearchBox, &QLineEdit::textChanged, this, [this](const QString& text) {
    const auto names = FTree.AssemblerNames();
    int found = -1;
    for (size_t i = 0; i < names.size(); ++i)
      if (Q(names[i]) == text) found = static_cast<int>(i);
    // The button needs a complete name, not the beginning of one.
    SearchButton->setEnabled(found >= 0);
    // Only typing moves the list's choice; text put in by the program leaves it alone.
    if (found >= 0 && SearchBox->hasFocus()) ComboBox1->setCurrentIndex(found);
  });
  // The range passed by the tree is ignored and the whole view is drawn again, because pointer
  // entries can show memory far from their own address.
  FTree.OnRefresh = [this](int32_t, int32_t) { Repaint(); };
  UpdateStatusColours();
  UpdateActions();
}

TfrmWatchValues::~TfrmWatchValues() = default;

void TfrmWatchValues::Bind(TAvrCore* sim) {
  FTree.Bind(sim);
  // A newly bound simulator starts as editable, whatever the last session left behind.
  FProgramStopped = false;
  // Without a simulator the status line shows no program counter or time,
  // and no value is edited.
  if (!sim) {
    HideValueEditor();
    StatusPanel1->clear();
    StatusPanel2->clear();
  }
  Repaint();
}

void TfrmWatchValues::SetProgramRunning(bool running) {
  FProgramStopped = !running;
  // No program takes a value any more: the editor closes.
  if (!running) HideValueEditor();
}

// Two conditions are needed because a simulator can stay bound after its session ended; its values
// are then still shown but no longer changed.
bool TfrmWatchValues::ValuesEditable() const { return FTree.Simulator() && !FProgramStopped; }

void TfrmWatchValues::ShowNotWritten(const TWatchClass& entry) {
  ShowError({"Value not written",
             "No program is being debugged: " + TWatchTree::DisplayName(entry) + " keeps its value.", ""});
}

void TfrmWatchValues::Clear() {
  RemoveAll();
  // Reset after RemoveAll, so that emptying the list does not leave it marked as changed.
  FTree.Changed = false;
  FTree.Variables.clear();
  ComboBox1->clear();
  SearchBox->clear();
  // The tree is told directly instead of through this window's SetSorted, as the combo box is
  // already empty.
  FTree.SetSorted(false);
  RefreshCompleter();
}

void TfrmWatchValues::AddVariable(const std::string& name, TWatchClass* entry) {
  FTree.AddVariable(name, entry);
  // In a sorted list the new name can belong anywhere, so the combo box is filled again. Unsorted,
  // appending keeps its rows in step with FTree.Variables.
  if (FTree.Sorted()) {
    SetSorted(true);
    return;
  }
  ComboBox1->addItem(Q(name));
}

void TfrmWatchValues::SetSorted(bool sorted) {
  FTree.SetSorted(sorted);
  ComboBox1->clear();
  for (const auto& v : FTree.Variables) ComboBox1->addItem(Q(v.Name));
  // The old row number may now mean another variable, so no choice is kept; AddWatch without an
  // entry then adds nothing until the user picks one.
  ComboBox1->setCurrentIndex(-1);
  RefreshCompleter();
}

void TfrmWatchValues::RefreshCompleter() {
  QStringList names;
  for (const std::string& n : FTree.AssemblerNames()) names << Q(n);
  // The cast holds because the constructor gave the completer a QStringListModel; another kind of
  // model there would break it.
  static_cast<QStringListModel*>(Completer->model())->setStringList(names);
}

TWatchNode* TfrmWatchValues::AddWatch(int32_t format, uint8_t isSigned, TWatchClass* entry) {
  // A null entry means the variable chosen in the combo box. Without a choice the result is null
  // and the tree stays as it is, so callers must check it.
  if (!entry) {
    const int row = ComboBox1->currentIndex();
    if (row < 0 || row >= static_cast<int>(FTree.Variables.size())) return nullptr;
    entry = FTree.Variables[static_cast<size_t>(row)].Entry;
  }
  TWatchNode* node = FTree.AddWatch(format, isSigned, entry);
  Rebuild();
  UpdateActions();
  return node;
}

void TfrmWatchValues::AddChain(const TResolvedChain& chain) {
  if (!chain.Root) return;
  TWatchNode* node = AddWatch(-1, 0, chain.Root);
  if (!node) return;
  // Every node on the way is opened: the new watch, the first child of a
  // variable passed by reference, and each member or target down to the
  // named one, which is opened too.
  auto open = [this](TWatchNode* n) {
    // The children must be made before they are counted. Expanded is only a mark in the entry; the
    // view opens the node later, when Rebuild calls RestoreExpansion.
    FTree.Initialise(n);
    if (!n->Children.empty()) n->Entry->Expanded = 1;
  };
  open(node);
  if (node->Entry->Symbol && node->Entry->Symbol->ByRef && !node->Children.empty())
    open(node->Children.front().get());
  // Each step is looked up by name among the current node's children. With the path "[value]", "x"
  // and a child named "[value]", the walk goes down to that child and then to its member x.
  for (const TWatchClass* step : chain.Path) {
    TWatchNode* next = nullptr;
    for (auto& c : node->Children)
      if (c->Entry->Symbol && step->Symbol && c->Entry->Symbol->Name == step->Symbol->Name) next = c.get();
    // A pointer's node may hold the members directly, without a "[value]" child. The step then
    // stays on the node, so that "x" is found among its children next.
    if (!next && !node->Children.empty() && step->Symbol && step->Symbol->Name == "[value]") next = node;
    // A step that cannot be found ends the walk, and the last node reached is the one selected.
    if (!next) break;
    node = next;
    open(node);
  }
  Rebuild();
  // The named node is selected; its value is edited only when the user
  // asks for it.
  FQuietSelect = true;
  // The index must be taken after Rebuild, because the reset there makes earlier indexes invalid.
  VirtualStringTree1->setCurrentIndex(Model->IndexOf(node));
  FQuietSelect = false;
  VirtualStringTree1->scrollTo(Model->IndexOf(node));
}

void TfrmWatchValues::Rebuild() {
  // The editor goes first, since its node may no longer exist. The reset makes the view forget
  // which nodes are open, and the Expanded marks in the entries bring that back.
  HideValueEditor();
  Model->Reset();
  FRestoring = true;
  for (auto& n : FTree.Roots) RestoreExpansion(n.get());
  FRestoring = false;
}

void TfrmWatchValues::RestoreExpansion(TWatchNode* node) {
  if (!node->Entry->Expanded) return;
  const QModelIndex index = Model->IndexOf(node);
  // This call also makes the children, which must exist before the node is expanded and before the
  // loop below visits them.
  if (Model->rowCount(index) == 0) return;
  VirtualStringTree1->expand(index);
  for (auto& c : node->Children) RestoreExpansion(c.get());
}

void TfrmWatchValues::LoadWatchFile(const std::string& fileName) {
  // The qualified name is needed: inside the class, the method of the same name hides the free
  // function.
  const bool ok = qb::ide::LoadWatchFile(FTree, fileName);
  Rebuild();
  UpdateActions();
  if (!ok) {
    const QString text = "\"" + platform::FileNameToQString(fileName) + "\" could not be opened for reading.";
    FDialogs.ShowError("File not accessible for reading.", text, text);
  }
}

void TfrmWatchValues::SaveWatchFile(const std::string& fileName) {
  if (!qb::ide::SaveWatchFile(FTree, fileName))
    FDialogs.ShowError("File not accessible for writing.", "\"" + platform::FileNameToQString(fileName) + "\" is not accessible for writing",
                       "Check the file name and path.");
}

void TfrmWatchValues::SetTimerEnabled(bool enabled) {
  if (enabled)
    Timer1->start();
  else
    Timer1->stop();
}

void TfrmWatchValues::ShowRunState() {
  // Idle is kept twice: the window uses its own for the status colours, the model uses the other
  // to allow hints.
  Idle = false;
  Model->Idle = false;
  UpdateStatusColours();
}

void TfrmWatchValues::ShowIdleState() {
  Idle = true;
  Model->Idle = true;
  UpdateStatusColours();
}

void TfrmWatchValues::UpdateStatusColours() {
  // Idle takes the normal button colour, running a yellow. The labels show it because they fill
  // their background from the Window role.
  const QColor c = Idle ? palette().color(QPalette::Button) : Bgr(0x00F0F0);
  for (QLabel* l : {StatusPanel1, StatusPanel2}) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, c);
    l->setPalette(p);
    l->update();
  }
}

void TfrmWatchValues::Timer1Timer() {
  TAvrCore* sim = FTree.Simulator();
  // The timer updates only the status line; the tree is repainted through FTree.OnRefresh and
  // WatchRepaint.
  if (!sim) {
    StatusPanel1->clear();
    StatusPanel2->clear();
    return;
  }
  char pc[32];
  // The counter is padded to six digits, so 0x1A2 is shown as "PC= 0x0001A2".
  std::snprintf(pc, sizeof pc, "PC= 0x%06llX", static_cast<unsigned long long>(sim->ProgramCounter));
  StatusPanel1->setText(pc);
  StatusPanel2->setText(FTimeSource ? FTimeSource() : QString());
}

void TfrmWatchValues::Repaint() {
  // Drawing the viewport again makes the view ask the model for its visible cells, which formats
  // the current values. The model sends no change signal for this.
  VirtualStringTree1->viewport()->update();
  ComboBox1->update();
  // An open editor follows the value until the user is in the field; from then on the typed text
  // must not be overwritten.
  if (FEditNode && ValueEditor->isVisible() && !ValueEdit->hasFocus())
    ValueEdit->setText(Q(FTree.FormatValue(*FEditNode->Entry)));
}

TWatchNode* TfrmWatchValues::FocusedNode() const {
  const QModelIndex i = VirtualStringTree1->currentIndex();
  return i.isValid() ? Model->Node(i) : nullptr;
}

void TfrmWatchValues::UpdateActions() {
  actRemoveAll->setEnabled(!FTree.Roots.empty());
  actRemove->setEnabled(FocusedNode() != nullptr);
  actProperties->setEnabled(FocusedNode() != nullptr);
}

void TfrmWatchValues::RemoveSelected() {
  FTree.Changed = true;
  HideValueEditor();
  // The nodes are collected before the first removal, because the indexes no longer fit once the
  // tree has changed.
  std::vector<TWatchNode*> nodes;
  for (const QModelIndex& i : VirtualStringTree1->selectionModel()->selectedRows()) nodes.push_back(Model->Node(i));
  if (nodes.empty() && FocusedNode()) nodes.push_back(FocusedNode());
  // Only top-level watches are removed with their children; a member goes
  // on its own.
  for (TWatchNode* n : nodes) {
    // If a record r and its member x are both selected, x is skipped because r takes it along.
    // Removing both would use the pointer to x after it had gone with r.
    bool underRemoved = false;
    for (TWatchNode* p = n->Parent; p; p = p->Parent)
      if (std::find(nodes.begin(), nodes.end(), p) != nodes.end()) underRemoved = true;
    if (!underRemoved) FTree.Remove(n);
  }
  Rebuild();
  UpdateActions();
}

void TfrmWatchValues::AddAll() {
  // The tree is called directly, so the view is rebuilt once at the end and not for each variable.
  for (const auto& v : FTree.Variables) FTree.AddWatch(-1, 0, v.Entry);
  Rebuild();
  UpdateActions();
}

void TfrmWatchValues::RemoveAll() {
  HideValueEditor();
  FTree.RemoveAll();
  Model->Reset();
  UpdateActions();
}

void TfrmWatchValues::CopyRows(bool selectedOnly) {
  QStringList lines;
  if (selectedOnly) {
    for (const QModelIndex& i : VirtualStringTree1->selectionModel()->selectedRows())
      lines << Q(FTree.RowText(Model->Node(i)));
  } else {
    // The walk lists parents before children and includes nodes below closed ones, but makes no
    // new children: pointer targets not yet shown are missing. A std::function is used because a
    // lambda cannot name itself.
    std::function<void(const std::vector<std::unique_ptr<TWatchNode>>&)> walk =
        [&](const std::vector<std::unique_ptr<TWatchNode>>& list) {
          for (auto& n : list) {
            lines << Q(FTree.RowText(n.get()));
            walk(n->Children);
          }
        };
    walk(FTree.Roots);
  }
  QGuiApplication::clipboard()->setText(lines.join("\r\n"));
}

void TfrmWatchValues::HeaderClicked(int section) {
  // The value column does not sort.
  if (section == 1) return;
  HideValueEditor();
  // None or ascending goes to descending, descending to ascending.
  const bool descending = !(FSortColumn == section && FSortDescending);
  FSortColumn = section;
  FSortDescending = descending;
  VirtualStringTree1->header()->setSortIndicatorShown(true);
  VirtualStringTree1->header()->setSortIndicator(section, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  FTree.Sort(section, descending);
  Rebuild();
}

void TfrmWatchValues::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // With no column remembered, the next header click sorts descending. The rows keep the order
  // they have.
  FSortColumn = -1;
  VirtualStringTree1->header()->setSortIndicatorShown(false);
  RefreshCompleter();
}

void TfrmWatchValues::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The same reset as in showEvent; it applies when the window itself receives the focus, not one
  // of its controls.
  FSortColumn = -1;
  VirtualStringTree1->header()->setSortIndicatorShown(false);
  RefreshCompleter();
}

bool TfrmWatchValues::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ComboBox1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter adds the chosen variable, and returning true keeps the key from the combo box.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      AddWatch(-1, 0, nullptr);
      return true;
    }
  }
  if (watched == Completer->popup() && event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    QWidget* list = Completer->popup();
    const QPointF global = press->globalPosition();
    // While the popup is open it receives presses made outside it as well, so the position is
    // compared in the popup's own coordinates to tell the two apart.
    if (!list->rect().contains(list->mapFromGlobal(global.toPoint()))) {
      // The open list would swallow the click, so that the "+" after typing
      // a name needed a second one: close the list, and a click on a button
      // of this window clicks it. The list's closing click never releases
      // there, so the button gets its release at once.
      list->hide();
      auto* button = qobject_cast<QAbstractButton*>(QApplication::widgetAt(global.toPoint()));
      // Only a left click on a button inside this window is passed on; any other outside click
      // just closes the list. The button reports its click on the release, hence the pair of
      // events.
      if (button != nullptr && isAncestorOf(button) && press->button() == Qt::LeftButton) {
        const QPointF local = button->mapFromGlobal(global);
        QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, press->modifiers());
        QApplication::sendEvent(button, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, press->modifiers());
        QApplication::sendEvent(button, &up);
      }
      return true;
    }
  }
  // The viewport is the one to watch, since its width also shrinks when a scroll bar appears.
  if (watched == VirtualStringTree1->viewport() && event->type() == QEvent::Resize) FitColumns();
  if (watched == VirtualStringTree1 && event->type() == QEvent::Resize) PlaceValueEditor();
  return QWidget::eventFilter(watched, event);
}

int TfrmWatchValues::AddressColumnWidth() const {
  const QFontMetrics fm(VirtualStringTree1->font());
  int widest = fm.horizontalAdvance("Address");
  // The widest sample decides, plus 16 pixels of margin. A new, longer form of address text needs
  // a sample here or it will be cut off.
  for (const char* text : {"Inaccessible", "0x0000.0", "pos: 15, size: 16"})
    widest = std::max(widest, fm.horizontalAdvance(text));
  return widest + 16;
}

void TfrmWatchValues::FitColumns() {
  // Until the user sizes a column, the three share the width: the address
  // column as wide as its longest text, the name and the value the rest.
  if (FColumnsSized) return;
  const int available = VirtualStringTree1->viewport()->width();
  const int address = AddressColumnWidth();
  // With 500 pixels available and 120 for the address, 380 remain: 171 for the name and 209 for
  // the value. At least 160 are shared, so in a narrow window the columns run past the edge.
  const int rest = std::max(160, available - address);
  // Setting a width sends sectionResized at once, and the flag keeps that from looking like the
  // user's own sizing.
  FFittingColumns = true;
  VirtualStringTree1->setColumnWidth(0, rest * 45 / 100);
  VirtualStringTree1->setColumnWidth(1, rest - rest * 45 / 100);
  VirtualStringTree1->setColumnWidth(2, address);
  FFittingColumns = false;
}

void TfrmWatchValues::SearchButtonClick() {
  const auto names = FTree.AssemblerNames();
  const QString text = SearchBox->text();
  for (size_t i = 0; i < names.size(); ++i)
    if (Q(names[i]) == text) {
      ComboBox1->setCurrentIndex(static_cast<int>(i));
      // Entry i of AssemblerNames belongs to Variables[i], so the number found serves for the
      // combo box and the entry alike.
      AddWatch(-1, 0, FTree.Variables[i].Entry);
      return;
    }
  // A text that is no known name is dropped.
  SearchBox->clear();
}

// ------------------------------------------------------------------ in-place editor

TVTTxtEdit::TVTTxtEdit(TfrmWatchValues& owner, QWidget* parent) : QLineEdit(parent), FOwner(owner) {}

// Qt handles Tab as a focus change in event(), before keyPressEvent would see it, so the key has
// to be caught here.
bool TVTTxtEdit::event(QEvent* e) {
  // TAB accepts instead of moving the focus.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
    FOwner.AcceptEdit();
    return true;
  }
  return QLineEdit::event(e);
}

void TVTTxtEdit::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      FOwner.AcceptEdit();
      return;
    case Qt::Key_Escape:
      FOwner.CancelEdit();
      return;
    case Qt::Key_Up:
      // Up and Down move the cursor by one character, as Left and Right do; with Shift they extend
      // the selection.
      cursorBackward(e->modifiers() & Qt::ShiftModifier);
      return;
    case Qt::Key_Down:
      cursorForward(e->modifiers() & Qt::ShiftModifier);
      return;
    default:
      QLineEdit::keyPressEvent(e);
  }
}

void TVTTxtEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Leaving the field accepts the text. FMovingFocus is set while the window itself hides the
  // editor or moves the focus, which would otherwise accept the text unasked or a second time.
  if (!FOwner.FMovingFocus && FOwner.ValueEditor->isVisible()) FOwner.AcceptEdit();
}

void TfrmWatchValues::ShowValueEditor() {
  TWatchNode* node = FocusedNode();
  UpdateActions();
  // Values are edited only while a program is debugged.
  if (!node || !ValuesEditable()) {
    HideValueEditor();
    return;
  }
  // The node must be set before PlaceValueEditor, which does nothing without one. The field does
  // not take the focus here, so Repaint keeps its text current until the user enters it.
  FEditNode = node;
  ValueEdit->setText(Q(FTree.FormatValue(*node->Entry)));
  // A string takes its text in place; other arrays, records and unions
  // show "{...}".
  ValueEdit->setReadOnly(TWatchTree::IsStructured(*node->Entry) && !TWatchTree::IsText(*node->Entry));
  PlaceValueEditor();
  ValueEditor->show();
}

void TfrmWatchValues::PlaceValueEditor() {
  if (!FEditNode) return;
  // The editor is a child of the viewport, so the cell's rectangle can be used as its geometry
  // unchanged.
  const QRect cell = VirtualStringTree1->visualRect(Model->IndexOf(FEditNode, 1));
  if (!cell.isValid()) return;
  // One pixel is added on each side. For a cell 138 wide the editor is 140: the field is 122 wide
  // and the button takes the last 18.
  const QRect r = cell.adjusted(-1, 0, 1, 0);
  ValueEditor->setGeometry(r);
  ValueEdit->setGeometry(1, 2, r.width() - 18, r.height() - 3);
  ValueEditButton->setGeometry(r.width() - 18, 0, 18, r.height());
}

void TfrmWatchValues::HideValueEditor() {
  if (!ValueEditor) return;
  // Hiding takes the focus from the field. The flag keeps focusOutEvent from accepting the text,
  // so whatever was typed is discarded here and not written.
  FMovingFocus = true;
  ValueEditor->hide();
  FMovingFocus = false;
  FEditNode = nullptr;
}

void TfrmWatchValues::ShowError(const TWatchError& error) {
  FDialogs.ShowError(Q(error.Instruction), Q(error.Content), Q(error.Detail));
}

bool TfrmWatchValues::AcceptEdit() {
  TWatchNode* node = FEditNode;
  // With no edit open there is nothing to refuse, so the answer is true.
  if (!node) return true;
  TWatchError error;
  const bool ok = FTree.AcceptEdit(node, A(ValueEdit->text()), error);
  // Set before the error is shown, because the message takes the focus from the field and would
  // start another accept. After an error the editor stays open with the typed text, ready to be
  // corrected.
  FMovingFocus = true;
  if (!ok) {
    ShowError(error);
    ValueEdit->setFocus();
  } else {
    ValueEditor->hide();
    FEditNode = nullptr;
    VirtualStringTree1->setFocus();
  }
  FMovingFocus = false;
  // Other entries may show the same memory, so the whole view is drawn again.
  Repaint();
  return ok;
}

void TfrmWatchValues::CancelEdit() {
  if (!FEditNode) return;
  // The typed text is replaced by the current value and the focus goes back to the tree; the
  // editor itself stays visible.
  ValueEdit->setText(Q(FTree.FormatValue(*FEditNode->Entry)));
  FMovingFocus = true;
  VirtualStringTree1->setFocus();
  FMovingFocus = false;
}

// ------------------------------------------------------------------ Edit Value

void TfrmWatchValues::EditValue() {
  TWatchNode* node = FocusedNode();
  // The first selected row takes precedence over the focused one.
  if (const auto rows = VirtualStringTree1->selectionModel()->selectedRows(); !rows.isEmpty())
    node = Model->Node(rows.front());
  HideValueEditor();
  // An entry without an address has no place to write to, so no dialog opens.
  if (!node || FTree.GetWatchAddress(*node->Entry) < 0) return;
  // The dialog is made once and reused; Prepare sets it up anew for each entry.
  if (!EditDialog) {
    EditDialog = std::make_unique<TfrmEditWatch>(this, FDialogs);
    if (FSettings) {
      platform::TFormStorage storage(*FSettings, "frmEditWatch\\");
      const int left = storage.ReadInteger("frmEditWatch", "Left", -1);
      const int top = storage.ReadInteger("frmEditWatch", "Top", -1);
      // The default -1 stands for no stored position, so the dialog is moved only when both
      // numbers are 0 or more.
      if (left >= 0 && top >= 0) EditDialog->move(left, top);
    }
  }
  TWatchClass& e = *node->Entry;
  const int64_t old = static_cast<int64_t>(FTree.ReadValue(e));
  std::string text;
  if (TWatchTree::IsText(e)) {
    text = FTree.FormatValue(e);
    // FormatValue puts quotes around a text, and the dialog edits it without them.
    if (text.size() >= 2) text = text.substr(1, text.size() - 2);  // the quotes
  }
  EditDialog->Prepare(&e, old, e.Signed != 0, e.Format, text);
  EditDialog->setWindowTitle("Edit Value: " + Q(TWatchTree::DisplayName(e)));
  // When ExecEditDialog is set, it runs in place of the modal exec.
  if (ExecEditDialog) {
    ExecEditDialog(*EditDialog);
  } else {
    EditDialog->exec();
    // The keys go back to the window (without a window manager nobody
    // would give them back).
    window()->activateWindow();
  }
  // The dialog's placement is kept when it closes.
  if (FSettings) {
    platform::TFormStorage storage(*FSettings, "frmEditWatch\\");
    storage.WriteInteger("frmEditWatch", "Left", EditDialog->x());
    storage.WriteInteger("frmEditWatch", "Top", EditDialog->y());
  }
  // Once the debugger stopped, the dialog changes only how the value is
  // shown; a new value is refused.
  const bool refused = !ValuesEditable() && (EditDialog->TextTyped ||
                                             (EditDialog->Result != -1 && EditDialog->Value != old));
  if (refused) {
    // The old number is passed as the new value too, so the chosen representation and sign are
    // applied without a new value.
    if (EditDialog->Result != -1) FTree.ApplyEditResult(node, EditDialog->Result, old, EditDialog->Signed, old);
    ShowNotWritten(e);
  } else if (EditDialog->TextTyped) {
    TWatchError error;
    if (!FTree.WriteText(node, EditDialog->Text, error)) ShowError(error);
    FTree.Changed = true;
  } else {
    FTree.ApplyEditResult(node, EditDialog->Result, EditDialog->Value, EditDialog->Signed, old);
  }
  Repaint();
}

TfrmEditWatch::TfrmEditWatch(QWidget* parent, IDialogs& dialogs) : QDialog(parent), FDialogs(dialogs) {
  setObjectName("frmEditWatch");
  auto* layout = new QVBoxLayout(this);
  JvEdit1 = new QLineEdit("0", this);
  JvEdit1->setObjectName("JvEdit1");
  JvEdit1->setMaxLength(39);
  JvEdit1->setAlignment(Qt::AlignRight);
  layout->addWidget(JvEdit1);
  auto* group = new QGroupBox("Representation", this);
  auto* row = new QHBoxLayout(group);
  RadioGroup1 = new QButtonGroup(this);
  // The position in this list becomes the button's id, which is used as the entry's Format and
  // compared with wfFloat and wfChar. The order must therefore match those constants.
  const char* items[] = {"Dec", "Hex", "Bin", "Float", "Char"};
  for (int i = 0; i < 5; ++i) {
    auto* b = new QRadioButton(items[i], group);
    b->setObjectName(QString("Representation") + items[i]);
    RadioGroup1->addButton(b, i);
    row->addWidget(b);
  }
  RadioGroup1->button(1)->setChecked(true);
  layout->addWidget(group);
  JvXPCheckbox1 = new QCheckBox("Signed", this);
  JvXPCheckbox1->setObjectName("JvXPCheckbox1");
  layout->addWidget(JvXPCheckbox1);
  auto* buttons = new QHBoxLayout;
  AdvGlowButton1 = new QPushButton("OK", this);
  AdvGlowButton2 = new QPushButton("Cancel", this);
  // With autoDefault on, Enter in the field could also press a button, in addition to the
  // returnPressed connection that calls OkClick.
  AdvGlowButton1->setAutoDefault(false);
  AdvGlowButton2->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(AdvGlowButton1);
  buttons->addWidget(AdvGlowButton2);
  layout->addLayout(buttons);
  connect(AdvGlowButton1, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(AdvGlowButton2, &QPushButton::clicked, this, [this] {
    Result = -1;
    reject();
  });
  connect(JvEdit1, &QLineEdit::returnPressed, this, [this] { OkClick(); });
  connect(RadioGroup1, &QButtonGroup::idClicked, this, [this](int id) {
    // A float is shown as signed, so choosing it ticks the box. The signal comes from clicks only,
    // and selecting a button in Prepare does not run this.
    if (id == wfFloat) {
      JvXPCheckbox1->setChecked(true);
      Signed = true;
    }
    ShowValue();
  });
  connect(JvXPCheckbox1, &QCheckBox::clicked, this, [this](bool checked) { Signed = checked; });
}

void TfrmEditWatch::Prepare(const TWatchClass* entry, int64_t value, bool isSigned, int32_t representation,
                            const std::string& text) {
  FEntry = entry;
  FText = text;
  Value = value;
  Signed = isSigned;
  JvXPCheckbox1->setChecked(isSigned);
  // A representation without a button leaves the previous choice in place.
  if (QAbstractButton* b = RadioGroup1->button(representation)) b->setChecked(true);
  // The length limit is set before ShowValue fills the field, and ShowValue reads the radio
  // buttons and check box, so those are set first as well.
  JvEdit1->setMaxLength(entry ? EditWatchMaxLength(*entry) : 39);
  ShowValue();
  Result = -1;
  TextTyped = false;
  Text.clear();
}

void TfrmEditWatch::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowValue();
  JvEdit1->setFocus();
  // Closing the dialog in any way other than OK thus leaves -1, the same result as Cancel.
  Result = -1;
}

bool TfrmEditWatch::EditsText() const {
  // A string counts as text only while "Char" is chosen; in another representation it is treated
  // like other structured values and is read-only.
  return FEntry && TWatchTree::IsText(*FEntry) && RadioGroup1->checkedId() == wfChar;
}

void TfrmEditWatch::ShowValue() {
  if (!FEntry) return;
  // A string shown as characters is edited as its text.
  if (EditsText()) {
    JvEdit1->setReadOnly(false);
    // FShown remembers what was put into the field, so OkClick can tell typed text from untouched
    // text. Changing the representation fills the field again from the stored value and drops what
    // was typed.
    FShown = FText;
    JvEdit1->setText(Q(FShown));
    return;
  }
  JvEdit1->setReadOnly(TWatchTree::IsStructured(*FEntry));
  FShown = EditWatchText(*FEntry, RadioGroup1->checkedId(), Value, JvXPCheckbox1->isChecked());
  JvEdit1->setText(Q(FShown));
}

void TfrmEditWatch::OkClick() {
  Result = -1;
  if (!FEntry) {
    accept();
    return;
  }
  const int32_t rep = RadioGroup1->checkedId();
  if (EditsText()) {
    const std::string typed = platform::QStringToAnsi(JvEdit1->text());
    // Untouched text leaves TextTyped false, so confirming a string unchanged, or only its
    // representation, writes no text.
    if (typed != FShown) {
      Text = typed;
      TextTyped = true;
    }
    Result = rep;
    accept();
    return;
  }
  // The number is read into a copy, and Value takes it over only when reading succeeds. After a
  // failure Result stays -1, as after Cancel.
  int64_t value = Value;
  TWatchError error;
  if (ReadEditWatchText(*FEntry, rep, platform::QStringToAnsi(JvEdit1->text()), FShown, JvXPCheckbox1->isChecked(),
                        value, error)) {
    Value = value;
    Result = rep;
  } else {
    FDialogs.ShowError(Q(error.Instruction), Q(error.Content), Q(error.Detail));
    JvEdit1->setFocus();
    Value = -1;
  }
  accept();
}

}  // namespace qb::ide
