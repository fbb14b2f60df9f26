/*
 * Walks a folder tree depth first and gathers the project files in it, as a nested result or as a
 * flat list. Both walks read a folder through one sorted listing, so the order doesn't depend on
 * the file system. The nested walk polls a stop flag between entries and records the folders it
 * can't list; the flat one takes no flag and passes over such folders silently.
 */
#include "ide/projects/project_explorer_scan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/text.h"

namespace qb::ide {

namespace fs = std::filesystem;

namespace {

bool IsProjectFile(const fs::path& p) { return platform::AnsiSameText(p.extension().string(), ".qbpav"); }

struct TEntry {
  fs::path Path;
  bool Folder;
};

// The entries of one folder in name order; false when it cannot be read.
bool ListFolder(const fs::path& folder, std::vector<TEntry>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    // Kept apart from ec: an entry whose type can't be told counts as a non-folder instead of
    // failing the whole listing.
    std::error_code typeError;
    // A link to a folder is not entered; a link to a project file is one.
    const bool folderEntry = it->is_directory(typeError) && !it->is_symlink(typeError);
    out.push_back({it->path(), folderEntry});
  }
  std::sort(out.begin(), out.end(), [](const TEntry& a, const TEntry& b) {
    return platform::AnsiCompareText(a.Path.filename().string(), b.Path.filename().string()) < 0;
  });
  return true;
}

void WalkProjectFolder(TFolderDesc& desc, TExplorerScan& scan, const std::atomic<bool>* stop) {
  std::vector<TEntry> entries;
  if (!ListFolder(desc.Path, entries)) {
    scan.Skipped.push_back(desc.Path);
    return;
  }
  for (const TEntry& e : entries) {
    // Each level of the recursion tests the flag itself, so a stop unwinds the whole walk; what
    // was found until then stays in the tree.
    if (stop && stop->load()) {
      scan.Stopped = true;
      return;
    }
    if (e.Folder) {
      auto sub = std::make_unique<TFolderDesc>();
      sub->Name = e.Path.filename().string();
      sub->Path = e.Path.string();
      WalkProjectFolder(*sub, scan, stop);
      // Decided after the subfolder's own walk, so a chain such as a/b/c without a project
      // vanishes from the bottom up.
      if (!sub->Files.empty() || !sub->SubFolders.empty()) desc.SubFolders.push_back(std::move(sub));
    } else if (IsProjectFile(e.Path)) {
      desc.Files.push_back({e.Path.filename().string(), e.Path.string()});
    }
  }
}

void Collect(const fs::path& folder, std::vector<std::string>& out) {
  std::vector<TEntry> entries;
  if (!ListFolder(folder, entries)) return;
  for (const TEntry& e : entries)
    if (e.Folder)
      Collect(e.Path, out);
    else if (IsProjectFile(e.Path))
      out.push_back(e.Path.string());
}

}  // namespace

std::unique_ptr<TExplorerScan> ScanForProjects(const std::string& folder, const std::atomic<bool>* stop) {
  auto scan = std::make_unique<TExplorerScan>();
  // "/work/a//" becomes "/work/a", while "/" stays as it is.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  scan->Root.Name = path;
  scan->Root.Path = path;
  std::error_code ec;
  if (!path.empty() && fs::is_directory(path, ec)) WalkProjectFolder(scan->Root, *scan, stop);
  return scan;
}

std::vector<std::string> CollectProjectFiles(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) Collect(folder, out);
  return out;
}

}  // namespace qb::ide
