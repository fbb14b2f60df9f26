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

// Builds the image of Intel HEX text, read by the suite's one reader
// (platform/intel_hex.h); the records after the end-of-file record count
// like the others. Returns an empty string on success, else why the text
// was refused ("Error at line 3\nChecksum error!", its lines ended by LF for
// the console); the image is then empty. Data at or above maxBytes is
// refused.
std::string ParseIntelHex(std::string_view text, THexImage& image,
                          uint32_t maxBytes = kHexMaxImageBytes);

// What a HEX file that gives no data byte is refused with, followed by
// "\nFile: <path>".
inline constexpr const char* kHexFileWithoutData = "The HEX file holds no data!";

// Reads and parses a file; a refusal names the file as every program names
// a refused HEX file. A file that gives no data byte is refused.
std::string LoadIntelHexFile(const std::string& path, THexImage& image,
                             uint32_t maxBytes = kHexMaxImageBytes);

}  // namespace qb
