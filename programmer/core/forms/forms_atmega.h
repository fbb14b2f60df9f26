// The hook of the ATmega forms with CKOPT, JTAG and clock-divider,
// high-byte brown-out and LCD-controller fuse layouts into the editor table.
// Private to the editor table.
#pragma once

#include <vector>

#include "programmer/core/forms/editor_specs.h"

namespace qb::programmer {

// Appends the editor rows of these forms.
void AppendAtmegaEditorSpecs(std::vector<TEditorSpec>& table);

}  // namespace qb::programmer
