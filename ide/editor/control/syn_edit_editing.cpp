// The commands that change text: deleting, line breaks, typing, tabs, block
// indent and unindent, and case changes. Each records its undo items with
// rows; the undo list keeps them as buffer lines.
#include <algorithm>
#include <optional>
#include <tuple>

#include "ide/editor/control/syn_edit.h"
#include "ide/editor/control/syn_edit_text.h"
#include "platform/synhighlighter.h"
#include "platform/text.h"

namespace qb::ide::editor {

namespace {

// Copies the run as it stands, tabs included, so a caller can insert it into another line or
// measure it with ExpandedLength. A line of nothing but blanks comes back whole.
std::string LeadingWhiteSpace(const std::string& text) {
  size_t n = 0;
  while (n < text.size() && IsBlank(text[n])) ++n;
  return text.substr(0, n);
}

// True for the commands that change the text, the ones ExecuteEdit refuses while the editor is
// read only. The tests are ranges, so they depend on the order of the command constants: a command
// added inside a range is caught as well.
bool IsReadOnlyCommand(TSynEditorCommand c) {
  return (c >= ecDeleteLastChar && c <= ecChar) || c == ecImeStr || (c >= ecUndo && c <= ecPaste) ||
         (c >= ecBlockIndent && c <= ecShiftTab) || (c >= ecUpperCase && c <= ecToggleCaseBlock);
}

}  // namespace

// ------------------------------------------------------------------ helpers

TFoldRegion* TCustomSynEdit::CollapsedRegionOn(int line) const {
  // Only the header line of a region counts. A line inside the region, or a line outside the
  // buffer, gives null, so callers can pass a line number they have not checked.
  if (line < 1 || line > lines_->Count()) return nullptr;
  TFoldRegion* r = lines_->Objects(line - 1);
  return r && r->Collapsed && r->IsUsable() && r->StartLine == line ? r : nullptr;
}

// Opens the collapsed regions whose header lies in first to last, both buffer lines. Caret and
// block are held as rows, and rows below an opened header move. They are therefore turned into
// lines first and back into rows afterwards: if three hidden rows appear above the caret, row 5
// becomes row 8.
void TCustomSynEdit::ExpandRegionsOnLines(int first, int last) {
  int caretLine = RowToLine(caret_.Line), beginLine = RowToLine(blockBegin_.Line),
      endLine = RowToLine(blockEnd_.Line);
  bool changed = false;
  for (TFoldRegion* r : foldRegions_)
    if (r->IsUsable() && r->Collapsed && r->StartLine >= first && r->StartLine <= last) {
      r->Collapsed = false;
      changed = true;
    }
  if (!changed) return;
  caret_.Line = LineToRow(caretLine);
  blockBegin_.Line = LineToRow(beginLine);
  blockEnd_.Line = LineToRow(endLine);
  InvalidateAll();
}

// Inserts text that must not contain a line break, because the item's end is computed on the same
// row. With "ab", column 5 and "x", two blanks are added to give "ab  x", and the item runs from
// column 3 to column 6. A line past the end of the buffer becomes one new line there.
void TCustomSynEdit::InsertRecorded(int line, int column, std::string_view text) {
  if (line > lines_->Count()) {
    line = lines_->Count() + 1;
    lines_->Add("");
  }
  std::string s = LineText(line);
  int from = std::max(column, 1);
  // The blanks that bring a short line to the column belong to the item, so
  // that undo takes them away again.
  int start = std::min(from, Len(s) + 1);
  if (Len(s) < from - 1) s.append(from - 1 - Len(s), ' ');
  s.insert(from - 1, text);
  lines_->Put(line - 1, s);
  int row = LineToRow(line);
  undoList_.AddChange(crInsert, {start, row}, {from + static_cast<int>(text.size()), row}, "", smNormal);
}

// Removes the columns from "from" up to but not including "to", both 1-based. Columns past the
// line end are clamped, so on "abc" the range 2 to 9 removes "bc". An empty range leaves no undo
// item. The caret is not moved; that is up to the caller.
void TCustomSynEdit::DeleteRecorded(int line, int from, int to, TSynChangeReason reason) {
  if (line < 1 || line > lines_->Count()) return;
  std::string s = LineText(line);
  from = std::clamp(from, 1, Len(s) + 1);
  to = std::clamp(to, from, Len(s) + 1);
  if (to == from) return;
  std::string removed = s.substr(from - 1, to - from);
  s.erase(from - 1, to - from);
  lines_->Put(line - 1, s);
  int row = LineToRow(line);
  undoList_.AddChange(reason, {from, row}, {to, row}, removed, smNormal);
}

// Walks up to the nearest line indented less than "below", measured in display columns so that
// tabs and blanks compare alike. With below at 8 and indents of 8 and then 4 above, the result is
// 4. An empty line has width 0 and so ends the search; without a match the result is 0.
int TCustomSynEdit::IndentOfLineAbove(int line, int below) const {
  for (int l = line - 1; l >= 1; --l) {
    int width = ExpandedLength(LeadingWhiteSpace(LineText(l)), tabWidth_);
    if (width < below) return width;
  }
  return 0;
}

// -------------------------------------------------------------- dispatcher

void TCustomSynEdit::ExecuteEdit(TSynEditorCommand command, char ch, void* data) {
  // Leaves before the first paint notification, so that ttBefore and ttAfter come in pairs. The
  // early returns inside the commands go back to the switch and still reach ttAfter.
  if (!IsReadOnlyCommand(command) || GetReadOnly()) return;
  StopFoldScan();
  DoOnPaintTransient(TTransientType::ttBefore);
  switch (command) {
    case ecDeleteLastChar: DeleteLastChar(); break;
    case ecDeleteChar: DeleteChar(); break;
    case ecDeleteWord: DeleteWordOrEol(false); break;
    case ecDeleteEOL: DeleteWordOrEol(true); break;
    case ecDeleteLastWord: DeleteLastWordOrBol(false); break;
    case ecDeleteBOL: DeleteLastWordOrBol(true); break;
    case ecDeleteLine: DeleteLine(); break;
    case ecClearAll: ClearAll(); break;
    case ecLineBreak: LineBreak(false); break;
    case ecInsertLine: LineBreak(true); break;
    case ecChar: TypeChar(ch); break;
    case ecImeStr:
      // The data is read as a zero-terminated string; a null pointer makes the command do nothing.
      if (data) TypeString(static_cast<const char*>(data));
      break;
    case ecUndo: Undo(); break;
    case ecRedo: Redo(); break;
    case ecCut:
      if (Clipboard && HasSelection()) CutToClipboard(*Clipboard);
      break;
    case ecPaste:
      // Paste does nothing while the caret is on a collapsed header, unlike typing, which opens
      // the region and goes on.
      if (Clipboard && !CollapsedRegionOn(CaretLine())) PasteFromClipboard(*Clipboard);
      break;
    case ecBlockIndent: IndentSelectedLines(); break;
    case ecBlockUnindent: UnindentSelectedLines(); break;
    case ecTab: InsertTabAtCaret(); break;
    case ecShiftTab: RemoveTabAtCaret(); break;
    // What is left of the accepted ranges are the case commands. ChangeCaseOfSelection checks the
    // range again and ignores other values.
    default: ChangeCaseOfSelection(command); break;
  }
  DoOnPaintTransient(TTransientType::ttAfter);
}

// ---------------------------------------------------------------- deleting

void TCustomSynEdit::DeleteLastChar() {
  if (HasSelection()) {
    SetSelText("");
    return;
  }
  int row = caret_.Line, line = CaretLine();
  if (line < 1 || line > lines_->Count()) return;
  const std::string text = LineText(line);
  int length = Len(text), column = caret_.Char;
  if (column > length + 1) {
    // Beyond the line end the caret only moves.
    int target = column - 1;
    // On an empty line the caret falls back to an indent used above: from column 9, with a line
    // above indented by 4, it goes to column 5. On a line with text it goes straight to the line
    // end.
    if (Has(eoSmartTabDelete)) target = length == 0 ? IndentOfLineAbove(line, column - 1) + 1 : length + 1;
    SetCaretXY({target, row});
    return;
  }
  if (column == 1) {
    if (row <= 1) return;
    // The row above may be the header of a collapsed region, so its buffer line has to be looked
    // up; it need not be line - 1.
    int above = RowToLine(row - 1);
    if (TFoldRegion* r = CollapsedRegionOn(above)) {
      // Opening the region keeps the caret on its text line.
      r->Collapsed = false;
      InvalidateAll();
      // Opening the region moved this line down, so its row is computed again from the buffer
      // line.
      SetCaretXY({1, LineToRow(line)});
      return;
    }
    std::string previous = LineText(above);
    std::string joined = previous + (Has(eoTrimTrailingSpaces) ? StripTrailingBlanks(text) : text);
    BeginUndoBlock();
    // The item holds just the line break, from the end of the upper line to the start of this row.
    // It is recorded before the rows change.
    undoList_.AddChange(crSilentDelete, {Len(previous) + 1, row - 1}, {1, row}, "\r\n", smNormal);
    lines_->BeginUpdate();
    lines_->Put(above - 1, joined);
    // The break that disappears is the upper line's, so the joined line takes over the ending of
    // the lower one. This has to be read before the lower line is deleted.
    lines_->SetLineEnd(above - 1, lines_->LineEnd(line - 1));
    lines_->Delete(line - 1);
    // Fold regions hold buffer line numbers and must follow the deletion, inside the same update
    // as the text.
    ShiftFoldRegionsUp(line, 1);
    NotifyLinesDeleted(above, 1);
    lines_->EndUpdate();
    SetCaretXY({Len(previous) + 1, row - 1});
    EndUndoBlock();
    ScrollCaretIntoView(false);
    return;
  }
  int leading = Len(LeadingWhiteSpace(text));
  // The plain case: one character goes. The branches below can only move this start further left,
  // or set it to a wider step within the leading white space.
  int from = column - 1;
  if (leading > 0 && column - 1 == leading) {
    // Right after the leading white space: back to an indent.
    if (Has(eoSmartTabDelete)) {
      int width = DisplayOfColumn(line, column) - 1;
      int target = IndentOfLineAbove(line, width);
      // The target is a display width and the deletion needs a column. The upper clamp makes sure
      // at least one character goes. With eight leading blanks and a target of 4, from becomes 5
      // and columns 5 to 8 are removed. The loop below steps back when a tab puts the column
      // beyond the target.
      from = std::clamp(ColumnOfDisplay(line, target + 1), 1, column - 1);
      while (from > 1 && DisplayOfColumn(line, from) - 1 > target) --from;
    } else if (text[column - 2] != '\t') {
      int before = DisplayOfColumn(line, column) - 1;
      // The tab stop strictly left of the caret, as a count of display columns. With a tab width
      // of 4, both 6 and 8 columns before the caret give 4; without the - 1, 8 would give 8 and
      // just one blank would go.
      int stop = ((before - 1) / tabWidth_) * tabWidth_;
      while (from > 1 && text[from - 2] == ' ' && DisplayOfColumn(line, from) - 1 > stop) --from;
    }
  }
  DeleteRecorded(line, from, column, crSilentDelete);
  SetCaretXY({from, row});
  ScrollCaretIntoView(false);
}

void TCustomSynEdit::DeleteChar() {
  if (HasSelection()) {
    SetSelText("");
    return;
  }
  int row = caret_.Line, line = CaretLine();
  if (line < 1 || line > lines_->Count()) return;
  const std::string text = LineText(line);
  int length = Len(text);
  // This comes before the plain deletion, so on a collapsed header the first press opens the
  // region and the next one deletes.
  if (TFoldRegion* r = CollapsedRegionOn(line)) {
    // Nothing is deleted on a collapsed header: the region opens, the caret
    // stays where it is.
    r->Collapsed = false;
    InvalidateAll();
    return;
  }
  if (caret_.Char <= length) {
    // The caret stands in front of the removed character, so it keeps its place and the reason
    // marks a deletion after the cursor.
    DeleteRecorded(line, caret_.Char, caret_.Char + 1, crSilentDeleteAfterCursor);
    return;
  }
  // At the end of the last line there is no break to remove.
  if (row >= GetDisplayLineCount() || line >= lines_->Count()) return;
  // Joining would pull a collapsed header into this line, so its region is opened first and
  // nothing is deleted on this call.
  if (TFoldRegion* r = CollapsedRegionOn(line + 1)) {
    r->Collapsed = false;
    InvalidateAll();
    return;
  }
  BeginUndoBlock();
  undoList_.AddChange(crSilentDeleteAfterCursor, {length + 1, row}, {1, row + 1}, "\r\n", smNormal);
  lines_->BeginUpdate();
  lines_->Put(line - 1, text + LineText(line + 1));
  // Index "line" is the following line, as the list counts from 0. The joined line keeps that
  // line's ending, since its own break is the one removed.
  lines_->SetLineEnd(line - 1, lines_->LineEnd(line));
  lines_->Delete(line);
  ShiftFoldRegionsUp(line + 1, 1);
  NotifyLinesDeleted(line, 1);
  lines_->EndUpdate();
  EndUndoBlock();
}

void TCustomSynEdit::DeleteWordOrEol(bool toLineEnd) {
  int row = caret_.Line, line = CaretLine();
  if (line < 1 || line > lines_->Count()) return;
  const std::string text = LineText(line);
  int length = Len(text);
  TBufferCoord caret = caret_;
  TBufferCoord end = toLineEnd ? TBufferCoord{length + 1, row} : WordEndAt(caret);
  int rows = GetDisplayLineCount();
  // The caret has no word ahead of it. At the line end the deletion reaches over the break to the
  // start of the next row; on a character that is neither blank nor part of a word that one
  // character is taken.
  if (end.Char < caret.Char || (end.Char == caret.Char && row < rows)) {
    if (end.Char > length) {
      if (row >= rows) return;
      end = {1, row + 1};
    } else if (!IsBlank(text[end.Char - 1])) {
      ++end.Char;
    }
  }
  // Blanks behind the end go too, so deleting the word at column 1 of "foo  bar" leaves "bar".
  // When the end has moved to the next row, this takes that row's leading blanks.
  const std::string& endText = RowText(end.Line);
  while (end.Char <= Len(endText) && endText[end.Char - 1] == ' ') ++end.Char;
  TBufferCoord from{std::min(caret.Char, length + 1), row};
  if (!CoordLess(from, end)) return;
  // A deletion across a break that touches a collapsed header just opens the regions; the text
  // stays as it is until the command is given again.
  if (end.Line != row && (CollapsedRegionOn(line) || CollapsedRegionOn(RowToLine(end.Line)))) {
    ExpandRegionsOnLines(line, RowToLine(end.Line));
    return;
  }
  // With the caret beyond the line end, the text from the next row should land at the caret. A
  // line of length 3 with the caret at column 6 needs two blanks, after which the joined text
  // starts at column 6.
  std::string padding = end.Line != row && caret.Char > length + 1 ? std::string(caret.Char - 1 - length, ' ') : "";
  BeginUndoBlock();
  TSynSelectionMode saved = selectionMode_;
  // GetSelText reads the block fields under the current mode, so plain mode must be set before the
  // removed text is fetched. The text is fetched before ReplaceSelection takes it out.
  selectionMode_ = smNormal;
  blockBegin_ = from;
  blockEnd_ = end;
  std::string removed = GetSelText();
  undoList_.AddChange(crSilentDeleteAfterCursor, from, end, removed, smNormal);
  ReplaceSelection(smNormal, "", false);
  selectionMode_ = saved;
  // The blanks are a separate item in the same undo block, so one undo takes back both the join
  // and the filling.
  if (!padding.empty()) InsertRecorded(line, from.Char, padding);
  SetCaretXY(caret);
  EndUndoBlock();
}

void TCustomSynEdit::DeleteLastWordOrBol(bool toLineStart) {
  int row = caret_.Line, line = CaretLine();
  if (line < 1 || line > lines_->Count()) return;
  // A caret beyond the line end counts as being at the end, as there is no text between the two.
  TBufferCoord caret{std::min(caret_.Char, Len(LineText(line)) + 1), row};
  TBufferCoord from = toLineStart ? TBufferCoord{1, row} : PrevWordPos();
  if (!CoordLess(from, caret)) return;
  // The deletion would run into a collapsed line above, so this call opens that region and leaves
  // the text alone.
  if (from.Line != row && CollapsedRegionOn(RowToLine(from.Line))) {
    ExpandRegionsOnLines(RowToLine(from.Line), RowToLine(from.Line));
    return;
  }
  TSynSelectionMode saved = selectionMode_;
  selectionMode_ = smNormal;
  // The deletion is done as the replacement of a plain selection. The previous mode is put back
  // afterwards, so a column mode chosen by the user survives the command.
  SetCaretAndBlock(caret, from, caret);
  SetSelText("");
  selectionMode_ = saved;
  SetCaretXY(from);
}

void TCustomSynEdit::DeleteLine() {
  int count = lines_->Count(), row = caret_.Line, line = CaretLine();
  if (count == 0 || line < 1 || line > count) return;
  std::string text = LineText(line);
  if (line == count && text.empty()) return;
  SetBlockBegin(caret_);
  BeginUndoBlock();
  // The last line is emptied instead of removed and its item has no line break. For other lines
  // the item ends at the start of the next row and its text includes the break.
  if (line == count) {
    undoList_.AddChange(crSilentDeleteAfterCursor, {1, row}, {Len(text) + 1, row}, text, smNormal);
    lines_->Put(line - 1, "");
  } else {
    undoList_.AddChange(crSilentDeleteAfterCursor, {1, row}, {1, row + 1}, text + "\r\n", smNormal);
    lines_->BeginUpdate();
    lines_->Delete(line - 1);
    ShiftFoldRegionsUp(line, 1);
    NotifyLinesDeleted(line, 1);
    lines_->EndUpdate();
  }
  SetCaretXY({1, row});
  EndUndoBlock();
}

// -------------------------------------------------------------- line break

void TCustomSynEdit::LineBreak(bool insertLine) {
  BeginUndoBlock();
  if (HasSelection()) SetSelText("");
  // An empty buffer gets one line first, so that there is a line to break.
  if (lines_->Count() == 0) lines_->Add("");
  int row = caret_.Line, line = CaretLine();
  if (line > lines_->Count()) {
    EndUndoBlock();
    return;
  }
  const std::string text = LineText(line);
  int length = Len(text), column = caret_.Char;
  // On a collapsed header the command only opens the region. The undo block opened above has to be
  // closed on this path too.
  if (!text.empty() && CollapsedRegionOn(line)) {
    CollapsedRegionOn(line)->Collapsed = false;
    InvalidateAll();
    EndUndoBlock();
    return;
  }
  if (text.empty()) {
    undoList_.AddChange(crLineBreak, {1, row}, {1, row}, "", smNormal);
    lines_->BeginUpdate();
    // The new line goes in front of the empty one, so regions that start at this line move down
    // with it. No indent is needed because there is none to copy.
    lines_->Insert(line - 1, "");
    ShiftFoldRegionsDown(line, 1);
    NotifyLinesInserted(line, 1);
    lines_->EndUpdate();
    if (!insertLine) SetCaretXY({column, row + 1});
  } else if (column > length) {
    undoList_.AddChange(crLineBreak, {length + 1, row}, {length + 1, row}, "", smNormal);
    std::string indent = !insertLine && Has(eoAutoIndent) ? LeadingWhiteSpace(text) : "";
    lines_->BeginUpdate();
    lines_->Insert(line, "");
    // The new line inherits the old ending and the broken line gets a CRLF. The order matters: the
    // old ending must be copied before it is overwritten. If the broken line was the last one, the
    // new line becomes the last with the same ending.
    lines_->SetLineEnd(line, lines_->LineEnd(line - 1));
    lines_->SetLineEnd(line - 1, TSynLineEnd::CRLF);
    ShiftFoldRegionsDown(line + 1, 1);
    NotifyLinesInserted(line + 1, 1);
    lines_->EndUpdate();
    // The indent is an item of its own within the block, so undo removes the indent and the break
    // together.
    if (!indent.empty()) InsertRecorded(line + 1, 1, indent);
    if (!insertLine) SetCaretXY({Len(indent) + 1, LineToRow(line + 1)});
  } else {
    TBufferCoord caret = caret_;
    InsertLineBreakAtCaret(true);
    // Uses the copy of the line taken before the break. At column 1 the whole line moves down with
    // its own indent, and adding another would double it.
    std::string indent = Has(eoAutoIndent) && column > 1 ? LeadingWhiteSpace(text) : "";
    if (!indent.empty()) InsertRecorded(line + 1, 1, indent);
    if (insertLine)
      SetCaretXY(caret);
    else
      SetCaretXY({Len(indent) + 1, LineToRow(line + 1)});
  }
  EndUndoBlock();
  ScrollCaretIntoView(false);
}

// ------------------------------------------------------------------ typing

void TCustomSynEdit::TypeChar(char ch) {
  // Bytes from 128 up are negative where char is signed; without the cast the test for control
  // characters would drop them.
  auto c = static_cast<unsigned char>(ch);
  if (c < 32 || c == 127) return;
  if (lines_->Count() == 0) lines_->Add("");
  int line = CaretLine();
  // Typing does not stop at a collapsed header: the region opens and the character is still
  // inserted. "line" is a buffer line and stays valid when rows move.
  if (TFoldRegion* r = CollapsedRegionOn(line)) {
    r->Collapsed = false;
    InvalidateAll();
  }
  TSynEditorOptions saved = options_;
  if (HasSelection()) {
    SetSelText(std::string(1, ch));
  } else {
    if (line > lines_->Count()) return;
    int row = caret_.Line;
    const std::string text = LineText(line);
    int length = Len(text), column = caret_.Char;
    // Stops typing beyond the scroll width, unless lines wrap or the width may grow by itself.
    if (insertMode_ && column > maxScrollWidth_ && !wrap_ && !Has(eoAutoSizeMaxScrollWidth)) return;
    // On a line with nothing but blanks, a typed blank would be trimmed again, so nothing is
    // written and no undo item is made.
    if (insertMode_ && Has(eoTrimTrailingSpaces) && IsBlank(ch) && StripTrailingBlanks(text).empty()) {
      options_ = options_.With(eoScrollPastEol);
      SetCaretXY({ColumnOfDisplay(line, ExpandedLength(text, tabWidth_) + 2), row});
      options_ = saved;
      return;
    }
    std::string pad;
    if (column > length + 1) {
      // Fills the gap between the line end and the caret, measured in display columns. On an empty
      // line with a tab width of 4 and the caret at column 11, the width is 10, which gives two
      // tabs and two blanks. After existing text the filling is always blanks.
      int width = DisplayOfColumn(line, column) - 1 - ExpandedLength(text, tabWidth_);
      if (length == 0 && !Has(eoTabsToSpaces))
        pad = std::string(width / tabWidth_, '\t') + std::string(width % tabWidth_, ' ');
      else
        pad = std::string(width, ' ');
    }
    int at = std::min(column, length + 1);
    if (!insertMode_ && column <= length) {
      // Overwriting is a deletion and an insertion; the block makes them one undo step.
      BeginUndoBlock();
      DeleteRecorded(line, column, column + 1, crSilentDeleteAfterCursor);
      InsertRecorded(line, column, std::string(1, ch));
      EndUndoBlock();
    } else {
      InsertRecorded(line, at, pad + ch);
    }
    options_ = options_.With(eoScrollPastEol);
    // The caret is placed by characters and not by display width: a filling of two tabs and two
    // blanks counts as four columns.
    SetCaretXY({at + Len(pad) + 1, row});
    options_ = saved;
  }
  // Scrolls ahead by up to 25 columns so that typing does not scroll at each character. In a
  // narrow view the step is one less than the visible width, for example 19 of 20 columns.
  if (caret_.Char >= leftChar_ + visibleColumns_) SetLeftChar(leftChar_ + std::min(25, visibleColumns_ - 1));
}

void TCustomSynEdit::TypeString(std::string_view text) {
  if (text.empty()) return;
  if (lines_->Count() == 0) lines_->Add("");
  if (HasSelection() && selectionMode_ == smColumn && Has(eoColumnEditExtension)) {
    // The string goes into every line of the column block.
    TBufferCoord begin = blockBegin_, end = blockEnd_, caret = caret_;
    // The block may have been dragged in either direction, so its edges are sorted for the loop
    // while the original corners are kept for restoring the selection.
    int left = std::min(begin.Char, end.Char), right = std::max(begin.Char, end.Char);
    int first = std::min(begin.Line, end.Line), last = std::max(begin.Line, end.Line);
    BeginUndoBlock();
    for (int row = first; row <= last; ++row) {
      int line = RowToLine(row);
      if (line > lines_->Count()) break;
      if (insertMode_) {
        InsertRecorded(line, left, text);
      } else {
        std::string piece;
        // In overwrite mode the text is repeated or cut to the width of the block: "ab" over five
        // columns gives "ababa". DeleteRecorded clamps on short lines and InsertRecorded fills
        // them up to the left edge.
        for (int i = 0; i < right - left; ++i) piece += text[i % text.size()];
        DeleteRecorded(line, left, right, crSilentDeleteAfterCursor);
        InsertRecorded(line, left, piece);
      }
    }
    EndUndoBlock();
    int shift = insertMode_ ? static_cast<int>(text.size()) : 0;
    // In insert mode the old block moved right by the length of the text, and the selection moves
    // with it, so more typing goes into the same lines. In overwrite mode nothing moves.
    SetCaretAndBlock({caret.Char + shift, caret.Line}, {begin.Char + shift, begin.Line}, {end.Char + shift, end.Line});
    return;
  }
  if (HasSelection()) {
    TSynSelectionMode saved = selectionMode_;
    // Without the column extension, a column block is replaced as plain text, and the mode is
    // restored afterwards.
    if (saved == smColumn) selectionMode_ = smNormal;
    SetSelText(text);
    selectionMode_ = saved;
    return;
  }
  int row = caret_.Line, line = CaretLine();
  if (line > lines_->Count()) return;
  const std::string current = LineText(line);
  int length = Len(current), column = caret_.Char;
  int at = std::min(column, length + 1);
  std::string pad = column > length + 1 ? std::string(column - 1 - length, ' ') : "";
  BeginUndoBlock();
  // Overwrites as many characters as are typed. Near the line end fewer are left, and
  // DeleteRecorded clamps the range.
  if (!insertMode_ && column <= length)
    DeleteRecorded(line, column, column + static_cast<int>(text.size()), crSilentDeleteAfterCursor);
  InsertRecorded(line, at, pad + std::string(text));
  EndUndoBlock();
  TSynEditorOptions saved = options_;
  options_ = options_.With(eoScrollPastEol);
  SetCaretXY({at + Len(pad) + static_cast<int>(text.size()), row});
  options_ = saved;
}

// --------------------------------------------------------------------- tabs

void TCustomSynEdit::InsertTabAtCaret() {
  if (Has(eoTabIndent) && HasSelection() && (SelectionSpansRows() || SelectionCoversCaretLine())) {
    if (!SelectionSpansRows()) {
      // A selection within one row is widened to begin at column 1, so the unit goes in front of
      // the line and not into the middle of it.
      TBufferCoord begin = GetBlockBegin(), end = GetBlockEnd();
      SetCaretAndBlock(end, {1, begin.Line}, end);
    }
    IndentSelectedLines();
    return;
  }
  BeginUndoBlock();
  if (HasSelection()) SetSelText("");
  if (lines_->Count() == 0) lines_->Add("");
  int row = caret_.Line, line = CaretLine();
  if (line > lines_->Count()) {
    EndUndoBlock();
    return;
  }
  const std::string text = LineText(line);
  int length = Len(text), column = caret_.Char;
  int display = DisplayOfColumn(line, column);
  int width = 0;
  if (Has(eoSmartTabs)) {
    for (int l = line - 1; l >= 1; --l) {
      const std::string& above = LineText(l);
      // Lines too short to reach the caret's display column are passed over. The first one long
      // enough decides, even if it has no further word.
      if (ExpandedLength(above, tabWidth_) < display) continue;
      // From the caret's position in the line above, skip the rest of the word and then the
      // blanks. With "foo bar" above and the caret at column 2, this stops at column 5, so the
      // width is 3. Without a next word the width stays 0 and a normal tab is used.
      int c = ColumnOfDisplay(l, display);
      while (c <= Len(above) && !IsBlank(above[c - 1])) ++c;
      while (c <= Len(above) && IsBlank(above[c - 1])) ++c;
      if (c <= Len(above)) width = DisplayOfColumn(l, c) - display;
      break;
    }
  }
  bool smart = width > 0;
  // The distance to the next tab stop: with a tab width of 4, display column 6 gives 3 and leads
  // to column 9. On a stop, the full tab width results.
  if (!smart) width = tabWidth_ - (display - 1) % tabWidth_;
  std::string insert;
  if (Has(eoTabsToSpaces)) {
    insert.assign(width, ' ');
  } else if (smart) {
    int before = display - 1, target = display - 1 + width;
    // Uses tabs as long as they do not pass the target and blanks for the rest. With a tab width
    // of 4, 2 columns before the caret and a target of 10, that is two tabs, reaching 4 and 8, and
    // then two blanks.
    while ((before / tabWidth_ + 1) * tabWidth_ <= target) {
      insert += '\t';
      before = (before / tabWidth_ + 1) * tabWidth_;
    }
    insert.append(target - before, ' ');
  } else {
    insert = "\t";
  }
  TSynEditorOptions saved = options_;
  options_ = options_.With(eoScrollPastEol);
  // On a line of nothing but blanks the trimming would take the tab away again, so the caret moves
  // and the text stays unchanged.
  if (Has(eoTrimTrailingSpaces) && StripTrailingBlanks(text).empty()) {
    SetCaretXY({ColumnOfDisplay(line, display + width), row});
  } else {
    int at = std::min(column, length + 1);
    std::string pad = column > length + 1 ? std::string(column - 1 - length, ' ') : "";
    InsertRecorded(line, at, pad + insert);
    SetCaretXY({at + Len(pad) + Len(insert), row});
  }
  options_ = saved;
  EndUndoBlock();
}

void TCustomSynEdit::RemoveTabAtCaret() {
  if (Has(eoTabIndent) && HasSelection()) {
    UnindentSelectedLines();
    return;
  }
  int row = caret_.Line, line = CaretLine();
  if (line < 1 || line > lines_->Count()) return;
  const std::string text = LineText(line);
  int length = Len(text);
  int column = std::min(caret_.Char, length + 1);
  if (column <= 1) return;
  int display = DisplayOfColumn(line, column);
  // Zero means not found yet, as columns start at 1.
  int target = 0;
  if (Has(eoSmartTabs)) {
    for (int l = line - 1; l >= 1; --l) {
      const std::string& above = LineText(l);
      if (ExpandedLength(above, tabWidth_) < display) continue;
      int c = ColumnOfDisplay(l, display);
      while (c > 1 && IsBlank(above[c - 2])) --c;
      while (c > 1 && !IsBlank(above[c - 2])) --c;
      int targetDisplay = DisplayOfColumn(l, c);
      // The column found above is carried over by display position, because tabs can make the two
      // lines differ. The limit keeps the target left of the caret.
      if (targetDisplay < display) target = std::min(ColumnOfDisplay(line, targetDisplay), column - 1);
      break;
    }
  }
  if (target == 0) {
    if (text[column - 2] == '\t') {
      target = column - 1;
    } else {
      // The tab stop left of the caret as a 1-based display column: with a tab width of 4, both
      // column 7 and column 9 lead to column 5. Only blanks are taken on the way, so a character
      // that is not blank ends the removal early.
      int stop = ((display - 2) / tabWidth_) * tabWidth_ + 1;
      target = column;
      while (target > 1 && text[target - 2] == ' ' && DisplayOfColumn(line, target - 1) >= stop) --target;
    }
  }
  // The character before the caret was neither tab nor blank, so there is nothing to take away.
  if (target >= column) return;
  DeleteRecorded(line, target, column, crSilentDelete);
  SetCaretXY({target, row});
}

// ------------------------------------------------------- indent, unindent

void TCustomSynEdit::IndentSelectedLines() {
  if (!HasSelection() || lines_->Count() == 0) return;
  TBufferCoord begin = GetBlockBegin(), end = GetBlockEnd();
  // A selection that ends at column 1 of a later row contains nothing of that row, so the row is
  // left out.
  int lastRow = end.Char == 1 && end.Line > begin.Line ? end.Line - 1 : end.Line;
  int first = RowToLine(begin.Line), last = std::min(RowToLine(lastRow), lines_->Count());
  // A collapsed header at the end of the selection stands for its hidden lines too, so they are
  // indented with it.
  if (TFoldRegion* r = CollapsedRegionOn(last)) last = std::min(r->EndLine, lines_->Count());
  if (first > last) return;
  ExpandRegionsOnLines(first, last);
  std::string unit = Has(eoTabIndent) ? "\t" : std::string(std::max(BlockWidth, 1), ' ');
  TSynSelectionMode mode = selectionMode_;
  // A column block is indented at its left edge, other selections at the line start.
  int column = mode == smColumn ? std::min(blockBegin_.Char, blockEnd_.Char) : 1;
  std::string block;
  for (int l = first; l <= last; ++l) block += unit + (l < last ? "\r\n" : "");
  // Read after the regions were opened, because that rewrites the rows of caret and block.
  TBufferCoord anchor = blockBegin_, moved = blockEnd_, caret = caret_;
  int firstRow = LineToRow(first), lastRowNow = LineToRow(last);
  // Moves a position along with the text only if it lies in an indented row and not left of the
  // insertion column. An end at column 1 of the row after the block stays where it is.
  auto shifted = [&](TBufferCoord p) {
    if (p.Line >= firstRow && p.Line <= lastRowNow && !(p.Char < column) && !(p.Char == 1 && p.Line > lastRowNow))
      p.Char += Len(unit);
    return p;
  };
  BeginUndoBlock();
  // The insertion stands between two crIndent items, one holding the block as it was and one as it
  // is after the shift.
  undoList_.AddChange(crIndent, GetBlockBegin(), GetBlockEnd(), "", mode);
  InsertColumnBlock({column, firstRow}, {column, lastRowNow}, true, block);
  selectionMode_ = mode;
  SetCaretAndBlock(shifted(caret), shifted(anchor), shifted(moved));
  undoList_.AddChange(crIndent, GetBlockBegin(), GetBlockEnd(), "", mode);
  EndUndoBlock();
}

void TCustomSynEdit::UnindentSelectedLines() {
  if (!HasSelection() || lines_->Count() == 0) return;
  TBufferCoord begin = GetBlockBegin(), end = GetBlockEnd();
  int lastRow = end.Char == 1 && end.Line > begin.Line ? end.Line - 1 : end.Line;
  int first = RowToLine(begin.Line), last = std::min(RowToLine(lastRow), lines_->Count());
  if (TFoldRegion* r = CollapsedRegionOn(last)) last = std::min(r->EndLine, lines_->Count());
  if (first > last) return;
  ExpandRegionsOnLines(first, last);
  TSynSelectionMode mode = selectionMode_;
  int column = mode == smColumn ? std::min(blockBegin_.Char, blockEnd_.Char) : 1;
  // One entry for each line from first to last, empty where nothing can go, so that an index
  // always matches its line.
  std::vector<std::string> pieces;
  bool any = false;
  for (int l = first; l <= last; ++l) {
    const std::string& t = LineText(l);
    std::string removed;
    int at = column - 1;
    if (at < Len(t)) {
      if (t[at] == '\t') {
        removed = "\t";
      } else {
        // Takes up to BlockWidth blanks, and a tab that follows fewer than tabWidth_ of them. With
        // both widths at 4, two blanks and a tab are removed together.
        int n = 0;
        while (n < BlockWidth && at + n < Len(t) && t[at + n] == ' ') ++n;
        removed.assign(n, ' ');
        if (n < tabWidth_ && at + n < Len(t) && t[at + n] == '\t') removed += '\t';
      }
    }
    any = any || !removed.empty();
    pieces.push_back(removed);
  }
  // Nothing to remove means no undo item and no change to the text or the selection.
  if (!any) return;
  std::string joined;
  // Empty pieces still contribute their line break, so the position of each piece in the joined
  // text tells which line it came from.
  for (size_t i = 0; i < pieces.size(); ++i) joined += pieces[i] + (i + 1 < pieces.size() ? "\r\n" : "");
  TBufferCoord anchor = blockBegin_, moved = blockEnd_, caret = caret_;
  int firstRow = LineToRow(first), lastRowNow = LineToRow(last);
  // The item's rows cover every line that lost something (a collapsed
  // region on the last row counts with all its lines).
  undoList_.AddChange(crUnindent, {column, firstRow}, {column, std::max(GetBlockEnd().Line, lastRowNow)}, joined,
                      mode);
  lines_->BeginUpdate();
  for (int l = first; l <= last; ++l) {
    const std::string& piece = pieces[l - first];
    if (piece.empty()) continue;
    std::string t = LineText(l);
    t.erase(column - 1, piece.size());
    lines_->Put(l - 1, t);
  }
  lines_->EndUpdate();
  // Moves a position left by what its row lost, but not past the removal column: with column 1, a
  // caret at column 3 and four characters removed, it ends at column 1. Just the first and last
  // rows are looked up; elsewhere the position stays.
  auto shifted = [&](TBufferCoord p) {
    int removed = p.Line == firstRow ? Len(pieces.front()) : p.Line == lastRowNow ? Len(pieces.back()) : 0;
    if (p.Char > column) p.Char = std::max(column, p.Char - removed);
    return p;
  };
  SetCaretAndBlock(shifted(caret), shifted(anchor), shifted(moved));
}

// --------------------------------------------------------------- completion

bool TCustomSynEdit::IsCompletionIdentChar(unsigned char c) const {
  // Without a highlighter, everything above the blank counts, including punctuation and bytes from
  // 128 up. The parameter is unsigned so that those bytes compare as large values.
  return highlighter_ ? highlighter_->IdentifierChars().Contains(c) : c >= '!';
}

// Reworks text that is already in the buffer between start and end. It is read back row by row,
// later rows get start.Char - 1 blanks in front, and a '|' marks where the caret goes and is
// removed. The text is then put back as a replacement of the same range. A range outside the
// displayed rows is ignored.
void TCustomSynEdit::FormatInsertedCompletion(TBufferCoord start, TBufferCoord end) {
  int rows = GetDisplayLineCount();
  if (rows < 1 || start.Line < 1 || end.Line < start.Line || end.Line > rows) return;
  std::vector<std::string> pieces;
  for (int row = start.Line; row <= end.Line; ++row) {
    const std::string& text = RowText(row);
    int from = row == start.Line ? std::min(std::max(start.Char, 1) - 1, Len(text)) : 0;
    int to = row == end.Line ? std::clamp(end.Char - 1, from, Len(text)) : Len(text);
    std::string piece = text.substr(from, to - from);
    if (row != start.Line) piece = std::string(std::max(start.Char - 1, 0), ' ') + piece;
    pieces.push_back(std::move(piece));
  }
  // The caret marker: the first line holding one loses all of its markers.
  std::optional<TBufferCoord> marker;
  for (size_t k = 0; k < pieces.size() && !marker; ++k) {
    size_t at = pieces[k].find('|');
    if (at == std::string::npos) continue;
    int column = static_cast<int>(at) + 1;
    // The first piece begins at start.Char, so its offset is added. With start at column 5, "f(|)"
    // has the marker at piece column 3, which becomes column 7. Later pieces are whole rows with
    // their indent already in front.
    if (k == 0) column += start.Char - 1;
    marker = TBufferCoord{column, start.Line + static_cast<int>(k)};
    std::erase(pieces[k], '|');
  }
  std::string rebuilt;
  for (size_t k = 0; k < pieces.size(); ++k) rebuilt += (k ? "\r\n" : "") + pieces[k];
  const std::string& caretLine = RowText(start.Line);
  std::string shown = start.Char - 1 < Len(caretLine) ? caretLine.substr(start.Char - 1, std::max(end.Char, 0)) : "";
  TBufferCoord after = end;
  if (!rebuilt.empty() && rebuilt != shown) {
    TSynSelectionMode saved = selectionMode_;
    selectionMode_ = smNormal;
    SetCaretAndBlock(end, start, end);
    SetSelText(rebuilt);
    selectionMode_ = saved;
    // The replacement may have changed the length, so the old end no longer holds and the caret
    // left by SetSelText is used when there is no marker.
    after = caret_;
  }
  SetCaretXY(marker ? *marker : after);
}

// --------------------------------------------------------------------- case

std::string TCustomSynEdit::SwapLetterCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string TCustomSynEdit::TitleCase(std::string_view text) {
  if (text.empty()) return {};
  return platform::AnsiUpperCase(text.substr(0, 1)) + platform::AnsiLowerCase(text.substr(1));
}

void TCustomSynEdit::ChangeCaseOfSelection(TSynEditorCommand command) {
  // Both tests rely on the order of the command constants, with the word commands from ecUpperCase
  // to ecTitleCase and the block commands in a range of their own.
  bool word = command >= ecUpperCase && command <= ecTitleCase;
  if (!word && (command < ecUpperCaseBlock || command > ecToggleCaseBlock)) return;
  if (lines_->Count() == 0) return;
  TBufferCoord oldCaret = caret_;
  // A word is plain text whatever the selection mode.
  const TSynSelectionMode savedMode = selectionMode_;
  if (word) selectionMode_ = smNormal;
  // Puts the selection mode back on each way out of the method, the early returns included. The
  // old mode was saved before the switch to plain mode above.
  struct TRestore {
    TSynSelectionMode& mode;
    TSynSelectionMode saved;
    ~TRestore() { mode = saved; }
  } restore{selectionMode_, savedMode};
  if (word) {
    TBufferCoord p = caret_;
    bool found = false;
    // Tries the caret position and then up to two word positions before it, so the command also
    // works with the caret behind a word or between words.
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
      TBufferCoord b = WordStartAt(p), e = WordEndAt(p);
      if (b.Line == e.Line && b.Char < e.Char) {
        SetCaretAndBlock(e, b, e);
        found = true;
      } else {
        p = PrevWordPosAt(p);
      }
    }
    if (!found) return;
  } else if (!HasSelection()) {
    int row = caret_.Line;
    int length = Len(RowText(row));
    // Without a selection a block command takes the character at the caret, or at the line end the
    // first character of the next row. If there is neither, nothing happens.
    if (caret_.Char <= length) {
      TBufferCoord next{caret_.Char + 1, row};
      SetCaretAndBlock(next, caret_, next);
    } else if (row < GetDisplayLineCount() && !RowText(row + 1).empty()) {
      SetCaretAndBlock({2, row + 1}, {1, row + 1}, {2, row + 1});
    }
    if (!HasSelection()) return;
  }
  // The selected characters of each line; the case changes in place, so
  // each changed piece is recorded as a delete and an insert of one line.
  TSelRange range = SelectedRange();
  int first = range.begin.Line, last = std::min(range.end.Line, lines_->Count());
  ExpandRegionsOnLines(first, last);
  // Taken after the regions were opened, so that these rows are still right when they are recorded
  // and restored.
  TBufferCoord anchor = blockBegin_, moved = blockEnd_, caret = caret_;
  struct TPiece {
    int line, from, to;  // 0-based [from, to)
  };
  std::vector<TPiece> pieces;
  auto [d1, d2] = ColumnBlockDisplayColumns();
  for (int l = first; l <= last; ++l) {
    int length = Len(LineText(l));
    TPiece p{l, 0, length};
    if (selectionMode_ == smColumn) {
      // In column mode each line has its own span, since tabs can put the same display columns at
      // different characters. In the modes not handled here the piece keeps the whole line.
      std::tie(p.from, p.to) = ColumnSpan(l, d1, d2);
    } else if (selectionMode_ == smNormal) {
      if (l == first) p.from = std::min(range.begin.Char - 1, length);
      if (l == last) p.to = std::min(range.end.Char - 1, length);
    }
    if (p.to > p.from) pieces.push_back(p);
  }
  // Title case treats all the pieces as one text: the first piece gets a capital and later ones
  // become lower case, so "hELLO wORLD" turns into "Hello world". The pieces must therefore be
  // transformed in order.
  bool firstCharacter = true;
  auto transform = [&](std::string_view text) {
    switch (command) {
      case ecUpperCase:
      case ecUpperCaseBlock: return platform::AnsiUpperCase(text);
      case ecLowerCase:
      case ecLowerCaseBlock: return platform::AnsiLowerCase(text);
      case ecToggleCase:
      case ecToggleCaseBlock: return SwapLetterCase(text);
      default: {
        std::string out = firstCharacter ? TitleCase(text) : platform::AnsiLowerCase(text);
        firstCharacter = false;
        return out;
      }
    }
  };
  bool recorded = false;
  for (const TPiece& p : pieces) {
    std::string old = LineText(p.line).substr(p.from, p.to - p.from);
    std::string changed = transform(old);
    // The change is made in place, and a result of another length would move the columns of the
    // selection, so such a piece is left alone. An unchanged piece needs no undo item.
    if (changed.size() != old.size() || changed == old) continue;
    // The undo block is opened at the first real change, so a command that alters nothing leaves
    // no empty step.
    if (!recorded) {
      BeginUndoBlock();
      // Undo runs backwards: the item recorded first is undone last and
      // decides what is left, the caret of a word command or the selection
      // of a block command.
      if (word) {
        undoList_.AddChange(crCaret, oldCaret, oldCaret, "", selectionMode_);
        undoList_.AddChange(crSelection, anchor, moved, "", selectionMode_);
      } else {
        undoList_.AddChange(crSelection, anchor, moved, "", selectionMode_);
        undoList_.AddChange(crCaret, caret, caret, "", selectionMode_);
      }
      recorded = true;
    }
    // The pieces count from 0 and the recording methods from 1, so both ends move by one; the end
    // stays exclusive.
    DeleteRecorded(p.line, p.from + 1, p.to + 1, crDelete);
    InsertRecorded(p.line, p.from + 1, changed);
  }
  if (recorded) EndUndoBlock();
  if (word)
    SetCaretXY(oldCaret);
  else
    SetCaretAndBlock(caret, anchor, moved);
}

}  // namespace qb::ide::editor
