// The fixture builder of the screen code generator tests: a designer project
// on a board made by hand, active while the fixture lives, its screens and
// their widgets (one call each), a generation context whose dialogs are
// recorded, and a generator on it.
//
// Screens and widgets are the designer's own model. Two stand-ins fill the
// places of classes whose designer issues have not landed yet: a screen is a
// diagram of the class "TOvDiagram" publishing Static_, StartScreen and
// Orientation, and a widget of a class other than the two buttons is a block
// of the widget base that carries the class name and the object types it
// answers.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/generation_context.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/widget_base.h"

namespace qb::generators::test {

using namespace qb::diagram;
using qb::designer::TObjTypes;

// The dialogs a generation showed, in order.
class TRecordingDialogs : public IGeneratorDialogs {
 public:
  struct TShown {
    std::string Kind;  // "ShowError" or "ShowMessage"
    std::string Instruction, Content, Detail;
  };
  void ShowError(const std::string& instruction, const std::string& content, const std::string& detail) override {
    Shown.push_back({"ShowError", instruction, content, detail});
  }
  void ShowMessage(const std::string& text) override { Shown.push_back({"ShowMessage", {}, text, {}}); }
  std::vector<TShown> Shown;
};

// A designer screen: the screen settings the generators read, published.
class TFixtureScreen : public TatDiagram {
 public:
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = [] {
      using C = TFixtureScreen;
      TClassInfo c{"TOvDiagram", &TatDiagram::StaticClassInfo(), {}};
      c.Props.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
      c.Props.push_back(MakeProp<C, bool>("StartScreen", TPropKind::Boolean, &C::StartScreen));
      c.Props.push_back(MakeProp<C, int>("Orientation", TPropKind::Integer, &C::Orientation));
      return c;
    }();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  bool Static_ = false;
  bool StartScreen = false;
  int Orientation = 1;  // landscape
};

// A widget of a class whose designer issue has not landed: the class name
// and the RAM and static object types it answers; static choice, events,
// bounds and visibility as every widget has them, and one text cell.
class TStandInWidget : public qb::widgets::TWidget<TCustomDiagramBlock>,
                       public qb::widgets::TWidgetEvents,
                       public IOvStaticProperty,
                       public IOvBoundsProperty,
                       public IOvVisibleProperty {
 public:
  using TComponent::Name;
  TStandInWidget(const std::string& className, TObjTypes ram, TObjTypes constant)
      : FInfo(&InfoOf(className)), FRam(ram), FConstant(constant) {
    AddTextCell();
  }
  const TClassInfo& ClassInfo() const override { return *FInfo; }
  // The static type when static and the class has one, else the RAM type.
  TObjTypes ObjType() const override {
    return Static && FConstant != qb::designer::_otUnknown ? FConstant : FRam;
  }
  bool GetStatic() override { return Static; }
  void SetStatic(bool v) override { Static = v; }
  double GetLeft() override { return Left; }
  double GetTop() override { return Top; }
  double GetWidth() override { return Width; }
  double GetHeight() override { return Height; }
  void SetLeft(double v) override { Left = v; }
  void SetTop(double v) override { Top = v; }
  void SetWidth(double v) override { Width = v; }
  void SetHeight(double v) override { Height = v; }
  bool GetVisible() override { return Shown; }
  void SetVisible(bool v) override { Shown = v; }
  bool Static = false;
  bool Shown = true;

 private:
  static const TClassInfo& InfoOf(const std::string& className) {
    static std::map<std::string, std::unique_ptr<TClassInfo>> infos;
    auto& info = infos[className];
    if (!info) info = std::make_unique<TClassInfo>(TClassInfo{className, &TCustomDiagramBlock::StaticClassInfo(), {}});
    return *info;
  }
  const TClassInfo* FInfo;
  TObjTypes FRam, FConstant;
};

// A generator whose module operations are not part of the tests: they
// throw, so a test that reaches one fails.
class TTestGenerator : public TCodeGeneratorAbstract {
 public:
  using TCodeGeneratorAbstract::TCodeGeneratorAbstract;
  void AddObjectInitializer(TStringList&, const std::string&, bool, int, TCustomDiagramBlock&) override { Fail(); }
  std::unique_ptr<TStringList> GenerateTypes() override { Fail(); }
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList&, const TStringList&) override { Fail(); }
  std::unique_ptr<TStringList> GenerateObjects() override { Fail(); }
  std::unique_ptr<TStringList> GenerateDriver() override { Fail(); }
  std::unique_ptr<TStringList> GenerateEvents(const TStringList&) override { Fail(); }
  std::unique_ptr<TStringList> GenerateMain() override { Fail(); }

 private:
  [[noreturn]] static void Fail() { throw std::logic_error("a module operation the tests do not build"); }
};

// The board of a fixture.
struct TBoardSpec {
  std::string Name = "Generic_Resistive_320x240";
  std::string Controller = "ILI9341_8bit";
  std::string TouchController = "Default";
  std::string Size = "320x240";
  qb::designer::TArhitecture Architecture = qb::designer::_arAVR;
  std::string Device = "ATmega2560";
  int32_t Clock = 8000000;
};

class TScreenFixture {
 public:
  explicit TScreenFixture(const TBoardSpec& spec = {}, uint8_t language = olBasic)
      : Context(language, Dialogs, [] { return std::string("01.02.2024 03:04:05"); }), Generator(Context) {
    Project.SetFileName("/work/demo/Demo.qbpav");
    Project.DeviceName = spec.Device;
    Project.Clock = spec.Clock;
    qb::designer::TBoard& board = *Project.Board();
    board.Name = spec.Name;
    board.Controller = spec.Controller;
    board.TPController = spec.TouchController;
    board.SetSize(spec.Size);
    board.Architecture = spec.Architecture;
    qb::designer::ActiveDesignerProject = &Project;
    Generator.SetScreens(&Screens);
    Generator.MakeCurrent();
  }
  ~TScreenFixture() { qb::designer::ActiveDesignerProject = nullptr; }
  TScreenFixture(const TScreenFixture&) = delete;
  TScreenFixture& operator=(const TScreenFixture&) = delete;

  qb::designer::TBoard& Board() { return *Project.Board(); }

  TFixtureScreen& AddScreen(const std::string& name, bool isStatic = false, bool start = false, int orientation = 1) {
    auto screen = std::make_unique<TFixtureScreen>();
    screen->Name = name;
    screen->Static_ = isStatic;
    screen->StartScreen = start;
    screen->Orientation = orientation;
    Screens.push_back(screen.get());
    Owned.push_back(std::move(screen));
    return *static_cast<TFixtureScreen*>(Owned.back().get());
  }

  qb::widgets::TDgrButton& AddButton(TatDiagram& screen, const std::string& name, bool isStatic = false) {
    auto& button = Put<qb::widgets::TDgrButton>(screen, name);
    button.SetStatic(isStatic);
    return button;
  }

  qb::widgets::TDgrEveButton& AddEveButton(TatDiagram& screen, const std::string& name, bool isStatic = false) {
    auto& button = Put<qb::widgets::TDgrEveButton>(screen, name);
    button.SetStatic(isStatic);
    return button;
  }

  // A widget of another class (see TStandInWidget); constant
  // _otUnknown for a class without a static variant.
  TStandInWidget& AddWidget(TatDiagram& screen, const std::string& className, const std::string& name, TObjTypes ram,
                            TObjTypes constant = qb::designer::_otUnknown, bool isStatic = false) {
    auto& widget = static_cast<TStandInWidget&>(
        screen.AddControl(std::make_unique<TStandInWidget>(className, ram, constant)));
    widget.Name = name;
    widget.Static = isStatic;
    return widget;
  }

  // A block that is no widget (a group block, a framework block).
  TCustomDiagramBlock& AddBlock(TatDiagram& screen, const std::string& name) {
    TCustomDiagramBlock& block = screen.AddControl(std::make_unique<TCustomDiagramBlock>());
    block.Name = name;
    return block;
  }

  qb::designer::TProjectPNRA Project;
  TRecordingDialogs Dialogs;
  TGenerationContext Context;
  TScreenList Screens;
  TTestGenerator Generator;

 private:
  template <class W>
  W& Put(TatDiagram& screen, const std::string& name) {
    W& widget = static_cast<W&>(screen.AddControl(std::make_unique<W>()));
    widget.Name = name;
    return widget;
  }
  std::vector<std::unique_ptr<TatDiagram>> Owned;
};

}  // namespace qb::generators::test
