// The designer file's PROJECT_INFO block and the project file's [PNRA]
// keys: the exact text a save writes, what a read gives back, and the
// saves that must not change a file.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/core/board_defs.h"
#include "ide/common/ide_utils.h"
#include "platform/text.h"
#include "tests/designer_project/project_fixture.h"

namespace qb::designer::test {
namespace test_project_file {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(QB_TEST_DATA_DIR) / "designer_project" / "fixtures";

TEST(DesignerProjectFile, Ft813BoardWritesTheBlockOfTheFixtureAndTypesModule) {
  const fs::path folder = qb::test::ScratchFolder("ft813");
  TDemoProject demo(folder);
  ASSERT_TRUE(demo.project.SaveToFile((folder / "Demo.qbpav").string())) << demo.project.DesignerError();
  // The fixture was written by hand from the block's line table: CR LF,
  // the aligned keys, no custom display routines on an FT8xx board.
  EXPECT_EQ(ReadAll(folder / "Demo.pnra"), ReadAll(kFixtures / "ft813_project.pnra"));

  // The keys are compared with their order. The _etTypes entry belongs to this board's kind; the
  // resistive board's test below checks that it is absent there.
  EXPECT_EQ(ConfigParserSection(folder / "Demo.qbpav", "PNRA"),
            "File=Demo.pnra\n"
            "_etDriver=Demo_driver.qbas\n"
            "_etEvents=Demo_events_code.qbas\n"
            "_etMain=Demo_main.qbas\n"
            "_etObjects=Demo_objects.qbas\n"
            "_etResources=Demo_resources.qbas\n"
            "_etTypes=Demo_types.qbas\n");

  // Saving again without new screens gives the same designer file. (The
  // project file's sections settle in their order on the second save.)
  ASSERT_TRUE(demo.project.SaveToFile((folder / "Demo.qbpav").string()));
  const std::string projectText = ReadAll(folder / "Demo.qbpav");
  ASSERT_TRUE(demo.project.SaveToFile((folder / "Demo.qbpav").string()));
  EXPECT_EQ(ReadAll(folder / "Demo.pnra"), ReadAll(kFixtures / "ft813_project.pnra"));
  EXPECT_EQ(ReadAll(folder / "Demo.qbpav"), projectText);
}

TEST(DesignerProjectFile, Ft813FileReadsBack) {
  const fs::path folder = qb::test::ScratchFolder("ft813read");
  WriteAll(folder / "Demo.pnra", ReadAll(kFixtures / "ft813_project.pnra"));
  TProjectPNRA project;
  // Set to true first so that the false expected below has to come from the read. The fixture has
  // no line for this key, and without this step a reader that left the flag alone could pass as
  // well.
  project.Board()->CustomTFTRoutines = true;
  ReadPNRAProjectInfo(project, (folder / "Demo.pnra").string());
  const TBoard& board = *project.Board();
  EXPECT_EQ(board.Name, "FT813_800x480");
  EXPECT_EQ(project.Compiler, "quorBasic Tavik for AVR");
  EXPECT_EQ(board.Controller, "FT813");
  EXPECT_EQ(board.TPController, "FT81x");
  EXPECT_FALSE(board.CustomTFTRoutines);  // no line in files of FT8xx boards
  EXPECT_FALSE(board.CalibrationPreset);
  EXPECT_TRUE(project.TouchPanelEnabled);
  EXPECT_EQ(board.Width, 800);
  EXPECT_EQ(board.Height, 480);
  EXPECT_FALSE(board.ExtMem.ResourcesAsCode);
  EXPECT_TRUE(project.UseBinaryResources());
  EXPECT_TRUE(board.ExtMem.JpegToBmp);
  EXPECT_TRUE(board.ExtMem.FileSystem);
  EXPECT_FALSE(project.ExternalResources);
  EXPECT_FALSE(project.OnePixelSpaceWidth);
  EXPECT_EQ(board.Architecture, _arAVR);
  // The leading blanks of a code line are part of its value. A reader that trimmed them would
  // change the user's code on the next save.
  EXPECT_EQ(board.McuInit, TStringList{"  ' the display bus ports are set up by the driver"});
  EXPECT_EQ(board.ExtMem.DeclarationCode, TStringList{"dim cs as sbit at PORTB.B0"});
  EXPECT_EQ(board.ExtMem.InitialisationCode, TStringList{"SPI1_Init()"});
  EXPECT_EQ(board.ExtMem.ReadCode, TStringList{"' read"});
  EXPECT_TRUE(board.SetIndex.empty());
  // The records are made for the board's controllers and the board locked.
  ASSERT_NE(board.DisplayConfig, nullptr);
  EXPECT_EQ(board.DisplayConfig->Kind(), kKindTftFT800);
  ASSERT_NE(board.TouchConfig, nullptr);
  EXPECT_EQ(board.TouchConfig->Kind(), kKindTpFT800);
  EXPECT_TRUE(board.Locked);
  EXPECT_EQ(project.DesignerText.size(), 39u);
  EXPECT_EQ(project.DesignerFileName, (folder / "Demo.pnra").string());
  // The folder is kept with its closing slash, while DesignerFileName is the full path of the file
  // just read.
  EXPECT_EQ(project.DesignerFolder, folder.string() + "/");
  EXPECT_EQ(ReadPNRAFileVersion((folder / "Demo.pnra").string()), 7);
}

// Saves a board whose display routines are all filled in, checks the exact lines and their order
// in the designer file, then reads that file into a new project and compares it with the board
// that was saved.
TEST(DesignerProjectFile, ResistiveBoardWritesItsCustomRoutinesAndReadsThemBack) {
  const fs::path folder = qb::test::ScratchFolder("resistive");
  TDemoProject demo(folder);
  auto board = std::make_unique<TBoard>();
  board->LoadFromXML(std::string(QB_BOARD_DEFS_DIR) + "/Generic_Resistive_320x240.XML", qb::ide::GetProductTitle());
  board->CustomTFTRoutines = true;
  board->AdditionalCode = {"sub procedure Pulse()", "end sub"};
  board->SetIndex = {"  TFT_RS = 0"};
  board->WriteCommand = {"  TFT_RS = 0", "  PORTD = cmd"};
  board->WriteData = {"  TFT_RS = 1"};
  board->ExtMem.ResourcesAsCode = true;
  // Moving the unique_ptr hands over ownership but leaves the board where it is in memory, so this
  // reference still works after SetBoard, for as long as the project keeps that board.
  const TBoard& saved = *board;
  demo.project.SetBoard(std::move(board));
  ASSERT_TRUE(demo.project.SaveToFile((folder / "Demo.qbpav").string())) << demo.project.DesignerError();

  TStringList lines;
  ASSERT_TRUE(LoadTextLines((folder / "Demo.pnra").string(), lines));
  // Gives the index of the first line equal to the text, or lines.size() when there is none.
  const auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  // What has to follow the MCU code directly: the flag, then each routine between its own start
  // and end markers, with one empty line between the groups. The external memory key closes the
  // list to show that nothing else comes in between.
  const TStringList routines = {"",
                                "CUSTOM_TFT_ROUTINES = True",
                                "AUXILIARY_CODE_START",
                                "sub procedure Pulse()",
                                "end sub",
                                "AUXILIARY_CODE_END",
                                "",
                                "SET_INDEX_CODE_START",
                                "  TFT_RS = 0",
                                "SET_INDEX_CODE_END",
                                "",
                                "WRITE_COMMAND_CODE_START",
                                "  TFT_RS = 0",
                                "  PORTD = cmd",
                                "WRITE_COMMAND_CODE_END",
                                "",
                                "WRITE_DATA_CODE_START",
                                "  TFT_RS = 1",
                                "WRITE_DATA_CODE_END",
                                "",
                                "EXT_MEM_TYPE=MMC"};
  const auto start = at("INIT_MCU_CODE_END") + 1;
  // Checked before the iterators are formed, since a range past the end of the lines would be
  // undefined. It also catches a missing INIT_MCU_CODE_END: start is then lines.size() + 1, and
  // the sum is too large.
  ASSERT_LE(size_t(start) + routines.size(), lines.size());
  EXPECT_EQ(TStringList(lines.begin() + start, lines.begin() + start + long(routines.size())), routines);
  EXPECT_LT(at("TFT_CONNECTION_START"), at("TP_CONNECTION_START"));
  EXPECT_LT(at("DIMENSIONS    = 320x240"), at("TFT_CONNECTION_START"));
  EXPECT_LT(at("ADC_CODE_END"), at("INIT_MCU_CODE_START"));
  // Exactly four lines stand between the resource format and the end marker, so a key added there
  // has to be counted here. If both lines were missing the check would still fail, as lines.size()
  // + 5 differs from lines.size().
  EXPECT_EQ(at("RSRC_FORMAT = CODE") + 5, at("PROJECT_INFO_END"));
  EXPECT_EQ(ConfigParserSection(folder / "Demo.qbpav", "PNRA").find("_etTypes"), std::string::npos);

  TProjectPNRA back;
  ReadPNRAProjectInfo(back, (folder / "Demo.pnra").string());
  const TBoard& read = *back.Board();
  EXPECT_EQ(read.Name, saved.Name);
  EXPECT_EQ(read.Controller, "ILI9341_8bit");
  EXPECT_EQ(read.TPController, "Default");
  EXPECT_TRUE(read.CustomTFTRoutines);
  EXPECT_EQ(read.AdditionalCode, saved.AdditionalCode);
  EXPECT_EQ(read.SetIndex, saved.SetIndex);
  EXPECT_EQ(read.WriteCommand, saved.WriteCommand);
  EXPECT_EQ(read.WriteData, saved.WriteData);
  EXPECT_EQ(read.McuInit, saved.McuInit);
  EXPECT_TRUE(read.ExtMem.ResourcesAsCode);
  // The configuration records of the two projects are separate objects, so they are compared
  // through the text each one writes, which is also what ends up in the designer file.
  TStringList savedDisplay, readDisplay, savedTouch, readTouch;
  saved.DisplayConfig->WriteText(&savedDisplay);
  read.DisplayConfig->WriteText(&readDisplay);
  saved.TouchConfig->WriteText(&savedTouch);
  read.TouchConfig->WriteText(&readTouch);
  EXPECT_EQ(readDisplay, savedDisplay);
  EXPECT_EQ(readTouch, savedTouch);
}

// The block as a designer file for the read tests: the given lines between
// a fixed head and the end marker.
std::string DesignerFile(const std::vector<std::string>& infoLines) {
  // The head gives a valid version and size, so a test supplies only the lines it is about. They
  // come after the head: one line given makes a file of 6 + 1 + 1 = 8 lines.
  std::vector<std::string> lines = {"ScreenCount=0", "ActiveScreen=", "", "PROJECT_INFO_START", "VERSION       = 7",
                                    "DIMENSIONS    = 320x240"};
  lines.insert(lines.end(), infoLines.begin(), infoLines.end());
  lines.push_back("PROJECT_INFO_END");
  return CrLf(lines);
}

TEST(DesignerProjectFile, ReadEdgeCases) {
  // One designer file and what a new project holds after reading it. The five flags in the last
  // row of fields are given in the cases in that same order, after the touch controller.
  struct TCase {
    const char* Title;
    std::vector<std::string> Lines;
    bool ResourcesAsCode;
    std::string TouchController;
    bool CustomRoutines, OnePixel, JpegToBmp, FileSystem, ExternalResources;
  };
  // In "malformed booleans" the keys are read in order: True gives true, "maybe" repeats that
  // true, 0 gives false, "yes" repeats that false, and 1 gives true. So the order of the lines in
  // the file matters for such values. A number other than 0, such as 2, counts as true, and letter
  // case makes no difference. "Default" as touch controller is replaced by a name that fits the
  // display: FT81x for FT813, FT80x for FT812.
  const TCase cases[] = {
      {"code resources", {"RSRC_FORMAT = CODE"}, true, "", false, false, false, false, false},
      {"binary resources", {"RSRC_FORMAT   = BINARY"}, false, "", false, false, false, false, false},
      {"hand-edited lower case", {"rsrc_format = code"}, true, "", false, false, false, false, false},
      {"missing format is binary", {}, false, "", false, false, false, false, false},
      {"FT813 default touch", {"CONTROLLER = FT813", "TPCONTROLLER = Default"}, false, "FT81x", false, false, false,
       false, false},
      {"FT812 default touch", {"CONTROLLER = FT812", "TPCONTROLLER = Default"}, false, "FT80x", false, false, false,
       false, false},
      {"other display keeps its touch", {"CONTROLLER = ILI9341_8bit", "TPCONTROLLER = STMPE610"}, false, "STMPE610",
       false, false, false, false, false},
      // A value that is no boolean takes the one read for the key before.
      {"malformed booleans", {"CUSTOM_TFT_ROUTINES = True", "ONE_PIXEL_SPACE_WIDTH = maybe", "RSRC_JPEG2BMP = 0",
                              "RSRC_FILESYS = yes", "EXT_RSRC = 1"},
       false, "", true, true, false, false, true},
      {"numbers as booleans", {"CUSTOM_TFT_ROUTINES = 0", "ONE_PIXEL_SPACE_WIDTH = 2", "RSRC_JPEG2BMP = FALSE",
                               "RSRC_FILESYS = true", "EXT_RSRC = False"},
       false, "", false, true, false, true, false},
  };
  const fs::path folder = qb::test::ScratchFolder("edges");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    WriteAll(folder / "Case.pnra", DesignerFile(c.Lines));
    // A new project for each case, so that no value read for one case is still there in the next,
    // although the file name is reused.
    TProjectPNRA project;
    ReadPNRAProjectInfo(project, (folder / "Case.pnra").string());
    const TBoard& board = *project.Board();
    EXPECT_EQ(board.ExtMem.ResourcesAsCode, c.ResourcesAsCode);
    EXPECT_EQ(board.TPController, c.TouchController);
    EXPECT_EQ(board.CustomTFTRoutines, c.CustomRoutines);
    EXPECT_EQ(project.OnePixelSpaceWidth, c.OnePixel);
    EXPECT_EQ(board.ExtMem.JpegToBmp, c.JpegToBmp);
    EXPECT_EQ(board.ExtMem.FileSystem, c.FileSystem);
    EXPECT_EQ(project.ExternalResources, c.ExternalResources);
  }
}

TEST(DesignerProjectFile, TouchPanelFlagAndCalibration) {
  const fs::path folder = qb::test::ScratchFolder("touch");
  // The flag starts as false, so "TRUE" shows that the value is taken whatever its case, while
  // "later" and the empty line, which has no key at all, show that the old value stays.
  for (const auto& [line, expected] : std::vector<std::pair<std::string, bool>>{
           {"TP_ENABLED = false", false}, {"TP_ENABLED = TRUE", true}, {"TP_ENABLED = 0", false},
           {"TP_ENABLED = later", false}, {"", false}}) {
    SCOPED_TRACE(line);
    WriteAll(folder / "T.pnra", DesignerFile({line, "CALIBRATION = preset"}));
    TProjectPNRA project;
    project.TouchPanelEnabled = false;  // kept when the value is no boolean
    ReadPNRAProjectInfo(project, (folder / "T.pnra").string());
    EXPECT_EQ(project.TouchPanelEnabled, expected);
    // "preset" in small letters is accepted too, and it is read even when the line before it held
    // no usable value.
    EXPECT_TRUE(project.Board()->CalibrationPreset);
  }
}

TEST(DesignerProjectFile, BoardNamesThatCannotNameABoardFileAreRefused) {
  const fs::path folder = qb::test::ScratchFolder("boardname");
  // Path separators of both kinds, a colon, wildcards, other special characters and a tab: each is
  // refused on every platform, not just where its file system forbids it, so a designer file means
  // the same everywhere.
  for (const std::string& name : std::vector<std::string>{"../x", "..\\x", "sub/board", "a\\b", "x:y", "a*b", "a?b", "a|b", "a<b",
                                 std::string("a\tb")}) {
    SCOPED_TRACE(name);
    // The controller line comes after the board name and is valid by itself. If the reader applied
    // values before checking the name, it would show up in the project below.
    WriteAll(folder / "Bad.pnra", DesignerFile({"BOARD = " + name, "CONTROLLER = FT812"}));
    TProjectPNRA project;
    // Marks put in before the read. They must still be there after the exception, which shows that
    // a refused file leaves the project as it was.
    project.Board()->Name = "Kept";
    project.DesignerText = {"old"};
    try {
      ReadPNRAProjectInfo(project, (folder / "Bad.pnra").string());
      // Reached only when the read throws nothing. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "the board name was taken";
    } catch (const EDesignerError& e) {
      EXPECT_NE(std::string(e.what()).find("Bad.pnra"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("cannot name a board file"), std::string::npos) << e.what();
    }
    EXPECT_EQ(project.Board()->Name, "Kept");
    EXPECT_EQ(project.Board()->Controller, "");
    EXPECT_EQ(project.DesignerText, TStringList{"old"});
  }
  // Names a board file can have.
  for (const std::string& name : std::vector<std::string>{"FT813_800x480", "My board (2)", "quormedia_for_ATmega", ""}) {
    WriteAll(folder / "Good.pnra", DesignerFile({"BOARD = " + name}));
    TProjectPNRA project;
    EXPECT_NO_THROW(ReadPNRAProjectInfo(project, (folder / "Good.pnra").string())) << name;
    EXPECT_EQ(project.Board()->Name, name);
  }
}

TEST(DesignerProjectFile, UnusableDesignerFilesGiveErrorsNamingThem) {
  const fs::path folder = qb::test::ScratchFolder("unusable");
  // Part is a piece of the message that has to appear beside the file name, so each kind of
  // failure keeps a reason of its own.
  struct TCase {
    const char* File;
    std::string Text;
    const char* Part;
  };
  const TCase cases[] = {
      {"NoBlock.pnra", CrLf({"ScreenCount=0", "ActiveScreen="}), "no PROJECT_INFO block"},
      {"Word.pnra", CrLf({"PROJECT_INFO_START", "VERSION = seven", "PROJECT_INFO_END"}), "no valid VERSION"},
      {"NoVersion.pnra", CrLf({"PROJECT_INFO_START", "BOARD = A", "PROJECT_INFO_END"}), "no valid VERSION"},
  };
  for (const TCase& c : cases) {
    WriteAll(folder / c.File, c.Text);
    try {
      // The result is dropped because only the exception counts. A version that is no number and a
      // version key that is missing give the same message.
      ReadPNRAFileVersion((folder / c.File).string());
      ADD_FAILURE() << c.File;
    } catch (const EDesignerError& e) {
      EXPECT_NE(std::string(e.what()).find(c.File), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Part), std::string::npos) << e.what();
    }
  }
  // An older version number is returned as it stands: ReadPNRAFileVersion reports what the block
  // says and leaves it to the caller to judge it.
  WriteAll(folder / "Old.pnra", CrLf({"PROJECT_INFO_START", "VERSION       = 5", "PROJECT_INFO_END"}));
  EXPECT_EQ(ReadPNRAFileVersion((folder / "Old.pnra").string()), 5);
  EXPECT_THROW(ReadPNRAFileVersion((folder / "Missing.pnra").string()), EDesignerError);
  TProjectPNRA project;
  EXPECT_THROW(ReadPNRAProjectInfo(project, (folder / "Missing.pnra").string()), EDesignerError);
  // A size that is no size is refused before anything changes.
  WriteAll(folder / "Size.pnra", CrLf({"PROJECT_INFO_START", "BOARD = B", "DIMENSIONS = wide", "PROJECT_INFO_END"}));
  // BOARD = B stands before the bad DIMENSIONS line in the file. The name staying "Kept" shows
  // that the values are applied only after the size has been accepted, not line by line.
  project.Board()->Name = "Kept";
  EXPECT_THROW(ReadPNRAProjectInfo(project, (folder / "Size.pnra").string()), EDesignerError);
  EXPECT_EQ(project.Board()->Name, "Kept");
}

// The PROJECT_INFO block of a project whose every setting differs from a
// new project's, read into a new project and saved from it: every key comes
// back with its value, the block line for line.
TEST(DesignerProjectFile, EveryKeyOfTheBlockIsReadBackAsWritten) {
  // The two boards cover both forms of the block: one with the custom display routines, and an
  // FT8xx board, whose files have no line for them.
  struct TCase {
    const char* Board;
    bool CustomRoutines;
  };
  for (const TCase& c : {TCase{"Generic_Resistive_320x240", true}, TCase{"FT813_800x480", false}}) {
    SCOPED_TRACE(c.Board);
    // Two folders, so that the second save cannot overwrite the file it is compared with.
    const fs::path folder = qb::test::ScratchFolder("roundtrip"), again = qb::test::ScratchFolder("roundtrip2");
    TDemoProject demo(folder);
    auto board = std::make_unique<TBoard>();
    board->LoadFromXML(std::string(QB_BOARD_DEFS_DIR) + "/" + c.Board + ".XML", qb::ide::GetProductTitle());
    // Turned round rather than set, so that it differs from the board file whichever value that
    // file gives.
    board->CalibrationPreset = !board->CalibrationPreset;
    board->CustomTFTRoutines = c.CustomRoutines;
    board->McuInit = {"  DDRB = 0xFF"};
    board->AdditionalCode = {"sub procedure Pulse()", "end sub"};
    board->SetIndex = {"  TFT_RS = 0"};
    board->WriteCommand = {"  PORTD = cmd"};
    board->WriteData = {"  TFT_RS = 1"};
    board->ExtMem.Name = "MMC";
    board->ExtMem.DeclarationCode = {"dim cs as sbit at PORTB.B0"};
    board->ExtMem.InitialisationCode = {"SPI1_Init()"};
    board->ExtMem.ReadCode = {"' read"};
    board->ExtMem.ResourcesAsCode = true;
    board->ExtMem.JpegToBmp = true;
    board->ExtMem.FileSystem = false;
    demo.project.SetBoard(std::move(board));
    demo.project.TouchPanelEnabled = false;
    demo.project.ExternalResources = true;
    demo.project.OnePixelSpaceWidth = true;
    demo.project.Compiler = "Another Compiler";
    ASSERT_TRUE(demo.project.SaveToFile((folder / "Demo.qbpav").string())) << demo.project.DesignerError();

    TProjectPNRA back;
    back.SetFileName((again / "Demo.qbpav").string());
    // A save needs a designer file in this list. It has to be added before the read, because
    // ReadPNRAProjectInfo sets DesignerFileName to the file it has read, which lies in the other
    // folder.
    back.DesignerFiles.Add(back.DesignerFileName);
    ReadPNRAProjectInfo(back, (folder / "Demo.pnra").string());
    EXPECT_EQ(back.Board()->ExtMem.Name, "MMC");
    // The global project pointer is set to the project being saved and put back right after, since
    // `back` is destroyed at the end of this round.
    ActiveDesignerProject = &back;
    ASSERT_TRUE(back.SaveToFile((again / "Demo.qbpav").string())) << back.DesignerError();
    ActiveDesignerProject = &demo.project;

    // Takes everything from the start marker to the end of the file, so text left behind the end
    // marker would be compared too. Without a start marker the result is empty.
    auto block = [](const fs::path& file) {
      TStringList lines;
      EXPECT_TRUE(LoadTextLines(file.string(), lines));
      const auto start = std::find(lines.begin(), lines.end(), "PROJECT_INFO_START");
      return TStringList(start, lines.end());
    };
    // The single lines are checked before the two blocks are compared. Equality alone would also
    // hold if both saves dropped the same key or had no block at all.
    const TStringList written = block(folder / "Demo.pnra");
    // The block holds what was set (the keys a new project writes
    // otherwise).
    for (const char* line : {"COMPILER      = Another Compiler", "TP_ENABLED    = False", "EXT_MEM_TYPE=MMC",
                             "RSRC_FORMAT = CODE", "RSRC_JPEG2BMP = True", "RSRC_FILESYS  = False",
                             "EXT_RSRC      = True", "ONE_PIXEL_SPACE_WIDTH    = True"})
      EXPECT_NE(std::find(written.begin(), written.end(), line), written.end()) << line;
    EXPECT_EQ(block(again / "Demo.pnra"), written);
  }
}

TEST(DesignerProjectFile, OldBlockAndTheEmptyLineBeforeItAreReplaced) {
  // A designer text read from a file written elsewhere: the old block is
  // replaced, the screens part stays, one empty line separates them.
  const fs::path folder = qb::test::ScratchFolder("rebuild");
  TDemoProject demo(folder);
  // The old block says version 6, so the 7 expected below can only come from the newly built one.
  TStringList text = {"ScreenCount=0", "ActiveScreen=", "", "PROJECT_INFO_START", "VERSION = 6", "PROJECT_INFO_END"};
  demo.project.BuildProjectInfo(&text);
  const TStringList once = text;
  // The second call works on the result of the first and must change nothing. Otherwise each save
  // would add another empty line or another block to the designer file.
  demo.project.BuildProjectInfo(&text);
  EXPECT_EQ(text, once);
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text[0], "ScreenCount=0");
  EXPECT_EQ(text[1], "ActiveScreen=");
  EXPECT_EQ(text[2], "");
  EXPECT_EQ(text[3], "PROJECT_INFO_START");
  EXPECT_EQ(text[4], "VERSION       = 7");
  demo.project.BuildProjectInfo(nullptr);  // nothing to do
}

TEST(DesignerProjectFile, SaveWithoutDesignerFileIsReported) {
  const fs::path folder = qb::test::ScratchFolder("nodesigner");
  TDemoProject demo(folder);
  // The project keeps its board and settings and only the list of designer files is emptied, so
  // the save has no file to put the block in.
  demo.project.DesignerFiles.Clear();
  EXPECT_FALSE(demo.project.SaveToFile((folder / "Demo.qbpav").string()));
  EXPECT_NE(demo.project.DesignerError().find("names no designer file"), std::string::npos);
  // The reason is also where every caller of a save reads it ("Error
  // saving project" showed an empty message).
  EXPECT_EQ(demo.project.LastError(), demo.project.DesignerError());
  // A refused save leaves no designer file behind, not even an empty one.
  EXPECT_FALSE(fs::exists(folder / "Demo.pnra"));
}

}  // namespace
}  // namespace test_project_file
}  // namespace qb::designer::test
