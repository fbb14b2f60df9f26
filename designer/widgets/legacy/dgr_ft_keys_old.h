// The FT8xx keys of screens written by older designer versions, on the
// keys' shared parts (dgr_ft_keys_parts.h); TDgrEveKeys takes them over by
// Assign.
#pragma once

#include "designer/widgets/dgr_ft_keys_parts.h"

namespace qb::widgets {

class TDgrEveKeysOld : public TEveKeysCommon<true> {
 public:
  using TComponent::Name;
  TDgrEveKeysOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace qb::widgets
