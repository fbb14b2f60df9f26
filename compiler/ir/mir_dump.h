// A readable text form of intermediate code, one line per instruction:
// kind, operator and width, then destination and operands by name.
// Constants show as value:type, casts as (type)operand, a location reached
// through a pointer as [pointer] and the address of a symbol as @symbol.
// Used by tests and for debugging the optimizers.
#pragma once

#include <string>

#include "compiler/ir/label_list.h"
#include "compiler/ir/mir.h"

namespace qb {

class TMIRmachine;

std::string DumpOperand(const TSymbol* symbol);
// labels may be null; labels then show as L#<number>.
std::string DumpInstruction(const TinstMIR& instr, const TLabelList* labels);
// Every instruction of the machine, each line ended by "\n".
std::string DumpMachine(const TMIRmachine& machine, const TLabelList* labels);
// The instructions from first to last inclusive.
std::string DumpRange(const TMIRmachine& machine, int32_t first, int32_t last,
                      const TLabelList* labels);

}  // namespace qb
