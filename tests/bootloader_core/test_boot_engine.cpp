// The upload engine against a board emulated on a pseudo-terminal
// (tests/support/boot_device_emulator.h): identification, upload, stop,
// reconnect, legacy boards and the failures, each read from the history
// lines and from the bytes the board received.
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <sstream>
#include <thread>

#include "bootloader/core/boot_cli.h"
#include "bootloader/core/boot_engine.h"
#include "platform/serial_port.h"
#include "tests/bootloader_core/boot_files.h"
#include "tests/support/boot_device_emulator.h"
#include "devkit/scratch.h"

namespace qb::bootloader {
namespace test_boot_engine {
namespace {

using test::TBootDeviceEmulator;
using namespace std::string_literals;

// Test images: byte values the line must carry untouched (NUL, CR, LF, XON, XOFF, DEL, 0xFF), repeated.
std::vector<uint8_t> Pattern(size_t length) {
  static const uint8_t kBytes[] = {0x00, 0x03, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0xFF};
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = kBytes[(i * 5 + i / 8) % 8];
  return bytes;
}

std::string Entry(int id, const std::string& name, const std::string& mcu, int blockSize, bool legacy) {
  return "<HWDEVICE><ID>" + std::to_string(id) + "</ID><NAME>" + name + "</NAME><COMMTYPE>UART</COMMTYPE>" +
         "<BAUDRATE>115200</BAUDRATE><LEGACY>" + (legacy ? "1" : "0") + "</LEGACY><CDEL>0</CDEL><MCU><NAME>" + mcu +
         "</NAME><FLASH>32768</FLASH><BLOCKSIZE>" + std::to_string(blockSize) + "</BLOCKSIZE></MCU></HWDEVICE>\n";
}

// Board 0x1311 first; a second board 101 to catch a stale ID.
const std::string kBoards = "<HWDEVICES>\n" + Entry(0x1311, "Board 1311", "ATmega328P", 64, false) +
                            Entry(101, "Uno", "ATmega328PB", 128, false) + "</HWDEVICES>\n";

std::string Bytes(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

class TRecorder : public IBootEvents {
 public:
  void History(const std::string& line) override {
    Lines.push_back(line);
    if (OnHistory) OnHistory(line);
  }
  void PortOpened() override {
    if (OnOpened) OnOpened();
  }
  void UploadFinished(const std::string& content, const std::string& expanded) override {
    Tasks.push_back({content, expanded});
  }
  bool Has(const std::string& line) const { return std::find(Lines.begin(), Lines.end(), line) != Lines.end(); }
  std::vector<std::string> Tail(size_t n) const {
    return {Lines.end() - static_cast<std::ptrdiff_t>(std::min(n, Lines.size())), Lines.end()};
  }

  std::vector<std::string> Lines;
  std::vector<std::pair<std::string, std::string>> Tasks;
  std::function<void(const std::string&)> OnHistory;
  std::function<void()> OnOpened;
};

// One board on a pseudo-terminal, the port, the engine and a folder with
// the device list and HEX files. The board resets when the engine starts
// waiting for it, as a user presses the reset button after "Connect".
class TSession {
 public:
  explicit TSession(TBootDeviceEmulator::TOptions options = TBootDeviceEmulator::TOptions(), const std::string& boards = kBoards)
      : Device(options), Engine(Port, Events) {
    Folder = test::ScratchFolder("engine");
    test::WriteBytes(Folder / "boards.xml", boards);
    Engine.Devices.LoadFromXml((Folder / "boards.xml").string());
    Port.Settings().Port = Device.SlavePath();
    Engine.PortList = [this] { return std::vector<std::string>{Device.SlavePath()}; };
    // Polls that give the emulator's thread its turn; the limit stays the
    // program's count of polls, without its bound in time, so that no
    // success depends on the machine's speed.
    Engine.Pump = [] { std::this_thread::yield(); };
    Engine.MaxWaitSeconds = 0;
    Events.OnHistory = [this](const std::string& line) {
      if (line == "Waiting MCU response..." && ResetOnWait) Device.Reset();
    };
  }

  std::string HexFile(const std::string& name, const std::vector<uint8_t>& data) {
    const auto path = Folder / name;
    test::WriteBytes(path, test::HexFileOf(data));
    return path.string();
  }

  TBootDeviceEmulator Device;
  platform::TSerialPort Port;
  TRecorder Events;
  TBootEngine Engine;
  std::filesystem::path Folder;
  bool ResetOnWait = true;
};

TEST(BootEngine, FullUploadEveryImageByteAfterItsPromptThenFillers) {
  struct TCase {
    size_t Length;
    uint32_t Rate;
    int IdPauseMs;
    uint16_t Fillers;
    std::string FirstFillerPrompt;
  };
  for (const TCase& c : {TCase{100, 9600, 0, 29, "y"}, TCase{101, 14400, 20, 28, "x"}}) {
    SCOPED_TRACE(c.Length);
    TSession s(TBootDeviceEmulator::TOptions().WithIdPauseMs(c.IdPauseMs));
    s.Port.Settings().BaudRate = c.Rate;
    const std::vector<uint8_t> image = Pattern(c.Length);
    const std::string file = s.HexFile("image.hex", image);
    termios line{};
    uint32_t rate = 0;
    s.Events.OnHistory = [&](const std::string& text) {
      if (text == "Waiting MCU response...") s.Device.Reset();
      if (text == "Connected.") {
        ::tcgetattr(s.Device.Master(), &line);
        rate = platform::TerminalBaudRate(s.Device.Master());
      }
    };
    s.Engine.Connect();
    ASSERT_EQ(s.Engine.State(), TBootState::Connected) << s.Events.Lines.back();
    EXPECT_EQ(s.Engine.ReceivedId(), 0x1311);
    EXPECT_EQ(s.Engine.SelectedDevice(), s.Engine.Devices.PDevices[0].get());
    ASSERT_TRUE(s.Engine.OpenHexAllowed());
    s.Engine.OpenHexFile(file);
    ASSERT_TRUE(s.Engine.ImageLoaded());
    ASSERT_EQ(s.Engine.HexImage()->Data.size(), c.Length);
    ASSERT_EQ(s.Engine.HexImage()->FillerCount(64), c.Fillers);
    s.Engine.StartOrStopUpload();
    ASSERT_TRUE(s.Device.WaitSlaveClosed());

    EXPECT_EQ(s.Device.Received(), "r" + Bytes(image) + std::string(c.Fillers, '\xFF'));
    // The board prompted once more after the last filler; the prompts
    // alternate across the end of the data.
    const std::string prompts = s.Device.Prompts();
    ASSERT_EQ(prompts.size(), c.Length + c.Fillers + 1);
    EXPECT_EQ(prompts.substr(c.Length, 1), c.FirstFillerPrompt);
    EXPECT_EQ(s.Events.Tail(3), (std::vector<std::string>{"Finishing...", "Completed successfully.", "Disconnected."}));
    EXPECT_TRUE(s.Engine.Completed());
    ASSERT_EQ(s.Events.Tasks.size(), 1u);
    EXPECT_EQ(s.Events.Tasks[0].first, "Uploading program has finished.");
    EXPECT_EQ(s.Events.Tasks[0].second, "Uploading program \"" + file + "\" has finished with success.");
    EXPECT_EQ(s.Engine.State(), TBootState::Disconnected);

    // The line as it was during the session: raw 8N1 at the chosen rate,
    // no flow control.
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(rate, c.Rate);
    // The port is closed: the master reads EIO.
    char byte;
    EXPECT_EQ(::read(s.Device.Master(), &byte, 1), -1);
    EXPECT_EQ(errno, EIO);
  }
}

TEST(BootEngine, ReconnectUploadsTheWholeImageAgain) {
  TSession s;
  const std::vector<uint8_t> image = Pattern(40);
  const std::string file = s.HexFile("again.hex", image);
  s.Engine.Connect();
  ASSERT_TRUE(s.Engine.OpenHexAllowed());
  s.Engine.OpenHexFile(file);
  s.Engine.StartOrStopUpload();
  ASSERT_TRUE(s.Device.WaitSlaveClosed(1));
  const std::string first = s.Device.Received();
  EXPECT_EQ(first, "r" + Bytes(image) + std::string(64 - 40 + 1, '\xFF'));

  // Connect makes a new image for the board; it is loaded from the same file.
  s.Engine.Connect();
  ASSERT_EQ(s.Engine.State(), TBootState::Connected);
  EXPECT_EQ(s.Events.Lines.back(), "Opened: " + file);
  EXPECT_EQ(s.Engine.StatusText(), ": " + file);
  s.Engine.StartOrStopUpload();
  ASSERT_TRUE(s.Device.WaitSlaveClosed(2));
  EXPECT_EQ(s.Device.Received(), first + first);
  EXPECT_EQ(s.Events.Tail(2), (std::vector<std::string>{"Completed successfully.", "Disconnected."}));
}

TEST(BootEngine, NoFileEverOpened) {
  TSession s;
  s.Engine.Connect();
  ASSERT_EQ(s.Engine.State(), TBootState::Connected);
  EXPECT_EQ(s.Engine.StatusText(), kNoFilesOpened);
  s.Engine.StartOrStopUpload();
  EXPECT_EQ(s.Events.Lines.back(), "Error: Load HEX file first.");
  EXPECT_EQ(s.Engine.State(), TBootState::Connected);
  s.Engine.Connect();  // "Disconnect"
  EXPECT_EQ(s.Events.Lines.back(), "Disconnected.");
  ASSERT_TRUE(s.Device.WaitSlaveClosed());
  EXPECT_EQ(s.Device.Received(), "r");
  // Closed port and no image: both checks are reported.
  s.Engine.StartOrStopUpload();
  EXPECT_EQ(s.Events.Tail(2), (std::vector<std::string>{"Error: Connect first.", "Error: Load HEX file first."}));
}

const std::string kLegacyBoards =
    "<HWDEVICES>\n" + Entry(5, "Cec Board", "ATCEC1702", 128, false) + Entry(103, "Legacy Mega", "ATmega2560", 256, true) +
    Entry(103, "Not legacy", "ATmega8", 64, false) + Entry(103, "Legacy Cec", "ATCEC1702", 128, true) +
    Entry(103, "Mega copy", "ATmega2560", 64, true) + "</HWDEVICES>\n";

TEST(BootEngine, LegacyIdListsTheLegacyBoardsAndAChoiceSelectsItsOwnBoard) {
  TSession s(TBootDeviceEmulator::TOptions().WithId(103), kLegacyBoards);
  const std::vector<uint8_t> image = Pattern(10);
  const std::string file = s.HexFile("legacy.hex", image);
  s.Engine.CommandLine("/opt/quorBootloader", {"NoSuchMcu", file});
  EXPECT_EQ(s.Events.Lines.back(), "Unknown MCU: NoSuchMcu.");
  EXPECT_EQ(s.Engine.HexImage(), nullptr);
  s.Engine.Connect();
  ASSERT_EQ(s.Engine.State(), TBootState::Connected);
  EXPECT_TRUE(s.Engine.McuListEnabled());
  std::vector<std::string> items;
  for (const TMcuListItem& item : s.Engine.McuList()) items.push_back(item.Html);
  EXPECT_EQ(items, (std::vector<std::string>{"<p align=\"center\">Select Device</p>",
                                             "<p align=\"center\">Legacy Mega</p>",
                                             "<p align=\"center\">Legacy Cec</p>",
                                             "<p align=\"center\">Mega copy</p>"}));
  EXPECT_EQ(s.Engine.McuListIndex(), 0);
  EXPECT_EQ(s.Engine.HexImage(), nullptr);
  EXPECT_FALSE(s.Engine.OpenHexAllowed());
  EXPECT_EQ(s.Events.Lines.back(), "Select device first.");

  // "AT" and "CEC": AVR after a choice.
  s.Engine.ChooseMcu(2);
  EXPECT_EQ(s.Engine.SelectedDevice(), s.Engine.Devices.PDevices[3].get());
  EXPECT_NE(dynamic_cast<TAVRHexImage*>(s.Engine.HexImage()), nullptr);
  EXPECT_EQ(s.Events.Lines.back(), "Opened: " + file);
  // The second board with the MCU name of the first is chosen, not the first.
  s.Engine.ChooseMcu(3);
  EXPECT_EQ(s.Engine.SelectedDevice(), s.Engine.Devices.PDevices[4].get());
  EXPECT_EQ(s.Engine.HexImage()->FillerCount(64), 64 - 10 + 1);
  s.Engine.StartOrStopUpload();
  ASSERT_TRUE(s.Device.WaitSlaveClosed());
  EXPECT_EQ(s.Device.Received(), "r" + Bytes(image) + std::string(64 - 10 + 1, '\xFF'));
}

TEST(BootEngine, FamilyOfABoard) {
  struct TCase {
    const char* Mcu;
    const char* AtConnect;
    const char* AtChoice;
  };
  auto family = [](const THexImage* image) -> std::string {
    if (dynamic_cast<const TAVRHexImage*>(image)) return "avr";
    if (dynamic_cast<const TPICHexImage*>(image)) return "pic";
    if (dynamic_cast<const TArmCecHexImage*>(image)) return "cec";
    if (dynamic_cast<const TArmStmHexImage*>(image)) return "stm32";
    if (dynamic_cast<const TArmMsp432HexImage*>(image)) return "msp432";
    return "?";
  };
  for (const TCase& c : {TCase{"ATmega328P", "avr", "avr"}, TCase{"ATCEC1702", "cec", "avr"},
                         TCase{"CEC1302", "cec", "cec"}, TCase{"P18F45K22", "pic", "pic"},
                         TCase{"ATP16", "avr", "avr"}, TCase{"MSP432P401R", "msp432", "msp432"},
                         TCase{"STM32F103", "stm32", "stm32"}, TCase{"MSP432CEC", "cec", "cec"}}) {
    SCOPED_TRACE(c.Mcu);
    THwDevice device;
    device.PId = 7;
    device.PMcu->PName = c.Mcu;
    device.PMcu->PBlockSize = 32;
    const auto atConnect = TBootEngine::MakeImage(device, TFamilyOrder::Connect);
    EXPECT_EQ(family(atConnect.get()), c.AtConnect);
    EXPECT_EQ(atConnect->DeviceId(), 7);
    EXPECT_EQ(atConnect->BlockSize(), 32u);
    EXPECT_EQ(family(TBootEngine::MakeImage(device, TFamilyOrder::StartUpAndChoice).get()), c.AtChoice);
  }
  THwDevice none;
  none.PMcu->PName = "Z80";
  try {
    TBootEngine::MakeImage(none, TFamilyOrder::Connect);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No HEX family for MCU Z80.");
  }
}

TEST(BootEngine, ConnectMakesTheImageInConnectOrder) {
  TSession s(TBootDeviceEmulator::TOptions().WithId(5), kLegacyBoards);
  s.Engine.Connect();
  ASSERT_EQ(s.Engine.State(), TBootState::Connected);
  EXPECT_NE(dynamic_cast<TArmCecHexImage*>(s.Engine.HexImage()), nullptr);
  // Every board is listed (closing tag in capitals), the found one selected,
  // and the list is not enabled by it.
  ASSERT_EQ(s.Engine.McuList().size(), 5u);
  EXPECT_EQ(s.Engine.McuList()[1].Html, "<p align=\"center\">Legacy Mega</P>");
  EXPECT_EQ(s.Engine.McuListIndex(), 0);
  EXPECT_FALSE(s.Engine.McuListEnabled());
}

TEST(BootEngine, CommandLine) {
  struct TCase {
    std::vector<std::string> Arguments;
    std::vector<std::string> Tail;
    bool Loaded;
  };
  TSession s;
  const std::string file = s.HexFile("cmd.hex", Pattern(8));
  const std::string text = (s.Folder / "cmd.txt").string();
  test::WriteBytes(text, test::HexFileOf(Pattern(8)));
  const std::string line = "/p/quorBootloader | ATmega328P | " + file;
  for (const TCase& c : {TCase{{"ATmega328P", file}, {line, "Opened: " + file}, true},
                         TCase{{"atmega328p", file}, {"Opened: " + file}, true},
                         TCase{{file}, {"/p/quorBootloader | " + file + " | "}, false},
                         TCase{{"ATmega328P", text}, {"/p/quorBootloader | ATmega328P | " + text}, false},
                         TCase{{"ATmega328P", file + ".missing.hex"},
                               {"/p/quorBootloader | ATmega328P | " + file + ".missing.hex"}, false}}) {
    SCOPED_TRACE(c.Arguments.back());
    TRecorder events;
    TBootEngine engine(s.Port, events);
    engine.Devices.LoadFromXml((s.Folder / "boards.xml").string());
    engine.CommandLine("/p/quorBootloader", c.Arguments);
    ASSERT_GE(events.Lines.size(), c.Tail.size());
    EXPECT_EQ(events.Tail(c.Tail.size()), c.Tail);
    EXPECT_EQ(engine.ImageLoaded(), c.Loaded);
    if (c.Loaded) {
      EXPECT_EQ(engine.SelectedDevice(), engine.Devices.PDevices[0].get());
      // The start line once, and the MCU list shows the board chosen.
      EXPECT_EQ(std::count(events.Lines.begin(), events.Lines.end(), events.Lines[0]), 1);
      ASSERT_EQ(engine.McuList().size(), 2u);
      EXPECT_EQ(engine.McuList()[size_t(engine.McuListIndex())].Html, "<p align=\"center\">Board 1311</P>");
    } else {
      EXPECT_EQ(engine.McuList()[size_t(engine.McuListIndex())].DeviceIndex, -1);
    }
  }
  // A file that fails its checks: the load's message goes to the caller.
  const std::string bad = (s.Folder / "bad.hex").string();
  test::WriteBytes(bad, ":10000000FFFF\r\n");
  TRecorder events;
  TBootEngine engine(s.Port, events);
  engine.Devices.LoadFromXml((s.Folder / "boards.xml").string());
  EXPECT_THROW(engine.CommandLine("/p/quorBootloader", {"ATmega328P", bad}), std::runtime_error);
  EXPECT_FALSE(engine.ImageLoaded());
}

// An image larger than the board's flash (32768 bytes in the list) is
// refused as it is opened, naming the file and the first address past the
// flash: it is not kept, nothing of it goes out, the board has only had
// the start command. An image of the whole flash is taken.
TEST(BootEngine, AnImageLargerThanTheFlashIsNeverSent) {
  TSession s;
  const std::string big = s.HexFile("big.hex", Pattern(40960));
  s.Engine.Connect();
  ASSERT_EQ(s.Engine.State(), TBootState::Connected);
  s.Engine.OpenHexFile(big);
  EXPECT_FALSE(s.Engine.ImageLoaded());
  EXPECT_EQ(s.Events.Tail(2),
            (std::vector<std::string>{"Error: The program in file '" + big +
                                          "' does not fit ATmega328P: it reaches address 0x8000, past the 32768 "
                                          "bytes of its flash.",
                                      "Disconnected."}));
  EXPECT_EQ(s.Engine.StatusText(), kNoFilesOpened);
  s.Engine.StartOrStopUpload();
  EXPECT_FALSE(s.Events.Has("Uploading..."));
  // Once the port is closed the board has read all it was sent.
  ASSERT_TRUE(s.Device.WaitSlaveClosed());
  EXPECT_EQ(s.Device.Received(), "r");
  EXPECT_TRUE(s.Events.Tasks.empty());
  EXPECT_FALSE(s.Engine.Completed());
  // The whole flash is no more than it holds.
  s.Engine.Connect();
  ASSERT_EQ(s.Engine.State(), TBootState::Connected);
  s.Engine.OpenHexFile(s.HexFile("whole.hex", Pattern(32768)));
  ASSERT_TRUE(s.Engine.ImageLoaded());
  EXPECT_EQ(s.Engine.HexImage()->Data.size(), 32768u);
}

// A stop request in a wait: that wait's byte goes out and no byte after it.
TEST(BootEngine, StopInAWaitSendsThePendingByteOnly) {
  for (int bytesBeforeStop : {5, 6, 20}) {  // waits for 'x', 'y', and 'y' of the filler phase
    SCOPED_TRACE(bytesBeforeStop);
    const bool inFillers = bytesBeforeStop == 20;
    TSession s(TBootDeviceEmulator::TOptions().WithSilentAfter(bytesBeforeStop));
    const std::vector<uint8_t> image = Pattern(inFillers ? 16 : 30);
    const std::string file = s.HexFile("stop.hex", image);
    s.Engine.Connect();
    s.Engine.OpenHexFile(file);
    bool stopped = false;
    s.Engine.Pump = [&] {
      // The board has its bytes and prompts no more: the engine waits. The
      // click arrives as a nested call, as from the window's event loop.
      if (!stopped && s.Device.Received().size() == 1u + bytesBeforeStop) {
        stopped = true;
        s.Engine.StartOrStopUpload();
      }
      std::this_thread::yield();
    };
    s.Engine.StartOrStopUpload();
    ASSERT_TRUE(s.Device.WaitSlaveClosed());
    std::string expected = "r" + Bytes(image).substr(0, std::min<size_t>(bytesBeforeStop + 1, image.size()));
    if (inFillers) expected += std::string(bytesBeforeStop + 1 - image.size(), '\xFF');
    EXPECT_EQ(s.Device.Received(), expected);
    EXPECT_TRUE(s.Events.Has("Finishing..."));
    EXPECT_FALSE(s.Events.Has("Completed successfully."));
    EXPECT_FALSE(s.Engine.Completed());
    ASSERT_EQ(s.Events.Tasks.size(), 1u);
    EXPECT_EQ(s.Events.Tasks[0].first, "Uploading program was aborted.");
    EXPECT_EQ(s.Events.Tasks[0].second, "Uploading program \"" + file + "\" was aborted.");
    EXPECT_EQ(s.Events.Lines.back(), "Disconnected.");
  }
}

// The upload without a window, its board silent after 100 bytes: the wait
// for the next prompt ends when its time is up (the engine's clock moves a
// millisecond a poll once the board is silent, and stands still before), far
// below its count of polls, with the timeout message and exit status 1.
TEST(BootEngine, SilentBoardEndsTheCommandLineWaitAfterItsTime) {
  TSession s(TBootDeviceEmulator::TOptions().WithSilentAfter(100));
  const std::string file = s.HexFile("long.hex", Pattern(300));
  TCommandLineUpload setup;
  setup.Files = {(s.Folder / "boards.xml").string(), (s.Folder / "none.xml").string()};
  setup.SettingsFile = (s.Folder / "Settings.ini").string();
  int polls = 0, silentPolls = 0;
  setup.Pump = [&] {
    ++polls;
    std::this_thread::yield();
  };
  double now = 0;
  setup.Now = [&] {
    if (s.Device.Received().size() >= 101) {
      ++silentPolls;
      now += 0.001;
    }
    return now;
  };
  s.Device.Reset();
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLineUpload({"ATmega328P", file, s.Device.SlavePath()}, out, err, setup), kExitFailed);
  EXPECT_EQ(err.str(), "Error: Timeout waiting for MCU.\n");
  EXPECT_NE(out.str().find("Uploading...\nError: Timeout waiting for MCU.\nDisconnected.\n"), std::string::npos)
      << out.str();
  EXPECT_EQ(s.Device.Received().size(), 101u);
  // Three seconds at a millisecond a poll.
  EXPECT_NEAR(silentPolls, 3000, 2);
  EXPECT_LT(polls, kMaxWaitPolls / 10);
}

TEST(BootEngine, Failures) {
  struct TCase {
    const char* Name;
    TBootDeviceEmulator::TOptions Options;
    std::string Boards;
    bool Upload;
    std::vector<std::string> Tail;
  };
  const std::string empty = "<HWDEVICES/>";
  for (const TCase& c : {
           TCase{"silent device", TBootDeviceEmulator::TOptions().WithSilentAfter(7), kBoards, true, {"Error: Timeout waiting for MCU.", "Disconnected."}},
           TCase{"unlisted ID", TBootDeviceEmulator::TOptions().WithId(0x4242), kBoards, false, {"Waiting MCU response...", "Disconnected."}},
           TCase{"empty list", TBootDeviceEmulator::TOptions(), empty, false, {"Waiting MCU response...", "Disconnected."}},
       }) {
    SCOPED_TRACE(c.Name);
    TSession s(c.Options, c.Boards);
    if (c.Upload) {
      // The limit is lowered only once the board has gone silent.
      s.Engine.Pump = [&] {
        if (s.Device.Received().size() >= 1u + c.Options.SilentAfter) s.Engine.MaxWaitPolls = 5000;
        std::this_thread::yield();
      };
    } else {
      s.Engine.MaxWaitPolls = 5000;
    }
    s.Engine.Connect();
    if (c.Upload) {
      s.Engine.OpenHexFile(s.HexFile("f.hex", Pattern(30)));
      s.Engine.StartOrStopUpload();
    } else {
      EXPECT_EQ(s.Engine.WaitCount(), 5000);
    }
    EXPECT_EQ(s.Events.Tail(c.Tail.size()), c.Tail);
    EXPECT_TRUE(s.Events.Tasks.empty());
    EXPECT_EQ(s.Engine.State(), TBootState::Disconnected);
    EXPECT_FALSE(s.Port.Connected());
  }
}

TEST(BootEngine, MasterClosedMidUpload) {
  TSession s(TBootDeviceEmulator::TOptions().WithCloseAfter(9));
  s.Engine.Connect();
  s.Engine.OpenHexFile(s.HexFile("f.hex", Pattern(30)));
  s.Engine.StartOrStopUpload();
  const auto tail = s.Events.Tail(2);
  EXPECT_EQ(tail[0].rfind("Error: ", 0), 0u) << tail[0];
  EXPECT_NE(tail[0].find(s.Device.SlavePath()), std::string::npos) << tail[0];
  EXPECT_EQ(tail[1], "Disconnected.");
  EXPECT_TRUE(s.Events.Tasks.empty());
  EXPECT_FALSE(s.Port.Connected());
}

TEST(BootEngine, NoiseIsDroppedAndEarlyBytesArePurged) {
  // Noise holds every byte but the prompts, "r" among them.
  TSession s(TBootDeviceEmulator::TOptions().WithNoise(std::string("\x00\x0D\x11\x13\xFF\x72\x65", 7)));
  // Before the purge: a whole ID of the other board and a prompt.
  s.Events.OnOpened = [&] { s.Device.Inject(std::string("\x65\x00y", 3)); };
  const std::vector<uint8_t> image = Pattern(33);
  s.Engine.Connect();
  ASSERT_EQ(s.Engine.ReceivedId(), 0x1311);
  s.Engine.OpenHexFile(s.HexFile("noisy.hex", image));
  s.Engine.StartOrStopUpload();
  ASSERT_TRUE(s.Device.WaitSlaveClosed());
  EXPECT_EQ(s.Device.Received(), "r" + Bytes(image) + std::string(64 - 33 + 1, '\xFF'));
  EXPECT_EQ(s.Events.Tail(2), (std::vector<std::string>{"Completed successfully.", "Disconnected."}));
}

// A file without data records is refused as it is opened: nothing but the
// start command reaches the board, and no upload follows. A block size of 0
// ends an upload after "Finishing..." through the error path.
TEST(BootEngine, EmptyImageAndBlockSizeZero) {
  {
    TSession s(TBootDeviceEmulator::TOptions(),
               "<HWDEVICES>" + Entry(0x1311, "Board", "ATmega328P", 16, false) + "</HWDEVICES>");
    const std::string file = (s.Folder / "empty.hex").string();
    test::WriteBytes(file, test::kEof + "\r\n");
    s.Engine.Connect();
    s.Engine.OpenHexFile(file);
    EXPECT_FALSE(s.Engine.ImageLoaded());
    EXPECT_EQ(s.Events.Tail(2), (std::vector<std::string>{
                                    "Error: No data records in file '" + file + "'.\r\nNo data will be loaded.",
                                    "Disconnected."}));
    s.Engine.StartOrStopUpload();
    ASSERT_TRUE(s.Device.WaitSlaveClosed());
    EXPECT_EQ(s.Device.Received(), "r");
    EXPECT_FALSE(s.Engine.Completed());
  }
  TSession s(TBootDeviceEmulator::TOptions(),
             "<HWDEVICES>" + Entry(0x1311, "Board", "ATmega328P", 0, false) + "</HWDEVICES>");
  s.Engine.Connect();
  s.Engine.OpenHexFile(s.HexFile("one.hex", {0x42}));
  ASSERT_TRUE(s.Engine.ImageLoaded());
  s.Engine.StartOrStopUpload();
  ASSERT_TRUE(s.Device.WaitSlaveClosed());
  EXPECT_EQ(s.Device.Received(), "r\x42");
  EXPECT_EQ(s.Events.Tail(3), (std::vector<std::string>{"Finishing...", "Error: Flash block size is 0.", "Disconnected."}));
}

TEST(BootEngine, AFileThatFailsItsChecksIsNotKept) {
  TSession s;
  const std::string bad = (s.Folder / "bad.hex").string();
  test::WriteBytes(bad, ":0400000001020304F0\r\n" + test::kEof + "\r\n");
  s.Engine.Connect();
  s.Engine.OpenHexFile(bad);
  const auto tail = s.Events.Tail(2);
  EXPECT_EQ(tail[0].rfind("Error: ", 0), 0u) << tail[0];
  EXPECT_EQ(tail[1], "Disconnected.");
  EXPECT_EQ(s.Engine.StatusText(), kNoFilesOpened);
  ASSERT_TRUE(s.Device.WaitSlaveClosed());
  // The next Connect is not spoilt by it.
  s.Engine.Connect();
  EXPECT_EQ(s.Engine.State(), TBootState::Connected);
  EXPECT_EQ(s.Events.Lines.back(), "Connected.");
}

TEST(BootEngine, PortThatCannotBeOpened) {
  TSession s;
  s.Port.Settings().Port = "/nonexistent/ttyQB7";
  s.Engine.Connect();
  EXPECT_EQ(s.Events.Lines, std::vector<std::string>{"Unable to open COM port: /nonexistent/ttyQB7."});
  s.Port.Settings().Port.clear();
  s.Engine.Connect();
  EXPECT_EQ(s.Events.Lines.back(), "No COM ports available.");
  EXPECT_EQ(s.Engine.State(), TBootState::Disconnected);
}

TEST(BootEngine, CheckComPort) {
  TSession s;
  s.Port.Settings().Port = "/dev/ttyGone";
  s.Engine.CheckComPort();
  EXPECT_EQ(s.Events.Lines, (std::vector<std::string>{"Unknown COM port: /dev/ttyGone.",
                                                      "COM port set to: " + s.Device.SlavePath() + "."}));
  s.Engine.CheckComPort();  // now known: nothing more
  EXPECT_EQ(s.Events.Lines.size(), 2u);
  s.Events.Lines.clear();
  s.Engine.PortList = [] { return std::vector<std::string>{}; };
  s.Port.Settings().Port.clear();
  s.Engine.CheckComPort();
  EXPECT_EQ(s.Events.Lines, std::vector<std::string>{"No COM ports available."});
}

// Reads that split the ID anywhere: the bytes pair by position.
class TScriptedPort : public platform::ISerialPort {
 public:
  std::deque<std::string> Reads;
  std::string Written;
  platform::TSerialSettings& Settings() override { return FSettings; }
  bool Connected() const override { return FOpen; }
  bool Open() override { return FOpen = true; }
  bool Close() override {
    FOpen = false;
    return true;
  }
  void Purge() override {}
  size_t Read(uint8_t* buffer, size_t count) override {
    if (Reads.empty()) return 0;
    std::string& next = Reads.front();
    const size_t n = std::min(count, next.size());
    std::copy_n(next.begin(), n, buffer);
    next.erase(0, n);
    if (next.empty()) Reads.pop_front();
    return n;
  }
  void Write(const uint8_t* data, size_t count) override { Written.append(reinterpret_cast<const char*>(data), count); }

 private:
  platform::TSerialSettings FSettings = [] {
    platform::TSerialSettings settings;
    settings.Port = "/dev/ttyScripted";
    return settings;
  }();
  bool FOpen = false;
};

TEST(BootEngine, IdBytesPairByPositionAcrossReads) {
  TSession s;  // for the device list only
  for (const std::deque<std::string>& reads :
       {std::deque<std::string>{"\x11", "", "\x13"}, {"\x11\x13"}, {"\x65\x00"s, "\x11", "\x13"}, {"\x65", "\x00\x11"s, "\x13"}}) {
    TScriptedPort port;
    port.Reads = reads;
    TRecorder events;
    TBootEngine engine(port, events);
    engine.Devices.LoadFromXml((s.Folder / "boards.xml").string());
    engine.MaxWaitPolls = 100;
    engine.Connect();
    // The first pair that is listed wins: 0x0065 where it comes first.
    const uint16_t expected = reads.front()[0] == '\x65' ? 101 : 0x1311;
    EXPECT_EQ(engine.ReceivedId(), expected);
    EXPECT_EQ(port.Written, "r");
    EXPECT_EQ(events.Lines.back(), "Connected.");
  }
}

TEST(BootEngine, ProgressMaximumRoundsHalvesToEven) {
  EXPECT_EQ(ProgressMaximumFor(0), 0);
  EXPECT_EQ(ProgressMaximumFor(1), 4);   // 3.5
  EXPECT_EQ(ProgressMaximumFor(3), 10);  // 10.5
  EXPECT_EQ(ProgressMaximumFor(100), 350);
}

}  // namespace
}  // namespace test_boot_engine
}  // namespace qb::bootloader
