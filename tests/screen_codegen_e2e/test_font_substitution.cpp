// A font family that is not installed: the generation draws it in the
// family fontconfig puts in its place (asked of fc-match here) and says
// which replaced which, once per generation; the Windows names' usual
// twins go without a word.
#include <gtest/gtest.h>

#include "designer/diagram/capabilities.h"
#include "designer/generators/font_engine.h"
#include "platform/text.h"
#include "devkit/files.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"
#include "devkit/screen_generation.h"

namespace qb::generators::test {
namespace test_font_substitution {
namespace {

TEST(FontSubstitution, AMissingFamilyIsNamedWithItsStandInOncePerGeneration) {
  const std::string standIn =
      platform::Trim(qb::test::RunTool({"fc-match", "-f", "%{family[0]}", "Zqbrok Sans"}).Output);
  ASSERT_FALSE(standIn.empty());
  const auto dir = qb::test::ScratchFolder("font_substitution");
  TGenerationRig rig(dir, {}, &TGlyphForgeEngine::Instance());
  ASSERT_TRUE(BuildFixtureDesign("dynamic", rig, dir));
  auto* title = qb::diagram::query<qb::diagram::IOvTextProperty>(rig.F.Screens[0]->Controls(2));
  auto* go = qb::diagram::query<qb::diagram::IOvTextProperty>(rig.F.Screens[0]->Controls(1));
  auto* back = qb::diagram::query<qb::diagram::IOvTextProperty>(rig.F.Screens[1]->Controls(0));
  ASSERT_TRUE(title && go && back);
  title->SetFontName("Zqbrok Sans");
  back->SetFontName("Zqbrok Sans");
  back->SetFontSize(14);
  go->SetFontName("Tahoma");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    rig.F.Dialogs.Shown.clear();
    EXPECT_TRUE(rig.Generate());
    std::vector<std::string> said;
    for (const auto& shown : rig.F.Dialogs.Shown) {
      EXPECT_EQ(shown.Kind, "ShowMessage") << shown.Instruction << ": " << shown.Content;
      said.push_back(shown.Content);
    }
    ASSERT_EQ(said.size(), 1u) << "one word for the two sizes of the family, none for Tahoma";
    EXPECT_NE(said[0].find("\"Zqbrok Sans\""), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("\"" + standIn + "\""), std::string::npos) << said[0];
  }
}

}  // namespace
}  // namespace test_font_substitution
}  // namespace qb::generators::test
