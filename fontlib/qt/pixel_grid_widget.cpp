/*
 * Puts the grid and the dot preview on screen as Qt widgets. Each one hooks its model's OnChanged,
 * so a change of the model resizes the widget and requests a repaint, and painting then reads the
 * model afresh. The grid also turns mouse positions into cell coordinates and hands them to its
 * callbacks.
 */
#include "fontlib/qt/pixel_grid_widget.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

namespace glyphforge {

// Red sits in the lowest byte and blue in the third, so 8388608 (0x800000) becomes a blue of 128.
QColor ToQColor(TColor colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

TSingleCharViewer::TSingleCharViewer(QWidget* parent) : QWidget(parent) {
  model.OnChanged = [this] { ModelChanged(); };
  ModelChanged();
}

void TSingleCharViewer::ModelChanged() {
  // The glyph may have changed its size, and Width and Height return stored values until this call
  // refreshes them.
  model.AdjustSize();
  setFixedSize(std::max(0, model.Width()), std::max(0, model.Height()));
  update();
}

QImage TSingleCharViewer::RenderImage() {
  // Render has to come first: it recomputes the size that the image is then created with.
  const std::vector<TColor> pixels = model.Render();
  QImage image(std::max(0, model.Width()), std::max(0, model.Height()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixelColor(x, y, ToQColor(pixels[static_cast<size_t>(y) * image.width() + x]));
  return image;
}

void TSingleCharViewer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, RenderImage());
}

TPixelGrid::TPixelGrid(QWidget* parent) : QWidget(parent) {
  model.OnChanged = [this] { ModelChanged(); };
  model.OnMessage = [this](const std::string& message) {
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(message), QMessageBox::Ok);
  };
  // Without tracking, Qt sends move events just while a button is held down.
  setMouseTracking(true);
  ModelChanged();
}

void TPixelGrid::ModelChanged() {
  setFixedSize(model.ControlWidth(), model.ControlHeight());
  update();
}

void TPixelGrid::SetCharViewer(TSingleCharViewer* v) {
  viewer = v;
  model.SetCharViewer(v ? &v->Model() : nullptr);
}

void TPixelGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int cw = model.CellWidth();
  const int w = model.ControlWidth(), h = model.ControlHeight();
  painter.fillRect(0, 0, w, h, ToQColor(model.BackgroundColor()));
  // Cells go first so that grid lines and border lie on top. At a cell width of 20, column 2
  // covers x from 40 to 59.
  for (int c = 0; c < model.HorizCellCount(); ++c)
    for (int r = 0; r < model.VertCellCount(); ++r)
      painter.fillRect(c * cw, r * cw, cw, cw, ToQColor(model.GetCellValue(c, r)));
  if (model.GridVisible()) {
    // Indexed by TPenStyle, so the order must match that enum.
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    painter.setPen(QPen(ToQColor(model.GridColor()), 0, styles[static_cast<int>(model.GridDrawStyle())]));
    // Starting at 1 draws inner lines alone, 7 for 8 columns; the outer edge is left to the
    // border.
    for (int k = 1; k < model.HorizCellCount(); ++k) painter.drawLine(k * cw, 0, k * cw, h - 1);
    for (int k = 1; k < model.VertCellCount(); ++k) painter.drawLine(0, k * cw, w - 1, k * cw);
  }
  if (model.BorderVisible()) {
    painter.setPen(QPen(ToQColor(model.BorderColor()), 0));
    painter.setBrush(Qt::NoBrush);
    // Qt's outline reaches one pixel past the given size, so the -1 keeps the right and bottom
    // lines inside the widget.
    painter.drawRect(0, 0, w - 1, h - 1);
  }
}

void TPixelGrid::mousePressEvent(QMouseEvent* event) {
  const int cw = model.CellWidth();
  const int col = event->position().toPoint().x() / cw, row = event->position().toPoint().y() / cw;
  if (OnCellMouseDown) OnCellMouseDown(this, event->button(), event->modifiers(), col, row);
  downColumn = col;
  downRow = row;
  QWidget::mousePressEvent(event);
}

void TPixelGrid::mouseReleaseEvent(QMouseEvent* event) {
  const int cw = model.CellWidth();
  const int col = event->position().toPoint().x() / cw, row = event->position().toPoint().y() / cw;
  if (OnCellMouseUp) OnCellMouseUp(this, event->button(), event->modifiers(), col, row);
  // A click needs press and release on the same cell, so checking the pressed cell covers both.
  // The mouse-up callback has already run by then.
  const bool valid = downColumn >= 0 && downColumn < model.HorizCellCount() && downRow >= 0 &&
                     downRow < model.VertCellCount();
  if (col == downColumn && row == downRow && valid && OnCellClick) OnCellClick(this, col, row);
  // Clearing the column is enough to make the check fail until the next press.
  downColumn = -1;
  QWidget::mouseReleaseEvent(event);
}

void TPixelGrid::mouseMoveEvent(QMouseEvent* event) {
  const int cw = model.CellWidth();
  const int col = event->position().toPoint().x() / cw, row = event->position().toPoint().y() / cw;
  if (OnCellMouseMove) OnCellMouseMove(this, event->modifiers(), col, row);
  QWidget::mouseMoveEvent(event);
}

}  // namespace glyphforge
