// Calls and stack operations, multiply, divide and modulo, floating point:
// the run-time routines called by name, the register interface set up for
// them, and argument loads executed for the placements where a careless
// order overwrites an operand before it is read.
#include <random>
#include <set>

#include "tests/compiler_codegen/exec_fixture.h"

namespace qb::test {
namespace test_codegen_ops_calls {
namespace {

class RuntimeTest : public ExecTest {
 protected:
  // Names in the order the generator asked for them, repeats included. The listings show each call
  // as "call 0", so this is what tells one routine from another.
  std::vector<std::string> Called;
  // Names for which the lookup answers null, as if the routine did not exist.
  std::set<std::string> Missing;
  // One symbol per name, so repeated requests for a routine get the same one.
  std::map<std::string, TSymbol*> Routines;

  void SetUp() override {
    ExecTest::SetUp();
    Resolve();
  }
  // Installs the lookup on the current generator. The name is recorded before Missing is
  // consulted, so a routine that cannot be found still shows up in Called.
  void Resolve() {
    Gen->AddCallee = [this](TSymbol*, std::string_view name) -> TSymbol* {
      Called.emplace_back(name);
      if (Missing.count(std::string(name))) return nullptr;
      // The reference points into the map, so a symbol made on the next line is stored for later
      // requests.
      TSymbol*& r = Routines[std::string(name)];
      if (r == nullptr) r = Routine(std::string(name));
      return r;
    };
  }
  // The lookup is installed again after the generator has been made for the new device. Called
  // keeps its earlier entries, so a test that compares the whole list clears it first.
  void Device(const std::string& name) {
    MakeGenerator(name);
    Resolve();
  }
};

TEST_F(RuntimeTest, MultiplyOnDevicesWithAndWithoutTheMultiplier) {
  // MUL, then the product from R0:R1 (MOVW on an even destination).
  EXPECT_EQ(Op(opMul, Reg(24, 2), Reg(20, 1), Reg(21, 1), wiByte), (Lines{"mul r20, r21", "movw r24, r0"}));
  // MOVW copies only pairs that start at an even register, so a product going to R17:R18 takes two
  // single moves.
  EXPECT_EQ(Op(opMul, Reg(17, 2), Reg(20, 1), Reg(21, 1), wiByte), (Lines{"mul r20, r21", "mov r17, r0", "mov r18, r1"}));
  // Operands already crossed in R20 and R16 are exchanged: no load.
  EXPECT_EQ(Op(opMul, Reg(16, 2), Reg(20, 2), Reg(16, 2)), (Lines{"call 0"}));
  EXPECT_EQ(Called.back(), "_HWMul_16x16");
  EXPECT_EQ(Op(opMul, Reg(16, 4), Reg(16, 4), Reg(20, 4)), (Lines{"call 0"}));
  EXPECT_EQ(Called.back(), "_HWMul_32x32");

  // This device has no MUL instruction, so even a product of two bytes becomes a call.
  Device("ATtiny85");
  Called.clear();
  // The routine takes its operands in R16 and R20. The order of factors does not matter, so R20
  // stays where it is and only R21 is moved.
  EXPECT_EQ(Op(opMul, Reg(16, 1), Reg(20, 1), Reg(21, 1), wiByte), (Lines{"mov r16, r21", "call 0"}));
  // Into two bytes: both operands widened for the 16-bit routine.
  EXPECT_EQ(Op(opMul, Reg(16, 2), Reg(20, 1), Reg(21, 1), wiByte),
            (Lines{"mov r16, r21", "ldi r17, 0x00", "ldi r21, 0x00", "call 0"}));
  EXPECT_EQ(Op(opMul, Reg(16, 2), Reg(16, 2), Reg(20, 2)), (Lines{"call 0"}));
  EXPECT_EQ(Op(opMul, Reg(16, 4), Reg(16, 4), Reg(20, 4)), (Lines{"call 0"}));
  EXPECT_EQ(Op(opMul, Reg(16, 4), Reg(16, 4), Reg(20, 4), wiFloat), (Lines{"call 0"}));
  // The first _Mul_16x16 comes from the two widened bytes, the second from the real two-byte
  // operands.
  EXPECT_EQ(Called, (std::vector<std::string>{"_Mul_8x8_U", "_Mul_16x16", "_Mul_16x16", "_Mul_32x32", "_float_fpmul1"}));
}

// Quotient and remainder come from the same routine, and only the registers read after the call
// differ. Operands and destination already sit in R16 and R20 upwards, so apart from the widening
// of shorts the only extra code is the move of the result.
TEST_F(RuntimeTest, DivisionResultsMoveFromTheRoutinesRegisters) {
  struct Case {
    uint8_t op;
    int size;
    uint8_t type;
    const char* routine;
    // The order matters where source and destination overlap: for the signed four-byte quotient,
    // R18:R19 must be copied to R16:R17 before R20:R21 overwrites it.
    Lines moves;
  } cases[] = {
      {opDiv, 1, tcByte, "_Div_8x8_U", {}},
      {opMod, 1, tcByte, "_Div_8x8_U", {"mov r16, r25"}},
      {opDiv, 2, tcWord, "_Div_16x16_U", {"movw r16, r24"}},
      {opMod, 2, tcWord, "_Div_16x16_U", {"movw r16, r26"}},
      {opDiv, 4, tcLongWord, "_Div_32x32_U", {"movw r16, r22", "movw r18, r24"}},
      {opMod, 4, tcLongWord, "_Div_32x32_U", {"movw r16, r26", "movw r18, r30"}},
      {opDiv, 1, tcShort, "_Div_16x16_S", {"mov r16, r22"}},
      {opMod, 1, tcShort, "_Div_16x16_S", {"mov r16, r24"}},
      {opDiv, 2, tcInteger, "_Div_16x16_S", {"movw r16, r22"}},
      {opMod, 2, tcInteger, "_Div_16x16_S", {"movw r16, r24"}},
      {opDiv, 4, tcLongInt, "_Div_32x32_S", {"movw r16, r18", "movw r18, r20"}},
      {opMod, 4, tcLongInt, "_Div_32x32_S", {"movw r16, r22", "movw r18, r24"}},
      {opDiv, 4, tcFloat, "_float_fpdiv1", {}},
  };
  for (const Case& c : cases) {
    Called.clear();
    // Used only in the failure message: the width the routine works at, which is 2 for a one-byte
    // short.
    const int n = c.type == tcShort ? 2 : c.size;
    Lines expected;
    if (c.type == tcShort) {
      // Short operands are divided as integers.
      expected = {"ldi r17, 0x00", "sbrc r16, 7", "ldi r17, 0xFF", "ldi r21, 0x00", "sbrc r20, 7", "ldi r21, 0xFF"};
    }
    // The full listing is the widening, if there is any, then the call, then the moves of this
    // case.
    expected.push_back("call 0");
    expected.insert(expected.end(), c.moves.begin(), c.moves.end());
    EXPECT_EQ(Op(c.op, Reg(16, c.size, c.type), Reg(16, c.size, c.type), Reg(20, c.size, c.type)), expected)
        << c.routine << " " << int(c.op) << " " << n;
    EXPECT_EQ(Called, (std::vector<std::string>{c.routine}));
  }
}

TEST_F(RuntimeTest, AMissingRoutineIsNamedAndNotCalled) {
  Missing = {"_Div_16x16_U"};
  // Only the call itself is left out: the load of operand 1 and the move of the result from R24
  // are still emitted.
  EXPECT_EQ(Op(opDiv, Reg(16, 2), Reg(18, 2), Reg(20, 2)), (Lines{"movw r16, r18", "movw r16, r24"}));
  EXPECT_EQ(Called, (std::vector<std::string>{"_Div_16x16_U"}));
}

// The operand loads of a run-time call, executed: whatever the registers of
// the operands, R16.. ends up with operand 1 and R20.. with operand 2.
TEST_F(RuntimeTest, ArgumentLoadsReadEveryOperandBeforeOverwritingIt) {
  // n is the width in bytes that the routine expects, and a smaller operand is widened to it.
  // swappable selects the loader that may leave the two operands exchanged.
  struct Placement {
    int n;
    int reg1, size1;
    uint8_t type1;
    int reg2, size2;
    uint8_t type2;
    bool swappable;
  } placements[] = {
      {2, 20, 2, tcWord, 16, 2, tcWord, false},      // crossed
      {2, 18, 2, tcWord, 16, 2, tcWord, false},      // operand 1 in R16-R23 over operand 2 in R16-R19
      {4, 22, 4, tcLongWord, 18, 4, tcLongWord, false},  // crossed, four bytes
      {4, 20, 4, tcLongWord, 16, 4, tcLongWord, false},
      {4, 18, 4, tcLongWord, 22, 4, tcLongWord, false},
      {2, 17, 1, tcShort, 16, 1, tcShort, false},    // short operands widened
      {2, 19, 1, tcShort, 20, 1, tcShort, false},
      {2, 24, 2, tcWord, 16, 2, tcWord, false},
      {2, 4, 2, tcInteger, 18, 2, tcInteger, false},
      {1, 16, 1, tcByte, 16, 1, tcByte, false},      // the same register twice
      {4, 14, 4, tcLongWord, 18, 4, tcLongWord, true},
      {4, 21, 4, tcLongWord, 17, 4, tcLongWord, true},
      {2, 20, 2, tcWord, 16, 2, tcWord, true},
  };
  std::mt19937 random(109);
  for (const Placement& p : placements) {
    const size_t from = Image().Code.size();
    TinstMIR* i = Instr(ikAssign, opDiv, Reg(16, p.n), Reg(p.reg1, p.size1, p.type1), Reg(p.reg2, p.size2, p.type2), 0);
    if (p.swappable) {
      Gen->LoadRuntimeArgsSwappable(p.n, *i);
    } else {
      Gen->LoadRuntimeArgs(p.n, *i);
    }
    Break();
    TMachine m(Encode(from));
    for (int t = 0; t < 20; ++t) {
      std::vector<std::pair<int, int>> data;
      // The list starts with R2, so register r is found at index r - 2, which value() relies on.
      for (int r = 2; r < 26; ++r) data.emplace_back(r, random() & 0xFF);
      // These two bytes set the stack pointer to 0x08FF, so a load sequence that uses the stack
      // has room. They follow the registers in the list so that the register indexes do not shift.
      data.emplace_back(0x5D, 0xFF);
      data.emplace_back(0x5E, 0x08);
      ASSERT_TRUE(m.Run(data));
      // Computes from the initial data what an operand should be after widening, with the lowest
      // register as the lowest byte. A short 0xFD with n = 2 has bit 7 set, becomes 0xFFFFFFFD and
      // is masked to 0xFFFD.
      auto value = [&](int reg, int size, uint8_t type) {
        uint32_t v = 0;
        for (int k = size - 1; k >= 0; --k) v = v << 8 | data[static_cast<size_t>(reg + k - 2)].second;
        if (IsSignedTypeCode(type) && size < p.n && (v >> (8 * size - 1)) != 0) v |= ~0u << (8 * size);
        // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined.
        return p.n == 4 ? v : v & ((1u << (8 * p.n)) - 1);
      };
      uint32_t a = value(p.reg1, p.size1, p.type1), b = value(p.reg2, p.size2, p.type2);
      const uint32_t r16 = m.Value(16, p.n), r20 = m.Value(20, p.n);
      // An exchange is accepted only as a whole: both registers must hold the other operand, so
      // one value loaded twice still fails unless the operands are equal.
      if (p.swappable && r16 == b && r20 == a) std::swap(a, b);
      ASSERT_EQ(r16, a) << "operand 1 in R" << p.reg1 << ", operand 2 in R" << p.reg2;
      ASSERT_EQ(r20, b) << "operand 1 in R" << p.reg1 << ", operand 2 in R" << p.reg2;
    }
  }
}

TEST_F(RuntimeTest, FloatingPointAndConversions) {
  TSymbol* f16 = Reg(16, 4, tcFloat);
  TSymbol* f20 = Reg(20, 4, tcFloat);
  // The operands are crossed, but a sum does not depend on their order, so no moves are needed.
  EXPECT_EQ(Op(opAdd, f16, f20, f16, wiFloat), (Lines{"call 0"}));
  EXPECT_EQ(Op(opSub, f16, f16, f20, wiFloat), (Lines{"call 0"}));
  EXPECT_EQ(Called, (std::vector<std::string>{"_float_fpadd1", "_float_fpsub1"}));
  // Relations answer in R0.
  Called.clear();
  // A nonzero R0 means the relation holds. BREQ reaches only about 64 words, so it steps over a
  // JMP instead of branching to the target itself.
  EXPECT_EQ(If(opLess, f16, f20, wiFloat), (Lines{"call 0", "or r0, r0", "breq L1", "jmp T", "L1:"}));
  // Crossed operands: the mirrored relation, no moves.
  EXPECT_EQ(If(opGreater, f20, f16, wiFloat), (Lines{"call 0", "or r0, r0", "breq L1", "jmp T", "L1:"}));
  // A relation's value goes through R16, where a routine's result is
  // taken from.
  EXPECT_EQ(Op(opGreaterEqual, Reg(24, 1), f16, f20, wiFloat),
            (Lines{"call 0", "or r0, r0", "ldi r16, 0x00", "breq L1", "ldi r16, 0xFF", "L1:", "mov r24, r16"}));
  // The second entry is the mirrored case: R20 > R16 is asked as R16 < R20, so both conditions use
  // the same routine.
  EXPECT_EQ(Called, (std::vector<std::string>{"_float_op_less", "_float_op_less", "_float_op_gequ"}));
  // A short value is widened with its sign before the conversion.
  Called.clear();
  // The sign is tested in R24, the original byte. R17 becomes 0x00 or 0xFF and is copied upwards,
  // so -3 arrives as 0xFFFFFFFD.
  EXPECT_EQ(Op(opTypeCast, f16, Reg(24, 1, tcShort)),
            (Lines{"mov r16, r24", "ldi r17, 0x00", "sbrc r24, 7", "ldi r17, 0xFF", "mov r18, r17", "mov r19, r17", "call 0"}));
  EXPECT_EQ(Op(opTypeCast, f16, Reg(24, 2, tcWord)), (Lines{"movw r16, r24", "ldi r18, 0x00", "mov r19, r18", "call 0"}));
  EXPECT_EQ(Op(opTypeCast, Reg(16, 2, tcInteger), f20), (Lines{"movw r16, r20", "movw r18, r22", "call 0"}));
  EXPECT_EQ(Called, (std::vector<std::string>{"_float_slong2fp", "_float_ulong2fp", "_float_fpint"}));
}

TEST_F(RuntimeTest, CallsReleaseTheirArgumentBytes) {
  TSymbol* callee = Routine("g");
  TSymbol* p1 = Param(callee, "a", 2, tcWord);
  Param(callee, "b", 1, tcShort);
  callee->BaseType = Pool.NewSymbol();
  callee->BaseType->SetTypeCode(tcInteger);
  auto push = [&](TSymbol* param, TSymbol* value) {
    TinstMIR* i = Instr(ikAssign, opPush, param, value, nullptr, 0);
    // The tag ties a push to its call; the call below carries the same number.
    i->Tag = 7;
    const size_t from = Image().Code.size();
    Gen->GenPush(*i);
    return Instructions(from);
  };
  // A word from a one-byte unsigned register: a zero byte first.
  EXPECT_EQ(push(p1, Reg(18, 1)), (Lines{"ldi r27, 0x00", "push r27", "push r18"}));
  // The parameter is one byte wide, so -3 is pushed as the single byte 0xFD.
  EXPECT_EQ(push((*callee->Routine->Params)[1], Const(-3)), (Lines{"ldi r27, 0xFD", "push r27"}));
  const size_t from = Image().Code.size();
  TinstMIR* call = Instr(ikCall, opNone, nullptr, callee, nullptr, 0);
  call->Tag = 7;
  Gen->GenCall(*call);
  // The two parameters take 2 + 1 bytes, which is the 3 added to SP after the call. The transcript
  // also lists the two records that follow the call and are not instructions; they are examined
  // below at from + 1 and from + 2.
  EXPECT_EQ(Transcript(from), (Lines{"call 0", "kind 12", "kind 12", "in r26, 0x3d", "in r27, 0x3e", "adiw r26, 0x03",
                                     "out 0x3d, r26", "out 0x3e, r27"}));
  // The signature: result integer (4), word (1), short (3), data space (3).
  const TCodeStruct& header = *Image().Code[from + 1];
  const TCodeStruct& data = *Image().Code[from + 2];
  EXPECT_EQ(header.Value2, 4);
  EXPECT_EQ(data.Instruction, 4);
  EXPECT_EQ(data.OperandKinds, 1);
  EXPECT_EQ(data.FileIndex, 3 | 3 << 8);
  EXPECT_EQ(Called, (std::vector<std::string>{"_g"}));

  // Without parameters, SP stays.
  TSymbol* bare = Routine("h");
  // Two bytes are pushed under the same tag, yet nothing is released: the count follows the
  // parameters of the callee, not the pushes.
  TinstMIR* push2 = Instr(ikAssign, opPush, p1, Reg(18, 2), nullptr, 0);
  push2->Tag = 8;
  Gen->GenPush(*push2);
  const size_t from2 = Image().Code.size();
  TinstMIR* call2 = Instr(ikCall, opNone, nullptr, bare, nullptr, 0);
  call2->Tag = 8;
  Gen->GenCall(*call2);
  EXPECT_EQ(Instructions(from2), (Lines{"call 0"}));
}

TEST_F(RuntimeTest, PushesOfConstantsAndRecords) {
  // The size of the slot decides how many bytes are pushed, whatever the value is.
  auto push = [&](int32_t size, TSymbol* value) {
    TSymbol* slot = NewVar("arg", size, tcNone);
    TinstMIR* i = Instr(ikAssign, opPush, slot, value, nullptr, 0);
    const size_t from = Image().Code.size();
    Gen->GenPush(*i);
    return Normalised(Transcript(from));
  };
  // R27 is loaded once for equal bytes.
  EXPECT_EQ(push(2, Const(0x0101)), (Lines{"ldi r27, 0x01", "push r27", "push r27"}));
  // The copy runs downwards from the end of the record, so its bytes lie in ascending order on the
  // stack. Subtracting 0xFED4 adds 300 to Z, and R26:R27 counts from 0x012C, which is 300 again.
  TSymbol* record = Ram(0x200, 300, tcRecord);
  record->Referent = Gen->SymZ;
  EXPECT_EQ(push(300, record),
            (Lines{"subi r30, 0xD4", "sbci r31, 0xFE", "ldi r26, 0x2C", "ldi r27, 0x01", "L1:", "ld r0, -Z", "push r0",
                   "sbiw r26, 0x01", "brne L1"}));
  // For 256 bytes one counter register is enough: it starts at 0, the first DEC wraps it to 255,
  // and it reaches 0 again after 256 passes.
  TSymbol* small = Ram(0x200, 256, tcRecord);
  small->Referent = Gen->SymZ;
  EXPECT_EQ(push(256, small),
            (Lines{"subi r30, 0x00", "sbci r31, 0xFF", "ldi r27, 0x00", "L1:", "ld r0, -Z", "push r0", "dec r27", "brne L1"}));
}

TEST_F(RuntimeTest, APopPushedAgainIsRemovedWithThePush) {
  TSymbol* r = Routine("f");
  TSymbol* x = Reg(20, 1);
  Begin(r);
  TinstMIR* pop = Add(ikPop);
  pop->Dest = x;
  // The first pop, the push and the last pop carry the same width mark. Popping R20 and pushing it
  // straight back leaves the stack as it was, so the first two can go and the last pop takes the
  // value.
  pop->Width = kScratchSaveWidth;
  TinstMIR* push = Assign(NewVar("save", 1, tcByte), x, opPush);
  push->Width = kScratchSaveWidth;
  Assign(Reg(22, 1), Reg(23, 1));
  TinstMIR* restore = Add(ikPop);
  restore->Dest = x;
  restore->Width = kScratchSaveWidth;
  End(r);
  Generate();
  const std::string text = Join(Instructions());
  EXPECT_EQ(text.find("push r20"), std::string::npos) << text;
  EXPECT_NE(text.find("mov r22, r23; pop r20"), std::string::npos) << text;
  // The first and the last match are at the same place, so exactly one pop of R20 is left.
  EXPECT_EQ(text.find("pop r20"), text.rfind("pop r20")) << text;
}

// ICALL takes its target from Z, so the pointer is copied to R30:R31 first. No routine is looked
// up by name, which is why Called stays empty.
TEST_F(RuntimeTest, CallThroughARoutinePointer) {
  TSymbol* pointer = Reg(18, 2, tcPointer);
  TinstMIR* call = Instr(ikCall, opNone, nullptr, pointer, nullptr, 0);
  const size_t from = Image().Code.size();
  Gen->GenCall(*call);
  EXPECT_EQ(Instructions(from), (Lines{"movw r30, r18", "icall"}));
  EXPECT_TRUE(Called.empty());
}

TEST_F(RuntimeTest, InitialValuesByMovesOrByOneBlockCopy) {
  TSymbol* r = Routine("main");
  auto init = [&](TSymbol* v, int64_t value) {
    TinstMIR* i = Add(ikInitialise);
    i->Dest = v;
    i->Src1 = Const(value);
  };
  Begin(r);
  // These three variables follow each other in RAM, 4 + 2 + 1 bytes from 0x100 to 0x106. Each is
  // stored low byte first, so 0x04 goes to 0x0100.
  init(Ram(0x100, 4), 0x01020304);
  init(Ram(0x104, 2), 0x0506);
  init(Ram(0x106, 1), 7);
  // This move separates the two groups of initial values, so each is handled on its own.
  Assign(Reg(16, 1), Reg(17, 1));
  TSymbol* image = Global("image", 8, 0x400);
  image->SetKind(skConstant);
  image->Space = spCode;
  // The first entry of the second group has the flash image as its source instead of a constant.
  // The entry after it adds four bytes at 0x204, which brings the block to the length of 8 loaded
  // into R24:R25.
  TinstMIR* big = Add(ikInitialise);
  big->Dest = Ram(0x200, 4);
  big->Src1 = image;
  init(Ram(0x204, 4), 1);
  End(r);
  Generate();
  const std::string text = Join(Instructions());
  // Seven bytes: moves through R27.
  EXPECT_NE(text.find("ldi r27, 0x04; sts 0x0100, r27; ldi r27, 0x03; sts 0x0101, r27; ldi r27, 0x02; sts 0x0102, r27; "
                      "ldi r27, 0x01; sts 0x0103, r27; ldi r27, 0x06; sts 0x0104, r27; ldi r27, 0x05; sts 0x0105, r27; "
                      "ldi r27, 0x07; sts 0x0106, r27; mov r16, r17"),
            std::string::npos)
      << text;
  // Eight bytes: Z the flash image, X the first variable, R24:R25 the length.
  EXPECT_NE(text.find("ldi r30, 0x00; ldi r31, 0x04; ldi r26, 0x00; ldi r27, 0x02; ldi r24, 0x08; ldi r25, 0x00; call 0"),
            std::string::npos)
      << text;
  EXPECT_EQ(Called.back(), "___CC2DW");
}

}  // namespace
}  // namespace test_codegen_ops_calls
}  // namespace qb::test
