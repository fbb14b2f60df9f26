// How TDgrButtonRound takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_button_round.h"
#include "designer/widgets/legacy/dgr_round_buttons_old.h"

namespace qb::widgets {

void TDgrButtonRound::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrButtonRoundOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrButtonRound::AssignFromOld(const TDgrButtonRoundOld& old) {
  Name = old.Name;
  Left = old.Left, Top = old.Top, Width = old.Width, Height = old.Height;
  Tag = old.Tag;
  Color = old.Color;
  Transparent = old.Transparent;
  Transparency = old.Transparency;
  FColorTo = old.ColorTo;
  Pen.Assign(old.Pen);
  Gradient.Assign(old.Gradient);
  Font.Assign(old.Font);
  SetTextAlign(TTextAlignment(old.TextAlign));
  SetTextAlignVertical(TTextAlignmentVertical(old.TextAlignVertical));
  TextCells.AssignItems(old.TextCells);  // the older cell's alignment until the next layout
  FCornerRadius = old.CornerRadius;
  FStartChar = old.StartChar, FEndChar = old.EndChar;
  FSystemFont = old.SystemFont;
  FVerticalText = old.VerticalText;
  FGradientBackup = old.GradientBackup;
  FPressColorTo = old.PressColorTo;
  FPressColorEnabled = old.PressColorEnabled;
  FStatic = old.Static_;
  AssignEvents(old);
  NormalizeSoundActions();
  Active = old.ActiveValue();
  FVisible = old.VisibleValue();
  FPressColor = old.Shadow.Color;  // the older format's press colour
  FMaxLength = old.MaxLengthValue();
  Hint = old.Hint;
  Redraw();
}

}  // namespace qb::widgets
