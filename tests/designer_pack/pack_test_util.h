// Shared helpers of the diagram pack tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace qb::diagram::test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Fixture(const std::string& name) { return ReadFile(std::string(QB_TEST_DATA_DIR) + "/designer_pack/fixtures/" + name); }

}  // namespace qb::diagram::test
