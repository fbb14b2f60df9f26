// The EEPROM image saved as Intel HEX and read back by srec_cat and by the
// suite's reader: every byte of the grid lies at the device's HEX address
// (a word-stored device's with its padding), nothing else is in the file,
// and the editor loads the grid back as it was.
#include <gtest/gtest.h>

#include <map>

#include "devkit/files.h"
#include "devkit/scratch.h"
#include "ide/debugger-tools/core/eeprom_codes.h"
#include "platform/intel_hex.h"
#include "tests/ide_eeprom/eeprom_fixture.h"
#include "tests/support/hex_table.h"

namespace qb::ide::tools::testing {
namespace test_eeprom_hex_read_back {
namespace {

TEST(EepromHexFile, SavedImagesReadBackAsWritten) {
  struct TCase {
    const char* Name;
    const char* Device;
    int Size;
    int64_t MinAddr;
    int64_t Base;  // the HEX address of EEPROM byte 0
    int Step;      // HEX bytes an EEPROM byte takes
  };
  const TCase cases[] = {
      {"one byte", "", 1, 0, 0, 1},
      {"64 KB from 0: the last record ends the block", "", 65536, 0, 0, 1},
      {"4 KB across 64 KB", "", 4096, 0xF800, 0xF800, 1},
      {"4 KB across 1 MB", "", 4096, 0xFF800, 0xFF800, 1},
      {"a word-stored device's 8 KB across 128 KB", "P16F1234", 8192, 0, 0x1E000, 2},
  };
  const auto dir = qb::test::ScratchFolder("hexback");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedPrompts p;
    TEepromImage image(p);
    image.Device = c.Device;
    image.MinAddr = c.MinAddr;
    image.Rebuild(c.Size);
    ASSERT_EQ(image.BaseOffset(), c.Base);
    std::map<uint64_t, uint8_t> written;
    for (int a = 0; a < c.Size; ++a) {
      const uint8_t byte = static_cast<uint8_t>(a * 5 + (a >> 8) + 1);
      image.WriteHexToGrid(a, HexByte(byte), nullptr);
      const uint64_t at = static_cast<uint64_t>(c.Base + int64_t{a} * c.Step);
      written[at] = byte;
      if (c.Step == 2) written[at + 1] = 0;
    }
    const std::string file = (dir / "image.hex").string();
    p.Answers = {false};
    ASSERT_TRUE(image.SaveToIntelHexFile(file));

    const qb::test::TSrecReading oracle = qb::test::SrecRead(file);
    ASSERT_TRUE(oracle.Ok) << oracle.Message;
    EXPECT_EQ(oracle.Message, "");
    EXPECT_TRUE(oracle.Bytes == written);
    platform::TIntelHex hex;
    platform::THexError error;
    ASSERT_TRUE(platform::ReadIntelHex(qb::test::ReadAll(file), platform::THexEnd::Stop, hex, error)) << error.Reason;
    std::map<uint64_t, uint8_t> read;
    for (const platform::THexRecord& r : hex.Records)
      if (r.Type == platform::kHexData)
        for (size_t k = 0; k < r.Count; ++k) read[r.Address(k)] = hex.Data(r)[k];
    EXPECT_TRUE(read == written);

    TScriptedPrompts q;
    TEepromImage back(q);
    back.Device = c.Device;
    back.MinAddr = c.MinAddr;
    back.Rebuild(c.Size);
    q.Answers = {false};
    back.LoadIntelHexFile(file);
    int differ = 0;
    for (int a = 0; a < c.Size; ++a) differ += back.Byte(a) != image.Byte(a);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(q.Messages, std::vector<std::string>{"Q:Use this EEPROM definition in project?"});
  }
}

}  // namespace
}  // namespace test_eeprom_hex_read_back
}  // namespace qb::ide::tools::testing
