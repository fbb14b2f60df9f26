#include "designer/widgets/legacy/dgr_button_old.h"

#include <cmath>
#include <limits>

namespace qb::widgets {

template <class TBase>
int TLegacyButton<TBase>::MaxLengthValue() const {
  const double v = this->Shadow.HOffset;
  if (!std::isfinite(v)) return 0;
  if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(std::nearbyint(v));
}

template class TLegacyButton<TFlowchartBlock>;
template class TLegacyButton<TCustomDiagramBlock>;

namespace {

const TClassInfo& Block() { return TCustomDiagramBlock::StaticClassInfo(); }

// The own rows both legacy buttons write after the pack's, up to EndChar.
template <class C>
void OwnRowsToEndChar(std::vector<TPropInfo>& rows) {
  Append(rows, HandlerProps<C>());
  rows.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
  rows.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
  rows.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
  rows.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
  rows.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
  rows.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
  rows.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::StartChar));
  rows.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::EndChar));
}

}  // namespace

// ---- TDgrButtonOld -------------------------------------------------------------------

TDgrButtonOld::TDgrButtonOld() {
  TTextCell& cell = FirstCell();
  cell.Text = "Text";
  Font.Size = 8;
  Font.Style = 0;
  if (CreatedOnFT8xx()) Font.Name = "Roboto", Font.Size = 10;
  cell.Font.Assign(Font);
  Width = 50, Height = 25;
  MinWidth = 10, MinHeight = 10;
  Tag = 255;
  Color = clSilver;
  Gradient.Visible = true;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  PressColor = 0xE2E2E2;
  ColorTo = clBlack;
  if (CreatedOnFT8xx()) {
    Gradient.Visible = false;
    ColorTo = clWhite;
    PressColor = clWhite;
    PressColorTo = clSilver;
    StartChar = 0, EndChar = 127;
    SystemFont = true;
    SetFT8xxSoundDefaults(false);
  }
  Shadow.Color = PressColor;
  Shadow.VOffset = 1;  // visible
  cell.RotateFont = true;  // active
  // The older outline: the closed square in percent of the block.
  ShapePoints = {0, 0, 0, 100, 100, 100, 100, 0, 0, 0};
  Pen.Width = 0;
}

std::string TDgrButtonOld::GetCaption() {
  const TTextCell* cell = FirstCellOrNull();
  return cell != nullptr ? cell->Text : std::string();
}

const TClassInfo& TDgrButtonOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrButtonOld;
    TClassInfo c{"TDgrButtonOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Angle", "Brush", "SelBrush", "Color", "SelColor", "Pen"})
      r.push_back(PackProp(Block(), name));
    r.push_back(NotStored(MakeObjectProp("Strings", &C::Strings)));
    r.push_back(NotStored(EnumProp(MakeProp<C, TAlignment>("Alignment", TPropKind::Enum, &C::Alignment), AlignmentInfo())));
    r.push_back(
        NotStored(EnumProp(MakeProp<C, TVertAlignment>("VertAlign", TPropKind::Enum, &C::VertAlign), VertAlignmentInfo())));
    r.push_back(MakeProp<C, bool>("ClipText", TPropKind::Boolean, &C::ClipText));
    r.push_back(NotStored(MakeProp<C, bool>("WordWrap", TPropKind::Boolean, &C::WordWrap)));
    for (const char* name : {"TextCells", "Restrictions", "Font", "DiagramFont", "MinWidth", "MinHeight", "Shadow", "ShowHint", "Hint"})
      r.push_back(PackProp(Block(), name));
    r.push_back(MakeProp<C, bool>("ParentShowHint", TPropKind::Boolean, &C::ParentShowHint));
    r.push_back(PackProp(Block(), "Gradient"));
    r.push_back(PackProp(Block(), "Bitmap"));
    r.push_back(MakeProp<C, bool>("BitmapTransparent", TPropKind::Boolean, &C::BitmapTransparent));
    for (const char* name : {"MetaFile", "Picture", "Transparent", "Cursor", "StringData", "Visible", "Layer", "LayerName",
                             "Transparency"})
      r.push_back(PackProp(Block(), name));
    OwnRowsToEndChar<C>(r);
    r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
    r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlignVertical", TPropKind::Enum, &C::TextAlignVertical),
                         TextAlignmentVerticalInfo()));
    r.push_back(MakeProp<C, bool>("VerticalText", TPropKind::Boolean, &C::VerticalText));
    r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
    Append(r, SoundProps<C>());
    return c;
  }();
  return info;
}

// ---- TDgrEveButtonOld ----------------------------------------------------------------

TDgrEveButtonOld::TDgrEveButtonOld() {
  TTextCell& cell = FirstCell();
  cell.Font.Name = "Roboto", cell.Font.Size = 10, cell.Font.Style = 0, cell.Font.Color = clWhite;
  cell.RotateFont = true;  // active
  Width = 100, Height = 15;
  MinWidth = 10, MinHeight = 3;
  Tag = 255;
  Color = 0xD17802;
  ColorTo = 0xFEC67A;
  PressColor = 0xFEC67A;
  PressColorTo = 0xD17802;
  Gradient.Visible = true;
  Gradient.Direction = grBottomTop;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Pen.Color = clWhite;
  StartChar = 0, EndChar = 127;
  SystemFont = true;
  TextAlign = _taNoAlignmentObject;
  SetFT8xxSoundDefaults(false);
  Shadow.Color = PressColor;
  Shadow.VOffset = 1;  // visible
}

const TClassInfo& TDgrEveButtonOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveButtonOld;
    TClassInfo c{"TDgrEveButtonOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    for (const char* name : {"Tag", "Left", "Top"}) r.push_back(PackProp(Block(), name));
    r.push_back(PackProp(Block(), "Width", "width"));
    for (const char* name : {"Height", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth", "MinHeight",
                             "Transparent", "Shadow", "Cursor", "Visible", "Layer", "LayerName", "Transparency",
                             "ShowHint", "Hint", "Gradient", "TextCells"})
      r.push_back(PackProp(Block(), name));
    OwnRowsToEndChar<C>(r);
    r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
    r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
    Append(r, SoundProps<C>());
    r.push_back(MakeProp<C, std::string>("Caption", TPropKind::String, &C::Caption));
    r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::Flat));
    // Read-only: the first text cell's font, whose rows fill that font.
    TPropInfo font;
    font.Name = "Font";
    font.Kind = TPropKind::Object;
    font.Object = [](TPersistent& o) -> TPersistent* { return &static_cast<C&>(o).FirstCell().Font; };
    r.push_back(font);
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
