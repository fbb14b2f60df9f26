// The older devices of the device table (ATmega3290 to AT90S1200): their
// rows, their editors and the steps in which they differ from the engine's
// own: one- and two-byte fuse words, one byte that holds the lock and the
// fuse bits, fuse and lock bits in the second byte of the instruction, an
// erase after which programming mode is entered again, and devices whose
// lock and fuse bits are not read at all.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "programmer/core/forms/editor_specs.h"

namespace qb::programmer {

struct TDeviceFormSpec;

// How the lock and fuse bits are read and verified.
enum class TLegacyRead : std::uint8_t {
  Standard,        // the engine's: the lock byte and the row's fuse bytes in one batch
  LockAndFuse,     // 58 00 00, 50 00 00 in one batch; the fuse byte alone
  SeparateMasked,  // 58 00 00, then 50 00 00; the fuse byte AND 3F
  Combined,        // 58 00 00 gives the lock bits (7, 6) and the fuse bits (5, 0)
  None,            // not read: the controls stay as they are
};

// How the fuse bits are written.
enum class TLegacyFuse : std::uint8_t {
  Bytes,       // AC A0 00 low [, AC A8 00 high [, AC A4 00 extended]]
  SecondByte,  // AC fuse 00 00
  Combined,    // AC ((fuse AND BF) OR BE) 00 00: bit 0 from the fuse
  Clock4433,   // AC ((fuse AND 1F) OR A0) 00 00: bits 4-0 from the fuse
  None,        // no fuse bits: no fuse step, nothing after the erase
};

// How the lock bits are written.
enum class TLegacyLock : std::uint8_t {
  E0,           // AC E0 00 lock
  SecondByte,   // AC lock 00 00
  SecondByteF9, // AC (lock OR F9) 00 00
};

struct TLegacyForm {
  TLegacyRead Read = TLegacyRead::Standard;
  // After the erase: programming mode entered again before the default
  // fuse instruction.
  bool Reentry = false;
  std::uint8_t EraseSettle = 0x14;  // 0E xx after a standard erase
  std::uint16_t EraseWait = 0;      // of the Chip Erase instruction
  std::uint16_t EraseFuseWait = 9;  // of the default fuse instruction(s)
  TLegacyFuse Fuse = TLegacyFuse::Bytes;
  std::uint16_t FuseWait = 9;
  TLegacyLock Lock = TLegacyLock::E0;
  std::uint16_t LockWait = 9;
  // The status of the combined read.
  const char* CombinedStatus = "Reading LOCK & FUSE bits";
  // avr-libc's names of the device's fuse bits sit where this form's fuse
  // word holds them (the bits the instruction carries and the ones the chip
  // keeps), though the word is written by an instruction of its own.
  bool NamedBits = false;
  // The bits of the fuse word the instruction carries to the chip where
  // they are not avr-libc's (0: every bit of the row's bytes): a FUSE value
  // is checked on these, by their meaning.
  std::uint32_t ComparedBits = 0;

  // The low byte of the one-byte fuse instructions (AC byte 00 00).
  std::uint8_t FuseInstructionByte(std::uint32_t fuses) const;
  // The lock value handed on from the lock-and-fuse byte of the chip.
  static std::uint32_t CombinedLock(std::uint8_t chip);
  static std::uint32_t CombinedFuse(std::uint8_t chip) { return chip & 0x21u; }
};

// The 28 rows, in the order of the device list's subsystem.
std::vector<TDeviceFormSpec> LegacyDeviceRows();
// Appends the editors of the 28 devices to the editor table.
void AppendLegacyEditorSpecs(std::vector<TEditorSpec>& table);

}  // namespace qb::programmer
