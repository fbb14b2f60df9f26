// Registers, register bits and frame slots for the temporaries of a routine,
// spill code for those that got no register, and the promotion of locals of
// leaf routines into free registers.
//
// Temporaries are coloured first: interfering temporaries get different
// slots, the routine result slot 0. Registers are then handed out slot by
// slot, each temporary avoiding the runs of the interfering temporaries that
// already have one. What does not fit, and what lives across a call, goes
// into a frame area named after the routine; a frame temporary that an
// instruction needs in a register is brought into a scratch register saved
// with PUSH and POP around that instruction.
#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"

namespace qb {

using namespace optsupport;

namespace {

constexpr int32_t kLastAllocatable = 26;
// The register the code generator works in within one instruction.
constexpr int32_t kCodeGeneratorScratch = 27;

bool IsFrameClass(const TSymbol* s) {
  return s->StorageClass == scLocal || s->StorageClass == scAwaitingFrameSlot;
}

bool HoldsFixedRegisterMarker(const TSymbol* s) {
  return s->IntValue() == ToptimizerAvr::kFixedRegisterMarker;
}

// R2 to R13 and R16 to R26.
std::bitset<256> TemporaryRegisterSet() {
  std::bitset<256> set;
  for (int r = 2; r <= 13; ++r) set.set(static_cast<size_t>(r));
  for (int r = 16; r <= kLastAllocatable; ++r) set.set(static_cast<size_t>(r));
  return set;
}

bool RunIsFree(int32_t first, int32_t size, const std::bitset<256>& free) {
  if (first < 0) return false;
  for (int32_t r = first; r < first + std::max(size, 1); ++r)
    if (r >= 256 || !free.test(static_cast<size_t>(r))) return false;
  return true;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string RegisterName(int32_t r) { return "R" + std::to_string(r); }

int32_t RegisterCopyWidth(const TSymbol* s) {
  const uint8_t code = s->TypeCode == tcPointer || !IsSimpleCode(s->TypeCode) ? UnsignedTypeForSize(s->Size) : s->TypeCode;
  return OperandTypeIndex(code == tcNone ? tcByte : code);
}

std::unique_ptr<TinstMIR> NewCopy(TSymbol* dest, TSymbol* source, const TinstMIR& at) {
  auto copy = std::make_unique<TinstMIR>();
  copy->Kind = ikAssign;
  copy->Operator = opCopy;
  copy->Dest = dest;
  copy->Src1 = source;
  copy->Width = RegisterCopyWidth(dest);
  Toptimizer::CopyPosition(*copy, at);
  return copy;
}

// Lowest slot from start that no entry of taken holds.
int32_t LowestFreeSlot(int32_t start, std::vector<int32_t>& taken, int32_t skipA, int32_t skipB) {
  std::sort(taken.begin(), taken.end());
  int32_t slot = start;
  for (;;) {
    if (slot == skipA || slot == skipB || std::binary_search(taken.begin(), taken.end(), slot)) {
      ++slot;
      continue;
    }
    return slot;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Register runs

void ToptimizerAvr::FindRegisterRun(TSymbol* symbol, int32_t firstRegister, const std::bitset<256>& free) {
  symbol->FirstRecord = -1;
  for (int32_t r = std::max(firstRegister, 0); r <= kLastAllocatable; ++r) {
    if (RunIsFree(r, symbol->Size, free)) {
      symbol->FirstRecord = r;
      return;
    }
  }
}

void ToptimizerAvr::ReleaseRegisters(const TSymbol* symbol, std::bitset<256>& set) {
  if (symbol == nullptr) return;
  int32_t first = symbol->FirstRecord;
  int32_t size = std::max(symbol->Size, 1);
  // A part of a temporary occupies its share of the temporary's run.
  if (first < 0 && symbol->Owner != nullptr) {
    const TSymbol* outer = OutermostOwner(symbol);
    if (outer != symbol && IsTemporaryClass(outer) && outer->FirstRecord >= 0) first = outer->FirstRecord + symbol->Offset;
  }
  if (first < 0) return;
  for (int32_t r = first; r < first + size && r < 256; ++r) set.reset(static_cast<size_t>(r));
}

TSymbol* ToptimizerAvr::OverlapsPair(TSymbol* operand, const TSymbol* temporary) {
  if (operand == nullptr || temporary->FirstRecord < 0 || operand->Size < 2) return nullptr;
  int32_t first = -1;
  if (IsTemporaryClass(operand)) {
    first = operand->FirstRecord;
  } else if (operand->Owner != nullptr) {
    const TSymbol* outer = OutermostOwner(operand);
    if (outer != operand && IsTemporaryClass(outer) && outer->FirstRecord >= 0) first = outer->FirstRecord + operand->Offset;
  }
  if (first < 0 || operand == temporary) return nullptr;
  const int32_t r = temporary->FirstRecord;
  return r > first && r < first + operand->Size ? operand : nullptr;
}

TSymbol* ToptimizerAvr::OverlapsRun(const TSymbol* temporary, TSymbol* other) {
  if (other == nullptr || other == temporary || other->Size < 2 || !IsTemporaryClass(other) ||
      other->FirstRecord < 0 || temporary->FirstRecord < 0)
    return nullptr;
  const int32_t a = temporary->FirstRecord, b = other->FirstRecord;
  if (a == b) return nullptr;
  const bool overlap = a < b + other->Size && b < a + std::max(temporary->Size, 1);
  return overlap ? other : nullptr;
}

int32_t ToptimizerAvr::FindFreeRun(TSymbol* symbol, int32_t fallbackStart, std::bitset<256>& free) {
  for (int32_t r = 16; r <= kLastAllocatable; ++r)
    if (r + symbol->Size - 1 <= kLastAllocatable && RunIsFree(r, symbol->Size, free)) return r;
  for (int32_t r = std::max(fallbackStart, 0); r <= kLastAllocatable; ++r)
    if (r + symbol->Size - 1 <= kLastAllocatable && RunIsFree(r, symbol->Size, free)) return r;
  return -1;
}

// ---------------------------------------------------------------------------
// The allocation sequence

std::string ToptimizerAvr::FrameRoutineName() const {
  if (CurrentRoutine == nullptr) return "";
  return CurrentRoutine->Linkage == lkAbsolute ? CurrentRoutine->AsmName : CurrentRoutine->Name;
}

TSymbol* ToptimizerAvr::NewFrameArea(int32_t size) {
  TSymbol* byteType = NewOwnedSymbol();
  byteType->SetKind(skType);
  SetBuiltinType(*byteType, tcByte);
  TSymbol* area = NewOwnedSymbol();
  area->SetKind(skVariable);
  area->SetTypeCode(tcArray);
  area->Size = size;
  area->ArrayBounds = std::make_unique<TArrayContent>(0, size - 1);
  area->BaseType = byteType;
  const std::string routineName = CurrentRoutine != nullptr ? CurrentRoutine->AsmName : std::string();
  area->Name = "?FLOC_" + routineName;
  area->AsmName = "FLOC_" + routineName;
  area->StorageClass = scLocal;
  area->Linkage = lkLocal;
  area->Space = spData;
  area->Owner = CurrentRoutine;
  if (CurrentRoutine != nullptr && CurrentRoutine->Routine && CurrentRoutine->Routine->Locals)
    CurrentRoutine->Routine->Locals->push_back(area);
  return area;
}

bool ToptimizerAvr::AllocateVariables(TOptimRoutine*& routine, int32_t index) {
  // Without SSA every variable stays in memory and the attempt always
  // succeeds; with SSA the versions get their registers on top of this.
  AllocateTemporaries(*routine);
  FreeTemporaries();
  liveRanges_.clear();
  if (SsaEnabled) return AllocateSsaVariables(routine, index);
  return true;
}

void ToptimizerAvr::AllocateTemporaries(TOptimRoutine& routine) {
  allocRoutine_ = &routine;
  FreeTemporaries();
  CollectTemporaries(routine);
  // Definitions superseded before being read are dropped here, so that no
  // stale write is left outside a live range.
  for (int pass = 0; pass < 4 && !DeleteIndexes.empty(); ++pass) {
    DeleteInstructions(DeleteIndexes);
    DeleteIndexes.clear();
    RebuildBlocks(routine);
    CollectTemporaries(routine);
  }
  DeleteIndexes.clear();

  insertedSpillCode_ = false;
  BuildInterference();
  AssignTemporaryRegisters(routine);

  if (insertedSpillCode_) {
    // Indexes moved: the bit temporaries need fresh records.
    RebuildBlocks(routine);
    CollectTemporaries(routine);
    DeleteIndexes.clear();
    callPositions_ = LibraryCallPositions;
    LibraryCallPositions.clear();
  }
  ComputeLiveRanges();
  BuildBitInterference();
  AssignBitVariables();
  allocRoutine_ = nullptr;
}

int32_t ToptimizerAvr::LocalsFrameSize() const {
  if (CurrentRoutine == nullptr || !CurrentRoutine->Routine || !CurrentRoutine->Routine->Locals) return 0;
  int32_t size = 0;
  int32_t bits = 0;
  auto flushBits = [&] {
    size += bits / 8 + (bits % 8 != 0 ? 1 : 0);
    bits = 0;
  };
  for (const TSymbol* local : *CurrentRoutine->Routine->Locals) {
    if (local == nullptr || local->Address >= 0 || local->IsConstant() || local->TypeCode == tcNone) continue;
    if (local->Linkage == lkAbsolute || local->Linkage == lkExternal) continue;
    if (local->Size < 1) {
      ++bits;
      continue;
    }
    flushBits();
    size += local->Size;
  }
  flushBits();
  return size;
}

void ToptimizerAvr::AssignTemporaryRegisters(TOptimRoutine& routine) {
  if (allocRoutine_ == nullptr) allocRoutine_ = &routine;
  TSymbol* owner = CurrentRoutine;
  if (owner != nullptr) owner->Size = LocalsFrameSize();

  std::bitset<256> used;
  if (SsaEnabled && owner != nullptr && owner->Routine && owner->Routine->Params) {
    for (const TSymbol* p : *owner->Routine->Params)
      if (p != nullptr && p->Space == spRx && p->Address >= 0)
        for (int32_t r = p->Address; r < p->Address + std::max(p->Size, 1) && r < 256; ++r) used.set(static_cast<size_t>(r));
  }

  const TSymbolList& temps = KnownTargets;
  const size_t n = temps.size();
  if (neighbours_.size() != n) neighbours_.assign(n, {});
  if (resultCopyPositions_.size() != n) resultCopyPositions_.assign(n, 0);
  for (TSymbol* t : temps) t->FirstRecord = -1;

  // Slots.
  std::vector<int32_t> slot(n, -1);
  std::vector<uint8_t> barred(n, 0);  // bit 0: not slot 0, bit 1: not slot 1
  auto colourable = [&](size_t k) { return temps[k]->StorageClass != scLocal && !IsAggregate(temps[k]); };
  auto bar = [&](size_t k, int32_t s) {
    for (int32_t nb : neighbours_[k])
      if (colourable(static_cast<size_t>(nb)) && slot[static_cast<size_t>(nb)] < 0)
        barred[static_cast<size_t>(nb)] |= static_cast<uint8_t>(1u << s);
  };
  bool anyResult = false;
  for (size_t k = 0; k < n; ++k) {
    if (temps[k]->StorageClass != scResult || IsAggregate(temps[k])) continue;
    slot[k] = 0;
    anyResult = true;
  }
  for (size_t k = 0; k < n; ++k)
    if (slot[k] < 0 && colourable(k) && HoldsFixedRegisterMarker(temps[k])) slot[k] = anyResult ? 1 : 0;
  for (size_t k = 0; k < n; ++k)
    if (slot[k] == 0 || slot[k] == 1) bar(k, slot[k]);
  for (size_t k = n; k-- > 0;) {
    if (slot[k] >= 0 || !colourable(k)) continue;
    const int32_t start = (barred[k] & 1) ? ((barred[k] & 2) ? 2 : 1) : 0;
    std::vector<int32_t> taken;
    for (int32_t nb : neighbours_[k]) taken.push_back(slot[static_cast<size_t>(nb)]);
    slot[k] = LowestFreeSlot(start, taken, (barred[k] & 1) ? 0 : -1, (barred[k] & 2) ? 1 : -1);
  }

  // Registers, slot by slot.
  const std::bitset<256> registerSet = TemporaryRegisterSet() & ~used;
  std::bitset<256> mask;
  TSymbolList spills;
  auto toFrame = [&](TSymbol* t, bool spill) {
    t->FirstRecord = -1;
    t->StorageClass = scAwaitingFrameSlot;
    if (spill) spills.push_back(t);
  };
  for (size_t k = 0; k < n; ++k)
    if (IsAggregate(temps[k]) && temps[k]->StorageClass != scLocal) toFrame(temps[k], false);
  int32_t maxSlot = -1;
  for (int32_t s : slot) maxSlot = std::max(maxSlot, s);

  for (int32_t j = 0; j <= maxSlot; ++j) {
    for (size_t k = n; k-- > 0;) {
      TSymbol* t = temps[k];
      if (slot[k] != j || IsFrameClass(t)) continue;
      std::bitset<256> free = registerSet;
      // Interfering temporaries that hold a register already keep it.
      for (int32_t nb : neighbours_[k]) {
        const TSymbol* other = temps[static_cast<size_t>(nb)];
        if (!IsFrameClass(other) && other->FirstRecord >= 0) ReleaseRegisters(other, free);
      }
      auto search = [&] {
        FindRegisterRun(t, 16, free);
        if (t->FirstRecord < 0) FindRegisterRun(t, 2, free);
      };
      search();
      if (t->FirstRecord < 0) {
        toFrame(t, true);
        continue;
      }
      const TTemporaryRecord& record = *TemporaryRecords[k];
      if (t->Size > 1) {
        // Not inside a multi-byte operand of the defining instruction.
        if (record.Definition >= 0 && record.Definition < Machine->Count()) {
          TinstMIR& def = *Instr(record.Definition);
          for (TSymbol* operand : {def.Src1, IsBinaryOperator(def.Operator) ? def.Src2 : nullptr}) {
            if (TSymbol* inside = OverlapsPair(operand, t)) {
              ReleaseRegisters(inside, free);
              if (!RunIsFree(t->FirstRecord, t->Size, free)) search();
              if (t->FirstRecord < 0) break;
            }
          }
        }
        if (t->FirstRecord >= 0)
          for (TinstMIR* use : record.Uses.Instrs)
            if (TSymbol* overlapping = OverlapsRun(t, use->Dest)) ReleaseRegisters(overlapping, free);
      }
      search();
      if (t->FirstRecord < 0) {
        toFrame(t, true);
        continue;
      }
      // Register hints.
      const int32_t found = t->FirstRecord;
      if ((t->RegisterHint == 4 && found >= 16 && found <= 19) || (t->RegisterHint == 3 && found >= 17 && found <= 19)) {
        FindRegisterRun(t, 20, free);
        if (t->FirstRecord < 0) t->FirstRecord = found;
        t->RegisterHint = kNoRegisterHint;
      } else if (t->RegisterHint == 24 || t->RegisterHint == 26) {
        FindRegisterRun(t, t->RegisterHint, free);
        if (t->FirstRecord < 0) t->FirstRecord = found;
      }
      for (int32_t r = t->FirstRecord; r < t->FirstRecord + std::max(t->Size, 1); ++r) mask.set(static_cast<size_t>(r));
      t->Name = RegisterName(t->FirstRecord);
      t->AsmName = t->Name;
      t->Space = spRx;
    }
  }

  uint32_t registerUse = 0;
  for (int r = 0; r < 32; ++r)
    if (mask.test(static_cast<size_t>(r))) registerUse |= uint32_t{1} << r;
  for (TSymbol* t : temps)
    if (t->FirstRecord >= 0 && !IsFrameClass(t)) t->Address = t->FirstRecord;
  if (owner != nullptr && owner->Routine) owner->Routine->UsedRegisters |= registerUse;

  // Frame slots: frame temporaries that live at the same time get
  // different slots; a slot is as large as its largest temporary.
  std::vector<int32_t> frameSlot(n, -1);
  for (size_t k = n; k-- > 0;) {
    if (!IsFrameClass(temps[k])) continue;
    std::vector<int32_t> taken;
    for (int32_t nb : neighbours_[k])
      if (IsFrameClass(temps[static_cast<size_t>(nb)])) taken.push_back(frameSlot[static_cast<size_t>(nb)]);
    frameSlot[k] = LowestFreeSlot(0, taken, -1, -1);
  }
  std::vector<int32_t> slotSize;
  for (size_t k = 0; k < n; ++k) {
    if (frameSlot[k] < 0) continue;
    if (static_cast<size_t>(frameSlot[k]) >= slotSize.size()) slotSize.resize(static_cast<size_t>(frameSlot[k]) + 1, 0);
    slotSize[static_cast<size_t>(frameSlot[k])] = std::max(slotSize[static_cast<size_t>(frameSlot[k])], std::max(temps[k]->Size, 1));
  }
  std::vector<int32_t> slotOffset(slotSize.size() + 1, 0);
  for (size_t s = 0; s < slotSize.size(); ++s) slotOffset[s + 1] = slotOffset[s] + slotSize[s];

  const int32_t frameData = owner != nullptr ? owner->Size : 0;
  const std::string routineName = FrameRoutineName();
  TSortedInsertList pending;
  TSymbolList frameTemps;
  for (size_t k = 0; k < n; ++k) {
    TSymbol* t = temps[k];
    if (frameSlot[k] < 0) continue;
    frameTemps.push_back(t);
    const int32_t offset = slotOffset[static_cast<size_t>(frameSlot[k])];
    t->Address = kNoAddress;
    t->FirstRecord = -1;
    t->Space = spData;
    t->Linkage = lkLocal;
    t->Offset = offset;
    t->Name = "?FLOC_" + routineName + "+" + std::to_string(offset);
    t->AsmName = "FLOC_" + routineName + "+" + std::to_string(frameData + offset);
    // A scalar beyond the reach of LDD and STD is read and written through
    // scratch registers. A string, record or array result is only ever
    // reached through its address (Y plus the offset, any distance): it
    // stays in its slot.
    if (t->StorageClass == scLocal && !IsAggregate(t) && frameData + offset + t->Size > 64 &&
        std::find(spills.begin(), spills.end(), t) == spills.end())
      spills.push_back(t);
    if (t->StorageClass == scAwaitingFrameSlot && IsAggregate(t)) t->StorageClass = scLocal;
    const int32_t at = resultCopyPositions_[k];
    if (t->StorageClass == scLocal && at > 0 && at < Machine->Count()) {
      FrameResultTemps.push_back(t);
      TSymbol* r16 = NewOwnedSymbol();
      r16->Assign(*t);
      r16->Name = r16->AsmName = "R16";
      r16->Space = spRx;
      r16->Address = 16;
      r16->Owner = nullptr;
      r16->Offset = 0;
      r16->Linkage = lkNone;
      r16->StorageClass = scNone;
      r16->SetVolatile(true);
      const TinstMIR& before = *Instr(at - 1);
      pending.Add(NewCopy(t, r16, before), at);
      CopyPosition(*Instr(at), before);
    }
  }
  const int32_t growth = slotOffset.back();
  TSymbol* area = nullptr;
  if (growth > 0 && owner != nullptr) {
    owner->Size += growth;
    area = NewFrameArea(growth);
    for (TSymbol* t : frameTemps) {
      t->Owner = area;
      t->Space = area->Space;
    }
  }

  spillFrameData_ = frameData;
  insertedSpillCode_ = SpillTemporaries(spills, pending, frameTemps);
  if (area != nullptr) RebaseFrameViews(routine, area);
}

void ToptimizerAvr::RebaseFrameViews(const TOptimRoutine& routine, TSymbol* area) {
  // A part of a temporary carries its offset within that temporary, owned by
  // it directly; once the temporary lies in the frame area, the part is
  // owned by the area at the temporary's offset plus its own.
  std::unordered_map<const TSymbol*, TSymbol*> rebased;
  auto rebase = [&](TSymbol*& x) {
    if (x == nullptr || x->Owner == nullptr || x->Owner == area || x->Owner->Owner != area) return;
    auto found = rebased.find(x);
    if (found == rebased.end()) {
      TSymbol* part = NewOwnedSymbol();
      part->Assign(*x);
      part->Owner = area;
      part->Offset = x->Owner->Offset + x->Offset;
      part->Space = area->Space;
      found = rebased.emplace(x, part).first;
    }
    x = found->second;
  };
  for (int32_t i = std::max(routine.BeginIndex, 0); i < Machine->Count(); ++i) {
    TinstMIR& instr = *Instr(i);
    if (instr.Kind == ikRoutineEnd) break;
    rebase(instr.Dest);
    rebase(instr.Src1);
    rebase(instr.Src2);
  }
}

// ---------------------------------------------------------------------------
// Bit variables

int32_t ToptimizerAvr::NthFreeRegister(int32_t n) {
  int32_t seen = 0;
  for (int32_t pass = 0; pass < 2; ++pass) {
    const int32_t from = pass == 0 ? 16 : 2;
    const int32_t to = pass == 0 ? kLastAllocatable : 15;
    for (int32_t r = from; r <= to; ++r) {
      if (!bitRegisterPool_.test(static_cast<size_t>(r))) continue;
      if (seen++ == n) return r;
    }
  }
  MarkFailed("no free register for bit variables");
  return -1;
}

void ToptimizerAvr::AssignBitVariables() {
  TSymbol* owner = CurrentRoutine;
  const uint32_t routineUse = owner != nullptr && owner->Routine ? owner->Routine->UsedRegisters : 0;
  bitRegisterPool_.reset();
  int32_t freeCount = 0;
  for (int32_t r = 2; r <= kLastAllocatable; ++r) {
    if ((routineUse >> r & 1u) != 0) continue;
    bitRegisterPool_.set(static_cast<size_t>(r));
    ++freeCount;
  }

  const TSymbolList& bits = BitTemporaries;
  const size_t n = bits.size();
  if (bitNeighbours_.size() != n) bitNeighbours_.assign(n, {});
  auto colourAmong = [&](auto&& member) {
    std::vector<int32_t> slot(n, -1);
    for (size_t k = n; k-- > 0;) {
      if (!member(bits[k])) continue;
      std::vector<int32_t> taken;
      for (int32_t nb : bitNeighbours_[k]) taken.push_back(slot[static_cast<size_t>(nb)]);
      slot[k] = LowestFreeSlot(0, taken, -1, -1);
    }
    return slot;
  };

  auto inRegisters = [](const TSymbol* b) { return b->StorageClass != scGlobal && b->StorageClass != scLocal; };
  std::vector<int32_t> slot = colourAmong(inRegisters);
  std::vector<uint8_t> takenSlot(n + 1, 0);
  for (int32_t s : slot)
    if (s >= 0) takenSlot[static_cast<size_t>(s)] = 1;
  for (size_t k = 0; k < n; ++k) {
    TSymbol* b = bits[k];
    if (slot[k] < 0) continue;
    int32_t p = 0;
    for (int32_t s = 0; s < slot[k]; ++s) p += takenSlot[static_cast<size_t>(s)];
    if (p / 8 < freeCount) {
      const int32_t r = NthFreeRegister(p / 8);
      if (r < 0) continue;
      const int32_t bit = p % 8;
      if (owner != nullptr && owner->Routine) owner->Routine->UsedRegisters |= uint32_t{1} << r;
      b->Name = RegisterName(r) + ".B" + std::to_string(bit);
      b->AsmName = b->Name;
      b->Address = r;
      b->FirstRecord = r;
      b->BitPos = bit;
      b->SetTypeCode(tcSBit);
      b->Space = spRx;
    } else {
      b->Address = kNoAddress;
      b->FirstRecord = -1;
      b->StorageClass = scAwaitingFrameSlot;
    }
  }

  // Bits without a register share the bytes of a frame area.
  std::vector<int32_t> frameSlot = colourAmong([](const TSymbol* b) {
    return b->StorageClass == scLocal || b->StorageClass == scAwaitingFrameSlot;
  });
  const int32_t frameData = owner != nullptr ? owner->Size : 0;
  const std::string routineName = FrameRoutineName();
  TSymbolList frameBits;
  int32_t taken = 0;
  std::vector<uint8_t> seen(n + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    const int32_t s = frameSlot[k];
    if (s < 0) continue;
    if (!seen[static_cast<size_t>(s)]) {
      seen[static_cast<size_t>(s)] = 1;
      ++taken;
    }
    TSymbol* b = bits[k];
    const int32_t byte = s / 8, bit = s % 8;
    b->Address = kNoAddress;
    b->FirstRecord = -1;
    b->Name = "?FLOC_" + routineName + "+" + std::to_string(byte);
    b->AsmName = "FLOC_" + routineName + "+" + std::to_string(frameData + byte) + ".B" + std::to_string(bit);
    b->Linkage = lkLocal;
    b->Offset = byte;
    b->BitPos = bit;
    b->SetTypeCode(tcSBit);
    b->Space = spData;
    frameBits.push_back(b);
  }
  if (taken > 0 && owner != nullptr) {
    const int32_t bytes = taken / 8 + 1;
    owner->Size += bytes;
    TSymbol* area = NewFrameArea(bytes);
    for (TSymbol* b : frameBits) b->Owner = area;
  }
}

// ---------------------------------------------------------------------------
// Spill code

bool ToptimizerAvr::SpillTemporaries(TSymbolList& spills, TSortedInsertList& pending, const TSymbolList& frameTemps) {
  for (TSymbol* t : FrameOperands)
    if (std::find(spills.begin(), spills.end(), t) == spills.end()) spills.push_back(t);
  TSortedInsertList insertions;
  // Looked up once per operand: sets, so that thousands of frame
  // temporaries cost no search each.
  const std::unordered_set<const TSymbol*> spilled(spills.begin(), spills.end());
  const std::unordered_set<const TSymbol*> inFrame(frameTemps.begin(), frameTemps.end());
  // A frame temporary that stays an operand in its slot is still copied
  // to or from other memory through a scratch register: the code
  // generator has no move from memory to memory.
  for (TSymbol* t : frameTemps) {
    if (spilled.count(t) != 0) continue;
    const TTemporaryRecord* record = RecordOf(t);
    if (record == nullptr) continue;
    // Another frame temporary is not counted: a copy between two slots
    // has code of its own.
    auto otherInMemory = [&](const TSymbol* other) {
      if (other == nullptr || other == t || other->IsConstant() || other->Kind == skLiteral) return false;
      if (inFrame.count(OutermostOwner(other)) != 0 || inFrame.count(other) != 0) return false;
      return other->Referent != nullptr || (!IsTemporaryClass(OutermostOwner(other)) && other->Space != spRx);
    };
    for (size_t u = 0; u < record->Uses.Instrs.size(); ++u) {
      TinstMIR& instr = *record->Uses.Instrs[u];
      if (instr.Kind == ikAssign && instr.Operator == opCopy && instr.Src1 == t && otherInMemory(instr.Dest))
        SpillAtInstruction(record->Uses.Values[u], instr, t, false, insertions);
    }
    const int32_t def = record->Definition;
    if (def >= 0 && def < Machine->Count()) {
      TinstMIR& instr = *Instr(def);
      if (instr.Kind == ikAssign && instr.Operator == opCopy && instr.Dest == t && otherInMemory(instr.Src1))
        SpillAtInstruction(def, instr, t, true, insertions);
    }
  }
  for (TSymbol* t : spills) {
    const TTemporaryRecord* record = RecordOf(t);
    if (record == nullptr) continue;
    std::vector<const TinstMIR*> done;
    for (size_t u = 0; u < record->Uses.Instrs.size(); ++u) {
      SpillAtInstruction(record->Uses.Values[u], *record->Uses.Instrs[u], t, false, insertions);
      done.push_back(record->Uses.Instrs[u]);
    }
    const bool frameOperand = std::find(FrameOperands.begin(), FrameOperands.end(), t) != FrameOperands.end();
    const int32_t def = record->Definition;
    // A frame operand is stored by the copy out of R16 after its definition.
    if (!frameOperand && def >= 0 && def < Machine->Count()) {
      TinstMIR& instr = *Instr(def);
      if (std::find(done.begin(), done.end(), &instr) == done.end() && instr.Dest == t) {
        SpillAtInstruction(def, instr, t, true, insertions);
        done.push_back(&instr);
      }
    }
    for (size_t k = 0; k < Redefinitions.size() && k < RedefinitionIndexes.size(); ++k) {
      const int32_t at = std::abs(RedefinitionIndexes[k]);
      if (Redefinitions[k] != t || at >= Machine->Count()) continue;
      TinstMIR& instr = *Instr(at);
      if (std::find(done.begin(), done.end(), &instr) != done.end() || instr.Dest != t) continue;
      SpillAtInstruction(at, instr, t, true, insertions);
      done.push_back(&instr);
    }
  }
  for (auto& item : pending.Items) insertions.AddBefore(std::move(item));
  pending.Items.clear();
  const bool any = insertions.Count() > 0;
  insertions.InsertIntoMachine(*Machine);
  return any;
}

void ToptimizerAvr::SpillAtInstruction(int32_t position, TinstMIR& instr, TSymbol* t, bool isDefinition,
                                       TSortedInsertList& insertions) {
  if (instr.Kind == ikAssign && instr.Operator == opPush) return;
  t->StorageClass = scLocal;

  auto inMemory = [](const TSymbol* s) {
    return s != nullptr && (s->Referent != nullptr || (!IsTemporaryClass(s) && s->Space != spRx));
  };
  if (instr.Kind == ikAssign && instr.Operator == opCopy) {
    const bool sourceInMemory = inMemory(instr.Src1) || (instr.Dest != nullptr && instr.Dest->Referent == t);
    const bool destInMemory = inMemory(instr.Dest) || (instr.Src1 != nullptr && instr.Src1->Referent == t);
    if (!(sourceInMemory && destInMemory)) return;
  }

  // A scratch run among R16 to R31 that the instruction's temporaries do
  // not occupy; Y (R28:R29) addresses the frame and is never taken, nor is
  // R27, the code generator's own working register inside an instruction
  // (the counter of a shift loop, a constant on its way to memory, the
  // extension of a narrower operand), which no temporary may share.
  auto scratchRegisters = [] {
    std::bitset<256> set;
    for (int32_t r = 16; r <= 31; ++r) set.set(static_cast<size_t>(r));
    set.reset(kCodeGeneratorScratch);
    set.reset(28);
    set.reset(29);
    return set;
  };
  std::bitset<256> scratch = scratchRegisters();
  auto occupy = [](std::bitset<256>& set, const TSymbol* s) {
    for (int steps = 0; s != nullptr && steps < 64; ++steps, s = s->Owner) {
      if (IsTemporaryClass(s) && s->Space == spRx && s->Address >= 0)
        for (int32_t r = s->Address; r < s->Address + std::max(s->Size, 1) && r < 256; ++r)
          set.reset(static_cast<size_t>(r));
      if (s->Referent != nullptr) {
        const TSymbol* p = s->Referent;
        if (IsTemporaryClass(p) && p->Space == spRx && p->Address >= 0)
          for (int32_t r = p->Address; r < p->Address + std::max(p->Size, 1) && r < 256; ++r)
            set.reset(static_cast<size_t>(r));
      }
    }
  };
  occupy(scratch, instr.Dest);
  occupy(scratch, instr.Src1);
  occupy(scratch, instr.Src2);
  const int32_t size = std::max(t->Size, 1);
  int32_t r = -1;
  for (int32_t first = 16; first + size - 1 <= 31 && r < 0; ++first)
    if (RunIsFree(first, size, scratch)) r = first;
  if (r < 0 && isDefinition && instr.Kind == ikAssign && instr.Dest == t) {
    // The operands can split the free registers so that no run is left
    // (two four-byte sources). An arithmetic or logic result may then take
    // the registers of a source of its size: the operation reads that
    // source where it writes (d = d op b), and the POPs after the store
    // give the source its value back.
    const bool arithmetic = instr.Operator == opAdd || instr.Operator == opSub || instr.Operator == opAnd ||
                            instr.Operator == opOr || instr.Operator == opXor || instr.Operator == opShl ||
                            instr.Operator == opShr || instr.Operator == opBitNot;
    const bool commutative = instr.Operator == opAdd || instr.Operator == opAnd || instr.Operator == opOr ||
                             instr.Operator == opXor;
    auto inPlace = [&](const TSymbol* source, const TSymbol* other) {
      if (source == nullptr || source->Referent != nullptr || source->Owner != nullptr || !IsTemporaryClass(source) ||
          source->Space != spRx || source->Address < 16 || source->Size != size)
        return false;
      std::bitset<256> free = scratchRegisters();
      occupy(free, other);
      return RunIsFree(source->Address, size, free);
    };
    if (arithmetic && inPlace(instr.Src1, IsBinaryOperator(instr.Operator) ? instr.Src2 : nullptr))
      r = instr.Src1->Address;
    else if (commutative && inPlace(instr.Src2, instr.Src1))
      r = instr.Src2->Address;
  }
  if (r < 0) {
    // The upper registers all taken by the instruction's operands: a run
    // among R2 to R13, where temporaries live as well, that no operand of
    // the instruction occupies (whatever holds it there).
    std::bitset<256> low;
    for (int32_t k = 2; k <= 13; ++k) low.set(static_cast<size_t>(k));
    auto occupyAny = [&low](const TSymbol* s) {
      for (int steps = 0; s != nullptr && steps < 64; ++steps, s = s->Owner)
        for (const TSymbol* p : {s, static_cast<const TSymbol*>(s->Referent)})
          if (p != nullptr && p->Space == spRx && p->Address >= 0)
            for (int32_t k = p->Address; k < p->Address + std::max(p->Size, 1) && k < 256; ++k)
              low.reset(static_cast<size_t>(k));
    };
    occupyAny(instr.Dest);
    occupyAny(instr.Src1);
    occupyAny(instr.Src2);
    for (int32_t first = 2; first + size - 1 <= 13 && r < 0; ++first)
      if (RunIsFree(first, size, low)) r = first;
  }
  if (r < 0) {
    // A frame slot the instruction can address directly stays an operand
    // in memory; beyond that reach the temporary has no place.
    const bool reachable = t->Owner != nullptr && t->Address == kNoAddress &&
                           spillFrameData_ + t->Offset + std::max(t->Size, 1) <= 64;
    if (!reachable) MarkFailed("no scratch register for " + t->Name);
    return;
  }

  TSymbol* s = NewOwnedSymbol();
  s->Assign(*t);
  s->SetVolatile(true);
  s->StorageClass = scTemporary;
  s->Name = s->AsmName = RegisterName(r);
  s->Space = spRx;
  s->Address = r;
  s->FirstRecord = r;
  s->Owner = nullptr;
  s->Offset = 0;
  s->Linkage = lkNone;

  auto partOf = [&](TSymbol* x) -> TSymbol* {
    TSymbol* part = NewOwnedSymbol();
    part->Assign(*x);
    part->Owner = s;
    return part;
  };
  auto replaceRead = [&](TSymbol*& x) {
    if (x == nullptr) return;
    if (x == t) x = s;
    else if (x->Referent == t) x = CloneWithBase(x, s);
    else if (x->Referent == nullptr && x->Owner != nullptr && OutermostOwner(x) == t) x = partOf(x);
  };
  if (isDefinition) {
    if (instr.Dest == t) instr.Dest = s;
    else if (instr.Dest != nullptr && instr.Dest->Referent == nullptr && instr.Dest->Owner != nullptr &&
             OutermostOwner(instr.Dest) == t)
      instr.Dest = partOf(instr.Dest);
  } else {
    if (instr.Dest != nullptr && instr.Dest->Referent == t) instr.Dest = CloneWithBase(instr.Dest, s);
    if (instr.Kind == ikReturn && instr.Dest == t) instr.Dest = s;
    replaceRead(instr.Src1);
    replaceRead(instr.Src2);
  }

  // One PUSH and one POP per register of the scratch run.
  std::vector<TSymbol*> registers;
  for (int32_t k = 0; k < size; ++k) {
    if (size == 1) {
      registers.push_back(s);
      break;
    }
    TSymbol* byte = NewOwnedSymbol();
    byte->SetKind(skVariable);
    SetBuiltinType(*byte, tcByte);
    byte->Name = byte->AsmName = RegisterName(r + k);
    byte->Space = spRx;
    byte->Address = r + k;
    byte->FirstRecord = r + k;
    byte->StorageClass = scTemporary;
    byte->SetVolatile(true);
    registers.push_back(byte);
  }
  for (TSymbol* reg : registers) {
    auto push = std::make_unique<TinstMIR>();
    push->Kind = ikAssign;
    push->Operator = opPush;
    push->Width = kScratchSaveWidth;
    push->Dest = reg;
    push->Src1 = reg;
    CopyPosition(*push, instr);
    insertions.Add(std::move(push), position);
  }
  if (!isDefinition) insertions.Add(NewCopy(s, t, instr), position);
  // After the instruction, in reverse: each AddBefore lands in front of the
  // items already queued at that position.
  for (TSymbol* reg : registers) {
    auto pop = std::make_unique<TinstMIR>();
    pop->Kind = ikPop;
    pop->Operator = opCopy;
    pop->Width = kScratchSaveWidth;
    pop->Dest = reg;
    CopyPosition(*pop, instr);
    insertions.AddBefore(std::move(pop), position + 1);
  }
  if (isDefinition) insertions.AddBefore(NewCopy(t, s, instr), position + 1);
}

// ---------------------------------------------------------------------------
// Locals of leaf routines

void ToptimizerAvr::PromoteLocalsToRegisters(TOptimRoutine& routine) {
  TSymbol* owner = CurrentRoutine;
  if (owner == nullptr || !owner->Routine || !owner->Routine->Locals) return;
  TFuncContent& content = *owner->Routine;
  std::bitset<256> free;
  for (int32_t r = 2; r <= kLastAllocatable; ++r)
    if ((content.UsedRegisters >> r & 1u) == 0) free.set(static_cast<size_t>(r));
  // The routine's register parameters arrive in their registers.
  if (content.Params)
    for (const TSymbol* p : *content.Params)
      if (p != nullptr && p->Space == spRx && p->Address >= 0)
        for (int32_t k = p->Address; k < p->Address + std::max<int32_t>(p->Size, 1) && k < 256; ++k)
          free.reset(static_cast<size_t>(k));
  if (free.none()) return;
  if (routine.BeginIndex < 0 || routine.EndIndex <= routine.BeginIndex || routine.EndIndex >= Machine->Count()) return;

  // Only leaf routines: no call, no calling inline assembly, no library
  // operation. Locals whose address is taken or that inline assembly names
  // stay in the frame.
  static constexpr int32_t kCallRows[] = {31, 49, 58, 93};  // CALL, EICALL, ICALL, RCALL
  TSymbolList pinned;
  auto pin = [&](const TSymbol* s) {
    if (s == nullptr) return;
    if (IsAddressLiteral(s)) s = AddressedSymbol(s);
    if (TSymbol* outer = OutermostOwner(s)) pinned.push_back(outer);
  };
  for (int32_t i = routine.BeginIndex + 1; i < routine.EndIndex; ++i) {
    const TinstMIR& instr = *Instr(i);
    if (instr.Kind == ikCall) return;
    if (instr.Kind == ikAsm) {
      if (std::find(std::begin(kCallRows), std::end(kCallRows), instr.Tag) != std::end(kCallRows)) return;
      if (instr.AsmOperands) {
        pin(instr.AsmOperands->OperandA.Symbol);
        pin(instr.AsmOperands->OperandB.Symbol);
        if (instr.AsmOperands->Symbols)
          for (const TSymbol* s : *instr.AsmOperands->Symbols) pin(s);
      }
      continue;
    }
    if (instr.Kind == ikAssign && IsLibraryOperation(instr)) return;
    if (instr.Operator == opAddressOf) pin(instr.Src1);
    if (instr.Src1 != nullptr && IsAddressLiteral(instr.Src1)) pin(instr.Src1);
    if (instr.Src2 != nullptr && IsAddressLiteral(instr.Src2)) pin(instr.Src2);
  }

  std::string file = platform::ExtractFileName(owner->SourceFile);
  const std::string ext = platform::ExtractFileExt(file);
  file = Lower(file.substr(0, file.size() - ext.size()));
  if (file.find("__lib_system") != std::string::npos || file == "__lib_math" || file == "__lib_mathdouble") return;

  for (TSymbol* local : *content.Locals) {
    if (local == nullptr || local->Linkage != lkLocal || local->Address > 0) continue;
    // With SSA a pointer kept out of it (a parameter passed by reference,
    // a pointer that is dereferenced) is promoted as well.
    const bool pointer = SsaEnabled && local->TypeCode == tcPointer && local->Size == 2;
    if (local->TypeCode == tcNone || local->Size <= 0 || (!IsSimpleCode(local->TypeCode) && !pointer) ||
        IsBitCode(local->TypeCode))
      continue;
    if (std::find(pinned.begin(), pinned.end(), local) != pinned.end()) continue;
    const int32_t r = FindFreeRun(local, 0, free);
    if (r < 0) continue;
    for (int32_t k = r; k < r + local->Size; ++k) {
      free.reset(static_cast<size_t>(k));
      content.UsedRegisters |= uint32_t{1} << k;
    }
    local->Address = r;
    local->Linkage = lkNone;
    local->Space = spRx;
  }
}

}  // namespace qb
