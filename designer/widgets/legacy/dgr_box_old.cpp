/*
 * Sets up the two legacy boxes and the property tables that describe them. Each constructor
 * applies the shared defaults first, then its own minimum size, and last the changes for FT8xx,
 * which must follow because they overwrite some of the defaults. The class information of each box
 * names its base block's information and collects its rows from shared groups. The colour setters
 * keep the selection colour equal to the main colour, as the defaults do.
 */
#include "designer/widgets/legacy/dgr_box_old.h"

namespace qb::widgets {

namespace {

// What both legacy boxes start with.
template <class C>
void LegacyBoxDefaults(C& box) {
  box.Gradient.Visible = true;
  box.Gradient.StartColor = clWhite, box.Gradient.EndColor = clSilver;
  box.Color = clSilver;
  box.Shadow.Color = 0xE2E2E2;  // the press colour
  box.PressColorEnabled = true;
  box.Tag = 255;
  // Copies the colour, so it must follow the assignment of Color above.
  box.SelColor = box.Color;
  // Restrictions is a bit set; the 1 is widened to 64 bits before the shift.
  box.Restrictions = int64_t(1) << crNoRotation;
  box.Static_ = false;
  box.Width = 50, box.Height = 25;
}

}  // namespace

// ---- TDgrBoxOld ----------------------------------------------------------------------

TDgrBoxOld::TDgrBoxOld() {
  LegacyBoxDefaults(*this);
  Shape = bsNoShape;
  MarkVisibleAndActive();
  MinWidth = MinHeight = 1;
  // The older outline: the closed square in percent of the block.
  ShapePoints = {0, 0, 0, 100, 100, 100, 100, 0, 0, 0};
  if (CreatedOnFT8xx()) {
    Gradient.Visible = false;
    Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
    Color = clSilver;
    ColorTo = clWhite;
    Shadow.Color = clWhite;
    PressColorTo = clSilver;
    SelColor = Color;
    SetFT8xxSoundDefaults(false);
  }
}

const TClassInfo& TDgrBoxOld::StaticClassInfo() {
  // Built once, on the first call; the returned reference stays valid afterwards.
  static const TClassInfo info = [] {
    using C = TDgrBoxOld;
    TClassInfo c{"TDgrBoxOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    AppendOlderBlockRows<C>(c.Props);
    AppendLegacyTouchRows<C>(c.Props);
    Append(c.Props, SoundProps<C>());
    return c;
  }();
  return info;
}

void TDgrBoxOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
  if (CreatedOnFT8xx()) Gradient.StartColor = v;
}

void TDgrBoxOld::SetColorTo(TColor v) {
  ColorTo = v;
  if (CreatedOnFT8xx()) Gradient.EndColor = v;
}

// ---- TDgrBoxRoundOld -----------------------------------------------------------------

TDgrBoxRoundOld::TDgrBoxRoundOld() {
  LegacyBoxDefaults(*this);
  MarkVisibleAndActive();
  CornerRadius = 3;
  // Gives 6 from the radius of 3 set just above. SetCornerRadius only stores its value, so a later
  // radius does not move this minimum.
  MinWidth = MinHeight = 2 * CornerRadius;
  if (CreatedOnFT8xx()) {
    SetFT8xxSoundDefaults(false);
    Gradient.Visible = false;
  }
}

const TClassInfo& TDgrBoxRoundOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrBoxRoundOld;
    TClassInfo c{"TDgrBoxRoundOld", &TUMLStateBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    AppendOlderBlockRows<C>(c.Props);
    AppendLegacyTouchRows<C>(c.Props);
    c.Props.push_back(MakeProp<C, int>("CornerRadius", TPropKind::Integer, &C::CornerRadius));
    Append(c.Props, SoundProps<C>());
    return c;
  }();
  return info;
}

void TDgrBoxRoundOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
}

}  // namespace qb::widgets
