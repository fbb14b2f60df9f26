/*
 * Holds the options as an array of boxes, enforces the lock that an ALL box puts on its group, and
 * carries the state to the registry and the device options. Clicks pass through SetChecked, which
 * refuses locked boxes, while Load writes Checked directly and runs ApplyAllRules at the end.
 * Enabled is not stored: it is derived again from the two ALL boxes.
 */
#include "programmer/core/app/options.h"

#include <cstdlib>

namespace qb::programmer {

TProgrammerOptions::TProgrammerOptions() {
  for (Box b : {VerifyWR, ClrBuffOnLOAD, AutoHEXReload, W_CODE, W_DATA, W_LOCK, W_FUSE, V_CODE, V_DATA, V_LOCK,
                V_FUSE})
    Boxes[b].Checked = true;
}

void TProgrammerOptions::SetChecked(Box b, bool checked) {
  if (!Boxes[b].Enabled) return;
  Boxes[b].Checked = checked;
  if (b == W_ALL || b == V_ALL) ApplyAllRules();
}

void TProgrammerOptions::Click(Box b) { SetChecked(b, !Boxes[b].Checked); }

void TProgrammerOptions::ApplyAllRules() {
  // The four boxes of a group must stay consecutive in the enum: W_CODE is 4, so the loop reaches
  // 4 to 7, and V_CODE is 9, reaching 9 to 12. The ALL boxes lie outside both ranges and are not
  // locked here.
  for (auto [all, first] : {std::pair{W_ALL, W_CODE}, std::pair{V_ALL, V_CODE}}) {
    const bool locked = Boxes[all].Checked;
    for (int i = 0; i < 4; ++i) {
      TOptionBox& box = Boxes[static_cast<std::size_t>(first + i)];
      if (locked) box.Checked = true;
      box.Enabled = !locked;
    }
  }
}

std::string TProgrammerOptions::ThemeCaption() const {
  return ThemeValid() ? kThemeNames[static_cast<std::size_t>(Theme)] : kThemeNames[0];
}

void TProgrammerOptions::CopyTo(TMainOptions& o) const {
  o.PreserveDATA = Checked(DATApreserve);
  o.ClearBuffersBeforeLoad = Checked(ClrBuffOnLOAD);
  o.AutoHexReload = Checked(AutoHEXReload);
  o.WriteCODE = Checked(W_CODE);
  o.WriteDATA = Checked(W_DATA);
  o.WriteLOCK = Checked(W_LOCK);
  o.WriteFUSE = Checked(W_FUSE);
  o.VerifyCODE = Checked(V_CODE);
  o.VerifyDATA = Checked(V_DATA);
  o.VerifyLOCK = Checked(V_LOCK);
  o.VerifyFUSE = Checked(V_FUSE);
}

const char* TProgrammerOptions::RegistryName(Box b) {
  // Indexed by Box, so the order must follow the enum; a renamed entry no longer finds the value
  // stored under its old name.
  static constexpr const char* names[kBoxCount] = {
      "Verify WR",    "Clr Buffs PreLoad", "Auto HEX Reload", "DATA Preserve", "Program CODE",
      "Program DATA", "Program LOCK",      "Program FUSE",    "Program ALL",   "Verify CODE",
      "Verify DATA",  "Verify LOCK",       "Verify FUSE",     "Verify ALL",    "Hints Disabled"};
  return names[b];
}

void TProgrammerOptions::Load(const platform::TSuiteRegistry& registry, const std::string& key) {
  auto read = [&](Box b) {
    if (!registry.ValueExists(key, RegistryName(b))) return;
    const std::string v = registry.ReadString(key, RegistryName(b));
    // Save writes "1" or "0"; "True" and "true" count as checked too, but "TRUE" parses as 0 and
    // unchecks the box.
    Boxes[b].Checked = v == "True" || v == "true" || (!v.empty() && std::strtol(v.c_str(), nullptr, 10) != 0);
  };
  // The order of the main window: the four advanced boxes and the hints,
  // the theme, then the program and verify groups.
  for (Box b : {VerifyWR, DATApreserve, ClrBuffOnLOAD, AutoHEXReload, HINTSD}) read(b);
  if (registry.ValueExists(key, "Theme")) {
    const std::string v = registry.ReadString(key, "Theme");
    char* end = nullptr;
    const long theme = std::strtol(v.c_str(), &end, 10);
    // A number with a tail, such as "3x", leaves Theme unchanged.
    if (!v.empty() && *end == 0) Theme = static_cast<int>(theme);
  }
  for (Box b : {W_ALL, W_CODE, W_DATA, W_LOCK, W_FUSE, V_ALL, V_CODE, V_DATA, V_LOCK, V_FUSE}) read(b);
  // Must follow the reads: a stored W_ALL of 1 beside a W_CODE of 0 ends with W_CODE checked and
  // locked.
  ApplyAllRules();
}

void TProgrammerOptions::Save(platform::TSuiteRegistry& registry, const std::string& key) const {
  for (std::size_t b = 0; b < kBoxCount; ++b)
    registry.WriteString(key, RegistryName(static_cast<Box>(b)), Boxes[b].Checked ? "1" : "0");
  registry.WriteString(key, "Theme", std::to_string(Theme));
}

std::string MainRegistryKey() { return std::string(platform::kRegBrancoteKey) + "\\" + kProgramVersion; }

}  // namespace qb::programmer
