// Register allocation of the AVR optimizer: interference, coalescing,
// splitting around library calls, temporary registers, bit variables, frame
// slots, spill code, variable registers and local promotion.
//
// Not built yet: every entry point counts an optimizer failure, so that a
// unit is never written without allocated registers.
#include "compiler/ir/optimizer_avr.h"

namespace qb {

namespace {
// Each method passes one shared text to MarkFailed, which raises ErrorCount and reports an
// internal error naming the current routine. Instructions, lists and register sets handed in by
// reference stay as they were, and methods with a result return a fixed value. No method here
// calls another or keeps state, so the only trace of a call is the counted failure. The unnamed
// namespace keeps this text apart from the constant of the same name in
// optimizer_avr_alloc_vars.cpp.
constexpr const char* kNotAvailable = "register allocation is not available";
}  // namespace

void ToptimizerAvr::BuildInterference() { MarkFailed(kNotAvailable); }
void ToptimizerAvr::BuildBitInterference() { MarkFailed(kNotAvailable); }
void ToptimizerAvr::CoalesceAndSweep(TOptimRoutine&) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::CoalesceCopies(bool) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::CoalesceBitCopies(bool) { MarkFailed(kNotAvailable); }
// The routine pointer comes in by reference but is not reseated, and no instruction is inserted,
// so the caller's record and its indexes still hold.
void ToptimizerAvr::SplitAroundLibraryCalls(TOptimRoutine*&, int32_t) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::SplitTemporaries(TOptimRoutine&) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::ReplaceOperand(TinstMIR&, TSymbol*, TSymbol*) { MarkFailed(kNotAvailable); }

void ToptimizerAvr::AllocateTemporaries(TOptimRoutine&) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::AssignTemporaryRegisters(TOptimRoutine&) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::FindRegisterRun(TSymbol*, int32_t, const std::bitset<256>&) { MarkFailed(kNotAvailable); }
void ToptimizerAvr::ReleaseRegisters(const TSymbol*, std::bitset<256>&) { MarkFailed(kNotAvailable); }
// Null comes back whatever the arguments are, so a caller must look at ErrorCount to tell this
// from an ordinary null result.
TSymbol* ToptimizerAvr::OverlapsPair(TSymbol*, const TSymbol*) {
  MarkFailed(kNotAvailable);
  return nullptr;
}
TSymbol* ToptimizerAvr::OverlapsRun(const TSymbol*, TSymbol*) {
  MarkFailed(kNotAvailable);
  return nullptr;
}
void ToptimizerAvr::AssignBitVariables() { MarkFailed(kNotAvailable); }
// The result is -1 rather than 0 because 0 is a valid register number on the AVR.
int32_t ToptimizerAvr::NthFreeRegister(int32_t) {
  MarkFailed(kNotAvailable);
  return -1;
}
// Neither list is touched, so no spill code is queued for insertion.
bool ToptimizerAvr::SpillTemporaries(TSymbolList&, TSortedInsertList&) {
  MarkFailed(kNotAvailable);
  return false;
}
void ToptimizerAvr::SpillAtInstruction(int32_t, TinstMIR&, TSymbol*, bool, TSortedInsertList&) {
  MarkFailed(kNotAvailable);
}
void ToptimizerAvr::PromoteLocalsToRegisters(TOptimRoutine&) { MarkFailed(kNotAvailable); }
// As in NthFreeRegister, -1 cannot be taken for a register; the bit set is neither read nor
// changed.
int32_t ToptimizerAvr::FindFreeRun(TSymbol*, int32_t, std::bitset<256>&) {
  MarkFailed(kNotAvailable);
  return -1;
}

bool ToptimizerAvr::AllocateVariables(TOptimRoutine*&, int32_t) {
  MarkFailed(kNotAvailable);
  return true;  // no retry: the failure is counted
}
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
// No symbol is created, so OwnedSymbols does not grow and the caller must not dereference the
// result.
TSymbol* ToptimizerAvr::CloneWithBase(TSymbol*, TSymbol*) {
  MarkFailed(kNotAvailable);
  return nullptr;
}

}  // namespace qb
