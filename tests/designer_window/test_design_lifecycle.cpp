// A design's way through the IDE as a user takes it, offscreen: the new
// project's design is on disk from the start, a design without screens
// still gets one, closing the project clears the designer of it, and the
// code view generates again only after a change of the design.
#include <QAction>
#include <QStackedWidget>

#include <algorithm>

#include "designer/workspace/designer_window.h"
#include "designer/workspace/display_controller.h"
#include "devkit/files.h"
#include "ide/common/file_names.h"
#include "ide/editor/page/editor_page.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_design_lifecycle {
namespace {

namespace fs = std::filesystem;
using qb::workspace::TDisplayController;
using qb::workspace::TfrmPNRAMain;

class DesignLifecycleTest : public TDesignerWorkTest {
 protected:
  DesignLifecycleTest() : TDesignerWorkTest("dl") {}

  void Start() {
    StartMainWindow();
    FMain->Timer2.stop();
    FMain->AutoSaveTimer.stop();
  }
  void ShowDesign() {
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    ASSERT_TRUE(FMain->FCodeViewHidden);
  }
  int ScreenCount() {
    TDisplayController* display = TDisplayController::Registered();
    return display != nullptr ? display->DisplayForm().PageCount() : 0;
  }
  // How many generations said that they generated the code.
  int Generations() {
    int n = 0;
    for (const auto& shown : Dialogs.Shown()) n += shown.Instruction == "Code generated" ? 1 : 0;
    return n;
  }
  bool AnyPageModified() {
    for (const auto& e : FMain->FOpenEditors)
      if (e.Page->IsModified()) return true;
    return false;
  }
  QAction* DesignerAction(const char* name) {
    TfrmPNRAMain* w = TfrmPNRAMain::Instance();
    return w != nullptr ? w->Action(name) : nullptr;
  }
};

// The wizard's first screen is in the designer file at once: the project
// closed unsaved with No opens again with it.
TEST_F(DesignLifecycleTest, TheNewDesignOnDiskHoldsItsFirstScreen) {
  Start();
  NewDesignerProject("First", "Generic_Resistive_320x240");
  const fs::path design = FRoot / "First" / "First.pnra";
  const std::string text = test::ReadAll(design);
  EXPECT_NE(text.find("object Screen1: TOvDiagram"), std::string::npos) << text;
  EXPECT_NE(text.find("ScreenCount=1"), std::string::npos);
  EXPECT_FALSE(Designer()->DesignUnsaved);

  Dialogs.Clear();
  for (int i = 0; i < 8; ++i) Dialogs.Answer(idNo);
  FMain->Action("actCloseProject")->trigger();
  ASSERT_EQ(FMain->GetActiveProject(), nullptr);
  ASSERT_EQ(Host().OpenDesignerProjectFile(QString::fromStdString((FRoot / "First" / "First.qbpav").string())), 0);
  EXPECT_EQ(ScreenCount(), 1);
  ASSERT_NE(DesignerAction("actAddScreen"), nullptr);
  EXPECT_TRUE(DesignerAction("actAddScreen")->isEnabled());
}

// A design whose file holds no screen (the wizard's, before; a file cut
// by hand) offers Add Screen, which gives it one; then it generates.
TEST_F(DesignLifecycleTest, ADesignWithoutScreensLetsAddScreenMakeOne) {
  Start();
  const QString project = GenericBoardProject();
  const fs::path design = FRoot / "Demo" / "Demo.pnra";
  std::string text = test::ReadAll(design);
  const size_t info = text.find("PROJECT_INFO_START");
  ASSERT_NE(info, std::string::npos);
  test::WriteAll(design, "ScreenCount=0\r\nActiveScreen=\r\n\r\n" + text.substr(info));
  ASSERT_EQ(Host().OpenDesignerProjectFile(project), 0);
  ShowDesign();
  ASSERT_EQ(ScreenCount(), 0);
  QAction* add = DesignerAction("actAddScreen");
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(add->isEnabled());
  add->trigger();
  EXPECT_EQ(ScreenCount(), 1);
  EXPECT_TRUE(DesignerAction("actDeleteScreen")->isEnabled());
  Dialogs.Clear();
  FMain->Action("actGenerateCode")->trigger();
  for (const auto& shown : Dialogs.Shown()) EXPECT_NE(shown.Kind, "ShowError") << shown.Content.toStdString();
  EXPECT_TRUE(fs::exists(FRoot / "Demo" / "Demo_driver.qbas"));
}

// Close Project, No to every question: the designer shows nothing of the
// project, offers no undo of it, and Exit has nothing left to ask.
TEST_F(DesignLifecycleTest, ClosingTheProjectClearsTheDesigner) {
  Start();
  NewDesignerProject("Gone", "Generic_Resistive_320x240");
  ShowDesign();
  Drop("Button", 20, 20);
  SetAction("OnPress", "GonePress");
  ASSERT_TRUE(Designer()->DesignUnsaved);

  Dialogs.Clear();
  for (int i = 0; i < 8; ++i) Dialogs.Answer(idNo);
  FMain->Action("actCloseProject")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(FMain->GetActiveProject(), nullptr);
  EXPECT_EQ(qb::designer::ActiveDesignerProject, nullptr);
  EXPECT_EQ(ScreenCount(), 0);
  EXPECT_FALSE(FMain->FCodeViewHidden);
  if (QAction* undo = DesignerAction("actDgrUndo")) {
    EXPECT_FALSE(undo->isEnabled());
  }
  EXPECT_FALSE(FMain->Action("actShowDesign")->isEnabled());
  for (const auto& e : FMain->FOpenEditors)
    EXPECT_FALSE(e.Page->IsModified()) << e.Page->FileName;
  // Exit: nothing to ask (a question would take the Cancel and keep the
  // window).
  Dialogs.Clear();
  Dialogs.Answer(idCancel);
  EXPECT_TRUE(FMain->close());
  EXPECT_EQ(Dialogs.PendingAnswers(), 1u);
  for (const auto& shown : Dialogs.Shown()) ADD_FAILURE() << shown.Instruction.toStdString();
  EXPECT_EQ(test::ReadAll(FRoot / "Gone" / "Gone_events_code.qbas").find("GonePress"), std::string::npos);
}

// Ctrl+Alt+G and Save All, then F12 twice: nothing is generated again and
// the modules stay saved; a change of the design generates at the next F12.
TEST_F(DesignLifecycleTest, TheCodeViewGeneratesOnlyAfterAChangeOfTheDesign) {
  Start();
  NewDesignerProject("Once", "Generic_Resistive_320x240");
  ShowDesign();
  Drop("Button", 20, 20);
  FMain->Action("actGenerateCode")->trigger();
  FMain->Action("actSaveAll")->trigger();
  ASSERT_FALSE(AnyPageModified());
  const int generations = Generations();
  for (int i = 0; i < 2; ++i) {
    FMain->Action("actShowDesign")->trigger();  // to the code
    EXPECT_FALSE(FMain->FCodeViewHidden);
    EXPECT_EQ(Generations(), generations);
    EXPECT_FALSE(AnyPageModified());
    FMain->Action("actShowDesign")->trigger();  // to the design
  }
  Drop("Button", 120, 20);
  FMain->Action("actShowDesign")->trigger();
  EXPECT_EQ(Generations(), generations + 1);
}

// A designer project in a folder whose name is not UTF-8: opened by its
// project file and by its design, changed, saved, closed and opened again,
// it keeps the change.
TEST_F(DesignLifecycleTest, ADesignerProjectInAFolderWhoseNameIsNotUtf8) {
  Start();
  GenericBoardProject();
  const fs::path folder = FRoot / "pr\xE9";
  fs::create_directories(folder);
  for (const char* file : {"Demo.qbpav", "Demo.pnra"}) fs::copy_file(FRoot / "Demo" / file, folder / file);
  const QString project = QPath((folder / "Demo.qbpav").string());
  ASSERT_EQ(Host().OpenDesignerProjectFile(project), 0);
  ASSERT_NE(Designer(), nullptr);
  EXPECT_EQ(Designer()->FileName, (folder / "Demo.qbpav").string());
  ASSERT_EQ(ScreenCount(), 1) << "the design is read";
  ShowDesign();
  const std::string name = Drop("Button", 20, 20).Name;
  FMain->Action("actGenerateCode")->trigger();
  FMain->Action("actSaveAll")->trigger();
  EXPECT_NE(test::ReadAll(folder / "Demo.pnra").find("object " + name + ": TDgrButton"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder / "Demo_events_code.qbas"));
  for (const auto& e : FMain->FOpenEditors) EXPECT_FALSE(e.Page->IsModified()) << e.Page->FileName;

  Dialogs.Clear();
  for (int i = 0; i < 8; ++i) Dialogs.Answer(idNo);
  FMain->Action("actCloseProject")->trigger();
  ASSERT_EQ(FMain->GetActiveProject(), nullptr);
  // Opened again by its design, it shows the widget.
  ASSERT_EQ(Host().OpenDesignerProjectFile(QPath((folder / "Demo.pnra").string())), 0);
  ASSERT_NE(Designer(), nullptr);
  EXPECT_EQ(Designer()->FileName, (folder / "Demo.qbpav").string());
  ASSERT_EQ(ScreenCount(), 1);
  ShowDesign();
  bool found = false;
  for (size_t i = 0; i < Screen().ControlCount(); ++i) found = found || Screen().Controls(i)->Name == name;
  EXPECT_TRUE(found) << name;
  // The events page the generation made comes back with the project.
  bool events = false;
  for (const auto& e : FMain->FOpenEditors) events = events || e.Page->FileName == (folder / "Demo_events_code.qbas").string();
  EXPECT_TRUE(events);
  for (const auto& shown : Dialogs.Shown()) EXPECT_NE(shown.Kind, "ShowError") << shown.Content.toStdString();
}

// A new project comes up in the designer: the box that says the code was
// generated shows over the design, and the designer stays after it.
TEST_F(DesignLifecycleTest, TheNewProjectOpensInTheDesigner) {
  Start();
  Dialogs.RunEventLoop = true;
  std::vector<bool> designerShown;
  Dialogs.WhileWaiting = [this, &designerShown] { designerShown.push_back(FMain->FCodeViewHidden); };
  NewDesignerProject("Fresh", "Generic_Resistive_320x240");
  Dialogs.WhileWaiting = nullptr;
  std::vector<std::string> waited;  // the dialogs that waited, in order
  for (const auto& shown : Dialogs.Shown())
    if (shown.Kind == "ShowInfo" || shown.Kind == "ShowError" || shown.Kind == "Ask")
      waited.push_back(shown.Instruction.toStdString());
  ASSERT_EQ(waited.size(), designerShown.size());
  const auto box = std::find(waited.begin(), waited.end(), "Code generated");
  ASSERT_NE(box, waited.end());
  EXPECT_TRUE(designerShown[size_t(box - waited.begin())]) << "the box shows over the code";
  EXPECT_TRUE(FMain->FCodeViewHidden);
  EXPECT_EQ(Host().FCentralStack->currentWidget(), Host().PNRAPanel);
}

}  // namespace
}  // namespace test_design_lifecycle
}  // namespace qb::ide
