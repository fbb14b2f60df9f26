// The device forms of the large ATmega group (ATmega1284P … ATmega165P) on
// the emulated programmer. The emulated chips take their memories and page
// sizes from avr-libc's device headers, so a row that disagrees with the
// device shows as a refused page or a short read. Values expected here are
// the forms' own (captions, fuse words, hint and start-up texts), written
// out rather than taken from the tables under test.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "platform/ini.h"
#include "programmer/core/app/job.h"
#include "tests/programmer_core/job_fixture.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"
#include "tests/programmer_core/run_batches.h"

namespace qb::programmer::test {
namespace test_forms_large {
namespace {

using Texts = std::vector<std::string>;

// What each form of the group shows and sends of its own.
struct TLarge {
  const char* Device;
  const char* CodeLabel;
  const char* DataLabel;
  std::uint8_t Mode;  // [04 m] above firmware 2.7.10.0
  // The set fixes the brown-out, boot size and clock lists and where the brown-out field sits:
  // bits 18:16 of the fuse word for sets 0 and 2, 18:17 for set 1, 19:17 for set 3. A form has an
  // RSTDISBL box exactly when its set is 1.
  int Set;            // control set 1, 2 or 3; 0: the ATmega644 form's
  // Chosen apart from the control set, because sets 1 and 3 share variant C. Startup() turns the
  // letter and a clock source into the four expected texts.
  char Startup;       // start-up texts A, B or C
  // H1 pairs the LPM wording at position 0 with the (E)LPM wording at position 3, H2 uses (E)LPM
  // for both and H3 uses LPM for both.
  char Blb0Hint;      // '1', '2' or '3': H1 … H3
  char Blb1Hint;      // '1' or '2': K1, K2
  // Equal to the stored position where nothing is converted: ATmega640 keeps 3 and 1, while
  // ATmega1281 turns 3 into 4 and 1 into 2.
  int Reload3, Reload1;  // the clock source an IDE position of 3 and of 1 selects
};

// Each row feeds the parameterised tests and the loops over all forms, so a new row is checked by
// both. Device must also be known to FindProgrammerDevice and FindDeviceFormSpec, and it names the
// settings section.
const TLarge kLarge[] = {
    {"ATmega1284P", "128 K", "4096 Bytes", 4, 0, 'A', '1', '1', 7, 2},
    {"ATmega1284", "128 K", "4096 Bytes", 4, 0, 'A', '1', '1', 7, 2},
    {"ATmega1281", "128 K", "4096 Bytes", 2, 2, 'B', '2', '1', 4, 2},
    {"ATmega1280", "128 K", "4096 Bytes", 1, 2, 'B', '2', '1', 4, 2},
    {"ATmega640", "64 K", "4096 Bytes", 1, 2, 'B', '2', '1', 3, 1},
    {"ATmega3250P", "32 K", "1024 Bytes", 5, 1, 'C', '3', '2', 7, 2},
    {"ATmega325P", "32 K", "1024 Bytes", 2, 1, 'C', '3', '2', 7, 2},
    {"ATmega6450", "64 K", "2048 Bytes", 1, 1, 'C', '3', '2', 7, 2},
    {"ATmega645", "64 K", "2048 Bytes", 2, 1, 'C', '3', '2', 7, 2},
    {"ATmega3250", "32 K", "1024 Bytes", 5, 1, 'C', '3', '2', 7, 2},
    {"ATmega325", "32 K", "1024 Bytes", 2, 1, 'C', '3', '2', 7, 2},
    {"ATmega165P", "16 K", "512 Bytes", 2, 3, 'C', '3', '2', 7, 2},
};

// GoogleTest finds this by argument-dependent lookup and shows the device name for a failing
// parameter instead of the bytes of the struct.
void PrintTo(const TLarge& l, std::ostream* os) { *os << l.Device; }

// Link, settings and state are built at the first Open and kept for the later ones, so buffers and
// options carry over from device to device within a test. The programmer and its chip are new with
// each Open.
class LargeForms : public ProgFixture {
 protected:
  // A programmer with the emulated chip of `device` (its avr-libc memories
  // and page size, checked on every flash write) and the device's form.
  TDeviceForm& Open(const std::string& device) {
    // The old form goes first, while its programmer is still plugged in. References returned by an
    // earlier Open or Select are dead from here on.
    if (current) current->Close();
    current.reset();
    const DeviceInfo* info = FindProgrammerDevice(device);
    // ASSERT_NE would need a function returning void, so a helper that returns the form has to use
    // EXPECT_NE.
    EXPECT_NE(info, nullptr) << device;
    // Unplugged before the next Attach, so that the bus carries a single programmer and the link
    // cannot pick the previous chip.
    if (programmer) bus.Unplug(*programmer);
    programmer = &bus.Attach(*info);
    // Has to be set again here because every Attach brings a new chip object.
    programmer->Chip.CheckPageSize = true;
    if (!link) link = std::make_unique<ProgrammerLink>(bus, clock, pump, prompt);
    link->ProcessMessages();
    link->TargetClockMHz = 8.0;
    // The state keeps working with the settings passed to it, so the settings are created first
    // and both are left alone on later calls.
    if (!state) {
      settings = std::make_unique<TMcuSettings>(SettingsFolder());
      state = std::make_unique<TProgrammerState>(*link, *settings);
    }
    return Select(device);
  }
  // Changes the form only. The programmer, its chip and its log stay, so after Select alone the
  // plugged chip can differ from the form's device.
  TDeviceForm& Select(const std::string& device) {
    if (current) current->Close();
    current.reset();
    state->DeviceListText = device;
    EXPECT_TRUE(ActivateDeviceForm(*state, current, device)) << device;
    return Form();
  }
  // The cast is unchecked: it relies on ActivateDeviceForm having put a device form into
  // `current`.
  TDeviceForm& Form() { return *static_cast<TDeviceForm*>(current.get()); }
  // Looks the chip up through `programmer` on each call, so after another Open it gives the new
  // chip, not the earlier one.
  emu::EmulatedChip& Chip() { return programmer->Chip; }
  // Sets writing and verifying of a memory together, so a program run with an option on also
  // compares that memory. The values stay in the state until the next call.
  void Options(bool code, bool data, bool lock, bool fuse) {
    state->WriteCODE = state->VerifyCODE = code;
    state->WriteDATA = state->VerifyDATA = data;
    state->WriteLOCK = state->VerifyLOCK = lock;
    state->WriteFUSE = state->VerifyFUSE = fuse;
  }
  // The batches the programmer ran, each with the wait of its header.
  using TRun = TRunBatch;
  // Covers the whole log, so a test that wants the batches of one operation clears programmer->Log
  // beforehand or counts from the attach.
  std::vector<TRun> Runs() const {
    return RunBatchesOf(programmer->Log);
  }
  // The records of the programming queue other than the batch records (2,
  // 3) and the firmware query (10), in the order sent.
  std::vector<Bytes> Commands() const {
    // Empty records are dropped as well, which lets callers read r[0] without a size check. The
    // command numbers are hexadecimal: the firmware query is 0x10, that is 16.
    std::vector<Bytes> found;
    for (const Bytes& r : programmer->Records())
      if (!r.empty() && r[0] != 2 && r[0] != 3 && r[0] != 0x10) found.push_back(r);
    return found;
  }
  static Bytes Random(std::size_t n, unsigned seed) {
    // The standard fixes the sequence of mt19937 for a given seed, so the same seed yields the
    // same bytes on every run and a failure can be repeated.
    std::mt19937 generator(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(generator());
    return b;
  }
  std::uint32_t ChipFuses() {
    // Packs low, high and extended byte into the order of the forms' fuse word: {0xFF, 0xD9, 0xFD}
    // becomes 0xFDD9FF. The result can be compared with FuseBitsFromUI directly.
    return Chip().Fuses[0] | Chip().Fuses[1] << 8 | static_cast<std::uint32_t>(Chip().Fuses[2]) << 16;
  }
};

// --- All twelve on the emulator ------------------------------------------------------------

class EveryLargeForm : public LargeForms, public ::testing::WithParamInterface<TLarge> {};

// One pass through program, verify, read and erase on the same chip. Each stage starts from
// contents the previous one did not leave, so a stage that did nothing would show.
TEST_P(EveryLargeForm, WritesVerifiesReadsAndErasesItsChip) {
  const TLarge& l = GetParam();
  TDeviceForm& form = Open(l.Device);
  const TDeviceFormSpec& row = form.Spec();
  EXPECT_EQ(form.Label_CODEsize.Caption(), l.CodeLabel);
  EXPECT_EQ(form.Label_DATAsize.Caption(), l.DataLabel);
  // Nothing has been connected for an operation yet: these waits are in place as soon as the form
  // is open.
  EXPECT_EQ(link->CodeWriteWait, 5);
  EXPECT_EQ(link->DataWriteWait, 9);
  // Fatal, because the random images and the comparisons below take their lengths from the form's
  // row and would mean nothing if the chip had other sizes.
  ASSERT_EQ(row.CodeSize, Chip().Flash.size());
  ASSERT_EQ(row.DataSize, Chip().Eeprom.size());

  const Bytes code = Random(row.CodeSize, 11), data = Random(row.DataSize, 12);
  // Only the chip's length is filled. The buffer may be longer, for it also serves the 128 KiB
  // devices.
  std::copy(code.begin(), code.end(), state->Buffers.CODEBuf.begin());
  std::copy(data.begin(), data.end(), state->Buffers.DATABuf.begin());
  // The lock lists show positions 0, 1, 2 and 3 for the bit pairs 11, 10, 00 and 01. LB at 1 gives
  // 10, BLB1 at 3 gives 01 and the untouched BLB0 stays 11, which together with the two unused
  // high bits makes 1101 1110, or 0xDE.
  form.ComboBox("ComboBox_LB")->UserSelect(1);
  form.ComboBox("ComboBox_BLB1")->UserSelect(3);
  // The fuse choices are all moved off the default word, so a run that wrote only the defaults of
  // the erase would fail the comparison with the controls.
  form.ComboBox("ComboBox_BOD")->UserSelect(2);
  form.CheckBox("CheckBox_FuseEESAVE")->UserClick();
  form.ComboBox("ComboBox_CKSEL")->UserSelect(15);
  // With all bits programmed beforehand, a fuse byte that is not written stays 0x00 and cannot
  // match the controls.
  Chip().Fuses = {0x00, 0x00, 0x00};
  Options(true, true, true, true);
  ASSERT_TRUE(form.ProgramDevice());
  EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages.at(0).Text;
  EXPECT_EQ(form.Label_DevType.Caption(), l.Device);
  // The emulated programmer's firmware is 2.7.10.1: the device's mode byte.
  const std::vector<Bytes> modes = [&] {
    // Collects the mode records in the order sent. The comparison below is with a list of one, so
    // a mode sent twice fails as much as a wrong one.
    std::vector<Bytes> m;
    for (const Bytes& c : Commands())
      if (c[0] == 4) m.push_back(c);
    return m;
  }();
  EXPECT_EQ(modes, std::vector<Bytes>{Bytes({4, l.Mode})});
  // Wrapped in EXPECT_TRUE so that a mismatch reports a single false instead of listing two large
  // byte vectors.
  EXPECT_TRUE(Chip().Flash == code);
  EXPECT_TRUE(Chip().Eeprom == data);
  EXPECT_EQ(ChipFuses(), form.FuseBitsFromUI());
  EXPECT_EQ(Chip().Lock, 0xDE);  // LB 10, BLB0 11, BLB1 01

  // Starts as true so that the false expected afterwards must have been stored by VerifyDevice.
  bool aborted = true;
  form.VerifyDevice(0, aborted);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(state->VerifyErrorsCODE, 0);
  EXPECT_EQ(state->VerifyErrorsDATA, 0);
  EXPECT_EQ(state->VerifyErrorsLOCK, 0);
  EXPECT_EQ(state->VerifyErrorsFUSE, 0);

  // Read takes everything from the chip whatever the options.
  Options(false, false, false, false);
  // New seeds give contents that differ from what the buffers still hold from programming, so a
  // read that copied nothing would be noticed.
  Chip().Flash = Random(row.CodeSize, 13);
  Chip().Eeprom = Random(row.DataSize, 14);
  Chip().Fuses = {0xFF, 0xD9, 0xFD};
  Chip().Lock = 0xEC;
  form.ReadDevice();
  EXPECT_TRUE(std::equal(Chip().Flash.begin(), Chip().Flash.end(), state->Buffers.CODEBuf.begin()));
  EXPECT_TRUE(std::equal(Chip().Eeprom.begin(), Chip().Eeprom.end(), state->Buffers.DATABuf.begin()));
  // The controls give back the word the chip was set to. Its low byte 0xFF has 1111 in bits 3:0
  // and 11 in bits 5:4, hence clock source 15 and start-up position 3 below.
  EXPECT_EQ(form.FuseBitsFromUI(), 0xFDD9FFu);
  // The lock value of the controls is sixteen bits wide with the upper byte all ones, so 0xEC
  // appears as 0xFFEC.
  EXPECT_EQ(form.LockBitsFromUI(), 0xFFECu);
  EXPECT_EQ(form.ComboBox("ComboBox_CKSEL")->ItemIndex(), 15);
  EXPECT_EQ(form.ComboBox("ComboBox_SUT")->ItemIndex(), 3);

  form.EraseDevice();
  // Erasing also writes the default fuse word, low 0x62, high 0x99 and extended 0xFF, over the
  // values set for the read.
  EXPECT_EQ(ChipFuses(), 0xFF9962u);
  EXPECT_TRUE(std::all_of(Chip().Flash.begin(), Chip().Flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
  // At most 128 KiB: the extended address is never given.
  const std::vector<Bytes> records = programmer->Records();
  // 128 KiB are 65536 words, numbered 0 to 0xFFFF, which a 16-bit word address covers. The count
  // goes over the raw records, not over Commands().
  EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const Bytes& r) { return !r.empty() && r[0] == 0x0B; }),
            0);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
  EXPECT_TRUE(prompt.Messages.empty());
}

// A batch the programmer refuses on every try fails its operation, and a
// refused read leaves the controls as they were.
TEST_P(EveryLargeForm, RefusedBatchesFailTheOperationAndNeverReachTheControls) {
  TDeviceForm& form = Open(GetParam().Device);
  // A marker that an erase would turn into 0xFF. It must still be 0x00 after the refused erase.
  Chip().Flash[0] = 0x00;
  std::fill_n(state->Buffers.CODEBuf.begin(), 256, 0x12);
  auto refuse = [&](std::uint8_t first, std::uint8_t second) {
    // The inner lambda runs long after refuse() has returned, so it takes the two bytes by value.
    // A later refuse() replaces the handler, so only one kind of batch is refused at a time.
    programmer->Faults.OnBatch = [&, first, second](const Bytes& block) {
      // The failure is armed anew for each matching batch, so the retries are refused like the
      // first try. A batch matches by its first two bytes, the start of its first instruction.
      if (block.size() >= 2 && block[0] == first && block[1] == second) programmer->Faults.FailStatuses = 1;
    };
  };
  refuse(0xAC, 0x80);  // the chip erase
  Options(true, true, true, true);
  EXPECT_FALSE(form.ProgramDevice());
  EXPECT_EQ(MessageTexts(), Texts{"USB Transfer error !"});
  EXPECT_EQ(Chip().Flash[0], 0x00);
  const std::vector<Bytes> commands = Commands();
  // Records 7 and 9 are the block writes of flash and EEPROM. None may follow once the erase has
  // failed.
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const Bytes& r) { return r[0] == 7 || r[0] == 9; }), 0);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());

  prompt.Messages.clear();
  refuse(0x58, 0x00);  // the lock and fuse read
  // The controls are moved off their defaults and the chip is set to zeros below, so a partial
  // update from the refused read would change one of the two saved values.
  form.ComboBox("ComboBox_LB")->UserSelect(1);
  form.ComboBox("ComboBox_BOD")->UserSelect(2);
  const std::uint32_t lock = form.LockBitsFromUI(), fuses = form.FuseBitsFromUI();
  Chip().Fuses = {0x00, 0x00, 0x00};
  Chip().Lock = 0x00;
  form.ReadDevice();
  EXPECT_EQ(MessageTexts(), Texts{"USB Transfer error !"});
  EXPECT_EQ(form.LockBitsFromUI(), lock);
  EXPECT_EQ(form.FuseBitsFromUI(), fuses);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  // The groups have to be usable again after a failure, or the user could not correct a choice and
  // retry.
  EXPECT_TRUE(form.GroupBox_LOCK.Enabled());
  programmer->Faults.OnBatch = nullptr;
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique;
// the device names meet both.
INSTANTIATE_TEST_SUITE_P(Large, EveryLargeForm, ::testing::ValuesIn(kLarge),
                         [](const auto& info) { return std::string(info.param.Device); });

// The fuse layout of every form against avr-libc's device header: the
// RSTDISBL box and the brown-out field sit on the header's bits of the
// extended byte, and the default word is the header's. The differences
// named here are the forms' own and kept.
TEST(LargeFormsAvrLibc, FuseLayoutAndDefaultWordAgreeWithTheHeaders) {
  // The header of ATmega1284P gives the defaults 0x42 and 0x9D for the low
  // and high byte, where the form writes 0x62 and 0x99.
  const std::set<std::pair<std::string, std::string>> expected = {{"ATmega1284P", "FUSE_DEFAULT"}};
  // Differences are collected and compared as a set at the end. This fails both on a new
  // disagreement and on an expected one that has vanished.
  std::set<std::pair<std::string, std::string>> found;
  for (const TLarge& l : kLarge) {
    SCOPED_TRACE(l.Device);
    std::string mcu = l.Device;
    // avr-gcc takes the device name in lower case. The parameter is unsigned char because
    // std::tolower is undefined for negative values.
    std::transform(mcu.begin(), mcu.end(), mcu.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string src = (qb::test::ScratchFolder("large") / "io.c").string();
    WriteText(src, "#include <avr/io.h>\n");
    // With -E and -dM the compiler prints the macro definitions instead of code, so the device
    // header can be read as plain lines.
    const auto run = qb::test::RunTool({"avr-gcc", "-mmcu=" + mcu, "-E", "-dM", src});
    ASSERT_EQ(run.Code, 0) << run.Output;
    // -1 stands for a device without RSTDISBL. 99 lies above any bit number, so the first BODLEVEL
    // line replaces it in std::min.
    int rstdisbl = -1, bodLow = 99, bodBits = 0;
    // "#define FUSE_BODLEVEL0 (unsigned char)~_BV(1)": the bit in its fuse byte.
    std::istringstream lines(run.Output);
    for (std::string line; std::getline(lines, line);) {
      // rfind with position 0 tests for a prefix. The blank after RSTDISBL keeps longer names out,
      // while BODLEVEL has none so that its numbered macros all match.
      const bool rst = line.rfind("#define FUSE_RSTDISBL ", 0) == 0;
      const bool bod = line.rfind("#define FUSE_BODLEVEL", 0) == 0;
      const std::size_t at = line.find("~_BV(");
      if ((!rst && !bod) || at == std::string::npos) continue;
      // "~_BV(" has five characters, so at + 5 is the first digit, and atoi stops at the closing
      // bracket.
      const int b = std::atoi(line.c_str() + at + 5);
      if (rst) {
        rstdisbl = b;
      } else {
        // The header gives one macro per bit. The lowest bit and the number of lines describe the
        // field, which assumes that its bits are adjacent: bits 1, 2 and 3 give low 1 and width 3.
        bodLow = std::min(bodLow, b);
        ++bodBits;
      }
    }
    const TDeviceFormSpec* row = FindDeviceFormSpec(l.Device);
    ASSERT_NE(row, nullptr);
    const TEditorSpec& ed = *row->Editor;
    // Stays -1 when the form has no such box, the same value as for a header without the fuse, so
    // absence on both sides counts as agreement.
    int formRstdisbl = -1;
    for (const TFuseBoxSpec& b : ed.FuseBoxes)
      if (b.Name == "CheckBox_FuseRSTDISBL") formRstdisbl = b.Bit - 16;
    const auto bod = std::find_if(ed.FuseLists.begin(), ed.FuseLists.end(),
                                  [](const TFuseListSpec& f) { return f.Name == "ComboBox_BOD"; });
    ASSERT_NE(bod, ed.FuseLists.end());
    ASSERT_GT(bodBits, 0);
    if (formRstdisbl != rstdisbl) found.insert({l.Device, "RSTDISBL"});
    // The form counts bits within the 24-bit word and the header within the extended byte, hence
    // the 16. A field on bits 19:17 has Low 17 and is compared as 1 with width 3.
    if (bod->Low - 16 != bodLow || bod->Width != bodBits) found.insert({l.Device, "BODLEVEL"});
    const DeviceInfo* info = FindProgrammerDevice(l.Device);
    ASSERT_NE(info, nullptr);
    const std::uint32_t headerDefault =
        info->FuseDefaults[0] | info->FuseDefaults[1] << 8 | static_cast<std::uint32_t>(info->FuseDefaults[2]) << 16;
    if (headerDefault != row->DefaultFuse) found.insert({l.Device, "FUSE_DEFAULT"});
  }
  EXPECT_EQ(found, expected);
}

// --- Connection ----------------------------------------------------------------------------

TEST_F(LargeForms, ConnectionRecordsFollowTheFirmwareAndTheModeByte) {
  struct Case {
    const char* Device;
    std::uint32_t Firmware;
    std::vector<Bytes> Commands;  // up to the first programming enable
  };
  const Case cases[] = {
      {"ATmega1284P", 0x02070A00, {{5, 5}, {4, 8}, {1, 1}, {0x0E, 0x14}}},
      {"ATmega1284P", 0x02070A01, {{1, 4}, {5, 5}, {4, 4}, {1, 1}, {0x0E, 0x14}}},
      {"ATmega3250", 0x02070A01, {{1, 4}, {5, 5}, {4, 5}, {1, 1}, {0x0E, 0x14}}},
      {"ATmega3250", 0x02070A00, {{5, 5}, {4, 8}, {1, 1}, {0x0E, 0x14}}},
      {"ATmega645", 0x02070A01, {{1, 4}, {5, 5}, {4, 2}, {1, 1}, {0x0E, 0x14}}},
      {"ATmega6450", 0x02070A01, {{1, 4}, {5, 5}, {4, 1}, {1, 1}, {0x0E, 0x14}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.Firmware));
    TDeviceForm& form = Open(c.Device);
    // Set after Open and before the first operation, because the connection made by VerifyDevice
    // asks for the firmware. The log is cleared so that Commands() starts with that connection.
    programmer->Firmware = c.Firmware;
    programmer->Log.clear();
    Options(false, false, false, false);
    bool aborted = true;
    form.VerifyDevice(0, aborted);
    EXPECT_FALSE(aborted);
    const std::vector<Bytes> commands = Commands();
    // One more than the expected start, so that the leave command checked below is a record of its
    // own and not part of the compared prefix.
    ASSERT_GE(commands.size(), c.Commands.size() + 1);
    EXPECT_EQ(std::vector<Bytes>(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(c.Commands.size())),
              c.Commands);
    // Then the chip is entered at once (it echoes the first try), and the
    // connection ends with the leave command.
    EXPECT_EQ(commands.back(), (Bytes{1, 2}));
    EXPECT_EQ(form.Label_DevType.Caption(), c.Device);
    // The version is shown in decimal with two digits per part. The two firmwares used here differ
    // in the lowest bit only, which picks "01" or "00".
    EXPECT_EQ(state->StatusPanel[2], " HW:  Brancote prog - AVR   v02.07.10." + std::string(c.Firmware & 1 ? "01" : "00"));
  }
}

// ATmega165P answers 1E 94 07, as avr-libc's header and avrdude's
// configuration give it; 1E 94 05 is the signature of ATmega165, ATmega169
// and ATmega169P.
TEST_F(LargeForms, OwnSignatureIsAcceptedAndTheSharedOneQuestioned) {
  TDeviceForm& form = Open("ATmega165P");
  ASSERT_EQ(Chip().Signature, (std::array<std::uint8_t, 3>{0x1E, 0x94, 0x07}));
  form.EraseDevice();
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(form.Label_DevType.Caption(), "ATmega165P");

  // From here the chip answers with a signature shared by three other devices, and the flash is
  // zeroed so that an erase would be visible.
  Chip().Signature = {0x1E, 0x94, 0x05};
  Chip().Flash.assign(Chip().Flash.size(), 0x00);
  // The scripted answer to the question about the mismatch. With No, ProgramDevice has to return
  // false before anything is erased.
  prompt.Answers = {IDNO};
  state->Buffers.CODEBuf[0] = 0x12;
  EXPECT_FALSE(form.ProgramDevice());
  ASSERT_EQ(MessageTexts(),
            Texts{"Device detected [ATmega165:ATmega169:ATmega169P:] is not ATmega165P\r\nContinue anyway ?"});
  EXPECT_EQ(prompt.Messages[0].Caption, "Warning !");
  // Three devices fit the signature, so no single name can be shown.
  EXPECT_EQ(form.Label_DevType.Caption(), "Unknown");
  EXPECT_TRUE(std::all_of(Chip().Flash.begin(), Chip().Flash.end(), [](std::uint8_t b) { return b == 0x00; }));
  EXPECT_TRUE(form.GroupBox_FUSE.Enabled());
  // The other devices of the group answer as the table knows them.
  Open("ATmega325P");
  EXPECT_EQ(Chip().Signature, (std::array<std::uint8_t, 3>{0x1E, 0x95, 0x0D}));
}

// --- Operations -------------------------------------------------------------------------------

TEST_F(LargeForms, VerifyWithNothingSelectedOnlyConnects) {
  TDeviceForm& form = Open("ATmega1284P");
  Options(false, false, false, false);
  // Leftovers of an earlier verify. They must be reset even though no memory is compared this
  // time.
  state->VerifyErrorsCODE = state->VerifyErrorsFUSE = 7;
  bool aborted = true;
  form.VerifyDevice(0, aborted);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(state->VerifyErrorsCODE + state->VerifyErrorsDATA + state->VerifyErrorsLOCK + state->VerifyErrorsFUSE, 0);
  std::vector<Bytes> batches;
  // Waits are left out, as only the instructions matter here.
  for (const TRun& r : Runs()) batches.push_back(r.Instructions);
  // AC 53 enables programming, and the three 30 instructions read the signature bytes at addresses
  // 0, 1 and 2 in a single batch. No read of flash, EEPROM, lock or fuses may follow.
  EXPECT_EQ(batches, (std::vector<Bytes>{{0xAC, 0x53}, {0x30, 0, 0, 0x30, 0, 1, 0x30, 0, 2}}));
  EXPECT_EQ(Commands().back(), (Bytes{1, 2}));
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
  EXPECT_TRUE(form.GroupBox_LOCK.Enabled());

  // No connection: nothing compared, the verify counts as aborted.
  programmer->Faults.FailOpenStep = 1;
  prompt.Messages.clear();
  form.VerifyDevice(0, aborted);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(form.GroupBox_LOCK.Enabled());
  EXPECT_TRUE(form.GroupBox_FUSE.Enabled());
}

TEST_F(LargeForms, WriteOfTheLockAloneErasesWritesTheDefaultWordThenTheLock) {
  TDeviceForm& form = Open("ATmega1284P");
  // Differs from the default word, so the default fuses found at the end must have been written
  // during this run.
  Chip().Fuses = {0xFF, 0xD9, 0xFD};
  Chip().Flash[0] = 0x00;
  Options(false, false, true, false);
  // Position 2 gives LB 00, position 1 gives BLB0 10, and BLB1 stays 11. With the high bits set
  // that is 1111 1000, the 0xF8 expected below.
  form.ComboBox("ComboBox_LB")->UserSelect(2);
  form.ComboBox("ComboBox_BLB0")->UserSelect(1);
  form.ComboBox("ComboBox_BOD")->UserSelect(3);  // not written: FUSE is off
  programmer->Log.clear();
  ASSERT_TRUE(form.ProgramDevice());
  std::vector<TRun> writes;
  // Instructions beginning with AC write something, except AC 53, which enables programming. What
  // remains is the erase, the fuses and the lock, in the order sent.
  for (const TRun& r : Runs())
    if (r.Instructions.size() >= 2 && r.Instructions[0] == 0xAC && r.Instructions[1] != 0x53) writes.push_back(r);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].Instructions, (Bytes{0xAC, 0x80, 0x00, 0x00}));
  // The word 0xFF9962 goes out as low byte (A0), high byte (A8) and extended byte (A4) within one
  // batch.
  EXPECT_EQ(writes[1].Instructions, (Bytes{0xAC, 0xA0, 0x00, 0x62, 0xAC, 0xA8, 0x00, 0x99, 0xAC, 0xA4, 0x00, 0xFF}));
  EXPECT_EQ(writes[1].Wait, 9);
  // The lock has to come last: LB 00 bars further programming of the fuses, and a chip erase would
  // clear the lock bits again.
  EXPECT_EQ(writes[2].Instructions, (Bytes{0xAC, 0xE0, 0x00, 0xF8}));
  EXPECT_EQ(writes[2].Wait, 9);
  // [0E 14] between the erase and the default fuses.
  const std::vector<Bytes> commands = Commands();
  // One enable belongs to the connection and one follows the erase.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), Bytes{0x0E, 0x14}), 2);
  EXPECT_EQ(ChipFuses(), 0xFF9962u);
  EXPECT_EQ(Chip().Lock, 0xF8);
  EXPECT_EQ(Chip().Flash[0], 0xFF);
  // Nothing but the erase touched flash and EEPROM.
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const Bytes& r) { return r[0] == 7 || r[0] == 9; }), 0);
}

TEST_F(LargeForms, PreservedEepromIsWrittenInPlaceOfTheLoadedImage) {
  TDeviceForm& form = Open("ATmega640");
  // 4096 bytes are the whole EEPROM of this device. The buffer gets 0x11 throughout, so the two
  // contents cannot be confused.
  const Bytes onChip = Random(4096, 21);
  Chip().Eeprom = onChip;
  // Shows whether the erase took place: 0x00 after the aborted run, 0xFF after the completed one.
  Chip().Flash[5] = 0x00;
  std::fill_n(state->Buffers.DATABuf.begin(), 4096, 0x11);
  Options(false, true, false, false);
  state->PreserveDATA = true;
  // Escape during the preserving read: the operation ends before the erase.
  programmer->Faults.EscapeAfterBlock = 2;
  // Stands in for the user pressing Escape. The flag is raised from within the transfer, because
  // the preserving read runs inside ProgramDevice.
  programmer->Faults.OnEscape = [&] { link->AbortFlag = true; };
  EXPECT_FALSE(form.ProgramDevice());
  EXPECT_EQ(Chip().Flash[5], 0x00);
  EXPECT_TRUE(Chip().Eeprom == onChip);
  for (const TRun& r : Runs()) EXPECT_NE(r.Instructions, (Bytes{0xAC, 0x80, 0x00, 0x00}));
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());

  programmer->Faults.OnEscape = nullptr;
  // The aborted read may already have put chip data into the buffer. Refilling it makes the second
  // run start from an image that must not reach the chip.
  std::fill_n(state->Buffers.DATABuf.begin(), 4096, 0x11);
  // The test does not lower link->AbortFlag itself, so success also shows that an abort does not
  // carry over into the next operation.
  ASSERT_TRUE(form.ProgramDevice());
  EXPECT_EQ(Chip().Flash[5], 0xFF);
  EXPECT_TRUE(Chip().Eeprom == onChip);
  // The preserved contents replace the loaded image in the buffer as well, so the 0x11 bytes are
  // gone for the user too.
  EXPECT_TRUE(std::equal(onChip.begin(), onChip.end(), state->Buffers.DATABuf.begin()));
}

TEST_F(LargeForms, EscapeDuringReadingCodeKeepsTheRestOfTheBuffer) {
  TDeviceForm& form = Open("ATmega1280");
  Chip().Flash.assign(Chip().Flash.size(), 0x5A);
  // Flash, code buffer and data buffer hold three different values, so each byte checked below
  // tells whether it was read or left alone.
  std::fill_n(state->Buffers.CODEBuf.begin(), 131072, 0x11);
  std::fill_n(state->Buffers.DATABuf.begin(), 4096, 0x22);
  programmer->Faults.EscapeAfterBlock = 3;
  programmer->Faults.OnEscape = [&] { link->AbortFlag = true; };
  form.ReadDevice();
  // Three blocks of 256 bytes were read, the rest stays as it was.
  EXPECT_EQ(state->Buffers.CODEBuf[3 * 256 - 1], 0x5A);
  // Blocks 0 to 2 cover bytes 0 to 767. Index 767 is the last one read and 768 the first one kept.
  EXPECT_EQ(state->Buffers.CODEBuf[3 * 256], 0x11);
  EXPECT_EQ(state->Buffers.CODEBuf[131071], 0x11);
  // The data buffer keeps its value, so the abort ends the whole read and not just the flash part.
  EXPECT_EQ(state->Buffers.DATABuf[0], 0x22);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
  // The flag must be down again at the end, or the next operation would begin as aborted.
  EXPECT_FALSE(link->AbortFlag);
  EXPECT_EQ(Commands().back(), (Bytes{1, 2}));
}

TEST_F(LargeForms, AnotherDeviceAndBackErasesTheFourBuffers) {
  Open("ATmega3250P");
  // The buffers belong to the state and outlive the forms, so it takes the change of device to
  // erase them.
  for (auto* b : {&state->Buffers.CODEBuf, &state->Buffers.CODEReadBuf, &state->Buffers.DATABuf,
                  &state->Buffers.DATAReadBuf})
    std::fill(b->begin(), b->end(), 0x33);
  Select("ATmega325P");
  // Filled a second time so that the return to the first device has something to erase. Without
  // this the check could pass on the result of the first change.
  for (auto* b : {&state->Buffers.CODEBuf, &state->Buffers.CODEReadBuf, &state->Buffers.DATABuf,
                  &state->Buffers.DATAReadBuf})
    std::fill(b->begin(), b->end(), 0x44);
  TDeviceForm& back = Select("ATmega3250P");
  for (auto* b : {&state->Buffers.CODEBuf, &state->Buffers.CODEReadBuf, &state->Buffers.DATABuf,
                  &state->Buffers.DATAReadBuf})
    EXPECT_TRUE(std::all_of(b->begin(), b->end(), [](std::uint8_t x) { return x == 0xFF; }));
  EXPECT_EQ(back.Label_CODEsize.Caption(), "32 K");
}


// --- Controls --------------------------------------------------------------------------------

const Texts kBodI = {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3V"};
// Eight entries for a field of three bits, against four for the two bits of kBodI. The positions
// run against the bits: 111 is position 0 and 100 is position 3.
const Texts kBod0 = {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3V",
                     "Reserved",     "Reserved",          "Reserved",          "Reserved"};
// Differs from kBod0 only in the small v of 4.3v. The forms are compared by exact text, so the
// spelling has to stay.
const Texts kBodII = {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3v",
                      "Reserved",     "Reserved",          "Reserved",          "Reserved"};
const Texts kBodIII = {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.5V",
                       "Reserved",     "Reserved",          "Reserved",          "Reserved"};
// The position is the value of the boot size bits, with the largest block at 00. The three lists
// differ by a factor of two in size.
const Texts kBootI = {"Boot block 2048 Words", "Boot block 1024 Words", "Boot block 512 Words",
                      "Boot block 256 Words"};
const Texts kBootII = {"Boot block 4096 Words", "Boot block 2048 Words", "Boot block 1024 Words",
                       "Boot block 512 Words"};
const Texts kBootIII = {"Boot block 1024 Words", "Boot block 512 Words", "Boot block 256 Words",
                        "Boot block 128 Words"};
// The position equals the four clock bits, so 0xFF9962 with its low nibble 2 shows the internal RC
// oscillator.
const Texts kClockI = {"External Clock",
                       "Reserved",
                       "Cal. Internal RC Oscillator",
                       "Reserved",
                       "Reserved",
                       "Reserved",
                       "Ext. Lo-Freq. XTAL, Int.Cap",
                       "Ext. Lo-Freq. XTAL, Int.Cap",
                       "Ext. XTAL 0.4-0.9MHz, Fast startup",
                       "Ext. XTAL 0.4-0.9MHz, Slow startup",
                       "Ext. XTAL 0.9-3.0MHz, Fast startup",
                       "Ext. XTAL 0.9-3.0MHz, Slow startup",
                       "Ext. XTAL 3.0-8.0MHz, Fast startup",
                       "Ext. XTAL 3.0-8.0MHz, Slow startup",
                       "Ext. XTAL >8.0MHz, Fast startup",
                       "Ext. XTAL >8.0MHz, Slow startup"};
// Positions 3 to 7 name other sources than in kClockI. The low-frequency crystals are at 4 and 5
// here and at 6 and 7 there, which Startup() has to follow.
const Texts kClockII = {"External Clock",
                        "Reserved",
                        "Cal. Internal RC Oscillator",
                        "Internal 128kHz Oscillator",
                        "Lo-Freq. XTAL, Fast startup",
                        "Lo-Freq. XTAL, Slow startup",
                        "Full-swing XTAL, Fast startup",
                        "Full-swing XTAL, Slow startup",
                        "XTAL 0.4-0.9MHz, Fast startup",
                        "XTAL 0.4-0.9MHz, Slow startup",
                        "XTAL 0.9-3.0MHz, Fast startup",
                        "XTAL 0.9-3.0MHz, Slow startup",
                        "XTAL 3.0-8.0MHz, Fast startup",
                        "XTAL 3.0-8.0MHz, Slow startup",
                        "XTAL 8.0MHz-16.0MHz, Fast startup",
                        "XTAL 8.0MHz-16.0MHz, Slow startup"};

// The start-up texts of a clock source under variant A, B or C.
Texts Startup(char variant, int cksel) {
  // From 8 up, an even clock source is the fast and the following odd one the slow start-up of the
  // same crystal range.
  const bool even = cksel % 2 == 0;
  // Sources without start-up texts show four question marks. Source 1 has none in any variant,
  // while 3 to 5 lack them only in variant C.
  if (cksel == 1 || (variant == 'C' && cksel >= 3 && cksel <= 5)) return {"?", "?", "?", "?"};
  if (variant == 'A') {
    if (cksel == 0 || cksel == 2)
      return {"Startup: 6 CK + (14 CK)", "Startup: 6 CK + (14 CK+4.1ms)", "Startup: 6 CK + (14 CK+65ms)",
              "- reserved -"};
    // Like sources 0 and 2 except for the second text, which says 4ms instead of 4.1ms.
    if (cksel == 3)
      return {"Startup: 6 CK + (14 CK)", "Startup: 6 CK + (14 CK+4ms)", "Startup: 6 CK + (14 CK+65ms)",
              "- reserved -"};
    // The mix of "1K" and "1k" belongs to the expected captions and must not be evened out.
    if (cksel == 4)
      return {"Startup:  1K CK + (14 CK)", "Startup:  1K CK + (14 CK+4.1ms)", "Startup:  1k CK + (14 CK+65ms)",
              "- reserved -"};
    if (cksel == 5)
      return {"Startup: 32k CK + (14 CK)", "Startup: 32k CK + (14 CK+4.1ms)", "Startup: 32k CK + (14 CK+65ms)",
              "- reserved -"};
    // Reached by variant A for sources 6 and above, since 0 to 5 have returned by now. Unlike
    // variants B and C, it has no separate case for 6 and 7.
    if (even)
      return {"Startup: 258 CK + (14 CK+4.1ms)", "Startup: 258 CK + (14 CK+65ms)", "Startup:  1k CK + (14 CK)",
              "Startup:  1k CK + (14 CK+4.1ms)"};
    return {"Startup:  1k CK + (14 CK+65ms)", "Startup: 16k CK + (14 CK)", "Startup: 16k CK + (14 CK+4.1ms)",
            "Startup: 16k CK + (14 CK+65ms)"};
  }
  if (cksel == 0 || cksel == 2) return {"Startup: 6 CK", "Startup: 6 CK + 4.1ms", "Startup: 6 CK + 65ms", "- reserved -"};
  if (cksel == 3) return {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 64ms", "- reserved -"};
  // Depends on the clock list: kClockII goes with variant B, kClockI with C. So source 7 gives the
  // 32k CK texts under C, but under B it falls through to the last line.
  const int lowFreq = variant == 'B' ? 4 : 6;  // the fast low-frequency crystal
  if (cksel == lowFreq)
    return {"Startup: 1k CK", "Startup: 4.1ms + 1k CK", "Startup: 65ms + 1k CK", "- reserved -"};
  if (cksel == lowFreq + 1)
    return {"Startup: 32k CK", "Startup: 4.1ms + 32k CK", "Startup: 65ms + 32k CK", "- reserved -"};
  if (even) return {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup:  1k CK", "Startup:  1k CK + 4.1ms"};
  return {"Startup:  1k CK + 65ms", "Startup: 16k CK", "Startup: 16k CK + 4.1ms", "Startup: 16k CK + 65ms"};
}

// The leading blank is part of each caption. The LPM and (E)LPM wordings are kept apart because
// the H and K variants combine them differently.
const char* const kBlb0Lpm0 = " No restrictions for SPM or LPM accessing the Application section.";
const char* const kBlb0Elpm0 = " No restrictions for SPM or (E)LPM accessing the Application section.";
const char* const kBlb0Elpm3 =
    " (E)LPM executing from the Boot Loader section is not allowed to read from the Application section. If "
    "Interrupt Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the "
    "Application section.";
const char* const kBlb0Lpm3 =
    " LPM executing from the Boot Loader section is not allowed to read from the Application section. If Interrupt "
    "Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the Application "
    "section.";
const char* const kBlb1Elpm0 = " No restrictions for SPM or (E)LPM accessing the Boot Loader section.";
const char* const kBlb1Lpm0 = " No restrictions for SPM or LPM accessing the Boot Loader section.";
const char* const kBlb1Elpm2 =
    " SPM is not allowed to write to the Boot Loader section, and (E)LPM executing from the Application section is "
    "not allowed to read from the Boot Loader section. If Interrupt Vectors are placed in the Application section, "
    "interrupts are disabled while executing from the Boot Loader section.";
const char* const kBlb1Lpm2 =
    " SPM is not allowed to write to the Boot Loader section, and LPM executing from the Application section is not "
    "allowed to read from the Boot Loader section. If Interrupt Vectors are placed in the Application section, "
    "interrupts are disabled while executing from the Boot Loader section.";

// Goes through all rows in one test, with a new form and chip for each. The blocks depend on the
// control positions left by the ones before, so their order matters.
TEST_F(LargeForms, ControlsOfEveryForm) {
  for (const TLarge& l : kLarge) {
    SCOPED_TRACE(l.Device);
    TDeviceForm& f = Open(l.Device);
    // The default word as the controls show it, and back.
    EXPECT_EQ(f.FuseBitsFromUI(), 0xFF9962u);
    EXPECT_EQ(f.ComboBox("ComboBox_BOD")->Text(), "BOD Disabled");
    // The high byte 0x99 is 1001 1001: bits 2:1 are 00, which is boot size position 0. The low
    // byte 0x62 is 0110 0010: bits 5:4 are 10, which is start-up position 2.
    EXPECT_EQ(f.ComboBox("ComboBox_BOOTSZ")->ItemIndex(), 0);
    EXPECT_EQ(f.ComboBox("ComboBox_CKSEL")->Text(), "Cal. Internal RC Oscillator");
    EXPECT_EQ(f.ComboBox("ComboBox_SUT")->ItemIndex(), 2);
    EXPECT_EQ(f.ComboBox("ComboBox_SUT")->Items(), Startup(l.Startup, 2));
    // A box is checked when its bit is 0, that is programmed. JTAGEN is bit 6 of 0x99 and CKDIV8
    // is bit 7 of 0x62, both clear.
    for (const char* box : {"JTAGEN", "CKDIV8"}) EXPECT_TRUE(f.CheckBox(std::string("CheckBox_Fuse") + box)->Checked());
    for (const char* box : {"OCDEN", "WDTON", "EESAVE", "BOOTRST", "CKOUT"})
      EXPECT_FALSE(f.CheckBox(std::string("CheckBox_Fuse") + box)->Checked()) << box;
    TCheckBox* spi = f.CheckBox("CheckBox_FuseSPI");
    ASSERT_NE(spi, nullptr);
    // Shown but locked against the user, as serial programming cannot change the SPI enable fuse.
    EXPECT_TRUE(spi->Checked() && !spi->Enabled());
    EXPECT_EQ(spi->Caption(), "&SPI Enable");
    TCheckBox* rstdisbl = f.CheckBox("CheckBox_FuseRSTDISBL");
    EXPECT_EQ(rstdisbl != nullptr, l.Set == 1);
    if (rstdisbl) {
      EXPECT_FALSE(rstdisbl->Checked());
      EXPECT_EQ(rstdisbl->Hint(), "External Reset Disable");
    }
    // A box and two lists are changed first, so that setting the default word has something to
    // restore in each kind of control.
    f.CheckBox("CheckBox_FuseWDTON")->UserClick();
    f.ComboBox("ComboBox_BOOTSZ")->UserSelect(3);
    f.ComboBox("ComboBox_CKSEL")->UserSelect(9);
    f.FuseBitsToUI(0xFF9962);
    EXPECT_EQ(f.FuseBitsFromUI(), 0xFF9962u);

    // The lists of the control set.
    EXPECT_EQ(f.ComboBox("ComboBox_BOD")->Items(),
              l.Set == 0 ? kBod0 : l.Set == 1 ? kBodI : l.Set == 2 ? kBodII : kBodIII);
    EXPECT_EQ(f.ComboBox("ComboBox_BOOTSZ")->Items(), l.Set <= 1 ? kBootI : l.Set == 2 ? kBootII : kBootIII);
    Texts clock = l.Set == 2 ? kClockII : kClockI;
    // This form has its own wording at positions 6 and 7, with two blanks in the first text and
    // one in the second. Both are compared exactly.
    if (std::string(l.Device) == "ATmega645") {
      clock[6] = "Ext. Lo-Freq. XTAL, Int.Cap  Fast startup";
      clock[7] = "Ext. Lo-Freq. XTAL, Int.Cap Slow startup";
    }
    EXPECT_EQ(f.ComboBox("ComboBox_CKSEL")->Items(), clock);

    // Lock byte: all at "Mode 1", all at "Mode 3"; 01 leaves LB as it is.
    EXPECT_EQ(f.LockBitsFromUI(), 0xFFFFu);
    for (const char* list : {"ComboBox_LB", "ComboBox_BLB0", "ComboBox_BLB1"}) f.ComboBox(list)->UserSelect(2);
    // Position 2 is 00 in each of the three pairs, which clears bits 5:0 and leaves 1100 0000 in
    // the low byte.
    EXPECT_EQ(f.LockBitsFromUI(), 0xFFC0u);
    f.ComboBox("ComboBox_LB")->UserSelect(1);
    // 0x3D is 0011 1101. BLB1 and BLB0 are 11, hence position 0, while LB is 01, a value its list
    // does not offer, so the earlier position 1 remains.
    f.LockBitsToUI(0x3D);
    EXPECT_EQ(f.ComboBox("ComboBox_LB")->ItemIndex(), 1);
    EXPECT_EQ(f.ComboBox("ComboBox_BLB0")->ItemIndex(), 0);
    EXPECT_EQ(f.ComboBox("ComboBox_BLB1")->ItemIndex(), 0);
    EXPECT_EQ(f.Label_LockHint.Caption().substr(0, 48), " Further programming of the Flash and EEPROM is ");

    // Boot lock hints H1 … H3 and K1, K2.
    f.ComboBox("ComboBox_BLB0")->UserEnter();
    EXPECT_EQ(f.Label_LockHint.Caption(), l.Blb0Hint == '2' ? kBlb0Elpm0 : kBlb0Lpm0);
    f.ComboBox("ComboBox_BLB0")->UserSelect(3);
    // Variant 1 differs from 2 at position 0 and from 3 at position 3, so both checks together
    // tell the three apart.
    EXPECT_EQ(f.Label_LockHint.Caption(), l.Blb0Hint == '3' ? kBlb0Lpm3 : kBlb0Elpm3);
    f.ComboBox("ComboBox_BLB1")->UserEnter();
    EXPECT_EQ(f.Label_LockHint.Caption(), l.Blb1Hint == '1' ? kBlb1Elpm0 : kBlb1Lpm0);
    f.ComboBox("ComboBox_BLB1")->UserSelect(2);
    EXPECT_EQ(f.Label_LockHint.Caption(), l.Blb1Hint == '1' ? kBlb1Elpm2 : kBlb1Lpm2);

    // The start-up texts follow the clock source; the position stays.
    f.ComboBox("ComboBox_SUT")->UserSelect(1);
    // The order alternates between sources with and without texts, so each list must replace the
    // previous one. Position 1 has to survive the change each time, even into the four question
    // marks.
    for (int cksel : {5, 4, 0, 1, 3, 6, 7, 8, 13}) {
      f.ComboBox("ComboBox_CKSEL")->UserSelect(cksel);
      EXPECT_EQ(f.ComboBox("ComboBox_SUT")->Items(), Startup(l.Startup, cksel)) << cksel;
      EXPECT_EQ(f.ComboBox("ComboBox_SUT")->ItemIndex(), 1) << cksel;
    }
    f.ComboBox("ComboBox_CKSEL")->UserSelect(4);
    EXPECT_EQ(f.ComboBox("ComboBox_SUT")->Text(),
              l.Startup == 'A' ? "Startup:  1K CK + (14 CK+4.1ms)" : l.Startup == 'B' ? "Startup: 4.1ms + 1k CK" : "?");

    // The brown-out level: set I on bits 18:17 beside RSTDISBL at bit 16;
    // ATmega1284P and ATmega1284 on bits 18:16, as their hardware has it.
    f.FuseBitsToUI(0xFF9962);
    f.ComboBox("ComboBox_BOD")->UserSelect(3);
    if (l.Set == 0) {
      // Position 3 is 100 in bits 18:16, so the extended byte turns from 1111 1111 into 1111 1100.
      EXPECT_EQ(f.FuseBitsFromUI(), 0xFC9962u);
      EXPECT_TRUE(f.FuseBitsMatch(0x049962));  // bits 23:19 are not compared
      // 0xFD has 101 in bits 18:16 against 100 in the controls, a difference inside the compared
      // part.
      EXPECT_FALSE(f.FuseBitsMatch(0xFD9962));
      f.FuseBitsToUI(0xFE9962);
      EXPECT_EQ(f.ComboBox("ComboBox_BOD")->Text(), "BOD Enabled, 1.8V");
    }
    if (l.Set == 1) {
      // Position 3 is 00 in bits 18:17, and bit 16 stays 1 because RSTDISBL is not checked: 1111
      // 1001, or 0xF9.
      EXPECT_EQ(f.FuseBitsFromUI(), 0xF99962u);
      EXPECT_TRUE(f.FuseBitsMatch(0x019962));  // bits 23:19 are not compared
      EXPECT_FALSE(f.FuseBitsMatch(0x009962));  // RSTDISBL programmed
      // The same word that means 1.8V for set 0 here clears only bit 16. It checks RSTDISBL and
      // leaves the brown-out field at 11, position 0.
      f.FuseBitsToUI(0xFE9962);
      EXPECT_TRUE(f.CheckBox("CheckBox_FuseRSTDISBL")->Checked());
      EXPECT_EQ(f.ComboBox("ComboBox_BOD")->ItemIndex(), 0);
      EXPECT_EQ(f.FuseBitsFromUI(), 0xFE9962u);
    }
  }
}

TEST_F(LargeForms, BrownOutLevelsOfControlSetsIIAndIII) {
  TDeviceForm& m1280 = Open("ATmega1280");
  m1280.ComboBox("ComboBox_BOD")->UserSelect(3);
  EXPECT_EQ(m1280.ComboBox("ComboBox_BOD")->Text(), "BOD Enabled, 4.3v");
  EXPECT_EQ(m1280.FuseBitsFromUI(), 0xFC9962u);
  // Bits 18:16 of 0xF9 are 001. The positions count down from 111, so 7 - 1 gives position 6, one
  // of the reserved entries, which must still read back unchanged.
  m1280.FuseBitsToUI(0xF99962);
  EXPECT_EQ(m1280.ComboBox("ComboBox_BOD")->ItemIndex(), 6);
  EXPECT_EQ(m1280.ComboBox("ComboBox_BOD")->Text(), "Reserved");
  EXPECT_TRUE(m1280.FuseBitsMatch(0x019962));
  EXPECT_FALSE(m1280.FuseBitsMatch(0xF89962));

  // Opening the next device destroys the previous form, so m1280 must not be used after this line.
  TDeviceForm& m165p = Open("ATmega165P");
  m165p.ComboBox("ComboBox_BOD")->UserSelect(1);
  // Position 1 is 110 in bits 19:17, and bit 16 stays 1: 1111 1101, or 0xFD.
  EXPECT_EQ(m165p.FuseBitsFromUI(), 0xFD9962u);
  // Bit 16 and bits 23:20 are not compared.
  EXPECT_TRUE(m165p.FuseBitsMatch(0xFC9962));
  // 0x0D is 0000 1101: bits 19:17 are 110 as in 0xFD, and only the ignored upper four bits differ.
  EXPECT_TRUE(m165p.FuseBitsMatch(0x0D9962));
  EXPECT_FALSE(m165p.FuseBitsMatch(0xFF9962));
  m165p.FuseBitsToUI(0xF39962);  // bits 19:17 = 001
  EXPECT_EQ(m165p.ComboBox("ComboBox_BOD")->ItemIndex(), 6);
  EXPECT_EQ(m165p.FuseBitsFromUI(), 0xF39962u);
  // On the chip: a written level reads back as written.
  Chip().Fuses = {0x00, 0x00, 0x00};
  Options(false, false, false, true);
  ASSERT_TRUE(m165p.ProgramDevice());
  // The whole word has to match, including bit 16 and bits 23:20, which FuseBitsMatch leaves out.
  EXPECT_EQ(ChipFuses(), 0xF39962u);
}

TEST_F(LargeForms, StoredSettingsOfTheForms) {
  for (const TLarge& l : kLarge) {
    SCOPED_TRACE(l.Device);
    TDeviceForm& f = Open(l.Device);
    // Set before the start-up position, since changing the clock source exchanges the start-up
    // texts.
    f.ComboBox("ComboBox_CKSEL")->UserSelect(13);
    f.ComboBox("ComboBox_SUT")->UserSelect(0);
    // Closing the form is what stores its controls, so the file is read only after this.
    current->Close();
    current.reset();
    platform::TIniFile ini(SettingsFolder() + "MCU Settings.INI");
    const std::string section = std::string("Form_") + l.Device;
    const std::vector<std::string> keys = ini.ReadSection(section);
    auto has = [&](const std::string& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    EXPECT_EQ(has("CheckBox_FuseRSTDISBL_Checked"), l.Set == 1);
    // The SPI box cannot be changed by the user, so its state is not stored.
    EXPECT_FALSE(has("CheckBox_FuseSPI_Checked"));
    // A form whose stored clock source the IDE's order converts keeps its
    // own under a key of its own; the IDE's key is left to the IDE.
    const bool converted = !FindDeviceFormSpec(l.Device)->PositionSteps.empty();
    const std::string clock = converted ? "ComboBox_CKSEL_FormIndex" : "ComboBox_CKSEL_ItemIndex";
    const std::vector<std::string> keys2 = {
        "CheckBox_FuseBOOTRST_Checked", "CheckBox_FuseCKDIV8_Checked", "CheckBox_FuseCKOUT_Checked",
        "CheckBox_FuseEESAVE_Checked",  "CheckBox_FuseJTAGEN_Checked", "CheckBox_FuseOCDEN_Checked",
        "CheckBox_FuseWDTON_Checked",   "ComboBox_BLB0_ItemIndex",     "ComboBox_BLB1_ItemIndex",
        "ComboBox_BOD_ItemIndex",       "ComboBox_BOOTSZ_ItemIndex",   clock,
        "ComboBox_LB_ItemIndex",        "ComboBox_SUT_ItemIndex",      "Label_LockHint_Caption"};
    for (const std::string& key : keys2)
      EXPECT_TRUE(has(key)) << key;
    // The IDE's key must be absent when the form converts. Writing the form's own position there
    // would let a later reload convert it a second time.
    EXPECT_EQ(has("ComboBox_CKSEL_ItemIndex"), !converted);
    EXPECT_EQ(ini.ReadString(section, clock, ""), "13");
    // Restored when the form is shown again.
    TDeviceForm& again = Select(l.Device);
    EXPECT_EQ(again.ComboBox("ComboBox_CKSEL")->ItemIndex(), 13);
    EXPECT_EQ(again.ComboBox("ComboBox_SUT")->ItemIndex(), 0);
    // The start-up list must match the restored clock source, not the default one it was first
    // filled for.
    EXPECT_EQ(again.ComboBox("ComboBox_SUT")->Items(), Startup(l.Startup, 13));
  }
}

// --- Settings written by the IDE ----------------------------------------------------------

TEST_F(LargeForms, ClockSourceStoredByTheIdeIsTranslatedAtTheNextConnection) {
  for (const TLarge& l : kLarge) {
    for (const auto& [stored, expected] : {std::pair{3, l.Reload3}, std::pair{1, l.Reload1}}) {
      SCOPED_TRACE(std::string(l.Device) + " IDE position " + std::to_string(stored));
      TDeviceForm& f = Open(l.Device);
      // Saved before the translation, so that the check below can show that the list did not
      // change.
      const Texts sut = f.ComboBox("ComboBox_SUT")->Items();
      // The file is written directly, past the settings object, so the folder might not exist yet.
      std::filesystem::create_directories(SettingsFolder());
      WriteText(SettingsFolder() + "MCU Settings.INI",
                std::string("[Form_") + l.Device + "]\r\nComboBox_CKSEL_ItemIndex=" + std::to_string(stored) + "\r\n");
      // The settings object has to take in the file that was just written behind its back. The
      // flag then tells the next connection to use it.
      settings->Reload();
      state->ReloadStorageFlag = true;
      // Any operation that connects would do. The translation happens on connecting, not through
      // the erase itself.
      f.EraseDevice();
      state->ReloadStorageFlag = false;
      EXPECT_EQ(f.ComboBox("ComboBox_CKSEL")->ItemIndex(), expected);
      // The start-up texts are not rebuilt by the translation.
      EXPECT_EQ(f.ComboBox("ComboBox_SUT")->Items(), sut);
      // The next connection without the flag leaves the choice alone.
      f.EraseDevice();
      // A second translation would move the position again, for ATmega1284P from 2 or 7 to
      // something else.
      EXPECT_EQ(f.ComboBox("ComboBox_CKSEL")->ItemIndex(), expected);
      current.reset();  // not closed: the written file stays for the next case
    }
  }
  EXPECT_EQ(Open("ATmega640").ComboBox("ComboBox_CKSEL")->Items()[1], "Reserved");
}

// --- Faults ----------------------------------------------------------------------------------

TEST_F(LargeForms, FailedIdentityOrFirmwareCheckEnablesTheGroups) {
  TDeviceForm& f = Open("ATmega1284P");
  // Both sources of the identity are changed, so that neither can still pass for the expected
  // programmer.
  programmer->HardwareName = "Other prog";
  programmer->InfoIdentity = "Other prog";
  f.EraseDevice();
  EXPECT_EQ(MessageTexts(), Texts{"Device currently selected is not  [Brancote prog - AVR] !"});
  EXPECT_TRUE(f.GroupBox_LOCK.Enabled());
  EXPECT_TRUE(f.GroupBox_FUSE.Enabled());
  EXPECT_FALSE(link->IsOpen());

  programmer->HardwareName = programmer->InfoIdentity = kProgrammerId;
  programmer->Firmware = 0x0205080E;
  prompt.Messages.clear();
  bool aborted = false;
  f.VerifyDevice(0, aborted);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(MessageTexts(), Texts{"New firmware revision required."});
  EXPECT_TRUE(f.GroupBox_LOCK.Enabled());
  EXPECT_TRUE(f.GroupBox_FUSE.Enabled());
  EXPECT_FALSE(link->IsOpen());
}

TEST_F(LargeForms, ClockSourceTranslatedOutOfItsListRefusesTheFuseStep) {
  TDeviceForm& f = Open("ATmega1284P");
  std::filesystem::create_directories(SettingsFolder());
  // Position 14 is valid in the stored file and leaves the sixteen entries only through the
  // translation.
  WriteText(SettingsFolder() + "MCU Settings.INI", "[Form_ATmega1284P]\r\nComboBox_CKSEL_ItemIndex=14\r\n");
  settings->Reload();
  state->ReloadStorageFlag = true;
  // Differs from the default word, so the 0xFF9962 found below proves that the erase still ran
  // before the fuse step was refused.
  Chip().Fuses = {0xFF, 0xD9, 0xFD};
  Options(false, false, false, true);
  EXPECT_FALSE(f.ProgramDevice());
  // Lowered before the second run; otherwise that connection would translate the stored 14 again
  // and undo the user's choice.
  state->ReloadStorageFlag = false;
  // 14 + 4 lies beyond the sixteen clock sources: no selection.
  EXPECT_EQ(f.ComboBox("ComboBox_CKSEL")->ItemIndex(), -1);
  EXPECT_EQ(MessageTexts(), Texts{kFuseSelectionMissing});
  // No fuse byte of the controls went out: the chip has the erase's word.
  EXPECT_EQ(ChipFuses(), 0xFF9962u);
  // Counts batches that start with a low fuse byte. The only one allowed is the default word after
  // the erase.
  std::size_t fuseWrites = 0;
  for (const TRun& r : Runs())
    if (r.Instructions.size() >= 4 && r.Instructions[0] == 0xAC && r.Instructions[1] == 0xA0) ++fuseWrites;
  EXPECT_EQ(fuseWrites, 1u);
  EXPECT_EQ(f.Label_DevStatus.Caption(), "Idle");
  EXPECT_TRUE(f.GroupBox_FUSE.Enabled());
  // Once the user picks a clock source the fuses go in.
  f.ComboBox("ComboBox_CKSEL")->UserSelect(15);
  prompt.Messages.clear();
  EXPECT_TRUE(f.ProgramDevice());
  EXPECT_TRUE(prompt.Messages.empty());
  // Clock source 15 is 1111 in bits 3:0 of the low byte.
  EXPECT_EQ(Chip().Fuses[0] & 0x0F, 0x0F);
}

// --- Unattended job ----------------------------------------------------------------------------

TEST_F(LargeForms, UnattendedJobRefusesAnotherSignatureAndWritesNothing) {
  // The job needs a real program file to load. Without one it could end for another reason than
  // the signature.
  ASSERT_FALSE(GccProgram().Hex.empty());
  // Set up by hand instead of through Open, because the link has to be built with the job's prompt
  // and the model creates its forms itself.
  programmer = &bus.Attach(*FindProgrammerDevice("ATmega165P"));
  programmer->Chip.Signature = {0x1E, 0x94, 0x05};
  programmer->Chip.Flash.assign(programmer->Chip.Flash.size(), 0x00);
  TJobPrompt jobPrompt{prompt};
  link = std::make_unique<ProgrammerLink>(bus, clock, pump, jobPrompt);
  link->ProcessMessages();
  const std::string registry = (folder / "config" / "quorBasic" / "registry.ini").string();
  // A different device from the one in the arguments, so the job must follow the command line and
  // not the remembered choice.
  RememberDevice(registry, "ATmega1284P");
  TScriptedDialogs dialogs;
  TMainModel model(*link, clock, dialogs, SettingsFolder(), registry);
  model.FormCreate();
  model.FirstActivation();
  TJob job(model, jobPrompt, SettingsFolder());
  // A value the job is not expected to report, so the 1 checked below must have come through
  // OnEnded.
  int status = -1;
  job.OnEnded = [&](int s, bool) { status = s; };
  const std::vector<std::string> args = {"-PATmega165P", "-FC" + GccProgram().Hex, "-W", "-Q"};
  job.Parse(args, CommandLineText("Branwick", args));
  // Each Step does part of the work and returns false at the end. The limit of 50 keeps a stuck
  // job from hanging the test.
  for (int i = 0; i < 50 && job.Step(); ++i) {
  }
  EXPECT_EQ(status, 1);
  // The mismatch question must not reach the ordinary prompt, where an unattended run would wait
  // for an answer. It is looked for in the link's job log instead.
  EXPECT_TRUE(prompt.Messages.empty());
  const auto& log = link->JobLog;
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& e) {
    return e.find("\r\nWarning !\r\nDevice detected [ATmega165:ATmega169:ATmega169P:] is not ATmega165P\r\n"
                  "Continue anyway ?") != std::string::npos;
  }));
  EXPECT_TRUE(std::all_of(programmer->Chip.Flash.begin(), programmer->Chip.Flash.end(),
                          [](std::uint8_t b) { return b == 0x00; }));
  std::size_t erases = 0;
  // The comparison binds tighter than +=, so each batch adds 1 if it is the chip erase and 0
  // otherwise.
  for (const TRun& r : Runs()) erases += r.Instructions == Bytes{0xAC, 0x80, 0x00, 0x00};
  EXPECT_EQ(erases, 0u);
}

}  // namespace
}  // namespace test_forms_large
}  // namespace qb::programmer::test
