/*
 * Works out and paints the slider and the scroll bar, which share one track. Geometry is always
 * computed as if the track lay horizontally; for a tall block BeginTrack turns the drawer by 90
 * degrees, so the same drawing code serves both directions. Each PaintBlock calls BeginTrack,
 * draws the track, adds its moving part when the range allows one, and undoes the turn. The
 * setters store their value and ask for a redraw, and painting derives everything afresh from the
 * stored fields.
 */
#include "designer/widgets/dgr_ft_slider.h"

#include "designer/diagram/drawer.h"

namespace qb::widgets {

// ---- geometry --------------------------------------------------------------------

TTrackFrame TrackFrame(double left, double top, double width, double height) {
  TTrackFrame f;
  // A square block counts as horizontal, because the comparison is strict.
  f.Vertical = height > width;
  f.X0 = left, f.Y0 = top;
  f.Length = f.Vertical ? height : width;
  f.Thickness = f.Vertical ? width : height;
  f.PivotX = left + width / 2;
  // Half the width is used on both axes on purpose. For a vertical block 8 wide and 100 high at
  // (0, 0) the pivot is (4, 4), the centre of the 8 by 8 square at the track's start, so the turn
  // keeps that square in place and swings the rest.
  f.PivotY = top + width / 2;
  return f;
}

std::optional<TSliderParts> SliderParts(const TTrackFrame& f, double value, uint16_t range) {
  if (range == 0) return {};  // no scale: track only
  TSliderParts s;
  const double T = f.Thickness;
  // For length 100, thickness 8, range 100 and value 25, P is 25: the bar ends at X0 + 25 and the
  // thumb spans X0 + 17 to X0 + 33 and Y0 - 4 to Y0 + 12. It is a circle twice as wide as the
  // track is thick, centred on the bar's end.
  s.P = value / range * f.Length;
  const double x = f.X0 + s.P;
  s.Bar = {f.X0, f.Y0, x, f.Y1(), T / 2, T / 2};
  s.Thumb = {x - T, f.Y0 - T / 2, x + T, f.Y0 + 1.5 * T, 0, 0};
  // The extra 0.5 covers the raised edges that PaintBlock draws around the thumb. An empty result
  // leaves the track painted alone.
  if (!AllFinite({s.P, x - T - 0.5, x + T + 0.5, f.Y0 - T / 2 - 0.5, f.Y0 + 1.5 * T + 0.5})) return {};
  return s;
}

std::optional<TTrackShape> ScrollThumb(const TTrackFrame& f, double value, uint16_t size, uint16_t range) {
  if (range == 0) return {};  // no scale: track only
  const double W = f.Length, H = f.Thickness;
  const double x1 = f.X0 + value / range * W;
  // The cast forces floating-point division; in integers 40 / 100 would be 0. With length 100,
  // range 100, size 40 and value 30 the thumb runs from X0 + 30 to X0 + 70.
  const double t = double(size) / range * W;
  const double x2 = x1 + t;
  // The smaller side sets the rounding, so a thumb 4 long on a track 8 thick gets radius 2 and its
  // corners do not overlap.
  const double corner = H > t ? t : H;
  if (!AllFinite({x1 - 0.5, x2 + 0.5})) return {};
  return TTrackShape{x1, f.Y0, x2, f.Y1(), corner / 2, corner / 2};
}

// ---- what the two share ------------------------------------------------------------

void TTrackWidget::SetBackColor(TColor v) {
  FBackColor = v;
  Redraw();
}

// The value is kept as given, without clamping to the range, and a redraw follows even when it has
// not changed.
void TTrackWidget::SetValue(double v) {
  FValue = v;
  Redraw();
}

TColor TTrackWidget::TrackColor(const TDrawContext& context) const {
  // A press changes the track only; the slider's bar and both thumbs keep their colours.
  return PressedLook(*this, context) ? FPressColor : FBackColor;
}

bool TTrackWidget::BeginTrack(IDrawer& d, TTrackFrame& frame, TDrawerBrush& brush) {
  frame = TrackFrame(Left, Top, Width, Height);
  // Tested before anything is set on the drawer, so a false return leaves no saved state behind
  // and the caller can leave without Restore.
  if (!AllFinite({frame.X0 - 0.5, frame.Y0 - 0.5, frame.X1() + 0.5, frame.Y1() + 0.5, frame.PivotX, frame.PivotY}))
    return false;
  // Set once here; Fill later changes just the colours, so every shape of the widget shares this
  // transparency.
  brush.Transparency = Transparency;
  brush.Mode = bmSolid;
  TDrawerPen pen;  // the block's pen colour, switched off: nothing is outlined
  pen.Color = Pen.Color;
  pen.Width = 0;
  pen.Transparency = 100;
  d.SetPen(pen);
  // The caller owes one Restore for this Save, and only when the frame is vertical.
  if (frame.Vertical) {
    d.Save();
    d.Rotate(90, frame.PivotX, frame.PivotY);
  }
  return true;
}

void TTrackWidget::Fill(IDrawer& d, TDrawerBrush& brush, TColor colour) {
  brush.Color = brush.Color2 = colour;
  d.SetBrush(brush);
}

void TTrackWidget::Track(IDrawer& d, TDrawerBrush& brush, const TTrackFrame& f, TColor fill, bool flat) {
  const double r = f.Thickness / 2;
  // Black peeps out at the upper left and white at the lower right, the reverse of the thumbs, so
  // the track looks sunken. The fill below must come last to cover the rest of both.
  if (!flat) {
    Fill(d, brush, clBlack);
    d.RoundRect(f.X0 - 0.5, f.Y0 - 0.5, f.X1(), f.Y1(), r, r);
    Fill(d, brush, clWhite);
    d.RoundRect(f.X0, f.Y0, f.X1() + 0.5, f.Y1() + 0.5, r, r);
  }
  Fill(d, brush, fill);
  d.RoundRect(f.X0, f.Y0, f.X1(), f.Y1(), r, r);
}

// ---- the slider --------------------------------------------------------------------

TObjectPropertySet TDgrEveSlider::DefaultPropertySet() {
  return PropertySetFromBytes({0x37, 0x10, 0x00, 0x00, 0x07, 0x10, 0xf4, 0x03, 0x00, 0x00, 0x08, 0x0a, 0xfc, 0xff, 0x03});
}

TDgrEveSlider::TDgrEveSlider() {
  Color = 0x472901;
  FBackColor = 0xD17802;
  FThumbColor = clWhite;
  FPressColor = 0xFEC67A;
  Tag = 255;
  Shape = bsNoShape;
  // Taken from Color, so it must come after Color is set.
  SelColor = Color;
  FVisible = true;
  Active = true;
  // The restriction constant is a bit position, hence the shift; the 64-bit one keeps the mask as
  // wide as the field needs.
  Restrictions = int64_t(1) << crNoRotation;
  RotationStep = 90;
  FStatic = false;
  Pen.Color = clBlack;
  Width = 100, Height = 8;
  FRange = 100;
  FPressColorEnabled = true;
  MinWidth = MinHeight = 5;
  Handles[1].RotateStyle = hrRotate;
  FValue = 0;
  FFlat = false;
  SetFT8xxSoundDefaults(true);
  FPropertySet = DefaultPropertySet();
}

const TClassInfo& TDgrEveSlider::StaticClassInfo() {
  // Built once on first use and shared by all sliders. The rows stand in Props in the order they
  // are pushed, own rows mixed between the block's.
  static const TClassInfo info = [] {
    using C = TDgrEveSlider;
    TClassInfo c{"TDgrEveSlider", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen",
                             "Restrictions", "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor"})
      r.push_back(PackProp(block, name));
    r.push_back(Row<C>("Visible"));  // the widget's flag, not the pack's
    r.push_back(Row<C>("Active"));
    for (const char* name : {"Layer", "LayerName", "Transparency", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    r.push_back(Row<C>("GradientBackup"));
    r.push_back(Row<C>("Static_"));
    // The own rows store only; the capabilities are the redrawing road.
    r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::FFlat));
    r.push_back(MakeProp<C, double>("Value", TPropKind::Float, &C::FValue));
    r.push_back(MakeProp<C, uint16_t>("Range", TPropKind::Integer, &C::FRange));
    r.push_back(Row<C>("PressColorEnabled"));
    r.push_back(ColorFieldProp<C, TColor>("BackColor", &C::FBackColor));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    r.push_back(ColorFieldProp<C, TColor>("ThumbColor", &C::FThumbColor));
    for (const char* name : {"ColorTo", "PressColor", "PressColorTo"}) r.push_back(Row<C>(name));
    return c;
  }();
  return info;
}

void TDgrEveSlider::SetThumbColor(TColor v) {
  FThumbColor = v;
  Redraw();
}

void TDgrEveSlider::SetFlat(bool v) {
  FFlat = v;
  Redraw();
}

void TDgrEveSlider::PaintBlock(TDrawContext& c) {
  IDrawer& d = c.Drawer;
  TTrackFrame f;
  TDrawerBrush brush;
  // Nothing has been saved or turned yet when this fails, so returning here is balanced.
  if (!BeginTrack(d, f, brush)) return;
  Track(d, brush, f, TrackColor(c), FFlat);
  // The thumb is drawn after the bar and hides its rounded end. Without parts, as with range 0,
  // only the track appears.
  if (const std::optional<TSliderParts> s = SliderParts(f, FValue, FRange)) {
    Fill(d, brush, Color);
    d.RoundRect(s->Bar.X1, s->Bar.Y1, s->Bar.X2, s->Bar.Y2, s->Bar.RadiusX, s->Bar.RadiusY);
    const TTrackShape& t = s->Thumb;
    if (!FFlat) {  // a raised thumb: light at the upper left, dark at the lower right
      Fill(d, brush, clWhite);
      d.Ellipse(t.X1 - 0.5, t.Y1 - 0.5, t.X2, t.Y2);
      Fill(d, brush, clBlack);
      d.Ellipse(t.X1, t.Y1, t.X2 + 0.5, t.Y2 + 0.5);
    }
    Fill(d, brush, FThumbColor);
    d.Ellipse(t.X1, t.Y1, t.X2, t.Y2);
  }
  // Stays outside the block above, because the turn was made even if there was no thumb to draw.
  if (f.Vertical) d.Restore();
}

// ---- the scroll bar ----------------------------------------------------------------

TObjectPropertySet TDgrEveScrollBar::DefaultPropertySet() {
  return PropertySetFromBytes({0x37, 0x10, 0x00, 0x00, 0x07, 0x10, 0xd4, 0x03, 0x00, 0x00, 0x18, 0x0a, 0xfc, 0xff, 0x03});
}

TDgrEveScrollBar::TDgrEveScrollBar() {
  // Here Color paints the thumb, whereas the slider uses it for the bar and has a separate thumb
  // colour.
  Color = clWhite;
  FBackColor = 0xD17802;
  FPressColor = 0xFEC67A;
  Tag = 255;
  Shape = bsNoShape;
  SelColor = Color;
  FVisible = true;
  Active = true;
  Restrictions = int64_t(1) << crNoRotation;
  RotationStep = 90;
  FStatic = false;
  Pen.Color = clBlack;
  Width = 100, Height = 8;
  FRange = 100;
  // Measured in units of the range: 40 of 100 makes the thumb 40 percent of the track's length.
  FSize = 40;
  FValue = 0;
  FPressColorEnabled = true;
  MinWidth = MinHeight = 5;
  FFlat = false;
  SetFT8xxSoundDefaults(true);
  FPropertySet = DefaultPropertySet();
}

const TClassInfo& TDgrEveScrollBar::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveScrollBar;
    TClassInfo c{"TDgrEveScrollBar", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen",
                             "Restrictions", "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor", "Layer",
                             "LayerName", "Transparency", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    r.push_back(Row<C>("GradientBackup"));
    r.push_back(Row<C>("Static_"));
    r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::FFlat));
    r.push_back(MakeProp<C, double>("Value", TPropKind::Float, &C::FValue));
    r.push_back(MakeProp<C, uint16_t>("Range", TPropKind::Integer, &C::FRange));
    r.push_back(Row<C>("PressColorEnabled"));
    r.push_back(ColorFieldProp<C, TColor>("BackColor", &C::FBackColor));
    r.push_back(MakeProp<C, uint16_t>("Size", TPropKind::Integer, &C::FSize));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    r.push_back(Row<C>("ColorTo"));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::FPressColor));
    r.push_back(Row<C>("PressColorTo"));
    // These two rows close the list here, while the slider places them before its layer rows; the
    // two lists are built separately, so a shared row must be changed in both.
    r.push_back(Row<C>("Visible"));
    r.push_back(Row<C>("Active"));
    return c;
  }();
  return info;
}

void TDgrEveScrollBar::SetSize(uint16_t v) {
  FSize = v;
  Redraw();
}

// The new colour shows only while the widget is drawn pressed, since TrackColor is what reads it.
void TDgrEveScrollBar::SetPressColor(TColor v) {
  FPressColor = v;
  Redraw();
}

void TDgrEveScrollBar::PaintBlock(TDrawContext& c) {
  IDrawer& d = c.Drawer;
  TTrackFrame f;
  TDrawerBrush brush;
  if (!BeginTrack(d, f, brush)) return;
  Track(d, brush, f, TrackColor(c), FFlat);
  // The thumb has the track's full thickness and covers it from edge to edge, so in the flat look
  // only the colour sets them apart.
  if (const std::optional<TTrackShape> t = ScrollThumb(f, FValue, FSize, FRange)) {
    if (!FFlat) {  // a raised thumb
      Fill(d, brush, clWhite);
      d.RoundRect(t->X1 - 0.5, t->Y1 - 0.5, t->X2, t->Y2, t->RadiusX, t->RadiusY);
      Fill(d, brush, clBlack);
      d.RoundRect(t->X1, t->Y1, t->X2 + 0.5, t->Y2 + 0.5, t->RadiusX, t->RadiusY);
    }
    Fill(d, brush, Color);
    d.RoundRect(t->X1, t->Y1, t->X2, t->Y2, t->RadiusX, t->RadiusY);
  }
  if (f.Vertical) d.Restore();
}

void TDgrEveScrollBar::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  // The corners scale with each side: a 100 by 8 rectangle gets radii of 12.5 and 1. OutlinePoints
  // below gives the same rectangle with square corners.
  path.AddRoundRect(r.Left, r.Top, r.Width(), r.Height(), r.Width() / 8, r.Height() / 8);
}

std::vector<TDrawPoint> TDgrEveScrollBar::OutlinePoints(const TDrawRect& r) {
  return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
}

}  // namespace qb::widgets
