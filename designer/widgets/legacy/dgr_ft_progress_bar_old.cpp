/*
 * Builds the older progress bar's row table on first use, while the shared base supplies the rest.
 */
#include "designer/widgets/legacy/dgr_ft_progress_bar_old.h"

#include <cmath>

#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

TDgrEveProgressBarOld::TDgrEveProgressBarOld() = default;

const TClassInfo& TDgrEveProgressBarOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{"TDgrEveProgressBarOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    // The pack's Visible row is passed in so AppendRows can place it among its own.
    AppendRows(c.Props, PackProp(TCustomDiagramBlock::StaticClassInfo(), "Visible"));
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
