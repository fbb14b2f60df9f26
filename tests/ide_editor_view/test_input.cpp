// Input as a user gives it: keys through QTest, mouse events on the
// viewport, gutter clicks, Alt+drag and the collapsed-code hint.
#include <gtest/gtest.h>

#include <QListWidget>

#include "view_fixture.h"

namespace qb::ide::editor::testing {
namespace test_input {
namespace {

struct CommandLog {
  std::vector<std::pair<TSynEditorCommand, char>> done;
  explicit CommandLog(TSynEdit& ed) {
    ed.OnCommandProcessed = [this](TCustomSynEdit&, TSynEditorCommand c, char ch, void*) {
      if (c != ecGotFocus && c != ecLostFocus) done.emplace_back(c, ch);
    };
  }
  bool Has(TSynEditorCommand c) const {
    return std::any_of(done.begin(), done.end(), [&](const auto& d) { return d.first == c; });
  }
};

TEST(Keys, ABoundKeyRunsItsCommandAndTypesNothing) {
  ViewFixture f(3);
  f.ed->setFocus();
  CommandLog log(*f.ed);
  // "/" is 191 to the keystroke list.
  f.ed->AddKey(ecUserFirst + 5, 191, ssCtrl);
  struct TCase {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    TSynEditorCommand command;
  };
  const TCase cases[] = {
      {Qt::Key_A, Qt::ControlModifier, ecSelectAll},
      {Qt::Key_Slash, Qt::ControlModifier, static_cast<TSynEditorCommand>(ecUserFirst + 5)},
      {Qt::Key_Home, Qt::ControlModifier, ecEditorTop},
      {Qt::Key_Backspace, Qt::AltModifier, ecUndo},
      {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, ecColumnSelect},
  };
  for (const TCase& c : cases) {
    log.done.clear();
    QTest::keyClick(f.ed.get(), c.key, c.mods);
    ASSERT_EQ(log.done.size(), 1u) << c.key;
    EXPECT_EQ(log.done[0].first, c.command);
  }
  f.ed->SetSelectionMode(smNormal);
  // Unbound printable keys type their character, after the selection was
  // collapsed by Ctrl+Home.
  log.done.clear();
  QTest::keyClicks(f.ed.get(), "x/");
  ASSERT_EQ(log.done.size(), 2u);
  EXPECT_EQ(log.done[0], (std::pair<TSynEditorCommand, char>{ecChar, 'x'}));
  EXPECT_EQ(log.done[1], (std::pair<TSynEditorCommand, char>{ecChar, '/'}));
  EXPECT_EQ(f.ed->Lines().Get(0), "x/line1");
  // Windows-1252 text from the keyboard.
  QKeyEvent euro(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x20AC)));
  QApplication::sendEvent(f.ed.get(), &euro);
  EXPECT_EQ(f.ed->Lines().Get(0), "x/\x80line1");
}

TEST(Keys, TabStaysInTheEditorOnlyWithWantTabs) {
  ViewFixture f(2);
  f.ed->setFocus();
  CommandLog log(*f.ed);
  f.ed->WantTabs = true;
  QTest::keyClick(f.ed.get(), Qt::Key_Tab);
  EXPECT_TRUE(log.Has(ecTab));
  log.done.clear();
  f.ed->WantTabs = false;
  QTest::keyClick(f.ed.get(), Qt::Key_Tab);
  EXPECT_FALSE(log.Has(ecTab));
}

TEST(Keys, InputMethodTextIsInsertedAsOneString) {
  ViewFixture f(2);
  CommandLog log(*f.ed);
  QInputMethodEvent event;
  event.setCommitString(QStringLiteral("\u00e4bc"));
  QApplication::sendEvent(f.ed.get(), &event);
  EXPECT_TRUE(log.Has(ecImeStr));
  EXPECT_EQ(f.ed->Lines().Get(0),
            "\xe4"
            "bcline1");
}

TEST(Mouse, ClickPlacesTheCaretAndDragSelects) {
  ViewFixture f(10);
  Click(*f.ed, f.CellLeft(3, 2));
  EXPECT_EQ(f.ed->GetCaretXY(), (TBufferCoord{3, 2}));
  Drag(*f.ed, f.CellLeft(2, 1), f.CellLeft(4, 3));
  EXPECT_EQ(f.ed->GetSelText(), "ine1\r\nline2\r\nlin");
  // Shift+click extends from the anchor.
  Click(*f.ed, f.CellLeft(2, 4), Qt::ShiftModifier);
  EXPECT_EQ(f.ed->GetBlockBegin(), (TBufferCoord{2, 1}));
  EXPECT_EQ(f.ed->GetBlockEnd(), (TBufferCoord{2, 4}));
  // A double click selects the word.
  SendMouse(*f.ed, QEvent::MouseButtonDblClick, f.CellLeft(3, 5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(*f.ed, QEvent::MouseButtonRelease, f.CellLeft(3, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(f.ed->GetSelText(), "line5");
}

TEST(Mouse, AltDragSelectsAColumnBlockUntilThePressWithoutAlt) {
  ViewFixture f(10);
  f.ed->SetOptions(f.ed->Options().With(eoAltSetsColumnMode));
  Drag(*f.ed, f.CellLeft(2, 2), f.CellLeft(4, 4), Qt::AltModifier);
  EXPECT_EQ(f.ed->SelectionMode(), smColumn);
  EXPECT_EQ(f.ed->GetSelText(), "in\r\nin\r\nin");
  Click(*f.ed, f.CellLeft(1, 6));
  EXPECT_EQ(f.ed->SelectionMode(), smNormal);
  EXPECT_FALSE(f.ed->HasSelection());
  // Line mode chosen before is restored as well.
  f.ed->SetSelectionMode(smLine);
  Drag(*f.ed, f.CellLeft(2, 2), f.CellLeft(4, 4), Qt::AltModifier);
  EXPECT_EQ(f.ed->SelectionMode(), smColumn);
  Click(*f.ed, f.CellLeft(1, 6));
  EXPECT_EQ(f.ed->SelectionMode(), smLine);
}

TEST(Mouse, TheFolderBarTogglesWithoutAGutterClick) {
  ViewFixture f(20);
  f.SetRegions({{3, 7, false}});
  std::vector<std::pair<int, TSynEditMark*>> clicks;
  f.ed->OnGutterClick = [&](TSynEdit&, Qt::MouseButton, int, int, int line, TSynEditMark* mark, bool region) {
    EXPECT_FALSE(region);
    clicks.emplace_back(line, mark);
  };
  int y = f.RowTop(3) + f.H() / 2;
  // The last 12 pixels of the gutter on the start row toggle the region.
  Click(*f.ed, QPoint(f.Gw() - 12, y));
  EXPECT_TRUE(f.Region(0)->Collapsed);
  EXPECT_TRUE(clicks.empty());
  Click(*f.ed, QPoint(f.Gw() - 1, y));
  EXPECT_FALSE(f.Region(0)->Collapsed);
  EXPECT_TRUE(clicks.empty());
  // One pixel further left is an ordinary gutter click.
  Click(*f.ed, QPoint(f.Gw() - 13, y));
  EXPECT_FALSE(f.Region(0)->Collapsed);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, 3);
  // The folder bar of a row without a region start is a gutter click too;
  // the line is the buffer line of the row.
  f.Region(0)->Collapsed = true;
  Click(*f.ed, QPoint(f.Gw() - 5, f.RowTop(5) + 2));
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].first, 9);
}

TEST(Mouse, AGutterClickReportsTheMarkUnderThePointer) {
  ViewFixture f(10);
  for (int i = 0; i < 2; ++i) {
    auto mark = std::make_unique<TSynEditMark>();
    mark->Line = 4;
    mark->Visible = true;
    mark->ImageIndex = 10 + i;
    f.ed->MarkList().Add(std::move(mark));
  }
  f.ed->BookMarkOptions.Xoffset = 12;
  std::vector<TSynEditMark*> hits;
  f.ed->OnGutterClick = [&](TSynEdit&, Qt::MouseButton, int, int, int, TSynEditMark* mark, bool) {
    hits.push_back(mark);
  };
  int y = f.RowTop(4) + 2;
  for (int x : {5, 15, 30}) Click(*f.ed, QPoint(x, y));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0], f.ed->MarkList().Items(0));
  EXPECT_EQ(hits[1], f.ed->MarkList().Items(1));
  EXPECT_EQ(hits[2], nullptr);
}

TEST(Mouse, HoveringTheCollapsedMarkerShowsTheHiddenLines) {
  ViewFixture f(150);
  f.SetRegions({{2, 101, true}, {110, 119, true}});
  auto hover = [&](int row, int line) {
    int length = static_cast<int>(f.ed->Lines().Get(line - 1).size());
    QPoint at = f.ed->RowColumnToPixels({length + 3, row}) + QPoint(f.Cw() / 2, f.H() / 2);
    SendMouse(*f.ed, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  };
  hover(2, 2);
  ASSERT_TRUE(f.ed->CollapsedHintShown());
  QListWidget* popup = f.ed->CollapsedHintPopup();
  ASSERT_EQ(popup->count(), 42);
  EXPECT_EQ(popup->item(0)->text(), "line2");
  EXPECT_EQ(popup->item(40)->text(), "line42");
  EXPECT_EQ(popup->item(41)->text(), "...");
  // Elsewhere it closes; a region of 10 lines shows all of them.
  SendMouse(*f.ed, QEvent::MouseMove, f.CellLeft(1, 5), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(f.ed->CollapsedHintShown());
  hover(11, 110);
  ASSERT_TRUE(f.ed->CollapsedHintShown());
  ASSERT_EQ(popup->count(), 10);
  EXPECT_EQ(popup->item(9)->text(), "line119");
  // With a draggable right edge the hint is not looked at.
  SendMouse(*f.ed, QEvent::MouseMove, f.CellLeft(1, 5), Qt::NoButton, Qt::NoButton);
  f.ed->RightEdge.Visible = true;
  f.ed->RightEdge.MouseMove = true;
  hover(11, 110);
  EXPECT_FALSE(f.ed->CollapsedHintShown());
}

}  // namespace
}  // namespace test_input
}  // namespace qb::ide::editor::testing

namespace qb::ide::editor::testing {
namespace test_input {
namespace {

TEST(Caret, ShapeFollowsTheModeAndSitsOnTheCaretCell) {
  ViewFixture f(100);
  f.ed->setFocus();
  QApplication::processEvents();
  f.ed->SetCaretXY({3, 2});
  int b = 1;  // half the single line spacing of 2 pixels
  QPoint cell = f.ed->RowColumnToPixels({3, 2});
  EXPECT_TRUE(f.ed->CaretShown());
  EXPECT_EQ(f.ed->CaretRect(), QRect(cell + QPoint(-1, b + 1), QSize(2, f.ed->CellHeight() - 2)));
  // Overwrite mode: a block over the cell.
  QTest::keyClick(f.ed.get(), Qt::Key_Insert);
  EXPECT_FALSE(f.ed->InsertMode());
  EXPECT_EQ(f.ed->CaretRect(), QRect(cell + QPoint(0, b + 1), QSize(f.Cw(), f.ed->CellHeight() - 2)));
  // Scrolled out of the window the caret is hidden.
  f.ed->SetTopLine(3);
  EXPECT_FALSE(f.ed->CaretShown());
}

TEST(Mouse, TheRightEdgeLineCanBeDragged) {
  ViewFixture f(5);
  f.ed->RightEdge.Visible = true;
  f.ed->RightEdge.MouseMove = true;
  f.ed->RightEdge.Position = 20;
  int edgeX = f.ed->RowColumnToPixels({21, 1}).x();
  QPoint from(edgeX + 1, 10), to(f.ed->RowColumnToPixels({31, 1}).x() + 2, 10);
  Drag(*f.ed, from, to);
  EXPECT_EQ(f.ed->RightEdge.Position, 31);
  EXPECT_EQ(f.ed->GetCaretXY(), (TBufferCoord{1, 1})) << "the drag moved no caret";
}

}  // namespace
}  // namespace test_input
}  // namespace qb::ide::editor::testing
