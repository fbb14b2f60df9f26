// The FT8xx fixture with the C generator on its board: the same project,
// screens and widgets, and a generation context of the C language.
#pragma once

#include <memory>
#include <string>

#include "designer/generators/ft8xx/code_generator_ft800_c.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {

class TFt8xxCFixture : public TFt8xxFixture {
 public:
  // `engine`: the font library of both generators (null: the stub).
  explicit TFt8xxCFixture(const TFt8xxSpec& spec = {}, IFontEngine* engine = nullptr)
      : TFt8xxFixture(spec, engine),
        CContext(olC, Dialogs,
                 {[] { return std::string("01.02.2024 03:04:05"); }, engine != nullptr ? engine : &Fonts, {},
                  spec.CompilerFolder}),
        C(CContext) {
    C.SetScreens(&Screens);
    C.SetProjectFile(ProjectFile().string());
  }
  // The used types of the widgets added so far.
  void Fill() {
    Generator.FillUsedObjectTypes();
    C.FillUsedObjectTypes();
  }

  TGenerationContext CContext;
  ft8xx::TCodeGeneratorFT800_C C;
};

}  // namespace qb::generators::test
