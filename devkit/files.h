// Whole-file reads and writes for tests: bytes as they are, the folder made
// first on writing.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qb::test {

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace qb::test
