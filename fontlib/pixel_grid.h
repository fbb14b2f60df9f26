// The pixel grid without a window: cells of one glyph, their used extent,
// deletion of columns and rows, and loading and saving of glyphs. The
// painted grid and the dot viewer of the Qt target sit on these models.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fontlib/char_classes.h"

namespace glyphforge {

class TSingleCharViewerModel;

// Pen styles of the grid lines (the order of the platform's pen styles).
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

class TPixelGridModel {
 public:
  TPixelGridModel();

  std::string Name;

  int32_t HorizCellCount() const { return horizCellCount; }
  void SetHorizCellCount(int32_t n);
  int32_t VertCellCount() const { return vertCellCount; }
  void SetVertCellCount(int32_t n);
  int32_t UndoLimit() const { return undoLimit; }
  void SetUndoLimit(int32_t n);
  int32_t CellWidth() const { return cellWidth; }
  void SetCellWidth(int32_t n);
  bool GridVisible() const { return gridVisible; }
  void SetGridVisible(bool v);
  TColor GridColor() const { return gridColor; }
  void SetGridColor(TColor c);
  TColor CellColor() const { return cellColor; }
  void SetCellColor(TColor c);
  TColor BorderColor() const { return borderColor; }
  void SetBorderColor(TColor c);
  bool BorderVisible() const { return borderVisible; }
  void SetBorderVisible(bool v);
  TColor BackgroundColor() const { return backgroundColor; }
  void SetBackgroundColor(TColor c);
  TPenStyle GridDrawStyle() const { return gridDrawStyle; }
  void SetGridDrawStyle(TPenStyle s);
  TSingleCharViewerModel* CharViewer() const { return charViewer; }
  void SetCharViewer(TSingleCharViewerModel* viewer);

  // Control size in pixels.
  int32_t ControlWidth() const { return horizCellCount * cellWidth; }
  int32_t ControlHeight() const { return vertCellCount * cellWidth; }

  TColor GetCellValue(int32_t column, int32_t row) const;
  void SetCellValue(int32_t column, int32_t row, TColor colour);
  int IsCellSet(int32_t column, int32_t row) const;
  void ClearCells();
  void SetCellCounts(int32_t columns, int32_t rows);
  void BufferFromBuffer(const std::vector<TColor>& values, int32_t width, int32_t height);
  void LoadFromChar(const TCharClass& glyph);
  void SaveToChar(TCharClass* glyph) const;
  const std::vector<TColor>& Cells() const { return cells; }

  int32_t FirstUsedColumn() const;
  int32_t LastUsedColumn() const;
  int32_t FirstUsedRow() const;
  int32_t LastUsedRow() const;

  void DeleteLeftColumns(int32_t n);
  void DeleteRightColumns(int32_t n);
  void DeleteTopRows(int32_t n);
  void DeleteBottomRows(int32_t n);

  // Repaint request of a window showing the grid (skipped while painting is
  // held off); the viewer is updated with it.
  std::function<void()> OnChanged;
  // Error box of a window; the library's default passes the text to the
  // host's report procedure.
  std::function<void(const std::string&)> OnMessage;

  // Copies the cells into the viewer's glyph and lets the viewer repaint.
  void UpdateViewer();

 private:
  void Reallocate();
  void Changed();
  void DeleteCells(int32_t n, bool columns, bool fromStart);
  size_t Index(int32_t column, int32_t row) const {
    return static_cast<size_t>(row) + static_cast<size_t>(column) * vertCellCount;
  }

  int32_t horizCellCount = 8;
  int32_t vertCellCount = 8;
  int32_t undoLimit = 10;
  int32_t cellWidth = 20;
  bool gridVisible = true;
  TColor gridColor = 8421504;
  TColor cellColor = 8388608;
  TColor borderColor = 0;
  bool borderVisible = true;
  TColor backgroundColor = 16777215;
  TPenStyle gridDrawStyle = TPenStyle::psSolid;
  TSingleCharViewerModel* charViewer = nullptr;  // not owned
  std::vector<TColor> cells;
  std::vector<TColor> snapshots;  // UndoLimit × cell count, kept for an editor
  bool heldOff = false;
};

// The dot preview of one glyph: each cell a DotSize square, one pixel
// apart, inside a border and padding.
class TSingleCharViewerModel {
 public:
  TSingleCharViewerModel();

  int32_t BorderWidth() const { return borderWidth; }
  void SetBorderWidth(int32_t v);
  int32_t Padding() const { return padding; }
  void SetPadding(int32_t v);
  int32_t DotSize() const { return dotSize; }
  void SetDotSize(int32_t v);
  TColor BorderColor() const { return borderColor; }
  void SetBorderColor(TColor c);
  bool BorderVisible() const { return borderVisible; }
  void SetBorderVisible(bool v);
  TColor ActiveDotColor() const { return activeDotColor; }
  void SetActiveDotColor(TColor c);
  TColor InactiveDotColor() const { return inactiveDotColor; }
  void SetInactiveDotColor(TColor c);
  TColor BackGroundColor() const { return backGroundColor; }
  void SetBackGroundColor(TColor c);

  TCharClass& Glyph() { return glyph; }
  const TCharClass& Glyph() const { return glyph; }

  // Computes the control size from the glyph size.
  void AdjustSize();
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  // The picture of the control, Width × Height colours row by row from the
  // top left. Frames are drawn when BorderVisible is set.
  std::vector<TColor> Render();

  std::function<void()> OnChanged;
  void Changed();

 private:
  int32_t borderWidth = 1;
  int32_t padding = 0;
  int32_t dotSize = 2;
  TColor borderColor = 0;
  bool borderVisible = true;
  TColor activeDotColor = 0;
  TColor inactiveDotColor = 16777215;
  TColor backGroundColor = 16777215;
  TCharClass glyph{0, 1, 1};
  int32_t width = 10;
  int32_t height = 10;
};

}  // namespace glyphforge
