// Whole FT8xx programs: the six modules a generation writes (main, types,
// resources, driver, events, objects, in the order of the generate
// commands), built by qbavr -PF in the private test installation against
// the FT8xx stub libraries; the first design also runs in qbsim, where the
// stub touch replays a tap on a button and the events module's handlers
// leave their marks.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "designer/core/board.h"
#include "designer/generators/font_engine.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/widgets/dgr_button.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/screen_build.h"

namespace qb::generators::test {
namespace test_program_run {
namespace {

using qb::test::BuildScreenProject;
using qb::test::WriteAll;

std::string Text(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The StubLog bytes qbsim printed, as far as they were written.
std::vector<int> LogBytes(const std::map<std::string, std::string>& globals) {
  std::vector<int> bytes;
  std::istringstream in(globals.at("StubLog"));
  for (std::string b; in >> b;) bytes.push_back(std::stoi(b, nullptr, 16));
  bytes.resize(std::min<size_t>(bytes.size(), std::stoul(globals.at("StubLogCount"))));
  return bytes;
}

struct TProgram {
  qb::test::TScreenBuild Build;
  TStringList Main, Driver, Events;
};

// Runs the generate commands in their order, writes the modules (the main
// program gets `mainExtra` right after its "main:" line) and builds them.
TProgram Generate(TFt8xxFixture& f, const TStringList& handlers, const TStringList& userDeclarations,
                  const TStringList& handlerBodies, const std::string& device, const std::vector<std::string>& libs,
                  const TStringList& mainExtra = {}) {
  TProgram p;
  f.Generator.SetUsedHandlerNames(&handlers);
  f.Generator.FillUsedObjectTypes();
  const auto resources = f.Generator.GenerateResources();
  const auto types = f.Generator.GenerateTypes();
  const auto driver = f.Generator.GenerateDriver();
  // The user's earlier events module: the generated frame with the user's
  // declarations and handler bodies in its blocks.
  TStringList previous;
  if (!userDeclarations.empty() || !handlerBodies.empty()) {
    previous = {"'-------------- User code declarations ---------------'"};
    previous.insert(previous.end(), userDeclarations.begin(), userDeclarations.end());
    previous.insert(previous.end(), {"'-------------- End of User code declarations --------'",
                                     "'--------------------- User code ---------------------'",
                                     "'----------------- End of User code ------------------'", "' Event Handlers"});
    previous.insert(previous.end(), handlerBodies.begin(), handlerBodies.end());
    previous.push_back("end.");
  }
  const auto events = f.Generator.GenerateEvents(previous);
  const auto main = f.Generator.GenerateMain();
  const auto objects = f.Generator.GenerateObjects();
  EXPECT_TRUE(resources && types && driver && events && main && objects) << f.Shown();
  if (!(resources && types && driver && events && main && objects)) return p;
  p.Main = *main;
  p.Driver = *driver;
  p.Events = *events;
  auto at = std::find(p.Main.begin(), p.Main.end(), "  main:");
  if (at != p.Main.end()) p.Main.insert(at + 1, mainExtra.begin(), mainExtra.end());
  WriteAll(f.Folder / "Demo_main.qbas", Text(p.Main));
  WriteAll(f.Folder / "Demo_types.qbas", Text(*types));
  WriteAll(f.Folder / "Demo_resources.qbas", Text(*resources));
  WriteAll(f.Folder / "Demo_driver.qbas", Text(p.Driver));
  WriteAll(f.Folder / "Demo_events_code.qbas", Text(p.Events));
  WriteAll(f.Folder / "Demo_objects.qbas", Text(*objects));
  p.Build = BuildScreenProject(f.Folder, "Demo", device,
                               {"Demo_main.qbas", "Demo_types.qbas", "Demo_resources.qbas", "Demo_events_code.qbas",
                                "Demo_objects.qbas", "Demo_driver.qbas"},
                               libs);
  return p;
}

std::vector<std::string> Libraries(const std::string& chip, const std::string& size) {
  return {"StubLog", "SPI", chip + "_Defs_" + size, chip + "_" + size, chip + "_Types_" + size, "String",
          "Conversions"};
}

TFt8xxSpec Board(const std::string& chip, const std::string& device) {
  return {chip, device, {"RST=PORTD.0", "CS=PORTD.1", "RST_DIRECTION=DDRD.0", "CS_DIRECTION=DDRD.1"}};
}

qb::widgets::TDgrButton& Button(TatDiagram& screen, const std::string& name, bool isStatic, int left, int top) {
  auto& b = static_cast<qb::widgets::TDgrButton&>(screen.AddControl(std::make_unique<qb::widgets::TDgrButton>()));
  b.Name = name;
  b.SetStatic(isStatic);
  query<IOvTextProperty>(&b)->SetCaption(name);
  query<IOvBoundsProperty>(&b)->SetLeft(left);
  query<IOvBoundsProperty>(&b)->SetTop(top);
  query<IOvBoundsProperty>(&b)->SetWidth(100);
  query<IOvBoundsProperty>(&b)->SetHeight(40);
  return b;
}

// Handlers that append their number to the marks the events module
// declares.
const TStringList kMarks = {"dim Marks as byte[8]", "dim MarkCount as byte"};
TStringList MarkingHandler(const std::string& name, int mark) {
  return {"", "sub procedure " + name + "()", "  Marks[MarkCount] = " + std::to_string(mark), "  inc(MarkCount)",
          "end sub"};
}

// Static screens on an FT800 with resistive touch and manual calibration:
// the start-up draws the start screen; a tap on the constant button (two
// polls touching it, one released) runs its handlers in the order the
// touch phases dispatch them: down and press on the first poll, press on
// the second, up and then click on the release. The tap at the other
// button's place runs nothing of the first.
TEST(Ft8xxProgramRun, StartScreenDrawnAndATapRunsTheHandlersInDispatchOrder) {
  TFt8xxFixture f(Board("FT800", "ATmega2560"), &TGlyphForgeEngine::Instance());
  f.Project.TouchPanelEnabled = true;
  f.Board().SetCalibrationPreset(false);
  auto& home = f.AddScreen("Home", true);
  f.AddScreen("Other", true);
  home.StartScreen = true;
  auto& ok = Button(home, "OkButton", true, 20, 30);
  Button(home, "Idle", true, 200, 30);
  auto* events = query<IOvEventsProperty>(&ok);
  events->SetOnDown("OkDown");
  events->SetOnPress("OkPress");
  events->SetOnUp("OkUp");
  events->SetOnClick("OkClick");
  const TStringList handlers = {"OkClick", "OkDown", "OkPress", "OkUp"};
  TStringList bodies;
  for (const auto& [name, mark] : std::vector<std::pair<std::string, int>>{
           {"OkDown", 1}, {"OkPress", 3}, {"OkUp", 0}, {"OkClick", 2}}) {
    const TStringList h = MarkingHandler(name, mark);
    bodies.insert(bodies.end(), h.begin(), h.end());
  }
  const TProgram p = Generate(f, handlers, kMarks, bodies, "ATmega2560", Libraries("FT800", "GT"),
                              {"  StubTouchDown[0] = 1", "  StubTouchX[0] = 60", "  StubTouchY[0] = 50",
                               "  StubTouchDown[1] = 1", "  StubTouchX[1] = 61", "  StubTouchY[1] = 50",
                               "  StubTouchDown[2] = 0", "  StubTouchCount = 3"});
  ASSERT_TRUE(p.Build.Compiled()) << p.Build.Errors();
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  // The text the run depends on: the poll in the main loop, the calibration
  // of a resistive FT800 with its touch record, the start screen.
  EXPECT_NE(std::find(p.Main.begin(), p.Main.end(), "    ProcessPNRAStack()"), p.Main.end());
  for (const char* line : {"  FT800_Touch_Calibrate(_FT800_FONT_ROBOTO_SIZE_10, @calText)",
                           "  FT800_Touch_SetConfig(TFT800TouchPtr(@cfgBuff))", "  DrawScreen(HomeScreenID)",
                           "  FT800_Core_ClockPLL(_FT800_CLK_PLL_48MHz)"})
    EXPECT_NE(std::find(p.Driver.begin(), p.Driver.end(), line), p.Driver.end()) << line;
  const auto globals = qb::test::RunScreenProgram(p.Build.DebugFile, 40000000);
  ASSERT_TRUE(globals.count("MarkCount")) << "the program did not stop";
  EXPECT_EQ(globals.at("MarkCount"), "5");
  std::istringstream marks(globals.at("Marks"));
  std::vector<int> got;
  for (std::string m; got.size() < 5 && marks >> m;) got.push_back(std::stoi(m, nullptr, 0));
  EXPECT_EQ(got, (std::vector<int>{1, 3, 3, 0, 2})) << globals.at("Marks");
  // The start-up configured the chip before the first frame: init, clock,
  // display (480 x 272, not rotated), touch, calibration, then the frame.
  const std::vector<int> log = LogBytes(globals);
  ASSERT_GE(log.size(), 4u);
  const auto first = [&](int id) { return size_t(std::find(log.begin(), log.end(), id) - log.begin()); };
  EXPECT_LT(first(0xF0), first(0xF4));
  EXPECT_LT(first(0xF4), first(0xFA));
  EXPECT_LT(first(0xFA), first(0xFD));
  EXPECT_LT(first(0xFD), first(0xA0));
  const size_t display = first(0xF4);
  ASSERT_LT(display + 5, log.size());
  EXPECT_EQ(log[display + 1], 480 & 0xFF);
  EXPECT_EQ(log[display + 2], 272 & 0xFF);
  EXPECT_EQ(log[display + 3], 0);
}


// Other taps on the same design: a touch that slides off the button before
// its release is no click (down, presses, up); a tap on the other button or
// on the bare screen runs none of the first button's handlers.
TEST(Ft8xxProgramRun, TapsOffTheButton) {
  struct TTap {
    const char* Name;
    TStringList Samples;
    std::vector<int> Marks;
  };
  const std::vector<TTap> taps = {
      {"slides off before the release",
       {"  StubTouchDown[0] = 1", "  StubTouchX[0] = 60", "  StubTouchY[0] = 50", "  StubTouchDown[1] = 1",
        "  StubTouchX[1] = 300", "  StubTouchY[1] = 200", "  StubTouchDown[2] = 0", "  StubTouchCount = 3"},
       {1, 3, 3, 0}},
      {"on the other button",
       {"  StubTouchDown[0] = 1", "  StubTouchX[0] = 250", "  StubTouchY[0] = 50", "  StubTouchDown[1] = 0",
        "  StubTouchCount = 2"},
       {}},
      {"on the bare screen",
       {"  StubTouchDown[0] = 1", "  StubTouchX[0] = 400", "  StubTouchY[0] = 250", "  StubTouchDown[1] = 0",
        "  StubTouchCount = 2"},
       {}},
  };
  for (const TTap& tap : taps) {
    SCOPED_TRACE(tap.Name);
    TFt8xxFixture f(Board("FT800", "ATmega2560"), &TGlyphForgeEngine::Instance());
    auto& home = f.AddScreen("Home", true);
    home.StartScreen = true;
    auto& ok = Button(home, "OkButton", true, 20, 30);
    Button(home, "Idle", true, 200, 30);
    auto* events = query<IOvEventsProperty>(&ok);
    events->SetOnDown("OkDown");
    events->SetOnPress("OkPress");
    events->SetOnUp("OkUp");
    events->SetOnClick("OkClick");
    const TStringList handlers = {"OkClick", "OkDown", "OkPress", "OkUp"};
    TStringList bodies;
    for (const auto& [name, mark] : std::vector<std::pair<std::string, int>>{
             {"OkDown", 1}, {"OkPress", 3}, {"OkUp", 0}, {"OkClick", 2}}) {
      const TStringList h = MarkingHandler(name, mark);
      bodies.insert(bodies.end(), h.begin(), h.end());
    }
    const TProgram p = Generate(f, handlers, kMarks, bodies, "ATmega2560", Libraries("FT800", "GT"), tap.Samples);
    ASSERT_TRUE(p.Build.Compiled()) << p.Build.Errors();
    const auto globals = qb::test::RunScreenProgram(p.Build.DebugFile, 40000000);
    ASSERT_TRUE(globals.count("MarkCount")) << "the program did not stop";
    EXPECT_EQ(globals.at("MarkCount"), std::to_string(tap.Marks.size()));
    std::istringstream marks(globals.at("Marks"));
    std::vector<int> got;
    for (std::string m; got.size() < tap.Marks.size() && marks >> m;) got.push_back(std::stoi(m, nullptr, 0));
    EXPECT_EQ(got, tap.Marks) << globals.at("Marks");
  }
}

// The module sets of five designs build without error messages: static
// screens on a resistive FT800 with manual calibration; RAM screens on a
// capacitive FT813 with preset calibration; mixed screens on an FT810 with
// every widget type; resources in a binary file read through FAT; touch off
// and no start screen. A design without screens is refused with the
// generation's message and writes nothing.
TEST(Ft8xxProgramRun, ModuleSetsOfFiveDesignsBuild) {
  struct TDesign {
    const char* Name;
    const char* Chip;
    const char* Device;
    const char* Size;
    std::function<void(TFt8xxFixture&)> Build;
  };
  const std::vector<TDesign> designs = {
      {"static screens, FT800 resistive, manual calibration", "FT800", "ATmega2560", "GT",
       [](TFt8xxFixture& f) {
         f.Board().SetCalibrationPreset(false);
         auto& home = f.AddScreen("Home", true);
         home.StartScreen = true;
         Button(home, "B1", true, 10, 10);
         f.AddText(home, "L1", 6, "DejaVu Sans", 12, 65, 70);
         WriteAll(f.Folder / "logo.bmp", BmpBytes(16, 4, 1, {0x000000, 0xFFFFFF}));
         f.AddImage(home, "Logo", f.Folder / "logo.bmp", 16, 4);
       }},
      {"RAM screens, FT813 capacitive, preset calibration", "FT813", "ATmega1284P", "LTE",
       [](TFt8xxFixture& f) {
         f.Board().SetCalibrationPreset(true);
         auto& home = f.AddScreen("Home");
         home.StartScreen = true;
         Button(home, "B1", false, 10, 10);
         f.AddText(home, "T1", 41, "DejaVu Sans", 10, 48, 57);
         f.AddText(home, "Check1", 21, "DejaVu Sans", 10, 48, 57);
         WriteAll(f.Folder / "photo.bmp", BmpBytes(4, 4, 24));
         f.AddImage(home, "P1", f.Folder / "photo.bmp", 4, 4, false);
         f.AddImage(home, "P2", f.Folder / "photo.bmp", 4, 4, false);
       }},
      {"mixed screens, FT810, every type", "FT810", "ATmega1284P", "LTE",
       [](TFt8xxFixture& f) {
         auto& s = f.AddScreen("Constant", true);
         auto& d = f.AddScreen("Ram", false);
         d.StartScreen = true;
         for (int t = 1; t <= 44; ++t) {
           if (t == 7 || t == 8) continue;
           auto& screen = IsStaticObjType(t) ? s : d;
           if (ft8xx::WidgetCapabilities(ObjTypeClass(t)) & ft8xx::wcText)
             f.AddText(screen, "W" + std::to_string(t), t, "DejaVu Sans", 10, 65, 66);
           else
             f.AddWidget(screen, "W" + std::to_string(t), t);
         }
         WriteAll(f.Folder / "photo.bmp", BmpBytes(4, 4, 24));
         f.AddImage(s, "Pc", f.Folder / "photo.bmp", 4, 4, true);
         f.AddImage(d, "Pr", f.Folder / "photo.bmp", 4, 4, false);
       }},
      {"binary resources read through FAT", "FT810", "ATmega1284P", "LTE",
       [](TFt8xxFixture& f) {
         f.Board().ExtMem.ResourcesAsCode = false;
         f.Board().ExtMem.FileSystem = true;
         f.Board().ExtMem.ReadCode = {"sub function PNRA_GetExtData(dim offset as longword, dim count as longword, "
                                      "dim num as ^longword) as ^byte",
                                      "  num^ = 0", "  Result = 0", "end sub"};
         f.Board().ExtMem.InitialisationCode = {"sub procedure Init_Ext_Mem()", "end sub"};
         auto& home = f.AddScreen("Home");
         home.StartScreen = true;
         Button(home, "B1", false, 10, 10);
         f.AddText(home, "T1", 41, "DejaVu Sans", 10, 48, 57);
       }},
      {"touch off, no start screen", "FT800", "ATmega2560", "GT",
       [](TFt8xxFixture& f) {
         f.Project.TouchPanelEnabled = false;
         auto& home = f.AddScreen("Home", true);
         Button(home, "B1", true, 10, 10);
         f.AddScreen("Empty1", false);
       }},
  };
  for (const TDesign& design : designs) {
    SCOPED_TRACE(design.Name);
    TFt8xxFixture f(Board(design.Chip, design.Device), &TGlyphForgeEngine::Instance());
    design.Build(f);
    const TStringList handlers;
    const TProgram p = Generate(f, handlers, {}, {}, design.Device, Libraries(f.Generator.FTChipName, design.Size));
    EXPECT_TRUE(p.Build.Compiled()) << p.Build.Errors();
  }
  TFt8xxFixture f(Board("FT800", "ATmega2560"));
  f.Generator.FillUsedObjectTypes();
  EXPECT_EQ(f.Generator.GenerateDriver(), nullptr);
  EXPECT_NE(f.Shown().find("The design has no screens. No code was generated."), std::string::npos) << f.Shown();
  EXPECT_FALSE(std::filesystem::exists(f.Folder / "Demo_driver.inc"));
}

// The font library, except that it cannot make one font.
class TRefusingFontEngine : public IFontEngine {
 public:
  int32_t FontEngineImport2(std::string& text, int32_t language, const std::string& name, int32_t size,
                            int32_t style, int32_t first, int32_t last, int32_t trim, int32_t option,
                            std::string& message) override {
    if (name == "No Such Font") return Refuse(message);
    return TGlyphForgeEngine::Instance().FontEngineImport2(text, language, name, size, style, first, last, trim,
                                                           option, message);
  }
  int32_t FontEngineImport_FT800_2(std::string& text, int32_t language, const std::string& name, int32_t size,
                                   int32_t style, int32_t first, int32_t last, int32_t trim, int32_t option,
                                   int32_t mode, std::string& message) override {
    if (name == "No Such Font") return Refuse(message);
    return TGlyphForgeEngine::Instance().FontEngineImport_FT800_2(text, language, name, size, style, first, last,
                                                                  trim, option, mode, message);
  }

 private:
  static int32_t Refuse(std::string& message) {
    message = "the font is not installed";
    return 1;
  }
};

// A new image and a new screen saver (their placeholder), a picture that
// cannot be read with and without the copy the design holds, and a font the
// library cannot make: what the generation wrote builds.
TEST(Ft8xxProgramRun, TextAfterPictureAndFontFailuresBuilds) {
  TRefusingFontEngine fonts;
  TFt8xxFixture f(Board("FT810", "ATmega1284P"), &fonts);
  auto& home = f.AddScreen("Home");
  home.StartScreen = true;
  Button(home, "B1", false, 10, 10);
  f.AddImage(home, "Fresh", "NO_IMAGE.BMP", 32, 32, false);
  auto& saver = static_cast<TSizedImage&>(home.AddControl(std::make_unique<TSizedImage>(
      "TDgrEveScreenSaver", qb::designer::_otEveScreenSaver, qb::designer::_otUnknown)));
  saver.Name = "Saver";
  saver.Path = "NO_IMAGE.BMP";
  saver.Width_ = saver.Height_ = 32;
  f.AddImage(home, "Held", f.Folder / "moved.bmp", 4, 4, false).Picture = BmpBytes(4, 4, 24);
  f.AddImage(home, "Lost", f.Folder / "lost.bmp", 4, 4, false);
  f.AddText(home, "T1", 41, "No Such Font", 10, 48, 57);
  const TProgram p = Generate(f, {}, {}, {}, "ATmega1284P", Libraries("FT810", "LTE"));
  EXPECT_TRUE(p.Build.Compiled()) << p.Build.Errors();
  const std::string shown = f.Shown();
  EXPECT_NE(shown.find("lost.bmp of Lost cannot be read"), std::string::npos) << shown;
  EXPECT_NE(shown.find("No Such Font"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("NO_IMAGE"), std::string::npos) << shown;
}

// Two RAM pictures of one file on the start screen of an FT810: the
// start-up's screen switch starts the allocator at the screen's first free
// address, loads the picture once (the second object gets its address
// through SetIdenticalImageSources) and closes the allocation.
TEST(Ft8xxProgramRun, OnePictureOfTwoObjectsIsLoadedOnce) {
  TFt8xxFixture f(Board("FT810", "ATmega1284P"), &TGlyphForgeEngine::Instance());
  auto& home = f.AddScreen("Home");
  home.StartScreen = true;
  WriteAll(f.Folder / "photo.bmp", BmpBytes(4, 4, 24));
  f.AddImage(home, "P1", f.Folder / "photo.bmp", 4, 4, false);
  f.AddImage(home, "P2", f.Folder / "photo.bmp", 4, 4, false);
  const TProgram p = Generate(f, {}, {}, {}, "ATmega1284P", Libraries("FT810", "LTE"));
  ASSERT_TRUE(p.Build.Compiled()) << p.Build.Errors();
  const auto globals = qb::test::RunScreenProgram(p.Build.DebugFile, 40000000);
  ASSERT_TRUE(globals.count("StubLog")) << "the program did not stop";
  const std::vector<int> log = LogBytes(globals);
  const auto count = [&](int id) { return std::count(log.begin(), log.end(), id); };
  EXPECT_EQ(count(0xCA), 1) << "one allocation";
  EXPECT_EQ(count(0xCB), 1) << "one picture loaded";
  EXPECT_EQ(count(0xCF), 1);
  const auto at = [&](int id) { return std::find(log.begin(), log.end(), id) - log.begin(); };
  EXPECT_LT(at(0xCA), at(0xCB));
  EXPECT_LT(at(0xCB), at(0xCF));
  EXPECT_LT(at(0xCF), at(0xA0)) << "loaded before the frame";
}

// A screen counts its widgets in a byte (ObjectsCount): 255 widgets
// generate and build; 256 are refused, naming the screen and the limit,
// and nothing is written.
TEST(Ft8xxProgramRun, AScreenOf255WidgetsBuildsAndOneOf256IsRefused) {
  auto crowd = [](TFt8xxFixture& f, int count) {
    auto& home = f.AddScreen("Home");
    home.StartScreen = true;
    for (int i = 0; i < count; ++i) {
      TStandInWidget& box = f.AddWidget(home, "Box" + std::to_string(i + 1), 13);
      box.Left = (i % 40) * 12, box.Top = (i / 40) * 12, box.Width = 10, box.Height = 10;
    }
  };
  {
    TFt8xxFixture f(Board("FT800", "ATmega2560"));
    crowd(f, 255);
    const TProgram p = Generate(f, {}, {}, {}, "ATmega2560", Libraries("FT800", "GT"));
    EXPECT_TRUE(p.Build.Compiled()) << p.Build.Errors();
  }
  TFt8xxFixture f(Board("FT800", "ATmega2560"));
  crowd(f, 256);
  f.Generator.FillUsedObjectTypes();
  EXPECT_EQ(f.Generator.GenerateDriver(), nullptr);
  EXPECT_EQ(f.Generator.GenerateObjects(), nullptr);
  const std::string shown = f.Shown();
  EXPECT_NE(shown.find("The screen Home holds 256 widgets"), std::string::npos) << shown;
  EXPECT_NE(shown.find("at most 255"), std::string::npos) << shown;
  EXPECT_FALSE(std::filesystem::exists(f.Folder / "Demo_driver.inc"));
  EXPECT_FALSE(std::filesystem::exists(f.Folder / "Demo_objects.inc"));
}

}  // namespace
}  // namespace test_program_run
}  // namespace qb::generators::test
