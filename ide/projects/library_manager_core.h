// The library manager's catalogue: the precompiled libraries of the active
// device in the installation ("Orvex") and in the installed packages, with
// the routines each exports; ticking a library applies it (and what it
// depends on, from "LibDependency.ini") to the project's library modules
// and used libraries; a user package can be uninstalled. Plain C++; the
// window shows it as a tree with check boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol.h"
#include "platform/ini.h"

namespace qb::ide {

class TIdeProject;

inline constexpr const char* kSystemPackage = "Orvex";

struct TLibraryEntry {
  std::string Alias;       // the node's text
  std::string File;        // library file name without extension
  std::string Folder;      // where the ".qcl" was found, ending with "/"
  std::string SourceFile;  // the ".qbas" beside it, empty when there is none
  bool Checked = false;
  std::vector<TSymbol*> Routines;  // owned by the catalogue's pool
};

struct TLibraryRoot {
  std::string Name;  // "Orvex" or the package name
  std::vector<TLibraryEntry> Libraries;
};

class TLibraryCatalog {
 public:
  explicit TLibraryCatalog(std::string ideFolder);
  ~TLibraryCatalog();
  TLibraryCatalog(const TLibraryCatalog&) = delete;
  TLibraryCatalog& operator=(const TLibraryCatalog&) = delete;

  const std::string& IdeFolder() const { return FIdeFolder; }
  // The device model of the active project (nil: no project).
  void SetDevice(const TMcuInfoAvr* device) {
    FDevice = device;
    FDeviceOfProject = false;
  }
  // The device is the project's loaded model, looked up at each use: the
  // project makes its model anew whenever its device is set again (a build
  // that first compiled the device's unit does), so a kept address would
  // point at a model that is gone.
  void UseProjectDevice() {
    FDevice = nullptr;
    FDeviceOfProject = true;
  }
  const TMcuInfoAvr* Device() const;

  // Rebuilds the roots: the installation's libraries of the device (system
  // libraries never), sorted by alias, then one root per installed package
  // holding libraries of the device. A library of the installation is found
  // compiled (in the installation or the user's cache folder) or as its
  // source; sources not compiled yet are handed to CompileLibraries first.
  // Files that cannot be read, and libraries that could not be compiled,
  // are named in Problems() and listed without routines.
  void Fill();
  // Compiles the device's libraries (file names without extension) from the
  // installation's sources into the user's cache folder; false with the
  // reason when that failed. Unset: nothing is compiled.
  std::function<bool(const std::string& device, const std::vector<std::string>& files, std::string& failure)>
      CompileLibraries;
  std::vector<TLibraryRoot>& Roots() { return FRoots; }
  const std::vector<std::string>& Problems() const { return FProblems; }
  TLibraryEntry* Find(const std::string& root, const std::string& alias);

  // The checks applied to a project (nil: nothing happens).
  void SetProject(TIdeProject* project) { FProject = project; }
  // Checks or unchecks a library and applies it; with dependencies the
  // libraries named by its "LibDependency.ini" section follow (checked and
  // applied), to a depth of 100 levels.
  void SetLibraryChecked(TLibraryRoot& root, TLibraryEntry& library, bool checked, bool dependencies, bool update);
  void CheckAll(bool update);
  void UncheckAll(bool rebuild);
  // Every library checked exactly when its alias is listed.
  void CheckLibraries(const std::vector<std::string>& aliases, bool dependencies);
  // The checked libraries become the project's library modules and used
  // libraries (at their device positions).
  void StoreCheckedLibraries(TIdeProject& project) const;
  // The aliases of the list that the device's description does not name:
  // the installation and its packages have no such library for the device,
  // so the build cannot pass it to the compiler. In list order, each once;
  // none without a device.
  std::vector<std::string> MissingLibraries(const std::vector<std::string>& aliases) const;
  // Restore: the checks of the project file's "Useses" section as saved.
  void Restore(const std::string& projectFile);

  std::vector<std::string> GetPackageNames() const;
  std::vector<std::string> GetPackageUsesFolders() const;
  // "Packages/" of the IDE folder as it exists (any letter case), ending
  // with "/"; the spelled name when it does not exist.
  std::string PackagesFolder() const;

  // A package entry that names a folder inside the packages folder: not
  // empty, no folder separator, not "." or "..", not absolute.
  static bool IsSafePackageName(const std::string& name);

  // Uninstalls a user package: its folder goes to the trash, its libraries
  // leave the device definitions ("Defs/*.qlk", entries whose PACKAGE_NAME
  // is the package) and their sections "LibDependency.ini", and its entry
  // leaves "packages.ini". False with the message when it failed; when a
  // file to be changed cannot be written nothing is changed.
  bool UninstallPackage(const std::string& package, std::string& error);
  // Seams of the uninstall: moving to the trash (the window passes the
  // freedesktop trash), the writability test and the progress (false
  // cancels the definition walk).
  std::function<bool(const std::string& folder)> MoveToTrash;
  std::function<bool(const std::string& file)> CanWrite;
  std::function<bool(const std::string& text, int percent)> OnProgress;

 private:
  void ApplyLibraryCheck(const TLibraryRoot& root, const TLibraryEntry& library, bool dependencies, bool update,
                         int depth);
  void AddDependentLibraries(const std::string& alias, bool update, int depth);
  int32_t DevicePosition(const std::string& alias, std::string& file) const;
  void ReadRoutines(TLibraryEntry& entry, const std::string& qcl);
  // A library of the device found in `folder` (empty: not compiled yet).
  void AddLibrary(TLibraryRoot& root, const std::string& folder, const std::string& fileName);
  // "Uses/LTE64KW/" or "Uses/GT64KW/" of the installation, for the device.
  std::string ShippedLibraryFolder() const;

  std::string FIdeFolder;
  const TMcuInfoAvr* FDevice = nullptr;
  bool FDeviceOfProject = false;
  TIdeProject* FProject = nullptr;
  std::vector<TLibraryRoot> FRoots;
  std::vector<std::string> FProblems;
  std::unique_ptr<TSymbolPool> FPool;
  std::vector<std::unique_ptr<TQclReader>> FReaders;
  std::vector<std::unique_ptr<TSymbolContainer>> FLists;
  platform::TIniFile FDependencies;
  bool FHaveDependencies = false;
  // "<device>/<file>" of every library compile asked for: a failed compile
  // is not repeated at each refill.
  std::vector<std::string> FCompileTried;
};

}  // namespace qb::ide
