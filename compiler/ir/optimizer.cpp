// The optimizer frame: routine table, work lists, constants, symbol tests,
// diagnostics and the machine-independent driver.
#include "compiler/ir/optimizer.h"

#include <algorithm>
#include <exception>

#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"

namespace qb {

using namespace optsupport;

// ---------------------------------------------------------------------------
// Helpers

namespace optsupport {

bool IsRoutine(const TSymbol* s) {
  return s != nullptr && (s->Kind == skFunction || s->TypeCode == tcRoutine || s->Routine != nullptr);
}

// Strict ownership: a symbol does not own itself. The step limit ends the walk even if the owner
// chain were circular.
bool IsOwnerOf(const TSymbol* owner, const TSymbol* s) {
  if (owner == nullptr || s == nullptr) return false;
  const TSymbol* t = s->Owner;
  for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps, t = t->Owner)
    if (t == owner) return true;
  return false;
}

bool IsOrOwnedBy(const TSymbol* s, const TSymbol* owner) {
  return s != nullptr && (s == owner || IsOwnerOf(owner, s));
}

bool IsVolatile(const TSymbol* s) {
  return s != nullptr && (s->Volatile || s->Qualifier == qfVolatile || s->Qualifier == qfConstVolatile);
}

bool IsAggregate(const TSymbol* s) {
  return s != nullptr && (s->TypeCode == tcArray || s->TypeCode == tcRecord || s->TypeCode == tcUnion);
}

bool IsPointerType(const TSymbol* s) { return s != nullptr && s->TypeCode == tcPointer; }

bool IsAddressLiteral(const TSymbol* s) {
  return s != nullptr && s->Kind == skLiteral && s->TypeCode == tcPointer && s->BaseType != nullptr;
}

// The literal's BaseType leads to the symbol: its owner if it has one, otherwise the BaseType
// itself. Answers null for anything but an address literal.
TSymbol* AddressedSymbol(const TSymbol* s) {
  if (!IsAddressLiteral(s)) return nullptr;
  return s->BaseType->Owner != nullptr ? s->BaseType->Owner : s->BaseType;
}

bool IsFloatCode(uint8_t code) { return code == tcFloat || code == tcDouble; }

TDeclSpecifiers BuiltinSpecifiers(uint8_t code) {
  switch (code) {
    case tcByte: return {ocByte, sgUnsigned, 0, 0, 0, 0};
    case tcWord: return {ocWord, sgUnsigned, 0, 0, 0, 0};
    case tcLongWord: return {ocLong, sgUnsigned, 0, 0, 0, 0};
    case tcShort: return {ocShort, sgSigned, 0, 0, 0, 0};
    case tcInteger: return {ocWord, sgSigned, 0, 0, 0, 0};
    case tcLongInt: return {ocLong, sgSigned, 0, 0, 0, 0};
    // Every other code, tcFloat included, gets the double specifiers.
    default: return {ocDouble, 0, 0, 0, 0, 0};
  }
}

void SetBuiltinType(TSymbol& s, uint8_t code) {
  // Indexed by the type code itself, so the order of the codes from tcByte to tcLongInt must match
  // these entries. Other codes do not have their size set here.
  static const int32_t kSizes[] = {0, 1, 2, 4, 1, 2, 4};
  s.SetTypeCode(code);
  if (code >= tcByte && code <= tcLongInt) s.Size = kSizes[code];
  s.SetDeclSpecifiers(BuiltinSpecifiers(code));
}

// Cuts a value to size bytes and sign-extends it for signed types. With size 1, 200 stays 200 for
// an unsigned type but becomes -56 for a signed one: bit 7 of 0xC8 is set, so the upper bits are
// filled. Sizes of 0 or less and of 8 or more return the value unchanged, which also keeps the
// shift below 64.
int64_t NormalizeInt(int64_t value, uint8_t typeCode, int32_t size) {
  if (size <= 0 || size >= 8) return value;
  const int bits = 8 * size;
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  uint64_t u = static_cast<uint64_t>(value) & mask;
  if (IsSignedTypeCode(typeCode) && (u >> (bits - 1)) != 0) u |= ~mask;
  return static_cast<int64_t>(u);
}

// The same extension done on the stored bytes: those beyond Size are filled from the sign bit of
// the last used byte, or with zero for unsigned types.
void ExtendValueBytes(TSymbol& s) {
  if (s.Size <= 0 || s.Size >= 8) return;
  const size_t size = static_cast<size_t>(s.Size);
  const bool negative = IsSignedTypeCode(s.TypeCode) && (s.Value[size - 1] & 0x80) != 0;
  for (size_t k = size; k < s.Value.size(); ++k) s.Value[k] = negative ? 0xFF : 0x00;
}

}  // namespace optsupport

// ---------------------------------------------------------------------------
// Settings, failures and diagnostics

void Toptimizer::Reset() {
  Routines.clear();
  NameList.clear();
}

// Answers an empty name when there is no instruction, no list of files or no valid index.
std::string Toptimizer::FileOf(const TinstMIR* instr) const {
  if (instr == nullptr || SourceFiles == nullptr) return "";
  if (instr->FileIndex < 0 || static_cast<size_t>(instr->FileIndex) >= SourceFiles->size()) return "";
  return (*SourceFiles)[static_cast<size_t>(instr->FileIndex)];
}

// Answers the message number, or 1 when building or delivering the message throws. Exceptions stop
// here, so reporting a failure cannot interrupt the pass that reports it.
int32_t Toptimizer::ReportError(int32_t number, int32_t line, const std::string& fileName,
                                const std::string& text1, const std::string& text2) {
  if (!OnMessage) return number;
  try {
    const char* format = LinkerMessageFormat(number);
    std::string text = FormatMessageText(format != nullptr ? format : "", {text1, text2});
    OnMessage(std::make_unique<TErrorStructure>(number, ekError, line, 0,
                                                platform::ExtractFileName(fileName), std::move(text)));
  } catch (...) {
    return 1;
  }
  return number;
}

int32_t Toptimizer::ReportWarning(int32_t number, int32_t line, const std::string& fileName,
                                  const std::string& text1, const std::string& text2) {
  if (!OnMessage) return number;
  try {
    const char* format = LinkerMessageFormat(number);
    std::string text = FormatMessageText(format != nullptr ? format : "", {text1, text2});
    OnMessage(std::make_unique<TErrorStructure>(number, ekWarning, line, 0,
                                                platform::ExtractFileName(fileName), std::move(text)));
  } catch (...) {
    return 1;
  }
  return number;
}

void Toptimizer::MarkFailed(const std::string& what) {
  ++ErrorCount;
  constexpr int32_t kInternalError = 12;  // "Internal error '%s'"
  std::string routine = "?";
  int32_t line = 0;
  std::string file;
  if (CurrentRoutine != nullptr) {
    routine = CurrentRoutine->AsmName.empty() ? CurrentRoutine->Name : CurrentRoutine->AsmName;
    line = CurrentRoutine->Line;
    file = CurrentRoutine->SourceFile;
  }
  // Only the first failure with a known line is remembered.
  if (FailedLine <= 0 && line > 0) {
    FailedLine = line;
    FailedFile = file;
  }
  std::string text = "optimizer: ";
  text += routine;
  text += ": ";
  text += what;
  ReportError(kInternalError, line, file, text, "");
}

// ---------------------------------------------------------------------------
// Routines and work lists

void Toptimizer::ClearWork() {
  Owners.clear();
  KnownTargets.clear();
  KnownValues.clear();
  BitTemporaries.clear();
  BitTemporaryRecords.clear();
  Constants.clear();
}

// Unlike ClearWork, leaves Owners and Constants in place.
void Toptimizer::FreeWork() {
  KnownTargets.clear();
  BitTemporaries.clear();
  KnownValues.clear();
  BitTemporaryRecords.clear();
}

// Appends to Routines, so callers clear the table first. A begin that follows an unfinished begin
// replaces it, and an end without a begin is ignored, so the table holds complete pairs only.
void Toptimizer::FindRoutines() {
  if (Machine == nullptr) return;
  std::unique_ptr<TOptimRoutine> open;
  const int32_t count = Machine->Count();
  for (int32_t i = 0; i < count; ++i) {
    const TinstMIR* instr = Machine->Items(i);
    if (instr->Kind == ikRoutineBegin) {
      open = std::make_unique<TOptimRoutine>();
      open->Code = Machine;
      open->BeginIndex = i;
      open->RoutineSymbol = instr->Src1;
    } else if (instr->Kind == ikRoutineEnd && open) {
      open->EndIndex = i;
      Routines.push_back(std::move(open));
    }
  }
  // From here on the table may no longer follow the order of the list.
  if (SsaEnabled) OrderRoutines();
}

// Finds the routine's limits again after the list has changed. BeginIndex serves as a starting
// point and the search runs backwards from it, then forwards to the end marker. If either is
// missing the routine is left without blocks and with EndIndex -1, which callers can test.
void Toptimizer::RebuildBlocks(TOptimRoutine& routine) {
  routine.Blocks.clear();
  routine.Code = Machine;
  const int32_t count = Machine != nullptr ? Machine->Count() : 0;
  // The list may have shrunk below the old index; with an empty list this gives -1 and the failure
  // path is taken.
  int32_t begin = std::min(routine.BeginIndex, count - 1);
  while (begin >= 0 && Machine->Items(begin)->Kind != ikRoutineBegin) --begin;
  if (begin < 0) {
    MarkFailed("routine begin not found");
    routine.BeginIndex = routine.EndIndex = -1;
    return;
  }
  routine.BeginIndex = begin;
  int32_t end = begin + 1;
  while (end < count && Machine->Items(end)->Kind != ikRoutineEnd) ++end;
  if (end >= count) {
    MarkFailed("routine end not found");
    routine.EndIndex = -1;
    return;
  }
  routine.EndIndex = end;
  BuildBasicBlocks(routine);
}

// Drops the known values as well, because they were gathered from code that may since have
// changed.
void Toptimizer::RebuildRoutine(TOptimRoutine& routine) {
  ClearWork();
  RebuildBlocks(routine);
}

// Also points the caller's pointer at the table entry for index; an index outside the table leaves
// the pointer as it was.
void Toptimizer::RefreshRoutine(TOptimRoutine*& routine, int32_t index) {
  RebuildRoutine(*routine);
  if (index >= 0 && static_cast<size_t>(index) < Routines.size()) routine = Routines[static_cast<size_t>(index)].get();
}

// Indexes refer to the list before any deletion and may be unsorted, repeated or out of range. For
// -1, 2, 5, 5 in a list of 8, work starts at 2; entries 3 and 4 move to 2 and 3, entries 6 and 7
// to 4 and 5, and the list ends with 6 entries.
void Toptimizer::DeleteInstructions(std::vector<int32_t> indexes) {
  if (Machine == nullptr || indexes.empty()) return;
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  // One pass over the list from the first index: every later instruction
  // moves down once, however many are deleted.
  auto& list = Machine->List();
  const size_t count = list.size();
  // Skips negative indexes. If the first remaining one lies past the end, nothing is deleted.
  auto doomed = std::lower_bound(indexes.begin(), indexes.end(), 0);
  if (doomed == indexes.end() || static_cast<size_t>(*doomed) >= count) return;
  size_t write = static_cast<size_t>(*doomed);
  for (size_t read = write; read < count; ++read) {
    if (doomed != indexes.end() && static_cast<size_t>(*doomed) == read) {
      ++doomed;
      list[read].reset();
      continue;
    }
    if (write != read) list[write] = std::move(list[read]);
    ++write;
  }
  list.resize(write);
}

// ---------------------------------------------------------------------------
// Symbols

TSymbol* Toptimizer::NewTempTI() {
  TSymbol* temp = NewOwnedSymbol();
  temp->StorageClass = scTemporary;
  temp->Name = "TI";
  temp->Name += std::to_string(TempCounter);
  temp->AsmName = temp->Name;
  ++TempCounter;
  return temp;
}

// One symbol per value, shared by its users until ClearWork empties the cache, so a caller must
// not alter it. The type is the smallest that fits, unsigned for values from 0 up: 200 is a byte,
// -200 an integer, 70000 a longword. The instruction only supplies the error position and may be
// null.
TSymbol* Toptimizer::NewIntConstant(const TinstMIR* instr, int64_t value) {
  auto cached = Constants.find(value);
  if (cached != Constants.end()) return cached->second;

  TSymbol* constant = NewOwnedSymbol();
  constant->SetKind(skLiteral);
  constant->Name = std::to_string(value);
  constant->AsmName = constant->Name;
  constant->SetIntValue(value);
  // Accepts the joint range of signed and unsigned 32-bit values. A value outside it is reported
  // but still cached and returned, without a builtin type.
  if (value > 4294967295LL || value < -2147483648LL) {
    constexpr int32_t kOutOfRange = 23;  // "Argument is out of range %s"
    ReportError(kOutOfRange, instr != nullptr ? instr->Line : 0, FileOf(instr), "", "");
  } else {
    uint8_t code;
    if (value < -32768) code = tcLongInt;
    else if (value < -128) code = tcInteger;
    else if (value < 0) code = tcShort;
    else if (value <= 255) code = tcByte;
    else if (value <= 65535) code = tcWord;
    else code = tcLongWord;
    SetBuiltinType(*constant, code);
  }
  Constants.emplace(value, constant);
  return constant;
}

// Tells whether a symbol may be renamed into SSA versions. This needs a symbol whose value belongs
// to the routine alone, so globals, symbols with other than local linkage and members of
// aggregates are refused.
bool Toptimizer::IsSsaCandidate(const TSymbol* s) const {
  if (!SsaEnabled || s == nullptr) return false;
  if (s->StorageClass == scGlobal || s->Linkage != lkLocal) return false;
  if (s->Owner != nullptr && !IsRoutine(s->Owner)) return false;
  switch (s->TypeCode) {
    case tcArray: case tcRecord: case tcUnion: case tcSBit: case tcBit: case tcString:
      // An aggregate, bit or string passes only when held by reference.
      if (!s->ByRef) return false;
      break;
    default:
      break;
  }
  if (s->StorageClass == scParameter && s->Owner != CurrentRoutine) return false;
  if (CurrentRoutine != nullptr && CurrentRoutine->Routine) {
    // Symbols the routine lists here are kept out of SSA whatever their type.
    const TSymbolList& flow = CurrentRoutine->Routine->DataFlowSymbols;
    if (std::find(flow.begin(), flow.end(), s) != flow.end()) return false;
  }
  return true;
}

bool Toptimizer::IsOwnRegisterParam(const TSymbol* s) const {
  return s != nullptr && s->StorageClass == scParameter && s->Space == spRx && s->Owner == CurrentRoutine;
}

// Deliberately broad: two different members of one record have the same outermost owner and so
// count as the same. A null first symbol matches nothing.
bool Toptimizer::SameRoot(const TSymbol* a, const TSymbol* b) {
  if (a == nullptr) return false;
  if (a == b || IsOwnerOf(a, b)) return true;
  return b != nullptr && OutermostOwner(a) == OutermostOwner(b);
}

bool Toptimizer::InstrReads(const TinstMIR& instr, const TSymbol* symbol) {
  if (SameRoot(symbol, instr.Src1)) return true;
  // Src2 counts only for binary operators; with others it is not taken as a read.
  return IsBinaryOperator(instr.Operator) && SameRoot(symbol, instr.Src2);
}

bool Toptimizer::InstrTouches(int32_t index, const TSymbol* symbol) {
  const TinstMIR& instr = *Instr(index);
  if (instr.Kind == ikAssign || instr.Kind == ikCondJump) {
    if (SameRoot(symbol, instr.Dest)) return true;
    // A write through a pointer could hit any symbol, so it counts as touching whatever was asked
    // about.
    if (instr.Dest != nullptr && instr.Dest->Referent != nullptr) return true;
  }
  return InstrReads(instr, symbol);
}

bool Toptimizer::HasUnionOwner(const TSymbol* s) {
  for (int steps = 0; s != nullptr && steps < kChainWalkLimit; ++steps, s = s->Owner)
    if (s->TypeCode == tcUnion) return true;
  return false;
}

bool Toptimizer::HasRecordOwner(const TSymbol* s) {
  for (int steps = 0; s != nullptr && steps < kChainWalkLimit; ++steps, s = s->Owner)
    if (s->TypeCode == tcRecord) return true;
  return false;
}

bool Toptimizer::AddressInRange(const TSymbol* s, int32_t address) {
  if (s == nullptr || s->Kind != skVariable) return false;
  const TSymbol* outer = OutermostOwner(s);
  // A variable that has not been placed yet matches no address.
  if (outer == nullptr || outer->Address == kNoAddress) return false;
  // Added in 64 bits so that the sum cannot overflow.
  const int64_t start = static_cast<int64_t>(s->Offset) + outer->Address;
  return address >= start && address <= start + outer->Size - 1;
}

// Walks up from the member until it finds a record or union marked with kKeptAggregateWidth; each
// symbol passed on the way must have local storage. A hit also records the member in Owners, once,
// so this is not a pure test.
bool Toptimizer::IsKeptMember(TSymbol* s) {
  TSymbol* current = s;
  for (int steps = 0; current != nullptr && steps < kChainWalkLimit; ++steps) {
    if (current->StorageClass != scLocal) return false;
    TSymbol* owner = current->Owner;
    if (owner == nullptr) return false;
    if ((owner->TypeCode == tcRecord || owner->TypeCode == tcUnion) &&
        owner->AccessWidth == kKeptAggregateWidth) {
      if (std::find(Owners.begin(), Owners.end(), s) == Owners.end()) Owners.push_back(s);
      return true;
    }
    current = owner;
  }
  return false;
}

void Toptimizer::CopyPosition(TinstMIR& to, const TinstMIR& from) {
  to.FileIndex = from.FileIndex;
  to.Line = from.Line;
}

// The casts belong to the operands and move with them. The operator is untouched, so for a
// non-commutative one the caller has to adjust it.
void Toptimizer::SwapOperands(TinstMIR& instr) {
  std::swap(instr.Src1, instr.Src2);
  std::swap(instr.Src1Cast, instr.Src2Cast);
}

// Keeps the phis that still lie strictly between the routine's first and last instruction. A
// deleted phi gives index -1 and is dropped without being dereferenced.
void Toptimizer::KeepPhis(const TOptimRoutine& routine) {
  if (routine.Blocks.empty()) {
    IncompletePhis.clear();
    return;
  }
  const int32_t first = routine.Blocks.front()->First;
  const int32_t last = routine.Blocks.back()->Last;
  std::vector<TinstMIR*> kept;
  for (TinstMIR* phi : IncompletePhis) {
    const int32_t at = Machine->IndexOf(phi);
    if (at > first && at < last) kept.push_back(phi);
  }
  IncompletePhis = std::move(kept);
}

TSymbol* Toptimizer::LibraryRoutineOf(const TinstMIR&) { return nullptr; }

// ---------------------------------------------------------------------------
// Driver

void Toptimizer::OptimizeRoutine(TOptimRoutine& routine) {
  if (LevelMinusOne >= 0) {
    // Runs LevelMinusOne + 1 rounds: a value of 2 gives three. Repeating pays because one pass can
    // expose work for another; dead code is removed once, after the last round.
    for (int32_t pass = 0; pass <= LevelMinusOne; ++pass) {
      PropagateConstants(routine);
      PropagateCopies(routine);
      CommonSubexpressions(routine);
    }
  }
  EliminateDeadCode(routine);
}

// Expects Machine to hold a single routine. The block table and indexes go stale whenever
// instructions are removed, which is why a rebuild stands between the steps.
void Toptimizer::OptimizeSingleRoutine() {
  Routines.clear();
  FindRoutines();
  if (Routines.empty()) return;
  TOptimRoutine* routine = Routines.front().get();
  BuildBasicBlocks(*routine);
  CurrentRoutine = Instr(routine->BeginIndex)->Src1;
  // Labels created or shown from here on carry this routine's assembler name.
  if (Labels != nullptr && CurrentRoutine != nullptr) Labels->Prefix = CurrentRoutine->AsmName;
  RemoveUnreachableCode(*routine);
  RefreshRoutine(routine, 0);
  OptimizeRoutine(*routine);
  // Conditional jumps that now test a constant.
  RefreshRoutine(routine, 0);
  DeleteIndexes.clear();
  // False after a failed rebuild, which leaves EndIndex at -1.
  if (routine->EndIndex > routine->BeginIndex)
    for (int32_t i = routine->BeginIndex + 1; i < routine->EndIndex; ++i)
      if (Instr(i)->Kind == ikCondJump) FoldConstantJump(i);
  // Deletion waits until the loop has ended, so the indexes it works with stay valid.
  DeleteInstructions(DeleteIndexes);
  RemoveLogicalEnds(*routine);
  // Jump clean-up over the final code.
  RebuildBlocks(*routine);
  RemoveUnreachableCode(*routine);
  RefreshRoutine(routine, 0);
  RemoveGotoToNext(*routine);
}

int32_t Toptimizer::OptimizeUnit(TMIRmachine& machine) {
  // SSA is of no use without the propagation rounds, so the lowest level switches it off.
  if (LevelMinusOne < 0) SsaEnabled = 0;
  TempCounter = 0;
  ErrorCount = 0;
  FailedLine = 0;
  FailedFile.clear();
  Eliminated.clear();
  // Before the symbols are freed: the constant cache points into OwnedSymbols.
  ClearWork();
  OwnedSymbols.Clear();
  CurrentRoutine = nullptr;

  // Each routine is taken out of the list, optimized on its own and put
  // back; the list is reassembled once at the end.
  auto& list = machine.List();
  std::vector<std::unique_ptr<TinstMIR>> pending = std::move(list);
  list.clear();
  std::vector<std::unique_ptr<TinstMIR>> done;
  done.reserve(pending.size());
  TRoutineMachine single;
  size_t next = 0;
  try {
    while (next < pending.size()) {
      if (pending[next]->Kind != ikRoutineBegin) {
        done.push_back(std::move(pending[next++]));
        continue;
      }
      size_t last = next + 1;
      // Stops at another begin too, so a routine lacking its end cannot swallow the next one.
      while (last < pending.size() && pending[last]->Kind != ikRoutineEnd &&
             pending[last]->Kind != ikRoutineBegin)
        ++last;
      if (last >= pending.size() || pending[last]->Kind != ikRoutineEnd) {
        // A routine without its end is left as it is.
        done.push_back(std::move(pending[next++]));
        continue;
      }
      for (size_t k = next; k <= last; ++k) single.Add(std::move(pending[k]));
      // Advanced before optimizing: if that throws, the routine's code is in single and next
      // already points behind it, so nothing is lost or reordered.
      next = last + 1;
      Machine = &single;
      OptimizeSingleRoutine();
      for (auto& instr : single.List()) done.push_back(std::move(instr));
      single.Clear();
    }
  } catch (const std::exception& e) {
    // The loop has been left, so the routines not yet reached go back unoptimized, and the failure
    // shows in the returned count.
    MarkFailed(e.what());
  }
  // Whatever an interruption left behind goes back in its place.
  for (auto& instr : single.List()) done.push_back(std::move(instr));
  single.Clear();
  for (; next < pending.size(); ++next)
    if (pending[next]) done.push_back(std::move(pending[next]));
  list = std::move(done);

  // Machine and the routine entries still refer to the local machine, which is about to go away.
  // The table is built anew so that its indexes fit the reassembled list.
  Machine = &machine;
  Reset();
  FindRoutines();
  for (auto& routine : Routines) BuildBasicBlocks(*routine);
  return ErrorCount;
}

}  // namespace qb
