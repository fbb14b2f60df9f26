// The resource-name check with the IDE's warning dialog.
#pragma once

#include <string_view>

#include "ide/common/dialogs.h"

namespace qb::designer {

// CheckResourceName (designer/core/diagram_utils.h) reporting a bad name
// through the dialog service's warning; its answer is not used.
bool CheckResourceName(std::string_view fileName, std::string_view kind, qb::ide::IDialogs& dialogs);

}  // namespace qb::designer
