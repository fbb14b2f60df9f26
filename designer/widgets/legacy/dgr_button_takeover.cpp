// How TDgrButton and TDgrEveButton take over their twins of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/legacy/dgr_button_old.h"

namespace qb::widgets {

void TDgrButton::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrButtonOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrButton::AssignFromOld(const TDgrButtonOld& old) {
  Name = old.Name;
  Left = old.Left, Top = old.Top, Width = old.Width, Height = old.Height;
  Tag = old.Tag;
  Color = old.Color;
  Transparent = old.Transparent;
  Transparency = old.Transparency;
  SetColorTo(old.ColorTo);
  Pen.Assign(old.Pen);
  Gradient.Assign(old.Gradient);
  TextCells.AssignItems(old.TextCells);
  FTextAlign = old.TextAlign;
  FTextAlignVertical = old.TextAlignVertical;
  FSystemFont = old.SystemFont;
  FVerticalText = old.VerticalText;
  Font.Assign(old.Font);
  FGradientBackup = old.GradientBackup;
  FPressColor = old.PressColor;
  FPressColor = old.Shadow.Color;  // the older format's press colour
  FPressColorTo = old.PressColorTo;
  FPressColorEnabled = old.PressColorEnabled;
  FStartChar = old.StartChar, FEndChar = old.EndChar;
  FStatic = old.Static_;
  AssignEvents(old);
  NormalizeSoundActions();
  Active = old.ActiveValue();
  FVisible = old.VisibleValue();
  FMaxLength = old.MaxLengthValue();
  Hint = old.Hint;
  Redraw();
}

void TDgrEveButton::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrEveButtonOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrEveButton::AssignFromOld(const TDgrEveButtonOld& old) {
  Name = old.Name;
  Left = old.Left, Top = old.Top, Width = old.Width, Height = old.Height;
  Tag = old.Tag;
  Color = old.Color;
  Transparent = old.Transparent;
  Transparency = old.Transparency;
  SetColorTo(old.ColorTo);
  Pen.Assign(old.Pen);
  Gradient.Assign(old.Gradient);
  TextCells.AssignItems(old.TextCells);
  SetCaption(old.Caption);
  FTextAlign = old.TextAlign;
  FSystemFont = old.SystemFont;
  if (const TTextCell* cell = old.FirstCellOrNull()) Font.Assign(cell->Font);
  FFlat = old.Flat;
  FGradientBackup = old.GradientBackup;
  FPressColor = old.PressColor;
  FPressColorTo = old.PressColorTo;
  FStartChar = old.StartChar, FEndChar = old.EndChar;
  FStatic = old.Static_;
  AssignEvents(old);  // the sound actions as they are
  Active = old.ActiveValue();
  FVisible = old.VisibleValue();
  FPressColor = old.Shadow.Color;  // the older format's press colour
  FMaxLength = old.MaxLengthValue();
  Redraw();
}

}  // namespace qb::widgets
