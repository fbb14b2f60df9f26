// The generate commands in memory: the display's screens, the open editor
// pages and the editor container as plain lists, the editor controller
// registered with a control centre of its own, and the named fixture
// designs that the end-to-end tests and the developer tool qbscreengen
// generate.
//
// The driver module's own assembler (touch processing and start-up) is not
// part of these generators yet: `InstallDriverFrame` installs a driver made
// of the declaration and drawing halves the generators write, with a small
// hand-written Start_TP (InitializeObjects, the first screen) and a
// Check_TP that stops the simulated program at its first poll.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "designer/core/configure.h"
#include "designer/core/patterns.h"
#include "designer/generators/code_generator_basic.h"
#include "designer/generators/draw_routines.h"
#include "designer/generators/editor_model.h"
#include "designer/generators/language_tokens.h"
#include "designer/generators/object_declarations.h"
#include "designer/generators/object_initializers.h"
#include "designer/workspace/display_model.h"
#include "tests/support/screen_fixture.h"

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

// A design with its project in `folder` (Demo.qbpav unless named
// otherwise), the editor controller registered with a control centre, and
// the in-memory display, pages and container.
struct TGenerationRig {
  explicit TGenerationRig(const std::filesystem::path& folder, const TBoardSpec& spec = {},
                          IFontEngine* engine = nullptr, const std::string& projectFile = "Demo.qbpav")
      : F(spec), Screens(F.Screens) {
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

// ---- the driver frame -----------------------------------------------------------------------

// What the frame's Check_TP does at its first poll (a tap the test
// scripts, such as calling a button's click handler through its record);
// every later poll stops the program.
inline TStringList& FrameFirstPoll() {
  static TStringList lines;
  return lines;
}

inline std::unique_ptr<TStringList> DriverFrame(TCodeGenerator_B& g) {
  TGenerationContext& c = g.Context();
  const std::string p = g.ProjectName;
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  const bool isStatic = g.HasStaticScreens();
  m.insert(m.end(), {"module " + p + "_driver", "", "include " + p + "_objects", "include " + p + "_resources", "",
                     "' External Declarations"});
  AddEventRoutineDeclarations(c, m, true);
  m.insert(m.end(), {"'/////////////////////////", "",
                     isStatic ? "sub procedure DrawScreen(dim aScreenID as word)"
                              : "sub procedure DrawScreen(dim aScreen as ^TScreen)",
                     "sub procedure Check_TP()", "sub procedure Start_TP()",
                     "sub function IsInsideObject (dim X, Y as word, dim Left_, Top, Width, Height as word) as byte",
                     "sub procedure InitializeObjects()", "",
                     "dim display_width, display_height as word", "dim object_pressed as byte",
                     "dim " + c.DisplayPrefix + "BLED as sbit at PORTA.0",
                     "dim " + c.DisplayPrefix + "BLED_Direction as sbit at DDRA.0", "const ADC_THRESHOLD = 900", "dim frame_polls as byte", ""});
  AddExtMemInterface(c, m);
  m.insert(m.end(), {"", "", ""});
  m.push_back(isStatic ? "dim CurrentScreenID as word" : "dim CurrentScreen as ^TScreen");
  m.emplace_back();
  AddObjectDeclarations(c, m);
  AddInitializeObjects(c, m);
  SetCaptionTokenNames(c);
  AddInsideTestAndAccessors(c, m);
  AddDrawRoutines(c, m);
  if (isStatic) AddSetCurrentOvScreenByIndex(c, m);
  AddDrawScreen(c, m);
  AddExtMemGetData(c, m);
  AddMcuInitCode(c, m);
  if (g.Project != nullptr && g.Project->UseBinaryResources()) AddExtMemInit(c, m);
  // The first start screen, else the first screen.
  const TatDiagram* first = nullptr;
  for (const TatDiagram* s : *g.Screens())
    if (first == nullptr && ScreenIsStartScreen(s)) first = s;
  if (first == nullptr) first = g.Screens()->front();
  const std::string draw = ScreenIsStatic(first) ? std::to_string(g.ScreenID(first)) : "@" + first->Name;
  m.insert(m.end(), {"", "sub procedure Check_TP()", "  if frame_polls = 0 then", "    frame_polls = 1"});
  m.insert(m.end(), FrameFirstPoll().begin(), FrameFirstPoll().end());
  m.insert(m.end(), {"  else", "    asm", "      BREAK", "    end asm", "  end if", "end sub", "",
                     "sub procedure Start_TP()", "  InitializeObjects()", "  display_width = " + std::to_string(g.DesignWidth),
                     "  display_height = " + std::to_string(g.DesignHeight), "  DrawScreen(" + draw + ")", "end sub",
                     "", "end."});
  return module;
}

inline void InstallDriverFrame() { TCodeGenerator_B::DriverAssembler = DriverFrame; }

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
  // The resistive panel's ADC channels (the board's touch record).
  if (f.Board().GetTPControllerType() == 1) {
    auto touch = std::dynamic_pointer_cast<TTP_Default_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpDefault));
    touch->READ_X_CH_NO = "0";
    touch->READ_Y_CH_NO = "1";
    f.Board().TouchConfig = touch;
  }
  if (name == "dynamic" || name == "resistive-manual" || name == "stmpe610-preset" || name == "tsc2006") {
    simple(false);
    f.Board().CalibrationPreset = name == "stmpe610-preset";
  } else if (name == "mixed" || name == "bus16") {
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
