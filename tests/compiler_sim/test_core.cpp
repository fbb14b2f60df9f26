// The classic core, instruction by instruction: flag rules, cycle counts,
// stack, skips, program-memory reads, the delay-loop shortcut and errors.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "tests/compiler_sim/sim_test_util.h"

namespace qb {
namespace test_core {
namespace {

using simtest::Assemble;
using simtest::ImageOf;

TSimDevice Small() { return *FindBuiltinSimDevice("ATmega328P"); }
TSimDevice Big() { return *FindBuiltinSimDevice("ATmega2560"); }

// A core with a program assembled from the source, recording reported errors.
struct Machine {
  explicit Machine(const std::string& source, const TSimDevice& device = Small()) : sim(device) {
    const std::vector<uint8_t> bytes = Assemble(source);
    EXPECT_FALSE(bytes.empty()) << "avr-as refused:\n" << source;
    sim.LoadFlashImage(ImageOf(bytes));
    sim.SetErrorHandler([this](int32_t n, const std::string& text) { errors.emplace_back(n, text); });
  }
  void Set(const std::vector<std::pair<int, int>>& bytes) {
    for (auto [a, v] : bytes) sim.WriteData(a, v);
  }
  int Reg(int n) const { return sim.Register(n); }
  int Word(int lo) const { return sim.Register(lo) | sim.Register(lo + 1) << 8; }
  void SetSP(int sp) { Set({{0x5D, sp & 0xFF}, {0x5E, sp >> 8}}); }

  TAVRSimulator sim;
  std::vector<std::pair<int32_t, std::string>> errors;
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = simtest::MissingAssembler();
    ASSERT_EQ(missing, "");
  }
};

using FlagRules = ToolTest;
using Control = ToolTest;
using Memory = ToolTest;

struct FlagCase {
  const char* instruction;
  std::vector<std::pair<int, int>> in;   // register, value
  int sregIn;
  std::vector<std::pair<int, int>> out;  // register, expected value
  int sregOut;
};

TEST_F(FlagRules, OneInstructionFromGivenRegistersAndStatus) {
  const FlagCase cases[] = {
      // half carry out of the low nibble through the carry in
      {"adc r16, r17", {{16, 0x0F}, {17, 0x00}}, sfC, {{16, 0x10}}, sfH},
      // SBC clears Z on a non-zero result ...
      {"sbc r16, r17", {{16, 0x10}, {17, 0x00}}, sfC | sfZ, {{16, 0x0F}}, sfH},
      // ... and keeps it on a zero result, set or clear
      {"sbc r16, r17", {{16, 0x01}, {17, 0x00}}, sfC | sfZ, {{16, 0x00}}, sfZ},
      {"sbc r16, r17", {{16, 0x01}, {17, 0x00}}, sfC, {{16, 0x00}}, 0},
      {"cpc r16, r17", {{16, 0x05}, {17, 0x05}}, 0, {{16, 0x05}}, 0},
      {"cp r16, r17", {{16, 0x05}, {17, 0x05}}, 0, {{16, 0x05}}, sfZ},
      {"sub r16, r17", {{16, 0x80}, {17, 0x01}}, 0, {{16, 0x7F}}, sfV | sfS | sfH},
      {"add r16, r17", {{16, 0x80}, {17, 0x80}}, 0, {{16, 0x00}}, sfC | sfZ | sfV | sfS},
      // signed by signed: -1 * 1
      {"muls r16, r17", {{16, 0xFF}, {17, 0x01}}, 0, {{0, 0xFF}, {1, 0xFF}}, sfC},
      {"mul r16, r17", {{16, 0xFF}, {17, 0xFF}}, 0, {{0, 0x01}, {1, 0xFE}}, sfC},
      {"mul r16, r17", {{16, 0x00}, {17, 0xFF}}, sfC, {{0, 0x00}, {1, 0x00}}, sfZ},
      // 0x80 * 0x80 = 0x4000, shifted 0x8000; C is bit 15 before the shift
      {"fmul r16, r17", {{16, 0x80}, {17, 0x80}}, 0, {{0, 0x00}, {1, 0x80}}, 0},
      {"fmuls r16, r17", {{16, 0x80}, {17, 0x80}}, 0, {{0, 0x00}, {1, 0x80}}, 0},
      {"fmulsu r16, r17", {{16, 0x80}, {17, 0xFF}}, 0, {{0, 0x00}, {1, 0x01}}, sfC},
      {"mulsu r16, r17", {{16, 0xFF}, {17, 0xFF}}, 0, {{0, 0x01}, {1, 0xFF}}, sfC},
      {"neg r16", {{16, 0x80}}, 0, {{16, 0x80}}, sfC | sfN | sfV},
      {"neg r16", {{16, 0x01}}, 0, {{16, 0xFF}}, sfC | sfN | sfS | sfH},
      {"neg r16", {{16, 0x00}}, sfC, {{16, 0x00}}, sfZ},
      {"dec r16", {{16, 0x80}}, sfC, {{16, 0x7F}}, sfC | sfV | sfS},
      {"inc r16", {{16, 0x7F}}, 0, {{16, 0x80}}, sfN | sfV},
      {"com r16", {{16, 0x00}}, 0, {{16, 0xFF}}, sfC | sfN | sfS},
      {"adiw r24, 1", {{24, 0xFF}, {25, 0xFF}}, sfH, {{24, 0x00}, {25, 0x00}}, sfC | sfZ | sfH},
      {"adiw r26, 63", {{26, 0xFF}, {27, 0x7F}}, 0, {{26, 0x3E}, {27, 0x80}}, sfN | sfV},
      {"sbiw r24, 1", {{24, 0x00}, {25, 0x00}}, 0, {{24, 0xFF}, {25, 0xFF}}, sfC | sfN | sfS},
      {"sbiw r30, 1", {{30, 0x00}, {31, 0x80}}, 0, {{30, 0xFF}, {31, 0x7F}}, sfV | sfS},
      // Word results at 0x0000, 0xFFFF, 0x7FFF and 0x8000, each way. ADIW:
      // C = !R15 & Rdh7, V = !Rdh7 & R15; SBIW: C = R15 & !Rdh7, V = Rdh7 &
      // !R15; neither reads the carry in nor touches H, T or I.
      {"adiw r24, 1", {{24, 0xFE}, {25, 0xFF}}, sfC | sfZ | sfV, {{24, 0xFF}, {25, 0xFF}}, sfN | sfS},
      {"adiw r28, 63", {{28, 0xC1}, {29, 0xFF}}, sfT, {{28, 0x00}, {29, 0x00}}, sfT | sfC | sfZ},
      {"adiw r26, 1", {{26, 0xFE}, {27, 0x7F}}, sfC | sfN | sfH, {{26, 0xFF}, {27, 0x7F}}, sfH},
      {"adiw r30, 1", {{30, 0xFF}, {31, 0x7F}}, sfC | sfI, {{30, 0x00}, {31, 0x80}}, sfI | sfN | sfV},
      {"sbiw r24, 1", {{24, 0x01}, {25, 0x00}}, sfC | sfN | sfS | sfH, {{24, 0x00}, {25, 0x00}}, sfZ | sfH},
      {"sbiw r26, 63", {{26, 0x3F}, {27, 0x00}}, sfC, {{26, 0x00}, {27, 0x00}}, sfZ},
      {"sbiw r28, 63", {{28, 0x3E}, {29, 0x00}}, sfZ, {{28, 0xFF}, {29, 0xFF}}, sfC | sfN | sfS},
      {"sbiw r30, 63", {{30, 0x3E}, {31, 0x80}}, sfC | sfT, {{30, 0xFF}, {31, 0x7F}}, sfT | sfV | sfS},
      {"sbiw r24, 1", {{24, 0x01}, {25, 0x80}}, sfZ | sfV, {{24, 0x00}, {25, 0x80}}, sfN | sfS},
      {"sbiw r26, 0", {{26, 0x00}, {27, 0x00}}, sfC | sfN, {{26, 0x00}, {27, 0x00}}, sfZ},
      {"ror r16", {{16, 0x01}}, sfC, {{16, 0x80}}, sfC | sfN | sfS},
      {"asr r16", {{16, 0x81}}, 0, {{16, 0xC0}}, sfC | sfN | sfS},
      {"lsr r16", {{16, 0x01}}, 0, {{16, 0x00}}, sfC | sfZ | sfV | sfS},
      {"lsl r16", {{16, 0x88}}, 0, {{16, 0x10}}, sfC | sfV | sfS | sfH},
      {"rol r16", {{16, 0x00}}, sfC, {{16, 0x01}}, 0},
      {"rol r16", {{16, 0x80}}, 0, {{16, 0x00}}, sfC | sfZ | sfV | sfS},
      {"eor r16, r16", {{16, 0x55}}, sfC | sfH, {{16, 0x00}}, sfC | sfZ | sfH},
      {"andi r16, 0x80", {{16, 0xF0}}, sfV, {{16, 0x80}}, sfN | sfS},
      {"sbci r16, 0", {{16, 0x00}}, sfC | sfZ, {{16, 0xFF}}, sfC | sfN | sfS | sfH},
      {"swap r16", {{16, 0x3C}}, 0x3F, {{16, 0xC3}}, 0x3F},
      {"bst r16, 3", {{16, 0x08}}, 0, {{16, 0x08}}, sfT},
      {"bld r16, 0", {{16, 0x00}}, sfT, {{16, 0x01}}, sfT},
      {"bset 7", {}, 0, {}, sfI},
      {"clz", {}, 0xFF, {}, 0xFD},
      {"sec", {}, 0, {}, sfC},
      // signed overflow at 0x7F/0x80 and the half carry, with and without a
      // carry out
      {"add r16, r17", {{16, 0x7F}, {17, 0x01}}, 0, {{16, 0x80}}, sfN | sfV | sfH},
      {"adc r16, r17", {{16, 0x7F}, {17, 0x00}}, sfC, {{16, 0x80}}, sfN | sfV | sfH},
      {"add r16, r17", {{16, 0x08}, {17, 0x08}}, 0, {{16, 0x10}}, sfH},
      {"sub r16, r17", {{16, 0x10}, {17, 0x01}}, 0, {{16, 0x0F}}, sfH},
      {"cp r16, r17", {{16, 0x7F}, {17, 0xFF}}, 0, {{16, 0x7F}}, sfC | sfN | sfV},
      {"inc r16", {{16, 0xFF}}, sfC, {{16, 0x00}}, sfC | sfZ},
      {"dec r16", {{16, 0x00}}, 0, {{16, 0xFF}}, sfN | sfS},
      // Z chains through CPC and SBCI: kept on a zero result, cleared otherwise
      {"cpc r16, r17", {{16, 0x05}, {17, 0x05}}, sfZ, {{16, 0x05}}, sfZ},
      {"cpc r16, r17", {{16, 0x00}, {17, 0x00}}, sfC | sfZ, {{16, 0x00}}, sfC | sfN | sfS | sfH},
      {"sbci r16, 1", {{16, 0x01}}, sfZ, {{16, 0x00}}, sfZ},
      {"sbci r16, 0", {{16, 0x80}}, sfC | sfZ, {{16, 0x7F}}, sfV | sfS | sfH},
  };
  // Each case runs through Step and through the fast loop (Execute).
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.instruction);
    for (bool fast : {false, true}) {
      SCOPED_TRACE(fast ? "Execute" : "Step");
      Machine m(c.instruction);
      for (auto [r, v] : c.in) m.Set({{r, v}});
      m.Set({{0x5F, c.sregIn}});
      if (fast) {
        TExecuteLimits one;
        one.Budget = 1;
        ASSERT_EQ(m.sim.Execute(one).Instructions, 1);
      } else {
        ASSERT_EQ(m.sim.Step(), 0);
      }
      for (auto [r, v] : c.out) EXPECT_EQ(m.Reg(r), v) << "R" << r;
      EXPECT_EQ(m.sim.SREG(), c.sregOut);
      EXPECT_EQ(m.sim.ProgramCounter, 1);
    }
  }
}

TEST_F(FlagRules, EveryFlagChangeIsOneWriteOfSreg) {
  // An instruction writes its flags one at a time, lowest bit first: the
  // previous value of SREG is the one before the last of them (H for ADD,
  // S for INC, Z for MUL).
  struct Case {
    const char* instruction;
    std::vector<std::pair<int, int>> in;
    int sregIn, sregOut, previous;
  };
  const Case cases[] = {
      {"add r16, r17", {{16, 0x0F}, {17, 0x01}}, sfC | sfI, sfH | sfI, sfI},
      {"inc r16", {{16, 0x7F}}, sfS | sfZ | sfI, sfN | sfV | sfI, sfS | sfN | sfV | sfI},
      {"mul r16, r17", {{16, 0x00}, {17, 0x55}}, sfC, sfZ, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instruction);
    Machine m(c.instruction);
    m.Set(c.in);
    m.Set({{0x5F, c.sregIn}});
    m.sim.Step();
    EXPECT_EQ(m.sim.SREG(), c.sregOut);
    EXPECT_EQ(m.sim.ReadPreviousData(0x5F), c.previous);
    EXPECT_TRUE(m.sim.DataChanged(0x5F));
  }
}

TEST_F(FlagRules, OutToSregIsSeenByTheNextBranch) {
  Machine m(
      "ldi r16, 0x02\n"
      "out 0x3f, r16\n"
      "breq 1f\n"
      "nop\n"
      "1: nop\n");
  simtest::RunTo(m.sim, 2);
  EXPECT_EQ(m.sim.ReadData(0x5F), 0x02);
  m.sim.Step();
  EXPECT_EQ(m.sim.ProgramCounter, 4);
  EXPECT_EQ(m.sim.LastCycles, 2);
}

TEST_F(Control, CallsPushTwoOrThreeBytesWithTheirCycles) {
  const char* source =
      "call sub\n"     // 0: two words
      "nop\n"          // 2
      "nop\n"          // 3
      "sub: ret\n"     // 4
      "rcall sub\n"    // 5
      "icall\n";    // 6
  struct {
    TSimDevice device;
    int bytes, callCycles, rcallCycles, retCycles;
  } cases[] = {{Small(), 2, 4, 3, 4}, {Big(), 3, 5, 4, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device.Name);
    Machine m(source, c.device);
    m.SetSP(0x8FF);
    ASSERT_EQ(m.sim.Step(), 0);
    EXPECT_EQ(m.sim.ProgramCounter, 4);
    EXPECT_EQ(m.sim.LastCycles, c.callCycles);
    EXPECT_EQ(m.sim.SP(), 0x8FF - c.bytes);
    EXPECT_EQ(m.sim.CallStack.Count(), 1);
    // return address 2, high byte below the low one
    EXPECT_EQ(m.sim.ReadData(0x8FF), 2);
    EXPECT_EQ(m.sim.ReadData(0x8FE), 0);
    m.sim.Step();
    EXPECT_EQ(m.sim.ProgramCounter, 2);
    EXPECT_EQ(m.sim.LastCycles, c.retCycles);
    EXPECT_EQ(m.sim.SP(), 0x8FF);
    EXPECT_EQ(m.sim.CallStack.Count(), 0);
    m.sim.SetPC(5);
    m.sim.Step();
    EXPECT_EQ(m.sim.ProgramCounter, 4);
    EXPECT_EQ(m.sim.LastCycles, c.rcallCycles);
    m.sim.Step();
    EXPECT_EQ(m.sim.ProgramCounter, 6);
    m.Set({{30, 3}, {31, 0}});
    m.sim.Step();
    EXPECT_EQ(m.sim.ProgramCounter, 3);
    EXPECT_EQ(m.sim.LastCycles, c.rcallCycles);
    EXPECT_EQ(m.sim.SP(), 0x8FF - c.bytes);
    EXPECT_EQ(m.sim.TotalCycles, 2 * c.callCycles - 1 + c.retCycles * 2 + c.rcallCycles);
  }
}

TEST_F(Control, SkipsOverOneAndTwoWordInstructions) {
  const char* source =
      "cpse r16, r17\n"  // 0
      "lds r0, 0x100\n"  // 1, 2
      "sbrs r16, 0\n"    // 3
      "nop\n"            // 4
      "sbrc r16, 0\n"    // 5
      "nop\n";           // 6
  Machine m(source);
  ASSERT_EQ(m.sim.Step(), 0);  // equal: skip the two-word LDS
  EXPECT_EQ(m.sim.ProgramCounter, 3);
  EXPECT_EQ(m.sim.LastCycles, 3);
  m.Set({{16, 1}});
  m.sim.Step();  // bit set: skip one word
  EXPECT_EQ(m.sim.ProgramCounter, 5);
  EXPECT_EQ(m.sim.LastCycles, 2);
  m.sim.Step();  // bit set: no skip
  EXPECT_EQ(m.sim.ProgramCounter, 6);
  EXPECT_EQ(m.sim.LastCycles, 1);
}

TEST_F(Control, SkipWithNothingToSkipFailsAndChangesNothing) {
  Machine m("nop\ncpse r16, r17\n");
  m.sim.Step();
  m.sim.Running = 1;
  const int64_t cycles = m.sim.TotalCycles;
  EXPECT_EQ(m.sim.Step(), seSkipWithoutTarget);
  EXPECT_EQ(m.sim.ProgramCounter, 1);
  EXPECT_EQ(m.sim.TotalCycles, cycles);
  EXPECT_EQ(m.sim.Running, 0);
  ASSERT_EQ(m.errors.size(), 1u);
  EXPECT_EQ(m.errors[0].second, "Simulator Error: 2");
}

TEST_F(Control, EicallNeedsMoreThan64KWordsEijmpRunsEverywhere) {
  const char* source = "eicall\neijmp\n";
  Machine small(source, Small());
  small.Set({{30, 0x34}, {31, 0x12}, {0x5C, 1}});
  EXPECT_EQ(small.sim.Step(), seEicallSmallFlash);
  EXPECT_EQ(small.sim.ProgramCounter, 0);
  EXPECT_EQ(small.sim.SP(), 0);
  EXPECT_EQ(small.sim.TotalCycles, 0);
  ASSERT_EQ(small.errors.size(), 1u);
  EXPECT_EQ(small.errors[0], (std::pair<int32_t, std::string>{1, "Simulator Error: 1"}));
  small.sim.SetPC(1);
  EXPECT_EQ(small.sim.Step(), 0);
  EXPECT_EQ(small.sim.ProgramCounter, 0x11234);

  Machine big(source, Big());
  big.Set({{30, 0x34}, {31, 0x12}, {0x5C, 1}});
  big.SetSP(0x21FF);
  EXPECT_EQ(big.sim.Step(), 0);
  EXPECT_EQ(big.sim.ProgramCounter, 0x11234);
  EXPECT_EQ(big.sim.LastCycles, 4);
  EXPECT_EQ(big.sim.SP(), 0x21FF - 3);
}

TEST_F(Control, InstructionWithoutHandlerReportsAnError) {
  // SPM Z+ has no handler; a word that is no instruction neither.
  for (const char* source : {"spm z+\n", ".word 0xffff\n"}) {
    SCOPED_TRACE(source);
    Machine m(source);
    m.sim.Running = 1;
    EXPECT_EQ(m.sim.Step(), seNoHandler);
    EXPECT_EQ(m.sim.ProgramCounter, 0);
    EXPECT_EQ(m.sim.Running, 0);
    ASSERT_EQ(m.errors.size(), 1u);
    EXPECT_EQ(m.errors[0].second, "Simulator Error: 3");
  }
}

TEST_F(Control, ProgramCounterBeyondTheCodeFails) {
  Machine m("rjmp .+2\nnop\n");  // jumps past the end
  EXPECT_EQ(m.sim.Step(), 0);
  EXPECT_EQ(m.sim.CurrentRecord, nullptr);
  EXPECT_EQ(m.sim.Step(), sePcOutside);
  EXPECT_EQ(m.sim.Step(), sePcOutside);
  EXPECT_EQ(m.errors.size(), 2u);
}

TEST_F(Control, RjmpToItselfAndBranchOffsets) {
  Machine m("rjmp .-2\n");
  m.sim.Step();
  EXPECT_EQ(m.sim.ProgramCounter, 0);
  EXPECT_EQ(m.sim.LastCycles, 2);
  Machine b("nop\nbrcc .-4\n");
  b.sim.SetPC(1);
  b.sim.Step();
  EXPECT_EQ(b.sim.ProgramCounter, 0);
}

TEST_F(Control, DelayLoopsRunToTheirEndInOneStep) {
  const char* source =
      "ldi r17, 10\n"  // 0
      "dec r16\n"      // 1
      "brne .-4\n"     // 2: 0xF7F1, inner loop
      "dec r17\n"      // 3
      "brne .-8\n";    // 4: 0xF7E1, outer loop
  // Inner loop: R16 after the DEC is 200; the rest of the loop is
  // 199 * (1 + 2) + 1 + 1 + 2 = 3 * 200 + 1 cycles.
  Machine inner(source);
  inner.Set({{16, 201}, {0x5F, sfC}});
  inner.sim.SetPC(1);
  inner.sim.Step();
  ASSERT_EQ(inner.sim.Register(16), 200);
  EXPECT_EQ(inner.sim.Step(), 0);
  EXPECT_EQ(inner.sim.ProgramCounter, 3);
  EXPECT_EQ(inner.sim.LastCycles, 601);
  EXPECT_EQ(inner.sim.Register(16), 0);
  EXPECT_EQ(inner.sim.SREG(), sfC | sfZ);

  // Outer loop: R17 = 10 on entry to the final BRNE.
  Machine outer(source);
  outer.Set({{17, 10}, {16, 0}, {0x5F, sfN | sfS}});
  outer.sim.SetPC(4);
  EXPECT_EQ(outer.sim.Step(), 0);
  EXPECT_EQ(outer.sim.ProgramCounter, 5);
  EXPECT_EQ(outer.sim.LastCycles, 7701);
  EXPECT_EQ(outer.sim.Register(16), 0);
  EXPECT_EQ(outer.sim.Register(17), 0);
  EXPECT_EQ(outer.sim.SREG(), sfZ);

  // From the top, the shortcuts take over after the first DEC of each loop;
  // the total is what the loops cost on the chip: the LDI, then ten outer
  // turns of 770 cycles each, the last BRNE falling through (one less).
  Machine full(source);
  while (full.sim.ProgramCounter != 5) full.sim.Step();
  EXPECT_EQ(full.sim.TotalCycles, 1 + 10 * 770 - 1);
}

TEST_F(Control, DelayLoopPatternNeedsTheWordsBefore) {
  // At word 1 the DEC lies at byte address 0, which the shortcut does not
  // look at: the branch is an ordinary one.
  Machine m("dec r16\nbrne .-4\n");
  m.Set({{16, 5}});
  m.sim.SetPC(1);
  m.sim.Step();
  EXPECT_EQ(m.sim.ProgramCounter, 0);
  EXPECT_EQ(m.sim.LastCycles, 2);
  EXPECT_EQ(m.sim.Register(16), 5);
}

TEST_F(Memory, StackPointerIsNeverChecked) {
  Machine m("push r5\npush r5\npop r6\n");
  m.Set({{5, 0xAA}});
  m.sim.Step();  // SP = 0: writes R0
  EXPECT_EQ(m.sim.Register(0), 0xAA);
  EXPECT_EQ(m.sim.SP(), 0xFFFF);
  m.sim.Step();  // 0xFFFF lies outside data memory
  EXPECT_EQ(m.sim.SP(), 0xFFFE);
  EXPECT_EQ(m.sim.ReadData(0xFFFF), 0);
  m.sim.Step();
  EXPECT_EQ(m.sim.SP(), 0xFFFF);
  EXPECT_EQ(m.sim.Register(6), 0);
}

TEST_F(Memory, PointerWriteBackAndDataMemoryBounds) {
  Machine m(
      "ld r26, x+\n"
      "st -y, r16\n"
      "ldd r17, z+63\n"
      "sts 0x8000, r16\n"
      "lds r18, 0x8000\n");
  m.Set({{26, 0x00}, {27, 0x01}, {0x100, 0x42}, {28, 0x00}, {29, 0x02}, {16, 0x99},
         {30, 0xC1}, {31, 0x02}, {0x300, 0x17}, {18, 0x55}});
  m.sim.Step();
  EXPECT_EQ(m.Word(26), 0x101);  // the loaded byte is overwritten by the pointer
  EXPECT_EQ(m.sim.ReadPreviousData(26), 0x42);
  m.sim.Step();
  EXPECT_EQ(m.Word(28), 0x1FF);
  EXPECT_EQ(m.sim.ReadData(0x1FF), 0x99);
  m.sim.Step();
  EXPECT_EQ(m.Reg(17), 0x17);
  m.sim.Step();
  EXPECT_EQ(m.sim.ReadData(0x8000), 0);
  EXPECT_FALSE(m.sim.DataChanged(0x8000));
  m.sim.Step();
  EXPECT_EQ(m.Reg(18), 0);
  EXPECT_EQ(m.sim.TotalCycles, 2 * 5);
}

TEST_F(Memory, FlashReadsWrapZAndCarryIntoRampz) {
  Machine m(
      "lpm r16, z+\n"
      "elpm r17, z+\n"
      "lpm\n"
      ".word 0x1234\n");
  m.Set({{30, 0xFF}, {31, 0xFF}, {0x5B, 0}});
  m.sim.Step();
  EXPECT_EQ(m.Reg(16), 0xFF);  // beyond the program: erased flash
  EXPECT_EQ(m.Word(30), 0);
  EXPECT_EQ(m.sim.ReadData(0x5B), 0);
  EXPECT_EQ(m.sim.LastCycles, 3);
  m.Set({{30, 0xFF}, {31, 0xFF}});
  m.sim.Step();
  EXPECT_EQ(m.Word(30), 0);
  EXPECT_EQ(m.sim.ReadData(0x5B), 1);
  m.Set({{30, 7}, {31, 0}});
  m.sim.Step();
  EXPECT_EQ(m.Reg(0), 0x12);
}

// A program as the debug-file loader lays it out: one record per instruction
// in the slot of its first byte, empty slots after it and in gaps.
struct RecordProgram {
  void Add(uint32_t byteAddress, std::initializer_list<uint8_t> opcode, int type) {
    auto r = std::make_unique<TDebugCodeStruct>();
    r->RecordLength = static_cast<uint8_t>(opcode.size());
    int i = 0;
    for (uint8_t b : opcode) r->Opcode[i++] = b;
    r->InstructionType = static_cast<uint8_t>(type);
    r->FileIndex = 0;
    r->Line = static_cast<int16_t>(10 + records.size());
    if (table.size() < byteAddress + opcode.size()) table.resize(byteAddress + opcode.size());
    table[byteAddress] = r.get();
    records.push_back(std::move(r));
  }
  std::vector<std::unique_ptr<TDebugCodeStruct>> records;
  std::vector<const TDebugCodeStruct*> table;
};

TEST(CodeTable, GapsAndFourByteRecords) {
  RecordProgram p;
  p.Add(0x100, {0x0C, 0x94, 0x90, 0x00}, iJMP);  // jmp 0x90 words = byte 0x120
  p.Add(0x120, {0x00, 0x00}, iNOP);
  TAVRSimulator sim(Small());
  sim.CodeTable = p.table;
  sim.FileNames = {"main.bas"};
  // 128 empty words are crossed without cycles
  EXPECT_EQ(sim.Step(), 0);
  EXPECT_EQ(sim.ProgramCounter, 0x90);
  EXPECT_EQ(sim.TotalCycles, 3);
  EXPECT_EQ(sim.CurrentRecord, p.records[1].get());
  EXPECT_EQ(sim.CurrentLine, 11);
  EXPECT_EQ(sim.CurrentFileName(), "main.bas");
  // program memory answered from the records
  EXPECT_EQ(sim.ProgramByte(0x100), 0x0C);
  EXPECT_EQ(sim.ProgramByte(0x103), 0x00);
  EXPECT_EQ(sim.ProgramByte(0x102), 0x90);
  EXPECT_EQ(sim.ProgramByte(0x104), -1);  // a gap
  EXPECT_EQ(sim.ProgramByte(0x0FF), -1);
  EXPECT_EQ(sim.ProgramByte(0x121), 0x00);
  EXPECT_EQ(sim.ProgramByte(0x122), -1);
}

TEST(CodeTable, DamagedRecordsNeitherCrashNorRun) {
  RecordProgram p;
  p.Add(0, {0x00, 0x00}, 200);  // a type outside the instruction table
  p.records[0]->RecordLength = 250;
  TAVRSimulator sim(Small());
  sim.CodeTable = p.table;
  EXPECT_EQ(sim.Step(), seNoHandler);
  EXPECT_EQ(sim.ProgramByte(1), 0x00);
  EXPECT_EQ(sim.ProgramByte(5), -1);
}

// A device whose RAM ends above 0x7FFF (32 KB of RAM from 0x200): its top
// bytes hold data and the stack, so a call made with SP at the end of RAM
// returns to its caller, in Step and in the fast loop.
TEST_F(Memory, DevicesWithRamAbove32KilobytesKeepTheirTopBytes) {
  TSimDevice device = Big();
  device.RamEnd = 0x81FF;
  const char* source =
      "call sub\n"     // 0
      "ldi r17, 7\n"   // 2
      "sub: ret\n";    // 3
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast loop" : "Step");
    Machine m(source, device);
    ASSERT_EQ(m.sim.DataSize(), 0x8200);
    m.SetSP(0x81FF);
    m.sim.WriteData(0x8100, 0x5A);
    EXPECT_EQ(m.sim.ReadData(0x8100), 0x5A);
    if (fast) {
      TExecuteLimits limits;
      limits.Budget = 3;
      m.sim.Execute(limits);
    } else {
      for (int i = 0; i < 3; ++i) ASSERT_EQ(m.sim.Step(), 0);
    }
    EXPECT_EQ(m.sim.ProgramCounter, 3);  // back from sub, past the LDI
    EXPECT_EQ(m.Reg(17), 7);
    EXPECT_EQ(m.sim.ReadData(0x81FF), 2);  // the low byte of the return address
    EXPECT_TRUE(m.errors.empty());
  }
  // Other devices keep 32 KB.
  EXPECT_EQ(TAVRSimulator(Big()).DataSize(), 0x8000);
}

TEST(DataMemory, ThirtyTwoKilobytesAndPreviousValues) {
  TAVRSimulator sim(Small());
  sim.WriteData(0x7FFF, 0x1AB);
  EXPECT_EQ(sim.ReadData(0x7FFF), 0xAB);
  EXPECT_FALSE(sim.DataChanged(0x7FFE));
  EXPECT_TRUE(sim.DataChanged(0x7FFF));
  sim.WriteData(0x7FFF, 0xAB);
  EXPECT_FALSE(sim.DataChanged(0x7FFF));
  for (int32_t a : {0x8000, -1, 0x10000}) {
    sim.WriteData(a, 5);
    EXPECT_EQ(sim.ReadData(a), 0);
    EXPECT_FALSE(sim.DataChanged(a));
  }
  TRamArrayList list;
  list.SetRange(0x100, 0x1FF);
  list.SetRange(0x180, 0x2FF);
  list.Write(0x180, 7);  // the first range holding the address wins
  EXPECT_EQ(list.Range(0).Data()[0x80], 7);
  EXPECT_EQ(list.Range(1).Data()[0], 0);
  EXPECT_EQ(list.Read(0x2FF), 0);
  list.Clear();
  EXPECT_EQ(list.Read(0x180), 0);
}

}  // namespace
}  // namespace test_core
}  // namespace qb

namespace qb {
namespace test_core {
namespace {

TEST_F(Memory, NoPeripheralsAndNoInterrupts) {
  // A timer started with interrupts enabled never counts or interrupts; I/O
  // registers are plain bytes.
  Machine m(
      "ldi r16, 1\n"
      "out 0x25, r16\n"    // TCCR0B: clock the timer
      "sts 0x6e, r16\n"    // TIMSK0: overflow interrupt
      "sts 0xc6, r16\n"    // UDR0
      "sei\n"
      ".rept 300\nnop\n.endr\n");
  for (int i = 0; i < 305; ++i) ASSERT_EQ(m.sim.Step(), 0);
  EXPECT_EQ(m.sim.ProgramCounter, 307);
  EXPECT_EQ(m.sim.ReadData(0x46), 0);  // TCNT0
  EXPECT_EQ(m.sim.ReadData(0x35), 0);  // TIFR0
  EXPECT_EQ(m.sim.ReadData(0xC6), 1);
  EXPECT_EQ(m.sim.ReadData(0x45), 1);
}

}  // namespace
}  // namespace test_core
}  // namespace qb

namespace qb {
namespace test_core {
namespace {

// A device whose RAM reaches above 0xFFFF: pointers take their RAMP register.
TSimDevice Extended() {
  TSimDevice d = Small();
  d.Name = "extended";
  d.RamEnd = 0x1FFFF;
  return d;
}

struct EdgeCase {
  const char* name;
  const char* source;
  TSimDevice device;
  std::vector<std::pair<int, int>> in;  // data address, value (registers, SP, SREG, memory)
  int64_t start, end;                   // word addresses: run from start until the PC reaches end
  std::vector<std::pair<int, int>> out; // data address, expected value
  int64_t cycles;
};

// Both engines run each case: Step one instruction at a time, and Execute
// stopping at the end address.
TEST_F(Memory, StackAndPointersWrapAndDelayLoopsOnlyWhereExact) {
  const char* delay =
      "dec r16\n"      // 0
      "dec r16\n"      // 1
      "brne .-4\n"     // 2: inner loop
      "dec r17\n"      // 3
      "brne .-8\n"     // 4: outer loop
      "nop\n";         // 5
  const int Z = sfZ;
  const EdgeCase cases[] = {
      // The stack pointer is 16 bits wide: the byte above 0xFFFF is R0.
      {"pop at 0xFFFF", "pop r16\nnop\n", Small(), {{0x5D, 0xFF}, {0x5E, 0xFF}, {0, 0x5A}}, 0, 1,
       {{16, 0x5A}, {0x5D, 0}, {0x5E, 0}}, 2},
      {"ret at 0xFFFF", "ret\nnop\n", Small(), {{0x5D, 0xFF}, {0x5E, 0xFF}, {0, 0}, {1, 1}}, 0, 1,
       {{0x5D, 1}, {0x5E, 0}}, 4},
      {"reti at 0xFFFF, three bytes", "reti\nnop\n", Big(),
       {{0x5D, 0xFF}, {0x5E, 0xFF}, {0, 0}, {1, 0}, {2, 1}}, 0, 1, {{0x5D, 2}, {0x5E, 0}, {0x5F, sfI}}, 5},
      // Without extended data addressing pointer sums wrap at 16 bits...
      {"ldd above 0xFFFF", "ldd r16, y+0x10\nnop\n", Small(), {{28, 0xF1}, {29, 0xFF}, {1, 0x77}}, 0, 1,
       {{16, 0x77}, {28, 0xF1}, {29, 0xFF}}, 2},
      {"std above 0xFFFF", "std z+2, r16\nnop\n", Small(), {{30, 0xFF}, {31, 0xFF}, {16, 0x33}}, 0, 1,
       {{1, 0x33}}, 2},
      {"ld -x at 0", "ld r16, -x\nnop\n", Small(), {{16, 9}}, 0, 1, {{16, 0}, {26, 0xFF}, {27, 0xFF}}, 2},
      // ... with it they reach the RAMP byte (beyond the 32 KB data memory here).
      {"ldd with RAMPY", "ldd r16, y+0x10\nnop\n", Extended(), {{28, 0xF1}, {29, 0xFF}, {1, 0x77}, {16, 5}},
       0, 1, {{16, 0}}, 2},
      // The delay-loop branches from states the loops never leave there run
      // as ordinary branches.
      {"inner loop, Z set", delay, Small(), {{16, 5}, {0x5F, Z}}, 2, 3, {{16, 5}, {0x5F, Z}}, 1},
      {"inner loop, R16 = 0 and Z clear: 256 passes", delay, Small(), {{16, 0}}, 2, 3, {{16, 0}, {0x5F, Z}},
       2 + 256 * 3 - 1},
      {"inner loop from its DEC", delay, Small(), {{16, 4}, {0x5F, sfC}}, 1, 3, {{16, 0}, {0x5F, sfC | Z}},
       4 * 3 - 1},
      {"outer loop, Z set", delay, Small(), {{17, 4}, {0x5F, Z}}, 4, 5, {{17, 4}}, 1},
      {"outer loop with R16 = 3", delay, Small(), {{16, 3}, {17, 2}}, 4, 5, {{16, 0}, {17, 0}, {0x5F, Z}},
       770 * (2 - 1) + 3 * 3 + 3},
      {"outer loop, R17 = 0 and Z clear: 256 turns", delay, Small(), {{16, 0}, {17, 0}}, 4, 5,
       {{16, 0}, {17, 0}, {0x5F, Z}}, 770 * 256 + 1},
      {"outer loop, R17 = 10 as the loops leave it", delay, Small(), {{16, 0}, {17, 10}}, 4, 5,
       {{16, 0}, {17, 0}, {0x5F, Z}}, 7701},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool fast : {false, true}) {
      SCOPED_TRACE(fast ? "Execute" : "Step");
      Machine m(c.source, c.device);
      m.Set(c.in);
      m.sim.SetPC(c.start);
      if (fast) {
        TExecuteLimits limits;
        limits.Budget = 1'000'000;
        limits.StopWords = {c.end};
        const TExecuteResult r = m.sim.Execute(limits);
        EXPECT_EQ(r.Reason, esAddress);
      } else {
        simtest::RunTo(m.sim, c.end, 1'000'000);
      }
      EXPECT_EQ(m.sim.ProgramCounter, c.end);
      for (auto [a, v] : c.out) EXPECT_EQ(m.sim.ReadData(a), v) << "address " << a;
      EXPECT_EQ(m.sim.TotalCycles, c.cycles);
      EXPECT_TRUE(m.errors.empty());
    }
  }
}

}  // namespace
}  // namespace test_core
}  // namespace qb
