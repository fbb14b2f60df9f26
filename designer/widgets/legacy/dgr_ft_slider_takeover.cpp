// How TDgrEveSlider and TDgrEveScrollBar take over their twins of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_ft_slider.h"
#include "designer/widgets/legacy/dgr_ft_dial_old.h"

namespace qb::widgets {

void TDgrEveSlider::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveSliderOld*>(&source);
  if (old == nullptr) {
    TPersistent::Assign(source);  // the conversion error
    return;
  }
  TakeOverLegacy(*old, false);
  FStatic = false;          // a converted slider is never static
  FGradientBackup = false;  // not carried over
  FValue = old->Value;      // stored without redraw requests
  FBackColor = old->BackColor;
  FRange = old->Range;
  FThumbColor = old->ThumbColor;
  FFlat = old->Flat;
}

void TDgrEveScrollBar::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveScrollBarOld*>(&source);
  if (old == nullptr) {
    TPersistent::Assign(source);  // the conversion error
    return;
  }
  TakeOverLegacy(*old, false);
  FStatic = false;          // neither Static_ nor GradientBackup is copied
  FGradientBackup = false;
  FValue = old->Value;
  FBackColor = old->BackColor;
  FRange = old->Range;
  FFlat = old->Flat;
  FSize = old->Size;
}

}  // namespace qb::widgets
