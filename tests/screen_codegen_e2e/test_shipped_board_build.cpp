// Designs on the shipped boards of the generic display libraries, with the
// board files' own display and touch connections: the generated driver
// declares each pin the way the board file writes it, and the private
// installation's qbavr builds the project (the pins are bits of I/O
// registers, "PORTC.4").
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/font_engine.h"
#include "ide/common/ide_utils.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "tests/support/screen_build.h"
#include "devkit/screen_generation.h"

namespace qb::generators::test {
namespace test_shipped_board_build {
namespace {

bool HasLine(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Generates the dynamic fixture design on a shipped board, with the board
// file's own connections, and builds it.
qb::test::TScreenBuild GenerateOnShippedBoard(const TBoardSpec& spec, TStringList& driver) {
  const auto dir = qb::test::ScratchFolder("shipped-" + spec.Name);
  TGenerationRig rig(dir, spec, &TGlyphForgeEngine::Instance());
  rig.F.Board().LoadFromXML(std::string(QB_SOURCE_DIR) + "/data/board-defs/" + spec.Name + ".XML", qb::ide::GetProductTitle());
  EXPECT_EQ(rig.F.Board().Name, spec.Name);
  EXPECT_TRUE(BuildFixtureDesign("dynamic", rig, dir));
  EXPECT_TRUE(rig.Generate()) << [&] {
    std::string all;
    for (const auto& f : rig.Model().Failures()) all += f + "\n";
    return all;
  }();
  driver = rig.Module("generate driver file");
  std::vector<std::string> sources;
  for (const char* command : {"generate main file", "generate objects file", "generate resource file",
                              "generate driver file", "generate events file"}) {
    const TStringList& text = rig.Module(command);
    EXPECT_FALSE(text.empty()) << command;
    std::string body, file;
    for (const auto& l : text) {
      body += l + "\r\n";
      if (file.empty() && (l.rfind("module ", 0) == 0 || l.rfind("program ", 0) == 0))
        file = l.substr(l.find(' ') + 1) + ".qbas";
    }
    if (file.empty()) continue;
    qb::test::WriteAll(dir / file, body);
    sources.push_back(file);
  }
  return qb::test::BuildScreenProject(dir, "Demo", spec.Device, sources, rig.Model().AddedLibraries());
}

TEST(ScreenShippedBoard, DesignsOnTheShippedBoardsBuildWithTheBoardFilesPins) {
  using namespace qb::designer;
  struct TCase {
    TBoardSpec Board;
    std::vector<std::string> Lines;  // driver lines written by hand from the board file
  };
  const std::vector<TCase> cases = {
      {{"Generic_Resistive_320x240", "ILI9341_8bit", "Default", "320x240", _arAVR, "ATmega2560"},
       {"dim TFT_DATAPORT as char  at PORTA", "    TFT_RST as sbit  at PORTC.4", "    TFT_BLED as sbit  at PORTC.5",
        "    TFT_WR_DIRECTION as sbit  at DDRC.3", "dim DriveX_Left as sbit at PORTG.3",
        "dim DriveY_Down_Direction as sbit at DDRF.1"}},
      {{"ILI9341_STMPE610_320x240", "ILI9341_8bit", "STMPE610", "320x240", _arAVR, "ATmega1284P"},
       {"dim TFT_DATAPORT as char  at PORTA", "    TFT_CS as sbit  at PORTC.1"}},
      {{"SSD1963_TSC2006_800x480", "SSD1963", "TSC2006", "800x480", _arAVR, "ATmega2560"},
       {"dim TFT_16BIT_DATAPORT_LO as char  at PORTA", "    TFT_16BIT_DATAPORT_HI as char  at PORTD",
        "    TFT_16BIT_RS as sbit  at PORTC.0"}},
      // A board of an ATmega128, built here for the ATmega2560, which has
      // the same ports.
      {{"quormedia_for_ATmega", "HX8347G", "Default", "320x240", _arAVR, "ATmega2560"},
       {"dim TFT_16BIT_DATAPORT_LO as char  at PORTA", "    TFT_16BIT_DATAPORT_HI as char  at PORTD"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Board.Name);
    TStringList driver;
    const auto build = GenerateOnShippedBoard(c.Board, driver);
    for (const std::string& line : c.Lines) EXPECT_TRUE(HasLine(driver, line)) << line;
    EXPECT_TRUE(build.Compiled()) << build.Errors();
  }
}

}  // namespace
}  // namespace test_shipped_board_build
}  // namespace qb::generators::test
