// Names a user may hand a program in place of a file to read, none of them a
// regular file: a FIFO with no writer (opening it for reading the plain way
// waits for good), a symbolic link to /dev/zero (a read never ends), a
// folder, and a listening Unix socket. Each is made under the name asked
// for, so a test can put it where a source, a HEX file or a project belongs.
// Every reader is to refuse each of them at once, naming the file, and write
// or send nothing.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qb::test {

struct TSpecialFile {
  std::string Kind;  // what the reader is to call it: "FIFO", "character device", "folder", "socket"
  std::string Path;
};

// A socket bound to a name stays until the name is removed; the descriptor
// stays open for the process's life so the name is a live socket.
inline bool MakeSocketFile(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return false;
  }
  return true;
}

// Makes the special file of the given kind at `path` (its folder made first);
// false when it could not be made here (a socket's name longer than the
// system takes, say).
inline bool MakeSpecialFile(const std::string& kind, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (kind == "FIFO") return ::mkfifo(path.c_str(), 0644) == 0;
  if (kind == "character device") return ::symlink("/dev/zero", path.c_str()) == 0;
  if (kind == "folder") return ::mkdir(path.c_str(), 0755) == 0;
  if (kind == "socket") return MakeSocketFile(path);
  return false;
}

// The four kinds, each made at `folder`/<kind's short name>/`name` so they
// never meet; kinds that cannot be made here are left out.
inline std::vector<TSpecialFile> SpecialFiles(const std::filesystem::path& folder, const std::string& name) {
  std::vector<TSpecialFile> made;
  const std::pair<const char*, const char*> kinds[] = {
      {"FIFO", "fifo"}, {"character device", "zero"}, {"folder", "dir"}, {"socket", "sock"}};
  for (const auto& [kind, dir] : kinds) {
    const std::string path = (folder / dir / name).string();
    if (MakeSpecialFile(kind, path)) made.push_back({kind, path});
  }
  return made;
}

}  // namespace qb::test
