// The programs under examples/ compiled by qbavr and run in both simulators.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/program_run.h"
#include "tests/support/simavr_lsan.h"

namespace qb::test {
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

}  // namespace
}  // namespace qb::test
