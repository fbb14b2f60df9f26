// The FT8xx clock of screens written by older designer versions. TDgrEveClock
// takes it over by Assign; the storage rules are those of every legacy
// widget (legacy_widget.h). Its time rows are hh, mm, ss and ms; its
// setters store only; its gradient backup is a field of its own that no row
// writes; it has no static capability. Of the legacy widgets it alone paints
// itself when its scratch screen is painted: the current clock's face
// (PaintClockFace) in Color, without a pressed look, and with no hand at
// all while HourMinuteVisible is off.
#pragma once

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/clock_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

class TDgrEveClockOld : public TLegacyWidget<TCustomDiagramBlock>,
                        public TClockParts<TDgrEveClockOld>,
                        public TPenPart<TDgrEveClockOld>,
                        public TCirclePart<TDgrEveClockOld> {
 public:
  using TComponent::Name;
  TDgrEveClockOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otEveClock; }
  // The older inspector rows of a new clock, on every controller.
  static TOlderPropertySetBytes DefaultPropertySet() {
    return {0x07, 0x00, 0x00, 0xc0, 0x06, 0x08, 0x83, 0x07, 0x00, 0x80, 0xc3, 0x1d};
  }

  void PaintBlock(TDrawContext& context) override;

  // Colour and selection colour.
  void SetColor(TColor v) override;
  void ClockChanged() {}  // the older clock's setters store only
};

}  // namespace qb::widgets
