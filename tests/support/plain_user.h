// Runs a piece of a test as a user who owns none of the files (uid and gid
// 65534): in a child that gives up root's rights when the tests run as root
// (as CI does), in the test's own process otherwise. So a test of a file its
// user may not read or write holds for root as well.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace qb::test {

// True when `attempt` answered true.
inline bool AsPlainUser(const std::function<bool()>& attempt) {
  if (::geteuid() != 0) return attempt();
  const pid_t child = ::fork();
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
    ::_exit(dropped && attempt() ? 0 : 1);
  }
  int status = -1;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qb::test
