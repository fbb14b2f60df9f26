// Line marks: the one rule for inserted and deleted lines, the page's
// breakpoint marks and bookmarks driven through real edits, the fake
// windows that follow the same rule, and the gutter pictures and line
// colours on the screen.
#include <gtest/gtest.h>

#include <map>

#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
namespace test_marks {
namespace {

TEST(LineRule, DeletionAndInsertion) {
  struct TCase {
    int line, first, count;
    int expected;  // 0: removed
  };
  const TCase cases[] = {
      {4, 5, 3, 4},   // before F: unchanged
      {5, 5, 3, 5},   // on F: the control keeps that line with the joined text
      {6, 5, 3, 0},   // strictly inside: removed
      {7, 5, 3, 0},
      {8, 5, 3, 5},   // F + C: its tail now stands on F
      {12, 5, 3, 9},  // after: up by C
      {2, 2, 3, 2},   // never below its line
      {1, 1, 1, 1},
  };
  for (const TCase& c : cases) {
    auto to = LineAfterDeletion(c.line, c.first, c.count);
    EXPECT_EQ(to.value_or(0), c.expected) << c.line << " after (" << c.first << ", " << c.count << ")";
  }
  EXPECT_EQ(LineAfterInsertion(10, 5, 3), 13);
  EXPECT_EQ(LineAfterInsertion(5, 5, 3), 8);
  EXPECT_EQ(LineAfterInsertion(4, 5, 3), 4);
}

TEST(LineRule, KeysSortAsDecimalText) {
  TEditorLines lines;
  for (int line : {9, 10, 100, 2}) lines.AddLine(line);
  std::vector<std::string> keys;
  for (int i = 0; i < lines.Count(); ++i) keys.push_back(lines.Key(i));
  EXPECT_EQ(keys, (std::vector<std::string>{"10", "100", "2", "9"}));
  EXPECT_TRUE(lines.HasLine(100));
  EXPECT_FALSE(lines.HasLine(1));
}

// Selects from (column, l1) to the start of l2 with Shift and the arrow and
// Home keys as a user does, then deletes the selection with Delete.
void DeleteSelection(TfrmEditor& page, int column, int l1, int l2) {
  TSynEdit& ed = *page.SrcEditor;
  ed.setFocus();
  ed.SetCaretXY({column, ed.LineToRow(l1)});
  for (int i = l1; i < l2; ++i) QTest::keyClick(&ed, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(&ed, Qt::Key_Home, Qt::ShiftModifier);
  ASSERT_EQ(ed.GetBlockEnd().Char, 1);
  QTest::keyClick(&ed, Qt::Key_Delete);
}

TEST(PageMarks, InsertedLinesMoveBreakpointAndTellTheWindow) {
  PageFixture f;
  std::string text = NumberedLines(20);
  TfrmEditor& page = f.Open("marks.qbas", &text);
  f.AddBreakpoint(10);
  page.SrcEditor->SetCaretXY({1, 5});
  page.SrcEditor->SetSelText("a\r\nb\r\nc\r\n");
  EXPECT_EQ(page.BreakpointMarks().Lines(), std::vector<int>{13});
  EXPECT_EQ(page.BreakpointMarks().Object(0)->Line, 13);
  ASSERT_EQ(f.breakpointsWindow.Heard.size(), 1u);
  EXPECT_EQ(f.breakpointsWindow.Heard[0], std::make_pair(5, 3));
  EXPECT_EQ(f.breakpointsWindow.Sorted(), std::vector<int>{13});
  EXPECT_EQ(page.SrcEditor->Lines().Get(12), "line 10");
}

TEST(PageMarks, DeletedLinesFollowTheOneRule) {
  PageFixture f;
  std::string text = NumberedLines(20);
  TfrmEditor& page = f.Open("marks.qbas", &text);
  int cleared = 0;
  page.OnBookmarkChanged = [&](TSynEditMark*, bool placed) { cleared += placed ? 0 : 1; };
  for (auto [line, number] : {std::pair{5, 1}, {7, 2}, {8, 3}, {12, 4}}) {
    f.bookmarksWindow.Rows.push_back(line);
    page.AddBookmark(line, number, true, "", page.FileName);
  }
  // From the end of line 5 to the start of line 8: the control reports (5, 3).
  DeleteSelection(page, 7, 5, 8);
  EXPECT_EQ(f.bookmarksWindow.Heard.back(), std::make_pair(5, -3));
  std::vector<int> lines = page.Bookmarks().Lines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<int>{5, 5, 9}));
  EXPECT_EQ(f.bookmarksWindow.Sorted(), (std::vector<int>{5, 5, 9}));
  EXPECT_EQ(page.SrcEditor->Lines().Get(4), "line 5line 8");
  EXPECT_EQ(page.SrcEditor->Lines().Get(8), "line 12");
  // The editor's own bookmark of line 7 went with the entry, quietly; the
  // others stand where the entries do.
  int column = 0, line = 0;
  EXPECT_FALSE(page.SrcEditor->GetBookMark(2, column, line));
  EXPECT_EQ(cleared, 0);
  for (auto [number, at] : {std::pair{1, 5}, {3, 5}, {4, 9}}) {
    ASSERT_TRUE(page.SrcEditor->GetBookMark(number, column, line)) << number;
    EXPECT_EQ(line, at) << number;
  }

  // A bookmark on line 2 and a deletion reported as (2, 3) stays on 2.
  PageFixture g;
  TfrmEditor& second = g.Open("two.qbas", &text);
  g.AddBookmark(2, 1);
  DeleteSelection(second, 7, 2, 5);
  EXPECT_EQ(g.bookmarksWindow.Heard.back(), std::make_pair(2, -3));
  EXPECT_EQ(second.Bookmarks().Lines(), std::vector<int>{2});
  EXPECT_EQ(g.bookmarksWindow.Sorted(), std::vector<int>{2});
}

// After each kind of deletion every surviving mark stands on the line that
// holds its text, and the gutter and the breakpoints window agree.
TEST(PageMarks, JoinsAndSelectionDeletesKeepMarksOnTheirText) {
  struct TCase {
    const char* what;
    std::function<void(TfrmEditor&)> edit;
    std::map<int, int> survivors;  // original line -> new line
  };
  const std::vector<TCase> cases = {
      {"join up at line 5",
       [](TfrmEditor& p) {
         p.SrcEditor->setFocus();
         p.SrcEditor->SetCaretXY({1, 5});
         QTest::keyClick(p.SrcEditor, Qt::Key_Backspace);
       },
       {{3, 3}, {4, 4}, {5, 4}, {6, 5}, {7, 6}, {9, 8}}},
      {"join down at the end of line 5",
       [](TfrmEditor& p) {
         p.SrcEditor->setFocus();
         p.SrcEditor->SetCaretXY({7, 5});
         QTest::keyClick(p.SrcEditor, Qt::Key_Delete);
       },
       {{3, 3}, {4, 4}, {5, 5}, {6, 5}, {7, 6}, {9, 8}}},
      {"selection from the end of line 4 to the start of line 7",
       [](TfrmEditor& p) { DeleteSelection(p, 7, 4, 7); },
       {{3, 3}, {4, 4}, {7, 4}, {9, 6}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    PageFixture f;
    std::string text = NumberedLines(10);
    TfrmEditor& page = f.Open("join.qbas", &text);
    for (int line : {3, 4, 5, 6, 7, 9}) f.AddBreakpoint(line);
    c.edit(page);
    std::vector<int> expected;
    for (auto [from, to] : c.survivors) {
      expected.push_back(to);
      EXPECT_NE(page.SrcEditor->Lines().Get(to - 1).find("line " + std::to_string(from)), std::string::npos)
          << "mark of line " << from << " on " << to << ": " << page.SrcEditor->Lines().Get(to - 1);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<int> gutter = page.BreakpointMarks().Lines();
    std::sort(gutter.begin(), gutter.end());
    EXPECT_EQ(gutter, expected);
    EXPECT_EQ(f.breakpointsWindow.Sorted(), gutter);
    for (int i = 0; i < page.BreakpointMarks().Count(); ++i)
      EXPECT_EQ(page.BreakpointMarks().Object(i)->Line, page.BreakpointMarks().KeyLine(i));
  }
}

QColor PixelAt(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST(PageMarks, ExecutionLineOverDisabledBreakpointShowsBothPicturesOnBlue) {
  PageFixture f;
  std::string text = NumberedLines(30);
  TfrmEditor& page = f.Open("exec.qbas", &text);
  auto code = std::make_unique<TEditorLines>();
  for (int line : {3, 4, 5}) code->AddLine(line, std::make_unique<TLineInfo>())->Kind = 0;
  page.SetCodeLines(std::move(code));
  page.AddBreakpointMark(4, false);
  page.AddBreakpointMark(6, true);  // a line without code
  page.SetExecutionLine(4);
  EXPECT_EQ(page.Marks().GutterPictures(4), (std::vector<int>{piBreakpointDisabled, piExecution}));
  EXPECT_EQ(page.Marks().GutterPictures(6), std::vector<int>{piBreakpointNoCode});
  EXPECT_EQ(page.Marks().GutterPictures(3), std::vector<int>{piCode});
  EXPECT_TRUE(page.Marks().GutterPictures(7).empty());
  QApplication::processEvents();

  TSynEdit& ed = *page.SrcEditor;
  QImage image = ed.RenderToImage();
  int h = ed.LineHeight();
  auto rowTop = [&](int line) { return (ed.LineToRow(line) - ed.TopLine()) * h + (h - 14) / 2; };
  // The pictures stand where the gutter puts them; look for the place where
  // the disabled breakpoint's pixel (5, 3), outside the arrow, and the
  // arrow's body pixel (3, 7) both show.
  bool found = false;
  for (int x = 0; x < ed.GutterExtent() - 14 && !found; ++x) {
    QColor ring = PixelAt(image, x + 5, rowTop(4) + 3);
    QColor arrow = PixelAt(image, x + 3, rowTop(4) + 7);
    found = ring == DebuggerImage(piBreakpointDisabled).toImage().pixelColor(5, 3) &&
            arrow == DebuggerImage(piExecution).toImage().pixelColor(3, 7);
  }
  EXPECT_TRUE(found) << "picture 5 under picture 1 in the gutter of line 4";
  // The text area of the execution line is blue, of the breakpoint without
  // code dark red.
  int textX = ed.TextLeft() + ed.CellWidth() * 20;
  EXPECT_EQ(PixelAt(image, textX, (ed.LineToRow(4) - 1) * h + 1), QColor(0, 0, 255));
  EXPECT_EQ(PixelAt(image, textX, (ed.LineToRow(6) - 1) * h + 1), QColor(128, 0, 0));
  if (const char* dir = std::getenv("QB_PAGE_PNG_DIR")) image.save(QString::fromLocal8Bit(dir) + "/exec.png");
}

}  // namespace
}  // namespace test_marks
}  // namespace qb::ide::editor::testing
