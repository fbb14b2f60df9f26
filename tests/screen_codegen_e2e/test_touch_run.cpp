// The whole driver module (AddDriverModule) compiled by qbavr in the private
// test installation for the resistive panel, the STMPE610 and the TSC2006
// and without touch, and taps run in qbsim: the touch stub replays pen
// samples the main program sets (see __Lib_StubLog), the generated Start_TP
// brings the display up, and the main loop polls Check_TP, whose handlers
// append markers to an array of the events module.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "designer/core/configure.h"
#include "tests/screen_codegen_e2e/screen_modules.h"
#include "devkit/scratch.h"

namespace qb::generators::test {
namespace test_touch_run {
namespace {

using namespace qb::designer;

enum class TTouch { Resistive, Stmpe, Tsc, Off };

TBoardSpec Spec(TTouch touch) {
  TBoardSpec spec;
  if (touch == TTouch::Stmpe) spec.TouchController = "STMPE610";
  if (touch == TTouch::Tsc) spec.TouchController = "TSC2006";
  return spec;
}

// The board's records as a complete board file gives them.
void SetUpBoard(TScreenFixture& f, TTouch touch, bool preset) {
  TBoard& b = f.Board();
  b.SetCalibrationPreset(preset);
  f.Project.TouchPanelEnabled = touch != TTouch::Off;
  auto tft = std::dynamic_pointer_cast<TTFT_Default_Connection>(TConfigureFactory::CreateConfig(nullptr, kKindTftDefault));
  tft->Pins = {"TFT_RST=PORTC.0",           "TFT_DataPort=PORTD",          "TFT_BLED=PORTC.1",
               "TFT_RS=PORTC.2",            "TFT_CS=PORTC.3",              "TFT_RD=PORTC.4",
               "TFT_WR=PORTC.5",            "TFT_DataPort_Direction=DDRD", "TFT_RST_Direction=DDRC.0",
               "TFT_BLED_Direction=DDRC.1", "TFT_RS_Direction=DDRC.2",     "TFT_CS_Direction=DDRC.3",
               "TFT_RD_Direction=DDRC.4",   "TFT_WR_Direction=DDRC.5"};
  b.DisplayConfig = tft;
  if (touch == TTouch::Stmpe) {
    auto s = std::dynamic_pointer_cast<TTP_STMPE610_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpStmpe610));
    for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ADC_VOLT_REF", "internal"}, {"ADC_RESOLUTION", "12 bit"}, {"ADC_SAMPLE_TIME", "80"},
             {"AVERAGE_SAMPLE_CTRL", "4 samples"}, {"ADC_CLOCK", "6.5 MHz"}, {"TOUCH_DETECT_DELAY", "500 us"},
             {"TP_SETTLING_TIME", "500 us"}, {"TRACKING_INDEX", "no window tracking"}, {"TP_I2C_ADDRESS", "0x82"},
             {"FIFO_THRESHOLD_SIZE", "1"}, {"TP_IDRIVE", "50 mA"}, {"TP_THRESHOLD", "6"},
             {"ENABLE_INTERRUPTS", "true"}, {"INTERRUPT_TRIGGERS0", "true"}, {"INTERRUPT_TRIGGERS1", "false"},
             {"INTERRUPT_TRIGGERS2", "false"}, {"INTERRUPT_TRIGGERS3", "false"}, {"INTERRUPT_TRIGGERS4", "false"},
             {"INTERRUPT_TRIGGERS5", "false"}, {"INTERRUPT_TRIGGERS6", "true"}, {"INTERRUPT_POLARITY", "active low"},
             {"INTERRUPT_TYPE", "edge"}, {"XMIN", "200"}, {"XMAX", "3800"}, {"YMIN", "210"}, {"YMAX", "3700"},
             {"ROTATION", "1"}})
      s->SetValue(k, v);
    b.TouchConfig = s;
  } else if (touch == TTouch::Tsc) {
    auto s = std::dynamic_pointer_cast<TTP_TSC2006>(TConfigureFactory::CreateConfig(nullptr, kKindTpTsc2006));
    for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TSC2006_CS", "PORTB.0"}, {"TSC2006_CS_DIRECTION", "DDRB.0"}, {"TSC2006_RST", "PORTB.5"},
             {"TSC2006_RST_DIRECTION", "DDRB.5"}, {"ADC_RESOLUTION", "12 bit"}, {"ADC_CONVERSION_CLOCK", "4 MHz"},
             {"STABILIZATION_TIME", "100 us"}, {"PRECHARGE_TIME", "84 us"}, {"SENSE_TIME", "96 us"},
             {"LONGER_SAMPLING_MODE", "false"}, {"TOUCH_TRESHOLD", "500"}, {"X_MIN", "100"}, {"X_MAX", "3900"},
             {"Y_MIN", "150"}, {"Y_MAX", "3850"}})
      s->SetValue(k, v);
    b.TouchConfig = s;
  } else {
    auto tp = std::dynamic_pointer_cast<TTP_Default_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpDefault));
    tp->Pins = {"DRIVEX_LEFT=PORTF.2",           "DRIVEX_RIGHT=PORTF.4",          "DRIVEY_UP=PORTF.5",
                "DRIVEY_DOWN=PORTF.3",           "DRIVEX_LEFT_DIRECTION=DDRF.2",  "DRIVEX_RIGHT_DIRECTION=DDRF.4",
                "DRIVEY_UP_DIRECTION=DDRF.5",    "DRIVEY_DOWN_DIRECTION=DDRF.3"};
    tp->READ_X_CH_NO = "13";
    tp->READ_Y_CH_NO = "12";
    tp->ADC_THRESHOLD = "900";
    tp->X_MIN = "120", tp->X_MAX = "930", tp->Y_MIN = "110", tp->Y_MAX = "920";
    tp->AdcInitCode = {"sub procedure Init_ADC()", "  ADC_Init()", "end sub"};
    b.TouchConfig = tp;
  }
}

// The markers the handlers append: 1 press, 2 down, 3 up, 4 click of the
// button; the check box's click adds 10 + its Checked.
TStringList EventsModuleWithMarkers(TScreenFixture& f) {
  TStringList m = {"module Demo_events_code", "", "include Demo_driver", "", "dim Marks as byte[16]",
                   "dim MarkCount as byte", ""};
  AddEventRoutineDeclarations(f.Context, m, false);
  m.insert(m.end(), {"", "implements", "", "sub procedure Mark(dim m as byte)", "  Marks[MarkCount] = m",
                     "  inc(MarkCount)", "end sub", ""});
  const std::map<std::string, std::string> bodies = {{"OkPress", "  Mark(1)"},
                                                     {"OkDown", "  Mark(2)"},
                                                     {"OkUp", "  Mark(3)"},
                                                     {"OkClick", "  Mark(4)"},
                                                     {"TickClick", "  Mark(10 + CheckBox1.Checked)"},
                                                     {"OtherUp", "  Mark(5)"},
                                                     {"OtherClick", "  Mark(6)"},
                                                     {"PickClick", "  Mark(20 + Radio1.Checked)"}};
  for (const std::string& name : *f.Generator.UsedHandlerNames())
    m.insert(m.end(), {"sub procedure " + name + "()", bodies.at(name), "end sub", ""});
  m.push_back("end.");
  return m;
}

struct TSample {
  int Down, X, Y;
};

TStringList MainWithSamples(const std::vector<TSample>& samples, bool touch = true) {
  TStringList m = {"program Demo_main", "", "include Demo_driver", "include Demo_events_code", "include __Lib_StubLog", "", "main:"};
  for (size_t i = 0; i < samples.size(); ++i) {
    const std::string at = "[" + std::to_string(i) + "] = ";
    m.push_back("  StubTouchDown" + at + std::to_string(samples[i].Down));
    m.push_back("  StubTouchX" + at + std::to_string(samples[i].X));
    m.push_back("  StubTouchY" + at + std::to_string(samples[i].Y));
  }
  m.push_back("  StubTouchCount = " + std::to_string(samples.size()));
  m.insert(m.end(), {"  Start_TP()", "  while TRUE", touch ? "    Check_TP()" : "    nop", "  wend", "end."});
  return m;
}

struct TGenerated {
  TStringList Handlers;
  TStringList Driver;
};

// The driver of the fixture's design, generated whole.
void Generate(TScreenFixture& f, TGenerated& out) {
  out.Handlers = UsedHandlers(f.Screens);
  f.Generator.SetProjectFile("/work/demo/Demo.qbpav");
  f.Generator.SetUsedHandlerNames(&out.Handlers);
  f.Generator.FillUsedObjectTypes();
  ResourcesModule(f);
  f.Generator.AddDriverModule(out.Driver);
}

qb::test::TScreenBuild Build(TScreenFixture& f, const TGenerated& g, const std::string& name,
                             const TStringList& main) {
  const auto dir = qb::test::ScratchFolder(name);
  qb::test::WriteAll(dir / "Demo_objects.qbas", Text(ObjectsModule(f)));
  qb::test::WriteAll(dir / "Demo_resources.qbas", Text(ResourcesModule(f)));
  qb::test::WriteAll(dir / "Demo_driver.qbas", Text(g.Driver));
  qb::test::WriteAll(dir / "Demo_events_code.qbas", Text(EventsModuleWithMarkers(f)));
  qb::test::WriteAll(dir / "Demo_main.qbas", Text(main));
  const auto libraries = f.Generator.RequiredLibraries();
  return qb::test::BuildScreenProject(
      dir, "Demo", "ATmega2560",
      {"Demo_main.qbas", "Demo_objects.qbas", "Demo_resources.qbas", "Demo_driver.qbas", "Demo_events_code.qbas"},
      *libraries);
}

std::vector<int> Bytes(const std::map<std::string, std::string>& globals, const std::string& array,
                       const std::string& count) {
  std::vector<int> bytes;
  std::istringstream in(globals.at(array));
  for (std::string b; in >> b;) bytes.push_back(std::stoi(b, nullptr, 16));
  bytes.resize(std::min<size_t>(std::stoul(globals.at(count)), bytes.size()));
  return bytes;
}

// One button "Ok" at 40, 50, 100 x 40 with the four handlers.
void OneButton(TScreenFixture& f) {
  TFixtureScreen& s = f.AddScreen("Home", false, true);
  auto& ok = f.AddButton(s, "Ok");
  ok.SetLeft(40), ok.SetTop(50), ok.SetWidth(100), ok.SetHeight(40);
  ok.SetCaption("OK");
  ok.OnPress = "OkPress", ok.OnDown = "OkDown", ok.OnUp = "OkUp", ok.OnClick = "OkClick";
}

// The complete driver module of each board kind compiles, with and without
// touch, with both calibration modes.
TEST(ScreenTouchRun, DriverModulesCompile) {
  struct TCase {
    const char* Name;
    TTouch Touch;
    bool Preset;
  };
  for (const TCase& k : {TCase{"resistive_manual", TTouch::Resistive, false},
                         TCase{"resistive_preset", TTouch::Resistive, true},
                         TCase{"stmpe_preset", TTouch::Stmpe, true}, TCase{"stmpe_manual", TTouch::Stmpe, false},
                         TCase{"tsc_manual", TTouch::Tsc, false}, TCase{"tsc_preset", TTouch::Tsc, true},
                         TCase{"touch_off", TTouch::Off, false}}) {
    SCOPED_TRACE(k.Name);
    TScreenFixture f(Spec(k.Touch));
    SetUpBoard(f, k.Touch, k.Preset);
    OneButton(f);
    auto& box = f.Add<TCheckBoxStandIn>(*f.Screens[0], "CheckBox1");
    box.Left = 200, box.Top = 50, box.Width = 80, box.Height = 20;
    box.SetCaption("Tick");
    box.OnClick = "TickClick";
    TGenerated g;
    Generate(f, g);
    EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Dialogs.Shown[0].Instruction << ": " << f.Dialogs.Shown[0].Content;
    const auto build = Build(f, g, std::string("touchdriver_") + k.Name, MainWithSamples({}, k.Touch != TTouch::Off));
    EXPECT_TRUE(build.Compiled()) << build.Errors();
    EXPECT_EQ(build.ExitCode, 0);
  }
}

struct TTap {
  std::vector<int> Marks;
  std::map<std::string, std::string> Globals;
};

// Builds the design with the generated driver and runs the samples through
// Start_TP and the Check_TP loop; the markers the handlers left.
TTap RunTaps(TScreenFixture& f, const std::string& name, const std::vector<TSample>& samples) {
  TGenerated g;
  Generate(f, g);
  EXPECT_TRUE(f.Dialogs.Shown.empty());
  const auto build = Build(f, g, name, MainWithSamples(samples));
  EXPECT_TRUE(build.Compiled()) << build.Errors();
  if (!build.Compiled()) return {};
  TTap tap;
  tap.Globals = qb::test::RunScreenProgram(build.DebugFile, 20000000);
  EXPECT_FALSE(tap.Globals.empty()) << "the program did not stop after the samples";
  if (tap.Globals.empty()) return tap;
  tap.Marks = Bytes(tap.Globals, "Marks", "MarkCount");
  return tap;
}

// Pen down on the button for three samples, then up: Press on every
// sample, Down once right after the first Press, then Up and Click at the
// release. Run for each touch controller, through the generated start-up
// (STMPE610 configuration, TSC2006 configuration, calibration constants).
TEST(ScreenTouchRun, TapOnButtonCallsTheHandlersInOrder) {
  for (const TTouch touch : {TTouch::Resistive, TTouch::Stmpe, TTouch::Tsc}) {
    SCOPED_TRACE(int(touch));
    TScreenFixture f(Spec(touch));
    SetUpBoard(f, touch, true);
    OneButton(f);
    const TTap tap = RunTaps(f, "tap" + std::to_string(int(touch)), {{1, 60, 60}, {1, 61, 62}, {1, 62, 64}, {0, 0, 0}});
    EXPECT_EQ(tap.Marks, (std::vector<int>{1, 2, 1, 1, 3, 4}));
    if (tap.Globals.empty()) continue;
    // Start_TP handed the board's calibration constants to the library
    // (the call's id, then the low bytes of its arguments).
    std::vector<int> log = Bytes(tap.Globals, "StubLog", "StubLogCount");
    const std::vector<int> consts = touch == TTouch::Resistive ? std::vector<int>{0x46, 120, 930 & 0xFF, 110, 920 & 0xFF}
                                    : touch == TTouch::Stmpe   ? std::vector<int>{0x66, 200, 3800 & 0xFF, 210, 3700 & 0xFF, 1}
                                                               : std::vector<int>{0x75, 100, 3900 & 0xFF, 150, 3850 & 0xFF};
    EXPECT_NE(std::search(log.begin(), log.end(), consts.begin(), consts.end()), log.end());
  }
}

// Pen down on the button, moved off it, lifted over empty space: the button
// got Press and Down, but neither Up nor Click; nothing stays pressed.
TEST(ScreenTouchRun, ReleaseOverEmptySpaceGivesNoUpAndNoClick) {
  TScreenFixture f;
  SetUpBoard(f, TTouch::Resistive, true);
  OneButton(f);
  const TTap tap = RunTaps(f, "tapaway", {{1, 60, 60}, {1, 300, 200}, {0, 0, 0}});
  EXPECT_EQ(tap.Marks, (std::vector<int>{1, 2}));
  ASSERT_TRUE(tap.Globals.count("PressedObject"));
  EXPECT_EQ(std::stol(tap.Globals.at("PressedObject"), nullptr, 0), 0);
  EXPECT_EQ(tap.Globals.at("PressedObjectType"), "-1");
}

// A check box tapped twice toggles Checked 0 -> 1 -> 0; its click handler
// sees the new value each time.
TEST(ScreenTouchRun, CheckBoxTappedTwiceToggles) {
  TScreenFixture f;
  SetUpBoard(f, TTouch::Resistive, true);
  TFixtureScreen& s = f.AddScreen("Home", false, true);
  auto& box = f.Add<TCheckBoxStandIn>(s, "CheckBox1");
  box.Left = 20, box.Top = 30, box.Width = 90, box.Height = 20;
  box.SetCaption("Tick");
  box.OnClick = "TickClick";
  const TTap tap = RunTaps(f, "checktwice", {{1, 25, 35}, {0, 0, 0}, {1, 26, 36}, {0, 0, 0}});
  EXPECT_EQ(tap.Marks, (std::vector<int>{11, 10}));
}

// Settings the program cannot be built with are reported, and the module
// still builds: a calibration value "abc", a rotation "abc", a touch
// controller the driver cannot read.
TEST(ScreenTouchRun, BadSettingsAreReportedAndTheModuleBuilds) {
  struct TCase {
    const char* Name;
    TTouch Touch;
    const char* Controller;
    const char* Instruction;
  };
  for (const TCase& k : {TCase{"calibration_abc", TTouch::Resistive, "Default", "Edit Project -> PNRA Settings"},
                         TCase{"rotation_abc", TTouch::Stmpe, "STMPE610", "Edit Project -> PNRA Settings"},
                         TCase{"ft80x", TTouch::Resistive, "FT80x", "Unsupported touch controller"}}) {
    SCOPED_TRACE(k.Name);
    TBoardSpec spec = Spec(k.Touch);
    spec.TouchController = k.Controller;
    TScreenFixture f(spec);
    SetUpBoard(f, k.Touch, true);
    if (k.Touch == TTouch::Resistive) f.Board().GetTPDefaultConfig()->X_MAX = "abc";
    if (k.Touch == TTouch::Stmpe) f.Board().GetSTMPE610Config()->SetValue("ROTATION", "abc");
    OneButton(f);
    TGenerated g;
    Generate(f, g);
    ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
    EXPECT_EQ(f.Dialogs.Shown[0].Instruction, k.Instruction);
    const bool touch = std::string(k.Controller) != "FT80x";
    const auto build = Build(f, g, std::string("touchbad_") + k.Name, MainWithSamples({}, touch));
    EXPECT_TRUE(build.Compiled()) << build.Errors();
  }
}

// Pressed on one button and released on another: the first has Press and
// Down, the second Up but no Click. A radio button tapped twice stays
// checked, its click handler running each time.
TEST(ScreenTouchRun, ReleaseOnAnotherWidgetAndRadioButton) {
  TScreenFixture f;
  SetUpBoard(f, TTouch::Resistive, true);
  OneButton(f);
  auto& other = f.AddButton(*f.Screens[0], "Other");
  other.SetLeft(40), other.SetTop(150), other.SetWidth(100), other.SetHeight(40);
  other.SetCaption("Other");
  other.OnUp = "OtherUp", other.OnClick = "OtherClick";
  auto& radio = f.Add<TRadioButtonStandIn>(*f.Screens[0], "Radio1");
  radio.Left = 200, radio.Top = 150, radio.Width = 90, radio.Height = 20;
  radio.SetCaption("Pick");
  radio.OnClick = "PickClick";
  const TTap tap = RunTaps(f, "tapother", {{1, 60, 60}, {1, 60, 160}, {0, 0, 0}, {1, 210, 155}, {0, 0, 0},
                                           {1, 211, 156}, {0, 0, 0}});
  EXPECT_EQ(tap.Marks, (std::vector<int>{1, 2, 5, 21, 21}));
}

}  // namespace
}  // namespace test_touch_run
}  // namespace qb::generators::test
