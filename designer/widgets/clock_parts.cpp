/*
 * Paints a clock face over a block in one pass from back to front: face, ticks, then hands, so
 * later parts cover earlier ones. A single local brush and pen serve all steps. A change to either
 * reaches the drawer only through SetBrush or SetPen, so each step hands over its settings before
 * it draws.
 */
#include "designer/widgets/clock_parts.h"

#include <cmath>

#include "designer/diagram/drawer.h"

namespace qb::widgets {

namespace {

double Radians(double degrees) { return degrees * M_PI / 180; }

}  // namespace

void PaintClockFace(const TCustomDiagramBlock& b, const TClockValues& clock, TColor face, TDrawContext& c,
                    bool handsNeedHourMinute) {
  // Only the width gives r: in a block 100 wide and 60 high the face is an ellipse, while ticks
  // and hands still use r = 50.
  const double left = b.Left, top = b.Top, right = b.Left + b.Width, bottom = b.Top + b.Height;
  const double r = b.Width / 2;
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  // The centre is checked too, since the sum of two finite edges can overflow to infinity.
  if (!AllFinite({left - 0.5, top - 0.5, right + 0.5, bottom + 0.5, cx, cy, r})) return;
  IDrawer& d = c.Drawer;

  // The face: discs without a visible outline.
  TDrawerBrush brush;
  brush.Transparency = b.Transparency;
  brush.Mode = clock.NoBG ? bmClear : bmSolid;
  TDrawerPen pen;
  pen.Color = b.Pen.Color;
  pen.Width = 0;
  pen.Transparency = 100;
  d.SetPen(pen);
  auto brushColour = [&](TColor colour) {
    brush.Color = brush.Color2 = colour;
    d.SetBrush(brush);
  };
  if (clock.Flat) {
    brushColour(face);
    d.Ellipse(left, top, right, bottom);
  } else {
    // The face disc must come last: it covers all but a thin black edge at the upper left and a
    // white one at the lower right.
    brushColour(clBlack);
    d.Ellipse(left - 0.5, top - 0.5, right, bottom);
    brushColour(clWhite);
    d.Ellipse(left, top, right + 0.5, bottom + 0.5);
    brushColour(face);
    d.Ellipse(left, top, right, bottom);
  }

  // The ticks: discs in the pen colour; the pen keeps width 0.
  if (clock.TicksVisible) {
    brush.Mode = bmSolid;
    pen.Transparency = b.Transparency;
    d.SetPen(pen);
    // With a width of 128, r is 64, so each tick has radius 2.5 and sits 50 from the centre.
    const double t = r * 0.0390625, radius = r * 0.78125;
    for (int i = 0; i <= 12; ++i) {
      const double a = Radians(i * 30);
      // Sine for x and minus cosine for y start at the top and run clockwise, as y grows
      // downwards: i = 3 (90 degrees) lies right of the centre.
      const double x = cx + std::sin(a) * radius, y = cy - std::cos(a) * radius;
      brushColour(pen.Color);
      d.Ellipse(x - t, y - t, x + t, y + t);
    }
  }

  // The hands: a line from the centre to the tip, then round caps of half
  // the line's width at the tip and the centre.
  brushColour(pen.Color);
  auto hand = [&](double degrees, double length, double width) {
    const double a = Radians(degrees);
    const double x = cx + std::nearbyint(std::sin(a) * length), y = cy - std::nearbyint(std::cos(a) * length);
    pen.Width = width;
    pen.Transparency = b.Transparency;
    d.SetPen(pen);
    d.Line(cx, cy, x, y);
    // The caps are filled discs; hiding the pen keeps the hand's wide line from outlining them.
    pen.Transparency = 100;
    d.SetPen(pen);
    const double h = width / 2;
    d.Ellipse(x - h, y - h, x + h, y + h);
    d.Ellipse(cx - h, cy - h, cx + h, cy + h);
  };
  if (handsNeedHourMinute && !clock.HourMinuteVisible) return;
  if (clock.SecondVisible) hand(clock.Second * 6.0, r * 0.78125, r * 0.0234375);
  if (clock.HourMinuteVisible) {
    hand(clock.Minute * 6.0, r * 0.5859375, r * 0.0703125);
    // At 1:15 the hour hand stands at 30 + 7.5 = 37.5 degrees and the minute hand at 90.
    hand(clock.Hour * 30.0 + clock.Minute / 2.0, r * 0.390625, r * 0.09375);
  }
}

}  // namespace qb::widgets
