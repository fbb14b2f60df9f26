// The boxes of screens written by older designer versions: TDgrBoxOld (on
// the pack's flowchart block) and TDgrBoxRoundOld (on its state block). The
// current boxes take them over by Assign; the storage rules are those of
// every legacy widget (legacy_widget.h).
#pragma once

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

class TDgrBoxOld : public TLegacyWidget<TFlowchartBlock>,
                   public TOlderBlockRows,
                   public TStaticPart<TDgrBoxOld>,
                   public TPenPart<TDgrBoxOld>,
                   public TBoundsPart<TDgrBoxOld> {
 public:
  using TComponent::Name;
  TDgrBoxOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return ObjTypeBy(Static_, qb::designer::_otBox, qb::designer::_otStaticBox); }

  // Colour and selection colour; on FT8xx also the gradient's start colour.
  void SetColor(TColor v) override;
  // On FT8xx also the gradient's end colour.
  void SetColorTo(TColor v) override;
};

class TDgrBoxRoundOld : public TLegacyWidget<TUMLStateBlock>,
                        public TOlderBlockRows,
                        public TStaticPart<TDgrBoxRoundOld>,
                        public IOvCornerRadiusProperty,
                        public TPenPart<TDgrBoxRoundOld>,
                        public TBoundsPart<TDgrBoxRoundOld> {
 public:
  using TComponent::Name;
  TDgrBoxRoundOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override {
    return ObjTypeBy(Static_, qb::designer::_otBox_Round, qb::designer::_otStaticBox_Round);
  }

  int CornerRadius = 3;  // pixels

  // Colour and selection colour.
  void SetColor(TColor v) override;
  // Corner radius: stored, no redraw, no limit; always rounded.
  int GetCornerRadius() override { return CornerRadius; }
  void SetCornerRadius(int v) override { CornerRadius = v; }
  bool GetRounded() override { return true; }
  void SetRounded(bool) override {}
};

}  // namespace qb::widgets
