/*
 * Gives the older FT8xx clock its starting values, lists its rows and paints its face. The time
 * rows fill Clock, which PaintBlock() draws from and the takeover copies as a whole.
 */
#include "designer/widgets/legacy/dgr_clock_old.h"

namespace qb::widgets {

TDgrEveClockOld::TDgrEveClockOld() {
  Shadow.Color = 0xFEC67A;  // the press colour
  Tag = 255;
  Shape = bsNoShape;
  // Runs before Color becomes 0xD17802, so it keeps the colour the base class left. Moved below
  // that line, it would make both colours 0xD17802.
  SelColor = Color;  // the pack's colour of this moment
  MarkVisibleAndActive();
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Static_ = false;
  Pen.Color = clBlack;
  Color = 0xD17802;
  Width = 70, Height = 70;
  MinWidth = MinHeight = 30;
  PressColorEnabled = true;
  HideSideHandles(*this);
  Clock = TClockValues{};  // 1:15:30, hands and ticks shown, not flat
  SetFT8xxSoundDefaults(false);
  SetOlderPropertySet(DefaultPropertySet());
}

const TClassInfo& TDgrEveClockOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveClockOld;
    TClassInfo c{"TDgrEveClockOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    // These rows come by name from the block's own table. Shadow belongs among them because its
    // colour holds the press colour.
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen",
                             "Restrictions", "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor", "Visible",
                             "Layer", "LayerName", "Transparency", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    AppendClockRows<C>(r, "hh", "mm", "ss", "ms");
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    return c;
  }();
  return info;
}

void TDgrEveClockOld::PaintBlock(TDrawContext& context) { PaintClockFace(*this, Clock, Color, context, true); }

// Brings both colours to v, which ends the difference the constructor leaves between them.
void TDgrEveClockOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
}

}  // namespace qb::widgets
