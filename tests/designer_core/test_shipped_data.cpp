// The shipped board and controller definitions, the two board folders and
// pnra-tool.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "../support/run_tool.h"
#include "devkit/scratch.h"
#include "board_dump.h"
#include "designer/core/board.h"
#include "designer/core/board_defs.h"
#include "ide/common/ide_utils.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::designer {
namespace test_shipped_data {
namespace {

namespace fs = std::filesystem;

const std::string kSourceDefs = std::string(QB_SOURCE_DIR) + "/data/board-defs/";
// Both folder names end in a slash, so a file name can be appended directly. The first folder lies
// in the source tree; this one is the set the program's own code is tested on.
const std::string kShipped = std::string(QB_BOARD_DEFS_DIR) + "/";

std::vector<std::string> ShippedBoards() {
  // A scratch folder takes the place of the user's board folder, so boards on the developer's
  // machine do not get into the list.
  TBoardDefsFolder folders(kShipped, qb::test::ScratchFolder("user").string());
  return folders.BoardNames();
}

TEST(DesignerShippedData, XmllintAcceptsEveryFile) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kSourceDefs)) {
    // With --noout the tool prints its complaints but not the document, so the output shown on
    // failure holds just the errors. xmllint has to be installed for this test.
    const auto run = qb::test::RunTool({"xmllint", "--noout", entry.path().string()});
    EXPECT_EQ(run.Code, 0) << entry.path() << "\n" << run.Output;
    ++files;
  }
  // An empty folder would pass the loop without checking anything. Seven files are the five boards
  // the next test asks for and the two controller definition files.
  EXPECT_GE(files, 7);
}

// Loads a shipped board, checks the fields that other parts depend on, then saves it and compares
// the dump of the reloaded board with the first. A field that is read but not written, and that
// the dump shows, fails here.
TEST(DesignerShippedData, EveryBoardLoadsSavesAndLoadsAgainUnchanged) {
  const auto names = ShippedBoards();
  ASSERT_GE(names.size(), 5u);
  EXPECT_NE(std::find(names.begin(), names.end(), "quormedia_for_ATmega"), names.end());
  std::set<std::pair<std::string, std::string>> combos;  // display type range, touch
  const fs::path out = qb::test::ScratchFolder("roundtrip");
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    TBoard board;
    board.LoadFromXML(kShipped + name + ".XML", qb::ide::GetProductTitle());
    EXPECT_TRUE(board.System);
    EXPECT_GT(board.Width, 0);
    EXPECT_NE(board.GetControllerType(), _ctNone);
    // The default device must have a definition file in the compiler's folder, since the board
    // names it by that file's base name.
    EXPECT_TRUE(fs::exists(std::string(QB_COMPILER_DIR) + "/Defs/" + board.DefaultDevice + ".qlk"))
        << board.DefaultDevice;
    int32_t clock = 0;
    // The clock is kept as text. It must convert to a whole number, and the lower bound is tested
    // only after the conversion has succeeded.
    EXPECT_TRUE(platform::TryStrToInt(board.DefaultClock, clock) && clock >= 1000000) << board.DefaultClock;
    const std::string saved = (out / (name + ".XML")).string();
    board.SaveToXML(saved);
    TBoard again;
    again.LoadFromXML(saved, qb::ide::GetProductTitle());
    EXPECT_EQ(test::DumpBoard(again), test::DumpBoard(board));
    const auto type = board.GetControllerType();
    // The FT8xx types are picked by range, so an enumerator placed between _ctFT800 and _ctFT813
    // would be counted among them. Both SSD1963 types fall into one group, and ILI9341 is matched
    // by the start of its name because the variants have longer names.
    const std::string display = type >= _ctFT800 && type <= _ctFT813 ? std::string(EnumName(type))
                                : type == _ctSSD1963 || type == _ctSSD1963_8bit ? "SSD1963"
                                : platform::AnsiStartsText("ILI9341", board.Controller) ? "ILI9341"
                                                                                      : "other";
    // The touch name is put in upper case, so the wanted list below does not depend on the
    // spelling in the files.
    combos.insert({display, platform::AnsiUpperCase(board.TPController)});
  }
  // The pairs of display and touch controller that the shipped boards must cover between them.
  // Removing the last board with one of these pairs fails the test.
  const std::pair<std::string, std::string> wanted[] = {{"other", "DEFAULT"},
                                                        {"SSD1963", "TSC2006"},
                                                        {"ILI9341", "STMPE610"},
                                                        {"_ctFT800", "FT80X"},
                                                        {"_ctFT813", "FT81X"}};
  // The first pair can also be met by an ILI9341 board with the default touch controller, since
  // such a board is not counted under "other".
  for (const auto& combo : wanted)
    EXPECT_TRUE(combos.count(combo) || (combo.first == "other" && combos.count({"ILI9341", "DEFAULT"})))
        << combo.first << " with " << combo.second;
}

TEST(DesignerShippedData, DisplayControllerDefinitions) {
  TOvDisplayController definitions(kShipped + "Display_Controllers.xml");
  const std::set<std::string> bus = {"DataPort", "DataPort_Lo", "DataPort_Hi", "RST", "BLED", "RS", "CS", "RD", "WR"};
  const std::set<std::string> ft8xx = {"CS",     "RST",          "CS_Direction",    "RST_Direction",
                                       "SPI_No", "Oscillator", "Shared_SPI_LINES"};
  for (const auto name : DisplayControllerNames()) {
    SCOPED_TRACE(std::string(name));
    // Cleared before each lookup, because a maximum that cannot be read keeps its old value.
    // Without this, the size of the previous controller would hide the fault.
    definitions.MaxDisplayWidth = definitions.MaxDisplayHeight = 0;
    const pugi::xml_node node = definitions.FindController(name);
    ASSERT_TRUE(node);
    EXPECT_EQ(definitions.ControllerType, ControllerTypeFromName(name));
    EXPECT_GT(definitions.MaxDisplayWidth, 0);
    EXPECT_GT(definitions.MaxDisplayHeight, 0);
    EXPECT_FALSE(definitions.ModuleConnections.empty());
    const bool ft = definitions.ControllerType >= _ctFT800 && definitions.ControllerType <= _ctFT813;
    for (const auto& entry : definitions.ModuleConnections) {
      // An entry has the form pin=value, and the part before "=" is the pin name.
      const std::string pin = entry.substr(0, entry.find('='));
      std::string base = pin;
      // The generic controllers' pins carry the display library's prefix,
      // which the driver's declarations are matched by.
      const bool wide = base.rfind("TFT_16bit_", 0) == 0;
      if (!ft && definitions.ControllerType != _ctTIVA) {
        EXPECT_TRUE(wide || base.rfind("TFT_", 0) == 0) << pin;
        // The numbers are the lengths of the two prefixes. "TFT_16bit_RST" also begins with
        // "TFT_", so the longer one has to be tested first: cutting 4 characters would leave
        // "16bit_RST" and not "RST".
        base = base.substr(wide ? 10 : 4);
      }
      // "_Direction" has 10 characters, so "RST_Direction" becomes "RST" and is checked as that
      // pin. The FT8xx names keep the suffix, because their set lists the direction pins
      // separately.
      if (!ft && base.size() > 10 && base.substr(base.size() - 10) == "_Direction") base.resize(base.size() - 10);
      EXPECT_TRUE(ft ? ft8xx.count(pin) > 0 : bus.count(base) > 0) << pin;
    }
    if (ft) {
      // The display record of an FT8xx controller takes its parameters
      // from the element "FT8xx" beside the controllers.
      TTFTParameters_FT800 record(nullptr, kKindTftFT800);
      record.ReadXML(node, true);
      // Goes through the record's own key list, so a parameter added to the record without a value
      // in the definition file is reported by name.
      for (const auto key : TTFTParameters_FT800::ParameterKeys()) EXPECT_FALSE(record.Parameter(key).empty()) << key;
      EXPECT_EQ(record.HSIZE, "480");
      EXPECT_EQ(record.VSIZE, "272");
      EXPECT_FALSE(record.Pins.empty());
    }
  }
  // The lookup needs the full name. The start of a variant's name finds nothing.
  EXPECT_FALSE(definitions.FindController("ILI9341"));
}

TEST(DesignerShippedData, TouchControllerDefinitions) {
  TOvTPController definitions(kShipped + "TP_Controllers.xml");
  for (const auto name : TouchControllerNames()) {
    SCOPED_TRACE(std::string(name));
    const pugi::xml_node node = definitions.FindController(name);
    ASSERT_TRUE(node);
    EXPECT_EQ(definitions.TouchControllerType, TouchControllerTypeFromName(name));
    // The limits must differ, and the minimum must be the lower one, for both axes.
    EXPECT_GT(definitions.XMax, definitions.XMin);
    EXPECT_GT(definitions.YMax, definitions.YMin);
    EXPECT_FALSE(definitions.ModuleConnections.empty());
  }
  definitions.FindController("Default");
  std::vector<std::string> pins;
  for (const auto& entry : definitions.ModuleConnections) pins.push_back(entry.substr(0, entry.find('=')));
  // Sorted before the comparison, so the order of the pins in the file is free.
  std::sort(pins.begin(), pins.end());
  EXPECT_EQ(pins, (std::vector<std::string>{"DriveX_Left", "DriveX_Left_Direction", "DriveX_Right",
                                            "DriveX_Right_Direction", "DriveY_Down", "DriveY_Down_Direction",
                                            "DriveY_Up", "DriveY_Up_Direction"}));
  // The other controllers' elements hold the record defaults.
  TTP_STMPE610_Configure stmpe(nullptr, kKindTpStmpe610);
  stmpe.ReadXML(definitions.FindController("STMPE610"), true);
  TTP_TSC2006 tsc(nullptr, kKindTpTsc2006);
  tsc.ReadXML(definitions.FindController("TSC2006"), true);
  // The two records have different classes, and the braced list needs one common type, hence the
  // casts to the base.
  for (const TKeyedConfigure* record : {static_cast<const TKeyedConfigure*>(&stmpe), static_cast<const TKeyedConfigure*>(&tsc)})
    for (const auto key : record->Keys()) EXPECT_FALSE(record->Value(key).empty()) << key;
  TTP_FT800_Configure ft80(nullptr, kKindTpFT800), ft81(nullptr, kKindTpFT800);
  // One record class serves both touch engines and is told which by this code, set before the
  // record is read. The 5 below is the code that TouchControllerTypeFromName gives for FT81x.
  ft80.TouchEngineCode = 4;
  ft81.TouchEngineCode = 5;
  ft80.ReadXML(definitions.FindController("FT80x"), true);
  ft81.ReadXML(definitions.FindController("FT81x"), true);
  EXPECT_FALSE(ft80.TouchAdcMode.empty());
  EXPECT_EQ(ft81.TouchOperationMode, "COMPATIBILITY(SINGLE-TOUCH)");
}

TEST(DesignerShippedData, BrokenDefinitionFilesGiveErrorsNamingTheFile) {
  const fs::path dir = qb::test::ScratchFolder("defs");
  const std::string bad = (dir / "TP_Controllers.xml").string();
  // The stream is a temporary that is destroyed at the end of the statement. The file is therefore
  // written and closed before the next line reads it.
  std::ofstream(bad) << "<TP><DEFAULT><X_MIN>left</X_MIN><X_MAX>9</X_MAX></DEFAULT></TP>";
  TOvTPController touch(bad);
  // A mark that differs from the 9 in the file, so an applied value would show.
  touch.XMax = 77;
  try {
    // Written with try and catch because the message itself is examined: it has to name both the
    // file and the element at fault.
    touch.FindController("Default");
    ADD_FAILURE() << "no error";
  } catch (const EDesignerError& e) {
    EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("X_MIN"), std::string::npos) << e.what();
  }
  // X_MAX was readable, but the error in X_MIN must keep it from being taken over. The limits
  // change together or not at all.
  EXPECT_EQ(touch.XMax, 77) << "nothing half-applied";
  const std::string truncated = (dir / "Display_Controllers.xml").string();
  std::ofstream(truncated) << "<D><SSD1963><MAX_DISP_WIDTH>800</MAX_";
  // The braces matter. With parentheses the statement would declare a variable named truncated and
  // not build a controller from the file name.
  EXPECT_THROW(TOvDisplayController{truncated}, EDesignerError);
  EXPECT_THROW(TOvDisplayController{(dir / "none.xml").string()}, EDesignerError);
  // A maximum that is no number keeps what it had.
  std::ofstream(truncated) << "<D><SSD1963><MAX_DISP_WIDTH>wide</MAX_DISP_WIDTH>"
                              "<MAX_DISP_HEIGHT>480</MAX_DISP_HEIGHT></SSD1963></D>";
  TOvDisplayController display(truncated);
  display.MaxDisplayWidth = 5;
  ASSERT_TRUE(display.FindController("ssd1963"));
  // Here a bad value affects its own field alone: the width keeps the 5 and the height is still
  // read. This differs from the touch limits above, where it is an error.
  EXPECT_EQ(display.MaxDisplayWidth, 5);
  EXPECT_EQ(display.MaxDisplayHeight, 480);
}

// Feeds damaged copies of each shipped board to a board object that already holds the good one. A
// load that fails must leave that object as it was.
TEST(DesignerShippedData, TruncatedAndMangledShippedBoardsNeverHalfLoad) {
  const fs::path dir = qb::test::ScratchFolder("corrupt");
  for (const auto& name : ShippedBoards()) {
    // Binary mode keeps the bytes as they are in the file, so a damaged copy differs by the
    // intended damage alone.
    std::ifstream in(kShipped + name + ".XML", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TBoard board;
    board.LoadFromXML(kShipped + name + ".XML", qb::ide::GetProductTitle());
    const std::string before = test::DumpBoard(board);
    const std::string file = (dir / (name + ".XML")).string();
    // A fixed start value makes the damage the same in every run, so a failing round can be
    // repeated. The multiplication wraps around, which is well defined for an unsigned type.
    uint32_t seed = 12345;
    for (int round = 0; round < 40; ++round) {
      std::string damaged = text;
      seed = seed * 1103515245u + 12345u;
      if (round % 2 == 0) {
        // The new length runs from 0 to one less than the full size, so at least one byte is lost.
        // The odd rounds keep the length and overwrite four places.
        damaged.resize(seed % text.size());
      } else {
        for (int k = 0; k < 4; ++k) {
          seed = seed * 1103515245u + 12345u;
          // The text in quotes holds eight characters with the zero byte as the last, so the index
          // 0 to 7 reaches them all. Most of them have a meaning in XML.
          damaged[seed % damaged.size()] = static_cast<char>("<>/=x\"&\0"[seed % 8]);
        }
      }
      // Opening the file empties it, so nothing is left over from a longer copy of an earlier
      // round.
      std::ofstream(file, std::ios::binary) << damaged;
      try {
        board.LoadFromXML(file, qb::ide::GetProductTitle());
        // Mangled bytes may still leave a readable board; load the
        // original again for the next round.
        board.LoadFromXML(kShipped + name + ".XML", qb::ide::GetProductTitle());
      } catch (const EDesignerError&) {
      }
      // Holds on both paths: after an error the board must be untouched, and after a successful
      // load it has been restored. An exception of another type is not caught and fails the test.
      // The check stops at the first difference, since later rounds would start from a changed
      // board.
      ASSERT_EQ(test::DumpBoard(board), before) << name << " round " << round;
    }
  }
}

TEST(DesignerShippedData, UserBoardsComeFirstAndNamesAreTheUnion) {
  const fs::path user = qb::test::ScratchFolder("user");
  TBoardDefsFolder folders(kShipped, user.string());
  // The copy ends in .xml while the shipped file ends in .XML. Both still have to count as one
  // board.
  fs::copy_file(kShipped + "FT800_480x272.XML", user / "FT800_480x272.xml");
  std::ofstream(user / "My_Board.XML") << "<My_Board/>";
  // Neither this file nor the next is a board: one has the name of a controller definition in
  // another case, the other has a different extension.
  std::ofstream(user / "tp_controllers.XML") << "<X/>";
  std::ofstream(user / "notes.txt") << "x";
  const auto names = folders.BoardNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "FT800_480x272"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "My_Board"), 1);
  // Of the four files placed in the user folder, My_Board alone adds a name.
  EXPECT_EQ(names.size(), ShippedBoards().size() + 1);
  // The lookup ignores case, but the path returned has the spelling of the file on disk. The
  // user's copy wins over the shipped board of the same name.
  EXPECT_EQ(folders.BoardFileName("ft800_480x272"), (user / "FT800_480x272.xml").string());
  EXPECT_EQ(folders.BoardFileName("quormedia_for_ATmega"), kShipped + "quormedia_for_ATmega.XML");
  EXPECT_EQ(folders.BoardFileName("nothing"), "");
  // Gives the path for a board to be saved, so the file does not have to exist.
  EXPECT_EQ(folders.UserBoardFileName("New"), (user / "New.XML").string());
  EXPECT_EQ(folders.DisplayControllersFileName(), kShipped + "Display_Controllers.xml");
}

TEST(DesignerShippedData, PnraTool) {
  const fs::path user = qb::test::ScratchFolder("toolcfg");
  // Points the tool at an empty scratch configuration through the environment, so a developer's
  // own settings and boards do not change its output.
  setenv("QB_IDE_CONFIG_DIR", user.string().c_str(), 1);
  const std::string ide = std::string(QB_COMPILER_DIR);
  auto run = qb::test::RunTool({QB_PNRA_TOOL, "-C", ide, "boards"});
  EXPECT_EQ(run.Code, 0) << run.Output;
  EXPECT_NE(run.Output.find("quormedia_for_ATmega\n"), std::string::npos) << run.Output;
  // Both definition files have "Controllers" in their names, so this shows that neither is listed
  // as a board.
  EXPECT_EQ(run.Output.find("Controllers"), std::string::npos);

  const std::string out = (user / "Copy.XML").string();
  run = qb::test::RunTool({QB_PNRA_TOOL, "-C", ide, "board", "SSD1963_TSC2006_800x480", "--save", out});
  EXPECT_EQ(run.Code, 0) << run.Output;
  for (const char* expected : {"Controller: SSD1963 (type 11)", "TPController: TSC2006 (code 3)",
                               "Size: 800x480 (width 800, height 480)", "DisplayConfig: TFT Default config",
                               "TouchConfig: TP TSC2006 Confug", "TP_TSC2006_START"})
    EXPECT_NE(run.Output.find(expected), std::string::npos) << expected << "\n" << run.Output;
  TBoard copy;
  // Reading the saved file back shows that it is a complete board, not just that the tool reported
  // success.
  copy.LoadFromXML(out, qb::ide::GetProductTitle());
  EXPECT_EQ(copy.Controller, "SSD1963");

  run = qb::test::RunTool({QB_PNRA_TOOL, "board", (user / "none.XML").string()});
  // The exit code tells the two kinds of failure apart: 1 for a board file that cannot be loaded,
  // with its name in the output, and 2 for an unknown command.
  EXPECT_EQ(run.Code, 1);
  EXPECT_NE(run.Output.find("none.XML"), std::string::npos) << run.Output;
  run = qb::test::RunTool({QB_PNRA_TOOL, "frobnicate"});
  EXPECT_EQ(run.Code, 2);
  // The variable belongs to the whole test process, so it is removed again for the tests that
  // follow.
  unsetenv("QB_IDE_CONFIG_DIR");
}

}  // namespace
}  // namespace test_shipped_data
}  // namespace qb::designer
