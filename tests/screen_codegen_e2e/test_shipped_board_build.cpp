// A design on the shipped generic board, with the board file's own display
// and touch connections: the generated driver declares each pin the way the
// board file writes it, and the private installation's qbavr builds the
// project (the board's pins are bits of I/O registers, "PORTC.4").
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/font_engine.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_build.h"
#include "tests/support/screen_generation.h"

namespace qb::generators::test {
namespace {

bool HasLine(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ScreenShippedBoard, GenericBoardDesignBuildsWithTheBoardFilesPins) {
  const auto dir = qb::test::ScratchFolder("shipped-generic-board");
  TGenerationRig rig(dir, {}, &TGlyphForgeEngine::Instance());
  rig.F.Board().LoadFromXML(std::string(QB_SOURCE_DIR) + "/data/board-defs/Generic_Resistive_320x240.XML");
  ASSERT_EQ(rig.F.Board().Name, "Generic_Resistive_320x240");
  ASSERT_TRUE(BuildFixtureDesign("dynamic", rig, dir));
  ASSERT_TRUE(rig.Generate()) << (rig.Model().Failures().empty() ? "" : rig.Model().Failures()[0]);

  // The pins as the board file gives them, written by hand from it.
  const TStringList& driver = rig.Module("generate driver file");
  for (const char* line : {"dim TFT_DATAPORT as char  at PORTA", "    TFT_RST as sbit  at PORTC.4",
                           "    TFT_BLED as sbit  at PORTC.5", "    TFT_WR_DIRECTION as sbit  at DDRC.3",
                           "dim DriveX_Left as sbit at PORTG.3", "dim DriveY_Down_Direction as sbit at DDRF.1"})
    EXPECT_TRUE(HasLine(driver, line)) << line;

  std::vector<std::string> sources;
  for (const char* command : {"generate main file", "generate objects file", "generate resource file",
                              "generate driver file", "generate events file"}) {
    const TStringList& text = rig.Module(command);
    ASSERT_FALSE(text.empty()) << command;
    std::string body, file;
    for (const auto& l : text) {
      body += l + "\r\n";
      if (file.empty() && (l.rfind("module ", 0) == 0 || l.rfind("program ", 0) == 0))
        file = l.substr(l.find(' ') + 1) + ".qbas";
    }
    qb::test::WriteAll(dir / file, body);
    sources.push_back(file);
  }
  const auto build = qb::test::BuildScreenProject(dir, "Demo", "ATmega2560", sources, rig.Model().AddedLibraries());
  EXPECT_TRUE(build.Compiled()) << build.Errors();
}

}  // namespace
}  // namespace qb::generators::test
