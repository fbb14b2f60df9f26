// Add, subtract, logic, complement, logical not and shifts: the sequences
// each handler gives for register, constant and memory operands.
#include <random>

#include "tests/compiler_codegen/exec_fixture.h"

namespace qb::test {
namespace test_codegen_ops_arith {
namespace {

TEST_F(OpsTest, AddAndSubtractSequences) {
  // Constants 0-63 on the pairs with ADIW, every other constant as a
  // subtract of its negation.
  TSymbol* w24 = Reg(24, 2);
  TSymbol* w16 = Reg(16, 2);
  EXPECT_EQ(Op(opAdd, w24, w24, Const(1)), (Lines{"adiw r24, 0x01"}));
  EXPECT_EQ(Op(opAdd, w16, w16, Const(1)), (Lines{"subi r16, 0xFF", "sbci r17, 0xFF"}));
  EXPECT_EQ(Op(opAdd, w24, w24, Const(64)), (Lines{"subi r24, 0xC0", "sbci r25, 0xFF"}));
  EXPECT_EQ(Op(opSub, w24, w24, Const(5)), (Lines{"sbiw r24, 0x05"}));
  // Below R16 a constant byte goes through R27.
  TSymbol* b5 = Reg(5, 1);
  EXPECT_EQ(Op(opAdd, b5, b5, Const(3)), (Lines{"ldi r27, 0xFD", "sub r5, r27"}));
  // The subtrahend is the destination: it is copied to R0:R1 first.
  TSymbol* w20 = Reg(20, 2);
  EXPECT_EQ(Op(opSub, w20, Reg(22, 2), w20), (Lines{"movw r0, r20", "movw r20, r22", "sub r20, r0", "sbc r21, r1"}));
  // Register operands along the carry chain; a shorter operand's extension
  // through R27.
  EXPECT_EQ(Op(opAdd, w24, Reg(18, 2), Reg(20, 2)), (Lines{"movw r24, r18", "add r24, r20", "adc r25, r21"}));
  EXPECT_EQ(Op(opAdd, w24, w24, Reg(18, 1, tcShort)),
            (Lines{"ldi r27, 0x00", "sbrc r18, 7", "ldi r27, 0xFF", "add r24, r18", "adc r25, r27"}));
  // Add commutes: an operand already in the destination is not moved.
  EXPECT_EQ(Op(opAdd, w24, Reg(18, 2), w24), (Lines{"add r24, r18", "adc r25, r19"}));
  TSymbol* l16 = Reg(16, 4, tcLongInt);
  EXPECT_EQ(Op(opAdd, l16, l16, Reg(20, 4, tcLongInt)),
            (Lines{"add r16, r20", "adc r17, r21", "adc r18, r22", "adc r19, r23"}));
  EXPECT_EQ(Op(opSub, l16, l16, Const(1)), (Lines{"subi r16, 0x01", "sbci r17, 0x00", "sbci r18, 0x00", "sbci r19, 0x00"}));
}

TEST_F(OpsTest, ConstantSubtrahendBelowR16GoesThroughR27) {
  TSymbol* w4 = Reg(4, 2);
  EXPECT_EQ(Op(opSub, w4, w4, Const(0x1234)), (Lines{"ldi r27, 0x34", "sub r4, r27", "ldi r27, 0x12", "sbc r5, r27"}));
  TSymbol* l8 = Reg(8, 4);
  EXPECT_EQ(Op(opSub, l8, l8, Const(0x12345678)),
            (Lines{"ldi r27, 0x78", "sub r8, r27", "ldi r27, 0x56", "sbc r9, r27", "ldi r27, 0x34", "sbc r10, r27",
                   "ldi r27, 0x12", "sbc r11, r27"}));
  // An add of a constant to R0-R15 is the same subtract.
  EXPECT_EQ(Op(opAdd, l8, l8, Const(1)),
            (Lines{"ldi r27, 0xFF", "sub r8, r27", "ldi r27, 0xFF", "sbc r9, r27", "ldi r27, 0xFF", "sbc r10, r27",
                   "ldi r27, 0xFF", "sbc r11, r27"}));
}

TEST_F(OpsTest, LongSubtractWithTheDestinationAsSubtrahend) {
  // R16..R19 := R20..R23 - R16..R19: the subtrahend travels through R0:R1
  // two bytes at a time.
  TSymbol* d = Reg(16, 4);
  EXPECT_EQ(Op(opSub, d, Reg(20, 4), d),
            (Lines{"movw r0, r16", "movw r16, r20", "sub r16, r0", "sbc r17, r1", "movw r0, r18", "movw r18, r22",
                   "sbc r18, r0", "sbc r19, r1"}));
}

TEST_F(OpsTest, SubtractFromMemoryOperands) {
  TSymbol* w24 = Reg(24, 2);
  EXPECT_EQ(Op(opSub, w24, w24, Ram(0x100, 2)), (Lines{"lds r0, 0x0100", "lds r1, 0x0101", "sub r24, r0", "sbc r25, r1"}));
  TSymbol* l16 = Reg(16, 4);
  EXPECT_EQ(Op(opSub, l16, l16, Ram(0x100, 4)),
            (Lines{"lds r0, 0x0100", "sub r16, r0", "lds r0, 0x0101", "sbc r17, r0", "lds r0, 0x0102", "sbc r18, r0",
                   "lds r0, 0x0103", "sbc r19, r0"}));
}

TEST_F(OpsTest, LogicSequences) {
  TSymbol* w24 = Reg(24, 2);
  // A one-byte unsigned operand: the high byte is and-ed with 0.
  EXPECT_EQ(Op(opAnd, w24, w24, Reg(18, 1)), (Lines{"and r24, r18", "andi r25, 0x00"}));
  EXPECT_EQ(Op(opOr, w24, w24, Reg(18, 1, tcShort)),
            (Lines{"or r24, r18", "ldi r27, 0x00", "sbrc r18, 7", "ldi r27, 0xFF", "or r25, r27"}));
  // Exclusive or has no immediate form.
  TSymbol* b16 = Reg(16, 1);
  EXPECT_EQ(Op(opXor, b16, b16, Const(0x0F)), (Lines{"ldi r27, 0x0F", "eor r16, r27"}));
  EXPECT_EQ(Op(opAnd, b16, Const(0x0F), b16), (Lines{"andi r16, 0x0F"}));
  EXPECT_EQ(Op(opOr, Reg(4, 2), Reg(4, 2), Const(0x0180)), (Lines{"ldi r27, 0x80", "or r4, r27", "ldi r27, 0x01", "or r5, r27"}));
  EXPECT_EQ(Op(opOr, Reg(20, 4), Reg(16, 4), Reg(24, 4)),
            (Lines{"movw r20, r16", "movw r22, r18", "or r20, r24", "or r21, r25", "or r22, r26", "or r23, r27"}));
  // Complement: every byte of the destination.
  EXPECT_EQ(Op(opBitNot, w24, Reg(18, 2)), (Lines{"movw r24, r18", "com r24", "com r25"}));
  EXPECT_EQ(Op(opBitNot, b16, b16), (Lines{"com r16"}));
}

TEST_F(OpsTest, AWordOperationIntoALongWordExtendsByItsOwnSignedness) {
  // The result of a word operation is extended with zeros, of an integer
  // operation with its sign.
  TSymbol* d = Reg(16, 4);
  EXPECT_EQ(Op(opAnd, d, Reg(20, 2), Reg(22, 2), wiWord),
            (Lines{"movw r16, r20", "and r16, r22", "and r17, r23", "ldi r18, 0x00", "mov r19, r18"}));
  EXPECT_EQ(Op(opAnd, d, Reg(20, 2, tcInteger), Reg(22, 2, tcInteger), wiInteger),
            (Lines{"movw r16, r20", "and r16, r22", "and r17, r23", "ldi r18, 0x00", "sbrc r17, 7", "ldi r18, 0xFF",
                   "mov r19, r18"}));
}

TEST_F(OpsTest, LogicalNot) {
  // 255 when the value is zero, else 0.
  EXPECT_EQ(Op(opNot, Reg(16, 1), Reg(24, 2)),
            (Lines{"mov r27, r24", "or r27, r25", "ldi r16, 0x00", "brne L1", "ldi r16, 0xFF", "L1:"}));
  EXPECT_EQ(Op(opNot, Reg(4, 1), Reg(20, 1)),
            (Lines{"and r20, r20", "ldi r27, 0x00", "brne L1", "ldi r27, 0xFF", "L1:", "mov r4, r27"}));
  // A bit: 1 when it is clear.
  TSymbol* bit = Reg(18, 1);
  bit->SetTypeCode(tcSBit);
  bit->BitPos = 3;
  EXPECT_EQ(Op(opNot, Reg(16, 1), bit, nullptr, wiByte), (Lines{"eor r16, r16", "sbrs r18, 3", "inc r16"}));
}

TEST_F(OpsTest, ShiftSequences) {
  TSymbol* w24 = Reg(24, 2);
  TSymbol* b24 = Reg(24, 1);
  // Whole bytes.
  EXPECT_EQ(Op(opShl, w24, w24, Const(8)), (Lines{"mov r25, r24", "eor r24, r24"}));
  EXPECT_EQ(Op(opShr, Reg(16, 4, tcLongInt), Reg(20, 4, tcLongInt), Const(24)),
            (Lines{"mov r16, r23", "ldi r17, 0x00", "sbrc r16, 7", "ldi r17, 0xFF", "mov r18, r17", "mov r19, r17"}));
  EXPECT_EQ(Op(opShr, Reg(16, 4), Reg(20, 4), Const(16)), (Lines{"mov r16, r22", "mov r17, r23", "ldi r18, 0x00", "mov r19, r18"}));
  EXPECT_EQ(Op(opShl, Reg(16, 4), Reg(16, 4), Const(24)), (Lines{"mov r19, r16", "eor r16, r16", "eor r17, r17", "eor r18, r18"}));
  // Unrolled up to the limit, then the loop in R27.
  EXPECT_EQ(Op(opShl, b24, b24, Const(4)), (Lines{"add r24, r24", "add r24, r24", "add r24, r24", "add r24, r24"}));
  EXPECT_EQ(Op(opShl, b24, b24, Const(5)), (Lines{"ldi r27, 0x05", "L1:", "add r24, r24", "dec r27", "brne L1", "L2:"}));
  EXPECT_EQ(Op(opShr, Reg(16, 1, tcShort), Reg(16, 1, tcShort), Const(3)),
            (Lines{"ldi r27, 0x03", "L1:", "asr r16", "dec r27", "brne L1", "L2:"}));
  EXPECT_EQ(Op(opShr, Reg(16, 2, tcInteger), Reg(16, 2, tcInteger), Const(2)),
            (Lines{"asr r17", "ror r16", "asr r17", "ror r16"}));
  EXPECT_EQ(Op(opShl, Reg(16, 4), Reg(20, 4), Const(1)),
            (Lines{"movw r16, r20", "movw r18, r22", "add r16, r16", "adc r17, r17", "adc r18, r18", "adc r19, r19"}));
  // A variable count is tested for 0 first.
  EXPECT_EQ(Op(opShr, w24, Reg(18, 2), Reg(20, 1)),
            (Lines{"movw r24, r18", "mov r27, r20", "and r27, r27", "breq L1", "L2:", "lsr r25", "ror r24", "dec r27",
                   "brne L2", "L1:"}));
  // A count held in the destination survives D := S in R0.
  EXPECT_EQ(Op(opShl, w24, Reg(18, 2), Reg(24, 1)),
            (Lines{"mov r0, r24", "movw r24, r18", "mov r27, r0", "and r27, r27", "breq L1", "L2:", "add r24, r24",
                   "adc r25, r25", "dec r27", "brne L2", "L1:"}));
}

}  // namespace
}  // namespace test_codegen_ops_arith
}  // namespace qb::test

namespace qb::test {
namespace test_codegen_ops_arith {
namespace {

struct TWidthCase {
  int Size;
  int Width;
  uint8_t Type;
};
const TWidthCase kWidths[] = {{1, wiByte, tcByte},       {1, wiShort, tcShort},   {2, wiWord, tcWord},
                              {2, wiInteger, tcInteger}, {4, wiLongWord, tcLongWord}, {4, wiLongInt, tcLongInt}};

uint32_t Mask(int size) { return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

int64_t Signed(uint32_t v, int size) {
  const int shift = 64 - 8 * size;
  return static_cast<int64_t>(static_cast<uint64_t>(v) << shift) >> shift;
}

class ArithExec : public ExecTest {};

// Add, subtract, and, or and exclusive or of random values, with the
// destination in place, apart, below R16, as operand 2, and with constants.
TEST_F(ArithExec, RandomBinaryOperations) {
  struct Placement {
    int D, A, B;  // registers; B < 0: a constant
  } placements[] = {{16, 16, 20}, {16, 20, 8}, {4, 8, 12}, {16, 20, 16}, {16, 16, -1}, {6, 6, -1}, {20, 16, 20}};
  std::mt19937 random(107);
  for (const TWidthCase& w : kWidths) {
    const uint32_t mask = Mask(w.Size);
    for (const TBinaryOperation& o : kAddSubtractLogic) {
      for (const Placement& p : placements) {
        for (int round = 0; round < (p.B < 0 ? 8 : 1); ++round) {
          const uint32_t k = (round == 0 ? 1 : round == 1 ? 64 : round == 2 ? mask : random()) & mask;
          const size_t from = Image().Code.size();
          TSymbol* b = p.B < 0 ? Const(IsSignedTypeCode(w.Type) ? Signed(k, w.Size) : k) : Reg(p.B, w.Size, w.Type);
          Apply(o.Op, Reg(p.D, w.Size, w.Type), Reg(p.A, w.Size, w.Type), b, w.Width);
          Break();
          TMachine m(Encode(from));
          for (int t = 0; t < 40; ++t) {
            const uint32_t x = random() & mask, y = p.B < 0 ? k : random() & mask;
            auto data = Bytes(p.A, x, w.Size);
            if (p.B >= 0) {
              auto more = Bytes(p.B, y, w.Size);
              data.insert(data.end(), more.begin(), more.end());
            }
            ASSERT_TRUE(m.Run(data));
            const uint32_t a = p.B == p.A ? y : x;
            ASSERT_EQ(m.Value(p.D, w.Size), o.F(a, y) & mask)
                << "op " << int(o.Op) << " width " << w.Width << " D R" << p.D << " A R" << p.A << " B "
                << (p.B < 0 ? "constant" : "R" + std::to_string(p.B)) << ": " << a << ", " << y;
          }
        }
      }
    }
  }
}

// The destination shares registers with operand 2, from three registers
// below it to three above (the minuend apart): each byte of operand 2 is
// read before the destination's bytes overwrite it, also where the
// destination's low half lies over operand 2's upper half.
TEST_F(ArithExec, TheDestinationOverlapsOperand2ShiftedByUpToThreeRegisters) {
  std::mt19937 random(1066);
  for (const TWidthCase& w : kWidths) {
    if (w.Size < 2) continue;
    const uint32_t mask = Mask(w.Size);
    for (const TBinaryOperation& o : kAddSubtractLogic) {
      for (int shift = -3; shift <= 3; ++shift) {
        const int regB = 20, regD = regB + shift, regA = 8;
        SCOPED_TRACE("op " + std::to_string(o.Op) + " width " + std::to_string(w.Width) + " D R" +
                     std::to_string(regD));
        const size_t from = Image().Code.size();
        Apply(o.Op, Reg(regD, w.Size, w.Type), Reg(regA, w.Size, w.Type), Reg(regB, w.Size, w.Type), w.Width);
        Break();
        TMachine m(Encode(from));
        for (int t = 0; t < 12; ++t) {
          const uint32_t x = random() & mask, y = random() & mask;
          // The stack at the end of RAM (SPH:SPL): the sequence may keep
          // bytes there.
          std::vector<std::pair<int, int>> data{{0x5E, 0x08}, {0x5D, 0xFF}};
          for (auto byte : Bytes(regA, x, w.Size)) data.push_back(byte);
          for (auto byte : Bytes(regB, y, w.Size)) data.push_back(byte);
          ASSERT_TRUE(m.Run(data));
          ASSERT_EQ(m.Value(regD, w.Size), o.F(x, y) & mask)
              << "op " << int(o.Op) << " width " << w.Width << " D R" << regD << " B R" << regB << ": " << x
              << ", " << y;
        }
      }
    }
  }
}

// Both operands lie partly in the destination's registers, neither in its
// place (a call's result moved next to an operand reloaded beside it): the
// first one's move into the destination must not overwrite the second
// before it is read, in either order of the operands and with either
// signedness.
TEST_F(ArithExec, BothOperandsPartlyInTheDestination) {
  struct Case {
    int D, SizeD, A, SizeA, B, SizeB;
  } cases[] = {
      {17, 2, 16, 2, 18, 1}, {17, 2, 18, 1, 16, 2}, {16, 2, 15, 2, 17, 2}, {16, 2, 17, 2, 15, 1},
      {17, 4, 14, 4, 20, 2}, {16, 4, 19, 1, 13, 4}, {16, 4, 15, 2, 19, 2}, {16, 4, 14, 4, 19, 4},
  };
  auto type = [](int size, bool isSigned) -> uint8_t {
    if (size == 1) return isSigned ? tcShort : tcByte;
    if (size == 2) return isSigned ? tcInteger : tcWord;
    return isSigned ? tcLongInt : tcLongWord;
  };
  auto widened = [](uint32_t v, int size, bool isSigned) {
    return isSigned ? static_cast<uint32_t>(Signed(v, size)) : v & Mask(size);
  };
  std::mt19937 random(105);
  for (const Case& k : cases) {
    for (const TBinaryOperation& o : kAddSubtractLogic) {
      for (const bool signedA : {false, true}) {
        for (const bool signedB : {false, true}) {
          const bool isSigned = signedA || signedB;
          const int width = k.SizeD == 4 ? (isSigned ? wiLongInt : wiLongWord) : (isSigned ? wiInteger : wiWord);
          const size_t from = Image().Code.size();
          Apply(o.Op, Reg(k.D, k.SizeD, type(k.SizeD, isSigned)), Reg(k.A, k.SizeA, type(k.SizeA, signedA)),
                Reg(k.B, k.SizeB, type(k.SizeB, signedB)), width);
          Break();
          TMachine m(Encode(from));
          for (int t = 0; t < 8; ++t) {
            const uint32_t x = random() & Mask(k.SizeA), y = random() & Mask(k.SizeB);
            std::vector<std::pair<int, int>> data{{0x5E, 0x08}, {0x5D, 0xFF}};
            for (auto byte : Bytes(k.A, x, k.SizeA)) data.push_back(byte);
            for (auto byte : Bytes(k.B, y, k.SizeB)) data.push_back(byte);
            ASSERT_TRUE(m.Run(data));
            ASSERT_EQ(m.Value(k.D, k.SizeD),
                      o.F(widened(x, k.SizeA, signedA), widened(y, k.SizeB, signedB)) & Mask(k.SizeD))
                << "op " << int(o.Op) << " D R" << k.D << "/" << k.SizeD << " A R" << k.A << "/" << k.SizeA
                << (signedA ? " signed" : "") << " B R" << k.B << "/" << k.SizeB << (signedB ? " signed" : "")
                << ": " << x << ", " << y;
          }
        }
      }
    }
  }
}

// Shifts by every constant count up to the width and beyond, and by
// variable counts (0 included), in place, apart and below R16.
TEST_F(ArithExec, ShiftsByEveryCount) {
  std::mt19937 random(108);
  struct Placement {
    int D, S;
  } placements[] = {{16, 16}, {16, 20}, {4, 8}};
  for (const TWidthCase& w : kWidths) {
    const uint32_t mask = Mask(w.Size);
    for (const bool left : {true, false}) {
      for (const Placement& p : placements) {
        for (int c = -1; c <= 8 * w.Size + 1; ++c) {
          const size_t from = Image().Code.size();
          // c = -1: the count is a variable in R24.
          TSymbol* count = c < 0 ? Reg(24, 1) : Const(c);
          Apply(left ? opShl : opShr, Reg(p.D, w.Size, w.Type), Reg(p.S, w.Size, w.Type), count, w.Width);
          Break();
          TMachine m(Encode(from));
          for (int t = 0; t < (c < 0 ? 3 * w.Size * 8 : 6); ++t) {
            const uint32_t x = random() & mask;
            const int n = c < 0 ? t % (8 * w.Size + 2) : c;
            auto data = Bytes(p.S, x, w.Size);
            data.emplace_back(24, n);
            ASSERT_TRUE(m.Run(data, 5000));
            uint32_t expected;
            if (left) {
              expected = n >= 32 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(x) << n) & mask;
            } else if (IsSignedTypeCode(w.Type)) {
              expected = static_cast<uint32_t>(Signed(x, w.Size) >> std::min(n, 63)) & mask;
            } else {
              expected = n >= 32 ? 0 : x >> n;
            }
            ASSERT_EQ(m.Value(p.D, w.Size), expected)
                << (left ? "shl" : "shr") << " width " << w.Width << " D R" << p.D << " S R" << p.S << " by " << n
                << (c < 0 ? " (variable)" : "") << " of " << x;
          }
        }
      }
    }
  }
}

// A shorter operand that already stands in the destination's first
// registers is widened into the bytes above it by its own signedness before
// they take part: those bytes hold whatever an earlier value left there (0xA5
// here). The other operand lies apart, among those upper bytes (read before
// they are written), in memory-free constant form, or is shorter too. Or
// both start at the destination's first register, the shorter one a view
// of the other's low bytes, as a cast of a value meets the value itself
// (byte(q) - q, q xor integer(q)): the longer one's upper bytes are read
// before the widening writes over them.
TEST_F(ArithExec, AShorterOperandInTheDestinationIsWidenedFirst) {
  struct Case {
    int D, SizeD, A, SizeA, B, SizeB;  // B < 0: a constant
  } cases[] = {
      {16, 4, 16, 2, 20, 4}, {16, 4, 16, 1, 20, 4}, {16, 4, 16, 2, 18, 4}, {16, 4, 16, 1, 18, 2},
      {16, 4, 16, 2, 20, 2}, {16, 4, 16, 2, -1, 4}, {4, 4, 4, 2, 8, 4},    {4, 4, 4, 1, 6, 2},
      {16, 2, 16, 1, 20, 2}, {24, 2, 24, 1, -1, 1}, {6, 2, 6, 1, -1, 2},
      // The shorter operand a view of the other.
      {16, 2, 16, 1, 16, 2}, {16, 4, 16, 1, 16, 4}, {16, 4, 16, 2, 16, 4}, {16, 4, 16, 1, 16, 2},
      {4, 4, 4, 2, 4, 4},    {6, 2, 6, 1, 6, 2},    {16, 4, 16, 4, 16, 2}, {16, 4, 16, 4, 16, 1},
      {16, 2, 16, 2, 16, 1},
  };
  auto type = [](int size, bool isSigned) -> uint8_t {
    if (size == 1) return isSigned ? tcShort : tcByte;
    if (size == 2) return isSigned ? tcInteger : tcWord;
    return isSigned ? tcLongInt : tcLongWord;
  };
  auto widened = [](uint32_t v, int size, bool isSigned) {
    return isSigned ? static_cast<uint32_t>(Signed(v, size)) : v & Mask(size);
  };
  std::mt19937 random(2417);
  for (const Case& k : cases) {
    for (const TBinaryOperation& o : kAddSubtractLogic) {
      for (const bool signedA : {false, true}) {
        for (const bool signedB : {false, true}) {
          const uint32_t maskD = Mask(k.SizeD);
          // Constants: a small one (ADIW and SBIW where the pair has them)
          // and a wide one.
          const uint32_t constant = k.SizeB == 1 ? 5 : (0x89AB0000u | random() % 0xFFFF) & Mask(k.SizeB);
          const int64_t constantValue = signedB ? Signed(constant, k.SizeB) : constant;
          const size_t from = Image().Code.size();
          TSymbol* b = k.B < 0 ? Const(constantValue) : Reg(k.B, k.SizeB, type(k.SizeB, signedB));
          const int width = k.SizeD == 4 ? (signedA || signedB ? wiLongInt : wiLongWord)
                                         : (signedA || signedB ? wiInteger : wiWord);
          Apply(o.Op, Reg(k.D, k.SizeD, type(k.SizeD, signedA || signedB)), Reg(k.A, k.SizeA, type(k.SizeA, signedA)),
                b, width);
          Break();
          TMachine m(Encode(from));
          for (int t = 0; t < 12; ++t) {
            uint32_t x = random(), y = k.B < 0 ? constant : random();
            if (t < 4) x = t & 1 ? 0xFFFFFFFFu : 0x80;  // the sign bits set and clear
            if (t >= 2 && t < 4 && k.B >= 0) y = t & 1 ? 0 : 0xFFFFFFFFu;
            x &= Mask(k.SizeA);
            y &= Mask(k.SizeB);
            if (k.B == k.A) {
              if (k.SizeB >= k.SizeA) x = y & Mask(k.SizeA);
              else y = x & Mask(k.SizeB);
            }
            // The stack at the top of the RAM: bytes may wait there.
            std::vector<std::pair<int, int>> data{{0x5E, 0x08}, {0x5D, 0xFF}};
            for (auto byte : Bytes(k.D, 0xA5A5A5A5u, k.SizeD)) data.push_back(byte);
            for (auto byte : Bytes(k.A, x, k.SizeA)) data.push_back(byte);
            if (k.B >= 0)
              for (auto byte : Bytes(k.B, y, k.SizeB)) data.push_back(byte);
            ASSERT_TRUE(m.Run(data));
            const uint32_t expected =
                o.F(widened(x, k.SizeA, signedA), widened(y, k.SizeB, signedB)) & maskD;
            ASSERT_EQ(m.Value(k.D, k.SizeD), expected)
                << "op " << int(o.Op) << " D R" << k.D << "/" << k.SizeD << " A R" << k.A << "/" << k.SizeA
                << (signedA ? " signed" : "") << " B " << (k.B < 0 ? "constant" : "R" + std::to_string(k.B)) << "/"
                << k.SizeB << (signedB ? " signed" : "") << ": " << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST_F(ArithExec, ComplementAndLogicalNot) {
  std::mt19937 random(17);
  for (const TWidthCase& w : kWidths) {
    const uint32_t mask = Mask(w.Size);
    for (const bool logical : {false, true}) {
      const size_t from = Image().Code.size();
      TSymbol* d = logical ? Reg(4, 1) : Reg(4, w.Size, w.Type);
      Apply(logical ? opNot : opBitNot, d, Reg(20, w.Size, w.Type), nullptr, w.Width);
      Break();
      TMachine m(Encode(from));
      for (int t = 0; t < 30; ++t) {
        const uint32_t x = t < 2 ? t : random() & mask;
        ASSERT_TRUE(m.Run(Bytes(20, x, w.Size)));
        if (logical) {
          ASSERT_EQ(m.R(4), x == 0 ? 0xFF : 0) << "not " << x;
        } else {
          ASSERT_EQ(m.Value(4, w.Size), ~x & mask) << "complement " << x;
        }
      }
    }
  }
}

}  // namespace
}  // namespace test_codegen_ops_arith
}  // namespace qb::test
