// The FT8xx fixture with the Pascal generator on it: the same project,
// board and scratch folder as the BASIC fixture, the output language 2.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "designer/generators/ft8xx/code_generator_ft800_pascal.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {

class TFt8xxPascalFixture {
 public:
  // `engine`: the font library the generator calls (the recording stub
  // when none is given).
  explicit TFt8xxPascalFixture(const TFt8xxSpec& spec = {}, IFontEngine* engine = nullptr)
      : Folder(qb::test::ScratchFolder("ft8xx_pascal")),
        Active(Project, BoardSpecOf(spec)),
        Context(olPascal, Dialogs,
                {[] { return std::string("01.02.2024 03:04:05"); }, engine != nullptr ? engine : &Fonts, {}, {}}),
        Generator((Prepare(spec), Context)) {
    qb::test::InstallSourceWidgetResources();
    Generator.SetScreens(&Screens);
    Generator.SetProjectFile((Folder / "Demo.qbpav").string());
  }
  TFt8xxPascalFixture(const TFt8xxPascalFixture&) = delete;
  TFt8xxPascalFixture& operator=(const TFt8xxPascalFixture&) = delete;

  qb::designer::TBoard& Board() { return *Project.Board(); }
  TFixtureScreen& AddScreen(const std::string& name, bool isStatic = false) {
    auto screen = std::make_unique<TFixtureScreen>();
    screen->Name = name;
    screen->Static_ = isStatic;
    Screens.push_back(screen.get());
    Owned.push_back(std::move(screen));
    return *static_cast<TFixtureScreen*>(Owned.back().get());
  }
  // A widget of the object type, a text widget where the type has text.
  TStandInWidget& AddWidget(TatDiagram& screen, const std::string& name, int type) {
    const int ram = IsStaticObjType(type) ? type - 1 : type;
    const bool hasConstant = IsStaticObjType(type) || IsStaticObjType(type + 1);
    std::unique_ptr<TStandInWidget> w;
    if (ft8xx::WidgetCapabilities(ObjTypeClass(type)) & ft8xx::wcText)
      w = std::make_unique<TTextStandIn>(std::string(ObjTypeClass(type)), TObjTypes(ram),
                                         hasConstant ? TObjTypes(ram + 1) : qb::designer::_otUnknown);
    else
      w = std::make_unique<TStandInWidget>(std::string(ObjTypeClass(type)), TObjTypes(ram),
                                           hasConstant ? TObjTypes(ram + 1) : qb::designer::_otUnknown);
    auto& added = static_cast<TStandInWidget&>(screen.AddControl(std::move(w)));
    added.Name = name;
    added.Static = IsStaticObjType(type);
    return added;
  }

  // The dialogs' contents joined, for messages of failed checks.
  std::string Shown() const {
    std::string text;
    for (const auto& s : Dialogs.Shown) text += s.Instruction + " | " + s.Content + " | " + s.Detail + "\n";
    return text;
  }

  std::filesystem::path Folder;
  qb::designer::TProjectPNRA Project;
  TActiveProject Active;
  TRecordingDialogs Dialogs;
  TStubFontEngine Fonts;
  TGenerationContext Context;
  TScreenList Screens;
  ft8xx::TCodeGeneratorFT800_Pascal Generator;

 private:
  void Prepare(const TFt8xxSpec& spec) {
    Project.SetFileName((Folder / "Demo.qbpav").string());
    Board().CreateConfigs(true, true);
    if (auto* display = Board().GetFT800Parameters()) display->Pins = spec.Pins;
  }
  std::vector<std::unique_ptr<TatDiagram>> Owned;
};

}  // namespace qb::generators::test
