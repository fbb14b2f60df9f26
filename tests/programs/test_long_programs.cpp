// A program of 50,000 routines, with global constants, variables and a
// structure declared between them: it compiles (no depth of the parse grows
// with the number of routines), the declarations between routines are
// global, and the program computes its values in both simulators.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_long_programs {
namespace {

constexpr int kRoutines = 50000;
constexpr int kBlocks = 5;
constexpr int kPerBlock = kRoutines / kBlocks;

// Block k declares ck, Tk and gk, then kPerBlock routines; the last routine
// of the block sets gk from ck and the record, and calls the block's first
// routine. Main copies each gk to 0x200 + 2k.
std::string LongProgram() {
  std::string s = "program longprog\n";
  for (int k = 0; k < kBlocks; ++k) s += "dim out" + std::to_string(k) + " as word absolute " + HexText(0x200 + 2 * k) + "\n";
  for (int k = 0; k < kBlocks; ++k) {
    const std::string n = std::to_string(k);
    s += "const c" + n + " as word = " + std::to_string(100 * (k + 1)) + "\n";
    s += "structure T" + n + "\n  dim a as byte\n  dim b as word\nend structure\n";
    s += "dim g" + n + " as word\ndim rec" + n + " as T" + n + "\n";
    for (int i = 0; i < kPerBlock; ++i) {
      const int number = k * kPerBlock + i;
      s += "sub procedure Proc" + std::to_string(number) + "()\n";
      if (i == kPerBlock - 1) {
        s += "  rec" + n + ".b = " + n + "\n";
        s += "  g" + n + " = c" + n + " + rec" + n + ".b\n";
        s += "  Proc" + std::to_string(k * kPerBlock) + "()\n";
      } else {
        s += "  nop\n";
      }
      s += "end sub\n";
    }
  }
  s += "main:\n";
  for (int k = 0; k < kBlocks; ++k) {
    const std::string n = std::to_string(k);
    s += "  Proc" + std::to_string(k * kPerBlock + kPerBlock - 1) + "()\n";
    s += "  out" + n + " = g" + n + "\n";
  }
  return s + "end.\n";
}

TEST(LongPrograms, FiftyThousandRoutinesCompileAndRun) {
  const std::string device = "ATmega328P";
  const TBuiltProgram b = BuildProgram(LongProgram(), device, {}, "longprog");
  ASSERT_TRUE(b.Ok) << b.Output.substr(0, 4000);
  std::vector<std::pair<std::string, TProgramRun>> runs;
  runs.emplace_back("our simulator", RunInOurSimulator(b.HexFile, device));
  if (SimavrKnows(device)) runs.emplace_back("simavr", RunInSimavr(b.HexFile, device));
  for (const auto& [simulator, run] : runs) {
    SCOPED_TRACE(simulator);
    ASSERT_TRUE(run.Finished) << run.Error;
    for (int k = 0; k < kBlocks; ++k)
      EXPECT_EQ(run.Value(static_cast<uint32_t>(0x200 + 2 * k), 2), static_cast<uint64_t>(100 * (k + 1) + k)) << k;
  }
}

}  // namespace
}  // namespace test_long_programs
}  // namespace qb::test
