// The New Project Wizard on its own, offscreen: the order of the settings
// checks with their messages, the clock, the folder question and the
// project that Finish creates. Dialogs are scripted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/projects/project.h"
#include "ide/projects/project_wizard.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::test {
namespace test_project_wizard {
namespace {

namespace fs = std::filesystem;
using namespace qb::ide;

TEST(ProjectWizard, NameChecksComeInTheirOrder) {
  const std::string blank = "Project name can not be left blank. Please enter valid project name to continue.";
  const std::string space =
      "Project name can not contain only space as project name. Please enter valid project name to continue.";
  const std::string dot = "Invalid project name. Please enter valid project name to continue.";
  const std::string twoSpaces =
      "Project name can not contain more then one space in a row. Please enter valid project name to continue.";
  const std::string illegal =
      "File name can not contain elegal characters such as \"'\\', '/', ':', '*', '?', '\"', '<', '>', '|', '-', ' '\"";
  const std::pair<std::string, std::string> cases[] = {
      {"", blank},         {" ", space},      {".", dot},          {"a  b", twoSpaces}, {"1abc", illegal},
      {"a b", illegal},    {"a-b", illegal},  {"a\"b", illegal},   {"x/y", illegal},    {"blink", ""},
      {"My_Project2", ""},
  };
  for (const auto& [name, message] : cases) EXPECT_EQ(ProjectNameError(name), message) << "[" << name << "]";
}

TEST(ProjectWizard, ClockTextIsMegahertz) {
  const std::pair<const char*, int32_t> cases[] = {{"8", 8000000}, {"10.000000", 10000000}, {"7.3728", 7372800},
                                                   {"0.032768", 32768}};
  for (const auto& [text, hz] : cases) {
    int32_t got = -1;
    EXPECT_TRUE(ClockTextToHz(text, got)) << text;
    EXPECT_EQ(got, hz) << text;
  }
  int32_t got = 0;
  for (const char* bad : {"", "abc", "8x", "-1"}) EXPECT_FALSE(ClockTextToHz(bad, got)) << bad;
}

struct TWizard {
  fs::path Root = ScratchFolder("wizard");
  TScriptedDialogs Dialogs;
  TfrmProjectWizard Form{Dialogs};
  TWizard() {
    Form.CompilerFolder = std::string(QB_COMPILER_DIR) + "/";
    Form.DeviceItems = {"ATMEGA328P", "-------------", "ATTINY85"};
    fs::create_directories(Root / "ide");
    Form.SetDefaultFolder("", Root.string() + "/");
    Form.show();
  }
  // To the settings page with these settings, then Next.
  void Settings(const QString& name, const QString& folder, int device, const QString& clock) {
    Form.ProjectWizard_Pager->setCurrentIndex(0);
    Form.Next_Bnt->click();
    ASSERT_EQ(Form.ProjectWizard_Pager->currentWidget(), Form.pgDevice);
    Form.projectNameEdit->setText(name);
    Form.projectFolderEdit->setText(folder);
    Form.deviceName_CB->setCurrentIndex(device);
    Form.deviceClock_Edt->setText(clock);
    Form.Next_Bnt->click();
  }
  QString LastError() const {
    for (auto it = Dialogs.Shown().rbegin(); it != Dialogs.Shown().rend(); ++it)
      if (it->Kind == "ShowError") return it->Instruction;
    return {};
  }
};

TEST(ProjectWizard, SettingsAreCheckedBeforeAnythingIsCreated) {
  TWizard w;
  const QString root = QString::fromStdString(w.Root.string());
  // Without recent projects the folder starts at the user's folder, never
  // in the program's examples folder (a new project is never written
  // beside the program); a recent project's folder wins.
  EXPECT_EQ(w.Form.projectFolderEdit->text(), root + "/");
  w.Form.SetDefaultFolder("/work/last/last.qbpav", "/unused/");
  EXPECT_EQ(w.Form.projectFolderEdit->text(), "/work/last/");
  EXPECT_EQ(w.Form.deviceClock_Edt->text(), "10.000000");
  EXPECT_EQ(w.Form.projectNameEdit->text(), "MyProject");

  w.Settings("1abc", root, 0, "8");
  EXPECT_TRUE(w.LastError().startsWith("File name can not contain elegal characters"));
  EXPECT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgDevice);
  w.Settings("a  b", root, 0, "8");
  EXPECT_TRUE(w.LastError().startsWith("Project name can not contain more then one space"));
  w.Settings("blink", root, 1, "8");
  EXPECT_EQ(w.LastError(), "You must select device");
  w.Settings("blink", root, 0, "");
  EXPECT_EQ(w.LastError(), "Device clock must not be left empty. Plese enter a device clock");
  w.Settings("blink", "", 0, "8");
  EXPECT_EQ(w.LastError(), "Project directory path cannot be empty. Please select directory for your project.");
  // A missing folder: No keeps the wizard there and makes nothing.
  w.Dialogs.Answer(idNo);
  w.Settings("blink", root + "/made", 0, "8");
  EXPECT_FALSE(fs::exists(w.Root / "made"));
  EXPECT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgDevice);
  // An existing project file: the override question; No refuses.
  test::WriteAll(w.Root / "old.qbpav", "[DEVICE]\r\nName=ATmega328P\r\n");
  w.Dialogs.Answer(idNo);
  w.Settings("old", root, 0, "8");
  EXPECT_EQ(w.Dialogs.Shown().back().Instruction, "Project override");
  EXPECT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgDevice);
  EXPECT_EQ(w.Form.TakeProject(), nullptr);

  // Yes creates the folder; the device check still runs after it.
  w.Dialogs.Answer(idYes);
  w.Settings("blink", root + "/made/deep", 1, "8");
  EXPECT_TRUE(fs::is_directory(w.Root / "made" / "deep"));
  EXPECT_EQ(w.LastError(), "You must select device");
  EXPECT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgDevice);
}

// Next clicked (it takes the focus) and then Enter: the wizard goes on,
// page after page, through the folder question too; it is never cancelled.
TEST(ProjectWizard, EnterAfterNextGoesOn) {
  TWizard w;
  const QString root = QString::fromStdString(w.Root.string());
  auto enter = [&] {
    ASSERT_NE(w.Form.focusWidget(), nullptr);
    QTest::keyClick(w.Form.focusWidget(), Qt::Key_Return);
  };
  w.Form.Next_Bnt->setFocus();
  w.Form.Next_Bnt->click();
  ASSERT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgDevice);
  w.Form.projectNameEdit->setText("blink");
  w.Form.projectFolderEdit->setText(root + "/fresh");
  w.Form.Next_Bnt->setFocus();
  w.Dialogs.Answer(idYes);
  w.Form.Next_Bnt->click();
  EXPECT_EQ(w.Form.ProjectWizard_Pager->currentIndex(), 2);
  enter();
  EXPECT_EQ(w.Form.ProjectWizard_Pager->currentIndex(), 3);
  EXPECT_TRUE(w.Form.isVisible());
}

TEST(ProjectWizard, FinishCreatesTheProjectRecord) {
  TWizard w;
  const QString folder = QString::fromStdString((w.Root / "p").string());
  fs::create_directories(w.Root / "p");
  test::WriteAll(w.Root / "lib" / "extra.qbas", "module extra\r\nend.\r\n");
  w.Settings("blink", folder, 2, "8");
  ASSERT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgProjectFiles);
  // Several names in quotes, as the file dialog gives them, are one entry
  // each.
  w.Form.FileName_edt->setText("\"" + QString::fromStdString((w.Root / "lib" / "extra.qbas").string()) + "\" \"\"");
  w.Form.addFile_Btn->click();
  EXPECT_EQ(w.Form.files_ListView->count(), 1);
  // A name holding a backslash is no name a project file can hold: said
  // so, and not listed.
  w.Form.FileName_edt->setText(QString::fromStdString((w.Root / "lib\\extra.qbas").string()));
  w.Form.addFile_Btn->click();
  EXPECT_EQ(w.Form.files_ListView->count(), 1);
  EXPECT_EQ(w.LastError(), "File not added");
  w.Form.Next_Bnt->click();
  EXPECT_EQ(w.Form.Next_Bnt->text(), "&Finish");
  w.Form.Next_Bnt->click();
  EXPECT_EQ(w.Form.result(), QDialog::Accepted);
  std::unique_ptr<TIdeProject> p = w.Form.TakeProject();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->FileName, (w.Root / "p" / "blink.qbpav").string());
  EXPECT_EQ(p->DeviceName, "ATTINY85");
  EXPECT_EQ(p->Clock, 8000000);
  ASSERT_EQ(p->Files.Count(), 2);
  EXPECT_EQ(p->Files[0].FullName(), (w.Root / "p" / "blink.qbas").string());
  EXPECT_EQ(p->Files[0].Flags, 1);  // new: not on disk yet
  EXPECT_EQ(p->Files[1].FullName(), (w.Root / "lib" / "extra.qbas").string());
  EXPECT_TRUE(p->NewProject);
  // Nothing was written.
  EXPECT_FALSE(fs::exists(w.Root / "p" / "blink.qbpav"));
  EXPECT_FALSE(fs::exists(w.Root / "p" / "blink.qbas"));
}

// Clicking Next leaves the focus on it, so Enter goes on to the next page
// and finally finishes (it cancelled the wizard once the disabled Next had
// handed the focus to Cancel).
TEST(ProjectWizard, EnterAfterAClickedNextGoesOn) {
  TWizard w;
  w.Form.activateWindow();
  QApplication::setActiveWindow(&w.Form);
  const QString folder = QString::fromStdString((w.Root / "p").string());
  fs::create_directories(w.Root / "p");
  w.Form.projectNameEdit->setText("blink");
  QTest::mouseClick(w.Form.Next_Bnt, Qt::LeftButton);
  ASSERT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgDevice);
  EXPECT_EQ(QApplication::focusWidget(), w.Form.Next_Bnt);
  w.Form.projectFolderEdit->setText(folder);
  QTest::mouseClick(w.Form.Next_Bnt, Qt::LeftButton);
  ASSERT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgProjectFiles);
  EXPECT_EQ(QApplication::focusWidget(), w.Form.Next_Bnt);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgCheckAllLibraries);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(w.Form.result(), QDialog::Accepted);
  EXPECT_NE(w.Form.TakeProject(), nullptr);
}

// The designer's project type: listed only once the designer gave its side;
// the settings page then asks for a board pattern in place of a device and
// clock, and Finish takes the project the designer made from the pattern's
// board file (or stays, with the designer's reason).
TEST(ProjectWizard, TheDesignerTypeTakesAPatternInPlaceOfADevice) {
  {
    TWizard plain;
    EXPECT_EQ(plain.Form.projectType_LB->count(), 1);
  }
  std::vector<std::string> patterns = {"Board_A", "Board_B"};
  std::string madeFrom, refusal;
  TfrmProjectWizard::DesignerProjects.BoardNames = [&] { return patterns; };
  TfrmProjectWizard::DesignerProjects.BoardFile = [](const std::string& name) { return "/boards/" + name + ".XML"; };
  TfrmProjectWizard::DesignerProjects.Create = [&](const std::string& file, const std::string& board,
                                                   std::string& error) -> std::unique_ptr<TIdeProject> {
    madeFrom = board;
    if (!refusal.empty()) {
      error = refusal;
      return nullptr;
    }
    auto p = std::make_unique<TIdeProject>();
    p->SetFileName(file);
    p->ActiveFile = file + ".main";
    return p;
  };
  struct TReset {
    ~TReset() { TfrmProjectWizard::DesignerProjects = {}; }
  } reset;

  TWizard w;
  ASSERT_EQ(w.Form.projectType_LB->count(), 2);
  EXPECT_EQ(w.Form.projectType_LB->item(1)->text(), "Panora project");
  const QString folder = QString::fromStdString(w.Root.string());
  w.Form.projectType_LB->setCurrentRow(1);
  EXPECT_EQ(w.Form.projectType_Lab->text(), "Create project for working with TFT displays...");
  // No pattern at all: refused on the settings page. The device box's
  // separator does not matter here.
  patterns.clear();
  w.Settings("screen", folder, 1, "8");
  EXPECT_FALSE(w.Form.deviceName_CB->isVisible());
  EXPECT_TRUE(w.Form.hardwarePattern_CB->isVisible());
  EXPECT_EQ(w.LastError(), "You must select HW pattern");
  EXPECT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgDevice);

  patterns = {"Board_A", "Board_B"};
  w.Form.ProjectWizard_Pager->setCurrentIndex(0);
  w.Form.Next_Bnt->click();
  ASSERT_EQ(w.Form.hardwarePattern_CB->count(), 2);
  EXPECT_EQ(w.Form.BoardFile(), "/boards/Board_A.XML");
  w.Form.hardwarePattern_CB->setCurrentIndex(1);
  EXPECT_EQ(w.Form.BoardFile(), "/boards/Board_B.XML");
  w.Form.projectNameEdit->setText("screen");
  w.Form.projectFolderEdit->setText(folder);
  w.Form.deviceName_CB->setCurrentIndex(1);
  // The clock field is hidden for a designer project (the board gives the
  // clock): an empty one is no reason to stay.
  w.Form.deviceClock_Edt->clear();
  w.Form.Next_Bnt->click();
  EXPECT_EQ(w.Form.ProjectWizard_Pager->currentWidget(), w.Form.pgProjectFiles);
  w.Form.Next_Bnt->click();
  ASSERT_EQ(w.Form.Next_Bnt->text(), "&Finish");
  // The designer refuses the board: the wizard stays, with the reason.
  refusal = "Board file \"/boards/Board_B.XML\" is malformed";
  w.Form.Next_Bnt->click();
  EXPECT_EQ(madeFrom, "/boards/Board_B.XML");
  EXPECT_EQ(w.Dialogs.Shown().back().Instruction, "Cannot create project");
  EXPECT_EQ(w.Dialogs.Shown().back().Content, QString::fromStdString(refusal));
  EXPECT_TRUE(w.Form.isVisible());
  EXPECT_EQ(w.Form.TakeProject(), nullptr);
  refusal.clear();
  w.Form.Next_Bnt->click();
  EXPECT_EQ(w.Form.result(), QDialog::Accepted);
  std::unique_ptr<TIdeProject> p = w.Form.TakeProject();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->FileName, (w.Root / "screen.qbpav").string());
  EXPECT_EQ(w.Form.MainModule(), p->FileName + ".main");
  EXPECT_TRUE(p->NewProject);
  EXPECT_TRUE(w.Form.DesignerProjectChosen());
  EXPECT_FALSE(fs::exists(w.Root / "screen.qbpav"));
}

}  // namespace
}  // namespace test_project_wizard
}  // namespace qb::test
