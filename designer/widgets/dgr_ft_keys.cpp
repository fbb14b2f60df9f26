/*
 * Describes the current keys widget's published properties as one ordered table, joining rows
 * taken from the diagram block with those shared by both kinds of keys.
 */
#include "designer/widgets/dgr_ft_keys.h"

#include <cmath>

namespace qb::widgets {

// The table is built on the first call and kept for the program's life, so the returned reference
// stays valid.
const TClassInfo& TDgrEveKeys::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveKeys;
    TClassInfo c{"TDgrEveKeys", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top"}) r.push_back(PackProp(block, name));
    r.push_back(PackProp(block, "Width", "width"));
    for (const char* name : {"Height", "Font", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth",
                             "MinHeight", "Transparent", "Shadow", "Cursor", "Layer", "LayerName", "Transparency",
                             "ShowHint", "Hint", "Gradient", "TextCells"})
      r.push_back(PackProp(block, name));
    AppendOwnRows(r);
    // These three rows bind straight to the fields, so writing them bypasses SetVisible,
    // SetMaxLength and SetActive.
    r.push_back(MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::VisibleFlag));
    r.push_back(MakeProp<C, int>("MaxLength", TPropKind::Integer, &C::MaxLength));
    r.push_back(MakeProp<C, bool>("Active", TPropKind::Boolean, &TWidgetEvents::Active));
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
