/*
 * Gives the two screen buttons their creation defaults and published property rows, and measures
 * and paints them. Both keep their caption in the first text cell. Setters store values, and
 * layout then turns the measured caption into a minimum size and prepares what painting reads, so
 * a layout has to come between a change of caption, alignment or caption colour and the painting
 * that shows it. TDgrButton prepares a brush and lets TCustomDiagramBlock draw, while
 * TDgrEveButton draws its face and caption itself. Both set GDIPlus to 0 while drawing a caption
 * whose font is not TrueType, and to 1 afterwards.
 */
#include "designer/widgets/dgr_button.h"

#include <algorithm>
#include <cmath>

#include "designer/core/diagram_utils.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/tft_utils.h"

namespace qb::widgets {

namespace {

// A measured size taken to the nearest integer, halves to even.
double Nearest(double value) { return std::nearbyint(value); }

}  // namespace

// ---- TDgrButton ------------------------------------------------------------------------

TObjectPropertySet TDgrButton::PropertySetOther() {
  return PropertySetFromBytes({0xb7, 0x00, 0xb9, 0xff, 0x07, 0xda, 0xc7, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
}

TObjectPropertySet TDgrButton::PropertySetFT8xx() {
  return PropertySetFromBytes({0xb7, 0x00, 0xa1, 0xff, 0x07, 0x34, 0xcc, 0x03, 0x02, 0x00, 0x00, 0x08, 0xfc, 0xff, 0x03});
}

// Works in two passes: values for every board first, then the FT8xx ones over them. The board is
// asked twice because the font has to be final before it is copied to the cell, while the colours
// are replaced only after the general ones are set.
TDgrButton::TDgrButton() {
  // Runs before FVerticalText is assigned below and relies on its member initialiser, false, when
  // the text goes through MakeVerticalText.
  SetCaption("Text");
  Font.Size = 8;
  Font.Style = 0;
  TTextCell& cell = FirstCell();
  cell.WordWrap = false;
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  FStartChar = 32, FEndChar = 127;
  if (CreatedOnFT8xx()) {
    Font.Name = "Roboto";
    FStartChar = 0, FEndChar = 127;
    // Uses the setter so that FontType becomes "SystemFont" as well; the other branch writes the
    // field directly and leaves FontType empty.
    SetSystemFont(true);
    Font.Size = 10;
  } else {
    FSystemFont = false;  // FontType stays empty
  }
  // The caption's cell follows the block's font.
  cell.Font.Assign(Font);
  Tag = 255;
  Gradient.Visible = true;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  // Written to the field, not through SetColor, so SelColor has to be brought in line by hand
  // below.
  Color = clSilver;
  FPressColor = 0xE2E2E2;
  FVerticalText = false;
  FPressColorEnabled = true;
  SelColor = Color;
  Shape = bsRectangle;
  // Restrictions is a bit set indexed by the enumerator; the one is widened to 64 bits before the
  // shift so that high positions fit too.
  Restrictions = int64_t(1) << crNoRotation;
  Active = true;
  FStatic = false;
  Width = 50, Height = 25;
  FMaxLength = 0;
  FVisible = true;
  MinWidth = 30, MinHeight = 17;
  Hint = "This is a button";
  FTextAlign = _taCenter, FTextAlignVertical = _tavMiddle;
  FPropertySet = PropertySetOther();
  // Has to follow the general defaults, since it replaces several of them: the gradient goes off,
  // and the press colours become white to silver. On other boards PressColorTo keeps its member
  // initialiser, black.
  if (CreatedOnFT8xx()) {
    FPropertySet = PropertySetFT8xx();
    Gradient.Visible = false;
    Color = clSilver;
    Gradient.StartColor = clSilver, Gradient.EndColor = clWhite, Gradient.Direction = grNone;
    FPressColor = clWhite;
    FPressColorTo = clSilver;
    SelColor = Color;
    SetFT8xxSoundDefaults(true);
  }
  // Goes through the setter, which on FT8xx also writes Gradient.EndColor; that is already white
  // at this point, so the two agree.
  SetColorTo(clWhite);
}

// The table is built once, on the first call, and shared by all buttons of the class. Rows made
// with PackProp are taken from the block's own table by name; the others read and write this
// class. A row made with MakeProp is bound straight to its field, so a setter with side effects
// needs an AccessorProp row instead.
const TClassInfo& TDgrButton::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrButton;
    TClassInfo c{"TDgrButton", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Font", "Color", "Pen", "Restrictions", "MinWidth",
                             "MinHeight", "Transparent", "Layer", "LayerName", "Transparency", "ShowHint", "Hint",
                             "Gradient", "TextCells"})
      r.push_back(PackProp(BlockClassInfo(), name));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::FGradientBackup));
    // Writes through SetColorTo, so on FT8xx applying this row also replaces the end colour that
    // the Gradient row holds.
    TPropInfo colorTo = AccessorProp<C>(
        "ColorTo", TPropKind::Integer, [](C& b) { return TValue::OfInt(b.FColorTo); },
        [](C& b, const TValue& v) { b.SetColorTo(TColor(v.Int)); });
    colorTo.Idents = &ColorIdents();
    r.push_back(colorTo);
    TPropInfo press = AccessorProp<C>(
        "PressColor", TPropKind::Integer, [](C& b) { return TValue::OfInt(b.FPressColor); },
        [](C& b, const TValue& v) { b.SetPressColor(TColor(v.Int)); });
    press.Idents = &ColorIdents();
    r.push_back(press);
    // Bound to the field without a setter, which matches SetPressColorTo: it stores the value and
    // does nothing else.
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::FPressColorTo));
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::FPressColorEnabled));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::FStatic));
    r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::FStartChar));
    r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::FEndChar));
    r.push_back(EnumProp(AccessorProp<C>(
                             "TextAlign", TPropKind::Enum, [](C& b) { return TValue::OfInt(b.FTextAlign); },
                             [](C& b, const TValue& v) { b.SetTextAlign(TTextAlignment(v.Int)); }),
                         TextAlignmentInfo()));
    r.push_back(EnumProp(AccessorProp<C>(
                             "TextAlignVertical", TPropKind::Enum,
                             [](C& b) { return TValue::OfInt(b.FTextAlignVertical); },
                             [](C& b, const TValue& v) { b.SetTextAlignVertical(TTextAlignmentVertical(v.Int)); }),
                         TextAlignmentVerticalInfo()));
    // Writing this row converts the caption already in the cell again, because SetVerticalText
    // stores it anew.
    r.push_back(AccessorProp<C>(
        "VerticalText", TPropKind::Boolean, [](C& b) { return BoolValue(b.FVerticalText); },
        [](C& b, const TValue& v) { b.SetVerticalText(v.Int != 0); }));
    // Writing this row overwrites FontType. The FontType row stands further down, so when rows are
    // applied in list order an explicit FontType wins.
    r.push_back(AccessorProp<C>(
        "SystemFont", TPropKind::Boolean, [](C& b) { return BoolValue(b.FSystemFont); },
        [](C& b, const TValue& v) { b.SetSystemFont(v.Int != 0); }));
    Append(r, SoundProps<C>());
    r.push_back(AccessorProp<C>(
        "Caption", TPropKind::String, [](C& b) { return TValue::OfStr(b.GetCaption()); },
        [](C& b, const TValue& v) { b.SetCaption(v.Str); }));
    r.push_back(MakeProp<C, int>("MaxLength", TPropKind::Integer, &C::FMaxLength));
    r.push_back(MakeProp<C, std::string>("FontType", TPropKind::String, &C::FFontType));
    r.push_back(MakeProp<C, bool>("Active", TPropKind::Boolean, &TWidgetEvents::Active));
    r.push_back(MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::FVisible));
    r.push_back(AccessorProp<C>(
        "Opacity", TPropKind::Integer, [](C& b) { return TValue::OfInt(b.GetOpacity()); },
        [](C& b, const TValue& v) { b.SetOpacity(int(v.Int)); }));
    return c;
  }();
  return info;
}

// The button grows to its caption but never shrinks back: a caption measured 61.5 wide counts as
// 62, gives MinWidth 66 and widens a 50 wide button to 66. A shorter caption later lowers MinWidth
// and leaves Width at 66. The minimum sizes set by the constructor last until the first call.
void TDgrButton::layout(TextMeasurer& measurer) {
  // Fields can be written without SetColor, as the constructor does; this brings the selection
  // colour back in line with the face.
  SelColor = Color;
  MinWidth = WholePixels(GetCaptionWidth(*this, measurer)) + 4;
  MinHeight = WholePixels(GetCaptionHeight(*this, measurer)) + 2;
  if (MinWidth > Width) Width = MinWidth;
  if (MinHeight > Height) Height = MinHeight;
  // A button without text cells skips the alignment step. This is where a value stored by
  // SetTextAlign or SetTextAlignVertical reaches the cell.
  if (TTextCell* cell = Cell(0)) {
    switch (FTextAlign) {
      case _taLeft: cell->Alignment = taLeftJustify; break;
      case _taCenter: cell->Alignment = taCenter; break;
      case _taRight: cell->Alignment = taRightJustify; break;
      default: break;  // the cell keeps its alignment
    }
    switch (FTextAlignVertical) {
      case _tavTop: cell->VertAlign = vaTop; break;
      case _tavMiddle: cell->VertAlign = vaCenter; break;
      case _tavBottom: cell->VertAlign = vaBottom; break;
      default: break;
    }
  }
}

// With the defaults of a board other than FT8xx the gradient is on, so the face runs from white to
// silver and the pressed one from silver to white; PressColor shows there once the gradient is
// off. On FT8xx the press colours hold in both cases.
void TDgrButton::PaintShape(TDrawContext& c) {
  TColor first, second;
  if (PressedLook(*this, c)) {
    first = FPressColor, second = FPressColorTo;
    // Swapping the two ends makes the face look pushed in without further colours.
    if (Gradient.Visible && !CreatedOnFT8xx()) first = Gradient.EndColor, second = Gradient.StartColor;
  } else {
    first = Color, second = FColorTo;
    if (Gradient.Visible) first = Gradient.StartColor, second = Gradient.EndColor;
  }
  // Starts from the drawer's current brush, so settings not named here carry over, and is set back
  // before the inherited painting, which fills with it.
  TDrawerBrush brush = c.Drawer.Brush();
  brush.Color = first;
  brush.Color2 = second;
  brush.Mode = Gradient.Visible ? bmGradient : bmSolid;
  brush.Direction = Gradient.Direction;
  brush.Transparency = Transparency;
  c.Drawer.SetBrush(brush);
  TCustomDiagramBlock::PaintShape(c);
}

void TDgrButton::PaintTextCells(TDrawContext& c) {
  const TTextCell* cell = FirstCellOrNull();
  // Judged by the cell's font, because that is the one the caption is drawn in; the block's font
  // stands in when there is no cell. The flag has to be changed before the inherited call.
  if (!IsTrueTypeFont(c.Measurer, cell != nullptr ? cell->Font : Font)) GDIPlus = 0;
  TCustomDiagramBlock::PaintTextCells(c);
  // Set to 1 whatever the value was on entry, so a 0 stored in GDIPlus from outside does not
  // outlive one painting.
  GDIPlus = 1;
}

void TDgrButton::BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) {
  path.Clear();
  path.AddRectangle(rect.Left, rect.Top, rect.Width(), rect.Height());
}

// The flag has to be set first, because SetCaption passes it to MakeVerticalText. The input is the
// text as it stands in the cell, that is, the result of the previous conversion and not the string
// the caller once gave.
void TDgrButton::SetVerticalText(bool v) {
  FVerticalText = v;
  SetCaption(GetCaption());
  Redraw();
}

void TDgrButton::SetTextAlignVertical(TTextAlignmentVertical v) {
  FTextAlignVertical = v;
  Redraw();
}

// Returns the text after MakeVerticalText, which may differ from what was passed to SetCaption;
// without a cell the result is empty.
std::string TDgrButton::GetCaption() {
  const TTextCell* cell = FirstCellOrNull();
  return cell != nullptr ? cell->Text : std::string();
}

std::string TDgrButton::GetFontName() { return CaptionFont().Name; }

TColor TDgrButton::GetFontColor() { return CaptionFont().Color; }

void TDgrButton::SetCaption(const std::string& v) {
  FirstCell().Text = qb::designer::MakeVerticalText(v, FVerticalText);
  Redraw();
}

// Stores the value and asks for a redraw; the cell's own alignment does not change until layout
// runs.
void TDgrButton::SetTextAlign(TTextAlignment v) {
  FTextAlign = v;
  Redraw();
}

void TDgrButton::SetFontName(const std::string& v) { SetCaptionFontName(v); }

void TDgrButton::SetFontColor(TColor v) { SetCaptionFontColor(v); }

void TDgrButton::SetFontSize(int v) { SetCaptionFontSize(v); }

void TDgrButton::SetFontStyle(TFontStyles v) { SetCaptionFontStyle(v); }

// Replaces any text set by SetFontType. The wording has no space, unlike that of TDgrEveButton,
// and is published in the FontType row, so the two classes cannot share one string.
void TDgrButton::SetSystemFont(bool v) {
  FSystemFont = v;
  FFontType = v ? "SystemFont" : "WindowsFont";
}

// On FT8xx the gradient starts in the button's colour, so PaintShape shows the new colour with the
// gradient on too. On other boards the gradient's colours stay independent, and with the gradient
// on this changes just the selection colour to the eye.
void TDgrButton::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
  if (CreatedOnFT8xx()) Gradient.StartColor = v;
}

void TDgrButton::SetColorTo(TColor v) {
  FColorTo = v;
  if (CreatedOnFT8xx()) Gradient.EndColor = v;
}

void TDgrButton::SetPressColor(TColor v) {
  FPressColor = v;
  Redraw();
}

void TDgrButton::SetPropertySet(const TObjectPropertySet& v) {
  FPropertySet = v;
  Redraw();
}

// ---- TDgrEveButton ---------------------------------------------------------------------

TObjectPropertySet TDgrEveButton::DefaultPropertySet() {
  return PropertySetFromBytes({0xb7, 0x00, 0xa0, 0x3f, 0x07, 0x30, 0xcc, 0x03, 0x02, 0x00, 0x00, 0x0a, 0xfc, 0xff, 0x03});
}

// Asks for no board. Colours are written to the fields because SetColor and SetColorTo would also
// change the gradient on FT8xx, and the defaults would then differ between boards.
TDgrEveButton::TDgrEveButton() {
  SetCaption("Button");
  Font.Style = 0;
  TTextCell& cell = FirstCell();
  // The block's font and the cell's font are separate objects, and nothing here copies one to the
  // other as TDgrButton does, so style and size are set on both.
  cell.Font.Style = 0;
  cell.WordWrap = false;
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  SetFontName("Roboto");
  Font.Size = cell.Font.Size = 10;
  FStartChar = 0, FEndChar = 127;
  FSystemFont = true;  // FontType stays empty
  SetFontColor(clWhite);
  Shape = bsRectangle;
  Restrictions = int64_t(1) << crNoRotation;
  Active = true;
  FStatic = false;
  Width = 100, Height = 30;
  FMaxLength = 0;
  FVisible = true;
  MinWidth = 10, MinHeight = 3;
  Hint = "This is button";
  SetTextAlign(_taNoAlignmentObject);
  Tag = 255;
  Pen.Color = clWhite;
  FPropertySet = DefaultPropertySet();
  Gradient.Visible = true;
  Gradient.Direction = grBottomTop;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Color = 0xD17802;
  // The pressed pair is the normal pair reversed: 0xD17802 to 0xFEC67A at rest, 0xFEC67A to
  // 0xD17802 when pressed.
  FColorTo = FPressColor = 0xFEC67A;
  FPressColorTo = 0xD17802;
  SetFT8xxSoundDefaults(true);
}

// Built once like the table of TDgrButton, with its own selection and order of rows. PressColorTo
// has an accessor here because its setter redraws.
const TClassInfo& TDgrEveButton::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveButton;
    TClassInfo c{"TDgrEveButton", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    for (const char* name : {"Tag", "Left", "Top"}) r.push_back(PackProp(BlockClassInfo(), name));
    r.push_back(PackProp(BlockClassInfo(), "Width", "width"));
    for (const char* name : {"Height", "SelBrush", "Color", "Font", "Pen", "Restrictions", "MinWidth", "MinHeight",
                             "Transparent", "Shadow", "Cursor"})
      r.push_back(PackProp(BlockClassInfo(), name));
    r.push_back(MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::FVisible));
    for (const char* name : {"Layer", "LayerName", "Transparency", "ShowHint", "Hint", "Gradient", "TextCells"})
      r.push_back(PackProp(BlockClassInfo(), name));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::FGradientBackup));
    TPropInfo colorTo = AccessorProp<C>(
        "ColorTo", TPropKind::Integer, [](C& b) { return TValue::OfInt(b.FColorTo); },
        [](C& b, const TValue& v) { b.SetColorTo(TColor(v.Int)); });
    colorTo.Idents = &ColorIdents();
    r.push_back(colorTo);
    TPropInfo press = AccessorProp<C>(
        "PressColor", TPropKind::Integer, [](C& b) { return TValue::OfInt(b.FPressColor); },
        [](C& b, const TValue& v) { b.SetPressColor(TColor(v.Int)); });
    press.Idents = &ColorIdents();
    r.push_back(press);
    TPropInfo pressTo = AccessorProp<C>(
        "PressColorTo", TPropKind::Integer, [](C& b) { return TValue::OfInt(b.FPressColorTo); },
        [](C& b, const TValue& v) { b.SetPressColorTo(TColor(v.Int)); });
    pressTo.Idents = &ColorIdents();
    r.push_back(pressTo);
    // The row is kept although this button has no such switch: it reads as false, and a written
    // value is dropped.
    r.push_back(AccessorProp<C>(
        "PressColorEnabled", TPropKind::Boolean, [](C& b) { return BoolValue(b.GetPressColorEnabled()); },
        [](C& b, const TValue& v) { b.SetPressColorEnabled(v.Int != 0); }));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::FStatic));
    r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::FStartChar));
    r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::FEndChar));
    r.push_back(EnumProp(AccessorProp<C>(
                             "TextAlign", TPropKind::Enum, [](C& b) { return TValue::OfInt(b.FTextAlign); },
                             [](C& b, const TValue& v) { b.SetTextAlign(TTextAlignment(v.Int)); }),
                         TextAlignmentInfo()));
    // Overwrites FontType with the spaced wording; the FontType row is the last of the table, so a
    // value applied from there in list order stays.
    r.push_back(AccessorProp<C>(
        "SystemFont", TPropKind::Boolean, [](C& b) { return BoolValue(b.FSystemFont); },
        [](C& b, const TValue& v) { b.SetSystemFont(v.Int != 0); }));
    Append(r, SoundProps<C>());
    r.push_back(AccessorProp<C>(
        "Caption", TPropKind::String, [](C& b) { return TValue::OfStr(b.GetCaption()); },
        [](C& b, const TValue& v) { b.SetCaption(v.Str); }));
    r.push_back(AccessorProp<C>(
        "Flat", TPropKind::Boolean, [](C& b) { return BoolValue(b.FFlat); },
        [](C& b, const TValue& v) { b.SetFlat(v.Int != 0); }));
    r.push_back(MakeProp<C, bool>("Active", TPropKind::Boolean, &TWidgetEvents::Active));
    r.push_back(AccessorProp<C>(
        "Opacity", TPropKind::Integer, [](C& b) { return TValue::OfInt(b.GetOpacity()); },
        [](C& b, const TValue& v) { b.SetOpacity(int(v.Int)); }));
    r.push_back(MakeProp<C, int>("MaxLength", TPropKind::Integer, &C::FMaxLength));
    r.push_back(MakeProp<C, std::string>("FontType", TPropKind::String, &C::FFontType));
    return c;
  }();
  return info;
}

// The floor of 12 serves short or empty captions: a measured width of 3 gives 10 and is raised to
// 12, while 96 gives 103 and widens a 100 wide button to 103. As with TDgrButton, the size is
// never reduced.
void TDgrEveButton::layout(TextMeasurer& measurer) {
  MinWidth = std::max(12, WholePixels(GetCaptionWidth(*this, measurer)) + 7);
  if (MinWidth >= Width) Width = MinWidth;
  MinHeight = std::max(12, WholePixels(GetCaptionHeight(*this, measurer)) + 2);
  if (MinHeight >= Height) Height = MinHeight;
  TTextCell& cell = FirstCell();
  cell.CellLeft = 0, cell.CellTop = 0, cell.CellRight = 80, cell.CellBottom = 40;
  // PaintCaption takes its colour from this copy and not from the cell, so a colour set by
  // SetFontColor appears after the next layout; before the first one the caption is white.
  FCaptionColor = cell.Font.Color;
}

// Gradient is not consulted: the brush is a fresh one, and the face runs from Color to ColorTo
// whatever Gradient holds. Flat alone decides between a solid and a shaded face.
void TDgrEveButton::PaintBlock(TDrawContext& c) {
  TDrawerBrush brush;
  brush.Transparency = Transparency;
  TDrawerPen pen;
  // The shapes are made by their fills alone; the pen is set so that it adds no line around them.
  pen.Width = 0;
  pen.Transparency = 100;
  c.Drawer.SetPen(pen);
  const bool pressed = PressedLook(*this, c);
  const TColor first = pressed ? FPressColor : Color;
  const TColor second = pressed ? FPressColorTo : FColorTo;
  brush.Mode = bmSolid;
  brush.Color = brush.Color2 = first;
  // This solid brush is the one a flat face is drawn with; otherwise it is replaced below.
  c.Drawer.SetBrush(brush);
  const double l = Left, t = Top, r = Left + Width, b = Top + Height;
  if (!FFlat) {
    // Copied from the face brush so that the edges carry the same Transparency.
    TDrawerBrush edge = brush;
    edge.Color = edge.Color2 = clWhite;
    c.Drawer.SetBrush(edge);
    // The order makes the relief. For a button at 10, 20 of size 100 by 30, white covers 9.5 to
    // 109.5 across, black then 10.5 to 110.5, and the face last 10 to 110. What stays uncovered is
    // a thin white rim at the top and left and a black one at the bottom and right.
    c.Drawer.RoundRect(l - 0.5, t - 0.5, r - 0.5, b - 0.5, 4, 4);
    edge.Color = edge.Color2 = clBlack;
    c.Drawer.SetBrush(edge);
    c.Drawer.RoundRect(l + 0.5, t + 0.5, r + 0.5, b + 0.5, 4, 4);
    brush.Mode = bmGradient;
    brush.Color2 = second;
    c.Drawer.SetBrush(brush);
  }
  c.Drawer.RoundRect(l, t, r, b, 4, 4);
}

// Leaves before GDIPlus is touched when there is no cell; PaintCaption depends on this check. The
// shadow is drawn first so that the caption lies over it.
void TDgrEveButton::PaintTextCells(TDrawContext& c) {
  const TTextCell* cell = FirstCellOrNull();
  if (cell == nullptr) return;
  if (!IsTrueTypeFont(c.Measurer, cell->Font)) GDIPlus = 0;
  if (!FFlat) PaintCaption(c, true);
  PaintCaption(c, false);
  GDIPlus = 1;
}

// Needs an existing first cell, since the pointer is dereferenced unchecked. It draws one layer,
// either the shadow or the caption, in one of two ways: centred by the drawer in a rectangle, or
// placed at a computed pixel position.
void TDgrEveButton::PaintCaption(TDrawContext& c, bool shadow) {
  const TTextCell& cell = *FirstCellOrNull();
  const std::string& caption = cell.Text;
  // A copy, because colour and size are changed below and the cell must keep its own.
  TDiagramFont font;
  font.Assign(cell.Font);
  font.Color = shadow ? clBlack : FCaptionColor;
  if (UsesGDIPlus(c)) {
    TTextFormat format;
    format.Alignment = taCenter;
    format.VertAlign = vaCenter;
    format.WordWrap = false;
    format.Clip = false;
    format.Transparency = Transparency;
    // Moving just the left and top sides by 1 shifts the centre by half a unit: with Left 10 and
    // Width 100 the caption is centred at 60, the shadow in 9 to 110 at 59.5.
    const double d = shadow ? 1 : 0;
    c.Drawer.TextInRect({Left - d, Top - d, Left + Width, Top + Height}, caption, font, format);
    return;
  }
  // Plain drawing: whole device pixels, measured at the cell font's size.
  const double s = c.Scale;
  // Measured before the size is scaled below, so width and height are in design units and the
  // whole position is multiplied by the scale once. With Left 10, Width 100, a text 40 wide and
  // scale 2, the caption starts at (50 + 10 - 20) * 2 = 80 and its shadow at 79.
  const double w = c.Measurer.TextWidth(font, caption), h = c.Measurer.TextHeight(font);
  double x = shadow ? (Left - 0.5 + Width / 2 - w / 2) * s : (Width / 2 + Left - w / 2) * s;
  double y = shadow ? (Top - 0.5 + Height / 2 - h / 2) * s : (Height / 2 + Top - h / 2) * s;
  // The ruler sizes are added after scaling, so they count as device pixels and do not grow with
  // the zoom. Both rulers have to be visible; with just one shown nothing is added.
  if (c.Diagram != nullptr && c.Diagram->LeftRuler().Visible && c.Diagram->TopRuler().Visible) {
    x += c.Diagram->LeftRuler().Size;
    y += c.Diagram->TopRuler().Size;
  }
  // Halves go to the even number: size 10 at scale 1.25 gives 12.5 and becomes 12, at 1.75 it
  // gives 17.5 and becomes 18.
  const double size = Nearest(double(font.Size) * s);
  // Converting a double that is not finite or does not fit an int is undefined in C++, so the
  // check has to precede the casts below. Beyond these limits the text is silently left out.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9 || !std::isfinite(size) ||
      std::fabs(size) > 1e6)
    return;
  font.Size = int(size);
  c.Drawer.TextOut(int(Nearest(x)), int(Nearest(y)), caption, font, 1);
}

void TDgrEveButton::SetFlat(bool v) {
  FFlat = v;
  Redraw();
}

std::string TDgrEveButton::GetCaption() {
  const TTextCell* cell = FirstCellOrNull();
  return cell != nullptr ? cell->Text : std::string();
}

std::string TDgrEveButton::GetFontName() { return CaptionFont().Name; }

TColor TDgrEveButton::GetFontColor() { return CaptionFont().Color; }

int TDgrEveButton::GetFontSize() { return CaptionFont().Size; }

TFontStyles TDgrEveButton::GetFontStyle() { return CaptionFont().Style; }

void TDgrEveButton::SetCaption(const std::string& v) {
  FirstCell().Text = v;
  Redraw();
}

// The value is stored and published, but neither layout nor PaintCaption reads it; the caption is
// drawn centred whatever it says.
void TDgrEveButton::SetTextAlign(TTextAlignment v) {
  FTextAlign = v;
  Redraw();
}

void TDgrEveButton::SetFontName(const std::string& v) { SetCaptionFontName(v); }

void TDgrEveButton::SetFontColor(TColor v) { SetCaptionFontColor(v); }

void TDgrEveButton::SetFontSize(int v) { SetCaptionFontSize(v); }

void TDgrEveButton::SetFontStyle(TFontStyles v) { SetCaptionFontStyle(v); }

// The strings contain a space, unlike those of TDgrButton, and replace whatever SetFontType
// stored.
void TDgrEveButton::SetSystemFont(bool v) {
  FSystemFont = v;
  FFontType = v ? "System Font" : "Windows Font";
}

// The face takes its colour from Color; the gradient's start colour just follows along on FT8xx,
// so that the published Gradient matches.
void TDgrEveButton::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
  if (CreatedOnFT8xx()) Gradient.StartColor = v;
}

// Does not ask for a redraw, unlike the press colour setters below, so the new colour appears with
// the next painting.
void TDgrEveButton::SetColorTo(TColor v) {
  FColorTo = v;
  if (CreatedOnFT8xx()) Gradient.EndColor = v;
}

void TDgrEveButton::SetPressColor(TColor v) {
  FPressColor = v;
  Redraw();
}

void TDgrEveButton::SetPressColorTo(TColor v) {
  FPressColorTo = v;
  Redraw();
}

}  // namespace qb::widgets
