// Local common-subexpression elimination and the clean-up of jumps.
#include <algorithm>

#include "compiler/ir/optimizer.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

namespace {

bool IsCommutative(uint8_t op) {
  return op == opAdd || op == opMul || op == opEqual || op == opNotEqual || op == opAnd ||
         op == opOr || op == opXor;
}

// Operators whose expressions are kept in the one-operand list.
bool UsesOneOperandList(uint8_t op) {
  return (op >= opNot && op <= opPush) || op == opNegate || op == opSetBit;
}

bool WidthsAgree(const TinstMIR& entry, const TinstMIR& instr) {
  if (entry.OwnWidth == 0 && instr.OwnWidth == 0) {
    return entry.Dest != nullptr && instr.Dest != nullptr &&
           entry.Dest->AccessWidth >= instr.Dest->AccessWidth;
  }
  // An instruction of its own width only reuses an entry of its own width.
  if (entry.OwnWidth == 0) return false;
  return InstrOperandWidth(entry) == InstrOperandWidth(instr);
}

bool Matches(const TinstMIR& entry, const TinstMIR& instr) {
  const uint8_t op = instr.Operator;
  if (entry.Operator != op || op == opPhi) return false;
  if (!WidthsAgree(entry, instr)) return false;
  // The value kept in the entry's destination must be the value this
  // instruction would store.
  if (entry.Dest != nullptr && instr.Dest != nullptr && entry.Dest->TypeCode != instr.Dest->TypeCode)
    return false;
  const bool binary = IsBinaryOperator(op);
  const bool direct = entry.Src1 == instr.Src1 && entry.Src1Cast == instr.Src1Cast &&
                      (!binary || (entry.Src2 == instr.Src2 && entry.Src2Cast == instr.Src2Cast));
  if (direct) {
    if (op == opTypeCast && instr.Dest != nullptr && IsFloatCode(instr.Dest->TypeCode) &&
        (entry.Dest == nullptr || entry.Dest->Size != instr.Dest->Size))
      return false;
    return true;
  }
  return binary && IsCommutative(op) && entry.Src1 == instr.Src2 && entry.Src2 == instr.Src1 &&
         entry.Src1Cast == instr.Src2Cast && entry.Src2Cast == instr.Src1Cast;
}

// The expressions kept available per list: a block longer than that (one
// expression of thousands of terms) forgets its oldest ones, so that the
// search and the invalidation at each instruction take bounded time and the
// pass stays linear in the length of the block.
constexpr size_t kAvailableExpressions = 64;

// The outermost union in the owner chain of s, null when there is none.
const TSymbol* OuterUnion(const TSymbol* s) {
  const TSymbol* outer = nullptr;
  for (const TSymbol* t = s != nullptr ? s->Owner : nullptr; t != nullptr; t = t->Owner)
    if (t->TypeCode == tcUnion) outer = t;
  return outer;
}

}  // namespace

void Toptimizer::InvalidateExpressions(const TSymbol* dest) {
  if (dest == nullptr) return;
  if (dest->Referent != nullptr) {
    OneOperandExprs.clear();
    TwoOperandExprs.clear();
    return;
  }
  const bool aggregate = IsAggregate(dest);
  const TSymbol* outerUnion = OuterUnion(dest);
  const bool stored = dest->StorageClass == scGlobal || dest->StorageClass == scLocal;
  auto stale = [&](const TinstMIR* e, bool binary) {
    // An entry whose destination is overwritten no longer holds its value.
    if (e->Dest != nullptr && SameRoot(dest, e->Dest)) return true;
    // A part of a variable (a bit, a byte or word selector, a field) changes
    // the whole variable and every other view of it; a variable written
    // whole changes each of its views.
    if (binary) return SameRoot(dest, e->Src1) || SameRoot(dest, e->Src2);
    if (e->Operator != opAddressOf) return SameRoot(dest, e->Src1) || (stored && e->Operator == opDeref);
    // An address taken of a part of a written aggregate or union is taken
    // again.
    return (aggregate && IsOrOwnedBy(e->Src1, dest)) || (outerUnion != nullptr && IsOwnerOf(outerUnion, e->Src1));
  };
  std::erase_if(OneOperandExprs, [&](const TinstMIR* e) { return stale(e, false); });
  std::erase_if(TwoOperandExprs, [&](const TinstMIR* e) { return stale(e, true); });
}

void Toptimizer::CommonSubexpressions(TOptimRoutine& routine) {
  for (const auto& block : routine.Blocks) {
    for (int32_t i = block->First; i <= block->Last; ++i) {
      TinstMIR& instr = *Instr(i);
      if (instr.Kind == ikCall || (instr.Kind == ikAsm && InstrOperandWidth(instr) != 0)) {
        OneOperandExprs.clear();
        TwoOperandExprs.clear();
        continue;
      }
      if (instr.Kind == ikPop) {
        InvalidateExpressions(instr.Dest);
        continue;
      }
      if (instr.Kind != ikAssign && instr.Kind != ikCondJump) continue;
      const uint8_t op = instr.Operator;
      std::vector<TinstMIR*>* list = nullptr;
      if (UsesOneOperandList(op))
        list = &OneOperandExprs;
      else if (IsBinaryOperator(op))
        list = &TwoOperandExprs;
      if (list == nullptr) {
        // Copies and the other assignments still overwrite their destination.
        if (instr.Kind == ikAssign) InvalidateExpressions(instr.Dest);
        continue;
      }

      bool matched = false;
      for (const TinstMIR* entry : *list) {
        if (!Matches(*entry, instr)) continue;
        const bool binary = IsBinaryOperator(op);
        instr.Operator = opCopy;
        instr.Src1 = entry->Dest;
        instr.Src1Cast = nullptr;
        if (binary) {
          instr.Src2 = nullptr;
          instr.Src2Cast = nullptr;
        }
        if (instr.Dest != nullptr && instr.Dest->StorageClass == scResult)
          instr.Dest->StorageClass = scTemporary;
        matched = true;
        break;
      }
      if (instr.Kind == ikAssign) InvalidateExpressions(instr.Dest);
      if (matched) continue;

      TSymbol* dest = instr.Dest;
      if (dest == nullptr || op == opPush || op == opSetBit || op == opPhi) continue;
      if (dest->Referent != nullptr || IsVolatile(dest) || IsVolatile(instr.Src1)) continue;
      const bool binary = IsBinaryOperator(op);
      if (binary && IsVolatile(instr.Src2)) continue;
      // x <- x + 1 reads a value it has just replaced.
      if (SameRoot(dest, instr.Src1) || (binary && SameRoot(dest, instr.Src2))) continue;
      if (list->size() >= 2 * kAvailableExpressions)
        list->erase(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(kAvailableExpressions));
      list->push_back(&instr);
    }
    OneOperandExprs.clear();
    TwoOperandExprs.clear();
    Owners.clear();
  }
}

void Toptimizer::FoldConstantJump(int32_t index) {
  if (Machine == nullptr || index < 0 || index >= Machine->Count()) return;
  TinstMIR& instr = *Instr(index);
  if (instr.Kind != ikCondJump || !IsKnownConstant(instr.Src1)) return;
  // Only a condition on the constant alone is decided here.
  if (instr.Src2 != nullptr || (instr.Operator != opNot && instr.Operator != opCopy)) return;
  const TSymbol* c = instr.Src1;
  const bool zero = c->IsFloatType() ? SymbolFloatValue(c) == 0.0 : SymbolIntValue(c) == 0;
  const bool taken = instr.Operator == opNot ? zero : !zero;
  if (!taken) {
    instr.Kind = ikNop;
    DeleteIndexes.push_back(index);
  } else {
    instr.Kind = ikGoto;
  }
  instr.Operator = opNone;
  instr.Src1 = nullptr;
  instr.Src1Cast = nullptr;
}

void Toptimizer::RemoveLogicalEnds(TOptimRoutine&) {
  RetargetedJumps.clear();
  DeleteIndexes.clear();
}

void Toptimizer::RemoveGotoToNext(TOptimRoutine& routine) {
  if (Machine == nullptr || routine.BeginIndex < 0 || routine.EndIndex <= routine.BeginIndex) return;
  std::vector<int32_t> doomed;
  for (int32_t i = routine.BeginIndex + 1; i + 1 < routine.EndIndex; ++i) {
    const TinstMIR& jump = *Instr(i);
    const TinstMIR& next = *Instr(i + 1);
    // Only the label itself: a jump there may not be taken.
    if (jump.Kind == ikGoto && next.Kind == ikLabel && next.Target == jump.Target) doomed.push_back(i);
  }
  DeleteInstructions(std::move(doomed));
}

}  // namespace qb
