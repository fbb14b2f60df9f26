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
#include <sstream>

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

// ---- the prelude: the stub libraries' interfaces in C ----------------------------------------

// A stub's BASIC type as C: pointers to code memory as "const void *" (the
// generated code hands fonts, pictures and captions of either signedness).
std::string CType(std::string t) {
  t = platform::Trim(t);
  if (t.rfind("^const far", 0) == 0) return "const void *";
  if (t == "string" || t == "^char") return "char *";
  if (t == "^byte") return "unsigned char *";
  if (t == "^word") return "unsigned int *";
  if (t.rfind("^", 0) == 0) return "void *";
  if (t == "byte") return "unsigned char";
  if (t == "char") return "char";
  if (t == "word") return "unsigned int";
  if (t == "integer") return "int";
  if (t == "longword") return "unsigned long";
  if (t == "longint") return "long";
  return "int";
}

// "dim a, b as T, dim c as U" as C parameters.
std::string CParameters(const std::string& text) {
  std::string out;
  static const std::regex group(R"(dim\s+(?:byref\s+)?([\w,\s]+?)\s+as\s+([\^\w ]+?)\s*(?=,\s*dim\b|$))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), group); it != std::sregex_iterator(); ++it) {
    std::stringstream names((*it)[1].str());
    for (std::string name; std::getline(names, name, ',');)
      out += (out.empty() ? "" : ", ") + CType((*it)[2].str()) + " " + platform::Trim(name);
  }
  return out.empty() ? "void" : out;
}

// The interface part (before "implements") of each stub library the
// generic generator's code calls, as C declarations: routines with the
// argument orders of the stubs, constants as macros, variables as externs.
std::string PreludeFromStubs() {
  // The target compiler's memory words are empty for avr-gcc; its built-in
  // delay routine is no library's.
  std::string out = "#define code\n#define far\nvoid Delay_ms(unsigned long time_in_ms);\n";
  const std::filesystem::path folder = std::filesystem::path(QB_SCREEN_INSTALL_DIR) / "Uses" / "LTE64KW";
  for (const char* stub : {"__Lib_TFT_Defs_Stub", "__Lib_TFT_16bit_Defs_Stub", "__Lib_TFT_Stub", "__Lib_TFT_16bit_Stub",
                           "__Lib_TouchPanel_Stub", "__Lib_STMPE610_Stub", "__Lib_TSC2006_Stub", "__Lib_ADC_Stub",
                           "__Lib_String_Stub", "__Lib_Conversions_Stub", "__Lib_TFT_Fonts_Stub"}) {
    std::stringstream text(qb::test::ReadAll(folder / (std::string(stub) + ".qbas")));
    std::string line, pending;
    static const std::regex routine(R"(^sub (procedure|function) (\w+)\((.*)\)(?: as (.+))?$)");
    static const std::regex constant(R"(^const (\w+)\s*(?:as \w+\s*)?=\s*(.+)$)");
    static const std::regex variable(R"(^dim ([\w, ]+) as (\w+)$)");
    static const std::regex array(R"(^const (\w+) as byte\[(\d+)\] = .*$)");
    while (std::getline(text, line)) {
      line = platform::Trim(line.substr(0, line.find('\r')));
      if (line == "implements") break;
      if (!pending.empty()) line = pending + " " + line, pending.clear();
      if (!line.empty() && line.back() == ',') {
        pending = line;
        continue;
      }
      std::smatch m;
      if (std::regex_match(line, m, array))
        out += "extern const unsigned char " + m[1].str() + "[" + m[2].str() + "];\n";
      else if (std::regex_match(line, m, routine))
        out += (m[1] == "function" ? CType(m[4]) : std::string("void")) + " " + m[2].str() + "(" + CParameters(m[3]) + ");\n";
      else if (std::regex_match(line, m, constant))
        out += "#define " + m[1].str() + " (" + platform::Trim(m[2].str()) + ")\n";
      else if (std::regex_match(line, m, variable))
        out += "extern " + CType(m[2]) + " " + m[1].str() + ";\n";
    }
  }
  return out;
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
    std::ofstream(dir / "prelude.h") << PreludeFromStubs();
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

// The C driver without the routines that are still written in BASIC (a
// routine's head at the line start: "sub procedure", "sub function"; the
// C text calls such a routine through a prototype "void NAME();" or "int
// NAME();" put after the include lines), each pin line "sbit NAME at VALUE;" / "char NAME at
// VALUE;" rewritten to "extern volatile unsigned char NAME;".
std::string CDriverWithoutBasicRoutines(const TStringList& driver) {
  static const std::regex pin(R"(^\s*(?:unsigned int |sbit |char )(\w+) +at +[\w.]+;)");
  static const std::regex basicHead(R"(^sub (procedure|function) (\w+)\()");
  std::string includes, prototypes, body;
  bool basic = false;
  for (const std::string& line : driver) {
    std::smatch m;
    if (!basic && (line.rfind("sub procedure ", 0) == 0 || line.rfind("sub function ", 0) == 0)) {
      basic = true;
      if (std::regex_search(line, m, basicHead))
        prototypes += (m[1] == "function" ? "int " : "void ") + m[2].str() + "();\n";
    }
    if (basic || line == "end.") {
      if (line == "end sub") basic = false;
      continue;
    }
    if (line.rfind("#include", 0) == 0)
      includes += line + "\n";
    else if (std::regex_search(line, m, pin))
      body += "extern volatile unsigned char " + m[1].str() + ";\n";
    else
      body += line + "\n";
  }
  return includes + prototypes + body;
}

// The C driver's declarations, screen tables, InitializeTouchPanel,
// InitializeObjects, inside test, accessors, SetCurrentOvScreenByIndex,
// DrawScreen, Get_Object, the touch dispatch, Check_TP and Start_TP compile
// against the generated headers.
TEST(ScreenCPascalSets, CDriverRoutinesCompileWithAvrGcc) {
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  for (const TFixtureDesign& design : CodeResourceFixtures()) {
    SCOPED_TRACE(design.Name);
    const auto dir = qb::test::ScratchFolder("cdrv_" + design.Name);
    TGenerationRig rig(dir, design.Board, &TGlyphForgeEngine::Instance());
    ASSERT_TRUE(BuildFixtureDesign(design.Name, rig, dir));
    TLanguageRun c(rig, olC);
    std::ofstream(dir / "prelude.h") << PreludeFromStubs();
    std::ofstream(dir / "Demo_objects.h") << Join(c.Modules["objects"]);
    std::ofstream(dir / "Demo_resources.h") << Join(c.Modules["resources header"]);
    std::ofstream(dir / "Demo_driver.c") << CDriverWithoutBasicRoutines(c.Modules["driver"]);
    EXPECT_EQ(AvrGccFails(dir, "Demo_driver.c"), "");
    const TStringList& d = c.Modules["driver"];
    const bool touch = rig.F.Project.TouchPanelEnabled;
    for (const char* head : {"void Process_TP_Press(unsigned int X, unsigned int Y) {",
                             "void Process_TP_Down(unsigned int X, unsigned int Y) {",
                             "void Process_TP_Up(unsigned int X, unsigned int Y) {", "void Check_TP() {"})
      EXPECT_EQ(std::find(d.begin(), d.end(), head) != d.end(), touch) << head;
    for (const char* head : {"void InitializeTouchPanel() { // static", "void Start_TP() {"})
      EXPECT_NE(std::find(d.begin(), d.end(), head), d.end()) << head;
    const bool fixed = c.Generator->HasStaticScreens();
    EXPECT_NE(std::find(d.begin(), d.end(),
                        fixed ? "void DrawScreen(unsigned int aScreenID) {" : "void DrawScreen(TScreen *aScreen) {"),
              d.end());
    EXPECT_EQ(std::find(d.begin(), d.end(), "void SetCurrentOvScreenByIndex(unsigned aScreenID) {") != d.end(), fixed);
    EXPECT_EQ(d.back(), "}");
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
