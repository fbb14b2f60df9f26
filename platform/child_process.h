// Programs started with file names. On Linux a file name is the file
// system's bytes; a child gets its program, its arguments and its working
// folder as exactly those bytes, whether or not they read as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace qb::platform {

// The bytes a child is started with: the program (a path with a "/"),
// its arguments, and the folder it starts in (empty: the caller's).
struct TChildCommand {
  std::string Program;
  std::vector<std::string> Arguments;
  std::string Folder;
};

// Starts the command detached (in a session of its own; nobody waits for
// it). False when it could not be started, with the system's reason in
// `error` (when given): the folder could not be entered, the program not
// run.
bool StartDetachedChild(const TChildCommand& command, std::string* error = nullptr);

// The argument vector of execv for the command: the program first, then
// the arguments, a null pointer last (pointing into `command`). Made before
// fork: a child of a program with threads may allocate nothing.
std::vector<char*> ChildArgv(const TChildCommand& command);

}  // namespace qb::platform
