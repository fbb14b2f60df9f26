// The types and resources modules of three designs, generated with the
// real font library and compiled by qbavr in the private test installation
// against its FT8xx stub libraries; a main program takes the resources in
// through the resources ".inc" alone, so the declarations of the ".inc"
// must match the definitions of the module they are linked to.
#include <gtest/gtest.h>

#include "designer/generators/font_engine.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/screen_build.h"

namespace qb::generators::test {
namespace test_modules_compile {
namespace {

using qb::test::BuildScreenProject;
using qb::test::ReadAll;
using qb::test::WriteAll;

// Joins the lines into one module text with CR LF after each line, the last one included; an empty
// list gives an empty string.
std::string Text(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// A JPEG of 8 x 8 grey pixels, made by libjpeg-turbo's cjpeg.
bool WriteJpeg(const std::filesystem::path& file) {
  const auto ppm = file.parent_path() / "grey.ppm";
  // The header promises 8 x 8 pixels of three one-byte channels, so exactly 192 bytes must follow
  // it. Equal channels of 0x80 make the grey.
  WriteAll(ppm, "P6\n8 8\n255\n" + std::string(8 * 8 * 3, '\x80'));
  // An exit code of 0 alone is not enough: the picture must also be on disk, since the designs add
  // it by its path.
  return qb::test::RunTool({"cjpeg", "-outfile", file.string(), ppm.string()}).Code == 0 &&
         std::filesystem::exists(file);
}

// One design and what its build needs. Device goes both to the fixture that generates the modules
// and to the compiler, so the two cannot differ; Libraries must suit Chip.
struct TDesign {
  const char* Name;
  const char* Chip;
  const char* Device;
  std::vector<std::string> Libraries;
  // Builds the screens.
  std::function<void(TFt8xxFixture&)> Build;
};

// Each design is generated, compiled and run in turn. A failed ASSERT in the loop ends the whole
// test, so the designs after it are not tried.
TEST(Ft8xxModulesCompile, TypesAndResourcesOfThreeDesigns) {
  const std::vector<std::string> gt = {"FT800_Defs_GT", "FT800_GT", "FT800_Types_GT"};
  const std::vector<TDesign> designs = {
      {"static screens on FT800", "FT800", "ATmega2560", gt,
       [](TFt8xxFixture& f) {
         auto& main = f.AddScreen("Main", true);
         auto& other = f.AddScreen("Other", true);
         // The character range 65 to 70 is "A" to "F". At least one text widget per design is
         // needed, because the loop below takes font entry 0.
         f.AddText(main, "Button1", 2, "DejaVu Sans", 12, 65, 70);
         f.AddText(main, "Label1", 6, "DejaVu Sans", 12, 65, 70);
         f.AddWidget(other, "Box1", 14);
         WriteAll(f.Folder / "logo.bmp", BmpBytes(16, 4, 1, {0x000000, 0xFFFFFF}));
         f.AddImage(other, "Logo", f.Folder / "logo.bmp", 16, 4);
       }},
      {"RAM screens only on FT810", "FT810", "ATmega1284P", {"FT810_Defs_LTE", "FT810_LTE", "FT810_Types_LTE"},
       [](TFt8xxFixture& f) {
         // Without the second argument the screen is a RAM screen. This design has no picture,
         // which exercises the fallback to the font table in the main program.
         auto& main = f.AddScreen("Main");
         f.AddText(main, "Button1", 1, "DejaVu Sans", 10, 48, 57);
         f.AddText(main, "Text1", 41, "DejaVu Sans", 10, 48, 57);
         f.AddWidget(main, "Gauge1", 26);
         f.AddWidget(main, "Spinner1", 34);
       }},
      {"every type with BMP and JPEG pictures", "FT800", "ATmega2560", gt,
       [](TFt8xxFixture& f) {
         auto& s = f.AddScreen("Constant", true);
         auto& d = f.AddScreen("Ram", false);
         for (int t = 1; t <= 44; ++t) {
           // Object types that can be constant go on the static screen, the others on the RAM
           // screen.
           auto& screen = IsStaticObjType(t) ? s : d;
           if (t == 7 || t == 8) continue;
           // Widgets with the text capability need a font and a character range, here "A" to "B";
           // the rest are added without one.
           if (ft8xx::WidgetCapabilities(ObjTypeClass(t)) & ft8xx::wcText)
             f.AddText(screen, "W" + std::to_string(t), t, "DejaVu Sans", 10, 65, 66);
           else
             f.AddWidget(screen, "W" + std::to_string(t), t);
         }
         WriteAll(f.Folder / "photo.bmp", BmpBytes(4, 4, 24));
         // A failure here is recorded but leaves only this lambda, not the test function that
         // called it.
         ASSERT_TRUE(WriteJpeg(f.Folder / "photo.jpg"));
         f.AddImage(s, "Bmp", f.Folder / "photo.bmp", 4, 4);
         f.AddImage(s, "Jpeg", f.Folder / "photo.jpg", 8, 8);
         f.AddImage(d, "RamJpeg", f.Folder / "photo.jpg", 8, 8, false);
       }},
  };
  for (const TDesign& design : designs) {
    SCOPED_TRACE(design.Name);
    // A new fixture for each design keeps its screens, fonts and shown dialogs apart from those of
    // the design before.
    TFt8xxFixture f({design.Chip, design.Device}, &TGlyphForgeEngine::Instance());
    design.Build(f);
    f.Generator.FillUsedObjectTypes();
    const auto resources = f.Generator.GenerateResources();
    const auto types = f.Generator.GenerateTypes();
    ASSERT_NE(resources, nullptr) << f.Shown();
    ASSERT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
    // FontEntryName(0) below needs a first entry.
    ASSERT_FALSE(f.Generator.Fonts.Entries.empty());
    const std::string font = f.Generator.FontEntryName(0);
    WriteAll(f.Folder / "Demo_types.qbas", Text(*types));
    WriteAll(f.Folder / "Demo_resources.qbas", Text(*resources));
    // The test itself writes only the ".qbas" files; the ".inc" is already in the folder from the
    // generator calls above.
    const std::string inc = ReadAll(f.Folder / "Demo_resources.inc");
    ASSERT_NE(inc.find("const " + font + " as byte["), std::string::npos) << inc;
    // The program reads the first byte of the first font table and of the
    // first picture through the declarations of the ".inc".
    const std::string picture = f.Generator.Images.Count() > 0 ? f.Generator.Images.Items()[0].Identifier : font;
    // With no picture in the design, `pixel` reads the font table again. The use of TTouchStat
    // makes the program depend on the types module too. CLI before SLEEP leaves no interrupt to
    // wake the processor, so the run ends there with the variables set.
    const TStringList program = {"program Demo_main", "", "include Demo_types", "#I Demo_resources.inc", "",
                                 "dim first, pixel as byte", "dim touch as TTouchStat", "", "main:",
                                 "  first = " + font + "[0]", "  pixel = " + picture + "[0]", "  touch.X = 1",
                                 "  asm", "    CLI", "    SLEEP", "  end asm", "end."};
    WriteAll(f.Folder / "Demo_main.qbas", Text(program));
    const auto build = BuildScreenProject(f.Folder, "Demo", design.Device,
                                          {"Demo_main.qbas", "Demo_types.qbas", "Demo_resources.qbas"},
                                          design.Libraries);
    ASSERT_TRUE(build.Compiled()) << build.Errors();
    const auto globals = qb::test::RunScreenProgram(build.DebugFile, 200000);
    // A run that does not stop yields no variables, and this check keeps the at("first") below
    // from throwing.
    ASSERT_TRUE(globals.count("first")) << "the program did not stop";
    // The table's first value as the module defines it.
    const TStringList& m = *resources;
    // rfind with position 0 matches only at the start of a line, so a mention of the font further
    // along a line is not taken for its definition.
    const auto head = std::find_if(m.begin(), m.end(), [&](const std::string& l) {
      return l.rfind("const " + font + " as byte[", 0) == 0;
    });
    ASSERT_NE(head, m.end());
    const std::string& values = *(head + 1);
    // Finds the prefix of the first hex value in either notation: "$3C" matches at the "$" and
    // "0x3C" at the "x", and the two characters after it are "3C" in both cases.
    const size_t at = values.find_first_of("$x");
    ASSERT_NE(at, std::string::npos) << values;
    // The simulator's value is read as decimal and the module's as hex, so "60" and "3C" compare
    // equal.
    EXPECT_EQ(std::stoi(globals.at("first")), std::stoi(values.substr(at + 1, 2), nullptr, 16)) << values;
  }
}

}  // namespace
}  // namespace test_modules_compile
}  // namespace qb::generators::test
