// avr-gcc compiles what the FT8xx C generator writes: the drawing routine
// of every widget type (both forms where a type has a constant form), on
// the three chip words, against the prelude kept beside these tests
// (c_prelude.h: records with every field a routine reads, the chip's
// point, rectangle and bitmap types, the constants) and the names the test
// declares from the routines' text (record types, object type constants,
// the library routines, declared without parameter lists).
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/c_fixture.h"
#include "tests/support/run_tool.h"

namespace qb::generators::test {
namespace test_c_compile {
namespace {

using G = ft8xx::TCodeGeneratorFT800_C;

void AllRoutines(G& g, TStringList& l) {
  for (auto m : {&G::AddDrawButton, &G::AddDrawButtonRound, &G::AddDrawLabel, &G::AddDrawImage, &G::AddDrawCircle,
                 &G::AddDrawCircleButton, &G::AddDrawBox, &G::AddDrawBoxRound, &G::AddDrawLine, &G::AddDrawEveKeys,
                 &G::AddDrawEveButton, &G::AddDrawEveGradient, &G::AddDrawEveText, &G::AddDrawEveNumber}) {
    (g.*m)(l, false);
    (g.*m)(l, true);
  }
  for (auto m : {&G::AddDrawEveClock, &G::AddDrawEveGauge, &G::AddDrawEveDial, &G::AddDrawEveProgressBar})
    (g.*m)(l, false);
  g.AddDrawCheckBox(l);
  g.AddDrawRadioButton(l);
  g.AddDrawProgressBar(l);
}

std::string Names(const std::string& chip, const std::string& text) {
  std::string h = "#ifndef QB_NAMES\n#define QB_NAMES\n";
  if (chip != "FT800") {
    // The constants under the other chip words.
    h += "QB_CHIP_CONSTANTS(" + chip + ")\n";
  }
  for (int t = 1; t <= 44; ++t) {
    if (ObjTypeRecordName(t).empty()) continue;
    h += "typedef struct { QB_OBJECT_FIELDS } " + ObjTypeRecordName(t) + ";\n";
    h += "#define " + ObjTypeConstantName(t) + " " + std::to_string(t) + "\n";
  }
  std::set<std::string> routines;
  static const std::regex call(R"(\b((FT81?[0-9]{2}_\w+)|IntToStr|Ltrim)\()");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
    routines.insert((*it)[1].str());
  for (const auto& r : routines) h += "long " + r + "();\n";
  return h + "#endif\n";
}

TEST(Ft8xxCCompile, EveryDrawingRoutineOnThreeChips) {
  for (const char* chip : {"FT800", "FT810", "FT812"}) {
    SCOPED_TRACE(chip);
    TFt8xxSpec spec;
    spec.Chip = chip;
    TFt8xxCFixture f(spec);
    f.AddWidget(f.AddScreen("Home", true), "B1", 2);
    f.Fill();
    TStringList lines;
    AllRoutines(f.C, lines);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    qb::test::WriteAll(f.Folder / "c_prelude_names.h", Names(chip, text));
    qb::test::WriteAll(f.Folder / "routines.c", "#include \"c_prelude_names.h\"\n" + text);
    const auto run = qb::test::RunTool(
        {"avr-gcc", "-mmcu=atmega2560", "-std=gnu11", "-Wall", "-Wno-pointer-sign", "-Werror",
         "-Werror=implicit-function-declaration", "-include", std::string(QB_TEST_DATA_DIR) + "/screen_codegen_ft8xx/c_prelude.h",
         "-c", (f.Folder / "routines.c").string(), "-o", (f.Folder / "routines.o").string()});
    EXPECT_EQ(run.Code, 0) << run.Output;
    // Every routine is in the object file as a function of its own.
    const auto nm = qb::test::RunTool({"avr-nm", (f.Folder / "routines.o").string()});
    for (int t = 1; t <= 44; ++t)
      if (t != 19 && t != 20 && t != 24 && t != 31 && t != 32 && t != 33 && t != 34 && t != 35 && t != 36) {
        EXPECT_NE(nm.Output.find(" T Draw" + ObjTypeShortName(t) + "\n"), std::string::npos) << t << nm.Output;
      }
  }
}

// The main and events modules compile against stand-ins of the two headers
// they include (the objects header declares the start-up, the stack's
// routine and the handlers; the resources header may be empty).
TEST(Ft8xxCCompile, MainAndEventsModules) {
  TFt8xxCFixture f;
  f.AddScreen("Home", true);
  const TStringList names = {"ButtonClick"};
  f.C.SetUsedHandlerNames(&names);
  const auto write = [&](const std::string& file, const TStringList& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    qb::test::WriteAll(f.Folder / file, text);
  };
  write("Demo_objects.h", {"void InitPNRAStack();", "void ProcessPNRAStack();", "void ButtonClick();"});
  write("Demo_resources.h", {});
  write("Demo_main.c", *f.C.GenerateMain());
  const TStringList old = {"//--------------------- User code ---------------------//", "int counter = 0;",
                           "//----------------- End of User code ------------------//", "// Event Handlers"};
  write("Demo_events_code.c", *f.C.GenerateEvents(old));
  for (const char* module : {"Demo_main.c", "Demo_events_code.c"}) {
    const auto run = qb::test::RunTool({"avr-gcc", "-mmcu=atmega2560", "-std=gnu11", "-Werror",
                                        "-Werror=implicit-function-declaration", "-c", (f.Folder / module).string(),
                                        "-o", (f.Folder / (std::string(module) + ".o")).string()});
    EXPECT_EQ(run.Code, 0) << module << "\n" << run.Output;
  }
  const auto nm = qb::test::RunTool({"avr-nm", (f.Folder / "Demo_events_code.c.o").string()});
  EXPECT_NE(nm.Output.find(" T ButtonClick"), std::string::npos) << nm.Output;
  EXPECT_NE(nm.Output.find(" counter"), std::string::npos) << nm.Output;
}

// The shared types and the record types of every widget type compile, on
// an AVR board (the far forms; the code-memory words defined empty) and an
// ARM one, each with constant and RAM screens.
TEST(Ft8xxCCompile, SharedTypesOfEveryWidgetType) {
  for (const bool arm : {false, true}) {
    SCOPED_TRACE(arm ? "ARM" : "AVR");
    TFt8xxSpec spec;
    spec.Chip = "FT812";
    TFt8xxCFixture f(spec);
    if (arm) f.Board().Architecture = qb::designer::_arARM;
    TatDiagram& constant = f.AddScreen("Home", true);
    TatDiagram& ram = f.AddScreen("Second");
    int n = 0;
    for (int type = 1; type <= 44; ++type) {
      if (ObjTypeClass(type).empty()) continue;
      TatDiagram& screen = IsStaticObjType(type) ? constant : ram;
      if (ft8xx::WidgetCapabilities(ObjTypeClass(type)) & ft8xx::wcText)
        f.AddText(screen, "W" + std::to_string(n++), type, "DejaVu Sans", 10);
      else
        f.AddWidget(screen, "W" + std::to_string(n++), type);
    }
    f.Fill();
    TStringList lines = {"#define code", "#define far", "typedef unsigned long uintcolor_ft;",
                         "typedef enum {taNone, taLeft, taCenter, taRight, taCenterX, taCenterY, taRightX} TTextAlign;",
                         "typedef struct Screen TScreen;"};
    f.C.AddSharedTypes(lines);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    qb::test::WriteAll(f.Folder / "types.c", text + "TButton b;\n");
    const auto run = qb::test::RunTool({"avr-gcc", "-mmcu=atmega2560", "-std=gnu11", "-Wall", "-Werror", "-c",
                                        (f.Folder / "types.c").string(), "-o", (f.Folder / "types.o").string()});
    EXPECT_EQ(run.Code, 0) << run.Output << text;
    size_t records = 0;
    for (const auto& l : lines) records += l.rfind("typedef ", 0) == 0 && l.find(" struct tag") != std::string::npos;
    EXPECT_GT(records, 30u);
  }
}

}  // namespace
}  // namespace test_c_compile
}  // namespace qb::generators::test
