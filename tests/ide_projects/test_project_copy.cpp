// Save Project As's copy and a file in the new folder that its user may
// write but not read: it is never written over, and the copy names it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "ide/projects/project.h"
#include "platform/paths.h"
#include "projects_fixture.h"
#include "tests/support/plain_user.h"

namespace qb::test {
namespace test_project_copy {
namespace {

using ide::TIdeProject;

TEST(ProjectCopy, AFileOfTheNewFolderThatCannotBeReadIsNeverWrittenOver) {
  // The scratch folders are open to the plain user; the stranger's file is
  // the plain user's own, writable but not readable.
  ASSERT_EQ(::chmod(ProgramScratch().c_str(), 0711), 0);
  const fs::path from = ScratchFolder("from"), to = ScratchFolder("to");
  ASSERT_EQ(::chmod(from.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(to.c_str(), 0777), 0);
  WriteAll(from / "main.qbas", "program main\r\nend.\r\n");
  WriteAll(from / "util.qbas", "module util\r\nend.\r\n");
  WriteAll(from / "p.qbpav", "[DEVICE]\r\nName=ATmega16\r\nClock=8000000\r\n[FILES]\r\nCount=2\r\n"
                             "File0=main.qbas\r\nFile1=util.qbas\r\n");
  for (const char* name : {"main.qbas", "util.qbas", "p.qbpav"}) ASSERT_EQ(::chmod((from / name).c_str(), 0644), 0);
  const std::string stranger = "module util\r\n' a stranger's module\r\nend.\r\n";
  WriteAll(to / "util.qbas", stranger);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((to / "util.qbas").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod((to / "util.qbas").c_str(), 0200), 0);

  EXPECT_TRUE(AsPlainUser([&] {
    TIdeProject p;
    p.CompilerFolder = CompilerFolder();
    if (!p.LoadFromFile((from / "p.qbpav").string())) return false;
    bool asked = false;
    auto copy = p.CopyTo((to / "q.qbpav").string(), CompilerFolder(), [&](const std::string&, const std::string&) {
      asked = true;
      return true;
    });
    const std::string said = "File '" + (to / "util.qbas").string() + "' cannot be read: Permission denied";
    return !copy && !asked && p.LastError().find(said) != std::string::npos;
  }));
  ASSERT_EQ(::chmod((to / "util.qbas").c_str(), 0644), 0);
  EXPECT_EQ(ReadAll(to / "util.qbas"), stranger);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(to)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"util.qbas"});
}

// After a copy that replaced a stranger's file and added others, the new
// project's own file cannot be written (a close that reports a lost write):
// the way back gives the stranger's file its content again and removes what
// the copy added, so the folder is as it was.
TEST(ProjectCopy, TheWayBackLeavesTheNewFolderAsItWas) {
  const fs::path from = ScratchFolder("from"), to = ScratchFolder("to");
  WriteAll(from / "main.qbas", "program main\r\nend.\r\n");
  WriteAll(from / "util.qbas", "module util\r\nend.\r\n");
  WriteAll(from / "p.qbpav", "[DEVICE]\r\nName=ATmega16\r\nClock=8000000\r\n[FILES]\r\nCount=2\r\n"
                             "File0=main.qbas\r\nFile1=util.qbas\r\n");
  WriteAll(from / "p.cfg", "<?xml version=\"1.0\"?>\n");
  const std::string stranger = "module util\r\n' a stranger's module\r\nend.\r\n";
  WriteAll(to / "util.qbas", stranger);
  TIdeProject p;
  p.CompilerFolder = CompilerFolder();
  ASSERT_TRUE(p.LoadFromFile((from / "p.qbpav").string())) << p.LastError();
  auto copy = p.CopyTo((to / "q.qbpav").string(), CompilerFolder(),
                       [](const std::string&, const std::string&) { return true; });
  ASSERT_TRUE(copy) << p.LastError();
  EXPECT_EQ(ReadAll(to / "util.qbas"), ReadAll(from / "util.qbas"));
  EXPECT_TRUE(fs::exists(to / "main.qbas") && fs::exists(to / "q.cfg"));
  platform::FailReplaceStep(platform::TReplaceStep::Close, EIO);
  EXPECT_FALSE(copy->SaveToFile(copy->FileName));
  platform::FailReplaceStep(platform::TReplaceStep::Close, 0);
  EXPECT_TRUE(p.RevertCopy());
  EXPECT_EQ(ReadAll(to / "util.qbas"), stranger);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(to)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"util.qbas"});
}

}  // namespace
}  // namespace test_project_copy
}  // namespace qb::test
