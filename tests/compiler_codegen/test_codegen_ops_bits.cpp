// Bit operands: the sequences that matter, and every operation executed in
// the simulator for bits in low and upper registers, in bit-addressable and
// other I/O registers and in RAM, for all four bit pairs.
#include <random>

#include "tests/compiler_codegen/exec_fixture.h"

namespace qb::test {
namespace test_codegen_ops_bits {
namespace {

// Where a test bit lives: its byte (a register number or data address),
// its bit number and the symbol made for it.
struct TPlace {
  const char* Name;
  // I/O bytes are given as data addresses, 0x20 above the number that SBI, CBI and the skips take:
  // 0x25 here appears as 0x05 in the generated code.
  int Byte;
  int Bit;
  // At most one of the two flags is set; with both false the byte is in RAM.
  bool IsRegister;
  bool IsIo;
};

// The three tables have no byte in common, so a test value written for one operand cannot land on
// another operand or on the destination. 0x3E is I/O register 0x1E, within reach of SBI and CBI,
// which end at 0x1F; 0x4A is 0x2A, beyond them.
const TPlace kA[] = {{"R5.3", 5, 3, true, false},
                     {"R18.6", 18, 6, true, false},
                     {"GPIOR0.1", 0x3E, 1, false, true},
                     {"GPIOR1.4", 0x4A, 4, false, true},
                     {"RAM.7", 0x101, 7, false, false}};
const TPlace kB[] = {{"R7.0", 7, 0, true, false},
                     {"R20.5", 20, 5, true, false},
                     {"PORTC.2", 0x28, 2, false, true},
                     {"GPIOR2.6", 0x4B, 6, false, true},
                     {"RAM.3", 0x103, 3, false, false}};
const TPlace kD[] = {{"R9.4", 9, 4, true, false},
                     {"R21.7", 21, 7, true, false},
                     {"PORTB.0", 0x25, 0, false, true},
                     {"EEDR.1", 0x40, 1, false, true},
                     {"RAM.2", 0x105, 2, false, false}};

class BitTest : public ExecTest {
 protected:
  // The bit has no storage of its own: its size is 0 and Owner names the byte that holds it. Each
  // call makes a new symbol, so a test that needs the same operand twice keeps the pointer.
  TSymbol* SBit(TSymbol* byte, int bit) {
    TSymbol* s = NewVar(byte->Name + "." + std::to_string(bit), 0, tcSBit);
    s->Owner = byte;
    s->BitPos = bit;
    s->BitWidth = 1;
    s->OperandClass = ocSBit;
    return s;
  }
  TSymbol* Bit(const TPlace& p) {
    TSymbol* byte = p.IsRegister ? Reg(p.Byte, 1) : p.IsIo ? Io(p.Byte) : Ram(p.Byte, 1);
    return SBit(byte, p.Bit);
  }
};

TEST_F(BitTest, AssignmentSequences) {
  auto assign = [&](TSymbol* d, TSymbol* s) {
    // Taking the code size first limits the returned lines to what this one assignment emitted,
    // although all of them append to the same image.
    const size_t from = Image().Code.size();
    Gen->GenAssign(d, s);
    return Instructions(from);
  };
  // Bit I/O to bit I/O: the skips choose CBI and SBI, no scratch register.
  EXPECT_EQ(assign(SBit(Io(0x25), 2), SBit(Io(0x23), 5)), (Lines{"sbis 0x03, 5", "cbi 0x05, 2", "sbic 0x03, 5", "sbi 0x05, 2"}));
  // Constants: SBR on an upper register, SET and BLD below R16; bit 0 of
  // the value counts.
  EXPECT_EQ(assign(SBit(Reg(18, 1), 0), Const(1)), (Lines{"ori r18, 0x01"}));
  EXPECT_EQ(assign(SBit(Reg(5, 1), 3), Const(1)), (Lines{"set", "bld r5, 3"}));
  // The value 2 has bit 0 clear, so the destination bit is cleared: 0xFE is 0xFF without 1 << 0.
  EXPECT_EQ(assign(SBit(Reg(18, 1), 0), Const(2)), (Lines{"andi r18, 0xFE"}));
  EXPECT_EQ(assign(SBit(Io(0x25), 2), Const(3)), (Lines{"sbi 0x05, 2"}));
  // No AVR instruction changes a single bit in RAM, so the byte is read, masked and stored through
  // R27; 0xBF is 0xFF without 1 << 6.
  EXPECT_EQ(assign(SBit(Ram(0x100, 1), 6), Const(0)), (Lines{"lds r27, 0x0100", "andi r27, 0xBF", "sts 0x0100, r27"}));
  // Register to register through T.
  EXPECT_EQ(assign(SBit(Reg(5, 1), 3), SBit(Reg(18, 1), 6)), (Lines{"bst r18, 6", "bld r5, 3"}));
  // A bit as a value: 0 or 1.
  EXPECT_EQ(assign(Reg(24, 2), SBit(Reg(18, 1), 3)), (Lines{"eor r24, r24", "sbrc r18, 3", "inc r24", "eor r25, r25"}));
  // The same bit: nothing.
  TSymbol* b = SBit(Reg(18, 1), 2);
  EXPECT_EQ(assign(b, b), Lines{});
}

// A bit compared with itself has a known answer, so R18 is not read. Not equal gives 0 and clears
// bit 1 of R19 (0xFD); equal gives 1 and sets it (0x02).
TEST_F(BitTest, ComparisonOfABitWithItself) {
  TSymbol* b = SBit(Reg(18, 1), 2);
  TSymbol* d = SBit(Reg(19, 1), 1);
  EXPECT_EQ(Op(opNotEqual, d, b, b, wiSBit), (Lines{"andi r19, 0xFD"}));
  EXPECT_EQ(Op(opEqual, d, b, b, wiSBit), (Lines{"ori r19, 0x02"}));
}

// Every two-operand operation, every placement of the operands and the
// destination, every bit pair; the destination's other bits stay.
TEST_F(BitTest, OperationsOnEveryPlacement) {
  struct Operation {
    const char* Name;
    uint8_t Op;
    int (*F)(int, int);
  } operations[] = {{"and", opAnd, [](int x, int y) { return x & y; }},
                    {"or", opOr, [](int x, int y) { return x | y; }},
                    {"xor", opXor, [](int x, int y) { return x ^ y; }},
                    {"=", opEqual, [](int x, int y) { return x == y ? 1 : 0; }},
                    {"<>", opNotEqual, [](int x, int y) { return x != y ? 1 : 0; }}};
  // The fixed seed repeats the same noise on each run, so a failing placement can be reproduced.
  std::mt19937 random(112);
  for (const Operation& o : operations) {
    for (const TPlace& pa : kA) {
      for (const TPlace& pb : kB) {
        for (const TPlace& pd : kD) {
          const size_t from = Image().Code.size();
          Apply(o.Op, Bit(pd), Bit(pa), Bit(pb), wiSBit);
          Break();
          // The code is encoded once per placement and then run with four inputs. Break() has to
          // come before this, so that the encoded sequence has an end.
          TMachine m(Encode(from));
          for (int pair = 0; pair < 4; ++pair) {
            const int x = pair >> 1, y = pair & 1;
            const int noiseA = random() & 0xFF, noiseB = random() & 0xFF, noiseD = random() & 0xFF;
            // The other seven bits stay random, so code that looks at more than the one bit gets
            // caught. With bit 3 and noise 0x41, x = 1 gives 0x49 and x = 0 leaves 0x41.
            const int byteA = x ? noiseA | 1 << pa.Bit : noiseA & ~(1 << pa.Bit);
            const int byteB = y ? noiseB | 1 << pb.Bit : noiseB & ~(1 << pb.Bit);
            ASSERT_TRUE(m.Run({{pa.Byte, byteA}, {pb.Byte, byteB}, {pd.Byte, noiseD}}));
            // The shift binds tighter than the or, so the 0 or 1 from F lands on the destination
            // bit: noise 0xFF, bit 4 and result 0 give 0xEF.
            const int expected = (noiseD & ~(1 << pd.Bit)) | o.F(x, y) << pd.Bit;
            ASSERT_EQ(m.Data(pd.Byte), expected)
                << pa.Name << " " << o.Name << " " << pb.Name << " into " << pd.Name << " with " << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST_F(BitTest, AssignmentAndNotOnEveryPlacement) {
  std::mt19937 random(8);
  for (const bool negate : {false, true}) {
    for (const TPlace& ps : kA) {
      for (const TPlace& pd : kD) {
        const size_t from = Image().Code.size();
        if (negate) {
          Gen->NotBit(Bit(pd), Bit(ps));
        } else {
          Gen->GenAssign(Bit(pd), Bit(ps));
        }
        Break();
        TMachine m(Encode(from));
        for (int x = 0; x < 2; ++x) {
          const int noiseS = random() & 0xFF, noiseD = random() & 0xFF;
          const int byteS = x ? noiseS | 1 << ps.Bit : noiseS & ~(1 << ps.Bit);
          ASSERT_TRUE(m.Run({{ps.Byte, byteS}, {pd.Byte, noiseD}}));
          const int expected = (noiseD & ~(1 << pd.Bit)) | (negate ? 1 - x : x) << pd.Bit;
          ASSERT_EQ(m.Data(pd.Byte), expected) << (negate ? "not " : "") << ps.Name << " into " << pd.Name << " " << x;
          // Source and destination never share a byte in these tables, so the source must come out
          // exactly as it was loaded.
          ASSERT_EQ(m.Data(ps.Byte), byteS) << "the source changed";
        }
      }
    }
  }
}

// A relation of two bits in a condition has its arithmetic meaning: 1 > 0.
TEST_F(BitTest, ConditionsOnBitPairs) {
  const uint8_t relations[] = {opEqual, opNotEqual, opGreater, opLess, opGreaterEqual, opLessEqual};
  for (const uint8_t relation : relations) {
    for (const TPlace& pa : kA) {
      for (const TPlace& pb : kB) {
        const size_t from = Image().Code.size();
        const int32_t target = Labels.NewLabel();
        TinstMIR* i = Instr(ikCondJump, relation, nullptr, Bit(pa), Bit(pb), wiSBit);
        i->Target = target;
        Gen->GenIf(*i);
        // R16 reports the path taken: LDI reaches only R16 to R31, and no operand here lives in
        // R16. The fall-through path needs its own Break(), or it would run on into the load of 1.
        Gen->Emit2(iLDI, TAVRCodeGen::RegOperand(16), TAVRCodeGen::ImmOperand(0));
        Break();
        Gen->PlaceLabel(target);
        Gen->Emit2(iLDI, TAVRCodeGen::RegOperand(16), TAVRCodeGen::ImmOperand(1));
        Break();
        TMachine m(Encode(from));
        for (int pair = 0; pair < 4; ++pair) {
          const int x = pair >> 1, y = pair & 1;
          // A and B use opposite fill patterns, so equal bits sit in bytes that differ. For x = y
          // = 1 with bits 3 and 0 the bytes are 0x5A and 0xA5, and a comparison of whole bytes
          // would answer wrongly.
          const int byteA = x ? 0x5A | 1 << pa.Bit : 0xA5 & ~(1 << pa.Bit);
          const int byteB = y ? 0xA5 | 1 << pb.Bit : 0x5A & ~(1 << pb.Bit);
          ASSERT_TRUE(m.Run({{pa.Byte, byteA}, {pb.Byte, byteB}}));
          const bool holds = relation == opEqual        ? x == y
                             : relation == opNotEqual   ? x != y
                             : relation == opGreater    ? x > y
                             : relation == opLess       ? x < y
                             : relation == opGreaterEqual ? x >= y
                                                          : x <= y;
          ASSERT_EQ(m.R(16), holds ? 1 : 0) << "if " << pa.Name << " " << int(relation) << " " << pb.Name << " with "
                                            << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(BitTest, BitsReachedThroughZ) {
  TSymbol* bit = NewVar("p.b3", 0, tcSBit);
  bit->BitPos = 3;
  // With Z as Referent and no Owner set, the bit belongs to whatever byte Z points at, so the code
  // has to load and store that byte.
  bit->Referent = Gen->SymZ;
  auto assign = [&](TSymbol* s) {
    const size_t from = Image().Code.size();
    Gen->GenAssign(bit, s);
    return Instructions(from);
  };
  EXPECT_EQ(assign(Const(1)), (Lines{"ld r27, Z", "ori r27, 0x08", "st Z, r27"}));
  // The source bit is parked in T first, which leaves R27 free to hold the destination byte.
  EXPECT_EQ(assign(SBit(Reg(18, 1), 2)), (Lines{"bst r18, 2", "ld r27, Z", "bld r27, 3", "st Z, r27"}));
}

TEST_F(BitTest, ConditionOnOneBit) {
  // The skip has the opposite sense of the condition, because it steps over the jump: to jump on a
  // clear bit, SBRS skips when the bit is set.
  EXPECT_EQ(If(opNot, SBit(Reg(18, 1), 3), nullptr, wiSBit), (Lines{"sbrs r18, 3", "jmp T"}));
  EXPECT_EQ(If(opCopy, SBit(Io(0x25), 3), nullptr, wiSBit), (Lines{"sbic 0x05, 3", "jmp T"}));
  EXPECT_EQ(If(opCopy, SBit(Ram(0x100, 1), 3), nullptr, wiSBit), (Lines{"lds r27, 0x0100", "sbrc r27, 3", "jmp T"}));
}

}  // namespace
}  // namespace test_codegen_ops_bits
}  // namespace qb::test
