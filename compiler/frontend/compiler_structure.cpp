// Program and module structure: the unit header, the symbol sections, the
// section chain, the main routine and the framing of routine bodies.
#include "compiler/frontend/compiler.h"
#include "compiler/frontend/runtime_routines.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

// Parses the outer structure of a program or module by recursive descent and has the code for each
// routine body emitted on the way. ParseSymbolSections first rewrites the source text and restarts
// the scanner; the section chain then runs from ParseMainBlock down through labels, constants,
// types and variables to ParseRoutines and ParseBlock. ParseRoutineBody re-enters that chain for a
// sub with a body, so a routine's own declarations take the same path as the global ones. The
// levels share CurrentRoutine, InRoutine, ImplementsSeen and the label prefix, and ParseBlock uses
// them to decide whether a body begins. CreateMainRoutine has to run before the chain, because
// ParseBlock and ParseImplementationStart dereference MainRoutine.
bool NextIs(TPascalCompiler& c, std::string_view word) {
  return c.Parser->LookaheadToken().LowText == word;
}

}  // namespace

// ---------------------------------------------------------------------------
// Headers and the main routine

int32_t TPascalCompiler::ParseProgramHeader() {
  return Guarded<int32_t>("ParseProgramHeader", 1, [&]() -> int32_t {
    // The result is the number of errors this header added: with 2 on entry and 3 on exit it
    // returns 1. The caller must already have made the header word the current token, since Expect
    // is called before any NextToken.
    int32_t errors = ErrorCount;
    Expect("program");
    NextToken();
    if (!Parser->CurrentToken().IsIdentifier())
      Error(ceNotIdentifier, CurrentPosition(), Parser->CurrentToken().MessageText());
    return ErrorCount - errors;
  });
}

int32_t TPascalCompiler::ParseModuleHeader() {
  return Guarded<int32_t>("ParseModuleHeader", 1, [&]() -> int32_t {
    int32_t errors = ErrorCount;
    // Expect returns nonzero on a mismatch, so the name is looked at only after the word matched;
    // the program header checks its name either way.
    if (!Expect("module")) {
      NextToken();
      if (!Parser->CurrentToken().IsIdentifier())
        Error(ceNotIdentifier, CurrentPosition(), Parser->CurrentToken().MessageText());
    }
    return ErrorCount - errors;
  });
}

void TPascalCompiler::CreateMainRoutine(bool isModule) {
  TSymbol* routine;
  if (!isModule) {
    routine = NewRoutineSymbol("main", "_main");
    routine->Public = true;
    // Records the zero-fill routine as called by main even if no statement in the source calls it.
    if (TSymbol* fill = FindAnyRoutine(rtl::kFillZeros)) routine->AddCallee(fill);
  } else {
    // The module's name goes into the symbol, which keeps the main routines of different modules
    // apart; UnitName must therefore be set before this call.
    std::string name = EncodeIdentifierChars(UnitName) + "_?main";
    routine = NewRoutineSymbol(name, "_" + name);
    routine->Public = false;
  }
  // The routine is registered and made current at once, so the chain has a valid routine and label
  // prefix before the first sub is met.
  Routines->AddObject(routine->Name, routine);
  MainRoutine = routine;
  CurrentRoutine = routine;
  LabelList->Prefix = routine->AsmName;
}

// ---------------------------------------------------------------------------
// Symbol sections: "symbol" NAME "=" tokens, substituted in the rest of the
// source as text.

int32_t TPascalCompiler::ParseSymbolSection() {
  return Guarded<int32_t>("ParseSymbolSection", 1, [&]() -> int32_t {
    NextToken();  // "symbol"
    NextToken();
    const TToken& nameToken = Parser->CurrentToken();
    if (!nameToken.IsIdentifier()) {
      Error(ceNotIdentifier, CurrentPosition(), nameToken.MessageText());
      return 1;
    }
    // Copied before the next NextToken, because nameToken is only a reference to the parser's
    // current token.
    const std::string name = nameToken.Text;
    const TSourcePosition namePosition = CurrentPosition();
    NextToken();
    if (Expect("=")) return 1;
    NextToken();
    if (AtEndOfText()) return 1;
    // The first token keeps its spelling, the later ones are added in lower case, and nothing is
    // put between them: the tokens 10, + and 2 give "10+2".
    std::string replacement = Parser->CurrentToken().Text;
    for (;;) {
      // Looks ahead without consuming, so that the keyword or "main" that ends the replacement is
      // left for the next section. Reaching the end of the text first makes the section fail.
      const TToken& next = Parser->LookaheadToken();
      if (next.LowText == "main" || next.IsKeyword()) break;
      if (next.IsEnd()) return 1;
      NextToken();
      replacement += Parser->CurrentToken().LowText;
    }
    // The comparison ignores case, so a second symbol that differs from a listed one only in case
    // is refused too.
    for (const std::string& listed : SymbolNames) {
      if (platform::AnsiSameText(listed, name)) {
        Error(ceRedeclared, namePosition, name, platform::ExtractFileName(FileName));
        return 1;
      }
    }
    // The two lists run in parallel: the replacement of a name is found under the same index, so
    // they must grow together.
    SymbolNames.push_back(name);
    SymbolReplacements.push_back(replacement);
    return 0;
  });
}

int32_t TPascalCompiler::ParseSymbolSections() {
  return Guarded<int32_t>("ParseSymbolSections", 1, [&]() -> int32_t {
    int32_t result = 0;
    // A failed section returns before any substitution, leaving SourceText as it was.
    while (NextIs(*this, "symbol") && !AtEndOfText()) {
      result += ParseSymbolSection();
      if (result > 0) return result;
    }
    // Record every later occurrence of a listed name.
    const int32_t resumeOffset = Parser->LookaheadToken().Offset;
    SymbolOccurrences.clear();
    for (;;) {
      const TToken& next = Parser->LookaheadToken();
      if (next.IsEnd()) break;
      for (const std::string& listed : SymbolNames) {
        if (platform::AnsiSameText(listed, next.LowText)) {
          SymbolOccurrences.push_back({next.LowText, next.Offset, next.Line, next.Column});
          break;
        }
      }
      NextToken();
    }
    // Replace from the last occurrence to the first, so that the offsets of
    // the earlier ones stay valid; the line ends of the text are kept.
    for (auto it = SymbolOccurrences.rbegin(); it != SymbolOccurrences.rend(); ++it) {
      size_t which = 0;
      while (which < SymbolNames.size() && !platform::AnsiSameText(SymbolNames[which], it->Text))
        ++which;
      if (which == SymbolNames.size()) continue;
      const size_t offset = static_cast<size_t>(it->Offset);
      // An occurrence that would reach past the end of the text is skipped, since
      // std::string::replace throws for a start beyond it.
      if (offset + SymbolNames[which].size() > SourceText.size()) continue;
      SourceText.replace(offset, SymbolNames[which].size(), SymbolReplacements[which]);
    }
    SourceLines.clear();
    {
      // Rebuilds the line table from the changed text. CR, LF and CR LF each end one line, so "a",
      // CR LF, CR LF, "b" gives "a", an empty line and "b"; a last line without a line end is
      // added only if it is not empty.
      std::string line;
      for (size_t i = 0; i < SourceText.size(); ++i) {
        const char ch = SourceText[i];
        if (ch == '\r' || ch == '\n') {
          SourceLines.push_back(line);
          line.clear();
          if (ch == '\r' && i + 1 < SourceText.size() && SourceText[i + 1] == '\n') ++i;
        } else {
          line += ch;
        }
      }
      if (!line.empty()) SourceLines.push_back(line);
    }
    if (!IncludeMarkers.empty()) MessageFileName = IncludeMarkers.front().first;
    LineOffset = 0;
    IncludeMarkers.clear();
    // Parse on from where the sections ended.
    RestartScanner();
    while (!AtEndOfText() && Parser->LookaheadToken().Offset < resumeOffset &&
           !Parser->LookaheadToken().IsEnd())
      NextToken();
    return result;
  });
}

// ---------------------------------------------------------------------------
// The section chain

int32_t TPascalCompiler::ParseMainBlock() {
  return Guarded<int32_t>("ParseMainBlock", 1, [&]() -> int32_t {
    // The chain is also entered for each sub with a body, so the prefix is set again from
    // whichever routine is current.
    if (CurrentRoutine != nullptr) LabelList->Prefix = CurrentRoutine->AsmName;
    return ParseLabelSections();
  });
}

int32_t TPascalCompiler::ParseLabelSections() {
  return Guarded<int32_t>("ParseLabelSections", 1, [&]() -> int32_t {
    // Each level first lets the level below run, then loops on its own keyword and runs the lower
    // level again after each entry. That is how sections may alternate: for "dim, const, dim" the
    // first dim is taken at the bottom, control returns up to the const loop, and that loop
    // descends again for the second dim.
    int32_t result = ParseConstSections();
    while (NextIs(*this, "label") && !AtEndOfText() && !RoutineChainEnded()) {
      result = ParseLabelDeclaration();
      NextToken();
      Expect(";");
      result += ParseConstSections();
      if (ErrorCount > 0) break;
    }
    return result;
  });
}

int32_t TPascalCompiler::ParseConstSections() {
  return Guarded<int32_t>("ParseConstSections", 1, [&]() -> int32_t {
    int32_t result = ParseTypeSections();
    while (NextIs(*this, "const") && !AtEndOfText() && !RoutineChainEnded()) {
      result = ParseConstEntry();
      result += ParseTypeSections();
      if (ErrorCount > 0) break;
    }
    return result;
  });
}

int32_t TPascalCompiler::ParseTypeSections() {
  return Guarded<int32_t>("ParseTypeSections", 1, [&]() -> int32_t {
    int32_t result = ParseDimSections();
    // Both keywords share one loop, so structures and typedefs can be mixed in any order.
    while ((NextIs(*this, "structure") || NextIs(*this, "typedef")) && !AtEndOfText() &&
           !RoutineChainEnded()) {
      result = ParseTypeDeclaration();
      result += ParseDimSections();
      if (ErrorCount > 0) break;
    }
    return result;
  });
}

int32_t TPascalCompiler::ParseDimSections() {
  return Guarded<int32_t>("ParseDimSections", 1, [&]() -> int32_t {
    // Nothing further is parsed once an error is counted, which also keeps ParseBlock from
    // emitting a body after a failed declaration.
    if (ErrorCount > 0) return 0;
    int32_t result = ParseRoutines();
    while (NextIs(*this, "dim") && ErrorCount == 0 && !AtEndOfText() && !RoutineChainEnded()) {
      result += ParseDimEntry();
      // A declaration that failed has been reported; the statements after
      // it would only report the names it did not declare.
      if (ErrorCount > 0) break;
      result += ParseRoutines();
    }
    return result;
  });
}

int32_t TPascalCompiler::ParseRoutines() {
  return Guarded<int32_t>("ParseRoutines", 1, [&]() -> int32_t {
    // ParseBlock comes before the test for "sub": it either consumes the pending body or returns
    // without one when a declaration follows.
    int32_t result = ParseBlock();
    // When the chain has ended, a following "sub" is left unread for the caller instead of being
    // taken as part of this routine.
    if (RoutineChainEnded()) return result;
    if (NextIs(*this, "sub") && !AtEndOfText()) {
      NextToken();
      result += ParseRoutineDeclaration();
      while (NextIs(*this, "sub") && ErrorCount == 0 && !AtEndOfText()) {
        NextToken();
        result += ParseRoutineDeclaration();
      }
      // Starts the whole chain afresh, because "main" or "implements" may be followed by further
      // declarations. For "main: dim ...", ParseBlock consumes the label and returns at "dim";
      // after the entry ParseRoutines calls ParseBlock again, and now the body starts.
      if (ErrorCount == 0 && (NextIs(*this, "main") || NextIs(*this, "implements")))
        result = ParseMainBlock();
    }
    return result;
  });
}

int32_t TPascalCompiler::ParseImplementationStart() {
  return Guarded<int32_t>("ParseImplementationStart", 1, [&]() -> int32_t {
    if (NextIs(*this, "implements")) {
      NextToken();
      ImplementsSeen = 1;
    }
    if (Parser->LookaheadToken().Kind == tkComment) NextToken();
    if (!NextIs(*this, "main")) return 0;
    if (IsModule) Error(20, LookaheadPosition(), Parser->LookaheadToken().MessageText());
    // InRoutine is still set if the previous routine's body was not closed, so a "main" here means
    // its "end sub" is absent.
    if (InRoutine)
      Error(ceExpected, LookaheadPosition(), "'end sub'", Parser->LookaheadToken().MessageText());
    NextToken();
    MainRoutine->Line = CurrentLine();
    MainRoutine->Column = CurrentColumn();
    OpenRegion = OnBlockOpen(kBlockRoutine, CurrentLine(), CurrentColumn());
    NextToken();
    Expect(":");
    CurrentRoutine = MainRoutine;
    LabelList->Prefix = MainRoutine->AsmName;
    // InRoutine is what lets ParseBlock start the body, either in this same call or in a later one
    // after main's declarations.
    AtGlobalScope = 0;
    InRoutine = 1;
    return 0;
  });
}

int32_t TPascalCompiler::ParseBlock() {
  return Guarded<int32_t>("ParseBlock", 1, [&]() -> int32_t {
    int32_t result = ParseImplementationStart();
    // A module's main routine only stands for the global scope and gets no body here.
    if (IsModule && CurrentRoutine == MainRoutine) return result;
    TSymbol* routine = CurrentRoutine;
    if (routine == nullptr) return result;

    // "org" sets the address of main and is accepted only after the main label, when InRoutine is
    // set; a negative value leaves the address unchanged.
    if (!IsModule && platform::AnsiSameText(routine->Name, "main") && NextIs(*this, "org")) {
      if (InRoutine) {
        NextToken();
        int64_t address = ParseConstInteger(0);
        if (address >= 0) MainRoutine->Address = static_cast<int32_t>(address);
      } else {
        Error(ceGeneral, LookaheadPosition(), "Org for main procedure must be placed after main label");
      }
    }

    const std::string& next = Parser->LookaheadToken().LowText;
    // A body starts only inside a routine and when none of these words follows. Otherwise control
    // goes back up the chain, and ParseBlock is tried again after the next declaration.
    if (!InRoutine || next == "dim" || next == "const" || next == "structure" ||
        next == "typedef" || next == "main" || next == "sub")
      return result;

    // The body starts here.
    routine->LastRecord = 0;
    // A body completes the forward declaration of the same name.
    const int32_t forward = ForwardRoutines->IndexOf(routine->Name);
    if (forward >= 0) {
      ForwardRoutines->Delete(forward);
      // If the address was taken through the forward declaration, the entry is switched to the
      // symbol that has the body.
      const int32_t taken = AddressTakenRoutines->IndexOf(routine->Name);
      if (taken >= 0) AddressTakenRoutines->SetObject(taken, routine);
    }
    if (IsModule && !ImplementsSeen) {
      NextToken();
      Expect("implements");
    }
    LabelList->Prefix = routine->AsmName;
    // Taken before the exit label is created, so CheckUnplacedLabels later covers that label as
    // well as those of the body.
    FirstRoutineLabel = LabelList->Count();
    Machine->EmitRoutineBegin(routine);
    if (routine == MainRoutine) {
      routine->Line = CurrentLine();
      routine->Column = CurrentColumn();
    }
    routine->ExitLabel = CodeGen->NewEndLabel();

    // The function's result local.
    TSymbol* resultLocal = nullptr;
    {
      // Quiet lookup is on for this probe only, as a routine without a result local is a normal
      // case. The storage class and the assembler name are both checked so that another symbol
      // called "result" is not mistaken for it: for a routine "Sum" the name must be
      // "Sum_local_result".
      const uint8_t saved = QuietLookup;
      QuietLookup = 1;
      TSymbol* found = FindSymbol("result", nullptr);
      QuietLookup = saved;
      if (found != nullptr && found->StorageClass == scLocal &&
          found->AsmName == routine->Name + "_local_result")
        resultLocal = found;
    }
    if (resultLocal != nullptr) {
      // A by-reference local is judged by its base type, the object referred to, and not by the
      // reference.
      TSymbol* type = resultLocal->ByRef ? resultLocal->BaseType : resultLocal;
      const uint8_t code = SettleLiteralType(type);
      // Runs before the statements are parsed, so the caller's address is stored before code of
      // the body can use the result.
      if (code == tcArray || code == tcRecord || code == tcUnion) PrepareResultByReference(routine, resultLocal);
    } else if (TSymbol* type = ResultTypeOf(routine)) {
      const uint8_t code = SettleLiteralType(type);
      if (code == tcArray || code == tcRecord || code == tcUnion)
        Error(ceGeneral, CurrentPosition(), "result var missing: " + routine->Name);
    }

    // Both labels are 0 because no loop surrounds the outermost statements of a body.
    result = ParseStatementList(0, 0);
    // The statement list stops in front of "end". A sub consumes "end sub" here, while the end of
    // main is left for the caller.
    if (routine != MainRoutine && ErrorCount == 0) {
      NextToken();
      if (!Expect("end")) {
        NextToken();
        Expect("sub");
      }
    }
    // Placed before the result copy and the return, so a jump to the exit label still delivers the
    // function's result.
    Machine->EmitLabel(routine->ExitLabel);

    if (resultLocal != nullptr) {
      resultLocal->Referenced = true;
      TSymbol* resultVariable = NewResultSymbol(routine);
      // A body the parse left at an error may assign the result further on.
      if (!routine->ResultNamed && ErrorCount == 0) Error(48, CurrentPosition(), routine->Name);
      TSymbol* returned = nullptr;
      // A by-reference result is already in the caller's object, so nothing is copied and
      // EmitReturn gets null.
      if (!resultLocal->ByRef) {
        Machine->EmitCopy(resultVariable, resultLocal);
        returned = resultVariable;
      }
      Machine->EmitReturn(returned);
    }

    Machine->EmitRoutineEnd(routine);
    routine->EndLine = CurrentLine();
    routine->EndColumn = CurrentColumn();
    if (TFuncContent* content = RoutineContentOf(routine)) {
      // Gives the locals the routine's end position, which is known only now.
      for (TSymbol* local : *content->Locals) {
        if (local == nullptr) continue;
        local->EndLine = routine->EndLine;
        local->EndColumn = routine->EndColumn;
      }
    }
    // Must come before CurrentRoutine is set back, because the check reads the named labels of the
    // current routine.
    CheckUnplacedLabels();

    // Back to global scope: with InRoutine cleared, ParseBlock will not start another body until a
    // heading or the main label sets it again.
    CurrentRoutine = MainRoutine;
    LabelList->Prefix = MainRoutine->AsmName;
    AtGlobalScope = 1;
    InRoutine = 0;
    return result;
  });
}

// A function returning an array, record or union receives the address of the
// caller's result object and works on it through the result local.
void TPascalCompiler::PrepareResultByReference(TSymbol* routine, TSymbol* resultLocal) {
  // Without a by-reference local there is no place to keep the address, so this is reported and no
  // code is emitted.
  if (!resultLocal->ByRef) {
    Error(ceGeneral, CurrentPosition(), "complex result must be by reference");
    return;
  }
  TSymbol* pointer = NewPoolSymbol();
  pointer->SetKind(skVariable);
  pointer->Name = routine->Name + "_result_address";
  pointer->AsmName = pointer->Name;
  pointer->IsTypeDecl = true;
  pointer->BaseType = resultLocal->BaseType;
  SettleLiteralType(pointer);
  SetupResultRegister(pointer);
  // The flag is raised for this one copy, which stores the address itself in the result local, and
  // then gets its former value back.
  const uint8_t saved = Machine->NoIndirectExpansion;
  Machine->NoIndirectExpansion = 1;
  Machine->EmitCopy(resultLocal, pointer);
  Machine->NoIndirectExpansion = saved;
}

int32_t TPascalCompiler::ParseRoutineBody(TSymbol* routine) {
  return Guarded<int32_t>("ParseRoutineBody", 1, [&]() -> int32_t {
    const std::string& next = Parser->LookaheadToken().LowText;
    if (next == "external") {
      // The error does not end the branch; the routine is still registered as external, so parsing
      // goes on with a complete symbol.
      if (ImplementsSeen)
        Error(ceGeneral, LookaheadPosition(), "external specifier is not allowed in implementation section");
      NextToken();
      ExternalRoutines->AddObject(routine->Name, routine);
      routine->LastRecord = 2;
      routine->EndLine = CurrentLine();
      routine->EndColumn = CurrentColumn();
      routine->Linkage = lkExternal;
      return 0;
    }
    // The lists are searched by object and not by name, so declaring the same symbol twice adds no
    // second entry.
    auto declareForward = [&]() {
      if (!ImplementsSeen && InterfaceRoutines->IndexOfObject(routine) < 0)
        InterfaceRoutines->AddObject(routine->Name, routine);
      if (ForwardRoutines->IndexOfObject(routine) < 0) ForwardRoutines->AddObject(routine->Name, routine);
      routine->LastRecord = 1;
      routine->EndLine = CurrentLine();
      routine->EndColumn = CurrentColumn();
    };
    if (next == "forward") {
      NextToken();
      declareForward();
      return 0;
    }
    if (!IsModule || ImplementsSeen) {
      Routines->AddObject(routine->Name, routine);
      // LastRecord tells how far a routine got: -1 while a body is awaited, 0 once ParseBlock has
      // reached it, 1 for a forward declaration and 2 for an external one. The test after
      // ParseMainBlock relies on the -1 set here.
      routine->LastRecord = -1;
      const int32_t errors = ErrorCount;
      LocalRoutineRefused = 0;
      // Counts the nested chain while the routine is parsed; the decrement must stay paired with
      // it.
      ++RoutineChains;
      int32_t result = ParseMainBlock();
      --RoutineChains;
      // After an error the parse stops where it was found, and the body it
      // did not reach is not missing: only a routine without one is (the
      // next routine's heading in its place is refused as a local one).
      if (routine->LastRecord == -1 && (ErrorCount == 0 || (errors == 0 && LocalRoutineRefused))) {
        Error(ceExpected, LookaheadPosition(), "begin", Parser->LookaheadToken().MessageText());
        Error(ceGeneral, LookaheadPosition(), "Routine '" + routine->Name + "' is missing implementation");
        result += 1;
      }
      return result;
    }
    // An interface declaration of a module.
    declareForward();
    return 0;
  });
}

int32_t TPascalCompiler::ParseStatementList(int32_t breakLabel, int32_t continueLabel) {
  return Guarded<int32_t>("ParseStatementList", 1, [&]() -> int32_t {
    // One statement is parsed before "end" is looked for. The closing "end" itself is not
    // consumed, so the caller has to take it.
    int32_t result = ParseStatement(breakLabel, continueLabel);
    while (!NextIs(*this, "end") && !AtEndOfText() && !Parser->LookaheadToken().IsEnd() &&
           ErrorCount == 0)
      result += ParseStatement(breakLabel, continueLabel);
    return result;
  });
}

void TPascalCompiler::CheckUnplacedLabels() {
  TFuncContent* content = RoutineContentOf(CurrentRoutine);
  for (int32_t label = FirstRoutineLabel; label < LabelList->Count(); ++label) {
    const int64_t state = LabelList->Objects(label);
    if (state == 0) continue;
    if (state != -1) {
      // The label list's own string serves as a fallback; a name declared in the routine for the
      // same number takes its place in the message.
      std::string name = LabelList->Strings(label);
      if (content != nullptr) {
        for (const TNamedLabel& named : *content->Labels)
          if (named.Number == label) name = named.Name;
      }
      Error(ceUndeclared, MakePosition(static_cast<int32_t>(state - 1), 0), name);
    }
    LabelList->SetObject(label, 0);
  }
}

}  // namespace qb
