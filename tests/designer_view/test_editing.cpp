// Editing in the view: undo and redo of every step (exactly, at both ends,
// a deleted block back with its name and layer, no step out of painting),
// groups (made, moved, scaled, dissolved, read from an object text, named
// on paste), the clipboard through the real QClipboard (our format only),
// and layers (a hidden layer's block is not in the pixels, a locked one is
// not clicked).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <cmath>

#include "designer/diagram/diagram_edit.h"
#include "designer/diagram/group_block.h"
#include "designer/diagram/object_text.h"
#include "designer/diagram/ov_diagram.h"
#include "tests/designer_view/view_test_util.h"

namespace qb::diagram {
namespace test_editing {
namespace {

using test::TViewFixture;

TEST(ViewUndo, AMoveIsUndoneAndRedoneExactlyAndTheEndsHaveNoNextStep) {
  TViewFixture f(300);  // a drag of whole pixels at 300 percent is a third of a unit
  TCustomDiagramBlock& b = f.Add("A", 10.25, 20.5, 30, 20);
  f.Baseline();
  EXPECT_FALSE(f.diagram.UndoStack().HasNextUndo());
  EXPECT_FALSE(f.diagram.UndoStack().HasNextRedo());
  const QPoint from = f.Client(20, 30);
  f.Drag(from, from + QPoint(10, 7));
  const double left = b.Left, top = b.Top;
  ASSERT_NE(left, 10.25);
  // (The moved block lands on a whole unit.)
  ASSERT_EQ(left, std::nearbyint(10.25 + 10 / 3.0));
  EXPECT_TRUE(f.diagram.UndoStack().HasNextUndo());
  EXPECT_EQ(f.diagram.UndoStack().NextUndoName(), "Move");
  ASSERT_TRUE(f.Controller().Undo());
  const TCustomDiagramBlock& back = *f.diagram.FindControl("A");  // the block was read back
  EXPECT_EQ(back.Left, 10.25);
  EXPECT_EQ(back.Top, 20.5);
  EXPECT_FALSE(f.diagram.UndoStack().HasNextUndo());
  EXPECT_TRUE(f.diagram.UndoStack().HasNextRedo());
  EXPECT_FALSE(f.Controller().Undo());
  ASSERT_TRUE(f.Controller().Redo());
  const TCustomDiagramBlock& again = *f.diagram.FindControl("A");
  EXPECT_EQ(again.Left, left);  // bit for bit
  EXPECT_EQ(again.Top, top);
  EXPECT_FALSE(f.diagram.UndoStack().HasNextRedo());
  EXPECT_FALSE(f.Controller().Redo());
  // The zoom is the view's, not a step.
  EXPECT_EQ(f.view.Zoom(), 300);
}

TEST(ViewUndo, EveryStepOfTheViewIsOneUndoStep) {
  TViewFixture f;
  f.diagram.AddLayer("Layer0");
  f.diagram.AddLayer("Top");
  TCustomDiagramBlock& b = f.Add("A", 40, 30, 60, 40);
  b.Layer = 1, b.LayerName = "Top";
  f.Add("B", 200, 30, 60, 40);
  f.Baseline();
  f.Click(f.Client(50, 40));
  f.Key(Qt::Key_Right);
  f.Key(Qt::Key_Down, Qt::ShiftModifier);
  f.Drag(f.Client(101, 71), f.Client(111, 81));  // handle 4
  f.Controller().StartInsert("TTextBlock");
  f.Click(f.Client(300, 200));
  f.Click(f.Client(50, 40));
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.diagram.FindControl("A"), nullptr);
  std::vector<std::string> steps;
  while (f.diagram.UndoStack().HasNextUndo()) {
    steps.push_back(f.diagram.UndoStack().NextUndoName());
    f.Controller().Undo();
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"Delete", "Insert", "Resize", "Resize", "Move"}));
  // All the way back: the deleted block returned with its name and layer
  // first, then its size and place.
  const TCustomDiagramBlock* a = f.diagram.FindControl("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Layer, 1);
  EXPECT_EQ(a->LayerName, "Top");
  EXPECT_EQ(a->Left, 40);
  EXPECT_EQ(a->Width, 60);
  EXPECT_EQ(f.diagram.ControlCount(), 2u);
  EXPECT_EQ(f.diagram.LayerCount(), 2u);
}

// A block that grows while it is painted.
class TGrowingBlock : public TCustomDiagramBlock {
 public:
  void PaintBlock(TDrawContext& c) override {
    Width += 1;
    Redraw();
    TCustomDiagramBlock::PaintBlock(c);
  }
};

TEST(ViewUndo, APaintThatChangesABlockRecordsNoStep) {
  TViewFixture f;
  auto made = std::make_unique<TGrowingBlock>();
  made->Left = 10, made->Top = 10, made->Width = 40, made->Height = 20;
  f.diagram.AddControl(std::move(made));
  f.Baseline();
  const size_t steps = f.diagram.UndoStack().Count();
  f.view.viewport()->repaint();
  f.diagram.PushUndoStack("during");  // outside painting this one counts
  EXPECT_EQ(f.diagram.UndoStack().Count(), steps + 1);
  // Inside painting a request to record is dropped.
  f.diagram.OnAfterDrawBlock = [](TatDiagram& d, TCustomDiagramBlock&, TDrawContext&) { d.PushUndoStack("paint"); };
  f.view.viewport()->repaint();
  EXPECT_EQ(f.diagram.UndoStack().Count(), steps + 1);
  EXPECT_EQ(f.diagram.UndoStack().NextUndoName(), "during");
}

TEST(ViewUndo, ScreenSettingsAreUndoneWithTheBlocks) {
  RegisterScreenClass();
  TOvDiagram screen;
  TDiagramView view;
  view.SetDiagram(&screen);
  screen.Color = 0x123456;
  screen.OnUp = "ScreenUp";
  view.Controller()->Record("Colour");
  screen.Color = 0x654321;
  view.Controller()->Record("Colour");
  ASSERT_TRUE(view.Controller()->Undo());
  EXPECT_EQ(screen.Color, 0x123456);
  ASSERT_TRUE(view.Controller()->Undo());
  EXPECT_EQ(screen.Color, 0x5C5C5C);
  EXPECT_EQ(screen.OnUp, "");
  EXPECT_EQ(screen.VolumeUp, 100);
  EXPECT_FALSE(screen.UndoStack().HasNextUndo());
  view.SetDiagram(nullptr);
}

TEST(ViewGroups, GroupingMovesAndScalesMembersAndUngroupingGivesThemBack) {
  TViewFixture f;
  TCustomDiagramBlock& a = f.Add("A", 20, 20, 40, 20);
  TCustomDiagramBlock& b = f.Add("B", 80, 60, 20, 40);
  f.Click(f.Client(30, 30));
  f.Click(f.Client(90, 70), Qt::ShiftModifier);
  TGroupBlock* group = f.Controller().GroupSelected();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Name, "GroupBlock1");
  EXPECT_EQ(group->Members, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(f.SelectedNames(), std::vector<std::string>{"GroupBlock1"});
  EXPECT_EQ(group->Left, 20);
  EXPECT_EQ(group->Width, 80);
  EXPECT_EQ(group->Height, 80);
  // A click on a member picks the group; a drag moves the members.
  f.Click(f.Client(300, 300));
  f.Drag(f.Client(30, 30), f.Client(40, 35));
  EXPECT_EQ(f.SelectedNames(), std::vector<std::string>{"GroupBlock1"});
  EXPECT_EQ(a.Left, 30);
  EXPECT_EQ(b.Top, 65);
  EXPECT_EQ(group->Left, 30);
  // The bottom-right handle doubles the group: the members are scaled from
  // its top-left corner.
  f.Drag(f.Client(110, 105), f.Client(190, 185));
  EXPECT_EQ(group->Width, 160);
  EXPECT_EQ(a.Width, 80);
  EXPECT_EQ(b.Left, 30 + 2 * 60);
  EXPECT_EQ(b.Height, 80);
  // Groups do not turn.
  EXPECT_FALSE(HandleShown(*group, kRotationKnob));
  const double aLeft = a.Left, bTop = b.Top;
  EXPECT_EQ(f.Controller().UngroupSelected(), 1u);
  EXPECT_EQ(f.diagram.ControlCount(), 2u);
  EXPECT_EQ(f.SelectedNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(a.Left, aLeft);
  EXPECT_EQ(b.Top, bTop);
  // Undo brings the group back, with its members.
  ASSERT_TRUE(f.Controller().Undo());
  auto* restored = dynamic_cast<TGroupBlock*>(f.diagram.FindControl("GroupBlock1"));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(GroupMembers(f.diagram, *restored).size(), 2u);
}

TEST(ViewGroups, AGroupReadFromAnObjectTextKeepsItsMembersAndNestedGroupsMoveTogether) {
  const std::string text =
      "object Page: TatDiagram\n"
      "  object A: TCustomDiagramBlock\n    Left = 10.0\n    Top = 10.0\n    Width = 20.0\n    Height = 20.0\n  end\n"
      "  object B: TCustomDiagramBlock\n    Left = 50.0\n    Top = 10.0\n    Width = 20.0\n    Height = 20.0\n  end\n"
      "  object C: TCustomDiagramBlock\n    Left = 10.0\n    Top = 60.0\n    Width = 20.0\n    Height = 20.0\n  end\n"
      "  object Inner: TGroupBlock\n    Members = (\n      'A'\n      'B')\n  end\n"
      "  object Outer: TGroupBlock\n    Members = (\n      'Inner'\n      'C')\n  end\n"
      "end\n";
  auto root = ObjectTextToComponent(text, ClassRegistry());
  auto* d = dynamic_cast<TatDiagram*>(root.get());
  ASSERT_NE(d, nullptr);
  d->AttachControls();
  auto* outer = dynamic_cast<TGroupBlock*>(d->FindControl("Outer"));
  ASSERT_NE(outer, nullptr);
  std::vector<TCustomDiagramBlock*> all;
  CollectWithMembers(*d, outer, all);
  ASSERT_EQ(all.size(), 5u);
  UpdateGroupBounds(*d);
  EXPECT_EQ(outer->Left, 10);
  EXPECT_EQ(outer->Width, 60);
  EXPECT_EQ(outer->Height, 70);
  EXPECT_EQ(OutermostBlock(*d, d->FindControl("A")), outer);
  // In the view a click on A picks Outer and a drag carries all five.
  TDiagramView view;
  view.resize(400, 300);
  view.SetDiagram(d);
  view.show();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(15, 15));
  ASSERT_EQ(d->SelectedCount(), 1u);
  EXPECT_EQ(d->Selecteds(0), outer);
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(15, 15));
  QTest::mouseMove(view.viewport(), QPoint(25, 20));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(25, 20));
  EXPECT_EQ(d->FindControl("B")->Left, 60);
  EXPECT_EQ(d->FindControl("C")->Top, 65);
  // Deleting the outer group deletes everything in it.
  view.Controller()->DeleteSelected();
  EXPECT_EQ(d->ControlCount(), 0u);
  view.SetDiagram(nullptr);
  // A group whose members name each other (a damaged text) ends the walk.
  const std::string loop =
      "object Page: TatDiagram\n"
      "  object G1: TGroupBlock\n    Members = (\n      'G2')\n  end\n"
      "  object G2: TGroupBlock\n    Members = (\n      'G1')\n  end\n"
      "end\n";
  auto looped = ObjectTextToComponent(loop, ClassRegistry());
  auto* l = static_cast<TatDiagram*>(looped.get());
  UpdateGroupBounds(*l);
  EXPECT_NE(OutermostBlock(*l, l->FindControl("G1")), nullptr);
}

struct TClipboardFixture : TViewFixture {
  TClipboardFixture() { QGuiApplication::clipboard()->clear(); }
};

TEST(ViewClipboard, CopyAndPasteOfTwoBlocksAddsTwoWithFreshNames) {
  TClipboardFixture f;
  f.Add("A", 10, 10, 30, 20);
  f.Add("B", 60, 10, 30, 20);
  f.Add("C", 110, 10, 30, 20);
  EXPECT_FALSE(f.view.CanCopy());
  f.Click(f.Client(20, 20));
  f.Click(f.Client(70, 20), Qt::ShiftModifier);
  ASSERT_TRUE(f.view.CanCopy());
  f.view.CopySelection();
  ASSERT_TRUE(TDiagramView::HasClipboardContent());
  // The text form goes along for other programs.
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("object Clipboard: TatDiagram")));
  ASSERT_TRUE(f.view.Paste());
  ASSERT_EQ(f.diagram.ControlCount(), 5u);
  EXPECT_EQ(f.SelectedNames(), (std::vector<std::string>{"CustomDiagramBlock1", "CustomDiagramBlock2"}));
  EXPECT_EQ(f.diagram.Controls(3)->Left, 10);  // where the copies were
  EXPECT_EQ(f.diagram.UndoStack().NextUndoName(), "Paste");
  // Cut takes the selection away in one step; the paste brings it back
  // under its own names, which are free again.
  f.view.CutSelection();
  EXPECT_EQ(f.diagram.ControlCount(), 3u);
  EXPECT_EQ(f.diagram.UndoStack().NextUndoName(), "Cut");
  ASSERT_TRUE(f.view.Paste());
  EXPECT_EQ(f.SelectedNames(), (std::vector<std::string>{"CustomDiagramBlock1", "CustomDiagramBlock2"}));
}

TEST(ViewClipboard, PlainTextPastesNothingAndBrokenContentAddsNothing) {
  TClipboardFixture f;
  f.Add("A", 10, 10, 30, 20);
  QGuiApplication::clipboard()->setText(QStringLiteral("object X: TCustomDiagramBlock\nend\n"));
  EXPECT_FALSE(TDiagramView::HasClipboardContent());
  EXPECT_FALSE(f.view.Paste());
  EXPECT_EQ(f.diagram.ControlCount(), 1u);
  for (const char* content : {"object Clipboard: TatDiagram\n  object Y: TNoSuchBlock\n  end\nend\n",
                              "object Clipboard: TatDiagram\n  object Y: TCustomDiagramBlock\n    Left = 'x'\n  end\nend\n",
                              "object Y: TCustomDiagramBlock\nend\n", "garbage"}) {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(TDiagramView::kClipboardFormat), QByteArray(content));
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_ANY_THROW(f.view.Paste()) << content;
    EXPECT_EQ(f.diagram.ControlCount(), 1u);
  }
}

TEST(ViewClipboard, APastedGroupKeepsItsMembersUnderTheirNewNames) {
  TClipboardFixture f;
  f.Add("A", 10, 10, 30, 20);
  f.Add("B", 60, 10, 30, 20);
  f.Controller().SelectAll();
  f.Controller().GroupSelected();
  f.view.CopySelection();
  ASSERT_TRUE(f.view.Paste());
  ASSERT_EQ(f.diagram.ControlCount(), 6u);
  auto* pasted = dynamic_cast<TGroupBlock*>(f.diagram.Controls(5));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->Name, "GroupBlock2");
  EXPECT_EQ(pasted->Members, (std::vector<std::string>{"CustomDiagramBlock1", "CustomDiagramBlock2"}));
  EXPECT_EQ(f.SelectedNames(), std::vector<std::string>{"GroupBlock2"});
}

TEST(ViewLayers, AHiddenLayersBlockIsNotDrawnAndALockedOnesIsNotClicked) {
  TViewFixture f;
  f.diagram.AddLayer("Layer0");
  f.diagram.AddLayer("Other");
  TCustomDiagramBlock& b = f.Add("A", 20, 20, 60, 40);
  b.Color = 0x0000FF;
  b.Layer = 1;
  const QPoint inside = f.Client(50, 40);
  EXPECT_EQ(f.Port()->grab().toImage().pixelColor(inside), QColor(Qt::red));
  f.diagram.LayerAt(1)->Visible = false;
  EXPECT_EQ(f.Port()->grab().toImage().pixelColor(inside), QColor(Qt::white));
  f.Click(inside);
  EXPECT_TRUE(f.SelectedNames().empty());
  f.diagram.LayerAt(1)->Visible = true;
  f.diagram.LayerAt(1)->Enabled = false;
  EXPECT_EQ(f.Port()->grab().toImage().pixelColor(inside), QColor(Qt::red));  // drawn
  f.Click(inside);
  EXPECT_TRUE(f.SelectedNames().empty());
  f.Drag(f.Client(5, 5), f.Client(150, 150));
  EXPECT_TRUE(f.SelectedNames().empty());
  f.diagram.LayerAt(1)->Enabled = true;
  f.Click(inside);
  EXPECT_EQ(f.SelectedNames(), std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace test_editing
}  // namespace qb::diagram
