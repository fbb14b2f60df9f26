// The captionless widgets' setters, their layout step and what they draw,
// recorded by the recording drawer (which refuses any coordinate that is no
// finite number): boxes, circles, the FT8xx clock and the audio block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_audio.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/dgr_circle.h"
#include "designer/widgets/dgr_clock.h"
#include "designer/widgets/legacy/dgr_box_old.h"
#include "designer/widgets/legacy/dgr_circle_old.h"
#include "designer/widgets/legacy/dgr_clock_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_shapes_behaviour {
namespace {

using test::TBoardGuard;
using test::TTableMeasurer;

// A drawing call with the pen and brush in force when it was made.
struct TShape {
  std::string Op;
  // The numbers as the drawer recorded them, so their meaning depends on Op: left, top, right,
  // bottom for an Ellipse, the same plus two corner radii for a RoundRect, both ends for a Line,
  // and x, y pairs for a polygon Path.
  std::vector<double> Args;
  // Pen and Brush are copies taken at the moment of the call, so a later SetPen or SetBrush does
  // not change a shape already listed.
  TDrawerPen Pen;
  TDrawerBrush Brush;
  // What the recorder notes in words beside the numbers, for example "polygon" or "ellipse" for a
  // Path, or the byte count for a Picture.
  std::string Text;
};

// Replays the recorded calls in order and carries along the pen and brush last set, so that each
// drawing call can be checked together with the look it was drawn in. The order of the result is
// the painting order, which the index checks below rely on.
std::vector<TShape> Shapes(const TRecordingDrawer& d) {
  std::vector<TShape> out;
  TDrawerPen pen;
  TDrawerBrush brush;
  for (const auto& call : d.Calls()) {
    if (call.Op == "SetPen") {
      // The positions follow the recorder's SetPen arguments: width, colour, transparency, style.
      // A change of that order in the recorder has to be made here too.
      pen.Width = call.Args[0], pen.Color = TColor(call.Args[1]), pen.Transparency = int(call.Args[2]);
      pen.Style = TPenStyle(call.Args[3]);
    } else if (call.Op == "SetBrush") {
      brush.Color = TColor(call.Args[0]), brush.Color2 = TColor(call.Args[1]);
      brush.Mode = TDrawerBrushMode(call.Args[2]), brush.Direction = TGradientDirection(call.Args[3]);
      brush.Transparency = int(call.Args[4]);
    } else if (call.Op != "SetView" && call.Op != "Save" && call.Op != "Restore") {
      // View changes, Save and Restore draw nothing and are left out, so a count of shapes is a
      // count of things drawn. Restore does not bring back an earlier pen or brush here: the last
      // ones set stay in force.
      out.push_back({call.Op, call.Args, pen, brush, call.Text});
    }
  }
  return out;
}

// Picks the calls of one kind and keeps their painting order, so index 0 is the first one drawn
// and back() the last.
std::vector<TShape> Only(const std::vector<TShape>& shapes, const std::string& op) {
  std::vector<TShape> out;
  for (const auto& s : shapes)
    if (s.Op == op) out.push_back(s);
  return out;
}

// A widget on a screen of its own, painted by the recording drawer.
template <class W>
struct TOnScreen {
  // Declared before Widget because members are initialised in this order, and Widget is bound to
  // the block that Diagram takes over.
  TatDiagram Diagram;
  W& Widget;
  TRecordingDrawer Drawer;
  TTableMeasurer Measurer;
  // The diagram is handed ownership of the new block, and Widget is only a reference to it, valid
  // as long as this object lives. The controller is read when the widget is made, so a test that
  // needs a certain one sets up its TBoardGuard first.
  TOnScreen() : Widget(static_cast<W&>(Diagram.AddControl(std::make_unique<W>()))) {}
  std::vector<TShape> Paint() {
    // Without the Clear a second Paint would return the calls of the first one as well, and the
    // tests that paint, change a setting and paint again would count both.
    Drawer.Clear();
    Diagram.Paint(Drawer, Measurer);
    return Shapes(Drawer);
  }
  // Brings about the pressed look through the diagram, by selecting the widget and marking the
  // diagram as moving. It only changes state: call it before Paint.
  void Press() {
    Diagram.Select(&Widget);
    Diagram.SetMoving(true);
  }
};

TEST(WidgetShapesBehaviour, SettersThatRedrawAndThoseThatOnlyStore) {
  TBoardGuard board(false);
  TDgrBox box;
  TDgrBoxRound round;
  TDgrCircle circle;
  TDgrEveClock clock;
  // One counter serves all four widgets. It can be shared because each case sets it back to 0 and
  // then calls a single setter.
  int redraws = 0;
  for (TCustomDiagramBlock* b : std::initializer_list<TCustomDiagramBlock*>{&box, &round, &circle, &clock})
    b->OnRedraw = [&](TCustomDiagramBlock&) { ++redraws; };
  // Each row names a setter call and whether it must report a redraw. The rows run in order on the
  // same four widgets, so a value set by one row is still there for the rows after it.
  const struct {
    const char* what;
    std::function<void()> set;
    bool redraws;
  } cases[] = {
      {"box PropertySet", [&] { box.SetPropertySet({}); }, true},
      {"box Color", [&] { box.SetColor(1); }, true},
      {"box Opacity", [&] { box.SetOpacity(40); }, true},
      {"box ColorTo", [&] { box.SetColorTo(1); }, false},
      {"box PressColor", [&] { box.SetPressColor(1); }, false},
      {"box PressColorEnabled", [&] { box.SetPressColorEnabled(false); }, false},
      {"box Static", [&] { box.SetStatic(true); }, false},
      {"box Visible", [&] { box.SetVisible(false); }, false},
      {"box Active", [&] { box.SetActive(false); }, false},
      {"box SoundUp", [&] { box.SetSoundUp("Play"); }, false},
      {"box Width", [&] { box.SetWidth(60); }, true},
      {"rounded CornerRadius", [&] { round.SetCornerRadius(3); }, true},  // even the same value
      {"rounded SetRounded", [&] { round.SetRounded(false); }, false},
      {"rounded ColorTo", [&] { round.SetColorTo(1); }, false},
      {"circle Radius", [&] { circle.SetRadius(20); }, true},
      {"circle PropertySet", [&] { circle.SetPropertySet({}); }, true},
      {"circle PressColorTo", [&] { circle.SetPressColorTo(1); }, false},
      {"clock Hour", [&] { clock.SetHour(2); }, true},
      {"clock Minute", [&] { clock.SetMinute(2); }, true},
      {"clock Second", [&] { clock.SetSecond(2); }, true},
      {"clock Flat", [&] { clock.SetFlat(true); }, true},
      {"clock NoBG", [&] { clock.SetNoBG(true); }, true},
      {"clock TicksVisible", [&] { clock.SetTicksVisible(false); }, true},
      {"clock SecondVisible", [&] { clock.SetSecondVisible(false); }, true},
      {"clock HourMinuteVisible", [&] { clock.SetHourMinuteVisible(false); }, true},
      {"clock MiliSecond", [&] { clock.SetMiliSecond(9); }, false},
      {"clock PropertySet", [&] { clock.SetPropertySet({}); }, false},
      {"clock PressColor", [&] { clock.SetPressColor(1); }, false},
      {"clock GradientBackup", [&] { clock.SetGradientBackup(true); }, false},
  };
  for (const auto& c : cases) {
    redraws = 0;
    c.set();
    // Only whether a redraw was reported is checked, not how many: a setter may report more than
    // one.
    EXPECT_EQ(redraws > 0, c.redraws) << c.what;
  }
  EXPECT_FALSE(clock.GetGradientBackup()) << "the clock has none";
  // The SetRounded(false) of the table above had no effect: a rounded box goes on reporting true.
  EXPECT_TRUE(round.GetRounded());
}

// The brush's colour moves the gradient's start colour (and ColorTo its
// end colour) only on a box made for an FT8xx board; every one of them
// but the clock moves the selection colour.
TEST(WidgetShapesBehaviour, ColourSettersFollowTheControllerAtCreation) {
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx);
    // Has to come before the widgets, whose constructors take the controller from the board. Moved
    // below them, both rounds of the loop would test the same kind of widget.
    TBoardGuard board(ft8xx);
    TDgrBox box;
    TDgrBoxRound round;
    TDgrCircle circle;
    TDgrEveClock clock;
    for (IOvBrushProperty* b : std::initializer_list<IOvBrushProperty*>{&box, &round, &circle, &clock}) {
      // Different values for the two colours, so that a setter writing the other's field shows up
      // in the getters below.
      b->SetColorTo(0x123456);
      b->SetColor(0x654321);
      EXPECT_EQ(b->GetColor(), 0x654321);
      EXPECT_EQ(b->GetColorTo(), 0x123456);
    }
    // On FT8xx the box's gradient follows both setters, 0x654321 at the start and 0x123456 at the
    // end. Elsewhere it keeps the white and silver it was made with, although GetColor and
    // GetColorTo return the new values.
    EXPECT_EQ(box.Gradient.StartColor, ft8xx ? 0x654321 : clWhite);
    EXPECT_EQ(box.Gradient.EndColor, ft8xx ? 0x123456 : clSilver);
    for (TCustomDiagramBlock* b : std::initializer_list<TCustomDiagramBlock*>{&round, &circle, &clock}) {
      EXPECT_EQ(b->Gradient.StartColor, clWhite) << b->ClassName();
      EXPECT_EQ(b->Gradient.EndColor, clSilver) << b->ClassName();
    }
    for (TCustomDiagramBlock* b : std::initializer_list<TCustomDiagramBlock*>{&box, &round, &circle})
      EXPECT_EQ(b->SelColor, 0x654321) << b->ClassName();
    EXPECT_EQ(clock.SelColor, clHighlight) << "the clock's selection colour stays";
  }
}

TEST(WidgetShapesBehaviour, RoundedBoxGrowsToItsCornersInTheLayoutStep) {
  TBoardGuard board(false);
  // The least side is 2 x radius + 4. Radius 20 gives 44, so a height of 25 grows to 44 while a
  // width of 50 stays; radius 0 still gives 4, which lifts a block of 2 by 2 to 4 by 4.
  const struct {
    int radius;
    double width, height;
    int least;
    double widthAfter, heightAfter;
  } cases[] = {
      {20, 50, 25, 44, 50, 44},
      {3, 50, 25, 10, 50, 25},
      {23, 50, 25, 50, 50, 50},  // equal to the least size: taken all the same
      {0, 2, 2, 4, 4, 4},
  };
  for (const auto& c : cases) {
    TOnScreen<TDgrBoxRound> s;
    TDgrBoxRound& b = s.Widget;
    b.Width = c.width, b.Height = c.height;
    b.SetCornerRadius(c.radius);
    EXPECT_EQ(b.GetCornerRadius(), c.radius) << "unchanged until the layout";
    EXPECT_EQ(b.Width, c.width);
    // Painting runs the layout step first, so the least size and the grown size are there both for
    // the checks on the block and in the rectangle drawn.
    const auto shapes = s.Paint();
    EXPECT_EQ(b.MinWidth, c.least) << c.radius;
    EXPECT_EQ(b.MinHeight, c.least) << c.radius;
    EXPECT_EQ(b.Width, c.widthAfter) << c.radius;
    EXPECT_EQ(b.Height, c.heightAfter) << c.radius;
    EXPECT_EQ(b.GetCornerRadius(), c.radius);
    const auto rects = Only(shapes, "RoundRect");
    ASSERT_EQ(rects.size(), 1u);
    // The radius is drawn as it was set: the layout makes the block fit the corners and does not
    // shrink the corners to fit the block.
    EXPECT_EQ(rects[0].Args, (std::vector<double>{0, 0, c.widthAfter, c.heightAfter, double(c.radius), double(c.radius)}));
  }
}

TEST(WidgetShapesBehaviour, RoundedBoxDrawsOneRoundedRectangle) {
  // Each row gives the controller and switches on one side and the brush expected on the other.
  // Transparent wins over the gradient, and the gradient wins over the pressed colour.
  const struct {
    const char* what;
    bool ft8xx, transparent, gradient, pressed;
    TDrawerBrushMode mode;
    TColor first, second;
  } cases[] = {
      {"gradient", false, false, true, false, bmGradient, clWhite, clSilver},
      {"gradient pressed: the gradient all the same", false, false, true, true, bmGradient, clWhite, clSilver},
      {"solid on FT8xx", true, false, false, false, bmSolid, clSilver, clSilver},
      {"pressed", true, false, false, true, bmSolid, 0xE2E2E2, 0xE2E2E2},
      {"transparent: the outline only, also with the gradient on", false, true, true, false, bmClear, clSilver, clSilver},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBoardGuard board(c.ft8xx);
    TOnScreen<TDgrBoxRound> s;
    TDgrBoxRound& b = s.Widget;
    b.Left = 5, b.Top = 6;
    b.Transparent = c.transparent;
    // Set on the widget itself after it is made, so the row decides about the gradient and not the
    // default for the controller.
    b.Gradient.Visible = c.gradient;
    b.Transparency = 20;
    b.SetPressColorEnabled(false);  // not asked
    if (c.pressed) s.Press();
    const auto shapes = s.Paint();
    ASSERT_EQ(shapes.size(), 1u) << "no shadow, no picture, no text";
    const TShape& r = shapes[0];
    EXPECT_EQ(r.Op, "RoundRect");
    // Left 5 and Top 6 plus the new block's 50 by 25 give the right edge 55 and the bottom 31; the
    // last two numbers are the corner radius of a new block, 3.
    EXPECT_EQ(r.Args, (std::vector<double>{5, 6, 55, 31, 3, 3}));
    EXPECT_EQ(r.Brush.Mode, c.mode);
    EXPECT_EQ(r.Brush.Color, c.first);
    EXPECT_EQ(r.Brush.Color2, c.second);
    // The block's one Transparency of 20 reaches both the fill here and the outline below.
    EXPECT_EQ(r.Brush.Transparency, 20);
    EXPECT_EQ(r.Pen.Color, clBlack);
    EXPECT_EQ(r.Pen.Width, 1);
    EXPECT_EQ(r.Pen.Transparency, 20);
  }
  TBoardGuard board(false);
  TOnScreen<TDgrBoxRound> s;
  s.Widget.Pen.Style = psClear;
  EXPECT_EQ(s.Paint()[0].Pen.Transparency, 100) << "a clear pen draws no outline";
  TDrawerPath path;
  // Asks for the outline without painting. It must be the same rounded figure as the one drawn,
  // radius included, and not the plain rectangle.
  s.Widget.BuildOutlinePath(path, s.Widget.DrawingRect());
  ASSERT_EQ(path.Figures.size(), 1u);
  EXPECT_EQ(path.Figures[0].Kind, TDrawerPath::pkRoundRect);
  EXPECT_EQ(path.Figures[0].RadiusX, 3);
}

TEST(WidgetShapesBehaviour, BoxFillsItsRectangleInColourOrPressColour) {
  // The rows leave PressColorEnabled off throughout, so the pressed row shows that the pressed
  // colour does not depend on that switch.
  const struct {
    const char* what;
    bool ft8xx, gradient, transparent, pressed;
    TDrawerBrushMode mode;
    TColor first;
  } cases[] = {
      {"solid", true, false, false, false, bmSolid, clSilver},
      {"pressed, PressColorEnabled off", true, false, false, true, bmSolid, 0xE2E2E2},
      {"gradient", false, true, false, false, bmGradient, clWhite},
      {"transparent", true, false, true, false, bmClear, clSilver},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBoardGuard board(c.ft8xx);
    TOnScreen<TDgrBox> s;
    TDgrBox& b = s.Widget;
    b.Left = 10, b.Top = 20;
    b.Gradient.Visible = c.gradient;
    b.Transparent = c.transparent;
    b.SetPressColorEnabled(false);
    if (c.pressed) s.Press();
    // The plain box is drawn as an outline path, unlike the rounded one, so the other calls are
    // filtered out by kind.
    const auto paths = Only(s.Paint(), "Path");
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].Text, "polygon");
    // The four corners as x, y pairs, clockwise from the top left: 10 + 50 = 60 across and 20 + 25
    // = 45 down.
    EXPECT_EQ(paths[0].Args, (std::vector<double>{10, 20, 60, 20, 60, 45, 10, 45}));
    EXPECT_EQ(paths[0].Brush.Mode, c.mode);
    EXPECT_EQ(paths[0].Brush.Color, c.first);
    EXPECT_EQ(b.SelColor, b.Color) << "the layout step";
  }
}

TEST(WidgetShapesBehaviour, CircleRadiusIsHalfTheWidth) {
  test::EnsureRegistered();
  TBoardGuard board(false);
  TDgrCircle c;
  // Half of a width of 51. The radius is a fraction here, so comparing or storing it as an integer
  // would lose the half.
  EXPECT_EQ(c.GetRadius(), 25.5);
  c.SetRadius(20);
  EXPECT_EQ(c.Width, 40);
  EXPECT_EQ(c.Height, 40);
  c.Width = 60, c.Height = 40;
  // The radius is worked out from the width alone, 60 / 2, and the height has no say. Setting a
  // radius, on the other hand, writes both sides.
  EXPECT_EQ(c.GetRadius(), 30) << "60 wide, 40 high";
  EXPECT_EQ(GetPropValue(c, "Radius").Float, 30);
  // Radius comes after Width and Height: a screen text makes it square.
  const struct {
    const char* cls;
    const char* rows;
    double side;
  } texts[] = {
      {"TDgrCircle", "  Width = 60.0\n  Height = 40.0\n  Radius = 30.0\n", 60},
      {"TDgrCircle", "  Width = 60.0\n  Height = 60.0\n  Radius = 30.0\n", 60},
      {"TDgrEveClock", "  Width = 80.0\n  Height = 60.0\n  Radius = 30.0\n", 60},
  };
  // The rows are applied in the order of the text, so Radius, read last, overrides the sides
  // before it: 80 by 60 with a radius of 30 ends as 60 by 60. A Radius row placed ahead of Width
  // and Height would leave the block oblong.
  for (const auto& t : texts) {
    auto read = ObjectTextToComponent(std::string("object W: ") + t.cls + "\n" + t.rows + "end\n", ClassRegistry());
    auto& block = dynamic_cast<TCustomDiagramBlock&>(*read);
    EXPECT_EQ(block.Width, t.side) << t.cls << t.rows;
    EXPECT_EQ(block.Height, t.side) << t.cls << t.rows;
  }
}

// A zero is written when the class's constructor gives another value: the
// older blocks start with a shadow offset of 1 (their visible mark), so an
// offset of 0 must be written to come back as 0.
TEST(WidgetShapesBehaviour, AZeroTheConstructorDoesNotGiveSurvivesARoundTrip) {
  // The registry can only make a block by its class name, here and while reading the text, once
  // the widget classes are registered.
  test::EnsureRegistered();
  TBoardGuard board(false);
  for (const char* cls : {"TDgrBoxOld", "TDgrBoxRoundOld", "TDgrCircleOld", "TDgrEveClockOld"}) {
    SCOPED_TRACE(cls);
    auto made = ClassRegistry().Create(cls);
    auto& block = dynamic_cast<TCustomDiagramBlock&>(*made);
    // Kept from before the loop changes it, so that a failure tells which value an omitted row
    // would have come back as.
    const double start = block.Shadow.VOffset;
    for (double offset : {0.0, 1.0, 3.0}) {
      block.Shadow.VOffset = offset;
      // Reading makes a fresh block that starts with the constructor's offset. A 0 left out of the
      // text would therefore come back as that starting value and not as 0.
      auto read = ObjectTextToComponent(ComponentToObjectText(block), ClassRegistry());
      EXPECT_EQ(dynamic_cast<TCustomDiagramBlock&>(*read).Shadow.VOffset, offset) << "starting at " << start;
    }
  }
}

TEST(WidgetShapesBehaviour, CircleIsAnEllipseOverTheBlock) {
  const struct {
    const char* what;
    bool ft8xx, pressed;
    TDrawerBrushMode mode;
    TColor first, second;
  } cases[] = {
      {"generic: the gradient", false, false, bmGradient, clWhite, clSilver},
      {"FT8xx: Color", true, false, bmSolid, clSilver, clSilver},
      {"FT8xx pressed: PressColor", true, true, bmSolid, 0xE2E2E2, 0xE2E2E2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBoardGuard board(c.ft8xx);
    TOnScreen<TDgrCircle> s;
    s.Widget.Left = 4, s.Widget.Top = 2;
    // Switched off to show that the pressed colour appears all the same in the FT8xx pressed row.
    s.Widget.SetPressColorEnabled(false);
    if (c.pressed) s.Press();
    const auto paths = Only(s.Paint(), "Path");
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].Text, "ellipse");
    // The bounds of the ellipse: 4 + 51 = 55 and 2 + 51 = 53, the whole width and height of a new
    // circle with radius 25.5.
    EXPECT_EQ(paths[0].Args, (std::vector<double>{4, 2, 55, 53}));
    EXPECT_EQ(paths[0].Brush.Mode, c.mode);
    EXPECT_EQ(paths[0].Brush.Color, c.first);
    EXPECT_EQ(paths[0].Brush.Color2, c.second);
    EXPECT_EQ(paths[0].Pen.Color, clBlack);
  }
}

// The new clock at (0, 0): centre (35, 35), r = 35.
TEST(WidgetShapesBehaviour, ClockGeometry) {
  TOnScreen<TDgrEveClock> s;
  const auto shapes = s.Paint();
  // The ellipses lie in painting order: 0 to 2 are the face, 3 to 15 the ticks and 16 to 21 the
  // caps of the hands. All indexes below build on this.
  const auto ellipses = Only(shapes, "Ellipse");
  // Three face discs, thirteen ticks, two caps for each of three hands.
  ASSERT_EQ(ellipses.size(), 3u + 13u + 6u);
  // The black disc reaches half a pixel further to the top left and the white one after it half a
  // pixel further to the bottom right. The coloured face comes last and covers both but for those
  // rims, so the order matters.
  EXPECT_EQ(ellipses[0].Args, (std::vector<double>{-0.5, -0.5, 70, 70}));
  EXPECT_EQ(ellipses[0].Brush.Color, clBlack);
  EXPECT_EQ(ellipses[1].Args, (std::vector<double>{0, 0, 70.5, 70.5}));
  EXPECT_EQ(ellipses[1].Brush.Color, clWhite);
  EXPECT_EQ(ellipses[2].Args, (std::vector<double>{0, 0, 70, 70}));
  EXPECT_EQ(ellipses[2].Brush.Color, 0xD17802);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ellipses[i].Brush.Mode, bmSolid);
    EXPECT_EQ(ellipses[i].Pen.Width, 0);
    EXPECT_EQ(ellipses[i].Pen.Transparency, 100) << "the face has no outline";
  }
  // Tick discs of radius 1.3671875 on radius 27.34375, every 30 degrees from
  // twelve o'clock, in the pen colour; the thirteenth on the first.
  for (size_t i = 0; i < 13; ++i) {
    const auto& a = ellipses[3 + i].Args;
    // The recorder gives bounds, so the middle of each tick is taken from its opposite edges, and
    // the radius is then the right or bottom edge less that middle.
    const double x = (a[0] + a[2]) / 2, y = (a[1] + a[3]) / 2;
    EXPECT_DOUBLE_EQ(a[2] - x, 1.3671875) << i;
    EXPECT_DOUBLE_EQ(a[3] - y, 1.3671875) << i;
    EXPECT_NEAR(std::hypot(x - 35, y - 35), 27.34375, 1e-12) << i;
    // The arguments are turned round on purpose: with y growing downwards, atan2(x - 35, 35 - y)
    // is 0 at twelve o'clock and grows clockwise, as on a clock.
    const double angle = std::atan2(x - 35, 35 - y) * 180 / M_PI;
    // The remainder takes out whole turns. Tick 9 comes out of atan2 as -90 where 270 is expected,
    // a difference of -360, which folds to 0; tick 12 at 360 degrees does the same against 0.
    EXPECT_NEAR(std::remainder(angle - 30.0 * double(i), 360), 0, 1e-9) << i;
    EXPECT_EQ(ellipses[3 + i].Brush.Color, clBlack);
  }
  for (size_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(ellipses[15].Args[k], ellipses[3].Args[k]);
  EXPECT_NEAR(ellipses[3].Args[0], 35 - 1.3671875, 1e-12);
  EXPECT_NEAR(ellipses[3].Args[1], 35 - 27.34375 - 1.3671875, 1e-12);
  // The hands: second, minute, then hour (drawn last), from the unrounded
  // centre to whole-number tips, each line's width r times its factor.
  const auto lines = Only(shapes, "Line");
  ASSERT_EQ(lines.size(), 3u);
  // The tips show 30 seconds (straight down), 15 minutes (to the right) and a quarter past one.
  // The hour hand stands at 30 + 7.5 = 37.5 degrees with a length of 13.671875, so its tip is 8.3
  // right and 10.8 up, rounded to 8 and 11: (43, 24). The widths are 35 times 0.0234375, 0.0703125
  // and 0.09375.
  const struct {
    double x, y, width;
  } hands[] = {{35, 62, 0.8203125}, {56, 35, 2.4609375}, {43, 24, 3.28125}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].Args, (std::vector<double>{35, 35, hands[i].x, hands[i].y})) << i;
    EXPECT_EQ(lines[i].Pen.Width, hands[i].width) << i;
    EXPECT_EQ(lines[i].Pen.Color, clBlack);
    EXPECT_EQ(lines[i].Pen.Transparency, 0);
    // A cap's radius is half the line's width, so the discs round off both ends of the hand
    // exactly.
    const double h = hands[i].width / 2;
    // Each hand adds two ellipses after the sixteen of face and ticks, first the tip and then the
    // centre: hand 0 has 16 and 17, hand 2 has 20 and 21.
    const auto& tipCap = ellipses[16 + 2 * i];
    const auto& centreCap = ellipses[17 + 2 * i];
    EXPECT_EQ(tipCap.Args, (std::vector<double>{hands[i].x - h, hands[i].y - h, hands[i].x + h, hands[i].y + h})) << i;
    EXPECT_EQ(centreCap.Args, (std::vector<double>{35 - h, 35 - h, 35 + h, 35 + h})) << i;
    EXPECT_EQ(tipCap.Pen.Transparency, 100);
    EXPECT_EQ(tipCap.Brush.Color, clBlack);
  }
  EXPECT_EQ(shapes.back().Op, "Ellipse");
  // A hand is a line followed by its two caps, so the last line stands third from the end.
  EXPECT_EQ(shapes[shapes.size() - 3].Op, "Line") << "the hour hand is drawn last";
  EXPECT_EQ(shapes[shapes.size() - 3].Args, (std::vector<double>{35, 35, 43, 24}));
}

TEST(WidgetShapesBehaviour, ClockSwitchesAndTime) {
  // How many face discs, ticks and hands each switch leaves, and the brush of the face. Caps have
  // no column, as their number follows from the hands.
  struct TCase {
    const char* what;
    std::function<void(TDgrEveClock&)> set;
    size_t faces, ticks, lines;
    TDrawerBrushMode faceMode;
  };
  const TCase cases[] = {
      {"flat: one disc", [](TDgrEveClock& c) { c.SetFlat(true); }, 1, 13, 3, bmSolid},
      {"no background: a clear face", [](TDgrEveClock& c) { c.SetNoBG(true); }, 3, 13, 3, bmClear},
      {"no second hand", [](TDgrEveClock& c) { c.SetSecondVisible(false); }, 3, 13, 2, bmSolid},
      {"no hour and minute hands", [](TDgrEveClock& c) { c.SetHourMinuteVisible(false); }, 3, 13, 1, bmSolid},
      {"no ticks", [](TDgrEveClock& c) { c.SetTicksVisible(false); }, 3, 0, 3, bmSolid},
      {"milliseconds change nothing", [](TDgrEveClock& c) { c.SetMiliSecond(200); }, 3, 13, 3, bmSolid},
      {"a clear pen draws the same", [](TDgrEveClock& c) { c.SetPenStyle(psClear); }, 3, 13, 3, bmSolid},
  };
  TOnScreen<TDgrEveClock> plain;
  // The untouched clock, against which the settings that must not change the drawing are compared
  // call by call.
  const auto reference = plain.Paint();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TOnScreen<TDgrEveClock> s;
    c.set(s.Widget);
    const auto shapes = s.Paint();
    const auto ellipses = Only(shapes, "Ellipse");
    // Every hand brings two caps. Without the second hand that makes 3 + 13 + 2 x 2 = 20 ellipses.
    ASSERT_EQ(ellipses.size(), c.faces + c.ticks + 2 * Only(shapes, "Line").size());
    EXPECT_EQ(Only(shapes, "Line").size(), c.lines);
    for (size_t i = 0; i < c.faces; ++i) EXPECT_EQ(ellipses[i].Brush.Mode, c.faceMode);
    // The face proper is the last of its discs: index 2 as a rule, index 0 when the flat clock
    // leaves out the two rims.
    EXPECT_EQ(ellipses[c.faces - 1].Args, (std::vector<double>{0, 0, 70, 70}));
    // The rows to compare with the reference are found by how their text begins, so those two
    // descriptions must keep their first words or the comparison is skipped.
    if (std::string(c.what).rfind("milli", 0) == 0 || std::string(c.what).rfind("a clear", 0) == 0) {
      ASSERT_EQ(shapes.size(), reference.size());
      for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(shapes[i].Args, reference[i].Args) << i;
        EXPECT_EQ(shapes[i].Pen.Transparency, reference[i].Pen.Transparency) << i;
      }
    }
  }
  // Without background and ticks the hands have no caps to show: the brush
  // stays clear.
  TOnScreen<TDgrEveClock> bare;
  bare.Widget.SetNoBG(true);
  bare.Widget.SetTicksVisible(false);
  for (const auto& e : Only(bare.Paint(), "Ellipse")) EXPECT_EQ(e.Brush.Mode, bmClear);
  // The pressed look shows PressColor (blue), PressColorEnabled off as it is.
  TOnScreen<TDgrEveClock> pressed;
  pressed.Press();
  EXPECT_EQ(Only(pressed.Paint(), "Ellipse")[2].Brush.Color, 0xFF0000);
  // Times keep their low 8 bits: hour 300 is 44 and, at a quarter past,
  // points at 1327.5 degrees (247.5: past 8 o'clock); second -1 is 255.
  TOnScreen<TDgrEveClock> late;
  // 300 is 256 + 44, so 44 stays in the low 8 bits. The value is not brought into the range of a
  // clock face, and the drawing has to cope with an hour of 44.
  late.Widget.SetHour(300);
  late.Widget.SetMinute(15);
  late.Widget.SetSecond(-1);
  EXPECT_EQ(late.Widget.GetHour(), 44);
  EXPECT_EQ(late.Widget.GetSecond(), 255);
  const auto lines = Only(late.Paint(), "Line");
  const double a = (44 * 30 + 7.5) * M_PI / 180;
  // The sine and cosine of 247.5 degrees times 13.671875 are -12.6 and -5.2, rounded to -13 and
  // -5. The tip is thus 35 - 13 = 22 and 35 + 5 = 40, the two numbers checked below.
  EXPECT_EQ(lines[2].Args, (std::vector<double>{35, 35, 35 + std::nearbyint(std::sin(a) * 13.671875),
                                                35 - std::nearbyint(std::cos(a) * 13.671875)}));
  EXPECT_EQ(lines[2].Args[2], 22) << "left of the centre, below it: past 8 o'clock";
  EXPECT_EQ(lines[2].Args[3], 40);
  test::EnsureRegistered();
  // The same cut applies to values read from a text: 1000 is 3 x 256 + 232 and 257 is 256 + 1.
  auto read = ObjectTextToComponent("object C: TDgrEveClock\n  Hour = 300\n  Minute = 1000\n  MiliSecond = 257\nend\n",
                                    ClassRegistry());
  auto& clock = dynamic_cast<TDgrEveClock&>(*read);
  EXPECT_EQ(clock.GetHour(), 44);
  EXPECT_EQ(clock.GetMinute(), 232);
  EXPECT_EQ(clock.GetMiliSecond(), 1);
}

// The older clock paints the same face, without a pressed look, and hides
// every hand while HourMinuteVisible is off.
TEST(WidgetShapesBehaviour, LegacyClockHidesAllHandsWithoutHourAndMinute) {
  TBoardGuard board(false);
  TOnScreen<TDgrEveClockOld> s;
  // Pressed on purpose, so that the unchanged face colour below says something.
  s.Press();
  auto shapes = s.Paint();
  EXPECT_EQ(Only(shapes, "Line").size(), 3u);
  EXPECT_EQ(Only(shapes, "Ellipse")[2].Brush.Color, 0xD17802) << "no pressed look";
  s.Widget.SetHourMinuteVisible(false);
  EXPECT_EQ(Only(s.Paint(), "Line").size(), 0u) << "not even the second hand";
}

// Radii and sizes of 0 or below, huge ones and ones that are no finite
// number, as a screen file may hold them: painting never hands such a
// number to the drawer (the recording drawer would throw) and never
// overflows. What each gives is noted.
TEST(WidgetShapesBehaviour, DamagedSizesPaintWithoutCrashing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  TBoardGuard board(false);
  // The two huge values are finite themselves but not when doubled, which is what a radius does to
  // become a width.
  for (const double side : {0.0, -40.0, 1e308, 1.7e308, nan, inf, -inf}) {
    SCOPED_TRACE(side);
    TOnScreen<TDgrBox> box;
    // The box and the rounded box take the value as a side directly, while the circle and the
    // clock take it as a radius and so get twice as much.
    box.Widget.Width = side;
    EXPECT_NO_THROW(box.Paint());
    TOnScreen<TDgrCircle> circle;
    circle.Widget.SetRadius(side);
    EXPECT_NO_THROW(circle.Paint());
    TOnScreen<TDgrEveClock> clock;
    clock.Widget.SetRadius(side);
    EXPECT_NO_THROW(clock.Paint());
    TOnScreen<TDgrBoxRound> round;
    round.Widget.Height = side;
    EXPECT_NO_THROW(round.Paint());
    // A size that is no finite number, or whose right edge is none, paints
    // nothing; any other paints its shape.
    const bool finite = std::isfinite(side) && std::isfinite(2 * side);
    // Of the sides tried only 0 and -40 stay finite when doubled, and both still draw their shape.
    // For 1e308 the width is already infinite, so nothing may be drawn.
    EXPECT_EQ(Only(circle.Paint(), "Path").size(), finite ? 1u : 0u);
    EXPECT_EQ(clock.Paint().empty(), !finite);
  }
  // Each finite, but the clock's right edge is none: nothing painted.
  TOnScreen<TDgrEveClock> far;
  // Left and Width each fit a double, but their sum of 2.5e308 is past its largest value of about
  // 1.8e308. Checking the fields one by one would not catch this.
  far.Widget.Left = 1.5e308;
  far.Widget.Width = far.Widget.Height = 1e308;
  EXPECT_TRUE(far.Paint().empty());
  for (const int radius : {0, -7, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(radius);
    TOnScreen<TDgrBoxRound> round;
    round.Widget.SetCornerRadius(radius);
    std::vector<TShape> shapes;
    ASSERT_NO_THROW(shapes = round.Paint());
    // The least size is 2 x radius + 4, held within the integers.
    const int64_t least = std::clamp<int64_t>(2 * int64_t(radius) + 4, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max());
    // For the largest radius 2 x 2147483647 + 4 would overflow an int, so the sum is made in 64
    // bits and held at 2147483647; for the smallest it is held at -2147483648. A radius of -7
    // gives -10.
    EXPECT_EQ(round.Widget.MinWidth, least);
    // The layout only ever enlarges: a negative least size leaves the width at 50.
    EXPECT_EQ(round.Widget.Width, std::max<double>(50, double(least)));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].Args[4], radius);
  }
}

TEST(WidgetShapesBehaviour, AssignAcceptsOnlyTheLegacyTwin) {
  TBoardGuard board(false);
  TDgrBox box, other;
  box.Name = "B";
  box.SetColor(0x123456);
  // Caught by hand rather than with EXPECT_THROW because the text counts too: it names the source
  // first and then the target.
  try {
    box.Assign(other);
    FAIL() << "assigning a TDgrBox must fail";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrBox to a TDgrBox");
  }
  // A refused Assign leaves the target as it was, with nothing copied before the failure.
  EXPECT_EQ(box.Name, "B");
  EXPECT_EQ(box.Color, 0x123456);
  TDgrBoxRound round;
  TDgrCircle circle, circle2;
  TDgrEveClock clock;
  TDgrBoxOld boxOld;
  TDgrCircleOld circleOld;
  TDgrEveClockOld clockOld;
  // The old twin of another class is refused too: the plain box's twin does not fit the rounded
  // box, nor the circle's the clock.
  EXPECT_THROW(round.Assign(boxOld), EConvertError);
  EXPECT_THROW(circle.Assign(circle2), EConvertError);
  EXPECT_THROW(clock.Assign(circleOld), EConvertError);
  EXPECT_THROW(box.Assign(clockOld), EConvertError);
  try {
    circle.Assign(clockOld);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrEveClockOld to a TDgrCircle");
  }
}

// The clock and the audio block have no outline of their own: plain
// drawing asks for outline points and gets the block's rectangle.
TEST(WidgetShapesBehaviour, ClockAndAudioOutlineIsTheRectangle) {
  // Set before the audio block is made, so that any resource asked for is answered from here. The
  // reader stays in force for the whole program until it is replaced, hence the nullptr at the
  // end.
  SetProgramResourceReader([](const std::string&, std::string& bytes) {
    bytes = "x";
    return true;
  });
  TDgrEveClock clock;
  TDgrAudio audio;
  for (TCustomDiagramBlock* b : std::initializer_list<TCustomDiagramBlock*>{&clock, &audio}) {
    b->Left = 2, b->Top = 3;
    const auto points = b->OutlinePoints(b->DrawingRect());
    ASSERT_EQ(points.size(), 4u) << b->ClassName();
    const double right = 2 + b->Width, bottom = 3 + b->Height;
    // The corners are expected in a fixed order, clockwise from the top left; the same four points
    // in another order would fail.
    EXPECT_EQ((std::vector<double>{points[0].X, points[0].Y, points[1].X, points[1].Y, points[2].X, points[2].Y,
                                   points[3].X, points[3].Y}),
              (std::vector<double>{2, 3, right, 3, right, bottom, 2, bottom}))
        << b->ClassName();
    TDrawerPath path;
    b->BuildOutlinePath(path, b->DrawingRect());
    EXPECT_TRUE(path.Empty()) << "no outline path: hit tests fall back to the rectangle";
  }
  SetProgramResourceReader(nullptr);
}

TEST(WidgetShapesBehaviour, AudioBlockPaintsItsPictureOverItsSquare) {
  // The bytes are no picture on purpose: the block hands them to the drawer as they are, without
  // having to decode them first.
  SetProgramResourceReader([](const std::string&, std::string& bytes) {
    bytes = "not a picture";
    return true;
  });
  TOnScreen<TDgrAudio> s;
  s.Widget.Left = 12, s.Widget.Top = 7;
  const auto shapes = s.Paint();
  ASSERT_EQ(shapes.size(), 1u) << "no shape, only the picture";
  EXPECT_EQ(shapes[0].Op, "Picture");
  // A square of 30 at the block's place: 12 + 30 = 42 and 7 + 30 = 37.
  EXPECT_EQ(shapes[0].Args, (std::vector<double>{12, 7, 42, 37}));
  // "not a picture" has 13 characters, so the count shows that the resource reached the drawer
  // whole.
  EXPECT_EQ(shapes[0].Text, "13 bytes");
  SetProgramResourceReader(nullptr);
}

}  // namespace
}  // namespace test_shapes_behaviour
}  // namespace qb::widgets
