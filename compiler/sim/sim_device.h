// What the simulator needs to know of a device.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct TSimDevice {
  std::string Name;
  uint32_t FlashBytes = 0;   // size of the program memory in bytes
  uint32_t RamStart = 0;     // first SRAM address
  uint32_t RamEnd = 0;       // last SRAM address (the stack starts here)
  bool Lte64KW = true;       // flash of at most 64K words: 2-byte return addresses
  bool Xmega = false;        // XMEGA core

  // The data pointers and the LDS/STS addresses take the RAMP registers as
  // bits 23..16 when data memory reaches above 0xFFFF.
  bool ExtendedData() const { return static_cast<uint64_t>(RamEnd) + 1 > 0xFFFF; }
};

}  // namespace qb

namespace qb {

// A few common devices, for running programs built by other toolchains when
// no device description is at hand. Names are matched without regard to
// case; nullptr when the name is not in the table.
const TSimDevice* FindBuiltinSimDevice(const std::string& name);
// Names of the built-in devices, in table order.
std::string BuiltinSimDeviceNames();

class TMcuInfoAvr;
// The simulator's view of a loaded device model: flash size, the RAM space,
// the flash-at-most-64K-words and XMEGA flags.
TSimDevice SimDeviceFromMcu(TMcuInfoAvr& mcu);

// Finds a device by name: its description "<name>.qlk" in the folder (the
// compiler folder's Defs; the name matched exactly first, then without
// regard to case), else the built-in table. The error text, or empty when
// found.
std::string FindSimDevice(const std::string& name, const std::string& defsFolder, TSimDevice& device);

}  // namespace qb
