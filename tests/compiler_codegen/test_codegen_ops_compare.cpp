// Comparisons, tests and conditional jumps: the sequences for the cases
// that matter, and the relations executed in the simulator against the
// host's answer (all operand pairs of one byte, random ones of two and four).
#include <random>

#include "tests/compiler_codegen/exec_fixture.h"

namespace qb::test {
namespace test_codegen_ops_compare {
namespace {

constexpr uint8_t kRelations[] = {opEqual, opNotEqual, opGreater, opLess, opGreaterEqual, opLessEqual};

const char* Name(uint8_t relation) {
  static const char* names[] = {"=", "<>", ">", "<", ">=", "<="};
  return names[relation - opEqual];
}

bool Holds(uint8_t relation, int64_t x, int64_t y) {
  switch (relation) {
    case opEqual: return x == y;
    case opNotEqual: return x != y;
    case opGreater: return x > y;
    case opLess: return x < y;
    case opGreaterEqual: return x >= y;
    default: return x <= y;
  }
}

int64_t AsSigned(uint32_t v, int size) {
  const int shift = 64 - 8 * size;
  return static_cast<int64_t>(static_cast<uint64_t>(v) << shift) >> shift;
}

TEST_F(OpsTest, RelationSequences) {
  // Greater compares op2 with op1.
  EXPECT_EQ(If(opGreater, Reg(20, 1), Reg(21, 1)), (Lines{"cp r21, r20", "brcc L1", "jmp T", "L1:"}));
  // A constant from the high byte down: the flags of the first pair that differs.
  EXPECT_EQ(If(opLess, Reg(24, 2), Const(1000), wiWord),
            (Lines{"cpi r25, 0x03", "brne L1", "cpi r24, 0xE8", "L1:", "brcc L2", "jmp T", "L2:"}));
  EXPECT_EQ(Op(opEqual, Reg(16, 1), Reg(24, 2), Const(1000), wiWord),
            (Lines{"cpi r25, 0x03", "brne L1", "cpi r24, 0xE8", "L1:", "ldi r16, 0x00", "brne L2", "ldi r16, 0xFF",
                   "L2:"}));
  // Signed orders take the signed branches.
  EXPECT_EQ(If(opGreaterEqual, Reg(20, 2, tcInteger), Reg(22, 2, tcInteger), wiInteger),
            (Lines{"cp r20, r22", "cpc r21, r23", "brlt L1", "jmp T", "L1:"}));
  // A destination below R16 takes the value through R27.
  EXPECT_EQ(Op(opNotEqual, Reg(3, 1), Reg(20, 1), Reg(21, 1), wiByte),
            (Lines{"cp r20, r21", "ldi r27, 0x00", "breq L1", "ldi r27, 0xFF", "L1:", "mov r3, r27"}));
  // A shorter operand 2 is extended through R27 on the carry chain.
  EXPECT_EQ(If(opNotEqual, Reg(24, 2), Reg(18, 1), wiWord),
            (Lines{"cp r24, r18", "ldi r27, 0x00", "cpc r25, r27", "breq L1", "jmp T", "L1:"}));
}

TEST_F(OpsTest, BitTestsOfAnIf) {
  EXPECT_EQ(If(opAnd, Reg(5, 1), Const(16)), (Lines{"bst r5, 4", "brtc L1", "jmp T", "L1:"}));
  EXPECT_EQ(If(opAnd, Reg(18, 1), Const(16)), (Lines{"sbrc r18, 4", "jmp T"}));
  // Exclusive or tests for a clear bit; the mask selects the byte.
  EXPECT_EQ(If(opXor, Reg(18, 2), Const(0x400)), (Lines{"sbrs r19, 2", "jmp T"}));
  EXPECT_EQ(If(opXor, Reg(6, 1), Const(1)), (Lines{"bst r6, 0", "brts L1", "jmp T", "L1:"}));
  // A mask of more than one bit has no code: an internal error.
  EXPECT_THROW(If(opAnd, Reg(18, 1), Const(6)), TCodeGenError);
}

TEST_F(OpsTest, TestsOfAValue) {
  EXPECT_EQ(Op(opCheck, nullptr, Reg(24, 2), nullptr, wiWord), (Lines{"mov r27, r24", "or r27, r25"}));
  EXPECT_EQ(Op(opCheck, nullptr, Reg(16, 4), nullptr, wiLongWord),
            (Lines{"mov r27, r16", "or r27, r17", "or r27, r18", "or r27, r19"}));
  EXPECT_EQ(Op(opCheck, nullptr, Reg(16, 1), nullptr, wiByte), (Lines{"and r16, r16"}));
  EXPECT_TRUE(Gen->FlagsValid);
  Gen->FlagsValid = false;
  EXPECT_EQ(If(opNot, Ram(0x100, 1), nullptr, wiByte),
            (Lines{"lds r27, 0x0100", "and r27, r27", "brne L1", "jmp T", "L1:"}));
  EXPECT_EQ(If(opCopy, Reg(24, 2), nullptr, wiWord), (Lines{"mov r27, r24", "or r27, r25", "breq L1", "jmp T", "L1:"}));
}

TEST_F(OpsTest, FlagsOfTheInstructionBeforeAnIfAreReused) {
  TSymbol* r = Routine("f");
  TSymbol* x = Reg(16, 1);
  Begin(r);
  Assign(x, x, opSub, Const(1));
  TinstMIR* first = Add(ikCondJump);
  first->Operator = opCopy;
  first->Src1 = x;
  first->Target = Labels.NewLabel();
  Assign(x, x, opAnd, Const(7));
  TinstMIR* second = Add(ikCondJump);
  second->Operator = opCopy;
  second->Src1 = x;
  second->Target = first->Target;
  End(r);
  Generate();
  const Lines code = Instructions();
  const std::string text = Join(code);
  // After the subtract no test; after the and in place a TST.
  EXPECT_NE(text.find("subi r16, 0x01; breq .+4; jmp"), std::string::npos) << text;
  EXPECT_NE(text.find("andi r16, 0x07; and r16, r16; breq .+4; jmp"), std::string::npos) << text;
}

class CompareExec : public ExecTest {
 protected:
  // The program of one relation: R16 := 255 when it holds, else 0, as a
  // value or through an if.
  TProgram Relation(uint8_t relation, TSymbol* a, TSymbol* b, int width, bool asIf) {
    const size_t from = Image().Code.size();
    if (asIf) {
      const int32_t target = Labels.NewLabel();
      TinstMIR* i = Instr(ikCondJump, relation, nullptr, a, b, width);
      i->Target = target;
      Gen->GenIf(*i);
      Gen->Emit2(iLDI, TAVRCodeGen::RegOperand(16), TAVRCodeGen::ImmOperand(0));
      Break();
      Gen->PlaceLabel(target);
      Gen->Emit2(iLDI, TAVRCodeGen::RegOperand(16), TAVRCodeGen::ImmOperand(0xFF));
    } else {
      TinstMIR* i = Instr(ikAssign, relation, Reg(16, 1), a, b, width);
      (Gen.get()->*(Gen->OperationTable[relation]))(*i);
    }
    Break();
    return Encode(from);
  }
};

TEST_F(CompareExec, EveryByteRelationOnEveryOperandPair) {
  for (const bool isSigned : {false, true}) {
    const uint8_t type = isSigned ? tcShort : tcByte;
    for (const uint8_t relation : kRelations) {
      for (const bool asIf : {false, true}) {
        TMachine m(Relation(relation, Reg(20, 1, type), Reg(21, 1, type), isSigned ? wiShort : wiByte, asIf));
        int failures = 0;
        for (int x = 0; x < 256 && failures < 5; ++x) {
          for (int y = 0; y < 256 && failures < 5; ++y) {
            ASSERT_TRUE(m.Run({{20, x}, {21, y}}));
            const int64_t hx = isSigned ? static_cast<int8_t>(x) : x, hy = isSigned ? static_cast<int8_t>(y) : y;
            const int expected = Holds(relation, hx, hy) ? 0xFF : 0;
            if (m.R(16) != expected) {
              ++failures;
              ADD_FAILURE() << Name(relation) << (isSigned ? " signed" : " unsigned")
                            << (asIf ? " if " : " value ") << x << ", " << y;
            }
          }
        }
      }
    }
  }
}

TEST_F(CompareExec, EveryByteRelationWithEveryConstant) {
  for (const bool isSigned : {false, true}) {
    for (const uint8_t relation : kRelations) {
      for (int k = 0; k < 256; ++k) {
        const int64_t hk = isSigned ? static_cast<int8_t>(k) : k;
        TMachine m(Relation(relation, Reg(18, 1, isSigned ? tcShort : tcByte), Const(hk),
                            isSigned ? wiShort : wiByte, true));
        for (int x = 0; x < 256; ++x) {
          ASSERT_TRUE(m.Run({{18, x}}));
          const int64_t hx = isSigned ? static_cast<int8_t>(x) : x;
          ASSERT_EQ(m.R(16), Holds(relation, hx, hk) ? 0xFF : 0)
              << Name(relation) << (isSigned ? " signed " : " unsigned ") << x << ", constant " << hk;
        }
      }
    }
  }
}

TEST_F(CompareExec, RandomWordAndLongRelations) {
  std::mt19937 random(21);
  const uint32_t edges[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  struct Width {
    int size;
    int width;
    uint8_t type;
  } widths[] = {{2, wiWord, tcWord}, {2, wiInteger, tcInteger}, {4, wiLongWord, tcLongWord}, {4, wiLongInt, tcLongInt}};
  for (const Width& w : widths) {
    const bool isSigned = w.width >= wiShort;
    const uint32_t mask = w.size == 2 ? 0xFFFF : 0xFFFFFFFF;
    for (const uint8_t relation : kRelations) {
      for (const bool asIf : {false, true}) {
        // Registers below and above R16 for both operands.
        TMachine m(Relation(relation, Reg(4, w.size, w.type), Reg(20, w.size, w.type), w.width, asIf));
        for (int n = 0; n < 600; ++n) {
          const uint32_t x = (n < 169 ? edges[n % 13] : random()) & mask;
          const uint32_t y = (n < 169 ? edges[n / 13] : random()) & mask;
          auto data = Bytes(4, x, w.size);
          auto more = Bytes(20, y, w.size);
          data.insert(data.end(), more.begin(), more.end());
          ASSERT_TRUE(m.Run(data));
          const int64_t hx = isSigned ? AsSigned(x, w.size) : x, hy = isSigned ? AsSigned(y, w.size) : y;
          ASSERT_EQ(m.R(16), Holds(relation, hx, hy) ? 0xFF : 0)
              << Name(relation) << " width " << w.width << (asIf ? " if " : " value ") << x << ", " << y;
        }
      }
      // Against constants: every relation of the unsigned widths, equality
      // of the signed ones (the optimizer moves their ordered constants
      // into registers, but the code must hold anyway).
      for (int n = 0; n < 12; ++n) {
        const uint32_t k = (n < 6 ? edges[n * 2] : random()) & mask;
        const int64_t hk = isSigned ? AsSigned(k, w.size) : k;
        TMachine m(Relation(relation, Reg(22, w.size, w.type), Const(hk), w.width, true));
        for (int t = 0; t < 80; ++t) {
          uint32_t x = (t < 13 ? edges[t] : random()) & mask;
          if (t == 13) x = k;
          if (t == 14) x = (k + 1) & mask;
          if (t == 15) x = (k - 1) & mask;
          if (t == 16) x = k ^ 0x100;
          ASSERT_TRUE(m.Run(Bytes(22, x, w.size)));
          const int64_t hx = isSigned ? AsSigned(x, w.size) : x;
          ASSERT_EQ(m.R(16), Holds(relation, hx, hk) ? 0xFF : 0)
              << Name(relation) << " width " << w.width << " " << x << ", constant " << hk;
        }
      }
    }
  }
}

}  // namespace
}  // namespace test_codegen_ops_compare
}  // namespace qb::test
