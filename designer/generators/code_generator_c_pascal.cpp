/*
 * Writes the empty bodies of missing event handlers in C and Pascal, and picks the generator class
 * that fits the context's language byte. Both insertions work on a copy, so the caller's events
 * text stays unchanged.
 */
#include "designer/generators/code_generator_c_pascal.h"

namespace qb::generators {

std::unique_ptr<TStringList> TCodeGenerator_C::AddMissingHandlers(const TStringList& eventsText,
                                                                  const TStringList& names) {
  auto text = std::make_unique<TStringList>(eventsText);
  for (const std::string& name : names) text->insert(text->end(), {"", "void " + name + "() {", "", "}"});
  return text;
}

std::unique_ptr<TStringList> TCodeGenerator_P::AddMissingHandlers(const TStringList& eventsText,
                                                                  const TStringList& names) {
  auto text = std::make_unique<TStringList>(eventsText);
  const long found = FindEndDotLine(*text);
  auto at = std::ptrdiff_t(found < 0 ? 0 : found);
  for (const std::string& name : names) {
    text->insert(text->begin() + at, {"", "procedure " + name + "();", "  begin", "  end;"});
    // Moving on by the four lines just inserted keeps the names in order: with "end." at index 10,
    // the second skeleton starts at 14 and "end." ends up at 18.
    at += 4;
  }
  return text;
}

std::unique_ptr<TCodeGeneratorBase> CreateGenericCodeGenerator(TGenerationContext& context) {
  switch (context.Language()) {
    case olC:
      return std::make_unique<TCodeGenerator_C>(context);
    case olPascal:
      return std::make_unique<TCodeGenerator_P>(context);
    case olBasic:
      return std::make_unique<TCodeGenerator_B>(context);
    default:
      return nullptr;
  }
}

}  // namespace qb::generators
