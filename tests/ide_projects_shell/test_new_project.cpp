// New Project through the wizard: the project and its main module are
// written, the project is the active one and the real qbavr builds it at
// once. The wizard is driven by its buttons inside the dialog seam.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "ide/projects/project_wizard.h"
#include "ide/shell/build/messages_window.h"
#include "shell_fixture.h"

namespace qb::ide {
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
}  // namespace qb::ide
