// File names: separators, folder parts and case-insensitive lookup.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "devkit/scratch.h"
#include "tests/support/long_names.h"
#include "tests/support/plain_user.h"
#include "tests/support/special_files.h"
#include "tests/support/watchdog.h"

namespace qb::platform {
namespace test_paths {
namespace {

TEST(Paths, NameParts) {
  struct Case {
    const char* Path;
    const char* Dir;
    const char* FilePath;
    const char* Name;
    const char* Ext;
  } cases[] = {
      {"C:\\lib\\", "C:\\lib", "C:\\lib\\", "", ""},
      {"C:\\work\\lib", "C:\\work", "C:\\work\\", "lib", ""},
      {"C:\\", "C:\\", "C:\\", "", ""},
      {"/work/lib/", "/work/lib", "/work/lib/", "", ""},
      {"/x", "/", "/", "x", ""},
      {"name.qbas", "", "", "name.qbas", ".qbas"},
      {"dir.v2/main", "dir.v2", "dir.v2/", "main", ""},
      {"a/b.c/main.BAS", "a/b.c", "a/b.c/", "main.BAS", ".BAS"},
      {"", "", "", "", ""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(ExtractFileDir(k.Path), k.Dir) << k.Path;
    EXPECT_EQ(ExtractFilePath(k.Path), k.FilePath) << k.Path;
    EXPECT_EQ(ExtractFileName(k.Path), k.Name) << k.Path;
    EXPECT_EQ(ExtractFileExt(k.Path), k.Ext) << k.Path;
  }
  EXPECT_EQ(ChangeFileExt("a.b/main.qbas", ".qcl"), "a.b/main.qcl");
  EXPECT_EQ(ChangeFileExt("a.b/main", ".qcl"), "a.b/main.qcl");
  EXPECT_EQ(ChangeFileExt("x.qcl", ""), "x");
  EXPECT_EQ(ExtractFileBaseName("C:\\Defs\\ATmega16.qbas"), "ATmega16");
  EXPECT_EQ(NormalizePath("a\\b/c\\"), "a/b/c/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a\\"), "/a\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
  EXPECT_TRUE(IsAbsolutePath("/a"));
  EXPECT_TRUE(IsAbsolutePath("\\a"));
  EXPECT_FALSE(IsAbsolutePath("a/b"));
  EXPECT_EQ(ExpandFileName("/a/./b/../c\\d/"), "/a/c/d/");
  EXPECT_EQ(ExpandFileName("/.."), "/");
  EXPECT_TRUE(IsAbsolutePath(ExpandFileName("rel/x")));
  EXPECT_EQ(ExtractFileName(ExpandFileName("rel/x")), "x");
}

class PathLookup : public ::testing::Test {
 protected:
  PathLookup() {
    Dir = qb::test::ScratchFolder("qbpath");
    std::filesystem::create_directories(Dir / "Defs");
    std::filesystem::create_directories(Dir / "Uses" / "LTE64KW");
    Touch(Dir / "Defs" / "ATmega16.qlk");
    Touch(Dir / "both.txt");
    Touch(Dir / "BOTH.txt");
  }
  ~PathLookup() override { std::filesystem::remove_all(Dir); }
  static void Touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }
  std::string D() const { return Dir.string(); }

  std::filesystem::path Dir;
};

TEST_F(PathLookup, CaseInsensitiveWithExactNameFirst) {
  EXPECT_EQ(ResolveFileName(D() + "/defs/atmega16.QLK"), D() + "/Defs/ATmega16.qlk");
  EXPECT_EQ(ResolveFileName(D() + "\\DEFS\\ATmega16.qlk"), D() + "/Defs/ATmega16.qlk");
  EXPECT_EQ(ResolveFileName(D() + "/uses/lte64kw/"), D() + "/Uses/LTE64KW/");
  EXPECT_EQ(ResolveFileName(D() + "/both.txt"), D() + "/both.txt");
  EXPECT_EQ(ResolveFileName(D() + "/BOTH.txt"), D() + "/BOTH.txt");
  EXPECT_EQ(ResolveFileName(D() + "/Both.TXT"), D() + "/BOTH.txt");  // smallest match in byte order
  EXPECT_EQ(ResolveFileName(D() + "/Defs/missing.qlk"), "");
  EXPECT_EQ(ResolveFileName(D() + "/nothing/ATmega16.qlk"), "");
  EXPECT_EQ(ResolveFileName(""), "");

  EXPECT_TRUE(FileExists(D() + "/DEFS/ATMEGA16.QLK"));
  EXPECT_FALSE(FileExists(D() + "/defs"));
  EXPECT_TRUE(DirectoryExists(D() + "/defs"));
  EXPECT_TRUE(DirectoryExists(D() + "/defs/"));
  EXPECT_FALSE(DirectoryExists(D() + "/Defs/ATmega16.qlk"));
  EXPECT_FALSE(DirectoryExists(""));
  EXPECT_TRUE(FileModificationTime(D() + "/defs/atmega16.qlk").has_value());
  EXPECT_FALSE(FileModificationTime(D() + "/gone").has_value());
}

TEST_F(PathLookup, ReadFileBytesRefusesWhatIsNoRegularFileAtOnce) {
  // A FIFO with no writer, a link to /dev/zero, a folder and a socket: each
  // refused before a byte is read, naming the file and what it is; the
  // caller's bytes stay as they were.
  const auto special = qb::test::SpecialFiles(Dir / "special", "input.hex");
  ASSERT_GE(special.size(), 3u);
  for (const auto& file : special) {
    std::string bytes = "kept";
    TReadError error;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadFileBytes(file.Path, bytes, nullptr, kDefaultReadLimit, &error)) << file.Kind;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << file.Kind;
    EXPECT_EQ(bytes, "kept") << file.Kind;
    EXPECT_EQ(error.Failure, TReadFailure::NotRegular) << file.Kind;
    EXPECT_EQ(ReadErrorText(error), "File '" + file.Path + "' is not a regular file (" + file.Kind + ")");
    EXPECT_EQ(NonRegularFileKind(file.Path), file.Kind);
    EXPECT_FALSE(RegularFileExists(file.Path)) << file.Kind;
    EXPECT_FALSE(ReadFileHead(file.Path, bytes, 2, &error)) << file.Kind;
    EXPECT_EQ(error.Failure, TReadFailure::NotRegular) << file.Kind;
    EXPECT_FALSE(CopyFileReplacing(file.Path, D() + "/copy.hex")) << file.Kind;
    EXPECT_FALSE(std::filesystem::exists(D() + "/copy.hex")) << file.Kind;
  }
  EXPECT_EQ(NonRegularFileKind(D() + "/both.txt"), "");
  EXPECT_TRUE(RegularFileExists(D() + "/BOTH.TXT"));
}

TEST_F(PathLookup, ReadFileBytesTakesNoMoreThanItsBound) {
  const std::string name = D() + "/ten.bin";
  ASSERT_TRUE(WriteFileReplacing(name, "0123456789"));
  struct Case {
    uint64_t Limit;
    bool Read;
  } cases[] = {{10, true}, {11, true}, {9, false}, {0, false}, {UINT64_MAX, true}, {UINT64_MAX - 1, true}};
  for (const auto& k : cases) {
    std::string bytes = "kept";
    TReadError error;
    EXPECT_EQ(ReadFileBytes(name, bytes, k.Limit, &error), k.Read) << k.Limit;
    EXPECT_EQ(bytes, k.Read ? "0123456789" : "kept") << k.Limit;
    if (!k.Read) {
      EXPECT_EQ(error.Failure, TReadFailure::TooLarge);
      EXPECT_EQ(ReadErrorText(error), "File '" + name + "' is larger than " + std::to_string(k.Limit) + " bytes");
    }
  }
  // A head is the first bytes of any length of file.
  for (const auto& [count, head] : {std::pair<uint64_t, const char*>{2, "01"}, {0, ""}, {10, "0123456789"},
                                    {100, "0123456789"}}) {
    std::string bytes = "kept";
    EXPECT_TRUE(ReadFileHead(name, bytes, count)) << count;
    EXPECT_EQ(bytes, head) << count;
  }
  // The system says 0 bytes for a file of /proc: the bound holds all the
  // same, and no more than one byte past it is read.
  {
    std::string maps;
    TReadError error;
    EXPECT_FALSE(ReadFileBytes("/proc/self/maps", maps, 16, &error));
    EXPECT_EQ(error.Failure, TReadFailure::TooLarge);
    EXPECT_TRUE(maps.empty());
    ASSERT_TRUE(ReadFileBytes("/proc/self/maps", maps, UINT64_MAX, &error));
    EXPECT_GT(maps.size(), 16u);
    std::string head;
    ASSERT_TRUE(ReadFileHead("/proc/self/maps", head, 16));
    EXPECT_EQ(head, maps.substr(0, 16));
  }
  std::string bytes;
  TReadError error;
  EXPECT_TRUE(ReadFileBytes(D() + "/empty", bytes, 0, &error) == false);
  EXPECT_EQ(ReadErrorText(error), "File '" + D() + "/empty' does not exist");
  if (::geteuid() != 0) {
    ::chmod(name.c_str(), 0);
    EXPECT_FALSE(ReadFileBytes(name, bytes, 100, &error));
    EXPECT_EQ(ReadErrorText(error), "File '" + name + "' cannot be read: Permission denied");
    ::chmod(name.c_str(), 0644);
  }
}

// The file is opened without waiting (a FIFO would hold the reader), but
// read as usual once it is known to be a regular file: some file systems
// would answer a read without blocking with EAGAIN.
std::vector<int> gProbedFlags;

TEST_F(PathLookup, ARegularFileIsReadWithoutTheNoWaitFlag) {
  ASSERT_TRUE(WriteFileReplacing(D() + "/ten.bin", "0123456789"));
  gProbedFlags.clear();
  SetReadProbe([](int fd) { gProbedFlags.push_back(::fcntl(fd, F_GETFL)); });
  std::string bytes;
  const bool read = ReadFileBytes(D() + "/ten.bin", bytes) && ReadFileHead(D() + "/ten.bin", bytes, 4);
  SetReadProbe(nullptr);
  EXPECT_TRUE(read);
  ASSERT_EQ(gProbedFlags.size(), 2u);
  for (int flags : gProbedFlags) {
    EXPECT_GE(flags, 0);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
  }
}

// On Linux "\\" is a letter of a name: a name that holds one is taken as
// it is when the file system holds it, also with "back/slash.qbas" beside
// it; a Windows-style name read from a stored file still finds its file.
TEST_F(PathLookup, ABackslashIsALetterOfTheNameThatHoldsIt) {
  const std::string exact = D() + "/back\\slash.qbas", other = D() + "/back/slash.qbas";
  std::filesystem::create_directories(D() + "/back");
  ASSERT_TRUE(WriteFileReplacing(other, "module other"));
  ASSERT_TRUE(WriteFileReplacing(exact, "module exact"));
  const timespec older[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), older, 0), 0);
  EXPECT_EQ(NameOnDisk(exact), exact);
  EXPECT_EQ(ResolveFileName(exact), exact);
  std::string bytes, real;
  ASSERT_TRUE(ReadFileBytes(exact, bytes, &real));
  EXPECT_EQ(bytes, "module exact");
  EXPECT_EQ(real, exact);
  EXPECT_TRUE(RegularFileExists(exact));
  EXPECT_NE(FileModificationTime(exact), FileModificationTime(other));
  ASSERT_TRUE(ReadFileHead(exact, bytes, 6));
  EXPECT_EQ(bytes, "module");
  // Without it, the stored name reaches the file it means.
  ASSERT_EQ(::unlink(exact.c_str()), 0);
  EXPECT_EQ(NameOnDisk(exact), other);
  EXPECT_EQ(ResolveFileName(exact), other);
  ASSERT_TRUE(ReadFileBytes(exact, bytes));
  EXPECT_EQ(bytes, "module other");
  // A name a user gives is made absolute byte for byte.
  EXPECT_EQ(AbsoluteFileName("/a/./b/../c\\d/"), "/a/c\\d/");
  EXPECT_EQ(AbsoluteFileName("/a//b\\..\\x"), "/a/b\\..\\x");
  EXPECT_EQ(AbsoluteFileName("/.."), "/");
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(AbsoluteFileName("back\\slash.qbas"), cwd + "/back\\slash.qbas");
  EXPECT_EQ(AbsoluteFileName("./x/../y"), cwd + "/y");
  EXPECT_EQ(ExpandFileName("back\\slash.qbas"), cwd + "/back/slash.qbas");
}

// A name the system cannot look up is not said to be missing: a part of
// 300 bytes, a whole name over 4,096 bytes of a file that exists, a folder
// on the way that may not be searched. Each failure reads as one sentence
// after the name.
TEST_F(PathLookup, NamesTheSystemCannotLookUpAreSaidSo) {
  const std::string deep = qb::test::MakeOverLongFile(Dir, "x.qbas", "module x");
  ASSERT_FALSE(deep.empty());
  struct Case {
    std::string Name;
    int Errno;
  } cases[] = {{D() + "/" + std::string(300, 'n') + ".qbas", ENAMETOOLONG}, {deep, ENAMETOOLONG}};
  for (const Case& k : cases) {
    std::string bytes = "kept";
    TReadError error;
    EXPECT_FALSE(ReadFileBytes(k.Name, bytes, kDefaultReadLimit, &error)) << k.Name.size();
    EXPECT_EQ(bytes, "kept");
    EXPECT_EQ(error.Failure, TReadFailure::Unreadable) << k.Name.size();
    EXPECT_EQ(error.Errno, k.Errno) << k.Name.size();
    EXPECT_EQ(ReadErrorText(error), "File '" + k.Name + "' cannot be read: File name too long");
    EXPECT_EQ(CannotOpenFileText(error), "Cannot open file \"" + k.Name + "\": File name too long.");
  }
  qb::test::RemoveOverLongFile(Dir);
  if (::geteuid() != 0) {
    std::filesystem::create_directories(D() + "/shut");
    ASSERT_TRUE(WriteFileReplacing(D() + "/shut/in.qbas", "x"));
    ::chmod((D() + "/shut").c_str(), 0);
    std::string bytes;
    TReadError error;
    EXPECT_FALSE(ReadFileBytes(D() + "/shut/in.qbas", bytes, kDefaultReadLimit, &error));
    EXPECT_EQ(ReadErrorText(error), "File '" + D() + "/shut/in.qbas' cannot be read: Permission denied");
    ::chmod((D() + "/shut").c_str(), 0755);
  }
  // The sentence of a window that could not open a file names it once.
  const std::pair<TReadError, std::string> texts[] = {
      {{TReadFailure::Missing, "/p/a.qbas", "", 0, ENOENT}, "Cannot open file \"/p/a.qbas\": it does not exist."},
      {{TReadFailure::NotRegular, "/p/pipe.qbas", "FIFO", 0, EINVAL},
       "Cannot open file \"/p/pipe.qbas\": it is not a regular file (FIFO)."},
      {{TReadFailure::TooLarge, "/p/big.qbas", "", 16, EFBIG}, "Cannot open file \"/p/big.qbas\": it is larger than 16 bytes."},
      {{TReadFailure::Unreadable, "/p/shut.qbas", "", 0, EACCES},
       "Cannot open file \"/p/shut.qbas\": Permission denied."},
  };
  for (const auto& [error, text] : texts) EXPECT_EQ(CannotOpenFileText(error), text);
}

TEST_F(PathLookup, WriteFileReplacingLeavesWholeFiles) {
  const std::string target = D() + "/Uses/LTE64KW/lib.qcl";
  ASSERT_TRUE(WriteFileReplacing(target, std::string("first\0bytes", 11)));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(target, bytes));
  EXPECT_EQ(bytes, std::string("first\0bytes", 11));
  ASSERT_TRUE(WriteFileReplacing(target, "second"));
  ASSERT_TRUE(ReadFileBytes(target, bytes));
  EXPECT_EQ(bytes, "second");
  // A folder that does not exist: nothing is written, nothing is left over.
  EXPECT_FALSE(WriteFileReplacing(D() + "/missing/lib.qcl", "x"));
  // A target that is a folder: the write fails and the temporary goes.
  EXPECT_FALSE(WriteFileReplacing(D() + "/Defs", "x"));
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(Dir / "Uses" / "LTE64KW")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  size_t top = 0;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) top += e.path().string().find("tmp~") != std::string::npos;
  EXPECT_EQ(top, 0u);
}

// A write that fails part way (here at a file size limit, as on a full disk)
// leaves the old file byte for byte and no temporary; a replaced file keeps
// its permissions.
TEST_F(PathLookup, WriteFileReplacingKeepsTheOldFileWhenAWriteFails) {
  const std::string target = D() + "/p.hex";
  const std::string old = "old contents\r\n";
  ASSERT_TRUE(WriteFileReplacing(target, old));
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string big(20000, 'x');
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(WriteFileReplacing(target, big) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the failed write was reported as written";
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(target, bytes));
  EXPECT_EQ(bytes, old);
  for (const auto& e : std::filesystem::directory_iterator(Dir))
    EXPECT_EQ(e.path().string().find("tmp~"), std::string::npos) << e.path();

  ASSERT_TRUE(WriteFileReplacing(target, big));
  ASSERT_TRUE(ReadFileBytes(target, bytes));
  EXPECT_EQ(bytes, big);
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// What a folder holds besides its subfolders, by name, for the checks that
// no temporary is left.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A symbolic link is followed to the file it finally names, through links
// relative to their own folder and absolute ones; the links stay links. A
// link to a file not there yet makes that file; a loop of links fails.
TEST_F(PathLookup, WriteFileReplacingFollowsSymbolicLinks) {
  namespace fs = std::filesystem;
  fs::create_directories(Dir / "real");
  std::string bytes;
  ASSERT_TRUE(WriteFileReplacing(D() + "/real/doc.txt", "old"));
  fs::create_symlink("real/doc.txt", Dir / "a.txt");
  fs::create_symlink("a.txt", Dir / "b.txt");
  fs::create_symlink(Dir / "b.txt", Dir / "real" / "c.txt");
  ASSERT_TRUE(WriteFileReplacing(D() + "/real/c.txt", "new"));
  for (const char* link : {"a.txt", "b.txt", "real/c.txt"}) EXPECT_TRUE(fs::is_symlink(Dir / link)) << link;
  ASSERT_TRUE(ReadFileBytes(D() + "/real/doc.txt", bytes));
  EXPECT_EQ(bytes, "new");

  fs::create_symlink("real/later.txt", Dir / "later.txt");
  ASSERT_TRUE(WriteFileReplacing(D() + "/later.txt", "made"));
  EXPECT_TRUE(fs::is_symlink(Dir / "later.txt"));
  ASSERT_TRUE(ReadFileBytes(D() + "/real/later.txt", bytes));
  EXPECT_EQ(bytes, "made");

  // A link to a pipe (or a device) is followed to it; it takes the bytes and
  // stays what it is.
  ASSERT_EQ(::mkfifo((D() + "/real/pipe").c_str(), 0600), 0);
  fs::create_symlink("real/pipe", Dir / "pipe");
  const int reader = ::open((D() + "/real/pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(WriteFileReplacing(D() + "/pipe", "through"));
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_STREQ(got, "through");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(Dir / "real" / "pipe"));
  // With no reader the write is refused at once (it never waits for one)
  // and the pipe stays a pipe. A write that waits is let go by a reader the
  // watchdog opens; it then succeeds, and the check below fails.
  std::atomic<int> late{-1};
  std::pair<bool, int> unread;
  {
    const qb::test::TWatchdog watchdog("the write to a pipe with no reader", [&] {
      late = ::open((D() + "/real/pipe").c_str(), O_RDONLY | O_NONBLOCK);
    });
    errno = 0;
    const bool written = WriteFileReplacing(D() + "/pipe", "nobody");
    unread = {written, errno};
  }
  const bool waited = late >= 0;
  if (waited) ::close(late);
  EXPECT_EQ(unread, (std::pair{false, ENXIO})) << (waited ? "the write waits for a reader of the pipe" : "");
  EXPECT_TRUE(fs::is_fifo(Dir / "real" / "pipe"));
  fs::remove(Dir / "real" / "pipe");

  fs::create_symlink("loop.txt", Dir / "loop.txt");
  errno = 0;
  EXPECT_FALSE(WriteFileReplacing(D() + "/loop.txt", "x"));
  EXPECT_EQ(errno, ELOOP);
  fs::create_symlink("nowhere/x.txt", Dir / "lost.txt");
  EXPECT_FALSE(WriteFileReplacing(D() + "/lost.txt", "x"));
  EXPECT_EQ(Names(Dir / "real"), (std::vector<std::string>{"c.txt", "doc.txt", "later.txt"}));
  for (const std::string& name : Names(Dir)) EXPECT_EQ(name.find("tmp~"), std::string::npos) << name;
}

using qb::test::AsPlainUser;

// Each way the replace-whole write can fail at one of its steps: the write
// says so (false, with errno telling why), the old file stays byte for byte
// and no temporary is left. A close that reports a lost write and a rename
// that fails are planted through the helper's fault seam; a read-only file
// is tried by a plain user, also when the tests run as root.
TEST_F(PathLookup, WriteFileReplacingFailingAtAStepKeepsTheOldFile) {
  struct Row {
    const char* Name;
    std::function<void()> Plant;  // makes the next write fail
    std::function<void()> Undo;
    int Errno;
    bool AsPlainUser = false;
  };
  const std::string target = D() + "/Uses/doc.txt";
  const Row rows[] = {
      {"close reports a lost write", [] { FailReplaceStep(TReplaceStep::Close, EIO); },
       [] { FailReplaceStep(TReplaceStep::Close, 0); }, EIO},
      {"rename fails", [] { FailReplaceStep(TReplaceStep::Rename, EXDEV); },
       [] { FailReplaceStep(TReplaceStep::Rename, 0); }, EXDEV},
      {"read-only file",
       [&] {
         // The folder takes new files from anybody: only the file's own
         // mode keeps it.
         ASSERT_EQ(::chmod(qb::test::ProgramScratch().c_str(), 0711), 0);
         ASSERT_EQ(::chmod(D().c_str(), 0711), 0);
         ASSERT_EQ(::chmod((Dir / "Uses").c_str(), 0777), 0);
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
         }
         ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
       },
       [&] { ASSERT_EQ(::chmod(target.c_str(), 0644), 0); }, EACCES, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    std::filesystem::create_directories(Dir / "Uses");
    ASSERT_TRUE(WriteFileReplacing(target, "the old text"));
    row.Plant();
    const std::string name = row.AsPlainUser ? D() + "/Uses/link.txt" : target;
    if (row.AsPlainUser) std::filesystem::create_symlink("doc.txt", name);
    const std::function<bool()> attempt = [&] {
      errno = 0;
      return !WriteFileReplacing(name, "the new text") && errno == row.Errno;
    };
    const bool failedAsSaid = row.AsPlainUser ? AsPlainUser(attempt) : attempt();
    const bool direct = row.AsPlainUser && AsPlainUser([&] { return !WriteFileReplacing(target, "new") && errno == EACCES; });
    row.Undo();
    EXPECT_TRUE(failedAsSaid) << "the write was reported as done, or without its reason";
    if (row.AsPlainUser) {
      EXPECT_TRUE(direct);
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(target, bytes));
    EXPECT_EQ(bytes, "the old text");
    for (const std::string& left : Names(Dir / "Uses")) EXPECT_EQ(left.find("tmp~"), std::string::npos) << left;
    // With the fault gone the same write goes through.
    ASSERT_TRUE(WriteFileReplacing(target, "the new text"));
    ASSERT_TRUE(ReadFileBytes(target, bytes));
    EXPECT_EQ(bytes, "the new text");
    std::filesystem::remove_all(Dir / "Uses");
  }
}

// A name as long as the file system allows (255 bytes) is written and
// replaced: the temporary's name does not grow with the target's. A name
// whose bytes are not UTF-8 is written under exactly those bytes.
TEST_F(PathLookup, WriteFileReplacingTakesEveryNameTheFileSystemTakes) {
  const std::string longest = D() + "/" + std::string(250, 'n') + ".qbas";
  const std::string latin1 = D() + "/caf\xe9 \xff.qbas";
  for (const std::string& name : {longest, latin1}) {
    SCOPED_TRACE(name.size());
    for (const char* text : {"first", "second"}) {
      ASSERT_TRUE(WriteFileReplacing(name, text)) << std::strerror(errno);
      std::string bytes;
      ASSERT_TRUE(ReadFileBytes(name, bytes));
      EXPECT_EQ(bytes, text);
    }
  }
  std::vector<std::string> names = Names(Dir);
  EXPECT_NE(std::find(names.begin(), names.end(), "caf\xe9 \xff.qbas"), names.end());
  for (const std::string& name : names) EXPECT_EQ(name.find("tmp~"), std::string::npos) << name;
}

// A copy reads the source whole before it writes: a copy that fails part way
// (a file size limit, as on a full disk) keeps the old target, one without
// a source writes nothing. A rename never takes another file's place.
TEST_F(PathLookup, CopiesAndRenamesNeverCutOrReplaceAFile) {
  const std::string source = D() + "/big.qbas", target = D() + "/Defs/big.qbas";
  const std::string big(100000, 'b');
  ASSERT_TRUE(WriteFileReplacing(source, big));
  ASSERT_TRUE(WriteFileReplacing(target, "old"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(CopyFileReplacing(source, target) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "a cut copy was reported as made";
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(target, bytes));
  EXPECT_EQ(bytes, "old");
  ASSERT_TRUE(CopyFileReplacing(source, target));
  ASSERT_TRUE(ReadFileBytes(target, bytes));
  EXPECT_EQ(bytes, big);
  errno = 0;
  EXPECT_FALSE(CopyFileReplacing(D() + "/none.qbas", D() + "/Defs/none.qbas"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(Dir / "Defs" / "none.qbas"));

  errno = 0;
  EXPECT_FALSE(RenameFileNoReplace(source, target));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(ReadFileBytes(source, bytes));
  EXPECT_EQ(bytes, big);
  ASSERT_TRUE(RenameFileNoReplace(source, D() + "/moved.qbas"));
  EXPECT_FALSE(std::filesystem::exists(source));
  ASSERT_TRUE(ReadFileBytes(D() + "/moved.qbas", bytes));
  EXPECT_EQ(bytes, big);
}

// A writer killed half way (here by the signal of the file size limit, as
// the system sends it by default) leaves the old file and nothing else.
TEST_F(PathLookup, WriteFileReplacingKilledHalfWayLeavesNoTemporary) {
  const std::string target = D() + "/Uses/LTE64KW/lib.qcl";
  ASSERT_TRUE(WriteFileReplacing(target, "old"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    const struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(WriteFileReplacing(target, std::string(20000, 'x')) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(Names(Dir / "Uses" / "LTE64KW"), std::vector<std::string>{"lib.qcl"});
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(target, bytes));
  EXPECT_EQ(bytes, "old");
}

// A program installed in <prefix>/bin/ reads its data from
// <prefix>/share/quorbasic/; any other program (the build tree's, or one in
// a bin/ without that folder) from its own folder.
TEST_F(PathLookup, DataFolderOfAnInstalledProgram) {
  std::filesystem::create_directories(Dir / "usr" / "bin");
  std::filesystem::create_directories(Dir / "usr" / "share" / "quorbasic");
  std::filesystem::create_directories(Dir / "opt" / "bin");
  std::filesystem::create_directories(Dir / "build" / "qbavr");
  struct Case {
    const char* Program;
    const char* Data;
  } cases[] = {
      {"/usr/bin/", "/usr/share/quorbasic/"},
      {"/usr/bin", "/usr/share/quorbasic/"},
      {"/opt/bin/", "/opt/bin/"},
      {"/build/qbavr/", "/build/qbavr/"},
  };
  for (const Case& k : cases) EXPECT_EQ(DataFolderOf(D() + k.Program), D() + k.Data) << k.Program;
}

TEST(Paths, ProgramFolderHoldsTheRunningProgram) {
  std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(DirectoryExists(folder));
}

TEST(Paths, RelativePaths) {
  struct Case {
    const char* Path;
    bool Relative;
  } cases[] = {{"", false},           {"$(lib)\\x", false}, {"\\root", false},
               {"/root", false},      {"~user", false},     {"C:\\work", false},
               {"c:\\", false},       {"d:/x", false},      {"lib\\x.qbas", true},
               {"main.qbas", true},   {"C:", true},         {"C:x", true}};
  for (const auto& k : cases) EXPECT_EQ(IsRelativePath(k.Path), k.Relative) << k.Path;
}

TEST(Paths, FileNameWithoutExt) {
  EXPECT_EQ(FileNameWithoutExt("C:\\a\\b.c.qbas"), "b");
  EXPECT_EQ(FileNameWithoutExt("/x/y/main.qbas"), "main");
  EXPECT_EQ(FileNameWithoutExt("unit"), "unit");
  EXPECT_EQ(FileNameWithoutExt("dir.d/noext"), "noext");
}

}  // namespace
}  // namespace test_paths
}  // namespace qb::platform
