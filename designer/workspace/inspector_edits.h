// The inspector's edits on the selection: an "inspector changed" row is
// keyed by the object property it was built for, and its value is written
// into every selected control of the active screen through the control's
// capabilities, with the inspector's checks. The value is converted and
// checked once before the first control is touched: a value that does not
// convert changes no control, shows a message and the row takes its old
// value again. Each applied edit records one undo step on the screen's
// diagram, except position and size edits while the mouse moves or resizes.
#pragma once

#include <optional>
#include <string>

#include "designer/core/pnra_constants.h"
#include "designer/workspace/inspector_grid.h"

namespace qb::workspace {

class TDisplayController;
class TOvScreen;

// The property id an edited row stands for: the one it was built for, else
// the one whose place it stands at (none for a row at no property's place).
std::optional<qb::designer::TObjectProperty> RowProperty(const TInspectorItem& row);

// Applies the row to the selection of the screen. Returns whether an undo
// step was recorded.
bool ApplyInspectorEdit(TDisplayController& display, TOvScreen& screen, TInspectorItem& row);

}  // namespace qb::workspace
