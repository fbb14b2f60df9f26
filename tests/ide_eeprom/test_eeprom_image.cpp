// The EEPROM image: grid writes, typed inputs and their hints, the checks
// and puts of the input panel, the four file forms with their errors, the
// row text, device definitions.
#include <gtest/gtest.h>

#include <filesystem>

#include "ide/debugger-tools/core/eeprom_codes.h"
#include "tests/ide_eeprom/eeprom_fixture.h"
#include "tests/support/hex_table.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_eeprom_image {
namespace {

namespace fs = std::filesystem;
using qb::test::ReadAll;
using qb::test::WriteAll;

std::string Bytes(const TEepromImage& image, int from, int count) {
  std::string hex;
  for (int i = 0; i < count; ++i) hex += image.CellText(from + i);
  return hex;
}

bool Shown(const TScriptedPrompts& p, const std::string& part) {
  for (const std::string& m : p.Messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

TEST(EepromGrid, WritesLandLeastSignificantFirstAndStopAtTheEnd) {
  TScriptedPrompts p;
  TEepromImage image(p);
  image.Rebuild(256);
  EXPECT_EQ(image.Rows(), 16);
  image.FileFlags = 7;
  image.WriteHexToGrid(0x10, "1234", nullptr);
  EXPECT_EQ(Bytes(image, 0x10, 2), "3412");
  EXPECT_EQ(image.FileFlags, 0) << "a write leaves unsaved changes";
  // Twenty bytes from 0xF8 of a 256-byte grid: eight are written.
  std::string twenty;
  for (int i = 19; i >= 0; --i) twenty += HexByte(static_cast<uint8_t>(i));
  image.WriteHexToGrid(0xF8, twenty, nullptr);
  EXPECT_EQ(Bytes(image, 0xF8, 8), "0001020304050607");
  // An odd first digit replaces the low digit of the next cell.
  image.WriteHexToGrid(0x20, "5AB", nullptr);
  EXPECT_EQ(Bytes(image, 0x20, 2), "ABF5");
  image.WriteHexToGrid(0x30, "4100410042", nullptr);
  EXPECT_EQ(image.RowText(4).substr(0, 9), "B<NUL>A<N");
  image.Fill(5);
  EXPECT_EQ(Bytes(image, 0, 4), "05050505");
}

TEST(EepromInput, PutsChecksAndHints) {
  TScriptedPrompts p;
  TEepromImage image(p);
  image.Rebuild(256);
  std::string address = "0010";
  EXPECT_EQ(image.PutHex(address, "1234", 2, true), ": ");
  EXPECT_EQ(Bytes(image, 0x10, 2), "3412");
  EXPECT_EQ(address, "0012") << "AutoInc moves on by the bytes written";
  address = "0010";
  image.PutString(address, "1234", true, false);
  EXPECT_EQ(Bytes(image, 0x10, 2), "1234");
  address = "0000";
  image.PutDec(address, "-1", true, 1, false);
  EXPECT_EQ(image.CellText(0), "FF");
  image.PutDec(address, "4294967295", false, 4, false);
  EXPECT_EQ(Bytes(image, 0, 4), "FFFFFFFF");
  EXPECT_EQ(image.InputDescription(*image.Inputs().back()), "DEC_USGN: 4294967295");
  image.PutDec(address, "-2", true, 2, false);
  EXPECT_EQ(image.InputDescription(*image.Inputs().back()), "DEC_SGN: -2");
  address = "0040";
  image.PutFloat(address, "1.1", false, false);
  EXPECT_EQ(image.InputDescription(*image.Inputs().back()), "FLT_IEEE: 1.10000002384186");
  image.PutFloat(address, "-1", true, false);
  EXPECT_EQ(Bytes(image, 0x40, 4), "0000807F");
  EXPECT_EQ(image.InputDescription(*image.Inputs().back()), "FLT_MCHP: -1");
  address = "0050";
  image.PutString(address, "A<CR>B", false, false);
  EXPECT_EQ(Bytes(image, 0x50, 3), "410D42");
  EXPECT_EQ(image.InputDescription(*image.Inputs().back()), "STR: A\rB");
  image.PutHex(address, "ABC", 2, false);
  EXPECT_EQ(image.InputDescription(*image.Inputs().back()), "HEX: 0x0ABC");
  EXPECT_EQ(image.InputAt(0x50), image.Inputs().back().get()) << "the cell refers to the input that wrote last";

  // The boundaries of a 256-byte grid.
  address = "00FF";
  EXPECT_EQ(image.PutHex(address, "1", 2, true), ": Invalid data input. Input goes out of grid boundaries.");
  const size_t inputs = image.Inputs().size();
  address = "00FE";
  EXPECT_EQ(image.PutHex(address, "1", 2, true), ": ");
  EXPECT_EQ(image.Inputs().size(), inputs + 1);
  EXPECT_EQ(address, "0100");
  EXPECT_EQ(image.CheckAddress(address), ": Invalid address input. Address is out of range.");

  struct Check {
    std::string Got, Want;
  } checks[] = {
      {TEepromImage::CheckDec("128", true, 1), ": Invalid data input. Data is out of range."},
      {TEepromImage::CheckDec("-128", true, 1), ""},
      {TEepromImage::CheckDec("-1", false, 1), ": Invalid data input. Not a valid decimal number."},
      {TEepromImage::CheckDec("+", false, 1), ": Invalid data input. Not a valid decimal number."},
      {TEepromImage::CheckDec("+255", false, 1), ""},
      {TEepromImage::CheckDec("4294967296", false, 4), ": Invalid data input. Data is out of range."},
      {TEepromImage::CheckDec("", false, 1), ": Invalid data input. Empty string."},
      {TEepromImage::CheckHex("123", 1), ": Invalid data input. Data is out of range."},
      {TEepromImage::CheckHex("1G", 1), ": Invalid data input. Not a valid hexadecimal number."},
      {TEepromImage::CheckFloat("abc"), ": Invalid data input. Not a valid float number."},
      {TEepromImage::CheckFloat("1e39"), ": Invalid data input. Not a valid float number."},
      {TEepromImage::CheckFloat("-2.5e-3"), ""},
      {TEepromImage::CheckString("ABC", true), ": Invalid data input. Input string must be of even length."},
      {TEepromImage::CheckString("AZ", true),
       ": Invalid data input. Input string contains non-hexadecimal characters."},
      {image.CheckAddress("00g0"), ": Invalid address input. Not a valid hexadecimal number."},
      {image.CheckAddress(""), ": Invalid address input. Empty string."},
  };
  for (const Check& c : checks) EXPECT_EQ(c.Got, c.Want);
}

TEST(EepromInput, ControlNamesAndRowTexts) {
  TScriptedPrompts p;
  TEepromImage image(p);
  EXPECT_EQ(image.ExpandControlNames("A<XY>B"), "A<XY>B");
  EXPECT_TRUE(Shown(p, "'<XY>' at position 2 in string 'A<XY>B' is not a non-printing ASCII character."));
  p.Messages.clear();
  EXPECT_EQ(image.ExpandControlNames("A<B"), "A<B");
  ASSERT_EQ(p.Messages.size(), 1u);
  EXPECT_NE(p.Messages[0].find("'<' at position 2 in string 'A<B' does not have '>' match."), std::string::npos);

  image.Rebuild(64);
  // Fewer than sixteen symbols: Yes pads with the fill value, No writes nothing.
  p.Answers = {false};
  EXPECT_FALSE(image.ApplyRowText(2, "4142", 2, "00"));
  EXPECT_EQ(image.CellText(16), "FF");
  p.Answers = {true};
  EXPECT_TRUE(image.ApplyRowText(2, "4142", 2, "00"));
  EXPECT_EQ(Bytes(image, 16, 4), "41420000");
  EXPECT_TRUE(image.Inputs().empty()) << "row texts create no typed input";
  EXPECT_TRUE(image.ApplyRowText(2, "", 0, "00")) << "a cancelled row editor writes nothing";
}

TEST(EepromFiles, EedFormRoundTripsTheInputs) {
  TScriptedPrompts p;
  TEepromImage image(p);
  image.Rebuild(256);
  std::string address = "0020";
  image.PutDec(address, "1000", false, 2, false);
  EXPECT_EQ(image.InputToEedLine(*image.Inputs()[0]), "0020000284E803");
  const auto dir = qb::test::ScratchFolder("eed");
  const std::string file = (dir / "data.eed").string();
  ASSERT_TRUE(image.SaveToEedFile(file));
  EXPECT_EQ(ReadAll(file), "0020000284E803\r\n");
  EXPECT_EQ(image.FileFlags, 1);

  TEepromImage back(p);
  back.Rebuild(256);
  back.LoadEedFileDispatcher(file);
  ASSERT_EQ(back.Inputs().size(), 1u);
  EXPECT_TRUE(back.Inputs()[0]->Highlighted);
  EXPECT_EQ(back.Inputs()[0]->InputType, eitDecUnsigned);
  EXPECT_EQ(Bytes(back, 0x20, 2), "E803");
  EXPECT_EQ(back.FileFlags, 1);

  WriteAll(dir / "plain.eed", "0000000104FF\r\n0000000184FF\r\n00F0002004" + std::string(64, 'A') + "\r\n");
  back.LoadEedFileDispatcher((dir / "plain.eed").string());
  ASSERT_EQ(back.Inputs().size(), 2u);
  EXPECT_FALSE(back.Inputs()[0]->Highlighted);
  EXPECT_TRUE(back.Inputs()[1]->Highlighted);
  EXPECT_EQ(back.CellText(0), "FF");
  EXPECT_TRUE(Shown(p, "Input No.3 in file 'plain.eed' goes out of grid boundaries. It will be ignored."));

  // An input that ends exactly on the last byte fits; one byte more does not.
  WriteAll(dir / "edge.eed", "00FE000204BBAA\r\n00FF000204DDCC\r\n");
  back.LoadEedFileDispatcher((dir / "edge.eed").string());
  ASSERT_EQ(back.Inputs().size(), 1u);
  EXPECT_EQ(back.Inputs()[0]->Address, 0xFE);
  EXPECT_EQ(Bytes(back, 0xFE, 2), "BBAA");
  EXPECT_TRUE(Shown(p, "Input No.2 in file 'edge.eed' goes out of grid boundaries."));

  // Nothing to save: no file, and the image does not count as saved.
  TEepromImage empty(p);
  empty.Rebuild(16);
  EXPECT_FALSE(empty.SaveToEedFile((dir / "none.eed").string()));
  EXPECT_TRUE(Shown(p, "Nothing to save.\r\nThere are no valid eed inputs."));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.eed"));
  EXPECT_EQ(empty.FileFlags, 0);
}

TEST(EepromFiles, LegacyAndTextForms) {
  TScriptedPrompts p;
  TEepromImage image(p);
  image.Rebuild(32);
  const auto dir = qb::test::ScratchFolder("txt");
  WriteAll(dir / "old.eed", "0X00\t01\t02\t03\r\n0x10\tAA\r\n0x20\tBB\r\n");
  image.LoadEedFileDispatcher((dir / "old.eed").string());
  EXPECT_EQ(Bytes(image, 0, 3), "010203");
  EXPECT_EQ(image.CellText(16), "AA");
  EXPECT_EQ(image.FileFlags, 4);

  // A full row fills all sixteen columns; a seventeenth field is not read.
  std::string full = "0x00", row;
  for (const char digit : std::string("0123456789ABCDEF")) {
    full += "\t" + std::string(1, digit) + "1";
    row += std::string(1, digit) + "1";
  }
  WriteAll(dir / "full.eed", full + "\t77\r\n");
  TEepromImage wide(p);
  wide.Rebuild(32);
  wide.LoadEedFileDispatcher((dir / "full.eed").string());
  EXPECT_EQ(Bytes(wide, 0, 17), row + "FF");

  WriteAll(dir / "cells.txt", "11 22 33\r\n44\t5\t66\r\n77\r\n");
  p.Answers = {true};  // Ignore the one-character field
  image.LoadTxtFile((dir / "cells.txt").string());
  EXPECT_EQ(Bytes(image, 0, 3), "112233");
  EXPECT_EQ(Bytes(image, 16, 3), "44FF66");
  EXPECT_TRUE(Shown(p, "Input at (row=2;col=2) in file 'cells.txt' has more/less than two characters."));
  EXPECT_TRUE(Shown(p, "Inputs following and including row 3 in file 'cells.txt' go out of grid boundaries."));
  EXPECT_EQ(image.FileFlags, 4);

  ASSERT_TRUE(image.SaveToTxtFile((dir / "out.txt").string()));
  EXPECT_EQ(ReadAll(dir / "out.txt").substr(0, 12), "11\t22\t33\tFF\t");

  // A two-character field that is not hexadecimal stops the load and names the line.
  image.FileFlags = 7;
  WriteAll(dir / "bad.txt", "01\t02\r\n0Z\t03\r\n");
  image.LoadTxtFile((dir / "bad.txt").string());
  EXPECT_TRUE(Shown(p, "'0Z' is not a valid hexadecimal number (line 2 in file 'bad.txt')"));
  EXPECT_EQ(image.CellText(0), "01") << "what was read before stays";
  EXPECT_EQ(image.CellText(17), "FF") << "the bad row writes nothing";
  EXPECT_EQ(image.FileFlags, 0) << "the flags are not set to loaded";
}

TEST(EepromFiles, HexWriterRecordsAndReaderCases) {
  TScriptedPrompts p;
  TEepromImage image(p);
  const auto dir = qb::test::ScratchFolder("hex");
  image.Rebuild(16);
  p.Answers = {false};
  ASSERT_TRUE(image.SaveToIntelHexFile((dir / "ff.hex").string()));
  EXPECT_EQ(ReadAll(dir / "ff.hex"),
            ":020000040000FA\r\n:10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n:00000001FF\r\n");
  EXPECT_TRUE(image.ProjectEepromFile.empty()) << "No keeps the project's file";

  image.Rebuild(65536);
  p.Answers = {true};
  std::string adopted;
  image.OnSetIHEXFile = [&] { adopted = image.ProjectEepromFile; };
  ASSERT_TRUE(image.SaveToIntelHexFile((dir / "big.hex").string()));
  const std::string big = ReadAll(dir / "big.hex");
  EXPECT_NE(big.find(":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF11\r\n:020000040001F9\r\n"), std::string::npos);
  EXPECT_EQ(adopted, (dir / "big.hex").string());

  // Each file is offered as the project's EEPROM file and the offer taken:
  // only a file that loads becomes it.
  struct Case {
    const char* Name;
    std::string Text;
    int Size;
    std::string At0x00F8;  // eight bytes expected from 0xF8
    const char* Message;   // part of a message that must be shown, or ""
    bool Loads;
  } cases[] = {
      {"beyond", ":0101000055A9\r\n:00000001FF\r\n", 256, "FFFFFFFFFFFFFFFF",
       "There are inputs  in file 'beyond.hex' which exceed eeprom space size.", true},
      {"tail", ":1000F800000102030405060708090A0B0C0D0E0F80\r\n:00000001FF\r\n", 256, "0001020304050607", "", true},
      {"moved", ":020000040001F9\r\n:1000F800000102030405060708090A0B0C0D0E0F80\r\n:00000001FF\r\n", 256,
       "FFFFFFFFFFFFFFFF", "exceed eeprom space size", true},
      // Every line is checked, those after the end record too: a damaged
      // file loads nothing, and is named as every program names it.
      {"crc", ":1000F800000102030405060708090A0B0C0D0E0F80\r\n:00000001FF\r\n:0100000000FE\r\n", 256,
       "FFFFFFFFFFFFFFFF", "E:Error at line 3\r\nChecksum error!\r\nFile: ", false},
      // An empty line is no record: the file loads.
      {"empty line", ":1000F800000102030405060708090A0B0C0D0E0F80\r\n\r\n:00000001FF\r\n", 256, "0001020304050607",
       "", true},
      // Records after the end record count like the others.
      {"after the end", ":00000001FF\r\n:1000F800000102030405060708090A0B0C0D0E0F80\r\n", 256, "0001020304050607",
       "", true},
      // A file without a data byte is refused as the programmer refuses it.
      {"empty", "", 256, "FFFFFFFFFFFFFFFF", "E:The HEX file holds no data!\r\nFile: ", false},
      {"end record only", ":00000001FF\r\n", 256, "FFFFFFFFFFFFFFFF", "E:The HEX file holds no data!", false},
      {"blank lines only", "\r\n\r\n  \r\n", 256, "FFFFFFFFFFFFFFFF", "E:The HEX file holds no data!", false},
      {"address records only", ":020000040000FA\r\n:0000000000\r\n:00000001FF\r\n", 256, "FFFFFFFFFFFFFFFF",
       "E:The HEX file holds no data!", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TScriptedPrompts q;
    TEepromImage load(q);
    load.Rebuild(k.Size);
    load.ProjectEepromFile = "keep.hex";
    std::string address = "0000";
    load.PutHex(address, "AB", 1, false);
    ASSERT_EQ(load.Inputs().size(), 1u);
    load.FileFlags = 7;
    const auto file = dir / (std::string(k.Name) + ".hex");
    WriteAll(file, k.Text);
    q.Answers = {true};
    load.LoadIntelHexFile(file.string());
    EXPECT_EQ(Bytes(load, 0xF8, 8), k.At0x00F8);
    if (*k.Message != 0) {
      EXPECT_TRUE(Shown(q, k.Message));
    }
    int warnings = 0;
    for (const std::string& m : q.Messages) warnings += m.rfind("W:", 0) == 0 ? 1 : 0;
    EXPECT_LE(warnings, 1) << "one warning per load";
    // A refused file changes nothing: the flags, the typed input, the
    // project's file; a complete load matches the file and is offered.
    EXPECT_EQ(load.FileFlags, k.Loads ? 2 : 7);
    EXPECT_EQ(load.Inputs().size(), k.Loads ? 0u : 1u);
    EXPECT_EQ(load.ProjectEepromFile, k.Loads ? file.string() : "keep.hex");
    EXPECT_EQ(Shown(q, "Q:Use this EEPROM definition in project?"), k.Loads);
  }
}

// A save that cannot be written says why, for each of the three forms, and
// the image does not count as saved.
TEST(EepromFiles, SaveErrorsGiveTheReason) {
  const auto dir = qb::test::ScratchFolder("save-errors");
  for (const char* name : {"p.eed", "p.hex", "p.txt"}) {
    SCOPED_TRACE(name);
    TScriptedPrompts p;
    TEepromImage image(p);
    image.Rebuild(16);
    std::string address = "0000";
    image.PutHex(address, "12", 1, false);
    image.FileFlags = 0;
    const std::string file = (dir / "no-such-folder" / name).string();
    const std::string ext = fs::path(name).extension().string();
    const bool saved = ext == ".eed"   ? image.SaveToEedFile(file)
                       : ext == ".hex" ? image.SaveToIntelHexFile(file)
                                       : image.SaveToTxtFile(file);
    EXPECT_FALSE(saved);
    EXPECT_EQ(p.Messages, std::vector<std::string>{"E:Cannot write the file '" + file + "'. No such file or directory."});
    EXPECT_EQ(image.FileFlags, 0);
  }
}

// The suite's table of HEX files (tests/support/hex_table.h) loaded into the
// 4 KB EEPROM of an ATmega2560: every byte of a file taken lands where
// srec_cat reads it (those past the EEPROM are left out with the one
// warning); a file refused is named with its line and reason as every
// program names them, and the grid keeps every byte.
TEST(EepromFiles, TheTableOfHexFilesLoadsAsSrecCatReadsIt) {
  for (const qb::test::THexTableRow& row : qb::test::WriteHexTable(qb::test::ScratchFolder("table"))) {
    SCOPED_TRACE(row.Name);
    TScriptedPrompts p;
    TEepromImage image(p);
    image.Device = qb::test::kHexTableDevice;
    image.Rebuild(static_cast<int>(qb::test::kHexTableEeprom));
    image.Fill(0x3C);
    image.FileFlags = 7;
    std::string expected(qb::test::kHexTableEeprom, '\x3C');
    bool beyond = false;
    if (row.Line == 0) {
      const qb::test::TSrecReading oracle = qb::test::SrecRead(row.OraclePath);
      ASSERT_TRUE(oracle.Ok) << oracle.Message;
      for (const auto& [address, byte] : oracle.Bytes) {
        if (address < qb::test::kHexTableEeprom) expected[address] = static_cast<char>(byte);
        beyond = beyond || address >= qb::test::kHexTableEeprom;
      }
    }
    p.Answers = {false};
    image.LoadIntelHexFile(row.Path);
    std::string grid;
    for (int a = 0; a < image.Size(); ++a) grid += static_cast<char>(image.Byte(a));
    EXPECT_TRUE(grid == expected);
    if (row.Line != 0) {
      EXPECT_EQ(p.Messages, std::vector<std::string>{"E:Error at line " + std::to_string(row.Line) + "\r\n" +
                                                     row.Reason + "\r\nFile: " + row.Path});
      EXPECT_EQ(image.FileFlags, 7);
    } else {
      EXPECT_EQ(Shown(p, "exceed eeprom space size"), beyond);
      EXPECT_EQ(image.FileFlags, 2);
    }
  }
}

TEST(EepromFiles, WordStoredFamiliesRoundTrip) {
  // Devices of the word-stored families write each EEPROM byte (or byte
  // pair) with padding and read the two records of a row back as one.
  for (const char* device : {"P16F1234", "P30F2010"}) {
    SCOPED_TRACE(device);
    TScriptedPrompts p;
    TEepromImage image(p);
    image.Device = device;
    image.Rebuild(32);
    std::string address = "0000";
    image.PutString(address, "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F", true, false);
    const auto dir = qb::test::ScratchFolder("words");
    p.Answers = {false, false};
    ASSERT_TRUE(image.SaveToIntelHexFile((dir / "w.hex").string()));
    const std::string text = ReadAll(dir / "w.hex");
    if (std::string(device) == "P16F1234") {
      EXPECT_EQ(text.substr(0, 17), ":020000040001F9\r\n") << "base 0x1E000";
      EXPECT_NE(text.find(":10E0000000000100020003000400050006000700"), std::string::npos);
    } else {
      EXPECT_NE(text.find(":1000000000010000020300000405000006070000"), std::string::npos);
    }
    TEepromImage back(p);
    back.Device = device;
    back.Rebuild(32);
    back.LoadIntelHexFile((dir / "w.hex").string());
    EXPECT_EQ(Bytes(back, 0, 32), Bytes(image, 0, 32));
  }
}

TEST(EepromDevices, DefinitionsGiveTheRange) {
  const auto dir = qb::test::ScratchFolder("defs");
  WriteAll(dir / "Chip1k.qlk", "<MCU><EEPROM><MIN_ADDR> 0 </MIN_ADDR><MAX_ADDR>0x03FF</MAX_ADDR></EEPROM></MCU>");
  WriteAll(dir / "chip999.QLK", "<MCU><EEPROM><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>999</MAX_ADDR></EEPROM></MCU>");
  WriteAll(dir / "Bare.qlk", "<MCU></MCU>");
  EXPECT_EQ(DeviceNamesIn(dir.string()), (std::vector<std::string>{"Bare", "Chip1k", "chip999"}));
  const TDeviceEeprom k1 = ReadDeviceEeprom((dir / "Chip1k.qlk").string());
  EXPECT_EQ(k1.Size(), 1024);
  EXPECT_EQ(EepromSizeIndex(k1.Size()), 7);
  EXPECT_EQ(EepromSizeIndex(ReadDeviceEeprom((dir / "chip999.QLK").string()).Size()), -1);
  const TDeviceEeprom bare = ReadDeviceEeprom((dir / "Bare.qlk").string());
  EXPECT_TRUE(bare.Found);
  EXPECT_EQ(bare.Size(), -1);
  EXPECT_FALSE(ReadDeviceEeprom((dir / "None.qlk").string()).Found);
}

}  // namespace
}  // namespace test_eeprom_image
}  // namespace qb::ide::tools::testing
