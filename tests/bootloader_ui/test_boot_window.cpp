// The main window on the offscreen platform, driven with clicks and drops
// against a board emulated on a pseudo-terminal, and the built program's
// upload without a window, started as a child process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "bootloader/core/boot_cli.h"
#include "bootloader/core/boot_settings.h"
#include "bootloader/ui/boot_messages.h"
#include "bootloader/ui/boot_window.h"
#include "bootloader/ui/port_setup_dialog.h"
#include "platform/ini.h"
#include "platform/intel_hex.h"
#include "tests/bootloader_core/boot_files.h"
#include "tests/support/bad_program_files.h"
#include "tests/support/boot_device_emulator.h"
#include "tests/support/hex_table.h"
#include "tests/support/special_files.h"
#include "tests/support/watchdog.h"
#include "devkit/scratch.h"

extern char** environ;

namespace qb::bootloader {
namespace test_boot_window {
namespace {

using test::TBootDeviceEmulator;

class TRecordedMessages : public IBootMessages {
 public:
  void Warning(QWidget*, const QString& text) override { Warnings.push_back(text); }
  void Error(QWidget*, const QString& text) override { Errors.push_back(text); }
  void Task(QWidget*, const QString& instruction, const QString& content, const QString& expanded) override {
    Tasks.push_back(instruction + "|" + content + "|" + expanded);
  }
  std::vector<QString> Warnings, Errors, Tasks;
};

// The dialogs answer as a user would, without waiting.
class TScriptedDialogs : public IBootDialogs {
 public:
  QString OpenHexFile(QWidget*) override { return NextFile; }
  bool SetupPort(QWidget* parent, platform::TSerialSettings& settings, const std::vector<std::string>& ports) override {
    TPortSetupDialog dialog(settings, ports, parent);
    if (DriveSetup) DriveSetup(dialog);
    settings = dialog.Settings();
    return true;
  }
  void AddDevice(QWidget*, const TDeviceListFiles&, IBootMessages&) override {}
  void RemoveDevice(QWidget*, const TDeviceListFiles&, IBootMessages&) override {}

  QString NextFile;
  std::function<void(TPortSetupDialog&)> DriveSetup;
};

std::vector<uint8_t> Pattern(size_t length) {
  static const uint8_t kBytes[] = {0x00, 0x03, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0xFF};
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = kBytes[(i * 3 + i / 8) % 8];
  return bytes;
}

std::string Entry(int id, const std::string& name, const std::string& mcu, int blockSize, int flash = 32768) {
  return "<HWDEVICE><ID>" + std::to_string(id) + "</ID><NAME>" + name +
         "</NAME><COMMTYPE>UART</COMMTYPE><BAUDRATE>115200</BAUDRATE><LEGACY>0</LEGACY><CDEL>0</CDEL><MCU><NAME>" + mcu +
         "</NAME><FLASH>" + std::to_string(flash) + "</FLASH><BLOCKSIZE>" + std::to_string(blockSize) +
         "</BLOCKSIZE></MCU></HWDEVICE>\n";
}

const std::string kBoards = "<HWDEVICES>\n" + Entry(0x1311, "Board 1311", "ATmega328P", 64) +
                            Entry(101, "Uno", "ATmega328PB", 128) + "</HWDEVICES>\n";

class BootWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test::ScratchFolder("window");
    std::filesystem::create_directories(folder / "shipped");
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    files = TDeviceListFiles::WithShippedFolder((folder / "shipped").string());
    test::WriteBytes(files.ShippedFile, kBoards);
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  std::string HexFile(const std::string& name, const std::vector<uint8_t>& data) {
    test::WriteBytes(folder / name, test::HexFileOf(data));
    return (folder / name).string();
  }

  std::unique_ptr<TqBoot> MakeWindow(std::vector<std::string> arguments = {}) {
    TqBootOptions options;
    options.Files = files;
    options.SettingsFile = SettingsFileName();
    options.ProgramPath = "/opt/quor/quorBootloader";
    options.Arguments = std::move(arguments);
    options.PortList = [this] { return std::vector<std::string>{device.SlavePath()}; };
    // The waits are counted in polls only: no result depends on the
    // machine's speed.
    options.MaxWaitSeconds = 0;
    auto window = std::make_unique<TqBoot>(options, messages, dialogs);
    // The board is reset when the window waits for it.
    QObject::connect(window.get(), &TqBoot::HistoryAdded, [this](const QString& line) {
      if (line == "Waiting MCU response..." && resetOnWait) device.Reset();
    });
    window->show();
    return window;
  }

  // The user's copy of the device list, read in place of the shipped one
  // (as the program started without a window reads it).
  void UseUserBoards(const std::string& list) {
    std::filesystem::create_directories(folder / "config" / "quorBootloader");
    test::WriteBytes(folder / "config" / "quorBootloader" / "ovHwDevices.xml", list);
  }

  static QString Last(const TqBoot& window) { return window.HistoryLines().back(); }
  // The history holds the text (its line breaks as the history shows them).
  static bool InHistory(const TqBoot& window, const std::string& text) {
    QString wanted = QString::fromStdString(text);
    wanted.remove('\r');
    return window.HistoryLines().join('\n').remove('\r').contains(wanted);
  }
  // The load the window was started with was refused: the error box and
  // the history say why, and no image is loaded.
  void ExpectRefusedLoad(TqBoot& window, const std::string& message) {
    ASSERT_EQ(messages.Errors.size(), 1u);
    EXPECT_EQ(messages.Errors[0], QString::fromStdString(message));
    EXPECT_TRUE(InHistory(window, "Error: " + message));
    EXPECT_FALSE(window.Engine().ImageLoaded());
    EXPECT_EQ(window.StatusPanelText(), ": No files opened.");
  }

  std::filesystem::path folder;
  TDeviceListFiles files;
  TBootDeviceEmulator device;
  TRecordedMessages messages;
  TScriptedDialogs dialogs;
  bool resetOnWait = true;
};

TEST_F(BootWindow, StartedFromTheIdeItConnectsAndUploads) {
  const std::vector<uint8_t> image = Pattern(300);
  const std::string file = HexFile("blink.hex", image);
  auto window = MakeWindow({"ATmega328P", file});
  const QString command = "/opt/quor/quorBootloader | ATmega328P | " + QString::fromStdString(file);
  QStringList lines = window->HistoryLines();
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], command);
  EXPECT_EQ(lines[1], "Opened: " + QString::fromStdString(file));
  // The MCU list shows the board the IDE named.
  EXPECT_EQ(window->MCUComboBox->currentText(), "Board 1311");
  EXPECT_EQ(window->ButtonOpenHex->text(), "Browse for HEX");
  ASSERT_TRUE(window->Engine().ImageLoaded());
  EXPECT_EQ(window->Engine().HexImage()->Data, image);
  EXPECT_EQ(window->StatusPanelText(), ": " + QString::fromStdString(file));
  EXPECT_TRUE(window->StatusPanel->text().endsWith("blink.hex"));
  // The first start takes the first port.
  EXPECT_EQ(Last(*window), "COM port set to: " + QString::fromStdString(device.SlavePath()) + ".");
  EXPECT_EQ(window->JvLabel6->text().toStdString(), device.SlavePath());
  EXPECT_EQ(window->JvLabel7->text(), "9600");

  QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
  EXPECT_EQ(Last(*window), "Opened: " + QString::fromStdString(file));
  EXPECT_EQ(window->ButtonConnect->text(), "Disconnect");
  EXPECT_TRUE(window->ComLedConnect->State());
  EXPECT_FALSE(window->MCUComboBox->isEnabled());
  EXPECT_EQ(window->MCUComboBox->currentText(), "Board 1311");

  // While the upload runs, the window paints, shows its progress and takes
  // the stop button; a picture of it is kept.
  bool sawRunning = false;
  int progress = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (window->Engine().Running() && device.Received().size() > 150 && !sawRunning) {
      sawRunning = true;
      progress = window->ProgressBar1->value();
      EXPECT_EQ(window->ButtonStartBootloader->text(), "Stop uploading");
      EXPECT_FALSE(window->ButtonConnect->isEnabled());
      EXPECT_FALSE(window->ButtonOpenHex->isEnabled());
      window->grab().save(QString::fromStdString(QB_BINARY_DIR "/bootloader-window-uploading.png"));
    }
  });
  watch.start(0);
  QTest::mouseClick(window->ButtonStartBootloader, Qt::LeftButton);
  watch.stop();
  EXPECT_TRUE(sawRunning);
  EXPECT_GT(progress, 0);
  lines = window->HistoryLines();
  EXPECT_EQ(lines.mid(lines.size() - 4),
            (QStringList{"Uploading...", "Finishing...", "Completed successfully.", "Disconnected."}));
  ASSERT_EQ(messages.Tasks.size(), 1u);
  EXPECT_EQ(messages.Tasks[0], "Reset MCU.|Uploading program has finished.|Uploading program \"" +
                                   QString::fromStdString(file) + "\" has finished with success.");
  ASSERT_TRUE(device.WaitSlaveClosed());
  EXPECT_EQ(device.Received(), "r" + std::string(image.begin(), image.end()) + std::string(64 - 300 % 64 + 1, '\xFF'));
  EXPECT_EQ(window->ButtonConnect->text(), "Connect");
  EXPECT_EQ(window->ButtonStartBootloader->text(), "Begin uploading");
  EXPECT_EQ(window->ProgressBar1->value(), 0);
  EXPECT_FALSE(window->ComLedConnect->State());
  EXPECT_TRUE(messages.Errors.empty());
  window->grab().save(QString::fromStdString(QB_BINARY_DIR "/bootloader-window.png"));
}

TEST_F(BootWindow, DisconnectEndsTheWaitForTheBoard) {
  resetOnWait = false;  // the board never answers
  auto window = MakeWindow();
  QString caption;
  QObject::connect(window.get(), &TqBoot::HistoryAdded, [&](const QString& line) {
    if (line != "Waiting MCU response...") return;
    QTimer::singleShot(0, [&] {
      caption = window->ButtonConnect->text();
      QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
    });
  });
  QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
  EXPECT_EQ(caption, "Waiting... Disconnect");
  EXPECT_EQ(Last(*window), "Disconnected.");
  EXPECT_LT(window->Engine().WaitCount(), kMaxWaitPolls);
  EXPECT_FALSE(window->Port().Connected());
  EXPECT_EQ(window->ButtonConnect->text(), "Connect");
  EXPECT_TRUE(window->ButtonStartBootloader->isEnabled());
}

TEST_F(BootWindow, ChangeSettingsWhileConnected) {
  auto window = MakeWindow();
  QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
  ASSERT_EQ(window->Engine().State(), TBootState::Connected);
  bool shown = false;
  dialogs.DriveSetup = [&](TPortSetupDialog&) { shown = true; };
  QTest::mouseClick(window->ButtonSetupPort, Qt::LeftButton);
  EXPECT_EQ(Last(*window), "Disconnect first.");
  EXPECT_FALSE(shown);
  // The keyboard reaches the same buttons.
  QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(Last(*window), "Disconnected.");
}

TEST_F(BootWindow, OfTwoDroppedHexFilesTheFirstExistingOneOpens) {
  const std::string first = HexFile("first.HEX", Pattern(20));
  const std::string second = HexFile("second.hex", Pattern(30));
  test::WriteBytes(folder / "notes.txt", "text");
  auto window = MakeWindow();
  auto drop = [&](const std::vector<std::string>& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    mime.setUrls(urls);
    // As the desktop delivers a drop: the drag enters, then the drop.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &event);
  };
  drop({first});
  ASSERT_EQ(messages.Tasks.size(), 1u);
  EXPECT_EQ(messages.Tasks[0], "|Please connect first to the hardware.|");
  QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
  ASSERT_EQ(window->Engine().State(), TBootState::Connected);
  const qsizetype before = window->HistoryLines().size();
  drop({(folder / "missing.hex").string(), (folder / "notes.txt").string(), first, second});
  const QStringList after = window->HistoryLines().mid(before);
  EXPECT_EQ(after, QStringList{"Opened: " + QString::fromStdString(first)});
  EXPECT_EQ(window->Engine().HexImage()->Data.size(), 20u);
  EXPECT_EQ(window->StatusPanelText(), ": " + QString::fromStdString(first));
}

// HEX files in a folder whose name holds letters beyond ASCII (and beyond
// the 8-bit code page): chosen in the dialog or dropped, they open, and the
// history and the status name them as they are.
TEST_F(BootWindow, HexFilesInAFolderBeyondAscii) {
  const std::filesystem::path dir = "Proj \xC3\xA4\xC3\xB6\xC3\xBC \xD0\xB6";  // "äöü", Cyrillic "ж"
  std::filesystem::create_directories(folder / dir);
  const std::string first = HexFile((dir / "first.hex").string(), Pattern(20));
  const std::string second = HexFile((dir / "second.hex").string(), Pattern(30));
  auto U = [](const std::string& bytes) { return QString::fromUtf8(bytes.c_str()); };
  auto window = MakeWindow();
  QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
  ASSERT_EQ(window->Engine().State(), TBootState::Connected);

  dialogs.NextFile = U(first);
  QTest::mouseClick(window->ButtonOpenHex, Qt::LeftButton);
  EXPECT_EQ(Last(*window), "Opened: " + U(first));
  ASSERT_TRUE(window->Engine().ImageLoaded());
  EXPECT_EQ(window->Engine().HexImage()->Data.size(), 20u);
  EXPECT_EQ(window->StatusPanelText(), ": " + U(first));
  EXPECT_EQ(window->StatusPanel->toolTip(), U(first));

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(U(second))});
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  EXPECT_EQ(Last(*window), "Opened: " + U(second));
  EXPECT_EQ(window->Engine().HexImage()->Data.size(), 30u);
  EXPECT_TRUE(messages.Errors.empty());
}

TEST_F(BootWindow, PortRateAndFlowControlComeBackAfterARestart) {
  {
    auto window = MakeWindow();
    dialogs.DriveSetup = [&](TPortSetupDialog& dialog) {
      dialog.ComboBaudRate->setFocus();
      dialog.ComboBaudRate->setCurrentText(kCustomRate);
      QTest::keyClicks(dialog.EditCustomRate, "31250");
      dialog.ComboFlowControl->setCurrentText("RTS/CTS");
      dialog.show();
      dialog.grab().save(QString::fromStdString(QB_BINARY_DIR "/bootloader-port-setup.png"));
    };
    QTest::mouseClick(window->ButtonSetupPort, Qt::LeftButton);
    EXPECT_EQ(Last(*window), "Setup: Port " + QString::fromStdString(device.SlavePath()) + ".");
    EXPECT_EQ(window->JvLabel7->text(), "Custom");
    window->close();
  }
  platform::TIniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadString(kSettingsSection, "ComPort1_FlowControl", ""), "RTS/CTS");
  auto window = MakeWindow();
  const platform::TSerialSettings& settings = window->Port().Settings();
  EXPECT_EQ(settings.Port, device.SlavePath());
  EXPECT_EQ(settings.BaudRate, 31250u);
  EXPECT_EQ(settings.FlowControl, platform::TFlowControl::RtsCts);
  EXPECT_EQ(window->JvLabel7->text(), "31250");
  // A known port: no history at the start.
  EXPECT_TRUE(window->HistoryLines().isEmpty());
}

TEST_F(BootWindow, ClosingDuringTheWaitEndsItFirst) {
  resetOnWait = false;
  auto window = MakeWindow();
  QObject::connect(window.get(), &TqBoot::HistoryAdded, [&](const QString& line) {
    if (line == "Waiting MCU response...") QTimer::singleShot(0, [&] { window->close(); });
  });
  QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
  EXPECT_EQ(Last(*window), "Disconnected.");
  EXPECT_FALSE(window->Port().Connected());
  // The close itself comes right after the engine has returned.
  QTRY_VERIFY(!window->isVisible());
}

// ---- the program without a window -----------------------------------------------------

struct TChildRun {
  int Code = -1;
  std::vector<std::string> Out;
  std::string Err;
};

// Starts the built program without a display; `onLine` sees each line of its
// standard output as it comes.
TChildRun RunProgram(const std::vector<std::string>& arguments, const std::function<void(const std::string&)>& onLine) {
  std::vector<std::string> args = {QB_BOOTLOADER_EXE};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
        entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2], err[2];
  TChildRun run;
  if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  pid_t child = 0;
  const int started = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // A program that waits for good is killed: the run then fails.
  const test::TWatchdog watchdog("quorBootloader", [child, started] {
    if (started == 0) ::kill(child, SIGKILL);
  });
  std::string pending;
  char chunk[512];
  for (ssize_t got; started == 0 && (got = ::read(out[0], chunk, sizeof chunk)) > 0;) {
    pending.append(chunk, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      run.Out.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
      if (onLine) onLine(run.Out.back());
    }
  }
  for (ssize_t got; started == 0 && (got = ::read(err[0], chunk, sizeof chunk)) > 0;)
    run.Err.append(chunk, static_cast<size_t>(got));
  ::close(out[0]);
  ::close(err[0]);
  if (started != 0) return run;
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.Code = WEXITSTATUS(status);
  return run;
}

class BootCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test::ScratchFolder("cli");
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    // The user's copy of the list is the one read.
    std::filesystem::create_directories(folder / "config" / "quorBootloader");
    test::WriteBytes(folder / "config" / "quorBootloader" / "ovHwDevices.xml", kBoards);
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  std::filesystem::path folder;
};

TEST_F(BootCommandLine, UploadsWithoutADisplay) {
  TBootDeviceEmulator device;
  const std::vector<uint8_t> image = Pattern(70);
  const std::string file = (folder / "blink.hex").string();
  test::WriteBytes(file, test::HexFileOf(image));
  const TChildRun run = RunProgram({"ATmega328P", file, device.SlavePath(), "57600"}, [&](const std::string& line) {
    if (line == "Waiting MCU response...") device.Reset();
  });
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, (std::vector<std::string>{"Opened: " + file, "Waiting MCU response...", "Connected.",
                                               "Uploading...", "Finishing...", "Completed successfully.",
                                               "Disconnected."}));
  // The program may end before the board has read the last bytes off the
  // line: every byte is recorded once the board has seen the port closed.
  EXPECT_TRUE(device.WaitSlaveClosed());
  EXPECT_EQ(device.Received(), "r" + std::string(image.begin(), image.end()) + std::string(64 - 70 % 64 + 1, '\xFF'));
}

// A board that goes silent after 100 bytes of the upload: the wait for its
// next prompt ends after its time (kMaxWaitSeconds), not after minutes of
// polls, with the timeout message and exit status 1. The bound checked is
// ten times the wait's time, so that only a wait that lasts far too long
// fails it.
TEST_F(BootCommandLine, SilentBoardEndsTheUploadAfterTheWaitsTime) {
  TBootDeviceEmulator device(TBootDeviceEmulator::TOptions().WithSilentAfter(100));
  const std::string file = (folder / "long.hex").string();
  test::WriteBytes(file, test::HexFileOf(Pattern(300)));
  const auto started = std::chrono::steady_clock::now();
  const TChildRun run = RunProgram({"ATmega328P", file, device.SlavePath()}, [&](const std::string& line) {
    if (line == "Waiting MCU response...") device.Reset();
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(run.Code, 1) << run.Err;
  EXPECT_EQ(run.Err, "Error: Timeout waiting for MCU.\n");
  ASSERT_GE(run.Out.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(run.Out.end() - 2, run.Out.end()),
            (std::vector<std::string>{"Error: Timeout waiting for MCU.", "Disconnected."}));
  EXPECT_EQ(device.Received().size(), 101u);
  EXPECT_LT(seconds, 10 * kMaxWaitSeconds);
}

TEST_F(BootCommandLine, Failures) {
  TBootDeviceEmulator other(TBootDeviceEmulator::TOptions().WithId(101));
  const std::string good = (folder / "good.hex").string();
  test::WriteBytes(good, test::HexFileOf(Pattern(10)));
  const std::string bad = (folder / "bad.hex").string();
  test::WriteBytes(bad, ":10000000FFFF\r\n");
  // 40 KB for the 32 KB of the board's flash: refused before the port opens.
  const std::string big = (folder / "big.hex").string();
  test::WriteBytes(big, test::HexFileOf(Pattern(40960)));
  struct TCase {
    std::vector<std::string> Arguments;
    int Code;
    std::string ErrStart;
  };
  for (const TCase& c :
       {TCase{{"Z80", good, other.SlavePath()}, 1, "Unknown MCU: Z80.\n"},
        TCase{{"ATmega328P", bad, other.SlavePath()}, 1, "Error: "},
        TCase{{"ATmega328P", big, other.SlavePath()}, 1,
              "Error: The program in file '" + big +
                  "' does not fit ATmega328P: it reaches address 0x8000, past the 32768 bytes of its flash.\n"},
        TCase{{"ATmega328P", good, other.SlavePath()}, 1, "Error: Device ID 101 does not match ATmega328P.\n"},
        TCase{{"ATmega328P", good, "/nonexistent/ttyQB3"}, 1, "Unable to open COM port: /nonexistent/ttyQB3.\n"},
        TCase{{"ATmega328P", good, other.SlavePath(), "fast"}, 1, "Invalid baud rate: fast.\nUsage: quorBootloader"},
        TCase{{"ATmega328P", good, other.SlavePath(), "9600", "extra"}, 1,
              "Too many arguments: extra.\nUsage: quorBootloader"}}) {
    SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments[1]);
    const TChildRun run = RunProgram(c.Arguments, [&](const std::string& line) {
      if (line == "Waiting MCU response...") other.Reset();
    });
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    EXPECT_EQ(run.Err.substr(0, c.ErrStart.size()), c.ErrStart) << run.Err;
  }
  EXPECT_EQ(other.Received(), "");
}

// Arguments the program does not understand (it has no switches; a BAUD
// is a positive number; four arguments at most), given with and without a
// port: the program ends with 1 naming the argument before it reads the
// file, opens the port or shows a window. The board gets nothing.
TEST_F(BootCommandLine, MistypedArgumentsEndTheProgramBeforeAnythingIsSent) {
  TBootDeviceEmulator board;
  const std::string good = (folder / "good.hex").string();
  test::WriteBytes(good, test::HexFileOf(Pattern(10)));
  const std::string& port = board.SlavePath();
  struct TCase {
    std::vector<std::string> Arguments;
    std::string Named;
  };
  for (const TCase& c : {
           TCase{{"-b", "9600", "ATmega328P", good, port}, "Unknown argument: -b."},
           TCase{{"--port=" + port, "ATmega328P", good}, "Unknown argument: --port=" + port + "."},
           TCase{{"ATmega328P", good, port, "-9600"}, "Unknown argument: -9600."},
           TCase{{"ATmega328P", good, port, "96OO"}, "Invalid baud rate: 96OO."},
           TCase{{"ATmega328P", good, port, "0"}, "Invalid baud rate: 0."},
           TCase{{"ATmega328P", good, port, "9600", "-v"}, "Unknown argument: -v."},
           TCase{{"ATmega328P", good, port, "9600", "again"}, "Too many arguments: again."},
           // The window's forms.
           TCase{{"-h"}, "Unknown argument: -h."},
           TCase{{"ATmega328P", "--hex=" + good}, "Unknown argument: --hex=" + good + "."},
       }) {
    SCOPED_TRACE(c.Named);
    const TChildRun run = RunProgram(c.Arguments, [&](const std::string& line) {
      if (line == "Waiting MCU response...") board.Reset();
    });
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, c.Named + "\n" + UsageText());
    EXPECT_TRUE(run.Out.empty());
  }
  EXPECT_EQ(board.Received(), "");
}

// The upload without a window ends with 1 and the message before the port
// is opened: the board gets nothing.
void ExpectRefusedWithoutAWindow(const std::string& mcu, const std::string& file, const std::string& message) {
  TBootDeviceEmulator board;
  const TChildRun run = RunProgram({mcu, file, board.SlavePath()}, [&](const std::string& line) {
    if (line == "Waiting MCU response...") board.Reset();
  });
  EXPECT_EQ(run.Code, 1) << run.Err;
  EXPECT_EQ(run.Err, "Error: " + message + "\n");
  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), "Waiting MCU response..."), 0);
  EXPECT_EQ(board.Received(), "");
}

// Files that are no program for the board (32 KB of flash), each refused
// without a window (exit 1, before the port is opened) and in the window
// (named by the IDE's command line: the error box and the history say why,
// naming the file; then Connect and Begin uploading): the board gets
// nothing but the start command of the connection.
TEST_F(BootWindow, FilesThatAreNoProgramAreRefusedHeadlessAndInTheWindow) {
  UseUserBoards(kBoards);
  int windows = 0;
  for (const auto& file : test::BadProgramFiles(folder / "bad", 32768)) {
    SCOPED_TRACE(file.Name);
    const bool large = file.Name == "a program larger than the flash";
    // A file without a single record is refused at its first line that is
    // no record, one without data as such.
    platform::TIntelHex hex;
    platform::THexError bad;
    const bool records = platform::ReadIntelHex(test::ReadBytes(file.Path), platform::THexEnd::Stop, hex, bad);
    const std::string message =
        large ? "The program in file '" + file.Path +
                    "' does not fit ATmega328P: it reaches address 0x8000, past the 32768 bytes of its flash."
        : records ? "No data records in file '" + file.Path + "'.\r\nNo data will be loaded."
                  : platform::HexErrorText(file.Path, bad);
    ExpectRefusedWithoutAWindow("ATmega328P", file.Path, message);

    // The window.
    messages.Errors.clear();
    messages.Tasks.clear();
    const std::size_t before = device.Received().size();
    {
      auto window = MakeWindow({"ATmega328P", file.Path});
      ExpectRefusedLoad(*window, message);
      QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
      ASSERT_EQ(window->Engine().State(), TBootState::Connected);
      QTest::mouseClick(window->ButtonStartBootloader, Qt::LeftButton);
      EXPECT_EQ(Last(*window), "Error: Load HEX file first.");
      EXPECT_FALSE(window->HistoryLines().contains("Uploading..."));
      EXPECT_TRUE(messages.Tasks.empty());
      EXPECT_EQ(window->ProgressBar1->value(), 0);
    }
    // Once the port is closed the board has read all it was sent.
    ASSERT_TRUE(device.WaitSlaveClosed(++windows));
    EXPECT_EQ(device.Received().substr(before), "r");
  }
}

// The boards of kBoards and one with 256 KB of flash.
const std::string kBoardsAnd2560 = "<HWDEVICES>\n" + Entry(0x1311, "Board 1311", "ATmega328P", 64) +
                                   Entry(101, "Uno", "ATmega328PB", 128) +
                                   Entry(0x1780, "Mega", "ATmega2560", 256, 262144) + "</HWDEVICES>\n";

// Programs with data past their board's flash, one byte past it, far above
// it (where an older reader dropped records without a word) and past a
// 256 KB flash through an extended address record: refused without a window
// and in the window, naming the file and the first address past the flash.
// srec_cat's reading of each file shows the data where the row says.
TEST_F(BootWindow, DataPastTheFlashIsRefusedHeadlessAndInTheWindow) {
  UseUserBoards(kBoardsAnd2560);
  int windows = 0;
  for (const test::TPastFlashFile& file : test::PastTheFlashFiles(folder / "past")) {
    SCOPED_TRACE(file.Name);
    using TRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    ASSERT_EQ(test::SrecDataRanges(file.Path), (TRanges{{0, 0}, {file.FirstPast, file.FirstPast}}));
    char address[16];
    std::snprintf(address, sizeof address, "0x%04X", file.FirstPast);
    const std::string message = "The program in file '" + file.Path + "' does not fit " + file.Device +
                                ": it reaches address " + address + ", past the " + std::to_string(file.FlashBytes) +
                                " bytes of its flash.";
    ExpectRefusedWithoutAWindow(file.Device, file.Path, message);

    // The window, started with the file as the IDE starts it.
    messages.Errors.clear();
    const std::size_t before = device.Received().size();
    {
      auto window = MakeWindow({file.Device, file.Path});
      ExpectRefusedLoad(*window, message);
      QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
      ASSERT_EQ(window->Engine().State(), TBootState::Connected);
      QTest::mouseClick(window->ButtonStartBootloader, Qt::LeftButton);
      EXPECT_EQ(Last(*window), "Error: Load HEX file first.");
    }
    // Once the port is closed the board has read all it was sent.
    ASSERT_TRUE(device.WaitSlaveClosed(++windows));
    EXPECT_EQ(device.Received().substr(before), "r");
  }
}

// The suite's table of HEX files (tests/support/hex_table.h) for an
// ATmega2560 board (256 KB of flash, 256-byte blocks): without a window each
// file is uploaded with every byte where srec_cat reads it (0xFF in the
// gaps, then the fillers), or refused before the port is opened, naming its
// line and reason as every program names them; the window, started with the
// file as the IDE starts it, holds the same image or shows the same refusal.
// A file with data past the flash is refused naming its first address.
TEST_F(BootWindow, TheTableOfHexFilesUploadsAsSrecCatReadsIt) {
  UseUserBoards(kBoardsAnd2560);
  int windows = 0;
  for (const test::THexTableRow& row : test::WriteHexTable(folder / "table")) {
    SCOPED_TRACE(row.Name);
    std::string message;
    std::vector<uint8_t> image;
    if (row.Line != 0) {
      message = platform::HexErrorText(row.Path, {row.Line, row.Reason});
    } else if (row.PastFlash != 0) {
      message = "The program in file '" + row.Path + "' does not fit ATmega2560: it reaches address " +
                platform::HexAddressText(row.PastFlash) + ", past the 262144 bytes of its flash.";
    } else {
      const test::TSrecReading oracle = test::SrecRead(row.OraclePath);
      ASSERT_TRUE(oracle.Ok) << oracle.Message;
      image.assign(static_cast<size_t>(oracle.Bytes.rbegin()->first + 1), 0xFF);
      for (const auto& [address, byte] : oracle.Bytes) image[static_cast<size_t>(address)] = byte;
    }

    // Without a window. The board asks for every byte: an image of 64 KB
    // and more would take minutes, so such a board leaves after its first
    // kilobyte (the segment base's data at 0x200 among it), which must be
    // the image's.
    const bool large = image.size() > 4096;
    TBootDeviceEmulator board(TBootDeviceEmulator::TOptions().WithId(0x1780).WithCloseAfter(large ? 1024 : -1));
    const TChildRun run = RunProgram({"ATmega2560", row.Path, board.SlavePath()}, [&](const std::string& line) {
      if (line == "Waiting MCU response...") board.Reset();
    });
    if (!message.empty()) {
      EXPECT_EQ(run.Code, 1);
      EXPECT_EQ(run.Err, "Error: " + message + "\n");
      EXPECT_EQ(board.Received(), "");
    } else if (large) {
      EXPECT_EQ(run.Out.front(), "Opened: " + row.Path);
      EXPECT_TRUE(board.Received() == "r" + std::string(image.begin(), image.begin() + 1024));
    } else {
      EXPECT_EQ(run.Code, 0) << run.Err;
      EXPECT_TRUE(board.WaitSlaveClosed());
      const std::string fillers(256 - image.size() % 256 + 1, '\xFF');
      EXPECT_TRUE(board.Received() == "r" + std::string(image.begin(), image.end()) + fillers);
    }

    // The window.
    messages.Errors.clear();
    {
      auto window = MakeWindow({"ATmega2560", row.Path});
      if (!message.empty()) {
        ExpectRefusedLoad(*window, message);
      } else {
        ASSERT_TRUE(window->Engine().ImageLoaded());
        EXPECT_TRUE(window->Engine().HexImage()->Data == image);
        EXPECT_TRUE(InHistory(*window, "Opened: " + row.Path));
      }
    }
    ++windows;
  }
  EXPECT_GT(windows, 10);
}

// Names that are no regular file (a FIFO without a writer, a link to
// /dev/zero, a folder, a socket) handed over as the HEX file: without a
// window, by the IDE's command line and through "Browse for HEX", each is
// refused at once, naming the file and what it is; nothing is sent.
TEST_F(BootWindow, NamesThatAreNoRegularFileAreRefusedHeadlessAndInTheWindow) {
  UseUserBoards(kBoards);
  const auto names = test::SpecialFiles(folder / "special", "input.hex");
  ASSERT_GE(names.size(), 3u);
  for (const test::TSpecialFile& name : names) {
    SCOPED_TRACE(name.Kind);
    const std::string message = "File '" + name.Path + "' is not a regular file (" + name.Kind + ").";
    ExpectRefusedWithoutAWindow("ATmega328P", name.Path, message);

    messages.Errors.clear();
    const std::size_t before = device.Received().size();
    {
      const test::TWatchdog watchdog("the window opening " + name.Path);
      auto window = MakeWindow({"ATmega328P", name.Path});
      ExpectRefusedLoad(*window, message);
      QTest::mouseClick(window->ButtonConnect, Qt::LeftButton);
      ASSERT_EQ(window->Engine().State(), TBootState::Connected);
      dialogs.NextFile = QString::fromStdString(name.Path);
      QTest::mouseClick(window->ButtonOpenHex, Qt::LeftButton);
      const QStringList lines = window->HistoryLines();
      EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QString::fromStdString("Error: " + message), "Disconnected."}));
      EXPECT_FALSE(window->Engine().ImageLoaded());
      QTest::mouseClick(window->ButtonStartBootloader, Qt::LeftButton);
      EXPECT_EQ(Last(*window), "Error: Load HEX file first.");
    }
    // Once the port is closed the board has read all it was sent.
    ASSERT_TRUE(device.WaitSlaveClosed(static_cast<int>(&name - names.data()) + 1));
    EXPECT_EQ(device.Received().substr(before), "r");
  }
}

}  // namespace
}  // namespace test_boot_window
}  // namespace qb::bootloader
