// Console output bytes and the console break handler, checked in child
// processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"

namespace qb::platform {
namespace test_console {
namespace {

struct TChild {
  std::string Out;
  bool Exited = false;
  int Code = -1;
};

// Runs body in a child whose standard output is a pipe; the child exits with
// what body returns. With closeReader the parent closes the pipe's reading
// end before the child's body starts: the child waits for the end of a
// second pipe, which the parent closes after the reader.
template <class F>
TChild InChild(F body, bool closeReader = false) {
  int fds[2];
  int go[2];
  EXPECT_EQ(::pipe(fds), 0);
  EXPECT_EQ(::pipe(go), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(go[1]);
    char c;
    while (::read(go[0], &c, 1) > 0) {
    }
    ::close(go[0]);
    ::_exit(body());
  }
  ::close(fds[1]);
  ::close(go[0]);
  if (closeReader) ::close(fds[0]);
  ::close(go[1]);
  TChild r;
  if (!closeReader) {
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.Out.append(buf, size_t(n));
    ::close(fds[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.Exited = WIFEXITED(status);
  r.Code = r.Exited ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Console, WritesBytesUnchanged) {
  TChild r = InChild([] {
    ConsoleWriteLine("352\t0\t \tx\xFF");
    ConsoleWrite(std::string("a\r\r\n\0b", 6));
    return 0;
  });
  EXPECT_EQ(r.Out, std::string("352\t0\t \tx\xFF\r\na\r\r\n\0b", 18));
}

TEST(Console, ClosedReaderDoesNotEndTheProcess) {
  TChild r = InChild(
      [] {
        for (int i = 0; i < 100; ++i) ConsoleWriteLine(std::string(1000, 'x'));
        return 7;
      },
      /*closeReader=*/true);
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.Code, 7);
}

TEST(Console, SinkCapturesOutput) {
  std::string got;
  SetConsoleSink([&](std::string_view b) { got.append(b); });
  ConsoleWriteLine("line");
  SetConsoleSink(nullptr);
  EXPECT_EQ(got, "line\r\n");
}

TEST(Console, BreakSignalsRunTheHandlerAndEndTheProcess) {
  for (int sig : {SIGINT, SIGHUP, SIGTERM}) {
    TChild r = InChild([sig] {
      InstallConsoleBreakHandler([](int s) {
        char c = char('0' + (s % 10));
        (void)!::write(STDOUT_FILENO, &c, 1);
      });
      ::raise(sig);
      return 9;  // not reached
    });
    EXPECT_TRUE(r.Exited) << sig;
    EXPECT_EQ(r.Code, 0) << sig;
    EXPECT_EQ(r.Out, std::string(1, char('0' + sig % 10))) << sig;
  }
  // A handler may choose its own exit code.
  TChild r = InChild([] {
    InstallConsoleBreakHandler([](int) { ::_exit(1); });
    ::raise(SIGINT);
    return 9;
  });
  EXPECT_EQ(r.Code, 1);
}

}  // namespace
}  // namespace test_console
}  // namespace qb::platform
