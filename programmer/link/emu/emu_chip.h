// An emulated target chip behind the emulated programmer: its memories,
// signature, fuse and lock bytes, and the serial-programming instructions of
// its family. Flash and EEPROM writes combine with the old contents by AND,
// as programming does: a write without a preceding erase shows as corrupted
// data.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "programmer/link/device_table.h"

namespace qb::programmer::emu {

class EmulatedChip {
 public:
  explicit EmulatedChip(const DeviceInfo& device);

  const DeviceInfo& Device() const { return *device_; }
  // One four-byte serial-programming exchange: the bytes the chip shifts out
  // while the instruction's bytes go in. Decodes the instructions of the
  // ATmega family with the AC 53 programming enable.
  std::array<std::uint8_t, 4> Exchange(const std::array<std::uint8_t, 4>& in);
  // False when the block does not fit the memory.
  bool WriteFlash(std::uint32_t address, const std::uint8_t* data, std::uint32_t n);
  bool WriteEeprom(std::uint32_t address, const std::uint8_t* data, std::uint32_t n);
  std::uint8_t FlashByte(std::uint32_t address) const { return address < Flash.size() ? Flash[address] : 0xFF; }
  std::uint8_t EepromByte(std::uint32_t address) const { return address < Eeprom.size() ? Eeprom[address] : 0xFF; }
  void ChipErase();

  std::vector<std::uint8_t> Flash, Eeprom;
  std::array<std::uint8_t, 3> Signature;
  std::array<std::uint8_t, 3> Fuses;  // low, high, extended
  std::uint8_t Lock;
  bool ProgrammingEnabled = false;
  // The programming enable answers with its echo from this try on (1: the
  // first); 0: never.
  int EchoFromTry = 1;
  int EnableTries = 0;

 private:
  const DeviceInfo* device_;
};

}  // namespace qb::programmer::emu
