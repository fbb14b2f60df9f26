// The fixture designs generated in C and in Pascal with glyphforge's fonts:
// avr-gcc compiles the C objects header, resources header and resources,
// events and main modules; the Pascal units are well formed; and both sets
// name the same records, constants, arrays and handlers as the BASIC set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "designer/generators/code_generator_c_pascal.h"
#include "designer/generators/font_engine.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_generation.h"

namespace qb::generators::test {
namespace {

// One generation of a fixture design in an output language, through the
// generator's operations in the generate command's order.
struct TLanguageRun {
  TLanguageRun(TGenerationRig& rig, uint8_t language)
      : Context(language, rig.F.Dialogs,
                {[] { return std::string("01.02.2024 03:04:05"); }, &TGlyphForgeEngine::Instance(), nullptr, {}}),
        Screens(rig.F.Screens),
        Names(HandlerNamesOf(rig.F.Screens)),
        Generator(CreateGenericCodeGenerator(Context)) {
    Generator->SetProjectFile(rig.F.Project.FileName);
    Generator->SetScreens(&Screens);
    Generator->FillUsedObjectTypes();
    Generator->SetUsedHandlerNames(&Names);
    Keep("resources", Generator->GenerateResources());
    Keep("resources header", Generator->GenerateResourcesHeader());
    Keep("driver", Generator->GenerateDriver());
    Keep("events", Generator->GenerateEvents({}));
    Keep("main", Generator->GenerateMain());
    Keep("objects", Generator->GenerateObjects());
  }
  void Keep(const std::string& name, std::unique_ptr<TStringList> lines) {
    if (lines != nullptr) Modules[name] = *lines;
  }
  TGenerationContext Context;
  TScreenList Screens;
  TStringList Names;
  std::unique_ptr<TCodeGeneratorBase> Generator;
  std::map<std::string, TStringList> Modules;
};

std::string Join(const TStringList& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The fixtures whose designs keep their resources in code (the binary one
// has no resources module of this generator).
std::vector<TFixtureDesign> CodeResourceFixtures() {
  std::vector<TFixtureDesign> out;
  for (const TFixtureDesign& d : FixtureDesigns())
    if (d.Name != "binary") out.push_back(d);
  return out;
}

// avr-gcc's messages when the file does not compile, else empty.
std::string AvrGccFails(const std::filesystem::path& dir, const std::string& file) {
  const auto log = dir / (file + ".log");
  const std::string cmd = "avr-gcc -mmcu=atmega2560 -std=gnu11 -Werror=implicit-function-declaration -include " +
                          (dir / "prelude.h").string() + " -I " + dir.string() + " -c " + (dir / file).string() +
                          " -o " + (dir / (file + ".o")).string() + " > " + log.string() + " 2>&1";
  return std::system(cmd.c_str()) == 0 ? std::string() : qb::test::ReadAll(log);
}

TEST(ScreenCPascalSets, CModulesCompileWithAvrGcc) {
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  for (const TFixtureDesign& design : CodeResourceFixtures()) {
    SCOPED_TRACE(design.Name);
    const auto dir = qb::test::ScratchFolder("cset_" + design.Name);
    TGenerationRig rig(dir, design.Board, &TGlyphForgeEngine::Instance());
    ASSERT_TRUE(BuildFixtureDesign(design.Name, rig, dir));
    TLanguageRun c(rig, olC);
    EXPECT_TRUE(rig.F.Dialogs.Shown.empty()) << rig.F.Dialogs.Shown[0].Content;
    // The target compiler's memory words are empty for avr-gcc.
    std::ofstream(dir / "prelude.h") << "#define code\n#define far\n";
    std::ofstream(dir / "Demo_objects.h") << Join(c.Modules["objects"]);
    std::ofstream(dir / "Demo_resources.h") << Join(c.Modules["resources header"]);
    for (const auto& [module, file] : std::vector<std::pair<std::string, std::string>>{
             {"resources", "Demo_resources.c"}, {"events", "Demo_events_code.c"}, {"main", "Demo_main.c"}}) {
      ASSERT_FALSE(c.Modules[module].empty()) << module;
      std::ofstream(dir / file) << Join(c.Modules[module]);
      EXPECT_EQ(AvrGccFails(dir, file), "") << file;
    }
  }
}

// The names a module set declares, by kind, read by patterns of each
// language.
struct TNames {
  std::set<std::string> Records, Constants, Arrays, Handlers;
};

void Collect(const TStringList& lines, const std::regex& pattern, std::set<std::string>& into) {
  std::smatch m;
  for (const std::string& line : lines)
    for (auto it = std::sregex_iterator(line.begin(), line.end(), pattern); it != std::sregex_iterator(); ++it)
      into.insert((*it)[1]);
}

TNames NamesOf(std::map<std::string, TStringList>& modules, uint8_t language) {
  TNames n;
  const TStringList& objects = modules["objects"];
  switch (language) {
    case olBasic:
      Collect(objects, std::regex(R"(^structure (\w+))"), n.Records);
      Collect(objects, std::regex(R"(^ *const +(\w+) *=)"), n.Constants);
      Collect(modules["resources"], std::regex(R"(^const (\w+) as byte\[)"), n.Arrays);
      Collect(modules["events"], std::regex(R"(^sub procedure (\w+)\(\)$)"), n.Handlers);
      break;
    case olPascal:
      Collect(objects, std::regex(R"(^type (\w+) = record)"), n.Records);
      Collect(objects, std::regex(R"(^ *const +(\w+) *= *\d+;)"), n.Constants);
      Collect(modules["resources"], std::regex(R"(^const (\w+) : array\[)"), n.Arrays);
      Collect(modules["events"], std::regex(R"(^procedure (\w+)\(\);$)"), n.Handlers);
      break;
    default:
      Collect(objects, std::regex(R"(^\} (T\w+);)"), n.Records);
      Collect(objects, std::regex(R"(^typedef .*struct \w+ (T\w*Screen);)"), n.Records);
      Collect(objects, std::regex(R"((_\w+)[,}])"), n.Constants);
      Collect(objects, std::regex(R"(^extern const (\w+);)"), n.Constants);
      Collect(modules["resources"], std::regex(R"( (\w+)\[\d*\] = \{)"), n.Arrays);
      Collect(modules["events"], std::regex(R"(^void (\w+)\(\) \{)"), n.Handlers);
      // The C header's own structures of the controller settings.
      n.Records.erase("TTPConstants");
      n.Records.erase("TLCDRasterTiming");
      break;
  }
  return n;
}

TEST(ScreenCPascalSets, SameNamesAsTheBasicSet) {
  for (const TFixtureDesign& design : CodeResourceFixtures()) {
    SCOPED_TRACE(design.Name);
    const auto dir = qb::test::ScratchFolder("nset_" + design.Name);
    TGenerationRig rig(dir, design.Board, &TGlyphForgeEngine::Instance());
    ASSERT_TRUE(BuildFixtureDesign(design.Name, rig, dir));
    TLanguageRun basic(rig, olBasic);
    const TNames b = NamesOf(basic.Modules, olBasic);
    EXPECT_FALSE(b.Records.empty());
    EXPECT_FALSE(b.Arrays.empty());
    for (const uint8_t language : {olC, olPascal}) {
      SCOPED_TRACE(int(language));
      TLanguageRun run(rig, language);
      const TNames n = NamesOf(run.Modules, language);
      EXPECT_EQ(n.Records, b.Records);
      EXPECT_EQ(n.Constants, b.Constants);
      EXPECT_EQ(n.Arrays, b.Arrays);
      EXPECT_EQ(n.Handlers, b.Handlers);
    }
  }
}

// The Pascal units of the objects, resources and events modules and the
// main program: their heads, "end." as their last line, and as many "end"
// words as blocks that "begin", "record" open.
TEST(ScreenCPascalSets, PascalUnitsAreWellFormed) {
  for (const TFixtureDesign& design : CodeResourceFixtures()) {
    SCOPED_TRACE(design.Name);
    const auto dir = qb::test::ScratchFolder("pset_" + design.Name);
    TGenerationRig rig(dir, design.Board, &TGlyphForgeEngine::Instance());
    ASSERT_TRUE(BuildFixtureDesign(design.Name, rig, dir));
    TLanguageRun p(rig, olPascal);
    for (const auto& [module, head] : std::vector<std::pair<std::string, std::string>>{
             {"objects", "unit Demo_objects;"},
             {"resources", "unit Demo_resources;"},
             {"events", "unit Demo_events_code;"},
             {"main", "program Demo_main;"}}) {
      SCOPED_TRACE(module);
      const TStringList& lines = p.Modules[module];
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(std::find(lines.begin(), lines.end(), head), lines.end());
      EXPECT_EQ(platform::Trim(lines.back()), "end.");
      int opened = 0, closed = 0;
      const std::regex word(R"(\b(begin|record|end)\b)");
      for (const std::string& line : lines) {
        const std::string code = line.substr(0, line.find("//"));
        for (auto it = std::sregex_iterator(code.begin(), code.end(), word); it != std::sregex_iterator(); ++it)
          ((*it)[1] == "end" ? closed : opened) += 1;
      }
      // A unit's final "end." closes the unit, a program's its main block.
      EXPECT_EQ(module == "main" ? opened : opened + 1, closed);
      for (const std::string& line : lines) {
        EXPECT_EQ(line.find(" as "), std::string::npos) << line;
        EXPECT_NE(line.rfind("'", 0), 0u) << line;
      }
    }
  }
}

}  // namespace
}  // namespace qb::generators::test
