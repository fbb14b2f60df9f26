/*
 * Opens, configures and drives a Linux serial line through termios and ioctl, lists the ports the
 * system has, and turns line settings into names and back. Open translates the settings into
 * termios flags, hands a rate without a constant to SetTerminalBaudRate, and stores the descriptor
 * in FHandle once the port is set up. Read, Write and the modem-line calls work on that
 * descriptor; -1 means closed. A failing read or write goes through Fail, which closes the port
 * before it throws, so Open must succeed again before further use.
 */
#include "platform/serial_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/text.h"

namespace qb::platform {

namespace {

// Copies the text at once, because a later strerror call may overwrite the buffer it returns.
std::string ErrorText(int error) { return std::strerror(error); }

// The termios constant of a rate; B0 when it has none.
speed_t SpeedConstant(uint32_t rate) {
  // Termios takes rate codes, which need not equal the rate. The named rates 14400, 56000, 128000
  // and 256000 have no entry here, so Open sets them through SetTerminalBaudRate.
  static const std::pair<uint32_t, speed_t> kSpeeds[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
      {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
      {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
  for (const auto& [value, constant] : kSpeeds)
    if (value == rate) return constant;
  return B0;
}

}  // namespace

const std::vector<uint32_t>& NamedBaudRates() {
  static const std::vector<uint32_t> kRates = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                               19200, 38400, 56000, 57600, 115200, 128000, 256000};
  return kRates;
}

bool IsNamedBaudRate(uint32_t rate) {
  const auto& rates = NamedBaudRates();
  return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

std::string_view ParityName(TParity parity) {
  switch (parity) {
    case TParity::Odd: return "Odd";
    case TParity::Even: return "Even";
    case TParity::Mark: return "Mark";
    case TParity::Space: return "Space";
    case TParity::None: break;
  }
  return "None";
}

std::string_view StopBitsName(TStopBits stopBits) {
  return stopBits == TStopBits::Two ? "2" : stopBits == TStopBits::OneAndHalf ? "1.5" : "1";
}

std::string_view FlowControlName(TFlowControl flow) {
  switch (flow) {
    case TFlowControl::XonXoff: return "XON/XOFF";
    case TFlowControl::RtsCts: return "RTS/CTS";
    case TFlowControl::None: break;
  }
  return "None";
}

// Compares with the output of ParityName, so both directions share one spelling. A new enumerator
// must join this list too, or its name would give the default.
TParity ParityFromName(std::string_view name, TParity defaultValue) {
  for (TParity p : {TParity::None, TParity::Odd, TParity::Even, TParity::Mark, TParity::Space})
    if (SameText(name, ParityName(p))) return p;
  return defaultValue;
}

TStopBits StopBitsFromName(std::string_view name, TStopBits defaultValue) {
  for (TStopBits s : {TStopBits::One, TStopBits::Two, TStopBits::OneAndHalf})
    if (SameText(name, StopBitsName(s))) return s;
  return defaultValue;
}

TFlowControl FlowControlFromName(std::string_view name, TFlowControl defaultValue) {
  for (TFlowControl f : {TFlowControl::None, TFlowControl::XonXoff, TFlowControl::RtsCts})
    if (SameText(name, FlowControlName(f))) return f;
  return defaultValue;
}

std::vector<std::string> SystemSerialPorts() {
  std::vector<std::string> ports;
  DIR* folder = ::opendir("/sys/class/tty");
  if (folder == nullptr) return ports;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    const std::string sys = "/sys/class/tty/" + name;
    struct stat info {};
    // Virtual terminals and pseudo-terminals have no device behind them.
    if (::stat((sys + "/device").c_str(), &info) != 0) continue;
    // A serial-core port without a UART reports the type 0.
    std::ifstream type(sys + "/type");
    // A port is skipped when its type can be read and is 0; where there is no type file the
    // extraction fails and the port stays listed.
    int typeNumber = -1;
    if (type >> typeNumber && typeNumber == 0) continue;
    ports.push_back("/dev/" + name);
  }
  ::closedir(folder);
  // readdir gives no useful order. The sort is by character, so /dev/ttyS10 comes before
  // /dev/ttyS2.
  std::sort(ports.begin(), ports.end());
  return ports;
}

void ApplyLineSettings(termios& tio, const TSerialSettings& settings) {
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE is a field of several bits, so the old size must be cleared before a new one is or-ed
  // in. Clearing the other flags keeps the previous user's parity, stop bits and flow control from
  // leaking through.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD;
  // Out-of-range sizes move to the nearest valid one: 0 becomes 5 and 9 becomes 8, which takes the
  // default branch.
  switch (std::clamp(settings.DataBits, 5, 8)) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
  }
  if (settings.StopBits == TStopBits::Two) tio.c_cflag |= CSTOPB;
  switch (settings.Parity) {
    case TParity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case TParity::Even: tio.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant, and PARODD then selects its value: set for mark, clear
    // for space.
    case TParity::Mark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case TParity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
    case TParity::None: break;
  }
  if (settings.Parity != TParity::None && settings.CheckParity) tio.c_iflag |= INPCK;
  if (settings.FlowControl == TFlowControl::XonXoff) tio.c_iflag |= IXON | IXOFF;
  if (settings.FlowControl == TFlowControl::RtsCts) tio.c_cflag |= CRTSCTS;
}

TSerialPort::~TSerialPort() { Close(); }

bool TSerialPort::Open() {
  FOpenError.clear();
  // An open port is left as it is; settings changed since then take effect after Close and another
  // Open.
  if (FHandle >= 0) return true;
  if (FSettings.Port.empty()) {
    FOpenError = "no port name";
    return false;
  }
  if (FSettings.StopBits == TStopBits::OneAndHalf) {
    FOpenError = kOneAndHalfStopBits;
    return false;
  }
  // O_NOCTTY keeps the port from becoming the controlling terminal, O_NONBLOCK keeps open from
  // waiting for a carrier, and O_CLOEXEC keeps programs started by exec from inheriting the
  // descriptor.
  const int handle = ::open(FSettings.Port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    FOpenError = ErrorText(errno);
    return false;
  }
  // Callers build the error text before this runs, so the close cannot disturb the errno they
  // report. FHandle is still -1 here, which leaves the port closed.
  auto refuse = [&](const std::string& why) {
    FOpenError = why;
    ::close(handle);
    return false;
  };
  if (!::isatty(handle)) return refuse("not a terminal");
  // No second program may open the port while we hold it.
  if (::ioctl(handle, TIOCEXCL) != 0) return refuse(ErrorText(errno));

  termios tio {};
  if (::tcgetattr(handle, &tio) != 0) return refuse(ErrorText(errno));
  ApplyLineSettings(tio, FSettings);
  // A read returns what has arrived; with O_NONBLOCK an empty read is EAGAIN,
  // so that a read of 0 bytes means the line hung up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = SpeedConstant(FSettings.BaudRate);
  // B0 must not reach cfsetospeed, since termios reads it as a request to hang up.
  if (speed != B0) {
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
  }
  if (::tcsetattr(handle, TCSANOW, &tio) != 0) return refuse(ErrorText(errno));
  // A custom rate comes after tcsetattr because SetTerminalBaudRate reads the settings back and
  // changes just the rate. With 14400, the line flags are applied first, then the rate; a rate of
  // 0 is refused without trying.
  if (speed == B0 && (FSettings.BaudRate == 0 || !SetTerminalBaudRate(handle, FSettings.BaudRate)))
    return refuse("baud rate " + std::to_string(FSettings.BaudRate) + " not supported");
  // DTR and RTS stay low where the line has them (a pseudo-terminal has not).
  int lines = TIOCM_DTR;
  // Under RTS/CTS flow control the driver works RTS itself, so DTR alone is lowered then.
  if (FSettings.FlowControl != TFlowControl::RtsCts) lines |= TIOCM_RTS;
  (void)::ioctl(handle, TIOCMBIC, &lines);
  FHandle = handle;
  return true;
}

bool TSerialPort::ModemLines(TModemLines& lines) const {
  int bits = 0;
  if (FHandle < 0 || ::ioctl(FHandle, TIOCMGET, &bits) != 0) return false;
  lines.Cts = bits & TIOCM_CTS;
  lines.Dsr = bits & TIOCM_DSR;
  lines.Dcd = bits & TIOCM_CAR;
  lines.Ri = bits & TIOCM_RNG;
  lines.Dtr = bits & TIOCM_DTR;
  lines.Rts = bits & TIOCM_RTS;
  return true;
}

namespace {

// TIOCMBIS and TIOCMBIC touch just the lines in the mask, so changing DTR leaves RTS alone and the
// reverse.
bool SetModemLine(int handle, int line, bool on) {
  return handle >= 0 && ::ioctl(handle, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

}  // namespace

bool TSerialPort::SetDtr(bool on) { return SetModemLine(FHandle, TIOCM_DTR, on); }
bool TSerialPort::SetRts(bool on) { return SetModemLine(FHandle, TIOCM_RTS, on); }

bool TSerialPort::Close() {
  if (FHandle < 0) return true;
  // The handle is forgotten before the close, so a failed close is not repeated on a descriptor
  // number that Linux may already have reused.
  const int handle = std::exchange(FHandle, -1);
  return ::close(handle) == 0;
}

void TSerialPort::Purge() {
  if (FHandle >= 0) ::tcflush(FHandle, TCIOFLUSH);
}

// The error arrives by value, so Close cannot change it. An error of 0 leaves out the system text,
// as in "Write timeout on /dev/ttyUSB0."
void TSerialPort::Fail(const std::string& what, int error) {
  Close();
  throw ESerialPort(what + " " + FSettings.Port + (error != 0 ? ": " + ErrorText(error) : std::string()) +
                    ".");
}

size_t TSerialPort::Read(uint8_t* buffer, size_t count) {
  if (FHandle < 0) throw ESerialPort("Port " + FSettings.Port + " is not open.");
  // A read of 0 bytes would return 0, which the loop below takes for a hang-up.
  if (count == 0) return 0;
  for (;;) {
    const ssize_t got = ::read(FHandle, buffer, count);
    if (got > 0) return static_cast<size_t>(got);
    if (got == 0) Fail("Connection lost on", 0);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    Fail("Read error on", errno);
  }
}

void TSerialPort::Write(const uint8_t* data, size_t count) {
  if (FHandle < 0) throw ESerialPort("Port " + FSettings.Port + " is not open.");
  using Clock = std::chrono::steady_clock;
  // The deadline is set once for the whole call, and partial progress does not extend it: 10 bytes
  // get 1000 + 100 * 10 = 2000 ms. The steady clock ignores changes of the system time.
  const auto deadline = Clock::now() + std::chrono::milliseconds(1000 + 100 * static_cast<int64_t>(count));
  size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(FHandle, data + done, count - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Fail("Write error on", errno);
    // Reached when the driver takes nothing more for now. Less than a whole millisecond left
    // counts as a timeout, by which time part of the data may already have been accepted.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) Fail("Write timeout on", 0);
    pollfd wait{FHandle, POLLOUT, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) Fail("Write error on", errno);
    if (ready > 0 && (wait.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) Fail("Connection lost on", 0);
  }
}

}  // namespace qb::platform
