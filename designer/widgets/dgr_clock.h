// The FT8xx clock of a screen: an analogue face with hour ticks and hour,
// minute and second hands, a preview of the coprocessor's clock at the time
// it holds. A touch widget with the handler names, sounds and Active; the
// same defaults on every board. Its radius is not stored: Width / 2, and a
// clock read from a screen is square. It takes over its legacy twin by
// Assign.
#pragma once

#include "designer/widgets/clock_parts.h"
#include "designer/widgets/touch_widget.h"

namespace qb::widgets {

class TDgrEveClockOld;

class TDgrEveClock : public TTouchWidget,
                     public TClockParts<TDgrEveClock>,
                     public TPenPart<TDgrEveClock>,
                     public TCirclePart<TDgrEveClock> {
 public:
  using TComponent::Name;
  TDgrEveClock();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrEveClockOld and converts it; anything else is refused
  // with the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
  // One object type, whatever Static_ holds.
  TObjTypes ObjType() const override { return qb::designer::_otEveClock; }
  static TObjectPropertySet DefaultPropertySet();

  // ---- painting ----
  // The whole clock (PaintClockFace), its face in Color or, in the pressed
  // look, PressColor; without the pack's block painting (no shadow or
  // picture).
  void PaintBlock(TDrawContext& context) override;

  // Colour only (the selection colour stays).
  void SetColor(TColor v) override { PackSet(Color, v); }
  // The clock has no gradient backup: always false.
  bool GetGradientBackup() override { return false; }
  void SetGradientBackup(bool) override {}
  // Setting the property set does not redraw.
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }
  // The time and switch setters redraw.
  void ClockChanged() { Redraw(); }

 private:
  void AssignFromOld(const TDgrEveClockOld& old);
};

}  // namespace qb::widgets
