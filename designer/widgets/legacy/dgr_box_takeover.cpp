// How TDgrBox and TDgrBoxRound take over their twins of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/legacy/dgr_box_old.h"

namespace qb::widgets {

void TDgrBox::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrBoxOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrBox::AssignFromOld(const TDgrBoxOld& old) {
  TakeOverLegacy(old, true);
  Redraw();
}

void TDgrBoxRound::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrBoxRoundOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrBoxRound::AssignFromOld(const TDgrBoxRoundOld& old) {
  TakeOverLegacy(old, false);
  FCornerRadius = old.CornerRadius;  // stored directly: no redraw
  Redraw();
}

}  // namespace qb::widgets
