// The emulated programmer: a bus of programmers, each with an emulated chip,
// speaking the programmer's records over the transport interface. Every
// record and bulk block it receives is logged; faults can be injected.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "programmer/link/emu/emu_chip.h"
#include "programmer/link/link.h"
#include "programmer/link/seams.h"
#include "programmer/link/transport.h"

namespace qb::programmer::emu {

// Faults an emulated programmer can be told to show.
struct EmuFaults {
  int FailStatuses = 0;        // the next k batch and block commands answer a non-zero status
  int CorruptBlocks = 0;       // the next k bulk-out blocks arrive damaged (their sum differs)
  int FailWrites = 0;          // the next k bulk-out writes fail
  std::uint32_t WriteError = 31;
  std::uint32_t FailIoctl = 0;     // this control code (0: any) fails ...
  int FailIoctlAt = 0;             // ... at its n-th use from now (0: never)
  std::uint32_t FailIoctlError = 31;  // with this error code (0 allowed)
  bool WithholdReply = false;  // reply reads return nothing
  double BulkDelay = 0;        // bulk-in data come this many seconds after the record
  int UnplugAfterRecords = 0;  // unplugged right after the n-th record (0: never)
  int FailOpenStep = 0;        // 1: the device, 2: the bulk-out pipe, 3: the bulk-in pipe cannot be opened
  int EscapeAfterBlock = 0;    // OnEscape runs after the n-th flash or EEPROM block command
  std::function<void()> OnEscape;
  // Runs before each batch run command with the instruction block it takes
  // (a fault can be set for that batch).
  std::function<void(const std::vector<std::uint8_t>& block)> OnBatch;
};

struct EmuEvent {
  enum Kind { Record, SysRecord, ReplyRead, SysReplyRead, BulkOut, BulkIn };
  Kind What;
  std::vector<std::uint8_t> Bytes;
};

class EmulatedProgrammer {
 public:
  EmulatedProgrammer(std::string path, const DeviceInfo& device);

  std::string Path;
  std::string Product = "USBQ7F Firmware v1.20";
  std::string Serial;
  std::uint32_t DriverVersion = 0x01020003;
  std::array<std::uint16_t, 8> Stamp{2026, 1, 1, 12, 0, 0, 0, 0};
  // Bytes per block of the information block's pieces (512 for firmware
  // 1.10 programmers, 256 from 1.20 on).
  std::uint32_t BlockSize = 256;
  bool InfoPresent = true;
  std::string InfoIdentity = kProgrammerId;
  std::uint32_t InfoVersion = 0x00010002;
  std::string HardwareName = kProgrammerId;
  std::uint32_t Firmware = 0x02070A01;
  std::uint8_t BrownOut = 0;
  bool Attached = true;
  EmulatedChip Chip;
  EmuFaults Faults;
  std::vector<EmuEvent> Log;
  // The extended address byte last given (0B). Flash commands carry the
  // whole 24-bit address, which is the one the emulated firmware uses.
  std::uint8_t ExtendedAddress = 0;
  std::uint32_t TransferSize = 32;
  // The step values (0C) received, in order.
  std::vector<std::uint16_t> StepValues;

  std::vector<std::uint8_t> InfoBlock() const;
  // The records of the programming queue received so far.
  std::vector<std::vector<std::uint8_t>> Records() const;
  std::vector<std::vector<std::uint8_t>> BulkBlocks() const;

 private:
  friend class EmulatedUsbBus;
  void Command(const std::uint8_t* bytes, std::uint32_t n, bool system, double now);
  void RunProgramming(const std::uint8_t* c, std::size_t n);
  bool BlockSumIs(std::uint16_t sum);
  std::uint8_t Status(bool ok);
  void CountBlock();
  std::uint8_t WriteBlock(const std::uint8_t* sum, std::uint32_t count, const std::function<bool(std::uint32_t)>& write);

  std::vector<std::uint8_t> lastBlock_;
  std::deque<std::uint8_t> reply_, bulk_;
  double bulkReadyAt_ = 0;
  std::uint16_t instrBytes_ = 4, replyBytes_ = 1;
  int records_ = 0, blocks_ = 0;
};

class EmulatedUsbBus final : public UsbTransport {
 public:
  explicit EmulatedUsbBus(LinkClock& clock) : clock_(clock) {}
  // Attaches a programmer with a chip of that device; the arrival is
  // noticed at the next Poll.
  EmulatedProgrammer& Attach(const DeviceInfo& device, std::string path = {});
  void Unplug(EmulatedProgrammer& programmer);
  EmulatedProgrammer& Programmer(std::size_t i) { return *programmers_.at(i); }
  std::size_t Count() const { return programmers_.size(); }

  bool EnumerateInterfaces(std::vector<std::string>& paths) override;
  Handle Open(const std::string& path, Access access) override;
  bool Close(Handle handle) override;
  bool Ioctl(Handle handle, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength, std::uint8_t* out,
             std::uint32_t outLength, std::uint32_t& returned) override;
  bool Write(Handle pipe, const std::uint8_t* data, std::uint32_t length, std::uint32_t& written) override;
  bool Read(Handle pipe, std::uint8_t* buffer, std::uint32_t length, std::uint32_t& read) override;
  std::uint32_t LastError() const override { return lastError_; }
  std::string ErrorText(std::uint32_t code) const override;
  void Poll() override;
  int OpenHandles() const { return static_cast<int>(handles_.size()); }

 private:
  struct Opened {
    EmulatedProgrammer* Programmer;
    int Kind;  // 0 device, 1 bulk-out pipe, 2 bulk-in pipe
  };
  EmulatedProgrammer* Target(Handle handle, int kind);
  bool Fail(std::uint32_t code) {
    lastError_ = code;
    return false;
  }

  LinkClock& clock_;
  std::vector<std::unique_ptr<EmulatedProgrammer>> programmers_;
  std::map<Handle, Opened> handles_;
  Handle next_ = 0x100;
  std::uint32_t lastError_ = 0;
  bool changed_ = false;
};

}  // namespace qb::programmer::emu
