/*
 * Publishes the older toggle's stored properties: first the rows picked from the base block, then
 * those the shared toggle part appends. Starting values come from the base classes.
 */
#include "designer/widgets/legacy/dgr_ft_toggle_old.h"

#include <algorithm>
#include <cmath>

#include "designer/diagram/diagram.h"
#include "designer/diagram/tft_utils.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

TDgrEveToggleOld::TDgrEveToggleOld() = default;

const TClassInfo& TDgrEveToggleOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{"TDgrEveToggleOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    // Shadow and TextCells have to stay in this list because TDgrEveToggle::Assign reads state
    // from them: VOffset 1 means visible, Shadow.Color is the press colour and the first cell's
    // RotateFont is the active flag.
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "SelBrush", "Color", "SelColor", "Pen",
                             "Restrictions", "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor", "Visible",
                             "Layer", "LayerName", "Transparency", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    AppendOwnRows(r);
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
