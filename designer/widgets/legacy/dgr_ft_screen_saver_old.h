// The FT8xx screen saver of screens written by older designer versions, on
// the screen saver's shared parts (dgr_ft_screen_saver_parts.h);
// TDgrEveScreenSaver takes it over by Assign.
#pragma once

#include "designer/widgets/dgr_ft_screen_saver_parts.h"
#include "designer/widgets/legacy/dgr_image_old.h"

namespace qb::widgets {

class TDgrEveScreenSaverOld : public TEveScreenSaverCommon<TFlowchartBlock, true>, public TOlderBlockRows {
 public:
  using TComponent::Name;
  TDgrEveScreenSaverOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // The older shape: a closed line through the block's corners, pen width 2.
  void PaintShape(TDrawContext& context) override;
};

}  // namespace qb::widgets
