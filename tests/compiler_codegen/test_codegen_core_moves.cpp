// Data moves and memory access: each case builds one assignment and checks
// the instructions avr-objdump reads back from the encoded records.
#include "tests/compiler_codegen/codegen_fixture.h"

namespace qb::test {
namespace test_codegen_core_moves {
namespace {

using Lines = std::vector<std::string>;

class MoveTest : public CodegenTest {
 protected:
  // The instructions of one move.
  Lines Move(TSymbol* d, TSymbol* s) {
    const size_t from = Image().Code.size();
    Gen->GenAssign(d, s);
    return Instructions(from);
  }
};

TEST_F(MoveTest, RegisterCopiesUseMovwOnlyOnEvenPairs) {
  EXPECT_EQ(Move(Reg(24, 2), Reg(18, 2)), (Lines{"movw r24, r18"}));
  EXPECT_EQ(Move(Reg(24, 2), Reg(17, 2)), (Lines{"mov r24, r17", "mov r25, r18"}));
  EXPECT_EQ(Move(Reg(20, 4), Reg(16, 4)), (Lines{"movw r20, r16", "movw r22, r18"}));
  EXPECT_EQ(Move(Reg(20, 3), Reg(16, 3)), (Lines{"movw r20, r16", "mov r22, r18"}));
  // The same registers: nothing to move.
  EXPECT_EQ(Move(Reg(20, 2), Reg(20, 2)), Lines{});
}

TEST_F(MoveTest, AnOverlappingCopyUpwardRunsFromTheTop) {
  EXPECT_EQ(Move(Reg(17, 3), Reg(16, 3)), (Lines{"mov r19, r18", "mov r18, r17", "mov r17, r16"}));
  // Even pairs: the odd byte first, then the pairs from the top.
  EXPECT_EQ(Move(Reg(18, 3), Reg(16, 3)), (Lines{"mov r20, r18", "movw r18, r16"}));
  // Downward in memory order needs no care.
  EXPECT_EQ(Move(Reg(16, 3), Reg(17, 3)), (Lines{"mov r16, r17", "mov r17, r18", "mov r18, r19"}));
}

TEST_F(MoveTest, ConstantsIntoRegisters) {
  // R27 carries a constant below R16, reloaded only when the byte changes.
  EXPECT_EQ(Move(Reg(4, 2), Const(0x0505)), (Lines{"ldi r27, 0x05", "mov r4, r27", "mov r5, r27"}));
  EXPECT_EQ(Move(Reg(4, 2), Const(0x0201)),
            (Lines{"ldi r27, 0x01", "mov r4, r27", "ldi r27, 0x02", "mov r5, r27"}));
  EXPECT_EQ(Move(Reg(2, 2), Const(0)), (Lines{"eor r2, r2", "eor r3, r3"}));  // CLR
  // Every byte of the destination from the constant's 64-bit value.
  EXPECT_EQ(Move(Reg(20, 4), Const(-2)),
            (Lines{"ldi r20, 0xFE", "ldi r21, 0xFF", "ldi r22, 0xFF", "ldi r23, 0xFF"}));
}

TEST_F(MoveTest, ShortSourcesAreExtended) {
  // Signed into a low destination: the sign through R27.
  EXPECT_EQ(Move(Reg(4, 4), Reg(2, 1, tcShort)),
            (Lines{"mov r4, r2", "ldi r27, 0x00", "sbrc r2, 7", "ldi r27, 0xFF", "mov r5, r27", "mov r6, r5",
                   "mov r7, r5"}));
  // Signed into an upper destination: straight into its byte.
  EXPECT_EQ(Move(Reg(20, 4), Reg(2, 1, tcShort)),
            (Lines{"mov r20, r2", "ldi r21, 0x00", "sbrc r2, 7", "ldi r21, 0xFF", "mov r22, r21", "mov r23, r21"}));
  // Unsigned: zeros.
  EXPECT_EQ(Move(Reg(24, 2), Reg(18, 1)), (Lines{"mov r24, r18", "ldi r25, 0x00"}));
  EXPECT_EQ(Move(Reg(4, 2), Reg(18, 1)), (Lines{"mov r4, r18", "ldi r27, 0x00", "mov r5, r27"}));
}

TEST_F(MoveTest, MemoryAndIoAccess) {
  EXPECT_EQ(Move(Reg(24, 2), Ram(0x0100, 2)), (Lines{"lds r24, 0x0100", "lds r25, 0x0101"}));
  // A load shorter than the destination is extended in place.
  EXPECT_EQ(Move(Reg(24, 2), Ram(0x0100, 1)), (Lines{"lds r24, 0x0100", "ldi r25, 0x00"}));
  EXPECT_EQ(Move(Ram(0x0200, 2), Reg(18, 2)), (Lines{"sts 0x0200, r18", "sts 0x0201, r19"}));
  EXPECT_EQ(Move(Ram(0x0200, 2), Reg(18, 1, tcShort)),
            (Lines{"sts 0x0200, r18", "ldi r27, 0x00", "sbrc r18, 7", "ldi r27, 0xFF", "sts 0x0201, r27"}));
  EXPECT_EQ(Move(Ram(0x0200, 2), Const(7)),
            (Lines{"ldi r27, 0x07", "sts 0x0200, r27", "ldi r27, 0x00", "sts 0x0201, r27"}));
  // I/O registers are data addresses in the records, I/O addresses in code.
  EXPECT_EQ(Move(Reg(16, 1), Io(0x23)), (Lines{"in r16, 0x03"}));
  EXPECT_EQ(Move(Io(0x25), Reg(16, 1)), (Lines{"out 0x05, r16"}));
  // A placed variable above the I/O window is data memory.
  EXPECT_EQ(Move(Reg(16, 1), Ram(0x60, 1)), (Lines{"lds r16, 0x0060"}));
}

TEST_F(MoveTest, UnplacedGlobalsAreLeftToTheLinker) {
  TSymbol* g = Global("g", 2, 0x0123);
  EXPECT_EQ(Gen->LocationOperand(g, 1), (TAvrOperand{g->Index, 1, okSymbol}));
  EXPECT_EQ(Move(Reg(24, 2), g), (Lines{"lds r24, 0x0123", "lds r25, 0x0124"}));
}

TEST_F(MoveTest, FrameVariablesWithinAndBeyondTheDisplacement) {
  TSymbol* r = Routine("f");
  TSymbol* near = Local(r, "near", 2);
  TSymbol* far = Local(r, "far", 2);
  near->FrameOffset = 62;
  far->FrameOffset = 63;
  EXPECT_EQ(Move(Reg(20, 2), near), (Lines{"ldd r20, Y+62", "ldd r21, Y+63"}));
  // Beyond the reach, through Z := Y + offset; Z may hold a pointer a later
  // instruction reads, so it waits on the stack.
  EXPECT_EQ(Move(Reg(20, 2), far), (Lines{"push r30", "push r31", "movw r30, r28", "adiw r30, 0x3f",
                                          "ld r20, Z+", "ld r21, Z+", "pop r31", "pop r30"}));
  EXPECT_EQ(Move(near, Reg(20, 2)), (Lines{"std Y+62, r20", "std Y+63, r21"}));
  EXPECT_EQ(Move(far, Const(0x0101)), (Lines{"push r30", "push r31", "movw r30, r28", "adiw r30, 0x3f",
                                             "ldi r27, 0x01", "st Z+, r27", "st Z+, r27", "pop r31",
                                             "pop r30"}));
  far->FrameOffset = 100;
  EXPECT_EQ(Move(Reg(20, 1), far), (Lines{"push r30", "push r31", "movw r30, r28", "subi r30, 0x9C",
                                          "sbci r31, 0xFF", "ld r20, Z", "pop r31", "pop r30"}));
  far->FrameOffset = 63;
  // Z itself loaded from beyond the reach: through R0:R1 (Z is the result).
  EXPECT_EQ(Move(Reg(30, 2), far), (Lines{"movw r30, r28", "adiw r30, 0x3f", "ld r0, Z+",
                                          "ld r1, Z+", "movw r30, r0"}));
  // Z stored beyond the reach: copied to R0:R1 before Z is moved, and kept.
  EXPECT_EQ(Move(far, Reg(30, 2)), (Lines{"movw r0, r30", "push r30", "push r31", "movw r30, r28",
                                          "adiw r30, 0x3f", "st Z+, r0", "st Z+, r1", "pop r31",
                                          "pop r30"}));
  // One byte of Z loaded: only the other byte is kept.
  EXPECT_EQ(Move(Reg(31, 1), far), (Lines{"push r30", "movw r30, r28", "adiw r30, 0x3f", "ld r31, Z",
                                          "pop r30"}));
}

TEST_F(MoveTest, ThroughPointers) {
  TSymbol* zPointer = Reg(30, 2, tcPointer);
  zPointer->Name = "??Z";
  TSymbol* other = Reg(30, 2, tcPointer);
  other->Name = "p";
  auto target = [&](TSymbol* pointer, int32_t size) {
    TSymbol* t = NewVar("t", size, tcNone);
    t->Referent = pointer;
    return t;
  };
  EXPECT_EQ(Move(target(zPointer, 1), Reg(16, 1)), (Lines{"st Z+, r16"}));
  EXPECT_EQ(Move(target(other, 1), Reg(16, 1)), (Lines{"st Z, r16"}));
  EXPECT_EQ(Move(target(other, 2), Const(0x0302)), (Lines{"ldi r27, 0x02", "st Z+, r27", "ldi r27, 0x03",
                                                         "st Z+, r27"}));
  EXPECT_EQ(Move(Reg(16, 2), target(other, 2)), (Lines{"ld r16, Z+", "ld r17, Z+"}));
  EXPECT_EQ(Move(Reg(16, 1), target(other, 1)), (Lines{"ld r16, Z"}));
  TSymbol* xPointer = Reg(26, 2, tcPointer);
  xPointer->Name = "??X";
  EXPECT_EQ(Move(target(xPointer, 2), Reg(16, 2)), (Lines{"st X+, r16", "st X+, r17"}));
}

TEST_F(MoveTest, MemoryToMemoryGoesThroughR0) {
  // No instruction moves memory to memory: the bytes pass through R0
  // (R0:R1), two at a time; a shorter source is widened on the way out.
  EXPECT_EQ(Move(Ram(0x100, 1), Ram(0x200, 1)), (Lines{"lds r0, 0x0200", "sts 0x0100, r0"}));
  EXPECT_EQ(Move(Ram(0x100, 4), Ram(0x200, 4)),
            (Lines{"lds r0, 0x0200", "lds r1, 0x0201", "sts 0x0100, r0", "sts 0x0101, r1", "lds r0, 0x0202",
                   "lds r1, 0x0203", "sts 0x0102, r0", "sts 0x0103, r1"}));
}

TEST_F(MoveTest, ReservationMarkerSkipsTheZeroOfACopyTemporary) {
  TSymbol* t = Reg(26, 1);
  t->StorageClass = scTemporary;
  t->SetIntValue(kLibraryCopyReservation);
  EXPECT_EQ(Move(t, Const(0)), Lines{});
  EXPECT_EQ(Move(t, Const(1)), (Lines{"ldi r26, 0x01"}));
}

TEST_F(MoveTest, AddressLoads) {
  TSymbol* g = Global("g", 2, 0x0345);
  auto load = [&](TSymbol* d, TSymbol* s, int32_t width) {
    const size_t from = Image().Code.size();
    Gen->LoadAddress(d, s, width);
    return Instructions(from);
  };
  EXPECT_EQ(load(Reg(24, 2), g, wiWord), (Lines{"ldi r24, 0x45", "ldi r25, 0x03"}));
  EXPECT_EQ(Gen->AddressByteOperand(g, 2), (TAvrOperand{g->Index, 0, okHigherAddr}));
  EXPECT_EQ(Gen->AddressByteOperand(g, 3), (TAvrOperand{0, 0, okImmediate}));
  EXPECT_EQ(load(Reg(4, 2), Ram(0x0810, 1), wiWord),
            (Lines{"ldi r27, 0x10", "mov r4, r27", "ldi r27, 0x08", "mov r5, r27"}));
  // Only the third address byte.
  TSymbol* third = Reg(20, 1);
  third->SetIntValue(kAddressByte2Only);
  EXPECT_EQ(load(third, Ram(0x012345, 1), wiByte), (Lines{"ldi r20, 0x01"}));
  // A frame variable: Y plus its offset.
  TSymbol* r = Routine("f");
  TSymbol* local = Local(r, "l", 1);
  local->FrameOffset = 3;
  EXPECT_EQ(load(Reg(24, 2), local, wiWord), (Lines{"movw r24, r28", "adiw r24, 0x03"}));
  local->FrameOffset = 0;
  EXPECT_EQ(load(Reg(24, 2), local, wiWord), (Lines{"movw r24, r28"}));
  // Width 255: the stack pointer.
  EXPECT_EQ(load(Reg(24, 2), nullptr, 255), (Lines{"in r24, 0x3d", "in r25, 0x3e"}));
}

TEST_F(MoveTest, DereferenceReadsFlashOrData) {
  TSymbol* code = Pool.NewSymbol();
  code->SetTypeCode(tcByte);
  code->Qualifier = qfConst;
  code->Space = spCode;
  TSymbol* type = Pool.NewSymbol();
  type->SetKind(skType);
  type->SetTypeCode(tcPointer);
  type->IsTypeDecl = true;
  type->BaseType = code;
  TSymbol* p = Reg(18, 2, tcPointer);
  p->BaseType = type;
  auto deref = [&](TSymbol* d, TSymbol* pointer) {
    const size_t from = Image().Code.size();
    TinstMIR i;
    i.Dest = d;
    i.Src1 = pointer;
    Gen->GenDeref(i);
    return Instructions(from);
  };
  EXPECT_EQ(deref(Reg(24, 2), p), (Lines{"movw r30, r18", "lpm r24, Z+", "lpm r25, Z+"}));
  EXPECT_EQ(deref(Reg(24, 1), p), (Lines{"movw r30, r18", "lpm r24, Z"}));
  code->Distance = dsFar;
  EXPECT_EQ(deref(Reg(24, 1), p), (Lines{"movw r30, r18", "elpm r24, Z"}));
  TSymbol* data = Reg(30, 2, tcPointer);
  EXPECT_EQ(deref(Reg(24, 2), data), (Lines{"ld r24, Z+", "ld r25, Z+"}));
}

TEST_F(MoveTest, TruncatedAndFixedRegisterLoads) {
  auto truncated = [&](TSymbol* d, TSymbol* s, int n) {
    const size_t from = Image().Code.size();
    Gen->AssignTruncated(d, s, n);
    return Instructions(from);
  };
  EXPECT_EQ(truncated(Reg(20, 4), Reg(16, 4), 2), (Lines{"movw r20, r16"}));
  EXPECT_EQ(truncated(Reg(20, 1), Reg(16, 4), 2), Lines{});
  const size_t from = Image().Code.size();
  Gen->LoadR16(Reg(2, 1, tcShort), 2);
  Gen->LoadR20(Const(0x1234), 2);
  Gen->CopyRegisters(24, 16, 2);
  EXPECT_EQ(Instructions(from), (Lines{"mov r16, r2", "ldi r17, 0x00", "sbrc r2, 7", "ldi r17, 0xFF",
                                       "ldi r20, 0x34", "ldi r21, 0x12", "movw r24, r16"}));
}

}  // namespace
}  // namespace test_codegen_core_moves
}  // namespace qb::test
