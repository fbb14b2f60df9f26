// The splitters between docked windows: a plain line along the splitter
// with a grip of small dots in its middle (drawn only where the splitter
// is at least 40 pixels long). The four small bitmaps are drawn here.
#pragma once

#include <QPixmap>
#include <QProxyStyle>
#include <array>

namespace qb::ide {

class TSplitterStyle : public QProxyStyle {
  Q_OBJECT
 public:
  TSplitterStyle();
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  // Draws the bitmaps along `rect`; orientation 0 along the width, 1 along
  // the height, anything else nothing.
  void DrawSplitter(QPainter* painter, const QRect& rect, int orientation) const;
  const QPixmap& Bitmap(int index) const { return FBitmaps[index]; }  // SPLITTER_1..4 as 0..3

 private:
  std::array<QPixmap, 4> FBitmaps;
};

}  // namespace qb::ide
