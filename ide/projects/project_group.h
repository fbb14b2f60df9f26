// The project group: the ordered list of the open projects, one of which
// is the active project, and the group file ".qbavgroup" that lists them.
// The group owns its projects; everyone else holds plain pointers. The
// project manager window shows a group; the main window reacts to its
// events. Plain C++, no window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ide/projects/project.h"

namespace qb::ide {

// What a group file names: the project files (full names, in group order)
// and the index of the active one (-1 when the file gives none).
struct TProjectGroupFile {
  std::vector<std::string> Projects;
  int32_t ActiveIndex = -1;
};

// Reads a group file; false (and a message in `error`) when it cannot be
// read or is no text. Relative names are expanded against the group file's
// folder. "Count" defaults to 0 and only Project0 .. Project<Count-1> are
// read.
bool ReadProjectGroupFile(const std::string& fileName, TProjectGroupFile& group, std::string& error);

// The file kinds of the project manager (a numbering of its own): 255 for
// an empty extension; 1 ".qbas", ".abas"; 2 ".qcl"; 3 ".hex", ".asm",
// ".lst", ".log"; 5 images; 6 ".pld"; 7 ".ihex"; 8 ".xml"; 4 any other.
int32_t FileKindOfExt(std::string_view ext);
// 180 for ".qbas" and ".abas", 154 for ".xml", 96 for any other.
int32_t FileImageIndex(std::string_view ext);

// The folder nodes of a project in the tree, by kind. The kind of a folder
// node is also the linked kind of the file nodes below it.
enum TFolderKind : int32_t {
  fkSources = 1,
  fkBinaries = 2,
  fkOutputs = 3,
  fkOthers = 4,
  fkImages = 5,
  fkHeaders = 6,
  fkDefines = 7,
  fkEeprom = 8,
  fkActiveComments = 9,
  fkDesigner = 10,
};

struct TFolderNodeInfo {
  TFolderKind Kind;
  const char* Caption;
  int32_t FileImage;
  int32_t Image;
};

// The folder nodes in the order the tree makes them. "PNRA File" is made
// for designer projects only.
const std::vector<TFolderNodeInfo>& ProjectFolderNodes();
const TFolderNodeInfo* FolderNodeInfo(TFolderKind kind);
// The folder node an extension's file goes under (compared without regard
// to case; images by the substring test of the project model).
TFolderKind FolderKindOfExt(std::string_view ext);
// The project list a folder node shows (nullptr for the outputs, which are
// a name list, and for unknown kinds).
TquorFileList* FileListOfKind(TIdeProject& project, TFolderKind kind);

class TProjectGroup {
 public:
  using TBeforeChange = std::function<void(TIdeProject* project, bool& allow)>;
  using TProjectEvent = std::function<void(TIdeProject* project)>;

  TProjectGroup();
  ~TProjectGroup();
  TProjectGroup(const TProjectGroup&) = delete;
  TProjectGroup& operator=(const TProjectGroup&) = delete;

  // The folder every project's device context uses (the IDE folder).
  std::string CompilerFolder;

  int32_t Count() const { return int32_t(FProjects.size()); }
  TIdeProject* At(int32_t i) const { return FProjects[size_t(i)].get(); }
  int32_t IndexOf(const TIdeProject* project) const;
  TIdeProject* Active() const { return FActive; }
  TIdeProject* FindByFile(std::string_view fileName) const;
  bool IsProjectOpen(std::string_view fileName) const { return FindByFile(fileName) != nullptr; }

  // Loads a project file into a new project and attaches it. A file that is
  // already open is not loaded again: that project only becomes active when
  // asked. nullptr when the file fails to load (LastError says why), also
  // when the designer file it names ([PNRA] "File") is missing
  // (MissingDesignerFile names it then).
  TIdeProject* OpenProject(const std::string& fileName, bool makeActive);
  const std::string& MissingDesignerFile() const { return FMissingDesignerFile; }
  // Makes the project object for a project file before it is loaded (a
  // screen designer's project for a file that names its design); a plain
  // project when unset or when it gives none. Every project the group loads
  // (opened, in a group file, reloaded after an outside change) is made here.
  std::function<std::unique_ptr<TIdeProject>(const std::string& fileName)> MakeProject;
  // Wires the project, appends it to the group when absent and activates it
  // when asked. The joining project becomes unmodified; the active
  // project's modified mark stays as it was. 0 when made active, else 1.
  int32_t AttachProject(std::unique_ptr<TIdeProject> project, bool makeActive);
  // The before-change event fires (a refusal keeps the active project),
  // then the after-change event. Nothing happens for the active project.
  void SetActiveProject(TIdeProject* project);
  // Leaves the group and frees the project; with activateFirst the first
  // remaining project becomes active, else none (when the closed one was
  // the active project).
  void CloseProject(TIdeProject* project, bool activateFirst);
  void CloseAll();

  // The project file: false with the message in `error` (the folder is
  // missing, or the file could not be written).
  bool SaveProject(TIdeProject& project, std::string& error);
  // Writes the group file; false when it cannot be written (nothing else
  // changes then), `reason` saying why.
  bool SaveProjectGroup(const std::string& fileName, std::string* reason = nullptr);
  // Closes every project, then opens each listed project whose file exists
  // (missing ones are named in `missing`) and makes the listed active one
  // active. False with `error` when the file cannot be read: nothing is
  // closed or opened then.
  bool LoadProjectGroup(const std::string& fileName, std::vector<std::string>& missing, std::string& error);

  // True when the active project's file changed on disk (time at full
  // resolution or size) since it was last loaded or saved, its reaction is
  // "prompt" and a stamp was taken.
  bool ProjectFileChanged() const;
  // Remembers the file's current stamp (the answer "No").
  void AcceptProjectFileChange(TIdeProject& project);
  // Loads the project again from its file in its place in the group.
  TIdeProject* ReloadProject(TIdeProject* project);

  // The active project's search paths, then its header paths, tried for
  // the name; the first existing file replaces it, else it is emptied.
  bool FindInProjectPaths(std::string& fileName) const;
  // The name without extension is one of the active project's modules
  // (IsProjectSource: and it is a ".qbas" file).
  bool IsProjectModule(std::string_view fileName) const;
  bool IsProjectSource(std::string_view fileName) const;

  const std::string& GroupFileName() const { return FGroupFileName; }
  // A group made after this one closed has no file until it is saved.
  void ForgetGroupFile() { FGroupFileName.clear(); }
  const std::string& LastError() const { return FLastError; }
  bool GroupModified = false;
  bool ProjectSaved = false;
  bool Busy = false;

  // Events: before and after the active project changes, a project joined
  // (its change event is to be wired by the owner), the project's change
  // event, the EEPROM-changed event handed to every project, and the steps
  // of a save (the ".cfg", the tree's expanded nodes and the search paths
  // before the file is written; breakpoints and bookmarks after it).
  TBeforeChange OnBeforeChange;
  // Asked before another project (not none) becomes active; clearing
  // "allow" keeps the active project (a running debugger the user keeps).
  TBeforeChange OnConfirmChange;
  // The active project is about to give way to another one or none (the
  // change was allowed; it is still the active project). Not raised when
  // the active project is closed.
  TProjectEvent OnLeave;
  TProjectEvent OnAfterChange;
  TProjectEvent OnAttached;
  TIdeProject::TChangeEvent OnProjectChange;
  TIdeProject::TNotifyEvent OnEepromChanged;
  TIdeProject::TOpenTextProvider OpenTextProvider;
  TProjectEvent OnSaveConfig;
  TProjectEvent OnBeforeSave;
  TProjectEvent OnAfterSave;

 private:
  std::unique_ptr<TIdeProject> NewProjectFor(const std::string& fileName) const;
  std::vector<std::unique_ptr<TIdeProject>> FProjects;
  TIdeProject* FActive = nullptr;
  std::string FGroupFileName;
  std::string FLastError;
  std::string FMissingDesignerFile;
};

// Appends the folder to the project's search paths unless listed.
void AddSearchFolder(TIdeProject& project, const std::string& folder);
// When the old name has an entry in the source list, the entry takes the
// new name and moves to the target list.
void MoveFileEntry(const std::string& oldName, const std::string& newName, TquorFileList& target,
                   TquorFileList& source);
// Renames a listed file: the entry of the list and of the opened files, then
// the file on disk when it exists, and with it the project file on disk
// (TIdeProject::WriteRenamedFile). False (nothing changed) when the new
// name is listed already or a file of that name exists on disk, or when the
// project file could not follow (the file gets its old name back, `error`
// says why).
bool RenameProjectFile(TIdeProject& project, TquorFileList& list, const std::string& oldName,
                       const std::string& newName, std::string* error = nullptr);

// The library folder the project's device needs ("Uses/LTE64KW/" for a
// flash of at most 64K words, else "Uses/GT64KW/") becomes the second
// search path; the other one leaves the list.
void SetLibrarySearchPath(TIdeProject& project, const std::string& compilerFolder);

}  // namespace qb::ide
