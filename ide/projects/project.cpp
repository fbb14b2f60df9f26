/*
 * Holds an IDE project in memory, reads and writes its ini-style project file, and resolves the
 * names in it to files on disk. Loading sets the file name first, because relative names are
 * expanded against the project folder, then the device, because its flash size picks the library
 * folder, and after that the path and file lists. The module list and the spelling dictionary are
 * derived from those lists through the search paths. One symbol reader, one symbol store and three
 * symbol lists are shared by all dictionary loads. A copy to a new folder is planned and checked
 * completely before the first byte is written, and can be rolled back.
 */
#include "ide/projects/project.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "compiler/frontend/header_scanner.h"
#include "compiler/frontend/operator_classes.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/unit_settings.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/string_hash_map.h"
#include "platform/text.h"

namespace qb::ide {

namespace fs = std::filesystem;
using platform::AnsiLowerCase;
using platform::AnsiSameText;
using platform::AnsiUpperCase;
using platform::ChangeFileExt;
using platform::ExtractFileExt;
using platform::ExtractFileName;
using platform::ExtractFilePath;
using platform::FileExists;
using platform::IsRelativePath;
using platform::TIniFile;

namespace {

// The two section names differ only in the underscore. LoadFromFile reads both and erases the one
// with the space; SaveToFile writes the one with the underscore.
constexpr std::string_view kExpandedNodes = "EXPANDED_NODES";
constexpr std::string_view kOldExpandedNodes = "EXPANDED NODES";
// The most the project reads of one of its files (and Save As copies): far
// more than any project file, source, picture or library an AVR project
// holds.
constexpr uint64_t kCopyReadLimit = uint64_t(64) << 20;
// The most it reads of a list of names (defines, a device's unit list).
constexpr uint64_t kListReadLimit = uint64_t(16) << 20;

// Both sides get a trailing separator first, so "/p/src" and "/p/src/" compare as the same folder;
// letter case is ignored.
bool SameFolder(std::string_view a, std::string_view b) {
  return AnsiSameText(platform::IncludeTrailingPathDelimiter(a),
                      platform::IncludeTrailingPathDelimiter(b));
}

// A value of the project file in our form: "/" separators, and a drive
// letter ("C:\...") dropped so that the rest reads as an absolute name.
std::string PortableName(std::string_view value) {
  std::string v = platform::NormalizePath(platform::Trim(value));
  // "C:\Work\a.qbas" becomes "C:/Work/a.qbas" and then "/Work/a.qbas". The third character must be
  // a separator, so a drive-relative name such as "C:a.qbas" keeps its prefix.
  if (v.size() >= 3 && std::isalpha(static_cast<unsigned char>(v[0])) && v[1] == ':' && v[2] == '/')
    v.erase(0, 2);
  return v;
}

// The name as it exists on disk, or the name itself when nothing matches.
std::string OnDisk(const std::string& name) {
  std::string found = platform::ResolveFileName(name);
  if (found.empty()) return name;
  // Callers recognise a folder by its trailing "/", so the separator is put back when the resolved
  // name comes without it.
  if (!name.empty() && name.back() == '/' && found.back() != '/') found += '/';
  return found;
}

// Keys <prefix>0 .. <prefix><Count-1> of a section in index order, missing
// keys left out.
std::vector<std::string> IndexedValues(const TIniFile& ini, std::string_view section,
                                       std::string_view prefix) {
  std::vector<std::string> values;
  for (auto& [index, value] : ini.ReadCountedEntries(section, prefix)) values.push_back(std::move(value));
  return values;
}

bool Existing(const std::string& name) { return !name.empty() && FileExists(name); }

}  // namespace

// PortableName turns "\" into "/" when a project is read, so a file really named "a\b.qbas" would
// come back as "b.qbas" in a folder "a". Such names are kept out instead.
bool ListableInProject(std::string_view fileName) { return fileName.find('\\') == std::string_view::npos; }

std::string UnlistableNameMessage(std::string_view fileName) {
  return "File \"" + std::string(fileName) +
         "\" cannot be part of a project: a project file takes \"\\\" in a name for a folder separator.";
}

// The extension alone decides, in any letter case; the file is not opened. AddFile uses the kind
// to choose the list, so a change here moves files between sections of the project file.
TProjectFileKind FileKindOf(std::string_view fileName) {
  std::string ext = AnsiLowerCase(ExtractFileExt(fileName));
  if (ext == ".qbas" || ext == ".abas") return pfkSource;
  if (ext == ".qcl") return pfkBinary;
  if (ext == ".asm" || ext == ".lst") return pfkOutput;
  if (ext == ".pld") return pfkDefine;
  // A substring test, so ".jp" counts as an image; an empty extension does not.
  if (!ext.empty() && std::string_view(".jpg, .jpeg, .bmp, .gif, .png").find(ext) != std::string::npos)
    return pfkImage;
  if (ext == ".h") return pfkHeader;
  if (ext == ".ihex") return pfkEeprom;
  if (ext == ".xml") return pfkActiveComment;
  if (ext == ".pnra") return pfkDesigner;
  return pfkOther;
}

// ---------------------------------------------------------------------------
TIdeProject::TIdeProject()
    : FDevice(std::make_unique<TMcuInfoAvr>()),
      FSymbolStore(std::make_unique<TSymbolPool>()),
      FReader(std::make_unique<TQclReader>(FSymbolStore.get())) {
  // The reader puts the symbols it loads into these three lists and takes their storage from
  // FSymbolStore, so the lists and the store must be emptied together, as RebuildDictionary does.
  FReader->SetSymbolLists(&FVars, &FTypes, &FRoutines);
  // The qualified name makes plain that this class's version runs inside the constructor. It calls
  // FSpellChecker, so that member must already hold a checker at this point.
  TIdeProject::SetFileName("");
  DeviceName = "UNKNOWN";
  Clock = 10000000;
}

TIdeProject::~TIdeProject() = default;

void TIdeProject::SetFileName(std::string_view name) {
  // The base call comes first because the checker is then given ProjectFolder, which has to match
  // the new file name.
  TProject::SetFileName(name);
  FSpellChecker->SetFolder(ProjectFolder);
}

void TIdeProject::SetSpellChecker(std::unique_ptr<ISpellChecker> checker) {
  // A null checker is replaced by one that does nothing, so the other methods can call
  // FSpellChecker without testing it. The new checker then gets the current folder and, when the
  // file exists, the dictionary already written.
  FSpellChecker = checker ? std::move(checker) : std::make_unique<TNoSpellChecker>();
  FSpellChecker->SetFolder(ProjectFolder);
  if (!DictionaryFile.empty() && platform::FileExists(DictionaryFile)) FSpellChecker->ReloadWords(DictionaryFile);
}

void TIdeProject::Changed() {
  if (FOnChange) FOnChange(*this);
}

bool TIdeProject::LoadDeviceModel() {
  // A new model object is made on each call, so a pointer to the previous one is invalid
  // afterwards. When the definition file is missing or does not load, FDevice still points at a
  // model and FDeviceLoaded is false; code here can ask FDevice without a null test.
  FDevice = std::make_unique<TMcuInfoAvr>();
  FDeviceLoaded = false;
  if (CompilerFolder.empty() || DeviceName.empty()) return false;
  // CompilerFolder must end with "/", since the parts are simply joined: "/opt/ide/" and
  // "ATMEGA128" give "/opt/ide/Defs/ATMEGA128.qlk".
  std::string file = CompilerFolder + "Defs/" + DeviceName + ".qlk";
  if (!FileExists(file)) return false;
  FDeviceLoaded = FDevice->LoadFromFile(file);
  return FDeviceLoaded;
}

void TIdeProject::SetDevice(std::string_view name) {
  // The name is stored first and the model loaded second, because the folder swap after it asks
  // the new model for its flash size. The model is loaded again even when the name is unchanged;
  // only Modified depends on a difference.
  Store(DeviceName, AnsiUpperCase(name));
  LoadDeviceModel();
  FollowDeviceLibraryFolder();
  Changed();
}

// The run-time library folder of the other flash size gives way to the
// device's own where the search paths hold it, so a device chosen in the
// project takes effect without reopening the project.
void TIdeProject::FollowDeviceLibraryFolder() {
  // Without a loaded definition the flash size is not known, so the search paths stay as they are.
  if (!FDeviceLoaded || CompilerFolder.empty()) return;
  const bool small = FDevice->IsFlashAtMost64KWords();
  const std::string own = CompilerFolder + (small ? "Uses/LTE64KW/" : "Uses/GT64KW/");
  const std::string other = CompilerFolder + (small ? "Uses/GT64KW/" : "Uses/LTE64KW/");
  for (TNameList* list : {&SearchPaths, &HeaderPaths}) {
    const int32_t at = NameListIndexOf(*list, other);
    if (at < 0) continue;
    // The device's own folder takes the place of the other one at the same index, which keeps the
    // search order. When it is already listed, the other entry is just removed, so the folder does
    // not appear twice.
    if (NameListContains(*list, own))
      list->erase(list->begin() + at);
    else
      (*list)[size_t(at)] = own;
  }
}

template <class T>
void TIdeProject::Store(T& field, T value) {
  // The comparison has to come before the assignment. Modified is only ever raised here, so
  // storing an equal value does not clear an earlier change.
  if (field != value) Modified = true;
  field = value;
}

void TIdeProject::SetClock(int32_t hz) {
  Store(Clock, hz);
  Changed();
}

void TIdeProject::SetMemoryModel(int32_t model) { Store(MemoryModel, model); }

void TIdeProject::SetBuildType(int32_t type) {
  Store(BuildType, type);
  // The device model is replaced whenever LoadDeviceModel runs, so the build type has to be set
  // after the device. LoadFromFile keeps that order.
  if (type == 1) FDevice->SetBuildType(1);
}

void TIdeProject::SetUseEeprom(bool on) { Store(UseEeprom, on); }

void TIdeProject::SetUseHeap(bool on) { Store(UseHeap, on); }

// ---------------------------------------------------------------------------
// Names and search paths

std::string TIdeProject::ExpandValue(std::string_view value) const {
  // With the project folder "/p/", the value "src\a.qbas" becomes "src/a.qbas" and then
  // "/p/src/a.qbas", finally in the letter case found on disk. An empty value stays empty and is
  // not turned into the project folder, which callers rely on to skip it.
  std::string v = PortableName(value);
  if (v.empty()) return v;
  if (IsRelativePath(v)) v = ProjectFolder + v;
  // Whether the value ended with "/" is noted before the expansion and restored after it, so a
  // folder still reads as a folder.
  bool folder = v.back() == '/';
  v = platform::ExpandFileName(v);
  if (folder) v = platform::IncludeTrailingPathDelimiter(v);
  return OnDisk(v);
}

std::string TIdeProject::RelativeName(std::string_view fullName) const {
  std::string name = platform::NormalizePath(fullName);
  // A name that is already relative, or any name while the project has no folder, is returned with
  // its separators normalised and nothing else changed.
  if (ProjectFolder.empty() || !platform::IsAbsolutePath(name)) return name;
  std::string folder = ProjectFolder;
  // The comparison relies on ProjectFolder ending with "/". Without it "/work/app2/x.qbas" would
  // count as lying inside "/work/app".
  if (name.size() >= folder.size() && AnsiSameText(name.substr(0, folder.size()), folder))
    return name.substr(folder.size());
  // Beside or above the project folder: "../" steps from the common folder.
  std::vector<std::string> a, b;
  auto split = [](const std::string& s, std::vector<std::string>& parts) {
    // Starting at 1 skips the leading "/", so the first part is not empty. A name ending with "/"
    // yields an empty last part, and that is what keeps the trailing separator of a folder in the
    // result.
    size_t start = 1;
    while (start <= s.size()) {
      size_t end = s.find('/', start);
      if (end == std::string::npos) end = s.size();
      parts.push_back(s.substr(start, end - start));
      start = end + 1;
    }
  };
  split(folder.substr(0, folder.size() - 1), a);
  split(name, b);
  // The last part of the name is never counted as common, so at least the file name remains. For
  // the folder "/work/app/" and "/work/lib/x.qbas" the parts are {work, app} and {work, lib,
  // x.qbas}; one is common, one "../" steps out of app, and the result is "../lib/x.qbas".
  size_t common = 0;
  while (common < a.size() && common + 1 < b.size() && AnsiSameText(a[common], b[common])) ++common;
  std::string result;
  for (size_t i = common; i < a.size(); ++i) result += "../";
  for (size_t i = common; i < b.size(); ++i) result += b[i] + (i + 1 < b.size() ? "/" : "");
  return result;
}

void TIdeProject::InitSearchPaths() {
  // Each call puts its folder in front of the earlier ones, so the calls read backwards.
  // SearchPaths ends up with "Defs/", the run-time library folder, the project folder, then the
  // rest; HeaderPaths has the same order without "Defs/". The device must be loaded before, since
  // its flash size selects the library folder.
  NameListMoveToFront(SearchPaths, ProjectFolder);
  NameListMoveToFront(HeaderPaths, ProjectFolder);
  std::string lib = CompilerFolder + (FDevice->IsFlashAtMost64KWords() ? "Uses/LTE64KW/" : "Uses/GT64KW/");
  NameListMoveToFront(SearchPaths, lib);
  NameListMoveToFront(HeaderPaths, lib);
  NameListMoveToFront(SearchPaths, CompilerFolder + "Defs/");
}

bool TIdeProject::FindInSearchPaths(std::string& name, bool skipProjectFolder) const {
  // The parameter is both input and result. On success it holds the name found on disk; on failure
  // it may be normalised, shortened or empty, so a caller that still needs the original text must
  // keep a copy.
  name = PortableName(name);
  if (!skipProjectFolder && IsRelativePath(name)) {
    std::string full = platform::ExpandFileName(ProjectFolder + name);
    name = FileExists(full) ? OnDisk(full) : ExtractFileName(full);
  }
  if (name.find("//") != std::string::npos && FileExists(name)) {
    name = OnDisk(name);
    return true;
  }
  if (SearchPaths.empty() && HeaderPaths.empty()) return false;
  // Only the bare file name is searched for, in SearchPaths before HeaderPaths, and the first
  // folder that holds it wins. The order set up by InitSearchPaths therefore decides between files
  // of the same name.
  return FindInFolders({&SearchPaths, &HeaderPaths}, ExtractFileName(name), skipProjectFolder, name);
}

bool TIdeProject::FindInFolders(std::initializer_list<const TNameList*> lists, const std::string& part,
                                bool skipProjectFolder, std::string& name) const {
  for (const TNameList* paths : lists) {
    for (const auto& path : *paths) {
      // Library lookups pass skipProjectFolder so that a project file of the same name does not
      // stand in for the installed library.
      if (skipProjectFolder && SameFolder(path, ProjectFolder)) continue;
      name = platform::IncludeTrailingPathDelimiter(path) + part;
      // An empty part would make the name the folder itself, so it is treated as not found. After
      // each miss the result is cleared, which leaves it empty when no folder tried has the file.
      if (!part.empty() && FileExists(name)) {
        name = OnDisk(name);
        return true;
      }
      name.clear();
    }
  }
  return false;
}

bool TIdeProject::FindHeaderFile(std::string& name, bool skipProjectFolder) const {
  name = PortableName(name);
  if (!skipProjectFolder && IsRelativePath(name)) {
    std::string full = platform::ExpandFileName(ProjectFolder + name);
    name = FileExists(full) ? OnDisk(full) : ExtractFileName(full);
  }
  // An absolute name that exists is taken as it is, so a header outside the header folders can
  // still be named in full.
  if ((name.find("//") != std::string::npos || platform::IsAbsolutePath(name)) && FileExists(name)) {
    name = OnDisk(name);
    return true;
  }
  if (HeaderPaths.empty()) return false;
  // The copy is needed because FindInFolders overwrites name while it still reads the part to look
  // for; passing name for both would destroy the part after the first folder. Unlike
  // FindInSearchPaths, a folder in the name survives when the project folder is skipped, so
  // "sub/io.h" is tried below each header path.
  std::string given = name;
  return FindInFolders({&HeaderPaths}, given, skipProjectFolder, name);
}

// Output files have no list of this type, as they are kept as plain names in OutputFiles, so their
// kind gives null. AddFile deals with them before it dereferences the result.
TquorFileList* TIdeProject::ListOfKind(TProjectFileKind kind) {
  switch (kind) {
    case pfkSource: return &Files;
    case pfkBinary: return &Binaries;
    case pfkImage: return &Images;
    case pfkHeader: return &Headers;
    case pfkOther: return &OtherFiles;
    case pfkDefine: return &Defines;
    case pfkEeprom: return &EepromFiles;
    case pfkActiveComment: return &ActiveCommentFiles;
    case pfkDesigner: return &DesignerFiles;
    case pfkOutput: return nullptr;
  }
  return nullptr;
}

TquorFile& TIdeProject::AddFileEntry(TquorFileList& list, std::string_view name,
                                     uint8_t editorKind, uint8_t newFile, int32_t position,
                                     bool resolve) {
  std::string given = platform::NormalizePath(name);
  // A name already listed is not added again: its flags and editor kind are updated in place, it
  // keeps its index, and position and resolve have no effect.
  int32_t at = list.IndexOf(given);
  if (at >= 0) {
    TquorFile& entry = list.At(at);
    entry.Flags = newFile;
    entry.EditorKind = editorKind;
    return entry;
  }
  return InsertFileEntry(list, given, editorKind, newFile, position, resolve);
}

TquorFile& TIdeProject::InsertFileEntry(TquorFileList& list, const std::string& given, uint8_t editorKind,
                                        uint8_t newFile, int32_t position, bool resolve) {
  // No check for a duplicate is made here. AddFileEntry looks the name up first, and LoadFromFile
  // uses its own index of added names; another caller has to do the same.
  TquorFile entry{ExtractFilePath(given), ExtractFileName(given), newFile, editorKind};
  if (resolve) {
    std::string found = given;
    if (FindInSearchPaths(found, false)) {
      // A name given without a folder takes the folder where the search found the file. A name
      // with a folder keeps it even when the search finds a file of that name elsewhere; the
      // folder of the find still joins the search paths, and for a ".h" the header paths too.
      if (entry.Folder.empty()) entry.Folder = ExtractFilePath(found);
      if (AnsiSameText(ExtractFileExt(found), ".h"))
        NameListAddUnique(HeaderPaths, ExtractFilePath(found));
      NameListAddUnique(SearchPaths, ExtractFilePath(found));
      // The entry takes the name as it is on disk.
      if (SameFolder(ExtractFilePath(found), entry.Folder)) {
        entry.Folder = ExtractFilePath(found);
        entry.Name = ExtractFileName(found);
      }
    }
  }
  return list.At(list.Insert(position, std::move(entry)));
}

int32_t TIdeProject::AddFile(std::string_view name, bool force, uint8_t editorKind,
                             uint8_t newFile, int32_t position) {
  // The result is the index the file had before the call, so a negative value means it was not
  // listed; it is not the index of a new entry. With force, a listed file goes through
  // AddFileEntry again, which refreshes its flags and editor kind.
  std::string full = platform::NormalizePath(name);
  TProjectFileKind kind = FileKindOf(full);
  if (kind != pfkHeader) NameListAddUnique(SearchPaths, ExtractFilePath(full));
  if (kind == pfkOutput) {
    int32_t before = NameListIndexOf(OutputFiles, full);
    if (before < 0 || force) NameListAddUnique(OutputFiles, full);
    return before;
  }
  TquorFileList& list = *ListOfKind(kind);
  int32_t before = list.IndexOf(full);
  if (before >= 0 && !force) return before;
  if (kind == pfkEeprom) {
    // A project takes at most one EEPROM file, and only for a device that has EEPROM. Otherwise
    // the request is dropped without an error, and the result is the same as for an accepted new
    // file.
    if (!FDevice->HasEEPROM() || EepromFiles.Count() > 0) return before;
    AddFileEntry(list, full, 0, newFile, position, false);
    if (FOnEepromChanged) FOnEepromChanged();
    return before;
  }
  // The editor kind is kept for sources and headers and stored as 0 for the rest; an active
  // comment file is likewise not marked as new.
  uint8_t keptKind = (kind == pfkSource || kind == pfkHeader) ? editorKind : 0;
  uint8_t keptNew = kind == pfkActiveComment ? 0 : newFile;
  AddFileEntry(list, full, keptKind, keptNew, position, false);
  // Given a name, UpdateModuleList adds this file and what it uses to the existing list, so adding
  // a file does not need a complete rebuild.
  if (kind == pfkSource || kind == pfkBinary) UpdateModuleList(full);
  return before;
}

bool TIdeProject::RemoveFile(std::string_view name) {
  // The result is true when the name was in none of the lists searched, and false when an entry
  // was removed. The first list that holds the name ends the search, so one call removes one
  // entry.
  std::string full = platform::NormalizePath(name);
  auto take = [&](TquorFileList& list) {
    int32_t at = list.IndexOf(full);
    if (at < 0) return false;
    list.Delete(at);
    return true;
  };
  if (take(Files) || take(Binaries)) {
    Changed();
    // The module list is rebuilt from nothing, because modules used by the removed file may still
    // be used by others, and the list does not record who uses what.
    UpdateModuleList("");
    return false;
  }
  if (take(Images)) {
    // Removing an image shifts the indexes behind it, so the active image is reset instead of
    // adjusted.
    ActiveImageIndex = -1;
    Changed();
    return false;
  }
  if (take(ActiveCommentFiles)) {
    Changed();
    return false;
  }
  if (take(EepromFiles)) {
    Changed();
    if (FOnEepromChanged) FOnEepromChanged();
    return false;
  }
  for (TquorFileList* list : {&Headers, &Defines, &OtherFiles, &OpenedFiles}) {
    if (take(*list)) {
      Changed();
      return false;
    }
  }
  int32_t at = NameListIndexOf(OutputFiles, full);
  if (at >= 0) {
    OutputFiles.erase(OutputFiles.begin() + at);
    Changed();
    return false;
  }
  return true;
}

void TIdeProject::RemoveOpenedFile(std::string_view name) {
  int32_t at = OpenedFiles.IndexOf(platform::NormalizePath(name));
  if (at >= 0) OpenedFiles.Delete(at);
  Modified = true;
}

bool TIdeProject::RenameInList(TquorFileList& list, std::string_view oldName,
                               std::string_view newName) {
  // True means that the new name is already listed and nothing was changed; this includes renaming
  // a listed file to its own name. Both a completed rename and an old name that is not listed give
  // false.
  int32_t at = list.IndexOf(platform::NormalizePath(oldName));
  if (at < 0) return false;
  std::string renamed = platform::NormalizePath(newName);
  if (list.IndexOf(renamed) >= 0) return true;
  // The entry is edited in place, so its position, flags and editor kind survive the rename.
  TquorFile& entry = list.At(at);
  entry.Folder = ExtractFilePath(renamed);
  entry.Name = ExtractFileName(renamed);
  return false;
}

bool TIdeProject::HasFileInFolder(std::string_view folder) const {
  for (const TquorFileList* list : {&Files, &Binaries, &Images, &ActiveCommentFiles, &EepromFiles,
                                    &Headers, &Defines, &OtherFiles})
    for (int32_t i = 0; i < list->Count(); ++i)
      if (SameFolder((*list)[i].Folder, folder)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Predefined symbols and the module list

void TIdeProject::GetPredefinedSymbols(std::vector<std::string>& list) const {
  // Lines from define files pass through this check, which drops blank lines and names already in
  // the list. The symbols derived from the device are pushed directly, after whatever the caller's
  // list already held.
  auto add = [&](const std::string& s) {
    if (!s.empty() && NameListIndexOf(list, s) < 0) list.push_back(s);
  };
  // The family is recognised in the lower-cased name, so letter case does not matter: "ATMEGA128"
  // adds "ATMEGA128", "AVR" and "ATMEGA", followed by the flash size symbol.
  std::string lower = AnsiLowerCase(DeviceName);
  list.push_back(DeviceName);
  list.push_back("AVR");
  if (lower.find("atxmega") != std::string::npos) list.push_back("ATXMEGA");
  if (lower.find("atmega") != std::string::npos) list.push_back("ATMEGA");
  if (lower.find("attiny") != std::string::npos) list.push_back("ATTINY");
  list.push_back(FDevice->IsFlashAtMost64KWords() ? "LTE64KW" : "GT64KW");
  for (int32_t i = 0; i < Defines.Count(); ++i) {
    std::string name = Defines[i].FullName();
    if (!FindInSearchPaths(name, false)) continue;
    std::string text;
    // A define file that cannot be found or read contributes nothing, and the remaining files are
    // still read.
    if (!platform::ReadFileBytes(name, text, kListReadLimit, nullptr)) continue;
    for (const auto& line : platform::SplitLines(text)) add(platform::Trim(line));
  }
}

std::vector<std::string> TIdeProject::UsedNames(const std::string& file,
                                                const std::vector<std::string>& defines) const {
  std::vector<std::string> names;
  std::string ext = AnsiLowerCase(ExtractFileExt(file));
  if (ext == ".qbas") {
    std::string text;
    // The text supplied by FOpenText goes before the file on disk. When neither can be had, the
    // module counts as using nothing.
    if (!(FOpenText && FOpenText(file, text)) && !platform::ReadFileBytes(file, text, kCopyReadLimit, nullptr))
      return names;
    TUsesScanner scanner;
    // The defines have to be set before parsing, since the uses of a source can depend on
    // conditional sections.
    for (const auto& d : defines) scanner.Preprocessor().AddDefine(d);
    for (const auto& p : SearchPaths)
      scanner.Preprocessor().IncludePaths.push_back(platform::IncludeTrailingPathDelimiter(p));
    scanner.Preprocessor().BaseFolder = CompilerFolder;
    scanner.SetSource(text);
    scanner.Parse();
    for (int32_t i = 0; i < scanner.Includes().Count(); ++i)
      names.push_back(scanner.Includes().Names(i));
  } else if (ext == ".qcl") {
    // A separate pool and reader are used, so looking at a library's uses leaves the project's
    // symbol lists and the state of FReader untouched.
    TSymbolPool owned;
    TQclReader reader(&owned);
    if (reader.ReadFile(file, lmUsesHead) == 0) {
      reader.ReadUsesRecords();
      names = reader.LibraryFiles;
    }
  }
  return names;
}

bool TIdeProject::VisitModule(const std::string& file, std::vector<std::string>& inProgress,
                              const std::vector<std::string>& defines) {
  // The extension is dropped, so "a.qbas" and "a.qcl" count as one module, and whichever is
  // visited first represents both.
  std::string key = ChangeFileExt(file, "");
  if (NameListIndexOf(ModuleList, key) >= 0) return true;
  // Meeting a module that is still being visited means the uses form a circle. If A uses B and B
  // uses A, the inner visit of A returns false, then B and A are each added to ModuleList on the
  // way out, and false reaches WalkModules, which stops there.
  if (NameListIndexOf(inProgress, key) >= 0) return false;
  inProgress.push_back(key);
  bool ok = true;
  for (std::string used : UsedNames(file, defines)) {
    // Names may arrive in quotes, which would make them impossible to find on disk.
    used.erase(std::remove(used.begin(), used.end(), '"'), used.end());
    used = ChangeFileExt(platform::NormalizePath(used), "");
    // The source is preferred to the compiled file. A used module found as neither is passed over
    // and does not make the visit fail.
    std::string found = used + ".qbas";
    if (!FindInSearchPaths(found, false)) {
      found = used + ".qcl";
      if (!FindInSearchPaths(found, false)) continue;
    }
    if (!VisitModule(found, inProgress, defines)) {
      ok = false;
      break;
    }
  }
  // The module is added after everything it uses has been visited, so without a circle the used
  // modules stand in front of their users in ModuleList.
  if (NameListIndexOf(ModuleList, key) < 0) {
    inProgress.erase(inProgress.begin() + NameListIndexOf(inProgress, key));
    ModuleList.push_back(key);
  }
  return ok;
}

bool TIdeProject::WalkModules(const std::vector<std::string>& names) {
  // The in-progress list and the predefined symbols are set up once per walk and shared by all its
  // visits, so the define files are not read again for each module.
  std::vector<std::string> inProgress, defines;
  GetPredefinedSymbols(defines);
  for (std::string name : names) {
    // A name without an extension is tried as ".qbas" and then as ".qcl". The base is kept
    // separately because a failed search changes name.
    if (ExtractFileExt(name).empty()) {
      std::string base = name;
      name = base + ".qbas";
      if (!FindInSearchPaths(name, false)) {
        name = base + ".qcl";
        if (!FindInSearchPaths(name, false)) return true;
      }
    } else if (IsRelativePath(PortableName(name))) {
      FindInSearchPaths(name, false);
    }
    if (!Existing(name)) return true;
    if (!VisitModule(name, inProgress, defines)) return false;
  }
  return true;
}

void TIdeProject::UpdateModuleList(std::string_view fileName) {
  // With a name the list only grows by that file and its uses; an empty name clears the list and
  // builds it again. Callers pass an empty name after a removal.
  if (!fileName.empty()) {
    WalkModules({std::string(fileName)});
    return;
  }
  ModuleList.clear();
  // System libraries come first and are entered directly, so their own uses are not followed here.
  for (const auto& lib : SystemLibraries) {
    std::string name = lib + ".qcl";
    if (FindInSearchPaths(name, true)) NameListAddUnique(ModuleList, ChangeFileExt(name, ""));
  }
  std::vector<std::string> libraries;
  const auto& aliases = FDevice->LibraryAliases();
  const auto& files = FDevice->LibraryFiles();
  for (const auto& used : Useses) {
    // Aliases and files are parallel lists of the device description, matched by index; the loop
    // stops at the shorter one. Here the compiled library is preferred to its source, the reverse
    // of what VisitModule does.
    for (size_t i = 0; i < aliases.size() && i < files.size(); ++i) {
      if (!AnsiSameText(aliases[i].Text, used)) continue;
      std::string name = files[i] + ".qcl";
      if (!FindInSearchPaths(name, true)) {
        name = files[i] + ".qbas";
        if (!FindInSearchPaths(name, true)) break;
      }
      libraries.push_back(name);
      break;
    }
  }
  WalkModules(libraries);
  std::vector<std::string> sources, binaries;
  for (int32_t i = 0; i < Files.Count(); ++i) sources.push_back(Files[i].FullName());
  for (int32_t i = 0; i < Binaries.Count(); ++i) binaries.push_back(Binaries[i].FullName());
  WalkModules(sources);
  WalkModules(binaries);
}

// The list changes (and the project is modified) only when the name was
// missing or listed: restoring a project's own ticks changes nothing.
void TIdeProject::AddUsedLibrary(std::string_view name) {
  if (NameListIndexOf(Useses, name) >= 0) return;
  NameListAddUnique(Useses, name);
  Modified = true;
}

void TIdeProject::RemoveUsedLibrary(std::string_view name) {
  int32_t at = NameListIndexOf(Useses, name);
  if (at < 0) return;
  Useses.erase(Useses.begin() + at);
  Modified = true;
}

void TIdeProject::AddLibraryModule(std::string_view name, int32_t position) {
  for (const auto& m : LibraryModules)
    if (AnsiSameText(m.first, name)) return;
  UpdateModuleList(name);
  auto at = LibraryModules.end();
  // The module goes in front of the first one whose position is not smaller: with positions 2 and
  // 5 present, 3 lands between them. A negative position appends.
  if (position >= 0)
    at = std::find_if(LibraryModules.begin(), LibraryModules.end(),
                      [&](const auto& m) { return m.second >= position; });
  LibraryModules.insert(at, {std::string(name), position});
  Modified = true;
}

void TIdeProject::RemoveLibraryModule(std::string_view name) {
  for (auto it = LibraryModules.begin(); it != LibraryModules.end(); ++it) {
    if (!AnsiSameText(it->first, name)) continue;
    LibraryModules.erase(it);
    // A full rebuild is needed, since modules that came in only through this library must leave
    // the list while shared ones stay.
    UpdateModuleList("");
    Modified = true;
    return;
  }
}

// ---------------------------------------------------------------------------
// Device modules and the identifier dictionary

void TIdeProject::ReadDeviceDefList(std::vector<std::string>& lines) const {
  lines.clear();
  // The first search path with a readable "<device>.def" supplies the list, and later folders are
  // not looked at. When no folder has one, lines stays empty.
  for (const auto& path : SearchPaths) {
    std::string file = platform::IncludeTrailingPathDelimiter(path) + DeviceName + ".def";
    std::string text;
    if (!FileExists(file) || !platform::ReadFileBytes(file, text, kListReadLimit, nullptr)) continue;
    for (auto& line : platform::SplitLines(text)) {
      std::string found = line;
      // The search works on the copy, so a name it cannot find is passed on as it was written in
      // the file.
      lines.push_back(FindInSearchPaths(found, false) ? found : line);
    }
    return;
  }
}

int32_t TIdeProject::LoadDeviceModules() {
  std::vector<std::string> lines;
  ReadDeviceDefList(lines);
  for (const auto& name : lines) {
    // Loaded modules are remembered, so a repeated call skips them. After a failure the reader's
    // code is returned and the modules before it stay recorded; the next call therefore starts
    // again at the one that failed.
    if (NameListContains(LoadedDeviceModules, name)) continue;
    FReader->Reset();
    int32_t result = FReader->LoadSymbols(name, false);
    if (result != 0) return result;
    LoadedDeviceModules.push_back(name);
  }
  return 0;
}

int32_t TIdeProject::LoadLibrary(const std::string& file) {
  std::string name = file;
  // What the compiler built from the installation's sources lies in the
  // user's cache folder, away from the search paths.
  if (!FindInSearchPaths(name, false)) name = FindCompiledUnit(CompilerFolder, DeviceName, ExtractFileName(file));
  // Returns 1 when the library is in neither place, otherwise the reader's own result, where 0 is
  // success.
  if (name.empty()) return 1;
  FReader->Reset();
  return FReader->LoadSymbols(name, false);
}

void TIdeProject::AddSymbolName(TSymbol* symbol) {
  if (!symbol) return;
  std::string name = platform::Trim(symbol->Name);
  if (symbol->TypeCode == tcRecord || symbol->TypeCode == tcUnion) {
    const TSymbol* owner = symbol;
    // A variable of a record type may have no member list of its own, so the chain of base types
    // is followed to the first one that has. The limit of 64 steps ends the walk even if the chain
    // leads back to itself.
    for (int depth = 0; owner && !owner->Members && depth < 64; ++depth) owner = owner->BaseType;
    if (owner && owner->Members)
      for (TSymbol* member : *owner->Members) AddSymbolName(member);
  }
  // For a bit field container only the member names are taken, not the name of the container.
  if (symbol->TypeCode == tcBitField && symbol->Members) {
    for (TSymbol* member : *symbol->Members) AddSymbolName(member);
    return;
  }
  // Names that are empty or start with "?" are kept out of the dictionary. The members of a record
  // have already been added by this point, so an unnamed record still contributes them.
  if (name.empty() || name.front() == '?') return;
  Dictionary.push_back(FSpellChecker->CaseSensitive() ? name : AnsiLowerCase(name));
}

void TIdeProject::SaveDictionary() {
  // A copy is sorted, so Dictionary keeps its load order. With no words the existing file is left
  // alone, and the checker reloads only after a successful write.
  std::vector<std::string> sorted = Dictionary;
  std::sort(sorted.begin(), sorted.end());
  if (sorted.empty()) return;
  std::string text;
  for (const auto& word : sorted) text += word + "\r\n";
  if (platform::WriteFileReplacing(DictionaryFile, text)) FSpellChecker->ReloadWords(DictionaryFile);
}

void TIdeProject::RebuildDictionary() {
  Dictionary.clear();
  // The lists and the reader are cleared before the store, because they refer to symbols that live
  // in it; emptying the store first would leave them pointing at freed symbols.
  FVars.Clear();
  FTypes.Clear();
  FRoutines.Clear();
  FReader->Reset();
  FSymbolStore->Clear();
  LoadedBinaries.clear();
  LoadLibrary(DeviceName + ".qcl");
  std::vector<std::string> seen;
  for (int32_t i = 0; i < Files.Count(); ++i) {
    std::string qcl = ChangeFileExt(Files[i].FullName(), ".qcl");
    if (!FileExists(qcl)) continue;
    FReader->Reset();
    FReader->LoadSymbols(qcl, false);
    // The copy is necessary: LoadLibrary resets and reuses the same reader, which would change the
    // list while the loop is walking it.
    std::vector<std::string> used = FReader->LibraryFiles;
    // A library used by several sources is loaded once, when its name first enters seen.
    for (const auto& lib : used)
      if (NameListAddUnique(seen, lib)) LoadLibrary(lib);
  }
  // The used libraries, then the system libraries.
  const auto& aliases = FDevice->LibraryAliases();
  const auto& files = FDevice->LibraryFiles();
  for (const auto& used : Useses)
    for (size_t i = 0; i < aliases.size() && i < files.size(); ++i)
      if (AnsiSameText(aliases[i].Text, used)) LoadLibrary(files[i] + ".qcl");
  for (const auto& lib : SystemLibraries) LoadLibrary(lib + ".qcl");
  // Binaries and what they use, each once.
  std::vector<std::string> pending;
  for (int32_t i = 0; i < Binaries.Count(); ++i) {
    std::string name = Binaries[i].FullName();
    if (!FileExists(name)) continue;
    FReader->Reset();
    if (FReader->LoadSymbols(name, false) != 0) continue;
    for (const auto& lib : FReader->LibraryFiles) pending.push_back(lib);
    NameListAddUnique(LoadedBinaries, name);
  }
  // The list grows while it is walked, so indexes are used instead of iterators, and indirect uses
  // are reached as well. If X uses Y and Y uses X, LoadedBinaries already holds X when it comes up
  // again, and the loop ends.
  for (size_t i = 0; i < pending.size(); ++i) {
    std::string name = pending[i];
    if (!FindInSearchPaths(name, false) || NameListContains(LoadedBinaries, name)) continue;
    FReader->Reset();
    if (FReader->LoadSymbols(name, false) != 0) continue;
    for (const auto& lib : FReader->LibraryFiles) pending.push_back(lib);
    LoadedBinaries.push_back(name);
  }
  // The listeners hear that the symbols are loaded before the interrupt vectors, the variables
  // whose names start with "IVT_", are reported one by one.
  if (FOnSymbolsLoaded) FOnSymbolsLoaded();
  for (int32_t i = 0; i < FVars.Count(); ++i) {
    TSymbol* s = FVars.Symbols(i);
    AddSymbolName(s);
    if (s && FOnInterruptVector && s->Name.rfind("IVT_", 0) == 0) FOnInterruptVector(s);
  }
  for (int32_t i = 0; i < FTypes.Count(); ++i) AddSymbolName(FTypes.Symbols(i));
  for (int32_t i = 0; i < FRoutines.Count(); ++i) AddSymbolName(FRoutines.Symbols(i));
  SaveDictionary();
}

void TIdeProject::AddLibrarySymbols(std::string_view libraryFile, bool save) {
  // The sizes before the load mark where the new symbols begin. This relies on the load appending
  // to the lists, and it avoids adding the names of earlier symbols a second time.
  int32_t vars = FVars.Count(), types = FTypes.Count(), routines = FRoutines.Count();
  if (LoadLibrary(std::string(libraryFile)) != 0) return;
  for (int32_t i = vars; i < FVars.Count(); ++i) AddSymbolName(FVars.Symbols(i));
  for (int32_t i = types; i < FTypes.Count(); ++i) AddSymbolName(FTypes.Symbols(i));
  for (int32_t i = routines; i < FRoutines.Count(); ++i) AddSymbolName(FRoutines.Symbols(i));
  if (save) SaveDictionary();
}

// ---------------------------------------------------------------------------
// The project file

void TIdeProject::TakeFileStamp() {
  // A file whose time cannot be read is stamped 0, and one whose size cannot be read is stamped
  // -1, so the size of a missing file differs from that of an empty one.
  FileStamp = platform::FileModificationTime(FileName).value_or(0);
  std::error_code error;
  auto size = fs::file_size(platform::ResolveFileName(FileName), error);
  FileSizeStamp = error ? -1 : int64_t(size);
}

bool TIdeProject::ReadProjectText(const std::string& file, TIniFile& ini) {
  std::string bytes;
  platform::TReadError why;
  if (!platform::ReadFileBytes(file, bytes, kCopyReadLimit, &why)) {
    FLastError = platform::ReadErrorText(why) + ".";
    return false;
  }
  // A project file is text: a zero byte means it was damaged.
  if (bytes.find('\0') != std::string::npos) {
    FLastError = "Project file \"" + file + "\" is damaged (it is not a text file).";
    return false;
  }
  ini.LoadFromText(bytes);
  return true;
}

bool TIdeProject::LoadFromFile(std::string_view name) {
  FLastError.clear();
  std::string file = OnDisk(platform::ExpandFileName(PortableName(name)));
  // Missing: nothing to say. A FIFO, a device or a folder of the name is
  // refused before it is read, naming it and what it is.
  if (!FileExists(file) && platform::NonRegularFileKind(file).empty()) return false;
  TIniFile ini;
  // The text is read and checked before the first member is assigned, so a failed read leaves the
  // open project as it was.
  if (!ReadProjectText(file, ini)) return false;

  // ExpandValue below resolves relative names against ProjectFolder, so the file name has to be
  // set before any path is read.
  SetFileName(file);
  SetDevice(ini.ReadString("DEVICE", "Name", "Unknown"));
  SetClock(ini.ReadInteger("DEVICE", "Clock", 10000000));

  SearchPaths.clear();
  HeaderPaths.clear();
  RelativeSearchPaths.clear();
  // The lists start empty here, so a name already added is found through
  // an index of the names added, not by a walk along the list: a section of
  // tens of thousands of keys loads in linear time.
  auto readPaths = [&](std::string_view section, TNameList& list) {
    platform::TStringHashMap added;
    for (const auto& value : IndexedValues(ini, section, "Path")) {
      std::string path = ExpandValue(value);
      if (path.empty()) continue;
      path = platform::IncludeTrailingPathDelimiter(path);
      // Paths written as relative in the file are remembered, so that SaveToFile writes them as
      // relative again and the project folder can be moved.
      if (IsRelativePath(PortableName(value))) NameListAddUnique(RelativeSearchPaths, path);
      if (added.Has(path)) continue;
      added.SetValue(path, 0);
      list.push_back(path);
    }
  };
  readPaths("SEARCH_PATH", SearchPaths);
  readPaths("HEADER_PATH", HeaderPaths);
  InitSearchPaths();

  for (TquorFileList* list : {&Files, &Binaries, &Headers, &Defines, &Images, &EepromFiles,
                              &ActiveCommentFiles, &OpenedFiles, &OtherFiles, &DesignerFiles})
    list->Clear();
  Useses.clear();
  OutputFiles.clear();
  auto readFiles = [&](std::string_view section, TquorFileList& list, bool resolve) {
    platform::TStringHashMap added;  // full names of the entries, as AddFileEntry compares them
    for (const auto& value : IndexedValues(ini, section, "File")) {
      if (platform::Trim(value).empty()) continue;
      std::string full = ExpandValue(value);
      const std::string given = platform::NormalizePath(full);
      // The index takes the full name of the entry actually made, since resolving may have changed
      // it from the given one.
      if (!added.Has(given)) added.SetValue(InsertFileEntry(list, given, 0, 0, -1, resolve).FullName(), 0);
      if (!resolve) continue;
      std::string found = full;
      // The folder of a source that was not found still joins the search paths, so the file can be
      // found once it exists.
      if (!FindInSearchPaths(found, false)) NameListAddUnique(SearchPaths, ExtractFilePath(full));
    }
  };
  // Only the sources are resolved.
  for (const auto& [section, list] : kProjectFileSections) readFiles(section, this->*list, list == &TProject::Files);
  ActiveImageIndex = ini.ReadInteger("IMAGES", "ActiveImageIndex", 0);
  platform::TStringHashMap used;
  for (const auto& value : IndexedValues(ini, "Useses", "File")) {
    if (value.empty() || used.Has(value)) continue;
    used.SetValue(value, 0);
    Useses.push_back(value);
  }
  readFiles("OTHER_FILES", OtherFiles, false);

  std::string designer = ExpandValue(ini.ReadString("PNRA", "File", ""));
  if (!designer.empty()) AddFileEntry(DesignerFiles, designer, 0, 0, -1, true);

  ActiveFile = ExpandValue(ini.ReadString("ACTIVE_TAB", "Value", ""));
  // The search writes its result back, so ActiveFile becomes the name found on disk, or empty when
  // no folder has the file.
  if (!ActiveFile.empty()) FindInSearchPaths(ActiveFile, false);

  SetUseEeprom(ini.ReadBool("USE_EEPROM", "Value", false));
  SetUseHeap(ini.ReadBool("USE_HEAP", "Value", false));
  HeapSize = ini.ReadInteger("HEAP_SIZE", "Value", 0);
  // Without EEPROM use the definition is the project's own hex file; the stored value replaces it
  // only when EEPROM is in use, so SetUseEeprom has to come first.
  EepromDefinition = IntelHexFile;
  if (UseEeprom) EepromDefinition = ExpandValue(ini.ReadString("EEPROM_DEFINITION", "Value", ""));
  SetMemoryModel(ini.ReadInteger("MEMORY_MODEL", "Value", 0));
  SetBuildType(ini.ReadInteger("BUILD_TYPE", "Value", 0));
  SetBootType(ini.ReadInteger("BOOT_TYPE", "Value", 0));

  NameListAddUnique(SearchPaths, ProjectFolder);

  // Expanded nodes: the older section ("EXPANDED NODES") is converted and
  // erased from the file; "Count" is never a node.
  ExpandedNodes.clear();
  bool hadOld = ini.SectionExists(kOldExpandedNodes);
  if (hadOld) {
    int32_t count = ini.ReadInteger(kOldExpandedNodes, "Count", 0);
    for (const auto& key : ini.ReadSection(kOldExpandedNodes)) {
      if (AnsiSameText(key, "Count")) continue;
      std::string value = ini.ReadString(kOldExpandedNodes, key, "");
      // Only keys of one to nine digits pass, so std::stoi cannot throw or overflow: the largest
      // is 999999999. Keys at or above Count are left out.
      bool index = !key.empty() && key.size() < 10 &&
                   std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (index && std::stoi(key) < count && !value.empty()) ExpandedNodes.push_back(key + "=" + value);
    }
  }
  // The newer section is read only when the older one supplied no nodes, so the two are not mixed.
  if (ExpandedNodes.empty()) {
    for (const auto& key : ini.ReadSection(kExpandedNodes)) {
      if (AnsiSameText(key, "Count")) continue;
      std::string value = ini.ReadString(kExpandedNodes, key, "");
      // Our form: "Node<i>=<depth>=<text>"; the older one: "<depth>=<text>".
      if (platform::AnsiStartsText("Node", key) && value.find('=') != std::string::npos)
        ExpandedNodes.push_back(value);
      else
        ExpandedNodes.push_back(key + "=" + value);
    }
  }
  if (hadOld) {
    ini.EraseSection(kOldExpandedNodes);
    platform::WriteFileReplacing(file, ini.Text());
  }

  for (const std::string* out : {&HexFile, &AsmFile, &ListFile, &LogFile})
    if (FileExists(*out)) NameListAddUnique(OutputFiles, OnDisk(*out));
  // The setters used above raise Modified when a value differs from the previous one, so it is
  // cleared at the end. The stamp is taken after the possible rewrite just above, so that write
  // does not look like a change from outside.
  Modified = false;
  TakeFileStamp();
  return true;
}

bool TIdeProject::IsDefaultFolder(const std::string& folder) const {
  std::string f = platform::NormalizePath(folder);
  // These folders are left out of a saved project because InitSearchPaths supplies the ones that
  // apply on each load. Both flash sizes are covered, so a path from a previous device is not
  // written either.
  if (f.empty() || f == "./" || f == "/" || f == ".") return true;
  f = platform::IncludeTrailingPathDelimiter(f);
  for (const std::string& d : {ProjectFolder, CompilerFolder + "Defs/", CompilerFolder + "Uses/",
                               CompilerFolder + "Uses/LTE64KW/", CompilerFolder + "Uses/GT64KW/"})
    if (AnsiSameText(f, d)) return true;
  return false;
}

bool TIdeProject::SaveToFile(std::string_view name) {
  FLastError.clear();
  if (name.empty()) return false;
  std::string file = platform::ExpandFileName(PortableName(name));
  if (FileExists(file)) file = OnDisk(file);
  TIniFile ini;
  std::string old;
  // The keys of the file there are kept. A file that cannot be read is not
  // written over, and what is not a regular file is never written to.
  if (FileExists(file) || !platform::NonRegularFileKind(file).empty()) {
    platform::TReadError why;
    if (!platform::ReadFileBytes(file, old, kCopyReadLimit, &why)) {
      FLastError = "Project file \"" + file + "\" cannot be written: " + platform::ReadErrorText(why) + ".";
      return false;
    }
    // A damaged old file, one with a zero byte, is not merged: the new text then starts empty and
    // replaces it.
    if (old.find('\0') == std::string::npos) ini.LoadFromText(old);
  }

  ini.WriteString("DEVICE", "Name", AnsiUpperCase(DeviceName));
  ini.WriteInteger("DEVICE", "Clock", Clock);

  // File mode: existing files only, numbered by list index; a relative name
  // that holds a folder and no ".." gets "./" in front.
  auto writeFiles = [&](std::string_view section, const TquorFileList& list) {
    ini.EraseSection(section);
    for (int32_t i = 0; i < list.Count(); ++i) {
      std::string full = list[i].FullName();
      // A missing file leaves a gap in the numbering, while Count stays the size of the list. With
      // three files and the second missing, "File0", "File2" and Count 3 are written, and reading
      // passes over the absent key.
      if (!FileExists(full)) continue;
      // A page of no project opened with the project (its name as the user
      // gave it) that the project could not name when read again.
      if (&list == &OpenedFiles && !ListableInProject(full)) continue;
      std::string rel = RelativeName(full);
      if (rel.find('/') != std::string::npos && rel.find("..") == std::string::npos &&
          !platform::IsAbsolutePath(rel))
        rel = "./" + rel;
      ini.WriteString(section, "File" + std::to_string(i), rel);
    }
    ini.WriteInteger(section, "Count", list.Count());
  };
  auto writePaths = [&](std::string_view section, const TNameList& list) {
    ini.EraseSection(section);
    // Paths, unlike files, are numbered without gaps: default and missing folders do not use up an
    // index, and Count is the number written.
    int32_t n = 0;
    for (const auto& path : list) {
      if (IsDefaultFolder(path) || !platform::DirectoryExists(path)) continue;
      std::string text = path;
      if (NameListContains(RelativeSearchPaths, platform::IncludeTrailingPathDelimiter(path))) {
        text = platform::IncludeTrailingPathDelimiter(RelativeName(path));
        if (IsRelativePath(text) && text.find("..") == std::string::npos && text.rfind("./", 0) != 0)
          text = "./" + text;
      }
      ini.WriteString(section, "Path" + std::to_string(n++), text);
    }
    ini.WriteInteger(section, "Count", n);
  };
  writeFiles("FILES", Files);
  writeFiles("BINARIES", Binaries);
  writeFiles("IMAGES", Images);
  ini.WriteInteger("IMAGES", "ActiveImageIndex", ActiveImageIndex);
  writeFiles("OPENED_FILES", OpenedFiles);
  writeFiles("EEPROM", EepromFiles);
  writeFiles("ACTIVE_COMMENTS_FILES", ActiveCommentFiles);
  writeFiles("OTHER_FILES", OtherFiles);
  writeFiles("HEADERS", Headers);
  writePaths("SEARCH_PATH", SearchPaths);
  writePaths("HEADER_PATH", HeaderPaths);
  writeFiles("PLDS", Defines);
  ini.EraseSection("Useses");
  for (size_t i = 0; i < Useses.size(); ++i) {
    const std::string& n = Useses[i];
    ini.WriteString("Useses", "File" + std::to_string(i),
                    n.find_first_of("/\\") == std::string::npos ? n : RelativeName(n));
  }
  ini.WriteInteger("Useses", "Count", int32_t(Useses.size()));
  if (DesignerFiles.Count() > 0) ini.WriteString("PNRA", "File", RelativeName(DesignerFiles[0].FullName()));
  ini.WriteInteger("MEMORY_MODEL", "Value", MemoryModel);
  ini.WriteInteger("BUILD_TYPE", "Value", BuildType);
  ini.WriteString("ACTIVE_TAB", "Value",
                  ActiveFile.empty() || !ListableInProject(ActiveFile) ? "" : RelativeName(ActiveFile));
  ini.WriteBool("USE_EEPROM", "Value", UseEeprom);
  ini.WriteBool("USE_HEAP", "Value", UseHeap);
  ini.WriteInteger("HEAP_SIZE", "Value", HeapSize);
  ini.WriteString("EEPROM_DEFINITION", "Value",
                  UseEeprom && !EepromDefinition.empty() ? RelativeName(EepromDefinition) : "");
  ini.WriteInteger("BOOT_TYPE", "Value", BootType);
  // Every node has its own key, so nodes of one depth do not overwrite each
  // other: "Node<i>=<depth>=<text>".
  ini.EraseSection(kExpandedNodes);
  for (size_t i = 0; i < ExpandedNodes.size(); ++i)
    ini.WriteString(kExpandedNodes, "Node" + std::to_string(i), ExpandedNodes[i]);
  ini.WriteInteger(kExpandedNodes, "Count", int32_t(ExpandedNodes.size()));
  ini.EraseSection("VDD");

  if (!platform::WriteFileReplacing(file, ini.Text())) {
    FLastError = "Project file \"" + file + "\" cannot be written.";
    return false;
  }
  Modified = false;
  NewProject = false;
  // Saving under another name must not change the stamp of the project's own file.
  if (AnsiSameText(file, FileName)) TakeFileStamp();
  return true;
}

bool TIdeProject::WriteRenamedFile(std::string_view oldName, std::string_view newName) {
  FLastError.clear();
  // With no project file on disk there is nothing to correct, and that counts as success.
  if (FileName.empty() || (!FileExists(FileName) && platform::NonRegularFileKind(FileName).empty())) return true;
  const std::string file = OnDisk(FileName);
  TIniFile ini;
  // Only the file on disk is edited, starting from its own text, so unsaved changes of the open
  // project are not written along with the rename.
  if (!ReadProjectText(file, ini)) return false;
  const std::string from = platform::NormalizePath(oldName);
  auto names = [&](const std::string& value) {
    // Values are compared after expansion, so "src\a.qbas" and "./src/a.qbas" both match the same
    // full name.
    return !platform::Trim(value).empty() && AnsiSameText(platform::NormalizePath(ExpandValue(value)), from);
  };
  // The new name as a save writes it.
  std::string text = RelativeName(platform::NormalizePath(newName));
  if (text.find('/') != std::string::npos && text.find("..") == std::string::npos && !platform::IsAbsolutePath(text))
    text = "./" + text;
  bool changed = false;
  // "OTHER_FILES" is not part of kProjectFileSections, as LoadFromFile also shows by reading it
  // separately, so it is named here.
  std::vector<std::string_view> sections = {"OTHER_FILES"};
  for (const auto& entry : kProjectFileSections) sections.push_back(entry.Section);
  for (std::string_view section : sections)
    for (const auto& [index, value] : ini.ReadCountedEntries(section, "File"))
      if (names(value)) {
        ini.WriteString(section, "File" + std::to_string(index), text);
        changed = true;
      }
  for (const auto& [section, key] : {std::pair<const char*, const char*>{"ACTIVE_TAB", "Value"}, {"PNRA", "File"}})
    if (names(ini.ReadString(section, key, ""))) {
      // These two values are written without the leading "./", in the same form SaveToFile gives
      // them.
      ini.WriteString(section, key, RelativeName(platform::NormalizePath(newName)));
      changed = true;
    }
  if (!changed) return true;
  if (!platform::WriteFileReplacing(file, ini.Text())) {
    // errno is saved at once, because building the message makes further calls that may change it.
    const int error = errno;
    FLastError = "Project file \"" + file + "\" cannot be written: " + platform::WriteErrorReason(file, error);
    if (FLastError.back() != '.') FLastError += ".";
    return false;
  }
  // The project's own write: no change from outside to report.
  TakeFileStamp();
  return true;
}

std::unique_ptr<TProject> TIdeProject::CopyTo(std::string_view newName,
                                              std::string_view compilerFolder) {
  // An empty question means that nobody can be asked, so a different file in the way makes the
  // copy fail instead of being replaced.
  return CopyTo(newName, compilerFolder, TReplaceQuestion());
}

std::unique_ptr<TProject> TIdeProject::CopyTo(std::string_view newName, std::string_view compilerFolder,
                                              const TReplaceQuestion& ask) {
  // The result is the new project, or null. Null with an empty FLastError means that the user
  // declined a replacement; otherwise the text lists the failures, and FCopySkipped names the
  // files concerned.
  FCopySkipped.clear();
  FLastError.clear();
  auto copy = std::make_unique<TIdeProject>();
  copy->CompilerFolder = platform::IncludeTrailingPathDelimiter(platform::NormalizePath(compilerFolder));
  copy->SetFileName(platform::ExpandFileName(PortableName(newName)));
  copy->DeviceName = DeviceName;
  copy->LoadDeviceModel();
  copy->Clock = Clock;
  copy->MemoryModel = MemoryModel;
  copy->BuildType = BuildType;
  copy->BootType = BootType;

  // First every file's place in the new folder, then the questions, then
  // the copies: a cancel leaves the new folder untouched.
  struct TCopy {
    std::string Source, Target;
    bool Read = false;
    std::string Bytes;
    std::optional<std::string> Before;  // what the target held
  };
  std::vector<TCopy> copies;
  std::vector<std::string> failures;
  auto fail = [&](const std::string& source, const std::string& reason) {
    FCopySkipped.push_back(source);
    failures.push_back("\"" + source + "\" " + reason);
  };
  auto failRead = [&](const std::string& source, const platform::TReadError& why) {
    FCopySkipped.push_back(source);
    failures.push_back(platform::ReadErrorText(why));
  };
  std::vector<std::string> taken;
  auto place = [&](const std::string& source, const std::string& target) {
    // All files go directly into the new folder without subfolders, so two of the same name cannot
    // both be placed: "/p/a/util.h" and "/p/b/util.h" would both become "/new/util.h", and the
    // second is reported as a failure.
    if (NameListContains(taken, ExtractFileName(target))) {
      fail(source, "has the name of another file of the project");
      return false;
    }
    taken.push_back(ExtractFileName(target));
    TCopy c;
    c.Source = source;
    c.Target = target;
    // A listed file that is not there yet (a new page never saved) is
    // listed in the new folder too, unless another file holds its place.
    // What is there must be a file that can be read: a FIFO, a device or
    // a folder is refused before it is opened.
    platform::TReadError why;
    // The content is held in memory from here on, so the later comparison and the write use the
    // same bytes even if the source changes meanwhile.
    c.Read = platform::ReadFileBytes(source, c.Bytes, kCopyReadLimit, &why);
    if (!c.Read && why.Failure != platform::TReadFailure::Missing) {
      failRead(source, why);
      return false;
    }
    if (!c.Read && FileExists(target)) {
      fail(source, "is missing, and \"" + target + "\" holds its place");
      return false;
    }
    copies.push_back(std::move(c));
    return true;
  };
  auto copyList = [&](const TquorFileList& from, TquorFileList& to) {
    for (int32_t i = 0; i < from.Count(); ++i) {
      const std::string target = copy->ProjectFolder + from[i].Name;
      // A file enters the new project's list only when it was placed; a refused one has already
      // been recorded as a failure.
      if (place(from[i].FullName(), target)) to.Add(target);
    }
  };
  copyList(Files, copy->Files);
  copyList(Binaries, copy->Binaries);
  copyList(Images, copy->Images);
  copyList(EepromFiles, copy->EepromFiles);
  copyList(OtherFiles, copy->OtherFiles);
  copyList(Headers, copy->Headers);
  copyList(Defines, copy->Defines);
  copyList(DesignerFiles, copy->DesignerFiles);
  for (const auto& u : Useses) NameListAddUnique(copy->Useses, u);
  if (copy->Files.Count() > 0) copy->OpenedFiles.Add(copy->Files[0].FullName());
  for (const auto& path : SearchPaths)
    if (!path.empty() && !SameFolder(path, ProjectFolder)) NameListAddUnique(copy->SearchPaths, path);
  if (FileExists(ConfigFile)) place(ConfigFile, copy->ConfigFile);
  if (UseEeprom && FileExists(EepromFile)) {
    copy->UseEeprom = true;
    place(EepromFile, copy->EepromFile);
  }

  // The failures are collected and reported together, so the user sees all the problems of one
  // stage at once instead of one per attempt.
  auto failed = [&] {
    FLastError = "The project cannot be saved as \"" + copy->FileName + "\": ";
    for (size_t i = 0; i < failures.size(); ++i) FLastError += (i ? "; " : "") + failures[i];
    FLastError += ".";
    return nullptr;
  };
  if (!failures.empty()) return failed();
  // What the new folder holds in the places the copies and the new
  // project's own files go: what is not a regular file is never written to
  // (a FIFO would wait for a reader for good), and a file that cannot be
  // read is never written over; both are refused before anything is
  // written or asked.
  auto readTarget = [&](const std::string& target, std::optional<std::string>& before) {
    // Only a file of this very name is in the way (a name of another case
    // stays beside the copy).
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as something in the
    // way.
    if (::lstat(target.c_str(), &st) != 0) return true;
    platform::TReadError why;
    std::string there;
    if (!platform::ReadFileBytes(target, there, kCopyReadLimit, &why)) {
      failRead(target, why);
      return false;
    }
    before = std::move(there);
    return true;
  };
  std::vector<TCopiedFile> own;  // the new project's file and its ".cfg"
  for (const std::string& target : {copy->FileName, copy->ConfigFile}) {
    // A target that is already among the copies, such as the configuration file, gets its former
    // content recorded there, so it is not recorded twice.
    if (target.empty() || std::any_of(copies.begin(), copies.end(), [&](const TCopy& c) { return c.Target == target; }))
      continue;
    TCopiedFile f{target, std::nullopt};
    if (readTarget(target, f.Before)) own.push_back(std::move(f));
  }
  for (TCopy& c : copies) readTarget(c.Target, c.Before);
  if (!failures.empty()) return failed();
  for (TCopy& c : copies) {
    if (!c.Read || !c.Before) continue;
    if (*c.Before == c.Bytes) {
      // From here on a cleared Read means that there is nothing to write. This also covers saving
      // into the same folder, where source and target are one file.
      c.Read = false;  // the same file, or one like it: nothing to write
      continue;
    }
    // Without a question a different file in the way fails the copy.
    if (!ask) fail(c.Source, "would replace the different file \"" + c.Target + "\"");
    else if (!ask(c.Source, c.Target)) return nullptr;
  }
  if (!failures.empty()) return failed();
  // The copies; the first that fails stops them, and the new folder gets
  // back what it held.
  FCopyWay.clear();
  for (const TCopy& c : copies) {
    if (!c.Read) continue;
    if (!platform::WriteFileReplacing(c.Target, c.Bytes)) {
      fail(c.Source, "cannot be copied to \"" + c.Target + "\" (" + std::generic_category().message(errno) + ")");
      if (!RevertCopy()) failures.push_back("the folder \"" + copy->ProjectFolder + "\" could not be put back as it was");
      return failed();
    }
    // Recorded only after the write succeeded, so RevertCopy touches just the files this copy has
    // changed.
    FCopyWay.push_back({c.Target, c.Before});
  }
  // The caller writes the project file and its ".cfg" next: a failure
  // there puts these back as well.
  for (TCopiedFile& f : own) FCopyWay.push_back(std::move(f));
  return copy;
}

bool TIdeProject::RevertCopy() {
  bool ok = true;
  // The steps are undone in reverse order. A target that held something gets that content back,
  // unless it still holds it; one that was not there is deleted, and one that is already gone is
  // no failure.
  for (auto it = FCopyWay.rbegin(); it != FCopyWay.rend(); ++it) {
    if (it->Before) {
      std::string now;
      if (platform::ReadFileBytes(it->Target, now, kCopyReadLimit, nullptr) && now == *it->Before) continue;
      // The write stands before "&& ok" so that it runs even after an earlier failure; the other
      // way round, one failure would leave the remaining files unrestored.
      ok = platform::WriteFileReplacing(it->Target, *it->Before) && ok;
    } else if (platform::NonRegularFileKind(it->Target).empty() && ::unlink(it->Target.c_str()) != 0 &&
               errno != ENOENT) {
      ok = false;
    }
  }
  // Clearing the record makes a second call do nothing and return true.
  FCopyWay.clear();
  return ok;
}

}  // namespace qb::ide
