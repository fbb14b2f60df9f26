// avr-gcc compiles the FT8xx C driver's run-time routines, configuration
// records and start-up for three designs (constant screens on FT800, RAM
// screens on FT813, both kinds with every widget type on FT810), and
// avr-nm finds in the object file exactly the routines and records the
// BASIC driver defines.
//
// What the routines need from the objects header and the chip's types
// header is put together here (prelude.h): the shared and record types and
// the screen structures the C generator writes for the objects header
// (AddSharedTypes, AddScreenRecordFields), its object-type, event-type and
// stack-flag constants (as enumerations, so that they can label a switch's
// cases), the declarations of the screens, tables and InitObjects that
// the objects header carries, the chip types header the IDE ships
// (data/chip-types), and the chip library's constants, routines and
// controller record and the conversion routines of the target compiler's
// library (routines declared without parameter lists).
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "designer/generators/ft8xx/c_driver_runtime.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/c_fixture.h"
#include "tests/support/run_tool.h"

namespace qb::generators::test {
namespace test_c_driver_runtime_compile {
namespace {

using ft8xx::TCodeGeneratorFT800_C;

std::string Join(const TStringList& l) {
  std::string t;
  for (const auto& s : l) t += s + "\n";
  return t;
}

std::set<std::string> Matches(const std::string& text, const std::regex& re) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1].str());
  return found;
}

// The prelude of the routines' text.
std::string Prelude(TFt8xxCFixture& f, const std::string& routines) {
  TCodeGeneratorFT800_C& g = f.C;
  const std::string c = g.FTChipName;
  std::string p = "#include <string.h>\n#define code\n#define far\n";
  // The chip's constants and routines the text names.
  std::string constants;
  for (const auto& k : Matches(routines, std::regex(R"(\b(_FT8[01][02]_\w+))"))) constants += "  " + k + ",\n";
  if (!constants.empty()) p += "enum {\n  QB_FIRST_CHIP_CONSTANT = 1,\n" + constants + "};\n";
  for (const auto& r : Matches(routines, std::regex(R"(\b(FT8[01][02]_\w+|SPI\w*|Init_MCU|Init_Ext_Mem|IntToStr|Ltrim)\()")))
    p += "long " + r + "();\n";
  // The chip types header the IDE ships, and the library's controller
  // record.
  p += "#include \"" QB_SOURCE_DIR "/data/chip-types/" + c + "_Types.h\"\n";
  p += "extern T" + c + "Controller " + c + "_Controller;\n";
  p += "typedef unsigned long uintcolor_ft;\n"
       "typedef enum {taNone, taLeft, taCenter, taRight, taCenterX, taCenterY, taRightX} TTextAlign;\n"
       "typedef struct Screen TScreen;\ntypedef const struct CScreen TCScreen;\ntypedef struct OvScreen TOvScreen;\n";
  // The objects header's types, screens and constants.
  TStringList h;
  g.AddSharedTypes(h);
  auto screenRecord = [&](const std::string& name, const TObjTypeSet& types, bool current, bool constant) {
    h.push_back("struct " + name + " {");
    g.AddScreenRecordFields(h, types, current, constant);
    h.push_back("};");
  };
  if (g.HasStaticScreens()) screenRecord("CScreen", g.UsedTypesStatic, false, true);
  screenRecord("Screen", g.UsedTypesDynamic, false, false);
  if (g.HasStaticScreens()) screenRecord("OvScreen", g.UsedTypes, true, false);
  TStringList k;
  g.AddObjectTypeConstants(k, olC, false);
  g.AddEventTypeConstants(k, olC, false);
  g.AddStackFlagConstants(k, olC, false);
  static const std::regex constant(R"(^const (\w+)\s*= (.*);)");
  for (const auto& line : k) {
    std::smatch m;
    if (std::regex_search(line, m, constant)) h.push_back("enum { " + m[1].str() + " = " + m[2].str() + " };");
  }
  h.insert(h.end(), {"enum { PNRA_SNDACT_NONE = 0, PNRA_SNDACT_PLAY = 1, PNRA_SNDACT_STOP = 2 };",
                     "enum { PNRA_LOAD_RES_NONE = 0, PNRA_LOAD_RES_STATIC = 1, PNRA_LOAD_RES_DYNAMIC = 2,",
                     "       PNRA_LOAD_RES_ALL = 3 };",
                     "enum { PNRA_DISPLAY_EFF_NONE = 0, PNRA_DISPLAY_EFF_LIGHTS_FADE = 4, PNRA_DISPLAY_EFF_LIGHTS_OFF = 8 };",
                     "extern TTouchStat TouchS;", "extern const TDrawHandler DrawHandlerTable[];",
                     "void InitObjects(void);"});
  if (g.HasStaticScreens())
    h.insert(h.end(), {"extern TOvScreen    CurrentOvScreen;", "extern unsigned int CurrentScreenID;",
                       "extern TScreen  *const code DScreens[];", "extern TCScreen *const code CScreens[];"});
  else
    h.push_back("extern TScreen *CurrentScreen;");
  for (TatDiagram* s : f.Screens) {
    if (g.HasStaticScreens()) h.push_back("extern const unsigned int " + s->Name + "ScreenID;");
    h.push_back(std::string(ScreenIsStatic(s) ? "extern TCScreen " : "extern TScreen ") + s->Name + ";");
  }
  return p + Join(h);
}

// The compiler's error lines (its warnings left out).
std::string Errors(const std::string& output) {
  std::string errors;
  size_t from = 0;
  for (size_t to; (to = output.find('\n', from)) != std::string::npos; from = to + 1)
    if (output.find("error", from) < to) errors += output.substr(from, to - from + 1);
  return errors;
}

struct TDesign {
  std::string Name, Chip;
  std::function<void(TFt8xxCFixture&)> Build;
};

// Widgets of every type on their kind of screen: text classes with a
// custom font.
void EveryType(TFt8xxCFixture& f, TatDiagram* constant, TatDiagram& ram) {
  int n = 0;
  for (int type = 1; type <= 44; ++type) {
    if (ObjTypeClass(type).empty() || (IsStaticObjType(type) && constant == nullptr)) continue;
    TatDiagram& screen = IsStaticObjType(type) ? *constant : ram;
    if (ft8xx::WidgetCapabilities(ObjTypeClass(type)) & ft8xx::wcText)
      f.AddText(screen, "W" + std::to_string(n++), type, "DejaVu Sans", 10);
    else
      f.AddWidget(screen, "W" + std::to_string(n++), type);
  }
}

TEST(Ft8xxCDriverCompile, RoutinesAndRecordsOfThreeDesigns) {
  const TDesign designs[] = {
      {"constant screens", "FT800",
       [](TFt8xxCFixture& f) {
         TFixtureScreen& home = f.AddScreen("Home", true);
         home.StartScreen = true;
         f.AddWidget(home, "Button1", 2);
         f.AddText(home, "Label1", 6, "DejaVu Sans", 12);
         f.AddWidget(home, "Box1", 14);
         f.AddWidget(f.AddScreen("Settings", true), "Circle1", 10);
         qb::test::WriteAll(f.Folder / "pic.bmp", BmpBytes(4, 4, 8, std::vector<uint32_t>(256, 0)));
         f.AddImage(home, "Image1", f.Folder / "pic.bmp", 4, 4);
       }},
      {"RAM screens", "FT813",
       [](TFt8xxCFixture& f) {
         TFixtureScreen& home = f.AddScreen("Home");
         home.StartScreen = true;
         EveryType(f, nullptr, home);
       }},
      {"both kinds", "FT810",
       [](TFt8xxCFixture& f) {
         TFixtureScreen& home = f.AddScreen("Home", true);
         home.StartScreen = true;
         EveryType(f, &home, f.AddScreen("Second"));
       }},
  };
  for (const TDesign& d : designs) {
    SCOPED_TRACE(d.Name);
    TFt8xxSpec spec;
    spec.Chip = d.Chip;
    TFt8xxCFixture f(spec);
    d.Build(f);
    f.Fill();
    ASSERT_NE(f.Generator.GenerateResources(), nullptr) << f.Shown();
    ASSERT_NE(f.C.GenerateResources(), nullptr) << f.Shown();

    TStringList l;
    ft8xx::AddCConfigurationRecords(f.C, l);
    l.emplace_back();
    ft8xx::AddCDriverRoutines(f.C, l);
    l.emplace_back();
    ASSERT_TRUE(ft8xx::AddCInitPNRAStack(f.C, l)) << f.Shown();
    const std::string routines = Join(l);
    qb::test::WriteAll(f.Folder / "prelude.h", Prelude(f, routines));
    qb::test::WriteAll(f.Folder / "driver.c", routines);
    const auto run = qb::test::RunTool({"avr-gcc", "-mmcu=atmega2560", "-std=gnu11", "-c",
                                        "-Werror=implicit-function-declaration", "-include",
                                        (f.Folder / "prelude.h").string(), (f.Folder / "driver.c").string(), "-o",
                                        (f.Folder / "driver.o").string()});
    ASSERT_EQ(run.Code, 0) << Errors(run.Output);

    // The routines and records the BASIC driver defines.
    const auto basic = f.Generator.GenerateDriver();
    ASSERT_NE(basic, nullptr) << f.Shown();
    std::set<std::string> expected;
    bool body = false;
    static const std::regex head(R"(^sub (procedure|function) (\w+))"), record(R"(^const (PNRA_\w+_CONFIG_\w+) as )");
    for (const auto& line : *basic) {
      std::smatch m;
      body = body || line == "implements";
      if (body && std::regex_search(line, m, head) && m[2].str() != "InitObjects") expected.insert(m[2].str());
      if (std::regex_search(line, m, record)) expected.insert(m[1].str());
    }
    ASSERT_GT(expected.size(), 20u);
    const auto nm = qb::test::RunTool({"avr-nm", "--defined-only", (f.Folder / "driver.o").string()});
    ASSERT_EQ(nm.Code, 0) << nm.Output;
    const std::set<std::string> defined = Matches(nm.Output, std::regex(R"(\b[TtDdRrBb] (\w+)\n)"));
    EXPECT_EQ(defined, expected) << nm.Output;
  }
}

// ---- run on the host ------------------------------------------------------------------------------

// The program of a design without widgets on one RAM screen, compiled by
// the host's C compiler with a harness of its own: the chip's touch and
// backlight routines replay samples and report the fade step, the screen's
// event handlers log the touch phases. A press of two polls and its
// release run down, press and tag change, press, up and tag change; the
// poll after the release changes nothing. The fade-out step is a 32nd of
// the duty, at least 1.
TEST(Ft8xxCDriverRun, TouchPhasesAndFadeStep) {
  TFt8xxCFixture f;
  f.AddScreen("Home").StartScreen = true;
  f.Fill();
  ASSERT_NE(f.C.GenerateResources(), nullptr) << f.Shown();
  TStringList l;
  ft8xx::AddCConfigurationRecords(f.C, l);
  ft8xx::AddCDriverRoutines(f.C, l);
  ASSERT_TRUE(ft8xx::AddCInitPNRAStack(f.C, l)) << f.Shown();
  const std::string routines = Join(l);
  qb::test::WriteAll(f.Folder / "prelude.h", Prelude(f, routines));
  qb::test::WriteAll(f.Folder / "driver.c", routines);
  const std::set<std::string> own = {"FT800_Touch_GetTagXY", "FT800_Touch_GetTag", "FT800_PWM_Get", "FT800_PWM_FadeOut"};
  std::string stubs;
  for (const auto& r : Matches(routines, std::regex(R"(\b(FT800_\w+|SPI\w*)\()")))
    if (!own.contains(r)) stubs += "long " + r + "() { return 0; }\n";
  qb::test::WriteAll(f.Folder / "harness.c", R"(#include <stdio.h>
#include <stdlib.h>
TTouchStat TouchS = {0};
TScreen *CurrentScreen = 0;
TScreen Home;
const TDrawHandler DrawHandlerTable[1] = {0};
static char marks[64];
static int marked, poll, duty;
static void Up(void) { marks[marked++] = 'U'; }
static void Down(void) { marks[marked++] = 'D'; }
static void Press(void) { marks[marked++] = 'P'; }
static void TagChange(void) { marks[marked++] = 'T'; }
static TEvent UpEvent = {Up}, DownEvent = {Down}, PressEvent = {Press}, TagEvent = {TagChange};
void InitObjects(void) {
  Home.Active = 1;
  Home.SniffObjectEvents = 1;
  Home.OnUp = &UpEvent;
  Home.OnDown = &DownEvent;
  Home.OnPress = &PressEvent;
  Home.OnTagChange = &TagEvent;
}
/* touched, tag, x, y of each poll */
static const int samples[5][4] = {{0, 0, 1, 1}, {1, 5, 10, 20}, {1, 5, 11, 21}, {0, 0, 104, 104}, {0, 0, 105, 105}};
long FT800_Touch_GetTagXY(unsigned int *x, unsigned int *y) {
  *x = samples[poll][2];
  *y = samples[poll][3];
  return samples[poll][0];
}
long FT800_Touch_GetTag(char *tag) { *tag = samples[poll][1]; return 0; }
long FT800_PWM_Get(int channel, unsigned short *value) { *value = duty; return 0; }
long FT800_PWM_FadeOut(int from, int to, int step, int delay) { printf("fade step %d\n", step); return 0; }
)" + stubs + R"(
int main(int argc, char **argv) {
  duty = atoi(argv[1]);
  InitPNRAStack();
  for (poll = 0; poll < 5; ++poll) ProcessPNRAStack();
  printf("phases %.*s, X %d, pressed %d\n", marked, marks, TouchS.X, TouchS.Pressed);
  return 0;
}
)");
  const auto build = qb::test::RunTool({"gcc", "-std=gnu11", "-w", "-Werror=implicit-function-declaration", "-include",
                                        (f.Folder / "prelude.h").string(), (f.Folder / "driver.c").string(),
                                        (f.Folder / "harness.c").string(), "-o", (f.Folder / "program").string()});
  ASSERT_EQ(build.Code, 0) << build.Output;
  for (const auto& [duty, step] : std::vector<std::pair<int, int>>{{0, 1}, {20, 1}, {64, 2}, {100, 3}}) {
    SCOPED_TRACE(duty);
    const auto run = qb::test::RunTool({(f.Folder / "program").string(), std::to_string(duty)});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Output, "fade step " + std::to_string(step) + "\nphases DPTPUT, X 104, pressed 0\n");
  }
}

}  // namespace
}  // namespace test_c_driver_runtime_compile
}  // namespace qb::generators::test
