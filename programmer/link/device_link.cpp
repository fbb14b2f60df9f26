// The device list, opening and closing the programmer, the driver's control
// requests and the reporting of driver errors.
#include <chrono>
#include <cstdio>

#include "programmer/link/link.h"

namespace qb::programmer {

namespace {

const char* const kCannotCommunicate =
    "Can not communicate with hardware !\r\n\r\nPlease ensure that device is attached to USB bus\r\n"
    "and that the drivers are correctly installed.";

// Two values stand for no handle: kNoHandle, which the members hold while closed, and
// kInvalidHandle. Both must count as closed.
bool Valid(Handle h) { return h != kNoHandle && h != kInvalidHandle; }

// A date and time as days since 30.12.1899.
double DaysOf(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
              unsigned millisecond) {
  using namespace std::chrono;
  const sys_days date = year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  const sys_days base = year_month_day{std::chrono::year(1899), std::chrono::month(12), std::chrono::day(30)};
  // Whole days plus the time as a fraction of a day: noon on 1.1.1900 lies two days after the base
  // and gives 2.5.
  return static_cast<double>((date - base).count()) +
         (hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0) / 86400.0;
}

// Reads little-endian pairs, so 41 00 becomes "A". Units from 0x100 up turn into "?", and an odd
// last byte is dropped because the loop needs i + 1 inside the buffer.
std::string Utf16ToText(const std::uint8_t* bytes, std::uint32_t byteCount) {
  std::string text;
  for (std::uint32_t i = 0; i + 1 < byteCount; i += 2) {
    const unsigned unit = bytes[i] | bytes[i + 1] << 8;
    text += unit < 0x100 ? static_cast<char>(unit) : '?';
  }
  return text;
}

}  // namespace

ProgrammerLink::ProgrammerLink(UsbTransport& transport, LinkClock& clock, EventPump& pump, Prompt& prompt)
    : transport_(transport), clock_(clock), pump_(pump), prompt_(prompt) {
  transport_.SetDeviceChangeHandler([this] { Enumerate(); });
  Enumerate();
}

ProgrammerLink::~ProgrammerLink() {
  // The handler captures this, so it has to go before the object does.
  transport_.SetDeviceChangeHandler(nullptr);
  CloseHandles();
}

// Merges the present paths into the list: a known path keeps its entry and its selection, a new
// one is added and a vanished one erased. No device is opened here; that waits for Refresh, which
// ProcessMessages runs once refreshPending_ is set. If the enumeration fails, the list stays as it
// was.
void ProgrammerLink::Enumerate() {
  std::vector<std::string> paths;
  if (!transport_.EnumerateInterfaces(paths)) {
    ReportDriverError("SetupDiGetClassDevs");
    return;
  }
  const double now = clock_.NowDays();
  for (const std::string& p : paths) {
    bool known = false;
    for (const TDevice& d : devices_) known = known || d.Path == p;
    // The empty description marks the entry as not yet queried, and the current time stands in
    // until Refresh reads a stamp from the device.
    if (!known) devices_.push_back({p, "", 0, now, false});
  }
  std::erase_if(devices_, [&](const TDevice& d) {
    for (const std::string& p : paths)
      if (p == d.Path) return false;
    return true;
  });
  refreshPending_ = true;
}

void ProgrammerLink::Refresh() {
  // Cleared first, so a device change that arrives during the refresh sets it again and is not
  // lost.
  refreshPending_ = false;
  // Puts the larger stamps first; the first entry is the one selected below when no selection is
  // left.
  for (std::size_t i = 0; i + 1 < devices_.size(); ++i)
    for (std::size_t j = i + 1; j < devices_.size(); ++j)
      if (devices_[i].Stamp < devices_[j].Stamp) std::swap(devices_[i], devices_[j]);
  for (TDevice& d : devices_) {
    // Entries with a description were queried by an earlier refresh. One that could not be opened
    // or gave no text is tried again next time.
    if (!d.Description.empty()) continue;
    const Handle h = transport_.Open(d.Path, Access::ReadWrite);
    if (!Valid(h)) continue;
    std::uint8_t out[1024];
    std::uint32_t got = 0;
    std::uint32_t index = 2;
    d.Description = transport_.Ioctl(h, IOCTL_STRING_DESCRIPTOR, reinterpret_cast<std::uint8_t*>(&index), 4, out,
                                     sizeof out, got)
                        ? Utf16ToText(out, got)
                        : std::string();
    index = 3;
    if (transport_.Ioctl(h, IOCTL_STRING_DESCRIPTOR, reinterpret_cast<std::uint8_t*>(&index), 4, out, sizeof out,
                         got)) {
      const std::string serial = Utf16ToText(out, got);
      if (!serial.empty()) d.Description += "   - " + serial;
    }
    // The stamp is seven little-endian words, hence at least 14 bytes; E9 07 as the first word is
    // the year 2025.
    if (transport_.Ioctl(h, IOCTL_STAMP, nullptr, 0, out, 16, got) && got >= 14) {
      auto word = [&](int i) { return static_cast<unsigned>(out[2 * i] | out[2 * i + 1] << 8); };
      // With a month or day out of range the entry keeps the time at which it was enumerated.
      if (word(1) >= 1 && word(1) <= 12 && word(2) >= 1 && word(2) <= 31)
        d.Stamp = DaysOf(static_cast<int>(word(0)), word(1), word(2), word(3), word(4), word(5), word(6));
    }
    if (transport_.Ioctl(h, IOCTL_DRIVER_VERSION, nullptr, 0, out, 4, got) && got >= 4)
      d.DriverVersion = out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24;
    transport_.Close(h);
  }
  // The selected device may have been erased from the list; the first entry then takes its place,
  // so a non-empty list has a selection.
  if (SelectedDeviceIndex() < 0 && !devices_.empty())
    for (std::size_t i = 0; i < devices_.size(); ++i) devices_[i].Selected = i == 0;
  if (devices_.empty() && Valid(device_)) {
    // CloseHandles and not CloseDevice: the latter pauses, and its message processing could enter
    // Refresh again from here.
    CloseHandles();
  }
  if (OnDevicesChanged) OnDevicesChanged();
}

int ProgrammerLink::SelectedDeviceIndex() const {
  for (std::size_t i = 0; i < devices_.size(); ++i)
    if (devices_[i].Selected) return static_cast<int>(i);
  return -1;
}

void ProgrammerLink::ListBox_DevicesClick(int index) {
  // An index outside the list, such as -1 for no row, leaves the selection unchanged.
  if (index < 0 || index >= static_cast<int>(devices_.size())) return;
  for (std::size_t i = 0; i < devices_.size(); ++i) devices_[i].Selected = static_cast<int>(i) == index;
}

std::string ProgrammerLink::DriverVersionText() const {
  const int i = SelectedDeviceIndex();
  // Without a selection the version is shown as zero. A value of 0x01020003 prints as 1.02.00003.
  const std::uint32_t v = i < 0 ? 0 : devices_[static_cast<std::size_t>(i)].DriverVersion;
  char text[64];
  std::snprintf(text, sizeof text, "WDM Internal Version: %u.%02u.%05u", v >> 24, (v >> 16) & 0xFF, v & 0xFFFF);
  return text;
}

bool ProgrammerLink::IsOpen() const { return Valid(device_); }

// Opens the control handle, then the two pipes, then sends the set-up requests. Each failure path
// reports the error and leaves all three handles closed and openPath_ empty.
bool ProgrammerLink::OpenDevice() {
  const int index = SelectedDeviceIndex();
  if (devices_.empty() || index < 0) return false;
  // The description also picks the block size by text comparison: "USBQ7F Firmware v1.10" sorts
  // before v1.20 and gives 512, as does an empty description.
  const TDevice& d = devices_[static_cast<std::size_t>(index)];
  // Copied, because a Refresh during the pause below may reorder or erase the entries that d
  // refers to.
  openPath_ = d.Path;
  // Firmware v1.20 and later programmers move 256 bytes per block.
  BlockSize = d.Description.substr(0, 21).compare("USBQ7F Firmware v1.20") < 0 ? 512 : 256;
  device_ = transport_.Open(openPath_, Access::ReadWrite);
  if (!Valid(device_)) {
    // The digit at the end tells which open failed: 1 the control handle, 2 the out pipe, 3 the in
    // pipe. The report comes before any closing because it reads the transport's last error.
    ReportDriverError(std::string(kCannotCommunicate) + "1");
    openPath_.clear();
    device_ = kNoHandle;
    return false;
  }
  pipeOut_ = transport_.Open(openPath_ + kPipeOutSuffix, Access::Write);
  if (!Valid(pipeOut_)) {
    ReportDriverError(std::string(kCannotCommunicate) + "2");
    CloseHandles();
    return false;
  }
  pipeIn_ = transport_.Open(openPath_ + kPipeInSuffix, Access::Read);
  if (!Valid(pipeIn_)) {
    ReportDriverError(std::string(kCannotCommunicate) + "3");
    CloseHandles();
    return false;
  }
  const std::uint8_t zero[4] = {0, 0, 0, 0};
  auto setUp = [&](std::uint32_t code) {
    std::uint32_t got = 0;
    if (transport_.Ioctl(device_, code, zero, 4, nullptr, 0, got)) return true;
    ReportDriverError(kDriverCallError);
    return false;
  };
  // The chain stops at the first request that fails, which has then already reported its own
  // error.
  if (!setUp(IOCTL_TIME_806) || !setUp(IOCTL_TIME_805) || !SetTransferSize(32)) {
    CloseDevice();
    return false;
  }
  Pause(0.2);
  if (OnDriverEvent) OnDriverEvent({false, "Programmer opened: " + openPath_, 0, {}});
  return true;
}

// Close stands left of && so that a failure on one handle does not keep the others open. The
// members are reset in any case, so a second call closes nothing and returns true.
bool ProgrammerLink::CloseHandles() {
  bool closed = true;
  if (Valid(pipeIn_)) closed = transport_.Close(pipeIn_) && closed;
  if (Valid(pipeOut_)) closed = transport_.Close(pipeOut_) && closed;
  if (Valid(device_)) closed = transport_.Close(device_) && closed;
  pipeIn_ = pipeOut_ = device_ = kNoHandle;
  openPath_.clear();
  return closed;
}

void ProgrammerLink::CloseDevice() {
  Pause(0.2);
  // Read after the pause, whose messages may run a Refresh that closes the handles, and before
  // CloseHandles, which clears both values.
  const std::string path = openPath_;
  const bool wasOpen = IsOpen();
  const bool closed = CloseHandles();
  if (wasOpen && OnDriverEvent) OnDriverEvent({false, "Programmer closed: " + path, 0, {}});
  // A close that fails (the emulated chip could not keep what the session
  // wrote) fails the operation: no success is reported over it.
  if (!closed) ReportDriverError(kDriverCallError);
}

// Messages are processed at least once, even with SettlePauses off, when there is no waiting at
// all.
void ProgrammerLink::Pause(double seconds) {
  const double start = clock_.Now();
  do {
    ProcessMessages();
  } while (SettlePauses && clock_.Now() <= start + seconds);
}

// Poll may call the device-change handler, so the flag is tested after it and the change is
// handled in the same call. Callers must expect the device list to change and the handles to be
// closed here.
void ProgrammerLink::ProcessMessages() {
  pump_.ProcessMessages();
  transport_.Poll();
  if (refreshPending_) Refresh();
}

bool ProgrammerLink::SetTransferSize(std::uint32_t length) {
  const std::uint8_t in[4] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                              static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
  std::uint32_t got = 0;
  if (transport_.Ioctl(device_, IOCTL_TRANSFER_SIZE, in, 4, nullptr, 0, got)) return true;
  ReportDriverError(kDriverCallError);
  return false;
}

// Sends the front record but leaves it queued, since ReadReply takes the expected length from it.
// A failed request clears the whole queue, so the records behind it are not sent either.
bool ProgrammerLink::SendCommand(std::uint32_t code) {
  TUsbCmdQueue& queue = code == IOCTL_SYS_COMMAND ? sys_ : prog_;
  if (queue.Records.empty()) return false;
  const std::string& cmd = queue.Records.front().Cmd;
  std::uint32_t got = 0;
  if (transport_.Ioctl(device_, code, reinterpret_cast<const std::uint8_t*>(cmd.data()),
                       static_cast<std::uint32_t>(cmd.size()), nullptr, 0, got))
    return true;
  ReportDriverError(kDriverCallError);
  queue.Records.clear();
  return false;
}

// Collects the reply in pieces until the front record's length, limited to the buffer, is reached.
// An expected length of zero succeeds without a request; success leaves the record queued, failure
// clears the queue.
bool ProgrammerLink::ReadReply(std::uint32_t code, std::uint32_t& count) {
  TUsbCmdQueue& queue = code == IOCTL_SYS_REPLY ? sys_ : prog_;
  count = 0;
  queue.ByteCount = 0;
  if (queue.Records.empty()) return false;
  const std::uint32_t expected =
      std::min<std::uint32_t>(queue.Records.front().EP2ReplyLen, static_cast<std::uint32_t>(queue.Reply.size()));
  // The time-out timer ticks every 250 ms; the eighth tick ends the wait.
  const double start = clock_.Now();
  bool timedOut = false;
  queue.Reply.fill(0xFF);
  while (count < expected && !timedOut) {
    std::uint32_t got = 0;
    if (!transport_.Ioctl(device_, code, nullptr, 0, queue.Reply.data() + count, expected - count, got)) {
      ReportDriverError(kDriverCallError);
      queue.Records.clear();
      return false;
    }
    // The limit keeps count within expected even if the transport reports more than was asked for.
    count += std::min(got, expected - count);
    queue.ByteCount = count;
    ProcessMessages();
    // The cast drops the fraction: 1.9 s is tick 7, 2.0 s is tick 8. The time runs from the start
    // and is not restarted by partial data.
    timedOut = static_cast<int>((clock_.Now() - start) / 0.25) >= 8;
  }
  // Decided by the count and not by timedOut, so a reply completed in the last round still
  // succeeds.
  if (count < expected) {
    ReportDriverError("Device's response is timeout !");
    queue.Records.clear();
    return false;
  }
  return true;
}

void ProgrammerLink::ReportDriverError(const std::string& message) {
  // Every failure is reported, also when the system gives no error code;
  // the system's text is added when there is one.
  const std::uint32_t code = transport_.LastError();
  // Set before the event and the message box, so code that runs from either already sees it.
  DriverErrorFlag = true;
  std::string text = message;
  if (code != 0) {
    std::string system = transport_.ErrorText(code);
    while (!system.empty() && (system.back() == '\r' || system.back() == '\n')) system.pop_back();
    text += "\r\n" + system;
  }
  if (OnDriverEvent) OnDriverEvent({true, message, code, code != 0 ? transport_.ErrorText(code) : std::string()});
  MsgBoxOrLog(text, "Error", MB_ICONERROR);
}

// Walks records of code, length and data from offset 4 until 0xFF or the end: 02 04 14 01 00 00
// gives "DWORD:276".
void ProgrammerLink::ParseInfoBlock(std::vector<std::string>& lines) const {
  lines.clear();
  const auto& b = sysResults_.InfoBlock;
  char version[32];
  std::snprintf(version, sizeof version, "VERSION:$%08X",
                static_cast<unsigned>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24));
  lines.emplace_back(version);
  std::size_t at = 4;
  while (at < b.size() && b[at] != 0xFF) {
    const std::uint8_t code = b[at];
    // The length of an unknown code cannot be relied on, so only one byte is skipped and the next
    // is tried as a code.
    if (code != 0 && code != 1 && code != 2 && code != 5) {
      ++at;
      continue;
    }
    if (at + 1 >= b.size()) break;
    const std::size_t n = b[at + 1];
    const std::size_t from = at + 2;
    // The stated length may run past the block; only the bytes present are used.
    const std::size_t avail = from < b.size() ? std::min(n, b.size() - from) : 0;
    if (code == 5) {
      lines.push_back("STRING:" + std::string(reinterpret_cast<const char*>(b.data() + from), avail));
    } else {
      std::uint32_t value = 0;
      const std::size_t width = code == 0 ? 1 : code == 1 ? 2 : 4;
      for (std::size_t k = 0; k < std::min(width, avail); ++k) value |= static_cast<std::uint32_t>(b[from + k]) << (8 * k);
      lines.push_back(std::string(code == 0 ? "BYTE:" : code == 1 ? "WORD:" : "DWORD:") + std::to_string(value));
    }
    // Steps by the stated length, not the bytes used, so a number stored with extra bytes does not
    // put the walk out of step.
    at += n + 2;
  }
}

int ProgrammerLink::MsgBoxOrLog(const std::string& text, const std::string& caption, unsigned flags) {
  // In log mode no one is asked, and a question counts as answered with yes.
  if (LogMode) {
    JobLog.push_back("\r\n" + caption + "\r\n" + text);
    return IDYES;
  }
  return prompt_.MessageBox(text, caption, flags);
}

}  // namespace qb::programmer
