// How TDgrEveGradient and TDgrEveSketch take over their twins of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_ft_gradient.h"
#include "designer/widgets/legacy/dgr_ft_gradient_old.h"

namespace qb::widgets {

void TDgrEveGradient::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveGradientOld*>(&source);
  if (old == nullptr) {
    TPersistent::Assign(source);  // the conversion error
    return;
  }
  Name = old->Name;
  Left = old->Left, Top = old->Top, Width = old->Width, Height = old->Height;
  Tag = old->Tag;
  PackSet(Color, old->Color);
  Transparent = old->Transparent;
  Transparency = old->Transparency;
  FColorTo = old->ColorTo;
  Pen.Assign(old->Pen);
  Gradient.Assign(old->Gradient);
  FPressColorTo = old->PressColorTo;
  FPressColorEnabled = old->PressColorEnabled;
  FStatic = old->Static_;
  AssignEvents(*old);
  NormalizeSoundActions();
  Active = old->ActiveValue();
  FVisible = old->VisibleValue();
  FPressColor = old->Shadow.Color;  // the older format's press colour
  Hint = old->Hint;
}

void TDgrEveSketch::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveSketchOld*>(&source);
  if (old == nullptr) {
    TPersistent::Assign(source);  // the conversion error
    return;
  }
  Name = old->Name;
  Left = old->Left, Top = old->Top, Width = old->Width, Height = old->Height;
  Tag = old->Tag;
  PackSet(Color, old->Color);
  Transparent = old->Transparent;
  Transparency = old->Transparency;
  Pen.Assign(old->Pen);
  FColorFormat = old->ColorFormat;
  FDrawColor = old->DrawColor;
  FClear = old->Clear;
  AssignEvents(*old);
  NormalizeSoundActions();
  Active = old->ActiveValue();
  FVisible = old->VisibleValue();
  Hint = old->Hint;
  FEnabled = old->Enabled;
}

}  // namespace qb::widgets
