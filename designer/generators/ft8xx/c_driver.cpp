// The driver module of the FT8xx C generator: its frame, the definitions
// of the constant blocks, the global tables, the screen tables and the
// screens and objects the objects header declares, then the run-time
// routines (c_driver_runtime.h), InitObjects, the board's code and the
// start-up.
#include <algorithm>

#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/c_driver_runtime.h"
#include "designer/generators/ft8xx/code_generator_ft800_c.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;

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
  // The run-time routines in the order of the BASIC driver body (the
  // widgets' drawing routines among them), InitObjects, the board's code
  // and the start-up, which may refuse the design.
  AddCDriverRoutines(*this, m);
  m.emplace_back();
  AddInitObjectsRoutine(m);
  SetIndentLevel(0);
  AddBoardInitMcuCode(&m);
  AddExtMemGetDataCode(&m);
  AddExtMemInitCode(&m);
  if (!AddCInitPNRAStack(*this, m)) return nullptr;
  return module;
}

}  // namespace qb::generators::ft8xx
