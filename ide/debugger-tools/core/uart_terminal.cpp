/*
 * Runs a serial terminal without its window. Connect opens the port and starts a reader thread
 * that queues blocks; Tick, on the owner's thread, empties the queue into ProcessReceived, which
 * builds the display lines and the log text. In the other direction SendText echoes the bytes to
 * the send lines and either writes them or collects them for SendFile. FPortLock guards the port
 * and FQueueLock the queue, and the reader is joined before the port is closed.
 */
#include "ide/debugger-tools/core/uart_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <utility>

#include "ide/common/ide_utils.h"
#include "platform/numparse.h"
#include "platform/paths.h"

namespace qb::ide::tools {

namespace fs = std::filesystem;

namespace {

// The handle of a real port, for waiting and for the modem lines; -1 for
// any other port.
int PortHandle(const platform::ISerialPort& port) {
  const auto* real = dynamic_cast<const platform::TSerialPort*>(&port);
  return real ? real->Handle() : -1;
}

}  // namespace

std::string FormatByte(uint8_t b, TByteFormat format) {
  switch (format) {
    case TByteFormat::Hex: return "0x" + platform::IntToHex(int32_t{b}, 2) + " ";
    case TByteFormat::Dec: return IntToStrZeroPad(b, 3) + " ";
    case TByteFormat::Bin: {
      // The grouping blanks go, so that the text is "0b", eight digits and one blank: the 11
      // characters FormattedWidth counts.
      std::string text = IntToBinGrouped(b, 8);
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
      return "0b" + text + " ";
    }
    case TByteFormat::Ascii: break;
  }
  return std::string(1, char(b));
}

// Must agree with FormatByte, since RemoveLineEndChar cuts this many characters to take one byte
// back off the display.
size_t FormattedWidth(TByteFormat format) {
  switch (format) {
    case TByteFormat::Hex: return 5;
    case TByteFormat::Dec: return 4;
    case TByteFormat::Bin: return 11;
    case TByteFormat::Ascii: break;
  }
  return 1;
}

std::string ExpandHexEscapes(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '#') {
      out += text[i++];
      continue;
    }
    if (text.size() - i < 3) break;  // too short for an escape: the rest as it is
    const int hi = platform::HexDigit(text[i + 1]), lo = platform::HexDigit(text[i + 2]);
    if (hi >= 0 && lo >= 0) {
      out += char(hi * 16 + lo);
      i += 3;
    } else {
      // Only the "#" is passed over, so the next character is looked at afresh: "##41" gives "#A".
      out += '#';
      ++i;
    }
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// Tries text added at the end, then text added in front, then a change in the middle. Text that
// was only deleted gives an empty result, as nothing new was typed.
std::string TypedDelta(const std::string& old, const std::string& now) {
  if (old.empty()) return now;
  if (now.empty() || now == old) return {};
  if (now.compare(0, old.size(), old) == 0 && now.size() > old.size()) return now.substr(old.size());
  const size_t at = now.find(old);
  if (at != std::string::npos && at + old.size() == now.size()) return now.substr(0, at);
  size_t head = 0;
  while (head < old.size() && head < now.size() && old[head] == now[head]) ++head;
  // The tail may not reach into the head already matched. For "aa" changed to "a" the head is 1
  // and the tail stays 0; counting that "a" twice would make the length below wrap around.
  size_t tail = 0;
  while (tail < old.size() - head && tail < now.size() - head &&
         old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  // "abcd" changed to "abXcd" has a head of 2 and a tail of 2, which leaves "X".
  return now.substr(head, now.size() - head - tail);
}

bool PortNameLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])), db = std::isdigit(static_cast<unsigned char>(b[j]));
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      // Digit runs are compared as text, so a number of any length cannot overflow. Once leading
      // zeros are gone the shorter run is the smaller number: "COM9" comes before "COM10".
      std::string_view na(a.data() + i, ei - i), nb(b.data() + j, ej - j);
      while (na.size() > 1 && na[0] == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb[0] == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    const int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[j]));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  // All compared parts are equal, so the name with less left over comes first. "COM1" and "COM01"
  // rank as equal.
  return a.size() - i < b.size() - j;
}

std::vector<std::string> TerminalPortList() {
  std::vector<std::string> ports = platform::SystemSerialPorts();
  std::sort(ports.begin(), ports.end(), PortNameLess);
  return ports;
}

std::string CurrentTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

bool LogFileNameUsable(const std::string& name) {
  // The error_code forms report a failed lookup as false instead of throwing.
  std::error_code ec;
  if (name.empty()) return false;
  const fs::path path(name);
  if (fs::is_regular_file(path, ec)) return true;
  if (fs::is_directory(path, ec)) return false;
  // A bare file name has no parent path and is looked up in the current folder.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  return path.has_filename() && fs::is_directory(folder, ec);
}

// The most a file sent to the port may hold: hours of a fast serial line.
constexpr uint64_t kMaxSendFileBytes = uint64_t(16) << 20;

bool SendFileNameUsable(const std::string& name) {
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(fs::path(name), ec);
}

// The port is held by reference and must outlive the terminal, whose destructor still closes it.
TUartTerminal::TUartTerminal(platform::ISerialPort& port, TClock clock) : FPort(port), FClock(std::move(clock)) {}

bool TUartTerminal::Connected() const {
  // The mutex is not recursive, so a method that already holds FPortLock must not call this.
  std::lock_guard lock(FPortLock);
  return FPort.Connected();
}

TUartTerminal::~TUartTerminal() {
  // The reader uses the port and the queue, so it has to end before either goes away.
  StopReader();
  FPort.Close();
  if (FLogging) StopLogging();
}

bool TUartTerminal::Connect(const TTerminalSettings& settings) {
  FOpenError.clear();
  std::string name = settings.Port;
  // For a name of blanks only, both searches find nothing and the erasures leave it empty.
  name.erase(0, name.find_first_not_of(" \t"));
  name.erase(name.find_last_not_of(" \t") + 1);
  if (name.empty()) return false;
  if (Connected()) return true;
  FPortName = settings.Port;
  platform::TSerialSettings& s = FPort.Settings();
  s.Port = settings.Port;
  s.BaudRate = settings.BaudRate;
  s.DataBits = settings.DataBits;
  s.StopBits = settings.StopIndex == 2   ? platform::TStopBits::Two
               : settings.StopIndex == 1 ? platform::TStopBits::OneAndHalf
                                         : platform::TStopBits::One;
  static const platform::TParity kParity[] = {platform::TParity::Even, platform::TParity::Mark,
                                              platform::TParity::None, platform::TParity::Odd,
                                              platform::TParity::Space};
  // The table follows the order of the parity list; an index outside 0 to 4 takes the nearest
  // entry, so -1 gives Even.
  s.Parity = kParity[std::clamp(settings.ParityIndex, 0, 4)];
  s.CheckParity = settings.CheckParity;
  s.FlowControl = settings.FlowIndex == 1   ? platform::TFlowControl::RtsCts
                  : settings.FlowIndex == 2 ? platform::TFlowControl::XonXoff
                                            : platform::TFlowControl::None;
  HardwareFlow = settings.FlowIndex == 1;
  // At least one byte, so that the reader's block is never empty.
  FBlockSize = std::max<size_t>(settings.BufferSize, 1);
  Lamps.Dtr = Lamps.Rts = false;
  bool opened = false;
  {
    std::lock_guard lock(FPortLock);
    opened = FPort.Open();
    if (!opened) {
      const auto* real = dynamic_cast<const platform::TSerialPort*>(&FPort);
      FOpenError = real && !real->OpenError().empty() ? real->OpenError() : "the port could not be opened";
    }
  }
  // Handled after the lock is released, because HandleError reaches Connected, which takes
  // FPortLock again.
  if (!opened) {
    Message("Communication port '" + FPortName + "' could not be opened.");
    HandleError(FOpenError);
    return false;
  }
  // A CR left from the last connection must not pair with an LF that arrives first on this one.
  FPrevByte = 0;
  // ProcessReceived drops its bytes while this is false.
  FOpen = true;
  StartReader();
  Message("Connected to " + FPortName);
  if (OnOpenChanged) OnOpenChanged(true);
  return true;
}

bool TUartTerminal::Disconnect() {
  // Cleared first, so that a ProcessReceived that is still running, when this is called from
  // ProcessEvents, stops at its next byte.
  FOpen = false;
  Lamps.Dtr = Lamps.Rts = false;
  // Joined without holding FPortLock, which the reader may be waiting for.
  StopReader();
  // A port that is closed already counts as success, with no message and no OnOpenChanged call.
  if (!Connected()) return true;
  bool closed;
  {
    std::lock_guard lock(FPortLock);
    closed = FPort.Close();
  }
  if (closed) Message("Disconnected from " + FPortName);
  if (OnOpenChanged) OnOpenChanged(false);
  return closed;
}

// After an ordinary close OnOpenChanged(false) runs twice, once in Disconnect and once here, so
// its handler must bear the repeat.
void TUartTerminal::HandleError(const std::string& what) {
  Message("Error: " + what);
  if (!Disconnect()) Message("Unable to close COM port: " + FPortName + ".");
  // A port the reader found hung up is closed already: its controls return
  // all the same.
  if (OnOpenChanged) OnOpenChanged(false);
}

void TUartTerminal::StartReader() {
  FStopReader = false;
  {
    std::lock_guard lock(FQueueLock);
    // Blocks and a failure left from an earlier connection would otherwise show up at the next
    // Tick.
    FQueue.clear();
    FReaderFailed = false;
    FReaderError.clear();
  }
  const int handle = PortHandle(FPort);
  FReader = std::thread([this, handle] {
    std::vector<uint8_t> block(FBlockSize);
    while (!FStopReader) {
      if (handle >= 0) {
        pollfd wait{handle, POLLIN, 0};
        // The wait runs without FPortLock, so the owner can write meanwhile, and ends after 20 ms
        // at most, so that the stop flag is noticed soon.
        if (::poll(&wait, 1, 20) <= 0) continue;
      }
      size_t got = 0;
      try {
        std::lock_guard lock(FPortLock);
        // Checked again because the stop may have been asked for while this thread waited for the
        // lock.
        if (FStopReader) break;
        got = FPort.Read(block.data(), block.size());
      } catch (const std::exception& e) {
        // FPortLock was released on leaving the try block, so the reader never holds both locks at
        // once.
        std::lock_guard lock(FQueueLock);
        FReaderFailed = true;
        FReaderError = e.what();
        return;
      }
      if (got > 0) {
        std::lock_guard lock(FQueueLock);
        FQueue.emplace_back(block.begin(), block.begin() + long(got));
      } else if (handle < 0) {
        // Without a handle there is nothing to poll, and an empty read would otherwise spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
}

void TUartTerminal::StopReader() {
  FStopReader = true;
  // With no thread running there is nothing to join, so a repeated call does no harm.
  if (FReader.joinable()) FReader.join();
}

bool TUartTerminal::Tick() {
  std::vector<uint8_t> data;
  bool failed;
  std::string error;
  {
    std::lock_guard lock(FQueueLock);
    // Only the copying is done under the lock. Processing can run the owner's events, and a nested
    // Tick would then wait for this lock forever.
    for (const auto& block : FQueue) data.insert(data.end(), block.begin(), block.end());
    FQueue.clear();
    // Taking the flag back makes each failure reported once.
    failed = std::exchange(FReaderFailed, false);
    error = FReaderError;
  }
  const size_t before = RecvLines.empty() ? 0 : RecvLines.back().size();
  const size_t lines = RecvLines.size();
  // What arrived before a hang-up is still shown and logged.
  if (!data.empty()) ProcessReceived(data.data(), data.size());
  if (failed) HandleError(error);
  return RecvLines.size() != lines || (!RecvLines.empty() && RecvLines.back().size() != before);
}

void TUartTerminal::Pump(size_t& counter) {
  // Runs after the 256th byte, the 512th and so on; a shorter block does not call the owner at
  // all.
  if (++counter % 256 == 0 && ProcessEvents) ProcessEvents();
}

void TUartTerminal::ProcessReceived(const uint8_t* data, size_t count) {
  size_t pumped = 0;
  for (size_t i = 0; i < count; ++i) {
    // The owner's events, let through by Pump, may have disconnected; the rest of the block is
    // then dropped.
    if (!FOpen) return;
    const uint8_t b = data[i];
    const std::string time = FClock();
    // A new stamped line starts when the clock text changes, so bytes within the same second share
    // one stamp.
    if (AddTimeReceive && time != FLastRxTimeText) {
      if (FLogging) {
        // The log follows the display: the very first line has no line
        // before it to end.
        if (!RecvLines.empty()) WriteLog(FLogLine, true);
        FLogLine = time + ' ';
      }
      RecvLines.push_back(time + ' ');
    }
    // Kept current with stamps off too, so switching them on takes effect at the next change of
    // the clock text.
    FLastRxTimeText = time;
    switch (LineEnd) {
      case TLineEnd::CrLf:
        if (FPrevByte == '\r' && b == '\n') {
          // The CR was shown before it was known that an LF would follow, so it is taken back now.
          RemoveLineEndChar();
          NewDisplayLine(true);
        } else {
          AppendDisplayByte(true, b);
        }
        break;
      case TLineEnd::Lf:
        if (b == '\n') NewDisplayLine(true);
        else AppendDisplayByte(true, b);
        break;
      case TLineEnd::Cr:
        if (b == '\r') NewDisplayLine(true);
        else AppendDisplayByte(true, b);
        break;
    }
    FPrevByte = b;
    Pump(pumped);
  }
}

void TUartTerminal::AppendDisplayByte(bool receive, uint8_t b) {
  std::vector<std::string>& lines = receive ? RecvLines : SendLines;
  if (lines.empty()) lines.emplace_back();
  std::string text, logged;
  if (Format == TByteFormat::Ascii) {
    // A zero byte is not shown, yet ProcessReceived still keeps it as the previous byte, so CR, 0,
    // LF does not end a line.
    if (b == 0) return;
    if (b == '\r') {
      // The first CR of a line is shown twice, later ones once. For "A", CR, LF the display holds
      // "A" and two CRs, of which RemoveLineEndChar takes one; the log holds one CR and is left
      // with "A".
      text = lines.back().find('\r') == std::string::npos ? "\r\r" : "\r";
      logged = "\r";
    } else {
      text = logged = std::string(1, char(b));
    }
  } else {
    text = logged = FormatByte(b, Format);
  }
  lines.back() += text;
  if (receive && FLogging) FLogLine += logged;
}

void TUartTerminal::RemoveLineEndChar() {
  if (RecvLines.empty()) return;
  const size_t width = FormattedWidth(Format);
  std::string& line = RecvLines.back();
  line.erase(line.size() - std::min(width, line.size()));
  // The log is cut only if it really ends in a CR: logging may have started between the CR and the
  // LF, with an empty log line.
  const std::string cr = Format == TByteFormat::Ascii ? std::string("\r") : FormatByte('\r', Format);
  if (FLogLine.size() >= cr.size() && FLogLine.compare(FLogLine.size() - cr.size(), cr.size(), cr) == 0)
    FLogLine.erase(FLogLine.size() - cr.size());
}

void TUartTerminal::NewDisplayLine(bool receive) {
  if (!receive) {
    SendLines.emplace_back();
    return;
  }
  if (Format == TByteFormat::Ascii && !FLogLine.empty() && FLogLine.back() == '\r') FLogLine += '\r';
  RecvLines.emplace_back();
  if (FLogging) {
    WriteLog(FLogLine, true);
    FLogLine.clear();
  }
}

void TUartTerminal::WritePort(const std::string& bytes) {
  std::lock_guard lock(FPortLock);
  FPort.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void TUartTerminal::SendText(std::string text, std::string* target) {
  if (!Connected()) return;
  // A port that does not report its modem lines reads as CTS off, so with hardware flow nothing is
  // sent or echoed there.
  if (HardwareFlow && !ModemLines().Cts) return;
  // Expanded before the loop, so that the display and the port get the same bytes.
  if (SupportAscii) text = ExpandHexEscapes(text);
  if (AddTimeSend) {
    // The stamp goes to the send display only, not into the buffer. It opens a line of its own
    // unless AppendNewLine has ended the last one.
    const std::string stamp = (AppendNewLine ? std::string() : std::string("\r\n")) + FClock() + ' ';
    for (char c : stamp) AppendDisplayByte(false, uint8_t(c));
  }
  std::string buffer;
  size_t pumped = 0;
  for (char c : text) {
    buffer += c;
    AppendDisplayByte(false, uint8_t(c));
    Pump(pumped);
    // The events let through by Pump may have closed the port. The buffer is written only after
    // the loop, so nothing of this text goes out then.
    if (!Connected()) return;
  }
  if (AppendNewLine) {
    buffer += LineEnd == TLineEnd::CrLf ? "\r\n" : LineEnd == TLineEnd::Lf ? "\n" : "\r";
    NewDisplayLine(false);
  }
  if (buffer.empty()) return;
  if (target) {
    *target += buffer;
  } else {
    WritePort(buffer);
    SendDisplayChanged = true;
  }
}

void TUartTerminal::SendEditChanged(const std::string& now) {
  // Remembered even while disconnected, so text typed offline is not sent with the first change
  // after connecting.
  const std::string old = std::exchange(FPrevSendText, now);
  if (!Connected()) return;
  const std::string delta = TypedDelta(old, now);
  if (!delta.empty()) SendText(delta);
}

bool TUartTerminal::SendFile(const std::string& fileName) {
  // False is kept for a file that cannot be read.
  if (!Connected()) return true;
  // What is sent is read first, whole: a file far larger than a serial
  // line carries in a session, a FIFO or a device is refused.
  std::string text;
  if (!platform::ReadFileBytes(fileName, text, kMaxSendFileBytes, nullptr)) return false;
  FSendingFile = true;
  std::string stream;
  std::istringstream in(text);
  // StopSending, called from the owner's events, ends this loop and the one below through
  // FSendingFile.
  for (std::string line; FSendingFile && std::getline(in, line);) {
    // Lines come out the same from LF and CRLF files; line ends are sent only when AppendNewLine
    // adds them.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SendText(line, &stream);
    if (!Connected()) break;
  }
  SendDisplayChanged = true;
  // Between blocks the port lock is free and the owner's events run. 3000 bytes go out as 1024,
  // 1024 and 952.
  for (size_t at = 0; at < stream.size() && FSendingFile && Connected(); at += 1024) {
    WritePort(stream.substr(at, 1024));
    if (ProcessEvents) ProcessEvents();
  }
  FSendingFile = false;
  return true;
}

void TUartTerminal::StartLogging(const std::string& fileName, bool append) {
  FLogging = true;
  FLogLine.clear();
  FLogName = fileName;
  // A FIFO that no program reads from is refused at once instead of
  // holding the terminal until a reader comes; once open, the log is
  // written as to any file.
  const int fd = platform::OpenForWritingNoWait(fileName, O_CREAT | (append ? O_APPEND : O_TRUNC));
  FLogStream = fd >= 0 ? ::fdopen(fd, append ? "ab" : "wb") : nullptr;
  if (!FLogStream) {
    // A failed fdopen leaves the descriptor open; after a successful one fclose closes it.
    if (fd >= 0) ::close(fd);
    Message("Log file " + fileName + " cannot be opened/created.");
  }
}

void TUartTerminal::WriteLog(const std::string& text, bool lineEnd) {
  // When the log could not be opened FLogging is still set, and the lines end here.
  if (!FLogStream) return;
  (void)std::fwrite(text.data(), 1, text.size(), FLogStream);
  if (lineEnd) (void)std::fwrite("\r\n", 1, 2, FLogStream);
}

void TUartTerminal::StopLogging() {
  // An unfinished last line is written as it stands, without a line end.
  if (!FLogLine.empty()) WriteLog(FLogLine, false);
  FLogLine.clear();
  bool ok = true;
  // fclose writes out what is still buffered, so a late write error shows up in this result.
  if (FLogStream) ok = std::fclose(FLogStream) == 0;
  FLogStream = nullptr;
  FLogging = false;
  Message(ok ? "Log file " + FLogName + " closed." : "Log file " + FLogName + " closing error.");
}

TModemLines TUartTerminal::ModemLines() const {
  TModemLines lines;
  platform::TModemLines port;
  std::lock_guard lock(FPortLock);
  if (!FPort.ModemLines(port)) return lines;
  lines.Known = true;
  lines.Cts = port.Cts;
  lines.Dsr = port.Dsr;
  lines.Dcd = port.Dcd;
  lines.Ri = port.Ri;
  lines.Dtr = port.Dtr;
  lines.Rts = port.Rts;
  return lines;
}

bool TUartTerminal::SetLine(bool dtr, bool on, const char* name) {
  if (!Connected()) return false;
  // A unique_lock, so that it can be let go before Message, whose handler may call back into a
  // method that takes FPortLock.
  std::unique_lock lock(FPortLock);
  if (!(dtr ? FPort.SetDtr(on) : FPort.SetRts(on))) {
    lock.unlock();
    Message(std::string("The port does not set ") + name + ".");
    return false;
  }
  return true;
}

bool TUartTerminal::SetDtr(bool on) {
  if (!SetLine(true, on, "DTR")) return false;
  // Set only once the port has accepted the change, so a refusal leaves the lamp as it was.
  Lamps.Dtr = on;
  return true;
}

bool TUartTerminal::SetRts(bool on) {
  if (!SetLine(false, on, "RTS")) return false;
  Lamps.Rts = on;
  return true;
}

}  // namespace qb::ide::tools
