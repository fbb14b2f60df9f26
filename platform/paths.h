// File names and folders. Names read from command lines and files may use "\"
// or "/" as separator; names we build use "/". A name that starts with "/" is
// absolute. File lookup is case-insensitive: the exact name is tried first,
// then each part of the name is matched against its folder without regard to
// case.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::platform {

// Every "\" becomes "/".
std::string NormalizePath(std::string_view path);

// True for "/" and "\" (input may carry either).
bool IsPathDelimiter(char c);

// True when the name starts with "/" (or "\", which reads as "/").
bool IsAbsolutePath(std::string_view path);

// The file name without folder ("/", "\\" or a drive's ":") and without
// everything from its first ".".
std::string FileNameWithoutExt(std::string_view path);

// False for an empty path, for one that starts with "$", "\", "/" or "~", and
// for one whose second and third characters are ":\" or ":/" (a drive
// root); true otherwise. The project reader completes relative names with the
// project folder.
bool IsRelativePath(std::string_view path);

// The name with one trailing "/" added when it has none (an empty name stays
// empty).
std::string IncludeTrailingPathDelimiter(std::string_view path);

// The folder part including its trailing delimiter ("" when there is none).
std::string ExtractFilePath(std::string_view path);

// The folder part without its trailing delimiter. The root keeps its
// delimiter: "/lib/" gives "/lib", "/work/lib" gives "/work", "/x" gives "/",
// "C:\" stays "C:\", "name" gives "".
std::string ExtractFileDir(std::string_view path);

// The name after the last delimiter.
std::string ExtractFileName(std::string_view path);

// The extension including its ".", or "" (a dot in a folder part does not
// count).
std::string ExtractFileExt(std::string_view path);

// The name with its extension replaced by ext (which includes its ".", or is
// empty to remove it).
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// File name without folder and extension.
std::string ExtractFileBaseName(std::string_view path);

// The name made absolute against the current folder, with "." and ".." parts
// resolved and "\" turned into "/" (a name read from a stored file, which
// may be Windows-style).
std::string ExpandFileName(std::string_view path);

// The same for a name a user typed, picked or gave on the command line: it
// is taken byte for byte, "\" being a letter of a name as Linux has it.
std::string AbsoluteFileName(std::string_view path);

// The name as given when the file system holds something of that name;
// otherwise with every "\" turned into "/" (a Windows-style name).
std::string NameOnDisk(std::string_view path);

// The name as it exists on disk: the exact name (as given, else as
// NameOnDisk turns it) when it exists, else the name whose parts match the
// given ones without regard to case (the first match in byte order of the
// folder's entries). Empty when nothing matches.
std::string ResolveFileName(std::string_view path);

// What a file is when it is not a regular file: "folder", "FIFO",
// "character device", "block device", "socket" or "special file"; empty for a
// regular file and for a name that does not exist. A symbolic link counts as
// what it finally names.
std::string NonRegularFileKind(std::string_view path);

// The most a reader takes of a file when it names no bound of its own: far
// more than any source, HEX, project or design file, far less than a device
// that never ends.
inline constexpr uint64_t kDefaultReadLimit = uint64_t(256) << 20;

// Why a file could not be read.
enum class TReadFailure { None, Missing, NotRegular, TooLarge, Unreadable };

struct TReadError {
  TReadFailure Failure = TReadFailure::None;
  std::string Name;   // the name asked for
  std::string Kind;   // NotRegular: what it is ("FIFO", "folder", ...)
  uint64_t Limit = 0; // TooLarge: the bound that was passed
  int Errno = 0;      // Unreadable: the system's reason
};

// One sentence naming the file and why it was not read:
//   File 'x' does not exist
//   File 'x' is not a regular file (FIFO)
//   File 'x' is larger than 16777216 bytes
//   File 'x' cannot be read: Permission denied
std::string ReadErrorText(const TReadError& error);

// The reason alone, to follow a sentence that names the file: "it does not
// exist", "it is not a regular file (FIFO)", "it is larger than 16777216
// bytes", "Permission denied".
std::string ReadErrorReason(const TReadError& error);

// The one sentence of a window that could not open a file:
//   Cannot open file "x": it is not a regular file (FIFO).
std::string CannotOpenFileText(const TReadError& error);

// The whole content of a file, found as ResolveFileName finds it, as raw
// bytes. Every program reads the files a user names through this one routine:
// - what is not a regular file (a folder, a FIFO, a device, a socket) is
//   refused without waiting on it: the file is opened without blocking and
//   checked before a byte is read, so a FIFO never hangs the reader and a
//   device is never read without end;
// - a file of more than `maxBytes` bytes is refused, and no more than one byte
//   past the bound is ever read (any bound, UINT64_MAX too; the size the
//   system reports is only a hint, /proc reports 0);
// - a name the system cannot look up (longer than it takes, a folder on the
//   way that may not be searched) is said so, not said to be missing.
// False on any failure, `bytes` then unchanged and `error` (when given) saying
// why. `realName` gets the name found on disk.
bool ReadFileBytes(std::string_view path, std::string& bytes, std::string* realName = nullptr,
                   uint64_t maxBytes = kDefaultReadLimit, TReadError* error = nullptr);
// The same, for callers that want the reason and no real name.
bool ReadFileBytes(std::string_view path, std::string& bytes, uint64_t maxBytes, TReadError* error);

// The first `count` bytes of a file (all of a shorter one), read as
// ReadFileBytes reads: for a look at what a file is (a "#!" line, text or
// binary) without reading all of a large one.
bool ReadFileHead(std::string_view path, std::string& bytes, uint64_t count, TReadError* error = nullptr);

// Tests: `probe` is called with each descriptor ReadFileBytes and
// ReadFileHead are about to read from (nullptr: none).
void SetReadProbe(void (*probe)(int fd));

// True when a regular file of that name exists (found as ResolveFileName
// finds it); a FIFO, a device or a folder is no file to read.
bool RegularFileExists(std::string_view path);

// Writes a whole file beside its place and then renames it into place, so
// that a reader (another compiler run building the same library at the same
// time, say) sees either the old or the new file, never a part. Every file a
// user keeps and every output file of the compiler is written so.
// - A symbolic link is followed: the link stays and the file it finally
//   names is replaced.
// - The new file keeps the old one's permissions. A file that is there but
//   may not be written (a read-only file) is not replaced.
// - A device or a pipe ("/dev/null") is written as it is, never replaced; a
//   pipe that no program reads from is refused at once (errno ENXIO).
// - False when the file could not be written whole (no room, a file size
//   limit, a folder that takes no new file, a read-only file); the old file
//   then stays as it was, no temporary is left, and errno tells why.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

// Writes all of `bytes` to an open descriptor, again after an interrupted
// or a partial write. False when the rest cannot be written (no room, a
// file size limit, an I/O error), errno telling why.
bool WriteAllBytes(int fd, std::string_view bytes);

// Opens a file to write (O_WRONLY and `flags`, such as O_CREAT | O_APPEND)
// without waiting for a reader: a FIFO that no program reads from fails at
// once (errno ENXIO); once open, the writes wait as usual. -1 and errno on
// failure.
int OpenForWritingNoWait(const std::string& path, int flags, mode_t mode = 0666);

// Why a write of `path` failed with `error`, as a user reads it: the
// system's text, or for a FIFO that no program reads from, that sentence.
std::string WriteErrorReason(const std::string& path, int error);

// Copies a file: the source (found as ResolveFileName finds it) is read whole,
// then written through WriteFileReplacing, so a copy that fails part way
// keeps what the target held. False when the source cannot be read or the
// target not written; errno tells why.
bool CopyFileReplacing(const std::string& from, const std::string& to);

// Gives a file a new name that no file holds yet; false (errno EEXIST) when
// a file of the new name exists, which is never replaced.
bool RenameFileNoReplace(const std::string& from, const std::string& to);

// The last two steps of WriteFileReplacing, which tests make fail on demand
// (as a file system that reports a lost write only at close would):
// FailReplaceStep(step, error) makes every later write fail at that step with
// errno `error` until it is called again with 0.
enum class TReplaceStep { Close, Rename };
void FailReplaceStep(TReplaceStep step, int error);

// True when a file (anything but a folder) of that name exists, found as
// ResolveFileName finds it.
bool FileExists(std::string_view path);

// True when a folder of that name exists, found as ResolveFileName finds it.
bool DirectoryExists(std::string_view path);

// Modification time of a file in nanoseconds since the epoch; nullopt when it
// does not exist.
std::optional<int64_t> FileModificationTime(std::string_view path);

// The folder of the running program, with trailing "/".
std::string ProgramFolder();

// Where the programs of the suite find their data (the compiler folder's
// Defs/ and Uses/, help, examples, colour schemes, board definitions, device
// lists): in the build tree beside the program; for a program installed in
// "<prefix>/bin/", in "<prefix>/share/quorbasic/" when that folder exists.
// With trailing "/".
std::string DataFolderOf(std::string_view programFolder);
// DataFolderOf(ProgramFolder()).
std::string ProgramDataFolder();

}  // namespace qb::platform
