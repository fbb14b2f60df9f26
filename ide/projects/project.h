// The IDE's project: the compiler's project record (TProject) with the
// operations the IDE adds to it. It keeps the file lists by kind, resolves
// names through the search paths, computes the predefined preprocessor
// symbols and the module list in dependency order, loads the identifier
// dictionary and reads and writes the ".qbpav" file. Plain C++, no window.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/model/project_info.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol.h"
#include "ide/projects/spell_checker.h"

namespace qb::platform {
class TIniFile;
}

namespace qb::ide {

// The list a file goes to, by its extension.
enum TProjectFileKind : int32_t {
  pfkSource = 1,
  pfkBinary = 2,
  pfkOutput = 3,
  pfkImage = 4,
  pfkHeader = 5,
  pfkOther = 6,
  pfkDefine = 7,
  pfkEeprom = 8,
  pfkActiveComment = 9,
  pfkDesigner = 10,
};
TProjectFileKind FileKindOf(std::string_view fileName);

// A project file reads "\" in a name it lists as a folder separator (stored
// names may be Windows-style): a file whose name holds one cannot be listed,
// as the project read again would name another file. The message that says
// so when the user offers such a file.
bool ListableInProject(std::string_view fileName);
std::string UnlistableNameMessage(std::string_view fileName);

// What the IDE's windows keep of a project while another project of its
// group is active (its bookmarks, breakpoints, messages ...): the windows'
// own record, given back to them when the project is active again. The
// project only owns it, so it goes when the project goes.
class TProjectWindowState {
 public:
  virtual ~TProjectWindowState() = default;
};

class TIdeProject : public TProject {
 public:
  using TChangeEvent = std::function<void(TIdeProject&)>;
  using TSymbolEvent = std::function<void(TSymbol*)>;
  using TNotifyEvent = std::function<void()>;
  // The text of a file open in an editor page; false when it is not open.
  using TOpenTextProvider = std::function<bool(const std::string& fileName, std::string& text)>;

  TIdeProject();
  ~TIdeProject() override;

  // --- the four virtual operations ------------------------------------------
  void SetFileName(std::string_view name) override;
  // False when the file is missing (the record stays untouched) or damaged
  // (LastError() names the file; the record and the file stay untouched).
  bool LoadFromFile(std::string_view name) override;
  // False when the file cannot be written (the old file stays as it was).
  bool SaveToFile(std::string_view name) override;
  // Asked when the new folder holds a file of a listed file's name with
  // other content: true replaces it, false cancels the copy.
  using TReplaceQuestion = std::function<bool(const std::string& source, const std::string& target)>;
  // A new project under the new name whose listed files (and ".cfg" and
  // ".eed" files) are copies in its folder, each written whole through the
  // replace-whole write. A file of the same content there is taken as it is;
  // one of other content is replaced only when `ask` says so. Null when the
  // copy was cancelled (CopySkipped() empty) or a file could not be copied:
  // CopySkipped() names each (a listed file that cannot be read or written,
  // a second file of one name from another folder) and LastError() says why.
  // Before anything is written, every listed file must be a regular file
  // that can be read (a FIFO, a device or a folder is refused, never waited
  // on), and so must every file of the new folder that the copy or the new
  // project's files would take the place of (one that cannot be read is
  // never written over). A copy that fails part way leaves the new folder
  // as it was: what it replaced gets its old content back, what it added
  // goes. This project stays as it was either way.
  std::unique_ptr<TProject> CopyTo(std::string_view newName, std::string_view compilerFolder,
                                   const TReplaceQuestion& ask);
  // The same without a question: a different file in the way fails the copy.
  std::unique_ptr<TProject> CopyTo(std::string_view newName,
                                   std::string_view compilerFolder) override;

  // A listed file was renamed on disk: the project file on disk names it
  // by its new name at once, whatever else of the project is left unsaved
  // (the rename cannot be undone by not saving the project). Nothing else
  // of the file changes. True as well when there is no project file yet or
  // it does not name the file; false (LastError() says why) when the file
  // cannot be read or written.
  bool WriteRenamedFile(std::string_view oldName, std::string_view newName);
  const std::string& LastError() const { return FLastError; }
  const std::vector<std::string>& CopySkipped() const { return FCopySkipped; }
  // Puts the new folder of the last successful CopyTo back as it was before
  // (for a Save As that fails after the copy, when the new project's own
  // file cannot be written): the files it replaced, the new project file
  // and ".cfg" file included, get their old content again, the files it
  // added go. False when a file could not be put back.
  bool RevertCopy();

  // --- setters (each sets the modified flag when the value changes) --------
  // Upper-cases the name, loads the device model from the compiler folder's
  // "Defs/" and fires the change event.
  void SetDevice(std::string_view name);
  void SetClock(int32_t hz);
  void SetMemoryModel(int32_t model);
  void SetBuildType(int32_t type);
  void SetBootType(int32_t type) { BootType = type; }
  void SetUseEeprom(bool on);
  void SetUseHeap(bool on);
  void SetModified(bool on) { Modified = on; }
  void SetChangeHandler(TChangeEvent handler) { FOnChange = std::move(handler); }
  void SetEepromChangedHandler(TNotifyEvent handler) { FOnEepromChanged = std::move(handler); }
  void SetSymbolsLoadedHandler(TNotifyEvent handler) { FOnSymbolsLoaded = std::move(handler); }
  void SetInterruptVectorHandler(TSymbolEvent handler) { FOnInterruptVector = std::move(handler); }
  void SetOpenTextProvider(TOpenTextProvider provider) { FOpenText = std::move(provider); }
  // The project owns its spell checker (none: one that checks nothing); it
  // takes the project folder and the words of the ".dct" file when there is
  // one.
  void SetSpellChecker(std::unique_ptr<ISpellChecker> checker);
  ISpellChecker& SpellChecker() const { return *FSpellChecker; }

  // The device model of the device (empty when its description is missing).
  const TMcuInfoAvr& DeviceModel() const { return *FDevice; }
  bool DeviceModelLoaded() const { return FDeviceLoaded; }

  // --- file lists and names ---------------------------------------------------
  void InitSearchPaths();
  // The name is replaced in place (emptied when not found).
  bool FindInSearchPaths(std::string& name, bool skipProjectFolder) const;
  bool FindHeaderFile(std::string& name, bool skipProjectFolder) const;
  // Index of the file in its list before the call, -1 when it was not listed.
  int32_t AddFile(std::string_view name, bool force, uint8_t editorKind, uint8_t newFile,
                  int32_t position = -1);
  TquorFile& AddFileEntry(TquorFileList& list, std::string_view name, uint8_t editorKind,
                          uint8_t newFile, int32_t position, bool resolve);
  // True when no list held the name.
  bool RemoveFile(std::string_view name);
  void RemoveOpenedFile(std::string_view name);
  // True when the new name is already listed (the list is then unchanged).
  bool RenameInList(TquorFileList& list, std::string_view oldName, std::string_view newName);
  bool HasFileInFolder(std::string_view folder) const;
  TquorFileList* ListOfKind(TProjectFileKind kind);

  // --- symbols and modules ------------------------------------------------------
  void GetPredefinedSymbols(std::vector<std::string>& list) const;
  // Empty name: rebuilds the whole list; else walks that one file.
  void UpdateModuleList(std::string_view fileName);
  void AddUsedLibrary(std::string_view name);
  void RemoveUsedLibrary(std::string_view name);
  void AddLibraryModule(std::string_view name, int32_t position);
  void RemoveLibraryModule(std::string_view name);
  void ReadDeviceDefList(std::vector<std::string>& lines) const;
  int32_t LoadDeviceModules();
  void RebuildDictionary();
  void AddLibrarySymbols(std::string_view libraryFile, bool save);
  // The dictionary's library symbols as the project holds them (no copy);
  // valid until the next rebuild of the dictionary.
  struct TLibrarySymbols {
    const TSymbolContainer& Vars;
    const TSymbolContainer& Types;
    const TSymbolContainer& Routines;
  };
  TLibrarySymbols LibrarySymbols() const { return {FVars, FTypes, FRoutines}; }

  // --- IDE state -------------------------------------------------------------------
  TquorFileList DesignerFiles;                 // PNRA
  std::vector<std::string> ModuleList;         // full names without extension
  std::vector<std::pair<std::string, int32_t>> LibraryModules;  // name, library table position
  TNameList SystemLibraries;                   // kept by the main window
  TNameList LoadedBinaries;
  TNameList LoadedDeviceModules;
  // The folders of SEARCH_PATH and HEADER_PATH that were given relative to
  // the project folder (full names ending in "/"): they are written back
  // relative, so the project keeps them when its folder moves.
  TNameList RelativeSearchPaths;
  std::vector<std::string> Dictionary;
  std::vector<std::string> ExpandedNodes;      // "depth=text" lines
  std::vector<std::string> MainModuleSkeleton;
  bool NewProject = false;
  int32_t ExternalChangeMode = 0;
  int64_t FileStamp = 0;  // modification time of the project file (ns), 0 = none
  int64_t FileSizeStamp = -1;  // its size at that time
  // Kept by the windows when the project stopped being active (none before).
  std::unique_ptr<TProjectWindowState> KeptWindowState;

 protected:
  // For a derived project whose own part of the save failed: the reason
  // LastError() gives.
  void SetLastError(std::string error) { FLastError = std::move(error); }

 private:
  // The project file's text as INI keys; false with LastError set when it
  // cannot be read or is no text.
  bool ReadProjectText(const std::string& file, platform::TIniFile& ini);
  void Changed();
  // Sets the modified flag when the value changes.
  template <class T>
  void Store(T& field, T value);
  std::string ExpandValue(std::string_view value) const;
  // AddFileEntry for a name (normalised) that the list does not hold.
  TquorFile& InsertFileEntry(TquorFileList& list, const std::string& given, uint8_t editorKind, uint8_t newFile,
                             int32_t position, bool resolve);
  bool FindInFolders(std::initializer_list<const TNameList*> lists, const std::string& part,
                     bool skipProjectFolder, std::string& name) const;
  std::string RelativeName(std::string_view fullName) const;
  bool LoadDeviceModel();
  void FollowDeviceLibraryFolder();
  bool IsDefaultFolder(const std::string& folder) const;
  // Module walk: false when a cycle was met.
  bool WalkModules(const std::vector<std::string>& names);
  bool VisitModule(const std::string& file, std::vector<std::string>& inProgress,
                   const std::vector<std::string>& defines);
  std::vector<std::string> UsedNames(const std::string& file,
                                     const std::vector<std::string>& defines) const;
  int32_t LoadLibrary(const std::string& file);
  void AddSymbolName(TSymbol* symbol);
  void SaveDictionary();
  void TakeFileStamp();

  std::unique_ptr<TMcuInfoAvr> FDevice;
  bool FDeviceLoaded = false;
  TChangeEvent FOnChange;
  TNotifyEvent FOnEepromChanged, FOnSymbolsLoaded;
  TSymbolEvent FOnInterruptVector;
  TOpenTextProvider FOpenText;
  std::unique_ptr<ISpellChecker> FSpellChecker = std::make_unique<TNoSpellChecker>();
  std::string FLastError;
  std::vector<std::string> FCopySkipped;
  // The files of the new folder the last CopyTo wrote or left to its caller
  // to write, with what they held before (nothing: there was no file).
  struct TCopiedFile {
    std::string Target;
    std::optional<std::string> Before;
  };
  std::vector<TCopiedFile> FCopyWay;
  // The dictionary's symbols: the store owns them, the reader fills the lists.
  std::unique_ptr<TSymbolPool> FSymbolStore;
  std::unique_ptr<TQclReader> FReader;
  TSymbolContainer FVars, FTypes, FRoutines;
};

}  // namespace qb::ide
