// How TDgrCheckBox and TDgrRadioButton take over their twins of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_check_radio.h"
#include "designer/widgets/legacy/dgr_check_radio_old.h"

namespace qb::widgets {

void TDgrCheckBox::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrCheckBoxOld*>(&source)) {
    TakeOver(*old);
    FRounded = old->Rounded;
    FCornerRadius = old->CornerRadius;
    Redraw();
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrRadioButton::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrRadioButtonOld*>(&source)) {
    TakeOver(*old);
    Redraw();
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

}  // namespace qb::widgets
