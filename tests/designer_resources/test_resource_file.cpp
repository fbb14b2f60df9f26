// The binary resource file and its module: the expected bytes are built
// here from the entry layout (length, flags, offset, size, name and type
// with their length bytes, integers little-endian), never read back from
// what the code wrote before.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "designer/core/resource_file.h"
#include "designer/generators/resource_builder.h"
#include "designer/generators/resources.h"
#include "designer/widgets/dgr_image.h"
#include "tests/support/widget_resources.h"

namespace test_resource_file {
namespace {

using qb::designer::TBitmap;
using qb::designer::TResource;
using qb::designer::TResourceSettings;
using qb::designer::TREntry;
using TStringList = std::vector<std::string>;

std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(char(uint8_t(v >> (8 * i))));
  return s;
}
std::string Le16(uint32_t v) { return {char(uint8_t(v)), char(uint8_t(v >> 8))}; }
std::string Hex8(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// The expected table entry of a resource.
std::string Entry(const std::string& name, const std::string& type, uint8_t flags, uint32_t offset, uint32_t size) {
  std::string s;
  s.push_back(char(12 + name.size() + type.size()));
  s.push_back(char(flags));
  s += Le32(offset) + Le32(size);
  s.push_back(char(name.size()));
  s += name;
  s.push_back(char(type.size()));
  s += type;
  return s;
}

const std::string kHeader("RSC\x01\x00\x00\x00", 7);

// A glyph table as the font library writes it: declaration, data lines in
// the three number forms with a trailing comment, closing bracket. Its
// bytes are 0, 1, 2, ... count-1 (mod 256).
TStringList FontSource(const std::string& name, int count) {
  TStringList lines{"const " + name + " as byte[" + std::to_string(count) + "] = ("};
  std::string line;
  for (int i = 0; i < count; ++i) {
    char item[16];
    if (i % 3 == 0) std::snprintf(item, sizeof item, "$%02X", i & 0xFF);
    if (i % 3 == 1) std::snprintf(item, sizeof item, "0x%02x", i & 0xFF);
    if (i % 3 == 2) std::snprintf(item, sizeof item, "%d", i & 0xFF);
    line += std::string(line.empty() ? "   " : ", ") + item;
    if (i % 10 == 9 || i == count - 1) {
      lines.push_back(line + (i + 1 < count ? "," : "") + "  ' glyphs");
      line.clear();
    }
  }
  lines.push_back(") code far");
  return lines;
}

std::string Bytes(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(char(uint8_t(i)));
  return s;
}

TResourceSettings Settings(bool fileSystem) {
  TResourceSettings s;
  s.FileSystem = fileSystem;
  s.ProjectName = "P";
  return s;
}

TEST(ResourceFile, WithoutResourcesTheFileIsTheHeaderAndTheModuleIsEmpty) {
  TResource resource(Settings(true));
  TStringList module{"old"}, header;
  std::string stream;
  EXPECT_EQ(resource.Generate(module, header, stream), "");
  EXPECT_EQ(stream, std::string("\x52\x53\x43\x01\x00\x00\x00", 7));
  EXPECT_EQ(module, (TStringList{"module P_resources", "implements", "", "end."}));
}

// One font of 100 bytes named F1: with the table its entry is 12 + 2 + 3
// bytes, flagged last, and the data follows at 7 + 17; without the table
// the data starts right after the header.
TEST(ResourceFile, OneFontWithAndWithoutTable) {
  struct Case {
    bool table;
    uint32_t offset;
    std::string line;
  };
  for (const Case& c : {Case{true, 24, "const F1 as longword = 0x00000018"},
                        Case{false, 7, "const F1 as longword = 0x00000007"}}) {
    SCOPED_TRACE(c.table);
    TResource resource(Settings(c.table));
    resource.Fonts.push_back({"F1", FontSource("F1", 100)});
    TStringList module, header;
    std::string stream;
    ASSERT_EQ(resource.Generate(module, header, stream), "");
    std::string expected = kHeader;
    if (c.table) {
      const std::string entry = Entry("F1", "fnt", 0x80, c.offset, 100);
      EXPECT_EQ(entry.size(), 17u);
      expected += entry;
    }
    expected += Bytes(100);
    EXPECT_EQ(stream, expected);
    EXPECT_EQ(module, (TStringList{"module P_resources", c.line, "implements", "", "end."}));
  }
}

// Two declarations of different lengths line up at " as "; only the last
// entry carries the flag; the name comes from the declaration (cut before
// "[") and not from the font list's identifier.
TEST(ResourceFile, DeclarationsLineUpAndEntriesChain) {
  TResource resource(Settings(true));
  resource.Fonts.push_back({"Tahoma11x13_Regular", FontSource("Tahoma11x13_Regular", 5)});
  resource.Fonts.push_back({"ignored", FontSource("F1[]", 3)});
  TStringList module, header;
  std::string stream;
  ASSERT_EQ(resource.Generate(module, header, stream), "");
  ASSERT_EQ(module.size(), 6u);
  const uint32_t first = 7 + (12 + 19 + 3) + (12 + 2 + 3);
  EXPECT_EQ(module[1], "const Tahoma11x13_Regular as longword = 0x" + Hex8(first));
  EXPECT_EQ(module[2], "const F1                  as longword = 0x" + Hex8(first + 5));
  EXPECT_EQ(module[1].find(" as "), module[2].find(" as "));
  EXPECT_EQ(stream, kHeader + Entry("Tahoma11x13_Regular", "fnt", 0, first, 5) +
                        Entry("F1", "fnt", 0x80, first + 5, 3) + Bytes(5) + Bytes(3));
}

TEST(ResourceFile, ParsesCommentsBlanksAndRejectsText) {
  std::string bytes;
  ASSERT_TRUE(TResource::ParseSourceBytes({"head", " 0x1FF, $10 7 ,, -1 ' 99, 98", "tail"},
                                          qb::designer::kResourceLanguageBasic, bytes, nullptr));
  EXPECT_EQ(bytes, std::string("\xFF\x10\x07\xFF", 4));
  bytes.clear();
  ASSERT_TRUE(TResource::ParseSourceBytes({"head", "1, 2 // 3", "tail"}, qb::designer::kResourceLanguageC, bytes,
                                          nullptr));
  EXPECT_EQ(bytes, std::string("\x01\x02", 2));

  // A bad item fails the whole build: no stream, the module untouched.
  TResource resource(Settings(true));
  resource.Fonts.push_back({"F1", {"const F1 as byte[2] = (", "  $01, zz", ")"}});
  TStringList module{"keep"}, header{"keep too"};
  std::string stream = "x";
  const std::string failure = resource.Generate(module, header, stream);
  EXPECT_NE(failure.find("F1"), std::string::npos) << failure;
  EXPECT_NE(failure.find("\"zz\""), std::string::npos) << failure;
  EXPECT_TRUE(stream.empty());
  EXPECT_EQ(module, TStringList{"keep"});
  EXPECT_EQ(header, TStringList{"keep too"});
}

TEST(ResourceFile, OtherLanguagesDeclareTheirOwnWay) {
  for (uint8_t language : {qb::designer::kResourceLanguagePascal, qb::designer::kResourceLanguageC}) {
    TResourceSettings s = Settings(false);
    s.Language = language;
    TResource resource(s);
    const std::string keyword = language == qb::designer::kResourceLanguagePascal ? ": array" : " = {";
    resource.Fonts.push_back({"F1", {"const F1" + keyword, "1, 2 // x", "};"}});
    TStringList module, header;
    std::string stream;
    ASSERT_EQ(resource.Generate(module, header, stream), "");
    if (language == qb::designer::kResourceLanguagePascal) {
      EXPECT_EQ(module, (TStringList{"unit P_resources;", "const F1: dword = 0x00000007;", "implementation", "",
                                     "end."}));
    } else {
      EXPECT_EQ(module, (TStringList{"const unsigned long F1 = 0x00000007;"}));
      EXPECT_EQ(header, (TStringList{"#define F1 0x00000007"}));
    }
  }
}

// ---- pictures -------------------------------------------------------------------------------

// A BMP file of 24 bits per pixel, written from the format's layout.
std::string Bmp24(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  const int stride = (width * 3 + 3) / 4 * 4;
  const uint32_t pixels = uint32_t(stride * height);
  std::string s = "BM" + Le32(54 + pixels) + Le32(0) + Le32(54);
  s += Le32(40) + Le32(uint32_t(width)) + Le32(uint32_t(height)) + Le16(1) + Le16(24) + Le32(0) + Le32(pixels) +
       Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) s += std::string{char(blue), char(green), char(red)};
    s.append(size_t(stride - width * 3), '\0');
  }
  return s;
}

class ResourcePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qb_res_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::filesystem::path dir_;
};

// A 24-bit picture after a record of odd length: one padding byte, then the
// record at the even position with format 16 and 2 bytes per pixel; the
// table patches offset and size, and the module line names the identifier.
TEST_F(ResourcePictures, SixteenBitRecordStartsEven) {
  const std::string path = Write("red dot.bmp", Bmp24(2, 1, 255, 0, 0));
  ASSERT_EQ(std::system(("identify -format '%m:%wx%h:%z:%[pixel:p{1,0}]' '" + path + "' > '" + (dir_ / "id").string() + "'").c_str()),
            0);
  std::string id;
  std::getline(std::ifstream(dir_ / "id"), id);
  EXPECT_EQ(id, "BMP3:2x1:8:srgb(255,0,0)");  // ImageMagick reads the fixture as the picture it is meant to be

  TResource resource(Settings(true));
  resource.Fonts.push_back({"F", {"const F as byte[2] = (", "1,2", ")"}});
  resource.Images.push_back({path, "red_dot_bmp", path});
  resource.Images.push_back({"x.png", "x_png", Write("x.png", "not read")});
  TStringList module, header;
  std::string stream;
  ASSERT_EQ(resource.Generate(module, header, stream), "");
  const uint32_t table = 7 + (12 + 1 + 3) + (12 + 11 + 3) + (12 + 5 + 3);
  const uint32_t font = table, picture = font + 2 + ((font + 2) % 2);
  ASSERT_EQ(picture % 2, 0u);
  const std::string record = std::string("\x00\x10", 2) + Le16(1) + Le16(2) + Le16(0xF800) + Le16(0xF800);
  std::string expected = kHeader + Entry("F", "fnt", 0, font, 2) +
                         Entry("red_dot_bmp", "bmp", 0, picture, uint32_t(record.size())) +
                         Entry("x_png", "png", 0x80, 0, 0) + "\x01\x02";
  expected.append(picture - expected.size(), '\0');
  EXPECT_EQ(stream, expected + record);
  ASSERT_EQ(module.size(), 7u);
  EXPECT_EQ(module[2], "const red_dot_bmp as longword = 0x" + Hex8(picture));
  EXPECT_EQ(module[3], "const x_png as longword");  // no data, no offset
}

// The generators' builder: the font list's identifier and glyph table, the
// image list's identifier and the picture of the image's first widget.
TEST_F(ResourcePictures, GeneratorsBuilderHandsOverFontsAndPictures) {
  qb::test::InstallSourceWidgetResources();
  const std::string path = Write("dot.bmp", Bmp24(1, 1, 0, 0, 255));
  qb::widgets::TDgrImage image, noPicture;
  image.SetPicturePath(path);
  qb::generators::TMyImageList images;
  images.AddImage(path, &image);
  images.AddImage("", &noPicture);
  qb::generators::TFontList fonts;
  fonts.Entries.push_back({"Tahoma,8,Regular,Tahoma8", {}, FontSource("Tahoma8", 4)});
  qb::generators::TResourceBuilder builder;
  TStringList module, header;
  std::string stream;
  ASSERT_EQ(builder.Generate(fonts, images, module, header, stream), "");
  const uint32_t table = 7 + (12 + 7 + 3) + (12 + 7 + 3) + (12 + 16 + 3);
  const uint32_t picture = table + 4;  // even already
  const std::string record = std::string("\x00\x10", 2) + Le16(1) + Le16(1) + Le16(0x001F);
  // The widget without a picture gets the empty bitmap: 0, format, 0 x 0.
  const std::string empty("\x00\x10\x00\x00\x00\x00", 6);
  EXPECT_EQ(stream, kHeader + Entry("Tahoma8", "fnt", 0, table, 4) + Entry("dot_bmp", "bmp", 0, picture, 8) +
                        Entry("no_image_TFT_bmp", "bmp", 0x80, picture + 8, 6) + Bytes(4) + record + empty);
  ASSERT_EQ(module.size(), 7u);
  EXPECT_EQ(module[0], "module _resources");  // no active project
  EXPECT_EQ(module[2], "const dot_bmp          as longword = 0x" + Hex8(picture));
}

TEST_F(ResourcePictures, UnreadablePictureFailsTheBuild) {
  const std::string path = Write("broken.bmp", "BM not a picture");
  TResource resource(Settings(true));
  resource.Images.push_back({"pics/broken.bmp", "broken_bmp", path});
  TStringList module{"keep"}, header;
  std::string stream;
  const std::string failure = resource.Generate(module, header, stream);
  EXPECT_NE(failure.find("pics/broken.bmp"), std::string::npos) << failure;
  EXPECT_TRUE(stream.empty());
  EXPECT_EQ(module, TStringList{"keep"});
}

// Palette records: the format byte, the RGB565 palette and the packed
// indices, a row always starting on a new byte; FT8xx controllers take
// grey palettes only.
TEST(ResourceBitmaps, PaletteLayouts) {
  TBitmap four;
  four.Width = 3;
  four.Height = 2;
  four.BitCount = 4;
  for (uint32_t i = 0; i < 16; ++i) four.Palette.push_back(i * 0x10 | (i * 0x10) << 8 | (i * 0x10) << 16);
  four.Pixels = {four.Palette[1], four.Palette[2], four.Palette[15], four.Palette[0], 0x0000FF, four.Palette[3]};
  auto rgb565 = [](uint32_t c) { return ((c & 0xFF) >> 3) << 11 | ((c >> 8 & 0xFF) >> 2) << 5 | ((c >> 16) >> 3); };
  {
    TResource resource(Settings(false));
    TREntry entry;
    std::string stream(7, '\0');
    resource.WriteBitmapImage(stream, four, entry);
    std::string expected = std::string("\x00\x04", 2) + Le16(2) + Le16(3);
    for (uint32_t c : four.Palette) expected += Le16(rgb565(c));
    EXPECT_EQ(expected.size(), 6u + 32u);
    // Row 1: indices 1, 2 | 15; row 2: 0, (red left out) 3.
    expected += std::string("\x12\xF0\x03", 3);
    EXPECT_EQ(stream.substr(7), expected);
    EXPECT_EQ(entry.Offset, 7);
    EXPECT_EQ(entry.Size, int32_t(expected.size()));
    EXPECT_EQ(resource.LeftOutPixels(), 1);
  }
  // The same picture with a colour in its palette on an FT8xx controller:
  // palette dropped, 16-bit pixels, format 7; a grey palette stays (format 2).
  for (bool grey : {false, true}) {
    TBitmap bitmap = four;
    bitmap.Pixels[4] = bitmap.Palette[4];
    if (!grey) bitmap.Palette[5] = 0x0000FF;
    TResourceSettings s = Settings(false);
    s.FT8xx = true;
    TResource resource(s);
    TREntry entry;
    std::string stream(7, '\0');
    resource.WriteBitmapImage(stream, bitmap, entry);
    ASSERT_GE(stream.size(), 10u);
    EXPECT_EQ(entry.Offset, grey ? 7 : 8);
    EXPECT_EQ(uint8_t(stream[size_t(entry.Offset) + 1]), grey ? 2 : 7);
    EXPECT_EQ(entry.Size, grey ? 6 + 32 + 4 : 6 + 6 * 2);
  }
}

// Identifiers of the image list and the type of a picture resource.
TEST(ResourceImages, IdentifiersAndTypes) {
  qb::generators::TMyImageList images;
  images.AddImage("a/my logo.bmp", nullptr);
  images.AddImage("b/my logo.bmp", nullptr);
  images.AddImage("c/My Logo.bmp", nullptr);
  images.AddImage("A/MY LOGO.BMP", nullptr);  // the same file as the first
  images.AddImage("", nullptr);
  ASSERT_EQ(images.Count(), 4u);
  EXPECT_EQ(images.GetImageName("a/my logo.bmp"), "my_logo_bmp");
  EXPECT_EQ(images.GetImageName("b/my logo.bmp"), "my_logo_bmp_1");
  EXPECT_EQ(images.GetImageName("c/My Logo.bmp"), "My_Logo_bmp_2");
  EXPECT_EQ(images.Items()[3].Identifier, "no_image_TFT_bmp");
  EXPECT_EQ(images.Items()[3].FileName, "no_image_TFT_bmp.bmp");
  EXPECT_EQ(images.GetImageName("d/my logo.bmp"), "");

  EXPECT_EQ(qb::designer::ResourceImageType("pics/a.JPG", true), "bmp");
  EXPECT_EQ(qb::designer::ResourceImageType("pics/a.JPG", false), "JPG");
  EXPECT_EQ(qb::designer::ResourceImageType("a.jpeg", true), "bmp");
  EXPECT_EQ(qb::designer::ResourceImageType("a.Png", true), "Png");
  EXPECT_EQ(qb::designer::ResourceImageType("noext", true), "");
}

}  // namespace
}  // namespace test_resource_file
