// How TDgrLabel takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_label.h"
#include "designer/widgets/legacy/dgr_label_old.h"

namespace qb::widgets {

void TDgrLabel::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrLabelOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrLabel::AssignFromOld(const TDgrLabelOld& old) {
  Name = old.Name;
  Left = old.Left, Top = old.Top, Width = old.Width, Height = old.Height;
  Tag = old.Tag;
  Color = old.Color;
  Transparent = old.Transparent;
  Transparency = old.Transparency;
  FColorTo = old.ColorTo;
  FStartChar = old.StartChar, FEndChar = old.EndChar;
  TextCells.AssignItems(old.TextCells);
  FTextAlign = old.TextAlign;
  FSystemFont = old.SystemFont;
  FVerticalText = old.VerticalText;
  Font.Assign(old.Font);
  FPressColor = old.PressColor;
  FPressColorTo = old.PressColorTo;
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
