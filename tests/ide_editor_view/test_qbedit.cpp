// The demo program qbedit, run as a user runs it, offscreen.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "ide/editor/view/qbedit/demo_folds.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace qb::ide::qbedit {
namespace test_qbedit {
namespace {

// Runs qbedit as a separate process and judges it by its exit code, its output and the picture it
// writes with --grab. The drawing checks sample pixels of that picture against a background colour
// taken from the picture itself. Fold regions and file name detection need no process: the last
// test calls those functions directly on short texts.
const std::string kFixture = std::string(QB_TEST_DATA_DIR) + "/ide_editor_view/fixtures/blink.qbas";

TEST(QbEdit, ShowsABasicFileWithGutterTextAndKeywordColour) {
  // Kept in the build tree for a look.
  std::string png = std::string(QB_BINARY_DIR) + "/qbedit_blink.png";
  // The path is the same on every run, so a picture left by an earlier run could otherwise pass
  // for the new one.
  std::filesystem::remove(png);
  qb::test::TToolRun run = qb::test::RunTool({QBEDIT_FILE, "--grab", png, kFixture});
  ASSERT_EQ(run.Code, 0) << run.Output;
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  // The editor's background is the colour at the far right of the first
  // row (right of any text, inside the frame).
  QColor background = image.pixelColor(image.width() - 40, 4);
  // QRect's bottom() and right() are the last pixels inside, hence <=: QRect(2, 2, 20, 300) covers
  // x 2 to 21 and y 2 to 301.
  auto othersIn = [&](QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixelColor(x, y) != background) ++n;
    return n;
  };
  EXPECT_GT(othersIn(QRect(2, 2, 20, 300)), 0) << "the gutter strip";
  EXPECT_GT(othersIn(QRect(100, 2, 200, 14)), 10) << "text in the first row";
  // "Dim" and "As" are reserved words, drawn in qbedit's keyword colour
  // (0x800000, navy).
  bool keyword = false;
  // Both loops stop at the first match; going on would overwrite keyword with the next pixel's
  // result. The colour's high byte is blue, so 0x800000 is QColor(0, 0, 128).
  for (int y = 0; y < 20 && !keyword; ++y)
    for (int x = 0; x < image.width() && !keyword; ++x) keyword = image.pixelColor(x, y) == QColor(0, 0, 128);
  EXPECT_TRUE(keyword);
}

TEST(QbEdit, AMissingFileIsAnErrorWithExitCode1) {
  std::string missing = (qb::test::ScratchFolder("qbedit") / "missing.qbas").string();
  qb::test::TToolRun run = qb::test::RunTool({QBEDIT_FILE, "--grab", missing + ".png", missing});
  EXPECT_EQ(run.Code, 1);
  EXPECT_NE(run.Output.find("Cannot open file \"" + missing + "\": it does not exist."), std::string::npos)
      << run.Output;
  EXPECT_EQ(run.Output.find("File '"), std::string::npos) << "the name once: " << run.Output;
  // A failed load must not leave a picture behind.
  EXPECT_FALSE(std::filesystem::exists(missing + ".png"));
}

TEST(QbEdit, FoldRegionsOfBasicPascalAndC) {
  struct TCase {
    TDemoLanguage language;
    const char* text;
    std::vector<std::pair<int, int>> regions;
  };
  const TCase cases[] = {
      {TDemoLanguage::Basic,
       "Sub A()\r\n  If x Then\r\n    y = 1\r\n  End If\r\n  If x Then y = 2\r\nEnd Sub\r\n' End Sub\r\nasm\r\n  "
       "if\r\nend asm",
       {{1, 6}, {2, 4}, {8, 10}}},
      {TDemoLanguage::Basic,
       "Do\r\n  For i = 1 To 3\r\n  Next\r\nLoop Until x\r\nWhile 1\r\nWend",
       {{1, 4}, {2, 3}, {5, 6}}},
      {TDemoLanguage::Pascal,
       "begin\r\n  { end }\r\n  repeat\r\n  until x;\r\n  s := 'end';\r\nend.",
       {{1, 6}, {3, 4}}},
      {TDemoLanguage::C, "int f() {\r\n  // }\r\n  if (x) { y(); }\r\n  s = \"}\";\r\n}", {{1, 5}}},
  };
  for (const TCase& c : cases) {
    editor::TSynEditStringList lines;
    lines.SetText(c.text);
    std::vector<std::pair<int, int>> got;
    for (const auto& r : FindFoldRegions(lines, c.language)) got.emplace_back(r->StartLine, r->EndLine);
    EXPECT_EQ(got, c.regions) << c.text;
  }
  EXPECT_EQ(LanguageOfFile("a/B.QBAS"), TDemoLanguage::Basic);
  EXPECT_EQ(LanguageOfFile("x.pas"), TDemoLanguage::Pascal);
  EXPECT_EQ(LanguageOfFile("x.h"), TDemoLanguage::C);
  // The dot belongs to the folder, so the file has no extension.
  EXPECT_EQ(LanguageOfFile("dir.c/readme"), TDemoLanguage::Other);
}

}  // namespace
}  // namespace test_qbedit
}  // namespace qb::ide::qbedit
