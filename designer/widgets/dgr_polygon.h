// The polygon: a filled octagon on the pack's flowchart block. It is on no
// palette and never registered for reading screens, so no user places one
// and no screen file brings one in; the code generators still know its
// object types. It has no legacy twin.
#pragma once

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/older_block_rows.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

class TDgrPolygon : public TWidget<TFlowchartBlock>,
                    public TOlderBlockRows,
                    public IOvOpacityProperty,
                    public TStaticPart<TDgrPolygon>,
                    public IOvBrushProperty,
                    public IOvPenProperty,
                    public TBoundsPart<TDgrPolygon>,
                    public IOvPropertySet,
                    public IOvVisibleProperty,
                    public TWidgetEvents {
 public:
  using TComponent::Name;
  TDgrPolygon();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otPolygon, qb::designer::_otStaticPolygon);
  }
  bool& StaticFlag() { return FStatic; }

  // ---- painting ----
  // The octagon through (75, 100), (100, 75), (100, 25), (75, 0), (25, 0),
  // (0, 25), (0, 75), (25, 100) of the block's 100 by 100 design square, as
  // single-precision points: fill, selection outline and hit area.
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;
  std::vector<TDrawPoint> OutlinePoints(const TDrawRect& rect) override;
  // The pack's fill and stroke of the outline, then the flowchart shape's
  // closed line with pen width 2 through (0, 25), (0, 75), (25, 100),
  // (75, 100), (100, 75), (100, 25), (75, 0), (25, 0) and back to (0, 25).
  void PaintShape(TDrawContext& context) override;

  // Opacity: 100 - Transparency (the pack redraws when it changes).
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Brush: the press colour is the shadow's colour; PressColorEnabled,
  // ColorTo, PressColorTo and GradientBackup store only; the pack's own
  // values redraw when they change.
  bool GetTransparent() override { return Transparent; }
  TColor GetColor() override { return Color; }
  TColor GetColorTo() override { return FColorTo; }
  bool GetPressColorEnabled() override { return FPressColorEnabled; }
  TColor GetPressColor() override { return Shadow.Color; }
  TColor GetPressColorTo() override { return FPressColorTo; }
  bool GetGradient() override { return Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return Gradient.Direction; }
  TColor GetGradientStartColor() override { return Gradient.StartColor; }
  TColor GetGradientEndColor() override { return Gradient.EndColor; }
  bool GetGradientBackup() override { return FGradientBackup; }
  void SetTransparent(bool v) override { PackSet(Transparent, v); }
  void SetColor(TColor v) override;
  void SetColorTo(TColor v) override { FColorTo = v; }
  void SetPressColorEnabled(bool v) override { FPressColorEnabled = v; }
  void SetPressColor(TColor v) override { Shadow.Color = v; }
  void SetPressColorTo(TColor v) override { FPressColorTo = v; }
  void SetGradient(bool v) override { PackSet(Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { PackSet(Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { PackSet(Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { PackSet(Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { FGradientBackup = v; }
  // Pen: the pack's pen, without a redraw request of its own.
  int GetPenWidth() override { return Pen.Width; }
  TColor GetPenColor() override { return Pen.Color; }
  void SetPenWidth(int v) override { Pen.Width = v; }
  void SetPenColor(TColor v) override { Pen.Color = v; }
  void SetPenStyle(TPenStyle v) override { Pen.Style = v; }
  // Property set (empty at construction; copied in and out).
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }
  // Visible: the flag of the generated object only.
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

  TColor PressColor() const { return FPressColor; }

 private:
  bool FVisible = false;
  bool FGradientBackup = false;
  TColor FColorTo = clBlack;
  TColor FPressColor = clBlack;
  TColor FPressColorTo = clBlack;
  bool FPressColorEnabled = false;
  bool FStatic = false;
};

}  // namespace qb::widgets
