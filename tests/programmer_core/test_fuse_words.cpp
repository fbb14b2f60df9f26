// Fuse words against avr-libc's device headers (the names of the fuse bits
// and the default bytes the build reads from them): a word given to a job
// goes to the chip as given or is refused with the bits it cannot hold
// named; a write with untouched controls leaves the chip's fuses as they
// were; and every control sits on the bits the header names for it.
#include <gtest/gtest.h>

#include <set>

#include "programmer/core/forms/device_form.h"
#include "programmer/core/forms/device_legacy.h"
#include "programmer/link/device_table.h"
#include "tests/programmer_core/folder_job.h"
#include "devkit/scratch.h"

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

}  // namespace
}  // namespace test_fuse_words
}  // namespace qb::programmer::test
