// The walk and the deletion behind Clean Project Folder (no window): every
// file below a project folder is listed with its extension; files whose
// extension is chosen are deleted. Symbolic links to folders are never
// followed, folders are never deleted, and nothing outside the project
// folder is touched. Both may run on a worker thread; a stop request ends
// them early.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace qb::ide {

// ".asm,.dbg,.lst,.dct,.cp,.dlt,.dic,.bmk,.brk": ticked when listed.
const std::vector<std::string>& DefaultCleanExtensions();
bool IsDefaultCleanExtension(const std::string& extension);

struct TCleanScan {
  // Extensions with their dot, each once without regard to case, in the
  // order found (files of a folder before its subfolders).
  std::vector<std::string> Extensions;
  // Every file found (full names), in the same order.
  std::vector<std::string> Files;
  // Folders that could not be read; they were skipped.
  std::vector<std::string> Unreadable;
};

TCleanScan ScanProjectFolder(const std::string& folder, const std::atomic<bool>* stop = nullptr);

// Deletes each file of `files` that lies inside `folder`, is no folder,
// still exists and has one of `extensions` (without regard to case). The
// full names of the files deleted; one that cannot be deleted is skipped.
std::vector<std::string> DeleteFilesByExtension(const std::string& folder, const std::vector<std::string>& files,
                                                const std::vector<std::string>& extensions,
                                                const std::atomic<bool>* stop = nullptr);

}  // namespace qb::ide
