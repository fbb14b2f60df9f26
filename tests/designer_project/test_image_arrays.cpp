// Colours and pictures as constants of the generated modules. The expected
// arrays are worked out here from the image format (type, height and width
// little-endian, 16-bit palette entries, packed pixels), not taken from the
// converter.
#include <gtest/gtest.h>

#include <cstdio>

#include "designer/core/image_convert.h"
#include "tests/designer_project/project_fixture.h"

namespace qb::designer::test {
namespace test_image_arrays {
namespace {

// An active designer project whose board has the display controller and
// architecture given.
struct TActiveBoard {
  TActiveBoard(const char* controller, TArhitecture architecture) {
    project.Board()->Controller = controller;
    project.Board()->Architecture = architecture;
    ActiveDesignerProject = &project;
  }
  ~TActiveBoard() { ActiveDesignerProject = nullptr; }
  TProjectPNRA project;
};

std::string Hex(uint32_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte & 0xFF);
  return text;
}
std::string Word(uint32_t value) { return Hex(value) + "," + Hex(value >> 8) + ","; }

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

TBitmap MakeBitmap(int bits, int32_t width, int32_t height, std::vector<uint32_t> pixels,
                   std::vector<uint32_t> palette = {}) {
  TBitmap bitmap;
  bitmap.BitCount = bits;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Pixels = std::move(pixels);
  bitmap.Palette = std::move(palette);
  return bitmap;
}

TEST(DesignerImageArrays, DisplayColours) {
  {
    TActiveBoard board("ILI9341_8bit", _arAVR);
    EXPECT_EQ(ColorToDisplayColor(kRed, false), 0xF800u);
    EXPECT_EQ(ColorToDisplayColor(kGreen, false), 0x07E0u);
    EXPECT_EQ(ColorToDisplayColor(kBlue, false), 0x001Fu);
    EXPECT_EQ(ColorToDisplayColor(0x808080, false), (0x80u >> 3) << 11 | (0x80u >> 2) << 5 | (0x80u >> 3));
    EXPECT_EQ(ColorToDisplayColor(0xFF000005, false), 0xFFFFu);  // the window colour: white
    EXPECT_EQ(ColorToDisplayColor(0xFF000008, false), 0x0000u);  // the window text colour: black
  }
  for (const char* ft : {"FT812", "FT813"}) {
    TActiveBoard board(ft, _arAVR);
    EXPECT_EQ(ColorToDisplayColor(kRed, false), 0xFF0000u) << ft;
    EXPECT_EQ(ColorToDisplayColor(0x563412, false), 0x123456u) << ft;
    EXPECT_EQ(ColorToDisplayColor(kRed, true), 0xF800u) << ft;
  }
  {
    TActiveBoard board("FT800", _arAVR);  // not a 24-bit controller
    EXPECT_EQ(ColorToDisplayColor(kRed, false), 0xF800u);
  }
  EXPECT_EQ(ColorToRGB888(0x563412), 0x123456u);
  EXPECT_EQ(ColorToDisplayColor(kRed, false), 0xF800u);  // no project
}

TEST(DesignerImageArrays, OneBitTenByTwoOnAnAvrBoard) {
  TActiveBoard board("ILI9341_8bit", _arAVR);
  // Row 0: B W B W W B B B W W; row 1: W W W W W W W W W B.
  const std::vector<int> rows[2] = {{0, 1, 0, 1, 1, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}};
  std::vector<uint32_t> pixels;
  for (const auto& row : rows)
    for (const int white : row) pixels.push_back(white ? kWhite : kBlack);
  const TBitmap bitmap = MakeBitmap(1, 10, 2, pixels, {kBlack, kWhite});
  TStringList lines;
  EXPECT_EQ(BitmapToPixelArray(&bitmap, "logo", &lines), 0);

  // Palette: the colours in the order met walking column by column: black
  // (pixel 0,0) then white. Pixels: one bit each, black 0 and white 1, the
  // first pixel in the top bit, each row padded to whole bytes.
  std::vector<std::string> data;
  for (const auto& row : rows) {
    uint32_t byte = 0;
    int bits = 0;
    for (const int white : row) {
      byte = byte << 1 | uint32_t(white);
      if (++bits == 8) data.push_back(Hex(byte)), byte = 0, bits = 0;
    }
    if (bits > 0) data.push_back(Hex(byte << (8 - bits)));
  }
  ASSERT_EQ(data.size(), 4u);
  const std::string dataLine = data[0] + "," + data[1] + "," + data[2] + "," + data[3];
  const TStringList expected = {"const logo as byte[" + std::to_string(10 + 4) + "] = (",
                                "0x00,0x01,",
                                "0x02,0x00,",
                                "0x0A,0x00,",
                                Word(0x0000),
                                Word(0xFFFF),
                                dataLine,
                                ") code far",
                                ""};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(dataLine, "0x58,0xC0,0xFF,0x80");
}

TEST(DesignerImageArrays, OneColourAndEmptyPictures) {
  TActiveBoard board("ILI9341_8bit", _arPIC);
  {
    // One colour: the second palette entry is 0, every pixel the bit 0.
    const TBitmap bitmap = MakeBitmap(1, 3, 1, {kWhite, kWhite, kWhite}, {kWhite});
    TStringList lines;
    EXPECT_EQ(BitmapToPixelArray(&bitmap, "w", &lines), 0);
    EXPECT_EQ(lines, (TStringList{"const w as byte[11] = (", "0x00,0x01,", "0x01,0x00,", "0x03,0x00,", Word(0xFFFF),
                                  Word(0), "0x00", ") code ", ""}));
  }
  {
    // No pixels: header and palette, the last entry without its comma.
    const TBitmap bitmap = MakeBitmap(8, 0, 4, {});
    TStringList lines;
    BitmapToPixelArray(&bitmap, "none", &lines);
    ASSERT_EQ(lines.size(), 1u + 3u + 256u + 2u);
    EXPECT_EQ(lines[0], "const none as byte[518] = (");
    EXPECT_EQ(lines[2], "0x04,0x00,");
    EXPECT_EQ(lines[3], "0x00,0x00,");
    EXPECT_EQ(lines[4 + 254], "0x00,0x00,");
    EXPECT_EQ(lines[4 + 255], "0x00,0x00");
    EXPECT_EQ(lines[4 + 256], ") code ");
  }
  {
    const TBitmap bitmap = MakeBitmap(24, 5, 0, {});
    TStringList lines;
    BitmapToPixelArray(&bitmap, "flat", &lines);
    EXPECT_EQ(lines, (TStringList{"const flat as byte[6] = (", "0x00,0x10,", "0x00,0x00,", "0x05,0x00", ") code ", ""}));
  }
  // Nothing without a bitmap or an active project.
  TStringList lines;
  BitmapToPixelArray(nullptr, "x", &lines);
  ActiveDesignerProject = nullptr;
  const TBitmap bitmap = MakeBitmap(24, 1, 1, {kRed});
  BitmapToPixelArray(&bitmap, "x", &lines);
  EXPECT_TRUE(lines.empty());
}

TEST(DesignerImageArrays, FourBitDropsColoursBeyondTheSixteenth) {
  TActiveBoard board("ILI9341_8bit", _arAVR);
  // One row of 18 different colours: the palette takes the first 16, the
  // last two pixels are left out and counted.
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < 18; ++i) pixels.push_back(i << 3);  // red 0, 8, 16 ...: RGB565 values 0, 0x800, ...
  const TBitmap bitmap = MakeBitmap(4, 18, 1, pixels);
  TStringList lines;
  EXPECT_EQ(BitmapToPixelArray(&bitmap, "many", &lines), 2);
  ASSERT_EQ(lines.size(), 1u + 3u + 16u + 1u + 2u);
  EXPECT_EQ(lines[0], "const many as byte[" + std::to_string(9 + 38) + "] = (");
  EXPECT_EQ(lines[1], "0x00,0x04,");
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(lines[4 + k], Word(k << 11)) << k;
  EXPECT_EQ(lines[20], "0x01,0x23,0x45,0x67,0x89,0xAB,0xCD,0xEF");
}

TEST(DesignerImageArrays, EightAndSixteenBitLines) {
  TActiveBoard board("ILI9341_8bit", _arAVR);
  {
    // 26 pixels of two colours: 25 entries to a line, the final one without
    // its comma.
    std::vector<uint32_t> pixels(26, kRed);
    pixels[1] = kGreen;
    const TBitmap bitmap = MakeBitmap(8, 26, 1, pixels);
    TStringList lines;
    EXPECT_EQ(BitmapToPixelArray(&bitmap, "e", &lines), 0);
    ASSERT_EQ(lines.size(), 1u + 3u + 256u + 2u + 2u);
    EXPECT_EQ(lines[0], "const e as byte[544] = (");
    EXPECT_EQ(lines[4], Word(0xF800));
    EXPECT_EQ(lines[5], Word(0x07E0));
    std::string first;
    for (int i = 0; i < 25; ++i) first += i == 1 ? "0x01," : "0x00,";
    EXPECT_EQ(lines[260], first);
    EXPECT_EQ(lines[261], "0x00");
  }
  {
    // 25 pixels fill one line; the line after it is written empty and the
    // final entry still loses its comma.
    const TBitmap bitmap = MakeBitmap(8, 5, 5, std::vector<uint32_t>(25, kBlue));
    TStringList lines;
    BitmapToPixelArray(&bitmap, "f", &lines);
    std::string full;
    for (int i = 0; i < 25; ++i) full += "0x00,";
    full.pop_back();
    EXPECT_EQ(lines[260], full);
    EXPECT_EQ(lines[261], "");
    EXPECT_EQ(lines[262], ") code far");
  }
  {
    // 16 bits: two bytes a pixel, low byte first, eight pixels to a line.
    std::vector<uint32_t> pixels(9, kGreen);
    pixels[8] = kRed;
    const TBitmap bitmap = MakeBitmap(16, 3, 3, pixels);
    TStringList lines;
    BitmapToPixelArray(&bitmap, "s", &lines);
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "0xE0,0x07,";
    EXPECT_EQ(lines, (TStringList{"const s as byte[24] = (", "0x00,0x10,", "0x03,0x00,", "0x03,0x00,", eight,
                                  "0x00,0xF8", ") code far", ""}));
  }
}

TEST(DesignerImageArrays, Ft8xxBoardsUseThePaletteOfThePicture) {
  TActiveBoard board("FT813", _arAVR);
  {
    // A grey palette: the picture's own palette in file order, 8-bit kind 3.
    const TBitmap bitmap = MakeBitmap(8, 2, 1, {0x808080, kWhite}, {kBlack, 0x808080, kWhite});
    TStringList lines;
    EXPECT_EQ(BitmapToPixelArray(&bitmap, "g", &lines), 0);
    EXPECT_EQ(lines[1], "0x00,0x03,");
    EXPECT_EQ(lines[4], Word(0));
    EXPECT_EQ(lines[5], Word(0x8410));
    EXPECT_EQ(lines[6], Word(0xFFFF));
    EXPECT_EQ(lines[7], Word(0));
    EXPECT_EQ(lines[260], "0x01,0x02");
  }
  {
    // A coloured palette turns the picture into 16 bits, kind 7.
    const TBitmap bitmap = MakeBitmap(4, 2, 1, {kRed, kBlack}, {kBlack, kRed});
    TStringList lines;
    BitmapToPixelArray(&bitmap, "c", &lines);
    EXPECT_EQ(lines, (TStringList{"const c as byte[10] = (", "0x00,0x07,", "0x01,0x00,", "0x02,0x00,",
                                  "0x00,0xF8,0x00,0x00", ") code far", ""}));
  }
}

TEST(DesignerImageArrays, GraphicStreamLines) {
  TPicture picture;
  for (int i = 0; i < 32; ++i) picture.FileBytes += char(i * 8);
  {
    TActiveBoard board("ILI9341_8bit", _arAVR);
    TStringList lines;
    GraphicStreamToArray(&picture, "jpg1", &lines);
    std::string first, second;
    for (int i = 0; i < 16; ++i) first += Hex(uint32_t(i * 8)) + ", ";
    for (int i = 16; i < 32; ++i) second += Hex(uint32_t(i * 8)) + ", ";
    second.resize(second.size() - 2);
    EXPECT_EQ(lines, (TStringList{"const jpg1 as byte[32] = (", first, second, ") code far", ""}));
  }
  {
    TActiveBoard board("SSD1963", _arARM);
    picture.FileBytes += '\xFF';
    TStringList lines;
    GraphicStreamToArray(&picture, "p", &lines);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "const p as byte[33] = (");
    EXPECT_EQ(lines[3], "0xFF");
    EXPECT_EQ(lines[4], ") code");
  }
  TStringList lines;
  GraphicStreamToArray(&picture, "none", &lines);  // no project
  EXPECT_TRUE(lines.empty());
}

TEST(DesignerImageArrays, ParseDecimal5) {
  const std::pair<const char*, int> cases[] = {{"63488", 63488}, {"31", 31}, {"0", 0},  {"2016", 2016},
                                               {"65535", 65535}, {" 5", 5},   {"", 0}, {"123456", 12345}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseDecimal5(text), value) << text;
}

}  // namespace
}  // namespace test_image_arrays
}  // namespace qb::designer::test
