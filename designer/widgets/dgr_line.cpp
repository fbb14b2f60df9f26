/*
 * Sets up a screen line's starting state and its property list, most of which comes from LineRows.
 */
#include "designer/widgets/dgr_line.h"

namespace qb::widgets {

TDgrLine::TDgrLine() : TLineCommon(true) {
  FVisible = true;
  InitPoints();
}

const TClassInfo& TDgrLine::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrLine;
    TClassInfo c{"TDgrLine", &TDiagramLine::StaticClassInfo(), {}};
    c.OwnList = true;
    // Built here because FVisible belongs to this class, then handed to LineRows by address.
    TPropInfo visible = AccessorProp<C>(
        "Visible", TPropKind::Boolean, [](C& w) { return BoolValue(w.FVisible); },
        [](C& w, const TValue& v) { w.FVisible = v.Int != 0; });
    c.Props = LineRows<C>(&visible);
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
