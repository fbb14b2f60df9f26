/*
 * Carries a text through a drag as mime data in two forms: its raw bytes under a private type, and
 * a converted string that other drop targets can read. StartTextDrag builds the object, hands it
 * with its cached picture to a QDrag, which owns it from then on, and blocks in exec. From works
 * by object cast, so it recognises a drag only where the TTextDragObject itself arrives.
 */
#include "ide/editor/page/text_drag.h"

#include <QDrag>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include "platform/qt/qt_text.h"

namespace qb::ide::editor {

TTextDragObject::TTextDragObject(const std::string& text) : FText(text) {
  setData(MimeType(), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  setText(platform::AnsiToQString(text));
}

const QString& TTextDragObject::MimeType() {
  static const QString type = QStringLiteral("application/x-qb-text-drag");
  return type;
}

const TTextDragObject* TTextDragObject::From(const QMimeData* data) {
  return qobject_cast<const TTextDragObject*>(data);
}

const QPixmap& TTextDragObject::GetDragImages() const {
  if (!FImage.isNull()) return FImage;
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  QFontMetrics metrics(font);
  QString text = platform::AnsiToQString(FText);
  QSize size(metrics.horizontalAdvance(text) + 10, metrics.height() + 10);
  QPixmap image(size);
  image.fill(Qt::transparent);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 0, size.height());
  gradient.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
  gradient.setColorAt(1, QColor(0xC0, 0xC0, 0xC0));
  p.fillRect(image.rect(), gradient);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(image.rect().adjusted(0, 0, -1, -1));
  p.setFont(font);
  p.setPen(QColor(0x00, 0x80, 0x00));
  // drawText takes the baseline, so the ascent is added to put the top of the text at 5.
  p.drawText(QPoint(5, 5 + metrics.ascent()), text);
  p.end();
  FImage = image;
  return FImage;
}

Qt::DropAction StartTextDrag(QWidget* source, const std::string& text) {
  auto* data = new TTextDragObject(text);
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  drag->setPixmap(data->GetDragImages());
  drag->setHotSpot(TTextDragObject::HotSpot());
  return drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace qb::ide::editor
