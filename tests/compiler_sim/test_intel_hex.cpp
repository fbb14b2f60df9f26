// Intel HEX reading: the records, the image they build, and refused files.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/intel_hex.h"
#include "compiler/sim/sim_device.h"
#include "tests/compiler_sim/sim_test_util.h"

namespace qb {
namespace test_intel_hex {
namespace {

// Two data records, a gap, an extended linear address record and the end.
const char* const kValid =
    ":0400000001C0FFCF6D\r\n"
    ":0200060008955B\r\n"
    "\r\n"
    ":020000040001F9\n"
    ":020010001234A8\n"
    ":00000001FF\n";

TEST(IntelHex, RecordsBuildTheImage) {
  THexImage image;
  ASSERT_EQ(ParseIntelHex(kValid, image), "");
  ASSERT_EQ(image.Size(), 0x10012u);
  EXPECT_EQ(image.Bytes[0], 0x01);
  EXPECT_EQ(image.Bytes[3], 0xCF);
  EXPECT_TRUE(image.Has(7));
  EXPECT_FALSE(image.Has(4));
  EXPECT_EQ(image.Bytes[4], 0xFF);  // not given: erased
  EXPECT_EQ(image.Bytes[0x10010], 0x12);
  EXPECT_EQ(image.Bytes[0x10011], 0x34);

  // Every given word becomes a record; the gap stays empty.
  TAVRSimulator sim(*FindBuiltinSimDevice("ATmega2560"));
  sim.LoadFlashImage(image);
  EXPECT_NE(sim.RecordAtWord(0), nullptr);
  EXPECT_EQ(sim.RecordAtWord(2), nullptr);
  EXPECT_EQ(sim.RecordAtWord(3)->InstructionType, iRET);
  EXPECT_EQ(sim.ProgramByte(0x10011), 0x34);
  EXPECT_EQ(sim.ProgramByte(4), -1);
  // rjmp .+2 over the gap word; the step crosses the gap to the RET
  EXPECT_EQ(sim.Step(), 0);
  EXPECT_EQ(sim.ProgramCounter, 2);
  EXPECT_EQ(sim.CurrentRecord, sim.RecordAtWord(3));
}

TEST(IntelHex, SegmentAndStartAddressRecords) {
  THexImage image;
  ASSERT_EQ(ParseIntelHex(":020000021000EC\n:0100000055AA\n:0400000300000000F9\n"
                          ":0400000500000000F7\n:00000001FF\n",
                          image),
            "");
  EXPECT_EQ(image.Size(), 0x10001u);
  EXPECT_EQ(image.Bytes[0x10000], 0x55);
}

TEST(IntelHex, MalformedFilesAreRefusedWithTheReason) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {":0400000001C0FFCF6E\n:00000001FF\n", "Error at line 1\nChecksum error!"},
      {"0400000001C0FFCF6B\n:00000001FF\n", "Error at line 1\nLine must begin with \":\" character!"},
      {":0400000001C0FFCG6D\n:00000001FF\n", "Error at line 1\nInvalid hex digit!"},
      {":0400000001C0FFCF6\n:00000001FF\n", "Error at line 1\nLine too short!"},
      {":0500000001C0FFCF6C\n:00000001FF\n", "Error at line 1\nLine too short!"},
      {":00000001\n", "Error at line 1\nLine must begin with \":\" character!"},
      {":0100000655A4\n:00000001FF\n", "Error at line 1\nUnknown record type 06!"},
      {":0100000401FA\n:00000001FF\n", "Error at line 1\nRecord type 04 must have 2 data bytes!"},
      {":0100000055AA\n:0100000056A9\n:00000001FF\n",
       "Error at line 2\nOverlapping records: address 0x0000 is given two different bytes!"},
      {":0200000400807A\n:0100000055AA\n:00000001FF\n",
       "Error at line 2\nData at address 0x800000 lies beyond the program memory (0x800000 bytes)!"},
      // Addresses from 16 MB on keep all their digits.
      {":020000040100F9\n:0100000055AA\n:00000001FF\n",
       "Error at line 2\nData at address 0x1000000 lies beyond the program memory (0x800000 bytes)!"},
      {":02000004FFFFFC\n:01FFF00055BB\n:00000001FF\n",
       "Error at line 2\nData at address 0xFFFFFFF0 lies beyond the program memory (0x800000 bytes)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    THexImage image;
    EXPECT_EQ(ParseIntelHex(c.text, image), c.reason);
    EXPECT_EQ(image.Size(), 0u);
  }
  THexImage image;
  EXPECT_EQ(ParseIntelHex(kValid, image, 0x8000),
            "Error at line 5\nData at address 0x010010 lies beyond the program memory (0x008000 bytes)!");
  // A programmer loads what follows the end-of-file record, and a file
  // without one: so does the simulator.
  ASSERT_EQ(ParseIntelHex(":00000001FF\n:0100000055AA\n", image), "");
  EXPECT_TRUE(image.Has(0));
  ASSERT_EQ(ParseIntelHex(":0100000055AA\n", image), "");
  EXPECT_EQ(image.Bytes[0], 0x55);
}

// Lines may end in CR LF, LF or CR alone, mixed in one file: the image and
// the line numbers of a refusal are the same for each.
TEST(IntelHex, LinesEndInCrLfLfOrCr) {
  const std::vector<std::string> lines = {":0400000001C0FFCF6D", ":0200060008955B", ":00000001FF"};
  const struct {
    const char* name;
    std::vector<std::string> ends;  // after each line
  } cases[] = {
      {"CR LF", {"\r\n", "\r\n", "\r\n"}},
      {"LF", {"\n", "\n", "\n"}},
      {"CR", {"\r", "\r", "\r"}},
      {"CR, no end after the last line", {"\r", "\r", ""}},
      {"mixed, with an empty line", {"\r\r\n", "\n", "\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + c.ends[i];
    THexImage image;
    ASSERT_EQ(ParseIntelHex(text, image), "");
    ASSERT_EQ(image.Size(), 8u);
    EXPECT_EQ(image.Bytes[0], 0x01);
    EXPECT_EQ(image.Bytes[7], 0x95);
    EXPECT_FALSE(image.Has(4));
    // A bad checksum on the second record is reported on line 2 (line 3
    // after the empty line of the mixed case).
    std::string bad;
    for (size_t i = 0; i < lines.size(); ++i) bad += (i == 1 ? ":0200060008955C" : lines[i]) + c.ends[i];
    const std::string line = c.ends[0] == "\r\r\n" ? "3" : "2";
    EXPECT_EQ(ParseIntelHex(bad, image), "Error at line " + line + "\nChecksum error!");
  }
}

// One record with its checksum.
std::string Record(int type, uint32_t offset, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> rec = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                              static_cast<uint8_t>(offset), static_cast<uint8_t>(type)};
  rec.insert(rec.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : rec) sum = static_cast<uint8_t>(sum + b);
  rec.push_back(static_cast<uint8_t>(-sum));
  std::string line = ":";
  char hex[3];
  for (uint8_t b : rec) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  return line + "\n";
}

TEST(IntelHex, DataMayEndExactlyAtTheLastFlashByte) {
  const std::string eof = Record(1, 0, {});
  const struct {
    uint32_t flash;
    uint32_t base;  // extended linear address, 0 for none
    uint32_t offset;
    size_t count;
    const char* refusal;  // nullptr: loads
  } cases[] = {
      {0x2000, 0, 0x1FFE, 2, nullptr},
      {0x2000, 0, 0x1FFF, 2,
       "Error at line 1\nData at address 0x002000 lies beyond the program memory (0x002000 bytes)!"},
      {0x2000, 0, 0x2000, 1,
       "Error at line 1\nData at address 0x002000 lies beyond the program memory (0x002000 bytes)!"},
      {0x8000, 0, 0x7FF0, 16, nullptr},
      {0x8000, 0, 0x7FF1, 16,
       "Error at line 1\nData at address 0x008000 lies beyond the program memory (0x008000 bytes)!"},
      {0x40000, 0x30000, 0xFFFC, 4, nullptr},
      {0x40000, 0x30000, 0xFFFD, 4,
       "Error at line 2\nData at address 0x040000 lies beyond the program memory (0x040000 bytes)!"},
  };
  for (const auto& c : cases) {
    std::string text;
    if (c.base) text += Record(4, 0, {static_cast<uint8_t>(c.base >> 24), static_cast<uint8_t>(c.base >> 16)});
    text += Record(0, c.offset, std::vector<uint8_t>(c.count, 0x5A)) + eof;
    SCOPED_TRACE(text);
    THexImage image;
    const std::string err = ParseIntelHex(text, image, c.flash);
    if (!c.refusal) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(image.Size(), c.flash);
      if (image.Size() != c.flash) continue;
      EXPECT_EQ(image.Bytes[c.flash - 1], 0x5A);
      EXPECT_TRUE(image.Has(c.flash - 1));
    } else {
      EXPECT_EQ(err, c.refusal);
      EXPECT_EQ(image.Size(), 0u);
    }
  }
  // Through the simulator of a device of 8 KB: the last word is loaded and readable.
  TAVRSimulator sim(*FindBuiltinSimDevice("ATtiny85"));
  const std::string path = (simtest::TempDir() / "last_byte.hex").string();
  {
    std::ofstream out(path);
    out << Record(0, 0x1FFE, {0x08, 0x95}) << eof;
  }
  EXPECT_EQ(sim.LoadHexFile(path), "");
  EXPECT_EQ(sim.ProgramByte(0x1FFF), 0x95);
  {
    std::ofstream out(path);
    out << Record(0, 0x1FFE, {0x08, 0x95, 0x00}) << eof;
  }
  EXPECT_EQ(sim.LoadHexFile(path),
            "Error at line 1\nData at address 0x002000 lies beyond the program memory (0x002000 bytes)!\nFile: " +
                path);
}

TEST(IntelHex, FilesNameThemselvesInErrors) {
  TAVRSimulator sim(*FindBuiltinSimDevice("ATtiny85"));
  EXPECT_EQ(sim.LoadHexFile("/nonexistent/x.hex"), "File '/nonexistent/x.hex' does not exist");
  // A folder and a file whose read fails are unreadable, not HEX files
  // without an end record.
  const std::string folder = simtest::TempDir().string();
  EXPECT_EQ(sim.LoadHexFile(folder), "File '" + folder + "' is not a regular file (folder)");
  EXPECT_EQ(sim.LoadHexFile("/proc/self/mem"), "File '/proc/self/mem' cannot be read: Input/output error");
  const std::string path = (simtest::TempDir() / "big.hex").string();
  {
    std::ofstream out(path);
    out << kValid;
  }
  // 8 KB of flash cannot hold data at 0x10010
  EXPECT_EQ(sim.LoadHexFile(path),
            "Error at line 5\nData at address 0x010010 lies beyond the program memory (0x002000 bytes)!\nFile: " +
                path);
  EXPECT_TRUE(sim.CodeTable.empty());
}

TEST(IntelHex, DamagedCopiesNeverCrash) {
  std::mt19937 rng(7);
  const std::string valid = kValid;
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = valid;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % text.size();
      switch (rng() % 3) {
        case 0: text[at] = static_cast<char>(rng()); break;
        case 1: text.erase(at, 1 + rng() % 8); break;
        default: text.insert(at, 1, "0123456789ABCDEF:\n"[rng() % 18]); break;
      }
      if (text.empty()) text = ":";
    }
    THexImage image;
    const std::string err = ParseIntelHex(text, image, 0x20000);
    if (!err.empty()) {
      ++refused;
      EXPECT_EQ(image.Size(), 0u);
    } else {
      TAVRSimulator sim(*FindBuiltinSimDevice("ATmega2560"));
      sim.LoadFlashImage(image);
      for (int s = 0; s < 20; ++s) sim.Step();
    }
  }
  EXPECT_GT(refused, 2000);
}

}  // namespace
}  // namespace test_intel_hex
}  // namespace qb
