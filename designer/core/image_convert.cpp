/*
 * Turns designer colours, picture files and bitmaps into the text of BASIC constants. A colour
 * value holds red in its low byte; the conversions pass it through ResolveColor first, which swaps
 * a system colour number for a fixed RGB value, and then pack the channels. BitmapToPixelArray
 * settles the bit depth and palette, turns pixels into palette indices or RGB565 words, and hands
 * them to WriteEntries as numbers to print. The two array routines append to the caller's list and
 * leave it untouched when there is no active board, while the colour conversions also work without
 * one.
 */
#include "designer/core/image_convert.h"

#include <array>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"

namespace qb::designer {

namespace {

struct TRgb {
  uint8_t Red, Green, Blue;
};

// The system colours of the designer's generated code, fixed so that the
// output does not depend on the desktop: the classic Windows scheme.
constexpr std::array<TRgb, 31> kSystemColors = {{
    {0xC8, 0xC8, 0xC8},  // 0 scroll bar
    {0x00, 0x00, 0x00},  // 1 background
    {0x99, 0xB4, 0xD1},  // 2 active caption
    {0xBF, 0xCD, 0xDB},  // 3 inactive caption
    {0xF0, 0xF0, 0xF0},  // 4 menu
    {0xFF, 0xFF, 0xFF},  // 5 window
    {0x64, 0x64, 0x64},  // 6 window frame
    {0x00, 0x00, 0x00},  // 7 menu text
    {0x00, 0x00, 0x00},  // 8 window text
    {0x00, 0x00, 0x00},  // 9 caption text
    {0xB4, 0xB4, 0xB4},  // 10 active border
    {0xF4, 0xF7, 0xFC},  // 11 inactive border
    {0xAB, 0xAB, 0xAB},  // 12 application work space
    {0x33, 0x99, 0xFF},  // 13 highlight
    {0xFF, 0xFF, 0xFF},  // 14 highlight text
    {0xF0, 0xF0, 0xF0},  // 15 button face
    {0xA0, 0xA0, 0xA0},  // 16 button shadow
    {0x6D, 0x6D, 0x6D},  // 17 grey text
    {0x00, 0x00, 0x00},  // 18 button text
    {0x43, 0x4E, 0x54},  // 19 inactive caption text
    {0xFF, 0xFF, 0xFF},  // 20 button highlight
    {0x69, 0x69, 0x69},  // 21 3D dark shadow
    {0xE3, 0xE3, 0xE3},  // 22 3D light
    {0x00, 0x00, 0x00},  // 23 info text
    {0xFF, 0xFF, 0xE1},  // 24 info background
    {0x00, 0x00, 0x00},  // 25 (none)
    {0x00, 0x66, 0xCC},  // 26 hot light
    {0xB9, 0xD1, 0xEA},  // 27 gradient active caption
    {0xD7, 0xE4, 0xF2},  // 28 gradient inactive caption
    {0x33, 0x99, 0xFF},  // 29 menu highlight
    {0xF0, 0xF0, 0xF0},  // 30 menu bar
}};

const TBoard* ActiveBoard() {
  if (ActiveDesignerProject == nullptr) return nullptr;
  return ActiveDesignerProject->Board();
}

bool FarArrays(const TBoard& board) { return board.Architecture == _arDsPIC || board.Architecture == _arAVR; }

// Masks to the low byte, so a 16-bit number is written with two calls: 0x0110 gives 0x10, and
// shifted right by 8 it gives 0x01.
std::string Hex2(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

// "0xHH" of every byte value.
const std::array<std::array<char, 4>, 256>& HexTable() {
  // Built once, on the first call. The four characters have no terminating zero, so users must
  // append them with an explicit length of 4.
  static const auto table = [] {
    std::array<std::array<char, 4>, 256> t{};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < 256; ++i) t[i] = {'0', 'x', kDigits[i >> 4], kDigits[i & 15]};
    return t;
  }();
  return table;
}

// Data entries on lines of `perLine` ("0xHH," per byte, or "0xLL,0xHH," per
// 16-bit word), the last line written even when it is empty and the final
// entry without its comma.
void WriteEntries(const std::vector<uint16_t>& values, bool words, size_t perLine, TStringList& lines) {
  // Without this return the comma search below would strip the comma of a line the caller had
  // written earlier.
  if (values.empty()) return;
  const auto& hex = HexTable();
  std::string line;
  size_t onLine = 0;
  for (const uint16_t value : values) {
    // Low byte first: the word 0xF800 becomes 0x00,0xF8.
    line.append(hex[value & 0xFF].data(), 4);
    line += ',';
    if (words) {
      line.append(hex[value >> 8].data(), 4);
      line += ',';
    }
    if (++onLine == perLine) {
      lines.push_back(std::move(line));
      line.clear();
      onLine = 0;
    }
  }
  // With 50 bytes at 25 a line this adds an empty third line, so the loop below walks back to the
  // last line with text before it removes the comma.
  lines.push_back(std::move(line));
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->empty()) {
      if (it->back() == ',') it->pop_back();
      break;
    }
}

}  // namespace

uint32_t SystemColorValue(uint32_t index) {
  if (index >= kSystemColors.size()) return 0;
  const TRgb& c = kSystemColors[index];
  return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16;
}

// A result has its top byte clear, so resolving it again changes nothing; CheckBitmapPalette
// passes on a colour that is already resolved. 0xFF00000F picks entry 15 and gives 0xF0F0F0.
uint32_t ResolveColor(uint32_t color) {
  if ((color & 0x80000000u) != 0) return SystemColorValue(color & 0xFF);
  return color & 0xFFFFFF;
}

uint32_t ColorToRGB888(uint32_t color) {
  const uint32_t c = ResolveColor(color);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// For 0xD1B499 the channels shrink to 19, 45 and 26, which pack to 0x9DBA. The low bits are cut
// off, not rounded, so near colours can share one value.
uint32_t ColorToRGB565(uint32_t color) {
  const uint32_t c = ResolveColor(color);
  const uint32_t red = c & 0xFF, green = c >> 8 & 0xFF, blue = c >> 16 & 0xFF;
  return (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3);
}

uint32_t ColorToDisplayColor(uint32_t color, bool force565) {
  const TBoard* board = ActiveBoard();
  if (!force565 && board != nullptr) {
    const int type = board->GetControllerType();
    if (type == _ctFT812 || type == _ctFT813) return ColorToRGB888(color);
  }
  return ColorToRGB565(color);
}

// Adds the digits as if the text had five of them, then divides by ten for each missing place:
// "42" sums to 42000 and three divisions give 42. Characters after the fifth are ignored, and a
// sum above 65535 keeps its low 16 bits.
uint16_t ParseDecimal5(std::string_view text) {
  static constexpr int kWeights[5] = {10000, 1000, 100, 10, 1};
  int32_t sum = 0;
  const size_t used = std::min<size_t>(text.size(), 5);
  for (size_t i = 0; i < used; ++i)
    if (text[i] != ' ') sum += kWeights[i] * (static_cast<unsigned char>(text[i]) - 48);
  for (size_t missing = used; missing < 5; ++missing) sum /= 10;
  return static_cast<uint16_t>(sum);
}

void GraphicStreamToArray(const TPicture* picture, std::string_view name, TStringList* lines) {
  const TBoard* board = ActiveBoard();
  if (picture == nullptr || lines == nullptr || board == nullptr) return;
  const std::string& bytes = picture->FileBytes;
  TStringList data;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    line += Hex2(static_cast<unsigned char>(bytes[i])) + ", ";
    if ((i + 1) % 16 == 0) {
      data.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) data.push_back(line);
  // Drops the two characters of the final ", "; a file without bytes has no data line, hence the
  // test.
  if (!data.empty()) data.back().resize(data.back().size() - 2);
  lines->push_back("const " + std::string(name) + " as byte[" + std::to_string(bytes.size()) + "] = (");
  lines->insert(lines->end(), data.begin(), data.end());
  lines->push_back(FarArrays(*board) ? ") code far" : ") code");
  lines->push_back("");
}

// Grey entries listed before the first coloured one stay in the list when the result is true.
// BitmapToPixelArray can ignore them because its 16-bit layout writes no palette.
bool CheckBitmapPalette(const TBitmap& bitmap, TStringList* palette, int& bitCount, bool addEntries) {
  if (bitCount != 1 && bitCount != 4 && bitCount != 8) return false;
  if (bitmap.Palette.empty()) return false;
  const size_t count = std::min<size_t>(bitmap.Palette.size(), 256);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = ResolveColor(bitmap.Palette[i]);
    const uint32_t red = c & 0xFF, green = c >> 8 & 0xFF, blue = c >> 16 & 0xFF;
    if (IsFT8xxController() && !(red == green && green == blue)) {
      bitCount = 16;
      return true;
    }
    // Forced to RGB565 so that the text has at most five digits and fits ParseDecimal5.
    if (addEntries && palette != nullptr) palette->push_back(std::to_string(ColorToDisplayColor(c, true)));
  }
  return false;
}

int64_t BitmapToPixelArray(const TBitmap* bitmap, std::string_view name, TStringList* lines) {
  const TBoard* board = ActiveBoard();
  if (bitmap == nullptr || lines == nullptr || board == nullptr) return 0;
  const int64_t width = bitmap->Width, height = bitmap->Height;
  int bitCount = bitmap->BitCount;
  const bool ft8xx = IsFT8xxController();

  // The palette as decimal texts of display colours, and the index of each
  // colour value in it (the first entry of that value).
  TStringList palette;
  if (ft8xx) {
    CheckBitmapPalette(*bitmap, &palette, bitCount, true);
  } else {
    // Zero for deeper bitmaps, so the scan below does not run and the palette stays empty.
    const size_t limit = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    // Column by column, each new display colour once, until the palette is
    // full.
    const int type = board->GetControllerType();
    const bool rgb888 = type == _ctFT812 || type == _ctFT813;
    std::unordered_set<uint32_t> seen;
    // The scan order fixes the palette's numbering, and with it the indices written for the
    // pixels.
    for (int64_t x = 0; x < width && palette.size() < limit; ++x)
      for (int64_t y = 0; y < height && palette.size() < limit; ++y) {
        const uint32_t pixel = bitmap->Pixels[size_t(y * width + x)];
        const uint32_t colour = rgb888 ? ColorToRGB888(pixel) : ColorToRGB565(pixel);
        if (seen.insert(colour).second) palette.push_back(std::to_string(colour));
      }
  }
  std::unordered_map<uint32_t, uint32_t> indexOf;
  std::vector<uint16_t> entries;
  for (size_t i = 0; i < palette.size(); ++i) {
    entries.push_back(ParseDecimal5(palette[i]));
    // emplace keeps the first index when two palette entries shrink to one value, as the greys
    // 0x000000 and 0x010101 both do to 0.
    indexOf.emplace(uint32_t(std::stoul(palette[i])), uint32_t(i));
  }
  // A palette entry the picture does not fill is 0.
  const auto entry = [&](size_t i) -> uint32_t { return i < entries.size() ? entries[i] : 0; };

  std::string kind;
  size_t paletteSize = 0;
  int64_t length = 0;
  // Rows start on a byte boundary, so widths round up: 9 pixels take 2 bytes at 1 bit and 5 bytes
  // at 4 bits.
  const int64_t bytesPerRow1 = (width + 7) / 8, bytesPerRow4 = (width + 1) / 2;
  // Each length is 6 header bytes, 2 bytes a palette entry and the pixels: 6 + 2 * 2 = 10, 6 + 16
  // * 2 = 38 and 6 + 256 * 2 = 518. The default case leaves before anything reaches the caller's
  // list.
  switch (bitCount) {
    case 1:
      kind = "0x01", paletteSize = 2, length = bytesPerRow1 * height + 10;
      break;
    case 4:
      kind = ft8xx ? "0x02" : "0x04", paletteSize = 16, length = bytesPerRow4 * height + 38;
      break;
    case 8:
      kind = ft8xx ? "0x03" : "0x08", paletteSize = 256, length = width * height + 518;
      break;
    case 16:
    case 24:
    case 32:
      kind = ft8xx ? "0x07" : "0x10", length = 2 * width * height + 6;
      break;
    default:
      return 0;
  }

  int64_t dropped = 0;
  std::vector<uint16_t> data;
  data.reserve(size_t(std::max<int64_t>(length, 0)));
  const auto pixel565 = [&](int64_t x, int64_t y) {
    return ColorToRGB565(bitmap->Pixels[size_t(y * width + x)]);
  };
  if (bitCount == 1 || bitCount == 4) {
    const int bits = bitCount;
    for (int64_t y = 0; y < height; ++y) {
      uint32_t byte = 0;
      int filled = 0;
      for (int64_t x = 0; x < width; ++x) {
        const uint32_t value = pixel565(x, y);
        int found = -1;
        if (bits == 1) {
          if (value == entry(0))
            found = 0;
          else if (value == entry(1))
            found = 1;
        } else {
          for (size_t k = 0; k < 16 && k < entries.size(); ++k)
            if (value == entries[k]) {
              found = int(k);
              break;
            }
        }
        // A dropped pixel takes no bits, so the later pixels of its row move up into its place.
        if (found < 0) {
          ++dropped;
        } else {
          // The first pixel ends up in the highest bits: 4-bit indices 3 and 10 give 0x3A.
          byte = byte << bits | uint32_t(found);
          filled += bits;
          if (filled == 8) {
            data.push_back(uint16_t(byte));
            byte = 0;
            filled = 0;
          }
        }
        // Stands outside the match test so that a row whose last pixel was dropped still writes
        // its started byte. The bits move to the top: a lone 4-bit index 3 gives 0x30.
        if (x == width - 1 && filled > 0) {
          data.push_back(uint16_t((byte << (8 - filled)) & 0xFF));
          byte = 0;
          filled = 0;
        }
      }
    }
  } else if (bitCount == 8) {
    // The index of each RGB565 value in the palette (the first entry of that
    // value), or -1: one look-up a pixel.
    std::vector<int16_t> index(0x10000, -1);
    for (const auto& [value, at] : indexOf)
      if (value < index.size()) index[value] = int16_t(at);
    for (int64_t y = 0; y < height; ++y)
      for (int64_t x = 0; x < width; ++x) {
        const int16_t found = index[pixel565(x, y)];
        if (found < 0)
          ++dropped;
        else
          data.push_back(uint16_t(found));
      }
  } else {
    for (int64_t y = 0; y < height; ++y)
      for (int64_t x = 0; x < width; ++x) data.push_back(uint16_t(pixel565(x, y)));
  }

  TStringList out;
  out.push_back("const " + std::string(name) + " as byte[" + std::to_string(length) + "] = (");
  out.push_back("0x00," + kind + ",");
  // Height comes before width, both low byte first: 272 is written as 0x10,0x01.
  out.push_back(Hex2(uint32_t(height)) + "," + Hex2(uint32_t(height) >> 8) + ",");
  out.push_back(Hex2(uint32_t(width)) + "," + Hex2(uint32_t(width) >> 8) + ",");
  for (size_t i = 0; i < paletteSize; ++i) out.push_back(Hex2(entry(i)) + "," + Hex2(entry(i) >> 8) + ",");
  if (data.empty()) {
    // An empty picture: the header (and palette) end the array.
    if (out.back().back() == ',') out.back().pop_back();
  } else {
    WriteEntries(data, bitCount > 8, bitCount <= 8 ? 25 : 8, out);
  }
  out.push_back(FarArrays(*board) ? ") code far" : ") code ");
  out.push_back("");
  lines->insert(lines->end(), out.begin(), out.end());
  return dropped;
}

}  // namespace qb::designer
