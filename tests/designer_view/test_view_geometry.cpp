// The controller and its geometry without a window: where the handles are,
// what turned blocks do when resized or when their rotation centre moves,
// line end points, the wheel's zoom steps, and the diagram's settings as
// object text rows.
#include <gtest/gtest.h>

#include <cmath>

#include "designer/diagram/diagram.h"
#include "designer/diagram/object_text.h"
#include "designer/diagram/view/diagram_controller.h"

namespace qb::diagram {
namespace test_view_geometry {
namespace {

// Like all blocks here it passes into the diagram's ownership. It stays unnamed, as these tests
// find blocks by reference or by position.
TCustomDiagramBlock& AddBlock(TatDiagram& d, double left, double top, double width, double height) {
  auto b = std::make_unique<TCustomDiagramBlock>();
  b->Left = left, b->Top = top, b->Width = width, b->Height = height;
  return d.AddControl(std::move(b));
}

// The four corners of a block where they are on the screen.
std::vector<TDrawPoint> Corners(const TCustomDiagramBlock& b) {
  // Left, Top, Width and Height describe the unturned block; the frame applies the rotation. The
  // order is clockwise from the top-left, so index 0 is the top-left corner of the block itself,
  // wherever the turn has taken it.
  const TBlockFrame f = FrameOf(b);
  return {f.ToWorld({b.Left, b.Top}), f.ToWorld({b.Left + b.Width, b.Top}),
          f.ToWorld({b.Left + b.Width, b.Top + b.Height}), f.ToWorld({b.Left, b.Top + b.Height})};
}

// Goes to the target in a single move with no shift keys. The start point decides what is dragged,
// so a caller must aim at a handle or at the block itself.
void Drag(TDiagramController& c, TDrawPoint from, TDrawPoint to) {
  c.MouseDown(TMouseButton::Left, from, 0);
  c.MouseMove(to, 0);
  c.MouseUp(TMouseButton::Left, to, 0);
}

TEST(ViewGeometry, HandlesGoClockwiseFromTheTopLeftAndTurnWithTheBlock) {
  TatDiagram d;
  TCustomDiagramBlock& b = AddBlock(d, 10, 20, 100, 50);
  // Even numbers are corners and odd ones edge middles: 10 + 100 / 2 = 60 across and 20 + 50 / 2 =
  // 45 down.
  const TDrawPoint expected[] = {{10, 20}, {60, 20}, {110, 20}, {110, 45}, {110, 70}, {60, 70}, {10, 70}, {10, 45}};
  for (int h = 0; h < 8; ++h) {
    EXPECT_EQ(HandlePoint(b, h).X, expected[h].X) << h;
    EXPECT_EQ(HandlePoint(b, h).Y, expected[h].Y) << h;
  }
  // The centre is stored in percent of the block's size, so 50 and 50 give (60, 45), which is
  // where handle 8 lies.
  b.RotationCenterLeft = b.RotationCenterTop = 50;
  EXPECT_EQ(HandlePoint(b, 8).X, 60);
  EXPECT_EQ(HandlePoint(b, 8).Y, 45);
  // The last argument is the zoom factor. The knob's distance above the top edge is divided by it,
  // which keeps the distance on the screen the same at any zoom.
  EXPECT_EQ(HandlePoint(b, kRotationKnob, 2).Y, 20 - kKnobDistance / 2);
  b.Angle = 90;  // a quarter turn clockwise about (60, 45): the top-left corner goes to the top-right
  // The corner lies at (-50, -25) from the centre. With y pointing down, a clockwise quarter turn
  // makes that (25, -50), hence (60 + 25, 45 - 50) = (85, -5).
  EXPECT_NEAR(HandlePoint(b, 0).X, 85, 1e-9);
  EXPECT_NEAR(HandlePoint(b, 0).Y, -5, 1e-9);
  // Restrictions and per-handle visibility.
  struct TCase {
    int64_t restrictions;
    int hidden;  // a handle made invisible, -1 none
    bool resize, knob, centre;
  };
  // The knob and the centre handle go together: forbidding rotation hides both, and so does making
  // handle 8 invisible. Hiding handle 3 affects that handle alone.
  for (const TCase c : {TCase{0, -1, true, true, true}, TCase{1 << crNoResize, -1, false, true, true},
                        TCase{1 << crNoRotation, -1, true, false, false}, TCase{0, 8, true, false, false},
                        TCase{0, 3, true, true, true}}) {
    b.Restrictions = c.restrictions;
    // The same block serves all cases, so the visibility changed by the previous one is undone
    // first.
    for (auto& h : b.Handles) h.Visible = true;
    if (c.hidden >= 0) b.Handles[size_t(c.hidden)].Visible = false;
    EXPECT_EQ(HandleShown(b, 0), c.resize);
    EXPECT_EQ(HandleShown(b, kRotationKnob), c.knob);
    EXPECT_EQ(HandleShown(b, 8), c.centre);
    EXPECT_EQ(HandleShown(b, 3), c.resize && c.hidden != 3);
  }
  // A handle with the rotate style turns even under crNoResize.
  b.Restrictions = 1 << crNoResize;
  // The style decides which restriction applies. As a rotating handle it escapes crNoResize but
  // falls under crNoRotation, which is added next and hides it.
  b.Handles[1].RotateStyle = hrRotate;
  EXPECT_TRUE(HandleShown(b, 1));
  b.Restrictions |= 1 << crNoRotation;
  EXPECT_FALSE(HandleShown(b, 1));
}

TEST(ViewGeometry, ResizingATurnedBlockKeepsTheOppositeCornerInPlace) {
  TatDiagram d;
  TCustomDiagramBlock& b = AddBlock(d, 100, 100, 80, 40);
  b.RotationCenterLeft = b.RotationCenterTop = 50;
  b.Angle = 30;
  // The block must be selected before the drag, because handles are offered for selected blocks.
  d.Select(&b);
  TDiagramController c(d);
  const TDrawPoint opposite = Corners(b)[0];  // handle 4 drags the bottom-right; the top-left stays
  const TDrawPoint handle = HandlePoint(b, 4);
  // 20 along the block's own x axis.
  const double a = 30 * M_PI / 180;
  // The mouse moves by about (17.3, 10), which is 20 along the turned x axis and 0 across it, so
  // the width goes from 80 to 100 and the height stays. The centre is a percentage and shifts as
  // the block grows; Left and Top have to make up for that, or the top-left corner would drift.
  Drag(c, handle, {handle.X + 20 * std::cos(a), handle.Y + 20 * std::sin(a)});
  EXPECT_NEAR(b.Width, 100, 1e-9);
  EXPECT_NEAR(b.Height, 40, 1e-9);
  EXPECT_NEAR(Corners(b)[0].X, opposite.X, 1e-9);
  EXPECT_NEAR(Corners(b)[0].Y, opposite.Y, 1e-9);
  EXPECT_EQ(b.Angle, 30);
}

TEST(ViewGeometry, MovingTheRotationCentreKeepsTheTurnedBlockWhereItIs) {
  TatDiagram d;
  TCustomDiagramBlock& b = AddBlock(d, 100, 100, 80, 40);
  b.RotationCenterLeft = b.RotationCenterTop = 50;
  b.Angle = 45;
  d.Select(&b);
  TDiagramController c(d);
  const std::vector<TDrawPoint> before = Corners(b);
  // The centre starts at (140, 120). Changing only its percentages would swing the block about the
  // new point, so Left and Top must change too: they become about 81.7 and 115.9, with the centre
  // at about 85.4 percent both ways, and the corners stay where they were.
  Drag(c, HandlePoint(b, 8), {150, 150});
  EXPECT_NEAR(RotationCentreOf(b).X, 150, 1e-9);
  EXPECT_NEAR(RotationCentreOf(b).Y, 150, 1e-9);
  const std::vector<TDrawPoint> after = Corners(b);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(after[i].X, before[i].X, 1e-9) << i;
    EXPECT_NEAR(after[i].Y, before[i].Y, 1e-9) << i;
  }
  // Escape during a live drag puts everything back.
  d.LiveDrag = true;
  const double left = b.Left;
  c.MouseDown(TMouseButton::Left, HandlePoint(b, 8), 0);
  c.MouseMove({10, 10}, 0);
  // With LiveDrag the block itself changes during the move, so Escape has real values to restore.
  // No MouseUp follows: the key alone must end the action and the diagram's moving state.
  EXPECT_NE(b.Left, left);
  c.KeyDown(kKeyEscape, 0);
  EXPECT_EQ(b.Left, left);
  EXPECT_EQ(c.CurrentAction(), daNone);
  EXPECT_FALSE(d.Moving());
}

TEST(ViewGeometry, LineEndsAreItsHandlesAndItIsHitNearItsSegment) {
  TatDiagram d;
  auto made = std::make_unique<TDiagramLine>();
  made->SetPoints(10, 10, 110, 60);
  auto& line = static_cast<TDiagramLine&>(d.AddControl(std::move(made)));
  TDiagramController c(d);
  // (60, 35) is the exact middle of the segment from (10, 10) to (110, 60).
  EXPECT_EQ(c.PickAt({60, 35}), &line);
  EXPECT_EQ(c.PickAt({60, 45}), nullptr);  // inside the rectangle, off the segment
  EXPECT_TRUE(d.IsSelected(&line) == false);
  d.Select(&line);
  // Handle 1 is the target end. A line has only its two ends as handles, so number 2 is not shown.
  EXPECT_EQ(c.HandleUnder({110, 60}), 1);
  EXPECT_FALSE(HandleShown(line, 2));
  // Only the target end moves. The rectangle follows from the two ends: between y = 10 and y = 20
  // it has its top at 10 and a height of 10.
  Drag(c, {110, 60}, {130, 20});
  EXPECT_EQ(line.TargetLeft, 130);
  EXPECT_EQ(line.TargetTop, 20);
  EXPECT_EQ(line.SourceLeft, 10);
  EXPECT_EQ(line.Top, 10);
  EXPECT_EQ(line.Height, 10);
  // (70, 15) is the middle of the new segment, away from both end handles, so both ends move by
  // (10, 10).
  Drag(c, {70, 15}, {80, 25});  // the middle moves the whole line
  EXPECT_EQ(line.SourceLeft, 20);
  EXPECT_EQ(line.TargetTop, 30);
}

TEST(ViewGeometry, WheelStepsZoomByTheIncrementWithinTheLimits) {
  TatDiagram d;
  d.WheelZoomIncrement = 10, d.WheelZoomMin = 20, d.WheelZoomMax = 300;
  struct TCase {
    int zoom;
    double steps;
    int expected;
  };
  // The step is added, not multiplied: 100 - 3 * 10 = 70. Results beyond the limits stop there, so
  // 15 becomes 20 and 315 becomes 300. Fractions of a step count, and the zoom stays a whole
  // number: 102.5 gives 102.
  for (const TCase c : {TCase{100, 1, 110}, TCase{100, -3, 70}, TCase{25, -1, 20}, TCase{295, 2, 300},
                        TCase{100, 0.5, 105}, TCase{100, 0.25, 102}}) {
    d.SetZoom(c.zoom);
    EXPECT_EQ(SteppedZoom(d, c.steps), c.expected) << c.zoom << " " << c.steps;
  }
  // SetZoom ignores the wheel's limits of 20 and 300 and keeps its own range of 1 to 5000.
  d.SetZoom(0);
  EXPECT_EQ(d.Zoom(), 1);  // the zoom never reaches 0
  d.SetZoom(100000);
  EXPECT_EQ(d.Zoom(), 5000);
}

TEST(ViewSettings, TheDiagramsSettingsAreRowsOfItsObjectText) {
  TatDiagram d;
  d.Name = "Page";
  // Defaults write only what has no default.
  const TTextObject plain = ComponentToText(d);
  std::vector<std::string> names;
  for (const auto& row : plain.Rows) names.push_back(row.Name);
  // These rows appear even for an untouched diagram. The name set above is not among them, so it
  // has to be stored by other means than a row.
  EXPECT_EQ(names, (std::vector<std::string>{"Color", "SnapGrid.SizeX", "SnapGrid.SizeY", "SnapGrid.Pen.Color",
                                             "SnapGrid.Pen.Width", "SnapGrid.Pen.Style", "Layers"}));
  d.SnapGrid.Active = true;
  d.SnapGrid.Style = gsLines;
  d.SetTopRuler({true, 24});
  d.SetZoom(150);
  d.AddLayer("Layer0");
  // AddLayer returns the layer it made, which lets the test change it in place; a new layer is
  // visible and enabled.
  d.AddLayer("Back").Visible = false;
  d.KeyActions = (1 << kaMove) | (1 << kaDelete);
  d.PageSettings.Orientation = dpoLandscape;
  d.PageSettings.PaperName = "480x272";
  d.PageSettings.PaperWidth = 480;
  const std::string text = ComponentToObjectText(d, "\n");
  // Only the presence of these rows is checked, not their order. The set of key actions is written
  // with the names of its members, and a paper size with eighteen decimals.
  for (const char* row : {"SnapGrid.Active = True", "SnapGrid.Style = gsLines", "TopRuler.Visible = True",
                          "TopRuler.Size = 24", "Zoom = 150", "Name = 'Back'", "Visible = False",
                          "KeyActions = [kaMove, kaDelete]", "PageSettings.Orientation = dpoLandscape",
                          "PageSettings.PaperName = '480x272'", "PageSettings.PaperWidth = 480.000000000000000000"})
    EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
  // Reading creates the object through the class registry and returns it under a base type, hence
  // the cast and the stop on null before it is used.
  auto read = ObjectTextToComponent(text, ClassRegistry());
  auto* back = dynamic_cast<TatDiagram*>(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Zoom(), 150);
  EXPECT_TRUE(back->TopRuler().Visible);
  EXPECT_EQ(back->TopRuler().Size, 24);
  EXPECT_FALSE(back->LeftRuler().Visible);
  ASSERT_EQ(back->LayerCount(), 2u);
  EXPECT_FALSE(back->LayerAt(1)->Visible);
  EXPECT_EQ(back->SnapGrid.Style, gsLines);
  EXPECT_EQ(back->PageSettings.PaperWidth, 480);
  // Writing the copy again must give the same text, which also covers the settings not checked one
  // by one above.
  EXPECT_EQ(ComponentToObjectText(*back, "\n"), text);
}

TEST(ViewSettings, HiddenLayersAreNotPaintedAndDisabledOnesNotPicked) {
  TatDiagram d;
  d.AddLayer("Layer0");
  d.AddLayer("Hidden").Visible = false;
  d.AddLayer("Locked").Enabled = false;
  TCustomDiagramBlock& shown = AddBlock(d, 0, 0, 10, 10);
  TCustomDiagramBlock& hidden = AddBlock(d, 20, 0, 10, 10);
  hidden.Layer = 1;
  TCustomDiagramBlock& locked = AddBlock(d, 40, 0, 10, 10);
  locked.Layer = 2;
  TCustomDiagramBlock& nowhere = AddBlock(d, 60, 0, 10, 10);
  nowhere.Layer = 7;  // no such layer: shown and picked
  TRecordingDrawer drawer;
  FixedWidthMeasurer measurer;
  int drawn = 0;
  d.OnAfterDrawBlock = [&](TatDiagram&, TCustomDiagramBlock&, TDrawContext&) { ++drawn; };
  d.Paint(drawer, measurer);
  // Three of four: shown, locked and nowhere. A disabled layer is still painted; only the
  // invisible one is left out.
  EXPECT_EQ(drawn, 3);
  EXPECT_EQ(drawer.CallsOf("Path").size(), 3u);
  TDiagramController c(d);
  EXPECT_EQ(c.PickAt({5, 5}), &shown);
  EXPECT_EQ(c.PickAt({25, 5}), nullptr);
  EXPECT_EQ(c.PickAt({45, 5}), nullptr);
  EXPECT_EQ(c.PickAt({65, 5}), &nowhere);
  c.SelectAll();
  // SelectAll follows the same rule as picking, so just shown and nowhere are selected.
  EXPECT_EQ(d.SelectedCount(), 2u);
  // Layer names in the list are separated by commas and matched without regard to case, so
  // "locked" finds Locked at index 2, although Hidden is listed too and has a lower index. A list
  // without any known name falls back to layer 0.
  d.ActiveLayers = "locked, Hidden";
  EXPECT_EQ(d.InsertionLayer(), 2);
  d.ActiveLayers = "none";
  EXPECT_EQ(d.InsertionLayer(), 0);
}

}  // namespace
}  // namespace test_view_geometry
}  // namespace qb::diagram
