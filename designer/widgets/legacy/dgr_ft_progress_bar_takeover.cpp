// How TDgrEveProgressBar takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_ft_progress_bar.h"
#include "designer/widgets/legacy/dgr_ft_progress_bar_old.h"

namespace qb::widgets {

void TDgrEveProgressBar::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveProgressBarOld*>(&source);
  if (old == nullptr) {
    TPersistent::Assign(source);  // the conversion error
    return;
  }
  Name = old->Name;
  Left = old->Left, Top = old->Top, Width = old->Width, Height = old->Height;
  Tag = old->Tag;
  Color = old->Color;
  Transparent = old->Transparent;
  Transparency = old->Transparency;
  ColorTo = old->ColorTo;
  Pen.Assign(old->Pen);
  Range = old->Range;
  BackColor = old->BackColor;
  PressColorTo = old->PressColorTo;
  Static_ = old->Static_;
  VisibleFlag = old->Shadow.VOffset == 1;
  PressColor = old->Shadow.Color;  // the older format's press colour
  Flat = old->Flat;
  Value = old->Value;
  Redraw();
}

}  // namespace qb::widgets
