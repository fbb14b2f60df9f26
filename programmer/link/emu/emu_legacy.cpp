#include "programmer/link/emu/emu_legacy.h"

#include "programmer/link/emu/emu_chip.h"

namespace qb::programmer::emu {

TLegacyChip LegacyChipOf(std::string_view device) {
  if (device == "ATmega103") return TLegacyChip::Mega103;
  if (device == "AT90S8535" || device == "AT90S2343" || device == "AT90S2323") return TLegacyChip::Combined;
  if (device == "AT90S4433") return TLegacyChip::Clock4433;
  if (device == "AT90S8515" || device == "AT90S2313" || device == "AT90S1200") return TLegacyChip::NoFuses;
  return TLegacyChip::None;
}

void SetUpLegacyChip(EmulatedChip& chip) {
  chip.Legacy = LegacyChipOf(chip.Device().Name ? chip.Device().Name : "");
  switch (chip.Legacy) {
    case TLegacyChip::None: return;
    case TLegacyChip::Mega103: chip.Fuses[0] = 0xDF; break;    // SPI enabled
    case TLegacyChip::Combined: chip.Fuses[0] = 0xDF; break;   // SPI enabled, FSTRT/RCEN not
    case TLegacyChip::Clock4433: chip.Fuses[0] = 0xDA; break;  // SPI enabled, crystal
    case TLegacyChip::NoFuses: chip.Fuses[0] = 0xFF; break;
  }
  chip.FuseBytes = 1;
  chip.ReenterAfterErase = true;
}

bool LegacyExchange(EmulatedChip& chip, const std::array<std::uint8_t, 4>& in, std::array<std::uint8_t, 4>& out) {
  if (chip.Legacy == TLegacyChip::None) return false;
  if (in[0] == 0x58 && in[1] == 0x00 && chip.Legacy == TLegacyChip::Combined) {
    // Lock bit 1 in bit 7, lock bit 2 in bit 6, SPIEN in bit 5 and
    // FSTRT/RCEN in bit 0; the others read as ones.
    out[3] = static_cast<std::uint8_t>(((chip.Lock & 0x02) << 6) | ((chip.Lock & 0x04) << 4) |
                                       (chip.Fuses[0] & 0x21) | 0x1E);
    return true;
  }
  if (in[0] != 0xAC || in[1] == 0x53 || in[1] == 0x80) return false;
  // The lock instructions carry ones in bits 7-3 and 0 of their second
  // byte; the fuse instructions have bit 6 clear.
  const std::uint8_t b = in[1];
  if ((b & 0xF9) == 0xF9) {
    chip.Lock &= b;
    return true;
  }
  if ((b & 0x40) != 0) return true;  // nothing this chip knows
  switch (chip.Legacy) {
    case TLegacyChip::Mega103:  // EESAVE and SUT1-0; SPIEN cannot be changed serially
      chip.Fuses[0] = static_cast<std::uint8_t>((chip.Fuses[0] & ~0x0B) | (b & 0x0B));
      break;
    case TLegacyChip::Combined:  // SPIEN cannot be changed serially
      chip.Fuses[0] = static_cast<std::uint8_t>((chip.Fuses[0] & ~0x01) | (b & 0x01));
      break;
    case TLegacyChip::Clock4433:
      chip.Fuses[0] = static_cast<std::uint8_t>((chip.Fuses[0] & 0xE0) | (b & 0x1F));
      break;
    case TLegacyChip::NoFuses:
    case TLegacyChip::None: break;
  }
  return true;
}

}  // namespace qb::programmer::emu
