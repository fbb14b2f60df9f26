// The programs under examples/ compiled by qbavr and run in both simulators.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>
#include <sstream>

#include "suite_support.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace test_examples {
namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// examples/sum.qbas adds 1 to 10: total (word) 55 and i (byte) 10 once the
// loop has run; the variables are the first two of the RAM.
TEST(Examples, SumRunsInBothSimulators) {
  const std::string source = ReadSource(std::string(QB_SOURCE_DIR) + "/examples/sum.qbas");
  ASSERT_FALSE(source.empty());
  for (const char* device : {"ATmega328P", "ATtiny85", "ATmega2560"}) {
    SCOPED_TRACE(device);
    const TBuiltProgram b = BuildProgram(source, device, {}, "sum");
    ASSERT_TRUE(b.Ok) << b.Output;
    const TProgramRun ours = RunInOurSimulator(b.HexFile, device);
    ASSERT_TRUE(ours.Finished) << ours.Error;
    const TProgramRun ref = RunInSimavr(b.HexFile, device);
    ASSERT_TRUE(ref.Finished) << ref.Error;
    // Where the linker placed them: the start of the RAM (0x60 or 0x100 or
    // 0x200 by device); the word total first or the byte i first.
    const uint32_t start = std::string(device) == "ATtiny85" ? 0x60 : std::string(device) == "ATmega2560" ? 0x200 : 0x100;
    const uint64_t total = ours.Value(start, 2) == 55 ? ours.Value(start, 2) : ours.Value(start + 1, 2);
    const uint64_t i = ours.Value(start, 2) == 55 ? ours.Byte(start + 2) : ours.Byte(start);
    EXPECT_EQ(total, 55u);
    EXPECT_EQ(i, 10u);
    for (uint32_t a = start; a < start + 3; ++a) EXPECT_EQ(ours.Byte(a), ref.Byte(a)) << "data " << a;
  }
}

// A program fed operand after operand at a checkpoint: the same build serves
// many values, in both simulators.
TEST(Examples, CheckpointSessionFeedsOperands) {
  const std::string source =
      "program feed\n"
      "dim a as word absolute 0x180\n"
      "dim r as word absolute 0x182\n"
      "main:\n"
      "  while 1 = 1\n"
      "    r = a + a + 7\n"
      "    asm\n"
      "      RJMP $\n"
      "    end asm\n"
      "  wend\n"
      "end.\n";
  const TBuiltProgram b = BuildProgram(source, "ATmega328P", {}, "feed");
  ASSERT_TRUE(b.Ok) << b.Output;
  for (bool simavr : {false, true}) {
    SCOPED_TRACE(simavr ? "simavr" : "ours");
    TProgramSession s(b.HexFile, "ATmega328P", simavr);
    ASSERT_TRUE(s.Ok()) << s.Error();
    ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();  // first pass: a = 0
    EXPECT_EQ(s.Value(0x182, 2), 7u);
    for (uint32_t a : {1u, 1000u, 0x7FFFu, 0xFFFFu}) {
      s.SetValue(0x180, a, 2);
      s.Resume();
      ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
      EXPECT_EQ(s.Value(0x182, 2), (a + a + 7) & 0xFFFF) << a;
    }
  }
}

// The other examples of the main job, on the ATmega328P it builds them for,
// with the values worked out by hand:
// - blink toggles bit 5 of port B seven times: toggles 7, lastPort 0x20;
// - average: readings 20 + (k xor 5) + 4k for k = 0..7 are 25 28 35 38 37
//   40 47 50, their sum 300, so mean 300 / 8 = 37, smallest 25, largest 50.
// The globals are found by name in the listing's symbol list.
TEST(Examples, BlinkAndAverageLeaveTheirValues) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Globals;  // little-endian bytes
  };
  const TCase cases[] = {
      {"blink", {{"_toggles", {7}}, {"_lastPort", {0x20}}}},
      {"average",
       {{"_readings", {25, 28, 35, 38, 37, 40, 47, 50}}, {"_mean", {37, 0}}, {"_smallest", {25}}, {"_largest", {50}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = ReadSource(std::string(QB_SOURCE_DIR) + "/examples/" + c.Name + ".qbas");
    ASSERT_FALSE(source.empty());
    const TBuiltProgram b = BuildProgram(source, "ATmega328P", {"-DBG", "-O0001113"}, c.Name);
    ASSERT_TRUE(b.Ok) << b.Output;
    const auto symbols = ReadListingSymbols(b.Folder + c.Name + ".lst");
    for (bool simavr : {false, true}) {
      SCOPED_TRACE(simavr ? "simavr" : "ours");
      const TProgramRun run = simavr ? RunInSimavr(b.HexFile, "ATmega328P") : RunInOurSimulator(b.HexFile, "ATmega328P");
      ASSERT_TRUE(run.Finished) << run.Error;
      for (const auto& [name, bytes] : c.Globals) {
        const auto it = symbols.find(name);
        ASSERT_NE(it, symbols.end()) << name;
        EXPECT_EQ(it->second.Size, static_cast<int64_t>(bytes.size())) << name;
        for (size_t k = 0; k < bytes.size(); ++k)
          EXPECT_EQ(run.Byte(static_cast<uint32_t>(it->second.Address + static_cast<int64_t>(k))), bytes[k])
              << name << "+" << k;
      }
    }
  }
}

}  // namespace
}  // namespace test_examples
}  // namespace qb::test
