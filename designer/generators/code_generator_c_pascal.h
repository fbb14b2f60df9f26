// The generic TFT generator in C and in Pascal. Both write the modules of
// the BASIC generator through the same assemblers and emitters, which take
// the output language from the generation context: the C set is the
// objects header p + "_objects.h", the resources header p + "_resources.h"
// and the resources, driver, events and main modules; the Pascal set is
// the same modules as units. They differ from the BASIC class only where
// the skeletons of missing handlers go.
#pragma once

#include <memory>

#include "designer/generators/code_generator_basic.h"

namespace qb::generators {

class TCodeGenerator_C : public TCodeGenerator_B {
 public:
  using TCodeGenerator_B::TCodeGenerator_B;
  // The lines blank, "void <name>() {", blank, "}" for each name, appended
  // at the end of the text in the order of the names.
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList& eventsText, const TStringList& names) override;
};

class TCodeGenerator_P : public TCodeGenerator_B {
 public:
  using TCodeGenerator_B::TCodeGenerator_B;
  // The lines blank, "procedure <name>();", "  begin", "  end;" for each
  // name, above the text's "end." line (else above its last line; at the
  // start of an empty text), in the order of the names.
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList& eventsText, const TStringList& names) override;
};

// The generic generator of the context's output language: C (1), Pascal
// (2) or BASIC (3); none for any other language byte.
std::unique_ptr<TCodeGeneratorBase> CreateGenericCodeGenerator(TGenerationContext& context);

}  // namespace qb::generators
