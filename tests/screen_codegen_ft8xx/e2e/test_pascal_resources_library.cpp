// The Pascal resources unit with the real font library: its Pascal table
// is closed in code memory, holds as many values as its head declares, and
// is declared external in the unit's ".inc".
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/font_engine.h"
#include "tests/screen_codegen_ft8xx/unit/pascal_fixture.h"

namespace qb::generators::test {
namespace test_pascal_resources_library {
namespace {

TEST(Ft8xxPascalResourcesLibrary, TheLibrarysPascalTableInTheUnit) {
  TFt8xxPascalFixture f({}, &TGlyphForgeEngine::Instance());
  auto& main = f.AddScreen("Main", true);
  auto& text = static_cast<TTextStandIn&>(f.AddWidget(main, "Text1", 42));
  text.SetFontName("DejaVu Sans");
  text.SetFontSize(10);
  text.StartChar = 65;
  text.EndChar = 67;
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateResources();
  ASSERT_NE(module, nullptr) << f.Shown();
  ASSERT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  ASSERT_EQ(f.Generator.Fonts.Entries.size(), 1u);
  const std::string font = f.Generator.FontEntryName(0);
  const TStringList& m = *module;
  const std::string head = "const " + font + " : array[";
  const auto at = std::find_if(m.begin(), m.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  ASSERT_NE(at, m.end());
  ASSERT_EQ(at->substr(at->size() - 13), "] of byte = (") << *at;
  const size_t size = std::stoul(at->substr(head.size()));
  size_t values = 0;
  auto line = at + 1;
  for (; line != m.end() && line->rfind(")", 0) != 0; ++line) {
    const std::string data = line->substr(0, line->find("//"));
    values += size_t(std::count(data.begin(), data.end(), '$'));
  }
  ASSERT_NE(line, m.end());
  EXPECT_EQ(*line, "); code; far;");
  EXPECT_EQ(values, size);
  EXPECT_EQ(qb::test::ReadAll(f.Folder / "Demo_resources.inc"),
            head + std::to_string(size) + "] of byte; code; far; external;\r\n");
}

}  // namespace
}  // namespace test_pascal_resources_library
}  // namespace qb::generators::test
