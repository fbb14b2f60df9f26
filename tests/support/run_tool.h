// Runs a program found on PATH (or given by its path) with an argument list,
// no shell in between: its standard output and error together, and its exit
// code (-1 when it could not start or did not exit).
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qb::test {

struct TToolRun {
  int Code = -1;
  std::string Output;
};

inline TToolRun RunTool(const std::vector<std::string>& args) {
  TToolRun run;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t child = 0;
  const int started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  char chunk[4096];
  for (ssize_t got; started == 0 && (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
    run.Output.append(chunk, static_cast<size_t>(got));
  ::close(pipeEnds[0]);
  if (started != 0) return run;
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.Code = WEXITSTATUS(status);
  return run;
}

}  // namespace qb::test
