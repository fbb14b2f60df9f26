// Rendering of single characters with fontconfig and FreeType, monochrome,
// at 96 dots per inch (12 points are 16 pixels).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glyphforge {

// Font style set, encoded as the exports' style bits.
using TFontStyles = uint32_t;
constexpr TFontStyles fsItalic = 1;
constexpr TFontStyles fsBold = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// Point sizes the renderer accepts.
constexpr int MinFontSize = 1;
constexpr int MaxFontSize = 1638;

// Pixel height of the em square for a size in points, rounded to nearest.
int PointsToPixels(int points);

// A 1-bit-per-pixel bitmap, rows top down, each row Pitch bytes, the
// leftmost pixel in bit 7 of the first byte. A set bit is white (clear), a
// clear bit black (ink).
struct TMonoBitmap {
  int Width = 0;
  int Height = 0;
  int Pitch = 0;
  std::vector<uint8_t> Bits;

  void SetSize(int width, int height);
  void FillWhite();
  bool IsInk(int x, int y) const { return !(Bits[y * Pitch + x / 8] & (0x80 >> (x % 8))); }
  void SetInk(int x, int y) { Bits[y * Pitch + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8))); }
};

struct TTextExtent {
  int Width = 0;
  int Height = 0;
};

// Family name of the installed face fontconfig picks for a face name (8-bit
// text) and style: the face itself, or the face a desktop substitutes.
std::string MatchFace(const std::string& faceName, TFontStyles style);

// One face at one size and style, ready to measure and draw characters.
// Used on the thread that created it (faces are shared per thread).
class TFontRenderer {
 public:
  // Raises EGlyphForge for a size outside MinFontSize..MaxFontSize or a face
  // that cannot be opened at that size.
  TFontRenderer(const std::string& faceName, int sizePoints, TFontStyles style);
  ~TFontRenderer();
  TFontRenderer(const TFontRenderer&) = delete;
  TFontRenderer& operator=(const TFontRenderer&) = delete;

  // The text extent of one UTF-16 code unit: its advance width and the
  // font's line height (ascent plus descent).
  TTextExtent TextExtent(uint16_t code);
  // Draws one code unit with its top-left corner at (0, 0), the baseline at
  // the ascent, in black on the bitmap; ink beyond the bitmap is cut off.
  void Draw(TMonoBitmap& bitmap, uint16_t code);

  int Ascent() const;
  int Descent() const;
  const std::string& MatchedFamily() const;
  // The style name of the face file used ("Bold Oblique"); synthesised
  // bold and slant are not part of it.
  const std::string& MatchedStyle() const;
  bool SynthesisedBold() const;
  bool SynthesisedSlant() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl;
};

}  // namespace glyphforge
