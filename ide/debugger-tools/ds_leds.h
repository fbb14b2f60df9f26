// Two small graphic controls: TdsLed, a lamp drawn as an ellipse, a
// rectangle or a triangle in its on or off colour, and
// TdsSevenSegmentDisplay, one seven-segment digit whose segments are
// polygons scaled to the control's size. Their setters redraw at once.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "ide/debugger-tools/core/seven_segment.h"

class QPainter;

namespace qb::ide::tools {

enum TdsLedShape : uint8_t { ltEllipse, ltRectangle, ltTriangleTop, ltTriangleBottom, ltTriangleLeft, ltTriangleRight };
enum TdsLedStyle : uint8_t { lsStandard, lsOwnerDraw };
enum TdsLedBevel : uint8_t { blNone, blLowered, blRaised, blBorder };

class TdsLed : public QWidget {
  Q_OBJECT
 public:
  explicit TdsLed(QWidget* parent = nullptr);

  TdsLedShape Shape() const { return FShape; }
  QColor OnColor() const { return FOnColor; }
  QColor OffColor() const { return FOffColor; }
  bool LedOn() const { return FLedOn; }
  TdsLedBevel Bevel() const { return FBevel; }
  void SetShape(TdsLedShape value);
  void SetOnColor(const QColor& value);
  void SetOffColor(const QColor& value);
  void SetBevel(TdsLedBevel value);
  void SetLedOn(bool value);
  TdsLedStyle Style = lsStandard;  // shows at the next paint

  std::function<void(TdsLed* sender)> OnChange;
  std::function<void(TdsLed* sender, const QRect& rect, QPainter& canvas)> OnDrawLed;
  std::function<void(TdsLed* sender, QMouseEvent* event)> OnMouseUp;

 protected:
  virtual void DoChange();
  virtual void DoDrawLed(QPainter& canvas);
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TdsLedShape FShape = ltEllipse;
  QColor FOnColor{0, 255, 0}, FOffColor{255, 0, 0};
  bool FLedOn = false;
  TdsLedBevel FBevel = blNone;
};

class TdsSevenSegmentDisplay : public QWidget {
  Q_OBJECT
 public:
  explicit TdsSevenSegmentDisplay(QWidget* parent = nullptr);

  TdsDisplaySegments Segments() const { return FSegments; }
  int SegmentWidth() const { return FSegmentWidth; }
  QColor BackColor() const { return FBackColor; }
  QColor OnColor() const { return FOnColor; }
  QColor OffColor() const { return FOffColor; }
  int32_t Value() const { return FValue; }
  void SetSegments(TdsDisplaySegments value);
  void SetSegmentWidth(int value);
  void SetBackColor(const QColor& value);
  void SetOnColor(const QColor& value);
  void SetOffColor(const QColor& value);
  void SetValue(int32_t value);
  // The segment drawn under a point (tsTop .. tsBottom in that order), or
  // -1 for the background.
  int SegmentAt(const QPoint& point) const;
  QPolygon Polygon(TdsDisplaySegment segment) const;

  std::function<void(TdsSevenSegmentDisplay* sender)> OnChange;
  std::function<void(TdsSevenSegmentDisplay* sender, QMouseEvent* event)> OnMouseUp;

 protected:
  virtual void DoChange();
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TdsDisplaySegments FSegments = 0;
  int FSegmentWidth = 4;
  QColor FBackColor{128, 128, 128}, FOnColor{0, 0, 0}, FOffColor{192, 192, 192};
  int32_t FValue = -1;
};

}  // namespace qb::ide::tools
