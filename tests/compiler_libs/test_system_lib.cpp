// The system library's start-up routines in real programs: main clears the
// RAM below its stack ("__FillZeros") and initial values come from flash
// through "___CC2DW", loaded as the linker's start-up code loads it (X the
// destination, Z the flash byte address, R25:R24 the length). Every program
// runs from reset with garbage in the whole RAM, in the project's simulator
// and, where it knows the device, in simavr.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_system_lib {
namespace {


// One copy through ___CC2DW as the start-up code makes it.
std::string CopyBlock(const std::string& to, const std::string& from, uint32_t count) {
  return "  asm\n"
         "    LDI R26, lo_addr(_" + to + ")\n"
         "    LDI R27, hi_addr(_" + to + ")\n"
         "    LDI R30, lo_addr(_" + from + ")\n"
         "    LDI R31, hi_addr(_" + from + ")\n"
         "    LDI R24, " + std::to_string(count & 0xFF) + "\n"
         "    LDI R25, " + std::to_string(count >> 8) + "\n"
         "    RCALL ___CC2DW\n"
         "  end asm\n";
}

// A block of RAM the program writes, with the bytes it must hold.
struct TExpected {
  uint32_t Address;
  std::vector<uint8_t> Bytes;
};

struct TStartupProgram {
  std::string Source;
  std::vector<TExpected> Written;
};

// The values below are written by hand; the program copies each from flash
// into an absolute variable, copies nothing with a length of 0, and leaves
// other variables (placed by the linker) alone. `large` adds a block longer
// than 256 bytes (high length byte) for devices with room for it; `compact`
// keeps to a few variables for devices with 64 or 128 bytes of RAM.
TStartupProgram StartupProgram(uint32_t base, bool large, bool compact) {
  TStartupProgram p;
  std::string consts =
      "const greeting as string[11] = \"Hello, AVR\"\n"
      "const words as word[3] = (1000, 0xBEEF, 7)\n"
      "const longs as longint[2] = (-5, 123456789)\n";
  std::string dims =
      "dim text as string[11] absolute " + HexText(base) + "\n"
      "dim wordsCopy as word[3] absolute " + HexText(base + 12) + "\n"
      "dim longsCopy as longint[2] absolute " + HexText(base + 18) + "\n"
      "dim done as byte absolute " + HexText(base + 26) + "\n"
      "dim plainWord as word\n";
  std::string body = CopyBlock("text", "greeting", 12) + CopyBlock("wordsCopy", "words", 6) + CopyBlock("longsCopy", "longs", 8);
  p.Written.push_back({base, {'H', 'e', 'l', 'l', 'o', ',', ' ', 'A', 'V', 'R', 0, 0}});
  p.Written.push_back({base + 12, {0xE8, 0x03, 0xEF, 0xBE, 0x07, 0x00}});
  p.Written.push_back({base + 18, {0xFB, 0xFF, 0xFF, 0xFF, 0x15, 0xCD, 0x5B, 0x07}});
  p.Written.push_back({base + 26, {0x5A}});
  if (!compact) {
    consts += "const odd as byte[5] = (0xFF, 0x00, 0x80, 0x01, 0x7F)\n";
    dims +=
        "dim oddCopy as byte[5] absolute " + HexText(base + 27) + "\n"
        "dim untouched as byte[4] absolute " + HexText(base + 32) + "\n"
        "dim plainBytes as byte[9]\n"
        "dim plainText as string[6]\n"
        "dim plainLong as longint\n";
    body += CopyBlock("oddCopy", "odd", 5) + CopyBlock("untouched", "odd", 0);
    p.Written.push_back({base + 27, {0xFF, 0x00, 0x80, 0x01, 0x7F}});
  }
  if (large) {
    std::string list;
    std::vector<uint8_t> bytes;
    for (uint32_t k = 0; k < 300; ++k) {
      const uint8_t b = static_cast<uint8_t>((k * 37 + 11) ^ (k >> 8));
      list += (k ? ", " : "") + std::to_string(b);
      bytes.push_back(b);
    }
    consts += "const table as byte[300] = (" + list + ")\n";
    dims += "dim big as byte[300] absolute " + HexText(base + 40) + "\n";
    body += CopyBlock("big", "table", 300);
    p.Written.push_back({base + 40, bytes});
  }
  p.Source = "program startup\n" + consts + dims +
             "main:\n" + body +
             "  plainWord = plainWord + 0\n"
             "  done = 0x5A\n"
             "end.\n";
  return p;
}

// Runs the built program from reset after filling the whole RAM with
// garbage; checks the copied blocks and that every other byte below the top
// three of the stack (the return address of the start-up calls) is zero.
void CheckStartup(const TBuiltProgram& b, const TStartupProgram& p, bool simavr) {
  SCOPED_TRACE(simavr ? "simavr" : "our simulator");
  const TSimDevice d = SimDeviceModel(b.Device);
  TProgramSession s(b.HexFile, b.Device, simavr);
  ASSERT_TRUE(s.Ok()) << s.Error();
  for (uint32_t a = d.RamStart; a <= d.RamEnd; ++a) s.Write(a, static_cast<uint8_t>((a * 7 + 0x5B) | 1));
  ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
  std::set<uint32_t> written;
  for (const TExpected& e : p.Written)
    for (size_t k = 0; k < e.Bytes.size(); ++k) {
      const uint32_t a = e.Address + static_cast<uint32_t>(k);
      written.insert(a);
      EXPECT_EQ(s.Read(a), e.Bytes[k]) << "data " << HexText(a);
    }
  int dirty = 0;
  for (uint32_t a = d.RamStart; a + 3 <= d.RamEnd; ++a)
    if (!written.count(a) && s.Read(a) != 0 && ++dirty <= 5) ADD_FAILURE() << "not cleared: data " << HexText(a);
  EXPECT_EQ(dirty, 0);
}

void BuildAndCheckStartup(const std::string& device, bool large, const std::vector<std::string>& options = {}) {
  SCOPED_TRACE(device);
  const TSimDevice d = SimDeviceModel(device);
  const bool compact = d.RamEnd - d.RamStart < 255;
  const TStartupProgram p = StartupProgram(d.RamStart + (compact ? 4 : 0x20), large, compact);
  const TBuiltProgram b = BuildProgram(p.Source, device, options, "startup");
  ASSERT_TRUE(b.Ok) << b.Output;
  CheckStartup(b, p, false);
  if (SimavrKnows(device)) CheckStartup(b, p, true);
}

TEST(SystemLibrary, StartupClearsRamAndCopiesInitialValues) {
  for (const char* device : {"ATmega328P", "ATtiny85", "ATmega2560", "AT90S8515", "ATxmega128A1"})
    BuildAndCheckStartup(device, true);
}

// Every core family compiles the library itself (-R rebuilds it for the
// device) and runs the start-up: avr2 (with an 8-bit stack pointer too),
// avr25, avr31, avr35, avr4, avr5, avr51, avr6 and XMEGA of both library
// folders.
TEST(SystemLibrary, EveryCoreFamilyBuildsAndRunsTheLibrary) {
  for (const char* device : {"AT90S8515", "ATtiny26", "ATtiny85", "ATmega103", "ATmega16U2", "ATmega8",
                             "ATmega328P", "ATmega128", "ATmega2560", "ATxmega32A4", "ATxmega128A1",
                             "ATxmega256A3"})
    BuildAndCheckStartup(device, false, {"-R"});
}

// Behind QB_ALL_DEVICES=1: every generated device.
TEST(SystemLibrary, EveryDeviceBuildsAndRunsTheLibrary) {
  const char* all = std::getenv("QB_ALL_DEVICES");
  if (all == nullptr || std::string(all) != "1") GTEST_SKIP() << "set QB_ALL_DEVICES=1 to build every device";
  std::vector<std::string> devices;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QB_COMPILER_DIR) + "/Defs"))
    if (entry.path().extension() == ".qlk") devices.push_back(entry.path().stem().string());
  std::sort(devices.begin(), devices.end());
  ASSERT_GT(devices.size(), 100u);
  for (const std::string& device : devices) BuildAndCheckStartup(device, false, {"-R"});
}

// A program without any library call still gets the clearing call, and a
// variable it reads before writing starts at zero.
TEST(SystemLibrary, MainCallsTheClearingFirst) {
  const std::string source =
      "program first\n"
      "dim counter as word\n"
      "dim seen as word absolute 0x1F0\n"
      "main:\n"
      "  seen = counter + 1\n"
      "end.\n";
  const TBuiltProgram b = BuildProgram(source, "ATmega328P", {}, "first");
  ASSERT_TRUE(b.Ok) << b.Output;
  for (bool simavr : {false, true}) {
    TProgramSession s(b.HexFile, "ATmega328P", simavr);
    ASSERT_TRUE(s.Ok()) << s.Error();
    for (uint32_t a = 0x100; a <= 0x8FF; ++a) s.Write(a, 0xA5);
    ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
    EXPECT_EQ(s.Value(0x1F0, 2), 1u) << (simavr ? "simavr" : "ours");
  }
}

}  // namespace
}  // namespace test_system_lib
}  // namespace qb::test
