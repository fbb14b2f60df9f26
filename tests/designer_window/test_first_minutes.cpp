// The first minutes of a new design in the IDE's main window, offscreen:
// a project of the New Project Wizard closed before its first save opens
// again with every module listed and builds; Undo takes back only the
// user's own steps, and a screen's steps stay with its project while
// another project of the group has the designer; a zoom chosen to fit the
// pane is not stored as the screen's. Dialogs are scripted.
#include <QAction>
#include <QApplication>

#include <algorithm>

#include "designer/workspace/designer_window.h"
#include "devkit/files.h"
#include "ide/projects/project_manager.h"
#include "platform/ini.h"
#include "tests/support/screen_build.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_first_minutes {
namespace {

namespace fs = std::filesystem;
using qb::designer::TProjectPNRA;

class FirstMinutesTest : public TDesignerWorkTest {
 protected:
  FirstMinutesTest() : TDesignerWorkTest("fm") {}

  void ShowDesign() {
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    ASSERT_TRUE(FMain->FCodeViewHidden);
  }
  QAction* DesignerAction(const char* name) {
    auto* window = qb::workspace::TfrmPNRAMain::Instance();
    return window ? window->Action(name) : nullptr;
  }
  // The Undo command as the Edit menu offers it while the screen has the
  // keys.
  bool UndoOffered() {
    FMain->activateWindow();
    Display().DisplayForm().ActivePage()->View().viewport()->setFocus();
    QApplication::processEvents();
    auto* main = qb::workspace::DesignerControllers().Get<qb::workspace::TMainController>(qb::workspace::dcMain);
    if (main != nullptr) main->UpdateActions();
    QAction* undo = DesignerAction("actDgrUndo");
    return undo != nullptr && undo->isEnabled();
  }
  void Undo() { qb::designer::ControlCenter().Send("undo diagram action"); }
  fs::path ProjectFile(const std::string& name) const { return FRoot / name / (name + ".qbpav"); }
  // The sources the project file lists, by file name.
  static std::vector<std::string> ListedSources(const fs::path& projectFile) {
    platform::TIniFile ini(projectFile.string());
    std::vector<std::string> files;
    for (const auto& [i, file] : ini.ReadCountedEntries("FILES", "File"))
      files.push_back(fs::path(file).filename().string());
    return files;
  }
  // qbavr on the modules and libraries the saved project file names,
  // against the display libraries' stand-ins.
  test::TScreenBuild BuildSaved(const std::string& name) {
    const fs::path file = ProjectFile(name);
    platform::TIniFile ini(file.string());
    std::vector<std::string> sources, libraries;
    for (const auto& [i, source] : ini.ReadCountedEntries("FILES", "File")) sources.push_back(source);
    for (const auto& [i, library] : ini.ReadCountedEntries("Useses", "File")) libraries.push_back(library);
    return test::BuildScreenProject(FRoot / name, "Build", ini.ReadString("DEVICE", "Name", ""), sources, libraries);
  }
};

std::vector<std::string> Modules(const std::string& name, bool types) {
  std::vector<std::string> modules = {name + "_main.qbas", name + "_events_code.qbas", name + "_driver.qbas",
                                      name + "_resources.qbas"};
  if (types) modules.push_back(name + "_types.qbas");
  modules.push_back(name + "_objects.qbas");
  return modules;
}

// Two roads to a project file that lacks modules: the wizard's project
// closed before its first save (its file lists every module the wizard
// made), and a file that lists the main module only, as the wizard once
// wrote it (the next generation lists the others again, and Save All keeps
// them). Either way the project builds.
TEST_F(FirstMinutesTest, AWizardProjectClosedUnsavedListsEveryModuleAndBuilds) {
  struct TCase {
    const char* Pattern;
    const char* Name;
    const char* Button;
    bool Types;
    bool OnlyMainListed;
  };
  const TCase cases[] = {{"Generic_Resistive_320x240", "Nos", "Button", false, false},
                         {"FT813_800x480", "Eve", "EveButton", true, false},
                         {"Generic_Resistive_320x240", "Old", "Button", false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartMainWindow();
    FMain->Timer2.stop();
    FMain->AutoSaveTimer.stop();
    NewDesignerProject(c.Name, c.Pattern);
    const std::vector<std::string> modules = Modules(c.Name, c.Types);
    EXPECT_EQ(ListedSources(ProjectFile(c.Name)), modules) << "as the wizard wrote it";
    ShowDesign();
    Drop(c.Button, 20, 20);
    Dialogs.Clear();
    for (int i = 0; i < 8; ++i) Dialogs.Answer(idNo);
    FMain->Action("actCloseProject")->trigger();
    ASSERT_EQ(FMain->FProjectManager->Group().Count(), 0);
    if (c.OnlyMainListed)
      test::WriteAll(ProjectFile(c.Name), "[DEVICE]\r\nName=ATMEGA2560\r\nClock=16000000\r\n[FILES]\r\nFile0=" +
                                              std::string(c.Name) + "_main.qbas\r\nCount=1\r\n[PNRA]\r\nFile=" +
                                              c.Name + ".pnra\r\n");

    Dialogs.Clear();
    ASSERT_EQ(FMain->OpenProject(QString::fromStdString(ProjectFile(c.Name).string())), 0);
    ASSERT_NE(Designer(), nullptr);
    if (!c.OnlyMainListed) {
      std::vector<std::string> listed;
      for (int32_t i = 0; i < Designer()->Files.Count(); ++i) listed.push_back(Designer()->Files[i].Name);
      EXPECT_EQ(listed, modules);
      const test::TScreenBuild build = BuildSaved(c.Name);
      EXPECT_TRUE(build.Compiled()) << build.Errors();
    }
    FMain->Action("actGenerateCode")->trigger();
    FMain->Action("actSaveAll")->trigger();
    std::vector<std::string> listed = ListedSources(ProjectFile(c.Name));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = modules;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << "after a generation and Save All";
    const test::TScreenBuild build = BuildSaved(c.Name);
    EXPECT_EQ(build.ExitCode, 0) << build.Errors();
    EXPECT_TRUE(build.Compiled()) << build.Errors();
    TearDown();
    Dialogs.Clear();
    SetUp();
  }
}

// A new design offers no Undo: the wizard's screen is no step of the
// user's. After a user's edits, Undo back to the start leaves the screen
// whole (its size, its layer, the start screen), a widget placed then is
// on that layer, and the saved design and the generated program draw it.
TEST_F(FirstMinutesTest, UndoTakesBackOnlyTheUsersSteps) {
  StartMainWindow();
  FMain->Timer2.stop();
  FMain->AutoSaveTimer.stop();
  NewDesignerProject("Undone", "Generic_Resistive_320x240");
  ShowDesign();
  qb::diagram::TOvDiagram& screen = Screen();
  EXPECT_FALSE(screen.UndoStack().HasNextUndo());
  EXPECT_FALSE(UndoOffered());

  Drop("Button", 20, 20);
  Drop("Box", 100, 100);
  EXPECT_TRUE(UndoOffered());
  for (int i = 0; i < 10 && screen.UndoStack().HasNextUndo(); ++i) Undo();
  EXPECT_FALSE(UndoOffered());
  EXPECT_EQ(screen.ControlCount(), 0u);
  EXPECT_EQ(screen.PageSettings.PaperWidth, 320);
  EXPECT_EQ(screen.PageSettings.PaperHeight, 240);
  ASSERT_EQ(screen.LayerCount(), 1u);
  EXPECT_TRUE(screen.LayerAt(0)->Visible);
  EXPECT_TRUE(screen.StartScreen);

  qb::diagram::TCustomDiagramBlock& ok = Drop("Button", 40, 40);
  EXPECT_EQ(ok.Layer, 0);
  EXPECT_EQ(ok.LayerName, "Layer0");
  FMain->Action("actGenerateCode")->trigger();
  FMain->Action("actSaveAll")->trigger();
  const std::string design = test::ReadAll(FRoot / "Undone" / "Undone.pnra");
  for (const char* row : {"PaperWidth = 320", "PaperHeight = 240", "StartScreen = True", "Name = 'Layer0'"})
    EXPECT_NE(design.find(row), std::string::npos) << row << "\n" << design;
  const std::string driver = test::ReadAll(FRoot / "Undone" / "Undone_driver.qbas");
  EXPECT_NE(driver.find("  DrawScreen(@Screen1)"), std::string::npos) << driver;
  for (const auto& shown : Dialogs.Shown()) EXPECT_NE(shown.Kind, "ShowError") << shown.Content.toStdString();
  const test::TScreenBuild build = BuildSaved("Undone");
  EXPECT_TRUE(build.Compiled()) << build.Errors();
}

// Another project of the group takes the designer and gives it back: the
// screen's undo steps are there again, whether its design was kept unsaved
// or saved on the way.
TEST_F(FirstMinutesTest, AScreensStepsStayWithItsProjectAcrossASwitch) {
  for (const int answer : {idNo, idYes}) {
    SCOPED_TRACE(answer == idNo ? "kept unsaved" : "saved");
    StartMainWindow();
    FMain->Timer2.stop();
    FMain->AutoSaveTimer.stop();
    NewDesignerProject("First", "Generic_Resistive_320x240");
    TProjectPNRA* first = Designer();
    ShowDesign();
    Drop("Button", 20, 20);
    Drop("Box", 100, 100);
    Dialogs.Answer(answer);  // save First?
    NewDesignerProject("Second", "Generic_Resistive_320x240");
    ShowDesign();
    Drop("Button", 50, 50);

    Dialogs.Clear();
    for (int i = 0; i < 4; ++i) Dialogs.Answer(idNo);  // Second's changes kept unsaved
    FMain->FProjectManager->SetActiveProject(first);
    ASSERT_EQ(Designer(), first);
    ShowDesign();
    ASSERT_EQ(Screen().ControlCount(), 2u);
    EXPECT_TRUE(UndoOffered());
    Undo();
    ASSERT_EQ(Screen().ControlCount(), 1u);
    EXPECT_EQ(Screen().Controls(0)->Name, "Button1");
    Undo();
    EXPECT_EQ(Screen().ControlCount(), 0u);
    EXPECT_FALSE(UndoOffered());
    EXPECT_EQ(Screen().PageSettings.PaperWidth, 320);
    TearDown();
    Dialogs.Clear();
    SetUp();
  }
}

// An 800x480 screen zoomed out to fit the pane is stored at the zoom it
// was read with; a zoom the user picks is stored as picked.
TEST_F(FirstMinutesTest, OnlyAZoomTheUserPickedIsStored) {
  StartMainWindow();
  FMain->Timer2.stop();
  FMain->AutoSaveTimer.stop();
  FMain->resize(1200, 800);
  NewDesignerProject("Wide", "FT813_800x480");
  ShowDesign();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const int fitted = Screen().Zoom();
  ASSERT_LT(fitted, 100);
  auto stored = [this] {
    FMain->Action("actSaveAll")->trigger();
    const std::string design = test::ReadAll(FRoot / "Wide" / "Wide.pnra");
    const size_t zoom = design.find("  Zoom = ");
    return zoom == std::string::npos ? 100 : std::stoi(design.substr(zoom + 9));
  };
  Drop("EveButton", 20, 20);
  EXPECT_EQ(stored(), 100);
  DesignerAction("actZoomIn")->trigger();
  EXPECT_EQ(Screen().Zoom(), fitted + 10);
  Drop("EveButton", 200, 20);
  EXPECT_EQ(stored(), fitted + 10);
}

}  // namespace
}  // namespace test_first_minutes
}  // namespace qb::ide
