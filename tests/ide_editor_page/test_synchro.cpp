// Synchronized editing on the page, driven by keys and clicks: a keyboard
// selection shows the gutter symbol, Ctrl+Shift+J enters, typing changes
// every occurrence, the block is tinted, Escape leaves and one Ctrl+Z
// restores the block; a click on the symbol enters as well.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
namespace test_synchro {
namespace {

const std::string kSource =
    "dim count as byte\r\n"
    "count = count + 1\r\n"
    "total = count\r\n";

// Pixels of the symbol (dark blue) in the gutter at x 20 of a display row.
int SymbolPixels(TSynEdit& ed, int row) {
  QImage image = ed.RenderToImage();
  int top = (row - ed.TopLine()) * ed.LineHeight(), n = 0;
  for (int y = top; y < top + ed.LineHeight(); ++y)
    for (int x = 20; x < 32; ++x)
      if (image.pixelColor(x, y) == QColor(0, 0, 128)) ++n;
  return n;
}

// Lines 1 to 3 selected with Shift+Down; the scan waited for and its
// repaint delivered.
void SelectThreeLines(TfrmEditor& page) {
  TSynEdit& ed = *page.SrcEditor;
  ed.SetCaretXY({1, 1});
  for (int i = 0; i < 3; ++i) QTest::keyClick(&ed, Qt::Key_Down, Qt::ShiftModifier);
  page.SynEditSynchroPlugin1->WaitForTokens();
  QApplication::processEvents();
}

TEST(PageSynchro, KeysEnterEditAndLeaveWithOneUndo) {
  PageFixture f;
  std::string text = kSource;
  TfrmEditor& page = f.Open("sync.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  ed.setFocus();
  TSynEditSynchro& synchro = *page.SynEditSynchroPlugin1;
  EXPECT_EQ(SymbolPixels(ed, 1), 0);
  SelectThreeLines(page);
  ASSERT_TRUE(synchro.TokensReady());
  EXPECT_GT(SymbolPixels(ed, 1), 10) << "the symbol beside the block's first line";
  QImage before = ed.RenderToImage();
  QTest::keyClick(&ed, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(synchro.Active());
  EXPECT_EQ(ed.GetSelText(), "count");
  // The block is tinted: the blank right of line 1's text turns greenish.
  QImage tinted = ed.RenderToImage();
  QPoint blank = ed.RowColumnToPixels({30, 1}) + QPoint(2, ed.LineHeight() / 2);
  EXPECT_NE(tinted.pixelColor(blank), before.pixelColor(blank));
  EXPECT_GT(tinted.pixelColor(blank).green(), tinted.pixelColor(blank).red());
  // Typed at the end of the first occurrence: in all four.
  ed.SetCaretXY({10, 1});
  QTest::keyClick(&ed, Qt::Key_S);
  EXPECT_EQ(ed.GetText(), "dim counts as byte\r\ncounts = counts + 1\r\ntotal = counts\r\n");
  QTest::keyClick(&ed, Qt::Key_Escape);
  EXPECT_FALSE(synchro.Active());
  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ed.GetText(), kSource);
}

TEST(PageSynchro, AClickOnTheSymbolEntersAndLeaves) {
  PageFixture f;
  std::string text = kSource;
  TfrmEditor& page = f.Open("sync.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  SelectThreeLines(page);
  ed.RenderToImage();  // places the symbol
  QRect symbol = page.SynchroPainter->SymbolRect();
  ASSERT_FALSE(symbol.isEmpty());
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, symbol.center());
  EXPECT_TRUE(page.SynEditSynchroPlugin1->Active());
  EXPECT_EQ(ed.GetSelText(), "count");
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, symbol.center());
  EXPECT_FALSE(page.SynEditSynchroPlugin1->Active());
}

// Text dropped with the mouse while the mode is on: onto an occurrence it
// goes into every occurrence of that identifier; elsewhere in the block the
// drop is only taken back. The text dragged within the page stays where it
// was; one Undo after leaving restores the block.
TEST(PageSynchro, TextDroppedOntoAnOccurrenceGoesIntoEveryOccurrence) {
  PageFixture f;
  std::string text = kSource + "' note _v\r\n";
  TfrmEditor& page = f.Open("sync.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  TSynEditSynchro& synchro = *page.SynEditSynchroPlugin1;
  TSynEdit other;
  other.Lines().SetText("XY");
  other.SetCaretAndBlock({3, 1}, {1, 1}, {3, 1});
  std::unique_ptr<QMimeData> fromOther(other.CreateDragMimeData());

  struct Case {
    const char* what;
    TDisplayCoord at;          // where the text is dropped
    bool moveWithinThePage;    // else copied from the other editor
    std::string expected;
  } cases[] = {
      {"onto the third character of \"count\" on line 2", {3, 2}, false,
       "dim coXYunt as byte\r\ncoXYunt = coXYunt + 1\r\ntotal = coXYunt\r\n' note _v\r\n"},
      {"onto the blank after \"=\" on line 2", {8, 2}, false, text},
      {"moved from line 4 onto the end of \"count\" on line 3", {14, 3}, true,
       "dim count_v as byte\r\ncount_v = count_v + 1\r\ntotal = count_v\r\n' note _v\r\n"},
  };
  for (const Case& c : cases) {
    SelectThreeLines(page);
    QTest::keyClick(&ed, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(synchro.Active()) << c.what;
    std::unique_ptr<QMimeData> own;
    if (c.moveWithinThePage) {
      ed.SetCaretAndBlock({10, 4}, {8, 4}, {10, 4});  // "_v" of the note
      own.reset(ed.CreateDragMimeData());
    }
    QPoint point = ed.RowColumnToPixels(c.at) + QPoint(1, ed.LineHeight() / 2);
    EXPECT_TRUE(ed.DropAt(own ? own.get() : fromOther.get(), point, Qt::NoModifier)) << c.what;
    EXPECT_EQ(ed.GetText(), c.expected) << c.what;
    EXPECT_TRUE(synchro.Active()) << c.what;
    QTest::keyClick(&ed, Qt::Key_Escape);
    ASSERT_FALSE(synchro.Active()) << c.what;
    if (c.expected != text) QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ed.GetText(), text) << c.what << ": one Undo";
  }
}

// A block over a collapsed region: entering opens it, so the occurrences
// in its hidden lines are edited with the others.
TEST(PageSynchro, ABlockOverACollapsedRegionEditsItsHiddenLinesToo) {
  PageFixture f;
  std::string text =
      "dim count as byte\r\n"
      "if count then\r\n"
      "  count = 2\r\n"
      "end if\r\n"
      "total = count\r\n";
  TfrmEditor& page = f.Open("fold.qbas", &text);
  page.Timer1Timer();  // the fake parse folds the if block
  TSynEdit& ed = *page.SrcEditor;
  TSynEditSynchro& synchro = *page.SynEditSynchroPlugin1;
  TFoldRegion* region = ed.FoldRegionStartingAt(2);
  ASSERT_NE(region, nullptr);
  region->Collapsed = true;
  ASSERT_EQ(ed.RowToLine(3), 5) << "rows 1, 2 and 3 show lines 1, 2 and 5";
  ed.SetCaretXY({1, 1});
  for (int i = 0; i < 3; ++i) QTest::keyClick(&ed, Qt::Key_Down, Qt::ShiftModifier);
  synchro.WaitForTokens();
  QTest::keyClick(&ed, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(synchro.Active());
  EXPECT_FALSE(region->Collapsed);
  EXPECT_EQ(synchro.BlockEnd().Line, 6) << "the block still ends after line 5";
  ASSERT_EQ(synchro.CurrentGroup()->Occurrences.size(), 4u);
  ed.SetCaretXY({10, 1});
  QTest::keyClick(&ed, Qt::Key_S);
  EXPECT_EQ(ed.GetText(),
            "dim counts as byte\r\nif counts then\r\n  counts = 2\r\nend if\r\ntotal = counts\r\n");
  QTest::keyClick(&ed, Qt::Key_Escape);
  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ed.GetText(), text);
}

}  // namespace
}  // namespace test_synchro
}  // namespace qb::ide::editor::testing
