// The programmer's device table: every device the device forms serve, with
// the signature the programmer identifies it by and what the build read of
// its memories from avr-libc. The device forms, the signature lookup and the
// emulated chip all use this one table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qb::programmer {

struct DeviceInfo {
  const char* Name;
  std::array<std::uint8_t, 3> Signature;
  std::uint32_t FlashBytes;   // 0: not known (no avr-libc header)
  std::uint32_t EepromBytes;  // 0: none or not known
  std::uint32_t PageBytes;    // flash page; 0: the device writes flash byte by byte
  std::uint32_t FuseBytes;    // number of fuse bytes (1 to 3)
  std::array<std::uint8_t, 3> FuseDefaults;  // low, high, extended
  std::uint8_t LockDefault;
  // The name avr-libc gives each bit of the low, high and extended fuse
  // byte ("CKSEL0", "BODLEVEL"), nullptr for a bit the header does not name.
  std::array<std::array<const char*, 8>, 3> FuseBitNames;
};

// All 95 devices in lookup order.
std::span<const DeviceInfo> ProgrammerDevices();

// The device of that name (exact spelling), or nullptr.
const DeviceInfo* FindProgrammerDevice(std::string_view name);

// The names of every device whose signature equals the first three bytes of
// the word (first byte in bits 31..24), each followed by ":", in table order;
// "?" when none matches.
std::string SignatureToDeviceNames(std::uint32_t signatureWord);

}  // namespace qb::programmer
