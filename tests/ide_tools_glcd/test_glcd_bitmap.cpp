// The bitmap generator's byte arrays, checked against ImageMagick: it writes
// the 1-bit bitmaps from a known pixel pattern and packs the same pixels
// itself (PBM rows are 8 pixels a byte, leftmost in the top bit; a
// transposed picture's rows are the display's columns).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ide/debugger-tools/core/glcd_bitmap.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_glcd_bitmap {
namespace {

namespace fs = std::filesystem;
using qb::test::ReadAll;
using qb::test::ScratchFolder;
using qb::test::WriteAll;

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// A pattern with no period that lines up with 6 or 8 columns.
bool Dark(int x, int y) { return ((x * 7 + y * 3) % 5 == 0) || (x == 0) || (y * 13 + x) % 11 == 3; }

// Writes the pattern as a plain PBM and has ImageMagick make the bitmap.
fs::path MakeBitmap(const fs::path& folder, const std::string& name, int w, int h, const std::string& type) {
  std::ostringstream pbm;
  pbm << "P1\n" << w << " " << h << "\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pbm << (Dark(x, y) ? "1 " : "0 ");
    pbm << "\n";
  }
  const fs::path src = folder / (name + ".pbm"), bmp = folder / (name + ".bmp");
  WriteAll(src, pbm.str());
  Run("convert '" + src.string() + "' -type " + type + " BMP3:'" + bmp.string() + "'");
  return bmp;
}

// ImageMagick's raw PBM of a picture (after `ops`): the frames, each as
// rows of packed bytes.
std::vector<std::vector<std::vector<uint8_t>>> PbmFrames(const fs::path& bmp, const std::string& ops) {
  const std::string raw = Run("convert '" + bmp.string() + "' " + ops + " pbm:-");
  std::istringstream in(raw);
  std::vector<std::vector<std::vector<uint8_t>>> frames;
  std::string magic;
  int w = 0, h = 0;
  while (in >> magic >> w >> h) {
    in.get();
    EXPECT_EQ(magic, "P4");
    std::vector<std::vector<uint8_t>> rows(size_t(h), std::vector<uint8_t>(size_t((w + 7) / 8)));
    for (auto& row : rows) in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()));
    frames.push_back(std::move(rows));
  }
  return frames;
}

std::vector<std::vector<uint8_t>> PbmRows(const fs::path& bmp, const std::string& ops) {
  auto frames = PbmFrames(bmp, ops);
  return frames.empty() ? std::vector<std::vector<uint8_t>>{} : frames[0];
}

uint8_t Reversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= uint8_t(0x80 >> i);
  return r;
}

// KS0108 page p, column c is ImageMagick's transposed row c, byte p, with
// the top pixel in bit 0 instead of bit 7.
TByteRows Ks0108FromImageMagick(const fs::path& bmp, bool invert) {
  const auto t = PbmRows(bmp, invert ? "-negate -transpose" : "-transpose");
  TByteRows pages(t[0].size(), std::vector<uint8_t>(t.size()));
  for (size_t c = 0; c < t.size(); ++c)
    for (size_t p = 0; p < t[c].size(); ++p) pages[p][c] = Reversed(t[c][p]);
  return pages;
}

TEST(GlcdBitmap, Ks0108PagesMatchImageMagick) {
  const fs::path dir = ScratchFolder("glcd");
  const fs::path bmp = MakeBitmap(dir, "ks", 128, 60, "bilevel");
  TBitmapPicture pic;
  std::string error;
  ASSERT_TRUE(LoadBitmapFile(bmp.string(), pic, error)) << error;
  EXPECT_TRUE(IsMonochrome(pic));
  for (bool invert : {false, true}) {
    const TByteRows pages = Ks0108Bytes(DarkPixels(pic), invert);
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_EQ(pages.size() * pages[0].size(), 1024u);
    EXPECT_EQ(pages, Ks0108FromImageMagick(bmp, invert)) << "invert " << invert;
    // The last page holds rows 56..59 only: bits 4..7 stay 0, inverted too.
    for (uint8_t b : pages[7]) EXPECT_EQ(b & 0xF0, 0);
    // Column 0 is all dark: 255 in every full page (0 inverted).
    for (size_t p = 0; p < 7; ++p) EXPECT_EQ(pages[p][0], invert ? 0 : 255);
  }
}

TEST(GlcdBitmap, T6963RowsMatchImageMagick) {
  const fs::path dir = ScratchFolder("glcd");
  const fs::path bmp = MakeBitmap(dir, "t", 100, 10, "bilevel");
  TBitmapPicture pic;
  std::string error;
  ASSERT_TRUE(LoadBitmapFile(bmp.string(), pic, error)) << error;
  // Wide: eight pixels a byte, leftmost in bit 7: exactly PBM's packing.
  EXPECT_EQ(T6963Bytes(DarkPixels(pic), 8, false), PbmRows(bmp, ""));
  // Narrow: ImageMagick cuts the picture into 6-pixel strips (padded with
  // white) and stacks them, strip j as rows 10j..10j+9 of one picture (one
  // PBM image: ImageMagick writes each image of a PBM stream slowly); each
  // row's one PBM byte holds the six pixels in bits 7..2.
  const TByteRows narrow = T6963Bytes(DarkPixels(pic), 6, false);
  ASSERT_EQ(narrow.size(), 10u);
  ASSERT_EQ(narrow[0].size(), 17u);  // 170 values
  const auto strips = PbmRows(bmp, "-background white -extent 102x10 -crop 6x10 +repage -append");
  ASSERT_EQ(strips.size(), 170u);
  for (size_t j = 0; j < 17; ++j)
    for (size_t r = 0; r < 10; ++r) EXPECT_EQ(narrow[r][j], strips[10 * j + r][0] >> 2) << "row " << r << " byte " << j;
  for (const auto& row : narrow)
    for (uint8_t b : row) EXPECT_EQ(b & 0xC0, 0);
  // The 17th byte: columns 96..99 in bits 5..2, bits 1..0 beyond the picture.
  for (size_t r = 0; r < 10; ++r) {
    uint8_t expect = 0;
    for (int c = 96; c < 100; ++c)
      if (Dark(c, int(r))) expect |= uint8_t(1u << (5 - (c - 96)));
    EXPECT_EQ(narrow[r][16], expect);
  }
}

TEST(GlcdBitmap, ColourAndDamagedFiles) {
  const fs::path dir = ScratchFolder("glcd");
  TBitmapPicture pic;
  std::string error;
  // A 24-bit picture reads, but is not monochrome; its pixels are the same.
  ASSERT_TRUE(LoadBitmapFile(MakeBitmap(dir, "c", 20, 9, "truecolor").string(), pic, error)) << error;
  EXPECT_EQ(pic.BitsPerPixel, 24);
  EXPECT_FALSE(IsMonochrome(pic));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(pic.Pixel(x, y), Dark(x, y) ? 0u : 0xFFFFFFu) << x << "," << y;
  // Cut, garbage, missing: an error, nothing read.
  const std::string good = ReadAll(MakeBitmap(dir, "g", 16, 16, "bilevel"));
  for (const std::string& bytes : {good.substr(0, good.size() - 5), good.substr(0, 20), std::string("BM") +
                                                                                           std::string(60, '\xff')}) {
    WriteAll(dir / "bad.bmp", bytes);
    TBitmapPicture untouched;
    EXPECT_FALSE(LoadBitmapFile((dir / "bad.bmp").string(), untouched, error));
    EXPECT_EQ(untouched.Width, 0);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(LoadBitmapFile((dir / "none.bmp").string(), pic, error));
}

TEST(GlcdBitmap, NamesAndFileText) {
  EXPECT_EQ(PictureIdentifier("/p/my pic-1.bmp"), "mypic1");
  EXPECT_EQ(PictureIdentifier("/p/9lives.bmp"), "9lives");
  EXPECT_EQ(NokiaPictureName("/p/my pic-1.bmp"), "my_pic-1_bmp");
  const TByteRows rows = {{255, 0, 7}, {10, 100, 1}};
  const std::string basic = GlcdFileText(TGlcdLanguage::Basic, "my pic-1.bmp", "KS0108 128x64", "mypic1", rows);
  EXPECT_EQ(basic,
            "' ------------------------------------------------------  \r\n"
            "' GLCD Picture name: my pic-1.bmp            \r\n"
            "' GLCD Model: KS0108 128x64            \r\n"
            "' ------------------------------------------------------  \r\n"
            "\r\n"
            "const mypic1 as byte[6] = (\r\n"
            "255,   0,   7, \r\n"
            " 10, 100,   1\r\n"
            ")\r\n"
            "\r\n");
  const std::string c = GlcdFileText(TGlcdLanguage::C, "a.bmp", "T6963C 240x64", "a", rows);
  EXPECT_NE(c.find("\r\n// GLCD Model: T6963C 240x64            \r\n"), std::string::npos);
  EXPECT_NE(c.find("\r\nconst code char a[6] = {\r\n"), std::string::npos);
  EXPECT_NE(c.find("\r\n};\r\n\r\n"), std::string::npos);
  EXPECT_NE(GlcdFileText(TGlcdLanguage::Pascal, "a.bmp", "x", "a", rows).find("\r\nconst a : array[6] of byte = (\r\n"),
            std::string::npos);
}

TEST(GlcdBitmap, NokiaPictureAndText) {
  const fs::path dir = ScratchFolder("glcd");
  TBitmapPicture pic;
  std::string error;
  // A picture larger than the display is cut to 84 x 48.
  const fs::path bmp = MakeBitmap(dir, "n", 90, 50, "bilevel");
  ASSERT_TRUE(LoadBitmapFile(bmp.string(), pic, error)) << error;
  TNokiaPicture nokia;
  nokia.Take(pic);
  const TByteRows expect = Ks0108FromImageMagick(MakeBitmap(dir, "n84", 84, 48, "bilevel"), false);
  for (int p = 0; p < 6; ++p)
    for (int c = 0; c < 84; ++c) ASSERT_EQ(nokia.Bytes()[size_t(p * 84 + c)], expect[size_t(p)][size_t(c)]);

  // Defaults: 504 values, six pages each on seven lines of 12, the last
  // value without a separator, no line after the closing one.
  const std::string text = nokia.FileText(TGlcdLanguage::C, "n_bmp", 84, 48);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty() || line.back() != '\r') << "line " << lines.size();
    line.pop_back();
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 5u + 1 + 42 + 1);
  EXPECT_EQ(lines[1], "// Picture name: n_bmp            ");
  EXPECT_EQ(lines[2], "// GLCD Model: Nokia3310 Like            ");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "unsigned char const n_bmp[504] = {");
  std::vector<int> values;
  for (size_t i = 6; i < 48; ++i) {
    EXPECT_EQ(lines[i].size(), i == 47 ? 12u * 5 - 2 : 12u * 5) << lines[i];
    for (size_t at = 0; at < lines[i].size(); at += 5) values.push_back(std::stoi(lines[i].substr(at, 3)));
  }
  EXPECT_EQ(values, std::vector<int>(nokia.Bytes().begin(), nokia.Bytes().end()));
  EXPECT_EQ(lines[48], "};");

  // Draw modes, and a smaller picture leaves the rest unset.
  TNokiaPicture n2;
  n2.Apply(3, 9, TNokiaPicture::dmXor);
  EXPECT_EQ(n2.Bytes()[84 + 3], 2);
  n2.Apply(3, 9, TNokiaPicture::dmDraw);
  EXPECT_TRUE(n2.Pixel(3, 9));
  n2.Apply(3, 9, TNokiaPicture::dmClear);
  EXPECT_FALSE(n2.Pixel(3, 9));
  ASSERT_TRUE(LoadBitmapFile(MakeBitmap(dir, "s", 10, 5, "bilevel").string(), pic, error));
  n2.Take(pic);
  int set = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 84; ++x) set += n2.Pixel(x, y) ? 1 : 0;
  int dark = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) dark += Dark(x, y) ? 1 : 0;
  EXPECT_EQ(set, dark);

  // A height of 10 writes two pages, the rows below it as 0 bits, and
  // declares what it writes.
  TNokiaPicture full;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 84; ++x) full.SetPixel(x, y, true);
  const std::string part = full.FileText(TGlcdLanguage::Pascal, "p", 5, 10);
  EXPECT_NE(part.find("const p : array[10] of byte = (\r\n255, 255, 255, 255, 255, \r\n  3,   3,   3,   3,   3\r\n);\r\n"),
            std::string::npos)
      << part;
}

}  // namespace
}  // namespace test_glcd_bitmap
}  // namespace qb::ide::tools::testing
