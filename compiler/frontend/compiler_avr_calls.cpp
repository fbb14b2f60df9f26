// Calls, jumps, addresses and copies: routine calls with their parameters,
// goto and gosub, address-of, structure and string copies through the
// library copy routines.
#include "compiler/frontend/compiler_avr.h"

namespace qb {

TSymbol* TPascalCompilerAVR::CallRoutineSymbol(TSymbol*, bool& failed) {
  NotAvailable("CallRoutineSymbol");
  failed = true;
  return nullptr;
}

int32_t TPascalCompilerAVR::PassParameters(const TSymbolList&) {
  NotAvailable("PassParameters");
  return 0;
}

void TPascalCompilerAVR::ParseGoto() { NotAvailable("goto"); }

int32_t TPascalCompilerAVR::ParseGosub() {
  NotAvailable("Gosub");
  return 0;
}

void TPascalCompilerAVR::EmitAssign(TSymbol*, TSymbol*) { NotAvailable("EmitAssign"); }

int32_t TPascalCompilerAVR::CopyStructure(TSymbol*, TSymbol*) {
  NotAvailable("CopyStructure");
  return 0;
}

int32_t TPascalCompilerAVR::CopyStructureIndirect(TSymbol*, TSymbol*) {
  NotAvailable("CopyStructureIndirect");
  return 0;
}

TSymbol* TPascalCompilerAVR::AddressOf(TSymbol*, TSymbol*, uint8_t) {
  NotAvailable("AddressOf");
  return nullptr;
}

void TPascalCompilerAVR::EmitStringAppend(TSymbol*, TSymbol*, TSymbol*, int32_t) {
  NotAvailable("EmitStringAppend");
}

}  // namespace qb
