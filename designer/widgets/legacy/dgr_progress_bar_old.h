// The progress bar of screens written by older designer versions, on the
// bar's shared parts (dgr_progress_bar_parts.h); TDgrProgressBar takes it
// over by Assign.
#pragma once

#include "designer/widgets/dgr_progress_bar_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

class TDgrProgressBarOld : public TProgressBarCommon<TFlowchartBlock, true>, public TOlderBlockRows {
 public:
  using TComponent::Name;
  TDgrProgressBarOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otProgressBar; }
  // The handler names the older screens carried (the bar has no events).
  std::string OnUp, OnDown, OnClick, OnPress;
};

extern template class TProgressBarCommon<TCustomDiagramBlock, false>;
extern template class TProgressBarCommon<TFlowchartBlock, true>;

}  // namespace qb::widgets
