/*
 * Finds how many columns and rows stay empty on each side across a font's glyphs, and cuts a given
 * number of them from each glyph. Both jobs walk the code range, skip codes that have no glyph and
 * work through a TPixelGridModel instead of on the glyph data itself. The two are separate steps:
 * measuring changes nothing, and the caller passes the counts it wants to the trim functions.
 */
#include "fontlib/trimming.h"

#include <algorithm>

#include "fontlib/pixel_grid.h"

namespace glyphforge {

TMargins MeasureMargins(const TGLCDFont& font) {
  TPixelGridModel grid;
  grid.Name = "TMP_EDITOR1";
  const int32_t width = font.Width();
  const int32_t height = font.Height();
  TMargins m;
  // Left and Top start at the full size so that the first glyph can lower them; the two maxima
  // start at 0 and can only grow.
  m.Left = width;
  m.Top = height;
  int32_t maxRight = 0, maxBottom = 0;
  for (int32_t code = font.FirstChar; code <= font.LastChar; ++code) {
    const TCharClass* glyph = font.Glyph(code);
    if (!glyph) continue;
    grid.LoadFromChar(*glyph);
    m.Left = std::min(m.Left, grid.FirstUsedColumn());
    maxRight = std::max(maxRight, grid.LastUsedColumn());
    m.Top = std::min(m.Top, grid.FirstUsedRow());
    maxBottom = std::max(maxBottom, grid.LastUsedRow());
  }
  // Turns the last used index into a count of empty columns: with a width of 8 and 5 as the
  // highest used column, 8 - 1 - 5 = 2 columns are free.
  m.Right = width - 1 - maxRight;
  m.Bottom = height - 1 - maxBottom;
  return m;
}

namespace {

// The four trims differ only in the member function passed as cut. The same n goes to each glyph,
// which keeps their sizes equal. Codes without a glyph are skipped and not reported to progress.
void TrimEach(TGLCDFont& font, const char* gridName, void (TPixelGridModel::*cut)(int32_t), int32_t n,
              const TGLCDFont::TProgress& progress) {
  TPixelGridModel grid;
  grid.Name = gridName;
  for (int32_t code = font.FirstChar; code <= font.LastChar; ++code) {
    TCharClass* glyph = font.Glyph(code);
    if (!glyph) continue;
    grid.LoadFromChar(*glyph);
    (grid.*cut)(n);
    grid.SaveToChar(glyph);
    if (progress) progress(code);
  }
}

}  // namespace

void TrimLeftColumns(TGLCDFont& font, int32_t left, const TGLCDFont::TProgress& progress) {
  TrimEach(font, "TMP_EDITOR2", &TPixelGridModel::DeleteLeftColumns, left, progress);
}
void TrimRightColumns(TGLCDFont& font, int32_t right, const TGLCDFont::TProgress& progress) {
  TrimEach(font, "TMP_EDITOR3", &TPixelGridModel::DeleteRightColumns, right, progress);
}
void TrimBottomRows(TGLCDFont& font, int32_t bottom, const TGLCDFont::TProgress& progress) {
  TrimEach(font, "TMP_EDITOR4", &TPixelGridModel::DeleteBottomRows, bottom, progress);
}
void TrimTopRows(TGLCDFont& font, int32_t top, const TGLCDFont::TProgress& progress) {
  TrimEach(font, "TMP_EDITOR5", &TPixelGridModel::DeleteTopRows, top, progress);
}

}  // namespace glyphforge
