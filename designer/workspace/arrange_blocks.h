// The arrangement rules applied to the selected controls of a diagram:
// each control is measured through its capabilities (bounds, circle, line
// points, group block, in that order), arranged, and written back.
#pragma once

#include <string_view>

#include "designer/diagram/diagram.h"

namespace qb::workspace {

// Runs the arrangement command on the diagram's selection and records one
// undo step. A member of a selected group is measured but not moved; a
// group that moves takes its members along. False for a name that is no
// arrangement command.
bool ArrangeSelection(qb::diagram::TatDiagram& diagram, std::string_view command);

}  // namespace qb::workspace
