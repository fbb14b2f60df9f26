// Clean Project Folder, offscreen, on scratch project folders: the dialog's
// worker threads are waited for through its signals, never by the clock.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "ide/common/dialogs.h"
#include "ide/projects/clean_dialog.h"
#include "ide/projects/project.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::test {
namespace test_clean_project {
namespace {

namespace fs = std::filesystem;
using namespace qb::ide;

constexpr int kWait = 120000;  // a bound only; the waits end on the signal

struct TClean {
  fs::path Root = ScratchFolder("clean");
  fs::path Folder = Root / "proj";
  std::string File = (Folder / "p.qbpav").string();
  TScriptedDialogs Dialogs;
  TIdeProject Project;
  std::unique_ptr<TfrmCleanProjectFolder> Form;
  explicit TClean(bool files = true) {
    WriteAll(File, "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n");
    if (files) {
      WriteAll(Folder / "a.ASM", "a");
      WriteAll(Folder / "sub" / "b.asm", "b");
      WriteAll(Folder / "c.lst", "c");
      WriteAll(Folder / "keep.qbas", "module keep\r\nend.\r\n");
      WriteAll(Folder / "x.asm" / "inner.txt", "a folder named like an output");
      WriteAll(Root / "outside" / "o.asm", "outside");
      fs::create_directory_symlink(Root / "outside", Folder / "linked");
    }
    Project.CompilerFolder = std::string(QB_COMPILER_DIR) + "/";
    EXPECT_TRUE(Project.LoadFromFile(File));
    Project.OutputFiles = {(Folder / "a.ASM").string(), (Folder / "p.hex").string()};
    Form = std::make_unique<TfrmCleanProjectFolder>(Dialogs, &Project);
    Form->ExecStatus = [](QDialog&) { return 0; };
  }
  QStringList Nodes() const {
    QStringList texts;
    for (int i = 0; i < Form->HTMLTreeview1->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = Form->HTMLTreeview1->topLevelItem(i);
      texts.append(item->text(0) + (item->checkState(0) == Qt::Checked ? "+" : "") +
                   (item->font(0).bold() ? "B" : ""));
    }
    texts.sort();  // the order the folder lists its files in
    return texts;
  }
  void ShowAndScan() {
    QSignalSpy scanned(Form.get(), &TfrmCleanProjectFolder::ScanFinished);
    Form->show();
    ASSERT_TRUE(scanned.wait(kWait));
  }
  int Clean() {
    QSignalSpy cleaned(Form.get(), &TfrmCleanProjectFolder::CleanFinished);
    Dialogs.Answer(idYes);
    QTest::mouseClick(Form->AdvGlowButton1, Qt::LeftButton);
    EXPECT_TRUE(cleaned.wait(kWait));
    return cleaned.isEmpty() ? -1 : cleaned.first().first().toInt();
  }
};

// Extensions in other letter case make one ticked node that deletes both
// files; a folder named like an output file and the files behind a link to
// a folder outside the project survive; a deleted output leaves the
// project's output list.
TEST(CleanProject, TickedExtensionsAreDeletedInsideTheProjectOnly) {
  TClean c;
  c.ShowAndScan();
  EXPECT_EQ(c.Nodes(), QStringList({".ASM+B", ".lst+B", ".qbas", ".qbpav", ".txt"}));
  EXPECT_EQ(c.Form->StatusFolder->text().toStdString(), c.Project.ProjectFolder);
  EXPECT_EQ(c.Form->Status()->statusLabel->text(), "0 file(s) was deleted.");
  // No keeps everything.
  c.Dialogs.Answer(idNo);
  QTest::mouseClick(c.Form->AdvGlowButton1, Qt::LeftButton);
  EXPECT_TRUE(c.Form->isVisible());
  EXPECT_TRUE(fs::exists(c.Folder / "a.ASM"));

  EXPECT_EQ(c.Clean(), 3);
  EXPECT_EQ(c.Dialogs.Shown().back().Instruction, "Are you sure you want to delete the selected files types?");
  EXPECT_FALSE(c.Form->isVisible());
  EXPECT_EQ(c.Form->Status()->statusLabel->text(), "3 file(s) was deleted.");
  for (const char* gone : {"a.ASM", "sub/b.asm", "c.lst"}) EXPECT_FALSE(fs::exists(c.Folder / gone)) << gone;
  for (const char* kept : {"keep.qbas", "x.asm/inner.txt", "p.qbpav"}) EXPECT_TRUE(fs::exists(c.Folder / kept)) << kept;
  EXPECT_TRUE(fs::is_symlink(c.Folder / "linked"));
  EXPECT_TRUE(fs::exists(c.Root / "outside" / "o.asm"));
  EXPECT_EQ(c.Project.OutputFiles, std::vector<std::string>({(c.Folder / "p.hex").string()}));
}

TEST(CleanProject, AFolderWithNothingToDeleteReportsNone) {
  TClean c(false);
  c.ShowAndScan();
  EXPECT_EQ(c.Nodes(), QStringList({".qbpav"}));
  EXPECT_EQ(c.Clean(), 0);
  EXPECT_EQ(c.Form->Status()->statusLabel->text(), "0 file(s) was deleted.");
  EXPECT_TRUE(fs::exists(c.File));
}

// The dialog goes while its delete thread runs: the thread is stopped and
// joined, and every output the project still lists is still on disk.
TEST(CleanProject, ClosingTheDialogDuringADeleteIsSafe) {
  TClean c;
  for (int i = 0; i < 3000; ++i) {
    const fs::path file = c.Folder / ("d" + std::to_string(i % 30)) / ("f" + std::to_string(i) + ".asm");
    WriteAll(file, "x");
    c.Project.OutputFiles.push_back(file.string());
  }
  c.ShowAndScan();
  c.Dialogs.Answer(idYes);
  QTest::mouseClick(c.Form->AdvGlowButton1, Qt::LeftButton);
  c.Form.reset();
  QApplication::processEvents();
  for (const std::string& output : c.Project.OutputFiles) {
    if (output.find("p.hex") == std::string::npos) {
      EXPECT_TRUE(fs::exists(output)) << output;
    }
  }
}

}  // namespace
}  // namespace test_clean_project
}  // namespace qb::test
