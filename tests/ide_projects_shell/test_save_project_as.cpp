// Save Project As through the main window: the file dialog names the new
// project file, the copy puts every listed file into the new folder. Each
// row starts from the same project and ends either with the new project open,
// its files equal to the original's, or with a message and the old project
// open and unchanged; never with a project whose files differ silently.
#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ide/projects/project.h"
#include "shell_fixture.h"
#include "tests/support/special_files.h"
#include "tests/support/watchdog.h"

namespace qb::ide {
namespace test_save_project_as {
namespace {

constexpr int kReplace = 100;  // the question's "Replace" button

class SaveProjectAs : public ShellFixture {
 protected:
  // The original: two modules in the project folder, a third in a subfolder,
  // and a picture; `big` makes "b.qbas" some megabytes long.
  QString Original(const std::string& name, bool big) {
    FName = name;
    const QString file = Project(name, {"one.qbas", "b.qbas", "lib/c.qbas"});
    if (big) {
      std::string text;
      while (text.size() < 3000000) text += "' a long comment line, " + std::to_string(text.size()) + "\r\n";
      test::WriteAll(FRoot / name / "b.qbas", "module b\r\n" + text + "end.\r\n");
    }
    FOriginalBytes.clear();
    for (const std::string& file : Names()) FOriginalBytes.push_back(test::ReadAll(FRoot / name / file));
    return file;
  }
  // The original project's files, byte for byte as they were.
  std::vector<std::string> Names() const { return {"one.qbas", "b.qbas", "lib/c.qbas", FName + ".qbpav"}; }
  void ExpectOriginalUnchanged() {
    size_t i = 0;
    for (const std::string& name : Names()) EXPECT_EQ(test::ReadAll(FRoot / FName / name), FOriginalBytes[i++]) << name;
  }
  std::string ActiveFile() {
    TIdeProject* p = FMain->GetActiveProject();
    return p ? p->FileName : std::string();
  }
  void SaveAs(const fs::path& file) {
    FileDialogs.Answer({QString::fromStdString(file.string())});
    FMain->Action("actSaveProjectAs")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(FileDialogs.PendingAnswers(), 0u);
    EXPECT_EQ(Dialogs.PendingAnswers(), 0u) << "a question scripted for the row was not asked";
  }
  // The last error shown, or "".
  QString LastError() const {
    for (auto d = Dialogs.Shown().rbegin(); d != Dialogs.Shown().rend(); ++d)
      if (d->Kind == "ShowError") return d->Instruction + ": " + d->Content;
    return QString();
  }
  int Questions() const {
    int n = 0;
    for (const TShownDialog& d : Dialogs.Shown()) n += d.Kind == "Ask" && d.Title == "Save Project As";
    return n;
  }

  std::string FName;
  std::vector<std::string> FOriginalBytes;
};

TEST_F(SaveProjectAs, CopiesEveryFileOrSaysWhyAndKeepsTheOldProject) {
  struct Row {
    const char* Name;
    bool Big;
    std::function<void(const fs::path& folder)> Prepare;  // the new folder, before Save As
    std::vector<int> Answers;                              // to the replace question
    bool Saved;                                            // the new project is open
    const char* Message;                                   // part of the error shown, or null
  };
  const std::string strangersB = "module b\r\n' another project's module\r\nend.\r\n";
  const std::vector<Row> rows = {
      {"an empty folder", false, [](const fs::path&) {}, {}, true, nullptr},
      {"a folder holding the same files", false,
       [&](const fs::path& folder) {
         test::WriteAll(folder / "b.qbas", "module b\r\nend.\r\n");
         test::WriteAll(folder / "one.qbas", "module one\r\nend.\r\n");
       },
       {}, true, nullptr},
      {"a stranger's b.qbas, cancelled", false,
       [&](const fs::path& folder) { test::WriteAll(folder / "b.qbas", strangersB); }, {idCancel}, false, nullptr},
      {"a stranger's b.qbas, replaced", false,
       [&](const fs::path& folder) { test::WriteAll(folder / "b.qbas", strangersB); }, {kReplace}, true, nullptr},
      {"a stranger's cut copy of a big b.qbas, replaced", true,
       [&](const fs::path& folder) { test::WriteAll(folder / "b.qbas", std::string(1044480, 'x')); }, {kReplace},
       true, nullptr},
      {"a full disk", true, [](const fs::path&) {}, {}, false, "b.qbas\" cannot be copied to"},
      {"two files of one name", false,
       [&](const fs::path&) {
         // A second "b.qbas" from another folder cannot take the first's place.
         test::WriteAll(FRoot / FName / "lib" / "b.qbas", "module b2\r\nend.\r\n");
         TIdeProject* p = FMain->GetActiveProject();
         p->Files.Add((FRoot / FName / "lib" / "b.qbas").string());
         p->SetModified(false);
       },
       {}, false, "lib/b.qbas\" has the name of another file of the project"},
  };
  TfrmMain& main = Start();
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const QString file = Original("one" + std::to_string(n), row.Big);
    ASSERT_EQ(main.OpenProject(file, true, true, false, true, true), 0);
    const fs::path folder = FRoot / ("copy" + std::to_string(n++));
    fs::create_directories(folder);
    row.Prepare(folder);
    std::vector<std::string> before;
    for (const char* name : {"b.qbas", "one.qbas"})
      before.push_back(fs::exists(folder / name) ? test::ReadAll(folder / name) : std::string("(none)"));
    Dialogs.Clear();
    for (int answer : row.Answers) Dialogs.Answer(answer);
    const int errorsBefore = int(Dialogs.Shown().size());
    const fs::path target = folder / "two.qbpav";
    if (row.Big && !row.Saved) {
      // The disk takes one megabyte more of any file.
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit old;
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
      struct rlimit limit = old;
      limit.rlim_cur = 1 << 20;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      SaveAs(target);
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
      ::signal(SIGXFSZ, SIG_DFL);
    } else {
      SaveAs(target);
    }
    EXPECT_EQ(Questions(), int(row.Answers.size()));
    ExpectOriginalUnchanged();
    if (row.Saved) {
      EXPECT_EQ(LastError(), QString());
      ASSERT_EQ(ActiveFile(), target.string());
      TIdeProject& copy = *main.GetActiveProject();
      ASSERT_EQ(copy.Files.Count(), 3);
      size_t i = 0;
      for (const char* name : {"one.qbas", "b.qbas", "c.qbas"}) {
        EXPECT_EQ(copy.Files[int32_t(i)].FullName(), (folder / name).string());
        EXPECT_EQ(test::ReadAll(folder / name), FOriginalBytes[i]) << name;
        ++i;
      }
    } else {
      // The old project stays open as it was; the new folder is as it was,
      // also when some copies were written before one failed.
      EXPECT_EQ(ActiveFile(), file.toStdString());
      EXPECT_FALSE(fs::exists(target));
      if (row.Message) {
        EXPECT_TRUE(LastError().startsWith("Error saving project: ")) << LastError().toStdString();
        EXPECT_TRUE(LastError().contains(row.Message)) << LastError().toStdString();
      } else {
        EXPECT_EQ(int(Dialogs.Shown().size()) - errorsBefore, int(row.Answers.size()));
      }
      size_t i = 0;
      for (const char* name : {"b.qbas", "one.qbas"})
        EXPECT_EQ(fs::exists(folder / name) ? test::ReadAll(folder / name) : std::string("(none)"), before[i++])
            << name;
      EXPECT_FALSE(main.GetActiveProject()->Modified);
    }
  }
}

// What a folder holds, recursively: each name with its kind, and the bytes
// of each regular file (a FIFO is never opened).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> seen;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::file_status st = it->symlink_status();
    const std::string name = fs::relative(it->path(), folder).string();
    if (fs::is_regular_file(st))
      seen[name] = "file " + test::ReadAll(it->path());
    else if (fs::is_directory(st))
      seen[name] = "folder";
    else if (fs::is_symlink(st))
      seen[name] = "link " + fs::read_symlink(it->path()).string();
    else
      seen[name] = "other";
  }
  return seen;
}

// Files that are not plain, where a listed file is or where the copy puts
// one: each Save As is refused at once (the watchdog only stops a test
// that would hang) with the file's name, and neither folder changes. A
// copy that fails after another replaced a stranger's file puts that file
// back.
TEST_F(SaveProjectAs, FilesThatAreNotPlainAndAFailedCopyLeaveBothFoldersAsTheyWere) {
  struct Row {
    std::string Name;
    std::function<void(const fs::path& project, const fs::path& folder)> Prepare;
    bool InNewFolder;     // the file the message names is in the new folder, else in the project's
    std::string Named;    // that file's name
    std::string Message;  // what else it says
    std::vector<int> Answers;
    bool Big = false;     // b.qbas of some megabytes on a disk that takes one more
  };
  std::vector<Row> rows;
  for (const char* kind : {"FIFO", "character device", "folder", "socket"})
    rows.push_back({std::string("a ") + kind + " listed as a source",
                    [kind](const fs::path& project, const fs::path&) {
                      fs::remove(project / "b.qbas");
                      ASSERT_TRUE(qb::test::MakeSpecialFile(kind, (project / "b.qbas").string()));
                    },
                    false, "b.qbas", std::string("is not a regular file (") + kind + ")", {}});
  // In the new folder: where a copy goes and where the new project file goes.
  const std::pair<const char*, const char*> inTheWay[] = {
      {"FIFO", "b.qbas"}, {"FIFO", "two.qbpav"}, {"character device", "one.qbas"}};
  for (const auto& [kind, file] : inTheWay)
    rows.push_back({std::string("a ") + kind + " named " + file + " in the new folder",
                    [kind, file](const fs::path&, const fs::path& folder) {
                      ASSERT_TRUE(qb::test::MakeSpecialFile(kind, (folder / file).string()));
                    },
                    true, file, std::string("is not a regular file (") + kind + ")", {}});
  rows.push_back({"a copy failing after a stranger's file was replaced",
                  [](const fs::path&, const fs::path& folder) {
                    test::WriteAll(folder / "one.qbas", "module one\r\n' a stranger's module\r\nend.\r\n");
                  },
                  false, "b.qbas", "cannot be copied to", {kReplace}, true});
  TfrmMain& main = Start();
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string name = "sp" + std::to_string(n);
    const QString file = Original(name, row.Big);
    ASSERT_EQ(main.OpenProject(file, true, true, false, true, true), 0);
    const fs::path folder = FRoot / ("spcopy" + std::to_string(n++));
    fs::create_directories(folder);
    row.Prepare(FRoot / name, folder);
    const auto projectBefore = Snapshot(FRoot / name), folderBefore = Snapshot(folder);
    Dialogs.Clear();
    for (int answer : row.Answers) Dialogs.Answer(answer);
    {
      const qb::test::TWatchdog watchdog("Save As with " + row.Name, {}, 600);
      struct rlimit old;
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
      if (row.Big) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = old;
        limit.rlim_cur = 1 << 20;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      }
      SaveAs(folder / "two.qbpav");
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
      ::signal(SIGXFSZ, SIG_DFL);
    }
    EXPECT_EQ(Questions(), int(row.Answers.size()));
    const QString error = LastError();
    EXPECT_TRUE(error.startsWith("Error saving project: ")) << error.toStdString();
    const std::string named = ((row.InNewFolder ? folder : FRoot / name) / row.Named).string();
    EXPECT_TRUE(error.contains(QString::fromStdString(named))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromStdString(row.Message))) << error.toStdString();
    EXPECT_EQ(ActiveFile(), file.toStdString());
    EXPECT_EQ(Snapshot(FRoot / name), projectBefore);
    EXPECT_EQ(Snapshot(folder), folderBefore);
  }
}

}  // namespace
}  // namespace test_save_project_as
}  // namespace qb::ide
