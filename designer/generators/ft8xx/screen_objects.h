// The objects of a screen as the FT8xx generators list them, for the BASIC,
// C and Pascal modules alike.
#pragma once

#include <vector>

#include "designer/diagram/blocks.h"
#include "designer/diagram/diagram.h"
#include "designer/generators/obj_types.h"

namespace qb::generators::ft8xx {

// A group block only gathers other objects; it is no object of a list.
bool IsGroupBlockByName(const qb::diagram::TCustomDiagramBlock* control);
// The screen's object types, group blocks left out.
TObjTypeSet ScreenObjectTypes(const qb::diagram::TatDiagram* screen);
// The objects of the type that a per-screen array lists: every object of
// the type, so that the array holds as many as the screen record counts
// (an object without a text cell, such as a box, is drawn as well).
std::vector<qb::diagram::TCustomDiagramBlock*> ScreenListElements(const qb::diagram::TatDiagram* screen, int type);

}  // namespace qb::generators::ft8xx
