#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"

namespace qb::platform {

namespace {

// Position of the last delimiter ("/", "\", or the ":" of a leading drive
// name such as "C:"), or npos.
size_t LastDelimiter(std::string_view path) {
  for (size_t i = path.size(); i-- > 0;) {
    if (IsPathDelimiter(path[i])) return i;
    if (path[i] == ':' && i == 1) return i;
  }
  return std::string_view::npos;
}

bool StatPath(const std::string& path, struct stat& st) {
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Clears O_NONBLOCK on a descriptor opened with it (so that opening a FIFO
// does not wait): from here on it is read or written as usual. False, with
// errno set, when the flags cannot be changed.
bool ClearNoWait(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  return status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0;
}

std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return std::string();
  if (S_ISDIR(mode)) return "folder";
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISCHR(mode)) return "character device";
  if (S_ISBLK(mode)) return "block device";
  if (S_ISSOCK(mode)) return "socket";
  return "special file";
}

std::vector<std::string> SplitParts(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (IsPathDelimiter(c)) {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

// The entry of folder dir whose name equals part without regard to case; the
// smallest such name in byte order, so the choice does not depend on the order
// the folder lists its entries in.
std::string MatchInFolder(const std::string& dir, const std::string& part) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (AnsiSameText(name, part) && (!found || name < best)) {
      best = std::string(name);
      found = true;
    }
  }
  ::closedir(d);
  return found ? best : std::string();
}

}  // namespace

bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

std::string NormalizePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool IsAbsolutePath(std::string_view path) {
  return !path.empty() && IsPathDelimiter(path.front());
}

std::string FileNameWithoutExt(std::string_view path) {
  const size_t slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, name.find('.')));
}

bool IsRelativePath(std::string_view path) {
  if (path.empty()) return false;
  char first = path.front();
  if (first == '$' || first == '\\' || first == '/' || first == '~') return false;
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return false;
  return true;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (!out.empty() && !IsPathDelimiter(out.back())) out.push_back('/');
  return out;
}

std::string ExtractFilePath(std::string_view path) {
  size_t i = LastDelimiter(path);
  if (i == std::string_view::npos) return {};
  return std::string(path.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view path) {
  size_t i = LastDelimiter(path);
  if (i == std::string_view::npos) return {};
  // Drop the delimiter unless it is the root's or follows a drive name.
  if (i > 0 && IsPathDelimiter(path[i]) && !IsPathDelimiter(path[i - 1]) &&
      !(path[i - 1] == ':' && i - 1 == 1))
    return std::string(path.substr(0, i));
  return std::string(path.substr(0, i + 1));
}

std::string ExtractFileName(std::string_view path) {
  size_t i = LastDelimiter(path);
  if (i == std::string_view::npos) return std::string(path);
  return std::string(path.substr(i + 1));
}

std::string ExtractFileExt(std::string_view path) {
  size_t delim = LastDelimiter(path);
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (delim != std::string_view::npos && dot < delim) return {};
  return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string oldExt = ExtractFileExt(path);
  std::string out(path.substr(0, path.size() - oldExt.size()));
  out.append(ext);
  return out;
}

std::string ExtractFileBaseName(std::string_view path) {
  return ChangeFileExt(ExtractFileName(path), "");
}

namespace {

// ExpandFileName and AbsoluteFileName: `full` is already a name whose
// delimiter is "/" only.
std::string ResolveDots(const std::string& full) {
  bool trailing = !full.empty() && full.back() == '/';
  std::vector<std::string> out;
  std::string part;
  for (size_t at = 0; at <= full.size(); ++at) {
    if (at < full.size() && full[at] != '/') {
      part += full[at];
      continue;
    }
    if (part == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!part.empty() && part != ".") {
      out.push_back(part);
    }
    part.clear();
  }
  std::string result;
  for (const auto& p : out) result += "/" + p;
  if (result.empty() || trailing) result += "/";
  return result;
}

std::string CurrentFolder() {
  std::string cwd;
  if (char* c = ::getcwd(nullptr, 0)) {
    cwd = c;
    ::free(c);
  }
  return cwd.empty() ? "/" : cwd;
}

}  // namespace

std::string ExpandFileName(std::string_view path) {
  const std::string name = NormalizePath(path);
  return ResolveDots(IsAbsolutePath(name) ? name : IncludeTrailingPathDelimiter(CurrentFolder()) + name);
}

std::string AbsoluteFileName(std::string_view path) {
  const std::string name(path);
  return ResolveDots(!name.empty() && name.front() == '/' ? name : CurrentFolder() + "/" + name);
}

std::string NameOnDisk(std::string_view path) {
  struct stat st;
  std::string exact(path);
  if (StatPath(exact, st)) return exact;
  return NormalizePath(path);
}

std::string ResolveFileName(std::string_view path) {
  if (path.empty()) return {};
  // The name as given first: on Linux "\" is a letter of a name, which a
  // Windows-style name read from a stored file uses as its delimiter.
  std::string norm = NameOnDisk(path);
  struct stat st;
  if (StatPath(norm, st)) return norm;

  bool absolute = IsAbsolutePath(norm);
  bool trailing = norm.back() == '/';
  std::string cur = absolute ? "/" : "";
  for (const auto& part : SplitParts(norm)) {
    std::string next = cur + part;
    if (part != "." && part != ".." && !StatPath(next, st)) {
      std::string match = MatchInFolder(cur, part);
      if (match.empty()) return {};
      next = cur + match;
    }
    cur = next + "/";
  }
  if (!trailing && cur.size() > 1) cur.pop_back();
  if (!StatPath(cur, st)) return {};
  return cur;
}

std::string NonRegularFileKind(std::string_view path) {
  struct stat st;
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) return std::string();
  return KindOf(st.st_mode);
}

namespace {

// What a file that could not be read is, after its name ("does not exist");
// empty for a file that cannot be read for the system's reason.
std::string WhatTheFileIs(const TReadError& error) {
  switch (error.Failure) {
    case TReadFailure::Missing: return "does not exist";
    case TReadFailure::NotRegular: return "is not a regular file (" + error.Kind + ")";
    case TReadFailure::TooLarge: return "is larger than " + std::to_string(error.Limit) + " bytes";
    case TReadFailure::None:
    case TReadFailure::Unreadable: break;
  }
  return std::string();
}

}  // namespace

std::string ReadErrorText(const TReadError& error) {
  if (error.Failure == TReadFailure::None) return std::string();
  const std::string file = "File '" + error.Name + "'";
  if (error.Failure == TReadFailure::Unreadable) return file + " cannot be read: " + std::strerror(error.Errno);
  return file + " " + WhatTheFileIs(error);
}

std::string ReadErrorReason(const TReadError& error) {
  if (error.Failure == TReadFailure::None) return std::string();
  if (error.Failure == TReadFailure::Unreadable) return std::strerror(error.Errno);
  return "it " + WhatTheFileIs(error);
}

std::string CannotOpenFileText(const TReadError& error) {
  return "Cannot open file \"" + error.Name + "\": " + ReadErrorReason(error) + ".";
}

namespace {

// What a failed look-up of a name comes from: ENOENT when the file is not
// there (or a part of the name is no folder), else the system's reason.
int LookUpFailure(std::string_view path) {
  struct stat st;
  for (const std::string& name : {std::string(path), NormalizePath(path)}) {
    if (name.empty()) continue;
    if (::stat(name.c_str(), &st) == 0) return ENOENT;  // found meanwhile, under another spelling
    if (errno != ENOENT && errno != ENOTDIR) return errno;
  }
  return ENOENT;
}

// The test's look at each descriptor before it is read (SetReadProbe).
std::atomic<void (*)(int)> gReadProbe{nullptr};

// ReadFileBytes, and ReadFileHead when `head` is set: then the first
// `maxBytes` bytes are the answer, not a refusal.
bool ReadRegularFile(std::string_view path, std::string& bytes, std::string* realName, uint64_t maxBytes,
                     bool head, TReadError* error) {
  TReadError local;
  TReadError& why = error != nullptr ? *error : local;
  why = TReadError{};
  why.Name = std::string(path);
  const auto fail = [&](TReadFailure failure, int code) {
    why.Failure = failure;
    why.Errno = code;
    errno = code;
    return false;
  };
  const std::string real = ResolveFileName(path);
  if (real.empty()) {
    // A name the system cannot look up (too long, a folder on the way that
    // may not be searched) is not said to be missing.
    const int code = LookUpFailure(path);
    return fail(code == ENOENT ? TReadFailure::Missing : TReadFailure::Unreadable, code);
  }
  // What is not a regular file is refused before it is opened (opening a
  // device may already do something); the kind is checked once more on the
  // open descriptor, so a file swapped for a FIFO meanwhile is refused too.
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  struct stat st;
  const auto notRegular = [&](mode_t mode) {
    why.Kind = KindOf(mode);
    return fail(TReadFailure::NotRegular, S_ISDIR(mode) ? EISDIR : EINVAL);
  };
  if (::stat(real.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notRegular(st.st_mode);
  const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int code = errno;
    if (::stat(real.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    return fail(code == ENOENT ? TReadFailure::Missing : TReadFailure::Unreadable, code);
  }
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return fail(TReadFailure::Unreadable, code);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return notRegular(st.st_mode);
  }
  if (!head && uint64_t(st.st_size) > maxBytes) {
    ::close(fd);
    why.Limit = maxBytes;
    return fail(TReadFailure::TooLarge, EFBIG);
  }
  // A regular file is read as usual from here on: some file systems (FUSE,
  // network ones) would answer a read without blocking with EAGAIN.
  if (!ClearNoWait(fd)) {
    const int code = errno;
    ::close(fd);
    return fail(TReadFailure::Unreadable, code);
  }
  if (const auto probe = gReadProbe.load()) probe(fd);
  // The size is only a hint (a file may grow while it is read, and /proc
  // reports 0): read to the end, but never more than one byte past the
  // bound (a head: to the bound).
  std::string content;
  content.reserve(size_t(std::min<uint64_t>({uint64_t(st.st_size), maxBytes, kDefaultReadLimit})));
  char buf[65536];
  for (;;) {
    // content.size() <= maxBytes here; the one byte past the bound is
    // added without wrapping at UINT64_MAX.
    const uint64_t left = maxBytes - content.size();
    const size_t want = left >= sizeof buf ? sizeof buf : size_t(left) + (head ? 0 : 1);
    if (want == 0) break;
    const ssize_t n = ::read(fd, buf, want);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return fail(TReadFailure::Unreadable, code);
    }
    content.append(buf, size_t(n));
    if (content.size() > maxBytes) {
      ::close(fd);
      why.Limit = maxBytes;
      return fail(TReadFailure::TooLarge, EFBIG);
    }
  }
  ::close(fd);
  bytes = std::move(content);
  if (realName != nullptr) *realName = real;
  return true;
}

}  // namespace

bool ReadFileBytes(std::string_view path, std::string& bytes, std::string* realName, uint64_t maxBytes,
                   TReadError* error) {
  return ReadRegularFile(path, bytes, realName, maxBytes, false, error);
}

bool ReadFileBytes(std::string_view path, std::string& bytes, uint64_t maxBytes, TReadError* error) {
  return ReadRegularFile(path, bytes, nullptr, maxBytes, false, error);
}

bool ReadFileHead(std::string_view path, std::string& bytes, uint64_t count, TReadError* error) {
  return ReadRegularFile(path, bytes, nullptr, count, true, error);
}

void SetReadProbe(void (*probe)(int fd)) { gReadProbe = probe; }

bool RegularFileExists(std::string_view path) {
  std::string real = ResolveFileName(path);
  struct stat st;
  return StatPath(real, st) && S_ISREG(st.st_mode);
}

bool WriteAllBytes(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0) errno = ENOSPC;
      return false;  // no room, a file size limit, an I/O error
    }
  }
  return true;
}

namespace {

// The name a file name finally stands for: symbolic links are followed one
// by one (a relative link against the folder of the link) to a name that is
// not a link, which need not exist yet. False (errno ELOOP) after 40 links.
bool FinalTarget(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0; links < 40; ++links) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
    if (n <= 0 || size_t(n) >= buf.size()) return false;
    const std::string link(buf.data(), size_t(n));
    const size_t slash = target.rfind('/');
    target = link.front() == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return false;
}

// The faults tests plant in the last two steps (an errno value, 0: none).
std::atomic<int> gCloseFault{0};
std::atomic<int> gRenameFault{0};

// close and rename as the last steps call them, failing as a test asks.
int CloseFile(int fd) {
  const int result = ::close(fd);
  if (const int fault = gCloseFault.load(); fault != 0) {
    errno = fault;
    return -1;
  }
  return result;
}

int RenameFile(const std::string& from, const std::string& to) {
  if (const int fault = gRenameFault.load(); fault != 0) {
    errno = fault;
    return -1;
  }
  return std::rename(from.c_str(), to.c_str());
}

// A name in the target's folder that no other writer of this process or of
// another one uses at the same time. It is short and of a fixed length
// whatever the target is called, so a target whose name is as long as the
// file system allows still gets one.
std::string TemporaryName(const std::string& folder) {
  static std::atomic<unsigned> serial{0};
  char name[32];
  std::snprintf(name, sizeof name, ".qb%08x%08x.tmp~", unsigned(::getpid()), serial++);
  return (folder == "/" ? folder : folder + "/") + name;
}

// Opens a new temporary in the folder; a name left by a process of the same
// number that was killed is passed over.
int OpenTemporary(const std::string& folder, std::string& temp) {
  for (int tries = 0; tries < 100; ++tries) {
    temp = TemporaryName(folder);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

int OpenForWritingNoWait(const std::string& path, int flags, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags, mode);
  if (fd < 0) return -1;
  if (!ClearNoWait(fd)) {
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return -1;
  }
  return fd;
}

std::string WriteErrorReason(const std::string& path, int error) {
  if (error == ENXIO && NonRegularFileKind(path) == "FIFO") return "It is a FIFO that no program reads from.";
  return std::strerror(error);
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
  std::string target;
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  if (!FinalTarget(path, target)) return false;
  // A file that is there but may not be written (made read-only by its
  // owner, say) is not replaced behind its owner's back.
  struct stat old;
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (replacing && !S_ISREG(old.st_mode)) {
    // A device or a pipe ("/dev/null", "/dev/stdout") takes the bytes as
    // they come; it is never replaced by a file. A pipe that no program
    // reads from is refused at once (ENXIO) instead of waiting for a
    // reader that may never come; once open, the writes wait for the
    // reader as usual.
    const int fd = OpenForWritingNoWait(target, 0);
    if (fd < 0) return false;
    bool ok = WriteAllBytes(fd, bytes);
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
      ok = false;
      failure = errno;
    }
    errno = failure;
    return ok;
  }
  if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);

  // The new content goes to a file without a name in the target's folder,
  // which gets a name only once it is complete: a write that fails, or a
  // process that is killed meanwhile, leaves nothing behind. A file system
  // without such files takes a named temporary that is removed on failure.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  const bool unnamed = fd >= 0;
  std::string temp;
  if (!unnamed) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    fd = OpenTemporary(folder, temp);
    if (fd < 0) return false;
  }
  bool ok = true;
  int failure = 0;
  auto fail = [&] {
    if (ok) failure = errno;
    ok = false;
  };
  // The new file keeps the permissions (and the group) of the one it
  // replaces.
  if (replacing) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) fail();
    if (ok && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
      // Not a member of that group: the file gets ours.
    }
  }
  if (ok && !WriteAllBytes(fd, bytes)) fail();
  if (ok && unnamed) {
    // Named through /proc (what any user may do); without /proc, the
    // content is written once more under a named temporary.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int linked = -1;
    for (int tries = 0; tries < 100 && linked != 0; ++tries) {
      temp = TemporaryName(folder);
      linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno != EEXIST) break;
    }
    if (linked != 0) {
      const int linkError = errno;
      ::close(fd);
      if (linkError != ENOENT) {
        errno = linkError;
        return false;
      }
      fd = OpenTemporary(folder, temp);
      if (fd < 0) return false;
      if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) fail();
      if (ok && !WriteAllBytes(fd, bytes)) fail();
    }
  }
  // Some file systems report a failed write only when the file is closed.
  if (CloseFile(fd) != 0) fail();
  if (ok && RenameFile(temp, target) != 0) fail();
  if (ok) return true;
  ::unlink(temp.c_str());
  errno = failure;
  return false;
}

void FailReplaceStep(TReplaceStep step, int error) {
  (step == TReplaceStep::Close ? gCloseFault : gRenameFault).store(error);
}

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  std::string bytes;
  errno = 0;
  if (!ReadFileBytes(from, bytes)) {
    if (errno == 0) errno = ENOENT;
    return false;
  }
  return WriteFileReplacing(to, bytes);
}

bool RenameFileNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a second name that cannot
  // take an existing file's place, then the old name goes.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) != 0) {
    const int failure = errno;
    ::unlink(to.c_str());
    errno = failure;
    return false;
  }
  return true;
}

bool FileExists(std::string_view path) {
  std::string real = ResolveFileName(path);
  struct stat st;
  return StatPath(real, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  std::string real = ResolveFileName(path);
  struct stat st;
  return StatPath(real, st) && S_ISDIR(st.st_mode);
}

std::optional<int64_t> FileModificationTime(std::string_view path) {
  std::string real = ResolveFileName(path);
  struct stat st;
  if (!StatPath(real, st)) return std::nullopt;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string ProgramFolder() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return IncludeTrailingPathDelimiter(ExpandFileName("."));
  return ExtractFilePath(std::string(buf.data(), size_t(n)));
}

std::string DataFolderOf(std::string_view programFolder) {
  std::string folder = IncludeTrailingPathDelimiter(NormalizePath(programFolder));
  std::string bin = folder.substr(0, folder.size() - 1);
  if (ExtractFileName(bin) == "bin") {
    const std::string shared = ExtractFilePath(bin) + "share/quorbasic/";
    struct stat st {};
    if (::stat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return shared;
  }
  return folder;
}

std::string ProgramDataFolder() { return DataFolderOf(ProgramFolder()); }

}  // namespace qb::platform
