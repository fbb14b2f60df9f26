// Program and module structure: the unit header, the section chain, the main
// routine and the framing of routine bodies.
#include "compiler/frontend/compiler.h"
#include "compiler/frontend/runtime_routines.h"
#include "compiler/frontend/scanner.h"

namespace qb {

int32_t TPascalCompiler::ParseProgramHeader() {
  return Guarded<int32_t>("ParseProgramHeader", 1, [&]() -> int32_t {
    int32_t errors = ErrorCount;
    Expect("program");
    NextToken();
    if (!Parser->CurrentToken().IsIdentifier())
      Error(ceNotIdentifier, CurrentPosition(), Parser->CurrentToken().Text);
    return ErrorCount - errors;
  });
}

int32_t TPascalCompiler::ParseModuleHeader() {
  return Guarded<int32_t>("ParseModuleHeader", 1, [&]() -> int32_t {
    int32_t errors = ErrorCount;
    if (!Expect("module")) {
      NextToken();
      if (!Parser->CurrentToken().IsIdentifier())
        Error(ceNotIdentifier, CurrentPosition(), Parser->CurrentToken().Text);
    }
    return ErrorCount - errors;
  });
}

void TPascalCompiler::CreateMainRoutine(bool isModule) {
  TSymbol* routine;
  if (!isModule) {
    routine = NewRoutineSymbol("main", "_main");
    routine->Public = true;
    if (TSymbol* fill = FindAnyRoutine(rtl::kFillZeros)) routine->AddCallee(fill);
  } else {
    std::string name = EncodeIdentifierChars(UnitName) + "_?main";
    routine = NewRoutineSymbol(name, "_" + name);
    routine->Public = false;
  }
  Routines->AddObject(routine->Name, routine);
  MainRoutine = routine;
  CurrentRoutine = routine;
  LabelList->Prefix = routine->AsmName;
}

int32_t TPascalCompiler::ParseSymbolSections() {
  NotAvailable("Symbol sections");
  return 1;
}

int32_t TPascalCompiler::ParseSymbolSection() {
  NotAvailable("Symbol sections");
  return 1;
}

int32_t TPascalCompiler::ParseMainBlock() {
  NotAvailable("ParseMainBlock");
  return 1;
}

int32_t TPascalCompiler::ParseLabelSections() {
  NotAvailable("ParseLabelSections");
  return 1;
}

int32_t TPascalCompiler::ParseConstSections() {
  NotAvailable("ParseConstSections");
  return 1;
}

int32_t TPascalCompiler::ParseTypeSections() {
  NotAvailable("ParseTypeSections");
  return 1;
}

int32_t TPascalCompiler::ParseDimSections() {
  NotAvailable("ParseDimSections");
  return 1;
}

int32_t TPascalCompiler::ParseRoutines() {
  NotAvailable("ParseRoutines");
  return 1;
}

int32_t TPascalCompiler::ParseBlock() {
  NotAvailable("ParseBlock");
  return 1;
}

int32_t TPascalCompiler::ParseImplementationStart() {
  NotAvailable("ParseImplementationStart");
  return 1;
}

}  // namespace qb
