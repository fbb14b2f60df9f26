// Helpers shared by the library-file tests.
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

namespace qb::qcltest {

// Reads a golden hex file: pairs of hex digits, "#" starts a comment.
inline std::string ReadHexGolden(const std::string& name) {
  const std::string path = std::string(QB_TEST_DATA_DIR) + "/golden/compiler_model/qcl/" + name;
  std::ifstream f(path);
  std::string out, line;
  while (std::getline(f, line)) {
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string w;
    while (words >> w) out.push_back(static_cast<char>(std::stoi(w, nullptr, 16)));
  }
  return out;
}

inline std::string ReadTextGolden(const std::string& name) {
  const std::string path = std::string(QB_TEST_DATA_DIR) + "/golden/compiler_model/qcl/" + name;
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder below the system's temporary folder, removed at the end.
class TTempDir {
 public:
  TTempDir() {
    static int counter = 0;
    // Memory-backed when the system has it: the corruption tests write
    // thousands of small files.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    Path = base / ("qcltest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(Path);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return (Path / name).string(); }
  std::filesystem::path Path;
};

}  // namespace qb::qcltest
