// The FT8xx screen saver: the picture the coprocessor's screen-saver
// animation moves about the display, with an optional blend tint
// (legacy/dgr_ft_screen_saver_old.h). 89 by 89, only moved, the same on
// every board. It takes over its legacy twin by Assign (the picture ratio
// from the twin's Shadow.Transparency).
#pragma once

#include "designer/widgets/dgr_ft_screen_saver_parts.h"

namespace qb::widgets {

class TDgrEveScreenSaverOld;

class TDgrEveScreenSaver : public TEveScreenSaverCommon<TCustomDiagramBlock, false> {
 public:
  using TComponent::Name;
  // The placeholder picture "NO_IMAGE" (EResNotFound without it).
  TDgrEveScreenSaver();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrEveScreenSaverOld and converts it; anything else is
  // refused with the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
};

}  // namespace qb::widgets
