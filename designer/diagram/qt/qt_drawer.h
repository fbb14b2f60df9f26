// The drawer on a QPainter. Colours and fonts of the pack become Qt's here
// and nowhere else: DrawerColor turns a colour value ($00BBGGRR, a system
// colour, clNone) and a transparency into a QColor, DrawerFont a diagram
// font into a QFont (the family through the substitution table, the size in
// points at 96 pixels per inch, as whole pixels).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <vector>

#include "designer/diagram/drawer.h"

namespace qb::diagram {

// The colour with alpha round(255 * (100 - T) / 100); an invalid QColor for
// clNone and clDefault (nothing is painted).
QColor DrawerColor(TColor color, int transparency = 0);
QFont DrawerFont(const TDiagramFont& font, double scale = 1);

class TQtDrawer : public IDrawer {
 public:
  // Paints on `painter` from its current transform on; antialiased except
  // for straight shapes (see BeginWholePixels).
  explicit TQtDrawer(QPainter& painter);
  void SetView(double scale, double offsetX, double offsetY) override;
  void SetPen(const TDrawerPen& pen) override;
  void SetBrush(const TDrawerBrush& brush) override;
  const TDrawerPen& Pen() const override { return FState.Pen; }
  const TDrawerBrush& Brush() const override { return FState.Brush; }
  void Rectangle(double x1, double y1, double x2, double y2) override;
  void Ellipse(double x1, double y1, double x2, double y2) override;
  void RoundRect(double x1, double y1, double x2, double y2, double radiusX, double radiusY) override;
  void Polygon(const std::vector<TDrawPoint>& points) override;
  void Path(const TDrawerPath& path) override;
  void Line(double x1, double y1, double x2, double y2) override;
  // Decoded by Qt's image readers and drawn smoothly; at scale 1 a picture
  // of the rectangle's size lands pixel for pixel.
  void Picture(const TDrawRect& rect, const std::string& data) override;
  void TextInRect(const TDrawRect& rect, const std::string& text, const TDiagramFont& font,
                  const TTextFormat& format) override;
  void TextOut(int x, int y, const std::string& text, const TDiagramFont& font, double scale) override;
  void Save() override;
  void Restore() override;
  void Rotate(double angle, double cx, double cy) override;

 private:
  // Fills and strokes a painter path with the current brush and pen.
  void FillAndStroke(const QPainterPath& path);
  // Saves the painter and sets it up for a shape: whole coordinates of the
  // diagram are the centres of pixels, so a 1-pixel pen on a whole
  // coordinate covers one row or column of pixels, not half of two. A
  // straight shape (only horizontal and vertical pieces on the device) is
  // drawn without smoothing, whole pixels filled and stroked; any other is
  // smoothed with the painter moved by half a pixel. Restore afterwards.
  void BeginWholePixels(bool straight);
  QBrush MakeBrush(const QRectF& bounds) const;
  QPen MakePen() const;
  struct TState {
    TDrawerPen Pen;
    TDrawerBrush Brush;
  };
  QPainter& FPainter;
  QTransform FBase;  // the painter's transform when the drawer was made
  TState FState;
  std::vector<TState> FStack;
};

}  // namespace qb::diagram
