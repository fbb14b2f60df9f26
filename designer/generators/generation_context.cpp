/*
 * Resolves what a generation asks of its context. A service the IDE did not hand in falls back to
 * a built-in one, while project and board answers are read from the global active project at each
 * call, so they follow whatever is open at that moment. With no project or board these answers are
 * null, false or 1; CurrentGenerator throws instead.
 */
#include "designer/generators/generation_context.h"

#include <stdexcept>

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/font_engine.h"
#include "designer/generators/resource_builder.h"
#include "designer/generators/resources.h"
#include "platform/date_text.h"

namespace qb::generators {

TGenerationContext::TGenerationContext(uint8_t language, IGeneratorDialogs& dialogs, TGenerationServices services)
    : FLanguage(language), FDialogs(dialogs), FServices(std::move(services)) {
  // DateText calls this function without a check, so an empty one must be replaced here. A missing
  // platform date becomes an empty text.
  if (!FServices.Date) FServices.Date = [] { return platform::OutputDateTime().value_or(std::string()); };
}

IFontEngine& TGenerationContext::FontEngine() const {
  return FServices.FontEngine != nullptr ? *FServices.FontEngine : TGlyphForgeEngine::Instance();
}

// Null from a handed-in maker is passed on, not replaced by TResourceBuilder; BuildResources
// answers it with a dialog.
std::unique_ptr<IResourceBuilder> TGenerationContext::MakeResourceBuilder() const {
  return FServices.MakeResourceBuilder ? FServices.MakeResourceBuilder() : std::make_unique<TResourceBuilder>(FLanguage);
}

qb::designer::TProjectPNRA* TGenerationContext::Project() { return qb::designer::ActiveDesignerProject; }

qb::designer::TBoard* TGenerationContext::Board() {
  return qb::designer::ActiveDesignerProject != nullptr ? qb::designer::ActiveDesignerProject->Board() : nullptr;
}

bool TGenerationContext::UseBinaryResources() {
  const auto* project = Project();
  return project != nullptr && project->UseBinaryResources();
}

bool TGenerationContext::InternalController() {
  const auto* board = Board();
  return board != nullptr && board->GetControllerType() == qb::designer::_ctTIVA;
}

uint8_t TGenerationContext::TouchControllerType() {
  const auto* board = Board();
  return board != nullptr ? board->GetTPControllerType() : 1;
}

TCodeGeneratorAbstract& TGenerationContext::CurrentGenerator(const char* what) const {
  if (Generator == nullptr) throw std::logic_error(std::string(what) + " without a current generator");
  return *Generator;
}

}  // namespace qb::generators
