// How TDgrLine takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_line.h"
#include "designer/widgets/legacy/dgr_line_old.h"

namespace qb::widgets {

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
