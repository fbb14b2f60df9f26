// The device table of the device forms: one row per device with its
// memories, write waits, signature, default fuses, SPI timing factor, mode
// bytes and the strategies of the steps where devices differ (how the chip
// enters programming mode, how it is erased, how many fuse bytes it has,
// how its lock byte is written, where its messages go and how stored list
// positions are converted); its lock, fuse and clock editors come from the
// editor table. One engine (TDeviceForm) serves every row. Devices without
// a row are not offered.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/core/forms/editor_specs.h"

namespace qb::programmer {

// Where the connection's messages go: always a message box, or a message
// box that a job in log mode writes to its log instead.
enum class TMessageRoute { Box, BoxOrLog };

// How the chip is put into programming mode. A: Programming Enable up to 32
// times with the reset command 06 00 between tries; B: the same with 05 00;
// C: as A, and on newer firmware a rising step command 0C after the ninth
// unanswered try and once more after the loop.
enum class TEnableVariant { A, B, C };

// How the chip is erased: the standard erase followed by the default fuse
// bytes, or the form of the small devices that leave programming mode at
// the erase and are entered again before their fuse byte is written.
enum class TEraseForm { Standard, Reentry };

// How the lock byte is written: AC E0 00 lock (wait 9), or the small
// devices' AC (lock OR F9) 00 00 (wait 16), the lock bits in the second
// byte.
enum class TLockStep { Standard, LockInSecondByte };

// One conversion of a clock-source or boot-size position restored from the
// settings file (the IDE counts its lists in its own order).
struct TPositionStep {
  enum Kind {
    CkselAbove,     // a CKSEL position above A gains B
    CkselEquals,    // a CKSEL position equal to A becomes B
    BootszReversed, // a boot-size position p becomes 3 - p
    StartupRefresh  // the start-up texts follow the clock source now chosen
  };
  Kind What = CkselAbove;
  int A = 0, B = 0;
};

// The position `p` of the named list after the steps, each taken on the
// position the step before left. -1 (no selection) matches no CKSEL step.
int ConvertStoredPosition(std::span<const TPositionStep> steps, bool bootsz, int p);

struct TLegacyForm;

struct TDeviceFormSpec {
  std::string Name;  // as in the signature table: "ATmega328P"
  std::uint32_t CodeSize = 0;
  std::uint16_t PageWords = 0;  // 0: program memory written without pages
  std::uint32_t DataSize = 0;
  std::uint16_t CodeWriteWait = 0, DataWriteWait = 0;
  std::array<std::uint8_t, 3> Signature{};
  std::uint32_t DefaultFuse = 0;
  std::uint32_t SpiFactor = 0;
  std::uint8_t ModeByteOld = 4;  // firmware 2.7.10.0 and lower
  std::uint8_t ModeByteNew = 3;  // above
  TMessageRoute Route = TMessageRoute::BoxOrLog;
  std::vector<TPositionStep> PositionSteps;
  TEnableVariant Enable = TEnableVariant::A;
  TEraseForm Erase = TEraseForm::Standard;
  // Fuse bytes read, verified, written and restored by the erase: 3 (low,
  // high, extended), 2 (low, high) or 1 (the fuse byte alone). The one count
  // of them: the editors follow it.
  int FuseBytes = 3;
  TLockStep Lock = TLockStep::Standard;
  // The device's own forms had no lock step; this engine writes the lock
  // byte of every device when the lock bits are selected.
  bool LockStepAdded = false;
  // "Programming FUSE bits" and "Programming LOCK bits" in place of the
  // short "Prog. FUSE bits" and "Prog. LOCK bits".
  bool LongWriteTexts = false;
  // A theme change creates the form anew.
  bool RecreatedAfterTheme = false;
  // "Component.Property" of the control states kept in the settings file,
  // in restore order (the SUT item list ahead of its selection).
  std::vector<std::string> StoredProps;
  // The lock, fuse and clock editors of the form (the editor table's row
  // of the same device; an empty one when the device has none).
  const TEditorSpec* Editor = nullptr;
  // The lock, fuse and erase steps of the older devices (ATmega3290 to
  // AT90S1200); nullptr: the steps above.
  const TLegacyForm* Legacy = nullptr;
  // One more programmer record with one reply byte, queued right after the
  // SPI timing record of the connection (none when empty).
  std::vector<std::uint8_t> ConnectExtraRecord;
  // The disconnection resets the chip (06 01) before the programmer is
  // closed.
  bool ResetAtDisconnect = false;

  // Fuse and lock write waits.
  std::uint16_t FuseWait() const { return FuseBytes == 1 ? 16 : 9; }
  std::uint16_t LockWait() const { return Lock == TLockStep::Standard ? 9 : 16; }
  std::uint16_t PageBytes() const { return static_cast<std::uint16_t>(2 * PageWords); }
};

// Every row, in device-list order.
std::span<const TDeviceFormSpec> DeviceFormSpecs();
// The row of that device (exact name), or nullptr.
const TDeviceFormSpec* FindDeviceFormSpec(std::string_view name);

}  // namespace qb::programmer
