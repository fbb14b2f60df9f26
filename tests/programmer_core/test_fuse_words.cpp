// Fuse words against avr-libc's device headers (the names of the fuse bits
// and the default bytes the build reads from them): a word given to a job
// goes to the chip as given or is refused with the bits it cannot hold
// named; a write with untouched controls leaves the chip's fuses as they
// were; and every control sits on the bits the header names for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "programmer/core/forms/device_form.h"
#include "programmer/core/forms/device_legacy.h"
#include "programmer/link/device_table.h"
#include "tests/programmer_core/folder_job.h"
#include "devkit/scratch.h"
#include "tests/support/avr_libc_fuses.h"

namespace qb::programmer::test {
namespace test_fuse_words {
namespace {

namespace fs = std::filesystem;

class FuseWords : public ProgFixture {
 protected:
  // The device's form on a programmer with the device's emulated chip (its
  // fuse bytes the header's defaults), only the fuse step of a write on.
  TDeviceForm& Open(const std::string& device) {
    if (current) current->Close();
    current.reset();
    const DeviceInfo* info = FindProgrammerDevice(device);
    EXPECT_NE(info, nullptr) << device;
    if (programmer) bus.Unplug(*programmer);
    programmer = &bus.Attach(*info);
    if (!link) link = std::make_unique<ProgrammerLink>(bus, clock, pump, prompt);
    link->ProcessMessages();
    if (!state) {
      settings = std::make_unique<TMcuSettings>(SettingsFolder());
      state = std::make_unique<TProgrammerState>(*link, *settings);
    }
    state->WriteCODE = state->WriteDATA = state->WriteLOCK = false;
    state->WriteFUSE = true;
    state->DeviceListText = device;
    EXPECT_TRUE(ActivateDeviceForm(*state, current, device)) << device;
    return *static_cast<TDeviceForm*>(current.get());
  }
  std::uint32_t ChipWord() const {
    const auto& f = programmer->Chip.Fuses;
    return f[0] | f[1] << 8 | static_cast<std::uint32_t>(f[2]) << 16;
  }
  void SetChipWord(std::uint32_t word) {
    for (std::size_t i = 0; i < 3; ++i) programmer->Chip.Fuses[i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
};

std::uint32_t HeaderDefault(const DeviceInfo& d) {
  return d.FuseDefaults[0] | d.FuseDefaults[1] << 8 | static_cast<std::uint32_t>(d.FuseDefaults[2]) << 16;
}

// Every row: its default word (the header's where the header describes the
// fuse bytes the form writes) given as a job's FUSE value reaches the chip
// as it is.
TEST_F(FuseWords, EveryRowProgramsItsDefaultWordAsGiven) {
  for (const std::string& device : ProgrammerDeviceList()) {
    SCOPED_TRACE(device);
    TDeviceForm& form = Open(device);
    const std::uint32_t word =
        form.KnownFuseBits() != 0 ? HeaderDefault(*FindProgrammerDevice(device)) : form.Spec().DefaultFuse;
    SetChipWord(0);
    std::string problem;
    ASSERT_TRUE(form.FuseBitsToUIExactly(word, problem)) << problem;
    ASSERT_TRUE(form.ProgramDevice());
    if (form.Spec().Legacy && form.Spec().Legacy->Fuse != TLegacyFuse::Bytes) {
      // Devices that pack their fuses into an instruction of their own:
      // the word read back verifies.
      bool aborted = true;
      state->VerifyCODE = state->VerifyDATA = state->VerifyLOCK = false;
      state->VerifyFUSE = true;
      form.VerifyDevice(0, aborted);
      EXPECT_FALSE(aborted);
      EXPECT_EQ(state->VerifyErrorsFUSE, 0);
      continue;
    }
    const std::uint32_t known = form.KnownFuseBits(), bytes = form.FuseBytesMask();
    ASSERT_NE(known, 0u);
    EXPECT_EQ((ChipWord() ^ word) & known, 0u) << std::hex << word << " became " << ChipWord();
    EXPECT_EQ(ChipWord() & bytes & ~known, bytes & ~known);
  }
}

// Ten devices: each fuse bit the header names, flipped in the default word,
// is programmed as given, but for the fuses the forms hold on purpose.
TEST_F(FuseWords, EveryNamedFuseBitFlippedIsProgrammedOrRefusedByName) {
  // Held on purpose: SPIEN cannot be changed in serial programming (its box
  // is disabled); the ATmega8 form does not let RSTDISBL be programmed (the
  // reset pin would become I/O and end serial programming); the CKOPT forms
  // keep CKOPT unprogrammed with the internal RC oscillator, which their
  // default word selects.
  const std::set<std::pair<std::string, std::string>> held = {
      {"ATmega8", "SPIEN"},   {"ATmega8", "RSTDISBL"},  {"ATmega8", "CKOPT"},    {"ATmega16", "SPIEN"},
      {"ATmega16", "CKOPT"},  {"ATmega328P", "SPIEN"},  {"ATmega644P", "SPIEN"}, {"ATmega1284P", "SPIEN"},
      {"ATmega2560", "SPIEN"}, {"ATtiny13", "SPIEN"},   {"ATtiny85", "SPIEN"},   {"ATtiny441", "SPIEN"},
      {"ATtiny1634", "SPIEN"}};
  std::set<std::pair<std::string, std::string>> refused;
  for (const char* device : {"ATmega8", "ATmega16", "ATmega328P", "ATmega644P", "ATmega1284P", "ATmega2560",
                             "ATtiny13", "ATtiny85", "ATtiny441", "ATtiny1634"}) {
    const DeviceInfo& info = *FindProgrammerDevice(device);
    TDeviceForm& form = Open(device);
    ASSERT_NE(form.KnownFuseBits(), 0u) << device;
    for (int byte = 0; byte < form.Spec().FuseBytes; ++byte) {
      for (int bit = 0; bit < 8; ++bit) {
        const char* name = info.FuseBitNames[static_cast<std::size_t>(byte)][static_cast<std::size_t>(bit)];
        if (!name) continue;
        SCOPED_TRACE(std::string(device) + " " + name);
        const std::uint32_t word = HeaderDefault(info) ^ (1u << (8 * byte + bit));
        SetChipWord(0x5A5A5A);
        std::string problem;
        if (!form.FuseBitsToUIExactly(word, problem)) {
          refused.insert({device, name});
          // The message names that fuse, and no other.
          EXPECT_NE(problem.find(std::string(name) + " ("), std::string::npos) << problem;
          EXPECT_EQ(problem.find("), "), std::string::npos) << problem;
          continue;
        }
        ASSERT_TRUE(form.ProgramDevice());
        const std::uint32_t known = form.KnownFuseBits(), bytes = form.FuseBytesMask();
        EXPECT_EQ((ChipWord() ^ word) & known, 0u) << std::hex << word << " became " << ChipWord();
        EXPECT_EQ(ChipWord() & bytes & ~known, bytes & ~known);
        // The same word read back from the chip shows in the controls and
        // verifies.
        form.ReadDevice();
        EXPECT_EQ(form.FuseBitsFromUI() & known, word & known);
      }
    }
  }
  EXPECT_EQ(refused, held);
}

// Every row: a chip read and written again with untouched controls keeps
// its fuses (the header's defaults on the emulated chip), whatever codes
// the lists show for them.
TEST_F(FuseWords, UntouchedControlsWriteBackWhatWasRead) {
  for (const std::string& device : ProgrammerDeviceList()) {
    SCOPED_TRACE(device);
    TDeviceForm& form = Open(device);
    if (form.Spec().Legacy && form.Spec().Legacy->Read != TLegacyRead::Standard) continue;
    const std::uint32_t before = ChipWord();
    form.ReadDevice();
    ASSERT_TRUE(form.ProgramDevice()) << device;
    const std::uint32_t bytes = form.FuseBytesMask();
    const std::uint32_t known = form.KnownFuseBits() != 0 ? form.KnownFuseBits() : bytes;
    EXPECT_EQ((ChipWord() ^ before) & known, 0u) << std::hex << before << " became " << ChipWord();
  }
}

// Every control of every form whose fuse bytes avr-libc describes sits on
// the bits the header names for it: a box on its fuse, a list on the bits
// of its field. Differences listed by name.
TEST(FuseLayouts, ControlsSitOnTheBitsTheHeadersName) {
  // ATmega169 and ATmega169P: their headers name no RSTDISBL, where the data
  // sheets give extended bit 0 to it. The PB devices take the headers of
  // devices without the CFD fuse. ATtiny13's header calls SELFPRGEN SPMEN.
  const std::set<std::pair<std::string, std::string>> expected = {
      {"ATmega169", "RSTDISBL"}, {"ATmega169P", "RSTDISBL"}, {"ATmega324PB", "CFD"}};
  const std::map<std::string, std::vector<std::string>> family = {
      {"BOD", {"BODLEVEL", "BODEN"}}, {"BOOTSZ", {"BOOTSZ"}}, {"CKSEL", {"CKSEL", "SUT_CKSEL"}},
      {"SUT", {"SUT", "SUT_CKSEL"}},  {"BODACT", {"BODACT"}}, {"BODPD", {"BODPD"}}, {"ULPOSC", {"ULPOSCSEL"}}};
  const std::map<std::string, std::string> alias = {
      {"SPI", "SPIEN"}, {"RSTDIS", "RSTDISBL"}, {"8515C", "S8515C"}, {"8535C", "S8535C"}};
  std::set<std::pair<std::string, std::string>> found;
  FakeClock clock;
  FakeEventPump pump(clock);
  ScriptedPrompt prompt;
  emu::EmulatedUsbBus bus(clock);
  ProgrammerLink link(bus, clock, pump, prompt);
  const fs::path folder = qb::test::ScratchFolder("layouts");
  TMcuSettings settings(folder.string() + "/");
  TProgrammerState state(link, settings);
  int checked = 0;
  for (const TDeviceFormSpec& row : DeviceFormSpecs()) {
    TDeviceForm form(row, state);
    if (form.KnownFuseBits() == 0) continue;
    ++checked;
    const DeviceInfo& info = *FindProgrammerDevice(row.Name);
    auto name = [&](int bit) -> std::string {
      const char* n = info.FuseBitNames[static_cast<std::size_t>(bit / 8)][static_cast<std::size_t>(bit % 8)];
      return n ? n : "";
    };
    for (const TFuseBoxSpec& b : form.Editor().FuseBoxes) {
      if (b.Unwired) continue;
      std::string fuse = b.Name.substr(b.Name.find("Fuse") + 4);
      if (alias.count(fuse)) fuse = alias.at(fuse);
      const std::string there = name(b.Bit);
      if (there != fuse && !(fuse == "SELFPRGEN" && there == "SPMEN")) found.insert({row.Name, fuse});
    }
    for (const TFuseListSpec& l : form.Editor().FuseLists) {
      const std::string field = l.Name.substr(std::string("ComboBox_").size());
      bool named = false;
      for (int bit = l.Low; bit < l.Low + l.Width; ++bit) {
        const std::string there = name(bit);
        if (there.empty()) continue;
        named = true;
        bool ours = false;
        for (const std::string& prefix : family.at(field)) ours = ours || there.rfind(prefix, 0) == 0;
        if (!ours) found.insert({row.Name, field + ":" + there});
      }
      if (!named) found.insert({row.Name, field});
    }
  }
  EXPECT_GE(checked, 80);
  EXPECT_EQ(found, expected);
}

// The job: a FUSE value goes to the chip as given, or the job exits 1
// naming the fuses it cannot program, with nothing written.
TEST(FuseJobs, FuseValueIsProgrammedAsGivenOrTheJobFailsNamingTheBits) {
  const fs::path root = qb::test::ScratchFolder("fuse-job");
  fs::create_directories(root);
  WriteText(root / "p.hex", ":02000000FFCF30\r\n:00000001FF\r\n");
  const std::string hex = (root / "p.hex").string();
  const fs::path chip = ChipFolder(root / "m16", "ATmega16");
  // BODLEVEL programmed with the brown-out detector off: no item of the
  // brown-out list stands for it, and the word goes to the chip as given.
  TFolderJob run = RunFolderJob(chip, root / "config", {"-PATmega16", "-FC" + hex, "-FUSE:0x9961", "-W", "-Q"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_NE(ReadText(chip / "chip.ini").find("LowFuse=0x61"), std::string::npos);
  EXPECT_NE(ReadText(chip / "chip.ini").find("HighFuse=0x99"), std::string::npos);
  // CKOPT with the internal RC oscillator: refused, nothing written.
  run = RunFolderJob(chip, root / "config", {"-PATmega16", "-FC" + hex, "-FUSE:0x89E1", "-W", "-Q"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(run.Logged("\r\nError\r\nCan not program FUSE bits 0x89E1 on ATmega16.\r\n"
                         "The device form cannot set as given: CKOPT (high byte, bit 4).\r\n"
                         "It would program 0x99E1."));
  EXPECT_NE(ReadText(chip / "chip.ini").find("LowFuse=0x61"), std::string::npos);
  EXPECT_FALSE(run.Logged("Write Finished!"));
}

// The FUSE values of a job on three devices whose lock-out bits sit in
// different places, each place as avr-libc's header of the device gives
// it: a value of another length than the device's fuse bytes is refused
// naming the count; RSTDISBL or DWEN programmed or SPIEN unprogrammed is
// refused unattended naming the bit, and asked before it is written in the
// window (No refuses it, Yes programs what the form can hold); -1 stands for
// no value; a full value is programmed as given. A refused job leaves the
// chip as it was.
TEST(FuseJobs, ValuesGiveTheDevicesBytesAndLockOutsAreAskedFor) {
  const fs::path root = qb::test::ScratchFolder("fuse-values");
  fs::create_directories(root);
  WriteText(root / "p.hex", ":02000000FFCF30\r\n:00000001FF\r\n");
  const std::string hex = (root / "p.hex").string();
  auto text = [](std::uint32_t value, int digits) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%0*X", digits, static_cast<unsigned>(value));
    return std::string(t);
  };
  int devices = 0;
  for (const std::string device : {"ATmega328P", "ATtiny2313", "ATtiny13"}) {
    SCOPED_TRACE(device);
    const std::map<std::string, int> defaults = qb::test::AvrLibcFuseDefaults(device);
    const auto bits = qb::test::AvrLibcFuseBits(device);
    ASSERT_FALSE(defaults.empty());
    const int bytes = static_cast<int>(defaults.size());
    const std::map<std::string, int> shift = {{"LOW", 0}, {"HIGH", 8}, {"EXTENDED", 16}};
    std::uint32_t factory = 0;
    for (const auto& [byte, value] : defaults) factory |= static_cast<std::uint32_t>(value) << shift.at(byte);
    const fs::path chip = ChipFolder(root / device, device), config = root / device / "config";
    auto chipFuses = [&] {
      platform::TIniFile ini((chip / "chip.ini").string());
      std::uint32_t word = 0;
      const char* keys[3] = {"LowFuse", "HighFuse", "ExtendedFuse"};
      for (int i = 0; i < bytes; ++i)
        word |= (std::strtoul(ini.ReadString("Chip", keys[i], "0xFF").c_str(), nullptr, 0) & 0xFF) << (8 * i);
      return word;
    };
    const std::vector<std::string> write = {"-P" + device, "-FC" + hex, "-W"};
    auto job = [&](const std::string& value, bool unattended, std::deque<int> answers = {}) {
      std::vector<std::string> args = write;
      if (!value.empty()) args.push_back("-FUSE:" + value);
      if (unattended) args.push_back("-Q");
      return RunFolderJob(chip, config, args, {}, std::move(answers));
    };
    // The factory bytes, as given.
    TFolderJob run = job(text(factory, 2 * bytes), true);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(text(chipFuses(), 2 * bytes), text(factory, 2 * bytes));
    // -1 is no value: the job programs what the form holds, as without one.
    WriteText(chip / "flash.bin", std::string(4, '\x11'));
    run = job("0xFFFFFFFF", true);
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Logged("Write Finished!"));
    // Refusals: nothing of the chip changes.
    struct TRefusal {
      std::string Value;
      std::string Named;
    };
    std::vector<TRefusal> refusals = {
        {text(factory & 0xFF, 2), "it has 2."},
        {text(factory, 2 * bytes + 2), "it has " + std::to_string(2 * bytes + 2) + "."},
        {"0x" + std::string(2 * bytes - 1, 'F'), "it has " + std::to_string(2 * bytes - 1) + "."},
    };
    for (TRefusal& r : refusals)
      r.Named = device + " has " + std::to_string(bytes) + " FUSE bytes: the value must have " +
                std::to_string(2 * bytes) + " hexadecimal digits, " + r.Named;
    struct TLockOut {
      const char* Bit;
      bool Programmed;  // the value programs the bit (else unprograms it)
    };
    int lockOuts = 0;
    for (const TLockOut lockOut : {TLockOut{"RSTDISBL", true}, {"DWEN", true}, {"SPIEN", false}}) {
      const auto at = bits.find(lockOut.Bit);
      if (at == bits.end()) continue;
      ++lockOuts;
      const std::uint32_t mask = 1u << (shift.at(at->second.first) + at->second.second);
      const std::uint32_t value = lockOut.Programmed ? factory & ~mask : factory | mask;
      std::string where = at->second.first == "EXTENDED" ? "extended" : at->second.first == "HIGH" ? "high" : "low";
      const std::string named =
          std::string(lockOut.Bit) + " (" + where + " byte, bit " + std::to_string(at->second.second) + ") " +
          (lockOut.Programmed ? "programmed" : "unprogrammed");
      refusals.push_back({text(value, 2 * bytes), named});
      // In the window the user is asked; No refuses the value.
      const std::uint32_t before = chipFuses();
      run = job(text(value, 2 * bytes), false, {IDNO});
      EXPECT_EQ(run.Status, 1) << lockOut.Bit;
      ASSERT_FALSE(run.Shown.empty());
      EXPECT_EQ(run.Shown[0].Flags & 0x0F, static_cast<unsigned>(MB_YESNO));
      EXPECT_NE(run.Shown[0].Text.find(named), std::string::npos) << run.Shown[0].Text;
      EXPECT_EQ(chipFuses(), before);
      // Yes: the form programs it where it can hold it (SPIEN's box is
      // fixed: that value is then refused as one the form cannot set).
      run = job(text(value, 2 * bytes), false, {IDYES});
      if (lockOut.Programmed) {
        EXPECT_EQ(run.Status, 0) << lockOut.Bit;
        EXPECT_EQ(text(chipFuses(), 2 * bytes), text(value, 2 * bytes)) << lockOut.Bit;
      } else {
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.Logged("Can not program FUSE bits") || !run.Shown.empty());
      }
    }
    EXPECT_GE(lockOuts, 2);
    for (const TRefusal& r : refusals) {
      SCOPED_TRACE(r.Value);
      ASSERT_EQ(job(text(factory, 2 * bytes), true).Status, 0);
      const std::uint32_t before = chipFuses();
      WriteText(chip / "flash.bin", std::string(64, '\x22'));
      run = job(r.Value, true);
      EXPECT_EQ(run.Status, 1);
      EXPECT_TRUE(run.Logged(r.Named)) << (run.Log.empty() ? "" : run.Log.back());
      EXPECT_EQ(chipFuses(), before);
      EXPECT_EQ(ReadText(chip / "flash.bin").substr(0, 64), std::string(64, '\x22'));
      EXPECT_FALSE(run.Logged("Write Finished!"));
    }
    ++devices;
  }
  EXPECT_EQ(devices, 3);
}

// Where the programmer looks for the bits that lock serial programming
// out, on every device whose form writes its fuse bytes as avr-libc lays
// them out: where avr-libc's header of the device puts them.
TEST(FuseJobs, LockOutBitsSitWhereAvrLibcPutsThem) {
  FakeClock clock;
  FakeEventPump pump(clock);
  ScriptedPrompt prompt;
  emu::EmulatedUsbBus bus(clock);
  ProgrammerLink link(bus, clock, pump, prompt);
  TMcuSettings settings(qb::test::ScratchFolder("lock-out-bits").string() + "/");
  TProgrammerState state(link, settings);
  int checked = 0;
  for (const TDeviceFormSpec& row : DeviceFormSpecs()) {
    TDeviceForm form(row, state);
    if (form.KnownFuseBits() == 0) continue;
    SCOPED_TRACE(row.Name);
    const auto bits = qb::test::AvrLibcFuseBits(row.Name);
    // A device avr-gcc has no header for, or a bit the header leaves
    // unnamed (ATmega169's RSTDISBL), is left to the form's own box.
    const std::map<std::string, int> shift = {{"LOW", 0}, {"HIGH", 8}, {"EXTENDED", 16}};
    for (const char* name : {"RSTDISBL", "DWEN", "SPIEN"}) {
      const auto at = bits.find(name);
      if (at == bits.end()) continue;
      EXPECT_EQ(form.FuseBitsNamed(name), 1u << (shift.at(at->second.first) + at->second.second)) << name;
      ++checked;
    }
  }
  EXPECT_GE(checked, 150);
}

}  // namespace
}  // namespace test_fuse_words
}  // namespace qb::programmer::test
