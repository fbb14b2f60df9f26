// The Pascal resources unit and its ".inc": the font library's Pascal
// tables and the picture arrays in Pascal, each declared external.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/screen_codegen_ft8xx/unit/pascal_fixture.h"

namespace qb::generators::test {
namespace test_pascal_resources {
namespace {

using qb::test::ReadAll;
using qb::test::WriteAll;

std::string Joined(const TStringList& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}

TEST(Ft8xxPascalResources, FontTablesPicturesAndTheirDeclarations) {
  TPascalFontEngine engine;
  TFt8xxPascalFixture f({}, &engine);
  auto& main = f.AddScreen("Main", true);
  auto& text = static_cast<TTextStandIn&>(f.AddWidget(main, "Text1", 42));
  text.SetFontName("Tahoma");
  text.SetFontSize(10);
  WriteAll(f.Folder / "logo.bmp", BmpBytes(8, 2, 1, {0x000000, 0xFFFFFF}));
  auto& logo = static_cast<TSizedImage&>(main.AddControl(
      std::make_unique<TSizedImage>("TDgrImage", qb::designer::_otImage, qb::designer::_otStaticImage)));
  logo.Name = "Logo";
  logo.Path = (f.Folder / "logo.bmp").string();
  logo.Static = true;
  logo.Width_ = 8;
  logo.Height_ = 2;
  f.Generator.FillUsedObjectTypes();
  // A level left over from another module does not indent this one.
  f.Generator.SetIndentLevel(2);
  const auto module = f.Generator.GenerateResources();
  ASSERT_NE(module, nullptr) << f.Shown();
  const TStringList& m = *module;
  EXPECT_EQ(m.front(), "unit Demo_resources;");
  EXPECT_EQ(TStringList(m.end() - 4, m.end()), (TStringList{"", "implementation", "", "end."}));
  EXPECT_EQ(f.Generator.IndentLevel, 0);
  // The library was asked for its Pascal form.
  ASSERT_FALSE(engine.Languages.empty());
  for (int32_t language : engine.Languages) EXPECT_EQ(language, 1);

  // The font table, named by its identifier, closed in code memory.
  const auto font = std::find(m.begin(), m.end(), "const Tahoma10_Regular : array[3] of byte = (");
  ASSERT_NE(font, m.end()) << Joined(m);
  EXPECT_EQ(*(font - 1), "");
  EXPECT_EQ(*(font + 2), "); code; far;");
  // The picture array in Pascal: its size is the number of its values.
  const auto picture = std::find_if(m.begin(), m.end(),
                                    [](const std::string& l) { return l.rfind("const logo_bmp : array[", 0) == 0; });
  ASSERT_NE(picture, m.end()) << Joined(m);
  const std::string& head = *picture;
  ASSERT_EQ(head.substr(head.size() - 13), "] of byte = (");
  const size_t size = std::stoul(head.substr(23, head.find(']') - 23));
  size_t values = 0;
  auto line = picture + 1;
  for (; line != m.end() && line->rfind(")", 0) != 0; ++line)
    for (const std::string& piece : {std::string("$"), std::string("0x")})
      for (size_t at = line->find(piece); at != std::string::npos; at = line->find(piece, at + 1)) ++values;
  ASSERT_NE(line, m.end());
  EXPECT_EQ(*line, "); code; far;");
  EXPECT_EQ(values, size) << Joined(m);
  for (const std::string& l : m) {
    EXPECT_EQ(l.find(" as byte"), std::string::npos) << l;
    EXPECT_EQ(l.find(") code far"), std::string::npos) << l;
  }

  // The ".inc": the two heads, external.
  EXPECT_EQ(ReadAll(f.Folder / "Demo_resources.inc"),
            "const Tahoma10_Regular : array[3] of byte; code; far; external;\r\n"
            "const logo_bmp : array[" + std::to_string(size) + "] of byte; code; far; external;\r\n");
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
}

TEST(Ft8xxPascalResources, AnIncThatCannotBeWrittenIsReported) {
  TFt8xxPascalFixture f;
  std::filesystem::create_directory(f.Folder / "Demo_resources.inc");
  f.AddScreen("Main");
  f.Generator.FillUsedObjectTypes();
  EXPECT_EQ(f.Generator.GenerateResources(), nullptr);
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown[0].Content,
            "The file " + (f.Folder / "Demo_resources.inc").string() + " cannot be written. No module was generated.");
}

}  // namespace
}  // namespace test_pascal_resources
}  // namespace qb::generators::test
