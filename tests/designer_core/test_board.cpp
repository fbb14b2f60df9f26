// Board definitions: loading, saving, the records a board makes, and what
// damaged board files do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devkit/scratch.h"
#include "board_dump.h"
#include "designer/core/board.h"
#include "ide/common/ide_utils.h"
#include "platform/paths.h"

namespace qb::designer {
namespace test_board {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, closed at the end of its statement, so the file is complete before
// its path is returned. An existing file of that name is replaced, which lets several tests reuse
// B.XML.
std::string WriteFile(const fs::path& folder, const std::string& name, const std::string& text) {
  const fs::path path = folder / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// The second parameter stands for the elements a board file must have. Tests of damaged files
// replace it as a whole to leave one out or to give it a bad value.
std::string Board(const std::string& body, const std::string& required = "<SIZE>240x320</SIZE>"
                                                                        "<DEFAULT_DEVICE>ATmega128</DEFAULT_DEVICE>"
                                                                        "<DEFAULT_CLOCK>8000000</DEFAULT_CLOCK>") {
  return "<?xml version=\"1.0\"?><B><BOARD_TYPE>SYSTEM</BOARD_TYPE>" + required + body + "</B>";
}

// A file that cannot be opened gives an empty string, so a search in the result fails instead of
// the read.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each case loads a file with its controller elements and checks which records the board made.
// Without a TPCONTROLLER element the touch controller follows from the display controller: FT811
// gives FT81x with code 5, FT812 gives FT80x with code 4, and ILI9341_8bit gives DEFAULT.
TEST(DesignerBoard, ControllersDecideTheRecords) {
  const fs::path dir = qb::test::ScratchFolder("boards");
  const struct {
    const char* what;
    std::string body;
    std::string tpController;
    const char* displayKind;
    const char* touchKind;
    // -1 marks the cases without an FT800 touch record; the getter is not used for them.
    int engineCode;
  } cases[] = {
      {"FT811 picks the capacitive engine", "<CONTROLLER>FT811</CONTROLLER>", "FT81x", "TFT FT800 config",
       "TP FT800 Config", 5},
      {"FT812 picks the resistive engine", "<CONTROLLER>FT812</CONTROLLER>", "FT80x", "TFT FT800 config",
       "TP FT800 Config", 4},
      {"an FT8xx named touch controller stays", "<CONTROLLER>FT800</CONTROLLER><TPCONTROLLER>FT81x</TPCONTROLLER>",
       "FT81x", "TFT FT800 config", "TP FT800 Config", 5},
      {"SSD1963 with TSC2006", "<CONTROLLER>SSD1963</CONTROLLER><TPCONTROLLER>TSC2006</TPCONTROLLER>", "TSC2006",
       "TFT Default config", "TP TSC2006 Confug", -1},
      {"no touch controller", "<CONTROLLER>ILI9341_8bit</CONTROLLER>", "DEFAULT", "TFT Default config",
       "TP Default config", -1},
      {"TIVA", "<CONTROLLER>TIVA</CONTROLLER><TPCONTROLLER>STMPE610</TPCONTROLLER>", "STMPE610",
       "TFT TIVA config", "TP STMP610 Config", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBoard board;
    board.LoadFromXML(WriteFile(dir, "Some_Board.XML", Board(c.body)), qb::ide::GetProductTitle());
    EXPECT_EQ(board.Name, "Some_Board");
    EXPECT_TRUE(board.System);
    EXPECT_EQ(board.TPController, c.tpController);
    // Must stop the test here, as the next lines dereference both records.
    ASSERT_TRUE(board.DisplayConfig && board.TouchConfig);
    EXPECT_EQ(board.DisplayConfig->Kind(), c.displayKind);
    EXPECT_EQ(board.TouchConfig->Kind(), c.touchKind);
    EXPECT_EQ(board.DisplayConfig->Document(), board.Document());
    if (c.engineCode >= 0) {
      EXPECT_EQ(board.GetTPFT800Config()->TouchEngineCode, c.engineCode);
    }
    // SIZE is written height first: 240x320 makes the height 240 and the width 320.
    EXPECT_EQ(board.Width, 320);
    EXPECT_EQ(board.Height, 240);
    EXPECT_EQ(board.Architecture, _arAVR);
    EXPECT_TRUE(board.Locked);
  }
}

// Loading leaves the board locked, and CreateConfigs then does nothing, even though the controller
// has changed to FT800. After the lock is cleared, the same board gets an FT800 display record.
TEST(DesignerBoard, CreateConfigsWaitsForTheLock) {
  const fs::path dir = qb::test::ScratchFolder("boards");
  TBoard board;
  board.LoadFromXML(WriteFile(dir, "B.XML", Board("<CONTROLLER>SSD1963</CONTROLLER>")), qb::ide::GetProductTitle());
  // Kept only to compare addresses. It must not be dereferenced once the records are made anew
  // below.
  TConfigure* before = board.DisplayConfig.get();
  board.Controller = "FT800";
  board.CreateConfigs(true, true);
  EXPECT_EQ(board.DisplayConfig.get(), before);
  board.Locked = false;
  // Only the display record is asked for, so the touch record is still the default one from
  // loading although the controller is now FT800.
  board.CreateConfigs(true, false);
  EXPECT_NE(board.GetFT800Parameters(), nullptr);
  EXPECT_NE(board.GetTPDefaultConfig(), nullptr);
}

// Saves a board for each of three controllers, checks the elements in the file, then loads that
// file into a second board to see what survives the round trip.
TEST(DesignerBoard, SavedFileFollowsTheControllerAndAlwaysOneMmc) {
  const fs::path dir = qb::test::ScratchFolder("boards");
  for (const std::string controller : {"FT813", "TIVA", "SSD1963"}) {
    SCOPED_TRACE(controller);
    TBoard board;
    board.LoadFromXML(WriteFile(dir, "B.XML", Board("<CONTROLLER>" + controller + "</CONTROLLER>")), qb::ide::GetProductTitle());
    board.CustomTFTRoutines = true;
    board.SetIndex = {"set index"};
    board.AdditionalCode = {"more"};
    // Neither the name SD nor the cleared Selected flag reaches the file: the single child of
    // EXT_MEM is MMC with SELECTED="True", and it loads back that way.
    board.ExtMem.Name = "SD";
    board.ExtMem.Selected = false;
    board.ExtMem.ReadCode = {"read it"};
    const std::string out = (dir / "Out.XML").string();
    board.SaveToXML(out);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(out.c_str()));
    const pugi::xml_node root = document.child("B");
    // For FT813 and TIVA the five elements below must be absent. For SSD1963 all five must be
    // there, including WRITE_COMMAND and WRITE_DATA, which this test gives no lines.
    const bool ft8xxOrTiva = controller != "SSD1963";
    for (const char* name : {"CUSTOM_TFT_ROUTINES", "SET_INDEX", "WRITE_COMMAND", "WRITE_DATA", "ADDITIONAL_CODE"})
      EXPECT_EQ(static_cast<bool>(root.child(name)), !ft8xxOrTiva) << name;
    const pugi::xml_node extMem = root.child("EXT_MEM");
    EXPECT_EQ(std::distance(extMem.children().begin(), extMem.children().end()), 1);
    EXPECT_STREQ(extMem.first_child().name(), "MMC");
    EXPECT_STREQ(extMem.first_child().attribute("SELECTED").value(), "True");
    // pugixml returns an empty name for a child that does not exist, so this checks that READ is
    // no direct child of the root.
    EXPECT_STREQ(root.child("READ").name(), "");  // the code lies inside MMC
    EXPECT_STREQ(extMem.child("MMC").child("READ").child("QUORBASIC").child_value("LINE"), "read it");
    EXPECT_STREQ(root.child_value("ARHITECTURE"), "AVR");

    TBoard again;
    // A marker that shows what loading does with an absent element: the FT813 and TIVA files have
    // no SET_INDEX and leave "kept" in place, while the SSD1963 file replaces it with "set index".
    again.SetIndex = {"kept"};
    again.LoadFromXML(out, qb::ide::GetProductTitle());
    EXPECT_EQ(again.Name, "Out");
    EXPECT_EQ(again.CustomTFTRoutines, !ft8xxOrTiva);
    EXPECT_EQ(again.SetIndex, ft8xxOrTiva ? TStringList{"kept"} : TStringList{"set index"});
    EXPECT_EQ(again.ExtMem.Name, "MMC");
    EXPECT_TRUE(again.ExtMem.Selected);
    EXPECT_EQ(again.ExtMem.ReadCode, (TStringList{"read it"}));
  }
}

// The file on disk is Mixed_Case.XML and the path asks for mixed_case.xml with backslashes. The
// load must find it even where the file system tells case apart, and the board's name comes from
// the path as asked, not from the name on disk.
TEST(DesignerBoard, BoardFileNamesTakeEitherSeparatorAndAnyCase) {
  const fs::path dir = qb::test::ScratchFolder("names");
  WriteFile(dir, "Mixed_Case.XML", Board("<CONTROLLER>SSD1963</CONTROLLER>"));
  std::string path = (dir / "mixed_case.xml").string();
  std::replace(path.begin(), path.end(), '/', '\\');
  TBoard board;
  board.LoadFromXML(path, qb::ide::GetProductTitle());
  EXPECT_EQ(board.Controller, "SSD1963");
  EXPECT_EQ(board.Name, "mixed_case");
}

// The file has no ADC_INIT element, so the three lines come from the loader. X_MIN shows that
// values given in the file are still read beside that default.
TEST(DesignerBoard, DefaultTouchRecordGetsTheInitAdcRoutine) {
  const fs::path dir = qb::test::ScratchFolder("boards");
  TBoard board;
  board.LoadFromXML(WriteFile(dir, "B.XML", Board("<CONTROLLER>HX8347G</CONTROLLER><X_MIN>17</X_MIN>")), qb::ide::GetProductTitle());
  ASSERT_NE(board.GetTPDefaultConfig(), nullptr);
  EXPECT_EQ(board.GetTPDefaultConfig()->AdcInitCode,
            (TStringList{"sub procedure InitADC()", " 'Place your code here", "end sub"}));
  EXPECT_EQ(board.GetTPDefaultConfig()->X_MIN, "17");
}

// Covers three pieces that need no file: parsing the size, setting one pin in a connection list,
// and copying a board.
TEST(DesignerBoard, SizeConnectionsAndAssign) {
  TBoard board;
  board.SetSize("240x320");
  EXPECT_EQ(board.Width, 320);
  EXPECT_EQ(board.Height, 240);
  // In turn: one number, a capital X, a letter within a number, no second number, nothing at all,
  // and a negative number. Each must throw before Size is changed.
  for (const char* bad : {"320", "320X240", "ax240", "320x", "", "-1x5"}) {
    EXPECT_THROW(board.SetSize(bad), EDesignerError) << bad;
    EXPECT_EQ(board.Size, "240x320");
  }
  // Traced: "CS" adds CS=1; "cs" finds it without regard to case and changes the value but keeps
  // the stored spelling, giving CS=2; the true flag adds CS=3 as a second entry; the empty name is
  // ignored.
  TStringList pins;
  TBoard::SetConnectionValue("CS", "1", false, &pins);
  TBoard::SetConnectionValue("cs", "2", false, &pins);
  TBoard::SetConnectionValue("CS", "3", true, &pins);
  TBoard::SetConnectionValue("", "4", false, &pins);
  EXPECT_EQ(pins, (TStringList{"CS=2", "CS=3"}));

  board.Name = "A";
  board.System = true;
  board.McuInit = {"init"};
  board.ExtMem.Name = "MMC";
  // Locked and System are set here because Assign must not carry them over: the copy ends with
  // both false, while its name, size, init code and external memory match.
  board.Locked = true;
  TBoard copy;
  copy.Assign(board);
  EXPECT_EQ(copy.Name, "A");
  EXPECT_EQ(copy.McuInit, board.McuInit);
  EXPECT_EQ(copy.ExtMem, board.ExtMem);
  EXPECT_EQ(copy.Width, 320);
  EXPECT_FALSE(copy.System);
  EXPECT_FALSE(copy.Locked);
}

// One board is loaded well and then offered every bad file in turn. Each load must throw an
// EDesignerError that names the path and leave the board unchanged, so a loader may not alter the
// board until the whole file has been accepted.
TEST(DesignerBoard, BadBoardFilesLeaveTheBoardAsItWas) {
  const fs::path dir = qb::test::ScratchFolder("bad");
  // Sets pins, a flag and init code so that a board that was reset or half loaded would show in
  // the dump.
  const std::string good = Board(
      "<CONTROLLER>SSD1963</CONTROLLER><TPCONTROLLER>TSC2006</TPCONTROLLER>"
      "<TFT_MODULE_CONNECTIONS><CS>PORTC.B1</CS></TFT_MODULE_CONNECTIONS>"
      "<CUSTOM_TFT_ROUTINES>True</CUSTOM_TFT_ROUTINES><MCU_INIT><QUORBASIC><LINE>x</LINE></QUORBASIC></MCU_INIT>");
  // The last two cases hold the good text, so only the file name can be refused. For cUSTOM.xml
  // the path does not contain "Custom" in that spelling, so the message must say it separately.
  const struct {
    const char* file;
    std::string text;  // empty: the file is not written
    const char* named; // what the message must name besides the file
  } cases[] = {
      {"Missing.XML", "", ""},
      {"Truncated.XML", good.substr(0, good.size() / 2), ""},
      {"Mangled.XML", "<B><SIZE>1x1</SIZE><<DEFAULT_DEVICE/></B>", ""},
      {"Empty.XML", " ", ""},
      {"NoSize.XML", Board("", "<DEFAULT_DEVICE>ATmega128</DEFAULT_DEVICE><DEFAULT_CLOCK>1</DEFAULT_CLOCK>"), "SIZE"},
      {"NoDevice.XML", Board("", "<SIZE>1x1</SIZE><DEFAULT_CLOCK>1</DEFAULT_CLOCK>"), "DEFAULT_DEVICE"},
      {"NoClock.XML", Board("", "<SIZE>1x1</SIZE><DEFAULT_DEVICE>ATmega128</DEFAULT_DEVICE>"), "DEFAULT_CLOCK"},
      {"OneNumber.XML", Board("", "<SIZE>320</SIZE><DEFAULT_DEVICE>A</DEFAULT_DEVICE><DEFAULT_CLOCK>1</DEFAULT_CLOCK>"),
       "SIZE"},
      {"Words.XML", Board("", "<SIZE>wide x high</SIZE><DEFAULT_DEVICE>A</DEFAULT_DEVICE><DEFAULT_CLOCK>1</DEFAULT_CLOCK>"),
       "SIZE"},
      {"NotBool.XML", Board("<CONTROLLER>FT800</CONTROLLER><CUSTOM_TFT_ROUTINES>maybe</CUSTOM_TFT_ROUTINES>"),
       "CUSTOM_TFT_ROUTINES"},
      {"NotBoolMmc.XML", Board("<EXT_MEM><MMC SELECTED=\"perhaps\"/></EXT_MEM>"), "SELECTED"},
      {"Custom.XML", good, "Custom"},
      {"cUSTOM.xml", good, "Custom"},
  };
  TBoard board;
  board.LoadFromXML(WriteFile(dir, "Good.XML", good), qb::ide::GetProductTitle());
  const std::string before = test::DumpBoard(board);
  // The dump cannot tell a record from an equal one built anew; the address can.
  const TConfigure* display = board.DisplayConfig.get();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // An empty text means that the path is passed on without a file behind it, which is why the
    // Empty.XML case holds a single space.
    const std::string path = c.text.empty() ? (dir / c.file).string() : WriteFile(dir, c.file, c.text);
    try {
      board.LoadFromXML(path, qb::ide::GetProductTitle());
      ADD_FAILURE() << "loaded";
    } catch (const EDesignerError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(path), std::string::npos) << message;
      // An empty c.named is found in any message, so those cases check the path alone.
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
    EXPECT_EQ(test::DumpBoard(board), before);
    EXPECT_EQ(board.DisplayConfig.get(), display);
  }
  board.LoadFromXML("", qb::ide::GetProductTitle());  // an empty name: nothing happens
  EXPECT_EQ(test::DumpBoard(board), before);
}

// Goes through the refusals one at a time, putting right each cause before the next is tried: a
// board name with a space, a pin name with a space, a clock that is no number, and last a folder
// that does not exist.
TEST(DesignerBoard, SavingRefusesNamesXmlCannotHold) {
  const fs::path dir = qb::test::ScratchFolder("save");
  TBoard board;
  board.Name = "My Board";
  board.Size = "1x1";
  EXPECT_THROW(board.SaveToXML((dir / "x.XML").string()), EDesignerError);
  board.Name = "Good";
  board.Controller = "SSD1963";
  // A new board is not locked, so this makes the records; GetTFTConnection is dereferenced on the
  // next line and relies on it.
  board.CreateConfigs(true, true);
  board.GetTFTConnection()->Pins = {"DATA PORT=PORTA"};
  EXPECT_THROW(board.SaveToXML((dir / "y.XML").string()), EDesignerError);
  // The refusal may not leave a file behind, not even a partial one.
  EXPECT_FALSE(fs::exists(dir / "y.XML"));
  board.GetTFTConnection()->Pins = {"DataPort=PORTA"};
  board.DefaultClock = "fast";
  EXPECT_THROW(board.SaveToXML((dir / "z.XML").string()), EDesignerError);
  // An empty clock is accepted, unlike "fast", and is written as 0.
  board.DefaultClock = "";
  board.SaveToXML((dir / "z.XML").string());
  EXPECT_NE(ReadText((dir / "z.XML").string()).find("<DEFAULT_CLOCK>0</DEFAULT_CLOCK>"), std::string::npos);
  EXPECT_THROW(board.SaveToXML((dir / "no-such-folder" / "z.XML").string()), EDesignerError);
}

}  // namespace
}  // namespace test_board
}  // namespace qb::designer
