// The FT8xx gradient and sketch areas of screens written by older designer
// versions; TDgrEveGradient and TDgrEveSketch take them over by Assign.
// Visible sits in Shadow.VOffset (1 means visible), active in the first
// text cell's RotateFont (true without a cell), the press colour in
// Shadow.Color. Their setters store only; they keep the pack's painting.
#pragma once

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/dgr_ft_gradient_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

// The older gradient answers what the current one answers: no opacity.
class TDgrEveGradientOld : public TWidget<TCustomDiagramBlock>,
                           public TWidgetEvents,
                           public TStaticPart<TDgrEveGradientOld>,
                           public IOvBrushProperty,
                           public TBoundsPart<TDgrEveGradientOld>,
                           public IOvPropertySet,
                           public IOvVisibleProperty {
 public:
  using TComponent::Name;
  TDgrEveGradientOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // The answer depends on Static_, so it can change during the object's life; the sketch has one
  // fixed type.
  TObjTypes ObjType() const override {
    return ObjTypeBy(Static_, qb::designer::_otEveGradient, qb::designer::_otStaticEveGradient);
  }

  // These initialisers are partly repeated in the constructor, which runs later and wins.
  // ParentShowHint and GradientBackup are set only here.
  bool ParentShowHint = true;
  bool GradientBackup = false;
  TColor ColorTo = 0x472901;
  TColor PressColor = 0x472901;  // the row; the capability answers Shadow.Color
  TColor PressColorTo = 0xD17802;
  bool PressColorEnabled = true;
  bool Static_ = false;
  // Returns a reference, so a write through it changes Static_ itself and with it the type ObjType
  // reports.
  bool& StaticFlag() { return Static_; }

  // Only exactly 1 counts as visible: an offset of 0 or 2 read from a screen means hidden.
  // SetVisible writes just 1 or 0.
  bool VisibleValue() const { return Shadow.VOffset == 1; }
  // Without a text cell the widget counts as active. The takeover reads this and VisibleValue, so
  // both tests are shared with the capability getters.
  bool ActiveValue() const {
    const TTextCell* cell = FirstCellOrNull();
    return cell == nullptr || cell->RotateFont;
  }

  // Brush: Color moves the selection colour and, on an FT8xx board, the
  // gradient's start colour; ColorTo the gradient's end colour likewise.
  bool GetTransparent() override { return Transparent; }
  TColor GetColor() override { return Color; }
  TColor GetColorTo() override { return ColorTo; }
  bool GetPressColorEnabled() override { return PressColorEnabled; }
  // Does not read the PressColor field. The getter, the setter and the takeover all use
  // Shadow.Color, so a new press colour must go there to reach the current widget.
  TColor GetPressColor() override { return Shadow.Color; }
  TColor GetPressColorTo() override { return PressColorTo; }
  bool GetGradient() override { return Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return Gradient.Direction; }
  TColor GetGradientStartColor() override { return Gradient.StartColor; }
  TColor GetGradientEndColor() override { return Gradient.EndColor; }
  bool GetGradientBackup() override { return GradientBackup; }
  void SetTransparent(bool v) override { PackSet(Transparent, v); }
  void SetColor(TColor v) override;
  void SetColorTo(TColor v) override;
  void SetPressColorEnabled(bool v) override { PressColorEnabled = v; }
  // The PressColor field keeps its old value, so after this call the row and the capability can
  // give different colours.
  void SetPressColor(TColor v) override { Shadow.Color = v; }
  void SetPressColorTo(TColor v) override { PressColorTo = v; }
  // Switches the gradient on or off without touching its colours or direction.
  void SetGradient(bool v) override { PackSet(Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { PackSet(Gradient.Direction, v); }
  // Color does not follow. A later SetColor on an FT8xx controller replaces this start colour
  // again.
  void SetGradientStartColor(TColor v) override { PackSet(Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { PackSet(Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { GradientBackup = v; }
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  // Stores only the part OlderPropertySetPart lets through, as the constructor does, so
  // GetPropertySet may return less than was passed in.
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = OlderPropertySetPart(v); }
  bool GetVisible() override { return VisibleValue(); }
  void SetVisible(bool v) override { Shadow.VOffset = v ? 1 : 0; }
  bool GetActive() override { return ActiveValue(); }
  void SetActive(bool v) override {
    // With no cell there is nowhere to store the flag, so the call does nothing and GetActive goes
    // on answering true.
    if (TextCells.Count() > 0) FirstCell().RotateFont = v;
  }
};

// ColorTo, the press colours and Static_ are not declared here but come from the bases, while the
// fields below are the sketch's own.
class TDgrEveSketchOld : public TLegacyWidget<TFlowchartBlock>,
                         public TOlderBlockRows,
                         public IOvSketchClearProperty,
                         public IOvSketchFormatProperty,
                         public IOvBackColorProperty,
                         public IOvSketchColorProperty,
                         public TPenPart<TDgrEveSketchOld>,
                         public TBoundsPart<TDgrEveSketchOld>,
                         public IOvEnabledProperty {
 public:
  using TComponent::Name;
  using TCustomDiagramBlock::OutlinePoints;
  TDgrEveSketchOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otEveSketch; }

  TColor DrawColor = 0x0000FF;
  int ColorFormat = 0;
  // Off until a screen or a caller sets it; the takeover copies it as it stands.
  bool Enabled = false;
  bool Clear = false;

  bool GetClear() override { return Clear; }
  void SetClear(bool v) override { Clear = v; }
  int GetColorFormat() override { return ColorFormat; }
  // Stored unchecked, so the takeover passes on whatever number was set.
  void SetColorFormat(int v) override { ColorFormat = v; }
  TColor GetDrawColor() override { return DrawColor; }
  void SetDrawColor(TColor v) override { DrawColor = v; }
  // The background has no field of its own; it is the block's Color.
  TColor GetBackColor() override { return Color; }
  // Goes through SetColor so that the selection colour moves along with the background.
  void SetBackColor(TColor v) override { SetColor(v); }
  bool GetEnabled() override { return Enabled; }
  void SetEnabled(bool v) override { Enabled = v; }
  void SetColor(TColor v) override;
  void SetColorTo(TColor v) override;
};

}  // namespace qb::widgets
