// Declarations (labels, constants, variables, parameters, structures, type
// definitions, routine headings) and the type parser with its declarators
// and initialisers.
#include "compiler/frontend/compiler.h"

namespace qb {

int32_t TPascalCompiler::ParseLabelDeclaration() {
  NotAvailable("ParseLabelDeclaration");
  return 1;
}

int32_t TPascalCompiler::ParseVariableDeclaration(bool, bool) {
  NotAvailable("ParseVariableDeclaration");
  return 1;
}

int32_t TPascalCompiler::CheckRedeclaration(TSymbol*, bool) {
  NotAvailable("CheckRedeclaration");
  return 1;
}

TSymbol* TPascalCompiler::NewDeclaredSymbol(const std::string&, bool, bool) {
  NotAvailable("NewDeclaredSymbol");
  return nullptr;
}

int32_t TPascalCompiler::ParseRoutineDeclaration() {
  NotAvailable("ParseRoutineDeclaration");
  return 1;
}

void TPascalCompiler::CheckInterruptHandler(TSymbol*) { NotAvailable("CheckInterruptHandler"); }

TSymbol* TPascalCompiler::ParseAtClause(bool) {
  NotAvailable("ParseAtClause");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseType(TSymbol*&, TSymbol*) {
  NotAvailable("ParseType");
  return nullptr;
}

int32_t TPascalCompiler::ParseInitializer(TSymbol*, TSymbol*, int32_t&, TSymbolList&) {
  NotAvailable("ParseInitializer");
  return ErrorCount;
}

void TPascalCompiler::MakeBitVariable(TSymbol*&) { NotAvailable("MakeBitVariable"); }

int64_t TPascalCompiler::ParseConstInteger(int32_t) {
  NotAvailable("ParseConstInteger");
  return -1;
}

TSymbol* TPascalCompiler::ParseConstant(int32_t) {
  NotAvailable("ParseConstant");
  return nullptr;
}

}  // namespace qb
