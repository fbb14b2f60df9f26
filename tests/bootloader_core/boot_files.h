// Small file helpers of the bootloader tests: whole files in and out, and
// Intel HEX files built of records (tests/support/hex_records.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/hex_records.h"

namespace qb::test {

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An Intel HEX file of `data` from address 0, 16 bytes a record.
inline std::string HexFileOf(const std::vector<uint8_t>& data) {
  std::string text;
  for (size_t at = 0; at < data.size(); at += 16) {
    const size_t n = std::min<size_t>(16, data.size() - at);
    text += HexRecord(0, static_cast<uint16_t>(at), std::vector<uint8_t>(data.begin() + at, data.begin() + at + n)) + "\r\n";
  }
  return text + kEof + "\r\n";
}

}  // namespace qb::test
