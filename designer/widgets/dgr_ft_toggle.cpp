#include "designer/widgets/dgr_ft_toggle.h"

namespace qb::widgets {

const TClassInfo& TDgrEveToggle::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveToggle;
    TClassInfo c{"TDgrEveToggle", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Font", "SelBrush", "Color", "SelColor", "Pen",
                             "Restrictions", "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor"})
      r.push_back(PackProp(block, name));
    r.push_back(MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::VisibleFlag));
    r.push_back(MakeProp<C, bool>("Active", TPropKind::Boolean, &TWidgetEvents::Active));
    for (const char* name : {"Layer", "LayerName", "Transparency", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    AppendOwnRows(r);
    return c;
  }();
  return info;
}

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
