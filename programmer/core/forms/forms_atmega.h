// The hooks of the ATmega forms with CKOPT, JTAG and clock-divider,
// high-byte brown-out and LCD-controller fuse layouts into the editor table
// and its texts. Private to the editor table.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/core/forms/editor_specs.h"

namespace qb::programmer {

// Appends the editor rows of these forms.
void AppendAtmegaEditorSpecs(std::vector<TEditorSpec>& table);

// Their own start-up text sets (numbers 200 and up), nullptr for any other
// number.
const std::array<const char*, 4>* AtmegaStartupSet(int number);

// Their own texts: lock hint sets ("LB-M128", "LB-M162"), the items of the
// brown-out lists and of the clock-source lists by name; nullptr when
// unknown.
const std::vector<std::string>* AtmegaLockHintTexts(std::string_view set);
const std::vector<std::string>* AtmegaBrownOutItems(std::string_view list);
const std::vector<std::string>* AtmegaClockSourceItems(std::string_view list);

}  // namespace qb::programmer
