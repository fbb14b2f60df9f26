// The SSA-only passes of the AVR optimizer: construction of the SSA form,
// parameter moves between register arguments and the saving of R2 to R9 at
// routine entry. They are not part of this build; SsaPassesAvailable tells
// the unit driver to optimize every unit the non-SSA way, so none of these
// runs. Should one be reached anyway, it counts a failure.
#include "compiler/ir/optimizer_avr.h"

namespace qb {

namespace {
constexpr const char* kSsaNotAvailable = "SSA passes are not available";
}  // namespace

bool ToptimizerAvr::SsaPassesAvailable() { return false; }

void ToptimizerAvr::ComputeFrontiers(TOptimRoutine&) { MarkFailed(kSsaNotAvailable); }
void ToptimizerAvr::BuildSsa(TOptimRoutine&) { MarkFailed(kSsaNotAvailable); }
void ToptimizerAvr::OrderParameterMoves(TSortedInsertList&) { MarkFailed(kSsaNotAvailable); }
void ToptimizerAvr::SaveCalleeRegisters(uint32_t, TOptimRoutine&) { MarkFailed(kSsaNotAvailable); }

}  // namespace qb
