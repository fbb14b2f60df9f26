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
    TPropInfo visible = AccessorProp<C>(
        "Visible", TPropKind::Boolean, [](C& w) { return BoolValue(w.FVisible); },
        [](C& w, const TValue& v) { w.FVisible = v.Int != 0; });
    c.Props = LineRows<C>(&visible);
    return c;
  }();
  return info;
}

void TDgrLine::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrLineOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrLine::AssignFromOld(const TDgrLineOld& old) {
  Name = old.Name;
  Tag = old.Tag;
  Transparency = old.Transparency;
  SetPoints(old.SourceLeft, old.SourceTop, old.TargetLeft, old.TargetTop);
  Pen.Assign(old.Pen);
  TextCells.AssignItems(old.TextCells);
  Font.Assign(old.Font);
  Static_ = old.Static_;
  FVisible = const_cast<TDgrLineOld&>(old).GetVisible();
  Hint = old.Hint;
}

}  // namespace qb::widgets
