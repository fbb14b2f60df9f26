/*
 * Works out the per-user folders from environment variables and the home folder, fills the
 * configuration folder with defaults, and keeps the shared registry file. The folder functions
 * look at the environment on each call, so a changed variable takes effect at once; only the
 * override of the IDE folder is held in memory. Seeding walks a source tree and copies the files
 * whose target is missing, creating folders through ForceFolder. TSuiteRegistry holds just a file
 * name and opens the INI file anew for every read or write.
 */
#include "platform/user_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <vector>

#include "platform/ini.h"
#include "platform/paths.h"

namespace qb::platform {

namespace {

// An environment value that is set, not empty and absolute; relative values
// are ignored as the base-directory rules ask.
bool AbsoluteEnv(const char* name, std::string& value) {
  // The test for a leading "/" rejects an empty value too. On false, value keeps what it had.
  const char* v = std::getenv(name);
  if (v == nullptr || *v != '/') return false;
  value = v;
  return true;
}

// HOME comes first, then the password database, then "/", so callers get an absolute folder in
// every case.
std::string HomeFolder() {
  std::string home;
  if (AbsoluteEnv("HOME", home)) return IncludeTrailingPathDelimiter(home);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, hence both tests. The
  // strings in pw point into buf, so the folder is copied out before buf goes.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return IncludeTrailingPathDelimiter(found->pw_dir);
  return "/";
}

// $<xdgName> when usable, else ~/<fallback>; with trailing "/".
std::string XdgBase(const char* xdgName, const char* fallback) {
  // The fallback is appended as given, so it has to bring its own trailing "/", as ".config/"
  // does.
  std::string base;
  if (AbsoluteEnv(xdgName, base)) return IncludeTrailingPathDelimiter(base);
  return HomeFolder() + fallback;
}

// The one place that stores the folder set by SetIdeFolder; empty means that IdeFolder falls back
// to ProgramDataFolder.
std::string& IdeFolderOverride() {
  static std::string folder;
  return folder;
}

// lstat does not follow links, so a link whose target is gone still counts as existing and is left
// alone.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Copies one file to a target that must not exist yet; the target is
// created exclusively, so a file that appears meanwhile is not overwritten.
int SeedFile(const std::string& source, const std::string& target) {
  // Returns 1 when copied, 0 when the target was already there and -1 on failure; SeedDefault adds
  // up these values.
  if (Exists(target)) return 0;
  std::string bytes;
  // The source is read completely before the target is created, so an unreadable source leaves no
  // empty target behind.
  if (!ReadFileBytes(source, bytes)) return -1;
  std::string dir = ExtractFileDir(target);
  if (!dir.empty() && !ForceFolder(dir)) return -1;
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // Another process created the target after the check above; its file stays and this counts as
  // nothing copied.
  if (fd < 0) return errno == EEXIST ? 0 : -1;
  bool ok = WriteAllBytes(fd, bytes);
  if (::close(fd) != 0) ok = false;
  // A half-written target has to go: the next seeding would take it for an existing file and not
  // repair it.
  if (!ok) {
    ::unlink(target.c_str());
    return -1;
  }
  return 1;
}

}  // namespace

std::string IdeConfigFolder() {
  std::string dir;
  if (AbsoluteEnv("QB_IDE_CONFIG_DIR", dir)) return IncludeTrailingPathDelimiter(dir);
  return UserConfigFolder("quorIDE");
}

std::string UserConfigFolder(std::string_view program) {
  return XdgBase("XDG_CONFIG_HOME", ".config/") + std::string(program) + "/";
}

std::string UserCacheFolder(std::string_view program) {
  return XdgBase("XDG_CACHE_HOME", ".cache/") + std::string(program) + "/";
}

std::string IdeCacheFolder() { return UserCacheFolder("quorIDE"); }

std::string IdeRuntimeFolder() {
  std::string dir;
  if (AbsoluteEnv("XDG_RUNTIME_DIR", dir)) return IncludeTrailingPathDelimiter(dir);
  return IdeCacheFolder();
}

std::string IdeFolder() {
  const std::string& set = IdeFolderOverride();
  if (!set.empty()) return set;
  return ProgramDataFolder();
}

void SetIdeFolder(std::string_view folder) {
  IdeFolderOverride() = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(NormalizePath(folder));
}

namespace {

// The folder a file's name lies in, links followed, with trailing "/";
// empty when it cannot be found. Only "/" divides a name here.
std::string RealFolderOf(const std::string& path, std::string& base) {
  // Only the folder is resolved, so the file itself need not exist, and a link in the last name
  // part is not followed. The part after the last "/" is handed back in base.
  const size_t slash = path.rfind('/');
  base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string result = real;
  ::free(real);
  return result == "/" ? result : result + "/";
}

}  // namespace

bool IsInstallationFile(std::string_view path) {
  std::string base;
  const std::string folder = RealFolderOf(std::string(path), base);
  if (folder.empty()) return false;
  for (const std::string& root : {IdeFolder(), ProgramDataFolder(), ProgramFolder()}) {
    std::string ignored;
    // The added "/" makes the whole root the folder part, so the root itself gets resolved rather
    // than its parent.
    const std::string real = RealFolderOf(IncludeTrailingPathDelimiter(root), ignored);
    // Both names end with "/", so the prefix test matches whole folder names: "/opt/qb/" does not
    // match "/opt/qb2/".
    if (!real.empty() && folder.compare(0, real.size(), real) == 0) return true;
  }
  return false;
}

std::string InstallationFileCacheName(std::string_view path, std::string_view kind, std::string_view extension) {
  std::string base;
  std::string folder = RealFolderOf(std::string(path), base);
  // The resolved folder starts with "/", which separates it from kind; this keeps that separator
  // when the folder cannot be resolved.
  if (folder.empty()) folder = "/";
  return IdeCacheFolder() + std::string(kind) + folder + base + std::string(extension);
}

std::string SuiteRegistryFileName() {
  return XdgBase("XDG_CONFIG_HOME", ".config/") + "quorBasic/registry.ini";
}

// Works from the top down by calling itself for the parent first. An existing folder ends the
// recursion, and an existing name that is no folder gives false.
bool ForceFolder(std::string_view folder) {
  std::string path = NormalizePath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = ExtractFileDir(path);
  if (!parent.empty() && parent != path && !ForceFolder(parent)) return false;
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  // Another process may have made the folder between the stat and the mkdir; that counts as
  // success as long as it is a folder.
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int SeedDefault(const std::string& source, const std::string& target) {
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) return SeedFile(source, target);
  // A folder: each file below it is seeded on its own, so files the user
  // already has stay and the missing ones arrive.
  struct stat tst {};
  // A link at the target counts as existing even if it points to a folder, so nothing is written
  // through it.
  if (::lstat(target.c_str(), &tst) == 0 && !S_ISDIR(tst.st_mode)) return 0;
  if (!ForceFolder(target)) return -1;
  DIR* dir = ::opendir(source.c_str());
  if (dir == nullptr) return -1;
  // The names are collected and the handle closed before descending, so deep trees do not keep one
  // open directory per level.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  int copied = 0;
  bool failed = false;
  for (const std::string& name : names) {
    int n = SeedDefault(IncludeTrailingPathDelimiter(source) + name,
                        IncludeTrailingPathDelimiter(target) + name);
    // A failure does not stop the loop: the remaining entries are still seeded, and the -1 comes
    // at the end in place of the count.
    if (n < 0)
      failed = true;
    else
      copied += n;
  }
  return failed ? -1 : copied;
}

int SeedFromIdeFolder(std::string_view relativeName) {
  std::string rel = NormalizePath(relativeName);
  while (!rel.empty() && rel.back() == '/') rel.pop_back();
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  // Nothing left after stripping the slashes would mean the whole IDE folder, so it is refused.
  if (rel.empty()) return -1;
  std::string source = ResolveFileName(IdeFolder() + rel);
  if (source.empty()) return -1;
  // The target takes the name as the caller spelled it, not the one ResolveFileName found.
  return SeedDefault(source, IdeConfigFolder() + rel);
}

TSuiteRegistry::TSuiteRegistry() : FFileName(SuiteRegistryFileName()) {}
TSuiteRegistry::TSuiteRegistry(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TSuiteRegistry::ReadString(std::string_view keyPath, std::string_view valueName,
                                       std::string_view defaultValue) const {
  TIniFile ini(FFileName);
  return ini.ReadString(keyPath, valueName, defaultValue);
}

bool TSuiteRegistry::ValueExists(std::string_view keyPath, std::string_view valueName) const {
  TIniFile ini(FFileName);
  return ini.ValueExists(keyPath, valueName);
}

// The file is loaded right before the change, so values written by others up to then are carried
// over when it is saved.
bool TSuiteRegistry::WriteString(std::string_view keyPath, std::string_view valueName,
                                 std::string_view value) {
  std::string dir = ExtractFileDir(FFileName);
  if (!dir.empty() && !ForceFolder(dir)) return false;
  TIniFile ini(FFileName);
  ini.WriteString(keyPath, valueName, value);
  return ini.UpdateFile();
}

}  // namespace qb::platform
