// Copying the files of one folder that match a mask into another folder,
// optionally through the subfolders, with a choice of how existing files
// are treated. The designer history copies the generated modules with it
// and the import of older designer projects backs the project folder up
// with it. Plain C++ (std::filesystem); the questions go through hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qb::designer {

// The destination folder could not be created: "Cannot create <folder>".
class ECopyFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The answers of the overwrite question (mode 3).
enum class TOverwriteAnswer { Yes, No, Cancel, NoToAll, YesToAll };

// How an existing destination file is treated.
enum TCopyMode : int {
  cmAlways = 1,      // always replaced
  cmIfNewer = 2,     // replaced when the source was written later
  cmAsk = 3,         // the user is asked
  cmNever = 0,       // any other value: never replaced
};

struct TCopyFolderHooks {
  // Mode 3: asked with the question text ("Replace ... created ...\rwith
  // ... created ..."); without a hook the answer is No.
  std::function<TOverwriteAnswer(const std::string& question)> AskOverwrite;
  // Shows a message (an invalid mask); without a hook nothing is shown.
  std::function<void(const std::string& message)> ShowMessage;
  // Asked before each copy with source, destination and size; false
  // refuses that file. Without a hook every file is approved.
  std::function<bool(const std::string& source, const std::string& destination, uintmax_t size)> Approve;
};

// The counts and choices of one CopyFolder call (shared by its recursion).
struct TCopyFolderState {
  int Copied = 0;
  int Overwritten = 0;
  int LeftAlone = 0;
  int Refused = 0;
  bool YesToAll = false;
  bool NoToAll = false;
  // Files whose copy failed, each "<source>: <reason>".
  std::vector<std::string> Failed;
};

struct TCopyFolderOptions {
  std::string Mask = "*";
  bool ClearReadOnly = false;
  // With Recurse: files of subfolders go into the destination itself.
  bool Flatten = false;
  bool Recurse = false;
  int Mode = cmNever;
  // Mode cmIfNewer: a file whose time equals the target's is copied when
  // the two differ in content. File times here have the file system's
  // clock tick, so a file written twice within one tick looks no newer.
  bool CopyEqualTimesWhenDifferent = false;
};

// True for a name that the mask ("*" any run, "?" one character) matches
// as a whole; letters are compared without regard to case.
bool MatchesMask(const std::string& name, const std::string& mask);

// Copies the files of Source matching the mask into Destination (made with
// its missing parents). Answers true when the walk ran to its end and every
// copy succeeded; false after Cancel, an invalid (empty) mask, or when any
// copy failed (State.Failed names them). Throws ECopyFolderError when the
// destination cannot be created. Source and Destination may use "\" or "/".
bool CopyFolder(const std::string& source, const std::string& destination, const TCopyFolderOptions& options,
                const TCopyFolderHooks& hooks = {}, TCopyFolderState* state = nullptr);

}  // namespace qb::designer
