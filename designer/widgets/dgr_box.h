// The boxes of a screen: TDgrBox, a filled rectangle, and TDgrBoxRound, one
// with rounded corners. Touch widgets without text: they carry the handler
// names, sounds and Active, take their defaults at creation by the board's
// display controller, and take over their legacy twins by Assign.
#pragma once

#include "designer/widgets/touch_widget.h"

namespace qb::widgets {

class TDgrBoxOld;
class TDgrBoxRoundOld;

class TDgrBox : public TTouchWidget,
                public TStaticPart<TDgrBox>,
                public TPenPart<TDgrBox>,
                public TBoundsPart<TDgrBox> {
 public:
  using TComponent::Name;
  TDgrBox();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrBoxOld and converts it; anything else is refused with the
  // conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override { return ObjTypeBy(FStatic, qb::designer::_otBox, qb::designer::_otStaticBox); }
  static TObjectPropertySet PropertySetOther();
  static TObjectPropertySet PropertySetFT8xx();

  // ---- layout and painting ----
  // Selection colour := Color (a selected box keeps its colour).
  void layout(TextMeasurer& measurer) override;
  // The face in Color, or PressColor in the pressed look (PressColorEnabled
  // and PressColorTo are not asked); with the gradient on, the gradient's
  // colours; transparent: nothing filled. Then the pack's outline and fill.
  void PaintShape(TDrawContext& context) override;
  // The rectangle (0, 0), (100, 0), (100, 100), (0, 100) of the design
  // units: the box's shape, selection outline and hit area.
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;

  // Colour and selection colour; on FT8xx also the gradient's start colour.
  void SetColor(TColor v) override;
  // Stored; on FT8xx also the gradient's end colour; no redraw.
  void SetColorTo(TColor v) override;

 private:
  void AssignFromOld(const TDgrBoxOld& old);
};

class TDgrBoxRound : public TTouchWidget,
                     public TStaticPart<TDgrBoxRound>,
                     public IOvCornerRadiusProperty,
                     public TPenPart<TDgrBoxRound>,
                     public TBoundsPart<TDgrBoxRound> {
 public:
  using TComponent::Name;
  TDgrBoxRound();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrBoxRoundOld and converts it; anything else is refused.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otBox_Round, qb::designer::_otStaticBox_Round);
  }
  static TObjectPropertySet PropertySetOther();
  static TObjectPropertySet PropertySetFT8xx();

  // ---- layout and painting ----
  // The minimum size is 2 x CornerRadius + 4 both ways, and the box grows
  // to it (a radius of 20 makes a 50 by 25 box 50 by 44).
  void layout(TextMeasurer& measurer) override;
  // The whole box, without the pack's block painting (no shadow): one
  // rounded rectangle with corner radius CornerRadius in the pen, filled in
  // Color (PressColor in the pressed look), with the gradient on in the
  // gradient's colours; transparent: the outline only, also with the
  // gradient on.
  void PaintBlock(TDrawContext& context) override;
  // A rounded rectangle over the block with corner radius CornerRadius: the
  // selection outline and hit area.
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;

  // Corner radius: stored unchanged (no limit), redraws; always rounded.
  int GetCornerRadius() override { return FCornerRadius; }
  void SetCornerRadius(int v) override;
  bool GetRounded() override { return true; }
  void SetRounded(bool) override {}

 private:
  void AssignFromOld(const TDgrBoxRoundOld& old);
  int FCornerRadius = 3;
};

}  // namespace qb::widgets
