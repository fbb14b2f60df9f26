// The line marks of one editor page and what follows from them: the
// breakpoint marks, bookmarks, code lines and collapsed start lines, the
// error and execution lines, the gutter pictures and line colours they give,
// and the plug-in through which the editor control reports inserted and
// deleted lines. Plain C++ over the editor control's model.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor/control/syn_edit.h"
#include "ide/editor/page/line_marks.h"

namespace qb::ide::editor {

// Gutter pictures (14 x 14): 0 line with code, 1 execution point,
// 3 enabled breakpoint, 4 breakpoint on a line without code, 5 disabled
// breakpoint.
inline constexpr int piCode = 0, piExecution = 1, piBreakpoint = 3, piBreakpointNoCode = 4,
                     piBreakpointDisabled = 5;

// Line colours (0x00BBGGRR).
inline constexpr uint32_t kLineTextWhite = 0xFFFFFF;
inline constexpr uint32_t kExecutionLineColor = 0xFF0000;  // blue
inline constexpr uint32_t kErrorLineColor = 0x80;          // dark red
inline constexpr uint32_t kBreakpointLineColor = 0xFF;     // red
inline constexpr uint32_t kDisabledBreakpointColor = 0xFF000011;  // the system's disabled-text colour

class TPageMarks {
 public:
  explicit TPageMarks(TCustomSynEdit& editor) : editor_(editor) {}

  TEditorLines BreakpointMarks;
  TBookmarkList Bookmarks;
  // Replaced by the main window when debugging starts and stops.
  std::unique_ptr<TEditorLines> CodeLines = std::make_unique<TEditorLines>();
  TEditorLines CollapsedLines;
  int ErrorLine = -1;
  int ExecutionLine = -1;

  // (first line, delta): the breakpoints and bookmarks windows move their
  // rows by the same rule (LineAfterInsertion, and LineAfterDeletion for a
  // negative delta with count -delta). Called before the page moves its
  // own marks.
  std::function<void(int first, int delta)> OnBreakpointLinesChanged;
  std::function<void(int first, int delta)> OnBookmarkLinesChanged;
  // A bookmark entry went with its deleted line: the number of the editor's
  // own bookmark, which the control moved onto the first line.
  std::function<void(int number, int first)> OnBookmarkDropped;
  // Repaint requests: the whole editor, or one buffer line with its gutter.
  std::function<void()> OnRepaint;
  std::function<void(int line)> OnRepaintLine;

  // Rows are display rows, turned into buffer lines with RowToLine.
  void AddBreakpointMark(int row, bool enabled);
  void ToggleBreakpointMark(int row);
  void ToggleBreakpointEnabled(int row);
  void ClearBreakpointMarks() { BreakpointMarks.ClearItems(); }
  int BreakpointLineOf(int line) const;
  int CodeLineOf(int line) const;

  // True when an entry was added.
  bool AddBookmark(int line, int number, bool placeMark, const std::string& comment,
                   const std::string& fileName);
  void RemoveBookmark(int line);

  void SetErrorLine(int line);

  // What the gutter shows for a buffer line, bottom picture first.
  std::vector<int> GutterPictures(int line) const;
  // The special colours of a buffer line; false for the editor's own.
  bool SpecialLineColors(int line, uint32_t& foreground, uint32_t& background) const;

  // The plug-in's notifications (buffer lines as the control reports them).
  void LinesInserted(int first, int count);
  void LinesDeleted(int first, int count);

 private:
  void RepaintLine(int line) {
    if (OnRepaintLine) OnRepaintLine(line);
  }
  TCustomSynEdit& editor_;
};

// The page's plug-in on its editor control: hands line changes to the marks.
class TTestPlugin : public TSynEditPlugin {
 public:
  TTestPlugin(TCustomSynEdit* owner, TPageMarks* marks) : TSynEditPlugin(owner), marks_(marks) {}
  void AfterPaint(TSynCanvas*, const TRect&, int, int) override {}
  void LinesInserted(int firstLine, int count) override { marks_->LinesInserted(firstLine, count); }
  void LinesDeleted(int firstLine, int count) override { marks_->LinesDeleted(firstLine, count); }

 private:
  TPageMarks* marks_;
};

}  // namespace qb::ide::editor
