// The fast run loop against Step: the same programs run through both, in
// slices of varying length, must leave identical registers, memory, program
// counter, cycles, call depth and current record after every slice, and fail
// with the same error where a program fails.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "tests/compiler_sim/sim_test_util.h"

namespace qb {
namespace test_execute {
namespace {

// Two records of two cores: both absent, or equal in content.
bool SameRecord(const TDebugCodeStruct* a, const TDebugCodeStruct* b) {
  return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
}

void ExpectSameMachine(TAvrCore& step, TAvrCore& fast, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(step.ProgramCounter, fast.ProgramCounter);
  EXPECT_EQ(step.TotalCycles, fast.TotalCycles);
  EXPECT_EQ(step.LastCycles, fast.LastCycles);
  for (int r = 0; r < 32; ++r) EXPECT_EQ(step.Register(r), fast.Register(r)) << "R" << r;
  EXPECT_EQ(step.SREG(), fast.SREG());
  EXPECT_EQ(step.SP(), fast.SP());
  const uint8_t* a = step.Memory.Range(0).Data();
  const uint8_t* b = fast.Memory.Range(0).Data();
  if (std::memcmp(a, b, kSimDataSize) != 0) {
    for (int i = 0; i < kSimDataSize; ++i)
      if (a[i] != b[i]) {
        ADD_FAILURE() << "data memory differs first at 0x" << std::hex << i;
        break;
      }
  }
  EXPECT_EQ(step.CallStack.Count(), fast.CallStack.Count());
  EXPECT_TRUE(SameRecord(step.CurrentRecord, fast.CurrentRecord));
  EXPECT_EQ(step.CurrentLine, fast.CurrentLine);
  EXPECT_TRUE(SameRecord(step.LastRecord, fast.LastRecord));
}

// Runs the loaded program in both cores until SLEEP, a failed instruction or
// the instruction limit; Execute runs in slices of the given lengths (taken
// in turn), Step as many instructions as each slice ran. Returns the number
// of instructions run.
int64_t RunBoth(TAvrCore& step, TAvrCore& fast, int64_t limit, std::vector<int32_t>* errors = nullptr) {
  static const int64_t kSlices[] = {1, 2, 3, 7, 100, 1, 5000, 13, 1'000'000};
  int64_t total = 0;
  for (size_t i = 0; total < limit; ++i) {
    TExecuteLimits limits;
    limits.Budget = kSlices[i % std::size(kSlices)];
    limits.StopOnBreak = false;
    const TExecuteResult r = fast.Execute(limits);
    int32_t stepError = 0;
    for (int64_t n = 0; n < r.Instructions + (r.Reason == esError ? 1 : 0); ++n) {
      stepError = step.Step();
      if (stepError != 0) break;
    }
    total += r.Instructions;
    ExpectSameMachine(step, fast, "after " + std::to_string(total) + " instructions");
    if (r.Reason == esError) {
      EXPECT_EQ(stepError, r.Error);
      if (errors) errors->push_back(r.Error);
    }
    if (r.Reason == esSleep) {
      EXPECT_EQ(step.LastRecord->InstructionType, iSLEEP);
    }
    if (r.Reason == esSleep || r.Reason == esError || ::testing::Test::HasFailure()) break;
  }
  return total;
}

void SetStack(TAvrCore& sim, const TSimDevice& device) {
  sim.WriteData(sim.Layout().Spl, static_cast<int32_t>(device.RamEnd & 0xFF));
  sim.WriteData(sim.Layout().Sph, static_cast<int32_t>((device.RamEnd >> 8) & 0xFF));
}

#ifdef QB_SIM_PROGRAM_DIR
TEST(Execute, CompiledProgramsAgreeWithStep) {
  for (const char* name : {"crc", "sort", "muldiv", "float", "strings"})
    for (const char* mcu : {"atmega328p", "atmega2560", "attiny85"})
      for (const char* opt : {"O0", "Os"}) {
        const std::string hex = std::string(QB_SIM_PROGRAM_DIR) + "/" + name + "-" + mcu + "-" + opt + ".hex";
        SCOPED_TRACE(hex);
        const TSimDevice device = *FindBuiltinSimDevice(mcu);
        TAVRSimulator step(device), fast(device);
        ASSERT_EQ(step.LoadHexFile(hex), "");
        ASSERT_EQ(fast.LoadHexFile(hex), "");
        SetStack(step, device);
        SetStack(fast, device);
        EXPECT_GT(RunBoth(step, fast, 10'000'000), 1000);
        EXPECT_EQ(step.LastRecord->InstructionType, iSLEEP);
        if (HasFailure()) return;
      }
}
#endif

TEST(Execute, RandomProgramsAgreeWithStep) {
  ASSERT_EQ(simtest::MissingAssembler(), "");
  for (const char* mcu : {"atmega328p", "atmega2560"}) {
    const TSimDevice device = *FindBuiltinSimDevice(mcu);
    for (uint32_t seed = 100; seed < 108; ++seed) {
      SCOPED_TRACE(std::string(mcu) + " seed " + std::to_string(seed));
      const std::vector<uint8_t> bytes = simtest::Assemble(simtest::RandomProgram(seed, 600), mcu);
      ASSERT_FALSE(bytes.empty());
      TAVRSimulator step(device), fast(device);
      step.LoadFlashImage(simtest::ImageOf(bytes));
      fast.LoadFlashImage(simtest::ImageOf(bytes));
      SetStack(step, device);
      SetStack(fast, device);
      RunBoth(step, fast, 1'000'000);
      EXPECT_EQ(step.LastRecord->InstructionType, iSLEEP);
      if (HasFailure()) return;
    }
  }
}

TEST(Execute, FailuresAgreeWithStep) {
  const TSimDevice device = *FindBuiltinSimDevice("ATmega328P");
  // word 0 NOP, word 1 empty, word 2 NOP, word 3 empty: the second gap leads
  // beyond the program.
  THexImage gaps;
  gaps.Bytes = {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF};
  gaps.Present = {1, 1, 0, 0, 1, 1, 0, 0};
  const struct {
    const char* name;
    THexImage image;
    int32_t error;
    int64_t pc;
  } cases[] = {
      {"skip without target", simtest::ImageOf({0x00, 0x00, 0x00, 0x10}), seSkipWithoutTarget, 1},
      {"no handler", simtest::ImageOf({0x00, 0x00, 0xFF, 0xFF}), seNoHandler, 1},
      {"EICALL on a small device", simtest::ImageOf({0x19, 0x95}), seEicallSmallFlash, 0},
      {"jump beyond the code", simtest::ImageOf({0x01, 0xC0, 0x00, 0x00}), sePcOutside, 2},
      // Straight on past the last word, after a one-word and a two-word
      // instruction (LDS R0, 0x0100).
      {"run off the end", simtest::ImageOf({0x00, 0x00}), sePcOutside, 1},
      {"run off the end after LDS", simtest::ImageOf({0x00, 0x90, 0x00, 0x01}), sePcOutside, 2},
      {"gap up to the end", gaps, sePcOutside, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAVRSimulator step(device), fast(device);
    step.LoadFlashImage(c.image);
    fast.LoadFlashImage(c.image);
    std::vector<std::string> reported;
    fast.SetErrorHandler([&](int32_t, const std::string& text) { reported.push_back(text); });
    fast.Running = 1;
    std::vector<int32_t> errors;
    RunBoth(step, fast, 100, &errors);
    EXPECT_EQ(errors, std::vector<int32_t>{c.error});
    EXPECT_EQ(fast.ProgramCounter, c.pc);
    EXPECT_EQ(reported, std::vector<std::string>{"Simulator Error: " + std::to_string(c.error)});
    EXPECT_EQ(fast.Running, 0);
  }
}

TEST(Execute, StopsAtAddressesBreakAndSleep) {
  ASSERT_EQ(simtest::MissingAssembler(), "");
  const TSimDevice device = *FindBuiltinSimDevice("ATmega328P");
  TAVRSimulator sim(device);
  sim.LoadFlashImage(simtest::ImageOf(simtest::Assemble(
      "nop\n"          // 0
      "break\n"        // 1
      "nop\n"          // 2
      "1: sleep\n"     // 3
      "rjmp 1b\n",     // 4: back to the SLEEP
      "atmega328p")));
  TExecuteLimits limits;
  limits.StopWords = {0, 2};
  // A stop address holds the run before its instruction, also the first one.
  TExecuteResult r = sim.Execute(limits);
  EXPECT_EQ(r.Reason, esAddress);
  EXPECT_EQ(r.Instructions, 0);
  limits.StopWords = {2};
  r = sim.Execute(limits);
  EXPECT_EQ(r.Reason, esBreak);  // BREAK is executed, then the run ends
  EXPECT_EQ(sim.ProgramCounter, 2);
  EXPECT_EQ(r.Instructions, 2);
  r = sim.Execute(limits);
  EXPECT_EQ(r.Reason, esAddress);
  EXPECT_EQ(r.Instructions, 0);
  limits.StopWords.clear();
  r = sim.Execute(limits);
  EXPECT_EQ(r.Reason, esSleep);
  EXPECT_EQ(sim.ProgramCounter, 4);
  limits.StopOnSleep = false;
  limits.Budget = 9;
  r = sim.Execute(limits);
  EXPECT_EQ(r.Reason, esBudget);
  EXPECT_EQ(r.Instructions, 9);
  EXPECT_EQ(sim.TotalCycles, 1 + 1 + 1 + 1 + 5 * 2 + 4 * 1);
}

}  // namespace
}  // namespace test_execute
}  // namespace qb
