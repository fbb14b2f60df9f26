// Fast Library Build and Recursive Build: the order of the devices and the
// progress values, and the commands in the main window (offscreen, their
// actions enabled as the start-up leaves them hidden) with a small device
// box and a stand-in compiler that prints nothing, so every build fails at
// once and the run goes on: the ".rlog" records, "Build all files as
// library" during the run and after it, the stop command and a progress
// file that cannot be written.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTableView>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/library_build.h"
#include "ide/shell/main_window.h"
#include "ide/shell/project_panel/project_panel.h"
#include "platform/numparse.h"
#include "platform/text.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_library_builds {
namespace {

namespace fs = std::filesystem;

// The devices and progress values of a run.
std::vector<std::pair<std::string, std::string>> Steps(const std::vector<std::string>& box, bool recursive) {
  std::vector<std::pair<std::string, std::string>> steps;
  for (const TLibraryBuildStep& s : LibraryBuildSteps(box, recursive))
    steps.emplace_back(s.Device + "@" + std::to_string(s.Index), platform::FloatToStr(s.Progress));
  return steps;
}

using StepList = std::vector<std::pair<std::string, std::string>>;

TEST(LibraryBuildSteps, OrderAndProgressCountTheWholeBox) {
  // Three recent devices, the separator and a hundred devices.
  std::vector<std::string> box = {"R1", "R2", "R3", "------------"};
  for (int i = 0; i < 100; ++i) box.push_back("D" + std::to_string(i));
  const auto fast = LibraryBuildSteps(box, false);
  ASSERT_EQ(fast.size(), 100u);
  EXPECT_EQ(fast.front().Index, 103);
  EXPECT_EQ(fast.front().Device, "D99");
  EXPECT_EQ(platform::FloatToStr(fast.front().Progress), "100");
  EXPECT_EQ(fast.back().Device, "D0");
  EXPECT_EQ(fast.back().Progress, 5.0 / 104 * 100);

  const std::vector<std::string> small = {"ATMEGA328P", "------------", "ATMEGA16", "ATXMEGA128A1", "ATTINY13",
                                          "ATxmega32A4"};
  EXPECT_EQ(Steps(small, true), (StepList{{"ATXMEGA128A1@3", "16.6666666666667"},
                                          {"ATxmega32A4@5", "33.3333333333333"},
                                          {"ATMEGA16@2", "50"},
                                          {"ATTINY13@4", "66.6666666666667"}}));
  EXPECT_EQ(Steps(small, false), (StepList{{"ATxmega32A4@5", "100"},
                                           {"ATTINY13@4", "83.3333333333333"},
                                           {"ATXMEGA128A1@3", "66.6666666666667"},
                                           {"ATMEGA16@2", "50"}}));
  EXPECT_TRUE(LibraryBuildSteps({"ATMEGA16", "ATTINY13"}, true).empty());
  EXPECT_EQ(LibraryBuildRecord(50, {"a", "b"}), "50\r\na\r\nb\r\n");
}

class LibraryBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("libbuild-cfg");
    FRoot = test::ScratchFolder("libbuild");
  }
  void TearDown() override {
    if (!FMain) return;
    TProjectGroup& g = FMain->FProjectManager->Group();
    for (int32_t i = 0; i < g.Count(); ++i) g.At(i)->SetModified(false);
    g.GroupModified = false;
    FMain->close();
    FMain.reset();
  }

  // The main window with project "lib", a device box of one recent device,
  // the separator and four devices, and the three commands enabled.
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
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    test::WriteAll(FRoot / "lib" / "lib.qbas", "module lib\r\nend.\r\n");
    test::WriteAll(FRoot / "lib" / "lib.qbpav",
                   "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=lib.qbas\r\n");
    EXPECT_EQ(FMain->OpenProject(QString::fromStdString((FRoot / "lib" / "lib.qbpav").string())), 0);
    FMain->BuildRoad()->SetCompilerPath(QB_FAKE_COMPILER);
    SetBox();
    for (const char* name : {"actFastLibBuild", "actRecursiveBuild", "actStopRecursiveBuild"}) {
      EXPECT_FALSE(FMain->Action(name)->isVisible()) << name;
      FMain->Action(name)->setVisible(true);
      FMain->Action(name)->setEnabled(true);
    }
    return *FMain;
  }
  // The device box: one recent device, the separator and four devices
  // (every build puts its device among the recent ones).
  void SetBox() {
    QComboBox* box = FMain->FProjectSettings->cbDeviceName;
    QSignalBlocker quiet(box);
    box->clear();
    box->addItems({"ATMEGA328P", "------------", "ATMEGA16", "ATXMEGA128A1", "ATTINY13", "ATXMEGA32A4"});
    box->setCurrentIndex(0);
  }
  QCheckBox* AsLibrary() { return FMain->frmOptions->findChild<QCheckBox*>("AdvOfficeCheckBox14"); }
  std::string ProgressFile() { return (FRoot / "lib" / "lib.rlog").string(); }
  // The records of the progress file: its progress value and the device
  // and the switches its command line named.
  struct TRecord {
    std::string Progress, Device;
    bool Library = false, Rebuild = false, AllAsLibrary = false;
  };
  std::vector<TRecord> Records() {
    std::vector<TRecord> records;
    for (const std::string& line : platform::SplitLines(test::ReadAll(ProgressFile()))) {
      if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) != 0) &&
          line.find_first_not_of("0123456789.") == std::string::npos) {
        records.emplace_back();
        records.back().Progress = line;
        continue;
      }
      const size_t p = line.find(" -p");
      if (p == std::string::npos || records.empty()) continue;
      TRecord& r = records.back();
      r.Device = platform::AnsiUpperCase(line.substr(p + 3, line.find(' ', p + 3) - p - 3));
      r.Library = line.find(" -L ") != std::string::npos;
      r.Rebuild = line.find(" -R ") != std::string::npos;
      r.AllAsLibrary = line.find(" -DL") != std::string::npos;
    }
    return records;
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

// Recursive Build: the XMEGA devices first, each a rebuild; Fast Library
// Build: from the last entry back, each a library build. "Build all files
// as library" is on during both and gets its value back afterwards; the
// progress file holds one record per device, created anew by each run.
TEST_F(LibraryBuildTest, BothRunsBuildEveryDeviceInTheirOrderAndRecordIt) {
  TfrmMain& main = Start();
  AsLibrary()->setChecked(false);
  test::WriteAll(ProgressFile(), "stale\r\n");
  // While the second device builds (its command line has just arrived), the
  // progress file already holds the first device's whole record.
  int commandLines = 0;
  std::vector<TRecord> duringSecond;
  std::string secondText;
  QMetaObject::Connection reader =
      QObject::connect(main.FBuildStatus->MessagesList()->model(), &QAbstractItemModel::rowsInserted, &main,
                       [&](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row)
                           if (row < main.FBuildStatus->Messages().RowCount() &&
                               main.FBuildStatus->Messages().Row(row).Code == 1 && ++commandLines == 2) {
                             duringSecond = Records();
                             secondText = test::ReadAll(ProgressFile());
                           }
                       });
  main.Action("actRecursiveBuild")->trigger();
  QObject::disconnect(reader);
  ASSERT_EQ(duringSecond.size(), 1u) << secondText;
  EXPECT_EQ(duringSecond[0].Device, "ATXMEGA128A1");
  EXPECT_NE(secondText.find("Finished"), std::string::npos) << secondText;
  EXPECT_EQ(secondText.find("ATXMEGA32A4"), std::string::npos) << secondText;
  std::vector<TRecord> r = Records();
  ASSERT_EQ(r.size(), 4u) << test::ReadAll(ProgressFile());
  const char* const recursive[][2] = {{"16.6666666666667", "ATXMEGA128A1"},
                                      {"33.3333333333333", "ATXMEGA32A4"},
                                      {"50", "ATMEGA16"},
                                      {"66.6666666666667", "ATTINY13"}};
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].Progress, recursive[i][0]);
    EXPECT_EQ(r[i].Device, recursive[i][1]);
    EXPECT_TRUE(r[i].Rebuild && r[i].AllAsLibrary && !r[i].Library) << i;
  }
  EXPECT_EQ(test::ReadAll(ProgressFile()).find("stale"), std::string::npos);
  EXPECT_FALSE(AsLibrary()->isChecked());
  EXPECT_EQ(main.GetActiveProject()->DeviceName, "ATTINY13");

  AsLibrary()->setChecked(true);
  SetBox();
  main.Action("actFastLibBuild")->trigger();
  r = Records();
  ASSERT_EQ(r.size(), 4u);
  const char* const fast[][2] = {{"100", "ATXMEGA32A4"},
                                 {"83.3333333333333", "ATTINY13"},
                                 {"66.6666666666667", "ATXMEGA128A1"},
                                 {"50", "ATMEGA16"}};
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].Progress, fast[i][0]);
    EXPECT_EQ(r[i].Device, fast[i][1]);
    EXPECT_TRUE(r[i].Library && r[i].AllAsLibrary && !r[i].Rebuild) << i;
  }
  EXPECT_TRUE(AsLibrary()->isChecked());
  EXPECT_EQ(main.GetActiveProject()->DeviceName, "ATMEGA16");
  // Each record ends with the build's closing line.
  EXPECT_NE(test::ReadAll(ProgressFile()).find("Finished"), std::string::npos);
}

// Stop Recursive Build during the first device ends the run after it; the
// next run starts without the stop.
TEST_F(LibraryBuildTest, TheStopCommandEndsTheRunAfterTheBuildThatRuns) {
  TfrmMain& main = Start();
  int commandLines = 0;
  QMetaObject::Connection stopper =
      QObject::connect(main.FBuildStatus->MessagesList()->model(), &QAbstractItemModel::rowsInserted, &main,
                       [&](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row)
                           if (row < main.FBuildStatus->Messages().RowCount() &&
                               main.FBuildStatus->Messages().Row(row).Code == 1 && ++commandLines == 1)
                             main.Action("actStopRecursiveBuild")->trigger();
                       });
  main.Action("actRecursiveBuild")->trigger();
  QObject::disconnect(stopper);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].Device, "ATXMEGA128A1");
  main.Action("actFastLibBuild")->trigger();
  EXPECT_EQ(Records().size(), 4u);
}

// A progress file that cannot be written ends the run before any build
// with the error dialog; the option keeps its value.
TEST_F(LibraryBuildTest, AProgressFileThatCannotBeWrittenIsReported) {
  TfrmMain& main = Start();
  fs::create_directories(ProgressFile());  // a folder in its place
  AsLibrary()->setChecked(false);
  const std::string device = main.GetActiveProject()->DeviceName;
  main.Action("actFastLibBuild")->trigger();
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  const TShownDialog& d = Dialogs.Shown()[0];
  const QString name = "\"" + QString::fromStdString(ProgressFile()) + "\"";
  EXPECT_EQ(d.Kind, "ShowError");
  EXPECT_EQ(d.Instruction, "File not saved.");
  EXPECT_EQ(d.Content, name + " could not be saved.");
  EXPECT_TRUE(d.ExpandedText.startsWith("IDE attempted to write to " + name + ", but\r\nthe following error occured: \""))
      << d.ExpandedText.toStdString();
  EXPECT_FALSE(AsLibrary()->isChecked());
  EXPECT_EQ(main.GetActiveProject()->DeviceName, device);
}

}  // namespace
}  // namespace test_library_builds
}  // namespace qb::ide
