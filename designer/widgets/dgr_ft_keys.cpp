#include "designer/widgets/dgr_ft_keys.h"

#include <cmath>

namespace qb::widgets {

const TClassInfo& TDgrEveKeys::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveKeys;
    TClassInfo c{"TDgrEveKeys", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top"}) r.push_back(PackProp(block, name));
    r.push_back(PackProp(block, "Width", "width"));
    for (const char* name : {"Height", "Font", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth",
                             "MinHeight", "Transparent", "Shadow", "Cursor", "Layer", "LayerName", "Transparency",
                             "ShowHint", "Hint", "Gradient", "TextCells"})
      r.push_back(PackProp(block, name));
    AppendOwnRows(r);
    r.push_back(MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::VisibleFlag));
    r.push_back(MakeProp<C, int>("MaxLength", TPropKind::Integer, &C::MaxLength));
    r.push_back(MakeProp<C, bool>("Active", TPropKind::Boolean, &TWidgetEvents::Active));
    return c;
  }();
  return info;
}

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
