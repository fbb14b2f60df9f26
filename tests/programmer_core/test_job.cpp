// Command-line jobs without a window: the switches of an argument list, the
// fixed order of the steps, the values the job hands to the device form,
// the job log and the exit status, on the emulated programmer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "programmer/core/app/job.h"
#include "programmer/core/buffers/hex_file.h"
#include "tests/programmer_core/job_fixture.h"
#include "tests/support/hex_records.h"

namespace qb::programmer::test {
namespace test_job {
namespace {

TEST(JobSwitches, ArgumentsKeepTheirValuesCase) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Mcu, Code, Data;
  };
  const TCase cases[] = {
      // The IDE's form and the quoted form; "/" and "-" inside a value stay.
      {{"-w", "-fC/home/Ann/My Dir/p-1.hex", "-pATMEGA328P", "-Q"}, "ATMEGA328P", "/home/Ann/My Dir/p-1.hex", ""},
      {{"-PATmega328P", "-FC\"/tmp/Mixed/a b.hex\"", "/FD\"/tmp/Mixed/e.hex\""}, "ATmega328P", "/tmp/Mixed/a b.hex",
       "/tmp/Mixed/e.hex"},
      {{"/p\"ATmega328P\"", "/fc\"rel/Path.HEX\"trailing"}, "ATmega328P", "rel/Path.HEX", ""},
  };
  for (const TCase& c : cases) {
    const TCmdRec r = ParseSwitches(c.Args);
    EXPECT_EQ(r.sMCU, c.Mcu);
    EXPECT_EQ(r.sHEXC, c.Code);
    EXPECT_EQ(r.sHEXD, c.Data);
    EXPECT_TRUE(r.Errors.empty());
  }
}

TEST(JobSwitches, FlagsValuesAndErrors) {
  TCmdRec r =
      ParseSwitches({"-r", "/V", "-e", "-W", "-q", "-o", "-TON", "-LOGFILE", "-LOCK:0X3C", "-fuse:0xffd962", ""});
  EXPECT_TRUE(r.bREAD && r.bVERIFY && r.bERASE && r.bWRITE && r.bQUIT && r.bOptions && r.bTimeBench && r.bLOG);
  EXPECT_TRUE(r.bLOCK);
  EXPECT_EQ(r.wLOCK, 0x3Cu);
  EXPECT_EQ(r.LockText, "0X3C");
  EXPECT_TRUE(r.bFUSE && r.bFUSEGiven);
  EXPECT_EQ(r.wFUSE, 0xFFD962u);
  EXPECT_TRUE(r.Errors.empty());
  EXPECT_FALSE(ParseSwitches({"-TOFF"}).bTimeBench);
  // A LOCK value of FFFFFFFF is a value like any other (its digits are
  // counted when it goes to the device form); a FUSE value of FFFFFFFF
  // stands for none.
  r = ParseSwitches({"-LOCK:0xFFFFFFFF", "-FUSE:0xFFFFFFFF"});
  EXPECT_TRUE(r.bLOCK);
  EXPECT_EQ(r.LockDigits, 8);
  EXPECT_FALSE(r.bFUSE);
  EXPECT_TRUE(r.Errors.empty());
  // Values in another form, switches the program does not have and
  // arguments that are no switch stop the job, each named; the rest of the
  // line is still read.
  struct TBad {
    std::vector<std::string> Args;
    std::string Named;  // the start of the message
  };
  const std::string valueForm = ".\r\nA LOCK value is given as -LOCK:0x and two hexadecimal digits.";
  for (const TBad& bad : std::vector<TBad>{
           {{"-FUSE:0XZZ"}, "Invalid FUSE value specified: -FUSE:0XZZ.\r\nA FUSE value is given as"},
           {{"-LOCK:0X"}, "Invalid LOCK value specified: -LOCK:0X" + valueForm},
           {{"-LOCK:3C"}, "Invalid LOCK value specified: -LOCK:3C" + valueForm},
           {{"-FUSE:0X123456789"}, "Invalid FUSE value specified: -FUSE:0X123456789."},
           {{"-LOCK=0x3C"}, "Invalid LOCK value specified: -LOCK=0x3C" + valueForm},
           {{"-LOCK", "-W"}, "Invalid LOCK value specified: -LOCK" + valueForm},
           {{"-FUSES:0xFFD962"}, "Invalid FUSE value specified: -FUSES:0xFFD962."},
           {{"-LOK:0x3C"}, "Unknown switch specified: -LOK:0x3C.\r\n" + std::string(kSwitchList)},
           {{"-X"}, "Unknown switch specified: -X."},
           {{"-QUIT"}, "Unknown switch specified: -QUIT."},
           {{"-P"}, "Unknown switch specified: -P."},
           {{"-"}, "Unknown argument specified: -."},
           {{"0x3C"}, "Unknown argument specified: 0x3C.\r\n" + std::string(kSwitchList)},
           {{"plain"}, "Unknown argument specified: plain."},
           // A path on its own, even one that exists, is no switch.
           {{"/tmp"}, "Unknown argument specified: /tmp."},
           {{"-TIME"}, "Unknown switch specified: -TIME."},
       }) {
    SCOPED_TRACE(bad.Args[0]);
    std::vector<std::string> args = bad.Args;
    args.push_back("-V");
    r = ParseSwitches(args);
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0].rfind(bad.Named, 0), 0u) << r.Errors[0];
    EXPECT_FALSE(r.bLOCK || r.bFUSE);
    EXPECT_TRUE(r.bVERIFY);
  }
  EXPECT_TRUE(ParseSwitches({"-FUSE:0XZZ"}).bFUSEGiven);
  EXPECT_EQ(ParseSwitches({"-LOK:0x3C", "0x3C"}).Errors.size(), 2u);
}

TEST(JobSwitches, TimeBenchTextHasThreeMillisecondDigits) {
  const std::pair<double, const char*> cases[] = {
      {3.25, "00:03.250"}, {3.05, "00:03.050"}, {0.0, "00:00.000"}, {61.5, "01:01.500"}, {0.0004, "00:00.000"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(TimeBenchText(seconds), text) << seconds;
}

class Job : public ProgFixture {
 protected:
  void SetUp() override {
    ProgFixture::SetUp();
    ASSERT_FALSE(GccProgram().Hex.empty());
    programmer = &bus.Attach(*FindProgrammerDevice("ATmega328P"));
    link = std::make_unique<ProgrammerLink>(bus, clock, pump, jobPrompt);
    link->ProcessMessages();
    // The device list has more than this device: the main window starts on it.
    const std::string registry = (folder / "config" / "quorBasic" / "registry.ini").string();
    RememberDevice(registry, "ATmega328P");
    model = std::make_unique<TMainModel>(*link, clock, dialogs, SettingsFolder(), registry);
    model->FormCreate();
    model->FirstActivation();
    job = std::make_unique<TJob>(*model, jobPrompt, SettingsFolder());
    job->OnEnded = [this](int s, bool q) {
      status = s;
      quit = q;
    };
  }
  int Run(const std::vector<std::string>& args) {
    status = -1;
    job->Parse(args, CommandLineText("Branwick", args));
    for (int i = 0; i < 50 && job->Step(); ++i) {
    }
    return status;
  }
  std::string Flash() const { return std::string(programmer->Chip.Flash.begin(), programmer->Chip.Flash.end()); }
  std::string LogFile() const { return ReadText(SettingsFolder() + "Branwick.ERR"); }
  bool Logged(const std::string& text) const {
    for (const std::string& e : link->JobLog)
      if (e.find(text) != std::string::npos) return true;
    return false;
  }

  TJobPrompt jobPrompt{prompt};
  TScriptedDialogs dialogs;
  std::unique_ptr<TMainModel> model;
  std::unique_ptr<TJob> job;
  int status = -1;
  bool quit = false;
};

TEST_F(Job, OperationsRunInFixedOrderWhateverTheSwitchOrder) {
  const std::string hex = GccProgram().Hex;
  EXPECT_EQ(Run({"-R", "-V", "-TON", "-W", "-E", "-FC" + hex, "-LOG"}), 0);
  EXPECT_FALSE(quit);
  EXPECT_TRUE(Flash() == GccProgram().Image);
  // The time of each operation, in the order write, verify, read.
  std::vector<std::string> times;
  for (const std::string& e : link->JobLog) {
    for (const char* op : {"Write", "Verify", "Read"}) {
      const std::string head = std::string("\r\n") + op + " Time\r\n";
      // "mm:ss.mmm"
      if (e.rfind(head, 0) == 0 && e.size() == head.size() + 9 && e[head.size() + 2] == ':' &&
          e[head.size() + 5] == '.')
        times.push_back(op);
    }
  }
  EXPECT_EQ(times, (std::vector<std::string>{"Write", "Verify", "Read"}));
  EXPECT_TRUE(Logged("\r\nOK.\r\nWrite Finished!"));
  EXPECT_TRUE(Logged("Verification SUCCESS!"));
  // The log file: the command line as given, an empty line, the entries.
  const std::string file = LogFile();
  EXPECT_EQ(file.rfind("Branwick -R -V -TON -W -E -FC" + hex + " -LOG\r\n\r\n", 0), 0u) << file;
  EXPECT_TRUE(prompt.Messages.empty());

  // Erase alone empties the chip.
  EXPECT_EQ(Run({"-E", "-Q"}), 0);
  EXPECT_TRUE(quit);
  EXPECT_TRUE(Flash() == std::string(32768, '\xFF'));
}

TEST_F(Job, DataFileAloneIsWritten) {
  const std::string eep = (folder / "e.hex").string();
  WriteText(eep, ":040000001122334452\r\n:00000001FF\r\n");
  EXPECT_EQ(Run({"-FD" + eep, "-W", "-Q"}), 0);
  EXPECT_EQ(model->DATAFile(), eep);
  const auto& e = programmer->Chip.Eeprom;
  EXPECT_EQ(std::vector<std::uint8_t>(e.begin(), e.begin() + 5), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44, 0xFF}));
}

TEST_F(Job, LockAndFuseValuesGoToTheDeviceForm) {
  EXPECT_EQ(Run({"-FC" + GccProgram().Hex, "-LOCK:0X3C", "-FUSE:0XFFD962"}), 0);
  TATForm* form = model->CurrentDeviceForm();
  ASSERT_NE(form, nullptr);
  // The two bits above the lock bits read back as 1.
  EXPECT_EQ(form->LockBitsFromUI() & 0xFF, 0xFCu);
  EXPECT_EQ(form->FuseBitsFromUI(), 0xFFD962u);
  // FUSE keeps the stored settings from being restored, even with FC.
  EXPECT_FALSE(model->State().ReloadStorageFlag);
  EXPECT_EQ(Run({"-FC" + GccProgram().Hex}), 0);
  EXPECT_TRUE(model->State().ReloadStorageFlag);
}

TEST_F(Job, NoSwitchReloadsTheLastCodeFileIntoTheStoredDevice) {
  ASSERT_TRUE(model->LoadJobHexFile(GccProgram().Hex, true));
  auto& code = model->State().Buffers.CODEBuf;
  std::fill(code.begin(), code.end(), 0xFF);
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(model->State().DeviceListText, "ATmega328P");
  EXPECT_EQ(model->CODEFile(), GccProgram().Hex);
  EXPECT_TRUE(std::string(code.begin(), code.begin() + 32768) == GccProgram().Image);
  // Without automatic reload the buffer stays as it is.
  std::fill(code.begin(), code.end(), 0xFF);
  model->Options.AutoHexReload = false;
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(code[0], 0xFF);
}

TEST_F(Job, UnattendedForeignChipIsNeverProgrammed) {
  programmer->Chip.Signature = {0x1E, 0x95, 0x14};  // another device's signature
  EXPECT_EQ(Run({"-PATmega328P", "-FC" + GccProgram().Hex, "-W", "-Q"}), 1);
  EXPECT_TRUE(prompt.Messages.empty());  // nothing was shown
  EXPECT_TRUE(Logged("\r\nWarning !\r\nDevice detected [ATmega328:] is not ATmega328P\r\nContinue anyway ?\r\nNo"));
  EXPECT_TRUE(Flash() == std::string(32768, '\xFF'));
  EXPECT_NE(LogFile().find("No (unattended job)"), std::string::npos);
}

TEST_F(Job, InteractiveFailuresCountAndStopTheJob) {
  // Shown in a box, the verify difference still fails the job.
  programmer->Chip.Flash.assign(32768, 0);
  EXPECT_EQ(Run({"-FC" + GccProgram().Hex, "-V"}), 1);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Caption, "Error");
  EXPECT_NE(prompt.Messages[0].Text.find("Differences found"), std::string::npos);
  // An unknown device stops the job before anything is loaded or written.
  prompt.Messages.clear();
  EXPECT_EQ(Run({"-Pnone", "-FC" + GccProgram().Hex, "-W"}), 1);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "Unknown MCU specified!");
  EXPECT_TRUE(Flash() == std::string(32768, '\0'));
  // A write without any file has nothing to write.
  prompt.Messages.clear();
  model->Options.AutoHexReload = false;
  EXPECT_EQ(Run({"-W", "-LOG", "-Q"}), 1);
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_TRUE(Logged("Nothing to write"));
}

// A program of `bytes` bytes from address 0, none of them 0xFF.
std::string FilledHex(const std::filesystem::path& file, int bytes) {
  std::string text;
  for (int address = 0; address < bytes; address += 16)
    text += qb::test::HexRecord(0, static_cast<std::uint16_t>(address), std::vector<std::uint8_t>(16, 0x5A)) + "\r\n";
  WriteText(file, text + qb::test::kEof + "\r\n");
  return file.string();
}

// Write refuses buffers it cannot write as they are, before the chip is
// touched: data beyond the device's flash (the load only warned of it) and
// buffers without any data (a refused load leaves them so). The panel keeps
// naming the file the buffer holds.
TEST_F(Job, WriteRefusesBuffersItCannotWriteWhole) {
  programmer->Chip.Flash.assign(32768, 0x33);
  const std::string pattern(32768, '\x33');
  // A file of the next larger device: loaded with its warning, not written.
  const std::string large = (folder / "large.hex").string();
  WriteText(large, ":020000040000FA\r\n:0100100011DE\r\n:0280000011224B\r\n:00000001FF\r\n");
  dialogs.Names = {large};
  model->LoadCodeClick();
  const std::string exceeds =
      "The content of HEX file exceeds the CODE size.\r\nIt reaches address 0x08000, past the 32768 bytes of the "
      "device's CODE memory.\r\nFile: " + large;
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, exceeds);
  EXPECT_EQ(prompt.Messages[0].Caption, "Warning");
  prompt.Messages.clear();
  model->SpeedButton_WRClick();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, exceeds);
  EXPECT_EQ(prompt.Messages[0].Caption, "Error");
  EXPECT_TRUE(Flash() == pattern);
  // A good file, then an empty one: refused, the buffer and its panel keep
  // the good one, and Write writes the good one.
  dialogs.Names = {GccProgram().Hex};
  model->LoadCodeClick();
  const std::string empty = (folder / "empty.hex").string();
  WriteText(empty, "");
  prompt.Messages.clear();
  dialogs.Names = {empty};
  model->LoadCodeClick();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, std::string(kHexFileWithoutData) + "\r\nFile: " + empty);
  EXPECT_EQ(model->CODEFile(), GccProgram().Hex);
  EXPECT_EQ(model->CodeFilePanel(), " CODE HEX File: " + GccProgram().Hex);
  EXPECT_EQ(model->CodeHistory()[0], GccProgram().Hex);
  // Erased buffers: nothing to write.
  model->BufferEraseAll();
  prompt.Messages.clear();
  model->SpeedButton_WRClick();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "Nothing to write: the CODE and DATA buffers are empty.");
  EXPECT_TRUE(Flash() == pattern);
  dialogs.Names = {GccProgram().Hex};
  model->LoadCodeClick();
  prompt.Messages.clear();
  model->SpeedButton_WRClick();
  EXPECT_TRUE(Flash() == GccProgram().Image);
}

// A job that names its own switches reloads the window's last CODE file
// without its messages: an oversize last file neither fails an erase job nor
// gets written by a write job (which is refused with the message).
TEST_F(Job, TheLastFileOfTheWindowStaysOutOfAJobsMessages) {
  const std::string large = (folder / "large.hex").string();
  WriteText(large, ":0100100011DE\r\n:01900000551A\r\n:00000001FF\r\n");
  EXPECT_TRUE(model->LoadJobHexFile(large, true) == false);  // loaded, with its warning
  ASSERT_EQ(model->CODEFile(), large);
  programmer->Chip.Flash.assign(32768, 0x33);
  EXPECT_EQ(Run({"-PATmega328P", "-E", "-Q"}), 0);
  EXPECT_FALSE(Logged("exceeds"));
  programmer->Chip.Flash.assign(32768, 0x33);
  EXPECT_EQ(Run({"-PATmega328P", "-W", "-Q"}), 1);
  EXPECT_TRUE(Logged("\r\nError\r\nThe content of HEX file exceeds the CODE size."));
  EXPECT_TRUE(Flash() == std::string(32768, '\x33'));
  // A start without arguments is the window's own: it shows the warning.
  prompt.Messages.clear();
  Run({});
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text,
            "The content of HEX file exceeds the CODE size.\r\nIt reaches address 0x09000, past the 32768 bytes of "
            "the device's CODE memory.\r\nFile: " + large);
}

// An abort in the middle of a write (Escape, or the window closing) ends the
// job with 1 and one log line saying where the chip was left.
TEST_F(Job, AnAbortedWriteSaysWhereItStopped) {
  const std::string hex = FilledHex(folder / "4k.hex", 4096);
  link->OnProgress = [this] {
    if (link->ProgressPos >= 0x400 && link->ProgressMax > 0x1000) link->AbortFlag = true;
  };
  EXPECT_EQ(Run({"-FC" + hex, "-W", "-Q"}), 1);
  EXPECT_TRUE(Logged("\r\nWrite cut short at CODE address 0x00400."));
  EXPECT_FALSE(Logged("Write Finished!"));
  EXPECT_EQ(programmer->Chip.Flash[0x3FF], 0x5A);
  EXPECT_EQ(programmer->Chip.Flash[0x400], 0xFF);
  // Aborted in the DATA part.
  const std::string eep = (folder / "e.hex").string();
  WriteText(eep, ":040000001122334452\r\n:00000001FF\r\n");
  link->OnProgress = [this] {
    if (link->ProgressPos >= 0x40 && link->ProgressMax == 1023) link->AbortFlag = true;
  };
  EXPECT_EQ(Run({"-FC" + hex, "-FD" + eep, "-W", "-Q"}), 1);
  EXPECT_TRUE(Logged("\r\nWrite cut short at DATA address 0x00040."));
  link->OnProgress = nullptr;
}

}  // namespace
}  // namespace test_job
}  // namespace qb::programmer::test
