// How TDgrEveToggle takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_ft_toggle.h"
#include "designer/widgets/legacy/dgr_ft_toggle_old.h"

namespace qb::widgets {

void TDgrEveToggle::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveToggleOld*>(&source);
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
  Gradient.Assign(old->Gradient);
  TextCells.AssignItems(old->TextCells);
  Flat = old->Flat;
  TextAlign = old->TextAlign;
  SystemFont = old->SystemFont;
  Font.Assign(old->Font);
  StartChar = old->StartChar, EndChar = old->EndChar;
  GradientBackup = old->GradientBackup;
  PressColorTo = old->PressColorTo;
  PressColorEnabled = old->PressColorEnabled;
  StateOffCaption = old->StateOffCaption, StateOnCaption = old->StateOnCaption;
  BackColor = old->BackColor;
  AssignEvents(*old);
  NormalizeSoundActions();
  const TTextCell* cell = old->FirstCellOrNull();
  Active = cell == nullptr || cell->RotateFont;
  VisibleFlag = old->Shadow.VOffset == 1;
  PressColor = old->Shadow.Color;  // the older format's press colour
  State = old->State;
  Hint = old->Hint;
  Redraw();
}

}  // namespace qb::widgets
