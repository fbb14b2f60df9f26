// The circle button: construction on both kinds of display controller, its
// radius (also as a screen file applies it), the layout that grows it to its
// caption and frames the caption, what it draws, saving and reading, and
// the conversion of its older twin.
#include <gtest/gtest.h>

#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_circle_button.h"
#include "designer/widgets/legacy/dgr_round_buttons_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_circle_button {
namespace {

using test::TBoardGuard;
using test::TTableMeasurer;

std::vector<int> Ids(const TObjectPropertySet& set) {
  std::vector<int> ids;
  for (size_t i = 0; i < set.size(); ++i)
    if (set.test(i)) ids.push_back(int(i));
  return ids;
}

TEST(WidgetCircleButton, NewButtonOnBothControllers) {
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    TBoardGuard board(ft8xx);
    TDgrCircleButton button;
    EXPECT_EQ(button.Width, 50);
    EXPECT_EQ(button.Height, 50);
    EXPECT_EQ(button.GetRadius(), 25);
    EXPECT_EQ(button.GetCaption(), "Text");
    EXPECT_EQ(button.TextCells.Count(), 2u);
    EXPECT_EQ(button.GetFontSize(), ft8xx ? 10 : 8);
    EXPECT_EQ(button.GetFontName(), ft8xx ? "Roboto" : TPackDefaults::FontName);
    EXPECT_EQ(button.GetGradient(), !ft8xx);
    EXPECT_EQ(button.GetGradientStartColor(), clWhite);
    EXPECT_EQ(button.GetGradientEndColor(), clSilver);
    EXPECT_EQ(button.GetSystemFont(), ft8xx);
    EXPECT_EQ(button.GetStartChar(), ft8xx ? 0 : 32);
    EXPECT_EQ(button.GetSoundUp(), ft8xx ? "None" : "");
    EXPECT_EQ(button.GetVolumePress(), ft8xx ? 100 : 0);
    EXPECT_EQ(button.GetPropertySet().count(), ft8xx ? 43u : 35u);
    EXPECT_EQ(button.GetTextAlign(), _taCenter);
    EXPECT_EQ(button.GetTextAlignVertical(), _tavMiddle);
    EXPECT_FALSE(button.Handles[3].Visible);
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrCircleButton", button).empty());
    EXPECT_EQ(ObjTypeOfControl(&button), qb::designer::_otCircleButton);
  }
}

// The rows by number: name 0, left 1, top 2, radius 3, caption 7, text
// align 16, vertical align 19, vertical text 20, max length 21, the font
// rows 23..29, pen 30 and 31, visible 32, active 33, opacity 34,
// transparent 41, gradient 43, colour 44, direction and colours 46..48,
// press colour enabled 49, press colour 50, handlers 54..57, static 65,
// tag 91. FT8xx: without 19, 20, 41, 43, 46..49, with the sounds 98..113.
TEST(WidgetCircleButton, InspectorRows) {
  const std::vector<int> other = {0,  1,  2,  3,  7,  16, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                  32, 33, 34, 41, 43, 44, 46, 47, 48, 49, 50, 54, 55, 56, 57, 65, 91};
  std::vector<int> ft8xx;
  for (const int id : other)
    if (id != 19 && id != 20 && id != 41 && id != 43 && (id < 46 || id > 49)) ft8xx.push_back(id);
  for (int id = 98; id <= 113; ++id) ft8xx.push_back(id);
  EXPECT_EQ(Ids(TDgrCircleButton::PropertySetOther()), other);
  EXPECT_EQ(Ids(TDgrCircleButton::PropertySetFT8xx()), ft8xx);
  EXPECT_EQ(other.size(), 35u);
  EXPECT_EQ(ft8xx.size(), 43u);
  EXPECT_EQ(int(qb::designer::_opRadius), 3);
  EXPECT_EQ(int(qb::designer::_opTextAlignVertical), 19);
}

// The radius sets both sides; in a screen text Radius comes after Width and
// Height, so it wins.
TEST(WidgetCircleButton, RadiusSetsBothSides) {
  test::EnsureRegistered();
  TDgrCircleButton button;
  button.SetRadius(30);
  EXPECT_EQ(button.Width, 60);
  EXPECT_EQ(button.Height, 60);
  EXPECT_EQ(button.GetRadius(), 30);
  auto read = ObjectTextToComponent(
      "object B: TDgrCircleButton\n  Width = 50.0\n  Height = 40.0\n  Radius = 30.0\nend\n", ClassRegistry());
  auto& b = dynamic_cast<TDgrCircleButton&>(*read);
  EXPECT_EQ(b.Width, 60);
  EXPECT_EQ(b.Height, 60);
}

TEST(WidgetCircleButton, LayoutGrowsTheButtonToItsCaption) {
  TTableMeasurer m;
  m.Widths["Text"] = 71.5;
  TDgrCircleButton button;
  button.layout(m);
  EXPECT_EQ(button.MinWidth, 72);  // 71.5, halves to even
  EXPECT_EQ(button.MinHeight, 72);
  EXPECT_EQ(button.Width, 76);
  EXPECT_EQ(button.Height, 76);
  // A caption that fits leaves the size.
  m.Widths["Text"] = 20;
  button.layout(m);
  EXPECT_EQ(button.Width, 76);
  // Vertical text: the caption's height counts ("T\r\ne\r\nx\r\nt" here).
  button.SetVerticalText(true);
  EXPECT_EQ(button.GetCaption(), "T\r\ne\r\nx\r\nt");
  m.Height = 90.5;
  button.layout(m);
  EXPECT_EQ(button.MinWidth, 90);
  EXPECT_EQ(button.Width, 94);
  button.SetVerticalText(false);
  EXPECT_EQ(button.GetCaption(), "Text");
}

// The caption frame in design units and the cell's alignments.
TEST(WidgetCircleButton, CaptionFrameAndAlignment) {
  struct Case {
    TTextAlignment align;
    TTextAlignmentVertical vertical;
    std::vector<double> frame;
    TAlignment alignment;
    TVertAlignment vertAlign;
  } cases[] = {
      {_taRight, _tavBottom, {15, 15, 85, 85}, taRightJustify, vaBottom},
      {_taLeft, _tavTop, {15, 15, 85, 85}, taLeftJustify, vaTop},
      {_taRight, _tavMiddle, {0, 0, 100, 100}, taRightJustify, vaCenter},
      {_taCenter, _tavBottom, {0, 0, 100, 100}, taCenter, vaBottom},
      {_taCenterX, _tavNone, {0, 0, 100, 100}, taLeftJustify, vaTop},  // both kept as they were
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.align) << " " << int(c.vertical));
    TDgrCircleButton button;
    button.SetRadius(50);
    button.Cell(0)->Alignment = taLeftJustify;
    button.Cell(0)->VertAlign = vaTop;
    button.SetTextAlign(c.align);
    button.SetTextAlignVertical(c.vertical);
    TTableMeasurer m;
    button.layout(m);
    const TTextCell& cell = *button.Cell(0);
    EXPECT_EQ(std::vector<double>({cell.CellLeft, cell.CellTop, cell.CellRight, cell.CellBottom}), c.frame);
    EXPECT_EQ(cell.Alignment, c.alignment);
    EXPECT_EQ(cell.VertAlign, c.vertAlign);
  }
}

// The circle in Color, PressColor while held selected (the gradient's
// colours when it is on); the caption in the inset frame.
TEST(WidgetCircleButton, DrawsTheCircleAndItsPressedLook) {
  TatDiagram d;
  auto& button = static_cast<TDgrCircleButton&>(d.AddControl(std::make_unique<TDgrCircleButton>()));
  button.Left = 10, button.Top = 20;
  button.SetGradient(false);
  button.SetPressColor(0x00FF00);
  // The brush colour set last before the circle's path.
  auto fill = [](const TRecordingDrawer& drawer) {
    double colour = -1, atPath = -1;
    for (const TDrawCall& call : drawer.Calls()) {
      if (call.Op == "SetBrush") colour = call.Args[0];
      if (call.Op == "Path" && call.Text == "ellipse") atPath = colour;
    }
    return TColor(atPath);
  };
  auto paint = [&] {
    auto drawer = std::make_unique<TRecordingDrawer>();
    d.Paint(*drawer, *std::make_unique<FixedWidthMeasurer>(7, 13));
    return drawer;
  };
  auto drawer = paint();
  auto paths = drawer->CallsOf("Path");
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back().Text, "ellipse");
  EXPECT_EQ(paths.back().Args, (std::vector<double>{10, 20, 60, 70}));
  EXPECT_EQ(fill(*drawer), clSilver);
  d.Select(&button);
  d.SetMoving(true);
  drawer = paint();
  EXPECT_EQ(fill(*drawer), TColor(0x00FF00));
  d.SetMoving(false);
  // The caption is placed in the frame inset by 15 % of the diameter.
  button.SetTextAlign(_taRight);
  button.SetTextAlignVertical(_tavBottom);
  drawer = paint();
  const auto texts = drawer->CallsOf("TextInRect");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(std::vector<double>(texts[0].Args.begin(), texts[0].Args.begin() + 4),
            (std::vector<double>{17.5, 27.5, 52.5, 62.5}));
}

TEST(WidgetCircleButton, SavedAndReadBackAndOlderTwin) {
  test::EnsureRegistered();
  TBoardGuard board(false);
  TDgrCircleButton button;
  button.Name = "CircleButton1";
  button.Left = 8, button.Top = 9;
  button.SetVerticalText(true);
  button.SetCaption("Go");
  button.SetMaxLength(7);
  button.SetVisible(false);
  button.SetOnClick("Go1");
  auto rows = test::RowNames(button);
  const auto at = [&](const std::string& n) { return std::find(rows.begin(), rows.end(), n) - rows.begin(); };
  EXPECT_LT(at("Height"), at("Radius"));
  EXPECT_LT(at("TextCells"), at("Radius"));
  EXPECT_LT(at("VerticalText"), at("Caption"));
  EXPECT_EQ(rows.back(), "Opacity");
  const std::string text = ComponentToObjectText(button, "\n");
  auto back = ObjectTextToComponent(text, ClassRegistry());
  EXPECT_EQ(ComponentToObjectText(*back, "\n"), text);
  auto& b = dynamic_cast<TDgrCircleButton&>(*back);
  EXPECT_EQ(b.GetCaption(), "G\r\no");
  EXPECT_EQ(b.GetMaxLength(), 7);
  EXPECT_FALSE(b.GetVisible());

  TDgrCircleButtonOld old;
  old.Name = "Old";
  old.Shadow.VOffset = 0;
  old.Shadow.HOffset = 12;
  old.Shadow.Color = 0x00FF00;
  old.PressColor = 0x0000FF;  // not used
  old.VerticalText = true;
  old.FirstCell().Text = "A\r\nB";
  old.SoundClick = "Start";
  TDgrCircleButton converted;
  converted.Assign(old);
  EXPECT_FALSE(converted.GetVisible());
  EXPECT_EQ(converted.GetMaxLength(), 12);
  EXPECT_EQ(converted.GetPressColor(), TColor(0x00FF00));
  EXPECT_TRUE(converted.GetVerticalText());
  EXPECT_EQ(converted.GetCaption(), "A\r\nB");
  EXPECT_EQ(converted.GetSoundClick(), "Play");
  EXPECT_EQ(converted.GetSoundUp(), "None");
  EXPECT_EQ(converted.GetPropertySet(), TDgrCircleButton::PropertySetOther());
  try {
    converted.Assign(TDgrCircleButton());
    FAIL() << "assigned";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrCircleButton to a TDgrCircleButton");
  }
}

}  // namespace
}  // namespace test_circle_button
}  // namespace qb::widgets
