// Search and replace through the attached engine, and the selection as
// character indexes.
//
// The search runs over buffer lines. A match is shown on the row that shows
// its line: the collapsed regions that hide the line are opened first.
// A replace-all run, prompted or not, is one undo step.
#include <algorithm>

#include "ide/editor/control/syn_edit.h"
#include "ide/editor/control/syn_edit_text.h"

namespace qb::ide::editor {

// The engine is not owned. Registering with it lets its destructor reset this pointer through
// SearchEngineFreed.
void TCustomSynEdit::SetSearchEngine(TSynEditSearchCustom* engine) {
  if (engine == searchEngine_) return;
  if (searchEngine_) searchEngine_->RemoveUser(this);
  searchEngine_ = engine;
  if (searchEngine_) searchEngine_->AddUser(this);
}

void TCustomSynEdit::SearchEngineFreed(TSynEditSearchCustom* engine) {
  if (engine == searchEngine_) searchEngine_ = nullptr;
}

int TCustomSynEdit::LineMatchCount(int line, std::string_view pattern) {
  if (!searchEngine_ || line < 1 || line > lines_->Count()) return 0;
  try {
    // Counts without regard to case or word boundaries. This overwrites the engine's options,
    // pattern and kept matches, so a search has to set them again, as SearchReplaceCounted does.
    searchEngine_->SetOptions(0);
    searchEngine_->SetPattern(pattern);
    return searchEngine_->FindAll(LineText(line));
  } catch (const std::exception&) {
    // A pattern the engine cannot take matches nothing.
    return 0;
  }
}

TSynReplaceAction TCustomSynEdit::DoOnReplaceText(const std::string& search, const std::string& replacement,
                                                  int line, int column) {
  // Without a handler the answer stays raCancel, so a prompted run stops at its first match and
  // replaces nothing.
  TSynReplaceAction action = raCancel;
  if (OnReplaceText) OnReplaceText(*this, search, replacement, line, column, action);
  return action;
}

// Returns the number of matches visited, including skipped and cancelled ones, while replaced
// counts the actual replacements. Without replace-all, one call handles at most one match.
int TCustomSynEdit::SearchReplaceCounted(std::string_view search, std::string_view replacement,
                                         TSynSearchOptions options, int& replaced) {
  replaced = 0;
  if (!searchEngine_) throw ESynEditError("No search engine has been assigned");
  if (search.empty()) return 0;
  const bool backwards = options & ssoBackwards;
  const bool replace = options & ssoReplace;
  bool replaceAll = options & ssoReplaceAll;
  bool prompt = options & ssoPrompt;
  // Without a selection this option is dropped, and the range follows from the caret or the entire
  // scope.
  const bool selectedOnly = (options & ssoSelectedOnly) && HasSelection();
  const bool columnBlock = selectedOnly && selectionMode_ == smColumn;
  // A pattern the engine cannot take is reported before anything changes.
  searchEngine_->SetOptions(options);
  searchEngine_->SetPattern(search);
  if (lines_->Count() == 0) return 0;

  // The range in (column, buffer line).
  TBufferCoord start{1, 1};
  // End columns are exclusive: one past the last character, so a match may reach the line end.
  TBufferCoord end{Len(LineText(lines_->Count())) + 1, lines_->Count()};
  if (selectedOnly) {
    TSelRange r = SelectedRange();
    start = r.begin;
    end = r.end;
    if (selectionMode_ == smLine) {
      start.Char = 1;
      end.Char = Len(LineText(std::min(end.Line, lines_->Count()))) + 1;
    } else if (columnBlock) {
      // The block may have been drawn from right to left, so its two columns are put in order
      // first.
      int a = std::min(blockBegin_.Char, blockEnd_.Char), b = std::max(blockBegin_.Char, blockEnd_.Char);
      start.Char = a;
      end.Char = b;
    }
  } else if (!(options & ssoEntireScope)) {
    // The caret column limits only the caret's own line: forwards a match must start at or after
    // it, backwards it must end at or before it.
    TBufferCoord caret{caret_.Char, std::min(CaretLine(), lines_->Count())};
    if (backwards)
      end = caret;
    else
      start = caret;
  }
  end.Line = std::min(end.Line, lines_->Count());

  int result = 0;
  bool undoOpen = false, paintLocked = false;
  const TSynSelectionMode savedMode = selectionMode_;
  // Undoes whatever has been opened so far; it runs on the normal way out and before an exception
  // is passed on, so painting and the undo block cannot stay locked or open.
  auto finish = [&] {
    selectionMode_ = savedMode;
    if (undoOpen) EndUndoBlock();
    if (paintLocked) UnlockPainting();
    DoOnPaintTransient(TTransientType::ttAfter);
  };
  DoOnPaintTransient(TTransientType::ttBefore);
  // Matches are selected and replaced as plain text whatever the mode.
  selectionMode_ = smNormal;
  if (replaceAll) {
    BeginUndoBlock();
    undoOpen = true;
    // With a prompt painting stays on, because the user has to see the match being asked about.
    if (!prompt) {
      LockPainting();
      paintLocked = true;
    }
  }
  try {
    bool stop = false;
    // Both limits are read anew on each pass, since replacements can add lines and move end.Line.
    for (int line = backwards ? end.Line : start.Line;
         !stop && (backwards ? line >= start.Line : line <= end.Line) && line >= 1 && line <= lines_->Count();) {
      int found = searchEngine_->FindAll(LineText(line));
      int current = line;  // the line the next match lies on
      int shift = 0;       // column correction of the next matches
      for (int k = 0; k < found && !stop; ++k) {
        // Backwards the matches are taken from the right, so a replacement moves only text already
        // dealt with and shift stays 0.
        int index = backwards ? found - 1 - k : k;
        int length = searchEngine_->Lengths(index);
        int column = searchEngine_->Results(index) + shift;
        if (columnBlock) {
          // The column limits hold on each line of the block; a block of zero width does not
          // restrict columns.
          if (start.Char != end.Char && (column < start.Char || column + length > end.Char)) continue;
        } else {
          if (line == start.Line && column < start.Char) continue;
          if (current == end.Line && column + length > end.Char) continue;
        }
        ++result;
        // Show the match: open the regions that hide its line.
        bool opened = false;
        // A collapsed region hides the lines after its start line up to its end line. Nested
        // regions may hide the same line, so the loop does not stop at the first.
        for (TFoldRegion* r : foldRegions_)
          if (r->IsUsable() && r->Collapsed && r->StartLine < current && current <= r->EndLine) {
            r->Collapsed = false;
            opened = true;
          }
        if (opened) InvalidateAll();
        // Computed after the regions are opened, because opening them changes the rows below.
        int row = LineToRow(current);
        TBufferCoord matchStart{column, row}, matchEnd{column + length, row};
        SetCaretXY({1, row});
        // The caret goes to the far side of the match in search direction, so the next search from
        // the caret continues there. The selection is also what GetSelText and SetSelText work on
        // below.
        SetCaretAndBlock(backwards ? matchStart : matchEnd, matchStart, matchEnd);
        ScrollCaretIntoView(true);
        if (!replace && !replaceAll) {
          stop = true;
          break;
        }
        TSynReplaceAction action = raReplace;
        if (prompt) {
          action = DoOnReplaceText(std::string(search), std::string(replacement), row, column);
          if (action == raCancel) {
            stop = true;
            break;
          }
          if (action == raReplaceAll) {
            // The rest is replaced without asking, in the same undo step.
            prompt = false;
            replaceAll = true;
            if (!paintLocked) {
              LockPainting();
              paintLocked = true;
            }
            if (!undoOpen) {
              BeginUndoBlock();
              undoOpen = true;
            }
          }
        }
        if (action != raSkip) {
          // Takes the index in the engine's own list, which still describes the line as it was
          // before any replacement.
          searchEngine_->SetCurrentResult(index);
          std::string text = searchEngine_->Replace(GetSelText(), replacement);
          SetSelText(text);
          ++replaced;
          if (!backwards) {
            // What followed the match now follows the caret.
            int afterLine = CaretLine();
            // A match at column 5 of length 3 replaced by five characters leaves the caret at 10,
            // so delta is 10 - 8 = 2 and a later match at 12 is looked for at 14. If the new text
            // holds a line break, delta also covers the move to the new line's columns.
            int delta = caret_.Char - (column + length);
            if (current == end.Line) {
              // The range end moves with the text behind the match, otherwise later matches would
              // be measured against an outdated limit.
              end.Char += delta;
              if (selectedOnly && !columnBlock) SetBlockEnd({end.Char, LineToRow(afterLine)});
            }
            if (afterLine != current) {
              int added = afterLine - current;
              if (end.Line >= current) end.Line += added;
              // The remaining matches of the old line now lie on the last inserted line.
              current = afterLine;
            }
            shift += delta;
          }
        }
        if (!replaceAll) stop = true;
      }
      // Continuing after current passes over inserted lines, so replacement text is not searched
      // again.
      line = backwards ? line - 1 : current + 1;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

// -------------------------------------------------- selection as indexes

int TCustomSynEdit::SelStart() const {
  TBufferCoord p = HasSelection() ? GetBlockBegin() : caret_;
  int line = RowToLine(p.Line);
  // The caret may stand beyond the line's text: with "abc" and caret column 10, column 4 is used.
  return RowColToCharIndex({std::min(p.Char, Len(LineText(line)) + 1), line});
}

int TCustomSynEdit::SelEnd() const {
  TBufferCoord p = HasSelection() ? GetBlockEnd() : caret_;
  int line = RowToLine(p.Line);
  return RowColToCharIndex({std::min(p.Char, Len(LineText(line)) + 1), line});
}

int TCustomSynEdit::SelLength() const { return HasSelection() ? SelEnd() - SelStart() : 0; }

// The (column, row) of a character index; beyond the text: its end. The
// regions that hide the line are opened.
static TBufferCoord IndexToRowCol(TCustomSynEdit& ed, int index) {
  TBufferCoord p = ed.CharIndexToPosition(index);
  int count = ed.Lines().Count();
  if (count == 0) return {1, 1};
  if (p.Line > count) p = {static_cast<int>(ed.Lines().Get(count - 1).size()) + 1, count};
  TFoldRegion* region = nullptr;
  if (ed.IsInCollapsedRegion(p.Line, region)) ed.ExpandFoldRegionsAt(p.Line);
  // The row is taken after expanding, since it depends on which regions are collapsed.
  return {p.Char, ed.LineToRow(p.Line)};
}

void TCustomSynEdit::SetSelStart(int value) { SetCaretXY(IndexToRowCol(*this, value)); }

void TCustomSynEdit::SetSelEnd(int value) { SetBlockEnd(IndexToRowCol(*this, value)); }

void TCustomSynEdit::SetSelLength(int value) {
  int s = SelStart();
  TBufferCoord from = IndexToRowCol(*this, s);
  // A negative length selects to the left: start 10 and value -4 select from index 10 back to 6,
  // with the caret at 6.
  if (value < 0 && s + value >= 0) {
    TBufferCoord to = IndexToRowCol(*this, s + value);
    SetCaretAndBlock(to, from, to);
  } else if (value < 0) {
    TBufferCoord to = IndexToRowCol(*this, RowColToCharIndex({1, lines_->Count() + 1}));
    SetCaretAndBlock(to, from, to);
  } else {
    // A length reaching past the text ends at the text's end, because IndexToRowCol limits the
    // position.
    TBufferCoord to = IndexToRowCol(*this, s + value);
    SetCaretAndBlock(to, from, to);
  }
}

}  // namespace qb::ide::editor
