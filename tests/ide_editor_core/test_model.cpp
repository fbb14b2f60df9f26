#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace qb::ide::editor::testing {
namespace test_model {
namespace {

TEST(EditorModel, TextRoundTripKeepsEveryByte) {
  std::string text;
  for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
  // The last sample passes its length, 10, because a std::string built from the literal alone
  // would stop at the NUL.
  const std::string samples[] = {
      text, "a\rb\nc\r\nd", "ends with CR LF\r\n", "\n\n", "\r", "lone\rCR\r\rtwice", "x",
      std::string("nul\0inside", 10),
  };
  for (const std::string& s : samples) {
    TCustomSynEdit ed;
    ed.Lines().SetText(s);
    EXPECT_EQ(ed.GetText(), s);
  }
  TCustomSynEdit ed;
  ed.Lines().SetText("");
  // Empty text gives zero lines, not one empty line; code that indexes Lines() has to allow for
  // that.
  EXPECT_EQ(ed.Lines().Count(), 0);
  ed.Lines().SetText("a\rb\nc");
  EXPECT_EQ(ed.Lines().Count(), 3);
  EXPECT_EQ(ed.Lines()[1], "b");
}

// Each line keeps its own line end. Splitting "two" after the "t" puts the inserted CR LF behind
// "tX", while the old CR stays with the second half, now "Ywo". Undo has to bring back the mixed
// line ends as well as the characters.
TEST(EditorModel, EditingKeepsTheLineEndsOfUntouchedLines) {
  EditorFixture f;
  f.ed.Lines().SetText("one\ntwo\rthree\r\nfour");
  f.ed.SetCaretXY({2, 2});
  f.ed.SetSelText("X\r\nY");  // splits "two"; the rest keeps its CR
  EXPECT_EQ(f.ed.GetText(), "one\ntX\r\nYwo\rthree\r\nfour");
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), "one\ntwo\rthree\r\nfour");
}

TEST(EditorModel, CaretBelowCollapsedLines) {
  EditorFixture f(12);
  f.ed.Lines().Put(8, "the ninth line");
  f.SetRegions({{2, 5, true}});
  f.ed.SetCaretXY({40, 6});  // row 6 shows line 9
  EXPECT_EQ(f.ed.RowToLine(f.ed.CaretY()), 9);
  EXPECT_EQ(f.ed.CaretY(), 9 - 3);
  EXPECT_EQ(f.ed.GetCaretLineText(), "the ninth line");
  // Without eoScrollPastEol the column limit is that line's length + 1.
  f.ed.SetOptions(f.ed.Options().Without(eoScrollPastEol));
  f.ed.SetCaretXY({40, 6});
  EXPECT_EQ(f.ed.CaretX(), 15);
  f.ed.SetCaretLineText("changed");
  EXPECT_EQ(f.ed.Lines()[8], "changed");
}

// Rows are held between 1 and the last line, and an empty buffer still has row 1. The right-hand
// column limit depends on eoScrollPastEol: with it, column 5 stands in an empty buffer and 5000 is
// cut to 1025; without it, the caret goes back to column 1.
TEST(EditorModel, CaretClamping) {
  struct Case {
    const char* name;
    int lines;
    bool pastEol;
    TBufferCoord to, expected;
  };
  const Case cases[] = {
      {"empty buffer", 0, false, {5, 3}, {1, 1}},
      {"empty buffer, past end of line", 0, true, {5, 3}, {5, 1}},
      {"empty buffer, far right", 0, true, {5000, 1}, {1025, 1}},
      {"below the text", 3, false, {2, 9}, {2, 3}},
      {"above and left", 3, false, {-4, -2}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f(c.lines);
    // The option is set explicitly both ways, so the expected columns don't depend on the editor's
    // default.
    f.ed.SetOptions(c.pastEol ? f.ed.Options().With(eoScrollPastEol) : f.ed.Options().Without(eoScrollPastEol));
    f.ed.SetCaretXY(c.to);
    EXPECT_EQ(f.ed.GetCaretXY(), c.expected);
  }
}

TEST(EditorModel, SelectionOrderAndPresence) {
  EditorFixture f(5);
  // The block ends are passed in reverse order, row 4 before row 2; GetBlockBegin and GetBlockEnd
  // return them sorted.
  f.ed.SetCaretAndBlock({2, 4}, {3, 4}, {2, 2});
  EXPECT_EQ(f.ed.GetBlockBegin(), (TBufferCoord{2, 2}));
  EXPECT_EQ(f.ed.GetBlockEnd(), (TBufferCoord{3, 4}));
  f.ed.SetSelectionMode(smColumn);
  f.ed.SetCaretAndBlock({3, 4}, {3, 1}, {3, 4});
  EXPECT_FALSE(f.ed.HasSelection());  // same column in column mode
  // The coordinates stay as they were. Only the mode changes, and (3,1) to (3,4) then spans three
  // line breaks instead of a block of zero width.
  f.ed.SetSelectionMode(smNormal);
  EXPECT_TRUE(f.ed.HasSelection());
  f.ed.SetCaretAndBlock({3, 2}, {3, 2}, {3, 2});
  EXPECT_EQ(f.ed.GetBlockBegin(), (TBufferCoord{3, 2}));
  EXPECT_EQ(f.ed.GetSelText(), "");
}

// The end column is exclusive: columns 2 to 5 of "abcdef" give "bcd". Line mode ignores the
// columns and adds a line break after each line except the last of the text. Column mode cuts the
// same columns from every row and pads short ones, so "ab" gives "b" plus two blanks to reach
// width 3, unless eoTrimTrailingSpaces removes them.
TEST(EditorModel, SelectedTextInTheThreeModes) {
  struct Case {
    const char* name;
    TSynSelectionMode mode;
    bool trim;
    TBufferCoord begin, end;
    const char* expected;
  };
  // Lines: "abcdef", "ab", "abcdefgh", "x\ty"
  const Case cases[] = {
      {"normal one line", smNormal, false, {2, 1}, {5, 1}, "bcd"},
      {"normal lines", smNormal, false, {5, 1}, {3, 3}, "ef\r\nab\r\nab"},
      {"line, not the last", smLine, false, {3, 1}, {1, 2}, "abcdef\r\nab\r\n"},
      {"line, through the last", smLine, false, {3, 3}, {2, 4}, "abcdefgh\r\nx\ty"},
      {"column padded", smColumn, false, {2, 1}, {5, 3}, "bcd\r\nb  \r\nbcd"},
      {"column trimmed", smColumn, true, {2, 1}, {5, 3}, "bcd\r\nb\r\nbcd"},
      // Display columns 3..10 on "x<tab>y" take the tab (columns 2..9).
      {"column over a tab", smColumn, false, {4, 3}, {10, 3}, "defgh "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.ed.Lines().SetText("abcdef\r\nab\r\nabcdefgh\r\nx\ty");
    if (c.trim) f.ed.SetOptions(f.ed.Options().With(eoTrimTrailingSpaces));
    f.ed.SetSelectionMode(c.mode);
    f.ed.SetCaretAndBlock(c.end, c.begin, c.end);
    EXPECT_EQ(f.ed.GetSelText(), c.expected);
  }
}

TEST(EditorModel, SelectedTextTakesInHiddenLines) {
  EditorFixture f(8);
  f.SetRegions({{3, 5, true}});
  // From row 2 to row 4 (line 6): the hidden lines lie between.
  f.ed.SetCaretAndBlock({3, 4}, {6, 2}, {3, 4});
  // Column 6 is just past the five characters of "line2", so the selection starts with that line's
  // break.
  EXPECT_EQ(f.ed.GetSelText(), "\r\nline3\r\nline4\r\nline5\r\nli");
  // A selection reaching the end of the collapsed row covers its region.
  f.ed.SetCaretAndBlock({6, 3}, {2, 3}, {6, 3});
  EXPECT_EQ(f.ed.GetSelText(), "ine3\r\nline4\r\nline5");
  // One inside the header line stays there.
  f.ed.SetCaretAndBlock({4, 3}, {2, 3}, {4, 3});
  EXPECT_EQ(f.ed.GetSelText(), "in");
  // Line mode: the collapsed row stands for all its lines.
  f.ed.SetSelectionMode(smLine);
  f.ed.SetCaretAndBlock({1, 3}, {1, 3}, {2, 3});
  EXPECT_EQ(f.ed.GetSelText(), "line3\r\nline4\r\nline5\r\n");
}

TEST(EditorModel, DeletingASelectionEndingOnACollapsedRow) {
  struct Case {
    const char* name;
    TBufferCoord begin, end;  // columns and rows; region 3-5 collapsed
    const char* expected;
    std::vector<std::pair<int, int>> listed;
  };
  const Case cases[] = {
      // Reaching the end of the collapsed row takes the region's lines.
      {"to the row's end", {3, 2}, {6, 3}, "line1\r\nli\r\nline6\r\nline7", {}},
      // Ending inside the header line leaves the hidden lines alone; the
      // region moves onto the joined line.
      {"inside the header", {3, 2}, {3, 3}, "line1\r\nline3\r\nline4\r\nline5\r\nline6\r\nline7", {{2, 4}}},
      // Beginning on the collapsed row: its hidden lines lie between.
      {"from the header", {2, 3}, {3, 4}, "line1\r\nline2\r\nlne6\r\nline7", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f(7);
    f.SetRegions({{3, 5, true}});
    f.ed.SetCaretAndBlock(c.end, c.begin, c.end);
    f.ed.SetSelText("");
    EXPECT_EQ(f.ed.GetText(), c.expected);
    EXPECT_EQ(f.Listed(), c.listed);
    f.ed.Undo();
    EXPECT_EQ(f.ed.GetText(), NumberedText(7));
  }
}

TEST(EditorModel, SelectAll) {
  EditorFixture empty;
  empty.ed.SelectAll();
  EXPECT_EQ(empty.ed.GetBlockBegin(), (TBufferCoord{1, 1}));
  EXPECT_EQ(empty.ed.GetBlockEnd(), (TBufferCoord{1, 1}));

  EditorFixture f(6);
  f.SetRegions({{4, 6, true}});
  f.ed.SelectAll();
  // Six lines fit on four rows, and column 6 is the end of "line4", the header of the collapsed
  // region. The block therefore reaches the end of the region, and replacing it also removes the
  // hidden lines.
  EXPECT_EQ(f.ed.GetBlockEnd(), (TBufferCoord{6, 4}));  // the end of the row showing 4-6
  EXPECT_EQ(f.ed.GetSelText(), NumberedText(6));
  f.ed.SetSelText("new");
  EXPECT_EQ(f.ed.GetText(), "new");
}

TEST(EditorModel, InsertingTwoLineBreaksAtColumnFive) {
  EditorFixture f(10);
  f.SetRegions({{2, 3, false}, {6, 8, false}});
  f.ed.SetCaretXY({5, 4});
  f.ed.SetSelText("AB\r\nCD\r\nEF");
  EXPECT_EQ(f.ed.Lines().Count(), 12);
  EXPECT_EQ(f.ed.Lines()[3], "lineAB");
  EXPECT_EQ(f.ed.Lines()[4], "CD");
  EXPECT_EQ(f.ed.Lines()[5], "EF4");
  EXPECT_EQ(f.Listed(), (std::vector<std::pair<int, int>>{{2, 3}, {8, 10}}));
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{3, 6}));  // after "EF" in the last inserted line
}

TEST(EditorModel, ReplacementInTheThreeModes) {
  struct Case {
    const char* name;
    TSynSelectionMode mode;
    TBufferCoord begin, end;
    const char* text;
    const char* expected;
    TBufferCoord caret;
  };
  // Lines: "abcdef", "ab", "abcdefgh"
  const Case cases[] = {
      {"normal", smNormal, {3, 1}, {2, 3}, "X", "abXbcdefgh", {4, 1}},
      {"normal, delete only", smNormal, {1, 2}, {1, 3}, "", "abcdef\r\nabcdefgh", {1, 2}},
      {"line", smLine, {4, 1}, {1, 2}, "L1\r\nL2\r\n", "L1\r\nL2\r\nabcdefgh", {1, 3}},
      {"line, last line emptied", smLine, {1, 3}, {3, 3}, "", "abcdef\r\nab\r\n", {1, 3}},
      // The caret goes to the smaller column on the row of the block's moving
      // end; a block selected upwards is replaced in place.
      {"column, upwards", smColumn, {4, 3}, {2, 1}, "12\r\n34\r\n56", "a12def\r\na34\r\na56defgh", {4, 3}},
      {"column, downwards", smColumn, {2, 1}, {4, 3}, "1\r\n2", "adef\r\na\r\na1defgh\r\n 2", {3, 4}},
      {"column beyond the text", smColumn, {4, 3}, {4, 3}, "P\r\nQ", "abcdef\r\nab\r\nabcPdefgh\r\n   Q",
       {5, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.ed.Lines().SetText("abcdef\r\nab\r\nabcdefgh");
    f.ed.SetSelectionMode(c.mode);
    f.ed.SetCaretAndBlock(c.end, c.begin, c.end);
    f.ed.SetSelText(c.text);
    EXPECT_EQ(f.ed.GetText(), c.expected);
    EXPECT_EQ(f.ed.GetCaretXY(), c.caret);
    f.ed.Undo();
    EXPECT_EQ(f.ed.GetText(), "abcdef\r\nab\r\nabcdefgh");
  }
}

TEST(EditorModel, TrimTrailingSpacesOnWrittenLines) {
  EditorFixture f;
  f.ed.SetOptions(f.ed.Options().With(eoTrimTrailingSpaces));
  f.ed.Lines().SetText("ab");
  f.ed.SetCaretXY({3, 1});
  f.ed.SetSelText("x  \t\r\ny ");
  // Both lines written by the insertion are trimmed, the first one and the last, and tabs count as
  // trailing blanks too.
  EXPECT_EQ(f.ed.GetText(), "abx\r\ny");
}

TEST(EditorModel, IndentAndBlanks) {
  TCustomSynEdit ed;
  ed.SetOptions(ed.Options().Without(eoTabsToSpaces));
  // One tab stands for the first eight columns and two spaces make up the rest. An indent of 7 is
  // shorter than a tab, so it stays all spaces even when tabs are asked for.
  EXPECT_EQ(ed.IndentText(10, true), "\t  ");
  EXPECT_EQ(ed.IndentText(10, false), std::string(10, ' '));
  EXPECT_EQ(ed.IndentText(7, true), std::string(7, ' '));
  ed.SetOptions(ed.Options().With(eoTabsToSpaces));
  // eoTabsToSpaces overrides the request for tabs.
  EXPECT_EQ(ed.IndentText(10, true), std::string(10, ' '));
  // Only leading blanks count. A tab is one character by default; passing true counts it by width,
  // which gives 9 here.
  EXPECT_EQ(ed.LeadingBlankCount(" \tx "), 2);
  EXPECT_EQ(ed.LeadingBlankCount(" \tx ", true), 9);
  ed.SetOptions(ed.Options().Without(eoAutoIndent));
  // Without eoAutoIndent the count is 0 however many blanks the line starts with.
  EXPECT_EQ(ed.LeadingBlankCount("   x"), 0);
  EXPECT_EQ(TCustomSynEdit::StripTrailingBlanks("a b \t "), "a b");
}

TEST(EditorModel, CharacterIndexes) {
  EditorFixture f;
  f.ed.Lines().SetText("abc\r\nde\r\nf");
  const std::pair<TBufferCoord, int> cases[] = {{{1, 1}, 0}, {{4, 1}, 3}, {{1, 2}, 5}, {{3, 2}, 7}, {{2, 3}, 10}};
  for (auto [pos, index] : cases) {
    EXPECT_EQ(f.ed.RowColToCharIndex(pos), index);
    EXPECT_EQ(f.ed.CharIndexToPosition(index), pos);
  }
  // An index past the end maps to the first column of the line below the last one, so a caller can
  // receive a line that doesn't exist.
  EXPECT_EQ(f.ed.CharIndexToPosition(50), (TBufferCoord{1, 4}));
  EXPECT_EQ(f.ed.CharIndexToPosition(-3), (TBufferCoord{1, 1}));
}

TEST(EditorModel, DisplayColumnsExpandTabs) {
  EditorFixture f;
  f.ed.SetTabWidth(4);
  f.ed.Lines().SetText("a\tbc\td");
  // Tabs run to the next multiple of four: the one at column 2 fills display columns 2 to 4, so
  // "b" shows at 5, and the one at column 5 fills 7 and 8. Column 8 lies past the end of the line,
  // where each column counts as one.
  const std::pair<int, int> columns[] = {{1, 1}, {2, 2}, {3, 5}, {4, 6}, {5, 7}, {6, 9}, {8, 11}};
  for (auto [column, display] : columns) {
    EXPECT_EQ(f.ed.BufferToDisplayPos({column, 1}).Column, display) << column;
    EXPECT_EQ(f.ed.DisplayToColumnPos({display, 1}).Char, column) << column;
  }
  EXPECT_EQ(f.ed.DisplayToColumnPos({4, 1}).Char, 2);  // inside the tab
  f.ed.SetTabWidth(0);
  EXPECT_EQ(f.ed.TabWidth(), 1);
  f.ed.SetTabWidth(300);
  EXPECT_EQ(f.ed.TabWidth(), 256);
}

// The end position is outside the selection. In normal mode everything after (3,2) on row 2 is
// selected, but in column mode just column 3 of each row is, which is why (5,2) is rejected.
TEST(EditorModel, PositionInSelection) {
  EditorFixture f(5);
  f.ed.SetCaretAndBlock({4, 3}, {3, 2}, {4, 3});
  EXPECT_FALSE(f.ed.PositionInSelection({2, 2}));
  EXPECT_TRUE(f.ed.PositionInSelection({3, 2}));
  EXPECT_TRUE(f.ed.PositionInSelection({3, 3}));
  EXPECT_FALSE(f.ed.PositionInSelection({4, 3}));
  f.ed.SetSelectionMode(smColumn);
  f.ed.SetCaretAndBlock({4, 3}, {3, 2}, {4, 3});
  EXPECT_FALSE(f.ed.PositionInSelection({5, 2}));
  EXPECT_TRUE(f.ed.PositionInSelection({3, 3}));
}

// The control's marks on line changes; the plug-ins get the same numbers.
struct RecordingPlugin : TSynEditPlugin {
  RecordingPlugin(TCustomSynEdit* owner, std::vector<std::string>* log) : TSynEditPlugin(owner), log_(log) {}
  ~RecordingPlugin() override { log_->push_back("freed"); }
  void AfterPaint(TSynCanvas*, const TRect&, int, int) override {}
  void LinesInserted(int line, int count) override {
    log_->push_back("ins " + std::to_string(line) + " " + std::to_string(count));
  }
  void LinesDeleted(int line, int count) override {
    log_->push_back("del " + std::to_string(line) + " " + std::to_string(count));
  }
  // Borrowed, not owned. The destructor still writes to it, so the log has to outlive the editor
  // that holds the plug-in.
  std::vector<std::string>* log_;
};

TEST(EditorModel, MarksFollowReportedLineChanges) {
  struct Case {
    int first, count;
    bool deleted;
    std::vector<int> before, after;
  };
  const Case cases[] = {
      {5, 3, true, {2, 5, 6, 7, 8, 12}, {2, 5, 5, 5, 5, 9}},
      {2, 3, true, {2}, {2}},
      {4, 2, false, {3, 4, 9}, {3, 6, 11}},
  };
  for (const auto& c : cases) {
    TCustomSynEdit ed;
    for (int line : c.before) {
      auto m = std::make_unique<TSynEditMark>();
      m->Line = line;
      ed.MarkList().Add(std::move(m));
    }
    if (c.deleted)
      ed.NotifyLinesDeleted(c.first, c.count);
    else
      ed.NotifyLinesInserted(c.first, c.count);
    std::vector<int> after;
    for (int i = 0; i < ed.MarkList().Count(); ++i) after.push_back(ed.MarkList().Items(i)->Line);
    EXPECT_EQ(after, c.after);
  }
}

TEST(EditorModel, DeletionsAndInsertionsReachPluginsAndMarks) {
  // Declared outside the inner block because the "freed" entries arrive when the fixture is
  // destroyed at the block's end.
  std::vector<std::string> log;
  {
    EditorFixture f(10);
    f.ed.AddPlugin<RecordingPlugin>(&log);
    f.ed.AddPlugin<RecordingPlugin>(&log);
    f.ed.SetBookMark(1, 1, 8);
    // Normal mode: lines 6..8 joined into line 5, reported as (5, 3).
    f.ed.SetCaretAndBlock({2, 8}, {3, 5}, {2, 8});
    f.ed.SetSelText("");
    int column = 0, line = 0;
    ASSERT_TRUE(f.ed.GetBookMark(1, column, line));
    EXPECT_EQ(line, 5);
    // Line mode removes the lines themselves.
    f.ed.SetSelectionMode(smLine);
    f.ed.SetCaretAndBlock({1, 3}, {1, 2}, {1, 3});
    f.ed.SetSelText("");
    f.ed.SetSelectionMode(smNormal);
    f.ed.SetCaretXY({1, 1});
    f.ed.SetSelText("a\r\nb\r\n");
    f.ed.SetCaretXY({3, 1});
    f.ed.SetSelText("\r\n");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"del 5 3", "del 5 3", "del 2 2", "del 2 2", "ins 1 2", "ins 1 2",
                                           "ins 2 1", "ins 2 1", "freed", "freed"}));
}

TEST(EditorModel, StatusChangesWaitForThePaintLock) {
  EditorFixture f(3);
  std::vector<TSynStatusChanges> reports;
  f.ed.OnStatusChange = [&](TCustomSynEdit&, TSynStatusChanges changes) { reports.push_back(changes); };
  f.ed.LockPainting();
  // The caret move and the mode change both happen under the lock, so their flags are collected
  // and arrive as one combined report on unlocking. Without a lock, as with SetReadOnly below, the
  // report comes at once.
  f.ed.MoveCaretXY({2, 2});
  f.ed.SetInsertMode(false);
  EXPECT_TRUE(reports.empty());
  f.ed.UnlockPainting();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], scCaretX | scCaretY | scInsertMode);
  f.ed.SetReadOnly(true);
  EXPECT_EQ(reports.back(), scReadOnly);
}

}  // namespace
}  // namespace test_model
}  // namespace qb::ide::editor::testing
