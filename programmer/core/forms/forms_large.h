// The large ATmega group (ATmega1284P … ATmega165P): twelve device rows
// and the variants of their lock, fuse and clock editors. The engine and
// its tables serve them; these files add only what the group's forms have
// of their own.
#pragma once

#include <vector>

#include "programmer/core/forms/device_specs.h"
#include "programmer/core/forms/editor_specs.h"

namespace qb::programmer {

// The group's device rows, ATmega1284P first.
std::vector<TDeviceFormSpec> LargeAtmegaRows();

// Appends the group's editor rows to the editor table being built; they
// start from the editors of the ATmega644 and ATmega2561 forms, which the
// table must already hold.
void AppendLargeAtmegaEditors(std::vector<TEditorSpec>& table);

}  // namespace qb::programmer
