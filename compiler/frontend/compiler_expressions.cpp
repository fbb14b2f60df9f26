// Expressions: relations, simple expressions, terms, factors, primaries,
// designators with their selectors, calls; operator emission, temporaries
// and operand views, operand checks and conversions.
#include "compiler/frontend/compiler.h"

namespace qb {

TSymbol* TPascalCompiler::NewTemp() {
  NotAvailable("NewTemp");
  return nullptr;
}

TSymbol* TPascalCompiler::Dereference(TSymbol*) {
  NotAvailable("Dereference");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseExpression(TSymbol*) {
  NotAvailable("ParseExpression");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseRelation(TSymbol*, int32_t&, int32_t&) {
  NotAvailable("ParseRelation");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseDesignator() {
  NotAvailable("ParseDesignator");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseSelectors(TSymbol*) {
  NotAvailable("ParseSelectors");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseIndex(TSymbol*) {
  NotAvailable("ParseIndex");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseSimpleExpression(TSymbol*, int32_t&, int32_t&) {
  NotAvailable("ParseSimpleExpression");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseTerm(TSymbol*, int32_t&, int32_t&) {
  NotAvailable("ParseTerm");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseFactor(TSymbol*, int32_t&, int32_t&) {
  NotAvailable("ParseFactor");
  return nullptr;
}

TSymbol* TPascalCompiler::ParsePrimary(TSymbol*, int32_t&, int32_t&) {
  NotAvailable("ParsePrimary");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseCall(TSymbol*, bool& failed, int32_t, bool, bool) {
  NotAvailable("ParseCall");
  failed = true;
  return nullptr;
}

}  // namespace qb
