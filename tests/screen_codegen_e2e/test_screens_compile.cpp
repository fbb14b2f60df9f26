// The screen part of the generated objects module and a font table the
// font library made, compiled by qbavr in the private test installation.
#include <gtest/gtest.h>

#include "designer/generators/font_engine.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/object_code.h"
#include "designer/generators/screen_records.h"
#include "devkit/scratch.h"
#include "tests/support/screen_build.h"
#include "devkit/screen_fixture.h"
#include "tests/screen_codegen_e2e/screen_modules.h"

namespace qb::generators::test {
namespace test_screens_compile {
namespace {

using namespace qb::designer;
using qb::test::BuildScreenProject;
using qb::test::WriteAll;

// Three designs: dynamic screens only, static screens only, both. Each
// program declares the screens without objects (a constant one with its
// initialiser), the current screen, and the accessors of the used types.
TEST(ScreenScreensCompile, ObjectsModulesOfThreeDesigns) {
  // Static is set per widget, apart from the screen's own flag: the circle on the static screen
  // About has it false although a constant form is named. Kinds without a constant form carry
  // _otUnknown and stay false.
  struct TWidgetSpec {
    const char* Class;
    TObjTypes Ram, Constant;
    bool Static;
  };
  struct TScreenSpec {
    const char* Name;
    bool Static;
    std::vector<TWidgetSpec> Widgets;
  };
  struct Case {
    const char* Name;
    const char* Size;
    std::vector<TScreenSpec> Screens;
  };
  // The first design needs a screen called Blank without widgets, because its program takes the
  // address of that name in main.
  const Case cases[] = {
      {"dynamic only", "320x240",
       {{"Main", false, {{"TDgrButton", _otButton, _otStaticButton, false}, {"TDgrLabel", _otLabel, _otStaticLabel, false}}},
        {"Settings", false, {{"TDgrCheckBox", _otCheckBox, _otUnknown, false}, {"TDgrProgressBar", _otProgressBar, _otUnknown, false}}},
        {"Blank", false, {}}}},
      {"static only", "128x160",
       {{"Main", true, {{"TDgrBox", _otBox, _otStaticBox, true}, {"TDgrBoxRound", _otBox_Round, _otStaticBox_Round, true}}},
        {"About", true, {{"TDgrLine", _otLine, _otStaticLine, true}, {"TDgrCircle", _otCircle, _otStaticCircle, false}}},
        {"Blank", true, {}}}},
      {"mixed", "320x240",
       {{"Main", true, {{"TDgrButton", _otButton, _otStaticButton, true}, {"TDgrRadioButton", _otRadioButton, _otUnknown, false}}},
        {"Edit", false, {{"TDgrImage", _otImage, _otStaticImage, false}, {"TDgrCircleButton", _otCircleButton, _otStaticCircleButton, false}}},
        {"Blank", true, {}},
        {"Spare", false, {}}}},
  };
  const auto root = qb::test::ScratchFolder("screens");
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TScreenFixture f({"b", "ILI9341_8bit", "Default", k.Size});
    // The counter runs on across the screens of a design, so widget names stay unique in the one
    // objects module: the second screen of "static only" gets W3 and W4.
    int w = 0;
    for (const TScreenSpec& spec : k.Screens) {
      TFixtureScreen& s = f.AddScreen(spec.Name, spec.Static);
      for (const TWidgetSpec& widget : spec.Widgets)
        f.AddWidget(s, widget.Class, "W" + std::to_string(++w), widget.Ram, widget.Constant, widget.Static);
    }
    // Has to follow the last AddWidget, since the accessor loop below asks UsedTypes which types
    // occur.
    f.Generator.FillUsedObjectTypes();
    const TStringList module = ObjectsModule(f);

    TStringList program = {"program Demo_main", "", "include Demo_objects", ""};
    // One static screen is enough for the TOvScreen variable, so "mixed" takes this branch too and
    // only "dynamic only" gets the pointer.
    if (f.Generator.HasStaticScreens())
      program.push_back("dim CurrentOvScreen as TOvScreen");
    else
      program.push_back("dim CurrentScreen as ^TScreen");
    // In "mixed" this picks Blank, a constant screen, and Spare, a dynamic one.
    for (TatDiagram* s : f.Screens)
      if (s->ControlCount() == 0) AddScreenDeclaration(f.Context, program, *s);
    program.emplace_back();
    // The range covers thirteen RAM types and ten constant ones. The accessor takes the record
    // name without its first letter, so TCircle would be passed as Circle.
    for (int t = 1; t <= 23; ++t)
      if (f.Generator.UsedTypes.Has(t)) AddObjectAccessor(f.Context, program, ObjTypeRecordName(t).substr(1));
    // The condition must match the one that chose the declaration above, otherwise main would use
    // a variable the program doesn't declare.
    program.insert(program.end(), {"main:", f.Generator.HasStaticScreens() ? "  CurrentOvScreen.ObjectsCount = 0"
                                                                           : "  CurrentScreen = @Blank",
                                   "end."});
    // Each design gets its own folder, case1 to case3, because the file names are the same in all
    // of them.
    const auto dir = root / ("case" + std::to_string(++n));
    WriteAll(dir / "Demo_objects.qbas", Text(module));
    WriteAll(dir / "Demo_main.qbas", Text(program));
    const auto build = BuildScreenProject(dir, "Demo", "ATmega2560", {"Demo_main.qbas", "Demo_objects.qbas"}, {});
    // EXPECT lets the remaining designs build after one has failed.
    EXPECT_TRUE(build.Compiled()) << build.Errors();
    EXPECT_TRUE(f.Dialogs.Shown.empty());
  }
}

// The font table of characters 65 to 70 of DejaVu Sans, as the base
// collects it through the font library, inside a resources-module frame.
TEST(ScreenScreensCompile, FontTableFromTheFontLibrary) {
  // Passes the real font engine, so the table comes from the library's own glyphs.
  TScreenFixture f({}, olBasic, &TGlyphForgeEngine::Instance());
  f.AddTextWidget(f.AddScreen("Screen1"), "TDgrLabel", "Label1", _otLabel, "DejaVu Sans", 12, 65, 70);
  f.Generator.CollectFonts(f.Generator.Fonts);
  // The message is evaluated only on failure, when the list has at least one entry, so indexing
  // element 0 is valid.
  ASSERT_TRUE(f.Dialogs.Shown.empty()) << f.Dialogs.Shown[0].Content;
  ASSERT_EQ(f.Generator.Fonts.Count(), 1u);
  const std::string name = f.Generator.FontEntryName(0);
  // The suffix has eight characters, and the name must be at least that long for the subtraction
  // not to wrap.
  EXPECT_EQ(name.substr(name.size() - 8), "_Regular");
  const TStringList& table = f.Generator.Fonts.Entries[0].Lines;
  ASSERT_FALSE(table.empty());
  // rfind from position 0 tests for a prefix. The declared name must equal the entry name, because
  // the program below reads the table by it.
  EXPECT_EQ(table[0].rfind("const " + name + " as byte[", 0), 0u) << table[0];

  TStringList module = {"module Demo_resources", ""};
  module.insert(module.end(), table.begin(), table.end());
  module.insert(module.end(), {"", "implements", "", "end."});
  // The byte is stored before CLI and SLEEP; with interrupts disabled, none can wake the CPU, so
  // execution goes no further.
  const TStringList program = {"program Demo_main", "", "include Demo_resources", "", "dim first as byte", "",
                               "main:", "  first = " + name + "[0]", "  asm", "    CLI", "    SLEEP", "  end asm", "end."};
  const auto dir = qb::test::ScratchFolder("font");
  WriteAll(dir / "Demo_resources.qbas", Text(module));
  WriteAll(dir / "Demo_main.qbas", Text(program));
  const auto build = BuildScreenProject(dir, "Demo", "ATmega1284P", {"Demo_main.qbas", "Demo_resources.qbas"}, {});
  ASSERT_TRUE(build.Compiled()) << build.Errors();
  // The table's first byte is read back from code memory.
  const auto globals = qb::test::RunScreenProgram(build.DebugFile, 100000);
  // Takes the two hex digits after the first $ in the line below the declaration: "$1A" would give
  // "1A", compared as 26 with the decimal text of the variable.
  const std::string firstValue = table[1].substr(table[1].find('$') + 1, 2);
  // Stops here if the run returned no such variable, as at() below would throw.
  ASSERT_TRUE(globals.count("first"));
  EXPECT_EQ(std::stoi(globals.at("first")), std::stoi(firstValue, nullptr, 16));
}

}  // namespace
}  // namespace test_screens_compile
}  // namespace qb::generators::test
