// How TDgrEveSpinner takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_ft_spinner.h"
#include "designer/widgets/legacy/dgr_ft_spinner_old.h"

namespace qb::widgets {

void TDgrEveSpinner::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveSpinnerOld*>(&source);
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
  Pen.Assign(old->Pen);
  Enabled = old->Enabled;
  Style = old->Style;  // the same values under the older names
  Scale = old->Scale;
  Hint = old->Hint;
  Redraw();
}

}  // namespace qb::widgets
