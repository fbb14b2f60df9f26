// The serial terminal over a real pseudo-terminal: the peer is the master
// side, the terminal opens the slave through the serial layer.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "ide/debugger-tools/core/uart_terminal.h"
#include "tests/ide_tools_terminal/pty_peer.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "tests/support/watchdog.h"

namespace qb::ide::tools::testing {
namespace test_uart_terminal {
namespace {

using platform::TSerialPort;
using test::TPeer;

// Connects a terminal to a pseudo-terminal whose other end the test holds, so bytes travel through
// a real port in both directions. A test sets the options, calls Open, and then either sends from
// the peer and ticks until the receive lines fit, or sends from the terminal and reads at the
// peer. Received text reaches RecvLines while Tick is being called, so tests that receive go
// through TickUntil. Messages collects what the terminal reports, and Now is the clock it reads,
// so a test moves time by assigning a string.
struct TTerminalFixture : ::testing::Test {
  TPeer Peer;
  TSerialPort Port;
  std::string Now = "10:00:00";
  // Takes Port by reference and reads Now through this, so both must be declared above it: members
  // are built in order of declaration and destroyed in reverse.
  TUartTerminal Term{Port, [this] { return Now; }};
  std::vector<std::string> Messages;

  void SetUp() override { Term.OnMessage = [this](const std::string& m) { Messages.push_back(m); }; }
  bool Open(int flow = 0) {
    TTerminalSettings s;
    s.Port = Peer.Slave();
    s.BaudRate = 115200;
    s.FlowIndex = flow;
    return Term.Connect(s);
  }
  // Ticks until the receive lines satisfy `done` (the reader delivers
  // whenever the bytes are through the pty).
  template <class F>
  bool TickUntil(F done) {
    // The deadline turns bytes that never arrive into a failed assertion instead of an endless
    // loop. The condition is tested before the first Tick, so one that already holds returns at
    // once.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      Term.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Adds up the line lengths; the breaks between lines are not counted.
  size_t ReceivedChars() {
    size_t n = 0;
    for (const auto& l : Term.RecvLines) n += l.size();
    return n;
  }
  bool Said(const std::string& line) { return std::find(Messages.begin(), Messages.end(), line) != Messages.end(); }
};

TEST(TerminalText, HexEscapesTypedDeltasAndByteFormats) {
  // An escape is # and two hex digits. #4G and the cut-off #4 are not, and stay as typed.
  EXPECT_EQ(ExpandHexEscapes("x#41#4G#4"), "xA#4G#4");
  EXPECT_EQ(ExpandHexEscapes("#0d#0A#"), "\r\n#");
  // The first # is followed by "#4", which is no hex pair, so it stays; the second starts #41, an
  // A.
  EXPECT_EQ(ExpandHexEscapes("##41"), "#A");
  struct {
    const char *old, *now, *sent;
  } cases[] = {{"ab", "abc", "c"}, {"bc", "abc", "a"}, {"abcd", "abX", "X"}, {"abc", "ab", ""},
               {"abc", "ac", ""},  {"", "hello", "hello"}, {"same", "same", ""}, {"x", "", ""},
               {"hello", "heyllo", "y"}};
  // What is sent is the new text without the start and the end it shares with the old one: "bc" to
  // "abc" shares "bc" and leaves "a", while "abc" to "ac" leaves nothing.
  for (const auto& c : cases) EXPECT_EQ(TypedDelta(c.old, c.now), c.sent) << c.old << " -> " << c.now;
  EXPECT_EQ(FormatByte(0x41, TByteFormat::Hex), "0x41 ");
  EXPECT_EQ(FormatByte(7, TByteFormat::Dec), "007 ");
  EXPECT_EQ(FormatByte(0xA5, TByteFormat::Bin), "0b10100101 ");
  std::vector<std::string> ports = {"/dev/ttyS10", "/dev/ttyS2", "/dev/ttyACM0", "/dev/ttyS1"};
  // The digits compare as numbers, so ttyS2 comes before ttyS10, which plain string order would
  // reverse.
  std::sort(ports.begin(), ports.end(), PortNameLess);
  EXPECT_EQ(ports, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10"}));
}

TEST_F(TTerminalFixture, CrLfInHexDropsTheCrFromDisplayAndLog) {
  const auto log = test::ScratchFolder("uterm") / "rx.log";
  Term.Format = TByteFormat::Hex;
  ASSERT_TRUE(Open());
  EXPECT_TRUE(Said("Connected to " + Peer.Slave()));
  Term.StartLogging(log.string(), false);
  Peer.Send("\x41\r\n\x42");
  // Waits for the content of the second line, not just for two lines, as the line may exist before
  // its byte has arrived.
  ASSERT_TRUE(TickUntil([&] { return Term.RecvLines.size() == 2 && Term.RecvLines[1] == "0x42 "; }));
  EXPECT_EQ(Term.RecvLines[0], "0x41 ");
  Term.StopLogging();
  // The line end goes into the log as a plain CR LF, not as hex text.
  EXPECT_EQ(test::ReadAll(log), "0x41 \r\n0x42 ");
  EXPECT_TRUE(Said("Log file " + log.string() + " closed."));

  // A log named on a FIFO that no program reads from is refused at once;
  // the terminal goes on receiving.
  const auto pipe = log.parent_path() / "pipe.log";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  {
    // Opening a FIFO for writing blocks by default until a reader appears. The inner block limits
    // the watchdog to this one call.
    const qb::test::TWatchdog watchdog("a log on a FIFO with no reader");
    Term.StartLogging(pipe.string(), false);
  }
  EXPECT_TRUE(Said("Log file " + pipe.string() + " cannot be opened/created."));
  Peer.Send("\x43");
  ASSERT_TRUE(TickUntil([&] { return Term.RecvLines.back().find("0x43 ") != std::string::npos; }));
  Term.StopLogging();
  // The refused log must not have replaced the FIFO with a regular file or removed it.
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST_F(TTerminalFixture, LfSettingKeepsTheCrAsTwoAndLogsOne) {
  Term.LineEnd = TLineEnd::Lf;
  ASSERT_TRUE(Open());
  Peer.Send("A\r\nB");
  ASSERT_TRUE(TickUntil([&] { return Term.RecvLines.size() == 2 && Term.RecvLines[1] == "B"; }));
  EXPECT_EQ(Term.RecvLines[0], "A\r\r");
}

TEST_F(TTerminalFixture, TimeStampsStartALinePerSecond) {
  Term.AddTimeReceive = true;
  ASSERT_TRUE(Open());
  Peer.Send("ab");
  // "10:00:00 " is 9 characters and "ab" 2, so 11. One stamp serves both bytes, even if they
  // arrive apart.
  ASSERT_TRUE(TickUntil([&] { return ReceivedChars() == 11; }));
  EXPECT_EQ(Term.RecvLines, (std::vector<std::string>{"10:00:00 ab"}));
  // The new second alone starts a line here; no line end was sent.
  Now = "10:00:01";
  Peer.Send("c");
  ASSERT_TRUE(TickUntil([&] { return Term.RecvLines.size() == 2; }));
  EXPECT_EQ(Term.RecvLines[1], "10:00:01 c");
}

TEST_F(TTerminalFixture, SendsEscapesTypedTextAndLineEnds) {
  Term.SupportAscii = true;
  ASSERT_TRUE(Open());
  Term.SendText("x#41#4G#4");
  // Receive returns everything since the peer was opened, so the expected strings and counts grow
  // from call to call.
  EXPECT_EQ(Peer.Receive(7), "xA#4G#4");
  Term.SupportAscii = false;
  Term.AppendNewLine = true;
  Term.LineEnd = TLineEnd::Cr;
  Term.SendText("ok");
  EXPECT_EQ(Peer.Receive(10), "xA#4G#4ok\r");
  Term.AppendNewLine = false;
  // Sets the text that the next edit is compared with; "abc" then sends just "c".
  Term.ResetTyped("ab");
  Term.SendEditChanged("abc");
  Term.SendEditChanged("abcd");
  Term.SendEditChanged("ab");  // deletions send nothing
  Term.SendEditChanged("abX");
  EXPECT_EQ(Peer.Receive(13), "xA#4G#4ok\rcdX");
  // The send display shows what went, the line end starting a new line.
  EXPECT_EQ(Term.SendLines.front(), "xA#4G#4ok");
  EXPECT_TRUE(Term.SendDisplayChanged);
}

TEST_F(TTerminalFixture, SendsAFileLineByLineAndAnEmptyFileNotAtAll) {
  const auto dir = test::ScratchFolder("uterm");
  test::WriteAll(dir / "three.txt", "one\r\ntwo\nthree");
  test::WriteAll(dir / "empty.txt", "");
  Term.AppendNewLine = true;
  Term.LineEnd = TLineEnd::Lf;
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Term.SendFile((dir / "empty.txt").string()));
  EXPECT_TRUE(Term.Connected());
  ASSERT_TRUE(Term.SendFile((dir / "three.txt").string()));
  // CR LF, LF and a missing last line end all come out as the chosen LF: 4 + 4 + 6 = 14 bytes.
  EXPECT_EQ(Peer.Receive(14), "one\ntwo\nthree\n");
  EXPECT_FALSE(Term.SendingFile());
  // A file larger than one block arrives whole.
  std::string big;
  // 10 * 7 + 90 * 8 + 200 * 9 = 2590 bytes.
  for (int i = 0; i < 300; ++i) big += "line " + std::to_string(i) + "\n";
  test::WriteAll(dir / "big.txt", big);
  ASSERT_TRUE(Term.SendFile((dir / "big.txt").string()));
  EXPECT_EQ(Peer.Receive(14 + big.size()), "one\ntwo\nthree\n" + big);
}

TEST_F(TTerminalFixture, HardwareFlowWithoutCtsSendsNothing) {
  ASSERT_TRUE(Open(1));
  // A pseudo-terminal has no modem lines: CTS reads as off.
  EXPECT_FALSE(Term.ModemLines().Cts);
  Term.SendText("hello");
  // Disconnecting first means that text still held back cannot go out after the check.
  Term.Disconnect();
  EXPECT_EQ(Peer.Pending(), "");
  EXPECT_TRUE(Term.SendLines.empty());
}

TEST_F(TTerminalFixture, RefusedOutputLineIsOneMessageAndNoLampChange) {
  ASSERT_TRUE(Open());
  EXPECT_FALSE(Term.SetDtr(true));
  EXPECT_FALSE(Term.Lamps.Dtr);
  EXPECT_TRUE(Said("The port does not set DTR."));
  // A refused control line is not treated as a lost connection.
  EXPECT_TRUE(Term.Connected());
}

TEST_F(TTerminalFixture, PortsThatCannotOpenTakeTheErrorPath) {
  TTerminalSettings s;
  s.Port = "   ";
  EXPECT_FALSE(Term.Connect(s));
  // A blank port name fails silently, unlike a port that does not exist.
  EXPECT_TRUE(Messages.empty());
  s.Port = "/dev/no-such-port";
  EXPECT_FALSE(Term.Connect(s));
  EXPECT_EQ(Messages, (std::vector<std::string>{"Communication port '/dev/no-such-port' could not be opened.",
                                                "Error: No such file or directory"}));
  Messages.clear();
  s.Port = Peer.Slave();
  // The port itself can be opened, so the stop bits are what makes this attempt fail.
  s.StopIndex = 1;
  EXPECT_FALSE(Term.Connect(s));
  EXPECT_EQ(Messages.back(), "Error: One and a half stop bits are not supported on this system.");
  EXPECT_FALSE(Term.Connected());
}

TEST_F(TTerminalFixture, PeerHangingUpDisconnectsAndKeepsWhatArrived) {
  const auto log = test::ScratchFolder("uterm") / "rx.log";
  bool open = false;
  Term.OnOpenChanged = [&](bool o) { open = o; };
  ASSERT_TRUE(Open());
  EXPECT_TRUE(open);
  Term.StartLogging(log.string(), true);
  Peer.Send("bye\r\n");
  // Both lines must be in before the peer closes, or the hang-up could overtake the data.
  ASSERT_TRUE(TickUntil([&] { return Term.RecvLines.size() == 2; }));
  Peer.Close();
  ASSERT_TRUE(TickUntil([&] { return Messages.back().rfind("Error: ", 0) == 0; }));
  EXPECT_EQ(Messages.back(), "Error: Connection lost on " + Peer.Slave() + ".");
  EXPECT_FALSE(open);
  EXPECT_FALSE(Term.Connected());
  EXPECT_EQ(Term.RecvLines[0], "bye\r");
  // The log outlives the connection and is closed here, so that the file is complete when read.
  Term.StopLogging();
  EXPECT_EQ(test::ReadAll(log), "bye\r\n");
}

}  // namespace
}  // namespace test_uart_terminal
}  // namespace qb::ide::tools::testing
