// Serial ports over POSIX termios: a port opened without becoming the
// controlling terminal, non-blocking and exclusive, in raw mode, with reads
// that return at once with what has arrived and writes bounded in time.
// Rates without a termios constant go through termios2 (BOTHER).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct termios;

namespace qb::platform {

// A failure of an open port (hang-up, read or write error, write timeout).
class ESerialPort : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TParity { None, Odd, Even, Mark, Space };
// Linux has no 1.5 stop bits: a port asked for them does not open.
enum class TStopBits { One, Two, OneAndHalf };
enum class TFlowControl { None, XonXoff, RtsCts };

struct TSerialSettings {
  std::string Port;  // the device path, "/dev/ttyUSB0"
  uint32_t BaudRate = 9600;
  int DataBits = 8;  // 5 to 8
  TStopBits StopBits = TStopBits::One;
  TParity Parity = TParity::None;
  TFlowControl FlowControl = TFlowControl::None;
  // With parity: received bytes are checked (a byte with a parity error
  // reads as 0); without the check they pass as they came.
  bool CheckParity = true;
};

// The modem lines of a port: the inputs and the two outputs as set.
struct TModemLines {
  bool Cts = false, Dsr = false, Dcd = false, Ri = false, Dtr = false, Rts = false;
};

// The message a port asked for 1.5 stop bits gives.
inline constexpr const char* kOneAndHalfStopBits = "One and a half stop bits are not supported on this system.";

// Puts the line settings (data bits, stop bits, parity and its check, flow
// control) into a raw-mode termios; the rate is set apart.
void ApplyLineSettings(termios& tio, const TSerialSettings& settings);

// The named rates a port offers, ascending; any other rate is a custom one.
const std::vector<uint32_t>& NamedBaudRates();
bool IsNamedBaudRate(uint32_t rate);

// Names used in settings files and set-up dialogs.
std::string_view ParityName(TParity parity);      // "None", "Odd", "Even", "Mark", "Space"
std::string_view StopBitsName(TStopBits stopBits);  // "1", "2", "1.5"
std::string_view FlowControlName(TFlowControl flow);  // "None", "XON/XOFF", "RTS/CTS"
// The value for a name as written above (letter case ignored); the default
// when the name is unknown.
TParity ParityFromName(std::string_view name, TParity defaultValue);
TStopBits StopBitsFromName(std::string_view name, TStopBits defaultValue);
TFlowControl FlowControlFromName(std::string_view name, TFlowControl defaultValue);

// The system's serial ports with hardware behind them (each /dev/<name> whose
// /sys/class/tty/<name> has a device link), sorted.
std::vector<std::string> SystemSerialPorts();

// What a serial port offers the programs that talk through one.
class ISerialPort {
 public:
  virtual ~ISerialPort() = default;

  virtual TSerialSettings& Settings() = 0;
  virtual bool Connected() const = 0;
  // Opens the port named in the settings; false when it cannot be opened
  // (OpenError() then tells why).
  virtual bool Open() = 0;
  // Closes an open port; false when closing failed (the port counts as
  // closed all the same).
  virtual bool Close() = 0;
  // Discards what was received and not read, and what was written and not
  // sent.
  virtual void Purge() = 0;
  // Up to `count` bytes that have arrived, without waiting; 0 when nothing
  // is waiting. A hang-up or a read error throws ESerialPort.
  virtual size_t Read(uint8_t* buffer, size_t count) = 0;
  // Writes all bytes, waiting at most 100 ms per byte plus 1000 ms; a
  // timeout, a hang-up or a write error throws ESerialPort.
  virtual void Write(const uint8_t* data, size_t count) = 0;
  // The modem lines of an open port; false when the port is closed or has
  // no modem lines (a pseudo-terminal, a port without them).
  virtual bool ModemLines(TModemLines& lines) const {
    (void)lines;
    return false;
  }
  // Raises or lowers DTR or RTS; false when the port has no such line.
  virtual bool SetDtr(bool on) {
    (void)on;
    return false;
  }
  virtual bool SetRts(bool on) {
    (void)on;
    return false;
  }
};

class TSerialPort : public ISerialPort {
 public:
  TSerialPort() = default;
  ~TSerialPort() override;
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  TSerialSettings& Settings() override { return FSettings; }
  bool Connected() const override { return FHandle >= 0; }
  bool Open() override;
  bool Close() override;
  void Purge() override;
  size_t Read(uint8_t* buffer, size_t count) override;
  void Write(const uint8_t* data, size_t count) override;
  bool ModemLines(TModemLines& lines) const override;
  bool SetDtr(bool on) override;
  bool SetRts(bool on) override;

  const std::string& OpenError() const { return FOpenError; }
  int Handle() const { return FHandle; }

 private:
  // Closes the handle after a failure of the open port and throws.
  [[noreturn]] void Fail(const std::string& what, int error);

  TSerialSettings FSettings;
  int FHandle = -1;
  std::string FOpenError;
};

// The output rate of a terminal as the kernel holds it (termios2), for any
// rate, named or custom; 0 when it cannot be read.
uint32_t TerminalBaudRate(int handle);
// Sets both rates of a terminal to any rate (termios2, BOTHER); false when
// the terminal refuses. Leaves the other settings alone.
bool SetTerminalBaudRate(int handle, uint32_t rate);

}  // namespace qb::platform
