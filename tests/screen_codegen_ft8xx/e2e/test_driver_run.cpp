// The driver module's drawing: generated with the types, resources and
// objects modules, compiled by qbavr in the private test installation
// against its FT8xx stub library, and run in qbsim. The stub library logs
// every call it gets; the log shows what the drawn screen asked of the chip.
//
// The main program runs the generated start-up (which draws the start
// screen), clears the log and draws the screen under test as a switch.
#include <gtest/gtest.h>

#include <sstream>

#include "designer/diagram/group_block.h"
#include "designer/generators/font_engine.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/widgets/dgr_button.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/screen_build.h"

namespace qb::generators::test {
namespace test_driver_run {
namespace {

using qb::test::BuildScreenProject;
using qb::test::WriteAll;

std::string Text(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The stub library's log ids and what follows each: 'n' a number's low
// byte, 't' a text and its 0.
const std::map<int, std::string>& Shapes() {
  static const std::map<int, std::string> shapes = {
      {0xA0, ""},      {0xA1, "n"},      {0xA2, ""},      {0xA3, ""},      {0xA4, ""},      {0xA5, ""},
      {0xA6, "n"},     {0xA7, ""},       {0xA8, "nnn"},   {0xA9, "nnnn"},  {0xAA, "nnnnnn"}, {0xAB, "nnnnn"},
      {0xAC, "nnn"},   {0xAD, "n"},      {0xAE, "n"},     {0xAF, "nnnn"},  {0xB0, "n"},     {0xB1, "n"},
      {0xB2, "n"},     {0xB3, "n"},      {0xB4, "n"},     {0xB5, "nnn"},   {0xB6, "nnnn"},  {0xB7, "nnnnn"},
      {0xB8, "nnnn"},  {0xB9, "nnnnn"},  {0xBA, "t"},     {0xBB, "t"},     {0xBC, ""},      {0xBD, ""},
      {0xBE, "n"},     {0xBF, "nnnn"},   {0xC0, "nnn"},   {0xC1, ""},      {0xC2, ""},      {0xC3, "nnnn"},
      {0xC4, ""},      {0xC5, ""},       {0xC6, "nnn"},   {0xC7, ""},      {0xC8, "nn"},    {0xD0, "nnnn"},
      {0xD1, "nnnnn"}, {0xD2, "nnnnn"},  {0xD3, "nnnn"},  {0xD4, "nnn"},   {0xD5, "nnnn"},  {0xD6, "nnnn"},
      {0xD7, "nnnn"},  {0xD8, "nnnn"},   {0xD9, "nnnntt"}, {0xDA, "nnnnt"}, {0xDB, "nnnnt"}, {0xDC, "nnt"},
      {0xDD, "nnt"},   {0xDE, "nnnnt"},  {0xDF, "nnnnt"}, {0xE0, "nnt"},   {0xE1, "nnt"},   {0xE2, "nnn"},
      {0xE3, "nnn"},   {0xE4, "nnn"},    {0xE5, "nnn"},   {0xE6, "nn"},    {0xE7, "nnnn"},  {0xE8, "nn"},
      {0xE9, ""},      {0xEA, "nn"},     {0xEB, "n"},     {0xEC, "n"},     {0xED, "nnnn"},  {0xEE, "nnnn"},
      {0xEF, "n"},     {0x89, "n"},      {0x90, ""},      {0x91, ""},      {0x92, ""},
      // the start-up, the loader and the touch dispatch
      {0xF0, ""},      {0xF1, "n"},      {0xF2, "n"},     {0xF3, "n"},     {0xF4, "nnnnn"}, {0xF5, "n"},
      {0xF6, ""},      {0xF7, "n"},      {0xF8, "nn"},    {0xF9, "n"},     {0xFA, "nn"},    {0xFB, "nn"},
      {0xFC, "nn"},    {0xFD, "n"},      {0xFE, "nnn"},   {0xC9, ""},      {0xCA, "n"},     {0xCB, "n"},
      {0xCC, "n"},     {0xCD, "n"},      {0xCE, "n"},     {0xCF, ""},      {0x30, ""},      {0x31, ""},
      {0x32, ""},      {0x33, "n"},      {0x34, "n"},     {0x35, "n"},     {0x36, "n"},     {0x98, ""},
      {0x99, "n"},     {0x9A, "n"}};
  return shapes;
}

struct TCall {
  int Id = 0;
  std::vector<int> Args;
  std::vector<std::string> Texts;
};

// The calls of the log qbsim printed.
std::vector<TCall> Calls(const std::map<std::string, std::string>& globals, bool overflows = false) {
  std::vector<int> bytes;
  std::istringstream in(globals.at("StubLog"));
  for (std::string b; in >> b;) bytes.push_back(std::stoi(b, nullptr, 16));
  const size_t count = std::stoul(globals.at("StubLogCount"));
  if (!overflows) {
    EXPECT_LE(count, bytes.size()) << "the log overflowed";
  }
  bytes.resize(std::min(count, bytes.size()));
  std::vector<TCall> calls;
  for (size_t i = 0; i < bytes.size();) {
    TCall c;
    c.Id = bytes[i++];
    const auto shape = Shapes().find(c.Id);
    if (shape == Shapes().end()) {
      ADD_FAILURE() << "unknown log id " << c.Id;
      break;
    }
    for (const char k : shape->second) {
      if (k == 'n' && i < bytes.size()) {
        c.Args.push_back(bytes[i++]);
      } else if (k == 't') {
        std::string text;
        while (i < bytes.size() && bytes[i] != 0) text += char(bytes[i++]);
        ++i;
        c.Texts.push_back(text);
      }
    }
    calls.push_back(c);
  }
  return calls;
}

int CountOf(const std::vector<TCall>& calls, int id) {
  int n = 0;
  for (const auto& c : calls) n += c.Id == id;
  return n;
}

size_t IndexOf(const std::vector<TCall>& calls, int id, size_t from = 0) {
  for (size_t i = from; i < calls.size(); ++i)
    if (calls[i].Id == id) return i;
  return calls.size();
}

struct TRun {
  qb::test::TScreenBuild Build;
  std::map<std::string, std::string> Globals;
  TStringList Driver;
};

// Generates the modules of the fixture's design, builds them with a main
// program (its `globals` declared, `mainExtra` run after the start-up)
// that draws `screen` (by its ID constant with constant screens, else by
// its record's address) and then stops, and runs it.
TRun BuildAndRun(TFt8xxFixture& f, const std::string& screen, const std::string& device,
                 const std::vector<std::string>& libraries, const TStringList& mainExtra = {},
                 const TStringList& globals = {}) {
  TRun run;
  // The screen under test is the one the start-up shows.
  for (TatDiagram* s : f.Screens)
    if (s->Name == screen) static_cast<TFixtureScreen*>(s)->StartScreen = true;
  f.Generator.FillUsedObjectTypes();
  const auto resources = f.Generator.GenerateResources();
  const auto types = f.Generator.GenerateTypes();
  const auto objects = f.Generator.GenerateObjects();
  const auto driver = f.Generator.GenerateDriver();
  EXPECT_TRUE(resources && types && objects && driver) << f.Shown();
  if (!(resources && types && objects && driver)) return run;
  run.Driver = *driver;
  const bool byId = f.Generator.HasStaticScreens();
  WriteAll(f.Folder / "Demo_types.qbas", Text(*types));
  WriteAll(f.Folder / "Demo_resources.qbas", Text(*resources));
  WriteAll(f.Folder / "Demo_objects.qbas", Text(*objects));
  WriteAll(f.Folder / "Demo_driver.qbas", Text(*driver));
  WriteAll(f.Folder / "Demo_events_code.qbas", "module Demo_events_code\r\n\r\nimplements\r\n\r\nend.\r\n");
  TStringList program = {"program Demo_main", "", "include Demo_types", "include Demo_driver", "#I Demo_objects.inc",
                         ""};
  program.insert(program.end(), globals.begin(), globals.end());
  // The start-up draws the start screen; the log and the current screen
  // are then reset, so that the screen drawn below is drawn as a switch.
  program.insert(program.end(), {"", "main:", "  InitPNRAStack()", "  StubLogCount = 0",
                                 byId ? "  CurrentScreenID = 0xFFFF" : "  CurrentScreen = 0"});
  if (f.Generator.FTChipName != "FT800") program.push_back("  " + f.Generator.FTChipName + "_Controller.Display.Width = 0");
  program.insert(program.end(), mainExtra.begin(), mainExtra.end());
  program.push_back(byId ? "  DrawScreen(" + screen + "ScreenID)" : "  DrawScreen(@" + screen + ")");
  program.insert(program.end(), {"  asm", "    CLI", "    SLEEP", "  end asm", "end."});
  WriteAll(f.Folder / "Demo_main.qbas", Text(program));
  run.Build = BuildScreenProject(f.Folder, "Demo", device,
                                 {"Demo_main.qbas", "Demo_types.qbas", "Demo_resources.qbas", "Demo_events_code.qbas",
                                  "Demo_objects.qbas", "Demo_driver.qbas"},
                                 libraries);
  if (run.Build.Compiled()) run.Globals = qb::test::RunScreenProgram(run.Build.DebugFile, 20000000);
  return run;
}

const std::vector<std::string> kFT800 = {"StubLog", "SPI", "FT800_Defs_GT", "FT800_GT", "FT800_Types_GT", "String",
                                         "Conversions"};
const std::vector<std::string> kFT810 = {"StubLog", "SPI", "FT810_Defs_LTE", "FT810_LTE", "FT810_Types_LTE", "String",
                                         "Conversions"};

// The board of a design: the chip, the device and pins the device has.
TFt8xxSpec Board(const std::string& chip, const std::string& device) {
  return {chip, device, {"RST=PORTD.0", "CS=PORTD.1", "RST_DIRECTION=DDRD.0", "CS_DIRECTION=DDRD.1"}};
}

TStandInWidget& Placed(TStandInWidget& w, int left, int top, int width, int height) {
  w.Left = left, w.Top = top, w.Width = width, w.Height = height;
  return w;
}

// A constant screen with a box (order 0), a button (order 1) and a gauge
// (order 2): the types' draw routines are called in the order of the
// objects, not of the types (the button's type number is the lowest, the
// loop restarts at it after every drawn object). On FT800 no display-size
// block runs.
TEST(Ft8xxDriverRun, DrawScreenDrawsEachObjectOnceInOrderInsideOneFrame) {
  TFt8xxFixture f(Board("FT800", "ATmega2560"), &TGlyphForgeEngine::Instance());
  auto& home = f.AddScreen("Home", true);
  // A block without an object type and a group block take no drawing
  // order: the loop still reaches the last object and ends.
  home.AddControl(std::make_unique<TCustomDiagramBlock>()).Name = "Frame";
  Placed(f.AddWidget(home, "Box1", 14), 10, 20, 30, 40);
  home.AddControl(std::make_unique<qb::diagram::TGroupBlock>()).Name = "Group1";
  Placed(f.AddText(home, "Button1", 2, "DejaVu Sans", 10, 65, 70), 50, 60, 70, 20);
  Placed(f.AddWidget(home, "Gauge1", 26), 90, 100, 40, 40);
  const TRun run = BuildAndRun(f, "Home", "ATmega2560", kFT800);
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  ASSERT_TRUE(run.Build.Compiled()) << run.Build.Errors();
  ASSERT_TRUE(run.Globals.count("StubLog")) << "the program did not stop";
  const auto calls = Calls(run.Globals);
  const size_t begin = IndexOf(calls, 0xA0), show = IndexOf(calls, 0xA4);
  ASSERT_LT(begin, calls.size());
  ASSERT_LT(show, calls.size());
  EXPECT_EQ(CountOf(calls, 0xA0), 1) << "one frame";
  EXPECT_EQ(CountOf(calls, 0xA4), 1);
  EXPECT_EQ(CountOf(calls, 0xA7), 0) << "no display-size block on FT800";
  // Each object's shape once, inside the frame, in drawing order: the
  // box's and the button's boxes, then the gauge.
  ASSERT_EQ(CountOf(calls, 0xD0), 2);
  EXPECT_EQ(CountOf(calls, 0xE5), 1);
  const size_t box = IndexOf(calls, 0xD0), button = IndexOf(calls, 0xD0, box + 1), gauge = IndexOf(calls, 0xE5);
  EXPECT_EQ(calls[box].Args, (std::vector<int>{10, 20, 39, 59})) << "left, top, right, bottom";
  EXPECT_EQ(calls[button].Args, (std::vector<int>{50, 60, 119, 79}));
  EXPECT_LT(begin, box);
  EXPECT_LT(box, button);
  EXPECT_LT(button, gauge);
  EXPECT_LT(gauge, show);
  // The screen is cleared before anything is drawn; the backlight fades
  // out before the frame and in after it (a switch to another screen).
  EXPECT_LT(IndexOf(calls, 0xA1), box);
  EXPECT_LT(IndexOf(calls, 0xED), begin);
  EXPECT_GT(IndexOf(calls, 0xEE), show);
}

template <class W>
W& Add(TatDiagram& screen, const std::string& name, int left, int top, int width, int height) {
  auto& w = static_cast<W&>(screen.AddControl(std::make_unique<W>()));
  w.Name = name;
  w.Left = left, w.Top = top, w.Width = width, w.Height = height;
  w.Pen.Width = 0;
  return w;
}

// The layouts the generated code computes, on a RAM screen of an FT810
// board (the stub measures a text as 8 pixels a character, 16 high):
// - a circle button aligned right puts its caption at Left_ + 2 Radius -
//   textWidth - 1, vertically centred on the circle;
// - a check box or radio button aligned neither left nor right is placed
//   as the left one;
// - a progress bar whose Min equals its Max draws no bar and runs on;
// - a segmented bar 25 pixels wide is drawn as 8, 8 and 5 pixels starting
//   10 apart;
// - a JPEG picture sets its tag and draws nothing.
// The FT810 runs the display-size block: the controller's size differs
// from the screen's, so the clip is reset and the rotation set once.
TEST(Ft8xxDriverRun, LayoutsComputedByTheGeneratedCode) {
  TFt8xxFixture f(Board("FT810", "ATmega1284P"), &TGlyphForgeEngine::Instance());
  auto& home = f.AddScreen("Home");
  auto& circle = Add<TCircleButtonStandIn>(home, "Round1", 10, 20, 40, 40);
  circle.SetCaption("AB");
  circle.SetTextAlign(_taRight);
  circle.SetFontName("DejaVu Sans");
  circle.SetFontSize(10);
  auto& check = Add<TCheckBoxStandIn>(home, "Check1", 60, 70, 90, 20);
  check.SetCaption("C");
  check.SetTextAlign(_taCenter);
  check.SetFontName("DejaVu Sans");
  check.SetFontSize(10);
  // A polygon and an audio object have no drawing routine: their orders
  // are passed over and the objects after them drawn.
  Placed(f.AddWidget(home, "Poly1", 19), 0, 0, 10, 10);
  f.AddWidget(home, "Sound1", 24);
  auto& empty = Add<TProgressBarStandIn>(home, "Empty1", 0, 100, 50, 10);
  empty.MinPos = empty.MaxPos = empty.Position = 5;
  empty.ShowPercentage = false;
  empty.SetFontName("DejaVu Sans");
  empty.SetFontSize(10);
  auto& bar = Add<TProgressBarStandIn>(home, "Bar1", 100, 150, 25, 10);
  bar.CornerRadius = 0;
  bar.Smooth = bar.ShowPosition = false;
  bar.MinPos = 0, bar.MaxPos = 100, bar.Position = 100;
  bar.SetFontName("DejaVu Sans");
  bar.SetFontSize(10);
  auto& radio = Add<TRadioButtonStandIn>(home, "Radio1", 150, 200, 60, 20);
  radio.SetCaption("R");
  radio.SetTextAlign(_taCenter);
  radio.SetFontName("DejaVu Sans");
  radio.SetFontSize(10);
  // A JPEG of 8 x 8 grey pixels, made by libjpeg-turbo's cjpeg.
  WriteAll(f.Folder / "grey.ppm", "P6\n8 8\n255\n" + std::string(8 * 8 * 3, '\x80'));
  ASSERT_EQ(qb::test::RunTool({"cjpeg", "-outfile", (f.Folder / "photo.jpg").string(), (f.Folder / "grey.ppm").string()})
                .Code,
            0);
  auto& photo = Add<TPictureStandIn>(home, "Photo1", 5, 5, 8, 8);
  photo.Path = (f.Folder / "photo.jpg").string();
  photo.PictureName = "photo";
  photo.Tag = 7;
  const TRun run = BuildAndRun(f, "Home", "ATmega1284P", kFT810);
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  ASSERT_TRUE(run.Build.Compiled()) << run.Build.Errors();
  ASSERT_TRUE(run.Globals.count("StubLog")) << "the program did not stop";
  const auto calls = Calls(run.Globals);
  EXPECT_EQ(CountOf(calls, 0xA7), 1) << "the clip reset once";
  EXPECT_EQ(CountOf(calls, 0xEB), 1) << "the rotation set once";
  // The circle button's caption.
  std::vector<TCall> texts;
  for (const auto& c : calls)
    if (c.Id == 0xE0) texts.push_back(c);
  ASSERT_EQ(texts.size(), 4u) << "the three captions and the empty bar's position";
  EXPECT_EQ(texts[0].Texts, (std::vector<std::string>{"AB"}));
  EXPECT_EQ(texts[0].Args, (std::vector<int>{10 + 40 - 16 - 1, 20 + 20 - 16 / 2}));
  // The check box: its square at the left end, the caption after it.
  const size_t square = IndexOf(calls, 0xD1);
  ASSERT_LT(square, calls.size());
  EXPECT_EQ(calls[square].Args, (std::vector<int>{60, 70, 60 + 20 - 1, 70 + 20 - 1, 5}));
  EXPECT_EQ(texts[1].Texts, (std::vector<std::string>{"C"}));
  EXPECT_EQ(texts[1].Args, (std::vector<int>{60 + 20 + 4, 70 + (20 - 16) / 2}));
  // The empty bar shows its position, the segmented bar its segments.
  EXPECT_EQ(texts[2].Texts, (std::vector<std::string>{"5"}));
  std::vector<std::vector<int>> segments;
  for (const auto& c : calls)
    if (c.Id == 0xD2) segments.push_back(c.Args);
  EXPECT_EQ(segments, (std::vector<std::vector<int>>{
                          {100, 150, 107, 159, 1}, {110, 150, 117, 159, 1}, {120, 150, 124, 159, 1}}));
  // The radio button: its circle at the left end, the caption after it.
  std::vector<std::vector<int>> circles;
  for (const auto& c : calls)
    if (c.Id == 0xE2) circles.push_back(c.Args);
  EXPECT_EQ(circles.back(), (std::vector<int>{150 + 10, 200 + 10, 10}));
  EXPECT_EQ(texts[3].Texts, (std::vector<std::string>{"R"}));
  EXPECT_EQ(texts[3].Args, (std::vector<int>{150 + 20 + 4, 200 + (20 - 16) / 2}));
  // The picture: its tag, no bitmap.
  EXPECT_EQ(CountOf(calls, 0xBD), 0);
  EXPECT_EQ(CountOf(calls, 0xC0), 0);
  bool tagged = false;
  for (const auto& c : calls) tagged = tagged || (c.Id == 0xAD && c.Args == std::vector<int>{7});
  EXPECT_TRUE(tagged);
}

// Every EVE type on one constant screen of an FT810 board, 60 objects in
// all (constant where the type has a constant form), captions empty and of
// 255 characters, and every other type on a second screen: the modules
// compile and both screens are drawn to the end
// (the program stops after DrawScreen; far more is logged than the log
// keeps, and what it keeps are calls of the library).
TEST(Ft8xxDriverRun, EveryEveTypeOnOneScreenOfSixtyObjects) {
  TFt8xxFixture f(Board("FT810", "ATmega1284P"), &TGlyphForgeEngine::Instance());
  auto& home = f.AddScreen("Home", true);
  const std::string longCaption(255, 'x');
  int n = 0;
  for (int round = 0; round < 3; ++round)
    for (int t = 25; t <= 44; ++t, ++n) {
      const std::string name = "W" + std::to_string(n);
      if (ft8xx::WidgetCapabilities(ObjTypeClass(t)) & ft8xx::wcText) {
        auto& w = f.AddText(home, name, t, "DejaVu Sans", 10, 65, 90);
        w.SetCaption(round == 0 ? "" : round == 1 ? longCaption : "Go");
        Placed(w, n, n, 20, 10);
      } else {
        Placed(f.AddWidget(home, name, t), n, n, 20, 10);
      }
    }
  ASSERT_EQ(n, 60);
  // The generic types on a RAM screen of their own (not drawn here): every
  // drawing routine of the driver compiles.
  auto& second = f.AddScreen("Second");
  for (int t = 1; t <= 23; ++t) {
    if (t == 7 || t == 8) continue;
    const std::string name = "G" + std::to_string(t);
    if (ft8xx::WidgetCapabilities(ObjTypeClass(t)) & ft8xx::wcText)
      Placed(f.AddText(second, name, t, "DejaVu Sans", 10, 65, 70), t, t, 20, 10);
    else
      Placed(f.AddWidget(second, name, t), t, t, 20, 10);
  }
  WriteAll(f.Folder / "photo.bmp", BmpBytes(4, 4, 24));
  f.AddImage(second, "Picture1", f.Folder / "photo.bmp", 4, 4, false);
  f.AddImage(second, "Picture2", f.Folder / "photo.bmp", 4, 4, true);
  const TRun run = BuildAndRun(f, "Home", "ATmega1284P", kFT810, {"  DrawScreen(SecondScreenID)"});
  ASSERT_TRUE(run.Build.Compiled()) << run.Build.Errors();
  ASSERT_TRUE(run.Globals.count("StubLog")) << "the program did not stop";
  EXPECT_GT(std::stoul(run.Globals.at("StubLogCount")), 512u);
  const auto calls = Calls(run.Globals, true);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].Id, 0xEC) << "the backlight's duty read";
  EXPECT_EQ(calls[1].Id, 0xED) << "and faded out";
  // Then the screen's static picture is loaded and the frame begins.
  const size_t frame = IndexOf(calls, 0xA0);
  ASSERT_LT(frame, calls.size());
  for (size_t i = 2; i < frame; ++i) EXPECT_TRUE(calls[i].Id >= 0xCA && calls[i].Id <= 0xCF) << calls[i].Id;
}

qb::widgets::TDgrButton& Button(TatDiagram& screen, const std::string& name, bool isStatic, int left) {
  auto& b = static_cast<qb::widgets::TDgrButton&>(screen.AddControl(std::make_unique<qb::widgets::TDgrButton>()));
  b.Name = name;
  b.SetStatic(isStatic);
  query<IOvTextProperty>(&b)->SetCaption(name);
  query<IOvBoundsProperty>(&b)->SetLeft(left);
  return b;
}

// Buttons with a gradient and sounds, a sketch and an EVE gradient on an
// FT800 board: the library's brush, picture-format and sound constants
// resolve (the records read back in the simulator hold the stub
// library's values: DTMF_# 25, DTMF_* 26, C#5 and G#4 the MIDI notes 73
// and 68, top-to-bottom 1), the gradient brush is set for the button, and
// the sketch, not the screen's running animation, is shown from its buffer
// without the sketch command.
TEST(Ft8xxDriverRun, GradientsSoundsAndASketch) {
  TFt8xxFixture f(Board("FT800", "ATmega2560"), &TGlyphForgeEngine::Instance());
  auto& home = f.AddScreen("Home", true);
  auto& constant = Button(home, "CB1", true, 10);
  auto& ram = Button(home, "RB1", false, 100);
  for (auto* b : {&constant, &ram}) {
    query<IOvBrushProperty>(b)->SetGradient(true);
    query<IOvBrushProperty>(b)->SetGradientDirection(grTopBottom);
  }
  auto* ce = query<IOvEventsProperty>(&constant);
  ce->SetSoundDown("Play");
  ce->SetToneDown("DTMF_#");
  ce->SetPitchDown("C#5");
  auto* re = query<IOvEventsProperty>(&ram);
  re->SetSoundUp("Play");
  re->SetToneUp("DTMF_*");
  re->SetPitchUp("G#4");
  Placed(f.AddWidget(home, "Sketch1", 36), 200, 10, 40, 30);
  Placed(f.AddWidget(home, "Shade1", 39), 250, 10, 40, 30);
  const TRun run = BuildAndRun(f, "Home", "ATmega2560", kFT800,
                               {"  ce = CB1_OnDown.Sound.Effect", "  cp = CB1_OnDown.Sound.Pitch",
                                "  re = RB1_OnUp.Sound.Effect", "  rp = RB1_OnUp.Sound.Pitch", "  rg = RB1.Gradient"},
                               {"dim ce, cp, re, rp, rg as byte"});
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  ASSERT_TRUE(run.Build.Compiled()) << run.Build.Errors();
  ASSERT_TRUE(run.Globals.count("StubLog")) << "the program did not stop";
  EXPECT_EQ(run.Globals.at("ce"), "25");
  EXPECT_EQ(run.Globals.at("cp"), "73");
  EXPECT_EQ(run.Globals.at("re"), "26");
  EXPECT_EQ(run.Globals.at("rp"), "68");
  EXPECT_EQ(run.Globals.at("rg"), "1");
  const auto calls = Calls(run.Globals);
  // The two buttons' gradient brushes (style solid 1, top to bottom 1).
  int gradients = 0;
  for (const auto& c : calls) gradients += c.Id == 0xAB && c.Args.size() == 5 && c.Args[0] == 1 && c.Args[1] == 1;
  EXPECT_EQ(gradients, 2);
  EXPECT_EQ(CountOf(calls, 0xE7), 0) << "no sketch command";
  EXPECT_EQ(CountOf(calls, 0xE6), 1) << "the sketch's bitmap shown";
  EXPECT_EQ(CountOf(calls, 0xD5), 1) << "the EVE gradient";
}

// The EVE animations on a RAM screen of an FT810 board: a spinner and a
// sketch draw their animation only while they are the screen's running
// animation object. Drawn first with none running, the spinner draws
// nothing and the frame is shown; with the spinner made the running one
// (EnableEveAnimation), the screen drawn again gets the spinner after the
// other objects and the frame is handed to the chip's animation (end of
// the update, wait for the swap) instead of being shown; with the sketch
// running, the sketch command draws into its buffer.
TEST(Ft8xxDriverRun, AnimationsRunOnlyForTheRunningObject) {
  TFt8xxFixture f(Board("FT810", "ATmega1284P"), &TGlyphForgeEngine::Instance());
  auto& home = f.AddScreen("Home");
  Placed(f.AddWidget(home, "Spin1", 34), 5, 5, 20, 20);
  Placed(f.AddWidget(home, "Box1", 13), 10, 20, 30, 40);
  Placed(f.AddWidget(home, "Sketch1", 36), 50, 20, 30, 40);
  const TRun run = BuildAndRun(f, "Home", "ATmega1284P", kFT810,
                               {"  DrawScreen(@Home)", "  EnableEveAnimation(@Home, TBytePtr(@Spin1))",
                                "  DrawScreen(@Home)", "  EnableEveAnimation(@Home, TBytePtr(@Sketch1))"});
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  ASSERT_TRUE(run.Build.Compiled()) << run.Build.Errors();
  ASSERT_TRUE(run.Globals.count("StubLog")) << "the program did not stop";
  const auto calls = Calls(run.Globals);
  std::vector<size_t> frames;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].Id == 0xA0) frames.push_back(i);
  ASSERT_EQ(frames.size(), 3u);
  auto idsIn = [&](size_t frame) {
    const size_t end = frame + 1 < frames.size() ? frames[frame + 1] : calls.size();
    return std::vector<TCall>(calls.begin() + long(frames[frame]), calls.begin() + long(end));
  };
  // No animation running: no spinner, no sketch command, the frame shown.
  const auto first = idsIn(0);
  EXPECT_EQ(CountOf(first, 0xE8), 0);
  EXPECT_EQ(CountOf(first, 0xE7), 0);
  EXPECT_EQ(CountOf(first, 0xE6), 1) << "the sketch shown from its buffer";
  EXPECT_EQ(CountOf(first, 0xA4), 1);
  // The spinner running: drawn last, the frame left to the chip.
  const auto second = idsIn(1);
  EXPECT_EQ(CountOf(second, 0xE8), 1);
  EXPECT_LT(IndexOf(second, 0xD0), IndexOf(second, 0xE8)) << "after the box";
  EXPECT_LT(IndexOf(second, 0xE6), IndexOf(second, 0xE8)) << "after the sketch";
  EXPECT_EQ(CountOf(second, 0xA4), 0);
  EXPECT_EQ(CountOf(second, 0xA5), 1);
  EXPECT_EQ(CountOf(second, 0xA6), 1);
  // The sketch running.
  const auto third = idsIn(2);
  EXPECT_EQ(CountOf(third, 0xE7), 1);
  EXPECT_EQ(CountOf(third, 0xE8), 0);
  EXPECT_EQ(CountOf(third, 0xA4), 1);
}

}  // namespace
}  // namespace test_driver_run
}  // namespace qb::generators::test
