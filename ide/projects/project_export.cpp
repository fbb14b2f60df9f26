/*
 * Copies a project's folder to another place and rewrites the copied project file to fit there.
 * The two questions about the destination and the trial write are separate calls; the export
 * itself repeats only the test for a destination inside the project. Paths are normalized before
 * they are compared or joined. The first failure ends the export, and what was copied by then
 * stays.
 */
#include "ide/projects/project_export.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "ide/projects/project.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {
namespace fs = std::filesystem;

namespace {

fs::path Normal(const std::string& folder) {
  std::error_code ec;
  // The destination may not exist yet: weakly_canonical resolves links in the part that exists and
  // keeps the rest as text. If even that fails, the path is cleaned up as text alone.
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(folder), ec), ec);
  if (ec) p = fs::absolute(fs::path(folder)).lexically_normal();
  // No trailing separator: "a/b/" and "a/b" are one folder.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

// The file is resolved before its folder is taken, so a project file reached through a link gives
// the folder of the real file.
fs::path ProjectFolder(const std::string& projectFile) { return Normal(projectFile).parent_path(); }

// Copies one entry of the project folder to `to`: a folder with all it
// holds, a symbolic link as a link, a file whole through the replace-whole
// write (an older copy there is replaced only by a complete one).
bool CopyEntry(const fs::directory_entry& entry, const fs::path& to, std::string& error) {
  std::error_code ec;
  auto failed = [&](const std::string& reason) {
    error = "\"" + entry.path().string() + "\" cannot be copied to \"" + to.string() + "\": " + reason;
    return false;
  };
  // Tested before is_directory, which follows links and would copy the linked folder's content
  // instead of the link.
  if (entry.is_symlink(ec)) {
    fs::copy_symlink(entry.path(), to, ec);
    return ec ? failed(ec.message()) : true;
  }
  if (entry.is_directory(ec)) {
    fs::create_directories(to, ec);
    if (ec) return failed(ec.message());
    for (fs::directory_iterator it(entry.path(), ec), end; !ec && it != end; it.increment(ec))
      if (!CopyEntry(*it, to / it->path().filename(), error)) return false;
    return ec ? failed(ec.message()) : true;
  }
  // When the entry's type can't be told, the copy ends here rather than treating the entry as a
  // plain file.
  if (ec) return failed(ec.message());
  if (!platform::CopyFileReplacing(entry.path().string(), to.string()))
    return failed(std::generic_category().message(errno));
  return true;
}

}  // namespace

bool DestinationInsideProject(const std::string& projectFile, const std::string& destination) {
  const fs::path source = ProjectFolder(projectFile);
  const fs::path target = Normal(destination);
  // Compared part by part, not as text: "/w/app" is no parent of "/w/app2", though the text is a
  // prefix. Reaching the end of the source means the target is the same folder or lies below it.
  auto s = source.begin(), t = target.begin();
  for (; s != source.end(); ++s, ++t)
    if (t == target.end() || *s != *t) return false;
  return true;
}

bool ExportReplacesFiles(const std::string& projectFile, const std::string& destination) {
  std::error_code ec;
  const fs::path source = ProjectFolder(projectFile);
  const fs::path target = Normal(destination);
  for (fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::path there = target / fs::relative(it->path(), source, ec);
    // A folder present in both places doesn't count, because the copy merges into it.
    // symlink_status doesn't follow links, so a dangling link at the destination counts as
    // existing.
    if (!ec && !it->is_directory(ec) && fs::exists(fs::symlink_status(there, ec))) return true;
  }
  return false;
}

bool PrepareExportDestination(const std::string& destination, std::string& error) {
  std::error_code ec;
  const fs::path target = Normal(destination);
  fs::create_directories(target, ec);
  if (ec || !fs::is_directory(target, ec)) {
    error = "Folder \"" + target.string() + "\" cannot be created" + (ec ? ": " + ec.message() : "") + ".";
    return false;
  }
  // An existing folder need not be writable, so an empty file is really written and then removed.
  const fs::path probe = target / ".qb-export-probe";
  if (!platform::WriteFileReplacing(probe.string(), "")) {
    error = "Folder \"" + target.string() + "\" cannot be written.";
    return false;
  }
  fs::remove(probe, ec);
  return true;
}

bool ExportProjectFolder(const std::string& projectFile, const std::string& destination,
                         const std::string& compilerFolder, std::string& error) {
  std::error_code ec;
  const fs::path source = ProjectFolder(projectFile);
  const fs::path target = Normal(destination);
  // Tested before anything is created: a copy below the source would meet its own output while
  // walking.
  if (DestinationInsideProject(projectFile, destination)) {
    error = "Folder \"" + target.string() + "\" lies inside the project folder.";
    return false;
  }
  fs::create_directories(target, ec);
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
    if (!CopyEntry(*it, target / it->path().filename(), error)) return false;
  if (ec) {
    error = "Folder \"" + source.string() + "\" cannot be read: " + ec.message();
    return false;
  }

  // The copy's own paths only: the old ones pointed into the old place.
  const std::string copied = (target / Normal(projectFile).filename()).string();
  // The sections are emptied in the file itself before the project is loaded from it, so the load
  // can't take the old paths from there.
  platform::TIniFile ini(copied);
  for (const char* section : {"SEARCH_PATH", "HEADER_PATH"}) {
    ini.EraseSection(section);
    ini.WriteInteger(section, "Count", 0);
  }
  if (!ini.UpdateFile()) {
    error = "Project file \"" + copied + "\" cannot be written.";
    return false;
  }
  TIdeProject project;
  project.CompilerFolder = compilerFolder;
  if (!project.LoadFromFile(copied)) {
    error = project.LastError().empty() ? "Project file \"" + copied + "\" cannot be read." : project.LastError();
    return false;
  }
  for (int32_t i = 0; i < project.Headers.Count(); ++i) {
    const std::string folder = platform::ExtractFilePath(project.Headers[i].FullName());
    // Both sides get a trailing delimiter first, so "inc" and "inc/" compare as one folder.
    std::erase_if(project.HeaderPaths, [&](const std::string& path) {
      return platform::AnsiSameText(platform::IncludeTrailingPathDelimiter(path),
                                    platform::IncludeTrailingPathDelimiter(folder));
    });
  }
  if (!project.SaveToFile(copied)) {
    error = "Project file \"" + copied + "\" cannot be written.";
    return false;
  }
  return true;
}

}  // namespace qb::ide
