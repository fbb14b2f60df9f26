/*
 * Keeps the open projects of a group, at most one of them active, and reads and writes the group
 * file. The group owns its projects in a vector, and the active one is a plain pointer to one of
 * them, so it must be cleared or moved before that project is destroyed. Opening runs from the
 * search for an already open project through loading to attaching and, if asked, activating; group
 * loading and reloading reuse those steps. The free functions sort files by extension and edit one
 * project's paths and file lists.
 */
#include "ide/projects/project_group.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {

namespace fs = std::filesystem;
using platform::AnsiLowerCase;
using platform::AnsiSameText;
using platform::ExtractFilePath;
using platform::FileExists;

namespace {

// The most a group file may hold: far more than any group of projects.
constexpr uint64_t kGroupReadLimit = uint64_t(16) << 20;

// The empty string is found in every string, so it has to be ruled out first.
bool IsImageExt(const std::string& lower) {
  return !lower.empty() && std::string_view(".jpg, .jpeg, .bmp, .gif, .png").find(lower) != std::string::npos;
}

// The name as the group file stores it: relative to the group file's folder
// when the project lies at or below it, else "../" steps from the common
// folder; a name on another root stays absolute.
std::string RelativeTo(const std::string& folder, const std::string& name) {
  fs::path base(folder), target(name);
  // Works on the text alone, not the disk. With the folder "/w/g/", "/w/g/p/a.qbpav" gives
  // "p/a.qbpav" and "/w/p/a.qbpav" gives "../p/a.qbpav".
  fs::path rel = target.lexically_relative(base);
  if (rel.empty()) return name;
  return platform::NormalizePath(rel.generic_string());
}

}  // namespace

// The extension comes with its dot, in any letter case. No extension gives 255, one that isn't
// listed gives 4.
int32_t FileKindOfExt(std::string_view ext) {
  std::string e = AnsiLowerCase(ext);
  if (e.empty()) return 255;
  if (e == ".qbas" || e == ".abas") return 1;
  if (e == ".qcl") return 2;
  if (e == ".hex" || e == ".asm" || e == ".lst" || e == ".log") return 3;
  if (e == ".jpg" || e == ".jpeg" || e == ".bmp" || e == ".png" || e == ".gif") return 5;
  if (e == ".pld") return 6;
  if (e == ".ihex") return 7;
  if (e == ".xml") return 8;
  return 4;
}

int32_t FileImageIndex(std::string_view ext) {
  std::string e = AnsiLowerCase(ext);
  if (e == ".qbas" || e == ".abas") return 180;
  if (e == ".xml") return 154;
  return 96;
}

const std::vector<TFolderNodeInfo>& ProjectFolderNodes() {
  // Built once and never changed, so the pointers that FolderNodeInfo hands out stay valid.
  static const std::vector<TFolderNodeInfo> nodes = {
      {fkSources, "Sources", 180, 93},
      {fkHeaders, "Header Files", 96, 93},
      {fkBinaries, "Binaries", 182, 93},
      {fkDefines, "Project Level Defines", 182, 93},
      {fkImages, "Image Files", 183, 93},
      {fkEeprom, "EEPROM Files", 182, 93},
      {fkActiveComments, "Active Comments Files", 154, 93},
      {fkOutputs, "Output Files", 184, 93},
      {fkDesigner, "PNRA File", 187, 93},
      {fkOthers, "Other Files", 185, 94},
  };
  return nodes;
}

const TFolderNodeInfo* FolderNodeInfo(TFolderKind kind) {
  for (const auto& n : ProjectFolderNodes())
    if (n.Kind == kind) return &n;
  return nullptr;
}

// Not the same grouping as FileKindOfExt: ".hex" and ".log" share kind 3 with ".asm" there, but
// fall to fkOthers here.
TFolderKind FolderKindOfExt(std::string_view ext) {
  std::string e = AnsiLowerCase(ext);
  if (e == ".qbas" || e == ".abas") return fkSources;
  if (e == ".h") return fkHeaders;
  if (e == ".qcl") return fkBinaries;
  if (e == ".pld") return fkDefines;
  if (IsImageExt(e)) return fkImages;
  if (e == ".ihex") return fkEeprom;
  if (e == ".xml") return fkActiveComments;
  if (e == ".asm" || e == ".lst") return fkOutputs;
  if (e == ".pnra") return fkDesigner;
  return fkOthers;
}

// The result points into `project` and lives no longer than it. Output files have no list, so
// callers must be ready for nullptr.
TquorFileList* FileListOfKind(TIdeProject& project, TFolderKind kind) {
  switch (kind) {
    case fkSources: return &project.Files;
    case fkHeaders: return &project.Headers;
    case fkBinaries: return &project.Binaries;
    case fkDefines: return &project.Defines;
    case fkImages: return &project.Images;
    case fkEeprom: return &project.EepromFiles;
    case fkActiveComments: return &project.ActiveCommentFiles;
    case fkOthers: return &project.OtherFiles;
    case fkDesigner: return &project.DesignerFiles;
    case fkOutputs: return nullptr;
  }
  return nullptr;
}

bool ReadProjectGroupFile(const std::string& fileName, TProjectGroupFile& group, std::string& error) {
  // Reset first, so a failed read leaves an empty group and not the caller's old content.
  group = TProjectGroupFile();
  std::string bytes;
  // A FIFO, a device or a folder of the name is refused before it is read,
  // naming it and what it is.
  platform::TReadError why;
  if (!platform::ReadFileBytes(fileName, bytes, kGroupReadLimit, &why)) {
    error = why.Failure == platform::TReadFailure::Missing
                ? "Project group file \"" + fileName + "\" cannot be read."
                : platform::ReadErrorText(why) + ".";
    return false;
  }
  if (bytes.find('\0') != std::string::npos) {
    error = "Project group file \"" + fileName + "\" is damaged (it is not a text file).";
    return false;
  }
  platform::TIniFile ini;
  ini.LoadFromText(bytes);
  std::string folder = ExtractFilePath(platform::ExpandFileName(fileName));
  // Keys beyond Count (left by a larger group saved before) are not read;
  // only the keys present are visited, however large Count is.
  for (const auto& [index, value] : ini.ReadCountedEntries("PROJECTS", "Project")) {
    std::string name = platform::NormalizePath(platform::Trim(value));
    if (name.empty()) continue;
    // Relative names count from the group file's own folder, not from the working folder, so a
    // group can be moved together with its projects.
    if (platform::IsRelativePath(name)) name = platform::ExpandFileName(folder + name);
    group.Projects.push_back(name);
  }
  // Without the key the index is -1, which LoadProjectGroup takes as no active project.
  group.ActiveIndex = ini.ReadInteger("ActiveProject", "Index", -1);
  return true;
}

// Keeps just one of the two library folders in the search paths, chosen by the flash size of the
// project's device. The folder names are appended directly, so compilerFolder must end with its
// delimiter.
void SetLibrarySearchPath(TIdeProject& project, const std::string& compilerFolder) {
  std::string lte = compilerFolder + "Uses/LTE64KW/", gt = compilerFolder + "Uses/GT64KW/";
  bool small = project.DeviceModel().IsFlashAtMost64KWords();
  const std::string& own = small ? lte : gt;
  const std::string& other = small ? gt : lte;
  auto& paths = project.SearchPaths;
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [&](const std::string& p) { return AnsiSameText(p, other); }),
              paths.end());
  // A folder already listed keeps its place. Otherwise it goes in second: {A, B} becomes {A, own,
  // B}, and an empty list gets it as its only entry.
  if (NameListIndexOf(paths, own) < 0) paths.insert(paths.begin() + std::min<size_t>(1, paths.size()), own);
}

void AddSearchFolder(TIdeProject& project, const std::string& folder) {
  // The delimiter is added before the test for duplicates, so "lib" and "lib/" don't both get in.
  NameListAddUnique(project.SearchPaths, platform::IncludeTrailingPathDelimiter(folder));
}

// Changes the lists only, not the disk. The entry is copied as a whole, so everything but its
// folder and name moves along unchanged; an unknown old name does nothing.
void MoveFileEntry(const std::string& oldName, const std::string& newName, TquorFileList& target,
                   TquorFileList& source) {
  int32_t at = source.IndexOf(platform::NormalizePath(oldName));
  if (at < 0) return;
  TquorFile entry = source[at];
  std::string renamed = platform::NormalizePath(newName);
  entry.Folder = ExtractFilePath(renamed);
  entry.Name = platform::ExtractFileName(renamed);
  target.Insert(-1, entry);
  // Looked up again because the insertion may have shifted the index when both lists are the same
  // one.
  source.Delete(source.IndexOf(platform::NormalizePath(oldName)));
}

// Works from the outside in: first the file on disk, then the project file, last the lists in
// memory, so that a refusal leaves the lists untouched. A file that isn't on disk is renamed in
// the lists alone. `error` is filled only when the project file can't be written; the other
// refusals just return false.
bool RenameProjectFile(TIdeProject& project, TquorFileList& list, const std::string& oldName,
                       const std::string& newName, std::string* error) {
  if (list.IndexOf(platform::NormalizePath(newName)) >= 0) return false;
  bool onDisk = FileExists(oldName);
  // Never over another file: the user's file would be lost.
  if (onDisk && !AnsiSameText(oldName, newName) && FileExists(newName)) return false;
  // The file keeps its place in the lists only under a name it has on disk.
  const std::string before = onDisk ? platform::ResolveFileName(oldName) : std::string();
  if (onDisk && !platform::RenameFileNoReplace(before, newName)) return false;
  // The disk's change is made: the project file follows at once, or the
  // file gets its old name back.
  if (onDisk && !project.WriteRenamedFile(oldName, newName)) {
    std::string why = project.LastError();
    if (!platform::RenameFileNoReplace(newName, before))
      why += " The file keeps its new name \"" + newName + "\".";
    if (error) *error = why;
    return false;
  }
  // The opened files and the active file hold the name too and must follow, or they would point to
  // a file that is gone.
  project.RenameInList(list, oldName, newName);
  project.RenameInList(project.OpenedFiles, oldName, newName);
  if (AnsiSameText(project.ActiveFile, oldName)) project.ActiveFile = platform::NormalizePath(newName);
  project.SetModified(true);
  return true;
}

// `fileName` goes in as the name to look for and comes out as the file found, or empty when there
// is none. Search paths are tried before header paths, and the first hit wins.
bool TProjectGroup::FindInProjectPaths(std::string& fileName) const {
  std::string name = fileName;
  fileName.clear();
  if (!FActive) return false;
  for (const TNameList* paths : {&FActive->SearchPaths, &FActive->HeaderPaths})
    for (const auto& path : *paths) {
      std::string full = platform::IncludeTrailingPathDelimiter(path) + name;
      if (FileExists(full)) {
        fileName = platform::ResolveFileName(full);
        return true;
      }
    }
  return false;
}

bool TProjectGroup::IsProjectModule(std::string_view fileName) const {
  if (!FActive) return false;
  // Modules are listed by path without extension, so "/p/a.qbas" and "/p/a.h" give the same key;
  // IsProjectSource therefore tests the extension as well.
  std::string key = platform::ChangeFileExt(platform::NormalizePath(fileName), "");
  return NameListIndexOf(FActive->ModuleList, key) >= 0;
}

bool TProjectGroup::IsProjectSource(std::string_view fileName) const {
  return AnsiSameText(platform::ExtractFileExt(fileName), ".qbas") && IsProjectModule(fileName);
}

// ---------------------------------------------------------------------------
TProjectGroup::TProjectGroup() = default;

TProjectGroup::~TProjectGroup() {
  // Cleared first so that it never points to a destroyed project. CloseProject is not used here,
  // so its callbacks about the change don't run.
  FActive = nullptr;
  // The last project first.
  while (!FProjects.empty()) FProjects.pop_back();
}

// Compares addresses without reading the project, so nullptr simply gives -1; SaveProjectGroup
// relies on that when nothing is active.
int32_t TProjectGroup::IndexOf(const TIdeProject* project) const {
  for (size_t i = 0; i < FProjects.size(); ++i)
    if (FProjects[i].get() == project) return int32_t(i);
  return -1;
}

TIdeProject* TProjectGroup::FindByFile(std::string_view fileName) const {
  std::string name = platform::ExpandFileName(platform::NormalizePath(fileName));
  // Names are compared as written and then as resolved, so a project that is open under another
  // spelling of its path is not opened twice.
  for (const auto& p : FProjects)
    if (AnsiSameText(p->FileName, name) ||
        AnsiSameText(platform::ResolveFileName(p->FileName), platform::ResolveFileName(name)))
      return p.get();
  return nullptr;
}

std::unique_ptr<TIdeProject> TProjectGroup::NewProjectFor(const std::string& fileName) const {
  // The maker is optional and may also return nothing; a plain project takes its place.
  std::unique_ptr<TIdeProject> project = MakeProject ? MakeProject(fileName) : nullptr;
  if (!project) return std::make_unique<TIdeProject>();
  // What is read from a file is not a new project, whatever the maker set.
  project->NewProject = false;
  return project;
}

// A project that is already open is returned as it is, without reading its file again. The group
// owns the result; nullptr means failure, with the reason in FLastError and the group's list
// unchanged.
TIdeProject* TProjectGroup::OpenProject(const std::string& fileName, bool makeActive) {
  FLastError.clear();
  if (TIdeProject* open = FindByFile(fileName)) {
    if (makeActive) SetActiveProject(open);
    return open;
  }
  std::unique_ptr<TIdeProject> project = NewProjectFor(fileName);
  project->CompilerFolder = CompilerFolder;
  FMissingDesignerFile.clear();
  if (!project->LoadFromFile(fileName)) {
    FLastError = project->LastError().empty() ? "Project file \"" + fileName + "\" not found."
                                              : project->LastError();
    return nullptr;
  }
  // A project whose designer file is gone is not opened as a plain one.
  if (project->DesignerFiles.Count() > 0) {
    const std::string designer = project->DesignerFiles[0].FullName();
    // A name that exists but is no regular file doesn't count as missing, so both tests are
    // needed.
    if (!platform::FileExists(designer) && platform::NonRegularFileKind(designer).empty()) {
      FMissingDesignerFile = designer;
      FLastError = "Cannot find .pnra file \"" + designer + "\" of the project \"" + project->FileName + "\".";
      return nullptr;
    }
  }
  TIdeProject* raw = project.get();
  AttachProject(std::move(project), makeActive);
  return raw;
}

// Returns 0 when the project ends up active and 1 otherwise, which includes an activation that a
// handler refused. The handlers are set before OnAttached hears of the project.
int32_t TProjectGroup::AttachProject(std::unique_ptr<TIdeProject> project, bool makeActive) {
  TIdeProject* raw = project.get();
  raw->CompilerFolder = CompilerFolder;
  raw->SetOpenTextProvider(OpenTextProvider);
  raw->SetEepromChangedHandler(OnEepromChanged);
  raw->SetChangeHandler(OnProjectChange);
  if (IndexOf(raw) < 0) {
    FProjects.push_back(std::move(project));
    // Only the joining project: the active one keeps its modified mark.
    raw->SetModified(false);
    if (OnAttached) OnAttached(raw);
  }
  if (!makeActive) return 1;
  SetActiveProject(raw);
  return FActive == raw ? 0 : 1;
}

// The order is ask, leave the old project, switch, report. Switching to nothing asks
// OnBeforeChange, switching to a project asks OnConfirmChange; a refusal returns before anything
// has changed. Busy stays set throughout and must be cleared on both ways out.
void TProjectGroup::SetActiveProject(TIdeProject* project) {
  if (project == FActive) return;
  Busy = true;
  bool allow = true;
  if (project == nullptr && OnBeforeChange) OnBeforeChange(project, allow);
  if (project != nullptr && OnConfirmChange) OnConfirmChange(project, allow);
  if (!allow) {
    Busy = false;
    return;
  }
  if (FActive && OnLeave) OnLeave(FActive);
  FActive = project;
  if (OnAfterChange) OnAfterChange(project);
  if (project) {
    // Done at every switch, so a project whose device has changed since its last activation gets
    // the library folder that fits now.
    SetLibrarySearchPath(*project, CompilerFolder);
    project->UpdateModuleList("");
  }
  Busy = false;
}

void TProjectGroup::CloseProject(TIdeProject* project, bool activateFirst) {
  int32_t at = IndexOf(project);
  if (at < 0) return;
  // Holds the project until the function returns, so it still exists while the callbacks below
  // run, though the group no longer lists it.
  std::unique_ptr<TIdeProject> owned = std::move(FProjects[size_t(at)]);
  FProjects.erase(FProjects.begin() + at);
  if (FActive == project) {
    // The closed project is gone from the group before anyone hears of it.
    FActive = nullptr;
    TIdeProject* next = activateFirst && !FProjects.empty() ? FProjects.front().get() : nullptr;
    if (next) {
      SetActiveProject(next);
    } else {
      // The answer isn't read: the project has already left the group, so the callback is only
      // told.
      bool allow = true;
      if (OnBeforeChange) OnBeforeChange(nullptr, allow);
      if (OnAfterChange) OnAfterChange(nullptr);
    }
  } else if (activateFirst && FActive == nullptr && !FProjects.empty()) {
    SetActiveProject(FProjects.front().get());
  }
}

// Closes from the back and without activating another project, so no project becomes active just
// to be closed next.
void TProjectGroup::CloseAll() {
  while (!FProjects.empty()) CloseProject(FProjects.back().get(), false);
}

bool TProjectGroup::SaveProject(TIdeProject& project, std::string& error) {
  error.clear();
  // Runs even when the save then fails for a missing folder. OnBeforeSave comes only after that
  // check, OnAfterSave and ProjectSaved only after a successful write.
  if (OnSaveConfig) OnSaveConfig(&project);
  if (!platform::DirectoryExists(project.ProjectFolder)) {
    error = "Can not save project file. Specified path does not exists.";
    return false;
  }
  if (OnBeforeSave) OnBeforeSave(&project);
  if (!project.SaveToFile(project.FileName)) {
    error = project.LastError();
    return false;
  }
  if (OnAfterSave) OnAfterSave(&project);
  ProjectSaved = true;
  return true;
}

bool TProjectGroup::SaveProjectGroup(const std::string& fileName, std::string* reason) {
  std::string full = platform::ExpandFileName(platform::NormalizePath(fileName));
  platform::TIniFile ini;
  std::string bytes;
  // The group's own sections are written whole (no key of an earlier,
  // larger group stays); other sections of the file are kept. A file there
  // that cannot be read, or is no regular file, is not written over.
  if (FileExists(full) || !platform::NonRegularFileKind(full).empty()) {
    platform::TReadError why;
    if (!platform::ReadFileBytes(full, bytes, kGroupReadLimit, &why)) {
      if (reason) *reason = platform::ReadErrorText(why) + "; it is not written over.";
      return false;
    }
    ini.LoadFromText(bytes);
  }
  ini.EraseSection("PROJECTS");
  ini.EraseSection("ActiveProject");
  std::string folder = ExtractFilePath(full);
  ini.WriteInteger("PROJECTS", "Count", Count());
  for (int32_t i = 0; i < Count(); ++i)
    ini.WriteString("PROJECTS", "Project" + std::to_string(i), RelativeTo(folder, At(i)->FileName));
  int32_t active = IndexOf(FActive);
  // Without an active project 0 is written, so the next load activates the first project it can
  // open.
  ini.WriteInteger("ActiveProject", "Index", active < 0 ? 0 : active);
  if (!platform::WriteFileReplacing(full, ini.Text())) {
    if (reason) {
      *reason = platform::WriteErrorReason(full, errno);
      if (!reason->empty() && reason->back() != '.') *reason += ".";
    }
    return false;
  }
  // Set only after the write succeeded; a failed save leaves the group's file name and modified
  // mark as they were.
  FGroupFileName = full;
  GroupModified = false;
  return true;
}

bool TProjectGroup::LoadProjectGroup(const std::string& fileName, std::vector<std::string>& missing,
                                     std::string& error) {
  missing.clear();
  TProjectGroupFile file;
  // Read before anything is closed, so an unreadable group file leaves the open projects alone.
  if (!ReadProjectGroupFile(fileName, file, error)) return false;
  CloseAll();
  // The project the file names active, as loaded; when it is missing or
  // could not be opened, the first project that was loaded is active.
  TIdeProject* active = nullptr;
  for (size_t i = 0; i < file.Projects.size(); ++i) {
    const std::string& name = file.Projects[i];
    // Opened without activating, so the change callbacks run once at the end and not for each
    // project. A file that is absent and one that fails to load both end up in `missing`.
    TIdeProject* project = FileExists(name) ? OpenProject(name, false) : nullptr;
    if (!project) {
      missing.push_back(name);
      continue;
    }
    // The index counts the file's entries, not the loaded projects: with A, B, C, Index 2 and B
    // missing, C is entry 2 but stands at 1 in the group, so the pointer is kept.
    if (int32_t(i) == file.ActiveIndex) active = project;
  }
  if (!active && file.ActiveIndex >= 0 && Count() > 0) active = At(0);
  if (active) SetActiveProject(active);
  FGroupFileName = platform::ExpandFileName(platform::NormalizePath(fileName));
  GroupModified = false;
  return true;
}

// Without an active project, or for one that is new, has no stamp or has ExternalChangeMode 1, no
// change is reported.
bool TProjectGroup::ProjectFileChanged() const {
  if (!FActive || FActive->NewProject || FActive->FileStamp == 0 || FActive->ExternalChangeMode == 1)
    return false;
  // A file that is gone gives stamp 0 and size -1 and so counts as changed. The size also catches
  // a write that left the time as it was.
  int64_t stamp = platform::FileModificationTime(FActive->FileName).value_or(0);
  std::error_code e;
  auto size = fs::file_size(platform::ResolveFileName(FActive->FileName), e);
  int64_t bytes = e ? -1 : int64_t(size);
  return stamp != FActive->FileStamp || bytes != FActive->FileSizeStamp;
}

// Takes the stamps the way ProjectFileChanged does, so the same change isn't reported again. For a
// vanished file the stamp becomes 0, which ends the reports.
void TProjectGroup::AcceptProjectFileChange(TIdeProject& project) {
  project.FileStamp = platform::FileModificationTime(project.FileName).value_or(0);
  std::error_code e;
  auto size = fs::file_size(platform::ResolveFileName(project.FileName), e);
  project.FileSizeStamp = e ? -1 : int64_t(size);
}

// The new copy is loaded before the old one is closed, so a failed load keeps the old project in
// the group. On success the old pointer is dead and callers must go on with the returned one.
TIdeProject* TProjectGroup::ReloadProject(TIdeProject* project) {
  int32_t at = IndexOf(project);
  if (at < 0) return nullptr;
  bool wasActive = FActive == project;
  std::string file = project->FileName;
  std::unique_ptr<TIdeProject> fresh = NewProjectFor(file);
  fresh->CompilerFolder = CompilerFolder;
  if (!fresh->LoadFromFile(file)) {
    FLastError = fresh->LastError();
    // The change is accepted although the load failed, or the same file would be reported over and
    // over.
    AcceptProjectFileChange(*project);
    return nullptr;
  }
  CloseProject(project, false);
  TIdeProject* raw = fresh.get();
  AttachProject(std::move(fresh), false);
  // Back into its old place in the group.
  auto moved = std::move(FProjects.back());
  // Attaching appends, so the project is moved: reloading A in {A, B, C} gives {B, C, A} and then
  // {A, B, C} again.
  FProjects.pop_back();
  FProjects.insert(FProjects.begin() + std::min<size_t>(size_t(at), FProjects.size()), std::move(moved));
  if (wasActive) SetActiveProject(raw);
  return raw;
}

}  // namespace qb::ide
