// Comparisons, tests and conditional jumps. A relation is a compare
// primitive followed either by a conditional jump (a short branch on the
// opposite condition over a JMP to the target, so that the branch always
// reaches) or by the relation's value: 255 for true, 0 for false.
#include <algorithm>
#include <utility>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

namespace {

// The branch taken when the relation does not hold.
uint8_t OppositeBranch(uint8_t relation, bool isSigned) {
  switch (relation) {
    case opEqual: return iBRNE;
    case opNotEqual: return iBREQ;
    case opGreater:
    case opLess: return isSigned ? iBRGE : iBRSH;
    default: return isSigned ? iBRLT : iBRLO;  // greater or equal, less or equal
  }
}

int32_t BytesOfWidth(int width) { return width % 3 == 0 ? 1 : width % 3 == 1 ? 2 : 4; }

}  // namespace

// --- relation handlers ---------------------------------------------------------

void TAVRCodeGen::GreaterByte(TinstMIR& i) { GenRelation(i, opGreater, wiByte); }
void TAVRCodeGen::GreaterWord(TinstMIR& i) { GenRelation(i, opGreater, wiWord); }
void TAVRCodeGen::GreaterLongWord(TinstMIR& i) { GenRelation(i, opGreater, wiLongWord); }
void TAVRCodeGen::GreaterShort(TinstMIR& i) { GenRelation(i, opGreater, wiShort); }
void TAVRCodeGen::GreaterInteger(TinstMIR& i) { GenRelation(i, opGreater, wiInteger); }
void TAVRCodeGen::GreaterLongInt(TinstMIR& i) { GenRelation(i, opGreater, wiLongInt); }
void TAVRCodeGen::GreaterFloat(TinstMIR& i) { CompareFloat(i, opGreater); }
void TAVRCodeGen::GreaterDouble(TinstMIR& i) { CompareFloat(i, opGreater); }
void TAVRCodeGen::GreaterEqualByte(TinstMIR& i) { GenRelation(i, opGreaterEqual, wiByte); }
void TAVRCodeGen::GreaterEqualWord(TinstMIR& i) { GenRelation(i, opGreaterEqual, wiWord); }
void TAVRCodeGen::GreaterEqualLongWord(TinstMIR& i) { GenRelation(i, opGreaterEqual, wiLongWord); }
void TAVRCodeGen::GreaterEqualShort(TinstMIR& i) { GenRelation(i, opGreaterEqual, wiShort); }
void TAVRCodeGen::GreaterEqualInteger(TinstMIR& i) { GenRelation(i, opGreaterEqual, wiInteger); }
void TAVRCodeGen::GreaterEqualLongInt(TinstMIR& i) { GenRelation(i, opGreaterEqual, wiLongInt); }
void TAVRCodeGen::GreaterEqualFloat(TinstMIR& i) { CompareFloat(i, opGreaterEqual); }
void TAVRCodeGen::GreaterEqualDouble(TinstMIR& i) { CompareFloat(i, opGreaterEqual); }
void TAVRCodeGen::LessByte(TinstMIR& i) { GenRelation(i, opLess, wiByte); }
void TAVRCodeGen::LessWord(TinstMIR& i) { GenRelation(i, opLess, wiWord); }
void TAVRCodeGen::LessLongWord(TinstMIR& i) { GenRelation(i, opLess, wiLongWord); }
void TAVRCodeGen::LessShort(TinstMIR& i) { GenRelation(i, opLess, wiShort); }
void TAVRCodeGen::LessInteger(TinstMIR& i) { GenRelation(i, opLess, wiInteger); }
void TAVRCodeGen::LessLongInt(TinstMIR& i) { GenRelation(i, opLess, wiLongInt); }
void TAVRCodeGen::LessFloat(TinstMIR& i) { CompareFloat(i, opLess); }
void TAVRCodeGen::LessDouble(TinstMIR& i) { CompareFloat(i, opLess); }
void TAVRCodeGen::LessEqualByte(TinstMIR& i) { GenRelation(i, opLessEqual, wiByte); }
void TAVRCodeGen::LessEqualWord(TinstMIR& i) { GenRelation(i, opLessEqual, wiWord); }
void TAVRCodeGen::LessEqualLongWord(TinstMIR& i) { GenRelation(i, opLessEqual, wiLongWord); }
void TAVRCodeGen::LessEqualShort(TinstMIR& i) { GenRelation(i, opLessEqual, wiShort); }
void TAVRCodeGen::LessEqualInteger(TinstMIR& i) { GenRelation(i, opLessEqual, wiInteger); }
void TAVRCodeGen::LessEqualLongInt(TinstMIR& i) { GenRelation(i, opLessEqual, wiLongInt); }
void TAVRCodeGen::LessEqualFloat(TinstMIR& i) { CompareFloat(i, opLessEqual); }
void TAVRCodeGen::LessEqualDouble(TinstMIR& i) { CompareFloat(i, opLessEqual); }
void TAVRCodeGen::EqualByte(TinstMIR& i) { GenRelation(i, opEqual, wiByte); }
void TAVRCodeGen::EqualWord(TinstMIR& i) { GenRelation(i, opEqual, wiWord); }
void TAVRCodeGen::EqualLongWord(TinstMIR& i) { GenRelation(i, opEqual, wiLongWord); }
void TAVRCodeGen::EqualShort(TinstMIR& i) { GenRelation(i, opEqual, wiShort); }
void TAVRCodeGen::EqualInteger(TinstMIR& i) { GenRelation(i, opEqual, wiInteger); }
void TAVRCodeGen::EqualLongInt(TinstMIR& i) { GenRelation(i, opEqual, wiLongInt); }
void TAVRCodeGen::EqualFloat(TinstMIR& i) { CompareFloat(i, opEqual); }
void TAVRCodeGen::EqualDouble(TinstMIR& i) { CompareFloat(i, opEqual); }
void TAVRCodeGen::NotEqualByte(TinstMIR& i) { GenRelation(i, opNotEqual, wiByte); }
void TAVRCodeGen::NotEqualWord(TinstMIR& i) { GenRelation(i, opNotEqual, wiWord); }
void TAVRCodeGen::NotEqualLongWord(TinstMIR& i) { GenRelation(i, opNotEqual, wiLongWord); }
void TAVRCodeGen::NotEqualShort(TinstMIR& i) { GenRelation(i, opNotEqual, wiShort); }
void TAVRCodeGen::NotEqualInteger(TinstMIR& i) { GenRelation(i, opNotEqual, wiInteger); }
void TAVRCodeGen::NotEqualLongInt(TinstMIR& i) { GenRelation(i, opNotEqual, wiLongInt); }
void TAVRCodeGen::NotEqualFloat(TinstMIR& i) { CompareFloat(i, opNotEqual); }
void TAVRCodeGen::NotEqualDouble(TinstMIR& i) { CompareFloat(i, opNotEqual); }

void TAVRCodeGen::GenRelation(TinstMIR& i, uint8_t relation, int width) {
  TSymbol* a = i.Src1;
  TSymbol* b = i.Src2;
  if (a == nullptr || b == nullptr) return NoInstruction("comparison without operands");
  // Greater and less or equal compare op2 with op1.
  if (relation == opGreater || relation == opLessEqual) std::swap(a, b);
  const bool isSigned = width >= wiShort;
  const int32_t bytes = BytesOfWidth(width);
  switch (bytes) {
    case 1: CompareByte(a, b); break;
    case 2: isSigned ? CompareInteger(a, b) : CompareWord(a, b); break;
    default: isSigned ? CompareLongInt(a, b) : CompareLongWord(a, b); break;
  }
  FinishRelation(i, OppositeBranch(relation, isSigned));
}

void TAVRCodeGen::FinishRelation(TinstMIR& i, uint8_t opposite) {
  const int32_t skip = NewLabel();
  if (i.Kind == ikCondJump) {
    Emit1(opposite, LabelOperand(skip));
    EmitJump(i.Target);
    PlaceLabel(skip);
    return;
  }
  TSymbol* d = i.Dest;
  if (d == nullptr) return NoInstruction("relation without a destination");
  const bool direct = OperandSize(d) == 1 && UpperByte(d, 0) && !SameLocation(d, i.Src1);
  const TAvrOperand target = direct ? LocationOperand(d, 0) : RegOperand(kRegScratch);
  if (!direct) MarkUsed(kRegScratch);
  Emit2(iLDI, target, ImmOperand(0));
  Emit1(opposite, LabelOperand(skip));
  Emit2(iLDI, target, ImmOperand(0xFF));
  PlaceLabel(skip);
  if (!direct) GenAssign(d, SymR27);
}

// --- compare primitives ----------------------------------------------------------

void TAVRCodeGen::CompareByte(TSymbol* a, TSymbol* b) { CompareValues(a, b, 1, false); }
void TAVRCodeGen::CompareWord(TSymbol* a, TSymbol* b) { CompareValues(a, b, 2, false); }
void TAVRCodeGen::CompareLongWord(TSymbol* a, TSymbol* b) { CompareValues(a, b, 4, false); }
void TAVRCodeGen::CompareShort(TSymbol* a, TSymbol* b) { CompareValues(a, b, 1, true); }
void TAVRCodeGen::CompareInteger(TSymbol* a, TSymbol* b) { CompareValues(a, b, 2, true); }
void TAVRCodeGen::CompareLongInt(TSymbol* a, TSymbol* b) { CompareValues(a, b, 4, true); }
void TAVRCodeGen::CompareEqualByte(TSymbol* a, TSymbol* b) { CompareValues(a, b, 1, false); }
void TAVRCodeGen::CompareEqualWord(TSymbol* a, TSymbol* b) { CompareValues(a, b, 2, false); }
void TAVRCodeGen::CompareEqualLongWord(TSymbol* a, TSymbol* b) { CompareValues(a, b, 4, false); }

// Byte k of a compare operand in a register: its own register, a byte read
// into scratch, or its extension byte (kept in extensionReg once loaded).
TAvrOperand TAVRCodeGen::CompareByteOf(TSymbol* s, int k, int32_t scratch, int32_t extensionReg, bool& extensionLoaded) {
  if (k < OperandSize(s) || (IsConstantOperand(s) && IsKnownConstant(s))) {
    if (IsConstantOperand(s)) {
      MarkUsed(kRegScratch);
      Emit2(iLDI, RegOperand(kRegScratch), LocationOperand(s, k));
      return RegOperand(kRegScratch);
    }
    return ByteInRegister(s, k, scratch);
  }
  if (!extensionLoaded) ExtensionTo(extensionReg, s);
  extensionLoaded = true;
  return RegOperand(extensionReg);
}

void TAVRCodeGen::CompareValues(TSymbol* a, TSymbol* b, int32_t bytes, bool signedOrder) {
  // The constant form, from the most significant byte down with a BRNE
  // after each pair but the last, leaves the flags of the first pair that
  // differs: right for equality and unsigned order, and for one byte.
  const bool constantForm = IsConstantOperand(b) && !IsConstantOperand(a) && (!signedOrder || bytes == 1);
  if (constantForm) {
    const int32_t done = bytes > 1 ? NewLabel() : -1;
    bool extension = false;
    for (int k = bytes - 1; k >= 0; --k) {
      const TAvrOperand kb = LocationOperand(b, k);
      if (k < OperandSize(a) && UpperByte(a, k)) {
        Emit2(iCPI, LocationOperand(a, k), kb);
      } else if (k < OperandSize(a) && !InRegister(a)) {
        LoadByteTo(kRegScratch, a, k);
        Emit2(iCPI, RegOperand(kRegScratch), kb);
      } else {
        const TAvrOperand x = k < OperandSize(a) ? LocationOperand(a, k) : CompareByteOf(a, k, 1, 1, extension);
        MarkUsed(kRegScratch);
        Emit2(iLDI, RegOperand(kRegScratch), kb);
        Emit2(iCP, x, RegOperand(kRegScratch));
      }
      if (k > 0) Emit1(iBRNE, LabelOperand(done));
    }
    if (done >= 0) PlaceLabel(done);
    return;
  }
  // CP and CPC along the carry chain; loads between them leave the flags.
  // Operand 1 uses R1 for bytes read from memory and for its extension,
  // operand 2 R0 for bytes read from memory, R27 for its constant bytes and
  // its extension (R0 when operand 1 is the constant in R27).
  const bool aConstant = IsConstantOperand(a);
  if (aConstant && IsConstantOperand(b)) {
    // Two constants (left when nothing folded the relation): operand 1 goes
    // through R27 into R1, operand 2 into R27 (its extension into R0), so
    // that the flags describe the relation as for any other pair.
    MarkUsed(1);
    bool extensionA = false, extensionB = false;
    for (int k = 0; k < bytes; ++k) {
      const bool throughScratch = k < OperandSize(a) || IsKnownConstant(a);
      TAvrOperand x = CompareByteOf(a, k, 1, 1, extensionA);
      if (throughScratch) {
        Emit2(iMOV, RegOperand(1), x);
        x = RegOperand(1);
      }
      const TAvrOperand y = CompareByteOf(b, k, 0, 0, extensionB);
      Emit2(k == 0 ? iCP : iCPC, x, y);
    }
    return;
  }
  const bool extendA = !aConstant && OperandSize(a) < bytes;
  const bool extendB = !IsConstantOperand(b) && OperandSize(b) < bytes;
  if ((extendA && !InRegister(a)) || (extendB && !InRegister(b) && aConstant))
    return NoInstruction("comparison of these operands");
  bool extensionA = false, extensionB = false;
  if (extendA) {
    ExtensionTo(1, a);
    extensionA = true;
  }
  const int32_t extensionRegB = aConstant ? 0 : kRegScratch;
  for (int k = 0; k < bytes; ++k) {
    const TAvrOperand y = CompareByteOf(b, k, 0, extensionRegB, extensionB);
    TAvrOperand x;
    if (aConstant) {
      MarkUsed(kRegScratch);
      Emit2(iLDI, RegOperand(kRegScratch), LocationOperand(a, k));
      x = RegOperand(kRegScratch);
    } else {
      x = CompareByteOf(a, k, 1, 1, extensionA);
    }
    Emit2(k == 0 ? iCP : iCPC, x, y);
  }
}

// --- tests ------------------------------------------------------------------------

void TAVRCodeGen::TestValue(TSymbol* s, int32_t sizeClass) {
  if (s == nullptr) return NoInstruction("test without an operand");
  MarkUsed(kRegScratch);
  if (sizeClass == 0) {
    if (InRegister(s)) {
      Emit1(iTST, LocationOperand(s, 0));
    } else {
      LoadByteTo(kRegScratch, s, 0);
      Emit1(iTST, RegOperand(kRegScratch));
    }
    return;
  }
  const int32_t bytes = std::min(OperandSize(s), sizeClass == 1 ? 2 : 5);
  LoadByteTo(kRegScratch, s, 0);
  if (bytes == 1) Emit1(iTST, RegOperand(kRegScratch));
  for (int k = 1; k < bytes; ++k) {
    if (IsConstantOperand(s)) {
      Emit2(iORI, RegOperand(kRegScratch), LocationOperand(s, k));
    } else {
      Emit2(iOR, RegOperand(kRegScratch), ByteInRegister(s, k, 0));
      if (!InRegister(s)) MarkUsed(0);
    }
  }
}

void TAVRCodeGen::TestByte(TinstMIR& i) { TestValue(i.Src1, 0); }
void TAVRCodeGen::TestWord(TinstMIR& i) { TestValue(i.Src1, 1); }
void TAVRCodeGen::TestLongWord(TinstMIR& i) { TestValue(i.Src1, 2); }

int32_t TAVRCodeGen::TestSizeClass(const TSymbol* s) {
  if (s == nullptr) return 0;
  if (s->TypeCode == tcPointer) {
    const int32_t size = OperandSize(s);
    return size == 1 ? 0 : size >= 3 && size <= 5 ? 2 : 1;
  }
  if (IsFloatingCode(s->TypeCode)) return 2;
  const int width = WidthOf(s);
  if (width >= 0 && width <= wiLongInt) return width % 3;
  const int32_t size = OperandSize(s);
  return size == 1 ? 0 : size == 2 ? 1 : 2;
}

void TAVRCodeGen::GenTest(TinstMIR& i) {
  if (i.Src1 == nullptr) return NoInstruction("test without an operand");
  (this->*TestTable[static_cast<size_t>(TestSizeClass(i.Src1))])(i);
  FlagsValid = true;
}

// --- if -----------------------------------------------------------------------------

void TAVRCodeGen::GenIf(TinstMIR& i) {
  const uint8_t op = i.Operator;
  if (op == opAnd || op == opXor) return BitTestIf(i);
  if (IsCompareOperator(op)) {
    if ((i.Src1 != nullptr && IsBitCode(i.Src1->TypeCode)) || (i.Src2 != nullptr && IsBitCode(i.Src2->TypeCode)))
      return BitCompareIf(i);
    const int width = InstrOperandWidth(i);
    switch (op) {
      case opEqual: return Dispatch(EqualTable.data(), EqualTable.size(), width, i, "equal");
      case opNotEqual: return Dispatch(NotEqualTable.data(), NotEqualTable.size(), width, i, "not equal");
      case opGreater: return Dispatch(GreaterTable.data(), GreaterTable.size(), width, i, "greater");
      case opLess: return Dispatch(LessTable.data(), LessTable.size(), width, i, "less");
      case opGreaterEqual:
        return Dispatch(GreaterEqualTable.data(), GreaterEqualTable.size(), width, i, "greater or equal");
      default: return Dispatch(LessEqualTable.data(), LessEqualTable.size(), width, i, "less or equal");
    }
  }
  TSymbol* a = i.Src1;
  if (a == nullptr) return NoInstruction("condition without an operand");
  if (IsBitCode(a->TypeCode)) {
    // Jump when the bit is clear (logical not) or set.
    const bool io = !InRegister(a) && InBitIoSpace(a);
    TAvrOperand byte = LocationOperand(a, 0);
    if (!InRegister(a) && !io) {
      LoadBitByte(SymR27, a);
      MarkUsed(kRegScratch);
      byte = RegOperand(kRegScratch);
    }
    const bool whenClear = op == opNot;
    Emit2(io ? (whenClear ? iSBIS : iSBIC) : (whenClear ? iSBRS : iSBRC), byte, BitNumberOperand(a));
    EmitJump(i.Target);
    FlagsValid = false;
    return;
  }
  if (a->OperandClass == ocField) {
    // A member of a bit field: its BitWidth bits from BitPos on (counted in
    // the member's byte, as for a bit; a wide member runs on into the next
    // byte). Jump when any of them is set, or with a logical not when all
    // are clear.
    FlagsValid = false;
    if (op != opNot && op != opCopy) return NoInstruction("condition with operator " + std::to_string(op));
    const bool whenClear = op == opNot;
    const int32_t width = std::clamp<int32_t>(a->BitWidth, 1, 16);
    const uint32_t mask = ((1u << width) - 1u) << (a->BitPos & 7);
    const int bytes = std::min<int32_t>(OperandSize(a), mask > 0xFF ? 2 : 1);
    if (width == 1) {
      const bool io = !InRegister(a) && InBitIoSpace(a);
      TAvrOperand byte = LocationOperand(a, 0);
      if (!InRegister(a) && !io) {
        LoadByteTo(kRegScratch, a, 0);
        byte = RegOperand(kRegScratch);
      }
      Emit2(io ? (whenClear ? iSBIS : iSBIC) : (whenClear ? iSBRS : iSBRC), byte, ImmOperand(a->BitPos & 7));
      EmitJump(i.Target);
      return;
    }
    // Each byte's part of the field through R27: a part that is not zero
    // decides "set" at once; "clear" needs every part zero.
    const int32_t skip = NewLabel();
    MarkUsed(kRegScratch);
    for (int k = 0; k < bytes; ++k) {
      LoadByteTo(kRegScratch, a, k);
      Emit2(iANDI, RegOperand(kRegScratch), ImmOperand(static_cast<int32_t>((mask >> (8 * k)) & 0xFF)));
      if (whenClear) {
        Emit1(iBRNE, LabelOperand(skip));
      } else {
        const int32_t next = NewLabel();
        Emit1(iBREQ, LabelOperand(next));
        EmitJump(i.Target);
        PlaceLabel(next);
      }
    }
    if (whenClear) EmitJump(i.Target);
    PlaceLabel(skip);
    return;
  }
  if (!FlagsValid && OperandSize(a) <= 1 && FlagsReflect(a)) FlagsValid = true;
  if (!FlagsValid) TestValue(a, TestSizeClass(a));
  if (op == opNot || op == opCopy) {
    const int32_t skip = NewLabel();
    Emit1(op == opNot ? iBRNE : iBREQ, LabelOperand(skip));
    EmitJump(i.Target);
    PlaceLabel(skip);
  } else {
    NoInstruction("condition with operator " + std::to_string(op));
  }
  FlagsValid = false;
}

// True when the instruction before the current one computed the byte a with
// an instruction whose flags still describe it.
bool TAVRCodeGen::FlagsReflect(const TSymbol* a) const {
  if (Routines == nullptr || CurrentIndex <= 0) return false;
  const TinstMIR* prev = (*Routines)[static_cast<size_t>(CurrentIndex - 1)].get();
  if (prev == nullptr || prev->Kind != ikAssign || prev->Dest == nullptr) return false;
  if (OperandSize(prev->Dest) > 1 || !SameLocation(prev->Dest, a)) return false;
  switch (prev->Operator) {
    case opAdd:
    case opSub:
    case opBitNot:
      return true;
    case opAnd:
    case opOr:
    case opXor: {
      // With a constant in place, the and or or may be an immediate form
      // the generator drops or reorders: test again.
      const bool constant1 = IsConstantOperand(prev->Src1), constant2 = IsConstantOperand(prev->Src2);
      const bool inPlace = SameLocation(prev->Src1, prev->Dest) || SameLocation(prev->Src2, prev->Dest);
      return !((constant1 || constant2) && inPlace);
    }
    default:
      return false;
  }
}

void TAVRCodeGen::BitTestIf(TinstMIR& i) {
  TSymbol* a = i.Src1;
  TSymbol* m = i.Src2;
  FlagsValid = false;
  if (a == nullptr || m == nullptr) return NoInstruction("bit test without operands");
  if (IsConstantOperand(a)) std::swap(a, m);
  const int n = IsConstantOperand(m) && IsKnownConstant(m) ? PowerOfTwoExponent(SymbolIntValue(m)) : -1;
  if (n < 0) return NoInstruction("bit test with a mask of more than one bit");
  const int k = n / 8;
  const TAvrOperand bit = ImmOperand(n % 8);
  const bool whenSet = i.Operator == opAnd;
  if (k < OperandSize(a) && UpperByte(a, k)) {
    Emit2(whenSet ? iSBRC : iSBRS, LocationOperand(a, k), bit);
    EmitJump(i.Target);
    return;
  }
  TAvrOperand byte;
  if (k >= OperandSize(a)) {
    byte = ExtensionTo(kRegScratch, a);
  } else {
    byte = ByteInRegister(a, k, kRegScratch);
  }
  Emit2(iBST, byte, bit);
  const int32_t skip = NewLabel();
  Emit1(whenSet ? iBRTC : iBRTS, LabelOperand(skip));
  EmitJump(i.Target);
  PlaceLabel(skip);
}

}  // namespace qb
