// Memory placement: the heap, variables in the data spaces, routines and
// constants in flash, and the flash images of constants.
#include <algorithm>
#include <set>
#include <unordered_set>

#include "compiler/avr/linker/linker.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol_utils.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb {

namespace {

// Turns symbols without addresses into a full memory layout by marking areas as taken in the
// device's data spaces and in a list of free flash chunks, then writing the address found back
// into the symbol. RAM comes first: the groups of initialised variables are cut from their final
// addresses, and those groups decide which flash images must lie side by side. Constant contents
// come last, because they can hold addresses of routines and other constants. Flash addresses
// count words for routines and tables but bytes for constants. This marker tags the first image of
// such a group in FGroupHead; here the code tests for the key, not the value.
constexpr int64_t kGroupHeadMarker = 100001;

// Maps a symbol's space to the device space whose allocation map PlaceRam must select; a space not
// listed falls back to RAM.
int SpaceClass(uint8_t space) {
  switch (space) {
    case spRx: return msRX;
    case spIo: return msIO;
    case spSfr: return msEIO;
    default: return msRAM;
  }
}

std::string Hex(int64_t v) { return platform::IntToHex(v, 1); }

}  // namespace

// Creates the heap as an ordinary byte array variable, so PlaceRam finds room for it like any
// other. Without a usable size no array is made and FHeapArray is left as it was, which
// NoteFigures and WriteDebugInfo test for.
void TAvrLinker::SetupHeap() {
  TSymbol* sizeSymbol = FindSymbol("_HEAP_SIZE");
  // An external symbol is a mere reference without a definition here, so its value must not be
  // used as a size.
  if (sizeSymbol != nullptr && IsExternalSymbol(sizeSymbol)) sizeSymbol = nullptr;
  if (sizeSymbol != nullptr && sizeSymbol->IntValue() == 0)
    PostError(4, sizeSymbol->Line, SymbolUnit(sizeSymbol), "Heap size can not be 0");
  int64_t size = 0;
  if (FMcu->HeapSize > 0) {
    size = FMcu->HeapSize;
    // The value from the code wins over the project setting: with 512 in the project and 1024 in
    // the code, the heap gets 1024 bytes and a note is posted. A zero in the code also wins, and
    // the size check below then ends the setup.
    if (sizeSymbol != nullptr && sizeSymbol->IntValue() != size) {
      PostInfo(4, sizeSymbol->Line, SymbolUnit(sizeSymbol),
               "Different Heap size specified in project setting and code, value from code used HEAP_SIZE = " +
                   std::to_string(sizeSymbol->IntValue()));
      size = sizeSymbol->IntValue();
    }
  } else if (sizeSymbol != nullptr) {
    size = sizeSymbol->IntValue();
  }
  TSymbol* startSymbol = FindSymbol("_HEAP_START");
  if (startSymbol != nullptr && IsExternalSymbol(startSymbol)) startSymbol = nullptr;
  // -1 means no start was given; as the array's address it tells PlaceRam to choose one, while a
  // given start is treated as a fixed address.
  const int64_t start = startSymbol != nullptr ? startSymbol->IntValue() : -1;
  // The upper limit of 16 MB also keeps the narrowing casts to int32_t below within range.
  if (size <= 0 || size > 0x1000000) return;
  FHeapBytes = size;
  TSymbol* byteType = NewSymbol();
  byteType->SetKind(skType);
  byteType->SetTypeCode(tcByte);
  byteType->Size = 1;
  FHeapArray = NewSymbol();
  FHeapArray->SetKind(skVariable);
  FHeapArray->SetTypeCode(tcArray);
  FHeapArray->Name = FHeapArray->AsmName = "?Heap_Array";
  FHeapArray->ArrayBounds = std::make_unique<TArrayContent>(0, static_cast<int32_t>(size - 1));
  FHeapArray->BaseType = byteType;
  FHeapArray->Space = spData;
  FHeapArray->StorageClass = scGlobal;
  FHeapArray->Size = static_cast<int32_t>(size);
  FHeapArray->Address = static_cast<int32_t>(start);
  AddRamVariable(FHeapArray);
  auto makeConstant = [this](const char* name, const char* asmName, int64_t value) {
    TSymbol* c = NewSymbol();
    c->SetKind(skConstant);
    c->SetTypeCode(tcLongWord);
    c->Name = name;
    c->AsmName = asmName;
    c->Size = 4;
    c->SetIntValue(value);
    return c;
  };
  // Symbols defined in the program are kept, and constants are made for the missing ones, so both
  // fields are set once a heap exists.
  FHeapSize = sizeSymbol != nullptr ? sizeSymbol : makeConstant("HEAP_SIZE", "_HEAP_SIZE", size);
  FHeapStart = startSymbol != nullptr ? startSymbol : makeConstant("HEAP_START", "_HEAP_START", start);
}

// Places one class of variables per call: mode 6 takes the fixed addresses, mode 5 the variables
// that have an initial-value image, and other modes the rest. Mode 6 has to run first. A variable
// placed by another mode has an address from then on, so a later mode 6 would find its bytes
// occupied and report an overlap.
void TAvrLinker::PlaceRam(int mode) {
  TSymbolList candidates = FRamVars;
  // Locals with a fixed address may also be in FRamVars already; the set keeps such a variable
  // from being allocated twice and clashing with itself.
  std::unordered_set<const TSymbol*> listed(candidates.begin(), candidates.end());
  for (const TSymbolList& group : FCallGroups)
    for (TSymbol* r : group)
      if (r->Routine && r->Routine->Locals)
        for (TSymbol* local : *r->Routine->Locals)
          if (local->Kind == skVariable && local->Address >= 0 && listed.insert(local).second)
            candidates.push_back(local);
  for (TSymbol* v : candidates) {
    if (v->TypeCode == tcSBit) continue;
    if (v->Owner != nullptr && v->Owner->Kind != skFunction) continue;
    // A variable counts as initialised when a symbol named "?ICS" plus its assembler name exists;
    // that symbol is its image in flash.
    const bool initialised = FindSymbol("?ICS" + v->AsmName) != nullptr;
    const int space = SpaceClass(v->Space);
    FMcu->SelectSpace(space);
    int32_t bit = 0;
    if (v->Address >= 0) {
      // Fixed addresses are taken once, in the first pass.
      if (mode != 6) continue;
      // In RAM an overlap is looked for byte by byte before allocating and is treated as result 3,
      // which is reported below. In the other spaces the allocator's own result decides. A size of
      // 0 still checks one byte.
      bool overlaps = false;
      if (space == msRAM)
        for (int64_t a = v->Address; a < int64_t{v->Address} + std::max(v->Size, 1); ++a)
          if (!FMcu->IsAddressFree(a)) overlaps = true;
      int64_t address = v->Address;
      // A bit variable at a fixed address holds bit 0 of that byte: the
      // byte is taken like a byte variable's, so nothing else is placed there.
      const int32_t size = v->TypeCode == tcBit ? 1 : v->Size;
      const int32_t result = overlaps ? 3 : FMcu->Allocate(address, size, bit);
      if (result == 2 || result == 3) PostError(63, v->Line, SymbolUnit(v), v->Name);
      continue;
    }
    if (mode == 6 || initialised != (mode == 5)) continue;
    if (v->Owner != nullptr) continue;  // frame locals live on the stack
    int64_t address = -1;
    const bool isBit = v->TypeCode == tcBit;
    // Size 0 is how a single bit is requested, with its position returned in bit. Other variables
    // therefore ask for at least one byte, or an empty one would be taken for a bit.
    const int32_t result = FMcu->Allocate(address, isBit ? 0 : std::max(v->Size, 1), bit);
    if (result != 0) {
      PostError(62, v->Line, SymbolUnit(v), v->Name);
      continue;
    }
    v->Address = static_cast<int32_t>(address);
    if (isBit) v->BitPos = bit;
  }
}

// Needs the final RAM addresses from PlaceRam. It completes FRamVars with the locals that have an
// address or absolute linkage, sorts the list, and rebuilds the lists of initialised variables and
// of images to keep in flash.
void TAvrLinker::CompleteRamVariables() {
  for (const TSymbolList& group : FCallGroups)
    for (TSymbol* r : group)
      if (r->Routine && r->Routine->Locals)
        for (TSymbol* local : *r->Routine->Locals)
          if (local->Kind == skVariable && (local->Address >= 0 || local->Linkage == lkAbsolute))
            AddRamVariable(local);
  std::stable_sort(FRamVars.begin(), FRamVars.end(),
                   [](const TSymbol* a, const TSymbol* b) { return a->Address < b->Address; });
  FInitVars.clear();
  FImagesToKeep.clear();
  for (TSymbol* v : FRamVars) {
    TSymbol* image = FindSymbol("?ICS" + v->AsmName);
    if (image == nullptr) continue;
    FInitVars.push_back(v);
  }
  // Locals with initial values are copied from flash by their routine when
  // their images add up to more than seven bytes.
  for (const TSymbolList& group : FCallGroups) {
    for (TSymbol* r : group) {
      if (!r->Routine || !r->Routine->Locals) continue;
      TSymbolList images;
      int64_t total = 0;
      for (TSymbol* local : *r->Routine->Locals) {
        if (local->Linkage != lkLocal) continue;
        TSymbol* image = FindSymbol("?ICS" + local->AsmName);
        if (image == nullptr) continue;
        images.push_back(image);
        total += image->Size;
      }
      // With images of 4 and 3 bytes the total is 7 and nothing is kept; with 4 and 4 it is 8 and
      // the images are kept as one group, headed by the first.
      if (total <= 7 || images.empty()) continue;
      FGroupHead[images.front()] = kGroupHeadMarker;
      for (TSymbol* image : images) {
        if (std::find(FImagesToKeep.begin(), FImagesToKeep.end(), image) == FImagesToKeep.end())
          FImagesToKeep.push_back(image);
      }
    }
  }
}

// Joins initialised variables that touch in RAM into groups stored as (first index, count).
// Variables at 0x100 with 2 bytes, 0x102 with 1 byte and 0x110 with 4 bytes give (0, 2) and (2,
// 1). It reads FInitVars and FImagesToKeep, so CompleteRamVariables must have run.
void TAvrLinker::GroupInitialisedVariables() {
  std::stable_sort(FInitVars.begin(), FInitVars.end(),
                   [](const TSymbol* a, const TSymbol* b) { return a->Address < b->Address; });
  FInitGroups.clear();
  TSymbolList images;
  for (size_t i = 0; i < FInitVars.size(); ++i) {
    const bool joins = i > 0 && int64_t{FInitVars[i]->Address} ==
                                    int64_t{FInitVars[i - 1]->Address} + FInitVars[i - 1]->Size;
    TSymbol* image = FindSymbol("?ICS" + FInitVars[i]->AsmName);
    if (!joins) {
      FInitGroups.emplace_back(static_cast<int32_t>(i), 0);
      if (image != nullptr) FGroupHead[image] = kGroupHeadMarker;
    }
    ++FInitGroups.back().second;
    if (image != nullptr) images.push_back(image);
  }
  // The images of the groups come first, in RAM address order, followed by the routines' images.
  // PlaceConstants lays out each run in this order, so the order within a run must match that of
  // the variables in RAM.
  for (TSymbol* image : FImagesToKeep)
    if (std::find(images.begin(), images.end(), image) == images.end()) images.push_back(image);
  FImagesToKeep = images;
}

// Starts again from the device's whole flash, so a placement pass does not inherit allocations
// from the one before.
void TAvrLinker::BuildRomChunks(TROMMemoryChunksList& chunks) const {
  chunks.Clear();
  for (const auto& r : FMcu->RomRanges()) chunks.Add(r->MinAddress(), r->MaxAddress() - r->MinAddress() + 1);
  if (FMcu->BootOption == 0 && FMcu->BootSize > 0) {
    // BootSize is in words. With 1024 words and flash ending at 0x7FFF, the 2048 bytes from 0x7800
    // are blocked. They are taken off UsedBytes again because they hold none of the program, and
    // that figure goes into the debug file.
    const int64_t bytes = int64_t{FMcu->BootSize} * 2;
    if (chunks.AllocBytesAt(FMcu->RomEnd() - bytes + 1, bytes) >= 0) chunks.UsedBytes -= bytes;
  }
}

// Puts the routines of greater call depth first, then moves a routine that jumps to another
// waiting one with RJMP directly behind its target's chain. RJMP has a short relative reach, so
// the two should lie close together.
void TAvrLinker::OrderForPlacement(TSymbolList& waiting) {
  std::stable_sort(waiting.begin(), waiting.end(), [this](TSymbol* a, TSymbol* b) {
    return LinkData(a).CallDepth > LinkData(b).CallDepth;
  });
  // The routines that jump to each waiting routine with an RJMP to its name.
  const size_t none = waiting.size();
  std::vector<size_t> target(waiting.size(), none);
  std::vector<std::vector<size_t>> followers(waiting.size());
  bool any = false;
  for (size_t i = 0; i < waiting.size(); ++i) {
    TRoutineLink& l = LinkData(waiting[i]);
    // The operands of a code record refer to symbols of the routine's own unit, so that unit is
    // selected before SymbolRef is called.
    if (l.Unit >= 0) SelectUnit(l.Unit);
    for (const TCodeStruct* c : l.Code) {
      if (!c->IsInstruction() || c->Instruction != iRJMP || c->Kind1() != okSymbol) continue;
      const TSymbol* s = SymbolRef(c->Value1);
      // The first RJMP that names another waiting routine settles the target; later jumps to
      // further routines are not considered. A jump to the routine itself is passed over.
      for (size_t k = 0; s != nullptr && k < waiting.size() && target[i] == none; ++k)
        if (k != i && platform::AnsiSameText(waiting[k]->AsmName, s->AsmName)) target[i] = k;
      if (target[i] != none) break;
    }
    if (target[i] != none) {
      followers[target[i]].push_back(i);
      any = true;
    }
  }
  if (!any) return;
  TSymbolList ordered;
  std::vector<bool> taken(waiting.size(), false);
  // Appends waiting[i] and then, recursively, the routines that jump to it.
  auto append = [&](auto&& self, size_t i) -> void {
    taken[i] = true;
    ordered.push_back(waiting[i]);
    // The taken check also ends the recursion when jumps form a circle.
    for (size_t k : followers[i])
      if (!taken[k]) self(self, k);
  };
  // Starts with the routines that jump to no other. From the order B, C, A with B jumping to A,
  // the result is C, A, B.
  for (size_t i = 0; i < waiting.size(); ++i)
    if (!taken[i] && target[i] == none) append(append, i);
  // Jumps in a circle: in their own order.
  for (size_t i = 0; i < waiting.size(); ++i)
    if (!taken[i]) append(append, i);
  waiting = std::move(ordered);
}

// Lays out flash from the start and returns the number of errors it added. What has a fixed place
// is taken first: tables, routines and constants with addresses, and the gap below FOrgAll. Free
// routines then fill what is left. Pass 0 also places constants on devices with more than 64 KB
// and runs the RAMPZ tracking; pass 1 checks near constants against the 64 KB limit.
int32_t TAvrLinker::PlaceRom(int pass) {
  const int32_t before = FErrorCount;
  BuildRomChunks(FChunks);
  const TSymbol* mainRoutine = FEntries.empty() ? nullptr : FEntries.front();
  const std::string mainUnit = SymbolUnit(mainRoutine);
  FVectorTable->Address = 0;
  if (FChunks.AllocWordsAt(0, FVectorTable->Size) < 0)
    PostError(61, 0, mainUnit, FVectorTable->Name + "[0]");
  if (FJumpTable->Size > 0 && FChunks.AllocWordsAt(FJumpTable->Address, FJumpTable->Size) < 0)
    PostError(61, 0, mainUnit, FJumpTable->Name + "[" + std::to_string(FJumpTable->Address) + "]");
  if (FHandlerTable->Size > 0) {
    // The handler table may lie anywhere, but it is allocated before the routines with fixed
    // addresses and can therefore occupy words one of them asks for.
    const int64_t at = FChunks.AllocWords(FHandlerTable->Size);
    if (at < 0) PostError(61, 0, mainUnit, FHandlerTable->Name + "[" + std::to_string(at) + "]");
    else FHandlerTable->Address = static_cast<int32_t>(at);
  }
  TSymbolList waiting;
  for (const TSymbolList& group : FCallGroups) {
    for (TSymbol* r : group) {
      if (IsMainBlock(r)) continue;
      // The size is worked out anew in each pass, before any allocation uses it.
      r->Size = RoutineWords(r, false);
      TRoutineLink& l = LinkData(r);
      if (pass == 0) l.Rampz = -1;
      if (r->Address < 0) {
        waiting.push_back(r);
        continue;
      }
      // Recorded in pass 0, because the addresses given to waiting routines at the end of this
      // method would later look just like fixed ones.
      if (pass == 0) l.Fixed = true;
      if (FChunks.AllocWordsAt(r->Address, r->Size) < 0) {
        if (pass == 1) PostError(42, r->Line, SymbolUnit(r), SymbolUnit(r));
        else PostError(61, r->Line, SymbolUnit(r), r->Name + "[" + std::to_string(r->Address) + "]");
      }
    }
  }
  for (TSymbol* c : FRomConsts) {
    if (c->Address < 0) continue;
    if (FChunks.AllocBytesAt(c->Address, c->Size) < 0) {
      if (pass == 1) PostError(42, c->Line, SymbolUnit(c), SymbolUnit(c));
      else PostError(63, c->Line, SymbolUnit(c), c->Name);
      continue;
    }
    // The RAMPZ tracking of pass 0 needs to know of far constants.
    if (int64_t{c->Address} + c->Size - 1 > 0xFFFF) FFarConstants = true;
    if (pass == 1) {
      const int64_t end = int64_t{c->Address} + c->Size - 1;
      // A near constant must end at or below 0xFFFF. The first one that does not ends the loop, so
      // the fixed constants after it are not allocated.
      if (end > 0xFFFF && c->Distance != dsFar) {
        PostError(42, c->Line, SymbolUnit(c), SymbolUnit(c));
        PostError(4, c->Line, SymbolUnit(c), "'" + c->Name + "' can not fit into near code space");
        break;
      }
      if (end > 0xFFFF) FFarConstants = true;
      // For example, a far constant of 32 bytes at 0xFFF0 ends at 0x1000F and so lies in two 64 KB
      // pages.
      if (c->Address < 0x10000 && end > 0xFFFF)
        PostInfo(4, c->Line, SymbolUnit(c), "'" + c->Name + "' breaks through 64k page boundary, indirect access only");
    }
  }
  if (FOrgAll > 0) {
    const TSymbol* table = FJumpTable->Size > 0 ? FJumpTable : FHandlerTable->Size > 0 ? FHandlerTable : FVectorTable;
    // Blocks the words from the end of the table up to FOrgAll so that no free routine lands
    // there. With the table ending at 0x34 and FOrgAll at 0x100, 204 words are blocked, and their
    // 408 bytes are taken off UsedBytes since they hold no code.
    const int64_t from = int64_t{table->Address} + table->Size;
    if (from < FOrgAll) {
      if (FChunks.AllocWordsAt(from, FOrgAll - from) < 0) PostError(42, 0, mainUnit, mainUnit);
      else FChunks.UsedBytes -= 2 * (FOrgAll - from);
    }
  }
  // On large devices constants go before the waiting routines, so that code does not use up the
  // first 64 KB that near constants need. It also settles FFarConstants before the tracking below.
  if (pass == 0 && FMcu->RomEnd() + 1 > 0x10000) PlaceConstants(FChunks, false);
  if (pass == 0)
    for (const TSymbolList& group : FCallGroups)
      for (size_t i = group.size(); i-- > 0;) {
        if (IsMainBlock(group[i])) continue;
        TrackRampz(group[i]);
        if (group[i]->Address < 0) continue;
      }
  // The waiting routines come last, when everything with a fixed address has been taken out of the
  // free chunks.
  OrderForPlacement(waiting);
  for (TSymbol* r : waiting) {
    const int64_t at = FChunks.AllocWords(r->Size);
    if (at < 0) PostError(42, r->Line, SymbolUnit(r), SymbolUnit(r));
    else r->Address = static_cast<int32_t>(at);
  }
  return FErrorCount - before;
}

void TAvrLinker::CheckReadsWithinOnePage() {
  // The code generator loads R27 with the page of a far constant it reads
  // element by element (the copy routines, which step RAMPZ themselves, get
  // theirs in R30); the element's address is added to Z without a carry into
  // RAMPZ, so such a read cannot reach past the end of the constant's page.
  std::set<std::pair<const TSymbol*, uint16_t>> reported;
  for (const TSymbolList& group : FCallGroups)
    for (TSymbol* r : group) {
      const TRoutineLink& l = LinkData(r);
      if (l.Unit >= 0) SelectUnit(l.Unit);
      for (const TCodeStruct* c : l.Code) {
        // A load the RAMPZ tracking found redundant still names the page read.
        if ((!c->IsInstruction() && c->Kind != rkDeleted) || c->Instruction != iLDI) continue;
        // Picks out the loads of R27 with the third address byte, the one that selects the 64 KB
        // page.
        if (c->Kind1() != okNumber || c->Value1 != 27 || c->Kind2() != okHigherAddr) continue;
        const TSymbol* s = SymbolRef(c->Value2);
        if (s == nullptr || s->Kind != skConstant || s->Address < 0 || s->Size <= 0) continue;
        const int64_t first = int64_t{s->Address} + c->Offset2;
        const int64_t end = int64_t{s->Address} + s->Size - 1;
        // A 32-byte constant at 0xFFF0 read from offset 0 starts in page 0 and ends in page 1, so
        // it is reported. Read from offset 16, it starts at 0x10000 and stays in page 1. The set
        // limits this to one message per constant and source line number.
        if ((first >> 16) == (end >> 16) || !reported.insert({s, c->Line}).second) continue;
        PostError(4, c->Line, SymbolUnit(r), "'" + s->Name + "' breaks through 64k page boundary, indirect access only");
      }
    }
}

// Places constants without an address, and the kept images as whole groups, in the given chunks. A
// trial run takes space from chunks but changes no symbol, posts nothing and returns true even
// when something did not fit. A real run stops at the first failure and returns false.
bool TAvrLinker::PlaceConstants(TROMMemoryChunksList& chunks, bool trial) {
  // One block to allocate: a single constant, or the head image of a group together with the size
  // of the whole group.
  struct TCandidate {
    TSymbol* Symbol;
    int64_t Size;
  };
  std::vector<TCandidate> candidates;
  for (TSymbol* c : FRomConsts)
    if (c->Address < 0 && c->Distance != dsFar) candidates.push_back({c, c->Size});
  int64_t sum = 0;
  // Walks backwards so that a group's total is complete on reaching its head. Sizes 2 (head), 3
  // and 4 (head) give a block of 4 and a block of 5. The list must begin with a head, since sizes
  // in front of the first one would reach no block.
  for (size_t i = FImagesToKeep.size(); i-- > 0;) {
    TSymbol* image = FImagesToKeep[i];
    sum += image->Size;
    if (FGroupHead.count(image) != 0) {
      candidates.push_back({image, sum});
      sum = 0;
    }
  }
  // Larger blocks go first, while the free chunks are least broken up. Far constants follow in
  // their own order, leaving near constants first choice of the space.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TCandidate& a, const TCandidate& b) { return a.Size > b.Size; });
  for (TSymbol* c : FRomConsts)
    if (c->Address < 0 && c->Distance == dsFar) candidates.push_back({c, c->Size});
  for (const TCandidate& c : candidates) {
    const int64_t at = chunks.AllocBytes(c.Size, false);
    if (trial) continue;
    TSymbol* s = c.Symbol;
    if (at < 0) {
      PostError(42, s->Line, SymbolUnit(s), SymbolUnit(s));
      return false;
    }
    s->Address = static_cast<int32_t>(at);
    const int64_t end = at + c.Size - 1;
    if (end > 0xFFFF && s->Distance != dsFar) {
      PostError(42, s->Line, SymbolUnit(s), SymbolUnit(s));
      PostError(4, s->Line, SymbolUnit(s), "'" + s->Name + "' can not fit into near code space");
      return false;
    }
    if (end > 0xFFFF) FFarConstants = true;
  }
  if (trial) return true;
  // The loop above gave an address to the heads alone. The other images of a group follow directly
  // behind: a 2-byte head at 0x200 puts the next image at 0x202.
  int64_t next = -1;
  for (TSymbol* image : FImagesToKeep) {
    AddRomConstant(image);
    if (FGroupHead.count(image) != 0) next = image->Address;
    else if (next >= 0) image->Address = static_cast<int32_t>(next);
    if (next >= 0) next += image->Size;
  }
  return true;
}

// Builds the flash bytes of the constants from the value records of their units, for
// WriteConstantHex to write. It must run after placement, as a value may be the address of another
// symbol.
void TAvrLinker::BuildConstantImages() {
  int32_t readUnit = -1;
  std::vector<std::unique_ptr<TConstValQCLStruct>> values;
  for (TSymbol* c : FRomConsts) {
    std::vector<uint8_t> image(static_cast<size_t>(std::max(c->Size, 0)), 0);
    const int32_t unit = UnitOf(c);
    if (unit < 0) {
      // Made by the linker: its value is its image.
      for (size_t i = 0; i < image.size() && i < 8; ++i) image[i] = c->Value[i];
      FConstImages[c] = std::move(image);
      continue;
    }
    // The records of the last unit read are kept, so neighbouring constants of one unit share a
    // read. If the read fails, the method ends and the remaining constants get no image.
    if (unit != readUnit) {
      readUnit = unit;
      values.clear();
      if (FReader->ReadFile(FUnits[static_cast<size_t>(unit)].Path, lmConstants) != 0) {
        ++FErrorCount;
        return;
      }
      values = std::move(FReader->Image->Constants);
      FReader->Image->Constants.clear();
    }
    SelectUnit(unit);
    size_t filled = 0;
    int64_t rec = c->FirstRecord;
    // A negative first record means there is nothing to read from, so the loop is skipped and the
    // unit is reported as damaged.
    bool damaged = rec < 0;
    while (filled < image.size() && !damaged && rec < static_cast<int64_t>(values.size())) {
      const TConstValQCLStruct& v = *values[static_cast<size_t>(rec)];
      if (v.Tag == qcl_tag::Data || v.Tag == qcl_tag::Partial) {
        // A Data record carries four bytes; a Partial record holds its count in the fourth payload
        // byte. A 6-byte constant can thus be one Data record and one Partial record with count 2.
        const int count = v.Tag == qcl_tag::Data ? 4 : v.Payload[3];
        if (count < 1 || count > 4) {
          damaged = true;
          break;
        }
        for (int k = 0; k < count && filled < image.size(); ++k) image[filled++] = v.Payload[k];
        ++rec;
      } else if (v.Tag == qcl_tag::Address || v.Tag == qcl_tag::External) {
        // A reference takes two records: the first names the symbol, and the second gives the byte
        // count in its tag and the offset in its payload. If the second is absent, the image stays
        // short and error 59 follows.
        if (rec + 1 >= static_cast<int64_t>(values.size())) break;
        const TConstValQCLStruct& second = *values[static_cast<size_t>(rec + 1)];
        TSymbol* target = SymbolRef(v.PayloadLong(), true);
        const int count = second.Tag;
        const int64_t offset = second.PayloadLong();
        if (target == nullptr || count > 8) {
          damaged = true;
          break;
        }
        if (v.Tag == qcl_tag::Address) {
          // A constant never carries the address of something left out of
          // the program.
          if (EffectiveAddress(target) < 0) {
            if (target->Kind == skFunction) PostRoutineNotFound(target, c->Line, SymbolUnit(c));
            else PostError(12, c->Line, SymbolUnit(c), "no address for " + target->Name + " in " + c->Name);
          }
          // Stored low byte first: address 0x1234 with offset 2 and count 2 gives 0x36, 0x12. For
          // a routine this is the word address.
          const int64_t address = EffectiveAddress(target) + offset;
          for (int k = 0; k < count && filled < image.size(); ++k)
            image[filled++] = static_cast<uint8_t>(address >> (8 * k));
        } else {
          // The bytes are copied from the target's 8-byte value, so offset and count together must
          // stay within it.
          if (offset < 0 || offset + count > 8) {
            damaged = true;
            break;
          }
          for (int k = 0; k < count && filled < image.size(); ++k)
            image[filled++] = target->Value[static_cast<size_t>(offset + k)];
        }
        rec += 2;
      } else {
        break;
      }
    }
    if (damaged) ReportDamage(unit, "constant value");
    else if (filled < image.size()) PostError(59, c->Line, SymbolUnit(c), c->Name);
    FConstImages[c] = std::move(image);
  }
}

// Lists flash and RAM separately, each sorted by address, and ends with the stack size. Code
// addresses and sizes are doubled from words to bytes so that they sort correctly among the
// constants: a routine of 10 words at word 0x80 appears as 0x100 with size 20.
std::string TAvrLinker::PlacementTable() const {
  struct TLine {
    int64_t Order;
    std::string Text;
  };
  std::vector<TLine> lines;
  auto add = [&lines](int64_t order, const std::string& text) { lines.push_back({order, text}); };
  for (const TSymbol* t : {FVectorTable, FJumpTable, FHandlerTable})
    if (t->Size > 0) add(int64_t{t->Address} * 2, "code  0x" + Hex(int64_t{t->Address} * 2) + " " + std::to_string(t->Size * 2) + " " + t->AsmName);
  for (const TSymbolList& group : FCallGroups)
    for (const TSymbol* r : group)
      add(EffectiveAddress(r) * 2,
          "code  0x" + Hex(EffectiveAddress(r) * 2) + " " + std::to_string(r->Size * 2) + " " + r->AsmName);
  for (const TSymbol* c : FRomConsts)
    add(c->Address, "const 0x" + Hex(c->Address) + " " + std::to_string(c->Size) + " " + c->AsmName);
  std::stable_sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) { return a.Order < b.Order; });
  std::vector<TLine> data;
  for (const TSymbol* v : FRamVars)
    data.push_back({v->Address, "data  0x" + Hex(v->Address) + " " + std::to_string(v->Size) + " " + v->AsmName});
  std::stable_sort(data.begin(), data.end(), [](const TLine& a, const TLine& b) { return a.Order < b.Order; });
  std::string out;
  for (const auto& l : lines) out += l.Text + "\n";
  for (const auto& l : data) out += l.Text + "\n";
  out += "stack " + std::to_string(FStackSize) + "\n";
  return out;
}

}  // namespace qb
