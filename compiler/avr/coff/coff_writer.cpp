/*
 * Turns the debug file of a compiled AVR program into a COFF image with symbols, sections and line
 * numbers. The constructor has a simulator load the debug file, then builds the string table, the
 * symbol table, the sections and the headers. That order is needed: symbols look up string
 * offsets, and sections use the routine entries the symbol pass recorded. Records refer to each
 * other by pointer until Layout numbers them and writes the bytes for Image and Save. An error
 * kept in FError makes Image return nothing and Save return 1.
 */
#include "compiler/avr/coff/coff_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_file.h"
#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/debugger.h"
#include "compiler/sim/sim_device.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

// Type chains, member lists and nested structures come from a file; a
// damaged one may loop. Every walk stops after this many steps.
constexpr int kChainLimit = 64;
// Bounds the nesting of the recursive walks. Depth alone does not bound the work: two members at
// each of 48 levels would already allow 2^48 visits, hence the limit on the total number of steps
// as well.
constexpr int kDepthLimit = 48;
constexpr int64_t kWalkLimit = 4'000'000;

// Relies on the order of the type codes: a code inserted inside either range becomes a scalar
// here.
bool IsScalarCode(uint8_t c) { return (c >= tcByte && c <= tcDouble) || (c >= tcVoid && c <= tcChar); }
bool IsStructCode(uint8_t c) { return c == tcRecord || c == tcUnion; }
// The low four bits of a COFF type hold the base type, and CoffTypeAt gives 8 to records and 9 to
// unions. Derivations sit above those bits, so a pointer to a record passes this test too.
bool HasStructBase(uint16_t type) { return (type & 0x0F) == 8 || (type & 0x0F) == 9; }

// The first symbol of the base-type chain (the symbol itself first) that
// holds array bounds.
TSymbol* ArrayTypeOf(TSymbol* s) {
  for (int i = 0; s != nullptr && i < kChainLimit; ++i, s = s->BaseType)
    if (s->ArrayBounds) return s;
  return nullptr;
}
TSymbol* ElementOf(TSymbol* s) {
  TSymbol* a = ArrayTypeOf(s);
  return a != nullptr ? a->BaseType : nullptr;
}
// The structure type of a record or union: the first of its base-type chain
// that has members; the symbol itself when none has.
TSymbol* StructTypeOf(TSymbol* s) {
  TSymbol* t = s;
  for (int i = 0; t != nullptr && i < kChainLimit; ++i, t = t->BaseType)
    if (t->Members && !t->Members->empty()) return t;
  return s;
}
// What a pointer points to: the base of its pointer type declaration.
TSymbol* PointedOf(TSymbol* s) {
  // A pointer variable has its pointer type as base, whose own base is the target. When the base
  // is no pointer type, it is the target itself.
  TSymbol* d = s->BaseType;
  if (d != nullptr && d != s && d->TypeCode == tcPointer) return d->BaseType;
  return d;
}
// Follows pointer types down to the first pointed type that is not a pointer.
TSymbol* FinalTarget(TSymbol* s) {
  TSymbol* t = PointedOf(s);
  for (int i = 0; t != nullptr && t->TypeCode == tcPointer && i < kChainLimit; ++i) t = PointedOf(t);
  // A chain that is still a pointer when the step limit is reached counts as having no target.
  return t != nullptr && t->TypeCode == tcPointer ? nullptr : t;
}

// Above the four base bits lie six fields of two bits, and the derivation goes into the lowest
// free one. With derivation 1, type 12 becomes 28, and a second time 92. When all six are taken
// the type comes back unchanged.
uint16_t AddDerivation(uint16_t type, uint16_t derivation) {
  for (int field = 0; field < 6; ++field) {
    const int shift = 4 + 2 * field;
    if (((type >> shift) & 3) == 0) return static_cast<uint16_t>(type | derivation << shift);
  }
  return type;
}

uint16_t CoffTypeAt(const TSymbol* s, int depth) {
  if (s == nullptr || depth > kChainLimit) return 0;
  // A symbol marked neither signed nor unsigned gets type 0 from this helper.
  auto bySign = [s](uint16_t signedType, uint16_t unsignedType) -> uint16_t {
    return s->Signedness == sgSigned ? signedType : s->Signedness == sgUnsigned ? unsignedType : 0;
  };
  switch (s->TypeCode) {
    case tcByte: return bySign(2, 12);
    case tcWord: return 14;
    case tcLongWord: return 15;
    case tcShort: return bySign(3, 13);
    case tcInteger: return bySign(4, 14);
    case tcLongInt: return bySign(5, 15);
    case tcFloat: return 6;
    case tcDouble: return 7;
    case tcRecord: return 8;
    case tcUnion: return 9;
    case tcVoid: return 1;
    case tcSBit:
    case tcBit:
    case tcChar: return 2;
    case tcPointer: {
      const TSymbol* t = PointedOf(const_cast<TSymbol*>(s));
      // The type of the routine itself is left out: its pointer is a plain pointer over base type
      // 0.
      if (t != nullptr && t->TypeCode == tcRoutine) return AddDerivation(0, coff::dtPointer);
      return AddDerivation(CoffTypeAt(t, depth + 1), coff::dtPointer);
    }
    case tcArray:
    case tcString: {
      const TSymbol* e = ElementOf(const_cast<TSymbol*>(s));
      if (e == nullptr && s->TypeCode == tcString) return AddDerivation(2, coff::dtArray);
      // An array of arrays gets a single array derivation, that of the innermost element type. The
      // dimensions are kept in the record ArrayAux makes.
      if (e != nullptr && (e->TypeCode == tcArray || e->TypeCode == tcString)) return CoffTypeAt(e, depth + 1);
      return AddDerivation(CoffTypeAt(e, depth + 1), coff::dtArray);
    }
    case tcRoutine:
      // A routine without a result type is described as a function returning void, type 1.
      return AddDerivation(s->BaseType != nullptr ? CoffTypeAt(s->BaseType, depth + 1) : 1, coff::dtFunction);
    default: return 0;
  }
}

// --- little-endian output
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Overwrites four bytes that are already in the output, low byte first. Layout uses it for
// positions known only after later parts are written.
void Patch32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Longer text is cut and shorter text filled with zeros: ".data0" in a field of eight is followed
// by two. Text that fills the field has no closing zero.
void PutText(std::string& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : '\0');
}

bool ContainsText(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Section names are a prefix and a number in decimal digits, within the
// eight characters of the name field: ".data0" ... ".data999", ".next1" ...
// ".next999".
constexpr int kLastSectionNumber = 999;
std::string SectionName(const char* prefix, int n) { return prefix + std::to_string(n); }

// A routine's parameter or local (also its result): described inside the
// routine's block, never as a variable of its own.
bool BelongsToRoutine(const TSymbol* s) {
  return s->StorageClass == scLocal || s->StorageClass == scParameter || s->StorageClass == scResult ||
         (s->Owner != nullptr && s->Owner->TypeCode == tcRoutine);
}

// Whether a variable is storage the program keeps in data memory. The
// register file and the I/O registers (the device's named registers), flash
// constants, and what lives on a routine's frame or in a register have no
// place in a data section.
bool IsDataStorage(const TSymbol* v) {
  if (v->Size <= 0 || v->Address < 0) return false;
  if (v->Space == spRx || v->Space == spIo || v->Space == spSfr || v->Space == spCode) return false;
  return v->Linkage != lkLocal && v->Linkage != lkRegister;
}

}  // namespace

uint16_t CoffType(const TSymbol* symbol) { return CoffTypeAt(symbol, 0); }

// SOURCE_DATE_EPOCH, when it holds a number, replaces the clock, so that a build can be repeated
// with the same stamp. Text that is not a number is ignored.
uint32_t CoffTimeStamp() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    int64_t seconds = 0;
    if (platform::TryStrToInt64(epoch, seconds)) now = static_cast<std::time_t>(seconds);
  }
  std::tm parts{};
  if (localtime_r(&now, &parts) == nullptr) return static_cast<uint32_t>(now);
  // The stamp is local time: two hours east of UTC, 1000 becomes 8200. The machine's zone
  // therefore takes part in it even when the variable is set.
  return static_cast<uint32_t>(static_cast<int64_t>(now) + parts.tm_gmtoff);
}

// ---------------------------------------------------------------------------
TCOFFWriterAVR::TCOFFWriterAVR(TMcuInfoAvr& mcu, const std::string& deviceName, const std::string& debugFileName,
                               TCoffFindFile findFile)
    : FDeviceName(deviceName), FFindFile(std::move(findFile)) {
  // The last four characters are replaced whatever they are, so the name is expected to end in a
  // dot and three letters: "prog.hex" becomes "prog.dbg". A shorter name just gets the extension
  // added.
  FDebugFileName = debugFileName.size() >= 4 ? debugFileName.substr(0, debugFileName.size() - 4) + ".dbg"
                                             : debugFileName + ".dbg";
  const TSimDevice device = SimDeviceFromMcu(mcu);
  if (device.Xmega) FSimulator = std::make_unique<TAVRXmegaSimulator>(device);
  else FSimulator = std::make_unique<TAVRSimulator>(device);
  // A debug file that does not exist sets no error; the tables are then built from what the new
  // simulator holds.
  if (platform::FileExists(FDebugFileName)) FError = FSimulator->LoadDebugFile(FDebugFileName);
  if (!FError.empty()) return;

  BuildStringTable();
  BuildSymbolTable();
  BuildSections();
  BuildOptionalHeader();
  BuildFileHeader();
}

TCOFFWriterAVR::~TCOFFWriterAVR() = default;

// --- string table ------------------------------------------------------------

bool TCOFFWriterAVR::IsInStringTable(const std::string& text) const {
  return std::any_of(FStrings.begin(), FStrings.end(), [&text](const auto& e) { return e.first == text; });
}

// Appends without looking for the same text first, and returns the offset the text will have in
// the written table. Each text takes its length plus one for the closing zero, so eight characters
// move the next offset by nine.
uint32_t TCOFFWriterAVR::AddString(const std::string& text) {
  const uint32_t at = FNextStringOffset;
  FStrings.emplace_back(text, at);
  FNextStringOffset += static_cast<uint32_t>(text.size()) + 1;
  return at;
}

void TCOFFWriterAVR::AddLongName(const std::string& name) {
  // Names up to seven characters are written into the symbol entry itself; SetEntryName and Layout
  // draw the same line.
  if (name.size() >= 8 && !IsInStringTable(name)) AddString(name);
}

void TCOFFWriterAVR::BuildStringTable() {
  std::vector<std::string>& names = FSimulator->FileNames;
  // This edits the simulator's own list, not a copy: names of five characters or fewer are gone
  // for later readers too.
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.size() <= 5; }),
              names.end());
  auto find = [this](const std::string& name) { return FFindFile ? FFindFile(name) : std::string(); };
  for (const std::string& name : names) {
    if (std::find(FFileNames.begin(), FFileNames.end(), name) != FFileNames.end()) continue;
    std::string path;
    if (ContainsText(name, ".h")) path = find(name);
    else {
      // The unit's source; a unit compiled from the installation's sources
      // lies in the cache, away from its source.
      path = find(platform::ChangeFileExt(name, ".qbas"));
      if (path.empty()) path = platform::ChangeFileExt(find(platform::ChangeFileExt(name, ".qcl")), ".qbas");
    }
    // Names and paths grow in step. The path joins the string table even when no file was found,
    // as an empty text of one byte.
    FFileNames.push_back(name);
    FFilePaths.push_back(path);
    AddString(path);
  }
  // Structures are visited even when their own name is short, because a member's name may be long.
  for (TSymbol* s : FSimulator->SymbolList)
    if (IsStructCode(s->TypeCode) || s->Name.size() >= 8) CollectLongNames(s, nullptr, 0);
}

// Walks a symbol the way the symbol table will be built and enters its long names ahead of time. A
// name it misses is no loss, as SetEntryName adds it later. The parent tells whose name matters: a
// structure reached through an array or pointer enters the variable's name, not its own.
void TCOFFWriterAVR::CollectLongNames(TSymbol* s, TSymbol* parent, int depth) {
  if (s == nullptr || depth > kDepthLimit) return;
  const uint8_t code = s->TypeCode;
  if (IsScalarCode(code)) {
    AddLongName(s->Name);
  } else if (code == tcPointer) {
    TSymbol* t = FinalTarget(s);
    const bool structBase = HasStructBase(CoffType(s));
    if (t != nullptr && t->TypeCode == tcRoutine) {
      AddLongName(s->Name);
    } else if (t != nullptr && t->TypeCode == tcArray) {
      if (structBase) CollectLongNames(StructTypeOf(ElementOf(t)), s, depth + 1);
      else AddLongName(s->Name);
    } else if (!structBase) {
      AddLongName(s->Name);
    } else if (t != nullptr && FVisitedMembers.count(s) == 0) {
      CollectLongNames(StructTypeOf(t), s, depth + 1);
    }
  } else if (code == tcArray) {
    if (HasStructBase(CoffType(s))) CollectLongNames(StructTypeOf(ElementOf(s)), s, depth + 1);
    else AddLongName(s->Name);
  } else if (IsStructCode(code)) {
    TSymbol* t = StructTypeOf(s);
    if (t->Members) {
      int count = 0;
      for (TSymbol* m : *t->Members) {
        // An empty slot ends the member list here; the members after it are not visited. The same
        // rule holds in StructTag.
        if (m == nullptr || ++count > 4096) break;
        // Marked before the member is visited, so a member that points to a structure is not
        // followed. A list node whose next field points to its own type would otherwise lead back
        // here again and again, until the depth limit.
        FVisitedMembers.insert(m);
        if (!IsStructCode(m->TypeCode)) {
          CollectLongNames(m, s, depth + 1);
        } else {
          if (StructTypeOf(m) != t) CollectLongNames(StructTypeOf(m), m, depth + 1);
          AddLongName(m->Name);
        }
      }
    }
    if (parent == nullptr) AddLongName(s->Name);
    else if (parent->TypeCode == tcArray || parent->TypeCode == tcPointer) AddLongName(parent->Name);
    else if (parent->TypeCode == tcRoutine) AddLongName(s->Name);
  } else if (code == tcRoutine) {
    AddLongName(s->Name);
    if (s->Routine)
      for (const auto* list : {&s->Routine->Params, &s->Routine->Locals})
        if (*list)
          for (TSymbol* q : **list)
            if (q != nullptr && q->Name.size() >= 8 && !IsInStringTable(q->Name)) CollectLongNames(q, s, depth + 1);
  }
}

// --- symbol table ------------------------------------------------------------

void TCOFFWriterAVR::SetEntryName(TSymbolTableEntry& e, const std::string& name) {
  e.Name = name;
  if (name.size() <= 7) return;
  // The last entry of that text; a name no pass collected joins the table.
  for (auto it = FStrings.rbegin(); it != FStrings.rend(); ++it)
    if (it->first == name) {
      e.NameOffset = it->second;
      return;
    }
  // Adding a text this late is still in order, because the string table is written last, in
  // Layout.
  e.NameOffset = AddString(name);
}

// The parent decides what a symbol is: a variable of the program without one, a member inside a
// record or union, an argument or automatic variable inside a routine. For external symbols the
// section set here is only a default, which Layout replaces when a section holds the symbol's
// value.
void TCOFFWriterAVR::SetStorageClass(TSymbol* parent, TSymbolTableEntry& e, TParentMode mode) {
  e.Section = -1;
  if (parent == nullptr) {
    e.StorageClass = coff::scExternal;
    e.Section = 0;
  } else if (parent->TypeCode == tcRecord) {
    e.StorageClass = coff::scMemberOfStruct;
    e.Section = 0;
  } else if (parent->TypeCode == tcUnion) {
    e.StorageClass = coff::scMemberOfUnion;
  } else if (parent->TypeCode == tcArray) {
    e.StorageClass = coff::scExternal;
  } else if (parent->TypeCode == tcRoutine) {
    e.StorageClass = mode == TParentMode::Parameters ? coff::scArgument : coff::scAuto;
  } else {
    e.StorageClass = 0;
    e.Section = 0;
  }
}

TSymbolTableEntry* TCOFFWriterAVR::PlainEntry(TSymbol* s, TSymbol* parent, TCoffRecords& out, TParentMode mode) {
  auto e = std::make_unique<TSymbolTableEntry>();
  SetEntryName(*e, s->Name);
  SetStorageClass(parent, *e, mode);
  // For a structure member this is its offset, not an address, since StructTag stored the offset
  // in the Address field beforehand.
  e->Value = s->Address;
  e->Type = CoffType(s);
  // The entry stays where it is on the heap when its owner moves between lists, so this pointer
  // remains usable for the caller.
  TSymbolTableEntry* raw = e.get();
  out.push_back(std::move(e));
  return raw;
}

TSymbolTableEntry* TCOFFWriterAVR::FileEntryIndex(const std::string& file) const {
  const auto it = FFileMap.find(file);
  return it != FFileMap.end() ? it->second : nullptr;
}

std::unique_ptr<Taux_array> TCOFFWriterAVR::ArrayAux(TSymbol* array, TSymbol* owner, const std::string& file,
                                                     int depth) {
  // Describes up to four dimensions, outermost first: an array of 3 arrays of 4 bytes gives 3, 4,
  // 0, 0 if the unused fields start at zero. Deeper levels are dropped, and a string as element
  // counts as a further level.
  auto aux = std::make_unique<Taux_array>();
  aux->Size = static_cast<uint16_t>(array->Size);
  TSymbol* level = ArrayTypeOf(array);
  for (int d = 0; d < 4 && level != nullptr; ++d) {
    aux->Dimensions[d] = static_cast<uint16_t>(level->ArrayBounds->Count);
    TSymbol* element = level->BaseType;
    level = element != nullptr && (element->TypeCode == tcArray || element->TypeCode == tcString)
                ? ArrayTypeOf(element)
                : nullptr;
  }
  if (HasStructBase(CoffType(array))) {
    TSymbol* structure = StructTypeOf(ElementOf(array));
    if (structure != nullptr) structure->SourceFile = file;
    aux->Tag = StructTag(structure, owner, file, depth + 1);
  } else {
    // When the elements are not structures, the tag refers to the entry of the source file.
    aux->Tag = FileEntryIndex(file);
  }
  return aux;
}

TSymbolTableEntry* TCOFFWriterAVR::StructTag(TSymbol* t, TSymbol* user, const std::string& file, int depth) {
  if (t == nullptr) return nullptr;
  // Each structure type is described once, and later users share its tag.
  if (const auto it = FTagMap.find(t); it != FTagMap.end()) return it->second;
  if (depth > kDepthLimit) return nullptr;
  const bool isUnion = t->TypeCode == tcUnion || (user != nullptr && user->TypeCode == tcUnion);
  TCoffRecords records;
  auto tag = std::make_unique<TSymbolTableEntry>();
  // Six characters plus one make seven, the longest name that still fits into the entry. A number
  // of two digits would need the string table, so the counter goes on with the characters after
  // '9'.
  SetEntryName(*tag, "__tag_" + std::string(1, static_cast<char>('0' + FTagCounter++)));
  tag->Section = -2;
  tag->Type = isUnion ? 9 : 8;
  tag->StorageClass = isUnion ? coff::scUnionTag : coff::scStructTag;
  TSymbolTableEntry* tagEntry = tag.get();
  // Entered before the members are visited: a member that leads back to this type then finds the
  // tag instead of starting the structure again.
  FTagMap[t] = tagEntry;
  records.push_back(std::move(tag));
  const int32_t size = user != nullptr ? user->Size : t->Size;
  auto tagAux = std::make_unique<Taux_tag>();
  tagAux->Size = static_cast<uint16_t>(size);
  Taux_tag* tagAuxRaw = tagAux.get();
  records.push_back(std::move(tagAux));

  // The members, with their offsets in the structure.
  int32_t offset = 0;
  if (t->Members) {
    int count = 0;
    for (TSymbol* m : *t->Members) {
      if (m == nullptr || ++count > 4096) break;
      // The running offset is stored in the member itself, where PlainEntry reads it. Record
      // members of 1, 2 and 4 bytes get the offsets 0, 1 and 3, without padding.
      m->Address = offset;
      offset += m->Size;
      // AddSymbolEntries skips symbols of another source file, so the member has to carry the file
      // being written.
      m->SourceFile = file;
      if (!IsStructCode(m->TypeCode)) {
        AddSymbolEntries(m, t, records, file, depth + 1);
        continue;
      }
      TSymbol* inner = StructTypeOf(m);
      // A member of the structure's own type refers to the tag now being built.
      TSymbolTableEntry* innerTag = inner != t ? StructTag(inner, m, file, depth + 1) : tagEntry;
      auto e = std::make_unique<TSymbolTableEntry>();
      SetEntryName(*e, m->Name);
      SetStorageClass(t, *e, TParentMode::Locals);
      e->Value = m->Address;
      e->Type = CoffType(m);
      records.push_back(std::move(e));
      auto var = std::make_unique<Taux_var>();
      var->Tag = innerTag;
      var->Size = static_cast<uint16_t>(m->Size);
      records.push_back(std::move(var));
    }
  }
  auto eos = std::make_unique<TSymbolTableEntry>();
  SetEntryName(*eos, ".eos");
  eos->Value = size;
  eos->Section = -1;
  eos->StorageClass = coff::scEndOfStruct;
  // Layout turns this pointer into the index just past the .eos entry and its auxiliary record.
  tagAuxRaw->EndAfter = eos.get();
  records.push_back(std::move(eos));
  auto eosAux = std::make_unique<Taux_eos>();
  eosAux->Tag = tagEntry;
  eosAux->Size = static_cast<uint16_t>(size);
  records.push_back(std::move(eosAux));
  // The finished block goes straight into the symbol table, not into the list of the caller. A
  // caller still holds its own records back at this point, so the tag comes before the symbol that
  // uses it and the two blocks never mix.
  for (auto& r : records) FSymbols.push_back(std::move(r));
  return tagEntry;
}

void TCOFFWriterAVR::AddSymbolEntries(TSymbol* s, TSymbol* parent, TCoffRecords& target, const std::string& file,
                                      int depth, TParentMode mode) {
  if (s == nullptr || depth > kDepthLimit) return;
  // BuildSymbolTable offers the whole symbol list once for each file; this test keeps a symbol to
  // the file it came from.
  if (s->Name == "su_addr" || s->SourceFile != file) return;
  // Symbol lists that refer to each other (a damaged file) could multiply
  // the walk without end.
  if (++FWalkSteps > kWalkLimit) {
    // The first error is kept. Image and Save then refuse, so a table cut short here is never
    // written.
    if (FError.empty()) FError = "The symbols of the debug file \"" + FDebugFileName + "\" refer to each other without end";
    return;
  }
  // An array or pointer inside an array or pointer has no entry of its own;
  // nothing is written for it that would have to follow an entry.
  const bool entryless = parent != nullptr && (parent->TypeCode == tcArray || parent->TypeCode == tcPointer);
  // Entries are gathered here and passed on only at the end, because StructTag may append its own
  // block to the symbol table in the meantime.
  TCoffRecords records;
  switch (s->TypeCode) {
    case tcArray: {
      if (entryless) break;
      PlainEntry(s, parent, records, mode);
      records.push_back(ArrayAux(s, s, file, depth));
      TSymbol* element = ElementOf(s);
      if (element != nullptr && element->BaseType != nullptr && !IsStructCode(element->TypeCode))
        AddSymbolEntries(element, s, records, file, depth + 1);
      break;
    }
    case tcRecord:
    case tcUnion: {
      TSymbol* t = StructTypeOf(s);
      TSymbolTableEntry* tag = StructTag(t, s, file, depth + 1);
      // Only a variable gets an entry here. For a structure reached from another symbol, making
      // sure of its tag is enough.
      if (parent == nullptr || parent->TypeCode == tcRoutine) {
        PlainEntry(s, parent, records, mode);
        auto var = std::make_unique<Taux_var>();
        var->Tag = tag;
        var->Size = static_cast<uint16_t>(s->Size);
        records.push_back(std::move(var));
      }
      break;
    }
    case tcPointer: {
      if (entryless) break;
      TSymbolTableEntry* e = PlainEntry(s, parent, records, mode);
      auto aux = std::make_unique<Taux_pointer>();
      aux->Line = static_cast<uint16_t>(s->Line);
      aux->Size = static_cast<uint16_t>(s->Size);
      records.push_back(std::move(aux));
      TSymbol* t = FinalTarget(s);
      if (t != nullptr && t->TypeCode != tcRoutine) {
        if (t->TypeCode == tcArray) {
          records.push_back(ArrayAux(t, s, file, depth));
        } else if (HasStructBase(e->Type)) {
          TSymbol* structure = StructTypeOf(t);
          structure->SourceFile = file;
          auto var = std::make_unique<Taux_var>();
          var->Tag = StructTag(structure, t, file, depth + 1);
          var->Size = static_cast<uint16_t>(s->Size);
          records.push_back(std::move(var));
        }
      }
      TSymbol* direct = PointedOf(s);
      // The pointed type is written with the pointer as parent, so an array or pointer at that
      // place is left out by the entryless rule. A type that points to itself is not followed.
      if (direct != nullptr && direct->BaseType != nullptr && direct != s && !IsStructCode(direct->TypeCode))
        AddSymbolEntries(direct, s, records, file, depth + 1);
      break;
    }
    case tcRoutine: {
      auto e = std::make_unique<TSymbolTableEntry>();
      SetEntryName(*e, s->Name);
      e->StorageClass = coff::scExternal;
      e->Value = s->Address;
      e->Type = CoffType(s);
      TSymbolTableEntry* entry = e.get();
      records.push_back(std::move(e));
      auto fn = std::make_unique<Taux_funcName>();
      fn->SizeMinusOne = static_cast<uint32_t>(s->Size - 1);
      fn->RoutineAddress = s->Address;
      Taux_funcName* fnRaw = fn.get();
      records.push_back(std::move(fn));

      auto bf = std::make_unique<TSymbolTableEntry>();
      SetEntryName(*bf, ".bf");
      bf->Value = s->Address;
      bf->Section = -2;
      bf->StorageClass = coff::scBlockFunc;
      records.push_back(std::move(bf));
      auto begin = std::make_unique<Taux_BlockFuncBegin>();
      begin->Line = static_cast<uint16_t>(s->Line);
      records.push_back(std::move(begin));

      // A routine reached through a pointer is only a type, and its block is written without
      // parameters and locals.
      if (s->Routine && !(parent != nullptr && parent->TypeCode == tcPointer)) {
        const std::pair<const std::shared_ptr<TSymbolList>*, TParentMode> lists[] = {
            {&s->Routine->Params, TParentMode::Parameters}, {&s->Routine->Locals, TParentMode::Locals}};
        for (const auto& [list, listMode] : lists)
          if (*list)
            for (TSymbol* q : **list) {
              if (q == nullptr || q == s) continue;
              // Parameters and locals take over the file of their routine, as the file test would
              // otherwise drop them.
              q->SourceFile = s->SourceFile;
              AddSymbolEntries(q, s, records, file, depth + 1, listMode);
            }
      }
      // BuildSections looks the entry up here to mark where the routine's line numbers begin.
      if (s->Kind == skFunction) FRoutineEntries[s] = entry;

      auto ef = std::make_unique<TSymbolTableEntry>();
      SetEntryName(*ef, ".ef");
      ef->Value = s->Address;
      ef->StorageClass = coff::scBlockFunc;
      fnRaw->EndAfter = ef.get();
      records.push_back(std::move(ef));
      auto end = std::make_unique<Taux_BlocFuncEnd>();
      end->Line = static_cast<uint16_t>(SetRoutineEndLine(s));
      records.push_back(std::move(end));
      break;
    }
    default:
      if (IsScalarCode(s->TypeCode)) PlainEntry(s, parent, records, mode);
      break;
  }
  for (auto& r : records) target.push_back(std::move(r));
}

int32_t TCOFFWriterAVR::SetRoutineEndLine(const TSymbol* routine) const {
  // Routine addresses and sizes count flash words while the code table is indexed by byte: address
  // 0x40 with size 0x10 ends before byte 160. The search runs down from byte 159 to the nearest
  // record. It does not stop at the routine's start, so a routine without code records gets the
  // line of earlier code.
  const int64_t limit = 2 * (static_cast<int64_t>(routine->Address) + routine->Size);
  if (limit < 2) return 0;
  const auto& table = FSimulator->CodeTable;
  for (int64_t a = std::min<int64_t>(limit, static_cast<int64_t>(table.size())) - 1; a >= 0; --a)
    if (const TDebugCodeStruct* rec = table[static_cast<size_t>(a)]; rec != nullptr)
      return static_cast<uint16_t>(rec->Line);
  return 0;
}

void TCOFFWriterAVR::BuildSymbolTable() {
  FTagCounter = 0;
  for (size_t f = 0; f < FFileNames.size(); ++f) {
    const std::string& name = FFileNames[f];
    auto e = std::make_unique<TSymbolTableEntry>();
    SetEntryName(*e, ".file");
    e->Section = -2;
    e->StorageClass = coff::scFile;
    // Recorded before the file's symbols are added, as ArrayAux looks the entry up.
    FFileMap[name] = e.get();
    FSymbols.push_back(std::move(e));
    // The path in pieces of 14 characters; the number of pieces is the
    // length / 14 rounded to the nearest (halves to even), plus one.
    const auto withName = std::find_if(FFilePaths.begin(), FFilePaths.end(), [&name](const std::string& p) {
      return platform::AnsiSameText(platform::ExtractFileName(p), name);
    });
    if (withName != FFilePaths.end()) {
      const std::string& path = *withName;
      // A path of 30 characters gives 2 plus one, 3 pieces. With 49 the remainder is exactly half
      // and the quotient 3 is odd, so it rounds to 4 and makes 5 pieces.
      const size_t q = path.size() / coff::kFileAuxChars, r = path.size() % coff::kFileAuxChars;
      size_t pieces = q + ((2 * r > coff::kFileAuxChars || (2 * r == coff::kFileAuxChars && (q & 1) != 0)) ? 1 : 0);
      ++pieces;
      for (size_t i = 0; i < pieces; ++i) {
        auto aux = std::make_unique<Taux_file>();
        const size_t at = i * coff::kFileAuxChars;
        // The rounding can ask for more pieces than the path fills. Those stay empty, and the test
        // keeps substr from starting past the end, which would throw: piece 5 of a path of 49
        // characters starts at 56.
        if (at < path.size()) aux->Piece = path.substr(at, coff::kFileAuxChars);
        FSymbols.push_back(std::move(aux));
      }
    }
    for (TSymbol* s : FSimulator->SymbolList) {
      // The list is walked once for each file, so a routine met before must not be entered again.
      if (s->Kind == skFunction && std::find(FRoutines.begin(), FRoutines.end(), s) == FRoutines.end()) {
        FRoutines.push_back(s);
        FRoutinesByAddress.push_back(s);
      }
      // Parameters and locals are written inside their routine's block.
      if (!BelongsToRoutine(s)) AddSymbolEntries(s, nullptr, FSymbols, name, 0);
    }
  }
}

// --- sections ----------------------------------------------------------------

void TCOFFWriterAVR::BuildSections() {
  std::stable_sort(FRoutinesByAddress.begin(), FRoutinesByAddress.end(),
                   [](const TSymbol* a, const TSymbol* b) { return a->Address < b->Address; });
  // Three lists run in step: section i has its bytes in FSectionData[i] and its lines in
  // FLines[i]. The first section is reserved for data; without variables its flags stay 0 and
  // Layout writes no bytes for it.
  FSections.emplace_back();
  FSectionData.emplace_back();
  FLines.emplace_back();

  // Data sections: runs of the program's variables without a gap between
  // them. Past the last number a section name can hold, the last section
  // takes the remaining variables.
  const TVarStringList& watches = *FSimulator->GlobalWatches;
  std::vector<const TSymbol*> variables;
  for (int32_t i = 0; i < watches.Count(); ++i)
    if (const TSymbol* v = watches.Objects(i)->Symbol; v != nullptr && IsDataStorage(v)) variables.push_back(v);
  int n = 0;
  for (size_t i = 0; i < variables.size(); ++i) {
    const TSymbol* v = variables[i];
    TSectionHeader& section = FSections.back();
    if (section.Flags == 0) {
      section.Name = SectionName(".data", n);
      section.Flags = coff::kDataSectionFlags;
      section.PhysicalAddress = static_cast<uint32_t>(2 * static_cast<int64_t>(v->Address));
    }
    section.Size += static_cast<uint32_t>(v->Size);
    if (i + 1 < variables.size() && n < kLastSectionNumber &&
        static_cast<int64_t>(v->Address) + v->Size < static_cast<int64_t>(variables[i + 1]->Address)) {
      // Reached when the next variable starts beyond the end of this one: after two bytes at
      // 0x100, a variable at 0x102 continues the section and one at 0x104 opens another.
      ++n;
      FSections.emplace_back();
      FSectionData.emplace_back();
      FLines.emplace_back();
    }
  }

  // Code sections: runs of code records without a gap.
  auto newCodeSection = [this](const std::string& name, uint32_t address) {
    TSectionHeader h;
    h.Name = name;
    h.PhysicalAddress = address;
    h.Flags = coff::kCodeSectionFlags;
    FSections.push_back(h);
    FSectionData.emplace_back();
    FLines.emplace_back();
  };
  // Constants are placed byte by byte, so a run of code may begin or end in
  // the middle of a flash word: the word is completed with the erased value,
  // and sections always hold whole words.
  TSectionData erased;
  erased.Length = 1;
  erased.Bytes[0] = 0xFF;
  auto close = [this, &erased]() {
    TSectionHeader& h = FSections.back();
    uint32_t bytes = 0;
    for (const TSectionData& d : FSectionData.back()) bytes += d.Length;
    // Five bytes from address 0 would end inside a word, so a sixth byte, 0xFF, is added.
    if ((h.PhysicalAddress + bytes) % 2 != 0) {
      FSectionData.back().push_back(erased);
      ++bytes;
    }
    h.Size = bytes;
    h.LineNumberCount = static_cast<uint16_t>(FLines.back().size());
  };
  newCodeSection(".text0", 0);
  const auto& table = FSimulator->CodeTable;
  auto routineAt = [this](size_t byteAddress) -> const TSymbol* {
    // The table counts bytes and routines count words, hence the halving. Where ranges overlap,
    // the routine with the lower start wins.
    const int64_t word = static_cast<int64_t>(byteAddress / 2);
    for (const TSymbol* r : FRoutinesByAddress)
      if (r->Address >= 0 && word >= r->Address && word <= static_cast<int64_t>(r->Address) + r->Size - 1) return r;
    return nullptr;
  };
  const TSymbol* current = nullptr;
  for (const TSymbol* r : FRoutinesByAddress)
    if (r->Address >= 0) {
      current = r;
      break;
    }
  // Line numbers are relative to the routine, with b the number of its first code line: 1 when the
  // code starts on the line of the routine itself, otherwise 2.
  int32_t baseLine = 0, b = 2;
  if (current != nullptr && !table.empty() && table[0] != nullptr && static_cast<uint16_t>(table[0]->Line) == current->Line)
    b = 1;
  int next = 1;
  size_t a = 0;
  while (a < table.size()) {
    const TDebugCodeStruct* rec = table[a];
    if (rec == nullptr) {
      size_t c = a;
      while (c < table.size() && table[c] == nullptr) ++c;
      // Nothing but a gap is left, so the code ends here.
      if (c >= table.size()) break;
      // With a the first free byte and c the next used one: 5 and 7 give 3 >= 3 and the run goes
      // on, its gap filled; 4 and 6 give 2 >= 3, which fails, and a new section starts.
      if ((a + 1) / 2 >= c / 2 || next > kLastSectionNumber) {
        // The gap lies within flash words the run already uses (or no
        // further section can be named): the run goes on, the gap's bytes
        // erased.
        for (; a < c; ++a) FSectionData.back().push_back(erased);
        continue;
      }
      close();
      // The section starts on a whole word: code found at byte 9 opens it at 8, and the line below
      // supplies byte 8 as erased.
      newCodeSection(SectionName(".next", next++), static_cast<uint32_t>(c & ~size_t{1}));
      if (c % 2 != 0) FSectionData.back().push_back(erased);
      a = c;
      continue;
    }
    TSectionData data;
    data.Length = static_cast<uint8_t>(std::min<int>(rec->RecordLength, 4));
    for (int i = 0; i < data.Length; ++i) data.Bytes[i] = rec->Opcode[i];
    FSectionData.back().push_back(data);
    const uint16_t line = static_cast<uint16_t>(rec->Line);
    if (const TSymbol* r = routineAt(a); r != nullptr) {
      if (r != current) {
        // The base stays 0 until the routine's first byte is met, which sets it below.
        current = r;
        baseLine = 0;
        b = line == static_cast<uint16_t>(r->Line) ? 1 : 2;
      }
      std::vector<TLineNmb>& lines = FLines.back();
      if (a == 2 * static_cast<size_t>(r->Address)) {
        baseLine = line;
        const auto it = FRoutineEntries.find(r);
        lines.push_back({it != FRoutineEntries.end() ? it->second : nullptr, 0, 0});
      }
      if (lines.empty()) {
        // Code of a routine before its start in this section: the line
        // numbers cannot be told. Reported, and no file is written.
        std::cout << "BAD COFF! Something went wrong!" << std::endl;
        if (FError.empty()) FError = "BAD COFF! Something went wrong!";
        break;
      }
      const auto relative = static_cast<uint16_t>(line - baseLine + b);
      if (relative != lines.back().Line) lines.push_back({nullptr, static_cast<uint32_t>(a), relative});
    }
    // A record of length 0 still moves one byte on, or the loop would not end.
    a += std::max<size_t>(1, data.Length);
  }
  close();
}

void TCOFFWriterAVR::BuildOptionalHeader() { FOptHeader = TOptHeader(); }

void TCOFFWriterAVR::BuildFileHeader() {
  FFileHeader = TFileHeader();
  FFileHeader.SectionCount = static_cast<uint16_t>(FSections.size());
  FFileHeader.TimeStamp = CoffTimeStamp();
  // Auxiliary records count as symbols too, as each takes a full slot in the table.
  FFileHeader.SymbolCount = static_cast<uint32_t>(FSymbols.size());
}

// --- layout ------------------------------------------------------------------

void TCOFFWriterAVR::AssignIndexes() {
  // Numbers all records and counts the auxiliary ones behind each entry. The count is reset first,
  // so Layout may run repeatedly, for Image and then for Save. It stops at 255 because it is
  // written as one byte.
  TSymbolTableEntry* last = nullptr;
  for (size_t i = 0; i < FSymbols.size(); ++i) {
    TCoffRecord* r = FSymbols[i].get();
    r->Index = static_cast<int32_t>(i);
    if (r->IsEntry()) {
      last = static_cast<TSymbolTableEntry*>(r);
      last->AuxCount = 0;
    } else if (last != nullptr && last->AuxCount < 255) {
      ++last->AuxCount;
    }
  }
}

bool TCOFFWriterAVR::Layout(std::string& out) {
  AssignIndexes();
  out.clear();
  auto endAfter = [](const TSymbolTableEntry* e) -> uint32_t {
    // An .ef entry at index 20 with one auxiliary record gives 22, the first index after the
    // block.
    return e != nullptr ? static_cast<uint32_t>(e->Index + 1 + e->AuxCount) : 0;
  };
  auto indexOf = [](const TCoffRecord* r) -> uint32_t { return r != nullptr ? static_cast<uint32_t>(r->Index) : 0; };

  // File header; the symbol table position is filled in below.
  const TFileHeader& fh = FFileHeader;
  Put16(out, fh.Magic);
  Put16(out, fh.SectionCount);
  Put32(out, fh.TimeStamp);
  const size_t symbolPositionField = out.size();
  Put32(out, 0);
  Put32(out, fh.SymbolCount);
  Put16(out, fh.OptHeaderSize);
  Put16(out, fh.Flags);
  Put16(out, FOptHeader.Magic);
  Put16(out, FOptHeader.VersionStamp);
  for (uint32_t v : {FOptHeader.TextSize, FOptHeader.DataSize, FOptHeader.BssSize, FOptHeader.EntryPoint,
                     FOptHeader.TextStart, FOptHeader.DataStart})
    Put32(out, v);

  std::vector<size_t> rawField(FSections.size()), lineField(FSections.size());
  for (size_t i = 0; i < FSections.size(); ++i) {
    const TSectionHeader& h = FSections[i];
    PutText(out, h.Name, 8);
    Put32(out, h.PhysicalAddress);
    Put32(out, h.VirtualAddress);
    Put32(out, h.Size);
    rawField[i] = out.size();
    Put32(out, 0);
    Put32(out, h.RelocationPosition);
    lineField[i] = out.size();
    Put32(out, 0);
    Put16(out, h.RelocationCount);
    Put16(out, h.LineNumberCount);
    Put32(out, h.Flags);
  }
  for (size_t i = 0; i < FSections.size(); ++i) {
    const TSectionHeader& h = FSections[i];
    if (h.Flags == coff::kDataSectionFlags && h.Size > 0) {
      Patch32(out, rawField[i], static_cast<uint32_t>(out.size()));
      // A data section holds zeros only; no starting values of variables are written.
      out.append(h.Size, '\0');
    } else if (h.Flags == coff::kCodeSectionFlags && !FSectionData[i].empty()) {
      Patch32(out, rawField[i], static_cast<uint32_t>(out.size()));
      for (const TSectionData& d : FSectionData[i]) out.append(reinterpret_cast<const char*>(d.Bytes), d.Length);
    }
  }
  // Line numbers; the file position of each entry with a byte address.
  std::vector<std::pair<uint32_t, uint32_t>> lineAt;  // (address, file position)
  for (size_t i = 0; i < FSections.size(); ++i) {
    if (FLines[i].empty()) continue;
    Patch32(out, lineField[i], static_cast<uint32_t>(out.size()));
    for (const TLineNmb& l : FLines[i]) {
      // Entries that mark a routine's start are listed with address 0, so a search for a code
      // address passes them by.
      lineAt.emplace_back(l.Routine != nullptr ? 0 : l.Address, static_cast<uint32_t>(out.size()));
      Put32(out, l.Routine != nullptr ? indexOf(l.Routine) : l.Address);
      Put16(out, l.Line);
    }
  }

  Patch32(out, symbolPositionField, static_cast<uint32_t>(out.size()));
  for (const auto& rec : FSymbols) {
    const size_t start = out.size();
    if (rec->IsEntry()) {
      const auto& e = static_cast<const TSymbolTableEntry&>(*rec);
      int16_t section = e.Section;
      if (e.StorageClass == coff::scExternal) {
        // Sections are numbered from 0 here; of all but the last section,
        // the last that holds the value wins.
        const uint32_t value = static_cast<uint32_t>(e.Value);
        for (size_t i = 0; i + 1 < FSections.size(); ++i) {
          const TSectionHeader& h = FSections[i];
          // The size test comes first because Size - 1 would wrap around for an empty section.
          // Subtracting the start, instead of adding the size to it, avoids an overflow near the
          // top of the range.
          if (h.Size > 0 && value >= h.PhysicalAddress && value - h.PhysicalAddress <= h.Size - 1)
            section = static_cast<int16_t>(i);
        }
      }
      if (e.Name.size() <= 7) {
        PutText(out, e.Name, 8);
      } else {
        // Four zero bytes in place of a name tell a reader that an offset into the string table
        // follows.
        Put32(out, 0);
        Put32(out, e.NameOffset);
      }
      Put32(out, static_cast<uint32_t>(e.Value));
      Put16(out, static_cast<uint16_t>(section));
      Put16(out, e.Type);
      out.push_back(static_cast<char>(e.StorageClass));
      out.push_back(static_cast<char>(e.AuxCount));
    } else if (const auto* f = dynamic_cast<const Taux_file*>(rec.get())) {
      PutText(out, f->Piece, coff::kFileAuxChars);
    } else if (const auto* t = dynamic_cast<const Taux_tag*>(rec.get())) {
      Put32(out, 0);
      Put16(out, 0);
      Put16(out, t->Size);
      Put32(out, 0);
      Put32(out, endAfter(t->EndAfter));
    } else if (const auto* eos = dynamic_cast<const Taux_eos*>(rec.get())) {
      Put32(out, indexOf(eos->Tag) & 0xFFFFFF);
      Put16(out, 0);
      Put16(out, eos->Size);
    } else if (const auto* p = dynamic_cast<const Taux_pointer*>(rec.get())) {
      Put32(out, 0);
      Put16(out, p->Line);
      Put16(out, p->Size);
    } else if (const auto* arr = dynamic_cast<const Taux_array*>(rec.get())) {
      Put32(out, indexOf(arr->Tag));
      Put16(out, 0);
      Put16(out, arr->Size);
      for (uint16_t d : arr->Dimensions) Put16(out, d);
    } else if (const auto* v = dynamic_cast<const Taux_var*>(rec.get())) {
      Put32(out, indexOf(v->Tag));
      Put16(out, 0);
      Put16(out, v->Size);
    } else if (const auto* fn = dynamic_cast<const Taux_funcName*>(rec.get())) {
      Put32(out, 0);
      Put32(out, fn->SizeMinusOne);
      uint32_t position = 0;
      // Address 0 is left out because it also stands for the routine marks in lineAt; a routine
      // there gets position 0. For others the word address is doubled to match the byte addresses
      // of the line entries.
      if (fn->RoutineAddress > 0)
        for (const auto& [address, at] : lineAt)
          if (address == static_cast<uint64_t>(2 * fn->RoutineAddress)) {
            position = at;
            break;
          }
      Put32(out, position);
      Put32(out, endAfter(fn->EndAfter));
    } else if (const auto* bb = dynamic_cast<const Taux_BlockFuncBegin*>(rec.get())) {
      Put32(out, 0);
      Put16(out, bb->Line);
    } else if (const auto* be = dynamic_cast<const Taux_BlocFuncEnd*>(rec.get())) {
      Put32(out, 0);
      Put16(out, be->Line);
    }
    // Fills each record up to the fixed entry size. No branch above may write more than that: the
    // difference is unsigned and would become huge.
    out.append(coff::kSymbolEntrySize - (out.size() - start), '\0');
  }

  const size_t tableStart = out.size();
  // The table begins with its own length, which includes these four bytes. AddString has already
  // handed out the offsets, so the texts must be written in the order they were added.
  Put32(out, 0);
  for (const auto& [text, offset] : FStrings) {
    (void)offset;
    out.append(text);
    out.push_back('\0');
  }
  Patch32(out, tableStart, static_cast<uint32_t>(out.size() - tableStart));
  return true;
}

std::string TCOFFWriterAVR::Image() {
  std::string out;
  if (!FError.empty() || !Layout(out)) out.clear();
  return out;
}

// Returns 0 on success and 1 on any failure, exceptions included, so the caller never sees one.
int32_t TCOFFWriterAVR::Save(const std::string& fileName) {
  if (!FError.empty()) return 1;
  try {
    std::string bytes;
    if (!Layout(bytes)) return 1;
    // A failed write leaves the old file as it was.
    return platform::WriteFileReplacing(fileName, bytes) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

}  // namespace qb
