// The arithmetic of the editor view's scrolling, free of any window: scroll
// bar ranges (scaled into 0..32767 when larger), keeping the caret in view,
// the mouse wheel and the thumb position.
#pragma once

namespace qb::ide::editor {

// Windows-style MulDiv: a * b / c on 64 bits, rounded to nearest (halves
// away from zero); 0 for c = 0.
int MulDiv(int a, int b, int c);

// What a scroll bar is told.
struct TScrollBarInfo {
  int Min = 1;
  int Max = 1;
  int Page = 1;
  int Position = 1;
  bool Scaled = false;
};

// A range above 32767 becomes 0..32767 with page and position scaled by
// MulDiv(32767, value, range); otherwise 1..range with page and position
// as they are.
TScrollBarInfo ScrollBarInfo(int range, int page, int position);

// The value a thumb position stands for: scaled back by MulDiv(range,
// position, 32767) when the range reaches 32768.
int ThumbToValue(int thumb, int range);

// The highest TopLine: the number of rows with eoScrollPastEof, else rows
// - visible rows + 1; at least 1.
int MaxTopLine(int rows, int visibleRows, bool scrollPastEof);

// LeftChar after the caret's display column was brought into view: left of
// the window it becomes the caret column; at or beyond its right edge the
// caret column - visible columns + 24, so 23 columns stay visible right of
// the caret; otherwise it stays.
int CaretLeftChar(int caretColumn, int leftChar, int visibleColumns);

// TopLine after the caret's display row was brought into view. With
// forceToMiddle a row above TopLine - 1 or below TopLine + rows - 2 is
// centred; without it the window moves just far enough.
int CaretTopLine(int caretRow, int topLine, int visibleRows, bool forceToMiddle);

// The mouse wheel: the delta is added to the remainder; every full 120
// scrolls rowsPerNotch rows (up for a positive delta). Returns the change of
// TopLine; the remainder keeps what is left with the sign of the sum.
int WheelRows(int& remainder, int delta, int rowsPerNotch);

}  // namespace qb::ide::editor
