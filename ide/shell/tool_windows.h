// The docking tool windows of the main window: caption, identity (the
// docking control's object name, which the layouts refer to), component
// name, image and tag; and the size a floating tool window opens at.
#pragma once

#include <string_view>
#include <vector>

namespace qb::ide {

struct TToolWindowDef {
  std::string_view Caption;
  std::string_view Identity;
  std::string_view Name;  // component name, may be empty
  int Image;
  int Tag;  // -1: none
};

const std::vector<TToolWindowDef>& ToolWindows();
// The docking controls placed in the form itself.
inline constexpr std::string_view kCodeExplorerIdentity = "aqCodeExplorer";
inline constexpr std::string_view kProjectSettingsIdentity = "aqProjectSettings";

struct TFloatingSize {
  int Width = 0, Height = 0;
  int MinWidth = 0, MinHeight = 0;  // 0: no minimum
  bool Sizeable = false;
};
// The size a floating tool window of that component name takes; false for
// names that keep the size the docking component gives them.
bool FloatingSizeOf(std::string_view name, TFloatingSize& size);

}  // namespace qb::ide
