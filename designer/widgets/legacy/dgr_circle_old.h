// The circle of screens written by older designer versions (on the pack's
// flowchart block). TDgrCircle takes it over by Assign; the storage rules
// are those of every legacy widget (legacy_widget.h). Its radius is not
// stored: Width / 2.
#pragma once

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

class TDgrCircleOld : public TLegacyWidget<TFlowchartBlock>,
                      public TOlderBlockRows,
                      public TStaticPart<TDgrCircleOld>,
                      public TCirclePart<TDgrCircleOld>,
                      public TPenPart<TDgrCircleOld> {
 public:
  using TComponent::Name;
  TDgrCircleOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return ObjTypeBy(Static_, qb::designer::_otCircle, qb::designer::_otStaticCircle); }
  // The older inspector rows of a new circle.
  static TOlderPropertySetBytes PropertySetOther() {
    return {0x07, 0x00, 0x00, 0xe0, 0x06, 0x0e, 0x83, 0x07, 0x04, 0x00, 0x00, 0x10};
  }
  static TOlderPropertySetBytes PropertySetFT8xx() {
    return {0x07, 0x00, 0x00, 0xe0, 0x06, 0x0a, 0x83, 0x07, 0x04, 0x00, 0x00, 0x10};
  }

  // Colour and selection colour.
  void SetColor(TColor v) override;
};

}  // namespace qb::widgets
