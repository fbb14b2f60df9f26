// avr-gcc compiles the C set of three designs (constant screens on FT800,
// RAM screens only on FT813, every widget type on mixed screens on FT810):
// the objects header with the shipped chip types header it includes, the
// driver with its run-time routines, records and start-up, the events and
// the main module; avr-nm finds in the driver the routines and
// configuration records of the BASIC driver of the same design. The
// prelude the test writes holds only what the chip's display library
// would give: the code-memory words, the library routines and constants
// the modules name (declared without parameter lists: the library's own
// headers are not available) and the chip's controller record. No
// routine of the driver is declared there.
// The test rewrites what the target's dialect has and standard C lacks:
//   - pin lines "sbit NAME at VALUE;" become "extern volatile unsigned
//     char NAME;";
//   - the dialect's untyped constants are compile-time constants (they
//     stand in constant initialisers): a definition "const NAME = VALUE;"
//     becomes "enum { NAME = VALUE };" and its declaration
//     "extern const NAME;" goes;
//   - the dialect's 32-bit TPointer holds code addresses in a constant
//     table, which an AVR object file cannot relocate: the draw-handler
//     table is made a table of "void *const".
// Any other error is the generator's.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "designer/generators/font_engine.h"
#include "tests/screen_codegen_ft8xx/c_designs.h"
#include "devkit/files.h"
#include "tests/support/run_tool.h"

namespace qb::generators::test {
namespace test_c_modules_compile {
namespace {

std::string Text(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The library's names the text uses: routines "<chip>_...", the SPI
// routines and a few helpers called, constants "_<chip>_...", and the
// chip's controller record (whose type the chip types header gives).
std::string Prelude(const std::string& text, const std::string& chip) {
  std::string h = "#include <string.h>\n#define code\n#define far\n";
  if (text.find(chip + "_Controller") != std::string::npos)
    h += "#include \"" + chip + "_Types.h\"\nextern T" + chip + "Controller " + chip + "_Controller;\n";
  std::set<std::string> routines, constants;
  static const std::regex call(R"(\b((FT81?[0-9]{2}_\w+)|SPI\w*|Init_MCU|Init_Ext_Mem|IntToStr|Ltrim|LongIntToStr|WordToStr)\s*\()");
  static const std::regex constant(R"(\b(_FT81?[0-9]{2}_\w+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
    routines.insert((*it)[1].str());
  for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it)
    constants.insert((*it)[1].str());
  for (const auto& r : routines) h += "long " + r + "();\n";
  if (!constants.empty()) {
    h += "enum {\n";
    for (const auto& c : constants) h += "  " + c + ",\n";
    h += "};\n";
  }
  return h;
}

std::string Rewritten(const std::string& text) {
  static const std::regex pin(R"(^sbit (\w+) at [^;]*;$)", std::regex::multiline);
  static const std::regex constant(R"(^const (\w+)( *)= ([^;]*);)", std::regex::multiline);
  static const std::regex declaration(R"(^extern const \w+;$)", std::regex::multiline);
  static const std::regex table(R"(^(extern )?const TPointer DrawHandlerTable)", std::regex::multiline);
  std::string t = std::regex_replace(text, pin, "extern volatile unsigned char $1;");
  t = std::regex_replace(t, constant, "enum { $1$2= $3 };");
  t = std::regex_replace(t, declaration, "");
  return std::regex_replace(t, table, "$1void *const DrawHandlerTable");
}

TEST(Ft8xxCModulesCompile, CSetOfThreeDesigns) {
  TBuildIdeFolder ide;
  for (const TCDesign& design : CDesigns()) {
    SCOPED_TRACE(design.Name);
    TFt8xxSpec spec;
    spec.Chip = design.Chip;
    TFt8xxCFixture f(spec, &TGlyphForgeEngine::Instance());
    design.Build(f);
    f.C.SetUsedHandlerNames(&design.Handlers);
    f.C.FillUsedObjectTypes();
    // The IDE's order for C.
    const auto resources = f.C.GenerateResources();
    const auto resourcesHeader = f.C.GenerateResourcesHeader();
    ASSERT_NE(resources, nullptr) << f.Shown();
    ASSERT_NE(resourcesHeader, nullptr);
    const auto driver = f.C.GenerateDriver();
    ASSERT_NE(driver, nullptr) << f.Shown();
    const auto events = f.C.GenerateEvents({});
    const auto main = f.C.GenerateMain();
    const auto objects = f.C.GenerateObjects();
    ASSERT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
    // The shipped header was copied beside the modules.
    const std::string chip = f.C.FTChipName;
    ASSERT_TRUE(std::filesystem::exists(f.Folder / (chip + "_Types.h")));
    // Every font table and picture array is declared by the header.
    EXPECT_EQ(resourcesHeader->size(), 5 + f.C.Fonts.Entries.size() + f.C.Images.Count()) << Text(*resourcesHeader);
    qb::test::WriteAll(f.Folder / "Demo_resources.c", Text(*resources));
    qb::test::WriteAll(f.Folder / "Demo_resources.h", Text(*resourcesHeader));
    qb::test::WriteAll(f.Folder / "built_in.h", "");
    const std::string all = Text(*driver) + Text(*objects) + Text(*events) + Text(*main) + Text(*resources);
    qb::test::WriteAll(f.Folder / "prelude.h", Prelude(all, chip));
    qb::test::WriteAll(f.Folder / "Demo_objects.h", Rewritten(Text(*objects)));
    qb::test::WriteAll(f.Folder / "Demo_driver.c", Rewritten(Text(*driver)));
    qb::test::WriteAll(f.Folder / "Demo_events_code.c", Text(*events));
    qb::test::WriteAll(f.Folder / "Demo_main.c", Text(*main));
    for (const char* module : {"Demo_objects.h", "Demo_resources.h", "Demo_resources.c", "Demo_driver.c",
                               "Demo_events_code.c", "Demo_main.c"}) {
      SCOPED_TRACE(module);
      const auto run = qb::test::RunTool({"avr-gcc", "-mmcu=atmega2560", "-std=gnu11", "-c",
                                          "-Werror=implicit-function-declaration", "-Wno-implicit-int", "-include",
                                          (f.Folder / "prelude.h").string(), "-x", "c", (f.Folder / module).string(),
                                          "-o", (f.Folder / (std::string(module) + ".o")).string()});
      EXPECT_EQ(run.Code, 0) << run.Output;
    }
    // The resources module defines every table the header declares.
    const auto tables = qb::test::RunTool({"avr-nm", (f.Folder / "Demo_resources.c.o").string()});
    for (size_t i = 0; i < f.C.Fonts.Entries.size(); ++i)
      EXPECT_NE(tables.Output.find(" " + f.C.FontEntryName(i) + "\n"), std::string::npos) << tables.Output;
    for (const auto& image : f.C.Images.Items())
      EXPECT_NE(tables.Output.find(" " + image.Identifier + "\n"), std::string::npos) << tables.Output;
    // The driver defines every screen and object the header declares.
    const auto nm = qb::test::RunTool({"avr-nm", (f.Folder / "Demo_driver.c.o").string()});
    // ... and the same routines and configuration records as the BASIC
    // driver of the design: the routine heads after its "implements", the
    // records of its module head.
    f.Generator.SetUsedHandlerNames(&design.Handlers);
    f.Generator.FillUsedObjectTypes();
    ASSERT_NE(f.Generator.GenerateResources(), nullptr) << f.Shown();
    const auto basic = f.Generator.GenerateDriver();
    ASSERT_NE(basic, nullptr) << f.Shown();
    std::set<std::string> routines, records;
    bool body = false;
    static const std::regex head(R"(^sub (procedure|function) +(\w+))"), record(R"(^const (PNRA_\w+_CONFIG_\w+) as )");
    for (const auto& line : *basic) {
      std::smatch m;
      body = body || line == "implements";
      if (body && std::regex_search(line, m, head)) routines.insert(m[2].str());
      if (std::regex_search(line, m, record)) records.insert(m[1].str());
    }
    ASSERT_GT(routines.size(), 20u);
    ASSERT_GT(records.size(), 5u);
    std::set<std::string> cRoutines, cRecords;
    static const std::regex text(R"(\b[Tt] (\w+)\n)"), data(R"(\b[DdRrBb] (PNRA_\w+_CONFIG_\w+)\n)");
    for (auto it = std::sregex_iterator(nm.Output.begin(), nm.Output.end(), text); it != std::sregex_iterator(); ++it)
      cRoutines.insert((*it)[1].str());
    for (auto it = std::sregex_iterator(nm.Output.begin(), nm.Output.end(), data); it != std::sregex_iterator(); ++it)
      cRecords.insert((*it)[1].str());
    EXPECT_EQ(cRoutines, routines) << nm.Output;
    EXPECT_EQ(cRecords, records) << nm.Output;
    for (TatDiagram* screen : f.Screens) {
      EXPECT_NE(nm.Output.find(" " + screen->Name + "\n"), std::string::npos) << screen->Name << nm.Output;
      for (size_t i = 0; i < screen->ControlCount(); ++i)
        EXPECT_NE(nm.Output.find(" " + screen->Controls(i)->Name + "\n"), std::string::npos)
            << screen->Controls(i)->Name;
    }
  }
}

}  // namespace
}  // namespace test_c_modules_compile
}  // namespace qb::generators::test
