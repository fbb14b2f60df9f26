/*
 * Gives the older circle its starting values, lists its rows and sets its two colours together.
 * The constructor first fills in the general values and then replaces the property set and hides
 * the gradient on FT8xx.
 */
#include "designer/widgets/legacy/dgr_circle_old.h"

namespace qb::widgets {

TDgrCircleOld::TDgrCircleOld() {
  Gradient.Visible = true;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Color = clSilver;
  Shadow.Color = 0xE2E2E2;  // the press colour
  PressColorEnabled = true;
  Tag = 255;
  // Must follow the Color line: a new circle then starts with both colours at clSilver, the same
  // pairing SetColor() makes.
  SelColor = Color;
  MarkVisibleAndActive();
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Static_ = false;
  Width = 37, Height = 37;
  MinWidth = MinHeight = 1;
  HideSideHandles(*this);
  SetOlderPropertySet(PropertySetOther());
  if (CreatedOnFT8xx()) {
    SetOlderPropertySet(PropertySetFT8xx());
    Gradient.Visible = false;
    SetFT8xxSoundDefaults(false);
  }
}

const TClassInfo& TDgrCircleOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrCircleOld;
    TClassInfo c{"TDgrCircleOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    AppendOlderBlockRows<C>(c.Props);
    AppendLegacyTouchRows<C>(c.Props);
    Append(c.Props, SoundProps<C>());
    return c;
  }();
  return info;
}

void TDgrCircleOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
}

}  // namespace qb::widgets
