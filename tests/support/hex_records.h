// Intel HEX records built with their checksum, for fixtures written by hand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qb::test {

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

// An extended linear address record (type 04): the upper 16 bits of the
// addresses that follow.
inline std::string Ela(uint16_t upper) {
  return HexRecord(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}
// An extended segment address record (type 02).
inline std::string Segment(uint16_t segment) {
  return HexRecord(2, 0, {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)});
}
inline const std::string kEof = ":00000001FF";

}  // namespace qb::test
