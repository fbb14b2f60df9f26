// The FT8xx progress bar of screens written by older designer versions, on
// the bar's shared parts (dgr_ft_progress_bar_parts.h); TDgrEveProgressBar
// takes it over by Assign.
#pragma once

#include "designer/widgets/dgr_ft_progress_bar_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

class TDgrEveProgressBarOld : public TEveProgressCommon<true> {
 public:
  using TComponent::Name;
  TDgrEveProgressBarOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace qb::widgets
