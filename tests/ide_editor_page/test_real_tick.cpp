// The parse tick with the page's own parser on the compiler's front end:
// fold regions reach the control, a collapsed region survives the next
// tick, the first error, the module name and the explorer are handed back,
// assembler pages list their routines and Pascal pages are never parsed.
#include <gtest/gtest.h>

#include <QSplitter>
#include <algorithm>

#include "ide/editor/parse/no_emit_compiler.h"
#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
namespace test_real_tick {
namespace {

// A page with the parser it makes itself, the main window's options applied.
struct RealPage : PageFixture {
  int ExplorerFilled = 0;
  TPageParser* Parser = nullptr;  // the page's own
  TfrmEditor& OpenReal(const std::string& name, const std::string& text) {
    // The page's parser works on the page's own fold definitions; it is
    // made like the page makes it and installed before the page is shown.
    TfrmEditor& p = Open(name, &text, QSize(640, 400), [this](TfrmEditor& made) -> std::unique_ptr<TPageParser> {
      auto parser = std::make_unique<TNoEmitPageParser>(&made.SrcEditor->FoldDefinitions());
      Parser = parser.get();
      return parser;
    });
    p.ApplyOptions(TPageOptions{});
    p.OnExplorerFilled = [this](QTreeView*) { ++ExplorerFilled; };
    p.Timer1.stop();
    return p;
  }
};

const std::string kProgram =
    "program Demo\r\n"                // 1
    "dim a as byte\r\n"               // 2
    "main:\r\n"                       // 3
    "  if a = 1 then\r\n"             // 4
    "    a = 2\r\n"                   // 5
    "  end if\r\n"                    // 6
    "  while a < 5\r\n"               // 7
    "    a = a + 1\r\n"               // 8
    "  wend\r\n"                      // 9
    "end.\r\n";                       // 10

TEST(RealParseTick, RegionsReachTheControlAndACollapsedOneStaysCollapsed) {
  RealPage f;
  TfrmEditor& page = f.OpenReal("demo.qbas", kProgram);
  page.Timer1Timer();
  ASSERT_TRUE(page.Parsed);
  EXPECT_EQ(page.ErrorCount, 0) << page.ErrorSymbol.Name;
  EXPECT_EQ(page.ModuleName, "demo");
  EXPECT_EQ(page.ModuleEndLine, 10);
  EXPECT_EQ(f.ExplorerFilled, 1);
  TSynEdit& ed = *page.SrcEditor;
  TFoldRegion* ifRegion = ed.FoldRegionStartingAt(4);
  ASSERT_NE(ifRegion, nullptr);
  EXPECT_EQ(ifRegion->EndLine, 6);
  EXPECT_EQ(ifRegion->EndColumn, 3) << "the column of \"end\"";
  ASSERT_NE(ed.FoldRegionStartingAt(7), nullptr);
  EXPECT_EQ(ed.FoldRegionStartingAt(7)->EndLine, 9);
  EXPECT_EQ(ed.Lines().Objects(3), ifRegion) << "each region is the object of its start line";

  // Collapse the "if" with its box, then type on another line.
  int y = (ed.LineToRow(4) - ed.TopLine()) * ed.LineHeight() + ed.LineHeight() / 2;
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(ed.GutterExtent() - 6, y));
  ASSERT_TRUE(ed.FoldRegionStartingAt(4)->Collapsed);
  ed.setFocus();
  ed.SetCaretXY({1, ed.LineToRow(2)});
  QTest::keyClicks(&ed, "dim b as word\r");
  // The inserted line moved the "if" to line 5; the region is collapsed again
  // only where it started before, so type on the same line instead.
  QTRY_VERIFY_WITH_TIMEOUT(page.Parsed, 3000);
  EXPECT_EQ(f.ExplorerFilled, 2);
  ASSERT_NE(ed.FoldRegionStartingAt(5), nullptr);

  ed.SetCaretXY({1, ed.LineToRow(5)});
  int y5 = (ed.LineToRow(5) - ed.TopLine()) * ed.LineHeight() + ed.LineHeight() / 2;
  if (!ed.FoldRegionStartingAt(5)->Collapsed)
    QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(ed.GutterExtent() - 6, y5));
  ASSERT_TRUE(ed.FoldRegionStartingAt(5)->Collapsed);
  const int fills = f.ExplorerFilled;
  ed.SetCaretXY({14, ed.LineToRow(2)});
  QTest::keyClicks(&ed, " ");
  QTRY_VERIFY_WITH_TIMEOUT(page.Parsed, 3000);
  EXPECT_GT(f.ExplorerFilled, fills) << "a new parse ran";
  // The control shows the regions of that parse (the parser's own, alive
  // now), the "if" among them collapsed again.
  TFoldRegion* after = ed.FoldRegionStartingAt(5);
  ASSERT_NE(after, nullptr);
  const TFoldRegions& made = f.Parser->FoldRegions();
  EXPECT_NE(std::find(made.begin(), made.end(), after), made.end()) << "a new parse made new regions";
  EXPECT_EQ(after->EndLine, 7);
  EXPECT_TRUE(after->Collapsed);
  EXPECT_FALSE(ed.FoldRegionStartingAt(8)->Collapsed);
  EXPECT_EQ(ed.RowToLine(6), 8) << "the body of the collapsed \"if\" stays hidden";
}

// A tick of one parser, then another parser: the control lets go of the
// first parser's regions before that parser goes (reading them afterwards is
// a use after free), a collapsed one keeps its place, and the next tick
// folds with the new parser.
TEST(RealParseTick, ANewParserTakesOverFromTheRegionsOfTheOldOne) {
  PageFixture f;
  TfrmEditor& page = f.Open("swap.qbas", &kProgram);
  page.Timer1.stop();
  page.Timer1Timer();
  TSynEdit& ed = *page.SrcEditor;
  ASSERT_NE(ed.FoldRegionStartingAt(4), nullptr);
  ASSERT_TRUE(ed.FoldGutterClick(ed.GutterExtent() - 6, ed.LineToRow(4)));
  ASSERT_TRUE(ed.FoldRegionStartingAt(4)->Collapsed);
  ASSERT_EQ(ed.LineToRow(10), 8);

  page.SetParser(std::make_unique<TNoEmitPageParser>(&ed.FoldDefinitions()));
  f.parser = nullptr;
  EXPECT_TRUE(ed.FoldRegions().empty());
  EXPECT_EQ(ed.LineToRow(10), 10);
  EXPECT_FALSE(page.Parsed);
  page.ApplyOptions(TPageOptions{});
  page.Timer1Timer();
  ASSERT_TRUE(page.Parsed);
  ASSERT_NE(ed.FoldRegionStartingAt(4), nullptr);
  EXPECT_TRUE(ed.FoldRegionStartingAt(4)->Collapsed);
  ASSERT_NE(ed.FoldRegionStartingAt(7), nullptr) << "the page's parser folds \"while\" too";
  EXPECT_EQ(ed.LineToRow(10), 8);
}

TEST(RealParseTick, FirstErrorAndModuleName) {
  RealPage f;
  TfrmEditor& page = f.OpenReal("errors.qbas",
                                "module M\r\n"
                                "implements\r\n"
                                "dim 3 as byte\r\n"
                                "dim 4 as byte\r\n"
                                "end.\r\n");
  page.Timer1Timer();
  EXPECT_EQ(page.ModuleName, "m");
  ASSERT_GE(page.ErrorCount, 1);
  // The first error stays the one shown, whatever follows it.
  EXPECT_EQ(page.ErrorSymbol.Name.rfind("[!error]:", 0), 0u) << page.ErrorSymbol.Name;
  EXPECT_EQ(page.ErrorSymbol.Line, 3) << page.ErrorSymbol.Name;
}

TEST(RealParseTick, AssemblerPagesListRoutinesAndPascalPagesAreNeverParsed) {
  RealPage f;
  TfrmEditor& asmPage = f.OpenReal("prog.asm",
                                   "_main:\r\n"
                                   "  LDI R16, 1   \r\n"
                                   "\r\n"
                                   "; end of _main\r\n"
                                   "_helper:\r\n"
                                   "  RET\r\n");
  asmPage.Timer1Timer();
  EXPECT_TRUE(asmPage.Parsed);
  EXPECT_FALSE(asmPage.SrcEditor->CodeFolding.Enabled);
  ASSERT_EQ(asmPage.AsmRoutines.Count(), 2);
  EXPECT_EQ(asmPage.AsmRoutines.Names(1), "_helper");
  EXPECT_EQ(asmPage.AsmRoutines.Symbols(1)->Line, 5);
  EXPECT_EQ(f.ExplorerFilled, 1);

  RealPage g;
  TfrmEditor& pasPage = g.OpenReal("unit.pas", kProgram);
  pasPage.Timer1Timer();
  EXPECT_TRUE(pasPage.Parsed);
  EXPECT_TRUE(pasPage.SrcEditor->FoldRegions().empty());
  EXPECT_EQ(pasPage.ModuleName, "");
  EXPECT_EQ(g.ExplorerFilled, 0);
}

// The page beside its explorer, as the main window docks them, with a
// breakpoint, the error line and a first error.
TEST(RealParseTick, PageAndExplorerOnTheScreen) {
  RealPage f;
  TfrmEditor& page = f.OpenReal("screen.qbas",
                                "program Screen\r\n"
                                "' docs: http://example.org/guide\r\n"
                                "const LIMIT as byte = 5\r\n"
                                "dim counter as byte\r\n"
                                "sub procedure Advance(dim by as byte)\r\n"
                                "  counter = counter + by\r\n"
                                "end sub\r\n"
                                "main:\r\n"
                                "  dim 9 as byte\r\n"
                                "  while counter < LIMIT\r\n"
                                "    Advance(1)\r\n"
                                "  wend\r\n"
                                "end.\r\n");
  QSplitter splitter;
  splitter.resize(760, 300);
  page.setParent(&splitter);
  splitter.addWidget(&page);
  splitter.addWidget(page.tvCodeExplorer);
  splitter.setSizes({520, 240});
  splitter.show();
  page.Timer1Timer();
  f.AddBreakpoint(6);
  page.SetErrorLine(9);
  page.tvCodeExplorer->expandAll();
  QApplication::processEvents();
  EXPECT_GE(page.ErrorCount, 1);
  EXPECT_GT(page.tvCodeExplorer->model()->rowCount(), 3);
  QImage image = splitter.grab().toImage();
  if (const char* dir = std::getenv("QB_PAGE_PNG_DIR"))
    image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/page_explorer.png"));
  page.tvCodeExplorer->setParent(nullptr);
  page.setParent(nullptr);
}

// The pair highlighter on the regions of the real parse: the caret on
// "next" shows the block's "for" as A and "next" as B; the delimiter
// commands use that pair.
TEST(RealParseTick, PairOfAForNextBlockFromTheParse) {
  RealPage f;
  const std::string text =
      "program Demo\r\n"       // 1
      "dim i as byte\r\n"      // 2
      "main:\r\n"              // 3
      "  for i = 1 to 3\r\n"   // 4
      "    nop\r\n"            // 5
      "  next i\r\n"           // 6
      "end.\r\n";              // 7
  TfrmEditor& page = f.OpenReal("pairs.qbas", text);
  page.Timer1Timer();
  ASSERT_TRUE(page.Parsed);
  TSynEdit& ed = *page.SrcEditor;
  ed.SetCaretXY({4, 6});
  ed.viewport()->update();
  QApplication::processEvents();
  const TPairHighlighter& pair = page.PairHighlighter;
  EXPECT_EQ((std::tuple{pair.RowA, pair.ColumnA, pair.RowB, pair.ColumnB}), (std::tuple{4, 3, 6, 3}));
  EXPECT_EQ(pair.TextA, "for");
  EXPECT_EQ(pair.TextB, "next");
  page.GotoMatchingDelimiter();
  EXPECT_EQ(ed.GetCaretXY(), (TBufferCoord{3, 4}));
  page.SelectDelimitedBlock();
  EXPECT_EQ(ed.GetSelText(), "for i = 1 to 3\r\n    nop\r\n  next");
}

}  // namespace
}  // namespace test_real_tick
}  // namespace qb::ide::editor::testing
