// The type parser: a declaration's type with its pointer and array
// declarators.
#include "compiler/frontend/compiler.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

// The end of a chain of base types.
TSymbol* ChainEnd(TSymbol* s) {
  // The step limit ends the walk on a chain that loops back on itself; the symbol returned then
  // still has a base type. Null gives null.
  for (int steps = 0; s != nullptr && s->BaseType != nullptr && steps < kChainWalkLimit; ++steps)
    s = s->BaseType;
  return s;
}

}  // namespace

// Runs ParseTypeCore at top level and may rebind the caller's symbol: an array suffix puts a new
// array symbol in its place. A by-reference symbol stays where it is and gets a fresh inner symbol
// as its base, which carries the type. That path returns the inner symbol, or the array put in
// front of it, and not the type the core found.
TSymbol* TPascalCompiler::ParseType(TSymbol*& symbol, TSymbol* declared) {
  return Guarded<TSymbol*>("ParseType", nullptr, [&]() -> TSymbol* {
    if (symbol == nullptr) return nullptr;
    if (symbol->ByRef) {
      TSymbol* inner = NewPoolSymbol();
      inner->Name = symbol->Name;
      inner->SourceFile = symbol->SourceFile;
      symbol->BaseType = inner;
      TSymbol* t = inner;
      ParseTypeCore(t, declared, false, false, true);
      // An array declarator puts an array symbol in front of the element:
      // the parameter refers to the array.
      symbol->BaseType = t;
      SettleLiteralType(symbol);
      return t;
    }
    // The core takes symbol by reference, so the size check after it sees the whole array and not
    // just its element.
    TSymbol* result = ParseTypeCore(symbol, declared, false, false, true);
    CheckObjectSize(symbol);
    return result;
  });
}

// A variable or constant takes 65,535 bytes at most, whatever the sizes and
// dimensions that make it up.
void TPascalCompiler::CheckObjectSize(TSymbol* symbol) {
  // After an error the type may be half built, so its size is not judged. A pointer variable
  // leaves here too: the "^" branch of ParseTypeCore sets IsTypeDecl on the end of the chain,
  // which for a plain variable is the variable itself.
  if (symbol == nullptr || ErrorCount > 0 || symbol->IsTypeDecl) return;
  if (symbol->Kind != skVariable && symbol->Kind != skConstant) return;
  if (SizeOfType(symbol, SettleLiteralType(symbol)) >= 65536)
    Error(ceObjectTooLarge, MakePosition(symbol->Line, symbol->Column), symbol->Name);
}

// Expects the current token to be the one before the type, and stops on the last token of the
// type, looking ahead for "[" and "at". Each "^" recurses with pendingPointer set and topLevel
// false, so the array settling and the "at" target are left to the outermost call. Null means that
// no type could be built.
TSymbol* TPascalCompiler::ParseTypeCore(TSymbol*& symbol, TSymbol* declared, bool pendingPointer,
                                        bool pointerToConst, bool topLevel) {
  // Each "^" costs one recursion, so a long run of them must end at the nesting limit and not
  // exhaust the stack.
  TNestingLevel level(*this);
  if (!level.Entered()) return nullptr;
  NextToken();
  if (pendingPointer) {
    // Memory-space and distance keywords after "^" describe the target.
    for (;;) {
      const std::string& w = CurrentTokenText();
      if (w == "code") SetSpaceSpecifier(spCode, Specifiers.Group, false);
      else if (w == "data") SetSpaceSpecifier(spData, Specifiers.Group, false);
      else if (w == "rx") SetSpaceSpecifier(spRx, Specifiers.Group, false);
      else if (w == "sfr") SetSpaceSpecifier(spSfr, Specifiers.Group, false);
      else if (w == "io") SetSpaceSpecifier(spIo, Specifiers.Group, false);
      else if (w == "near") SetDistanceSpecifier(dsNear, Specifiers.Group);
      else if (w == "far") SetDistanceSpecifier(dsFar, Specifiers.Group);
      else if (w == "const") AddQualifier(qfConst, Specifiers);
      else if (w == "volatile") AddQualifier(qfVolatile, Specifiers);
      else break;
      NextToken();
    }
  }
  const TToken& token = Parser->CurrentToken();
  TSymbol* result = nullptr;

  if (token.LowText == "string") {
    // A dimension of -1 marks a string of open length, accepted only for a by-reference parameter
    // written without "[". It gives the bounds 0..-1.
    int64_t dimension = -1;
    if (Parser->LookaheadToken().LowText != "[" && ByRefParameterType) {
      dimension = -1;
    } else {
      NextToken();
      if (Expect("[")) return nullptr;
      if (Parser->LookaheadToken().LowText == "]") {
        Error(ceExpected, LookaheadPosition(), "string dimension", "]");
        return nullptr;
      }
      // Position and text are taken before ParseExpression moves on, so the message names the
      // token that stood where the dimension was expected.
      const TSourcePosition position = LookaheadPosition();
      const std::string found = Parser->LookaheadToken().Text;
      TSymbol* value = ParseExpression(nullptr);
      if (value == nullptr) {
        Error(ceExpected, position, "array dimension", found);
        return nullptr;
      }
      if (!IsKnownConstant(value)) {
        Error(ceExpected, CurrentPosition(), "constant", "complex expression");
        return nullptr;
      }
      dimension = SymbolIntValue(value);
      // Parsing goes on after this error so that the closing bracket is still consumed.
      if (dimension <= 0) Error(76, CurrentPosition());
      NextToken();
      Expect("]");
    }
    // The dimension itself is the upper bound: string[20] gets the bounds 0..20, which is 21
    // characters. Clamping comes before the narrowing cast, since a plain cast would turn
    // 4294967301 into 5.
    symbol->ArrayBounds = std::make_unique<TArrayContent>(
        0, static_cast<int32_t>(std::clamp<int64_t>(dimension, INT32_MIN, INT32_MAX)));
    TSymbol* element = NewPoolSymbol();
    element->OperandClass = ocChar;
    element->Signedness = sgUnsigned;
    symbol->BaseType = element;
    SettleLiteralType(element);
    result = TypeChar;
  } else if (token.LowText == "^") {
    // In a constant declared as a pointer, const describes what is pointed to. The declaration
    // becomes a plain variable, its own qualifier and space are cleared, and pointerToConst
    // carries the const down through any further "^" to the named type at the end.
    if (declared != nullptr && declared->Kind == skConstant) {
      declared->SetKind(skVariable);
      declared->Qualifier = qfNone;
      declared->Space = spDefault;
      Specifiers.Group.Qualifier = qfNone;
      Specifiers.Group.Space = spDefault;
      pointerToConst = true;
    }
    // The pointer is built on the last symbol of the chain, so types already linked in front of it
    // stay in place.
    TSymbol* last = ChainEnd(symbol);
    last->IsTypeDecl = true;
    last->OperandClass = Specifiers.Group.OperandClass;
    last->Space = Specifiers.Group.Space;
    if (pendingPointer) {
      // A pointer that is itself the target of a pointer ("^ const code far
      // ^T") keeps the qualifier and distance read after the outer "^":
      // the outer pointer's kind and its flash reads depend on them, and no
      // declaration applies them to this inner symbol later.
      last->Qualifier = Specifiers.Group.Qualifier;
      last->Distance = Specifiers.Group.Distance;
      if (Specifiers.Group.Qualifier == qfVolatile || Specifiers.Group.Qualifier == qfConstVolatile)
        last->SetVolatile(true);
    }
    TSymbol* target = NewPoolSymbol();
    last->BaseType = target;
    // The target's specifiers are its own; the declaration keeps those it
    // had before "^".
    const TSpecifiers outer = Specifiers;
    // Only the linkage passes to the target. Without the reset, a space or qualifier written for
    // the pointer would also be applied to the target.
    Specifiers.Reset();
    Specifiers.Group.Linkage = outer.Group.Linkage;
    TSymbol* t = target;
    result = ParseTypeCore(t, declared, true, pointerToConst, false);
    // Restored before the result is tested, so a failed target leaves the outer specifiers intact
    // as well. The operand class is cleared because it was already stored in the pointer symbol.
    Specifiers = outer;
    Specifiers.Group.OperandClass = ocUnset;
    if (result == nullptr) {
      // Error 37 is added only when nothing has been reported yet, so one bad target does not give
      // two messages.
      if (ErrorCount == 0) Error(37, CurrentPosition(), Parser->CurrentToken().MessageText());
      return nullptr;
    }
    const uint8_t targetCode = SettleLiteralType(target);
    if (targetCode == tcBit || targetCode == tcSBit)
      Error(65, CurrentPosition(), "Pointer reference", "bit");
    SettleLiteralType(symbol);
    return result;
  } else if (token.LowText == "sbit") {
    symbol->OperandClass = ocSBit;
    Specifiers.Group.OperandClass = ocSBit;
    // Without "at" the bit has no owner yet, and offset 0 with width 1 stands until one is given.
    // With "at", the symbol takes space, qualifier and distance from the target, while the
    // declaration's specifiers take them only where they are still at their defaults.
    if (Parser->LookaheadToken().LowText != "at") {
      symbol->Offset = 0;
      symbol->Owner = nullptr;
      Specifiers.BitWidth = 1;
    } else {
      TSymbol* target = ParseAtClause(true);
      Specifiers.AtTarget = target;
      if (target != nullptr) {
        symbol->Space = target->Space;
        symbol->Qualifier = target->Qualifier;
        symbol->Distance = target->Distance;
        if (Specifiers.Group.Space == spDefault) Specifiers.Group.Space = target->Space;
        if (Specifiers.Group.Qualifier == qfNone) Specifiers.Group.Qualifier = target->Qualifier;
        if (Specifiers.Group.Distance == dsDefault) Specifiers.Group.Distance = target->Distance;
      }
    }
    result = symbol;
  } else {
    // This is where a const moved past "^" lands: volatile becomes const volatile, anything else
    // becomes const. With ConstantsInCode the target is also placed in code space.
    if (pointerToConst) {
      Specifiers.Group.Qualifier =
          Specifiers.Group.Qualifier == qfVolatile ? qfConstVolatile : qfConst;
      if (ConstantsInCode) Specifiers.Group.Space = spCode;
    }
    const std::string typeName = token.Text;
    TSymbol* type = FindBuiltinType(typeName);
    if (type == nullptr) {
      Error(37, CurrentPosition(), token.MessageText());
      // Where unknown types are allowed and no implements part has been seen, a placeholder shaped
      // like the default type lets parsing continue. The error above stands either way.
      if (ImplementsSeen || !AllowUnknownTypes) return nullptr;
      type = NewPoolSymbol();
      type->SetKind(skType);
      type->Name = typeName;
      type->AsmName = "?fake_" + typeName;
      type->OperandClass = DefaultType()->OperandClass;
      type->Signedness = DefaultType()->Signedness;
    }
    // A type may not contain itself by value. The names are compared without regard to case, and a
    // by-reference symbol is exempt.
    if (InTypeDeclaration && platform::AnsiSameText(type->Name, TypeDeclName) &&
        declared != nullptr && !declared->ByRef && TypeDeclarationOf(declared) == nullptr) {
      Error(ceRecursiveType, CurrentPosition());
      return nullptr;
    }
    const bool builtin =
        std::find(BuiltinTypes.begin(), BuiltinTypes.end(), type) != BuiltinTypes.end();
    // A declared type is linked at the end of the chain and its space, distance and qualifiers are
    // merged into the specifiers. A builtin type is not linked: its class, signedness and bit
    // layout are copied into the specifiers, which ApplyDeclSpecifiers below puts on the symbol.
    if (!builtin && type->Kind == skType) {
      TSymbol* end = ChainEnd(symbol);
      end->OperandClass = ocNamedType;
      end->BaseType = type;
      if (type->Space != spDefault) SetSpaceSpecifier(type->Space, Specifiers.Group, true);
      if (type->Distance != dsDefault) SetDistanceSpecifier(type->Distance, Specifiers.Group);
      if (type->Qualifier == qfConst || type->Qualifier == qfConstVolatile) AddQualifier(qfConst, Specifiers);
      if (type->Qualifier == qfVolatile || type->Qualifier == qfConstVolatile)
        AddQualifier(qfVolatile, Specifiers);
    } else {
      Specifiers.Group.OperandClass = type->OperandClass;
      Specifiers.Group.Signedness = type->Signedness;
      Specifiers.BitPos = type->BitPos;
      Specifiers.BitWidth = type->BitWidth;
    }
    result = type;
    if (Parser->LookaheadToken().LowText == "[") {
      // The code must be settled first, because a named type can turn out to be a routine or a
      // bit, and neither can be an array element.
      const uint8_t code = SettleLiteralType(type);
      if (IsRoutineType(type) || code == tcRoutine) {
        Error(66, LookaheadPosition(), "functions");
      } else if (code == tcBit || code == tcSBit) {
        Error(66, LookaheadPosition(), "bits");
      } else {
        TSymbol* element = symbol;
        ApplyArrayDeclarator(symbol);
        // A changed symbol shows that the array was built; after a failed declarator it is still
        // the element and the result stays the named type.
        if (symbol != element) result = element;
      }
    }
    if (Parser->LookaheadToken().LowText == "at") {
      TSymbol* target = ParseAtClause(false);
      if (target != nullptr) {
        // The variable shares the target's storage, so it must be accessed the same way: space,
        // distance and volatile are taken over. A const target does not make the variable const.
        if (target->Space != spDefault) SetSpaceSpecifier(target->Space, Specifiers.Group, true);
        if (target->Distance != dsDefault) SetDistanceSpecifier(target->Distance, Specifiers.Group);
        if (target->Qualifier == qfVolatile || target->Qualifier == qfConstVolatile)
          AddQualifier(qfVolatile, Specifiers);
        Specifiers.AtTarget = target;
      }
    }
    ApplyDeclSpecifiers(symbol, Specifiers.Group, kNoRegisterHint, false);
    if (symbol->OperandClass == ocBit) {
      symbol->BitWidth = 1;
    }
  }

  if (result != nullptr) SettleLiteralType(result);
  if (topLevel) {
    if (ArrayTypeOf(symbol) != nullptr) SettleTypeChain(symbol);
    SettleLiteralType(symbol);
    ApplyAtTarget(symbol, Specifiers);
  } else {
    SettleLiteralType(symbol);
  }
  return result;
}

// Reads one bracket pair into symbol and recurses for the next, so [3][4] gives 0..2 on symbol and
// 0..3 on its base. Nothing is returned: callers see success by ArrayBounds being set.
void TPascalCompiler::ParseArrayDimensions(bool element, TSymbol* symbol) {
  (void)element;
  if (Parser->LookaheadToken().LowText != "[") return;
  TNestingLevel level(*this);
  if (!level.Entered()) return;
  NextToken();
  const int32_t errors = ErrorCount;
  if (Parser->LookaheadToken().LowText == "]") {
    Error(ceExpected, LookaheadPosition(), "array dimension", "]");
    NextToken();
    return;
  }
  auto bound = [&]() -> std::pair<bool, int64_t> {
    const TSourcePosition position = LookaheadPosition();
    const std::string found = Parser->LookaheadToken().Text;
    TSymbol* value = ParseExpression(nullptr);
    if (value == nullptr) {
      Error(ceExpected, position, "array dimension", found);
      return {false, 0};
    }
    if (!IsKnownConstant(value)) {
      Error(ceExpected, CurrentPosition(), "compile time known constant", NameInMessage(value));
      return {false, 0};
    }
    const uint8_t code = SettleLiteralType(value);
    if (!IsIntegralOrCharCode(code)) {
      Error(ceExpected, CurrentPosition(), "integral type", TypeCodeName(code));
      return {false, 0};
    }
    return {true, SymbolIntValue(value)};
  };
  auto first = bound();
  if (!first.first) return;
  int64_t low = 0;
  int64_t high = 0;
  // The range sign arrives as two separate "." tokens, so both are stepped over before the second
  // bound is read.
  if (Parser->LookaheadToken().LowText == "." && Parser->SecondLookaheadToken().LowText == ".") {
    NextToken();
    NextToken();
    auto second = bound();
    if (!second.first) return;
    low = first.second;
    high = second.second;
  } else {
    // A single number is a count: [10] means 0..9. [0] would give an upper bound of -1 and is
    // reported.
    high = first.second - 1;
    if (high < 0) Error(ceExpected, CurrentPosition(), "..", std::to_string(first.second));
  }
  NextToken();
  Expect("]");
  // The count taken at the start also catches errors reported inside the bounds or at the bracket,
  // so no bounds are stored for a faulty dimension.
  if (ErrorCount > errors) return;
  symbol->ArrayBounds = std::make_unique<TArrayContent>(
      static_cast<int32_t>(std::clamp<int64_t>(low, INT32_MIN, INT32_MAX)),
      static_cast<int32_t>(std::clamp<int64_t>(high, INT32_MIN, INT32_MAX)));
  if (Parser->LookaheadToken().LowText == "[") {
    TSymbol* inner = NewPoolSymbol();
    inner->Name = symbol->Name;
    symbol->BaseType = inner;
    ParseArrayDimensions(true, inner);
    // A failed inner dimension is unlinked, so the chain holds no level without bounds.
    if (!inner->ArrayBounds) symbol->BaseType = nullptr;
  }
}

// Turns the declared symbol into the element and puts a new array symbol in front: array, inner
// dimensions, element. On failure symbol is left untouched.
void TPascalCompiler::ApplyArrayDeclarator(TSymbol*& symbol) {
  if (Parser->LookaheadToken().LowText != "[") return;
  TSymbol* declared = symbol;
  TSymbol* array = NewPoolSymbol();
  array->Name = declared->Name;
  array->AsmName = declared->AsmName;
  array->SourceFile = declared->SourceFile;
  ParseArrayDimensions(false, array);
  if (!array->ArrayBounds) return;
  for (TSymbol* level = array->BaseType; level != nullptr; level = level->BaseType)
    if (level->Routine) Error(66, CurrentPosition(), "functions");
  array->Line = declared->Line;
  array->Column = declared->Column;
  array->ByRef = declared->ByRef;
  array->StorageClass = declared->StorageClass;
  array->Kind = declared->Kind;
  array->Assignable = declared->Assignable;
  array->Public = declared->Public;
  array->Linkage = declared->Linkage;
  array->Owner = declared->Owner;
  array->Address = declared->Address;
  // The array has taken over the declaration's role, so the element gives up its kind, storage
  // class and linkage and no longer counts as a variable of its own. Qualifier, distance and space
  // stay on both.
  declared->ByRef = false;
  declared->StorageClass = scNone;
  declared->Kind = skUnsettled;
  declared->Assignable = false;
  declared->Public = false;
  declared->Linkage = lkNone;
  array->Qualifier = declared->Qualifier;
  array->Distance = declared->Distance;
  array->Space = declared->Space;
  TSymbol* innermost = array;
  while (innermost->BaseType != nullptr) innermost = innermost->BaseType;
  innermost->BaseType = declared;
  // Character arrays get one element more in the last dimension, as strings do: char[10] becomes
  // 0..10, and char[3][10] keeps 0..2 outside. The test reads the class the builtin branch has
  // just put in the specifiers.
  if (Specifiers.Group.OperandClass == ocChar) innermost->ArrayBounds->SetHigh(innermost->ArrayBounds->High + 1);
  symbol = array;
}

}  // namespace qb
