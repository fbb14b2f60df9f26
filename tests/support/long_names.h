// Names longer than the system takes: a file whose full name is over
// PATH_MAX (4,096 bytes) although it exists, made folder by folder through
// descriptors, and the removal of such a tree (std::filesystem cannot reach
// it by name).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace qb::test {

// Removes `name` in the folder `dirfd`, with everything below it.
inline void RemoveTreeAt(int dirfd, const std::string& name) {
  const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* d = ::fdopendir(fd)) {
      std::vector<std::string> entries;
      while (dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") entries.push_back(e->d_name);
      for (const std::string& entry : entries) {
        struct stat st {};
        if (::fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
          RemoveTreeAt(fd, entry);
        else
          ::unlinkat(fd, entry.c_str(), 0);
      }
      ::closedir(d);  // closes fd
    } else {
      ::close(fd);
    }
  }
  ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR);
}

// A file of `content` at the end of folders of 200 letters each below
// `root`, deep enough that its full name is longer than PATH_MAX; that name,
// or "" when it could not be made. The first folder is `root`/"deep".
inline std::string MakeOverLongFile(const std::filesystem::path& root, const std::string& fileName,
                                    const std::string& content) {
  std::string full = (root / "deep").string();
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string part = "deep";
  while (fd >= 0) {
    if (::mkdirat(fd, part.c_str(), 0755) != 0) break;
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    if (full.size() + 1 + fileName.size() > PATH_MAX + 100) {
      const int file = ::openat(fd, fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ::close(fd);
      if (file < 0) return std::string();
      const bool written = ::write(file, content.data(), content.size()) == ssize_t(content.size());
      ::close(file);
      return written ? full + "/" + fileName : std::string();
    }
    part = std::string(200, 'd');
    full += "/" + part;
  }
  if (fd >= 0) ::close(fd);
  return std::string();
}

// Removes what MakeOverLongFile made below `root`.
inline void RemoveOverLongFile(const std::filesystem::path& root) {
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  RemoveTreeAt(fd, "deep");
  ::close(fd);
}

}  // namespace qb::test
