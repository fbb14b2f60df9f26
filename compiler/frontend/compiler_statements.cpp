// Statements: assignments and calls, if, while, do-loop, for, select case,
// exit paths of loops, asm blocks and nop.
#include "compiler/frontend/compiler.h"

namespace qb {

int32_t TPascalCompiler::ParseStatement(int32_t, int32_t) {
  NotAvailable("ParseStatement");
  return 1;
}

int32_t TPascalCompiler::ParseSelectCase(int32_t, int32_t) {
  NotAvailable("ParseSelectCase");
  return 1;
}

int32_t TPascalCompiler::ParseForDirection() {
  NotAvailable("ParseForDirection");
  return 1;
}

int32_t TPascalCompiler::ParseAssignmentOrCall() {
  NotAvailable("ParseAssignmentOrCall");
  return 1;
}

int32_t TPascalCompiler::ParseIf(int32_t, int32_t) {
  NotAvailable("ParseIf");
  return 1;
}

int32_t TPascalCompiler::ParseWhile(int32_t, int32_t) {
  NotAvailable("ParseWhile");
  return 1;
}

int32_t TPascalCompiler::ParseDoLoop(int32_t, int32_t) {
  NotAvailable("ParseDoLoop");
  return 1;
}

int32_t TPascalCompiler::ParseWith(int32_t, int32_t) {
  NotAvailable("ParseWith");
  return 1;
}

int32_t TPascalCompiler::ParseFor(int32_t, int32_t) {
  NotAvailable("ParseFor");
  return 1;
}

int32_t TPascalCompiler::EmitBreak(int32_t) {
  NotAvailable("EmitBreak");
  return 1;
}

int32_t TPascalCompiler::EmitContinue(int32_t) {
  NotAvailable("EmitContinue");
  return 1;
}

int32_t TPascalCompiler::ParseAsmBlock() {
  NotAvailable("ParseAsmBlock");
  return 1;
}

TSymbol* TPascalCompiler::ParseNop() {
  NotAvailable("ParseNop");
  return nullptr;
}

}  // namespace qb
