// Rendering to an image and probing pixels: the folder bar and its shapes,
// line numbers in intense mode and under collapsed regions, the collapsed
// marker, and text of any bytes.
#include <gtest/gtest.h>

#include <random>

#include "ide/editor/view/paint_rows.h"
#include "view_fixture.h"

namespace qb::ide::editor::testing {
namespace test_paint {
namespace {

// Top of the 9 x 9 box in a row.
int BoxTop(const ViewFixture& f, int row) { return f.RowTop(row) + (f.H() - 9) / 2; }

TEST(PaintFoldBar, BoxesOnStartRowsAndNoShapeForHiddenLines) {
  ViewFixture f(20);
  f.SetRegions({{3, 7, false}});
  QColor lines = Rgb(kFoldLines), bar = Rgb(kFolderBar), fill = Rgb(kGutter);
  int left = f.Gw() - 10, cx = left + 4;
  {
    QImage img = f.Render();
    int top = BoxTop(f, 3);
    // The frame of the 9 x 9 box, its inside in the gutter colour, the
    // minus sign and no plus.
    EXPECT_EQ(img.pixelColor(left, top), lines);
    EXPECT_EQ(img.pixelColor(left + 8, top + 8), lines);
    EXPECT_EQ(img.pixelColor(left + 1, top + 1), fill);
    EXPECT_EQ(img.pixelColor(left + 4, top + 4), lines);
    EXPECT_EQ(img.pixelColor(left + 4, top + 2), fill);
    EXPECT_EQ(img.pixelColor(left - 1, top + 4), bar) << "the box is 9 pixels wide";
    // Expanded: a line down from the box, none up; the body rows carry a
    // vertical line, the end row the end mark.
    EXPECT_EQ(img.pixelColor(cx, f.RowTop(3) + f.H() - 1), lines);
    EXPECT_EQ(img.pixelColor(cx, f.RowTop(3)), bar);
    EXPECT_EQ(img.pixelColor(cx, f.RowTop(5) + 1), lines);
    EXPECT_EQ(img.pixelColor(cx, f.RowTop(7) + 1), lines);
    EXPECT_EQ(img.pixelColor(cx, f.RowTop(7) + f.H() - 1), bar) << "the end mark stops at the middle";
    EXPECT_EQ(img.pixelColor(cx + 3, f.RowTop(7) + f.H() / 2), lines);
    EXPECT_EQ(img.pixelColor(cx, f.RowTop(8) + 1), bar);
  }
  f.Region(0)->Collapsed = true;
  {
    QImage img = f.Render();
    int top = BoxTop(f, 3);
    // A plus box without lines: no region above or below.
    EXPECT_EQ(img.pixelColor(left + 4, top + 2), lines);
    EXPECT_EQ(img.pixelColor(left + 4, top + 4), lines);
    EXPECT_EQ(img.pixelColor(cx, f.RowTop(3)), bar);
    EXPECT_EQ(img.pixelColor(cx, f.RowTop(3) + f.H() - 1), bar);
    // Row 4 now shows line 8: none of the hidden lines' shapes.
    QRect strip(f.Gw() - 10, f.RowTop(4), 8, f.H());
    EXPECT_EQ(CountOther(img, strip, bar), 0);
  }
}

TEST(PaintFoldBar, StripFilledWithFoldingOffButNoMarks) {
  ViewFixture f(20);
  f.ed->CodeFolding.FolderBarColor = 0x30C0F0;
  f.ed->CodeFolding.Enabled = false;
  f.SetRegions({{3, 7, false}});
  QImage img = f.Render();
  QRect strip(f.Gw() - 12, 0, 10, f.RowTop(12));
  EXPECT_EQ(CountOther(img, strip, Rgb(0x30C0F0)), 0);
  f.ed->CodeFolding.Enabled = true;
  img = f.Render();
  EXPECT_GT(CountOther(img, strip, Rgb(0x30C0F0)), 0);
}

TEST(PaintGutter, IntenseModeDashesDotsAndNumbers) {
  ViewFixture f(30);
  f.ed->Gutter.Intens = true;
  f.ed->GutterChanged();
  f.ed->SetCaretXY({1, 3});
  QImage img = f.Render();
  QColor gutter = Rgb(kGutter), ink = Rgb(kBlack);
  int numbersRight = f.Gw() - f.ed->Gutter.RightOffset - 2;
  auto area = [&](int row) {
    return QRect(f.ed->Gutter.LeftOffset, f.RowTop(row), numbersRight - f.ed->Gutter.LeftOffset, f.H());
  };
  // Line 5: a dash 4 pixels wide and 1 high; line 7: a dot of 2 x 2.
  EXPECT_EQ(CountOther(img, area(5), gutter), 4);
  EXPECT_EQ(CountColour(img, QRect(0, f.RowTop(5) + (f.H() - 1) / 2, f.Gw() - 12, 1), ink), 4);
  EXPECT_EQ(CountOther(img, area(7), gutter), 4);
  EXPECT_EQ(CountColour(img, QRect(0, f.RowTop(7) + (f.H() - 2) / 2, f.Gw() - 12, 2), ink), 4);
  // Line 10 and the caret row show their numbers.
  EXPECT_GT(CountOther(img, area(10), gutter), 8);
  EXPECT_GT(CountOther(img, area(3), gutter), 8);
  // Without intense mode line 5 shows its number.
  f.ed->Gutter.Intens = false;
  img = f.Render();
  EXPECT_GT(CountOther(img, area(5), gutter), 8);
}

// The border line beside the gutter takes the text area's colour (a dark
// scheme gets no white line); the outer line is the gutter's plain colour,
// or with a gradient what the gutter painted there; a border colour of its
// own stays.
TEST(PaintGutter, BorderTakesTheTextAreasColour) {
  constexpr TSynColor kDark = 0x1E1E1E, kDarkGutter = 0x282828, kOwn = 0x0000FF;
  struct Case {
    const char* What;
    bool Gradient;
    TSynColor Border;
    TSynColor Inner, Outer;
  } cases[] = {
      {"plain gutter", false, syncolor::clWindow, kDark, kGutter},
      {"gradient gutter", true, syncolor::clWindow, kDark, kDarkGutter},
      {"a border colour of its own", true, kOwn, kOwn, kDarkGutter},
  };
  for (const Case& c : cases) {
    ViewFixture f(10);
    f.ed->Color = kDark;
    f.ed->FontColor = kWhite;
    f.ed->Gutter.Gradient = c.Gradient;
    // As a colour scheme sets them: the folder bar in the gradient's end colour.
    f.ed->Gutter.GradientStartColor = f.ed->Gutter.GradientEndColor = kDarkGutter;
    f.ed->CodeFolding.FolderBarColor = kDarkGutter;
    f.ed->Gutter.BorderColor = c.Border;
    f.ed->GutterChanged();
    const QImage img = f.Render();
    const int y = f.RowTop(3) + 1;
    EXPECT_EQ(img.pixelColor(f.Gw() - 2, y), Rgb(c.Inner)) << c.What;
    EXPECT_EQ(img.pixelColor(f.Gw() - 1, y), Rgb(c.Outer)) << c.What;
  }
}

TEST(PaintGutter, NumbersSkipTheHiddenLinesOfACollapsedRegion) {
  ViewFixture f(20);
  f.SetRegions({{3, 7, false}});
  QImage expanded = f.Render();
  std::vector<std::pair<int, std::string>> asked;
  f.ed->OnGutterGetText = [&](TSynEdit&, int row, std::string& text) { asked.emplace_back(row, text); };
  f.Region(0)->Collapsed = true;
  QImage collapsed = f.Render();
  // Row 4 shows line 8: its number looks exactly as line 8's did on row 8.
  QRect numbers(0, 0, f.Gw() - 12, f.H());
  QImage row4 = collapsed.copy(numbers.translated(0, f.RowTop(4)));
  EXPECT_EQ(row4, expanded.copy(numbers.translated(0, f.RowTop(8))));
  EXPECT_NE(row4, expanded.copy(numbers.translated(0, f.RowTop(4))));
  ASSERT_GE(asked.size(), 4u);
  EXPECT_EQ(asked[3], (std::pair<int, std::string>{4, "8"}));
}

TEST(PaintText, CollapsedMarkerAfterTheTextMovesAndGoesWithScrolling) {
  ViewFixture f(20);
  f.ed->CodeFolding.IndentGuides = false;
  f.ed->Gutter.FontColor = 0x00B000;
  QColor frame = Rgb(0x00B000);
  f.SetRegions({{3, 7, true}});
  int cw = f.Cw();
  // "line3" has 5 characters: the marker starts one cell after its end.
  int x0 = f.Gw() + 2 + 5 * cw;
  QRect rowText(f.Gw() + 2, f.RowTop(3), f.ed->viewport()->width() - f.Gw() - 2, f.H());
  QImage img = f.Render();
  EXPECT_EQ(img.pixelColor(x0 + cw, f.RowTop(3) + f.H() / 2), frame);
  EXPECT_EQ(img.pixelColor(x0 + 4 * cw - 1, f.RowTop(3) + f.H() / 2), frame);
  EXPECT_NE(img.pixelColor(x0 + cw - 1, f.RowTop(3) + f.H() / 2), frame);
  // An expanded region has no marker.
  f.Region(0)->Collapsed = false;
  EXPECT_EQ(CountColour(f.Render(), rowText, frame), 0);
  f.Region(0)->Collapsed = true;
  // Scrolled two columns: two cells further left.
  f.ed->SetLeftChar(3);
  img = f.Render();
  EXPECT_EQ(img.pixelColor(x0 - cw, f.RowTop(3) + f.H() / 2), frame);
  // Scrolled past it: gone.
  f.ed->SetLeftChar(20);
  EXPECT_EQ(CountColour(f.Render(), rowText, frame), 0);
}

TEST(PaintText, AnyBytesShowAndScrollWithoutACrash) {
  ViewFixture f(0);
  using namespace std::string_literals;
  std::string text = "nul\0byte\r\nhigh \x80\x81\x9f\xff\ncr only\rmixed\r\n"s;
  text += std::string(100000, 'x') + "\ttab\r\nlast";
  f.ed->SetOptions(f.ed->Options().Without(eoScrollPastEol));
  f.ed->Lines().SetText(text);
  QImage img = f.Render();
  EXPECT_GT(CountOther(img, QRect(f.Gw() + 2, 0, 40, f.H()), Rgb(kWhite)), 0);
  f.ed->SetCaretXY({99990, 5});
  EXPECT_GT(f.ed->LeftChar(), 99000);
  img = f.Render();
  EXPECT_GT(CountOther(img, QRect(f.Gw() + 2, f.RowTop(5), img.width() - f.Gw() - 2, f.H()), Rgb(kWhite)), 0);
  f.ed->SetSelectionMode(smColumn);
  f.ed->SetCaretAndBlock({3, 1}, {1, 1}, {99995, 6});
  f.Render();
}

// The rows of one paint are found by one walk over the regions; they must
// agree with the control's own mappings for any nesting and folding.
TEST(PaintRows, AgreeWithTheControlsMappings) {
  std::mt19937 random(4711);
  for (int round = 0; round < 60; ++round) {
    EditorFixture f(120);
    // Properly nested blocks, some collapsed, some sharing a start line.
    std::vector<std::tuple<int, int, bool>> regions;
    std::vector<std::pair<int, int>> stack;
    for (int line = 1; line <= 120; ++line) {
      int pick = random() % 6;
      if (pick == 0 || pick == 1) stack.emplace_back(line, 0);
      if (pick == 2 && !stack.empty()) {
        auto [start, unused] = stack.back();
        (void)unused;
        stack.pop_back();
        if (line > start) regions.emplace_back(start, line, random() % 3 == 0);
      }
    }
    std::sort(regions.begin(), regions.end(), [](const auto& a, const auto& b) {
      return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : std::get<1>(a) > std::get<1>(b);
    });
    f.SetRegions(regions);
    int rows = f.ed.GetDisplayLineCount();
    int first = 1 + static_cast<int>(random() % rows);
    int last = std::min(rows + 1, first + 30);
    TPaintRows pr(f.ed, first, last);
    for (int row = first - 1; row <= last + 1; ++row) {
      int line = f.ed.RowToLine(row);
      ASSERT_EQ(pr.LineOfRow(row), line) << "round " << round << " row " << row;
      ASSERT_EQ(pr.MarkOfRow(row), f.ed.FoldMarkOfLine(line)) << "round " << round << " line " << line;
      TFoldRegion* region = nullptr;
      ASSERT_EQ(pr.RowInCollapsedRegion(row), f.ed.IsInCollapsedRegion(line, region)) << round << " " << line;
      ASSERT_EQ(pr.RegionStartingAtRow(row), f.ed.FoldRegionStartingAt(line)) << round << " " << line;
      size_t guides = 0;
      for (TFoldRegion* r : f.ed.FoldRegions())
        if (r->StartLine < line && line < r->EndLine) ++guides;
      ASSERT_EQ(pr.GuidesOfRow(row).size(), guides);
    }
  }
}

}  // namespace
}  // namespace test_paint
}  // namespace qb::ide::editor::testing
