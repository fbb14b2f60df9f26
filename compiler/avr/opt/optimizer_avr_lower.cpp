// Operand lowering: every operand that the code generator must hold in a
// register is first copied into a new load temporary of the width the
// operation needs. Memory-to-memory copies become a load and a store,
// constant conditions become jumps, comparisons take the forms the AVR
// has, far accesses load RAMPZ, large aggregates are pushed by address and
// the argument loads of a call are gathered in front of it.
//
// Loads are reused within a straight stretch of code: the load cache
// (KnownTargets: load temporaries, KnownValues: what they hold) is cleared
// at every label, jump, call, return and inline assembly.
#include <algorithm>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

namespace {

bool IsTemporaryOrCopyClass(const TSymbol* s) {
  return s != nullptr &&
         (s->StorageClass == scTemporary || s->StorageClass == scResult || s->StorageClass == scNumberedCopy);
}

bool IsBitSymbol(const TSymbol* s) { return s != nullptr && IsBitCode(s->TypeCode); }

uint8_t WidthTypeCode(const TinstMIR& instr) {
  return static_cast<uint8_t>(TypeCodeFromIndex(InstrOperandWidth(instr)) & 0x7F);
}

// Operators whose operands are loaded at the destination's width when the
// destination is wider.
bool WidensToDestination(uint8_t op) {
  switch (op) {
    case opAdd: case opSub: case opShr: case opShl: case opAnd: case opOr: case opXor: case opBitNot:
      return true;
    default:
      return false;
  }
}

// The comparison for exchanged operands: 5 < x becomes x > 5. Equality and its opposite do not
// depend on the order and stay.
uint8_t MirroredComparison(uint8_t op) {
  switch (op) {
    case opGreater: return opLess;
    case opLess: return opGreater;
    case opGreaterEqual: return opLessEqual;
    case opLessEqual: return opGreaterEqual;
    default: return op;
  }
}

int32_t Log2Size(int32_t size) {
  int32_t n = 0;
  while (size > 1) {
    size >>= 1;
    ++n;
  }
  return n;
}

// A frame slot of a temporary that an earlier allocation attempt made;
// the temporary starts again without a place.
void MakeTemporaryAgain(TSymbol* s) {
  s->Address = kNoAddress;
  s->Space = spData;
  s->Linkage = lkNone;
  s->StorageClass = scTemporary;
  s->Offset = 0;
  s->Owner = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

bool ToptimizerAvr::InMemory(const TSymbol* s) const {
  // A part of a variable is judged by the whole: where the outermost owner lives decides.
  // Constants are not in memory; rewriters that need them in a register test for them separately.
  if (s == nullptr || s->IsConstant()) return false;
  const TSymbol* outer = OutermostOwner(s);
  if (outer == nullptr) outer = s;
  if (outer->Space == spRx) return false;
  // Addresses 16 to 31 are registers unless the symbol lies in I/O space, where the same numbers
  // name I/O locations that must be loaded like memory.
  const bool upperRegisterFile = outer->Address >= 16 && outer->Address <= 31;
  if (upperRegisterFile && outer->Space != spIo) return false;
  return !IsTemporaryOrCopyClass(s) && !IsTemporaryOrCopyClass(outer);
}

bool ToptimizerAvr::IsArgumentLoad(const TinstMIR& instr) const {
  if (instr.Kind != ikAssign) return false;
  // A tag of 0 or more marks an argument of a call. Without one, a write to a parameter of another
  // routine counts; the current routine's own parameters are ordinary destinations.
  if (instr.Tag >= 0) return true;
  const TSymbol* outer = instr.Dest != nullptr ? OutermostOwner(instr.Dest) : nullptr;
  return outer != nullptr && outer->StorageClass == scParameter && outer->Owner != CurrentRoutine;
}

// The load is returned without being inserted: the caller places it and reads the new temporary
// from its Dest. The temporary takes the type of `s`, except that a by-reference symbol holds an
// address and so becomes a pointer.
std::unique_ptr<TinstMIR> ToptimizerAvr::NewCopyToTemporary(TSymbol* s) {
  TSymbol* t = NewTempTI();
  t->CopyTypeFrom(*s);
  if (s->ByRef) {
    t->SetTypeCode(tcPointer);
    t->ByRef = false;
  }
  t->StorageClass = IsBitSymbol(s) ? scBitVariable : scTemporary;
  t->SetKind(skVariable);
  t->SetVolatile(true);
  t->Space = spRx;
  t->RegisterTemp = true;
  auto load = std::make_unique<TinstMIR>();
  load->Kind = ikAssign;
  load->Operator = opCopy;
  load->Dest = t;
  load->Src1 = s;
  load->Width = OperandTypeIndex(t->TypeCode == tcPointer ? UnsignedTypeForSize(t->Size) : t->TypeCode);
  return load;
}

std::unique_ptr<TinstMIR> ToptimizerAvr::NewAddressOf(TSymbol* s) {
  TSymbol* t = NewTempTI();
  t->SetKind(skVariable);
  t->SetTypeCode(tcPointer);
  t->BaseType = s;
  const TSymbol* outer = OutermostOwner(s);
  t->Size = s->IsConstant() && (outer == nullptr || outer->Distance != dsNear) ? 4 : 2;
  t->OperandClass = ocWord;
  auto instr = std::make_unique<TinstMIR>();
  instr->Kind = ikAssign;
  instr->Operator = opAddressOf;
  instr->Dest = t;
  instr->Src1 = s;
  instr->Width = OperandTypeIndex(UnsignedTypeForSize(t->Size));
  return instr;
}

// Puts the address of `s` into a new pointer in front of the instruction and makes the operand a
// symbol read through that pointer. It keeps the type of `s`, so LowerPush still sees the
// aggregate's size. An operand already behind a pointer is left alone.
void ToptimizerAvr::PassByAddress(TSymbol* s, TinstMIR& instr, int32_t& position, int32_t operand) {
  if (s == nullptr || s->Referent != nullptr) return;
  auto address = NewAddressOf(s);
  CopyPosition(*address, instr);
  TSymbol* pointer = address->Dest;
  Machine->Insert(position++, std::move(address));
  TSymbol* through = NewOwnedSymbol();
  through->CopyTypeFrom(*s);
  through->SetKind(skVariable);
  through->Name = s->Name;
  through->AsmName = s->AsmName;
  through->StorageClass = scNone;
  through->Referent = pointer;
  if (operand == 1) instr.Src1 = through;
  else if (operand == 2) instr.Src2 = through;
  else instr.Dest = through;
}

// Replaces source 1 or 2 by a temporary and puts the load in front, moving `position` so that it
// still names the instruction. `w` is an optional model for the temporary's type and size; it goes
// before the operand's cast.
void ToptimizerAvr::LoadOperand(TSymbol* s, const TSymbol* w, int32_t& position, int32_t operand, TinstMIR& instr) {
  if (s == nullptr) return;
  // A cached temporary has the type of the variable itself, so it can serve only when neither a
  // cast nor a model asks for another shape.
  if (instr.Src1Cast == nullptr && instr.Src2Cast == nullptr && w == nullptr) {
    auto cached = std::find(KnownValues.begin(), KnownValues.end(), s);
    if (cached != KnownValues.end()) {
      TSymbol* temp = KnownTargets[static_cast<size_t>(cached - KnownValues.begin())];
      (operand == 1 ? instr.Src1 : instr.Src2) = temp;
      return;
    }
  }
  auto load = NewCopyToTemporary(s);
  load->Src1Cast = operand == 1 ? instr.Src1Cast : instr.Src2Cast;
  TSymbol* t = load->Dest;
  const TSymbol* shape = w != nullptr ? w : load->Src1Cast;
  if (shape != nullptr) {
    uint8_t code = shape->TypeCode;
    if (code == tcPointer || shape->ByRef) code = UnsignedTypeForSize(shape->Size);
    // A cast symbol without a type code carries the type index in its integer value. A pointer
    // type found that way is again loaded as an unsigned integer.
    if (code == tcNone) code = TypeCodeFromIndex(static_cast<int32_t>(shape->IntValue()));
    if (code == tcPointer) code = UnsignedTypeForSize(shape->Size);
    if (code >= tcByte && code <= tcLongInt) {
      SetBuiltinType(*t, code);
    } else {
      t->SetTypeCode(code);
      t->BaseType = shape->BaseType;
    }
    t->Size = shape->Size;
    t->StorageClass = t->Size == 0 ? scBitVariable : scTemporary;
    SetOperandClass(t);
    // The shaping reset the specifiers of the load temporary.
    t->SetVolatile(true);
    t->Space = spRx;
    load->Width = OperandTypeIndex(code == tcNone ? UnsignedTypeForSize(t->Size) : code);
  } else if (s->Referent == nullptr && !IsVolatile(s) && t->Size <= 4) {
    // Only plain loads are kept for reuse. A volatile variable must be read again each time, a
    // value behind a pointer may change unseen, and a shaped temporary may hold another width than
    // the variable.
    KnownTargets.push_back(t);
    KnownValues.push_back(s);
  }
  if (operand == 1) {
    instr.Src1 = t;
    instr.Src1Cast = nullptr;
  } else {
    instr.Src2 = t;
    instr.Src2Cast = nullptr;
  }
  CopyPosition(*load, instr);
  Machine->Insert(position++, std::move(load));
}

// ---------------------------------------------------------------------------
// The pass

void ToptimizerAvr::LowerAndPropagate(TOptimRoutine& routine) {
  // Lowering inserts instructions, so the routine's blocks are rebuilt before copies are
  // propagated. AfterLowering is set for just those passes and changes what ReplaceByCopies
  // accepts; dead code elimination comes last, when propagation has left copies without a use.
  LowerOperands(routine);
  RebuildRoutine(routine);
  if (LevelMinusOne >= 0) {
    if (OnPass) OnPass("PropagateCopiesAfterLowering", routine);
    AfterLowering = true;
    for (int pass = 0; pass < 4; ++pass) PropagateCopies(routine);
    AfterLowering = false;
    EliminateDeadCode(routine);
  }
}

// After lowering, a copy into memory keeps the register it was given: the
// code generator has no move from memory to memory, so a copy source that
// lives in memory is not put back in its place.
void ToptimizerAvr::ReplaceByCopies(TinstMIR& instr) {
  if (!AfterLowering || instr.Kind != ikAssign || instr.Operator != opCopy || !InMemory(instr.Dest))
    return Toptimizer::ReplaceByCopies(instr);
  TSymbol* source = instr.Src1;
  TSymbol* cast = instr.Src1Cast;
  Toptimizer::ReplaceByCopies(instr);
  // The base method decides first, and its choice is undone only if it put in a memory operand; a
  // register or a constant is kept. The cast belongs to the source and is restored with it.
  if (instr.Src1 != source && InMemory(instr.Src1)) {
    instr.Src1 = source;
    instr.Src1Cast = cast;
  }
}

void ToptimizerAvr::LowerOperands(TOptimRoutine& routine) {
  // KnownTargets listed the temporaries of the steps before and serves as the load cache from here
  // on, so the old records are dropped first.
  FreeTemporaries();
  auto clearCache = [this] {
    KnownTargets.clear();
    KnownValues.clear();
  };
  if (routine.BeginIndex < 0 || routine.EndIndex < routine.BeginIndex) return;
  int32_t end = routine.EndIndex;
  if (end >= Machine->Count() || Instr(end)->Kind != ikRoutineEnd) MarkFailed("routine end not found");
  end = std::min(end, Machine->Count());

  bool groupOpen = false;
  int32_t groupTag = -1;
  int32_t groupStart = -1;

  for (int32_t i = routine.BeginIndex; i < end; ++i) {
    // The rewriters insert in front of the instruction and advance `position` with it. The end of
    // the loop adds that distance to `end` and continues behind the instruction, so the inserted
    // loads are not lowered themselves.
    int32_t position = i;
    TinstMIR* instr = Instr(i);
    if (InstrOperandWidth(*instr) == 7 && !(instr->Kind == ikAssign && instr->Operator == opCopy)) clearCache();
    switch (instr->Kind) {
      case ikGoto:
      case ikReturn:
      case ikNop:
      case ikLabel:
      case ikAsm:
        clearCache();
        break;
      case ikCondJump:
        // LowerBinary may turn a jump on a constant into a goto or remove it, hence the second
        // look at the kind before the comparison is lowered.
        LowerBinary(position);
        if (IsCompareOperator(Instr(position)->Operator) && Instr(position)->Kind == ikCondJump)
          LowerComparison(position);
        clearCache();
        break;
      case ikCall:
        clearCache();
        if (SsaEnabled && groupOpen && instr->Tag == groupTag && groupStart >= 0) {
          int32_t last = -1;
          for (int32_t k = i - 1; k >= groupStart; --k) {
            const TinstMIR* candidate = Instr(k);
            if (IsArgumentLoad(*candidate) && candidate->Operator != opPush) {
              last = k;
              break;
            }
          }
          if (last > groupStart) {
            // Everything that is not an argument load moves in front of the
            // loads, keeping its order.
            int32_t insertAt = groupStart;
            // Moving an instruction from k forward to insertAt leaves the indexes after k as they
            // were, so the loop can go on. With A1, x, A2 from groupStart to last, x is taken out
            // and put first, giving x, A1, A2.
            for (int32_t k = groupStart; k <= last; ++k) {
              if (IsArgumentLoad(*Instr(k))) continue;
              auto moved = Machine->Extract(k);
              Machine->Insert(insertAt++, std::move(moved));
            }
          }
          groupOpen = false;
        }
        break;
      case ikAssign: {
        if (SsaEnabled && IsArgumentLoad(*instr) && (!groupOpen || instr->Tag != groupTag)) {
          groupOpen = true;
          groupTag = instr->Tag;
          groupStart = i;
        }
        TSymbol* dest = instr->Dest;
        if (RetryCount > 0 && dest != nullptr && dest->StorageClass == scLocal && dest->Name.rfind("?FLOC_", 0) == 0 &&
            dest->Name.find("?T") == std::string::npos)
          MakeTemporaryAgain(dest);
        const int32_t width = InstrOperandWidth(*instr);
        if (width == 7 || width == 8) clearCache();
        // A store through a pointer, a bit set or cleared through one
        // included, may change any variable whose address was taken: no
        // value read before it stands for one after it.
        if (dest != nullptr && dest->Referent != nullptr) clearCache();
        if (dest != nullptr) {
          // Runs backwards so that an erase does not shift entries still to be visited. Both lists
          // lose the same index, since LoadOperand finds the temporary by the position of its
          // value. The root test also covers writes to a part of a cached variable.
          for (size_t k = KnownValues.size(); k-- > 0;) {
            if (SameRoot(KnownValues[k], dest) || SameRoot(dest, KnownValues[k])) {
              KnownValues.erase(KnownValues.begin() + static_cast<std::ptrdiff_t>(k));
              KnownTargets.erase(KnownTargets.begin() + static_cast<std::ptrdiff_t>(k));
            }
          }
        }
        switch (instr->Operator) {
          case opAdd:
            LowerAddition(position);
            LowerBinary(position);
            break;
          case opSub: case opShr: case opShl: case opAnd: case opOr: case opXor: case opBitNot:
            LowerBinary(position);
            break;
          case opMul: case opDiv: case opMod:
            LowerMultiplyDivide(position);
            clearCache();
            break;
          case opEqual: case opNotEqual: case opGreater: case opLess: case opGreaterEqual: case opLessEqual:
            LowerBinary(position);
            LowerComparison(position);
            break;
          case opNot:
            LowerNot(position);
            LowerBinary(position);
            break;
          case opDeref:
            LowerDereference(position);
            break;
          case opTypeCast:
            clearCache();
            break;
          case opPush:
            LowerPush(position);
            break;
          case opCopy:
            LowerCopy(position);
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
    end += position - i;
    i = position;
  }
  clearCache();
}

// ---------------------------------------------------------------------------
// Rewriters

int32_t ToptimizerAvr::LowerBinary(int32_t& position) {
  const int32_t start = position;
  TinstMIR& instr = *Instr(position);
  const uint8_t op = instr.Operator;
  // A condition known beforehand needs no test: a jump on 5 becomes a goto, a jump on not 5
  // disappears, and with 0 it is the other way round.
  if (instr.Kind == ikCondJump && !IsCompareOperator(op) && op != opAnd && op != opXor && IsKnownConstant(instr.Src1)) {
    const bool nonZero = SymbolIntValue(instr.Src1) != 0;
    if (op == opNot) instr.Kind = nonZero ? ikRemoved : ikGoto;
    else instr.Kind = nonZero ? ikGoto : ikRemoved;
    return 0;
  }
  if ((IsUnaryOperator(op) || op == opCopy) && IsBitSymbol(instr.Src1)) return 0;
  if (IsBinaryOperator(op) && IsBitSymbol(instr.Src1) && IsBitSymbol(instr.Src2)) return 0;
  if (IsFloatCode(WidthTypeCode(instr))) return 0;
  auto widthFor = [&](const TSymbol* operand) -> const TSymbol* {
    // An operand narrower than the result is loaded at the result's size, or the carry would be
    // lost: the bytes 200 and 100 added into a word must give 300, not the 44 that fits a byte.
    if (WidensToDestination(op) && instr.Dest != nullptr && operand != nullptr && instr.Dest->Size > operand->Size)
      return instr.Dest;
    return nullptr;
  };
  if (InMemory(instr.Src1) && op != opSub) LoadOperand(instr.Src1, widthFor(instr.Src1), position, 1, instr);
  if (IsBinaryOperator(op) || instr.Kind == ikCondJump) {
    if (InMemory(instr.Src2) && op != opSub && op != opShr && op != opShl)
      LoadOperand(instr.Src2, widthFor(instr.Src2), position, 2, instr);
  }
  return position - start;
}

int32_t ToptimizerAvr::LowerAddition(int32_t& position) {
  const int32_t start = position;
  TinstMIR& instr = *Instr(position);
  if (IsFloatCode(WidthTypeCode(instr))) return 0;
  // A constant whose value is not known here, an address for instance, goes into a register of the
  // destination's type. Known constants stay in the instruction.
  if (instr.Src2 != nullptr && instr.Src2->IsConstant() && !IsKnownConstant(instr.Src2))
    LoadOperand(instr.Src2, instr.Dest, position, 2, instr);
  if (instr.Src1 != nullptr && instr.Src1->IsConstant() && !IsKnownConstant(instr.Src1))
    LoadOperand(instr.Src1, instr.Dest, position, 1, instr);
  return position - start;
}

int32_t ToptimizerAvr::LowerComparison(int32_t& position) {
  const int32_t start = position;
  TinstMIR& instr = *Instr(position);
  const int32_t width = InstrOperandWidth(instr);
  const uint8_t code = static_cast<uint8_t>(TypeCodeFromIndex(width) & 0x7F);
  if (IsFloatCode(code) || IsBitCode(code)) return 0;
  if (instr.Src1 == nullptr || instr.Src2 == nullptr) return 0;
  if (instr.Src1->IsConstant()) {
    SwapOperands(instr);
    instr.Operator = MirroredComparison(instr.Operator);
  }
  // Width indexes come in threes by size: the remainders 0, 1 and 2 give 1, 2 and 4 bytes.
  const int32_t bytes = 1 << (width % 3);
  // A template of the comparison's size for an operand of a smaller type.
  auto widened = [&](const TSymbol* operand) {
    TSymbol* shape = NewOwnedSymbol();
    uint8_t to = tcNone;
    if (operand->TypeCode >= tcByte && operand->TypeCode <= tcLongInt) {
      // The operand is extended within its own family, so its own sign rule applies: a byte in a
      // four-byte comparison has steps = 2 - 0 and becomes a longword, a short becomes a longint.
      // When no such type fits, the signedness of the comparison chooses.
      const int32_t steps = Log2Size(bytes) - Log2Size(std::max(operand->Size, 1));
      const int32_t widenedCode = operand->TypeCode + steps;
      // byte -> word -> longword, short -> integer -> longint
      const bool sameFamily = operand->TypeCode <= tcLongWord ? widenedCode <= tcLongWord : widenedCode <= tcLongInt;
      if (steps >= 0 && sameFamily) to = static_cast<uint8_t>(widenedCode);
    }
    if (to == tcNone) to = IsSignedTypeCode(code) ? SignedTypeForSize(bytes) : UnsignedTypeForSize(bytes);
    SetBuiltinType(*shape, to);
    shape->Size = bytes;
    return shape;
  };
  // These two have no AVR branch of their own and are reached by comparing the other way round, so
  // the right operand has to be a register of full size, even when it is a constant.
  if (instr.Operator == opGreater || instr.Operator == opLessEqual) {
    if (instr.Src2->Size > 0 && (instr.Src2->Size < bytes || instr.Src2->IsConstant()))
      LoadOperand(instr.Src2, widened(instr.Src2), position, 2, instr);
  } else if (instr.Src1->Size > 0 && instr.Src1->Size < bytes) {
    LoadOperand(instr.Src1, widened(instr.Src1), position, 1, instr);
  }
  // In an ordered comparison a constant on the right may stay only for type codes from byte to
  // short; beyond them it is loaded in the type of Src1. Equality tests do not load it here.
  if (!(code >= tcByte && code <= tcShort) && instr.Operator != opEqual && instr.Operator != opNotEqual &&
      instr.Src2 != nullptr && instr.Src2->IsConstant())
    LoadOperand(instr.Src2, instr.Src1, position, 2, instr);
  return position - start;
}

int32_t ToptimizerAvr::LowerMultiplyDivide(int32_t& position) {
  const int32_t start = position;
  TinstMIR& instr = *Instr(position);
  if (!HasHardwareMultiplier()) return 0;
  const uint8_t code = WidthTypeCode(instr);
  // An instruction without a width of its own counts as eight-bit if its destination is a byte or
  // is accessed as one, as after the narrowing in AddressTemporariesToZ.
  const bool eightBit = code == tcByte || code == tcShort ||
                        (instr.OwnWidth == 0 && instr.Dest != nullptr &&
                         (instr.Dest->Size == 1 || instr.Dest->AccessWidth == 1));
  if (!eightBit) return 0;
  for (int32_t k = 1; k <= 2; ++k) {
    TSymbol* operand = k == 1 ? instr.Src1 : instr.Src2;
    if (operand == nullptr || operand->Space == spRx) continue;
    if (IsTemporaryOrCopyClass(OutermostOwner(operand))) continue;
    LoadOperand(operand, nullptr, position, k, instr);
  }
  return position - start;
}

int32_t ToptimizerAvr::LowerPush(int32_t& position) {
  const int32_t start = position;
  TinstMIR& instr = *Instr(position);
  TSymbol* s = instr.Src1;
  if (s == nullptr) return 0;
  if (IsAggregate(s) && !s->ByRef) {
    // PassByAddress replaces instr.Src1, so the size test after it reads the operand anew.
    // Aggregates of up to eight bytes stay direct operands.
    if (s->Size > 8) PassByAddress(s, instr, position, 1);
    if (instr.Src1 != nullptr && instr.Src1->Size > 256) {
      // The copy routine takes the length's high byte in R26.
      TSymbol* length = NewTempTI();
      length->SetKind(skVariable);
      SetBuiltinType(*length, tcByte);
      length->Size = 1;
      length->RegisterHint = 26;
      length->SetIntValue(kFixedRegisterMarker);
      length->StorageClass = scTemporary;
      instr.Src2 = length;
      auto zero = std::make_unique<TinstMIR>();
      zero->Kind = ikAssign;
      zero->Operator = opCopy;
      zero->Dest = length;
      zero->Src1 = NewIntConstant(&instr, 0);
      zero->Width = 0;
      CopyPosition(*zero, instr);
      Machine->Insert(position++, std::move(zero));
    }
  } else if (s->Space != spRx && !IsTemporaryOrCopyClass(s) && !s->IsConstant() && !IsBitSymbol(s)) {
    const TSymbol* shape = instr.Dest != nullptr && instr.Dest->Size < s->Size ? instr.Dest : nullptr;
    LoadOperand(s, shape, position, 1, instr);
  }
  return position - start;
}

int32_t ToptimizerAvr::LowerNot(int32_t& position) {
  TinstMIR& instr = *Instr(position);
  // For a bit, logical and bitwise negation are the same; for a byte they are not, as not 2 is 0
  // but the complement of 2 is 0xFD.
  if (instr.Operator == opNot && IsBitSymbol(instr.Src1)) instr.Operator = opBitNot;
  return 0;
}

int32_t ToptimizerAvr::LowerDereference(int32_t& position) {
  const int32_t start = position;
  TinstMIR& instr = *Instr(position);
  if (instr.Dest != nullptr && instr.Dest->StorageClass == scLocal && instr.Dest->Name.rfind("?FLOC_", 0) == 0)
    MakeTemporaryAgain(instr.Dest);
  if (instr.Operator != opDeref) return 0;
  TSymbol* pointer = nullptr;
  // The type that decides about the segment comes from the address itself or, failing that, from
  // the cast. A cast with no type code gives its type as an index, which is decoded into a copy so
  // that the cast symbol stays unchanged.
  if (IsPointerType(instr.Src1)) {
    pointer = instr.Src1;
  } else if (instr.Src1Cast != nullptr) {
    pointer = instr.Src1Cast;
    if (pointer->TypeCode == tcNone) {
      TSymbol* typed = NewOwnedSymbol();
      typed->Assign(*pointer);
      typed->SetTypeCode(TypeCodeFromIndex(static_cast<int32_t>(pointer->IntValue())));
      typed->Owner = instr.Src1;
      pointer = typed;
    }
  }
  LoadRampz(position, pointer, instr.Src1);
  return position - start;
}

int32_t ToptimizerAvr::LowerCopy(int32_t& position) {
  const int32_t start = position;
  TinstMIR& instr = *Instr(position);
  TSymbol* d = instr.Dest;
  TSymbol* s = instr.Src1;
  if (d == nullptr || s == nullptr) return 0;
  // A constant aggregate behind a far pointer is read from flash and needs RAMPZ first. With no
  // Referent, LoadRampz returns 0 at once.
  if (IsAggregate(s) && s->IsConstant()) LoadRampz(position, s->Referent);
  // A constant stored through X goes through a register of its own: the code
  // generator carries constants in R27, which is X's high byte.
  if (s->IsConstant() && !IsAggregate(s) && d->Referent != nullptr && d->Referent->Name == "??X") {
    LoadOperand(s, d, position, 1, instr);
    return position - start;
  }
  const TSymbol* outerS = OutermostOwner(s);
  const TSymbol* outerD = OutermostOwner(d);
  auto outsideRegisters = [](const TSymbol* outer) {
    return outer->Space != spRx && (outer->Address < 0 || outer->Address > 31 || outer->Space == spIo);
  };
  if (!IsBitSymbol(d) && outerS != nullptr && outerD != nullptr && outsideRegisters(outerS) &&
      outsideRegisters(outerD) && !IsTemporaryOrCopyClass(outerS) && !IsTemporaryOrCopyClass(outerD) &&
      !s->IsConstant() && !IsBitSymbol(s)) {
    // A variable copied onto itself (x = x - 0) changes nothing; a volatile
    // one is still read and written, and a copy through a narrower type
    // (x = (word)x) cuts the value.
    const bool narrowed = instr.Src1Cast != nullptr && instr.Src1Cast->Size < d->Size;
    if (s == d && !IsVolatile(d) && !narrowed) {
      instr.Kind = ikRemoved;
      return 0;
    }
    // Memory to memory goes through a register. When the destination is narrower, only its size is
    // loaded: a longword copied into a byte takes a one-byte load.
    LoadOperand(s, d->Size < s->Size ? d : nullptr, position, 1, instr);
    return position - start;
  }
  auto registerParameter = [](const TSymbol* p) {
    return p != nullptr && p->StorageClass == scParameter && p->Space == spRx;
  };
  // A register parameter of the current routine that is passed on as a register argument of a
  // different size goes through a temporary of its own, so reading the parameter and writing the
  // argument's register are separate steps.
  if (registerParameter(outerD) && registerParameter(outerS) && outerS->Owner == CurrentRoutine &&
      (outerD->Owner != CurrentRoutine || instr.Tag >= 0) && outerS->Size != d->Size)
    LoadOperand(s, nullptr, position, 1, instr);
  return position - start;
}

}  // namespace qb
