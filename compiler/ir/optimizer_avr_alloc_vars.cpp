// Variable registers of the SSA path. Without SSA every variable stays in
// memory and AllocateVariables (optimizer_avr_alloc_regs.cpp) only
// allocates the temporaries; the SSA allocation of variable versions is not
// part of this build, and reaching one of its passes counts an optimizer
// failure so that no unit is written with unallocated versions.
#include "compiler/ir/optimizer_avr.h"

namespace qb {

namespace {
constexpr const char* kNotAvailable = "SSA variable allocation is not available";
}  // namespace

void ToptimizerAvr::BuildVariableDefUses(TOptimRoutine&) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::CollectBlockDefUses(TBasicBlock*) { MarkFailed(kNotAvailable); }
bool ToptimizerAvr::AssignVariableRegisters(TOptimRoutine&, TSymbolList&) {
  MarkFailed(kNotAvailable);
  return false;
}
void ToptimizerAvr::ExcludeClobberedRegisters(TAutoDefUsesList&, TCallInfoList&) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::FindVariableRun(TSymbol*, int32_t) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::PropagatePhiHints(TSymbol*) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::InsertCallSaves(TAutoDefUsesList&, TCallInfoList&, bool) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::InsertSaveAroundCall(TCallInfoList&, TAutoDefUsesList&, TCallInfoItem&, TSymbol*) {
  MarkFailed(kNotAvailable);
}
void ToptimizerAvr::SpillVariables(TSymbolList&) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::ResolveVersions(TOptimRoutine&) { MarkFailed(kNotAvailable); }

}  // namespace qb
