/*
 * Draws a lamp and a seven-segment digit as plain Qt widgets. A setter ignores an unchanged value,
 * otherwise stores it and repaints at once; a change of the lamp state or of the segment pattern
 * is then reported through DoChange to OnChange. Painting and hit testing of the digit share the
 * same polygons, which are computed from the current widget size.
 */
#include "ide/debugger-tools/ds_leds.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace qb::ide::tools {

// ---- TdsLed ----------------------------------------------------------------

TdsLed::TdsLed(QWidget* parent) : QWidget(parent) { resize(24, 24); }

void TdsLed::SetShape(TdsLedShape value) {
  if (value == FShape) return;
  FShape = value;
  repaint();
}

void TdsLed::SetOnColor(const QColor& value) {
  if (value == FOnColor) return;
  FOnColor = value;
  repaint();
}

void TdsLed::SetOffColor(const QColor& value) {
  if (value == FOffColor) return;
  FOffColor = value;
  repaint();
}

void TdsLed::SetBevel(TdsLedBevel value) {
  if (value == FBevel) return;
  FBevel = value;
  repaint();
}

void TdsLed::SetLedOn(bool value) {
  if (value == FLedOn) return;
  FLedOn = value;
  // The repaint comes first, so a listener called by DoChange finds the new state already drawn.
  repaint();
  DoChange();
}

void TdsLed::DoChange() {
  if (OnChange) OnChange(this);
}

void TdsLed::DoDrawLed(QPainter& canvas) {
  if (OnDrawLed) OnDrawLed(this, rect(), canvas);
}

void TdsLed::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(this, event);
}

void TdsLed::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor brush = FLedOn ? FOnColor : FOffColor;
  // An owner-drawn lamp gets the bare painter: neither shape nor bevel is added, and without an
  // OnDrawLed handler nothing is painted.
  if (Style == lsOwnerDraw) {
    DoDrawLed(p);
    return;
  }
  const QColor shadow = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
  const int w = width(), h = height();
  // The pen has the fill's colour, so the outline does not show as a separate edge.
  p.setPen(brush);
  p.setBrush(brush);
  // A 2-pixel line in the bevel's colour.
  auto line = [&p](QPoint from, QPoint to, const QColor& colour) {
    p.setPen(QPen(colour, 2));
    p.drawLine(from, to);
  };
  switch (FShape) {
    case ltEllipse:
      p.setRenderHint(QPainter::Antialiasing);
      // The half-pixel inset keeps the one-pixel outline inside the widget: at width 24 the
      // ellipse runs from 0.5 to 23.5. The bevel has no effect on this shape.
      p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
      return;
    case ltRectangle:
      // drawRect outlines one pixel more than the size it is given, hence the minus one.
      p.drawRect(0, 0, w - 1, h - 1);
      if (FBevel == blLowered || FBevel == blRaised) {
        // Lowered puts the dark colour on the top and left edges and the light one on the bottom
        // and right; raised swaps them.
        const QColor upper = FBevel == blLowered ? shadow : light, lower = FBevel == blLowered ? light : shadow;
        // Two nested one-pixel frames make a bevel two pixels wide.
        for (int i = 0; i < 2; ++i) {
          p.setPen(upper);
          p.drawLine(i, i, w - 1 - i, i);
          p.drawLine(i, i, i, h - 1 - i);
          p.setPen(lower);
          p.drawLine(w - 1 - i, i, w - 1 - i, h - 1 - i);
          p.drawLine(i, h - 1 - i, w - 1 - i, h - 1 - i);
        }
      } else if (FBevel == blBorder) {
        p.setPen(shadow);
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, w - 1, h - 1);
      }
      return;
    default:
      break;
  }
  // p1 and p2 are the ends of the base and p3 is the tip. Top and Bottom name the side of the tip,
  // Left and Right the side of the base.
  QPoint p1, p2, p3;
  switch (FShape) {
    case ltTriangleTop: p1 = {0, h}; p2 = {w, h}; p3 = {w / 2, 0}; break;
    case ltTriangleBottom: p1 = {0, 0}; p2 = {w, 0}; p3 = {w / 2, h}; break;
    case ltTriangleLeft: p1 = {0, 0}; p2 = {0, h}; p3 = {w, h / 2}; break;
    default: p1 = {w, 0}; p2 = {w, h}; p3 = {0, h / 2}; break;
  }
  p.drawPolygon(QPolygon({p1, p2, p3}));
  const QColor &S = shadow, &L = light;
  const bool lowered = FBevel == blLowered;
  if (FBevel == blBorder) {
    line(p1, p2, S);
    line(p2, p3, S);
    line(p3, p1, S);
  } else if (FBevel == blLowered || FBevel == blRaised) {
    // Lowered and raised draw the same lines with the two colours exchanged.
    const QColor& x = lowered ? S : L;
    // x colours the sides that face up or left, y those that face down or right.
    const QColor& y = lowered ? L : S;
    switch (FShape) {
      case ltTriangleTop:
        line(p1, p2, y);
        line(p2, p3, y);
        line(p3, p1, x);
        break;
      case ltTriangleBottom:
      case ltTriangleLeft:
        line(p2, p1, x);
        line(p1, p3, x);
        line(p3, p2, y);
        break;
      default:
        line(p3, p2, y);
        line(p2, p1, y);
        line(p1, p3, x);
        break;
    }
  }
}

// ---- TdsSevenSegmentDisplay ------------------------------------------------

TdsSevenSegmentDisplay::TdsSevenSegmentDisplay(QWidget* parent) : QWidget(parent) { resize(40, 76); }

void TdsSevenSegmentDisplay::SetSegments(TdsDisplaySegments value) {
  if (value == FSegments) return;
  FSegments = value;
  repaint();
  DoChange();
}

void TdsSevenSegmentDisplay::SetSegmentWidth(int value) {
  if (value == FSegmentWidth) return;
  FSegmentWidth = value;
  repaint();
}

void TdsSevenSegmentDisplay::SetBackColor(const QColor& value) {
  if (value == FBackColor) return;
  FBackColor = value;
  repaint();
}

void TdsSevenSegmentDisplay::SetOnColor(const QColor& value) {
  if (value == FOnColor) return;
  FOnColor = value;
  repaint();
}

void TdsSevenSegmentDisplay::SetOffColor(const QColor& value) {
  if (value == FOffColor) return;
  FOffColor = value;
  repaint();
}

// FValue is stored first, so OnChange already sees the new Value(). If two numbers have the same
// pattern, SetSegments returns early and neither repaints nor reports.
void TdsSevenSegmentDisplay::SetValue(int32_t value) {
  if (value == FValue) return;
  FValue = value;
  SetSegments(ValuePattern(value));
}

void TdsSevenSegmentDisplay::DoChange() {
  if (OnChange) OnChange(this);
}

void TdsSevenSegmentDisplay::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(this, event);
}

QPolygon TdsSevenSegmentDisplay::Polygon(TdsDisplaySegment segment) const {
  QPolygon polygon;
  for (auto [x, y] : SegmentPolygon(segment, width(), height(), FSegmentWidth)) polygon << QPoint(x, y);
  return polygon;
}

int TdsSevenSegmentDisplay::SegmentAt(const QPoint& point) const {
  // Segments are tried in enum order, so the first one wins where polygons touch.
  for (int s = tsTop; s <= tsBottom; ++s)
    if (Polygon(TdsDisplaySegment(s)).containsPoint(point, Qt::OddEvenFill)) return s;
  return -1;
}

void TdsSevenSegmentDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Without a pen the painted area matches the polygons that SegmentAt tests.
  p.setPen(Qt::NoPen);
  p.fillRect(0, 0, width(), height(), FBackColor);
  for (int s = tsTop; s <= tsBottom; ++s) {
    p.setBrush((FSegments & SegmentBit(TdsDisplaySegment(s))) ? FOnColor : FOffColor);
    p.drawPolygon(Polygon(TdsDisplaySegment(s)));
  }
}

}  // namespace qb::ide::tools
