/*
 * Implements two box widgets, one with square and one with rounded corners, which share their
 * starting values and first property rows. Their constructors set common defaults first and then
 * override them when created on an FT8xx board. The square box adjusts the drawer's current brush
 * and leaves the painting to its base class, while the rounded one builds its own brush and pen.
 * Layout runs apart from painting: it refreshes the square box's selection colour and enforces the
 * rounded box's least size.
 */
#include "designer/widgets/dgr_box.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "designer/diagram/drawer.h"

namespace qb::widgets {

namespace {

// Name's rows up to LayerName, as both boxes write them.
template <class C>
void AppendBoxPackRows(std::vector<TPropInfo>& r) {
  for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Color", "Transparent", "Transparency", "Pen",
                           "Gradient", "Layer", "LayerName"})
    r.push_back(PackProp(BlockClassInfo(), name));
}

// What both boxes start with.
void BoxDefaults(TCustomDiagramBlock& box) {
  // Both constructors call this first, so whatever they assign afterwards wins. SelColor is copied
  // from Color and therefore has to follow it.
  box.Gradient.Visible = true;
  box.Gradient.StartColor = clWhite, box.Gradient.EndColor = clSilver;
  box.Color = clSilver;
  box.Tag = 255;
  box.SelColor = box.Color;
  box.Restrictions = int64_t(1) << crNoRotation;
  box.Width = 50, box.Height = 25;
}

}  // namespace

// ---- TDgrBox ---------------------------------------------------------------------------

TObjectPropertySet TDgrBox::PropertySetOther() {
  return PropertySetFromBytes({0x37, 0x00, 0x00, 0xc0, 0x07, 0xda, 0xc7, 0x03, 0x02, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00});
}

TObjectPropertySet TDgrBox::PropertySetFT8xx() {
  return PropertySetFromBytes({0x37, 0x00, 0x00, 0xc0, 0x07, 0x34, 0xcc, 0x03, 0x02, 0x00, 0x00, 0x08, 0xfc, 0xff, 0x03});
}

TDgrBox::TDgrBox() {
  BoxDefaults(*this);
  FPressColor = 0xE2E2E2;
  FPressColorEnabled = true;
  Shape = bsNoShape;
  FVisible = true;
  Active = true;
  FStatic = false;
  MinHeight = MinWidth = 1;
  FPropertySet = PropertySetOther();
  if (CreatedOnFT8xx()) {
    FPropertySet = PropertySetFT8xx();
    Gradient.Visible = false;
    // Assigned directly, Color does not pass through SetColor, so the gradient's start colour is
    // set by hand on the next line.
    Color = clSilver;
    Gradient.StartColor = clSilver, Gradient.EndColor = clWhite;
    Gradient.Direction = grNone;
    FPressColorTo = clSilver;
    SelColor = Color;
    SetFT8xxSoundDefaults(true);
  }
  // Runs after the FT8xx branch because the setter also writes the gradient's end colour on such a
  // board; here both are white.
  SetColorTo(clWhite);
}

const TClassInfo& TDgrBox::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrBox;
    TClassInfo c{"TDgrBox", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    // The order of the calls below is the order of the rows. The rounded box orders its later rows
    // differently, so only this first group is shared.
    AppendBoxPackRows<C>(r);
    r.push_back(Row<C>("ColorTo"));
    Append(r, HandlerProps<C>());
    for (const char* name : {"GradientBackup", "PressColor", "PressColorTo", "PressColorEnabled", "Static_"})
      r.push_back(Row<C>(name));
    Append(r, SoundProps<C>());
    for (const char* name : {"Active", "Visible", "Opacity"}) r.push_back(Row<C>(name));
    return c;
  }();
  return info;
}

// Color can be assigned without its setter, so each layout copies it to SelColor again.
void TDgrBox::layout(TextMeasurer&) { SelColor = Color; }

void TDgrBox::PaintShape(TDrawContext& c) {
  const TDrawRect r = DrawingRect();
  if (!AllFinite({r.Left, r.Top, r.Right, r.Bottom})) return;  // a damaged size paints nothing
  TDrawerBrush brush = c.Drawer.Brush();
  // A gradient brush keeps the colours it already has; any other gets the face colour in both
  // fields. The transparent test comes afterwards so that it overrides a gradient as well.
  if (brush.Mode != bmGradient) brush.Color = brush.Color2 = FaceColor(c);
  if (Transparent) brush.Mode = bmClear;
  c.Drawer.SetBrush(brush);
  TCustomDiagramBlock::PaintShape(c);
}

void TDgrBox::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  path.AddPolygon({{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
}

// On FT8xx the gradient's ends follow the two colours: this setter moves the start and SetColorTo
// the end. Elsewhere the gradient keeps its own colours.
void TDgrBox::SetColor(TColor v) {
  TTouchWidget::SetColor(v);
  if (CreatedOnFT8xx()) Gradient.StartColor = v;
}

void TDgrBox::SetColorTo(TColor v) {
  FColorTo = v;
  if (CreatedOnFT8xx()) Gradient.EndColor = v;
}

// ---- TDgrBoxRound ----------------------------------------------------------------------

TObjectPropertySet TDgrBoxRound::PropertySetOther() {
  return PropertySetFromBytes({0x77, 0x00, 0x00, 0xc0, 0x07, 0xda, 0xc7, 0x03, 0x02, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00});
}

TObjectPropertySet TDgrBoxRound::PropertySetFT8xx() {
  return PropertySetFromBytes({0x77, 0x00, 0x00, 0xc0, 0x07, 0x10, 0xc4, 0x03, 0x02, 0x00, 0x00, 0x08, 0xfc, 0xff, 0x03});
}

TDgrBoxRound::TDgrBoxRound() {
  BoxDefaults(*this);
  FPressColorEnabled = true;
  FPressColor = 0xE2E2E2;
  FVisible = true;
  Active = true;
  FStatic = false;
  SetCornerRadius(3);
  // Needs the radius set just above: 3 gives a first minimum of 6, which layout later raises to
  // 10.
  MinHeight = MinWidth = 2 * FCornerRadius;
  FPropertySet = PropertySetOther();
  if (CreatedOnFT8xx()) {
    SetFT8xxSoundDefaults(true);
    Gradient.Visible = false;
    FPropertySet = PropertySetFT8xx();
  }
}

const TClassInfo& TDgrBoxRound::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrBoxRound;
    TClassInfo c{"TDgrBoxRound", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendBoxPackRows<C>(r);
    Append(r, HandlerProps<C>());
    for (const char* name : {"GradientBackup", "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled", "Static_"})
      r.push_back(Row<C>(name));
    // Goes through the setter, so a changed row also redraws the box.
    r.push_back(AccessorProp<C>(
        "CornerRadius", TPropKind::Integer, [](C& b) { return TValue::OfInt(b.GetCornerRadius()); },
        [](C& b, const TValue& v) { b.SetCornerRadius(int(v.Int)); }));
    Append(r, SoundProps<C>());
    for (const char* name : {"Opacity", "Visible", "Active"}) r.push_back(Row<C>(name));
    return c;
  }();
  return info;
}

// Takes any integer unchecked. The minimum size is not touched here; it follows at the next
// layout.
void TDgrBoxRound::SetCornerRadius(int v) {
  FCornerRadius = v;
  Redraw();
}

void TDgrBoxRound::layout(TextMeasurer&) {
  // In 64 bits and held within the integers: a radius read from a file may
  // be any integer.
  const int64_t least = 2 * int64_t(FCornerRadius) + 4;
  // Radius 3 gives 10. Radius 2147483647 would give 4294967298 and is held at 2147483647; doubling
  // it as an int would overflow.
  MinWidth = MinHeight = int(std::clamp<int64_t>(least, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  // The box only grows, never shrinks: at radius 20 the minimum is 44, so a box of 50 by 25
  // becomes 50 by 44. A width that is not a number fails the comparison and stays as it is, to be
  // caught when painting.
  if (MinWidth >= Width) Width = MinWidth;
  if (MinHeight >= Height) Height = MinHeight;
}

void TDgrBoxRound::PaintBlock(TDrawContext& c) {
  const double l = Left, t = Top, r = Left + Width, b = Top + Height;
  if (!AllFinite({l, t, r, b})) return;  // a damaged size paints nothing
  TDrawerBrush brush;
  brush.Mode = bmSolid;
  brush.Color = brush.Color2 = FaceColor(c);
  // Transparent is tested before the gradient, so a transparent box shows neither gradient nor
  // face colour.
  if (Transparent) {
    brush.Mode = bmClear;
  } else if (Gradient.Visible) {
    brush.Mode = bmGradient;
    brush.Direction = Gradient.Direction;
    brush.Color = Gradient.StartColor;
    brush.Color2 = Gradient.EndColor;
  }
  brush.Transparency = Transparency;
  TDrawerPen pen;
  pen.Color = Pen.Color;
  pen.Width = Pen.Width;
  // A clear pen style is expressed as full transparency; otherwise the outline is as transparent
  // as the fill.
  pen.Transparency = Pen.Style == psClear ? 100 : Transparency;
  c.Drawer.SetPen(pen);
  c.Drawer.SetBrush(brush);
  c.Drawer.RoundRect(l, t, r, b, FCornerRadius, FCornerRadius);
}

// Uses the same radius as PaintBlock, so the outline follows the painted corners.
void TDgrBoxRound::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  path.AddRoundRect(r.Left, r.Top, r.Width(), r.Height(), FCornerRadius, FCornerRadius);
}

}  // namespace qb::widgets
