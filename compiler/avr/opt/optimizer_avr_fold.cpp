// AVR rewrites of temporaries before they get registers: far code
// pointers (RAMPZ and 2-byte pointer arithmetic), the Z register pair for
// pointers used once right away, single-bit updates and the folding of
// comparisons into conditional jumps.
#include <algorithm>
#include <string>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

namespace {

// A pointer into constant data in flash above 64K.
bool IsFarCodePointer(const TSymbol* s) {
  return s != nullptr && s->TypeCode == tcPointer && PointerKind(s) == pkFarCode && PointsToConst(s);
}

// A copy counts as arithmetic here because it passes a pointer's segment on unchanged, just as
// adding or subtracting an offset does in TrackFarPointers.
bool IsPointerArithmetic(uint8_t op) { return op == opAdd || op == opSub || op == opCopy; }

// A longword operation on far pointers becomes a word operation.
void NarrowLongwordWidth(TinstMIR& instr) {
  if (instr.OwnWidth != 0 && instr.Width == TypeIndexOf(tcLongWord)) instr.Width = TypeIndexOf(tcWord);
}

// The operator for the opposite outcome, used by jumps that test a negated result: not (a > b) is
// a <= b. The operands keep their places, unlike with MirroredComparison in the lowering pass.
uint8_t NegatedComparison(uint8_t op) {
  switch (op) {
    case opEqual: return opNotEqual;
    case opNotEqual: return opEqual;
    case opGreater: return opLessEqual;
    case opLessEqual: return opGreater;
    case opLess: return opGreaterEqual;
    case opGreaterEqual: return opLess;
    default: return op;
  }
}

// True when the last byte of a register symbol reaches kZRegister. A two-byte symbol at kZRegister
// - 1 ends at kZRegister and counts, a one-byte symbol there does not. Size 0 is taken as one
// byte; addresses outside 0 to 31 are no registers.
bool OccupiesZ(const TSymbol* s) {
  if (s == nullptr || s->Address < 0 || s->Address > 31) return false;
  return s->Address + std::max(s->Size, 1) - 1 >= ToptimizerAvr::kZRegister;
}

int32_t FrameSizeOf(const TSymbol* routine) {
  return routine != nullptr && routine->Routine ? routine->Routine->FrameSize : 0;
}

}  // namespace

// From here on the temporary is a fixed register symbol: its class is no longer scTemporary, so
// later tests for that class pass it by, and OccupiesZ reports it when another range crosses its
// definition.
void ToptimizerAvr::PlaceInZ(TSymbol* t) {
  t->StorageClass = scGlobal;
  t->Name = "Z";
  t->AsmName = "Z";
  t->Address = kZRegister;
  t->Space = spRx;
}

// ---------------------------------------------------------------------------

void ToptimizerAvr::PrepareTemporaries(TOptimRoutine*& routine, int32_t index) {
  // TrackFarPointers comes before the Z step because it shrinks far pointers to two bytes, and
  // AddressTemporariesToZ takes no pointer larger than that. Both read the records that
  // CollectTemporaries built.
  RefreshRoutine(routine, index);
  CollectTemporaries(*routine);
  TrackFarPointers(*routine);
  RecognizeBitOperations();
  AddressTemporariesToZ();
  // AddressTemporariesToZ frees the records on both of its exits, and the steps above rewrote
  // instructions, so the range and the records are built again before anything is deleted.
  RefreshRoutine(routine, index);
  CollectTemporaries(*routine);
  DeleteCollected();
  FreeTemporaries();
}

// ---------------------------------------------------------------------------
// Far pointers

void ToptimizerAvr::TrackFarPointers(TOptimRoutine& routine) {
  // The rule behind the whole method: a far pointer may shrink to two bytes only when PointsTo
  // names its object, because LoadRampz then takes the segment from that object instead of from
  // the pointer's third byte, which is gone.
  if (routine.BeginIndex < 0 || routine.EndIndex <= routine.BeginIndex) return;
  std::vector<TinstMIR*> work;
  auto enlist = [&](TinstMIR* instr) {
    // Each instruction enters the list at most once, so the walk in step 5 ends even though it
    // enlists more instructions on its way.
    if (std::find(work.begin(), work.end(), instr) == work.end()) work.push_back(instr);
  };
  auto definitionOf = [&](const TSymbol* t) -> TinstMIR* {
    const TTemporaryRecord* record = RecordOf(t);
    if (record == nullptr || record->Definition < 0 || record->Definition >= Machine->Count()) return nullptr;
    return Instr(record->Definition);
  };
  TSymbol* segment = nullptr;

  for (int32_t i = routine.BeginIndex; i < routine.EndIndex; ++i) {
    TinstMIR& instr = *Instr(i);
    if (instr.Kind != ikAssign) continue;
    TSymbol* d = instr.Dest;
    // 1. Segments travel with the pointer values.
    if (d != nullptr && IsTemporaryClass(d) && d->Referent == nullptr && IsFarCodePointer(d)) {
      auto literalOperand = [](TSymbol* s) {
        return IsAddressLiteral(s) && IsFarCodePointer(s) ? s : nullptr;
      };
      if (instr.Operator == opAddressOf) {
        d->PointsTo = OutermostOwner(instr.Src1);
      } else if (TSymbol* literal = literalOperand(instr.Src1) ? literalOperand(instr.Src1) : literalOperand(instr.Src2)) {
        TSymbol* object = OutermostOwner(literal->BaseType);
        d->PointsTo = object;
        literal->PointsTo = object;
      } else if (IsPointerArithmetic(instr.Operator)) {
        // The left operand is asked first. With p2 = p1 + 4, p2 takes the object of p1; when
        // neither operand has one, p2 keeps what it had. The walk runs forwards, so a segment
        // passes along a chain of temporaries defined in code order.
        if (IsFarCodePointer(instr.Src1) && instr.Src1->PointsTo != nullptr) d->PointsTo = instr.Src1->PointsTo;
        else if (IsFarCodePointer(instr.Src2) && instr.Src2->PointsTo != nullptr) d->PointsTo = instr.Src2->PointsTo;
      }
    }
    // 2. A pointer used only for reading through it.
    TSymbol* p = nullptr;
    if (instr.Operator == opCopy && IsAggregate(d) && instr.Src1 != nullptr) p = instr.Src1->Referent;
    else if (instr.Operator == opDeref) p = instr.Src1;
    if (p == nullptr || !IsFarCodePointer(p) || !IsTemporaryClass(p)) continue;
    const TTemporaryRecord* record = RecordOf(p);
    if (record == nullptr) continue;
    bool candidate = true;
    for (const TinstMIR* u : record->Uses.Instrs) {
      if (u->Kind != ikAssign || u->Dest == nullptr) {
        candidate = false;
      } else if (instr.Operator == opCopy) {
        candidate = u->Operator == opCopy && (IsAggregate(u->Dest) || IsTemporaryClass(u->Dest));
      } else {
        candidate = IsTemporaryClass(u->Dest) &&
                    (u->Operator == opDeref ||
                     (IsPointerArithmetic(u->Operator) && IsFarCodePointer(u->Dest)));
      }
      if (!candidate) break;
    }
    if (!candidate) continue;
    // 3. The definition of the pointer.
    TinstMIR* def = definitionOf(p);
    // Without a known object the pointer must keep its third byte, as LoadRampz would have no
    // other place to read the segment from.
    if (def == nullptr || def->Dest == nullptr || def->Dest->PointsTo == nullptr) continue;
    if (def->Operator == opAddressOf) {
      def->Dest->Size = 2;
      NarrowLongwordWidth(*def);  // the address fills the two bytes only
    } else if (IsPointerArithmetic(def->Operator) && IsFarCodePointer(def->Dest)) {
      enlist(def);
      def->Dest->Size = 2;
      NarrowLongwordWidth(*def);
      // The pointer operands of narrowed arithmetic shrink with the result, under the same
      // condition that their segment is known; a longword offset is left for step 5.
      for (TSymbol* operand : {def->Src1, def->Src2}) {
        if (!IsFarCodePointer(operand) || operand->PointsTo == nullptr || !IsTemporaryClass(operand)) continue;
        operand->Size = 2;
        if (TinstMIR* operandDef = definitionOf(operand)) {
          NarrowLongwordWidth(*operandDef);
          enlist(operandDef);
        }
      }
    }
    segment = def->Dest->PointsTo;
    // 4. Pointer arithmetic on the pointer stays within the segment.
    for (TinstMIR* u : record->Uses.Instrs) {
      if (u->Kind != ikAssign || !IsPointerArithmetic(u->Operator) || !IsFarCodePointer(u->Dest)) continue;
      enlist(u);
      u->Dest->Size = 2;
      u->Dest->PointsTo = segment;
      NarrowLongwordWidth(*u);
    }
  }

  // 5. Longword values feeding the narrowed arithmetic need only two bytes.
  for (size_t w = 0; w < work.size(); ++w) {
    // The list grows while it is walked, so the instruction is taken out by index. Enlisting the
    // definition of an offset carries the narrowing back through the sums it was built from: for p
    // + (i + j) in longwords, the addition to p comes first and that of i and j follows.
    TinstMIR* worked = work[w];
    const TinstMIR* reference = worked;
    for (TSymbol* operand : {worked->Src1, worked->Src2}) {
      if (operand == nullptr || !IsTemporaryClass(operand) || operand->TypeCode != tcLongWord) continue;
      const TTemporaryRecord* record = RecordOf(operand);
      if (record == nullptr || !record->HasUses()) continue;
      const TinstMIR* last = record->Uses.Instrs.back();
      const TinstMIR* first = record->Uses.Instrs.front();
      const bool firstIsTemporaryAssign =
          first->Kind == ikAssign && IsTemporaryClass(first->Dest) && first->Operator != opAddressOf &&
          first->Operator != opDeref;
      reference = last;
      if (last == worked && !firstIsTemporaryAssign) continue;
      TinstMIR* def = definitionOf(operand);
      if (def == nullptr || def->Operator == opAddressOf || def->Operator == opDeref) continue;
      if (InstrOperandWidth(*def) != TypeIndexOf(tcLongWord)) continue;
      if (def->Dest != nullptr) def->Dest->Size = 2;
      NarrowLongwordWidth(*def);
      enlist(def);
    }
    (void)reference;
  }
}

// `s` gives the pointer's type; `value` (default `s`) holds the address.
// They differ for a dereference through a cast: the cast only names the
// pointer type, and the segment byte is read from the value itself.
int32_t ToptimizerAvr::LoadRampz(int32_t& position, TSymbol* s, TSymbol* value) {
  // Returns the number of instructions put in front of the one at `position` and moves `position`
  // along, so it still names the same instruction. Pointers that are not far code pointers need no
  // segment and give 0.
  if (s == nullptr || s->TypeCode != tcPointer || PointerKind(s) != pkFarCode) return 0;
  if (value == nullptr) value = s;
  const int32_t start = position;
  TinstMIR& at = *Instr(position);
  auto insert = [&](std::unique_ptr<TinstMIR> instr) {
    CopyPosition(*instr, at);
    Machine->Insert(position++, std::move(instr));
  };
  TSymbol* high = nullptr;
  if (s->PointsTo != nullptr) {
    // The segment of a known object: the code generator loads the third
    // byte of its address.
    auto address = NewAddressOf(s->PointsTo);
    TSymbol* r27 = address->Dest;
    r27->SetIntValue(kAddressByte2Only);
    SetBuiltinType(*r27, tcByte);
    r27->Size = 1;
    r27->Name = "R27";
    r27->AsmName = "R27";
    r27->Address = 27;
    r27->StorageClass = scNone;
    r27->Space = spRx;
    high = r27;
    insert(std::move(address));
  } else {
    // The third byte is named as a part of a register value, so a pointer that lives elsewhere is
    // first copied into a temporary.
    TSymbol* pointer = value;
    if (value->StorageClass != scTemporary && value->StorageClass != scResult &&
        value->StorageClass != scNumberedCopy) {
      auto load = NewCopyToTemporary(value);
      pointer = load->Dest;
      insert(std::move(load));
    }
    // A one-byte view at offset 2 of the pointer, low byte first: of the address 0x012345 it is
    // 0x01, the byte that RAMPZ needs.
    high = NewOwnedSymbol();
    high->SetKind(skVariable);
    SetBuiltinType(*high, tcWord);
    high->Size = 1;
    high->Offset = 2;
    high->Owner = pointer;
    high->Name = pointer->Name + "+2";
    high->AsmName = pointer->AsmName + "+2";
  }
  auto copy = std::make_unique<TinstMIR>();
  copy->Kind = ikAssign;
  copy->Operator = opCopy;
  copy->Dest = RampzSymbol;
  copy->Src1 = high;
  copy->Width = 0;
  insert(std::move(copy));
  return position - start;
}

// ---------------------------------------------------------------------------
// Bit operations

void ToptimizerAvr::RecognizeBitOperations() {
  // KnownTargets and TemporaryRecords run in parallel: entry k of one describes entry k of the
  // other. The pattern sought is t = x & m or t = x | m followed at once by x = t, where t has no
  // other use.
  for (size_t k = 0; k < KnownTargets.size() && k < TemporaryRecords.size(); ++k) {
    TSymbol* t = KnownTargets[k];
    const TTemporaryRecord& record = *TemporaryRecords[k];
    if (record.UseCount() != 1 || record.Definition < 0 || record.FirstUse() != record.Definition + 1) continue;
    TinstMIR& def = *Instr(record.Definition);
    if (def.Kind != ikAssign || (def.Operator != opAnd && def.Operator != opOr)) continue;
    if (IsKnownConstant(def.Src1)) SwapOperands(def);
    TSymbol* x = def.Src1;
    if (x == nullptr || !IsKnownConstant(def.Src2) || x->IsConstant() || x->Size <= 0 || x->Size > 4) continue;
    // The constant is cut to the width of x, as a negative value has set bits beyond it. Clearing
    // bit 2 of a byte may come as -5, which gives m = 0xFB; its complement within the byte is 4,
    // so n = 2.
    const uint64_t mask = x->Size >= 4 ? 0xFFFFFFFFull : ((uint64_t{1} << (8 * x->Size)) - 1);
    const uint64_t m = static_cast<uint64_t>(SymbolIntValue(def.Src2)) & mask;
    int n = -1;
    if (def.Operator == opOr) {
      n = PowerOfTwoExponent(static_cast<int64_t>(m));
      if (n < 1) continue;
    } else {
      n = PowerOfTwoExponent(static_cast<int64_t>(~m & mask));
      if (n < 0) continue;
    }
    TinstMIR& store = *Instr(record.FirstUse());
    // The result must go back into x itself, uncast; x = y & m is no update of a bit in place.
    if (store.Kind != ikAssign || store.Operator != opCopy || store.Src1 != t || store.Dest != x || store.Src1Cast != nullptr)
      continue;

    def.Kind = ikNop;
    TSymbol* bit = NewTempTI();
    bit->SetKind(skVariable);
    bit->SetTypeCode(tcSBit);
    bit->Size = 0;
    // The bit number splits into a byte and a position within it. Setting 0x0400 in a word gives n
    // = 10: byte 1, bit 2, and the name suffix "+1.b2".
    bit->BitPos = n % 8;
    bit->Offset = n / 8 + x->Offset;
    bit->StorageClass = scGlobal;
    bit->Owner = x;
    const std::string suffix = "+" + std::to_string(n / 8) + ".b" + std::to_string(n % 8);
    bit->Name = x->Name + suffix;
    bit->AsmName = x->AsmName + suffix;
    store.Dest = bit;
    store.Src1 = NewIntConstant(&store, def.Operator == opAnd ? 0 : 1);
    store.Operator = opCopy;
    store.OwnWidth = 1;
    store.Width = TypeIndexOf(tcSBit);
    return;
  }
}

// ---------------------------------------------------------------------------
// The Z register

void ToptimizerAvr::AddressTemporariesToZ() {
  // Loads whose value is used narrower need only that width.
  for (size_t k = 0; k < KnownTargets.size() && k < TemporaryRecords.size(); ++k) {
    TSymbol* t = KnownTargets[k];
    const TTemporaryRecord& record = *TemporaryRecords[k];
    if (t->StorageClass != scTemporary || record.UseCount() != 1 || record.Definition < 0) continue;
    TinstMIR& def = *Instr(record.Definition);
    const TinstMIR& use = *record.Uses.Instrs.front();
    if (def.Operator != opDeref || def.OwnWidth != 1) continue;
    if (use.Kind != ikAssign || use.Operator != opCopy || use.Src1 != t || use.Dest == nullptr ||
        use.Dest->Size >= t->Size)
      continue;
    // t keeps its size, and only the access is cut: a four-byte value loaded through a pointer and
    // copied into a byte gets AccessWidth 1.
    def.OwnWidth = 0;
    t->AccessWidth = use.Dest->Size;
  }

  if (FrameSizeOf(CurrentRoutine) >= kZFrameLimit) {
    FreeTemporaries();
    return;
  }

  // Nothing between the pointer's definition and its use may need Z or
  // call a library routine. An operand read through a pointer (a bit of an
  // element at a computed index, say, which stays a copy) is addressed
  // through Z as well.
  auto readsThroughPointer = [](const TSymbol* s) { return s != nullptr && s->Referent != nullptr; };
  // `derefAllowed` is true only for the use itself. Anything but an assignment ends the range,
  // labels and jumps included, so definition and use share one straight stretch.
  auto keepsZ = [&](const TinstMIR& instr, bool derefAllowed) {
    if (instr.Kind != ikAssign) return false;
    if (instr.Operator == opDeref && !derefAllowed) return false;
    if (IsLibraryOperation(instr)) return false;
    if (readsThroughPointer(instr.Src1) || readsThroughPointer(instr.Src2)) return false;
    return instr.Dest == nullptr || (instr.Dest->Referent == nullptr && !OccupiesZ(instr.Dest));
  };
  DeleteIndexes.clear();
  // A pointer placed in Z shows up through its definition: another candidate whose range contains
  // that definition then fails the OccupiesZ test in keepsZ.
  for (size_t k = KnownTargets.size(); k-- > 0;) {
    if (k >= TemporaryRecords.size()) continue;
    TSymbol* t = KnownTargets[k];
    const TTemporaryRecord& record = *TemporaryRecords[k];
    if (t->StorageClass != scTemporary || record.UseCount() != 1 || record.Definition < 0) continue;
    const int32_t d = record.Definition;
    const int32_t u = record.FirstUse();
    if (u <= d || t->Size > 2 || t->Size <= 0) continue;
    const TinstMIR& def = *Instr(d);
    const TinstMIR& use = *Instr(u);
    if (def.Operator == opDeref) continue;
    bool store = use.Kind == ikAssign && use.Operator == opCopy && use.Dest != nullptr && use.Dest->Referent == t &&
                 !PointsToConst(t);
    if (store) {
      // Only the instructions strictly between are tested, because the store writes through t and
      // would fail keepsZ by its own destination.
      for (int32_t i = d + 1; i < u && store; ++i) store = keepsZ(*Instr(i), false);
    }
    bool load = !store && use.Kind == ikAssign && use.Operator == opDeref && use.Src1 == t && !OccupiesZ(t);
    if (load) {
      for (int32_t i = d + 1; i <= u && load; ++i) load = keepsZ(*Instr(i), i == u);
    }
    if (store || load) PlaceInZ(t);
  }
  FreeTemporaries();
}

void ToptimizerAvr::PointerTemporariesToZ() {
  if (FrameSizeOf(CurrentRoutine) < kZFrameLimit) {
    const TSymbolList temporaries = KnownTargets;
    for (TSymbol* t : temporaries) {
      const TTemporaryRecord* record = RecordOf(t);
      if (record == nullptr || t->TypeCode != tcPointer || t->Size != 2 || t->StorageClass == scResult) continue;
      // With the use right behind the definition, no instruction in between can disturb Z, so the
      // range test of AddressTemporariesToZ is not needed.
      if (record->UseCount() != 1 || record->Definition < 0 || record->FirstUse() != record->Definition + 1) continue;
      const TinstMIR& use = *record->Uses.Instrs.front();
      if (use.Operator != opDeref && use.Kind != ikCall) continue;
      const TinstMIR& def = *Instr(record->Definition);
      const bool readsThroughPointer = (def.Src1 != nullptr && def.Src1->Referent != nullptr) ||
                                       (def.Src2 != nullptr && def.Src2->Referent != nullptr);
      if (def.Operator == opDeref || readsThroughPointer) continue;
      PlaceInZ(t);
      RemoveTemporary(t);
    }
    CompactTemporaries();
  }
  for (size_t k = 0; k < KnownTargets.size() && k < TemporaryRecords.size(); ++k) {
    const TTemporaryRecord& record = *TemporaryRecords[k];
    if (record.UseCount() != 1 || record.FirstUse() != record.Definition + 1) KnownTargets[k]->RegisterTemp = false;
  }
}

// ---------------------------------------------------------------------------
// Condition folding

void ToptimizerAvr::FoldConditions(TOptimRoutine& routine) {
  DeleteIndexes.clear();
  CollectTemporaries(routine);
  LibraryCallPositions.clear();
  // The second pass catches conditions that the first one uncovers. For t1 = a < b, t2 = not t1,
  // jump if t2: the first pass makes the jump test not t1, the second turns that into a >= b.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& block : routine.Blocks)
      if (block->Last >= 0 && block->Last < Machine->Count() && Instr(block->Last)->Kind == ikCondJump)
        FoldCompareIntoBranch(block->Last);
  // Deleting waits until both passes are over, as the jump positions and the recorded definitions
  // are indexes that would shift.
  DeleteCollected();
  FreeTemporaries();
}

void ToptimizerAvr::FoldCompareIntoBranch(int32_t ji) {
  TinstMIR& j = *Instr(ji);
  // A jump with an operator of this kind already carries its whole condition, with opXor marking
  // the jump taken when the tested bit is clear.
  auto takesOwnCondition = [](uint8_t op) { return IsCompareOperator(op) || op == opAnd || op == opXor; };
  TSymbol* t = j.Src1;
  if (j.Kind != ikCondJump || takesOwnCondition(j.Operator) || t == nullptr || t->Referent != nullptr) return;
  FoldConstantJump(ji);
  if (j.Kind != ikCondJump) return;

  TTemporaryRecord* record = nullptr;
  if (t->StorageClass == scTemporary) record = RecordOf(t);
  else if (t->StorageClass == scBitVariable) record = BitRecordOf(t);
  else return;
  if (record == nullptr) {
    MarkFailed("condition " + t->Name + " has no definition");
    return;
  }
  if (std::find(Redefinitions.begin(), Redefinitions.end(), t) != Redefinitions.end()) return;
  if (record->UseCount() != 1 || record->Definition < 0 || record->Definition >= ji) return;
  const int32_t di = record->Definition;
  TinstMIR& def = *Instr(di);
  if (def.Kind != ikAssign) return;
  // The operands must still hold their values at the jump: nothing in
  // between writes them, and no other path joins in between.
  for (int32_t k = di + 1; k < ji; ++k) {
    const TinstMIR& between = *Instr(k);
    if (between.Kind == ikLabel || between.Kind == ikCall || between.Kind == ikAsm) return;
    if (between.Kind != ikAssign || between.Dest == nullptr) continue;
    if (between.Dest->Referent != nullptr) return;
    for (const TSymbol* operand : {def.Src1, def.Src2})
      if (operand != nullptr && !operand->IsConstant() && SameRoot(between.Dest, OutermostOwner(operand))) return;
  }

  const uint8_t o = def.Operator;
  const int32_t width = InstrOperandWidth(def);
  const bool bitWidth = IsBitCode(static_cast<uint8_t>(TypeCodeFromIndex(width) & 0x7F));
  auto toggle = [&j] { j.Operator = j.Operator == opNot ? opCopy : opNot; };
  bool folded = false;
  if (IsCompareOperator(o)) {
    j.Operator = j.Operator == opNot ? NegatedComparison(o) : o;
    j.Src1 = def.Src1;
    j.Src2 = def.Src2;
    j.Src1Cast = def.Src1Cast;
    j.Src2Cast = def.Src2Cast;
    j.Dest = nullptr;
    j.Width = width;
    j.OwnWidth = 1;
    if (bitWidth) {
      if (IsKnownConstant(j.Src1)) SwapOperands(j);
      if (IsKnownConstant(j.Src2) && (j.Operator == opEqual || j.Operator == opNotEqual)) {
        const int64_t value = SymbolIntValue(j.Src2);
        if (value == 1 || value == 0) {
          const bool equal = j.Operator == opEqual;
          // For bits, b == 1 and b != 0 become a jump on b, b == 0 and b != 1 a jump on not b.
          // With b != 0 both sides of this test are false, which gives opCopy.
          j.Operator = (value == 1) == equal ? opCopy : opNot;
          j.Src2 = nullptr;
          j.Src2Cast = nullptr;
        }
      }
    }
    folded = true;
  } else if (o == opNot) {
    toggle();
    j.Src1 = def.Src1;
    j.Src1Cast = def.Src1Cast;
    folded = true;
  } else if (bitWidth && (o == opAnd || o == opOr || o == opXor) &&
             (IsKnownConstant(def.Src1) || IsKnownConstant(def.Src2))) {
    if (IsKnownConstant(def.Src1)) SwapOperands(def);
    const int64_t value = SymbolIntValue(def.Src2);
    // Only constants that leave the bit or its complement fold: b & 1, b | 0 and b ^ 0 are b, and
    // b ^ 1 is not b. The constant results b & 0 and b | 1 are not folded here.
    if (value == 1 && (o == opAnd || o == opXor)) {
      if (o == opXor) toggle();
      folded = true;
    } else if (value == 0 && (o == opOr || o == opXor)) {
      folded = true;
    }
    if (folded) {
      j.Src1 = def.Src1;
      j.Src1Cast = def.Src1Cast;
    }
  } else if (o == opAnd && (IsKnownConstant(def.Src1) || IsKnownConstant(def.Src2))) {
    if (IsKnownConstant(def.Src1)) SwapOperands(def);
    const int64_t value = SymbolIntValue(def.Src2);
    const int32_t size = def.Src1 != nullptr ? def.Src1->Size : 0;
    const int n = PowerOfTwoExponent(value);
    // A test of a single bit moves into the jump if the bit lies within the operand. For a byte,
    // mask 0x10 gives n = 4 and folds; mask 0x100 gives n = 8 and does not.
    if (n >= 0 && size > 0 && n < 8 * size) {
      j.Operator = j.Operator == opNot ? opXor : opAnd;
      j.Src1 = def.Src1;
      j.Src2 = def.Src2;
      j.Src1Cast = def.Src1Cast;
      j.Src2Cast = def.Src2Cast;
      j.Dest = def.Dest;
      j.Width = width;
      j.OwnWidth = 1;
      folded = true;
    }
  } else if (def.Dest != nullptr && def.Dest->Size == 1 &&
             (def.Dest->TypeCode == tcByte || def.Dest->TypeCode == tcShort) &&
             (o == opAdd || o == opSub || o == opAnd || o == opOr || o == opXor)) {
    // The arithmetic is not folded away; its instruction is marked instead, as byte arithmetic on
    // the AVR sets the zero flag itself.
    def.FlagsTestedDest = def.Dest;
  }

  if (folded) {
    DeleteIndexes.push_back(di);
    // The operands are now read by the jump.
    for (TSymbol* operand : {j.Src1, j.Src2}) {
      TTemporaryRecord* r = operand == nullptr ? nullptr
                            : operand->StorageClass == scBitVariable ? BitRecordOf(operand)
                                                                     : RecordOf(operand);
      if (r == nullptr) continue;
      for (size_t u = 0; u < r->Uses.Instrs.size(); ++u) {
        // Uses.Instrs and Uses.Values match by index. Without moving them to the jump, the second
        // pass would see the operand's use at a definition that is about to be deleted.
        if (r->Uses.Instrs[u] != &def) continue;
        r->Uses.Instrs[u] = &j;
        r->Uses.Values[u] = ji;
      }
    }
    RemoveTemporary(t);
  }
  if (!takesOwnCondition(j.Operator) && (j.Src1 == nullptr || j.Src1->Referent == nullptr)) FoldConstantJump(ji);
}

}  // namespace qb
