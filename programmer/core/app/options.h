// The programmer's options: the check boxes of the options dialog, the
// theme number and the rule of the two "ALL" boxes. They are kept in the
// main window's registry values, one Boolean per box and "Theme".
#pragma once

#include <array>
#include <string>

#include "programmer/core/app/main_model.h"
#include "platform/user_folders.h"

namespace qb::programmer {

inline constexpr int kThemeCount = 8;
// Theme names by theme number.
inline constexpr std::array<const char*, kThemeCount> kThemeNames = {
    "Default",          "Office 2007 Obsidian", "Office 2003 Blue", "Office 2003 Olive",
    "Office 2003 Silver", "Office 2007 Luna",   "Windows 98",       "Office 2007 Silver"};
// The theme menu's entries, top to bottom, as theme numbers.
inline constexpr std::array<int, kThemeCount> kThemeMenuOrder = {0, 5, 1, 7, 2, 3, 4, 6};

// One check box: its state and whether it can be changed.
struct TOptionBox {
  bool Checked = false;
  bool Enabled = true;
};

struct TProgrammerOptions {
  enum Box {
    VerifyWR,       // "Verify Chip Writes": stored only
    ClrBuffOnLOAD,  // "Clear Buffers Before Load"
    AutoHEXReload,  // "Automatic HEX File Reload"
    DATApreserve,   // "Preserve DATA (EEPROM)"
    W_CODE, W_DATA, W_LOCK, W_FUSE, W_ALL,
    V_CODE, V_DATA, V_LOCK, V_FUSE, V_ALL,
    HINTSD,         // "Hints Disabled"
    kBoxCount
  };
  TProgrammerOptions();

  std::array<TOptionBox, kBoxCount> Boxes{};
  // The chosen theme number; a stored number outside 0 to 7 is kept but
  // changes no look.
  int Theme = 0;

  bool Checked(Box b) const { return Boxes[b].Checked; }
  // A click on a box: "Program ALL" and "Read/Verify ALL" check and lock
  // their group's four boxes, or unlock them (the checks stay). A locked box
  // does not change.
  void Click(Box b);
  void SetChecked(Box b, bool checked);
  // The ALL rule applied to both groups (the first activation runs it).
  void ApplyAllRules();
  // The theme button's caption: the theme's name, "Default" outside 0 to 7.
  std::string ThemeCaption() const;
  bool ThemeValid() const { return Theme >= 0 && Theme < kThemeCount; }

  // The options the device operations and the HEX loader take.
  void CopyTo(TMainOptions& options) const;

  // The registry value of each box.
  static const char* RegistryName(Box b);
  // Reads the stored values (a missing value leaves its box as it is) and
  // writes them back.
  void Load(const platform::TSuiteRegistry& registry, const std::string& key);
  void Save(platform::TSuiteRegistry& registry, const std::string& key) const;
};

// The registry key of the main window's values.
std::string MainRegistryKey();

}  // namespace qb::programmer
