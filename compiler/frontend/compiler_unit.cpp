// The unit finish: unresolved forward declarations, settling, unused
// variables, the optimizer run, code generation and the library file with
// its general information.
#include "compiler/frontend/compiler.h"

namespace qb {

void TPascalCompiler::WriteGeneralInfo() { NotAvailable("WriteGeneralInfo"); }

int32_t TPascalCompiler::FinishUnit() {
  NotAvailable("Unit finish and library output");
  return ErrorCount > 0 ? ErrorCount : 1;
}

}  // namespace qb
