// Delays: the decomposition of a time into nested loop counts and single
// no-operations at the device clock.
#include "test_builtin_support.h"

namespace qb {
namespace test_delay {
namespace {

using testing_support::DeviceFixture;

class DelayTest : public DeviceFixture {
 protected:
  // The assembly text of the emitted instructions, one line each.
  std::string Emitted() const {
    std::string out;
    for (TinstMIR* i : AsmInstructions()) {
      const TAsmOperandRec& a = i->AsmOperands->OperandA;
      const TAsmOperandRec& b = i->AsmOperands->OperandB;
      if (i->Tag < 0) {
        out += "label:\n";
        continue;
      }
      out += instr_desc[i->Tag].Mnemonic;
      if (a.Present) out += " " + std::string(a.Kind == 8 ? "label" : std::to_string(a.Value));
      if (b.Present) out += "," + std::to_string(b.Value);
      out += "\n";
    }
    return out;
  }
};

TEST_F(DelayTest, CyclesBecomeLoopCountsAndNops) {
  struct Case {
    double clock;
    double microseconds;
    const char* code;
  };
  const Case cases[] = {
      // 8 cycles: one level (load 1, passes 3 + 2), two cycles left over.
      {8, 1, "LDI 16,2\nlabel:\nDEC 16\nBRNE label\nNOP\nNOP\n"},
      // 5 cycles: below one level.
      {1, 5, "NOP\nNOP\nNOP\nNOP\nNOP\n"},
      // 6 cycles: one level, nothing left.
      {1, 6, "LDI 16,2\nlabel:\nDEC 16\nBRNE label\n"},
      {1, 1, "NOP\n"},
      // 776 cycles: two levels.
      {1, 776, "LDI 17,2\nLDI 16,1\nlabel:\nDEC 16\nBRNE label\nDEC 17\nBRNE label\n"},
      // 772 cycles: the level-1 count reaches 256 and is loaded as 0.
      {1, 772, "LDI 16,0\nlabel:\nDEC 16\nBRNE label\nNOP\nNOP\nNOP\nNOP\n"},
  };
  for (const Case& k : cases) {
    UseDevice("ATmega328P", k.clock);
    EnterRoutine();
    c.EmitDelay(k.microseconds);
    EXPECT_EQ(Emitted(), k.code) << k.clock << " MHz, " << k.microseconds << " us\n" << MessageText();
    EXPECT_EQ(c.ErrorCount, 0) << MessageText();
  }
}

TEST_F(DelayTest, FourLevelsLoadR19FirstAndLongDelaysContinue) {
  UseDevice("ATmega328P", 1);
  EnterRoutine();
  c.EmitDelay(60000000.0);  // 60 s at 1 MHz: four levels
  const std::vector<TinstMIR*> code = AsmInstructions();
  ASSERT_GE(code.size(), 4u);
  EXPECT_EQ(code[0]->Tag, iLDI);
  EXPECT_EQ(code[0]->AsmOperands->OperandA.Value, 19);
  EXPECT_EQ(code[3]->AsmOperands->OperandA.Value, 16);

  // Beyond the most one nest can take, a second delay follows.
  UseDevice("ATmega328P", 20);
  EnterRoutine();
  c.EmitDelay(12918587907.0 / 20 + 1000);
  // 1000 us beyond it: 20000 cycles, a two-level nest of its own.
  int r19 = 0, r16 = 0;
  for (TinstMIR* i : AsmInstructions()) {
    r19 += i->Tag == iLDI && i->AsmOperands->OperandA.Value == 19;
    r16 += i->Tag == iLDI && i->AsmOperands->OperandA.Value == 16;
  }
  EXPECT_EQ(r19, 1);
  EXPECT_EQ(r16, 2);
}

TEST_F(DelayTest, ZeroCyclesGiveTheWarningAndNoCode) {
  UseDevice("ATmega328P", 1);
  EnterRoutine();
  c.EmitDelay(0.4);
  EXPECT_TRUE(AsmInstructions().empty());
  ASSERT_NE(Find(1022), nullptr) << MessageText();
  EXPECT_EQ(c.ErrorCount, 0);
}

TEST_F(DelayTest, DelayArgumentsInPrograms) {
  UseDevice("ATmega328P", 8);
  EXPECT_EQ(CompileProgram("program p\nmain:\n  Delay_us(1)\n  delay_ms(0)\nend.\n"), 0)
      << MessageText();
  EXPECT_EQ(c.UsesClock, 1);
  int ldi = 0, nop = 0;
  for (TinstMIR* i : AsmInstructions()) {
    ldi += i->Tag == iLDI;
    nop += i->Tag == iNOP;
  }
  EXPECT_EQ(ldi, 1);
  EXPECT_EQ(nop, 2);

  struct Bad {
    const char* call;
    int32_t number;
    const char* text;
  };
  const Bad bad[] = {
      {"Delay_ms(-1)", 305, ". Argument must be greater than or equal to 0."},
      {"Delay_us(4294967296)", 305, "4294967296"},
      {"Delay_us(v)", 304, "complex expression"},
      {"Delay_ms(1.5)", 304, "integral type"},
  };
  for (const Bad& b : bad) {
    CompileProgram(std::string("program p\ndim v as byte\nmain:\n  ") + b.call + "\nend.\n");
    const testing_support::Message* m = Find(b.number);
    ASSERT_NE(m, nullptr) << b.call << "\n" << MessageText();
    EXPECT_NE(m->Text.find(b.text), std::string::npos) << m->Text;
    EXPECT_EQ(m->Line, 4) << b.call;
  }
}

}  // namespace
}  // namespace test_delay
}  // namespace qb
