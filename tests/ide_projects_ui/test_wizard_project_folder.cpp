// The New Project Wizard's folder field when a project goes into the
// user's own folder, offscreen and typed into as a user does: the field
// proposes a folder of the project's name there and follows the name,
// until the user types a folder or browses for one.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/projects/project.h"
#include "ide/projects/project_wizard.h"
#include "devkit/scratch.h"

namespace qb::test {
namespace test_wizard_project_folder {
namespace {

namespace fs = std::filesystem;
using namespace qb::ide;

struct THomeWizard {
  fs::path Home = ScratchFolder("wizhome");
  QString HomeText = QString::fromStdString(Home.string()) + "/";
  TScriptedDialogs Dialogs;
  TfrmProjectWizard Form{Dialogs};
  THomeWizard() {
    Form.CompilerFolder = std::string(QB_COMPILER_DIR) + "/";
    Form.DeviceItems = {"ATMEGA328P", "ATTINY85"};
    // What the main window does when there is no recent project.
    Form.SetDefaultFolder("", Home.string() + "/");
    Form.SetFolderOfName(Home.string() + "/");
    Form.show();
    Form.Next_Bnt->click();  // the standard project's settings page
  }
  // Replaces a field's text by typing, as a user does.
  static void Type(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
  }
  void Finish() {
    for (int i = 0; i < 3 && Form.isVisible(); ++i) Form.Next_Bnt->click();
  }
};

TEST(WizardProjectFolder, TheProposedFolderIsNamedAfterTheProjectAndFollowsTheName) {
  THomeWizard w;
  ASSERT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgDevice);
  EXPECT_EQ(w.Form.projectFolderEdit->text(), w.HomeText + "MyProject/");
  THomeWizard::Type(w.Form.projectNameEdit, "Blink");
  EXPECT_EQ(w.Form.projectFolderEdit->text(), w.HomeText + "Blink/");

  // Accepting it: the folder is made on the user's Yes and the project's
  // files go into it, none into the home folder itself.
  w.Dialogs.Answer(idYes);
  w.Finish();
  ASSERT_EQ(w.Form.result(), QDialog::Accepted);
  EXPECT_EQ(w.Form.ProjectFileName(), (w.Home / "Blink" / "Blink.qbpav").string());
  EXPECT_EQ(w.Form.MainModule(), (w.Home / "Blink" / "Blink.qbas").string());
  EXPECT_TRUE(fs::is_directory(w.Home / "Blink"));
  std::unique_ptr<TIdeProject> project = w.Form.TakeProject();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->FileName, (w.Home / "Blink" / "Blink.qbpav").string());
}

TEST(WizardProjectFolder, AFolderTheUserTypesOrBrowsesStaysWhenTheNameChanges) {
  {
    THomeWizard w;
    const QString own = w.HomeText + "work/";
    THomeWizard::Type(w.Form.projectFolderEdit, own);
    THomeWizard::Type(w.Form.projectNameEdit, "Blink");
    EXPECT_EQ(w.Form.projectFolderEdit->text(), own);
  }
  {
    THomeWizard w;
    fs::create_directories(w.Home / "picked");
    w.Form.PickFolder = [&](const QString&) { return QString::fromStdString((w.Home / "picked").string()); };
    w.Form.browse_Btn->click();
    THomeWizard::Type(w.Form.projectNameEdit, "Blink");
    EXPECT_EQ(w.Form.projectFolderEdit->text(), w.HomeText + "picked/");
  }
  {
    // A recent project's folder is proposed as it is and does not follow.
    THomeWizard w;
    w.Form.SetDefaultFolder((w.Home / "last" / "last.qbpav").string(), "/unused/");
    THomeWizard::Type(w.Form.projectNameEdit, "Blink");
    EXPECT_EQ(w.Form.projectFolderEdit->text(), w.HomeText + "last/");
  }
}

}  // namespace
}  // namespace test_wizard_project_folder
}  // namespace qb::test
