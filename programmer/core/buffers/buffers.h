// The programmer's four memory images: CODE (program memory) and its
// read-back copy, 1 MiB each, and DATA (EEPROM) and its read-back copy,
// 64 KiB each. Byte i holds device address i; 0xFF is an erased byte. They
// are allocated once and live as long as the program; their contents are
// copied in place, never reallocated (the link holds their addresses).
#pragma once

#include <cstdint>
#include <vector>

namespace qb::programmer {

inline constexpr std::uint32_t kCodeBufferSize = 1048576;
inline constexpr std::uint32_t kDataBufferSize = 65536;

struct TMemoryBuffers {
  TMemoryBuffers();
  std::vector<std::uint8_t> CODEBuf, CODEReadBuf, DATABuf, DATAReadBuf;
  // All four images erased (0xFF).
  void EraseAll();
};

}  // namespace qb::programmer
