// The line of a screen: a straight line between two points, drawn with a pen
// of a colour, width and style. The only widget on the pack's line rather
// than on a block: it cannot be linked to blocks, has no rectangle of its
// own (no bounds capability) and does not react to touch (no events, no
// sounds).
#pragma once

#include "designer/widgets/dgr_line_parts.h"

namespace qb::widgets {

class TDgrLineOld;

class TDgrLine : public TLineCommon,
                 public IOvLinePointsProperty,
                 public TStaticPart<TDgrLine>,
                 public IOvVisibleProperty {
 public:
  using TComponent::Name;
  TDgrLine();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrLineOld and converts it; anything else is refused with the
  // conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override { return ObjTypeBy(Static_, qb::designer::_otLine, qb::designer::_otStaticLine); }

  // Line points: the first point is the pack's source, the second its
  // target; each setter moves one coordinate and redraws.
  double GetFirstLeft() override { return SourceLeft; }
  double GetFirstTop() override { return SourceTop; }
  double GetSecondLeft() override { return TargetLeft; }
  double GetSecondTop() override { return TargetTop; }
  void SetFirstLeft(double v) override { SetPoints(v, SourceTop, TargetLeft, TargetTop); }
  void SetFirstTop(double v) override { SetPoints(SourceLeft, v, TargetLeft, TargetTop); }
  void SetSecondLeft(double v) override { SetPoints(SourceLeft, SourceTop, v, TargetTop); }
  void SetSecondTop(double v) override { SetPoints(SourceLeft, SourceTop, TargetLeft, v); }
  // Visible: the flag of the generated object (the line stays drawn here).
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

 private:
  void AssignFromOld(const TDgrLineOld& old);
  bool FVisible = true;
};

}  // namespace qb::widgets
