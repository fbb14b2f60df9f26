// Small file helpers of the bootloader tests: whole files in and out, and
// Intel HEX records built with their checksum.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// ":" count address type data checksum, upper-case hexadecimal.
inline std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  char buf[16];
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
  std::string record = buf;
  for (uint8_t b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    record += buf;
    sum += b;
  }
  std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return record + buf;
}

inline std::string Ela(uint16_t upper) {
  return HexRecord(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}
inline std::string Segment(uint16_t segment) {
  return HexRecord(2, 0, {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)});
}
inline const std::string kEof = ":00000001FF";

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
