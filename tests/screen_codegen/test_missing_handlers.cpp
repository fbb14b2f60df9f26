// Handlers the design names and the events text does not implement: the
// generation keeps the bodies the user wrote and gives every other handler
// one empty body; a declaration ahead of "implements" is no body.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/code_generator_basic.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_generation.h"

namespace qb::generators::test {
namespace test_missing_handlers {
namespace {

size_t CountOf(const TStringList& lines, const std::string& line) {
  return size_t(std::count(lines.begin(), lines.end(), line));
}

// The design names GoClick and BackClick; the events page holds the
// declarations of both but the body of GoClick only, with the user's code
// in it (as after a second handler was given and its body never written).
TEST(MissingHandlers, AHandlerWithoutBodyGetsOneAndTheWrittenBodyStays) {
  const auto dir = qb::test::ScratchFolder("missing_handlers");
  TGenerationRig rig(dir);
  ASSERT_TRUE(BuildFixtureDesign("dynamic", rig, dir));
  ASSERT_TRUE(rig.Generate());
  TStringList page = rig.Module("generate events file");
  ASSERT_EQ(CountOf(page, "sub procedure BackClick()"), 2u) << "declared ahead and implemented";
  // The body of BackClick taken out, GoClick given a line of code.
  const auto heading = std::find(page.begin(), page.end(), "' Event Handlers");
  ASSERT_NE(heading, page.end());
  auto back = std::find(heading, page.end(), "sub procedure BackClick()");
  ASSERT_NE(back, page.end());
  page.erase(back, back + 3);  // the routine's line, its empty line, "end sub"
  auto go = std::find(heading, page.end(), "sub procedure GoClick()");
  ASSERT_NE(go, page.end());
  page.insert(go + 1, "  DrawScreen(1)");
  ASSERT_EQ(HandlerRoutineNames(page), (TStringList{"GoClick"}));
  rig.Pages.Pages.push_back({rig.F.Project.EventsFileName, qb::designer::_etEvents, page});

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(rig.Generate());
    const TStringList events = rig.Module("generate events file");
    EXPECT_EQ(HandlerRoutineNames(events), (TStringList{"GoClick", "BackClick"}));
    EXPECT_EQ(CountOf(events, "sub procedure BackClick()"), 2u);
    EXPECT_EQ(CountOf(events, "sub procedure GoClick()"), 2u);
    EXPECT_EQ(CountOf(events, "  DrawScreen(1)"), 1u);
    EXPECT_EQ(events.back(), "end.");
    // The body comes before "end.", in the handlers section.
    const auto end = std::find(events.begin(), events.end(), "end.");
    const auto body = std::find(std::find(events.begin(), events.end(), "' Event Handlers"), events.end(),
                                "sub procedure BackClick()");
    EXPECT_LT(body, end);
    rig.Pages.Pages.back().Lines = events;
  }
}

// A generation refused (a value the program cannot hold, a widget partly
// off its screen) sends no module text at all, though the driver and
// resources came before the check that refused it, and no history; the
// dialog names the widget. The same design
// mended generates every module.
TEST(RefusedGeneration, WritesNothingAndNamesTheWidget) {
  struct TCase {
    const char* Name;
    double Left, Top;
    const char* Says;
  };
  for (const TCase& c : {TCase{"beyond the word", 70000, 10, "Home.Go: Left"},
                         TCase{"partly off the screen", 300, 10, "Home.Go (Left 300, Top 10, Width 100, Height 40"},
                         TCase{"below the screen", 10, 235, "Home.Go (Left 10, Top 235"}}) {
    SCOPED_TRACE(c.Name);
    const auto dir = qb::test::ScratchFolder("refused_generation");
    TGenerationRig rig(dir);
    ASSERT_TRUE(BuildFixtureDesign("dynamic", rig, dir));
    auto& go = *rig.F.Screens[0]->Controls(1);
    ASSERT_EQ(go.Name, "Go");
    go.Left = c.Left, go.Top = c.Top;
    EXPECT_FALSE(rig.Generate());
    for (const auto& name : rig.Container.Names) EXPECT_NE(name.rfind("generate ", 0), 0u) << name << " was sent";
    EXPECT_TRUE(rig.Container.Texts.empty());
    ASSERT_FALSE(rig.Messages.empty());
    EXPECT_NE(rig.Messages.back().find("PNRA Code Generation finished with errors"), std::string::npos);
    ASSERT_EQ(rig.F.Dialogs.Shown.size(), 1u);
    EXPECT_NE(rig.F.Dialogs.Shown[0].Content.find(c.Says), std::string::npos) << rig.F.Dialogs.Shown[0].Content;
    EXPECT_NE(rig.F.Dialogs.Shown[0].Content.find("No code was generated"), std::string::npos);

    go.Left = 10, go.Top = 10;
    EXPECT_TRUE(rig.Generate());
    for (const char* module : {"generate main file", "generate driver file", "generate events file",
                               "generate objects file", "generate resource file"})
      EXPECT_FALSE(rig.Module(module).empty()) << module;
  }
}

// The bodies of an events text by language: prototypes and declarations
// ahead are none.
TEST(MissingHandlers, BodiesAreFoundByLanguage) {
  struct TCase {
    uint8_t Language;
    TStringList Text;
    TStringList Bodies;
  };
  const TCase cases[] = {
      {olBasic,
       {"module m", "sub procedure Ahead()", "implements", "sub procedure Body()", "end sub", "end."},
       {"Body"}},
      {olBasic, {"sub procedure NoImplements()", "end sub"}, {"NoImplements"}},
      {olPascal,
       {"unit m;", "procedure Ahead();", "implementation", "procedure Body();", "  begin", "  end;", "end."},
       {"Body"}},
      {olC, {"void Proto();", "void Body() {", "}", "void  Spaced () {", "}"}, {"Body", "Spaced"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Language));
    EXPECT_EQ(HandlerRoutineNames(c.Text, c.Language), c.Bodies);
  }
}

}  // namespace
}  // namespace test_missing_handlers
}  // namespace qb::generators::test
