// The project manager's door for designer projects: the caller's project
// object is loaded and joins the group, or is refused with the error.
#include <gtest/gtest.h>

#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/projects/project_manager.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::test {
namespace test_designer_project_seam {
namespace {

namespace fs = std::filesystem;
using namespace qb::ide;

// Stands for the designer's project type: it counts its loads.
class TCountingProject : public TIdeProject {
 public:
  bool LoadFromFile(std::string_view name) override {
    ++Loads;
    return TIdeProject::LoadFromFile(name);
  }
  int Loads = 0;
};

TEST(DesignerProjectSeam, TheGivenProjectIsLoadedAndJoinsTheGroup) {
  fs::path root = ScratchFolder("designer_seam");
  WriteAll(root / "d.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n");
  TScriptedDialogs dialogs;
  TRecordingOpener opener;
  TLauncher launcher(dialogs, opener);
  TfrmProjectManager manager(dialogs, dialogs, launcher);
  manager.Group().CompilerFolder = std::string(QB_COMPILER_DIR) + "/";

  auto given = std::make_unique<TCountingProject>();
  given->NewProject = true;
  given->SetModified(true);
  TCountingProject* raw = given.get();
  TIdeProject* p = manager.OpenDesignerProject((root / "d.qbpav").string(), true, std::move(given));
  ASSERT_EQ(p, raw);
  EXPECT_EQ(raw->Loads, 1);
  EXPECT_FALSE(p->NewProject);
  EXPECT_EQ(p->CompilerFolder, std::string(QB_COMPILER_DIR) + "/");
  EXPECT_EQ(manager.GetActiveProject(), p);
  EXPECT_EQ(manager.Group().Count(), 1);
  EXPECT_TRUE(manager.FindProjectNode(p).isValid());

  // A file that does not load: the error, nothing joins.
  TIdeProject* none =
      manager.OpenDesignerProject((root / "missing.qbpav").string(), true, std::make_unique<TCountingProject>());
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(manager.Group().Count(), 1);
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Instruction, "Error opening project");
}

}  // namespace
}  // namespace test_designer_project_seam
}  // namespace qb::test
