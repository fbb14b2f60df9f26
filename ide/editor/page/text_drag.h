// The drag of a text from the IDE's trees (the library manager drags a
// node's caption): the text and the drag image an editor page shows while
// the text is over it.
#pragma once

#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <string>

class QWidget;

namespace qb::ide::editor {

class TTextDragObject : public QMimeData {
  Q_OBJECT
 public:
  explicit TTextDragObject(const std::string& text);

  // The in-process type that marks such a drag.
  static const QString& MimeType();
  // The drag object of a drop, or nil for any other data.
  static const TTextDragObject* From(const QMimeData* data);

  const std::string& Text() const { return FText; }
  // Built on first request: the text plus 10 pixels each way, a gradient
  // from white to silver framed in gray, the text at (5, 5) in green
  // "Tahoma" 8.
  const QPixmap& GetDragImages() const;
  // The image stands 20 pixels right of and below the pointer.
  static QPoint HotSpot() { return {-20, -20}; }

 private:
  std::string FText;
  mutable QPixmap FImage;
};

// Starts such a drag from a widget (modal until the drop or cancel).
Qt::DropAction StartTextDrag(QWidget* source, const std::string& text);

}  // namespace qb::ide::editor
