// The two command queues: records are queued, then run as a batch; each run
// sends a record, reads its reply and bulk data and decodes the replies into
// the queue's result fields.
#include <algorithm>
#include <cstring>

#include "programmer/link/link.h"

namespace qb::programmer {

namespace {

const char* const kSendFault = "Send Command Fault!";

// Bytes of each sub-command (code included); 0 for a code outside the table.
std::size_t ProgSubCommandLength(std::uint8_t code) {
  static constexpr std::uint8_t kLength[17] = {0, 2, 7, 4, 2, 2, 2, 12, 6, 8, 5, 2, 3, 1, 2, 1, 2};
  return code < 17 ? kLength[code] : 0;
}

std::size_t SysSubCommandLength(std::uint8_t code) { return code == 5 ? 2 : code == 6 ? 1 : 0; }

}  // namespace

// Walks the record from one sub-command to the next by the length of each code and accepts it only
// if the last one ends exactly at the end. The execute loops rely on this when they read Cmd[1]
// and erase whole sub-commands.
bool ProgrammerLink::ValidRecord(const TUsbCmd& record, bool system) const {
  if (record.Cmd.empty()) return false;
  for (std::size_t at = 0; at < record.Cmd.size();) {
    const auto code = static_cast<std::uint8_t>(record.Cmd[at]);
    const std::size_t n = system ? SysSubCommandLength(code) : ProgSubCommandLength(code);
    // A length of 0 would keep the walk on the same byte forever. The second test rejects a
    // sub-command that is cut short: code 3 needs 4 bytes, so a record with only 2 fails.
    if (n == 0 || at + n > record.Cmd.size()) return false;
    at += n;
  }
  return true;
}

void ProgrammerLink::CommandFault(TUsbCmdQueue& queue) {
  // A record the run cannot take apart, or one beyond the queue's room, would
  // never leave the queue: the run ends and the queue is emptied.
  queue.Records.clear();
  DriverErrorFlag = true;
  MsgBoxOrLog(kSendFault, "Error", MB_ICONERROR);
}

// A full queue loses its waiting records as well as the new one. The programming queue then
// throws, while the system queue just returns, so its callers see the fault only through
// DriverErrorFlag and the message.
void ProgrammerLink::QueueAppend(TUsbCmdQueue& queue, std::string_view cmd, std::uint32_t ep2, std::uint32_t ep3) {
  if (queue.Records.size() >= kQueueCapacity) {
    CommandFault(queue);
    if (&queue == &prog_) throw EInvalidStartUser(kSendFault);
    return;
  }
  // A longer command is cut to kMaxCmdLength without an error at this point; if the cut falls
  // inside a sub-command, ValidRecord rejects the record when it is run.
  queue.Records.push_back({std::string(cmd.substr(0, kMaxCmdLength)), ep2, ep3});
}

void ProgrammerLink::UsbCmdAdd(std::string_view cmd, std::uint32_t ep2, std::uint32_t ep3) {
  QueueAppend(prog_, cmd, ep2, ep3);
}

void ProgrammerLink::UsbSysCmdAdd(std::string_view cmd, std::uint32_t ep2, std::uint32_t ep3) {
  QueueAppend(sys_, cmd, ep2, ep3);
}

std::uint8_t ProgrammerLink::TakeResultByte(TUsbCmdQueue& queue, std::uint32_t ep2) {
  std::uint8_t b = 0;
  TakeResultBytes(queue, ep2, &b, 1);
  return b;
}

// Takes n bytes from the front of the reply and moves the rest down, so the next sub-command of
// the record again finds its result at the start. From a reply A B C, taking one byte leaves B C
// in front. n must not exceed the reply buffer's size; the minimum keeps the move inside that
// buffer.
void ProgrammerLink::TakeResultBytes(TUsbCmdQueue& queue, std::uint32_t ep2, std::uint8_t* to, std::size_t n) {
  auto& r = queue.Reply;
  std::memcpy(to, r.data(), n);
  const std::size_t moved = std::min<std::size_t>(ep2, r.size() - n);
  std::memmove(r.data(), r.data() + n, moved);
}

// Runs the records in order and removes each after decoding; failures end the run with an
// exception. One reply and one bulk block serve all sub-commands of a record: status bytes are
// consumed one after another, whereas each bulk read copies from the start of the block.
void ProgrammerLink::UsbCmdExecute() {
  if (!IsOpen()) {
    prog_.Records.clear();
    return;
  }
  bool sent = false;
  std::array<std::uint8_t, kBulkBufferSize> bulk{};
  while (!prog_.Records.empty()) {
    if (!sent) {
      if (!ValidRecord(prog_.Records.front(), false)) {
        CommandFault(prog_);
        throw EInvalidStartUser(kSendFault);
      }
      if (!SendCommand(IOCTL_PROG_COMMAND)) throw EInvalidStartUser(kSendFault);
      ProcessMessages();
      // The queue may have been emptied while messages were processed, and front() on an empty
      // queue is undefined.
      if (prog_.Records.empty()) throw EInvalidStartUser(kSendFault);
      std::uint32_t count = 0;
      if (prog_.Records.front().EP2ReplyLen > 0 && !ReadReply(IOCTL_PROG_REPLY, count))
        throw EInvalidStartUser("Receive Data EP2 Fault!");
      // Bytes that the bulk read does not deliver stay 0xFF instead of keeping data from the
      // record before.
      bulk.fill(0xFF);
      std::uint32_t expected = prog_.Records.front().EP3ReplyLen;
      if (expected > 0 && !UsbPipeRead(bulk.data(), expected)) throw EInvalidStartUser("Receive Data EP3 Fault!");
      sent = true;
    }
    TUsbCmd& record = prog_.Records.front();
    const std::uint32_t ep2 = record.EP2ReplyLen;
    const std::size_t ep3 = std::min<std::size_t>(record.EP3ReplyLen, bulk.size());
    TProgResults& r = progResults_;
    while (!record.Cmd.empty()) {
      const auto code = static_cast<std::uint8_t>(record.Cmd[0]);
      const std::size_t n = ProgSubCommandLength(code);
      switch (code) {
        case 1: r.BrownOutFlag = TakeResultByte(prog_, ep2); break;
        case 3:
          r.IspStatus = TakeResultByte(prog_, ep2);
          std::copy_n(bulk.begin(), ep3, r.IspReply.begin());
          // The first reply byte becomes the highest: 0x12, 0x34, 0x56, 0x78 give 0x12345678. It
          // is widened before the shift by 24 because a byte of 0x80 or more would not fit a
          // signed int there.
          r.SignatureWord = static_cast<std::uint32_t>(r.IspReply[0]) << 24 | r.IspReply[1] << 16 |
                            r.IspReply[2] << 8 | r.IspReply[3];
          break;
        case 5: r.Status5 = TakeResultByte(prog_, ep2); break;
        case 6: r.Status6 = TakeResultByte(prog_, ep2); break;
        case 7: r.CodeWriteStatus = TakeResultByte(prog_, ep2); break;
        case 8: std::copy_n(bulk.begin(), ep3, r.CodeReadData.begin()); break;
        case 9: r.DataWriteStatus = TakeResultByte(prog_, ep2); break;
        case 10: std::copy_n(bulk.begin(), ep3, r.DataReadData.begin()); break;
        case 11: r.Status11 = TakeResultByte(prog_, ep2); break;
        case 12: r.Status12 = TakeResultByte(prog_, ep2); break;
        case 14: r.Status14 = TakeResultByte(prog_, ep2); break;
        case 16:
          if (record.Cmd[1] == 2) {
            r.FirmwareBytes.fill(0);
            TakeResultBytes(prog_, ep2, r.FirmwareBytes.data(), r.FirmwareBytes.size());
          } else if (record.Cmd[1] == 1) {
            r.HardwareNameBytes.fill(0);
            TakeResultBytes(prog_, ep2, r.HardwareNameBytes.data(), r.HardwareNameBytes.size());
          }
          break;
        default: break;  // 2, 4, 13, 15: nothing comes back
      }
      record.Cmd.erase(0, n);
    }
    prog_.Records.pop_front();
    sent = false;
  }
}

// Follows the same steps as UsbCmdExecute but returns on failure instead of throwing, so a caller
// has to judge success from the results or the error flag.
void ProgrammerLink::UsbSysCmdExecute() {
  if (!IsOpen()) {
    sys_.Records.clear();
    return;
  }
  std::array<std::uint8_t, kBulkBufferSize> bulk{};
  while (!sys_.Records.empty()) {
    if (!ValidRecord(sys_.Records.front(), true)) {
      CommandFault(sys_);
      return;
    }
    if (!SendCommand(IOCTL_SYS_COMMAND)) return;
    ProcessMessages();
    if (sys_.Records.empty()) return;
    std::uint32_t count = 0;
    if (sys_.Records.front().EP2ReplyLen > 0 && !ReadReply(IOCTL_SYS_REPLY, count)) return;
    bulk.fill(0xFF);
    std::uint32_t expected = sys_.Records.front().EP3ReplyLen;
    if (expected > 0 && !UsbSysPipeRead(bulk.data(), expected)) return;
    TUsbCmd& record = sys_.Records.front();
    const std::size_t ep3 = std::min<std::size_t>(record.EP3ReplyLen, bulk.size());
    while (!record.Cmd.empty()) {
      const auto code = static_cast<std::uint8_t>(record.Cmd[0]);
      if (code == 5) {
        TSysResults& s = sysResults_;
        // Successive blocks are appended at InfoPos, and only what still fits is copied. InfoPos
        // advances by the length asked for, not by the number of bytes copied.
        const std::size_t room = s.InfoPos < s.InfoBlock.size() ? s.InfoBlock.size() - s.InfoPos : 0;
        std::copy_n(bulk.begin(), std::min(ep3, room), s.InfoBlock.begin() + s.InfoPos);
        s.InfoPos += record.EP3ReplyLen;
      } else {
        sysResults_.InfoPresent = TakeResultByte(sys_, record.EP2ReplyLen);
      }
      record.Cmd.erase(0, SysSubCommandLength(code));
    }
    sys_.Records.pop_front();
  }
}

// count is the wanted length on entry and the written length on return, at most kBulkBufferSize
// per call. On failure it becomes 0 and the programming queue is emptied, so no later record runs
// without its data.
bool ProgrammerLink::UsbPipeWrite(const std::uint8_t* buffer, std::uint32_t& count) {
  auto fail = [&] {
    count = 0;
    prog_.Records.clear();
    return false;
  };
  if (!SetTransferSize(BlockSize)) return fail();
  const std::uint32_t length = std::min<std::uint32_t>(count, kBulkBufferSize);
  std::uint32_t written = 0;
  // A write the pipe takes only in part is a failed write as well.
  if (!transport_.Write(pipeOut_, buffer, length, written) || written != length) {
    ReportDriverError(kDriverCallError);
    return fail();
  }
  if (!SetTransferSize(32)) return fail();
  count = written;
  return true;
}

bool ProgrammerLink::BulkRead(TUsbCmdQueue& queue, std::uint8_t* buffer, std::uint32_t& expected, double limit) {
  if (!SetTransferSize(BlockSize)) {
    expected = 0;
    queue.Records.clear();
    return false;
  }
  const double deadline = clock_.Now() + limit;
  std::uint32_t received = 0;
  // Reads at least once, then goes on until enough has arrived, the buffer is full or the time is
  // up. Whole blocks are asked for, so received can pass expected: with blocks of 64 and 100
  // expected, two full reads give 128.
  do {
    // A read never passes the end of the run's 512-byte buffer.
    const std::uint32_t room = static_cast<std::uint32_t>(kBulkBufferSize) - received;
    if (room == 0) break;
    std::uint32_t got = 0;
    const std::uint32_t ask = std::min(BlockSize, room);
    if (!transport_.Read(pipeIn_, buffer + received, ask, got)) {
      ReportDriverError(kDriverCallError);
      queue.Records.clear();
      return false;
    }
    received += std::min(got, ask);
  } while (received < expected && clock_.Now() <= deadline);
  if (!SetTransferSize(32)) {
    queue.Records.clear();
    return false;
  }
  return true;
}

bool ProgrammerLink::UsbPipeRead(std::uint8_t* buffer, std::uint32_t& expected) {
  return BulkRead(prog_, buffer, expected, 4.0);
}

bool ProgrammerLink::UsbSysPipeRead(std::uint8_t* buffer, std::uint32_t& expected) {
  return BulkRead(sys_, buffer, expected, 1.0);
}

}  // namespace qb::programmer
