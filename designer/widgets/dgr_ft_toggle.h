// The FT8xx toggle: the coprocessor's two-state switch (a capsule track, a
// round knob at the left when off and at the right when on, the state's
// caption in the free part), raised or flat (legacy/dgr_ft_toggle_old.h
// lays it out and paints it). Its height and least width follow the
// captions at every layout; it is only widened or narrowed. The same on
// every board; it takes over its legacy twin by Assign.
#pragma once

#include "designer/widgets/dgr_ft_toggle_parts.h"

namespace qb::widgets {

class TDgrEveToggleOld;

class TDgrEveToggle : public TEveToggleCommon<false>, public IOvToggleProperty {
 public:
  using TComponent::Name;
  TDgrEveToggle() = default;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrEveToggleOld and converts it; anything else is refused
  // with the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;

  // Toggle: the state redraws; the captions are stored only (shown at the
  // next paint).
  bool GetState() override { return State; }
  std::string GetStateOffCaption() override { return StateOffCaption; }
  std::string GetStateOnCaption() override { return StateOnCaption; }
  void SetState(bool v) override {
    State = v;
    Redraw();
  }
  void SetStateOffCaption(const std::string& v) override { StateOffCaption = v; }
  void SetStateOnCaption(const std::string& v) override { StateOnCaption = v; }
};

}  // namespace qb::widgets
