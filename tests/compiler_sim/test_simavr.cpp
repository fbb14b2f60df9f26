// Differential test against simavr: C programs built with avr-gcc run in both
// simulators from reset to their final SLEEP; after every instruction the
// program counter, R0-R31, SREG and SP must agree, and at the end the SRAM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <filesystem>
#include <sstream>
#include <string>

#include "compiler/isa/instr_table.h"
#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "tests/compiler_sim/sim_test_util.h"

#if defined(QB_HAVE_SIMAVR) && defined(QB_SIM_PROGRAM_DIR)
extern "C" {
#include <sim_avr.h>
#include <sim_hex.h>
}

namespace qb {
namespace test_simavr {
namespace {

// Cycle counts are compared exactly: both simulators follow the AVR
// instruction set timing for every instruction the programs run. The one
// difference by design, the delay-loop shortcut (a DEC R16 / BRNE .-2 loop,
// and DEC R17 / BRNE around it, run to the end in one step), is met by
// letting simavr run on to the cycle count of that one step.

struct Program {
  const char* name;
  const char* mcu;
  const char* opt;
};

std::string PrintProgram(const ::testing::TestParamInfo<Program>& info) {
  return std::string(info.param.name) + "_" + info.param.mcu + "_" + info.param.opt;
}

uint8_t SimavrSreg(const avr_t* avr) {
  uint8_t s = 0;
  for (int i = 0; i < 8; ++i)
    if (avr->sreg[i]) s |= static_cast<uint8_t>(1u << i);
  return s;
}

std::string Hex(uint64_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << v;
  return s.str();
}

void PrintTo(const Program& p, std::ostream* os) { *os << p.name << " " << p.mcu << " -" << p.opt; }

// Runs both simulators instruction by instruction until our core has run a
// SLEEP (where simavr, with interrupts off, ends the run) and compares the
// machine state after each one. Returns the number of instructions run.
long RunInLockstep(TAVRSimulator& ours, avr_t* avr, long budget, long* shortcuts = nullptr) {
  long n = 0;
  bool ended = false;
  for (; n < budget && !ended; ++n) {
    const int64_t pc = ours.ProgramCounter;
    const TDebugCodeStruct* rec = ours.RecordAtWord(pc);
    EXPECT_NE(rec, nullptr) << "no instruction at word " << Hex(pc);
    EXPECT_EQ(static_cast<uint64_t>(pc) * 2, avr->pc);
    if (!rec || ::testing::Test::HasFailure()) return n;
    const int type = rec->InstructionType;
    const uint64_t cyclesBefore = avr->cycle;

    const int32_t err = ours.Step();
    int state = avr_run(avr);
    // A delay-loop branch may run its loops to the end in one step; simavr
    // runs them instruction by instruction up to the same cycle count.
    const uint32_t word = TAvrCore::OpcodeValue(rec) & 0xFFFF;
    if (type == iBRNE && (word == 0xF7F1 || word == 0xF7E1) && ours.LastCycles > 2) {
      while (state == cpu_Running && static_cast<int64_t>(avr->cycle - cyclesBefore) < ours.LastCycles)
        state = avr_run(avr);
      if (shortcuts) ++*shortcuts;
    }

    auto where = [&] {
      std::ostringstream s;
      s << "instruction " << n << " at word " << Hex(pc) << " ("
        << (type < kInstrCount ? instr_desc[type].Mnemonic : "?") << ", opcode "
        << Hex(TAvrCore::OpcodeValue(rec)) << ")";
      return s.str();
    };
    EXPECT_EQ(err, 0) << where();
    EXPECT_EQ(static_cast<uint64_t>(ours.ProgramCounter) * 2, avr->pc) << where();
    for (int r = 0; r < 32; ++r) EXPECT_EQ(ours.Register(r), avr->data[r]) << "R" << r << ", " << where();
    EXPECT_EQ(ours.SREG(), SimavrSreg(avr)) << "SREG, " << where();
    EXPECT_EQ(ours.SP(), avr->data[0x5D] | avr->data[0x5E] << 8) << "SP, " << where();
    const int64_t theirs = static_cast<int64_t>(avr->cycle - cyclesBefore);
    EXPECT_EQ(ours.LastCycles, theirs) << "cycles, " << where();
    if (type == iSLEEP) {
      EXPECT_EQ(state, cpu_Done) << where();
      ended = true;
    } else {
      EXPECT_EQ(state, cpu_Running) << "simavr state, " << where();
    }
    if (::testing::Test::HasFailure()) return n;
  }
  EXPECT_TRUE(ended) << "no SLEEP within " << budget << " instructions";
  return n;
}

void ExpectSameSram(TAVRSimulator& ours, const avr_t* avr, const TSimDevice& device) {
  for (uint32_t a = device.RamStart; a <= device.RamEnd; ++a)
    ASSERT_EQ(ours.ReadData(static_cast<int32_t>(a)), avr->data[a]) << "SRAM at " << Hex(a);
}

// The chip starts with SP at the end of RAM; our core starts with all data
// memory 0.
void SetResetStackPointer(TAVRSimulator& ours, const TSimDevice& device) {
  ours.WriteData(kClassicLayout.Spl, static_cast<int32_t>(device.RamEnd & 0xFF));
  ours.WriteData(kClassicLayout.Sph, static_cast<int32_t>(device.RamEnd >> 8));
}

class Simavr : public ::testing::TestWithParam<Program> {};

TEST_P(Simavr, EveryInstructionAgrees) {
  const Program& p = GetParam();
  const std::string hex = std::string(QB_SIM_PROGRAM_DIR) + "/" + p.name + "-" + p.mcu + "-" + p.opt + ".hex";
  ASSERT_TRUE(std::filesystem::exists(hex)) << hex;
  const TSimDevice* device = FindBuiltinSimDevice(p.mcu);
  ASSERT_NE(device, nullptr);

  TAVRSimulator ours(*device);
  ASSERT_EQ(ours.LoadHexFile(hex), "");
  SetResetStackPointer(ours, *device);

  avr_t* avr = avr_make_mcu_by_name(p.mcu);
  ASSERT_NE(avr, nullptr);
  avr_init(avr);
  uint32_t size = 0, start = 0;
  uint8_t* code = read_ihex_file(hex.c_str(), &size, &start);
  ASSERT_NE(code, nullptr);
  avr_loadcode(avr, code, size, 0);
  std::free(code);
  ASSERT_EQ(avr->ramend, device->RamEnd);

  const long n = RunInLockstep(ours, avr, 5'000'000);
  EXPECT_GT(n, 1000);
  if (!HasFailure()) ExpectSameSram(ours, avr, *device);
  avr_terminate(avr);
  std::free(avr);
}

TEST(SimavrRandom, RandomInstructionsAgree) {
  ASSERT_EQ(simtest::MissingAssembler(), "");
  const TSimDevice* device = FindBuiltinSimDevice("atmega328p");
  long shortcuts = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string source = simtest::RandomProgram(seed, 600);
    std::vector<uint8_t> bytes = simtest::Assemble(source, "atmega328p");
    ASSERT_FALSE(bytes.empty()) << source;

    TAVRSimulator ours(*device);
    ours.LoadFlashImage(simtest::ImageOf(bytes));
    SetResetStackPointer(ours, *device);
    avr_t* avr = avr_make_mcu_by_name("atmega328p");
    ASSERT_NE(avr, nullptr);
    avr_init(avr);
    avr_loadcode(avr, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    RunInLockstep(ours, avr, 100000, &shortcuts);
    if (!HasFailure()) ExpectSameSram(ours, avr, *device);
    avr_terminate(avr);
    std::free(avr);
    if (HasFailure()) break;
  }
  // The delay loops did run to their end in single steps.
  EXPECT_GT(shortcuts, 20);
}

std::vector<Program> AllPrograms() {
  std::vector<Program> list;
  for (const char* name : {"crc", "sort", "muldiv", "float", "strings"})
    for (const char* mcu : {"atmega328p", "atmega2560", "attiny85"})
      for (const char* opt : {"O0", "Os"}) list.push_back({name, mcu, opt});
  return list;
}

INSTANTIATE_TEST_SUITE_P(Programs, Simavr, ::testing::ValuesIn(AllPrograms()), PrintProgram);

}  // namespace
}  // namespace test_simavr
}  // namespace qb

#endif
