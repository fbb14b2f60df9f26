// The C generator's objects header and driver module: the far forms of an
// AVR board, the screen forms of projects with and without constant
// screens, captions, event records and their descriptors, the initialisers
// and InitObjects in C, and the copy of the chip types header into the
// project folder. Expected lines are the C forms as the generated program
// needs them, written out here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>

#include "tests/screen_codegen_ft8xx/c_designs.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_ft_spinner.h"
#include "devkit/files.h"

namespace qb::generators::test {
namespace test_c_objects {
namespace {

std::string Joined(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += "[" + l + "]\n";
  return text;
}
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
bool HasPrefix(const TStringList& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}
// The lines from the one equal to `first` up to and including the next one
// equal to `last`.
TStringList Excerpt(const TStringList& lines, const std::string& first, const std::string& last) {
  auto from = std::find(lines.begin(), lines.end(), first);
  if (from == lines.end()) return {};
  auto to = std::find(from, lines.end(), last);
  return TStringList(from, to == lines.end() ? to : to + 1);
}

template <class W>
W& Widget(TatDiagram& screen, const std::string& name) {
  auto& w = static_cast<W&>(screen.AddControl(std::make_unique<W>()));
  w.Name = name;
  return w;
}

// A constant screen "Main" with a constant button (click handler) and a RAM
// screen "Second" with a RAM box: both screen kinds, on an AVR board.
struct TMixed : TFt8xxCFixture {
  TMixed() {
    auto& main = AddScreen("Main", true);
    auto& ok = RealButton(main, "OkButton", "OK", true);
    query<IOvEventsProperty>(&ok)->SetOnClick("OkButtonClick");
    query<IOvEventsProperty>(&ok)->SetSoundDown("Play");
    auto& second = AddScreen("Second");
    auto& box = Widget<qb::widgets::TDgrBox>(second, "Box1");
    query<IOvEventsProperty>(&box)->SetOnUp("BoxUp");
    C.SetUsedHandlerNames(&Handlers);
    Fill();
  }
  TStringList Handlers = {"BoxUp", "OkButtonClick"};
};

TEST(Ft8xxCObjects, HeaderOfMixedScreensOnAvr) {
  TMixed f;
  const auto header = f.C.GenerateObjects();
  ASSERT_NE(header, nullptr);
  const TStringList& h = *header;
  ASSERT_GT(h.size(), 10u);
  EXPECT_EQ(TStringList(h.begin(), h.begin() + 8),
            (TStringList{"#ifndef DEMO_OBJECTS", "#define DEMO_OBJECTS", "", "#include \"FT800_Types.h\"", "",
                         "typedef enum {taNone, taLeft, taCenter, taRight, taCenterX, taCenterY, taRightX} TTextAlign;",
                         "", "typedef far const code struct CScreen TCScreen;"}))
      << Joined(h);
  EXPECT_EQ(TStringList(h.begin() + 8, h.begin() + 11),
            (TStringList{"typedef struct Screen TScreen;", "typedef struct OvScreen TOvScreen;", ""}));
  EXPECT_EQ(TStringList(h.end() - 2, h.end()), (TStringList{"", "#endif"}));
  for (const char* line :
       {"typedef const far struct tagCEvent {", "typedef const far struct tagCRect {", "struct CScreen {",
        "struct Screen {", "struct OvScreen {", "extern TTouchStat TouchS;", "extern const MainScreenID;",
        "extern const SecondScreenID;", "extern TScreen  *const code far DScreens[1];",
        "extern TCScreen *const code far CScreens[1];", "extern TCScreen Main;", "extern TScreen Second;",
        "extern TCButton OkButton;", "extern TCEvent  OkButton_OnClick;", "extern TBox Box1;",
        "extern TEvent Box1_OnUp;", "extern TCButton *far const code Main_CButtons[1];",
        "extern TBox *far const code Second_Boxes[1];", "extern TOvScreen    CurrentOvScreen;",
        "extern unsigned int CurrentScreenID;", "void BoxUp();", "void OkButtonClick();",
        "extern const code far char OkButton_Caption[];",
        // Descriptors of constant owners name their records' type.
        "extern TCEvent OkButton_OnClick;", "extern TEvent Box1_OnUp;",
        "void DrawScreenO(unsigned int aScreenID, char aOptions);", "void DrawScreen(unsigned int aScreenID);",
        "void DrawCButton(TCButton *ACButton);", "void DrawBox(TBox *ABox);", "void ProcessPNRAStack();",
        "void InitPNRAStack();", "extern const PNRA_SNDACT_NONE;",
        "extern const TPointer DrawHandlerTable[44];"})
    EXPECT_TRUE(Has(h, line)) << line << "\n" << Joined(h);
  EXPECT_FALSE(HasPrefix(h, "extern TEvent OkButton_OnClick")) << Joined(h);
  // The lists of the handlers and of the event records.
  EXPECT_EQ(Excerpt(h, "// User Event Handlers", "/////////////////////////"),
            (TStringList{"// User Event Handlers", "void BoxUp();", "void OkButtonClick();", "/////////////////////////"}));
  EXPECT_EQ(Excerpt(h, "// Event Descriptors ", "/////////////////////////////////"),
            (TStringList{"// Event Descriptors ", "extern TCEvent OkButton_OnDown;", "extern TCEvent OkButton_OnClick;",
                         "extern TEvent Box1_OnUp;",
                         "/////////////////////////////////"}));
}

TEST(Ft8xxCObjects, ProjectWithRamScreensOnly) {
  TFt8xxCFixture f;
  auto& main = f.AddScreen("Main");
  auto& spinner = Widget<qb::widgets::TDgrEveSpinner>(main, "Spinner1");
  query<IOvEnabledProperty>(&spinner)->SetEnabled(true);
  Widget<qb::widgets::TDgrBox>(main, "Box1");
  f.Fill();
  const auto header = f.C.GenerateObjects();
  const auto driver = f.C.GenerateDriver();
  ASSERT_NE(header, nullptr);
  ASSERT_NE(driver, nullptr) << f.Shown();
  const TStringList& h = *header;
  // No constant-screen names, no screen numbers or tables, no text
  // alignment without captioned types.
  for (const char* absent : {"typedef far const code struct CScreen", "typedef struct OvScreen", "struct OvScreen {",
                             "extern const MainScreenID", "extern TScreen  *const", "typedef enum {"})
    EXPECT_FALSE(HasPrefix(h, absent)) << absent << "\n" << Joined(h);
  for (const char* line :
       {"extern TScreen *CurrentScreen;", "void DrawScreenO(TScreen *aScreen, char aOptions);",
        "void DrawScreen(TScreen *aScreen);", "void DisableEveAnimation(TScreen *AScreen);",
        "void EnableEveAnimation(TScreen *AScreen, void * AEveAnimation);", "char DrawEveSpinner(TEveSpinner *AEveSpinner);",
        "extern void *ScreensEveAnimationTable[1];"})
    EXPECT_TRUE(Has(h, line)) << line << "\n" << Joined(h);
  const TStringList& d = *driver;
  EXPECT_EQ(TStringList(d.begin(), d.begin() + 5),
            (TStringList{"#include \"Demo_objects.h\"", "#include \"Demo_resources.h\"", "#include \"built_in.h\"",
                         "#include \"FT800_Types.h\"", ""}));
  for (const char* line : {"// TFT module connections", "sbit FT800_RST at PORTD.B0;", "sbit FT800_CS at PORTD.B1;",
                           "sbit FT800_RST_Direction at DDRD.B0;", "sbit FT800_CS_Direction at DDRD.B1;",
                           "// End TFT module connections", "TScreen *CurrentScreen = 0;", "TTouchStat TouchS = {0};",
                           "TScreen Main;", "static void InitObjects() {"})
    EXPECT_TRUE(Has(d, line)) << line << "\n" << Joined(d);
  EXPECT_EQ(Excerpt(d, "void *ScreensEveAnimationTable[1] = {", "};"),
            (TStringList{"void *ScreensEveAnimationTable[1] = {", "  &Spinner1", "};"}));
  EXPECT_EQ(Excerpt(d, "TBox *far const code Main_Boxes[1] = {", "};"),
            (TStringList{"TBox *far const code Main_Boxes[1] = {", "  &Box1                 ", "};"}));
  // The box has no text cell: it is listed all the same, as the screen
  // record counts it.
  // InitObjects assigns the RAM screen and objects; the owner by address,
  // the object arrays by name, the animation entry by address.
  const TStringList init = Excerpt(d, "static void InitObjects() {", "}");
  for (const char* line : {"  // Main: Init block start", "  Main.Boxes             = Main_Boxes;",
                           "  Main.EveAnimation      = &ScreensEveAnimationTable[0];", "  Box1.OwnerScreen   = &Main;"})
    EXPECT_TRUE(Has(init, line)) << line << "\n" << Joined(init);
  EXPECT_FALSE(HasPrefix(init, "  ScreensEveAnimationTable[")) << "the table is a global of the driver";
}

TEST(Ft8xxCObjects, DriverDefinitionsOfMixedScreens) {
  TMixed f;
  const auto driver = f.C.GenerateDriver();
  ASSERT_NE(driver, nullptr) << f.Shown();
  const TStringList& d = *driver;
  EXPECT_EQ(Excerpt(d, "TOvScreen    CurrentOvScreen = {0};", "};"),
            (TStringList{"TOvScreen    CurrentOvScreen = {0};", "unsigned int CurrentScreenID = 0xFFFF;", "",
                         "const MainScreenID   = 32768;", "const SecondScreenID = 0;", "",
                         "TScreen *const code far DScreens[1] = {", "  &Second          // SecondScreenID = 0", "};"}))
      << Joined(d);
  EXPECT_EQ(Excerpt(d, "TCScreen *const code far CScreens[1] = {", "};"),
            (TStringList{"TCScreen *const code far CScreens[1] = {", "  &Main            // MainScreenID = 32768",
                         "};"}));
  // The constant screen's initialiser: the value column holds
  // "&Main_" + "CButtons" and one more; the event by address.
  const TStringList screen = Excerpt(d, "TCScreen Main = {", "};");
  ASSERT_GT(screen.size(), 6u) << Joined(d);
  EXPECT_EQ(screen[1], "  // Main: Init block start");
  EXPECT_EQ(screen[2], "  0xFFFF,          // Main.Color");
  EXPECT_TRUE(Has(screen, "  Main_CButtons,   // Main.CButtons")) << Joined(screen);
  EXPECT_EQ(screen[screen.size() - 2], "  0                // Main.OnPress");
  // The constant button: record, its event record, its caption array, in
  // this order and without empty lines between them.
  const TStringList button = Excerpt(d, "TCButton OkButton = {", "far const code char OkButton_Caption[3] = \"OK\";");
  ASSERT_FALSE(button.empty()) << Joined(d);
  EXPECT_TRUE(Has(button, "  &OkButton_OnClick,    // OkButton.OnClick")) << Joined(button);
  EXPECT_TRUE(Has(button, "  OkButton_Caption,     // OkButton.Caption"));
  EXPECT_TRUE(Has(button, "  -1UL,                 // OkButton.Source"));
  EXPECT_TRUE(Has(button, "  32768,                // OkButton.OwnerScreenID"));
  // A sound without a handler: no action.
  EXPECT_TRUE(Has(button, "  (void *)0,              // OkButton_OnDown.Action")) << Joined(button);
  EXPECT_EQ(Excerpt(button, "TCEvent OkButton_OnClick = {", "};"),
            (TStringList{"TCEvent OkButton_OnClick = {", "", "  OkButtonClick,          // OkButton_OnClick.Action",
                         "  PNRA_SNDACT_NONE,       // OkButton_OnClick.Sound.SndAct",
                         "  _FT800_SOUND_XYLOPHONE, // OkButton_OnClick.Sound.Effect",
                         "  _FT800_SOUND_PITCH_A5,  // OkButton_OnClick.Sound.Pitch",
                         "  255                     // OkButton_OnClick.Sound.Volume", "};"}));
  // The RAM box: declared, its event record declared and assigned in
  // InitObjects after an empty line (the widget's default sound).
  EXPECT_TRUE(Has(d, "TBox Box1;")) << Joined(d);
  EXPECT_TRUE(Has(d, "TEvent Box1_OnUp;"));
  const TStringList init = Excerpt(d, "static void InitObjects() {", "}");
  EXPECT_EQ(Excerpt(init, "  Box1.OnPress       = 0;", "  Box1_OnUp.Sound.Volume = 255;"),
            (TStringList{"  Box1.OnPress       = 0;", "", "  Box1_OnUp.Action       = BoxUp;",
                         "  Box1_OnUp.Sound.SndAct = PNRA_SNDACT_NONE;",
                         "  Box1_OnUp.Sound.Effect = _FT800_SOUND_XYLOPHONE;",
                         "  Box1_OnUp.Sound.Pitch  = _FT800_SOUND_PITCH_A5;", "  Box1_OnUp.Sound.Volume = 255;"}))
      << Joined(init);
  EXPECT_TRUE(Has(init, "  Box1.OwnerScreenID = 0;")) << Joined(init);
}

// Captions: the progress bar's "%" as it stands (no backslash; its
// maximum text length is 5), an empty caption without maximum length in an
// array of one.
TEST(Ft8xxCObjects, CaptionArrays) {
  TFt8xxCFixture f;
  auto& main = f.AddScreen("Main");
  auto& bar = static_cast<qb::widgets::TDgrProgressBar&>(main.AddControl(std::make_unique<qb::widgets::TDgrProgressBar>()));
  bar.Name = "Bar1";
  bar.SetShowPercentage(true);
  query<IOvTextProperty>(&bar)->SetCaption("50%");
  bar.SetMaxPos(100);
  query<IOvTextProperty>(&bar)->SetMaxLength(0);
  RealButton(main, "Empty", "", false);
  f.Fill();
  const auto driver = f.C.GenerateDriver();
  ASSERT_NE(driver, nullptr) << f.Shown();
  EXPECT_TRUE(Has(*driver, "char         Bar1_Caption[6] = \"50%\";")) << Joined(*driver);
  EXPECT_TRUE(Has(*driver, "char         Empty_Caption[1] = \"\";")) << Joined(*driver);
  const auto header = f.C.GenerateObjects();
  EXPECT_TRUE(Has(*header, "extern char Bar1_Caption[];"));
  EXPECT_TRUE(Has(*header, "extern char Empty_Caption[];"));
}

// Without fonts and pictures: an empty resources module, and a header of
// the guards alone.
TEST(Ft8xxCObjects, ResourcesOfAProjectWithoutFontsOrPictures) {
  TFt8xxCFixture f;
  f.AddWidget(f.AddScreen("Main"), "Box1", 13);
  f.Fill();
  const auto module = f.C.GenerateResources();
  const auto header = f.C.GenerateResourcesHeader();
  ASSERT_NE(module, nullptr);
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(module->empty()) << Joined(*module);
  EXPECT_EQ(*header, (TStringList{"#ifndef DEMO_RESOURCES", "#define DEMO_RESOURCES", "", "", "#endif"}));
}

// The chip types header comes from the IDE's "Resources/" and replaces a
// changed copy in the project folder on every generation.
TEST(Ft8xxCObjects, ChipTypesHeaderReplacedOnEveryGeneration) {
  TBuildIdeFolder ide;
  const std::string shipped = qb::test::ReadAll(std::filesystem::path(QB_SOURCE_DIR) / "data/chip-types/FT810_Types.h");
  ASSERT_FALSE(shipped.empty());
  TFt8xxSpec spec;
  spec.Chip = "FT811";
  TFt8xxCFixture f(spec);
  f.AddScreen("Main");
  f.Fill();
  const auto copy = f.Folder / "FT810_Types.h";
  ASSERT_NE(f.C.GenerateObjects(), nullptr);
  EXPECT_EQ(qb::test::ReadAll(copy), shipped);
  qb::test::WriteAll(copy, "/* changed by the user */\n");
  const auto again = f.C.GenerateObjects();
  EXPECT_EQ(qb::test::ReadAll(copy), shipped);
  EXPECT_TRUE(Has(*again, "#include \"FT810_Types.h\""));
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  // The BASIC language copies nothing.
  std::filesystem::remove(copy);
  f.Generator.GenerateTypes();
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// A project folder that takes no file: the dialog (and with it the build
// messages) names the header and the folder; the header is generated.
TEST(Ft8xxCObjects, ChipTypesHeaderIntoReadOnlyFolder) {
  TBuildIdeFolder ide;
  TFt8xxCFixture f;
  f.AddScreen("Main");
  f.Fill();
  std::filesystem::path folder = f.Folder / "readonly";
  if (geteuid() == 0) {
    // Permissions do not stop the superuser: a folder of a read-only file
    // system does.
    folder = "/proc";
  } else {
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  f.Project.FileName = (folder / "Demo.qbpav").string();
  const auto header = f.C.GenerateObjects();
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(Has(*header, "#include \"FT800_Types.h\""));
  EXPECT_EQ(header->back(), "#endif");
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u) << f.Shown();
  EXPECT_EQ(f.Dialogs.Shown[0].Instruction,
            "The chip types header FT800_Types.h was not copied into the project folder");
  EXPECT_EQ(f.Dialogs.Shown[0].Content, "The file " + (folder / "FT800_Types.h").string() +
                                            " cannot be written. The C modules include it and do not build without it.");
  if (geteuid() != 0) std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}


// The driver frame with the run-time part joined: the configuration
// records close the constant blocks (their declarations those of the
// header), every routine is written once, InitObjects and then the
// start-up close the module; a board the start-up refuses gets no driver,
// and the refusal is shown once.
TEST(Ft8xxCObjects, DriverJoinsRecordsRoutinesAndStartUp) {
  TMixed f;
  static_cast<TFixtureScreen*>(f.Screens[0])->StartScreen = true;
  const auto header = f.C.GenerateObjects();
  const auto driver = f.C.GenerateDriver();
  ASSERT_NE(header, nullptr);
  ASSERT_NE(driver, nullptr) << f.Shown();
  const TStringList& d = *driver;
  const TStringList& h = *header;
  auto at = [](const TStringList& l, const std::string& line) {
    return size_t(std::find(l.begin(), l.end(), line) - l.begin());
  };
  const size_t record = at(d, "const TFT800Display PNRA_FT800_CONFIG_DISPLAY =");
  ASSERT_LT(record, d.size()) << Joined(d);
  EXPECT_EQ(d[record + 1], "{");
  EXPECT_LT(at(d, "const TFT800PWM PNRA_FT800_CONFIG_PWM ="), at(d, "// Global variables"));
  EXPECT_LT(at(d, "// Global variables"), at(d, "TCScreen Main = {"));
  const size_t declaration = at(h, "extern const TFT800Display        PNRA_FT800_CONFIG_DISPLAY;");
  ASSERT_LT(declaration, h.size()) << Joined(h);
  EXPECT_LT(declaration, at(h, "extern TTouchStat TouchS;"));
  // Routine heads: each name once.
  std::map<std::string, int> heads;
  static const std::regex head(R"(^(static )?(void|char) (\w+)\(.*\) \{$)");
  for (const auto& line : d) {
    std::smatch m;
    if (std::regex_match(line, m, head)) ++heads[m[3].str()];
  }
  for (const auto& [name, count] : heads) EXPECT_EQ(count, 1) << name;
  for (const char* name : {"IsInsideObject", "DrawCButton", "DrawBox", "DrawScreen", "ProcessPNRAStack", "InitObjects",
                           "InitPNRAStack"})
    EXPECT_EQ(heads[name], 1) << name << Joined(d);
  const size_t init = at(d, "static void InitObjects() {"), start = at(d, "void InitPNRAStack() {");
  EXPECT_LT(at(d, "void ProcessPNRAStack() {"), init);
  EXPECT_LT(init, start);
  EXPECT_EQ(d.back(), "}");
  EXPECT_EQ(std::count(d.begin() + long(start), d.end(), "}"), 1);

  TMixed refused;
  static_cast<TFixtureScreen*>(refused.Screens[0])->StartScreen = true;
  refused.Board().ExtMem.ResourcesAsCode = false;
  refused.Board().ExtMem.ReadCode = {"char PNRA_GetExtData() {", "}"};
  auto& pins = refused.Board().GetFT800Parameters()->Pins;
  std::erase_if(pins, [](const std::string& p) { return p.rfind("SHARED_SPI_LINES=", 0) == 0; });
  pins.push_back("SHARED_SPI_LINES=maybe");
  EXPECT_EQ(refused.C.GenerateDriver(), nullptr);
  ASSERT_EQ(refused.Dialogs.Shown.size(), 1u) << refused.Shown();
  EXPECT_NE(refused.Shown().find("SHARED_SPI_LINES value 'maybe'"), std::string::npos) << refused.Shown();
}

}  // namespace
}  // namespace test_c_objects
}  // namespace qb::generators::test
