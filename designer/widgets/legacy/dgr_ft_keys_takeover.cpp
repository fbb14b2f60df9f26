// How TDgrEveKeys takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include <cmath>

#include "designer/widgets/dgr_ft_keys.h"
#include "designer/widgets/legacy/dgr_ft_keys_old.h"

namespace qb::widgets {

void TDgrEveKeys::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveKeysOld*>(&source);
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
  StartChar = old->StartChar, EndChar = old->EndChar;
  Caption = old->Caption;
  AutoSize = old->AutoSize;
  Flat = old->Flat;
  TextAlign = old->TextAlign;
  SystemFont = old->SystemFont;
  Font.Assign(old->Font);
  GradientBackup = old->GradientBackup;
  PressColorTo = old->PressColorTo;
  PressColorEnabled = old->PressColorEnabled;
  Static_ = old->Static_;
  AssignEvents(*old);
  NormalizeSoundActions();
  const TTextCell* cell = old->FirstCellOrNull();
  Active = cell == nullptr || cell->RotateFont;
  VisibleFlag = old->Shadow.VOffset == 1;
  PressColor = old->Shadow.Color;  // the older format's press colour
  const double hOffset = old->Shadow.HOffset;
  MaxLength = std::isfinite(hOffset) && std::fabs(hOffset) < 2e9 ? int(std::nearbyint(hOffset)) : 0;
  Hint = old->Hint;
  Redraw();
}

}  // namespace qb::widgets
