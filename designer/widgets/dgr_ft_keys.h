// The FT8xx keys widget: a row of push keys, one per character of its
// Caption, as the coprocessor draws them (legacy/dgr_ft_keys_old.h lays it
// out and paints it). It widens itself to its characters at layout and,
// with AutoSize, takes exactly their size. The same on every board; it
// takes over its legacy twin by Assign.
#pragma once

#include "designer/widgets/dgr_ft_keys_parts.h"

namespace qb::widgets {

class TDgrEveKeysOld;

class TDgrEveKeys : public TEveKeysCommon<false> {
 public:
  using TComponent::Name;
  TDgrEveKeys() = default;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrEveKeysOld and converts it (the press colour from the
  // twin's Shadow.Color); anything else is refused with the conversion
  // error and changes nothing.
  void Assign(const TPersistent& source) override;
};

}  // namespace qb::widgets
