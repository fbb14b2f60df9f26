// The code explorer: groups of the parser's symbols, updated in place.
#include "ide/editor/explorer/code_explorer.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol_utils.h"
#include "ide/editor/control/syn_edit_string_list.h"
#include "ide/editor/explorer/completion_texts.h"
#include "ide/editor/parse/asm_routines.h"
#include "ide/editor/parse/no_emit_compiler.h"
#include "ide/common/tree_routines.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide::editor {

using qb::TSymbol;

namespace {

// The position of a caption is its top-level row in the tree and its case number in
// FillCodeExplorer, so the two must be changed together.
const char* const kGroupCaptions[] = {"Web links", "Image links", "Active Comments", "Include",
                                      "Externs",   "Forwards",    "Symbols",         "Types",
                                      "Globals",   "Functions"};
// Also the row of the error group, which follows the ten fixed ones when there is an error.
constexpr int kGroupCount = 10;
// The row of "Active Comments" above, which ActiveCommentLine searches.
constexpr int kActiveCommentsGroup = 2;

// Leaves out null entries and names beginning with '?'. A symbol with an empty name is not hidden.
bool Hidden(const TSymbol* s) { return s == nullptr || (!s->Name.empty() && s->Name[0] == '?'); }

bool IsInitRoutine(const TSymbol* s) { return s->IntValue() == TNoEmitCompilerQPQB::kInitRoutineValue; }

// A routine without a result type, or with a void one, gets the procedure image.
int RoutineImage(const TSymbol* routine) {
  TSymbol* result = qb::ResultTypeOf(routine);
  return result != nullptr && result->OperandClass != qb::ocVoid ? ciFunction : ciProcedure;
}

int ValueImage(const TSymbol* s) { return qb::IsConstantSymbol(s) ? ciConstant : ciVariable; }

// ByRef is tested first, so a constant passed by reference shows the by-reference image.
int ParameterImage(const TSymbol* p) {
  if (p->ByRef) return ciByRefParameter;
  return qb::IsConstantSymbol(p) ? ciConstant : ciParameter;
}

// The result still belongs to the routine's symbol; null when there is no symbol or no content.
qb::TFuncContent* ContentOf(const TSymbol* routine) {
  TSymbol* holder = qb::RoutineOf(routine);
  return holder != nullptr ? holder->Routine.get() : nullptr;
}

// A missing list gives an empty vector. Null entries are kept, so callers must test each symbol
// before using it.
std::vector<TSymbol*> SymbolsOf(const qb::TMyHashedStringList* list) {
  std::vector<TSymbol*> out;
  if (list != nullptr)
    for (int32_t i = 0; i < list->Count(); ++i) out.push_back(static_cast<TSymbol*>(list->Objects(i)));
  return out;
}

// Painted icons of the explorer's images (only the indexes are fixed).
QList<QIcon> ExplorerImages() {
  struct TPic {
    QColor Color;
    const char* Letter;
  };
  // The position in this table is the image index: seven empty entries fill 0 to 6, so "c" is 7,
  // "v" is 8 and "!" is 16. Inserting an entry would shift the icons after it.
  const TPic pics[] = {{}, {}, {}, {}, {}, {}, {},
                       {QColor(0x80, 0x40, 0x00), "c"}, {QColor(0x00, 0x60, 0xA0), "v"},
                       {QColor(0x30, 0x80, 0x30), "p"}, {QColor(0x90, 0x30, 0x90), "r"},
                       {QColor(0x20, 0x40, 0xC0), "s"}, {QColor(0xC0, 0x40, 0x20), "f"},
                       {QColor(0x60, 0x60, 0x60), "l"}, {QColor(0x00, 0x80, 0x80), "t"},
                       {QColor(0x70, 0x30, 0x10), "a"}, {QColor(0xD0, 0x00, 0x00), "!"}};
  QList<QIcon> icons;
  for (const TPic& pic : pics) {
    if (pic.Letter == nullptr) {
      // An empty icon holds the place, so the later indexes stay right.
      icons.push_back(QIcon());
      continue;
    }
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(pic.Color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(1, 1, 14, 14, 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(pic.Letter));
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    icons.push_back(QIcon(pixmap));
  }
  return icons;
}

// Draws bold the entries the explorer names, with the search-box matches.
class TExplorerDelegate : public TSearchHighlightDelegate {
 public:
  // The lambda looks up SearchText when it is called, so the callback may be set after the
  // delegate is made, and without one the search text is empty.
  TExplorerDelegate(TCodeExplorer* explorer)
      : TSearchHighlightDelegate([explorer] { return explorer->SearchText ? explorer->SearchText() : std::string(); },
                                 explorer),
        FExplorer(explorer) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call comes first because it fills in the option's font, which would otherwise
    // replace the bold one.
    TSearchHighlightDelegate::initStyleOption(option, index);
    // Boldness is worked out anew for each style request and not stored in the node, so a repaint
    // is enough after the caret moves.
    if (FExplorer->IsBoldNode(index)) option->font.setBold(true);
  }

 private:
  TCodeExplorer* FExplorer;
};

}  // namespace

// The in-place update of one fill.
struct TCodeExplorer::TFill {
  TBasicTreeModel* M;

  // Writes one row and returns its index. An existing row with data is changed in place, which
  // keeps its node, and with it the view's expansion and selection; otherwise a node is appended.
  // Callers count rows up from 0 and then trim: with three old rows and two new entries, rows 0
  // and 1 are rewritten and Trim(parent, 2) removes the third.
  QModelIndex Put(const QModelIndex& parent, int row, const std::string& text, TSymbol* symbol,
                  int image) {
    if (row < M->rowCount(parent)) {
      QModelIndex index = M->index(row, 0, parent);
      TBasicNodeData* d = M->NodeData(index);
      if (d != nullptr) {
        d->Text = text;
        d->LinkSymbol(symbol);
        d->ImageIndex = image;
        // The node was changed behind the model's back, so the view has to be told.
        emit M->dataChanged(index, index);
        return index;
      }
      M->RemoveNode(index);
      auto data = std::make_unique<TBasicNodeData>(text, image, nullptr, 0);
      data->LinkSymbol(symbol);
      // A node without data is replaced at the end; rows keep their order
      // because every later row is rewritten or trimmed by the same fill.
      return M->AddNode(parent, std::move(data));
    }
    auto data = std::make_unique<TBasicNodeData>(text, image, nullptr, 0);
    data->LinkSymbol(symbol);
    return M->AddNode(parent, std::move(data));
  }

  // Removes from the end, so the rows that are kept do not change their numbers.
  void Trim(const QModelIndex& parent, int keep) {
    while (M->rowCount(parent) > keep) M->RemoveNode(M->index(M->rowCount(parent) - 1, 0, parent));
  }

  // The caption and image are used when the row is created; a row already there is returned
  // unchanged, with its children.
  QModelIndex Group(int row, const char* caption, int image) {
    if (row < M->rowCount()) return M->index(row, 0);
    return M->AddNode(QModelIndex(), std::make_unique<TBasicNodeData>(caption, image, nullptr, 0));
  }

  // Parameters (and, for group 10, locals, local types and labels) under a
  // routine node.
  void RoutineChildren(const QModelIndex& node, TSymbol* routine, bool full,
                       const TNoEmitCompilerQPQB* parser) {
    // One counter runs through parameters, locals, local types and labels, so they follow each
    // other in that order without gaps. The final trim removes what an earlier, longer list left,
    // and all children when the routine has no content and no labels are added.
    int row = 0;
    if (qb::TFuncContent* content = ContentOf(routine)) {
      if (content->Params)
        for (TSymbol* p : *content->Params)
          if (!Hidden(p)) Put(node, row++, p->Name, p, ParameterImage(p));
      // Without full, just the parameters are listed, as the extern and forward groups need.
      if (full) {
        if (content->Locals)
          for (TSymbol* l : *content->Locals)
            if (!Hidden(l)) Put(node, row++, l->Name, l, ValueImage(l));
        if (content->LocalTypes)
          for (TSymbol* t : *content->LocalTypes)
            if (!Hidden(t)) Put(node, row++, t->Name, t, ciType);
      }
    }
    if (full && parser != nullptr)
      for (TSymbol* label : parser->LabelsOf(routine))
        if (!Hidden(label)) Put(node, row++, label->Name, label, ciLabel);
    Trim(node, row);
  }
};

TCodeExplorer::TCodeExplorer(QWidget* parent) : QTreeView(parent), FModel(new TBasicTreeModel(this)) {
  setObjectName("tvCodeExplorer");
  setHeaderHidden(true);
  FModel->SetImages(ExplorerImages());
  setModel(FModel);
  // Needs this explorer for the search text and for IsBoldNode.
  setItemDelegate(new TExplorerDelegate(this));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without tracking, move events arrive only while a button is down, and the hint in
  // mouseMoveEvent would not follow the pointer.
  setMouseTracking(true);
  // The callback is tested at the click, so it can be set or replaced after construction.
  connect(this, &QTreeView::clicked, this, [this] {
    if (OnTreeClicked) OnTreeClicked();
  });
}

TCodeExplorer::~TCodeExplorer() = default;

// ---------------------------------------------------------------------------
// Links

void TCodeExplorer::CollectLinks(const TSynEditStringList& lines) {
  // The lists own the link symbols, and the links of the previous text are dropped before the new
  // scan.
  for (auto* list : {&FWebLinks, &FImageLinks, &FActiveCommentLinks})
    while (!list->empty()) list->pop_back();
  qb::TSynVBSyn scanner;
  for (int i = 0; i < lines.Count(); ++i) {
    scanner.BeginLine(lines.Get(i), i + 1);
    while (!scanner.AtLineEnd()) {
      const int kind = scanner.TokenKind();
      // Stays null for other kinds of token, which are passed over.
      std::vector<std::unique_ptr<TSymbol>>* target = nullptr;
      if (kind == qb::tkHttp) target = &FWebLinks;
      else if (kind == qb::tkImg) target = &FImageLinks;
      else if (kind == qb::tkAC) target = &FActiveCommentLinks;
      if (target != nullptr) {
        auto link = std::make_unique<TSymbol>();
        link->Name = scanner.TokenText();
        link->Line = i + 1;
        link->Column = scanner.TokenStart() + 1;
        target->push_back(std::move(link));
      }
      scanner.NextToken();
    }
  }
}

// ---------------------------------------------------------------------------
// Fills

void TCodeExplorer::FillCodeExplorer(TNoEmitCompilerQPQB& parser, const TSynEditStringList& lines,
                                     TSymbol* errorSymbol, int32_t errorCount) {
  // Must run before the groups are filled, since the first three are built from the lists it
  // makes.
  CollectLinks(lines);
  FModuleName = parser.ModuleName();
  FModuleEndLine = parser.ModuleEndLine();

  // Code assistant texts.
  const std::vector<TSymbol*> globals = SymbolsOf(parser.Globals.get());
  const std::vector<TSymbol*> routines = SymbolsOf(parser.Routines.get());
  const std::vector<TSymbol*> types = SymbolsOf(parser.Types.get());
  // The completion texts are set on the same symbols that the tree rows link to below.
  qb::BuildCompletionTexts(&globals, &routines, &types);
  BuildUnitCompletionTexts(parser.ExternalVariables.get());
  BuildUnitCompletionTexts(parser.ExternalRoutines.get());
  BuildUnitCompletionTexts(parser.UsedModules.get());
  const qb::TMyHashedStringList& aliases = parser.SymbolAliases();
  for (int32_t i = 0; i < aliases.Count(); ++i) {
    auto* alias = static_cast<TSymbol*>(aliases.Objects(i));
    // Aliases and their values are two parallel lists matched by index. The size test covers an
    // alias without a value, whose completion text is then left alone.
    if (alias != nullptr && static_cast<size_t>(i) < parser.AliasValues().size())
      alias->CompletionText = AliasCompletionText(alias->Name, parser.AliasValues()[i]);
  }

  // The fill changes many rows one by one, so painting is held back until the tree is complete. It
  // must be switched on again on every way out.
  setUpdatesEnabled(false);
  TFill fill{FModel};
  for (int group = 0; group < kGroupCount; ++group) {
    const QModelIndex node = fill.Group(group, kGroupCaptions[group], -1);
    int row = 0;
    // Writes the next row of the current group; the counter then tells the final trim how many
    // rows to keep.
    auto put = [&](TSymbol* s, int image) { return fill.Put(node, row++, s->Name, s, image); };
    switch (group) {
      case 0:
        // These entries have no children, and trimming to 0 removes any that the reused row still
        // has.
        for (const auto& l : FWebLinks) fill.Trim(put(l.get(), ciType), 0);
        break;
      case 1:
        for (const auto& l : FImageLinks) fill.Trim(put(l.get(), ciLabel), 0);
        break;
      case 2:
        for (const auto& l : FActiveCommentLinks) fill.Trim(put(l.get(), ciByRefParameter), 0);
        break;
      case 3:
        for (TSymbol* s : SymbolsOf(parser.UsedModules.get()))
          if (s != nullptr) fill.Trim(put(s, ciParameter), 0);
        break;
      case 4:
      case 5: {
        // Externs and forwards share this code but differ in source lists and filter: a symbol
        // whose LastRecord is 1 is shown under forwards and skipped under externs, and any other
        // value the reverse.
        const bool forwards = group == 5;
        auto values = SymbolsOf(forwards ? parser.ForwardData.get() : parser.ExternalVariables.get());
        auto calls = SymbolsOf(forwards ? parser.ForwardRoutines.get() : parser.ExternalRoutines.get());
        for (TSymbol* s : values) {
          if (Hidden(s) || (s->LastRecord == 1) != forwards) continue;
          // Values come before routines in the same group, so this row may have held a routine in
          // the last fill. Its old parameters have to go.
          fill.Trim(put(s, ValueImage(s)), 0);
        }
        for (TSymbol* r : calls) {
          if (Hidden(r) || (r->LastRecord == 1) != forwards) continue;
          // Shows the parameters alone; locals and labels are listed for the module's own routines
          // in group 9.
          fill.RoutineChildren(put(r, RoutineImage(r)), r, false, nullptr);
        }
        break;
      }
      // The row shows the alias name. Its value went into the completion text above.
      case 6:
        for (int32_t i = 0; i < aliases.Count(); ++i)
          if (auto* s = static_cast<TSymbol*>(aliases.Objects(i))) fill.Trim(put(s, ciConstant), 0);
        break;
      case 7:
        for (TSymbol* s : types)
          if (s != nullptr) fill.Trim(put(s, ciType), 0);
        break;
      case 8:
        for (TSymbol* s : globals)
          if (!Hidden(s)) fill.Trim(put(s, ValueImage(s)), 0);
        break;
      case 9:
        for (TSymbol* r : routines) {
          // The counter does not move for skipped routines, so no empty row is left for them.
          if (Hidden(r) || IsInitRoutine(r)) continue;
          // Passing the parser as well adds the labels, which come from it and not from the
          // routine's content.
          fill.RoutineChildren(put(r, RoutineImage(r)), r, true, &parser);
        }
        break;
    }
    // Removes the rows left from a longer earlier fill. A group with no entries keeps its caption
    // row.
    fill.Trim(node, row);
  }
  // Group 11.
  if (errorCount < 1 || errorSymbol == nullptr) {
    // Cuts the top level back to the ten fixed groups, which removes an error group shown before.
    fill.Trim(QModelIndex(), kGroupCount);
  } else {
    // Row 10, directly after the fixed groups 0 to 9, which the loop has already created. Going
    // earlier would append it in the wrong place.
    const QModelIndex node = fill.Group(kGroupCount, "Error", ciErrorGroup);
    fill.Put(node, 0, errorSymbol->Name, errorSymbol, ciParameter);
    // One error symbol is shown, however large the count is.
    fill.Trim(node, 1);
    fill.Trim(QModelIndex(), kGroupCount + 1);
  }
  setUpdatesEnabled(true);
}

void TCodeExplorer::FillAsmExplorer(const TAsmContainer& routines) {
  setUpdatesEnabled(false);
  // Starts from an empty tree instead of updating in place, so expansion and selection are not
  // kept. The routines stand at the top level without groups, and GotoCodeExplorerNode treats such
  // rows separately.
  FModel->Clear();
  for (int32_t i = 0; i < routines.Count(); ++i) {
    auto data = std::make_unique<TBasicNodeData>(routines.Names(i), ciAsmRoutine, nullptr, 0);
    data->LinkSymbol(routines.Symbols(i));
    FModel->AddNode(QModelIndex(), std::move(data));
  }
  setUpdatesEnabled(true);
}

int32_t TCodeExplorer::ActiveCommentLine(const std::string& name) const {
  // The tree may be empty or have too few rows before the first full fill.
  if (FModel->rowCount() <= kActiveCommentsGroup) return -1;
  const QModelIndex group = FModel->index(kActiveCommentsGroup, 0);
  // The rows carry the whole token text, so the prefix has to be put before the name.
  const std::string caption = "ac:" + name;
  for (int row = 0; row < FModel->rowCount(group); ++row) {
    TBasicNodeData* d = FModel->NodeData(FModel->index(row, 0, group));
    if (d != nullptr && d->Text == caption && d->LinkedSymbol() != nullptr)
      return d->LinkedSymbol()->Line - 1;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Copying

namespace {
// A top-level row is level 0, an entry in a group 1 and a routine's parameter 2.
int LevelOf(QModelIndex index) {
  int level = 0;
  while (index.parent().isValid()) {
    index = index.parent();
    ++level;
  }
  return level;
}

// Writes the node first and then its children one tab deeper, each on a line ended by CR LF. A
// node without data still gives a line, holding just its tabs.
void AppendSubtree(const TBasicTreeModel* model, const QModelIndex& index, int level, std::string& out) {
  TBasicNodeData* d = model->NodeData(index);
  out.append(static_cast<size_t>(level), '\t');
  out += d != nullptr ? d->Text : std::string();
  out += "\r\n";
  for (int row = 0; row < model->rowCount(index); ++row)
    AppendSubtree(model, model->index(row, 0, index), level + 1, out);
}
}  // namespace

// Indents by the depth in the whole tree, not from the copied node: a parameter copied alone still
// has two tabs in front. An invalid index gives empty text.
std::string TCodeExplorer::SubtreeText(const QModelIndex& index) const {
  std::string out;
  if (index.isValid()) AppendSubtree(FModel, index, LevelOf(index), out);
  return out;
}

std::string TCodeExplorer::AllSubtreesText() const {
  std::string out;
  for (int row = 0; row < FModel->rowCount(); ++row) out += SubtreeText(FModel->index(row, 0));
  return out;
}

// Copies the current row with everything below it, whether expanded or not, and leaves the
// clipboard alone when there is no current row.
void TCodeExplorer::CopySelectedNode() {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return;
  // The node texts are ANSI strings and have to be converted for Qt.
  QApplication::clipboard()->setText(platform::AnsiToQString(SubtreeText(index)));
}

void TCodeExplorer::CopyToClipboard() {
  QApplication::clipboard()->setText(platform::AnsiToQString(AllSubtreesText()));
}

// ---------------------------------------------------------------------------
// Going to a node

void TCodeExplorer::CETreeDblClicked() {
  // Has to come before the jump, while the editor is still at the place to return to.
  if (OnPushNavigationPoint) OnPushNavigationPoint();
  GotoCodeExplorerNode();
}

void TCodeExplorer::GotoCodeExplorerNode() {
  try {
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return;
    TBasicNodeData* d = FModel->NodeData(index);
    TSymbol* symbol = d != nullptr ? d->LinkedSymbol() : nullptr;
    // Rows without a symbol, such as the fixed groups, stop here, before the expansion is toggled.
    if (symbol == nullptr) return;
    setExpanded(index, !isExpanded(index));
    // A row with a parent is an entry of a group or something inside a routine. Rows without one
    // that reach this point, such as the assembler routines, go to the last branch.
    if (index.parent().isValid()) {
      // File names are compared without their directories. A symbol with no source file counts as
      // part of the current page, and so does a file of the same name in another directory.
      if (!symbol->SourceFile.empty() &&
          !platform::AnsiSameText(platform::ExtractFileName(symbol->SourceFile),
                                  platform::ExtractFileName(FPageFileName))) {
        if (OnSelectSourceText) OnSelectSourceText(symbol->SourceFile, symbol->Line, symbol->Column);
      } else if (OnGotoEditorLine) {
        OnGotoEditorLine(symbol->Line, symbol->Column, false);
      }
    } else if (OnGotoEditorLine) {
      // The last argument is true just for top-level rows; entries below a group pass false.
      OnGotoEditorLine(symbol->Line, symbol->Column, true);
    }
  } catch (...) {
    // Going to a node never fails loudly (a file that cannot be opened).
  }
}

// Return and Enter go to the current row by the same path as a double click, including the
// navigation point. Other keys keep the tree's own handling.
void TCodeExplorer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    const QModelIndex index = currentIndex();
    if (index.isValid() && !isExpanded(index)) expand(index);
    CETreeDblClicked();
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TCodeExplorer::mouseDoubleClickEvent(QMouseEvent* event) {
  // The row is taken from the mouse position, and a double click on empty space is left to the
  // tree.
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) {
    QTreeView::mouseDoubleClickEvent(event);
    return;
  }
  // GotoCodeExplorerNode works on the current row, so the clicked one has to be made current
  // first. The tree's own handler is not called for it, since that would toggle the expansion a
  // second time.
  setCurrentIndex(index);
  CETreeDblClicked();
  event->accept();
}

void TCodeExplorer::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  ShowSymbolTreeHint(this, at.x(), at.y(), FHintX, FHintY);
  QTreeView::mouseMoveEvent(event);
}

// ---------------------------------------------------------------------------
// Bold entries

void TCodeExplorer::SetCaret(int32_t line, int32_t column) {
  // Called with an unchanged position, it costs no repaint. Otherwise the whole viewport is
  // redrawn, because any visible row may gain or lose its bold font.
  if (line == FCaretLine && column == FCaretColumn) return;
  FCaretLine = line;
  FCaretColumn = column;
  viewport()->update();
}

bool TCodeExplorer::IsBoldNode(const QModelIndex& index) const {
  TBasicNodeData* d = FModel->NodeData(index);
  TSymbol* s = d != nullptr ? d->LinkedSymbol() : nullptr;
  // Without a page name no file can be matched, so nothing is bold.
  if (s == nullptr || FPageFileName.empty()) return false;
  // Compares names without directories, so entries from included files are not marked by a caret
  // that happens to be on the same line number.
  if (!platform::AnsiSameText(platform::ExtractFileName(s->SourceFile),
                              platform::ExtractFileName(FPageFileName)))
    return false;
  const bool routine = s->Kind == qb::skFunction || (s->Kind == 0 && s->TypeCode == qb::tcRoutine);
  // A routine is bold while the caret is on any of its lines, the first and last included,
  // whatever the column.
  if (routine) return FCaretLine >= s->Line && FCaretLine <= s->EndLine;
  // Other symbols need the caret on their name: "count" at column 5 covers columns 5 to 9, and
  // column 10, just after it, no longer counts.
  return FCaretLine == s->Line && FCaretColumn >= s->Column &&
         FCaretColumn <= s->Column + static_cast<int32_t>(s->Name.size()) - 1;
}

}  // namespace qb::ide::editor
