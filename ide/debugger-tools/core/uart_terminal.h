// The serial terminal without its window: the received bytes as display and
// log lines, the sent text with its escapes and line ends, send-as-typing,
// the file sender, and the hand-over of received blocks from a reader thread
// to the thread that owns the terminal.
//
// A reader thread appends each block it reads to a locked queue; the owner
// drains the queue on its timer (Tick), so everything but the queue lives on
// the owner's thread. A hang-up or read error ends the reader; the next Tick
// takes the common error path.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/serial_port.h"

namespace qb::ide::tools {

enum class TLineEnd { CrLf, Lf, Cr };
enum class TByteFormat { Ascii, Hex, Dec, Bin };

// The text of one byte in the HEX, DEC and BIN formats ("0x41 ", "065 ",
// "0b01000001 "); in ASCII the byte itself.
std::string FormatByte(uint8_t b, TByteFormat format);
// Characters one formatted byte takes: 1, 5, 4 or 11.
size_t FormattedWidth(TByteFormat format);
// "#" and two hexadecimal digits become that byte; any other "#" stays.
std::string ExpandHexEscapes(std::string_view text);
// What to send when the send box changed from `old` to `now` while typing.
std::string TypedDelta(const std::string& old, const std::string& now);
// Port names in order, numbers inside the names compared by value.
bool PortNameLess(const std::string& a, const std::string& b);
// The system's serial ports in that order.
std::vector<std::string> TerminalPortList();
// "hh:mm:ss" of the local time of day.
std::string CurrentTimeText();
// Logging can start: the file exists, or its folder exists and the name is
// no folder.
bool LogFileNameUsable(const std::string& name);
// A file to send exists.
bool SendFileNameUsable(const std::string& name);

// The modem lines of an open port, as far as the device reports them.
struct TModemLines {
  bool Known = false;  // false: the device has no modem lines (a pty)
  bool Cts = false, Dsr = false, Dcd = false, Ri = false, Dtr = false, Rts = false;
};

// Line settings as the terminal's lists offer them.
struct TTerminalSettings {
  std::string Port;
  uint32_t BaudRate = 9600;
  int StopIndex = 0;     // "One Stop Bit", "One and a Half Stop Bits", "Two Stop Bits"
  int ParityIndex = 2;   // "Even", "Mark", "None", "Odd", "Space"
  bool CheckParity = false;
  int DataBits = 8;
  size_t BufferSize = 1024;
  int FlowIndex = 0;     // "None", "Hardware", "Software"
};

class TUartTerminal {
 public:
  using TClock = std::function<std::string()>;

  explicit TUartTerminal(platform::ISerialPort& port, TClock clock = CurrentTimeText);
  ~TUartTerminal();
  TUartTerminal(const TUartTerminal&) = delete;
  TUartTerminal& operator=(const TUartTerminal&) = delete;
  void SetClock(TClock clock) { FClock = std::move(clock); }

  // Choices of the window.
  TLineEnd LineEnd = TLineEnd::CrLf;
  TByteFormat Format = TByteFormat::Ascii;
  bool AddTimeReceive = false;
  bool AddTimeSend = false;
  bool AppendNewLine = false;
  bool SupportAscii = false;
  bool HardwareFlow = false;

  // A line for the message box.
  std::function<void(const std::string&)> OnMessage;
  // Lets the owner's events through during long receives and sends (once
  // per 256 bytes).
  std::function<void()> ProcessEvents;
  // The port opened or closed.
  std::function<void(bool open)> OnOpenChanged;

  // Opens the port; on failure the lines of a port error, the common error
  // path, and false (OpenError() tells the reason).
  bool Connect(const TTerminalSettings& settings);
  // Closes an open port with its message line; false when closing failed.
  bool Disconnect();
  bool Connected() const;
  const std::string& PortName() const { return FPortName; }
  const std::string& OpenError() const { return FOpenError; }
  // The common error path: "Error: " + what, then the port closes.
  void HandleError(const std::string& what);

  // Owner's timer: drains the received blocks, reports a failed reader.
  // True when the receive lines changed.
  bool Tick();
  // Processes received bytes as they arrived (used by Tick).
  void ProcessReceived(const uint8_t* data, size_t count);
  void ResetReceiveState() { FPrevByte = 0; }

  // Sends a text (escapes, time stamp, line end as chosen); with a target
  // the bytes are collected there instead of being written.
  void SendText(std::string text, std::string* target = nullptr);
  // Sends the text typed so far as far as it is new.
  void SendEditChanged(const std::string& now);
  void ResetTyped(const std::string& text) { FPrevSendText = text; }
  // Sends a file's lines; StopSending ends it between bytes and blocks.
  // False when the file could not be read.
  bool SendFile(const std::string& fileName);
  void StopSending() { FSendingFile = false; }
  bool SendingFile() const { return FSendingFile; }

  // Logging of the receive lines to a file.
  void StartLogging(const std::string& fileName, bool append);
  void StopLogging();
  bool Logging() const { return FLogging; }

  // Modem lines (polled by the owner) and the two output lines.
  TModemLines ModemLines() const;
  // False when the port refuses (one message line).
  bool SetDtr(bool on);
  bool SetRts(bool on);
  TModemLines Lamps;  // what the owner shows; the output lines as set here

  std::vector<std::string> SendLines, RecvLines;
  bool SendDisplayChanged = false;
  void ClearSend() { SendLines.clear(); SendDisplayChanged = true; }
  void ClearReceive() { RecvLines.clear(); }

 private:
  void Message(const std::string& text) { if (OnMessage) OnMessage(text); }
  void AppendDisplayByte(bool receive, uint8_t b);
  void RemoveLineEndChar();
  void NewDisplayLine(bool receive);
  void WriteLog(const std::string& text, bool lineEnd);
  void WritePort(const std::string& bytes);
  void StartReader();
  void StopReader();
  void Pump(size_t& counter);
  bool SetLine(bool dtr, bool on, const char* name);

  platform::ISerialPort& FPort;
  TClock FClock;
  std::string FPortName, FOpenError;
  uint8_t FPrevByte = 0;
  std::string FPrevSendText, FLastRxTimeText, FLogLine, FLogName;
  bool FLogging = false, FSendingFile = false;
  // Open as far as the owner knows: a port the reader found hung up stays
  // open here until the next Tick takes the error path.
  bool FOpen = false;
  std::FILE* FLogStream = nullptr;
  size_t FBlockSize = 1024;

  // The reader and its queue; FPortLock serialises the port's calls of the
  // reader and the owner.
  std::thread FReader;
  std::atomic<bool> FStopReader{false};
  mutable std::mutex FPortLock;
  std::mutex FQueueLock;
  std::deque<std::vector<uint8_t>> FQueue;
  std::string FReaderError;  // under FQueueLock
  bool FReaderFailed = false;
};

}  // namespace qb::ide::tools
