/*
 * Implements the core of a text editor control: caret, selection, scrolling, word wrap, text
 * replacement with its undo records, and the upkeep of marks, fold regions and highlighter states.
 * Caret and block points name rows, which leave out lines hidden by collapsed regions; RowToLine
 * and LineToRow convert them to buffer lines, and the line list itself counts from 0. Edits go
 * into the line list, whose callbacks rescan the highlighter, recut wrapped rows and invalidate
 * what changed. Status, caret and scroll bar updates gather between LockPainting and
 * UnlockPainting and are delivered when the outermost lock ends.
 */
#include "ide/editor/control/syn_edit.h"

#include <algorithm>
#include <climits>

#include "ide/editor/control/syn_edit_text.h"
#include "platform/synhighlighter.h"

namespace qb::ide::editor {

TCustomSynEdit::TCustomSynEdit() : lines_(std::make_unique<TSynEditStringList>()) {
  lines_->OnChanging = [this] { linesChanging_ = true; };
  lines_->OnChange = [this] { LineListChanged(); };
  lines_->OnCleared = [this] { LinesClearedHandler(); };
  lines_->OnDeleted = [this](int index, int count) { LinesDeletedHandler(index, count); };
  lines_->OnInserted = [this](int index, int count) { LinesInsertedHandler(index, count); };
  lines_->OnPutted = [this](int index, int) { LinesPuttedHandler(index); };
  undoList_.Editor = this;
  redoList_.Editor = this;
  undoList_.OnAddedUndo = [this](TSynEditUndoList& list, const TSynEditUndoItem* item) {
    UndoAddedHandler(list, item);
  };
  // Both lists share one handler, copied here, so the undo list's callback has to be assigned
  // first. The list passed as argument tells the handler which of the two grew.
  redoList_.OnAddedUndo = undoList_.OnAddedUndo;
  keystrokes_.ResetDefaults();
}

TCustomSynEdit::~TCustomSynEdit() {
  // Signs off from the search engine, so that it does not keep a pointer to a destroyed control.
  // The plug-ins are then destroyed in the body, while the other members still exist.
  if (searchEngine_) searchEngine_->RemoveUser(this);
  // The plug-ins go first, the last one first.
  while (!plugins_.empty()) plugins_.pop_back();
}

// ---------------------------------------------------------------- settings

void TCustomSynEdit::SetOptions(TSynEditorOptions value) {
  if (value == options_) return;
  bool hadPastEol = options_.Has(eoScrollPastEol);
  bool hadPastEof = options_.Has(eoScrollPastEof);
  bool scrollChanged = false;
  for (TSynEditorOption o : {eoDisableScrollArrows, eoHideShowScrollbars, eoScrollPastEof, eoScrollPastEol})
    scrollChanged = scrollChanged || options_.Has(o) != value.Has(o);
  bool specialChanged = options_.Has(eoShowSpecialChars) != value.Has(eoShowSpecialChars);
  options_ = value;
  if (!hadPastEol) SetLeftChar(leftChar_);
  if (!hadPastEof) SetTopLine(topLine_);
  // Sending the caret through its own setter applies the new limits: without eoScrollPastEol, a
  // caret at column 40 of a 10 character row moves to column 11.
  SetCaretXYEx(false, caret_);
  if (options_.Has(eoScrollPastEol)) {
    // The copies are needed because SetBlockBegin moves both ends to one point, which would lose
    // the old end.
    TBufferCoord begin = blockBegin_, end = blockEnd_;
    SetBlockBegin(begin);
    SetBlockEnd(end);
  }
  if (specialChanged) InvalidateAll();
  if (scrollChanged) RefreshScrollBars();
}

void TCustomSynEdit::SetTabWidth(int value) {
  // The width must be at least 1, since ColumnOfDisplay divides by it.
  value = std::clamp(value, 1, 256);
  if (value == tabWidth_) return;
  tabWidth_ = value;
  lines_->SetTabWidth(value);
  // The wrap width is unchanged here, but wider or narrower tabs move the places where rows break,
  // so the cut is forced.
  if (wrap_) Reflow(true);
  InvalidateAll();
}

void TCustomSynEdit::SetMaxScrollWidth(int value) {
  // The upper bound leaves room for the maxScrollWidth_ + 1 that the caret and block limits
  // compute.
  value = std::clamp(value, 1, INT_MAX - 1);
  if (value == maxScrollWidth_) return;
  maxScrollWidth_ = value;
  if (Has(eoScrollPastEol)) RefreshScrollBars();
}

void TCustomSynEdit::SetInsertMode(bool value) {
  if (value == insertMode_) return;
  insertMode_ = value;
  RecordStatus(scInsertMode);
}

void TCustomSynEdit::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  RecordStatus(scReadOnly);
}

void TCustomSynEdit::SetSelectionMode(TSynSelectionMode value) {
  if (value == selectionMode_) return;
  selectionMode_ = value;
  // The same two points cover different text in another mode. HasSelection already judges by the
  // new mode here.
  if (HasSelection()) InvalidateRows(GetBlockBegin().Line, GetBlockEnd().Line);
  RecordStatus(scSelection);
}

void TCustomSynEdit::SetHighlighter(platform::TSynCustomHighlighter* highlighter) {
  if (highlighter == highlighter_) return;
  highlighter_ = highlighter;
  // Every line is scanned again, without the early stop of RescanRangesFrom: the stored states
  // came from the former highlighter, and a chance match with one of them would end the scan too
  // soon.
  RescanAllRanges();
  InvalidateAll();
  AfterHighlighterSet();
}

void TCustomSynEdit::SetMetrics(int cellWidth, int lineHeight, int clientWidth, int clientHeight,
                                int gutterExtent) {
  // Cell width and line height are divisors below, so they are at least 1.
  cellWidth_ = std::max(cellWidth, 1);
  lineHeight_ = std::max(lineHeight, 1);
  gutterExtent_ = std::max(gutterExtent, 0);
  // Two pixels go off beside the gutter. A client width of 800 with a gutter of 40 and cells of 8
  // leaves 758 pixels, which is 94 whole columns.
  int textWidth = clientWidth - gutterExtent_ - 2;
  visibleColumns_ = textWidth > 0 ? textWidth / cellWidth_ : 0;
  visibleRows_ = std::max(clientHeight, 0) / lineHeight_;
  if (wrap_ && wordWrap_.Style == TSynWordWrapStyle::wwsClientWidth) Reflow();
}

void TCustomSynEdit::SetTopLine(int value) {
  int rows = DisplayRowCount();
  // With 100 rows and 20 visible, the top row can reach 81, which shows rows 81 to 100. With
  // eoScrollPastEof it can reach 100. Text shorter than the window gives 1.
  int limit = std::max(Has(eoScrollPastEof) ? rows : rows - visibleRows_ + 1, 1);
  value = std::clamp(value, 1, limit);
  if (value == topLine_) return;
  int old = topLine_;
  topLine_ = value;
  TopLineChanged(old);
  RecordStatus(scTopLine);
}

void TCustomSynEdit::SetLeftChar(int value) {
  // Wrapped text that fits the window does not scroll sideways.
  if (wrap_ && visibleColumns_ >= WrapWidth()) value = 1;
  int widest = wrap_ ? WrapWidth() : lines_->LengthOfLongestLine();
  // The limit is at least 1 even for empty text, because std::clamp needs an upper bound that is
  // not below the lower one.
  int limit = Has(eoScrollPastEol) ? maxScrollWidth_ : std::max(widest, 1);
  value = std::clamp(value, 1, limit);
  if (value == leftChar_) return;
  int old = leftChar_;
  leftChar_ = value;
  LeftCharChanged(old);
  RecordStatus(scLeftChar);
}

// ------------------------------------------------------------- paint lock

void TCustomSynEdit::UnlockPainting() {
  // An unlock without a lock is ignored, and inner unlocks only count down. The outermost one
  // works in a fixed order: the caret column is corrected first, since that can add to the pending
  // status and ask for a new caret position; scroll bars and caret follow, and the listeners are
  // told last, when the state has settled.
  if (paintLockCount_ == 0) return;
  if (--paintLockCount_ > 0) return;
  if (wrap_ && (pendingStatus_ & (scCaretX | scCaretY))) {
    // No caret right of the end of its display row: it is pulled back to
    // the end (one at the end of a wrapped row loses that mark instead).
    TDisplayCoord at = CaretDisplayPos();
    int length = DisplayRowLength(at.Row);
    if (at.Column > length + 1) {
      if (caretAtWrapEnd_) {
        caretAtWrapEnd_ = false;
      } else {
        int column = DisplayToColumnPos({length + 1, at.Row}).Char;
        if (column != caret_.Char) {
          caret_.Char = column;
          pendingStatus_ |= scCaretX;
        }
      }
      RememberCaretColumn();
      caretChanged_ = true;
    }
  }
  if (scrollBarsChanged_) {
    scrollBarsChanged_ = false;
    RefreshScrollBars();
  }
  if (caretChanged_) {
    caretChanged_ = false;
    PlaceSystemCaret();
  }
  if (pendingStatus_ != 0) DoOnStatusChange(pendingStatus_);
}

void TCustomSynEdit::RecordStatus(TSynStatusChanges changes) {
  pendingStatus_ |= changes;
  if (paintLockCount_ == 0) DoOnStatusChange(pendingStatus_);
}

void TCustomSynEdit::DoOnStatusChange(TSynStatusChanges changes) {
  // Cleared before the callback runs, so that changes a listener causes are gathered as new ones
  // and not wiped afterwards.
  pendingStatus_ = 0;
  if (OnStatusChange) OnStatusChange(*this, changes);
}

void TCustomSynEdit::DoChange() {
  if (OnChange) OnChange(*this);
}

// ------------------------------------------------------------------ caret

void TCustomSynEdit::SetCaretXY(TBufferCoord value) {
  LockPainting();
  RecordStatus(scSelection);
  bool hadSelection = HasSelection();
  TBufferCoord oldBegin = GetBlockBegin(), oldEnd = GetBlockEnd();
  SetCaretXYEx(true, value);
  // Unlike MoveCaretXY, this setter drops the selection, so the rows it covered need repainting.
  if (hadSelection) InvalidateRows(oldBegin.Line, oldEnd.Line);
  // The block takes caret_ and not the requested value, because the caret may have been limited to
  // the row's length or the last row.
  blockBegin_ = caret_;
  blockEnd_ = caret_;
  UnlockPainting();
}

void TCustomSynEdit::MoveCaretXY(TBufferCoord value) { SetCaretXYEx(true, value); }

void TCustomSynEdit::SetCaretXYEx(bool ensureVisible, TBufferCoord value) {
  caretAtWrapEnd_ = false;
  DoOnPaintTransient(TTransientType::ttBefore);
  int limit = wrap_ ? INT_MAX : maxScrollWidth_ + 1;
  bool pastEol = Has(eoScrollPastEol);
  int y = std::min(value.Line, GetDisplayLineCount());
  // This happens for a requested line below 1 and for a text without rows. Unless eoScrollPastEol
  // is set, the caret then goes to column 1 of row 1, whatever column was asked for.
  if (y < 1) {
    y = 1;
    if (!pastEol) limit = 1;
  } else if (!pastEol) {
    limit = RowLength(y) + 1;
  }
  int x = value.Char;
  // A column past the limit is kept only when eoScrollPastEol and eoAutoSizeMaxScrollWidth are
  // both set.
  if (x > limit && (!pastEol || !Has(eoAutoSizeMaxScrollWidth))) x = limit;
  if (x < 1) x = 1;
  if (x == caret_.Char && y == caret_.Line) {
    // Even a caret that stays put renews the remembered column, because the call has cleared the
    // wrap end mark.
    RememberCaretColumn();
  } else {
    LockPainting();
    if (x != caret_.Char) {
      caret_.Char = x;
      RecordStatus(scCaretX);
    }
    if (y != caret_.Line) {
      InvalidateRows(caret_.Line, caret_.Line);
      InvalidateRows(y, y);
      caret_.Line = y;
      RecordStatus(scCaretY);
    }
    RememberCaretColumn();
    if (ensureVisible) ScrollCaretIntoView(false);
    caretChanged_ = true;
    scrollBarsChanged_ = true;
    UnlockPainting();
  }
  DoOnPaintTransient(TTransientType::ttAfter);
}

TDisplayCoord TCustomSynEdit::CaretDisplayPos() const {
  TDisplayCoord at = BufferToDisplayPos(caret_);
  // Where a line wraps, one buffer column has two places on screen. If a line is cut after 10
  // columns, character 11 stands at column 1 of the second display row, or, with caretAtWrapEnd_
  // set, at column 11 of the first. The RowOfColumn test rules out a line's first display row,
  // since the row above that belongs to another line.
  if (wrap_ && caretAtWrapEnd_ && at.Column == 1 && at.Row > 1) {
    int line = RowToLine(caret_.Line);
    if (line >= 1 && line <= lines_->Count() && wrap_->RowOfColumn(line, caret_.Char) > 0)
      return {DisplayRowLength(at.Row - 1) + 1, at.Row - 1};
  }
  return at;
}

void TCustomSynEdit::NoteWrapEnd(TDisplayCoord position) {
  // Has to run after the caret was moved, because SetCaretXYEx clears the mark. The mark is set
  // only when the wanted place lies right of its display row's end and the caret came out on a
  // different display row.
  if (!wrap_ || position.Row < 1 || position.Row > DisplayRowCount()) return;
  if (DisplayRowLength(position.Row) >= position.Column) return;
  if (BufferToDisplayPos(caret_).Row == position.Row) return;
  caretAtWrapEnd_ = true;
  caretChanged_ = true;
}

void TCustomSynEdit::SetDisplayCaretXY(TDisplayCoord position) {
  LockPainting();
  MoveCaretXY(DisplayToColumnPos(position));
  NoteWrapEnd(position);
  // Remembered a second time, because the wrap end mark may have changed the display position
  // since the move.
  RememberCaretColumn();
  UnlockPainting();
}

void TCustomSynEdit::RememberCaretColumn() { preferredDisplayColumn_ = CaretDisplayColumn(); }

std::string TCustomSynEdit::GetCaretLineText() const {
  int line = RowToLine(caret_.Line);
  if (line < 1 || line > lines_->Count()) return {};
  return LineText(line);
}

void TCustomSynEdit::SetCaretLineText(std::string_view text) {
  int line = RowToLine(caret_.Line);
  // The lower bound of 1 lets an empty text receive its first line, through Add; a caret row
  // further beyond the end changes nothing.
  if (caret_.Line <= 0 || line > std::max(lines_->Count(), 1)) return;
  if (line > lines_->Count())
    lines_->Add(text);
  else
    lines_->Put(line - 1, text);
}

// -------------------------------------------------------------- selection

TBufferCoord TCustomSynEdit::GetBlockBegin() const {
  // A selection made backwards has blockEnd_ before blockBegin_. This getter and GetBlockEnd
  // return the two in text order, while the fields keep the direction.
  return CoordLess(blockEnd_, blockBegin_) ? blockEnd_ : blockBegin_;
}

TBufferCoord TCustomSynEdit::GetBlockEnd() const {
  return CoordLess(blockEnd_, blockBegin_) ? blockBegin_ : blockEnd_;
}

bool TCustomSynEdit::HasSelection() const {
  // From column 5 of row 1 to column 5 of row 3 is a selection in normal and line mode, but a
  // column block of no width, and so none, in column mode.
  return blockBegin_.Char != blockEnd_.Char ||
         (blockBegin_.Line != blockEnd_.Line && selectionMode_ != smColumn);
}

bool TCustomSynEdit::SelectionSpansRows() const {
  return blockBegin_.Line != blockEnd_.Line && selectionMode_ != smColumn;
}

bool TCustomSynEdit::SelectionCoversCaretLine() const {
  return HasSelection() && GetBlockBegin().Char <= 1 &&
         GetBlockEnd().Char > Len(GetCaretLineText());
}

// Only normal mode pulls the column back to the row's end: column 50 on a 10 character row becomes
// 11. In the other modes it may stay beyond the text, so that a column block can reach over short
// lines. The line is at least 1, even when there are no rows.
TBufferCoord TCustomSynEdit::ClampBlockPoint(TBufferCoord value) const {
  if (Has(eoScrollPastEol) && !wrap_)
    value.Char = std::clamp(value.Char, 1, maxScrollWidth_ + 1);
  else
    value.Char = std::max(value.Char, 1);
  value.Line = std::max(1, std::min(value.Line, GetDisplayLineCount()));
  if (selectionMode_ == smNormal) value.Char = std::min(value.Char, RowLength(value.Line) + 1);
  return value;
}

void TCustomSynEdit::SetBlockBegin(TBufferCoord value) {
  value = ClampBlockPoint(value);
  if (HasSelection()) {
    InvalidateRows(std::min({blockBegin_.Line, blockEnd_.Line, value.Line}),
                   std::max({blockBegin_.Line, blockEnd_.Line, value.Line}));
    // Both ends move to the point, with or without a former selection, so a caller has to set the
    // beginning before the end, as SetCaretAndBlock does.
    blockBegin_ = blockEnd_ = value;
    RecordStatus(scSelection);
  } else {
    bool changed = !(blockBegin_ == value && blockEnd_ == value);
    blockBegin_ = blockEnd_ = value;
    if (changed) RecordStatus(scSelection);
  }
}

void TCustomSynEdit::SetBlockEnd(TBufferCoord value) {
  // Since SetBlockBegin leaves an empty block, refusing to move the end is enough to prevent a
  // selection here.
  if (Has(eoNoSelection)) return;
  value = ClampBlockPoint(value);
  if (value == blockEnd_) return;
  InvalidateRows(std::min({blockBegin_.Line, blockEnd_.Line, value.Line}),
                 std::max({blockBegin_.Line, blockEnd_.Line, value.Line}));
  blockEnd_ = value;
  RecordStatus(scSelection);
}

void TCustomSynEdit::SetCaretAndBlock(TBufferCoord caret, TBufferCoord begin, TBufferCoord end) {
  LockPainting();
  MoveCaretXY(caret);
  SetBlockBegin(begin);
  SetBlockEnd(end);
  UnlockPainting();
}

bool TCustomSynEdit::PositionInSelection(TBufferCoord p) const {
  if (!HasSelection()) return false;
  TBufferCoord b = GetBlockBegin(), e = GetBlockEnd();
  if (p.Line < b.Line || p.Line > e.Line) return false;
  // The end is exclusive in normal and column mode: a block from column 3 to column 6 holds
  // columns 3 to 5. Line mode goes by rows alone.
  switch (selectionMode_) {
    case smLine:
      return true;
    case smColumn:
      return p.Char >= std::min(b.Char, e.Char) && p.Char < std::max(b.Char, e.Char);
    case smNormal:
      if (p.Line == b.Line && p.Char < b.Char) return false;
      if (p.Line == e.Line && p.Char >= e.Char) return false;
      return true;
  }
  return false;
}

void TCustomSynEdit::SelectAll() {
  TBufferCoord end{1, 1};
  int rows = GetDisplayLineCount();
  // The end is a row position. If the last row shows a collapsed region, SelectedRange later
  // extends the selection over the hidden lines.
  if (rows > 0 && lines_->Count() > 0) end = {RowLength(rows) + 1, rows};
  SetCaretAndBlock(end, {1, 1}, end);
  RecordStatus(scSelection);
}

TCustomSynEdit::TSelRange TCustomSynEdit::SelectedRange() const {
  TBufferCoord b = GetBlockBegin(), e = GetBlockEnd();
  TSelRange r{{b.Char, RowToLine(b.Line)}, {e.Char, RowToLine(e.Line)}};
  TFoldRegion* shown = lines_->Objects(r.end.Line - 1);
  if (shown && shown->Collapsed && shown->IsUsable() && shown->StartLine == r.end.Line &&
      shown->EndLine <= lines_->Count()) {
    if (selectionMode_ != smNormal) {
      r.end.Line = shown->EndLine;
    } else if (r.end.Char > Len(LineText(r.end.Line))) {
      r.end.Line = shown->EndLine;
      r.end.Char = Len(LineText(r.end.Line)) + 1;
    }
  }
  return r;
}

int TCustomSynEdit::DisplayOfColumn(int line, int column) const {
  const std::string& text = LineText(line);
  // Tabs are expanded up to the column, and columns beyond the text count one each. With a tab
  // width of 4, the "b" of "a<tab>b" is column 3 and display column 5; column 6, past the text, is
  // display column 8.
  int n = std::min(column - 1, Len(text));
  int display = ExpandedLength(std::string_view(text).substr(0, std::max(n, 0)), tabWidth_);
  return display + 1 + std::max(column - 1 - Len(text), 0);
}

int TCustomSynEdit::ColumnOfDisplay(int line, int displayColumn) const {
  const std::string& text = LineText(line);
  int position = 0;  // display columns before character i
  for (int i = 0; i < Len(text); ++i) {
    // A tab reaches to the next tab stop, and every display column inside it belongs to the tab.
    // With a tab width of 4 in "a<tab>b", display columns 2 to 4 all give column 2.
    int end = position + (text[i] == '\t' ? tabWidth_ - position % tabWidth_ : 1);
    if (end >= displayColumn) return i + 1;
    position = end;
  }
  // Past the text each display column is one more column, which reverses DisplayOfColumn: in the
  // same line, display column 8 gives 3 + 3 = 6.
  return Len(text) + std::max(displayColumn - position, 1);
}

std::pair<int, int> TCustomSynEdit::ColumnBlockDisplayColumns() const {
  // Display columns of the lines themselves, whatever the wrapping.
  int d1 = DisplayOfColumn(RowToLine(blockBegin_.Line), blockBegin_.Char);
  int d2 = DisplayOfColumn(RowToLine(blockEnd_.Line), blockEnd_.Char);
  return {std::min(d1, d2), std::max(d1, d2)};
}

std::pair<int, int> TCustomSynEdit::ColumnSpan(int line, int d1, int d2) const {
  int length = Len(LineText(line));
  // The result is a pair of offsets from 0, the second exclusive, both cut to the line's length,
  // so a line that ends left of the block gives an empty span. A tab that the left edge cuts
  // through is taken whole, because its display columns all map to its start.
  int from = std::min(ColumnOfDisplay(line, d1) - 1, length);
  int to = std::min(ColumnOfDisplay(line, d2) - 1, length);
  return {from, std::max(from, to)};
}

TDisplayCoord TCustomSynEdit::BufferToDisplayPos(TBufferCoord p) const {
  int line = RowToLine(p.Line);
  int column = DisplayOfColumn(line, p.Char);
  if (!wrap_ || line < 1 || line > lines_->Count()) return {column, RowToDisplayRow(p.Line)};
  int part = wrap_->RowOfColumn(line, p.Char);
  // The column is counted from the start of its own display row: in a line cut after 10 columns,
  // display column 13 becomes column 3 of the second row.
  return {column - wrap_->RowDisplayStart(line, part), RowToDisplayRow(p.Line) + part};
}

TBufferCoord TCustomSynEdit::DisplayToColumnPos(TDisplayCoord p) const {
  int part = 0;
  int row = DisplayRowToRow(p.Row, part);
  int line = RowToLine(row);
  if (!wrap_ || line < 1 || line > lines_->Count()) return {ColumnOfDisplay(line, p.Column), row};
  int column = ColumnOfDisplay(line, p.Column + wrap_->RowDisplayStart(line, part));
  // A point right of a wrapped display row's end stands for its end: the
  // column where the next display row starts.
  column = std::max(column, wrap_->RowStart(line, part) + 1);
  // The last display row has no row after it, so there the column may lie beyond the text.
  if (part + 1 < wrap_->RowCount(line)) column = std::min(column, wrap_->RowStart(line, part + 1) + 1);
  return {column, row};
}

// ---------------------------------------------------------------- word wrap

int TCustomSynEdit::WrapWidth() const {
  switch (wordWrap_.Style) {
    case TSynWordWrapStyle::wwsClientWidth: return visibleColumns_;
    case TSynWordWrapStyle::wwsRightEdge: return rightEdgeColumn_;
    case TSynWordWrapStyle::wwsSpecified: return wordWrap_.Position;
  }
  return visibleColumns_;
}

void TCustomSynEdit::SetRightEdgeColumn(int column) {
  if (column == rightEdgeColumn_) return;
  rightEdgeColumn_ = column;
  if (wrap_ && wordWrap_.Style == TSynWordWrapStyle::wwsRightEdge) Reflow();
}

void TCustomSynEdit::Reflow(bool cutAgain) {
  if (!wrap_) return;
  int width = std::max(WrapWidth(), 1);
  // An unchanged width normally needs no work. A caller passes cutAgain when something else moved
  // the breaks, as a new tab width does.
  if (!cutAgain && width == wrap_->Width()) return;
  // The line shown at the top stays there.
  int top = RowToLine(DisplayRowToRow(topLine_));
  if (width != wrap_->Width())
    wrap_->SetWidth(width);
  else
    wrap_->Reset();
  caretAtWrapEnd_ = false;
  InvalidateAll();
  SetTopLine(RowToDisplayRow(LineToRow(top)));
  InvalidateGutterRows(-1, -1);
  RefreshScrollBars();
}

void TCustomSynEdit::SetWordWrap(const TSynWordWrap& value) {
  if (value == wordWrap_) return;
  bool on = value.Enabled;
  bool indicatorChanged = value.IndicatorVisible != wordWrap_.IndicatorVisible;
  // Wrapping stays on or stays off, so at most its width and the indicator change and no plug-in
  // is created or removed.
  if (on == (wrap_ != nullptr)) {
    wordWrap_ = value;
    if (on) Reflow();
    InvalidateAll();
    if (indicatorChanged) InvalidateGutterRows(-1, -1);
    return;
  }
  // Switching: repainted, the caret brought back into view when it was in
  // it, the line shown at the top kept there.
  InvalidateAll();
  // Caret row and top line are read before the switch, because display rows are numbered
  // differently afterwards. The top is kept as a buffer line, which means the same before and
  // after.
  int caretRow = CaretDisplayRow();
  bool caretShown = caretRow >= topLine_ && caretRow < topLine_ + std::max(visibleRows_, 1);
  int top = RowToLine(DisplayRowToRow(topLine_));
  wordWrap_ = value;
  caretAtWrapEnd_ = false;
  if (on) {
    // WrapWidth reads wordWrap_, so the new settings must already be stored.
    wrap_ = std::make_unique<TSynWordWrapPlugin>(*lines_, WrapWidth());
    SetLeftChar(1);
  } else {
    wrap_.reset();
  }
  int wanted = RowToDisplayRow(LineToRow(top));
  if (wanted != topLine_) {
    SetTopLine(wanted);
  } else {
    InvalidateAll();
  }
  RefreshScrollBars();
  InvalidateGutterRows(-1, -1);
  if (Has(eoScrollPastEol)) {
    TBufferCoord begin = blockBegin_, end = blockEnd_;
    SetCaretXYEx(false, caret_);
    SetBlockBegin(begin);
    SetBlockEnd(end);
  }
  if (caretShown) ScrollCaretIntoView(false);
}

std::string TCustomSynEdit::GetSelText() const {
  if (!HasSelection()) return {};
  TSelRange r = SelectedRange();
  int first = r.begin.Line, last = r.end.Line;
  std::string text;
  switch (selectionMode_) {
    case smNormal:
      for (int line = first; line <= last; ++line) {
        const std::string& s = LineText(line);
        // Only the first line starts at the selection's beginning and only the last stops at its
        // end. The minimum keeps points beyond the text inside the string. Lines are joined with
        // CR LF, whatever line end each one has in the list.
        int from = line == first ? std::min(r.begin.Char - 1, Len(s)) : 0;
        int to = line == last ? std::min(r.end.Char - 1, Len(s)) : Len(s);
        if (to > from) text.append(s, from, to - from);
        if (line != last) text += "\r\n";
      }
      break;
    case smLine:
      for (int line = first; line <= last; ++line) {
        text += LineText(line);
        // The break after the last selected line is left out only at the end of the text.
        // InsertLines and SetSelText use that difference to tell whether the text's last line was
        // taken.
        if (line != last || last < lines_->Count()) text += "\r\n";
      }
      break;
    case smColumn: {
      auto [d1, d2] = ColumnBlockDisplayColumns();
      for (int line = first; line <= last; ++line) {
        auto [from, to] = ColumnSpan(line, d1, d2);
        std::string piece = LineText(line).substr(from, to - from);
        // Pieces from short lines are padded to the block's width, so that the copied block stays
        // rectangular.
        if (!Has(eoTrimTrailingSpaces)) {
          // The piece's width where it stands in its line: a tab in it
          // reaches the next tab stop of the line, not of the piece.
          int width = d2 - d1;
          int shown = DisplayOfColumn(line, to + 1) - DisplayOfColumn(line, from + 1);
          if (shown < width) piece.append(width - shown, ' ');
        }
        text += piece;
        if (line != last) text += "\r\n";
      }
      break;
    }
  }
  return text;
}

// ------------------------------------------------------------ replacement

void TCustomSynEdit::WriteLine(int line, std::string text) {
  // Callers pass a line from 1 to one past the end; the one past the end is inserted as a new
  // line. Because blanks may be trimmed here, callers that need the stored length read the line
  // back.
  if (Has(eoTrimTrailingSpaces)) text = StripTrailingBlanks(text);
  if (line > lines_->Count())
    lines_->Insert(line - 1, text);
  else
    lines_->Put(line - 1, text);
}

// Deletes the selection and inserts the text, but records neither the deletion nor a normal or
// line insertion: addToUndo reaches only InsertColumn, and SetSelText records the rest around its
// calls.
void TCustomSynEdit::ReplaceSelection(TSynSelectionMode mode, std::string_view text, bool addToUndo) {
  LockPainting();
  lines_->BeginUpdate();
  if (HasSelection()) DeleteSelectedText();
  if (!text.empty()) InsertText(mode, text, addToUndo);
  if (caret_.Line < 1) caret_.Line = 1;
  lines_->EndUpdate();
  UnlockPainting();
}

void TCustomSynEdit::DeleteSelectedText() {
  TSelRange r = SelectedRange();
  TBufferCoord begin = GetBlockBegin();
  int first = r.begin.Line, last = std::min(r.end.Line, lines_->Count());
  switch (selectionMode_) {
    case smNormal: {
      if (lines_->Count() > 0 && first <= lines_->Count()) {
        const std::string& head = LineText(first);
        const std::string& tail = LineText(last);
        // The joined text is built completely before a line is deleted, because head and tail
        // refer to strings inside the line list.
        std::string joined = head.substr(0, std::min(r.begin.Char - 1, Len(head)));
        if (r.end.Char - 1 < Len(tail)) joined += tail.substr(r.end.Char - 1);
        if (Has(eoScrollPastEol) && Has(eoTrimTrailingSpaces)) joined = StripTrailingBlanks(joined);
        int deleted = last - first;
        if (deleted > 0) {
          lines_->SetLineEnd(first - 1, lines_->LineEnd(last - 1));
          lines_->DeleteLines(first, deleted);
          ShiftFoldRegionsUp(first + 1, deleted);
          InvalidateGutterRows(begin.Line, -1);
        }
        lines_->Put(first - 1, joined);
        if (deleted > 0) NotifyLinesDeleted(first, deleted);
      }
      MoveCaretXY(begin);
      break;
    }
    case smLine: {
      if (first <= lines_->Count()) {
        if (last == lines_->Count()) {
          int deleted = last - first;
          lines_->DeleteLines(first - 1, deleted);
          ShiftFoldRegionsUp(first, deleted);
          lines_->Put(first - 1, "");
        } else {
          lines_->DeleteLines(first - 1, last - first + 1);
          ShiftFoldRegionsUp(first, last - first + 1);
        }
        NotifyLinesDeleted(first, last - first + 1);
      }
      MoveCaretXY({1, begin.Line});
      break;
    }
    case smColumn: {
      // The display columns are computed once, before the loop, because they depend on the text of
      // the corner lines, which the loop changes.
      auto [d1, d2] = ColumnBlockDisplayColumns();
      for (int line = first; line <= last; ++line) {
        auto [from, to] = ColumnSpan(line, d1, d2);
        if (to <= from) continue;
        std::string s = LineText(line);
        s.erase(from, to - from);
        lines_->Put(line - 1, s);
      }
      MoveCaretXY({std::min(blockBegin_.Char, blockEnd_.Char), blockEnd_.Line});
      break;
    }
  }
}

void TCustomSynEdit::InsertText(TSynSelectionMode mode, std::string_view text, bool addToUndo) {
  switch (mode) {
    case smNormal: InsertNormal(text); break;
    case smLine: InsertLines(text); break;
    case smColumn: InsertColumn(text, addToUndo); break;
  }
}

void TCustomSynEdit::InsertNormal(std::string_view text) {
  int line = RowToLine(caret_.Line);
  if (line > lines_->Count()) {
    line = lines_->Count() + 1;
    lines_->Add("");
  }
  std::string current = LineText(line);
  int column = std::max(caret_.Char, 1);
  // A caret beyond the text is reached with blanks: "ab" with the caret at column 6 gets three.
  if (Len(current) < column - 1) current.append(column - 1 - Len(current), ' ');
  std::string left = current.substr(0, column - 1);
  std::string rest = current.substr(column - 1);
  std::vector<std::string_view> pieces = SplitAtLineEnds(text);
  int breaks = static_cast<int>(pieces.size()) - 1;
  if (breaks == 0) {
    WriteLine(line, left + std::string(pieces[0]) + rest);
  } else {
    // The original line end belongs after the remainder of the line, so it is saved here and given
    // to the last new line; the lines before it end with CR LF.
    TSynLineEnd lineEnd = lines_->LineEnd(line - 1);
    WriteLine(line, left + std::string(pieces[0]));
    lines_->SetLineEnd(line - 1, TSynLineEnd::CRLF);
    for (int k = 1; k <= breaks; ++k) {
      std::string piece(pieces[k]);
      if (k == breaks) piece += rest;
      // WriteLine inserts only past the end of the list and otherwise overwrites, so an empty line
      // has to be made first.
      lines_->Insert(line - 1 + k, "");
      WriteLine(line + k, piece);
    }
    lines_->SetLineEnd(line - 1 + breaks, lineEnd);
    ShiftFoldRegionsDown(line, breaks);
    caret_.Line += breaks;
    RecordStatus(scCaretY);
  }
  std::string restWritten = Has(eoTrimTrailingSpaces) ? StripTrailingBlanks(rest) : rest;
  // The caret is found from the line's end, which holds for one piece or many. Putting "xy" at
  // column 3 of "abcd" gives "abxycd", and 6 - 2 + 1 is column 5. The rest is trimmed as WriteLine
  // trimmed it, or the count would be off.
  caret_.Char = Len(LineText(line + breaks)) - Len(restWritten) + 1;
  RecordStatus(scCaretX);
  // With the caret in column 1 the whole old line moves down and its marks go with it; otherwise
  // the old line keeps its marks and those from the next line on move.
  if (breaks > 0) NotifyLinesInserted(column > 1 ? line + 1 : line, breaks);
  MoveCaretXY(caret_);
}

void TCustomSynEdit::InsertLines(std::string_view text) {
  std::vector<std::string_view> pieces = SplitAtLineEnds(text);
  // A line break at the end of the text leaves an empty last piece, which must not become a line
  // of its own.
  if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
  caret_.Char = 1;
  int firstLine = RowToLine(caret_.Line);
  int inserted = 0;
  bool endsWithBreak = !text.empty() && (text.back() == '\r' || text.back() == '\n');
  for (size_t k = 0; k < pieces.size(); ++k) {
    std::string_view piece = pieces[k];
    int line = RowToLine(caret_.Line);
    // A last piece without its line end fills an empty last line, so that a
    // line-mode deletion through the last line is undone byte for byte.
    bool fillsLastLine = k + 1 == pieces.size() && !endsWithBreak && line == lines_->Count() &&
                         LineText(line).empty();
    // In insert mode each piece gets a new line. In overwrite mode it replaces the line it meets,
    // except the last line of the text, which is pushed down. RecordOverwrittenLines counts by the
    // same rule, so the two must change together.
    if (!fillsLastLine && (line >= lines_->Count() || insertMode_)) {
      line = std::min(line, lines_->Count() + 1);
      lines_->Insert(line - 1, "");
      ShiftFoldRegionsDown(line, 1);
      ++inserted;
    }
    WriteLine(line, std::string(piece));
    // Going through the buffer line moves the caret past lines hidden below this one, where adding
    // 1 to the row could differ.
    caret_.Line = LineToRow(line + 1);
  }
  RecordStatus(scCaretX | scCaretY);
  if (inserted > 0) NotifyLinesInserted(firstLine, inserted);
  MoveCaretXY(caret_);
}

void TCustomSynEdit::InsertColumn(std::string_view text, bool addToUndo) {
  std::vector<std::string_view> pieces = SplitAtLineEnds(text);
  // The pieces go into the caret's line and the lines after it: the
  // regions that hide any of them are opened, so that each next row shows
  // the next line.
  int firstLine = RowToLine(caret_.Line);
  ExpandRegionsOnLines(firstLine, firstLine + static_cast<int>(pieces.size()) - 1);
  // Every piece goes in at this column, so it is kept apart from caret_, whose column changes only
  // after the loop.
  int column = caret_.Char;
  int firstAdded = 0;
  int added = 0;
  int lastLength = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (k > 0) {
      ++caret_.Line;
      RecordStatus(scCaretY);
    }
    std::string_view piece = pieces[k];
    int line = RowToLine(caret_.Line);
    if (line > lines_->Count()) {
      // The added line is recorded as a line break at the end of the present last line. An empty
      // text has no such line, so nothing is recorded for it.
      if (addToUndo && lines_->Count() > 0)
        undoList_.AddChange(crLineBreak, {Len(LineText(lines_->Count())) + 1, LineToRow(lines_->Count())},
                            {Len(LineText(lines_->Count())) + 1, LineToRow(lines_->Count())}, "", smNormal);
      line = lines_->Count() + 1;
      WriteLine(line, std::string(column - 1, ' ') + std::string(piece));
      // The blanks before the column are undone (and redone) with the line.
      if (addToUndo && column > 1 && Len(LineText(line)) >= column - 1)
        undoList_.AddChange(crInsert, {1, caret_.Line}, {column, caret_.Line}, "", smNormal);
      // Lines are added only at the end, one after another, so the first number and a count
      // describe them all in the single notification below.
      if (added++ == 0) firstAdded = line;
    } else if (!piece.empty()) {
      std::string s = LineText(line);
      if (Len(s) < column - 1) {
        // The blanks that bring the line to the column are undone with it.
        if (addToUndo)
          undoList_.AddChange(crInsert, {Len(s) + 1, caret_.Line}, {column, caret_.Line}, "", smNormal);
        s.append(column - 1 - Len(s), ' ');
      }
      s.insert(column - 1, piece);
      WriteLine(line, s);
    }
    if (addToUndo)
      undoList_.AddChange(crPaste, {column, caret_.Line}, {column + static_cast<int>(piece.size()), caret_.Line},
                          "", smColumn);
    // Empty pieces leave the length alone, so the caret ends behind the last piece that had text:
    // "abc", "de" and an empty piece at column 4 put it at column 6, in the row of the last piece.
    if (!piece.empty()) lastLength = static_cast<int>(piece.size());
  }
  caret_.Char = column + lastLength;
  RecordStatus(scCaretX);
  if (added > 0) NotifyLinesInserted(firstAdded, added);
  MoveCaretXY(caret_);
}

void TCustomSynEdit::InsertColumnBlock(TBufferCoord begin, TBufferCoord end, bool addToUndo,
                                       std::string_view text) {
  SetCaretAndBlock(begin, begin, end);
  SetSelectionMode(smColumn);
  ReplaceSelection(smColumn, text, addToUndo);
  RecordStatus(scSelection);
}

void TCustomSynEdit::RecordSelectionDelete() {
  if (!HasSelection()) return;
  // Undo items name rows, and a hidden line has none: a selection whose last
  // row shows a collapsed region (and so stands for the whole region), and
  // a column block over collapsed lines, first open those regions; the
  // selection then ends where the region did.
  TSelRange range = SelectedRange();
  int shownEnd = RowToLine(GetBlockEnd().Line);
  if (range.end.Line != shownEnd || selectionMode_ == smColumn) {
    // In a selection made backwards blockBegin_ is the later point, so the direction decides which
    // field receives the new end.
    bool endIsFirst = CoordLess(blockEnd_, blockBegin_);
    ExpandRegionsOnLines(selectionMode_ == smColumn ? range.begin.Line : shownEnd, range.end.Line);
    TBufferCoord end{range.end.Char, LineToRow(range.end.Line)};
    if (selectionMode_ == smColumn) end.Char = endIsFirst ? blockBegin_.Char : blockEnd_.Char;
    (endIsFirst ? blockBegin_ : blockEnd_) = end;
  }
  if (selectionMode_ != smColumn) {
    // A point beyond its line's end deletes from the end: undo must not pad.
    TBufferCoord begin = GetBlockBegin(), end = GetBlockEnd();
    if (selectionMode_ == smNormal) {
      begin.Char = std::min(begin.Char, RowLength(begin.Line) + 1);
      end.Char = std::min(end.Char, RowLength(end.Line) + 1);
    }
    // The text is read here, so this method must run before the selection is deleted.
    undoList_.AddChange(crDelete, begin, end, GetSelText(), selectionMode_);
    return;
  }
  // Each line's piece is recorded as a plain delete where it really starts:
  // a tab that reaches into the block from the left goes with it, and undo
  // puts back exactly the characters removed, without padding.
  auto [d1, d2] = ColumnBlockDisplayColumns();
  // Taken anew, because opening regions above may have changed both rows and block points.
  TSelRange r = SelectedRange();
  for (int line = r.begin.Line; line <= std::min(r.end.Line, lines_->Count()); ++line) {
    auto [from, to] = ColumnSpan(line, d1, d2);
    if (to <= from) continue;
    int row = LineToRow(line);
    undoList_.AddChange(crDelete, {from + 1, row}, {to + 1, row}, LineText(line).substr(from, to - from), smNormal);
  }
}

int TCustomSynEdit::RecordOverwrittenLines(std::string_view text) {
  // Overwriting whole lines happens only in overwrite mode; otherwise there is no old text to
  // record.
  if (insertMode_ || text.empty()) return 0;
  std::vector<std::string_view> pieces = SplitAtLineEnds(text);
  if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
  int count = static_cast<int>(pieces.size());
  int first = RowToLine(caret_.Line);
  // Every line the pieces reach is shown, so that each piece goes to the
  // next buffer line.
  ExpandRegionsOnLines(first, first + count);
  int written = std::min(count, lines_->Count() - first);
  if (written <= 0) return 0;
  std::string old;
  for (int line = first; line < first + written; ++line) old += LineText(line) + "\r\n";
  int row = LineToRow(first);
  undoList_.AddChange(crDelete, {1, row}, LineModeEnd(LineToRow(first + written - 1)), old, smLine);
  return written;
}

// Replaces the selection, or inserts at the caret, as one undo step. Each deletion is recorded
// while the old text is still there, and normal and line insertions afterwards, when the caret
// shows where they ended. The insertion runs with the selection already gone, so ReplaceSelection
// has nothing left to delete.
void TCustomSynEdit::SetSelText(std::string_view text) {
  BeginUndoBlock();
  TBufferCoord start = GetBlockBegin();
  if (selectionMode_ == smLine && HasSelection()) start.Char = 1;
  if (HasSelection() && selectionMode_ != smLine) {
    // Deleted first: the text then goes in at the caret like typed text.
    RecordSelectionDelete();
    ReplaceSelection(selectionMode_, "", true);
    // The deletion decides where the caret lands, and regions may have been opened on the way, so
    // the start is taken again from the caret.
    start = caret_;
  } else if (HasSelection()) {
    RecordSelectionDelete();
    ReplaceSelection(smLine, "", true);
  } else {
    start = caret_;
  }
  // Text put beyond the line end pads the line: the insert item covers the
  // blanks too.
  if (selectionMode_ == smNormal) start.Char = std::min(start.Char, RowLength(start.Line) + 1);
  int overwritten = selectionMode_ == smLine ? RecordOverwrittenLines(text) : 0;
  // Lines written over count as added, so that the count tells whether a
  // line-mode text filled the last line.
  int countBefore = lines_->Count() - overwritten;
  ReplaceSelection(selectionMode_, text, true);
  if (!text.empty()) {
    if (selectionMode_ == smNormal) {
      undoList_.AddChange(crInsert, start, caret_, "", smNormal);
    } else if (selectionMode_ == smLine) {
      int pieces = static_cast<int>(SplitAtLineEnds(text).size());
      bool endsWithBreak = text.back() == '\r' || text.back() == '\n';
      if (endsWithBreak) --pieces;
      // Filling the empty last line adds one line fewer than there are pieces. Two pieces without
      // a final break raise the count by 1 when the last line was filled, and by 2 when both
      // became new lines.
      if (!endsWithBreak && lines_->Count() - countBefore == pieces - 1) {
        // The last piece filled the empty last line.
        int lastRow = start.Line + pieces - 1;
        undoList_.AddChange(crInsert, start, {RowLength(lastRow) + 1, lastRow}, "", smNormal);
      } else if (caret_.Line > start.Line) {
        undoList_.AddChange(crInsert, start, LineModeEnd(caret_.Line - 1), "", smLine);
      }
    }
  }
  EndUndoBlock();
}

void TCustomSynEdit::ClearSelection() {
  if (HasSelection()) SetSelText("");
}

// The replacement can be undone, since it runs through SetSelText, whose own undo block nests in
// this one. ClearAll, in contrast, discards the undo history.
void TCustomSynEdit::ReplaceAllText(std::string_view text) {
  LockPainting();
  BeginUndoBlock();
  SelectAll();
  SetSelText(text);
  EndUndoBlock();
  UnlockPainting();
}

void TCustomSynEdit::ClearAll() {
  for (int n = 0; n < 10; ++n) ClearBookMark(n);
  lines_->Clear();
  ClearUndo();
  SetModified(false);
}

void TCustomSynEdit::InsertLineBreakAtCaret(bool addToUndo) {
  int line = RowToLine(caret_.Line);
  if (line > lines_->Count()) {
    lines_->Add("");
    line = lines_->Count();
  }
  LockPainting();
  lines_->BeginUpdate();
  std::string current = LineText(line);
  int column = caret_.Char;
  std::string rest = column - 1 < Len(current) ? current.substr(column - 1) : std::string();
  // Recorded before the line is cut, with the text that will move to the new line.
  if (addToUndo) undoList_.AddChange(crLineBreak, caret_, caret_, rest, smNormal);
  // At column 1 or on an empty line the new line counts as put above, so regions and marks move
  // down with the old one. Otherwise only those from the following line on move.
  bool split = column > 1 && !current.empty();
  // When text really moves to the next line, the start line gives up its stored fold region.
  if (split && column - 1 < Len(current)) lines_->PutObject(line - 1, nullptr);
  TSynLineEnd lineEnd = lines_->LineEnd(line - 1);
  WriteLine(line, current.substr(0, std::min(column - 1, Len(current))));
  // The first half gets CR LF and the second half takes the original line end, so a last line
  // keeps its own ending.
  lines_->SetLineEnd(line - 1, TSynLineEnd::CRLF);
  lines_->Insert(line, "");
  WriteLine(line + 1, rest);
  lines_->SetLineEnd(line, lineEnd);
  int shiftFrom = split ? line + 1 : line;
  ShiftFoldRegionsDown(shiftFrom, 1);
  NotifyLinesInserted(shiftFrom, 1);
  lines_->EndUpdate();
  SetCaretXY({1, LineToRow(line + 1)});
  UnlockPainting();
}

// ---------------------------------------------------------------- helpers

TBufferCoord TCustomSynEdit::LineModeEnd(int row) const {
  // The column is at least 2, so that the end differs from {1, row} even on an empty row;
  // HasSelection would otherwise take a single empty line for no selection.
  return {std::max(RowLength(row) + 1, 2), row};
}

int TCustomSynEdit::LeadingBlankCount(std::string_view text, bool wantTabs) const {
  if (!Has(eoAutoIndent)) return 0;
  int count = 0;
  for (char c : text) {
    // Every character up to code 32 counts as a blank, control characters included. With wantTabs
    // a tab counts as a full tab width wherever it stands, without it as one character.
    if (static_cast<unsigned char>(c) > 32) break;
    count += wantTabs && c == '\t' ? tabWidth_ : 1;
  }
  return count;
}

std::string TCustomSynEdit::IndentText(int count, bool wantTabs) const {
  if (count <= 0) return {};
  // A count of 10 with a tab width of 4 gives two tabs and two spaces.
  if (wantTabs && !Has(eoTabsToSpaces) && count >= tabWidth_)
    return std::string(count / tabWidth_, '\t') + std::string(count % tabWidth_, ' ');
  return std::string(count, ' ');
}

std::string TCustomSynEdit::StripTrailingBlanks(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  return std::string(text.substr(0, n));
}

int TCustomSynEdit::RowColToCharIndex(TBufferCoord p) const {
  int index = 0;
  int before = std::min(p.Line - 1, lines_->Count());
  // Here p.Line is a buffer line, not a row. Each line break counts as two characters, whatever
  // the line end: with the lines "ab" and "cd", the position {1, 2} has index 4.
  for (int i = 0; i < before; ++i) index += Len(lines_->Get(i)) + 2;
  return index + p.Char - 1;
}

TBufferCoord TCustomSynEdit::CharIndexToPosition(int index) const {
  if (index < 0) return {1, 1};
  for (int i = 0; i < lines_->Count(); ++i) {
    int length = Len(lines_->Get(i));
    if (index <= length) return {index + 1, i + 1};
    index -= length + 2;
    // An index in the middle of a break belongs to the end of the line before it: with "ab" first,
    // index 3 gives {3, 1}. An index beyond the text gives the line after the last.
    if (index < 0) return {length + 1, i + 1};
  }
  return {1, lines_->Count() + 1};
}

// ------------------------------------------------------ line-list handlers

void TCustomSynEdit::LineListChanged() {
  linesChanging_ = false;
  RefreshScrollBars();
  // A change to the lines may leave the old block points on text that has moved, so an empty
  // selection at the caret replaces them.
  SetBlockBegin(caret_);
  // The text may have become shorter, so the top row is limited again.
  if (!Has(eoScrollPastEof)) SetTopLine(topLine_);
}

void TCustomSynEdit::LinesClearedHandler() {
  // Wrap table, marks and regions are emptied before the caret is set, because moving the caret
  // uses the row conversions.
  if (wrap_) wrap_->Reset();
  undoList_.Clear();
  redoList_.Clear();
  for (int n = 0; n < 10; ++n)
    if (bookmarkSlots_[n]) {
      marks_.Remove(bookmarkSlots_[n]);
      bookmarkSlots_[n] = nullptr;
    }
  foldRegions_.clear();
  InvalidateAll();
  SetCaretXY({1, 1});
  topLine_ = 1;
  leftChar_ = 1;
  RecordStatus(scAll);
}

void TCustomSynEdit::LinesDeletedHandler(int index, int count) {
  if (wrap_) wrap_->LinesDeleted(index, count);
  // The line now at the index follows a different line than before, so its starting state may have
  // changed.
  if (highlighter_ && lines_->Count() > 0) RescanRangesFrom(index);
  InvalidateRows(LineToRow(index + 1), -1);
  InvalidateGutterRows(LineToRow(index + 1), -1);
}

void TCustomSynEdit::LinesInsertedHandler(int index, int count) {
  if (wrap_) wrap_->LinesInserted(index, count);
  if (highlighter_ && lines_->Count() > 0) {
    int i = index;
    // RescanRangesFrom stops at the first line whose stored state already fits, which can happen
    // by chance on a new line. The loop goes on behind each stop until all inserted lines have
    // been scanned.
    do i = RescanRangesFrom(i) + 1;
    while (i < index + count && i < lines_->Count());
  }
  InvalidateRows(LineToRow(index + 1), -1);
  InvalidateGutterRows(LineToRow(index + 1), -1);
  if (Has(eoAutoSizeMaxScrollWidth))
    SetMaxScrollWidth(std::max(maxScrollWidth_, lines_->ExpandedStringLength(index)));
}

void TCustomSynEdit::LinesPuttedHandler(int index) {
  int row = LineToRow(index + 1);
  // A line cut into another number of display rows moves every row below.
  bool rowsChanged = wrap_ && wrap_->LinePut(index);
  if (highlighter_) RescanRangesFrom(index);
  InvalidateRows(row, rowsChanged ? -1 : row);
  InvalidateGutterRows(row, rowsChanged ? -1 : row);
  if (rowsChanged) RefreshScrollBars();
  if (Has(eoAutoSizeMaxScrollWidth))
    SetMaxScrollWidth(std::max(maxScrollWidth_, lines_->ExpandedStringLength(index)));
}

int TCustomSynEdit::RescanRangesFrom(int index) {
  if (!highlighter_ || index < 0 || index >= lines_->Count()) return index;
  // A line is scanned from the state its predecessor ended in, so the stored states above the
  // index must be right.
  if (index == 0)
    highlighter_->ResetRangeState();
  else
    highlighter_->SetRangeState(lines_->Ranges(index - 1));
  int i = index;
  for (; i < lines_->Count(); ++i) {
    highlighter_->BeginLine(lines_->Get(i), i);
    while (!highlighter_->AtLineEnd()) highlighter_->NextToken();
    int range = highlighter_->RangeState();
    // If a line still ends in the state stored for it, the lines below start as before and need no
    // scan. An opened block comment, for example, is followed down only as far as it changes line
    // ends.
    if (lines_->Ranges(i) == range) break;
    lines_->SetRange(i, range);
  }
  // Returns the last line scanned, limited to the last line of the text, from which
  // LinesInsertedHandler continues.
  return std::min(i, lines_->Count() - 1);
}

void TCustomSynEdit::RescanAllRanges() {
  if (!highlighter_) return;
  highlighter_->ResetRangeState();
  for (int i = 0; i < lines_->Count(); ++i) {
    highlighter_->BeginLine(lines_->Get(i), i);
    while (!highlighter_->AtLineEnd()) highlighter_->NextToken();
    lines_->SetRange(i, highlighter_->RangeState());
  }
}

// ------------------------------------------------------------ line changes

void TCustomSynEdit::NotifyLinesInserted(int line, int count) {
  if (count <= 0) return;
  for (int i = 0; i < marks_.Count(); ++i) {
    TSynEditMark* m = marks_.Items(i);
    // Marks hold buffer lines. Those at or below the insertion keep pointing to the same text.
    if (m->Line >= line) m->Line += count;
  }
  for (auto& plugin : plugins_) plugin->LinesInserted(line, count);
}

void TCustomSynEdit::NotifyLinesDeleted(int line, int count) {
  if (count <= 0) return;
  for (int i = 0; i < marks_.Count(); ++i) {
    TSynEditMark* m = marks_.Items(i);
    if (m->Line >= line + count)
      m->Line -= count;
    else if (m->Line > line)
      m->Line = line;
  }
  for (auto& plugin : plugins_) plugin->LinesDeleted(line, count);
}

}  // namespace qb::ide::editor
