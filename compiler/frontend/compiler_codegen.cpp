// The code generator and the optimizer a compiler creates for itself.
#include <stdexcept>

#include "compiler/frontend/codegen_seam.h"
#include "compiler/ir/mir_machine.h"

namespace qb {

namespace {

// Stands in while no AVR code generator is installed: labels work on the
// shared list; generating a unit fails with a clear reason.
class TUnavailableCodeGen final : public TVirtualCodeGen {
 public:
  TQCLFile* LibraryFile() override { return nullptr; }
  void GenerateUnit(TMIRmachine&) override {
    throw std::runtime_error("The AVR code generator is not available");
  }
};

TCodeGenFactory& InstalledFactory() {
  static TCodeGenFactory factory = nullptr;
  return factory;
}

TMirOptimizerFactory& InstalledOptimizerFactory() {
  static TMirOptimizerFactory factory = nullptr;
  return factory;
}

}  // namespace

void SetAvrCodeGenFactory(TCodeGenFactory factory) { InstalledFactory() = factory; }

std::unique_ptr<TVirtualCodeGen> CreateAvrCodeGen() {
  if (TCodeGenFactory factory = InstalledFactory()) {
    if (std::unique_ptr<TVirtualCodeGen> generator = factory()) return generator;
  }
  return std::make_unique<TUnavailableCodeGen>();
}

void SetAvrOptimizerFactory(TMirOptimizerFactory factory) { InstalledOptimizerFactory() = factory; }

std::unique_ptr<IMirOptimizer> CreateAvrOptimizer() {
  if (TMirOptimizerFactory factory = InstalledOptimizerFactory()) return factory();
  return nullptr;
}

}  // namespace qb
