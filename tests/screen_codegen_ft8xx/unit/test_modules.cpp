// The main module with its header, the ROM font handles, the module
// connections, the resources module with its ".inc", and the modules not
// generated for FT8xx boards.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {
namespace test_modules {
namespace {

using ft8xx::TCodeGeneratorFT800_Basic;
using qb::test::ReadAll;
using qb::test::WriteAll;

// Compares whole lines, so the indentation and the column spacing of the header are checked along
// with the words.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Generates the main module with the touch panel on and off. The header is checked by fixed line
// numbers at its start and by content further down, and the program part is compared as a whole.
TEST(Ft8xxMainModule, HeaderAndLoop) {
  for (bool touch : {true, false}) {
    SCOPED_TRACE(touch);
    TFt8xxFixture f;
    f.Project.TouchPanelEnabled = touch;
    f.AddScreen("Main");
    const auto m = *f.Generator.GenerateMain();
    // Guards the fixed indexes below, which would read past the end of a shorter module.
    ASSERT_GE(m.size(), 20u);
    EXPECT_EQ(m[0], "'");
    EXPECT_EQ(m[1], "' * Project name:");
    // The IDE project file, as the main module of the other controllers
    // names it.
    EXPECT_EQ(m[2], "'     Demo.qbpav");
    EXPECT_EQ(m[6], "'     01.02.2024 03:04:05");
    EXPECT_EQ(m[8], "'     MCU:             ATmega2560");
    // The comment sign, five spaces, the four characters of the label and thirteen spaces make 23
    // characters, so the value begins at index 23.
    EXPECT_EQ(m[8].find("ATmega2560"), 23u) << "the value column starts at character 24";
    EXPECT_EQ(m[9], "'     Dev.Board:       Test_FT800_480x272");
    EXPECT_TRUE(Has(m, "'     Oscillator:      8000000 Hz"));
    EXPECT_TRUE(Has(m, "'     SW:              quorBasic Tavik for AVR"));
    EXPECT_TRUE(Has(m, "'     Note:            Download FT800 library at"));
    const auto program = std::find(m.begin(), m.end(), "program Demo_main");
    // Both the line before this one and the range from here to the end are used next, so the
    // search must have succeeded.
    ASSERT_NE(program, m.end());
    EXPECT_EQ(*(program - 1), "") << "the header ends with an empty line";
    // Comparing up to the end also proves that nothing follows the closing line. Without a touch
    // panel the stack call stays in place as a comment, so the loop keeps its shape and the number
    // of lines does not change.
    EXPECT_EQ(TStringList(program, m.end()),
              (TStringList{"program Demo_main", "", "  main:", "", "  InitPNRAStack()", "", "  while (True)",
                           touch ? "    ProcessPNRAStack()" : "    'ProcessPNRAStack()", "  wend", "", "  end."}));
  }
}

TEST(Ft8xxMainModule, EmptyWithoutADesignerProject) {
  TFt8xxFixture f;
  // Cleared after the fixture is built, so the generator itself exists and only the project is
  // gone. The result is then an empty list, not a null pointer, which the dereference below relies
  // on.
  qb::designer::ActiveDesignerProject = nullptr;
  EXPECT_TRUE(f.Generator.GenerateMain()->empty());
}

// Checks the choice of a ROM font handle from name, size and first character. 16 has two meanings:
// it is the handle of Nouveau IBM 10 starting at character 0, and also the answer for whatever
// finds no match.
TEST(Ft8xxRomFonts, HandlesOfTheChipsFonts) {
  struct Case {
    const char* Font;
    int Size;
    uint8_t First;
    int Handle;
  };
  // For Nouveau IBM a first character other than 0 picks the next handle: size 10 gives 16 or 17,
  // size 12 gives 18 or 19. Names must match in case, so "nouveau IBM" falls back to 16, as do
  // sizes not in the table such as Helvetica 11.
  const Case cases[] = {
      {"Nouveau IBM", 10, 32, 17}, {"Nouveau IBM", 10, 0, 16}, {"Nouveau IBM", 12, 1, 19}, {"Nouveau IBM", 12, 0, 18},
      {"Nouveau IBM", 14, 32, 16}, {"nouveau IBM", 10, 32, 16}, {"Helvetica", 8, 32, 20}, {"Helvetica", 11, 32, 16},
      {"Helvetica", 24, 32, 25},   {"Roboto", 8, 32, 26},       {"Roboto", 14, 32, 29},     {"Roboto", 24, 32, 31},
      {"Tahoma", 10, 32, 16},
  };
  TFt8xxFixture f;
  auto& screen = f.AddScreen("Main");
  for (const Case& c : cases) {
    auto& text = f.AddText(screen, "T", 41, c.Font, c.Size, c.First);
    EXPECT_EQ(TCodeGeneratorFT800_Basic::RomFontHandle(&text), c.Handle) << c.Font << " " << c.Size;
  }
  // An object that is no text has no font to look up and gets the fallback as well.
  EXPECT_EQ(TCodeGeneratorFT800_Basic::RomFontHandle(&f.AddWidget(screen, "Box", 13)), 16);
}

// First a complete pin list, then one with gaps. Writing the declarations never stops at a gap:
// the line is written anyway and the user gets one message naming the pins.
TEST(Ft8xxModuleConnections, PinsAndMissingOnes) {
  {
    TFt8xxFixture f({"FT810"});
    TStringList m;
    f.Generator.AddModuleConnections(m);
    // The chip's name becomes the prefix of the declared names, so driver code for another chip
    // needs its own set of declarations.
    EXPECT_EQ(m, (TStringList{"' TFT module connections", "dim FT810_RST as sbit at PORTD.B0",
                              "dim FT810_CS as sbit at PORTD.B1", "dim FT810_RST_Direction as sbit at DDRD.B0",
                              "dim FT810_CS_Direction as sbit at DDRD.B1", "' End TFT module connections", ""}));
    EXPECT_TRUE(f.Dialogs.Shown.empty());
  }
  TFt8xxFixture f({"FT800", "ATmega2560", {"RST=PORTD.B0", "CS=TODO", "rst_direction=DDRD.B0"}});
  TStringList m;
  f.Generator.AddModuleConnections(m);
  EXPECT_EQ(m[2], "dim FT800_CS as sbit at TODO") << "written as it stands";
  EXPECT_EQ(m[3], "dim FT800_RST_Direction as sbit at DDRD.B0") << "keys in any case";
  // A pin that is not listed leaves the declaration with nothing after "at", so the line count
  // stays the same.
  EXPECT_EQ(m[4], "dim FT800_CS_Direction as sbit at ");
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown[0].Instruction, "Some of the board fields are not declared");
  EXPECT_EQ(f.Dialogs.Shown[0].Content, "CS, CS_DIRECTION. As a result your code might not work properly");
  EXPECT_EQ(f.Dialogs.Shown[0].Detail, "Goto Edit Project -> PNRA Settings to correct this.");
}

// A board that does not list a pin, or has no connection list at all, is
// refused with the board named: the driver would use an undeclared pin.
TEST(Ft8xxModuleConnections, ABoardWithoutThePinsIsRefused) {
  // One pin list of a board and the part of the refusal that must appear, with the pins named in a
  // fixed order.
  struct TCase {
    std::vector<std::string> Pins;
    const char* Shown;  // empty: accepted
  } cases[] = {
      {{"RST=PORTD.B0", "CS=TODO", "RST_DIRECTION=DDRD.B0", "CS_DIRECTION="}, ""},
      {{"RST=PORTD.B0", "rst_direction=DDRD.B0"}, "\"Test_FT800_480x272\" does not connect CS, CS_DIRECTION,"},
      {{}, "\"Test_FT800_480x272\" does not connect RST, CS, RST_DIRECTION, CS_DIRECTION,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    TFt8xxFixture f({"FT800", "ATmega2560", c.Pins});
    f.AddScreen("Main");
    f.Generator.FillUsedObjectTypes();
    const bool accepted = *c.Shown == 0;
    EXPECT_EQ(f.Generator.CheckGenerationInputs(), accepted);
    // The driver must refuse by itself too, so a caller that skips the input check gets a null
    // pointer and no module.
    EXPECT_EQ(f.Generator.GenerateDriver() != nullptr, accepted);
    if (!accepted) {
      EXPECT_NE(f.Shown().find(c.Shown), std::string::npos) << f.Shown();
    }
  }
  TFt8xxFixture f;
  // No list at all is a different state from the empty list above, and has its own message.
  f.Board().DisplayConfig = nullptr;
  f.AddScreen("Main");
  f.Generator.FillUsedObjectTypes();
  EXPECT_EQ(f.Generator.GenerateDriver(), nullptr);
  EXPECT_NE(f.Shown().find("\"Test_FT800_480x272\" has no display connection list,"), std::string::npos) << f.Shown();
}

// The FT8xx records keep positions and sizes in integers: one beyond the
// integers is refused by name, and so is a widget left of the screen,
// which the program would draw off the display.
TEST(Ft8xxModuleConnections, PositionsAndSizesAreIntegers) {
  // The two refusals have different reasons: -20 fits an integer but lies left of the screen,
  // while 40000 is beyond 32767.
  struct TCase {
    double Left;
    const char* Shown;  // empty: accepted
  };
  for (const TCase& c : {TCase{20, ""}, TCase{-20, "Main.Box1 (Left -20, Top 0"},
                         TCase{40000, "Main.Box1: Left 40000 is outside -32768 to 32767, the range of an integer"}}) {
    SCOPED_TRACE(c.Left);
    TFt8xxFixture f;
    f.AddWidget(f.AddScreen("Main"), "Box1", 13).Left = c.Left;
    f.Generator.FillUsedObjectTypes();
    // An empty expected text stands for acceptance, so its first character is the terminating
    // zero.
    EXPECT_EQ(f.Generator.CheckGenerationInputs(), *c.Shown == 0);
    if (*c.Shown != 0) {
      EXPECT_NE(f.Shown().find(c.Shown), std::string::npos) << f.Shown();
    }
  }
  // The tag is a byte of every record.
  for (const auto& [tag, shown] : {std::pair{255, ""}, std::pair{256, "Main.Box1: Tag 256 is outside 0 to 255"}}) {
    SCOPED_TRACE(tag);
    TFt8xxFixture f;
    f.AddWidget(f.AddScreen("Main"), "Box1", 13).Tag = tag;
    f.Generator.FillUsedObjectTypes();
    // 255 is the largest value a byte holds, so 256 is the first tag to be refused.
    EXPECT_EQ(f.Generator.CheckGenerationInputs(), *shown == 0);
    if (*shown != 0) {
      EXPECT_NE(f.Shown().find(shown), std::string::npos) << f.Shown();
    }
  }
}

// Runs the whole resources step for a static label, a RAM text and a picture. Both fonts need a
// table in the module, but only the static objects count towards the screen's graphics RAM.
TEST(Ft8xxResourcesModule, FontTablesPicturesAndTheirDeclarations) {
  TFt8xxFixture f;
  auto& main = f.AddScreen("Main", true);
  f.AddText(main, "Label1", 6, "Verdana9x", 12);
  f.AddText(main, "Text1", 41, "Tahoma", 10);
  WriteAll(f.Folder / "logo.bmp", BmpBytes(8, 2, 1, {0x000000, 0xFFFFFF}));
  f.AddImage(main, "Logo", f.Folder / "logo.bmp", 8, 2);
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateResources();
  ASSERT_NE(module, nullptr) << f.Shown();
  const TStringList& m = *module;
  EXPECT_EQ(m.front(), "module Demo_resources");
  // The module needs its implementation part even though it consists of constants alone.
  EXPECT_EQ(TStringList(m.end() - 4, m.end()), (TStringList{"", "implements", "", "end."}));
  // The stub library's table, its last line closed in code memory.
  EXPECT_TRUE(Has(m, "const Tahoma10_Regular as byte[3] = ("));
  EXPECT_TRUE(Has(m, ") code far code far")) << "the library's closing line with the qualifier added";
  const std::string inc = ReadAll(f.Folder / "Demo_resources.inc");
  // The font declarations come out with Tahoma first, although the Verdana label was added before
  // it. The picture's array length is cut out of the file itself, starting after the 17 characters
  // of "logo_bmp as byte[", so the text around the number is checked and the number is not.
  EXPECT_EQ(inc,
            "const Tahoma10_Regular as byte[3] code far external\r\n"
            "const Verdana9x12_Regular as byte[3] code far external\r\n"
            "const logo_bmp as byte[" +
                inc.substr(inc.find("logo_bmp as byte[") + 17, inc.find(']', inc.find("logo_bmp")) -
                                                                    inc.find("logo_bmp as byte[") - 17) +
                "] code far external\r\n");
  // As many line feeds as carriage returns, in keeping with the CR LF line ends expected above.
  EXPECT_EQ(std::count(inc.begin(), inc.end(), '\n'), std::count(inc.begin(), inc.end(), '\r'));
  // The 8 x 2 picture takes 16 div 8 = 2 bytes, padded to 4 before the font. The font counts with
  // its computed 2456 bytes, not with the 3 bytes of the stub's table, and the RAM text's font is
  // not included.
  EXPECT_EQ(f.Generator.GRamLayout().StaticResourceSize(&main), 4u + 2456u) << "the layout ran";
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
}

// With resources kept out of code memory there is nothing to declare as external, so an existing
// include file must be left as it is, neither rewritten nor emptied.
TEST(Ft8xxResourcesModule, BinaryResourcesWriteNoInc) {
  TFt8xxFixture f;
  f.Board().ExtMem.ResourcesAsCode = false;
  // Known content written beforehand shows any write to the file, which a check for its absence
  // could not do.
  WriteAll(f.Folder / "Demo_resources.inc", "kept");
  f.AddScreen("Main");
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateResources();
  EXPECT_EQ(ReadAll(f.Folder / "Demo_resources.inc"), "kept");
  // No builder was handed in: the designer's TResource builds the module.
  ASSERT_NE(module, nullptr);
  // Calling front on an empty list is undefined, so this has to stop the test first.
  ASSERT_FALSE(module->empty());
  EXPECT_EQ(module->front(), "module Demo_resources");
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
}

TEST(Ft8xxResourcesModule, AnIncThatCannotBeWrittenIsReported) {
  TFt8xxFixture f;
  // A directory with the file's name makes opening it for writing fail without any change to
  // access rights.
  std::filesystem::create_directory(f.Folder / "Demo_resources.inc");
  f.AddScreen("Main");
  f.Generator.FillUsedObjectTypes();
  // The failure gives a null pointer rather than a module whose declarations are missing, and the
  // user gets a single message.
  EXPECT_EQ(f.Generator.GenerateResources(), nullptr);
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown[0].Content,
            "The file " + (f.Folder / "Demo_resources.inc").string() + " cannot be written. No module was generated.");
}

}  // namespace
}  // namespace test_modules
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_modules {
namespace {

// A screen that publishes the static resource size, as the designer's
// screens do.
class TSizedScreen : public TFixtureScreen {
 public:
  // The class information is built once, on the first call, and names that of the fixture's screen
  // as its parent, so the properties published there stay reachable.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = [] {
      TClassInfo c{"TOvDiagram", &TFixtureScreen::StaticClassInfo(), {}};
      // Ties the property name to the member, so code that knows a screen only by its class
      // information can set the value.
      c.Props.push_back(MakeProp<TSizedScreen, int64_t>("StaticResourceSize", TPropKind::Integer,
                                                        &TSizedScreen::StaticResourceSize));
      return c;
    }();
    return info;
  }
  // Without this override a screen reached through its base class would show the base's
  // properties, and the size would not be found.
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Starts at a value no layout can produce, so a screen that was skipped differs from one that
  // was given 0.
  int64_t StaticResourceSize = -1;
};

// Generating the resources must store each screen's total in its published property, including 0
// for a screen without resources.
TEST(Ft8xxResourcesModule, EveryScreenCarriesItsResourceSize) {
  TFt8xxFixture f;
  TSizedScreen empty, pictures;
  empty.Name = "Empty";
  pictures.Name = "Pictures";
  pictures.Static_ = true;
  // The screens live in this test, so the fixture's list is filled with their addresses directly
  // instead of through AddScreen.
  f.Screens = {&empty, &pictures};
  WriteAll(f.Folder / "a.bmp", BmpBytes(10, 10, 8, {0}));
  // AddControl takes over the new image and returns it as a more general type; the cast is valid
  // because the object was created as TSizedImage just here.
  auto& image = static_cast<TSizedImage&>(pictures.AddControl(
      std::make_unique<TSizedImage>("TDgrImage", qb::designer::_otImage, qb::designer::_otStaticImage)));
  image.Name = "A";
  image.Path = (f.Folder / "a.bmp").string();
  image.Static = true;
  image.Width_ = image.Height_ = 10;
  f.Generator.FillUsedObjectTypes();
  ASSERT_NE(f.Generator.GenerateResources(), nullptr) << f.Shown();
  EXPECT_EQ(empty.StaticResourceSize, 0);
  // 10 x 10 pixels at a byte each.
  EXPECT_EQ(pictures.StaticResourceSize, 100);
}

TEST(Ft8xxResourcesModule, AFontTheLibraryCannotRenderIsReportedByName) {
  TFt8xxFixture f;
  // Makes the stub library fail with a result other than 0 and a text of its own, which must reach
  // the user.
  f.Fonts.Result = 3;
  f.Fonts.Message = "no such face";
  auto& main = f.AddScreen("Main", true);
  auto& label = f.AddText(main, "Label1", 6, "Nofont", 12);
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateResources();
  // A font that cannot be rendered does not stop the generation, unlike an include file that
  // cannot be written: the module appears without the table.
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(*module, (TStringList{"module Demo_resources", "", "implements", "", "end."}));
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u) << "reported once, not again for the font blocks";
  EXPECT_NE(f.Dialogs.Shown[0].Content.find("The font Nofont 12"), std::string::npos) << f.Shown();
  EXPECT_NE(f.Dialogs.Shown[0].Content.find("no such face"), std::string::npos) << f.Shown();
  // The object's font is not in the list: it takes a table of the header
  // block alone.
  EXPECT_EQ(f.Generator.GRamLayout().FindFontItem(&label)->Size, 152u);
}

// The same builder serves both sides of a module: with false it writes constants with their
// values, with true the matching external declarations without values. Names and types have to
// agree between the two.
TEST(Ft8xxDriverConstants, BlocksAsDefinitionsAndDeclarations) {
  TStringList d, e;
  ft8xx::AddTextAlignConstants(d, false);
  ft8xx::AddTextAlignConstants(e, true);
  EXPECT_EQ(d, (TStringList{"' Text alignment", "' Usage: internally used by PNRA stack",
                            "const taNone    as TTextAlign = 0", "const taLeft    as TTextAlign = 1",
                            "const taCenter  as TTextAlign = 2", "const taRight   as TTextAlign = 3",
                            "const taCenterX as TTextAlign = 4", "const taCenterY as TTextAlign = 5",
                            "const taRightX  as TTextAlign = 6", "' ~Text alignment"}));
  // Two comment lines come first, so the constants start at index 2 and the seventh is at index 8.
  EXPECT_EQ(e[2], "const taNone    as TTextAlign external");
  EXPECT_EQ(e[8], "const taRightX  as TTextAlign external");
  TStringList s, r, x;
  ft8xx::AddSoundActionConstants(s, false);
  ft8xx::AddResourceLoadingConstants(r, true);
  ft8xx::AddDisplayEffectConstants(x, false);
  // After the two heading lines, index 4 holds the third constant.
  EXPECT_EQ(s[4], "const PNRA_SNDACT_STOP as byte = 2");
  EXPECT_EQ(r[2], "const PNRA_LOAD_RES_NONE    as byte external");
  EXPECT_EQ(r.back(), "' ~Resource loading constants");
  EXPECT_EQ(x[3], "const PNRA_DISPLAY_EFF_LIGHTS_FADE as byte = 0x04 ' backlight: fade out before, fade in after "
                  "drawing new screen");
}

}  // namespace
}  // namespace test_modules
}  // namespace qb::generators::test
