// Temporary folders and small file helpers of the history tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qb::test {

class TTempFolder {
 public:
  TTempFolder() {
    // Has to be a writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/qb-history-XXXXXX";
    FPath = mkdtemp(pattern);
  }
  ~TTempFolder() {
    std::error_code ec;
    // A test may have taken rights away, and a locked folder could not be listed or emptied. The
    // error_code overloads keep the destructor from throwing on file system errors.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    // The iterator enters a folder only when it advances, after the body has restored that
    // folder's rights, so locked subfolders are reached too.
    for (auto& e : std::filesystem::recursive_directory_iterator(FPath, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
  }
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

// Creates missing parent folders first. The temporary stream closes at the end of its statement,
// so the text is on file when the function returns.
inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines joined with CR LF, each ended by one.
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// Runs a command and gives its standard output.
inline std::string RunOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace qb::test
