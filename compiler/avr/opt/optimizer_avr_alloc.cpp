// Temporaries of the AVR optimizer before they get registers: live ranges,
// interference, coalescing of copies into the defining instruction and
// splitting of temporaries whose lives cross a library or routine call.
//
// Live ranges are index intervals [start, end] of the routine's
// instructions. A temporary lives from its definition to its last use; a
// value that is still needed at the end of a block (a temporary computed
// before a loop and read inside it) lives to the end of that block too, and
// a later redefinition keeps it alive up to there. Two temporaries interfere
// when their intervals overlap. The interference lists are built with one
// sweep over the temporaries in order of definition, so that a routine with
// thousands of short-lived temporaries costs little more than its size.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

namespace {

bool IsTemporaryOrVersion(const TSymbol* s) {
  return IsTemporaryClass(s) || (s != nullptr && s->StorageClass == scNumberedCopy);
}

bool IsSubDivMod(uint8_t op) { return op == opSub || op == opDiv || op == opMod; }

// An operation that a library routine carries out, by its operator alone:
// the interference rule at a last use treats these as calls.
bool IsLibraryOperator(const TinstMIR& instr) {
  switch (instr.Operator) {
    case opMul:
    case opDiv:
    case opMod:
    case opTypeCast:
      return true;
    case opCopy:
      return false;
    default:
      return IsFloatCode(static_cast<uint8_t>(TypeCodeFromIndex(InstrOperandWidth(instr)) & 0x7F));
  }
}

// s is a part of temporary t at a byte offset other than 0.
bool IsUpperPartOf(const TSymbol* s, const TSymbol* t) {
  if (s == nullptr || s == t || s->Owner == nullptr) return false;
  if (OutermostOwner(s) != t) return false;
  return s->Offset != 0 || t->Offset != 0;
}

// `offeredOnce`: the caller offers each temporary at most once per list, so
// the search for it is left out (a temporary live across thousands of
// others would make it quadratic).
void AddInterference(TSymbolList& list, TSymbol* b, bool offeredOnce) {
  if (!offeredOnce && std::find(list.begin() + 1, list.end(), b) != list.end()) return;
  // Routine results come first, right after the temporary itself.
  if (b->StorageClass == scResult) list.insert(list.begin() + 1, b);
  else list.push_back(b);
}

}  // namespace

// ---------------------------------------------------------------------------
// Live ranges

TOptimRoutine* ToptimizerAvr::AllocationRoutine() {
  if (allocRoutine_ != nullptr) return allocRoutine_;
  for (auto& routine : Routines)
    if (routine->RoutineSymbol == CurrentRoutine) return routine.get();
  return Routines.empty() ? nullptr : Routines.front().get();
}

ToptimizerAvr::TLiveRange ToptimizerAvr::LiveRangeOf(const TSymbol* t, const TTemporaryRecord& record) const {
  auto found = liveRanges_.find(t);
  if (found != liveRanges_.end()) return found->second;
  return TLiveRange{record.Definition, std::max(record.Definition, record.LastUse())};
}

void ToptimizerAvr::ComputeLiveRanges() {
  ComputeOwnLiveRanges();
  StretchAggregatesOverAddresses();
}

// A member of a call's result object is read through an address taken
// right after the call (the object's own last mention); the read itself may
// come much later in the expression, after other calls and library
// operations. The object's slot must stay its own until then: every
// temporary that carries its address (copied, offset or cast on the way)
// stretches the object's range to its own end, and so does an address
// already placed in Z, up to the read through it.
void ToptimizerAvr::StretchAggregatesOverAddresses() {
  TOptimRoutine* routine = AllocationRoutine();
  if (routine == nullptr || routine->BeginIndex < 0 || routine->EndIndex >= Machine->Count()) return;
  std::unordered_map<const TSymbol*, const TSymbol*> objectOf;  // carrier -> object
  std::unordered_map<const TSymbol*, int32_t> inZ;              // an address in Z -> its last read
  auto isZ = [](const TSymbol* s) { return s->Space == spRx && s->Address == kZRegister && s->Owner == nullptr; };
  auto carried = [&](const TSymbol* s) -> const TSymbol* {
    if (s == nullptr || s->Referent != nullptr) return nullptr;
    auto found = objectOf.find(s);
    if (found == objectOf.end() && s->Owner != nullptr) found = objectOf.find(OutermostOwner(s));
    return found == objectOf.end() ? nullptr : found->second;
  };
  for (int32_t i = routine->BeginIndex + 1; i < routine->EndIndex; ++i) {
    const TinstMIR& instr = *Instr(i);
    for (const TSymbol* s : {instr.Src1, instr.Src2, instr.Pointee, instr.Dest}) {
      if (s == nullptr) continue;
      if (auto z = inZ.find(s); z != inZ.end() && s != instr.Dest) z->second = i;
      if (auto z = inZ.find(s->Referent); s->Referent != nullptr && z != inZ.end()) z->second = i;
    }
    if (instr.Kind != ikAssign || instr.Dest == nullptr || instr.Dest->Referent != nullptr) continue;
    // A part of a temporary written carries for the whole temporary.
    const TSymbol* dest = liveRanges_.count(instr.Dest) ? instr.Dest : OutermostOwner(instr.Dest);
    const bool z = isZ(instr.Dest);
    if (z) dest = instr.Dest;
    else if (!liveRanges_.count(dest)) continue;
    const TSymbol* object = nullptr;
    if (instr.Operator == opAddressOf) {
      const TSymbol* root = OutermostOwner(instr.Src1);
      if (root != nullptr && root != dest && IsAggregate(root) && liveRanges_.count(root)) object = root;
    } else if (instr.Operator != opDeref) {
      object = carried(instr.Src1);
      if (object == nullptr && IsBinaryOperator(instr.Operator)) object = carried(instr.Src2);
    }
    if (object == nullptr) continue;
    objectOf[dest] = object;
    if (z) inZ[dest] = i;
  }
  for (const auto& [carrier, object] : objectOf) {
    TLiveRange& range = liveRanges_[object];
    auto z = inZ.find(carrier);
    range.End = std::max(range.End, z != inZ.end() ? z->second : liveRanges_[carrier].End);
  }
}

void ToptimizerAvr::ComputeOwnLiveRanges() {
  liveRanges_.clear();
  redefined_.clear();
  struct TEntry {
    TSymbol* Symbol;
    const TTemporaryRecord* Record;
  };
  std::vector<TEntry> entries;
  for (size_t k = 0; k < KnownTargets.size() && k < TemporaryRecords.size(); ++k)
    entries.push_back({KnownTargets[k], TemporaryRecords[k].get()});
  for (size_t k = 0; k < BitTemporaries.size() && k < BitTemporaryRecords.size(); ++k)
    entries.push_back({BitTemporaries[k], static_cast<const TTemporaryRecord*>(BitTemporaryRecords[k].get())});

  // Definitions of each symbol: the recorded one, the redefinitions and the
  // superseded definitions still waiting in the deletion list. Only the
  // symbols whose values cross blocks need them listed (below); the others
  // are noted here in order.
  std::vector<std::pair<const TSymbol*, int32_t>> otherDefinitions;
  std::unordered_map<const TSymbol*, int32_t> recordedDefinition;
  liveRanges_.reserve(entries.size());
  recordedDefinition.reserve(entries.size());
  for (const TEntry& e : entries) {
    int32_t last = e.Record->Definition;
    for (int32_t use : e.Record->Uses.Values) last = std::max(last, use);
    liveRanges_[e.Symbol] = TLiveRange{e.Record->Definition, last};
    recordedDefinition.emplace(e.Symbol, e.Record->Definition);
  }
  for (size_t k = 0; k < Redefinitions.size() && k < RedefinitionIndexes.size(); ++k) {
    auto found = liveRanges_.find(Redefinitions[k]);
    if (found == liveRanges_.end()) continue;
    const int32_t at = std::abs(RedefinitionIndexes[k]);
    found->second.Start = std::min(found->second.Start, at);
    found->second.End = std::max(found->second.End, at);
    otherDefinitions.emplace_back(Redefinitions[k], at);
  }
  // Any other write of a recorded temporary in the routine (a result
  // written again by an ordinary operation) also bounds its range.
  if (TOptimRoutine* r = AllocationRoutine(); r != nullptr && r->BeginIndex >= 0 && r->EndIndex < Machine->Count()) {
    for (int32_t i = r->BeginIndex + 1; i < r->EndIndex; ++i) {
      const TinstMIR& instr = *Instr(i);
      if (instr.Kind != ikAssign || instr.Dest == nullptr) continue;
      auto found = liveRanges_.find(instr.Dest);
      if (found == liveRanges_.end()) continue;
      found->second.Start = std::min(found->second.Start, i);
      found->second.End = std::max(found->second.End, i);
      otherDefinitions.emplace_back(instr.Dest, i);
      const auto recorded = recordedDefinition.find(instr.Dest);
      if (recorded != recordedDefinition.end() && recorded->second != i) ++redefined_[instr.Dest];
    }
  }
  for (int32_t at : DeleteIndexes) {
    if (at < 0 || at >= Machine->Count()) continue;
    auto found = liveRanges_.find(Instr(at)->Dest);
    if (found != liveRanges_.end()) found->second.Start = std::min(found->second.Start, at);
  }

  // Values needed across block boundaries: a backward data-flow walk over
  // the blocks for the symbols used outside the block of their definition.
  TOptimRoutine* routine = AllocationRoutine();
  if (routine == nullptr || routine->Blocks.empty() || routine->BeginIndex < 0 ||
      routine->EndIndex < routine->BeginIndex || routine->EndIndex >= Machine->Count())
    return;
  const int32_t begin = routine->BeginIndex;
  const int32_t nb = routine->BlockCount();
  std::vector<int32_t> blockOf(static_cast<size_t>(routine->EndIndex - begin + 1), -1);
  auto blockAt = [&](int32_t index) {
    const int32_t k = index - begin;
    return k >= 0 && static_cast<size_t>(k) < blockOf.size() ? blockOf[static_cast<size_t>(k)] : -1;
  };
  std::unordered_map<int32_t, int32_t> labelBlock;
  for (int32_t b = 0; b < nb; ++b) {
    const TBasicBlock& block = *routine->Block(b);
    for (int32_t i = block.First; i <= block.Last; ++i)
      if (i - begin >= 0 && static_cast<size_t>(i - begin) < blockOf.size()) blockOf[static_cast<size_t>(i - begin)] = b;
    const TinstMIR& first = *Instr(block.First);
    if (first.Kind == ikLabel) labelBlock.emplace(first.Target, b);
  }

  std::vector<const TEntry*> global;
  for (const TEntry& e : entries) {
    const int32_t home = blockAt(e.Record->Definition);
    bool crosses = false;
    for (int32_t use : e.Record->Uses.Values)
      if (blockAt(use) != home) crosses = true;
    if (crosses) global.push_back(&e);
  }
  if (global.empty()) return;
  std::unordered_map<const TSymbol*, std::vector<int32_t>> definitions;
  definitions.reserve(global.size());
  for (const TEntry* e : global) definitions[e->Symbol].push_back(e->Record->Definition);
  for (const auto& [symbol, at] : otherDefinitions)
    if (auto found = definitions.find(symbol); found != definitions.end()) found->second.push_back(at);

  std::vector<std::vector<int32_t>> succs(static_cast<size_t>(nb));
  for (int32_t b = 0; b < nb; ++b) {
    const TinstMIR& last = *Instr(routine->Block(b)->Last);
    if (last.Kind == ikGoto || last.Kind == ikCondJump) {
      auto target = labelBlock.find(last.Target);
      if (target != labelBlock.end()) succs[static_cast<size_t>(b)].push_back(target->second);
    }
    if (last.Kind != ikGoto && last.Kind != ikReturn && b + 1 < nb) succs[static_cast<size_t>(b)].push_back(b + 1);
  }

  const size_t words = (global.size() + 63) / 64;
  auto bits = [&](std::vector<uint64_t>& set, int32_t b) { return set.data() + static_cast<size_t>(b) * words; };
  std::vector<uint64_t> gen(words * static_cast<size_t>(nb), 0), kill(gen), in(gen), out(gen);
  for (size_t g = 0; g < global.size(); ++g) {
    const uint64_t bit = uint64_t{1} << (g % 64);
    const size_t word = g / 64;
    // First definition per block.
    std::unordered_map<int32_t, int32_t> firstDef;
    for (int32_t at : definitions[global[g]->Symbol]) {
      const int32_t b = blockAt(at);
      if (b < 0) continue;
      auto found = firstDef.find(b);
      if (found == firstDef.end() || at < found->second) firstDef[b] = at;
      bits(kill, b)[word] |= bit;
    }
    for (int32_t use : global[g]->Record->Uses.Values) {
      const int32_t b = blockAt(use);
      if (b < 0) continue;
      auto found = firstDef.find(b);
      if (found == firstDef.end() || found->second >= use) bits(gen, b)[word] |= bit;
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t b = nb - 1; b >= 0; --b) {
      uint64_t* o = bits(out, b);
      for (int32_t s : succs[static_cast<size_t>(b)]) {
        const uint64_t* si = bits(in, s);
        for (size_t w = 0; w < words; ++w) o[w] |= si[w];
      }
      uint64_t* i = bits(in, b);
      const uint64_t* gb = bits(gen, b);
      const uint64_t* kb = bits(kill, b);
      for (size_t w = 0; w < words; ++w) {
        const uint64_t value = gb[w] | (o[w] & ~kb[w]);
        if (value != i[w]) {
          i[w] = value;
          changed = true;
        }
      }
    }
  }
  for (int32_t b = 0; b < nb; ++b) {
    const uint64_t* o = bits(out, b);
    for (size_t g = 0; g < global.size(); ++g) {
      if ((o[g / 64] >> (g % 64) & 1) == 0) continue;
      TLiveRange& range = liveRanges_[global[g]->Symbol];
      range.End = std::max(range.End, routine->Block(b)->Last);
    }
  }
}

// ---------------------------------------------------------------------------
// Interference

void ToptimizerAvr::BuildInterferenceLists(const TSymbolList& temps, bool bits,
                                           std::vector<TSymbolList>& lists,
                                           std::vector<std::vector<int32_t>>& neighbours) {
  const size_t n = temps.size();
  lists.assign(n, TSymbolList());
  neighbours.assign(n, std::vector<int32_t>());
  std::vector<TLiveRange> ranges(n);
  std::vector<const TTemporaryRecord*> records(n, nullptr);
  for (size_t k = 0; k < n; ++k) {
    records[k] = bits ? BitRecordOf(temps[k]) : RecordOf(temps[k]);
    if (records[k] != nullptr) ranges[k] = LiveRangeOf(temps[k], *records[k]);
    lists[k].push_back(temps[k]);
  }
  // Smallest start from each position on: the sweep for a stops as soon as
  // no later temporary can start inside a's range.
  // Each b is offered to a's list once, unless a temporary stands twice in
  // the list of temporaries.
  std::unordered_set<const TSymbol*> distinct(temps.begin(), temps.end());
  const bool offeredOnce = distinct.size() == n;
  std::vector<int32_t> minStart(n + 1, INT32_MAX);
  for (size_t k = n; k-- > 0;)
    minStart[k] = std::min(minStart[k + 1], records[k] != nullptr ? ranges[k].Start : INT32_MAX);

  for (size_t a = 0; a < n; ++a) {
    // A temporary without uses still occupies its register over its range
    // when it is written more than once.
    const TTemporaryRecord* ra = records[a];
    if (ra == nullptr) continue;
    const int32_t end = ranges[a].End;
    const int32_t lastUse = ra->LastUse();
    for (size_t b = a + 1; b < n && minStart[b] <= end; ++b) {
      const TTemporaryRecord* rb = records[b];
      if (rb == nullptr) continue;
      const int32_t start = ranges[b].Start;
      bool interferes = start < end;
      if (!interferes && start == end && end == lastUse && rb->HasUses() && end >= 0 && end < Machine->Count()) {
        // b is written by the instruction that reads a for the last time.
        const TinstMIR& at = *Instr(end);
        if (bits) {
          interferes = at.Kind == ikCondJump;
        } else if (!IsLibraryOperator(at)) {
          interferes = (at.Operator == opAddressOf && IsAggregate(temps[a])) ||
                       IsUpperPartOf(at.Src1, temps[a]) ||
                       (IsBinaryOperator(at.Operator) && IsUpperPartOf(at.Src2, temps[a]));
        }
      }
      if (!interferes) continue;
      AddInterference(lists[a], temps[b], offeredOnce);
      neighbours[a].push_back(static_cast<int32_t>(b));
      neighbours[b].push_back(static_cast<int32_t>(a));
    }
  }
}

void ToptimizerAvr::BuildInterference() {
  PointerTemporariesToZ();
  resultCopyPositions_.assign(KnownTargets.size(), 0);

  // Temporaries marked by the splitting pass go to the frame.
  FrameOperands.clear();
  for (size_t k = 0; k < Redefinitions.size() && k < RedefinitionIndexes.size(); ++k) {
    if (RedefinitionIndexes[k] >= 0) continue;
    RedefinitionIndexes[k] = -RedefinitionIndexes[k];
    const int32_t at = TemporaryIndex(Redefinitions[k]);
    if (at < 0) continue;
    resultCopyPositions_[static_cast<size_t>(at)] = -1;
    Redefinitions[k]->StorageClass = scLocal;
    Redefinitions[k]->Linkage = lkLocal;
  }

  ComputeLiveRanges();
  BuildInterferenceLists(KnownTargets, false, InterferenceLists, neighbours_);

  // Temporaries alive across a call live in the frame; a routine result
  // among them is copied out of R16 right after its definition.
  std::vector<int32_t> calls = LibraryCallPositions;
  std::sort(calls.begin(), calls.end());
  auto crossesCall = [&calls](const TLiveRange& range) {
    auto p = std::upper_bound(calls.begin(), calls.end(), range.Start);
    return p != calls.end() && *p < range.End;
  };
  for (size_t k = 0; k < KnownTargets.size(); ++k) {
    TSymbol* t = KnownTargets[k];
    const TTemporaryRecord& record = *TemporaryRecords[k];
    if (!record.HasUses() || t->StorageClass == scLocal) continue;
    if (!crossesCall(LiveRangeOf(t, record))) continue;
    resultCopyPositions_[k] = t->StorageClass == scResult ? record.Definition + 1 : -1;
    t->StorageClass = scLocal;
    t->Linkage = lkLocal;
  }

  // Operands of library operations.
  for (int32_t p : LibraryCallPositions) {
    if (p < 0 || p >= Machine->Count()) continue;
    TinstMIR& instr = *Instr(p);
    if (instr.Kind == ikCall || !IsBinaryOperator(instr.Operator)) continue;
    if (IsSubDivMod(instr.Operator)) {
      TSymbol* second = instr.Src2;
      if (second != nullptr && second->StorageClass == scResult && IsTemporaryOrVersion(instr.Src1)) {
        const int32_t at = TemporaryIndex(second);
        if (at >= 0) resultCopyPositions_[static_cast<size_t>(at)] = TemporaryRecords[static_cast<size_t>(at)]->Definition + 1;
        second->StorageClass = scLocal;
        if (CurrentRoutine != nullptr && CurrentRoutine->Routine) second->Space = CurrentRoutine->Routine->FrameSpace;
        second->Linkage = lkLocal;
        if (std::find(FrameOperands.begin(), FrameOperands.end(), second) == FrameOperands.end())
          FrameOperands.push_back(second);
      } else if (second != nullptr && second->StorageClass == scTemporary) {
        second->RegisterHint = 4;
      }
    } else {
      if (instr.Src1 != nullptr && instr.Src1->StorageClass == scTemporary) instr.Src1->RegisterHint = 3;
      if (instr.Src2 != nullptr && instr.Src2->StorageClass == scTemporary) instr.Src2->RegisterHint = 3;
    }
  }
  // The bit pass needs the call positions as well.
  callPositions_ = std::move(calls);
  LibraryCallPositions.clear();
}

void ToptimizerAvr::BuildBitInterference() {
  if (liveRanges_.empty()) ComputeLiveRanges();
  BuildInterferenceLists(BitTemporaries, true, BitInterferenceLists, bitNeighbours_);
  std::vector<int32_t> calls = callPositions_;
  for (int32_t p : LibraryCallPositions) calls.push_back(p);
  std::sort(calls.begin(), calls.end());
  for (size_t k = 0; k < BitTemporaries.size() && k < BitTemporaryRecords.size(); ++k) {
    TSymbol* t = BitTemporaries[k];
    const auto& record = static_cast<const TTemporaryRecord&>(*BitTemporaryRecords[k]);
    if (!record.HasUses()) continue;
    const TLiveRange range = LiveRangeOf(t, record);
    auto p = std::upper_bound(calls.begin(), calls.end(), range.Start);
    if (p == calls.end() || *p >= range.End) continue;
    t->StorageClass = scLocal;
    t->Linkage = lkLocal;
  }
}

// ---------------------------------------------------------------------------
// Coalescing

namespace {

// Restores a member on every exit of a scope.
template <class T>
class TScopedValue {
 public:
  TScopedValue(T& field, T value) : field_(field), saved_(field) { field_ = value; }
  ~TScopedValue() { field_ = saved_; }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& field_;
  T saved_;
};

}  // namespace

void ToptimizerAvr::CoalesceAndSweep(TOptimRoutine& routine) {
  TScopedValue<TOptimRoutine*> scope(allocRoutine_, &routine);
  CollectTemporaries(routine);
  CoalesceBitCopies(false);
  CoalesceCopies(false);
  DeleteInstructions(DeleteIndexes);
  DeleteIndexes.clear();
  FreeTemporaries();
  liveRanges_.clear();
}

bool ToptimizerAvr::IsCoalesceTarget(const TinstMIR& c, bool again) const {
  const TSymbol* d = c.Dest;
  const TSymbol* t = c.Src1;
  if (c.Kind != ikAssign || d == nullptr || t == nullptr) return false;
  if (d->Referent != nullptr || IsTemporaryClass(d) || d->StorageClass == scBitVariable) return false;
  const TSymbol* outer = OutermostOwner(d);
  bool inRegisters = d->Space == spRx || (outer != nullptr && outer->Space == spRx);
  if (!inRegisters && outer != nullptr && outer->Address != kNoAddress && outer->Space != spIo) {
    const int64_t address = static_cast<int64_t>(outer->Address) + (outer != d ? d->Offset : 0);
    inRegisters = address >= 16 && address <= 31;
  }
  if (!inRegisters) return false;
  if (d->Owner != nullptr && (d->Owner->TypeCode == tcUnion || d->Owner->TypeCode == tcRecord)) return false;
  if (d->StorageClass == scParameter && d->Space == spRx) return false;
  if (t->StorageClass != scTemporary || IsVolatile(t)) return false;
  if (c.Operator != opCopy && IsVolatile(d)) return false;
  if (c.Operator == opSetBit || c.Operator == opPush) return false;
  if (again && (HasUnionOwner(d->Owner) || HasRecordOwner(d->Owner))) return false;
  return true;
}

void ToptimizerAvr::CoalesceCopies(bool again) {
  TOptimRoutine* routine = AllocationRoutine();
  if (routine == nullptr || routine->BeginIndex < 0 || routine->EndIndex <= routine->BeginIndex) return;
  for (int round = 0; round < 64; ++round) {
    ComputeLiveRanges();
    std::vector<int32_t> candidates;
    for (int32_t i = routine->EndIndex - 1; i > routine->BeginIndex; --i)
      if (IsCoalesceTarget(*Instr(i), again)) candidates.push_back(i);
    bool repeat = false;
    for (int32_t c : candidates) {
      TinstMIR& copy = *Instr(c);
      if (copy.Operator == opDeref || copy.Operator == opAddressOf) continue;
      if (!IsCoalesceTarget(copy, again)) continue;
      TSymbol* d = copy.Dest;
      TSymbol* t = copy.Src1;
      TTemporaryRecord* record = RecordOf(t);
      if (record == nullptr || record->Definition < 0 || record->Definition >= c) continue;
      TinstMIR& def = *Instr(record->Definition);
      if (def.Kind != ikAssign || def.Dest != t) continue;
      if (again && def.Operator == opDeref) continue;

      bool wider = d->Size > t->Size;
      int32_t until = c;
      if (d->Size < t->Size) {
        if (def.OwnWidth != 0 || t->AccessWidth != d->Size) continue;
        bool usesFit = true;
        for (TinstMIR* use : record->Uses.Instrs)
          if (use->Operator != opCopy && use->OwnWidth != 0) usesFit = false;
        if (!usesFit) continue;
        until = record->LastUse();
      }
      if (until != LiveRangeOf(t, *record).End || until != record->LastUse()) continue;
      // The copy must not read its own destination through another operand.
      if (InstrReads(copy, d)) continue;
      bool blocked = false;
      for (int32_t k = record->Definition + 1; k < until && !blocked; ++k) {
        if (k == c) continue;
        const TinstMIR& between = *Instr(k);
        // A call, a library routine or inline assembly may change a register
        // variable.
        blocked = InstrTouches(k, t) || InstrTouches(k, d) || between.Kind == ikCall || between.Kind == ikAsm ||
                  (between.Kind == ikAssign && IsLibraryOperation(between)) ||
                  between.Kind == ikLabel || between.Kind == ikGoto || between.Kind == ikCondJump ||
                  between.Kind == ikReturn;
      }
      if (blocked) continue;
      const uint8_t width = static_cast<uint8_t>(TypeCodeFromIndex(InstrOperandWidth(def)) & 0x7F);
      if (def.Operator == opSub && (width == tcLongWord || width == tcLongInt) && def.Src2 == d) continue;
      if ((d->Qualifier == qfVolatile || d->Qualifier == qfConstVolatile) &&
          (def.Operator == opShl || def.Operator == opShr))
        continue;
      if (def.Operator == opSub && d->Owner != nullptr && d->Owner->TypeCode == tcUnion) continue;

      // Merge: the definition writes d, every use of t reads d.
      d->AccessWidth = t->AccessWidth;
      def.Dest = d;
      for (TinstMIR* use : record->Uses.Instrs) {
        if (use->Src1 == t) {
          use->Src1 = d;
          if (wider && use->Src1Cast == nullptr) use->Src1Cast = t;
        }
        if (IsBinaryOperator(use->Operator) && use->Src2 == t) {
          use->Src2 = d;
          if (wider && use->Src2Cast == nullptr) use->Src2Cast = t;
        }
      }
      if (IsTemporaryClass(def.Src1)) repeat = true;
    }
    if (!repeat) return;
    again = true;
  }
}

void ToptimizerAvr::CoalesceBitCopies(bool again) {
  // A copy that reads its own destination is never merged, so the repeated
  // pass needs no stricter test than the first.
  static_cast<void>(again);
  TOptimRoutine* routine = AllocationRoutine();
  if (routine == nullptr || routine->BeginIndex < 0 || routine->EndIndex <= routine->BeginIndex) return;
  for (int round = 0; round < 1000; ++round) {
    // Only bit temporaries' ranges are read here: no result object's range
    // needs stretching over the addresses taken of it.
    ComputeOwnLiveRanges();
    bool restart = false;
    for (int32_t c = routine->EndIndex - 1; c > routine->BeginIndex && !restart; --c) {
      TinstMIR& copy = *Instr(c);
      TSymbol* d = copy.Dest;
      TSymbol* t = copy.Src1;
      if (copy.Kind != ikAssign || d == nullptr || t == nullptr || copy.Operator == opDeref) continue;
      if (d->Size != 0 || IsTemporaryClass(d) || d->StorageClass == scBitVariable || d->Referent != nullptr) continue;
      if (t->StorageClass != scBitVariable || IsVolatile(t)) continue;
      TTemporaryRecord* record = BitRecordOf(t);
      if (record == nullptr || record->Definition < 0 || record->Definition >= c) continue;
      TinstMIR& def = *Instr(record->Definition);
      if (def.Kind != ikAssign || def.Dest != t) continue;
      if (record->LastUse() != c || LiveRangeOf(t, *record).End != c) continue;
      if (InstrReads(copy, d)) continue;
      bool blocked = false;
      for (int32_t k = record->Definition + 1; k < c && !blocked; ++k) {
        const TinstMIR& between = *Instr(k);
        blocked = InstrTouches(k, t) || InstrTouches(k, d) || between.Kind == ikCall || between.Kind == ikAsm ||
                  (between.Kind == ikAssign && IsLibraryOperation(between)) || between.Kind == ikLabel ||
                  between.Kind == ikGoto || between.Kind == ikCondJump || between.Kind == ikReturn;
      }
      if (blocked) continue;
      def.Dest = d;
      for (TinstMIR* use : record->Uses.Instrs) {
        if (use->Src1 == t) use->Src1 = d;
        if (IsBinaryOperator(use->Operator) && use->Src2 == t) use->Src2 = d;
      }
      const bool readsBit = (def.Src1 != nullptr && def.Src1->StorageClass == scBitVariable) ||
                            (IsBinaryOperator(def.Operator) && def.Src2 != nullptr &&
                             def.Src2->StorageClass == scBitVariable);
      if (readsBit) restart = true;
    }
    if (!restart) return;
  }
}

// ---------------------------------------------------------------------------
// Splitting around calls

void ToptimizerAvr::SplitAroundLibraryCalls(TOptimRoutine*& routine, int32_t index) {
  RefreshRoutine(routine, index);
  {
    TScopedValue<TOptimRoutine*> scope(allocRoutine_, routine);
    CollectTemporaries(*routine);
    // Without a library call there is nothing to split around: the
    // temporaries and the live ranges need not be worked out twice more.
    if (LibraryCallPositions.empty()) {
      FreeTemporaries();
      liveRanges_.clear();
      return;
    }
    SplitTemporaries(*routine);
    FreeTemporaries();
  }
  RefreshRoutine(routine, index);
  {
    TScopedValue<TOptimRoutine*> scope(allocRoutine_, routine);
    CollectTemporaries(*routine);
    ComputeLiveRanges();
    TSortedInsertList insertions;
    SplitList(BitTemporaries, true, insertions);
    insertions.InsertIntoMachine(*Machine);
    FreeTemporaries();
  }
  liveRanges_.clear();
}

void ToptimizerAvr::SplitTemporaries(TOptimRoutine& routine) {
  TScopedValue<TOptimRoutine*> scope(allocRoutine_, &routine);
  ComputeLiveRanges();
  TSortedInsertList insertions;
  SplitList(KnownTargets, false, insertions);
  insertions.InsertIntoMachine(*Machine);
}

void ToptimizerAvr::SplitList(TSymbolList& temps, bool bits, TSortedInsertList& insertions) {
  std::vector<int32_t> calls = LibraryCallPositions;
  std::sort(calls.begin(), calls.end());
  if (calls.empty()) return;
  // A reload serves the uses after it only within its block: beyond a
  // label, paths that never passed it join.
  std::vector<int32_t> labels;
  if (TOptimRoutine* routine = AllocationRoutine(); routine != nullptr && routine->BeginIndex >= 0)
    for (int32_t i = routine->BeginIndex; i <= routine->EndIndex && i < Machine->Count(); ++i)
      if (Instr(i)->Kind == ikLabel) labels.push_back(i);
  auto labelBetween = [&labels](int32_t after, int32_t upTo) {
    auto l = std::upper_bound(labels.begin(), labels.end(), after);
    return l != labels.end() && *l <= upTo;
  };
  const TSymbolList snapshot = temps;  // replacing operands does not change the lists
  for (TSymbol* t : snapshot) {
    TTemporaryRecord* record = bits ? BitRecordOf(t) : RecordOf(t);
    if (record == nullptr || !record->HasUses() || IsAggregate(t)) continue;
    const int32_t definition = record->Definition;
    const TLiveRange range = LiveRangeOf(t, *record);
    auto first = std::upper_bound(calls.begin(), calls.end(), definition);
    if (first == calls.end() || *first >= range.End) continue;

    // A redefined temporary is not split: it goes to the frame.
    bool redefined = redefined_.count(t) != 0;
    for (size_t k = 0; k < Redefinitions.size() && k < RedefinitionIndexes.size(); ++k) {
      if (Redefinitions[k] != t) continue;
      if (!redefined && RedefinitionIndexes[k] > 0) RedefinitionIndexes[k] = -RedefinitionIndexes[k];
      redefined = true;
    }
    if (redefined) continue;
    if (definition < 0 || definition >= Machine->Count()) continue;

    auto firstCopy = NewCopyToTemporary(t);
    TSymbol* saved = firstCopy->Dest;
    CopyPosition(*firstCopy, *Instr(definition));
    insertions.Add(std::move(firstCopy), definition + 1);

    TSymbol* latest = saved;
    int32_t lastCopy = definition;
    const std::vector<TinstMIR*> uses = record->Uses.Instrs;
    const std::vector<int32_t> indexes = record->Uses.Values;
    for (size_t u = 0; u < uses.size(); ++u) {
      const int32_t at = indexes[u];
      TinstMIR& use = *uses[u];
      auto p = std::upper_bound(calls.begin(), calls.end(), lastCopy);
      bool fresh = (p != calls.end() && *p < at) || (latest != saved && labelBetween(lastCopy, at));
      if (!fresh && std::binary_search(calls.begin(), calls.end(), at) && t->StorageClass == scResult &&
          IsSubDivMod(use.Operator) && use.Src2 == t && IsTemporaryOrVersion(use.Src1))
        fresh = true;
      if (fresh) {
        auto reload = NewCopyToTemporary(saved);
        latest = reload->Dest;
        CopyPosition(*reload, use);
        insertions.Add(std::move(reload), at);
        lastCopy = at;
      }
      ReplaceOperand(use, t, latest);
    }
  }
}

void ToptimizerAvr::ReplaceOperand(TinstMIR& instr, TSymbol* old, TSymbol* replacement) {
  if (old == replacement || old == nullptr) return;
  for (TSymbol** slot : {&instr.Dest, &instr.Src1, &instr.Src2}) {
    TSymbol* x = *slot;
    if (x == nullptr) continue;
    if (x->Referent != nullptr) {
      if (x->Referent == old) *slot = CloneWithBase(x, replacement);
    } else if (x == old) {
      *slot = replacement;
    } else if (x->Owner != nullptr && OutermostOwner(x) == old) {
      TSymbol* part = NewOwnedSymbol();
      part->Assign(*x);
      part->Owner = replacement;
      *slot = part;
    }
  }
}

TSymbol* ToptimizerAvr::CloneWithBase(TSymbol* symbol, TSymbol* base) {
  if (symbol == nullptr) return nullptr;
  TSymbol* copy = NewOwnedSymbol();
  copy->Assign(*symbol);
  copy->Referent = base;
  return copy;
}

}  // namespace qb
