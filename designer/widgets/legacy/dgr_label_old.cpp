/*
 * Sets the older label's defaults, lists its stored properties and reads its caption from the
 * first text cell. The constructor starts with values common to all controllers, then adjusts
 * font, character range and sounds for FT8xx, and finally fills the Shadow and cell fields that
 * double as object state. The table mixes rows of the base text block with the label's own, and
 * TDgrLabel::AssignFromOld copies the resulting state.
 */
#include "designer/widgets/legacy/dgr_label_old.h"


namespace qb::widgets {

using namespace qb::designer;

TDgrLabelOld::TDgrLabelOld() {
  TTextCell& cell = FirstCell();
  cell.Font.Size = 8;
  cell.Font.Style = 0;
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  cell.WordWrap = false;
  cell.Text = "Text";
  DiagramFont = false;
  // The block font is a copy of the cell's font, so the size and style have to be set on the cell
  // before this line.
  Font.Assign(cell.Font);
  ClipText = false;
  WordWrap = false;
  Restrictions = (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation);
  Shape = bsNoShape;
  StartChar = 32, EndChar = 127;
  TextAlign = _taNoAlignmentObject;
  // The order of the font steps matters. Font still has size 8 when it is copied to the cell, and
  // only then does the cell get 10, so the block font ends as Roboto 8 and the caption's as Roboto
  // 10. StartChar drops from 32 to 0.
  if (CreatedOnFT8xx()) {
    Font.Name = "Roboto";
    cell.Font.Assign(Font);
    cell.Font.Size = 10;
    StartChar = 0;
    SetFT8xxSoundDefaults(true);
  }
  SystemFont = true;  // on every controller; the import clears it off FT8xx
  Static_ = false;
  PressColor = 0xE2E2E2;
  Tag = 255;
  // The older storage: maximum length 0, visible, the press colour, active.
  Shadow.HOffset = 0;
  Shadow.VOffset = 1;
  // The press colour is held twice. AssignFromOld first copies PressColor and later overwrites it
  // with this one, so the Shadow value is the one that survives the takeover.
  Shadow.Color = 0xE2E2E2;
  cell.RotateFont = true;
  for (TBlockHandle& handle : Handles) handle.Visible = false;
  // Chosen by the same controller test as the FT8xx defaults above, so that the property set
  // matches them.
  FPropertySet = OlderPropertySetPart(LabelPropertySet(CreatedOnFT8xx()));
}

const TClassInfo& TDgrLabelOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrLabelOld;
    const TClassInfo& block = TTextBlock::StaticClassInfo();
    TClassInfo c{"TDgrLabelOld", &block, {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Angle", "Brush", "SelBrush", "Color", "SelColor",
                             "Pen", "Shape", "Strings", "Alignment"})
      r.push_back(PackProp(block, name));
    r.push_back(PackProp(block, "VertAlignment", "VertAlign"));
    for (const char* name : {"ClipText", "WordWrap", "TextCells", "Restrictions", "Font", "DiagramFont", "MinWidth",
                             "MinHeight", "Shadow", "ShowHint"})
      r.push_back(PackProp(block, name));
    // Bound to the label's own member, unlike the neighbouring rows taken from the base block; it
    // sits here to keep its place in the row order.
    r.push_back(MakeProp<C, bool>("ParentShowHint", TPropKind::Boolean, &C::ParentShowHint));
    for (const char* name : {"Hint", "Gradient", "Bitmap"}) r.push_back(PackProp(block, name));
    r.push_back(MakeProp<C, bool>("BitmapTransparent", TPropKind::Boolean, &C::BitmapTransparent));
    r.push_back(PackProp(block, "MetaFile", "Metafile"));
    for (const char* name : {"Picture", "Transparent", "Cursor", "StringData", "Visible", "Layer", "LayerName",
                             "Transparency"})
      r.push_back(PackProp(block, name));
    Append(r, HandlerProps<C>());
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::StartChar));
    r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::EndChar));
    r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
    r.push_back(MakeProp<C, bool>("VerticalText", TPropKind::Boolean, &C::VerticalText));
    r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
    Append(r, SoundProps<C>());
    return c;
  }();
  return info;
}

// A label without text cells yields an empty string instead of dereferencing null. The text is
// returned as a copy, so changing it does not alter the cell; SetCaption does that.
std::string TDgrLabelOld::GetCaption() {
  const TTextCell* cell = FirstCellOrNull();
  return cell != nullptr ? cell->Text : std::string();
}

}  // namespace qb::widgets
