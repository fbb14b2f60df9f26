// The sketch area's inspector rows, which its legacy twin keeps the first 96
// of.
#pragma once

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// The sketch area's inspector rows (the same on every controller).
TObjectPropertySet SketchPropertySet();

}  // namespace qb::widgets
