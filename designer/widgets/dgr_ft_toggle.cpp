/*
 * Builds the property table of the current toggle once, on the first call: rows taken by name from
 * the block's own table, then the toggle's rows, which TEveToggleCommon appends last.
 */
#include "designer/widgets/dgr_ft_toggle.h"

namespace qb::widgets {

const TClassInfo& TDgrEveToggle::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveToggle;
    TClassInfo c{"TDgrEveToggle", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Font", "SelBrush", "Color", "SelColor", "Pen",
                             "Restrictions", "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor"})
      r.push_back(PackProp(block, name));
    // Visible is bound to VisibleFlag, the field GetVisible and SetVisible use in the current
    // toggle.
    r.push_back(MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::VisibleFlag));
    r.push_back(MakeProp<C, bool>("Active", TPropKind::Boolean, &TWidgetEvents::Active));
    for (const char* name : {"Layer", "LayerName", "Transparency", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    AppendOwnRows(r);
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
