// The built qbavr executable: its exact console bytes and exit codes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver_fixture.h"

extern char** environ;

namespace qb::test {
namespace {

struct TRunResult {
  std::string Out;
  bool Exited = false;
  int Code = -1;
};

TRunResult RunQbavr(const std::vector<std::string>& args) {
  std::string exe = QB_COMPILER_DIR "/qbavr";
  std::vector<char*> argv{exe.data()};
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  TRunResult r;
  if (rc != 0) {
    ::close(fds[0]);
    ADD_FAILURE() << "cannot start " << exe;
    return r;
  }
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.Out.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.Exited = WIFEXITED(status);
  r.Code = r.Exited ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Golden(const char* name) {
  return ReadFileBytes(std::string(QB_TEST_DATA_DIR) + "/golden/compiler_driver/" + name);
}

TEST(QbavrBinary, NoArgumentsPrintsUsageAndDeviceMissing) {
  TRunResult r = RunQbavr({});
  EXPECT_EQ(r.Out, Golden("no_arguments.out"));
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.Code, 1);
}

TEST(QbavrBinary, ShortFormIllegalFileType) {
  TRunResult r = RunQbavr({"-MSF", "-PATmega16", "main.BAS"});
  EXPECT_EQ(r.Out, Golden("short_illegal_file_type.out"));
  EXPECT_EQ(r.Code, 1);
}

TEST(QbavrBinary, BadInputEndsTheRunWithAMessage) {
  TScratch s;
  WriteFile(s.Project / "bad.qbpav", std::string("\x00\xFF[DEVICE\r\nName\r\n=\r\n", 20));
  struct Case {
    std::vector<std::string> Args;
    std::string Expected;
  } cases[] = {
      {{"-Q"}, "error[350]( , Line: 0, Column: 0): Unknown commmand line Option: 'Q'\r\r\n"
               "error[367](, Line: 0, Column: 0): invalid parameter string\r\r\n"},
      {{"-PATmega16", ""}, "error[367](, Line: 0, Column: 0): invalid parameter string\r\r\n"},
      {{"-"}, "error[350]( , Line: 0, Column: 0): Unknown commmand line Option: ''\r\r\n"},
      {{"-PATmega16", "-PF", "/nonexistent/x.qbpav"},
       "error[340]( , Line: 0, Column: 0): File '/nonexistent/x.qbpav' not found\r\r\n"},
      {{"-PF", s.ProjectFolder() + "bad.qbpav"},
       "error[340]( , Line: 0, Column: 0): File 'UNKNOWN.qlk' not found\r\r\n"},
      {{"-PATmega16", "-HEAP-", "m"},
       "error[458]( , Line: 0, Column: 0): Bad HEAP argument: '-'\r\r\n"},
      {{"-PATmega16", "-FO1e999", "-O99999999999999999999999999999999999999999999", "-SP/", "x.qbas"},
       "error[356](, Line: 0, Column: 0): main function is not defined\r\r\n"},
      {{"-P" + std::string(100000, 'x'), "-SP/", "m.qbas"},
       "error[356](, Line: 0, Column: 0): main function is not defined\r\r\n"},
  };
  for (const auto& k : cases) {
    TRunResult r = RunQbavr(k.Args);
    EXPECT_TRUE(r.Exited) << k.Expected;
    EXPECT_EQ(r.Code, 1) << k.Expected;
    EXPECT_NE(r.Out.find(k.Expected), std::string::npos) << r.Out.substr(0, 2000);
  }
}

}  // namespace
}  // namespace qb::test
