/*
 * Turns a project file in INI form into build settings and resolves source and library names
 * against an ordered list of folders. Two readers share the name-list helpers and the reader of
 * numbered keys: TProjectInfo takes device, clock, search paths and sources, while TProject takes
 * a wider set of file lists and options. In both, the project name comes first, because the output
 * names and the project folder derive from it. Search paths are filled before the source files are
 * handled, and their order decides which of several files with one name is found.
 */
#include "compiler/model/project_info.h"

#include <algorithm>
#include <utility>

#include "compiler/model/file_limits.h"
#include "compiler/model/unit_settings.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

using platform::ChangeFileExt;
using platform::ExtractFileName;
using platform::ExtractFilePath;
using platform::FileExists;
using platform::IsRelativePath;
using platform::NormalizePath;
using platform::TIniFile;

int32_t NameListIndexOf(const TNameList& list, std::string_view name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (platform::AnsiSameText(list[i], name)) return int32_t(i);
  return -1;
}

bool NameListContains(const TNameList& list, std::string_view name) {
  return NameListIndexOf(list, name) >= 0;
}

// The first spelling stays: with "Lib/" in the list, adding "LIB/" changes nothing and returns
// false.
bool NameListAddUnique(TNameList& list, std::string_view name) {
  if (NameListContains(list, name)) return false;
  list.emplace_back(name);
  return true;
}

// The given spelling replaces the stored one, and only the first match is removed. The name must
// not refer to an element of this same list, because erase shifts the elements before insert reads
// it.
void NameListMoveToFront(TNameList& list, const std::string& name) {
  int32_t at = NameListIndexOf(list, name);
  if (at >= 0) list.erase(list.begin() + at);
  list.insert(list.begin(), name);
}

namespace {

// The values of the keys <prefix>0 .. <prefix><Count-1> of a section, in
// index order; keys that are missing are left out. Only the keys present are
// visited, so a huge or negative Count costs nothing.
std::vector<std::pair<int32_t, std::string>> CountedEntries(const TIniFile& ini,
                                                           std::string_view section,
                                                           std::string_view prefix) {
  int32_t count = ini.ReadInteger(section, "Count", 0);
  std::vector<std::pair<int32_t, std::string>> found;
  if (count <= 0) return {};
  for (const auto& key : ini.ReadSection(section)) {
    // The key must be longer than the prefix, so a bare "Path" without digits is skipped.
    if (key.size() <= prefix.size() ||
        !platform::AnsiSameText(std::string_view(key).substr(0, prefix.size()), prefix))
      continue;
    std::string_view digits = std::string_view(key).substr(prefix.size());
    if (digits.size() > 1 && digits.front() == '0') continue;  // "Path01" is not "Path1"
    // Ten digits are enough for an int32_t and cannot overflow stoll. The index stays 64 bits wide
    // until it is checked, so 9999999999 is read in full and then dropped by the test against
    // count.
    if (digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    int64_t index = std::stoll(std::string(digits));
    // An index below count fits the narrowing cast further down. With Count=2, Path0 and Path1 are
    // kept and Path2 is dropped.
    if (index >= count) continue;
    // Keys that differ only in case, such as Path1 and PATH1, yield the same index; the first one
    // met is kept.
    bool seen = std::any_of(found.begin(), found.end(),
                            [&](const auto& f) { return f.first == index; });
    if (!seen) found.emplace_back(int32_t(index), ini.ReadString(section, key, ""));
  }
  // Sorting by number puts Path10 after Path9, which sorting the keys as text would not.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return found;
}

// Gaps close up here: Path0 and Path2 become elements 0 and 1. A caller that needs the original
// number uses CountedEntries.
std::vector<std::string> CountedValues(const TIniFile& ini, std::string_view section,
                                       std::string_view prefix) {
  std::vector<std::string> values;
  for (auto& entry : CountedEntries(ini, section, prefix)) values.push_back(std::move(entry.second));
  return values;
}

}  // namespace

// ---------------------------------------------------------------------------
TProjectInfo::TProjectInfo()
    : FSymbolOffsets(std::make_unique<TListOffset<>>()),
      FStringOffsets(std::make_unique<TStringListOffset>()) {
  SetProjectFile("");
}

TProjectInfo::~TProjectInfo() = default;

// Changed is set on a difference and not reset here, so it stays true even if the old value is set
// again.
void TProjectInfo::SetClock(double mhz) {
  if (mhz != Clock) Changed = true;
  Clock = mhz;
}

// Unlike the name lists, this comparison respects case, so a name that differs only in case counts
// as a change.
void TProjectInfo::SetDevice(std::string_view name) {
  if (name != DeviceName) Changed = true;
  DeviceName = std::string(name);
}

// Every name is derived from the normalized project name, so the outputs stand beside the project
// file. Changed is left alone.
void TProjectInfo::SetProjectFile(std::string_view name) {
  ProjectFile = NormalizePath(name);
  HexFile = ChangeFileExt(ProjectFile, ".hex");
  ListFile = ChangeFileExt(ProjectFile, ".lst");
  AsmFile = ChangeFileExt(ProjectFile, ".asm");
  DebugFile = ChangeFileExt(ProjectFile, ".dbg");
  ConfigFile = ChangeFileExt(ProjectFile, ".cfg");
  ProjectFolder = ExtractFilePath(ProjectFile);
}

// Folder and name are simply joined, which is why each search path needs its trailing "/". The
// first hit wins.
std::string TProjectInfo::FindFile(std::string_view name) const {
  std::string rel = NormalizePath(name);
  for (const auto& path : SearchPaths) {
    std::string candidate = path + rel;
    if (FileExists(candidate)) return platform::ResolveFileName(candidate);
  }
  return {};
}

// Only the bare file names are compared, so a folder in the given name does not matter for
// UnitLibraries. A recorded library that is no longer on disk is passed over, and the search paths
// are tried with the name as given.
std::string TProjectInfo::FindUnitLibrary(std::string_view name) const {
  const std::string wanted = ExtractFileName(NormalizePath(name));
  for (const std::string& library : UnitLibraries)
    if (platform::AnsiSameText(ExtractFileName(library), wanted) && FileExists(library)) return library;
  return FindFile(name);
}

std::string TProjectInfo::LibraryFileOf(const std::string& source) const {
  return LibraryFileOfSource(source, CompilerFolder, UnitFolder);
}

std::string TProjectInfo::SourceOfLibrary(const std::string& library) const {
  return SourceOfLibraryFile(library, CompilerFolder, UnitFolder);
}

// Builds a new list, since inserting into SearchPaths would disturb the loop over it. If only A
// has a twin T, the paths A, B become T, A, B. A twin that is already a search path keeps its
// place, and repeated paths collapse into one.
void TProjectInfo::AddUnitFolderSearchPaths() {
  if (UnitFolder.empty() || CompilerFolder.empty()) return;
  TNameList paths;
  for (const std::string& path : SearchPaths) {
    // The twin of a folder is where a source in it compiles to.
    const std::string twin = ExtractFilePath(LibraryFileOfSource(path + "_", CompilerFolder, UnitFolder));
    if (twin != path && !NameListContains(SearchPaths, twin)) NameListAddUnique(paths, twin);
    NameListAddUnique(paths, path);
  }
  SearchPaths = std::move(paths);
}

void TProjectInfo::LoadFromFile() {
  std::string text;
  if (ProjectFile.empty() || !platform::ReadFileBytes(ProjectFile, text, kProjectFileLimit, nullptr)) return;
  TIniFile ini;
  ini.LoadFromText(text);
  SetDevice(ini.ReadString("DEVICE", "Name", "Unknown"));
  double clock = ini.ReadInteger("DEVICE", "Clock", 8);
  // Values above 1000 are taken as Hz, smaller ones as MHz: 16000000 becomes 16.0, while 8 stays
  // 8.
  if (clock > 1000) clock /= 1000000.0;
  SetClock(clock);
  for (auto& path : CountedValues(ini, "SEARCH_PATH", "Path"))
    SearchPaths.push_back(NormalizePath(path));
  // The project folder comes last unless it is already listed. It must be in place before the
  // files below, which FindFile looks up through SearchPaths.
  NameListAddUnique(SearchPaths, ProjectFolder);
  for (const auto& [index, name] : CountedEntries(ini, "FILES", "File")) {
    std::string found = FindFile(name);
    if (found.empty()) continue;
    Sources.push_back(found);
    // The number of the key decides, not the position in Sources, so a File0 that is not found
    // does not make File1 the main source.
    if (index == 0) MainSource = found;
  }
}

// ---------------------------------------------------------------------------
int32_t TquorFileList::IndexOf(std::string_view fullName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (platform::AnsiSameText(FItems[i].FullName(), fullName)) return int32_t(i);
  return -1;
}

// Flags are overwritten on a repeat, so adding a known file without flags sets them to 0; its
// EditorKind and spelling stay.
void TquorFileList::Add(std::string_view fullName, uint8_t flags) {
  int32_t at = IndexOf(fullName);
  if (at >= 0) {
    FItems[size_t(at)].Flags = flags;
    return;
  }
  FItems.push_back(TquorFile{ExtractFilePath(fullName), ExtractFileName(fullName), flags});
}

// Does not look for duplicates, unlike Add. With three entries, index 1 pushes the old entry 1 to
// 2 and returns 1, while index 3 or -1 appends and returns 3.
int32_t TquorFileList::Insert(int32_t index, TquorFile file) {
  if (index < 0 || index >= Count()) {
    FItems.push_back(std::move(file));
    return Count() - 1;
  }
  FItems.insert(FItems.begin() + index, std::move(file));
  return index;
}

// ---------------------------------------------------------------------------
TProject::~TProject() = default;

bool TProject::SaveToFile(std::string_view) { return false; }

std::unique_ptr<TProject> TProject::CopyTo(std::string_view, std::string_view) {
  return nullptr;
}

// BareName keeps the extension, since only the folder is cut off.
void TProject::SetFileName(std::string_view name) {
  FileName = NormalizePath(name);
  HexFile = ChangeFileExt(FileName, ".hex");
  DebugFile = ChangeFileExt(FileName, ".dbg");
  AsmFile = ChangeFileExt(FileName, ".asm");
  ListFile = ChangeFileExt(FileName, ".lst");
  LogFile = ChangeFileExt(FileName, ".log");
  EepromFile = ChangeFileExt(FileName, ".eed");
  ConfigFile = ChangeFileExt(FileName, ".cfg");
  IntelHexFile = ChangeFileExt(FileName, ".ihex");
  WatchFile = ChangeFileExt(FileName, ".wch");
  DictionaryFile = ChangeFileExt(FileName, ".dct");
  ProjectFolder = ExtractFilePath(FileName);
  BareName = ExtractFileName(FileName);
}

// Relies on ProjectFolder, so SetFileName has to run before any value of the project file is
// converted.
std::string TProject::MakeAbsolute(std::string_view value) const {
  std::string v = NormalizePath(value);
  if (IsRelativePath(v)) return ProjectFolder + v;
  return v;
}

// The names are set even when the read fails. The lists are not emptied first, so entries already
// present stay and the file's entries join them.
bool TProject::LoadFromFile(std::string_view name) {
  SetFileName(name);
  std::string text;
  if (!platform::ReadFileBytes(FileName, text, kProjectFileLimit, &ReadError)) {
    Modified = false;
    return false;
  }
  TIniFile ini;
  ini.LoadFromText(text);

  DeviceName = platform::AnsiUpperCase(ini.ReadString("DEVICE", "Name", "Unknown"));
  // This clock stays in Hz as an integer; the MHz conversion belongs to TProjectInfo.
  Clock = ini.ReadInteger("DEVICE", "Clock", 10000000);

  auto readPaths = [&](std::string_view section, TNameList& list) {
    for (const auto& value : CountedValues(ini, section, "Path")) {
      if (value.empty()) continue;
      NameListAddUnique(list, MakeAbsolute(value));
    }
  };
  readPaths("SEARCH_PATH", SearchPaths);
  readPaths("HEADER_PATH", HeaderPaths);

  // A project has no device description loaded yet, so its library folder is
  // the one of devices with at most 64K words of flash.
  NameListMoveToFront(SearchPaths, ProjectFolder);
  // Each call goes in front of the one before, so the final order is Defs/, Uses/LTE64KW/, the
  // project folder, then the paths from the file.
  NameListMoveToFront(SearchPaths, CompilerFolder + "Uses/LTE64KW/");
  NameListMoveToFront(SearchPaths, CompilerFolder + "Defs/");

  auto readFiles = [&](std::string_view section, TquorFileList& list, bool addFolders) {
    for (const auto& value : CountedValues(ini, section, "File")) {
      if (value.empty()) continue;
      std::string full = MakeAbsolute(value);
      list.Add(full);
      if (!addFolders) continue;
      std::string bare = ExtractFileName(full);
      // The folder of a file is added only when no search path holds a file of that bare name. The
      // test runs file by file, so a folder added for one file also serves the next ones in it.
      bool found = std::any_of(SearchPaths.begin(), SearchPaths.end(),
                               [&](const std::string& p) { return FileExists(p + bare); });
      if (!found) NameListAddUnique(SearchPaths, ExtractFilePath(full));
    }
  };
  // Only the FILES section may extend SearchPaths; the other lists just collect names.
  for (const auto& [section, list] : kProjectFileSections) readFiles(section, this->*list, list == &TProject::Files);
  ActiveImageIndex = ini.ReadInteger("IMAGES", "ActiveImageIndex", 0);

  // These values stay as written, without being made absolute against the project folder.
  for (const auto& value : CountedValues(ini, "Useses", "File"))
    if (!value.empty()) NameListAddUnique(Useses, value);

  readFiles("OTHER_FILES", OtherFiles, false);
  std::string active = ini.ReadString("ACTIVE_TAB", "Value", "");
  ActiveFile = active.empty() ? active : MakeAbsolute(active);

  UseEeprom = ini.ReadBool("USE_EEPROM", "Value", false);
  UseHeap = ini.ReadBool("USE_HEAP", "Value", false);
  HeapSize = ini.ReadInteger("HEAP_SIZE", "Value", 0);
  // Without USE_EEPROM the definition is not read, and EepromDefinition keeps the value it had.
  if (UseEeprom) {
    std::string def = ini.ReadString("EEPROM_DEFINITION", "Value", "");
    EepromDefinition = def.empty() ? def : MakeAbsolute(def);
  }
  MemoryModel = ini.ReadInteger("MEMORY_MODEL", "Value", 0);
  BuildType = ini.ReadInteger("BUILD_TYPE", "Value", 0);
  BootType = ini.ReadInteger("BOOT_TYPE", "Value", 0);

  NameListAddUnique(SearchPaths, ProjectFolder);

  // Only outputs that exist on disk at load time are listed.
  for (const auto* out : {&HexFile, &AsmFile, &ListFile, &LogFile})
    if (FileExists(*out)) NameListAddUnique(OutputFiles, *out);
  Modified = false;
  return true;
}

}  // namespace qb
