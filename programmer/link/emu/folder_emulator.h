// The emulated programmer as the attached programmer of the program, kept in
// a folder (QB_PROGRAMMER_EMULATOR=<folder>):
//
//   chip.ini    [Chip]       Device=ATmega328P, LowFuse=0x62, HighFuse=0xD9,
//                            ExtendedFuse=0xFF, Lock=0xFF, Signature=1E 95 0F
//               [Programmer] Attached=1, Firmware=0x02070A01
//               [Faults]     NoEcho=1 (the chip never answers the programming
//                            enable), UnplugAfterRecords=<n>,
//                            FlashWriteFault=<address> (after a session that
//                            wrote the flash, bit 0 of that byte is flipped)
//   flash.bin   the chip's flash (missing: erased)
//   eeprom.bin  the chip's EEPROM (missing: erased)
//
// The memories are loaded when the folder is opened and saved, with the fuse
// and lock bytes in chip.ini, after every session (each close of the
// programmer) and when the emulator goes.
#pragma once

#include <memory>
#include <string>

#include "programmer/link/emu/emulator.h"

namespace qb::programmer::emu {

class TFolderEmulator final : public UsbTransport {
 public:
  // Null, with `error` set, when chip.ini cannot be read or names no known
  // device.
  static std::unique_ptr<TFolderEmulator> Open(const std::string& folder, LinkClock& clock, std::string& error);
  ~TFolderEmulator() override;

  // The attached programmer (null when chip.ini says none is attached).
  EmulatedProgrammer* Programmer() { return programmer_; }
  // Writes flash.bin, eeprom.bin and the chip's bytes, each beside its
  // place and renamed into it; false on failure (the old files stay whole,
  // no temporary is left).
  bool Save();

  bool EnumerateInterfaces(std::vector<std::string>& paths) override { return bus_.EnumerateInterfaces(paths); }
  Handle Open(const std::string& path, Access access) override;
  // The close of the session's last handle saves the folder; false when
  // that fails (LastError then names the write fault, ErrorText the file).
  bool Close(Handle handle) override;
  bool Ioctl(Handle handle, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength, std::uint8_t* out,
             std::uint32_t outLength, std::uint32_t& returned) override {
    return bus_.Ioctl(handle, code, in, inLength, out, outLength, returned);
  }
  bool Write(Handle pipe, const std::uint8_t* data, std::uint32_t length, std::uint32_t& written) override {
    return bus_.Write(pipe, data, length, written);
  }
  bool Read(Handle pipe, std::uint8_t* buffer, std::uint32_t length, std::uint32_t& read) override {
    return bus_.Read(pipe, buffer, length, read);
  }
  std::uint32_t LastError() const override { return saveFailed_.empty() ? bus_.LastError() : kErrorWriteFault; }
  std::string ErrorText(std::uint32_t code) const override;
  void Poll() override { bus_.Poll(); }

 private:
  static constexpr std::uint32_t kErrorWriteFault = 29;

  TFolderEmulator(std::string folder, LinkClock& clock);
  bool EndSession();

  std::string folder_;
  EmulatedUsbBus bus_;
  EmulatedProgrammer* programmer_ = nullptr;
  std::vector<std::uint8_t> sessionFlash_;
  long flashFault_ = -1;
  int openHandles_ = 0;
  // The file the last session's save could not write (empty: saved).
  std::string saveFailed_;
};

}  // namespace qb::programmer::emu
