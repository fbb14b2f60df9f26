// "No" to saving a changed design when New Project takes the designer, in
// the IDE's main window offscreen: the project stays open with its edits,
// unsaved, in its design and its events page alike; nothing is written
// until Save All, which writes both, also while the other project is the
// active one. Dialogs are scripted.
#include <QAction>

#include <map>

#include "designer/workspace/display_controller.h"
#include "devkit/files.h"
#include "ide/editor/page/editor_page.h"
#include "ide/projects/project_manager.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_unsaved_design_kept {
namespace {

namespace fs = std::filesystem;
using qb::designer::TProjectPNRA;

// The files of `now` that differ from `then` (added, changed or gone).
std::vector<fs::path> Changed(const std::map<fs::path, std::string>& then,
                              const std::map<fs::path, std::string>& now) {
  std::vector<fs::path> changed;
  for (const auto& [path, bytes] : now)
    if (auto it = then.find(path); it == then.end() || it->second != bytes) changed.push_back(path);
  for (const auto& [path, bytes] : then)
    if (!now.count(path)) changed.push_back(path);
  return changed;
}

class UnsavedDesignKeptTest : public TDesignerWorkTest {
 protected:
  UnsavedDesignKeptTest() : TDesignerWorkTest("uk") {}

  void ShowDesign() {
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> names;
    for (size_t i = 0; i < Screen().ControlCount(); ++i) names.push_back(Screen().Controls(i)->Name);
    return names;
  }
};

TEST_F(UnsavedDesignKeptTest, NoAtNewProjectKeepsTheEditsUntilSaveAllWritesThem) {
  StartMainWindow();
  FMain->Timer2.stop();
  FMain->AutoSaveTimer.stop();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  TProjectPNRA* tft = Designer();
  ShowDesign();
  Drop("Button", 20, 20);
  SetAction("OnPress", "NextPress");
  FMain->Timer2Timer();
  FMain->Action("actSaveAll")->trigger();
  ASSERT_FALSE(tft->Modified);
  const fs::path a = FRoot / "TftA";
  const std::string savedDesign = test::ReadAll(a / "TftA.pnra");
  const std::string savedEvents = test::ReadAll(a / "TftA_events_code.qbas");

  // Edits of the design and of the code, unsaved.
  ShowDesign();
  Drop("ProgressBar", 20, 120);
  ShowDesign();
  Drop("Button", 120, 20);
  SetAction("OnPress", "HomePress");
  editor::TfrmEditor* events = FMain->FindEditorByFileName(QString::fromStdString((a / "TftA_events_code.qbas").string()));
  ASSERT_NE(events, nullptr);
  ASSERT_NE(events->SrcEditor->GetText().find("HomePress"), std::string::npos);
  ASSERT_TRUE(tft->DesignUnsaved);
  const auto before = FilesBelow(a);
  EXPECT_EQ(before.at(a / "TftA.pnra"), savedDesign);
  EXPECT_EQ(before.at(a / "TftA_events_code.qbas"), savedEvents);

  // New Project, and No to saving TftA.
  Dialogs.Clear();
  Dialogs.Answer(idNo);
  NewDesignerProject("FtB", "FT813_800x480");
  int asked = 0;
  for (const auto& d : Dialogs.Shown())
    asked += d.Content == "Do you want to save changes to project \"TftA.qbpav\"?" ? 1 : 0;
  EXPECT_EQ(asked, 1);
  TProjectGroup& g = FMain->FProjectManager->Group();
  ASSERT_EQ(g.Count(), 2);
  EXPECT_EQ(g.At(0), tft);
  EXPECT_EQ(Changed(before, FilesBelow(a)), std::vector<fs::path>{}) << "No writes nothing";
  EXPECT_TRUE(tft->Modified);
  EXPECT_TRUE(tft->DesignUnsaved);
  EXPECT_TRUE(events->IsModified());
  EXPECT_NE(events->SrcEditor->GetText().find("HomePress"), std::string::npos);

  // Save All, with FtB the active project, writes TftA's design and code
  // as they were left: both name HomePress.
  FMain->Timer2Timer();
  FMain->Action("actSaveAll")->trigger();
  const std::string design = test::ReadAll(a / "TftA.pnra");
  for (const char* part : {"object ProgressBar1", "object Button2", "HomePress", "NextPress"})
    EXPECT_NE(design.find(part), std::string::npos) << part << "\n" << design;
  EXPECT_NE(test::ReadAll(a / "TftA_events_code.qbas").find("sub procedure HomePress()"), std::string::npos);
  EXPECT_FALSE(tft->Modified);
  EXPECT_FALSE(tft->DesignUnsaved);
  EXPECT_FALSE(events->IsModified());

  // TftA shows the design it was left with, saved: nothing to ask.
  Dialogs.Clear();
  Dialogs.Answer(idNo);
  FMain->FProjectManager->SetActiveProject(tft);
  ASSERT_EQ(Designer(), tft);
  const std::vector<std::string> shown = Shown();
  for (const char* name : {"Button1", "ProgressBar1", "Button2"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
  EXPECT_FALSE(tft->Modified);
}

// Switching back before any save shows the kept edits, still unsaved, and
// the next Save All writes them.
TEST_F(UnsavedDesignKeptTest, AKeptDesignComesBackUnsaved) {
  StartMainWindow();
  FMain->Timer2.stop();
  FMain->AutoSaveTimer.stop();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  TProjectPNRA* tft = Designer();
  ShowDesign();
  Drop("Button", 20, 20);
  FMain->Action("actSaveAll")->trigger();
  const fs::path a = FRoot / "TftA";
  ShowDesign();
  Drop("ProgressBar", 20, 120);
  const auto before = FilesBelow(a);

  Dialogs.Answer(idNo);
  NewDesignerProject("FtB", "FT813_800x480");
  Dialogs.Clear();
  for (int i = 0; i < 2; ++i) Dialogs.Answer(idNo);  // FtB's own changes, if asked
  FMain->FProjectManager->SetActiveProject(tft);
  ASSERT_EQ(Designer(), tft);
  const std::vector<std::string> shown = Shown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "ProgressBar1"), shown.end());
  EXPECT_TRUE(tft->Modified);
  EXPECT_TRUE(tft->DesignUnsaved);
  EXPECT_EQ(Changed(before, FilesBelow(a)), std::vector<fs::path>{});
  FMain->Timer2Timer();
  ASSERT_TRUE(FMain->Action("actSaveAll")->isEnabled());
  FMain->Action("actSaveAll")->trigger();
  EXPECT_NE(test::ReadAll(a / "TftA.pnra").find("object ProgressBar1"), std::string::npos);
  EXPECT_FALSE(tft->DesignUnsaved);
}

}  // namespace
}  // namespace test_unsaved_design_kept
}  // namespace qb::ide
