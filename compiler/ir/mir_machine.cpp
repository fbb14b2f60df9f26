/*
 * Builds and stores the intermediate instructions of a unit. The emitters funnel through EmitUnary
 * or EmitBinary, which stamp the source position, let ExpandIndirectOperands append loads for
 * by-reference sources, and only then append the new instruction, so the loads precede their use.
 * Most other emitters patch the kind, operator or target afterwards through the returned pointer.
 * The list is a vector with a movable gap: Insert and Extract shift the gap, while Count and Items
 * hide it. Temporaries go to an external pool or the machine's own, and instructions hold plain
 * pointers to them.
 */
#include "compiler/ir/mir_machine.h"

#include <algorithm>
#include <stdexcept>

#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

TMIRmachine::TMIRmachine() = default;

TMIRmachine::~TMIRmachine() {
  // Instructions refer to the temporaries; free them first.
  Clear();
}

int32_t TMIRmachine::Add(std::unique_ptr<TinstMIR> instruction) {
  // The gap lies inside the list: its end is the end of the vector.
  list_.push_back(std::move(instruction));
  // Index in gap-free terms, so it stays correct while a gap is open.
  return Count() - 1;
}

// Const because List() const needs it; the gap members are mutable, since closing the gap changes
// the layout but not the sequence that Items shows.
void TMIRmachine::CloseGap() const {
  if (gapSize_ == 0) return;
  const auto first = list_.begin() + static_cast<std::ptrdiff_t>(gapStart_);
  list_.erase(first, first + static_cast<std::ptrdiff_t>(gapSize_));
  gapStart_ = 0;
  gapSize_ = 0;
}

// Index counts positions without the gap, from 0 to Count(). With the gap at slots 11 to 25,
// moving it to 9 shifts slots 9 and 10 to 24 and 25, leaving the gap at 9 to 23; moving it to 13
// instead shifts slots 26 and 27 to 11 and 12. Moved-from pointers are null, so the gap stays
// empty.
void TMIRmachine::MoveGap(size_t index) {
  if (gapSize_ == 0 || index == gapStart_) {
    if (gapSize_ == 0) gapStart_ = 0;
    return;
  }
  const auto begin = list_.begin();
  if (index < gapStart_) {
    // The instructions from index up to the gap move behind it.
    std::move_backward(begin + static_cast<std::ptrdiff_t>(index), begin + static_cast<std::ptrdiff_t>(gapStart_),
                       begin + static_cast<std::ptrdiff_t>(gapStart_ + gapSize_));
  } else {
    // The instructions after the gap up to index move in front of it.
    std::move(begin + static_cast<std::ptrdiff_t>(gapStart_ + gapSize_),
              begin + static_cast<std::ptrdiff_t>(index + gapSize_), begin + static_cast<std::ptrdiff_t>(gapStart_));
  }
  gapStart_ = index;
}

// Index may equal Count(), which appends. For 40 instructions and index 10 the vector grows to 56
// slots, old slots 10 to 39 move to 26 to 55, the new instruction takes slot 10 and the gap is
// left at 11 to 25. The next insertion at 11 then moves nothing.
void TMIRmachine::Insert(int32_t index, std::unique_ptr<TinstMIR> instruction) {
  const auto at = static_cast<size_t>(index);
  if (gapSize_ == 0) {
    // A new gap, of a size that grows with the list.
    const size_t size = std::max<size_t>(16, list_.size() / 8);
    const size_t count = list_.size();
    list_.resize(count + size);
    std::move_backward(list_.begin() + static_cast<std::ptrdiff_t>(at), list_.begin() + static_cast<std::ptrdiff_t>(count),
                       list_.end());
    gapStart_ = at;
    gapSize_ = size;
  } else {
    MoveGap(at);
  }
  // The gap shrinks from its front, so it ends up right behind the new instruction. Once it is
  // used up, the next Insert opens another.
  list_[gapStart_++] = std::move(instruction);
  --gapSize_;
}

// The returned owner is dropped at once, which frees the instruction.
void TMIRmachine::Delete(int32_t index) { Extract(index); }

// With a gap open, it is moved to start just behind the instruction, whose slot then becomes the
// gap's first one. Deleting runs of neighbours is therefore cheap. Without a gap the vector is
// simply erased from, and no gap is created.
std::unique_ptr<TinstMIR> TMIRmachine::Extract(int32_t index) {
  const auto at = static_cast<size_t>(index);
  if (gapSize_ == 0) {
    std::unique_ptr<TinstMIR> taken = std::move(list_[at]);
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(at));
    return taken;
  }
  // The instruction joins the gap.
  MoveGap(at + 1);
  std::unique_ptr<TinstMIR> taken = std::move(list_[--gapStart_]);
  ++gapSize_;
  return taken;
}

// Linear search by address only; the instruction is not dereferenced, so a pointer to one already
// deleted may be asked for. Answers -1 when it is not in the list.
int32_t TMIRmachine::IndexOf(const TinstMIR* instruction) const {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (Items(i) == instruction) return i;
  return -1;
}

void TMIRmachine::Clear() {
  list_.clear();
  gapStart_ = 0;
  gapSize_ = 0;
}

// ---------------------------------------------------------------------------
// Emission protocol: create, stamp, set operands, expand by-reference
// operands (which may append loads), append.

TinstMIR* TMIRmachine::EmitBinary(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  auto instruction = std::make_unique<TinstMIR>();
  SourcePosition(*instruction);
  instruction->Dest = dest;
  instruction->Src1 = src1;
  instruction->Src2 = src2;
  instruction->Kind = ikAssign;
  // May append loads to the list, so it has to run before this instruction is added.
  ExpandIndirectOperands(*instruction);
  // The address stays valid after the move: the list stores owning pointers, and its growth or the
  // gap's movement does not relocate the instructions themselves.
  TinstMIR* result = instruction.get();
  Add(std::move(instruction));
  return result;
}

TinstMIR* TMIRmachine::EmitUnary(TSymbol* dest, TSymbol* src1) {
  auto instruction = std::make_unique<TinstMIR>();
  SourcePosition(*instruction);
  instruction->Dest = dest;
  instruction->Src1 = src1;
  instruction->Kind = ikAssign;
  ExpandIndirectOperands(*instruction);
  TinstMIR* result = instruction.get();
  Add(std::move(instruction));
  return result;
}

TinstMIR* TMIRmachine::EmitNop() {
  TinstMIR* i = EmitUnary(nullptr, nullptr);
  i->Kind = ikNop;
  return i;
}

TinstMIR* TMIRmachine::EmitSetBit(TSymbol* dest, TSymbol* src1) {
  TinstMIR* i = EmitUnary(dest, src1);
  i->Operator = opSetBit;
  return i;
}

TinstMIR* TMIRmachine::EmitRoutineEnd(TSymbol* routine) {
  TinstMIR* i = EmitUnary(nullptr, routine);
  i->Kind = ikRoutineEnd;
  return i;
}

TinstMIR* TMIRmachine::EmitRoutineBegin(TSymbol* routine) {
  TinstMIR* i = EmitUnary(nullptr, routine);
  i->Kind = ikRoutineBegin;
  return i;
}

void TMIRmachine::EmitCallTagged(TSymbol* result, TSymbol* routine, const std::string& /*name*/,
                                 int32_t callNumber) {
  // A void call has no destination, so later code sees a null Dest rather than a symbol without a
  // value.
  if (result != nullptr && result->TypeCode == tcVoid) result = nullptr;
  TinstMIR* i = EmitUnary(result, routine);
  i->Kind = ikCall;
  i->Tag = callNumber;
}

TinstMIR* TMIRmachine::EmitCondJump(TSymbol* src1, TSymbol* src2, uint8_t op, int32_t label) {
  // By-reference operands are loaded ahead of the jump, so the jump itself compares plain values.
  TinstMIR* i = EmitBinary(nullptr, src1, src2);
  i->Kind = ikCondJump;
  i->Target = label;
  i->Operator = op;
  return i;
}

TinstMIR* TMIRmachine::EmitLabel(int32_t label) {
  TinstMIR* i = EmitUnary(nullptr, nullptr);
  i->Kind = ikLabel;
  i->Target = label;
  return i;
}

TinstMIR* TMIRmachine::EmitGoto(int32_t label) {
  TinstMIR* i = EmitUnary(nullptr, nullptr);
  i->Kind = ikGoto;
  i->Target = label;
  return i;
}

TinstMIR* TMIRmachine::EmitReturn(TSymbol* result) {
  // The returned symbol sits in Dest, not in Src1. A by-reference result is therefore replaced by
  // its memory location and no load is emitted for it.
  TinstMIR* i = EmitUnary(result, nullptr);
  i->Kind = ikReturn;
  return i;
}

void TMIRmachine::EmitAsm(int32_t instrNumber, const TAsmOperandRec& operandA,
                          const TAsmOperandRec& operandB, int32_t variant) {
  TinstMIR* i = EmitUnary(nullptr, nullptr);
  i->Kind = ikAsm;
  // Width and Tag are reused here: Width carries the variant and Tag the instruction number.
  i->Width = variant;
  i->Tag = instrNumber;
  i->AsmOperands = std::make_shared<TMIRAsmOpnds>(operandA, operandB);
}

namespace {
TinstMIR* WithOperator(TinstMIR* instruction, uint8_t op) {
  instruction->Operator = op;
  return instruction;
}
}  // namespace

TinstMIR* TMIRmachine::EmitCopy(TSymbol* dest, TSymbol* src1) {
  return WithOperator(EmitUnary(dest, src1), opCopy);
}
TinstMIR* TMIRmachine::EmitTypeCast(TSymbol* dest, TSymbol* src1) {
  return WithOperator(EmitUnary(dest, src1), opTypeCast);
}
TinstMIR* TMIRmachine::EmitAddressOf(TSymbol* dest, TSymbol* src1) {
  return WithOperator(EmitUnary(dest, src1), opAddressOf);
}
TinstMIR* TMIRmachine::EmitBitNot(TSymbol* dest, TSymbol* src1) {
  return WithOperator(EmitUnary(dest, src1), opBitNot);
}
TinstMIR* TMIRmachine::EmitLessEqual(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opLessEqual);
}
TinstMIR* TMIRmachine::EmitGreaterEqual(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opGreaterEqual);
}
TinstMIR* TMIRmachine::EmitNotEqual(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opNotEqual);
}
TinstMIR* TMIRmachine::EmitEqual(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opEqual);
}
TinstMIR* TMIRmachine::EmitLess(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opLess);
}
TinstMIR* TMIRmachine::EmitGreater(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opGreater);
}
TinstMIR* TMIRmachine::EmitSub(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opSub);
}
TinstMIR* TMIRmachine::EmitAdd(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opAdd);
}
TinstMIR* TMIRmachine::EmitShl(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opShl);
}
TinstMIR* TMIRmachine::EmitShr(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opShr);
}
TinstMIR* TMIRmachine::EmitMod(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opMod);
}
TinstMIR* TMIRmachine::EmitDiv(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opDiv);
}
TinstMIR* TMIRmachine::EmitMul(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opMul);
}
TinstMIR* TMIRmachine::EmitAnd(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opAnd);
}
TinstMIR* TMIRmachine::EmitOr(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opOr);
}
TinstMIR* TMIRmachine::EmitXor(TSymbol* dest, TSymbol* src1, TSymbol* src2) {
  return WithOperator(EmitBinary(dest, src1, src2), opXor);
}

// The pointer becomes Src1 and the location is kept in Pointee. A null pointee gives a load
// without a source.
TinstMIR* TMIRmachine::EmitLoadIndirect(TSymbol* dest, TSymbol* pointee) {
  TSymbol* pointer = pointee != nullptr ? pointee->Referent : nullptr;
  TinstMIR* i = EmitUnary(dest, pointer);
  i->Pointee = pointee;
  i->Operator = opDeref;
  // The pointer may itself have been reached through a reference.
  if (pointee != nullptr && i->Src1 != pointee->Referent) pointee->Referent = i->Src1;
  return i;
}

void TMIRmachine::Reset() {
  IdCounter = 0;
  TempCounter = 0;
  // FileIndex values refer to this list, so instructions stamped before a reset lose their
  // meaning; they are freed below.
  SourceFiles.clear();
  if (Optimizer) Optimizer->Reset();
  Clear();
  // After Clear, because the instructions point to these temporaries. Symbols in an external
  // TempPool are left alone.
  ownTemps_.Clear();
}

// ---------------------------------------------------------------------------

TSymbol* TMIRmachine::NewTemp() {
  TSymbolPool& pool = TempPool != nullptr ? *TempPool : ownTemps_;
  TSymbol* temp = pool.NewSymbol();
  temp->StorageClass = scTemporary;
  temp->Name = "TMI" + std::to_string(TempCounter);
  temp->AsmName = temp->Name;
  ++TempCounter;
  return temp;
}

void TMIRmachine::SourcePosition(TinstMIR& instruction) {
  // Without a callback the instruction keeps its default position.
  if (!OnSourcePosition) return;
  std::string fileName;
  int32_t line = 0;
  OnSourcePosition(fileName, line);
  int32_t index = -1;
  for (size_t i = 0; i < SourceFiles.size(); ++i) {
    if (platform::AnsiSameText(SourceFiles[i], fileName)) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  if (index < 0) {
    SourceFiles.push_back(fileName);
    index = static_cast<int32_t>(SourceFiles.size()) - 1;
  }
  instruction.FileIndex = index;
  instruction.Line = line;
}

// Sources are loaded in operand order. For a = b + c with all three by reference and the counter
// at 0, TMI0 is the location of a, TMI1 and TMI2 the location and value of b, TMI3 and TMI4 those
// of c; two loads are appended and the instruction becomes TMI0 = TMI2 + TMI4. A symbol used as
// both sources is loaded twice.
void TMIRmachine::ExpandIndirectOperands(TinstMIR& instruction) {
  if (NoIndirectExpansion) return;
  TSymbol** operands[] = {&instruction.Dest, &instruction.Src1, &instruction.Src2};
  for (int k = 0; k < 3; ++k) {
    TSymbol* operand = *operands[k];
    if (operand == nullptr || !operand->ByRef) continue;

    // L stands for the memory the operand points to.
    TSymbol* location = NewTemp();
    TSymbol* base = operand->BaseType != nullptr ? operand->BaseType : operand;
    location->CopyTypeFrom(*base);
    location->StorageClass = scGlobal;
    InheritSpaceFromType(location, base);
    location->ByRef = false;
    // The link back to the pointer is what marks this symbol as memory reached indirectly;
    // EmitLoadIndirect reads the pointer from here.
    location->Referent = operand;

    // A destination is written, not read, so the location itself is enough.
    if (k == 0) {
      instruction.Dest = location;
      continue;
    }
    TSymbol* value = NewTemp();
    value->CopyTypeFrom(*location);
    value->StorageClass = scTemporary;
    value->ByRef = false;
    value->Distance = location->Distance;
    value->Space = location->Space;
    const uint8_t saved = NoIndirectExpansion;
    // The load's own source is the by-reference operand. Without this flag EmitUnary would expand
    // it again, recursing without end.
    NoIndirectExpansion = 1;
    EmitLoadIndirect(value, location);
    NoIndirectExpansion = saved;
    *operands[k] = value;
  }
}

// ---------------------------------------------------------------------------

TMIRmachineAvr::TMIRmachineAvr() = default;

int32_t TMIRmachineAvr::PointerSize(const TSymbol* pointer) const {
  return PointerKind(pointer) == 4 ? 4 : 2;
}

int32_t TMIRmachineAvr::Optimize() {
  // A missing optimizer raises an exception instead of answering a failure count.
  if (!Optimizer) throw std::runtime_error("The optimizer is not available");
  return Optimizer->OptimizeUnit(*this);
}

}  // namespace qb
