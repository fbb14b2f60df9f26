/*
 * Implements a check box and a radio button on a shared base. Both constructors call Construct for
 * the common defaults and then set what differs. Each layout fits the block to its caption plus a
 * square as wide as the block is high, on the side named by FTextAlign. BoxSquare gives that
 * square to PaintBlock, while PaintTextCells keeps the caption out of the strip. OutlinePen and
 * FillBrush turn the stored pen, colours and transparency into drawer settings for both widgets.
 */
#include "designer/widgets/dgr_check_radio.h"

#include <algorithm>
#include <cmath>

#include "designer/diagram/drawer.h"
#include "designer/diagram/tft_utils.h"

namespace qb::widgets {

// ---- what both share ---------------------------------------------------------------------

void TCheckRadioWidget::Construct(TAlignment captionAlignment, const std::string& hint) {
  // Leaves MinWidth and FPropertySet to the calling constructor. The caption alignment passed in
  // lasts until the first layout, which derives it from FTextAlign.
  TTextCell& cell = FirstCell();
  cell.Font.Size = 8;
  cell.Text = "Text";
  cell.Font.Style = 0;
  cell.WordWrap = false;
  cell.VertAlign = vaCenter;
  cell.Alignment = captionAlignment;
  Shape = bsRectangle;
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Width = 50, Height = 16;
  MinHeight = 8;
  FStatic = false;
  FMaxLength = 0;
  FVisible = true;
  Active = true;
  HideSideHandles(*this);
  Hint = hint;
  FStartChar = 32, FEndChar = 127;
  FSystemFont = false;
  if (CreatedOnFT8xx()) {
    Font.Name = cell.Font.Name = "Roboto";
    FStartChar = 0;
    FSystemFont = true;
    cell.Font.Size = 10;
    SetFT8xxSoundDefaults(true);
  }
  FTextAlign = _taLeft;
  FChecked = true;
  Tag = 255;
  FPressColor = 0xE2E2E2;
  FPressColorEnabled = true;
  // An FT8xx widget starts with a solid fill, any other with the white to silver gradient.
  Gradient.Visible = !CreatedOnFT8xx();
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Color = clSilver;
}

// The square takes its width from Height. In a drawing rectangle from 100 to 150 with Height 16,
// it spans 100 to 116 for _taLeft and 134 to 150 for _taRight. Any other alignment returns false
// and leaves the argument untouched, and the callers then draw nothing.
bool TCheckRadioWidget::BoxSquare(TDrawRect& square) const {
  const TDrawRect r = DrawingRect();
  if (FTextAlign == _taLeft) {
    square = {r.Left, r.Top, r.Left + Height, r.Bottom};
    return true;
  }
  if (FTextAlign == _taRight) {
    square = {r.Right - Height, r.Top, r.Right, r.Bottom};
    return true;
  }
  return false;
}

TDrawerPen TCheckRadioWidget::OutlinePen(bool forceVisible) const {
  TDrawerPen pen;
  pen.Width = Pen.Width;
  pen.Color = Pen.Color;
  pen.Style = psSolid;
  // A clear pen is expressed as full transparency, since the style is set to solid in any case.
  // With forceVisible the block's own transparency is used, so the mark of a checked widget shows
  // even when the outline is hidden.
  pen.Transparency = (Pen.Style == psClear && !forceVisible) ? 100 : Transparency;
  return pen;
}

TDrawerBrush TCheckRadioWidget::FillBrush(TColor solid, bool gradient) const {
  TDrawerBrush brush;
  brush.Transparency = Transparency;
  if (gradient) {
    brush.Mode = bmGradient;
    brush.Color = Gradient.StartColor, brush.Color2 = Gradient.EndColor;
    brush.Direction = Gradient.Direction;
  } else {
    brush.Mode = bmSolid;
    brush.Color = brush.Color2 = solid;
  }
  // Has to come last, because it overrides the mode chosen above, gradient or solid.
  if (Transparent) brush.Mode = bmClear;
  return brush;
}

void TCheckRadioWidget::PaintTextCells(TDrawContext& c) {
  const TTextCell* cell = FirstCellOrNull();
  if (!IsTrueTypeFont(c.Measurer, cell != nullptr ? cell->Font : Font)) GDIPlus = 0;
  // The text area: the block without the box's strip.
  const double left = Left, width = Width;
  if (FTextAlign == _taLeft) Left += Height;
  Width -= Height;
  TCustomDiagramBlock::PaintTextCells(c);
  Left = left, Width = width;
  GDIPlus = 1;
}

// ---- the check box -------------------------------------------------------------------------

TObjectPropertySet TDgrCheckBox::PropertySetOther() { return CheckBoxPropertySet(false); }
TObjectPropertySet TDgrCheckBox::PropertySetFT8xx() { return CheckBoxPropertySet(true); }

TDgrCheckBox::TDgrCheckBox() {
  SelColor = clWhite;
  Construct(taRightJustify, "This is a CheckBox");
  // Construct does not set MinWidth, Rounded or the property set, so they are filled in here.
  MinWidth = 50;
  FCornerRadius = 3;
  FRounded = true;
  Pen.Color = clBlack;
  FPropertySet = PropertySetOther();
  if (CreatedOnFT8xx()) FPropertySet = PropertySetFT8xx();
}

const TClassInfo& TDgrCheckBox::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrCheckBox;
    TClassInfo c{"TDgrCheckBox", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    // Rows appear in the order they are appended: the shared leading ones, the two corner
    // properties, then the shared trailing ones.
    AppendLeadingRows<C>(c.Props);
    c.Props.push_back(AccessorProp<C>(
        "CornerRadius", TPropKind::Integer, [](C& w) { return TValue::OfInt(w.GetCornerRadius()); },
        [](C& w, const TValue& v) { w.SetCornerRadius(int(v.Int)); }));
    c.Props.push_back(AccessorProp<C>(
        "Rounded", TPropKind::Boolean, [](C& w) { return BoolValue(w.GetRounded()); },
        [](C& w, const TValue& v) { w.SetRounded(v.Int != 0); }));
    AppendTrailingRows<C>(c.Props);
    return c;
  }();
  return info;
}

// Width is set to the minimum outright, so the block shrinks as well as grows with its caption,
// while Height only grows. With radius 3, Height 16 and a caption 30 wide and 12 high, b is 10,
// MinWidth is 46 + 4 = 50 and MinHeight is 14.
void TDgrCheckBox::layout(TextMeasurer& measurer) {
  const double w = GetCaptionWidth(*this, measurer), h = GetCaptionHeight(*this, measurer);
  const int b = 2 * FCornerRadius + 4;
  MinWidth = std::max(b, WholePixels(w + Height) + 4);
  MinHeight = std::max({b, WholePixels(h) + 2, 8});
  if (MinHeight >= Height) Height = MinHeight;
  Width = MinWidth;
  SelColor = Color;
  if (TTextCell* cell = Cell(0)) {
    if (FTextAlign == _taLeft) cell->Alignment = taLeftJustify;
    if (FTextAlign == _taRight) cell->Alignment = taRightJustify;
  }
}

void TDgrCheckBox::PaintBlock(TDrawContext& c) {
  TDrawRect box;
  // BoxSquare has to be tested first, as it fills the box that the finiteness check reads.
  if (!BoxSquare(box) || !AllFinite({box.Left, box.Top, box.Right, box.Bottom})) return;
  c.Drawer.SetPen(OutlinePen(false));
  c.Drawer.SetBrush(FillBrush(PressedLook(*this, c) ? FPressColor : Color, Gradient.Visible));
  if (FRounded)
    c.Drawer.RoundRect(box.Left, box.Top, box.Right, box.Bottom, FCornerRadius, FCornerRadius);
  else
    c.Drawer.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
  if (!FChecked) return;
  TDrawerPen mark = OutlinePen(true);
  // The tick scales with the block. For a box from 0,0 to 16,16 the pen is 2 wide, and the two
  // strokes run from 2,8 to 8,13.3 and on to 14,2, sharing their lowest point.
  mark.Width = Height / 8;
  c.Drawer.SetPen(mark);
  const double x = box.Left, t = box.Top, hh = Height, bottom = box.Bottom;
  c.Drawer.Line(x + hh / 8, t + hh / 2, x + hh / 2, bottom - hh / 6);
  c.Drawer.Line(x + hh / 2, bottom - hh / 6, x + hh - hh / 8, t + hh / 8);
}

void TDgrCheckBox::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  path.Clear();
  path.AddRoundRect(r.Left, r.Top, r.Width(), r.Height(), FCornerRadius, FCornerRadius);
}

// ---- the radio button ----------------------------------------------------------------------

TObjectPropertySet TDgrRadioButton::PropertySetOther() { return RadioButtonPropertySet(false); }
TObjectPropertySet TDgrRadioButton::PropertySetFT8xx() { return RadioButtonPropertySet(true); }

TDgrRadioButton::TDgrRadioButton() {
  SelColor = clSilver;
  Construct(taLeftJustify, "This is a Radio Button");
  // Must follow Construct, which sets the shape to a rectangle.
  Shape = bsEllipse;
  MinWidth = 10;
  FBackColor = 0x808080;
  FGradientBackup = true;
  FPropertySet = PropertySetOther();
  if (CreatedOnFT8xx()) FPropertySet = PropertySetFT8xx();
}

const TClassInfo& TDgrRadioButton::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrRadioButton;
    TClassInfo c{"TDgrRadioButton", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    AppendLeadingRows<C>(c.Props);
    AppendTrailingRows<C>(c.Props);
    return c;
  }();
  return info;
}

// Like the check box, it sets Width to the minimum and lets Height only grow, but no corner radius
// enters the minimum. A caption 30 wide with Height 16 gives a Width of 50.
void TDgrRadioButton::layout(TextMeasurer& measurer) {
  MinWidth = WholePixels(GetCaptionWidth(*this, measurer) + Height + 4);
  MinHeight = WholePixels(GetCaptionHeight(*this, measurer));
  if (MinHeight > Height) Height = MinHeight;
  Width = MinWidth;
  if (TTextCell* cell = Cell(0)) {
    // The sides are the reverse of the check box's: a circle on the left goes with a
    // right-justified caption.
    if (FTextAlign == _taLeft) cell->Alignment = taRightJustify;
    if (FTextAlign == _taRight) cell->Alignment = taLeftJustify;
  }
}

void TDgrRadioButton::PaintBlock(TDrawContext& c) {
  TDrawRect circle;
  if (!BoxSquare(circle) || !AllFinite({circle.Left, circle.Top, circle.Right, circle.Bottom})) return;
  const double d = Height / 5;
  c.Drawer.SetPen(OutlinePen(false));
  // The outer disc is filled solid, with the gradient passed as false. The press colour acts on
  // this disc and not on the dot.
  c.Drawer.SetBrush(FillBrush(PressedLook(*this, c) ? FPressColor : FBackColor, false));
  c.Drawer.Ellipse(circle.Left, circle.Top, circle.Right, circle.Bottom);
  if (!FChecked) return;
  c.Drawer.SetPen(OutlinePen(true));
  c.Drawer.SetBrush(FillBrush(Color, Gradient.Visible));
  // Drawn after the disc so that it lies on top. With Height 20 the inset d is 4, which leaves a
  // dot 12 across, filled with Color or the gradient.
  c.Drawer.Ellipse(circle.Left + d, circle.Top + d, circle.Right - d, circle.Bottom - d);
}

// The ellipse fills the rectangle passed in, not the square from BoxSquare.
void TDgrRadioButton::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  path.Clear();
  path.AddEllipse(r.Left, r.Top, r.Width(), r.Height());
}

}  // namespace qb::widgets
