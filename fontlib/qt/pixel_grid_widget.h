// The painted pixel grid and the dot viewer of one glyph: thin Qt widgets
// over the headless models of the font library.
#pragma once

#include <QWidget>
#include <functional>

#include "fontlib/pixel_grid.h"

namespace glyphforge {

// The colour of a cell or control part as Qt draws it.
QColor ToQColor(TColor colour);

class TSingleCharViewer : public QWidget {
 public:
  explicit TSingleCharViewer(QWidget* parent = nullptr);

  TSingleCharViewerModel& Model() { return model; }
  // The picture the viewer paints, as an image of the control's size.
  QImage RenderImage();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ModelChanged();
  TSingleCharViewerModel model;
};

class TPixelGrid : public QWidget {
 public:
  explicit TPixelGrid(QWidget* parent = nullptr);

  TPixelGridModel& Model() { return model; }
  void SetCharViewer(TSingleCharViewer* viewer);
  TSingleCharViewer* CharViewer() const { return viewer; }

  std::function<void(TPixelGrid* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int aCol, int aRow)>
      OnCellMouseDown;
  std::function<void(TPixelGrid* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int aCol, int aRow)>
      OnCellMouseUp;
  std::function<void(TPixelGrid* sender, int aCol, int aRow)> OnCellClick;
  std::function<void(TPixelGrid* sender, Qt::KeyboardModifiers shift, int aCol, int aRow)> OnCellMouseMove;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void ModelChanged();
  TPixelGridModel model;
  TSingleCharViewer* viewer = nullptr;  // kept valid by the owner
  int downColumn = -1;
  int downRow = -1;
};

}  // namespace glyphforge
