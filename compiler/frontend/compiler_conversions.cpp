// Operands: temporaries, loads through pointers, the selector chain of a
// designator (indexes, members, dereferences), compile-time reads of
// constant aggregates, explicit type casts, local text buffers and string
// concatenation temporaries; and assignment with its compatibility rule, the
// static conversions and the comparison of routine signatures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/frontend/compiler.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {


bool Listed(const TSymbolList& list, const TSymbol* s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The element type of an array (or null).
TSymbol* ElementTypeOf(const TSymbol* array) {
  TSymbol* a = ArrayTypeOf(array);
  return a != nullptr ? a->BaseType : nullptr;
}

// Gives 0 both for a symbol that is no array and for an array without bounds.
// CheckTypeCompatibility reads a count of 0 on a by-reference target as an open string, and Assign
// turns it into a buffer of one byte, so 0 must stay distinct from a real count.
int32_t ElementCountOf(const TSymbol* array) {
  TSymbol* a = ArrayTypeOf(array);
  return a != nullptr && a->ArrayBounds ? a->ArrayBounds->Count : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Temporaries

TSymbol* TPascalCompiler::NewTemp() {
  // Starts as an unsigned byte; callers that need another type overwrite it with CopyTypeFrom, or
  // clear the type code and operand class and settle it again. TempCount feeds both names, so with
  // the counter at 7 the symbol is "?T7", its assembler name "T7", and the next temporary gets 8.
  TSymbol* temp = NewPoolSymbol();
  temp->SetKind(skVariable);
  temp->StorageClass = scTemporary;
  temp->OperandClass = ocByte;
  temp->Signedness = sgUnsigned;
  temp->Name = "?T" + std::to_string(TempCount);
  temp->AsmName = "T" + std::to_string(TempCount);
  ++TempCount;
  return temp;
}

// Turns a designator reached through a pointer into a value held in a temporary, emitting one
// indirect load. An operand without a Referent, or null, comes back unchanged and emits nothing,
// so callers can pass an operand without testing it first. The result is the temporary itself, or
// for a bit a view onto the temporary byte.
TSymbol* TPascalCompiler::LoadIndirect(TSymbol* operand) {
  if (operand == nullptr || operand->Referent == nullptr) return operand;
  const bool bit = SettleLiteralType(operand) == tcSBit;
  TSymbol* temp = NewTemp();
  if (bit) {
    temp->SetTypeCode(tcByte);
    temp->Size = 1;
    temp->OperandClass = ocByte;
    temp->Signedness = sgUnsigned;
  } else {
    temp->CopyTypeFrom(*operand);
    temp->ByRef = false;
  }
  // The width of the access follows the type the surrounding expression expects, with a floor of 1
  // for a type whose Size is 0. Bit-field operands are left out and keep the width the temporary
  // already has.
  if (operand->OperandClass != ocField) {
    if (TSymbol* expected = ExpectedType()) temp->AccessWidth = std::max(expected->Size, 1);
  }
  if (PointsToConst(operand->Referent)) temp->Assignable = false;
  // Qualifier, distance and space describe the memory the value was read from, and the temporary
  // is storage of its own, so they go back to their defaults. Referent must be null, or a second
  // LoadIndirect on the result would load through it again.
  temp->Qualifier = qfNone;
  temp->Volatile = false;
  temp->Distance = dsDefault;
  temp->Space = spDefault;
  temp->Referent = nullptr;
  // A bit is loaded with the byte that holds it.
  TSymbol* pointee = operand;
  if (bit) {
    // The load works on a byte-typed copy because the operand must keep its BitPos: the view built
    // after the load still reads it.
    pointee = NewPoolSymbol();
    pointee->Assign(*operand);
    pointee->SetTypeCode(tcByte);
    pointee->Size = 1;
    pointee->OperandClass = ocByte;
    pointee->Signedness = sgUnsigned;
    pointee->BitWidth = 0;
    pointee->BitPos = 0;
  }
  // The frame records the instruction count before and after the load, so the emitted range can be
  // found again. The start has to be taken before EmitLoadIndirect and the end after it.
  PushFrame(*Frames, 16);
  SetFrameStart(*Frames, Machine->Count());
  Machine->EmitLoadIndirect(temp, pointee);
  SetFrameEnd(*Frames, Machine->Count());
  if (!bit) return temp;
  // The bit is handed back as a symbol owned by the loaded byte, at offset 0, that still carries
  // the operand's bit type. Bit 3 loaded into T5 gets the assembler name "T5.b3". Clearing
  // Referent marks it as already loaded.
  TSymbol* view = NewPoolSymbol();
  view->Assign(*operand);
  view->Referent = nullptr;
  view->StorageClass = scGlobal;
  view->Owner = temp;
  view->Offset = 0;
  view->Name = temp->Name + ".b" + std::to_string(operand->BitPos);
  view->AsmName = temp->AsmName + ".b" + std::to_string(operand->BitPos);
  return view;
}

// Yields the symbol a pointer designates without loading its value: the result keeps the pointer
// in Referent, and LoadIndirect emits the read later if a value is needed. Code is emitted here
// just to obtain the pointer, when it lies behind another pointer or an array's address must be
// computed. Null means the pointer or its type could not be worked out.
TSymbol* TPascalCompiler::Dereference(TSymbol* pointer) {
  return Guarded<TSymbol*>("Dereference", nullptr, [&]() -> TSymbol* {
    if (pointer == nullptr) return nullptr;
    TSymbol* p = pointer;
    const uint8_t code = SettleLiteralType(p);
    if (code == tcArray) {
      // An array stands for its own address: one already reached through a pointer reuses that
      // pointer, another has its address taken afresh.
      p = p->Referent != nullptr ? p->Referent : UntypedAddressOf(p);
    } else if (code == tcRecord || code == tcUnion) {
      if (p->Referent != nullptr) p = p->Referent;
    } else {
      // The pointer may itself lie behind a pointer, as in p^^, so its value is loaded first. The
      // load runs in an expression of its own with no target type, which keeps the type wanted by
      // the outer expression out of it.
      BeginExpression(nullptr);
      p = LoadIndirect(p);
      EndExpression();
    }
    if (p == nullptr) return nullptr;
    if (SettleLiteralType(p) != tcPointer && !p->ByRef)
      Error(41, CurrentPosition(), "^", p->AsmName);

    // With a literal address the object is known during compilation, so the object itself is
    // returned and no pointer is followed at run time. A simple part of a constant aggregate that
    // is not external goes one step further: ConstantElementAt reads its value from the initial
    // elements.
    if (p->Kind == skLiteral && p->TypeCode == tcPointer) {
      TSymbol* target = p->BaseType;
      if (target != nullptr && PointsToConst(p) && !IsComplexCode(SettleLiteralType(target)) &&
          !IsExternalSymbol(target) && target->Owner != nullptr) {
        TSymbol* element = ConstantElementAt(target);
        SettleLiteralType(element);
        return element;
      }
      if (target == nullptr) {
        // The placeholder stands in after the error so that parsing can go on with a symbol that
        // is not null.
        Error(ceNoResultType, CurrentPosition(), "");
        target = NewPlaceholderSymbol();
      }
      // A part of a larger object lies in the same memory as the whole, so its space is taken from
      // the outermost owner.
      if (target->Owner != nullptr) InheritSpaceFromType(target, OutermostOwner(target));
      SettleLiteralType(target);
      return target;
    }

    TSymbol* result = NewPoolSymbol();
    result->SetKind(skVariable);
    result->Referent = p;
    result->AsmName = CodeGen ? CodeGen->PointerRegisterName : std::string("Z");
    result->Name = p->Name + "^";
    TSymbol* decl = TypeDeclarationOf(p);
    if (decl == nullptr) return nullptr;
    TSymbol* target = decl->BaseType;
    if (target == nullptr) {
      Error(ceNoResultType, CurrentPosition(), "");
    } else {
      const uint8_t tc = SettleLiteralType(target);
      result->CopyTypeFrom(*target);
      if ((tc == tcRecord || tc == tcUnion) && MemberListOf(target) != nullptr) {
        // The result gets a member list of its own, though the member symbols in it are shared
        // with the type. Changing a member found through the result therefore changes the type's
        // member too.
        result->Members = std::make_shared<TSymbolList>(*MemberListOf(target));
      } else if (tc == tcRoutine) {
        result->SetKind(skFunction);
        // A routine reached through a pointer needs its own routine content, with a copied
        // parameter list, so that a call through the pointer can be checked against the heading.
        result->Routine = std::make_unique<TFuncContent>();
        TSymbol* holder = RoutineOf(target);
        if (holder != nullptr && holder->Routine && holder->Routine->Params)
          result->Routine->Params = std::make_shared<TSymbolList>(*holder->Routine->Params);
        // The routine reached holds the result type of the heading the
        // pointer designates (through a named routine type or directly).
        result->BaseType = holder != nullptr ? holder->BaseType : nullptr;
      } else {
        InheritSpaceFromType(result, target);
      }
      // CopyTypeFrom brought the target's type code along; it is cleared here so that
      // SettleLiteralType at the end settles the code for the finished symbol, with its kind and
      // members in place.
      result->SetTypeCode(tcNone);
    }
    // Const on the pointed-to type makes the reached object read-only. Assign checks Assignable
    // and reports an error when something is stored into it.
    if (PointsToConst(p)) {
      result->SetKind(skVariable);
      result->Assignable = false;
    }
    SettleLiteralType(result);
    return result;
  });
}

// ---------------------------------------------------------------------------
// Selectors

TSymbolList* TPascalCompiler::MemberList(TSymbol* type) {
  // Walks down the base types to the first symbol that has members. A type declaration ends the
  // walk even when it has none, so the members of a type below it are not picked up. The step
  // limit ends the walk on a chain that loops.
  TSymbol* s = type;
  for (int steps = 0; s != nullptr && steps < 10000; ++steps) {
    if (s->IsTypeDecl) return s->Members ? s->Members.get() : nullptr;
    if (s->Members) return s->Members.get();
    s = s->BaseType;
  }
  return NoTypeDeclaration() != nullptr ? nullptr : nullptr;
}

// Replaces an earlier offset suffix instead of adding a second one. A view at Offset 2 named
// "buf+2", moved by 3, gets Offset 5; the name is cut back to "buf" and becomes "buf+5". An offset
// of 0 still leaves a "+0" suffix.
void TPascalCompiler::AddOffsetToName(TSymbol* view, int32_t offset) {
  view->Offset += offset;
  const size_t plus = view->AsmName.find('+');
  if (plus != std::string::npos) view->AsmName.erase(plus);
  view->AsmName += "+" + std::to_string(view->Offset);
}

// Each pass settles the type of the designator reached so far and looks at the next token; if that
// token is a selector the type allows, the matching Select method consumes it and gives the next
// designator. Other tokens end the chain and stay for the caller. The designator is updated in
// place as well as returned, and becomes null when a step fails.
TSymbol* TPascalCompiler::ApplySelectors(TSymbol*& designator, TSymbol* operand) {
  TSymbol* x = operand;
  for (int guard = 0; guard < 10000; ++guard) {
    TSymbol* d = designator;
    if (d == nullptr) {
      Error(37, CurrentPosition(), Parser->CurrentToken().MessageText());
      return nullptr;
    }
    const uint8_t code = SettleLiteralType(d);
    const std::string& next = Parser->LookaheadToken().LowText;
    // An external constant has no elements here to read, so its parts must be fetched at run time.
    // It is replaced by a dereference of its own address, typed as a pointer to a copy of the
    // aggregate, before the selector is handled.
    if (d->Kind == skConstant && IsComplexCode(code) && IsExternalSymbol(d) &&
        (next == "[" || next == ".")) {
      TSymbol* pointer = NewPoolSymbol();
      pointer->IsTypeDecl = true;
      TSymbol* copy = NewPoolSymbol();
      copy->Assign(*d);
      pointer->BaseType = copy;
      // The address points to the whole aggregate (flag 1), so that an
      // array stays an array for the "[" that follows.
      EmitAddressRequest = 1;
      TSymbol* address = AddressOf(d, pointer, 1);
      // EmitAddressRequest holds for a single AddressOf call, so it is put back to 0 before the
      // failure test; otherwise a failed call would leave it set for the next one.
      EmitAddressRequest = 0;
      if (address == nullptr) return nullptr;
      d = Dereference(address);
      if (d == nullptr) return nullptr;
      // The reached object is handled as a variable from here on, which keeps this branch from
      // being entered for it again in the next pass. Clearing Assignable preserves its read-only
      // nature.
      d->Kind = skVariable;
      d->Assignable = false;
      designator = d;
    }
    if (IsSimpleCode(code) || code == tcRoutine) return designator;
    TSymbol* next_d = nullptr;
    if ((x != nullptr && x->IsTypeDecl) || code == tcPointer) {
      // A routine pointer followed by "(" is dereferenced without a written "^". The method then
      // returns at once, leaving the "(" unread for the code that parses the call.
      if (next != "^" && !(next == "(" && PointerKind(d) == pkRoutine)) break;
      next_d = SelectDereference(d);
      if (next == "(") {
        designator = next_d;
        return next_d;
      }
    } else if (code == tcArray) {
      if (next != "[") break;
      next_d = SelectIndex(d);
    } else if (code == tcRecord || code == tcUnion) {
      if (next != ".") break;
      next_d = SelectMember(d);
      if (next_d != nullptr && next_d != d && Parser->CurrentToken().IsIdentifier() && !WrittenNames.count(next_d))
        SetWrittenName(next_d, NameInMessage(d) + "." + Parser->CurrentToken().Text);
    } else {
      break;
    }
    if (next_d == nullptr) {
      designator = nullptr;
      return nullptr;
    }
    designator = next_d;
    x = next_d;
  }
  return designator;
}

// Parses "[index]" and picks one of two ways. With a known index and directly addressable storage
// the element becomes a view at a fixed offset and no code is emitted for it. Otherwise the
// address is added to the index at run time and the sum dereferenced. Null follows a reported
// error or a failed part.
TSymbol* TPascalCompiler::SelectIndex(TSymbol* d) {
  const bool addressMode = AddressOfMode != 0;
  NextToken();  // "["
  // The index is read as a value even when the address of the whole designator is wanted, so the
  // mode is off while the index is parsed and restored after it. Without that, a constant element
  // used as an index in that mode would not be replaced by its value.
  AddressOfMode = 0;
  const int32_t indexOffset = Parser->LookaheadToken().Offset;
  const std::string indexText = Parser->LookaheadToken().Text;
  TSymbol* index = ParseIndex(d);
  // An index of one token is shown as written, whatever it was widened to.
  const std::string indexWritten =
      Parser->CurrentToken().Offset == indexOffset ? indexText : NameInMessage(index);
  AddressOfMode = addressMode ? 1 : 0;
  NextToken();
  Expect("]");
  if (index == nullptr) return nullptr;
  const uint8_t ic = SettleLiteralType(index);
  if (!IsIntegralOrCharCode(ic)) {
    Error(ceExpected, CurrentPosition(), "integral type", TypeCodeName(ic));
    return nullptr;
  }
  TSymbol* elementType = ElementTypeOf(d);
  if (elementType == nullptr) {
    Error(ceNoResultType, CurrentPosition(), "Unknown array descriptor");
    return nullptr;
  }
  const uint8_t ec = SettleLiteralType(elementType);
  const int32_t elementSize = SizeOfType(elementType, ec);
  // The symbol of a by-reference array describes the reference; the memory that holds the elements
  // is described by the type it refers to, so the qualifier, distance and space applied at the end
  // come from there.
  TSymbol* spaceFrom = d->ByRef && d->BaseType != nullptr ? d->BaseType : d;
  TSymbol* element = nullptr;
  // A fixed offset can be used just where the array's own symbol names its storage: not through a
  // reference or pointer, not in a temporary, and not for an external constant.
  const bool plain = !d->ByRef && d->Referent == nullptr && d->StorageClass != scTemporary &&
                     !(d->IsConstant() && IsExternalSymbol(d));
  if (IsKnownConstant(index) && plain) {
    // With index 3 and elements of 2 bytes the offset is 6, so an array at Offset 4 gives an
    // element at Offset 10, and the "+4" in its name becomes "+10". The current Offset has to be
    // copied before AddOffsetToName adds to it.
    const int64_t offset = SymbolIntValue(index) * elementSize;
    element = NewPoolSymbol();
    element->CopyTypeFrom(*elementType);
    element->Kind = d->Kind;
    element->Assignable = d->Assignable;
    element->StorageClass = d->StorageClass;
    element->Qualifier = d->Qualifier;
    element->Volatile = d->Volatile;
    element->Distance = d->Distance;
    element->Space = d->Space;
    element->Linkage = d->Linkage;
    element->Index = d->Index;
    element->AsmName = d->AsmName;
    element->Offset = d->Offset;
    element->Owner = RootStorageOf(d);
    element->SourceFile = d->SourceFile;
    AddOffsetToName(element, static_cast<int32_t>(offset));
    element->Name = element->AsmName;
    SetWrittenName(element, NameInMessage(d) + "[" + std::to_string(SymbolIntValue(index)) + "]");
    SettleLiteralType(element);
    // A simple element of a constant array is replaced by its value. In address mode the view is
    // kept, since a literal value has no place whose address could be taken; an element that is
    // itself an array or record is kept for the selectors that follow.
    if (d->IsConstant() && !IsExternalSymbol(d) && !IsComplexCode(ec) && !addressMode)
      element = ConstantElementAt(element);
  } else {
    if (d->IsCompanion) EmitAddressRequest = 1;
    TSymbol* address = AddressOf(d, nullptr, 0);
    EmitAddressRequest = 0;
    if (address == nullptr) return nullptr;
    TSymbol* sum = nullptr;
    TSymbol* left = address;
    TSymbol* right = index;
    // The index is not multiplied by the element size here: the address and the plain index go to
    // CompileAdd as they are. The addition runs in its own expression, without a target type.
    BeginExpression(nullptr);
    CompileAdd(sum, left, right);
    EndExpression();
    if (sum == nullptr) return nullptr;
    element = Dereference(sum);
    if (element == nullptr) return nullptr;
    SetWrittenName(element, NameInMessage(d) + "[" + indexWritten + "]");
  }
  if (element->Kind == skUnsettled) element->SetKind(skVariable);
  element->Qualifier = spaceFrom->Qualifier;
  element->Distance = spaceFrom->Distance;
  // An element reached through a pointer already has the space its pointer type gave it. It is
  // overwritten just when the array names a space of its own, so a default does not erase a more
  // exact one.
  if (element->Referent == nullptr || spaceFrom->Space != spDefault) element->Space = spaceFrom->Space;
  return element;
}

// Member positions are not stored; they are added up from the sizes of the members in front. A
// RegisterHint above 1 rounds the position up first: with a hint of 4 and 5 bytes before it, (5 +
// 3) / 4 * 4 puts the member at 8. When the name is not found the result is null and the offset
// stays 0.
TSymbol* TPascalCompiler::FindMember(TSymbol* structure, const std::string& name,
                                     int32_t& offset) {
  offset = 0;
  TSymbolList* members = MemberList(structure);
  if (members == nullptr) return nullptr;
  int32_t running = 0;
  for (TSymbol* member : *members) {
    if (member == nullptr) continue;
    // Settling comes before the size is used, since the running sum depends on the Size of each
    // member passed over.
    SettleLiteralType(member);
    if (member->RegisterHint > 1) {
      const int32_t align = member->RegisterHint;
      running = (running + align - 1) / align * align;
    }
    if (platform::AnsiSameText(member->Name, name)) {
      offset = running;
      return member;
    }
    running += member->Size;
  }
  return nullptr;
}

// Handles ".name" in one of two ways. A structure behind an address gets a pointer temporary moved
// to the member and dereferenced; one with storage of its own gets a view at a fixed offset.
// Companions, external constants and by-reference structures are first turned into the address
// form.
TSymbol* TPascalCompiler::SelectMember(TSymbol* d) {
  NextToken();  // "."
  NextToken();  // the member's name
  const std::string name = Parser->CurrentToken().Text;
  TSymbol* s = d;
  if (s->IsCompanion || (s->IsConstant() && IsExternalSymbol(s))) {
    EmitAddressRequest = 1;
    TSymbol* address = AddressOf(s, nullptr, 0);
    EmitAddressRequest = 0;
    if (address == nullptr) return nullptr;
    s = Dereference(address);
    if (s == nullptr) return nullptr;
  }
  int32_t offset = 0;
  TSymbol* member = FindMember(s, name, offset);
  if (member == nullptr) {
    Error(ceUndeclared, CurrentPosition(), name);
    return nullptr;
  }
  // The reference is replaced by a symbol of the type it refers to, with the structure's address
  // as its Referent. The branch below then treats it like a structure reached through a pointer.
  if (s->ByRef) {
    TSymbol* type = s->BaseType != nullptr ? s->BaseType : s;
    TSymbol* reached = NewPoolSymbol();
    reached->CopyTypeFrom(*type);
    reached->Members = type->Members;
    reached->Linkage = type->Linkage;
    reached->Space = type->Space;
    reached->SetKind(skVariable);
    reached->Name = s->Name;
    reached->Referent = AddressOf(s, nullptr, 0);
    s = reached;
  }
  if (s->Referent != nullptr) {
    EmitAddressRequest = 1;
    TSymbol* address = AddressOf(s, nullptr, 0);
    EmitAddressRequest = 0;
    if (address == nullptr) return nullptr;
    // NewTemp gives a byte, so its type code and operand class are cleared before the symbol is
    // settled as a pointer. The pointed-to type comes from the member, but its space and qualifier
    // from the structure, because the member lies in the structure's memory.
    auto pointerTemp = [&]() {
      TSymbol* t = NewTemp();
      t->SetTypeCode(tcNone);
      t->OperandClass = ocUnset;
      t->IsTypeDecl = true;
      TSymbol* target = NewPoolSymbol();
      target->CopyTypeFrom(*member);
      InheritSpaceFromType(target, s);
      target->Qualifier = s->Qualifier;
      t->BaseType = target;
      SettleLiteralType(t);
      return t;
    };
    TSymbol* pointer = pointerTemp();
    // The address is copied to a new pointer temporary before the offset is added, and the sum
    // goes to another one, so the symbol given by AddressOf is not modified. The first member has
    // offset 0 and needs no addition.
    Machine->EmitCopy(pointer, address);
    if (offset > 0) {
      TSymbol* moved = pointerTemp();
      TinstMIR* add = Machine->EmitAdd(moved, pointer, NewIntLiteral(offset));
      add->Width = OperandTypeIndex(UnsignedTypeForSize(pointer->Size));
      pointer = moved;
    }
    return Dereference(pointer);
  }
  TSymbol* view = NewPoolSymbol();
  view->CopyTypeFrom(*member);
  view->Members = member->Members;
  view->Name = s->Name + "." + member->Name;
  view->StorageClass = s->StorageClass;
  view->Kind = s->Kind;
  // A member can be stored into when both it and the structure around it allow it.
  view->Assignable = member->Assignable && s->Assignable;
  InheritSpaceFromType(view, s);
  view->Linkage = s->Linkage;
  view->Qualifier = s->Qualifier;
  view->Index = s->Index;
  view->AsmName = s->AsmName;
  // The structure's own offset is copied before the member's is added: a member at 4 in a
  // structure at Offset 2 ends at Offset 6, with a "+6" suffix. In nested structures the offsets
  // add up this way, and Owner points to the outermost object so that they count from its start.
  view->Offset = s->Offset;
  AddOffsetToName(view, offset);
  view->Owner = OutermostOwner(s);
  view->SourceFile = s->SourceFile;
  SettleLiteralType(view);
  const uint8_t mc = view->TypeCode;
  // Like SelectIndex, replaces a simple member of a constant by its value, unless its address is
  // wanted. Arrays and records stay views so that a further selector can be applied.
  if (s->IsConstant() && !IsExternalSymbol(s) && mc != tcArray && mc != tcRecord && !AddressOfMode)
    return ConstantElementAt(view);
  return view;
}

// Emits address + bytes and gives the sum the type "pointer to part", so dereferencing it reads a
// value of the part's type at that distance. The result is a temporary marked as not assignable.
TSymbol* TPascalCompiler::AddressPastBytes(TSymbol* address, int32_t bytes, const TSymbol& part) {
  TSymbol* target = NewPoolSymbol();
  target->CopyTypeFrom(part);
  target->ByRef = false;
  // The memory and its qualifier are those of the value pointed to.
  const TSymbol* decl = TypeDeclarationOf(address);
  if (const TSymbol* pointed = decl != nullptr ? decl->BaseType : address->BaseType) {
    InheritSpaceFromType(target, pointed);
    target->Qualifier = pointed->Qualifier;
  }
  // Const can sit on the pointer's type without showing in the target's qualifier. It is merged in
  // here without losing volatile: volatile becomes const volatile, while a plain target becomes
  // const.
  if (PointsToConst(address) && target->Qualifier != qfConst && target->Qualifier != qfConstVolatile)
    target->Qualifier = target->Qualifier == qfVolatile ? qfConstVolatile : qfConst;
  TSymbol* moved = NewTemp();
  moved->SetTypeCode(tcNone);
  moved->OperandClass = ocUnset;
  moved->IsTypeDecl = true;
  moved->BaseType = target;
  SettleLiteralType(moved);
  moved->Assignable = false;
  TinstMIR* add = Machine->EmitAdd(moved, address, NewIntLiteral(bytes));
  add->Width = OperandTypeIndex(UnsignedTypeForSize(Machine->PointerSize(moved)));
  return moved;
}

// The "^" is consumed when it is there. ApplySelectors also comes here for a call through a
// routine pointer, where the next token is "(" and must stay unread.
TSymbol* TPascalCompiler::SelectDereference(TSymbol* d) {
  if (Parser->LookaheadToken().LowText == "^") {
    NextToken();
    PushFrame(*Frames, 17);
  }
  return Dereference(d);
}

// Finds the value of a part of a constant aggregate by walking its initial elements and adding up
// their sizes until the view's offset is met. With three elements of 2 bytes, offset 4 is met at
// the third, after sums of 0 and 2. The result is a new literal, or a temporary for a bit field;
// an aggregate without elements gives a placeholder of the view's type.
TSymbol* TPascalCompiler::ConstantElementAt(TSymbol* view) {
  TSymbol* aggregate = OutermostOwner(view);
  // A view of a literal (the text GetVersion gives, indexed) is a literal
  // itself, where the owner chain stops: the text is its owner.
  if (aggregate == view && view->Kind == skLiteral && view->Owner != nullptr &&
      view->Owner->Kind == skLiteral)
    aggregate = view->Owner;
  const int32_t a = view->Offset;
  auto placeholder = [&]() {
    TSymbol* p = NewPlaceholderSymbol();
    p->CopyTypeFrom(*view);
    return p;
  };
  if (aggregate == nullptr || !aggregate->Elements) return placeholder();
  SettleLiteralType(aggregate);
  // An aggregate whose Size is 0 has no known end, so just a negative offset is rejected there.
  // After the error the placeholder keeps the expected type for the code that follows.
  if (a < 0 || (aggregate->Size > 0 && a >= aggregate->Size)) {
    Error(70, CurrentPosition());
    return placeholder();
  }
  int32_t sum = 0;
  for (TSymbol* element : *aggregate->Elements) {
    if (element == nullptr) continue;
    const uint8_t code = SettleLiteralType(element);
    if (sum == a) {
      // The view covers some bits of the element, so its bytes cannot simply be taken over as the
      // value. The element is copied by emitted code into a temporary that keeps the view's bit
      // position and width.
      if (view->BitWidth > 0 && SettleLiteralType(view) != tcSBit && code != tcSBit &&
          view->OperandClass == ocField) {
        TSymbol* t = NewTemp();
        t->Assign(*view);
        t->StorageClass = scTemporary;
        Machine->EmitCopy(t, element);
        t->SetVolatile(true);
        t->Assignable = false;
        return t;
      }
      TSymbol* copy = NewPoolSymbol();
      copy->Assign(*element);
      copy->SetKind(skLiteral);
      const uint8_t vc = SettleLiteralType(view);
      // Pointer elements keep their own type and target. Other elements take the type of the view,
      // which decides how many of the stored bytes count and whether they are signed.
      if (code != tcPointer) {
        copy->SetTypeCode(vc);
        copy->OperandClass = view->OperandClass;
        copy->Signedness = view->Signedness;
        copy->Size = view->Size;
        int64_t value = 0;
        const int32_t bytes = std::clamp(view->Size, 0, 8);
        std::memcpy(&value, element->Value.data(), static_cast<size_t>(bytes));
        // Extends the sign of a value narrower than 8 bytes. A signed byte 0xFE is read as 254;
        // its bit 7 is set, so the upper bits are filled and the value becomes -2. The test for
        // fewer than 8 bytes also keeps the shift below 64, where it would be undefined.
        if (bytes > 0 && bytes < 8 && IsSignedTypeCode(vc) &&
            (value >> (8 * bytes - 1)) & 1)
          value |= ~((int64_t{1} << (8 * bytes)) - 1);
        if (!IsFloatingCode(vc)) copy->SetIntValue(value);
        if (!IsExternalSymbol(element)) {
          copy->Name = IsFloatingCode(vc) ? element->Name : std::to_string(value);
          copy->AsmName = copy->Name;
        }
      }
      return copy;
    }
    if (sum > a) break;
    // An element without a size counts as one byte, so that the walk still moves forward.
    sum += element->Size > 0 ? element->Size : 1;
    // The offset falls inside this element instead of at its start, as offset 3 does with elements
    // of 2 bytes. The result is a literal that takes the view's type but not the element's value.
    if (sum > a) {
      TSymbol* copy = NewPoolSymbol();
      copy->CopyTypeFrom(*view);
      copy->SetKind(skLiteral);
      copy->StorageClass = scNone;
      return copy;
    }
  }
  // The walk ran out of elements before it reached the offset, which happens when fewer elements
  // are listed than the aggregate has room for. That part reads as 0.
  return NewIntLiteral(0);
}

TSymbol* TPascalCompiler::UntypedAddressOf(TSymbol* symbol) {
  TSymbol* address = AddressOf(symbol, nullptr, 0);
  if (address == nullptr) return nullptr;
  address->SetTypeCode(tcNone);
  SettleLiteralType(address);
  return address;
}

// ---------------------------------------------------------------------------
// Type casts

TSymbol* TPascalCompiler::ParseTypeCast() {
  // Recognizes type(expression) and ^type(expression) for built-in types. Null can mean that no
  // cast starts here as well as that one failed. The plain form is decided by looking ahead,
  // without consuming a token, and after that the value is converted into a fresh temporary of the
  // wanted type.
  return Guarded<TSymbol*>("ParseTypeCast", nullptr, [&]() -> TSymbol* {
    const TToken& next = Parser->LookaheadToken();
    TSymbol* type = nullptr;
    int pointerLevels = 0;
    if (next.LowText == "^") {
      // "^" type "(" expression ")"
      if (Parser->SecondLookaheadToken().LowText == "^" ||
          Parser->SecondLookaheadToken().LowText == "(")
        return nullptr;
      // QuietLookup is raised for the probe alone: a word that names no built-in type just means
      // there is no cast, and the caller goes on to read it as something else.
      QuietLookup = 1;
      type = FindBuiltinType(Parser->SecondLookaheadToken().LowText);
      QuietLookup = 0;
      if (type == nullptr) return nullptr;
      NextToken();
      pointerLevels = 1;
    } else {
      if (Parser->SecondLookaheadToken().LowText != "(") return nullptr;
      if (!next.IsIdentifier() && !next.IsKeyword()) return nullptr;
      QuietLookup = 1;
      type = FindBuiltinType(next.LowText);
      QuietLookup = 0;
      if (type == nullptr) return nullptr;
    }
    if (Parser->LookaheadToken().IsIdentifier() || Parser->LookaheadToken().IsKeyword()) {
      if (Parser->SecondLookaheadToken().LowText != "(") return nullptr;
    }
    NextToken();  // the type name
    Specifiers.Reset();
    const uint8_t code = SettleLiteralType(type);
    TSymbol* temp = NewTemp();
    if (pointerLevels > 0) {
      // For "^type" the temporary is settled as a pointer to the type named, so the byte type
      // NewTemp gave it has to be cleared first.
      temp->SetTypeCode(tcNone);
      temp->OperandClass = ocUnset;
      temp->IsTypeDecl = true;
      temp->BaseType = type;
    } else {
      const bool allowed = IsNumericCode(code) || code == tcPointer || IsComplexCode(code) ||
                           code == tcChar;
      if (!allowed) Error(78, CurrentPosition(), TypeNameOf(type));
      temp->CopyTypeFrom(*type);
      temp->Members = type->Members;
      // A cast changes the type of a value, not the memory it lives in. A type with a space of its
      // own is reported, and the temporary falls back to the default space so that the parse can
      // continue.
      if (type->Space != spDefault) {
        Error(78, CurrentPosition(), "memory specifier can not be changed");
        temp->Space = spDefault;
      }
    }
    temp->SetKind(skVariable);
    temp->StorageClass = scTemporary;
    SettleLiteralType(temp);
    // The temporary is the target of the inner expression, so the operand is parsed with the
    // cast's type as the expected one. EndExpression closes it whether or not the operand could be
    // parsed.
    BeginExpression(temp);
    NextToken();
    Expect("(");
    int32_t none1 = 0, none2 = 0;
    TSymbol* value = ParseRelation(temp, none1, none2);
    NextToken();
    Expect(")");
    TSymbol* result = nullptr;
    if (value != nullptr) {
      // A written cast asks for the conversion, so the hints about it are held back. The earlier
      // setting is saved and put back instead of cleared, since hints may already be suppressed
      // further out.
      const uint8_t quiet = HintsSuppressed;
      HintsSuppressed = 1;
      result = ConvertOrAssign(temp, value);
      HintsSuppressed = quiet;
      // The result is a value; clearing Assignable makes Assign report a cast used as a target.
      if (result != nullptr) result->Assignable = false;
    }
    EndExpression();
    return result;
  });
}

// ---------------------------------------------------------------------------
// Local text buffers and string concatenation temporaries

TSymbol* TPascalCompiler::NewLocalTextBuffer(int32_t size) {
  // Gives room for a text in one of two forms. With DynamicStrings each buffer is a global of its
  // own; otherwise it is a slice of one local area per routine. After a slice of 10 bytes a slice
  // of 5 starts at offset 10, and the area grows from 10 to 15.
  const std::string routine = CurrentRoutine != nullptr ? CurrentRoutine->Name : std::string();
  TSymbol* slice = NewPoolSymbol();
  slice->Name = "?LocalText_" + routine + "_" + std::to_string(LocalTextCount++);
  slice->AsmName = slice->Name;
  slice->SourceFile = MessageFileName;
  slice->Line = CurrentLine();
  slice->Column = CurrentColumn();
  slice->ArrayBounds = std::make_unique<TArrayContent>(0, size - 1);
  slice->BaseType = TypeChar;
  slice->SetKind(skVariable);
  slice->Public = false;
  slice->Referenced = true;
  if (DynamicStrings) {
    slice->StorageClass = scGlobal;
    SettleLiteralType(slice);
    Globals->AddObject(slice->Name, slice);
    RecordReference(slice);
    return slice;
  }
  const std::string areaName = "?LocalText_" + routine;
  TSymbol* area = FindSymbol(areaName);
  if (area != nullptr) {
    // The area must reach to the end of the new slice, which starts at TextBufferOffset. Bounds
    // and Size are changed together because the area was settled earlier with its old size.
    if (area->ArrayBounds && area->ArrayBounds->Count < size + TextBufferOffset) {
      area->ArrayBounds->SetHigh(size + TextBufferOffset - 1);
      area->Size = size + TextBufferOffset;
    }
  } else {
    area = NewPoolSymbol();
    area->Name = areaName;
    area->AsmName = areaName;
    area->ArrayBounds = std::make_unique<TArrayContent>(0, size - 1);
    area->BaseType = TypeChar;
    area->SetKind(skVariable);
    area->StorageClass = scLocal;
    area->Linkage = lkLocal;
    area->Referenced = true;
    SettleLiteralType(area);
    // Listing the area among the routine's locals is what gives it a place in the routine's
    // storage, and the slices depend on it as their Owner.
    TSymbol* holder = RoutineOf(CurrentRoutine);
    if (holder != nullptr && holder->Routine) {
      if (!holder->Routine->Locals) holder->Routine->Locals = std::make_shared<TSymbolList>();
      holder->Routine->Locals->push_back(area);
    }
    // A new area means a new routine, so slices are counted from 0 again; an offset left over from
    // the previous routine would place them past the end.
    TextBufferOffset = 0;
  }
  slice->StorageClass = scLocal;
  slice->Linkage = lkLocal;
  slice->Owner = area;
  slice->Offset = TextBufferOffset;
  // Advanced after the slice has taken its offset, so slices of one routine do not overlap.
  TextBufferOffset += size;
  SettleLiteralType(slice);
  return slice;
}

namespace {
// The characters a part of a concatenation adds: a string its size less the
// terminating zero, a char one; -1 for a string whose length is not known (a
// parameter declared "string" without a size). A string passed by reference
// counts with the string it refers to, not with its address.
int32_t PartLength(TPascalCompiler& c, TSymbol* part) {
  if (part == nullptr) return 0;
  TSymbol* measured = part->ByRef && part->BaseType != nullptr ? part->BaseType : part;
  const uint8_t code = c.SettleLiteralType(measured);
  const int32_t size = measured->Size;
  if (code != tcArray) return size;
  return size > 0 ? size - 1 : -1;
}

// The room of a concatenation temporary whose parts and destination are
// open strings (by-reference strings of no declared size), whose lengths no
// routine can know: 255 characters and the terminating zero.
constexpr int32_t kOpenJoinRoom = 256;

// The room a concatenation temporary needs: the characters of its parts and
// the terminating zero; with a part of unknown length all that the
// destination (`destination` bytes, 0 when not known) can take, and with
// neither known the room of an open join.
int32_t PartsLength(TPascalCompiler& c, const TSymbolList& parts, int64_t destination) {
  // The count starts at 1 for the terminating zero. A string of Size 11 and a char give 1 + 10 + 1
  // = 12. If a part has no known length, a destination of 81 bytes raises that to 81, and with no
  // destination it becomes 256. The result may exceed the destination; the callers cut it down.
  int32_t length = 1;
  bool unknown = false;
  for (TSymbol* part : parts) {
    const int32_t n = PartLength(c, part);
    if (n < 0) unknown = true;
    else length += n;
  }
  if (unknown && destination > length) length = static_cast<int32_t>(destination);
  if (unknown && destination <= 0 && length < kOpenJoinRoom) length = kOpenJoinRoom;
  return length;
}
}  // namespace

// Each routine has one area that its concatenation temporaries share, found again by name among
// the routine's locals. It starts with one byte and grows as temporaries are placed in it.
// Creating it sets AddStringsOffset back to 0, so the first temporary lies at its start.
TSymbol* TPascalCompiler::ConcatenationArea() {
  const std::string routine = CurrentRoutine != nullptr ? CurrentRoutine->Name : std::string();
  const std::string name = "???addstrings_temp_" + routine;
  TSymbol* holder = RoutineOf(CurrentRoutine);
  if (holder != nullptr && holder->Routine && holder->Routine->Locals)
    for (TSymbol* local : *holder->Routine->Locals)
      if (local != nullptr && local->Name == name) return local;
  TSymbol* area = NewPoolSymbol();
  area->Name = name;
  area->AsmName = "_" + name;
  area->ArrayBounds = std::make_unique<TArrayContent>(0, 0);
  area->BaseType = TypeChar;
  area->SetKind(skVariable);
  area->StorageClass = scLocal;
  area->Linkage = lkLocal;
  area->Space = spData;
  area->Referenced = true;
  // The marker in FirstRecord tells concatenation storage from other arrays.
  // NewConcatenationTemporary and CheckTypeCompatibility test it on the temporaries, which carry
  // the same mark.
  area->FirstRecord = kConcatenationMarker;
  SettleLiteralType(area);
  if (holder != nullptr && holder->Routine) {
    if (!holder->Routine->Locals) holder->Routine->Locals = std::make_shared<TSymbolList>();
    holder->Routine->Locals->push_back(area);
  }
  AddStringsOffset = 0;
  return area;
}

// The end is exclusive: an end of 12 sets the upper bound to 11 and Size to 12. A smaller end
// changes nothing, so the area keeps the largest extent asked for.
void TPascalCompiler::GrowConcatenationArea(TSymbol* area, int32_t end) {
  if (area->ArrayBounds && area->ArrayBounds->Count < end) {
    area->ArrayBounds->SetHigh(end - 1);
    area->Size = end;
  }
}

// Places a temporary for left + right at the next unused offset of the routine's area. Its length
// follows from the parts and is cut to the destination when that is smaller. The parts and the
// destination stay stored in the symbol, since AppendConcatenationPart measures them again for
// each further part.
TSymbol* TPascalCompiler::NewConcatenationTemporary(TSymbol* left, TSymbol* right,
                                                    TSymbol* target) {
  TSymbol* area = ConcatenationArea();
  const std::string routine = CurrentRoutine != nullptr ? CurrentRoutine->Name : std::string();
  TSymbol* temp = NewPoolSymbol();
  temp->Name = "???addstrings_temp_" + routine + "_" + std::to_string(AddStringsCount++);
  temp->AsmName = temp->Name;
  temp->SourceFile = MessageFileName;
  temp->Line = CurrentLine();
  temp->Column = CurrentColumn();
  // A string passed by reference is as long as its type, not as its address;
  // a concatenation inside a part of another one is bounded by where the
  // other one goes.
  const TSymbol* measured = target != nullptr && target->ByRef && target->BaseType != nullptr ? target->BaseType : target;
  int32_t destination = measured != nullptr ? measured->Size : 0;
  // When the target is itself a concatenation temporary, its IntValue holds the bound it was made
  // with, which is passed on here. Its own Size would be too tight, as that temporary may still
  // grow.
  if (target != nullptr && target->FirstRecord == kConcatenationMarker)
    destination = static_cast<int32_t>(target->IntValue());
  int32_t length = PartsLength(*this, TSymbolList{left, right}, destination);
  // Parts that need 12 bytes in a destination of 8 give a temporary of 8. StringSizeWarned keeps
  // the hint from being repeated for the same text.
  if (destination > 0 && destination < length) {
    if (!StringSizeWarned) HintUnlessQuiet(19, CurrentPosition());
    StringSizeWarned = 1;
    length = destination;
  }
  if (length < 1) length = 1;
  temp->ArrayBounds = std::make_unique<TArrayContent>(0, length - 1);
  temp->BaseType = TypeChar;
  temp->SetKind(skVariable);
  temp->StorageClass = scLocal;
  temp->Linkage = lkLocal;
  temp->FirstRecord = kConcatenationMarker;
  temp->Elements = std::make_unique<TSymbolList>(TSymbolList{left, right});
  temp->SetIntValue(destination);
  temp->Owner = area;
  // The temporary takes the offset first and AddStringsOffset then moves past it, so the next one
  // starts behind it and the area is grown to that same end.
  temp->Offset = AddStringsOffset;
  AddStringsOffset += length;
  GrowConcatenationArea(area, AddStringsOffset);
  SettleLiteralType(temp);
  return temp;
}

// Gives the symbol for the last byte of a temporary, created on first use and kept in
// Concatenations. A temporary at Offset 12 with Size 8 has its end at 19; a Size of 0 is treated
// as 1.
TSymbol* TPascalCompiler::ConcatenationEnd(TSymbol* temp) {
  TConcatenationState& state = Concatenations[temp];
  if (state.End == nullptr) {
    TSymbol* end = NewPoolSymbol();
    end->CopyTypeFrom(*TypeChar);
    end->SetKind(skVariable);
    end->StorageClass = temp->StorageClass;
    end->Linkage = temp->Linkage;
    end->Space = temp->Space;
    end->Owner = temp->Owner;
    end->Name = temp->Name + "_end";
    end->AsmName = end->Name;
    SettleLiteralType(end);
    state.End = end;
  }
  // Worked out again on each call and written into the same symbol. Code that already refers to
  // the end therefore follows when the temporary grows, which a new symbol would not allow.
  state.End->Offset = temp->Offset + std::max(temp->Size, 1) - 1;
  return state.End;
}

// Adds one more part to a temporary and recomputes its length from the whole list. If 12 bytes
// were enough so far, a further string of Size 6 brings 5 characters and the length becomes 17, or
// less if the destination is smaller. The temporary keeps its offset and does not shrink.
void TPascalCompiler::AppendConcatenationPart(TSymbol* temp, TSymbol* right) {
  if (!temp->Elements) temp->Elements = std::make_unique<TSymbolList>();
  temp->Elements->push_back(right);
  const int64_t destination = temp->IntValue();
  int32_t length = PartsLength(*this, *temp->Elements, destination);
  if (destination > 0 && destination < length) {
    if (!StringSizeWarned) HintUnlessQuiet(19, CurrentPosition());
    StringSizeWarned = 1;
    length = static_cast<int32_t>(destination);
  }
  if (temp->ArrayBounds && temp->ArrayBounds->Count < length) {
    temp->ArrayBounds->SetHigh(length - 1);
    temp->Size = length;
    if (temp->Owner != nullptr) GrowConcatenationArea(temp->Owner, temp->Offset + length);
    // A temporary made later in the routine starts past the grown one.
    AddStringsOffset = std::max(AddStringsOffset, temp->Offset + length);
    // The end loaded at the first part moves with the temporary.
    auto known = Concatenations.find(temp);
    if (known != Concatenations.end() && known->second.End != nullptr) ConcatenationEnd(temp);
  }
}

// ---------------------------------------------------------------------------
// Assembly lines

void TPascalCompiler::SplitAsmLine(const std::string& line, std::string& mnemonic,
                                   std::vector<std::string>& operands, int32_t n) {
  // Splits a line into its mnemonic and n + 1 operands. "ldi r24, 5" with n = 1 gives "ldi", "r24"
  // and "5", as blanks inside the operand part are dropped. Missing operands stay empty and those
  // past n + 1 are ignored. An empty line leaves the output arguments as they were.
  if (line.empty()) return;
  try {
    mnemonic.clear();
    // Sized before the split, so that the caller can index all n + 1 operands even when the line
    // has none. A negative n still gives one.
    operands.assign(static_cast<size_t>(std::max(n, 0) + 1), std::string());
    size_t separator = line.find_first_of(" \t");
    if (separator == std::string::npos) {
      mnemonic = line;
      return;
    }
    mnemonic = line.substr(0, separator);
    std::string rest = line.substr(separator, 255);
    std::string text;
    for (char c : rest)
      if (c != ' ' && c != '\t') text += c;
    size_t start = 0;
    for (int32_t k = 0; k <= n; ++k) {
      size_t comma = text.find(',', start);
      operands[static_cast<size_t>(k)] =
          text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------
// Compatibility and assignment

// The symbol that carries a routine's own signature. A designator of a
// routine type refers to the type by name; the chain then runs on through
// the type name to the routine type's declaration, which holds the result
// type and the parameters.
static TSymbol* SignatureHolder(TSymbol* routine) {
  TSymbol* holder = RoutineOf(routine);
  if (holder == nullptr) return nullptr;
  // The last symbol in the chain that has routine content wins, and the step limit ends a chain
  // that loops.
  int steps = 0;
  for (TSymbol* t = holder->BaseType; t != nullptr && t->TypeCode == tcRoutine && steps < 64;
       t = t->BaseType, ++steps)
    if (t->Routine) holder = t;
  return holder;
}

std::vector<int32_t> TPascalCompiler::SignatureValues(TSymbol* routine) {
  TSymbol* holder = SignatureHolder(routine);
  const TSymbolList* params =
      holder != nullptr && holder->Routine && holder->Routine->Params ? holder->Routine->Params.get()
                                                                     : nullptr;
  const size_t count = params != nullptr ? params->size() : 0;
  std::vector<int32_t> values(count + 1, 0);
  TSymbol* resultType = holder != nullptr ? holder->BaseType : nullptr;
  const uint8_t rc = resultType != nullptr ? SettleLiteralType(resultType) : tcVoid;
  // A routine without a result is written as -1, which keeps it apart from the type indexes.
  values[0] = rc == tcVoid ? -1 : TypeIndexOf(rc);
  for (size_t k = 0; k + 1 < count; ++k) {
    TSymbol* p = (*params)[k];
    int32_t v = TypeIndexOf(SettleLiteralType(p));
    // The ways of passing are folded into the number as fixed amounts: a parameter with type index
    // 3 gives 53 by reference, 103 in the spRx space and 153 with both.
    if (p->Space == spRx) v += 100;
    if (p->ByRef) v += 50;
    values[k + 1] = v;
  }
  values[count] = holder != nullptr && holder->Routine ? holder->Routine->FrameSpace : 0;
  return values;
}

// Joins the signature values with a "0" in front of each, so the values -1 and 0 become "0-100".
std::string TPascalCompiler::CallSignatureText(TSymbol* routine) {
  std::string text;
  for (int32_t v : SignatureValues(routine)) text += "0" + std::to_string(v);
  return text;
}

// The signature values are compared first as a quick rejection. After that the parameters are
// compared pair by pair with TypesEqual, which sees differences that the numbers do not hold. A
// routine without a parameter list counts as having an empty one.
bool TPascalCompiler::SameRoutineSignature(TSymbol* a, TSymbol* b) {
  if (SignatureValues(a) != SignatureValues(b)) return false;
  TSymbol* ha = SignatureHolder(a);
  TSymbol* hb = SignatureHolder(b);
  const TSymbolList empty;
  const TSymbolList& pa = ha != nullptr && ha->Routine && ha->Routine->Params ? *ha->Routine->Params : empty;
  const TSymbolList& pb = hb != nullptr && hb->Routine && hb->Routine->Params ? *hb->Routine->Params : empty;
  if (pa.size() != pb.size()) return false;
  for (size_t k = 0; k < pa.size(); ++k)
    if (!TypesEqual(pa[k], pb[k])) return false;
  // The frame-space byte takes the result's place in the signature values
  // of a routine without parameters: compare the results themselves.
  auto resultIndex = [&](TSymbol* holder) {
    TSymbol* type = holder != nullptr ? holder->BaseType : nullptr;
    const uint8_t code = type != nullptr ? SettleLiteralType(type) : tcVoid;
    return code == tcVoid ? -1 : TypeIndexOf(code);
  };
  return resultIndex(ha) == resultIndex(hb);
}

// Returns 0 for a match and 1 for a difference. Two structures match when their sizes and member
// counts are equal; the names and types of the members are not looked at. A null side counts as a
// difference.
int32_t TPascalCompiler::StructuresDiffer(TSymbol* a, TSymbol* b) {
  if (a == nullptr || b == nullptr) return 1;
  SettleLiteralType(a);
  SettleLiteralType(b);
  if (a->Size != b->Size) return 1;
  TSymbolList* ma = MemberList(a);
  TSymbolList* mb = MemberList(b);
  const size_t ca = ma != nullptr ? ma->size() : 0;
  const size_t cb = mb != nullptr ? mb->size() : 0;
  return ca != cb ? 1 : 0;
}

// Returns 0 for matching elements, otherwise a weight that tells what differed. Each level of
// nested array multiplies by 50 and differing records give 30, so arrays of arrays of differing
// records give 50 * 30 = 1500. Two arrays without an element type count as equal.
int32_t TPascalCompiler::ArrayElementsDiffer(TSymbol* a, TSymbol* b) {
  TSymbol* ea = ElementTypeOf(a);
  TSymbol* eb = ElementTypeOf(b);
  if (ea == nullptr || eb == nullptr) return ea == eb ? 0 : 1;
  const uint8_t ca = SettleLiteralType(ea), cb = SettleLiteralType(eb);
  if (ca != cb) return 1;
  switch (ca) {
    case tcPointer: return ComparePointerKinds(ea, eb);
    case tcArray: return 50 * ArrayElementsDiffer(ea, eb);
    case tcRecord:
    case tcUnion: return 30 * StructuresDiffer(ea, eb);
    case tcRoutine: return SameRoutineSignature(ea, eb) ? 0 : 20;
    default: return 0;
  }
}

// Decides whether a source can be stored in a target, dispatching on the target's type. True may
// come with hints. False may come with or without an error message, which is why Assign compares
// ErrorCount before and after the call. An exception on the way counts as incompatible.
bool TPascalCompiler::CheckTypeCompatibility(TSymbol* source, TSymbol* target) {
  try {
    // Both sides are judged by what they stand for: a reference by the type it refers to, and a
    // pointer by its type declaration. The original symbols are still needed below for ByRef, for
    // names and for constant values.
    auto effective = [&](TSymbol* s) -> TSymbol* {
      if (s == nullptr) return nullptr;
      if (s->ByRef && s->BaseType != nullptr) s = s->BaseType;
      if (SettleLiteralType(s) == tcPointer) {
        if (TSymbol* decl = TypeDeclarationOf(s)) s = decl;
      }
      SettleLiteralType(s);
      return s;
    };
    TSymbol* T = effective(target);
    TSymbol* S = effective(source);
    if (T == nullptr || S == nullptr) return false;
    const uint8_t tc = T->TypeCode, sc = S->TypeCode;
    const bool passing = CallDepth > 0;
    const TSourcePosition pos = CurrentPosition();

    // 1. Floating targets.
    if (IsFloatingCode(tc)) return !(sc == tcArray || sc == tcRecord || sc == tcString);

    // 2. Pointers.
    if (tc == tcPointer) {
      if (sc == tcPointer) {
        // A negative result means pointers that can be stored but deserve a hint, and 0 a match. A
        // result of 20 marks routine headings that differ, other values above 4 are different
        // target types, and 1 to 4 are left to the test of pointer kinds below.
        const int32_t c = ComparePointerKinds(target, source);
        if (c < 0) {
          TSymbol* td = TypeDeclarationOf(target);
          TSymbol* sd = TypeDeclarationOf(source);
          const bool charToByte = sd != nullptr && sd->BaseType != nullptr &&
                                  SettleLiteralType(sd->BaseType) == tcChar && td != nullptr &&
                                  td->BaseType != nullptr &&
                                  SettleLiteralType(td->BaseType) == tcByte;
          if (!passing && !charToByte) HintUnlessQuiet(18, pos);
          return true;
        }
        if (c == 0) return true;
        if (c == 20) {
          Error(ceGeneral, pos,
                "Incompatible function pointers (function prototypes do not match): " +
                    NameInMessage(target) + " vs " + NameInMessage(source));
          return false;
        }
        if (c > 4) {
          Error(ceExpected, pos, PointerText(target, false), PointerText(source, false));
          return false;
        }
        const int tk = PointerKind(target), sk = PointerKind(source);
        if (tk == pkFarCode && (sk == 3 || sk == pkNearCode)) return true;
        Error(ceExpected, pos, PointerText(target, true), PointerText(source, true));
        return false;
      }
      if (IsIntegralOrCharCode(sc)) {
        // The constant 0 fits a pointer without comment. While an argument is passed no hint is
        // given here, because Assign gives the same one in its own step for value parameters.
        if (!passing && !(IsKnownConstant(source) && SymbolIntValue(source) == 0))
          HintUnlessQuiet(12, pos);
        return true;
      }
      return false;
    }

    // 3. Arrays.
    if (tc == tcArray) {
      TSymbol* te = ElementTypeOf(T);
      if (sc == tcArray) {
        TSymbol* se = ElementTypeOf(S);
        if (te == nullptr || se == nullptr) return false;
        const uint8_t tec = SettleLiteralType(te), sec = SettleLiteralType(se);
        bool compatible;
        // Simple and pointer elements must have the same type code, except that chars may go into
        // bytes. Other elements are checked by a recursive call, with the source still first.
        if (IsSimpleCode(tec) || tec == tcPointer)
          compatible = tec == sec || (sec == tcChar && tec == tcByte);
        else
          compatible = CheckTypeCompatibility(se, te);
        if (!compatible) {
          Error(27, pos, "array of " + TypeNameOf(se), "array of " + TypeNameOf(te));
          return false;
        }
        const int32_t tn = ElementCountOf(T), sn = ElementCountOf(S);
        const bool concatenation = source->FirstRecord == kConcatenationMarker;
        if (!(tec == tcChar && sec == tcChar)) {
          // Arrays of different length are accepted and reported as hints. For plain arrays of 5
          // elements stored in 3, the first hint names both counts and the second says that 3
          // elements are copied.
          if (tn < sn) {
            if (!target->ByRef || (!passing && sec != tcChar)) {
              HintUnlessQuiet(16, pos, std::to_string(sn), std::to_string(tn));
              HintUnlessQuiet(20, pos, std::to_string(tn) + " elements copied");
            }
          } else if (tn > sn && target->ByRef && passing) {
            HintUnlessQuiet(16, pos, std::to_string(sn), std::to_string(tn));
          }
          return true;
        }
        if (tn >= sn) {
          // For strings the counts in the message leave out the terminating zero, so an array of
          // 11 chars is reported as 10.
          if (tn > sn && target->ByRef && passing && !concatenation)
            HintUnlessQuiet(16, pos, std::to_string(sn - 1), std::to_string(tn - 1));
          return true;
        }
        // A concatenation was measured against its destination when its temporary was made, and
        // the hint about cut text was given there, so it is not repeated.
        if (concatenation) return true;
        if (target->ByRef && tn == 0) {
          if (!passing && !StringSizeWarned) {
            HintUnlessQuiet(19, pos);
            StringSizeWarned = 1;
          }
        } else if (!target->ByRef || !passing) {
          HintUnlessQuiet(16, pos, std::to_string(sn - 1), std::to_string(tn - 1));
        }
        return true;
      }
      // A pointer can serve as a by-reference array because what is passed is an address in either
      // case. Its target must have the element type of the array, or be char where the elements
      // are bytes.
      if (sc == tcPointer && target->ByRef) {
        TSymbol* pointed = S->BaseType;
        const uint8_t pc = pointed != nullptr ? SettleLiteralType(pointed) : 0;
        const uint8_t tec = te != nullptr ? SettleLiteralType(te) : 0;
        if (pointed != nullptr && (tec == pc || (tec == tcByte && pc == tcChar))) return true;
        Error(ceExpected, pos, "pointer to " + TypeNameOf(te) + " (" + NameInMessage(target) + ")",
              PointerText(source, false));
        return false;
      }
      return false;
    }

    // 4. Records.
    if (tc == tcRecord) return sc == tcRecord && S->Size == T->Size;

    // 5. Simple types, bits and void.
    if (sc == tcPointer || sc == tcRoutine) {
      if (IsIntegralOrCharCode(tc)) {
        HintUnlessQuiet(18, pos);
        return true;
      }
      return false;
    }
    if (target->ByRef && !IsSimpleCode(sc)) return true;
    if (!IsSimpleCode(sc)) return false;
    if (source->Kind != skConstant && source->Kind != skLiteral) return true;

    // The range of a constant.
    if (IsFloatingCode(sc) || platform::AnsiSameText(source->Name, "TRUE")) return true;
    // From here on the value decides: each band lists the type codes that can hold it. For 200 the
    // band 128 to 255 applies, which accepts code 5 but not code 4; -1 is accepted by 4, 5 and 6.
    // Values above 4294967295 or below -2147483648 fit none.
    const int64_t v = SymbolIntValue(source);
    auto in = [tc](std::initializer_list<uint8_t> codes) {
      return std::find(codes.begin(), codes.end(), tc) != codes.end();
    };
    bool fits;
    if (v >= 2147483648LL && v <= 4294967295LL) fits = in({3});
    else if (v >= 65536 && v <= 2147483647LL) fits = in({3, 6});
    else if (v >= 32768 && v <= 65535) fits = in({2, 3, 6});
    else if (v >= 256 && v <= 32767) fits = in({2, 3, 5, 6});
    else if (v >= 128 && v <= 255) fits = in({1, 2, 3, 5, 6, 20, 21});
    else if (v >= 0 && v <= 127) fits = in({1, 2, 3, 4, 5, 6, 20, 21}) || (in({18, 19}) && v <= 1);
    else if (v >= -128 && v <= -1) fits = in({4, 5, 6});
    else if (v >= -32768 && v <= -129) fits = in({5, 6});
    else if (v >= -2147483648LL && v < -32768) fits = in({6});
    else fits = false;
    if (!fits) {
      Error(ceOutOfRange, pos, NameInMessage(source) + "\" to \"" + TypeNameOf(T));
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Tries to convert without emitting code. A result of 0 means the target now stands for the
// converted value, as a literal or as another name for the source's storage. A result of 1 means
// the caller has to emit the conversion itself, as ConvertOrAssign and Assign do.
int32_t TPascalCompiler::ConvertStatically(TSymbol* target, TSymbol* source) {
  const uint8_t tc = SettleLiteralType(target);
  const uint8_t sc = SettleLiteralType(source);
  const bool addressLiteral =
      source->Kind == skLiteral && sc == tcPointer && source->BaseType != nullptr;
  const bool convertible =
      (IsKnownConstant(source) && (IsNumericCode(sc) || sc == tcChar) &&
       (IsNumericCode(tc) || tc == tcChar)) ||
      (addressLiteral && tc == tcPointer);
  if (!convertible) {
    TSymbol* owner = OutermostOwner(source);
    // Code is needed when the source is a simple constant's part, lies behind a reference or
    // pointer, is smaller than the target, or belongs to another family of types. What remains is
    // the same family at equal or smaller size, where the target can read the source's own bytes.
    const bool needsCode =
        (owner != nullptr && owner->IsConstant() && IsSimpleCode(SettleLiteralType(owner))) ||
        source->ByRef || source->Referent != nullptr || source->Size < target->Size ||
        !((IsFloatingCode(tc) && IsFloatingCode(sc)) ||
          (IsIntegralOrCharCode(tc) && IsIntegralOrCharCode(sc)));
    if (needsCode) return 1;
    target->StorageClass = scNone;
    // The target becomes a second name for the source's storage. Narrowing a 4-byte integer
    // variable to 2 bytes keeps its offset and just reads fewer bytes. Since nothing is copied, a
    // later store into the source shows in the target too.
    target->Owner = RootStorageOf(source);
    target->Offset = source->Offset;
    target->AsmName = source->AsmName;
    target->Name = source->Name;
    target->Linkage = source->Linkage;
    target->Index = source->Index;
    target->Space = source->Space;
    target->Kind = source->Kind == skUnsettled ? skVariable : source->Kind;
    return 0;
  }
  target->SetKind(skLiteral);
  target->StorageClass = scNone;
  if (addressLiteral) {
    target->IsTypeDecl = true;
    // The pointed-to object is described by a copy, so that the name, offset and storage class can
    // be changed without touching the symbol the source still uses. When the source points at a
    // part, the copy is tied to the object that owns it.
    TSymbol* copy = NewPoolSymbol();
    copy->Assign(*source->BaseType);
    TSymbol* object = source->BaseType->Owner != nullptr ? source->BaseType->Owner : source->BaseType;
    copy->AsmName = object->AsmName;
    copy->Offset = object->Offset;
    copy->Linkage = object->Linkage;
    copy->Owner = object;
    if (object->Kind == skFunction) copy->Index = object->Index;
    if (copy->StorageClass == scLocal) copy->AccessWidth = 10000001;
    copy->StorageClass = scGlobal;
    target->BaseType = copy;
    target->Name = source->Name;
    target->AsmName = source->AsmName;
    return 0;
  }
  TSymbol* value = source;
  // Crossing between the families changes the bytes, so a new literal is built first. A fraction
  // is cut towards zero, so -2.7 becomes -2; an integer becomes a float of 8 or 4 bytes, as the
  // target needs.
  if (IsFloatingCode(sc) && !IsFloatingCode(tc)) {
    value = NewIntLiteral(static_cast<int64_t>(std::trunc(SymbolFloatValue(source))));
  } else if (!IsFloatingCode(sc) && IsFloatingCode(tc)) {
    value = NewFloatLiteral(*SymbolPool, target->Size == 8 ? 8 : 4,
                            static_cast<double>(SymbolIntValue(source)));
  }
  // Keeps as many bytes as the target has. The value 300 is 0x012C, so an unsigned target of one
  // byte holds 0x2C, which is 44. In a signed byte 200 is 0xC8; its top bit is set, the upper
  // bytes are filled with 0xFF and the value becomes -56.
  const int32_t size = std::clamp(target->Size, 0, 8);
  std::array<uint8_t, 8> bytes{};
  std::memcpy(bytes.data(), value->Value.data(), static_cast<size_t>(size));
  if (IsSignedTypeCode(tc) && size > 0 && size < 8 && (bytes[size - 1] & 0x80) != 0)
    for (int32_t k = size; k < 8; ++k) bytes[k] = 0xFF;
  target->Value = bytes;
  if (IsFloatingCode(tc)) {
    char text[32];
    // The name shows at most six significant digits, which is what %g gives by default. The exact
    // value remains in Value, so the name must not be read back as the number.
    std::snprintf(text, sizeof text, "%g", ReadFloatConstant(target));
    target->Name = text;
  } else {
    target->Name = std::to_string(target->IntValue());
  }
  target->AsmName = target->Name;
  // A base type carried over from the target's declaration is dropped, and the attributes come
  // from a built-in type chosen by type code. Codes without a case keep the attributes they had.
  if (target->BaseType != nullptr) {
    target->BaseType = nullptr;
    TSymbol* builtin = nullptr;
    switch (tc) {
      case tcByte: builtin = TypeChar; break;
      case tcWord: builtin = TypeWord; break;
      case tcLongWord: builtin = TypeDWord; break;
      case tcShort: builtin = TypeShort; break;
      case tcInteger: builtin = TypeInteger; break;
      case tcLongInt: builtin = TypeLongInt; break;
      case tcFloat:
      case tcDouble: builtin = TypeReal; break;
      default: break;
    }
    if (builtin != nullptr) {
      target->OperandClass = builtin->OperandClass;
      target->Signedness = builtin->Signedness;
      target->Qualifier = builtin->Qualifier;
      target->Distance = builtin->Distance;
      target->Space = builtin->Space;
      target->Linkage = builtin->Linkage;
    }
  }
  return 0;
}

// Returns the target in both cases, whether it was turned into a constant or a view or was filled
// by emitted code. Errors met by Assign show in the messages, not in the result.
TSymbol* TPascalCompiler::ConvertOrAssign(TSymbol* target, TSymbol* source) {
  if (ConvertStatically(target, source) == 1) Assign(target, source);
  return target;
}

// Stores a source in a target, or passes it as an argument when CallDepth is above 0. Checks come
// first, then simple values are loaded and converted, and then one of three paths emits the copy:
// plain assignment, value argument or address argument. Most faults are reported without stopping,
// so one statement can give several messages.
int32_t TPascalCompiler::Assign(TSymbol* target, TSymbol* source) {
  if (target == nullptr || source == nullptr) return 0;
  const TSourcePosition pos = CurrentPosition();
  const bool passing = CallDepth > 0;
  SettleLiteralType(target);
  uint8_t sc = SettleLiteralType(source);

  // 1. The target must take a value.
  if (!target->Assignable && !(passing && target->StorageClass == scParameter))
    Error(25, pos);
  // The variable of a running for loop may be written just by the loop's own initialization,
  // during which InForInit is set.
  if (Listed(ForVariables, target) && !InForInit) Error(49, pos);

  // 2. By-reference targets.
  TSymbol* targetType = target->ByRef && target->BaseType != nullptr ? target->BaseType : target;
  const uint8_t tc = SettleLiteralType(targetType);
  if (target->ByRef) {
    const bool charByte = (tc == tcChar && sc == tcByte) || (tc == tcByte && sc == tcChar);
    if (passing && tc != sc && !charByte && sc != tcPointer) HintUnlessQuiet(18, pos);
    // A constant cannot be passed by reference, since the routine could write to it; one reached
    // through a pointer to const counts too. Literal text is exempt because it is copied into a
    // buffer further down.
    const bool constantSource =
        source->Kind == skConstant ||
        (source->Referent != nullptr && PointsToConst(source->Referent));
    const bool literalText = source->Kind == skLiteral && (sc == tcArray || sc == tcString);
    if (constantSource && passing && !literalText) {
      Error(27, pos, "constant", SymbolKindName(target->Kind) + " by reference");
      return 1;
    }
  }

  // 3. Simple values; conversions between floating and integer values.
  if (IsSimpleCode(tc) && IsSimpleCode(sc) && !(target->ByRef && passing)) {
    // The source must be a loaded value before its type is compared, as the conversion works on
    // values. By-reference arguments skip this block because they need the address of the source.
    source = LoadIndirect(source);
    if (IsFloatingCode(tc) != IsFloatingCode(sc)) {
      TSymbol* converted = NewTemp();
      converted->CopyTypeFrom(*targetType);
      converted->ByRef = false;
      converted->StorageClass = scTemporary;
      converted->SetKind(skVariable);
      // Constants are converted during compilation and need no instruction. For other sources a
      // cast instruction fills the temporary, and a hint names both types.
      if (ConvertStatically(converted, source) == 1) {
        // A floating value reaches a char, bit or boolean target as a
        // byte, which is then stored as any byte is.
        if (!IsFloatingCode(tc) && !IsIntegralCode(tc)) {
          converted = NewTemp();
          converted->OperandClass = ocByte;
          converted->Signedness = sgUnsigned;
          SettleLiteralType(converted);
        }
        PushFrame(*Frames, 18);
        Machine->EmitTypeCast(converted, IntegerForFloatConversion(source));
        HintUnlessQuiet(9, pos, TypeNameOf(source), TypeNameOf(targetType));
      }
      // The source and its type code are replaced together: the steps below use both and would
      // otherwise judge the converted value by its old type.
      source = converted;
      sc = SettleLiteralType(source);
    }
  }

  // 4. Compatibility; the store is emitted all the same.
  // A source whose fault was reported already (a constant out of range, a
  // literal without type) gets no second message.
  const int32_t errorsBefore = ErrorCount;
  if (!CheckTypeCompatibility(source, target) && ErrorCount == errorsBefore && sc != tcNone) {
    if (IsComplexCode(tc) && IsSimpleCode(sc)) Error(27, pos, "simple type", "complex type");
    else if (IsComplexCode(sc) && IsSimpleCode(tc)) Error(27, pos, "complex type", "simple type");
    else Error(27, pos, TypeNameOf(source), TypeNameOf(targetType));
  }

  // 5. Plain assignments.
  if (!passing) {
    if (source->Kind == skLiteral && sc == tcArray && tc == tcArray) {
      if (target->ByRef) CopyStructureIndirect(target, source);
      else CopyStructure(target, source);
      return 0;
    }
    // A single character stored in a string is turned into a text literal of one character and
    // assigned again, so that it is stored as text and not as a bare byte.
    if (IsCharArray(targetType) && IsKnownConstant(source) && (sc == tcChar || sc == tcByte)) {
      std::string text(1, static_cast<char>(SymbolIntValue(source)));
      return Assign(target, NewStringLiteral(text)) + 1;
    }
    if (IsComplexCode(tc)) {
      EmitAssign(target, source);
      return 0;
    }
    // A plain store needs the flag at 0, but an enclosing argument may have set it. It is saved
    // and restored round the copy so that the outer setting survives.
    const uint8_t saved = Machine->NoIndirectExpansion;
    Machine->NoIndirectExpansion = 0;
    Machine->EmitCopy(target, source);
    Machine->NoIndirectExpansion = saved;
    return 0;
  }

  // 6. Arguments into value parameters, or from by-reference sources.
  if (source->ByRef || !target->ByRef) {
    if (sc == tcPointer && tc != tcPointer) {
      HintUnlessQuiet(9, pos, "pointer", "integral type");
    } else if (sc != tcPointer && tc == tcPointer) {
      // As in plain assignments, the constant 0 is accepted for a pointer without a hint.
      if (!(IsKnownConstant(source) && SymbolIntValue(source) == 0)) HintUnlessQuiet(12, pos);
    } else if (sc == tcPointer && tc == tcPointer) {
      TSymbol* sd = TypeDeclarationOf(source);
      TSymbol* td = TypeDeclarationOf(target);
      const uint8_t st = sd != nullptr && sd->BaseType ? SettleLiteralType(sd->BaseType) : 0;
      const uint8_t tt = td != nullptr && td->BaseType ? SettleLiteralType(td->BaseType) : 0;
      if (st != tt && !(st == tcChar && tt == tcByte)) HintUnlessQuiet(18, pos);
    }
    source = LoadIndirect(source);
    const uint8_t saved = Machine->NoIndirectExpansion;
    // The target can be by reference here just when the source is too. Setting the flag then lets
    // the reference itself be handed on, instead of the value it refers to.
    Machine->NoIndirectExpansion = target->ByRef ? 1 : saved;
    Machine->EmitCopy(target, source);
    Machine->NoIndirectExpansion = saved;
    return 0;
  }

  // 7. A plain source into a by-reference parameter: its address is passed.
  const uint8_t saved = Machine->NoIndirectExpansion;
  if (source->Kind == skLiteral) {
    // A literal number has no storage, so there is no address to pass. Text is the exception, as
    // it can be placed in a buffer.
    if (sc != tcArray && sc != tcString) {
      Error(39, pos);
      return 1;
    }
    // The routine receives the address of a local copy, so a write through the parameter reaches
    // the buffer and not the literal. The buffer has the literal's element count, with at least
    // one byte.
    TSymbol* buffer = NewLocalTextBuffer(ElementCountOf(source) > 0 ? ElementCountOf(source) : 1);
    buffer->SetVolatile(true);
    const int32_t depth = CallDepth;
    // Filling the buffer is an assignment of its own inside the argument. With CallDepth at 0 the
    // nested call takes the plain path and copies the text; otherwise it would treat the buffer as
    // a parameter. The depth must be restored before the address is passed.
    CallDepth = 0;
    Assign(buffer, source);
    CallDepth = depth;
    source = buffer;
    sc = SettleLiteralType(source);
  }
  Machine->NoIndirectExpansion = 1;
  // A pointer given for a by-reference array already holds the address wanted, so its value is
  // passed as it is; taking its address would pass the place of the pointer instead.
  if (sc == tcPointer && tc == tcArray) {
    Machine->EmitCopy(target, source);
  } else {
    // A source reached through a pointer has its address at hand in Referent. For others it is
    // taken with the target as the wanted type, and if that fails no copy is emitted.
    TSymbol* address = source->Referent != nullptr ? source->Referent : AddressOf(source, target, 1);
    if (address != nullptr) Machine->EmitCopy(target, address);
  }
  Machine->NoIndirectExpansion = saved;
  return 0;
}

}  // namespace qb
