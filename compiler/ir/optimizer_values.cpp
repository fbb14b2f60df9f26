// Local value optimisations: constant and copy propagation, folding of
// operations on constants and algebraic simplification. These passes
// rewrite operands and operators in place; they never insert or delete
// instructions.
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "compiler/ir/optimizer.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

// ---------------------------------------------------------------------------
// Value pairs

// Indexes the pairs for the length of a propagation pass.
class Toptimizer::TPairIndexScope {
 public:
  explicit TPairIndexScope(Toptimizer& optimizer) : optimizer_(optimizer) {
    optimizer_.pairsIndexed_ = true;
    optimizer_.IndexPairs();
  }
  ~TPairIndexScope() {
    optimizer_.pairsIndexed_ = false;
    optimizer_.lastPairOf_.clear();
  }
  TPairIndexScope(const TPairIndexScope&) = delete;
  TPairIndexScope& operator=(const TPairIndexScope&) = delete;

 private:
  Toptimizer& optimizer_;
};

void Toptimizer::IndexPairs() {
  lastPairOf_.clear();
  for (size_t i = 0; i < KnownTargets.size(); ++i) lastPairOf_[KnownTargets[i]] = static_cast<int32_t>(i);
}

// The pairs a pass keeps: a block longer than that forgets the oldest, so
// that forgetting a symbol's pairs at each assignment takes bounded time.
constexpr size_t kKnownPairs = 256;

void Toptimizer::AddPair(TSymbol* target, TSymbol* value) {
  if (KnownTargets.size() >= 2 * kKnownPairs) {
    KnownTargets.erase(KnownTargets.begin(), KnownTargets.begin() + static_cast<std::ptrdiff_t>(kKnownPairs));
    KnownValues.erase(KnownValues.begin(), KnownValues.begin() + static_cast<std::ptrdiff_t>(kKnownPairs));
    if (pairsIndexed_) IndexPairs();
  }
  KnownTargets.push_back(target);
  KnownValues.push_back(value);
  if (pairsIndexed_) lastPairOf_[target] = static_cast<int32_t>(KnownTargets.size()) - 1;
}

int32_t Toptimizer::FindTarget(const TSymbol* symbol) const {
  if (symbol == nullptr) return -1;
  if (pairsIndexed_) {
    const auto found = lastPairOf_.find(symbol);
    return found == lastPairOf_.end() ? -1 : found->second;
  }
  for (size_t i = KnownTargets.size(); i-- > 0;)
    if (KnownTargets[i] == symbol) return static_cast<int32_t>(i);
  return -1;
}

void Toptimizer::RemovePairsIf(
    const std::function<bool(const TSymbol* target, const TSymbol* value)>& pred) {
  size_t kept = 0;
  for (size_t i = 0; i < KnownTargets.size(); ++i) {
    if (pred(KnownTargets[i], KnownValues[i])) continue;
    KnownTargets[kept] = KnownTargets[i];
    KnownValues[kept] = KnownValues[i];
    ++kept;
  }
  if (kept == KnownTargets.size()) return;
  KnownTargets.resize(kept);
  KnownValues.resize(kept);
  if (pairsIndexed_) IndexPairs();
}

void Toptimizer::ForgetSymbol(const TSymbol* symbol) {
  const TSymbol* s = symbol;
  for (int steps = 0; s != nullptr && steps < kChainWalkLimit; ++steps) {
    const TSymbol* root = OutermostOwner(s);
    RemovePairsIf([&](const TSymbol* t, const TSymbol* v) {
      return t == s || v == s || OutermostOwner(t) == root || OutermostOwner(v) == root;
    });
    s = s->Owner;
    if (s == nullptr || IsRoutine(s)) break;
  }
}

void Toptimizer::ForgetChain(const TSymbol* symbol) {
  const TSymbol* s = symbol;
  for (int steps = 0; s != nullptr && steps < kChainWalkLimit; ++steps) {
    if (!pairsIndexed_ || lastPairOf_.count(s) != 0)
      RemovePairsIf([&](const TSymbol* t, const TSymbol*) { return t == s; });
    s = s->Owner;
    if (s == nullptr || IsAggregate(s) || IsRoutine(s)) break;
  }
}

void Toptimizer::ForgetMembersOf(const TSymbol* aggregate) {
  RemovePairsIf([&](const TSymbol* t, const TSymbol*) { return IsOwnerOf(aggregate, t); });
}

void Toptimizer::ForgetAggregateUses(const TSymbol* aggregate) {
  RemovePairsIf([&](const TSymbol* t, const TSymbol* v) {
    return IsOwnerOf(aggregate, t) || IsOwnerOf(aggregate, v);
  });
}

void Toptimizer::ForgetAll() {
  KnownTargets.clear();
  KnownValues.clear();
  lastPairOf_.clear();
}

void Toptimizer::ForgetOuterUnion(const TSymbol* member, bool uses) {
  const TSymbol* outer = nullptr;
  const TSymbol* s = member != nullptr ? member->Owner : nullptr;
  for (int steps = 0; s != nullptr && steps < kChainWalkLimit; ++steps, s = s->Owner)
    if (s->TypeCode == tcUnion) outer = s;
  if (outer == nullptr) return;
  if (uses)
    ForgetAggregateUses(outer);
  else
    ForgetMembersOf(outer);
}

void Toptimizer::KeepVersionPairs() {
  RemovePairsIf([](const TSymbol* t, const TSymbol* v) {
    return t->StorageClass != scNumberedCopy || v->StorageClass != scNumberedCopy;
  });
}

void Toptimizer::RecordConstant(TinstMIR& instr) {
  TSymbol* dest = instr.Dest;
  TSymbol* constant = instr.Src1;
  if (dest == nullptr || constant == nullptr) return;
  if (dest->Size == 0 || dest->Referent != nullptr || IsVolatile(dest)) return;
  if (dest->TypeCode == constant->TypeCode) {
    AddPair(dest, constant);
    return;
  }
  // The bytes of a floating value mean nothing as an integer and a single
  // means nothing as a double: only equal-sized floating types convert.
  const bool destFloat = IsFloatCode(dest->TypeCode);
  const bool constFloat = IsFloatCode(constant->TypeCode);
  if ((destFloat || constFloat) && !(destFloat && constFloat && dest->Size == constant->Size)) return;
  TSymbol* converted = NewOwnedSymbol();
  converted->CopyTypeFrom(*constant);
  converted->SetKind(constant->Kind);
  converted->Name = constant->Name;
  converted->AsmName = constant->AsmName;
  converted->SetTypeCode(dest->TypeCode);
  converted->Size = dest->Size;
  ExtendValueBytes(*converted);
  AddPair(dest, converted);
}

void Toptimizer::RecordCopy(TinstMIR& instr) {
  TSymbol* dest = instr.Dest;
  TSymbol* source = instr.Src1;
  if (dest == nullptr || source == nullptr) return;
  if (dest->Referent != nullptr || source->Referent != nullptr) return;
  if (IsVolatile(dest) || IsVolatile(source)) return;
  if (source->StorageClass == scNumberedCopy) return;
  if (IsPointerType(dest) && IsPointerType(source) && PointsToConst(dest) != PointsToConst(source)) return;
  // A temporary computed narrower than its type (its target needed only the
  // low bytes) holds nothing above those bytes: a copy that widens it
  // extends them, which its destination read in place of the source would
  // not do.
  if (source->StorageClass == scTemporary && source->AccessWidth < source->Size &&
      source->AccessWidth < dest->Size)
    return;
  if (instr.Src1Cast != nullptr) {
    const TSymbol* cast = instr.Src1Cast;
    if (dest->TypeCode != cast->TypeCode && cast->Size < dest->Size) return;
  } else if (dest->TypeCode != source->TypeCode &&
             (source->Size < dest->Size || source->Size == 0 || dest->Size == 0)) {
    return;
  }
  AddPair(dest, source);
}

// ---------------------------------------------------------------------------
// Constant propagation

void Toptimizer::PropagateConstants(TOptimRoutine& routine) {
  TPairIndexScope indexed(*this);
  for (const auto& block : routine.Blocks) {
    for (int32_t i = block->First; i <= block->Last; ++i) {
      TinstMIR& instr = *Instr(i);
      PropagateOperands(instr);
      if (instr.Kind == ikAssign && instr.Dest != nullptr) {
        TSymbol* dest = instr.Dest;
        if (dest->Referent != nullptr) {
          ForgetAll();
        } else {
          if (instr.Operator == opCopy && IsAggregate(dest)) ForgetMembersOf(dest);
          ForgetChain(dest);
          ForgetOuterUnion(dest, false);
          if (instr.Operator == opCopy && IsKnownConstant(instr.Src1) && !IsPointerType(instr.Src1) &&
              !IsAddressLiteral(instr.Src1))
            RecordConstant(instr);
        }
      } else if (instr.Kind == ikCall || (instr.Kind == ikAsm && InstrOperandWidth(instr) != 0)) {
        ForgetAll();
      } else if (instr.Kind == ikPop && instr.Dest != nullptr) {
        ForgetChain(instr.Dest);
      }
    }
    KeepVersionPairs();
  }
  ForgetAll();
}

namespace {

// A constant operand read as the instruction sees it: through its cast when
// one is set.
struct TConstValue {
  bool Valid = false;
  bool Float = false;
  int64_t Int = 0;
  double Real = 0;
  uint8_t TypeCode = 0;
  int32_t Size = 0;
};

bool FoldableTypeCode(uint8_t code) {
  return code <= tcDouble || (code >= tcSBit && code <= tcBoolean);
}

TConstValue ReadConstant(const TSymbol* s, const TSymbol* cast) {
  TConstValue v;
  if (s == nullptr || !FoldableTypeCode(s->TypeCode)) return v;
  const bool floating = IsFloatCode(s->TypeCode);
  v.TypeCode = s->TypeCode;
  v.Size = s->Size;
  if (floating) {
    v.Float = true;
    v.Real = SymbolFloatValue(s);
  } else {
    v.Int = SymbolIntValue(s);
  }
  if (cast != nullptr) {
    if (!FoldableTypeCode(cast->TypeCode)) return v;
    if (IsFloatCode(cast->TypeCode) != floating) return v;  // a reinterpretation: left alone
    if (floating && cast->Size != s->Size) return v;
    if (!floating) v.Int = NormalizeInt(v.Int, cast->TypeCode, cast->Size);
    v.TypeCode = cast->TypeCode;
    v.Size = cast->Size;
  }
  v.Valid = true;
  return v;
}

void StoreFloat(TSymbol& s, double value) {
  if (s.Size > 4)
    s.SetDoubleValue(value);
  else
    s.SetSingleValue(static_cast<float>(value));
}

// A double rounded to the single the run-time library would hold: to
// nearest, overflowing to infinity, any NaN the quiet NaN 0x7FC00000.
float RunTimeSingle(double value) {
  if (std::isnan(value)) return std::bit_cast<float>(uint32_t{0x7FC00000});
  constexpr double kOverflow = 0x1.ffffffp127;  // halfway past the largest single
  const double m = std::fabs(value);
  if (m <= std::numeric_limits<float>::max()) return static_cast<float>(value);
  const float big = m >= kOverflow ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
  return value < 0 ? -big : big;
}

std::string FloatText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

void Toptimizer::PropagateOperands(TinstMIR& instr) {
  if (instr.Kind != ikAssign && instr.Kind != ikCondJump) return;
  const uint8_t op = instr.Operator;
  if (op == opPhi || op == opAddressOf || op == opSetBit) return;
  if (op == opShr || op == opShl) {
    FoldConstants(instr);
    Simplify(instr);
    return;
  }
  if (instr.Kind == ikAssign && (op == opDeref || (op == opCopy && instr.Dest == instr.Src1))) return;
  if (IsBinaryOperator(op) && (IsAddressLiteral(instr.Src1) || IsAddressLiteral(instr.Src2))) return;

  auto substitute = [this](TSymbol*& operand, TSymbol*& cast) {
    if (operand == nullptr) return;
    int32_t at = FindTarget(operand);
    if (at < 0 && IsNumericCode(operand->TypeCode)) {
      const TSymbol* root = OutermostOwner(operand);
      if (root != nullptr && root != operand && root->TypeCode == operand->TypeCode &&
          root->Offset == operand->Offset)
        at = FindTarget(root);
    }
    if (at < 0) return;
    TSymbol* value = KnownValues[static_cast<size_t>(at)];
    if (cast == nullptr) {
      operand = value;
      return;
    }
    // The value as the cast sees it.
    TSymbol* viewed = NewOwnedSymbol();
    viewed->CopyTypeFrom(*value);
    viewed->SetKind(value->Kind);
    viewed->Name = value->Name;
    viewed->AsmName = value->AsmName;
    viewed->SetTypeCode(cast->TypeCode);
    viewed->Size = cast->Size;
    if (!IsFloatCode(cast->TypeCode)) ExtendValueBytes(*viewed);
    operand = viewed;
    cast = nullptr;
  };

  substitute(instr.Src1, instr.Src1Cast);
  FoldConstants(instr);
  if (!IsBinaryOperator(instr.Operator)) return;
  substitute(instr.Src2, instr.Src2Cast);
  FoldConstants(instr);
  Simplify(instr);
}

// ---------------------------------------------------------------------------
// Copy propagation

namespace {

// A view of a temporary (a cast, a part) that holds a copy of a variable
// becomes the same view of that variable. A view's offset counts from its
// outermost owner, so when the variable is itself a part of another (a
// field, an element at a constant index, hi()) the view moves by the
// variable's own offset: it reads the bytes the temporary would have held,
// not the start of the whole.
void MoveViewOnto(TSymbol* view, TSymbol* value) {
  const TSymbol* valueRoot = OutermostOwner(value);
  if (value != valueRoot) {
    // A bit has no byte offset of its own to move by.
    if (value->TypeCode == tcSBit || value->TypeCode == tcBit) return;
    view->Offset += value->Offset;
  }
  view->Owner = value;
}

}  // namespace

void Toptimizer::ReplaceByCopies(TinstMIR& instr) {
  if (instr.Kind != ikAssign && instr.Kind != ikCondJump) return;
  const uint8_t op = instr.Operator;
  if (op == opAddressOf || op == opPhi) return;
  if (instr.Kind == ikAssign && op == opCopy && instr.Dest == instr.Src1) return;

  auto replace = [this](TSymbol*& operand, TSymbol*& cast, TSymbol* pointee) {
    if (operand == nullptr) return;
    const int32_t at = FindTarget(operand);
    if (at >= 0) {
      TSymbol* target = operand;
      TSymbol* value = KnownValues[static_cast<size_t>(at)];
      // A cast wider than the target would read bytes of the value that the
      // target never received.
      if (cast != nullptr && target->TypeCode != value->TypeCode && cast->Size > target->Size) return;
      operand = value;
      if (cast == nullptr && target->TypeCode != value->TypeCode) cast = target;
      if (pointee != nullptr) pointee->Referent = operand;
      return;
    }
    TSymbol* root = OutermostOwner(operand);
    if (root != nullptr && root != operand && root->StorageClass == scTemporary) {
      const int32_t owner = FindTarget(root);
      if (owner >= 0) MoveViewOnto(operand, KnownValues[static_cast<size_t>(owner)]);
    }
  };

  replace(instr.Src1, instr.Src1Cast, op == opDeref ? instr.Pointee : nullptr);
  if (IsBinaryOperator(op)) replace(instr.Src2, instr.Src2Cast, nullptr);

  TSymbol* dest = instr.Dest;
  if (dest == nullptr) return;
  if (dest->Referent != nullptr) {
    const int32_t at = FindTarget(dest->Referent);
    if (at >= 0) dest->Referent = KnownValues[static_cast<size_t>(at)];
    return;
  }
  TSymbol* root = OutermostOwner(dest);
  if (root != nullptr && root != dest && root->StorageClass == scTemporary) {
    const int32_t at = FindTarget(root);
    if (at >= 0) MoveViewOnto(dest, KnownValues[static_cast<size_t>(at)]);
  }
}

void Toptimizer::PropagateCopies(TOptimRoutine& routine) {
  TPairIndexScope indexed(*this);
  for (const auto& block : routine.Blocks) {
    for (int32_t i = block->First; i <= block->Last; ++i) {
      TinstMIR& instr = *Instr(i);
      ReplaceByCopies(instr);
      if (instr.Kind == ikAssign && instr.Dest != nullptr) {
        TSymbol* dest = instr.Dest;
        if (dest->Referent != nullptr) {
          ForgetAll();
        } else {
          if (instr.Operator == opCopy && (dest->TypeCode == tcRecord || dest->TypeCode == tcUnion))
            ForgetAggregateUses(dest);
          ForgetSymbol(dest);
          ForgetOuterUnion(dest, true);
        }
        if (LibraryRoutineOf(instr) != nullptr) ForgetAll();
        if (instr.Operator == opCopy && instr.Src1 != nullptr && !instr.Src1->IsConstant())
          RecordCopy(instr);
      } else if (instr.Kind == ikCall || (instr.Kind == ikAsm && InstrOperandWidth(instr) != 0)) {
        ForgetAll();
      } else if (instr.Kind == ikPop && instr.Dest != nullptr) {
        ForgetSymbol(instr.Dest);
      }
    }
    KeepVersionPairs();
    RemovePairsIf([](const TSymbol* t, const TSymbol* v) {
      return t->StorageClass == scTemporary || t->StorageClass == scResult ||
             v->StorageClass == scTemporary || v->StorageClass == scResult;
    });
  }
  ForgetAll();
}

// ---------------------------------------------------------------------------
// Folding

void Toptimizer::FoldConstants(TinstMIR& instr) {
  if (instr.Kind != ikAssign && instr.Kind != ikCondJump) return;
  const uint8_t op = instr.Operator;
  if (op == opPhi) return;
  const bool binary = IsBinaryOperator(op);
  if (!IsKnownConstant(instr.Src1) || IsPointerType(instr.Src1)) return;
  if (binary && (!IsKnownConstant(instr.Src2) || IsPointerType(instr.Src2))) return;

  TSymbol* result = nullptr;
  if (op == opTypeCast) {
    if (!FoldTypeCast(instr)) return;
    result = instr.Src1;
  } else {
    TConstValue a = ReadConstant(instr.Src1, instr.Src1Cast);
    if (!a.Valid) return;
    TConstValue b;
    if (binary) {
      b = ReadConstant(instr.Src2, instr.Src2Cast);
      if (!b.Valid) return;
    }
    const bool floating = a.Float || (binary && b.Float);
    // An integer operation, also a conditional jump's relation, works in its
    // operand type (the width index the front end gives it): with equal
    // sizes and mixed signedness that type is signed, so each operand is
    // read in it; a shift count keeps its own value.
    uint8_t operandType = tcNone;
    if (!floating && (instr.Kind == ikAssign || instr.Kind == ikCondJump) && instr.OwnWidth != 0 &&
        instr.Width >= 0 && instr.Width < tcLongInt)
      operandType = static_cast<uint8_t>(instr.Width + 1);
    static const int32_t kOperandSizes[] = {0, 1, 2, 4, 1, 2, 4};
    const int32_t operandSize = kOperandSizes[operandType];
    if (operandType == tcShort && (op == opDiv || op == opMod)) {
      // A short quotient or remainder comes from the 16-bit signed
      // division: each operand is loaded into 16 bits by its own type (a
      // byte 252 divides as 252), and the result is cut to a short below.
      a.Int = NormalizeInt(NormalizeInt(a.Int, a.TypeCode, a.Size), tcInteger, 2);
      b.Int = NormalizeInt(NormalizeInt(b.Int, b.TypeCode, b.Size), tcInteger, 2);
    } else if (operandType != tcNone) {
      a.Int = NormalizeInt(a.Int, operandType, operandSize);
      if (binary && op != opShl && op != opShr) b.Int = NormalizeInt(b.Int, operandType, operandSize);
    }
    const double x = a.Float ? a.Real : static_cast<double>(a.Int);
    const double y = b.Float ? b.Real : static_cast<double>(b.Int);
    int64_t r = 0;
    // A float result is the single the run-time routine gives: rounded once
    // (the double result of two singles rounds to the same single), and a
    // NaN is always the library's quiet NaN 0x7FC00000, whatever sign the
    // host's NaN has. Its bits are stored as they are: a subnormal or an
    // infinite result keeps its value.
    auto floatResult = [&](double value) {
      const int32_t size = std::max(a.Size, b.Size);
      if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
      result = NewFloatLiteral(OwnedSymbols, size, value);
      if (result->Size == 4) result->SetSingleValue(RunTimeSingle(value));
    };
    switch (op) {
      case opAdd:
      case opSub:
      case opMul:
      case opDiv:
        if (floating) {
          if (op == opDiv && y == 0.0) return;
          floatResult(op == opAdd ? x + y : op == opSub ? x - y : op == opMul ? x * y : x / y);
          break;
        }
        if (op == opAdd && __builtin_add_overflow(a.Int, b.Int, &r)) return;
        if (op == opSub && __builtin_sub_overflow(a.Int, b.Int, &r)) return;
        if (op == opMul && __builtin_mul_overflow(a.Int, b.Int, &r)) return;
        if (op == opDiv) {
          if (b.Int == 0) return;
          if (a.Int == std::numeric_limits<int64_t>::min() && b.Int == -1) return;
          r = a.Int / b.Int;
        }
        break;
      case opMod:
        if (floating || b.Int == 0) return;
        r = b.Int == -1 ? 0 : a.Int % b.Int;
        break;
      case opEqual:
      case opNotEqual:
      case opGreater:
      case opLess:
      case opGreaterEqual:
      case opLessEqual: {
        int c;
        if (floating) {
          if (std::isnan(x) || std::isnan(y)) return;
          c = x < y ? -1 : (x > y ? 1 : 0);
        } else {
          c = a.Int < b.Int ? -1 : (a.Int > b.Int ? 1 : 0);
        }
        bool holds = false;
        switch (op) {
          case opEqual: holds = c == 0; break;
          case opNotEqual: holds = c != 0; break;
          case opGreater: holds = c > 0; break;
          case opLess: holds = c < 0; break;
          case opGreaterEqual: holds = c >= 0; break;
          default: holds = c <= 0; break;
        }
        r = holds ? 255 : 0;
        break;
      }
      case opShr:
      case opShl: {
        if (floating) return;
        const uint32_t count = static_cast<uint32_t>(b.Int);
        const uint64_t u = static_cast<uint64_t>(a.Int);
        if (op == opShr && operandType != tcNone && IsSignedTypeCode(operandType))
          r = a.Int >> std::min<uint32_t>(count, 63);  // a signed value shifts arithmetically
        else
          r = count >= 64 ? 0 : static_cast<int64_t>(op == opShr ? u >> count : u << count);
        break;
      }
      case opAnd:
      case opOr:
      case opXor:
        if (floating) return;
        r = op == opAnd ? (a.Int & b.Int) : op == opOr ? (a.Int | b.Int) : (a.Int ^ b.Int);
        break;
      case opNot:
        r = (a.Float ? a.Real == 0.0 : a.Int == 0) ? 255 : 0;
        break;
      case opBitNot: {
        if (a.Float) return;
        uint64_t u = ~static_cast<uint64_t>(a.Int);
        const uint8_t type = operandType != tcNone ? operandType : a.TypeCode;
        if (type == tcByte) u &= 0xFFu;
        else if (type == tcWord) u &= 0xFFFFu;
        else if (type == tcLongWord) u &= 0xFFFFFFFFu;
        r = static_cast<int64_t>(u);
        break;
      }
      default:
        return;
    }
    // Integer arithmetic wraps around at its operand width, as it does at
    // run time, so a fold of a valid program never gives a constant out of
    // every type's range. A destination wider than the operand type may
    // take the operation at its own width (the AVR code loads the operands
    // of a sum or a shift at the destination's width): there, and for an
    // operation narrowed to its destination, only the low 32 bits are kept,
    // more than any destination takes.
    const bool wraps = op == opAdd || op == opSub || op == opMul || op == opDiv || op == opMod ||
                       op == opShl || op == opShr || op == opAnd || op == opOr || op == opXor;
    if (result == nullptr && !floating && wraps) {
      const bool widerDest = instr.Dest != nullptr && instr.Dest->Size > operandSize;
      if (operandType != tcNone && !widerDest) {
        r = NormalizeInt(r, operandType, operandSize);
      } else if (r > 4294967295LL || r < -2147483648LL) {
        r = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(r)));
      }
    }
    if (result == nullptr) result = NewIntConstant(&instr, r);
  }
  instr.Src1 = result;
  instr.Src1Cast = nullptr;
  instr.Src2 = nullptr;
  instr.Src2Cast = nullptr;
  instr.Operator = opCopy;
}

bool Toptimizer::FoldTypeCast(TinstMIR& instr) {
  if (instr.Src1 == nullptr || instr.Dest == nullptr || instr.Src1Cast != nullptr) return false;
  TSymbol* s = NewOwnedSymbol();
  s->Assign(*instr.Src1);
  TSymbol* r = NewOwnedSymbol();
  r->Assign(*instr.Dest);
  r->SetKind(skLiteral);
  r->StorageClass = scGlobal;
  // A literal belongs to nobody and stands for no memory.
  r->Owner = nullptr;
  r->Referent = nullptr;
  r->ByRef = false;
  r->SetVolatile(false);
  r->Qualifier = qfNone;
  if (!IsValueConstant(s) || !IsNumericCode(s->TypeCode) || !IsNumericCode(r->TypeCode)) return false;

  const bool fromFloat = IsFloatCode(s->TypeCode);
  const bool toFloat = IsFloatCode(r->TypeCode);
  if (fromFloat && !toFloat) {
    // What the run-time conversion gives, for every integer type: the value
    // truncated toward zero into 32 bits, -2^31 from there down, 0xFFFFFFFF
    // from 2^32 up (the infinities too), 0 for a NaN; a narrower type keeps
    // the low bytes.
    const double value = std::trunc(SymbolFloatValue(s));
    int64_t integer = 0;
    if (std::isnan(value)) integer = 0;
    else if (value <= -2147483648.0) integer = std::numeric_limits<int32_t>::min();
    else if (value >= 4294967296.0) integer = 0xFFFFFFFF;
    else integer = static_cast<int64_t>(value);
    r->Value = NewIntConstant(&instr, integer)->Value;
  } else if (fromFloat && toFloat) {
    StoreFloat(*r, SymbolFloatValue(s));
  } else if (!fromFloat && !toFloat) {
    r->Value = s->Value;
  } else {
    const int64_t integer = SymbolIntValue(s);
    double value = static_cast<double>(integer);
    if (OnNewFloatConstant) {
      const TSymbol* made = OnNewFloatConstant(r->Size <= 4, r->Size > 4, value);
      if (made != nullptr) value = SymbolFloatValue(made);
    }
    StoreFloat(*r, value);
  }
  if (r->BaseType != nullptr) {
    r->BaseType = nullptr;
    r->SetDeclSpecifiers(BuiltinSpecifiers(r->TypeCode));
  }
  if (!toFloat) {
    ExtendValueBytes(*r);
    r->Name = std::to_string(r->IntValue());
  } else {
    r->Name = FloatText(SymbolFloatValue(r));
  }
  r->AsmName = r->Name;
  instr.Src1 = r;
  return true;
}

// ---------------------------------------------------------------------------
// Algebraic simplification

void Toptimizer::Simplify(TinstMIR& instr) {
  if (instr.Kind != ikAssign && instr.Kind != ikCondJump) return;
  const uint8_t op = instr.Operator;
  if (!IsBinaryOperator(op) || instr.Src1 == nullptr || instr.Src2 == nullptr) return;

  auto leave = [&](TSymbol* value, TSymbol* cast) {
    instr.Src1 = value;
    instr.Src1Cast = cast;
    instr.Src2 = nullptr;
    instr.Src2Cast = nullptr;
    instr.Operator = opCopy;
  };

  // Every rewrite below gives the value the operation gives at run time for
  // every value of the variable operand. So x div x and 0 div x stay
  // divisions (the library's quotient by zero has all bits set), and on
  // floats x - x, x * 0, 0 / x and x / x stay operations (an infinity or a
  // NaN gives NaN, a negative x times 0 gives -0.0), as do x = x and x <> x
  // (a NaN is unequal to itself).

  // 1. The same operand twice.
  if (instr.Src1 == instr.Src2 && instr.Src1Cast == instr.Src2Cast) {
    const TSymbol* seen = instr.Src1Cast != nullptr ? instr.Src1Cast : instr.Src1;
    if (IsFloatCode(seen->TypeCode)) return;
    const bool integer = seen->TypeCode >= tcByte && seen->TypeCode <= tcLongInt;
    switch (op) {
      case opSub:
        if (integer) leave(NewIntConstant(&instr, 0), nullptr);
        break;
      case opEqual:
        leave(NewIntConstant(&instr, 255), nullptr);
        break;
      case opNotEqual:
        leave(NewIntConstant(&instr, 0), nullptr);
        break;
      default:
        break;
    }
    return;
  }

  // 2. One side must be a known constant.
  int side;
  TSymbol* constant;
  TSymbol* constantCast;
  TSymbol* other;
  TSymbol* otherCast;
  if (IsKnownConstant(instr.Src1)) {
    side = 1;
    constant = instr.Src1, constantCast = instr.Src1Cast;
    other = instr.Src2, otherCast = instr.Src2Cast;
  } else if (IsKnownConstant(instr.Src2)) {
    side = 2;
    constant = instr.Src2, constantCast = instr.Src2Cast;
    other = instr.Src1, otherCast = instr.Src1Cast;
  } else {
    return;
  }
  const TConstValue c = ReadConstant(constant, constantCast);
  if (!c.Valid) return;
  bool known = false;  // value holds a usable number
  int64_t value = 0;
  int exponent = -1;
  if (c.Float) {
    if (c.Real == 1.0 || c.Real == 0.0) {
      known = true;
      value = c.Real == 1.0 ? 1 : 0;
    }
  } else {
    known = true;
    value = c.Int;
    exponent = PowerOfTwoExponent(value);
  }
  // The type the variable operand is read with.
  const TSymbol* seen = otherCast != nullptr ? otherCast : other;
  const uint8_t type = seen->TypeCode;
  const bool unsignedType = type == tcByte || type == tcWord || type == tcLongWord;

  // 3. Bit operations.
  if (type == tcBit && known) {
    if (op == opAnd && value == 0) return leave(NewIntConstant(&instr, 0), nullptr);
    if (op == opOr && value == 1) return leave(NewIntConstant(&instr, 1), nullptr);
    if (op == opXor && value == 1) {
      leave(other, otherCast);
      instr.Operator = opNot;
      return;
    }
  }

  // 4. Powers of two.
  if (exponent >= 1 && (op == opMul || op == opDiv || op == opMod)) {
    auto rewrite = [&](uint8_t newOp, int64_t operand) {
      instr.Src1 = other;
      instr.Src1Cast = otherCast;
      instr.Src2 = NewIntConstant(&instr, operand);
      instr.Src2Cast = nullptr;
      instr.Operator = newOp;
    };
    // A quotient or remainder becomes a shift or a mask only when the
    // operation itself is unsigned: a word read in a signed integer
    // operation (word mod integer) is negative from 32768 up.
    const uint8_t operation = static_cast<uint8_t>(TypeCodeFromIndex(InstrOperandWidth(instr)) & 0x7F);
    const bool unsignedOperation = operation == tcByte || operation == tcWord || operation == tcLongWord;
    if (op == opMul) rewrite(opShl, exponent);
    else if (op == opDiv && side == 2 && unsignedType && unsignedOperation) rewrite(opShr, exponent);
    else if (op == opMod && side == 2 && unsignedType && unsignedOperation)
      rewrite(opAnd, (int64_t{1} << exponent) - 1);
    return;
  }

  if (!known) return;

  // 5. x & 1 on a bit.
  if (type == tcBit && op == opAnd && value == 1) return leave(other, otherCast);

  // 6. Identities. On floats x + 0 is x only for the zero -0.0 (-0.0 + 0.0
  // is +0.0) and x - 0 only for +0.0. A remainder by zero is the dividend,
  // so 0 mod x is 0 for every x.
  const bool floating = c.Float || IsFloatCode(type);
  const bool negativeZero = c.Float && c.Real == 0.0 && std::signbit(c.Real);
  switch (op) {
    case opAdd:
      if (value == 0 && (!floating || negativeZero)) leave(other, otherCast);
      break;
    case opOr:
    case opXor:
      if (value == 0) leave(other, otherCast);
      break;
    case opSub:
      if (side == 2 && value == 0 && !negativeZero) leave(other, otherCast);
      break;
    case opMul:
      if (value == 0 && !floating)
        leave(NewIntConstant(&instr, 0), nullptr);
      else if (value == 1)
        leave(other, otherCast);
      break;
    case opDiv:
      if (side == 2 && value == 1) leave(other, otherCast);
      break;
    case opMod:
      if (!floating && ((side == 1 && value == 0) || (side == 2 && value == 1)))
        leave(NewIntConstant(&instr, 0), nullptr);
      break;
    case opShr:
      if (side != 2 || c.Float) break;
      if (value == 0)
        leave(other, otherCast);
      else if (unsignedType && seen->Size > 0 && value >= 8 * static_cast<int64_t>(seen->Size))
        leave(NewIntConstant(&instr, 0), nullptr);
      break;
    case opShl: {
      if (side != 2 || c.Float) break;
      if (value == 0) {
        leave(other, otherCast);
        break;
      }
      if (value < 8) break;
      int32_t needed = 9;  // beyond any destination: always zero
      if (value < 16) needed = 2;
      else if (value < 24) needed = 3;
      else if (value < 32) needed = 4;
      else if (value < 64) needed = 8;
      // The destination's access width counts only when the operation is
      // narrowed to it; with its own width the whole result is used.
      const bool fits = instr.Dest != nullptr && needed <= 8 && instr.Dest->Size >= needed &&
                        (instr.OwnWidth != 0 || instr.Dest->AccessWidth >= needed);
      if (instr.Dest != nullptr && !fits) leave(NewIntConstant(&instr, 0), nullptr);
      break;
    }
    default:
      break;
  }
}

}  // namespace qb
