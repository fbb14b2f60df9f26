// The line of screens written by older designer versions, on the line's
// shared parts (dgr_line_parts.h); TDgrLine takes it over by Assign.
#pragma once

#include "designer/widgets/dgr_line_parts.h"

namespace qb::widgets {

// The older line: the same rows but Visible, which it keeps in the first
// text cell's DControlAngle flag; no line-points capability; its pen
// operations never redraw.
class TDgrLineOld : public TLineCommon, public TStaticPart<TDgrLineOld>, public IOvVisibleProperty {
 public:
  using TComponent::Name;
  TDgrLineOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return ObjTypeBy(Static_, qb::designer::_otLine, qb::designer::_otStaticLine); }

  // Whether the first text cell's DControlAngle is set (false without a
  // cell); setting it makes the cell when there is none.
  bool GetVisible() override;
  void SetVisible(bool v) override;
};

}  // namespace qb::widgets
