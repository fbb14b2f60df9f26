// The rounded button: construction on both kinds of display controller, its
// layout (size from the caption and the corner radius, the caption frame in
// the 80 by 40 design rectangle), its alignment methods, what it draws,
// saving and reading, and the conversion of its older twin.
#include <gtest/gtest.h>

#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_button_round.h"
#include "designer/widgets/legacy/dgr_round_buttons_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_button_round {
namespace {

using test::TBoardGuard;
using test::TTableMeasurer;

std::vector<int> Ids(const TObjectPropertySet& set) {
  std::vector<int> ids;
  for (size_t i = 0; i < set.size(); ++i)
    if (set.test(i)) ids.push_back(int(i));
  return ids;
}

TEST(WidgetButtonRound, NewButtonOnBothControllers) {
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    TBoardGuard board(ft8xx);
    TDgrButtonRound button;
    EXPECT_EQ(button.Width, 50);
    EXPECT_EQ(button.Height, 25);
    EXPECT_EQ(button.GetCornerRadius(), 3);
    EXPECT_EQ(button.GetCaption(), "Text");
    EXPECT_EQ(button.Cell(0)->Alignment, taCenter);
    EXPECT_EQ(button.GetFontSize(), ft8xx ? 10 : 8);
    EXPECT_EQ(button.GetFontName(), ft8xx ? "Roboto" : TPackDefaults::FontName);
    EXPECT_EQ(button.GetSystemFont(), ft8xx);
    EXPECT_EQ(button.GetGradient(), !ft8xx);
    EXPECT_EQ(button.GetToneDown(), ft8xx ? "XYLOPHONE" : "");
    EXPECT_EQ(button.GetPropertySet().count(), ft8xx ? 45u : 37u);
    for (const auto& handle : button.Handles) EXPECT_TRUE(handle.Visible);
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrButtonRound", button).empty());
    EXPECT_EQ(ObjTypeOfControl(&button), qb::designer::_otButton_Round);
    button.SetRounded(false);
    EXPECT_TRUE(button.GetRounded());
  }
}

// As the circle button's rows, with width 4, height 5 and corner radius 6
// in place of the radius 3.
TEST(WidgetButtonRound, InspectorRows) {
  const std::vector<int> other = {0,  1,  2,  4,  5,  6,  7,  16, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30,
                                  31, 32, 33, 34, 41, 43, 44, 46, 47, 48, 49, 50, 54, 55, 56, 57, 65, 91};
  std::vector<int> ft8xx;
  for (const int id : other)
    if (id != 19 && id != 20 && id != 41 && id != 43 && (id < 46 || id > 49)) ft8xx.push_back(id);
  for (int id = 98; id <= 113; ++id) ft8xx.push_back(id);
  EXPECT_EQ(Ids(TDgrButtonRound::PropertySetOther()), other);
  EXPECT_EQ(Ids(TDgrButtonRound::PropertySetFT8xx()), ft8xx);
  EXPECT_EQ(other.size(), 37u);
  EXPECT_EQ(ft8xx.size(), 45u);
}

TEST(WidgetButtonRound, LayoutSizesAndFramesTheCaption) {
  struct Case {
    double captionWidth, captionHeight;
    int cornerRadius;
    double height;
    int minWidth, minHeight;
    double wantWidth, wantHeight;
  } cases[] = {
      {0, 10, 20, 30, 44, 44, 50, 44},     // the corner radius lifts both minimums
      {100.5, 10, 3, 25, 104, 12, 104, 25},  // 100.5 to even is 100, + 4
      {10, 30.5, 3, 25, 14, 32, 50, 32},   // 30.5 to even is 30, + 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.captionWidth);
    TDgrButtonRound button;
    button.Height = c.height;
    button.SetCornerRadius(c.cornerRadius);
    TTableMeasurer m;
    m.Widths["Text"] = c.captionWidth;
    m.Height = c.captionHeight;
    button.layout(m);
    EXPECT_EQ(button.MinWidth, c.minWidth);
    EXPECT_EQ(button.MinHeight, c.minHeight);
    EXPECT_EQ(button.Width, c.wantWidth);
    EXPECT_EQ(button.Height, c.wantHeight);
  }
  // A caption aligned to a corner: the frame (4, 4)-(76, 36) of 80 by 40;
  // back in the middle vertically the frame stays.
  TDgrButtonRound button;
  button.SetCornerRadius(10);
  button.SetTextAlign(_taLeft);
  button.SetTextAlignVertical(_tavTop);
  TTableMeasurer m;
  button.layout(m);
  ASSERT_EQ(button.Width, 50);
  ASSERT_EQ(button.Height, 25);
  const TTextCell& cell = *button.Cell(0);
  EXPECT_EQ(std::vector<double>({cell.CellLeft, cell.CellTop, cell.CellRight, cell.CellBottom}),
            (std::vector<double>{4, 4, 76, 36}));
  EXPECT_EQ(cell.Alignment, taLeftJustify);
  EXPECT_EQ(cell.VertAlign, vaTop);
  button.SetTextAlignVertical(_tavMiddle);
  button.layout(m);
  EXPECT_EQ(std::vector<double>({cell.CellLeft, cell.CellTop, cell.CellRight, cell.CellBottom}),
            (std::vector<double>{4, 4, 76, 36}));
  // _taCenterY is stored as given; the cell keeps its alignment.
  button.SetTextAlign(_taCenterY);
  EXPECT_EQ(button.GetTextAlign(), _taCenterY);
  EXPECT_EQ(button.Cell(0)->Alignment, taLeftJustify);
}

// The face rounded by the corner radius; the caption's frame of 80 by 40
// mapped onto the block.
TEST(WidgetButtonRound, DrawsTheFaceAndPlacesTheCaption) {
  TatDiagram d;
  auto& button = static_cast<TDgrButtonRound&>(d.AddControl(std::make_unique<TDgrButtonRound>()));
  button.Left = 10, button.Top = 20, button.Width = 80, button.Height = 40;
  button.SetCornerRadius(10);
  button.SetTextAlign(_taLeft);
  button.SetTextAlignVertical(_tavTop);
  TRecordingDrawer drawer;
  FixedWidthMeasurer m(7, 13);
  d.Paint(drawer, m);
  const auto paths = drawer.CallsOf("Path");
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back().Text, "roundrect");
  EXPECT_EQ(paths.back().Args, (std::vector<double>{10, 20, 90, 60, 10, 10}));
  // e = 2, f = 1 on an 80 by 40 block: frame (2.5, 2.5)-(77.5, 37.5) of
  // 80 by 40, that is 2.5 pixels in from each side.
  const auto texts = drawer.CallsOf("TextInRect");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(std::vector<double>(texts[0].Args.begin(), texts[0].Args.begin() + 4),
            (std::vector<double>{12.5, 22.5, 87.5, 57.5}));
  // The stored frame is unchanged by the drawing.
  EXPECT_EQ(button.Cell(0)->CellRight, 77.5);
}

TEST(WidgetButtonRound, SavedAndReadBackAndOlderTwin) {
  test::EnsureRegistered();
  TBoardGuard board(false);
  TDgrButtonRound button;
  button.Name = "ButtonRound1";
  button.Left = 1, button.Top = 2;
  button.SetCornerRadius(9);
  button.SetTextAlign(_taRight);
  button.SetTextAlignVertical(_tavBottom);
  button.SetVerticalText(true);
  button.SetCaption("OK");
  button.SetStatic(true);
  const std::string text = ComponentToObjectText(button, "\n");
  EXPECT_EQ(text.find("Caption"), std::string::npos);  // the caption is stored with its cell
  auto back = ObjectTextToComponent(text, ClassRegistry());
  EXPECT_EQ(ComponentToObjectText(*back, "\n"), text);
  auto& b = dynamic_cast<TDgrButtonRound&>(*back);
  EXPECT_EQ(b.GetCaption(), "O\r\nK");
  EXPECT_EQ(b.GetCornerRadius(), 9);
  EXPECT_EQ(b.GetTextAlign(), _taRight);
  EXPECT_EQ(b.GetTextAlignVertical(), _tavBottom);
  EXPECT_TRUE(b.GetStatic());

  TDgrButtonRoundOld old;
  old.Name = "Old";
  old.Shadow.VOffset = 0;
  old.Shadow.HOffset = 12;
  old.Shadow.Color = 0x00FF00;
  old.CornerRadius = 6;
  old.TextAlign = _taLeft;
  old.SoundDown = "Start";
  TDgrButtonRound converted;
  converted.Assign(old);
  EXPECT_EQ(converted.Name, "Old");
  EXPECT_FALSE(converted.GetVisible());
  EXPECT_EQ(converted.GetMaxLength(), 12);
  EXPECT_EQ(converted.GetPressColor(), TColor(0x00FF00));
  EXPECT_EQ(converted.GetCornerRadius(), 6);
  EXPECT_EQ(converted.GetTextAlign(), _taLeft);
  EXPECT_EQ(converted.GetSoundDown(), "Play");
  EXPECT_EQ(converted.GetPropertySet(), TDgrButtonRound::PropertySetOther());
  try {
    converted.Assign(TDgrButtonRound());
    FAIL() << "assigned";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrButtonRound to a TDgrButtonRound");
  }
}

}  // namespace
}  // namespace test_button_round
}  // namespace qb::widgets
