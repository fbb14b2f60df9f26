// The built Branwick as scripts and the IDE start it: no display, a
// temporary XDG_CONFIG_HOME and XDG_RUNTIME_DIR, and the emulated programmer
// of QB_PROGRAMMER_EMULATOR. Jobs with the quit switch end with their exit
// status; a second start hands its job to the running program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/ini.h"
#include "platform/intel_hex.h"
#include "programmer/core/app/job.h"
#include "programmer/core/app/main_model.h"
#include "tests/programmer_core/job_fixture.h"
#include "tests/support/bad_program_files.h"
#include "tests/support/hex_table.h"
#include "tests/support/special_files.h"
#include "tests/support/watchdog.h"
#include "platform/user_folders.h"
#include "programmer/ui/main_window.h"
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace qb::programmer::test {
namespace test_branwick_process {
namespace {

namespace fs = std::filesystem;

struct TRun {
  int Code = -1;
  std::string Out, Err;
};

class BranwickProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(GccProgram().Hex.empty());
    root = qb::test::ScratchFolder("branwick");
    fs::create_directories(root / "config");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(root / "emu");
    WriteText(root / "emu" / "chip.ini", "[Chip]\r\nDevice=ATmega328P\r\n");
    // The device list has more than this device: the program starts on it.
    RememberDevice((root / "config" / "quorBasic" / "registry.ini").string(), "ATmega328P");
  }

  std::vector<std::string> Environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool ours = false;
      for (const char* name : {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=",
                               "XDG_RUNTIME_DIR=", "QB_PROGRAMMER_EMULATOR="})
        ours = ours || entry.rfind(name, 0) == 0;
      if (!ours) env.push_back(entry);
    }
    env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    env.push_back("XDG_RUNTIME_DIR=" + (root / "run").string());
    env.push_back("QB_PROGRAMMER_EMULATOR=" + (root / "emu").string());
    return env;
  }

  // Starts Branwick; standard output and error go to files of the scratch
  // folder.
  pid_t Start(const std::vector<std::string>& arguments, const std::string& tag) {
    std::vector<std::string> args = {QB_BRANWICK_EXE};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = Environment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (root / (tag + ".out")).string(), err = (root / (tag + ".err")).string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
  }

  TRun Wait(pid_t child, const std::string& tag) {
    TRun run;
    int status = 0;
    {
      // A program that waits for good is killed: the run then fails.
      const qb::test::TWatchdog watchdog("Branwick (" + tag + ")", [child] {
        if (child > 0) ::kill(child, SIGKILL);
      });
      if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.Code = WEXITSTATUS(status);
    }
    run.Out = ReadText(root / (tag + ".out"));
    run.Err = ReadText(root / (tag + ".err"));
    return run;
  }

  TRun Run(const std::vector<std::string>& arguments) { return Wait(Start(arguments, "run"), "run"); }

  std::string Flash() const { return ReadText(root / "emu" / "flash.bin"); }
  std::string JobLog() const { return ReadText(root / "config" / "Branwick" / "Branwick.ERR"); }
  // A copy of the program in a folder whose name has blanks and capitals.
  std::string ProgramIn(const std::string& folder) const {
    fs::create_directories(root / folder);
    fs::copy_file(GccProgram().Hex, root / folder / "p.hex", fs::copy_options::overwrite_existing);
    return (root / folder / "p.hex").string();
  }

  fs::path root;
};

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST_F(BranwickProcess, WriteJobProgramsAndVerifiesTheChip) {
  const std::string hex = ProgramIn("My Programs/Blink");
  const std::vector<std::string> args = {"-PATmega328P", "-FC\"" + hex + "\"", "-W", "-V", "-Q"};
  TRun run = Run(args);
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_TRUE(Flash() == GccProgram().Image);
  // The log says which FUSE and LOCK bits went to the chip, and from where:
  // the job gave none, so the device form's stored settings.
  platform::TIniFile chip((root / "emu" / "chip.ini").string());
  auto byte = [&](const char* key) { return std::strtoul(chip.ReadString("Chip", key, "").c_str(), nullptr, 0); };
  char fuses[16], lock[8];
  std::snprintf(fuses, sizeof fuses, "0x%02lX%02lX%02lX", byte("ExtendedFuse"), byte("HighFuse"), byte("LowFuse"));
  std::snprintf(lock, sizeof lock, "0x%02lX", byte("Lock"));
  const std::string form = ", from the device form of ATmega328P (its settings in \"" +
                           (root / "config" / "Branwick" / "MCU Settings.INI").string() +
                           "\", section [Form_ATmega328P]), as the job gave no -";
  EXPECT_EQ(JobLog(), CommandLineText(QB_BRANWICK_EXE, args) + "\r\n\r\n\r\nFUSE bits written: " + fuses + form +
                          "FUSE value.\r\n\r\nLOCK bits written: " + lock + form +
                          "LOCK value.\r\n\r\nOK.\r\nWrite Finished!\r\n" +
                          "\r\nThere is no differences.\r\nVerification SUCCESS!\r\n");
  EXPECT_NE(run.Err.find("Verification SUCCESS!"), std::string::npos);

  // The IDE's form, the path in mixed case.
  fs::remove(root / "emu" / "flash.bin");
  const std::string ide = ProgramIn("Build/Out Dir");
  run = Run({"-w", "-fC" + ide, "-pATMEGA328P", "-Q"});
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_TRUE(Flash() == GccProgram().Image);
  EXPECT_EQ(JobLog().find("-fC" + ide), JobLog().find(ide) - 3);
}

// The build lays Branwick out as an installation: "MCU Settings.INI" with a
// section for every device form lies beside the program, and the first
// start on a fresh set-up brings those sections into the user's settings
// folder (where the IDE reads the programmer's devices from).
TEST_F(BranwickProcess, AFreshSetUpHasASectionForEveryDeviceForm) {
  const fs::path installed = fs::path(QB_BRANWICK_EXE).parent_path() / "MCU Settings.INI";
  EXPECT_EQ(ReadText(installed), InstallationMcuSettingsText());
  const fs::path own = root / "config" / "Branwick" / "MCU Settings.INI";
  ASSERT_FALSE(fs::exists(own));
  const TRun run = Run({"-PATmega328P", "-E", "-Q"});
  EXPECT_EQ(run.Code, 0) << run.Err;
  const std::vector<std::string> sections = platform::TIniFile(installed.string()).ReadSections();
  EXPECT_EQ(sections.size(), 95u);
  EXPECT_EQ(platform::TIniFile(own.string()).ReadSections(), sections);
}

TEST_F(BranwickProcess, EveryFailureExitsOneWithItsMessage) {
  const std::string hex = GccProgram().Hex;
  const std::string dir = root.string();
  WriteText(root / "bad.hex", ":020000000102FB\r\n:020002000304F5\r\n:02000400050600\r\n:00000001FF\r\n");
  WriteText(root / "large.hex", ":01900000551A\r\n:00000001FF\r\n");
  struct TCase {
    const char* Name;
    std::string ChipIni;
    std::vector<std::string> Args;
    std::string Message;
    bool Unchanged;
  };
  const TCase cases[] = {
      {"unknown device", "", {"-PATmega999", "-FC" + hex, "-W", "-Q"}, "Unknown MCU specified!", true},
      {"missing file", "", {"-FC" + dir + "/none.hex", "-W", "-Q"}, "Error at line 0\r\nFile not found !", true},
      {"bad checksum", "", {"-FC" + dir + "/bad.hex", "-W", "-Q"}, "Error at line 3\r\nChecksum error!", true},
      {"too large", "", {"-FC" + dir + "/large.hex", "-W", "-Q"}, "The content of HEX file exceeds the CODE size.",
       true},
      {"fuse value", "", {"-FC" + hex, "-FUSE:0XZZ", "-W", "-Q"}, "Invalid FUSE value specified: -FUSE:0XZZ", true},
      {"no programmer", "[Programmer]\r\nAttached=0\r\n", {"-FC" + hex, "-W", "-Q"},
       "No programmer attached to the USB bus.", true},
      {"no echo", "[Faults]\r\nNoEcho=1\r\n", {"-FC" + hex, "-W", "-Q"}, "Can not synchronize device with programmer.",
       true},
      {"foreign chip", "Signature=1E 95 14\r\n", {"-FC" + hex, "-W", "-Q"},
       "Device detected [ATmega328:] is not ATmega328P\r\nContinue anyway ?\r\nNo", true},
      {"unplugged", "[Faults]\r\nUnplugAfterRecords=40\r\n", {"-FC" + hex, "-W", "-Q"}, "\r\nError\r\n", false},
      {"verify", "[Faults]\r\nFlashWriteFault=0x10\r\n", {"-FC" + hex, "-W", "-V", "-Q"}, "- CODE: 1 Error(s)", false},
  };
  std::string pattern(32768, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 7);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteText(root / "emu" / "chip.ini", "[Chip]\r\nDevice=ATmega328P\r\n" + c.ChipIni);
    WriteText(root / "emu" / "flash.bin", pattern);
    fs::remove(root / "config" / "Branwick" / "Branwick.ERR");
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_NE(JobLog().find(c.Message), std::string::npos) << JobLog();
    EXPECT_NE(run.Err.find(WithoutCr(c.Message.substr(c.Message.find_first_not_of("\r\n")))), std::string::npos)
        << run.Err;
    if (c.Unchanged) EXPECT_TRUE(Flash() == pattern);
    else EXPECT_FALSE(Flash() == pattern);
  }
}

TEST_F(BranwickProcess, SecondStartHandsItsJobToTheRunningProgram) {
  const pid_t first = Start({}, "first");
  ASSERT_GT(first, 0);
  const fs::path socket = root / "run" / "Branwick";
  struct stat st {};
  for (int i = 0; i < 3000 && ::stat(socket.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(::stat(socket.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The first program runs the job; the second exits with its status.
  TRun second = Run({"-PATmega328P", "-FC" + GccProgram().Hex, "-W"});
  EXPECT_EQ(second.Code, 0) << second.Err;
  EXPECT_TRUE(Flash() == GccProgram().Image);
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);  // still running
  second = Run({"-FC" + (root / "none.hex").string(), "-W", "-LOG"});
  EXPECT_EQ(second.Code, 1);
  EXPECT_NE(JobLog().find("File not found !"), std::string::npos);

  // An argument list over 1024 bytes is refused and runs nothing.
  const std::string log = JobLog();
  WriteText(root / "emu" / "flash.bin", std::string(32768, '\xFF'));
  second = Run({"-E", "-LOG", "-FC" + std::string(2000, 'a')});
  EXPECT_EQ(second.Code, 1);
  EXPECT_NE(second.Err.find("too long"), std::string::npos) << second.Err;
  EXPECT_EQ(JobLog(), log);
  EXPECT_TRUE(Flash() == std::string(32768, '\xFF'));
  // The running program takes one job at a time, in the order they come:
  // once a job handed over after it has ended, the refused one would have
  // run and written its log. That job writes none (no -LOG).
  second = Run({"-PATmega328P", "-FC" + GccProgram().Hex, "-W"});
  EXPECT_EQ(second.Code, 0) << second.Err;
  EXPECT_TRUE(Flash() == GccProgram().Image);
  EXPECT_EQ(JobLog(), log);

  ::kill(first, SIGTERM);
  Wait(first, "first");
}

// The main window in this process, on an emulated programmer of its own
// (an ATmega328P), its settings in `config`; the file dialog answers with
// the names given to Dialogs, the message boxes are recorded.
class TBranwickWindow {
 public:
  explicit TBranwickWindow(const fs::path& config) : programmer(bus.Attach(*FindProgrammerDevice("ATmega328P"))) {
    link.ProcessMessages();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    RememberDevice(platform::SuiteRegistryFileName(), "ATmega328P");
    model = std::make_unique<TMainModel>(link, clock, dialogs, platform::UserConfigFolder("Branwick"),
                                         platform::SuiteRegistryFileName());
    window = std::make_unique<ui::TForm_MAIN>(*model);
    window->show();
    QCoreApplication::processEvents();
  }
  ~TBranwickWindow() {
    window.reset();
    model.reset();
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void SelectDevice(const std::string& device) {
    const auto& items = model->DeviceItems();
    model->SelectDevice(static_cast<int>(std::find(items.begin(), items.end(), device) - items.begin()));
  }
  // Load (CODE or DATA) with `file` chosen in the dialog.
  void Load(const std::string& file, bool code = true) {
    dialogs.Names = {file};
    QTest::mouseClick(code ? window->SpeedButton_LoadC : window->SpeedButton_LoadD, Qt::LeftButton);
  }
  void Write() { QTest::mouseClick(window->SpeedButton_WR, Qt::LeftButton); }
  bool FlashIs(const std::string& bytes) const {
    return std::equal(bytes.begin(), bytes.end(), programmer.Chip.Flash.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  }

  FakeClock clock;
  FakeEventPump pump{clock};
  ScriptedPrompt prompt;
  emu::EmulatedUsbBus bus{clock};
  emu::EmulatedProgrammer& programmer;
  ProgrammerLink link{bus, clock, pump, prompt};
  TScriptedDialogs dialogs;
  std::unique_ptr<TMainModel> model;
  std::unique_ptr<ui::TForm_MAIN> window;
};

std::string Exceeds(std::uint32_t address, std::uint32_t flash, const std::string& file) {
  char text[160];
  std::snprintf(text, sizeof text, "The content of HEX file exceeds the CODE size.\r\nIt reaches address 0x%05X, past "
                "the %u bytes of the device's CODE memory.\r\nFile: ", address, flash);
  return text + file;
}

// Files that are no program for the ATmega328P, each refused by the job
// (exit 1, the file named in its message) and by the window (Load refused or
// warned of, then Write refused): the chip keeps every byte it had, and
// nothing is erased. The file too large for the flash is a good HEX file,
// as srec_cat reads it.
TEST_F(BranwickProcess, FilesThatAreNoProgramAreRefusedByTheJobAndTheWindow) {
  const auto files = qb::test::BadProgramFiles(root / "bad", 32768);
  EXPECT_EQ(qb::test::RunTool({"srec_cat", files.back().Path, "-intel", "-o", (root / "large.bin").string(), "-binary"}).Code, 0);
  EXPECT_EQ(ReadText(root / "large.bin").size(), 32769u);
  std::string pattern(32768, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 7 + 1);
  // The chip's folder as a first session leaves it (its fuses and lock
  // written out).
  ASSERT_EQ(Run({"-PATmega328P", "-R", "-Q"}).Code, 0);

  TBranwickWindow w(root / "window");
  for (const auto& file : files) {
    SCOPED_TRACE(file.Name);
    // The job.
    WriteText(root / "emu" / "flash.bin", pattern);
    const std::string chip = ReadText(root / "emu" / "chip.ini");
    fs::remove(root / "config" / "Branwick" / "Branwick.ERR");
    const TRun run = Run({"-PATmega328P", "-FC" + file.Path, "-E", "-W", "-Q"});
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_TRUE(Flash() == pattern);
    EXPECT_EQ(ReadText(root / "emu" / "chip.ini"), chip);
    const bool large = &file == &files.back();
    // Every refusal names the file; the large one's says where it passes the flash.
    EXPECT_NE(JobLog().find("File: " + file.Path), std::string::npos) << JobLog();
    if (large) {
      EXPECT_NE(JobLog().find(Exceeds(0x8000, 32768, file.Path)), std::string::npos) << JobLog();
    }
    EXPECT_EQ(JobLog().find("Finished"), std::string::npos);

    // The window: Load, then Write.
    w.programmer.Chip.Flash.assign(pattern.begin(), pattern.end());
    const auto fuses = w.programmer.Chip.Fuses;
    w.prompt.Messages.clear();
    w.Load(file.Path);
    ASSERT_EQ(w.prompt.Messages.size(), 1u);
    EXPECT_EQ(w.prompt.Messages[0].Caption, large ? "Warning" : "Error");
    EXPECT_NE(w.prompt.Messages[0].Text.find("File: " + file.Path), std::string::npos);
    // The panel names the file the buffer holds: none yet, or the large one.
    EXPECT_EQ(w.window->StatusFileC[0]->text().toStdString(), " CODE HEX File: " + (large ? file.Path : std::string()));
    w.Write();
    ASSERT_EQ(w.prompt.Messages.size(), 2u);
    EXPECT_EQ(w.prompt.Messages[1].Caption, "Error");
    EXPECT_EQ(w.prompt.Messages[1].Text,
              large ? Exceeds(0x8000, 32768, file.Path) : "Nothing to write: the CODE and DATA buffers are empty.");
    EXPECT_TRUE(w.FlashIs(pattern));
    EXPECT_EQ(w.programmer.Chip.Fuses, fuses);
    w.model->BufferEraseAll();
  }
}

// Programs with data past their device's flash: one byte past it, at
// 0x100000 and 0x200000 (past what the CODE buffer holds: such records
// were once dropped without a word and the rest written), and past the
// 256 KB of an ATmega2560 through an extended address record. The job ends
// with 1 naming the first address past the flash, the window's Load names
// it and its Write is refused; the chip keeps every byte. srec_cat's reading
// of each file shows the data where the row says.
TEST_F(BranwickProcess, DataPastTheFlashIsRefusedByTheJobAndTheWindow) {
  TBranwickWindow w(root / "window");
  for (const qb::test::TPastFlashFile& file : qb::test::PastTheFlashFiles(root / "past")) {
    SCOPED_TRACE(file.Name);
    using TRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    ASSERT_EQ(qb::test::SrecDataRanges(file.Path), (TRanges{{0, 0}, {file.FirstPast, file.FirstPast}}));
    const std::string refusal = Exceeds(file.FirstPast, file.FlashBytes, file.Path);
    std::string pattern(file.FlashBytes, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 5 + 3);

    // The job.
    WriteText(root / "emu" / "chip.ini", "[Chip]\r\nDevice=" + file.Device + "\r\n");
    WriteText(root / "emu" / "flash.bin", pattern);
    fs::remove(root / "config" / "Branwick" / "Branwick.ERR");
    const TRun run = Run({"-P" + file.Device, "-FC" + file.Path, "-W", "-V", "-Q"});
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_NE(JobLog().find(refusal), std::string::npos) << JobLog();
    EXPECT_EQ(JobLog().find("Finished"), std::string::npos);
    EXPECT_TRUE(Flash() == pattern);
    // Without -W nothing refuses a write: the load's warning itself ends
    // the job, before the verify. The chip already holds the file's bytes
    // below the flash (erased elsewhere), so a verify would find no
    // difference: the job fails for the warning alone.
    std::string chip(file.FlashBytes, '\xFF');
    platform::TIntelHex hex;
    platform::THexError error;
    ASSERT_TRUE(platform::ReadIntelHex(ReadText(file.Path), platform::THexEnd::Stop, hex, error)) << error.Reason;
    for (const platform::THexRecord& r : hex.Records)
      for (std::size_t k = 0; r.Type == platform::kHexData && k < r.Count; ++k)
        if (r.Address(k) < file.FlashBytes) chip[r.Address(k)] = static_cast<char>(hex.Data(r)[k]);
    ASSERT_NE(chip, std::string(file.FlashBytes, '\xFF'));
    WriteText(root / "emu" / "flash.bin", chip);
    const TRun verify = Run({"-P" + file.Device, "-FC" + file.Path, "-V", "-Q"});
    EXPECT_EQ(verify.Code, 1) << verify.Err;
    EXPECT_NE(JobLog().find(refusal), std::string::npos) << JobLog();
    EXPECT_EQ(JobLog().find("Verif"), std::string::npos) << JobLog();
    EXPECT_TRUE(Flash() == chip);

    // The window: Load names the address (a warning while the buffer holds
    // the data, else the load is refused), and Write is refused.
    w.SelectDevice(file.Device);
    w.programmer.Chip.Flash.assign(32768, 0x33);
    w.prompt.Messages.clear();
    w.Load(file.Path);
    ASSERT_EQ(w.prompt.Messages.size(), 1u);
    EXPECT_EQ(w.prompt.Messages[0].Text, refusal);
    const bool held = file.FirstPast < 0x100000;
    EXPECT_EQ(w.prompt.Messages[0].Caption, held ? "Warning" : "Error");
    w.Write();
    ASSERT_EQ(w.prompt.Messages.size(), 2u);
    EXPECT_EQ(w.prompt.Messages[1].Caption, "Error");
    EXPECT_EQ(w.prompt.Messages[1].Text, held ? refusal : "Nothing to write: the CODE and DATA buffers are empty.");
    EXPECT_TRUE(w.FlashIs(std::string(32768, '\x33')));
    // Erase All clears the device's size only: the next row starts from
    // buffers as a start leaves them.
    w.model->State().Buffers.EraseAll();
  }
}

// The suite's table of HEX files (tests/support/hex_table.h) for an
// ATmega2560: the job (-W -V -Q on the emulated chip) writes every file it
// takes with each byte where srec_cat reads it (0xFF elsewhere), and the
// window's Load puts the same bytes into the CODE buffer; a file refused is
// refused by both, naming its line and reason as every program names them,
// and the chip keeps every byte. A file with data past the flash is loaded
// by the window with the warning that names its first address, and ends the
// job with it.
TEST_F(BranwickProcess, TheTableOfHexFilesIsWrittenAsSrecCatReadsIt) {
  TBranwickWindow w(root / "window");
  w.SelectDevice(qb::test::kHexTableDevice);
  const std::string pattern(qb::test::kHexTableFlash, '\x3C');
  for (const qb::test::THexTableRow& row : qb::test::WriteHexTable(root / "table")) {
    SCOPED_TRACE(row.Name);
    std::string refusal, image;
    if (row.Line != 0) {
      refusal = platform::HexErrorText(row.Path, {row.Line, row.Reason});
    } else if (row.PastFlash != 0) {
      refusal = Exceeds(static_cast<std::uint32_t>(row.PastFlash), qb::test::kHexTableFlash, row.Path);
    } else {
      const qb::test::TSrecReading oracle = qb::test::SrecRead(row.OraclePath);
      ASSERT_TRUE(oracle.Ok) << oracle.Message;
      image.assign(qb::test::kHexTableFlash, '\xFF');
      for (const auto& [address, byte] : oracle.Bytes) image[address] = static_cast<char>(byte);
    }

    // The job.
    WriteText(root / "emu" / "chip.ini", std::string("[Chip]\r\nDevice=") + qb::test::kHexTableDevice + "\r\n");
    WriteText(root / "emu" / "flash.bin", pattern);
    fs::remove(root / "config" / "Branwick" / "Branwick.ERR");
    const TRun run = Run({std::string("-P") + qb::test::kHexTableDevice, "-FC" + row.Path, "-W", "-V", "-Q"});
    if (refusal.empty()) {
      EXPECT_EQ(run.Code, 0) << run.Err;
      EXPECT_TRUE(Flash() == image);
    } else {
      EXPECT_EQ(run.Code, 1) << run.Err;
      EXPECT_NE(JobLog().find(refusal), std::string::npos) << JobLog();
      EXPECT_TRUE(Flash() == pattern);
    }

    // The window's Load.
    w.prompt.Messages.clear();
    w.model->State().Buffers.EraseAll();
    w.Load(row.Path);
    const auto& code = w.model->State().Buffers.CODEBuf;
    if (refusal.empty()) {
      EXPECT_TRUE(w.prompt.Messages.empty()) << w.prompt.Messages[0].Text;
      EXPECT_TRUE(std::equal(image.begin(), image.end(), code.begin(),
                             [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    } else {
      ASSERT_EQ(w.prompt.Messages.size(), 1u);
      EXPECT_EQ(w.prompt.Messages[0].Text, refusal);
      EXPECT_EQ(w.prompt.Messages[0].Caption, row.PastFlash != 0 ? "Warning" : "Error");
      EXPECT_EQ(code[row.PastFlash], row.PastFlash != 0 ? 0x5A : 0xFF);
    }
  }
}

// Switches mistyped or unknown, alone or among a whole job's: the program
// exits with 1 naming the argument before anything is done, and the chip
// keeps every byte of its flash, fuses and lock.
TEST_F(BranwickProcess, MistypedAndUnknownSwitchesEndTheJobBeforeAnythingIsWritten) {
  const std::string hex = GccProgram().Hex;
  ASSERT_EQ(Run({"-PATmega328P", "-R", "-Q"}).Code, 0);  // the chip folder as a session leaves it
  std::string pattern(32768, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 3 + 1);
  WriteText(root / "emu" / "flash.bin", pattern);
  const std::string chip = ReadText(root / "emu" / "chip.ini");
  struct TCase {
    std::vector<std::string> Args;  // with the job's other switches
    std::string Named;              // the start of the message
  };
  const TCase cases[] = {
      {{"-LOCK=0x3C"}, "Invalid LOCK value specified: -LOCK=0x3C."},
      {{"-LOCK", "0x3C"}, "Invalid LOCK value specified: -LOCK."},
      {{"-LOK:0x3C"}, "Unknown switch specified: -LOK:0x3C."},
      {{"-FUSES:0xFFD962"}, "Invalid FUSE value specified: -FUSES:0xFFD962."},
      {{"-FUSE=0xFFD962"}, "Invalid FUSE value specified: -FUSE=0xFFD962."},
      {{"-LOCK:0xFFFFFFFF"}, "Invalid LOCK value specified: 0xFFFFFFFF.\r\nATmega328P has 1 LOCK byte: the value "
                             "must have 2 hexadecimal digits, it has 8."},
      {{"-LOCK:0x123"}, "Invalid LOCK value specified: 0x123.\r\nATmega328P has 1 LOCK byte"},
      {{"-Write"}, "Unknown switch specified: -Write."},
      {{"--Q"}, "Unknown switch specified: --Q."},
      {{"erase"}, "Unknown argument specified: erase."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    std::vector<std::string> args = {"-PATmega328P", "-FC" + hex, "-E", "-W", "-V", "-Q"};
    args.insert(args.begin() + 2, c.Args.begin(), c.Args.end());
    fs::remove(root / "config" / "Branwick" / "Branwick.ERR");
    const TRun run = Run(args);
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_NE(JobLog().find(c.Named), std::string::npos) << JobLog();
    EXPECT_NE(run.Err.find(WithoutCr(c.Named)), std::string::npos) << run.Err;
    EXPECT_EQ(JobLog().find("Finished"), std::string::npos);
    EXPECT_TRUE(Flash() == pattern);
    EXPECT_EQ(ReadText(root / "emu" / "chip.ini"), chip);
  }
}

// Names that are no regular file (a FIFO without a writer, a link to
// /dev/zero, a folder, a socket) given as the CODE or the DATA file: the
// job and the window's Load refuse each at once, naming the file and what
// it is; nothing is written.
TEST_F(BranwickProcess, NamesThatAreNoRegularFileAreRefusedByTheJobAndTheWindow) {
  const auto names = qb::test::SpecialFiles(root / "special", "input.hex");
  ASSERT_GE(names.size(), 3u);
  const std::string pattern(32768, '\x5A');
  TBranwickWindow w(root / "window");
  for (const qb::test::TSpecialFile& name : names) {
    // Named as every program names it, not as a line of a HEX file.
    const std::string refusal =
        "File '" + name.Path + "' is not a regular file (" + name.Kind + ").\r\nFile: " + name.Path;
    for (const bool code : {true, false}) {
      SCOPED_TRACE(name.Kind + (code ? " as CODE" : " as DATA"));
      WriteText(root / "emu" / "flash.bin", pattern);
      fs::remove(root / "config" / "Branwick" / "Branwick.ERR");
      const TRun run = Run({"-PATmega328P", (code ? "-FC" : "-FD") + name.Path, "-W", "-Q"});
      EXPECT_EQ(run.Code, 1) << run.Err;
      EXPECT_NE(JobLog().find("\r\nError\r\n" + refusal), std::string::npos) << JobLog();
      EXPECT_TRUE(Flash() == pattern);

      const qb::test::TWatchdog watchdog("the window's Load of " + name.Path);
      w.programmer.Chip.Flash.assign(32768, 0x33);
      w.prompt.Messages.clear();
      w.Load(name.Path, code);
      ASSERT_EQ(w.prompt.Messages.size(), 1u);
      EXPECT_EQ(w.prompt.Messages[0].Caption, "Error");
      EXPECT_EQ(w.prompt.Messages[0].Text, refusal);
      w.Write();
      EXPECT_TRUE(w.FlashIs(std::string(32768, '\x33')));
    }
  }
}

}  // namespace
}  // namespace test_branwick_process
}  // namespace qb::programmer::test
