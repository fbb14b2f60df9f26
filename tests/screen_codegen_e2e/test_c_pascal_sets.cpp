// The fixture designs generated in C and in Pascal with glyphforge's fonts:
// avr-gcc compiles the C objects header, resources header and resources,
// events, main and driver modules; the Pascal units are well formed and the
// Pascal driver holds no BASIC; and both sets name the same records,
// constants, arrays and handlers as the BASIC set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "designer/core/configure.h"
#include "designer/generators/code_generator_c_pascal.h"
#include "designer/generators/font_engine.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_generation.h"

namespace qb::generators::test {
namespace test_c_pascal_sets {
namespace {

// The board's code blocks are the user's own code in the project's
// language (the fixture boards hold the BASIC forms): the resistive
// panel's ADC initialisation, the MCU initialisation, and on a board with
// an external-memory read routine its declaration, the routine and an
// initialisation routine that names the resource file.
bool BoardCodeIn(TGenerationRig& rig, uint8_t language) {
  qb::designer::TBoard& board = rig.F.Board();
  auto* tp = board.GetTPDefaultConfig();
  const bool extMem = !board.ExtMem.ReadCode.empty();
  switch (language) {
    case olC:
      if (tp != nullptr) tp->AdcInitCode = {"void Init_ADC() {", "  ADC_Init();", "}"};
      board.McuInit = {"void Init_MCU() {", "  Delay_ms(1);", "}"};
      if (extMem) {
        board.ExtMem.DeclarationCode = {"char* TFT_Get_Data(unsigned long offset, unsigned int count, unsigned int *num);"};
        board.ExtMem.ReadCode = {"char* TFT_Get_Data(unsigned long offset, unsigned int count, unsigned int *num) {",
                                 "  return 0;", "}"};
        board.ExtMem.InitialisationCode = {"void Init_Ext_Mem() {", "  // opens %file_name", "}"};
      }
      break;
    case olPascal:
      if (tp != nullptr) tp->AdcInitCode = {"procedure Init_ADC();", "  begin", "    ADC_Init();", "  end;"};
      board.McuInit = {"procedure Init_MCU();", "  begin", "    Delay_ms(1);", "  end;"};
      if (extMem) {
        board.ExtMem.DeclarationCode = {
            "function TFT_Get_Data(offset : dword; count : word; var num : word) : ^byte;"};
        board.ExtMem.ReadCode = {"function TFT_Get_Data(offset : dword; count : word; var num : word) : ^byte;",
                                 "  begin", "    Result := 0;", "  end;"};
        board.ExtMem.InitialisationCode = {"procedure Init_Ext_Mem();", "  begin", "    // opens %file_name",
                                           "  end;"};
      }
      break;
    default:
      if (tp != nullptr) tp->AdcInitCode = {"sub procedure Init_ADC()", "  ADC_Init()", "end sub"};
      board.McuInit = {"sub procedure Init_MCU()", "  Delay_ms(1)", "end sub"};
      if (extMem) {
        const std::string head =
            "sub function TFT_Get_Data(dim offset as longword, dim count as word, dim num as ^word) as ^byte";
        board.ExtMem.DeclarationCode = {head};
        board.ExtMem.ReadCode = {head, "  Result = 0", "end sub"};
        board.ExtMem.InitialisationCode = {"sub procedure Init_Ext_Mem()", "  ' opens %file_name", "end sub"};
      }
      break;
  }
  return true;
}

// One generation of a fixture design in an output language, through the
// generator's operations in the generate command's order.
struct TLanguageRun {
  TLanguageRun(TGenerationRig& rig, uint8_t language)
      : BoardCode(BoardCodeIn(rig, language)),
        Context(language, rig.F.Dialogs,
                {[] { return std::string("01.02.2024 03:04:05"); }, &TGlyphForgeEngine::Instance(), nullptr, {}}),
        Screens(rig.F.Screens),
        Names(HandlerNamesOf(rig.F.Screens)),
        Generator(CreateGenericCodeGenerator(Context)) {
    Generator->SetProjectFile(rig.F.Project.FileName);
    Generator->SetScreens(&Screens);
    Generator->FillUsedObjectTypes();
    Generator->SetUsedHandlerNames(&Names);
    // The name the generate command gives the resource file it saves.
    if (rig.F.Project.UseBinaryResources()) Generator->BinaryResourceFile = "Demo.RES";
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
  bool BoardCode;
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
  // delay routine is no library's. The device's registers (the ports the
  // board names) come from avr-libc's device header, as the target
  // compiler takes them from the device's definition.
  std::string out = "#include <avr/io.h>\n#define code\n#define far\nvoid Delay_ms(unsigned long time_in_ms);\n";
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

// A driver with its BASIC routines taken out (a routine's head "sub
// procedure" or "sub function" at the line start, through its "end sub"),
// and their names: a C or Pascal driver must have none.
struct TWithoutBasicRoutines {
  TStringList Lines;
  std::vector<std::string> Basic;
};

TWithoutBasicRoutines WithoutBasicRoutines(const TStringList& driver) {
  static const std::regex basicHead(R"(^sub (?:procedure|function) (\w+) *\()");
  TWithoutBasicRoutines out;
  bool basic = false;
  for (const std::string& line : driver) {
    std::smatch m;
    if (!basic && std::regex_search(line, m, basicHead)) {
      out.Basic.push_back(m[1]);
      basic = true;
    }
    if (basic) {
      if (line == "end sub") basic = false;
      continue;
    }
    out.Lines.push_back(line);
  }
  return out;
}

// The drivers' runs: every fixture, and the STMPE610 and TSC2006 boards
// once more with manual calibration (the controllers' calibration screen).
std::vector<std::pair<TFixtureDesign, bool>> DriverRuns() {
  std::vector<std::pair<TFixtureDesign, bool>> runs;
  for (const TFixtureDesign& design : FixtureDesigns()) runs.emplace_back(design, false);
  for (const TFixtureDesign& design : FixtureDesigns())
    if (design.Name == "stmpe610-preset" || design.Name == "tsc2006") runs.emplace_back(design, true);
  return runs;
}

// The C driver as avr-gcc compiles it: each pin line "sbit NAME at
// VALUE;" / "char NAME at VALUE;" rewritten to "extern volatile unsigned
// char NAME;".
std::string CDriverForAvrGcc(const TWithoutBasicRoutines& driver) {
  static const std::regex pin(R"(^\s*(?:unsigned int |sbit |char )(\w+) +at +[\w.]+;)");
  std::string includes, body;
  for (const std::string& line : driver.Lines) {
    std::smatch m;
    if (line.rfind("#include", 0) == 0)
      includes += line + "\n";
    else if (std::regex_search(line, m, pin))
      body += "extern volatile unsigned char " + m[1].str() + ";\n";
    else
      body += line + "\n";
  }
  return includes + body;
}

// The C driver of every fixture compiles against the generated headers:
// declarations, the board's code blocks, the controller configuration
// routines, InitializeTouchPanel, the calibration screen, InitializeObjects,
// accessors, SetCurrentOvScreenByIndex, DrawScreen, Get_Object, the touch
// dispatch, Check_TP, Start_TP, the draw routines and the progress bar
// routines. No routine is left in BASIC.
TEST(ScreenCPascalSets, CDriverRoutinesCompileWithAvrGcc) {
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  for (const auto& [design, manual] : DriverRuns()) {
    SCOPED_TRACE(design.Name + (manual ? ", manual calibration" : ""));
    const auto dir = qb::test::ScratchFolder("cdrv_" + design.Name);
    TGenerationRig rig(dir, design.Board, &TGlyphForgeEngine::Instance());
    ASSERT_TRUE(BuildFixtureDesign(design.Name, rig, dir));
    if (manual) rig.F.Board().SetCalibrationPreset(false);
    TLanguageRun c(rig, olC);
    std::ofstream(dir / "prelude.h") << PreludeFromStubs();
    std::ofstream(dir / "Demo_objects.h") << Join(c.Modules["objects"]);
    std::ofstream(dir / "Demo_resources.h") << Join(c.Modules["resources header"]);
    const TWithoutBasicRoutines stripped = WithoutBasicRoutines(c.Modules["driver"]);
    EXPECT_EQ(stripped.Basic, std::vector<std::string>()) << "routines written in BASIC";
    std::ofstream(dir / "Demo_driver.c") << CDriverForAvrGcc(stripped);
    EXPECT_EQ(AvrGccFails(dir, "Demo_driver.c"), "");
    const TStringList& d = c.Modules["driver"];
    const bool touch = rig.F.Project.TouchPanelEnabled;
    for (const char* head : {"void Process_TP_Press(unsigned int X, unsigned int Y) {",
                             "void Process_TP_Down(unsigned int X, unsigned int Y) {",
                             "void Process_TP_Up(unsigned int X, unsigned int Y) {", "void Check_TP() {"})
      EXPECT_EQ(std::find(d.begin(), d.end(), head) != d.end(), touch) << head;
    for (const char* head : {"static void InitializeTouchPanel() {", "void Start_TP() {"})
      EXPECT_NE(std::find(d.begin(), d.end(), head), d.end()) << head;
    const bool fixed = c.Generator->HasStaticScreens();
    EXPECT_NE(std::find(d.begin(), d.end(),
                        fixed ? "void DrawScreen(unsigned int aScreenID) {" : "void DrawScreen(TScreen *aScreen) {"),
              d.end());
    EXPECT_EQ(std::find(d.begin(), d.end(), "void SetCurrentOvScreenByIndex(unsigned aScreenID) {") != d.end(), fixed);
    EXPECT_EQ(d.back(), "}");
    // The board's blocks are copied, with the resource file named; the
    // routines they hold are called.
    const bool binary = rig.F.Project.UseBinaryResources();
    EXPECT_EQ(binary, design.Name == "binary");
    EXPECT_NE(std::find(d.begin(), d.end(), "  Init_MCU();"), d.end());
    EXPECT_EQ(std::find(d.begin(), d.end(), "  Init_Ext_Mem();") != d.end(), binary);
    EXPECT_EQ(std::find(d.begin(), d.end(), "// Extern memory interface") != d.end(), binary);
    for (const std::string& line : d) EXPECT_EQ(platform::UpperCase(line).find("%FILE_NAME"), std::string::npos) << line;
    if (binary) {
      EXPECT_NE(std::find(d.begin(), d.end(), "  // opens Demo.RES"), d.end());
    }
    if (touch && c.Generator->TouchControllerCode() == 1) {
      EXPECT_NE(std::find(d.begin(), d.end(), "  Init_ADC();"), d.end());
    }
    EXPECT_EQ(std::find(d.begin(), d.end(), "void Calibrate() {") != d.end(),
              touch && !rig.F.Board().GetCalibrationPreset());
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

// The Pascal driver unit holds no BASIC: no
// BASIC routine head, declaration, block end or comment, no " as " (string
// literals and "//" comments set aside), the unit's head and "end.", and
// as many "end" words as "begin", "case" and "record" open.
TEST(ScreenCPascalSets, PascalDriverHasNoBasicLines) {
  static const std::regex basic(R"(^\s*(sub |dim |end sub\b|end if\b|wend\b|next\b|structure\b|module\b|include\b|implements\b))");
  static const std::regex literal(R"('[^']*')");
  static const std::regex word(R"(\b(begin|case|record|end)\b)");
  for (const auto& [design, manual] : DriverRuns()) {
    SCOPED_TRACE(design.Name + (manual ? ", manual calibration" : ""));
    const auto dir = qb::test::ScratchFolder("pdrv_" + design.Name);
    TGenerationRig rig(dir, design.Board, &TGlyphForgeEngine::Instance());
    ASSERT_TRUE(BuildFixtureDesign(design.Name, rig, dir));
    if (manual) rig.F.Board().SetCalibrationPreset(false);
    TLanguageRun p(rig, olPascal);
    const TWithoutBasicRoutines driver = WithoutBasicRoutines(p.Modules["driver"]);
    EXPECT_EQ(driver.Basic, std::vector<std::string>()) << "routines written in BASIC";
    ASSERT_FALSE(driver.Lines.empty());
    EXPECT_EQ(driver.Lines.front(), "unit Demo_driver;");
    EXPECT_EQ(driver.Lines.back(), "end.");
    int opened = 0, closed = 0;
    for (const std::string& line : driver.Lines) {
      std::string code = std::regex_replace(line, literal, "''");
      code = code.substr(0, code.find("//"));
      EXPECT_FALSE(std::regex_search(code, basic)) << line;
      EXPECT_EQ(code.find(" as "), std::string::npos) << line;
      EXPECT_EQ(std::regex_replace(code, std::regex("''"), "").find('\''), std::string::npos) << line;
      for (auto it = std::sregex_iterator(code.begin(), code.end(), word); it != std::sregex_iterator(); ++it)
        ((*it)[1] == "end" ? closed : opened) += 1;
    }
    // The final "end." closes the unit.
    EXPECT_EQ(opened + 1, closed);
  }
}

// TFTIntern_Config in C on a board with the MCU-internal display
// controller (ping-pong on): the raster timing variable is the objects
// header's TLCDRasterTiming with the fields the routine sets, and the
// routine compiles against the controller library's routines, declared
// here as the library takes them (no stub library has them).
TEST(ScreenCPascalSets, InternalControllerConfigCompilesWithAvrGcc) {
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  const auto dir = qb::test::ScratchFolder("ctiva");
  TGenerationRig rig(dir, {"Generic_TIVA_480x272", "TIVA", "Default", "480x272", qb::designer::_arAVR, "ATmega2560"},
                     &TGlyphForgeEngine::Instance());
  ASSERT_TRUE(BuildFixtureDesign("touch-off", rig, dir));
  SetTivaSettings(rig.F.Board(), "0x1000", true);
  TLanguageRun c(rig, olC);
  EXPECT_TRUE(rig.F.Dialogs.Shown.empty()) << rig.F.Dialogs.Shown[0].Content;
  const TStringList& d = c.Modules["driver"];
  const auto head = std::find(d.begin(), d.end(), "char TFTIntern_Config() {");
  ASSERT_NE(head, d.end());
  const auto end = std::find(head, d.end(), "}");
  ASSERT_NE(end, d.end());
  EXPECT_NE(std::find(head, end, "  TFTIntern_RasterFrameBufferSet(1, (unsigned long *)(0x10000000+0x1000),261120);"), end);
  std::ofstream(dir / "prelude.h") << "#define code\n#define far\n";
  std::ofstream(dir / "Demo_objects.h") << Join(c.Modules["objects"]);
  std::ofstream(dir / "Demo_resources.h") << Join(c.Modules["resources header"]);
  std::ofstream(dir / "config.c")
      << "#include \"Demo_objects.h\"\n"
         "extern volatile unsigned long SYSCTL_RCGCLCD;\n"
         "extern const unsigned long _GPIO_MODULE_LCD_RASTER_24BPP[];\n"
         "enum { _TFT_INTERN_MODE_RASTER = 0, _TFT_INTERN_MODE_AUTO_UFLOW_RESTART = 1,\n"
         "  _RASTER_FMT_ACTIVE_24BPP_UNPACKED = 2, _RASTER_LOAD_DATA_ONLY = 4, _RASTER_LOAD_PALETTE_ONLY = 8,\n"
         "  _RASTER_TIMING_SYNCS_ON_RISING_PIXCLK = 1, _RASTER_TIMING_ACTIVE_HIGH_OE = 2,\n"
         "  _RASTER_TIMING_ACTIVE_LOW_PIXCLK = 4, _RASTER_TIMING_ACTIVE_LOW_HSYNC = 8,\n"
         "  _RASTER_TIMING_ACTIVE_LOW_VSYNC = 16, _TFT_INTERN_DMA_PRIORITY_7 = 7, _TFT_INTERN_DMA_FIFORDY_512_WORDS = 8,\n"
         "  _TFT_INTERN_DMA_BURST_16 = 16, _TFT_INTERN_DMA_BYTE_ORDER_3210 = 32, _TFT_INTERN_DMA_PING_PONG = 64,\n"
         "  _TFT_INTERN_PALETTE_TYPE_DIRECT = 0 };\n"
         "void GPIO_Alternate_Function_Enable(const unsigned long *module);\n"
         "void TFTIntern_ModeSet(unsigned long mode, unsigned long pixel_clock, unsigned long system_clock);\n"
         "void TFTIntern_RasterConfigSet(unsigned long config, unsigned char palette_load_delay);\n"
         "void TFTIntern_RasterTimingSet(TLCDRasterTiming *timings);\n"
         "void TFTIntern_SetDisplaySize(unsigned int width, unsigned int height);\n"
         "void TFTIntern_DMAConfigSet(unsigned long config);\n"
         "void TFTIntern_RasterFrameBufferSet(unsigned char buffer, unsigned long *address, unsigned long size);\n"
         "void TFTIntern_RasterPaletteSet(unsigned long type, unsigned long *address, unsigned int first,\n"
         "                                unsigned int count, unsigned int order);\n"
         "void TFTIntern_SetMemoryStartAddr(unsigned int *address);\n"
         "void TFTIntern_RasterEnable(void);\n"
      << Join(TStringList(head, end + 1));
  EXPECT_EQ(AvrGccFails(dir, "config.c"), "");
}

}  // namespace
}  // namespace test_c_pascal_sets
}  // namespace qb::generators::test
