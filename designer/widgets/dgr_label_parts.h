// The label's inspector rows, which its legacy twin keeps the first 96 of.
#pragma once

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// The label's inspector rows: name, position, caption, vertical text,
// maximum length, the font rows, visible, active, opacity, the four handler
// names, static and tag; on an FT8xx controller without the vertical text
// and with the sixteen sound rows.
TObjectPropertySet LabelPropertySet(bool ft8xx);

}  // namespace qb::widgets
