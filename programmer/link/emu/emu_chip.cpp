/*
 * Models a target chip that is programmed over its serial interface. Exchange decodes one
 * four-byte instruction at a time and first offers it to the older devices' decoder, while
 * WriteFlash and WriteEeprom take whole blocks. Both ways work on the same memories.
 * ProgrammingEnabled and NeedsReentry gate Exchange; block writers have to ask Accessible and
 * PageFits themselves.
 */
#include "programmer/link/emu/emu_chip.h"

#include <string_view>

namespace qb::programmer::emu {

EmulatedChip::EmulatedChip(const DeviceInfo& device)
    : Flash(device.FlashBytes, 0xFF),
      Eeprom(device.EepromBytes, 0xFF),
      Signature(device.Signature),
      Fuses(device.FuseDefaults),
      Lock(device.LockDefault),
      FuseBytes(device.FuseBytes >= 1 && device.FuseBytes <= 3 ? static_cast<int>(device.FuseBytes) : 3),
      ReenterAfterErase(device.FuseBytes == 1 && device.PageBytes == 0),
      device_(&device) {
  // Comes last because it overrides the fuse byte, FuseBytes and ReenterAfterErase set above for
  // an older device.
  SetUpLegacyChip(*this);
}

void EmulatedChip::Leave() {
  ProgrammingEnabled = false;
  // The count starts again, so EchoFromTry applies to each new entry into programming mode.
  EnableTries = 0;
}

bool EmulatedChip::PageFits(std::uint32_t pageBytes, std::uint32_t blockBytes) const {
  if (!CheckPageSize) return true;
  if (device_->PageBytes == 0) return pageBytes == 0 && blockBytes <= 128;
  return pageBytes == device_->PageBytes;
}

// Fuses keep their values; only the memories and the lock byte return to ones.
void EmulatedChip::ChipErase() {
  Flash.assign(Flash.size(), 0xFF);
  Eeprom.assign(Eeprom.size(), 0xFF);
  Lock = 0xFF;
}

bool EmulatedChip::WriteFlash(std::uint32_t address, const std::uint8_t* data, std::uint32_t n) {
  // Compared by subtraction, because address + n could wrap round in 32 bits and pass.
  if (address > Flash.size() || n > Flash.size() - address) return false;
  for (std::uint32_t i = 0; i < n; ++i) Flash[address + i] &= data[i];
  return true;
}

bool EmulatedChip::WriteEeprom(std::uint32_t address, const std::uint8_t* data, std::uint32_t n) {
  if (address > Eeprom.size() || n > Eeprom.size() - address) return false;
  for (std::uint32_t i = 0; i < n; ++i) Eeprom[address + i] &= data[i];
  return true;
}

std::array<std::uint8_t, 4> EmulatedChip::Exchange(const std::array<std::uint8_t, 4>& in) {
  // The chip shifts out the byte received before: the second byte out echoes
  // the first byte in, and so on; a read puts its result in the last byte.
  std::array<std::uint8_t, 4> out{0x00, in[0], in[1], in[2]};
  if (in[0] == 0xAC && in[1] == 0x53) {
    ++EnableTries;
    // With EchoFromTry 3 the first two tries get 00 in the third byte, and the third try gets the
    // echoed 53.
    ProgrammingEnabled = EchoFromTry > 0 && EnableTries >= EchoFromTry;
    if (ProgrammingEnabled) NeedsReentry = false;
    if (!ProgrammingEnabled) out[2] = 0x00;
    return out;
  }
  if (!ProgrammingEnabled || NeedsReentry) return {0xFF, 0xFF, 0xFF, 0xFF};
  // Must come before the common decoder, which would read AC and 58 in the newer devices' way.
  if (LegacyExchange(*this, in, out)) return out;
  // Flash is addressed in words: 20 01 00 reads the low byte at 0x200, 28 01 00 the high byte at
  // 0x201.
  const std::uint32_t word = static_cast<std::uint32_t>(in[1]) << 8 | in[2];
  const bool paged = !ReenterAfterErase;
  switch (in[0]) {
    case 0x30: out[3] = (in[2] & 3) < 3 ? Signature[in[2] & 3] : 0xFF; break;
    case 0x50: out[3] = in[1] == 0x08 ? (FuseBytes == 3 ? Fuses[2] : 0xFF) : Fuses[0]; break;
    case 0x58: out[3] = in[1] == 0x08 ? (FuseBytes >= 2 ? Fuses[1] : 0xFF) : Lock; break;
    case 0x20: out[3] = FlashByte(word * 2); break;
    case 0x28: out[3] = FlashByte(word * 2 + 1); break;
    case 0x40:
    case 0x48:
      // Without pages the byte goes straight into program memory; a paged
      // chip only loads its page buffer (not modelled).
      if (!paged && word * 2 + 1 < Flash.size()) Flash[word * 2 + (in[0] == 0x48 ? 1 : 0)] &= in[3];
      break;
    case 0xA0: out[3] = EepromByte(word); break;
    case 0xC0:
      if (word < Eeprom.size()) Eeprom[word] &= in[3];
      break;
    case 0xAC:
      switch (in[1]) {
        case 0x80:
          ChipErase();
          if (ReenterAfterErase) {
            NeedsReentry = true;
            Leave();
          }
          break;
        case 0xA0: Fuses[0] = in[3]; break;
        case 0xA8:
          if (FuseBytes >= 2) Fuses[1] = in[3];
          break;
        case 0xA4:
          if (FuseBytes == 3) Fuses[2] = in[3];
          break;
        // Bits 7 and 6 are forced to ones and the rest combined by AND, so a lock bit once cleared
        // returns only with a chip erase.
        case 0xE0: Lock &= static_cast<std::uint8_t>(in[3] | 0xC0); break;
        default:
          // The small devices' lock bits 1 and 2 in the second byte.
          if (FuseBytes == 1 && (in[1] & 0xF9) == 0xF9) Lock &= in[1];
          break;
      }
      break;
    default: break;
  }
  return out;
}

}  // namespace qb::programmer::emu
