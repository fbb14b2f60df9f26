// The FT8xx spinner of screens written by older designer versions, on the
// spinner's shared parts (dgr_ft_spinner_parts.h); TDgrEveSpinner takes it
// over by Assign.
#pragma once

#include "designer/widgets/dgr_ft_spinner_parts.h"

namespace qb::widgets {

// The older spinner: its Style rows carry the older names; no Transparency
// or Transparent rows; Transparent true, Shadow VOffset 1 and
// transparency 1, the first cell's RotateFont set.
class TDgrEveSpinnerOld : public TEveSpinnerCommon<true> {
 public:
  using TComponent::Name;
  TDgrEveSpinnerOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace qb::widgets
