// The inspector rows of the check box and the radio button, which their
// legacy twins keep the first 96 of.
#pragma once

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

TObjectPropertySet CheckBoxPropertySet(bool ft8xx);
TObjectPropertySet RadioButtonPropertySet(bool ft8xx);

}  // namespace qb::widgets
