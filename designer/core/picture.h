// Pictures as the designer converts them: our own BMP reader (every stored
// bit depth with its palette, bottom-up and top-down rows) and JPEG
// decoding through libjpeg-turbo, plus the header readers that tell a
// picture file's size without decoding it.
//
// Colours are the designer's 32-bit colour values: red in the low byte,
// then green, then blue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::designer {

// A decoded picture. Pixels hold colour values row by row from the top,
// left to right.
struct TBitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  // Bits per pixel as the file stores them (1, 4, 8, 16, 24, 32); 0 for no
  // picture.
  int BitCount = 0;
  // The colour table of 1-, 4- and 8-bit pictures, in file order.
  std::vector<uint32_t> Palette;
  std::vector<uint32_t> Pixels;

  uint32_t Pixel(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * size_t(Width) + size_t(x)]; }
};

// A picture file: the bytes it holds and the decoded bitmap.
struct TPicture {
  std::string FileBytes;
  TBitmap Bitmap;
};

// The largest picture the readers decode (pixels); larger ones are refused.
inline constexpr int64_t kMaxPicturePixels = int64_t(1) << 24;
// The most read of a picture file: the largest picture at 32 bits a pixel
// with room for its headers.
inline constexpr uint64_t kMaxPictureFileBytes = uint64_t(kMaxPicturePixels) * 4 + (uint64_t(1) << 20);

// Decodes BMP bytes (core, 40-byte and later headers; uncompressed or bit
// fields). False, with `error` saying why, for anything else or for a
// damaged file; `bitmap` is then empty.
bool DecodeBmp(std::string_view bytes, TBitmap& bitmap, std::string* error = nullptr);
// Decodes JPEG bytes into a 24-bit bitmap. False, with `error`, for a
// damaged file.
bool DecodeJpeg(std::string_view bytes, TBitmap& bitmap, std::string* error = nullptr);
// Reads a ".bmp", ".jpg" or ".jpeg" file (extension in any case). False,
// with `error` naming the file, when it cannot be read or decoded.
bool LoadPictureFile(const std::string& fileName, TPicture& picture, std::string* error = nullptr);

// Width and height from a picture file's headers, by its extension (".BMP",
// ".JPG", ".JPEG" in any case); false and 0 x 0 for any other extension or
// a file that cannot be read or is not a picture of that kind.
// `readError` (when given) says why a file that could not be read was not
// (missing, no regular file, too large), naming the file; it stays empty
// for a file that was read but holds no such picture.
bool GetImageFileSize(const std::string& fileName, int32_t& width, int32_t& height,
                      std::string* readError = nullptr);
// The BMP file header and the start of the information header ("BM", a
// known header size, a known bit count; width and height as stored, a
// negative height marking a top-down picture) from a picture's bytes, with
// the bit count and (with `withPalette`) the colour table of 1-, 4- and
// 8-bit files (colour values, at most 2, 16 or 256 entries), still without
// the pixels. False, all cleared, when the headers are none of those or the
// colour table is cut short.
struct TBmpHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  int BitCount = 0;
  std::vector<uint32_t> Palette;
};
bool ReadBmpHeaderBytes(std::string_view bytes, TBmpHeader& header, bool withPalette = true);
// The first start-of-frame marker (baseline, extended or progressive) of a
// JPEG picture's bytes, found by walking its segments.
bool ReadJpegSizeBytes(std::string_view bytes, int32_t& width, int32_t& height);

}  // namespace qb::designer
