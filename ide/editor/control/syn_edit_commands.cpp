// The command chain, the keystroke list and the default key map, the caret
// commands, word navigation and bracket matching.
//
// Rows and lines: every operation here that takes a (column, row) position
// reads the row through RowToLine and answers rows, so with collapsed
// regions above the caret the word moves, bracket matching and the Home key
// act on the line the caret's row shows.
#include <algorithm>
#include <cstring>

#include "ide/editor/control/syn_edit.h"
#include "ide/editor/control/syn_edit_text.h"
#include "platform/synhighlighter.h"

namespace qb::ide::editor {

namespace {

// Characters that end a word whatever the highlighter says.
bool IsWordBreak(unsigned char c) {
  // The ranges leave out # $ % & < > @ _ ` and ~, so IsIdentChar lets the highlighter's own set,
  // or IsDefaultIdent, decide about those.
  return (c >= ' ' && c <= '"') || (c >= '\'' && c <= '/') || c == ':' || c == ';' || c == '=' || c == '?' ||
         (c >= '[' && c <= '^') || (c >= '{' && c <= '}');
}

// Serves IsIdentChar when no highlighter is set. The upper ranges are the accented letters of
// Latin-1; the gaps at 215 and 247 skip its multiplication and division signs.
bool IsDefaultIdent(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (c >= 192 && c <= 214) || (c >= 216 && c <= 246) || c >= 248;
}

}  // namespace

// ---------------------------------------------------------------- keystrokes

int TSynEditKeyStrokes::FindKeycode(int key, TShiftState shift) const {
  // Key2 must be 0, so the first half of a two-key stroke is not taken for a whole one.
  // KeyToCommand relies on that miss to hold the key and wait for the second.
  for (int i = 0; i < Count(); ++i)
    if (items_[i].Key == key && items_[i].Shift == shift && items_[i].Key2 == 0) return i;
  return -1;
}

int TSynEditKeyStrokes::FindKeycode2(int key, TShiftState shift, int key2, TShiftState shift2) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].Key == key && items_[i].Shift == shift && items_[i].Key2 == key2 && items_[i].Shift2 == shift2)
      return i;
  return -1;
}

void TSynEditKeyStrokes::ResetDefaults() {
  // Without the clear, a repeated call would append a second copy of every default stroke.
  Clear();
  // The shift states are bits compared for equality, not tested one by one: S | C is 5, so
  // Ctrl+Shift+Left never matches the Ctrl+Left entry.
  constexpr TShiftState S = ssShift, C = ssCtrl, A = ssAlt;
  Add(ecUp, VK_UP, 0);
  Add(ecSelUp, VK_UP, S);
  Add(ecScrollUp, VK_UP, C);
  Add(ecDown, VK_DOWN, 0);
  Add(ecSelDown, VK_DOWN, S);
  Add(ecScrollDown, VK_DOWN, C);
  Add(ecLeft, VK_LEFT, 0);
  Add(ecSelLeft, VK_LEFT, S);
  Add(ecWordLeft, VK_LEFT, C);
  Add(ecSelWordLeft, VK_LEFT, S | C);
  Add(ecRight, VK_RIGHT, 0);
  Add(ecSelRight, VK_RIGHT, S);
  Add(ecWordRight, VK_RIGHT, C);
  Add(ecSelWordRight, VK_RIGHT, S | C);
  Add(ecPageDown, VK_NEXT, 0);
  Add(ecSelPageDown, VK_NEXT, S);
  Add(ecPageBottom, VK_NEXT, C);
  Add(ecSelPageBottom, VK_NEXT, S | C);
  Add(ecPageUp, VK_PRIOR, 0);
  Add(ecSelPageUp, VK_PRIOR, S);
  Add(ecPageTop, VK_PRIOR, C);
  Add(ecSelPageTop, VK_PRIOR, S | C);
  Add(ecLineStart, VK_HOME, 0);
  Add(ecSelLineStart, VK_HOME, S);
  Add(ecEditorTop, VK_HOME, C);
  Add(ecSelEditorTop, VK_HOME, S | C);
  Add(ecLineEnd, VK_END, 0);
  Add(ecSelLineEnd, VK_END, S);
  Add(ecEditorBottom, VK_END, C);
  Add(ecSelEditorBottom, VK_END, S | C);
  Add(ecToggleMode, VK_INSERT, 0);
  Add(ecPaste, VK_INSERT, S);
  Add(ecCopy, VK_INSERT, C);
  Add(ecDeleteChar, VK_DELETE, 0);
  Add(ecCut, VK_DELETE, S);
  Add(ecDeleteLastChar, VK_BACK, 0);
  Add(ecDeleteLastChar, VK_BACK, S);
  Add(ecDeleteLastWord, VK_BACK, C);
  Add(ecUndo, VK_BACK, A);
  Add(ecRedo, VK_BACK, S | A);
  Add(ecLineBreak, VK_RETURN, 0);
  Add(ecLineBreak, VK_RETURN, S);
  Add(ecTab, VK_TAB, 0);
  Add(ecShiftTab, VK_TAB, S);
  Add(ecContextHelp, VK_F1, 0);
  Add(ecSelectAll, 'A', C);
  Add(ecCopy, 'C', C);
  Add(ecColumnSelect, 'C', S | C);
  Add(ecPaste, 'V', C);
  Add(ecCut, 'X', C);
  Add(ecBlockIndent, 'I', S | C);
  Add(ecBlockUnindent, 'U', S | C);
  Add(ecLineBreak, 'M', C);
  Add(ecInsertLine, 'N', C);
  Add(ecNormalSelect, 'N', S | C);
  Add(ecDeleteWord, 'T', C);
  Add(ecDeleteLine, 'Y', C);
  Add(ecDeleteEOL, 'Y', S | C);
  Add(ecUndo, 'Z', C);
  Add(ecRedo, 'Z', S | C);
  Add(ecLineSelect, 'L', S | C);
  Add(ecMatchBracket, 'B', S | C);
  // Relies on the ten marker commands being consecutive: n = 3 binds Ctrl+3 to 301 + 3 = 304 and
  // Ctrl+Shift+3 to 351 + 3 = 354.
  for (int n = 0; n <= 9; ++n) {
    Add(static_cast<TSynEditorCommand>(ecGotoMarker0 + n), '0' + n, C);
    Add(static_cast<TSynEditorCommand>(ecSetMarker0 + n), '0' + n, S | C);
  }
}

namespace {

// The command counts as well as the keys, so a default key given another command shows up twice in
// the differences: the new pairing as added, the default one as removed.
bool SameStroke(const TSynEditKeyStroke& a, const TSynEditKeyStroke& b) {
  return a.SameKeys(b) && a.Command == b.Command;
}

bool ListHas(const std::vector<TSynEditKeyStroke>& list, const TSynEditKeyStroke& k) {
  return std::any_of(list.begin(), list.end(), [&](const TSynEditKeyStroke& x) { return SameStroke(x, k); });
}

}  // namespace

std::vector<TSynEditKeyStroke> TSynEditKeyStrokes::AddedToDefaults() const {
  TSynEditKeyStrokes defaults;
  defaults.ResetDefaults();
  std::vector<TSynEditKeyStroke> added;
  // Only presence is tested, so a second copy of a default stroke is not reported, while a
  // non-default stroke held twice is reported twice. The order of the list is kept.
  for (const auto& k : items_)
    if (!ListHas(defaults.items_, k)) added.push_back(k);
  return added;
}

std::vector<TSynEditKeyStroke> TSynEditKeyStrokes::RemovedFromDefaults() const {
  TSynEditKeyStrokes defaults;
  defaults.ResetDefaults();
  std::vector<TSynEditKeyStroke> removed;
  for (const auto& k : defaults.items_)
    if (!ListHas(items_, k)) removed.push_back(k);
  return removed;
}

void TSynEditKeyStrokes::ApplyDifferences(const std::vector<TSynEditKeyStroke>& added,
                                          const std::vector<TSynEditKeyStroke>& removed) {
  // The list should already hold the defaults, since nothing here loads them. Removal runs last,
  // so a stroke in both arguments ends up deleted. With Ctrl+Y rebound, the new entry is appended
  // behind the ecDeleteLine one, and FindKeycode reaches it only once the old entry is erased.
  for (const auto& k : added) items_.push_back(k);
  for (const auto& k : removed)
    items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const TSynEditKeyStroke& x) { return SameStroke(x, k); }),
                 items_.end());
}

void TCustomSynEdit::SetKeystrokes(const TSynEditKeyStrokes* value) {
  // Null leaves an empty list, in which no key finds a command.
  if (!value)
    keystrokes_.Clear();
  else
    keystrokes_ = *value;
}

// Holds the state of two-key strokes in lastKey_ and lastShift_: a call that finds no command may
// store its key, and the next call tries the pair first.
TSynEditorCommand TCustomSynEdit::KeyToCommand(int key, TShiftState shift) {
  int index = -1;
  if (lastKey_ != 0) index = keystrokes_.FindKeycode2(lastKey_, lastShift_, key, shift);
  // When the pair is unknown the second key still counts by itself, so an unmatched first key does
  // not swallow the stroke after it.
  if (index < 0) index = keystrokes_.FindKeycode(key, shift);
  TSynEditorCommand command = index >= 0 ? keystrokes_.Items(index).Command : ecNone;
  // A key that already has a one-key command cannot start a pair, because its first press returns
  // that command and clears the stored key. Keys outside 30 to 145, such as VK_SHIFT (16) and
  // VK_CONTROL (17), are not stored either.
  if (command == ecNone && key >= 30 && key <= 145) {
    lastKey_ = key;
    lastShift_ = shift;
  } else {
    lastKey_ = 0;
    lastShift_ = 0;
  }
  return command;
}

// -------------------------------------------------------------------- chain

void TCustomSynEdit::AddCommandHook(TSynHookedCommandHandler* handler, void* handlerData) {
  if (!handler) return;
  // Handler and data together identify a hook: the same pair is registered once, but one handler
  // may be added again with different data. New hooks go to the end and are called last.
  for (auto it = hooks_.rbegin(); it != hooks_.rend(); ++it)
    if (it->handler == handler && it->data == handlerData) return;
  hooks_.push_back({handler, handlerData});
}

void TCustomSynEdit::RemoveCommandHook(TSynHookedCommandHandler* handler, void* handlerData) {
  if (!handler) return;
  for (auto it = hooks_.rbegin(); it != hooks_.rend(); ++it)
    if (it->handler == handler && it->data == handlerData) {
      // A reverse iterator's base() points one element past the one it names, so the step with
      // std::next is needed to erase the entry found. The erase invalidates the iterators, hence
      // the immediate return.
      hooks_.erase(std::next(it).base());
      return;
    }
}

void TCustomSynEdit::DoOnProcessCommand(TSynEditorCommand& command, char& ch, void* data) {
  // Commands from ecUserFirst (1001) up go to OnProcessUserCommand only; the rest go to
  // OnProcessCommand only.
  if (command < ecUserFirst) {
    if (OnProcessCommand) OnProcessCommand(*this, command, ch, data);
  } else if (OnProcessUserCommand) {
    OnProcessUserCommand(*this, command, ch, data);
  }
}

void TCustomSynEdit::DoOnCommandProcessed(TSynEditorCommand command, char ch, void* data) {
  if (OnCommandProcessed) OnCommandProcessed(*this, command, ch, data);
}

void TCustomSynEdit::NotifyHookedCommandHandlers(bool after, TSynEditorCommand& command, char& ch, void* data) {
  bool handled = false;
  // A handler may remove itself (or others) while it runs: walk a copy.
  std::vector<THookEntry> hooks = hooks_;
  // Each handler in the copy is called even after one has reported done, and one removed during
  // this round still gets its call. The command becomes ecNone only after the loop, so a done flag
  // does not hide the command from later handlers.
  for (const THookEntry& h : hooks) {
    bool done = false;
    h.handler->HookedCommand(*this, after, done, command, ch, data, h.data);
    handled = handled || done;
  }
  if (handled) command = ecNone;
}

// The entry to the chain: event, hooks before, execution, hooks after, final event. Whatever sets
// the command to ecNone stops the steps between, but OnCommandProcessed still runs and then
// receives ecNone.
void TCustomSynEdit::CommandProcessor(TSynEditorCommand command, char ch, void* data) {
  DoOnProcessCommand(command, ch, data);
  if (command != ecNone) {
    NotifyHookedCommandHandlers(false, command, ch, data);
    // A command consumed by the first hook round is ecNone here and fails this test, and user
    // commands from 1001 up fail it too. The latter still reach the second hook round.
    if (command >= 1 && command <= 1000) ExecuteCommand(command, ch, data);
    if (command != ecNone) NotifyHookedCommandHandlers(true, command, ch, data);
  }
  DoOnCommandProcessed(command, ch, data);
}

void TCustomSynEdit::ExecuteCommand(TSynEditorCommand command, char ch, void* data) {
  if (command < 1 || command > 1000) return;
  // Painting stays locked over the whole command, and the lock must be released on a throw as
  // well. Locks nest: the caret moves called from here take their own.
  LockPainting();
  try {
    if (!ExecuteMove(command, data)) ExecuteEdit(command, ch, data);
  } catch (...) {
    UnlockPainting();
    throw;
  }
  UnlockPainting();
}

// The caret, view, mode, bookmark and help commands; false for others.
bool TCustomSynEdit::ExecuteMove(TSynEditorCommand command, void* data) {
  // Selecting moves are 101 to 117 and map back by subtracting 100: ecSelWordLeft 105 becomes
  // ecWordLeft 5 with select true. ecSelWord (198) and ecSelectAll (199) lie outside and are
  // handled further down.
  bool select = command > ecSelection && command <= ecSelGotoXY;
  TSynEditorCommand move = select ? static_cast<TSynEditorCommand>(command - ecSelection) : command;
  if (move >= ecLeft && move <= ecGotoXY) {
    switch (move) {
      case ecLeft: MoveCaretByColumns(-1, select); break;
      case ecRight: MoveCaretByColumns(1, select); break;
      case ecUp: MoveCaretByRows(-1, select); break;
      case ecDown: MoveCaretByRows(1, select); break;
      case ecWordLeft: MoveCaretWithSelection(caret_, PrevWordPos(), select); break;
      case ecWordRight: MoveCaretWithSelection(caret_, NextWordPos(), select); break;
      case ecLineStart: CaretToLineStart(select); break;
      case ecLineEnd: CaretToLineEnd(select); break;
      case ecPageUp:
      case ecPageDown: {
        // Both options can apply: 20 visible rows give 10 with eoHalfPageScroll, then 9 with
        // eoScrollByOneLess. The view and the caret are moved by the same n, so the caret tends to
        // keep its place on the screen.
        int n = visibleRows_;
        if (Has(eoHalfPageScroll)) n /= 2;
        if (Has(eoScrollByOneLess)) --n;
        if (move == ecPageUp) n = -n;
        SetTopLine(topLine_ + n);
        MoveCaretByRows(n, select);
        break;
      }
      case ecPageLeft: MoveCaretByColumns(-visibleColumns_, select); break;
      case ecPageRight: MoveCaretByColumns(visibleColumns_, select); break;
      case ecPageTop:
      case ecPageBottom: {
        int row = move == ecPageTop ? topLine_ : topLine_ + visibleRows_ - 1;
        // The inner max keeps the upper bound at 1 or more, as std::clamp needs a range that is
        // not reversed even when there are no rows. With top row 11 and 20 visible rows, the page
        // bottom is row 30 unless the text ends sooner.
        row = std::clamp(row, 1, std::max(DisplayRowCount(), 1));
        MoveCaretWithSelection(caret_, DisplayToColumnPos({CaretDisplayColumn(), row}), select);
        break;
      }
      case ecEditorTop: MoveCaretWithSelection(caret_, {1, 1}, select); break;
      case ecEditorBottom: {
        int rows = GetDisplayLineCount();
        // The target is one column past the last character of the last row. Empty text has no row
        // to measure, so it gets {1, 0}.
        TBufferCoord to = lines_->Count() == 0 ? TBufferCoord{1, 0} : TBufferCoord{RowLength(rows) + 1, rows};
        MoveCaretWithSelection(caret_, to, select);
        break;
      }
      case ecGotoXY:
        // data must point to a TBufferCoord. With null the caret stays put, yet the command still
        // counts as done and does not go on to ExecuteEdit.
        if (data) MoveCaretWithSelection(caret_, *static_cast<TBufferCoord*>(data), select);
        break;
      default: break;
    }
    return true;
  }
  switch (command) {
    case ecSelWord: SelectWordAtCaret(); return true;
    case ecSelectAll: SelectAll(); return true;
    case ecCopy:
      if (Clipboard) CopyToClipboard(*Clipboard);
      return true;
    case ecScrollUp:
    case ecScrollDown: {
      // TopLine counts display rows, and so do these moves.
      int bottom = topLine_ + visibleRows_ - 1;
      int caretRow = CaretDisplayRow();
      // A caret in view is dragged along only when it would leave the window: with top row 10, 20
      // visible rows and the caret on row 10, scrolling down makes the top 11 and moves the caret
      // to 11. With the caret out of view the key does not scroll by a row.
      if (caretRow >= topLine_ && caretRow <= bottom) {
        SetTopLine(topLine_ + (command == ecScrollUp ? -1 : 1));
        // Computed from topLine_ again after SetTopLine, so the caret is held to the view as it
        // now stands.
        int newBottom = topLine_ + visibleRows_ - 1;
        if (CaretDisplayRow() > newBottom) MoveCaretByRows(newBottom - CaretDisplayRow(), false);
        if (CaretDisplayRow() < topLine_) MoveCaretByRows(topLine_ - CaretDisplayRow(), false);
      } else {
        ScrollCaretIntoView(false);
      }
      return true;
    }
    case ecScrollLeft: SetLeftChar(leftChar_ - 1); return true;
    case ecScrollRight: SetLeftChar(leftChar_ + 1); return true;
    case ecInsertMode: SetInsertMode(true); return true;
    case ecOverwriteMode: SetInsertMode(false); return true;
    case ecToggleMode: SetInsertMode(!insertMode_); return true;
    case ecNormalSelect: SetSelectionMode(smNormal); return true;
    case ecColumnSelect: SetSelectionMode(smColumn); return true;
    case ecLineSelect: SetSelectionMode(smLine); return true;
    case ecMatchBracket: GotoMatchingBracket(); return true;
    case ecContextHelp:
      if (OnContextHelp) OnContextHelp(*this, WordAtCursor());
      return true;
    default: break;
  }
  if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
    // With EnableKeys off the command still returns true, so it does nothing and is not offered to
    // ExecuteEdit.
    if (BookMarkOptions.EnableKeys) GotoBookMark(command - ecGotoMarker0);
    return true;
  }
  if (command >= ecSetMarker0 && command <= ecSetMarker9) {
    if (!BookMarkOptions.EnableKeys) return true;
    int number = command - ecSetMarker0;
    TBufferCoord at = data ? *static_cast<TBufferCoord*>(data) : caret_;
    int column = 0, line = 0;
    if (GetBookMark(number, column, line)) {
      // The key toggles a mark on its own line and moves it from another.
      ClearBookMark(number);
      if (line != RowToLine(at.Line)) SetBookMark(number, at.Char, at.Line);
    } else {
      SetBookMark(number, at.Char, at.Line);
    }
    return true;
  }
  return false;
}

// -------------------------------------------------------------- caret moves

void TCustomSynEdit::MoveCaretWithSelection(TBufferCoord before, TBufferCoord after, bool select) {
  // The caret commands pass through here, so with eoGroupUndo on, moving the caret separates the
  // edits before it from those after it in the undo list.
  if (Has(eoGroupUndo) && undoList_.CanUndo()) undoList_.AddGroupBreak();
  LockPainting();
  // A column block that is no column wide yet (Shift+Down first) holds no
  // text, but its anchor stays: the next moves extend it from there.
  const bool block = HasSelection() || (selectionMode_ == smColumn && blockBegin_ != blockEnd_);
  // An existing block keeps its begin as the anchor; otherwise the selection starts where the
  // caret was. This must be read before the caret moves.
  TBufferCoord anchor = block ? blockBegin_ : before;
  if (select) {
    MoveCaretXY(after);
    SetBlockBegin(anchor);
    // Uses caret_ rather than after, so the block ends where the caret really landed if the move
    // adjusted the position.
    SetBlockEnd(caret_);
  } else {
    SetCaretXY(after);
  }
  UnlockPainting();
  // The indent guides of the blocks around the old and new caret lines.
  for (int row : {before.Line, caret_.Line}) {
    // Climbs to an outer region by asking for the line above each region's start, and stops when
    // there is none or the same region comes back. Repainting that last region's rows covers the
    // guides of the blocks passed on the way.
    TFoldRegion* outer = nullptr;
    for (TFoldRegion* r = FoldRegionAt(RowToLine(row)); r && r != outer; r = FoldRegionAt(r->StartLine - 1))
      outer = r;
    if (outer) InvalidateRows(LineToRow(outer->StartLine), LineToRow(outer->EndLine));
  }
}

void TCustomSynEdit::MoveCaretByColumns(int count, bool select) {
  TBufferCoord from = caret_, to = caret_;
  int rows = std::max(GetDisplayLineCount(), 1);
  int length = Len(RowText(from.Line));
  bool pastEol = Has(eoScrollPastEol);
  if (count < 0) {
    // From column 1 a move left goes to the end of the row above whatever the count, and on row 1
    // it stays put. From any other column it stops at column 1, so a page left does not change
    // rows.
    if (from.Char <= 1) {
      if (from.Line > 1) to = {Len(RowText(from.Line - 1)) + 1, from.Line - 1};
    } else {
      to.Char = std::max(1, from.Char + count);
      if (!pastEol) to.Char = std::min(to.Char, length + 1);
    }
  } else if (count > 0) {
    // Past the last character, a move right goes to the start of the next row, unless
    // eoScrollPastEol is on and nothing is being selected. For a row of 5 characters and the caret
    // at column 6, Right gives column 1 below, or column 7 with the option. On the last row the
    // wrap has nowhere to go.
    if (from.Char > length && !(pastEol && !select)) {
      if (from.Line < rows) to = {1, from.Line + 1};
    } else {
      to.Char = from.Char + count;
      if (!pastEol) to.Char = std::min(to.Char, length + 1);
    }
  }
  MoveCaretWithSelection(from, to, select);
}

void TCustomSynEdit::MoveCaretByRows(int count, bool select) {
  if (wrap_) {
    // Up and down go through the display rows of wrapped lines.
    TDisplayCoord from = CaretDisplayPos();
    int target = std::clamp(from.Row + count, 1, std::max(DisplayRowCount(), 1));
    bool keep = Has(eoKeepCaretX);
    int display = keep ? preferredDisplayColumn_ : from.Column;
    // The move may overwrite the preferred column, so with eoKeepCaretX it is put back afterwards;
    // otherwise the column reached is remembered as the new one.
    int saved = preferredDisplayColumn_;
    LockPainting();
    MoveCaretWithSelection(caret_, DisplayToColumnPos({display, target}), select);
    NoteWrapEnd({display, target});
    if (keep)
      preferredDisplayColumn_ = saved;
    else
      RememberCaretColumn();
    UnlockPainting();
    return;
  }
  int rows = std::max(GetDisplayLineCount(), 1);
  int target = std::clamp(caret_.Line + count, 1, rows);
  bool keep = Has(eoKeepCaretX);
  // With eoKeepCaretX the column comes from the remembered one, not the caret's. Starting at
  // column 40, a short row may pull the caret left, but since the 40 is restored after the move,
  // the next long row takes it back to 40.
  int display = keep ? preferredDisplayColumn_ : CaretDisplayColumn();
  TBufferCoord to = DisplayToColumnPos({display, target});
  int saved = preferredDisplayColumn_;
  MoveCaretWithSelection(caret_, to, select);
  if (keep) preferredDisplayColumn_ = saved;
}

void TCustomSynEdit::CaretToLineStart(bool select) {
  const std::string& text = RowText(caret_.Line);
  int target = 1;
  if (Has(eoEnhanceHomeKey)) {
    int first = 1;
    while (first <= Len(text) && IsBlank(text[first - 1])) ++first;
    // A press on or inside the indent goes to column 1, any other to the first non-blank. With 4
    // leading blanks, first is 5: from column 9 Home goes to 5, then 1, then 5 again. An all-blank
    // row has first one past its end.
    target = caret_.Char > 1 && caret_.Char <= first ? 1 : first;
  }
  MoveCaretWithSelection(caret_, {target, caret_.Line}, select);
}

void TCustomSynEdit::CaretToLineEnd(bool select) {
  const std::string& text = RowText(caret_.Line);
  int target = Len(text) + 1;
  if (Has(eoEnhanceEndKey)) {
    int last = Len(text);
    while (last > 0 && IsBlank(text[last - 1])) --last;
    // The first press stops after the last non-blank, and a press from there goes to the true end.
    // A row with 2 letters and 2 trailing blanks gives column 3, then 5, then 3.
    if (caret_.Char != last + 1) target = last + 1;
  }
  MoveCaretWithSelection(caret_, {target, caret_.Line}, select);
}

void TCustomSynEdit::SelectWordAtCaret() {
  // With no word at the caret both ends are the same position, and the selection is left as it is.
  TBufferCoord begin = WordStartAt(caret_), end = WordEndAt(caret_);
  if (begin.Line == end.Line && begin.Char < end.Char) SetCaretAndBlock(end, begin, end);
}

// -------------------------------------------------------------------- words

bool TCustomSynEdit::IsIdentChar(unsigned char c) const {
  // The fixed breaks are tested first, so a highlighter that lists '-' as an identifier character
  // still gets words split there.
  if (IsWordBreak(c)) return false;
  return highlighter_ ? highlighter_->IdentifierChars().Contains(c) : IsDefaultIdent(c);
}

TBufferCoord TCustomSynEdit::NextWordPosAt(TBufferCoord p) const {
  int rows = GetDisplayLineCount();
  if (rows < 1 || p.Line < 1) return p;
  int row = std::min(p.Line, rows);
  const std::string& text = RowText(row);
  int length = Len(text);
  // On the last character or beyond, the search moves to the first word of the next row, or to its
  // column 1 if it has none. On the last row the position stays, with the column raised to at
  // least 1.
  if (p.Char >= length) {
    if (row >= rows) return {std::max(p.Char, 1), row};
    const std::string& next = RowText(row + 1);
    int column = 1;
    while (column <= Len(next) && !IsIdentChar(next[column - 1])) ++column;
    return {column <= Len(next) ? column : 1, row + 1};
  }
  // Skips the rest of the current word, then the gap: in "foo bar" from column 1 it passes 4 and
  // stops at 5. With no further word in the row it ends one past the last character.
  int column = std::max(p.Char, 1);
  while (column <= length && IsIdentChar(text[column - 1])) ++column;
  while (column <= length && !IsIdentChar(text[column - 1])) ++column;
  return {column, row};
}

TBufferCoord TCustomSynEdit::PrevWordPosAt(TBufferCoord p) const {
  int rows = GetDisplayLineCount();
  if (rows < 1 || p.Line < 1) return {1, 1};
  int row = std::min(p.Line, rows);
  const std::string& text = RowText(row);
  int column = std::min(p.Char, Len(text) + 1);
  auto previousLineEnd = [&]() -> TBufferCoord {
    if (row <= 1) return {1, 1};
    return {Len(RowText(row - 1)) + 1, row - 1};
  };
  if (column <= 1) return previousLineEnd();
  // column - 1 characters lie before p.
  int i = column - 1;
  while (i > 0 && !IsIdentChar(text[i - 1])) --i;
  // Only non-word characters lay to the left, so an indent before the first word does not stop the
  // move: it goes to the end of the row above, or to {1, 1} on the first row. Otherwise, in "foo
  // bar" from column 6, i drops from 5 to 3 over the blanks, then to 0, giving column 1.
  if (i == 0) return previousLineEnd();
  while (i > 0 && IsIdentChar(text[i - 1])) --i;
  return {i + 1, row};
}

TBufferCoord TCustomSynEdit::WordStartAt(TBufferCoord p) const {
  int rows = GetDisplayLineCount();
  if (rows < 1 || p.Line < 1 || p.Line > rows) return p;
  const std::string& text = RowText(p.Line);
  int column = std::clamp(p.Char, 1, Len(text) + 1);
  // A position right after a word also counts as in it: in "foo bar", column 4 gives start 1 here
  // and end 4 in WordEndAt. Both methods must use the same test, or their results would not
  // enclose one word.
  bool inWord = (column <= Len(text) && IsIdentChar(text[column - 1])) || (column > 1 && IsIdentChar(text[column - 2]));
  if (inWord)
    while (column > 1 && IsIdentChar(text[column - 2])) --column;
  return {column, p.Line};
}

TBufferCoord TCustomSynEdit::WordEndAt(TBufferCoord p) const {
  int rows = GetDisplayLineCount();
  if (rows < 1 || p.Line < 1 || p.Line > rows) return p;
  const std::string& text = RowText(p.Line);
  int column = std::clamp(p.Char, 1, Len(text) + 1);
  bool inWord = (column <= Len(text) && IsIdentChar(text[column - 1])) || (column > 1 && IsIdentChar(text[column - 2]));
  if (inWord)
    while (column <= Len(text) && IsIdentChar(text[column - 1])) ++column;
  return {column, p.Line};
}

std::string TCustomSynEdit::GetWordAtRowCol(TBufferCoord p) const {
  TBufferCoord begin = WordStartAt(p), end = WordEndAt(p);
  // Off any word, or with p outside the text, both ends are equal and the answer is an empty
  // string.
  if (begin.Line != end.Line || begin.Char >= end.Char) return {};
  const std::string& text = RowText(begin.Line);
  if (end.Char - 1 > Len(text)) return {};
  return text.substr(begin.Char - 1, end.Char - begin.Char);
}

// ----------------------------------------------------------------- brackets

TBufferCoord TCustomSynEdit::FindMatchingBracketInLines(int column, int line) const {
  // Openers sit at even indexes with their closers right after: ']' is index 3, so its partner is
  // '[' at 2.
  static constexpr char kBrackets[] = "()[]{}<>";
  if (line < 1 || line > lines_->Count()) return {0, 0};
  const std::string& start = LineText(line);
  if (column < 1 || column > Len(start)) return {0, 0};
  char bracket = start[column - 1];
  // strchr also finds the terminating zero of kBrackets, so a zero byte in the text has to be kept
  // out.
  const char* at = bracket ? std::strchr(kBrackets, bracket) : nullptr;
  if (!at) return {0, 0};
  int index = static_cast<int>(at - kBrackets);
  bool opening = index % 2 == 0;
  char partner = opening ? kBrackets[index + 1] : kBrackets[index - 1];
  platform::TSynHighlighterAttributes* stringAttr =
      highlighter_ ? highlighter_->DefaultAttributes(platform::SYN_ATTR_STRING) : nullptr;
  platform::TSynHighlighterAttributes* commentAttr =
      highlighter_ ? highlighter_->DefaultAttributes(platform::SYN_ATTR_COMMENT) : nullptr;
  // Per line, the characters inside strings and comments.
  auto ignoredOf = [&](int ln) {
    std::vector<bool> ignored;
    // An empty vector means that nothing is ignored, which is why the search checks for it before
    // indexing.
    if (!highlighter_ || (!stringAttr && !commentAttr)) return ignored;
    const std::string& text = LineText(ln);
    ignored.assign(text.size(), false);
    // A line must be scanned from the state left by the line before it, or a comment opened
    // further up would be missed. Line ln continues from line ln - 1, whose state has the
    // zero-based index ln - 2.
    if (ln == 1)
      highlighter_->ResetRangeState();
    else
      highlighter_->SetRangeState(lines_->Ranges(ln - 2));
    highlighter_->BeginLine(text, ln - 1);
    while (!highlighter_->AtLineEnd()) {
      platform::TSynHighlighterAttributes* attr = highlighter_->TokenAttributes();
      if (attr && (attr == stringAttr || attr == commentAttr)) {
        int from = std::max(highlighter_->TokenStart(), 0);
        int to = std::min(from + Len(highlighter_->TokenText()), Len(text));
        for (int i = from; i < to; ++i) ignored[i] = true;
      }
      highlighter_->NextToken();
    }
    return ignored;
  };
  int ln = line, col = column;
  std::vector<bool> ignored = ignoredOf(ln);
  // Counts the brackets still open, the starting one included. In "(a(b)c)" from column 1 the
  // level is 2 at column 3, 1 at column 5 and 0 at column 7, the answer.
  int level = 1;
  for (;;) {
    if (opening) {
      ++col;
      // A loop rather than a test, so that empty lines are passed over. The ignored flags are
      // rebuilt with each change of ln because they describe one line only.
      while (col > Len(LineText(ln))) {
        if (++ln > lines_->Count()) return {0, 0};
        col = 1;
        ignored = ignoredOf(ln);
      }
    } else {
      --col;
      while (col < 1) {
        if (--ln < 1) return {0, 0};
        col = Len(LineText(ln));
        ignored = ignoredOf(ln);
      }
    }
    char c = LineText(ln)[col - 1];
    // Other kinds of brackets are not checked for balance; only this pair counts.
    if (c != bracket && c != partner) continue;
    if (!ignored.empty() && ignored[col - 1]) continue;
    if (c == bracket)
      ++level;
    else if (--level == 0)
      return {col, ln};
  }
}

TBufferCoord TCustomSynEdit::FindMatchingBracketAt(TBufferCoord p) const {
  if (p.Line < 1 || p.Line > GetDisplayLineCount()) return {0, 0};
  TBufferCoord found = FindMatchingBracketInLines(p.Char, RowToLine(p.Line));
  // Column 0 is the sign of no match and is returned before the line is converted to a row.
  if (found.Char == 0) return found;
  return {found.Char, LineToRow(found.Line)};
}

void TCustomSynEdit::GotoMatchingBracket() {
  if (caret_.Line < 1 || caret_.Line > GetDisplayLineCount()) return;
  TBufferCoord found = FindMatchingBracketInLines(caret_.Char, CaretLine());
  if (found.Char == 0) return;
  // A partner inside a collapsed region opens it.
  TFoldRegion* region = nullptr;
  if (IsInCollapsedRegion(found.Line, region)) {
    ExpandFoldRegionsAt(found.Line);
    InvalidateAll();
  }
  // The row is worked out after the region has been opened, since expanding changes which row
  // shows the line.
  SetCaretXY({found.Char, LineToRow(found.Line)});
}

bool TCustomSynEdit::AttributeAtPosition(TDisplayCoord position, std::string& token,
                                         platform::TSynHighlighterAttributes*& attribute, int& start,
                                         int& kind) const {
  // The outputs are cleared first, so a false return leaves no values from an earlier call.
  token.clear();
  attribute = nullptr;
  start = 0;
  kind = 0;
  TBufferCoord p = DisplayToColumnPos(position);
  int line = RowToLine(p.Line);
  if (!highlighter_ || line < 1 || line > lines_->Count()) return false;
  const std::string& text = LineText(line);
  if (line == 1)
    highlighter_->ResetRangeState();
  else
    highlighter_->SetRangeState(lines_->Ranges(line - 2));
  // This moves the shared highlighter although the method is const, so a caller walking tokens of
  // its own loses its place.
  highlighter_->BeginLine(text, line - 1);
  while (!highlighter_->AtLineEnd()) {
    // TokenStart counts from 0 and columns from 1: a token of 3 characters at start 4 covers
    // columns 5 to 7. A position past the last token finds nothing.
    int from = highlighter_->TokenStart() + 1;
    std::string t = highlighter_->TokenText();
    if (p.Char >= from && p.Char < from + Len(t)) {
      token = std::move(t);
      attribute = highlighter_->TokenAttributes();
      start = from;
      kind = highlighter_->TokenKind();
      return true;
    }
    highlighter_->NextToken();
  }
  return false;
}

}  // namespace qb::ide::editor
