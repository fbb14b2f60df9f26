/*
 * Links compiled object files and the libraries they use into one AVR program. LinkFile has the
 * reader append a file's symbols, externals, labels and taken addresses to shared lists, and notes
 * in a TLinkUnit where that file's share begins. Link then resolves names, places RAM, tightens
 * the code, places flash and writes the outputs. Indexes count from a unit's own share, so
 * SelectUnit must precede SymbolRef and label look-ups. FErrorCount is the common stop signal:
 * Link tests it between steps. Reset must come between two links, since Link clears neither lists
 * nor count.
 */
#include "compiler/avr/linker/linker.h"

#include <algorithm>

#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

// The counter is raised before it is compared, so the 99th error is still posted and the 100th is
// only counted.
constexpr int32_t kMaxPostedErrors = 100;

}  // namespace

TAvrLinker::TAvrLinker() : FReader(std::make_unique<TQclReader>(&FOwned)) { Reset(); }

TAvrLinker::~TAvrLinker() = default;

TSymbol* TAvrLinker::NewSymbol() { return FOwned.NewSymbol(); }

TSymbol* TAvrLinker::NewRoutine(const std::string& name, const std::string& asmName) {
  TSymbol* r = NewSymbol();
  r->SetKind(skFunction);
  r->SetTypeCode(tcRoutine);
  r->Routine = std::make_unique<TFuncContent>();
  r->Name = name;
  r->AsmName = asmName;
  r->Address = kNoAddress;
  return r;
}

// FOwnedCode owns the record and the caller gets a plain pointer, which stays valid until Reset.
// Without a template the record keeps its default contents.
TCodeStruct* TAvrLinker::NewRecord(const TCodeStruct* templ) {
  auto record = std::make_unique<TCodeStruct>();
  if (templ != nullptr) record->AssignPacked(*templ);
  FOwnedCode.push_back(std::move(record));
  return FOwnedCode.back().get();
}

void TAvrLinker::Reset() {
  FReader->Reset();
  FReader->SetLinkerLists(&FPublic, &FExterns, &FTypes, &FLabels, &FAddressTakenIndexes);
  // Messages from the reader are passed on without being counted here; LinkFile adds the error
  // totals that the reader's calls return. Counting in both places would double them.
  FReader->OnMessage = [this](PErrorStructure e) {
    if (FErrorCount < kMaxPostedErrors && FMessageHandler) FMessageHandler(std::move(e));
  };
  FPublic.Clear();
  FExterns.Clear();
  FLabels.Clear();
  FTypes.Clear();
  FAddressTakenIndexes.clear();
  FAddressTaken.clear();
  FUnits.clear();
  FSelectedUnit = -1;
  FUnitOfSymbol.clear();
  FRoutineLinks.clear();
  FNameIndex.clear();
  ForgetPublicPositions();
  FDirectives.clear();
  FLinkedPaths.clear();
  FEntries.clear();
  FCallGroups.clear();
  FGroupMasks.clear();
  FPlaceholders.clear();
  FRamVars.clear();
  FRomConsts.clear();
  FInitVars.clear();
  FImagesToKeep.clear();
  FRamSet.clear();
  FRomSet.clear();
  FInitGroups.clear();
  FGroupHead.clear();
  FConstImages.clear();
  FHexData.clear();
  FHexLines.clear();
  FChunks.Clear();
  FOwnedCode.clear();
  FOwned.Clear();
  // The three table routines come from FOwned, so they can only be made after it has been cleared.
  // Their size of 0 means "no table": EffectiveAddress relies on that for the handler table.
  FVectorTable = NewRoutine("___sysVT", "____sysVT");
  FJumpTable = NewRoutine("___sysGOTO", "____sysGOTO");
  FHandlerTable = NewRoutine("___sysHANDLERS", "____sysHANDLERS");
  for (TSymbol* t : {FVectorTable, FJumpTable, FHandlerTable}) t->Size = 0;
  FInitRoutine = nullptr;
  FHeapArray = FHeapSize = FHeapStart = nullptr;
  FHeapBytes = 0;
  FOrgAll = -1;
  // 200 is the default limit. FHandlerLimitSet tells it apart from a value given by a file, so the
  // first file may replace it without a redefinition error.
  FHandlerLimit = 200;
  FOrgAllSet = FHandlerLimitSet = false;
  FNoContextSaving = false;
  FNoLongJump = false;
  FPointerCall = false;
  FExternParam = false;
  FFarConstants = false;
  FStackSize = 0;
  FErrorCount = 0;
}

// --- messages ----------------------------------------------------------------

void TAvrLinker::PostError(int32_t number, int32_t line, const std::string& file, const std::string& a,
                           const std::string& b) {
  // The count goes up even when no handler is set or the limit is reached, because Link decides by
  // it whether to go on.
  ++FErrorCount;
  if (FErrorCount >= kMaxPostedErrors || !FMessageHandler) return;
  // Anything thrown while the text is built or posted is swallowed, so a failing message cannot
  // break off the link; the error is already counted.
  try {
    const char* format = LinkerMessageFormat(number);
    PostErrorStructure(FMessageHandler, number, ekError, line, 0, file,
                       FormatMessageText(format ? format : "%s", {a, b}));
  } catch (...) {
  }
}

void TAvrLinker::PostRoutineNotFound(const TSymbol* routine, int32_t line, const std::string& usedIn) {
  ++FErrorCount;
  if (FErrorCount >= kMaxPostedErrors || !FMessageHandler) return;
  try {
    const char* format = CompilerErrorFormat(20);
    PostErrorStructure(FMessageHandler, 20, ekError, line, 0, usedIn,
                       FormatMessageText(format ? format : "%s", {routine != nullptr ? routine->Name : "", usedIn}));
  } catch (...) {
  }
}

// Hints neither raise FErrorCount nor fall under the error limit, so they can be posted without
// influencing the link.
void TAvrLinker::PostInfo(int32_t number, int32_t line, const std::string& file, const std::string& a,
                          const std::string& b) {
  if (!FMessageHandler) return;
  try {
    const char* format = LinkerMessageFormat(number);
    PostErrorStructure(FMessageHandler, number, ekHint, line, 0, file,
                       FormatMessageText(format ? format : "%s", {a, b}));
  } catch (...) {
  }
}

void TAvrLinker::PostStatus(int32_t number, int32_t line, const std::string& file, const std::string& a,
                            const std::string& b) {
  if (!FStatusHandler) return;
  try {
    const char* format = LinkerMessageFormat(number);
    PostErrorStructure(FStatusHandler, number, ekStatus, line, 0, file,
                       FormatMessageText(format ? format : "%s", {a, b}));
  } catch (...) {
  }
}

// Const look-ups call this when an index does not fit its unit. They then return nullptr or 0 to
// their caller, so the raised count is what makes the link fail.
void TAvrLinker::ReportDamage(int32_t unit, const std::string& /*what*/) const {
  ++FErrorCount;
  if (FErrorCount >= kMaxPostedErrors || !FMessageHandler) return;
  const std::string file = unit >= 0 && unit < static_cast<int32_t>(FUnits.size())
                               ? FUnits[static_cast<size_t>(unit)].Path
                               : std::string();
  const char* format = CompilerErrorFormat(16);
  PostErrorStructure(FMessageHandler, kQclCorruptedMessage, ekStatus, 0, 0, file,
                     FormatMessageText(format ? format : "%s", {file}));
}

// --- look-up -----------------------------------------------------------------

TSymbol* TAvrLinker::FindSymbol(const std::string& asmName) const {
  // The heap symbols are compared first and so win over symbols of the same name in FNameIndex or
  // FPublic.
  if (FHeapSize != nullptr && platform::AnsiSameText(asmName, FHeapSize->AsmName)) return FHeapSize;
  if (FHeapStart != nullptr && platform::AnsiSameText(asmName, FHeapStart->AsmName)) return FHeapStart;
  const std::string key = platform::AnsiUpperCase(asmName);
  if (const auto it = FNameIndex.find(key); it != FNameIndex.end()) return it->second;
  // The first symbol of that name in FPublic, through the position index.
  if (FPublicIndexed > FPublic.Count()) ForgetPublicPositions();
  // Only symbols added since the last call are entered: with 50 of 80 indexed, positions 50 to 79
  // follow. Since emplace leaves an existing key alone, the earliest symbol of a name keeps its
  // place.
  for (; FPublicIndexed < FPublic.Count(); ++FPublicIndexed)
    if (const TSymbol* s = FPublic.Items(FPublicIndexed); s != nullptr)
      FPublicPositions.emplace(platform::AnsiUpperCase(s->AsmName), FPublicIndexed);
  const auto at = FPublicPositions.find(key);
  if (at == FPublicPositions.end()) return nullptr;
  if (TSymbol* s = FPublic.Items(at->second); s != nullptr && platform::AnsiSameText(s->AsmName, asmName))
    return s;
  // A symbol renamed since it was entered: search the list.
  for (int32_t i = 0; i < FPublic.Count(); ++i) {
    TSymbol* s = FPublic.Items(i);
    if (s != nullptr && platform::AnsiSameText(s->AsmName, asmName)) return s;
  }
  return nullptr;
}

// Needed whenever positions in FPublic may have changed. The next FindSymbol that gets as far as
// the position index then enters the whole list again from 0.
void TAvrLinker::ForgetPublicPositions() const {
  FPublicPositions.clear();
  FPublicIndexed = 0;
}

// Compares effective addresses, so a routine reached through the handler table is found by its
// real address. The first match in list order wins, and tcSBit symbols are passed over.
TSymbol* TAvrLinker::FindSymbolAt(uint8_t kind, int64_t address) const {
  for (int32_t i = 0; i < FPublic.Count(); ++i) {
    TSymbol* s = FPublic.Items(i);
    if (s != nullptr && s->Kind == kind && s->TypeCode != tcSBit && EffectiveAddress(s) == address) return s;
  }
  return nullptr;
}

TSymbol* TAvrLinker::ExternAt(int32_t index, bool report) {
  // Externals have negative indexes. An index of 0 or more is turned into -1, which is the first
  // external of the selected unit.
  TSymbol* e = SymbolRef(index < 0 ? index : -1);
  if (e != nullptr && report && IsExternalSymbol(e)) PostError(60, e->Line, SymbolUnit(e), e->Name);
  return e;
}

int32_t TAvrLinker::UnitOf(const TSymbol* s) const {
  const auto it = FUnitOfSymbol.find(s);
  return it == FUnitOfSymbol.end() ? -1 : it->second;
}

// The result refers into FUnits and can go stale when LinkFile adds a unit; copy it if it must
// outlive that.
const std::string& TAvrLinker::UnitName(int32_t unit) const {
  static const std::string empty;
  return unit >= 0 && unit < static_cast<int32_t>(FUnits.size()) ? FUnits[static_cast<size_t>(unit)].Path
                                                                   : empty;
}

std::string TAvrLinker::SymbolUnit(const TSymbol* s) const {
  if (s == nullptr) return {};
  if (!s->SourceFile.empty()) return s->SourceFile;
  return platform::ExtractFileName(UnitName(UnitOf(s)));
}

void TAvrLinker::SelectUnit(int32_t unit) {
  // An index out of range leaves the earlier selection in force. The three lists and FSelectedUnit
  // have to change together, since labels are looked up through the list's selected file and
  // symbols through the unit's bases.
  if (unit < 0 || unit >= static_cast<int32_t>(FUnits.size())) return;
  FSelectedUnit = unit;
  const std::string& path = FUnits[static_cast<size_t>(unit)].Path;
  FPublic.SelectFile(path);
  FExterns.SelectFile(path);
  FLabels.SelectFile(path);
}

TSymbol* TAvrLinker::SymbolRef(int32_t index, bool reportUnresolved) const {
  if (FSelectedUnit < 0) return nullptr;
  const TLinkUnit& u = FUnits[static_cast<size_t>(FSelectedUnit)];
  TSymbol* s = nullptr;
  if (index >= 0) {
    if (index < u.SymbolCount) s = FPublic.Items(static_cast<int64_t>(u.SymbolBase) + index);
  } else {
    // External -1 is number 0, -2 is number 1 and so on: with ExternBase 40, index -3 gives e = 2
    // and item 42. The negation is done in 64 bits because the smallest int32_t has no positive
    // counterpart. The check against the unit's count keeps an index from reaching into the next
    // unit's share.
    const int64_t e = -static_cast<int64_t>(index) - 1;
    if (e < u.ExternCount) s = FExterns.Items(u.ExternBase + e);
  }
  if (s == nullptr) {
    ReportDamage(FSelectedUnit, "symbol index out of range");
    return nullptr;
  }
  if (reportUnresolved && IsExternalSymbol(s))
    const_cast<TAvrLinker*>(this)->PostError(60, s->Line, SymbolUnit(s), s->Name);
  return s;
}

bool TAvrLinker::LabelInRange(int32_t label) const {
  if (FSelectedUnit < 0) return false;
  const TLinkUnit& u = FUnits[static_cast<size_t>(FSelectedUnit)];
  return label >= 0 && label < u.LabelCount;
}

TRoutineLink& TAvrLinker::LinkData(TSymbol* routine) {
  // The map entry is made on first use, and its unit is filled in then. LinkOf and CodeOf never
  // create one and return nullptr instead, so they suit const callers.
  TRoutineLink& l = FRoutineLinks[routine];
  if (l.Unit < 0) l.Unit = UnitOf(routine);
  return l;
}

const TRoutineLink* TAvrLinker::LinkOf(const TSymbol* routine) const {
  const auto it = FRoutineLinks.find(routine);
  return it == FRoutineLinks.end() ? nullptr : &it->second;
}

const std::vector<TCodeStruct*>* TAvrLinker::CodeOf(const TSymbol* routine) const {
  const TRoutineLink* l = LinkOf(routine);
  return l == nullptr ? nullptr : &l->Code;
}

bool TAvrLinker::IsEntry(const TSymbol* r) const {
  return std::find(FEntries.begin(), FEntries.end(), r) != FEntries.end();
}

// Rebuilds the main block's name from the unit's file name, in which certain characters are
// replaced by an underscore and their decimal character code: a unit "my-prog" gives
// "my_45prog_?main". A symbol without a unit name is never a main block.
bool TAvrLinker::IsMainBlock(const TSymbol* r) const {
  std::string unit = FileNameWithoutExt(SymbolUnit(r));
  std::string name;
  for (char c : unit) {
    switch (c) {
      case ' ': name += "_32"; break;
      case '-': name += "_45"; break;
      case '+': name += "_43"; break;
      case '(': name += "_40"; break;
      case ')': name += "_41"; break;
      default: name += c;
    }
  }
  return !unit.empty() && platform::AnsiSameText(r->Name, name + "_?main");
}

bool TAvrLinker::ShortJumps() const {
  // RomEnd is the last byte address, 4095 on a 4 KB device, so the first test takes in devices up
  // to 4 KB. Their 2048 words are within reach of RJMP and RCALL from anywhere. FNoLongJump is
  // worked out at the start of Link, so the answer counts only after that.
  return FMcu->RomEnd() < 4096 || FNoLongJump || FMcu->VectorSize() == 1;
}

bool TAvrLinker::NeedsJumpTable() const {
  // A vector of one word has room for a relative jump but not for JMP, and above 4 KB a relative
  // jump no longer reaches all of flash.
  return FNoLongJump || (FMcu->VectorSize() == 1 && FMcu->RomEnd() >= 4096);
}

// --- the resolver the encoder uses -------------------------------------------

bool TAvrLinker::IsXmega() const { return FMcu != nullptr && FMcu->IsXmega(); }

// Gives the address as placed, which for a routine with a handler-table entry is the address of
// that entry; EffectiveAddress goes on to the routine itself. Both give 0 for an index that
// SymbolRef turns down.
int64_t TAvrLinker::SymbolAddress(int32_t symbol) const {
  const TSymbol* s = SymbolRef(symbol);
  return s == nullptr ? 0 : s->Address;
}

int64_t TAvrLinker::EffectiveAddress(int32_t symbol) const {
  const TSymbol* s = SymbolRef(symbol);
  return s == nullptr ? 0 : EffectiveAddress(s);
}

int64_t TAvrLinker::LabelOffset(int32_t label) const {
  if (!LabelInRange(label)) {
    ReportDamage(FSelectedUnit, "label index out of range");
    return 0;
  }
  // The label number is relative to the file chosen by SelectUnit, so no unit base is added here.
  return FLabels.ObjectAt(label);
}

std::optional<uint8_t> TAvrLinker::ExternConstantByte(int32_t symbol, int byte) const {
  const TSymbol* s = SymbolRef(symbol);
  // Only externals, with their negative indexes, give a value; bytes run from 0 to 7. The symbol
  // is looked up first, so a bad index counts as damage even when the byte number is out of range
  // too.
  if (s == nullptr || symbol >= 0 || byte < 0 || byte >= 8) return std::nullopt;
  return s->Value[static_cast<size_t>(byte)];
}

int TAvrLinker::BitPosition(int32_t symbol) const {
  const TSymbol* s = SymbolRef(symbol);
  return s == nullptr ? 0 : s->BitPos;
}

int64_t TAvrLinker::EffectiveAddress(const TSymbol* s) const {
  if (s == nullptr) return 0;
  // A function whose address lies inside the handler table is represented by its table entry. With
  // the table at 0x100 and a size of 4, addresses 0x100 to 0x103 are replaced by RealAddress and
  // 0x104 is returned as it is. While RealAddress is still negative, the table address is
  // returned.
  if (s->Kind == skFunction && FHandlerTable->Size > 0 && FHandlerTable->Address >= 0 &&
      s->Address >= FHandlerTable->Address && s->Address < FHandlerTable->Address + FHandlerTable->Size) {
    const TRoutineLink* l = LinkOf(s);
    if (l != nullptr && l->RealAddress >= 0) return l->RealAddress;
  }
  return s->Address;
}

// --- the link -------------------------------------------------------------------

bool TAvrLinker::LinkFile(const std::string& path, bool checkName) {
  TLinkUnit unit;
  unit.Path = path;
  const int32_t index = static_cast<int32_t>(FUnits.size());
  // Register the file in the offset lists.
  FPublic.AddFile(path);
  FExterns.AddFile(path);
  // The bases must be taken before the reader appends anything, as the counts are found by
  // subtraction afterwards. If FPublic grows from 120 to 150 symbols, the unit has SymbolBase 120
  // and SymbolCount 30 and owns positions 120 to 149.
  unit.SymbolBase = FPublic.Count();
  unit.ExternBase = FExterns.Count();
  unit.AddressTakenBase = static_cast<int32_t>(FAddressTakenIndexes.size());

  // General information.
  FReader->Device = FMcu;
  const int32_t infoErrors = FReader->ReadGeneralInfo(path);
  if (const platform::TReadError& unread = FReader->Image->ReadError; unread.Failure != platform::TReadFailure::None) {
    if (unread.Failure == platform::TReadFailure::Missing)
      PostError(40, 0, path, path, "");
    else
      PostError(4, 0, path, platform::ReadErrorText(unread), "");
    // An unread file still gets its unit, so that FUnits stays in step with the files already
    // registered in the offset lists.
    FUnits.push_back(std::move(unit));
    return false;
  }
  FErrorCount += infoErrors;
  // Zero and negative values mean that the file sets no address. The first file that sets one
  // decides; a later one is an error even if it repeats the same value.
  if (FReader->OrgAll >= 0 && FReader->OrgAll != 0) {
    if (!FOrgAllSet) {
      FOrgAll = FReader->OrgAll;
      FOrgAllSet = true;
    } else {
      PostError(55, 0, path, "OrgAll address redefined", path);
    }
  }
  if (FReader->HandlerTableSize > 0) {
    if (!FHandlerLimitSet) {
      FHandlerLimit = FReader->HandlerTableSize;
      FHandlerLimitSet = true;
    } else {
      PostError(55, 0, path, "Handler Table size redefined", path);
    }
  }
  // One file that asks for this switches context saving off for the whole program.
  if (FReader->ContextSavingDisabled) FNoContextSaving = true;
  unit.SourceName = FReader->SourceName;
  // The file's name against the source it was compiled from.
  if (checkName && !platform::AnsiSameText(FileNameWithoutExt(path), FileNameWithoutExt(unit.SourceName)))
    PostError(4, 0, unit.SourceName,
              "object file name [" + path + "]  does not match source file name [" + unit.SourceName + "]");
  // The core of the unit.
  unit.Xmega = IsXmegaDeviceName(FReader->DeviceName);
  // Load it.
  const int32_t loaded = FReader->LoadForLink(path);
  FErrorCount += loaded;
  unit.SourceNames = FReader->SourceNames;
  unit.SymbolCount = FPublic.Count() - unit.SymbolBase;
  unit.ExternCount = FExterns.Count() - unit.ExternBase;
  unit.AddressTakenCount = static_cast<int32_t>(FAddressTakenIndexes.size()) - unit.AddressTakenBase;
  // The unit is appended to FUnits further down, so index is the position it is about to get.
  // Until then UnitName finds nothing for these symbols.
  for (int32_t i = unit.SymbolBase; i < FPublic.Count(); ++i) FUnitOfSymbol[FPublic.Items(i)] = index;
  for (int32_t i = unit.ExternBase; i < FExterns.Count(); ++i) FUnitOfSymbol[FExterns.Items(i)] = index;
  // "_main" is kept at the front, where Link looks for it, and a second "_main" is dropped. Other
  // entry routines keep the order in which they were read.
  for (TSymbol* e : FReader->EntryRoutines) {
    const bool isMain = platform::AnsiSameText(e->AsmName, "_main");
    const bool haveMain = !FEntries.empty() && platform::AnsiSameText(FEntries.front()->AsmName, "_main");
    if (isMain) {
      if (!haveMain) FEntries.insert(FEntries.begin(), e);
    } else {
      FEntries.push_back(e);
    }
  }
  for (const auto& d : FReader->Directives) FDirectives.push_back(d);
  FUnits.push_back(std::move(unit));
  FLinkedPaths.push_back(path);
  return loaded == 0 && infoErrors == 0;
}

void TAvrLinker::AddUsedLibraries(const std::vector<std::string>& names, std::vector<std::string>& pending) {
  for (std::string name : names) {
    if (platform::ExtractFileExt(name).empty()) name += ".qcl";
    const std::string found = FSettings.FindFile ? FSettings.FindFile(name) : std::string();
    // What is found but is no regular file is refused by LinkFile.
    if (found.empty()) {
      // The loop goes on after a library that was not found, so one run reports all missing ones
      // of this list.
      PostError(40, 0, name, name, "");
      continue;
    }
    if (std::find(pending.begin(), pending.end(), found) == pending.end()) pending.push_back(found);
  }
}

void TAvrLinker::LinkUsedLibraries(std::vector<std::string>& pending) {
  // The list grows while it is worked through, since libraries used by a library are appended to
  // it. That is why the loop goes by index and copies the path: a reference could dangle after an
  // append. If A uses B and B uses A, A is already pending or linked when it is named again, so
  // the loop ends.
  for (size_t i = 0; i < pending.size(); ++i) {
    const std::string path = pending[i];
    bool linked = false;
    for (const std::string& p : FLinkedPaths)
      if (platform::AnsiSameText(p, path)) linked = true;
    if (linked) continue;
    const bool ok = LinkFile(path, false);
    const std::vector<std::string> libraries = FReader->LibraryFiles;
    if (!ok || FErrorCount != 0) return;
    AddUsedLibraries(libraries, pending);
  }
}

int32_t TAvrLinker::Link(const std::vector<std::string>& files) {
  FExternParam = false;
  if (FMcu == nullptr) {
    PostError(12, 0, "", "device not set");
    return FErrorCount;
  }
  FReader->Device = FMcu;
  StartDebugOutputs();
  FMcu->SelectSpace(msRAM);
  // Devices of 4 KB and more without JMP or CALL call and jump through Z.
  FNoLongJump = FMcu->RomEnd() >= 0x1000 &&
                (!FMcu->SupportedInstructions().test(iJMP) || !FMcu->SupportedInstructions().test(iCALL));
  // The XMEGA boot section.
  if (FMcu->IsXmega()) FMcu->BootSize = FMcu->RomEnd() < 0x20000 ? 4096 : 8192;

  // Read every file.
  std::vector<std::string> pending;
  // LibraryFiles belongs to the file read last, so it must be collected before the next LinkFile.
  // Files named by the caller are all read before the first library.
  for (const std::string& path : files) {
    LinkFile(path, true);
    if (FErrorCount != 0) break;
    AddUsedLibraries(FReader->LibraryFiles, pending);
  }
  // The libraries they use.
  if (FErrorCount == 0) LinkUsedLibraries(pending);
  if (FErrorCount != 0) return FErrorCount;

  // The heap, the routines' priorities, and the main routine as first entry.
  SetupHeap();
  SetPriorities();
  if (FEntries.empty() || !platform::AnsiSameText(FEntries.front()->AsmName, "_main")) {
    PostError(57, 0, "");
    return FErrorCount;
  }
  // Names, externals, far copies and taken addresses resolved; the call
  // groups built.
  BuildNameIndex();
  if (FErrorCount != 0) return FErrorCount;
  ResolveExterns();
  if (FErrorCount != 0) return FErrorCount;
  SubstituteFarCopies();
  ResolveAddressTaken();
  if (FErrorCount != 0) return FErrorCount;
  BuildCallGroups();
  if (FErrorCount != 0) return FErrorCount;

  // RAM placed; the heap starts at its array unless the program set it.
  PlaceRam(6);
  CompleteRamVariables();
  PlaceRam(5);
  PlaceRam(4);
  // -1 marks a heap start that the program did not set. The test has to follow the RAM placement,
  // which gives the array its address.
  if (FHeapArray != nullptr && FHeapStart != nullptr && FHeapStart->IntValue() == -1)
    FHeapStart->SetIntValue(FHeapArray->Address);
  ResolveAliases();
  GroupInitialisedVariables();

  // Each routine's peephole pass and jump relaxation.
  for (auto& group : FCallGroups) {
    for (TSymbol* r : group) {
      TRoutineLink& l = LinkData(r);
      l.VectorAddress = -1;
      l.JumpEntry = -1;
      // Jumps are relaxed on code the peephole pass has already shortened. On devices without JMP
      // or CALL, a second pass then runs over the relaxed result.
      RunPeephole(r, false);
      RelaxJumps(r);
      if (FNoLongJump) RunPeephole(r, true);
    }
  }
  // The vector, handler and jump tables sized; flash placed once, calls
  // shortened, the jump table filled and flash placed again.
  SizeVectorTable();
  const int64_t romEnd = FMcu->RomEnd();
  if (romEnd > 4095) {
    SizeHandlerTable();
    if (NeedsJumpTable()) SizeJumpTable();
  }
  // Which calls can be short depends on where the routines lie, and shortening them moves the
  // routines again. The first placement supplies the distances and the second the final addresses.
  // The tables had to be sized beforehand because they take up flash as well.
  PlaceRom(0);
  if (FErrorCount == 0) ShortenCalls();
  if (NeedsJumpTable()) FillJumpTable();
  PlaceRom(1);
  if (FErrorCount == 0 && romEnd > 0xFFFF) CheckReadsWithinOnePage();
  // Filled last, after the second placement, so that the entries are made from addresses that no
  // longer move.
  if (romEnd > 4095) FillHandlerTable();

  // Constants, stack pointer and start-up code; then the output files.
  if (FErrorCount == 0) {
    if (romEnd <= 0x10000) PlaceConstants(FChunks, false);
    // Each step runs only while no error has been counted, so a failed one keeps the following
    // ones from working on half-finished data.
    if (FErrorCount == 0) SetupStackPointer();
    if (FErrorCount == 0) BuildConstantImages();
    if (FErrorCount == 0) BuildInitRoutine();
    if (FErrorCount == 0) CheckPlacedReferences();
    if (FErrorCount == 0) {
      if (FExternParam) PostError(4, 0, "", "Extern param not resolved");
      LoadSourceTexts();
      WriteHex();
      CollectDebugOutputs();
      NoteFigures();
      if (FErrorCount == 0) PostStatistics();
      for (TSymbol* s : FRamVars) FLinked.insert(s);
      for (TSymbol* s : FRomConsts) FLinked.insert(s);
      if (FErrorCount == 0) WriteCallerTable();
      if (FDebug) WriteDebugInfo();
      WriteListing();
    }
  }
  return FErrorCount;
}

// --- statistics -----------------------------------------------------------------

namespace {

// n * 100 / d rounded to the nearest integer, a half to the even neighbour.
int64_t PercentHalfEven(int64_t n, int64_t d) {
  if (d <= 0) return 0;
  const int64_t num = n * 100;
  int64_t q = num / d;
  const int64_t r = num % d;
  // A remainder above half rounds up; exactly half rounds up only when q is odd. 1 of 8 gives 12
  // remainder 4 and stays 12, while 3 of 8 gives 37 remainder 4 and becomes 38.
  if (2 * r > d || (2 * r == d && (q & 1) != 0)) ++q;
  return q;
}

}  // namespace

void TAvrLinker::PostStatistics() {
  FMcu->SelectSpace(msRX);
  int32_t free = 0;
  for (int64_t a = 0; a < 32; ++a) {
    if (FMcu->IsAddressFree(a)) {
      // Counting marks the free registers as used, so the register figures are right only the
      // first time; a second call would find none free.
      FMcu->MarkAddressUsed(a);
      ++free;
    }
  }
  const int64_t used = 32 - free;
  // With 12 registers free, 20 are used: 2000 / 32 is 62 remainder 16, an exact half, and stays at
  // the even 62. The free share is taken as 100 minus that, 38, so the two always add up to 100.
  const int64_t pct = PercentHalfEven(used, 32);
  PostInfo(144, 0, "", "Used RX (bytes): " + std::to_string(used) + " (" + std::to_string(pct) + "%)",
           "  Free RX (bytes): " + std::to_string(32 - used) + " (" + std::to_string(100 - pct) + "%)");
  FMcu->SelectSpace(msRAM);
  // UsedCount refers to the space selected just before. The heap array is part of that count, so
  // its bytes are taken off and shown on a line of their own.
  int64_t staticRam = FMcu->UsedCount();
  if (FHeapArray != nullptr) staticRam -= FHeapBytes;
  PostInfo(144, 0, "", "Static RAM (bytes): " + std::to_string(staticRam),
           "  Dynamic RAM (bytes): " + std::to_string(FStackSize));
  if (FHeapArray != nullptr) PostInfo(144, 0, "", "HEAP RAM (bytes): " + std::to_string(FHeapBytes), "");
  // BootSize is in words, hence the factor 2, while RomEnd and the figures shown are in bytes.
  // With BootOption 0 the boot section is not counted as available: for a last address of 131071
  // and a BootSize of 4096, 131072 - 8192 = 122880 bytes make up 100%.
  const int64_t reserve = FMcu->BootOption == 0 ? int64_t{FMcu->BootSize} * 2 : 0;
  const int64_t last = FMcu->RomEnd();
  const int64_t usedRom = FChunks.UsedBytes;
  const int64_t romPct = PercentHalfEven(usedRom, last - reserve + 1);
  PostInfo(144, 0, "", "Used ROM (bytes): " + std::to_string(usedRom) + " (" + std::to_string(romPct) + "%)",
           " Free ROM (bytes): " + std::to_string(last + 1 - usedRom - reserve) + " (" +
               std::to_string(100 - romPct) + "%)");
  PostStatus(145, 0, FSettings.ProjectName);
}

}  // namespace qb
