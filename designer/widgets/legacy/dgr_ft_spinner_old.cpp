/*
 * Supplies the starting values of the older spinner and the table through which its properties are
 * stored. Geometry and general block rows are taken from the base block's table, while style,
 * scale, enabled state and display size are bound to the spinner's own members. The order of the
 * calls is the order of the rows.
 */
#include "designer/widgets/legacy/dgr_ft_spinner_old.h"

#include <algorithm>
#include <cmath>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

TDgrEveSpinnerOld::TDgrEveSpinnerOld() {
  // No row for Transparent is added below, so reading the rows leaves this value in place and
  // TDgrEveSpinner::Assign copies it.
  Transparent = true;
  Shadow.VOffset = 1;
  Shadow.Transparency = 1;
  FirstCell().RotateFont = true;
}

const TClassInfo& TDgrEveSpinnerOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveSpinnerOld;
    TClassInfo c{"TDgrEveSpinnerOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height"}) r.push_back(PackProp(block, name));
    // The older names map to the same numeric values as the current style, which lets the takeover
    // copy Style without a conversion.
    r.push_back(EnumProp(MakeProp<C, uint8_t>("Style", TPropKind::Enum, &C::Style), OldSpinnerStyleInfo()));
    r.push_back(EnumProp(MakeProp<C, uint8_t>("Scale", TPropKind::Enum, &C::Scale), SpinnerScaleInfo()));
    r.push_back(MakeProp<C, bool>("Enabled", TPropKind::Boolean, &C::Enabled));
    for (const char* name : {"Brush", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth", "MinHeight",
                             "Cursor", "Visible", "Layer", "LayerName", "ShowHint", "Hint"})
      r.push_back(PackProp(block, name));
    r.push_back(MakeProp<C, double>("DispWidth", TPropKind::Float, &C::DispWidth));
    r.push_back(MakeProp<C, double>("DispHeight", TPropKind::Float, &C::DispHeight));
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
