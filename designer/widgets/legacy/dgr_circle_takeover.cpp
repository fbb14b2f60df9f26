// How TDgrCircle takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_circle.h"
#include "designer/widgets/legacy/dgr_circle_old.h"

namespace qb::widgets {

void TDgrCircle::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrCircleOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrCircle::AssignFromOld(const TDgrCircleOld& old) {
  TakeOverLegacy(old, false);  // the size as stored: an older circle may not be square
  Redraw();
}

}  // namespace qb::widgets
