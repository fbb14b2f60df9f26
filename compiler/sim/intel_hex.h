// Intel HEX reading for the simulator: the file becomes a flash image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// A flash image: one byte per program byte address from 0 up to the highest
// address the file gave; Present marks the bytes the file gave, the others
// read as erased flash (0xFF).
struct THexImage {
  std::vector<uint8_t> Bytes;
  std::vector<uint8_t> Present;

  uint32_t Size() const { return static_cast<uint32_t>(Bytes.size()); }
  bool Has(uint32_t address) const { return address < Present.size() && Present[address]; }
};

// The largest image accepted when the caller gives no limit: a 22-bit word
// address space.
constexpr uint32_t kHexMaxImageBytes = 0x800000;

// Parses Intel HEX text (record types 00 to 05; lines may end in CR LF; blank
// lines are ignored). Returns an empty string on success, else the reason the
// text was refused; the image is then empty. Data at or above maxBytes is
// refused.
std::string ParseIntelHex(std::string_view text, THexImage& image,
                          uint32_t maxBytes = kHexMaxImageBytes);

// Reads and parses a file; the error text names the file.
std::string LoadIntelHexFile(const std::string& path, THexImage& image,
                             uint32_t maxBytes = kHexMaxImageBytes);

}  // namespace qb
