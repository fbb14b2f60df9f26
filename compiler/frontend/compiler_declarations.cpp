// Declarations (labels, constants, variables, parameters, structures, type
// definitions, routine headings) with their "at" clauses and initialisers.
// The type parser is in compiler_types.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "compiler/frontend/compiler.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

// The address an "absolute" declaration gives a variable. An address no
// device has, up to 2^32 - 1, keeps at most 0x7FFF0000: the linker refuses
// it as it refuses every address outside the device (rather than the
// variable being placed as if it had none, as an address of 2^31 and more
// would be in a symbol's signed address), and every byte of a variable
// there, at most 64 KB long, still has an address that a signed 32-bit
// value holds.
constexpr int64_t kHighestAbsoluteAddress = std::numeric_limits<int32_t>::max() - 0xFFFF;

// Callers pass only values of 0 or more, having first dropped the -1 that ParseConstInteger
// returns on failure. So 0x1234 stays as it is, while 0x80000000 becomes 0x7FFF0000.
int32_t AbsoluteAddress(int64_t address) {
  // The minimum is taken in 64 bits, before the cast. Cast first, 0xFFFFFFFF would turn into -1,
  // and a negative Address reads as "no address" in the tests below.
  return static_cast<int32_t>(std::min(address, kHighestAbsoluteAddress));
}

// The specifier keywords allowed at each place of a declaration.
constexpr uint16_t kValueParameterSpecifiers = sbVolatile;
// Also the set for by-reference parameters, see ParseVariableDeclaration; parameters passed by
// value accept volatile alone.
constexpr uint16_t kLocalVariableSpecifiers =
    sbVolatile | sbData | sbIo | sbRx | sbSfr | sbNear | sbFar;
// Adds to the local set the three keywords that concern linkage and order of declaration:
// external, register and forward.
constexpr uint16_t kGlobalVariableSpecifiers = sbVolatile | sbData | sbIo | sbRx | sbSfr |
                                               sbExternal | sbRegister | sbForward | sbNear |
                                               sbFar;
// The data, io, rx and sfr spaces are left out: code is the one memory space that can be named for
// a constant here.
constexpr uint16_t kGlobalConstantSpecifiers =
    sbCode | sbVolatile | sbExternal | sbRegister | sbForward | sbNear | sbFar;
constexpr uint16_t kLocalConstantSpecifiers = sbVolatile | sbNear | sbFar;
constexpr uint16_t kMemberSpecifiers = sbConst | sbVolatile;
// Used twice: after the type of a plain type definition, and after "end structure".
constexpr uint16_t kTypeSpecifiers =
    sbConst | sbVolatile | sbCode | sbData | sbIo | sbRx | sbSfr | sbNear | sbFar;


// Tells whether a value must be converted before its bytes are stored: the declared type and the
// value's type can differ in this respect, and the raw bytes of an integer and of a float are not
// interchangeable.
bool IsFloatTypeCode(uint8_t code) { return code == tcFloat || code == tcDouble; }


// Byte, word, ..., double, char or boolean: a type whose constants are plain
// values rather than element lists.
bool IsPlainValueCode(uint8_t code) {
  // The range test relies on the codes from tcByte to tcDouble being contiguous in the
  // enumeration, with nothing but plain numeric types between them. A code inserted there is taken
  // for a plain value.
  return (code >= tcByte && code <= tcDouble) || code == tcChar || code == tcBoolean;
}

// Gives a symbol the line range of the routine it is declared in. With no routine the symbol keeps
// the positions it has.
void CopyRoutinePositions(TSymbol* s, const TSymbol* routine) {
  if (routine == nullptr) return;
  s->StartLine = routine->StartLine;
  s->StartColumn = routine->StartColumn;
  s->EndLine = routine->EndLine;
  s->EndColumn = routine->EndColumn;
}

}  // namespace

// ---------------------------------------------------------------------------
// Declared symbols and their registration

TSymbol* TPascalCompiler::NewDeclaredSymbol(const std::string& name, bool isParameter,
                                            bool isConstant) {
  // The symbol is only created here and is in no list yet. The caller reads its type, applies the
  // specifiers and then hands it to RegisterDeclaration, which picks the list by the storage class
  // set below.
  TSymbol* s = NewPoolSymbol();
  s->SetKind(isConstant ? skConstant : skVariable);
  s->Name = name;
  s->Line = CurrentLine();
  s->Column = CurrentColumn();
  s->SourceFile = MessageFileName;
  CopyRoutinePositions(s, CurrentRoutine);
  s->Assignable = !isConstant;
  s->Public = !ImplementsSeen;
  // A parameter gets no assembler name at this point; ParseParameters sets it once the whole list
  // has been read. This test comes before the scope test, so the scope flag does not matter for a
  // parameter.
  if (isParameter) {
    s->Owner = CurrentRoutine;
    s->StorageClass = scParameter;
  } else if (AtGlobalScope) {
    s->Owner = nullptr;
    s->StorageClass = scGlobal;
    // Before the implements part a variable x is called "_x"; after it the encoded unit name is
    // put in front of "_x". The different names let CheckRedeclaration accept a private global
    // beside a public one of the same name.
    s->AsmName = ImplementsSeen ? EncodeIdentifierChars(UnitName) + "_" + name : "_" + name;
  } else {
    s->Owner = CurrentRoutine;
    s->StorageClass = scLocal;
    // The routine name in front keeps equally named locals of different routines apart: x in Foo
    // becomes "Foo_x". Without a current routine the name is just "_x".
    s->AsmName = (CurrentRoutine != nullptr ? CurrentRoutine->Name : std::string()) + "_" + name;
  }
  return s;
}

// Puts a finished declaration where its scope keeps it.
void TPascalCompiler::RegisterDeclaration(TSymbol* s) {
  // The storage class is looked at before the linkage, so an external mark only redirects globals.
  // Parameters and locals go to the current routine, which must therefore be set before the
  // declaration is parsed; with no routine content they enter no list.
  if (s == nullptr) return;
  TFuncContent* content = RoutineContentOf(CurrentRoutine);
  if (s->StorageClass == scParameter) {
    if (content != nullptr) content->Params->push_back(s);
  } else if (s->StorageClass == scLocal) {
    if (content != nullptr) content->Locals->push_back(s);
  } else if (s->Linkage == lkExternal) {
    ExternalVariables->AddObject(s->Name, s);
  } else {
    Globals->AddObject(s->Name, s);
  }
}

// ---------------------------------------------------------------------------
// Labels

int32_t TPascalCompiler::ParseLabelDeclaration() {
  // Reads "label a, b, c" for the current routine and returns the number of errors this list
  // added, not the total count.
  return Guarded<int32_t>("ParseLabelDeclaration", 1, [&]() -> int32_t {
    const int32_t errors = ErrorCount;
    NextToken();  // "label"
    for (;;) {
      NextToken();
      const TToken& token = Parser->CurrentToken();
      if (!token.IsIdentifier()) {
        Error(ceNotIdentifier, CurrentPosition(), token.MessageText());
        break;
      }
      TFuncContent* content = RoutineContentOf(CurrentRoutine);
      // Labels are kept per routine, so without routine content there is nowhere to put one and
      // the list ends without a message.
      if (content == nullptr) break;
      // Duplicates are found by the lower-case spelling, so "Loop" and "loop" are the same label,
      // while the code generator receives the name as it was written.
      if (content->IndexOfLabel(token.LowText) < 0) {
        int32_t number = CodeGen->NewNamedLabel(token.Text);
        content->Labels->push_back({token.LowText, number});
        LabelList->SetObject(number, -1);
      } else {
        // A repeated label is reported but does not end the list, so the names after it are still
        // declared.
        Error(ceRedeclared, CurrentPosition(), token.LowText, CurrentRoutine->SourceFile);
      }
      // The comma is only looked at before it is consumed. Whatever else follows stays unread for
      // the caller.
      if (Parser->LookaheadToken().LowText != ",") break;
      NextToken();
    }
    return ErrorCount - errors;
  });
}

// ---------------------------------------------------------------------------
// Constants

int32_t TPascalCompiler::ParseConstEntry() {
  // Consumes the keyword first, because ParseConstDeclaration expects the name to be the next
  // unread token. ParseParameters, which has already consumed "const", calls that method directly.
  NextToken();
  return ParseConstDeclaration(false);
}

// The current token stands where a name is declared but is none: a
// reserved word is named as such.
void TPascalCompiler::ReportNotIdentifier() {
  const TToken& token = Parser->CurrentToken();
  if (token.IsKeyword())
    Error(ceGeneral, CurrentPosition(), "\"" + token.Text + "\" is a reserved word and cannot be used as a name");
  else
    Error(ceNotIdentifier, CurrentPosition(), token.MessageText());
}

// As with constants, the keyword is consumed here so that the name is the next unread token.
int32_t TPascalCompiler::ParseDimEntry() {
  NextToken();
  return ParseVariableDeclaration(false, false);
}

// The forward mark and the comparison with an earlier forward declaration.
void TPascalCompiler::CheckForwardData(TSymbol* r, bool isParameter, const char* what) {
  // Compares types only; the message stands at the new declaration and names the line of the
  // earlier one.
  auto differs = [&](TSymbol* earlier) {
    if (!TypesEqual(r, earlier))
      Error(ceGeneral, MakePosition(r->Line, r->Column),
            std::string(what) + " '" + r->Name + "' differs from previous forward declaration in line " +
                std::to_string(earlier->Line));
  };
  // Must run after the trailing specifiers have been parsed, as the branches depend on
  // Specifiers.Forward and on the linkage.
  int32_t listed = ForwardData->IndexOf(r->Name);
  if (Specifiers.Forward) {
    // LastRecord = 1 is the forward mark. CheckRedeclaration disregards a found variable or
    // constant that carries it, which is what lets the real declaration follow under the same
    // name.
    r->LastRecord = 1;
    // The first forward declaration stays in the list as the reference; a later one is compared
    // with it and not added.
    if (listed < 0) ForwardData->AddObject(r->Name, r);
    else differs(SymbolAt(*ForwardData, listed));
  } else if (listed >= 0 && r->StorageClass == scGlobal && !isParameter &&
             Specifiers.Group.Linkage != lkExternal) {
    differs(SymbolAt(*ForwardData, listed));
    // The real global declaration uses up the entry, so it is compared with its forward
    // declaration once. Parameters, locals and external declarations leave the entry in place.
    ForwardData->Delete(listed);
  }
}

// Parses one or more constants, or a single "const" parameter. A constant is either untyped,
// taking its type from the value, or typed with "as", where the value is checked against the type.
// The steps then are: specifiers, forward check, registration, fixed address, redeclaration check.
int32_t TPascalCompiler::ParseConstDeclaration(bool isParameter) {
  // Set and cleared outside the guarded body, so that the many early returns in it still reach the
  // reset at the end.
  InConstDeclaration = 1;
  int32_t result = Guarded<int32_t>("ParseConstDeclaration", 1, [&]() -> int32_t {
    for (bool first = true;; first = false) {
      // A keyword ends the list only after at least one constant. In place of the first name it
      // falls through and is reported as a reserved word.
      if (Parser->LookaheadToken().IsKeyword() && !first) return 0;
      NextToken();
      if (!Parser->CurrentToken().IsIdentifier()) {
        ReportNotIdentifier();
        return 0;
      }
      TSymbol* r = NewDeclaredSymbol(Parser->CurrentToken().Text, isParameter, true);
      NextToken();
      bool hasValue = false;
      // Remembers where "=" would have to stand, for the message about a missing value much
      // further down. For a typed constant both variables are set again after the type has been
      // read.
      TSourcePosition missingValuePos = CurrentPosition();
      std::string missingValueText = Parser->CurrentToken().Text;
      Specifiers.Reset();
      if (CurrentTokenText() != "as") {
        // Untyped: "=" and a constant expression.
        if (isParameter) {
          Expect(":");
        } else {
          // The count before the call is compared with the count after it, as ErrorCount covers
          // the whole compilation and may not be zero here.
          const int32_t before = ErrorCount;
          Expect("=");
          if (ErrorCount > before) {
            Error(ceGeneral, CurrentPosition(), "Untyped constants must have values specified");
            return 0;
          }
          // Text and position are saved before the expression is parsed, since by the time the
          // parse has failed the current token has moved on.
          const std::string first = Parser->LookaheadToken().MessageText();
          const TSourcePosition firstPos = LookaheadPosition();
          TSymbol* value = ParseExpression(nullptr);
          if (value == nullptr) {
            Error(37, firstPos, first);
            return 0;
          }
          if (!IsKnownConstant(value)) {
            Error(ceExpected, CurrentPosition(), "constant expression", "complex expression");
          }
          // The constant takes its whole type from the value. The value is settled in between,
          // because a literal gets its definite type code only then, and that code overwrites the
          // one just copied.
          r->CopyTypeFrom(*value);
          SettleLiteralType(value);
          r->SetTypeCode(value->TypeCode);
          r->Size = value->Size;
          r->Value = value->Value;
          r->SetKind(skConstant);
          r->Qualifier = qfConst;
          if (ConstantsInCode) r->Space = spCode;
          // The constant gets its own bounds and its own element list, so changing its list does
          // not change that of the value. The element symbols in the list are still shared with
          // the value.
          if (value->ArrayBounds) r->ArrayBounds = std::make_unique<TArrayContent>(*value->ArrayBounds);
          if (value->Elements) r->Elements = std::make_unique<TSymbolList>(*value->Elements);
          hasValue = true;
        }
      } else {
        // Typed: "as" type ["=" value].
        if (!isParameter) {
          // Qualifier and space go into the shared Specifiers before the type is parsed, so that
          // "const x as T" is const without the type saying so.
          Specifiers.Group.Qualifier = qfConst;
          if (ConstantsInCode) Specifiers.Group.Space = spCode;
        }
        // The symbol is passed as the one to fill and may be replaced by another during the parse,
        // so use r as it stands after this call and keep no earlier copy of the pointer.
        TSymbol* s = ParseType(r, r);
        // A typed constant lives where its specifiers put it (code space).
        if (!isParameter && r->Kind == skConstant && r->Space == spDefault) r->Space = Specifiers.Group.Space;
        missingValuePos = LookaheadPosition();
        missingValueText = Parser->LookaheadToken().Text;
        // A const parameter is a variable that receives its value from the caller, not a
        // compile-time constant. What makes it constant is that it cannot be assigned to.
        if (isParameter) {
          r->SetKind(skVariable);
          r->Assignable = false;
        }
        if (s != nullptr && IsRoutineType(s)) {
          Error(65, CurrentPosition(), "Constant", "function");
        } else if (s != nullptr && (s->TypeCode == tcSBit || s->TypeCode == tcBit)) {
          Error(65, CurrentPosition(), "Constant", "sbit or bit");
        }
        if (s == nullptr) {
          Error(37, CurrentPosition(), Parser->CurrentToken().MessageText());
          return 0;
        }
        const uint8_t code = SettleLiteralType(r);
        // Decides between an element list and a single value. Besides types that are not plain
        // values, a "?fake_" in either assembler name also selects the list form, whatever the
        // type code is.
        const bool aggregate = s->AsmName.find("?fake_") != std::string::npos ||
                               r->AsmName.find("?fake_") != std::string::npos ||
                               !IsPlainValueCode(code);
        if (aggregate) {
          // Arrays and records cannot be passed as const parameters; a pointer is the one
          // non-plain type accepted here.
          if (isParameter && code != tcPointer) {
            Error(65, CurrentPosition(), "Function argument", "const " + TypeCodeName(code));
            return 0;
          }
          if (!isParameter && Parser->LookaheadToken().LowText == "=") {
            NextToken();
            Expect("=");
            if (code == tcPointer)
              HintUnlessQuiet(20, CurrentPosition(), "Init value for pointers is ignored");
            if (!r->Elements) r->Elements = std::make_unique<TSymbolList>();
            // ParseInitializer adds the number of scalar values it has read, which is then
            // compared with the number the type holds. For an array of 3 records of 2 plain
            // members that is 6, and a seventh value would be an error.
            int32_t count = 0;
            const int32_t before = ErrorCount;
            ParseInitializer(r, r, count, *r->Elements);
            if (ErrorCount > before) return 1;
            const int32_t m = ScalarCount(r);
            if (count > m) Error(59, CurrentPosition(), std::to_string(m));
            else if (count < m)
              HintUnlessQuiet(17, CurrentPosition(), std::to_string(m - count), std::to_string(m));
            hasValue = true;
          }
        } else if (isParameter) {
          // A plain const parameter has no value of its own to parse, so it just keeps a link to
          // its type.
          r->BaseType = s;
        } else if (Parser->LookaheadToken().LowText == "=") {
          NextToken();
          // The constant is handed to the expression parser as the target, unlike in the untyped
          // form, where there is no type yet to aim at.
          TSymbol* value = ParseExpression(r);
          // Tests the total, so an error reported before this declaration also ends it here.
          if (ErrorCount > 0) return 0;
          if (value == nullptr) return 0;
          if (!IsKnownConstant(value)) {
            Error(ceExpected, CurrentPosition(), "compile time known constant", NameInMessage(value));
            return 0;
          }
          const uint8_t valueCode = SettleLiteralType(value);
          const int32_t before = ErrorCount;
          // The compatibility check may name the problem itself (a value out
          // of the type's range); then it is not reported twice.
          if (!CheckTypeCompatibility(value, r) && ErrorCount == before) {
            if (IsPlainValueCode(valueCode))
              Error(ceOutOfRange, CurrentPosition(), NameInMessage(value) + "\" to \"" + TypeCodeName(code));
            else
              Error(27, CurrentPosition(), TypeCodeName(valueCode), TypeCodeName(code));
          }
          if (ErrorCount > before) return 0;
          // The value's bytes are copied as they are, so it must first be in the representation of
          // the declared type. An integer 3 for a float constant is stored as 3.0. A float for an
          // integer type is rounded down, not towards zero: 2.7 gives 2 and -2.5 gives -3.
          TSymbol* stored = value;
          if (IsFloatTypeCode(code) && !IsFloatTypeCode(valueCode))
            stored = NewFloatConstant(true, false, static_cast<double>(SymbolIntValue(value)));
          else if (!IsFloatTypeCode(code) && IsFloatTypeCode(valueCode))
            stored = NewIntLiteral(static_cast<int64_t>(std::floor(ReadFloatConstant(value))));
          r->Value = stored->Value;
          hasValue = true;
        }
      }

      // Specifiers.
      const bool variableKind = r->Kind == skVariable;
      // Restarts from what the type has already laid onto the symbol, so the keywords that follow
      // add to it. ApplySpecifiers later writes the whole group back, and would wipe the type's
      // qualifier, space and distance if the group did not hold them.
      Specifiers.Group = r->DeclSpecifiers();
      uint16_t allowed;
      // The kind is tested besides the scope because a declaration read here can end up as a
      // variable, and variables accept other memory spaces than constants.
      if (isParameter) allowed = kValueParameterSpecifiers;
      else if (variableKind) allowed = AtGlobalScope ? kGlobalVariableSpecifiers : kLocalVariableSpecifiers;
      else allowed = AtGlobalScope ? kGlobalConstantSpecifiers : kLocalConstantSpecifiers;
      std::string stop;
      ParseDeclarationSpecifiers(Specifiers, allowed, true, stop);

      CheckForwardData(r, isParameter, "Constant");
      ApplySpecifiers(r, Specifiers);
      // Registered before the fixed address is read. The list holds the same symbol, so the
      // address set below is seen there too.
      RegisterDeclaration(r);

      // Fixed address.
      if (!isParameter) {
        // A pointer constant is placed with "absolute", any other constant with "org". The wrong
        // keyword is not consumed here and is left for the checks that follow.
        const std::string keyword = SettleLiteralType(r) == tcPointer ? "absolute" : "org";
        if (Parser->LookaheadToken().LowText == keyword) {
          NextToken();
          // Only complex types can be given a place of their own; for the others the error is
          // reported and the address is still read, so that the parse continues behind it.
          if (!IsComplexCode(SettleLiteralType(r))) Error(52, CurrentPosition());
          // RegisterHint acts as the required alignment. A failed parse gives -1 and leaves the
          // constant without an address.
          int64_t address = ParseConstInteger(r->RegisterHint);
          if (address >= 0) {
            r->Address = AbsoluteAddress(address);
            // 0xFFFF is the last address reached with near distance. From 0x10000 on, an
            // unspecified distance becomes far, and an explicit near is a contradiction that is
            // reported.
            if (address > 0xFFFF) {
              if (r->Distance == dsDefault) r->Distance = dsFar;
              else if (r->Distance == dsNear)
                Error(ceGeneral, CurrentPosition(), "Invalid org address for constant in near code space");
            }
          }
          // An "org" right before "main:" was meant for the main routine.
          if (!IsModule && CurrentRoutine == MainRoutine && Parser->LookaheadToken().LowText == "main")
            Hint(21, LookaheadPosition(), "Org for main procedure must be placed after main label");
        }
      }

      // An external constant is defined elsewhere, so it needs no value, is not checked for
      // redeclaration and must not carry an address.
      if (r->Linkage != lkExternal) {
        CheckRedeclaration(r, true);
        if (!hasValue && !isParameter && r->Kind == skConstant)
          Error(ceExpected, missingValuePos, "=", missingValueText);
      } else if (r->Address >= 0) {
        Error(ceInconsistentType, CurrentPosition());
      }
      // Comes last, because the address check above has to tell an unspecified distance from a
      // chosen one. What is still open becomes far for a variable and near for a constant.
      if (r->Distance == dsDefault) r->Distance = r->Kind == skVariable ? dsFar : dsNear;

      // Continuation: another name on a following line.
      const TToken& next = Parser->LookaheadToken();
      if (next.Kind != tkComment && next.Kind != tkIdentifier && next.Kind != tkDirective) return 0;
      const std::string& after = Parser->SecondLookaheadToken().LowText;
      // Two tokens are needed to recognise another constant, since the keyword is not repeated: a
      // name followed by "as" or "=".
      if (after != "as" && after != "=") {
        ReportIncompleteDeclaration();
        return 0;
      }
      // "x = 5" on the next line may also be an assignment. If x is already known, the constant
      // list ends and the line is left unread for the caller; for a global variable a hint points
      // out the double meaning.
      if (TSymbol* known = FindSymbolQuietly(next.Text)) {
        if (known->Kind == skVariable && known->StorageClass == scGlobal)
          Hint(21, LookaheadPosition(),
               "assignment to global variable: '" + next.Text +
                   "'. Untyped local constant declaration should have const keyword preceeding here.");
        return 0;
      }
    }
  });
  InConstDeclaration = 0;
  return result;
}

// A declaration line followed by a name that starts neither a declaration
// nor a statement.
void TPascalCompiler::ReportIncompleteDeclaration() {
  const TToken& next = Parser->LookaheadToken();
  const std::string& after = Parser->SecondLookaheadToken().LowText;
  // These tokens after a name make it an assignment, a call, or an access through a pointer,
  // member or index, so the declaration simply ended on the line before.
  const bool startsStatement =
      after == "=" || after == "(" || after == "^" || after == "." || after == "[";
  if (next.IsIdentifier() && startsStatement) return;
  // A routine can be called by its bare name, so a built-in or known routine is accepted as the
  // start of a statement. Only what is left after that is an error.
  if (!next.IsIdentifier() || (!IsBuiltinRoutine(next.LowText) && FindRoutineQuietly(next.Text) == nullptr))
    Error(67, LookaheadPosition(), next.MessageText());
}

// Looks a name up with QuietLookup set. The old value is restored instead of being cleared, so a
// call made during another quiet lookup does not end the quiet of the outer one.
TSymbol* TPascalCompiler::FindSymbolQuietly(std::string_view name) {
  const uint8_t saved = QuietLookup;
  QuietLookup = 1;
  TSymbol* found = FindSymbol(name, nullptr);
  QuietLookup = saved;
  return found;
}

// The counterpart for routines, with the same save and restore.
TSymbol* TPascalCompiler::FindRoutineQuietly(std::string_view name) {
  const uint8_t saved = QuietLookup;
  QuietLookup = 1;
  TSymbol* found = FindAnyRoutine(name);
  QuietLookup = saved;
  return found;
}

// ---------------------------------------------------------------------------
// Variables and parameters

int32_t TPascalCompiler::ParseVariableDeclaration(bool isParameter, bool byRef) {
  // Parses lines of the form "a, b as type", where the last name carries the type through parsing
  // and checks and the earlier names receive a copy at the end. A parameter goes through the same
  // path, with the "absolute" clauses left out.
  return Guarded<int32_t>("ParseVariableDeclaration", 1, [&]() -> int32_t {
    for (bool first = true;; first = false) {
      if (Parser->LookaheadToken().IsKeyword() && !first) return 0;
      NextToken();
      if (!Parser->CurrentToken().IsIdentifier()) {
        ReportNotIdentifier();
        return 0;
      }
      // Holds the names of one line in order. For "dim a, b as byte" it is a, b, and b is the one
      // the type is parsed into.
      TSymbolList names;
      auto declareName = [&]() {
        TSymbol* s = NewDeclaredSymbol(Parser->CurrentToken().Text, isParameter, false);
        if (byRef) s->ByRef = true;
        // An address directly after a name belongs to that name alone, as opposed to one after the
        // type, which serves the whole line.
        if (!isParameter && Parser->LookaheadToken().LowText == "absolute") {
          NextToken();
          int64_t address = ParseConstInteger(s->RegisterHint);
          if (address >= 0) s->Address = AbsoluteAddress(address);
        }
        names.push_back(s);
      };
      declareName();
      bool listFailed = false;
      while (Parser->LookaheadToken().LowText == ",") {
        NextToken();
        NextToken();
        if (!Parser->CurrentToken().IsIdentifier()) {
          ReportNotIdentifier();
          // The break leaves only the inner loop, so the flag is needed to end the declaration as
          // well.
          listFailed = true;
          break;
        }
        declareName();
      }
      if (listFailed) return 0;

      NextToken();
      if (Expect("as")) return 0;
      // Taken out of the list during the type parse, since ParseType may replace the symbol by
      // another one. Whatever r is afterwards is put back, so the list holds no outdated pointer.
      TSymbol* r = names.back();
      names.pop_back();
      // Tells the type parser that the type is that of a by-reference parameter. It is cleared
      // directly after the call, before any of the early returns.
      if (isParameter && byRef) ByRefParameterType = 1;
      Specifiers.Reset();
      const int32_t typeErrors = ErrorCount;
      TSymbol* s = ParseType(r, r);
      ByRefParameterType = 0;
      names.push_back(r);
      if (s == nullptr && ErrorCount > 0) return 0;
      // A type that was refused has been reported; the checks of the
      // declaration would only repeat the mistake.
      if (ErrorCount > typeErrors) return 0;

      const uint8_t code = SettleLiteralType(r);
      // Complex types cannot be passed by value. With byref the test is skipped.
      if (isParameter && !r->ByRef && IsComplexCode(code)) Error(43, CurrentPosition());
      if (isParameter && (code == tcSBit || code == tcBit))
        Error(65, CurrentPosition(), "Parameter", "sbit or bit");
      if (IsRoutineType(r) && r->Kind != skFunction)
        Error(65, CurrentPosition(), "Variable", "function");

      // The address given after the type, kept apart from the symbols until the end. In "dim a
      // absolute 0x10, b as byte absolute 0x20" a keeps 0x10 and b gets 0x20.
      int64_t listAddress = -1;
      auto readAbsolute = [&]() {
        NextToken();
        int64_t address = ParseConstInteger(r->RegisterHint);
        if (address >= 0) listAddress = address;
      };
      // "absolute" may stand before or after the specifier keywords. The flag keeps a second
      // clause from being read when the first place was used.
      bool absoluteAfterType = false;
      if (!isParameter && Parser->LookaheadToken().LowText == "absolute") {
        readAbsolute();
        absoluteAfterType = true;
      }

      uint16_t allowed;
      // A by-reference parameter also accepts memory spaces and distances, as a local variable
      // does; one passed by value accepts only volatile.
      if (isParameter) allowed = byRef ? kLocalVariableSpecifiers : kValueParameterSpecifiers;
      else allowed = AtGlobalScope ? kGlobalVariableSpecifiers : kLocalVariableSpecifiers;
      std::string stop;
      ParseDeclarationSpecifiers(Specifiers, allowed, true, stop);
      if (!isParameter && !absoluteAfterType && Parser->LookaheadToken().LowText == "absolute")
        readAbsolute();

      CheckForwardData(r, isParameter, "Variable");
      ApplySpecifiers(r, Specifiers);
      // Set after ApplySpecifiers, which overwrites the space with that of the specifiers. The
      // earlier names of the line take this settled space below.
      if (r->Space == spDefault) r->Space = spData;

      if (r->Linkage == lkExternal) {
        // An external variable is placed where it is defined, so neither form of address may be
        // given.
        if (r->Address >= 0 || listAddress >= 0) Error(ceInconsistentType, CurrentPosition());
        if (code == tcSBit && r->Owner != nullptr)
          Error(ceExpected, CurrentPosition(), "at", "external");
      } else {
        // ApplyAtTarget leaves a placed symbol with either an owner or an address. A global sbit
        // that has neither was declared without a place, and the missing "at" is reported.
        if (code == tcSBit && r->Owner == nullptr && r->Address < 0) {
          NextToken();
          Expect("at");
          Error(67, CurrentPosition(), r->Name);
        }
        // Runs before the names are registered below, and covers the earlier names of the line as
        // well as the last one.
        for (TSymbol* n : names) CheckRedeclaration(n, true);
      }

      // With any error so far in the compilation nothing is registered.
      if (ErrorCount == 0) {
        for (TSymbol* n : names) {
          if (n != r) {
            // The earlier names take over type and owner, the owner carrying a possible "at"
            // target. The array bounds are copied separately, as each symbol owns its own set.
            n->CopyTypeFrom(*r);
            n->Owner = r->Owner;
            if (r->ArrayBounds) n->ArrayBounds = std::make_unique<TArrayContent>(*r->ArrayBounds);
            ApplySpecifiers(n, Specifiers);
            if (n->Space == spDefault) n->Space = r->Space;
          }
          // A name's own address wins over the one of the line. Names without one share it: "dim
          // a, b as word absolute 0x100" puts both at 0x100.
          if (listAddress >= 0 && n->Address < 0) n->Address = AbsoluteAddress(listAddress);
          RegisterDeclaration(n);
        }
      }

      const TToken& next = Parser->LookaheadToken();
      if (next.Kind != tkComment && next.Kind != tkIdentifier && next.Kind != tkDirective) return 0;
      const std::string& after = Parser->SecondLookaheadToken().LowText;
      // Another variable line is recognised by "as" or "," after its first name; anything else is
      // examined as a possible statement and left unread.
      if (after != "as" && after != ",") {
        ReportIncompleteDeclaration();
        return 0;
      }
      if (ErrorCount >= 21) return 0;
    }
  });
}

// ---------------------------------------------------------------------------
// Parameters and routines

int32_t TPascalCompiler::ParseParameters(TSymbol* routine) {
  // Reads the parameters up to and including ")". They reach the routine through
  // RegisterDeclaration, which uses CurrentRoutine, so the routine must be the current one when
  // this is called.
  return Guarded<int32_t>("ParseParameters", 1, [&]() -> int32_t {
    const int32_t errors = ErrorCount;
    // The current token is "(".
    for (;;) {
      NextToken();
      // The keyword is required in front of every parameter, also after a comma, so each
      // declaration call below reads a single one.
      if (Expect("dim")) break;
      bool byRef = false;
      if (Parser->LookaheadToken().LowText == "byref") {
        NextToken();
        byRef = true;
      }
      if (Parser->LookaheadToken().LowText == "const") {
        NextToken();
        ParseConstDeclaration(true);
      } else {
        ParseVariableDeclaration(true, byRef);
      }
      // Stops at the first error or at the end of the text; otherwise an unclosed list would keep
      // asking for more parameters.
      if (ErrorCount > 0 || AtEndOfText()) break;
      if (Parser->LookaheadToken().LowText == ")") break;
      NextToken();
      if (Expect(",")) break;
    }
    TFuncContent* content = RoutineContentOf(routine);
    if (content != nullptr) {
      int32_t offset = 0;
      // Gives the parameters their assembler names: x of Foo becomes "FARG_Foo_x". The routine's
      // integer value is set before the size is added, so it ends as the offset of the last
      // parameter: sizes 2 and 1 leave it at 2.
      for (TSymbol* p : *content->Params) {
        p->AsmName = "FARG_" + routine->Name + "_" + p->Name;
        routine->SetIntValue(offset);
        offset += SizeOfType(p, SettleLiteralType(p));
      }
    }
    // Runs after the loop, when the full parameter list is known, and also when the list contained
    // errors.
    AssignRegisterParameters(routine);
    EmptyHook4(routine);
    // A parameter list the parse left at an error does not go on to ")".
    if (ErrorCount > errors) return ErrorCount - errors;
    NextToken();
    Expect(")");
    return ErrorCount - errors;
  });
}

// Parses "function" or "procedure" with name, parameters, result and directives, and returns the
// new routine, or nullptr when there is no valid keyword or name. Both real routines and routine
// types use it. It makes the routine current while parsing and leaves the surrounding scope set on
// a normal return.
TSymbol* TPascalCompiler::ParseRoutineHeading() {
  NextToken();
  const bool isFunction = CurrentTokenText() == "function";
  if (!isFunction && CurrentTokenText() != "procedure") {
    Error(ceExpected, CurrentPosition(), "function or procedure", Parser->CurrentToken().MessageText());
    return nullptr;
  }
  std::string name;
  // The heading in a type definition has no name of its own, so it takes the one
  // ParseTypeDeclaration stored before the call.
  if (InTypeDeclaration) {
    name = TypeDeclName;
  } else {
    NextToken();
    if (!Parser->CurrentToken().IsIdentifier()) {
      ReportNotIdentifier();
      return nullptr;
    }
    name = Parser->CurrentToken().Text;
  }
  const bool isType = InTypeDeclaration != 0;
  std::string asmName;
  bool isPublic;
  // A routine is public if the interface announces it, if this is the main program, if the
  // implements part has not begun, or if it is only a type. Otherwise the encoded unit name goes
  // in front, keeping private routines of different units apart.
  if (InterfaceRoutines->IndexOf(name) >= 0 || !IsModule || !ImplementsSeen || isType) {
    asmName = "_" + name;
    isPublic = true;
  } else {
    asmName = EncodeIdentifierChars(UnitName) + "_" + name;
    isPublic = false;
  }
  TSymbol* routine = NewRoutineSymbol(name, asmName);
  routine->Public = isPublic;
  routine->StartLine = CurrentLine();
  routine->StartColumn = CurrentColumn();
  routine->Line = CurrentLine();
  routine->Column = CurrentColumn();
  // Needed for routine types: one declared inside a routine must return to that routine, not to
  // the main routine.
  TSymbol* savedRoutine = CurrentRoutine;
  // The scope is switched before the parameters are read, since new symbols take their owner from
  // CurrentRoutine and are registered there.
  AtGlobalScope = 0;
  CurrentRoutine = routine;
  LabelList->Prefix = routine->AsmName;

  if (Parser->LookaheadToken().LowText == "(") {
    NextToken();
    // An empty pair of parentheses is consumed here, because ParseParameters requires at least one
    // "dim". Leaving the parentheses out altogether is equally valid.
    if (Parser->LookaheadToken().LowText == ")") NextToken();
    else ParseParameters(routine);
  }

  TFuncContent* content = routine->Routine.get();
  if (isFunction) {
    NextToken();
    Expect("as");
    // The function's result is added as a local named Result further down, so a parameter must not
    // take that name.
    for (TSymbol* p : *content->Params) {
      if (platform::AnsiSameText(p->Name, "result"))
        Error(ceGeneral, MakePosition(p->Line, p->Column), "'result' can not be parameter name");
    }
    TSymbol* result = NewPoolSymbol();
    result->SetKind(skVariable);
    result->Name = "Result";
    result->AsmName = routine->Name + "_local_result";
    result->StorageClass = scLocal;
    result->Owner = routine;
    result->Line = CurrentLine();
    result->Column = CurrentColumn();
    result->SourceFile = MessageFileName;
    Specifiers.Reset();
    Specifiers.Group.Linkage = lkLocal;
    TSymbol* type = ParseType(result, result);
    const uint8_t code = SettleLiteralType(result);
    if (code == tcSBit || code == tcBit)
      Error(65, CurrentPosition(), "Function return value", "bit");
    if (IsRoutineType(result) || (type != nullptr && type->Routine))
      Error(65, CurrentPosition(), "Function return value", "function");
    // The routine's return type is a separate copy. The local result is still changed below, made
    // volatile and perhaps wrapped, and none of this may leak into the type that callers and
    // prototype checks see.
    TSymbol* returnType = NewPoolSymbol();
    returnType->CopyTypeFrom(*result);
    if (result->ArrayBounds) returnType->ArrayBounds = std::make_unique<TArrayContent>(*result->ArrayBounds);
    routine->BaseType = returnType;
    // Results that are neither simple nor pointers, such as records, are not returned by value.
    // The visible Result becomes a by-reference symbol whose base is the typed one, so that
    // writing to it writes to the caller's memory.
    if (!result->IsSimpleType() && code != tcPointer) {
      TSymbol* byRefResult = NewPoolSymbol();
      byRefResult->SetKind(skVariable);
      byRefResult->Name = result->Name;
      byRefResult->AsmName = result->AsmName;
      byRefResult->StorageClass = scLocal;
      byRefResult->Owner = routine;
      byRefResult->Line = result->Line;
      byRefResult->Column = result->Column;
      byRefResult->SourceFile = result->SourceFile;
      byRefResult->ByRef = true;
      byRefResult->BaseType = result;
      result = byRefResult;
    }
    // The result lives in the routine's frame whatever its type: a pointer
    // type leaves the declaration's linkage to the caller of the type parser,
    // and the by-reference local holding the caller's address is made here.
    result->Linkage = lkLocal;
    result->SetVolatile(true);
    // Placed in front of the locals declared later in the body, so the result is the first entry
    // of the list.
    content->Locals->insert(content->Locals->begin(), result);
  } else if (routine->BaseType != nullptr) {
    routine->BaseType->OperandClass = ocVoid;
  }

  ParseRoutineDirectives(routine);
  // Parameters without a memory space of their own take the one of the routine's frame.
  for (TSymbol* p : *content->Params)
    if (p->Space == spDefault) p->Space = content->FrameSpace;

  // A routine type goes back to the routine that surrounds it, a real routine to the main routine.
  // ParseRoutineDeclaration makes the new routine current again before it parses the body.
  CurrentRoutine = isType ? savedRoutine : MainRoutine;
  if (CurrentRoutine != nullptr) LabelList->Prefix = CurrentRoutine->AsmName;
  AtGlobalScope = 1;
  return routine;
}

// Compares a routine with its earlier announcement, looking in the interface first and then among
// the forward routines. The result is the total error count, not the number of errors found here.
int32_t TPascalCompiler::CheckPrototype(TSymbol* routine) {
  TSymbol* earlier = FindInterfaceRoutine(routine->Name);
  if (earlier == nullptr) {
    int32_t i = ForwardRoutines->IndexOf(routine->Name);
    if (i >= 0) earlier = SymbolAt(*ForwardRoutines, i);
  }
  // The lookup may return the very routine being checked, which has nothing to be compared with.
  if (earlier != nullptr && earlier != routine && !SamePrototype(earlier, routine))
    Error(62, CurrentPosition());
  return ErrorCount;
}

// Same parameters (by order, type and passing) and the same result type.
bool TPascalCompiler::SamePrototype(TSymbol* a, TSymbol* b) {
  TFuncContent* ca = RoutineContentOf(a);
  TFuncContent* cb = RoutineContentOf(b);
  // Two symbols without routine content count as equal, one with and one without as different.
  if (ca == nullptr || cb == nullptr) return ca == cb;
  if (ca->Params->size() != cb->Params->size()) return false;
  for (size_t i = 0; i < ca->Params->size(); ++i)
    if (!TypesEqual((*ca->Params)[i], (*cb->Params)[i])) return false;
  return TypesEqual(ResultTypeOf(a), ResultTypeOf(b));
}

// Parses a whole routine: heading, checks, body. The heading leaves the global scope set, the
// redeclaration and prototype checks run in it, and only then is the routine made current for its
// body.
int32_t TPascalCompiler::ParseRoutineDeclaration() {
  if (ErrorCount > 0) return 1;
  // InRoutine is set for the duration of a routine, so a second heading inside a body ends up
  // here. LocalRoutineRefused records that this was the reason.
  if (InRoutine) {
    Error(ceGeneral, CurrentPosition(), "Local routine declaration is not supported");
    LocalRoutineRefused = 1;
    return 1;
  }
  int32_t result = Guarded<int32_t>("ParseRoutineDeclaration", 1, [&]() -> int32_t {
    int32_t r = 0;
    InRoutine = 1;
    TSymbol* routine = ParseRoutineHeading();
    // Leaving early is harmless to the state, since scope, current routine and InRoutine are reset
    // after the guarded body.
    if (routine == nullptr) return 1;
    r += CheckRedeclaration(routine, true);
    r += CheckPrototype(routine);
    // ParseRoutineHeading has gone back to the global scope, so the routine is entered a second
    // time. Without this the declarations in the body would become globals.
    AtGlobalScope = 0;
    CurrentRoutine = routine;
    LabelList->Prefix = routine->AsmName;
    CheckInterruptHandler(routine);
    OpenRegion = OnBlockOpen(kBlockRoutine, routine->Line, routine->Column);
    r += ParseRoutineBody(routine);
    // For a routine whose LastRecord is set, which CheckRedeclaration treats as a forward mark,
    // the region is closed where it began and so spans no lines.
    if (routine->LastRecord != 0 && OpenRegion != nullptr)
      OnBlockClose(OpenRegion, OpenRegion->StartLine, OpenRegion->StartColumn);
    return r;
  });
  OpenRegion = nullptr;
  AtGlobalScope = 1;
  CurrentRoutine = MainRoutine;
  if (MainRoutine != nullptr) LabelList->Prefix = MainRoutine->AsmName;
  InRoutine = 0;
  return result;
}

// Recognises an interrupt handler in two ways: by an explicit vector address, or by a fixed
// routine address that happens to be a vector of the device.
void TPascalCompiler::CheckInterruptHandler(TSymbol* routine) {
  TFuncContent* content = RoutineContentOf(routine);
  if (content == nullptr || routine == nullptr) return;
  auto handlerHint = [&](int64_t address) {
    char hex[16];
    // Masking to 16 bits makes the result exactly four digits, for example 0014 for 0x14, which
    // fits the buffer with room to spare.
    std::snprintf(hex, sizeof hex, "%04llX", static_cast<unsigned long long>(address & 0xFFFF));
    Hint(21, CurrentPosition(), "interrupt handler (" + routine->Name + " at 0x" + hex + ")");
  };
  if (content->VectorAddress >= 0) {
    // An explicit vector must exist on the device. Without device information it cannot be
    // confirmed and is reported as invalid.
    if (McuInfo != nullptr && McuInfo->IsInterruptVector(content->VectorAddress))
      handlerHint(content->VectorAddress);
    else
      Error(ceGeneral, CurrentPosition(),
            "invalid interrupt address: " + std::to_string(content->VectorAddress));
  } else if (routine->Address >= 0 && McuInfo != nullptr &&
             McuInfo->IsInterruptVector(routine->Address)) {
    // The address is moved, not copied: it becomes the vector and the routine's own address goes
    // back to -1. Otherwise the body itself would be fixed at the vector's location.
    handlerHint(routine->Address);
    content->VectorAddress = routine->Address;
    routine->Address = -1;
  }
}

// Looks for something else with the symbol's name, in the order built-in types, routines, then
// variables and constants, and stops at the first clash. Returns 1 for a clash, except for a
// function found by the last lookup, which is reported but gives 0. With report false nothing is
// reported.
int32_t TPascalCompiler::CheckRedeclaration(TSymbol* symbol, bool report) {
  if (symbol == nullptr) return 0;
  const uint8_t saved = QuietLookup;
  QuietLookup = 1;
  TSymbol* clash = nullptr;
  bool reportIt = false;
  for (TSymbol* type : BuiltinTypes) {
    if (type != nullptr && platform::AnsiSameText(type->Name, symbol->Name)) {
      clash = type;
      reportIt = true;
      break;
    }
  }
  if (clash == nullptr) {
    TSymbol* routine = FindAnyRoutine(symbol->Name);
    // Finding the symbol itself is no clash, and a routine may follow its own forward declaration,
    // which has LastRecord 1.
    if (routine != nullptr && routine != symbol &&
        !(symbol->Kind == skFunction && routine->LastRecord == 1)) {
      clash = routine;
      reportIt = true;
    }
  }
  bool counted = true;
  if (clash == nullptr) {
    TSymbol* found = FindSymbol(symbol->Name, symbol);
    if (found != nullptr) {
      if (found->Kind == skFunction) {
        clash = found;
        reportIt = true;
        counted = false;
      } else if (symbol->StorageClass == scGlobal && found->StorageClass == scGlobal &&
                 found->LastRecord != 1) {
        // For two globals the assembler names decide, so the same name before and after the
        // implements part can stand side by side. The mixed comparisons catch register variables,
        // whose assembler name is the bare name.
        if (platform::AnsiSameText(found->Name, symbol->AsmName) ||
            platform::AnsiSameText(symbol->Name, found->AsmName) ||
            platform::AnsiSameText(found->AsmName, symbol->AsmName)) {
          clash = found;
          reportIt = true;
        }
      } else if ((symbol->StorageClass == scLocal || symbol->StorageClass == scParameter) &&
                 (found->StorageClass == scLocal || found->StorageClass == scParameter) &&
                 found->Owner == symbol->Owner && found->LastRecord != 1) {
        // Locals and parameters clash only within the same owner, so a local may hide a global or
        // repeat a name used in another routine.
        clash = found;
        reportIt = true;
      }
    }
  }
  // Restored before the error is raised, so that the quiet mode covers the lookups alone.
  QuietLookup = saved;
  if (clash == nullptr) return 0;
  // The message is placed at the new symbol, while the file it names is the one that holds the
  // earlier declaration.
  if (report && reportIt)
    Error(ceRedeclared, MakePosition(symbol->Line, symbol->Column), symbol->Name, clash->SourceFile);
  return counted ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Structures and type definitions

int32_t TPascalCompiler::ParseTypeDeclaration() {
  // Makes ParseRoutineHeading take its name from TypeDeclName instead of the text. Like the name
  // itself it is reset after the guarded body, whichever return ends that.
  InTypeDeclaration = 1;
  int32_t result = Guarded<int32_t>("ParseTypeDeclaration", 1, [&]() -> int32_t {
    NextToken();
    const bool isStructure = CurrentTokenText() == "structure";
    NextToken();
    const TToken& nameToken = Parser->CurrentToken();
    const std::string name = nameToken.Text;
    if (!nameToken.IsIdentifier()) {
      Error(ceNotIdentifier, CurrentPosition(), name);
    } else {
      // A type name must be free among built-in types, routines, variables, constants and types
      // alike. The lookups are quiet because finding nothing is the good case.
      const uint8_t saved = QuietLookup;
      QuietLookup = 1;
      TSymbol* existing = nullptr;
      for (TSymbol* type : BuiltinTypes)
        if (type != nullptr && platform::AnsiSameText(type->Name, name)) existing = type;
      if (existing == nullptr) existing = FindAnyRoutine(name);
      if (existing == nullptr) existing = FindSymbol(name, nullptr);
      if (existing == nullptr) existing = FindType(name);
      QuietLookup = saved;
      if (existing != nullptr) Error(ceRedeclared, CurrentPosition(), name, existing->SourceFile);
    }
    TypeDeclName = name;
    // Types declared in a routine are kept with that routine and do not enter the global list.
    auto registerType = [&](TSymbol* type) {
      if (AtGlobalScope) {
        Types->AddObject(type->Name, type);
      } else if (TFuncContent* content = RoutineContentOf(CurrentRoutine)) {
        content->LocalTypes->push_back(type);
      }
    };

    if (!isStructure) {
      TSymbol* type = NewTypeSymbol(name);
      NextToken();
      Expect("as");
      const std::string& next = Parser->LookaheadToken().LowText;
      // Routine types may be written with or without "sub" in front, but after "sub" one of the
      // two routine keywords has to follow.
      if (next == "sub" || next == "function" || next == "procedure") {
        if (next == "sub") {
          NextToken();
          const std::string& kind = Parser->LookaheadToken().LowText;
          if (kind != "function" && kind != "procedure") {
            Error(ceExpected, LookaheadPosition(), "function or procedure",
                  Parser->LookaheadToken().Text);
            return ErrorCount;
          }
        }
        const uint8_t savedInRoutine = InRoutine;
        TSymbol* heading = ParseRoutineHeading();
        InRoutine = savedInRoutine;
        // The new type is a named link to the routine symbol the heading produced; the parameters
        // and the result type are found through BaseType.
        type->BaseType = heading;
        type->Linkage = lkTypedef;
        SettleLiteralType(type);
      } else {
        Specifiers.Reset();
        Specifiers.Group.Linkage = lkTypedef;
        ParseType(type, type);
        std::string stop;
        ParseDeclarationSpecifiers(Specifiers, kTypeSpecifiers, true, stop);
        ApplySpecifiers(type, Specifiers);
        type->Linkage = lkTypedef;
      }
      // Registered only after its definition has been parsed, whereas a structure is registered
      // before its members.
      registerType(type);
      return ErrorCount;
    }

    TSymbol* type = NewTypeSymbol(name);
    type->OperandClass = ocRecord;
    type->Linkage = lkTypedef;
    type->Members = std::make_shared<TSymbolList>();
    // Registering the still empty structure first makes its name known inside its own body, so
    // that a member can be a pointer to it.
    registerType(type);
    TBlockRegion* region = OnBlockOpen(kBlockStructure, type->Line, type->Column);
    NextToken();
    Expect("dim");
    TSymbolList& members = *type->Members;
    while (ErrorCount == 0 && !AtEndOfText()) {
      if (Parser->LookaheadToken().LowText == "end") break;
      // The first "dim" is required above; for the lines after it the keyword is optional.
      if (Parser->LookaheadToken().LowText == "dim") NextToken();
      TSymbolList line;
      TSymbol* member = NewMemberSymbol(type, members);
      if (member == nullptr) break;
      // Structure and member name together form the assembler name: y in P becomes "_P_y".
      member->AsmName = "_" + name + "_" + member->Name;
      line.push_back(member);
      while (Parser->LookaheadToken().LowText == ",") {
        NextToken();
        member = NewMemberSymbol(type, members);
        if (member == nullptr) break;
        member->AsmName = "_" + name + "_" + member->Name;
        line.push_back(member);
      }
      if (ErrorCount > 0) break;
      NextToken();
      if (Expect("as")) break;
      TSymbol* last = line.back();
      Specifiers.Reset();
      TSymbol* element = ParseType(last, last);
      // Compares with the symbol put into the line before the type was parsed. The member list
      // holds that one too, so both places must be changed, or the structure would keep the
      // element in place of the array.
      if (last != line.back()) {
        // An array declarator replaced the member by its array.
        std::replace(members.begin(), members.end(), line.back(), last);
        line.back() = last;
      }
      std::string stop;
      ParseDeclarationSpecifiers(Specifiers, kMemberSpecifiers, true, stop);
      const uint8_t code = SettleLiteralType(last);
      if (code == tcSBit || code == tcBit) Error(65, CurrentPosition(), "Record elements", "bit");
      else if (IsRoutineType(last) || (element != nullptr && element->Routine))
        Error(65, CurrentPosition(), "Record elements", "function");
      // The earlier names of the line have no type yet and take that of the last one, with array
      // bounds of their own.
      for (TSymbol* m : line) {
        if (m == last) continue;
        m->CopyTypeFrom(*last);
        if (last->ArrayBounds) m->ArrayBounds = std::make_unique<TArrayContent>(*last->ArrayBounds);
      }
    }
    // With an error the closing part is not looked for, as the text position is no longer
    // reliable; the region then stays open here.
    if (ErrorCount == 0) {
      NextToken();
      Expect("end");
      OnBlockClose(region, CurrentLine(), CurrentColumn());
      NextToken();
      Expect("structure");
      if (members.empty()) Error(36, CurrentPosition());
      SettleLiteralType(type);
      std::string stop;
      ParseDeclarationSpecifiers(Specifiers, kTypeSpecifiers, true, stop);
      type->Qualifier = Specifiers.Group.Qualifier;
      type->Space = Specifiers.Group.Space;
      type->Distance = Specifiers.Group.Distance;
      // The size can be computed only now that every member has its type.
      if (type->TypeCode == tcRecord) type->Size = SizeOfType(type, tcRecord);
    }
    return ErrorCount;
  });
  InTypeDeclaration = 0;
  TypeDeclName.clear();
  return result;
}

// Reads one member name and appends the new member to the list, or returns nullptr if there is no
// name. A duplicate is reported and still added.
TSymbol* TPascalCompiler::NewMemberSymbol(TSymbol* owner, TSymbolList& members) {
  NextToken();
  const TToken& token = Parser->CurrentToken();
  if (!token.IsIdentifier()) {
    Error(ceNotIdentifier, CurrentPosition(), token.MessageText());
    return nullptr;
  }
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (*it != nullptr && platform::AnsiSameText((*it)->Name, token.Text)) {
      Error(ceRedeclared, CurrentPosition(), token.Text, (*it)->SourceFile);
      break;
    }
  }
  TSymbol* member = NewPoolSymbol();
  member->SetKind(skVariable);
  member->Name = token.Text;
  member->Line = CurrentLine();
  member->Column = CurrentColumn();
  member->SourceFile = MessageFileName;
  CopyRoutinePositions(member, CurrentRoutine);
  member->Assignable = true;
  // The owner is the structure itself, which TypesEqual uses to notice members that refer back to
  // it.
  member->Owner = owner;
  members.push_back(member);
  return member;
}

// ---------------------------------------------------------------------------
// Constants as values

TSymbol* TPascalCompiler::ParseConstant(int32_t alignment) {
  // Returns a symbol that is a known, integral constant of 0 or more, or nullptr after an error.
  // Callers need no further check of the value besides its upper limit.
  return Guarded<TSymbol*>("ParseConstant", nullptr, [&]() -> TSymbol* {
    const int32_t errorsBefore = ErrorCount;
    TSymbol* value = ParseExpression(nullptr);
    // A value whose own fault was reported (a number beyond 32 bits, say)
    // is not reported again as the wrong kind of constant.
    if (ErrorCount > errorsBefore) return nullptr;
    if (value == nullptr) {
      Error(ceExpected, CurrentPosition(), "constant", Parser->CurrentToken().MessageText());
      return nullptr;
    }
    if (!IsKnownConstant(value)) {
      Error(ceExpected, CurrentPosition(), "constant", NameInMessage(value));
      return nullptr;
    }
    const uint8_t code = SettleLiteralType(value);
    if (!IsIntegralOrCharCode(code)) {
      Error(ceExpected, CurrentPosition(), "integral constant", TypeCodeName(code) + " constant");
      return nullptr;
    }
    const int64_t v = SymbolIntValue(value);
    // Refusing negative values is what leaves -1 free as the failure result of ParseConstInteger.
    if (v < 0) {
      Error(ceExpected, CurrentPosition(), "positive constant", "negative constant [" + NameInMessage(value) + "]");
      return nullptr;
    }
    // An alignment of 0 or less switches the check off. With 4, address 0x1000 passes and 0x1002
    // leaves a remainder of 2 and is refused.
    if (alignment > 0 && v % alignment != 0) {
      Error(ceGeneral, CurrentPosition(), "Bad address alignment");
      return nullptr;
    }
    return value;
  });
}

// Returns -1 for a constant that was refused, already reported, so callers go on with a plain test
// for 0 or more.
int64_t TPascalCompiler::ParseConstInteger(int32_t alignment) {
  TSymbol* value = ParseConstant(alignment);
  return value != nullptr ? SymbolIntValue(value) : -1;
}

// ---------------------------------------------------------------------------
// Type comparison and counting

bool TPascalCompiler::TypesEqual(const TSymbol* a, const TSymbol* b) {
  // Walks both type chains side by side, one link per pass, through pointers, references and array
  // elements. The limit ends the walk on circular chains; two types that have not differed until
  // then count as equal.
  for (int steps = 0; steps < kChainWalkLimit; ++steps) {
    if (a == nullptr && b == nullptr) return true;
    if (a == nullptr || b == nullptr) return false;
    if (a == b) return true;
    if (a->ByRef != b->ByRef) return false;
    // The const is cast away because settling may write the definite type code into the symbol.
    const uint8_t ca = SettleLiteralType(const_cast<TSymbol*>(a));
    const uint8_t cb = SettleLiteralType(const_cast<TSymbol*>(b));
    if (ca != cb) return false;
    // Two named types are compared by name alone, without looking at what the names stand for.
    if (a->OperandClass == ocNamedType && b->OperandClass == ocNamedType && a->BaseType &&
        b->BaseType)
      return platform::AnsiSameText(a->BaseType->Name, b->BaseType->Name);
    if (ca == tcPointer || a->ByRef) {
      a = a->BaseType;
      b = b->BaseType;
      continue;
    }
    if (ca == tcArray) {
      const TSymbol* xa = ArrayTypeOf(a);
      const TSymbol* xb = ArrayTypeOf(b);
      if (xa == nullptr || xb == nullptr) return xa == xb;
      // Both limits must agree, not just the length: bounds 0 to 3 and 1 to 4 both hold four
      // elements but are different types.
      if (xa->ArrayBounds->Low != xb->ArrayBounds->Low ||
          xa->ArrayBounds->High != xb->ArrayBounds->High)
        return false;
      a = xa->BaseType;
      b = xb->BaseType;
      continue;
    }
    if (ca == tcRecord) {
      const TSymbolList* ma = MemberListOf(a);
      const TSymbolList* mb = MemberListOf(b);
      if (ma == nullptr || mb == nullptr) return ma == mb;
      if (ma->size() != mb->size()) return false;
      const TSymbol* ra = StructTypeOf(a);
      const TSymbol* rb = StructTypeOf(b);
      // Members are compared by position and type; their names play no part.
      for (size_t i = 0; i < ma->size(); ++i) {
        const TSymbol* x = (*ma)[i];
        const TSymbol* y = (*mb)[i];
        // Tells whether a member's type leads back to its own record, as in a list node that holds
        // a pointer to the next node. Following such a member would compare the same two records
        // again without end.
        auto selfRef = [](const TSymbol* m, const TSymbol* rec, const TSymbol* whole) {
          for (const TSymbol* t = m->BaseType; t != nullptr; t = t->BaseType)
            if (t == rec || t == whole || (m->Owner != nullptr && t == m->Owner)) return true;
          return false;
        };
        // Two members at the same position that both refer back to their own record are taken as
        // equal; if just one does, the normal comparison decides.
        if (selfRef(x, ra, a) && selfRef(y, rb, b)) continue;
        if (!TypesEqual(x, y)) return false;
      }
      return true;
    }
    return true;
  }
  return true;
}

// Counts the plain values needed to fill a type. A record of a byte and a word counts 2, an array
// of 3 such records 6. A pointer counts 1 and is not followed.
int32_t TPascalCompiler::ScalarCount(const TSymbol* type) {
  if (type == nullptr) return 1;
  TSymbol* t = const_cast<TSymbol*>(type);
  if (t->ByRef && t->BaseType != nullptr) t = t->BaseType;
  const uint8_t code = SettleLiteralType(t);
  if (code == tcArray) {
    TSymbol* array = ArrayTypeOf(t);
    if (array == nullptr) return 1;
    // Multiplied in 64 bits and then limited, since the product of nested arrays can exceed 32
    // bits.
    const int64_t n = static_cast<int64_t>(ScalarCount(array->BaseType)) * array->ArrayBounds->Count;
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, INT32_MAX));
  }
  if (code == tcRecord || code == tcUnion) {
    TSymbolList* members = MemberListOf(t);
    if (members == nullptr) return 1;
    int64_t n = 0;
    for (TSymbol* m : *members) n += ScalarCount(m);
    return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
  }
  return 1;
}

// Places a symbol on the variable named in its "at" clause. For a by-reference symbol the
// placement goes to the symbol it refers to.
void TPascalCompiler::ApplyAtTarget(TSymbol* symbol, TSpecifiers& specifiers) {
  if (symbol == nullptr) return;
  TSymbol* s = symbol->ByRef && symbol->BaseType != nullptr ? symbol->BaseType : symbol;
  const uint8_t code = SettleLiteralType(s);
  if (code == tcSBit || code == tcBit) {
    // Negative values mean that no bit was given, in which case the symbol keeps what it has.
    if (specifiers.BitPos >= 0) s->BitPos = specifiers.BitPos;
    if (specifiers.BitWidth >= 0) s->BitWidth = specifiers.BitWidth;
  }
  TSymbol* target = specifiers.AtTarget;
  if (target == nullptr) return;
  if (SettleLiteralType(target) == tcSBit && code != tcSBit)
    Error(ceGeneral, CurrentPosition(), TypeCodeName(code) + " can not be placed at rsSbit");
  // As long as the target has no address, the owner link records the placement. If the address is
  // known it is used directly: target 0x20 with offset 3 gives 0x23, and offset and owner are
  // cleared so the offset is not counted a second time.
  s->Owner = target;
  if (target->Address >= 0) {
    s->Address = target->Address + s->Offset;
    s->Offset = 0;
    s->Owner = nullptr;
  }
}

// Settles a symbol together with the types it is built on. The chain is collected first and then
// worked off from the innermost type outwards, so each type finds its base already settled. The
// limit keeps a circular chain from growing without end.
void TPascalCompiler::SettleTypeChain(TSymbol* symbol) {
  std::vector<TSymbol*> chain;
  for (TSymbol* s = symbol; s != nullptr && chain.size() < static_cast<size_t>(kChainWalkLimit);
       s = s->BaseType)
    chain.push_back(s);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) SettleLiteralType(*it);
}

// ---------------------------------------------------------------------------
// Qualifiers and specifiers

void TPascalCompiler::AddQualifier(uint8_t qualifier, TSpecifiers& specifiers) {
  // The order of the keywords does not matter: const then volatile and volatile then const both
  // give qfConstVolatile, and repeating one changes nothing.
  TDeclSpecifiers& g = specifiers.Group;
  if (qualifier == qfConst) {
    if (g.Qualifier == qfNone) g.Qualifier = qfConst;
    else if (g.Qualifier == qfVolatile) g.Qualifier = qfConstVolatile;
    // When constants live in code, const also selects the code space. A different space chosen
    // before is a contradiction and is reported.
    if (ConstantsInCode) {
      if (g.Space == spDefault) g.Space = spCode;
      else if (g.Space != spCode) Error(ceInconsistentType, CurrentPosition());
    }
  } else if (qualifier == qfVolatile) {
    if (g.Qualifier == qfNone) g.Qualifier = qfVolatile;
    else if (g.Qualifier == qfConst) g.Qualifier = qfConstVolatile;
  }
}

// Writes the collected specifiers onto a symbol. Qualifier, distance, space and linkage are
// overwritten without regard to what the symbol had, so callers that want to keep the type's own
// values must have them in the group beforehand.
void TPascalCompiler::ApplySpecifiers(TSymbol* symbol, TSpecifiers& specifiers) {
  if (symbol == nullptr) return;
  const TDeclSpecifiers& g = specifiers.Group;
  // A type that was read fills the operand class; declarations without one
  // keep what the type parser laid onto the symbol.
  if (g.OperandClass != ocUnset) {
    symbol->OperandClass = g.OperandClass;
    symbol->Signedness = g.Signedness;
  }
  symbol->Qualifier = g.Qualifier;
  symbol->Distance = g.Distance;
  symbol->Space = g.Space;
  symbol->Linkage = g.Linkage;
  // The volatile flag is only switched on here; a symbol already marked keeps it even if the group
  // has no volatile.
  if (g.Qualifier == qfVolatile || g.Qualifier == qfConstVolatile) symbol->SetVolatile(true);
  symbol->Qualifier = g.Qualifier;
  if (symbol->StorageClass == scGlobal) {
    // Variables in register spaces are known to the assembler by their plain names, so the prefix
    // given by NewDeclaredSymbol is dropped. After the implements part this holds only for
    // external ones, or for register linkage.
    const bool registerSpace = g.Space == spRx || g.Space == spSfr || g.Space == spIo;
    if (g.Linkage == lkRegister ||
        (registerSpace && (!ImplementsSeen || g.Linkage == lkExternal)))
      symbol->AsmName = symbol->Name;
    // A global keeps the linkage from its specifiers; the adjustments below are for other storage
    // classes.
    return;
  }
  if (symbol->Kind == skVariable || symbol->Kind == skUnsettled) {
    // A variable outside the data space, or with a fixed address, does not live in the routine's
    // frame and becomes absolute. A parameter stays local in either case, as the caller has to
    // pass it.
    if (((g.Space != spDefault && g.Space != spData) || symbol->Address >= 0) &&
        symbol->StorageClass != scParameter)
      symbol->Linkage = lkAbsolute;
    else
      symbol->Linkage = lkLocal;
  } else if (symbol->Kind == skConstant && symbol->StorageClass != scLocal) {
    symbol->Linkage = lkLocal;
  }
}

// Changes the symbol in place. With the storage class scBitVariable it no longer matches tests for
// global or local symbols, such as those in CheckRedeclaration and RegisterDeclaration.
void TPascalCompiler::MakeBitVariable(TSymbol*& symbol) {
  if (symbol == nullptr) return;
  symbol->SetTypeCode(tcBit);
  symbol->OperandClass = ocBit;
  symbol->Size = 0;
  symbol->StorageClass = scBitVariable;
  SettleLiteralType(symbol);
}

// ---------------------------------------------------------------------------
// "at"

TSymbol* TPascalCompiler::ParseAtClause(bool bitForm) {
  // Reads "at" and the variable to be placed on, and returns that variable. In the bit form the
  // bit goes into the shared Specifiers, from where ApplyAtTarget takes it. An error in the bit
  // part still returns the target, so a result other than nullptr does not mean success.
  return Guarded<TSymbol*>("ParseAtClause", nullptr, [&]() -> TSymbol* {
    NextToken();
    if (Expect("at")) return nullptr;
    if (!AtGlobalScope) {
      Error(ceGeneral, CurrentPosition(), "'at' not allowed in local declarations");
      return nullptr;
    }
    NextToken();
    const TToken& token = Parser->CurrentToken();
    // Switched off for this one lookup and then set to 1, not to its earlier value.
    RecordUnitReferences = 0;
    TSymbol* target = FindSymbol(token.Text, nullptr);
    RecordUnitReferences = 1;
    if (target == nullptr) {
      Error(token.IsIdentifier() ? ceUndeclared : ceNotIdentifier, CurrentPosition(), token.MessageText());
      return nullptr;
    }
    // The target must have a fixed place for the whole run, which rules out constants, parameters
    // and locals.
    if (target->IsConstant() || target->StorageClass != scGlobal) {
      Error(ceExpected, CurrentPosition(), "global variable", token.MessageText());
      return nullptr;
    }
    if (!bitForm) return target;
    // An sbit as target already names a bit, so its position and width are taken over and no ".n"
    // is read.
    if (SettleLiteralType(target) == tcSBit) {
      Specifiers.BitPos = target->BitPos;
      Specifiers.BitWidth = target->BitWidth;
      return target;
    }
    // Starts out of range on purpose: a number that cannot be parsed leaves the 8 in place and is
    // then refused by the range check.
    int64_t bit = 8;
    std::string bitText = "8";
    if (Parser->LookaheadToken().LowText == ".") {
      NextToken();
      const TToken& next = Parser->LookaheadToken();
      if (next.IsInteger()) {
        NextToken();
        bitText = next.Text;
        int64_t v = 0;
        if (TryParseIntLiteral(bitText, v)) bit = v;
      } else if (next.IsIdentifier()) {
        NextToken();
        bitText = Parser->CurrentToken().Text;
        // The bit may also be given by a named constant, which must be known at compile time and
        // of an integral or character type.
        TSymbol* constant = FindSymbol(bitText, nullptr);
        if (constant == nullptr || !IsKnownConstant(constant)) {
          Error(ceExpected, CurrentPosition(), "integral constant", bitText);
          return target;
        }
        if (!IsIntegralOrCharCode(SettleLiteralType(constant))) {
          Error(ceExpected, CurrentPosition(), "simple type constant", bitText);
          return target;
        }
        bit = SymbolIntValue(constant);
      } else {
        Error(ceExpected, LookaheadPosition(), "constant", "?");
        return target;
      }
    } else {
      NextToken();
      Expect(".");
      return target;
    }
    // Bits are numbered within one byte, so 0 to 7 are valid and 8 is already refused.
    if (bit > 7 || bit < 0) {
      Error(ceOutOfRange, CurrentPosition(), bitText);
      return target;
    }
    Specifiers.BitWidth = 1;
    Specifiers.BitPos = static_cast<int32_t>(bit);
    return target;
  });
}

// ---------------------------------------------------------------------------
// Initial values

int32_t TPascalCompiler::ParseInitializer(TSymbol* symbol, TSymbol* owner, int32_t& elementCount,
                                          TSymbolList& values) {
  // Parses the initial value for one type and calls itself for elements and members. Nested values
  // are appended to one flat list in memory order, elementCount grows by the scalars covered, and
  // unfilled room is closed with padding entries so that the bytes add up to the size of the type.
  if (ErrorCount > 0) return 0;
  return Guarded<int32_t>("ParseInitializer", ErrorCount + 1, [&]() -> int32_t {
    TSymbol* t = symbol;
    if (t->ByRef && t->BaseType != nullptr) t = t->BaseType;
    const uint8_t code = SettleLiteralType(t);
    TSymbol* array = code == tcArray ? ArrayTypeOf(t) : nullptr;
    auto sizeOf = [&](TSymbol* s) { return s != nullptr ? SizeOfType(s, SettleLiteralType(s)) : 0; };
    // Stands for a run of unfilled bytes as a single entry, however long it is, instead of one
    // entry per element.
    auto addPadding = [&](int32_t bytes) {
      TSymbol* pad = NewPoolSymbol();
      pad->SetKind(skLiteral);
      pad->Name = "?padding";
      pad->AsmName = pad->Name;
      pad->Size = bytes;
      pad->SetTypeCode(tcArray);
      values.push_back(pad);
    };
    // Sums the sizes of the entries added since a given index. Callers note the list length before
    // they parse, and so learn how many bytes their own part has produced.
    auto bytesIn = [&](size_t from) {
      int64_t n = 0;
      for (size_t i = from; i < values.size(); ++i) n += values[i] != nullptr ? values[i]->Size : 0;
      return static_cast<int32_t>(n);
    };

    // The text form: a char array followed by anything but "(" takes a single string or character.
    // With "(" it is read as a list of characters further down.
    if (array != nullptr && array->BaseType != nullptr &&
        SettleLiteralType(array->BaseType) == tcChar &&
        Parser->LookaheadToken().LowText != "(") {
      const int32_t count = array->ArrayBounds->Count;
      TSymbol* value = ParseExpression(nullptr);
      if (value == nullptr) return ErrorCount;
      if (!IsKnownConstant(value)) {
        Error(ceExpected, CurrentPosition(), "compile time known", NameInMessage(value));
        return ErrorCount;
      }
      std::vector<uint8_t> chars;
      const uint8_t vc = SettleLiteralType(value);
      if (vc == tcChar) {
        // A single character is treated as a text of length 1, with its terminating zero added.
        chars.push_back(static_cast<uint8_t>(SymbolIntValue(value)));
        chars.push_back(0);
      } else if (vc == tcArray && value->Elements) {
        for (TSymbol* e : *value->Elements) chars.push_back(static_cast<uint8_t>(SymbolIntValue(e)));
        // A string that already ends in zero does not get a second one.
        if (chars.empty() || chars.back() != 0) chars.push_back(0);
      } else {
        Error(ceExpected, CurrentPosition(), "char or string", NameInMessage(value));
        return ErrorCount;
      }
      const int32_t textLength = static_cast<int32_t>(chars.size()) - 1;
      // One place is reserved for the terminating zero. An array of 4 takes "abc", which is four
      // bytes with the zero, but not "abcd".
      if (textLength > count - 1) {
        Error(59, CurrentPosition(),
              std::to_string(count - 1) + " (found " + std::to_string(textLength) + ")");
        return 0;
      }
      for (uint8_t ch : chars) {
        TSymbol* e = NewPoolSymbol();
        e->SetKind(skLiteral);
        e->OperandClass = ocChar;
        e->Signedness = sgUnsigned;
        e->SetIntValue(ch);
        e->Name = std::to_string(ch);
        e->AsmName = e->Name;
        SettleLiteralType(e);
        values.push_back(e);
      }
      // For "ab" in an array of 10, three bytes are stored and 7 are padded. The hint says 7 of 9,
      // as the tenth place belongs to the zero.
      const int32_t missing = count - static_cast<int32_t>(chars.size());
      if (missing > 0) {
        addPadding(missing);
        HintUnlessQuiet(17, CurrentPosition(), std::to_string(missing), std::to_string(count - 1));
      }
      // Counts the full array including the padding, so the caller's comparison with ScalarCount
      // finds nothing missing and does not repeat the hint.
      elementCount += count;
      return ErrorCount;
    }

    if (array != nullptr) {
      const bool charArray = array->BaseType != nullptr && SettleLiteralType(array->BaseType) == tcChar;
      NextToken();
      if (Expect("(")) return ErrorCount;
      const size_t first = values.size();
      const int32_t low = array->ArrayBounds->Low;
      // In a list of characters the last place is kept for the terminating zero, so an array of 4
      // accepts three values.
      const int32_t last = charArray ? array->ArrayBounds->High - 1 : array->ArrayBounds->High;
      int32_t read = 0;
      // An empty list is allowed and leaves the whole array to the padding.
      if (Parser->LookaheadToken().LowText != ")") {
        for (int32_t i = low; i <= last; ++i) {
          int32_t n = 0;
          const int32_t r = ParseInitializer(array->BaseType, owner, n, values);
          elementCount += n;
          ++read;
          if (ErrorCount > 0) return r;
          if (Parser->LookaheadToken().LowText != ",") break;
          // A comma after the last possible element is not consumed. The check for ")" below then
          // meets it and reports too many values.
          if (i == last) break;
          NextToken();
        }
      }
      const int32_t total = sizeOf(t);
      const int32_t bytes = bytesIn(first);
      if (bytes < total) {
        addPadding(total - bytes);
        // A character list is at least the zero byte short, so only a gap of more than one byte
        // deserves a hint. Two characters in an array of 4 leave 2 bytes: the hint says 1 of 3,
        // and the count rises by 2 to the full 4.
        if (charArray) {
          if (total - bytes > 1)
            HintUnlessQuiet(17, CurrentPosition(), std::to_string(total - bytes - 1),
                            std::to_string(array->ArrayBounds->Count - 1));
          elementCount += ScalarCount(t) - bytes;
        } else {
          // The padding stands for the missing elements, which the
          // declaration then does not report a second time.
          const int32_t scalars = ScalarCount(t);
          // Works in scalars, not elements, so it also fits arrays of records. With 5 plain
          // elements and 2 read, 3 of 5 are missing and the count rises from 2 to 5.
          const int32_t per = ScalarCount(array->BaseType);
          HintUnlessQuiet(17, CurrentPosition(), std::to_string(scalars - read * per),
                          std::to_string(scalars));
          elementCount += std::max(0, scalars - read * per);
        }
      }
      const int32_t before = ErrorCount;
      NextToken();
      if (Expect(")") || ErrorCount > before) {
        // Names the largest number of elements the list may have, which for characters excludes
        // the place of the zero.
        Error(59, CurrentPosition(), std::to_string(last - low + 1));
        return 0;
      }
      return ErrorCount;
    }

    TSymbolList* members = t->Members ? t->Members.get() : nullptr;
    if ((code == tcRecord || code == tcUnion) && members != nullptr) {
      NextToken();
      if (Expect("(")) return ErrorCount;
      const size_t first = values.size();
      size_t read = 0;
      if (Parser->LookaheadToken().LowText != ")") {
        // Values are matched to members by position. The loop ends at the first value without a
        // comma behind it, or at the last member.
        for (TSymbol* m : *members) {
          int32_t n = 0;
          const int32_t r = ParseInitializer(m, owner, n, values);
          elementCount += n;
          ++read;
          if (ErrorCount > 0) return r;
          if (Parser->LookaheadToken().LowText != ",") break;
          // As in the array form, a surplus comma stays unread so that the check for ")" reports
          // it.
          if (read == members->size()) break;
          NextToken();
        }
      }
      if (read < members->size()) {
        int32_t missing = 0;
        // The hint counts scalars: if the members left out are a word and an array of 4 bytes, 5
        // values are missing. The room they take is closed with one padding entry behind the
        // values read.
        for (size_t i = read; i < members->size(); ++i) missing += ScalarCount((*members)[i]);
        const int32_t total = sizeOf(t);
        const int32_t bytes = bytesIn(first);
        if (bytes < total) addPadding(total - bytes);
        HintUnlessQuiet(17, CurrentPosition(), std::to_string(missing), std::to_string(ScalarCount(t)));
      }
      const int32_t before = ErrorCount;
      NextToken();
      if (Expect(")") || ErrorCount > before) {
        Error(59, CurrentPosition(), std::to_string(members->size()));
        return 0;
      }
      return ErrorCount;
    }

    // A composite type without a description of its own is filled through its base type. If the
    // base is smaller, the rest of the outer type is padded.
    if ((code == tcRecord || code == tcUnion || code == tcArray) && t->BaseType != nullptr) {
      const size_t first = values.size();
      const int32_t r = ParseInitializer(t->BaseType, owner, elementCount, values);
      const int32_t total = sizeOf(t);
      const int32_t bytes = bytesIn(first);
      if (sizeOf(t->BaseType) < total && bytes < total) addPadding(total - bytes);
      return r;
    }

    // A single value.
    TSymbol* value = ParseExpression(nullptr);
    if (value == nullptr) return ErrorCount;
    const uint8_t valueCode = SettleLiteralType(value);
    const int32_t before = ErrorCount;
    // The general message is raised only if the compatibility check has not already reported a
    // more exact one.
    if (!CheckTypeCompatibility(value, t) && ErrorCount == before)
      Error(ceExpected, CurrentPosition(), TypeCodeName(code), TypeCodeName(valueCode));
    if (ErrorCount == 0) {
      TSymbol* element = NewPoolSymbol();
      if (IsKnownConstant(value)) {
        element->SetKind(skLiteral);
        // A constant for a pointer is stored as an unsigned integer of the pointer's size, so the
        // sign extension below does not touch it.
        const uint8_t elementCode = code == tcPointer ? UnsignedTypeForSize(sizeOf(t)) : code;
        element->SetTypeCode(elementCode);
        element->Size = sizeOf(t);
        element->Name = value->Name;
        element->AsmName = value->AsmName;
        TSymbol* stored = value;
        if (IsFloatTypeCode(code) && !IsFloatTypeCode(valueCode))
          stored = NewFloatConstant(true, false, static_cast<double>(SymbolIntValue(value)));
        else if (!IsFloatTypeCode(code) && IsFloatTypeCode(valueCode))
          stored = NewIntLiteral(static_cast<int64_t>(std::floor(ReadFloatConstant(value))));
        // Cleared first, because only as many bytes as the type holds are copied and the rest of
        // the eight must not be left over from earlier.
        element->Value.fill(0);
        // Keeps the copy within the eight bytes of the value buffer, whatever size the type
        // reports.
        const int32_t n = std::clamp(element->Size, 0, 8);
        std::memcpy(element->Value.data(), stored->Value.data(), static_cast<size_t>(n));
        // Extends the sign of a signed type over the rest of the buffer. For -2 in one byte, 0xFE
        // is copied and the seven bytes above it become 0xFF, so reading all eight gives -2 again,
        // not 254.
        if (IsSignedTypeCode(elementCode) && n > 0 && n < 8 && (element->Value[n - 1] & 0x80))
          for (int32_t i = n; i < 8; ++i) element->Value[i] = 255;
      } else {
        // A value not known at compile time has no bytes to copy, so the whole symbol is taken
        // over. Only the size is that of the place it fills, which keeps the byte sums for the
        // padding right.
        element->Assign(*value);
        element->Size = sizeOf(t);
      }
      values.push_back(element);
    }
    elementCount += 1;
    return ErrorCount;
  });
}

}  // namespace qb
