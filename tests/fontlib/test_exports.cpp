// The four C exports: results, messages across the C boundary, styles,
// trimming flags, the two array names, separate text blocks, bad input.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fontlib/char_classes.h"
#include "fontlib/glyphforge.h"

namespace test_exports {

namespace {

// Code starts at -1, so a result that no call has filled in cannot pass for a success, which is 0.
struct TResult {
  int32_t Code = -1;
  std::string Text;
  std::string Message;
};

// Reads the message straight after the call, because a later export call replaces it. The text is
// copied before its block is freed; when the export leaves the pointer null, Text stays empty and
// std::free does nothing.
TResult Import2(const char* face, int size, int style, int first, int last, int trim = 0, int language = 0) {
  TResult r;
  char* text = nullptr;
  r.Code = FontEngineImport2(&text, language, face, size, style, first, last, trim, 0);
  r.Message = GlyphForgeLastMessage();
  if (text) r.Text = text;
  std::free(text);
  return r;
}

// The lines of the glyph data (after the directory) of a table.
std::string GlyphData(const std::string& text) {
  // Finds the first glyph label and steps back to the line break before it, so header and
  // directory take no part in a comparison. A text without labels gives "", which means two failed
  // exports would compare equal.
  const size_t at = text.find(" Code for char num ");
  return at == std::string::npos ? "" : text.substr(text.rfind("\r\n", at));
}

}  // namespace

TEST(Exports, UnknownLanguageLeavesTextAndGivesTheMessage) {
  // The address of this array marks the output pointer: the checks below compare pointers, not
  // characters, and so show that a refused call does not write to it.
  char sentinel[] = "unchanged";
  // The tests use languages 0 to 2, so 3 is the first value past them and -1 lies below. 256 has a
  // low byte of 0 and would pass as language 0 if it were narrowed to a byte before the check.
  for (int language : {3, -1, 256}) {
    char* text = sentinel;
    EXPECT_NE(FontEngineImport2(&text, language, "DejaVu Sans", 12, 0, 65, 66, 0, 0), 0);
    EXPECT_EQ(text, sentinel);
    EXPECT_STREQ(GlyphForgeLastMessage(), "Uncknown Orventa Compiler Language set as target");
    GlyphForgeFont font{"DejaVu Sans", 12, 0};
    EXPECT_NE(FontEngineImport_VC1(&text, language, &font, 65, 66, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_NE(FontEngineImport_FT800_2(&text, language, "DejaVu Sans", 12, 0, 65, 66, 0, 0, 1), 0);
    EXPECT_EQ(text, sentinel);
  }
  EXPECT_EQ(Import2("DejaVu Sans", 12, 0, 65, 65).Message, "");  // a success clears the message
}

TEST(Exports, StyleBits) {
  const std::string plain = GlyphData(Import2("DejaVu Sans", 12, 0, 65, 70).Text);
  // 16 sets neither bit 1 nor bit 2 and has to render like style 0. The inequality with the bold
  // italic data further down also rules out that both sides here are empty.
  EXPECT_EQ(GlyphData(Import2("DejaVu Sans", 12, 16, 65, 70).Text), plain);
  // Bold italic is the family's bold oblique face, which the style bits 3
  // select and the font object's style does too.
  const TResult bi = Import2("DejaVu Sans", 12, 3, 65, 70);
  EXPECT_NE(GlyphData(bi.Text), plain);
  EXPECT_NE(GlyphData(bi.Text), GlyphData(Import2("DejaVu Sans", 12, 1, 65, 70).Text));
  EXPECT_NE(GlyphData(bi.Text), GlyphData(Import2("DejaVu Sans", 12, 2, 65, 70).Text));
  glyphforge::TGLCDFont direct("DejaVu Sans", 7, 0);
  direct.BuildChars("DejaVu Sans", 12, glyphforge::fsBold | glyphforge::fsItalic, 65, 65);
  glyphforge::TFontRenderer face("DejaVu Sans", 12, 3);
  EXPECT_EQ(face.MatchedStyle(), "Bold Oblique");
  GlyphForgeFont font{"DejaVu Sans", 12, GLYPHFORGE_BOLD | GLYPHFORGE_ITALIC};
  char* text = nullptr;
  ASSERT_EQ(FontEngineImport(&text, 0, &font, 65, 70, 0, 0, 0, 0, 0), 0);
  // Here the whole text is compared, header included, so the font object and the plain arguments
  // must lead to the same table.
  EXPECT_EQ(text, bi.Text);
  std::free(text);
}

TEST(Exports, TrimBitZeroTrimsAllFourSides) {
  const TResult none = Import2("DejaVu Sans", 12, 0, 65, 70, 0);
  // 2 has bit 0 clear, so it must act like 0 although it is not zero.
  EXPECT_EQ(Import2("DejaVu Sans", 12, 0, 65, 70, 2).Text, none.Text);
  // The margins each side leaves empty in every glyph, measured here.
  glyphforge::TGLCDFont font("DejaVu Sans", 7, 0);
  font.BuildChars("DejaVu Sans", 12, 0, 65, 70);
  // The bounds start inverted, at the far edge or at -1, so the first inked pixel replaces all
  // four. They end as the inclusive box around the ink of all six glyphs together, since trimming
  // cuts the same margins from each glyph.
  int left = font.Width(), right = -1, top = font.Height(), bottom = -1;
  for (int code = 65; code <= 70; ++code)
    for (int x = 0; x < font.Width(); ++x)
      for (int y = 0; y < font.Height(); ++y)
        if (font.Glyph(code)->GetCellValue(x, y) != glyphforge::clWhite) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
  ASSERT_GT(left + top + (font.Height() - 1 - bottom), 0) << "the range has margins to trim";
  // Both bounds are inclusive, hence the + 1: ink in columns 1 to 10 is 10 wide. The array name
  // carries the cell size, so it shows how much was trimmed without decoding the data.
  const std::string name = "DejaVu_Sans" + std::to_string(right - left + 1) + "x" + std::to_string(bottom - top + 1);
  const TResult trimmed = Import2("DejaVu Sans", 12, 0, 65, 70, 1);
  EXPECT_NE(trimmed.Text.find("const " + name + " as byte["), std::string::npos) << trimmed.Text.substr(0, 300);
  EXPECT_NE(none.Text.find("DejaVu_Sans" + font.SizeSuffix()), std::string::npos);
  // Trimming keeps the glyphs: used widths stay, data loses the empty rows.
  EXPECT_EQ(trimmed.Text.size() < none.Text.size(), true);
}

TEST(Exports, FontObjectExportsDifferOnlyInTheArrayName) {
  GlyphForgeFont font{"DejaVu Sans", 12, 0};
  char* a = nullptr;
  char* b = nullptr;
  ASSERT_EQ(FontEngineImport(&a, 0, &font, 32, 90, 1, 0, 1, 0, 0), 0);
  ASSERT_EQ(FontEngineImport_VC1(&b, 0, &font, 32, 90, 1, 0, 1, 0, 0, 0), 0);
  std::string ta = a, tb = b;
  const size_t at = tb.find("DejaVu_Sans_");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(ta.find("DejaVu_Sans_"), std::string::npos);
  std::string tbNoSep = tb;
  size_t pos = 0;
  int replaced = 0;
  while ((pos = tbNoSep.find("DejaVu_Sans_", pos)) != std::string::npos) {
    // "DejaVu_Sans" has 11 characters, so offset 11 is the underscore after it. Once that is
    // erased the search string no longer matches at pos, and the loop moves on to the next
    // occurrence.
    tbNoSep.erase(pos + 11, 1);
    ++replaced;
  }
  EXPECT_EQ(replaced, 2);  // header line 5 and the declaration
  EXPECT_EQ(tbNoSep, ta);
  // Two calls, two blocks; the first still holds its text after the second.
  EXPECT_NE(a, b);
  EXPECT_EQ(std::string(a), ta);
  std::free(a);
  std::free(b);
}

TEST(Exports, BadInputEndsWithAMessageOrATable) {
  struct Case {
    const char* face;
    int size, first, last;
    const char* message;  // nullptr: a table
  } cases[] = {
      {"No Such Font Qzx", 12, 65, 66, nullptr},
      {"", 12, 65, 66, nullptr},
      {"DejaVu Sans", 0, 65, 66, "Font size 0 out of range 1..1638"},
      {"DejaVu Sans", -12, 65, 66, "Font size -12 out of range 1..1638"},
      {"DejaVu Sans", 5000, 65, 66, "Font size 5000 out of range 1..1638"},
      {"DejaVu Sans", 12, 70, 65, "Empty character range 70..65 in call to FontEngineImport"},
      {"DejaVu Sans", 12, -5, 65, "Character range -5..65 outside 0..65535 in call to TGLCDFont.BuildChars"},
      {"DejaVu Sans", 12, 0, 65536, "Character range 0..65536 outside 0..65535 in call to TGLCDFont.BuildChars"},
  };
  // Unknown and empty faces are substituted and give a table, while bad sizes and ranges must give
  // the exact message and no text. The reversed range 70..65 is refused in the export itself;
  // BuildChars accepts such a range and renders nothing.
  for (const Case& c : cases) {
    const TResult r = Import2(c.face, c.size, 0, c.first, c.last);
    if (c.message) {
      EXPECT_NE(r.Code, 0) << c.face << " " << c.size;
      EXPECT_EQ(r.Message, c.message);
      EXPECT_EQ(r.Text, "");
    } else {
      EXPECT_EQ(r.Code, 0) << r.Message;
      EXPECT_NE(r.Text.find(" Code for char num 66"), std::string::npos);
    }
  }
  char* text = nullptr;
  // Null pointers for the output, the face and the font object must come back as a nonzero result
  // instead of a crash, with text still null afterwards.
  EXPECT_NE(FontEngineImport2(nullptr, 0, "DejaVu Sans", 12, 0, 65, 66, 0, 0), 0);
  EXPECT_NE(FontEngineImport2(&text, 0, nullptr, 12, 0, 65, 66, 0, 0), 0);
  EXPECT_NE(FontEngineImport(&text, 0, nullptr, 65, 66, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(text, nullptr);
  char face[64];
  EXPECT_EQ(GlyphForgeMatchFace("No Such Font Qzx", 0, face, sizeof face), 0);
  EXPECT_GT(std::strlen(face), 0u);
  // A buffer of 4 bytes holds three characters and the terminator, so the name is cut to "Dej";
  // the cut still counts as success.
  EXPECT_EQ(GlyphForgeMatchFace("DejaVu Sans", 0, face, 4), 0);
  EXPECT_STREQ(face, "Dej");
}

TEST(Exports, WholeCodeRangeGivesATable) {
  int progress = 0;
  // The callback is a C function pointer, so the lambda cannot capture; the counter reaches it
  // through the data pointer.
  GlyphForgeSetProgressProc([](int32_t, void* data) { ++*static_cast<int*>(data); }, &progress);
  const TResult r = Import2("Unifont", 12, 0, 0, 65535);
  // The hook outlasts the call and points at a local, so it is removed before the ASSERT below,
  // which can leave the test early.
  GlyphForgeSetProgressProc(nullptr, nullptr);
  ASSERT_EQ(r.Code, 0) << r.Message;
  // One call per character in the measuring pass and one in the rendering pass; no trimming is
  // asked for, so no further calls are added.
  EXPECT_EQ(progress, 2 * 65536);
  EXPECT_NE(r.Text.find("\r\n   $00,$00,\r\n   $FF,$FF,\r\n   $10,\r\n"), std::string::npos);
  // The closing bracket directly after the label of 65535 shows that the table runs to the last
  // code and stops there.
  EXPECT_NE(r.Text.find(" Code for char num 65535\r\n        )\r\n"), std::string::npos);
}

TEST(Exports, BlankRangeWithTrimmingReportsAndStillReturnsText) {
  std::vector<std::string> reports;
  GlyphForgeSetReportProc(
      [](const char* m, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(m); }, &reports);
  const TResult r = Import2("DejaVu Sans", 12, 0, 32, 32, 1);
  GlyphForgeSetReportProc(nullptr, nullptr);
  EXPECT_EQ(r.Code, 0) << r.Message;
  // The space is 5 x 19 cells and blank, so each side measures a margin of 4 columns or 18 rows.
  // The first cut in each direction leaves one column or row and the opposite cut is refused,
  // which gives one report for columns, one for lines and a 1x1 cell.
  EXPECT_EQ(reports, (std::vector<std::string>{"Cannot delete more columns", "Cannot delete more lines"}));
  EXPECT_NE(r.Text.find("DejaVu_Sans1x1"), std::string::npos);
}

// The IDE binds the exports by name from the shared library.
TEST(Exports, SharedLibraryExportsTheNames) {
  // RTLD_NOW resolves the functions the library needs at load time, so a missing one fails here
  // and not at a later call. Looking names up through this handle tests the library file, not the
  // functions the test program calls directly.
  void* lib = dlopen(GF_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"FontEngineImport", "FontEngineImport2", "FontEngineImport_VC1", "FontEngineImport_FT800_2",
                           "GlyphForgeLastMessage", "GlyphForgeSetReportProc", "GlyphForgeSetProgressProc",
                           "GlyphForgeMatchFace"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // Taking the type from the header's declaration keeps this call in step with the signature
  // there.
  auto ft800 = reinterpret_cast<decltype(&FontEngineImport_FT800_2)>(dlsym(lib, "FontEngineImport_FT800_2"));
  char* text = nullptr;
  ASSERT_EQ(ft800(&text, 2, "DejaVu Sans", 12, 0, 48, 57, 1, 1, 1), 0);
  EXPECT_NE(std::string(text).find("const unsigned short DejaVu_Sans_"), std::string::npos);
  std::free(text);
  // The pointer in ft800 is not usable after this, so the call and the release of its text come
  // first.
  dlclose(lib);
}

}  // namespace test_exports
