// Scratch folders for tests and benchmarks. Each process makes one folder of
// its own under the temporary folder (TMPDIR when set), with a unique name,
// so that parallel runs and other users never meet; it is removed when the
// process ends (kept when QB_KEEP_PROGRAMS is set). Fixtures take folders of
// their own inside it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qb::test {

// The process's scratch folder; empty when it could not be made.
inline std::filesystem::path ProgramScratch() {
  struct TFolder {
    std::filesystem::path path;
    TFolder() {
      std::string tmpl = (std::filesystem::temp_directory_path() / "qbprogXXXXXX").string();
      if (const char* made = mkdtemp(tmpl.data())) path = made;
    }
    ~TFolder() {
      std::error_code ec;
      if (!path.empty() && !std::getenv("QB_KEEP_PROGRAMS")) std::filesystem::remove_all(path, ec);
    }
  };
  static const TFolder folder;
  return folder.path;
}

// A new, empty folder with a unique name that starts with `prefix`, inside
// the process's scratch folder. Throws when no folder can be made, so that
// nothing is ever written relative to the working folder.
inline std::filesystem::path ScratchFolder(const std::string& prefix) {
  const std::filesystem::path root = ProgramScratch();
  if (!root.empty()) {
    std::string tmpl = (root / (prefix + "XXXXXX")).string();
    if (const char* made = mkdtemp(tmpl.data())) return made;
  }
  throw std::runtime_error("cannot make a scratch folder under " + std::filesystem::temp_directory_path().string());
}

}  // namespace qb::test
