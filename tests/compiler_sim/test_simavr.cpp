// Differential test against simavr: C programs built with avr-gcc run in both
// simulators from reset to their final SLEEP; after every instruction the
// program counter, R0-R31, SREG and SP must agree, and at the end the SRAM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <filesystem>
#include <sstream>
#include <string>

#include "compiler/avr/instr_table.h"
#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "tests/compiler_sim/sim_test_util.h"

#if defined(QB_HAVE_SIMAVR) && defined(QB_SIM_PROGRAM_DIR)
extern "C" {
#include <sim_avr.h>
#include <sim_hex.h>
}

// simavr keeps some of its allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsimavr.so\n"; }

namespace qb {
namespace {

// Cycle counts are compared exactly: both simulators follow the AVR
// instruction set timing for every instruction the programs run. The one
// difference by design, the delay-loop shortcut (a DEC R16 / BRNE .-2 loop,
// and DEC R17 / BRNE around it, run to the end in one step), does not occur in
// these programs; if it did, the program counters would part and the test
// would say where.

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
long RunInLockstep(TAVRSimulator& ours, avr_t* avr, long budget) {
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
    const int state = avr_run(avr);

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

// Random straight-line programs over the instructions the C programs rarely
// or never use (the multiplications, FMUL forms, ASR, SWAP, the flag and
// branch forms, the skips over one and two words, I/O bit instructions,
// pointer forms): seeded registers and status, then random instructions.
// Pointers stay in SRAM and I/O goes to GPIOR0, which has no side effects.
std::string RandomProgram(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  auto reg = [&] { return "r" + std::to_string(pick(26)); };       // r0..r25: not the pointers
  auto upper = [&] { return "r" + std::to_string(16 + pick(10)); }; // r16..r25
  auto mulreg = [&] { return "r" + std::to_string(16 + pick(8)); }; // r16..r23
  auto k8 = [&] { return std::to_string(pick(256)); };
  std::ostringstream s;
  for (int r = 0; r < 26; ++r) {
    s << "ldi r16, " << k8() << "\n";
    if (r != 16) s << "mov r" << r << ", r16\n";
  }
  s << "ldi r16, " << k8() << "\nldi r26, " << pick(256) << "\nldi r27, 2\n"
    << "ldi r28, " << pick(256) << "\nldi r29, 4\nldi r30, " << pick(256) << "\nldi r31, 6\n"
    << "ldi r17, " << (pick(256) & 0x7F) << "\nout 0x3f, r17\n";
  const char* alu2[] = {"add", "adc", "sub", "sbc", "and", "or", "eor", "cp", "cpc", "mov", "mul"};
  const char* alu1[] = {"com", "neg", "inc", "dec", "asr", "lsr", "ror", "lsl", "rol", "swap", "tst", "clr"};
  const char* imm[] = {"andi", "ori", "subi", "sbci", "cpi", "ldi", "sbr", "cbr"};
  const char* mul[] = {"muls", "mulsu", "fmul", "fmuls", "fmulsu"};
  const char* ptr[] = {"x", "x+", "-x", "y", "y+", "-y", "z", "z+", "-z"};
  for (int i = 0; i < count; ++i) {
    switch (pick(14)) {
      case 0: case 1: case 2: s << alu2[pick(11)] << " " << reg() << ", " << reg() << "\n"; break;
      case 3: case 4: s << alu1[pick(12)] << " " << reg() << "\n"; break;
      case 5: s << imm[pick(8)] << " " << upper() << ", " << k8() << "\n"; break;
      case 6: {
        const char* m = mul[pick(5)];
        s << m << " " << (m[1] == 'u' && m[3] == 's' && m[4] == 0 ? upper() : mulreg()) << ", "
          << (m[1] == 'u' && m[3] == 's' && m[4] == 0 ? upper() : mulreg()) << "\n";
        break;
      }
      case 7:
        s << (pick(2) ? "adiw" : "sbiw") << " r24, " << pick(64) << "\n";
        if (pick(2)) s << "movw r" << 2 * pick(12) << ", r" << 2 * pick(13) << "\n";
        break;
      case 8:
        switch (pick(4)) {
          case 0: s << "bst " << reg() << ", " << pick(8) << "\n"; break;
          case 1: s << "bld " << reg() << ", " << pick(8) << "\n"; break;
          case 2: s << "bset " << pick(7) << "\n"; break;
          default: s << "bclr " << pick(8) << "\n"; break;
        }
        break;
      case 9:  // a branch over one instruction, taken or not
        s << (pick(2) ? "brbs " : "brbc ") << pick(8) << ", .+2\n" << alu1[pick(12)] << " " << reg() << "\n";
        break;
      case 10: {  // a skip over one or two words
        switch (pick(5)) {
          case 0: s << "cpse " << reg() << ", " << reg() << "\n"; break;
          case 1: s << "sbrc " << reg() << ", " << pick(8) << "\n"; break;
          case 2: s << "sbrs " << reg() << ", " << pick(8) << "\n"; break;
          case 3: s << "sbic 0x1e, " << pick(8) << "\n"; break;
          default: s << "sbis 0x1e, " << pick(8) << "\n"; break;
        }
        if (pick(2)) s << "lds " << reg() << ", 0x" << std::hex << (0x100 + pick(0x700)) << std::dec << "\n";
        else s << "inc " << reg() << "\n";
        break;
      }
      case 11:
        switch (pick(4)) {
          case 0: s << "sbi 0x1e, " << pick(8) << "\n"; break;
          case 1: s << "cbi 0x1e, " << pick(8) << "\n"; break;
          case 2: s << "out 0x1e, " << reg() << "\n"; break;
          default: s << "in " << reg() << ", 0x1e\n"; break;
        }
        break;
      case 12: {
        const char* p = ptr[pick(9)];
        if (pick(2)) s << "ld " << reg() << ", " << p << "\n";
        else s << "st " << p << ", " << reg() << "\n";
        if (pick(3) == 0) {
          const int q = pick(64);
          const char* base = pick(2) ? "y" : "z";
          if (pick(2)) s << "ldd " << reg() << ", " << base << "+" << q << "\n";
          else s << "std " << base << "+" << q << ", " << reg() << "\n";
        }
        break;
      }
      default:
        switch (pick(4)) {
          case 0: s << "lpm " << reg() << ", z\n"; break;
          case 1: s << "lpm " << reg() << ", z+\n"; break;
          case 2: s << "lpm\n"; break;
          default: s << "nop\n"; break;
        }
        break;
    }
  }
  s << "cli\nsleep\n";
  return s.str();
}

TEST(SimavrRandom, RandomInstructionsAgree) {
  if (!simtest::HaveTool("avr-gcc")) GTEST_SKIP() << "avr-gcc is not installed";
  const TSimDevice* device = FindBuiltinSimDevice("atmega328p");
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string source = RandomProgram(seed, 600);
    std::vector<uint8_t> bytes = simtest::Assemble(source, "atmega328p");
    ASSERT_FALSE(bytes.empty()) << source;

    TAVRSimulator ours(*device);
    ours.LoadFlashImage(simtest::ImageOf(bytes));
    SetResetStackPointer(ours, *device);
    avr_t* avr = avr_make_mcu_by_name("atmega328p");
    ASSERT_NE(avr, nullptr);
    avr_init(avr);
    avr_loadcode(avr, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    RunInLockstep(ours, avr, 100000);
    if (!HasFailure()) ExpectSameSram(ours, avr, *device);
    avr_terminate(avr);
    std::free(avr);
    if (HasFailure()) break;
  }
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
}  // namespace qb

#endif
