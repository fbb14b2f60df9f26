// Calls, jumps, addresses and copies: routine calls with their parameters,
// goto and gosub, address-of, and the structure, array and string copies that
// go through the library copy routines. The copy routines take the source
// address in Z (R30:R31), the destination address in X (R26:R27), the length
// in R24:R25 and, for a far code-space source, bits 16 to 23 of its address
// in RAMPZ.
#include <string>

#include "compiler/frontend/compiler_avr.h"
#include "compiler/frontend/runtime_routines.h"
#include "compiler/frontend/scanner.h"
#include "compiler/ir/optimizer.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

// Runs number of the proxy symbols of calls through pointers.
int32_t gPointerProxyNumber = 0;

}  // namespace

// ---------------------------------------------------------------------------
// Calls

TSymbol* TPascalCompilerAVR::CallRoutineSymbol(TSymbol* routine, bool& failed) {
  return Guarded<TSymbol*>("CallRoutineSymbol", nullptr, [&]() -> TSymbol* {
    PushFrame(*Frames, 3);
    TSymbol* callee = routine;
    // A call through a pointer names the pointer, or the routine a selector
    // already reached through it ("B.OnClick^()", "Handlers[k]^()"): either
    // way the call tree gets the pointer (or a proxy of it) as callee, so
    // that the linker keeps every routine whose address the pointer may hold.
    TSymbol* pointer = nullptr;
    bool reached = false;
    if (routine != nullptr && SettleLiteralType(routine) == tcPointer) {
      pointer = routine;
    } else if (routine != nullptr && routine->Referent != nullptr &&
               SettleLiteralType(routine->Referent) == tcPointer) {
      pointer = routine->Referent;
      reached = true;
    }
    if (pointer != nullptr) {
      TSymbol* entered = pointer;
      const bool owned = pointer->Owner != nullptr && pointer->Owner->Kind != skFunction;
      const bool registerParameter = pointer->StorageClass == scParameter && pointer->Space == spRx;
      if (owned || pointer->StorageClass == scTemporary || pointer->StorageClass == scResult ||
          registerParameter) {
        if (owned || registerParameter) ++gPointerProxyNumber;
        TSymbol* proxy = NewPoolSymbol();
        proxy->Assign(*pointer);
        proxy->Linkage = lkNone;
        proxy->Owner = nullptr;
        proxy->StorageClass = scGlobal;
        proxy->SetKind(skVariable);
        proxy->Address = -1;
        const std::string caller = CurrentRoutine != nullptr ? CurrentRoutine->Name : std::string();
        const std::string number = std::to_string(gPointerProxyNumber);
        proxy->Name = "?dummy_ptr_" + caller + pointer->Name + "_" + number;
        proxy->AsmName = "?dummy_ptr_" + caller + pointer->AsmName + "_" + number;
        proxy->SourceFile = MessageFileName;
        Globals->AddObject(proxy->Name, proxy);
        entered = proxy;
      }
      if (TSymbol* holder = RoutineOf(CurrentRoutine)) holder->AddCallee(entered);
      if (!reached) callee = Dereference(LoadIndirect(routine));
    }
    if (Parser->LookaheadToken().LowText == "^") NextToken();
    return ParseCall(callee, failed, 1, true, false);
  });
}

int32_t TPascalCompilerAVR::PassParameters(const TSymbolList& formals) {
  return Guarded<int32_t>("PassParameters", 0, [&]() -> int32_t {
    const int32_t call = Machine->NextId();
    TSymbolList actuals;
    for (size_t i = 0; i < formals.size(); ++i) {
      TSymbol* formal = formals[i];
      if (i > 0) {
        NextToken();
        if (Expect(",")) return static_cast<int32_t>(actuals.size());
      }
      BeginExpression(formal);
      int32_t trueLabel = 0, falseLabel = 0;
      TSymbol* actual = ParseRelation(formal, trueLabel, falseLabel);
      if (actual == nullptr) {
        EndExpression();
        ++ErrorCount;
        return static_cast<int32_t>(actuals.size());
      }
      if (SsaEnabled && formal != nullptr && formal->Space == spRx && !formal->ByRef) {
        const bool byRefRegister =
            actual->StorageClass == scParameter && actual->Space == spRx && actual->ByRef;
        const bool reached = actual->Referent != nullptr &&
                             (actual->Referent->StorageClass == scTemporary ||
                              (actual->StorageClass == scParameter && actual->Space == spRx));
        if (byRefRegister || reached) {
          TSymbol* copy = NewTemp();
          TSymbol* type = actual->ByRef && actual->BaseType != nullptr ? actual->BaseType : actual;
          copy->CopyTypeFrom(*type);
          copy->ByRef = false;
          Assign(copy, actual);
          actual = copy;
        }
      }
      EndExpression();
      actuals.push_back(actual);
    }
    std::vector<std::unique_ptr<TinstMIR>> pushes;
    for (size_t i = formals.size(); i-- > 0;) {
      TSymbol* formal = formals[i];
      if (formal == nullptr || i >= actuals.size()) continue;
      TSymbol* target = ParameterTarget(formal);
      const int32_t before = Machine->Count();
      BeginExpression(target);
      Assign(target, actuals[i]);
      EndExpression();
      if (Machine->Count() == before || Machine->Count() == 0) continue;
      TinstMIR* last = Machine->Items(Machine->Count() - 1);
      AdjustInstruction(last);
      last->Tag = call;
      if (SsaEnabled && last->Kind == ikAssign && last->Operator == opPush)
        pushes.push_back(Machine->Extract(Machine->Count() - 1));
    }
    for (auto& push : pushes) Machine->Add(std::move(push));
    CurrentCallNumber = call;
    return static_cast<int32_t>(actuals.size());
  });
}

// ---------------------------------------------------------------------------
// goto and gosub

namespace {

// The label number of a declared label of the current routine, declared now
// (pending) when it is new.
int32_t RoutineLabel(TPascalCompilerAVR& c, const std::string& name) {
  TFuncContent* content = RoutineContentOf(c.CurrentRoutine);
  const std::string lower = platform::AnsiLowerCase(name);
  if (content != nullptr && content->Labels) {
    for (const TNamedLabel& label : *content->Labels)
      if (label.Name == lower) return label.Number;
  }
  const int32_t number = c.CodeGen->NewNamedLabel(lower);
  c.LabelList->SetObject(number, c.CurrentLine() + 1);
  if (content != nullptr && content->Labels) content->Labels->push_back({lower, number});
  return number;
}

bool HasDeclaredLabel(TPascalCompilerAVR& c, const std::string& name) {
  TFuncContent* content = RoutineContentOf(c.CurrentRoutine);
  return content != nullptr && content->Labels &&
         content->IndexOfLabel(platform::AnsiLowerCase(name)) >= 0;
}

// A jump or call to the start of the current routine itself.
bool NamesCurrentRoutine(TPascalCompilerAVR& c, const std::string& name) {
  if (c.CurrentRoutine == nullptr || HasDeclaredLabel(c, name)) return false;
  TSymbol* routine = c.FindRoutine(name, false);
  return routine != nullptr && RoutineOf(routine) == RoutineOf(c.CurrentRoutine) &&
         platform::AnsiSameText(routine->Name, c.CurrentRoutine->Name);
}

void EmitRoutineJump(TPascalCompilerAVR& c, int record) {
  TAsmOperandRec target;
  target.Symbol = c.CurrentRoutine;
  target.Kind = 1;
  target.Present = 1;
  c.Machine->EmitAsm(record, target, TAsmOperandRec(), 0);
}

}  // namespace

void TPascalCompilerAVR::ParseGoto() {
  Guarded<int32_t>("goto", 0, [&]() -> int32_t {
    NextToken();
    const std::string name = Parser->CurrentToken().Text;
    if (NamesCurrentRoutine(*this, name)) {
      EmitRoutineJump(*this, 62);
      return 0;
    }
    Machine->EmitGoto(RoutineLabel(*this, name));
    return 0;
  });
}

int32_t TPascalCompilerAVR::ParseGosub() {
  return Guarded<int32_t>("Gosub", 0, [&]() -> int32_t {
    // The keyword is read here unless the built-in dispatch has read it.
    if (CurrentTokenText() != "gosub") NextToken();
    NextToken();
    const std::string name = Parser->CurrentToken().Text;
    if (NamesCurrentRoutine(*this, name)) {
      EmitRoutineJump(*this, 31);
      return 0;
    }
    const int32_t label = RoutineLabel(*this, name);
    LabelList->MarkUsed(label);
    TAsmOperandRec target;
    target.Value = label;
    target.Kind = 8;
    target.Present = 1;
    Machine->EmitAsm(31, target, TAsmOperandRec(), 0);
    return 0;
  });
}

// ---------------------------------------------------------------------------
// Addresses

TSymbol* TPascalCompilerAVR::AddressOf(TSymbol* s, TSymbol* t, uint8_t flag) {
  return Guarded<TSymbol*>("AddressOf", nullptr, [&]() -> TSymbol* {
    if (s == nullptr) return nullptr;
    const uint8_t code = SettleLiteralType(s);
    const bool temporary = s->StorageClass == scTemporary || s->StorageClass == scResult;
    const bool structuredConstant =
        s->Kind == skConstant && optsupport::IsAggregate(RootStorageOf(s) != nullptr ? RootStorageOf(s) : s);
    if (s->OperandClass == ocField || (temporary && !EmitAddressRequest) || code == tcSBit ||
        code == tcBit || s->Kind == skLiteral || (s->Kind == skConstant && !structuredConstant)) {
      Error(ceOperatorNotApplicable, CurrentPosition(), "@", NameInMessage(s));
    }
    if (structuredConstant && IsExternalSymbol(s) && !InConstDeclaration) EmitAddressRequest = 1;
    if (code == tcRoutine && AddressTakenRoutines->IndexOf(s->Name) < 0)
      AddressTakenRoutines->AddObject(s->Name, s);
    // A routine whose address is taken joins the call tree of the routine
    // that takes it (of the main routine for a constant's initialiser): the
    // linker keeps it wherever the address goes, also when no call through
    // a pointer of its type names it. Entry routines are never callees.
    if (code == tcRoutine && s->Kind == skFunction && s->Referent == nullptr && s->Linkage != lkTypedef &&
        s != MainRoutine && !platform::AnsiSameText(s->Name, "main") &&
        (!s->Routine || s->Routine->VectorAddress < 0)) {
      TSymbol* holder = RoutineOf(CurrentRoutine);
      if (holder != nullptr && holder != s) holder->AddCallee(s);
    }
    if (s->Kind == skVariable && (s->Linkage == lkLocal || s->StorageClass == scParameter))
      EmitAddressRequest = 1;

    TSymbol* r = NewTemp();
    r->IsTypeDecl = true;
    TSymbol* p = s;
    if (code == tcArray) {
      TSymbol* array = ArrayTypeOf(s);
      if (array == nullptr) {
        Error(ceInternal, CurrentPosition(), "Unknown array descriptor");
        EmitAddressRequest = 0;
        return nullptr;
      }
      TSymbol* type = array->BaseType;
      if (flag && t != nullptr && SettleLiteralType(t) == tcPointer && t->BaseType != nullptr &&
          ArrayTypeOf(t->BaseType) != nullptr && ArrayElementsDiffer(t->BaseType, s) == 0)
        type = array;
      TSymbol* source = s->ByRef && s->BaseType != nullptr ? s->BaseType : s;
      p = NewPoolSymbol();
      if (type != nullptr) p->CopyTypeFrom(*type);
      p->SetKind(source->Kind);
      p->StorageClass = source->StorageClass;
      p->ByRef = source->ByRef;
      p->Space = source->Space;
      p->Distance = source->Distance;
      p->Linkage = source->Linkage;
      if (s->IsConstant() || s->Qualifier == qfConst || s->Qualifier == qfConstVolatile)
        p->Qualifier = qfConst;
      p->Owner = s;
      p->Offset = s->Offset;
      p->AsmName = s->AsmName;
      p->SetTypeCode(tcNone);
      SettleLiteralType(p);
    } else if (s->ByRef && s->BaseType != nullptr) {
      p = s->BaseType;
    }
    r->BaseType = p;

    if (s->ByRef) {
      const uint8_t saved = Machine->NoIndirectExpansion;
      Machine->NoIndirectExpansion = 1;
      Machine->EmitCopy(r, s);
      Machine->NoIndirectExpansion = saved;
    } else if (s->Referent != nullptr) {
      Machine->EmitCopy(r, s->Referent);
    } else if (EmitAddressRequest) {
      Machine->EmitAddressOf(r, s);
    } else {
      r->SetKind(skLiteral);
      r->StorageClass = scNone;
      if (optsupport::IsAggregate(s)) r->Owner = s;
    }
    EmitAddressRequest = 0;
    r->SetTypeCode(tcNone);
    SettleLiteralType(r);
    r->Assignable = false;
    return r;
  });
}

// ---------------------------------------------------------------------------
// Copies through the library routines

namespace {

class TCopyEmitter {
 public:
  explicit TCopyEmitter(TPascalCompilerAVR& compiler) : c(compiler) {}

  // The register reservation made before a library copy call.
  TSymbol* Reservation(bool string) {
    TSymbol* r = c.NewTemp();
    r->SetIntValue(kLibraryCopyReservation);
    TDeclSpecifiers group;
    group.OperandClass = string ? ocByte : ocLong;
    group.Signedness = sgUnsigned;
    r->SetDeclSpecifiers(group);
    r->SetTypeCode(string ? tcByte : tcLongWord);
    r->Size = string ? 1 : 3;
    r->RegisterHint = string ? 26 : 24;
    c.Machine->EmitCopy(r, c.ZeroConstant());
    return r;
  }

  // Binds an address temporary to Z or X.
  void Bind(TSymbol* address, bool source) {
    if (address == nullptr) return;
    TSymbol* pointer = c.FindSymbol(source ? "Z" : "X");
    address->Name = source ? "??Z" : "??X";
    if (pointer != nullptr) {
      address->AsmName = pointer->AsmName;
      address->Space = pointer->Space;
    } else {
      address->AsmName = source ? "Z" : "X";
      address->Space = spRx;
    }
    // The register pair's own number: the definition unit's symbol's
    // address (or its index when it has none).
    int32_t reg = source ? rtl::kCopySourceRegister : rtl::kCopyDestinationRegister;
    if (pointer != nullptr) reg = pointer->Address >= 0 ? pointer->Address : pointer->Index;
    if (!source && address->Owner != nullptr) {
      address->Offset = address->Owner->Size == 1 ? 0 : 2;
    } else {
      address->Address = reg;
    }
    if (address->Size > 2) address->Size = 2;
    address->StorageClass = scGlobal;
    address->Qualifier = qfVolatile;
    if (TFuncContent* content = RoutineContentOf(c.CurrentRoutine))
      content->UsedRegisters |= source ? (3u << 30) : (3u << 26);
  }

  TSymbol* Address(TSymbol* s) {
    c.EmitAddressRequest = 1;
    return c.AddressOf(s, nullptr, 0);
  }

  // Bits 16-23 of a far constant's address into RAMPZ.
  void LoadRampz(TSymbol* source) {
    if (source == nullptr || !source->IsConstant() || source->Distance != dsFar) return;
    TSymbol* address = Address(source);
    if (address == nullptr || c.Machine->Count() == 0) return;
    TinstMIR* last = c.Machine->Items(c.Machine->Count() - 1);
    if (last->Dest != nullptr) last->Dest->SetIntValue(kAddressByte2Only);
    address->Name = "R30";
    address->AsmName = "R30";
    address->SetTypeCode(tcByte);
    address->Size = 1;
    address->Address = 30;
    address->StorageClass = scGlobal;
    address->Space = spRx;
    address->Qualifier = qfVolatile;
    if (c.RampzSymbol != nullptr) c.Assign(c.RampzSymbol, address);
  }

  void CallLibrary(std::string_view name) {
    TSymbol* routine = c.FindAnyRoutine(name);
    if (routine == nullptr) {
      c.Error(ceUndeclared, c.CurrentPosition(), name);
      return;
    }
    const int32_t call = c.Machine->NextId();
    c.Machine->EmitCallTagged(c.NewResultSymbol(routine), routine, c.CallSignatureText(routine),
                              call);
    c.CurrentCallNumber = call;
    if (TSymbol* holder = RoutineOf(c.CurrentRoutine)) holder->AddCallee(routine);
  }

  // R25:R24 := the address of the last byte of a string destination of
  // `size` bytes, which a string copy and a character store leave to the
  // terminating zero: the text is cut there, the next variable is not
  // reached.
  void LoadStringEnd(TSymbol* reservation, TSymbol* dest, int32_t size) {
    if (dest->FirstRecord == kConcatenationMarker && dest->Owner != nullptr) {
      // A concatenation temporary still grows with the parts that follow:
      // its last byte is a view that moves with it.
      c.EmitAddressRequest = 1;
      TSymbol* end = c.AddressOf(c.ConcatenationEnd(dest), nullptr, 0);
      c.EmitAddressRequest = 0;
      if (end != nullptr) c.Machine->EmitCopy(c.ReservedRegisterWord(reservation), end);
      return;
    }
    c.EmitAddressRequest = 1;
    TSymbol* address = c.AddressOf(dest, nullptr, 0);
    c.EmitAddressRequest = 0;
    if (address == nullptr) return;
    TSymbol* end = nullptr;
    TSymbol* left = address;
    TSymbol* right = c.NewIntLiteral(size - 1);
    c.BeginExpression(nullptr);
    c.CompileAdd(end, left, right);
    c.EndExpression();
    if (end != nullptr) c.Machine->EmitCopy(c.ReservedRegisterWord(reservation), end);
  }

  // R25:R24 := the last address of the data space: a string copy into an
  // open string (whose room its caller gave) is cut nowhere.
  void LoadNoStringEnd(TSymbol* reservation) {
    c.Machine->EmitCopy(c.ReservedRegisterWord(reservation), c.NewIntLiteral(0xFFFF));
  }

  // The byte X designates := value (width 0), X advancing; with `bounded`
  // only while X stands below the address in R25:R24 (LoadStringEnd); with
  // `marker` kStringTerminatorStore the byte is stored and X stays.
  void StoreThroughX(TSymbol* xAddress, TSymbol* value, bool bounded = false,
                     int64_t marker = 0) {
    TSymbol* v = value;
    if (value->IsConstant()) {
      v = c.NewTemp();
      v->Qualifier = qfVolatile;
      c.SettleLiteralType(v);
      TinstMIR* copy = c.Machine->EmitCopy(v, value);
      if (copy != nullptr) copy->Width = 0;
    }
    TSymbol* view = c.NewTemp();
    view->StorageClass = scGlobal;
    view->Space = spData;
    view->Referent = xAddress;
    // One character: the byte X designates.
    view->SetTypeCode(tcChar);
    view->Size = 1;
    if (bounded) view->SetIntValue(kBoundedStringStore);
    if (marker != 0) view->SetIntValue(marker);
    TinstMIR* store = c.Machine->EmitCopy(view, v);
    if (store != nullptr) store->Width = 0;
  }

  // Copies a string or array source to X with the copy routine of its space.
  void CopyFrom(TSymbol* source, bool string) {
    LoadRampz(source);
    TSymbol* address = Address(source);
    Bind(address, true);
    const bool far = address != nullptr && PointerKind(address) == pkFarCode;
    CallLibrary(rtl::CopyRoutineName(source->Space, far, string));
  }

  TPascalCompilerAVR& c;
};

bool IsStringValue(const TSymbol* s) { return s != nullptr && IsCharArray(s); }

}  // namespace

TSymbol* TPascalCompilerAVR::ReservedRegisterWord(TSymbol* reservation) {
  TSymbol* pair = NewPoolSymbol();
  pair->Name = "R24";
  pair->AsmName = "R24";
  pair->SetKind(skVariable);
  pair->Assignable = true;
  pair->Space = spRx;
  pair->Size = 2;
  pair->SetTypeCode(tcWord);
  pair->OperandClass = ocWord;
  pair->Owner = reservation;
  pair->Offset = 0;
  return pair;
}

void TPascalCompilerAVR::EmitAssign(TSymbol* dest, TSymbol* source) {
  Guarded<int32_t>("EmitAssign", 0, [&]() -> int32_t {
    if (dest == nullptr || source == nullptr) return 0;
    TCopyEmitter x(*this);
    TSymbol* d = dest;
    if (d->StorageClass == scResult) {
      TFuncContent* content = RoutineContentOf(CurrentRoutine);
      if (content != nullptr && content->Locals && !content->Locals->empty())
        d = Dereference(content->Locals->front());
      if (d == nullptr) return 0;
    }
    auto measured = [this](TSymbol* s) {
      return s->ByRef && CallDepth == 0 && s->BaseType != nullptr ? s->BaseType : s;
    };
    TSymbol* dm = measured(d);
    TSymbol* sm = measured(source);
    const int32_t dSize = SizeOfType(dm, SettleLiteralType(dm));
    const int32_t sSize = SizeOfType(sm, SettleLiteralType(sm));
    const bool string = IsStringValue(sm);
    // An open string (a by-reference string of no declared size) has no
    // size to compare: its text is copied up to its terminating zero and
    // cut at the destination's end, as a concatenation copies it.
    const bool openString = string && sSize == 0 && IsStringValue(dm);
    // An open string written: the caller gave the room, so the text and its
    // terminating zero are copied whole, as a literal is stored into it.
    const bool openTarget = string && dSize == 0 && IsStringValue(dm);
    if ((dSize == 0 && !openTarget) || (sSize == 0 && !openString)) return 0;
    // A string copy takes the end of its destination in R25:R24 as a block
    // copy takes its length there.
    TSymbol* reservation = x.Reservation(false);
    if (openTarget) x.LoadNoStringEnd(reservation);
    else if (string) x.LoadStringEnd(reservation, d, dSize);
    x.LoadRampz(source);
    TSymbol* dAddress = x.Address(d);
    if (dAddress != nullptr) {
      dAddress->Owner = reservation;
      x.Bind(dAddress, false);
    }
    TSymbol* sAddress = x.Address(source);
    x.Bind(sAddress, true);
    if (!string) Assign(ReservedRegisterWord(reservation), NewIntLiteral(std::min(dSize, sSize)));
    const bool far = sAddress != nullptr && PointerKind(sAddress) == pkFarCode;
    x.CallLibrary(rtl::CopyRoutineName(sm->Space, far, string));
    if (string && dAddress != nullptr) {
      TSymbol* zero = NewTemp();
      zero->Qualifier = qfVolatile;
      SettleLiteralType(zero);
      if (TinstMIR* copy = Machine->EmitCopy(zero, NewIntLiteral(0))) copy->Width = 0;
      if (TSymbol* end = Dereference(dAddress))
        if (TinstMIR* store = Machine->EmitCopy(end, zero)) store->Width = 0;
    }
    return 0;
  });
}

void TPascalCompilerAVR::EmitStringAppend(TSymbol* dest, TSymbol* left, TSymbol* right,
                                          int32_t appendCount) {
  Guarded<int32_t>("EmitStringAppend", 0, [&]() -> int32_t {
    if (dest == nullptr || left == nullptr || right == nullptr) return 0;
    TCopyEmitter x(*this);
    // A continued append finds the end of the text in X and the end of the
    // destination in R25:R24 where the append before it left them, unless
    // code ran in between (the part's own loads or calls): then both are
    // found again, the text's end by its terminating zero.
    auto known = Concatenations.find(dest);
    const bool running = left == dest && appendCount > 0 && known != Concatenations.end() &&
                         known->second.AppendedAt == Machine->Count();
    TSymbol* reservation = x.Reservation(false);
    // The end of the destination in R25:R24, for the bounded copies and
    // character stores.
    if (!running) {
      TSymbol* measured = dest->ByRef && CallDepth == 0 && dest->BaseType != nullptr ? dest->BaseType : dest;
      const int32_t size = SizeOfType(measured, SettleLiteralType(measured));
      if (size > 0) x.LoadStringEnd(reservation, dest, size);
      else if (dest->ByRef && IsStringValue(measured)) x.LoadNoStringEnd(reservation);
    }
    TSymbol* xAddress = nullptr;
    // X is a register of the reservation as well.
    auto bindX = [&](TSymbol* address) {
      if (address == nullptr) return;
      address->Owner = reservation;
      x.Bind(address, false);
    };
    if (left == dest) {
      if (running) {
        xAddress = NewTemp();
        xAddress->IsTypeDecl = true;
        xAddress->BaseType = TypeChar;
        bindX(xAddress);
      } else {
        xAddress = x.Address(dest);
        bindX(xAddress);
        x.CallLibrary(rtl::kFindStringEnd);
      }
    } else {
      xAddress = x.Address(dest);
      bindX(xAddress);
    }
    if (xAddress == nullptr) return 0;
    const bool last = Parser->LookaheadToken().LowText != "+";
    // Appends one part at X; terminate asks for the final 0.
    auto append = [&](TSymbol* part, bool terminate) {
      const uint8_t code = SettleLiteralType(part);
      if (code == tcChar) {
        x.StoreThroughX(xAddress, part, true);
        if (terminate) x.StoreThroughX(xAddress, NewIntLiteral(0));
        return;
      }
      if (part->Kind == skLiteral && part->Elements) {
        for (TSymbol* element : *part->Elements) {
          if (element == nullptr) continue;
          const bool zero = element->IntValue() == 0;
          if (zero && !terminate) break;
          x.StoreThroughX(xAddress, element, !zero);
          if (zero) break;
        }
        return;
      }
      if (part->IsConstant()) {
        x.CopyFrom(part, true);
        return;
      }
      x.CopyFrom(part, true);
      if (terminate) x.StoreThroughX(xAddress, NewIntLiteral(0));
    };
    if (left != dest) append(left, false);
    append(right, last);
    if (!last) {
      // The text so far ends in a zero at X, which stays there, so that the
      // next append can find the end again. A string part copied leaves
      // that zero already.
      const uint8_t code = SettleLiteralType(right);
      if (code == tcChar || (right->Kind == skLiteral && right->Elements))
        x.StoreThroughX(xAddress, NewIntLiteral(0), false, kStringTerminatorStore);
      Concatenations[dest].AppendedAt = Machine->Count();
    }
    return 0;
  });
}

// The elements of a constant text for a string destination: a text longer
// than the string is cut to the characters that fit before its terminating
// zero, as the copies at run time cut it.
TSymbolList TPascalCompilerAVR::FittedElements(TSymbol* dest, const TSymbolList& elements) {
  const TSymbol* measured = dest->ByRef && dest->BaseType != nullptr ? dest->BaseType : dest;
  if (!IsCharArray(measured) || elements.empty()) return elements;
  TSymbol* shape = const_cast<TSymbol*>(measured);
  const int32_t size = SizeOfType(shape, SettleLiteralType(shape));
  if (size <= 0 || elements.size() <= static_cast<size_t>(size)) return elements;
  TSymbol* zero = elements.back();
  if (zero == nullptr || zero->IntValue() != 0) return elements;
  TSymbolList cut(elements.begin(), elements.begin() + (size - 1));
  cut.push_back(zero);
  return cut;
}

int32_t TPascalCompilerAVR::CopyStructure(TSymbol* dest, TSymbol* constant) {
  return Guarded<int32_t>("CopyStructure", 0, [&]() -> int32_t {
    if (dest == nullptr || constant == nullptr || !constant->Elements) return 0;
    const TSymbolList elements = FittedElements(dest, *constant->Elements);
    if (elements.size() > 4 || dest->Referent != nullptr) {
      TCopyEmitter x(*this);
      TSymbol* address = x.Address(dest);
      x.Bind(address, true);
      TSymbol* target = Dereference(address);
      for (TSymbol* element : elements)
        if (element != nullptr && target != nullptr) Machine->EmitCopy(target, element);
      return 0;
    }
    TSymbol* array = ArrayTypeOf(dest);
    TSymbol* elementType = array != nullptr ? array->BaseType : nullptr;
    int32_t offset = 0;
    for (TSymbol* element : elements) {
      if (element == nullptr) continue;
      TSymbol* view = NewPoolSymbol();
      if (elementType != nullptr) view->CopyTypeFrom(*elementType);
      view->SetKind(skVariable);
      view->Space = dest->Space;
      view->Linkage = dest->Linkage;
      view->StorageClass = dest->StorageClass;
      view->AsmName = dest->AsmName;
      view->Offset = dest->Offset;
      view->Address = dest->Address;
      if (offset > 0) AddOffsetToName(view, offset);
      view->Name = view->AsmName;
      view->Owner = dest;
      Machine->EmitCopy(view, element);
      offset += elementType != nullptr
                    ? std::max(1, SizeOfType(elementType, SettleLiteralType(elementType)))
                    : 1;
    }
    return 0;
  });
}

int32_t TPascalCompilerAVR::CopyStructureIndirect(TSymbol* dest, TSymbol* constant) {
  return Guarded<int32_t>("CopyStructureIndirect", 0, [&]() -> int32_t {
    if (dest == nullptr || constant == nullptr || !constant->Elements) return 0;
    TCopyEmitter x(*this);
    const uint8_t saved = Machine->NoIndirectExpansion;
    Machine->NoIndirectExpansion = 1;
    EmitAddressRequest = 1;
    TSymbol* address = AddressOf(dest, nullptr, 0);
    Machine->NoIndirectExpansion = saved;
    x.Bind(address, true);
    TSymbol* target = Dereference(address);
    for (TSymbol* element : FittedElements(dest, *constant->Elements))
      if (element != nullptr && target != nullptr) Machine->EmitCopy(target, element);
    return 0;
  });
}

}  // namespace qb
