/*
 * Chooses the touch widgets' face colour and carries out the setters that have side effects.
 */
#include "designer/widgets/touch_widget.h"

namespace qb::widgets {

TColor TTouchWidget::FaceColor(const TDrawContext& context) const {
  return PressedLook(*this, context) ? FPressColor : Color;
}

void TTouchWidget::SetColor(TColor v) {
  PackSet(Color, v);
  // Assigned even when PackSet finds Color unchanged.
  SelColor = v;
}

void TTouchWidget::SetPropertySet(const TObjectPropertySet& v) {
  FPropertySet = v;
  Redraw();
}

}  // namespace qb::widgets
