// Synchronized editing on the page, driven by keys and clicks: a keyboard
// selection shows the gutter symbol, Ctrl+Shift+J enters, typing changes
// every occurrence, the block is tinted, Escape leaves and one Ctrl+Z
// restores the block; a click on the symbol enters as well.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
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

}  // namespace
}  // namespace qb::ide::editor::testing
