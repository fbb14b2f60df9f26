// The FT8xx spinner: one still frame of the coprocessor's busy animation in
// one of four styles, sized from the active project's display height at
// every layout (legacy/dgr_ft_spinner_old.h lays it out and paints it). The
// generators read its style and scale through GetStyle and GetScale. It
// takes over its legacy twin by Assign.
#pragma once

#include "designer/widgets/dgr_ft_spinner_parts.h"

namespace qb::widgets {

class TDgrEveSpinnerOld;

class TDgrEveSpinner : public TEveSpinnerCommon<false>, public IOvSpinnerProperty {
 public:
  using TComponent::Name;
  TDgrEveSpinner() = default;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrEveSpinnerOld and converts it (the style by its value:
  // _ssRotating_Clock gives _ssRotatingClock); anything else is refused
  // with the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;

  // Spinner: the stored values; the setters store and redraw.
  TSpinnerStyle GetStyle() override { return TSpinnerStyle(Style); }
  TSpinnerScale GetScale() override { return TSpinnerScale(Scale); }
  void SetStyle(TSpinnerStyle v) override { PackSet(Style, uint8_t(v)); }
  void SetScale(TSpinnerScale v) override { PackSet(Scale, uint8_t(v)); }
};

}  // namespace qb::widgets
