// The FT8xx dial, gauge, slider and scroll bar of screens written by older
// designer versions. Their current classes take them over by Assign; the
// storage rules are those of every legacy widget (legacy_widget.h): visible
// in Shadow.VOffset, the press colour in Shadow.Color, active in the first
// text cell. Their own rows are plain fields; their setters store only.
// They keep the pack's painting (a scratch screen is never shown).
#pragma once

#include <cstdint>

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

// Value and Flat over plain fields (the legacy dial, gauge, slider and
// scroll bar).
template <class W>
class TLegacyValueFlat : public IOvValueProperty, public IOvFlatProperty {
 public:
  double Value = 0;
  bool Flat = false;
  double GetValue() override { return Value; }
  void SetValue(double v) override { Value = v; }
  bool GetFlat() override { return Flat; }
  void SetFlat(bool v) override { Flat = v; }
};

class TDgrEveDialOld : public TLegacyWidget<TCustomDiagramBlock>,
                       public TLegacyValueFlat<TDgrEveDialOld>,
                       public TPenPart<TDgrEveDialOld>,
                       public TCirclePart<TDgrEveDialOld> {
 public:
  using TComponent::Name;
  TDgrEveDialOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otEveDial; }
  void SetColor(TColor v) override;
  // As the current dial: no gradient backup.
  bool GetGradientBackup() override { return false; }
  void SetGradientBackup(bool) override {}
};

class TDgrEveGaugeOld : public TLegacyWidget<TCustomDiagramBlock>,
                        public TLegacyValueFlat<TDgrEveGaugeOld>,
                        public IOvTicksProperty,
                        public IOvRangeProperty,
                        public IOvNoPointerProperty,
                        public IOvNoBackgroundProperty,
                        public IOvTicksVisibleProperty,
                        public TPenPart<TDgrEveGaugeOld>,
                        public TCirclePart<TDgrEveGaugeOld> {
 public:
  using TComponent::Name;
  TDgrEveGaugeOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otEveGauge; }
  void SetColor(TColor v) override;

  uint8_t MajorTick = 10, MinorTick = 5;
  uint16_t Range = 100;
  bool TicksVisible = true, NoBG = false, NoPTR = false;

  uint16_t GetMajor() override { return MajorTick; }
  uint16_t GetMinor() override { return MinorTick; }
  void SetMajor(uint16_t v) override { MajorTick = uint8_t(v); }
  void SetMinor(uint16_t v) override { MinorTick = uint8_t(v); }
  uint16_t GetRange() override { return Range; }
  void SetRange(uint16_t v) override { Range = v; }
  bool GetNoPTR() override { return NoPTR; }
  void SetNoPTR(bool v) override { NoPTR = v; }
  bool GetNoBG() override { return NoBG; }
  void SetNoBG(bool v) override { NoBG = v; }
  bool GetTicksVisible() override { return TicksVisible; }
  void SetTicksVisible(bool v) override { TicksVisible = v; }
};

// What the legacy slider and scroll bar share: the track colour, the range
// and the thumb colour (painted, but the legacy slider has no thumb-colour
// capability).
template <class W>
class TLegacyTrack : public TLegacyValueFlat<W>, public IOvBackColorProperty, public IOvRangeProperty {
 public:
  uint16_t Range = 100;
  TColor BackColor = 0xD17802;
  TColor ThumbColor = clWhite;
  TColor GetBackColor() override { return BackColor; }
  void SetBackColor(TColor v) override { BackColor = v; }
  uint16_t GetRange() override { return Range; }
  void SetRange(uint16_t v) override { Range = v; }
};

class TDgrEveSliderOld : public TLegacyWidget<TCustomDiagramBlock>,
                         public TLegacyTrack<TDgrEveSliderOld>,
                         public TBoundsPart<TDgrEveSliderOld> {
 public:
  using TComponent::Name;
  TDgrEveSliderOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otEveSlider; }
  void SetColor(TColor v) override;
};

class TDgrEveScrollBarOld : public TLegacyWidget<TCustomDiagramBlock>,
                            public TLegacyTrack<TDgrEveScrollBarOld>,
                            public IOvScrollSizeProperty,
                            public TBoundsPart<TDgrEveScrollBarOld> {
 public:
  using TComponent::Name;
  TDgrEveScrollBarOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otEveScrollBar; }
  void SetColor(TColor v) override;
  uint16_t Size = 40;
  uint16_t GetSize() override { return Size; }
  void SetSize(uint16_t v) override { Size = v; }
};

}  // namespace qb::widgets
