// What the main window, the debugger and the build read and set on a page:
// the token tests, the execution and error lines, gutter clicks and the
// delimiter commands.
#include <gtest/gtest.h>

#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
namespace test_seams {
namespace {

TEST(PageSeams, TokenTestsFollowTheHighlighter) {
  PageFixture f;
  std::string text = "x = 1 ' see http://a.org and img://b.png and ac:cfg\r\n  y = 2   \r\nz = 3 ' plain\r\n";
  TfrmEditor& page = f.Open("tokens.qbas", &text);
  auto column = [&](const std::string& word) { return static_cast<int>(text.find(word)) + 2; };
  EXPECT_FALSE(page.IsCommentAt({1, 1}));
  EXPECT_TRUE(page.IsCommentAt({column("see"), 1}));
  EXPECT_TRUE(page.IsWebLinkAt({column("http"), 1}));
  EXPECT_FALSE(page.IsWebLinkAt({column("see"), 1}));
  EXPECT_TRUE(page.IsImageLinkAt({column("img"), 1}));
  EXPECT_TRUE(page.IsActiveCommentAt({column("ac:"), 1}));
  EXPECT_FALSE(page.IsActiveCommentAt({column("img"), 1}));
  // The comment test clamps the column to the line's end.
  EXPECT_TRUE(page.IsCommentAt({200, 3}));
  EXPECT_FALSE(page.IsCommentAt({200, 2}));
  // The link starts at column 13, so the caret goes to column 17, with the "p" of "http" just
  // before it.
  page.SrcEditor->SetCaretXY({column("http") + 3, 1});
  EXPECT_TRUE(page.IsWebLinkBeforeCaret());
  EXPECT_FALSE(page.IsImageLinkBeforeCaret());
}

TEST(PageSeams, ExecutionLineScrollsAndPlacesTheCaret) {
  PageFixture f;
  std::string text = NumberedLines(200);
  TfrmEditor& page = f.Open("run.qbas", &text, QSize(500, 300));
  TSynEdit& ed = *page.SrcEditor;
  int rows = ed.VisibleRows();
  ASSERT_GT(rows, 6);
  page.SetExecutionLine(rows);  // within 2 rows of the bottom
  EXPECT_EQ(ed.TopLine(), rows - 3);
  EXPECT_EQ(ed.GetCaretXY(), (TBufferCoord{1, rows}));
  page.SetExecutionLine(150);
  EXPECT_EQ(ed.TopLine(), 147);
  page.SetExecutionLine(100);  // above the top row
  EXPECT_EQ(ed.TopLine(), 95);
  page.SetExecutionLine(201);  // beyond the text: nothing
  // The rejected call keeps the earlier execution line; -1 is what clears it.
  EXPECT_EQ(page.ExecutionLine(), 100);
  page.SetExecutionLine(-1);
  EXPECT_EQ(page.ExecutionLine(), -1);
}

TEST(PageSeams, ErrorLineClearsOnTheNextKeyAndGutterClickAsksForABreakpoint) {
  PageFixture f;
  std::string text = NumberedLines(20);
  TfrmEditor& page = f.Open("err.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  page.SetErrorLine(3);
  uint32_t fg = 0, bg = 0;
  ASSERT_TRUE(page.Marks().SpecialLineColors(3, fg, bg));
  EXPECT_EQ(bg, kErrorLineColor);
  ed.setFocus();
  // The Right key changes no text, so the mark must go on the key press itself and not on an edit.
  QTest::keyClick(&ed, Qt::Key_Right);
  EXPECT_EQ(page.ErrorLine(), -1);

  int y = (ed.LineToRow(7) - ed.TopLine()) * ed.LineHeight() + ed.LineHeight() / 2;
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
  EXPECT_EQ(f.host.ToggleRequests, 1);
  EXPECT_EQ(ed.CaretY(), 7);
  // The same row at x 25 instead of 5; the count staying at 1 shows that this click asked for
  // nothing.
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(25, y));
  EXPECT_EQ(f.host.ToggleRequests, 1) << "20 pixels or more from the gutter's edge: no breakpoint";
}

TEST(PageSeams, DelimiterCommandsUseTheLastShownPair) {
  PageFixture f;
  std::string text = "if a then\r\n  b = 1\r\nend if\r\n";
  TfrmEditor& page = f.Open("pair.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  // Before the first report (-1) and with no pair shown (0): nothing.
  for (int none : {-1, 0}) {
    page.PairHighlighter.RowA = none;
    ed.SetCaretXY({2, 2});
    page.SelectDelimitedBlock();
    page.GotoMatchingDelimiter();
    EXPECT_FALSE(ed.HasSelection()) << none;
    EXPECT_EQ(ed.GetCaretXY(), (TBufferCoord{2, 2})) << none;
  }
  TPairHighlighter& pair = page.PairHighlighter;
  std::tie(pair.RowA, pair.ColumnA, pair.RowB, pair.ColumnB, pair.TextB) = std::tuple(1, 1, 3, 1, "end if");
  ed.SetCaretXY({1, 1});
  page.GotoMatchingDelimiter();
  EXPECT_EQ(ed.GetCaretXY(), (TBufferCoord{1, 3}));
  page.GotoMatchingDelimiter();
  EXPECT_EQ(ed.GetCaretXY(), (TBufferCoord{1, 1}));
  page.SelectDelimitedBlock();
  EXPECT_EQ(ed.GetSelText(), "if a then\r\n  b = 1\r\nend if");
}

}  // namespace
}  // namespace test_seams
}  // namespace qb::ide::editor::testing
