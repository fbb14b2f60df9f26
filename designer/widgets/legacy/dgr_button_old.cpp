/*
 * Gives the two legacy buttons their starting values and builds the tables that tie an older
 * screen's property names to their fields. A constructor runs before a row can be read, so a value
 * that no row writes stays as constructed and goes into the takeover that way. Both constructors
 * copy PressColor into Shadow.Color, because the takeover reads the press colour from there. Each
 * table is built once, on the first StaticClassInfo() call of its class.
 */
#include "designer/widgets/legacy/dgr_button_old.h"

namespace qb::widgets {

namespace {

// The table from which PackProp picks the FT8xx button's inherited rows by name.
const TClassInfo& Block() { return TCustomDiagramBlock::StaticClassInfo(); }

}  // namespace

// ---- TDgrButtonOld -------------------------------------------------------------------

TDgrButtonOld::TDgrButtonOld() {
  TTextCell& cell = FirstCell();
  cell.Text = "Text";
  Font.Size = 8;
  Font.Style = 0;
  // The comma keeps both assignments under the if. They must run before the copy into the cell, so
  // that on FT8xx the block's font and the cell's font are both Roboto 10, and both have size 8
  // elsewhere.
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
  // Has to follow the FT8xx branch, which changes PressColor: the result is clWhite there and
  // 0xE2E2E2 elsewhere.
  Shadow.Color = PressColor;
  MarkVisibleAndActive();
  // The older outline: the closed square in percent of the block.
  ShapePoints = {0, 0, 0, 100, 100, 100, 100, 0, 0, 0};
  Pen.Width = 0;
}

// A button without a text cell answers with an empty caption.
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
    AppendOlderBlockRows<C>(r);
    AppendLegacyButtonRows<C>(r);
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
  // Set on the cell and not on the block's Font, because the takeover copies the first cell's
  // font.
  cell.Font.Name = "Roboto", cell.Font.Size = 10, cell.Font.Style = 0, cell.Font.Color = clWhite;
  Width = 100, Height = 15;
  MinWidth = 10, MinHeight = 3;
  Tag = 255;
  // The pressed pair is the normal pair swapped: 0xD17802 to 0xFEC67A becomes 0xFEC67A to
  // 0xD17802, so Shadow.Color below ends as 0xFEC67A.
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
  MarkVisibleAndActive();
}

const TClassInfo& TDgrEveButtonOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveButtonOld;
    TClassInfo c{"TDgrEveButtonOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    for (const char* name : {"Tag", "Left", "Top"}) r.push_back(PackProp(Block(), name));
    // Kept out of the loops because it passes a second name, the lower-case "width".
    r.push_back(PackProp(Block(), "Width", "width"));
    for (const char* name : {"Height", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth", "MinHeight",
                             "Transparent", "Shadow", "Cursor", "Visible", "Layer", "LayerName", "Transparency",
                             "ShowHint", "Hint", "Gradient", "TextCells"})
      r.push_back(PackProp(Block(), name));
    AppendLegacyButtonRows<C>(r);
    r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
    r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
    Append(r, SoundProps<C>());
    r.push_back(MakeProp<C, std::string>("Caption", TPropKind::String, &C::Caption));
    r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::Flat));
    // Read-only: the first text cell's font, whose rows fill that font.
    TPropInfo font;
    font.Name = "Font";
    font.Kind = TPropKind::Object;
    // The cast needs o to be a TDgrEveButtonOld, the class this table belongs to. The cell is
    // looked up on each call, so the row follows whichever cell is first at that moment.
    font.Object = [](TPersistent& o) -> TPersistent* { return &static_cast<C&>(o).FirstCell().Font; };
    r.push_back(font);
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
