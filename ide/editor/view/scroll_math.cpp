/*
 * Computes scroll positions from plain integers and leaves it to the caller to apply them.
 * ScrollBarInfo and ThumbToValue are a pair: one scales a large range into the bar's, the other
 * scales a thumb position back.
 */
#include "ide/editor/view/scroll_math.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace qb::ide::editor {

int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  int64_t n = static_cast<int64_t>(a) * b;
  int64_t q = n / c, r = n % c;
  // A remainder of at least half the divisor moves the quotient away from zero: 7 / 2 gives 4 and
  // -7 / 2 gives -4.
  if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(c))) q += ((n < 0) != (c < 0)) ? -1 : 1;
  return static_cast<int>(q);
}

TScrollBarInfo ScrollBarInfo(int range, int page, int position) {
  TScrollBarInfo info;
  range = std::max(range, 1);
  if (range > 32767) {
    info.Min = 0;
    info.Max = 32767;
    info.Page = MulDiv(32767, page, range);
    info.Position = MulDiv(32767, position, range);
    info.Scaled = true;
  } else {
    info.Min = 1;
    info.Max = range;
    info.Page = page;
    info.Position = position;
  }
  return info;
}

int ThumbToValue(int thumb, int range) { return range >= 32768 ? MulDiv(range, thumb, 32767) : thumb; }

int MaxTopLine(int rows, int visibleRows, bool scrollPastEof) {
  return std::max(scrollPastEof ? rows : rows - visibleRows + 1, 1);
}

int CaretLeftChar(int caretColumn, int leftChar, int visibleColumns) {
  if (caretColumn < leftChar) return caretColumn;
  if (caretColumn >= leftChar + visibleColumns) return caretColumn - visibleColumns + 24;
  return leftChar;
}

int CaretTopLine(int caretRow, int topLine, int visibleRows, bool forceToMiddle) {
  int y = caretRow, l = visibleRows;
  if (forceToMiddle) {
    // With 20 visible rows, row 50 gives 41 from either side: 50 - 10 + 1 here, 50 - 19 + 10
    // below.
    if (y < topLine - 1) return y - l / 2 < 0 ? 1 : y - l / 2 + 1;
    if (y > topLine + l - 2) return y - (l - 1) + l / 2;
    return topLine;
  }
  if (y < topLine) return y;
  if (y > topLine + std::max(l, 1) - 1) return y - (l - 1);
  return topLine;
}

int WheelRows(int& remainder, int delta, int rowsPerNotch) {
  int sum = remainder + delta;
  int notches = sum / 120;
  // The remainder takes the sum's sign: -150 is one notch down and leaves -30.
  remainder = sum % 120;
  return -notches * rowsPerNotch;
}

}  // namespace qb::ide::editor
