// How TDgrEveDial and TDgrEveGauge take over their twins of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_ft_dial.h"
#include "designer/widgets/legacy/dgr_ft_dial_old.h"

namespace qb::widgets {

void TDgrEveDial::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveDialOld*>(&source);
  if (old == nullptr) {
    TPersistent::Assign(source);  // the conversion error
    return;
  }
  TakeOverLegacy(*old, false);
  FStatic = false;           // the dial has no static flag: the older one is dropped
  FGradientBackup = false;   // nor a gradient backup
  FValue = old->Value;       // without redraw requests
  FFlat = old->Flat;
}

void TDgrEveGauge::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveGaugeOld*>(&source);
  if (old == nullptr) {
    TPersistent::Assign(source);  // the conversion error
    return;
  }
  TakeOverLegacy(*old, false);
  FGradientBackup = false;  // not carried over
  FValue = old->Value;      // all stored without redraw requests
  FMajor = old->MajorTick;
  FMinor = old->MinorTick;
  FTicksVisible = old->TicksVisible;
  FNoPTR = old->NoPTR;
  FNoBG = old->NoBG;
  FFlat = old->Flat;
  FRange = old->Range;
}

}  // namespace qb::widgets
