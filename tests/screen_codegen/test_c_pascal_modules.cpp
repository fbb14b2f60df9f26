// The generic generator's C and Pascal classes and their modules: the C
// objects header and the Pascal objects unit, the frames of the driver,
// events and main modules, the missing-handler skeletons, and avr-gcc's
// verdict on the C modules that need no driver routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "designer/generators/code_generator_c_pascal.h"
#include "designer/generators/gen_utils.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_generation.h"

namespace qb::generators::test {
namespace test_c_pascal_modules {
namespace {

using namespace qb::designer;

// One generation of a fixture design in C or Pascal, through the
// generator's operations in the generate command's order.
struct TLanguageRun {
  // The time is a fixed string, so generated headers do not change from run to run. The screens
  // are handed over before the used types are gathered from them, so a design has to be complete,
  // added widgets and device name included, before a run is constructed.
  TLanguageRun(TGenerationRig& rig, uint8_t language)
      : Context(language, rig.F.Dialogs,
                {[] { return std::string("01.02.2024 03:04:05"); }, &rig.F.Fonts, nullptr, {}}),
        Screens(rig.F.Screens),
        Names(HandlerNamesOf(rig.F.Screens)),
        Generator(CreateGenericCodeGenerator(Context)) {
    Generator->SetProjectFile(rig.F.Project.FileName);
    Generator->SetScreens(&Screens);
    Generator->FillUsedObjectTypes();
    Generator->SetUsedHandlerNames(&Names);
  }
  // An empty argument stands for a project that has no events module yet; a filled one is the old
  // module whose user code is to be carried over.
  void GenerateAll(const TStringList& previousEvents = {}) {
    Keep("resources", Generator->GenerateResources());
    Keep("resources header", Generator->GenerateResourcesHeader());
    Keep("driver", Generator->GenerateDriver());
    Keep("events", Generator->GenerateEvents(previousEvents));
    Keep("main", Generator->GenerateMain());
    Keep("objects", Generator->GenerateObjects());
  }
  // A generator may return null for a module it does not produce. Nothing is stored then, and
  // reading that name from Modules later gives an empty list, which the size checks in the tests
  // catch.
  void Keep(const std::string& name, std::unique_ptr<TStringList> lines) {
    if (lines != nullptr) Modules[name] = *lines;
  }
  // Context, Screens and Names are declared before Generator because members are built in this
  // order. The generator is created from the context and given pointers to the two lists, and
  // being declared after them it is destroyed first.
  TGenerationContext Context;
  TScreenList Screens;
  TStringList Names;
  std::unique_ptr<TCodeGeneratorBase> Generator;
  std::map<std::string, TStringList> Modules;
};

bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The index of a line, or -1.
long At(const TStringList& lines, const std::string& line) {
  // A missing line gives -1, below every real index. As the right side of a less-than check it
  // therefore fails the check.
  const auto at = std::find(lines.begin(), lines.end(), line);
  return at == lines.end() ? -1 : long(at - lines.begin());
}

// The concrete class is found by dynamic_cast, so each row also proves that the generator is not
// of the other language's class. The Basic row expects neither of the two.
TEST(ScreenCodeGeneratorCPascal, FactoryGivesTheClassOfTheLanguage) {
  TScreenFixture f;
  struct TCase {
    uint8_t Language;
    bool C, Pascal, Basic;
  };
  for (const TCase c : {TCase{olC, true, false, false}, TCase{olPascal, false, true, false},
                        TCase{olBasic, false, false, true}}) {
    TGenerationContext context(c.Language, f.Dialogs);
    const auto g = CreateGenericCodeGenerator(context);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(dynamic_cast<TCodeGenerator_C*>(g.get()) != nullptr, c.C);
    EXPECT_EQ(dynamic_cast<TCodeGenerator_P*>(g.get()) != nullptr, c.Pascal);
    EXPECT_EQ(context.Generator, g.get());  // the new generator is the current one
    EXPECT_EQ(c.Basic, !c.C && !c.Pascal);
  }
  // A language number without a generic generator gives null instead of an exception or a default
  // class.
  TGenerationContext other(0, f.Dialogs);
  EXPECT_EQ(CreateGenericCodeGenerator(other), nullptr);
}

// C appends the skeletons at the end in name order; Pascal puts them
// above "end." in name order.
TEST(ScreenCodeGeneratorCPascal, MissingHandlersPlacement) {
  TScreenFixture f;
  // The "end." is deliberately not the last line, which tells insertion above the module end apart
  // from appending to the list.
  const TStringList text = {"unit Demo_events_code;", "", "implementation", "", "end.", "// after"};
  const TStringList names = {"A", "B"};
  {
    TGenerationContext context(olPascal, f.Dialogs);
    const auto g = CreateGenericCodeGenerator(context);
    // Each skeleton begins with its own blank line, so two blanks follow "implementation": the one
    // already in the text and the one from A.
    EXPECT_EQ(*g->AddMissingHandlers(text, names),
              (TStringList{"unit Demo_events_code;", "", "implementation", "", "", "procedure A();", "  begin",
                           "  end;", "", "procedure B();", "  begin", "  end;", "end.", "// after"}));
    // Without an "end." line the Pascal skeleton goes to the end of the list, and no module end is
    // added.
    EXPECT_EQ(*g->AddMissingHandlers({}, {"A"}), (TStringList{"", "procedure A();", "  begin", "  end;"}));
  }
  {
    TGenerationContext context(olC, f.Dialogs);
    const auto g = CreateGenericCodeGenerator(context);
    // C gives "end." no meaning: the whole text stays in front, including the line after it, and
    // both functions follow.
    TStringList expected = text;
    expected.insert(expected.end(), {"", "void A() {", "", "}", "", "void B() {", "", "}"});
    EXPECT_EQ(*g->AddMissingHandlers(text, names), expected);
  }
}

// The C objects header of a design with static and dynamic screens, a
// progress bar and texts, on AVR.
TEST(ScreenCodeGeneratorCPascal, CObjectsHeader) {
  const auto dir = qb::test::ScratchFolder("cpas_objects");
  TGenerationRig rig(dir);
  ASSERT_TRUE(BuildFixtureDesign("mixed", rig, dir));
  // The bar is added before the run is built, since the run gathers the used types in its
  // constructor. It brings in the sector enumeration and the drawing and position prototypes
  // checked below.
  auto& bar = rig.F.Add<TProgressBarStandIn>(*rig.F.Screens[1], "Bar1");
  bar.SetCaption("1%");
  TLanguageRun run(rig, olC);
  run.GenerateAll();
  const TStringList& h = run.Modules["objects"];
  ASSERT_FALSE(h.empty());
  // No module head: the enumerations first.
  EXPECT_EQ(TStringList(h.begin(), h.begin() + 10),
            (TStringList{"typedef enum {_pbsClearSector, _pbsFillSector} TProgressBarSector;", "",
                         "typedef enum {_taLeft, _taCenter, _taRight} TTextAlign;", "",
                         "typedef enum {_tavTop, _tavMiddle, _tavBottom} TTextAlignVertical;", "",
                         "typedef far const code struct CScreen TCScreen;", "typedef struct Screen TScreen;",
                         "typedef struct OvScreen TOvScreen;", ""}));
  EXPECT_TRUE(Has(h, "typedef struct  Button {"));
  EXPECT_TRUE(Has(h, " struct  CScreen {"));
  EXPECT_TRUE(Has(h, "struct Screen {"));
  EXPECT_TRUE(Has(h, "struct OvScreen {"));
  EXPECT_TRUE(Has(h, "extern const HomeScreenID;"));
  EXPECT_TRUE(Has(h, "extern const SecondScreenID;"));
  // The screens are split by kind: DScreens holds the one dynamic screen and CScreens the one
  // static screen, each with its own element type.
  EXPECT_TRUE(Has(h, "extern TScreen  * const code far DScreens[1];"));
  EXPECT_TRUE(Has(h, "extern TCScreen * const code far CScreens[1];"));
  EXPECT_TRUE(Has(h, "void DrawScreen(unsigned int aScreenID);"));
  EXPECT_TRUE(Has(h, "void DrawButton(TButton *aButton);"));
  EXPECT_TRUE(Has(h, "void UpdatePBPosition(TProgressBar *AProgressBar);"));
  EXPECT_EQ(h.back(), "void Process_TP_Down(unsigned int X, unsigned int Y);");
  // The drawing prototypes come first, then the touch panel routines in the order check, start,
  // press. Process_TP_Down closes the header.
  EXPECT_LT(At(h, "void DrawProgressBar(TProgressBar *AProgressBar);"), At(h, "void Check_TP();"));
  EXPECT_LT(At(h, "void Check_TP();"), At(h, "void Start_TP();"));
  EXPECT_LT(At(h, "void Start_TP();"), At(h, "void Process_TP_Press(unsigned int X, unsigned int Y);"));
  // Type clauses with "as" and the word "implements" belong to the Basic form of the declarations,
  // which shares the generic generator, and must not get into C.
  for (const std::string& l : h) {
    EXPECT_EQ(l.find("implements"), std::string::npos);
    EXPECT_EQ(l.find(" as "), std::string::npos) << l;
  }
  // The prefixed object declarations and the handler prototypes.
  EXPECT_LT(At(h, "extern TCScreen * const code far CScreens[1];"), At(h, "void DrawScreen(unsigned int aScreenID);"));
}

TEST(ScreenCodeGeneratorCPascal, PascalObjectsUnit) {
  const auto dir = qb::test::ScratchFolder("cpas_pobjects");
  TGenerationRig rig(dir);
  ASSERT_TRUE(BuildFixtureDesign("mixed", rig, dir));
  TLanguageRun run(rig, olPascal);
  run.GenerateAll();
  const TStringList& u = run.Modules["objects"];
  ASSERT_GE(u.size(), 20u);
  // Pascal declares the alignments as numbered constants that run from 2 to 4, where the C
  // enumerations start at 0. Code that compares alignments therefore has to use the names and not
  // the numbers.
  EXPECT_EQ(TStringList(u.begin(), u.begin() + 14),
            (TStringList{"unit Demo_objects;", "", "type TOnEventPtr = procedure();", "", "type TBytePtr = ^byte;", "",
                         "const  _taLeft   = 2;", "const  _taCenter = 3;", "const  _taRight  = 4;", "",
                         "const  _tavTop    = 2;", "const  _tavMiddle = 3;", "const  _tavBottom = 4;", ""}));
  EXPECT_TRUE(Has(u, "type TCScreen = record"));
  EXPECT_TRUE(Has(u, "type TScreen = record"));
  EXPECT_TRUE(Has(u, "type TOvScreen = record"));
  // The IDs do not follow the order of the design: the static screen gets 32768 although it comes
  // first, and the dynamic one gets 0. Names are padded so that the equals signs line up.
  EXPECT_TRUE(Has(u, "  const HomeScreenID   = 32768;"));
  EXPECT_TRUE(Has(u, "  const SecondScreenID = 0;"));
  // The unit only declares things, so its implementation part is empty.
  EXPECT_EQ(TStringList(u.end() - 3, u.end()), (TStringList{"implementation", "", "end."}));
  for (const std::string& l : u) EXPECT_EQ(l.find("typedef"), std::string::npos) << l;
}

// The frames of the driver, events and main modules.
TEST(ScreenCodeGeneratorCPascal, ModuleFrames) {
  const auto dir = qb::test::ScratchFolder("cpas_frames");
  TGenerationRig rig(dir);
  ASSERT_TRUE(BuildFixtureDesign("mixed", rig, dir));
  // Both runs read the same design, so differences between the modules come from the language
  // alone.
  TLanguageRun c(rig, olC);
  c.GenerateAll();
  TLanguageRun pascal(rig, olPascal);
  pascal.GenerateAll();

  const TStringList& cd = c.Modules["driver"];
  ASSERT_GE(cd.size(), 3u);
  // No "built_in.h" on an AVR device.
  EXPECT_EQ(TStringList(cd.begin(), cd.begin() + 3),
            (TStringList{"#include \"Demo_objects.h\"", "#include \"Demo_resources.h\"", ""}));
  EXPECT_TRUE(Has(cd, "/////////////////////////"));
  // Has compares whole lines, so the blank after the equals sign of DScreens counts, as does its
  // absence after that of CScreens.
  EXPECT_TRUE(Has(cd, " TScreen  * const code far DScreens[1] = "));
  EXPECT_TRUE(Has(cd, " TCScreen * const code far CScreens[1] ="));
  EXPECT_TRUE(Has(cd, "  const HomeScreenID   = 32768;"));
  EXPECT_TRUE(Has(cd, "  const SecondScreenID = 0;"));
  EXPECT_TRUE(Has(cd, "  unsigned int CurrentScreenID;"));
  EXPECT_LT(At(cd, " TCScreen * const code far CScreens[1] ="), At(cd, "  unsigned int CurrentScreenID;"));

  const TStringList& pd = pascal.Modules["driver"];
  ASSERT_GE(pd.size(), 14u);
  // The handlers are declared external because their bodies are in the events unit. That unit
  // itself uses Demo_driver, so naming it in the uses clause here would make the two units depend
  // on each other.
  EXPECT_EQ(TStringList(pd.begin(), pd.begin() + 14),
            (TStringList{"unit Demo_driver;", "", "uses Demo_objects, Demo_resources;", "",
                         "/////////////////////////", "// External Declarations", "procedure BackClick(); external;",
                         "procedure GoClick(); external;", "/////////////////////////", "",
                         "procedure DrawScreen(aScreenID : word);", "procedure Process_TP_Press( X : word; Y : word);",
                         "procedure Check_TP();", "procedure Start_TP();"}));
  EXPECT_TRUE(Has(pd, "procedure DrawButton(Abutton : ^TButton);"));
  EXPECT_TRUE(Has(pd, "procedure DrawCButton(Abutton : ^TCButton);"));
  EXPECT_TRUE(Has(pd, "var CurrentScreenID : word;"));

  // Events: C keeps no declarations part and no module end.
  EXPECT_EQ(c.Modules["events"],
            (TStringList{"#include \"Demo_objects.h\"", "#include \"Demo_resources.h\"", "",
                         "//--------------------- User code ---------------------//", "",
                         "//----------------- End of User code ------------------//", "", "// Event Handlers",
                         "void BackClick() {", "", "}", "void GoClick() {", "", "}"}));
  // Pascal needs what C leaves out: handler prototypes and blocks for externals and user
  // declarations ahead of "implementation", with the user code after it.
  const TStringList& pe = pascal.Modules["events"];
  EXPECT_EQ(TStringList(pe.begin(), pe.begin() + 17),
            (TStringList{"unit Demo_events_code;", "", "uses Demo_objects, Demo_resources, Demo_driver;", "",
                         "procedure BackClick();", "procedure GoClick();",
                         "//--------------------- Externals ---------------------//",
                         "//----------------- End of Externals ------------------//", "",
                         "//-------------- User code declarations ---------------//",
                         "//-------------- End of User code declarations --------//", "", "implementation", "",
                         "//--------------------- User code ---------------------//", "",
                         "//----------------- End of User code ------------------//"}));
  EXPECT_EQ(pe.back(), "end.");

  // Main: the header comment as a block comment, then the program.
  const TStringList& cm = c.Modules["main"];
  // Guards the slice of the last 12 lines, which would reach before the start of a shorter list.
  ASSERT_GE(cm.size(), 12u);
  EXPECT_EQ(cm.front(), "/*");
  EXPECT_EQ(cm[1], " * Project name:");
  EXPECT_EQ(cm[2], "     Demo.qbpav");
  EXPECT_TRUE(Has(cm, "     Oscillator:      8000000 Hz"));
  // The program starts the touch panel once and then polls it forever. The include of the objects
  // header is enough, since it declares both routines.
  EXPECT_EQ(TStringList(cm.end() - 12, cm.end()),
            (TStringList{" */", "", "#include \"Demo_objects.h\"", "", "void main() {", "", "  Start_TP();", "",
                         "  while (1) {", "    Check_TP();", "  }", "}"}));
  const TStringList& pm = pascal.Modules["main"];
  // Pascal takes one line more than C for the same program, because begin and end have lines of
  // their own.
  ASSERT_GE(pm.size(), 13u);
  EXPECT_EQ(pm.front(), "{*");
  EXPECT_EQ(TStringList(pm.end() - 13, pm.end()),
            (TStringList{" *}", "", "program Demo_main;", "", "  begin", "", "    Start_TP();", "",
                         "    while (TRUE) do", "       begin", "        Check_TP();", "       end;", "  end."}));
  // A line that starts with an apostrophe would be a Basic comment; the header has to use the
  // block comment of the language throughout.
  for (const std::string& l : pm) EXPECT_NE(l.rfind("'", 0), 0u) << l;
}

// A PIC32 device's C driver includes "built_in.h".
TEST(ScreenCodeGeneratorCPascal, BuiltInHeaderOnlyForPicDevices) {
  // The two AVR devices expect no include; the PIC32 and dsPIC33 devices expect it. The decision
  // follows the device name of the project, as nothing else changes between the rows.
  for (const auto& [device, included] :
       std::vector<std::pair<std::string, bool>>{{"ATmega2560", false}, {"P32MX795F512L", true},
                                                 {"P33FJ256GP710A", true}, {"ATxmega128A1", false}}) {
    const auto dir = qb::test::ScratchFolder("cpas_builtin");
    TGenerationRig rig(dir);
    ASSERT_TRUE(BuildFixtureDesign("dynamic", rig, dir));
    // Set before the run is constructed, so every step of the generation sees the new device.
    rig.F.Project.DeviceName = device;
    TLanguageRun c(rig, olC);
    c.GenerateAll();
    EXPECT_EQ(Has(c.Modules["driver"], "#include \"built_in.h\""), included) << device;
  }
}

// The C events module keeps the old handler section without the marker
// test; without the user-code start line the old text is first saved.
TEST(ScreenCodeGeneratorCPascal, CEventsCarryTheHandlersOver) {
  const auto dir = qb::test::ScratchFolder("cpas_events");
  TGenerationRig rig(dir);
  ASSERT_TRUE(BuildFixtureDesign("dynamic", rig, dir));
  TLanguageRun c(rig, olC);
  // An old module with a variable in the user code and an edited GoClick, but without BackClick,
  // which the design also uses. The missing handler shows whether the old section is copied or
  // rebuilt.
  const TStringList previous = {"#include \"Demo_objects.h\"",
                                "//--------------------- User code ---------------------//",
                                "int counter;",
                                "//----------------- End of User code ------------------//",
                                "// Event Handlers",
                                "void GoClick() {",
                                "  counter++;",
                                "}"};
  c.GenerateAll(previous);
  const TStringList& e = c.Modules["events"];
  EXPECT_TRUE(Has(e, "int counter;"));
  EXPECT_TRUE(Has(e, "  counter++;"));
  EXPECT_FALSE(Has(e, "void BackClick() {"));  // the old section is kept as it is
  // Both markers were found, so nothing had to be asked or reported. This also sets the dialog
  // count to zero for the second half, which shares the same rig.
  EXPECT_TRUE(rig.F.Dialogs.Shown.empty());

  TLanguageRun again(rig, olC);
  TStringList lost = previous;
  // Removes the line that starts the user code and leaves its end marker and the handlers, so the
  // extent of the user code can no longer be found.
  lost.erase(lost.begin() + 1);
  again.GenerateAll(lost);
  // The handler section is located by its own heading and survives even when the user code does
  // not.
  EXPECT_TRUE(Has(again.Modules["events"], "  counter++;"));
  // Exactly one message for the lost block, and the old text is kept beside the events module
  // under the added suffix .bak, so the user can copy the code back by hand.
  ASSERT_EQ(rig.F.Dialogs.Shown.size(), 1u);
  EXPECT_NE(rig.F.Dialogs.Shown[0].Content.find("user code cannot be carried over"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(rig.F.Project.EventsFileName + ".bak"));
}

}  // namespace
}  // namespace test_c_pascal_modules
}  // namespace qb::generators::test
