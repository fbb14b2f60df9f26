// File names: separators, folder parts and case-insensitive lookup.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "tests/support/scratch.h"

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
