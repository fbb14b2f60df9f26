/*
 * Sets up the clock's defaults, publishes its properties and paints it by passing its state to
 * PaintClockFace. The constructor writes the fields directly, without the setters and their
 * redraws. The class info is built on first use and shared by all clocks.
 */
#include "designer/widgets/dgr_clock.h"

namespace qb::widgets {

TObjectPropertySet TDgrEveClock::DefaultPropertySet() {
  return PropertySetFromBytes({0x0f, 0x00, 0x00, 0x80, 0x07, 0x10, 0xc4, 0x03, 0x00, 0xc0, 0xe1, 0x0e, 0xfc, 0xff, 0x03});
}

TDgrEveClock::TDgrEveClock() {
  Tag = 255;
  Shape = bsNoShape;
  FVisible = true;
  Active = true;
  FStatic = false;
  // One bit per restriction, shifted as a 64-bit number. With the ratio kept, a square clock stays
  // square when it is resized.
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Pen.Color = clBlack;
  Color = 0xD17802;
  FPressColor = 0xFF0000;  // clBlue
  FPressColorEnabled = false;
  Width = 70, Height = 70;
  MinWidth = MinHeight = 20;
  HideSideHandles(*this);
  Clock = TClockValues{};  // 1:15:30, hands and ticks shown, not flat
  SetFT8xxSoundDefaults(true);
  FPropertySet = DefaultPropertySet();
}

const TClassInfo& TDgrEveClock::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveClock;
    TClassInfo c{"TDgrEveClock", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height"}) r.push_back(PackProp(block, name));
    // Has to follow Width and Height: setting the radius makes both sides twice its value, and a
    // side applied later would undo the square.
    r.push_back(RadiusProp<C>());
    for (const char* name : {"Brush", "SelBrush", "Color", "Pen", "Restrictions", "MinWidth", "MinHeight", "Transparent",
                             "Shadow", "Cursor", "Layer", "LayerName", "Transparency", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    AppendClockRows<C>(r, "Hour", "Minute", "Second", "MiliSecond");
    for (const char* name : {"Static_", "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled"})
      r.push_back(Row<C>(name));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    for (const char* name : {"Visible", "Opacity", "Active"}) r.push_back(Row<C>(name));
    return c;
  }();
  return info;
}

void TDgrEveClock::PaintBlock(TDrawContext& context) { PaintClockFace(*this, Clock, FaceColor(context), context, false); }

}  // namespace qb::widgets
