/*
 * Publishes the progress bar's property table, built once on first use; its Visible row goes
 * through GetVisible and SetVisible, not a field, and any non-zero integer counts as true.
 */
#include "designer/widgets/dgr_ft_progress_bar.h"

namespace qb::widgets {

const TClassInfo& TDgrEveProgressBar::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveProgressBar;
    TClassInfo c{"TDgrEveProgressBar", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    AppendRows(c.Props, AccessorProp<C>(
                            "Visible", TPropKind::Boolean, [](C& b) { return BoolValue(b.GetVisible()); },
                            [](C& b, const TValue& v) { b.SetVisible(v.Int != 0); }));
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
