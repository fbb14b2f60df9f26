// The FT8xx spinner's still frame, shared by the current spinner and the
// spinner of screens written by older designer versions (legacy/).
//
// The spinner shows one frame of the coprocessor's busy animation in one
// of four styles; its size follows the board's display height (a quarter,
// half or all of it by Scale). It has no caption, events, sounds, Static_,
// Active or widget Visible of its own, and it keeps Tag 0.
#pragma once

#include <cstdint>

#include "designer/diagram/drawer.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// The styles and scales (the inspector's choices are their names).
inline constexpr TSpinnerStyle _ssCircleDots = TSpinnerStyle(0);
inline constexpr TSpinnerStyle _ssLineDots = TSpinnerStyle(1);
inline constexpr TSpinnerStyle _ssRotatingClock = TSpinnerStyle(2);
inline constexpr TSpinnerStyle _ssOrbitingDots = TSpinnerStyle(3);
inline constexpr TSpinnerScale _scNone = TSpinnerScale(0);
inline constexpr TSpinnerScale _scHalf_Screen = TSpinnerScale(1);
inline constexpr TSpinnerScale _scFull_Screen = TSpinnerScale(2);

const TEnumInfo& SpinnerStyleInfo();     // _ssCircleDots ... _ssOrbitingDots
const TEnumInfo& OldSpinnerStyleInfo();  // _ssCircle_Dots ... _ssOrbiting_Dots (older screens)
const TEnumInfo& SpinnerScaleInfo();     // _scNone, _scHalf_Screen, _scFull_Screen

// The spinner's base size b: DispHeight / 4, / 2 or whole by the scale
// (an unknown scale counts as _scNone).
double SpinnerBase(uint8_t scale, double dispHeight);

// Both spinners. Legacy: the older spinner never reads the board and its
// setters never redraw; the current one takes the board's display height
// at every layout and its setters redraw as the capabilities say.
template <bool Legacy>
class TEveSpinnerCommon : public TWidget<TCustomDiagramBlock>,
                          public IOvEnabledProperty,
                          public IOvBrushProperty,
                          public IOvPropertySet,
                          public IOvBoundsProperty {
 public:
  using TComponent::Name;
  uint8_t Style = 0;
  uint8_t Scale = 0;
  bool Enabled = false;
  double DispWidth = 0, DispHeight = 0;
  uint8_t GradientBackupByte = 0;  // not stored

  TObjTypes ObjType() const override { return qb::designer::_otEveSpinner; }

  // With an active designer project that has a board (current spinner
  // only) DispHeight := the board's display height; then the size by the
  // style from b: circle dots and rotating clock b x b; line dots 4 d + h
  // by h (h = b / 4, d = 11 b / 40); orbiting dots e + f by e (e = 187 b /
  // 640, f = 7 b / 20).
  void layout(TextMeasurer& measurer) override;
  // The frame of the style, from Left, Top and b (see the .cpp); the block
  // draws everything itself (no shape, no shadow).
  void PaintBlock(TDrawContext& context) override;
  void PaintShape(TDrawContext&) override {}
  // For plain drawing the outline is the block's rectangle.
  std::vector<TDrawPoint> OutlinePoints(const TDrawRect& r) override {
    return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  }

  // Enabled: stored only.
  bool GetEnabled() override { return Enabled; }
  void SetEnabled(bool v) override { Enabled = v; }
  // Brush: the colour (with the selection colour), Transparent and the
  // pack's gradient. ColorTo reads "no colour" (0x1FFFFFFF); the press
  // colours read 0 and false, and their setters, like SetColorTo, do
  // nothing: the spinner has none.
  bool GetTransparent() override { return Transparent; }
  TColor GetColor() override { return Color; }
  TColor GetColorTo() override { return 0x1FFFFFFF; }
  bool GetPressColorEnabled() override { return false; }
  TColor GetPressColor() override { return 0; }
  TColor GetPressColorTo() override { return 0; }
  bool GetGradient() override { return Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return Gradient.Direction; }
  TColor GetGradientStartColor() override { return Gradient.StartColor; }
  TColor GetGradientEndColor() override { return Gradient.EndColor; }
  bool GetGradientBackup() override { return GradientBackupByte != 0; }
  void SetTransparent(bool v) override { Store(Transparent, v); }
  void SetColor(TColor v) override {
    Store(Color, v);
    SelColor = v;
  }
  void SetColorTo(TColor) override {}
  void SetPressColorEnabled(bool) override {}
  void SetPressColor(TColor) override {}
  void SetPressColorTo(TColor) override {}
  void SetGradient(bool v) override { Store(Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { Store(Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { Store(Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { Store(Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { GradientBackupByte = v ? 1 : 0; }
  // Property set: copied, no redraw.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = Legacy ? OlderPropertySetPart(v) : v; }
  // Bounds: the block's (the size is recomputed at the next layout).
  double GetLeft() override { return Left; }
  double GetTop() override { return Top; }
  double GetWidth() override { return Width; }
  double GetHeight() override { return Height; }
  void SetLeft(double v) override { Store(Left, v); }
  void SetTop(double v) override { Store(Top, v); }
  void SetWidth(double v) override { Store(Width, v); }
  void SetHeight(double v) override { Store(Height, v); }

 protected:
  TEveSpinnerCommon();
  template <class T, class V>
  void Store(T& field, const V& v) {
    if (Legacy)
      field = T(v);
    else
      PackSet(field, v);
  }
};

extern template class TEveSpinnerCommon<false>;
extern template class TEveSpinnerCommon<true>;

}  // namespace qb::widgets
