// The steps of the older devices (ATmega3290 to AT90S1200) in which they
// differ from the newer ones: how their lock and fuse bits are read,
// compared and written, and how they are erased.
#include "programmer/core/forms/device_form.h"
#include "programmer/core/forms/device_legacy.h"

namespace qb::programmer {

bool TDeviceForm::LegacyLockFuse() const { return spec_.Legacy && spec_.Legacy->Read != TLegacyRead::Standard; }

// A failed batch leaves the controls as they are.
bool TDeviceForm::LegacyReadLockFuse() {
  const TLegacyForm& f = *spec_.Legacy;
  switch (f.Read) {
    case TLegacyRead::LockAndFuse:
      Status("Reading LOCK & FUSE bits");
      if (Batch({0x58, 0, 0, 0x50, 0, 0}, 2, 1, 3, 0)) {
        LockBitsToUI(Reply(0));
        FuseBitsToUI(Reply(1));
      }
      return false;
    case TLegacyRead::SeparateMasked:
      Status("Reading LOCK bits");
      if (Batch({0x58, 0, 0}, 1, 1, 3, 0)) LockBitsToUI(Reply(0));
      if (CheckAbort()) return true;
      Status("Reading FUSE bits");
      if (Batch({0x50, 0, 0}, 1, 1, 3, 0)) FuseBitsToUI(Reply(0) & 0x3Fu);
      return false;
    case TLegacyRead::Combined:
      Status(f.CombinedStatus);
      if (Batch({0x58, 0, 0}, 1, 1, 3, 0)) {
        LockBitsToUI(TLegacyForm::CombinedLock(Reply(0)));
        FuseBitsToUI(TLegacyForm::CombinedFuse(Reply(0)));
      }
      return false;
    case TLegacyRead::Standard:
    case TLegacyRead::None:
      return false;
  }
  return false;
}

bool TDeviceForm::LegacyVerifyLockFuse(bool& Aborted) {
  TProgrammerState& s = state_;
  const TLegacyForm& f = *spec_.Legacy;
  // The abort check after the lock step keeps the fuse counter, the one
  // after the fuse step clears all four.
  auto stopped = [&](bool fuseStep) {
    if (!CheckAbort()) return false;
    s.VerifyErrorsCODE = s.VerifyErrorsDATA = s.VerifyErrorsLOCK = 0;
    if (fuseStep) s.VerifyErrorsFUSE = 0;
    Aborted = true;
    return true;
  };
  switch (f.Read) {
    case TLegacyRead::LockAndFuse:
    case TLegacyRead::SeparateMasked: {
      const bool separate = f.Read == TLegacyRead::SeparateMasked;
      if (s.VerifyLOCK) {
        Status(separate ? "Reading LOCK bits" : "Verifying LOCK bits");
        Batch({0x58, 0, 0}, 1, 1, 3, 0);
        if (!LockBitsMatch(Reply(0))) s.VerifyErrorsLOCK = 1;
        if (stopped(false)) return true;
      }
      if (s.VerifyFUSE) {
        Status(separate ? "Reading FUSE bits" : "Verifying FUSE bits");
        Batch({0x50, 0, 0}, 1, 1, 3, 0);
        if (!FuseBitsMatch(separate ? Reply(0) & 0x3Fu : Reply(0))) s.VerifyErrorsFUSE = 1;
        if (stopped(true)) return true;
      }
      return false;
    }
    case TLegacyRead::Combined: {
      // One byte holds both: one read serves the two comparisons, and the
      // label keeps the status shown last.
      if (!s.VerifyLOCK && !s.VerifyFUSE) return false;
      Batch({0x58, 0, 0}, 1, 1, 3, 0);
      const std::uint8_t chip = Reply(0);
      if (s.VerifyLOCK) {
        if (!LockBitsMatch(TLegacyForm::CombinedLock(chip))) s.VerifyErrorsLOCK = 1;
        if (stopped(true)) return true;
      }
      if (s.VerifyFUSE) {
        if (!FuseBitsMatch(TLegacyForm::CombinedFuse(chip))) s.VerifyErrorsFUSE = 1;
        if (stopped(true)) return true;
      }
      return false;
    }
    case TLegacyRead::None:
      // Nothing is read; the selected steps keep their abort checks.
      if (s.VerifyLOCK && stopped(false)) return true;
      if (s.VerifyFUSE && stopped(true)) return true;
      return false;
    case TLegacyRead::Standard:
      return false;
  }
  return false;
}

// The standard erase with the row's settle command and waits, or the erase
// after which the chip is entered again before its default fuse
// instruction.
bool TDeviceForm::LegacyErase() {
  const TLegacyForm& f = *spec_.Legacy;
  if (!Batch({0xAC, 0x80, 0x00, 0x00}, 1, 0, 4, f.EraseWait)) return false;
  if (!f.Reentry) {
    Command({0x0E, f.EraseSettle});
    return Batch(FuseByteWrites(spec_.DefaultFuse, spec_.FuseBytes), static_cast<std::uint16_t>(spec_.FuseBytes), 0,
                 4, f.EraseFuseWait);
  }
  Command({0x0E, 0x32});
  Command({0x06, 0x00});
  if (!EnterProgrammingMode()) return false;
  if (f.Fuse == TLegacyFuse::None) return true;
  return Batch({0xAC, f.FuseInstructionByte(spec_.DefaultFuse), 0x00, 0x00}, 1, 0, 4, f.EraseFuseWait);
}

bool TDeviceForm::LegacyWriteFuse(std::uint32_t fuses) {
  const TLegacyForm& f = *spec_.Legacy;
  switch (f.Fuse) {
    case TLegacyFuse::Bytes:
      return Batch(FuseByteWrites(fuses, spec_.FuseBytes), static_cast<std::uint16_t>(spec_.FuseBytes), 0, 4,
                   f.FuseWait);
    case TLegacyFuse::None:
      return true;
    case TLegacyFuse::SecondByte:
    case TLegacyFuse::Combined:
    case TLegacyFuse::Clock4433:
      break;
  }
  return Batch({0xAC, f.FuseInstructionByte(fuses), 0x00, 0x00}, 1, 0, 4, f.FuseWait);
}

bool TDeviceForm::LegacyWriteLock(std::uint32_t lock) {
  const TLegacyForm& f = *spec_.Legacy;
  const auto low = static_cast<std::uint8_t>(lock);
  switch (f.Lock) {
    case TLegacyLock::E0:
      return Batch({0xAC, 0xE0, 0x00, low}, 1, 0, 4, f.LockWait);
    case TLegacyLock::SecondByte:
      return Batch({0xAC, low, 0x00, 0x00}, 1, 0, 4, f.LockWait);
    case TLegacyLock::SecondByteF9:
      return Batch({0xAC, static_cast<std::uint8_t>(low | 0xF9), 0x00, 0x00}, 1, 0, 4, f.LockWait);
  }
  return false;
}

}  // namespace qb::programmer
