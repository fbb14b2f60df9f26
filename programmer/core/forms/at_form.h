// The device form base and the program-wide state it shares with the main
// window. The main window knows the device forms only through TATForm: the
// four device operations, the lock and fuse conversions, the buffer fills
// and the size queries.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "programmer/core/buffers/buffers.h"
#include "programmer/core/forms/mcu_settings.h"
#include "programmer/link/link.h"

namespace qb::programmer {

// What the main window owns and the device forms use: the link (with the
// abort and driver-error flags, log mode and the write waits), the buffers,
// the option flags of the running operation, the verify counters, the
// settings file and the main window's status bar and progress bar.
class TProgrammerState {
 public:
  TProgrammerState(ProgrammerLink& link, TMcuSettings& settings);
  TProgrammerState(const TProgrammerState&) = delete;
  TProgrammerState& operator=(const TProgrammerState&) = delete;

  ProgrammerLink& Link;
  TMcuSettings& Settings;
  TMemoryBuffers Buffers;

  bool WriteCODE = true, WriteDATA = true, WriteLOCK = true, WriteFUSE = true;
  bool VerifyCODE = true, VerifyDATA = true, VerifyLOCK = true, VerifyFUSE = true;
  bool PreserveDATA = false;
  std::int32_t VerifyErrorsCODE = 0, VerifyErrorsDATA = 0, VerifyErrorsLOCK = 0, VerifyErrorsFUSE = 0;
  // The next connection restores the form's stored settings first.
  bool ReloadStorageFlag = false;
  // For the job log of a write: the job put its -LOCK or -FUSE value into
  // the device form, and the form's stored settings were restored for the
  // job (a job clears all three at its start).
  bool JobLockGiven = false, JobFuseGiven = false, StoredSettingsRestored = false;
  // Per device: its form has filled the buffers since it was last closed.
  std::map<std::string, bool> DeviceShown;

  // The main status bar's three panels, the progress label and bar, and
  // the text of the device list's selected entry.
  std::string StatusPanel[3];
  bool ProgressVisible = true;
  std::string DeviceListText;
  void SetStatusPanel(int panel, std::string text);
  void SetProgressVisible(bool visible);
  // Told when a panel or the progress bar's visibility changes.
  std::function<void()> OnStatusChanged;

  // " HW:  <name>   v02.07.10.01": the programmer's hardware and firmware.
  std::string HardwareVersionText() const;
  // Shows or logs a message through the link.
  int MsgBoxOrLog(const std::string& text, const std::string& caption, unsigned flags) {
    return Link.MsgBoxOrLog(text, caption, flags);
  }
};

class TATForm {
 public:
  virtual ~TATForm() = default;

  // The form's own life cycle (the window library's part of a form).
  virtual void Show() = 0;
  // Closing saves the stored settings and ends the form's shown mark.
  virtual void Close() = 0;
  virtual const std::string& DeviceName() const = 0;

  virtual void ReadDevice() = 0;
  virtual void VerifyDevice(int unused, bool& Aborted) = 0;
  virtual bool ProgramDevice() = 0;
  virtual void EraseDevice() = 0;
  virtual void RecoverFromError() = 0;
  virtual std::uint32_t LockBitsFromUI() = 0;
  virtual std::uint32_t FuseBitsFromUI() = 0;
  virtual void LockBitsToUI(std::uint32_t lock) = 0;
  virtual void FuseBitsToUI(std::uint32_t fuses) = 0;
  // The stored settings restored now, when the next connection would
  // restore them (ReloadStorageFlag, which is then cleared): what is put
  // into the controls afterwards is what the next operation writes.
  virtual void RestorePendingStorage() = 0;
  // FuseBitsToUI for a word that must be programmed as it is given (the
  // job's FUSE value): false, with `problem` naming the fuse bits the
  // controls cannot hold as given, when FuseBitsFromUI would then build
  // another word.
  virtual bool FuseBitsToUIExactly(std::uint32_t fuses, std::string& problem) = 0;
  // The number of fuse bytes a FUSE value gives the device (0: it has no
  // fuse bits that can be programmed).
  virtual int FuseBytes() const = 0;
  // The bits of the fuse word that hold the fuse of that name (avr-libc's
  // name, "SPIEN", "RSTDISBL", "DWEN"); 0 when the device has none.
  virtual std::uint32_t FuseBitsNamed(std::string_view fuse) const = 0;
  // "RSTDISBL (high byte, bit 7)", for each bit of the mask.
  virtual std::string FuseBitNames(std::uint32_t mask) const = 0;
  virtual bool LockBitsMatch(std::uint32_t lock) = 0;
  virtual bool FuseBitsMatch(std::uint32_t fuses) = 0;
  virtual void BufferEraseCODE() = 0;
  virtual void BufferEraseDATA() = 0;
  virtual void BufferRandomCODE() = 0;
  virtual void BufferRandomDATA() = 0;
  virtual std::uint32_t CODESize() const = 0;
  virtual std::uint8_t* CODEBuffer() = 0;
  virtual std::uint32_t DATASize() const = 0;
  virtual std::uint8_t* DATABuffer() = 0;
};

}  // namespace qb::programmer
