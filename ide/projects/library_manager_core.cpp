/*
 * Collects the libraries the current device can use, grouped by package, and carries their check
 * marks into the project. Fill lists the compiled libraries, has missing ones compiled, reads
 * their routines and adds the installed packages. The checking methods set an entry's Checked
 * flag, and ApplyLibraryCheck then updates the project's modules, used libraries and paths.
 * UninstallPackage removes a package's folder and its entries in the device definitions, the
 * dependency file and packages.ini. Entries and their routine symbols live until the next Fill,
 * and so do pointers to them.
 */
#include "ide/projects/library_manager_core.h"

#include <pugixml.hpp>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "compiler/model/unit_settings.h"
#include "ide/projects/project.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {

namespace fs = std::filesystem;
using platform::AnsiCompareText;
using platform::AnsiSameText;

namespace {

// Ends the recursion through dependencies, which would otherwise go on for ever when two libraries
// name each other.
constexpr int kDependencyDepth = 100;

bool Listed(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return AnsiSameText(n, name); });
}

// The entry without its extension (folders are kept, so that a bad entry
// stays visible as what it is).
std::string WithoutExtension(const std::string& entry) {
  // The last dot counts, and only behind the last slash: "Motor.v2.qpkg" gives "Motor.v2", while
  // "a.b/c" and ".name" are returned whole.
  size_t dot = entry.rfind('.');
  size_t slash = entry.find_last_of("/\\");
  if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash)) return entry;
  // In ".." the last dot is at position 1, so the cut below would turn it into "."; it is kept as
  // written for the message about a bad entry.
  if (entry == "." || entry == "..") return entry;
  return entry.substr(0, dot);
}

// The "*.qcl" files of a folder (without regard to case), by name.
std::vector<std::string> LibraryFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  // With the error code, a folder that does not exist yields an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    if (AnsiSameText(platform::ExtractFileExt(name), ".qcl")) names.push_back(name);
  }
  // A directory is read in no particular order; sorting makes the result the same on each run.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives the resolved path, or the path as passed when resolving yields nothing, and ends it with a
// slash so that callers can append a file name directly.
std::string Folder(const std::string& path) {
  std::string resolved = platform::ResolveFileName(path);
  std::string f = resolved.empty() ? path : resolved;
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

}  // namespace

TLibraryCatalog::TLibraryCatalog(std::string ideFolder) : FIdeFolder(std::move(ideFolder)) {
  // File and folder names are appended to this without a separator, so "/opt/ide" has to become
  // "/opt/ide/".
  if (!FIdeFolder.empty() && FIdeFolder.back() != '/') FIdeFolder += '/';
  CanWrite = [](const std::string& file) { return ::access(file.c_str(), W_OK) == 0; };
}

TLibraryCatalog::~TLibraryCatalog() = default;

// The device is either one held directly or the project's model once that is loaded, and null
// otherwise. It is asked for afresh at each use. ShippedLibraryFolder and AddLibrary use the
// result without a test, so their callers must have checked it for null.
const TMcuInfoAvr* TLibraryCatalog::Device() const {
  if (!FDeviceOfProject) return FDevice;
  return FProject && FProject->DeviceModelLoaded() ? &FProject->DeviceModel() : nullptr;
}

std::string TLibraryCatalog::PackagesFolder() const { return Folder(FIdeFolder + "Packages"); }

// The name is joined to the packages folder to list, open and trash folders, so it must stand for
// exactly one level below it. Blank names, "." and "..", names with a slash or backslash, and
// drive forms such as "C:" are refused; "Motor.v2" passes.
bool TLibraryCatalog::IsSafePackageName(const std::string& name) {
  if (platform::Trim(name).empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  return true;
}

// Reads one compiled library and appends its routines to the entry. The entry holds bare symbol
// pointers, so the reader and the three lists are stored in the catalogue and live until the next
// Fill.
void TLibraryCatalog::ReadRoutines(TLibraryEntry& entry, const std::string& qcl) {
  auto reader = std::make_unique<TQclReader>(FPool.get());
  auto vars = std::make_unique<TSymbolContainer>();
  auto types = std::make_unique<TSymbolContainer>();
  auto routines = std::make_unique<TSymbolContainer>();
  reader->SetSymbolLists(vars.get(), types.get(), routines.get());
  // Starts as a failure, and an exception counts as one too: an unreadable library is noted in
  // FProblems and listed without routines, and the others are still read.
  int32_t result = 1;
  try {
    result = reader->LoadSymbols(qcl, false);
  } catch (...) {
    result = 1;
  }
  if (result != 0) {
    FProblems.push_back("Library \"" + qcl + "\" could not be read.");
  } else {
    for (int32_t i = 0; i < routines->Count(); ++i)
      if (TSymbol* s = routines->Symbols(i)) entry.Routines.push_back(s);
  }
  FReaders.push_back(std::move(reader));
  FLists.push_back(std::move(vars));
  FLists.push_back(std::move(types));
  FLists.push_back(std::move(routines));
}

// The installation keeps one set of libraries for devices with up to 64K words of flash and one
// for larger ones. Needs a device.
std::string TLibraryCatalog::ShippedLibraryFolder() const {
  return Folder(FIdeFolder + "Uses/" + (Device()->IsFlashAtMost64KWords() ? "LTE64KW" : "GT64KW"));
}

// Adds an entry if the device's description names the file; a library meant for other devices is
// passed over without a message. An empty folder means that there is no compiled file.
void TLibraryCatalog::AddLibrary(TLibraryRoot& root, const std::string& folder, const std::string& fileName) {
  // Cuts the four characters of ".qcl", so "lcd.qcl" gives "lcd". Every caller passes a name with
  // that ending.
  const std::string base = fileName.substr(0, fileName.size() - 4);
  const auto& files = Device()->LibraryFiles();
  const auto& aliases = Device()->LibraryAliases();
  for (size_t i = 0; i < files.size(); ++i) {
    if (!AnsiSameText(files[i], base)) continue;
    TLibraryEntry entry;
    // An alias list shorter than the file list leaves the remaining libraries under their file
    // names.
    entry.Alias = i < aliases.size() ? aliases[i].Text : files[i];
    entry.File = files[i];
    entry.Folder = folder;
    std::string source = folder.empty() ? std::string() : platform::ResolveFileName(folder + base + ".qbas");
    // A library compiled from the installation's sources lies in the cache
    // folder; its source stays in the installation.
    if (source.empty()) source = platform::ResolveFileName(ShippedLibraryFolder() + base + ".qbas");
    entry.SourceFile = source;
    // A library not compiled yet is listed without routines.
    if (!folder.empty()) ReadRoutines(entry, folder + fileName);
    root.Libraries.push_back(std::move(entry));
    return;
  }
}

void TLibraryCatalog::Fill() {
  // The entries go first, since they point to symbols, then the readers and lists, and the pool
  // last, because the readers were created with a pointer to it.
  FRoots.clear();
  FProblems.clear();
  FReaders.clear();
  FLists.clear();
  FPool = std::make_unique<TSymbolPool>();
  if (!Device()) return;
  TLibraryRoot system;
  system.Name = kSystemPackage;
  const std::string uses = ShippedLibraryFolder();
  const std::string kind = Device()->IsFlashAtMost64KWords() ? "LTE64KW" : "GT64KW";
  // The compiled libraries of the installation's folder, then those the
  // compiler built for the device into the user's cache folder (any code
  // options: a library's routines are the same under all), each name once.
  std::vector<std::pair<std::string, std::string>> compiled;  // folder, file name
  std::vector<std::string> names;
  // A name already taken is skipped, so the order of the calls decides: a compiled file in the
  // installation wins over one in the cache, and the second look at the cache adds just what is
  // new.
  auto take = [&](const std::string& folder) {
    for (const std::string& name : LibraryFilesIn(folder))
      if (!Listed(names, name)) {
        names.push_back(name);
        compiled.emplace_back(folder, name);
      }
  };
  auto takeCached = [&] {
    for (const std::string& cached : CompiledUnitFoldersOfDevice(FIdeFolder, Device()->DeviceName()))
      take(Folder(cached + "Uses/" + kind));
  };
  take(uses);
  takeCached();
  // The installation ships its libraries as sources, compiled on first use:
  // the device's libraries that have a source but no compiled file yet are
  // compiled now (once per device and library in a run of the catalogue),
  // so that their routines can be listed.
  std::vector<std::string> uncompiled;
  for (const std::string& file : Device()->LibraryFiles())
    if (!Listed(Device()->SystemLibraryFiles(), file) && !Listed(names, file + ".qcl") &&
        !platform::ResolveFileName(uses + file + ".qbas").empty())
      uncompiled.push_back(file);
  std::vector<std::string> toCompile;
  // The key joins device and file, so a library tried for one device is still compiled for
  // another. FCompileTried is not emptied by Fill, so a library that fails is not compiled again
  // at each refresh.
  for (const std::string& file : uncompiled)
    if (!Listed(FCompileTried, Device()->DeviceName() + "/" + file)) toCompile.push_back(file);
  if (!toCompile.empty() && CompileLibraries) {
    // Noted before the compiler runs, so that a failed attempt counts as well.
    for (const std::string& file : toCompile) FCompileTried.push_back(Device()->DeviceName() + "/" + file);
    std::string failure;
    if (!CompileLibraries(Device()->DeviceName(), toCompile, failure))
      FProblems.push_back("The libraries of " + Device()->DeviceName() + " could not be compiled. " + failure);
    // The cache is read again after a failed run too, as some libraries may have been finished
    // before it stopped.
    takeCached();
  }
  for (const auto& [folder, name] : compiled) {
    const std::string base = name.substr(0, name.size() - 4);
    if (Listed(Device()->SystemLibraryFiles(), base)) continue;
    AddLibrary(system, folder, name);
  }
  // A library still without a compiled file is listed all the same: ticked,
  // it joins the build, which compiles it.
  for (const std::string& file : uncompiled)
    if (!Listed(names, file + ".qcl")) AddLibrary(system, std::string(), file + ".qcl");
  // Sorts by the alias the user sees, ignoring the order of the folders; libraries with equal
  // aliases keep their order.
  std::stable_sort(system.Libraries.begin(), system.Libraries.end(),
                   [](const TLibraryEntry& a, const TLibraryEntry& b) { return AnsiCompareText(a.Alias, b.Alias) < 0; });
  FRoots.push_back(std::move(system));

  // The installed packages.
  const std::string packages = PackagesFolder();
  std::string iniName = platform::ResolveFileName(packages + "packages.ini");
  if (iniName.empty()) return;
  platform::TIniFile ini;
  if (!ini.LoadFromFile(iniName)) return;
  const int32_t count = ini.ReadInteger("PackageCount", "value", 0);
  for (const auto& [i, entry] : ini.ReadIndexedKeys("Packages", "Package", 1, count)) {
    if (entry.empty()) continue;
    // An entry may carry a file extension: "Motor.qpkg" stands for the folder "Motor".
    std::string name = WithoutExtension(entry);
    // A bad entry is reported and skipped, and the packages after it are still loaded.
    if (!IsSafePackageName(name)) {
      FProblems.push_back("Package entry \"" + entry + "\" does not name a folder in \"" + packages + "\".");
      continue;
    }
    TLibraryRoot root;
    root.Name = name;
    std::string folder = Folder(packages + name + "/Uses");
    std::vector<std::string> libs = LibraryFilesIn(folder);
    // A package without compiled libraries in its "Uses" folder may have them directly in its own
    // folder.
    if (libs.empty()) {
      folder = Folder(packages + name);
      libs = LibraryFilesIn(folder);
    }
    for (const std::string& lib : libs) AddLibrary(root, folder, lib);
    // AddLibrary drops what the device does not know, so a package with nothing for this device
    // does not appear at all.
    if (!root.Libraries.empty()) FRoots.push_back(std::move(root));
  }
}

TLibraryEntry* TLibraryCatalog::Find(const std::string& root, const std::string& alias) {
  for (TLibraryRoot& r : FRoots)
    if (AnsiSameText(r.Name, root))
      for (TLibraryEntry& l : r.Libraries)
        if (AnsiSameText(l.Alias, alias)) return &l;
  return nullptr;
}

// Finds the library's place in the device's file list through the alias's Value: with Value 2 and
// five files it sets file to the third and returns 2. A Value outside the list is passed over. On
// -1 file is left unchanged.
int32_t TLibraryCatalog::DevicePosition(const std::string& alias, std::string& file) const {
  if (!Device()) return -1;
  const auto& aliases = Device()->LibraryAliases();
  const auto& files = Device()->LibraryFiles();
  for (const TMcuListItem& a : aliases)
    if (AnsiSameText(a.Text, alias) && a.Value >= 0 && static_cast<size_t>(a.Value) < files.size()) {
      file = files[static_cast<size_t>(a.Value)];
      return static_cast<int32_t>(a.Value);
    }
  return -1;
}

// Brings the project in line with the entry's Checked flag, which the caller has set beforehand.
// Without a project, or for a library the device does not know, nothing happens. With update the
// project's symbols follow as well.
void TLibraryCatalog::ApplyLibraryCheck(const TLibraryRoot& root, const TLibraryEntry& library, bool dependencies,
                                        bool update, int depth) {
  if (!FProject) return;
  std::string file;
  int32_t position = DevicePosition(library.Alias, file);
  if (position < 0) return;
  // Has to be found out before the module is added or removed. It keeps symbols from being loaded
  // twice for a module already there, and spares a dictionary rebuild for one that was not.
  const bool wasNew = std::none_of(FProject->LibraryModules.begin(), FProject->LibraryModules.end(),
                                   [&](const auto& m) { return AnsiSameText(m.first, file); });
  if (library.Checked) {
    FProject->AddLibraryModule(file, position);
    FProject->AddUsedLibrary(library.Alias);
    // The libraries of a user package lie in a folder of its own, so the project needs that folder
    // in both path lists; each list receives it once.
    if (!AnsiSameText(root.Name, kSystemPackage)) {
      std::string uses = PackagesFolder() + root.Name + "/Uses/";
      if (platform::DirectoryExists(uses)) {
        if (!Listed(FProject->SearchPaths, uses)) FProject->SearchPaths.push_back(uses);
        if (!Listed(FProject->HeaderPaths, uses)) FProject->HeaderPaths.push_back(uses);
      }
    }
    // Runs before the library's own symbols are added, so those of the libraries it depends on
    // come first.
    if (dependencies) AddDependentLibraries(library.Alias, update, depth);
    if (update && wasNew) FProject->AddLibrarySymbols(file + ".qcl", true);
  } else {
    FProject->RemoveLibraryModule(file);
    FProject->RemoveUsedLibrary(library.Alias);
    if (update && !wasNew) FProject->RebuildDictionary();
  }
}

// Ticks what the dependency file lists in the section named after the alias, and in turn what
// those libraries need. The caller must have loaded the file and set FHaveDependencies. The
// library ticked by the user has depth 0, its dependencies 1, and so on.
void TLibraryCatalog::AddDependentLibraries(const std::string& alias, bool update, int depth) {
  if (!FHaveDependencies || depth >= kDependencyDepth) return;
  // The last dependency first, as listed in the file (keys present only).
  const auto listed = FDependencies.ReadCountedEntries(alias, "Lib");
  for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
    const std::string& dependency = it->second;
    if (dependency.empty()) continue;
    for (TLibraryRoot& root : FRoots)
      for (TLibraryEntry& library : root.Libraries)
        if (AnsiSameText(library.Alias, dependency)) {
          library.Checked = true;
          ApplyLibraryCheck(root, library, true, update, depth + 1);
          // Leaves the search in this package alone; the same alias in another package is ticked
          // too.
          break;
        }
  }
}

void TLibraryCatalog::SetLibraryChecked(TLibraryRoot& root, TLibraryEntry& library, bool checked,
                                        bool dependencies, bool update) {
  library.Checked = checked;
  // Cleared first, so that a file loaded by an earlier call is not used when it can no longer be
  // read.
  FHaveDependencies = false;
  if (dependencies) {
    std::string name = platform::ResolveFileName(FIdeFolder + "LibDependency.ini");
    FHaveDependencies = !name.empty() && FDependencies.LoadFromFile(name);
  }
  // Dependencies are followed when ticking; unticking a library leaves those it brought along
  // ticked.
  ApplyLibraryCheck(root, library, dependencies, update, 0);
  if (FProject) FProject->SetModified(true);
}

void TLibraryCatalog::CheckAll(bool update) {
  if (!FProject) return;
  // Dependencies need no lookup here, since every library in the catalogue is ticked anyway.
  FHaveDependencies = false;
  for (TLibraryRoot& root : FRoots)
    for (TLibraryEntry& library : root.Libraries) {
      // Tested before the flag is set, so that this line marks the project for a real change and
      // not for a library that was ticked already.
      if (!library.Checked) FProject->SetModified(true);
      library.Checked = true;
      ApplyLibraryCheck(root, library, false, update, 0);
    }
}

void TLibraryCatalog::UncheckAll(bool rebuild) {
  for (TLibraryRoot& root : FRoots)
    for (TLibraryEntry& library : root.Libraries) {
      if (library.Checked && FProject) FProject->SetModified(true);
      library.Checked = false;
    }
  if (!FProject) return;
  // The lists are emptied at once instead of library by library, so the dictionary is rebuilt a
  // single time. Used names without an entry in the catalogue go as well.
  FProject->LibraryModules.clear();
  FProject->Useses.clear();
  if (rebuild) FProject->RebuildDictionary();
}

void TLibraryCatalog::CheckLibraries(const std::vector<std::string>& aliases, bool dependencies) {
  FHaveDependencies = false;
  if (dependencies) {
    std::string name = platform::ResolveFileName(FIdeFolder + "LibDependency.ini");
    FHaveDependencies = !name.empty() && FDependencies.LoadFromFile(name);
  }
  for (TLibraryRoot& root : FRoots)
    for (TLibraryEntry& library : root.Libraries) {
      library.Checked = Listed(aliases, library.Alias);
      // With update false neither symbols nor dictionary are touched; the project's modules, used
      // libraries and paths still change.
      ApplyLibraryCheck(root, library, dependencies, false, 0);
    }
}

std::vector<std::string> TLibraryCatalog::MissingLibraries(const std::vector<std::string>& aliases) const {
  // The device's description names every library the installation and its
  // packages hold for it, compiled yet or not.
  std::vector<std::string> missing;
  if (!Device()) return missing;
  for (const std::string& alias : aliases) {
    bool found = false;
    for (const TMcuListItem& a : Device()->LibraryAliases()) found = found || AnsiSameText(a.Text, alias);
    for (const std::string& a : Device()->SystemLibraryAliases()) found = found || AnsiSameText(a, alias);
    // Blank names are ignored and repeats are reported once: for "Lcd", "Foo" and "foo", with Lcd
    // known to the device, the result is "Foo" alone.
    if (!found && !alias.empty() && !Listed(missing, alias)) missing.push_back(alias);
  }
  return missing;
}

void TLibraryCatalog::StoreCheckedLibraries(TIdeProject& project) const {
  // The modules are rebuilt from the ticks, while the used libraries are added to. Positions come
  // from the passed project's own device model, not from Device().
  project.LibraryModules.clear();
  const TMcuInfoAvr& device = project.DeviceModel();
  for (const TLibraryRoot& root : FRoots)
    for (const TLibraryEntry& library : root.Libraries) {
      if (!library.Checked) continue;
      int32_t position = -1;
      for (size_t i = 0; i < device.LibraryFiles().size(); ++i)
        if (AnsiSameText(device.LibraryFiles()[i], library.File)) position = static_cast<int32_t>(i);
      project.AddLibraryModule(library.File, position);
      project.AddUsedLibrary(library.Alias);
    }
}

void TLibraryCatalog::Restore(const std::string& projectFile) {
  platform::TIniFile ini;
  std::vector<std::string> names;
  // A project file that cannot be read leaves the list empty, so every library loses its tick. The
  // entries' flags are all that changes here; the project's own lists stay as they are.
  if (ini.LoadFromFile(projectFile)) {
    for (const auto& [i, n] : ini.ReadCountedEntries("Useses", "File"))
      if (!n.empty() && !Listed(names, n)) names.push_back(n);
  }
  for (TLibraryRoot& root : FRoots)
    for (TLibraryEntry& library : root.Libraries) library.Checked = Listed(names, library.Alias);
}

std::vector<std::string> TLibraryCatalog::GetPackageNames() const {
  std::vector<std::string> names;
  std::string iniName = platform::ResolveFileName(PackagesFolder() + "packages.ini");
  platform::TIniFile ini;
  if (iniName.empty() || !ini.LoadFromFile(iniName)) return names;
  for (const std::string& line : ini.ReadSectionValues("Packages")) {
    // Splits at the first "=", so "Package1=A=B" gives "A=B". Lines without one are ignored, and
    // the names are returned as written, without a check.
    size_t eq = line.find('=');
    if (eq != std::string::npos) names.push_back(line.substr(eq + 1));
  }
  return names;
}

std::vector<std::string> TLibraryCatalog::GetPackageUsesFolders() const {
  std::vector<std::string> folders;
  for (const std::string& entry : GetPackageNames())
    if (IsSafePackageName(entry)) folders.push_back(PackagesFolder() + entry + "/Uses/");
  return folders;
}

// ---------------------------------------------------------------------------
// Uninstall

bool TLibraryCatalog::UninstallPackage(const std::string& package, std::string& error) {
  // Works in stages: it collects all changes in memory, tests that the files can be written, moves
  // the folder to the trash, and then writes the definitions, the dependency file and
  // packages.ini. On false, error says what stopped it.
  error.clear();
  if (AnsiSameText(package, kSystemPackage)) {
    error = "System package cannot be uninstalled.";
    return false;
  }
  if (!IsSafePackageName(package)) {
    error = "Package \"" + package + "\" does not name a folder in \"" + PackagesFolder() + "\".";
    return false;
  }
  const std::string packages = PackagesFolder();
  const std::string iniName = platform::ResolveFileName(packages + "packages.ini");
  platform::TIniFile ini;
  std::vector<std::string> entries, removed;
  if (!iniName.empty() && ini.LoadFromFile(iniName)) {
    const int32_t count = ini.ReadInteger("PackageCount", "value", 0);
    for (const auto& [i, e] : ini.ReadIndexedKeys("Packages", "Package", 1, count)) {
      // Blank and repeated entries are dropped from both lists, so the section written at the end
      // has neither.
      if (e.empty() || Listed(entries, e) || Listed(removed, e)) continue;
      // Compared without the extension but stored as written: for the package "Motor" the removed
      // list holds "Motor.qpkg", the form that is compared with PACKAGE_NAME in the definitions.
      if (AnsiSameText(WithoutExtension(e), package))
        removed.push_back(e);
      else
        entries.push_back(e);
    }
  }
  const std::string depName = platform::ResolveFileName(FIdeFolder + "LibDependency.ini");
  platform::TIniFile dependencies;
  const bool haveDependencies = !depName.empty() && dependencies.LoadFromFile(depName);

  // The device definitions that lose entries, prepared before anything changes.
  struct TChange {
    std::string File;
    std::unique_ptr<pugi::xml_document> Doc;
  };
  std::vector<TChange> changes;
  std::vector<std::string> aliases;
  const std::string defs = Folder(FIdeFolder + "Defs");
  std::vector<std::string> definitions;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(defs, ec))
    if (e.is_regular_file(ec) && AnsiSameText(platform::ExtractFileExt(e.path().filename().string()), ".qlk"))
      definitions.push_back(e.path().string());
  std::sort(definitions.begin(), definitions.end());
  for (size_t i = 0; i < definitions.size(); ++i) {
    // The progress is in percent of the definition files: three of them give 33, 66 and 100.
    if (OnProgress && !OnProgress("Uninstalling package " + package + " ...",
                                  static_cast<int>((i + 1) * 100 / definitions.size())))
      break;
    auto doc = std::make_unique<pugi::xml_document>();
    std::string text;
    // Whitespace, declaration and comments are kept as nodes, because the document is written back
    // and would lose them otherwise. A definition that cannot be read is noted and left out of the
    // changes.
    if (!platform::ReadFileBytes(definitions[i], text, uint64_t(16) << 20, nullptr) ||
        !doc->load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata |
                                                        pugi::parse_declaration | pugi::parse_comments)) {
      FProblems.push_back("Device definition \"" + definitions[i] + "\" could not be read.");
      continue;
    }
    pugi::xml_node libraries = doc->child("MCU").child("LIBRARIES");
    bool changed = false;
    for (pugi::xml_node lib = libraries.first_child(); lib;) {
      // Fetched before the removal, since lib can no longer lead to its neighbour once it has been
      // taken out of the document.
      pugi::xml_node next = lib.next_sibling();
      if (lib.type() == pugi::node_element && Listed(removed, lib.child_value("PACKAGE_NAME"))) {
        aliases.push_back(lib.child_value("ALIAS"));
        // The text in front of the element is its line break and indentation; left behind, it
        // would show as an empty line in the file.
        pugi::xml_node before = lib.previous_sibling();
        if (before && before.type() == pugi::node_pcdata) libraries.remove_child(before);
        libraries.remove_child(lib);
        changed = true;
      }
      lib = next;
    }
    if (changed) changes.push_back({definitions[i], std::move(doc)});
  }
  bool dependenciesChange = false;
  // The dependency file is rewritten, and has to be writable, just when one of the removed
  // libraries has a section in it.
  for (const std::string& a : aliases) dependenciesChange |= haveDependencies && dependencies.SectionExists(a);

  // Every file that changes must be writable, or nothing changes.
  std::vector<std::string> toWrite;
  if (!iniName.empty()) toWrite.push_back(iniName);
  for (const TChange& c : changes) toWrite.push_back(c.File);
  if (dependenciesChange) toWrite.push_back(depName);
  for (const std::string& f : toWrite)
    if (CanWrite && !CanWrite(f)) {
      error = "File \"" + f + "\" could not be changed.";
      return false;
    }

  const std::string folder = platform::ResolveFileName(packages + package);
  // A folder that is already gone is no obstacle, so a package removed by hand can still be taken
  // out of the lists.
  if (!folder.empty() && platform::DirectoryExists(folder)) {
    // Comes before the first file is written, so that a folder that cannot be moved leaves all
    // files as they were. With no MoveToTrash set, the uninstall fails here.
    if (!MoveToTrash || !MoveToTrash(folder)) {
      error = "Directory \"" + folder + "/\" could not be deleted.";
      return false;
    }
  }
  for (const TChange& c : changes) {
    // Raw, so the file keeps its own layout (its declaration is a node).
    std::ostringstream text;
    c.Doc->save(text, "", pugi::format_raw | pugi::format_no_declaration);
    if (!platform::WriteFileReplacing(c.File, text.str())) {
      error = "File \"" + c.File + "\" could not be changed.";
      return false;
    }
  }
  if (dependenciesChange) {
    // An alias can occur several times, once for each device definition that named the library;
    // the test skips a section erased already.
    for (const std::string& a : aliases)
      if (dependencies.SectionExists(a)) dependencies.EraseSection(a);
    if (!dependencies.UpdateFile()) {
      error = "File \"" + depName + "\" could not be changed.";
      return false;
    }
  }
  if (!iniName.empty()) {
    // The section is written anew so that the numbers stay without gaps: when the second of three
    // packages goes, the third becomes Package2 and the count is 2. Coming last, this leaves the
    // package listed if an earlier step failed.
    ini.EraseSection("Packages");
    ini.WriteInteger("PackageCount", "value", static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
      ini.WriteString("Packages", "Package" + std::to_string(i + 1), entries[i]);
    if (!ini.UpdateFile()) {
      error = "File \"" + iniName + "\" could not be changed.";
      return false;
    }
  }
  return true;
}

}  // namespace qb::ide
