// The FT8xx toggle of screens written by older designer versions, on the
// toggle's shared parts (dgr_ft_toggle_parts.h); TDgrEveToggle takes it over
// by Assign.
#pragma once

#include "designer/widgets/dgr_ft_toggle_parts.h"

namespace qb::widgets {

class TDgrEveToggleOld : public TEveToggleCommon<true> {
 public:
  using TComponent::Name;
  TDgrEveToggleOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace qb::widgets
