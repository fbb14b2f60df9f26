// The older devices on the emulated programmer (ATmega103 and the AT90S
// family): programming mode is entered again after a chip erase, and the
// lock and fuse bits travel in the second byte of AC xx 00 00. The
// AT90S8535, AT90S2343 and AT90S2323 answer 58 00 00 with one byte that
// holds the lock bits (7, 6) and the fuse bits (5, 0); AT90S8515, AT90S2313
// and AT90S1200 have no fuse bits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qb::programmer::emu {

class EmulatedChip;

enum class TLegacyChip : std::uint8_t {
  None,       // the instructions of the newer devices
  Mega103,    // AC fuse 00 00 (bit 6 clear), AC lock 00 00
  Combined,   // AC (BE | FSTRT/RCEN) 00 00; 58 00 00 gives lock and fuse bits
  Clock4433,  // AC (A0 | bits 4-0) 00 00
  NoFuses,    // only AC lock 00 00
};

TLegacyChip LegacyChipOf(std::string_view device);
// Gives a new chip of an older device its instruction set and the fuse
// byte it leaves the factory with.
void SetUpLegacyChip(EmulatedChip& chip);
// Runs an instruction that the older device decodes its own way; false
// for one that the common decoder handles.
bool LegacyExchange(EmulatedChip& chip, const std::array<std::uint8_t, 4>& in, std::array<std::uint8_t, 4>& out);

}  // namespace qb::programmer::emu
