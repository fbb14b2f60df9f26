// Name lookup over the compiler's scopes, reference recording, external
// references of other units and the factories of routine, type, result and
// placeholder symbols.
#include "compiler/frontend/compiler.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

// Resolves names to symbols by trying scopes from the innermost outwards: the current routine's
// lists, then the unit's own, then library, external and device lists. FindSymbol and the routine
// lookups pass a hit from that last group to RegisterExternal, which numbers it in
// ExternalReferences, while RecordReference notes variables per routine or per unit.
// CurrentRoutine steers both the scopes searched and the place a reference is noted, so it has to
// be set before a lookup. The factories draw symbols from the pool and fill in the names, kinds
// and storage classes that the lookups later test.
bool SameName(std::string_view a, std::string_view b) { return platform::AnsiSameText(a, b); }

// Last entry of a plain symbol list whose name (or assembler name) matches.
TSymbol* LastMatch(const TSymbolList* list, std::string_view name, const TSymbol* excluded,
                   bool byAsmName) {
  if (list == nullptr) return nullptr;
  // Runs from the back, so of two entries with the same name the one added later wins and shadows
  // the earlier.
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    TSymbol* s = *it;
    if (s == nullptr || s == excluded) continue;
    if (SameName(byAsmName ? s->AsmName : s->Name, name)) return s;
  }
  return nullptr;
}

TSymbol* ListSymbol(const TMyHashedStringList& list, int32_t index) {
  return static_cast<TSymbol*>(list.Objects(index));
}

// Last entry of a name list whose symbol's assembler name matches.
TSymbol* LastByAsmName(const TMyHashedStringList* list, std::string_view asmName) {
  if (list == nullptr) return nullptr;
  for (int32_t i = list->Count() - 1; i >= 0; --i) {
    TSymbol* s = ListSymbol(*list, i);
    if (s != nullptr && SameName(s->AsmName, asmName)) return s;
  }
  return nullptr;
}

}  // namespace

// With an excluded symbol or lastFirst set, the search takes the last entry that is not the
// excluded one; otherwise the list's plain IndexOf decides. A null list counts as empty, which
// lets callers pass optional scopes without a check.
TSymbol* TPascalCompiler::FindInList(const TMyHashedStringList* list, std::string_view name,
                                     const TSymbol* excluded, bool lastFirst) const {
  if (list == nullptr) return nullptr;
  // Both searches go through the list's index.
  const int32_t index = excluded == nullptr && !lastFirst ? list->IndexOf(name) : list->LastIndexOf(name, excluded);
  return index >= 0 ? ListSymbol(*list, index) : nullptr;
}

// ---------------------------------------------------------------------------

TSymbol* TPascalCompiler::FindSymbol(std::string_view name, const TSymbol* excluded) {
  TSymbol* found = nullptr;
  bool external = false;
  bool recordGlobal = false;

  if (CurrentRoutine != nullptr) {
    std::string_view search = name;
    TSymbol* resultType = ResultTypeOf(CurrentRoutine);
    // Inside a function its own name stands for the result variable, so the locals and parameters
    // are searched for "result" instead. The comparison ignores case and so meets the name
    // "Result" given by NewResultSymbol. A routine with a void result keeps the plain name, and
    // the later scopes use the plain name in either case.
    if (SameName(name, CurrentRoutine->Name) && resultType != nullptr &&
        resultType->OperandClass != ocVoid)
      search = "result";
    if (TFuncContent* content = RoutineContentOf(CurrentRoutine)) {
      found = LastMatch(content->Locals.get(), search, excluded, false);
      if (found != nullptr) RecordReference(found);
      else found = LastMatch(content->Params.get(), search, excluded, false);
    }
  }
  // Each wider scope is tried only after the narrower ones failed, so a local hides a global and a
  // global hides a library or device symbol of the same name.
  if (found == nullptr) {
    found = FindInList(Globals.get(), name, excluded, false);
    recordGlobal = found != nullptr;
  }
  if (found == nullptr) {
    const TMyHashedStringList* scopes[] = {
        LibraryVariables.get(), ExternalVariables.get(),
        Processor != nullptr ? Processor->DeviceSymbols() : nullptr};
    for (const TMyHashedStringList* scope : scopes) {
      found = FindInList(scope, name, excluded, false);
      if (found != nullptr) {
        external = true;
        break;
      }
    }
  }
  // A quiet lookup answers the question and leaves here, before the global or external symbol is
  // recorded, numbered or marked as referenced.
  if (found == nullptr || QuietLookup) return found;
  if (recordGlobal || external) RecordReference(found);
  if (external) RegisterExternal(found);
  SettleLiteralType(found);
  found->Referenced = true;
  return found;
}

// Follows the scope order of FindSymbol but compares AsmName, has no "result" substitution and
// does not consult QuietLookup. It sets Used where FindSymbol sets Referenced, so the two are not
// interchangeable for code that reads those flags.
TSymbol* TPascalCompiler::FindByAssemblerName(std::string_view asmName) {
  TSymbol* found = nullptr;
  bool external = false;
  if (CurrentRoutine != nullptr) {
    if (TFuncContent* content = RoutineContentOf(CurrentRoutine)) {
      found = LastMatch(content->Locals.get(), asmName, nullptr, true);
      if (found == nullptr) found = LastMatch(content->Params.get(), asmName, nullptr, true);
    }
  }
  bool global = false;
  if (found == nullptr) {
    found = LastByAsmName(Globals.get(), asmName);
    global = found != nullptr;
  }
  if (found == nullptr) {
    const TMyHashedStringList* scopes[] = {
        LibraryVariables.get(), ExternalVariables.get(),
        Processor != nullptr ? Processor->DeviceSymbols() : nullptr};
    for (const TMyHashedStringList* scope : scopes) {
      found = LastByAsmName(scope, asmName);
      if (found != nullptr) {
        external = true;
        break;
      }
    }
  }
  if (found == nullptr) return nullptr;
  if (global || external) RecordReference(found);
  if (external) RegisterExternal(found);
  SettleLiteralType(found);
  found->Used = true;
  return found;
}

// The unit's own routines come first and are returned without registration, as they need no
// external number. withoutForwards replaces the forward list by null, which FindInList treats as
// empty, so the order of the other scopes stays the same.
TSymbol* TPascalCompiler::FindRoutine(std::string_view name, bool withoutForwards) {
  if (TSymbol* s = FindInList(Routines.get(), name, nullptr, false)) return s;
  const TMyHashedStringList* scopes[] = {
      ExternalRoutines.get(), withoutForwards ? nullptr : ForwardRoutines.get(),
      LibraryRoutines.get(), Processor != nullptr ? Processor->DeviceRoutines() : nullptr};
  for (const TMyHashedStringList* scope : scopes) {
    TSymbol* s = FindInList(scope, name, nullptr, false);
    if (s == nullptr) continue;
    if (!QuietLookup) RegisterExternal(s);
    return s;
  }
  return nullptr;
}

// Clears the kept answers on switching either way. Misses are kept too: a name looked up before
// its routine is added keeps answering null until the next call here, so lookups should be kept
// only while the routine lists stand still.
void TPascalCompiler::KeepRoutineLookups(bool keep) {
  RoutineLookupsKept = keep;
  KeptRoutineLookups.clear();
}

TSymbol* TPascalCompiler::LastRoutineByAsmName(std::string_view asmName) {
  const TMyHashedStringList* list = Routines.get();
  if (list == nullptr) return nullptr;
  TAsmNameIndex& index = RoutineAsmNames;
  // A different list, or one shorter than the part already indexed, makes the stored positions
  // meaningless, so indexing starts again from zero.
  if (index.List != list || list->Count() < index.Indexed) {
    index.List = list;
    index.Indexed = 0;
    index.Last.clear();
  }
  // Only entries added since the last call are indexed: with Indexed at 5 and Count at 8,
  // positions 5, 6 and 7 are read. A later entry overwrites the position of an earlier one with
  // the same upper-cased name, which gives the same last-wins answer as LastByAsmName.
  for (; index.Indexed < list->Count(); ++index.Indexed)
    if (const TSymbol* s = ListSymbol(*list, index.Indexed))
      index.Last[platform::AnsiUpperCase(s->AsmName)] = index.Indexed;
  const auto it = index.Last.find(platform::AnsiUpperCase(asmName));
  if (it == index.Last.end()) return nullptr;
  TSymbol* found = ListSymbol(*list, it->second);
  // A routine renamed after it was listed: the index is rebuilt on the next
  // lookup, this one reads the list.
  if (found == nullptr || !SameName(found->AsmName, asmName)) {
    index.List = nullptr;
    return LastByAsmName(list, asmName);
  }
  return found;
}

// Asks the unit's own routines through the index first, then scans the external, forward, library
// and device lists backwards. With RoutineLookupsKept the answer, found or not, is stored under
// the upper-cased name.
TSymbol* TPascalCompiler::FindRoutineByAssemblerName(std::string_view asmName) {
  std::string key;
  if (RoutineLookupsKept) {
    key = platform::AnsiUpperCase(asmName);
    if (const auto it = KeptRoutineLookups.find(key); it != KeptRoutineLookups.end()) {
      // The stored flag says the routine came from outside the unit's own list. Registration is
      // repeated on a kept hit because the first lookup may have been quiet and left the symbol
      // unnumbered; for a numbered symbol RegisterExternal changes nothing.
      if (it->second.second && !QuietLookup) RegisterExternal(it->second.first);
      return it->second.first;
    }
  }
  TSymbol* found = LastRoutineByAsmName(asmName);
  bool external = false;
  if (found == nullptr) {
    const TMyHashedStringList* scopes[] = {
        ExternalRoutines.get(), ForwardRoutines.get(), LibraryRoutines.get(),
        Processor != nullptr ? Processor->DeviceRoutines() : nullptr};
    for (const TMyHashedStringList* scope : scopes) {
      found = LastByAsmName(scope, asmName);
      if (found == nullptr) continue;
      external = true;
      if (!QuietLookup) RegisterExternal(found);
      break;
    }
  }
  if (RoutineLookupsKept) KeptRoutineLookups.emplace(std::move(key), std::make_pair(found, external));
  return found;
}

TSymbol* TPascalCompiler::FindInterfaceRoutine(std::string_view name) {
  return FindInList(InterfaceRoutines.get(), name, nullptr, false);
}

// Local types of the current routine are searched from the back and hide the unit's types, which
// in turn hide library and device types. Entries of another kind in the local list are passed
// over. A hit is marked as referenced whatever QuietLookup says.
TSymbol* TPascalCompiler::FindType(std::string_view name) {
  TSymbol* found = nullptr;
  if (CurrentRoutine != nullptr) {
    if (TFuncContent* content = RoutineContentOf(CurrentRoutine)) {
      const TSymbolList* types = content->LocalTypes.get();
      if (types != nullptr) {
        for (auto it = types->rbegin(); it != types->rend() && found == nullptr; ++it)
          if (*it != nullptr && (*it)->Kind == skType && SameName((*it)->Name, name)) found = *it;
      }
    }
  }
  if (found == nullptr) found = FindInList(Types.get(), name, nullptr, false);
  if (found == nullptr) found = FindInList(LibraryTypes.get(), name, nullptr, false);
  if (found == nullptr && Processor != nullptr)
    found = FindInList(Processor->DeviceTypes(), name, nullptr, false);
  if (found != nullptr) {
    SettleLiteralType(found);
    found->Referenced = true;
  }
  return found;
}

// Built-in names are matched in lower case before any scope is searched, so a declared type called
// "Word" does not replace the built-in one here. "float" and "double" both give TypeReal. Any
// other name falls through to FindType, which also marks the type as referenced.
TSymbol* TPascalCompiler::FindBuiltinType(std::string_view name) {
  const std::string lower = platform::AnsiLowerCase(name);
  TSymbol* found = nullptr;
  if (lower == "bit") found = TypeBit;
  else if (lower == "byte") found = TypeByte;
  else if (lower == "short") found = TypeShort;
  else if (lower == "char") found = TypeChar;
  else if (lower == "boolean") found = TypeBoolean;
  else if (lower == "word") found = TypeWord;
  else if (lower == "integer") found = TypeInteger;
  else if (lower == "longword") found = TypeDWord;
  else if (lower == "float" || lower == "double") found = TypeReal;
  else if (lower == "longint") found = TypeLongInt;
  else return FindType(name);
  SettleLiteralType(found);
  return found;
}

TSymbol* TPascalCompiler::FindDeviceSymbol(std::string_view name) {
  if (Processor == nullptr) return nullptr;
  return FindInList(Processor->DeviceSymbols(), name, nullptr, false);
}

// ---------------------------------------------------------------------------
// References

void TPascalCompiler::RecordReference(TSymbol* symbol) {
  if (symbol == nullptr || CurrentRoutine == nullptr) return;
  // Arrays, records and unions are tracked like variables even when constant; constants of other
  // types are not recorded at all.
  const bool complexConstant =
      symbol->Kind == skConstant &&
      (symbol->TypeCode == tcArray || symbol->TypeCode == tcRecord || symbol->TypeCode == tcUnion);
  if (symbol->Kind != skVariable && !complexConstant) return;

  // Code counts as a body in any routine but the main one, and in the main one only while
  // InRoutine is set and it is called "main". MainRoutine is dereferenced only when it equals
  // CurrentRoutine, which is known not to be null.
  const bool inBody = CurrentRoutine != MainRoutine ||
                      (InRoutine && SameName(MainRoutine->Name, "main"));
  if (inBody) {
    TFuncContent* content = RoutineContentOf(CurrentRoutine);
    if (content == nullptr) return;
    if (!content->UsedGlobals) content->UsedGlobals = std::make_shared<TSymbolList>();
    TSymbolList& used = *content->UsedGlobals;
    for (TSymbol* s : used)
      if (s == symbol) return;
    // Variables that are not global need no entry in UsedGlobals; a structured constant is listed
    // whatever its storage class.
    if (symbol->StorageClass != scGlobal) {
      if (complexConstant) used.push_back(symbol);
      return;
    }
    used.push_back(symbol);
    TSymbol* whole = OutermostOwner(symbol);
    // Using a part of a larger variable also uses the whole. The owner goes through FindSymbol so
    // that it is recorded and marked like a direct use. That call can append to the same list, so
    // it must stay outside the loop over it.
    if (whole != nullptr && whole != symbol && !SameName(whole->Name, symbol->Name)) {
      bool listed = false;
      for (TSymbol* s : used) listed = listed || s == whole;
      if (!listed) FindSymbol(whole->Name, nullptr);
    }
    return;
  }
  // Outside a body the reference belongs to the unit, and the symbol and its outermost owner are
  // each listed once in UnitReferences.
  if (!RecordUnitReferences) return;
  auto addOnce = [this](TSymbol* s) {
    for (TSymbol* listed : UnitReferences)
      if (listed == s) return;
    UnitReferences.push_back(s);
  };
  addOnce(symbol);
  TSymbol* whole = OutermostOwner(symbol);
  if (whole != nullptr && whole != symbol) addOnce(whole);
}

// Gives an outside symbol its number in ExternalReferences. Symbols with the same name share one
// entry and one number, so several declarations of one thing end up referring to the same
// external.
void TPascalCompiler::RegisterExternal(TSymbol* symbol) {
  if (symbol == nullptr) return;
  uint8_t code = SettleLiteralType(symbol);
  if (symbol->Kind == skConstant && code >= tcByte && code <= tcDouble &&
      symbol->Linkage != lkExternal)
    return;  // its value is compiled in

  const bool isRoutine = symbol->Kind == skFunction;
  TFuncContent* content = isRoutine ? RoutineContentOf(symbol) : nullptr;
  int32_t listed = ExternalReferences->IndexOf(symbol->Name);
  if (listed < 0) {
    int32_t position = ExternalReferences->AddObject(symbol->Name, symbol);
    // The position is stored as its complement: 0 becomes -1 and 3 becomes -4. A numbered symbol
    // therefore never has Index 0, which is what the test further down relies on to tell it from
    // an unnumbered one.
    symbol->Index = ~position;
    if (isRoutine) {
      if (content != nullptr && content->Params) {
        for (TSymbol* param : *content->Params) {
          if (param == nullptr) continue;
          // Parameters are entered right behind their routine, under their assembler names, and
          // get numbers of their own.
          int32_t p = ExternalReferences->AddObject(param->AsmName, param);
          param->Index = ~p;
        }
      }
    } else {
      symbol->Owner = nullptr;
    }
    return;
  }
  if (symbol->Index != 0) return;
  TSymbol* other = ListSymbol(*ExternalReferences, listed);
  if (other == nullptr) return;
  // The same name with another type code cannot share the entry; the error names the file of the
  // symbol listed first, and this one stays unnumbered.
  if (other->TypeCode != symbol->TypeCode) {
    Error(ceExternalTypeMismatch, CurrentPosition(), symbol->Name, other->SourceFile);
    return;
  }
  symbol->Index = other->Index;
  if (isRoutine) {
    TFuncContent* otherContent = RoutineContentOf(other);
    if (content != nullptr && otherContent != nullptr && content->Params &&
        otherContent->Params) {
      const TSymbolList& mine = *content->Params;
      const TSymbolList& theirs = *otherContent->Params;
      // Parameters are paired by position up to the shorter list, so each takes the number of its
      // counterpart in the routine already listed.
      for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i)
        if (mine[i] != nullptr && theirs[i] != nullptr) mine[i]->Index = theirs[i]->Index;
    }
  } else {
    symbol->Owner = nullptr;
  }
}

// Numbers the external owners of a symbol, outermost first, but not the symbol itself. For c owned
// by b owned by a, with a and b external, the inner call lists a and then this one lists b. A
// tcSBit symbol is detached from its owner, so nothing is registered for it.
void TPascalCompiler::RegisterExternalOwner(TSymbol* symbol) {
  for (int depth = 0; symbol != nullptr && depth < 10000; ++depth) {
    if (symbol->TypeCode == tcSBit) symbol->Owner = nullptr;
    TSymbol* owner = symbol->Owner;
    if (owner == nullptr || owner->Linkage != lkExternal) return;
    // The owner's own owner first.
    if (owner->Owner != nullptr && owner->Owner->Linkage == lkExternal && depth + 1 < 10000)
      RegisterExternalOwner(owner);
    int32_t listed = ExternalReferences->IndexOf(owner->AsmName);
    if (listed < 0) {
      int32_t position = ExternalReferences->AddObject(owner->AsmName, owner);
      owner->Index = ~position;
    } else if (owner->Index == 0) {
      TSymbol* entry = ListSymbol(*ExternalReferences, listed);
      if (entry != nullptr) owner->Index = entry->Index;
    }
    return;
  }
}

// ---------------------------------------------------------------------------
// Factories

TSymbol* TPascalCompiler::NewRoutineSymbol(const std::string& name, const std::string& asmName) {
  TSymbol* routine = NewPoolSymbol();
  routine->Name = name;
  routine->AsmName = asmName;
  routine->SourceFile = MessageFileName;
  routine->SetKind(skFunction);
  routine->Routine = std::make_unique<TFuncContent>();
  SetRoutineFrameSpace(routine, MemoryModel);
  TSymbol* result = NewPoolSymbol();
  result->OperandClass = ocVoid;
  result->SetTypeCode(tcVoid);
  routine->BaseType = result;
  SettleLiteralType(routine);
  return routine;
}

TSymbol* TPascalCompiler::NewTypeSymbol(const std::string& name) {
  TSymbol* type = NewPoolSymbol();
  type->SetKind(skType);
  type->Name = name;
  type->SourceFile = MessageFileName;
  type->Line = CurrentLine();
  type->Column = CurrentColumn();
  if (CurrentRoutine != nullptr) {
    type->StartLine = CurrentRoutine->StartLine;
    type->StartColumn = CurrentRoutine->StartColumn;
    type->EndLine = CurrentRoutine->EndLine;
    type->EndColumn = CurrentRoutine->EndColumn;
  }
  type->Assignable = false;
  type->Public = !ImplementsSeen;
  // The assembler name keeps equal type names of different routines apart: TPoint becomes
  // "_TPoint" at global scope and "Calc_TPoint" inside the routine Calc, which also becomes its
  // owner.
  if (AtGlobalScope) {
    type->StorageClass = scGlobal;
    type->AsmName = "_" + name;
    type->Owner = nullptr;
  } else {
    type->StorageClass = scLocal;
    type->AsmName = (CurrentRoutine != nullptr ? CurrentRoutine->Name : std::string()) + "_" + name;
    type->Owner = CurrentRoutine;
  }
  return type;
}

// Makes a new variable on each call and does not add it to the routine's locals. Without a result
// type an error is reported and a placeholder supplies the type, so the caller still gets a
// symbol. For a routine with the assembler name "_Calc" the result is named "_Calc_return_val".
TSymbol* TPascalCompiler::NewResultSymbol(TSymbol* routine) {
  TSymbol* type = ResultTypeOf(routine);
  if (type == nullptr) {
    type = NewPlaceholderSymbol();
    Error(ceNoResultType, CurrentPosition(), "");
  }
  TSymbol* result = NewPoolSymbol();
  result->CopyTypeFrom(*type);
  result->SetKind(skVariable);
  result->Name = "Result";
  result->AsmName = (routine != nullptr ? routine->AsmName : std::string()) + "_return_val";
  SettleLiteralType(result);
  result->StorageClass = scResult;
  return result;
}

TSymbol* TPascalCompiler::NewPlaceholderSymbol() {
  TSymbol* placeholder = NewPoolSymbol();
  placeholder->AsmName = "?fake";
  return placeholder;
}

// Decides by building a result symbol and testing its settled type for void. It thereby takes
// symbols from the pool and reports ceNoResultType for a routine without a result type, so it is
// not a free query.
bool TPascalCompiler::IsProcedure(TSymbol* routine) {
  return SettleLiteralType(NewResultSymbol(routine)) == tcVoid;
}

// An unknown name is reported and gives null, with no callee added. A null routine is allowed and
// turns the call into a checked lookup.
TSymbol* TPascalCompiler::AddCalleeByAssemblerName(TSymbol* routine, std::string_view asmName) {
  TSymbol* callee = FindRoutineByAssemblerName(asmName);
  if (callee == nullptr) {
    Error(ceUndeclared, CurrentPosition(), asmName);
    return nullptr;
  }
  SettleLiteralType(callee);
  if (routine != nullptr) routine->AddCallee(callee);
  return callee;
}

// Replaces the listed characters by an underscore and their decimal character code, so "a-b"
// becomes "a_45b". Other characters pass unchanged.
std::string TPascalCompiler::EncodeIdentifierChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case ' ': out += "_32"; break;
      case '-': out += "_45"; break;
      case '+': out += "_43"; break;
      case '(': out += "_40"; break;
      case ')': out += "_41"; break;
      default: out += c; break;
    }
  }
  return out;
}

// Climbs the owners to the symbol that holds the storage, stopping below a routine, since a
// routine owns its locals without containing them. A literal of pointer type also ends the climb,
// even if it has an owner. The step limit keeps a circular owner chain from looping forever; null
// gives null.
TSymbol* TPascalCompiler::RootStorageOf(TSymbol* symbol) {
  TSymbol* s = symbol;
  for (int steps = 0; s != nullptr && steps < 10000; ++steps) {
    if (s->Owner == nullptr || s->Owner->Kind == skFunction) break;
    if (s->TypeCode == tcPointer && s->Kind == skLiteral) break;
    s = s->Owner;
  }
  return s;
}

}  // namespace qb
