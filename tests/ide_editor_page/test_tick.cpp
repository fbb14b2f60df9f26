// The parse tick: the 400 ms delay after typing, the busy flag, files that
// are never parsed, and fold regions handed to the control with their
// collapsed state kept across ticks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
namespace test_tick {
namespace {

const std::string kIfs =
    "program p\r\n"
    "main:\r\n"
    "  if a then\r\n"
    "    b = 1\r\n"
    "  end if\r\n"
    "  if c then d = 1 end if\r\n"
    "  c = 2\r\n"
    "  if e then\r\n"
    "    f = 1\r\n"
    "  end if\r\n"
    "end.\r\n";

TEST(ParseTick, TypingParsesAfterTheDelay) {
  PageFixture f;
  TfrmEditor& page = f.Open("tick.qbas", &kIfs);
  QTRY_VERIFY_WITH_TIMEOUT(page.Parsed, 3000);
  EXPECT_EQ(f.parser->Parses, 1);
  ASSERT_NE(page.SrcEditor->FoldRegionStartingAt(3), nullptr);
  EXPECT_EQ(page.SrcEditor->FoldRegionStartingAt(3)->EndLine, 5);
  EXPECT_EQ(page.SrcEditor->FoldRegionStartingAt(6), nullptr) << "a one-line if folds nothing";

  page.SrcEditor->setFocus();
  page.SrcEditor->SetCaretXY({1, 7});
  QTest::keyClicks(page.SrcEditor, "x");
  EXPECT_FALSE(page.Parsed);
  ASSERT_TRUE(page.Timer1.isActive());
  // Part of the delay runs out. No event is handled meanwhile, so the timer
  // cannot fire however long this takes: it is still running when the next
  // key comes.
  while (page.Timer1.remainingTime() > 250) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(page.Timer1.isActive());
  const int left = page.Timer1.remainingTime();
  QTest::keyClicks(page.SrcEditor, "y");  // the delay starts again
  EXPECT_GT(page.Timer1.remainingTime(), left);
  EXPECT_GT(page.Timer1.remainingTime(), 300);
  EXPECT_FALSE(page.Parsed);
  QTRY_VERIFY_WITH_TIMEOUT(page.Parsed, 3000);
  EXPECT_EQ(f.parser->Parses, 2);
  EXPECT_FALSE(page.Timer1.isActive());
}

TEST(ParseTick, CollapsedRegionStaysCollapsedAcrossATick) {
  PageFixture f;
  TfrmEditor& page = f.Open("fold.qbas", &kIfs);
  page.Timer1Timer();
  TSynEdit& ed = *page.SrcEditor;
  ASSERT_NE(ed.FoldRegionStartingAt(3), nullptr);
  // Click the region's box in the folding strip, as a user does.
  int y = (ed.LineToRow(3) - ed.TopLine()) * ed.LineHeight() + ed.LineHeight() / 2;
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(ed.GutterExtent() - 6, y));
  ASSERT_TRUE(ed.FoldRegionStartingAt(3)->Collapsed);
  const int parses = f.parser->Parses;

  ed.setFocus();
  ed.SetCaretXY({1, ed.LineToRow(8) + 2});  // on "end." 
  QTest::keyClicks(&ed, " ");
  QTRY_VERIFY_WITH_TIMEOUT(page.Parsed, 3000);
  EXPECT_GT(f.parser->Parses, parses);
  // The control shows the regions of that parse (the parser's own, alive
  // now), the first one collapsed again.
  TFoldRegion* after = ed.FoldRegionStartingAt(3);
  ASSERT_NE(after, nullptr);
  ASSERT_FALSE(f.parser->FoldRegions().empty());
  EXPECT_EQ(after, f.parser->FoldRegions().front()) << "the regions are the new parse's";
  EXPECT_EQ(after->EndLine, 5);
  EXPECT_TRUE(after->Collapsed);
  ASSERT_NE(ed.FoldRegionStartingAt(8), nullptr);
  EXPECT_FALSE(ed.FoldRegionStartingAt(8)->Collapsed);
  EXPECT_EQ(page.CollapsedLines().Count(), 0);
  EXPECT_EQ(ed.RowToLine(4), 6) << "lines 4 and 5 stay hidden";
}

TEST(ParseTick, BusyFlagSkipsAndIsClearedOnThe101stSkippedTick) {
  PageFixture f;
  TfrmEditor& page = f.Open("busy.qbas", &kIfs);
  page.Timer1.stop();
  f.host.Busy = true;
  for (int i = 1; i <= 100; ++i) page.Timer1Timer();
  EXPECT_TRUE(f.host.Busy);
  EXPECT_EQ(page.SkippedTicks, 100);
  EXPECT_FALSE(page.Parsed);
  EXPECT_EQ(f.parser->Parses, 0);
  page.Timer1Timer();
  EXPECT_FALSE(f.host.Busy);
  EXPECT_EQ(f.host.BusyClears, 1);
  EXPECT_FALSE(page.Parsed) << "a skipped tick leaves the text unparsed";
  EXPECT_EQ(f.parser->Parses, 0);
  page.Timer1Timer();
  EXPECT_TRUE(page.Parsed);
  EXPECT_EQ(page.SkippedTicks, 0);
  EXPECT_EQ(f.parser->Parses, 1);
}

TEST(ParseTick, OnlyBasicSourcesAreParsed) {
  for (const char* name : {"unit.pas", "notes.txt", "prog.c"}) {
    PageFixture f;
    TfrmEditor& page = f.Open(name, &kIfs);
    page.Timer1Timer();
    EXPECT_TRUE(page.Parsed) << name;
    EXPECT_EQ(f.parser->Parses, 0) << name;
    EXPECT_TRUE(page.SrcEditor->FoldRegions().empty()) << name;
  }
  // Without OnGetProcessor nothing happens at all.
  PageFixture f;
  TfrmEditor& page = f.Open("quiet.qbas", &kIfs);
  page.Timer1.stop();
  page.OnGetProcessor = nullptr;
  page.Timer1Timer();
  EXPECT_FALSE(page.Parsed);
  EXPECT_EQ(f.parser->Parses, 0);
}

TEST(ParseTick, PageGrab) {
  PageFixture f;
  TfrmEditor& page = f.Open("grab.qbas", &kIfs, QSize(520, 260));
  page.Timer1Timer();
  f.AddBreakpoint(4);
  page.SetErrorLine(9);
  QApplication::processEvents();
  QImage image = page.grab().toImage();
  EXPECT_EQ(image.size(), QSize(520, 260));
  if (const char* keep = std::getenv("QB_PAGE_PNG_DIR"))
    image.save(QString::fromLocal8Bit(keep) + QStringLiteral("/page.png"));
}

}  // namespace
}  // namespace test_tick
}  // namespace qb::ide::editor::testing
