// The project explorer's walk: every project file (".qbpav", any letter
// case) below a folder, as a tree of folder descriptions that keeps only
// the folders with a project somewhere below them. Links to folders are not
// followed (a link cycle would never end); unreadable folders are skipped
// and named. Plain C++, no window; runs on a worker thread and stops early
// when asked.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace qb::ide {

inline constexpr int kExplorerFolderKind = 16;
inline constexpr int kExplorerProjectKind = 32;

struct TFileItem {
  std::string Name;  // without folder
  std::string Path;  // full
  int Kind = kExplorerProjectKind;
};

struct TFolderDesc {
  std::string Name;  // without folder
  std::string Path;  // full, no trailing "/"
  int Kind = kExplorerFolderKind;
  std::vector<std::unique_ptr<TFolderDesc>> SubFolders;
  std::vector<TFileItem> Files;
};

struct TExplorerScan {
  TFolderDesc Root;
  std::vector<std::string> Skipped;  // folders that could not be read
  bool Stopped = false;              // the walk was asked to stop
};

// Walks `folder` (a missing folder gives an empty result). Entries are
// taken in name order without regard to case.
std::unique_ptr<TExplorerScan> ScanForProjects(const std::string& folder, const std::atomic<bool>* stop);

// Every project file below `folder`, entering real folders only (the
// projects of "Add All Projects In Folder"), in the walk's order.
std::vector<std::string> CollectProjectFiles(const std::string& folder);

}  // namespace qb::ide
