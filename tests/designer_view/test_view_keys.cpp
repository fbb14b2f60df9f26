// The view with the keyboard and the wheel, insert mode, the layout before
// painting and the paint that must not come back: arrows, Shift+arrows,
// Delete, Escape and Tab; staying on the paper; the wheel zoom about the
// mouse; placing a block at the click divided by the zoom.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "designer/diagram/drawer.h"
#include "tests/designer_view/view_test_util.h"

namespace qb::diagram {
namespace test_view_keys {
namespace {

using test::TViewFixture;

TEST(ViewKeys, ArrowsMoveShiftArrowsResizeDeleteRemoves) {
  TViewFixture f;
  TCustomDiagramBlock& b = f.Add("A", 40, 30, 60, 40);
  f.Add("B", 200, 30, 60, 40);
  // The point lies inside A, so the click selects it; the key strokes below act on the selection.
  f.Click(f.Client(50, 40));
  int moves = 0, resizes = 0;
  f.Controller().OnAfterMove = [&](const std::vector<TCustomDiagramBlock*>&) { ++moves; };
  f.Controller().OnAfterResize = [&](TCustomDiagramBlock&) { ++resizes; };
  struct TCase {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    double left, top, width, height;  // afterwards, one stroke after another
  };
  // The strokes build on one another, so the order of the rows matters. An arrow moves by 1, with
  // Ctrl as well as without, while Shift changes the right or bottom edge and leaves Left and Top
  // alone. The last four undo one another and end at 60 x 40 again.
  const TCase cases[] = {{Qt::Key_Right, {}, 41, 30, 60, 40},
                         {Qt::Key_Down, {}, 41, 31, 60, 40},
                         {Qt::Key_Left, Qt::ControlModifier, 40, 31, 60, 40},
                         {Qt::Key_Up, {}, 40, 30, 60, 40},
                         {Qt::Key_Right, Qt::ShiftModifier, 40, 30, 61, 40},
                         {Qt::Key_Down, Qt::ShiftModifier, 40, 30, 61, 41},
                         {Qt::Key_Left, Qt::ShiftModifier, 40, 30, 60, 41},
                         {Qt::Key_Up, Qt::ShiftModifier, 40, 30, 60, 40}};
  for (const TCase& c : cases) {
    f.Key(c.key, c.mods);
    EXPECT_EQ(b.Left, c.left);
    EXPECT_EQ(b.Top, c.top);
    EXPECT_EQ(b.Width, c.width);
    EXPECT_EQ(b.Height, c.height);
  }
  // Each stroke reports one finished move or one finished resize, never both.
  EXPECT_EQ(moves, 4);
  EXPECT_EQ(resizes, 4);
  // Not below the minimum size; keep-ratio blocks keep their shape.
  b.MinWidth = 60;
  // The width is already at its minimum of 60, so the stroke leaves it there.
  f.Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(b.Width, 60);
  b.Restrictions |= int64_t(1) << crKeepRatio;
  // One more in width takes the height along: 61 * 40 / 60 is about 40.67. Sizes are not rounded
  // to whole numbers.
  f.Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(b.Width, 61);
  EXPECT_DOUBLE_EQ(b.Height, 61 * 40 / 60.0);
  // From here on b refers to a block that is no longer in the diagram, so the checks go through
  // the diagram. The deleted block must leave the selection too.
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.diagram.ControlCount(), 1u);
  EXPECT_EQ(f.diagram.Controls(0)->Name, "B");
  EXPECT_EQ(f.diagram.SelectedCount(), 0u);
}

TEST(ViewKeys, KeyActionsAndTheKeyEventCanStopTheKeys) {
  TViewFixture f;
  TCustomDiagramBlock& b = f.Add("A", 40, 30, 60, 40);
  b.Restrictions |= int64_t(1) << crNoDelete;
  f.Click(f.Client(50, 40));
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.diagram.ControlCount(), 1u);  // crNoDelete
  // Clearing the one bit switches off moving by key for the whole diagram, whereas crNoDelete
  // above belongs to a single block.
  f.diagram.KeyActions &= ~(int64_t(1) << kaMove);
  f.Key(Qt::Key_Right);
  EXPECT_EQ(b.Left, 40);
  // All actions are allowed again, so that in the next part only the event can be what stops a
  // key.
  f.diagram.KeyActions = kAllKeyActions;
  std::vector<int> keys;
  // (The modifier keys come as strokes of their own: not recorded.)
  const auto modifier = [](int key) { return key >= 16 && key <= 18; };
  // The handler sees a key before the view acts on it, and setting handled keeps the view from
  // acting. Key and shift state are packed into one number, the state from bit 16 up, so one
  // comparison covers both.
  f.Controller().OnKeyDown = [&](int key, TShiftState shift, bool& handled) {
    if (!modifier(key)) keys.push_back(key | (shift << 16));
    handled = key == kKeyLeft;
  };
  f.Key(Qt::Key_Left);
  f.Key(Qt::Key_Right, Qt::ShiftModifier);
  // 37 and 39 are the key codes of the left and right arrows. Both strokes reach the handler, but
  // it claims only the left one, so the block does not move while Shift+Right still widens it.
  EXPECT_EQ(keys, (std::vector<int>{37, 39 | (ssShift << 16)}));
  EXPECT_EQ(b.Left, 40);    // handled by the event
  EXPECT_EQ(b.Width, 61);   // done by the view
  std::vector<int> released;
  f.Controller().OnKeyUp = [&](int key, TShiftState, bool&) {
    if (!modifier(key)) released.push_back(key);
  };
  f.Key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(released, std::vector<int>{38});
}

TEST(ViewKeys, TabWalksTheBlocksInOrder) {
  TViewFixture f;
  f.Add("A", 10, 10, 20, 20);
  f.Add("B", 40, 10, 20, 20).Restrictions |= int64_t(1) << crNoSelect;
  f.Add("C", 70, 10, 20, 20);
  // With nothing selected, Tab starts at the first block. B may not be selected and is passed
  // over, after C the walk begins again at A, and Shift+Tab goes back from A to C.
  f.Key(Qt::Key_Tab);
  EXPECT_EQ(f.SelectedNames(), std::vector<std::string>{"A"});
  f.Key(Qt::Key_Tab);
  EXPECT_EQ(f.SelectedNames(), std::vector<std::string>{"C"});
  f.Key(Qt::Key_Tab);
  EXPECT_EQ(f.SelectedNames(), std::vector<std::string>{"A"});
  f.Key(Qt::Key_Backtab);
  EXPECT_EQ(f.SelectedNames(), std::vector<std::string>{"C"});
}

TEST(ViewKeys, BlocksStayOnThePaperWhenTheyMayNotLeaveIt) {
  struct TCase {
    bool mayLeave;
    double left, top;      // the block, 60 x 40, on a 480 x 272 landscape page
    Qt::Key key;
    double leftAfter, topAfter;
  };
  // The block is 60 x 40, so the largest Left on the page is 480 - 60 = 420 and the largest Top is
  // 272 - 40 = 232. The last row starts outside at -5 and moves to -4: a block beyond the edge may
  // come back step by step and is not pulled to 0.
  const TCase cases[] = {{false, 0, 30, Qt::Key_Left, 0, 30},     {false, 420, 30, Qt::Key_Right, 420, 30},
                         {false, 40, 0, Qt::Key_Up, 40, 0},       {false, 40, 232, Qt::Key_Down, 40, 232},
                         {false, 40, 30, Qt::Key_Left, 39, 30},   {true, 0, 30, Qt::Key_Left, -1, 30},
                         {true, 420, 30, Qt::Key_Right, 421, 30}, {false, -5, 30, Qt::Key_Right, -4, 30}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mayLeave << " " << c.left << "," << c.top);
    TViewFixture f;
    f.diagram.CanMoveOutOfBounds = c.mayLeave;
    f.diagram.PageSettings = {};
    f.diagram.PageSettings.Orientation = dpoLandscape;
    // The sides are given in portrait order on purpose. Landscape puts the longer one across, so
    // the page is 480 wide whichever field holds that number.
    f.diagram.PageSettings.PaperWidth = 272;  // landscape: the longer side across
    f.diagram.PageSettings.PaperHeight = 480;
    TCustomDiagramBlock& b = f.Add("A", c.left, c.top, 60, 40);
    f.diagram.Select(&b);
    f.Key(c.key);
    EXPECT_EQ(b.Left, c.leftAfter);
    EXPECT_EQ(b.Top, c.topAfter);
  }
  // A drag too: the block stops at the edge.
  TViewFixture f;
  f.diagram.CanMoveOutOfBounds = false;
  f.diagram.PageSettings.PaperWidth = 480, f.diagram.PageSettings.PaperHeight = 272;
  f.diagram.PageSettings.Orientation = dpoLandscape;
  TCustomDiagramBlock& b = f.Add("A", 20, 20, 60, 40);
  // The mouse moves by (-30, 270), which would put the block at (-10, 290). Each direction is
  // limited by itself, giving 0 and 232.
  f.Drag(f.Client(30, 30), f.Client(0, 300));
  EXPECT_EQ(b.Left, 0);
  EXPECT_EQ(b.Top, 232);
}

TEST(ViewInsert, AClickPlacesTheClassAtTheClickOverTheZoomAndEscapeCancels) {
  TViewFixture f(200);
  // A visible ruler would shift the click, and the plain division by the zoom below would not
  // hold.
  ASSERT_FALSE(f.diagram.TopRuler().Visible || f.diagram.LeftRuler().Visible);
  std::vector<std::string> inserted;
  f.Controller().OnControlInserted = [&](TCustomDiagramBlock& b) { inserted.push_back(b.Name); };
  f.Controller().StartInsert("TCustomDiagramBlock");
  EXPECT_TRUE(f.Controller().Inserting());
  // At 200 percent the point (100, 60) is (50, 30) in the diagram, and that becomes the block's
  // top-left corner, not its middle.
  f.Click(QPoint(100, 60));
  ASSERT_EQ(f.diagram.ControlCount(), 1u);
  const TCustomDiagramBlock& b = *f.diagram.Controls(0);
  EXPECT_EQ(b.Left, 50);
  EXPECT_EQ(b.Top, 30);
  EXPECT_EQ(b.Width, kInsertSize);
  // A name is made from the class name without its T and the first number.
  EXPECT_EQ(b.Name, "CustomDiagramBlock1");
  EXPECT_TRUE(f.diagram.IsSelected(&b));
  // Insert mode ends with the block it placed; the next one needs another StartInsert.
  EXPECT_FALSE(f.Controller().Inserting());
  EXPECT_EQ(inserted, std::vector<std::string>{"CustomDiagramBlock1"});
  // Escape before the click: nothing is placed, the click only selects.
  f.Controller().StartInsert("TTextBlock");
  f.Key(Qt::Key_Escape);
  EXPECT_FALSE(f.Controller().Inserting());
  f.Click(QPoint(400, 300));
  EXPECT_EQ(f.diagram.ControlCount(), 1u);
  EXPECT_EQ(inserted.size(), 1u);
  // An unknown class is refused when insert mode is asked for, not later at the click.
  EXPECT_THROW(f.Controller().StartInsert("TNoSuchBlock"), EDiagramError);
  // With rulers and the snap grid the click point is taken off the rulers
  // and snapped.
  f.diagram.SetTopRuler({true, 20});
  f.diagram.SetLeftRuler({true, 20});
  f.diagram.SnapGrid.Active = true;
  f.Controller().StartInsert("TDiagramLine");
  // With the rulers' 20 taken off and the rest divided by 2, the click is at (33, 47). Snapping
  // goes to the nearest grid point, so one value goes down to 30 and the other up to 50.
  f.Click(QPoint(20 + 2 * 33, 20 + 2 * 47));
  const auto* line = dynamic_cast<const TDiagramLine*>(f.diagram.Controls(1));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->SourceLeft, 30);
  EXPECT_EQ(line->SourceTop, 50);
  EXPECT_EQ(line->TargetLeft, 30 + kInsertSize);
}

TEST(ViewZoom, TheWheelZoomsAboutTheMouseWithinTheLimits) {
  TViewFixture f;
  f.view.resize(300, 200);
  f.diagram.WheelZoom = true;
  f.diagram.WheelZoomIncrement = 25;
  f.diagram.WheelZoomMin = 50;
  f.diagram.WheelZoomMax = 150;
  f.Add("A", 0, 0, 600, 400);  // room to scroll
  // Brings the scroll bars up to date with the large block. Keeping a point under the mouse is
  // done by scrolling, which needs a range to scroll in.
  f.view.UpdateScrollRange();
  const QPoint mouse(120, 80);
  // Taken once before zooming, so that small errors of several steps would add up and show.
  const QPointF under = f.view.ClientToDiagram(mouse);
  // 120 is one notch of the wheel. The zoom goes from 100 to 125 and 150, and the third notch
  // stays at the maximum. Half a pixel is allowed because scroll bars hold whole numbers.
  for (const int expected : {125, 150, 150}) {
    f.Wheel(mouse, 120);
    EXPECT_EQ(f.view.Zoom(), expected);
    EXPECT_NEAR(f.view.DiagramToClient(under).x(), mouse.x(), 0.5);
    EXPECT_NEAR(f.view.DiagramToClient(under).y(), mouse.y(), 0.5);
  }
  // Four notches lead from 150 down to 50; the other two check that it stops there.
  for (int i = 0; i < 6; ++i) f.Wheel(mouse, -120);
  EXPECT_EQ(f.view.Zoom(), 50);
  // The wheel event may take the steps itself.
  double seen = 0;
  f.Controller().OnMouseWheel = [&](double steps, TShiftState, bool& handled) {
    seen = steps;
    handled = true;
  };
  // 240 arrives as two steps in one event. As the handler claims it, the zoom stays at 50.
  f.Wheel(mouse, 240);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(f.view.Zoom(), 50);
  // Without wheel zoom the wheel scrolls.
  f.Controller().OnMouseWheel = nullptr;
  f.diagram.WheelZoom = false;
  f.view.SetZoom(100);
  // The bar is moved off its start so that rolling up has somewhere to go; at 0 the value could
  // not fall.
  f.view.verticalScrollBar()->setValue(100);
  f.Wheel(mouse, 120);
  EXPECT_EQ(f.view.Zoom(), 100);
  EXPECT_LT(f.view.verticalScrollBar()->value(), 100);
}

TEST(ViewZoom, ClientAndDiagramPointsFollowZoomRulersAndScrolling) {
  TViewFixture f(200);
  f.view.resize(200, 150);
  f.Add("A", 0, 0, 500, 500);
  f.view.UpdateScrollRange();
  f.diagram.SetTopRuler({true, 16});
  f.diagram.SetLeftRuler({true, 20});
  f.view.horizontalScrollBar()->setValue(30);
  // Scale first, then add the ruler and take off the scroll position: 10 * 2 + 20 - 30 = 10 across
  // and 5 * 2 + 16 = 26 down. The next check feeds (10, 26) back and must return the same diagram
  // point.
  EXPECT_EQ(f.view.DiagramToClient(QPointF(10, 5)), QPointF(10 * 2 + 20 - 30, 5 * 2 + 16));
  EXPECT_EQ(f.view.ClientToDiagram(QPointF(10, 26)), QPointF((10 - 20 + 30) / 2.0, 5));
  f.diagram.PageSettings.PaperWidth = 272, f.diagram.PageSettings.PaperHeight = 480;
  EXPECT_EQ(f.view.PaperRect(), QRectF(0, 0, 272, 480));  // portrait
  f.diagram.PageSettings.Orientation = dpoLandscape;
  EXPECT_EQ(f.view.PaperRect(), QRectF(0, 0, 480, 272));
  f.diagram.MeasUnit = duInches;
  // An inch counts as 96 units, so 2 x 1 inches is 192 x 96.
  f.diagram.PageSettings.PaperWidth = 2, f.diagram.PageSettings.PaperHeight = 1;
  EXPECT_EQ(f.view.PaperRect(), QRectF(0, 0, 192, 96));
}

// A block that counts its layout steps and paints, and grows itself while it
// is painted through a setter that asks for a redraw.
class TGrowingBlock : public TCustomDiagramBlock {
 public:
  void layout(TextMeasurer&) override { ++Layouts; }
  // Growing first and then drawing paints the new width. The change of Width doubles as a second
  // count of the paints, and Redraw is the request that must be ignored at this moment; if it were
  // honoured, painting would never end.
  void PaintBlock(TDrawContext& c) override {
    ++Paints;
    Width += 1;
    Redraw();
    TCustomDiagramBlock::PaintBlock(c);
  }
  int Layouts = 0, Paints = 0;
};

TEST(ViewPaint, LayoutRunsOnceBeforeEachPaintAndPaintingRequestsNothing) {
  TViewFixture f;
  auto made = std::make_unique<TGrowingBlock>();
  made->Left = 10, made->Top = 10, made->Width = 40, made->Height = 20;
  auto& block = static_cast<TGrowingBlock&>(f.diagram.AddControl(std::move(made)));
  f.diagram.Select(&block);
  int events = 0;
  TDiagramController& c = f.Controller();
  c.OnSelectionChanged = [&] { ++events; };
  c.OnAfterMove = [&](const std::vector<TCustomDiagramBlock*>&) { ++events; };
  c.OnAfterResize = [&](TCustomDiagramBlock&) { ++events; };
  c.OnMoving = [&](const std::vector<TCustomDiagramBlock*>&, double, double) { ++events; };
  // Carries out the paints still waiting from adding and selecting the block, so that they are not
  // counted below.
  QApplication::processEvents();
  const int paints = f.view.PaintCount();
  const double width = block.Width;
  block.Layouts = block.Paints = 0;
  // repaint() paints at once, while a redraw request would wait in the event queue. The two rounds
  // of event handling after it give such a request time to show up as an extra paint.
  f.view.viewport()->repaint();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(block.Layouts, 1);
  EXPECT_EQ(block.Paints, 1);
  EXPECT_EQ(f.view.PaintCount(), paints + 1);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(block.Width, width + 1);
  // A request outside painting does paint again (so the counts above would
  // have seen a request made while painting).
  block.Redraw();
  QApplication::processEvents();
  EXPECT_EQ(f.view.PaintCount(), paints + 2);
}

}  // namespace
}  // namespace test_view_keys
}  // namespace qb::diagram

namespace qb::diagram {
namespace test_view_keys {
namespace {

TEST(ViewEdit, ADoubleClickEditsTheFirstTextCellUnlessNoEdit) {
  TViewFixture f;
  TCustomDiagramBlock& b = f.Add("A", 40, 30, 100, 40);
  b.AddTextCell().Text = "Old";
  int edits = 0;
  f.view.OnAfterEditText = [&](TCustomDiagramBlock&) { ++edits; };
  // The editor opens on a double click inside the block and takes the first cell's text.
  QTest::mouseDClick(f.Port(), Qt::LeftButton, {}, f.Client(60, 50));
  ASSERT_NE(f.view.TextEditor(), nullptr);
  f.view.TextEditor()->setPlainText(QString::fromUtf8("N\u00e9w"));
  // Return accepts the text and closes the editor, so the pointer must be fetched again for
  // another edit. The cell keeps single-byte text: the two UTF-8 bytes of the accented letter end
  // up as the one byte E9.
  QTest::keyClick(f.view.TextEditor(), Qt::Key_Return);
  EXPECT_EQ(f.view.TextEditor(), nullptr);
  EXPECT_EQ(b.Cell(0)->Text, "N\xe9w");  // Windows-1252
  EXPECT_EQ(edits, 1);
  // Escape leaves the text as it was.
  QTest::mouseDClick(f.Port(), Qt::LeftButton, {}, f.Client(60, 50));
  ASSERT_NE(f.view.TextEditor(), nullptr);
  // Something is really typed before Escape, otherwise the unchanged text would prove nothing.
  QTest::keyClicks(f.view.TextEditor(), QStringLiteral("xyz"));
  QTest::keyClick(f.view.TextEditor(), Qt::Key_Escape);
  EXPECT_EQ(b.Cell(0)->Text, "N\xe9w");
  b.Restrictions |= int64_t(1) << crNoEdit;
  // With crNoEdit no editor is opened at all, so there is nothing to type into or to discard.
  QTest::mouseDClick(f.Port(), Qt::LeftButton, {}, f.Client(60, 50));
  EXPECT_EQ(f.view.TextEditor(), nullptr);
}

}  // namespace
}  // namespace test_view_keys
}  // namespace qb::diagram
