// How TEveTextBase, TDgrEveText and TDgrEveNumber take over their twins of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_ft_text.h"
#include "designer/widgets/legacy/dgr_ft_text_old.h"

namespace qb::widgets {

template <class W>
template <class TOld>
void TEveTextBase<W>::TakeOverText(const TOld& old) {
  Name = old.Name;
  Left = old.Left, Top = old.Top, Width = old.Width, Height = old.Height;
  Tag = old.Tag;
  Color = old.Color;
  Transparent = old.Transparent;
  Transparency = old.Transparency;
  TextCells.AssignItems(old.TextCells);
  FTextAlign = old.FTextAlign;
  FSystemFont = old.FSystemFont;
  Font.Assign(old.Font);
  FStartChar = old.FStartChar, FEndChar = old.FEndChar;
  FStatic = old.Static_;
  AssignEvents(old);
  NormalizeSoundActions();
  Active = old.ActiveValue();
  FVisible = old.VisibleValue();
  FMaxLength = old.MaxLengthValue();
  Hint = old.Hint;
}

void TDgrEveText::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrEveTextOld*>(&source)) {
    TakeOverText(*old);
    Redraw();
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrEveNumber::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrEveNumberOld*>(&source)) {
    TakeOverText(*old);
    Signed = old->Signed;
    Value = old->Value;
    Length = old->Length;
    Redraw();
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

}  // namespace qb::widgets
