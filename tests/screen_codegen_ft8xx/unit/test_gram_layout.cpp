// The graphics-RAM layout: picture sizes by format and chip, addresses,
// font table sizes and handles, and the reports of pictures that cannot be
// placed and of screens that do not fit.
#include <gtest/gtest.h>

#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {
namespace test_gram_layout {
namespace {

using qb::test::WriteAll;

// Black and white, the two palette entries of the 1-bit case. A palette with no colour in it keeps
// the picture in its packed grey format.
const uint32_t kGrey[2] = {0x000000, 0xFFFFFF};

// One picture file and the bytes it must take in graphics RAM. Width and Height go to the image
// object and match the dimensions in Bytes. Extension is kept apart because the table also tries
// it in capitals.
struct TPictureCase {
  const char* What;
  const char* Chip;
  std::string Bytes;
  const char* Extension;
  int Width, Height;
  uint32_t Size;
};

// Each case lays out a single picture on a screen of its own, so address, item size and screen
// total can all be checked against one number.
TEST(Ft8xxGRamLayout, PictureSizesByFormatAndChip) {
  // The two palettes differ in more than length: 0x808080 has equal red, green and blue, while
  // 0xFF0000 is a real colour. That alone moves the 4-bit 3 x 3 picture from 9 div 2 = 4 bytes to
  // 9 x 2 = 18.
  const std::vector<uint32_t> grey16(16, 0x808080), colour16 = {0x000000, 0xFF0000};
  // Sizes come from the whole pixel count, rounded down and without padding of rows: 10 x 10 at 1
  // bit is 100 div 8 = 12. A 24-bit 100 x 50 picture takes 5000 x 3 = 15000 bytes on the FT812 and
  // FT813, but 5000 x 2 = 10000 on the FT800, FT801, FT810 and FT811. The 32-bit one takes three
  // bytes a pixel on the FT812, 4 x 3 = 12.
  const std::vector<TPictureCase> cases = {
      {"1-bit 10 x 10 takes pixels div 8", "FT800", BmpBytes(10, 10, 1, {kGrey[0], kGrey[1]}), ".bmp", 10, 10, 12},
      {"4-bit 3 x 3 takes pixels div 2", "FT800", BmpBytes(3, 3, 4, grey16), ".bmp", 3, 3, 4},
      {"a 4-bit palette with a colour counts as 16-bit", "FT800", BmpBytes(3, 3, 4, colour16), ".BMP", 3, 3, 18},
      {"8-bit takes a byte a pixel", "FT810", BmpBytes(4, 2, 8, {0x000000}), ".bmp", 4, 2, 8},
      {"16-bit takes two", "FT800", BmpBytes(4, 2, 16), ".bmp", 4, 2, 16},
      {"24-bit 100 x 50 on FT812", "FT812", BmpBytes(100, 50, 24), ".bmp", 100, 50, 15000},
      {"24-bit 100 x 50 on FT813", "FT813", BmpBytes(100, 50, 24), ".bmp", 100, 50, 15000},
      {"24-bit 100 x 50 on FT800", "FT800", BmpBytes(100, 50, 24), ".bmp", 100, 50, 10000},
      {"24-bit 100 x 50 on FT801", "FT801", BmpBytes(100, 50, 24), ".bmp", 100, 50, 10000},
      {"24-bit 100 x 50 on FT810", "FT810", BmpBytes(100, 50, 24), ".bmp", 100, 50, 10000},
      {"24-bit 100 x 50 on FT811", "FT811", BmpBytes(100, 50, 24), ".bmp", 100, 50, 10000},
      {"32-bit on FT812 as 24-bit", "FT812", BmpBytes(2, 2, 32), ".bmp", 2, 2, 12},
      {"a JPEG takes its encoded size, whatever its dimensions", "FT800", JpegHead(640, 480, 1234), ".jpg", 640, 480,
       1234},
  };
  for (const TPictureCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFt8xxFixture f({c.Chip});
    const auto file = f.Folder / (std::string("pic") + c.Extension);
    WriteAll(file, c.Bytes);
    auto& screen = f.AddScreen("Main", true);
    auto& image = f.AddImage(screen, "Image1", file, c.Width, c.Height);
    f.Generator.FillUsedObjectTypes();
    f.Generator.ComputeGRamLayout();
    // Items are looked up by the address of the object, so the reference returned by AddImage must
    // stay valid until here.
    const auto* item = f.Generator.GRamLayout().FindItem(&image);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Size, c.Size);
    EXPECT_EQ(item->Address, 0u);
    // The total ends at the last byte used and is not rounded up: the 18-byte and 1234-byte cases
    // would show any padding at the end.
    EXPECT_EQ(f.Generator.GRamLayout().StaticResourceSize(&screen), c.Size);
    EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  }
}

TEST(Ft8xxGRamLayout, AddressesAlignAndRepeatedFilesShareOne) {
  TFt8xxFixture f;
  // At a byte a pixel the files take 5 and 4 bytes. The 5 is what makes alignment visible, as the
  // next free address would otherwise be 5 instead of 8.
  WriteAll(f.Folder / "five.bmp", BmpBytes(5, 1, 8, {0}));
  WriteAll(f.Folder / "four.bmp", BmpBytes(2, 2, 8, {0}));
  auto& main = f.AddScreen("Main", true);
  auto& a = f.AddImage(main, "A", f.Folder / "five.bmp", 5, 1);
  auto& b = f.AddImage(main, "B", f.Folder / "four.bmp", 2, 2);
  // The same file again (in other letters' case): no second slot.
  auto& c = f.AddImage(main, "C", f.Folder / "FIVE.bmp", 5, 1);
  // This image uses a file that already has a slot, but as a RAM image it must still get no item
  // of its own.
  auto& ram = f.AddImage(main, "R", f.Folder / "four.bmp", 2, 2, false);
  // The same file on a second screen starts at 0 again.
  auto& other = f.AddScreen("Other", true);
  auto& d = f.AddImage(other, "D", f.Folder / "four.bmp", 2, 2);
  f.Generator.FillUsedObjectTypes();
  f.Generator.ComputeGRamLayout();
  const auto& layout = f.Generator.GRamLayout();
  EXPECT_EQ(layout.FindItem(&a)->Address, 0u);
  EXPECT_EQ(layout.FindItem(&b)->Address, 8u) << "5 bytes at 0 are followed by the next picture at 8";
  EXPECT_EQ(layout.FindItem(&c)->Address, 0u);
  EXPECT_EQ(layout.FindItem(&ram), nullptr) << "a RAM image gets no item";
  EXPECT_EQ(layout.FindItem(&d)->Address, 0u);
  // The main screen holds 8 + 4 = 12 bytes: five.bmp padded up to the start of four.bmp, then
  // four.bmp. The repeated file and the RAM image add nothing.
  EXPECT_EQ(layout.StaticResourceSize(&main), 12u);
  EXPECT_EQ(layout.StaticResourceSize(&other), 4u);
  EXPECT_TRUE(f.Generator.NoGRamFonts);
}

// Mixes a picture, a static font shared by two objects, a RAM object's font and a ROM font on one
// screen, to show which of them take space, a handle, both or neither.
TEST(Ft8xxGRamLayout, FontsTakeTheirTablesAndHandles) {
  TFt8xxFixture f;
  auto& main = f.AddScreen("Main", true);
  WriteAll(f.Folder / "pic.bmp", BmpBytes(5, 1, 8, {0}));
  f.AddImage(main, "Pic", f.Folder / "pic.bmp", 5, 1);
  // The stub font library names a font <name><size>: "Verdana9x" size 12
  // is the identifier Verdana9x12_Regular.
  auto& ram = f.AddText(main, "RamText", 41, "Tahoma", 10);
  auto& label = f.AddText(main, "Label1", 6, "Verdana9x", 12);
  auto& button = f.AddText(main, "Button1", 2, "Verdana9x", 12);
  auto& rom = f.AddText(main, "Rom", 42, "Roboto", 24);
  // This flag, not the font name, takes the text out of the layout.
  rom.SystemFont = true;
  f.Generator.FillUsedObjectTypes();
  // The fonts have to be collected after the used object types are filled and before the layout is
  // computed, the order the other font test keeps too.
  f.Generator.CollectFonts(f.Generator.Fonts);
  f.Generator.ComputeGRamLayout();
  const auto& layout = f.Generator.GRamLayout();
  const auto* l = layout.FindFontItem(&label);
  const auto* b = layout.FindFontItem(&button);
  const auto* r = layout.FindFontItem(&ram);
  ASSERT_TRUE(l && b && r);
  // The 9x12 in the identifier gives the glyph size: 2 bytes a row, 12 rows and 96 characters make
  // 2304, and the 152-byte header block brings it to 2456.
  EXPECT_EQ(l->Size, 2456u) << "(16 div 8) x 12 x 96 + 152";
  // Static types in ascending order: the button (2) comes before the label (6).
  EXPECT_EQ(b->Address, 8u) << "fonts follow the pictures, aligned";
  EXPECT_EQ(l->Address, 8u) << "one font, one table";
  EXPECT_EQ(b->Handle, 1u);
  EXPECT_EQ(l->Handle, 1u);
  EXPECT_EQ(r->Address, 0u) << "a RAM object's font is allocated at run time";
  // RamText was added first, yet the static font has handle 1 and this one comes second.
  EXPECT_EQ(r->Handle, 2u);
  EXPECT_EQ(r->Size, 152u) << "no width and height in Tahoma10_Regular";
  EXPECT_EQ(layout.FindItem(&rom), nullptr) << "a ROM font takes no item and no handle";
  // The picture's 5 bytes are padded to 8 and the shared table counts once. The 152 bytes of the
  // RAM object's font are left out.
  EXPECT_EQ(layout.StaticResourceSize(&main), 8u + 2456u);
  EXPECT_FALSE(f.Generator.NoGRamFonts);
}

TEST(Ft8xxGRamLayout, TheFifteenthFontGetsHandleZeroAndIsReported) {
  TFt8xxFixture f;
  auto& main = f.AddScreen("Main", true);
  std::vector<TTextStandIn*> texts;
  // Fifteen sizes, 10 to 24, give fifteen different fonts, so no two texts can share a handle.
  for (int i = 0; i < 15; ++i) texts.push_back(&f.AddText(main, "T" + std::to_string(i), 42, "Font", 10 + i));
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);
  f.Generator.ComputeGRamLayout();
  const auto& layout = f.Generator.GRamLayout();
  // Handles run from 1 to 14 in the order the texts were added. Zero marks a font that got none,
  // here the last one, of size 10 + 14 = 24.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(layout.FindFontItem(texts[size_t(i)])->Handle, uint32_t(i + 1));
  EXPECT_EQ(layout.FindFontItem(texts[14])->Handle, 0u);
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u) << f.Shown();
  EXPECT_NE(f.Dialogs.Shown[0].Content.find("The screen Main uses 15 custom fonts"), std::string::npos) << f.Shown();
  EXPECT_NE(f.Dialogs.Shown[0].Content.find("Font24_Regular get the handle 0"), std::string::npos) << f.Shown();
}

// A picture that cannot be placed still gets an item, of size 0, and causes exactly one message
// with the file's path, the reason and the object using it.
TEST(Ft8xxGRamLayout, BadPicturesAreReportedByFileAndTakeNothing) {
  struct Case {
    const char* What;
    std::string Bytes;
    const char* Name;
    const char* Says;
  };
  // The cuts fall in different parts of the file: 30 bytes end inside the BMP headers, while 60
  // end just after the usual 54 header bytes, within the three-entry colour table. The JPEG has a
  // start and an end marker with nothing between them.
  const std::vector<Case> cases = {
      {"a 0 x 0 BMP", BmpBytes(0, 0, 24), "empty.bmp", "has no pixels (0 x 0)"},
      {"a BMP header cut short", BmpBytes(4, 4, 24).substr(0, 30), "cut.bmp", "has no BMP header this program reads"},
      {"a BMP whose colour table is cut short", BmpBytes(2, 2, 8, {1, 2, 3}).substr(0, 60), "table.bmp",
       "has no BMP header this program reads"},
      {"a JPEG without a frame", std::string("\xFF\xD8\xFF\xD9", 4), "bad.jpg", "is no JPEG file this program reads"},
      {"a PNG", "\x89PNG\r\n\x1A\n", "pic.png", "is a PNG file, which the FT8xx generator does not support"},
      {"a missing file", "", "missing.bmp", "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TFt8xxFixture f;
    // The file is left unwritten just for missing.bmp, so that case tests a failed read and not an
    // empty file.
    if (!c.Bytes.empty() || std::string(c.Name) != "missing.bmp") WriteAll(f.Folder / c.Name, c.Bytes);
    auto& main = f.AddScreen("Main", true);
    auto& image = f.AddImage(main, "Image1", f.Folder / c.Name, 4, 4);
    f.Generator.FillUsedObjectTypes();
    f.Generator.ComputeGRamLayout();
    EXPECT_EQ(f.Generator.GRamLayout().FindItem(&image)->Size, 0u);
    ASSERT_EQ(f.Dialogs.Shown.size(), 1u) << f.Shown();
    EXPECT_NE(f.Dialogs.Shown[0].Content.find((f.Folder / c.Name).string()), std::string::npos) << f.Shown();
    EXPECT_NE(f.Dialogs.Shown[0].Content.find(c.Says), std::string::npos) << f.Shown();
    EXPECT_NE(f.Dialogs.Shown[0].Content.find("of Image1"), std::string::npos) << f.Shown();
  }
}

TEST(Ft8xxGRamLayout, ScreensBeyondTheChipsMemoryAreReportedByName) {
  // 20 MB of JPEG on an FT800 (256 KB) and 300 KB on an FT810 (1 MB).
  struct Case {
    const char* Chip;
    size_t Bytes;
    bool Reported;
  };
  // 300 KB is 307200 bytes, over the FT800's 262144 but under the FT810's 1048576. The FT812 case
  // fills its 1 MB exactly, so a screen as large as the memory still fits.
  for (const Case& c : {Case{"FT800", 20u << 20, true}, Case{"FT800", 300u << 10, true}, Case{"FT810", 300u << 10, false},
                        Case{"FT812", 1u << 20, false}}) {
    SCOPED_TRACE(std::string(c.Chip) + " " + std::to_string(c.Bytes));
    TFt8xxFixture f({c.Chip});
    WriteAll(f.Folder / "big.jpg", JpegHead(800, 480, c.Bytes));
    auto& main = f.AddScreen("Splash", true);
    f.AddImage(main, "Photo", f.Folder / "big.jpg", 800, 480);
    f.Generator.FillUsedObjectTypes();
    f.Generator.ComputeGRamLayout();
    // The total is kept in full even when it is too large: reporting does not cut it down to the
    // chip's memory.
    EXPECT_EQ(f.Generator.GRamLayout().StaticResourceSize(&main), c.Bytes);
    if (!c.Reported) {
      EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
      continue;
    }
    ASSERT_EQ(f.Dialogs.Shown.size(), 1u) << f.Shown();
    // The chip and its limit can stand as fixed text because the reported cases are both for the
    // FT800.
    EXPECT_NE(f.Dialogs.Shown[0].Content.find("of the screen Splash take " + std::to_string(c.Bytes) +
                                              " bytes, more than the 262144 bytes of graphics RAM of the FT800"),
              std::string::npos)
        << f.Shown();
  }
}

// With no screen to walk through, the layout must still set the flag that says no font needs
// graphics RAM.
TEST(Ft8xxGRamLayout, NoScreensMeansNoFonts) {
  TFt8xxFixture f;
  f.Generator.ComputeGRamLayout();
  EXPECT_TRUE(f.Generator.NoGRamFonts);
}

}  // namespace
}  // namespace test_gram_layout
}  // namespace qb::generators::test
