// The FT8xx progress bar's look, shared by the current bar and the bar of
// screens written by older designer versions (legacy/).
//
// The bar is a track with fully rounded ends filled from the left by
// Value / Range of its width; raised (a dark edge at the top left and a light
// one at the bottom right) or flat. It has no caption, no touch events and
// no sounds.
#pragma once

#include <cstdint>

#include "designer/diagram/drawer.h"
#include "designer/widgets/capability_parts.h"

namespace qb::widgets {

// MinWidth := round(Height) (halves to even): a bar is never narrower than
// it is high.
void LayoutEveProgressBar(TCustomDiagramBlock& bar);

// Paints the bar over the block (L, T, W, H its Left, Top, Width, Height;
// every rounded rectangle has corner ellipses H by H; nothing is outlined;
// brush transparency Transparency):
//  - the track in `backColor`: flat one capsule (L, T)-(R, B); raised a
//    black one (L - 0.5, T - 0.5)-(R, B), a white one (L, T)-(R + 0.5,
//    B + 0.5) and the track colour (L, T)-(R, B);
//  - the fill in the block's Color, a = value / range * W: a <= H the dot
//    (L + 1, T + 1)-(L + H - 1, B - 1); a + H / 2 >= W the capsule (L + 1,
//    T + 0.5)-(L + a - 0.5, B - 0.5); else (L + 1, T + 0.5)-(L + a + H / 2
//    - 0.5, B - 0.5). The value is not clamped. A range of 0 leaves the
//    track empty (there is no share of nothing to show).
// Geometry that is no finite number paints nothing.
void PaintEveProgressBar(const TCustomDiagramBlock& bar, TColor backColor, double value, uint16_t range, bool flat,
                         TDrawContext& context);

// Both bars: the values, the capabilities and the painting. Legacy: the
// older bar keeps its visibility in Shadow.VOffset and its press colour in
// Shadow.Color, and its setters never redraw; the current bar keeps both
// in fields, and the setters of the back colour, value, flat look, colour,
// ColorTo and gradient redraw.
template <bool Legacy>
class TEveProgressCommon : public TWidget<TCustomDiagramBlock>,
                           public IOvBackColorProperty,
                           public IOvRangeProperty,
                           public IOvValueProperty,
                           public IOvFlatProperty,
                           public IOvOpacityProperty,
                           public IOvBrushProperty,
                           public TBoundsPart<TEveProgressCommon<Legacy>>,
                           public IOvPropertySet,
                           public IOvVisibleProperty {
 public:
  using TComponent::Name;
  bool Flat = false;
  double Value = 0;
  uint16_t Range = 100;
  TColor BackColor = 0xD17802;
  bool GradientBackup = false;
  bool Static_ = false;
  bool PressColorEnabled = false;
  TColor ColorTo = clBlack, PressColor = clBlack, PressColorTo = clBlack;
  bool VisibleFlag = true;  // the current bar's Visible row

  TObjTypes ObjType() const override { return qb::designer::_otEveProgressBar; }
  void layout(TextMeasurer&) override { LayoutEveProgressBar(*this); }
  void PaintBlock(TDrawContext& context) override { PaintEveProgressBar(*this, BackColor, Value, Range, Flat, context); }
  // For plain drawing the outline is the block's rectangle.
  std::vector<TDrawPoint> OutlinePoints(const TDrawRect& r) override {
    return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  }

  TColor GetBackColor() override { return BackColor; }
  void SetBackColor(TColor v) override { Store(BackColor, v); }
  uint16_t GetRange() override { return Range; }
  void SetRange(uint16_t v) override { Range = v; }  // shown at the next paint
  double GetValue() override { return Value; }
  void SetValue(double v) override { Store(Value, v); }
  bool GetFlat() override { return Flat; }
  void SetFlat(bool v) override { Store(Flat, v); }
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Brush
  bool GetTransparent() override { return Transparent; }
  TColor GetColor() override { return Color; }
  TColor GetColorTo() override { return ColorTo; }
  bool GetPressColorEnabled() override { return PressColorEnabled; }
  TColor GetPressColor() override { return Legacy ? Shadow.Color : PressColor; }
  TColor GetPressColorTo() override { return PressColorTo; }
  bool GetGradient() override { return Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return Gradient.Direction; }
  TColor GetGradientStartColor() override { return Gradient.StartColor; }
  TColor GetGradientEndColor() override { return Gradient.EndColor; }
  bool GetGradientBackup() override { return GradientBackup; }
  void SetTransparent(bool v) override { PackSet(Transparent, v); }
  void SetColor(TColor v) override {
    Store(Color, v);
    SelColor = v;
  }
  void SetColorTo(TColor v) override { Store(ColorTo, v); }
  void SetPressColorEnabled(bool v) override { PressColorEnabled = v; }
  void SetPressColor(TColor v) override { (Legacy ? Shadow.Color : PressColor) = v; }
  void SetPressColorTo(TColor v) override { PressColorTo = v; }
  void SetGradient(bool v) override { Store(Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { Store(Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { Store(Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { Store(Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { GradientBackup = v; }
  // Property set: copied, no redraw.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = Legacy ? OlderPropertySetPart(v) : v; }
  bool GetVisible() override { return Legacy ? Shadow.VOffset == 1 : VisibleFlag; }
  void SetVisible(bool v) override {
    if (Legacy)
      Shadow.VOffset = v ? 1 : 0;
    else
      VisibleFlag = v;
  }

 protected:
  // The construction both share (the older bar then keeps its property set
  // in the older numbering).
  TEveProgressCommon();
  // The rows after the component's, with Visible from `visible`.
  static void AppendRows(std::vector<TPropInfo>& r, TPropInfo visible);

 private:
  template <class T, class V>
  void Store(T& field, const V& v) {
    if (Legacy)
      field = T(v);
    else
      PackSet(field, v);
  }
};

extern template class TEveProgressCommon<false>;
extern template class TEveProgressCommon<true>;

}  // namespace qb::widgets
