// Bit operands: bit variables and sbits (a named bit of a byte variable,
// register or I/O register). A bit in a register is tested with SBRC/SBRS,
// read with BST and written with BLD (SBR/CBR on R16-R31); a bit of an I/O
// register in the bit-addressable window is tested with SBIC/SBIS and written
// with SBI/CBI; a bit anywhere else has its byte loaded into a scratch
// register, changed and stored back.
#include <utility>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

namespace {

bool IsBit(const TSymbol* s) { return s != nullptr && IsBitCode(s->TypeCode); }

// Evaluates a relation while code is being generated, so the caller can work out each operand
// combination and emit only the branches it needs. A code that is not one of the five cases is
// treated as less-or-equal.
bool Holds(uint8_t relation, int x, int y) {
  switch (relation) {
    case opEqual: return x == y;
    case opNotEqual: return x != y;
    case opGreater: return x > y;
    case opLess: return x < y;
    case opGreaterEqual: return x >= y;
    default: return x <= y;
  }
}

// Gives the relation that holds after the operands trade places: a < b becomes b > a. Equal and
// not equal are symmetric and come back unchanged.
uint8_t MirroredRelation(uint8_t relation) {
  switch (relation) {
    case opGreater: return opLess;
    case opLess: return opGreater;
    case opGreaterEqual: return opLessEqual;
    case opLessEqual: return opGreaterEqual;
    default: return relation;
  }
}

}  // namespace

// --- bytes of bits -----------------------------------------------------------------

TSymbol* TAVRCodeGen::BitByteView(TSymbol* bit) {
  // The view is a separate symbol at the bit's location, so the ordinary byte load and store paths
  // can be used while the bit symbol itself keeps its type.
  TSymbol* view = NewOwnedSymbol();
  view->Assign(*bit);
  view->SetTypeCode(tcByte);
  view->Signedness = sgUnsigned;
  view->OperandClass = ocByte;
  view->Size = 1;
  view->AccessWidth = kWholeAccessWidth;
  return view;
}

// Accepts a plain value as well as a bit; from a wider value only the low byte is taken.
void TAVRCodeGen::LoadBitByte(TSymbol* scratch, TSymbol* bit) {
  MarkUsed(RegisterOf(scratch));
  AssignTruncated(scratch, IsBit(bit) ? BitByteView(bit) : bit, 1);
}

void TAVRCodeGen::StoreBitByte(TSymbol* bit, TSymbol* scratch) {
  MoveValue(IsBit(bit) ? BitByteView(bit) : bit, scratch);
}

// Two bits of one byte share a location, so the bit numbers must match too. If either operand is
// not a bit the answer is false, even at the same address.
bool TAVRCodeGen::SameBit(TSymbol* a, TSymbol* b) {
  if (!IsBit(a) || !IsBit(b) || !SameLocation(a, b)) return false;
  return a == b || BitNumberOperand(a) == BitNumberOperand(b);
}

// Yields a byte and bit number that the skip helpers can test. A value that is not a bit is
// represented by its bit 0. The scratch register is written only when the source can be tested
// neither in its own register nor in place. Callers that follow with BST must pass ioInPlace as
// false, because BST reads only registers.
TAVRCodeGen::TBitRef TAVRCodeGen::BitSource(TSymbol* s, int32_t scratch, bool ioInPlace) {
  TBitRef r;
  r.Bit = IsBit(s) ? BitNumberOperand(s) : ImmOperand(0);
  if (InRegister(s)) {
    r.Byte = LocationOperand(s, 0);
  } else if (ioInPlace && InBitIoSpace(s)) {
    r.Byte = LocationOperand(s, 0);
    r.Io = true;
  } else {
    if (IsBit(s)) {
      LoadBitByte(RegisterSymbol(scratch, 1), s);
    } else {
      LoadByteTo(scratch, s, 0);
    }
    r.Byte = RegOperand(scratch);
  }
  return r;
}

// The skip covers exactly one instruction, so what is emitted next runs only when the bit is set;
// SkipIfSet is the opposite. A caller must follow either one with a single instruction.
void TAVRCodeGen::SkipIfClear(const TBitRef& r) { Emit2(r.Io ? iSBIC : iSBRC, r.Byte, r.Bit); }
void TAVRCodeGen::SkipIfSet(const TBitRef& r) { Emit2(r.Io ? iSBIS : iSBRS, r.Byte, r.Bit); }

// --- destinations ---------------------------------------------------------------------

TAVRCodeGen::TBitTarget TAVRCodeGen::BeginBitTarget(TSymbol* d, uint8_t trueValue) {
  // Targets are used in three steps: this call, then BitAction on each possible path, then
  // EndBitTarget where the paths meet. The pointer test comes before the location tests, since
  // such a bit is reached through Z, which must already hold the address.
  TBitTarget t;
  t.Dest = d;
  t.TrueValue = trueValue;
  if (!IsBit(d)) {
    t.Kind = TBitTarget::Value;
  } else if (ThroughPointer(d)) {
    t.Kind = TBitTarget::Pointer;
  } else if (InRegister(d)) {
    t.Kind = UpperByte(d, 0) ? TBitTarget::Upper : TBitTarget::Register;
  } else if (InBitIoSpace(d)) {
    t.Kind = TBitTarget::Io;
  } else {
    t.Kind = TBitTarget::Memory;
  }
  MarkUsed(kRegScratch);
  // The byte is fetched before any action so that the neighbouring bits are kept when the whole
  // byte is written back.
  if (t.Kind == TBitTarget::Pointer) Emit1(iLD_Z, RegOperand(kRegScratch));
  if (t.Kind == TBitTarget::Memory) LoadBitByte(SymR27, d);
  return t;
}

void TAVRCodeGen::BitAction(const TBitTarget& t, bool set) {
  switch (t.Kind) {
    case TBitTarget::Register:
      // Only the T flag records the result here; the BLD in EndBitTarget moves it into the
      // register.
      Emit0(set ? iSET : iCLT);
      break;
    case TBitTarget::Upper:
      // SBR and CBR take a mask rather than a bit number: bit 3 is given as 8.
      Emit2(set ? iSBR : iCBR, LocationOperand(t.Dest, 0), BitMaskOperand(t.Dest));
      break;
    case TBitTarget::Io:
      Emit2(set ? iSBI : iCBI, LocationOperand(t.Dest, 0), BitNumberOperand(t.Dest));
      break;
    case TBitTarget::Value:
      // The value is only prepared in R27; EndBitTarget assigns it to the destination, whatever
      // its size.
      Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(set ? t.TrueValue : 0));
      break;
    default:  // the byte in R27
      Emit2(set ? iSBR : iCBR, RegOperand(kRegScratch), BitMaskOperand(t.Dest));
      break;
  }
}

void TAVRCodeGen::EndBitTarget(const TBitTarget& t) {
  switch (t.Kind) {
    case TBitTarget::Register:
      Emit2(iBLD, LocationOperand(t.Dest, 0), BitNumberOperand(t.Dest));
      break;
    case TBitTarget::Pointer:
      Emit1(iST_Z, RegOperand(kRegScratch));
      break;
    case TBitTarget::Memory:
      StoreBitByte(t.Dest, SymR27);
      break;
    case TBitTarget::Value:
      GenAssign(t.Dest, SymR27);
      break;
    // Upper registers and I/O bits were already changed directly by BitAction.
    default:
      break;
  }
}

// --- assignments --------------------------------------------------------------------------

void TAVRCodeGen::GenSetBit(TinstMIR& i) {
  if (i.Dest == nullptr || i.Src1 == nullptr) return NoInstruction("bit assignment without operands");
  AssignBit(i.Dest, i.Src1);
}

void TAVRCodeGen::AssignBit(TSymbol* d, TSymbol* s) {
  if (d == nullptr || s == nullptr) return NoInstruction("bit assignment without operands");
  // Nothing to emit when the bit is copied onto itself, or when bit 0 of a byte receives that same
  // byte, since a value contributes its bit 0.
  if (SameBit(d, s) || (!IsBit(s) && SameLocation(d, s) && BitNumberOperand(d) == ImmOperand(0))) return;
  if (IsConstantOperand(s) && IsKnownConstant(s)) {
    // Only the lowest bit of the constant counts: 3 sets the destination and 2 clears it.
    const bool set = (SymbolIntValue(s) & 1) != 0;
    const TBitTarget t = BeginBitTarget(d, 1);
    if (t.Kind == TBitTarget::Register) {
      Emit0(set ? iSET : iCLT);
    } else {
      BitAction(t, set);
    }
    EndBitTarget(t);
    return;
  }
  // An I/O destination is written using skips alone, so an I/O source may also be tested in place.
  // Other destinations go through BST and need the source in a register.
  const bool dIo = !InRegister(d) && !ThroughPointer(d) && InBitIoSpace(d);
  const TBitRef r = BitSource(s, kRegScratch, dIo);
  if (dIo) {
    // CBI is reached when the source is clear and SBI when it is set, so no value is written first
    // and corrected afterwards.
    SkipIfSet(r);
    Emit2(iCBI, LocationOperand(d, 0), BitNumberOperand(d));
    SkipIfClear(r);
    Emit2(iSBI, LocationOperand(d, 0), BitNumberOperand(d));
    return;
  }
  // The source bit must reach T before the destination byte is loaded, because both use R27 as
  // their scratch register. T then carries the bit across that load to the BLD.
  Emit2(iBST, r.Byte, r.Bit);
  if (InRegister(d)) {
    Emit2(iBLD, LocationOperand(d, 0), BitNumberOperand(d));
    return;
  }
  MarkUsed(kRegScratch);
  if (ThroughPointer(d)) {
    Emit1(iLD_Z, RegOperand(kRegScratch));
    Emit2(iBLD, RegOperand(kRegScratch), BitNumberOperand(d));
    Emit1(iST_Z, RegOperand(kRegScratch));
    return;
  }
  LoadBitByte(SymR27, d);
  Emit2(iBLD, RegOperand(kRegScratch), BitNumberOperand(d));
  StoreBitByte(d, SymR27);
}

// Produces 0 or 1: the low byte is cleared and then incremented only if the bit is set. With a set
// bit the INC runs and gives 1; with a clear bit it is skipped.
void TAVRCodeGen::BitToValue(TSymbol* d, TSymbol* s) {
  if (d == nullptr || s == nullptr) return NoInstruction("bit value without operands");
  // A source byte that the destination would clear first is read into R0.
  TBitRef r;
  if (InRegister(s) && RegistersOverlap(s, 1, d, OperandSize(d))) {
    MarkUsed(0);
    LoadBitByte(SymR0, s);
    r.Byte = RegOperand(0);
    r.Bit = BitNumberOperand(s);
  } else {
    r = BitSource(s, 0, true);
  }
  if (InRegister(d)) {
    Emit1(iCLR, LocationOperand(d, 0));
    SkipIfClear(r);
    Emit1(iINC, LocationOperand(d, 0));
    // The increment cannot carry out of the low byte, so the higher bytes are just zero.
    for (int k = 1; k < OperandSize(d); ++k) Emit1(iCLR, LocationOperand(d, k));
    return;
  }
  MarkUsed(kRegScratch);
  Emit1(iCLR, RegOperand(kRegScratch));
  SkipIfClear(r);
  Emit1(iINC, RegOperand(kRegScratch));
  GenAssign(d, SymR27);
}

void TAVRCodeGen::NotBit(TSymbol* d, TSymbol* s) {
  if (d == nullptr || s == nullptr) return NoInstruction("bit not without operands");
  if (!IsBit(d)) {
    // A value destination: 1 when the bit is clear.
    const TBitRef r = BitSource(s, 0, true);
    MarkUsed(kRegScratch);
    Emit1(iCLR, RegOperand(kRegScratch));
    SkipIfSet(r);
    Emit1(iINC, RegOperand(kRegScratch));
    GenAssign(d, SymR27);
    return;
  }
  // Complementing a bit in place is an exclusive or with its mask, which leaves the other bits
  // alone: bit 3 has mask 8, so 0x0A becomes 0x02.
  if (SameBit(d, s)) {
    MarkUsed(kRegScratch);
    Emit2(iLDI, RegOperand(kRegScratch), BitMaskOperand(d));
    if (InRegister(d)) {
      Emit2(iEOR, LocationOperand(d, 0), RegOperand(kRegScratch));
      return;
    }
    // R27 holds the mask, so the destination byte goes through R0.
    MarkUsed(0);
    if (ThroughPointer(d)) {
      Emit1(iLD_Z, RegOperand(0));
      Emit2(iEOR, RegOperand(0), RegOperand(kRegScratch));
      Emit1(iST_Z, RegOperand(0));
      return;
    }
    LoadBitByte(SymR0, d);
    Emit2(iEOR, RegOperand(0), RegOperand(kRegScratch));
    StoreBitByte(d, SymR0);
    return;
  }
  // The source gets R27 as its scratch register because R0 may be needed below for the destination
  // byte.
  const TBitRef r = BitSource(s, kRegScratch, true);
  const TAvrOperand bit = BitNumberOperand(d);
  const TAvrOperand mask = BitMaskOperand(d);
  if (InRegister(d)) {
    if (UpperByte(d, 0)) {
      Emit2(iCBR, LocationOperand(d, 0), mask);
      SkipIfSet(r);
      Emit2(iSBR, LocationOperand(d, 0), mask);
    } else {
      // T ends up as the complement: it starts clear, and SET runs only when the source is clear.
      // A source of 1 skips SET and leaves T at 0.
      Emit0(iCLT);
      SkipIfSet(r);
      Emit0(iSET);
      Emit2(iBLD, LocationOperand(d, 0), bit);
    }
    return;
  }
  if (!ThroughPointer(d) && InBitIoSpace(d)) {
    // The reverse pairing of the one in AssignBit: SBI runs when the source is clear, CBI when it
    // is set.
    SkipIfSet(r);
    Emit2(iSBI, LocationOperand(d, 0), bit);
    SkipIfClear(r);
    Emit2(iCBI, LocationOperand(d, 0), bit);
    return;
  }
  MarkUsed(0);
  if (ThroughPointer(d)) {
    Emit1(iLD_Z, RegOperand(0));
  } else {
    LoadBitByte(SymR0, d);
  }
  Emit0(iCLT);
  SkipIfSet(r);
  Emit0(iSET);
  Emit2(iBLD, RegOperand(0), bit);
  if (ThroughPointer(d)) {
    Emit1(iST_Z, RegOperand(0));
  } else {
    StoreBitByte(d, SymR0);
  }
}

// --- and, or, exclusive or, equal and not equal -------------------------------------------

void TAVRCodeGen::BitLogic(TinstMIR& i, uint8_t operation) {
  if (i.Dest == nullptr || i.Src1 == nullptr || i.Src2 == nullptr) return NoInstruction("bit logic without operands");
  // A destination that is not a bit receives 1 for true here, while comparisons give it 0xFF.
  BitCombine(i.Dest, i.Src1, i.Src2, operation, 1);
}

// The operation code only selects the branch pattern; no AND, OR, EOR or CPSE is emitted. The
// operands use R1 and R0 as scratch so that R27 stays free for the destination.
void TAVRCodeGen::BitCombine(TSymbol* d, TSymbol* a, TSymbol* b, uint8_t operation, uint8_t trueValue) {
  // Exclusive or is symmetric, and only the first operand can be tested in place. Moving an I/O
  // bit there can save loading its byte.
  if (operation == iEOR && !InRegister(b) && InBitIoSpace(b)) std::swap(a, b);
  MarkUsed(0);
  MarkUsed(1);
  const bool equality = operation == iCPSE;  // set when the bits are equal
  const TBitRef ra = BitSource(a, 1, true);
  const TBitRef rb = BitSource(b, 0, operation == iAND || operation == iOR);
  // The destination byte is loaded before the branches, so both paths find it ready.
  const TBitTarget t = BeginBitTarget(d, trueValue);
  const int32_t setLabel = NewLabel(), clearLabel = NewLabel(), end = NewLabel();
  if (operation == iAND || operation == iOR) {
    // And: the set action only when both are set. Or: the clear action only
    // when both are clear.
    const bool isAnd = operation == iAND;
    if (isAnd) {
      // The first skip can jump over the second test. For And with operand 1 clear, the test of
      // operand 2 is skipped and the RJMP to the clear action runs; with both set, the second skip
      // passes over that RJMP into the set action. Or works the same way with the senses reversed.
      SkipIfClear(ra);
      SkipIfSet(rb);
    } else {
      SkipIfSet(ra);
      SkipIfClear(rb);
    }
    Emit1(iRJMP, LabelOperand(isAnd ? clearLabel : setLabel));
    BitAction(t, isAnd);
    Emit1(iRJMP, LabelOperand(end));
    PlaceLabel(isAnd ? clearLabel : setLabel);
    BitAction(t, !isAnd);
  } else {
    // T holds operand 2; a skip on operand 1 chooses the path.
    const int32_t whenClear = NewLabel();
    Emit2(iBST, rb.Byte, rb.Bit);
    SkipIfSet(ra);
    Emit1(iRJMP, LabelOperand(whenClear));
    // Operand 1 set: exclusive or holds when T is clear, equality when set.
    Emit1(iBRTC, LabelOperand(equality ? clearLabel : setLabel));
    Emit1(iRJMP, LabelOperand(equality ? setLabel : clearLabel));
    PlaceLabel(whenClear);
    // For exclusive or with operand 1 clear and operand 2 set, T is set, the branch is not taken
    // and control falls into the set action below.
    Emit1(iBRTC, LabelOperand(equality ? setLabel : clearLabel));
    PlaceLabel(equality ? clearLabel : setLabel);
    BitAction(t, !equality);
    Emit1(iRJMP, LabelOperand(end));
    PlaceLabel(equality ? setLabel : clearLabel);
    BitAction(t, equality);
  }
  PlaceLabel(end);
  // Both paths meet here, so the result is written back by one shared piece of code.
  EndBitTarget(t);
}

void TAVRCodeGen::EqualBit(TinstMIR& i) { CompareBits(i, true); }

void TAVRCodeGen::NotEqualBit(TinstMIR& i) { CompareBits(i, false); }

// D := (a = b) or D := (a <> b) on bits: a comparison with a known constant
// is a copy or a complement of the other bit; otherwise CPSE (equality) or
// EOR (difference) combines the two.
void TAVRCodeGen::CompareBits(TinstMIR& i, bool equality) {
  TSymbol* d = i.Dest;
  TSymbol* a = i.Src1;
  TSymbol* b = i.Src2;
  if (d == nullptr || a == nullptr || b == nullptr) return NoInstruction("bit comparison without operands");
  // True is 1 in a bit but all ones in a value destination.
  const uint8_t trueValue = IsBit(d) ? 1 : 0xFF;
  if (SameBit(a, b)) return GenAssign(d, equality ? ConstantSymbol(trueValue) : Zero);
  // Both relations are symmetric, so a constant can be moved to the second place without changing
  // the result.
  if (IsConstantOperand(a)) std::swap(a, b);
  // Restricted to bit destinations because NotBit writes 1 as true into a value, where 0xFF is
  // wanted here.
  if (IsBit(d) && IsConstantOperand(b) && IsKnownConstant(b)) {
    // d := (a = 1) and d := (a <> 0) copy a; d := (a = 0) and d := (a <> 1) complement it.
    if (((SymbolIntValue(b) & 1) != 0) == equality) return AssignBit(d, a);
    return NotBit(d, a);
  }
  BitCombine(d, a, b, equality ? iCPSE : iEOR, trueValue);
}

// --- conditions --------------------------------------------------------------------------------

void TAVRCodeGen::BitCompareIf(TinstMIR& i) {
  TSymbol* a = i.Src1;
  TSymbol* b = i.Src2;
  uint8_t relation = i.Operator;
  FlagsValid = false;
  if (a == nullptr || b == nullptr) return NoInstruction("bit condition without operands");
  // Operand 2 has to be in a register for BST, while operand 1 can be tested in place, so an I/O
  // bit is moved to the first position. The relation must be mirrored with it, or the ordered
  // comparisons would reverse.
  if (!InRegister(b) && InBitIoSpace(b)) {
    std::swap(a, b);
    relation = MirroredRelation(relation);
  }
  // A bit compared with a value compares with the value's bit 0, as a
  // bit assignment takes it.
  MarkUsed(0);
  MarkUsed(1);
  const TBitRef rb = BitSource(b, 0, false);
  const TBitRef ra = BitSource(a, 1, true);
  const int32_t whenClear = NewLabel(), jump = NewLabel(), skip = NewLabel();
  Emit2(iBST, rb.Byte, rb.Bit);
  SkipIfSet(ra);
  Emit1(iRJMP, LabelOperand(whenClear));
  // Operand 1 set.
  const bool set1 = Holds(relation, 1, 1), set0 = Holds(relation, 1, 0);
  if (set1 && set0) {
    Emit1(iRJMP, LabelOperand(jump));
  } else if (set1) {
    Emit1(iBRTS, LabelOperand(jump));
    Emit1(iRJMP, LabelOperand(skip));
  } else if (set0) {
    Emit1(iBRTC, LabelOperand(jump));
    Emit1(iRJMP, LabelOperand(skip));
  } else {
    Emit1(iRJMP, LabelOperand(skip));
  }
  // Operand 1 clear, falling into the jump.
  PlaceLabel(whenClear);
  // These tests branch away when the relation fails, because success falls through. For "less or
  // equal" both 0 <= 1 and 0 <= 0 hold, so nothing is emitted and control runs straight into the
  // jump.
  const bool clear1 = Holds(relation, 0, 1), clear0 = Holds(relation, 0, 0);
  if (clear1 && !clear0) {
    Emit1(iBRTC, LabelOperand(skip));
  } else if (clear0 && !clear1) {
    Emit1(iBRTS, LabelOperand(skip));
  } else if (!clear0 && !clear1) {
    Emit1(iRJMP, LabelOperand(skip));
  }
  // BRTS and BRTC reach only about 64 words, so they aim at these nearby labels and the jump to
  // the real target is emitted separately.
  PlaceLabel(jump);
  EmitJump(i.Target);
  PlaceLabel(skip);
}

}  // namespace qb
