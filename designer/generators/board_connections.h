// The block of the driver module that names the board's wiring: the
// display's port and pin variables in their fixed order, the touch panel's
// drive pins (or the TSC2006's select and reset pins), the global variables
// of the touch processing, and the check that the board names every pin
// and value the generated program needs.
#pragma once

#include <string>
#include <string_view>

#include "designer/core/diagram_utils.h"
#include "designer/generators/generation_context.h"

namespace qb::generators {

class TCodeGeneratorBase;

// The display connection entries in the order the driver declares them:
// the data port (or its two halves on a 16-bit bus), RST, BLED, RS, CS, RD,
// WR, then the direction registers in the same order, every name with the
// display prefix. The first entry of each name (any letter case) is copied
// whole; entries of other names are left out.
TStringList OrderTFTConnections(const TStringList& connections);

// What a generation found missing on the board: the names, five to a line,
// and whether there is any.
struct TBoardFieldCheck {
  bool Missing = false;
  std::string Names;
  int OnLine = 0;
  // Appends a name: the first alone, the next four after ", ", the sixth
  // after ", " and a line break, which starts the next line of five.
  void AddUndeclaredBoardField(std::string_view name);
};

// "dim " + name + " as sbit at " + value, the first " at" of the name
// taken out.
// C keeps the name as it is: "sbit NAME at VALUE;"; Pascal
// "var NAME : sbit at VALUE;".
void AddSbitDeclaration(TStringList& lines, std::string name, const std::string& value, uint8_t language = olBasic);

// The connections block and the global variables of the driver (the board's
// display connection list is put in its fixed order on the way), the touch
// variables, then the board-field check: missing values are reported once,
// in one error dialog, and written as they stand.
void AddModuleConnections(TCodeGeneratorBase& generator, TStringList& lines);

// Whether the board names every display connection the driver declares
// and drives: the data port (or its two halves), RST, BLED, RS, CS, RD and
// WR, and their direction registers where the architecture has them. A
// board without its display connection list, or without one of these, is
// refused with an error dialog naming the board and what it lacks: the
// driver would use pins that nothing declares. The MCU-internal display
// controller needs none.
bool CheckDisplayConnections(const TCodeGeneratorBase& generator);

// The check of the resistive panel's fields (touch code 1 with touch
// enabled only), reporting with what `check` holds already.
void CheckBoardFields(TCodeGeneratorBase& generator, TBoardFieldCheck& check);

}  // namespace qb::generators
