// Inline assembly: asm blocks checked against the instruction table and
// emitted as assembly instructions, and the return instruction.
#include "compiler/frontend/compiler_avr.h"

namespace qb {

int32_t TPascalCompilerAVR::EmitAsmLines(const std::string&, int32_t, int32_t, uint8_t) {
  NotAvailable("Inline assembly");
  return ErrorCount;
}

int32_t TPascalCompilerAVR::EmitReturnInstruction() {
  NotAvailable("return");
  return 1;
}

}  // namespace qb
