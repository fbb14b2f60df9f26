// Undo and redo with grouping and brackets, the modified state, the ten
// bookmarks, the clipboard exchange and the plug-in list of the editor.
#include <algorithm>

#include "ide/editor/control/syn_edit.h"

namespace qb::ide::editor {

namespace {

bool IsBracketBegin(TSynChangeReason k) {
  // These kinds open a bracket that RunItems undoes or redoes as a whole.
  return k == crAutoCompleteBegin || k == crPasteBegin || k == crSpecial1Begin || k == crSpecial2Begin;
}
bool IsBracketEnd(TSynChangeReason k) {
  return k == crAutoCompleteEnd || k == crPasteEnd || k == crSpecial1End || k == crSpecial2End;
}
TSynChangeReason Partner(TSynChangeReason k) {
  // This relies on the enum placing each end kind directly after its begin kind; a kind put
  // between them would break the pairing.
  int n = static_cast<int>(k);
  return static_cast<TSynChangeReason>(IsBracketBegin(k) ? n + 1 : n - 1);
}

}  // namespace

// ----------------------------------------------------------- undo list ZR

void TSynEditUndoListZR::AddChange(TSynChangeReason reason, TBufferCoord start, TBufferCoord end,
                                   std::string text, TSynSelectionMode mode) {
  // The editor works in display rows, but items store buffer lines, because folding can change the
  // rows before the item is undone. ApplyItem turns the lines back into rows. Without an Editor
  // the positions are stored as given.
  if (Editor) {
    start.Line = Editor->RowToLine(start.Line);
    end.Line = Editor->RowToLine(end.Line);
  }
  TSynEditUndoList::AddChange(reason, start, end, std::move(text), mode);
}

// -------------------------------------------------------------- undo, redo

void TCustomSynEdit::ClearUndo() {
  undoList_.Clear();
  redoList_.Clear();
}

void TCustomSynEdit::LockUndo() {
  // The locks are counted, so each LockUndo needs its own UnlockUndo before recording starts
  // again.
  undoList_.Lock();
  redoList_.Lock();
}

void TCustomSynEdit::UnlockUndo() {
  undoList_.Unlock();
  redoList_.Unlock();
}

void TCustomSynEdit::SetMaxUndo(int value) {
  // A negative limit is ignored; 0 empties both lists and lets them keep nothing.
  if (value < 0) return;
  undoList_.SetMaxUndo(value);
  redoList_.SetMaxUndo(value);
}

void TCustomSynEdit::SetModified(bool value) {
  if (value == modified_) return;
  modified_ = value;
  if (!value) {
    // The break stops eoGroupUndo from joining later changes to those made before the save, so an
    // Undo can stop exactly at the saved state. The mark set next skips group breaks and remembers
    // the change number below.
    if (Has(eoGroupUndo) && undoList_.CanUndo()) undoList_.AddGroupBreak();
    undoList_.MarkTopAsUnmodified();
  }
  RecordStatus(scModified);
  if (!value) {
    lines_->MarkModifiedLinesAsSaved();
    InvalidateGutterRows(1, -1);
  }
}

void TCustomSynEdit::UpdateModifiedFromUndo() {
  // Undoing or redoing back to the marked change number turns the flag off again. Unlike
  // SetModified, this leaves the mark and the line states alone.
  bool modified = !undoList_.IsTopMarkedAsUnmodified();
  if (modified == modified_) return;
  modified_ = modified;
  RecordStatus(scModified);
}

void TCustomSynEdit::UndoAddedHandler(TSynEditUndoList& list, const TSynEditUndoItem* item) {
  UpdateModifiedFromUndo();
  // A new edit makes the undone steps invalid, so it clears the redo list. Items that a redo puts
  // into the undo list must not do that, or the rest of the redo list would be lost; redoing_
  // tells them apart.
  if (&list == &undoList_ && item && !redoing_) redoList_.Clear();
  // Inside a block the report waits: EndBlock lowers the count to 0 first and then calls with no
  // item.
  if (list.BlockCount() == 0) DoChange();
}

void TCustomSynEdit::MoveGroupBreak(TSynEditUndoListZR& from, TSynEditUndoListZR& to) {
  const TSynEditUndoItem* top = from.PeekItem();
  if (!top || top->ChangeReason != crGroupBreak) return;
  auto item = from.PopItem();
  int saved = to.BlockChangeNumber();
  // AddChange takes a block number that is not 0 in place of a fresh one, so the break keeps its
  // number in the other list. The previous block number is put back afterwards.
  to.SetBlockChangeNumber(item->ChangeNumber);
  to.AddGroupBreak();
  to.SetBlockChangeNumber(saved);
}

// Undoes (or redoes) the group at the end of a list: a bracket as a whole,
// the items of one change number, and with eoGroupUndo the following items
// of the same kind (never indent or unindent). The mirror items go into one
// block of the other list, which reports the change once at its end: a step
// of fifty thousand items costs about what its edit cost.
void TCustomSynEdit::RunItems(TSynEditUndoListZR& from, bool redoing) {
  TSynEditUndoListZR& to = redoing ? undoList_ : redoList_;
  const TSynEditUndoItem* item = from.PeekItem();
  if (!item) return;
  // Kind and number are copied because the first PopItem takes the item away and leaves the peeked
  // pointer invalid.
  TSynChangeReason kind = item->ChangeReason;
  int number = item->ChangeNumber;
  int saved = to.BlockChangeNumber();
  // Set before BeginBlock, which draws a new number only when none is set. The mirror items thus
  // carry the number of the step they came from, and the saved-state mark can be met again after
  // an undo and a redo.
  to.SetBlockChangeNumber(number);
  to.BeginBlock();
  // A step of many items (a Replace All of thousands) takes a moment.
  constexpr int kLongStep = 2000;
  int run = 0;
  // Counting stops at kLongStep, so a huge step is not walked in full just to find that it is
  // long.
  for (int i = from.ItemCount() - 1; i >= 0 && run < kLongStep && from.Item(i).ChangeNumber == number; --i) ++run;
  const bool long_ = run >= kLongStep && OnLongStep;
  if (long_) OnLongStep(true);
  // A destructor closes the block, so it is closed even when applying an item throws.
  struct TEndBlock {
    TCustomSynEdit& ed;
    TSynEditUndoListZR& list;
    int saved;
    bool busy;
    ~TEndBlock() {
      // EndBlock resets the block number to 0 when the outermost block closes, so the saved number
      // has to be restored after it.
      list.EndBlock();
      list.SetBlockChangeNumber(saved);
      if (busy) ed.OnLongStep(false);
    }
  } endBlock{*this, to, saved, long_};
  // The item leaves its list before it is applied and is freed when the step is done.
  auto one = [&] {
    auto taken = from.PopItem();
    ApplyItem(*taken, redoing);
  };
  // Lists are read from their end, so an undo meets a bracket at its end kind and a redo at its
  // begin kind.
  bool opensBracket = redoing ? IsBracketBegin(kind) : IsBracketEnd(kind);
  if (opensBracket) {
    TSynChangeReason closing = Partner(kind);
    one();
    while ((item = from.PeekItem()) && item->ChangeReason != closing) one();
    if (item) one();
  } else {
    TSynChangeReason last = kind;
    one();
    while ((item = from.PeekItem())) {
      // With eoGroupUndo, three crInsert items numbered 5, 6 and 7 go in one Undo; without it only
      // 7 goes. Their mirror items all get number 7, so one Redo brings all three back. A group
      // break has another kind and stops the run.
      bool sameGroup = item->ChangeNumber == number ||
                       (Has(eoGroupUndo) && item->ChangeReason == last && last != crIndent && last != crUnindent);
      if (!sameGroup) break;
      last = item->ChangeReason;
      one();
    }
  }
}

void TCustomSynEdit::Undo() {
  if (GetReadOnly()) return;
  StopFoldScan();
  // A break on top would count as something to undo, so it moves over before the list is tested.
  MoveGroupBreak(undoList_, redoList_);
  if (!undoList_.CanUndo()) return;
  LockPainting();
  RunItems(undoList_, false);
  UpdateModifiedFromUndo();
  UnlockPainting();
  InvalidateGutterRows(1, -1);
}

void TCustomSynEdit::Redo() {
  if (GetReadOnly()) return;
  MoveGroupBreak(redoList_, undoList_);
  if (!redoList_.CanUndo()) return;
  // Painting waits for the whole group, as for an undo.
  LockPainting();
  RunItems(redoList_, true);
  // A break that lay behind the redone group goes back too. From items A, break, B, two undos
  // leave the redo list as B, break, A; redoing A then restores A and the break, so B stays a
  // group of its own.
  MoveGroupBreak(redoList_, undoList_);
  UpdateModifiedFromUndo();
  UnlockPainting();
}

// One item: the regions holding its lines are opened and the lines turned
// into rows; the kind's action runs with the item's selection mode, in
// insert mode and with eoScrollPastEol on; the opposite list receives the
// mirror item.
void TCustomSynEdit::ApplyItem(const TSynEditUndoItem& item, bool redoing) {
  TSynEditUndoListZR& mirror = redoing ? undoList_ : redoList_;
  TSynSelectionMode savedMode = selectionMode_;
  TSynEditorOptions savedOptions = options_;
  bool savedRedoing = redoing_;
  // Items put back exactly what they name: restored lines are inserted,
  // whatever the typing mode.
  bool savedInsertMode = insertMode_;
  insertMode_ = true;
  // The regions are opened before the conversion below, because a line hidden in a fold has no row
  // of its own. Both positions must be visible before either row is computed, since opening a
  // region moves the rows after it.
  if (item.ChangeStartPos.Line >= 1) ExpandFoldRegionsAt(item.ChangeStartPos.Line);
  if (item.ChangeEndPos.Line >= 1) ExpandFoldRegionsAt(item.ChangeEndPos.Line);
  TBufferCoord start{item.ChangeStartPos.Char, LineToRow(item.ChangeStartPos.Line)};
  TBufferCoord end{item.ChangeEndPos.Char, LineToRow(item.ChangeEndPos.Line)};
  selectionMode_ = item.ChangeSelMode;
  LockPainting();
  options_ = options_.With(eoScrollPastEol);
  // UndoAddedHandler reads this flag while the mirror items are added.
  redoing_ = redoing;
  const TSynChangeReason kind = item.ChangeReason;
  switch (kind) {
    case crInsert:
    case crPaste:
    case crDragDropInsert:
      if (!redoing) {
        SetCaretAndBlock(start, start, end);
        // ChangeStr holds what goes back in place of the inserted text, so the inserted text
        // itself is read here, before it is replaced, and handed to the mirror item for the redo.
        std::string removed = GetSelText();
        ReplaceSelection(item.ChangeSelMode, item.ChangeStr, false);
        mirror.AddChange(kind, start, end, removed, item.ChangeSelMode);
        SetCaretXY(start);
      } else {
        SetCaretXY(start);
        ReplaceSelection(item.ChangeSelMode, item.ChangeStr, false);
        // The caret after the insertion gives the end of the text, which the next undo needs to
        // select it.
        TBufferCoord after = caret_;
        mirror.AddChange(kind, start, after, "", item.ChangeSelMode);
        if (kind == crDragDropInsert)
          SetCaretAndBlock(after, start, after);
        else
          SetCaretXY(after);
      }
      break;
    case crDeleteAfterCursor:
    case crSilentDeleteAfterCursor:
    case crDelete:
    case crSilentDelete:
    case crDeleteAll:
      if (!redoing) {
        // The text goes back at the earlier of the two positions, as a selection may have been
        // made backwards.
        TBufferCoord at = CoordLess(end, start) ? end : start;
        // A column block goes back at its top left corner, which may be neither end: from column 9
        // of row 2 to column 4 of row 6 it is column 4 of row 2.
        if (item.ChangeSelMode == smColumn) at = {std::min(start.Char, end.Char), std::min(start.Line, end.Line)};
        bool afterCursor = kind == crDeleteAfterCursor || kind == crSilentDeleteAfterCursor;
        // When the last lines were deleted, the row to restore at may no longer exist; an empty
        // line makes room for it.
        if (afterCursor && at.Line > GetDisplayLineCount()) lines_->Add("");
        SetCaretXY(at);
        ReplaceSelection(item.ChangeSelMode, item.ChangeStr, false);
        TBufferCoord after = caret_;
        TBufferCoord mirrorStart = at, mirrorEnd = after;
        if (item.ChangeSelMode == smLine) {
          mirrorStart.Char = 1;
          // The caret stands at column 1 of the row after the restored lines;
          // in line mode that row would count as selected, so the redo item
          // ends on the last restored line.
          std::vector<std::string_view> pieces = SplitAtLineEnds(item.ChangeStr);
          int n = static_cast<int>(pieces.size());
          if (n > 1 && pieces.back().empty()) --n;
          mirrorEnd = LineModeEnd(at.Line + std::max(n, 1) - 1);
        }
        mirror.AddChange(kind, mirrorStart, mirrorEnd, item.ChangeStr, item.ChangeSelMode);
        // The two silent kinds only move the caret, while their counterparts select the restored
        // text.
        switch (kind) {
          case crDeleteAfterCursor: SetCaretAndBlock(at, at, after); ScrollCaretIntoView(false); break;
          case crSilentDeleteAfterCursor: MoveCaretXY(at); break;
          case crDelete: SetCaretAndBlock(after, at, after); ScrollCaretIntoView(false); break;
          case crSilentDelete: MoveCaretXY(after); break;
          default: SetCaretXY({1, 1}); break;
        }
      } else if (kind != crDeleteAll) {
        SetCaretAndBlock(start, start, end);
        // The text is read again before it goes, so that the next undo restores what really stood
        // there.
        std::string removed = GetSelText();
        ReplaceSelection(item.ChangeSelMode, "", false);
        mirror.AddChange(kind, start, end, removed, item.ChangeSelMode);
        bool toEnd = kind == crDeleteAfterCursor || kind == crSilentDeleteAfterCursor;
        SetCaretXY(toEnd ? end : start);
      }
      break;
    case crLineBreak:
      if (!redoing) {
        SetCaretXY(start);
        int line = RowToLine(caret_.Line);
        // Undoing a line break joins two lines: the text up to the break plus ChangeStr, the part
        // that had moved down. The line below is then deleted.
        std::string text = GetCaretLineText();
        // A break made beyond the line end needs its blanks back: with 6 characters and the caret
        // at column 10, three blanks are added. ChangeStr with leading blanks gets no padding.
        if (static_cast<int>(text.size()) < caret_.Char - 1 && LeadingBlankCount(item.ChangeStr) == 0)
          text.append(caret_.Char - 1 - text.size(), ' ');
        text += item.ChangeStr;
        lines_->BeginUpdate();
        if (line > lines_->Count())
          lines_->Add(text);
        else
          lines_->Put(line - 1, text);
        int removedLine = item.ChangeEndPos.Line + 1;
        if (removedLine <= lines_->Count()) {
          // The joined line is now followed by what followed the removed one, so it takes over
          // that line end. This must happen before the delete, after which the index names another
          // line.
          lines_->SetLineEnd(line - 1, lines_->LineEnd(removedLine - 1));
          lines_->Delete(removedLine - 1);
          ShiftFoldRegionsUp(removedLine, 1);
          NotifyLinesDeleted(line, 1);
        }
        lines_->EndUpdate();
        mirror.AddChange(kind, start, end, item.ChangeStr, item.ChangeSelMode);
        SetCaretXY(start);
      } else {
        SetCaretXY(start);
        InsertLineBreakAtCaret(true);
      }
      break;
    case crIndent:
      // The text stays as it is; this kind only restores the selection and passes itself on to the
      // other list.
      SetCaretAndBlock(end, start, end);
      mirror.AddChange(kind, start, end, item.ChangeStr, item.ChangeSelMode);
      break;
    case crUnindent: {
      std::vector<std::string_view> pieces = SplitAtLineEnds(item.ChangeStr);
      // In column mode the blanks were taken at the left edge of the block, otherwise at the line
      // start.
      int column = item.ChangeSelMode == smColumn ? std::min(start.Char, end.Char) : 1;
      // One piece per buffer line of the item. A region collapsed between
      // its first and last line (a later parse may have put one there)
      // hides lines from the rows, so the lines are walked, not the rows,
      // and those regions are opened: every changed line stays visible.
      int firstLine = item.ChangeStartPos.Line, lastLine = item.ChangeEndPos.Line;
      ExpandRegionsOnLines(firstLine, lastLine);
      // Opening regions may have moved the rows, so both are computed again.
      start.Line = LineToRow(firstLine);
      end.Line = LineToRow(lastLine);
      lines_->BeginUpdate();
      for (int line = firstLine, k = 0; line <= lastLine && k < static_cast<int>(pieces.size()); ++line, ++k) {
        if (line > lines_->Count()) break;
        // A line that lost nothing (one too short to reach the column, in
        // column mode) is left as it is: padding it would add blanks.
        if (pieces[k].empty()) continue;
        std::string text = lines_->Get(line - 1);
        if (!redoing) {
          // The insert position must lie within the string, so a line that is too short is padded
          // up to the column first.
          if (static_cast<int>(text.size()) < column - 1) text.append(column - 1 - text.size(), ' ');
          text.insert(column - 1, pieces[k]);
        } else if (static_cast<int>(text.size()) >= column - 1) {
          text.erase(column - 1, pieces[k].size());
        }
        lines_->Put(line - 1, text);
      }
      lines_->EndUpdate();
      mirror.AddChange(kind, start, end, item.ChangeStr, item.ChangeSelMode);
      if (!redoing || item.ChangeSelMode == smColumn) {
        SetCaretAndBlock(start, start, end);
      } else {
        TBufferCoord anchor{start.Char - tabWidth_, start.Line};
        // The end moves left by what the last line lost: at column 9 with a last piece of 4 blanks
        // it lands on 5.
        SetCaretAndBlock(anchor, anchor, {end.Char - static_cast<int>(pieces.back().size()), end.Line});
      }
      break;
    }
    case crCaret:
      // The mirror item takes the present caret, so it has to be recorded before the caret moves.
      // The selection case below keeps the same order.
      mirror.AddChange(kind, caret_, caret_, "", item.ChangeSelMode);
      SetCaretXY(start);
      break;
    case crSelection:
      mirror.AddChange(kind, blockBegin_, blockEnd_, "", item.ChangeSelMode);
      SetCaretAndBlock(end, start, end);
      break;
    default:
      // Kinds without a case, the brackets among them, change nothing and leave no mirror item. A
      // redo still takes the whole step, because its items share one change number.
      break;
  }
  selectionMode_ = savedMode;
  options_ = savedOptions;
  redoing_ = savedRedoing;
  insertMode_ = savedInsertMode;
  UnlockPainting();
}

// --------------------------------------------------------------- bookmarks

TSynEditMark* TCustomSynEdit::BookmarkSlot(int number) const {
  return number >= 0 && number <= 9 ? bookmarkSlots_[number] : nullptr;
}

bool TCustomSynEdit::GetBookMark(int number, int& column, int& line) const {
  TSynEditMark* mark = BookmarkSlot(number);
  // With no such bookmark, column and line keep the caller's values.
  if (!mark) return false;
  column = mark->Char;
  line = mark->Line;
  return true;
}

void TCustomSynEdit::DoOnPlaceBookmark(TSynEditMark*& mark) {
  if (OnPlaceBookmark) OnPlaceBookmark(*this, mark);
}

void TCustomSynEdit::DoOnClearBookmark(TSynEditMark*& mark) {
  if (OnClearBookmark) OnClearBookmark(*this, mark);
}

void TCustomSynEdit::SetBookMark(int number, int column, int row) {
  // An empty list still shows a row to mark, so row 1 is accepted even with no lines.
  if (number < 0 || number > 9 || row < 1 || row > std::max(lines_->Count(), 1)) return;
  auto mark = std::make_unique<TSynEditMark>();
  mark->Line = RowToLine(row);
  mark->Char = column;
  mark->ImageIndex = number;
  mark->BookmarkNumber = number;
  mark->Visible = true;
  mark->InternalImage = !BookMarkOptions.BookmarkImages;
  // The handler can only veto by setting the pointer to null; a different pointer put there is
  // ignored.
  TSynEditMark* offered = mark.get();
  DoOnPlaceBookmark(offered);
  if (!offered) return;  // the owner cancelled; an existing bookmark stays
  ClearBookMark(number);
  // marks_ takes over the mark, and the slot only points to it. Whatever removes a bookmark from
  // marks_ must therefore clear its slot too.
  bookmarkSlots_[number] = marks_.Add(std::move(mark));
}

void TCustomSynEdit::ClearBookMark(int number) {
  TSynEditMark* mark = BookmarkSlot(number);
  if (!mark) return;
  // The handler gets a copy of the pointer, so changing it cannot alter which mark is removed. It
  // is called while the mark still exists.
  TSynEditMark* told = mark;
  DoOnClearBookmark(told);
  marks_.Remove(mark);
  bookmarkSlots_[number] = nullptr;
}

void TCustomSynEdit::GotoBookMark(int number) {
  TSynEditMark* mark = BookmarkSlot(number);
  // The text may have shrunk since the mark was set, so its line is checked again.
  if (!mark || mark->Line < 1 || mark->Line > lines_->Count()) return;
  ExpandFoldRegionsAt(mark->Line);
  InvalidateAll();
  SetCaretXYEx(false, {mark->Char, LineToRow(mark->Line)});
  ScrollCaretIntoView(true);
  // The rows of the old selection are invalidated while its bounds are still known; the next line
  // collapses it to the caret.
  if (HasSelection()) InvalidateRows(GetBlockBegin().Line, GetBlockEnd().Line);
  blockBegin_ = blockEnd_ = caret_;
}

// --------------------------------------------------------------- clipboard

std::string EncodeClipboardBlock(TSynSelectionMode mode, std::string_view text) {
  // The block is one byte for the mode, the text and a closing NUL, so "ab" takes four bytes.
  std::string block(1, static_cast<char>(mode));
  block.append(text);
  block.push_back('\0');
  return block;
}

bool DecodeClipboardBlock(std::string_view block, TSynSelectionMode& mode, std::string& text) {
  // The byte is compared unsigned, or values above 127 could count as negative and pass. A
  // rejected block leaves mode and text unchanged.
  if (block.empty() || static_cast<unsigned char>(block[0]) > 2) return false;
  mode = static_cast<TSynSelectionMode>(block[0]);
  std::string_view rest = block.substr(1);
  // The text ends at the first NUL; without one, the whole rest is taken.
  text.assign(rest.substr(0, rest.find('\0')));
  return true;
}

bool TCustomSynEdit::CanPaste(const TSynClipboard& clipboard) const {
  return !GetReadOnly() && (clipboard.HasText() || clipboard.HasBlock());
}

void TCustomSynEdit::CopyToClipboard(TSynClipboard& clipboard) {
  if (!HasSelection()) return;
  TSynEditorOptions saved = options_;
  // Trailing blanks belong to a column block, so trimming is off while its text is read.
  if (selectionMode_ == smColumn) options_ = options_.Without(eoTrimTrailingSpaces);
  std::string text = GetSelText();
  options_ = saved;
  if (text.empty()) return;
  if (!clipboard.Put(text, EncodeClipboardBlock(selectionMode_, text)))
    throw ESynEditError("Clipboard copy operation failed");
}

void TCustomSynEdit::CutToClipboard(TSynClipboard& clipboard) {
  if (GetReadOnly() || !HasSelection()) return;
  BeginUndoBlock();
  try {
    // The copy comes first: if it throws, nothing has been deleted, and the undo block is closed
    // before the error goes on.
    CopyToClipboard(clipboard);
    SetSelText("");
  } catch (...) {
    EndUndoBlock();
    throw;
  }
  EndUndoBlock();
}

// The paste item after the text was inserted at start with mode.
void TCustomSynEdit::AddPasteItem(TBufferCoord start, TSynSelectionMode mode, int countBefore,
                                  std::string_view text) {
  switch (mode) {
    case smNormal:
      undoList_.AddChange(crPaste, start, GetBlockEnd(), GetSelText(), smNormal);
      break;
    case smLine: {
      if (text.empty()) break;
      int pieces = static_cast<int>(SplitAtLineEnds(text).size());
      bool endsWithBreak = text.back() == '\r' || text.back() == '\n';
      // A closing line end yields an empty last piece that is no line: "a\r\n" splits into two
      // pieces but counts as one.
      if (endsWithBreak) --pieces;
      // Two pieces without a closing line end that add only one line mean the second went into the
      // existing last line. Pasted at row 10, they give lastRow 11, and the item is a normal one
      // from column 1 to that row's end.
      if (!endsWithBreak && lines_->Count() - countBefore == pieces - 1) {
        // The last piece filled the empty last line.
        int lastRow = start.Line + pieces - 1;
        undoList_.AddChange(crPaste, {1, start.Line}, {RowLength(lastRow) + 1, lastRow}, "", smNormal);
        break;
      }
      if (caret_.Char == 1) {
        // After whole lines the caret stands on the row below them, so the item ends one row
        // higher. A caret still on the start row gives no item.
        if (caret_.Line > start.Line)
          undoList_.AddChange(crPaste, {1, start.Line}, {std::max(visibleColumns_, 2), caret_.Line - 1},
                              GetSelText(), smLine);
      } else {
        undoList_.AddChange(crPaste, {1, start.Line}, GetBlockEnd(), GetSelText(), smNormal);
      }
      break;
    }
    case smColumn:
      break;
  }
}

void TCustomSynEdit::PasteFromClipboard(TSynClipboard& clipboard) {
  if (!CanPaste(clipboard)) return;
  StopFoldScan();
  DoOnPaintTransient(TTransientType::ttBefore);
  BeginUndoBlock();
  try {
    // Plain text is pasted in the current selection mode; a block brings its own.
    TSynSelectionMode mode = selectionMode_;
    std::string text;
    if (clipboard.HasBlock()) {
      std::optional<std::string> block = clipboard.Block();
      if (!block || !DecodeClipboardBlock(*block, mode, text))
        throw ESynEditError("Clipboard paste operation failed.");
    } else {
      text = clipboard.Text();
    }
    // The bracket opens only after the clipboard was read, so a failed read leaves no open bracket
    // in the undo list. Its partner at the end lets one Undo take back the deletion and the
    // insertion together.
    undoList_.AddChange(crPasteBegin, blockBegin_, blockEnd_, "", selectionMode_);
    TBufferCoord start = caret_;
    if (HasSelection()) {
      start = GetBlockBegin();
      if (selectionMode_ == smLine) start.Char = 1;
      RecordSelectionDelete();
      // Deleted first, so that the line count before the insertion tells
      // whether a line-mode text filled the last line.
      ReplaceSelection(selectionMode_, "", true);
      // After the deletion the caret shows where the text will really go.
      start = {selectionMode_ == smLine ? 1 : caret_.Char, caret_.Line};
    }
    // Text put beyond the line end pads the line: the paste item covers the
    // blanks too.
    if (mode == smNormal) start.Char = std::min(start.Char, RowLength(start.Line) + 1);
    int overwritten = mode == smLine ? RecordOverwrittenLines(text) : 0;
    // Overwritten lines are taken off so that AddPasteItem sees them as added again: 20 lines with
    // 2 overwritten give 18, and 20 lines after the paste count as a growth of 2.
    int countBefore = lines_->Count() - overwritten;
    ReplaceSelection(mode, text, true);
    AddPasteItem(start, mode, countBefore, text);
    undoList_.AddChange(crPasteEnd, caret_, caret_, "", selectionMode_);
  } catch (...) {
    EndUndoBlock();
    throw;
  }
  EndUndoBlock();
  ScrollCaretIntoView(false);
  RecordStatus(scSelection);
  DoOnPaintTransient(TTransientType::ttAfter);
}

// ----------------------------------------------------------------- plug-ins

void TCustomSynEdit::FreePlugin(TSynEditPlugin* plugin) {
  auto it = std::find_if(plugins_.begin(), plugins_.end(), [&](const auto& p) { return p.get() == plugin; });
  // A plug-in that is not in the list is ignored. Erasing the entry ends the editor's hold on it,
  // so the caller should not use the pointer afterwards.
  if (it != plugins_.end()) plugins_.erase(it);
}

}  // namespace qb::ide::editor
