// The generate commands in memory: the display's screens, the open editor
// pages and the editor container as plain lists, the editor controller
// registered with a control centre of its own, and the named fixture
// designs that the end-to-end tests and the developer tool qbscreengen
// generate.
//
// A rig's board is complete (display connections, the touch record of its
// touch controller, preset calibration), so a generation that reports
// nothing is one that succeeded.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "designer/core/configure.h"
#include "designer/core/patterns.h"
#include "designer/generators/code_generator_basic.h"
#include "designer/generators/commands/editor_model.h"
#include "designer/workspace/display_model.h"
#include "devkit/files.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {

// The handler names the widgets of the screens name, sorted, each once.
inline TStringList HandlerNamesOf(const TScreenList& screens) {
  TStringList names;
  for (const TatDiagram* s : screens)
    for (size_t i = 0; i < s->ControlCount(); ++i)
      if (auto* e = qb::diagram::query<qb::diagram::IOvEventsProperty>(s->Controls(i)))
        for (const std::string& n : {e->GetOnUp(), e->GetOnDown(), e->GetOnClick(), e->GetOnPress()})
          if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  std::sort(names.begin(), names.end());
  return names;
}

class TMemoryScreens : public IScreenSource {
 public:
  explicit TMemoryScreens(const TScreenList& screens) : FScreens(screens) {}
  TScreenList Screens() const override { return FScreens; }
  TStringList UsedHandlerNames() const override { return HandlerNamesOf(FScreens); }
  TatDiagram* ResourceScreen() const override { return nullptr; }

 private:
  const TScreenList& FScreens;
};

class TMemoryPages : public IEditorPages {
 public:
  struct TPage {
    std::string File;
    int Kind;
    TStringList Lines;
  };
  size_t PageCount() const override { return Pages.size(); }
  std::string PageFileName(size_t i) const override { return Pages[i].File; }
  int PageEditorType(size_t i) const override { return Pages[i].Kind; }
  TStringList PageLines(size_t i) const override { return Pages[i].Lines; }
  std::vector<TPage> Pages;
};

// Keeps the last text of every notification that carries lines, by
// command name, and the names of all notifications in order.
class TMemoryContainer : public IEditorContainer {
 public:
  void Update(qb::designer::TCommand& command) override {
    Names.push_back(command.GetName());
    if (auto* lines = dynamic_cast<qb::workspace::TTextLines*>(command.GetObject()))
      Texts[command.GetName()] = lines->Lines;
  }
  void SetEventsChangedCallback(std::function<void(const TStringList&)> callback) override {
    EventsChanged = std::move(callback);
  }
  std::map<std::string, TStringList> Texts;
  std::vector<std::string> Names;
  std::function<void(const TStringList&)> EventsChanged;
};

// The internal display controller's settings of a 480x272 panel, as the
// project options give them; `offset` is the memory space offset as typed
// (with or without "0x").
inline void SetTivaSettings(qb::designer::TBoard& board, const std::string& offset, bool pingPong) {
  using namespace qb::designer;
  auto tiva = std::dynamic_pointer_cast<TTFTParameters_TIVA>(TConfigureFactory::CreateConfig(nullptr, kKindTftTiva));
  for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
           {"CLOCK_FREQUENCY", "9000000"}, {"PALLETE", "24 Bit UnPacked"}, {"DATA_LOADING", "Load Pallete and Data"},
           {"TIMING_SYNC", "On Rising Pixclk"}, {"OE_ACTIVE", "Active High"}, {"PXL_CLOCK_ACTIVE", "active low"},
           {"HSYNC_ACTIVE", "Active low"}, {"VSYNC_ACTIVE", "Active low"}, {"HORIZONTAL_FRONT_PORCH", "8"},
           {"HORIZONTAL_SYNC_WIDTH", "41"}, {"HORIZONTAL_BACK_PORCH", "43"}, {"VERTICAL_FRONT_PORCH", "4"},
           {"VERTICAL_SYNC_WIDTH", "10"}, {"VERTICAL_BACK_PORCH", "12"}, {"DMA_BYTE_ORDER", "3210"},
           {"DMA_BURST_SIZE", "16"}, {"DMA_FIFO_SIZE", "512"}, {"DMA_PRIORITY", "DMA priority 7"},
           {"MAPPED_MEMORY_SPACE", "0x10000000"}})
    tiva->SetValue(k, v);
  tiva->SetValue("MEMORY_SPACE_OFFSET", offset);
  tiva->SetValue("DMA_PING_PONG_TRANSFER", pingPong ? "true" : "false");
  board.DisplayConfig = tiva;
}

// ---- complete boards ----------------------------------------------------------------------------

// The display connections and the touch record of the board's touch
// controller, as a complete board file gives them (resistive panel, STMPE610
// or TSC2006 by the board's touch controller name), and the calibration
// kind.
inline void CompleteBoard(qb::designer::TBoard& b, bool preset) {
  using namespace qb::designer;
  b.SetCalibrationPreset(preset);
  auto tft = std::dynamic_pointer_cast<TTFT_Default_Connection>(TConfigureFactory::CreateConfig(nullptr, kKindTftDefault));
  // The 16-bit bus (the board of the 16-bit library) has two data ports and
  // the library's own prefix.
  const bool wide = b.Name == "quormedia_for_ATmega";
  const std::string p = wide ? "TFT_16bit_" : "TFT_";
  tft->Pins = {p + "RST=PORTC.0",           p + "BLED=PORTC.1",           p + "RS=PORTC.2",
               p + "CS=PORTC.3",            p + "RD=PORTC.4",             p + "WR=PORTC.5",
               p + "RST_Direction=DDRC.0",  p + "BLED_Direction=DDRC.1",  p + "RS_Direction=DDRC.2",
               p + "CS_Direction=DDRC.3",   p + "RD_Direction=DDRC.4",    p + "WR_Direction=DDRC.5"};
  if (wide)
    tft->Pins.insert(tft->Pins.end(), {p + "DataPort_Lo=PORTA", p + "DataPort_Hi=PORTD",
                                       p + "DataPort_Lo_Direction=DDRA", p + "DataPort_Hi_Direction=DDRD"});
  else
    tft->Pins.insert(tft->Pins.end(), {p + "DataPort=PORTD", p + "DataPort_Direction=DDRD"});
  b.DisplayConfig = tft;
  const int touch = b.GetTPControllerType();
  if (touch == 2) {
    auto t = std::dynamic_pointer_cast<TTP_STMPE610_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpStmpe610));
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
      t->SetValue(k, v);
    b.TouchConfig = t;
  } else if (touch == 3) {
    auto t = std::dynamic_pointer_cast<TTP_TSC2006>(TConfigureFactory::CreateConfig(nullptr, kKindTpTsc2006));
    for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TSC2006_CS", "PORTB.0"}, {"TSC2006_CS_DIRECTION", "DDRB.0"}, {"TSC2006_RST", "PORTB.5"},
             {"TSC2006_RST_DIRECTION", "DDRB.5"}, {"ADC_RESOLUTION", "12 bit"}, {"ADC_CONVERSION_CLOCK", "4 MHz"},
             {"STABILIZATION_TIME", "100 us"}, {"PRECHARGE_TIME", "84 us"}, {"SENSE_TIME", "96 us"},
             {"LONGER_SAMPLING_MODE", "false"}, {"TOUCH_TRESHOLD", "500"}, {"X_MIN", "100"}, {"X_MAX", "3900"},
             {"Y_MIN", "150"}, {"Y_MAX", "3850"}})
      t->SetValue(k, v);
    b.TouchConfig = t;
  } else {
    auto t = std::dynamic_pointer_cast<TTP_Default_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpDefault));
    t->Pins = {"DRIVEX_LEFT=PORTF.2",        "DRIVEX_RIGHT=PORTF.4",         "DRIVEY_UP=PORTF.5",
               "DRIVEY_DOWN=PORTF.3",        "DRIVEX_LEFT_DIRECTION=DDRF.2", "DRIVEX_RIGHT_DIRECTION=DDRF.4",
               "DRIVEY_UP_DIRECTION=DDRF.5", "DRIVEY_DOWN_DIRECTION=DDRF.3"};
    t->READ_X_CH_NO = "13";
    t->READ_Y_CH_NO = "12";
    t->ADC_THRESHOLD = "900";
    t->X_MIN = "120", t->X_MAX = "930", t->Y_MIN = "110", t->Y_MAX = "920";
    t->AdcInitCode = {"sub procedure Init_ADC()", "  ADC_Init()", "end sub"};
    b.TouchConfig = t;
  }
}

// A design with its project in `folder` (Demo.qbpav unless named
// otherwise), the editor controller registered with a control centre, and
// the in-memory display, pages and container.
struct TGenerationRig {
  explicit TGenerationRig(const std::filesystem::path& folder, const TBoardSpec& spec = {},
                          IFontEngine* engine = nullptr, const std::string& projectFile = "Demo.qbpav")
      : F(spec), Screens(F.Screens) {
    CompleteBoard(F.Board(), true);
    F.Project.SetFileName((folder / projectFile).string());
    qb::designer::AddDesignerProjectFiles(F.Project, false);
    TGenerationServices services;
    services.Date = [] { return std::string("01.02.2024 03:04:05"); };
    services.FontEngine = engine != nullptr ? engine : &F.Fonts;
    auto controller = std::make_unique<TEditorController>(olBasic, F.Dialogs, services);
    Controller = controller.get();
    Centre.Register(std::move(controller));
    Controller->SetScreenSource(&Screens);
    Controller->SetContainerFinder([this] { return &Container; });
    Controller->Model().SetEditorPages(&Pages);
  }
  ~TGenerationRig() { Centre.ReleaseAll(); }
  TGenerationRig(const TGenerationRig&) = delete;
  TGenerationRig& operator=(const TGenerationRig&) = delete;

  TEditorModel& Model() { return Controller->Model(); }
  // The generate action's sequence; the build messages in Messages.
  bool Generate() {
    Messages.clear();
    TGenerateSequenceOptions options;
    options.WriteMessage = [this](const std::string& line) { Messages.push_back(line); };
    options.ShowInformation = [this](const std::string& i, const std::string&, const std::string&) {
      Informations.push_back(i);
    };
    return RunGenerateSequence(Centre, Model(), options);
  }
  // The text the container got for a module command.
  const TStringList& Module(const std::string& command) { return Container.Texts[command]; }

  TScreenFixture F;
  TMemoryScreens Screens;
  TMemoryPages Pages;
  TMemoryContainer Container;
  qb::designer::TControlCenter Centre;
  TEditorController* Controller = nullptr;
  std::vector<std::string> Messages, Informations;
};

// ---- named fixture designs ----------------------------------------------------------------------

// The fixtures qbscreengen writes, with the board each uses.
struct TFixtureDesign {
  std::string Name;
  TBoardSpec Board;
};

inline std::vector<TFixtureDesign> FixtureDesigns() {
  using namespace qb::designer;
  return {
      {"dynamic", {}},
      {"mixed", {}},
      {"touch-off", {}},
      {"resistive-manual", {}},
      {"stmpe610-preset", {"Generic_STMPE610_320x240", "ILI9341_8bit", "STMPE610", "320x240", _arAVR, "ATmega2560"}},
      {"tsc2006", {"Generic_TSC2006_320x240", "ILI9341_8bit", "TSC2006", "320x240", _arAVR, "ATmega2560"}},
      {"bus16", {"quormedia_for_ATmega", "HX8347D", "Default", "320x240", _arAVR, "ATmega2560"}},
      {"binary", {}},
      {"all-classes", {}},
  };
}

// Fills the rig's design for a fixture; false for an unknown name. Text
// widgets use the font "DejaVu Sans"; `folder` receives the picture file.
inline bool BuildFixtureDesign(const std::string& name, TGenerationRig& rig, const std::filesystem::path& folder) {
  using namespace qb::designer;
  TScreenFixture& f = rig.F;
  auto text = [](IOvTextProperty& t, const std::string& caption) {
    t.SetCaption(caption);
    t.SetFontName("DejaVu Sans");
    t.SetFontSize(10);
  };
  auto button = [&](TatDiagram& s, const std::string& n, bool isStatic, const std::string& onClick) {
    auto& b = f.AddButton(s, n, isStatic);
    text(b, n);
    b.SetOnClick(onClick);
    b.Left = 10, b.Top = 10, b.Width = 100, b.Height = 40;
  };
  auto every = [&](TatDiagram& s, const std::string& p, bool isStatic) {
    button(s, p + "Button", isStatic, "");
    text(f.Add<TRoundButtonStandIn>(s, p + "RButton", isStatic), "Round");
    text(f.Add<TLabelStandIn>(s, p + "Label", isStatic), "Hi");
    const std::string picture = (folder / "logo.bmp").string();
    qb::test::WriteAll(picture, TestBitmapBytes());
    f.Add<TPictureStandIn>(s, p + "Image", isStatic).Path = picture;
    f.Add<TCircleStandIn>(s, p + "Circle", isStatic).Width = 27;
    text(f.Add<TCircleButtonStandIn>(s, p + "CButton", isStatic), "C");
    f.Add<TBoxStandIn>(s, p + "Box", isStatic);
    f.Add<TRoundBoxStandIn>(s, p + "RBox", isStatic);
    f.Add<TLineStandIn>(s, p + "Line", isStatic);
    text(f.Add<TCheckBoxStandIn>(s, p + "Check"), "On");
    text(f.Add<TRadioButtonStandIn>(s, p + "Radio"), "On");
    text(f.Add<TProgressBarStandIn>(s, p + "Bar"), "50%");
  };
  auto simple = [&](bool isStatic) {
    TFixtureScreen& home = f.AddScreen("Home", isStatic, true);
    f.Add<TBoxStandIn>(home, "Frame", isStatic);
    button(home, "Go", isStatic, "GoClick");
    text(f.Add<TLabelStandIn>(home, "Title", isStatic), "Title");
    TFixtureScreen& second = f.AddScreen("Second");
    button(second, "Back", false, "BackClick");
  };
  if (name == "dynamic" || name == "resistive-manual" || name == "stmpe610-preset" || name == "tsc2006" ||
      name == "bus16") {
    simple(false);
    // Manual calibration: Start_TP runs the calibration screen first.
    if (name == "resistive-manual" || name == "tsc2006") f.Board().SetCalibrationPreset(false);
  } else if (name == "mixed") {
    simple(true);
  } else if (name == "touch-off") {
    simple(false);
    f.Project.TouchPanelEnabled = false;
  } else if (name == "binary") {
    f.Board().ExtMem.ResourcesAsCode = false;
    f.Board().ExtMem.DeclarationCode = {
        "sub function TFT_Get_Data(dim offset as longword, dim count as word, dim num as ^word) as ^byte"};
    f.Board().ExtMem.ReadCode = {
        "sub function TFT_Get_Data(dim offset as longword, dim count as word, dim num as ^word) as ^byte",
        "  Result = 0", "end sub"};
    simple(false);
  } else if (name == "all-classes") {
    every(f.AddScreen("Fixed", true, true), "F", true);
    every(f.AddScreen("Live"), "L", false);
  } else {
    return false;
  }
  return true;
}

}  // namespace qb::generators::test
