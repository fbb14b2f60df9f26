/*
 * Paints a progress bar as filled capsules laid over each other, and gives the current and the
 * older bar their shared defaults and property rows. Painting reads the bar and its arguments and
 * changes neither; the layout step is separate and touches only the minimum width. The constructor
 * and AppendRows are templates instantiated at the end for both variants, which differ in how they
 * keep visibility and the property set.
 */
#include "designer/widgets/dgr_ft_progress_bar_parts.h"

#include <cmath>

#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

void LayoutEveProgressBar(TCustomDiagramBlock& bar) {
  // Under the default rounding mode a height of 8.5 gives 8 and 9.5 gives 10. The 1e9 bound keeps
  // the cast to int in range; a NaN, infinite or huge height leaves MinWidth as it was.
  const double h = std::nearbyint(bar.Height);
  if (std::isfinite(h) && std::fabs(h) < 1e9) bar.MinWidth = int(h);
}

void PaintEveProgressBar(const TCustomDiagramBlock& bar, TColor backColor, double value, uint16_t range, bool flat,
                         TDrawContext& c) {
  const double L = bar.Left, T = bar.Top, W = bar.Width, H = bar.Height, R = L + W, B = T + H;
  if (!AllFinite({L, T, W, H})) return;
  TDrawerPen pen;
  pen.Width = 0;
  pen.Transparency = 100;
  c.Drawer.SetPen(pen);
  TDrawerBrush brush;
  brush.Mode = bmSolid;
  brush.Transparency = bar.Transparency;
  auto fill = [&](TColor colour) {
    brush.Color = brush.Color2 = colour;
    c.Drawer.SetBrush(brush);
  };
  if (flat) {
    fill(backColor);
    c.Drawer.RoundRect(L, T, R, B, H, H);
  } else {
    // The order matters: the track colour goes on last and covers the middle of both capsules, so
    // only half a unit of black shows at the top left and of white at the bottom right.
    fill(clBlack);
    c.Drawer.RoundRect(L - 0.5, T - 0.5, R, B, H, H);
    fill(clWhite);
    c.Drawer.RoundRect(L, T, R + 0.5, B + 0.5, H, H);
    fill(backColor);
    c.Drawer.RoundRect(L, T, R, B, H, H);
  }
  if (range == 0) return;
  // With W 100, H 8 and range 100, value 5 gives a = 5, the dot; 50 ends the capsule at L + 53.5;
  // 100 ends it at L + 99.5. Zero also takes the dot branch.
  const double a = value / range * W;
  if (!std::isfinite(a)) return;
  fill(bar.Color);
  if (a <= H)
    c.Drawer.Ellipse(L + 1, T + 1, L + H - 1, B - 1);
  else if (a + H / 2 >= W)
    c.Drawer.RoundRect(L + 1, T + 0.5, L + a - 0.5, B - 0.5, H, H);
  else
    c.Drawer.RoundRect(L + 1, T + 0.5, L + a + H / 2 - 0.5, B - 0.5, H, H);
}

template <bool Legacy>
TEveProgressCommon<Legacy>::TEveProgressCommon() {
  Color = 0x472901;
  BackColor = 0xD17802;
  Tag = 255;
  Shape = bsNoShape;
  // Copies the colour set above, so it has to follow that assignment; SetColor keeps the two equal
  // later.
  SelColor = Color;
  VisibleFlag = true;
  // For the older bar a VOffset of 1 means visible, as GetVisible tests it.
  if (Legacy) Shadow.VOffset = 1;
  Restrictions = int64_t(1) << crNoRotation;
  Static_ = false;
  Pen.Color = clBlack;
  Width = 100, Height = 8;
  Range = 100;
  MinHeight = 2, MinWidth = 15;
  Value = 0;
  Flat = false;
  FPropertySet = Legacy ? OlderPropertySetPart(EveProgressBarPropertySet()) : EveProgressBarPropertySet();
}

template <bool Legacy>
void TEveProgressCommon<Legacy>::AppendRows(std::vector<TPropInfo>& r, TPropInfo visible) {
  using C = TEveProgressCommon<Legacy>;
  const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
  for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen",
                           "Restrictions", "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor"})
    r.push_back(PackProp(block, name));
  // The caller supplies this row because the two bars keep their visibility in different places;
  // its position in the list is fixed here.
  r.push_back(std::move(visible));
  for (const char* name : {"Layer", "LayerName", "Transparency", "ShowHint", "Hint"}) r.push_back(PackProp(block, name));
  r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
  r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
  r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::Flat));
  r.push_back(MakeProp<C, double>("Value", TPropKind::Float, &C::Value));
  r.push_back(MakeProp<C, uint16_t>("Range", TPropKind::Integer, &C::Range));
  r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
  r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
  r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
  r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
  r.push_back(ColorFieldProp<C, TColor>("BackColor", &C::BackColor));
}

template class TEveProgressCommon<false>;
template class TEveProgressCommon<true>;

}  // namespace qb::widgets
