// The registration of the screen widgets for the designer's tool palette
// (the pack's block registry: class, caption, category, in registration
// order) and for reading screens (the pack's class registry). The palette
// follows the display controller of the designer project: the FT8xx
// coprocessor widgets are registered only for FT8xx controllers; the legacy
// classes only while an older project is imported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::widgets {

// A row of the registration lists.
struct TScreenBlockRow {
  const char* ClassName;
  const char* Caption;
  const char* Category;  // "EVE", "Basic" or "Common"
  bool FT8xxOnly;        // registered by RegisterScreenBlocks only for controller types 17 to 22
};

// The 27 current widget classes and their 27 legacy twins, in registration
// order. A row whose class is not built is skipped by the registrations.
const std::vector<TScreenBlockRow>& CurrentScreenBlockRows();
const std::vector<TScreenBlockRow>& LegacyScreenBlockRows();

// Whether a display controller type is an FT8xx one (FT800 ... FT813: 17 to
// 22).
bool IsFT8xxControllerType(uint8_t controllerType);

// The palette for a display controller type: the block registry cleared,
// the 27 current classes removed from the class registry, then the FT8xx
// rows (for an FT8xx type) and the other twelve registered.
void RegisterScreenBlocks(uint8_t controllerType);
// The same with all 27 rows, whatever the controller.
void RegisterAllScreenBlocks();
// The block registry cleared and the 27 legacy rows registered; nothing is
// removed from the class registry, so the legacy classes stay readable.
void RegisterLegacyScreenBlocks();

// The palette's entries as lines "Category<TAB>Caption<TAB>Class" in
// registration order (what a tool prints).
std::vector<std::string> PaletteLines();

}  // namespace qb::widgets
