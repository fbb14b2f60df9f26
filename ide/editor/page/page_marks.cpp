/*
 * Keeps a page's breakpoints and bookmarks attached to their buffer lines while the text changes,
 * and derives gutter pictures and line colours from them. User commands change a list and then ask
 * for a repaint of that line; the painter reads the same lists back through the const queries.
 * When the control reports inserted or deleted lines, the listening windows are told first, then
 * the page's own lists are shifted, and one full repaint follows if anything moved.
 */
#include "ide/editor/page/page_marks.h"

namespace qb::ide::editor {

void TPageMarks::AddBreakpointMark(int row, bool enabled) {
  int line = editor_.RowToLine(row);
  // A line holds at most one breakpoint mark; an existing one keeps its enabled state, whatever
  // was passed in.
  if (BreakpointMarks.HasLine(line)) return;
  auto info = std::make_unique<TLineInfo>();
  info->Line = line;
  info->Kind = 1;
  info->Enabled = enabled ? 1 : 0;
  BreakpointMarks.AddLine(line, std::move(info));
  RepaintLine(line);
}

void TPageMarks::ToggleBreakpointMark(int row) {
  int line = editor_.RowToLine(row);
  int index = BreakpointMarks.IndexOfLine(line);
  if (index >= 0) {
    BreakpointMarks.Delete(index);
  } else {
    auto info = std::make_unique<TLineInfo>();
    // The line is stored in the entry as well as being the list key, because BreakpointLineOf
    // answers from the entry.
    info->Line = line;
    info->Kind = 1;
    BreakpointMarks.AddLine(line, std::move(info));
  }
  RepaintLine(line);
}

void TPageMarks::ToggleBreakpointEnabled(int row) {
  int line = editor_.RowToLine(row);
  if (TLineInfo* info = BreakpointMarks.ObjectOfLine(line)) {
    info->Enabled = info->Enabled ? 0 : 1;
    RepaintLine(line);
  }
}

int TPageMarks::BreakpointLineOf(int line) const {
  // The result is the line held by the entry, or -1 when the line has no mark.
  TLineInfo* info = BreakpointMarks.ObjectOfLine(line);
  return info ? info->Line : -1;
}

int TPageMarks::CodeLineOf(int line) const {
  TLineInfo* info = CodeLines ? CodeLines->ObjectOfLine(line) : nullptr;
  return info ? info->Line : -1;
}

bool TPageMarks::AddBookmark(int line, int number, bool placeMark, const std::string& comment,
                             const std::string& fileName) {
  // Only the line is checked for a duplicate, not the bookmark number.
  if (Bookmarks.HasLine(line)) return false;
  auto mark = std::make_unique<TBookMark>();
  mark->Number = number;
  mark->Line = line;
  mark->FileName = fileName;
  mark->Comment = comment;
  Bookmarks.AddLine(line, std::move(mark));
  if (placeMark) editor_.SetBookMark(number, 1, line);
  RepaintLine(line);
  return true;
}

void TPageMarks::RemoveBookmark(int line) {
  int index = Bookmarks.IndexOfLine(line);
  if (index < 0) return;
  // This removes the list entry only; the editor's own numbered bookmark is not touched here.
  Bookmarks.Delete(index);
  RepaintLine(line);
}

void TPageMarks::SetErrorLine(int line) {
  int old = ErrorLine;
  // The new value is stored before either repaint, so the old line is already drawn without the
  // error colour. A line of 0 or less clears the mark and repaints only the old line.
  ErrorLine = line;
  if (old > 0) RepaintLine(old);
  if (line > 0) RepaintLine(line);
}

std::vector<int> TPageMarks::GutterPictures(int line) const {
  bool code = CodeLines && CodeLines->HasLine(line);
  TLineInfo* mark = BreakpointMarks.ObjectOfLine(line);
  std::vector<int> pictures;
  // The execution line shows its breakpoint underneath, whether or not it has code: an enabled one
  // gives {3, 1}. Elsewhere a breakpoint without code gives 4, enabled or not.
  if (line == ExecutionLine) {
    if (mark) pictures.push_back(mark->Enabled ? piBreakpoint : piBreakpointDisabled);
    pictures.push_back(piExecution);
  } else if (mark && code) {
    pictures.push_back(mark->Enabled ? piBreakpoint : piBreakpointDisabled);
  } else if (code) {
    pictures.push_back(piCode);
  } else if (mark) {
    pictures.push_back(piBreakpointNoCode);
  }
  return pictures;
}

bool TPageMarks::SpecialLineColors(int line, uint32_t& foreground, uint32_t& background) const {
  // The order of the tests is the priority: execution, then error, then breakpoint. On false both
  // output colours are left as they were.
  if (line == ExecutionLine) {
    foreground = kLineTextWhite;
    background = kExecutionLineColor;
    return true;
  }
  if (line == ErrorLine) {
    foreground = kLineTextWhite;
    background = kErrorLineColor;
    return true;
  }
  if (TLineInfo* mark = BreakpointMarks.ObjectOfLine(line)) {
    foreground = kLineTextWhite;
    if (!(CodeLines && CodeLines->HasLine(line)))
      background = kErrorLineColor;
    else
      background = mark->Enabled ? kBreakpointLineColor : kDisabledBreakpointColor;
    return true;
  }
  return false;
}

void TPageMarks::LinesInserted(int first, int count) {
  // The sign of the delta tells the windows insertion from deletion, so a zero or negative count
  // must not get through.
  if (count <= 0) return;
  bool moved = false;
  if (OnBreakpointLinesChanged) OnBreakpointLinesChanged(first, count);
  ShiftListForInsertion(BreakpointMarks, first, count, moved);
  if (OnBookmarkLinesChanged) OnBookmarkLinesChanged(first, count);
  ShiftListForInsertion(Bookmarks, first, count, moved);
  if (moved && OnRepaint) OnRepaint();
}

void TPageMarks::LinesDeleted(int first, int count) {
  if (count <= 0) return;
  bool moved = false;
  // The windows drop and move their own rows by the same rule, so the page
  // does not remove rows in them one by one.
  if (OnBreakpointLinesChanged) OnBreakpointLinesChanged(first, -count);
  ShiftListForDeletion(BreakpointMarks, first, count, moved);
  if (OnBookmarkLinesChanged) OnBookmarkLinesChanged(first, -count);
  // The numbers are collected before the shift, because the shift removes the entries that hold
  // them. The callbacks run afterwards, when the list is already up to date.
  std::vector<int> dropped;
  for (int i = 0; i < Bookmarks.Count(); ++i)
    if (!LineAfterDeletion(Bookmarks.KeyLine(i), first, count)) dropped.push_back(Bookmarks.Object(i)->Number);
  ShiftListForDeletion(Bookmarks, first, count, moved);
  if (OnBookmarkDropped)
    for (int number : dropped) OnBookmarkDropped(number, first);
  if (moved && OnRepaint) OnRepaint();
}

}  // namespace qb::ide::editor
