// The whole driver module up to DrawScreen compiled by qbavr in the private
// test installation, and screens drawn in qbsim against the stub display
// library, whose call log (ids and the low bytes of the arguments, see
// tests/fixtures/screen_install/TFT_Stub.qbas.in) the tests read back.
#include <gtest/gtest.h>

#include <sstream>

#include "designer/core/configure.h"
#include "tests/screen_codegen_e2e/screen_modules.h"
#include "devkit/scratch.h"

namespace qb::generators::test {
namespace test_drawing_run {
namespace {

using namespace qb::designer;

// One call of the stub display library (or of the conversion and string
// stubs).
struct TCall {
  int Id;
  std::vector<int> Args;  // low bytes of the number arguments
  std::string Text;       // the text argument, if any
};

// The number of number arguments each stub routine logs, and whether it
// logs a text first.
std::pair<int, bool> Shape(int id) {
  switch (id) {
    case 0x10: return {2, false};
    case 0x11: return {6, false};
    case 0x12: return {4, false};
    case 0x13: return {5, false};
    case 0x14: return {3, false};
    case 0x15: return {4, false};
    case 0x16: case 0x17: case 0x18: case 0x19: return {2, true};
    case 0x1A: return {4, false};
    case 0x1B: return {3, false};
    case 0x1C: return {3, false};
    case 0x1D: return {3, false};
    case 0x1E: return {2, false};
    case 0x1F: return {1, false};
    case 0x20: case 0x21: return {0, false};
    case 0x22: case 0x23: return {1, false};
    case 0x24: return {3, false};
    case 0x2F: return {2, false};
    // The conversion and string stubs the progress bars call.
    case 0x88: return {1, false};
    case 0x90: case 0x91: case 0x92: return {0, false};
    default: return {-1, false};
  }
}

// The calls of the log qbsim printed ("10 00 ..."), `count` bytes of it.
std::vector<TCall> Calls(const std::map<std::string, std::string>& globals) {
  std::vector<int> bytes;
  std::istringstream in(globals.at("StubLog"));
  for (std::string b; in >> b;) bytes.push_back(std::stoi(b, nullptr, 16));
  const size_t count = std::stoul(globals.at("StubLogCount"));
  EXPECT_LE(count, bytes.size()) << "the log overflowed";
  bytes.resize(std::min(count, bytes.size()));
  std::vector<TCall> calls;
  for (size_t i = 0; i < bytes.size();) {
    TCall c{bytes[i++], {}, {}};
    const auto [n, text] = Shape(c.Id);
    if (n < 0) {
      ADD_FAILURE() << "unknown log id " << c.Id;
      break;
    }
    if (text)
      while (i < bytes.size() && bytes[i] != 0) c.Text += char(bytes[i++]);
    if (text) ++i;
    for (int k = 0; k < n && i < bytes.size(); ++k) c.Args.push_back(bytes[i++]);
    calls.push_back(c);
  }
  return calls;
}

std::vector<int> Ids(const std::vector<TCall>& calls) {
  std::vector<int> ids;
  for (const TCall& c : calls) ids.push_back(c.Id);
  return ids;
}

const std::string kDrawScreenDynamic = "sub procedure DrawScreen(dim aScreen as ^TScreen)";
const std::string kDrawScreenStatic = "sub procedure DrawScreen(dim aScreenID as word)";
const std::string kInside =
    "sub function IsInsideObject (dim X, Y as word, dim Left_, Top, Width, Height as word) as byte";

TStringList MainProgram(const TStringList& declarations, const TStringList& body) {
  TStringList m = {"program Demo_main", "", "include Demo_driver", "include Demo_events_code", ""};
  m.insert(m.end(), declarations.begin(), declarations.end());
  m.insert(m.end(), {"", "main:", "  InitializeObjects()"});
  m.insert(m.end(), body.begin(), body.end());
  m.insert(m.end(), {"  asm", "    BREAK", "  end asm", "end."});
  return m;
}

// Builds the design with the whole driver and runs the main program body
// after InitializeObjects; the globals at BREAK (empty: it never stopped).
struct TRun {
  std::map<std::string, std::string> Globals;
};
TRun RunDesign(TScreenFixture& f, const std::string& name, const TStringList& body,
               const TStringList& declarations = {}, long budget = 3000000, const std::string& device = "ATmega2560") {
  const TStringList handlers = UsedHandlers(f.Screens);
  f.Generator.SetUsedHandlerNames(&handlers);
  f.Generator.FillUsedObjectTypes();
  ResourcesModule(f);
  const bool isStatic = f.Generator.HasStaticScreens();
  const TStringList forwards = {"sub procedure InitializeObjects()", isStatic ? kDrawScreenStatic : kDrawScreenDynamic,
                                kInside};
  const auto dir = qb::test::ScratchFolder(name);
  const auto build =
      BuildDesign(f, dir, DriverDeclarations(f, forwards, true), MainProgram(declarations, body), device);
  EXPECT_TRUE(build.Compiled()) << build.Errors();
  if (!build.Compiled()) return {};
  return {qb::test::RunScreenProgram(build.DebugFile, budget)};
}

void SetBounds(TCustomDiagramBlock& b, double left, double top, double width, double height) {
  b.Left = left, b.Top = top, b.Width = width, b.Height = height;
}

// The driver with every kind compiles for the designs of the declaration
// tests, a progress-bar design, a binary-resources board and a board with
// the resistive touch panel's initialisation.
TEST(ScreenDrawingRun, WholeDriverCompiles) {
  const auto root = qb::test::ScratchFolder("wholedriver");
  const std::string picture = (root / "logo.bmp").string();
  qb::test::WriteAll(picture, TestBitmapBytes());
  auto every = [&](TScreenFixture& f, TatDiagram& s, const std::string& p, bool isStatic) {
    f.AddButton(s, p + "Button", isStatic).SetCaption("OK");
    f.Add<TRoundButtonStandIn>(s, p + "RButton", isStatic).SetCaption("Round");
    f.Add<TLabelStandIn>(s, p + "Label", isStatic).SetCaption("Hi");
    f.Add<TPictureStandIn>(s, p + "Image", isStatic).Path = picture;
    f.Add<TCircleStandIn>(s, p + "Circle", isStatic).Width = 27;
    f.Add<TCircleButtonStandIn>(s, p + "CButton", isStatic).SetCaption("C");
    f.AddBlock(s, p + "Group");
    f.Add<TBoxStandIn>(s, p + "Box", isStatic);
    f.Add<TRoundBoxStandIn>(s, p + "RBox", isStatic);
    f.Add<TLineStandIn>(s, p + "Line", isStatic);
    f.Add<TCheckBoxStandIn>(s, p + "Check").SetCaption("On");
    f.Add<TRadioButtonStandIn>(s, p + "Radio").SetCaption("On");
    f.Add<TProgressBarStandIn>(s, p + "Bar").SetCaption("50%");
  };
  struct Case {
    const char* Name;
    TBoardSpec Board;
    int Kind;  // 0 dynamic, 1 static, 2 mixed, 3 progress bars, 4 binary resources, 5 touch
  } cases[] = {
      {"dynamic screens only", {}, 0},
      {"static screens only", {"b", "ILI9341_8bit", "Default", "240x128", _arAVR, "ATmega1284P"}, 1},
      {"static and dynamic screens", {}, 2},
      {"16-bit display bus", {"quormedia_for_ATmega", "HX8347D", "Default", "320x240", _arAVR, "ATmega2560"}, 2},
      {"progress bars", {}, 3},
      {"binary resources", {}, 4},
      {"resistive touch panel", {}, 5},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TScreenFixture f(k.Board);
    f.Project.TouchPanelEnabled = k.Kind == 5;
    if (k.Kind == 0 || k.Kind == 5) every(f, f.AddScreen("Home"), "M", false);
    if (k.Kind == 1) {
      every(f, f.AddScreen("Home", true), "M", true);
      every(f, f.AddScreen("Other", true), "O", false);
    }
    if (k.Kind == 2) {
      every(f, f.AddScreen("Fixed", true), "F", true);
      every(f, f.AddScreen("Live"), "L", false);
    }
    if (k.Kind == 3) {
      TFixtureScreen& s = f.AddScreen("Home");  // the screen the main program draws
      f.Add<TProgressBarStandIn>(s, "Smooth").SetCaption("");
      auto& rough = f.Add<TProgressBarStandIn>(s, "Rough");
      rough.Smooth = false;
      rough.Rounded = true;
    }
    if (k.Kind == 4) {
      f.Board().ExtMem.ResourcesAsCode = false;
      f.Board().ExtMem.DeclarationCode = {"sub function TFT_Get_Data(dim offset as longword, dim count as word, dim "
                                          "num as ^word) as ^byte"};
      f.Board().ExtMem.ReadCode = {"sub function TFT_Get_Data(dim offset as longword, dim count as word, dim num "
                                   "as ^word) as ^byte", "  Result = 0", "end sub"};
      f.Generator.BinaryResourceFile = "DEMO.RES";
      f.Generator.SetLibraryCallNames();
      every(f, f.AddScreen("Home"), "M", false);
    }
    if (k.Kind == 5) {
      auto touch = std::dynamic_pointer_cast<TTP_Default_Configure>(
          TConfigureFactory::CreateConfig(nullptr, kKindTpDefault));
      touch->READ_X_CH_NO = "0";
      touch->READ_Y_CH_NO = "1";
      f.Board().TouchConfig = touch;
    }
    const TStringList handlers = UsedHandlers(f.Screens);
    f.Generator.SetUsedHandlerNames(&handlers);
    f.Generator.FillUsedObjectTypes();
    ResourcesModule(f);
    const bool isStatic = f.Generator.HasStaticScreens();
    TStringList driver = DriverDeclarations(
        f, {"sub procedure InitializeObjects()", isStatic ? kDrawScreenStatic : kDrawScreenDynamic}, true);
    if (k.Kind == 4) {
      // The read routine follows the declarations, before the routines.
      TStringList get;
      AddExtMemGetData(f.Context, get);
      driver.insert(std::find(driver.begin(), driver.end(), "implements") + 1, get.begin(), get.end());
    }
    ASSERT_NE(std::find(driver.begin(), driver.end(), "end sub"), driver.end());
    const auto dir = root / ("case" + std::to_string(++n));
    const auto build = BuildDesign(f, dir, driver,
                                   MainProgram({}, {isStatic ? "  DrawScreen(0x8000)" : "  DrawScreen(@Home)"}),
                                   k.Board.Device);
    EXPECT_TRUE(build.Compiled()) << build.Errors();
    EXPECT_EQ(build.ExitCode, 0);
  }
}

// A box with Order 0 and a button with Order 1: the display is cleared,
// then the box and then the button are drawn, each once.
TEST(ScreenDrawingRun, ObjectsAreDrawnOnceInTheirOrder) {
  TScreenFixture f;
  f.Project.TouchPanelEnabled = false;
  TFixtureScreen& s = f.AddScreen("Home");
  // The loop looks at buttons before boxes: the first pass draws the box
  // only, the second the button.
  auto& box = f.Add<TBoxStandIn>(s, "Box1");
  auto& button = f.AddButton(s, "Button1");
  SetBounds(box, 10, 20, 50, 30);
  button.SetLeft(100), button.SetTop(40), button.SetWidth(60), button.SetHeight(24);
  button.SetCaption("OK");
  const TRun run = RunDesign(f, "drawonce", {"  DrawScreen(@Home)"});
  const auto& globals = run.Globals;
  ASSERT_FALSE(globals.empty()) << "the program did not stop at BREAK";
  const auto calls = Calls(globals);
  // init, clear; box: brush, pen, rectangle; button: brush, pen, rectangle,
  // font, measure, text.
  EXPECT_EQ(Ids(calls), (std::vector<int>{0x2F, 0x1F, 0x11, 0x10, 0x12, 0x11, 0x10, 0x12, 0x1D, 0x18, 0x16}));
  ASSERT_EQ(calls.size(), 11u);
  EXPECT_EQ(calls[0].Args, (std::vector<int>{320 & 0xFF, 240})) << "the display initialised to the screen's size";
  EXPECT_EQ(calls[4].Args, (std::vector<int>{10, 20, 59, 49})) << "box: left, top, right and bottom inclusive";
  EXPECT_EQ(calls[7].Args, (std::vector<int>{100, 40, 159, 63})) << "button frame";
  EXPECT_EQ(calls[10].Text, "OK");
  // Centred: 100 + (60 - 2 * 8) div 2 = 122; middle: 40 + (24 - 16) div 2 = 44.
  EXPECT_EQ(calls[10].Args, (std::vector<int>{122, 44}));
}

// A group block between two objects takes no place in the drawing order:
// DrawScreen draws both and returns.
TEST(ScreenDrawingRun, GroupBlocksDoNotStopTheLoop) {
  TScreenFixture f;
  f.Project.TouchPanelEnabled = false;
  TFixtureScreen& s = f.AddScreen("Home");
  SetBounds(f.Add<TBoxStandIn>(s, "Box1"), 1, 2, 3, 4);
  f.AddBlock(s, "Group1");
  SetBounds(f.Add<TBoxStandIn>(s, "Box2"), 5, 6, 7, 8);
  const TRun run = RunDesign(f, "groupblock", {"  DrawScreen(@Home)"});
  const auto& globals = run.Globals;
  ASSERT_FALSE(globals.empty()) << "DrawScreen did not return";
  const auto calls = Calls(globals);
  std::vector<std::vector<int>> rectangles;
  for (const TCall& c : calls)
    if (c.Id == 0x12) rectangles.push_back(c.Args);
  EXPECT_EQ(rectangles, (std::vector<std::vector<int>>{{1, 2, 3, 5}, {5, 6, 11, 13}}));
}

// Progress bars: Min = Max draws an empty bar without a division by zero;
// a position of 700 in 0 .. 1000 fills 70 % of the inner band.
TEST(ScreenDrawingRun, ProgressBarRanges) {
  struct Case {
    int Min, Max, Position;
    int FilledRight;  // -1: no filled part
  } cases[] = {
      {10, 10, 10, -1},
      // Left 10, Width 200: 10 + 70 * 200 div 100 = 150, 70 % of 200 is 140.
      {0, 1000, 700, 150},
      {0, 1000, 1000, 210},
      {50, 100, 20, -1},  // below Min: drawn at Min
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.Min) + " " + std::to_string(k.Max) + " " + std::to_string(k.Position));
    TScreenFixture f;
    f.Project.TouchPanelEnabled = false;
    auto& bar = f.Add<TProgressBarStandIn>(f.AddScreen("Home"), "Bar1");
    SetBounds(bar, 10, 20, 200, 30);
    bar.MinPos = k.Min, bar.MaxPos = k.Max, bar.Position = k.Position;
    bar.SetCaption("");
    const TRun run = RunDesign(f, "progress" + std::to_string(++n), {"  DrawScreen(@Home)"});
    const auto& globals = run.Globals;
    ASSERT_FALSE(globals.empty()) << "no BREAK (a simulator error or a loop)";
    std::vector<std::vector<int>> rectangles;
    for (const TCall& c : Calls(globals))
      if (c.Id == 0x12) rectangles.push_back(c.Args);
    ASSERT_GE(rectangles.size(), 1u);
    EXPECT_EQ(rectangles[0], (std::vector<int>{10, 20, 210, 50})) << "the background";
    if (k.FilledRight < 0) {
      EXPECT_EQ(rectangles.size(), 1u) << "no filled part";
    } else {
      ASSERT_EQ(rectangles.size(), 2u);
      EXPECT_EQ(rectangles[1][0], 10);
      const double expected = 10 + 200.0 * (k.Position - k.Min) / (k.Max - k.Min);
      EXPECT_LE(std::abs(rectangles[1][2] - expected), 1.0) << rectangles[1][2];
    }
  }
}

// IsInsideObject as the driver writes it, in a program of its own: a 1 x 1
// object holds its own point only, a 0-wide object nothing, and a wide
// object's right edge does not wrap.
TEST(ScreenDrawingRun, InsideTest) {
  TScreenFixture f;
  f.AddButton(f.AddScreen("Home"), "Button1");
  f.Generator.FillUsedObjectTypes();
  TStringList routine;
  AddInsideTestAndAccessors(f.Context, routine);
  routine.resize(size_t(std::find(routine.begin(), routine.end(), "end sub") - routine.begin()) + 1);
  TStringList unit = {"module Inside_lib", "", kInside, "", "implements", ""};
  unit.insert(unit.end(), routine.begin(), routine.end());
  unit.insert(unit.end(), {"", "end."});
  const TStringList program = {"program Inside", "", "include Inside_lib", "", "dim hit1, hit2, hit3, hit4, hit5, hit6 as byte", "",
                               "main:", "  hit1 = IsInsideObject(5, 7, 5, 7, 1, 1)",
                               "  hit2 = IsInsideObject(6, 7, 5, 7, 1, 1)", "  hit3 = IsInsideObject(5, 8, 5, 7, 1, 1)",
                               "  hit4 = IsInsideObject(5, 7, 5, 7, 0, 1)", "  hit5 = IsInsideObject(4, 7, 5, 7, 2, 1)",
                               "  hit6 = IsInsideObject(100, 0, 2, 0, 65535, 1)", "  asm", "    BREAK", "  end asm",
                               "end."};
  const auto dir = qb::test::ScratchFolder("inside");
  qb::test::WriteAll(dir / "Inside.qbas", Text(program));
  qb::test::WriteAll(dir / "Inside_lib.qbas", Text(unit));
  const auto build =
      qb::test::BuildScreenProject(dir, "Inside", "ATmega2560", {"Inside.qbas", "Inside_lib.qbas"}, {});
  ASSERT_TRUE(build.Compiled()) << build.Errors();
  const auto globals = qb::test::RunScreenProgram(build.DebugFile, 100000);
  ASSERT_FALSE(globals.empty());
  EXPECT_EQ(globals.at("hit1"), "1") << "(Left_, Top) inside";
  EXPECT_EQ(globals.at("hit2"), "0") << "(Left_ + 1, Top) outside";
  EXPECT_EQ(globals.at("hit3"), "0") << "(Left_, Top + 1) outside";
  EXPECT_EQ(globals.at("hit4"), "0") << "a 0-wide object contains nothing";
  EXPECT_EQ(globals.at("hit5"), "0") << "left of the object";
  EXPECT_EQ(globals.at("hit6"), "1") << "no wrap at the right edge";
}

// Bad input: every kind (its RAM form) on one screen with 60 objects, captions empty and
// 255 characters long: compiles, draws, stops. The captions alone take 7.7 KB of RAM, so
// the program runs on a device with 16 KB: on the ATmega2560's 8 KB the stack would run
// into the globals.
TEST(ScreenDrawingRun, CrowdedScreen) {
  TBoardSpec board;
  board.Device = "ATmega1284P";
  TScreenFixture f(board);
  f.Project.TouchPanelEnabled = false;
  TFixtureScreen& s = f.AddScreen("Home");
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i);
    const std::string caption = i % 2 == 0 ? std::string() : std::string(255, 'a' + char(i % 26));
    switch (i % 12) {
      case 0: f.AddButton(s, "Button" + n).SetCaption(caption); break;
      case 1: f.Add<TRoundButtonStandIn>(s, "RButton" + n).SetCaption(caption); break;
      case 2: f.Add<TLabelStandIn>(s, "Label" + n).SetCaption(caption); break;
      case 3: f.Add<TPictureStandIn>(s, "Image" + n); break;
      case 4: f.Add<TCircleStandIn>(s, "Circle" + n); break;
      case 5: f.Add<TCircleButtonStandIn>(s, "CButton" + n).SetCaption(caption); break;
      case 6: f.Add<TBoxStandIn>(s, "Box" + n); break;
      case 7: f.Add<TRoundBoxStandIn>(s, "RBox" + n); break;
      case 8: f.Add<TLineStandIn>(s, "Line" + n); break;
      case 9: f.Add<TCheckBoxStandIn>(s, "Check" + n).SetCaption(caption); break;
      case 10: f.Add<TRadioButtonStandIn>(s, "Radio" + n).SetCaption(caption); break;
      case 11: f.Add<TProgressBarStandIn>(s, "Bar" + n).SetCaption(caption); break;
    }
  }
  const TRun run = RunDesign(f, "crowded", {"  DrawScreen(@Home)"}, {}, 50000000, board.Device);
  const auto& globals = run.Globals;
  ASSERT_FALSE(globals.empty()) << "DrawScreen did not return";
  EXPECT_GT(std::stoul(globals.at("StubLogCount")), 512u) << "every object drew something";
  EXPECT_EQ(globals.at("display_width"), "320") << "the stack stayed clear of the globals";
}

}  // namespace
}  // namespace test_drawing_run
}  // namespace qb::generators::test
