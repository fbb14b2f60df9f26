// The progress bar: construction, the caption and size its layout writes,
// what it draws (recording drawer), saving and reading, and the conversion
// of its older twin.
#include <gtest/gtest.h>

#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_progress_bar.h"
#include "designer/widgets/legacy/dgr_progress_bar_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_progress_bar {
namespace {

using test::TBoardGuard;
using test::TTableMeasurer;

std::vector<int> Ids(const TObjectPropertySet& set) {
  std::vector<int> ids;
  for (size_t i = 0; i < set.size(); ++i)
    if (set.test(i)) ids.push_back(int(i));
  return ids;
}

std::unique_ptr<TRecordingDrawer> Paint(TDgrProgressBar& bar) {
  auto d = std::make_unique<TRecordingDrawer>();
  TTableMeasurer m;
  TDrawContext context{*d, m};
  bar.layout(m);
  bar.PaintBlock(context);
  return d;
}

// The brush set before each shape call, in order: (op, brush mode, colour).
struct TShape {
  std::string Op;
  std::vector<double> Args;
  TDrawerBrushMode Mode;
  TColor Color;
  int PenTransparency;
};
std::vector<TShape> Shapes(const TRecordingDrawer& d) {
  std::vector<TShape> out;
  TDrawerBrush brush;
  int penTransparency = 0;
  for (const TDrawCall& c : d.Calls()) {
    if (c.Op == "SetBrush") brush.Mode = TDrawerBrushMode(int(c.Args[2])), brush.Color = TColor(c.Args[0]);
    if (c.Op == "SetPen") penTransparency = int(c.Args[2]);
    if (c.Op == "Rectangle" || c.Op == "RoundRect") out.push_back({c.Op, c.Args, brush.Mode, brush.Color, penTransparency});
  }
  return out;
}

TEST(WidgetProgressBar, NewBarOnBothControllers) {
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    TBoardGuard board(ft8xx);
    TDgrProgressBar bar;
    EXPECT_EQ(bar.Width, 100);
    EXPECT_EQ(bar.Height, 50);
    EXPECT_EQ(bar.GetPosition(), 50);
    EXPECT_EQ(bar.GetMinPos(), 0);
    EXPECT_EQ(bar.GetMaxPos(), 100);
    EXPECT_EQ(bar.GetBackColor(), TColor(0xE2E2E2));
    EXPECT_EQ(bar.GetColor(), TColor(0xF0CAA6));
    EXPECT_EQ(bar.GetCornerRadius(), 1);
    EXPECT_TRUE(bar.GetRounded());
    EXPECT_EQ(bar.TextCells.Count(), 2u);
    EXPECT_EQ(bar.GetCaption(), "50");
    EXPECT_EQ(bar.GetStartChar(), ft8xx ? 0 : 37);
    EXPECT_EQ(bar.GetEndChar(), ft8xx ? 127 : 58);
    EXPECT_EQ(bar.GetSystemFont(), ft8xx);
    EXPECT_EQ(bar.GetFontName(), ft8xx ? "Roboto" : TPackDefaults::FontName);
    EXPECT_EQ(bar.GetGradient(), !ft8xx);
    EXPECT_EQ(bar.Tag, 255);
    EXPECT_FALSE(bar.GetPressColorEnabled());
    EXPECT_EQ(bar.GetMaxLength(), 5);
    bar.SetTextAlign(_taLeft);
    EXPECT_EQ(bar.GetTextAlign(), _taNoAlignmentObject);
    EXPECT_EQ(bar.TextAlign, _taNoAlignmentObject);
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrProgressBar", bar).empty());
    auto d = Paint(bar);
    EXPECT_EQ(bar.GetCaption(), "50%");
  }
}

// Name 0, left 1, top 2, width 4, height 5, corner radius 6, the font rows
// 23..29, pen 30 and 31, visible 32, opacity 34, colour 44, back colour
// 52, position ... show position 67..73, tag 91; elsewhere than FT8xx also
// transparent 41, gradient 43, its direction and colours 46..48, rounded 74.
TEST(WidgetProgressBar, InspectorRows) {
  const std::vector<int> ft8xx = {0, 1, 2, 4, 5, 6, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 44, 52,
                                  67, 68, 69, 70, 71, 72, 73, 91};
  std::vector<int> other = ft8xx;
  other.insert(other.end(), {41, 43, 46, 47, 48, 74});
  std::sort(other.begin(), other.end());
  EXPECT_EQ(Ids(ProgressBarPropertySet(true)), ft8xx);
  EXPECT_EQ(Ids(ProgressBarPropertySet(false)), other);
  EXPECT_EQ(ft8xx.size(), 27u);
  EXPECT_EQ(other.size(), 33u);
}

TEST(WidgetProgressBar, CaptionFollowsPositionAndSwitches) {
  struct Case {
    int position, minPos, maxPos;
    bool percentage, show;
    const char* caption;
    double doneRight;  // the done part's right end (rounded, radius 1: 1 + 98 r)
  } cases[] = {
      {50, 0, 100, true, true, "50%", 50},     {20, 20, 20, true, true, "0%", 1},
      {150, 0, 100, true, true, "100%", 99},   {-10, 0, 100, true, true, "0%", 1},
      {50, 0, 100, false, true, "50", 50},     {50, 0, 100, true, false, "", 50},
      {50, 0, 100, false, false, "", 50},      {1, 0, 8, true, true, "12%", 1 + 98.0 / 8},  // 12.5, to even
      {3, 0, 8, true, true, "38%", 1 + 98 * 3.0 / 8},                                      // 37.5, to even
      {5, 10, 0, true, true, "50%", 50},       // MinPos above MaxPos
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TDgrProgressBar bar;
    bar.SetMinPos(c.minPos);
    bar.SetMaxPos(c.maxPos);
    bar.SetPosition(c.position);
    bar.SetShowPercentage(c.percentage);
    bar.SetShowPosition(c.show);
    auto d = Paint(bar);
    EXPECT_EQ(bar.GetCaption(), c.caption);
    const auto shapes = Shapes(*d);
    ASSERT_GE(shapes.size(), 3u);
    EXPECT_DOUBLE_EQ(shapes[1].Args[2], c.doneRight);
  }
}

// Background, the done part and the frame, in the colours they are given.
TEST(WidgetProgressBar, DrawsBackgroundDonePartAndFrame) {
  TDgrProgressBar bar;
  bar.Left = 10, bar.Top = 20;
  auto shapes = Shapes(*Paint(bar));
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].Op, "RoundRect");
  EXPECT_EQ(shapes[0].Args, (std::vector<double>{10, 20, 110, 70, 1, 1}));
  EXPECT_EQ(shapes[0].Color, TColor(0xE2E2E2));
  EXPECT_EQ(shapes[1].Args, (std::vector<double>{11, 20, 60, 70, 1, 1}));
  EXPECT_EQ(shapes[1].Mode, bmGradient);
  EXPECT_EQ(shapes[1].Color, clWhite);
  EXPECT_EQ(shapes[2].Args, shapes[0].Args);
  EXPECT_EQ(shapes[2].Mode, bmClear);
  // Not rounded, without the gradient: the done part inset by the pen width.
  bar.SetRounded(false);
  bar.SetGradient(false);
  bar.SetPenWidth(2);
  shapes = Shapes(*Paint(bar));
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[1].Op, "Rectangle");
  EXPECT_EQ(shapes[1].Args, (std::vector<double>{10, 22, 60, 68}));
  EXPECT_EQ(shapes[1].Color, TColor(0xF0CAA6));
  // Transparent: clear background and done part, outlines kept.
  bar.SetTransparent(true);
  shapes = Shapes(*Paint(bar));
  EXPECT_EQ(shapes[0].Mode, bmClear);
  EXPECT_EQ(shapes[1].Mode, bmClear);
  EXPECT_EQ(shapes[0].PenTransparency, 0);
  // A clear pen hides the background's outline only.
  bar.SetTransparent(false);
  bar.SetPenStyle(psClear);
  shapes = Shapes(*Paint(bar));
  EXPECT_EQ(shapes[0].PenTransparency, 100);
  EXPECT_EQ(shapes[2].PenTransparency, 0);
}

// Not smooth, not rounded, 100 wide at ratio 0.5: one-pixel gaps every 7
// pixels from x = 6; at 48 the gap still fits (49 < 50), the loop ends at 55.
TEST(WidgetProgressBar, SegmentGaps) {
  TDgrProgressBar bar;
  bar.SetRounded(false);
  bar.SetSmooth(false);
  auto shapes = Shapes(*Paint(bar));
  std::vector<double> gaps;
  for (size_t i = 2; i + 1 < shapes.size(); ++i) {
    EXPECT_EQ(shapes[i].Args[2] - shapes[i].Args[0], 1);
    EXPECT_EQ(shapes[i].Color, TColor(0xE2E2E2));
    gaps.push_back(shapes[i].Args[0]);
  }
  EXPECT_EQ(gaps, (std::vector<double>{6, 13, 20, 27, 34, 41, 48}));
  // A gap reaching the end of the done part stops there: ratio 0.51 on 100,
  // at x = 48 48 + 1 < 51 still; with 0.49 the gap at 48 runs to 49.
  bar.SetPosition(49);
  shapes = Shapes(*Paint(bar));
  EXPECT_EQ(shapes[shapes.size() - 2].Args, (std::vector<double>{48, 0, 49, 50}));
  // Rounded with radius 1: from x = 6, measured over a width of 98.
  bar.SetRounded(true);
  bar.SetPosition(50);
  shapes = Shapes(*Paint(bar));
  EXPECT_EQ(shapes[2].Args[0], 6);
  EXPECT_EQ(shapes[3].Args[0], 13);
}

TEST(WidgetProgressBar, LayoutGrowsTheBlockToItsCaption) {
  TDgrProgressBar bar;
  bar.Width = 20, bar.Height = 5;
  TTableMeasurer m;
  m.Widths["50%"] = 30.5;
  m.Height = 12.5;
  bar.layout(m);
  EXPECT_EQ(bar.MinWidth, 34);  // round(30.5) = 30, + 4
  EXPECT_EQ(bar.Width, 34);
  EXPECT_EQ(bar.MinHeight, 14);  // round(12.5) = 12, + 2
  EXPECT_EQ(bar.Height, 14);
  bar.SetCornerRadius(20);  // 2 * 20 + 4
  bar.layout(m);
  EXPECT_EQ(bar.Width, 44);
  EXPECT_EQ(bar.Height, 44);
}

TEST(WidgetProgressBar, StoredRowsReadBackAndOlderTwin) {
  test::EnsureRegistered();
  TBoardGuard board(false);
  TDgrProgressBar bar;
  bar.Name = "ProgressBar1";
  bar.Left = 5, bar.Top = 6;
  bar.SetPosition(70);
  bar.SetSmooth(false);
  bar.SetVisible(false);
  bar.Orientation = _pbVertical;
  const std::vector<std::string> rows = test::RowNames(bar);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Tag", "Left", "Top", "Width", "Height", "Font", "Color", "Pen", "Restrictions", "MinWidth",
                      "MinHeight", "Transparent", "Layer", "ShowHint", "Gradient", "TextCells", "GradientBackup",
                      "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled", "Static_", "StartChar", "EndChar",
                      "TextAlign", "Position", "Orientation", "MinPos", "MaxPos", "BackColor", "Rounded",
                      "CornerRadius", "ShowPercentage", "ShowPosition", "Smooth", "SystemFont", "Visible",
                      "Transparency"}));
  const std::string text = ComponentToObjectText(bar, "\n");
  auto back = ObjectTextToComponent(text, ClassRegistry());
  EXPECT_EQ(ComponentToObjectText(*back, "\n"), text);
  auto& b = dynamic_cast<TDgrProgressBar&>(*back);
  EXPECT_EQ(b.GetPosition(), 70);
  EXPECT_FALSE(b.GetSmooth());
  EXPECT_FALSE(b.GetVisible());
  EXPECT_EQ(b.Orientation, _pbVertical);

  TDgrProgressBarOld old;
  EXPECT_TRUE(CheckCapabilityMatrix("TDgrProgressBarOld", old).empty());
  EXPECT_EQ(old.GetBackColor(), TColor(0x808080));
  EXPECT_EQ(old.Height, 12.5);
  EXPECT_EQ(old.GetStartChar(), 32);
  old.Name = "Bar";
  old.Orientation = _pbVertical;
  old.Position = 33;
  old.MinPos = 10;
  old.Shadow.VOffset = 0;
  old.Shadow.Color = 0x00FF00;
  old.SetCaption("old caption");
  old.OnClick = "Clicked";
  TDgrProgressBar converted;
  converted.Assign(old);
  EXPECT_EQ(converted.Name, "Bar");
  EXPECT_EQ(converted.Orientation, _pbHorizontal);
  EXPECT_EQ(converted.GetPosition(), 33);
  EXPECT_EQ(converted.GetMinPos(), 10);
  EXPECT_EQ(converted.Height, 12.5);
  EXPECT_FALSE(converted.GetVisible());
  EXPECT_EQ(converted.GetPressColor(), TColor(0x00FF00));
  EXPECT_EQ(converted.GetBackColor(), TColor(0x808080));
  EXPECT_EQ(converted.GetCaption(), "old caption");  // until its next layout
  try {
    converted.Assign(TDgrProgressBar());
    FAIL() << "assigned";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrProgressBar to a TDgrProgressBar");
  }
}

}  // namespace
}  // namespace test_progress_bar
}  // namespace qb::widgets
