// The Export Project dialog, offscreen, on a project in a scratch folder:
// the user types the destination and presses "Export Project"; diff -r is
// the judge of the copy.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/projects/export_dialog.h"
#include "ide/projects/project.h"
#include "platform/ini.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::test {
namespace test_export_project {
namespace {

namespace fs = std::filesystem;
using namespace qb::ide;

std::string Compiler() { return std::string(QB_COMPILER_DIR) + "/"; }

// "diff -r a b" as the tool prints it.
std::string DiffR(const fs::path& a, const fs::path& b) {
  const fs::path out = ScratchFolder("diff") / "out.txt";
  std::string command = "diff -r '" + a.string() + "' '" + b.string() + "' > '" + out.string() + "' 2>&1";
  (void)std::system(command.c_str());
  return ReadAll(out);
}

struct TExport {
  fs::path Root = ScratchFolder("export");
  fs::path Folder = Root / "proj";
  fs::path Outside = Root / "outside";
  std::string File = (Folder / "p.qbpav").string();
  TScriptedDialogs Dialogs;
  TIdeProject Project;
  TfrmExportProject Form{Dialogs};
  int Saves = 0;
  TExport() {
    fs::create_directories(Outside);
    WriteAll(Folder / "p.qbas", "program p\r\nmain:\r\nend.\r\n");
    WriteAll(Folder / "sub" / "util.qbas", "module util\r\nend.\r\n");
    WriteAll(Folder / "sub" / "deep" / "note.txt", "notes");
    WriteAll(Folder / "p.h", "#define X 1\r\n");
    WriteAll(File, "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=2\r\nFile0=p.qbas\r\n"
                   "File1=./sub/util.qbas\r\n[HEADERS]\r\nCount=1\r\nFile0=p.h\r\n[SEARCH_PATH]\r\nCount=1\r\n"
                   "Path0=" + Outside.string() + "/\r\n[HEADER_PATH]\r\nCount=1\r\nPath0=" + Outside.string() +
                   "/\r\n");
    Project.CompilerFolder = Compiler();
    EXPECT_TRUE(Project.LoadFromFile(File));
    Form.CompilerFolder = Compiler();
    Form.ActiveProject = [this] { return &Project; };
    Form.OnSaveProject = [this](TIdeProject&) {
      ++Saves;
      return true;
    };
    Form.show();
  }
  void Export(const fs::path& destination) {
    Form.AdvEditBtn1->setText(QString::fromStdString(destination.string()));
    QTest::mouseClick(Form.AdvGlowButton2, Qt::LeftButton);
  }
};

TEST(ExportProject, TheCopyDiffersOnlyInItsProjectFileWhichForgetsItsPaths) {
  TExport e;
  EXPECT_EQ(e.Form.AdvFileNameEdit2->text().toStdString(), e.File);
  const fs::path to = e.Root / "copy";
  e.Export(to);
  ASSERT_EQ(e.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(e.Dialogs.Shown()[0].Kind, "ShowInfo");
  EXPECT_EQ(e.Dialogs.Shown()[0].Instruction, "Project successfully exported!");
  EXPECT_EQ(e.Dialogs.Shown()[0].Content.toStdString(),
            "You have successfully exported the project. All files from the project are now copied to \"" +
                to.string() + "\"");
  EXPECT_EQ(e.Form.result(), QDialog::Accepted);
  EXPECT_EQ(e.Saves, 1);
  // Subfolders come along; only the project file differs.
  EXPECT_EQ(ReadAll(to / "sub" / "deep" / "note.txt"), "notes");
  const std::string diff = DiffR(e.Folder, to);
  EXPECT_NE(diff.find("p.qbpav"), std::string::npos) << diff;
  for (const char* other : {"p.qbas", "util.qbas", "note.txt", "p.h", "Only in"})
    EXPECT_EQ(diff.find(other), std::string::npos) << other << "\n" << diff;
  // No path of the old place is left: the header paths are empty, and the
  // only source path is the copy's own subfolder, which the project model
  // lists for the file it holds.
  platform::TIniFile copied((to / "p.qbpav").string());
  EXPECT_EQ(copied.ReadInteger("HEADER_PATH", "Count", -1), 0);
  EXPECT_FALSE(copied.ValueExists("HEADER_PATH", "Path0"));
  ASSERT_EQ(copied.ReadInteger("SEARCH_PATH", "Count", -1), 1);
  EXPECT_EQ(copied.ReadString("SEARCH_PATH", "Path0", ""), (to / "sub").string() + "/");
  EXPECT_FALSE(copied.ValueExists("SEARCH_PATH", "Path1"));
  // The copy opens on its own, with its files found in its own folder.
  TIdeProject reopened;
  reopened.CompilerFolder = Compiler();
  ASSERT_TRUE(reopened.LoadFromFile((to / "p.qbpav").string()));
  ASSERT_EQ(reopened.Files.Count(), 2);
  EXPECT_EQ(reopened.Files[1].FullName(), (to / "sub" / "util.qbas").string());
  for (const std::string& path : reopened.SearchPaths) EXPECT_EQ(path.find("outside"), std::string::npos) << path;
}

// Refusals: blank fields, a missing project, a destination inside the
// project folder; none copies anything or saves the project.
TEST(ExportProject, RefusedInputCopiesNothing) {
  struct TCase {
    std::string Project, Destination, Instruction;
  };
  TExport e;
  const fs::path inside = e.Folder / "sub" / "export";
  const std::vector<TCase> cases = {
      {e.File, "", "Invalid path."},
      {e.File, "   ", "Invalid path."},
      {"", (e.Root / "x").string(), "Invalid path."},
      {(e.Root / "none.qbpav").string(), (e.Root / "y").string(),
       "Project does not exists or project name is not valid."},
      {e.File, e.Folder.string(), "Invalid path."},
      {e.File, inside.string(), "Invalid path."},
  };
  for (const TCase& c : cases) {
    e.Dialogs.Clear();
    e.Form.AdvFileNameEdit2->setText(QString::fromStdString(c.Project));
    e.Export(c.Destination);
    ASSERT_EQ(e.Dialogs.Shown().size(), 1u) << c.Destination;
    EXPECT_EQ(e.Dialogs.Shown()[0].Kind, "ShowError");
    EXPECT_EQ(e.Dialogs.Shown()[0].Instruction.toStdString(), c.Instruction) << c.Destination;
    EXPECT_TRUE(e.Form.isVisible());
  }
  EXPECT_EQ(e.Saves, 0);
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_FALSE(fs::exists(e.Root / "x"));
  EXPECT_FALSE(fs::exists(e.Root / "y"));
}

// Files at the destination are replaced only after one Yes; a destination
// that cannot be written reports the failure and leaves the project as it was.
TEST(ExportProject, ReplacingAsksOnceAndAFailedCopyLeavesTheProject) {
  TExport e;
  const fs::path to = e.Root / "again";
  WriteAll(to / "p.qbas", "old");
  WriteAll(to / "sub" / "util.qbas", "old too");
  e.Dialogs.Answer(idNo);
  e.Export(to);
  ASSERT_EQ(e.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(e.Dialogs.Shown()[0].Kind, "ConfirmYesNo");
  EXPECT_EQ(e.Dialogs.Shown()[0].Instruction, "Replace files?");
  EXPECT_EQ(ReadAll(to / "p.qbas"), "old");
  EXPECT_FALSE(fs::exists(to / "p.qbpav"));
  EXPECT_EQ(e.Saves, 0);
  e.Dialogs.Clear();
  e.Dialogs.Answer(idYes);
  e.Export(to);
  ASSERT_EQ(e.Dialogs.Shown().size(), 2u);  // one question, then the success
  EXPECT_EQ(e.Dialogs.Shown()[1].Kind, "ShowInfo");
  EXPECT_EQ(ReadAll(to / "sub" / "util.qbas"), ReadAll(e.Folder / "sub" / "util.qbas"));

  // A destination below a plain file cannot be made, whoever runs the test.
  TExport f;
  const std::string before = ReadAll(f.File);
  const auto stamp = fs::last_write_time(f.File);
  WriteAll(f.Root / "plain", "a file");
  f.Export(f.Root / "plain" / "dest");
  ASSERT_EQ(f.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown()[0].Kind, "ShowError");
  EXPECT_EQ(f.Dialogs.Shown()[0].Instruction, "Project export failed.");
  EXPECT_TRUE(f.Form.isVisible());
  EXPECT_EQ(f.Saves, 0);
  EXPECT_EQ(ReadAll(f.File), before);
  EXPECT_EQ(fs::last_write_time(f.File), stamp);
}

}  // namespace
}  // namespace test_export_project
}  // namespace qb::test
