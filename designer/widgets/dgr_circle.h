// The circle of a screen: a filled disc without caption, a touch widget
// with the handler names, sounds and Active. Its radius is not stored:
// Width / 2, and setting it makes both sides twice the value, so a circle
// read from a screen (Radius comes after Width and Height) is always
// square. It takes its defaults at creation by the board's display
// controller and takes over its legacy twin by Assign.
#pragma once

#include "designer/widgets/touch_widget.h"

namespace qb::widgets {

class TDgrCircleOld;

class TDgrCircle : public TTouchWidget,
                   public TStaticPart<TDgrCircle>,
                   public TCirclePart<TDgrCircle>,
                   public TPenPart<TDgrCircle> {
 public:
  using TComponent::Name;
  TDgrCircle();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrCircleOld and converts it; anything else is refused with
  // the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otCircle, qb::designer::_otStaticCircle);
  }
  static TObjectPropertySet PropertySetOther();
  static TObjectPropertySet PropertySetFT8xx();

  // ---- layout and painting ----
  // Selection colour := Color (a selected circle keeps its colour).
  void layout(TextMeasurer& measurer) override;
  // The disc in Color, or PressColor in the pressed look (PressColorEnabled,
  // PressColorTo and ColorTo are not asked); with the gradient on, the
  // gradient's colours. Then the pack's outline and fill.
  void PaintShape(TDrawContext& context) override;
  // One ellipse over the block (0, 0, 100, 100 of the design units): the
  // circle's shape, selection outline and hit area; an ellipse on a block
  // that is not square.
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;

 private:
  void AssignFromOld(const TDgrCircleOld& old);
};

}  // namespace qb::widgets
