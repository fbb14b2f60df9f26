/*
 * Runs the folder copy on real files in scratch folders and checks which files arrive, which stay,
 * and how trouble is reported. The copy tests build a source and a destination tree, set
 * TCopyFolderOptions, call CopyFolder, then compare file contents with the counts in
 * TCopyFolderState. Questions and messages come back through TCopyFolderHooks, whose answers steer
 * the rest of the call. A source file that cannot be read gives false and an entry in Failed,
 * while a destination that cannot be created throws. The last test goes through TDesignerHistory,
 * which copies modules before headers.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "designer/workspace/files/folder_copy.h"
#include "designer/workspace/history.h"
#include "tests/designer_history/history_test_util.h"

namespace test_folder_copy {

using namespace qb::designer;
using qb::test::ReadFile;
using qb::test::TTempFolder;
using qb::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Takes the file clock's own type, so a time read from one file can be put on another without
// conversion.
void SetTime(const std::string& path, const fs::file_time_type& time) { fs::last_write_time(path, time); }

}  // namespace

// The mask must cover the name to its end, so "*.qbas" rejects "a.qbasmg", and "?" stands for
// exactly one character. For "abcabd" with "*abd" the first "ab" is followed by "c", so the
// matcher has to go back and let the star take "abc" before "abd" fits.
TEST(FolderCopy, MasksMatchWholeNamesWithoutCase) {
  struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {{"a_main.qbas", "*.qbas", true},  {"A_MAIN.QBAS", "*.qbas", true}, {"a.qbasmg", "*.qbas", false},
               {"x.h", "*.h", true},             {"x.hh", "*.h", false},         {"ab.c", "a?.c", true},
               {"a.c", "a?.c", false},           {"abc", "*", true},             {"", "*", true},
               {"a.b.c", "*.c", true},           {"abcabd", "*abd", true},       {"abcab", "*abd", false}};
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(FolderCopy, ExistingFilesByMode) {
  TTempFolder t;
  WriteFile(t / "src/a.qbas", "new");
  WriteFile(t / "dst/a.qbas", "old");
  // Read from the source instead of the clock, so that "equal" and "older" below are exact
  // relations to the file being copied.
  const auto now = fs::last_write_time(t / "src/a.qbas");
  TCopyFolderOptions o;
  o.Mask = "*.qbas";
  TCopyFolderState s;
  // Mode 2 with equal times: left alone.
  SetTime(t / "dst/a.qbas", now);
  o.Mode = cmIfNewer;
  EXPECT_TRUE(CopyFolder(t / "src", t / "dst", o, {}, &s));
  EXPECT_EQ(ReadFile(t / "dst/a.qbas"), "old");
  EXPECT_EQ(s.LeftAlone, 1);
  // The same with equal times taken as one clock tick: a different file is
  // copied, an equal one left.
  o.CopyEqualTimesWhenDifferent = true;
  // "old" and "new" have the same length, so neither time nor size tells them apart; only the
  // contents do.
  EXPECT_TRUE(CopyFolder(t / "src", t / "dst", o));
  EXPECT_EQ(ReadFile(t / "dst/a.qbas"), "new");
  SetTime(t / "dst/a.qbas", now);
  // A fresh state, so the count below does not mix with the file already left alone in s.
  TCopyFolderState same;
  EXPECT_TRUE(CopyFolder(t / "src", t / "dst", o, {}, &same));
  EXPECT_EQ(same.LeftAlone, 1);
  o.CopyEqualTimesWhenDifferent = false;
  // Writing gives the file a current time, which would make it newer than the source; its time
  // therefore has to be set after the write.
  WriteFile(t / "dst/a.qbas", "old");
  SetTime(t / "dst/a.qbas", now);
  // Mode 2 with an older destination (by one nanosecond-order step): copied.
  SetTime(t / "dst/a.qbas", now - std::chrono::milliseconds(1));
  EXPECT_TRUE(CopyFolder(t / "src", t / "dst", o, {}, &s));
  EXPECT_EQ(ReadFile(t / "dst/a.qbas"), "new");
  EXPECT_EQ(s.Overwritten, 1);
  // Never (mode 0) and always (mode 1).
  WriteFile(t / "dst/a.qbas", "old");
  o.Mode = cmNever;
  EXPECT_TRUE(CopyFolder(t / "src", t / "dst", o));
  EXPECT_EQ(ReadFile(t / "dst/a.qbas"), "old");
  // The destination was written after the source and is not older, so this copy comes from the
  // mode, not from a comparison of times.
  o.Mode = cmAlways;
  EXPECT_TRUE(CopyFolder(t / "src", t / "dst", o));
  EXPECT_EQ(ReadFile(t / "dst/a.qbas"), "new");
}

// "$RECYCLE", "recycled" and ".hidden" are skipped, while "$RECYCLE.BIN" is copied like an
// ordinary folder.
TEST(FolderCopy, RecursionSkipsOwnDestinationAndRecycleNamesOnly) {
  TTempFolder t;
  WriteFile(t / "p/a.qbas", "a");
  WriteFile(t / "p/$RECYCLE.BIN/r.qbas", "r");
  WriteFile(t / "p/$RECYCLE/x.qbas", "x");
  WriteFile(t / "p/recycled/y.qbas", "y");
  WriteFile(t / "p/.hidden/z.qbas", "z");
  WriteFile(t / "p/sub/s.qbas", "s");
  TCopyFolderOptions o;
  o.Recurse = true;
  o.Mode = cmAlways;
  // The destination lies inside the source: it is not walked into.
  EXPECT_TRUE(CopyFolder(t / "p", t / "p/backup", o));
  EXPECT_TRUE(fs::exists(t / "p/backup/a.qbas"));
  EXPECT_TRUE(fs::exists(t / "p/backup/$RECYCLE.BIN/r.qbas"));
  EXPECT_TRUE(fs::exists(t / "p/backup/sub/s.qbas"));
  EXPECT_FALSE(fs::exists(t / "p/backup/$RECYCLE"));
  EXPECT_FALSE(fs::exists(t / "p/backup/recycled"));
  EXPECT_FALSE(fs::exists(t / "p/backup/.hidden"));
  // Would exist if the walk had entered the destination it was filling.
  EXPECT_FALSE(fs::exists(t / "p/backup/backup"));
  // Flatten puts the subfolders' files into the destination itself.
  o.Flatten = true;
  EXPECT_TRUE(CopyFolder(t / "p/sub", t / "flat", o));
  o.Flatten = true;
  // s.qbas is already in "flat" from the call before; r.qbas lies only in subfolders of "p", so it
  // shows the flattening of this call.
  EXPECT_TRUE(CopyFolder(t / "p", t / "flat", o));
  EXPECT_TRUE(fs::exists(t / "flat/s.qbas"));
  EXPECT_TRUE(fs::exists(t / "flat/r.qbas"));
}

TEST(FolderCopy, NoToAllHoldsForOneCallAndItsSubfolders) {
  TTempFolder t;
  // Each file holds the first three letters of its path, "src" or "dst", so its content later
  // tells which side it came from.
  for (const char* f : {"src/a.qbas", "src/b.qbas", "src/sub/c.qbas", "dst/a.qbas", "dst/b.qbas", "dst/sub/c.qbas"})
    WriteFile(t / f, std::string(f).substr(0, 3));
  TCopyFolderOptions o;
  o.Recurse = true;
  o.Mode = cmAsk;
  // Counts over all three calls below: one question in each gives 1, 2 and 3.
  int asked = 0;
  std::string question;
  TCopyFolderHooks hooks;
  hooks.AskOverwrite = [&](const std::string& q) {
    ++asked;
    question = q;
    return TOverwriteAnswer::NoToAll;
  };
  TCopyFolderState s;
  EXPECT_TRUE(CopyFolder(t / "src", t / "dst", o, hooks, &s));
  EXPECT_EQ(asked, 1);
  // a, b and sub/c all exist on both sides: the one answer covers the two files at the top and the
  // one in the subfolder.
  EXPECT_EQ(s.LeftAlone, 3);
  EXPECT_EQ(ReadFile(t / "dst/sub/c.qbas"), "dst");
  // Only the folder part is compared, since the order in which a directory lists its files is not
  // fixed and either file may be asked about first.
  EXPECT_EQ(question.rfind("Replace " + t.Path() + "/dst/", 0), 0u) << question;
  EXPECT_NE(question.find(" created "), std::string::npos);
  EXPECT_NE(question.find("\rwith " + t.Path() + "/src/"), std::string::npos);
  // The next call asks again; Cancel stops it with false.
  hooks.AskOverwrite = [&](const std::string&) {
    ++asked;
    return TOverwriteAnswer::Cancel;
  };
  EXPECT_FALSE(CopyFolder(t / "src", t / "dst", o, hooks, &s));
  EXPECT_EQ(asked, 2);
  // Yes to All copies the rest without asking.
  hooks.AskOverwrite = [&](const std::string&) {
    ++asked;
    return TOverwriteAnswer::YesToAll;
  };
  EXPECT_TRUE(CopyFolder(t / "src", t / "dst", o, hooks, &s));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(s.Overwritten, 3);
  EXPECT_EQ(ReadFile(t / "dst/sub/c.qbas"), "src");
}

TEST(FolderCopy, FailuresAreReported) {
  TTempFolder t;
  WriteFile(t / "src/a.qbas", "a");
  // A source file that cannot be read (a link to nothing).
  fs::create_symlink(t / "nowhere.qbas", t / "src/b.qbas");
  TCopyFolderState s;
  TCopyFolderOptions o;
  EXPECT_FALSE(CopyFolder(t / "src", t / "dst", o, {}, &s));
  ASSERT_EQ(s.Failed.size(), 1u);
  EXPECT_NE(s.Failed[0].find("b.qbas"), std::string::npos);
  // The unreadable b.qbas does not keep a.qbas from being copied.
  EXPECT_EQ(s.Copied, 1);
  // A copy over an older file that fails part way (a file size limit, as a
  // full disk) keeps the older file whole and is reported.
  const std::string big(100000, 'n');
  WriteFile(t / "src/a.qbas", big);
  WriteFile(t / "dst/a.qbas", "old");
  o.Mode = cmAlways;
  // The size limit holds for a whole process and a lowered hard limit cannot normally be raised
  // again, so a child process takes it and the later tests keep writing freely.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past 4096 bytes fails with an error instead of killing the
    // child, so the copy of 100000 bytes breaks off and CopyFolder can report it.
    const struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Two failures are expected: the cut a.qbas and the dangling link b.qbas, which is still in
    // the source. The child hands its verdict over as exit code and leaves by _exit, so no
    // destructors or exit handlers run in it.
    TCopyFolderState cut;
    const bool copied = CopyFolder(t / "src", t / "dst", o, {}, &cut);
    ::_exit(!copied && cut.Failed.size() == 2 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a cut copy was reported as made";
  EXPECT_EQ(ReadFile(t / "dst/a.qbas"), "old");
  // No partly written file with "tmp~" in its name may stay behind next to the kept one.
  for (const auto& e : fs::directory_iterator(t / "dst"))
    EXPECT_EQ(e.path().filename().string().find("tmp~"), std::string::npos) << e.path();
  o.Mode = cmNever;
  // An uncreatable destination (a file stands in its way).
  WriteFile(t / "blocker", "x");
  try {
    CopyFolder(t / "src", t / "blocker/inner", o);
    FAIL() << "no error";
  } catch (const ECopyFolderError& e) {
    // The message shows the folder with a closing slash, although the call passed it without one.
    EXPECT_EQ(std::string(e.what()), "Cannot create " + t.Path() + "/blocker/inner/");
  }
  // An empty mask is refused with the message.
  std::string message;
  TCopyFolderHooks hooks;
  hooks.ShowMessage = [&](const std::string& m) { message = m; };
  o.Mask = "";
  EXPECT_FALSE(CopyFolder(t / "src", t / "dst", o, hooks));
  EXPECT_EQ(message, "Invalid mask \"\" entered, see documentation");
}

TEST(FolderCopy, ReadOnlyCleared) {
  TTempFolder t;
  WriteFile(t / "src/a.qbas", "a");
  fs::permissions(t / "src/a.qbas", fs::perms::owner_read | fs::perms::group_read);
  TCopyFolderOptions o;
  o.ClearReadOnly = true;
  EXPECT_TRUE(CopyFolder(t / "src", t / "dst", o));
  const auto perms = fs::status(t / "dst/a.qbas").permissions();
  // The source is readable only by owner and group. The copy must gain the owner's write
  // permission and still keep the group's read permission, so the bits are added to and not
  // replaced.
  EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
  EXPECT_NE(perms & fs::perms::group_read, fs::perms::none);
}

TEST(FolderCopy, HistoryCopiesHeadersOnlyAfterModules) {
  TTempFolder t;
  WriteFile(t / "p/x_main.qbas", "m");
  WriteFile(t / "p/x.h", "h");
  TDesignerHistory history;
  std::vector<std::string> warnings;
  history.Warning = [&](const std::string& w) { warnings.push_back(w); };
  EXPECT_TRUE(history.CopyGeneratedFiles(t / "p", t / "out"));
  EXPECT_TRUE(fs::exists(t / "out/x.h"));
  // A module that cannot be copied: the headers are not copied after it.
  WriteFile(t / "q/y.h", "h");
  fs::create_symlink(t / "nowhere", t / "q/y_main.qbas");
  // y.h could be copied by itself; its absence from "out2" shows that the failed module stopped
  // the headers.
  EXPECT_FALSE(history.CopyGeneratedFiles(t / "q", t / "out2"));
  EXPECT_FALSE(fs::exists(t / "out2/y.h"));
  // The list gathers warnings from both calls, so a single entry also means that the successful
  // first copy gave none.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("y_main.qbas"), std::string::npos);
}

}  // namespace test_folder_copy
