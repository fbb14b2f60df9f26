// Where each object property stands in the designer's inspector: the path
// of captions from the top of the grid to its row ("Left", "Font/Size",
// "OnUp/Sound/Tone"). The inspector builds a property's row at that place
// and keys it by the property; an edit finds its property from the row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "designer/core/pnra_constants.h"

namespace qb::designer {

// The path of a property's row, its groups joined by '/'. A few properties
// stand elsewhere on an FT8xx screen (ft8xx).
std::string_view PropertyRowPath(TObjectProperty id, bool ft8xx = false);
// The caption of the row: the last part of the path.
std::string_view PropertyRowCaption(TObjectProperty id, bool ft8xx = false);
// The group the row stands in: the path before the caption (empty at the top).
std::string_view PropertyRowGroup(TObjectProperty id, bool ft8xx = false);
// The property whose row stands at a path, on either kind of screen (the
// first in value order where two share a place); nullopt for none.
std::optional<TObjectProperty> PropertyAtRowPath(std::string_view path);

}  // namespace qb::designer
