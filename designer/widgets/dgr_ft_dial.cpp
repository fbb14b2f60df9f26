/*
 * Turns the values and rectangle of a dial or gauge into points and draws them. The geometry
 * functions never touch a drawer; they return nothing, or no ticks, for input they cannot place.
 * Each PaintBlock copies the block into a TRoundRect, gives up if that is not finite, then draws
 * the face first and the marker, or the ticks and needle, on top. Pen and brush live in a local
 * TPaintState, and a change there has no effect until SetPen or SetBrush hands it to the drawer.
 */
#include "designer/widgets/dgr_ft_dial.h"

#include <cmath>

#include "designer/diagram/drawer.h"

namespace qb::widgets {

namespace {

double Radians(double degrees) { return degrees * M_PI / 180; }

// The whole-number offset of a point at angle a and radius r from the
// centre (halves to even under the default rounding mode).
double OffsetX(double degrees, double r) { return std::nearbyint(r * std::sin(Radians(degrees))); }
// Positive means up. Screen y grows downwards, so callers subtract this from the centre while they
// add OffsetX.
double OffsetY(double degrees, double r) { return std::nearbyint(r * std::cos(Radians(degrees))); }

TRoundRect RectOf(const TCustomDiagramBlock& b) { return {b.Left, b.Top, b.Width, b.Height}; }

// The far sides are tested too, with the half unit the rim adds, because two finite numbers can
// still add up to infinity.
bool Finite(const TRoundRect& r) { return AllFinite({r.Left, r.Top, r.Width, r.Height, r.Right() + 0.5, r.Bottom() + 0.5}); }

// The drawer's pen and brush at the start of a round widget's drawing step:
// the brush at the block's transparency, the pen from the block's pen
// (invisible when its style is clear).
struct TPaintState {
  TDrawerPen Pen;
  TDrawerBrush Brush;
};

TPaintState StartState(const TCustomDiagramBlock& b) {
  TPaintState s;
  s.Brush.Transparency = b.Transparency;
  s.Brush.Mode = bmSolid;
  s.Pen.Width = b.Pen.Width;
  s.Pen.Color = b.Pen.Color;
  s.Pen.Transparency = b.Pen.Style == psClear ? 100 : b.Transparency;
  return s;
}

// A face or knob: one ellipse when flat, else a rim in two colours half a
// unit out at the upper left and at the lower right, then the face.
void RoundFace(IDrawer& d, TPaintState& s, const TRoundRect& r, TColor face, bool flat, TColor upperLeft,
               TColor lowerRight) {
  auto fill = [&](TColor colour) {
    s.Brush.Color = s.Brush.Color2 = colour;
    d.SetBrush(s.Brush);
  };
  // The ellipses overlap, so their order matters: each later one covers the one before except for
  // a thin crescent. For a block 70 wide at 0 the first spans -0.5 to 70, the second 0 to 70.5 and
  // the face 0 to 70, which leaves half a unit of rim on either side.
  if (!flat) {
    fill(upperLeft);
    d.Ellipse(r.Left - 0.5, r.Top - 0.5, r.Right(), r.Bottom());
    fill(lowerRight);
    d.Ellipse(r.Left, r.Top, r.Right() + 0.5, r.Bottom() + 0.5);
  }
  fill(face);
  d.Ellipse(r.Left, r.Top, r.Right(), r.Bottom());
}

TObjectPropertySet Bytes(const TPropertySetBytes& b) { return PropertySetFromBytes(b); }

}  // namespace

// ---- geometry --------------------------------------------------------------------

std::optional<TDialMarker> DialMarker(const TRoundRect& b, double value) {
  const double R = b.Width / 2;
  TDialMarker m;
  // The value as a percentage of 65535, then as that share of a full turn, starting from six
  // o'clock. 0 gives 180, 32767.5 gives 360 (straight up) and 65535 gives 540, the same place as
  // 0. Nothing is clamped: a larger value just turns further.
  m.Angle = ((value / 65535 * 100) * 360 / 100) + 180;
  const double cx = b.CentreX(), cy = b.CentreY();
  m.HalfWidth = R * 0.046875;
  // For a 70 by 70 block at 0, 0 and value 0, R is 35 and the angle 180. The radii 19.14 and 28.71
  // round to offsets of 19 and 29 below the centre, so the marker runs from (35, 54) to (35, 64).
  m.InnerX = cx + OffsetX(m.Angle, 0.546875 * R);
  m.InnerY = cy - OffsetY(m.Angle, 0.546875 * R);
  m.OuterX = cx + OffsetX(m.Angle, 0.8203125 * R);
  m.OuterY = cy - OffsetY(m.Angle, 0.8203125 * R);
  // Infinite or undefined input carries through sine and cosine into the ends, so testing the
  // results covers the value, the rectangle and any overflow on the way.
  if (!AllFinite({m.InnerX, m.InnerY, m.OuterX, m.OuterY, m.HalfWidth, m.InnerX - 0.5, m.OuterY - 0.5})) return {};
  return m;
}

std::vector<TGaugeTick> GaugeTicks(const TRoundRect& b, uint8_t major, uint8_t minor) {
  std::vector<TGaugeTick> ticks;
  if (major == 0 || !Finite(b)) return ticks;  // no step to take
  const double R = b.Width / 2, cx = b.CentreX(), cy = b.CentreY();
  // Major counts the intervals, not the ticks: 10 gives steps of 27 degrees and eleven major
  // ticks, from 225 to 495.
  const double s = 270.0 / major;
  // Every tick starts on the same outer circle; only the inner radius and the width tell the kinds
  // apart. With R = 35 the outer end lies 27.34 from the centre, the inner end 23.24 for a major
  // and 24.61 for a minor tick.
  auto tick = [&](double angle, double inner, double width, bool isMajor) {
    const double sn = std::sin(Radians(angle)), cs = std::cos(Radians(angle));
    ticks.push_back({angle, cx + 0.78125 * R * sn, cy - 0.78125 * R * cs, cx + inner * R * sn, cy - inner * R * cs,
                     width, isMajor});
  };
  for (double a = 225; a <= 495; a += s) {
    tick(a, 0.6640625, 0.0234375 * b.Width, true);
    if (a >= 495) break;  // the last major tick: nothing follows it
    // Runs from 1 to minor - 1 because both ends of the interval are major ticks. With s = 27 and
    // minor 5 the ticks stand 5.4, 10.8, 16.2 and 21.6 degrees after a. For minor 0 the body never
    // runs, so nothing is divided by zero.
    for (int k = 1; k < int(minor); ++k) tick(a + k * s / minor, 0.703125, 0.0078125 * b.Width, false);
  }
  return ticks;
}

std::optional<TGaugeNeedle> GaugeNeedle(const TRoundRect& b, double value, uint16_t range) {
  if (range == 0 || !Finite(b)) return {};  // no scale to place the needle on
  TGaugeNeedle n;
  // The share of the range, spread over 270 degrees from the lower left. With range 100, value 0
  // gives 225, 50 gives 360 (straight up) and 100 gives 495, the lower right. A value outside the
  // range carries the needle past the scale.
  n.Angle = ((value / range * 100) * 270 / 100) + 225;
  // Three quarters of the radius: 26.25 for a width of 70, so the tip reaches in among the ticks.
  // At 360 degrees the offset rounds to 26 and the tip of a block at 0, 0 is (35, 9).
  const double L = b.Width / 2 - b.Width / 8;
  n.X = b.CentreX() + OffsetX(n.Angle, L);
  n.Y = b.CentreY() - OffsetY(n.Angle, L);
  n.Width = 0.015625 * b.Width;
  if (!AllFinite({n.X, n.Y, n.Width})) return {};
  return n;
}

// ---- the dial --------------------------------------------------------------------

TObjectPropertySet TDgrEveDial::DefaultPropertySet() {
  return Bytes({0x0f, 0x10, 0x00, 0x80, 0x07, 0x10, 0xc4, 0x03, 0x00, 0x00, 0x00, 0x0a, 0xfc, 0xff, 0x03});
}

TDgrEveDial::TDgrEveDial() {
  Color = 0xD17802;
  FPressColor = 0xFF0000;
  FVisible = true;
  Active = true;
  Tag = 255;
  Shape = bsNoShape;
  // Copies Color, so it must come after the assignment above.
  SelColor = Color;
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Pen.Color = clBlack;
  Width = 70, Height = 70;
  MinWidth = MinHeight = 30;
  HideSideHandles(*this);
  FValue = 0;
  FFlat = false;
  FPressColorEnabled = false;
  FStatic = false;  // the dial has no static flag
  SetFT8xxSoundDefaults(true);
  FPropertySet = DefaultPropertySet();
}

const TClassInfo& TDgrEveDial::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveDial;
    TClassInfo c{"TDgrEveDial", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen",
                             "Restrictions", "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor", "Layer",
                             "LayerName", "Transparency", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    // Reading a screen goes through SetValue, so this row redraws as well as stores.
    r.push_back(AccessorProp<C>(
        "Value", TPropKind::Float, [](C& w) { return TValue::OfFloat(w.GetValue()); },
        [](C& w, const TValue& v) { w.SetValue(v.Float); }));
    r.push_back(AccessorProp<C>(
        "Flat", TPropKind::Boolean, [](C& w) { return BoolValue(w.GetFlat()); },
        [](C& w, const TValue& v) { w.SetFlat(v.Int != 0); }));
    for (const char* name : {"ColorTo", "PressColor", "PressColorTo", "PressColorEnabled"}) r.push_back(Row<C>(name));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    for (const char* name : {"Active", "Visible", "Opacity"}) r.push_back(Row<C>(name));
    r.push_back(RadiusProp<C>());  // last: a dial read from a screen is square
    return c;
  }();
  return info;
}

void TDgrEveDial::SetValue(double v) {
  FValue = v;
  Redraw();
}

void TDgrEveDial::SetFlat(bool v) {
  FFlat = v;
  Redraw();
}

void TDgrEveDial::PaintBlock(TDrawContext& c) {
  const TRoundRect r = RectOf(*this);
  if (!Finite(r)) return;
  IDrawer& d = c.Drawer;
  TPaintState s = StartState(*this);
  // The pen is hidden while the face is drawn, so the ellipses get no outline and keep their exact
  // size.
  s.Pen.Width = 0;
  s.Pen.Transparency = 100;
  d.SetPen(s.Pen);
  // White at the upper left and black at the lower right make the knob look raised; the gauge
  // passes the two the other way round.
  RoundFace(d, s, r, FaceColor(c), FFlat, clWhite, clBlack);
  const std::optional<TDialMarker> m = DialMarker(r, FValue);
  // Without a marker the knob already drawn stays on its own.
  if (!m) return;
  const double w = m->HalfWidth;
  s.Pen.Color = Pen.Color;
  s.Pen.Transparency = Transparency;
  // A line 2w wide with round ends: two discs of radius w.
  auto marker = [&](TColor colour, double shift) {
    const double x1 = m->InnerX + shift, y1 = m->InnerY + shift, x2 = m->OuterX + shift, y2 = m->OuterY + shift;
    s.Pen.Color = colour;
    s.Pen.Width = 2 * w;
    d.SetPen(s.Pen);
    d.Line(x1, y1, x2, y2);
    // Back to 0 before the discs: an outline as wide as the line would be added to their radius.
    s.Pen.Width = 0;
    d.SetPen(s.Pen);
    s.Brush.Color = s.Brush.Color2 = colour;
    d.SetBrush(s.Brush);
    d.Ellipse(x1 - w, y1 - w, x1 + w, y1 + w);
    d.Ellipse(x2 - w, y2 - w, x2 + w, y2 + w);
  };
  // Drawn before the marker, half a unit up and to the left, so that the marker covers all but its
  // edge.
  if (!FFlat) marker(clBlack, -0.5);  // the marker's shadow
  marker(Pen.Color, 0);
}

// ---- the gauge -------------------------------------------------------------------

TObjectPropertySet TDgrEveGauge::DefaultPropertySet() {
  return Bytes({0x0f, 0x10, 0x00, 0x80, 0x07, 0x10, 0xc4, 0x03, 0x00, 0x00, 0x8e, 0x0f, 0xfc, 0xff, 0x03});
}

TDgrEveGauge::TDgrEveGauge() {
  Tag = 255;
  Color = 0xD17802;
  FPressColor = 0xFF0000;
  Shape = bsNoShape;
  SelColor = Color;
  Active = true;
  FVisible = true;
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  FStatic = false;
  Pen.Color = clBlack;
  Width = 70, Height = 70;
  MinWidth = MinHeight = 30;
  HideSideHandles(*this);
  FMajor = 10, FMinor = 5, FValue = 0, FRange = 100;
  FNoPTR = false, FNoBG = false, FTicksVisible = true, FFlat = false;
  FPressColorEnabled = false;  // the published value; the capability answers true
  SetFT8xxSoundDefaults(true);
  FPropertySet = DefaultPropertySet();
}

const TClassInfo& TDgrEveGauge::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveGauge;
    TClassInfo c{"TDgrEveGauge", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height"}) r.push_back(PackProp(block, name));
    r.push_back(RadiusProp<C>());  // after Width and Height: a gauge read from a screen is square
    for (const char* name : {"Brush", "SelBrush", "Color", "Pen", "Restrictions", "MinWidth", "MinHeight", "Transparent",
                             "Shadow", "Cursor", "Layer", "LayerName", "Transparency", "ShowHint", "Hint", "TextCells"})
      r.push_back(PackProp(block, name));
    // The number is cut to 16 bits here and to 8 in SetMajor, so 266 is stored as 10. The Minor
    // row works the same way.
    r.push_back(AccessorProp<C>(
        "Major", TPropKind::Integer, [](C& w) { return TValue::OfInt(w.GetMajor()); },
        [](C& w, const TValue& v) { w.SetMajor(uint16_t(v.Int)); }));
    r.push_back(AccessorProp<C>(
        "Minor", TPropKind::Integer, [](C& w) { return TValue::OfInt(w.GetMinor()); },
        [](C& w, const TValue& v) { w.SetMinor(uint16_t(v.Int)); }));
    r.push_back(AccessorProp<C>(
        "Value", TPropKind::Float, [](C& w) { return TValue::OfFloat(w.GetValue()); },
        [](C& w, const TValue& v) { w.SetValue(v.Float); }));
    r.push_back(AccessorProp<C>(
        "Range", TPropKind::Integer, [](C& w) { return TValue::OfInt(w.GetRange()); },
        [](C& w, const TValue& v) { w.SetRange(uint16_t(v.Int)); }));
    // The switches' rows store only (their capability setters redraw).
    r.push_back(MakeProp<C, bool>("TicksVisible", TPropKind::Boolean, &C::FTicksVisible));
    r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::FFlat));
    r.push_back(MakeProp<C, bool>("NoBG", TPropKind::Boolean, &C::FNoBG));
    r.push_back(MakeProp<C, bool>("NoPTR", TPropKind::Boolean, &C::FNoPTR));
    for (const char* name : {"ColorTo", "PressColor", "PressColorTo"}) r.push_back(Row<C>(name));
    // Bound to the field because the capability's getter answers true and its setter drops the
    // value; a row through them could neither load nor save it.
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::FPressColorEnabled));
    r.push_back(Row<C>("Static_"));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    for (const char* name : {"Visible", "Opacity", "Active"}) r.push_back(Row<C>(name));
    return c;
  }();
  return info;
}

void TDgrEveGauge::SetMajor(uint16_t v) {
  // 256 becomes 0 here, and GaugeTicks then returns no ticks.
  FMajor = uint8_t(v);
  Redraw();
}
void TDgrEveGauge::SetMinor(uint16_t v) {
  FMinor = uint8_t(v);
  Redraw();
}
void TDgrEveGauge::SetValue(double v) {
  FValue = v;
  Redraw();
}
void TDgrEveGauge::SetRange(uint16_t v) {
  FRange = v;
  Redraw();
}
void TDgrEveGauge::SetNoPTR(bool v) {
  FNoPTR = v;
  Redraw();
}
void TDgrEveGauge::SetNoBG(bool v) {
  FNoBG = v;
  Redraw();
}
void TDgrEveGauge::SetTicksVisible(bool v) {
  FTicksVisible = v;
  Redraw();
}
void TDgrEveGauge::SetFlat(bool v) {
  FFlat = v;
  Redraw();
}

void TDgrEveGauge::PaintBlock(TDrawContext& c) {
  const TRoundRect r = RectOf(*this);
  if (!Finite(r)) return;
  IDrawer& d = c.Drawer;
  TPaintState s = StartState(*this);
  if (FNoBG) s.Brush.Mode = bmClear;  // the face steps paint nothing
  s.Pen.Width = 0;
  s.Pen.Transparency = 100;
  d.SetPen(s.Pen);
  // Black at the upper left and white at the lower right make the face look sunken.
  RoundFace(d, s, r, FaceColor(c), FFlat, clBlack, clWhite);
  // The clear mode is for the face alone. From here the pen is visible again too, still in the
  // block's pen colour, which the ticks use.
  s.Brush.Mode = bmSolid;
  s.Pen.Transparency = Transparency;
  if (FTicksVisible) {
    d.SetBrush(s.Brush);
    for (const TGaugeTick& t : GaugeTicks(r, FMajor, FMinor)) {
      // Major and minor ticks differ in width, so the pen is handed over again for each one.
      s.Pen.Width = t.Width;
      d.SetPen(s.Pen);
      d.Line(t.X1, t.Y1, t.X2, t.Y2);
    }
  }
  if (FNoPTR) return;
  // Drawn last, to lie over the face and ticks. A range of 0 or a value that is not finite leaves
  // the gauge without a needle.
  if (const std::optional<TGaugeNeedle> n = GaugeNeedle(r, FValue, FRange)) {
    s.Pen.Width = n->Width;
    s.Pen.Color = Pen.Color;
    d.SetPen(s.Pen);
    d.Line(r.CentreX(), r.CentreY(), n->X, n->Y);
  }
}

}  // namespace qb::widgets
