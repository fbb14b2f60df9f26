// How TDgrProgressBar takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_progress_bar.h"
#include "designer/widgets/legacy/dgr_progress_bar_old.h"

namespace qb::widgets {

void TDgrProgressBar::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrProgressBarOld*>(&source);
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
  Font.Assign(old->Font);
  TextCells.AssignItems(old->TextCells);
  StartChar = old->StartChar, EndChar = old->EndChar;
  SystemFont = old->SystemFont;
  CornerRadius = old->CornerRadius;
  Rounded = old->Rounded;
  MinPos = old->MinPos, MaxPos = old->MaxPos;
  Smooth = old->Smooth;
  BackColor = old->BackColor;
  ShowPercentage = old->ShowPercentage, ShowPosition = old->ShowPosition;
  PressColorTo = old->PressColorTo;
  Static_ = old->Static_;
  VisibleFlag = old->Shadow.VOffset == 1;
  PressColor = old->Shadow.Color;  // the older format's press colour
  Position = old->Position;
  Hint = old->Hint;
  Redraw();
}

}  // namespace qb::widgets
