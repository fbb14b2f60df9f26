// The graphic-LCD bitmap generator's core: Windows bitmaps read and written,
// the byte arrays of KS0108 pages, T6963C rows and the 84 x 48 Nokia-type
// display, and the source texts for the three compilers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::ide::tools {

// A picture as read from a bitmap file: colours 0xRRGGBB, top row first.
struct TBitmapPicture {
  int Width = 0, Height = 0;
  int BitsPerPixel = 0;
  std::vector<uint32_t> Rgb;
  uint32_t Pixel(int x, int y) const { return Rgb[size_t(y) * size_t(Width) + size_t(x)]; }
};

// Reads an uncompressed bitmap of 1, 4, 8, 24 or 32 bits per pixel; false
// (with `error`) for anything else or a damaged file.
bool LoadBitmapFile(const std::string& path, TBitmapPicture& picture, std::string& error);
// A monochrome bitmap has one bit per pixel.
inline bool IsMonochrome(const TBitmapPicture& picture) { return picture.BitsPerPixel == 1; }
// Writes a 1-bit bitmap, black (index 0) and white (index 1): a pixel is
// black when `dark(x, y)`.
template <class F>
std::string MonoBitmapBytes(int width, int height, F dark);
bool SaveMonoBitmap(const std::string& path, int width, int height, const std::vector<uint8_t>& dark);

// One byte per pixel, one row per picture line: 1 = set.
using TPixelMatrix = std::vector<std::vector<uint8_t>>;
// 1 where the picture's colour is 0 (black).
TPixelMatrix DarkPixels(const TBitmapPicture& picture);

// Rows of bytes, each written as one text line.
using TByteRows = std::vector<std::vector<uint8_t>>;
// Pages of 8 pixel rows, top first; bit k is row 8p + k; each page holds one
// byte per column. Inverted counts the unset pixels; rows below the picture
// give 0 bits either way.
TByteRows Ks0108Bytes(const TPixelMatrix& pixels, bool invert);
// One row per picture line; byte j holds columns jF .. jF+F-1 (F = 8 or 6),
// the leftmost in bit F-1. Columns beyond the picture give 0 bits.
TByteRows T6963Bytes(const TPixelMatrix& pixels, int fontWidth, bool invert);

// The picture's file name without folder and extension, with only 0-9, A-Z,
// a-z and "_" kept.
std::string PictureIdentifier(const std::string& path);
std::string FileNameOf(const std::string& path);

enum class TGlcdLanguage { C, Pascal, Basic };

// The text of a KS0108 or T6963 file (lines ended by CR LF): `name` is the
// picture file's name, `model` e.g. "KS0108 128x64" or "T6963C 240x64".
std::string GlcdFileText(TGlcdLanguage language, const std::string& name, const std::string& model,
                         const std::string& identifier, const TByteRows& rows);

// The Nokia-type display: 6 pages of 84 columns, bit k of byte
// page * 84 + column is pixel row page * 8 + k.
class TNokiaPicture {
 public:
  static constexpr int kWidth = 84, kHeight = 48, kBytes = 504;
  enum TDrawMode { dmXor = 0, dmDraw = 1, dmClear = 2 };

  bool Pixel(int x, int y) const { return (FBytes[size_t(y / 8 * kWidth + x)] >> (y % 8)) & 1; }
  void SetPixel(int x, int y, bool on);
  void Apply(int x, int y, TDrawMode mode);
  void Clear() { FBytes.assign(kBytes, 0); }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }
  // Takes the picture over the fixed area: a pixel is set when its colour is
  // not pure white; pixels beyond a smaller picture are unset.
  void Take(const TBitmapPicture& picture);

  // The dimension edits' limits.
  static bool ValidDimensions(int width, int height) {
    return width >= 1 && width <= kWidth && height >= 1 && height <= kHeight;
  }
  // The file text for `width` x `height` (within the limits): the pages
  // that hold the height, each page's line broken after every 12th value.
  std::string FileText(TGlcdLanguage language, const std::string& name, int width, int height) const;

 private:
  std::vector<uint8_t> FBytes = std::vector<uint8_t>(kBytes, 0);
};

// Puts the sample pictures into `folder` (created when missing), each only
// where it is missing.
void SeedSamplePictures(const std::string& folder);

// The name the Nokia page gives a loaded picture: every "." and blank as "_".
std::string NokiaPictureName(const std::string& path);

template <class F>
std::string MonoBitmapBytes(int width, int height, F dark) {
  const uint32_t stride = ((uint32_t(width) + 31) / 32) * 4;
  const uint32_t dataSize = stride * uint32_t(height);
  const uint32_t offset = 14 + 40 + 8;
  std::string out;
  auto u16 = [&out](uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out += "BM";
  u32(offset + dataSize);
  u32(0);
  u32(offset);
  u32(40);
  u32(uint32_t(width));
  u32(uint32_t(height));
  u16(1);
  u16(1);
  u32(0);
  u32(dataSize);
  u32(2835);
  u32(2835);
  u32(2);
  u32(0);
  u32(0x000000);
  u32(0xFFFFFF);
  for (int y = height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x)
      if (!dark(x, y)) row[size_t(x / 8)] = char(uint8_t(row[size_t(x / 8)]) | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

}  // namespace qb::ide::tools
