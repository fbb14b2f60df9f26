/*
 * Stands in for the USB driver and the programmer behind it, so that the link code can run without
 * hardware. EmulatedUsbBus maps handles to programmers. A block written to the out pipe is kept as
 * lastBlock_, a command sent by Ioctl then works on that block, and its results wait in reply_ for
 * a reply request or in bulk_ for the in pipe. The block must therefore be written before its
 * command, and the results read before the next one. Faults lets a caller make chosen steps fail,
 * and Log keeps the traffic in order.
 */
#include "programmer/link/emu/emulator.h"

#include <algorithm>

namespace qb::programmer::emu {

namespace {

constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInvalidFunction = 1;
constexpr std::uint32_t kErrorNotConnected = 1167;

// Little-endian value of n bytes, at most four: 34 12 gives 0x1234.
std::uint32_t Le(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

EmulatedProgrammer::EmulatedProgrammer(std::string path, const DeviceInfo& device)
    : Path(std::move(path)), Chip(device) {}

// Builds what ParseInfoBlock reads: four version bytes, then records of code, length and data. The
// 0xFF filling after the last record serves as the end mark.
std::vector<std::uint8_t> EmulatedProgrammer::InfoBlock() const {
  std::vector<std::uint8_t> b(1024, 0xFF);
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(InfoVersion >> (8 * i));
  std::size_t at = 4;
  // The length has to fit one byte, so a longer identity is cut at 255.
  const std::size_t n = std::min<std::size_t>(InfoIdentity.size(), 255);
  b[at++] = 5;
  b[at++] = static_cast<std::uint8_t>(n);
  std::copy_n(InfoIdentity.begin(), n, b.begin() + static_cast<std::ptrdiff_t>(at));
  at += n;
  b[at++] = 2;  // the firmware version as a number
  b[at++] = 4;
  for (int i = 0; i < 4; ++i) b[at++] = static_cast<std::uint8_t>(Firmware >> (8 * i));
  return b;
}

// Programming commands only; system commands are logged as SysRecord and left out.
std::vector<std::vector<std::uint8_t>> EmulatedProgrammer::Records() const {
  std::vector<std::vector<std::uint8_t>> r;
  for (const EmuEvent& e : Log)
    if (e.What == EmuEvent::Record) r.push_back(e.Bytes);
  return r;
}

std::vector<std::vector<std::uint8_t>> EmulatedProgrammer::BulkBlocks() const {
  std::vector<std::vector<std::uint8_t>> r;
  for (const EmuEvent& e : Log)
    if (e.What == EmuEvent::BulkOut) r.push_back(e.Bytes);
  return r;
}

// The sum is taken modulo 65536: 512 bytes of 0xFF add up to 0x1FE00 and compare as 0xFE00.
// Without a block no sum matches, not even zero.
bool EmulatedProgrammer::BlockSumIs(std::uint16_t sum) {
  if (lastBlock_.empty()) return false;
  std::uint32_t s = 0;
  for (std::uint8_t b : lastBlock_) s += b;
  return static_cast<std::uint16_t>(s) == sum;
}

// Status 1 is an injected failure and goes before the real result; 2 means the check failed. Each
// injected failure is used up by one call.
std::uint8_t EmulatedProgrammer::Status(bool ok) {
  if (Faults.FailStatuses > 0) {
    --Faults.FailStatuses;
    return 1;
  }
  return ok ? 0 : 2;
}

std::uint8_t EmulatedProgrammer::WriteBlock(const std::uint8_t* sum, std::uint32_t count,
                                            const std::function<bool(std::uint32_t)>& write) {
  // The block's sum must match the command's; a block that does not fit the
  // memory is refused.
  std::uint8_t status = Status(BlockSumIs(static_cast<std::uint16_t>(Le(sum, 2))) && count <= lastBlock_.size());
  // The chip is touched only after a good sum and a count within the block, since write reads that
  // many bytes from lastBlock_. Status 3 means the chip refused.
  if (status == 0 && !write(count)) status = 3;
  return status;
}

void EmulatedProgrammer::CountBlock() {
  ++blocks_;
  // Equality makes this fire once, and it runs before the block that reached the count is carried
  // out.
  if (Faults.EscapeAfterBlock > 0 && blocks_ == Faults.EscapeAfterBlock && Faults.OnEscape) Faults.OnEscape();
}

// Each command discards what the last one left unread in reply_ and bulk_, and sets the time from
// which bulk data may be read.
void EmulatedProgrammer::Command(const std::uint8_t* bytes, std::uint32_t n, bool system, double now) {
  Log.push_back({system ? EmuEvent::SysRecord : EmuEvent::Record, std::vector<std::uint8_t>(bytes, bytes + n)});
  reply_.clear();
  bulk_.clear();
  bulkReadyAt_ = now + Faults.BulkDelay;
  if (system) {
    // A system record may hold several requests: 6 answers with one presence byte, 5 and a number
    // put that part of the info block into bulk_.
    for (std::uint32_t i = 0; i < n;) {
      if (bytes[i] == 6) {
        reply_.push_back(InfoPresent ? 1 : 0);
        i += 1;
      } else if (bytes[i] == 5 && i + 1 < n) {
        const std::vector<std::uint8_t> info = InfoBlock();
        // Both ends are limited to the 1024 bytes: with a BlockSize of 256, part 3 is the last
        // quarter and part 4 is empty.
        const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(bytes[i + 1]) * BlockSize, info.size());
        const std::size_t to = std::min<std::size_t>(from + BlockSize, info.size());
        bulk_.insert(bulk_.end(), info.begin() + static_cast<std::ptrdiff_t>(from),
                     info.begin() + static_cast<std::ptrdiff_t>(to));
        i += 2;
      } else {
        break;
      }
    }
  } else {
    RunProgramming(bytes, n);
  }
  ++records_;
  // The command has already run when the programmer drops off, so it is the reading of its reply
  // that fails.
  if (Faults.UnplugAfterRecords > 0 && records_ == Faults.UnplugAfterRecords) Attached = false;
}

// Runs the commands packed one after another in a record. kLength counts the code byte too, and 0
// marks an unknown code. An unknown or cut-off command ends the run, but those before it have
// taken effect.
void EmulatedProgrammer::RunProgramming(const std::uint8_t* c, std::size_t n) {
  static constexpr std::uint8_t kLength[17] = {0, 2, 7, 4, 2, 2, 2, 12, 6, 8, 5, 2, 3, 1, 2, 1, 2};
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t code = c[i];
    const std::size_t len = code < 17 ? kLength[code] : 0;
    if (len == 0 || i + len > n) break;  // nothing the firmware knows
    const std::uint8_t* a = c + i + 1;
    switch (code) {
      case 1:
        reply_.push_back(a[0] == 4 ? BrownOut : 0);
        if (a[0] == 2) Chip.Leave();
        break;
      case 2:
        // Both sizes persist until the next command 2, so a later record with command 3 can rely
        // on them.
        instrBytes_ = static_cast<std::uint16_t>(Le(a, 2));
        replyBytes_ = static_cast<std::uint16_t>(Le(a + 2, 2));
        break;
      case 3: {
        const std::uint32_t count = a[0];
        if (Faults.OnBatch) Faults.OnBatch(lastBlock_);
        const bool ok = BlockSumIs(static_cast<std::uint16_t>(Le(a + 1, 2)));
        const std::uint8_t status = Status(ok);
        reply_.push_back(status);
        // Every instruction goes out as a four-byte frame, padded with zero
        // bytes; its answer bytes are the last ones of the frame.
        const std::uint32_t ib = std::clamp<std::uint32_t>(instrBytes_, 1, 4);
        // With one reply byte only out[3] is returned, where Exchange puts the result of a read.
        const std::uint32_t rb = std::min<std::uint32_t>(replyBytes_, 4);
        // A failed status still yields count times rb bytes of 0xFF, so the reader gets the length
        // it expects.
        for (std::uint32_t k = 0; k < count; ++k) {
          std::array<std::uint8_t, 4> instr{};
          for (std::uint32_t j = 0; j < ib; ++j) {
            const std::size_t at = k * ib + j;
            instr[j] = at < lastBlock_.size() ? lastBlock_[at] : 0;
          }
          const std::array<std::uint8_t, 4> out =
              status == 0 ? Chip.Exchange(instr) : std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF};
          for (std::uint32_t j = 4 - rb; j < 4; ++j) bulk_.push_back(out[j]);
        }
        break;
      }
      case 4: break;
      // The sum is at a, the address at a + 3, the page size at a + 6 and the count at a + 8.
      // Accessible and PageFits are tested before WriteFlash, so a refused block leaves the flash
      // as it was.
      case 7:
        CountBlock();
        reply_.push_back(WriteBlock(a, Le(a + 8, 2), [&](std::uint32_t n) {
          return Chip.Accessible() && Chip.PageFits(Le(a + 6, 2), n) &&
                 Chip.WriteFlash(Le(a + 3, 3), lastBlock_.data(), n);
        }));
        break;
      // Reads give no status byte; the data goes to bulk_, with 0xFF for addresses outside the
      // flash or a chip that waits to be entered again.
      case 8: {
        CountBlock();
        const std::uint32_t address = Le(a, 3);
        const std::uint32_t count = Le(a + 3, 2);
        for (std::uint32_t k = 0; k < count; ++k) bulk_.push_back(Chip.Accessible() ? Chip.FlashByte(address + k) : 0xFF);
        break;
      }
      // EEPROM addresses have two bytes, so the count follows at a + 4, and no page size is sent.
      case 9:
        CountBlock();
        reply_.push_back(WriteBlock(a, Le(a + 4, 2), [&](std::uint32_t n) {
          return Chip.Accessible() && Chip.WriteEeprom(Le(a + 2, 2), lastBlock_.data(), n);
        }));
        break;
      case 10: {
        CountBlock();
        const std::uint32_t address = Le(a, 2);
        const std::uint32_t count = Le(a + 2, 2);
        for (std::uint32_t k = 0; k < count; ++k) bulk_.push_back(Chip.Accessible() ? Chip.EepromByte(address + k) : 0xFF);
        break;
      }
      case 11:
        // Only recorded: the flash commands here carry a full three-byte address.
        ExtendedAddress = a[0];
        reply_.push_back(0);
        break;
      case 12:
        StepValues.push_back(static_cast<std::uint16_t>(Le(a, 2)));
        reply_.push_back(0);
        break;
      case 5: case 6: case 14: reply_.push_back(0); break;
      case 16:
        // The name is padded with zeros or cut to 28 bytes. The version goes out high byte first,
        // unlike the other numbers here.
        if (a[0] == 1) {
          for (std::size_t k = 0; k < 28; ++k)
            reply_.push_back(k < HardwareName.size() ? static_cast<std::uint8_t>(HardwareName[k]) : 0);
        } else if (a[0] == 2) {
          for (int k = 3; k >= 0; --k) reply_.push_back(static_cast<std::uint8_t>(Firmware >> (8 * k)));
        }
        break;
      default: break;  // 13 and 15: nothing comes back
    }
    i += len;
  }
}

EmulatedProgrammer& EmulatedUsbBus::Attach(const DeviceInfo& device, std::string path) {
  if (path.empty()) path = "\\\\?\\usb#vid_emu&pid_avr#" + std::to_string(programmers_.size() + 1);
  // Held by pointer, so the returned reference and those in handles_ stay valid when the vector
  // grows.
  programmers_.push_back(std::make_unique<EmulatedProgrammer>(std::move(path), device));
  changed_ = true;
  return *programmers_.back();
}

// The entry stays in the list, so open handles still resolve and their requests fail as not
// connected.
void EmulatedUsbBus::Unplug(EmulatedProgrammer& programmer) {
  programmer.Attached = false;
  changed_ = true;
}

bool EmulatedUsbBus::EnumerateInterfaces(std::vector<std::string>& paths) {
  paths.clear();
  for (const auto& p : programmers_)
    if (p->Attached) paths.push_back(p->Path);
  return true;
}

// The suffix decides the kind of handle: none for control (0), out pipe (1), in pipe (2). What
// remains must equal a programmer's path.
Handle EmulatedUsbBus::Open(const std::string& path, Access) {
  int kind = 0;
  std::string device = path;
  for (const auto& [suffix, k] : {std::pair{std::string(kPipeOutSuffix), 1}, std::pair{std::string(kPipeInSuffix), 2}})
    if (path.size() > suffix.size() && path.ends_with(suffix)) {
      device = path.substr(0, path.size() - suffix.size());
      kind = k;
    }
  for (const auto& p : programmers_) {
    if (p->Path != device) continue;
    if (!p->Attached) break;
    // Steps count from 1 in the order OpenDevice uses: 1 control, 2 out pipe, 3 in pipe.
    if (p->Faults.FailOpenStep == kind + 1) break;
    handles_[next_] = {p.get(), kind};
    return next_++;
  }
  lastError_ = kErrorFileNotFound;
  return kNoHandle;
}

bool EmulatedUsbBus::Close(Handle handle) {
  handles_.erase(handle);
  return true;
}

// A handle works only for its own kind, so a control request on a pipe fails as an invalid handle.
// Attachment is tested on each call, since the programmer may go while handles are open.
EmulatedProgrammer* EmulatedUsbBus::Target(Handle handle, int kind) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || it->second.Kind != kind) {
    lastError_ = 6;  // the handle is invalid
    return nullptr;
  }
  if (!it->second.Programmer->Attached) {
    lastError_ = kErrorNotConnected;
    return nullptr;
  }
  return it->second.Programmer;
}

bool EmulatedUsbBus::Ioctl(Handle handle, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength,
                           std::uint8_t* out, std::uint32_t outLength, std::uint32_t& returned) {
  returned = 0;
  EmulatedProgrammer* p = Target(handle, 0);
  if (!p) return false;
  EmuFaults& f = p->Faults;
  // Only matching requests count down, because the decrement comes last. With FailIoctlAt at 3 the
  // third match fails, and the zero reached then switches the fault off. FailIoctl 0 matches any
  // code.
  if (f.FailIoctlAt > 0 && (f.FailIoctl == 0 || f.FailIoctl == code) && --f.FailIoctlAt == 0)
    return Fail(f.FailIoctlError);
  // Output beyond the caller's buffer is dropped without an error; returned tells how much was
  // copied.
  auto put = [&](const std::vector<std::uint8_t>& bytes) {
    returned = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), outLength));
    std::copy_n(bytes.begin(), returned, out);
    return true;
  };
  switch (code) {
    case IOCTL_DRIVER_VERSION:
      return put({static_cast<std::uint8_t>(p->DriverVersion), static_cast<std::uint8_t>(p->DriverVersion >> 8),
                  static_cast<std::uint8_t>(p->DriverVersion >> 16), static_cast<std::uint8_t>(p->DriverVersion >> 24)});
    case IOCTL_STRING_DESCRIPTOR: {
      if (inLength < 4) return Fail(kErrorInvalidFunction);
      const std::uint32_t index = Le(in, 4);
      // Any other index gives an empty text, which is a success with zero bytes.
      const std::string& text = index == 2 ? p->Product : index == 3 ? p->Serial : std::string();
      std::vector<std::uint8_t> utf16;
      for (char ch : text) {
        utf16.push_back(static_cast<std::uint8_t>(ch));
        utf16.push_back(0);
      }
      return put(utf16);
    }
    case IOCTL_TRANSFER_SIZE:
      if (inLength < 4) return Fail(kErrorInvalidFunction);
      p->TransferSize = Le(in, 4);
      return true;
    case IOCTL_TIME_805:
    case IOCTL_TIME_806: return true;
    case IOCTL_STAMP: {
      std::vector<std::uint8_t> bytes;
      for (std::uint16_t w : p->Stamp) {
        bytes.push_back(static_cast<std::uint8_t>(w));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
      }
      return put(bytes);
    }
    case IOCTL_PROG_COMMAND:
    case IOCTL_SYS_COMMAND:
      p->Command(in, inLength, code == IOCTL_SYS_COMMAND, clock_.Now());
      // The record may have unplugged the programmer; the flag makes the next Poll announce it.
      if (!p->Attached) changed_ = true;
      return true;
    case IOCTL_PROG_REPLY:
    case IOCTL_SYS_REPLY: {
      std::vector<std::uint8_t> bytes;
      // Bytes handed out leave the queue, and the rest wait for the next request. A withheld reply
      // is an empty success, which ReadReply repeats until its time-out.
      if (!f.WithholdReply)
        while (!p->reply_.empty() && bytes.size() < outLength) {
          bytes.push_back(p->reply_.front());
          p->reply_.pop_front();
        }
      p->Log.push_back({code == IOCTL_SYS_REPLY ? EmuEvent::SysReplyRead : EmuEvent::ReplyRead, bytes});
      return put(bytes);
    }
    default: return Fail(kErrorInvalidFunction);
  }
}

bool EmulatedUsbBus::Write(Handle pipe, const std::uint8_t* data, std::uint32_t length, std::uint32_t& written) {
  written = 0;
  EmulatedProgrammer* p = Target(pipe, 1);
  if (!p) return false;
  if (p->Faults.FailWrites > 0) {
    --p->Faults.FailWrites;
    return Fail(p->Faults.WriteError);
  }
  // One block holds at most 512 bytes; written reports the shortened length.
  p->lastBlock_.assign(data, data + std::min<std::uint32_t>(length, 512));
  p->Log.push_back({EmuEvent::BulkOut, p->lastBlock_});
  // Logged before this, so Log shows the block as sent. The flipped bit changes the sum by one,
  // and the command that follows gets status 2.
  if (p->Faults.CorruptBlocks > 0 && !p->lastBlock_.empty()) {
    --p->Faults.CorruptBlocks;
    p->lastBlock_[0] ^= 0x01;
  }
  written = static_cast<std::uint32_t>(p->lastBlock_.size());
  return true;
}

bool EmulatedUsbBus::Read(Handle pipe, std::uint8_t* buffer, std::uint32_t length, std::uint32_t& read) {
  read = 0;
  EmulatedProgrammer* p = Target(pipe, 2);
  if (!p) return false;
  // A read waits for data; one that finds none returns empty after half a
  // second, as a driver read with a time-out does.
  const double now = clock_.Now();
  // With data ready in 0.8 s, the first read waits 0.5 s and returns empty, and the second waits
  // the remaining 0.3 s and delivers.
  if (p->bulk_.empty() || now < p->bulkReadyAt_) {
    const double wait = p->bulk_.empty() ? 0.5 : std::min(0.5, p->bulkReadyAt_ - now);
    clock_.Wait(wait);
    if (p->bulk_.empty() || clock_.Now() < p->bulkReadyAt_) return true;
  }
  std::vector<std::uint8_t> bytes;
  // One read gives at most TransferSize bytes, so after SetTransferSize(32) a request for 512
  // returns 32. The lower limit of 1 keeps a size of zero from stalling the reader.
  const std::uint32_t limit = std::min(length, std::max<std::uint32_t>(p->TransferSize, 1));
  while (!p->bulk_.empty() && bytes.size() < limit) {
    bytes.push_back(p->bulk_.front());
    p->bulk_.pop_front();
  }
  std::copy(bytes.begin(), bytes.end(), buffer);
  read = static_cast<std::uint32_t>(bytes.size());
  p->Log.push_back({EmuEvent::BulkIn, std::move(bytes)});
  return true;
}

// The texts end in a line break, which ReportDriverError strips before it shows them.
std::string EmulatedUsbBus::ErrorText(std::uint32_t code) const {
  switch (code) {
    case 1: return "Incorrect function.\r\n";
    case 2: return "The system cannot find the file specified.\r\n";
    case 6: return "The handle is invalid.\r\n";
    case 31: return "A device attached to the system is not functioning.\r\n";
    case 121: return "The semaphore timeout period has expired.\r\n";
    case 1167: return "The device is not connected.\r\n";
    default: return "Unknown error " + std::to_string(code) + ".\r\n";
  }
}

void EmulatedUsbBus::Poll() {
  if (!changed_) return;
  // Cleared before the notification, so a change made by the handler is kept for the next Poll.
  changed_ = false;
  NotifyDeviceChange();
}

}  // namespace qb::programmer::emu
