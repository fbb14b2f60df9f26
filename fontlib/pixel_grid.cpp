/*
 * Keeps one glyph as a grid of colours, finds its used extent, cuts columns or rows from its edges
 * and draws a dot preview. A glyph comes in through LoadFromChar, is measured and cut, and goes
 * out through SaveToChar. Cells lie column by column, and a cell counts as used when its colour
 * differs from backgroundColor. Changes to the grid end in Changed, which notifies the window and
 * then copies the cells to the attached viewer; heldOff silences it while a change of several
 * steps is under way.
 */
#include "fontlib/pixel_grid.h"

#include <algorithm>

#include "fontlib/messages.h"

namespace glyphforge {

TPixelGridModel::TPixelGridModel() : OnMessage(ReportMessage) {
  Reallocate();
  snapshots.assign(static_cast<size_t>(undoLimit) * cells.size(), backgroundColor);
}

// Wipes the grid to the background colour. The height is part of each cell's index, so old
// contents would not fit a new shape; a caller that wants to keep them must copy them first, as
// DeleteCells does.
void TPixelGridModel::Reallocate() {
  cells.assign(static_cast<size_t>(horizCellCount) * vertCellCount, backgroundColor);
}

void TPixelGridModel::Changed() {
  if (heldOff) return;
  if (OnChanged) OnChanged();
  UpdateViewer();
}

void TPixelGridModel::UpdateViewer() {
  if (!charViewer) return;
  SaveToChar(&charViewer->Glyph());
  charViewer->Changed();
}

void TPixelGridModel::SetHorizCellCount(int32_t n) {
  n = std::max(0, n);
  if (n == horizCellCount) return;
  horizCellCount = n;
  Reallocate();
  Changed();
}

void TPixelGridModel::SetVertCellCount(int32_t n) {
  n = std::max(0, n);
  if (n == vertCellCount) return;
  vertCellCount = n;
  Reallocate();
  Changed();
}

void TPixelGridModel::SetUndoLimit(int32_t n) {
  n = std::max(0, n);
  if (n == undoLimit) return;
  undoLimit = n;
  snapshots.assign(static_cast<size_t>(undoLimit) * cells.size(), backgroundColor);
}

void TPixelGridModel::SetCellWidth(int32_t n) {
  n = std::max(1, n);
  if (n == cellWidth) return;
  cellWidth = n;
  Changed();
}

// The early return on an equal value saves a repaint and a copy to the viewer.
#define GF_SETTER(Type, Name, field)           \
  void TPixelGridModel::Set##Name(Type v) {     \
    if (v == field) return;                     \
    field = v;                                  \
    Changed();                                  \
  }
GF_SETTER(bool, GridVisible, gridVisible)
GF_SETTER(TColor, GridColor, gridColor)
GF_SETTER(TColor, CellColor, cellColor)
GF_SETTER(TColor, BorderColor, borderColor)
GF_SETTER(bool, BorderVisible, borderVisible)
GF_SETTER(TColor, BackgroundColor, backgroundColor)
GF_SETTER(TPenStyle, GridDrawStyle, gridDrawStyle)
#undef GF_SETTER

void TPixelGridModel::SetCharViewer(TSingleCharViewerModel* viewer) {
  // A newly attached viewer gets the current cells at once; null detaches the old one. The viewer
  // is not owned and must outlive its attachment.
  if (viewer == charViewer) return;
  charViewer = viewer;
  UpdateViewer();
}

TColor TPixelGridModel::GetCellValue(int32_t column, int32_t row) const {
  if (column < 0 || column >= horizCellCount || row < 0 || row >= vertCellCount)
    throw EGlyphForge(Format("Index (Row:%d,Col:%d) out of bounds in call to TPixelGrid.GetCellValue", column, row));
  return cells[Index(column, row)];
}

void TPixelGridModel::SetCellValue(int32_t column, int32_t row, TColor colour) {
  if (column < 0 || column >= horizCellCount || row < 0 || row >= vertCellCount)
    throw EGlyphForge(Format("Index (Row:%d,Col:%d) out of bounds in call to TPixelGrid.SetCellValue", column, row));
  cells[Index(column, row)] = colour;
  // This runs for a single cell, so whole pictures are better loaded through BufferFromBuffer,
  // which notifies once.
  Changed();
}

int TPixelGridModel::IsCellSet(int32_t column, int32_t row) const {
  return GetCellValue(column, row) != backgroundColor ? 1 : 0;
}

void TPixelGridModel::ClearCells() {
  heldOff = true;
  std::fill(cells.begin(), cells.end(), backgroundColor);
  heldOff = false;
  Changed();
}

void TPixelGridModel::SetCellCounts(int32_t columns, int32_t rows) {
  horizCellCount = std::max(0, columns);
  vertCellCount = std::max(0, rows);
  Reallocate();
  Changed();
}

// Takes values column by column; a grid 8 wide and 16 high needs exactly 128. Empty input leaves
// the grid as it was, and negative sizes are refused before the casts could turn them into huge
// numbers.
void TPixelGridModel::BufferFromBuffer(const std::vector<TColor>& values, int32_t width, int32_t height) {
  if (values.empty()) return;
  if (width < 0 || height < 0 ||
      values.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw EGlyphForge("Invalid Buffer Size in call to function TPixelGrid.BufferFromBuffer");
  // SetCellCounts would otherwise announce the blank grid before the values are copied in.
  heldOff = true;
  SetCellCounts(width, height);
  std::copy(values.begin(), values.end(), cells.begin());
  heldOff = false;
  Changed();
}

void TPixelGridModel::LoadFromChar(const TCharClass& glyph) {
  BufferFromBuffer(glyph.Cells(), glyph.Width(), glyph.Height());
}

void TPixelGridModel::SaveToChar(TCharClass* glyph) const {
  if (!glyph) throw EGlyphForge("Cannot save to nil char in TPixelGrid.SaveToChar");
  // The glyph takes on the grid's size first, because the copy below needs room for all the cells.
  glyph->SetWidth(horizCellCount);
  glyph->SetHeight(vertCellCount);
  glyph->Fill(backgroundColor);
  std::copy(cells.begin(), cells.end(), glyph->Cells().begin());
}

// On a blank grid this gives the last column while LastUsedColumn gives 0, so for 8 columns the
// answers are 7 and 0. First above last thus marks a blank grid, except when it is a single column
// wide.
int32_t TPixelGridModel::FirstUsedColumn() const {
  for (int32_t c = 0; c < horizCellCount; ++c)
    for (int32_t r = 0; r < vertCellCount; ++r)
      if (cells[Index(c, r)] != backgroundColor) return c;
  return horizCellCount - 1;
}

int32_t TPixelGridModel::LastUsedColumn() const {
  for (int32_t c = horizCellCount - 1; c >= 0; --c)
    for (int32_t r = 0; r < vertCellCount; ++r)
      if (cells[Index(c, r)] != backgroundColor) return c;
  return 0;
}

// The row pair works the same way. With used rows 2 to 5 of 8, the answers leave 2 empty rows at
// the top and 8 - 1 - 5 = 2 at the bottom.
int32_t TPixelGridModel::FirstUsedRow() const {
  for (int32_t r = 0; r < vertCellCount; ++r)
    for (int32_t c = 0; c < horizCellCount; ++c)
      if (cells[Index(c, r)] != backgroundColor) return r;
  return vertCellCount - 1;
}

int32_t TPixelGridModel::LastUsedRow() const {
  for (int32_t r = vertCellCount - 1; r >= 0; --r)
    for (int32_t c = 0; c < horizCellCount; ++c)
      if (cells[Index(c, r)] != backgroundColor) return r;
  return 0;
}

// Cutting from the start shifts the reading position, cutting from the end just drops the tail. Of
// 8 columns with n = 2, a cut at the left puts old column 2 into new column 0; a cut at the right
// keeps columns 0 to 5.
void TPixelGridModel::DeleteCells(int32_t n, bool columns, bool fromStart) {
  const int32_t count = columns ? horizCellCount : vertCellCount;
  // At least one column or row has to remain, so n equal to the count is refused too; the grid
  // stays unchanged.
  if (n >= count) {
    if (OnMessage) OnMessage(columns ? "Cannot delete more columns" : "Cannot delete more lines");
    return;
  }
  if (n < 0) return;  // nothing to delete
  TCharClass work(-1, 1, 1);
  SaveToChar(&work);
  heldOff = true;
  if (columns)
    horizCellCount -= n;
  else
    vertCellCount -= n;
  Reallocate();
  const int32_t dc = columns && fromStart ? n : 0;
  const int32_t dr = !columns && fromStart ? n : 0;
  // The copy still has the old height, so Index cannot be used on it. After cutting 2 of 8 top
  // rows, new cell 6 (column 1, row 0) reads old cell 2 + 1 * 8 = 10.
  const int32_t workHeight = work.Height();
  for (int32_t c = 0; c < horizCellCount; ++c)
    for (int32_t r = 0; r < vertCellCount; ++r)
      cells[Index(c, r)] = work.Cells()[static_cast<size_t>(r + dr) + static_cast<size_t>(c + dc) * workHeight];
  heldOff = false;
  Changed();
}

void TPixelGridModel::DeleteLeftColumns(int32_t n) { DeleteCells(n, true, true); }
void TPixelGridModel::DeleteRightColumns(int32_t n) { DeleteCells(n, true, false); }
void TPixelGridModel::DeleteTopRows(int32_t n) { DeleteCells(n, false, true); }
void TPixelGridModel::DeleteBottomRows(int32_t n) { DeleteCells(n, false, false); }

// Replaces the preset size of 10 by the one that fits the 1 by 1 glyph: 3 + 2 - 1 = 4 pixels.
TSingleCharViewerModel::TSingleCharViewerModel() { AdjustSize(); }

#define GF_VSETTER(Type, Name, field)              \
  void TSingleCharViewerModel::Set##Name(Type v) { \
    if (v == field) return;                        \
    field = v;                                     \
    Changed();                                     \
  }
GF_VSETTER(int32_t, BorderWidth, borderWidth)
GF_VSETTER(int32_t, Padding, padding)
GF_VSETTER(int32_t, DotSize, dotSize)
GF_VSETTER(TColor, BorderColor, borderColor)
GF_VSETTER(bool, BorderVisible, borderVisible)
GF_VSETTER(TColor, ActiveDotColor, activeDotColor)
GF_VSETTER(TColor, InactiveDotColor, inactiveDotColor)
GF_VSETTER(TColor, BackGroundColor, backGroundColor)
#undef GF_VSETTER

void TSingleCharViewerModel::Changed() {
  if (OnChanged) OnChanged();
}

// The final -1 drops the gap after the last dot. Eight columns with dots of 2 and a border of 1
// take 8 * 3 + 2 - 1 = 25 pixels: 16 for dots, 7 for gaps, 2 for the border.
void TSingleCharViewerModel::AdjustSize() {
  width = glyph.Width() * (dotSize + 1) + 2 * borderWidth + 2 * padding - 1;
  height = glyph.Height() * (dotSize + 1) + 2 * borderWidth + 2 * padding - 1;
}

std::vector<TColor> TSingleCharViewerModel::Render() {
  AdjustSize();
  // An empty glyph without border and padding comes out as -1, hence the clamp.
  const int32_t w = std::max(0, width), h = std::max(0, height);
  std::vector<TColor> image(static_cast<size_t>(w) * h, backGroundColor);
  // Clipping to the image keeps a border wider than the picture from writing outside it.
  auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, TColor c) {  // x1, y1 exclusive
    for (int32_t y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int32_t x = std::max(0, x0); x < std::min(w, x1); ++x) image[static_cast<size_t>(y) * w + x] = c;
  };
  const int32_t origin = borderWidth + padding;
  for (int32_t c = 0; c < glyph.Width(); ++c)
    for (int32_t r = 0; r < glyph.Height(); ++r) {
      // The test is against white in the glyph itself; the viewer's own colours just choose what
      // is painted.
      const TColor colour = glyph.GetCellValue(c, r) == clWhite ? inactiveDotColor : activeDotColor;
      const int32_t x = origin + c * (dotSize + 1), y = origin + r * (dotSize + 1);
      fill(x, y, x + dotSize, y + dotSize, colour);
    }
  // Drawn last, as one-pixel rings from the outside in. AdjustSize reserves this room even when
  // the border is hidden.
  if (borderVisible)
    for (int32_t i = 0; i < borderWidth; ++i) {
      fill(i, i, w - i, i + 1, borderColor);
      fill(i, h - i - 1, w - i, h - i, borderColor);
      fill(i, i, i + 1, h - i, borderColor);
      fill(w - i - 1, i, w - i, h - i, borderColor);
    }
  return image;
}

}  // namespace glyphforge
