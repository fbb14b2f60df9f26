// Symbol resolution and call groups: name index, externals, address-taken
// routines, one call group per entry routine, loading the code of reachable
// routines with the call-signature check, interrupt register saving and
// aliases.
#include <algorithm>
#include <set>

#include "compiler/avr/linker/linker.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

// Turns the symbols of the loaded units into the set of routines and data that the program needs.
// Externals are first replaced by their definitions and the routines whose address is taken are
// collected; the call graph is then walked from each entry routine, giving one group per entry.
// From these groups the code is loaded, the calls are checked and the interrupt routines get their
// register saving. Record indexes count within a unit, so methods select the unit before they
// resolve one. The step limits keep a chain that loops back on itself from hanging the link.
constexpr int32_t kMaxChainSteps = 1000;
constexpr int32_t kMaxOwnerSteps = 10000;

// The vector an interrupt routine declares; -1 when it declares none.
int64_t DeclaredVector(const TSymbol* r, const TMcuInfoAbstract* mcu) {
  // A symbol without routine data declares no vector, and an address that the device does not list
  // as a vector counts as none.
  if (!r->Routine) return -1;
  const int64_t v = r->Routine->VectorAddress;
  return mcu->IsInterruptVector(v) ? v : -1;
}

bool IsCallInstruction(uint8_t instr) { return instr == iCALL || instr == iRCALL; }

// The 18 signature bytes a data record carries, in the order the code
// generator stores them.
void AppendSignatureBytes(const TCodeStruct& r, std::vector<uint8_t>& out) {
  out.push_back(r.Instruction);
  out.push_back(r.OperandKinds);
  // The fields serve as plain byte storage here, low byte first: a Line of 0x0302 adds 0x02 and
  // then 0x03. Two single bytes, four 16-bit and two 32-bit fields make up the 18.
  for (uint16_t v : {r.FileIndex, r.Line, r.Offset1, r.Offset2}) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  for (int32_t v : {r.Value1, r.Value2})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

}  // namespace

// Gives the entries the order BuildCallGroups sorts by and InsertInterruptSaving compares. The
// main routine gets -1 and comes first; the others get 1000 minus their vector, so vector 2 gives
// 998 and vector 20 gives 980.
void TAvrLinker::SetPriorities() {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TSymbol* r = FEntries[i];
    TRoutineLink& l = LinkData(r);
    if (i == 0 && platform::AnsiSameText(r->AsmName, "_main")) {
      l.Priority = -1;
      continue;
    }
    int64_t v = DeclaredVector(r, FMcu);
    // Without a declared vector, the routine's address stands for it. SizeVectorTable later clears
    // that address, so the priorities must be set before.
    if (v < 0) v = r->Address;
    l.Priority = static_cast<int32_t>(1000 - v);
  }
}

// Enters the public symbols by upper-case name, which makes the names case-insensitive. The first
// symbol of a name stays in the index and a second one is reported.
void TAvrLinker::BuildNameIndex() {
  for (int32_t i = 0; i < FPublic.Count(); ++i) {
    TSymbol* s = FPublic.Items(i);
    if (s == nullptr || s->AsmName.empty()) continue;
    // Symbols that belong to another symbol are left out, except for single bits.
    if (s->Owner != nullptr && s->TypeCode != tcSBit) continue;
    const std::string key = platform::AnsiUpperCase(s->AsmName);
    const auto it = FNameIndex.find(key);
    if (it == FNameIndex.end()) {
      FNameIndex.emplace(key, s);
      continue;
    }
    // Several units may define a symbol with this prefix; the first one serves them all.
    if (key.rfind("?DUMMY_PTR_", 0) == 0) continue;
    PostError(55, s->Line, SymbolUnit(s), s->Name + " [" + SymbolUnit(s) + "] " + s->Name,
              SymbolUnit(it->second));
  }
}

// Climbs from a symbol without an address to the nearest owner that has one and gives that address
// to the symbols passed on the way, with no offset added. The result is false only when the chain
// exceeds the step limit; a chain that ends without an address still returns true and changes
// nothing.
bool TAvrLinker::AddressChain(TSymbol* s) {
  TSymbolList chain;
  TSymbol* cur = s;
  int32_t steps = 0;
  while (cur != nullptr && cur->Address < 0 && cur->Owner != nullptr && cur->Kind != skFunction &&
         !IsExternalSymbol(cur)) {
    if (++steps > kMaxChainSteps) return false;
    chain.push_back(cur);
    cur = cur->Owner;
    // A symbol that belongs to a routine gets no address here.
    if (cur->Kind == skFunction || cur->TypeCode == tcRoutine) return true;
  }
  if (cur == nullptr || cur->Address < 0) return true;
  for (TSymbol* c : chain) c->Address = cur->Address;
  return true;
}

// The set keeps a variable from being listed twice, while the list keeps the order in which the
// variables were first met.
void TAvrLinker::AddRamVariable(TSymbol* s) {
  if (s != nullptr && FRamSet.insert(s).second) FRamVars.push_back(s);
}

void TAvrLinker::AddRomConstant(TSymbol* s) {
  if (s != nullptr && FRomSet.insert(s).second) FRomConsts.push_back(s);
}

// Replaces each external in the table by the definition of the same name, so that record indexes
// lead straight to it. Data definitions are then given their addresses, and their outermost owners
// are listed for placement. An external without a definition stays as it is and is reported where
// it is used.
void TAvrLinker::ResolveExterns() {
  TSymbolList remembered;
  for (int32_t pos = 0; pos < FExterns.Count(); ++pos) {
    TSymbol* e = FExterns.Items(pos);
    if (e == nullptr || !IsExternalSymbol(e)) continue;
    TSymbol* def = FindSymbol(e->AsmName);
    if (def == nullptr || IsExternalSymbol(def)) continue;
    if (def->Kind == skFunction) {
      // The external's own callee list would be lost with its table entry. It is kept as a
      // placeholder, and VisitRoutine walks its calls along with those of the definition.
      if (e->Routine && e->Routine->Callees && !e->Routine->Callees->empty()) FPlaceholders.push_back(e);
      if (def->Routine && def->Routine->Params) {
        // The externals for a routine's parameters follow it in the table in parameter order. For
        // a routine at position 7 with two parameters, positions 8 and 9 are replaced.
        int32_t next = pos + 1;
        for (TSymbol* param : *def->Routine->Params) {
          TSymbol* arg = FExterns.Items(next);
          if (arg == nullptr || !IsExternalSymbol(arg) ||
              platform::AnsiUpperCase(arg->AsmName).rfind("FARG_", 0) != 0) {
            FExternParam = true;
            break;
          }
          // Records the defining unit as the parameter's unit, since the parameter now stands in
          // the tables of other units too.
          FUnitOfSymbol.emplace(param, UnitOf(def));
          FExterns.SetItems(next++, param);
        }
      }
    } else {
      if (def->Owner != nullptr && IsExternalSymbol(def->Owner)) {
        TSymbol* owner = FindSymbol(def->Owner->AsmName);
        if (owner != nullptr && !IsExternalSymbol(owner)) def->Owner = owner;
      }
      if (def->TypeCode == tcSBit) {
        if (TSymbol* bit = BitOwnerChainEnd(def); bit != nullptr && bit != def) {
          // A bit declared through other bits takes its position and owner from the end of that
          // chain.
          def->BitPos = bit->BitPos;
          if (bit->Owner != nullptr) def->Owner = bit->Owner;
        }
      }
      remembered.push_back(def);
    }
    FExterns.SetItems(pos, def);
  }
  // A second pass is needed because AddressChain stops at an owner that is still external, and
  // owners are replaced during the first pass.
  for (TSymbol* def : remembered) {
    if (!AddressChain(def)) {
      PostError(60, def->Line, SymbolUnit(def), def->Name);
      continue;
    }
    // Climbs to the outermost symbol below a routine. That one takes up memory, and the symbols
    // inside it share its space.
    TSymbol* outer = def;
    for (int32_t steps = 0; steps < kMaxOwnerSteps && outer->Kind != skLiteral; ++steps) {
      TSymbol* next = outer->Owner;
      if (next == nullptr || next->Kind == skFunction || next->TypeCode == tcRoutine) break;
      outer = next;
    }
    if (IsExternalSymbol(outer)) continue;
    if (outer->Kind == skConstant) AddRomConstant(outer);
    else if (outer->Kind == skVariable) AddRamVariable(outer);
  }
}

// Puts the near copy routines in the place of the far ones in both symbol tables when flash is
// small or the device has no RAMPZ register. A far routine whose near partner is not linked in
// stays.
void TAvrLinker::SubstituteFarCopies() {
  const bool small = FMcu->RomEnd() + 1 <= 0x10000 ||
                     FindSymbol(FMcu->IsXmega() ? "CPU_RAMPZ" : "RAMPZ") == nullptr;
  if (!small) return;
  // The far copy routines read flash through ELPM; a device without them
  // reaches every constant with the near copies.
  const std::pair<const char*, const char*> pairs[] = {{"___CFCA2AW", "___CCA2AW"},
                                                       {"___CFCS2S", "___CCS2S"}};
  for (const auto& [farName, nearName] : pairs) {
    TSymbol* nearRoutine = FindSymbol(nearName);
    if (nearRoutine == nullptr) continue;
    for (int32_t i = 0; i < FExterns.Count(); ++i) {
      TSymbol* s = FExterns.Items(i);
      if (s != nullptr && platform::AnsiSameText(s->AsmName, farName)) FExterns.SetItems(i, nearRoutine);
    }
    for (int32_t i = 0; i < FPublic.Count(); ++i) {
      TSymbol* s = FPublic.Items(i);
      if (s != nullptr && platform::AnsiSameText(s->AsmName, farName)) FPublic.SetItems(i, nearRoutine);
    }
    ForgetPublicPositions();
  }
}

// Collects the routines that a call through a pointer may reach. CallTargets chooses from this
// list, so it must be complete before the call groups are built.
void TAvrLinker::ResolveAddressTaken() {
  FAddressTaken.clear();
  for (int32_t u = 0; u < static_cast<int32_t>(FUnits.size()); ++u) {
    // The indexes are those of the unit's own records, and each unit owns one stretch of the
    // shared index list.
    SelectUnit(u);
    const TLinkUnit& unit = FUnits[static_cast<size_t>(u)];
    for (int32_t k = 0; k < unit.AddressTakenCount; ++k) {
      const int32_t index = FAddressTakenIndexes[static_cast<size_t>(unit.AddressTakenBase + k)];
      TSymbol* s = SymbolRef(index, false);
      if (s == nullptr) continue;
      // An address nothing defines would be written as 0xFFFF: the link stops.
      if (IsExternalSymbol(s)) PostRoutineNotFound(s, s->Line, unit.SourceName.empty() ? SymbolUnit(s) : platform::ExtractFileName(unit.SourceName));
      else FAddressTaken.push_back(s);
    }
  }
}

// Describes a routine's type as bytes: the result, one byte per parameter, then the frame space.
// Two parameters give four bytes. CheckSignature compares this with the bytes stored at a call, so
// the layout must match what the units contain.
std::vector<uint8_t> TAvrLinker::Signature(const TSymbol* routine) const {
  std::vector<uint8_t> sig;
  const uint8_t result = routine->BaseType != nullptr ? routine->BaseType->TypeCode : tcVoid;
  sig.push_back(static_cast<uint8_t>(TypeIndexOf(result)));
  if (routine->Routine && routine->Routine->Params) {
    for (const TSymbol* p : *routine->Routine->Params) {
      int32_t b = TypeIndexOf(p->TypeCode);
      // The two additions can occur together: type index 3, passed by reference in a register,
      // gives 3 + 100 + 50 = 153.
      if (p->Space == spRx) b += 100;
      if (p->ByRef) b += 50;
      sig.push_back(static_cast<uint8_t>(b));
    }
  }
  sig.push_back(routine->Routine ? routine->Routine->FrameSpace : spData);
  return sig;
}

// Tells whether a call through the pointer could reach the routine. After the signatures it also
// compares what pointer parameters point to, which a signature byte does not show.
bool TAvrLinker::PointerMatches(const TSymbol* pointer, const TSymbol* routine) const {
  const TSymbol* type = pointer->BaseType;
  if (type == nullptr || !type->Routine || !routine->Routine || IsExternalSymbol(routine)) return false;
  if (Signature(type) != Signature(routine)) return false;
  const auto& a = type->Routine->Params;
  const auto& b = routine->Routine->Params;
  const size_t n = a ? a->size() : 0;
  for (size_t i = 0; i < n; ++i) {
    const TSymbol* x = (*a)[i];
    // Equal signatures have equal lengths and therefore equally many parameters, so the index is
    // valid in both lists.
    const TSymbol* y = (*b)[i];
    // Follows both types down while they are pointers and stops at the first type that is not one.
    // The limit ends the walk for a type that points back to itself.
    for (int32_t steps = 0; x != nullptr && y != nullptr && steps < kMaxChainSteps; ++steps) {
      if (x->TypeCode != y->TypeCode) return false;
      if (x->TypeCode != tcPointer) break;
      x = x->BaseType;
      y = y->BaseType;
    }
    if ((x == nullptr) != (y == nullptr)) return false;
  }
  return true;
}

// Adds a routine to the group and applies the address directives to it. False means that it was
// reported and that its callees must not be walked.
bool TAvrLinker::EnterRoutine(TSymbol* r, TSymbolList& group) {
  if (IsExternalSymbol(r)) {
    PostError(60, r->Line, SymbolUnit(r), r->Name);
    return false;
  }
  if (!r->Routine) {
    PostError(12, r->Line, SymbolUnit(r), r->Name);
    return false;
  }
  // An entry routine may only start a group. In a group that already has members, it was reached
  // by a call.
  if (!group.empty() && IsEntry(r)) {
    PostError(64, r->Line, SymbolUnit(r), r->Name);
    return false;
  }
  group.push_back(r);
  for (const auto& [name, address] : FDirectives) {
    // A directive supplies an address that is still open but does not override a different one.
    // The conflict is reported, and the routine stays in the group.
    if (!platform::AnsiSameText(name, r->Name) || r->Linkage == lkAbsolute) continue;
    if (r->Address < 0) r->Address = address;
    else if (r->Address != address) PostError(11, r->Line, SymbolUnit(r), "attempt to change org for function " + r->Name);
  }
  return true;
}

// Lists the routines one call may reach. A direct call gives its callee; a call through a pointer
// gives the address-taken routines of the same type, possibly none. The caller must have selected
// the unit to which the record index belongs.
void TAvrLinker::CallTargets(const TCalleeRef& call, TSymbolList& targets) {
  targets.clear();
  TSymbol* callee = call.Symbol != nullptr ? call.Symbol : SymbolRef(call.RecordIndex);
  if (callee == nullptr) return;
  if (callee->TypeCode == tcPointer && callee->Kind != skFunction) {
    for (TSymbol* t : FAddressTaken)
      if (PointerMatches(callee, t)) targets.push_back(t);
    // Tells SizeHandlerTable that pointers to code are in use, so that routines beyond 16 bits
    // need handler entries.
    if (!targets.empty()) FPointerCall = true;
  } else {
    targets.push_back(callee);
  }
}

// Depth first through the calls, on an explicit stack so that a call chain
// of any length fits. A routine is visited with its own callees first, then
// with those of each placeholder of the same name; a routine met again is
// not walked twice, and an entry routine met as a callee ends the callee
// list it was met in.
void TAvrLinker::VisitRoutine(TSymbol* root, TSymbolList& group) {
  // One routine in progress. Owner is null between callee lists; Call and Target are the positions
  // at which the walk resumes after a callee has been visited.
  struct TFrame {
    TSymbol* Routine = nullptr;  // the routine visited
    TSymbol* Owner = nullptr;    // whose callees are walked; nullptr while none is
    int32_t Unit = -1;
    size_t Placeholder = 0;  // next placeholder to look at
    bool OwnCalls = false;   // the routine's own callees were taken
    TCalleeList Calls;
    size_t Call = 0;
    TSymbolList Targets;
    size_t Target = 0;
  };
  std::vector<TFrame> stack;
  // A routine that EnterRoutine refuses gets no frame, and the walk goes on with the next target.
  auto enter = [&](TSymbol* r) {
    if (!EnterRoutine(r, group)) return;
    TFrame f;
    f.Routine = r;
    stack.push_back(std::move(f));
  };
  auto takeCalls = [](TFrame& f, TSymbol* owner, int32_t unit) {
    f.Owner = owner;
    f.Unit = unit;
    f.Calls.clear();
    if (owner->Routine && owner->Routine->Callees) f.Calls = *owner->Routine->Callees;
    f.Call = 0;
    f.Targets.clear();
    f.Target = 0;
  };
  enter(root);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (f.Owner == nullptr) {
      // The next callee list of this routine: its own, then its placeholders'.
      if (!f.OwnCalls) {
        f.OwnCalls = true;
        takeCalls(f, f.Routine, UnitOf(f.Routine));
        continue;
      }
      TSymbol* p = nullptr;
      while (f.Placeholder < FPlaceholders.size() && p == nullptr) {
        TSymbol* q = FPlaceholders[f.Placeholder++];
        if (platform::AnsiSameText(q->AsmName, f.Routine->AsmName)) p = q;
      }
      if (p == nullptr) {
        stack.pop_back();
        continue;
      }
      // A placeholder stands for the routine itself, so it gets the same depth rather than one
      // more.
      LinkData(p).CallDepth = LinkData(f.Routine).CallDepth;
      takeCalls(f, p, UnitOf(p));
      continue;
    }
    if (f.Target < f.Targets.size()) {
      TSymbol* t = f.Targets[f.Target++];
      // The check covers this group only. A routine shared by two entries is walked in both
      // groups, which the register masks rely on.
      if (std::find(group.begin(), group.end(), t) == group.end()) {
        LinkData(t).CallDepth = LinkData(f.Routine).CallDepth + 1;
        enter(t);  // f may move
      } else if (IsEntry(t)) {
        PostError(64, t->Line, SymbolUnit(t), t->Name);
        f.Owner = nullptr;
        f.Calls.clear();
      }
      continue;
    }
    if (f.Call < f.Calls.size()) {
      // Other frames may have selected their own units since the last step, so the unit is
      // selected again before each call is resolved.
      SelectUnit(f.Unit);
      CallTargets(f.Calls[f.Call++], f.Targets);
      f.Target = 0;
      continue;
    }
    f.Owner = nullptr;
  }
}

// Orders the entries, builds the group of each and prepares the code. Group i belongs to entry i
// from here on, which the register saving depends on.
void TAvrLinker::BuildCallGroups() {
  std::stable_sort(FEntries.begin(), FEntries.end(),
                   [this](TSymbol* a, TSymbol* b) { return LinkData(a).Priority < LinkData(b).Priority; });
  for (TSymbol* entry : FEntries) {
    TSymbolList group;
    LinkData(entry).CallDepth = 0;
    VisitRoutine(entry, group);
    FCallGroups.push_back(std::move(group));
  }
  // With errors in the call graph, no code is loaded.
  if (FErrorCount != 0) return;
  LoadCode();
  InsertInterruptSaving();
  // Must follow the register saving, which needs the full membership of each group to know the
  // registers it uses.
  RemoveDuplicateGroupMembers();
}

// Reads the code section of a unit on first use and keeps it for the other routines of that unit.
bool TAvrLinker::ReadUnitCode(int32_t u) {
  TLinkUnit& unit = FUnits[static_cast<size_t>(u)];
  if (unit.CodeRead) return !unit.Code.empty() || unit.LabelCount >= 0;
  unit.CodeRead = true;
  FLabels.AddFile(unit.Path);
  // The reader appends the unit's labels to one shared list. Taking the count before and after the
  // read gives the stretch that belongs to this unit.
  unit.LabelBase = FLabels.Count();
  const int32_t result = FReader->ReadFile(unit.Path, lmCode);
  unit.LabelCount = FLabels.Count() - unit.LabelBase;
  if (result != 0) {
    ++FErrorCount;
    return false;
  }
  // The reader's image is used again for the next unit, so the records are moved out and the image
  // is emptied.
  unit.Code = std::move(FReader->Image->Code);
  FReader->Image->Code.clear();
  return true;
}

// Copies the records of one routine out of its unit, registers the data it refers to and checks
// operands and call signatures. The linker works on the copies, so the unit's records stay as they
// were read.
void TAvrLinker::CopyRoutineCode(TSymbol* r) {
  TRoutineLink& l = LinkData(r);
  // Set before anything can fail, so that a damaged routine is not loaded and reported again for
  // another group.
  l.CodeLoaded = true;
  const int32_t u = l.Unit;
  if (u < 0 || !ReadUnitCode(u)) return;
  TLinkUnit& unit = FUnits[static_cast<size_t>(u)];
  SelectUnit(u);
  const auto& code = unit.Code;
  // Both record numbers are inclusive. A range outside the unit's code is reported before it is
  // used as an index.
  const int64_t first = r->FirstRecord, last = r->LastRecord;
  if (first < 0 || last < first || last >= static_cast<int64_t>(code.size())) {
    ReportDamage(u, "code range out of range");
    return;
  }
  // Referenced data: the unit's own list at the start of the code section,
  // then the routine's after its first two records.
  auto scanReferences = [&](size_t from) {
    for (size_t i = from; i < code.size(); ++i) {
      const TCodeStruct& c = *code[i];
      if (c.Kind != rkRefVariable && c.Kind != rkRefConstant) break;
      TSymbol* s = SymbolRef(c.Value1, true);
      // Undefined symbols get no storage here.
      if (s == nullptr || IsExternalSymbol(s)) continue;
      if (c.Kind == rkRefVariable) AddRamVariable(s);
      else AddRomConstant(s);
    }
  };
  scanReferences(0);
  scanReferences(static_cast<size_t>(first) + 2);

  const TCodeStruct* pendingCall = nullptr;
  for (int64_t i = first; i <= last; ++i) {
    const TCodeStruct& c = *code[static_cast<size_t>(i)];
    if (c.IsInstruction()) {
      // The number indexes the instruction table below, so one outside it is reported and its
      // record dropped.
      if (c.Instruction >= kInstrCount) {
        ReportDamage(u, "instruction index out of range");
        continue;
      }
      const TInstrDesc& desc = instr_desc[c.Instruction];
      for (int n = 0; n < 2; ++n) {
        // SER takes a register, yet it is named separately so that its operand is looked at
        // whatever the table says.
        const bool present = n == 0 ? desc.HasOperand1() || c.Instruction == iSER : desc.HasOperand2();
        if (!present) continue;
        switch (c.OperandKind(n)) {
          case okSymbol: case okExternConstByte: case okLoAddr: case okHiAddr: case okHigherAddr:
          case okBitPos: case okBitMask:
            SymbolRef(c.Value(n), true);
            break;
          case okLabel: case okLabelHi: case okLabelHigher:
            if (!LabelInRange(c.Value(n))) ReportDamage(u, "label index out of range");
            break;
          default:
            break;
        }
      }
      // A signature belongs to the last instruction before it. Any instruction that is not a call
      // ends the wait for one.
      pendingCall = IsCallInstruction(c.Instruction) ? &c : nullptr;
    } else if (c.Kind == rkSignature && pendingCall != nullptr) {
      const TCodeStruct* call = pendingCall;
      pendingCall = nullptr;
      if (call->Kind1() != okSymbol) continue;  // a literal target carries no check
      l.Code.push_back(NewRecord(&c));
      std::vector<TCodeStruct*> data;
      // The data records directly behind the header hold the bytes. They are gathered here for the
      // check and copied by the next turns of the loop.
      for (int64_t k = i + 1; k <= last && code[static_cast<size_t>(k)]->Kind == rkSignature; ++k)
        data.push_back(code[static_cast<size_t>(k)].get());
      CheckSignature(r, *call, data, static_cast<size_t>(c.Value2 < 0 ? 0 : c.Value2));
      continue;
    }
    l.Code.push_back(NewRecord(&c));
  }
}

// Compares the types the caller was compiled with against those of the routine linked in and
// reports a difference at the line of the call. The caller's unit must still be selected.
void TAvrLinker::CheckSignature(TSymbol* caller, const TCodeStruct& call, const std::vector<TCodeStruct*>& data,
                                size_t length) {
  TSymbol* callee = SymbolRef(call.Value1);
  if (callee == nullptr || IsExternalSymbol(callee) || !callee->Routine) return;
  std::vector<uint8_t> bytes;
  for (const TCodeStruct* d : data) {
    // A record supplies 18 bytes, so a signature of 20 takes two records, and the 16 bytes left
    // over are not compared.
    if (bytes.size() >= length) break;
    AppendSignatureBytes(*d, bytes);
  }
  if (length == 0 && bytes.empty()) return;
  std::vector<uint8_t> expected = Signature(callee);
  const std::string& source = FUnits[static_cast<size_t>(FSelectedUnit)].SourceName;
  if (platform::AnsiSameText(platform::ExtractFileExt(source), ".c")) {
    // For units from C sources, by-reference parameters are reduced to one code, whatever their
    // type: 53 becomes 8, and 153, the same in a register, becomes 108.
    for (uint8_t& b : expected) {
      if (b >= 50 && b <= 99) b = 8;
      else if (b >= 150 && b <= 199) b = 108;
    }
  }
  bool same = bytes.size() >= length && expected.size() == length;
  for (size_t k = 0; same && k < length; ++k) same = bytes[k] == expected[k];
  if (!same) PostError(138, call.Line, SymbolUnit(caller), callee->Name);
}

// Sorts a copy of the group by unit name, so that a unit's routines are loaded together while the
// group keeps its call order. Routines loaded for an earlier group are skipped.
void TAvrLinker::LoadCode() {
  for (const TSymbolList& group : FCallGroups) {
    TSymbolList sorted = group;
    std::stable_sort(sorted.begin(), sorted.end(), [this](TSymbol* a, TSymbol* b) {
      return platform::AnsiUpperCase(UnitName(UnitOf(a))) < platform::AnsiUpperCase(UnitName(UnitOf(b)));
    });
    for (TSymbol* r : sorted)
      if (!LinkData(r).CodeLoaded) CopyRoutineCode(r);
  }
}

// Makes each interrupt routine save the registers that its group shares with code it may
// interrupt. Bit n of a mask stands for register Rn, and a group's mask joins those of its
// routines.
void TAvrLinker::InsertInterruptSaving() {
  FGroupMasks.assign(FCallGroups.size(), 0);
  uint32_t program = 0;
  for (size_t g = 0; g < FCallGroups.size(); ++g) {
    for (TSymbol* r : FCallGroups[g])
      if (r->Routine) FGroupMasks[g] |= r->Routine->UsedRegisters;
    program |= FGroupMasks[g];
  }
  for (size_t p = 1; p < FEntries.size() && p < FCallGroups.size(); ++p) {
    TSymbol* isr = FEntries[p];
    const int32_t own = LinkData(isr).Priority;
    uint32_t save = 0;
    // The entries are sorted, so those of lower priority lie before p; equal values are left out.
    // An interrupt with 998 is compared with the main routine at -1 and an interrupt at 980.
    for (size_t q = 0; q <= p; ++q)
      if (LinkData(FEntries[q]).Priority < own) save |= FGroupMasks[p] & FGroupMasks[q];
    if (FNoContextSaving || !isr->Routine || isr->Routine->InterruptSaving == 3 || save == 0) continue;
    auto& code = LinkData(isr).Code;
    size_t first = 0;
    while (first < code.size() && code[first]->Kind != rkInstruction) ++first;
    if (first >= code.size()) continue;
    // Z and the scratch register R27 are saved by the routine's own
    // prologue (PUSH R30, PUSH R31, PUSH R27, then SREG through R27).
    if (code[first]->Instruction == iPUSH && code[first]->Value1 == 30) {
      // The routine pushes R30 and R31 itself, so a second save would only cost time and stack.
      save &= ~((1u << 30) | (1u << 31));
      size_t third = first + 1;
      for (int seen = 0; third < code.size(); ++third)
        if (code[third]->Kind == rkInstruction && ++seen == 2) break;
      if (third < code.size() && code[third]->Instruction == iPUSH && code[third]->Value1 == 27)
        save &= ~(1u << 27);
    }
    if (save == 0) continue;
    size_t lastReti = code.size();
    for (size_t i = code.size(); i-- > 0;)
      if (code[i]->Kind == rkInstruction && code[i]->Instruction == iRETI) {
        lastReti = i;
        break;
      }
    const TCodeStruct* templ = code[first];
    std::vector<TCodeStruct*> pushes, pops;
    for (int reg = 0; reg < 32; ++reg) {
      if ((save & (1u << reg)) == 0) continue;
      TCodeStruct* push = NewRecord(templ);
      push->Instruction = iPUSH;
      push->SetKinds(okNumber, okNone);
      push->Value1 = reg;
      push->Value2 = 0;
      push->Offset1 = push->Offset2 = 0;
      pushes.push_back(push);
    }
    if (lastReti < code.size()) {
      // The pops run from R31 down to R0, the reverse of the pushes, because the stack returns the
      // last value first.
      for (int reg = 31; reg >= 0; --reg) {
        if ((save & (1u << reg)) == 0) continue;
        TCodeStruct* pop = NewRecord(code[lastReti]);
        pop->Instruction = iPOP;
        pop->SetKinds(okNumber, okNone);
        pop->Value1 = reg;
        pop->Value2 = 0;
        pop->Offset1 = pop->Offset2 = 0;
        pops.push_back(pop);
      }
      // The pops go in before the pushes. Pushes inserted first would move the RETI away from the
      // position found.
      code.insert(code.begin() + static_cast<std::ptrdiff_t>(lastReti), pops.begin(), pops.end());
    }
    code.insert(code.begin() + static_cast<std::ptrdiff_t>(first), pushes.begin(), pushes.end());
  }
  // Marks the registers the program uses as taken in the register space, together with R0, R1, R28
  // and R29, which are reserved in any case.
  FMcu->SelectSpace(msRX);
  for (int reg = 0; reg < 32; ++reg)
    if ((program & (1u << reg)) != 0 || reg == 0 || reg == 1 || reg == 28 || reg == 29)
      FMcu->MarkAddressUsed(reg);
}

// Leaves a routine in the first group that contains it, so that it is placed once. Groups {A, B}
// and {C, B} become {A, B} and {C}.
void TAvrLinker::RemoveDuplicateGroupMembers() {
  for (size_t g = 0; g < FCallGroups.size(); ++g) {
    for (size_t h = g + 1; h < FCallGroups.size(); ++h) {
      TSymbolList& later = FCallGroups[h];
      later.erase(std::remove_if(later.begin(), later.end(),
                                 [&](TSymbol* r) {
                                   return std::find(FCallGroups[g].begin(), FCallGroups[g].end(), r) !=
                                          FCallGroups[g].end();
                                 }),
                  later.end());
    }
  }
}

// Gives addresses to public data symbols that are declared on top of another symbol. An owner
// still external is replaced by its definition first, because AddressChain does not climb past an
// external.
void TAvrLinker::ResolveAliases() {
  for (int32_t i = 0; i < FPublic.Count(); ++i) {
    TSymbol* s = FPublic.Items(i);
    if (s == nullptr || s->Kind == skFunction || s->Owner == nullptr) continue;
    if (s->Owner->Kind == skFunction || s->Owner->TypeCode == tcRoutine) continue;
    if (IsExternalSymbol(s->Owner)) {
      TSymbol* owner = FindSymbol(s->Owner->AsmName);
      if (owner != nullptr && !IsExternalSymbol(owner)) s->Owner = owner;
    }
    if (s->TypeCode == tcSBit) {
      if (TSymbol* bit = BitOwnerChainEnd(s); bit != nullptr && bit != s) {
        s->BitPos = bit->BitPos;
        if (bit->Owner != nullptr) s->Owner = bit->Owner;
      }
    }
    if (s->Address < 0) AddressChain(s);
  }
}

// Looks for operands that name a symbol without an address. It has to run after placement, when a
// missing address means that the symbol was not placed.
void TAvrLinker::CheckPlacedReferences() {
  std::set<const TSymbol*> checked, reported;
  for (const TSymbolList& group : FCallGroups)
    for (TSymbol* r : group) {
      if (!checked.insert(r).second) continue;
      const TRoutineLink& l = LinkData(r);
      // Operand values are indexes into the symbols of the routine's own unit.
      if (l.Unit >= 0) SelectUnit(l.Unit);
      for (const TCodeStruct* c : l.Code) {
        if (!c->IsInstruction() || c->Instruction >= kInstrCount) continue;
        const TInstrDesc& desc = instr_desc[c->Instruction];
        for (int n = 0; n < 2; ++n) {
          const bool present = n == 0 ? desc.HasOperand1() || c->Instruction == iSER : desc.HasOperand2();
          const uint8_t kind = c->OperandKind(n);
          if (!present || (kind != okSymbol && kind != okLoAddr && kind != okHiAddr && kind != okHigherAddr))
            continue;
          const TSymbol* s = SymbolRef(c->Value(n));
          // A symbol enters the reported set only when its address is missing, so it gives one
          // message however many instructions use it.
          if (s == nullptr || EffectiveAddress(s) >= 0 || !reported.insert(s).second) continue;
          if (s->Kind == skFunction)
            PostRoutineNotFound(s, CodeLine(l.Code, c), SymbolUnit(r));
          else
            PostError(12, CodeLine(l.Code, c), SymbolUnit(r), "no address for " + s->Name + " in " + r->Name);
        }
      }
    }
}

}  // namespace qb
