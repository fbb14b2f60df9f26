// The device forms of ATmega3290 to AT90S1200 on the emulated programmer.
// Their chips are made after the link's device table (avr-libc's memory
// sizes), and carry the older devices' instruction codings: one byte of
// lock and fuse bits on AT90S8535/2343/2323, the fuse and lock bits in the
// second byte on ATmega103 and the AT90S family, re-entry after an erase.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "platform/ini.h"
#include "programmer/core/forms/device_legacy.h"
#include "programmer/core/forms/editor_texts.h"
#include "programmer/core/app/job.h"
#include "tests/programmer_core/prog_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/programmer_core/run_batches.h"

namespace qb::programmer::test {
namespace test_forms_legacy {
namespace {

// Each name is used both as the key into the link's device table, which makes the chip, and as the
// name of the form, so an entry has to exist in both places.
const char* const kLegacyDevices[] = {
    "ATmega3290", "ATmega329",  "ATmega169P", "ATmega169",  "ATmega323",   "ATmega163",   "ATmega161",
    "ATmega103",  "AT90CAN128", "AT90CAN64",  "AT90CAN32",  "AT90USB1287", "AT90USB1286", "AT90USB647",
    "AT90USB646", "AT90PWM316", "AT90PWM216", "AT90PWM3B",  "AT90PWM3",    "AT90PWM2B",   "AT90PWM2",
    "AT90S8535",  "AT90S8515",  "AT90S4433",  "AT90S2343",  "AT90S2323",   "AT90S2313",   "AT90S1200"};

// Tests call Open first and then work through Form() and Chip(). Each Open replaces the form, the
// settings object and the state, while the link and its settings live on for the whole test. The
// helpers below read the emulated programmer's log, which grows until a test clears it, so a count
// covers everything since the last clearing.
class LegacyForms : public ProgFixture {
 protected:
  // A programmer with a chip of `chipDevice` (the form's device when empty)
  // as the link's device table makes it, and the form of `device`.
  TDeviceForm& Open(const std::string& device, const std::string& chipDevice = {}) {
    // The old form goes first, because the state and settings it was opened with are replaced
    // further down.
    if (current) current->Close();
    current.reset();
    // A separate chip name puts a form in front of a foreign device, which the signature test
    // needs.
    const DeviceInfo* info = FindProgrammerDevice(chipDevice.empty() ? device : chipDevice);
    EXPECT_NE(info, nullptr) << device;
    // The previous programmer leaves the bus before the next one is attached, so this fixture
    // never has two plugged in at once.
    if (programmer) bus.Unplug(*programmer);
    programmer = &bus.Attach(*info);
    // avr-libc knows no page size of ATmega103, which writes pages of 256 bytes.
    programmer->Chip.CheckPageSize = device != "ATmega103";
    // The link is made once and then kept, so values a test sets on it, such as TargetClockMHz or
    // LogMode, are still there after the next Open unless something resets them.
    if (!link) link = std::make_unique<ProgrammerLink>(bus, clock, pump, prompt);
    link->ProcessMessages();
    settings = std::make_unique<TMcuSettings>(SettingsFolder());
    state = std::make_unique<TProgrammerState>(*link, *settings);
    state->DeviceListText = device;
    EXPECT_TRUE(ActivateDeviceForm(*state, current, device)) << device;
    // Whatever opening the form may have shown is dropped, so a test sees just the messages of its
    // own operations.
    prompt.Messages.clear();
    return Form();
  }
  // Needs a successful Open before it: the pointer is neither checked for null nor for its type.
  TDeviceForm& Form() { return *static_cast<TDeviceForm*>(current.get()); }
  emu::EmulatedChip& Chip() { return programmer->Chip; }

  std::vector<TRunBatch> RunBatches() const {
    return RunBatchesOf(programmer->Log);
  }
  // The batches other than the programming enable and the signature read.
  std::vector<TRunBatch> StepBatches() const {
    std::vector<TRunBatch> found;
    for (const TRunBatch& b : RunBatches()) {
      // The second byte has to be looked at too, because AC also begins the erase (AC 80) and the
      // fuse and lock writes, which must stay in the result. The size test comes first so that a
      // short batch is not indexed past its end.
      if (b.Instructions.size() >= 2 && b.Instructions[0] == 0xAC && b.Instructions[1] == 0x53) continue;
      if (!b.Instructions.empty() && b.Instructions[0] == 0x30) continue;
      found.push_back(b);
    }
    return found;
  }
  // A record's first byte is its command code. Empty records are passed over before that byte is
  // read.
  std::vector<Bytes> RecordsOf(std::uint8_t code) const {
    std::vector<Bytes> found;
    for (const Bytes& r : programmer->Records())
      if (!r.empty() && r[0] == code) found.push_back(r);
    return found;
  }
  // Counts by the first byte alone, whatever the parameters. The tests below take codes 7 and 9 as
  // signs of writing CODE and DATA, and 8 and 10 as signs of reading them.
  std::size_t CountWith(std::uint8_t code) const {
    std::size_t n = 0;
    for (const Bytes& r : programmer->Records()) n += !r.empty() && r[0] == code;
    return n;
  }
  static Bytes Random(std::size_t n, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so the same length and seed give
    // the same bytes on each run. Tests take different seeds where two contents must differ.
    std::mt19937 generator(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(generator());
    return b;
  }
  // Sets the write and the verify selection of each memory together. Open makes a new state, so a
  // call before Open would have no effect on the form that follows.
  void Options(bool code, bool data, bool lock, bool fuse) {
    state->WriteCODE = state->VerifyCODE = code;
    state->WriteDATA = state->VerifyDATA = data;
    state->WriteLOCK = state->VerifyLOCK = lock;
    state->WriteFUSE = state->VerifyFUSE = fuse;
  }
  // Every status text the operation shows.
  std::vector<std::string> Statuses(const std::function<void()>& operation) {
    std::vector<std::string> texts;
    // The handler collects the caption at each change, so texts that are replaced again during the
    // operation are kept in their order.
    Form().Label_DevStatus.OnChanged = [&] { texts.push_back(Form().Label_DevStatus.Caption()); };
    operation();
    // The handler refers to the local list and must be gone before this function returns. An
    // ASSERT that fails inside the operation leaves only the lambda, so this line is still
    // reached.
    Form().Label_DevStatus.OnChanged = nullptr;
    return texts;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

// --- All 28 on the emulated programmer ---------------------------------------------

TEST_F(LegacyForms, EveryDeviceIsWrittenVerifiedErasedAndReadOnItsChip) {
  for (const char* device : kLegacyDevices) {
    SCOPED_TRACE(device);
    TDeviceForm& form = Open(device);
    const TDeviceFormSpec& row = form.Spec();
    // The test is about rows that carry the legacy part; a row without it stops the whole loop.
    ASSERT_NE(row.Legacy, nullptr);
    // The chip of avr-libc's header has the row's memories.
    ASSERT_EQ(Chip().Flash.size(), row.CodeSize);
    ASSERT_EQ(Chip().Eeprom.size(), row.DataSize);
    // No form sends the step command, whatever the firmware.
    programmer->Firmware = 0x02090000;
    // Two seeds, so that CODE and DATA hold different bytes and a mix-up of the two buffers shows.
    const Bytes code = Random(row.CodeSize, 1), data = Random(row.DataSize, 2);
    std::copy(code.begin(), code.end(), state->Buffers.CODEBuf.begin());
    std::copy(data.begin(), data.end(), state->Buffers.DATABuf.begin());
    // Lock "Mode 2": the chip must show it after the write.
    form.LockLists[0]->UserSelect(1);

    // Stops the test on failure, since the checks of the chip and the verification below mean
    // nothing without a finished write.
    ASSERT_TRUE(form.ProgramDevice());
    EXPECT_TRUE(Chip().Flash == code);
    EXPECT_TRUE(Chip().Eeprom == data);
    // The two codings keep the lock pair in different places. "Mode 2" clears the lower bit of the
    // pair in bits 1-0, giving 0xFE, but bit 2 of the pair in bits 2-1 of layout C, giving 0xFB.
    EXPECT_EQ(Chip().Lock, row.Editor->LockLayout == TLockLayout::C ? 0xFB : 0xFE);
    EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages[0].Text;
    // Bytes 7 and 8 of the record hold the page size with the low byte first. The 256-byte pages
    // of ATmega103 therefore arrive as 00 01: 0x00 | 0x01 << 8 = 256.
    for (const Bytes& r : RecordsOf(7)) ASSERT_EQ(r[7] | r[8] << 8, row.PageBytes());
    EXPECT_EQ(form.Label_DevType.Caption(), row.Name);

    // Starts at the unwanted value, so the check passes only if VerifyDevice itself sets it to
    // false.
    bool aborted = true;
    form.VerifyDevice(0, aborted);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(state->VerifyErrorsCODE, 0);
    EXPECT_EQ(state->VerifyErrorsDATA, 0);
    EXPECT_EQ(state->VerifyErrorsLOCK, 0);
    EXPECT_EQ(state->VerifyErrorsFUSE, 0);

    form.EraseDevice();
    EXPECT_TRUE(std::all_of(Chip().Flash.begin(), Chip().Flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(Chip().Lock, 0xFF);

    // The buffers still hold the contents of seeds 1 and 2. With new bytes in the chip, the
    // comparisons after the read can succeed only if the read really filled the buffers.
    Chip().Flash = Random(row.CodeSize, 3);
    Chip().Eeprom = Random(row.DataSize, 4);
    // The record counts at the end are meant for the read alone, so the records of the write,
    // verification and erase are dropped.
    programmer->Log.clear();
    form.ReadDevice();
    // The range is the chip's length, because the buffers can be longer than the memory of the
    // device.
    EXPECT_TRUE(std::equal(Chip().Flash.begin(), Chip().Flash.end(), state->Buffers.CODEBuf.begin()));
    EXPECT_TRUE(std::equal(Chip().Eeprom.begin(), Chip().Eeprom.end(), state->Buffers.DATABuf.begin()));
    // None of them has more than 128 KiB: no extended address.
    EXPECT_EQ(CountWith(0x0B), 0u);
    EXPECT_TRUE(programmer->StepValues.empty());
    EXPECT_EQ(CountWith(0x0C), 0u);
    EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
    EXPECT_FALSE(link->IsOpen());
    EXPECT_TRUE(prompt.Messages.empty());
  }
}

// --- Shell ----------------------------------------------------------------------------

TEST_F(LegacyForms, ShowNamesSizesAndWaitsAndTheSettingsSection) {
  struct Case {
    const char* Device;
    const char* Code;
    const char* Data;
    std::uint16_t CodeWait, DataWait;
  };
  for (const Case& c : {Case{"AT90S1200", "1 K", "64 Bytes", 4, 4}, Case{"ATmega103", "128 K", "4096 Bytes", 25, 5},
                        Case{"AT90USB646", "64 K", "2048 Bytes", 5, 9}, Case{"ATmega161", "16 K", "512 Bytes", 14, 4},
                        Case{"ATmega323", "32 K", "1024 Bytes", 15, 4}}) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    EXPECT_EQ(form.Label_CODEsize.Caption(), c.Code);
    EXPECT_EQ(form.Label_DATAsize.Caption(), c.Data);
    // The waits are already in the link after Open; no connection to the chip is needed for them.
    EXPECT_EQ(link->CodeWriteWait, c.CodeWait);
    EXPECT_EQ(link->DataWriteWait, c.DataWait);
  }
  // AT90USB646's EEPROM ends at 2048 bytes, like its twin's.
  TDeviceForm& usb = Open("AT90USB646");
  // The fill covers the whole buffer, so the two bytes on either side of the device's end tell the
  // result: 2047 is the last that must be erased, 2048 the first that must keep 0x11.
  std::fill(state->Buffers.DATABuf.begin(), state->Buffers.DATABuf.end(), 0x11);
  usb.BufferEraseDATA();
  EXPECT_EQ(state->Buffers.DATABuf[2047], 0xFF);
  EXPECT_EQ(state->Buffers.DATABuf[2048], 0x11);

  Open("AT90S1200");
  // The form is closed and destroyed before the file is opened, so that its settings are there to
  // be read.
  current->Close();
  current.reset();
  platform::TIniFile ini(SettingsFolder() + "MCU Settings.INI");
  // The complete list is compared, in order. No fuse keys appear, because this form has neither
  // fuse boxes nor fuse lists.
  EXPECT_EQ(ini.ReadSection("Form_AT90S1200"),
            (std::vector<std::string>{"FormVersion", "ComboBox_LB_ItemIndex", "Label_LockHint_Caption"}));

  // AT90CAN32 in its own section; the AT90PWM keys as their boxes are named.
  Open("AT90CAN32");
  // No explicit close is needed for this form: the next Open closes it, and the choice is looked
  // up in the file further down.
  Form().ComboBox("ComboBox_LB")->UserSelect(2);
  Open("AT90PWM3");
  Form().CheckBox("Checkbox_FusePSCRV")->SetChecked(true);
  current->Close();
  current.reset();
  platform::TIniFile after(SettingsFolder() + "MCU Settings.INI");
  EXPECT_EQ(after.ReadString("Form_AT90CAN32", "ComboBox_LB_ItemIndex", ""), "2");
  const auto pwm = after.ReadSection("Form_AT90PWM3");
  // Guards the iterator arithmetic below, which steps back three entries from the end.
  ASSERT_GE(pwm.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(pwm.end() - 3, pwm.end()),
            (std::vector<std::string>{"Label_LockHint_Caption", "Checkbox_FusePSCRV_Checked",
                                      "Checkbox_FusePSC0RB_Checked"}));
  EXPECT_EQ(after.ReadString("Form_AT90PWM3", "Checkbox_FusePSCRV_Checked", ""), "True");
  // Settings written by hand come back into the lower-case boxes.
  Open("AT90PWM3");
  EXPECT_TRUE(Form().CheckBox("Checkbox_FusePSCRV")->Checked());
}

// --- Connection -------------------------------------------------------------------------

TEST_F(LegacyForms, StoredPositionsOfTheUsbFormsGainSixFourTwoOrNothing) {
  const auto& steps = FindDeviceFormSpec("AT90USB1287")->PositionSteps;
  // Pairs of stored and converted position. Stored 1 and 2 both give 2, so the way back is not
  // unique, and a missing selection (-1) stays missing. Converting twice would go wrong: 4 becomes
  // 6, and 6 taken as a stored position becomes 8.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}, {4, 6}, {6, 8}, {7, 13}, {-1, -1}};
  for (const auto& [stored, converted] : cases) EXPECT_EQ(ConvertStoredPosition(steps, false, stored), converted);
  for (const char* lcd : {"ATmega3290", "ATmega169"})
    EXPECT_EQ(ConvertStoredPosition(FindDeviceFormSpec(lcd)->PositionSteps, false, 2), 6) << lcd;
  // The amount depends on the device: position 2 becomes 6 on the two LCD devices above, 3 here,
  // and stays 2 on ATmega161.
  EXPECT_EQ(ConvertStoredPosition(FindDeviceFormSpec("AT90PWM2")->PositionSteps, false, 2), 3);
  EXPECT_EQ(ConvertStoredPosition(FindDeviceFormSpec("ATmega161")->PositionSteps, false, 2), 2);
}

TEST_F(LegacyForms, ReloadedClockSourcesAreConvertedByTheConnection) {
  struct Case {
    const char* Device;
    // Stored is the position put into the settings file, After the one the list must show once a
    // connection has been made.
    int Stored, After;
  };
  for (const Case& c : {Case{"AT90USB1287", 0, 0}, Case{"AT90USB1287", 1, 2}, Case{"AT90USB1287", 2, 2},
                        Case{"AT90USB1287", 3, 3}, Case{"AT90USB1287", 4, 6}, Case{"AT90USB1287", 6, 8},
                        Case{"AT90USB1287", 7, 13}, Case{"AT90USB646", 5, 7}, Case{"ATmega329", 1, 2},
                        Case{"ATmega329", 3, 7}, Case{"AT90PWM316", 0, 0}, Case{"AT90PWM316", 9, 10},
                        Case{"AT90CAN64", 9, 9}, Case{"ATmega161", 5, 5}}) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.Stored));
    TDeviceForm& form = Open(c.Device);
    // Written behind the back of the open form, which takes it over only when the connection finds
    // ReloadStorageFlag set.
    settings->Ini().WriteInteger(std::string("Form_") + c.Device, "ComboBox_CKSEL_ItemIndex", c.Stored);
    state->ReloadStorageFlag = true;
    // The erase serves merely as an operation that connects; its effect on the chip does not
    // matter here.
    form.EraseDevice();
    EXPECT_EQ(form.ComboBox("ComboBox_CKSEL")->ItemIndex(), c.After);
    // A second connection under the flag gives the same position.
    form.EraseDevice();
    // Stored 4 of AT90USB1287 must still show as 6. If the converted position were converted
    // again, it would be 8 by now.
    EXPECT_EQ(form.ComboBox("ComboBox_CKSEL")->ItemIndex(), c.After);
  }
}

TEST_F(LegacyForms, SharedSignaturesAreAcceptedAndOthersQuestioned) {
  struct Case {
    const char* Form;
    const char* Chip;
    const char* Question;  // nullptr: accepted without one
  };
  for (const Case& c : {Case{"AT90PWM3", "AT90PWM2", nullptr}, Case{"ATmega169", "ATmega165", nullptr},
                        Case{"AT90USB646", "AT90USB647", nullptr},
                        Case{"ATmega3290", "ATmega329", "Device detected [ATmega329:] is not ATmega3290\r\nContinue anyway ?"}}) {
    SCOPED_TRACE(c.Form);
    // The form of one device meets the chip of another, which makes the connection compare the
    // signature it reads with the form's own.
    TDeviceForm& form = Open(c.Form, c.Chip);
    // The refusal is prepared for each case, though only the one with a question uses it up.
    prompt.Answers = {IDNO};
    form.ReadDevice();
    if (c.Question) {
      ASSERT_EQ(MessageTexts(), std::vector<std::string>{c.Question});
      EXPECT_EQ(form.Label_DevType.Caption(), "Unknown");
      // After the refusal no flash read may be sent, so the operation ends before it touches the
      // buffers.
      EXPECT_EQ(CountWith(8), 0u);
    } else {
      EXPECT_TRUE(prompt.Messages.empty());
      // With a shared signature the label shows the form's name, not that of the chip attached:
      // AT90PWM3 for an AT90PWM2 chip.
      EXPECT_EQ(form.Label_DevType.Caption(), c.Form);
      EXPECT_GT(CountWith(8), 0u);
    }
  }
}

TEST_F(LegacyForms, SpiTimingModeBytesAndMessageRoute) {
  struct Case {
    const char* Device;
    double MHz;
    std::uint8_t Timing;
  };
  // On AT90S1200 the timing byte shrinks as the target clock rises, from 0x0B at 1 MHz to 0x03 at
  // 2 MHz and 0x01 at 4 MHz, and stays there at 16 MHz. The other two rows check the values of two
  // newer devices at 1 MHz.
  for (const Case& c : {Case{"AT90S1200", 1.0, 0x0B}, Case{"AT90S1200", 2.0, 0x03}, Case{"AT90S1200", 4.0, 0x01},
                        Case{"AT90S1200", 16.0, 0x01}, Case{"ATmega169", 1.0, 91}, Case{"AT90CAN128", 1.0, 75}}) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.MHz));
    TDeviceForm& form = Open(c.Device);
    // Set before the erase, because the timing record goes out while its connection is made.
    link->TargetClockMHz = c.MHz;
    form.EraseDevice();
    EXPECT_EQ(CountRecords({5, c.Timing}), 1u);
    // The first count checks the value; this one, by the code alone, shows that the timing is sent
    // once and not again with another value.
    EXPECT_EQ(CountRecords({5}), 1u);
  }
  // Mode byte 05 of ATmega103 on newer firmware, 08 on older.
  TDeviceForm& m103 = Open("ATmega103");
  m103.EraseDevice();
  EXPECT_EQ(CountRecords({4, 0x05}), 1u);
  // The log still holds the mode byte of the first erase, and the next count is meant for the
  // older firmware alone.
  programmer->Log.clear();
  programmer->Firmware = 0x02070A00;
  m103.EraseDevice();
  EXPECT_EQ(CountRecords({4, 0x08}), 1u);

  // In log mode the AT90S forms still show boxes, the others write the log.
  for (const auto& [device, logged] : {std::pair{"AT90S2313", false}, std::pair{"AT90CAN64", true}}) {
    SCOPED_TRACE(device);
    TDeviceForm& form = Open(device);
    link->LogMode = true;
    // The link and its log are shared by both passes, so the log is emptied for the size check
    // below.
    link->JobLog.clear();
    // Provokes one message during the erase; the test is only about where it ends up, in a box or
    // in the log.
    programmer->BrownOut = 1;
    form.EraseDevice();
    EXPECT_EQ(prompt.Messages.size(), logged ? 0u : 1u);
    EXPECT_EQ(link->JobLog.size(), logged ? 1u : 0u);
    // The link outlives this form, so log mode has to be switched off by hand.
    link->LogMode = false;
  }
}

// --- Programming mode ----------------------------------------------------------------------

TEST_F(LegacyForms, SilentTargetGetsThirtyTwoTriesWithTheRowsResetCommand) {
  struct Case {
    const char* Device;
    // Reset is the command the row uses before each try, Other the command of the remaining rows,
    // which must not appear at all.
    Bytes Reset, Other;
  };
  for (const Case& c : {Case{"AT90S2313", {5, 0}, {6, 0}}, Case{"AT90S8535", {5, 0}, {6, 0}},
                        Case{"ATmega103", {6, 0}, {5, 0}}, Case{"AT90PWM3B", {6, 0}, {5, 0}}}) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    programmer->Firmware = 0x02090000;
    // With 0 the chip does not echo the programming enable at any try, so the connection has to
    // run through its full number of tries.
    Chip().EchoFromTry = 0;
    form.ReadDevice();
    // One enable and one reset command per try: both counts must be 32. A difference would mean a
    // try without its reset.
    EXPECT_EQ(CountBatches({0xAC, 0x53}), 32u);
    EXPECT_EQ(CountRecords(c.Reset), 32u);
    EXPECT_EQ(CountRecords(c.Other), 0u);
    // The firmware set above is a newer one, and still the step command must not be sent between
    // the tries.
    EXPECT_EQ(CountWith(0x0C), 0u);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Can not synchronize device with programmer."});
    EXPECT_FALSE(link->IsOpen());
  }
}

// --- Reading and verifying ------------------------------------------------------------------

TEST_F(LegacyForms, LockAndFuseReadsOfTheOlderCodings) {
  struct Case {
    const char* Device;
    std::vector<Bytes> Batches;  // the lock and fuse batches of a read
    const char* Status;          // "" : none
  };
  // Each inner list is one batch as it goes to the programmer. ATmega161 asks for lock and fuse
  // byte in a single batch, AT90S4433 in two, and AT90S8535 gets both out of one 58 instruction.
  // AT90S2313 reads neither and so has no batch.
  const Case cases[] = {
      {"ATmega161", {{0x58, 0, 0, 0x50, 0, 0}}, "Reading LOCK & FUSE bits"},
      {"ATmega103", {{0x58, 0, 0, 0x50, 0, 0}}, "Reading LOCK & FUSE bits"},
      {"AT90S4433", {{0x58, 0, 0}, {0x50, 0, 0}}, "Reading FUSE bits"},
      {"AT90S8535", {{0x58, 0, 0}}, "Reading LOCK & FUSE bits"},
      {"AT90S2343", {{0x58, 0, 0}}, "Reading LOCK & FUSE"},
      {"AT90S2313", {}, ""},
      {"ATmega323", {{0x58, 0, 0, 0x50, 0, 0, 0x58, 8, 0}}, "Reading LOCK & FUSE bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    const auto texts = Statuses([&] { form.ReadDevice(); });
    std::vector<Bytes> batches;
    // Flash and EEPROM are read by records of their own and not by run batches, so only the lock
    // and fuse reads are left here.
    for (const TRunBatch& b : StepBatches()) batches.push_back(b.Instructions);
    EXPECT_EQ(batches, c.Batches);
    if (*c.Status) {
      EXPECT_TRUE(Has(texts, c.Status));
    }
    if (std::string(c.Device) == "AT90S2343") {
      // Has compares whole texts, so the check above already asks for the shorter wording. This
      // one rules out that the usual longer text is shown as well.
      EXPECT_FALSE(Has(texts, "Reading LOCK & FUSE bits"));
    }
    if (std::string(c.Device) == "AT90S2313") {
      EXPECT_FALSE(Has(texts, "Reading LOCK bits"));
    }
  }
}

TEST_F(LegacyForms, FormsWithoutLockAndFuseReadsLeaveTheirControls) {
  TDeviceForm& form = Open("AT90S2313");
  // A selection other than the first item, so that a read which did decode the lock byte would
  // visibly move it.
  form.LockLists[0]->UserSelect(2);
  const std::string hint = form.Label_LockHint.Caption();
  // A chip without lock bits programmed; decoded, this value would select item 0 instead of the 2
  // chosen above.
  Chip().Lock = 0xFF;
  form.ReadDevice();
  EXPECT_EQ(form.LockLists[0]->ItemIndex(), 2);
  EXPECT_EQ(form.Label_LockHint.Caption(), hint);
  // Verify with every selection: only CODE and DATA are compared.
  Options(true, true, true, true);
  bool aborted = true;
  form.VerifyDevice(0, aborted);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(state->VerifyErrorsLOCK, 0);
  EXPECT_EQ(state->VerifyErrorsFUSE, 0);
  // The log was not cleared in between, so this covers both the read and the verification.
  EXPECT_TRUE(StepBatches().empty());
  EXPECT_GT(CountWith(8), 0u);
  EXPECT_GT(CountWith(10), 0u);
}

TEST_F(LegacyForms, CombinedByteServesBothComparisons) {
  TDeviceForm& form = Open("AT90S2343");
  // The chip's RCEN is programmed, the form's is not; its lock bits differ too.
  Chip().Fuses[0] = 0xDE;
  Chip().Lock = 0xF9;
  struct Case {
    bool Lock, Fuse;
    // Reads is the number of batches expected. With both selections on it is still 1, since one
    // byte serves both comparisons; with neither it is 0.
    std::size_t Reads;
    int LockErrors, FuseErrors;
  };
  for (const Case& c : {Case{false, true, 1, 0, 1}, Case{true, false, 1, 1, 0}, Case{true, true, 1, 1, 1},
                        Case{false, false, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.Lock) + std::to_string(c.Fuse));
    // The batch count has to be that of this combination of selections alone.
    programmer->Log.clear();
    Options(false, false, c.Lock, c.Fuse);
    bool aborted = true;
    form.VerifyDevice(0, aborted);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(StepBatches().size(), c.Reads);
    EXPECT_EQ(state->VerifyErrorsLOCK, c.LockErrors);
    EXPECT_EQ(state->VerifyErrorsFUSE, c.FuseErrors);
  }
  // The same chip read into the form: "Mode 3", RCEN and SPI checked.
  form.ReadDevice();
  // Lock 0xF9 has bits 2 and 1 clear, which is the third item of the list.
  EXPECT_EQ(form.LockLists[0]->ItemIndex(), 2);
  EXPECT_TRUE(form.CheckBox("CheckBox_FuseRCEN")->Checked());
  EXPECT_TRUE(form.CheckBox("CheckBox_FuseSPI")->Checked());
}

TEST(LegacyCodings, LockAndFuseValuesOfTheCombinedByte) {
  struct Case {
    std::uint8_t Chip;
    std::uint32_t Lock, Fuse;
  };
  // The lock pair sits in bits 7-6 of the chip's byte and changes places on its way to bits 2-1:
  // bit 7 becomes bit 1, bit 6 becomes bit 2. So 0x80 gives 0xFFFB and 0x40 gives 0xFFFD, with
  // ones in the remaining bits. The fuse value keeps bits 5 and 0 where they are, a mask of 0x21.
  for (const Case& c : {Case{0x00, 0xFFF9, 0x00}, Case{0xFF, 0xFFFF, 0x21}, Case{0x80, 0xFFFB, 0x00},
                        Case{0x40, 0xFFFD, 0x00}, Case{0xC0, 0xFFFF, 0x00}, Case{0x21, 0xFFF9, 0x21}}) {
    EXPECT_EQ(TLegacyForm::CombinedLock(c.Chip), c.Lock) << int(c.Chip);
    EXPECT_EQ(TLegacyForm::CombinedFuse(c.Chip), c.Fuse) << int(c.Chip);
  }
}

TEST_F(LegacyForms, EscapeDuringTheLockOrFuseVerificationAborts) {
  // 58 begins the lock read and 50 the fuse read, so the abort comes once in each of the two
  // steps.
  for (std::uint8_t opcode : {std::uint8_t{0x58}, std::uint8_t{0x50}}) {
    SCOPED_TRACE(int(opcode));
    TDeviceForm& form = Open("ATmega161");
    Chip().Flash[0] = 0x00;  // a CODE difference that the abort clears
    programmer->Faults.OnBatch = [&](const Bytes& block) {
      // Compares the first byte of the batch. For the second pass the verification must therefore
      // send the fuse read as a batch of its own, unlike ReadDevice, which puts both instructions
      // of ATmega161 into one.
      if (!block.empty() && block[0] == opcode) link->AbortFlag = true;
    };
    bool aborted = false;
    form.VerifyDevice(0, aborted);
    EXPECT_TRUE(aborted);
    // The sum includes the CODE count, which the changed flash byte would otherwise have raised
    // above zero.
    EXPECT_EQ(state->VerifyErrorsCODE + state->VerifyErrorsDATA + state->VerifyErrorsLOCK + state->VerifyErrorsFUSE,
              0);
    EXPECT_FALSE(link->IsOpen());
    // The callback refers to the loop's opcode and must not outlive this pass.
    programmer->Faults.OnBatch = nullptr;
  }
  // ATmega161 passes the fuse byte alone on.
  TDeviceForm& form = Open("ATmega161");
  Chip().Fuses = {0x8A, 0x00, 0x00};  // BOOTRST and SPI programmed, SUT 0, CKSEL 2
  form.ReadDevice();
  // The chip's second fuse byte is 00, yet the word has FF in its place: only 0x8A comes from the
  // chip, the bits above it are ones.
  EXPECT_EQ(form.FuseBitsFromUI(), 0xFF8Au);
  EXPECT_EQ(form.ComboBox("ComboBox_SUT")->ItemIndex(), 0);
}

// --- Programming and erasing ---------------------------------------------------------------

TEST_F(LegacyForms, EraseAndWriteInstructionsOfTheOlderDevices) {
  struct Case {
    const char* Device;
    std::vector<TRunBatch> Erase;   // the erase's batches after its AC 80 00 00 ...
    std::uint16_t EraseWait;        // ... and that one's wait
    std::vector<TRunBatch> Fuse;    // the fuse step
    TRunBatch Lock;                 // the lock step with "Mode 3"
    const char* FuseText;
  };
  // With the controls at their defaults, the fuse instruction after the erase and the fuse step
  // send the same bytes, and on several rows just the wait tells them apart: 44 against 16 on
  // AT90S8535. The AT90S and ATmega103 rows carry the value in the second byte: the low five bits
  // 1A of the AT90S4433 word, joined to A0, give BA.
  const Case cases[] = {
      {"ATmega103", {{{0xAC, 0xBF, 0, 0}, 50}}, 100, {{{0xAC, 0xBF, 0, 0}, 50}}, {{0xAC, 0xF9, 0, 0}, 50},
       "Prog. FUSE bits"},
      {"AT90S8535", {{{0xAC, 0xBF, 0, 0}, 44}}, 0, {{{0xAC, 0xBF, 0, 0}, 16}}, {{0xAC, 0xF9, 0, 0}, 16},
       "Prog. FUSE bits"},
      {"AT90S4433", {{{0xAC, 0xBA, 0, 0}, 44}}, 0, {{{0xAC, 0xBA, 0, 0}, 16}}, {{0xAC, 0xF9, 0, 0}, 16},
       "Prog. FUSE bits"},
      {"AT90S2323", {{{0xAC, 0xBF, 0, 0}, 44}}, 0, {{{0xAC, 0xBF, 0, 0}, 16}}, {{0xAC, 0xF9, 0, 0}, 16},
       "Prog. FUSE bits"},
      {"AT90S8515", {}, 0, {}, {{0xAC, 0xF9, 0, 0}, 16}, nullptr},
      {"AT90S2313", {}, 0, {}, {{0xAC, 0xF9, 0, 0}, 16}, nullptr},
      {"AT90S1200", {}, 0, {}, {{0xAC, 0xF9, 0, 0}, 16}, nullptr},
      {"ATmega161", {{{0xAC, 0xA0, 0, 0xDA}, 9}}, 0, {{{0xAC, 0xA0, 0, 0xDA}, 30}}, {{0xAC, 0xE0, 0, 0xFC}, 30},
       "Prog. FUSE bits"},
      {"ATmega323", {{{0xAC, 0xA0, 0, 0xF2, 0xAC, 0xA8, 0, 0x9F}, 4}}, 0,
       {{{0xAC, 0xA0, 0, 0xF2, 0xAC, 0xA8, 0, 0x9F}, 4}}, {{0xAC, 0xE0, 0, 0xFC}, 4}, "Prog. FUSE bits"},
      {"AT90PWM2", {{{0xAC, 0xA0, 0, 0x62, 0xAC, 0xA8, 0, 0xDF, 0xAC, 0xA4, 0, 0xF9}, 9}}, 0,
       {{{0xAC, 0xA0, 0, 0x62, 0xAC, 0xA8, 0, 0xDF, 0xAC, 0xA4, 0, 0xF9}, 9}}, {{0xAC, 0xE0, 0, 0xFC}, 9},
       "Programming FUSE bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    Options(false, false, true, true);
    // Item 2 is "Mode 3", which clears both bits of the lock pair: F9 where the pair is in bits
    // 2-1, FC where it is in bits 1-0.
    form.LockLists[0]->UserSelect(2);
    // The boot lock lists go to their first item, which leaves their bits at one; otherwise the
    // lock byte would not be FC.
    for (std::size_t i = 1; i < form.LockLists.size(); ++i) form.LockLists[i]->UserSelect(0);
    // The ASSERT ends only the lambda, so after a failed write the checks below still run and show
    // how far it got.
    const auto texts = Statuses([&] { ASSERT_TRUE(form.ProgramDevice()); });
    std::vector<TRunBatch> batches = StepBatches();
    ASSERT_GE(batches.size(), 1u);
    EXPECT_EQ(batches[0].Instructions, (Bytes{0xAC, 0x80, 0, 0}));
    EXPECT_EQ(batches[0].Wait, c.EraseWait);
    // Expected order after AC 80 00 00: what belongs to the erase, then the fuse step, and the
    // lock step last.
    std::vector<TRunBatch> expected = c.Erase;
    expected.insert(expected.end(), c.Fuse.begin(), c.Fuse.end());
    expected.push_back(c.Lock);
    // One more than expected, for the erase instruction in front. The check also keeps the index i
    // + 1 below within the list.
    ASSERT_EQ(batches.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(batches[i + 1].Instructions, expected[i].Instructions) << i;
      EXPECT_EQ(batches[i + 1].Wait, expected[i].Wait) << i;
    }
    if (c.FuseText) {
      EXPECT_TRUE(Has(texts, c.FuseText));
    } else {
      EXPECT_FALSE(Has(texts, "Prog. FUSE bits"));
    }
    EXPECT_EQ(texts.back(), "Idle");
  }
}

TEST_F(LegacyForms, ReentryEraseSendsOnlyItsTwoCommandsBeforeTheEnable) {
  for (const char* device : {"ATmega103", "AT90S1200", "AT90S4433"}) {
    SCOPED_TRACE(device);
    TDeviceForm& form = Open(device);
    form.EraseDevice();
    // The records from the erase's run command to the next batch header.
    std::vector<Bytes> between;
    bool erased = false;
    Bytes block;
    // A bulk transfer brings the instructions, and a later record with code 3 runs them, so the
    // last block is remembered until then. The order of the tests matters: the flag is set after
    // the push, which keeps the run record itself out, and the next batch header (code 2) ends the
    // loop before it is collected.
    for (const emu::EmuEvent& e : programmer->Log) {
      if (e.What == emu::EmuEvent::BulkOut) block = e.Bytes;
      if (e.What != emu::EmuEvent::Record) continue;
      if (erased && e.Bytes[0] == 2) break;
      if (erased) between.push_back(e.Bytes);
      if (e.Bytes[0] == 3 && block.size() >= 2 && block[0] == 0xAC && block[1] == 0x80) erased = true;
    }
    // Exactly these two records, in this order; anything else between the erase and the new
    // programming enable is an error.
    EXPECT_EQ(between, (std::vector<Bytes>{{0x0E, 0x32}, {0x06, 0x00}}));
    // One enable from the connection and one from the re-entry after the erase.
    EXPECT_EQ(CountBatches({0xAC, 0x53}), 2u);
  }
  // ATmega161 settles with 0E 1E, the others of the standard erase with 0E 14.
  Open("ATmega161").EraseDevice();
  EXPECT_EQ(CountRecords({0x0E, 0x1E}), 1u);
  EXPECT_EQ(CountRecords({0x0E, 0x14}), 1u);  // the connection's
}

TEST_F(LegacyForms, FuseInstructionsFollowTheControls) {
  struct Case {
    const char* Device;
    const char* Box;
    bool Checked;
    // The second byte of the fuse instruction. A checked box clears its bit: BF becomes BE for bit
    // 0 (FSTRT, RCEN) and B7 for bit 3 (EESAVE).
    std::uint8_t Second;
  };
  for (const Case& c : {Case{"AT90S8535", "CheckBox_FuseFSTRT", false, 0xBF},
                        Case{"AT90S8535", "CheckBox_FuseFSTRT", true, 0xBE},
                        Case{"AT90S2343", "CheckBox_FuseRCEN", true, 0xBE},
                        Case{"ATmega103", "CheckBox_FuseEESAVE", true, 0xB7}}) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.Checked));
    TDeviceForm& form = Open(c.Device);
    // With the lock step off, the fuse step is the last batch of the write, which the use of
    // back() below relies on.
    Options(false, false, false, true);
    form.CheckBox(c.Box)->SetChecked(c.Checked);
    ASSERT_TRUE(form.ProgramDevice());
    const auto batches = StepBatches();
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.back().Instructions, (Bytes{0xAC, c.Second, 0, 0}));
    // Reading the fuses back shows that the instruction and the decoding agree on the place of the
    // bit.
    bool aborted = true;
    form.VerifyDevice(0, aborted);
    EXPECT_EQ(state->VerifyErrorsFUSE, 0);
  }
}

TEST_F(LegacyForms, FuseStepIsRefusedWithoutSelectionsAndSkippedWithoutFuses) {
  TDeviceForm& can = Open("AT90CAN128");
  Options(false, false, true, true);
  // An index of -1 leaves the list without a selection, so no fuse value can be built from it and
  // the write is refused with a message.
  can.ComboBox("ComboBox_BOD")->SetItemIndex(-1);
  EXPECT_FALSE(can.ProgramDevice());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFuseSelectionMissing});
  TDeviceForm& m103 = Open("ATmega103");
  Options(false, false, true, true);
  m103.ComboBox("ComboBox_SUT")->SetItemIndex(-1);
  EXPECT_FALSE(m103.ProgramDevice());
  // Just one message is expected, although the first form already showed the same one, because
  // Open empties the list.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFuseSelectionMissing});
  // A failed lock batch fails the write.
  TDeviceForm& s1200 = Open("AT90S1200");
  // The fuse step is selected on a form that has no fuses. It must be passed over without a
  // refusal, or the lock step with its failure would not be reached.
  Options(false, false, true, true);
  programmer->Faults.OnBatch = [&](const Bytes& block) {
    // AC FF is the lock instruction with no lock bit programmed, the form's first item. Failing
    // the transfer from there on lets the erase before it succeed.
    if (block.size() >= 2 && block[0] == 0xAC && block[1] == 0xFF) programmer->Faults.FailStatuses = 5;
  };
  EXPECT_FALSE(s1200.ProgramDevice());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"USB Transfer error !"});
  EXPECT_EQ(s1200.Label_DevStatus.Caption(), "Idle");
}

TEST_F(LegacyForms, FailedReentryEndsTheWriteAndStillWritesThePreservedEepromBack) {
  TDeviceForm& form = Open("AT90S2313");
  // 128 bytes is the EEPROM size of AT90S2313, so the vector put into the chip keeps the right
  // length.
  const Bytes data = Random(128, 7);
  Chip().Eeprom = data;
  state->PreserveDATA = true;
  // The chip falls silent only when the erase arrives. The first connection and the saving of the
  // EEPROM thus succeed, and the re-entry after the erase is what fails.
  programmer->Faults.OnBatch = [&](const Bytes& block) {
    if (block.size() >= 2 && block[0] == 0xAC && block[1] == 0x80) Chip().EchoFromTry = 0;
  };
  EXPECT_FALSE(form.ProgramDevice());
  programmer->Faults.OnBatch = nullptr;
  EXPECT_EQ(CountWith(7), 0u);  // no CODE written
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
  // The default fuse instruction is skipped; the EEPROM write-back still runs.
  EXPECT_GT(CountWith(9), 0u);
}

// --- Lock editor ------------------------------------------------------------------------------

TEST_F(LegacyForms, LockHintsAndFocus) {
  // AT90CAN: the focus alone leaves the hint; a choice shows its text.
  TDeviceForm& can = Open("AT90CAN128");
  const std::string before = can.Label_LockHint.Caption();
  can.ComboBox("ComboBox_BLB0")->UserEnter();
  EXPECT_EQ(can.Label_LockHint.Caption(), before);
  // Unlike entering the list, a choice by the user updates the hint.
  can.ComboBox("ComboBox_BLB0")->UserSelect(1);
  EXPECT_EQ(can.Label_LockHint.Caption(), LockHintTexts("BLB0-3")[1]);

  TDeviceForm& usb = Open("AT90USB646");
  // Set by the program, not by the user, so that entering the list in the next step is what has to
  // bring up the text.
  usb.ComboBox("ComboBox_BLB0")->SetItemIndex(3);
  usb.ComboBox("ComboBox_BLB0")->UserEnter();
  EXPECT_EQ(usb.Label_LockHint.Caption(), LockHintTexts("BLB0-3")[3]);

  struct Case {
    const char* Device;
    const char* List;
    int Index;
    const char* Text;
  };
  // The same list and item can have different wording per device, so the texts are written out
  // here instead of being taken from LockHintTexts, as above.
  for (const Case& c : {Case{"ATmega161", "ComboBox_LB", 2,
                             " Further programming and verification of the Flash and EEPROM is disabled in parallel "
                             "and Serial Programming modes. The Fuse bits are locked in both Serial and Parallel "
                             "Programming modes."},
                        Case{"ATmega323", "ComboBox_BLB1", 3,
                             " LPM executing from the Application section is not allowed to read from the Boot "
                             "Loader section. If code executed from the Boot Section, the interrupts are disabled "
                             "when BLB12 is programmed."},
                        Case{"ATmega323", "ComboBox_LB", 0,
                             " No memory lock features enabled for Parallel and Serial Programming."},
                        Case{"ATmega161", "ComboBox_BLB0", 2,
                             " SPM is not allowed to write to the Application Code section and LPM executing from "
                             "Boot Loader section is not allowed to read from the Application Code section."},
                        Case{"ATmega163", "ComboBox_BLB0", 3,
                             " LPM executing from the Boot Loader section is not allowed to read from the "
                             "Application section."},
                        Case{"ATmega161", "ComboBox_BLB1", 1, " SPM is not allowed to write the Boot Loader section."},
                        Case{"AT90S1200", "ComboBox_LB", 1,
                             " Further programming of the FLASH and EEPROM is disabled."}}) {
    SCOPED_TRACE(std::string(c.Device) + " " + c.List);
    TDeviceForm& form = Open(c.Device);
    form.ComboBox(c.List)->UserSelect(c.Index);
    EXPECT_EQ(form.Label_LockHint.Caption(), c.Text);
  }
}

TEST_F(LegacyForms, LockValuesOfTheOlderForms) {
  // ATmega103 compares bits 2-1 only.
  TDeviceForm& m103 = Open("ATmega103");
  m103.ComboBox("ComboBox_LB")->UserSelect(0);
  // 0x06 has bits 2 and 1 set, as the first item asks. 0x04 lacks bit 1 and fails, while 0x1FF06
  // differs only in bits outside the pair and matches.
  EXPECT_TRUE(m103.LockBitsMatch(0x06));
  EXPECT_FALSE(m103.LockBitsMatch(0x04));
  EXPECT_TRUE(m103.LockBitsMatch(0x1FF06));
  m103.ComboBox("ComboBox_LB")->UserSelect(1);
  // Item 1 clears bit 2 alone. The chip value 0x02 has the same pair, bit 2 clear and bit 1 set,
  // and so matches.
  EXPECT_EQ(m103.LockBitsFromUI(), 0xFFFBu);
  EXPECT_TRUE(m103.LockBitsMatch(0x02));

  // AT90S8535: chip bytes as the read hands them on.
  struct Case {
    std::uint8_t ChipByte;
    // Before is the selection in place when the byte is decoded, After the one expected then.
    int Before, After;
  };
  TDeviceForm& s8535 = Open("AT90S8535");
  // 0x40 becomes 0xFFFD, with only bit 1 clear. No item has this pair, so the selection stays,
  // which is why it is tried from both 2 and 0. The other bytes select an item whatever was there
  // before.
  for (const Case& c : {Case{0x80, 0, 1}, Case{0x40, 2, 2}, Case{0x40, 0, 0}, Case{0xC0, 2, 0}, Case{0x00, 0, 2}}) {
    SCOPED_TRACE(int(c.ChipByte));
    s8535.ComboBox("ComboBox_LB")->SetItemIndex(c.Before);
    s8535.LockBitsToUI(TLegacyForm::CombinedLock(c.ChipByte));
    EXPECT_EQ(s8535.ComboBox("ComboBox_LB")->ItemIndex(), c.After);
  }
  // The forms without read-back: the layout's decoding and every value matches.
  for (const char* device : {"AT90S8515", "AT90S2313", "AT90S1200"}) {
    SCOPED_TRACE(device);
    TDeviceForm& form = Open(device);
    form.LockBitsToUI(0xF9);
    EXPECT_EQ(form.ComboBox("ComboBox_LB")->ItemIndex(), 2);
    form.LockBitsToUI(0xFB);
    EXPECT_EQ(form.ComboBox("ComboBox_LB")->ItemIndex(), 1);
    form.LockBitsToUI(0xFC);  // bit 2 alone: no item
    EXPECT_EQ(form.ComboBox("ComboBox_LB")->ItemIndex(), 1);
    // With nothing read back there is nothing to compare, so even a value that differs from the
    // selection counts as equal.
    EXPECT_TRUE(form.LockBitsMatch(0x00));
    EXPECT_TRUE(form.FuseBitsMatch(0x123456));
    // Without fuse controls the word is the constant 0xFF.
    EXPECT_EQ(form.FuseBitsFromUI(), 0xFFu);
    EXPECT_TRUE(form.FuseBoxes.empty() && form.FuseLists.empty());
  }
}

// --- Fuse layouts --------------------------------------------------------------------------------

TEST_F(LegacyForms, DefaultWordsLoadTheControls) {
  struct Case {
    const char* Device;
    // The names of the boxes that must be checked, without their prefix. The set is compared as a
    // whole, so a further checked box fails the test as well.
    std::set<std::string> Checked;
    std::vector<std::pair<const char*, const char*>> Lists;  // list, selected text
  };
  const Case cases[] = {
      {"ATmega3290",
       {"JTAGEN", "SPI", "CKDIV8"},
       {{"BOD", "BOD Disabled"}, {"BOOTSZ", "Boot block 2048 Words"}, {"CKSEL", "Cal. Internal RC Oscillator"}}},
      {"ATmega169",
       {"JTAGEN", "SPI", "CKDIV8"},
       {{"BOD", "BOD Disabled"}, {"BOOTSZ", "Boot block 1024 Words"}}},
      {"ATmega323",
       {"JTAGEN", "SPI"},
       {{"BOOTSZ", "Boot block 256 Words"}, {"BOD", "BOD Disabled"},
        {"CKSEL", "Int. RC Oscillator, slowly rising power"}}},
      {"ATmega163",
       {"SPI"},
       {{"BOD", "BOD Disabled"}, {"BOOTSZ", "Boot block 128 Words"},
        {"CKSEL", "Int. RC Oscillator, slowly rising power"}}},
      {"ATmega161", {"SPI"}, {{"CKSEL", "X-TAL Osc, Slowly Rising Power"}}},
      {"ATmega103", {}, {{"SUT", "Startup: 16.0 ms"}}},
      {"AT90CAN128",
       {"JTAGEN", "SPI", "CKDIV8"},
       {{"BOD", "BOD Disabled"}, {"BOOTSZ", "Boot block 4096 Words"}, {"CKSEL", "Cal. Internal RC Oscillator - 8MHz"}}},
      {"AT90USB1287",
       {"JTAGEN", "SPI", "CKDIV8"},
       {{"BOD", "BOD Enabled, 2.6v"}, {"BOOTSZ", "Boot block 4096 Words"},
        {"CKSEL", "Low Power Crystal Oscillator 8.0 - 16.0 MHz Fast startup"}}},
      {"AT90PWM3",
       {"SPIEN", "CKDIV8"},
       {{"BOOTSZ", "Boot block 1024 Words"}, {"BOD", "BOD Disabled"}, {"CKSEL", "Cal. Internal RC Oscillator"}}},
      {"AT90S8535", {"SPI"}, {}},
      {"AT90S2343", {"SPI"}, {}},
      {"AT90S4433",
       {"SPI"},
       {{"BOD", "BOD Disabled"}, {"CKSEL", "Crystal Oscillator - Startup 16k CK + 64ms"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    std::set<std::string> checked;
    for (const auto& box : form.FuseBoxes)
      if (box->Checked()) checked.insert(box->Name.substr(box->Name.find("Fuse") + 4));
    EXPECT_EQ(checked, c.Checked);
    for (const auto& [list, text] : c.Lists) EXPECT_EQ(form.ComboBox(std::string("ComboBox_") + list)->Text(), text);
    // The word built from the default word's controls gives it back where
    // the controls reach.
    const TEditorSpec& ed = form.Editor();
    // Only forms that compare under a mask are checked here, and only in the masked bits, since
    // the other bits of the default word need not come back from the controls.
    if (ed.FuseMatch == TFuseMatch::Mask) {
      EXPECT_EQ(form.FuseBitsFromUI() & ed.FuseMatchMask, form.Spec().DefaultFuse & ed.FuseMatchMask);
    }
    // A form must accept the word it builds itself. Forms with a forced comparison are exempt,
    // because their result need not depend on the two words being equal.
    EXPECT_TRUE(form.FuseBitsMatch(form.FuseBitsFromUI()) || ed.FuseMatch == TFuseMatch::Forced);
  }
  EXPECT_EQ(Open("ATmega161").ComboBox("ComboBox_SUT")->ItemIndex(), 1);
  EXPECT_EQ(Open("AT90USB646").ComboBox("ComboBox_SUT")->ItemIndex(), 1);
}

TEST_F(LegacyForms, FuseLayoutsOfTheOlderForms) {
  // AT90CAN128: E3-E0 decoded as a whole; the whole word compared.
  TDeviceForm& can = Open("AT90CAN128");
  TComboBox* bod = can.ComboBox("ComboBox_BOD");
  // The third byte decides: its low four bits are 5 here and select 2.7V. The values 4 and 0 that
  // follow both give "BOD Disabled".
  can.FuseBitsToUI(0xF59962);
  EXPECT_EQ(bod->Text(), "BOD Enabled, 2.7V");
  can.FuseBitsToUI(0xF49962);
  EXPECT_EQ(bod->Text(), "BOD Disabled");
  can.FuseBitsToUI(0xF09962);
  EXPECT_EQ(bod->Text(), "BOD Disabled");
  bod->UserSelect(4);
  EXPECT_EQ(bod->Text(), "BOD Enabled, 3.8V");
  const std::uint32_t word = can.FuseBitsFromUI();
  EXPECT_EQ(word >> 16, 0xF7u);
  EXPECT_TRUE(can.FuseBitsMatch(word));
  // Three words that each differ in one bit: bit 24, above the three fuse bytes, then bits 23 and
  // 16. Since the whole word is compared, each must be refused.
  for (std::uint32_t other : {word | 0x01000000u, word & ~0x800000u, word & ~0x010000u})
    EXPECT_FALSE(can.FuseBitsMatch(other)) << std::hex << other;

  // ATmega103: SPI decoded, never encoded; only L3 and L1-L0 compared.
  TDeviceForm& m103 = Open("ATmega103");
  // 0xDF has bit 5 clear, so the box is checked. The word built afterwards still has bit 5 set,
  // which the mask 0x60 shows as 0x20.
  m103.FuseBitsToUI(0xDF);
  EXPECT_TRUE(m103.CheckBox("CheckBox_FuseSPI")->Checked());
  EXPECT_EQ(m103.FuseBitsFromUI() & 0x60, 0x20u);
  EXPECT_TRUE(m103.FuseBitsMatch(0xDF));
  // 0x0B has bits 3, 1 and 0 set like 0xDF and differs elsewhere, so it matches. 0xDE loses bit 0
  // and 0xD7 loses bit 3, so both fail.
  EXPECT_TRUE(m103.FuseBitsMatch(0x0B));
  EXPECT_FALSE(m103.FuseBitsMatch(0xDE));
  EXPECT_FALSE(m103.FuseBitsMatch(0xD7));

  // ATmega323: the SPI bit (H5) is left out of the comparison.
  TDeviceForm& m323 = Open("ATmega323");
  // Flipping bit 13, which is H5, goes unnoticed; flipping bit 11 (H3) in the next check does not.
  EXPECT_TRUE(m323.FuseBitsMatch(m323.FuseBitsFromUI() ^ 0x2000));
  EXPECT_FALSE(m323.FuseBitsMatch(m323.FuseBitsFromUI() ^ 0x0800));

  // AT90S8535: L5 and L0 decide, whatever the other bits.
  TDeviceForm& s8535 = Open("AT90S8535");
  EXPECT_TRUE(s8535.FuseBitsMatch(0x01));   // SPI programmed, FSTRT not: the defaults
  EXPECT_FALSE(s8535.FuseBitsMatch(0x00));
  EXPECT_FALSE(s8535.FuseBitsMatch(0x21));
  EXPECT_TRUE(s8535.FuseBitsMatch(0xDF));

  // AT90S4433: L7 = 0 or L6 = 1 in the byte read still match.
  TDeviceForm& s4433 = Open("AT90S4433");
  // Here the low five bits count: 1A in both 0x1A and 0x5A, 1B in the one that fails. The form
  // itself builds 0x9A in the low byte.
  EXPECT_TRUE(s4433.FuseBitsMatch(0x1A));
  EXPECT_TRUE(s4433.FuseBitsMatch(0x5A));
  EXPECT_FALSE(s4433.FuseBitsMatch(0x1B));
  EXPECT_EQ(s4433.FuseBitsFromUI(), 0xFFFF9Au);

  // AT90PWM3: the PSC bits are built but not compared.
  TDeviceForm& pwm = Open("AT90PWM3");
  pwm.CheckBox("Checkbox_FusePSC2RB")->SetChecked(false);
  // The shift binds tighter than the mask, so this is bit 23 of the word. A fuse counts as
  // programmed at 0, hence 1 for the unchecked box.
  EXPECT_EQ(pwm.FuseBitsFromUI() >> 23 & 1, 1u);
  pwm.CheckBox("Checkbox_FusePSC2RB")->SetChecked(true);
  EXPECT_EQ(pwm.FuseBitsFromUI() >> 23 & 1, 0u);
  // Flips bits 23 to 20 together, and the comparison still succeeds.
  EXPECT_TRUE(pwm.FuseBitsMatch(pwm.FuseBitsFromUI() ^ 0xF00000));
  // The top byte 0x79 is 0111 1001: bit 23 is clear, which checks PSC2RB, and bit 22 is set, which
  // leaves PSC1RB unchecked.
  pwm.FuseBitsToUI(0x79DF62);
  EXPECT_TRUE(pwm.CheckBox("Checkbox_FusePSC2RB")->Checked());
  EXPECT_FALSE(pwm.CheckBox("Checkbox_FusePSC1RB")->Checked());

  // ATmega3290: "BOD Enabled, 2.7V" with RSTDISBL unchecked gives E2-E0 = 011.
  TDeviceForm& m3290 = Open("ATmega3290");
  m3290.ComboBox("ComboBox_BOD")->UserSelect(2);
  m3290.CheckBox("CheckBox_FuseRSTDISBL")->SetChecked(false);
  // The unchecked RSTDISBL gives a one in bit 0 and the BOD item gives 01 in bits 2-1, together
  // 011 = 3.
  EXPECT_EQ(m3290.FuseBitsFromUI() >> 16 & 7, 3u);
}

// --- Clock editor ----------------------------------------------------------------------------------

TEST_F(LegacyForms, StartupTextsFollowTheClockSource) {
  using Texts = std::vector<std::string>;
  // What the list shows for a clock source without start-up times: four entries, so that each SUT
  // value still has one to select.
  const Texts unknown(4, "?");
  struct Case {
    const char* Device;
    int Source;
    Texts Startup;
  };
  const Case cases[] = {
      {"ATmega169", 3, unknown},
      {"ATmega169P", 4, unknown},
      {"ATmega3290", 5, unknown},
      {"AT90USB1287", 6, unknown},
      {"AT90USB1287", 7, unknown},
      {"AT90USB1287", 4, {"Startup: 1k CK", "Startup: 4.1ms + 1k CK", "Startup: 65ms + 1k CK", "- reserved -"}},
      {"AT90USB1287", 5, {"Startup: 32k CK", "Startup: 4.1ms + 32k CK", "Startup: 65ms + 32k CK", "- reserved -"}},
      {"AT90PWM3", 5, {"Startup: 32k CK", "Startup: 4.1ms + 32k CK", "Startup: 65ms + 32k CK", "- reserved -"}},
      {"AT90PWM3", 3, {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 64ms", "- reserved -"}},
      {"ATmega161", 4, {"Startup: 16k CK + 10us", "Startup: 16k CK + 30us"}},
      {"ATmega161", 0, {"Startup: 6 CK + 5.8ms", "Startup: 6 CK + 4.2ms"}},
      {"AT90CAN128",
       6,
       {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup:  1k CK", "Startup:  1k CK + 4.1ms"}},
  };
  // ATmega161: the form's own start-up texts ("16K CK") are replaced at
  // creation by those of its default clock source.
  EXPECT_EQ(Open("ATmega161").ComboBox("ComboBox_SUT")->Items(),
            (Texts{"Startup: 6 CK + 92ms", "Startup: 6 CK + 67ms"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.Source));
    TDeviceForm& form = Open(c.Device);
    TComboBox* sut = form.ComboBox("ComboBox_SUT");
    // A position other than the first, to show below that exchanging the entries does not reset
    // the selection.
    sut->SetItemIndex(1);
    // Selecting as a user runs the list's handler, which is what exchanges the start-up texts.
    form.ComboBox("ComboBox_CKSEL")->UserSelect(c.Source);
    EXPECT_EQ(sut->Items(), c.Startup);
    EXPECT_EQ(sut->ItemIndex(), 1);
  }
  // A word with SUT 1 keeps the second entry.
  TDeviceForm& m161 = Open("ATmega161");
  m161.FuseBitsToUI(0xDC);  // SUT 1, CKSEL 4
  // The texts of source 4 have to be in the list and entry 1 selected, whichever of the two the
  // form sets first.
  EXPECT_EQ(m161.ComboBox("ComboBox_SUT")->ItemIndex(), 1);
  EXPECT_EQ(m161.ComboBox("ComboBox_SUT")->Text(), "Startup: 16k CK + 30us");

  // ATmega103: loading a word selects an entry, the texts stay.
  TDeviceForm& m103 = Open("ATmega103");
  const Texts fixed = {"Startup: 5CK", "Startup: 0.5ms", "Startup: 4.0 ms", "Startup: 16.0 ms"};
  for (std::uint32_t w : {0xB4u, 0xB5u, 0xB6u, 0xFFu}) {
    m103.FuseBitsToUI(w);
    // The low two bits are the position: B4, B5, B6 and FF give 0, 1, 2 and 3.
    EXPECT_EQ(m103.ComboBox("ComboBox_SUT")->ItemIndex(), static_cast<int>(w & 3));
    EXPECT_EQ(m103.ComboBox("ComboBox_SUT")->Items(), fixed);
  }
  // ComboBox gives a null pointer for a name the form does not have, so a missing control can be
  // asked for directly.
  EXPECT_EQ(m103.ComboBox("ComboBox_CKSEL"), nullptr);
  // The lists that carry the start-up time themselves have no handler.
  for (const char* device : {"ATmega163", "ATmega323", "AT90S4433"}) {
    TDeviceForm& form = Open(device);
    EXPECT_EQ(form.ComboBox("ComboBox_SUT"), nullptr) << device;
    EXPECT_FALSE(form.ComboBox("ComboBox_CKSEL")->OnClick) << device;
  }
}

// --- Jobs -----------------------------------------------------------------------------------------

class LegacyJob : public ProgFixture {
 protected:
  // Builds the main model and a job on top of it, as an unattended run uses them. The link is
  // given jobPrompt instead of the plain prompt, so messages pass through the job's own routing
  // first.
  void SetUp() override {
    ProgFixture::SetUp();
    programmer = &bus.Attach(*FindProgrammerDevice("AT90S2313"));
    link = std::make_unique<ProgrammerLink>(bus, clock, pump, jobPrompt);
    link->ProcessMessages();
    const std::string registry = (folder / "config" / "quorBasic" / "registry.ini").string();
    // The model starts out with another device remembered, so the job's -P option has to change
    // the form.
    RememberDevice(registry, "ATmega328P");
    model = std::make_unique<TMainModel>(*link, clock, dialogs, SettingsFolder(), registry);
    model->FormCreate();
    model->FirstActivation();
    job = std::make_unique<TJob>(*model, jobPrompt, SettingsFolder());
    // The exit status arrives through this callback; the second argument is not used here.
    job->OnEnded = [this](int s, bool) { status = s; };
  }
  // Returns the status the job ended with, or -1 if it did not end within 50 steps.
  int Run(const std::vector<std::string>& args) {
    status = -1;
    job->Parse(args, CommandLineText("Branwick", args));
    // The work happens in the condition. The limit turns a job that never ends into a failed check
    // instead of a hanging test.
    for (int i = 0; i < 50 && job->Step(); ++i) {
    }
    return status;
  }
  // A program for the device itself, built by gcc-avr.
  std::string Hex(const char* mcu) {
    const auto dir = folder / mcu;
    std::filesystem::create_directories(dir);
    const auto src = dir / "p.c", elf = dir / "p.elf", hex = dir / "p.hex";
    WriteText(src, "#include <avr/io.h>\nint main(void) {\n  DDRB = 0xFF;\n  for (;;) PORTB++;\n}\n");
    // Needs avr-gcc and avr-objcopy on the machine. A failure is only reported, because ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_EQ(qb::test::RunTool({"avr-gcc", std::string("-mmcu=") + mcu, "-Os", "-o", elf.string(), src.string()}).Code,
              0);
    // The EEPROM section is left out, so the file holds nothing but the contents for the flash.
    EXPECT_EQ(qb::test::RunTool({"avr-objcopy", "-O", "ihex", "-R", ".eeprom", elf.string(), hex.string()}).Code, 0);
    return hex.string();
  }

  // Declared before the model and the job and therefore destroyed after them. The link that refers
  // to it belongs to the base class and must not use the prompt while it is being destroyed.
  TJobPrompt jobPrompt{prompt};
  TScriptedDialogs dialogs;
  std::unique_ptr<TMainModel> model;
  std::unique_ptr<TJob> job;
  int status = -1;
};

// The job hands its lock value to the form of a device without lock
// read-back: the layout's decoding applies and the write goes on.
TEST_F(LegacyJob, LockValueOnTheFormsWithoutReadBack) {
  const std::string hex = Hex("at90s2313");
  auto lb = [&] {
    auto* form = dynamic_cast<TDeviceForm*>(model->CurrentDeviceForm());
    // -2 tells a missing device form apart from -1, a list without a selection.
    return form ? form->ComboBox("ComboBox_LB")->ItemIndex() : -2;
  };
  EXPECT_EQ(Run({"-PAT90S2313", "-LOCK:0XFC", "-FC" + hex, "-W", "-Q"}), 0);
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(model->State().DeviceListText, "AT90S2313");
  // Shows that the write went on after the lock value: the first flash byte is no longer in the
  // erased state.
  EXPECT_NE(programmer->Chip.Flash[0], 0xFF);
  // 0xFC holds bit 2 alone of the pair: no item stands for it, the
  // selection stays.
  EXPECT_EQ(lb(), 0);
  // Item 0 programs no lock bit, so it is the selection that reaches the chip, not the 0xFC of the
  // command line.
  EXPECT_EQ(programmer->Chip.Lock, 0xFF);

  EXPECT_EQ(Run({"-PAT90S2313", "-LOCK:0XF9", "-FC" + hex, "-W", "-Q"}), 0);
  EXPECT_EQ(lb(), 2);
  // 0xF9 has both bits of the pair clear, which is item 2, and the same value is written to the
  // chip.
  EXPECT_EQ(programmer->Chip.Lock, 0xF9);
  // Taking the model down ends its device form, whose settings are then looked up in the file.
  model.reset();
  platform::TIniFile saved(SettingsFolder() + "MCU Settings.INI");
  EXPECT_EQ(saved.ReadString("Form_AT90S2313", "ComboBox_LB_ItemIndex", ""), "2");
}

// Unattended, the AT90S forms' message boxes go to the job log.
TEST_F(LegacyJob, UnattendedMessagesOfTheAt90sFormsAreLogged) {
  // The same silent target as in the interactive test, which there led to a message box.
  programmer->Chip.EchoFromTry = 0;
  // Status 1 is the failed job; -1 would mean that it never came to an end.
  EXPECT_EQ(Run({"-PAT90S2313", "-E", "-Q"}), 1);
  EXPECT_TRUE(prompt.Messages.empty());
  bool logged = false;
  // Searches within each entry, because the log may put other text around the message.
  for (const std::string& e : link->JobLog) logged |= e.find("Can not synchronize device with programmer.") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace test_forms_legacy
}  // namespace qb::programmer::test
