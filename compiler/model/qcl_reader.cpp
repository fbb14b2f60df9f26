/*
 * Rebuilds linked symbols, types and routines from the flat record lists of a library or debug
 * file image. A load resets the per-file state, reads the image, collects source and library
 * names, makes the externs, walks the symbol records and finally expands structured constants.
 * That order matters: externs look up source names by index, symbol records refer to externs and
 * to earlier symbols by number, and constant data can point at any symbol of the file. Nested
 * records are read recursively through a shared cursor, and a table of consumed records keeps the
 * walk from reading one twice. Format errors are counted while reading goes on, so results may
 * already be delivered when a load returns failure.
 */
#include "compiler/model/qcl_reader.h"

#include <algorithm>
#include <functional>

#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "compiler/model/unit_settings.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb {

namespace {

// Deepest nesting of type records (a pointer to an array of records ...).
// Real programs stay far below; a damaged file must not exhaust the stack.
constexpr int32_t kMaxTypeDepth = 200;

// Walk steps and elements of one structured constant.
constexpr int64_t kMaxConstantSteps = 1 << 20;

uint16_t U16(int16_t v) { return static_cast<uint16_t>(v); }

// The content and the list are created on first use, so an owner without parameters or locals may
// keep null lists. Entries stay in record order, which for parameters is their order in the file.
void AddToRoutineList(TSymbol* owner, TSymbol* s, bool param) {
  if (!owner->Routine) owner->Routine = std::make_unique<TFuncContent>();
  auto& list = param ? owner->Routine->Params : owner->Routine->Locals;
  if (!list) list = std::make_shared<TSymbolList>();
  list->push_back(s);
}

// Guarantees that the content, the callee list and the line list all exist, so ReadCall can
// dereference them without checks.
TFuncContent& RoutineContent(TSymbol* s) {
  if (!s->Routine) s->Routine = std::make_unique<TFuncContent>();
  if (!s->Routine->Callees) s->Routine->Callees = std::make_shared<TCalleeList>();
  if (!s->Routine->CallLines) s->Routine->CallLines = std::make_shared<TLineList>();
  return *s->Routine;
}

// Keeps a flag set for the length of a scope.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
  // Clears the flag rather than restoring its former value, so two scopes on the same flag must
  // not nest. It runs on each return path of the enclosing function.
  ~TFlagScope() { Flag = false; }

 private:
  bool& Flag;
};

}  // namespace

// The pool pointer is kept as given and NewSymbol uses it unchecked, so it must be set and must
// outlive the reader. The image is created once here and emptied by Reset for further loads.
TQclReader::TQclReader(TSymbolPool* owned)
    : Owned(owned), Image(std::make_unique<TQCLFile>(kQclFormatVersion)) {}

TQclReader::~TQclReader() = default;

// Needed before LoadSymbols, which returns 1 if one of the three is null. Reset leaves these
// pointers alone, so one call serves several loads and the lists accumulate.
void TQclReader::SetSymbolLists(TSymbolContainer* vars, TSymbolContainer* types,
                                TSymbolContainer* routines) {
  PublicVars = vars;
  PublicTypes = types;
  PublicRoutines = routines;
}

// The lists are wrapped in callbacks so that delivery need not know their type; SetTargetLists
// fills the same callbacks from plain lists. A null list gives an empty callback, and that kind of
// result is skipped.
void TQclReader::SetLinkerLists(TListOffset<TSymbol>* symbols, TListOffset<TSymbol>* externs,
                                TSymbolContainer* types, TStringListOffset* strings,
                                std::vector<int32_t>* referenced) {
  OutSymbol = symbols ? std::function<void(TSymbol*)>([symbols](TSymbol* s) { symbols->Add(s); })
                      : nullptr;
  OutExtern = externs ? std::function<void(TSymbol*)>([externs](TSymbol* s) { externs->Add(s); })
                      : nullptr;
  OutTypes = types;
  OutString = strings ? std::function<void(const std::string&)>(
                            [strings](const std::string& s) { strings->Add(s); })
                      : nullptr;
  OutReferenced = referenced;
}

// Replaces the callbacks of SetLinkerLists but not OutReferenced, which keeps whatever was set
// before.
void TQclReader::SetTargetLists(TSymbolList* symbols, TSymbolList* externs, TSymbolContainer* types,
                                std::vector<std::string>* strings) {
  OutSymbol = symbols ? std::function<void(TSymbol*)>([symbols](TSymbol* s) { symbols->push_back(s); })
                      : nullptr;
  OutExtern = externs ? std::function<void(TSymbol*)>([externs](TSymbol* s) { externs->push_back(s); })
                      : nullptr;
  OutTypes = types;
  OutString = strings ? std::function<void(const std::string&)>(
                            [strings](const std::string& s) { strings->push_back(s); })
                      : nullptr;
}

// Drops the pointers to symbols without freeing them, since they belong to the pool. The output
// lists, ReportedFiles and DebugMode must survive: DebugMode is set by LoadDebugFile before
// ReadFile gets here.
void TQclReader::Reset() {
  Image->Clear();
  ConstantsToExpand.Clear();
  Directives.clear();
  Symbols.clear();
  Externs.clear();
  Referenced.clear();
  Strings.clear();
  Types.Clear();
  MemberLists.clear();
  EntryRoutines.clear();
  SourceNames.clear();
  LibraryFiles.clear();
  ErrorCount = 0;
  FormatErrorCount = 0;
  DeviceName.clear();
  SourceName.clear();
  SourceAge = 0;
  ClockDependent = false;
  HasCodeSettings = false;
  CodeSettings.clear();
  ContextSavingDisabled = false;
  MainTaken = false;
  // Stays in force unless a general record of kind 3 supplies a readable clock value.
  Clock = 8.0;
  OrgAll = -1;
  HandlerTableSize = -1;
  Consumed.clear();
  RoutineTypes.clear();
  Depth = 0;
  Reported = false;
}

// Counts the error and lets reading go on. At most one message is posted per load, and one per
// path over the reader's lifetime, because ReportedFiles is not reset. FormatErrorCount decides
// the result of the symbol loads; ErrorCount also rises for an unreadable clock text.
void TQclReader::FormatError(const char* /*what*/) {
  ++ErrorCount;
  ++FormatErrorCount;
  if (Reported || !OnMessage) return;
  // Set before the search, so further errors of the same load skip both the search and the
  // message.
  Reported = true;
  if (std::find(ReportedFiles.begin(), ReportedFiles.end(), CurrentFile) != ReportedFiles.end()) return;
  ReportedFiles.push_back(CurrentFile);
  // Without a format for this message the text falls back to the bare file name.
  const char* format = CompilerErrorFormat(16);
  PostErrorStructure(OnMessage, kQclCorruptedMessage, ekStatus, 0, 0, CurrentFile,
                     FormatMessageText(format ? format : "%s", {CurrentFile}));
}

// Common first step of the loads: afterwards the image holds the records the mode asks for. On
// failure it may hold the records read so far, so callers return at once instead of interpreting
// them.
int32_t TQclReader::ReadFile(const std::string& path, int32_t mode) {
  Reset();
  // Must precede the load, because FormatError names this file.
  CurrentFile = path;
  const int32_t result = Image->LoadFromFile(path, mode);
  // A file that is missing or cannot be read is no damaged file: the caller
  // tells (Image->ReadError says why).
  if (Image->ReadError.Failure != platform::TReadFailure::None) return 1;
  for (const std::string& s : Image->Strings) Strings.push_back(s);
  // The loads with symbols hand their strings over in DeliverTargets; passing them on here for
  // those modes too would deliver them twice.
  if (mode == lmCode && OutString)
    for (const std::string& s : Strings) OutString(s);
  // The head scans (general information, uses records) decide whether a unit
  // is rebuilt; they report nothing themselves.
  if (result != 0 && mode != lmGeneral && mode != lmUsesHead) FormatError(Image->LastError.c_str());
  return result;
}

// Takes the first unbroken run of source names and the library names directly behind it. For
// record kinds 0, 11, 11, 12, 0, 11 it yields two source names and one library; the last record is
// ignored.
void TQclReader::ReadUsesRecords() {
  const auto& recs = Image->Symbols;
  size_t i = 0;
  while (i < recs.size() && recs[i]->Kind != qcl_kind::SourceName) ++i;
  if (i == recs.size()) return;
  // Duplicates are kept, because other records refer to a source name by its position. Dropping
  // one would shift all later indexes.
  for (; i < recs.size() && recs[i]->Kind == qcl_kind::SourceName; ++i) SourceNames.push_back(recs[i]->Name);
  for (; i < recs.size() && recs[i]->Kind == qcl_kind::LibraryFile; ++i) {
    // Library names are not looked up by position here, so a repeated name can be dropped; the
    // first occurrence keeps its place.
    const std::string& name = recs[i]->Name;
    if (std::find(LibraryFiles.begin(), LibraryFiles.end(), name) == LibraryFiles.end())
      LibraryFiles.push_back(name);
  }
}

int32_t TQclReader::ReadGeneralInfo(const std::string& path) {
  const int32_t result = ReadFile(path, lmGeneral);
  if (result != 0) return result;
  for (const auto& g : Image->GeneralInfo) {
    switch (g->Kind) {
      case 0: DeviceName = g->Text; break;
      case 1: SourceName = g->Text; break;
      case 2: SourceAge = g->Value; break;
      // The value tells whether the unit depends on the clock, the text holds the clock itself. An
      // unreadable text leaves the default clock and counts an error without a message, which
      // makes the function return nonzero.
      case 3:
        ClockDependent = g->Value == 1;
        if (ClockDependent) {
          double clock = 0;
          if (platform::TryStrToFloat(g->Text, clock)) Clock = clock;
          else ++ErrorCount;
        }
        break;
      case 4: OrgAll = g->Value; break;
      case 5: BuiltAsLibrary = g->Value == 1; break;
      case 6: NotLte64KW = g->Value; break;
      // The presence of the record is enough; its value is not looked at.
      case 7: ContextSavingDisabled = true; break;
      case 10: HandlerTableSize = g->Value; break;
      case kGeneralInfoCodeSettings:
        HasCodeSettings = true;
        CodeSettings = g->Text;
        break;
      // Records of an unknown kind are skipped and do not fail the load.
      default: break;
    }
  }
  // Uses ErrorCount rather than FormatErrorCount, so the unreadable clock counts as a failure
  // here.
  return ErrorCount;
}

// Loads a unit's public symbols into the three containers. With clearAddresses, variables lose
// their stored address, apart from those in spRx and those with absolute linkage.
int32_t TQclReader::LoadSymbols(const std::string& path, bool clearAddresses) {
  if (PublicVars == nullptr || PublicTypes == nullptr || PublicRoutines == nullptr) return 1;
  const int32_t result = ReadFile(path, lmLink);
  if (result != 0) return result;
  ReadUsesRecords();
  MakeExterns();
  WalkSymbolRecords(lkSymbols, clearAddresses);
  // Copies a container into a plain list, the form BuildCompletionTexts takes. The containers
  // belong to the caller, so symbols added by earlier loads are included.
  auto asList = [](const TSymbolContainer* c) {
    TSymbolList list;
    for (int32_t i = 0; i < c->Count(); ++i) list.push_back(c->Symbols(i));
    return list;
  };
  const TSymbolList vars = asList(PublicVars), routines = asList(PublicRoutines),
                    types = asList(PublicTypes);
  BuildCompletionTexts(&vars, &routines, &types);
  ReadStructuredConstants();
  // Only format errors fail the load; other counted errors do not.
  return FormatErrorCount > 0 ? 1 : 0;
}

int32_t TQclReader::LoadForLink(const std::string& path) { return LoadWithSymbols(path, lmLink, lkLink); }

int32_t TQclReader::LoadComplete(const std::string& path) {
  return LoadWithSymbols(path, lmComplete, lkComplete);
}

// In debug mode constants have no value record, owners outside the file are ignored, and routine
// sizes and bit positions of bit variables are read as well.
int32_t TQclReader::LoadDebugFile(const std::string& path) {
  TFlagScope debug(DebugMode);
  return LoadWithSymbols(path, lmDebug, lkDebug);
}

int32_t TQclReader::LoadWithSymbols(const std::string& path, int32_t mode, TLoadKind kind) {
  const int32_t result = ReadFile(path, mode);
  if (result != 0) return result;
  ReadUsesRecords();
  // A debug load leaves Externs empty, which is why ReadVariable does not resolve external owners
  // in debug mode.
  if (kind != lkDebug) MakeExterns();
  WalkSymbolRecords(kind, false);
  // The targets receive pointers, so the elements added to constants by the next step are visible
  // through them as well. Delivery also happens when format errors were counted; the caller has to
  // check the result.
  DeliverTargets();
  ReadStructuredConstants();
  return FormatErrorCount > 0 ? 1 : 0;
}

// Appends to the targets in file order. Symbol indexes and referenced numbers are still those of
// this file, so a caller that merges several files must apply its own offsets.
void TQclReader::DeliverTargets() {
  if (OutSymbol)
    for (TSymbol* s : Symbols) OutSymbol(s);
  if (OutExtern)
    for (TSymbol* s : Externs) OutExtern(s);
  if (OutTypes != nullptr)
    for (int32_t i = 0; i < Types.Count(); ++i) OutTypes->Add(Types.Names(i), Types.Symbols(i));
  if (OutReferenced != nullptr) OutReferenced->insert(OutReferenced->end(), Referenced.begin(), Referenced.end());
  if (OutString)
    for (const std::string& s : Strings) OutString(s);
}

TSymbol* TQclReader::NewSymbol() { return Owned->NewSymbol(); }

// A negative index is treated as 0. Index 0 in an empty table gives an empty name without an
// error, while an index beyond the table counts as a format error.
std::string TQclReader::SourceNameAt(int32_t index) {
  if (index < 0) index = 0;
  if (static_cast<size_t>(index) < SourceNames.size()) return SourceNames[static_cast<size_t>(index)];
  // A file may have no source-name table at all; then every index is 0.
  if (index != 0) FormatError("source-name index out of range");
  return {};
}

// A number is a position in Symbols, which grows during the walk. During the walk a record can
// therefore refer only to symbols read before it; a forward reference is an error.
TSymbol* TQclReader::NumberedSymbol(int32_t number) {
  if (number >= 0 && static_cast<size_t>(number) < Symbols.size()) return Symbols[static_cast<size_t>(number)];
  FormatError("symbol number out of range");
  return nullptr;
}

TSymbol* TQclReader::SymbolOrExtern(int32_t number) {
  if (number >= 0) return NumberedSymbol(number);
  // Externs are numbered by bitwise complement, so that 0 remains free for the first symbol: -1 is
  // extern 0 and -3 is extern 2.
  const int32_t e = ~number;
  if (static_cast<size_t>(e) < Externs.size()) return Externs[static_cast<size_t>(e)];
  FormatError("extern number out of range");
  return nullptr;
}

// Must run after ReadUsesRecords, which fills the source names, and before the walk, whose records
// may refer to externs.
void TQclReader::MakeExterns() {
  for (size_t i = 0; i < Image->Externs.size(); ++i) {
    const TExternStruct& e = *Image->Externs[i];
    TSymbol* s = NewSymbol();
    s->Name = e.Name;
    s->AsmName = e.AsmName;
    s->SetTypeCode(TypeCodeFromIndex(e.TypeIndex));
    SetOperandClass(s);
    s->Size = e.Size;
    s->SourceFile = SourceNameAt(e.SourceIndex);
    s->Linkage = lkExternal;
    // The inverse of the decoding in SymbolOrExtern: extern 0 gets index -1, extern 1 gets -2.
    s->Index = ~static_cast<int32_t>(i);
    Externs.push_back(s);
  }
}

// Marks the record as consumed and moves the cursor past it. Consumed must already be sized to the
// record list, which WalkSymbolRecords does. The pointer stays valid until the image is cleared,
// because the records are held individually.
const TSymbolQCLStruct* TQclReader::Take(size_t& idx) {
  if (idx >= Image->Symbols.size()) {
    FormatError("record missing");
    return nullptr;
  }
  Consumed[idx] = true;
  return Image->Symbols[idx++].get();
}

// Handles the top-level records. ReadVariable, ReadRoutine and ReadType move the cursor past
// everything nested in their record; the other cases step over a single record themselves.
void TQclReader::WalkSymbolRecords(TLoadKind kind, bool clearAddresses) {
  const auto& recs = Image->Symbols;
  Consumed.assign(recs.size(), false);
  size_t idx = 0;
  while (idx < recs.size()) {
    // MemberList may have read records further on, out of order. Reading them again here would
    // misinterpret members as top-level records.
    if (Consumed[idx]) {
      ++idx;
      continue;
    }
    const TSymbolQCLStruct& rec = *recs[idx];
    switch (rec.Kind) {
      case qcl_kind::Variable:
      case qcl_kind::Constant: {
        bool numbered = false;
        TSymbol* s = ReadVariable(idx, numbered);
        // A parameter of a routine type takes no number. Giving it one would shift the numbers of
        // all later symbols and break the owner and call references.
        if (s == nullptr || !numbered) break;
        // Addresses of constants, of spRx variables and of absolute variables are kept.
        if (kind == lkSymbols && clearAddresses && s->Kind == skVariable && s->Space != spRx &&
            s->Linkage != lkAbsolute)
          s->Address = kNoAddress;
        // Variables, constants and routines share one numbering in record order: a variable, a
        // routine and a second variable get 0, 1 and 2. Index must equal the position in Symbols.
        s->Index = static_cast<int32_t>(Symbols.size());
        Symbols.push_back(s);
        if (kind == lkSymbols && s->Public) PublicVars->Add(s->Name, s);
        break;
      }
      case qcl_kind::Routine: {
        TSymbol* s = ReadRoutine(idx);
        if (s == nullptr) break;
        s->Index = static_cast<int32_t>(Symbols.size());
        // The routine has to be in the list before its parameters and locals are read, since their
        // records name it as owner by this number.
        Symbols.push_back(s);
        if (kind == lkSymbols) {
          if (s->Public) PublicRoutines->Add(s->Name, s);
        } else {
          CollectEntryRoutine(s);
        }
        break;
      }
      case qcl_kind::MemberListHead:
        // The list is read through a separate cursor, so idx moves past the head alone; the member
        // records behind it are skipped as consumed.
        MemberList(rec.Data1, idx);
        ++idx;
        break;
      case qcl_kind::PublicType: {
        const TSymbolQCLStruct* r = nullptr;
        TSymbol* t = ReadType(idx, &r);
        if (t != nullptr && kind == lkSymbols && t->Public) PublicTypes->Add(t->Name, t);
        break;
      }
      case qcl_kind::Call:
        ReadCall(rec, kind);
        ++idx;
        break;
      case qcl_kind::TypeCall:
        if (kind != lkSymbols) ReadCall(rec, kind);
        ++idx;
        break;
      case qcl_kind::Referenced:
        if (kind == lkLink || kind == lkComplete) Referenced.push_back(rec.Data2);
        ++idx;
        break;
      case qcl_kind::Directive:
        if (kind == lkLink) Directives.emplace_back(rec.Name, rec.Data1);
        ++idx;
        break;
      default:
        ++idx;
        break;
    }
  }
}

// A symbol load resolves the callee to a symbol at once and ignores calls whose caller is an
// extern. The other loads accept an extern caller and keep the callee as the raw number of the
// record.
void TQclReader::ReadCall(const TSymbolQCLStruct& rec, TLoadKind kind) {
  if (kind == lkSymbols) {
    if (rec.Data1 < 0) return;
    TSymbol* caller = NumberedSymbol(rec.Data1);
    TSymbol* callee = SymbolOrExtern(rec.Data2);
    if (caller == nullptr || callee == nullptr) return;
    TFuncContent& content = RoutineContent(caller);
    content.Callees->push_back(TCalleeRef(callee));
    content.StoredCalleeCount = static_cast<int32_t>(content.Callees->size());
    return;
  }
  TSymbol* caller = SymbolOrExtern(rec.Data1);
  if (caller == nullptr) return;
  TFuncContent& content = RoutineContent(caller);
  content.Callees->push_back(TCalleeRef::FromRecord(rec.Data2));
  // Lines run parallel to callees but are stored only when known. If just the third call has a
  // line, 120, the list becomes 0, 0, 120; it may be shorter than the callee list, so check its
  // size before indexing.
  if (rec.Extra != 0) {
    const size_t at = content.Callees->size() - 1;
    if (content.CallLines->size() <= at) content.CallLines->resize(at + 1, 0);
    (*content.CallLines)[at] = U16(rec.Extra);
  }
}

// Reads one variable, parameter or constant with its type records and, for a constant of a library
// file, its value record. These follow one another in a fixed order, so leaving one unread would
// put the cursor out of step.
TSymbol* TQclReader::ReadVariable(size_t& idx, bool& numbered) {
  numbered = false;
  const TSymbolQCLStruct* rec = Take(idx);
  if (rec == nullptr) return nullptr;

  TSymbol* s = NewSymbol();
  s->Name = rec->Name;
  s->AsmName = rec->AsmName;
  s->SetKind(rec->Kind == qcl_kind::Constant ? skConstant : skVariable);
  s->SetTypeCode(TypeCodeFromIndex(rec->TypeIndex));
  SetOperandClass(s);
  s->RegisterHint = rec->RegisterHint == 255 ? -1 : rec->RegisterHint;
  // Space is the low half and distance the high half: 0x23 gives space 3 and distance 2.
  s->Space = rec->SpaceDistance & 0x0F;
  s->Distance = rec->SpaceDistance >> 4;
  s->SourceFile = SourceNameAt(rec->Extra);
  s->Line = U16(rec->Line);
  s->Column = U16(rec->Column);
  s->Size = U16(rec->Size);
  s->Address = rec->Data1;

  // The owner: a numbered symbol, an extern, or none.
  TSymbol* owner = nullptr;
  // A negative number is ambiguous without the flag: -1 means extern 0 when ExternalOwner is set
  // and no owner otherwise.
  if (rec->Data2 < 0) {
    if ((rec->Flags & qcl_flag::ExternalOwner) != 0 && !DebugMode) owner = SymbolOrExtern(rec->Data2);
  } else if (static_cast<size_t>(rec->Data2) < Symbols.size()) {
    owner = Symbols[static_cast<size_t>(rec->Data2)];
  } else {
    FormatError("owner number out of range");
  }
  s->Owner = owner;

  if (rec->Flags & qcl_flag::Volatile) s->SetVolatile(true);
  if (rec->Flags & qcl_flag::ByRef) s->ByRef = true;
  if (rec->Flags & qcl_flag::Public) s->Public = true;
  if (rec->Flags & qcl_flag::ResultNamed) s->ResultNamed = true;
  // A variable record with this flag becomes a constant as well, and so has a value record behind
  // it in a library file.
  if (rec->Flags & qcl_flag::Constant) {
    s->SetKind(skConstant);
    s->Qualifier = qfConst;
  }

  numbered = true;
  // Exactly one of the three bits must be set; none or a combination ends in the default case as
  // an error.
  switch (rec->Flags & (qcl_flag::Global | qcl_flag::Parameter | qcl_flag::Local)) {
    case qcl_flag::Global:
      s->StorageClass = scGlobal;
      if (rec->Flags & qcl_flag::Absolute) s->Linkage = lkAbsolute;
      break;
    case qcl_flag::Parameter:
      s->StorageClass = scParameter;
      s->Linkage = lkLocal;
      if (owner == nullptr) {
        // A parameter of a routine type: its owner is the newest routine type
        // numbered Data2.
        numbered = false;
        // Routine types are found here by the number their own record carried. If none matches,
        // the parameter stays without an owner and joins no list.
        if (const auto it = RoutineTypes.find(rec->Data2); it != RoutineTypes.end()) owner = it->second;
        s->Owner = owner;
      }
      if (owner != nullptr) AddToRoutineList(owner, s, true);
      break;
    case qcl_flag::Local:
      s->StorageClass = scLocal;
      // The absolute flag is tested afterwards and overrides this linkage.
      if (s->Kind == skVariable && s->Address == kNoAddress) s->Linkage = lkLocal;
      if (rec->Flags & qcl_flag::Absolute) s->Linkage = lkAbsolute;
      if (owner != nullptr) AddToRoutineList(owner, s, false);
      break;
    default:
      FormatError("variable of no storage class");
      break;
  }

  // These bit types have a position record from format version 1 on, for tcBit in debug files
  // only. It comes before a by-reference type record.
  if (Image->FileVersion >= 1 && (s->TypeCode == tcSBit || (s->TypeCode == tcBit && DebugMode)))
    ReadTypeDetail(s, idx);
  // From version 2 a by-reference variable is followed by a complete type record, otherwise
  // pointers, arrays and structures are followed by a detail record.
  if (Image->FileVersion >= 2 && s->ByRef) {
    s->BaseType = ReadType(idx);
  } else if (IsPointerArrayOrStruct(s->TypeCode)) {
    ReadTypeDetail(s, idx);
  }

  if (!DebugMode && s->Kind == skConstant) {
    const TSymbolQCLStruct* follower = Take(idx);
    if (follower != nullptr) {
      if (follower->Kind != qcl_kind::Follower) FormatError("constant without its value record");
      s->FirstRecord = follower->Data1;
      const auto& values = Image->Constants;
      if (!values.empty()) {
        // An index equal to the record count passes this test; the scalar branch below refuses it,
        // and ReadStructuredConstants takes it as the end of the data.
        if (follower->Data1 < 0 || static_cast<size_t>(follower->Data1) > values.size()) {
          FormatError("constant-value index out of range");
        } else {
          const uint8_t code = s->TypeCode;
          const bool scalar = (code >= tcByte && code <= tcDouble) || code == tcChar;
          if (scalar) {
            if (static_cast<size_t>(follower->Data1) < values.size()) {
              const TConstValQCLStruct& v = *values[static_cast<size_t>(follower->Data1)];
              // Four payload bytes are widened to eight. For a signed type FE FF FF FF is filled
              // up with FF and stays -2; for an unsigned type the upper bytes are 0.
              for (int i = 0; i < 4; ++i) s->Value[static_cast<size_t>(i)] = v.Payload[i];
              const bool negative = IsSignedTypeCode(code) && (s->Value[3] & 0x80) != 0;
              for (size_t i = 4; i < 8; ++i) s->Value[i] = negative ? 0xFF : 0;
            } else {
              FormatError("constant-value index out of range");
            }
          } else if (s->Public) {
            // Expansion waits until the walk is over, because the data may hold addresses of
            // symbols that come later in the file.
            ConstantsToExpand.Add(s->Name, s);
          }
        }
      }
    }
  }

  if (s->TypeCode == tcUnion || s->TypeCode == tcEllipsis) QuirkError();
  return s;
}

// A routine consists of its own record, an information record and its result type. When the later
// ones are missing, the partly filled symbol is still returned and numbered, so later references
// do not shift.
TSymbol* TQclReader::ReadRoutine(size_t& idx) {
  const TSymbolQCLStruct* rec = Take(idx);
  if (rec == nullptr) return nullptr;
  TSymbol* s = NewSymbol();
  s->Routine = std::make_unique<TFuncContent>();
  s->SetKind(skFunction);
  s->Name = rec->Name;
  s->AsmName = rec->AsmName;
  s->SetTypeCode(TypeCodeFromIndex(rec->TypeIndex));
  if (DebugMode) s->Size = U16(rec->Size);
  s->Space = rec->SpaceDistance & 0x0F;
  s->Distance = rec->SpaceDistance >> 4;
  s->SourceFile = SourceNameAt(rec->Extra);
  s->Line = U16(rec->Line);
  s->Column = U16(rec->Column);
  s->Address = rec->Data1;
  if (rec->Data2 >= 0) s->Owner = NumberedSymbol(rec->Data2);
  // Data2 holds either an owner or a vector: -1 is neither, -2 is vector 0 and -5 is vector 3.
  // Negating in 64 bits avoids overflow for the smallest 32-bit value.
  if (rec->Data2 < -1) s->Routine->Vector = static_cast<int32_t>(-static_cast<int64_t>(rec->Data2) - 2);
  if (rec->Flags & qcl_flag::Absolute) s->Linkage = lkAbsolute;
  if (rec->Flags & qcl_flag::Public) s->Public = true;

  const TSymbolQCLStruct* info = Take(idx);
  if (info == nullptr) return s;
  if (info->Kind != qcl_kind::Follower) FormatError("routine without its information record");
  s->Routine->UsedRegisters = static_cast<uint32_t>(info->Data1);
  s->SetIntValue(info->Data2);
  // Two words of -1 mean no vector address. Otherwise they are joined as low and high half: 4 and
  // 1 give 0x10004.
  if (info->Extra == -1 && info->Line == -1)
    s->Routine->VectorAddress = -1;
  else
    s->Routine->VectorAddress = static_cast<int64_t>(U16(info->Extra)) | (static_cast<int64_t>(U16(info->Line)) << 16);
  s->Routine->InterruptSaving = info->TypeIndex;

  if (idx >= Image->Symbols.size()) {
    FormatError("routine without its result type");
    return s;
  }
  const TSymbolQCLStruct& result = *Image->Symbols[idx];
  // The result type's record also carries two numbers that belong to the routine. They are copied
  // before ReadType moves the cursor on.
  s->FirstRecord = result.Data1;
  s->LastRecord = result.Data2;
  s->BaseType = ReadType(idx);
  return s;
}

// Reads a type and, recursively, the types it is built from. The optional out parameter gives the
// caller the raw record, which MemberList needs for the bit field count.
TSymbol* TQclReader::ReadType(size_t& idx, const TSymbolQCLStruct** record) {
  if (Depth >= kMaxTypeDepth) {
    FormatError("types nested too deeply");
    return nullptr;
  }
  const TSymbolQCLStruct* rec = Take(idx);
  if (record != nullptr) *record = rec;
  if (rec == nullptr) return nullptr;
  // Counts the nesting for the limit above. There must be no return before the matching decrement,
  // or later types would be refused too early.
  ++Depth;
  TSymbol* t = NewSymbol();
  t->SetTypeCode(TypeCodeFromIndex(rec->TypeIndex));
  SetOperandClass(t);
  t->RegisterHint = rec->RegisterHint == 255 ? -1 : rec->RegisterHint;
  t->Space = rec->SpaceDistance & 0x0F;
  t->Distance = rec->SpaceDistance >> 4;
  t->Size = U16(rec->Size);
  t->Name = rec->Name;
  t->AsmName = rec->AsmName;
  // A type record uses Extra for counts rather than a source index, so the first source name
  // stands in.
  t->SourceFile = SourceNames.empty() ? std::string() : SourceNames.front();
  t->Line = U16(rec->Line);
  t->Column = U16(rec->Column);
  if (rec->Flags & qcl_flag::Volatile) t->SetVolatile(true);
  if (rec->Flags & qcl_flag::Constant) {
    t->Qualifier = qfConst;
    t->SetKind(skConstant);
  }
  if (rec->Flags & qcl_flag::Public) t->Public = true;

  // Here Data1 is the number of the routine type and Extra its parameter count.
  if (t->TypeCode == tcRoutine) ReadRoutineType(t, rec->Data1, U16(rec->Extra), idx);
  if (rec->Kind == qcl_kind::PublicType) {
    Types.Add(t->Name, t);
    t->SetKind(skType);
  }
  if (IsPointerArrayOrStruct(t->TypeCode)) ReadTypeDetail(t, idx);
  --Depth;
  return t;
}

TSymbol* TQclReader::ReadRoutineType(TSymbol* t, int32_t number, int32_t paramCount, size_t& idx) {
  if (!t->Routine) t->Routine = std::make_unique<TFuncContent>();
  t->Index = number;
  // Has to be registered before the parameters are read, because ReadVariable finds their owner
  // through this table.
  RoutineTypes[number] = t;  // the newest routine type of a number wins
  t->BaseType = ReadType(idx);
  for (int32_t i = 0; i < paramCount; ++i) {
    // Stops at the first missing record, so a damaged count yields one error instead of thousands.
    if (idx >= Image->Symbols.size()) {
      FormatError("routine type without its parameters");
      break;
    }
    bool numbered = false;
    // The returned symbol can be ignored: ReadVariable has already put it into the parameter list
    // of its owner.
    ReadVariable(idx, numbered);
  }
  return t;
}

// Checks the next record before taking it, so a record of a wrong kind stays available to the
// walk. What the detail means depends on the type code of s.
void TQclReader::ReadTypeDetail(TSymbol* s, size_t& idx) {
  if (idx >= Image->Symbols.size()) {
    FormatError("type detail missing");
    return;
  }
  const TSymbolQCLStruct& rec = *Image->Symbols[idx];
  if (rec.Kind != qcl_kind::TypeDetail && rec.Kind != qcl_kind::BitPosition) {
    FormatError("type detail of a wrong kind");
    return;
  }
  if (Depth >= kMaxTypeDepth) {
    FormatError("types nested too deeply");
    return;
  }
  Take(idx);
  ++Depth;
  switch (s->TypeCode) {
    case tcPointer:
      s->IsTypeDecl = true;
      // For this index the detail record itself describes the routine pointed to, with number and
      // parameter count; otherwise a separate type record follows.
      if (rec.TypeIndex == 15) {
        TSymbol* target = NewSymbol();
        target->SetTypeCode(tcRoutine);
        target->SetKind(skType);
        s->BaseType = ReadRoutineType(target, rec.Data1, U16(rec.Extra), idx);
      } else {
        s->BaseType = ReadType(idx);
      }
      break;
    case tcArray:
      s->ArrayBounds = std::make_unique<TArrayContent>(rec.Data1, rec.Data2);
      s->BaseType = ReadType(idx);
      break;
    case tcRecord:
    case tcUnion: {
      // The detail holds just the id of a member list. Types with the same id share one list
      // symbol, including a record that refers to itself through a pointer.
      TSymbol* list = MemberList(rec.Data1, idx);
      if (list != nullptr) {
        s->BaseType = list;
        list->SetTypeCode(s->TypeCode);
        list->OperandClass = s->OperandClass;
      }
      break;
    }
    case tcSBit:
      if (Image->FileVersion >= 1 && rec.Kind == qcl_kind::BitPosition) {
        s->BitPos = rec.TypeIndex;
        s->BitWidth = 1;
      }
      break;
    case tcBit:
      if (DebugMode && rec.Kind == qcl_kind::BitPosition) {
        s->BitPos = rec.TypeIndex;
        s->BitWidth = 1;
      }
      QuirkError();
      break;
    default:
      break;
  }
  --Depth;
}

// Returns the list with this id, building it on first request. The search begins at the given
// position and then wraps to the start, so the nearest head at or after the position wins.
TSymbol* TQclReader::MemberList(int32_t id, size_t from) {
  for (const auto& [key, symbol] : MemberLists)
    if (key == id) return symbol;

  const auto& recs = Image->Symbols;
  const size_t n = recs.size();
  size_t head = n;
  for (size_t i = std::min(from, n); i < n && head == n; ++i)
    if (recs[i]->Kind == qcl_kind::MemberListHead && recs[i]->Data1 == id) head = i;
  for (size_t i = 0; i < std::min(from, n) && head == n; ++i)
    if (recs[i]->Kind == qcl_kind::MemberListHead && recs[i]->Data1 == id) head = i;
  if (head == n) {
    FormatError("member list missing");
    return nullptr;
  }

  TSymbol* list = NewSymbol();
  list->Members = std::make_shared<TSymbolList>();
  // Registered before its members are read. A record with a pointer to its own type asks for this
  // id again while the list is being filled and must get this symbol, or the recursion would go
  // on.
  MemberLists.emplace_back(id, list);

  size_t pos = head;
  const TSymbolQCLStruct* headRec = Take(pos);
  const int32_t count = U16(headRec->Extra);
  for (int32_t k = 0; k < count; ++k) {
    while (pos < n && recs[pos]->Kind != qcl_kind::NextMember) ++pos;
    if (pos >= n) {
      FormatError("member missing");
      break;
    }
    Take(pos);
    const TSymbolQCLStruct* memberRec = nullptr;
    TSymbol* member = ReadType(pos, &memberRec);
    if (member == nullptr) break;
    list->Members->push_back(member);
    // The size comes from the member's own record, so a pointer back to this unfinished list still
    // adds the right amount.
    list->Size += member->Size;
    if (member->TypeCode == tcBitField && memberRec != nullptr) {
      member->Members = std::make_shared<TSymbolList>();
      // A bit field member is followed by one record per field, in which the type index is the bit
      // position and the register hint the width.
      const int32_t fields = U16(memberRec->Extra);
      for (int32_t f = 0; f < fields; ++f) {
        if (pos >= n || recs[pos]->Kind != qcl_kind::BitPosition) {
          FormatError("bit field missing");
          break;
        }
        const TSymbolQCLStruct* fr = Take(pos);
        TSymbol* field = NewSymbol();
        field->BitPos = fr->TypeIndex;
        field->BitWidth = fr->RegisterHint;
        field->Size = U16(fr->Size);
        field->Name = fr->Name;
        field->AsmName = fr->AsmName;
        field->OperandClass = ocField;
        field->Owner = member;
        member->Members->push_back(field);
      }
    }
  }
  return list;
}

// Interrupt handlers are appended in file order and the first main routine goes to the front:
// handler, _main, handler becomes _main, handler, handler. Without a device nothing is collected.
void TQclReader::CollectEntryRoutine(TSymbol* routine) {
  if (routine == nullptr || Device == nullptr) return;
  const int64_t vectorAddress = routine->Routine ? routine->Routine->VectorAddress : -1;
  if (Device->IsInterruptVector(vectorAddress) || Device->IsInterruptVector(routine->Address)) {
    if (routine->Routine && routine->Routine->Vector == -1) routine->Routine->Vector = 0;
    EntryRoutines.push_back(routine);
    return;
  }
  if (!MainTaken && platform::AnsiSameText(routine->AsmName, "_main")) {
    EntryRoutines.insert(EntryRoutines.begin(), routine);
    MainTaken = true;
  }
}

// Walks the type of each queued constant and takes its bytes from the value records in step.
// Elements come out flat, in depth-first order.
void TQclReader::ReadStructuredConstants() {
  const auto& values = Image->Constants;
  for (int32_t c = 0; c < ConstantsToExpand.Count(); ++c) {
    TSymbol* constant = ConstantsToExpand.Symbols(c);
    constant->Elements = std::make_unique<TSymbolList>();
    if (constant->FirstRecord < 0) continue;
    // The record position and the byte within it are shared by all elements of a constant, because
    // elements may straddle records. A one-byte member followed by a four-byte one uses payload
    // byte 1, then bytes 2 to 4 and the first of the next record.
    size_t rec = static_cast<size_t>(constant->FirstRecord);
    int byte = 0;       // next payload byte of the current record
    bool ended = false;  // past the last record or at a foreign tag
    int64_t steps = 0;

    // Takes n bytes into data (and may turn the element into an address).
    auto scalar = [&](TSymbol* type) {
      const int32_t n = std::max(0, type->Size);
      // Filled with zeros, so bytes missing after the end of the data read as 0.
      std::vector<uint8_t> data(static_cast<size_t>(n), 0);
      TSymbol* address = nullptr;
      int32_t taken = 0;
      while (taken < n && !ended) {
        if (rec >= values.size()) {
          ended = true;
          break;
        }
        const TConstValQCLStruct& v = *values[rec];
        if (v.Tag == qcl_tag::Data || v.Tag == qcl_tag::Partial) {
          int avail = 4;
          if (v.Tag == qcl_tag::Partial) {
            avail = v.Payload[3];
            if (avail < 1 || avail > 3) {
              FormatError("partial data record of a wrong count");
              avail = std::clamp(avail, 0, 3);
            }
          }
          while (byte < avail && taken < n) data[static_cast<size_t>(taken++)] = v.Payload[byte++];
          // Also true for a partial record whose count was clamped to 0, so the loop still moves
          // forward.
          if (byte >= avail) {
            ++rec;
            byte = 0;
          }
        } else if (v.Tag == qcl_tag::Address || v.Tag == qcl_tag::External) {
          if (rec + 1 >= values.size()) {
            FormatError("address record without its second record");
            ended = true;
            break;
          }
          const TConstValQCLStruct& second = *values[rec + 1];
          TSymbol* target = SymbolOrExtern(v.PayloadLong());
          if (v.Tag == qcl_tag::Address) {
            if (target != nullptr) {
              address = NewSymbol();
              address->SetKind(skLiteral);
              address->SetTypeCode(tcPointer);
              address->IsTypeDecl = true;
              address->Size = second.Tag;
              address->BaseType = target;
            }
            // An address fills the whole element, whatever its size. With an unknown target the
            // element is built from the zero bytes instead.
            taken = n;
          } else {
            // The second record is reused here: its tag is the byte count and its payload the
            // offset into the target's value. Count 2 and offset 1 copy value bytes 1 and 2.
            const int32_t count = second.Tag;
            const int32_t offset = second.PayloadLong();
            if (target != nullptr) {
              if (offset < 0 || offset > 8 || count > 8 - offset) FormatError("external value out of range");
              for (int32_t i = 0; i < count && taken < n; ++i) {
                const int32_t from = offset + i;
                data[static_cast<size_t>(taken++)] =
                    from >= 0 && from < 8 ? target->Value[static_cast<size_t>(from)] : 0;
              }
            } else {
              // The bytes of an unknown target are skipped as zeros, which keeps the following
              // elements in place.
              taken = std::min(n, taken + count);
            }
          }
          rec += 2;
          byte = 0;
        } else {
          ended = true;
        }
      }
      TSymbol* element = address;
      if (element == nullptr) {
        element = NewSymbol();
        element->SetKind(skLiteral);
        uint8_t code = type->TypeCode;
        // Plain data in a pointer position, such as a numeric address, becomes an unsigned number
        // of the same size.
        if (code == tcPointer) code = UnsignedTypeForSize(n);
        element->SetTypeCode(code);
        SetOperandClass(element);
        element->Size = n;
        for (size_t i = 0; i < 8 && i < data.size(); ++i) element->Value[i] = data[i];
        // Extends the sign to all eight bytes: a two-byte FE FF stays -2.
        if (IsSignedTypeCode(code) && n > 0 && n < 8 && (data[static_cast<size_t>(n - 1)] & 0x80) != 0)
          for (size_t i = static_cast<size_t>(n); i < 8; ++i) element->Value[i] = 0xFF;
      }
      // Once an error has been counted no more elements are stored, though the walk goes on.
      if (ErrorCount == 0) constant->Elements->push_back(element);
    };

    std::function<void(TSymbol*, int32_t)> walk = [&](TSymbol* type, int32_t depth) {
      if (ended) return;
      // The step limit bounds arrays whose elements consume no data and so never reach the end of
      // the records; the depth limit stops types that contain themselves.
      if (++steps > kMaxConstantSteps || depth > kMaxTypeDepth) {
        FormatError("structured constant too large");
        ended = true;
        return;
      }
      if (type == nullptr) return;
      if (type->ArrayBounds) {
        // The upper bound is inclusive, and the 64-bit counter can pass even the largest 32-bit
        // bound.
        for (int64_t i = type->ArrayBounds->Low; i <= type->ArrayBounds->High && !ended; ++i)
          walk(type->BaseType, depth + 1);
      } else if (type->TypeCode == tcArray || (type->TypeCode == tcRecord && !type->Members)) {
        // An array without bounds or a record whose members hang on its base type, as
        // ReadTypeDetail leaves it, is passed through to that type.
        walk(type->BaseType, depth + 1);
      } else if (type->TypeCode == tcRecord) {
        for (TSymbol* m : *type->Members) {
          if (ended) break;
          walk(m, depth + 1);
        }
      } else {
        // Whatever is neither array nor record, a union included, is taken as one element of its
        // full size.
        scalar(type);
      }
    };
    walk(constant, 0);
  }
}

}  // namespace qb
