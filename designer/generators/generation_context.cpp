#include "designer/generators/generation_context.h"

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "platform/date_text.h"

namespace qb::generators {

TGenerationContext::TGenerationContext(uint8_t language, IGeneratorDialogs& dialogs, TDateSource date)
    : FLanguage(language), FDialogs(dialogs), FDate(std::move(date)) {
  if (!FDate) FDate = [] { return platform::OutputDateTime().value_or(std::string()); };
}

qb::designer::TProjectPNRA* TGenerationContext::Project() { return qb::designer::ActiveDesignerProject; }

qb::designer::TBoard* TGenerationContext::Board() {
  return qb::designer::ActiveDesignerProject != nullptr ? qb::designer::ActiveDesignerProject->Board() : nullptr;
}

}  // namespace qb::generators
