// The resources module and the resources header of the FT8xx C generator:
// the font tables and picture arrays of the project in code memory, and
// their declarations for the modules that read them.
#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/code_generator_ft800_c.h"
#include "designer/generators/gen_utils.h"
#include "platform/text.h"

namespace qb::generators::ft8xx {

using S = std::string;

std::unique_ptr<TStringList> TCodeGeneratorFT800_C::GenerateResources() {
  ImageHeads.clear();
  CollectFonts(Fonts);
  Images.Clear();
  CollectImages(&Images);
  ComputeGRamLayout();
  const auto* project = TGenerationContext::Project();
  if (project == nullptr) return std::make_unique<TStringList>();
  if (project->UseBinaryResources()) return TCodeGeneratorAbstract::GenerateResources();
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  // The font tables as the font library wrote them in C, their first line
  // put into code memory; the last line stays as it is.
  for (const TFontEntry& entry : Fonts.Entries) {
    if (entry.Lines.empty()) continue;
    const S head = CFontTableHead(entry.Lines.front());
    ImageHeads.push_back(head);
    m.push_back(head);
    m.insert(m.end(), entry.Lines.begin() + 1, entry.Lines.end());
  }
  AddImageSources(m);
  return module;
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_C::GenerateResourcesHeader() {
  const auto* project = TGenerationContext::Project();
  if (project != nullptr && project->UseBinaryResources()) return TCodeGeneratorAbstract::GenerateResourcesHeader();
  auto header = std::make_unique<TStringList>();
  TStringList& h = *header;
  const S guard = platform::UpperCase(ProjectName + "_resources");
  h.insert(h.end(), {"#ifndef " + guard, "#define " + guard, ""});
  for (S& line : ImageHeads) {
    line = CHeaderDeclaration(line);
    h.push_back(line);
  }
  h.insert(h.end(), {"", "#endif"});
  return header;
}

}  // namespace qb::generators::ft8xx
