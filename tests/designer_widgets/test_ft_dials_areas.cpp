// The FT8xx dial, gauge, slider, scroll bar, gradient and sketch areas:
// inspector rows, capabilities, what they draw (recorded by the recording
// drawer, which refuses any coordinate that is no finite number), their
// rows read back, and the conversion of their older twins.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "designer/diagram/capabilities.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_ft_dial.h"
#include "designer/widgets/dgr_ft_gradient.h"
#include "designer/widgets/dgr_ft_slider.h"
#include "designer/widgets/legacy/dgr_ft_dial_old.h"
#include "designer/widgets/legacy/dgr_ft_gradient_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_ft_dials_areas {
namespace {

using test::TBoardGuard;
using test::TTableMeasurer;

// A drawing call with the pen and brush in force when it was made.
struct TShape {
  std::string Op;
  std::vector<double> Args;
  // Pen and brush are held by value, because the replay below goes on changing its own copies
  // after a shape has been stored.
  TDrawerPen Pen;
  TDrawerBrush Brush;
};

// Replays the drawer's log. SetPen and SetBrush change a running state, and a later call is stored
// with a copy of that state, so a test can ask for the colour of a shape without searching
// backwards. Save and Restore have no effect on the tracked pen and brush.
std::vector<TShape> Shapes(const TRecordingDrawer& d) {
  std::vector<TShape> out;
  TDrawerPen pen;
  TDrawerBrush brush;
  for (const auto& call : d.Calls()) {
    if (call.Op == "SetPen") {
      // The log holds its arguments as doubles, hence the casts. The order is width, colour,
      // transparency for a pen, and first colour, second colour, mode, direction, transparency for
      // a brush.
      pen.Width = call.Args[0], pen.Color = TColor(call.Args[1]), pen.Transparency = int(call.Args[2]);
    } else if (call.Op == "SetBrush") {
      brush.Color = TColor(call.Args[0]), brush.Color2 = TColor(call.Args[1]);
      brush.Mode = TDrawerBrushMode(call.Args[2]), brush.Direction = TGradientDirection(call.Args[3]);
      brush.Transparency = int(call.Args[4]);
    } else if (call.Op != "SetView") {
      // Calls that draw nothing, such as Save, Restore and Rotate, are kept too, so the tests of
      // the vertical widgets can count them and read the turn.
      out.push_back({call.Op, call.Args, pen, brush});
    }
  }
  return out;
}

// Keeps the order of drawing, so an index means the position in the painting and back() is the
// shape drawn last, on top of the others.
std::vector<TShape> Only(const std::vector<TShape>& shapes, const std::string& op) {
  std::vector<TShape> out;
  for (const auto& s : shapes)
    if (s.Op == op) out.push_back(s);
  return out;
}

using V = std::vector<double>;

// A widget on a screen of its own, painted by the recording drawer.
template <class W>
struct TOnScreen {
  // Diagram has to stay declared before Widget: members are initialised in the order of
  // declaration, and Widget refers to a control that Diagram has just taken over and owns.
  TatDiagram Diagram;
  W& Widget;
  TRecordingDrawer Drawer;
  TTableMeasurer Measurer;
  TOnScreen() : Widget(static_cast<W&>(Diagram.AddControl(std::make_unique<W>()))) {}
  std::vector<TShape> Paint() {
    // Without the clearing, the log would hold the earlier paintings as well and the counts in the
    // tests would grow with each call. The returned shapes are copies and outlive the next
    // painting.
    Drawer.Clear();
    Diagram.Paint(Drawer, Measurer);
    return Shapes(Drawer);
  }
  // The held-down look needs both states: the widget selected and the screen in a move.
  void Press() {
    Diagram.Select(&Widget);
    Diagram.SetMoving(true);
  }
};

// The angle of the point (x, y) about (cx, cy), degrees clockwise from
// twelve o'clock, in [0, 360).
double AngleOf(double x, double y, double cx, double cy) {
  // The arguments of atan2 are swapped, and y is reversed because it grows downwards on the
  // screen; that puts zero at the top and makes angles grow clockwise. About (35, 35), the point
  // (35, 64) gives atan2(0, -29), which is 180 degrees; (6, 35) gives -90, returned as 270.
  const double a = std::atan2(x - cx, cy - y) * 180 / M_PI;
  return a < 0 ? a + 360 : a;
}

// ---- inspector rows and capabilities ----------------------------------------------

TObjectPropertySet Ids(std::initializer_list<int> ids) {
  // The sound rows are added here for whatever list is passed, so the lists below leave out 98 to
  // 113. That makes the helper fit for FT8xx sets alone.
  TObjectPropertySet s;
  for (int id : ids) s.set(size_t(id));
  for (int id = 98; id <= 113; ++id) s.set(size_t(id));  // the sixteen sound rows
  return s;
}

TEST(FT8xxDialsAndAreas, InspectorRowsAndCapabilities) {
  TBoardGuard board(true);
  // The bytes the inspector expects, and the same sets written as the
  // identifiers' numbers (name 0, left 1, top 2, radius 3, width 4,
  // height 5, value 12, pen width 30, pen colour 31, visible 32, active 33,
  // opacity 34, transparent 41, color 44, color to 45, gradient
  // direction 46, press colour 50, press colour to 51, back colour 52,
  // thumb colour 53, handlers 54-57, static 65, major 81, minor 82,
  // range 83, size 84, ticks visible 87, no pointer 88, flat 89, no
  // background 90, tag 91, enabled 92, draw colour 93, colour format 94,
  // clear 95).
  const struct {
    // One set is stated twice, packed and as numbers, and both are compared. A row added to or
    // taken from a widget has to be changed in both columns.
    std::unique_ptr<TComponent> widget;
    TPropertySetBytes bytes;
    TObjectPropertySet ids;
  } cases[] = {
      {std::make_unique<TDgrEveDial>(),
       {0x0F, 0x10, 0x00, 0x80, 0x07, 0x10, 0xC4, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xFC, 0xFF, 0x03},
       Ids({0, 1, 2, 3, 12, 31, 32, 33, 34, 44, 50, 54, 55, 56, 57, 89, 91})},
      {std::make_unique<TDgrEveGauge>(),
       {0x0F, 0x10, 0x00, 0x80, 0x07, 0x10, 0xC4, 0x03, 0x00, 0x00, 0x8E, 0x0F, 0xFC, 0xFF, 0x03},
       Ids({0, 1, 2, 3, 12, 31, 32, 33, 34, 44, 50, 54, 55, 56, 57, 81, 82, 83, 87, 88, 89, 90, 91})},
      {std::make_unique<TDgrEveSlider>(),
       {0x37, 0x10, 0x00, 0x00, 0x07, 0x10, 0xF4, 0x03, 0x00, 0x00, 0x08, 0x0A, 0xFC, 0xFF, 0x03},
       Ids({0, 1, 2, 4, 5, 12, 32, 33, 34, 44, 50, 52, 53, 54, 55, 56, 57, 83, 89, 91})},
      {std::make_unique<TDgrEveScrollBar>(),
       {0x37, 0x10, 0x00, 0x00, 0x07, 0x10, 0xD4, 0x03, 0x00, 0x00, 0x18, 0x0A, 0xFC, 0xFF, 0x03},
       Ids({0, 1, 2, 4, 5, 12, 32, 33, 34, 44, 50, 52, 54, 55, 56, 57, 83, 84, 89, 91})},
      {std::make_unique<TDgrEveGradient>(),
       {0x37, 0x00, 0x00, 0x00, 0x03, 0x70, 0xCC, 0x03, 0x02, 0x00, 0x00, 0x08, 0xFC, 0xFF, 0x03},
       Ids({0, 1, 2, 4, 5, 32, 33, 44, 45, 46, 50, 51, 54, 55, 56, 57, 65, 91})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widget->ClassName());
    auto* set = query<IOvPropertySet>(c.widget.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(PropertySetToBytes(set->GetPropertySet()), c.bytes);
    EXPECT_EQ(set->GetPropertySet(), c.ids);
  }
  // The sketch stands apart from the table because it is checked by its numbers alone.
  TDgrEveSketch sketch;
  EXPECT_EQ(sketch.GetPropertySet(),
            Ids({0, 1, 2, 4, 5, 30, 31, 32, 33, 34, 41, 52, 54, 55, 56, 57, 91, 92, 93, 94, 95}));
  // Each class and its older twin answer exactly their capability rows.
  test::EnsureRegistered();
  for (const char* cls : {"TDgrEveDial", "TDgrEveGauge", "TDgrEveSlider", "TDgrEveScrollBar", "TDgrEveGradient",
                          "TDgrEveSketch"}) {
    const auto current = CurrentWidgetClasses().Create(cls);
    const auto legacy = LegacyWidgetClasses().Create(std::string(cls) + "Old");
    ASSERT_TRUE(current && legacy) << cls;
    // The check returns a list of deviations. Comparing it with an empty list, instead of asking
    // whether it is empty, makes a failure print what deviates.
    EXPECT_EQ(CheckCapabilityMatrix(cls, *current), std::vector<std::string>{}) << cls;
    EXPECT_EQ(CheckCapabilityMatrix(std::string(cls) + "Old", *legacy), std::vector<std::string>{}) << cls;
  }
}

// ---- dial -------------------------------------------------------------------------

TEST(FT8xxDialsAndAreas, DialKnobAndMarker) {
  TOnScreen<TDgrEveDial> s;
  EXPECT_EQ(s.Widget.Width, 70);
  EXPECT_EQ(s.Widget.Height, 70);
  auto shapes = s.Paint();
  auto ellipses = Only(shapes, "Ellipse");
  auto lines = Only(shapes, "Line");
  // Knob: white rim up-left, black rim down-right, face; then the shadow
  // line and its two caps, then the marker and its two caps.
  ASSERT_EQ(ellipses.size(), 3u + 2u + 2u);
  // The arguments are left, top, right, bottom. Both rims are whole ellipses that reach half a
  // unit further on two sides; the face is drawn over them last and leaves just those edges in
  // sight.
  EXPECT_EQ(ellipses[0].Args, (V{-0.5, -0.5, 70, 70}));
  EXPECT_EQ(ellipses[0].Brush.Color, clWhite);
  EXPECT_EQ(ellipses[1].Args, (V{0, 0, 70.5, 70.5}));
  EXPECT_EQ(ellipses[1].Brush.Color, clBlack);
  EXPECT_EQ(ellipses[2].Args, (V{0, 0, 70, 70}));
  EXPECT_EQ(ellipses[2].Brush.Color, 0xD17802);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Args, (V{34.5, 53.5, 34.5, 63.5})) << "the shadow, half a unit up and left";
  EXPECT_EQ(lines[0].Pen.Color, clBlack);
  // The marker runs down from the centre (35, 35) at value 0, from radius 19 to 29. The radii
  // scale with the width and are rounded: the 27.34375 and 41.015625 of a knob 100 wide become
  // 19.14 and 28.71 at 70.
  EXPECT_EQ(lines[1].Args, (V{35, 54, 35, 64}));
  EXPECT_EQ(lines[1].Pen.Width, 3.28125);
  // Indices 0 to 2 are the knob, 3 and 4 the shadow's caps, 5 and 6 the marker's. A cap is a
  // circle about the line's end with half the pen width as radius: 3.28125 / 2 = 1.640625.
  EXPECT_EQ(ellipses[5].Args, (V{35 - 1.640625, 54 - 1.640625, 35 + 1.640625, 54 + 1.640625})) << "round end";
  // Directions of the marker over a turn.
  const struct {
    // The value range of 65535 is one full turn that starts at the bottom: the angle is 180 + 360
    // * value / 65535. A quarter, 16383.75, gives 270, and the half gives 540, which is the top.
    // The two ends of the range look the same.
    double value, angle;
  } turns[] = {{0, 180}, {16383.75, 270}, {32767.5, 0}, {49151.25, 90}, {65535, 180}};
  for (const auto& t : turns) {
    s.Widget.SetValue(t.value);
    // The shadow line is drawn before the marker, so the last line is the marker itself.
    const auto m = Only(s.Paint(), "Line").back().Args;
    EXPECT_NEAR(AngleOf(m[2], m[3], 35, 35), t.angle, 1e-9) << t.value;
    EXPECT_NEAR(std::hypot(m[2] - 35, m[3] - 35), 29, 1e-9) << t.value;
  }
  // Flat: one plain ellipse, the marker without its shadow.
  s.Widget.SetValue(0);
  s.Widget.SetFlat(true);
  shapes = s.Paint();
  // Flat takes away the two rims as well as the shadow line with its two caps: seven ellipses
  // become three and two lines become one.
  EXPECT_EQ(Only(shapes, "Ellipse").size(), 1u + 2u);
  EXPECT_EQ(Only(shapes, "Line").size(), 1u);
  // Radius; a knob less high than wide is elliptic while the marker radii
  // follow Width / 2.
  s.Widget.SetRadius(50);
  EXPECT_EQ(s.Widget.Width, 100);
  EXPECT_EQ(s.Widget.Height, 100);
  EXPECT_EQ(s.Widget.GetRadius(), 50);
  // Height is written directly, past SetRadius, which would have made the block square again.
  s.Widget.Height = 60;
  shapes = s.Paint();
  EXPECT_EQ(Only(shapes, "Ellipse")[0].Args, (V{0, 0, 100, 60}));
  // The centre moves to (50, 30), but the radii still come from the width. The marker therefore
  // ends at 71, below the knob's lower edge at 60, and that is the expected picture.
  EXPECT_EQ(Only(shapes, "Line")[0].Args, (V{50, 30 + 27, 50, 30 + 41})) << "27.34375 and 41.015625 rounded";
  EXPECT_FALSE(s.Widget.GetGradientBackup());
  s.Widget.SetGradientBackup(true);
  // The dial answers false even after true has been set, so a caller cannot rely on reading back
  // what it wrote.
  EXPECT_FALSE(s.Widget.GetGradientBackup());
  // The pressed look shows PressColor (blue).
  TOnScreen<TDgrEveDial> pressed;
  pressed.Press();
  // Index 2 is the face; the rims before it do not carry the press colour. TColor keeps red in the
  // lowest byte, which is why 0xFF0000 is blue.
  EXPECT_EQ(Only(pressed.Paint(), "Ellipse")[2].Brush.Color, 0xFF0000);
}

// ---- gauge ------------------------------------------------------------------------

TEST(FT8xxDialsAndAreas, GaugeTicksAndNeedle) {
  TOnScreen<TDgrEveGauge> s;
  auto shapes = s.Paint();
  auto lines = Only(shapes, "Line");
  // Ten divisions have eleven major ticks. A division is split into five steps, which makes four
  // minor ticks in each of ten gaps. The needle comes last: 11 + 40 + 1 = 52 lines.
  ASSERT_EQ(lines.size(), 11u + 10u * 4u + 1u);
  std::vector<double> majors;
  size_t line = 0;
  for (int i = 0; i <= 10; ++i) {
    const auto& m = lines[line++];
    majors.push_back(AngleOf(m.Args[0], m.Args[1], 35, 35));
    EXPECT_NEAR(std::hypot(m.Args[0] - 35, m.Args[1] - 35), 27.34375, 1e-9);
    EXPECT_NEAR(std::hypot(m.Args[2] - 35, m.Args[3] - 35), 23.2421875, 1e-9);
    EXPECT_EQ(m.Pen.Width, 1.640625);
    // The loop follows the order of drawing, a major tick and then the four minor ones behind it.
    // No gap follows the eleventh major tick, so reading on would take the needle for a minor
    // tick.
    if (i == 10) break;
    for (int k = 1; k <= 4; ++k) {
      const auto& t = lines[line++];
      // AngleOf stays below 360 while the expected angle runs on to 495. The remainder folds the
      // difference into -180 to 180, so 135 and 495 count as equal, and so do angles just to
      // either side of the top.
      EXPECT_NEAR(std::remainder(AngleOf(t.Args[0], t.Args[1], 35, 35) - (225 + 27 * i + 5.4 * k), 360), 0, 1e-9);
      EXPECT_NEAR(std::hypot(t.Args[2] - 35, t.Args[3] - 35), 24.609375, 1e-9);
      EXPECT_EQ(t.Pen.Width, 0.546875);
    }
  }
  // The scale covers 270 degrees in ten steps of 27, from 225 at the lower left, over the top, to
  // 495 or 135 at the lower right.
  for (int i = 0; i <= 10; ++i) EXPECT_NEAR(std::remainder(majors[i] - (225 + 27 * i), 360), 0, 1e-9) << i;
  // The end point is rounded per coordinate. This diagonal needle ends 19 left and 19 down, about
  // 26.9 long, while the upright one further below measures 26.
  EXPECT_EQ(lines.back().Args, (V{35, 35, 16, 54}));
  EXPECT_EQ(lines.back().Pen.Width, 1.09375);
  // The face: a black rim up-left, a white one down-right, then the face.
  auto ellipses = Only(shapes, "Ellipse");
  ASSERT_EQ(ellipses.size(), 3u);
  EXPECT_EQ(ellipses[0].Brush.Color, clBlack);
  EXPECT_EQ(ellipses[1].Brush.Color, clWhite);
  EXPECT_EQ(ellipses[2].Brush.Color, 0xD17802);

  // The setter function changes a fresh gauge away from its defaults. The needle flag also decides
  // how the lines are counted, because the needle is a line like the ticks and has to be taken out
  // first.
  struct TCase {
    const char* what;
    std::function<void(TDgrEveGauge&)> set;
    size_t majors, minors;
    bool needle;
    bool clearFace;
  };
  const TCase cases[] = {
      {"Value = Range: 495 degrees", [](TDgrEveGauge& g) { g.SetValue(100); }, 11, 40, true, false},
      {"Minor 1: no minor ticks", [](TDgrEveGauge& g) { g.SetMinor(1); }, 11, 0, true, false},
      {"Minor 0: no minor ticks", [](TDgrEveGauge& g) { g.SetMinor(0); }, 11, 0, true, false},
      {"Major 1: two major ticks", [](TDgrEveGauge& g) { g.SetMajor(1); }, 2, 4, true, false},
      {"NoBG: ticks and needle over no face", [](TDgrEveGauge& g) { g.SetNoBG(true); }, 11, 40, true, true},
      {"NoPTR without ticks: the face alone",
       [](TDgrEveGauge& g) {
         g.SetNoPTR(true);
         g.SetTicksVisible(false);
       },
       0, 0, false, false},
      {"Range 0 and Major 0: no needle, no ticks",
       [](TDgrEveGauge& g) {
         // With a range of 0 the value has no share of the range to turn into an angle, so the
         // needle is left out. Major 0 does the same for both kinds of tick.
         g.SetRange(0);
         g.SetMajor(0);
       },
       0, 0, false, false},
      {"Major 256 keeps 0", [](TDgrEveGauge& g) { g.SetMajor(256); }, 0, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new gauge for each case, so that the settings of one do not carry over into the next.
    TOnScreen<TDgrEveGauge> g;
    c.set(g.Widget);
    const auto all = g.Paint();
    const auto ls = Only(all, "Line");
    size_t majorCount = 0, minorCount = 0;
    // Leaves out the last line when it is the needle. The addition stands on the left because
    // ls.size() - 1 would wrap round to a huge number when nothing was drawn. Ticks are told apart
    // by pen width; 1.640625 is exact in binary, so comparing with == works.
    for (size_t i = 0; i + (c.needle ? 1 : 0) < ls.size(); ++i)
      (ls[i].Pen.Width == 1.640625 ? majorCount : minorCount)++;
    EXPECT_EQ(majorCount, c.majors);
    EXPECT_EQ(minorCount, c.minors);
    EXPECT_EQ(ls.size(), c.majors + c.minors + (c.needle ? 1 : 0));
    const auto faces = Only(all, "Ellipse");
    ASSERT_EQ(faces.size(), 3u);
    // NoBG does not skip the face: the three ellipses are still drawn, but with a clear brush.
    // That is why their number is the same in each case and the mode is what differs.
    for (const auto& f : faces) EXPECT_EQ(f.Brush.Mode == bmClear, c.clearFace);
  }
  TOnScreen<TDgrEveGauge> full, half;
  full.Widget.SetValue(100);
  // The full value turns the needle by the whole 270 degrees to the lower right; half of it adds
  // 135 to 225 and gives 360, the top.
  EXPECT_EQ(Only(full.Paint(), "Line").back().Args, (V{35, 35, 54, 54}));
  half.Widget.SetValue(50);
  EXPECT_EQ(Only(half.Paint(), "Line").back().Args, (V{35, 35, 35, 9})) << "straight up";
  // Major and Minor keep one byte; the brush answers a press colour always.
  TDgrEveGauge g;
  g.SetMajor(300);
  // The setter keeps the lowest byte: 300 - 256 = 44. By the same rule 256 becomes 0, which the
  // table above shows as a gauge without ticks.
  EXPECT_EQ(g.GetMajor(), 44);
  EXPECT_TRUE(g.GetPressColorEnabled());
  // The stored row and the interface disagree here: the property still holds 0 while the getter
  // answers true. Code that needs the stored value has to read the property.
  EXPECT_EQ(GetPropValue(g, "PressColorEnabled").Int, 0);
  // An elliptic face under a circular scale.
  TOnScreen<TDgrEveGauge> wide;
  wide.Widget.Width = 100, wide.Widget.Height = 60;
  const auto w = wide.Paint();
  EXPECT_EQ(Only(w, "Ellipse")[2].Args, (V{0, 0, 100, 60}));
  // The tick radius depends on the width alone: 27.34375 * 100 / 70 = 39.0625, measured about the
  // centre (50, 30). A block 60 high is smaller than the circle of its ticks.
  EXPECT_NEAR(std::hypot(Only(w, "Line")[0].Args[0] - 50, Only(w, "Line")[0].Args[1] - 30), 39.0625, 1e-9);
}

// ---- slider and scroll bar --------------------------------------------------------

TEST(FT8xxDialsAndAreas, SliderBothWays) {
  TOnScreen<TDgrEveSlider> s;
  s.Widget.Left = 10, s.Widget.Top = 20;
  EXPECT_EQ(s.Widget.Width, 100);
  EXPECT_EQ(s.Widget.Height, 8);
  auto shapes = s.Paint();
  EXPECT_TRUE(Only(shapes, "Rotate").empty());
  auto pills = Only(shapes, "RoundRect");
  ASSERT_EQ(pills.size(), 4u);
  // The arguments are left, top, right, bottom and the two corner radii. A radius of 4 is half the
  // track's height and makes the ends round.
  EXPECT_EQ(pills[0].Args, (V{9.5, 19.5, 110, 28, 4, 4}));
  EXPECT_EQ(pills[0].Brush.Color, clBlack);
  EXPECT_EQ(pills[1].Args, (V{10, 20, 110.5, 28.5, 4, 4}));
  EXPECT_EQ(pills[1].Brush.Color, clWhite);
  EXPECT_EQ(pills[2].Args, (V{10, 20, 110, 28, 4, 4}));
  EXPECT_EQ(pills[2].Brush.Color, 0xD17802);
  EXPECT_EQ(pills[3].Args, (V{10, 20, 10, 28, 4, 4})) << "an empty bar";
  EXPECT_EQ(pills[3].Brush.Color, 0x472901);
  auto thumb = Only(shapes, "Ellipse");
  ASSERT_EQ(thumb.size(), 3u);
  // The thumb's radius equals the track's full height of 8, so it sticks out by 4 above and below.
  // Its centre sits at the end of the bar: value 50 of 100 moves it from 10 to 60, and its box to
  // 52 up to 68.
  EXPECT_EQ(thumb[2].Args, (V{2, 16, 18, 32})) << "radius 8 about (10, 24)";
  EXPECT_EQ(thumb[2].Brush.Color, clWhite);
  s.Widget.SetValue(50);
  shapes = s.Paint();
  EXPECT_EQ(Only(shapes, "RoundRect")[3].Args, (V{10, 20, 60, 28, 4, 4}));
  EXPECT_EQ(Only(shapes, "Ellipse")[2].Args, (V{52, 16, 68, 32}));

  // Higher than wide: the picture turned about (Left + 10, Top + 10).
  TOnScreen<TDgrEveSlider> v;
  v.Widget.Width = 20, v.Widget.Height = 200;
  v.Widget.SetValue(25);
  int redraws = 0;
  // Set after the sizes and the value, so that it counts nothing but what follows. A painting that
  // changed the block to draw it lying down would show up here.
  v.Diagram.OnPaintRequest = [&](TatDiagram&) { ++redraws; };
  shapes = v.Paint();
  ASSERT_EQ(Only(shapes, "Rotate").size(), 1u);
  // The pivot is half the thickness from both edges. Turning the lying picture of 200 by 20 about
  // it lands exactly on the upright block of 20 by 200, with the start of the track at the top.
  EXPECT_EQ(Only(shapes, "Rotate")[0].Args, (V{90, 10, 10}));
  EXPECT_EQ(Only(shapes, "Save").size(), Only(shapes, "Restore").size());
  EXPECT_EQ(shapes.back().Op, "Restore");
  EXPECT_EQ(Only(shapes, "RoundRect")[2].Args, (V{0, 0, 200, 20, 10, 10})) << "200 long, 20 thick";
  // A quarter of the range on a track 200 long: 200 * 25 / 100 = 50. The coordinates are those
  // before the turn, so the length is still along x.
  EXPECT_EQ(Only(shapes, "RoundRect")[3].Args, (V{0, 0, 50, 20, 10, 10})) << "the bar from the top";
  EXPECT_EQ(Only(shapes, "Ellipse")[2].Args, (V{30, -10, 70, 30})) << "thumb radius 20";
  EXPECT_EQ(v.Widget.Width, 20);
  EXPECT_EQ(v.Widget.Height, 200);
  EXPECT_EQ(redraws, 0) << "painting asks for no redraw";
  // A square block is horizontal.
  v.Widget.Width = 50, v.Widget.Height = 50;
  // The turn is made when the height is greater than the width; equal sides do not count.
  EXPECT_TRUE(Only(v.Paint(), "Rotate").empty());
  // SetRange stores without a repaint, SetValue repaints; Range 0 leaves
  // the track alone.
  v.Widget.SetRange(0);
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(v.Widget.GetRange(), 0);
  v.Widget.SetValue(10);
  EXPECT_EQ(redraws, 1);
  shapes = v.Paint();
  // The three that remain are the track's two rims and its face; the bar would have been the
  // fourth.
  EXPECT_EQ(Only(shapes, "RoundRect").size(), 3u);
  EXPECT_TRUE(Only(shapes, "Ellipse").empty());
  // Flat: one track pill, the bar, the thumb without rims; pressed: PressColor.
  TOnScreen<TDgrEveSlider> flat;
  flat.Widget.SetFlat(true);
  flat.Press();
  shapes = flat.Paint();
  // One pill for the track and one for the bar, where the raised look has four. The thumb likewise
  // drops from three ellipses to one.
  EXPECT_EQ(Only(shapes, "RoundRect").size(), 2u);
  EXPECT_EQ(Only(shapes, "RoundRect")[0].Brush.Color, 0xFEC67A);
  EXPECT_EQ(Only(shapes, "Ellipse").size(), 1u);
}

TEST(FT8xxDialsAndAreas, ScrollBarThumbAndTrack) {
  TOnScreen<TDgrEveScrollBar> s;
  auto shapes = s.Paint();
  auto r = Only(shapes, "RoundRect");
  // Unlike the slider, the thumb is a rounded rectangle too, so both parts land in one list: 0 to
  // 2 are the track, 3 to 5 the thumb, with the face last in each group.
  ASSERT_EQ(r.size(), 3u + 3u);
  EXPECT_EQ(r[2].Args, (V{0, 0, 100, 8, 4, 4}));
  EXPECT_EQ(r[2].Brush.Color, 0xD17802);
  EXPECT_EQ(r[5].Args, (V{0, 0, 40, 8, 4, 4})) << "a thumb 40 long, corner ellipses 8 x 8";
  EXPECT_EQ(r[5].Brush.Color, clWhite);
  EXPECT_EQ(r[3].Brush.Color, clWhite);
  EXPECT_EQ(r[4].Brush.Color, clBlack);
  // The track is 100 long and the range is 100, so value and size can be read directly as units
  // along x. The thumb begins at the value and is size long, whatever lies beyond the track. The
  // corner radius is half the shorter side: 2.5 for a thumb of 5 by 8.
  const struct {
    double value;
    uint16_t size;
    V thumb;
  } cases[] = {
      {60, 40, {60, 0, 100, 8, 4, 4}},     // ends at the track's end
      {100, 40, {100, 0, 140, 8, 4, 4}},   // starts there, 40 beyond
      {0, 5, {0, 0, 5, 8, 2.5, 2.5}},      // 5 x 8 with 5 x 5 corners
      {-10, 40, {-10, 0, 30, 8, 4, 4}},    // not clamped
  };
  for (const auto& c : cases) {
    TOnScreen<TDgrEveScrollBar> b;
    b.Widget.SetValue(c.value);
    b.Widget.SetSize(c.size);
    EXPECT_EQ(Only(b.Paint(), "RoundRect").back().Args, c.thumb) << c.value << " " << c.size;
  }
  // 8 x 100: vertical from the top, the sizes untouched, no redraw.
  TOnScreen<TDgrEveScrollBar> v;
  v.Widget.Width = 8, v.Widget.Height = 100;
  int redraws = 0;
  v.Diagram.OnPaintRequest = [&](TatDiagram&) { ++redraws; };
  shapes = v.Paint();
  // Half the width of 8, as in the slider; the picture is laid out 100 long and 8 thick and then
  // turned.
  EXPECT_EQ(Only(shapes, "Rotate")[0].Args, (V{90, 4, 4}));
  EXPECT_EQ(Only(shapes, "RoundRect")[2].Args, (V{0, 0, 100, 8, 4, 4}));
  EXPECT_EQ(Only(shapes, "RoundRect")[5].Args, (V{0, 0, 40, 8, 4, 4}));
  EXPECT_EQ(v.Widget.Width, 8);
  EXPECT_EQ(v.Widget.Height, 100);
  EXPECT_EQ(redraws, 0);
  v.Widget.SetRange(50);
  EXPECT_EQ(redraws, 0) << "a new range shows at the next drawing";
  // Range 0: the track alone.
  v.Widget.SetRange(0);
  // Three pills are left, the track with its two rims; the thumb's three are gone.
  EXPECT_EQ(Only(v.Paint(), "RoundRect").size(), 3u);
  // Flat: no white or black edges; held down the track shows PressColor.
  TOnScreen<TDgrEveScrollBar> flat;
  flat.Widget.SetFlat(true);
  flat.Press();
  r = Only(flat.Paint(), "RoundRect");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Brush.Color, 0xFEC67A);
  EXPECT_EQ(r[1].Brush.Color, clWhite);
  // The outline: corner ellipses a quarter of the block wide and high.
  TDrawerPath path;
  s.Widget.BuildOutlinePath(path, s.Widget.DrawingRect());
  ASSERT_EQ(path.Figures.size(), 1u);
  // The path stores radii, not diameters. A quarter of 100 is 25 and gives 12.5; a quarter of 8 is
  // 2 and gives 1. The drawn track uses other corners, so the outline is not its exact edge.
  EXPECT_EQ(path.Figures[0].RadiusX, 12.5);
  EXPECT_EQ(path.Figures[0].RadiusY, 1);
}

// Values a file or an interface call may bring: no coordinate that is no
// finite number reaches the drawer (the recording drawer throws on one);
// the face or track stays, the rest is left out.
TEST(FT8xxDialsAndAreas, ValuesWithoutAPictureLeaveOutNeedleBarAndThumb) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (const double value : {nan, inf, -inf}) {
    SCOPED_TRACE(value);
    TOnScreen<TDgrEveDial> dial;
    dial.Widget.SetValue(value);
    // The shadow goes together with the marker, so not a single line is left.
    EXPECT_EQ(Only(dial.Paint(), "Line").size(), 0u);
    TOnScreen<TDgrEveGauge> gauge;
    gauge.Widget.SetValue(value);
    // 11 major and 40 minor ticks; they do not depend on the value and stay.
    EXPECT_EQ(Only(gauge.Paint(), "Line").size(), 51u) << "ticks without the needle";
    TOnScreen<TDgrEveSlider> slider;
    slider.Widget.SetValue(value);
    EXPECT_EQ(Only(slider.Paint(), "RoundRect").size(), 3u);
    TOnScreen<TDgrEveScrollBar> bar;
    bar.Widget.SetValue(value);
    EXPECT_EQ(Only(bar.Paint(), "RoundRect").size(), 3u);
  }
  TOnScreen<TDgrEveGauge> open;
  // Here the size itself is no finite number, so even the face has no rectangle that could be
  // drawn. The test asks for nothing but a painting that throws no exception.
  open.Widget.Width = nan;
  EXPECT_NO_THROW(open.Paint());
  TOnScreen<TDgrEveSlider> wide;
  wide.Widget.Width = inf;
  EXPECT_NO_THROW(wide.Paint());
}

// ---- gradient and sketch ----------------------------------------------------------

TEST(FT8xxDialsAndAreas, GradientShowsWhileItHasADirection) {
  TBoardGuard board(true);
  TOnScreen<TDgrEveGradient> s;
  EXPECT_EQ(s.Widget.Width, 50);
  EXPECT_EQ(s.Widget.Height, 25);
  auto paths = Only(s.Paint(), "Path");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].Brush.Mode, bmGradient);
  EXPECT_EQ(paths[0].Brush.Color, 0xD17802);
  EXPECT_EQ(paths[0].Brush.Color2, 0x472901);
  EXPECT_EQ(paths[0].Brush.Direction, grLeftTopRightBottom);
  // A pen transparency of 100 makes the line invisible, so the path shows its filling alone.
  EXPECT_EQ(paths[0].Pen.Transparency, 100) << "no outline";
  // On FT8xx the colours move the gradient's.
  s.Widget.SetColor(0x0000FF);
  s.Widget.SetColorTo(0x00FF00);
  EXPECT_EQ(s.Widget.GetGradientStartColor(), 0x0000FF);
  EXPECT_EQ(s.Widget.GetGradientEndColor(), 0x00FF00);
  EXPECT_EQ(s.Widget.SelColor, 0x0000FF);
  // The board changes while the widget exists: the colour setters ask for the controller at the
  // moment of the call and do not remember the one the widget was made for.
  board.SetFT8xx(false);
  s.Widget.SetColor(0xFF0000);
  s.Widget.SetColorTo(0xFFFF00);
  EXPECT_EQ(s.Widget.Color, 0xFF0000);
  EXPECT_EQ(s.Widget.GetColorTo(), 0xFFFF00);
  EXPECT_EQ(s.Widget.GetGradientStartColor(), 0x0000FF) << "another controller: only Color";
  EXPECT_EQ(s.Widget.GetGradientEndColor(), 0x00FF00);
  // Direction none hides it at the next drawing; a direction shows it
  // again, also after SetGradient(false).
  s.Widget.SetGradientDirection(grNone);
  EXPECT_TRUE(Only(s.Paint(), "Path").empty());
  // Asked after a painting on purpose, because the direction takes effect at the next drawing. For
  // the same reason the SetGradient(false) below does not last once a direction is set and the
  // widget is painted.
  EXPECT_FALSE(s.Widget.GetGradient());
  s.Widget.SetGradient(false);
  s.Widget.SetGradientDirection(grTopBottom);
  EXPECT_EQ(Only(s.Paint(), "Path").size(), 1u);
  EXPECT_TRUE(s.Widget.GetGradient());
  // The active flag is stored as "Acticve".
  s.Widget.SetActive(false);
  const std::string text = ComponentToObjectText(s.Widget, "\n");
  // The odd spelling is the row's name in the screen files. Correcting it in the class would
  // change what is written and would no longer match the rows already stored.
  EXPECT_NE(text.find("  Acticve = False\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(" Active "), std::string::npos);
}

TEST(FT8xxDialsAndAreas, SketchIsARectangle) {
  TBoardGuard board(false);
  TOnScreen<TDgrEveSketch> s;
  EXPECT_EQ(s.Widget.Width, 50);
  EXPECT_EQ(s.Widget.Height, 25);
  EXPECT_EQ(s.Widget.MinWidth, 1);
  EXPECT_EQ(s.Widget.MinHeight, 1);
  EXPECT_TRUE(s.Widget.Restrictions & (int64_t(1) << crNoRotation));
  s.Paint();
  // The whole log of a new sketch. The painting after the four setters has to repeat it line for
  // line, which proves that none of those properties has an effect on the picture.
  const auto reference = s.Drawer.Lines();
  auto paths = Only(Shapes(s.Drawer), "Path");
  ASSERT_EQ(paths.size(), 1u);
  // The four corners as x and y pairs, clockwise from the upper left.
  EXPECT_EQ(paths[0].Args, (V{0, 0, 50, 0, 50, 25, 0, 25}));
  EXPECT_EQ(paths[0].Brush.Mode, bmSolid);
  EXPECT_EQ(paths[0].Brush.Color, clSilver);
  EXPECT_EQ(paths[0].Pen.Color, clBlack);
  EXPECT_EQ(paths[0].Pen.Width, 1);
  s.Widget.SetDrawColor(0x00FF00);
  s.Widget.SetColorFormat(7);
  s.Widget.SetClear(true);
  s.Widget.SetEnabled(true);
  s.Paint();
  EXPECT_EQ(s.Drawer.Lines(), reference);
  EXPECT_EQ(s.Widget.GetColorFormat(), 7);
  // The back colour fills it; the gradient keeps its colours off FT8xx.
  s.Widget.SetBackColor(0x00FF00);
  s.Widget.SetColorTo(0x123456);
  EXPECT_EQ(Only(s.Paint(), "Path")[0].Brush.Color, 0x00FF00);
  // The same colour is set twice: without an FT8xx board the gradient's end stays silver, and
  // after the switch the same call moves it.
  EXPECT_EQ(s.Widget.GetGradientEndColor(), clSilver);
  board.SetFT8xx(true);
  s.Widget.SetColorTo(0x123456);
  EXPECT_EQ(s.Widget.GetGradientEndColor(), 0x123456);
  s.Widget.SetTransparent(true);
  paths = Only(s.Paint(), "Path");
  ASSERT_EQ(paths.size(), 1u);
  // Transparent clears the brush but still draws the path, so the number of paths stays at one.
  EXPECT_EQ(paths[0].Brush.Mode, bmClear) << "only the outline";
}

// ---- rows read back ---------------------------------------------------------------

TEST(FT8xxDialsAndAreas, RowsReadBack) {
  test::EnsureRegistered();
  TBoardGuard board(true);
  // Each widget, changed from its defaults, written and read back.
  TDgrEveDial dial;
  dial.SetValue(1234.5);
  dial.SetFlat(true);
  TDgrEveGauge gauge;
  gauge.SetMajor(7);
  gauge.SetRange(250);
  gauge.SetNoPTR(true);
  TDgrEveSlider slider;
  slider.SetThumbColor(0x00FF00);
  slider.SetValue(33.25);
  TDgrEveScrollBar bar;
  bar.SetSize(12);
  bar.SetPressColor(0x0000FF);
  TDgrEveGradient gradient;
  gradient.SetGradientDirection(grHorzInOut);
  gradient.SetStatic(true);
  TDgrEveSketch sketch;
  sketch.SetColorFormat(1);
  sketch.SetOnUp("SketchUp");
  // The element type is written out because the braces hold pointers to different classes, from
  // which no common type would be deduced.
  for (TComponent* w : std::initializer_list<TComponent*>{&dial, &gauge, &slider, &bar, &gradient, &sketch}) {
    SCOPED_TRACE(w->ClassName());
    const std::string text = ComponentToObjectText(*w, "\n");
    auto back = ObjectTextToComponent(text, CurrentWidgetClasses());
    ASSERT_EQ(back->ClassName(), w->ClassName());
    // Compares the text of the copy with the first text. A row that is lost or altered in reading
    // would come out with another value, without a check per property.
    EXPECT_EQ(ComponentToObjectText(*back, "\n"), text);
  }
  // The static flag set above changes the object type that is reported for the gradient.
  EXPECT_EQ(ObjTypeOfControl(&gradient), qb::designer::_otStaticEveGradient);
  // Radius last (dial) or after Width and Height (gauge): square blocks.
  for (const char* cls : {"TDgrEveDial", "TDgrEveGauge"}) {
    auto read = ObjectTextToComponent(std::string("object G: ") + cls +
                                          "\n  Width = 80.0\n  Height = 60.0\n  Radius = 50.0\nend\n",
                                      CurrentWidgetClasses());
    auto& b = dynamic_cast<TCustomDiagramBlock&>(*read);
    // Rows are applied in the order of the text, so the radius overrides 80 by 60 and makes both
    // sides 2 * 50.
    EXPECT_EQ(b.Width, 100) << cls;
    EXPECT_EQ(b.Height, 100) << cls;
  }
  auto read = ObjectTextToComponent("object G: TDgrEveGauge\n  Major = 300\nend\n", CurrentWidgetClasses());
  // The limit to one byte holds for a value that is read as well as for one set in code: 300
  // becomes 44.
  EXPECT_EQ(dynamic_cast<TDgrEveGauge&>(*read).GetMajor(), 44);
}

// The declared rows, in the order the screen files hold them.
TEST(FT8xxDialsAndAreas, RowsInStoredOrder) {
  const std::string sounds =
      " ToneUp ToneDown TonePress ToneClick PitchUp PitchDown PitchClick PitchPress VolumeUp VolumeDown VolumeClick"
      " VolumePress SoundUp SoundDown SoundClick SoundPress";
  const std::string handlers = " OnUp OnDown OnClick OnPress";
  const std::string start = "Tag Left Top Width Height";
  const struct {
    // The rows are read from the class information, so no widget has to be made and the controller
    // does not matter here.
    const TClassInfo& info;
    std::string rows;
  } cases[] = {
      {TDgrEveDial::StaticClassInfo(),
       start + " Brush SelBrush Color SelColor Pen Restrictions MinWidth MinHeight Transparent Shadow Cursor Layer"
               " LayerName Transparency ShowHint TextCells Hint Value Flat ColorTo PressColor PressColorTo"
               " PressColorEnabled" + handlers + sounds + " Active Visible Opacity Radius"},
      {TDgrEveGauge::StaticClassInfo(),
       start + " Radius Brush SelBrush Color Pen Restrictions MinWidth MinHeight Transparent Shadow Cursor Layer"
               " LayerName Transparency ShowHint Hint TextCells Major Minor Value Range TicksVisible Flat NoBG NoPTR"
               " ColorTo PressColor PressColorTo PressColorEnabled Static_" + handlers + sounds +
           " Visible Opacity Active"},
      {TDgrEveSlider::StaticClassInfo(),
       start + " Brush SelBrush Color SelColor Pen Restrictions MinWidth MinHeight Transparent Shadow Cursor Visible"
               " Active Layer LayerName Transparency ShowHint TextCells Hint GradientBackup Static_ Flat Value Range"
               " PressColorEnabled BackColor" + handlers + sounds + " ThumbColor ColorTo PressColor PressColorTo"},
      {TDgrEveScrollBar::StaticClassInfo(),
       start + " Brush SelBrush Color SelColor Pen Restrictions MinWidth MinHeight Transparent Shadow Cursor Layer"
               " LayerName Transparency ShowHint TextCells Hint GradientBackup Static_ Flat Value Range"
               " PressColorEnabled BackColor Size" + handlers + sounds +
           " ColorTo PressColor PressColorTo Visible Active"},
      {TDgrEveGradient::StaticClassInfo(),
       start + " Brush SelBrush Color SelColor Restrictions MinWidth MinHeight Shadow ShowHint TextCells Hint"
               " ParentShowHint Gradient Transparent Cursor StringData Visible Acticve Layer LayerName Transparency" +
           handlers + " GradientBackup ColorTo PressColor PressColorTo PressColorEnabled Static_" + sounds},
      {TDgrEveSketch::StaticClassInfo(),
       start + " GradientBackup ColorTo PressColor PressColorTo DrawColor ColorFormat PressColorEnabled Enabled Clear" +
           handlers + sounds + " Visible Active Pen Color Transparent Transparency Layer LayerName"},
  };
  for (const auto& c : cases) {
    std::string names;
    // Joins the names with single blanks into one text, so one comparison catches a missing, an
    // extra and a misplaced row. The order matters because later rows can override earlier ones,
    // as Radius does with Width and Height.
    for (const auto& p : c.info.Props) names += (names.empty() ? "" : " ") + p.Name;
    EXPECT_EQ(names, c.rows) << c.info.Name;
  }
}

// ---- older twins ------------------------------------------------------------------

TEST(FT8xxDialsAndAreas, OlderTwinsConvert) {
  TBoardGuard board(true);
  {
    TDgrEveDialOld old;
    old.Name = "D";
    old.Value = 4321;
    old.Flat = true;
    old.Static_ = true;
    old.SoundUp = "Start";
    old.SoundDown = "Stop";
    old.Shadow.Color = 0x00FF00;
    TDgrEveDial d;
    d.Assign(old);
    EXPECT_EQ(d.GetValue(), 4321);
    EXPECT_TRUE(d.GetFlat());
    // The twin's flag was set to true, so this shows that it is dropped and not that it was
    // missing. The slider and the scroll bar below drop it as well, while the gradient keeps it.
    EXPECT_FALSE(d.StaticFlag()) << "the dial has no static flag";
    // "Start" is renamed to "Play" and "Stop" stays. The click sound was not set in the twin and
    // comes out as "None".
    EXPECT_EQ(d.SoundUp, "Play");
    EXPECT_EQ(d.SoundDown, "Stop");
    EXPECT_EQ(d.SoundClick, "None");
    EXPECT_EQ(d.GetPressColor(), 0x00FF00);
    EXPECT_TRUE(d.GetVisible());
  }
  {
    TDgrEveGaugeOld old;
    old.Shadow.VOffset = 2;
    old.MajorTick = 8;
    old.Range = 500;
    TDgrEveGauge g;
    g.Assign(old);
    // The offset of 2 is neither zero nor the 1 that stands for visible, so the gauge comes out
    // hidden.
    EXPECT_FALSE(g.GetVisible());
    EXPECT_EQ(g.GetMajor(), 8);
    EXPECT_EQ(g.GetRange(), 500);
  }
  {
    TDgrEveSliderOld old;
    old.Static_ = true;
    old.ThumbColor = 0x00FF00;
    old.BackColor = 0x0000FF;
    old.Range = 7;
    TDgrEveSlider s;
    s.Assign(old);
    EXPECT_FALSE(s.StaticFlag());
    EXPECT_EQ(s.GetThumbColor(), 0x00FF00);
    EXPECT_EQ(s.GetBackColor(), 0x0000FF);
    EXPECT_EQ(s.GetRange(), 7);
  }
  {
    TDgrEveScrollBarOld old;
    old.Shadow.Color = 0x0000FF;
    old.Static_ = true;
    old.Size = 9;
    TDgrEveScrollBar b;
    b.Assign(old);
    EXPECT_EQ(b.GetPressColor(), 0x0000FF);
    EXPECT_FALSE(b.StaticFlag());
    EXPECT_EQ(b.GetSize(), 9);
  }
  {
    TDgrEveGradientOld old;
    old.Gradient.Direction = grVertOutIn;
    old.Gradient.StartColor = 0x010203;
    old.Static_ = true;
    old.OnUp = "Up";
    old.Shadow.Color = 0x0000FF;
    TDgrEveGradient g;
    g.Assign(old);
    EXPECT_EQ(g.GetGradientDirection(), grVertOutIn);
    EXPECT_EQ(g.GetGradientStartColor(), 0x010203);
    EXPECT_TRUE(g.GetStatic());
    EXPECT_EQ(g.GetOnUp(), "Up");
    EXPECT_EQ(g.GetPressColor(), 0x0000FF);
  }
  {
    TDgrEveSketchOld old;
    old.Shadow.VOffset = 0;
    old.Shadow.Color = 0x0000FF;
    old.ColorFormat = 1;
    old.Enabled = true;
    TDgrEveSketch s;
    s.Assign(old);
    EXPECT_FALSE(s.GetVisible());
    for (const std::string& sound : {s.SoundUp, s.SoundDown, s.SoundClick, s.SoundPress}) EXPECT_EQ(sound, "None");
    // The sketch differs from the dial, the scroll bar and the gradient above, which take their
    // press colour from the twin's shadow colour.
    EXPECT_EQ(s.GetPressColor(), 0xE2E2E2) << "whatever the twin held";
    EXPECT_EQ(s.GetColorFormat(), 1);
    EXPECT_TRUE(s.GetEnabled());
  }
  // Anything else is refused.
  TDgrEveDial dial;
  TDgrEveGauge gauge;
  // Assign accepts the older twin but not another current widget, even one as closely related as
  // the gauge; it throws instead of copying a part.
  EXPECT_THROW(dial.Assign(gauge), EConvertError);
  // The import road: a scratch screen of the six twins.
  test::EnsureRegistered();
  TatDiagram scratch, screen;
  scratch.AddControl(std::make_unique<TDgrEveDialOld>());
  scratch.AddControl(std::make_unique<TDgrEveGaugeOld>());
  scratch.AddControl(std::make_unique<TDgrEveSliderOld>());
  scratch.AddControl(std::make_unique<TDgrEveScrollBarOld>());
  scratch.AddControl(std::make_unique<TDgrEveGradientOld>());
  scratch.AddControl(std::make_unique<TDgrEveSketchOld>());
  // An empty list means that a successor was found for all six twins.
  EXPECT_TRUE(ConvertLegacyBlocks(scratch, screen, 17).empty());
  ASSERT_EQ(screen.ControlCount(), 6u);
  // The order of the scratch screen is kept, so the sketch, added last, is last again.
  EXPECT_EQ(screen.Controls(5)->ClassName(), "TDgrEveSketch");
}

}  // namespace
}  // namespace test_ft_dials_areas
}  // namespace qb::widgets
