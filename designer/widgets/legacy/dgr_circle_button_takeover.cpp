// How TDgrCircleButton takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_circle_button.h"
#include "designer/widgets/legacy/dgr_round_buttons_old.h"

namespace qb::widgets {

void TDgrCircleButton::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrCircleButtonOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrCircleButton::AssignFromOld(const TDgrCircleButtonOld& old) {
  Name = old.Name;
  Left = old.Left, Top = old.Top, Width = old.Width, Height = old.Height;
  Tag = old.Tag;
  Color = old.Color;
  Transparent = old.Transparent;
  Transparency = old.Transparency;
  FColorTo = old.ColorTo;
  Pen.Assign(old.Pen);
  Gradient.Assign(old.Gradient);
  TextCells.AssignItems(old.TextCells);
  const TTextCell* oldCell = old.FirstCellOrNull();
  FVerticalText = old.VerticalText;
  SetCaption(oldCell != nullptr ? oldCell->Text : std::string());
  FStartChar = old.StartChar, FEndChar = old.EndChar;
  FTextAlign = old.TextAlign, FTextAlignVertical = old.TextAlignVertical;
  FSystemFont = old.SystemFont;
  Font.Assign(old.Font);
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
