// Export of a project: its folder is copied to a folder of its own, and the
// copied project file forgets the search and header paths that pointed into
// the old place, so the copy stands on its own.
#pragma once

#include <string>

namespace qb::ide {

// True when `destination` is the folder of the project file or lies below it
// (a copy there would copy the folder into itself).
bool DestinationInsideProject(const std::string& projectFile, const std::string& destination);

// True when a file or folder of the project's folder already exists at the
// same place below `destination`.
bool ExportReplacesFiles(const std::string& projectFile, const std::string& destination);

// Makes `destination` and checks that a file can be written there; false
// with the reason in `error` otherwise. Nothing is left behind.
bool PrepareExportDestination(const std::string& destination, std::string& error);

// Copies every file and folder of the project file's folder (subfolders
// with their content, symbolic links as links) into `destination`,
// replacing what is there, then rewrites the copied project file with
// SEARCH_PATH and HEADER_PATH emptied (Count 0) and the folders of its
// header files removed from its header paths. `compilerFolder` is the
// IDE's. False with the reason in `error` when the copy failed; the copied
// project file is then left as it is.
bool ExportProjectFolder(const std::string& projectFile, const std::string& destination,
                         const std::string& compilerFolder, std::string& error);

}  // namespace qb::ide
