// The FT8xx progress bar (the coprocessor's progress bar): a track with
// fully rounded ends filled from the left by Value / Range, raised or flat
// (legacy/dgr_ft_progress_bar_old.h paints it). The same on every board; no
// caption, events or sounds; Static_ is stored but not a capability. It
// takes over its legacy twin by Assign.
#pragma once

#include "designer/widgets/dgr_ft_progress_bar_parts.h"

namespace qb::widgets {

class TDgrEveProgressBarOld;

class TDgrEveProgressBar : public TEveProgressCommon<false> {
 public:
  using TComponent::Name;
  TDgrEveProgressBar() = default;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrEveProgressBarOld and converts it; anything else is
  // refused with the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
};

}  // namespace qb::widgets
