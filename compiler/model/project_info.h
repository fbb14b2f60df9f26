// Build settings of one run (TProjectInfo) and the reader of the IDE's project
// file that option -PF uses (TProject).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/model/offset_lists.h"
#include "platform/paths.h"

namespace qb {

// A list of names whose comparisons ignore case.
using TNameList = std::vector<std::string>;

// Position of name in list without regard to case, or -1.
int32_t NameListIndexOf(const TNameList& list, std::string_view name);
bool NameListContains(const TNameList& list, std::string_view name);
// Appends name unless the list holds it already; true when appended.
bool NameListAddUnique(TNameList& list, std::string_view name);
// Takes name out of the list wherever it stands and inserts it at the front.
void NameListMoveToFront(TNameList& list, const std::string& name);

class TProjectInfo {
 public:
  TProjectInfo();
  ~TProjectInfo();
  TProjectInfo(const TProjectInfo&) = delete;
  TProjectInfo& operator=(const TProjectInfo&) = delete;

  double Clock = 0;           // MHz
  std::string DeviceName;     // as option -P or the project gave it
  std::string ProjectFile;    // full name of the ".qbpav" file
  std::string HexFile;
  std::string AsmFile;
  std::string DebugFile;
  std::string ProjectFolder;  // with trailing "/"
  std::string ListFile;
  std::string ConfigFile;
  bool GenerateCoff = false;
  std::string CompilerFolder;  // folder of the running program, trailing "/"
  TNameList Sources;           // the first is the main source
  TNameList LibraryFiles;
  TNameList DefineFiles;
  TNameList SearchPaths;   // each with trailing "/", searched in order
  TNameList IncludePaths;  // each with trailing "/"
  std::string MainSource;
  std::string ProjectName;
  bool Changed = false;
  std::string EepromHexFile;
  // The settings record the build's units must carry (general information
  // kind 11); empty: not checked.
  std::string UnitCodeSettings;
  // The cache folder (with trailing "/") of this build's settings where the
  // units compiled from CompilerFolder's sources go; empty: every unit
  // beside its source.
  std::string UnitFolder;
  // The library files of the units the compiler found and compiled for this
  // build, where they lie (a module beside a program built without a search
  // path lies in no search path).
  TNameList UnitLibraries;

  // Record lists the linker appends library records to.
  TListOffset<>& SymbolOffsets() { return *FSymbolOffsets; }
  TStringListOffset& StringOffsets() { return *FStringOffsets; }

  void SetClock(double mhz);
  void SetDevice(std::string_view name);
  void SetGenerateCoff(bool on) { GenerateCoff = on; }
  // Stores the name and derives the output names and the project folder.
  void SetProjectFile(std::string_view name);
  // The first search path + name that exists (as it exists on disk), or "".
  std::string FindFile(std::string_view name) const;
  // A unit's library file (name as "m.qcl"): the one of UnitLibraries of
  // that name, else FindFile's.
  std::string FindUnitLibrary(std::string_view name) const;
  // The library file a source compiles to: below UnitFolder for a source
  // of the compiler folder, else beside the source.
  std::string LibraryFileOf(const std::string& source) const;
  // The source a library file is compiled from (the inverse).
  std::string SourceOfLibrary(const std::string& library) const;
  // Puts before each search path inside the compiler folder the folder of
  // UnitFolder that holds what its sources compile to, so that a compiled
  // unit is found before the shipped sources' folder.
  void AddUnitFolderSearchPaths();
  // Reads device, clock, search paths and sources from the project file set
  // before; nothing happens when there is none.
  void LoadFromFile();

 private:
  std::unique_ptr<TListOffset<>> FSymbolOffsets;
  std::unique_ptr<TStringListOffset> FStringOffsets;
};

// One file of a project list.
struct TquorFile {
  std::string Folder;  // with trailing "/"
  std::string Name;    // without folder
  uint8_t Flags = 0;   // 1: created by the IDE and not yet saved to disk
  uint8_t EditorKind = 0;  // the designer's editor type of a generated file
  std::string FullName() const { return Folder + Name; }
};

// A project file list: full names, matched without regard to case.
class TquorFileList {
 public:
  int32_t Count() const { return int32_t(FItems.size()); }
  const TquorFile& operator[](int32_t i) const { return FItems[size_t(i)]; }
  int32_t IndexOf(std::string_view fullName) const;
  // An entry already in the list only has its flags updated.
  void Add(std::string_view fullName, uint8_t flags = 0);
  void Clear() { FItems.clear(); }
  TquorFile& At(int32_t i) { return FItems[size_t(i)]; }
  // Inserts at index (appends when index is -1 or past the end); returns the
  // index the entry took.
  int32_t Insert(int32_t index, TquorFile file);
  void Delete(int32_t i) { FItems.erase(FItems.begin() + i); }

 private:
  std::vector<TquorFile> FItems;
};

// The IDE's project as option -PF reads it (what the compiler takes of it).
// The IDE's project (ide/projects) derives from it and overrides the four
// virtual operations; the compiler only ever reads a project.
class TProject {
 public:
  TProject() = default;
  virtual ~TProject();
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  // Stores the project file name and derives the output names and folder.
  virtual void SetFileName(std::string_view name);
  // False when the file does not exist or cannot be read (ReadError then
  // tells why).
  virtual bool LoadFromFile(std::string_view name);
  // The compiler's record writes nothing and returns false.
  virtual bool SaveToFile(std::string_view name);
  // "Save as": the compiler's record copies nothing and returns nullptr.
  virtual std::unique_ptr<TProject> CopyTo(std::string_view newName,
                                           std::string_view compilerFolder);

  // Project file names derived from FileName.
  std::string FileName, HexFile, DebugFile, AsmFile, ListFile, LogFile, EepromFile,
      ConfigFile, IntelHexFile, WatchFile, DictionaryFile, ProjectFolder, BareName;
  std::string DeviceName;  // upper case
  int32_t Clock = 0;       // Hz
  int32_t MemoryModel = 0;
  int32_t BuildType = 0;
  int32_t BootType = 0;
  int32_t HeapSize = 0;
  bool UseEeprom = false;
  bool UseHeap = false;
  bool Modified = false;
  std::string EepromDefinition;
  std::string ActiveFile;
  int32_t ActiveImageIndex = 0;
  // Folder of the compiler whose default search paths the project gets.
  std::string CompilerFolder;

  TquorFileList Files, Binaries, Headers, Defines, Images, EepromFiles, ActiveCommentFiles,
      OpenedFiles, OtherFiles;
  TNameList SearchPaths, HeaderPaths, Useses, OutputFiles;
  // Why the last LoadFromFile did not read the file.
  platform::TReadError ReadError;

 protected:
  std::string MakeAbsolute(std::string_view value) const;
};

// The file-list sections of a project file that are read first, in reading
// order, with the list each fills (OTHER_FILES follows the used libraries).
struct TProjectFileSection {
  std::string_view Section;
  TquorFileList TProject::*List;
};
inline constexpr TProjectFileSection kProjectFileSections[] = {
    {"FILES", &TProject::Files},
    {"BINARIES", &TProject::Binaries},
    {"HEADERS", &TProject::Headers},
    {"PLDS", &TProject::Defines},
    {"IMAGES", &TProject::Images},
    {"EEPROM", &TProject::EepromFiles},
    {"ACTIVE_COMMENTS_FILES", &TProject::ActiveCommentFiles},
    {"OPENED_FILES", &TProject::OpenedFiles},
};

}  // namespace qb
