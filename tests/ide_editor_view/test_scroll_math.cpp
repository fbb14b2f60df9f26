// The arithmetic of scrolling, the pixel mapping and the key table.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWheelEvent>

#include "ide/editor/view/key_translation.h"
#include "ide/editor/view/scroll_math.h"
#include "view_fixture.h"

namespace qb::ide::editor::testing {
namespace test_scroll_math {
namespace {

// Checks the scrolling arithmetic first as plain functions, then through a live editor, so a
// failure in the first test points at the formulas and one only in the later tests at their use in
// the view. The view tests send a wheel event, move the scroll bar and convert between pixels and
// display positions. Rows and columns count from 1, pixels from 0. The last test needs no editor
// and compares translated Qt keys with virtual key codes and shift states.
TEST(ScrollMath, TheCasesOfTheViewInOneTable) {
  struct TCase {
    const char* what;
    int got;
    int want;
  };
  // WheelRows keeps the unused part of a notch in its first argument, so the order of calls
  // matters: -60 gives no rows, the second -60 completes a notch of 120 and gives 3. Upwards, 150
  // gives -3 rows and leaves 30.
  int remainder = 0;
  int firstHalf = WheelRows(remainder, -60, 3);
  int secondHalf = WheelRows(remainder, -60, 3);
  int upRemainder = 0;
  int up = WheelRows(upRemainder, 150, 3);
  TScrollBarInfo big = ScrollBarInfo(40000, 30, 20000);
  TScrollBarInfo small = ScrollBarInfo(100, 30, 5);
  // Worked values: 100 - 30 + 1 = 71 is the last TopLine with a full window, and 41 - 20 + 1 = 22
  // puts row 41 at the bottom. Scaling 20000 of 40000 rows to 32767 gives 16383.5, rounded to
  // 16384; the page of 30 rows becomes 25.
  const TCase cases[] = {
      {"100 rows, 30 visible: TopLine at most 71", MaxTopLine(100, 30, false), 71},
      {"with eoScrollPastEof up to 100", MaxTopLine(100, 30, true), 100},
      {"a text shorter than the window stays at 1", MaxTopLine(10, 30, false), 1},
      // Caret 5 columns right of an 80-column window (LeftChar 1): 85 - 56.
      {"caret right of the window: caret - 56", CaretLeftChar(85, 1, 80), 85 - 56},
      {"caret left of the window: the caret column", CaretLeftChar(3, 10, 80), 3},
      {"caret inside: unchanged", CaretLeftChar(40, 10, 80), 10},
      {"centred: row 41, 20 rows, TopLine 1 gives 32", CaretTopLine(41, 1, 20, true), 32},
      {"centred: row inside stays", CaretTopLine(10, 1, 20, true), 1},
      {"centred near the top gives 1", CaretTopLine(3, 30, 20, true), 1},
      {"plain: below the window just far enough", CaretTopLine(41, 1, 20, false), 22},
      {"plain: above the window", CaretTopLine(5, 10, 20, false), 5},
      {"wheel 60: nothing yet", firstHalf, 0},
      {"wheel 60 again: 3 rows once", secondHalf, 3},
      {"wheel remainder after 120", remainder, 0},
      {"wheel up 150: 3 rows up", up, -3},
      {"wheel up remainder keeps the sign", upRemainder, 30},
      {"40,000 rows: maximum 32767", big.Max, 32767},
      {"40,000 rows: minimum 0", big.Min, 0},
      {"40,000 rows: position scaled", big.Position, MulDiv(32767, 20000, 40000)},
      {"40,000 rows: page scaled", big.Page, MulDiv(32767, 30, 40000)},
      {"100 rows: range as it is", small.Max, 100},
      {"100 rows: minimum 1", small.Min, 1},
      {"thumb of a scaled bar back to rows", ThumbToValue(32767, 40000), 40000},
      {"thumb of a small bar as it is", ThumbToValue(50, 100), 50},
      {"MulDiv rounds halves away from zero", MulDiv(1, 3, 2), 2},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_TRUE(big.Scaled);
  EXPECT_FALSE(small.Scaled);
}

TEST(ScrollView, BarsWheelAndTopLineFollowTheModel) {
  ViewFixture f(40000);
  QScrollBar* bar = f.ed->verticalScrollBar();
  EXPECT_EQ(bar->minimum(), 0);
  // Qt's maximum is the highest value the thumb can reach and leaves out the page, while the
  // model's maximum includes it. With a page of 25 the bar would end at 32743, and 32743 + 25 - 1
  // = 32767.
  EXPECT_EQ(bar->maximum() + bar->pageStep() - 1, 32767);
  // The wheel: two half notches down scroll 3 rows once.
  auto wheel = [&](int delta) {
    QPointF at(100, 50);
    QWheelEvent event(at, f.ed->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so TopLine can be checked right after each call.
    QApplication::sendEvent(f.ed->viewport(), &event);
  };
  wheel(-60);
  EXPECT_EQ(f.ed->TopLine(), 1);
  wheel(-60);
  EXPECT_EQ(f.ed->TopLine(), 4);
  // Dragging the thumb to the end shows the last rows.
  bar->setValue(bar->maximum());
  EXPECT_EQ(f.ed->TopLine(), 40000 - f.ed->VisibleRows() + 1);
  // TopLine cannot pass the last full window without eoScrollPastEof.
  f.ed->SetTopLine(100000);
  EXPECT_EQ(f.ed->TopLine(), 40000 - f.ed->VisibleRows() + 1);
}

TEST(PixelMapping, ColumnsAndRowsNeverBelowOneAndTheLastFullRow) {
  ViewFixture f(100);
  int gw = f.Gw(), cw = f.Cw(), h = f.H();
  // With a TopLine other than 1, a mapping that forgets to add the scroll offset gives wrong rows
  // below.
  f.ed->SetTopLine(5);
  EXPECT_EQ(f.ed->TextLeft(), gw + 2);
  // A pixel in the gutter or above the text gives LeftChar and TopLine.
  EXPECT_EQ(f.ed->PixelToPosition(0, 0), (TDisplayCoord{1, 5}));
  // Three whole cells right of the text's start is column 4, two whole rows below row 5 is row 7;
  // the extra pixel steps inside the cell.
  EXPECT_EQ(f.ed->PixelToPosition(gw + 2 + 3 * cw + 1, 2 * h + 1), (TDisplayCoord{4, 7}));
  // Nearest: the boundary closer to the pixel; halves to even.
  EXPECT_EQ(f.ed->PixelToNearestPosition(gw + 2 + 3 * cw + cw / 2 + 1, 0).Column, 5);
  // Just short of the middle of column 4 the nearer boundary is the left one, so the column stays
  // 4; just past the middle it is 5.
  EXPECT_EQ(f.ed->PixelToNearestPosition(gw + 2 + 3 * cw + cw / 2 - 1, 0).Column, 4);
  EXPECT_EQ(f.ed->PixelToNearestPosition(-3, -3), (TDisplayCoord{1, 5}));
  // PixelToPosition is not held to the visible rows: far above the window it goes past TopLine 5
  // and stops at row 1.
  EXPECT_EQ(f.ed->PixelToPosition(-500, -500), (TDisplayCoord{1, 1}));
  // Below the last full row: the last full row.
  int last = f.ed->TopLine() + f.ed->VisibleRows() - 1;
  EXPECT_EQ(f.ed->PixelToNearestPosition(gw + 10, f.ed->viewport()->height() + 100).Row, last);
  // And back: a cell's pixels map to its position.
  QPoint p = f.ed->RowColumnToPixels({7, 9});
  // Column 7 starts six cells from the text's left edge, and row 9 is four rows below TopLine 5.
  EXPECT_EQ(p, QPoint(gw + 2 + 6 * cw, 4 * h));
  EXPECT_EQ(f.ed->PixelToPosition(p.x(), p.y()), (TDisplayCoord{7, 9}));
}

TEST(KeyTranslation, QtKeysBecomeVirtualKeysAndShiftStates) {
  struct TCase {
    int qtKey;
    Qt::KeyboardModifiers mods;
    int vk;
    TShiftState shift;
  };
  // Shifted symbols go back to the key that carries them: Question gives the code of Slash,
  // NumberSign that of 3. The keypad modifier picks other codes for 5 and Slash but not for Enter,
  // and never shows up in the shift state. A key without a translation gives 0.
  const TCase cases[] = {
      {Qt::Key_Slash, Qt::NoModifier, 191, 0},
      {Qt::Key_Question, Qt::ShiftModifier, 191, ssShift},
      {Qt::Key_A, Qt::ControlModifier, 'A', ssCtrl},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 'Z', ssCtrl | ssShift},
      {Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier, '3', ssCtrl | ssShift},
      {Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier, '3', ssCtrl | ssShift},
      {Qt::Key_Backspace, Qt::AltModifier, VK_BACK, ssAlt},
      {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB, ssShift},
      {Qt::Key_Return, Qt::NoModifier, VK_RETURN, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN, 0},
      {Qt::Key_PageDown, Qt::ControlModifier, VK_NEXT, ssCtrl},
      {Qt::Key_Home, Qt::NoModifier, VK_HOME, 0},
      {Qt::Key_Insert, Qt::ShiftModifier, VK_INSERT, ssShift},
      {Qt::Key_F1, Qt::NoModifier, VK_F1, 0},
      {Qt::Key_F12, Qt::NoModifier, 123, 0},
      {Qt::Key_5, Qt::KeypadModifier, 101, 0},
      {Qt::Key_Slash, Qt::KeypadModifier, 111, 0},
      {Qt::Key_Semicolon, Qt::NoModifier, 186, 0},
      {Qt::Key_BracketLeft, Qt::NoModifier, 219, 0},
      {Qt::Key_Apostrophe, Qt::NoModifier, 222, 0},
      {Qt::Key_Eacute, Qt::NoModifier, 0, 0},
  };
  for (const TCase& c : cases) {
    TVirtualKey vk = TranslateQtKey(c.qtKey, c.mods);
    EXPECT_EQ(vk.Key, c.vk) << std::hex << c.qtKey;
    EXPECT_EQ(vk.Shift, c.shift) << std::hex << c.qtKey;
  }
}

}  // namespace
}  // namespace test_scroll_math
}  // namespace qb::ide::editor::testing
