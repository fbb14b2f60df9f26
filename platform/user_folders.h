// Where the IDE keeps its per-user files, after the XDG base-directory rules,
// and the suite-wide registry file that stands in for the registry keys the
// programs of the suite use to find each other. Every folder name ends with
// "/". Nothing here needs a window library.
#pragma once

#include <string>
#include <string_view>

namespace qb::platform {

// The IDE's per-user configuration folder: QB_IDE_CONFIG_DIR when set,
// else $XDG_CONFIG_HOME/quorIDE, else ~/.config/quorIDE. It holds what the
// IDE writes "in the IDE folder": "Settings.ini", "docking.ini",
// "tools.ini", colour schemes, "Layouts/", "Macros/" and the like.
std::string IdeConfigFolder();

// The per-user configuration folder of a program of the suite:
// $XDG_CONFIG_HOME/<program>/, else ~/.config/<program>/.
std::string UserConfigFolder(std::string_view program);

// The per-user cache folder of a program of the suite:
// $XDG_CACHE_HOME/<program>/, else ~/.cache/<program>/.
std::string UserCacheFolder(std::string_view program);

// The cache folder for downloaded files: $XDG_CACHE_HOME/quorIDE, else
// ~/.cache/quorIDE.
std::string IdeCacheFolder();

// The folder of the single-instance socket: $XDG_RUNTIME_DIR. When it is not
// set, the cache folder serves (it is private to the user as well).
std::string IdeRuntimeFolder();

// The IDE folder: the folder of the running quorIDE, which is the compiler
// folder (qbavr, Defs/, Uses/). It is only read. A test program that runs
// IDE code sets it with SetIdeFolder; an empty name returns to the program's
// own folder.
std::string IdeFolder();
void SetIdeFolder(std::string_view folder);

// True when the file lies in a folder of the installation: the IDE folder,
// the program's data folder or its own folder (symbolic links followed).
// The installation is only read: what the suite keeps about such a file for
// a user goes to the per-user cache (InstallationFileCacheName).
bool IsInstallationFile(std::string_view path);

// Where the per-user cache keeps a side file of an installation's file:
// IdeCacheFolder() + `kind` + the file's full name (its folder's links
// followed) + `extension`, e.g. "~/.cache/quorIDE/EditorState/usr/share/
// quorbasic/Defs/ATmega328P.qlk.ini".
std::string InstallationFileCacheName(std::string_view path, std::string_view kind, std::string_view extension);

// The suite-wide registry file: $XDG_CONFIG_HOME/quorBasic/registry.ini,
// else ~/.config/quorBasic/registry.ini. Machine-wide and per-user keys of
// the former registry both live in this one file.
std::string SuiteRegistryFileName();

// Creates a folder and the folders above it (mode 0700 for new ones); true
// when it exists afterwards.
bool ForceFolder(std::string_view folder);

// Seeds the configuration folder from the IDE folder: the default named by
// `relativeName` (a file, or a folder whose files are taken one by one) is
// copied from IdeFolder() to IdeConfigFolder() wherever the target does not
// exist. An existing target is never written. Returns the number of files
// copied, -1 when the default does not exist or a copy failed.
int SeedFromIdeFolder(std::string_view relativeName);

// The same for any source and target: copies source to target only when
// target does not exist (a file, a folder or a link of that name all count
// as existing). Returns the number of files copied, -1 on failure.
int SeedDefault(const std::string& source, const std::string& target);

// Registry key paths and value names the suite uses.
inline constexpr std::string_view kRegBrancoteKey = "Software\\Orventa\\Brancote AVR";
inline constexpr std::string_view kRegProgramPath = "ProgramPath";
inline constexpr std::string_view kRegSettingsFolder = "SettingsFolder";
inline constexpr std::string_view kRegQuorBasicKey = "Software\\Orventa\\quorBasic Tavik for AVR";
inline constexpr std::string_view kRegExamples = "Examples";

// Values of the suite-wide registry file: one INI section per former key
// path, one key per value name. Every read takes the file as it is on disk
// now, and every write reads, changes the one value and writes the file
// back, so two instances (two programs of the suite) see each other's
// values and leave the other sections alone.
class TSuiteRegistry {
 public:
  // The file SuiteRegistryFileName() names.
  TSuiteRegistry();
  explicit TSuiteRegistry(std::string fileName);

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(std::string_view keyPath, std::string_view valueName,
                         std::string_view defaultValue = {}) const;
  bool ValueExists(std::string_view keyPath, std::string_view valueName) const;
  // False when the file cannot be written (its folder is created first).
  bool WriteString(std::string_view keyPath, std::string_view valueName, std::string_view value);

 private:
  std::string FFileName;
};

}  // namespace qb::platform
