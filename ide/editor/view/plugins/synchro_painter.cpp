/*
 * Draws synchronized editing over the finished text of the editor. AfterPaint first places the
 * gutter symbol, which also appears for a mere selection once the tokens are ready, and stops
 * there unless the mode is active. In the mode it then clips away the gutter and lays the token
 * outlines, the block tint and the fill of the current group over the text. The tokens, block and
 * current group are read from the synchro object at each paint; the painter itself remembers only
 * where the symbol stands.
 */
#include "ide/editor/view/plugins/synchro_painter.h"

#include <QPainter>
#include <algorithm>

namespace qb::ide::editor {
namespace {

// Our own symbols: two linked boxes, outlined, or filled when pressed.
QPixmap MakeSymbol(bool pressed) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(0, 0, 128));
  p.setBrush(pressed ? QColor(0, 0, 128) : QColor(255, 255, 255));
  // An outline of size 6 covers 7 pixels, so the boxes span 0 to 6 and 5 to 11: they overlap and
  // just fill the 12 pixels.
  p.drawRect(0, 0, 6, 6);
  p.drawRect(5, 5, 6, 6);
  return pixmap;
}

}  // namespace

TSynchroPainter::TSynchroPainter(TCustomSynEdit* owner, TSynEdit* editor, TSynEditSynchro* synchro)
    : TSynEditPlugin(owner),
      GutterSymbol(MakeSymbol(false)),
      GutterSymbolPressed(MakeSymbol(true)),
      editor_(editor),
      synchro_(synchro) {}

// The width comes from the group's text, one cell per character: 5 characters in cells of 8 pixels
// give 40.
QRect TSynchroPainter::TokenRect(const TTokenPos& token) const {
  TSynEdit& ed = *editor_;
  QPoint at = ed.RowColumnToPixels(ed.BufferToDisplayPos({token.Column, token.Line}));
  int width = static_cast<int>(token.Group->Text.size()) * ed.CellWidth();
  return QRect(at.x(), at.y(), width, ed.LineHeight());
}

void TSynchroPainter::PaintGutterSymbol(QPainter& p, int firstRow, int endRow) {
  TSynEdit& ed = *editor_;
  const bool active = synchro_->Active();
  TBufferCoord begin = active ? synchro_->BlockBegin() : ed.GetBlockBegin();
  TBufferCoord end = active ? synchro_->BlockEnd() : ed.GetBlockEnd();
  int first = ed.RowToDisplayRow(begin.Line), last = ed.RowToDisplayRow(end.Line);
  int top = ed.TopLine();
  int row = -1;
  // The symbol sits on the block's first visible row. With top row 10, a block on rows 4 to 15
  // gives 10, one on 12 to 15 gives 12, and one on 2 to 6 gives none.
  if (first <= top && last >= top)
    row = top;
  else if (first >= top && first < top + ed.VisibleRows())
    row = first;
  const QPixmap& picture = active ? GutterSymbolPressed : GutterSymbol;
  QRect rect = row < 0 ? QRect() : QRect(QPoint(20, (row - top) * ed.LineHeight()), picture.size());
  if (rect.top() != symbolRect_.top() || row != symbolRow_) {
    symbolRect_ = rect;
    // Both the row left and the row entered need a repaint. Asking only on a change of row keeps a
    // paint from requesting the next one without end.
    if (row != symbolRow_) {
      if (symbolRow_ >= 1) ed.InvalidateDisplayRow(symbolRow_);
      if (row >= 1) ed.InvalidateDisplayRow(row);
    }
    symbolRow_ = row;
  }
  if (row >= firstRow && row < endRow) p.drawPixmap(rect.topLeft(), picture);
}

void TSynchroPainter::AfterPaint(TSynCanvas* canvas, const TRect& clipRect, int firstRow, int endRow) {
  if (!canvas || !canvas->Painter) return;
  TSynEdit& ed = *editor_;
  QPainter& p = *canvas->Painter;
  p.save();
  if (synchro_->TokensReady() && (synchro_->Active() || ed.HasSelection())) PaintGutterSymbol(p, firstRow, endRow);
  if (!synchro_->Active()) {
    p.restore();
    return;
  }
  QRect clip(clipRect.Left, clipRect.Top, clipRect.Right - clipRect.Left, clipRect.Bottom - clipRect.Top);
  // The symbol is already drawn by now; from here on nothing may cover the gutter.
  if (clip.left() == 0) clip.setLeft(ed.GutterExtent());
  p.setClipRect(clip);
  const TTokenContainer& tokens = synchro_->Tokens();
  const int firstLine = ed.DisplayRowToRow(firstRow), lastLine = ed.DisplayRowToRow(std::max(endRow - 1, firstRow));
  // The outlines of every token.
  p.setPen(ed.ToQColor(TokenRectColor));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < tokens.OccurrenceCount(); ++i) {
    const TTokenPos& o = *tokens.Occurrence(i);
    if (o.Line < firstLine || o.Line > lastLine) continue;
    QRect r = TokenRect(o);
    // The pen draws one pixel beyond the rectangle's size, so it is shrunk to stay inside the
    // token's cells.
    if (r.intersects(clip)) p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  // The block, tinted.
  QColor tint = ed.ToQColor(SelBlockColor);
  // The text is already painted, so the tint has to be translucent to leave it readable.
  tint.setAlpha(96);
  TBufferCoord b = synchro_->BlockBegin(), e = synchro_->BlockEnd();
  auto pixel = [&](TBufferCoord at) { return ed.RowColumnToPixels(ed.BufferToDisplayPos(at)); };
  const int h = ed.LineHeight(), right = ed.viewport()->width();
  std::vector<QRect> parts;
  if (b.Line == e.Line) {
    parts.push_back(QRect(pixel(b), QPoint(pixel(e).x() - 1, pixel(b).y() + h - 1)));
  } else {
    parts.push_back(QRect(pixel(b), QPoint(right, pixel(b).y() + h - 1)));
    QPoint endAt = pixel(e);
    parts.push_back(QRect(QPoint(ed.GutterExtent() + 2, endAt.y()), QPoint(endAt.x() - 1, endAt.y() + h - 1)));
    if (e.Line - b.Line > 1)
      parts.push_back(QRect(QPoint(ed.GutterExtent() + 2, pixel(b).y() + h), QPoint(right, endAt.y() - 1)));
  }
  for (const QRect& part : parts)
    if (part.intersects(clip)) p.fillRect(part, tint);
  // The current identifier's occurrences, filled.
  if (const TTokenVal* group = synchro_->CurrentGroup()) {
    QColor fill = ed.ToQColor(TokenFillColor);
    fill.setAlpha(96);
    for (const TTokenPos* o : group->Occurrences) {
      QRect r = TokenRect(*o);
      if (r.intersects(clip)) p.fillRect(r, fill);
    }
  }
  p.restore();
}

}  // namespace qb::ide::editor
