/*
 * Provides a dialog that composes a variable declaration, a sortable routine list and a window
 * that writes an interrupt routine into the source. They reach the rest of the program through
 * callbacks, such as TypeProvider for type names, OnRoutineSelected for jumps and ActivePage for
 * the page to edit. The routine list rebuilds its model from FRoutines, so RefreshTree has to
 * follow a change there before the tree shows it. The interrupt window makes all its checks before
 * the first edit, so a refused entry leaves the text as it was.
 */
#include "ide/editor/tools/insight/insight_windows.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "ide/common/dialogs.h"
#include "ide/common/search_edit.h"
#include "compiler/frontend/keywords.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/page/page_parser.h"
#include "ide/editor/parse/no_emit_compiler.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::insight {

using platform::AnsiToQString;
using platform::QStringToAnsi;
using platform::Trim;

// ---------------------------------------------------------------------------
// TfrmDeclVarDlg

TfrmDeclVarDlg::TfrmDeclVarDlg(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("frmDeclVarDlg");
  setWindowTitle("Declare Local Variable");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Variable name"), 0, 0);
  lblName = new QLabel(this);
  lblName->setObjectName("lblName");
  grid->addWidget(lblName, 0, 1);
  grid->addWidget(new QLabel("Type:"), 1, 0);
  cbType = new QComboBox(this);
  cbType->setObjectName("cbType");
  cbType->setEditable(true);
  // Prepare cuts the list back to its first kBuiltinTypes entries, so that constant has to match
  // the number of names here.
  cbType->addItems({"bit", "byte", "char", "short", "word", "integer", "longword", "longint", "float", "double"});
  cbType->setCurrentText("integer");
  grid->addWidget(cbType, 1, 1);
  chArray = new QCheckBox("&array", this);
  chArray->setObjectName("chArray");
  grid->addWidget(chArray, 2, 0);
  auto* dimRow = new QHBoxLayout;
  dimRow->addWidget(new QLabel("Dimension:"));
  edDimension = new QLineEdit("0", this);
  edDimension->setObjectName("edDimension");
  // Starts disabled like the unticked box; the toggled signal below keeps the two in step.
  edDimension->setEnabled(false);
  dimRow->addWidget(edDimension);
  grid->addLayout(dimRow, 2, 1);
  chVolatile = new QCheckBox("&volatile", this);
  chVolatile->setObjectName("chVolatile");
  grid->addWidget(chVolatile, 3, 0);
  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton("O&k", this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnCancel->setObjectName("btnCancel");
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 4, 0, 1, 2);
  connect(chArray, &QCheckBox::toggled, edDimension, &QLineEdit::setEnabled);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  cbType->installEventFilter(this);
  edDimension->installEventFilter(this);
}

bool TfrmDeclVarDlg::eventFilter(QObject* watched, QEvent* event) {
  // Return in the type or dimension field accepts the dialog. The key is consumed so that the
  // field does not act on it as well.
  if (event->type() == QEvent::KeyPress && (watched == cbType || watched == edDimension)) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Sets the dialog up for one word and should run before it is shown. The provider's types are
// fetched anew on each call, behind the built-in ones.
void TfrmDeclVarDlg::Prepare(const std::string& word, const std::string& presetType) {
  lblName->setText(AnsiToQString(word));
  // Saved first, because removing and adding entries can change the combo box's text. Without a
  // preset, the type used last is offered again.
  QString text = cbType->currentText();
  while (cbType->count() > kBuiltinTypes) cbType->removeItem(cbType->count() - 1);
  if (TypeProvider) cbType->addItems(TypeProvider());
  if (!presetType.empty()) text = AnsiToQString(presetType);
  if (text.isEmpty()) text = "integer";
  cbType->setCurrentText(text);
}

// For "x" with type "byte", array ticked, dimension 8 and volatile ticked, this gives "dim x as
// byte[8] volatile " with a space at the end. The type and dimension go in as typed, without a
// check.
std::string TfrmDeclVarDlg::ComposeDeclaration(const std::string& name) const {
  std::string text = "dim " + name + " as " + QStringToAnsi(cbType->currentText());
  if (chArray->isChecked()) text += "[" + QStringToAnsi(edDimension->text()) + "]";
  if (chVolatile->isChecked()) text += " volatile ";
  return text;
}

// ---------------------------------------------------------------------------
// TfrmProceduresList

QModelIndex TRoutineModel::index(int row, int column, const QModelIndex& parent) const {
  // Column 1 is made from the index of column 0 with the same internal pointer, so both columns of
  // a row lead to the same node.
  if (column == 1 && !parent.isValid()) {
    QModelIndex first = TBasicTreeModel::index(row, 0, parent);
    return first.isValid() ? createIndex(row, 1, first.internalPointer()) : QModelIndex();
  }
  return TBasicTreeModel::index(row, column, parent);
}

int TRoutineModel::columnCount(const QModelIndex&) const { return 2; }

QVariant TRoutineModel::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid()) return {};
  // The name column shows what the base class has for its single column 0, which is why the index
  // is rebuilt with column 0.
  if (idx.column() == 1) return TBasicTreeModel::data(createIndex(idx.row(), 0, idx.internalPointer()), role);
  if (role == NodeDataRole) return TBasicTreeModel::data(idx, role);
  TBasicNodeData* d = NodeData(idx);
  if (!d) return {};
  // Column 0 shows the line number, which RefreshTree has stored in the node's Tag.
  if (role == Qt::DisplayRole) return QString::number(d->Tag);
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant TRoutineModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return section == 0 ? "Line" : "Name";
  if (role == Qt::ToolTipRole) return section == 0 ? "Sort routines  by line" : "Sort routines by name";
  return {};
}

TfrmProceduresList::TfrmProceduresList(QWidget* parent) : QWidget(parent) {
  setObjectName("frmProceduresList");
  setWindowTitle("Routine List");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(this);
  panel->setObjectName("AdvPanel1");
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(2, 2, 2, 2);
  RoutineListTree = new QTreeView(this);
  RoutineListTree->setObjectName("RoutineListTree");
  // The tree is the model's parent and deletes it along with itself.
  Model = new TRoutineModel(RoutineListTree);
  RoutineListTree->setModel(Model);
  RoutineListTree->setRootIsDecorated(false);
  RoutineListTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  RoutineListTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  RoutineListTree->header()->setSectionsClickable(true);
  RoutineListTree->header()->setSortIndicatorShown(true);
  RoutineListTree->installEventFilter(this);
  SearchBox = TSearchEdit::CreateFor(this, true, "Search proceure list", RoutineListTree, panel);
  lay->addWidget(panel);
  lay->addWidget(RoutineListTree);
  connect(RoutineListTree->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
  connect(RoutineListTree, &QTreeView::doubleClicked, this, [this] {
    // Runs before the caret moves, so the callback still finds the position the jump starts from.
    if (OnBeforeJump) OnBeforeJump();
    GotoSelectedRoutine();
  });
}

void TfrmProceduresList::Clear() {
  // The entries and the model are emptied together; otherwise the next refresh would bring the old
  // routines back.
  FRoutines.Clear();
  Model->Clear();
}

void TfrmProceduresList::RefreshTree() {
  // Sorts pointers into FRoutines rather than copies; they hold only as long as the entries do not
  // change, which is the length of this method.
  std::vector<const TRoutineEntry*> order;
  for (const TRoutineEntry& e : FRoutines.Entries()) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [this](const TRoutineEntry* a, const TRoutineEntry* b) {
    int c = CompareRoutines(*a, *b, FSortColumn);
    // Descending order turns the comparison round instead of reversing the result, so with the
    // stable sort equal routines keep their order from FRoutines in both directions.
    return FAscending ? c < 0 : c > 0;
  });
  // Painting is held back while the model is emptied and refilled, and must be switched on again
  // below.
  RoutineListTree->setUpdatesEnabled(false);
  Model->Clear();
  for (const TRoutineEntry* e : order) {
    TSymbol* result = e->Symbol ? e->Symbol->BaseType : nullptr;
    // Image 11 marks a routine whose result type is void. All others get 12, including entries
    // without a symbol or a result type.
    int image = result && result->TypeCode == tcVoid ? 11 : 12;
    auto data = std::make_unique<TBasicNodeData>(e->Name, image, e->Symbol, 0);
    // GotoSelectedRoutine takes its line and column from this link, so an entry without a symbol
    // has no place to jump to from here.
    if (e->Symbol) data->LinkSymbol(e->Symbol);
    data->Tag = e->StartLine;
    Model->AddNode(QModelIndex(), std::move(data));
  }
  RoutineListTree->setUpdatesEnabled(true);
}

// Any column but 1 sorts by line. FHeaderAscending holds the direction for the next click and
// flips after each one, whichever column was clicked; FAscending keeps the direction in use, so a
// later RefreshTree does not change the order.
void TfrmProceduresList::SortByColumn(int column) {
  FSortColumn = column == 1 ? 1 : 0;
  FAscending = FHeaderAscending;
  RoutineListTree->header()->setSortIndicator(FSortColumn, FAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  RefreshTree();
  FHeaderAscending = !FHeaderAscending;
}

QStringList TfrmProceduresList::ShownNames() const {
  QStringList names;
  // Reads the model from top to bottom, so the names come in the current sort order.
  for (int r = 0; r < Model->rowCount(); ++r) names << Model->index(r, 1).data().toString();
  return names;
}

void TfrmProceduresList::GotoSelectedRoutine() {
  QModelIndexList rows = RoutineListTree->selectionModel()->selectedRows();
  // Nothing selected means nothing to do; this can happen when Return is pressed in an empty list.
  if (rows.isEmpty()) return;
  // The row is looked up again in column 0 to reach its node data.
  TBasicNodeData* d = Model->NodeData(Model->index(rows.first().row(), 0));
  TSymbol* s = d ? d->LinkedSymbol() : nullptr;
  if (s && OnRoutineSelected) OnRoutineSelected("", s->Line, s->Column);
}

bool TfrmProceduresList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RoutineListTree && event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    // Return does the same as a double click, including the call before the jump.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (OnBeforeJump) OnBeforeJump();
      GotoSelectedRoutine();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// TfrmInterruptAssistantAVR

TfrmInterruptAssistantAVR::TfrmInterruptAssistantAVR(IDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), FDialogs(dialogs) {
  setObjectName("frmInterruptAssistantAVR");
  setWindowTitle("Interrupt Assistant");
  auto* lay = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  lblVoid = new QLabel("sub procedure", this);
  lblVoid->setObjectName("lblVoid");
  edHandlerName = new QLineEdit(this);
  edHandlerName->setObjectName("edHandlerName");
  edHandlerName->setToolTip("Interrupt handler name");
  lblIV = new QLabel("iv", this);
  lblIV->setObjectName("lblIV");
  cbIVT = new QComboBox(this);
  cbIVT->setObjectName("cbIVT");
  cbIVT->setToolTip("Interrupt request number");
  cbIVT->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  lblILevel = new QLabel("ilevel", this);
  lblILevel->setObjectName("lblILevel");
  cbILevel = new QComboBox(this);
  cbILevel->setObjectName("cbILevel");
  cbILevel->setToolTip("Interrupt priority level");
  cbILevel->addItems({"1", "2", "3", "4", "5", "6", "7"});
  cbILevel->setCurrentText("7");
  lblICS = new QLabel("ics", this);
  lblICS->setObjectName("lblICS");
  cbICS = new QComboBox(this);
  cbICS->setObjectName("cbICS");
  cbICS->setToolTip("Shadow register set priority level");
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  // The order of this list is the order on the screen, where the fields read like the heading of
  // the routine.
  for (QWidget* w : std::initializer_list<QWidget*>{lblVoid, edHandlerName, lblIV, cbIVT, lblILevel, cbILevel,
                                                    lblICS, cbICS, btnOK})
    row->addWidget(w);
  lay->addLayout(row);
  auto* info = new QHBoxLayout;
  lblGeneralInfo = new QLabel("Set ISR name and select Interrupt Vector address.", this);
  lblGeneralInfo->setObjectName("lblGeneralInfo");
  lblGeneralInfo->setAlignment(Qt::AlignCenter);
  btnChange = new QPushButton("Change", this);
  btnChange->setObjectName("btnChange");
  info->addWidget(lblGeneralInfo, 1);
  info->addWidget(btnChange);
  lay->addLayout(info);
  // The AVR variant: no priority level, context saving "AUTO" or "OFF".
  lblILevel->setEnabled(false);
  lblILevel->hide();
  cbILevel->setEnabled(false);
  cbILevel->hide();
  cbICS->addItems({"AUTO", "OFF"});
  cbICS->setCurrentIndex(0);
  btnChange->setEnabled(false);
  btnChange->hide();
  connect(btnOK, &QPushButton::clicked, this, &TfrmInterruptAssistantAVR::btnOKClick);
}

void TfrmInterruptAssistantAVR::ClearVectors() { cbIVT->clear(); }

void TfrmInterruptAssistantAVR::AddVector(const TSymbol* symbol) {
  std::string entry = VectorEntryOf(symbol);
  // Symbols that give no vector entry are skipped, and so are entries already listed, so the same
  // symbol can be added twice without harm.
  if (entry.empty() || cbIVT->findText(AnsiToQString(entry)) >= 0) return;
  cbIVT->addItem(AnsiToQString(entry));
}

QStringList TfrmInterruptAssistantAVR::Vectors() const {
  QStringList out;
  for (int i = 0; i < cbIVT->count(); ++i) out << cbIVT->itemText(i);
  return out;
}

void TfrmInterruptAssistantAVR::showEvent(QShowEvent* event) {
  // A box without a choice gets its first entry, while an earlier choice is kept when the window
  // opens again.
  for (QComboBox* c : {cbIVT, cbILevel, cbICS})
    if (c->isEnabled() && c->count() > 0 && c->currentIndex() < 0) c->setCurrentIndex(0);
  QWidget::showEvent(event);
}

void TfrmInterruptAssistantAVR::CloseToOwner() {
  close();
  // The main window takes the keys again (without a window manager nobody
  // would give them back).
  if (parentWidget() && parentWidget()->window()->isVisible()) parentWidget()->window()->activateWindow();
}

void TfrmInterruptAssistantAVR::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    CloseToOwner();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return works like the OK button from any field that leaves the key to the window.
    btnOKClick();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Validates the input, then writes the routine. A failed check shows its message and returns with
// the window still open, so the entries can be corrected.
void TfrmInterruptAssistantAVR::btnOKClick() {
  const std::string typed = QStringToAnsi(edHandlerName->text());
  if (Trim(typed).empty()) {
    FDialogs.ShowError("Interrupt handler name is not specified.", "", "");
    return;
  }
  // The routine is declared under this name: it must be one, and one that
  // no keyword and no declaration of the unit takes already.
  std::string name;
  // Returns the reason the name is refused, or an empty text, and puts the name to use into the
  // second argument.
  std::string problem = HandlerNameProblem(typed, name);
  // Null when there is no callback or no page. The search for an existing declaration is then
  // skipped, and the window closes further down without an edit.
  editor::TfrmEditor* page = ActivePage ? ActivePage() : nullptr;
  if (problem.empty()) {
    const TKeywordEntry* keyword = FindKeyword(name);
    // Only entries of kind tkKey are refused; other names in the keyword table pass this test.
    if (keyword && keyword->Kind == tkKey)
      problem = "\"" + name + "\" is a reserved word of the language.";
    else if (page && DeclaredInPage(*page, name))
      problem = "\"" + name + "\" is declared in this unit already.";
  }
  if (!problem.empty()) {
    FDialogs.ShowError("Interrupt handler name is not valid.", AnsiToQString(problem), "");
    return;
  }
  // From here on the normalized form is used, and it is what goes into the routine's heading.
  name = NormalizeHandlerName(name);
  // Vector, level and context saving are required only while their box is enabled, so the disabled
  // level is not asked for.
  if (cbIVT->isEnabled() && cbIVT->currentText().isEmpty()) {
    FDialogs.ShowError("Interrupt vector number is not specified.", "", "");
    return;
  }
  if (cbILevel->isEnabled() && cbILevel->currentText().isEmpty()) {
    FDialogs.ShowError("Interrupt level is not specified.", "", "");
    return;
  }
  if (cbICS->isEnabled() && cbICS->currentText().isEmpty()) {
    FDialogs.ShowError("Interrupt context saving method is not specified.", "", "");
    return;
  }
  if (!page || !page->SrcEditor) {
    CloseToOwner();
    return;
  }
  if (platform::ExtractFileExt(page->FileName) != ".qbas") {
    FDialogs.ShowError("Code must be placed in source file (*.qbas)", "", "");
    return;
  }
  // Whole lines at a line boundary, outside every routine: the caret's
  // line (or the routine around it) stays as it was.
  editor::TSynEdit& ed = *page->SrcEditor;
  // A snapshot of the text before the edit. The position of the heading is worked out from it
  // further down, after the editor's own lines have changed.
  std::vector<std::string> lines;
  for (int i = 0; i < ed.Lines().Count(); ++i) lines.push_back(ed.Lines().Get(i));
  // CaretY counts from 1, but the lines here count from 0, as does the result: the index of the
  // line before which the routine goes.
  const int32_t at = InterruptRoutineLine(lines, ed.CaretY() - 1);
  const std::string routine =
      InterruptRoutineText(name, QStringToAnsi(cbIVT->currentText()), QStringToAnsi(cbICS->currentText()));
  editor::TBufferCoord place{1, at + 1};
  std::string text = routine + "\r\n";
  if (at >= static_cast<int32_t>(lines.size())) {
    // After the last line: a line break ends that line first.
    const int last = static_cast<int>(lines.size());
    place = {last > 0 ? static_cast<int>(lines.back().size()) + 1 : 1, std::max(last, 1)};
    text = (last > 0 ? "\r\n" : "") + routine;
  }
  // Groups the edit so that one undo takes the whole routine out again.
  ed.BeginUndoBlock();
  // Start and end of the block are the same, so SetSelText inserts without replacing anything.
  ed.SetCaretAndBlock(place, place, place);
  ed.SetSelText(text);
  ed.EndUndoBlock();
  // The caret at the end of the routine's heading, where its body begins.
  const int heading = at >= static_cast<int32_t>(lines.size()) ? static_cast<int>(lines.size()) + 1 : at + 1;
  // The heading's number counts from 1 and Get counts from 0. One past the line's length puts the
  // caret behind its last character.
  ed.SetCaretXY({static_cast<int>(ed.Lines().Get(heading - 1).size()) + 1, heading});
  CloseToOwner();
}

bool TfrmInterruptAssistantAVR::DeclaredInPage(editor::TfrmEditor& page, const std::string& name) {
  // The page's own parse of its text as it is now.
  page.Parsed = false;
  // Called directly rather than left to the timer, so the name is compared with the declarations
  // of the current text and not with those of an earlier parse.
  page.Timer1Timer();
  editor::TPageParser* parser = page.Parser();
  // Without a parser or its compiler there is nothing to compare with, and the name counts as not
  // declared.
  if (!parser || !parser->Compiler()) return false;
  // Any of the three lists may be missing, which the loop condition covers, and an entry may have
  // no symbol. Names are compared without regard to case, so "Timer" is found when "TIMER" is
  // declared.
  const auto& compiler = *parser->Compiler();
  // Its variables and constants, routines and types.
  for (const auto* list : {compiler.Globals.get(), compiler.Routines.get(), compiler.Types.get()})
    for (int32_t i = 0; list && i < list->Count(); ++i)
      if (const auto* symbol = static_cast<const TSymbol*>(list->Objects(i));
          symbol && platform::AnsiSameText(symbol->Name, name))
        return true;
  return false;
}

}  // namespace qb::ide::insight
