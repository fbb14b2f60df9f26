/*
 * Turns bitmap files into pixel data and pixel data into source text for graphic displays.
 * LoadBitmapFile decodes a file into rows of 0xRRGGBB values, DarkPixels reduces those to a 0/1
 * matrix, and Ks0108Bytes or T6963Bytes packs the matrix into bytes. GlcdFileText then prints such
 * byte rows as a C, Pascal or Basic array. The Nokia picture takes a shorter path: it keeps its
 * pixels packed in FBytes, which drawing, import and FileText share.
 */
#include "ide/debugger-tools/core/glcd_bitmap.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/paths.h"

namespace qb::ide::tools {

namespace {

constexpr const char* kInvalid = "Bitmap image is not valid";
constexpr int64_t kMostPixels = 16 * 1024 * 1024;

// Little-endian reads. The uint8_t casts keep bytes of 0x80 and above from being sign-extended.
// Neither helper checks bounds, so callers test the size first.
uint32_t U16(const std::string& b, size_t at) { return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8; }
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

}  // namespace

// Checks the headers, then the palette, then the room for pixel data, and decodes only after that.
// On failure it returns false with a text in error and leaves picture untouched; on success error
// is empty.
bool LoadBitmapFile(const std::string& path, TBitmapPicture& picture, std::string& error) {
  std::string b;
  if (!platform::ReadFileBytes(path, b)) {
    error = "Cannot open file \"" + path + "\".";
    return false;
  }
  // Set in advance so that each plain "return false" below already carries the message.
  error = kInvalid;
  // 26 bytes is the 14-byte file header plus the smallest information header of 12, so the reads
  // in the 12-byte branch stay inside the buffer.
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t offset = U32(b, 10), header = U32(b, 14);
  int64_t width, height;
  uint32_t bpp, compression = 0, colours = 0, paletteEntry = 4;
  if (header == 12) {
    width = U16(b, 18);
    height = int16_t(U16(b, 20));
    bpp = U16(b, 24);
    // Palette entries take three bytes with the 12-byte header and four with the larger ones.
    paletteEntry = 3;
  } else if (header >= 40 && b.size() >= 14 + size_t(header)) {
    width = int32_t(U32(b, 18));
    height = int32_t(U32(b, 22));
    bpp = U16(b, 28);
    compression = U32(b, 30);
    colours = U32(b, 46);
  } else {
    return false;
  }
  // A negative height marks rows stored from the top down; otherwise the bottom row comes first.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  // Both factors come from at most 32-bit fields, so the 64-bit product cannot overflow before it
  // is compared.
  if (width <= 0 || height <= 0 || width * height > kMostPixels) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  if (!(compression == 0 || (compression == 3 && bpp == 32))) return false;
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const uint32_t most = 1u << bpp;
    // A count of 0 means a full table, for example 16 colours at 4 bits per pixel. Larger counts
    // are cut to what an index can address.
    if (colours == 0 || colours > most) colours = most;
    const size_t at = 14 + header;
    if (at + size_t(colours) * paletteEntry > b.size()) return false;
    for (uint32_t i = 0; i < colours; ++i) {
      const size_t e = at + i * paletteEntry;
      palette.push_back(uint32_t(uint8_t(b[e + 2])) << 16 | uint32_t(uint8_t(b[e + 1])) << 8 | uint8_t(b[e]));
    }
  }
  // File rows are padded to a multiple of four bytes: 10 pixels at 1 bit give (10 + 31) / 32 = 1
  // word, so 4 bytes.
  const size_t stride = size_t((width * bpp + 31) / 32) * 4;
  // The offset is compared first because the unsigned subtraction would wrap. Dividing by the
  // stride, which is at least 4 here, avoids a multiplication that could overflow.
  if (offset > b.size() || (b.size() - offset) / stride < size_t(height)) return false;
  TBitmapPicture read;
  read.Width = int(width);
  read.Height = int(height);
  read.BitsPerPixel = int(bpp);
  read.Rgb.resize(size_t(width * height));
  for (int64_t y = 0; y < height; ++y) {
    // The result always runs from the top: in a bottom-up file of height 48, y = 0 reads stored
    // row 47.
    const size_t row = offset + size_t(topDown ? y : height - 1 - y) * stride;
    for (int64_t x = 0; x < width; ++x) {
      uint32_t colour;
      if (bpp <= 8) {
        const size_t bit = size_t(x) * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 3 gives bit 12, so
        // byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
        const uint32_t index = (uint8_t(b[row + bit / 8]) >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // A file may declare fewer colours than its pixel depth allows, so an index can still lie
        // past the table.
        if (index >= palette.size()) return false;
        colour = palette[index];
      } else {
        const size_t at = row + size_t(x) * (bpp / 8);
        colour = uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 1])) << 8 | uint8_t(b[at]);
      }
      read.Rgb[size_t(y * width + x)] = colour;
    }
  }
  picture = std::move(read);
  error.clear();
  return true;
}

// dark holds width * height entries row by row from the top; any nonzero entry is a dark pixel.
bool SaveMonoBitmap(const std::string& path, int width, int height, const std::vector<uint8_t>& dark) {
  return platform::WriteFileReplacing(
      path, MonoBitmapBytes(width, height, [&](int x, int y) { return dark[size_t(y) * size_t(width) + size_t(x)] != 0; }));
}

// Only pure black counts as dark; every other colour, however deep, becomes 0.
TPixelMatrix DarkPixels(const TBitmapPicture& picture) {
  TPixelMatrix m(size_t(picture.Height), std::vector<uint8_t>(size_t(picture.Width), 0));
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) m[size_t(y)][size_t(x)] = picture.Pixel(x, y) == 0 ? 1 : 0;
  return m;
}

// Each page byte covers eight rows of one column, with the top row in bit 0. At height 10 there
// are two pages, and the second fills only bits 0 and 1; the bits below the picture stay 0 even
// when inverted. All rows must be as long as the first.
TByteRows Ks0108Bytes(const TPixelMatrix& pixels, bool invert) {
  TByteRows pages;
  if (pixels.empty()) return pages;
  const size_t h = pixels.size(), w = pixels[0].size();
  for (size_t p = 0; p < (h + 7) / 8; ++p) {
    std::vector<uint8_t> page(w, 0);
    for (size_t c = 0; c < w; ++c)
      for (size_t k = 0; k < 8 && 8 * p + k < h; ++k)
        if ((pixels[8 * p + k][c] != 0) != invert) page[c] |= uint8_t(1u << k);
    pages.push_back(std::move(page));
  }
  return pages;
}

// Packs each row into bytes of fontWidth pixels, leftmost pixel in the highest used bit. With
// fontWidth 6 and 8 pixels, pixel 0 goes to bit 5 of byte 0 and pixel 6 to bit 5 of byte 1.
// fontWidth must be from 1 to 8; padding bits stay 0 even when inverted.
TByteRows T6963Bytes(const TPixelMatrix& pixels, int fontWidth, bool invert) {
  TByteRows rows;
  const size_t f = size_t(fontWidth);
  for (const auto& line : pixels) {
    std::vector<uint8_t> row((line.size() + f - 1) / f, 0);
    for (size_t j = 0; j < row.size(); ++j)
      for (size_t i = 0; i < f && j * f + i < line.size(); ++i)
        if ((line[j * f + i] != 0) != invert) row[j] |= uint8_t(1u << (f - 1 - i));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops the folder, the last extension and everything but ASCII letters, digits and underscores:
// "my pic-1.bmp" becomes "mypic1".
std::string PictureIdentifier(const std::string& path) {
  std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  std::string id;
  for (char ch : name)
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_') id += ch;
  return id;
}

// Unlike PictureIdentifier this keeps the extension: "my pic.bmp" becomes "my_pic_bmp".
std::string NokiaPictureName(const std::string& path) {
  std::string name = FileNameOf(path);
  for (char& ch : name)
    if (ch == '.' || ch == ' ') ch = '_';
  return name;
}

namespace {

constexpr const char* kEol = "\r\n";

std::string Value(uint8_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%3u", unsigned(v));
  return text;
}

std::string Comment(TGlcdLanguage language) { return language == TGlcdLanguage::Basic ? "' " : "// "; }

// cType is used for C alone and must end in a space, since the name follows it directly.
std::string Declaration(TGlcdLanguage language, const std::string& cType, const std::string& name, size_t count) {
  const std::string n = std::to_string(count);
  switch (language) {
    case TGlcdLanguage::C:
      return cType + name + "[" + n + "] = {";
    case TGlcdLanguage::Pascal:
      return "const " + name + " : array[" + n + "] of byte = (";
    case TGlcdLanguage::Basic:
      break;
  }
  return "const " + name + " as byte[" + n + "] = (";
}

std::string Closing(TGlcdLanguage language) {
  return language == TGlcdLanguage::C ? "};" : language == TGlcdLanguage::Pascal ? ");" : ")";
}

std::string Dashes(TGlcdLanguage language) {
  return Comment(language) + "------------------------------------------------------  ";
}

}  // namespace

std::string GlcdFileText(TGlcdLanguage language, const std::string& name, const std::string& model,
                         const std::string& identifier, const TByteRows& rows) {
  // The total is needed before the first value, both for the declared array size and to leave out
  // the comma after the last value.
  size_t count = 0;
  for (const auto& row : rows) count += row.size();
  std::string t = Dashes(language) + kEol;
  t += Comment(language) + "GLCD Picture name: " + name + "            " + kEol;
  t += Comment(language) + "GLCD Model: " + model + "            " + kEol;
  t += Dashes(language) + kEol + kEol;
  t += Declaration(language, "const code char ", identifier, count) + kEol;
  size_t written = 0;
  for (const auto& row : rows) {
    for (uint8_t v : row) {
      t += Value(v);
      if (++written < count) t += ", ";
    }
    t += kEol;
  }
  t += Closing(language) + kEol + kEol;
  return t;
}

// The byte index is page times kWidth plus column: x = 5, y = 10 changes bit 2 of byte kWidth + 5.
// Coordinates are not checked, so callers must stay inside the display.
void TNokiaPicture::SetPixel(int x, int y, bool on) {
  uint8_t& b = FBytes[size_t(y / 8 * kWidth + x)];
  const uint8_t bit = uint8_t(1u << (y % 8));
  b = on ? uint8_t(b | bit) : uint8_t(b & ~bit);
}

// dmXor flips the pixel, dmDraw sets it, and any other mode clears it.
void TNokiaPicture::Apply(int x, int y, TDrawMode mode) {
  SetPixel(x, y, mode == dmXor ? !Pixel(x, y) : mode == dmDraw);
}

// Larger pictures are cropped at the right and bottom. Clearing first matters for smaller ones, as
// the loops touch only the overlap. Every colour but pure white turns a pixel on, a wider test
// than the one in DarkPixels.
void TNokiaPicture::Take(const TBitmapPicture& picture) {
  Clear();
  for (int y = 0; y < kHeight && y < picture.Height; ++y)
    for (int x = 0; x < kWidth && x < picture.Width; ++x) SetPixel(x, y, picture.Pixel(x, y) != 0xFFFFFF);
}

std::string TNokiaPicture::FileText(TGlcdLanguage language, const std::string& name, int width,
                                    int height) const {
  // A height that is not a multiple of 8 ends in a partial page: it is
  // written whole, its rows below the height as 0 bits, and the count
  // declared is the count written.
  const size_t pages = (size_t(height) + 7) / 8, count = size_t(width) * pages;
  // Keeps the low bits of the last page: height 20 gives three pages and 20 % 8 = 4, so the mask
  // is 0x0F.
  const uint8_t lastMask = height % 8 == 0 ? 0xFF : uint8_t((1u << (height % 8)) - 1);
  std::string t = Dashes(language) + kEol;
  t += Comment(language) + "Picture name: " + name + "            " + kEol;
  t += Comment(language) + "GLCD Model: Nokia3310 Like            " + kEol;
  t += Dashes(language) + kEol + kEol;
  t += Declaration(language, "unsigned char const ", name, count) + kEol;
  for (size_t p = 0; p < pages; ++p) {
    for (size_t c = 0; c < size_t(width); ++c) {
      // The step between pages stays kWidth even when a narrower width is written, so width and
      // height must not exceed the display.
      t += Value(p + 1 < pages ? FBytes[p * kWidth + c] : uint8_t(FBytes[p * kWidth + c] & lastMask));
      if (p + 1 < pages || c + 1 < size_t(width)) t += ", ";
      // A page's line is broken after every 12th value; its own end breaks
      // the last piece.
      if ((c + 1) % 12 == 0 && c + 1 < size_t(width)) t += kEol;
    }
    t += kEol;
  }
  t += Closing(language) + kEol;
  return t;
}

void SeedSamplePictures(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct TSample {
    const char* Name;
    int Width, Height;
    bool (*Dark)(int x, int y);
  };
  static const TSample samples[] = {
      // Rings around the middle of a 128 x 64 screen.
      {"rings_128x64.bmp", 128, 64,
       [](int x, int y) { return int(std::hypot(x - 63.5, y - 31.5)) % 8 < 3; }},
      // A framed chequer board for the 84 x 48 display.
      {"chequer_84x48.bmp", 84, 48,
       [](int x, int y) { return x == 0 || y == 0 || x == 83 || y == 47 || ((x / 6 + y / 6) % 2 == 0); }},
      // A sine wave over a base line for a 240 x 64 screen.
      {"wave_240x64.bmp", 240, 64,
       [](int x, int y) { return y == 63 || std::abs(y - int(31.5 - 28 * std::sin(x * 0.0785))) < 2; }},
  };
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (const TSample& s : samples) {
    const std::string path = dir + s.Name;
    // Samples already present are left alone, so a user's changes to them survive another call.
    if (!std::filesystem::exists(path, ec)) platform::WriteFileReplacing(path, MonoBitmapBytes(s.Width, s.Height, s.Dark));
  }
}

}  // namespace qb::ide::tools
