// Generated frames executed: a main routine calls a routine with locals
// (one of them beyond the reach of LDD and STD) and a parameter; simavr runs
// the encoded records and the registers and the stack pointer afterwards
// show whether the frame was built, addressed and released as the caller
// expects.
#include "tests/compiler_codegen/codegen_fixture.h"

#ifdef QB_HAVE_SIMAVR
extern "C" {
#include <sim_avr.h>
}

namespace qb::test {
namespace test_codegen_core_run {
namespace {

class FrameRunTest : public CodegenTest {
 protected:
  // Inline assembly passes a ready record through the generator.
  void Asm(uint8_t instruction, TAvrOperand a = {}, TAvrOperand b = {}) {
    TinstMIR* i = Add(ikAsm);
    i->Tag = instruction;
    i->Width = rkInstruction;
    TAsmOperandRec ra{a.Value, nullptr, a.Offset, a.Kind, 1, 0};
    TAsmOperandRec rb{b.Value, nullptr, b.Offset, b.Kind, 1, 0};
    i->AsmOperands = std::make_shared<TMIRAsmOpnds>(ra, rb);
  }
};

TEST_F(FrameRunTest, CalledRoutineUsesItsFrameAndRestoresTheCaller) {
  TSymbol* main = Routine("main");
  TSymbol* f = Routine("f");
  TSymbol* big = Local(f, "big", 100, tcArray);
  TSymbol* a = Local(f, "a", 2);  // at Y+100: through Z
  TSymbol* b = Local(f, "b", 1);
  TSymbol* p = Param(f, "p", 1);

  // Labels in the order the generator makes them: main's end label, main,
  // end_loop, f's end label, then f.
  const int32_t fLabel = 4;
  Begin(main);
  Assign(Reg(28, 2), Const(0x1234));  // the caller's Y
  Asm(iLDI, TAVRCodeGen::RegOperand(27), TAVRCodeGen::ImmOperand(7));
  Asm(iPUSH, TAVRCodeGen::RegOperand(27));  // the argument
  Asm(iCALL, TAvrOperand{fLabel, 0, okLabel});
  Asm(iPOP, TAVRCodeGen::RegOperand(27));  // released by the caller
  End(main);
  Begin(f);
  Assign(Reg(24, 1), p);
  Assign(a, Reg(24, 1));      // widened in place: the high byte 0
  Assign(b, Const(0x5A));
  Assign(Reg(22, 2), a);
  Assign(Reg(21, 1), b);
  End(f);
  Generate();
  ASSERT_EQ(Labels.Strings(fLabel), "_f");
  EXPECT_EQ(big->FrameOffset, 0);
  EXPECT_EQ(a->FrameOffset, 100);
  EXPECT_EQ(p->FrameOffset, 103 + 4);

  // The linker's part: the top of RAM into the main routine's first two
  // constants.
  int patched = 0;
  for (auto& r : Image().Code) {
    if (r->Kind == rkInstruction && r->Instruction == iLDI && patched < 2) r->Value2 = patched++ == 0 ? 0xFF : 0x08;
  }
  TProgram program = Encode();
  const int64_t endLoop = program.Resolve.LabelOffset(2) * 2;
  ASSERT_EQ(Labels.Strings(2), "L__main_end_loop");

  avr_t* avr = avr_make_mcu_by_name("atmega328p");
  ASSERT_NE(avr, nullptr);
  avr_init(avr);
  avr_loadcode(avr, program.Bytes.data(), static_cast<uint32_t>(program.Bytes.size()), 0);
  // Fill the RAM the frame lies in, so that a read of a byte never
  // written shows.
  for (uint32_t at = 0x100; at <= avr->ramend; ++at) avr->data[at] = 0xEE;
  for (int step = 0; step < 10000 && avr->pc != endLoop; ++step) {
    const int state = avr_run(avr);
    ASSERT_TRUE(state == cpu_Running || state == cpu_Sleeping) << "simavr state " << state;
  }
  EXPECT_EQ(avr->pc, endLoop);
  EXPECT_EQ(avr->data[22], 7);  // p, through a
  EXPECT_EQ(avr->data[23], 0);
  EXPECT_EQ(avr->data[21], 0x5A);
  EXPECT_EQ(avr->data[28], 0x34);  // the caller's Y
  EXPECT_EQ(avr->data[29], 0x12);
  EXPECT_EQ(avr->data[0x5D] | (avr->data[0x5E] << 8), 0x08FF);  // SP back at the top
  avr_terminate(avr);
  std::free(avr);
}

}  // namespace
}  // namespace test_codegen_core_run
}  // namespace qb::test
#endif
