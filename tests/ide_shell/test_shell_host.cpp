// What an extension adds to the main window through the host interface,
// seen through the window: hooks added one after another all run, in the
// order they were added.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "devkit/files.h"
#include "devkit/scratch.h"
#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "ide/shell/shell_host.h"

namespace qb::ide {
namespace test_shell_host {
namespace {

namespace fs = std::filesystem;

class ShellHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("cfg");
    FRoot = test::ScratchFolder("projects");
  }
  void TearDown() override {
    if (!FMain) return;
    TProjectGroup& g = FMain->FProjectManager->Group();
    for (int32_t i = 0; i < g.Count(); ++i) g.At(i)->SetModified(false);
    g.GroupModified = false;
    FMain->close();
    FMain.reset();
  }
  TfrmMain& Start() {
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.Opener = &Opener;
    setup.TaskDialog = &Dialogs;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }
  // A project "<name>/<name>.qbpav" with its main module on disk.
  QString Project(const std::string& name) {
    test::WriteAll(FRoot / name / (name + ".qbas"), "module " + name + "\r\nend.");
    test::WriteAll(FRoot / name / (name + ".qbpav"),
                   "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=" + name +
                       ".qbas\r\n");
    return QString::fromStdString((FRoot / name / (name + ".qbpav")).string());
  }

  fs::path FConfig, FRoot;
  // What the hooks saw; kept by the fixture, as the hooks run again while
  // the window closes.
  std::vector<std::string> Ran;
  bool KeepActive = false;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

// Two checks and two hooks of the active project's change, each added
// through the interface: a switch asks both checks and then runs both
// hooks, in the order added; a check that keeps the active project stops
// the switch before any hook runs.
TEST_F(ShellHostTest, HooksAddedThroughTheInterfaceAllRunWhenTheActiveProjectChanges) {
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(Project("a"), true, true, false, true, true), 0);
  ASSERT_EQ(main.OpenProject(Project("b"), false, true, false, false, false), 0);
  IShellHost& host = main;
  TIdeProject* a = host.ActiveProject();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(host.ProjectGroup().Count(), 2);
  TIdeProject* b = host.ProjectGroup().At(1);
  ASSERT_NE(b, a);

  static const auto name = [](TIdeProject* p) {
    return p ? fs::path(p->FileName).stem().string() : std::string("none");
  };
  host.AddActiveProjectChangeCheck([this](TIdeProject* next, bool&) { Ran.push_back("check 1 " + name(next)); });
  host.AddActiveProjectChangeCheck([this](TIdeProject* next, bool& allow) {
    Ran.push_back("check 2 " + name(next));
    if (KeepActive) allow = false;
  });
  host.AddActiveProjectChanged([this](TIdeProject* p) { Ran.push_back("changed 1 " + name(p)); });
  host.AddActiveProjectChanged([this](TIdeProject* p) { Ran.push_back("changed 2 " + name(p)); });

  host.MakeProjectActive(b);
  EXPECT_EQ(host.ActiveProject(), b);
  EXPECT_EQ(Ran, (std::vector<std::string>{"check 1 b", "check 2 b", "changed 1 b", "changed 2 b"}));

  Ran.clear();
  KeepActive = true;
  host.MakeProjectActive(a);
  EXPECT_EQ(host.ActiveProject(), b);
  EXPECT_EQ(Ran, (std::vector<std::string>{"check 1 a", "check 2 a"}));
  KeepActive = false;
}

}  // namespace
}  // namespace test_shell_host
}  // namespace qb::ide
