#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace qb::platform {

std::vector<char*> ChildArgv(const TChildCommand& command) {
  std::vector<char*> argv;
  argv.reserve(command.Arguments.size() + 2);
  argv.push_back(const_cast<char*>(command.Program.c_str()));
  for (const std::string& a : command.Arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

namespace {

// Enters the folder, then runs the program; returns only when one failed
// (errno tells why).
void ExecChild(const TChildCommand& command, char* const* argv) {
  if (!command.Folder.empty() && ::chdir(command.Folder.c_str()) != 0) return;
  ::execv(command.Program.c_str(), argv);
}

// Writes the child's errno to the parent; nothing else can be done there.
void ReportChildError(int fd, int error) {
  ssize_t ignored = ::write(fd, &error, sizeof error);
  (void)ignored;
}

}  // namespace

bool StartDetachedChild(const TChildCommand& command, std::string* error) {
  // Everything the children need is made before they exist.
  std::vector<char*> argv = ChildArgv(command);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // The child starts a session and the program's process, then ends at
    // once: the program is nobody's child to wait for.
    ::close(report[0]);
    ::setsid();
    const pid_t grandChild = ::fork();
    if (grandChild == 0) {
      ExecChild(command, argv.data());
      ReportChildError(report[1], errno);
      ::_exit(127);
    }
    if (grandChild < 0) ReportChildError(report[1], errno);
    ::_exit(0);
  }
  const int forkError = errno;
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    if (error) *error = std::strerror(forkError);
    return false;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe ends with no word when the program runs (its end closed on
  // exec); a word is the reason it does not.
  int childError = 0;
  ssize_t got = 0;
  do got = ::read(report[0], &childError, sizeof childError);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == ssize_t(sizeof childError)) {
    if (error) *error = std::strerror(childError);
    return false;
  }
  return true;
}

}  // namespace qb::platform
