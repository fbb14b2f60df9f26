// How TDgrEveClock takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_clock.h"
#include "designer/widgets/legacy/dgr_clock_old.h"

namespace qb::widgets {

void TDgrEveClock::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrEveClockOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrEveClock::AssignFromOld(const TDgrEveClockOld& old) {
  TakeOverLegacy(old, false);  // the size as stored: an older clock may not be square
  Clock = old.Clock;           // hh, mm, ss, ms and the switches, stored directly
  Redraw();
}

}  // namespace qb::widgets
