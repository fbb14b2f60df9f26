// Temporary records of the AVR optimizer: where each temporary and bit
// temporary of the current routine is defined and used. Every pass that
// works on temporaries rebuilds them from scratch after the code changed.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

namespace {

// The library routines of the system library that copy strings and arrays:
// they take their operands in fixed registers and keep everything else.
bool IsRegisterPreservingCopy(const TSymbol* routine) {
  // A call without a known target is no such copy, so CollectTemporary counts it among the library
  // calls.
  if (routine == nullptr) return false;
  static const char* const kNames[] = {"___CA2AW", "___CCA2AW", "___CFCA2AW", "___CS2S",
                                       "___CCS2S", "___CFCS2S", "___FZinS"};
  // The assembler name wins over the source name when the routine has both.
  const std::string& name = routine->AsmName.empty() ? routine->Name : routine->AsmName;
  bool known = false;
  for (const char* candidate : kNames) {
    const std::string_view c(candidate);
    // Lengths are compared first because std::equal is given no end for the second range. The
    // match ignores letter case, so "___cs2s" matches "___CS2S".
    if (name.size() == c.size() &&
        std::equal(name.begin(), name.end(), c.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      known = true;
  }
  if (!known) return false;
  // The name alone is not enough: a routine of the same name from another source file may use
  // registers freely. The path is copied because it is lowered in place.
  std::string file = routine->SourceFile;
  std::transform(file.begin(), file.end(), file.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return file.find("__lib_system") != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// Record lists

int32_t ToptimizerAvr::TemporaryIndex(const TSymbol* temporary) const {
  auto found = temporaryIndex_.find(temporary);
  // Returns -1 for a temporary without a record. The map can be older than the lists, so a stored
  // position counts only if the lists still reach it and KnownTargets holds this very symbol
  // there.
  if (found == temporaryIndex_.end()) return -1;
  const int32_t index = found->second;
  // FreeWork empties KnownTargets without knowing the index.
  if (index < 0 || static_cast<size_t>(index) >= KnownTargets.size() || KnownTargets[static_cast<size_t>(index)] != temporary ||
      static_cast<size_t>(index) >= TemporaryRecords.size())
    return -1;
  return index;
}

// The list keeps ownership. The pointer survives later additions, since the records are allocated
// one by one, but not the removal of the record or FreeTemporaries.
TTemporaryRecord* ToptimizerAvr::RecordOf(const TSymbol* temporary) const {
  const int32_t index = TemporaryIndex(temporary);
  return index < 0 ? nullptr : TemporaryRecords[static_cast<size_t>(index)].get();
}

TTemporaryRecord* ToptimizerAvr::BitRecordOf(const TSymbol* temporary) const {
  auto found = bitTemporaryIndex_.find(temporary);
  if (found == bitTemporaryIndex_.end()) return nullptr;
  const auto index = static_cast<size_t>(found->second);
  if (index >= BitTemporaries.size() || BitTemporaries[index] != temporary || index >= BitTemporaryRecords.size())
    return nullptr;
  // The cast relies on the list holding TTemporaryRecord objects, as AddBitTemporary stores them.
  return static_cast<TTemporaryRecord*>(BitTemporaryRecords[index].get());
}

// A temporary that already has a record gets that record back unchanged and the definition
// argument is ignored. Callers that want a later definition to count set Definition themselves.
TTemporaryRecord* ToptimizerAvr::AddTemporary(TSymbol* temporary, int32_t definition) {
  if (TTemporaryRecord* existing = RecordOf(temporary)) return existing;
  if (TemporaryRecords.size() != KnownTargets.size()) {
    // The lists were emptied behind our back (FreeWork); start again.
    KnownTargets.clear();
    KnownValues.clear();
    TemporaryRecords.clear();
    temporaryIndex_.clear();
  }
  auto record = std::make_unique<TTemporaryRecord>();
  record->Definition = definition;
  // The position is taken before the push, when the list size is still the index the new entry
  // will get.
  temporaryIndex_[temporary] = static_cast<int32_t>(KnownTargets.size());
  KnownTargets.push_back(temporary);
  TemporaryRecords.push_back(std::move(record));
  return TemporaryRecords.back().get();
}

TTemporaryRecord* ToptimizerAvr::AddBitTemporary(TSymbol* temporary, int32_t definition) {
  if (TTemporaryRecord* existing = BitRecordOf(temporary)) return existing;
  // Unequal lengths mean the two lists no longer share positions, so the old entries cannot be
  // matched and are dropped together with the map.
  if (BitTemporaryRecords.size() != BitTemporaries.size()) {
    BitTemporaries.clear();
    BitTemporaryRecords.clear();
    bitTemporaryIndex_.clear();
  }
  auto record = std::make_unique<TTemporaryRecord>();
  record->Definition = definition;
  TTemporaryRecord* result = record.get();
  bitTemporaryIndex_[temporary] = static_cast<int32_t>(BitTemporaries.size());
  BitTemporaries.push_back(temporary);
  BitTemporaryRecords.push_back(std::move(record));
  return result;
}

// Ordinary temporaries are removed in two steps, bit temporaries at once. After removing ordinary
// ones, call CompactTemporaries before walking the lists by position, or the removed entries are
// still met there.
void ToptimizerAvr::RemoveTemporary(const TSymbol* temporary) {
  const int32_t index = TemporaryIndex(temporary);
  if (index >= 0) {
    // Forgotten at once; the lists keep its place until CompactTemporaries,
    // so that a pass removing many temporaries does not move the lists for
    // each of them.
    temporaryIndex_.erase(temporary);
    removedTemporaries_.push_back(index);
    return;
  }
  if (BitRecordOf(temporary) != nullptr) {
    const auto at = static_cast<size_t>(bitTemporaryIndex_[temporary]);
    BitTemporaries.erase(BitTemporaries.begin() + static_cast<std::ptrdiff_t>(at));
    BitTemporaryRecords.erase(BitTemporaryRecords.begin() + static_cast<std::ptrdiff_t>(at));
    // The interference lists may be shorter than the record lists, so the position is checked
    // before erasing.
    if (at < BitInterferenceLists.size())
      BitInterferenceLists.erase(BitInterferenceLists.begin() + static_cast<std::ptrdiff_t>(at));
    // Each entry behind the erased one moved down by one, so the whole map is numbered again.
    bitTemporaryIndex_.clear();
    for (size_t i = 0; i < BitTemporaries.size(); ++i) bitTemporaryIndex_[BitTemporaries[i]] = static_cast<int32_t>(i);
  }
}

// Closes the gaps RemoveTemporary left, in one pass that keeps the order. With four entries and
// positions 1 and 3 removed, entry 0 stays, entry 2 moves to position 1 and the lists shrink to
// two.
void ToptimizerAvr::CompactTemporaries() {
  if (removedTemporaries_.empty()) return;
  std::vector<int32_t> removed = std::move(removedTemporaries_);
  removedTemporaries_.clear();
  std::sort(removed.begin(), removed.end());
  // A position listed twice would stall the walk below, which steps past one removed position per
  // entry read, and would make the lists shrink too far.
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  // The three lists share positions; each loses the removed positions it has.
  auto doomed = removed.begin();
  const size_t count = std::max({KnownTargets.size(), TemporaryRecords.size(), InterferenceLists.size()});
  size_t write = 0;
  for (size_t read = 0; read < count; ++read) {
    if (doomed != removed.end() && static_cast<size_t>(*doomed) == read) {
      ++doomed;
      continue;
    }
    if (write != read) {
      if (read < KnownTargets.size()) KnownTargets[write] = KnownTargets[read];
      if (read < TemporaryRecords.size()) TemporaryRecords[write] = std::move(TemporaryRecords[read]);
      if (read < InterferenceLists.size()) InterferenceLists[write] = std::move(InterferenceLists[read]);
    }
    ++write;
  }
  // Counts the removed positions that lie inside a list of the given size. With positions 1 and 3
  // removed, a list of four loses two entries and a list of two loses only one.
  auto removedBelow = [&](size_t size) {
    return static_cast<size_t>(std::lower_bound(removed.begin(), removed.end(), static_cast<int64_t>(size)) -
                               removed.begin());
  };
  KnownTargets.resize(KnownTargets.size() - removedBelow(KnownTargets.size()));
  TemporaryRecords.resize(TemporaryRecords.size() - removedBelow(TemporaryRecords.size()));
  InterferenceLists.resize(InterferenceLists.size() - removedBelow(InterferenceLists.size()));
  temporaryIndex_.clear();
  for (size_t i = 0; i < KnownTargets.size(); ++i) temporaryIndex_[KnownTargets[i]] = static_cast<int32_t>(i);
}

void ToptimizerAvr::FreeTemporaries() {
  FreeWork();
  // Pending removals are positions in the old lists; kept, they would strike unrelated entries of
  // the next collection.
  removedTemporaries_.clear();
  TemporaryRecords.clear();
  InterferenceLists.clear();
  BitInterferenceLists.clear();
  temporaryIndex_.clear();
  bitTemporaryIndex_.clear();
}

// ---------------------------------------------------------------------------
// Collection

void ToptimizerAvr::CollectTemporaries(TOptimRoutine& routine) {
  FreeTemporaries();
  Redefinitions.clear();
  RedefinitionIndexes.clear();
  DeleteIndexes.clear();
  LibraryCallPositions.clear();
  // A temporary is a routine result only while a library operation defines
  // it: one whose operation became simpler (x * 1 is a copy) is an ordinary
  // temporary again. The collection marks the others anew.
  for (TSymbol* t : libraryResults_)
    if (t->StorageClass == scResult) t->StorageClass = scTemporary;
  libraryResults_.clear();
  for (const auto& block : routine.Blocks) {
    // Instructions are visited in rising order, so a definition is recorded before the uses that
    // follow it. A use met first is either ignored or marks the routine as failed, depending on
    // the operand.
    for (int32_t i = block->First; i <= block->Last; ++i) {
      CollectBitTemporary(i);
      CollectTemporary(i);
    }
  }
  // A temporary whose definition was optimized to its destination needs
  // only the width of that destination.
  for (size_t k = 0; k < KnownTargets.size(); ++k) {
    TSymbol* t = KnownTargets[k];
    const TTemporaryRecord& record = *TemporaryRecords[k];
    if (!record.HasUses() || record.Definition < 0 || record.Definition >= Machine->Count()) continue;
    // Only a definition without a width of its own is narrowed, and only to a width above zero and
    // below the present size: a temporary of 4 bytes with an access width of 2 becomes a 2-byte
    // one.
    if (Instr(record.Definition)->OwnWidth != 0) continue;
    if (t->AccessWidth <= 0 || t->AccessWidth >= t->Size) continue;
    t->Size = t->AccessWidth;
    switch (t->Size) {
      case 1: SetBuiltinType(*t, tcByte); break;
      case 2: SetBuiltinType(*t, tcInteger); break;
      case 3: SetBuiltinType(*t, tcWord); break;
      default: SetBuiltinType(*t, tcLongWord); break;
    }
    // Set again because giving the symbol a new type may change its size.
    t->Size = t->AccessWidth;
  }
}

// Records what instruction i does to ordinary temporaries: first its destination, call result or
// return value, then its operands. The destination therefore sees only the uses of earlier
// instructions.
void ToptimizerAvr::CollectTemporary(int32_t i) {
  TinstMIR& instr = *Instr(i);
  auto use = [&](TSymbol* t) {
    if (TTemporaryRecord* record = RecordOf(t)) record->AddUse(&instr, i);
  };
  auto useStrictly = [&](TSymbol* t, bool aggregateExcepted) {
    if (TTemporaryRecord* record = RecordOf(t)) {
      record->AddUse(&instr, i);
    } else if (!(aggregateExcepted && IsAggregate(t))) {
      MarkFailed("temporary " + t->Name + " used before its definition");
    }
  };

  if (instr.Kind == ikAssign && instr.Dest != nullptr) {
    TSymbol* dest = instr.Dest;
    if (!IsLibraryOperation(instr)) {
      TSymbol* outer = dest->Referent != nullptr ? OutermostOwner(dest->Referent) : nullptr;
      TSymbol* ownerRoot = dest->Owner != nullptr ? OutermostOwner(dest) : nullptr;
      // Storing through a pointer held in a temporary reads that pointer, so it counts as a use
      // and not as a definition. A store into a part of a temporary is also recorded as a use of
      // the whole.
      if (outer != nullptr && IsTemporaryClass(outer)) {
        use(outer);
      } else if (dest->Referent == nullptr && ownerRoot != nullptr && ownerRoot != dest && IsTemporaryClass(ownerRoot)) {
        use(ownerRoot);
      } else if (dest->Referent == nullptr && dest->StorageClass == scTemporary) {
        TTemporaryRecord* record = RecordOf(dest);
        if (record == nullptr) {
          AddTemporary(dest, i);
        } else {
          bool jumps = false;
          for (int32_t k = std::max(record->Definition, 0) + 1; k < i && !jumps; ++k)
            jumps = Instr(k)->Kind == ikGoto || Instr(k)->Kind == ikCondJump;
          const bool afterLabel = i > 0 && Instr(i - 1)->Kind == ikLabel;
          // The earlier definition is dead if nothing read it and no jump lies between. With t set
          // at 5 and again at 9, instruction 5 is listed for deletion and the definition moves to
          // 9. InstrReads is asked separately because the operands of this instruction, as in t =
          // t + 1, are not recorded yet.
          if (!afterLabel && !record->HasUses() && !InstrReads(instr, dest) && !jumps && record->Definition >= 0) {
            DeleteIndexes.push_back(record->Definition);
            record->Definition = i;
          } else {
            // The two lists run in parallel: the symbol and the instruction that sets it again
            // share a position. The record keeps its first definition.
            Redefinitions.push_back(dest);
            RedefinitionIndexes.push_back(i);
          }
        }
      }
    } else {
      const bool hardwareByteMultiply = IsHardwareByteMultiply(instr);
      if (dest->Referent != nullptr) {
        if (IsTemporaryClass(dest->Referent)) use(dest->Referent);
      } else if (hardwareByteMultiply) {
        // The hardware multiply is no library call: its result keeps its storage class, an earlier
        // definition stands, and no call position is recorded.
        if (IsTemporaryClass(dest) && RecordOf(dest) == nullptr) AddTemporary(dest, i);
      } else if (IsTemporaryClass(dest)) {
        // The library routine leaves its result in R16 and up.
        if (dest->StorageClass == scTemporary) libraryResults_.insert(dest);
        // Only a symbol that was scTemporary was noted above, so the next collection turns back
        // just those and leaves symbols that were results already.
        dest->StorageClass = scResult;
        if (TTemporaryRecord* record = RecordOf(dest)) record->Definition = i;
        else AddTemporary(dest, i);
      }
      if (!hardwareByteMultiply) LibraryCallPositions.push_back(i);
    }
  } else if (instr.Kind == ikCall) {
    TSymbol* result = instr.Dest;
    if (result != nullptr && IsTemporaryClass(result)) {
      // An aggregate result is dated one instruction before its call: for a call at 12 the
      // definition is 11. For a call at 0 it is -1, which the narrowing in CollectTemporaries
      // skips.
      const int32_t definition = IsAggregate(result) ? i - 1 : i;
      if (TTemporaryRecord* record = RecordOf(result)) record->Definition = definition;
      else AddTemporary(result, definition);
    }
    if (instr.Src1 != nullptr && instr.Src1->Referent != nullptr && IsTemporaryClass(instr.Src1->Referent))
      use(instr.Src1->Referent);
    if (!IsRegisterPreservingCopy(instr.Src1)) LibraryCallPositions.push_back(i);
  } else if (instr.Kind == ikReturn) {
    TSymbol* value = instr.Dest;
    if (value != nullptr && !IsAggregate(value) && IsTemporaryClass(value)) {
      TTemporaryRecord* record = RecordOf(value);
      // A returned value that no instruction defined is taken as defined just before the return,
      // so its record still spans to the use at i.
      if (record == nullptr) record = AddTemporary(value, i - 1);
      record->AddUse(&instr, i);
    }
  }

  if (instr.Kind == ikAssign || instr.Kind == ikCondJump) {
    auto operand = [&](TSymbol* s, bool second) {
      if (s == nullptr) return;
      if (s->Referent != nullptr && IsTemporaryClass(s->Referent)) {
        use(s->Referent);
      } else if (IsTemporaryClass(s)) {
        // An aggregate may stand as first operand without a record; as second operand, a missing
        // record marks the routine as failed.
        useStrictly(s, !second);
      } else {
        TSymbol* outer = OutermostOwner(s);
        if (outer != nullptr && outer != s && IsTemporaryClass(outer)) useStrictly(outer, true);
      }
    };
    operand(instr.Src1, false);
    // Src2 counts as an ordinary operand only for binary operators; the other operators that use
    // it are handled below.
    if (IsBinaryOperator(instr.Operator)) operand(instr.Src2, true);
  }

  if (instr.Kind == ikAssign && (instr.Operator == opDeref || instr.Operator == opCopy) && instr.Src2 != nullptr &&
      (IsTemporaryClass(instr.Src2) || instr.Src2->StorageClass == scNumberedCopy) && RecordOf(instr.Src2) == nullptr) {
    // Here Src2 has no earlier definition, so this instruction is recorded as both its definition
    // and its first use.
    AddTemporary(instr.Src2, i)->AddUse(&instr, i);
  }
  if (instr.Kind == ikAssign && instr.Operator == opPush && instr.Src2 != nullptr && IsTemporaryClass(instr.Src2))
    useStrictly(instr.Src2, false);
}

void ToptimizerAvr::CollectBitTemporary(int32_t i) {
  TinstMIR& instr = *Instr(i);
  if (instr.Kind != ikAssign && instr.Kind != ikCondJump) return;
  TSymbol* dest = instr.Dest;
  // Only the first instruction naming the bit temporary as destination defines it; later ones
  // leave the definition alone. If that first one is a conditional jump, it counts as a use as
  // well.
  if (dest != nullptr && dest->StorageClass == scBitVariable && BitRecordOf(dest) == nullptr) {
    TTemporaryRecord* record = AddBitTemporary(dest, i);
    if (instr.Kind == ikCondJump) record->AddUse(&instr, i);
  }
  auto use = [&](TSymbol* s) {
    if (s == nullptr || s->StorageClass != scBitVariable) return;
    if (TTemporaryRecord* record = BitRecordOf(s)) record->AddUse(&instr, i);
    else MarkFailed("bit temporary " + s->Name + " used before its definition");
  };
  use(instr.Src1);
  if (IsBinaryOperator(instr.Operator)) use(instr.Src2);
}

}  // namespace qb
