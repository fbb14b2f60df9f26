// EEPROM images against tools nobody here wrote: srec_cat reads every HEX
// file the editor writes and gives the grid's bytes; an EEPROM section made
// by avr-gcc and avr-objcopy loads into the grid of the generated device
// description; every generated description offers a size of the list.
#include <gtest/gtest.h>

#include <filesystem>

#include "ide/debugger-tools/core/eeprom_image.h"
#include "tests/ide_eeprom/eeprom_fixture.h"
#include "devkit/files.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_eeprom_tools {
namespace {

using qb::test::ReadAll;
using qb::test::RunTool;
using qb::test::WriteAll;

// Reads the cells in address order from 0, so the string can be compared directly with the raw
// content of a binary file.
std::string GridBytes(const TEepromImage& image) {
  std::string bytes;
  for (int i = 0; i < image.Size(); ++i) bytes += static_cast<char>(image.Byte(i));
  return bytes;
}

TEST(EepromTools, SrecCatReadsWhatTheEditorWrites) {
  for (int size : {16, 1024, 65536}) {
    SCOPED_TRACE(size);
    TScriptedPrompts p;
    TEepromImage image(p);
    image.Rebuild(size);
    // Writes every seventh cell, so the file must carry both typed values and cells left as
    // Rebuild made them; at size 16 these are addresses 0, 7 and 14.
    for (int i = 0; i < size; i += 7) {
      char text[9];
      std::snprintf(text, sizeof text, "%04X", unsigned(i) & 0xFFFFu);
      std::string address = text;
      image.PutHex(address, std::to_string(i % 100), 1, false);
    }
    const auto dir = qb::test::ScratchFolder("srec");
    p.Answers = {false};
    ASSERT_TRUE(image.SaveToIntelHexFile((dir / "out.hex").string()));
    // Binary output carries no addresses, so a record with a wrong address shows up as displaced
    // bytes in the comparison.
    const auto run = RunTool({"srec_cat", (dir / "out.hex").string(), "-intel", "-o", (dir / "out.bin").string(),
                              "-binary"});
    ASSERT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadAll(dir / "out.bin"), GridBytes(image));
  }
}

TEST(EepromTools, LoadsAnEepromSectionMadeByAvrGcc) {
  const auto dir = qb::test::ScratchFolder("eemem");
  // The three variables take 22 + 2 + 4 = 28 bytes, the last four being H, i, CR and the closing
  // zero.
  WriteAll(dir / "data.c",
           "#include <avr/eeprom.h>\n"
           "uint8_t table[22] EEMEM = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};\n"
           "uint16_t word EEMEM = 1000;\n"
           "char text[4] EEMEM = \"Hi\\r\";\n"
           "int main(void) { return eeprom_read_byte(&table[0]); }\n");
  const std::string elf = (dir / "data.elf").string();
  auto run = RunTool({"avr-gcc", "-mmcu=atmega328p", "-Os", "-o", elf, (dir / "data.c").string()});
  ASSERT_EQ(run.Code, 0) << run.Output;
  // The AVR linker gives .eeprom a load address far above the real cells; moving it to 0 makes the
  // HEX addresses start at cell 0.
  run = RunTool({"avr-objcopy", "-j", ".eeprom", "--change-section-lma", ".eeprom=0", "-O", "ihex", elf,
                 (dir / "ee.hex").string()});
  ASSERT_EQ(run.Code, 0) << run.Output;
  // The same section as raw bytes is the reference, obtained without reading any HEX.
  run = RunTool({"avr-objcopy", "-j", ".eeprom", "--change-section-lma", ".eeprom=0", "-O", "binary", elf,
                 (dir / "ee.bin").string()});
  ASSERT_EQ(run.Code, 0) << run.Output;
  // The editor's own files begin with such a record, so this case covers loading without one.
  EXPECT_EQ(ReadAll(dir / "ee.hex").find(":02000004"), std::string::npos) << "no extended address record";

  const std::string defs = std::string(QB_COMPILER_DIR) + "/Defs/";
  const TDeviceEeprom device = ReadDeviceEeprom(defs + "ATmega328P.qlk");
  ASSERT_TRUE(device.Found);
  // The rebuild and the padding of the expected bytes below both rely on this size.
  ASSERT_EQ(device.Size(), 1024);
  TScriptedPrompts p;
  TEepromImage image(p);
  image.Device = "ATmega328P";
  image.MinAddr = device.MinAddr;
  image.MaxAddr = device.MaxAddr;
  image.Rebuild(static_cast<int>(device.Size()));
  image.Interactive = false;  // adopted without a question
  image.LoadIntelHexFile((dir / "ee.hex").string());
  std::string expected = ReadAll(dir / "ee.bin");
  ASSERT_EQ(expected.size(), 28u);
  // Cells past the 28 loaded bytes must still hold FF.
  expected.resize(1024, '\xFF');
  EXPECT_EQ(GridBytes(image), expected);
  EXPECT_EQ(image.FileFlags, 2);
  EXPECT_EQ(image.ProjectEepromFile, (dir / "ee.hex").string());
  EXPECT_TRUE(p.Messages.empty());
}

TEST(EepromTools, EveryGeneratedDeviceHasAnOfferedSize) {
  const std::string defs = std::string(QB_COMPILER_DIR) + "/Defs";
  const std::vector<std::string> names = DeviceNamesIn(defs);
  // Without this bound an empty or misplaced folder would let the loop pass without checking
  // anything.
  ASSERT_GT(names.size(), 100u);
  int withEeprom = 0;
  for (const std::string& name : names) {
    const TDeviceEeprom d = ReadDeviceEeprom(defs + "/" + name + ".qlk");
    // A negative size means the description yields no EEPROM range, so there is nothing to look
    // up.
    if (d.Size() < 0) continue;
    ++withEeprom;
    // Index 0 does not count as a match; a real size must be found at 1 or later.
    EXPECT_GE(EepromSizeIndex(d.Size()), 1) << name << " " << d.Size();
  }
  // Guards against the skip above swallowing nearly every device.
  EXPECT_GT(withEeprom, 100);
}

}  // namespace
}  // namespace test_eeprom_tools
}  // namespace qb::ide::tools::testing
