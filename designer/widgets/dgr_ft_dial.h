// The FT8xx dial and gauge of a screen: round touch widgets drawn from their
// values and the block's rectangle alone. The dial is a knob with a short
// marker that turns once over 0..65535; the gauge a face with major and
// minor ticks over 270 degrees and a needle for Value on 0..Range. Their
// radius is not stored: Width / 2 (a Radius row read after Width and Height
// makes the block square). Both take over their legacy twins by Assign.
//
// The geometry is plain functions of the values and the rectangle; the
// drawing steps only hand it to the drawer. Angles are degrees clockwise
// from twelve o'clock, the point at angle a and radius r lies at
// (cx + r sin a, cy - r cos a) about the block's unrounded centre; the
// marker's and the needle's ends take their offsets to whole numbers
// (halves to even), ticks stay unrounded. Only Width scales ticks, marker
// and needle: a block higher or lower than wide draws an elliptic face
// under a circular scale.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "designer/widgets/touch_widget.h"

namespace qb::widgets {

class TDgrEveDialOld;
class TDgrEveGaugeOld;

// ---- geometry --------------------------------------------------------------------

// A block's rectangle.
struct TRoundRect {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  double Right() const { return Left + Width; }
  double Bottom() const { return Top + Height; }
  double CentreX() const { return (Left + Right()) / 2; }
  double CentreY() const { return (Top + Bottom()) / 2; }
};

// The dial's marker: inner end I, outer end O, both whole offsets from the
// centre, and the half width w (the line is 2w wide, its ends are discs of
// radius w). Nothing when a value or the rectangle is no finite number.
struct TDialMarker {
  double InnerX = 0, InnerY = 0, OuterX = 0, OuterY = 0;
  double HalfWidth = 0;
  double Angle = 0;  // degrees: Value 0 points down (180)
};
std::optional<TDialMarker> DialMarker(const TRoundRect& block, double value);

// One tick of the gauge: a line from the outer to the inner radius.
struct TGaugeTick {
  double Angle = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  double Width = 0;  // pen width
  bool Major = true;
};
// The ticks in drawing order: each major tick (225 degrees and on by
// 270 / major while at most 495), then, unless it is the last one
// (at 495 or beyond), the minor - 1 minor ticks up to the next. Major 0
// gives no ticks (its step would divide by zero); minor 0 or 1 no minor
// ticks.
std::vector<TGaugeTick> GaugeTicks(const TRoundRect& block, uint8_t major, uint8_t minor);

// The needle's tip: at ((value / range x 100) x 270 / 100) + 225 degrees,
// length Width / 2 - Width / 8, offsets whole. Nothing for range 0 or a
// value that is no finite number.
struct TGaugeNeedle {
  double X = 0, Y = 0;
  double Angle = 0;
  double Width = 0;  // pen width: Width / 64
};
std::optional<TGaugeNeedle> GaugeNeedle(const TRoundRect& block, double value, uint16_t range);

// ---- the dial --------------------------------------------------------------------

class TDgrEveDial : public TTouchWidget,
                    public IOvValueProperty,
                    public IOvFlatProperty,
                    public TPenPart<TDgrEveDial>,
                    public TCirclePart<TDgrEveDial> {
 public:
  using TComponent::Name;
  TDgrEveDial();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static TObjectPropertySet DefaultPropertySet();
  TObjTypes ObjType() const override { return qb::designer::_otEveDial; }
  // Accepts a TDgrEveDialOld; anything else fails with the conversion error.
  void Assign(const TPersistent& source) override;

  // The whole dial: the knob (Color, PressColor in the pressed look), the
  // marker's shadow unless flat, the marker in the pen colour.
  void PaintBlock(TDrawContext& context) override;

  double GetValue() override { return FValue; }
  void SetValue(double v) override;  // no limit; redraws
  bool GetFlat() override { return FFlat; }
  void SetFlat(bool v) override;  // redraws
  // The dial keeps no gradient backup: false, whatever is set.
  bool GetGradientBackup() override { return false; }
  void SetGradientBackup(bool) override {}
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }

 private:
  double FValue = 0;
  bool FFlat = false;
};

// ---- the gauge -------------------------------------------------------------------

class TDgrEveGauge : public TTouchWidget,
                     public IOvTicksProperty,
                     public IOvValueProperty,
                     public IOvRangeProperty,
                     public IOvNoPointerProperty,
                     public IOvNoBackgroundProperty,
                     public IOvTicksVisibleProperty,
                     public IOvFlatProperty,
                     public TPenPart<TDgrEveGauge>,
                     public TCirclePart<TDgrEveGauge> {
 public:
  using TComponent::Name;
  TDgrEveGauge();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static TObjectPropertySet DefaultPropertySet();
  TObjTypes ObjType() const override { return qb::designer::_otEveGauge; }
  // Accepts a TDgrEveGaugeOld; anything else fails with the conversion error.
  void Assign(const TPersistent& source) override;

  // The whole gauge: face (clear with NoBG), ticks when shown, needle
  // unless NoPTR. The shape step draws nothing.
  void PaintBlock(TDrawContext& context) override;
  void PaintShape(TDrawContext&) override {}

  // Major and Minor live in one byte each: the setters keep the low 8 bits
  // (300 reads back as 44), as the stored screens always had it.
  uint16_t GetMajor() override { return FMajor; }
  uint16_t GetMinor() override { return FMinor; }
  void SetMajor(uint16_t v) override;
  void SetMinor(uint16_t v) override;
  double GetValue() override { return FValue; }
  void SetValue(double v) override;
  uint16_t GetRange() override { return FRange; }
  void SetRange(uint16_t v) override;
  // The capability's setters redraw; the published rows of the same names
  // only store.
  bool GetNoPTR() override { return FNoPTR; }
  void SetNoPTR(bool v) override;
  bool GetNoBG() override { return FNoBG; }
  void SetNoBG(bool v) override;
  bool GetTicksVisible() override { return FTicksVisible; }
  void SetTicksVisible(bool v) override;
  bool GetFlat() override { return FFlat; }
  void SetFlat(bool v) override;
  // The brush capability answers true here while the published
  // PressColorEnabled (stored only) stays as it is: the inspector always
  // offers the gauge's press colour.
  bool GetPressColorEnabled() override { return true; }
  void SetPressColorEnabled(bool) override {}
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }

 private:
  uint8_t FMajor = 10, FMinor = 5;
  double FValue = 0;
  uint16_t FRange = 100;
  bool FTicksVisible = true, FFlat = false, FNoBG = false, FNoPTR = false;
};

}  // namespace qb::widgets
