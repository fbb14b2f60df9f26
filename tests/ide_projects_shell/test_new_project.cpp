// New Project through the wizard: the project and its main module are
// written, the project is the active one and the real qbavr builds it at
// once. The wizard is driven by its buttons inside the dialog seam.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "ide/projects/edit_project.h"
#include "ide/projects/project_wizard.h"
#include "ide/shell/project_panel/project_panel.h"
#include "ide/shell/build/messages_window.h"
#include "platform/text.h"
#include "shell_fixture.h"

namespace qb::ide {
namespace test_new_project {
namespace {

struct TWizardInput {
  QString Name, Folder, Device, Clock;
};

void DriveWizard(TfrmMain& main, const TWizardInput& in) {
  main.ExecProjectToolDialog = [in](QDialog& dialog) {
    auto* w = dynamic_cast<TfrmProjectWizard*>(&dialog);
    if (!w) return int(QDialog::Rejected);
    w->show();
    w->Next_Bnt->click();
    w->projectNameEdit->setText(in.Name);
    w->projectFolderEdit->setText(in.Folder);
    w->deviceName_CB->setCurrentIndex(w->deviceName_CB->findText(in.Device));
    w->deviceClock_Edt->setText(in.Clock);
    for (int i = 0; i < 3 && w->isVisible(); ++i) w->Next_Bnt->click();
    return w->result();
  };
}

TEST_F(ShellFixture, NewProjectFromTheWizardBuildsAtOnce) {
  TfrmMain& main = Start();
  fs::create_directories(FRoot / "blink");
  DriveWizard(main, {"blink", QString::fromStdString((FRoot / "blink").string()), "ATMEGA328P", "8"});
  main.Action("actNewProject")->trigger();
  EXPECT_TRUE(Dialogs.Shown().empty());
  TIdeProject* p = main.GetActiveProject();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->FileName, (FRoot / "blink" / "blink.qbpav").string());
  EXPECT_EQ(p->Clock, 8000000);
  ASSERT_TRUE(fs::exists(FRoot / "blink" / "blink.qbpav"));
  const std::string text = test::ReadAll(FRoot / "blink" / "blink.qbas");
  EXPECT_EQ(text.rfind("program blink\r\n", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with("\r\nend.\r\n")) << text;
  editor::TfrmEditor* page = main.GetActiveEditor();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->FileName, (FRoot / "blink" / "blink.qbas").string());

  main.Action("actBuild")->trigger();
  const TMessageList& rows = main.FBuildStatus->Messages();
  ASSERT_GT(rows.RowCount(), 0);
  EXPECT_EQ(rows.Row(rows.RowCount() - 1).Text.rfind("Finished successfully", 0), 0u)
      << rows.Row(rows.RowCount() - 1).Text;
  EXPECT_TRUE(fs::exists(FRoot / "blink" / "blink.hex"));
}

// The wizard's device list is the device box's: the device of the last
// build comes first and is taken as it stands.
TEST_F(ShellFixture, TheWizardOffersTheLastBuildsDeviceFirst) {
  TfrmMain& main = Start();
  EXPECT_FALSE(main.Action("actEditProject")->isEnabled());
  main.MRUDevices.MoveToTop("ATTINY85");
  fs::create_directories(FRoot / "second");
  QString firstDevice;
  main.ExecProjectToolDialog = [&](QDialog& dialog) {
    auto* w = dynamic_cast<TfrmProjectWizard*>(&dialog);
    if (!w) return int(QDialog::Rejected);
    w->show();
    firstDevice = w->deviceName_CB->currentText();
    w->Next_Bnt->click();
    w->projectNameEdit->setText("second");
    w->projectFolderEdit->setText(QString::fromStdString((FRoot / "second").string()));
    for (int i = 0; i < 3 && w->isVisible(); ++i) w->Next_Bnt->click();
    return w->result();
  };
  main.Action("actNewProject")->trigger();
  EXPECT_EQ(firstDevice, "ATTINY85");
  ASSERT_NE(main.GetActiveProject(), nullptr);
  EXPECT_TRUE(platform::AnsiSameText(main.GetActiveProject()->DeviceName, "ATtiny85"));
  EXPECT_EQ(main.GetActiveProject()->Clock, 10000000);
  EXPECT_TRUE(Dialogs.Shown().empty());
  EXPECT_EQ(main.Panel(TfrmMain::kProjectManagerDock)->windowTitle(), "Project Manager [1/1] - second.qbpav");
  EXPECT_TRUE(main.Action("actEditProject")->isEnabled());
  EXPECT_FALSE(main.Action("actCloseProjectGroup")->isEnabled());
  // The main module page shows the skeleton and parses without an error.
  editor::TfrmEditor* page = main.GetActiveEditor();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->SrcEditor->GetText(),
            "program second\r\n\r\n' Declarations section \r\n\r\nmain:\r\n'   Main program \r\nend.\r\n");
}

TEST_F(ShellFixture, AFailedWriteOfTheNewProjectTakesBackWhatItMade) {
  TfrmMain& main = Start();
  // A folder stands where the project file would go.
  fs::create_directories(FRoot / "w" / "blink.qbpav");
  DriveWizard(main, {"blink", QString::fromStdString((FRoot / "w").string()), "ATMEGA328P", "8"});
  main.Action("actNewProject")->trigger();
  EXPECT_EQ(main.GetActiveProject(), nullptr);
  EXPECT_EQ(Shown("Cannot create project"), 1);
  EXPECT_FALSE(fs::exists(FRoot / "w" / "blink.qbas"));
  EXPECT_TRUE(main.FOpenEditors.isEmpty());
}

}  // namespace
}  // namespace test_new_project
}  // namespace qb::ide
