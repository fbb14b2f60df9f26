/*
 * Edits all occurrences of a token in the selected block at once. While the mode is off, commands
 * that leave a selection make the worker scan its text; entering waits for that scan and selects
 * the first group of equal tokens. While it is on, HookedCommand takes editing commands away from
 * the editor, and EditGroup repeats each one at every occurrence of the current group, keeping
 * token columns and the block end in step. The first edit opens an undo group that stays open
 * until LeaveSynchroMode closes it, so the whole session is one undo step.
 */
#include "ide/editor/control/synchro_edit.h"

#include <algorithm>

#include "ide/editor/control/syn_edit_commands.h"

namespace qb::ide::editor {

// The counter is shared by all instances, so each gets its own pair of command numbers and doesn't
// react to another's; the first call returns 64000, the next 64001.
TSynEditorCommand NextCommandNumber() {
  static std::atomic<int> next{64000};
  return static_cast<TSynEditorCommand>(next++);
}

// OnTokensChanged is called from the worker through these callbacks and also from the thread that
// runs the editor's commands, so its handler must cope with both.
TSynEditSynchro::TSynEditSynchro(TCustomSynEdit* editor)
    : editor_(editor), enterCommand_(NextCommandNumber()), leaveCommand_(NextCommandNumber()) {
  // Both run on the worker: they only flip the flag and ask for a repaint.
  worker_.OnPassStart = [this] {
    tokensReady_ = false;
    if (OnTokensChanged) OnTokensChanged();
  };
  worker_.OnPassEnd = [this] {
    tokensReady_ = true;
    if (OnTokensChanged) OnTokensChanged();
  };
  if (editor_) editor_->AddCommandHook(this, nullptr);
}

TSynEditSynchro::~TSynEditSynchro() {
  if (editor_) editor_->RemoveCommandHook(this, nullptr);
  // The worker's destructor stops a running pass.
}

// The worker is emptied before its rule changes, so that one pass doesn't mix two rules. No pass
// is started here; the next TokenizeSelection does that.
void TSynEditSynchro::SetCaseSensitive(bool on) {
  caseSensitive_ = on;
  worker_.ClearAndWait();
  worker_.SetCaseSensitive(on);
}

void TSynEditSynchro::SetExclusions(const std::vector<std::string>& words) {
  worker_.ClearAndWait();
  worker_.SetExclusions(words);
}

// Only a binding of this same key to the enter command is removed first, so that setting the
// shortcut twice doesn't bind it twice. Bindings of other keys stay.
void TSynEditSynchro::SetShortcut(uint16_t key, TShiftState shift) {
  if (!editor_) return;
  int found = editor_->Keystrokes().FindKeycode(key, shift);
  if (found >= 0 && editor_->Keystrokes().Items(found).Command == enterCommand_) editor_->Keystrokes().Delete(found);
  editor_->AddKey(enterCommand_, key, shift);
}

// Rows below 1 are ignored, which makes repainting the cleared block {0, 0} a no-op; a last row
// before the first counts as the first.
void TSynEditSynchro::Invalidate(int first, int last) {
  if (OnInvalidateRows && first >= 1) OnInvalidateRows(first, std::max(first, last));
}

void TSynEditSynchro::RepaintBlock() { Invalidate(blockBegin_.Line, blockEnd_.Line); }

void TSynEditSynchro::RepaintGroup(const TTokenVal* group) {
  if (!group) return;
  int last = 0;
  // Neighbouring occurrences in one row ask for a single repaint: rows 3, 3, 5 give two calls. The
  // assignment inside the argument remembers the row just done.
  for (const TTokenPos* o : group->Occurrences)
    if (o->Line != last) Invalidate(last = o->Line, o->Line);
}

// Takes a snapshot of the selection and scans it. The start position goes along because the tokens
// are later used directly as caret positions in the editor. Without a selection an empty text is
// scanned.
void TSynEditSynchro::TokenizeSelection() {
  if (!editor_) return;
  blockBegin_ = editor_->GetBlockBegin();
  blockEnd_ = editor_->GetBlockEnd();
  blockText_ = editor_->HasSelection() ? editor_->GetSelText() : std::string();
  worker_.ClearAndWait();
  // Cleared only after the wait, since the end of the old pass would set the flag again.
  tokensReady_ = false;
  worker_.SetText(blockText_);
  worker_.SetStart(blockBegin_.Line, blockBegin_.Char);
  worker_.StartPass();
}

// Opens the collapsed regions that start within the selection and selects the same text again.
// Opening a region moves the rows below it, so all positions are turned into buffer lines before
// and back into rows after. Returns true only if a region was opened, which tells the caller that
// its scanned positions are out of date.
bool TSynEditSynchro::ExpandBlockRegions() {
  TCustomSynEdit& ed = *editor_;
  if (!ed.HasSelection()) return false;
  const TBufferCoord caret = ed.GetCaretXY(), begin = ed.GetBlockBegin(), end = ed.GetBlockEnd();
  // The selection in lines; an end beyond a collapsed line's text takes
  // in the region's hidden lines, as the selected text does.
  const int beginLine = ed.RowToLine(begin.Line);
  int endLine = ed.RowToLine(end.Line), endChar = end.Char;
  TFoldRegion* shown = ed.FoldRegionStartingAt(endLine);
  if (shown && shown->Collapsed && shown->IsUsable() && shown->EndLine <= ed.Lines().Count() &&
      end.Char > static_cast<int>(ed.Lines().Get(endLine - 1).size())) {
    endLine = shown->EndLine;
    endChar = static_cast<int>(ed.Lines().Get(endLine - 1).size()) + 1;
  }
  // Remembered because the end may move to another line; a caret that stood there has to move with
  // it.
  const bool caretAtEnd = caret.Line == end.Line && caret.Char == end.Char;
  const int caretLine = ed.RowToLine(caret.Line);
  bool opened = false;
  for (TFoldRegion* r : ed.FoldRegions())
    if (r->IsUsable() && r->Collapsed && r->StartLine >= beginLine && r->StartLine <= endLine) {
      r->Collapsed = false;
      opened = true;
    }
  if (!opened) return false;
  const TBufferCoord b{begin.Char, ed.LineToRow(beginLine)}, e{endChar, ed.LineToRow(endLine)};
  ed.SetCaretAndBlock(caretAtEnd ? e : TBufferCoord{caret.Char, ed.LineToRow(caretLine)}, b, e);
  if (OnInvalidateRows) OnInvalidateRows(1, ed.GetDisplayLineCount());
  return true;
}

void TSynEditSynchro::EnterSynchroMode() {
  currentGroup_ = nullptr;
  currentOccurrence_ = nullptr;
  groupIndex_ = 0;
  // Occurrences in hidden lines are edited too: they are shown first and
  // the block is scanned again with its lines as rows.
  if (editor_ && ExpandBlockRegions()) TokenizeSelection();
  // The scan may still be running, and the tokens may be read only once it is done.
  worker_.WaitIdle();
  TTokenContainer& tokens = worker_.Tokens();
  // With nothing to edit the mode stays off, though regions opened above stay open.
  if (tokens.GroupCount() == 0) return;
  active_ = true;
  RepaintBlock();
  currentGroup_ = tokens.Group(0);
  currentOccurrence_ = currentGroup_->Occurrences.front();
  SelectOccurrence();
}

void TSynEditSynchro::LeaveSynchroMode() {
  if (undoGroupOpen_) {
    // Undone first: takes the edited block away, then the item before it
    // puts back the block as it was.
    editor_->UndoList().AddChange(crInsert, blockBegin_, blockEnd_, "", smNormal);
    undoGroupOpen_ = false;
    editor_->EndUndoBlock();
  }
  // The group and occurrence pointers refer to the worker's tokens, so they are not to be followed
  // from here on and are reset below.
  worker_.ClearAndWait();
  tokensReady_ = false;
  active_ = false;
  if (OnTokensChanged) OnTokensChanged();
  // Has to come before the block is reset, as it takes its rows from it.
  RepaintBlock();
  // Positions count from 1, so InBlock is false for all of them once both ends are {0, 0}.
  blockBegin_ = blockEnd_ = TBufferCoord{0, 0};
  blockText_.clear();
  currentGroup_ = nullptr;
  currentOccurrence_ = nullptr;
}

void TSynEditSynchro::SelectOccurrence() {
  if (!currentOccurrence_) return;
  RepaintGroup(currentGroup_);
  const TTokenPos& o = *currentOccurrence_;
  TBufferCoord begin{o.Column, o.Line}, end{o.EndColumn(), o.Line};
  editor_->SetCaretAndBlock(end, begin, end);
}

void TSynEditSynchro::NextGroup() {
  TTokenContainer& tokens = worker_.Tokens();
  if (tokens.GroupCount() == 0) return;
  // Wraps around: with three groups, index 2 is followed by 0, and PreviousGroup goes from 0 to 2.
  groupIndex_ = groupIndex_ + 1 >= tokens.GroupCount() ? 0 : groupIndex_ + 1;
  // The old group is repainted here, while the pointer still names it; SelectOccurrence repaints
  // the new one.
  RepaintGroup(currentGroup_);
  currentGroup_ = tokens.Group(groupIndex_);
  currentOccurrence_ = currentGroup_->Occurrences.front();
  SelectOccurrence();
}

void TSynEditSynchro::PreviousGroup() {
  TTokenContainer& tokens = worker_.Tokens();
  if (tokens.GroupCount() == 0) return;
  groupIndex_ = groupIndex_ - 1 < 0 ? tokens.GroupCount() - 1 : groupIndex_ - 1;
  RepaintGroup(currentGroup_);
  currentGroup_ = tokens.Group(groupIndex_);
  currentOccurrence_ = currentGroup_->Occurrences.front();
  SelectOccurrence();
}

// Makes the token at the position current and keeps the position in current_, from which the edit
// methods work out their offset. Where no token is found, group and occurrence become null but
// groupIndex_ stays, so NextGroup and PreviousGroup go on from the last group.
void TSynEditSynchro::SelectGroupAt(TBufferCoord position) {
  current_ = position;
  TTokenContainer& tokens = worker_.Tokens();
  TTokenPos* found = tokens.FindTokenAt(position.Line, position.Char);
  TTokenVal* group = found ? found->Group : nullptr;
  if (group != currentGroup_) {
    RepaintGroup(currentGroup_);
    currentGroup_ = group;
    if (group) groupIndex_ = tokens.IndexOfGroup(group);
    RepaintGroup(group);
  }
  currentOccurrence_ = found;
}

// Both ends count as inside, so a caret right behind the block's last character can still edit a
// token that ends there.
bool TSynEditSynchro::InBlock(TBufferCoord p) const {
  const TBufferCoord b = blockBegin_, e = blockEnd_;
  if (b.Line == e.Line) return p.Line == b.Line && p.Char >= b.Char && p.Char <= e.Char;
  return (p.Line == b.Line && p.Char >= b.Char) || (p.Line == e.Line && p.Char <= e.Char) ||
         (p.Line > b.Line && p.Line < e.Line);
}

// Both ends must lie in the current occurrence; only then can the selection be expressed as an
// offset and a length that hold for every other occurrence.
bool TSynEditSynchro::SelectionOnOccurrence() const {
  if (!currentOccurrence_) return false;
  return currentOccurrence_->Holds(editor_->GetBlockBegin().Line, editor_->GetBlockBegin().Char) &&
         currentOccurrence_->Holds(editor_->GetBlockEnd().Line, editor_->GetBlockEnd().Char);
}

// Only edits in the block's last row move its end: two occurrences there that grow by one
// character each take it from column 20 to 22.
void TSynEditSynchro::MoveBlockEnd(const TTokenPos* occurrence, int delta) {
  if (occurrence->Line == blockEnd_.Line) blockEnd_.Char += delta;
}

// Runs one command on the whole group. The caller must have set the current occurrence with
// SelectGroupAt, since the methods called here use it unchecked.
void TSynEditSynchro::EditGroup(TSynEditorCommand command, char ch, void* data) {
  TCustomSynEdit& ed = *editor_;
  const TSynEditorOptions options = ed.Options();
  const bool trim = options.Has(eoTrimTrailingSpaces);
  // Trimming is off during the edits, because characters removed by it would not be counted in the
  // tracked columns; the saved options return at the end.
  if (trim) {
    ed.SetOptions(options.Without(eoTrimTrailingSpaces));
  }
  const bool selection = ed.HasSelection();
  const TBufferCoord caret = ed.GetCaretXY(), begin = ed.GetBlockBegin(), end = ed.GetBlockEnd();
  if (!undoGroupOpen_) {
    // The block before the first edit, as one undo step with the rest.
    ed.BeginUndoBlock();
    ed.UndoList().AddChange(crSelection, blockBegin_, blockEnd_, blockText_, smNormal);
    // The block is selected to read its present text for the undo item, which loses the user's
    // caret and selection; they are restored below.
    ed.SetCaretAndBlock(blockEnd_, blockBegin_, blockEnd_);
    ed.UndoList().AddChange(crDelete, blockBegin_, blockEnd_, ed.GetSelText(), smNormal);
    undoGroupOpen_ = true;
  }
  if (selection)
    ed.SetCaretAndBlock(caret, begin, end);
  else
    ed.SetCaretXY(caret);
  // The single edits stay out of the undo list, as the block's old and new text are recorded as a
  // whole. The lock therefore has to follow the AddChange calls above.
  ed.LockUndo();
  // The edits go through CommandProcessor and would reach HookedCommand again; this flag makes it
  // let them pass.
  editing_ = true;
  switch (command) {
    case ecDeleteLastChar: DeleteInGroup(true); break;
    case ecDeleteChar: DeleteInGroup(false); break;
    case ecCut: CutFromGroup(); break;
    default: InsertIntoGroup(command, ch, data); break;
  }
  editing_ = false;
  ed.UnlockUndo();
  ed.SetModified(true);
  if (ed.OnChange) ed.OnChange(ed);
  if (trim) ed.SetOptions(options);
}

// Puts the same text at the same offset into every occurrence, replacing a selection inside the
// token. With "abc" at columns 5 and 15 of one row, typing x at column 6 gives offset 1 and change
// 1: the first x goes to column 6, the second token moves to 16 and gets its x at 17, and the
// group's text becomes "axbc".
void TSynEditSynchro::InsertIntoGroup(TSynEditorCommand command, char ch, void* data) {
  TCustomSynEdit& ed = *editor_;
  std::string text;
  if (command == ecChar) {
    text.assign(1, ch);
  } else if (command == ecPaste) {
    if (!ed.Clipboard || !ed.Clipboard->HasText()) return;
    text = ed.Clipboard->Text();
  } else {
    // The remaining commands bring their text as a null-terminated string.
    if (!data) return;
    text = static_cast<const char*>(data);
  }
  if (text.empty()) return;
  TTokenPos* occurrence = currentOccurrence_;
  TTokenVal* group = currentGroup_;
  int offset = 0, length = 0;
  if (ed.HasSelection()) {
    if (!SelectionOnOccurrence()) return;
    offset = ed.GetBlockBegin().Char - occurrence->Column;
    length = ed.GetBlockEnd().Char - ed.GetBlockBegin().Char;
    current_ = ed.GetBlockBegin();
  } else {
    offset = current_.Char - occurrence->Column;
  }
  const int change = static_cast<int>(text.size()) - length;
  TTokenContainer& tokens = worker_.Tokens();
  for (TTokenPos* o : group->Occurrences) {
    TBufferCoord from{o->Column + offset, o->Line};
    if (length > 0)
      ed.SetCaretAndBlock({from.Char + length, from.Line}, from, {from.Char + length, from.Line});
    else
      ed.SetCaretXY(from);
    for (char c : text) ed.CommandProcessor(ecChar, c, nullptr);
    // Done before the next occurrence is visited, since its column is read from the shifted
    // tokens.
    tokens.ShiftColumns(o->Line, o->Column, change);
    MoveBlockEnd(o, change);
  }
  // The text is shared by all occurrences, so it changes once, after the loop.
  group->Text.erase(offset, length);
  group->Text.insert(offset, text);
  ed.SetCaretXY({occurrence->Column + offset + static_cast<int>(text.size()), occurrence->Line});
}

void TSynEditSynchro::DeleteInGroup(bool backwards) {
  TCustomSynEdit& ed = *editor_;
  TTokenPos* occurrence = currentOccurrence_;
  TTokenVal* group = currentGroup_;
  int offset = current_.Char - occurrence->Column;
  const int textLength = static_cast<int>(group->Text.size());
  if ((!backwards && offset == textLength) || (backwards && offset == 0)) return;
  int length = 0;
  const bool selection = ed.HasSelection();
  if (selection) {
    if (!SelectionOnOccurrence()) return;
    offset = ed.GetBlockBegin().Char - occurrence->Column;
    length = ed.GetBlockEnd().Char - ed.GetBlockBegin().Char;
    current_ = ed.GetBlockBegin();
  }
  // One character goes without a selection, otherwise the selected length.
  const int change = selection ? -length : -1;
  TTokenContainer& tokens = worker_.Tokens();
  for (TTokenPos* o : group->Occurrences) {
    TBufferCoord from{o->Column + offset, o->Line};
    if (length > 0)
      ed.SetCaretAndBlock({from.Char + length, from.Line}, from, {from.Char + length, from.Line});
    else
      ed.SetCaretXY(from);
    ed.CommandProcessor(backwards ? ecDeleteLastChar : ecDeleteChar, 0, nullptr);
    tokens.ShiftColumns(o->Line, o->Column, change);
    MoveBlockEnd(o, change);
  }
  if (selection)
    group->Text.erase(offset, length);
  else
    group->Text.erase(backwards ? offset - 1 : offset, 1);
  // Backspace leaves the caret one column further left. For "abc" at column 5 with the caret at 7,
  // the offset is 2, b is erased and the caret lands at 5 + 2 - 1 = 6; Delete there erases c and
  // stays at 7.
  int column = occurrence->Column + offset - (selection || !backwards ? 0 : 1);
  ed.SetCaretXY({column, occurrence->Line});
}

void TSynEditSynchro::CutFromGroup() {
  TCustomSynEdit& ed = *editor_;
  if (!ed.HasSelection() || !SelectionOnOccurrence()) return;
  TTokenPos* occurrence = currentOccurrence_;
  TTokenVal* group = currentGroup_;
  const int offset = ed.GetBlockBegin().Char - occurrence->Column;
  const int length = ed.GetBlockEnd().Char - ed.GetBlockBegin().Char;
  // Copied once and before the loop, which replaces the selection and removes the text.
  if (ed.Clipboard) ed.CopyToClipboard(*ed.Clipboard);
  TTokenContainer& tokens = worker_.Tokens();
  for (TTokenPos* o : group->Occurrences) {
    TBufferCoord from{o->Column + offset, o->Line};
    ed.SetCaretAndBlock({from.Char + length, from.Line}, from, {from.Char + length, from.Line});
    ed.SetSelText("");
    tokens.ShiftColumns(o->Line, o->Column, -length);
    MoveBlockEnd(o, -length);
  }
  group->Text.erase(offset, length);
  ed.SetCaretXY({occurrence->Column + offset, occurrence->Line});
}

// Turns a finished drop into a group edit: the text the editor inserted is taken out again, text
// moved from elsewhere in the editor is put back, and the dropped text is then inserted at every
// occurrence. Expects data to point to the drop position and the caret to stand behind the
// inserted text.
void TSynEditSynchro::DropIntoGroup(void* data) {
  if (!data) return;
  TCustomSynEdit& ed = *editor_;
  TSynEditUndoList& undo = ed.UndoList();
  // The drop as the editor recorded it: its insertion and, for text moved
  // within this editor, the removal of the dragged text before it.
  const TSynEditUndoItem* inserted = undo.PeekItem();
  if (!inserted || (inserted->ChangeReason != crInsert && inserted->ChangeReason != crDragDropInsert)) return;
  TBufferCoord drop = *static_cast<const TBufferCoord*>(data);
  const TBufferCoord caret = ed.GetCaretXY();
  ed.SetCaretAndBlock(caret, drop, caret);
  const std::string text = ed.GetSelText();
  std::unique_ptr<TSynEditUndoItem> insertion = undo.PopItem();
  std::unique_ptr<TSynEditUndoItem> removal;
  const TSynEditUndoItem* before = undo.PeekItem();
  // The deletion belongs to this drop only if it has the same change number and the same text;
  // otherwise it is an earlier edit and stays in the list.
  if (insertion->ChangeReason == crDragDropInsert && before && before->ChangeReason == crDelete &&
      before->ChangeNumber == insertion->ChangeNumber && before->ChangeStr == text)
    removal = undo.PopItem();
  // Taken back out without a trace in the undo list.
  ed.LockUndo();
  editing_ = true;
  ed.SetSelText("");
  if (removal) {
    const TBufferCoord from{removal->ChangeStartPos.Char, ed.LineToRow(removal->ChangeStartPos.Line)};
    const TBufferCoord to{removal->ChangeEndPos.Char, ed.LineToRow(removal->ChangeEndPos.Line)};
    // A drop after the moved text stood that much further on.
    if (from.Line < drop.Line || (from.Line == drop.Line && from.Char <= drop.Char)) {
      // The column has to be adjusted before the row, because the test compares the old row. For
      // text from {4, 2} to {3, 4}, a drop at {10, 2} becomes {9, 4}.
      if (drop.Line == from.Line) drop.Char += to.Char - from.Char;
      drop.Line += to.Line - from.Line;
    }
    ed.SetCaretXY(from);
    ed.SetSelText(removal->ChangeStr);
  }
  editing_ = false;
  ed.UnlockUndo();
  ed.SetCaretAndBlock(drop, drop, drop);
  // A drop outside the block ends here, with the text already taken out again.
  if (text.empty() || !InBlock(drop)) return;
  SelectGroupAt(drop);
  // The command only has to lead InsertIntoGroup to its data branch; text lives until the call
  // returns.
  if (currentOccurrence_) EditGroup(ecSelGotoXY, 0, const_cast<char*>(text.c_str()));
}

// Called before and after the editor handles a command; setting handled in the first call keeps
// the command from the editor. Painting is locked throughout, so every way out past the lock has
// to unlock it.
void TSynEditSynchro::HookedCommand(TCustomSynEdit&, bool afterProcessing, bool& handled,
                                    TSynEditorCommand& command, char& ch, void* data, void*) {
  // The edits made for the group go through the editor's commands too.
  if (editing_ || !editor_) return;
  TCustomSynEdit& ed = *editor_;
  ed.LockPainting();
  if (!active_) {
    if (!afterProcessing) {
      // Kept for the call after processing, which can then tell that a selection has just gone
      // away and report it.
      hadSelection_ = ed.HasSelection();
      if (command == leaveCommand_) handled = true;
    } else if (command >= 1 && command <= 199) {
      if (ed.HasSelection())
        TokenizeSelection();
      else if (hadSelection_ && OnTokensChanged)
        OnTokensChanged();
    } else if (command == enterCommand_ && ed.HasSelection()) {
      handled = true;
      EnterSynchroMode();
    } else if (command == ecUndo || command == ecRedo) {
      TokenizeSelection();
    }
    ed.UnlockPainting();
    return;
  }
  if (!afterProcessing) {
    switch (command) {
      case ecDeleteLastChar:
      case ecDeleteChar:
      case ecChar:
      case ecPaste:
      case ecCut:
      case ecImeStr:
        // The command is consumed even when the caret is outside the block or on no token, so
        // ordinary text can't be changed while the mode is on.
        if (InBlock(ed.GetCaretXY())) {
          SelectGroupAt(ed.GetCaretXY());
          if (currentOccurrence_) EditGroup(command, ch, data);
        }
        handled = true;
        break;
      case ecTab:
      case ecBlockIndent:
        NextGroup();
        handled = true;
        break;
      case ecShiftTab:
      case ecBlockUnindent:
        PreviousGroup();
        handled = true;
        break;
      case ecUndo:
        // Leaving first closes the open undo group, so the Undo that follows takes back the whole
        // session; the resulting selection is then scanned anew.
        LeaveSynchroMode();
        ed.Undo();
        TokenizeSelection();
        handled = true;
        break;
      case ecRedo:
        handled = true;
        break;
      case ecSelGotoXY:
        DropIntoGroup(data);
        handled = true;
        break;
      default:
        // The key that entered leaves as well.
        if (command == leaveCommand_ || command == enterCommand_) {
          handled = true;
          LeaveSynchroMode();
        }
        break;
    }
  } else if (InBlock(ed.GetCaretXY())) {
    SelectGroupAt(ed.GetCaretXY());
  } else {
    LeaveSynchroMode();
  }
  ed.UnlockPainting();
}

}  // namespace qb::ide::editor
