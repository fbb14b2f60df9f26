// New Project with the designer's project type, offscreen: the wizard is
// driven by its buttons inside the dialog seam, a board pattern is chosen,
// and the main window gives the new project the designer with its first
// screen and generates its modules at once. Dialogs are scripted.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "designer/core/board_defs.h"
#include "designer/core/options_model.h"
#include "designer/ide/generated_editors.h"
#include "designer/workspace/designer_window.h"
#include "ide/editor/tools/insight/insight_windows.h"
#include "ide/projects/library_manager.h"
#include "ide/projects/project_manager.h"
#include "ide/projects/project_wizard.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "platform/ini.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "main_window_fixture.h"
#include "window_fixture.h"

namespace qb::ide {
namespace test_new_designer_project {
namespace {

namespace fs = std::filesystem;

class NewDesignerProjectTest : public TDesignerMainWindowTest {
 protected:
  NewDesignerProjectTest() : TDesignerMainWindowTest("nd") {}
  TfrmMain& Start() { return StartMainWindow(); }

  // Drives the wizard as a user: the project type, Next, the name, the
  // folder and the pattern, then Next up to Finish. What the settings page
  // showed is kept.
  void DriveWizard(int type, const QString& name, const QString& pattern) {
    FMain->ExecProjectToolDialog = [this, type, name, pattern](QDialog& dialog) {
      auto* w = dynamic_cast<TfrmProjectWizard*>(&dialog);
      if (!w) return int(QDialog::Rejected);
      w->show();
      Types.clear();
      for (int i = 0; i < w->projectType_LB->count(); ++i) Types << w->projectType_LB->item(i)->text();
      w->projectType_LB->setCurrentRow(type);
      TypeLabel = w->projectType_Lab->text();
      w->Next_Bnt->click();
      PatternShown = w->hardwarePattern_CB->isVisible();
      DeviceShown = w->deviceName_CB->isVisible();
      Description = w->des1_Lab->text();
      PatternDevice = w->patternDevice_Lab->isVisible() ? w->patternDevice_Lab->text() : QString();
      Patterns.clear();
      for (int i = 0; i < w->hardwarePattern_CB->count(); ++i) Patterns << w->hardwarePattern_CB->itemText(i);
      if (type == 0) w->deviceName_CB->setCurrentIndex(w->deviceName_CB->findText("ATMEGA328P"));
      w->projectNameEdit->setText(name);
      if (TypeFolder) w->projectFolderEdit->setText(QString::fromStdString((FRoot / name.toStdString()).string()));
      Folder = w->projectFolderEdit->text();
      if (!pattern.isEmpty()) w->hardwarePattern_CB->setCurrentIndex(w->hardwarePattern_CB->findText(pattern));
      if (!pattern.isEmpty() && w->patternDevice_Lab->isVisible()) PatternDevice = w->patternDevice_Lab->text();
      for (int i = 0; i < 3 && w->isVisible(); ++i) w->Next_Bnt->click();
      const int result = w->isVisible() ? int(QDialog::Rejected) : w->result();
      w->hide();
      return result;
    };
  }

  QStringList Types, Patterns;
  QString TypeLabel, Description, PatternDevice, Folder;
  bool PatternShown = false, DeviceShown = false;
  // Whether the wizard's folder field is typed into (else left as proposed).
  bool TypeFolder = true;
};

// The first line of a module that is not a comment or empty: its
// "program" or "module" line.
std::string HeadLine(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line[0] != '\'') return line;
    if (end == std::string::npos) break;
    at = text.find_first_not_of("\r\n", end);
  }
  return {};
}
std::string FileHeadLine(const std::string& file) { return HeadLine(test::ReadAll(file)); }

// The board's settings come from its pattern file; the modules are those a
// designer project of that display lists (the types module only for FT8xx
// displays), each generated at once, and the designer shows one screen.
TEST_F(NewDesignerProjectTest, TheWizardsDesignerProjectOpensInTheDesignerWithOneScreenAndItsModules) {
  struct TCase {
    const char* Pattern;
    const char* Device;
    int32_t Clock;
    bool Types;
  };
  for (const TCase& c : {TCase{"Generic_Resistive_320x240", "ATmega2560", 16000000, false},
                         TCase{"FT813_800x480", "ATmega2560", 16000000, true}}) {
    SCOPED_TRACE(c.Pattern);
    TfrmMain& main = Start();
    const QString name = QString("Demo") + (c.Types ? "Eve" : "Tft");
    fs::create_directories(FRoot / name.toStdString());
    DriveWizard(1, name, c.Pattern);
    main.Action("actNewProject")->trigger();

    // The wizard's designer branch.
    EXPECT_EQ(Types, (QStringList{"Standard project", "Panora project"}));
    EXPECT_EQ(TypeLabel, "Create project for working with TFT displays...");
    EXPECT_TRUE(PatternShown);
    EXPECT_FALSE(DeviceShown);
    EXPECT_EQ(Description, "Enter project name, project folder, select HW pattern");
    EXPECT_EQ(PatternDevice, "Device: ATmega2560, 16 MHz");
    EXPECT_TRUE(Patterns.contains(c.Pattern));
    EXPECT_FALSE(Patterns.contains("Display_Controllers"));

    const fs::path folder = FRoot / name.toStdString();
    const std::string base = (folder / name.toStdString()).string();
    auto* project = dynamic_cast<qb::designer::TProjectPNRA*>(main.GetActiveProject());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(qb::designer::ActiveDesignerProject, project);
    EXPECT_EQ(project->FileName, base + ".qbpav");
    EXPECT_TRUE(platform::AnsiSameText(project->DeviceName, c.Device)) << project->DeviceName;
    EXPECT_EQ(project->Clock, c.Clock);
    // The device's description is read, so the Library Manager lists the
    // device's libraries for the new project.
    EXPECT_TRUE(project->DeviceModelLoaded());
    EXPECT_EQ(main.FLibraryManager->Project(), project);
    EXPECT_GT(main.FLibraryManager->Model->rowCount(), 0);
    ASSERT_NE(project->Board(), nullptr);
    EXPECT_EQ(project->Board()->Name, c.Pattern);

    // The project file names the designer file and the modules.
    platform::TIniFile ini(base + ".qbpav");
    EXPECT_EQ(ini.ReadString("PNRA", "File", ""), name.toStdString() + ".pnra");
    EXPECT_EQ(ini.ReadString("PNRA", "_etMain", ""), name.toStdString() + "_main.qbas");
    EXPECT_EQ(ini.ReadString("PNRA", "_etTypes", "") != "", c.Types);
    EXPECT_TRUE(fs::exists(base + ".pnra"));

    // The designer shows one screen.
    EXPECT_TRUE(main.FCodeViewHidden);
    EXPECT_EQ(Host().FCentralStack->currentWidget(), Host().PNRAPanel);
    auto* display =
        qb::workspace::DesignerControllers().Get<qb::workspace::TDisplayController>(qb::workspace::dcDisplay);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->DisplayForm().PageCount(), 1);
    EXPECT_TRUE(main.Action("actGenerateCode")->isVisible());

    // The first generation wrote the modules (the events module into its
    // page), and said so.
    bool generated = false;
    for (const auto& row : Dialogs.Shown()) {
      EXPECT_NE(row.Instruction, "Cannot create project") << row.Content.toStdString();
      generated = generated || row.Instruction == "Code generated";
    }
    const auto& rows = main.FBuildStatus->Messages();
    ASSERT_GT(rows.RowCount(), 0);
    EXPECT_EQ(rows.Row(rows.RowCount() - 1).Text, "PNRA Code Generation succesfully finished");
    EXPECT_TRUE(generated);
    EXPECT_EQ(FileHeadLine(base + "_main.qbas"), "program " + name.toStdString() + "_main");
    EXPECT_EQ(FileHeadLine(base + "_driver.qbas"), "module " + name.toStdString() + "_driver");
    EXPECT_EQ(FileHeadLine(base + "_objects.qbas"), "module " + name.toStdString() + "_objects");
    EXPECT_EQ(FileHeadLine(base + "_resources.qbas"), "module " + name.toStdString() + "_resources");
    EXPECT_EQ(fs::exists(base + "_types.qbas"), c.Types);
    editor::TfrmEditor* events = main.FindEditorByFileName(QString::fromStdString(base + "_events_code.qbas"));
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(HeadLine(events->SrcEditor->GetText()), "module " + name.toStdString() + "_events_code");
    // The screen the designer added is declared by the generated code.
    const std::string declared = test::ReadAll(base + "_driver.qbas") + test::ReadAll(base + "_objects.qbas");
    EXPECT_NE(declared.find("Screen1"), std::string::npos);
    TearDown();
    Dialogs.Clear();
  }
}

// The start page in front shows no other page's code: the code explorer and
// the routine list are emptied. A designer project opened again brings back
// the pages it had open.
TEST_F(NewDesignerProjectTest, TheStartPageShowsNoCodeAndAReopenedProjectBringsBackItsPages) {
  TfrmMain& main = Start();
  fs::create_directories(FRoot / "Pages");
  DriveWizard(1, "Pages", "Generic_Resistive_320x240");
  main.Action("actNewProject")->trigger();
  ASSERT_NE(dynamic_cast<qb::designer::TProjectPNRA*>(main.GetActiveProject()), nullptr);
  const QString mainModule = QString::fromStdString((FRoot / "Pages" / "Pages_main.qbas").string());
  main.ShowCodeView();
  main.ActivateEditor(mainModule, true);
  ASSERT_EQ(main.GetActiveEditor(), main.FindEditorByFileName(mainModule));
  auto* explorer = main.findChild<QStackedWidget*>("CodeExplorerDock");
  ASSERT_NE(explorer, nullptr);
  QWidget* empty = explorer->widget(0);  // the empty tree marking the dock's place
  EXPECT_NE(explorer->currentWidget(), empty);
  EXPECT_EQ(main.RoutineList()->ShownNames(), QStringList{"main"});

  main.ShowStartPage();
  EXPECT_EQ(explorer->currentWidget(), empty);
  ASSERT_NE(qobject_cast<QTreeWidget*>(empty), nullptr);
  EXPECT_EQ(qobject_cast<QTreeWidget*>(empty)->topLevelItemCount(), 0);
  EXPECT_TRUE(main.RoutineList()->ShownNames().isEmpty());
  // Back on the module, its code is shown again.
  main.ActivateEditor(mainModule, true);
  EXPECT_EQ(main.RoutineList()->ShownNames(), QStringList{"main"});

  // Saved with its pages, closed, opened again.
  main.SaveAllEditors();
  ASSERT_TRUE(main.FProjectManager->SaveProject(*main.GetActiveProject()));
  TearDown();
  TfrmMain& again = Start();
  ASSERT_EQ(TDesignerHost::Of(again)->OpenDesignerProjectFile(
                QString::fromStdString((FRoot / "Pages" / "Pages.qbpav").string())),
            0);
  EXPECT_NE(again.FindEditorByFileName(mainModule), nullptr);
  EXPECT_FALSE(again.GetActiveProject()->Modified);
}

// A pattern whose file the designer cannot read keeps the wizard open with
// the reason; nothing is written and no project joins.
TEST_F(NewDesignerProjectTest, APatternThatCannotBeReadKeepsTheWizardOpen) {
  TfrmMain& main = Start();
  const fs::path userBoards = FConfig / "Board Defs";
  fs::create_directories(userBoards);
  test::WriteAll(userBoards / "Broken_Board.XML", "<BOARD><NAME>Broken_Board</NAME>");
  fs::create_directories(FRoot / "Bad");
  DriveWizard(1, "Bad", "Broken_Board");
  main.Action("actNewProject")->trigger();
  EXPECT_TRUE(Patterns.contains("Broken_Board"));
  EXPECT_EQ(main.GetActiveProject(), nullptr);
  int refused = 0;
  for (const auto& row : Dialogs.Shown()) refused += row.Instruction == "Cannot create project" ? 1 : 0;
  EXPECT_EQ(refused, 1);
  EXPECT_TRUE(fs::is_empty(FRoot / "Bad"));
}

// A second designer project, its folder left as proposed, gets a folder of
// its own name beside the first one's, which follows the name as typed; the
// first project's folder gets none of its files.
TEST_F(NewDesignerProjectTest, ASecondDesignerProjectGoesIntoAFolderOfItsOwnName) {
  TfrmMain& main = Start();
  fs::create_directories(FRoot / "First");
  DriveWizard(1, "First", "Generic_Resistive_320x240");
  main.Action("actNewProject")->trigger();
  ASSERT_NE(dynamic_cast<qb::designer::TProjectPNRA*>(main.GetActiveProject()), nullptr);
  ASSERT_FALSE(main.MRUProjects.Items().empty());
  ASSERT_EQ(main.MRUProjects.Items().front(), (FRoot / "First" / "First.qbpav").string());

  TypeFolder = false;
  Dialogs.Answer(idYes);  // save the first project
  Dialogs.Answer(idYes);  // make the folder
  DriveWizard(1, "Second", "FT813_800x480");
  main.Action("actNewProject")->trigger();
  EXPECT_EQ(Folder.toStdString(), (FRoot / "Second").string() + "/");
  auto* second = dynamic_cast<qb::designer::TProjectPNRA*>(main.GetActiveProject());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FileName, (FRoot / "Second" / "Second.qbpav").string());
  EXPECT_TRUE(fs::exists(FRoot / "Second" / "Second_main.qbas"));
  for (const auto& entry : fs::directory_iterator(FRoot / "First"))
    EXPECT_EQ(entry.path().filename().string().find("Second"), std::string::npos) << entry.path();
}

// The standard type stays as it was: device and clock, no pattern.
TEST_F(NewDesignerProjectTest, TheStandardTypeKeepsDeviceAndClock) {
  TfrmMain& main = Start();
  fs::create_directories(FRoot / "Plain");
  DriveWizard(0, "Plain", QString());
  main.Action("actNewProject")->trigger();
  EXPECT_EQ(TypeLabel, "Create plain project...");
  EXPECT_FALSE(PatternShown);
  EXPECT_TRUE(DeviceShown);
  ASSERT_NE(main.GetActiveProject(), nullptr);
  EXPECT_EQ(dynamic_cast<qb::designer::TProjectPNRA*>(main.GetActiveProject()), nullptr);
  EXPECT_FALSE(main.FCodeViewHidden);
  EXPECT_TRUE(fs::exists(FRoot / "Plain" / "Plain.qbas"));
}

}  // namespace
}  // namespace test_new_designer_project
}  // namespace qb::ide
