// The AVR optimizer's view beyond one routine: the order in which routines
// are optimized (callees first), the registers a call destroys, and the
// run-time library routines that carry out operations the AVR has no
// instruction for.
#include <algorithm>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

namespace {

bool Contains(const TSymbolList& list, const TSymbol* s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

TSymbol* ToptimizerAvr::FindRoutineByName(std::string_view asmName) const {
  if (FindRoutine == nullptr) return nullptr;
  return FindRoutine(FindRoutineContext, asmName);
}

// ---------------------------------------------------------------------------
// Call graph

void ToptimizerAvr::WalkCallGraph(TSymbol* s) {
  if (s == nullptr) return;
  if (s->Linkage == lkExternal) {
    if (TSymbol* found = FindRoutineByName(s->AsmName)) s = found;
  }
  TSymbol* carrier = RoutineOf(s);
  if (carrier == nullptr || !carrier->Routine || Contains(RoutinesDone, s) || s->TypeCode != tcRoutine) return;
  auto open = std::find(RoutinesOpen.begin(), RoutinesOpen.end(), s);
  if (open != RoutinesOpen.end()) {
    // Every routine between s and the end of the open path lies on the
    // cycle that leads back to s.
    for (auto it = open; it != RoutinesOpen.end(); ++it)
      if (!Contains(RecursiveRoutines, *it)) RecursiveRoutines.push_back(*it);
    return;
  }
  RoutinesOpen.push_back(s);
  if (carrier->Routine->Callees) {
    // The list may grow while it is walked (library routines join it).
    const auto callees = *carrier->Routine->Callees;
    for (const TCalleeRef& callee : callees) WalkCallGraph(callee.Symbol);
  }
  if (!Contains(RoutinesDone, s)) {
    auto at = std::find(RoutinesOpen.begin(), RoutinesOpen.end(), s);
    if (at != RoutinesOpen.end()) RoutinesOpen.erase(at);
    RoutinesDone.push_back(s);
  }
}

void ToptimizerAvr::OrderRoutines() {
  if (routineAlone_) return;
  for (size_t i = 0; i < Routines.size(); ++i) WalkCallGraph(Routines[i]->RoutineSymbol);
  auto inUnit = [this](const TSymbol* s) {
    return std::any_of(Routines.begin(), Routines.end(),
                       [s](const std::unique_ptr<TOptimRoutine>& r) { return r->RoutineSymbol == s; });
  };
  RoutinesDone.erase(std::remove_if(RoutinesDone.begin(), RoutinesDone.end(),
                                    [&](const TSymbol* s) { return !inUnit(s); }),
                     RoutinesDone.end());
  for (size_t p = 0; p < RoutinesDone.size() && p < Routines.size(); ++p) {
    for (size_t q = 0; q < Routines.size(); ++q) {
      if (Routines[q]->RoutineSymbol != RoutinesDone[p]) continue;
      if (q != p) {
        auto entry = std::move(Routines[q]);
        Routines.erase(Routines.begin() + static_cast<std::ptrdiff_t>(q));
        Routines.insert(Routines.begin() + static_cast<std::ptrdiff_t>(p), std::move(entry));
      }
      break;
    }
  }
}

uint32_t ToptimizerAvr::RoutineRegisterUse(TSymbol* s) {
  if (s == nullptr || s->TypeCode != tcRoutine || s->Referent != nullptr) return kAllRegisters;
  if (s->Linkage == lkExternal) {
    TSymbol* found = FindRoutineByName(s->AsmName);
    if (found == nullptr || found->Linkage == lkExternal || found == s) return kAllRegisters;
    return RoutineRegisterUse(found);
  }
  // A routine on a cycle, found by the call-graph walk or (for library
  // routines that joined the callee lists later) on the current path.
  if (Contains(RecursiveRoutines, s) || Contains(registerUsePath_, s)) return kAllRegisters;
  TSymbol* carrier = RoutineOf(s);
  if (carrier == nullptr || !carrier->Routine) return kAllRegisters;
  uint32_t used = carrier->Routine->UsedRegisters;
  if (used == kAllRegisters || !carrier->Routine->Callees) return used;
  registerUsePath_.push_back(s);
  const auto callees = *carrier->Routine->Callees;
  for (const TCalleeRef& callee : callees) {
    used |= RoutineRegisterUse(callee.Symbol);
    if (used == kAllRegisters) break;
  }
  registerUsePath_.pop_back();
  return used;
}

// ---------------------------------------------------------------------------
// Library routines

bool ToptimizerAvr::IsHardwareByteMultiply(const TinstMIR& instr) const {
  if (instr.Operator != opMul || !HasHardwareMultiplier()) return false;
  return (TypeCodeFromIndex(InstrOperandWidth(instr)) & 0x7F) == tcByte;
}

bool ToptimizerAvr::IsLibraryOperation(const TinstMIR& instr) const {
  switch (instr.Operator) {
    case opMul:
      // Only the byte product is the MUL instruction; every wider product,
      // short included, is a call of a run-time routine.
      return !IsHardwareByteMultiply(instr);
    case opDiv:
    case opMod:
    case opTypeCast:
    case opReserved28:
      return true;
    case opCopy:
      return false;
    default:
      return IsFloatCode(static_cast<uint8_t>(TypeCodeFromIndex(InstrOperandWidth(instr)) & 0x7F));
  }
}

TSymbol* ToptimizerAvr::LibraryRoutineOf(const TinstMIR& instr) {
  const uint8_t type = static_cast<uint8_t>(TypeCodeFromIndex(InstrOperandWidth(instr)) & 0x7F);
  const bool multiplier = HasHardwareMultiplier();
  const uint8_t op = instr.Operator;
  const char* name = nullptr;
  switch (type) {
    case tcByte:
      if (op == opMul) {
        if (!multiplier) name = instr.Dest != nullptr && instr.Dest->Size == 1 ? "_Mul_8x8_U" : "_Mul_16x16";
      } else if (op == opDiv || op == opMod) {
        name = "_Div_8x8_U";
      }
      break;
    case tcWord:
      if (op == opMul) name = multiplier ? "_HWMul_16x16" : "_Mul_16x16";
      else if (op == opDiv || op == opMod) name = "_Div_16x16_U";
      break;
    case tcLongWord:
      if (op == opMul) name = multiplier ? "_HWMul_32x32" : "_Mul_32x32";
      else if (op == opDiv || op == opMod) name = "_Div_32x32_U";
      break;
    case tcShort:
    case tcInteger:
      if (op == opMul) name = multiplier ? "_HWMul_16x16" : "_Mul_16x16";
      else if (op == opDiv || op == opMod) name = "_Div_16x16_S";
      break;
    case tcLongInt:
      if (op == opMul) name = multiplier ? "_HWMul_32x32" : "_Mul_32x32";
      else if (op == opDiv || op == opMod) name = "_Div_32x32_S";
      break;
    case tcFloat:
    case tcDouble:
      switch (op) {
        case opMul: name = "_float_fpmul1"; break;
        case opDiv: name = "_float_fpdiv1"; break;
        case opAdd: name = "_float_fpadd1"; break;
        case opSub: name = "_float_fpsub1"; break;
        case opEqual: name = "_float_op_equ"; break;
        case opNotEqual: name = "_float_op_diff"; break;
        case opGreater: name = "_float_op_big"; break;
        case opLess: name = "_float_op_less"; break;
        case opGreaterEqual: name = "_float_op_gequ"; break;
        case opLessEqual: name = "_float_op_lequ"; break;
        default: break;
      }
      break;
    default:
      break;
  }
  TSymbol* found = name != nullptr ? FindRoutineByName(name) : nullptr;
  if (found == nullptr && op == opTypeCast && instr.Dest != nullptr) {
    const uint8_t to = instr.Dest->TypeCode;
    const uint8_t from = instr.Src1 != nullptr ? instr.Src1->TypeCode : tcNone;
    name = nullptr;
    // Only conversions between floating point and integers need a routine;
    // a cast between two integer types is done in place.
    if (IsFloatCode(to)) {
      if (from >= tcByte && from <= tcLongWord) name = "_float_ulong2fp";
      else if (from >= tcShort && from <= tcLongInt) name = "_float_slong2fp";
    } else if (to >= tcByte && to <= tcLongInt && IsFloatCode(from)) {
      name = "_float_fpint";
    }
    if (name != nullptr) found = FindRoutineByName(name);
  }
  if (found != nullptr && CurrentRoutine != nullptr) CurrentRoutine->AddCallee(found);
  return found;
}

}  // namespace qb
