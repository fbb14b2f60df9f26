/*
 * Lists the files below a folder for a cleanup and deletes the chosen ones. ScanProjectFolder
 * starts the recursive WalkCleanFolder, which fills one TCleanScan. DeleteFilesByExtension relies
 * on no earlier scan: it checks each given name against the disk again. Both poll the stop flag
 * between entries, so a stopped run returns what it had done until then.
 */
#include "ide/projects/project_clean.h"

#include <filesystem>
#include <system_error>

#include "platform/text.h"

namespace qb::ide {
namespace fs = std::filesystem;

namespace {

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

bool ListedNoCase(const std::vector<std::string>& list, const std::string& text) {
  for (const std::string& s : list)
    if (platform::AnsiSameText(s, text)) return true;
  return false;
}

void WalkCleanFolder(const fs::path& folder, TCleanScan& scan, const std::atomic<bool>* stop) {
  std::error_code ec;
  std::vector<fs::path> subfolders;
  fs::directory_iterator it(folder, ec), end;
  if (ec) {
    scan.Unreadable.push_back(folder.string());
    return;
  }
  for (; it != end && !Stopped(stop); it.increment(ec)) {
    std::error_code statusError;
    // Looks at the entry itself, not at a link's target, so a linked folder never reaches the
    // subfolder list and a link loop cannot recurse forever.
    const fs::file_status link = it->symlink_status(statusError);
    if (statusError) continue;
    if (fs::is_directory(link)) {
      subfolders.push_back(it->path());
      continue;
    }
    // A link to a folder is neither walked nor listed.
    if (fs::is_symlink(link) && fs::is_directory(it->status(statusError))) continue;
    const std::string ext = it->path().extension().string();
    // The first spelling found is kept: after ".ASM", a later ".asm" adds nothing. A name without
    // extension still goes to Files.
    if (!ext.empty() && !ListedNoCase(scan.Extensions, ext)) scan.Extensions.push_back(ext);
    scan.Files.push_back(it->path().string());
  }
  // A failed increment ends the loop with ec set; entries read before it stay in the scan.
  if (ec) scan.Unreadable.push_back(folder.string());
  for (const fs::path& sub : subfolders) {
    if (Stopped(stop)) return;
    WalkCleanFolder(sub, scan, stop);
  }
}

}  // namespace

const std::vector<std::string>& DefaultCleanExtensions() {
  static const std::vector<std::string> list = {".asm", ".dbg", ".lst", ".dct", ".cp",
                                                ".dlt", ".dic", ".bmk", ".brk"};
  return list;
}

bool IsDefaultCleanExtension(const std::string& extension) {
  return ListedNoCase(DefaultCleanExtensions(), extension);
}

TCleanScan ScanProjectFolder(const std::string& folder, const std::atomic<bool>* stop) {
  TCleanScan scan;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec)) && !fs::is_directory(folder, ec)) return scan;
  WalkCleanFolder(fs::path(folder), scan, stop);
  return scan;
}

std::vector<std::string> DeleteFilesByExtension(const std::string& folder, const std::vector<std::string>& files,
                                                const std::vector<std::string>& extensions,
                                                const std::atomic<bool>* stop) {
  std::vector<std::string> deleted;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(folder), ec);
  for (const std::string& name : files) {
    if (Stopped(stop)) break;
    const fs::path file(name);
    if (!ListedNoCase(extensions, file.extension().string())) continue;
    // Only inside the project folder: the folder holding the entry, with
    // links resolved, lies below the project folder.
    const fs::path holder = fs::weakly_canonical(fs::absolute(file).parent_path(), ec);
    if (ec) continue;
    // Compares whole path components, not text: for root "/p/app", the holder "/p/app/src"
    // matches, while "/p/app2" fails at "app2".
    auto r = root.begin(), h = holder.begin();
    bool inside = true;
    for (; r != root.end() && inside; ++r, ++h) inside = h != holder.end() && *r == *h;
    if (!inside) continue;
    // Judges a link as a link; the removal below then takes the link and leaves its target.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status)) continue;
    if (fs::remove(file, ec) && !ec) deleted.push_back(name);
  }
  return deleted;
}

}  // namespace qb::ide
