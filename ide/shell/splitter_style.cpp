/*
 * Draws the separators between docked windows from four bitmaps painted once in the constructor.
 * drawPrimitive takes over the resize handle and leaves other elements to the base style;
 * DrawSplitter picks the plain and the grip bitmap of a direction and places them at the offsets
 * SplitterPositions gives for the length.
 */
#include "ide/shell/splitter_style.h"

#include <QPainter>
#include <QStyleOption>

#include "ide/shell/shell_core.h"

namespace qb::ide {

namespace {

// One bitmap: `across` pixels wide across the splitter, one or four along
// it; the grip carries a dot in its middle.
QPixmap MakeBitmap(bool horizontal, bool grip) {
  const int along = grip ? 4 : 1, across = 5;
  QPixmap pm(horizontal ? QSize(along, across) : QSize(across, along));
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  QColor line(0x9a, 0xa6, 0xb8, 110);
  if (!grip) {
    p.setPen(line);
    if (horizontal)
      p.drawPoint(0, across / 2);
    else
      p.drawPoint(across / 2, 0);
  } else {
    QColor dark(0x5b, 0x6b, 0x82), light(0xff, 0xff, 0xff, 200);
    QPoint c = horizontal ? QPoint(1, across / 2 - 1) : QPoint(across / 2 - 1, 1);
    // The dark square covers pixels 1 and 2 both ways and the light one 2 and 3, drawn first so
    // that the dark one wins at (2, 2).
    p.fillRect(QRect(c + QPoint(1, 1), QSize(2, 2)), light);
    p.fillRect(QRect(c, QSize(2, 2)), dark);
  }
  return pm;
}

}  // namespace

TSplitterStyle::TSplitterStyle() {
  // Even places hold the line and odd ones the grip, the first pair for a horizontal splitter;
  // DrawSplitter chooses by these places.
  FBitmaps[0] = MakeBitmap(true, false);
  FBitmaps[1] = MakeBitmap(true, true);
  FBitmaps[2] = MakeBitmap(false, false);
  FBitmaps[3] = MakeBitmap(false, true);
}

void TSplitterStyle::DrawSplitter(QPainter* painter, const QRect& rect, int orientation) const {
  if (!painter) return;
  for (const QPixmap& b : FBitmaps)
    if (b.isNull()) return;
  if (orientation != 0 && orientation != 1) return;
  bool along = orientation == 0;
  int length = along ? rect.width() : rect.height();
  TSplitterDrawing d = SplitterPositions(length);
  const QPixmap& plain = FBitmaps[along ? 0 : 2];
  const QPixmap& grip = FBitmaps[along ? 1 : 3];
  // Centres the 5 pixel bitmaps across the splitter: a height of 9 gives (9 - 5) / 2 = 2. One
  // offset serves both, as the grip is as wide across as the line.
  int offset = along ? (rect.height() - plain.height()) / 2 : (rect.width() - plain.width()) / 2;
  for (int x : d.Plain)
    painter->drawPixmap(along ? QPoint(rect.left() + x, rect.top() + offset) : QPoint(rect.left() + offset, rect.top() + x),
                        plain);
  for (int x : d.Grip)
    painter->drawPixmap(along ? QPoint(rect.left() + x, rect.top() + offset) : QPoint(rect.left() + offset, rect.top() + x),
                        grip);
}

void TSplitterStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
  if (element == PE_IndicatorDockWidgetResizeHandle && option) {
    // A horizontal separator lies between windows above and below.
    DrawSplitter(painter, option->rect, option->state & State_Horizontal ? 0 : 1);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

}  // namespace qb::ide
