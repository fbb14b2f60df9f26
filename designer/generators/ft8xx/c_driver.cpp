// The driver module of the FT8xx C generator: its frame, the definitions
// of the constant blocks, the global tables, the screen tables and the
// screens and objects the objects header declares, the drawing routines of
// the widget types and InitObjects.
#include <algorithm>

#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/code_generator_ft800_c.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;

void TCodeGeneratorFT800_C::AddDrawRoutines(TStringList& l) {
  auto pair = [&](int ram, void (TCodeGeneratorFT800_C::*add)(TStringList&, bool)) {
    if (UsedTypes.Has(ram)) (this->*add)(l, false);
    if (UsedTypes.Has(ram + 1)) (this->*add)(l, true);
  };
  auto single = [&](int type, void (TCodeGeneratorFT800_C::*add)(TStringList&)) {
    if (UsedTypes.Has(type)) (this->*add)(l);
  };
  pair(1, &TCodeGeneratorFT800_C::AddDrawButton);
  pair(3, &TCodeGeneratorFT800_C::AddDrawButtonRound);
  pair(5, &TCodeGeneratorFT800_C::AddDrawLabel);
  pair(7, &TCodeGeneratorFT800_C::AddDrawImage);
  pair(9, &TCodeGeneratorFT800_C::AddDrawCircle);
  pair(11, &TCodeGeneratorFT800_C::AddDrawCircleButton);
  pair(13, &TCodeGeneratorFT800_C::AddDrawBox);
  pair(15, &TCodeGeneratorFT800_C::AddDrawBoxRound);
  pair(17, &TCodeGeneratorFT800_C::AddDrawLine);
  single(21, &TCodeGeneratorFT800_C::AddDrawCheckBox);
  single(22, &TCodeGeneratorFT800_C::AddDrawRadioButton);
  single(23, &TCodeGeneratorFT800_C::AddDrawProgressBar);
  if (UsedTypes.Has(25)) AddDrawEveClock(l, false);
  if (UsedTypes.Has(26)) AddDrawEveGauge(l, false);
  if (UsedTypes.Has(27)) AddDrawEveDial(l, false);
  if (UsedTypes.Has(30)) AddDrawEveProgressBar(l, false);
  // The toggle, slider, scroll bar, spinner, screen saver and sketch are
  // framed by the screen drawing of the run-time routines.
  pair(28, &TCodeGeneratorFT800_C::AddDrawEveKeys);
  pair(37, &TCodeGeneratorFT800_C::AddDrawEveButton);
  pair(39, &TCodeGeneratorFT800_C::AddDrawEveGradient);
  pair(41, &TCodeGeneratorFT800_C::AddDrawEveText);
  pair(43, &TCodeGeneratorFT800_C::AddDrawEveNumber);
  SetIndentLevel(0);
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_C::GenerateDriver() {
  const auto* project = TGenerationContext::Project();
  if (project == nullptr || !CheckGenerationInputs()) return nullptr;
  ScreenAccessToken = ScreenPrefix();
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  m.insert(m.end(), {"#include \"" + ProjectName + "_objects.h\"", "#include \"" + ProjectName + "_resources.h\"",
                     "#include \"built_in.h\"", "#include \"" + FTChipName + "_Types.h\"", ""});
  AddExtMemDeclarations(&m);
  m.emplace_back();
  // The BASIC connections (whose missing pins the twin reports) as C pin
  // lines.
  TStringList connections;
  AddModuleConnections(connections);
  for (const S& line : connections) {
    const size_t at = line.find(" as sbit at ");
    if (line.rfind("dim ", 0) == 0 && at != S::npos)
      m.push_back("sbit " + line.substr(4, at - 4) + " at " + line.substr(at + 12) + ";");
    else if (line.rfind("' ", 0) == 0)
      m.push_back("// " + line.substr(2));
    else
      m.push_back(line);
  }
  AddConstantBlocks(m, false);
  m.insert(m.end(), {"// Global variables", "", "TTouchStat TouchS = {0};", "", "", "/////////////////////////"});
  const TScreenList* screens = Screens();
  if (HasStaticScreens()) {
    m.insert(m.end(), {"TOvScreen    CurrentOvScreen = {0};", "unsigned int CurrentScreenID = 0xFFFF;", ""});
    size_t iw = 0, longest = 0;
    for (TatDiagram* s : *screens)
      if (s != nullptr) iw = std::max(iw, (s->Name + "ScreenID").size()), longest = std::max(longest, s->Name.size());
    for (TatDiagram* s : *screens)
      if (s != nullptr)
        m.push_back("const " + PadRight(s->Name + "ScreenID", int(iw)) + " = " + std::to_string(ScreenID(s)) + ";");
    m.emplace_back();
    const int width = int(std::max<size_t>(longest + 1, 16));
    auto table = [&](const S& head, bool constant) {
      std::vector<TatDiagram*> kind;
      for (TatDiagram* s : *screens)
        if (s != nullptr && ScreenIsStatic(s) == constant) kind.push_back(s);
      m.push_back(head + std::to_string(kind.size()) + "] = {");
      for (size_t i = 0; i < kind.size(); ++i)
        m.push_back("  &" + PadRight(kind[i]->Name + (i + 1 < kind.size() ? "," : " "), width) + "// " +
                    kind[i]->Name + "ScreenID = " + std::to_string(ScreenID(kind[i])));
      m.push_back("};");
    };
    const S code = FarArchitecture() ? "*const code far " : "*const code ";
    if (HasDynamicScreens()) table("TScreen " + code + "DScreens[", false);
    table("TCScreen " + code + "CScreens[", true);
  } else {
    m.push_back("TScreen *CurrentScreen = 0;");
  }
  m.emplace_back();
  AddObjectsDeclarations(m, false);
  // The driver's run-time routines (c_driver_runtime.h) are written here,
  // in the order of the BASIC driver body: the hit test, the drawing
  // routines below (with the coprocessor widgets' frames of the screen
  // drawing among them), the screen drawing and resource loading, the touch
  // processing, InitObjects below, the board's code and InitPNRAStack.
  AddDrawRoutines(m);
  AddInitObjectsRoutine(m);
  return module;
}

}  // namespace qb::generators::ft8xx
