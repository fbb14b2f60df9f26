/*
 * Builds the property rows of the older keys, once and on first use; state and behaviour come from
 * the shared base template.
 */
#include "designer/widgets/legacy/dgr_ft_keys_old.h"

#include <cmath>

#include "designer/core/configure.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/tft_utils.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

TDgrEveKeysOld::TDgrEveKeysOld() = default;

const TClassInfo& TDgrEveKeysOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{"TDgrEveKeysOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top"}) r.push_back(PackProp(block, name));
    // Kept out of the loops because it alone passes a second, lower-case name; its place between
    // Top and Height is preserved.
    r.push_back(PackProp(block, "Width", "width"));
    for (const char* name : {"Height", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth", "MinHeight",
                             "Transparent", "Shadow", "Cursor", "Visible", "Layer", "LayerName", "Transparency",
                             "ShowHint", "Hint", "Gradient", "TextCells"})
      r.push_back(PackProp(block, name));
    // The keys' own rows go last, after all the pack's.
    AppendOwnRows(r);
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
