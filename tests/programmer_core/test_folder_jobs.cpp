// Jobs through the emulated programmer of a chip folder, each run a new
// start of the program over the same files: every listed device comes up
// and is erased.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

#include "platform/ini.h"
#include "programmer/core/forms/device_specs.h"
#include "programmer/link/device_table.h"
#include "tests/programmer_core/folder_job.h"
#include "tests/support/hex_records.h"
#include "devkit/scratch.h"

namespace qb::programmer::test {
namespace test_folder_jobs {
namespace {

namespace fs = std::filesystem;

// Every device of the device list comes up in a chip folder and an erase
// job leaves its flash erased, its size that of the device.
TEST(FolderJobs, EveryListedDeviceIsErasedThroughAChipFolder) {
  const fs::path root = qb::test::ScratchFolder("folder-erase");
  ASSERT_EQ(ProgrammerDeviceList().size(), 95u);
  for (const std::string& device : ProgrammerDeviceList()) {
    SCOPED_TRACE(device);
    const DeviceInfo* info = FindProgrammerDevice(device);
    ASSERT_NE(info, nullptr);
    ASSERT_GT(info->FlashBytes, 0u);
    const fs::path chip = ChipFolder(root / device, device);
    WriteText(chip / "flash.bin", std::string(info->FlashBytes, '\0'));
    const TFolderJob run = RunFolderJob(chip, root / "config", {"-P" + device, "-E", "-Q"});
    ASSERT_EQ(run.OpenError, "");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(ReadText(chip / "flash.bin"), std::string(info->FlashBytes, '\xFF'));
  }
}

// A two-byte program (a jump to itself) in an Intel HEX file.
fs::path TinyProgram(const fs::path& folder) {
  fs::create_directories(folder);
  WriteText(folder / "p.hex", ":02000000FFCF30\r\n:00000001FF\r\n");
  return folder / "p.hex";
}

// The fuse word chip.ini holds (low, high and extended byte).
std::uint32_t ChipFuses(const fs::path& chip) {
  platform::TIniFile ini((chip / "chip.ini").string());
  std::uint32_t word = 0;
  const char* keys[3] = {"LowFuse", "HighFuse", "ExtendedFuse"};
  for (int i = 0; i < 3; ++i)
    word |= (static_cast<std::uint32_t>(std::strtoul(ini.ReadString("Chip", keys[i], "0xFF").c_str(), nullptr, 0)) &
             0xFF)
            << (8 * i);
  return word;
}

std::string Hex6(std::uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", word);
  return text;
}

// The same write job, run again and again on one settings folder (what a
// script that programs after every build does), leaves the same fuse word
// on the chip: the form's own stored clock-source and boot-size positions
// are not converted again as if the development environment had written
// them. A first job programs a clock source the steps would move, so that
// the form stores it. A position the environment writes is converted, once.
// Every row with a stored-position step.
TEST(FolderJobs, RepeatedWriteJobsLeaveTheFusesAsTheFirstLeftThem) {
  const fs::path root = qb::test::ScratchFolder("folder-twice");
  const std::string hex = TinyProgram(root).string();
  int rows = 0;
  for (const TDeviceFormSpec& row : DeviceFormSpecs()) {
    if (row.PositionSteps.empty()) continue;
    ++rows;
    SCOPED_TRACE(row.Name);
    const TEditorSpec& ed = *row.Editor;
    const TFuseListSpec* cksel = nullptr;
    for (const TFuseListSpec& l : ed.FuseLists)
      if (l.Name == "ComboBox_CKSEL") cksel = &l;
    ASSERT_NE(cksel, nullptr);
    // A clock source the steps would move, programmed by the first job.
    int moved = 0;
    for (int p = 0; p < static_cast<int>(cksel->Items.size()); ++p)
      if (ConvertStoredPosition(row.PositionSteps, false, p) != p) {
        moved = p;
        break;
      }
    const std::uint32_t mask = ((1u << cksel->Width) - 1) << cksel->Low;
    const std::uint32_t word =
        (row.DefaultFuse & ~mask) | (EncodeFuseField(*cksel, moved) << cksel->Low & mask);
    const fs::path chip = ChipFolder(root / row.Name, row.Name), config = root / row.Name / "config";
    const std::string device = "-P" + row.Name;
    // Two digits for each of the device's fuse bytes.
    const std::string value = "0x" + Hex6(word).substr(2 + 2 * static_cast<std::size_t>(3 - row.FuseBytes));
    const int programmed = RunFolderJob(chip, config, {device, "-FC" + hex, "-FUSE:" + value, "-W", "-Q"}).Status;
    EXPECT_EQ(programmed, 0);
    if (programmed != 0) continue;
    std::uint32_t first = 0;
    for (int run = 1; run <= 3; ++run) {
      const TFolderJob job = RunFolderJob(chip, config, {device, "-FC" + hex, "-W", "-Q"});
      EXPECT_EQ(job.Status, 0) << "run " << run;
      if (run == 1) first = ChipFuses(chip);
      EXPECT_EQ(Hex6(ChipFuses(chip)), Hex6(first)) << "run " << run;
    }
    // The environment's position (of a form that stores its clock source):
    // converted by the next job, and that job's result kept by the one
    // after.
    if (!std::count(ed.StoredProperties.begin(), ed.StoredProperties.end(), "ComboBox_CKSEL.ItemIndex")) continue;
    platform::TIniFile settings((config / "Branwick" / "MCU Settings.INI").string());
    settings.WriteInteger("Form_" + row.Name, "ComboBox_CKSEL_ItemIndex", moved);
    ASSERT_TRUE(settings.UpdateFile());
    EXPECT_EQ(RunFolderJob(chip, config, {device, "-FC" + hex, "-W", "-Q"}).Status, 0);
    const std::uint32_t converted = ChipFuses(chip);
    EXPECT_EQ((converted & mask) >> cksel->Low,
              EncodeFuseField(*cksel, ConvertStoredPosition(row.PositionSteps, false, moved)));
    EXPECT_EQ(RunFolderJob(chip, config, {device, "-FC" + hex, "-W", "-Q"}).Status, 0);
    EXPECT_EQ(Hex6(ChipFuses(chip)), Hex6(converted));
  }
  EXPECT_GE(rows, 50);
}

// A LOCK value asked for on the command line is the chip's lock byte after
// a write job (bits 7 and 6, which the ATmega328P does not have, read as
// 1), whether the settings folder is fresh or already holds the device's
// form (which FC restores before the write), with or without FUSE. A value
// that does not give exactly the one lock byte, or that the form cannot hold
// as given (LB 01 is no lock mode), ends the job with 1 before anything is
// written.
TEST(FolderJobs, TheLockValueAskedForIsTheChipsLockByte) {
  const fs::path root = qb::test::ScratchFolder("folder-lock");
  const std::string hex = TinyProgram(root).string();
  struct TLock {
    const char* Value;
    const char* Refusal;  // the start of the job's message; "" when written
  };
  const TLock rows[] = {
      {"0x3C", ""},
      {"0x0F", ""},
      {"0x00", ""},
      {"0x123", "Invalid LOCK value specified: 0x123.\r\nATmega328P has 1 LOCK byte: the value must have 2 "
                "hexadecimal digits, it has 3."},
      {"0xFFFFFF3C", "Invalid LOCK value specified: 0xFFFFFF3C.\r\nATmega328P has 1 LOCK byte: the value must have "
                     "2 hexadecimal digits, it has 8."},
      // FFFFFFFF is a value like any other, no "no value".
      {"0xFFFFFFFF", "Invalid LOCK value specified: 0xFFFFFFFF.\r\nATmega328P has 1 LOCK byte: the value must have "
                     "2 hexadecimal digits, it has 8."},
      {"0xC", "Invalid LOCK value specified: 0xC.\r\nATmega328P has 1 LOCK byte"},
      {"0x3D", "Can not program LOCK bits 0x3D on ATmega328P.\r\nThe device form cannot set them as given"},
  };
  const std::string pattern(32768, '\x5A');
  int n = 0;
  for (const bool stored : {false, true}) {
    for (const bool fuse : {false, true}) {
      // One settings folder for the rows that find the form stored (each job
      // stores it again as it ends); a fresh one for every other row.
      const fs::path shared = root / ("stored-" + std::to_string(fuse));
      if (stored) {
        const fs::path chip = ChipFolder(root / ("store-" + std::to_string(fuse)), "ATmega328P");
        ASSERT_EQ(RunFolderJob(chip, shared, {"-PATmega328P", "-FC" + hex, "-W", "-Q"}).Status, 0);
        ASSERT_TRUE(fs::exists(shared / "Branwick" / "MCU Settings.INI"));
      }
      for (const TLock& row : rows) {
        SCOPED_TRACE(std::string(row.Value) + (stored ? ", form stored" : ", fresh") + (fuse ? ", with FUSE" : ""));
        const fs::path chip = ChipFolder(root / ("chip-" + std::to_string(++n)), "ATmega328P");
        WriteText(chip / "flash.bin", pattern);
        std::vector<std::string> args = {"-PATmega328P", "-FC" + hex, std::string("-LOCK:") + row.Value, "-W", "-V",
                                         "-Q"};
        if (fuse) args.push_back("-FUSE:0xFFD962");
        const TFolderJob job = RunFolderJob(chip, stored ? shared : root / ("fresh-" + std::to_string(n)), args);
        ASSERT_EQ(job.OpenError, "");
        const std::uint32_t lock = static_cast<std::uint32_t>(
            std::strtoul(platform::TIniFile((chip / "chip.ini").string()).ReadString("Chip", "Lock", "").c_str(),
                         nullptr, 0));
        if (*row.Refusal == 0) {
          EXPECT_EQ(job.Status, 0);
          EXPECT_TRUE(job.Logged("Verification SUCCESS!"));
          EXPECT_EQ(lock, (std::strtoul(row.Value, nullptr, 16) | 0xC0));
        } else {
          EXPECT_EQ(job.Status, 1);
          EXPECT_TRUE(job.Logged("\r\nError\r\n" + std::string(row.Refusal)));
          EXPECT_FALSE(job.Logged("Write Finished!"));
          EXPECT_EQ(lock, 0xFFu);
          EXPECT_EQ(ReadText(chip / "flash.bin"), pattern);
        }
      }
    }
  }
}

// A job without -LOCK or -FUSE writes what the device form holds, as the
// window would: after a job that locked a chip with -LOCK:0x00 (which the
// form keeps in its stored settings) a plain write job locks the next chip
// the same way. The job's log says which bits it wrote and where they came
// from: the job's values, the form's stored settings restored for the job's
// CODE file, or the form as the window holds it (a job without -FC).
TEST(FolderJobs, AJobsLogSaysWhichLockAndFuseBitsItWritesAndWhereFrom) {
  const fs::path root = qb::test::ScratchFolder("folder-source");
  const std::string hex = TinyProgram(root).string();
  const fs::path config = root / "config";
  const std::string stored = ", from the device form of ATmega328P (its settings in \"" +
                             (config / "Branwick" / "MCU Settings.INI").string() + "\", section [Form_ATmega328P]";
  auto lockOf = [](const fs::path& chip) {
    const std::string lock = platform::TIniFile((chip / "chip.ini").string()).ReadString("Chip", "Lock", "");
    return std::strtoul(lock.c_str(), nullptr, 0);
  };

  const fs::path first = ChipFolder(root / "chip1", "ATmega328P");
  TFolderJob job =
      RunFolderJob(first, config, {"-PATmega328P", "-FC" + hex, "-LOCK:0x00", "-FUSE:0xFFD962", "-W", "-Q"});
  EXPECT_EQ(job.Status, 0);
  EXPECT_TRUE(job.Logged("\r\nFUSE bits written: 0xFFD962, from the job's -FUSE value."));
  EXPECT_TRUE(job.Logged("\r\nLOCK bits written: 0xC0, from the job's -LOCK value."));
  EXPECT_EQ(lockOf(first), 0xC0u);

  const fs::path second = ChipFolder(root / "chip2", "ATmega328P");
  job = RunFolderJob(second, config, {"-PATmega328P", "-FC" + hex, "-W", "-V", "-Q"});
  EXPECT_EQ(job.Status, 0);
  EXPECT_TRUE(job.Logged("\r\nFUSE bits written: 0xFFD962" + stored + "), as the job gave no -FUSE value."));
  EXPECT_TRUE(job.Logged("\r\nLOCK bits written: 0xC0" + stored + "), as the job gave no -LOCK value."));
  EXPECT_EQ(lockOf(second), 0xC0u);

  // (Bits 7 and 6, which the ATmega328P does not have, are written as 1.)
  // Without -FC the window's last file is written with the form as it is.
  const fs::path third = ChipFolder(root / "chip3", "ATmega328P");
  job = RunFolderJob(third, config, {"-PATmega328P", "-W", "-Q"});
  EXPECT_EQ(job.Status, 0);
  EXPECT_TRUE(job.Logged("\r\nLOCK bits written: 0xC0" + stored +
                         ", or as changed in the window), as the job gave no -LOCK value."));
}

// An Intel HEX file of `bytes` bytes from address 0, none of them 0xFF.
fs::path FilledProgram(const fs::path& folder, int bytes) {
  std::string text;
  for (int address = 0; address < bytes; address += 16) {
    std::vector<std::uint8_t> data(16);
    for (int i = 0; i < 16; ++i) data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((address + i) & 0x7F);
    text += qb::test::HexRecord(0, static_cast<std::uint16_t>(address), data) + "\r\n";
  }
  fs::create_directories(folder);
  WriteText(folder / "filled.hex", text + qb::test::kEof + "\r\n");
  return folder / "filled.hex";
}

// Escape during the write (the emulated programmer's hook sets the abort
// flag after the third flash block, as the window's Escape key does) ends
// the write part-way: the job exits 1 and no "Write Finished!" follows.
TEST(FolderJobs, AnAbortedWriteFailsTheJob) {
  const fs::path root = qb::test::ScratchFolder("folder-abort");
  const std::string hex = FilledProgram(root, 2048).string();
  const fs::path chip = ChipFolder(root / "chip", "ATmega328P");
  const TFolderJob aborted =
      RunFolderJob(chip, root / "config", {"-PATmega328P", "-FC" + hex, "-W", "-Q"},
                   [](emu::TFolderEmulator& emulator, ProgrammerLink& link) {
                     emulator.Programmer()->Faults.EscapeAfterBlock = 3;
                     emulator.Programmer()->Faults.OnEscape = [&link] { link.AbortFlag = true; };
                   });
  ASSERT_EQ(aborted.OpenError, "");
  EXPECT_EQ(aborted.Status, 1);
  EXPECT_FALSE(aborted.Logged("Write Finished!"));
  // Three blocks of 256 bytes went out, the rest did not.
  const std::string flash = ReadText(chip / "flash.bin");
  ASSERT_EQ(flash.size(), 32768u);
  EXPECT_EQ(flash[767], '\x7F');
  EXPECT_EQ(flash[768], '\xFF');
  // The same job without Escape writes it all.
  const TFolderJob written = RunFolderJob(chip, root / "config", {"-PATmega328P", "-FC" + hex, "-W", "-Q"});
  EXPECT_EQ(written.Status, 0);
  EXPECT_TRUE(written.Logged("Write Finished!"));
  EXPECT_EQ(ReadText(chip / "flash.bin")[2047], '\x7F');
}

// A file size limit for this process (what a full disk does to the chip
// folder's files), lifted again at the end of the scope.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = nullptr;
};

// A chip folder that cannot keep what a job wrote (its 32 KiB flash.bin
// over a 16 KiB file size limit) fails the job: exit 1 with the driver's
// error naming the file, no "Verification SUCCESS!", the old flash.bin
// whole and no temporary left beside it. The same job without the limit
// writes the program; a verification under the limit is not a success.
TEST(FolderJobs, AFolderThatCannotBeSavedFailsTheJob) {
  const fs::path root = qb::test::ScratchFolder("folder-full");
  const std::string hex = TinyProgram(root).string();
  const fs::path chip = ChipFolder(root / "chip", "ATmega328P");
  const std::string old(32768, '\x5A');
  WriteText(chip / "flash.bin", old);
  const std::vector<std::string> job = {"-PATmega328P", "-FC" + hex, "-W", "-V", "-Q"};
  TFolderJob full;
  {
    const TFileSizeLimit limit(16384);
    full = RunFolderJob(chip, root / "config", job);
  }
  ASSERT_EQ(full.OpenError, "");
  EXPECT_EQ(full.Status, 1);
  // The closing lines do not say otherwise.
  EXPECT_FALSE(full.Logged("Write Finished!"));
  EXPECT_TRUE(full.Logged("Error in call to Device driver\r\nCan not save the emulated chip: " +
                          (chip / "flash.bin").string()));
  EXPECT_FALSE(full.Logged("Verification SUCCESS!"));
  EXPECT_EQ(ReadText(chip / "flash.bin"), old);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(chip)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"chip.ini", "eeprom.bin", "flash.bin"}));

  const TFolderJob written = RunFolderJob(chip, root / "config", job);
  EXPECT_EQ(written.Status, 0);
  EXPECT_TRUE(written.Logged("Verification SUCCESS!"));
  const std::string flash = ReadText(chip / "flash.bin");
  ASSERT_EQ(flash.size(), 32768u);
  EXPECT_EQ(flash.substr(0, 3), std::string("\xFF\xCF\xFF", 3));

  // A verification alone of the chip just written: it equals the file, but
  // the session's close cannot save the folder, so no success is reported.
  {
    const TFileSizeLimit limit(16384);
    const TFolderJob verify = RunFolderJob(chip, root / "config", {"-PATmega328P", "-FC" + hex, "-V", "-Q"});
    EXPECT_EQ(verify.Status, 1);
    EXPECT_FALSE(verify.Logged("Verification SUCCESS!"));
  }
}

}  // namespace
}  // namespace test_folder_jobs
}  // namespace qb::programmer::test
