// The glyph model and the rendering of characters into glyphs.
#include <gtest/gtest.h>

#include <cstdio>

#include "fontlib/char_classes.h"
#include "fontlib/messages.h"
#include "message_of.h"
#include "unifont_hex.h"

using namespace glyphforge;

namespace test_glyph_model {

namespace {

gftest::TBitRows Rows(const TCharClass& g) {
  gftest::TBitRows rows;
  for (int y = 0; y < g.Height(); ++y) {
    std::string row;
    for (int x = 0; x < g.Width(); ++x) row += g.GetCellValue(x, y) == clWhite ? '.' : '#';
    rows.push_back(row);
  }
  return rows;
}

int Ink(const TCharClass& g) {
  int n = 0;
  for (TColor c : g.Cells()) n += c != clWhite;
  return n;
}

}  // namespace

TEST(CharClass, CellsRunColumnByColumnAndBoundsNameTheColumnFirst) {
  TCharClass g(65, 3, 2);
  EXPECT_EQ(g.Cells().size(), 6u);
  for (TColor c : g.Cells()) EXPECT_EQ(c, 0u);  // new cells are set pixels
  g.SetCellValue(1, 0, 7);
  EXPECT_EQ(g.Cells()[2], 7u);  // element row + column × Height
  EXPECT_EQ(Message([&] { g.GetCellValue(3, 1); }),
            "Index (Row:3,Col:1) out of bounds in call to TCharClass.GetCellValue");
  EXPECT_EQ(Message([&] { g.SetCellValue(0, -1, 1); }),
            "Index (Row:0,Col:-1) out of bounds in call to TCharClass.SetCellValue");
  g.SetHeight(3);  // values keep their linear positions, new cells are 0
  EXPECT_EQ(g.Cells().size(), 9u);
  EXPECT_EQ(g.Cells()[2], 7u);
  EXPECT_EQ(g.Cells()[8], 0u);
}

TEST(CharClass, LoadFromBitmapReadsSetBitsAsWhite) {
  TMonoBitmap bmp;
  bmp.SetSize(10, 2);
  bmp.SetInk(0, 0);
  bmp.SetInk(9, 1);
  TCharClass g(0, 1, 1);
  g.LoadFromBitmap(&bmp, true);
  ASSERT_EQ(g.Width(), 10);
  ASSERT_EQ(g.Height(), 2);
  EXPECT_EQ(Rows(g), (gftest::TBitRows{"#.........", ".........#"}));
  TCharClass small(0, 2, 1);  // without TakeSize only the overlap is read
  small.LoadFromBitmap(&bmp, false);
  EXPECT_EQ(Rows(small), (gftest::TBitRows{"#."}));
  small.LoadFromBitmap(nullptr, false);
  EXPECT_EQ(Rows(small), (gftest::TBitRows{"#."}));
}

TEST(GLCDFont, SizeTextAndSuffix) {
  TGLCDFont f("X", 7, 0);
  EXPECT_EQ(f.Width(), -1);
  EXPECT_EQ(f.Height(), -1);
  f.FirstChar = f.LastChar = 65;
  f.SetGlyph(65, std::make_unique<TCharClass>(65, 8, 16));
  EXPECT_EQ(f.SizeText(), "8 x 16");
  EXPECT_EQ(f.SizeSuffix(), "8x16");
}

// Unifont's OpenType outlines are its bitmaps: at 16 pixels (12 points at
// 96 dpi) every glyph must come out exactly as the package's .hex source.
TEST(BuildChars, UnifontMatchesItsHexSource) {
  const auto hex = gftest::ReadUnifontHex(0x41, 0x5A);
  ASSERT_EQ(hex.size(), 26u) << "unifont.hex not readable";
  TGLCDFont f("Unifont", 7, 0);
  f.BuildChars("Unifont", 12, 0, 0x41, 0x5A);
  EXPECT_EQ(f.Width(), 8);
  EXPECT_EQ(f.Height(), 16);
  for (const auto& [code, rows] : hex) {
    const TCharClass* g = f.Glyph(static_cast<int32_t>(code));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Code, static_cast<int32_t>(code));
    EXPECT_EQ(Rows(*g), rows) << "code " << code;
  }
  EXPECT_EQ(f.Glyph(0x40), nullptr);  // nothing outside the range is allocated
  EXPECT_EQ(f.Glyph(0x5B), nullptr);
}

TEST(BuildChars, SpaceAloneIsBlankAdvanceWideAndLineHigh) {
  TGLCDFont f("DejaVu Sans", 7, 0);
  f.BuildChars("DejaVu Sans", 12, 0, 32, 32);
  const TCharClass* g = f.Glyph(32);
  ASSERT_NE(g, nullptr);
  // DejaVu Sans at 16 pixels per em: space advance 651/2048 em rounds to 5;
  // Windows ascent 1901 and descent 483 round up to 15 + 4.
  EXPECT_EQ(g->Width(), 5);
  EXPECT_EQ(g->Height(), 19);
  EXPECT_EQ(Ink(*g), 0);
}

TEST(BuildChars, NarrowGlyphsTakeTheWidestAdvanceWithWhiteOnTheRight) {
  // Unifont: "A" is 8 wide, U+4E00 16 wide.
  TGLCDFont f("Unifont", 7, 0);
  f.BuildChars("Unifont", 12, 0, 0x41, 0x41);
  const gftest::TBitRows a8 = Rows(*f.Glyph(0x41));
  TGLCDFont both("Unifont", 7, 0);
  both.BuildChars("Unifont", 12, 0, 0x41, 0x4E00);
  EXPECT_EQ(both.Width(), 16);
  const gftest::TBitRows a16 = Rows(*both.Glyph(0x41));
  for (size_t y = 0; y < a16.size(); ++y) EXPECT_EQ(a16[y], a8[y] + "........");
}

TEST(BuildChars, RangesThatRenderNothingOrAreRefused) {
  TGLCDFont f("DejaVu Sans", 7, 0);
  f.BuildChars("DejaVu Sans", 12, 0, 66, 65);
  EXPECT_EQ(f.Width(), -1);
  EXPECT_EQ(f.Height(), -1);
  EXPECT_EQ(Message([&] { f.BuildChars("DejaVu Sans", 12, 0, -1, 5); }),
            "Character range -1..5 outside 0..65535 in call to TGLCDFont.BuildChars");
  EXPECT_EQ(Message([&] { f.BuildChars("DejaVu Sans", 12, 0, 65530, 65536); }),
            "Character range 65530..65536 outside 0..65535 in call to TGLCDFont.BuildChars");
  EXPECT_EQ(Message([&] { f.BuildChars("DejaVu Sans", 0, 0, 65, 66); }), "Font size 0 out of range 1..1638");
  EXPECT_EQ(Message([&] { f.BuildChars("DejaVu Sans", 5000, 0, 65, 66); }),
            "Font size 5000 out of range 1..1638");
  // Cells that each fit on a display, but not all together in memory.
  EXPECT_EQ(Message([&] { f.BuildChars("DejaVu Sans", 300, 0, 32, 2047); }).rfind("Font too large: 2016 characters", 0),
            0u);
}

// A cell must fit on the largest display, 800 x 480, one way up or the
// other: at 500 points "I" (a narrow glyph, the line more than 480 high)
// fits upright, "M" is too wide for that and too high to lie, and the
// refusal names the font and the size.
TEST(BuildChars, CellsLargerThanAnyDisplayAreRefused) {
  TGLCDFont f("DejaVu Sans", 7, 0);
  f.BuildChars("DejaVu Sans", 500, 0, 73, 73);
  const int32_t lineHeight = f.Height();
  EXPECT_GT(lineHeight, TGLCDFont::MaxDisplayHeight);
  EXPECT_LE(lineHeight, TGLCDFont::MaxDisplayWidth);
  EXPECT_LE(f.Width(), TGLCDFont::MaxDisplayHeight);
  for (const auto& [size, code] : {std::pair{500, 77}, std::pair{1638, 65}}) {
    const std::string m = Message([&, size = size, code = code] { f.BuildChars("DejaVu Sans", size, 0, code, code); });
    int w = 0, h = 0, n = 0;
    ASSERT_EQ(std::sscanf(m.c_str(), "Character cell of %d x %d pixels%n", &w, &h, &n), 2) << m;
    EXPECT_EQ(m.substr(size_t(n)), " of font \"DejaVu Sans\" at " + std::to_string(size) +
                                      " points is larger than any display (800 x 480) in call to TGLCDFont.BuildChars");
    EXPECT_FALSE((w <= 800 && h <= 480) || (w <= 480 && h <= 800)) << m;
    if (size == 500) {
      EXPECT_EQ(h, lineHeight);
      EXPECT_GT(w, 480);
    }
    EXPECT_EQ(f.Width(), -1) << "nothing is left of the refused call";
  }
}

TEST(BuildChars, StylesChangeTheInk) {
  auto render = [](const char* face, TFontStyles style, int code) {
    TGLCDFont f(face, 7, 0);
    f.BuildChars(face, 12, style, code, code);
    return Rows(*f.Glyph(code));
  };
  auto ink = [](const gftest::TBitRows& rows) {
    int n = 0;
    for (const auto& r : rows)
      for (char c : r) n += c == '#';
    return n;
  };
  // Unifont has no bold or italic face: both are synthesised.
  const auto plain = render("Unifont", 0, 'I');
  EXPECT_GT(ink(render("Unifont", fsBold, 'I')), ink(plain));
  EXPECT_NE(render("Unifont", fsItalic, 'I'), plain);
  // Underline: one full row under the baseline (row 14 and below);
  // strike-out: one full row above it. The blank space shows them alone.
  const auto space = render("Unifont", fsUnderline, ' ');
  const auto strike = render("Unifont", fsStrikeOut, ' ');
  const std::string full(space[0].size(), '#');
  int underlineRow = -1, strikeRow = -1;
  for (int y = 0; y < 16; ++y) {
    if (space[y] == full && underlineRow < 0) underlineRow = y;
    if (strike[y] == full && strikeRow < 0) strikeRow = y;
  }
  EXPECT_GE(underlineRow, 14);
  EXPECT_GE(strikeRow, 0);
  EXPECT_LT(strikeRow, 14);
  // DejaVu Sans has its own bold oblique face.
  TFontRenderer r("DejaVu Sans", 12, fsBold | fsItalic);
  EXPECT_EQ(r.MatchedFamily(), "DejaVu Sans");
  EXPECT_EQ(r.MatchedStyle(), "Bold Oblique");
  TFontRenderer u("Unifont", 12, fsBold | fsItalic);
  EXPECT_TRUE(u.SynthesisedBold());
  EXPECT_TRUE(u.SynthesisedSlant());
}

TEST(BuildChars, UnknownFaceIsSubstitutedAndProgressRunsPerCharacter) {
  EXPECT_FALSE(MatchFace("No Such Font Qzx", 0).empty());
  TGLCDFont f("No Such Font Qzx", 7, 0);
  int calls = 0;
  f.BuildChars("No Such Font Qzx", 12, 0, 65, 70, [&](int32_t) { ++calls; });
  EXPECT_GT(f.Width(), 0);
  EXPECT_EQ(calls, 12);  // after each character of the measuring and the rendering pass
}

}  // namespace test_glyph_model
