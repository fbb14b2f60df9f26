/*
 * Gives the older progress bar its starting values and the table of rows through which its
 * properties are reached by name. The constructor runs the shared Construct first and then
 * overrides single values, so its own lines have to stay after that call. The row table is built
 * once, on the first call of StaticClassInfo, and shared from then on.
 */
#include "designer/widgets/legacy/dgr_progress_bar_old.h"

#include <cmath>

namespace qb::widgets {

using namespace qb::designer;

TDgrProgressBarOld::TDgrProgressBarOld() {
  Construct();
  BackColor = 0x808080;
  Height = 12.5;
  // Off FT8xx the characters run from 32 to 127; on FT8xx the range set up before this line is
  // kept.
  if (!CreatedOnFT8xx()) StartChar = 32, EndChar = 127;
  SystemFont = true;
  Shadow.Color = 0xE2E2E2;
  // Marks the bar visible: TDgrProgressBar::Assign tests this value for being exactly 1, so any
  // other value would take the bar over as hidden.
  Shadow.VOffset = 1;
  Shadow.HOffset = 0;
  FirstCell().RotateFont = true;
  FPropertySet = OlderPropertySetPart(FPropertySet);
}

const TClassInfo& TDgrProgressBarOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrProgressBarOld;
    TClassInfo c{"TDgrProgressBarOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendOlderBlockRows<C>(r);
    // One loop can make the four rows because all four fields are strings of this class; a field
    // of another type would not fit into the list.
    for (const auto& [name, field] : {std::pair{"OnUp", &C::OnUp}, std::pair{"OnDown", &C::OnDown},
                                      std::pair{"OnClick", &C::OnClick}, std::pair{"OnPress", &C::OnPress}})
      r.push_back(MakeProp<C, std::string>(name, TPropKind::String, field));
    r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
    // This row fills the bar's own field, while the takeover takes its press colour from
    // Shadow.Color, so a value read here does not reach the current bar.
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::StartChar));
    r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::EndChar));
    r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
    r.push_back(MakeProp<C, int>("Position", TPropKind::Integer, &C::Position));
    r.push_back(
        EnumProp(MakeProp<C, uint8_t>("Orientation", TPropKind::Enum, &C::Orientation), ProgressBarAlignmentInfo()));
    r.push_back(MakeProp<C, int>("MinPos", TPropKind::Integer, &C::MinPos));
    r.push_back(MakeProp<C, int>("MaxPos", TPropKind::Integer, &C::MaxPos));
    r.push_back(ColorFieldProp<C, TColor>("BackColor", &C::BackColor));
    r.push_back(MakeProp<C, bool>("Rounded", TPropKind::Boolean, &C::Rounded));
    r.push_back(MakeProp<C, int>("CornerRadius", TPropKind::Integer, &C::CornerRadius));
    r.push_back(MakeProp<C, bool>("ShowPercentage", TPropKind::Boolean, &C::ShowPercentage));
    r.push_back(MakeProp<C, bool>("ShowPosition", TPropKind::Boolean, &C::ShowPosition));
    r.push_back(MakeProp<C, bool>("Smooth", TPropKind::Boolean, &C::Smooth));
    r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
