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
#include "programmer/link/emu/emu_legacy.h"

namespace qb::programmer::emu {

class EmulatedChip {
 public:
  explicit EmulatedChip(const DeviceInfo& device);

  const DeviceInfo& Device() const { return *device_; }
  // One four-byte serial-programming exchange: the bytes the chip shifts out
  // while the instruction's bytes go in. Decodes the instructions of the
  // ATtiny and ATmega families with the AC 53 programming enable: three,
  // two or one fuse bytes, and for the small devices without pages the
  // byte-wise program memory writes (40, 48) and the lock bits in the
  // second byte of AC (lock OR F9) 00 00.
  std::array<std::uint8_t, 4> Exchange(const std::array<std::uint8_t, 4>& in);
  // False when the block does not fit the memory.
  bool WriteFlash(std::uint32_t address, const std::uint8_t* data, std::uint32_t n);
  bool WriteEeprom(std::uint32_t address, const std::uint8_t* data, std::uint32_t n);
  std::uint8_t FlashByte(std::uint32_t address) const { return address < Flash.size() ? Flash[address] : 0xFF; }
  std::uint8_t EepromByte(std::uint32_t address) const { return address < Eeprom.size() ? Eeprom[address] : 0xFF; }
  void ChipErase();
  // Leaves programming mode (the programmer's leave command).
  void Leave();
  // Whether a flash or EEPROM transfer of the programmer reaches the chip:
  // not while a small device waits to be entered again after its erase.
  bool Accessible() const { return !NeedsReentry; }
  // Whether the programmer's page size fits the chip: the page in bytes of
  // a paged chip, 0 (and blocks of at most 128 bytes) for one without pages.
  bool PageFits(std::uint32_t pageBytes, std::uint32_t blockBytes) const;

  std::vector<std::uint8_t> Flash, Eeprom;
  std::array<std::uint8_t, 3> Signature;
  std::array<std::uint8_t, 3> Fuses;  // low, high, extended
  std::uint8_t Lock;
  bool ProgrammingEnabled = false;
  // The programming enable answers with its echo from this try on (1: the
  // first); 0: never.
  int EchoFromTry = 1;
  int EnableTries = 0;
  // Fuse bytes of the chip: 3 (low, high, extended), 2 or 1.
  int FuseBytes = 3;
  // Small devices without pages leave programming mode at a chip erase;
  // until the programming enable is answered again nothing reaches them.
  bool ReenterAfterErase = false;
  bool NeedsReentry = false;
  // The programmer's page size is checked against the chip's (a write with
  // the wrong page size is refused).
  bool CheckPageSize = false;
  // The instruction set of an older device (ATmega103, AT90S).
  TLegacyChip Legacy = TLegacyChip::None;

 private:
  const DeviceInfo* device_;
};

}  // namespace qb::programmer::emu
