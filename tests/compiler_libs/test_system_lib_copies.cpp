// The system library's copies as the generated code calls them: string and
// block assignments from RAM and from constants in flash, structure copies,
// string concatenation (which finds the end of the text first), and the
// far-flash copies of the devices with ELPM. Each program runs in the
// project's simulator and, where it knows the device, in simavr; the
// expected bytes are written out by hand.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_system_lib_copies {
namespace {

uint32_t RamStart(const std::string& device) { return SimDeviceModel(device).RamStart; }

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

struct TBlock {
  const char* What;
  uint32_t Offset;
  std::vector<uint8_t> Bytes;
};

// Reads each block at base + offset in a session stopped at a checkpoint.
void ExpectBlocks(TProgramSession& s, uint32_t base, const std::vector<TBlock>& blocks) {
  for (const TBlock& b : blocks)
    for (size_t k = 0; k < b.Bytes.size(); ++k)
      EXPECT_EQ(s.Read(base + b.Offset + static_cast<uint32_t>(k)), b.Bytes[k])
          << b.What << " byte " << k;
}

// Every copy routine but the far ones, at a checkpoint after the first part
// and at the end of a loop whose counters live across the copies.
std::string CopyProgram(uint32_t base) {
  auto at = [base](uint32_t offset) { return " absolute " + HexText(base + offset) + "\n"; };
  return "program copies\n"
         "structure TRec\n"
         "  dim tag as byte\n"
         "  dim count as integer\n"
         "  dim name as string[8]\n"
         "end structure\n"
         "const hello as string[10] = \"Hello\"\n"
         "const tbl as word[4] = (1, 2, 300, 40000)\n"
         "dim strS as string[12]" + at(0x00) +
         "dim strT as string[12]" + at(0x10) +
         "dim strU as string[24]" + at(0x20) +
         "dim guard as string[5]" + at(0x40) +
         "dim arrA as word[4]" + at(0x48) +
         "dim arrB as word[4]" + at(0x50) +
         "dim recR as TRec" + at(0x58) +
         "dim recQ as TRec" + at(0x68) +
         "dim total as word" + at(0x78) +
         "sub function Mix(dim count as byte) as word\n"
         "  dim k as byte\n"
         "  dim acc as word\n"
         "  acc = 0\n"
         "  for k = 1 to count\n"
         "    acc = acc + k\n"
         "    strT = strS\n"
         "    acc = acc + acc\n"
         "    strU = strT + strS\n"
         "    acc = acc + k\n"
         "    arrB = tbl\n"
         "  next k\n"
         "  result = acc\n"
         "end sub\n"
         "main:\n"
         "  strS = hello\n"
         "  strT = strS\n"
         "  arrA = tbl\n"
         "  arrB = arrA\n"
         "  recR.tag = 3\n"
         "  recR.count = -20\n"
         "  recR.name = \"abc\"\n"
         "  recQ = recR\n"
         "  strU = strS + strT\n"
         "  strU = strU + \"xy\"\n"
         "  guard[4] = 90\n"
         "  guard = \"abc\"\n"
         "  asm\n"
         "    RJMP $\n"
         "  end asm\n"
         "  strS = \"AVR\"\n"
         "  strT = \"\"\n"
         "  total = Mix(5)\n"
         "end.\n";
}

// Mix(5): acc = 2 * (acc + k) + k for k = 1 .. 5.
uint16_t MixOfFive() {
  uint16_t acc = 0;
  for (uint16_t k = 1; k <= 5; ++k) acc = static_cast<uint16_t>(2 * (acc + k) + k);
  return acc;
}

TEST(SystemLibraryCopies, StringsArraysAndStructuresFromRamAndFlash) {
  for (const char* device : {"ATmega328P", "ATtiny85", "ATmega2560", "AT90S8515", "ATxmega128A1"}) {
    SCOPED_TRACE(device);
    const uint32_t base = RamStart(device) + 0x40;
    const TBuiltProgram b = BuildProgram(CopyProgram(base), device, {}, "copies");
    ASSERT_TRUE(b.Ok) << b.Output;
    for (bool simavr : {false, true}) {
      if (simavr && !SimavrKnows(device)) continue;
      SCOPED_TRACE(simavr ? "simavr" : "our simulator");
      TProgramSession s(b.HexFile, device, simavr);
      ASSERT_TRUE(s.Ok()) << s.Error();
      ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
      // u = s + t appends with a string copy that leaves X at the end of the
      // text; u = u + "xy" first finds the end; "abc" into guard writes its
      // terminating zero at guard[3] and leaves guard[4] alone.
      ExpectBlocks(s, base,
                   {
                       {"s", 0x00, Text(std::string("Hello\0", 6))},
                       {"t", 0x10, Text(std::string("Hello\0", 6))},
                       {"u", 0x20, Text(std::string("HelloHelloxy\0", 13))},
                       {"guard", 0x40, {'a', 'b', 'c', 0, 90}},
                       {"a", 0x48, {0x01, 0x00, 0x02, 0x00, 0x2C, 0x01, 0x40, 0x9C}},
                       {"b", 0x50, {0x01, 0x00, 0x02, 0x00, 0x2C, 0x01, 0x40, 0x9C}},
                       {"r", 0x58, {3, 0xEC, 0xFF, 'a', 'b', 'c', 0}},
                       {"q", 0x68, {3, 0xEC, 0xFF, 'a', 'b', 'c', 0}},
                   });
      s.Resume();
      ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
      ExpectBlocks(s, base,
                   {
                       {"s", 0x00, Text(std::string("AVR\0", 4))},
                       {"t", 0x10, Text(std::string("AVR\0", 4))},
                       {"u", 0x20, Text(std::string("AVRAVR\0", 7))},
                       {"b", 0x50, {0x01, 0x00, 0x02, 0x00, 0x2C, 0x01, 0x40, 0x9C}},
                   });
      EXPECT_EQ(s.Value(base + 0x78, 2), MixOfFive());
    }
  }
}

// Constants placed above 64 KB are copied with ELPM through RAMPZ; the
// string on the ATmega2560 crosses the 128 KB boundary, the one on the
// ATmega103 (whose ELPM only loads R0, so the copy counts RAMPZ up itself)
// the 64 KB boundary. Every copy leaves RAMPZ at 0, read right after it: on
// devices with more than 64 KB of data space, loads and stores through Z use
// RAMPZ, and the generated code counts on it being 0 (the copies leave it at
// 1 or 2 when they do not clear it).
TEST(SystemLibraryCopies, FarFlashSources) {
  struct Case {
    const char* Device;
    uint32_t TextAt, WordsAt;
    const char* TextDistance;  // the text's placement needs "far" below 64 KB
  } cases[] = {
      {"ATmega2560", 0x1FFF8, 0x10100, ""},
      {"ATmega128", 0x1FF00, 0x10100, ""},
      {"ATxmega128A1", 0x18000, 0x10100, ""},
      {"ATmega103", 0xFFFC, 0x1FFFA, " far"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Device);
    const uint32_t base = RamStart(k.Device) + 0x40;
    const std::string source =
        "program farcopies\n"
        "const farText as string[12] = \"far away\"" + std::string(k.TextDistance) + " org " +
        HexText(k.TextAt) + "\n"
        "const farWords as word[3] = (0x1234, 0xABCD, 9) org " + HexText(k.WordsAt) + "\n"
        "dim strS as string[12] absolute " + HexText(base) + "\n"
        "dim wordsCopy as word[3] absolute " + HexText(base + 0x10) + "\n"
        "dim tail as string[20] absolute " + HexText(base + 0x20) + "\n"
        "dim rampzAfter as byte[3] absolute " + HexText(base + 0x38) + "\n"
        "main:\n"
        "  rampzAfter[0] = 0x55\n"
        "  rampzAfter[1] = 0x55\n"
        "  rampzAfter[2] = 0x55\n"
        "  strS = farText\n"
        "  rampzAfter[0] = RAMPZ\n"
        "  wordsCopy = farWords\n"
        "  rampzAfter[1] = RAMPZ\n"
        "  tail = strS + farText\n"
        "  rampzAfter[2] = RAMPZ\n"
        "end.\n";
    const TBuiltProgram b = BuildProgram(source, k.Device, {}, "far");
    ASSERT_TRUE(b.Ok) << b.Output;
    for (bool simavr : {false, true}) {
      if (simavr && !SimavrKnows(k.Device)) continue;
      SCOPED_TRACE(simavr ? "simavr" : "our simulator");
      TProgramSession s(b.HexFile, k.Device, simavr);
      ASSERT_TRUE(s.Ok()) << s.Error();
      ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
      ExpectBlocks(s, base,
                   {
                       {"s", 0x00, Text(std::string("far away\0", 9))},
                       {"w", 0x10, {0x34, 0x12, 0xCD, 0xAB, 0x09, 0x00}},
                       {"tail", 0x20, Text(std::string("far awayfar away\0", 17))},
                       {"RAMPZ after each copy", 0x38, {0, 0, 0}},
                   });
    }
  }
}

}  // namespace
}  // namespace test_system_lib_copies
}  // namespace qb::test
