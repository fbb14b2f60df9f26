/*
 * Builds a label on the pack's text block, with the caption and its font kept in the first text
 * cell. The constructor sets defaults that depend on the controller family, and StaticClassInfo
 * publishes the properties by name. The setters change the cell, layout then derives the label's
 * size from it, and PaintTextCells draws it. The block has a Font of its own beside the cell's,
 * and only some steps keep the two equal.
 */
#include "designer/widgets/dgr_label.h"

#include "designer/core/diagram_utils.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/tft_utils.h"

namespace qb::widgets {

using qb::designer::MakeVerticalText;

namespace {

const TClassInfo& TextBlock() { return TTextBlock::StaticClassInfo(); }

}  // namespace

TObjectPropertySet TDgrLabel::PropertySetOther() { return LabelPropertySet(false); }

TObjectPropertySet TDgrLabel::PropertySetFT8xx() { return LabelPropertySet(true); }

TDgrLabel::TDgrLabel() {
  TTextCell& cell = FirstCell();
  cell.Font.Size = 8;
  cell.Font.Style = 0;
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  cell.WordWrap = false;
  cell.Clip = false;  // a label grows to its text and never clips it
  cell.Text = "Text";
  DiagramFont = false;
  // Copied after the cell's size and style are set, so the block's font starts out equal to the
  // cell's.
  Font.Assign(cell.Font);
  ClipText = false;
  WordWrap = false;
  Restrictions = (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation);
  Shape = bsNoShape;  // no frame or background: only the text is drawn
  FMaxLength = 0;
  FVisible = true;
  Active = true;
  FStartChar = 32, FEndChar = 127;
  if (CreatedOnFT8xx()) {
    Font.Name = "Roboto";
    cell.Font.Assign(Font);
    FStartChar = 0, FEndChar = 127;
    FSystemFont = true;
    // Must follow the Assign above, which would otherwise overwrite it: the cell ends at size 10
    // while the block's own Font keeps 8.
    cell.Font.Size = 10;
    SetFT8xxSoundDefaults(true);
  } else {
    FSystemFont = false;
  }
  FStatic = false;
  FTextAlign = _taNoAlignmentObject;
  for (TBlockHandle& handle : Handles) handle.Visible = false;  // moved only, never resized or turned
  FPressColor = 0xE2E2E2;
  Tag = 255;
  // Chosen by the same test as the defaults above, so the rows offered match the controller family
  // the label was made for.
  FPropertySet = CreatedOnFT8xx() ? PropertySetFT8xx() : PropertySetOther();
}

const TClassInfo& TDgrLabel::StaticClassInfo() {
  // The list is built on the first call and shared by every label, so it must not depend on one
  // instance; the accessors get their label as w.
  static const TClassInfo info = [] {
    using C = TDgrLabel;
    TClassInfo c{"TDgrLabel", &TTextBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    // The text block's rows. LinkPoints, BitmapMode and PictureMode are not
    // the pack's: a file's rows of them are kept as read.
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Angle", "Brush", "SelBrush", "Color", "SelColor",
                             "Pen", "Shape", "Strings", "Alignment"})
      r.push_back(PackProp(TextBlock(), name));
    r.push_back(PackProp(TextBlock(), "VertAlignment", "VertAlign"));
    for (const char* name : {"ClipText", "WordWrap", "TextCells", "Restrictions", "Font", "DiagramFont", "MinWidth",
                             "MinHeight", "Shadow", "ShowHint"})
      r.push_back(PackProp(TextBlock(), name));
    r.push_back(MakeProp<C, bool>("ParentShowHint", TPropKind::Boolean, &C::FParentShowHint));
    for (const char* name : {"Hint", "Gradient", "Bitmap"}) r.push_back(PackProp(TextBlock(), name));
    r.push_back(MakeProp<C, bool>("BitmapTransparent", TPropKind::Boolean, &C::FBitmapTransparent));
    r.push_back(PackProp(TextBlock(), "MetaFile", "Metafile"));
    for (const char* name : {"Picture", "Transparent", "Cursor", "StringData"}) r.push_back(PackProp(TextBlock(), name));
    r.push_back(AccessorProp<C>(
        "Visible", TPropKind::Boolean, [](C& w) { return BoolValue(w.GetVisible()); },
        [](C& w, const TValue& v) { w.SetVisible(v.Int != 0); }));
    for (const char* name : {"Layer", "LayerName", "Transparency"}) r.push_back(PackProp(TextBlock(), name));
    Append(r, HandlerProps<C>());
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::FColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::FPressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::FPressColorTo));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::FStatic));
    r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::FStartChar));
    r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::FEndChar));
    // Writing this row cannot change the alignment: SetTextAlign drops the value and stores
    // _taNoAlignmentObject.
    r.push_back(EnumProp(AccessorProp<C>(
                             "TextAlign", TPropKind::Enum, [](C& w) { return TValue::OfInt(w.FTextAlign); },
                             [](C& w, const TValue& v) { w.SetTextAlign(TTextAlignment(v.Int)); }),
                         TextAlignmentInfo()));
    // Written through the setter rather than into the field, because a change of the flag must
    // also rebuild the caption text.
    r.push_back(AccessorProp<C>(
        "VerticalText", TPropKind::Boolean, [](C& w) { return BoolValue(w.FVerticalText); },
        [](C& w, const TValue& v) { w.SetVerticalText(v.Int != 0); }));
    r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::FSystemFont));
    Append(r, SoundProps<C>());
    r.push_back(MakeProp<C, bool>("Active", TPropKind::Boolean, &TWidgetEvents::Active));
    r.push_back(MakeProp<C, int>("MaxLength", TPropKind::Integer, &C::FMaxLength));
    return c;
  }();
  return info;
}

void TDgrLabel::layout(TextMeasurer& measurer) {
  // Wrapping is switched off on both the block and its cell before anything is measured, so the
  // caption is measured unwrapped. The cell may be absent, hence the test.
  WordWrap = false;
  if (TTextCell* cell = Cell(0)) cell->WordWrap = false;
  // Assigned directly, since SetHeight on a label does nothing.
  Height = GetCaptionHeight(*this, measurer);
  Width = GetCaptionWidth(*this, measurer);
}

void TDgrLabel::PaintTextCells(TDrawContext& c) {
  // The choice is made on each paint from the current caption font, so a changed font name takes
  // effect without further bookkeeping. The flag ends at 1 whatever it was before the call.
  if (!IsTrueTypeFont(c.Measurer, CaptionFont())) GDIPlus = 0;
  TTextBlock::PaintTextCells(c);
  GDIPlus = 1;
}

void TDgrLabel::SetVerticalText(bool v) {
  // The flag has to be stored first, because SetCaption reads it when it passes the text through
  // MakeVerticalText.
  FVerticalText = v;
  SetCaption(GetCaption());
}

std::string TDgrLabel::GetCaption() {
  // A label without a text cell reads as an empty caption.
  const TTextCell* cell = FirstCellOrNull();
  return cell != nullptr ? cell->Text : std::string();
}

void TDgrLabel::SetCaption(const std::string& v) { FirstCell().Text = MakeVerticalText(v, FVerticalText); }

void TDgrLabel::SetFontName(const std::string& v) {
  FirstCell().Font.Name = v;
  Redraw();
}

void TDgrLabel::SetFontColor(TColor v) {
  // Only the cell's font changes here, as with the name and the size; the block's Font keeps its
  // old value.
  FirstCell().Font.Color = v;
  Redraw();
}

void TDgrLabel::SetFontSize(int v) {
  // Asks for a redraw but measures nothing itself; Width and Height are worked out from the new
  // size in layout.
  FirstCell().Font.Size = v;
  Redraw();
}

void TDgrLabel::SetFontStyle(TFontStyles v) {
  FirstCell().Font.Style = v;
  // Unlike name, colour and size, the style is mirrored, so the block's font and the cell's font
  // agree on it.
  Font.Style = FirstCell().Font.Style;
  Redraw();
}

}  // namespace qb::widgets
