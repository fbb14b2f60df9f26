// Every command of the main window as one table: name, category, caption
// and shortcut. Menus, toolbars and popup menus refer to these names only.
// An action is dormant when nothing is bound to it yet (the command comes
// with the part of the IDE that owns it, or has no effect at all); a
// dormant action shows disabled.
#pragma once

#include <string_view>
#include <vector>

namespace qb::ide {

struct TActionDef {
  std::string_view Name;
  std::string_view Category;  // empty: no category
  std::string_view Caption;
  std::string_view Shortcut;  // QKeySequence text, empty for none
};

// The 222 actions of MainActionManager, by category.
const std::vector<TActionDef>& MainActions();
// The ten external-tool actions of AllTools ("actTool1".."actTool10").
const std::vector<TActionDef>& ToolActions();

// Actions defined without any effect: they stay disabled for good.
bool IsDormantAction(std::string_view name);

}  // namespace qb::ide
