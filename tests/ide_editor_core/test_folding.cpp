#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace qb::ide::editor::testing {
namespace test_folding {
namespace {

using Regions = std::vector<std::tuple<int, int, bool>>;

struct MappingCase {
  const char* name;
  Regions regions;
  std::vector<std::pair<int, int>> rowToLine;  // (row, line)
  std::vector<std::pair<int, int>> lineToRow;  // (line, row)
  int displayRows;                             // of a 12-line text
};

TEST(EditorFolding, LineAndRowMapping) {
  const MappingCase cases[] = {
      {"no regions", {}, {{1, 1}, {7, 7}, {12, 12}}, {{1, 1}, {7, 7}, {12, 12}}, 12},
      {"3-7 collapsed",
       {{3, 7, true}},
       {{3, 3}, {4, 8}, {6, 10}},
       {{3, 3}, {5, 3}, {7, 3}, {8, 4}, {12, 8}},
       8},
      {"3-10 and 5-7 collapsed",
       {{3, 10, true}, {5, 7, true}},
       {{3, 3}, {4, 11}, {5, 12}},
       {{6, 3}, {10, 3}, {11, 4}},
       5},
      {"3-10 collapsed, 5-7 expanded", {{3, 10, true}, {5, 7, false}}, {{4, 11}}, {{6, 3}, {11, 4}}, 5},
      {"3-10 expanded, 5-7 collapsed",
       {{3, 10, false}, {5, 7, true}},
       {{5, 5}, {6, 8}, {8, 10}},
       {{6, 5}, {7, 5}, {8, 6}, {12, 10}},
       10},
      {"two collapsed side by side",
       {{2, 4, true}, {6, 9, true}},
       {{2, 2}, {3, 5}, {4, 6}, {5, 10}},
       {{4, 2}, {5, 3}, {9, 4}, {10, 5}},
       7},
      // A block that was never closed keeps EndLine -1 and takes no part.
      {"unclosed region", {{2, -1, true}, {5, 7, true}}, {{5, 5}, {6, 8}}, {{7, 5}, {8, 6}}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f(12);
    f.SetRegions(c.regions);
    for (auto [row, line] : c.rowToLine) EXPECT_EQ(f.ed.RowToLine(row), line) << "row " << row;
    for (auto [line, row] : c.lineToRow) EXPECT_EQ(f.ed.LineToRow(line), row) << "line " << line;
    EXPECT_EQ(f.ed.GetDisplayLineCount(), c.displayRows);
    for (int line = 1; line <= 12; ++line) {
      int row = f.ed.LineToRow(line);
      EXPECT_GE(row, 1);
      EXPECT_LE(f.ed.RowToLine(row), line);
    }
  }
}

TEST(EditorFolding, TenLineTextWithOneCollapsedRegionHasSixRows) {
  EditorFixture f(10);
  f.SetRegions({{3, 7, true}});
  EXPECT_EQ(f.ed.GetDisplayLineCount(), 6);
  EXPECT_EQ(f.ed.RowToLine(4), 8);
  EXPECT_EQ(f.ed.LineToRow(5), 3);
}

TEST(EditorFolding, FoldMarks) {
  struct Case {
    Regions regions;
    std::vector<int> marks;  // lines 1..8
  };
  const Case cases[] = {
      {{{2, 5, false}}, {0, 5, 3, 3, 1, 0, 0, 0}},
      {{{2, 5, true}}, {0, 4, 2, 2, 1, 0, 0, 0}},
      // The closing line of one region opens the next one.
      {{{2, 5, false}, {5, 8, false}}, {0, 5, 3, 3, 5, 3, 3, 1}},
      {{{2, 5, false}, {5, 8, true}}, {0, 5, 3, 3, 4, 2, 2, 1}},
      {{{1, 8, false}, {3, 5, true}}, {5, 3, 4, 2, 1, 3, 3, 1}},
      {{{3, -1, false}}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EditorFixture f(8);
    f.SetRegions(c.regions);
    for (int line = 1; line <= 8; ++line) EXPECT_EQ(f.ed.FoldMarkOfLine(line), c.marks[line - 1]) << line;
  }
}

TEST(EditorFolding, RegionQueries) {
  EditorFixture f(12);
  f.SetRegions({{3, 10, false}, {5, 7, true}});
  TFoldRegion* region = nullptr;
  // Only the first region that holds the line is looked at.
  EXPECT_FALSE(f.ed.IsInCollapsedRegion(6, region));
  EXPECT_EQ(region, f.Region(0));
  region = nullptr;
  EXPECT_FALSE(f.ed.IsInCollapsedRegion(3, region));
  EXPECT_EQ(region, nullptr);
  EXPECT_EQ(f.ed.FoldRegionAt(6), f.Region(0));
  EXPECT_EQ(f.ed.FoldRegionStartingAt(5), f.Region(1));
  EXPECT_EQ(f.ed.FoldRegionEndingAt(10), f.Region(0));
  EXPECT_EQ(f.ed.Lines().Objects(4), f.Region(1));
  f.Region(0)->Collapsed = true;
  f.ed.ExpandFoldRegionsAt(6);
  EXPECT_FALSE(f.Region(0)->Collapsed);
  EXPECT_FALSE(f.Region(1)->Collapsed);
}

TEST(EditorFolding, RegionsFollowInsertedLines) {
  struct Case {
    const char* name;
    int caretLine;
    int column;
    std::pair<int, int> expected;
  };
  const Case cases[] = {
      {"two lines above", 2, 1, {6, 9}},
      {"two lines inside", 5, 3, {4, 9}},
      {"two lines below", 8, 1, {4, 7}},
      {"at the start line's first column", 4, 1, {6, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f(10);
    f.SetRegions({{4, 7, false}});
    f.ed.SetCaretXY({c.column, c.caretLine});
    f.ed.SetSelText("x\r\ny\r\nz");
    EXPECT_EQ(f.Listed(), (std::vector<std::pair<int, int>>{c.expected}));
    EXPECT_EQ(f.ed.Lines().Objects(c.expected.first - 1), f.Region(0));
    EXPECT_EQ(f.ed.Lines().Objects(3) == f.Region(0), c.expected.first == 4);
  }
}

TEST(EditorFolding, NeighbouringRegionsKeepTheirObjectsWhenShifted) {
  // Regions two lines apart, shifted down by two: each still sits in the
  // object slot of its new start line.
  EditorFixture f(12);
  f.SetRegions({{4, 5, false}, {6, 8, false}, {10, 11, false}});
  f.ed.SetCaretXY({1, 2});
  f.ed.SetSelText("a\r\nb\r\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.ed.Lines().Objects(f.Region(i)->StartLine - 1), f.Region(i)) << i;
  for (int line = 1; line <= f.ed.Lines().Count(); ++line) {
    TFoldRegion* r = f.ed.Lines().Objects(line - 1);
    if (r) {
      EXPECT_EQ(r->StartLine, line);
    }
  }
}

TEST(EditorFolding, DeletedLinesShiftAndDropRegions) {
  struct Case {
    const char* name;
    TBufferCoord from, to;  // columns and lines (no region collapsed)
    std::vector<std::pair<int, int>> listed;
  };
  const Case cases[] = {
      // Lines 2..3 joined into line 1: the regions below move up by two.
      {"above", {3, 1}, {2, 3}, {{3, 5}, {8, 10}}},
      // The region shrinks by the deleted lines inside it.
      // Lines 6 and 7 joined: the closing line's rest is now on line 6.
      {"inside", {2, 6}, {2, 7}, {{5, 6}, {9, 11}}},
      {"inside, end kept", {2, 5}, {2, 6}, {{5, 6}, {9, 11}}},
      // The region's body and closing line are gone: no line is left below
      // its start, so it is dropped until the next parse.
      {"whole body", {2, 5}, {2, 7}, {{8, 10}}},
      // The start line is deleted: the region moves onto the line kept.
      {"start line", {2, 4}, {2, 5}, {{4, 6}, {9, 11}}},
      // From the end of line 3 to the start of line 11: the first region
      // loses every line below its start; the second, whose start line is
      // deleted, moves onto the joined line 3 and keeps its closing line.
      {"across both", {6, 3}, {1, 11}, {{3, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f(14);
    f.SetRegions({{5, 7, false}, {10, 12, false}});
    f.ed.SetCaretAndBlock(c.to, c.from, c.to);
    f.ed.SetSelText("");
    EXPECT_EQ(f.Listed(), c.listed);
    for (const TFoldRegion* r : f.ed.FoldRegions()) EXPECT_EQ(f.ed.Lines().Objects(r->StartLine - 1), r);
  }
}

TEST(EditorFolding, DeletingLineOneDropsTheRegionStartingThere) {
  EditorFixture f(8);
  f.SetRegions({{1, 4, true}, {6, 8, false}});
  f.ed.ShiftFoldRegionsUp(1, 1);
  EXPECT_EQ(f.Listed(), (std::vector<std::pair<int, int>>{{5, 7}}));
  EXPECT_EQ(f.ed.Lines().Objects(0), nullptr);
}

TEST(EditorFolding, DeletingTheCaretLineInsideARegionShortensIt) {
  EditorFixture f(10);
  f.SetRegions({{3, 8, false}});
  f.ed.ShiftFoldRegionsUp(5, 1);
  EXPECT_EQ(f.Listed(), (std::vector<std::pair<int, int>>{{3, 7}}));
}

TEST(EditorFolding, RegionReplacementKeepsCollapsedStarts) {
  EditorFixture f(10);
  f.SetRegions({{2, 4, true}, {6, 8, false}});
  std::vector<int> collapsed = f.ed.DetachFoldRegions();
  EXPECT_EQ(collapsed, std::vector<int>{2});
  EXPECT_TRUE(f.ed.FoldRegions().empty());
  EXPECT_EQ(f.ed.Lines().Objects(1), nullptr);
  TFoldRegion a, b;
  a.StartLine = 2, a.EndLine = 5;
  b.StartLine = 6, b.EndLine = 9;
  f.ed.AttachFoldRegions({&a, &b}, collapsed);
  EXPECT_TRUE(a.Collapsed);
  EXPECT_FALSE(b.Collapsed);
  EXPECT_EQ(f.ed.Lines().Objects(5), &b);
  f.ed.DetachFoldRegions();
}

TEST(EditorFolding, GutterClickTogglesOnlyInTheFoldStrip) {
  EditorFixture f(10);
  f.ed.SetMetrics(8, 16, 400, 300, 60);
  f.SetRegions({{3, 6, false}});
  EXPECT_FALSE(f.ed.FoldGutterClick(47, 3));  // left of the strip
  EXPECT_FALSE(f.Region(0)->Collapsed);
  EXPECT_FALSE(f.ed.FoldGutterClick(55, 2));  // a line without a region
  EXPECT_TRUE(f.ed.FoldGutterClick(48, 3));
  EXPECT_TRUE(f.Region(0)->Collapsed);
  // Row 4 now shows line 7; row 3 still the region.
  EXPECT_FALSE(f.ed.FoldGutterClick(55, 4));
  EXPECT_TRUE(f.ed.FoldGutterClick(59, 3));
  EXPECT_FALSE(f.Region(0)->Collapsed);
}

TEST(EditorFolding, GotoLineAndCenterOpensTheRegions) {
  EditorFixture f(12);
  f.SetRegions({{2, 10, true}, {4, 6, true}});
  f.ed.GotoLineAndCenter(5);
  EXPECT_FALSE(f.Region(0)->Collapsed);
  EXPECT_FALSE(f.Region(1)->Collapsed);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{1, 5}));
  EXPECT_FALSE(f.ed.HasSelection());
}

TEST(EditorFolding, FoldDefinitionsAreLowerCasedAndSplit) {
  TCustomSynEdit ed;
  ed.AddFoldDefinition("Do", "Loop  UNTIL", 1);
  ASSERT_EQ(ed.FoldDefinitions().size(), 1u);
  const TFoldRangeDefinition& d = *ed.FoldDefinitions()[0];
  EXPECT_EQ(d.OpenText(), "do");
  EXPECT_EQ(d.CloseWords(), (std::vector<std::string>{"loop", "until"}));
  EXPECT_EQ(d.Flag, 1);
  ed.ClearFoldDefinitions();
  EXPECT_TRUE(ed.FoldDefinitions().empty());
}

}  // namespace
}  // namespace test_folding
}  // namespace qb::ide::editor::testing
