// The programming transfers: serial-programming batches, flash and EEPROM
// blocks, the programmer's identity and firmware checks and the SPI timing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "programmer/link/link.h"

namespace qb::programmer {

namespace {

constexpr int kTries = 5;

// Takes the low byte, so B(v) followed by B(v >> 8) puts the least significant byte first: 0x1234
// becomes 34 12.
char B(std::uint32_t v) { return static_cast<char>(v & 0xFF); }

// Sum modulo 65536: 512 bytes of 0xFF add up to 130560, which comes out as 0xFE00.
std::uint16_t Sum16(const std::uint8_t* data, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += data[i];
  return static_cast<std::uint16_t>(sum);
}

}  // namespace

std::string ProgrammerLink::FlashFailureText() { return "USB Transfer error,\r\nCODE Memory Programming FAILED !"; }

void ProgrammerLink::SetProgress(std::uint32_t position) {
  ProgressPos = position;
  if (OnProgress) OnProgress();
}

// Writes transferBlock_ to the pipe, then runs the command that goes with it, until it succeeds or
// kTries tries have failed. `status` must refer to the result field the command fills, because it
// is read again after each UsbCmdExecute; 0 means success. Giving up sets AbortFlag and shows the
// failure text.
bool ProgrammerLink::SendBlock(const std::function<void()>& queueCommand, const std::uint8_t& status,
                               const std::string& failure) {
  int tries = 0;
  std::uint8_t answer = 0;
  do {
    writeCount_ = BlockSize;
    if (UsbPipeWrite(transferBlock_.data(), writeCount_)) {
      queueCommand();
      UsbCmdExecute();
      answer = status;
    } else {
      answer = 0xFF;  // a block that did not go out is a failed try, never a written one
    }
    tries = answer != 0 ? tries + 1 : 0;
  } while (answer != 0 && tries < kTries);
  // A success puts the count back to 0, so a count below kTries means that the last answer was 0.
  if (tries < kTries) return true;
  AbortFlag = true;
  MsgBoxOrLog(failure, "Error", MB_ICONERROR);
  return false;
}

bool ProgrammerLink::SendIspBatch(const std::uint8_t* data, std::uint16_t length, std::uint16_t count,
                                  std::uint16_t replyBytes, std::uint16_t instrBytes, std::uint16_t wait) {
  UsbCmdAdd(std::string{2, B(instrBytes), B(instrBytes >> 8), B(replyBytes), B(replyBytes >> 8), B(wait), B(wait >> 8)},
            0, 0);
  UsbCmdExecute();
  // Zeros fill the rest and are part of the sum, because SendBlock sends BlockSize bytes whatever
  // `length` is.
  transferBlock_.fill(0);
  std::memcpy(transferBlock_.data(), data, std::min<std::size_t>(length, std::min<std::size_t>(BlockSize, 512)));
  const std::uint16_t sum = Sum16(transferBlock_.data(), BlockSize);
  // The command carries only the low byte of count, so the reply size is worked out from that byte
  // and held to 512: 200 instructions with 4 reply bytes give 512, not 800.
  const std::uint32_t replyCount = std::min<std::uint32_t>(static_cast<std::uint32_t>(count & 0xFF) * replyBytes, 512);
  return SendBlock([&] { UsbCmdAdd(std::string{3, B(count), B(sum), B(sum >> 8)}, 1, replyCount); },
                   progResults_.IspStatus, "USB Transfer error !");
}

// Flash above 128 KiB is addressed in segments of 0x20000 bytes: 0x47F00 lies in segment 2. The
// number goes out only when it changes, and segment 0 is not sent. The caller keeps `last` and
// starts it at a value that no segment has.
void ProgrammerLink::SendExtendedAddress(std::uint32_t address, int& last) {
  if (CurrentCodeSize <= 0x20000) return;
  const int e = static_cast<int>((address >> 17) & 0x7F);
  if (e != last && e > 0) {
    UsbCmdAdd(std::string{11, B(static_cast<std::uint32_t>(e))}, 1, 0);
    UsbCmdExecute();
    last = e;
  }
}

// Shared loop of the flash and EEPROM reads. `data` must be the result field that the queued
// command fills, as it is copied right after UsbCmdExecute. After an abort the rest of the buffer
// keeps its old content.
void ProgrammerLink::ReadBlocks(std::uint32_t size, std::span<std::uint8_t> buffer,
                                const std::function<void(std::uint32_t address, std::uint32_t n)>& queueRead,
                                const std::array<std::uint8_t, 512>& data) {
  size = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(buffer.size()));
  ProgressMax = size > 0 ? size - 1 : 0;
  SetProgress(0);
  for (std::uint32_t address = 0; address < size;) {
    const std::uint32_t n = std::min(size - address, BlockSize);
    queueRead(address, n);
    UsbCmdExecute();
    std::copy_n(data.begin(), std::min<std::uint32_t>(n, 512), buffer.begin() + address);
    address += n;
    SetProgress(address);
    ProcessMessages();
    if (AbortFlag) break;
  }
  SetProgress(0);
}

void ProgrammerLink::UsbReadCODE(std::uint32_t size, std::span<std::uint8_t> buffer) {
  int lastExt = 0xFF;
  ReadBlocks(
      size, buffer,
      [&](std::uint32_t address, std::uint32_t n) {
        SendExtendedAddress(address, lastExt);
        UsbCmdAdd(std::string{8, B(address), B(address >> 8), B(address >> 16), B(n), B(n >> 8)}, 0, n);
      },
      progResults_.CodeReadData);
}

// Writes CODEBuf block by block. False comes back only when a block fails; an abort raised while
// events run ends the loop with true, and WrittenUpTo then shows the end of the last block dealt
// with, sent or blank.
bool ProgrammerLink::UsbProgramCODE(std::uint32_t size, std::uint16_t pageBytes) {
  size = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(CODEBuf.size()));
  int lastExt = 0xFF;
  std::uint8_t continuation = 0;
  bool result = true;
  WrittenUpTo = 0;
  ProgressMax = size > 0 ? size - 1 : 0;
  SetProgress(0);
  for (std::uint32_t address = 0; address < size;) {
    transferBlock_.fill(0xFF);
    std::uint32_t n = std::min(size - address, BlockSize);
    if (pageBytes == 0) n = std::min<std::uint32_t>(n, 128);
    std::copy_n(CODEBuf.begin() + address, n, transferBlock_.begin());
    const bool blank = std::all_of(transferBlock_.begin(), transferBlock_.begin() + n, [](auto b) { return b == 0xFF; });
    // Covers the 0xFF padding after the n bytes too, since the whole block goes through the pipe.
    const std::uint16_t sum = Sum16(transferBlock_.data(), BlockSize);
    progResults_.CodeWriteStatus = 0;
    const auto writeCommand = [&] {
      SendExtendedAddress(address, lastExt);
      UsbCmdAdd(std::string{7, B(sum), B(sum >> 8), B(continuation), B(address), B(address >> 8), B(address >> 16),
                            B(pageBytes), B(pageBytes >> 8), B(n), B(n >> 8), B(CodeWriteWait)},
                1, 0);
    };
    // A blank block sends neither data nor a segment number; lastExt stays as it was, so the next
    // written block sends the number if it is due.
    if (!blank && !SendBlock(writeCommand, progResults_.CodeWriteStatus, FlashFailureText())) {
      result = false;
      break;
    }
    // Tells the next command whether the block just before it was written: for written, written,
    // blank, written the commands carry 0, 1, none, 0.
    continuation = blank ? 0 : 1;
    address += n;
    WrittenUpTo = address;
    SetProgress(address);
    ProcessMessages();
    if (AbortFlag) break;
  }
  SetProgress(0);
  return result;
}

void ProgrammerLink::UsbReadDATA(std::uint32_t size, std::span<std::uint8_t> buffer) {
  // The EEPROM address is 16 bits wide.
  ReadBlocks(
      std::min<std::uint32_t>(size, 0x10000), buffer,
      [&](std::uint32_t address, std::uint32_t n) {
        UsbCmdAdd(std::string{10, B(address), B(address >> 8), B(n), B(n >> 8)}, 0, n);
      },
      progResults_.DataReadData);
}

// Runs like UsbProgramCODE, but with at most 64 bytes a block, and blocks of 0xFF are written too.
// With a BlockSize of 64 or more, 200 bytes go out as 64, 64, 64 and 8. The 0x10000 limit fits the
// two address bytes of the command.
bool ProgrammerLink::UsbProgramDATA(std::uint32_t size) {
  size = std::min<std::uint32_t>({size, static_cast<std::uint32_t>(DATABuf.size()), 0x10000});
  bool result = true;
  WrittenUpTo = 0;
  ProgressMax = size > 0 ? size - 1 : 0;
  SetProgress(0);
  for (std::uint32_t address = 0; address < size;) {
    transferBlock_.fill(0xFF);
    const std::uint32_t n = std::min({size - address, BlockSize, std::uint32_t{64}});
    std::copy_n(DATABuf.begin() + address, n, transferBlock_.begin());
    const std::uint16_t sum = Sum16(transferBlock_.data(), BlockSize);
    progResults_.DataWriteStatus = 0;
    const auto writeCommand = [&] {
      UsbCmdAdd(std::string{9, B(sum), B(sum >> 8), B(address), B(address >> 8), B(n), B(n >> 8), B(DataWriteWait)},
                1, 0);
    };
    if (!SendBlock(writeCommand, progResults_.DataWriteStatus, "USB Transfer error,\r\nDATA Memory Programming FAILED !")) {
      result = false;
      break;
    }
    address += n;
    WrittenUpTo = address;
    SetProgress(address);
    ProcessMessages();
    if (AbortFlag) break;
  }
  SetProgress(0);
  return result;
}

// If InfoPresent is 0, no block is read. Otherwise 1024 bytes are asked for in BlockSize pieces,
// two requests for a BlockSize of 512, and the id must match a whole line.
bool ProgrammerLink::ProgrammerHasId(const std::string& id) {
  UsbSysCmdAdd(std::string{6}, 1, 0);
  UsbSysCmdExecute();
  if (sysResults_.InfoPresent == 0) return false;
  sysResults_.InfoBlock.fill(0xFF);
  sysResults_.InfoPos = 0;
  for (std::uint32_t i = 0; i < 1024 / BlockSize; ++i) UsbSysCmdAdd(std::string{5, B(i)}, 0, BlockSize);
  UsbSysCmdExecute();
  std::vector<std::string> lines;
  ParseInfoBlock(lines);
  return std::find(lines.begin(), lines.end(), "STRING:" + id) != lines.end();
}

std::string ProgrammerLink::ProgrammerNameText() const {
  const auto& n = progResults_.HardwareNameBytes;
  const auto end = std::find(n.begin(), n.end(), 0);
  return std::string(n.begin(), end);
}

// Most significant byte first, so comparing the numbers ranks the versions: 1, 2, 0, 5 gives
// 0x01020005.
std::uint32_t ProgrammerLink::ProgrammerFirmwareVersion() const {
  const auto& f = progResults_.FirmwareBytes;
  return static_cast<std::uint32_t>(f[0]) << 24 | f[1] << 16 | f[2] << 8 | f[3];
}

// Both bounds belong to the allowed range. HardwareName and FirmwareVersion keep what was read
// even when the check fails, and a wrong name with a version out of range shows two messages.
bool ProgrammerLink::CheckProgrammerFirmware(const std::string& id, std::uint32_t lowest, std::uint32_t highest) {
  UsbCmdAdd(std::string{16, 1}, 28, 0);
  UsbCmdAdd(std::string{16, 2}, 4, 0);
  UsbCmdExecute();
  HardwareName = ProgrammerNameText();
  FirmwareVersion = ProgrammerFirmwareVersion();
  if (HardwareName == id && lowest <= FirmwareVersion && FirmwareVersion <= highest) return true;
  if (HardwareName != id) MsgBoxOrLog("[" + id + "] Not detected!", "Error", MB_ICONERROR);
  if (FirmwareVersion < lowest) MsgBoxOrLog("New firmware revision required.", "Error", MB_ICONERROR);
  if (FirmwareVersion > highest) MsgBoxOrLog("Firmware revision is higher than expected.", "Error", MB_ICONERROR);
  return false;
}

// For a 16 MHz target and n = 100, x is (600 - 310) / 48, about 6.04, and the result is 8. A
// negative x becomes -1 and gives 1; otherwise trunc would turn -0.2 into 0 and give 2.
std::uint8_t ProgrammerLink::SpiClockDivider(std::uint32_t n) const {
  double x = (n * 96.0 / TargetClockMHz - 310.0) / 48.0;
  if (x < 0) x = -1;
  return static_cast<std::uint8_t>(static_cast<long long>(std::trunc(x)) + 2);
}

}  // namespace qb::programmer
