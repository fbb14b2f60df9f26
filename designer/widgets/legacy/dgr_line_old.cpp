/*
 * Sets up the older line: its starting state, its class info with the line rows, and a visible
 * flag stored in the first text cell.
 */
#include "designer/widgets/legacy/dgr_line_old.h"

#include <strings.h>

#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"

namespace qb::widgets {

using namespace qb::designer;

TDgrLineOld::TDgrLineOld() : TLineCommon(false) {
  FPropertySet = OlderPropertySetPart(LinePropertySet());
  // Goes through FirstCell, so every new line starts out with a text cell; without one GetVisible
  // would answer false.
  SetVisible(true);
  InitPoints();
}

const TClassInfo& TDgrLineOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{"TDgrLineOld", &TDiagramLine::StaticClassInfo(), {}};
    c.OwnList = true;
    c.Props = LineRows<TDgrLineOld>(nullptr);
    return c;
  }();
  return info;
}

bool TDgrLineOld::GetVisible() {
  const TTextCell* cell = FirstCellOrNull();
  return cell != nullptr && CellDControlAngle(*cell);
}

void TDgrLineOld::SetVisible(bool v) { SetCellDControlAngle(FirstCell(), v); }

}  // namespace qb::widgets
