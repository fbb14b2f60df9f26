// The drawing pipeline without a window: the recording drawer, the blocks'
// painting steps, the two text paths and the plain diagram.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"

namespace qb::diagram {
namespace test_drawing {
namespace {

// NaN and the infinities go in at different argument positions, and through a path as well as
// through direct calls, so a check made at one entry point alone would not pass.
TEST(PackDrawer, RecordsUnroundedDoublesAndRefusesNonFiniteCoordinates) {
  TRecordingDrawer d;
  d.RoundRect(0.5, 0.5, 10.5, 10.5, 2.25, 3.75);
  ASSERT_EQ(d.Calls().size(), 1u);
  EXPECT_EQ(d.Calls()[0].Op, "RoundRect");
  EXPECT_EQ(d.Calls()[0].Args, (std::vector<double>{0.5, 0.5, 10.5, 10.5, 2.25, 3.75}));
  EXPECT_EQ(d.Lines()[0], "RoundRect 0.5 0.5 10.5 10.5 2.25 3.75");

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(d.Ellipse(0, nan, 1, 1), std::logic_error);
  EXPECT_THROW(d.Line(0, 0, inf, 1), std::logic_error);
  EXPECT_THROW(d.Polygon({{0, 0}, {1, -inf}}), std::logic_error);
  TDrawerPath path;
  // Adding the rectangle must succeed although a coordinate is NaN. The exception is expected when
  // the drawer is handed the path.
  path.AddRectangle(0, 0, nan, 1);
  EXPECT_THROW(d.Path(path), std::logic_error);
  EXPECT_EQ(d.Calls().size(), 1u);  // refused calls are not logged
  // Nothing was saved before this call, so there is no state to go back to.
  EXPECT_THROW(d.Restore(), std::logic_error);
}

TEST(PackDrawer, SaveAndRestoreKeepPenAndBrush) {
  TRecordingDrawer d;
  TDrawerPen pen;
  pen.Width = 2.5;
  pen.Color = 0x123456;
  d.SetPen(pen);
  d.Save();
  d.SetPen(TDrawerPen{});
  TDrawerBrush brush;
  brush.Mode = bmGradient;
  d.SetBrush(brush);
  d.Restore();
  EXPECT_EQ(d.Pen(), pen);
  EXPECT_EQ(d.Brush(), TDrawerBrush{});
}

TEST(PackDrawer, TransparencyGivesAlpha) {
  // round(255 * (100 - T) / 100); values outside 0..100 are taken to the
  // nearest end.
  const struct {
    int Transparency;
    int Alpha;
  } cases[] = {{0, 255}, {50, 128}, {30, 179}, {99, 3}, {100, 0}, {-20, 255}, {170, 0}};
  // 50 gives 127.5 and must become 128; 30 gives 178.5 and must become 179. The second case rules
  // out rounding halves to the even number, which would give 178, and 99 (2.55, so 3) rules out
  // cutting off the fraction.
  for (const auto& c : cases) EXPECT_EQ(TransparencyToAlpha(c.Transparency), c.Alpha) << c.Transparency;
}

// A block that logs its steps into a shared list.
class TLoggingBlock : public TCustomDiagramBlock {
 public:
  // The list is held by reference, so several blocks write into one log and their steps can be
  // compared in order. The list must stay alive as long as the block is laid out or painted.
  TLoggingBlock(std::vector<std::string>& log, std::string id) : Log(log), Id(std::move(id)) {}
  // Unlike the two paint steps, this one does not call the base class; it leaves the position and
  // size given by the test alone.
  void layout(TextMeasurer&) override { Log.push_back("layout " + Id); }
  // Logged on entry, before the base class paints. A missing "paint" entry therefore means the
  // diagram never called this step.
  void PaintBlock(TDrawContext& c) override {
    Log.push_back("paint " + Id);
    // Zero switches the growing off, so tests that do not set GrowTo see plain painting.
    if (GrowTo > 0) {
      // A setter that redraws, called from the paint step.
      Width = GrowTo;
      // The diagram has to swallow this request while it paints; otherwise each paint would ask
      // for the next one.
      Redraw();
    }
    TCustomDiagramBlock::PaintBlock(c);
  }
  void PaintTextCells(TDrawContext& c) override {
    Log.push_back("cells " + Id);
    TCustomDiagramBlock::PaintTextCells(c);
  }
  std::vector<std::string>& Log;
  std::string Id;
  double GrowTo = 0;
};

struct TDiagramFixture {
  TDiagramFixture() {
    // The handler counts requests and paints nothing; a test calls Paint itself. It captures this,
    // so the fixture has to stay at the address where it was built.
    diagram.OnPaintRequest = [this](TatDiagram&) { ++requests; };
  }
  // The diagram takes ownership of the block. The returned reference is for changing the block
  // afterwards and holds until the block is removed or the diagram goes away. The cast relies on
  // AddControl returning the block it was given.
  TLoggingBlock& Add(const std::string& id, double left = 0, double top = 0, double w = 10, double h = 10) {
    auto block = std::make_unique<TLoggingBlock>(log, id);
    block->Left = left, block->Top = top, block->Width = w, block->Height = h;
    return static_cast<TLoggingBlock&>(diagram.AddControl(std::move(block)));
  }
  TatDiagram diagram;
  std::vector<std::string> log;
  int requests = 0;
  TRecordingDrawer drawer;
  FixedWidthMeasurer measurer;
};

// Blocks paint in the order they were added, each block's text cells directly after its shape. The
// hidden block C is still laid out but gets neither paint step.
TEST(PackDiagram, LaysOutEveryBlockOnceBeforePaintingAndPaintsInZOrder) {
  TDiagramFixture f;
  f.Add("A");
  f.Add("B");
  TLoggingBlock& hidden = f.Add("C");
  hidden.Visible = false;
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_EQ(f.log, (std::vector<std::string>{"layout A", "layout B", "layout C", "paint A", "cells A", "paint B",
                                             "cells B"}));
  f.log.clear();
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_EQ(f.log.front(), "layout A");
  // Layout runs again on each Paint, once for the block, and is not remembered from the first one.
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "layout A"), 1);
}

TEST(PackDiagram, SettersDuringPaintingRequestNoFurtherPaint) {
  TDiagramFixture f;
  TLoggingBlock& a = f.Add("A");
  a.GrowTo = 80;
  // Starts the count afresh, so that requests made while the block was being added do not matter.
  f.requests = 0;
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_EQ(a.Width, 80);
  EXPECT_EQ(f.requests, 0);
  // The flag has to fall again when Paint ends, or the Redraw below would be swallowed too.
  EXPECT_FALSE(f.diagram.Painting());
  // Outside painting the same setter asks for a paint.
  a.Redraw();
  EXPECT_EQ(f.requests, 1);
  f.diagram.SetDrawingScale(1.5);
  EXPECT_EQ(f.requests, 2);
  EXPECT_THROW(f.diagram.SetDrawingScale(0), EDiagramError);
  // NaN needs its own case: it compares false with everything, so a test for scale <= 0 alone
  // would let it through.
  EXPECT_THROW(f.diagram.SetDrawingScale(std::numeric_limits<double>::quiet_NaN()), EDiagramError);
}

TEST(PackDiagram, BlockDrawingEventReplacesTheBlockPaintingOnly) {
  TDiagramFixture f;
  f.Add("A");
  f.Add("B");
  // Returning true tells the diagram that the block has been drawn, so PaintBlock is skipped for A
  // while its text cells are still painted. Returning false leaves B to its own painting.
  f.diagram.OnDrawBlock = [](TatDiagram&, TCustomDiagramBlock& block, TDrawContext& c) {
    if (static_cast<TLoggingBlock&>(block).Id != "A") return false;
    c.Drawer.Line(1, 2, 3, 4);
    return true;
  };
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_EQ(f.log, (std::vector<std::string>{"layout A", "layout B", "cells A", "paint B", "cells B"}));
  EXPECT_EQ(f.drawer.CallsOf("Line").size(), 1u);
}

// The list keeps the order of selecting, b then a, not the order in which the blocks were added.
TEST(PackDiagram, OneOrderedSelectionList) {
  TDiagramFixture f;
  TLoggingBlock& a = f.Add("A");
  TLoggingBlock& b = f.Add("B");
  // This block is never added to the diagram, so selecting or removing it must have no effect.
  TLoggingBlock stranger(f.log, "X");
  f.diagram.Select(&b);
  f.diagram.Select(&a);
  f.diagram.Select(&b);  // already selected: stays where it is
  f.diagram.Select(&stranger);
  ASSERT_EQ(f.diagram.SelectedCount(), 2u);
  EXPECT_EQ(f.diagram.Selecteds(0), &b);
  EXPECT_EQ(f.diagram.Selecteds(1), &a);
  // An index past the end answers with null instead of failing.
  EXPECT_EQ(f.diagram.Selecteds(2), nullptr);
  // Removing hands ownership back to the caller and also takes the block out of the selection, so
  // the list keeps no pointer to a block the diagram no longer owns.
  auto removed = f.diagram.RemoveControl(&b);
  ASSERT_EQ(removed.get(), &b);
  EXPECT_EQ(f.diagram.SelectedCount(), 1u);
  EXPECT_EQ(f.diagram.ControlCount(), 1u);
  EXPECT_EQ(f.diagram.RemoveControl(&stranger), nullptr);
  // A removed block's setters no longer reach the diagram.
  const int before = f.requests;
  removed->Redraw();
  EXPECT_EQ(f.requests, before);
}

TEST(PackPainting, ShapeFillsTheOutlineWithTheBlockColours) {
  TDiagramFixture f;
  TCustomDiagramBlock& b = f.Add("A", 0.25, 1.5, 50, 25);
  b.Color = 0xD17802;
  b.Transparency = 40;
  b.Pen.Width = 3;
  b.Pen.Color = 0x0000FF;
  f.diagram.Paint(f.drawer, f.measurer);
  const auto brush = f.drawer.CallsOf("SetBrush");
  ASSERT_FALSE(brush.empty());
  // A solid fill puts the block colour in both colour places; the gradient below fills the same
  // two places with its start and end colour. The last value is the block's transparency.
  EXPECT_EQ(brush.back().Args, (std::vector<double>{double(0xD17802), double(0xD17802), bmSolid, grTopBottom, 40}));
  EXPECT_EQ(f.drawer.CallsOf("SetPen").back().Args, (std::vector<double>{3, double(0x0000FF), 40, psSolid}));
  const auto path = f.drawer.CallsOf("Path");
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0].Text, "rect");
  // The outline is given as left, top, right, bottom without rounding: 0.25 + 50 = 50.25 and 1.5 +
  // 25 = 26.5.
  EXPECT_EQ(path[0].Args, (std::vector<double>{0.25, 1.5, 50.25, 26.5}));

  // Gradient: start and end colour in that order; selected: the selection
  // colour.
  f.drawer.Clear();
  b.Gradient.Visible = true;
  b.Gradient.StartColor = clWhite;
  b.Gradient.EndColor = clSilver;
  b.Gradient.Direction = grBottomTop;
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_EQ(f.drawer.CallsOf("SetBrush").back().Args,
            (std::vector<double>{double(clWhite), double(clSilver), bmGradient, grBottomTop, 40}));
  f.drawer.Clear();
  // The gradient is switched off again, so the selection colour is checked on a plain fill.
  b.Gradient.Visible = false;
  b.SelColor = 0x00FF00;
  f.diagram.Select(&b);
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_EQ(f.drawer.CallsOf("SetBrush").back().Args[0], double(0x00FF00));
}

TEST(PackPainting, OutlineShapesAndPlainPoints) {
  TDiagramFixture f;
  // The block reaches from (10, 20) to (50, 30). The diamond's corners are the middles of its
  // sides, clockwise from the top: x = 10 + 40 / 2 = 30 and y = 20 + 10 / 2 = 25.
  TCustomDiagramBlock& b = f.Add("A", 10, 20, 40, 10);
  const struct {
    TBlockShape Shape;
    const char* Kinds;
    std::vector<double> Args;
  } cases[] = {
      {bsEllipse, "ellipse", {10, 20, 50, 30}},
      {bsDiamond, "polygon", {30, 20, 50, 25, 30, 30, 10, 25}},
      {bsRoundRect, "roundrect", {10, 20, 50, 30, 1, 1}},
  };
  for (const auto& c : cases) {
    // The drawer keeps its calls from one Paint to the next; without clearing, the count of paths
    // would grow with each shape.
    f.drawer.Clear();
    b.Shape = c.Shape;
    f.diagram.Paint(f.drawer, f.measurer);
    const auto path = f.drawer.CallsOf("Path");
    ASSERT_EQ(path.size(), 1u) << c.Kinds;
    EXPECT_EQ(path[0].Text, c.Kinds);
    EXPECT_EQ(path[0].Args, c.Args) << c.Kinds;
  }
  // No shape: nothing to fill. Plain drawing asks for outline points; a
  // block that has no polygon of its own answers with its rectangle.
  f.drawer.Clear();
  b.Shape = bsNoShape;
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_TRUE(f.drawer.CallsOf("Path").empty());
  // The shape is still bsNoShape here, yet plain drawing gives the four corners, clockwise from
  // the top left.
  f.diagram.SetGDIPlus(false);
  f.diagram.Paint(f.drawer, f.measurer);
  const auto polygon = f.drawer.CallsOf("Polygon");
  ASSERT_EQ(polygon.size(), 1u);
  EXPECT_EQ(polygon[0].Args, (std::vector<double>{10, 20, 50, 20, 50, 30, 10, 30}));

  // A flowchart block's polygon is in percent of the block.
  TFlowchartBlock flow;
  // The values are x, y pairs. The last pair, (50, 100), lands at 10 + 40 * 0.5 = 30 and 20 + 10 *
  // 1 = 30.
  flow.ShapePoints = {0, 0, 100, 0, 50, 100};
  TDrawerPath path;
  flow.BuildOutlinePath(path, {10, 20, 50, 30});
  ASSERT_EQ(path.Figures.size(), 1u);
  ASSERT_EQ(path.Figures[0].Points.size(), 3u);
  EXPECT_EQ(path.Figures[0].Points[2].X, 30);
  EXPECT_EQ(path.Figures[0].Points[2].Y, 30);
}

TEST(PackPainting, RotatedBlockTurnsAboutItsRotationCentre) {
  TDiagramFixture f;
  TCustomDiagramBlock& b = f.Add("A", 0, 0, 40, 10);
  b.Angle = 90;
  // The centre is in percent of the block: half of 40 and half of 10 give the point (20, 5) passed
  // to Rotate.
  b.RotationCenterLeft = 50;
  b.RotationCenterTop = 50;
  f.diagram.Paint(f.drawer, f.measurer);
  const auto rotate = f.drawer.CallsOf("Rotate");
  ASSERT_EQ(rotate.size(), 1u);
  EXPECT_EQ(rotate[0].Args, (std::vector<double>{90, 20, 5}));
  // The turn is undone before the next block: Save before, Restore after.
  const auto lines = f.drawer.Lines();
  EXPECT_EQ(lines[1], "Save");
  EXPECT_EQ(lines.back(), "Restore");
  // A quarter turn about (20, 5) swaps the half sizes 20 and 5, so x runs from 15 to 25 and y from
  // -15 to 25. The tolerance is there because the sine and cosine of the turn need not be exact in
  // doubles.
  const TDrawRect bounds = f.diagram.DeviceBounds();
  EXPECT_NEAR(bounds.Left, 15, 1e-9);
  EXPECT_NEAR(bounds.Top, -15, 1e-9);
  EXPECT_NEAR(bounds.Right, 25, 1e-9);
  EXPECT_NEAR(bounds.Bottom, 25, 1e-9);
}

TEST(PackPainting, TextPathsFollowTheBlockAndDiagramSwitches) {
  TDiagramFixture f;
  TCustomDiagramBlock& b = f.Add("A", 10, 5, 100, 20);
  TTextCell& cell = b.AddTextCell();
  cell.Text = "Hi";
  cell.Alignment = taLeftJustify;
  cell.VertAlign = vaTop;
  b.Transparency = 25;
  f.diagram.SetDrawingScale(2);
  f.diagram.SetTopRuler({true, 20});
  f.diagram.SetLeftRuler({true, 20});

  // Smooth path: the rectangle in diagram units, the view carries the scale
  // and the rulers, the alpha comes from the transparency.
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_EQ(f.drawer.CallsOf("SetView")[0].Args, (std::vector<double>{2, 20, 20}));
  auto text = f.drawer.CallsOf("TextInRect");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].Text, "Hi");
  EXPECT_EQ(text[0].Args, (std::vector<double>{10, 5, 110, 25, 8, taLeftJustify, vaTop, 25}));

  // Plain path: text given at (10, 5) lands at (10 * 2 + 20, 5 * 2 + 20).
  f.drawer.Clear();
  f.diagram.SetGDIPlus(false);
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_TRUE(f.drawer.CallsOf("TextInRect").empty());
  text = f.drawer.CallsOf("TextOut");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].Args, (std::vector<double>{40, 30, 8, 2}));

  // Centred two-line text on whole pixels: the fake measurer gives 6 pixels
  // a character and 10 a line. Line 1 "ab" at x = 10 + (100 - 12) / 2 = 54,
  // y = 5 + (20 - 20) / 2; then scaled and moved: (128, 30) and (128, 50).
  f.drawer.Clear();
  // Plain drawing splits the text at CR LF and sends one TextOut for each line.
  cell.Text = "ab\r\ncd";
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  f.diagram.Paint(f.drawer, f.measurer);
  text = f.drawer.CallsOf("TextOut");
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].Args[0], 128);
  EXPECT_EQ(text[0].Args[1], 30);
  EXPECT_EQ(text[1].Args[1], 50);
  EXPECT_EQ(text[1].Text, "cd");

  // The block's own switch, once set, wins over the diagram's; a hidden
  // ruler moves nothing.
  f.drawer.Clear();
  // The diagram's switch is still off here, so the TextInRect call can come from the block's
  // switch alone. The next case turns both round.
  b.GDIPlus = 1;
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_EQ(f.drawer.CallsOf("TextInRect").size(), 1u);
  f.drawer.Clear();
  b.GDIPlus = 0;
  f.diagram.SetGDIPlus(true);
  // The top ruler moves text down and the left ruler moves it right. With the top one hidden, y is
  // 5 * 2 = 10 while x stays 10 * 2 + 20 = 40.
  f.diagram.SetTopRuler({false, 20});
  cell.Text = "Hi";
  cell.Alignment = taLeftJustify;
  cell.VertAlign = vaTop;
  f.diagram.Paint(f.drawer, f.measurer);
  EXPECT_EQ(f.drawer.CallsOf("TextOut")[0].Args, (std::vector<double>{40, 10, 8, 2}));
}

TEST(PackPainting, TextBlockDrawsItsLinesInItsFont) {
  TDiagramFixture f;
  auto block = std::make_unique<TTextBlock>();
  block->Left = 1, block->Top = 2, block->Width = 30, block->Height = 40;
  block->Strings.Strings = {"one", "two"};
  block->Font.Size = 12;
  f.diagram.AddControl(std::move(block));
  f.diagram.Paint(f.drawer, f.measurer);
  const auto text = f.drawer.CallsOf("TextInRect");
  ASSERT_EQ(text.size(), 1u);
  // The lines are joined with CR LF between them and none after the last, and the smooth path
  // draws them in a single call.
  EXPECT_EQ(text[0].Text, "one\r\ntwo");
  EXPECT_EQ(text[0].Args, (std::vector<double>{1, 2, 31, 42, 12, taLeftJustify, vaTop, 0}));
}

}  // namespace
}  // namespace test_drawing
}  // namespace qb::diagram
