// The Pascal resources unit of the FT8xx generator: the font tables of the
// font library's Pascal form and the picture arrays in Pascal, with their
// external declarations in the unit's ".inc".
#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/code_generator_ft800_pascal.h"
#include "designer/generators/gen_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators::ft8xx {

using S = std::string;

void TCodeGeneratorFT800_Pascal::AddPascalFontBlocks(TStringList& module, TStringList& declarations) {
  declarations.clear();
  // The font list was filled by this generation's resources command (the
  // library's Pascal tables); each table's last line takes the code-memory
  // qualifier.
  const S q = CodeMemoryQualifier(olPascal);
  for (const TFontEntry& entry : Fonts.Entries) {
    if (entry.Lines.empty()) continue;
    TStringList block = entry.Lines;
    block.back() = platform::TrimLeft(block.back()) + " " + q;
    module.emplace_back();
    module.insert(module.end(), block.begin(), block.end());
    declarations.push_back(block.front());
  }
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_Pascal::GenerateResources() {
  SetIndentLevel(0);
  Images.Clear();
  CollectImages(&Images);
  CollectFonts(Fonts);
  ComputeGRamLayout();
  const auto* project = TGenerationContext::Project();
  if (project == nullptr) return std::make_unique<TStringList>();
  if (project->UseBinaryResources()) return TCodeGeneratorAbstract::GenerateResources();
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  TStringList side, heads;
  m.push_back("unit " + ProjectName + "_resources;");
  AddPascalFontBlocks(m, heads);
  // A declaration is the table's or array's head with its " = (" made
  // external.
  const S external = "; " + CodeMemoryQualifier(olPascal) + " external;";
  auto declare = [&](S line) {
    if (const size_t at = line.find(" = ("); at != S::npos) line.replace(at, 4, external);
    side.push_back(std::move(line));
  };
  for (const S& line : heads) declare(line);
  ImageHeads.clear();
  AddImageSources(m);
  for (const S& line : ImageHeads) declare(line);
  m.insert(m.end(), {"", "implementation", "", "end."});
  if (!WriteSideFile(ResourcesSideFileName(), side)) return nullptr;
  return module;
}

}  // namespace qb::generators::ft8xx
