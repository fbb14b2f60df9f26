// The observer every editor model gets (the IDE's library manager): it sees
// "update library manager" with the active project after each generation,
// when the project's used libraries already hold what the generator needs
// and no longer hold what it dropped.
#include <gtest/gtest.h>

#include <algorithm>

#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_generation.h"

namespace qb::generators::test {
namespace test_standing_observer {
namespace {

using namespace qb::designer;

// What the observer saw of each "update library manager": the project and
// its used libraries at that moment.
struct TSeen {
  std::vector<const TObject*> Projects;
  std::vector<std::vector<std::string>> Useses;
};

class TRecordingObserver : public IObserver {
 public:
  explicit TRecordingObserver(TSeen& seen) : FSeen(seen) {}
  void Update(TCommand& command) override {
    if (!command.Matches("update library manager")) return;
    FSeen.Projects.push_back(command.GetObject());
    const auto* project = dynamic_cast<const TProjectPNRA*>(command.GetObject());
    FSeen.Useses.push_back(project ? project->Useses : std::vector<std::string>{});
  }

 private:
  TSeen& FSeen;
};

// Installs the observer maker for one test and removes it afterwards, so
// models of other tests get none.
struct TStandingObserverScope {
  explicit TStandingObserverScope(TSeen& seen) {
    TEditorModel::SetStandingObserver(
        [&seen](TEditorModel&) -> std::unique_ptr<IObserver> { return std::make_unique<TRecordingObserver>(seen); });
  }
  ~TStandingObserverScope() { TEditorModel::SetStandingObserver(nullptr); }
};

bool Has(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

TEST(ScreenStandingObserver, FollowsTheLibrariesEachGenerationAddsAndDrops) {
  TSeen seen;
  TStandingObserverScope scope(seen);
  const auto dir = qb::test::ScratchFolder("standing-observer");
  TGenerationRig rig(dir);
  TFixtureScreen& s = rig.F.AddScreen("Home");
  rig.F.AddButton(s, "B1");
  rig.F.Add<TProgressBarStandIn>(s, "Bar");
  rig.Generate();
  ASSERT_FALSE(seen.Projects.empty());
  EXPECT_EQ(seen.Projects.back(), static_cast<const TObject*>(&rig.F.Project));
  EXPECT_TRUE(Has(seen.Useses.back(), "Conversions"));
  // The generic generator's display and touch libraries come with it.
  for (const char* name : {"TFT", "TFT_Defs", "TFT_Fonts", "TFT_TouchPanel", "ADC"})
    EXPECT_TRUE(Has(seen.Useses.back(), name)) << name;

  // Without the progress bar the next generation drops "Conversions" and
  // keeps the others.
  const size_t before = seen.Projects.size();
  s.RemoveControl(s.Controls(1));
  rig.Generate();
  ASSERT_GT(seen.Projects.size(), before);
  EXPECT_FALSE(Has(seen.Useses.back(), "Conversions"));
  EXPECT_TRUE(Has(seen.Useses.back(), "TFT"));
}

TEST(ScreenStandingObserver, AModelMadeWithoutAMakerHasNoObserverOfItsOwn) {
  TSeen seen;
  { TStandingObserverScope scope(seen); }
  const auto dir = qb::test::ScratchFolder("standing-observer-none");
  TGenerationRig rig(dir);
  EXPECT_EQ(rig.Model().ObserverCount(), 0u);
  rig.F.AddScreen("Home");
  rig.Generate();
  EXPECT_TRUE(seen.Projects.empty());
}

}  // namespace
}  // namespace test_standing_observer
}  // namespace qb::generators::test
