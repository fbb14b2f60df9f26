/*
 * Builds the property table of the current spinner: one TClassInfo, filled by a lambda on the
 * first call and returned by reference from then on. Its rows mix properties taken from the
 * block's own table with fields of the spinner, in the order in which they are pushed.
 */
#include "designer/widgets/dgr_ft_spinner.h"

namespace qb::widgets {

const TClassInfo& TDgrEveSpinner::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveSpinner;
    TClassInfo c{"TDgrEveSpinner", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height"}) r.push_back(PackProp(block, name));
    // Style and Scale are plain bytes, so each row is paired with a table of names whose order has
    // to match the constants: _ssRotatingClock is value 2 and stands at index 2.
    r.push_back(EnumProp(MakeProp<C, uint8_t>("Style", TPropKind::Enum, &C::Style), SpinnerStyleInfo()));
    r.push_back(EnumProp(MakeProp<C, uint8_t>("Scale", TPropKind::Enum, &C::Scale), SpinnerScaleInfo()));
    r.push_back(MakeProp<C, bool>("Enabled", TPropKind::Boolean, &C::Enabled));
    for (const char* name : {"Brush", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth", "MinHeight",
                             "Cursor", "Visible", "Layer", "LayerName", "ShowHint", "Hint", "Transparency",
                             "Transparent"})
      r.push_back(PackProp(block, name));
    r.push_back(MakeProp<C, double>("DispWidth", TPropKind::Float, &C::DispWidth));
    r.push_back(MakeProp<C, double>("DispHeight", TPropKind::Float, &C::DispHeight));
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
