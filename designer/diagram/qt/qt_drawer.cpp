/*
 * Draws diagram shapes, pictures and text through a QPainter it does not own. The pen and brush
 * are only remembered when set; each shape builds its Qt pen and brush from them, turns its
 * geometry into a painter path and hands that to one common fill and stroke step. The painter's
 * transform at construction is kept as the base, on which the view is set and to which unscaled
 * text returns. Drawing calls put the painter back as they found it, while the view and rotations
 * last until changed or restored. Coordinates that are not finite make a call do nothing.
 */
#include "designer/diagram/qt/qt_drawer.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <climits>
#include <cmath>

#include "designer/diagram/tft_utils.h"
#include "platform/qt/colors.h"
#include "platform/qt/qt_text.h"

namespace qb::diagram {

// An invalid colour is the sign for "draw nothing": the pen, the brush and the text methods all
// test for it. The alpha is set only on a valid colour, so that sign is not lost.
QColor DrawerColor(TColor color, int transparency) {
  if (color == clNone || color == platform::clDefault) return {};
  QColor c = platform::ColorToQColor(color);
  if (!c.isValid()) return c;
  c.setAlpha(TransparencyToAlpha(transparency));
  return c;
}

QFont DrawerFont(const TDiagramFont& font, double scale) {
  QFont f(platform::AnsiToQString(SubstituteFontName(font.Name)));
  // Sizes are points on a 96-pixel-per-inch screen, whole pixels high.
  const int points = font.Size == 0 ? TPackDefaults::FontSize : std::abs(font.Size);
  // The size is rounded to whole pixels before scaling, so text grows in proportion to the view: 8
  // points are 10.67, rounded to 11 pixels, and 22 at scale 2. A scale that is zero, negative or
  // not finite counts as 1.
  const double pixels = std::round(points * 96.0 / 72.0) * (std::isfinite(scale) && scale > 0 ? scale : 1);
  // The upper bound keeps the conversion to int in range, and the lower one is there because Qt
  // needs a pixel size above zero.
  f.setPixelSize(std::max(1, int(std::lround(std::min(pixels, 10000.0)))));
  f.setBold(font.Style & (1 << fsBold));
  f.setItalic(font.Style & (1 << fsItalic));
  f.setUnderline(font.Style & (1 << fsUnderline));
  f.setStrikeOut(font.Style & (1 << fsStrikeOut));
  return f;
}

namespace {

// Takes any two opposite corners: (30, 20) and (10, 5) give left 10, top 5, width 20, height 15.
QRectF CornerRect(double x1, double y1, double x2, double y2) {
  return QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
}

// Geometry from a damaged file never reaches the painter.
bool Finite(std::initializer_list<double> values) {
  for (const double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// True when the path, mapped to the device, is made of straight horizontal
// and vertical pieces only (a rectangle that is not turned, or turned by a
// multiple of 90 degrees).
bool AxisAligned(const QPainterPath& path, const QTransform& toDevice) {
  if (path.isEmpty()) return false;
  QPointF last;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (!e.isMoveTo() && !e.isLineTo()) return false;  // a curve
    const QPointF p = toDevice.map(QPointF(e.x, e.y));
    // A piece is slanted only when both coordinates change by more than the tolerance, which
    // absorbs rounding in the transform. From (0, 0) to (10, 0) passes, to (10, 5) does not. A
    // move only sets the point the next piece starts from.
    if (e.isLineTo() && std::abs(p.x() - last.x()) > 1e-6 && std::abs(p.y() - last.y()) > 1e-6) return false;
    last = p;
  }
  return true;
}

QString DrawText(const std::string& text) {
  QString s = platform::AnsiToQString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace

// The painter must outlive the drawer. Its transform at this moment becomes FBase, so anything the
// caller wants beneath the view has to be set before.
TQtDrawer::TQtDrawer(QPainter& painter) : FPainter(painter), FBase(painter.worldTransform()) {
  FPainter.setRenderHint(QPainter::Antialiasing, true);
  FPainter.setRenderHint(QPainter::TextAntialiasing, true);
}

void TQtDrawer::SetView(double scale, double offsetX, double offsetY) {
  if (!Finite({scale, offsetX, offsetY})) return;
  // Qt applies the left factor first, so points are scaled and shifted by the view and then mapped
  // by the base. The whole transform is replaced, which also drops earlier rotations.
  FPainter.setWorldTransform(QTransform(scale, 0, 0, scale, offsetX, offsetY) * FBase);
}

// Only stored; the painter's own pen stays as it is until something is drawn.
void TQtDrawer::SetPen(const TDrawerPen& pen) { FState.Pen = pen; }

void TQtDrawer::SetBrush(const TDrawerBrush& brush) { FState.Brush = brush; }

QPen TQtDrawer::MakePen() const {
  const TDrawerPen& p = FState.Pen;
  const QColor color = DrawerColor(p.Color, p.Transparency);
  if (p.Style == psClear || !color.isValid()) return QPen(Qt::NoPen);
  QPen pen(color);
  // In Qt a pen of width 0 is cosmetic: one pixel wide at every scale. Widths that are negative or
  // not finite end up there too.
  pen.setWidthF(std::isfinite(p.Width) && p.Width > 0 ? p.Width : 0);
  pen.setJoinStyle(Qt::MiterJoin);
  switch (p.Style) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  return pen;
}

// The rectangle is the box the gradient spans, in the same coordinates as the shape.
QBrush TQtDrawer::MakeBrush(const QRectF& r) const {
  const TDrawerBrush& b = FState.Brush;
  if (b.Mode == bmClear) return QBrush(Qt::NoBrush);
  const QColor first = DrawerColor(b.Color, b.Transparency);
  if (b.Mode == bmSolid) return first.isValid() ? QBrush(first) : QBrush(Qt::NoBrush);
  QColor second = DrawerColor(b.Color2, b.Transparency);
  if (!first.isValid() && !second.isValid()) return QBrush(Qt::NoBrush);
  // When one of the two colours is missing, the other stands in for it, so the gradient becomes a
  // plain fill.
  const QColor start = first.isValid() ? first : second;
  const QColor end = second.isValid() ? second : first;
  // Mirrored puts the first colour in the middle and the second at both ends; the two OutIn cases
  // further down build the reverse by hand.
  auto linear = [&](QPointF from, QPointF to, bool mirrored) {
    QLinearGradient g(from, to);
    if (mirrored) {
      g.setColorAt(0, end), g.setColorAt(0.5, start), g.setColorAt(1, end);
    } else {
      g.setColorAt(0, start), g.setColorAt(1, end);
    }
    return QBrush(g);
  };
  auto radial = [&](const QColor& inner, const QColor& outer) {
    // The radius is half the longer side, so a box of 100 by 40 gets 50 and the outer colour is
    // reached at the middle of the short edges.
    QRadialGradient g(r.center(), std::max(r.width(), r.height()) / 2);
    g.setColorAt(0, inner), g.setColorAt(1, outer);
    return QBrush(g);
  };
  const double cx = r.center().x(), cy = r.center().y();
  switch (b.Direction) {
    case grTopBottom: return linear({cx, r.top()}, {cx, r.bottom()}, false);
    case grBottomTop: return linear({cx, r.bottom()}, {cx, r.top()}, false);
    case grLeftRight: return linear({r.left(), cy}, {r.right(), cy}, false);
    case grRightLeft: return linear({r.right(), cy}, {r.left(), cy}, false);
    case grLeftTopRightBottom: return linear(r.topLeft(), r.bottomRight(), false);
    case grRightBottomLeftTop: return linear(r.bottomRight(), r.topLeft(), false);
    case grRightTopLeftBottom: return linear(r.topRight(), r.bottomLeft(), false);
    case grLeftBottomRightTop: return linear(r.bottomLeft(), r.topRight(), false);
    case grInOut:
    case grRadial: return radial(start, end);
    case grOutIn: return radial(end, start);
    case grHorzInOut: return linear({cx, r.top()}, {cx, r.bottom()}, true);
    case grHorzOutIn: {
      QLinearGradient g(QPointF(cx, r.top()), QPointF(cx, r.bottom()));
      g.setColorAt(0, start), g.setColorAt(0.5, end), g.setColorAt(1, start);
      return QBrush(g);
    }
    case grVertInOut: return linear({r.left(), cy}, {r.right(), cy}, true);
    case grVertOutIn: {
      QLinearGradient g(QPointF(r.left(), cy), QPointF(r.right(), cy));
      g.setColorAt(0, start), g.setColorAt(0.5, end), g.setColorAt(1, start);
      return QBrush(g);
    }
    case grNone: break;
  }
  return QBrush(start);
}

// Saves the painter, and the caller must restore it after drawing. Straight shapes are drawn
// without antialiasing to keep their edges sharp. Others keep it and move by half a pixel; that
// shift is the right factor, so it is measured after the view's scaling and stays half a pixel at
// any zoom.
void TQtDrawer::BeginWholePixels(bool straight) {
  FPainter.save();
  if (straight)
    FPainter.setRenderHint(QPainter::Antialiasing, false);
  else
    FPainter.setWorldTransform(FPainter.worldTransform() * QTransform::fromTranslate(0.5, 0.5));
}

void TQtDrawer::FillAndStroke(const QPainterPath& path) {
  // The brush is built from the path's bounding box, so a gradient stretches over the whole shape,
  // even one made of several figures.
  const QBrush brush = MakeBrush(path.boundingRect());
  const QPen pen = MakePen();
  if (brush.style() == Qt::NoBrush && pen.style() == Qt::NoPen) return;
  BeginWholePixels(AxisAligned(path, FPainter.worldTransform()));
  // The fill comes first, because the stroke is centred on the edge and its inner half would
  // otherwise be covered.
  if (brush.style() != Qt::NoBrush) FPainter.fillPath(path, brush);
  if (pen.style() != Qt::NoPen) FPainter.strokePath(path, pen);
  FPainter.restore();
}

void TQtDrawer::Rectangle(double x1, double y1, double x2, double y2) {
  if (!Finite({x1, y1, x2, y2})) return;
  QPainterPath path;
  path.addRect(CornerRect(x1, y1, x2, y2));
  FillAndStroke(path);
}

void TQtDrawer::Ellipse(double x1, double y1, double x2, double y2) {
  if (!Finite({x1, y1, x2, y2})) return;
  QPainterPath path;
  path.addEllipse(CornerRect(x1, y1, x2, y2));
  FillAndStroke(path);
}

void TQtDrawer::RoundRect(double x1, double y1, double x2, double y2, double radiusX, double radiusY) {
  if (!Finite({x1, y1, x2, y2, radiusX, radiusY})) return;
  QPainterPath path;
  path.addRoundedRect(CornerRect(x1, y1, x2, y2), radiusX, radiusY);
  FillAndStroke(path);
}

void TQtDrawer::Polygon(const std::vector<TDrawPoint>& points) {
  if (points.empty()) return;
  QPolygonF polygon;
  for (const auto& p : points) {
    // One bad point drops the whole polygon rather than drawing it with a corner missing.
    if (!Finite({p.X, p.Y})) return;
    polygon << QPointF(p.X, p.Y);
  }
  QPainterPath path;
  path.addPolygon(polygon);
  // Adds the edge back to the first point, so the outline is closed and that edge also counts in
  // the test for straight shapes.
  path.closeSubpath();
  FillAndStroke(path);
}

// Collects all figures into one path that is filled and stroked once. Qt's default odd-even rule
// applies, so a figure lying inside another leaves a hole in it. A bad coordinate or radius in any
// figure that has points cancels the whole drawing.
void TQtDrawer::Path(const TDrawerPath& source) {
  QPainterPath path;
  for (const auto& f : source.Figures) {
    for (const auto& p : f.Points)
      if (!Finite({p.X, p.Y, f.RadiusX, f.RadiusY})) return;
    if (f.Kind == TDrawerPath::pkPolygon) {
      if (f.Points.empty()) continue;
      QPolygonF polygon;
      for (const auto& p : f.Points) polygon << QPointF(p.X, p.Y);
      path.addPolygon(polygon);
      path.closeSubpath();
      continue;
    }
    // The other kinds are given by two opposite corners in their first two points; with fewer
    // there is nothing to add.
    if (f.Points.size() < 2) continue;
    const QRectF r = CornerRect(f.Points[0].X, f.Points[0].Y, f.Points[1].X, f.Points[1].Y);
    if (f.Kind == TDrawerPath::pkRectangle) path.addRect(r);
    if (f.Kind == TDrawerPath::pkEllipse) path.addEllipse(r);
    if (f.Kind == TDrawerPath::pkRoundRect) path.addRoundedRect(r, f.RadiusX, f.RadiusY);
  }
  FillAndStroke(path);
}

void TQtDrawer::Line(double x1, double y1, double x2, double y2) {
  if (!Finite({x1, y1, x2, y2})) return;
  const QPen pen = MakePen();
  if (pen.style() == Qt::NoPen) return;
  QPainterPath path;
  path.moveTo(x1, y1);
  path.lineTo(x2, y2);
  // The path serves only for this test; the line itself is drawn directly, with no fill.
  BeginWholePixels(AxisAligned(path, FPainter.worldTransform()));
  FPainter.setPen(pen);
  FPainter.drawLine(QLineF(x1, y1, x2, y2));
  FPainter.restore();
}

void TQtDrawer::Picture(const TDrawRect& rect, const std::string& data) {
  if (data.empty() || !Finite({rect.Left, rect.Top, rect.Right, rect.Bottom})) return;
  QImage image;
  // The format is detected from the bytes, and data that cannot be decoded draws nothing. The
  // length is capped because it is passed as an int.
  if (!image.loadFromData(reinterpret_cast<const uchar*>(data.data()), int(std::min<size_t>(data.size(), INT_MAX))))
    return;
  FPainter.save();
  FPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The image is stretched to fill the rectangle, without keeping its proportions.
  FPainter.drawImage(CornerRect(rect.Left, rect.Top, rect.Right, rect.Bottom), image);
  FPainter.restore();
}

void TQtDrawer::TextInRect(const TDrawRect& rect, const std::string& text, const TDiagramFont& font,
                           const TTextFormat& format) {
  const QColor color = DrawerColor(font.Color, format.Transparency);
  if (!color.isValid() || text.empty() || !Finite({rect.Left, rect.Top, rect.Right, rect.Bottom})) return;
  int flags = format.Alignment == taLeftJustify ? Qt::AlignLeft
              : format.Alignment == taRightJustify ? Qt::AlignRight
                                                   : Qt::AlignHCenter;
  flags |= format.VertAlign == vaTop ? Qt::AlignTop : format.VertAlign == vaBottom ? Qt::AlignBottom : Qt::AlignVCenter;
  if (format.WordWrap) flags |= Qt::TextWordWrap;
  if (!format.Clip) flags |= Qt::TextDontClip;
  const QRectF r = CornerRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
  FPainter.save();
  // Intersecting keeps a clip that is already set; the text can only narrow it.
  if (format.Clip) FPainter.setClipRect(r, Qt::IntersectClip);
  // No scale is passed, because the painter's transform already enlarges this text with the view.
  FPainter.setFont(DrawerFont(font));
  FPainter.setPen(color);
  FPainter.drawText(r, flags, DrawText(text));
  FPainter.restore();
}

void TQtDrawer::TextOut(int x, int y, const std::string& text, const TDiagramFont& font, double scale) {
  const QColor color = DrawerColor(font.Color);
  if (!color.isValid() || text.empty()) return;
  FPainter.save();
  // Leaves out the view and any rotation, so x and y count from the base transform. Zoom reaches
  // the text only through the scale given to the font.
  FPainter.setWorldTransform(FBase);
  const QFont f = DrawerFont(font, scale);
  FPainter.setFont(f);
  FPainter.setPen(color);
  // Qt places text by its baseline while y is the top, so the ascent is added: y 10 with an ascent
  // of 12 draws at 22.
  FPainter.drawText(QPointF(x, y + QFontMetricsF(f).ascent()), DrawText(text));
  FPainter.restore();
}

// The painter's state and the remembered pen and brush are saved together, since the painter knows
// nothing of the latter. Rotations made after this call are undone by the matching Restore.
void TQtDrawer::Save() {
  FPainter.save();
  FStack.push_back(FState);
}

void TQtDrawer::Restore() {
  // A surplus Restore is ignored, so it cannot undo a save the painter's owner made before.
  if (FStack.empty()) return;
  FPainter.restore();
  FState = FStack.back();
  FStack.pop_back();
}

void TQtDrawer::Rotate(double angle, double cx, double cy) {
  if (!Finite({angle, cx, cy})) return;
  // Points pass through these steps from last to first: the centre moves to the origin, the turn
  // in degrees is made, and the centre moves back, so (cx, cy) stays in place. The turn adds to
  // the current transform.
  FPainter.translate(cx, cy);
  FPainter.rotate(angle);
  FPainter.translate(-cx, -cy);
}

}  // namespace qb::diagram
