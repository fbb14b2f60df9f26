/*
 * Stores glyphs as matrices of colour cells and renders a range of a font's characters into them.
 * BuildChars measures the whole range first, checks the common cell size, then draws one character
 * after another into a shared monochrome bitmap, which LoadFromBitmap copies into a glyph of its
 * own. The size queries read the glyph of FirstChar, so they give real numbers only while that
 * entry is filled.
 */
#include "fontlib/char_classes.h"

#include <algorithm>

#include "fontlib/messages.h"

namespace glyphforge {

// Both sizes start at 0, so SetWidth allocates nothing yet and SetHeight creates the cells. They
// hold 0, which is clBlack: a new glyph is all set pixels until it is filled or loaded.
TCharClass::TCharClass(int32_t code, int32_t width, int32_t height) {
  SetWidth(width);
  SetHeight(height);
  Code = code;
}

void TCharClass::SetWidth(int32_t n) {
  n = std::max(0, n);
  if (n == width) return;
  width = n;
  cells.resize(static_cast<size_t>(width) * height, 0);
}

void TCharClass::SetHeight(int32_t n) {
  n = std::max(0, n);
  if (n == height) return;
  height = n;
  // The height is the stride, so old values move in the picture: going from 2 x 2 to height 3,
  // element 2 changes from column 1, row 0 to column 0, row 2.
  cells.resize(static_cast<size_t>(width) * height, 0);
}

void TCharClass::Fill(TColor colour) { std::fill(cells.begin(), cells.end(), colour); }

TColor TCharClass::GetCellValue(int32_t column, int32_t row) const {
  if (column < 0 || column >= width || row < 0 || row >= height)
    throw EGlyphForge(Format("Index (Row:%d,Col:%d) out of bounds in call to TCharClass.GetCellValue", column, row));
  return cells[static_cast<size_t>(row) + static_cast<size_t>(column) * height];
}

void TCharClass::SetCellValue(int32_t column, int32_t row, TColor value) {
  if (column < 0 || column >= width || row < 0 || row >= height)
    throw EGlyphForge(Format("Index (Row:%d,Col:%d) out of bounds in call to TCharClass.SetCellValue", column, row));
  cells[static_cast<size_t>(row) + static_cast<size_t>(column) * height] = value;
}

void TCharClass::LoadFromBitmap(const TMonoBitmap* bitmap, bool takeSize) {
  if (!bitmap) return;
  Fill(clWhite);
  if (takeSize) {
    SetWidth(bitmap->Width);
    SetHeight(bitmap->Height);
    // Cells added by the resize hold 0, which is black, so the matrix has to be whitened again.
    Fill(clWhite);
  }
  // Only the common area is copied. A larger bitmap is cut off at the right and bottom, and a
  // larger glyph keeps white there.
  const int rows = std::min(height, bitmap->Height);
  const int cols = std::min(width, bitmap->Width);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      cells[static_cast<size_t>(y) + static_cast<size_t>(x) * height] = bitmap->IsInk(x, y) ? clBlack : clWhite;
}

TGLCDFont::TGLCDFont(std::string name, int32_t size, TFontStyles style)
    : Name(std::move(name)), Size(size), Style(style) {}

void TGLCDFont::ClearChars() {
  for (auto& c : chars) c.reset();
}

TCharClass* TGLCDFont::Glyph(int32_t code) const {
  if (code < 0 || code >= CodeCount) return nullptr;
  return chars[static_cast<size_t>(code)].get();
}

void TGLCDFont::SetGlyph(int32_t code, std::unique_ptr<TCharClass> glyph) {
  if (code < 0 || code >= CodeCount)
    throw EGlyphForge(Format("Character code %d outside 0..65535 in call to TGLCDFont.SetGlyph", code));
  chars[static_cast<size_t>(code)] = std::move(glyph);
}

// The first glyph speaks for the whole font, because BuildChars gives all glyphs one size; -1
// means that its entry is empty.
int32_t TGLCDFont::Width() const {
  const TCharClass* g = Glyph(FirstChar);
  return g ? g->Width() : -1;
}

int32_t TGLCDFont::Height() const {
  const TCharClass* g = Glyph(FirstChar);
  return g ? g->Height() : -1;
}

std::string TGLCDFont::SizeText() const { return std::to_string(Width()) + " x " + std::to_string(Height()); }

std::string TGLCDFont::SizeSuffix() const { return std::to_string(Width()) + "x" + std::to_string(Height()); }

void TGLCDFont::BuildChars(const std::string& faceName, int32_t size, TFontStyles style, int32_t first,
                           int32_t last, const TProgress& progress) {
  if (first <= last && (first < 0 || last >= CodeCount))
    throw EGlyphForge(Format("Character range %d..%d outside 0..65535 in call to TGLCDFont.BuildChars", first, last));
  // The range is set and the old glyphs are dropped before any rendering, so a later exception
  // leaves the new range with missing glyphs.
  FirstChar = first;
  LastChar = last;
  ClearChars();
  if (last < first) return;

  TFontRenderer renderer(faceName, size, style);
  int maxWidth = 0;
  int maxHeight = 0;
  for (int32_t code = first; code <= last; ++code) {
    const TTextExtent e = renderer.TextExtent(static_cast<uint16_t>(code));
    maxWidth = std::max(maxWidth, e.Width);
    maxHeight = std::max(maxHeight, e.Height);
    if (progress) progress(code);
  }
  // The cell must fit one orientation as a whole: 400 x 700 passes upright, while 500 x 500 fits
  // neither way because 500 exceeds 480.
  const bool fits = (maxWidth <= MaxDisplayWidth && maxHeight <= MaxDisplayHeight) ||
                    (maxWidth <= MaxDisplayHeight && maxHeight <= MaxDisplayWidth);
  if (!fits)
    throw EGlyphForge(Format("Character cell of %d x %d pixels of font \"%s\" at %d points is larger than any "
                             "display (%d x %d) in call to TGLCDFont.BuildChars",
                             maxWidth, maxHeight, faceName.c_str(), size, MaxDisplayWidth, MaxDisplayHeight));
  // Every glyph is a full colour matrix; refuse a table that would take
  // more than 1 GiB of cells rather than fail halfway.
  const long long cells = static_cast<long long>(maxWidth) * maxHeight * (last - first + 1);
  // A cell takes four bytes, so 2^28 cells are 1 GiB.
  if (cells > (1LL << 28))
    throw EGlyphForge(Format("Font too large: %d characters of %d x %d pixels in call to TGLCDFont.BuildChars",
                             last - first + 1, maxWidth, maxHeight));

  // One bitmap serves all characters, so it is whitened before each drawing; otherwise the ink of
  // earlier characters would remain.
  TMonoBitmap bitmap;
  bitmap.SetSize(maxWidth, maxHeight);
  for (int32_t code = first; code <= last; ++code) {
    bitmap.FillWhite();
    renderer.Draw(bitmap, static_cast<uint16_t>(code));
    auto glyph = std::make_unique<TCharClass>(code, maxWidth, maxHeight);
    glyph->LoadFromBitmap(&bitmap, true);
    chars[static_cast<size_t>(code)] = std::move(glyph);
    if (progress) progress(code);
  }
}

}  // namespace glyphforge
