// Include clauses and the loading of the used modules' library files.
//
// Until the module loader is built, a unit that includes nothing compiles
// on; a unit with include clauses, or with used modules to load, fails with
// a message that the loader is not available.
#include "compiler/frontend/compiler.h"
#include "compiler/frontend/scanner.h"

namespace qb {

bool TPascalCompiler::ParseIncludes() {
  if (Parser->LookaheadToken().LowText != "include") return false;
  NotAvailable("Module includes");
  return true;
}

int32_t TPascalCompiler::LoadUsedModules() {
  if (ErrorCount > 0) return ErrorCount;
  if (UsedModules->Count() == 0) return 0;
  NotAvailable("Loading of used modules");
  return 1;
}

int32_t TPascalCompiler::CompileIncludedUnit(const std::string& fileName) {
  NotAvailable("Compiling included unit " + fileName);
  return 1;
}

}  // namespace qb
