// The view with the mouse, at zoom 100 and 200: moving, the drag state,
// resizing by the handles with and without keep-ratio, hidden handles, the
// rotation knob and its step, crNoSelect, Shift and Ctrl clicks, the rubber
// band and the snap grid. Expected values come from the block's numbers and
// the client distances dragged; the knob's absence is read from the painted
// pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <cmath>

#include "tests/designer_view/view_test_util.h"

namespace qb::diagram {
namespace test_view_mouse {
namespace {

using test::TViewFixture;

class ViewMouse : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Zoom, ViewMouse, ::testing::Values(100, 200));

TEST_P(ViewMouse, DragMovesBySpanOverZoomAndDragStateLastsFromPressToRelease) {
  TViewFixture f(GetParam());
  const double scale = GetParam() / 100.0;
  TCustomDiagramBlock& b = f.Add("A", 40, 30, 60, 40);
  std::vector<std::string> moved;
  int moving = 0;
  f.Controller().OnAfterMove = [&](const std::vector<TCustomDiagramBlock*>& blocks) {
    for (auto* m : blocks) moved.push_back(m->Name);
  };
  f.Controller().OnMoving = [&](const std::vector<TCustomDiagramBlock*>&, double, double) { ++moving; };
  const QPoint from = f.Client(60, 50);
  EXPECT_FALSE(f.diagram.Moving());
  f.Press(from);
  EXPECT_TRUE(f.diagram.Moving());
  f.MoveTo(from + QPoint(15, 10));
  EXPECT_TRUE(f.diagram.Moving());
  f.MoveTo(from + QPoint(30, 20));
  EXPECT_TRUE(f.diagram.Moving());
  f.Release(from + QPoint(30, 20));
  EXPECT_FALSE(f.diagram.Moving());
  EXPECT_DOUBLE_EQ(b.Left, 40 + 30 / scale);
  EXPECT_DOUBLE_EQ(b.Top, 30 + 20 / scale);
  EXPECT_EQ(b.Width, 60);
  EXPECT_EQ(moved, std::vector<std::string>{"A"});
  EXPECT_EQ(moving, 2);
  // A press on empty paper is no drag state.
  f.Press(f.Client(300, 200));
  EXPECT_FALSE(f.diagram.Moving());
  f.Release(f.Client(300, 200));
}

TEST_P(ViewMouse, WithoutLiveDragTheBlocksMoveOnRelease) {
  TViewFixture f(GetParam());
  const double scale = GetParam() / 100.0;
  TCustomDiagramBlock& b = f.Add("A", 40, 30, 60, 40);
  const QPoint from = f.Client(60, 50);
  f.Press(from);
  f.MoveTo(from + QPoint(30, 20));
  EXPECT_EQ(b.Left, 40);  // only an outline follows the mouse
  EXPECT_EQ(f.Controller().Ghosts().size(), 1u);
  f.Release(from + QPoint(30, 20));
  EXPECT_DOUBLE_EQ(b.Left, 40 + 30 / scale);
  EXPECT_TRUE(f.Controller().Ghosts().empty());
  f.diagram.LiveDrag = true;
  const QPoint again = f.Client(b.Left + 5, b.Top + 5);
  f.Press(again);
  f.MoveTo(again + QPoint(-20, 0));
  EXPECT_DOUBLE_EQ(b.Left, 40 + 10 / scale);  // the block itself follows
  f.Release(again + QPoint(-20, 0));
}

TEST_P(ViewMouse, CornerResizeKeepsTheRatioUnderKeepRatioAndHiddenHandlesDoNothing) {
  TViewFixture f(GetParam());
  const double scale = GetParam() / 100.0;
  struct TCase {
    bool keepRatio;
    bool hidden;
    double width, height;  // expected after dragging handle 4 by (40, 10) client pixels
  };
  const double dw = 40 / scale, dh = 10 / scale;
  // Keep-ratio: the width grew by the larger share, the height follows it.
  const TCase cases[] = {{false, false, 100 + dw, 50 + dh}, {true, false, 100 + dw, (100 + dw) / 2}, {false, true, 100, 50}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "keepRatio " << c.keepRatio << " hidden " << c.hidden);
    f.diagram.ClearSelection();
    while (f.diagram.ControlCount() > 0) f.diagram.RemoveControl(f.diagram.Controls(0));
    TCustomDiagramBlock& b = f.Add("A", 100, 60, 100, 50);
    if (c.keepRatio) b.Restrictions |= int64_t(1) << crKeepRatio;
    b.Handles[4].Visible = !c.hidden;
    f.Click(f.Client(150, 85));
    ASSERT_TRUE(f.diagram.IsSelected(&b));
    const QPoint corner = f.Client(200, 110);
    EXPECT_EQ(f.Controller().HandleUnder({double(corner.x()), double(corner.y())}), c.hidden ? -1 : 4);
    f.Drag(corner, corner + QPoint(40, 10));
    EXPECT_DOUBLE_EQ(b.Width, c.width);
    EXPECT_DOUBLE_EQ(b.Height, c.height);
    if (!c.hidden) {
      EXPECT_EQ(b.Left, 100);  // the opposite corner stays
      EXPECT_EQ(b.Top, 60);
    }
  }
}

// Each of the eight handles is found under the mouse and moves its own
// edges only, the opposite ones staying.
TEST_P(ViewMouse, EachOfTheEightHandlesResizesByItsOwnEdges) {
  TViewFixture f(GetParam());
  const double scale = GetParam() / 100.0;
  const double dx = 20 / scale, dy = 10 / scale;
  struct TCase {
    int handle;
    int left, top, right, bottom;  // which edges follow the drag (1) or stay (0)
  };
  const TCase cases[] = {{0, 1, 1, 0, 0}, {1, 0, 1, 0, 0}, {2, 0, 1, 1, 0}, {3, 0, 0, 1, 0},
                         {4, 0, 0, 1, 1}, {5, 0, 0, 0, 1}, {6, 1, 0, 0, 1}, {7, 1, 0, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.handle);
    f.diagram.ClearSelection();
    while (f.diagram.ControlCount() > 0) f.diagram.RemoveControl(f.diagram.Controls(0));
    TCustomDiagramBlock& b = f.Add("A", 100, 60, 100, 50);
    b.RotationCenterLeft = b.RotationCenterTop = 50;  // the centre handle in the middle, as on a widget
    f.Click(f.Client(150, 85));
    ASSERT_TRUE(f.diagram.IsSelected(&b));
    const TDrawPoint at = HandlePoint(b, c.handle);
    const QPoint handle = f.Client(at.X, at.Y);
    EXPECT_EQ(f.Controller().HandleUnder({double(handle.x()), double(handle.y())}), c.handle);
    f.Drag(handle, handle + QPoint(20, 10));
    EXPECT_DOUBLE_EQ(b.Left, 100 + c.left * dx);
    EXPECT_DOUBLE_EQ(b.Top, 60 + c.top * dy);
    EXPECT_DOUBLE_EQ(b.Left + b.Width, 200 + c.right * dx);
    EXPECT_DOUBLE_EQ(b.Top + b.Height, 110 + c.bottom * dy);
  }
}

// With moves kept on the paper, a handle dragged past the paper's edge
// stops at it, as a moved block does; the other edges stay, and a block
// that keeps its ratio shrinks to what fits.
TEST_P(ViewMouse, WithMovesKeptOnThePaperTheHandlesStopAtItsEdges) {
  const double scale = GetParam() / 100.0;
  struct TCase {
    int handle;
    double left, top, width, height;  // the block before
    int dragX, dragY;                 // client pixels
    bool keepRatio;
    double leftAfter, topAfter, rightAfter, bottomAfter;
  };
  const TCase cases[] = {
      {0, 10, 8, 60, 40, -100, -100, false, 0, 0, 70, 48},
      {1, 10, 8, 60, 40, 0, -100, false, 10, 0, 70, 48},
      {2, 400, 8, 60, 40, 100, -100, false, 400, 0, 480, 48},
      {3, 400, 8, 60, 40, 100, 0, false, 400, 8, 480, 48},
      {4, 400, 220, 60, 40, 100, 100, false, 400, 220, 480, 272},
      {5, 10, 220, 60, 40, 0, 100, false, 10, 220, 70, 272},
      {6, 10, 220, 60, 40, -100, 100, false, 0, 220, 70, 272},
      {7, 10, 8, 60, 40, -100, 0, false, 0, 8, 70, 48},
      // The ratio 3:2 kept: the left edge at 0 would make the block 70 wide
      // and its top -4.67; the top stops at 0 and the width follows.
      {0, 10, 2, 60, 40, -100, 0, true, 7, 0, 70, 42},
      {4, 400, 220, 60, 40, 100, 0, true, 400, 220, 478, 272},
      {7, 10, 230, 60, 40, -100, 0, true, 7, 230, 70, 272},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "handle " << c.handle << (c.keepRatio ? " keep ratio" : ""));
    TViewFixture f(GetParam());
    f.diagram.CanMoveOutOfBounds = false;
    f.diagram.PageSettings.PaperWidth = 480, f.diagram.PageSettings.PaperHeight = 272;
    f.diagram.PageSettings.Orientation = dpoLandscape;
    TCustomDiagramBlock& b = f.Add("A", c.left, c.top, c.width, c.height);
    b.RotationCenterLeft = b.RotationCenterTop = 50;
    if (c.keepRatio) b.Restrictions |= int64_t(1) << crKeepRatio;
    f.diagram.Select(&b);
    const TDrawPoint at = HandlePoint(b, c.handle);
    const QPoint handle = f.Client(at.X, at.Y);
    f.Drag(handle, handle + QPoint(int(std::lround(c.dragX * scale)), int(std::lround(c.dragY * scale))));
    EXPECT_NEAR(b.Left, c.leftAfter, 1e-9);
    EXPECT_NEAR(b.Top, c.topAfter, 1e-9);
    EXPECT_NEAR(b.Left + b.Width, c.rightAfter, 1e-9);
    EXPECT_NEAR(b.Top + b.Height, c.bottomAfter, 1e-9);
  }
  // A block turned a quarter: its left-middle handle is on top; dragged up
  // past the paper, the turned frame stops at the top edge, the far end
  // staying where it was.
  TViewFixture f(GetParam());
  f.diagram.CanMoveOutOfBounds = false;
  f.diagram.PageSettings.PaperWidth = 480, f.diagram.PageSettings.PaperHeight = 272;
  f.diagram.PageSettings.Orientation = dpoLandscape;
  TCustomDiagramBlock& b = f.Add("A", 20, 100, 80, 40);  // turned: 40..80 across, 80..160 down
  b.RotationCenterLeft = b.RotationCenterTop = 50;
  b.Angle = 90;
  f.diagram.Select(&b);
  const TDrawPoint at = HandlePoint(b, 7);
  ASSERT_NEAR(at.Y, 80, 1e-9);
  const QPoint handle = f.Client(at.X, at.Y);
  f.Drag(handle, handle + QPoint(0, int(std::lround(-200 * scale))));
  EXPECT_NEAR(TurnedBoundsOf(b).Top, 0, 1e-6);
  EXPECT_NEAR(TurnedBoundsOf(b).Bottom, 160, 1e-6);
  EXPECT_NEAR(b.Width, 160, 1e-6);
  EXPECT_EQ(b.Height, 40);
}

// The colour of the painted viewport at a client point.
QRgb PixelAt(TViewFixture& f, QPoint at) { return f.Port()->grab().toImage().pixel(at); }

TEST_P(ViewMouse, TheRotationKnobTurnsInStepsAndIsMissingUnderNoRotation) {
  TViewFixture f(GetParam());
  const double scale = GetParam() / 100.0;
  TCustomDiagramBlock& b = f.Add("A", 100, 80, 100, 60);
  b.RotationCenterLeft = b.RotationCenterTop = 50;  // turns about (150, 110)
  f.Click(f.Client(150, 110));
  const QPoint knob = f.view.DiagramToClient(QPointF(150, 80 - kKnobDistance / scale)).toPoint();
  const QPoint centre = f.Client(150, 110);
  const QRgb background = f.Port()->grab().toImage().pixel(5, 5);
  EXPECT_NE(PixelAt(f, knob), background);
  // A drag of the knob to 37 degrees clockwise of straight up.
  const double radius = centre.y() - knob.y();
  const QPoint to(centre.x() + int(std::lround(radius * std::sin(37 * M_PI / 180))),
                  centre.y() - int(std::lround(radius * std::cos(37 * M_PI / 180))));
  const double turned = std::atan2(to.y() - centre.y(), to.x() - centre.x()) * 180 / M_PI -
                        std::atan2(knob.y() - centre.y(), knob.x() - centre.x()) * 180 / M_PI;
  struct TCase {
    int step;
    double angle;
  };
  for (const TCase c : {TCase{15, 30}, TCase{1, std::nearbyint(turned)}, TCase{90, 0}, TCase{180, 0}}) {
    SCOPED_TRACE(c.step);
    b.Angle = 0;
    b.RotationStep = c.step;
    f.Drag(knob, to);
    EXPECT_EQ(b.Angle, c.angle);
    EXPECT_EQ(std::fmod(b.Angle, c.step), 0);
  }
  b.Angle = 0;
  b.Restrictions |= int64_t(1) << crNoRotation;
  f.view.viewport()->update();
  EXPECT_EQ(PixelAt(f, knob), background);
  EXPECT_FALSE(HandleShown(b, kRotationKnob));
  f.Drag(knob, to);
  EXPECT_EQ(b.Angle, 0);
}

TEST_P(ViewMouse, NoSelectBlocksAreNeitherClickedNorBanded) {
  TViewFixture f(GetParam());
  TCustomDiagramBlock& locked = f.Add("Locked", 50, 50, 40, 40);
  locked.Restrictions |= int64_t(1) << crNoSelect;
  f.Add("Free", 120, 50, 40, 40);
  f.Click(f.Client(70, 70));
  EXPECT_TRUE(f.SelectedNames().empty());
  EXPECT_FALSE(f.diagram.Moving());
  f.Drag(f.Client(30, 30), f.Client(200, 120));
  EXPECT_EQ(f.SelectedNames(), std::vector<std::string>{"Free"});
  // The band takes only blocks that lie wholly inside it.
  f.Drag(f.Client(30, 30), f.Client(140, 120));
  EXPECT_TRUE(f.SelectedNames().empty());
}

TEST_P(ViewMouse, ShiftClickAddsAndCtrlClickTogglesInSelectionOrder) {
  TViewFixture f(GetParam());
  f.Add("A", 20, 20, 30, 30);
  f.Add("B", 70, 20, 30, 30);
  f.Add("C", 120, 20, 30, 30);
  int changes = 0;
  f.Controller().OnSelectionChanged = [&] { ++changes; };
  const QPoint a = f.Client(35, 35), b = f.Client(85, 35), c = f.Client(135, 35);
  f.Click(a);
  f.Click(c, Qt::ShiftModifier);
  f.Click(b, Qt::ShiftModifier);
  EXPECT_EQ(f.SelectedNames(), (std::vector<std::string>{"A", "C", "B"}));
  f.Click(c, Qt::ShiftModifier);  // already selected: stays, in its place
  EXPECT_EQ(f.SelectedNames(), (std::vector<std::string>{"A", "C", "B"}));
  f.Click(c, Qt::ControlModifier);
  EXPECT_EQ(f.SelectedNames(), (std::vector<std::string>{"A", "B"}));
  f.Click(c, Qt::ControlModifier);
  EXPECT_EQ(f.SelectedNames(), (std::vector<std::string>{"A", "B", "C"}));
  f.Click(b);  // a plain click on a selected block keeps the selection for a drag
  EXPECT_EQ(f.SelectedNames(), (std::vector<std::string>{"A", "B", "C"}));
  f.Click(f.Client(300, 300));
  EXPECT_TRUE(f.SelectedNames().empty());
  EXPECT_EQ(changes, 6);
}

TEST_P(ViewMouse, DragsSnapToTheGridHalvesToEven) {
  const double scale = GetParam() / 100.0;
  struct TCase {
    bool active;
    double dx;    // diagram units dragged
    double left;  // Left afterwards
  };
  // From Left 10: to 23 (snapped 20), to 25 (halfway: the even multiple 20),
  // to 35 (halfway: 40); inactive the raw values stay.
  for (const TCase c : {TCase{true, 13, 20}, TCase{false, 13, 23}, TCase{true, 15, 20}, TCase{true, 25, 40}}) {
    SCOPED_TRACE(::testing::Message() << c.active << " " << c.dx);
    TViewFixture f(GetParam());
    f.diagram.SnapGrid.Active = c.active;
    f.diagram.SnapGrid.SizeX = f.diagram.SnapGrid.SizeY = 10;
    TCustomDiagramBlock& b = f.Add("A", 10, 40, 50, 30);
    const QPoint from = f.Client(30, 50);
    f.Drag(from, from + QPoint(int(std::lround(c.dx * scale)), 0));
    EXPECT_DOUBLE_EQ(b.Left, c.left);
    EXPECT_DOUBLE_EQ(b.Top, 40);
  }
}

}  // namespace
}  // namespace test_view_mouse
}  // namespace qb::diagram
