// The glyph model: one glyph as a matrix of colour cells, and the glyphs of
// one font indexed by character code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontlib/font_render.h"

namespace glyphforge {

// 32-bit colour, low byte red, then green, then blue.
using TColor = uint32_t;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;

// One glyph: Width × Height cells, column by column (the cell of column x,
// row y is element y + x × Height). White is a clear pixel, any other
// colour a set pixel.
class TCharClass {
 public:
  TCharClass(int32_t code, int32_t width, int32_t height);

  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  int32_t Code = 0;  // -1 for work copies that stand for no character
  std::vector<TColor>& Cells() { return cells; }
  const std::vector<TColor>& Cells() const { return cells; }

  // Resize only when the value changes; existing values keep their linear
  // positions, new cells are 0.
  void SetWidth(int32_t n);
  void SetHeight(int32_t n);
  void Fill(TColor colour);
  TColor GetCellValue(int32_t column, int32_t row) const;
  void SetCellValue(int32_t column, int32_t row, TColor value);
  // Takes the cells from a monochrome bitmap (set bit white, clear bit
  // black); with takeSize the glyph takes the bitmap's size first.
  void LoadFromBitmap(const TMonoBitmap* bitmap, bool takeSize);

 private:
  int32_t width = 0;
  int32_t height = 0;
  std::vector<TColor> cells;
};

// The glyphs of one font. Only the entries of the rendered range hold a
// glyph; the others stay empty.
class TGLCDFont {
 public:
  static constexpr int CodeCount = 65536;
  // The largest display the font tables are made for, 800 x 480 pixels (and
  // 480 x 800 turned upright): a glyph cell that fits on neither is refused.
  static constexpr int32_t MaxDisplayWidth = 800;
  static constexpr int32_t MaxDisplayHeight = 480;
  // Progress hook, called after each character of both rendering passes.
  using TProgress = std::function<void(int32_t code)>;

  TGLCDFont(std::string name, int32_t size, TFontStyles style);

  std::string Name;
  int32_t Size;
  TFontStyles Style;
  int32_t FirstChar = 0;
  int32_t LastChar = -1;

  void ClearChars();
  int32_t CharCount() const { return LastChar - FirstChar + 1; }
  int32_t Width() const;
  int32_t Height() const;
  std::string SizeText() const;    // "11 x 13"
  std::string SizeSuffix() const;  // "11x13"
  // The entry of a code; nullptr when empty or outside 0..65535.
  TCharClass* Glyph(int32_t code) const;
  // Puts a glyph into the entry of a code (0..65535), replacing the former.
  void SetGlyph(int32_t code, std::unique_ptr<TCharClass> glyph);

  // Renders first..last of a face at a size in points with a style into
  // glyphs of one common size: the largest advance width of the range by
  // the font's line height. Last below first renders nothing. Raises
  // EGlyphForge for codes outside 0..65535, a bad size, a cell larger than
  // any display (a damaged font file can claim a line height of thousands
  // of pixels), or a table that would not fit in memory.
  void BuildChars(const std::string& faceName, int32_t size, TFontStyles style, int32_t first, int32_t last,
                  const TProgress& progress = {});

 private:
  std::array<std::unique_ptr<TCharClass>, CodeCount> chars;
};

}  // namespace glyphforge
