// The FT8xx gradient and sketch areas of a screen.
//
// The gradient area is a rectangle filled with the pack's gradient from its
// start to its end colour in its direction; Color and ColorTo are those
// colours as the inspector shows them (on an FT8xx board their setters keep
// the gradient's colours equal to them). The gradient shows exactly while
// its direction is not grNone: the drawing step sets the gradient's Visible
// so. Its active flag is published as "Acticve", the name the screen files
// have always carried. It has no opacity, text or pen capability.
//
// The sketch area reserves a rectangle that the running program records
// touch strokes into; here it is only the rectangle, filled with Color
// (clear when Transparent) and outlined with its pen. Its drawing colour,
// pixel format, clear and enabled flags are stored for the generators and
// change nothing on the screen.
//
// Both take over their legacy twins by Assign.
#pragma once

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/dgr_ft_gradient_parts.h"
#include "designer/widgets/touch_widget.h"

namespace qb::widgets {

class TDgrEveGradientOld;
class TDgrEveSketchOld;

// ---- the gradient area -------------------------------------------------------------

class TDgrEveGradient : public TWidget<TCustomDiagramBlock>,
                        public TWidgetEvents,
                        public TStaticPart<TDgrEveGradient>,
                        public IOvBrushProperty,
                        public TBoundsPart<TDgrEveGradient>,
                        public IOvPropertySet,
                        public IOvVisibleProperty {
 public:
  using TComponent::Name;
  TDgrEveGradient();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static TObjectPropertySet DefaultPropertySet();
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otEveGradient, qb::designer::_otStaticEveGradient);
  }
  // Accepts a TDgrEveGradientOld; anything else fails with the conversion
  // error.
  void Assign(const TPersistent& source) override;
  bool& StaticFlag() { return FStatic; }

  // The gradient's Visible := its direction is not grNone; then the pack's
  // own block drawing, whose shape step fills the block's rectangle with
  // the gradient (nothing while it is hidden; no outline).
  void PaintBlock(TDrawContext& context) override;
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;
  void PaintShape(TDrawContext& context) override;

  // Brush
  bool GetTransparent() override { return Transparent; }
  TColor GetColor() override { return Color; }
  TColor GetColorTo() override { return FColorTo; }
  bool GetPressColorEnabled() override { return FPressColorEnabled; }
  TColor GetPressColor() override { return FPressColor; }
  TColor GetPressColorTo() override { return FPressColorTo; }
  bool GetGradient() override { return Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return Gradient.Direction; }
  TColor GetGradientStartColor() override { return Gradient.StartColor; }
  TColor GetGradientEndColor() override { return Gradient.EndColor; }
  bool GetGradientBackup() override { return FGradientBackup; }
  void SetTransparent(bool v) override { PackSet(Transparent, v); }
  // Color and the selection colour; on an FT8xx board also the gradient's
  // start colour (asked at each call).
  void SetColor(TColor v) override;
  // ColorTo; on an FT8xx board also the gradient's end colour.
  void SetColorTo(TColor v) override;
  void SetPressColorEnabled(bool v) override { FPressColorEnabled = v; }
  void SetPressColor(TColor v) override { FPressColor = v; }
  void SetPressColorTo(TColor v) override { FPressColorTo = v; }
  void SetGradient(bool v) override { PackSet(Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { PackSet(Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { PackSet(Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { PackSet(Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { FGradientBackup = v; }
  // Property set and visible: copied and stored.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

 private:
  bool FParentShowHint = true;
  bool FVisible = true;
  bool FGradientBackup = false;
  TColor FColorTo = 0x472901;
  TColor FPressColor = 0x472901;
  TColor FPressColorTo = 0xD17802;
  bool FPressColorEnabled = false;
  bool FStatic = false;
};

// ---- the sketch area ---------------------------------------------------------------

class TDgrEveSketch : public TTouchWidget,
                      public IOvSketchClearProperty,
                      public IOvSketchFormatProperty,
                      public IOvBackColorProperty,
                      public IOvSketchColorProperty,
                      public TPenPart<TDgrEveSketch>,
                      public TBoundsPart<TDgrEveSketch>,
                      public IOvEnabledProperty {
 public:
  using TComponent::Name;
  TDgrEveSketch();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static TObjectPropertySet DefaultPropertySet() { return SketchPropertySet(); }
  TObjTypes ObjType() const override { return qb::designer::_otEveSketch; }
  // Accepts a TDgrEveSketchOld; anything else fails with the conversion
  // error.
  void Assign(const TPersistent& source) override;

  // The outline is the block's rectangle (the pack's own block and shape
  // drawing fill and outline it).
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;
  std::vector<TDrawPoint> OutlinePoints(const TDrawRect& rect) override;

  // Stored only: no redraw, no range check (any format number is kept).
  bool GetClear() override { return FClear; }
  void SetClear(bool v) override { FClear = v; }
  int GetColorFormat() override { return FColorFormat; }
  void SetColorFormat(int v) override { FColorFormat = v; }
  TColor GetDrawColor() override { return FDrawColor; }
  void SetDrawColor(TColor v) override { FDrawColor = v; }
  bool GetEnabled() override { return FEnabled; }
  void SetEnabled(bool v) override { FEnabled = v; }
  // The back colour is Color (and the selection colour).
  TColor GetBackColor() override { return Color; }
  void SetBackColor(TColor v) override { SetColor(v); }
  // ColorTo; on an FT8xx board also the gradient's end colour.
  void SetColorTo(TColor v) override;
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }

 private:
  TColor FDrawColor = 0x0000FF;
  int FColorFormat = 0;
  bool FEnabled = false;
  bool FClear = false;
};

}  // namespace qb::widgets
