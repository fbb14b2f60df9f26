// The headless pixel grid, the viewer model and the margin trimming.
#include <gtest/gtest.h>

#include "fontlib/glyphforge.h"
#include "fontlib/messages.h"
#include "message_of.h"
#include "fontlib/pixel_grid.h"
#include "fontlib/trimming.h"

using namespace glyphforge;

namespace test_pixel_grid {

namespace {

// A glyph from rows of '#' (black) and '.' (white).
std::unique_ptr<TCharClass> Glyph(int32_t code, const std::vector<std::string>& rows) {
  // The first row sets the width, so rows must not be empty. A longer row would raise the index
  // error, and a shorter one would leave cells at 0, which count as set.
  auto g = std::make_unique<TCharClass>(code, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      g->SetCellValue(static_cast<int32_t>(x), static_cast<int32_t>(y), rows[y][x] == '#' ? clBlack : clWhite);
  return g;
}

// Reduces each cell to set or not set; tests that care about the colour compare Cells() instead.
std::vector<std::string> Rows(const TPixelGridModel& grid) {
  std::vector<std::string> rows;
  for (int y = 0; y < grid.VertCellCount(); ++y) {
    std::string row;
    for (int x = 0; x < grid.HorizCellCount(); ++x) row += grid.IsCellSet(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(PixelGrid, BlankGridExtents) {
  TPixelGridModel grid;
  EXPECT_EQ(grid.HorizCellCount(), 8);
  EXPECT_EQ(grid.VertCellCount(), 8);
  // On a blank grid the first used column is the last index and the last used column is 0.
  // MeasureMargins gives matching results for blank glyphs: one less than the full width or height
  // on each side.
  EXPECT_EQ(grid.FirstUsedColumn(), 7);
  EXPECT_EQ(grid.LastUsedColumn(), 0);
  EXPECT_EQ(grid.FirstUsedRow(), 7);
  EXPECT_EQ(grid.LastUsedRow(), 0);
  EXPECT_EQ(grid.ControlWidth(), 160);
  // A cell counts as used whatever its colour, as long as it is not white. The two cells (2,5) and
  // (6,1) each supply one end of both ranges: columns 2 to 6, rows 1 to 5.
  grid.SetCellValue(2, 5, 0x123456);
  grid.SetCellValue(6, 1, 0);
  EXPECT_EQ(grid.FirstUsedColumn(), 2);
  EXPECT_EQ(grid.LastUsedColumn(), 6);
  EXPECT_EQ(grid.FirstUsedRow(), 1);
  EXPECT_EQ(grid.LastUsedRow(), 5);
  EXPECT_EQ(grid.GetCellValue(2, 5), 0x123456u);
}

TEST(PixelGrid, BadAccessAndBufferSizeLeaveTheCells) {
  TPixelGridModel grid;
  grid.SetCellValue(1, 1, clBlack);
  // A copy, so that it can be compared after all the refused calls below have run.
  const auto before = grid.Cells();
  EXPECT_EQ(Message([&] { grid.GetCellValue(8, 0); }),
            "Index (Row:8,Col:0) out of bounds in call to TPixelGrid.GetCellValue");
  EXPECT_EQ(Message([&] { grid.SetCellValue(0, 8, 0); }),
            "Index (Row:0,Col:8) out of bounds in call to TPixelGrid.SetCellValue");
  // 8 x 8 needs 64 cells; 63 is one short and must be refused before the grid changes.
  EXPECT_EQ(Message([&] { grid.BufferFromBuffer(std::vector<TColor>(63, clBlack), 8, 8); }),
            "Invalid Buffer Size in call to function TPixelGrid.BufferFromBuffer");
  EXPECT_EQ(Message([&] { grid.SaveToChar(nullptr); }), "Cannot save to nil char in TPixelGrid.SaveToChar");
  grid.BufferFromBuffer({}, 3, 3);  // empty: nothing happens
  EXPECT_EQ(grid.Cells(), before);
  EXPECT_EQ(grid.HorizCellCount(), 8);
}

TEST(PixelGrid, LoadAndSaveKeepCellsAndCode) {
  // Width and height differ and the pattern is not symmetric, so swapped axes or a mirrored copy
  // would show.
  auto g = Glyph(65, {"#..", ".#.", "..#", "##."});
  TPixelGridModel grid;
  grid.LoadFromChar(*g);
  EXPECT_EQ(grid.HorizCellCount(), 3);
  EXPECT_EQ(grid.VertCellCount(), 4);
  EXPECT_EQ(Rows(grid), (std::vector<std::string>{"#..", ".#.", "..#", "##."}));
  // Starts with another size and code: saving must resize the glyph to 3 x 4 but leave its Code at
  // 99, as the grid does not carry over the 65.
  TCharClass out(99, 1, 1);
  grid.SaveToChar(&out);
  EXPECT_EQ(out.Code, 99);
  EXPECT_EQ(out.Width(), 3);
  EXPECT_EQ(out.Cells(), g->Cells());
}

TEST(PixelGrid, DeletingColumnsAndRows) {
  // No two sides of this pattern are alike, so cutting from the wrong side gives different rows.
  // Deleting 0 rows must leave it whole.
  const std::vector<std::string> src = {"#..#", ".##.", "#.#.", "...#"};
  struct Case {
    void (TPixelGridModel::*op)(int32_t);
    int32_t n;
    std::vector<std::string> expect;
  } cases[] = {
      {&TPixelGridModel::DeleteLeftColumns, 1, {"..#", "##.", ".#.", "..#"}},
      {&TPixelGridModel::DeleteRightColumns, 2, {"#.", ".#", "#.", ".."}},
      {&TPixelGridModel::DeleteTopRows, 3, {"...#"}},
      {&TPixelGridModel::DeleteBottomRows, 1, {"#..#", ".##.", "#.#."}},
      {&TPixelGridModel::DeleteTopRows, 0, src},
  };
  for (const Case& c : cases) {
    TPixelGridModel grid;
    // The glyph is a temporary that is gone after this statement, so the grid has to hold its own
    // copy of the cells.
    grid.LoadFromChar(*Glyph(0, src));
    (grid.*c.op)(c.n);
    EXPECT_EQ(Rows(grid), c.expect);
  }
}

TEST(PixelGrid, DeletingEverythingIsRefusedWithAReport) {
  std::vector<std::string> reports;
  TPixelGridModel grid;
  grid.OnMessage = [&](const std::string& m) { reports.push_back(m); };
  grid.SetCellValue(0, 0, clBlack);
  // A count equal to the width is refused just like a larger one, because at least one column has
  // to remain; rows follow the same rule. The grid stays 8 x 8 throughout, so no refusal depends
  // on an earlier one.
  grid.DeleteLeftColumns(8);
  grid.DeleteRightColumns(9);
  grid.DeleteTopRows(8);
  grid.DeleteBottomRows(8);
  EXPECT_EQ(reports, (std::vector<std::string>{"Cannot delete more columns", "Cannot delete more columns",
                                               "Cannot delete more lines", "Cannot delete more lines"}));
  EXPECT_EQ(grid.HorizCellCount(), 8);
  EXPECT_EQ(grid.VertCellCount(), 8);
  EXPECT_EQ(grid.IsCellSet(0, 0), 1);
}

TEST(PixelGrid, ViewerFollowsTheGrid) {
  // Declared before the grid, which is given a pointer to it, so the viewer is destroyed after the
  // grid.
  TSingleCharViewerModel viewer;
  int repaints = 0;
  viewer.OnChanged = [&] { ++repaints; };
  TPixelGridModel grid;
  grid.SetCharViewer(&viewer);
  grid.LoadFromChar(*Glyph(0, {"#....", ".....", "..#..", ".....", ".....", ".....", "....#"}));
  // Only some repaint is required; how many times a load notifies the viewer is left open.
  EXPECT_GT(repaints, 0);
  EXPECT_EQ(viewer.Glyph().Width(), 5);
  EXPECT_EQ(viewer.Glyph().Height(), 7);
  viewer.AdjustSize();
  EXPECT_EQ(viewer.Width(), 16);  // 5 × 3 + 2 − 1
  EXPECT_EQ(viewer.Height(), 22);  // 7 × 3 + 2 − 1
}

TEST(Trimming, CommonMarginsAreCutFromEveryGlyph) {
  TGLCDFont font("T", 7, 0);
  font.FirstChar = 65;
  font.LastChar = 66;
  font.SetGlyph(65, Glyph(65, {"..#####...", "..#.......", ".........."}));
  font.SetGlyph(66, Glyph(66, {"..........", "...######.", "...#......"}));
  // Glyph 65 has ink in columns 2 to 6 and glyph 66 in columns 3 to 8, together 2 to 8 of 0 to 9:
  // 2 free on the left, 1 on the right. Glyph 65 uses the top row and glyph 66 the bottom one, so
  // no row is free.
  const TMargins m = MeasureMargins(font);
  EXPECT_EQ(m.Left, 2);
  EXPECT_EQ(m.Right, 1);
  EXPECT_EQ(m.Top, 0);
  EXPECT_EQ(m.Bottom, 0);
  TrimLeftColumns(font, m.Left);
  TrimRightColumns(font, m.Right);
  for (int code : {65, 66}) {
    EXPECT_EQ(font.Glyph(code)->Width(), 7);
    EXPECT_EQ(font.Glyph(code)->Code, code);
  }
  TPixelGridModel grid;
  grid.LoadFromChar(*font.Glyph(66));
  // Glyph 66 keeps a blank column on its left, because the cut is the common margin and not its
  // own; this preserves the glyphs' positions relative to each other.
  EXPECT_EQ(Rows(grid), (std::vector<std::string>{".......", ".######", ".#....."}));
}

TEST(Trimming, BlankRangeReportsOncePerGlyphAndKeepsOneCell) {
  TGLCDFont font("T", 7, 0);
  font.FirstChar = 1;
  font.LastChar = 3;
  for (int code = 1; code <= 3; ++code) font.SetGlyph(code, Glyph(code, {"....", "....", "...."}));
  // Each blank glyph is 4 x 3, so opposite margins overlap: 3 + 3 columns and 2 + 2 rows are more
  // than there are.
  const TMargins m = MeasureMargins(font);
  EXPECT_EQ(m.Left, 3);
  EXPECT_EQ(m.Right, 3);
  EXPECT_EQ(m.Top, 2);
  EXPECT_EQ(m.Bottom, 2);
  std::vector<std::string> reports;
  GlyphForgeSetReportProc([](const char* msg, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(msg); },
                          &reports);
  int progress = 0;
  auto count = [&](int32_t) { ++progress; };
  // The left cut takes 3 of 4 columns, so the right cut of 3 meets a single column and is refused
  // for each glyph. Rows go the same way: 2 of 3 are cut from the top, then the bottom cut of 2 is
  // refused.
  TrimLeftColumns(font, m.Left, count);
  TrimRightColumns(font, m.Right, count);
  TrimTopRows(font, m.Top, count);
  TrimBottomRows(font, m.Bottom, count);
  // The report hook is shared by the whole process and points at the local vector, so it is
  // removed before the test ends.
  GlyphForgeSetReportProc(nullptr, nullptr);
  // Four passes over three glyphs; a refused cut still counts as progress.
  EXPECT_EQ(progress, 12);
  EXPECT_EQ(reports, (std::vector<std::string>{"Cannot delete more columns", "Cannot delete more columns",
                                               "Cannot delete more columns", "Cannot delete more lines",
                                               "Cannot delete more lines", "Cannot delete more lines"}));
  EXPECT_EQ(font.Width(), 1);
  EXPECT_EQ(font.Height(), 1);
}

}  // namespace test_pixel_grid
