// The serial port on a pseudo-terminal: the slave is the port, the test
// holds the master and reads the line settings through it.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/serial_port.h"

namespace qb::platform {
namespace test_serial_port {
namespace {

class TPty {
 public:
  TPty() {
    Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(Master, 0);
    EXPECT_EQ(::grantpt(Master), 0);
    EXPECT_EQ(::unlockpt(Master), 0);
    Slave = ::ptsname(Master);
  }
  ~TPty() { CloseMaster(); }
  void CloseMaster() {
    if (Master >= 0) ::close(Master);
    Master = -1;
  }
  // Reads exactly n bytes from the master (blocking).
  std::string ReadMaster(size_t n) {
    std::string bytes;
    while (bytes.size() < n) {
      char chunk[64];
      const ssize_t got = ::read(Master, chunk, std::min(sizeof chunk, n - bytes.size()));
      if (got <= 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
  }
  // Reads from the port until n bytes have come (the writer is this thread,
  // so the bytes are already on their way).
  static std::string ReadPort(TSerialPort& port, size_t n) {
    std::string bytes;
    while (bytes.size() < n) {
      uint8_t chunk[64];
      const size_t got = port.Read(chunk, sizeof chunk);
      bytes.append(reinterpret_cast<const char*>(chunk), got);
      if (got == 0) {
        pollfd wait{port.Handle(), POLLIN, 0};
        ::poll(&wait, 1, 1000);
      }
    }
    return bytes;
  }

  int Master = -1;
  std::string Slave;
};

TEST(SerialPort, RawLineAndEveryRateOnAPseudoTerminal) {
  struct TCase {
    uint32_t Rate;
    TParity Parity;
    TStopBits Stop;
    int DataBits;
  };
  for (const TCase& c : {TCase{9600, TParity::None, TStopBits::One, 8}, TCase{14400, TParity::None, TStopBits::One, 8},
                         TCase{56000, TParity::Even, TStopBits::Two, 7}, TCase{128000, TParity::Odd, TStopBits::One, 8},
                         TCase{256000, TParity::None, TStopBits::One, 8}, TCase{115200, TParity::Space, TStopBits::One, 8},
                         TCase{31250, TParity::None, TStopBits::One, 8}}) {
    SCOPED_TRACE(c.Rate);
    TPty pty;
    TSerialPort port;
    port.Settings() = {pty.Slave, c.Rate, c.DataBits, c.Stop, c.Parity, TFlowControl::None};
    ASSERT_TRUE(port.Open()) << port.OpenError();
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.Master, &tio), 0);
    // A pseudo-terminal always keeps 8 data bits without parity, whatever
    // is asked; a port with a UART takes them.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    if (c.Parity == TParity::None) {
      EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), 0u);
    }
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.Stop == TStopBits::Two);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ISIG | ECHO | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | IXOFF | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(TerminalBaudRate(pty.Master), c.Rate);
    // A second program cannot open the port while it is held.
    if (::geteuid() != 0) {
      const int second = ::open(pty.Slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      EXPECT_LT(second, 0);
      if (second >= 0) ::close(second);
    }
  }
}

TEST(SerialPort, EveryByteValuePassesBothWays) {
  TPty pty;
  TSerialPort port;
  port.Settings().Port = pty.Slave;
  ASSERT_TRUE(port.Open()) << port.OpenError();
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // The device's bytes: XON and XOFF among them, CR, LF, DEL, 0xFF.
  ASSERT_EQ(::write(pty.Master, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  EXPECT_EQ(TPty::ReadPort(port, all.size()), all);
  // The program's bytes: after the device's XOFF (0x13) writes go on.
  port.Write(reinterpret_cast<const uint8_t*>(all.data()), all.size());
  EXPECT_EQ(pty.ReadMaster(all.size()), all);
  uint8_t none[4];
  EXPECT_EQ(port.Read(none, sizeof none), 0u);
}

TEST(SerialPort, XonXoffIsAChoice) {
  TPty pty;
  TSerialPort port;
  port.Settings().Port = pty.Slave;
  port.Settings().FlowControl = TFlowControl::XonXoff;
  ASSERT_TRUE(port.Open());
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.Master, &tio), 0);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  port.Close();
  port.Settings().FlowControl = TFlowControl::RtsCts;
  ASSERT_TRUE(port.Open());
  ASSERT_EQ(::tcgetattr(pty.Master, &tio), 0);
  EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
}

TEST(SerialPort, PurgeDropsWhatWaits) {
  TPty pty;
  TSerialPort port;
  port.Settings().Port = pty.Slave;
  ASSERT_TRUE(port.Open());
  ASSERT_EQ(::write(pty.Master, "stale", 5), 5);
  // The bytes have reached the port once the master reads nothing back and
  // the port's line says so; purging then leaves nothing to read.
  pollfd wait{port.Handle(), POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 5000), 1);
  port.Purge();
  uint8_t buffer[8];
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 0u);
  ASSERT_EQ(::write(pty.Master, "new", 3), 3);
  EXPECT_EQ(TPty::ReadPort(port, 3), "new");
}

TEST(SerialPort, HangUpAndClosedPortThrow) {
  TPty pty;
  TSerialPort port;
  port.Settings().Port = pty.Slave;
  ASSERT_TRUE(port.Open());
  pty.CloseMaster();
  uint8_t buffer[2];
  try {
    port.Read(buffer, sizeof buffer);
    FAIL() << "no exception after the hang-up";
  } catch (const ESerialPort& e) {
    EXPECT_NE(std::string(e.what()).find(pty.Slave), std::string::npos) << e.what();
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_THROW(port.Write(buffer, 1), ESerialPort);
}

TEST(SerialPort, WriteErrorAfterHangUp) {
  TPty pty;
  TSerialPort port;
  port.Settings().Port = pty.Slave;
  ASSERT_TRUE(port.Open());
  pty.CloseMaster();
  const uint8_t byte = 0x55;
  EXPECT_THROW(port.Write(&byte, 1), ESerialPort);
  EXPECT_FALSE(port.Connected());
}

TEST(SerialPort, OpenFailures) {
  TSerialPort port;
  EXPECT_FALSE(port.Open());
  port.Settings().Port = "/nonexistent/ttyQB0";
  EXPECT_FALSE(port.Open());
  EXPECT_FALSE(port.OpenError().empty());
  port.Settings().Port = "/dev/null";
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.OpenError(), "not a terminal");
  EXPECT_FALSE(port.Connected());
}

// What each setting puts into termios (a pseudo-terminal keeps neither the
// data bits nor the parity, so the flags are read from the termios the
// port would set); bits set before are cleared.
TEST(SerialPort, LineSettingsGiveTheirTermiosFlags) {
  struct TCase {
    int DataBits;
    TStopBits Stop;
    TParity Parity;
    bool Check;
    TFlowControl Flow;
    tcflag_t Cflag;  // within CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS
    tcflag_t Iflag;  // within INPCK | IXON | IXOFF
  };
  const TCase cases[] = {
      {5, TStopBits::One, TParity::None, true, TFlowControl::None, CS5, 0},
      {6, TStopBits::Two, TParity::Even, true, TFlowControl::None, CS6 | CSTOPB | PARENB, INPCK},
      {7, TStopBits::One, TParity::Odd, false, TFlowControl::None, CS7 | PARENB | PARODD, 0},
      {8, TStopBits::One, TParity::Mark, true, TFlowControl::RtsCts, CS8 | PARENB | PARODD | CMSPAR | CRTSCTS, INPCK},
      {8, TStopBits::One, TParity::Space, false, TFlowControl::XonXoff, CS8 | PARENB | CMSPAR, IXON | IXOFF},
      {9, TStopBits::One, TParity::None, false, TFlowControl::None, CS8, 0},
  };
  const tcflag_t cmask = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS, imask = INPCK | IXON | IXOFF;
  for (const TCase& c : cases) {
    TSerialSettings s;
    s.DataBits = c.DataBits;
    s.StopBits = c.Stop;
    s.Parity = c.Parity;
    s.CheckParity = c.Check;
    s.FlowControl = c.Flow;
    for (tcflag_t before : {tcflag_t(0), ~tcflag_t(0)}) {
      termios tio{};
      tio.c_cflag = tio.c_iflag = tio.c_lflag = tio.c_oflag = before;
      ApplyLineSettings(tio, s);
      EXPECT_EQ(tio.c_cflag & cmask, c.Cflag) << c.DataBits << " " << ParityName(c.Parity);
      EXPECT_EQ(tio.c_iflag & imask, c.Iflag) << c.DataBits << " " << ParityName(c.Parity);
      EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
      EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    }
  }
}

TEST(SerialPort, OneAndAHalfStopBitsAndModemLines) {
  TPty pty;
  TSerialPort port;
  port.Settings() = {pty.Slave, 9600, 8, TStopBits::OneAndHalf, TParity::None, TFlowControl::None};
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.OpenError(), "One and a half stop bits are not supported on this system.");
  EXPECT_FALSE(port.Connected());
  // A closed port has no lines; a pseudo-terminal has none either (its
  // modem requests fail), and says so rather than pretending.
  TModemLines lines;
  EXPECT_FALSE(port.ModemLines(lines));
  EXPECT_FALSE(port.SetDtr(true));
  port.Settings().StopBits = TStopBits::One;
  ASSERT_TRUE(port.Open()) << port.OpenError();
  EXPECT_FALSE(port.ModemLines(lines));
  EXPECT_FALSE(port.SetDtr(true));
  EXPECT_FALSE(port.SetRts(false));
}

TEST(SerialPort, NamesAndRates) {
  EXPECT_TRUE(IsNamedBaudRate(14400));
  EXPECT_FALSE(IsNamedBaudRate(31250));
  EXPECT_EQ(NamedBaudRates().front(), 110u);
  EXPECT_EQ(NamedBaudRates().back(), 256000u);
  for (TFlowControl f : {TFlowControl::None, TFlowControl::XonXoff, TFlowControl::RtsCts})
    EXPECT_EQ(FlowControlFromName(FlowControlName(f), TFlowControl::None), f);
  EXPECT_EQ(ParityFromName("even", TParity::None), TParity::Even);
  EXPECT_EQ(ParityFromName("?", TParity::Odd), TParity::Odd);
  EXPECT_EQ(StopBitsFromName("2", TStopBits::One), TStopBits::Two);
  EXPECT_EQ(StopBitsFromName(StopBitsName(TStopBits::OneAndHalf), TStopBits::One), TStopBits::OneAndHalf);
  // No pseudo-terminal is a port with hardware behind it.
  for (const std::string& name : SystemSerialPorts()) EXPECT_EQ(name.find("/dev/pts"), std::string::npos) << name;
}

}  // namespace
}  // namespace test_serial_port
}  // namespace qb::platform
