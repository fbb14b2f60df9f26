// A page that parsed before the main window's settings gave it its fold
// words (a page opening with its project may): the settings start a new
// parse, and its regions reach the control. Settings applied again later
// (every time the page comes to the front) start none.
#include <gtest/gtest.h>

#include "ide/editor/parse/no_emit_compiler.h"
#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
namespace test_fold_words_late {
namespace {

const std::string kProgram =
    "program Demo\r\n"     // 1
    "dim a as byte\r\n"    // 2
    "main:\r\n"            // 3
    "  if a = 1 then\r\n"  // 4
    "    a = 2\r\n"        // 5
    "  end if\r\n"         // 6
    "  while a < 5\r\n"    // 7
    "    a = a + 1\r\n"    // 8
    "  wend\r\n"           // 9
    "end.\r\n";            // 10

TEST(FoldWordsLate, APageParsedBeforeItsSettingsIsParsedAgainAndShowsItsRegions) {
  PageFixture f;
  TfrmEditor& page = f.Open("demo.qbas", &kProgram, QSize(640, 400), [](TfrmEditor& made) -> std::unique_ptr<TPageParser> {
    return std::make_unique<TNoEmitPageParser>(&made.SrcEditor->FoldDefinitions());
  });
  page.Timer1.stop();
  TSynEdit& ed = *page.SrcEditor;
  ASSERT_TRUE(ed.FoldDefinitions().empty());
  page.Timer1Timer();  // the parse before the settings: no fold words, no regions
  ASSERT_TRUE(page.Parsed);
  ASSERT_EQ(ed.FoldRegions().size(), 0u);

  page.ApplyOptions(TPageOptions{});
  EXPECT_FALSE(page.Parsed);
  EXPECT_TRUE(page.Timer1.isActive());
  page.Timer1.stop();
  page.Timer1Timer();  // what the page's timer runs
  ASSERT_TRUE(page.Parsed);
  ASSERT_NE(ed.FoldRegionStartingAt(4), nullptr);
  EXPECT_EQ(ed.FoldRegionStartingAt(4)->EndLine, 6);
  ASSERT_NE(ed.FoldRegionStartingAt(7), nullptr);
  EXPECT_EQ(ed.FoldRegionStartingAt(7)->EndLine, 9);

  // The same settings again: the page keeps its parse and its regions.
  page.ApplyOptions(TPageOptions{});
  EXPECT_TRUE(page.Parsed);
  EXPECT_FALSE(page.Timer1.isActive());
  EXPECT_NE(ed.FoldRegionStartingAt(4), nullptr);
}

}  // namespace
}  // namespace test_fold_words_late
}  // namespace qb::ide::editor::testing
