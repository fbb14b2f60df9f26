// The driver unit of the FT8xx Pascal generator. The BASIC generator
// decides every block, routine, record and condition of the driver; its
// lines are read back here and written again in Pascal:
//
// - the declaration lines of the unit (constants, configuration records,
//   screen tables, globals, routine heads) by the line mapping below;
// - every run-time routine by its head and local section (the Pascal
//   heads differ from a plain mapping in a few places) and its body
//   through the statement rendering of pascal_statements.h, with the
//   selections, counted loops and comments of the driver routines.
#pragma once

#include <string>
#include <vector>

#include "designer/generators/ft8xx/pascal_statements.h"

namespace qb::generators::ft8xx {

// A BASIC routine head ("sub procedure X(dim a as T, dim b, c as U)",
// "sub function X(...) as T") as a Pascal head without its terminator:
// "procedure X(a: T; b, c: U)", "function X(...): T".
std::string PascalRoutineHead(const std::string& basicHead);

// One declaration line of the driver unit's head (a comment, a typed or
// external constant, a variable, a value line of a configuration record,
// a routine head, an empty line) in Pascal. `external`: the line belongs
// to the unit's ".inc" side file.
std::string PascalDeclarationLine(const std::string& basicLine, bool external);

// The name of the routine a BASIC head line declares ("" for another
// line).
std::string BasicRoutineName(const std::string& basicLine);

// A run of BASIC driver text: routines ("sub ... end sub") become Pascal
// routines, comment lines become Pascal comments, empty lines stay. The
// heads and locals follow the table of the driver's routines; `heads`
// maps a routine name to the head that replaces the mapped one.
struct TPascalRoutineHeads {
  std::vector<std::pair<std::string, std::string>> Heads;
  const std::string* Find(const std::string& name) const {
    for (const auto& [n, h] : Heads)
      if (n == name) return &h;
    return nullptr;
  }
};
void AppendPascalRoutines(const TPascalLines& basic, const TPascalRoutineHeads& heads, TPascalLines& out);

}  // namespace qb::generators::ft8xx
