// The device forms of the whole device table on the emulated programmer:
// each emulated chip has its row's memories, signature, page size and fuse
// bytes, and refuses a flash write with another page size. Checked in the
// chip, in the records the programmer received and in the
// serial-programming instructions it ran.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>

#include "platform/ini.h"
#include "tests/programmer_core/prog_fixture.h"
#include "tests/programmer_core/run_batches.h"

namespace qb::programmer::test {
namespace test_device_forms {
namespace {

// One serial-programming batch as the programmer ran it.
class DeviceForms : public ProgFixture {
 protected:
  // A programmer with a chip made after `chipDevice`'s row (the form's
  // device when empty), and the form of `device` on it.
  TDeviceForm& Open(const std::string& device, const std::string& chipDevice = {}) {
    // The earlier form is closed and destroyed first, because the settings and the state it was
    // made with are replaced further down. Closing also comes before the chip is changed, so the
    // old form never meets the new chip.
    if (current) current->Close();
    current.reset();
    AttachChip(chipDevice.empty() ? device : chipDevice);
    settings = std::make_unique<TMcuSettings>(SettingsFolder());
    state = std::make_unique<TProgrammerState>(*link, *settings);
    return Select(device);
  }
  // Changes the form but keeps the chip, the link, the settings and the state. A test can
  // therefore put marks in the buffers or the settings, change the device, and see what the new
  // form made of them. The reference from an earlier call is dead afterwards, since the old form
  // is destroyed here.
  TDeviceForm& Select(const std::string& device) {
    if (current) current->Close();
    current.reset();
    state->DeviceListText = device;
    EXPECT_TRUE(ActivateDeviceForm(*state, current, device)) << device;
    return Form();
  }
  // Valid once Open or Select has run. The pointer is kept as the base type, and the cast relies
  // on ActivateDeviceForm having put a TDeviceForm there.
  TDeviceForm& Form() { return *static_cast<TDeviceForm*>(current.get()); }
  emu::EmulatedChip& Chip() { return programmer->Chip; }

  // Turns a row of the form table into the chip description the emulator takes, so chip and form
  // agree on sizes and signature unless Open is given another chip device. The ASSERT leaves this
  // helper alone when the row is missing; the caller carries on.
  void AttachChip(const std::string& device) {
    const TDeviceFormSpec* row = FindDeviceFormSpec(device);
    ASSERT_NE(row, nullptr) << device;
    names_.push_back(row->Name);
    DeviceInfo info{};
    info.Name = names_.back().c_str();
    info.Signature = row->Signature;
    info.FlashBytes = row->CodeSize;
    info.EepromBytes = row->DataSize;
    info.PageBytes = row->PageBytes();
    info.FuseBytes = static_cast<std::uint32_t>(row->FuseBytes);
    // Blank bytes for any row, not the row's DefaultFuse. Tests that look for the default word
    // compare with the row, so they see what the form wrote and not what the description brought
    // along.
    info.FuseDefaults = {0xFF, 0xFF, 0xFF};
    info.LockDefault = 0xFF;
    infos_.push_back(info);
    // The old programmer is unplugged before the next is attached, so the bus holds one at a time.
    // Log, Faults and chip contents belong to the programmer, which is why a test that opens a
    // device in a loop begins each round with empty ones.
    if (programmer) bus.Unplug(*programmer);
    programmer = &bus.Attach(infos_.back());
    programmer->Chip.CheckPageSize = true;
    // The link is made once per test and outlives changes of the chip. Processing its messages
    // after the attach lets it notice the programmer that has just been plugged in.
    if (!link) link = std::make_unique<ProgrammerLink>(bus, clock, pump, prompt);
    link->ProcessMessages();
  }

  // The batches the programmer ran, each with the wait of its header.
  std::vector<TRunBatch> RunBatches() const {
    return RunBatchesOf(programmer->Log);
  }
  // The instructions of the batches that begin with `prefix`, in order.
  std::vector<TRunBatch> BatchesStartingWith(const Bytes& prefix) const {
    // Batches shorter than `prefix` are passed over before the compare, which would otherwise read
    // past their end.
    std::vector<TRunBatch> found;
    for (const TRunBatch& b : RunBatches())
      if (b.Instructions.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.Instructions.begin()))
        found.push_back(b);
    return found;
  }
  // Every 4-byte instruction with the opcode AC whose second byte is in
  // `seconds`, over all batches.
  std::vector<Bytes> Instructions4(std::initializer_list<std::uint8_t> seconds) const {
    // Two-byte batches such as AC 53 fail the length test, and read batches fail the test of the
    // first byte. What is left is cut into groups of four: AC A0 00 64 AC A8 00 DF with `seconds`
    // A0 and A8 gives two entries, in the order they ran.
    std::vector<Bytes> found;
    for (const TRunBatch& b : RunBatches()) {
      if (b.Instructions.size() % 4 != 0 || b.Instructions.empty() || b.Instructions[0] != 0xAC) continue;
      for (std::size_t i = 0; i + 4 <= b.Instructions.size(); i += 4)
        if (std::find(seconds.begin(), seconds.end(), b.Instructions[i + 1]) != seconds.end())
          found.emplace_back(b.Instructions.begin() + static_cast<std::ptrdiff_t>(i),
                             b.Instructions.begin() + static_cast<std::ptrdiff_t>(i + 4));
    }
    return found;
  }
  // Gives the records themselves where CountRecords gives their number, so that a test can look at
  // the fields behind the code byte.
  std::vector<Bytes> RecordsWith(std::uint8_t code) const {
    std::vector<Bytes> found;
    for (const Bytes& r : programmer->Records())
      if (!r.empty() && r[0] == code) found.push_back(r);
    return found;
  }
  // The standard fixes the output of mt19937 for a seed, so a failing test meets the same bytes
  // again. Different seeds keep flash, EEPROM and later contents apart; the cast keeps the low
  // byte of each number.
  static Bytes Random(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(generator());
    return b;
  }
  // Sets writing and verifying of a part together, in the order code, data, lock, fuse.
  // PreserveDATA is not touched, and a test that wants it sets it separately.
  void Options(bool code, bool data, bool lock, bool fuse) {
    state->WriteCODE = state->VerifyCODE = code;
    state->WriteDATA = state->VerifyDATA = data;
    state->WriteLOCK = state->VerifyLOCK = lock;
    state->WriteFUSE = state->VerifyFUSE = fuse;
  }

 private:
  // DeviceInfo::Name points into these strings. A deque leaves its elements in place when more are
  // appended, so the pointers stay good when a test opens several devices; a vector could move
  // them.
  std::deque<std::string> names_;
  std::deque<DeviceInfo> infos_;
};

// Supplies both the parameters of EveryDevice and the rows that StrategiesOfTheRows counts. A row
// that joins the table without Legacy is thus put through the whole cycle with no further entry
// here.
std::vector<std::string> TableDevices() {
  std::vector<std::string> names;
  for (const TDeviceFormSpec& s : DeviceFormSpecs())
    // The older devices with their own steps are checked in test_forms_legacy.cpp.
    if (s.Name != "ATmega328P" && !s.Legacy) names.push_back(s.Name);
  return names;
}

// --- Every device of the table ------------------------------------------------------

class EveryDevice : public DeviceForms, public ::testing::WithParamInterface<std::string> {};

// One cycle on one chip: write, verify, erase, read. The steps build on each other, as the
// verification needs the written contents and the buffers still hold them when the read begins.
TEST_P(EveryDevice, WriteVerifyEraseAndReadOnItsChip) {
  TDeviceForm& form = Open(GetParam());
  const TDeviceFormSpec& row = form.Spec();
  const Bytes code = Random(row.CodeSize, 1), data = Random(row.DataSize, 2);
  std::copy(code.begin(), code.end(), state->Buffers.CODEBuf.begin());
  std::copy(data.begin(), data.end(), state->Buffers.DATABuf.begin());
  // Zeroed fuses do not match the default word, so the verification below can count no fuse errors
  // only if the write has put the bytes there.
  Chip().Fuses = {0x00, 0x00, 0x00};
  // ATtiny828's default word leaves its clock source without a choice, and a
  // write refuses the fuse step until one is made.
  if (TComboBox* cksel = form.ComboBox("ComboBox_CKSEL"); cksel && cksel->ItemIndex() < 0) cksel->UserSelect(2);

  ASSERT_TRUE(form.ProgramDevice());
  EXPECT_TRUE(Chip().Flash == code);
  EXPECT_TRUE(Chip().Eeprom == data);
  EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages[0].Text;
  // Every flash block carried the row's page size.
  for (const Bytes& r : RecordsWith(7)) ASSERT_EQ(r[7] | r[8] << 8, row.PageBytes());
  EXPECT_EQ(form.Label_DevType.Caption(), row.Name);

  // Starts as the opposite of the expected result, so the check also fails when VerifyDevice
  // leaves the variable alone.
  bool aborted = true;
  form.VerifyDevice(0, aborted);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(state->VerifyErrorsCODE, 0);
  EXPECT_EQ(state->VerifyErrorsDATA, 0);
  EXPECT_EQ(state->VerifyErrorsLOCK, 0);
  EXPECT_EQ(state->VerifyErrorsFUSE, 0);

  // Zeroed again, so that the bytes found next come from the erase and not from the write before
  // it.
  Chip().Fuses = {0x00, 0x00, 0x00};
  form.EraseDevice();
  // The word holds the fuse bytes from the lowest up. For ATtiny2313, 0xFFDF64 gives 64 for byte
  // 0, DF for byte 1 and FF for byte 2. Rows with fewer fuse bytes stop earlier, and their upper
  // bytes are not compared.
  for (int i = 0; i < row.FuseBytes; ++i)
    EXPECT_EQ(Chip().Fuses[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(row.DefaultFuse >> (8 * i)))
        << "fuse byte " << i;
  EXPECT_TRUE(std::all_of(Chip().Flash.begin(), Chip().Flash.end(), [](std::uint8_t b) { return b == 0xFF; }));

  // New contents are put straight into the chip. The buffers still hold the bytes of seeds 1 and
  // 2, so they match only if ReadDevice fills them. Clearing the log limits the record counts
  // below to this read.
  Chip().Flash = Random(row.CodeSize, 3);
  Chip().Eeprom = Random(row.DataSize, 4);
  programmer->Log.clear();
  form.ReadDevice();
  EXPECT_TRUE(std::equal(Chip().Flash.begin(), Chip().Flash.end(), state->Buffers.CODEBuf.begin()));
  EXPECT_TRUE(std::equal(Chip().Eeprom.begin(), Chip().Eeprom.end(), state->Buffers.DATABuf.begin()));
  // Above 128 KiB the read gives the extended address once, at 0x20000.
  EXPECT_EQ(CountRecords({0x0B, 0x01}), row.CodeSize > 0x20000 ? 1u : 0u);
  EXPECT_EQ(CountRecords({0x0B}), row.CodeSize > 0x20000 ? 1u : 0u);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
  EXPECT_TRUE(prompt.Messages.empty());
}

// The device name becomes the test's name, so a single device can be picked with a filter.
// GoogleTest accepts letters, digits and underscores there and wants the names unique, which binds
// the names in the table too.
INSTANTIATE_TEST_SUITE_P(Table, EveryDevice, ::testing::ValuesIn(TableDevices()),
                         [](const auto& info) { return info.param; });

// Pins which rows use which strategy by gathering the names into sets. A changed row shows up as a
// name too many or too few, so a deliberate change of the table has to be carried over to the
// expected sets and counts.
TEST(DeviceTableRows, StrategiesOfTheRows) {
  EXPECT_EQ(TableDevices().size(), 66u);
  std::set<std::string> variantC, variantB, twoFuses, oneFuse, lockAdded, box, recreated;
  for (const std::string& name : TableDevices()) {
    // Dereferenced without a check, because the names come from the same table that is searched.
    const TDeviceFormSpec& s = *FindDeviceFormSpec(name);
    if (s.Enable == TEnableVariant::C) variantC.insert(name);
    if (s.Enable == TEnableVariant::B) variantB.insert(name);
    if (s.FuseBytes == 2) twoFuses.insert(name);
    if (s.FuseBytes == 1) oneFuse.insert(name);
    if (s.LockStepAdded) lockAdded.insert(name);
    if (s.Route == TMessageRoute::Box) box.insert(name);
    if (s.RecreatedAfterTheme) recreated.insert(name);
    // The small devices alone erase with re-entry and write the lock bits in
    // the second byte.
    EXPECT_EQ(s.Erase == TEraseForm::Reentry, s.FuseBytes == 1) << name;
    EXPECT_EQ(s.Lock == TLockStep::LockInSecondByte, s.FuseBytes == 1) << name;
    EXPECT_EQ(s.FuseWait(), s.FuseBytes == 1 ? 16 : 9) << name;
    // A device with stored settings keeps the lock hint, and the SUT item
    // list ahead of its selection.
    const auto& p = s.StoredProps;
    // ATmega128 keeps neither the start-up texts nor the lock hint.
    if (name == "ATmega128") continue;
    if (!p.empty()) {
      EXPECT_EQ(p.back(), "Label_LockHint.Caption") << name;
    }
    const auto items = std::find(p.begin(), p.end(), "ComboBox_SUT.Items");
    const auto index = std::find(p.begin(), p.end(), "ComboBox_SUT.ItemIndex");
    // Both properties are stored or neither is. A selection restored without its texts would point
    // into whatever list the form happens to show.
    EXPECT_EQ(items == p.end(), index == p.end()) << name;
    if (items != p.end()) {
      // Asks for the very next place, not just a later one: the texts must be in the list when the
      // selection is set.
      EXPECT_EQ(items + 1, index) << name;
    }
  }
  EXPECT_EQ(variantC, (std::set<std::string>{"ATtiny167", "ATtiny87", "ATtiny861", "ATtiny461", "ATtiny261"}));
  EXPECT_EQ(variantB, (std::set<std::string>{"ATtiny12", "ATtiny15"}));
  EXPECT_EQ(twoFuses, (std::set<std::string>{"ATtiny26", "ATtiny13", "ATmega8535", "ATmega8515", "ATmega32",
                                             "ATmega16", "ATmega8"}));
  EXPECT_EQ(oneFuse, (std::set<std::string>{"ATtiny12", "ATtiny15"}));
  EXPECT_EQ(lockAdded, (std::set<std::string>{"ATtiny828", "ATtiny441", "ATtiny841", "ATtiny167", "ATmega328PB",
                                              "ATmega324PB", "ATmega32U4", "ATmega168PB", "ATmega88PB",
                                              "ATmega48PB"}));
  EXPECT_EQ(box.size(), 20u);
  EXPECT_EQ(recreated.size(), 49u);
  for (const char* name : {"ATtiny441", "ATtiny841", "ATtiny167", "ATtiny87"})
    EXPECT_TRUE(FindDeviceFormSpec(name)->StoredProps.empty()) << name;
  EXPECT_EQ(FindDeviceFormSpec("ATmega324PB")->DefaultFuse, 0x079962u);
  // The settings a form keeps are the device table's, whoever lists them.
  for (const TDeviceFormSpec& s : DeviceFormSpecs()) {
    // An editor that lists no stored properties is passed over. The others are compared as sets,
    // so the order in the editor table does not matter; the row's own order is what the checks
    // above pin.
    if (s.Editor->StoredProperties.empty()) continue;
    EXPECT_EQ(std::set<std::string>(s.Editor->StoredProperties.begin(), s.Editor->StoredProperties.end()),
              std::set<std::string>(s.StoredProps.begin(), s.StoredProps.end()))
        << s.Name;
  }
  // Zero is a legal page size here, and the flash write records of this device carry it unchanged,
  // as PageSizesOfTheCodeWrite shows.
  EXPECT_EQ(FindDeviceFormSpec("ATtiny12")->PageBytes(), 0);
}

// --- Shell and buffers ------------------------------------------------------------

TEST_F(DeviceForms, ShowNamesTheDeviceSizesAndWaitsAndErasesTheBuffers) {
  struct Case {
    const char* Device;
    const char* Code;
    const char* Data;
    std::uint16_t CodeWait, DataWait;
  };
  const Case cases[] = {{"ATtiny2313", "2 K", "128 Bytes", 5, 4},
                        {"ATmega2560", "256 K", "4096 Bytes", 5, 9},
                        {"ATtiny13", "1 K", "64 Bytes", 5, 4},
                        {"ATtiny441", "4 K", "256 Bytes", 5, 4},
                        {"ATtiny12", "1 K", "64 Bytes", 4, 7}};
  // A first form to change away from. The chip stays an ATmega328P through the loop, which does no
  // harm because showing a form does not connect; that is also why the detected type reads
  // "Unknown" each time.
  Open("ATmega328P");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    // 11 is neither the erased value nor a default, so the FF found in the four buffers after
    // Select is the work of the new form.
    for (auto* b : {&state->Buffers.CODEBuf, &state->Buffers.CODEReadBuf, &state->Buffers.DATABuf,
                    &state->Buffers.DATAReadBuf})
      std::fill(b->begin(), b->end(), 0x11);
    TDeviceForm& form = Select(c.Device);
    EXPECT_EQ(state->StatusPanel[0], std::string(" Device: ") + c.Device);
    EXPECT_EQ(form.Label_CODEsize.Caption(), c.Code);
    EXPECT_EQ(form.Label_DATAsize.Caption(), c.Data);
    EXPECT_EQ(form.Caption(), std::string("PIC ") + c.Device);
    EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
    EXPECT_EQ(form.Label_DevType.Caption(), "Unknown");
    EXPECT_EQ(link->CodeWriteWait, c.CodeWait);
    EXPECT_EQ(link->DataWriteWait, c.DataWait);
    for (auto* b : {&state->Buffers.CODEBuf, &state->Buffers.CODEReadBuf, &state->Buffers.DATABuf,
                    &state->Buffers.DATAReadBuf})
      EXPECT_TRUE(std::all_of(b->begin(), b->end(), [](std::uint8_t x) { return x == 0xFF; }));
  }
}

// Looks at both sides of the border. ATtiny13 has 64 EEPROM bytes, so index 63 is the last one
// erased and index 64 keeps its mark.
TEST_F(DeviceForms, BufferFillsStopAtTheDeviceSizes) {
  TDeviceForm& form = Open("ATtiny13");
  std::fill(state->Buffers.DATABuf.begin(), state->Buffers.DATABuf.end(), 0x11);
  form.BufferEraseDATA();
  EXPECT_EQ(state->Buffers.DATABuf[63], 0xFF);
  EXPECT_EQ(state->Buffers.DATABuf[64], 0x11);
  // Changing the form sets the buffers to FF again, the mark at index 64 included. Anything else
  // found from byte 128 of the data or byte 2048 of the code onwards would have been written by
  // the random fill.
  TDeviceForm& tiny2313 = Select("ATtiny2313");
  tiny2313.BufferRandomDATA();
  tiny2313.BufferRandomCODE();
  EXPECT_TRUE(std::all_of(state->Buffers.DATABuf.begin() + 128, state->Buffers.DATABuf.end(),
                          [](std::uint8_t x) { return x == 0xFF; }));
  EXPECT_TRUE(std::all_of(state->Buffers.CODEBuf.begin() + 2048, state->Buffers.CODEBuf.end(),
                          [](std::uint8_t x) { return x == 0xFF; }));
  // Randomize All, then Erase All: the device's part is erased again.
  tiny2313.BufferEraseCODE();
  tiny2313.BufferEraseDATA();
  EXPECT_TRUE(std::all_of(state->Buffers.CODEBuf.begin(), state->Buffers.CODEBuf.begin() + 2048,
                          [](std::uint8_t x) { return x == 0xFF; }));
  EXPECT_TRUE(std::all_of(state->Buffers.DATABuf.begin(), state->Buffers.DATABuf.begin() + 128,
                          [](std::uint8_t x) { return x == 0xFF; }));
}

TEST_F(DeviceForms, FormWithoutStoredSettingsSavesOnlyItsVersion) {
  // This row has no stored properties. The form is closed and destroyed before the file is opened,
  // so the section holds what a finished form leaves behind.
  Open("ATtiny441");
  current->Close();
  current.reset();
  platform::TIniFile ini(SettingsFolder() + "MCU Settings.INI");
  EXPECT_EQ(ini.ReadSection("Form_ATtiny441"), std::vector<std::string>{"FormVersion"});
  EXPECT_EQ(ini.ReadString("Form_ATtiny441", "FormVersion", ""), "0");
}

TEST_F(DeviceForms, AnotherDeviceAndBackResetsBuffersAndRestoresSettings) {
  // A pointer and not a reference, because each Select destroys the form and hands back a new one.
  TDeviceForm* form = &Open("ATmega328P");
  form->CheckBox("CheckBox_FuseCKDIV8")->UserClick();
  // The state after the click is noted, not assumed, so the test does not depend on how the box
  // stood at the start.
  const bool changed = form->CheckBox("CheckBox_FuseCKDIV8")->Checked();
  form = &Select("ATtiny2313");
  std::fill_n(state->Buffers.CODEBuf.begin(), 16, 0x00);
  form = &Select("ATmega328P");
  EXPECT_EQ(state->Buffers.CODEBuf[0], 0xFF);
  EXPECT_EQ(form->CheckBox("CheckBox_FuseCKDIV8")->Checked(), changed);
}

// --- Connection -----------------------------------------------------------------------

TEST_F(DeviceForms, FirmwareDecidesBrownOutQueryAndModeByte) {
  TDeviceForm& form = Open("ATtiny2313");
  // The two revisions differ by one and pin the border: below it there is no brown-out query (1,
  // 4) and the mode byte is 08, from it on the query is sent and the byte is 04. The firmware
  // changes on an attached programmer, so the form has to ask at each connection and may not keep
  // an earlier answer.
  programmer->Firmware = 0x02070A00;
  form.EraseDevice();
  EXPECT_EQ(CountRecords({1, 4}), 0u);
  EXPECT_EQ(CountRecords({4, 0x08}), 1u);
  EXPECT_EQ(CountRecords({4, 0x04}), 0u);
  programmer->Log.clear();
  programmer->Firmware = 0x02070A01;
  form.EraseDevice();
  EXPECT_EQ(CountRecords({1, 4}), 1u);
  EXPECT_EQ(CountRecords({4, 0x04}), 1u);
  EXPECT_EQ(CountRecords({4, 0x08}), 0u);
  EXPECT_TRUE(prompt.Messages.empty());

  // Too old a firmware: the link's message, the programmer closed.
  programmer->Log.clear();
  // Another border pair: 0x0205080E is refused and 0x0205080F accepted. The refusal comes before
  // the programming enable instruction, so the chip is not touched.
  programmer->Firmware = 0x0205080E;
  form.EraseDevice();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"New firmware revision required."});
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(CountBatches({0xAC, 0x53}), 0u);
  prompt.Messages.clear();
  programmer->Firmware = 0x0205080F;
  form.EraseDevice();
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(DeviceForms, BrownOutWarnsAndConnectionGoesOnByTheRowsRoute) {
  struct Case {
    const char* Device;
    bool Logged;  // in log mode
  };
  for (const Case& c : {Case{"ATtiny2313", false}, Case{"ATmega328", true}, Case{"ATtiny12", false}}) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    // Log mode is on for the three devices, yet only ATmega328 writes to the log. The row's route
    // decides, and the other two show a box even in log mode.
    link->LogMode = true;
    link->JobLog.clear();
    prompt.Messages.clear();
    programmer->BrownOut = 1;
    form.EraseDevice();
    EXPECT_EQ(form.Label_DevType.Caption(), c.Device);
    // The erase instruction in the log proves that the operation went on after the warning.
    // Devices erased with re-entry send it twice, so ATtiny12 gives two.
    EXPECT_EQ(CountBatches({0xAC, 0x80, 0x00, 0x00}), form.Spec().Erase == TEraseForm::Reentry ? 2u : 1u);
    EXPECT_EQ(prompt.Messages.size(), c.Logged ? 0u : 1u);
    EXPECT_EQ(link->JobLog.size(), c.Logged ? 1u : 0u);
    const std::string text = c.Logged ? link->JobLog.at(0) : prompt.Messages.at(0).Text;
    EXPECT_NE(text.find("Brown-out Reset occurred during last operation!"), std::string::npos);
    link->LogMode = false;
    // Other replies say nothing.
    for (std::uint8_t reply : {0x00, 0x02, 0xFF}) {
      // The reply 1 alone means a brown-out. A test for "not zero" would wrongly warn on 02 and
      // FF.
      programmer->BrownOut = reply;
      prompt.Messages.clear();
      form.EraseDevice();
      EXPECT_TRUE(prompt.Messages.empty());
    }
  }
}

TEST_F(DeviceForms, ForeignOrUnknownChipBringsTheQuestion) {
  TDeviceForm& form = Open("ATtiny2313", "ATtiny4313");
  // The answer No ends the connection before a flash read record goes out, closes the programmer
  // and gives the lock and fuse groups back to the user.
  prompt.Answers = {IDNO};
  form.ReadDevice();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "Device detected [ATtiny4313:] is not ATtiny2313\r\nContinue anyway ?");
  EXPECT_EQ(prompt.Messages[0].Caption, "Warning !");
  EXPECT_EQ(form.Label_DevType.Caption(), "Unknown");
  EXPECT_EQ(CountRecords({8}), 0u);
  EXPECT_FALSE(link->IsOpen());
  EXPECT_TRUE(form.GroupBox_LOCK.Enabled());

  // A signature without a device to match it shows as "?" in the question. After Yes the work goes
  // on, but the type label stays "Unknown".
  Chip().Signature = {0x1E, 0x77, 0x77};
  prompt.Messages.clear();
  prompt.Answers = {IDYES};
  form.ReadDevice();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "Device detected [?] is not ATtiny2313\r\nContinue anyway ?");
  EXPECT_EQ(form.Label_DevType.Caption(), "Unknown");
  // The log was not cleared, but the count was zero after the refused read, so these records
  // belong to the second one.
  EXPECT_GT(CountRecords({8}), 0u);
}

TEST_F(DeviceForms, SpiTimingFollowsTheFactorAndTheClock) {
  struct Case {
    const char* Device;
    double MHz;
    std::uint8_t Timing;
  };
  // The same clock gives different values by device: at 1 MHz ATtiny2313 gets 7B, ATtiny26 gets
  // 0B, ATtiny85 gets 59 and ATmega644 gets 75. A slower clock gives a larger value, and 20 and 33
  // MHz both end at 01.
  for (const Case& c : {Case{"ATtiny2313", 8.0, 0x0B}, Case{"ATtiny2313", 1.0, 0x7B}, Case{"ATtiny2313", 20.0, 0x01},
                        Case{"ATtiny2313", 33.0, 0x01}, Case{"ATtiny26", 8.0, 0x01}, Case{"ATtiny26", 1.0, 0x0B},
                        Case{"ATtiny85", 1.0, 59}, Case{"ATmega644", 1.0, 75}}) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.MHz));
    TDeviceForm& form = Open(c.Device);
    // Set after the form is open, so the timing must be worked out when the form connects and not
    // when it is made.
    link->TargetClockMHz = c.MHz;
    form.EraseDevice();
    // Taken together the two counts say that one timing record was sent and that it held the
    // expected value.
    EXPECT_EQ(CountRecords({5, c.Timing}), 1u);
    EXPECT_EQ(CountRecords({5}), 1u);
  }
}

TEST(StoredPositions, StepsConvertTheIdePositions) {
  struct Case {
    const char* Device;
    bool Bootsz;
    std::vector<int> From, To;
  };
  // From[i] is the stored position and To[i] the converted one. The boot sizes of ATmega32U4 run
  // backwards, 3 minus the position, so 0 gives 3 and -1 gives 4. Different positions may meet, as
  // 1 and 2 of ATtiny441 both give 4, so a conversion cannot be undone from its result.
  const Case cases[] = {
      {"ATtiny441", false, {0, 2, 3, 5, 1, -1}, {0, 4, 6, 9, 4, -1}},
      {"ATtiny841", false, {0, 1, 2, 3, 4}, {0, 4, 4, 6, 8}},
      {"ATmega32U4", false, {1, 2, 3, 4, 6, 0}, {2, 7, 5, 4, 9, 0}},
      {"ATmega32U4", true, {0, 1, 2, 3, -1}, {3, 2, 1, 0, 4}},
      {"ATtiny167", false, {0, 1, 3, 4}, {0, 2, 7, 8}},
      {"ATmega328PB", false, {0, 1, 4, 5}, {0, 2, 7, 8}},
      {"ATtiny828", false, {0, 1, 2, 3}, {0, 2, 6, 7}},
      {"ATmega328", false, {0, 1, 5}, {0, 2, 6}},
      {"ATmega328", true, {0, 1}, {0, 1}},  // kept as stored
      {"ATtiny2313", false, {0, 3, 15}, {0, 3, 15}},
  };
  for (const Case& c : cases) {
    const TDeviceFormSpec* s = FindDeviceFormSpec(c.Device);
    ASSERT_NE(s, nullptr);
    for (std::size_t i = 0; i < c.From.size(); ++i)
      EXPECT_EQ(ConvertStoredPosition(s->PositionSteps, c.Bootsz, c.From[i]), c.To[i])
          << c.Device << (c.Bootsz ? " BOOTSZ " : " CKSEL ") << c.From[i];
  }
}

// The conversion on a form, with the editors of another device lent to
// the row (16 clock sources, four boot sizes and the start-up texts).
TEST_F(DeviceForms, ReloadedPositionsAreConvertedWithLentEditors) {
  struct Case {
    const char* Device;
    int Cksel, Bootsz;  // stored
    int CkselAfter, BootszAfter;
  };
  const TEditorSpec* lent = FindDeviceFormSpec("ATmega328P")->Editor;
  ASSERT_FALSE(lent->FuseLists.empty());
  for (const Case& c : {Case{"ATmega32U4", 1, 0, 2, 3}, Case{"ATmega32U4", 6, 2, 9, 1},
                        Case{"ATmega328PB", 4, 1, 7, 2}, Case{"ATtiny441", 1, 0, 4, 0},
                        Case{"ATtiny828", 15, 0, -1, 0}}) {
    SCOPED_TRACE(c.Device);
    // Makes the device's own form and with it the chip, settings and state. The form under test is
    // a second one, built below on a copy of the row, so the table keeps its own editor.
    Open(c.Device);
    TDeviceFormSpec row = *FindDeviceFormSpec(c.Device);
    row.Editor = lent;
    // `row` is declared before `form` and so is destroyed after it; keep that order, as the form
    // is built from the row.
    TDeviceForm form(row, *state);
    form.Show();
    platform::TIniFile& ini = settings->Ini();
    const std::string section = std::string("Form_") + c.Device;
    // Writes into the settings object in use, not through a separate file. In the key the dot of
    // the property name becomes an underscore: ComboBox_CKSEL.ItemIndex is stored as
    // ComboBox_CKSEL_ItemIndex.
    ini.WriteInteger(section, "ComboBox_CKSEL_ItemIndex", c.Cksel);
    ini.WriteInteger(section, "ComboBox_BOOTSZ_ItemIndex", c.Bootsz);
    TComboBox* cksel = form.ComboBox("ComboBox_CKSEL");
    TComboBox* bootsz = form.ComboBox("ComboBox_BOOTSZ");
    // Without a reload nothing is restored or converted.
    const int before = cksel->ItemIndex();
    // The erase serves here as a way to connect, since the restore under test happens on
    // connection.
    form.EraseDevice();
    EXPECT_EQ(cksel->ItemIndex(), before);
    state->ReloadStorageFlag = true;
    form.EraseDevice();
    // ATmega32U4 with 1 and 0 stored comes out as 2 and 3, and with 6 and 2 as 9 and 1. If the
    // stored numbers were used as they are, the form would show, and later write, another clock
    // source and boot size.
    EXPECT_EQ(cksel->ItemIndex(), c.CkselAfter);
    EXPECT_EQ(bootsz->ItemIndex(), c.BootszAfter);
    // The rows with the start-up refresh leave the start-up texts as the
    // clock-source handler makes them.
    if (std::string(c.Device) == "ATmega32U4") {
      // Running the handler once more must change nothing. That holds only if the texts already
      // belong to the converted source and not to the stored one.
      const std::vector<std::string> items = form.ComboBox("ComboBox_SUT")->Items();
      form.ComboBox_CKSELClick();
      EXPECT_EQ(form.ComboBox("ComboBox_SUT")->Items(), items);
    }
    if (c.CkselAfter < 0) {
      // No clock source chosen: the fuse step is refused until one is.
      prompt.Messages.clear();
      Options(false, false, false, true);
      // With the flag still set, the connection inside ProgramDevice would restore the positions
      // again.
      state->ReloadStorageFlag = false;
      EXPECT_FALSE(form.ProgramDevice());
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFuseSelectionMissing});
    }
    state->ReloadStorageFlag = false;
  }
}

// The conversion on the form itself needs the device's clock-source and
// boot-size lists, which come with its editor row.
TEST_F(DeviceForms, ReloadedPositionsAreConvertedOnTheForm) {
  struct Case {
    const char* Device;
    int Cksel, Bootsz;  // stored
    int CkselAfter, BootszAfter;  // kOwn: the form's own position stays
  };
  // Has to differ from any position and from -1, which already means that nothing is selected.
  constexpr int kOwn = -2;
  // ATtiny441 stores no control state: a key in its section is not read, and
  // its own clock source is not converted either.
  for (const Case& c : {Case{"ATmega32U4", 1, 0, 2, 3}, Case{"ATmega328PB", 3, 0, 4, 3},
                        Case{"ATtiny441", 3, -1, kOwn, -1}, Case{"ATtiny828", 2, -1, -1, -1}}) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    // GTEST_SKIP returns from the test body, so a missing list ends the whole test and not just
    // this round.
    if (!form.ComboBox("ComboBox_CKSEL"))
      GTEST_SKIP() << c.Device << " has no clock-source list yet: its editor row is missing";
    platform::TIniFile& ini = settings->Ini();
    const std::string section = std::string("Form_") + c.Device;
    ini.WriteInteger(section, "ComboBox_CKSEL_ItemIndex", c.Cksel);
    // A negative value marks a device for which no boot size is stored or checked.
    if (c.Bootsz >= 0) ini.WriteInteger(section, "ComboBox_BOOTSZ_ItemIndex", c.Bootsz);
    // Without a reload nothing is restored or converted.
    const int before = form.ComboBox("ComboBox_CKSEL")->ItemIndex();
    form.EraseDevice();
    EXPECT_EQ(form.ComboBox("ComboBox_CKSEL")->ItemIndex(), before);
    state->ReloadStorageFlag = true;
    form.EraseDevice();
    // For ATtiny828 the stored 2 converts to 6. Its own list has four entries, and a position
    // beyond the list selects nothing, hence -1. With the 16 lent entries of the test before, 6
    // would have been a valid choice.
    EXPECT_EQ(form.ComboBox("ComboBox_CKSEL")->ItemIndex(), c.CkselAfter == kOwn ? before : c.CkselAfter);
    // A second connection under the flag gives the same positions.
    form.EraseDevice();
    // The conversion must start from the stored number each time. ATmega32U4 stores 1 and shows 2;
    // converting the shown 2 once more would give 7.
    EXPECT_EQ(form.ComboBox("ComboBox_CKSEL")->ItemIndex(), c.CkselAfter == kOwn ? before : c.CkselAfter);
    if (c.Bootsz >= 0) {
      EXPECT_EQ(form.ComboBox("ComboBox_BOOTSZ")->ItemIndex(), c.BootszAfter);
    }
    if (c.CkselAfter == -1) {
      // No clock source chosen: the fuse step is refused.
      prompt.Messages.clear();
      Options(false, false, false, true);
      EXPECT_FALSE(form.ProgramDevice());
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFuseSelectionMissing});
    }
  }
}

// --- Programming mode -----------------------------------------------------------------

TEST_F(DeviceForms, EnableTriesAndResetsBetweenThem) {
  struct Case {
    const char* Device;
    int EchoFromTry;  // 0: never
    std::size_t Enables, Resets;
    Bytes Reset;
  };
  // Success on try n takes n enables and n - 1 resets: 5 and 4 for an echo from try 5. Without an
  // echo there are 32 of each, so the last failed try is followed by a reset as well.
  for (const Case& c : {Case{"ATtiny2313", 1, 1, 0, {6, 0}}, Case{"ATtiny2313", 5, 5, 4, {6, 0}},
                        Case{"ATtiny2313", 0, 32, 32, {6, 0}}, Case{"ATtiny12", 0, 32, 32, {5, 0}},
                        Case{"ATtiny15", 3, 3, 2, {5, 0}}}) {
    SCOPED_TRACE(std::string(c.Device) + " echo " + std::to_string(c.EchoFromTry));
    TDeviceForm& form = Open(c.Device);
    Chip().EchoFromTry = c.EchoFromTry;
    prompt.Messages.clear();
    form.ReadDevice();
    EXPECT_EQ(CountBatches({0xAC, 0x53}), c.Enables);
    EXPECT_EQ(CountRecords(c.Reset), c.Resets);
    // The reset record is 06 00 for some devices and 05 00 for others. The other kind must not
    // appear, since a mixed sequence would still satisfy the count above.
    EXPECT_EQ(CountRecords({c.Reset[0] == 6 ? std::uint8_t{5} : std::uint8_t{6}, 0}), 0u);
    EXPECT_TRUE(programmer->StepValues.empty());
    if (c.EchoFromTry == 0) {
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Can not synchronize device with programmer."});
      EXPECT_EQ(CountRecords({8}), 0u);
    } else {
      EXPECT_TRUE(prompt.Messages.empty());
    }
    EXPECT_FALSE(link->IsOpen());
    EXPECT_TRUE(form.GroupBox_FUSE.Enabled());
  }
}

TEST_F(DeviceForms, SteppingDevicesSendRisingStepsOnNewerFirmware) {
  struct Case {
    std::uint32_t Firmware;
    int EchoFromTry;
    std::vector<std::uint16_t> Steps;
  };
  // The full series runs from 128 to 512 in steps of 16, which makes 25 values.
  std::vector<std::uint16_t> all;
  for (std::uint16_t v = 128; v <= 496; v = static_cast<std::uint16_t>(v + 16)) all.push_back(v);
  all.push_back(512);
  // Steps begin late: an echo on try 9 leaves none, try 10 has seen 128 and 144, and try 12 four
  // values up to 176. The firmware 0x02080B09 is one below the border and sends none, although the
  // echo comes as late as in the first case.
  for (const Case& c : {Case{0x02080B0A, 12, {128, 144, 160, 176}}, Case{0x02080B0A, 0, all},
                        Case{0x02080B0A, 9, {}}, Case{0x02080B09, 12, {}}, Case{0x02080B0A, 10, {128, 144}}}) {
    SCOPED_TRACE(std::to_string(c.Firmware) + " echo " + std::to_string(c.EchoFromTry));
    TDeviceForm& form = Open("ATtiny861");
    programmer->Firmware = c.Firmware;
    Chip().EchoFromTry = c.EchoFromTry;
    form.EraseDevice();
    EXPECT_EQ(programmer->StepValues, c.Steps);
    if (c.EchoFromTry == 0) {
      // The value travels low byte first: 00 02 is 0x0200, the closing 512, and it is sent once.
      EXPECT_EQ(CountRecords({0x0C, 0x00, 0x02}), 1u);
    }
  }
  // The same chip on a device without steps: none.
  TDeviceForm& form = Open("ATtiny2313");
  programmer->Firmware = 0x02080B0A;
  Chip().EchoFromTry = 12;
  form.EraseDevice();
  EXPECT_TRUE(programmer->StepValues.empty());
}

TEST_F(DeviceForms, CheckAbortLeavesAndRecoverSendsNothing) {
  TDeviceForm& form = Open("ATtiny85");
  ASSERT_TRUE(form.ConnectDevice());
  // A caption set by hand shows later whether the call under test changed it: CheckAbort goes back
  // to "Idle", while RecoverFromError leaves the text standing.
  form.Label_DevStatus.SetCaption("Reading CODE");
  EXPECT_FALSE(form.CheckAbort());
  EXPECT_TRUE(link->IsOpen());
  link->AbortFlag = true;
  // Counted beforehand, as records of this kind may already be in the log from connecting. What
  // matters is that the abort adds exactly one.
  const std::size_t leaves = CountRecords({1, 2});
  EXPECT_TRUE(form.CheckAbort());
  EXPECT_EQ(CountRecords({1, 2}), leaves + 1);
  EXPECT_FALSE(link->AbortFlag);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
  EXPECT_TRUE(form.GroupBox_LOCK.Enabled());

  ASSERT_TRUE(form.ConnectDevice());
  EXPECT_FALSE(form.GroupBox_LOCK.Enabled());
  form.Label_DevStatus.SetCaption("Programming CODE");
  link->AbortFlag = true;
  const std::size_t records = programmer->Records().size();
  // The counterpart of CheckAbort for a link that has failed: it closes the programmer and enables
  // the groups without sending a record, and it leaves the abort flag set for whoever called it.
  form.RecoverFromError();
  EXPECT_EQ(programmer->Records().size(), records);
  EXPECT_FALSE(link->IsOpen());
  EXPECT_TRUE(form.GroupBox_LOCK.Enabled());
  EXPECT_TRUE(form.GroupBox_FUSE.Enabled());
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Programming CODE");
  EXPECT_TRUE(link->AbortFlag);
}

// --- Read and verify -------------------------------------------------------------------

TEST_F(DeviceForms, LockAndFuseReadsFollowTheFuseBytes) {
  struct Case {
    const char* Device;
    std::vector<Bytes> Read;    // ReadDevice's lock and fuse batches
    std::vector<Bytes> Verify;  // VerifyDevice's
  };
  // Read instructions of three bytes each. ReadDevice joins lock and fuse reads in one batch, 12
  // bytes for ATtiny2313, while VerifyDevice reads the lock byte in a batch of its own. ATtiny12
  // sends single instructions in both cases.
  const Bytes lock = {0x58, 0, 0}, low = {0x50, 0, 0}, high = {0x58, 8, 0}, ext = {0x50, 8, 0};
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  const Case cases[] = {
      {"ATtiny2313", {join({lock, low, high, ext})}, {lock, join({low, high, ext})}},
      {"ATtiny13", {join({lock, low, high})}, {lock, join({low, high})}},
      {"ATmega8515", {join({lock, low, high})}, {lock, join({low, high})}},
      {"ATtiny12", {lock, low}, {lock, low}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    form.ReadDevice();
    std::vector<Bytes> reads;
    for (const TRunBatch& b : RunBatches())
      if (b.Instructions[0] == 0x58 || b.Instructions[0] == 0x50) reads.push_back(b.Instructions);
    EXPECT_EQ(reads, c.Read);
    programmer->Log.clear();
    bool aborted = true;
    form.VerifyDevice(0, aborted);
    EXPECT_FALSE(aborted);
    reads.clear();
    for (const TRunBatch& b : RunBatches())
      if (b.Instructions[0] == 0x58 || b.Instructions[0] == 0x50) reads.push_back(b.Instructions);
    EXPECT_EQ(reads, c.Verify);
    EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  }
}

TEST_F(DeviceForms, VerifyCountsOneChangedEepromByte) {
  TDeviceForm& form = Open("ATtiny2313");
  const Bytes code = Random(2048, 5), data = Random(128, 6);
  std::copy(code.begin(), code.end(), state->Buffers.CODEBuf.begin());
  std::copy(data.begin(), data.end(), state->Buffers.DATABuf.begin());
  ASSERT_TRUE(form.ProgramDevice());
  // Flipping one bit makes the byte differ whatever the random value was. The error counters count
  // bytes, so the result is 1.
  Chip().Eeprom[77] ^= 0x10;
  bool aborted = true;
  form.VerifyDevice(0, aborted);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(state->VerifyErrorsCODE, 0);
  EXPECT_EQ(state->VerifyErrorsDATA, 1);
  EXPECT_EQ(state->VerifyErrorsLOCK, 0);
  EXPECT_EQ(state->VerifyErrorsFUSE, 0);
  // With every part off it only connects and disconnects.
  Options(false, false, false, false);
  // The EEPROM still differs, yet the data counter falls from 1 to 0. The counters start anew with
  // each verification and are not added up.
  form.VerifyDevice(0, aborted);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(state->VerifyErrorsDATA, 0);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
}

TEST_F(DeviceForms, EscapeDuringTheCodeReadAbortsTheVerification) {
  TDeviceForm& form = Open("ATmega644");
  state->Buffers.CODEBuf[0] = 0x00;  // a difference that is never reported
  // The abort arrives after the third block of the flash read. Exactly three read records must
  // follow from it, and none of the later parts may begin.
  programmer->Faults.EscapeAfterBlock = 3;
  programmer->Faults.OnEscape = [&] { link->AbortFlag = true; };
  bool aborted = false;
  form.VerifyDevice(0, aborted);
  EXPECT_TRUE(aborted);
  // Byte 0 was among the blocks already read, but an aborted verification reports no count for it.
  // Zero errors therefore mean a match only when `aborted` is false.
  EXPECT_EQ(state->VerifyErrorsCODE + state->VerifyErrorsDATA + state->VerifyErrorsLOCK + state->VerifyErrorsFUSE, 0);
  EXPECT_EQ(CountRecords({8}), 3u);
  EXPECT_EQ(CountRecords({10}), 0u);
  EXPECT_EQ(CountBatches({0x58, 0, 0}), 0u);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
  EXPECT_FALSE(link->AbortFlag);
}

TEST_F(DeviceForms, RefusedConnectionCountsAsAbortedVerification) {
  TDeviceForm& form = Open("ATtiny45");
  Chip().EchoFromTry = 0;
  bool aborted = false;
  form.VerifyDevice(0, aborted);
  // The error count is zero here as well, so a caller that ignored `aborted` would take a chip
  // that never answered for a verified one.
  EXPECT_TRUE(aborted);
  EXPECT_EQ(state->VerifyErrorsCODE, 0);
}

// --- Write and erase -------------------------------------------------------------------

TEST_F(DeviceForms, WithoutFuseBitsOnlyTheErasesDefaultFusesGoOut) {
  TDeviceForm& form = Open("ATtiny2313");
  Options(true, true, true, false);
  ASSERT_TRUE(form.ProgramDevice());
  // One round of fuse instructions, A0, A8 and A4 for the low, high and extended byte, cut from
  // 0xFFDF64. With the fuse part selected a second round would follow, as the next test expects.
  EXPECT_EQ(Instructions4({0xA0, 0xA8, 0xA4}),
            (std::vector<Bytes>{{0xAC, 0xA0, 0x00, 0x64}, {0xAC, 0xA8, 0x00, 0xDF}, {0xAC, 0xA4, 0x00, 0xFF}}));
  EXPECT_EQ(Chip().Fuses, (std::array<std::uint8_t, 3>{0x64, 0xDF, 0xFF}));
}

TEST_F(DeviceForms, FuseAndLockStepsFollowTheRow) {
  struct Case {
    const char* Device;
    Bytes EraseFuses;  // the default fuse bytes the erase writes
    std::uint16_t FuseWait, LockWait;
    const char* FuseText;
    const char* LockText;
  };
  const Case cases[] = {
      {"ATtiny13", {0x6A, 0xFF}, 9, 9, "Prog. FUSE bits", "Prog. LOCK bits"},
      {"ATmega328PB", {0x62, 0xD9, 0xFF}, 9, 9, "Prog. FUSE bits", "Prog. LOCK bits"},
      {"ATmega8535", {0xE1, 0xD9}, 9, 9, "Prog. FUSE bits", "Prog. LOCK bits"},
      {"ATmega328", {0x62, 0xD9, 0xFF}, 9, 9, "Programming FUSE bits", "Programming LOCK bits"},
      {"ATtiny12", {0x52}, 16, 16, "Prog. FUSE bits", "Prog. LOCK bits"},
      {"ATtiny15", {0x5C}, 16, 16, "Prog. FUSE bits", "Prog. LOCK bits"},
  };
  static constexpr std::uint8_t kFuseCommand[3] = {0xA0, 0xA8, 0xA4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    Options(false, false, true, true);
    // The fuse word of the editors (the default word they start from); a
    // form without fuse editors keeps the default fuses.
    const bool editors = !form.FuseBoxes.empty() || !form.FuseLists.empty();
    const std::uint32_t fuse = editors ? form.FuseBitsFromUI() : form.Spec().DefaultFuse;
    const std::uint32_t lock = form.LockBitsFromUI();
    std::vector<std::string> texts;
    // Collects the captions as they pass, since the text left at the end is "Idle". The handler
    // refers to `texts`, which ends with this round while the form lives on until the next Open
    // closes it, so it must be removed after the write.
    form.Label_DevStatus.OnChanged = [&] { texts.push_back(form.Label_DevStatus.Caption()); };
    ASSERT_TRUE(form.ProgramDevice());
    form.Label_DevStatus.OnChanged = nullptr;
    // The erase writes the default bytes first and the fuse step the editors' word after it. For
    // ATtiny13 the erase part is AC A0 00 6A and AC A8 00 FF, and the same two commands follow
    // with the bytes of `fuse`.
    std::vector<Bytes> expected;
    for (std::size_t i = 0; i < c.EraseFuses.size(); ++i)
      expected.push_back({0xAC, kFuseCommand[i], 0x00, c.EraseFuses[i]});
    for (std::size_t i = 0; i < c.EraseFuses.size(); ++i)
      expected.push_back({0xAC, kFuseCommand[i], 0x00, static_cast<std::uint8_t>(fuse >> (8 * i))});
    EXPECT_EQ(Instructions4({0xA0, 0xA8, 0xA4}), expected);
    const auto fuseBatches = BatchesStartingWith({0xAC, 0xA0});
    // Entry 0 belongs to the erase and entry 1 to the fuse step, whose wait is the one compared.
    ASSERT_EQ(fuseBatches.size(), 2u);
    EXPECT_EQ(fuseBatches[1].Wait, c.FuseWait);
    // Devices with one fuse byte carry the lock bits inside the second instruction byte. ORing
    // with F9 leaves bits 1 and 2 free and sets the rest, so a lock value of FB goes out as FB and
    // one of 02 as FB too.
    const Bytes lockInstruction = form.Spec().FuseBytes == 1
                                      ? Bytes{0xAC, static_cast<std::uint8_t>(lock | 0xF9), 0x00, 0x00}
                                      : Bytes{0xAC, 0xE0, 0x00, static_cast<std::uint8_t>(lock)};
    const auto locks = BatchesStartingWith({lockInstruction[0], lockInstruction[1]});
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].Instructions, lockInstruction);
    EXPECT_EQ(locks[0].Wait, c.LockWait);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.FuseText), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.LockText), texts.end());
    EXPECT_EQ(texts.back(), "Idle");
  }
}

TEST_F(DeviceForms, LockStepOfTheDevicesThatHadNoneWritesTheLockByte) {
  TDeviceForm& form = Open("ATmega328PB");
  Options(false, false, true, false);
  ASSERT_TRUE(form.ProgramDevice());
  const std::uint8_t lock = static_cast<std::uint8_t>(form.LockBitsFromUI());
  const auto locks = BatchesStartingWith({0xAC, 0xE0});
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].Instructions, (Bytes{0xAC, 0xE0, 0x00, lock}));
  // The chip keeps the two upper bits as ones whatever was sent.
  EXPECT_EQ(Chip().Lock, lock | 0xC0);
  // An Escape while the lock batch runs is dropped at the end; a lock batch
  // that fails fails the write.
  programmer->Faults.OnBatch = [&](const Bytes& block) {
    if (block.size() >= 2 && block[0] == 0xAC && block[1] == 0xE0) link->AbortFlag = true;
  };
  EXPECT_TRUE(form.ProgramDevice());
  EXPECT_FALSE(link->AbortFlag);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  // The failure is armed again whenever the lock batch is run, so a repeated attempt fails as well
  // and the write has to give up.
  programmer->Faults.OnBatch = [&](const Bytes& block) {
    if (block.size() >= 2 && block[0] == 0xAC && block[1] == 0xE0) programmer->Faults.FailStatuses = 1;
  };
  EXPECT_FALSE(form.ProgramDevice());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"USB Transfer error !"});
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
  programmer->Faults.OnBatch = nullptr;
  // Not selected: no lock instruction.
  programmer->Log.clear();
  Options(false, false, false, false);
  ASSERT_TRUE(form.ProgramDevice());
  EXPECT_TRUE(BatchesStartingWith({0xAC, 0xE0}).empty());
}

TEST_F(DeviceForms, SmallDevicesAreErasedAndEnteredAgain) {
  for (const char* device : {"ATtiny12", "ATtiny15"}) {
    SCOPED_TRACE(device);
    TDeviceForm& form = Open(device);
    Chip().Flash[10] = 0x00;
    form.EraseDevice();
    const std::uint8_t fuse = static_cast<std::uint8_t>(form.Spec().DefaultFuse);
    std::vector<Bytes> seen;
    for (const TRunBatch& b : RunBatches()) seen.push_back(b.Instructions);
    // Compared from the end, because the batches of the connection come first. After the second
    // erase the AC 53 enters programming mode again, and only then can the fuse byte be written.
    const std::vector<Bytes> tail = {{0xAC, 0x80, 0x00, 0x00},
                                     {0x40, 0x00, 0x00, 0xFF, 0x48, 0x00, 0x00, 0xFF},
                                     {0xAC, 0x80, 0x00, 0x00},
                                     {0xAC, 0x53},
                                     {0xAC, 0xA0, 0x00, fuse}};
    // Guards the iterator arithmetic below: with fewer batches than `tail`, seen.end() minus its
    // size would lie before the beginning.
    ASSERT_GE(seen.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), seen.end() - static_cast<std::ptrdiff_t>(tail.size())));
    EXPECT_EQ(CountRecords({0x0E, 0x32}), 2u);
    EXPECT_EQ(CountRecords({0x06, 0x00}), 1u);
    EXPECT_EQ(Chip().Fuses[0], fuse);
    EXPECT_EQ(Chip().Flash[10], 0xFF);
    EXPECT_TRUE(prompt.Messages.empty());
    // A chip that does not come back after the erase: its fuse byte is not
    // written and the write fails.
    programmer->Log.clear();
    Chip().Fuses[0] = 0x00;
    // The chip falls silent when the erase instruction runs. The first connection thus succeeds
    // and the entry after the erase is the one that fails.
    programmer->Faults.OnBatch = [&](const Bytes& block) {
      if (block.size() >= 2 && block[0] == 0xAC && block[1] == 0x80) Chip().EchoFromTry = 0;
    };
    EXPECT_FALSE(form.ProgramDevice());
    // Still the zero set above, so neither the default byte nor the editors' byte reached the
    // chip.
    EXPECT_EQ(Chip().Fuses[0], 0x00);
    EXPECT_EQ(CountRecords({7}), 0u);
    EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
    EXPECT_FALSE(link->IsOpen());
    programmer->Faults.OnBatch = nullptr;
  }
}

TEST_F(DeviceForms, PageSizesOfTheCodeWrite) {
  struct Case {
    const char* Device;
    std::uint16_t Page;
    std::uint32_t LargestBlock;
  };
  for (const Case& c : {Case{"ATtiny12", 0, 128}, Case{"ATtiny15", 0, 128}, Case{"ATmega644", 256, 256},
                        Case{"ATmega2561", 256, 256}, Case{"ATmega2560", 256, 256}, Case{"ATtiny441", 16, 256}}) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    // Zeros differ from the erased FF, so finding zeros throughout the flash proves that no page
    // was left out.
    std::fill_n(state->Buffers.CODEBuf.begin(), form.Spec().CodeSize, 0x00);
    Options(true, false, false, false);
    ASSERT_TRUE(form.ProgramDevice());
    const auto writes = RecordsWith(7);
    ASSERT_FALSE(writes.empty());
    std::uint32_t largest = 0;
    for (const Bytes& r : writes) {
      // Bytes 7 and 8 hold the page size and 9 and 10 the block length, low byte first: 00 01
      // means 256. ATtiny441 shows that the two are independent, with pages of 16 bytes in blocks
      // of up to 256.
      EXPECT_EQ(r[7] | r[8] << 8, c.Page);
      largest = std::max<std::uint32_t>(largest, static_cast<std::uint32_t>(r[9] | r[10] << 8));
    }
    EXPECT_EQ(largest, c.LargestBlock);
    EXPECT_TRUE(std::all_of(Chip().Flash.begin(), Chip().Flash.end(), [](std::uint8_t b) { return b == 0x00; }));
  }
}

TEST_F(DeviceForms, PreservedEepromIsWrittenBackAndAgainByTheDataStep) {
  TDeviceForm& form = Open("ATtiny2313");
  const Bytes old = Random(128, 7);
  Chip().Eeprom = old;
  // The zeros must not reach the chip. The preserving read replaces them in the buffer, the erase
  // is followed by writing the old bytes back, and the data step then writes the same buffer a
  // second time.
  std::fill_n(state->Buffers.DATABuf.begin(), 128, 0x00);
  state->PreserveDATA = true;
  Options(false, true, false, false);
  ASSERT_TRUE(form.ProgramDevice());
  const auto dataWrites = RecordsWith(9);
  ASSERT_EQ(dataWrites.size(), 4u);  // two pieces of 64 bytes, twice
  std::vector<Bytes> blocks;
  // Cut to the 64 bytes of one piece for the compare, which requires each bulk block to be at
  // least that long.
  for (const Bytes& b : programmer->BulkBlocks()) blocks.push_back(Bytes(b.begin(), b.begin() + 64));
  const Bytes first(old.begin(), old.begin() + 64), second(old.begin() + 64, old.end());
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), first), 2);
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), second), 2);
  EXPECT_TRUE(Chip().Eeprom == old);
  EXPECT_TRUE(std::equal(old.begin(), old.end(), state->Buffers.DATABuf.begin()));
}

// --- Faults ----------------------------------------------------------------------------

TEST_F(DeviceForms, EscapeDuringThePreservingReadLeavesTheChipUnerased) {
  for (const char* device : {"ATtiny2313", "ATtiny12", "ATmega2560"}) {
    SCOPED_TRACE(device);
    TDeviceForm& form = Open(device);
    // Marks that an erase would turn into FF, so their survival shows that it never ran, in
    // addition to the missing instruction.
    Chip().Flash[0x20] = 0x5A;
    Chip().Eeprom[0x21] = 0xA5;
    state->PreserveDATA = true;
    programmer->Faults.EscapeAfterBlock = 1;
    programmer->Faults.OnEscape = [&] { link->AbortFlag = true; };
    EXPECT_FALSE(form.ProgramDevice());
    // The preserving read is the last point at which the chip is still whole. Erasing after a
    // broken read would lose EEPROM contents that no buffer holds in full.
    EXPECT_EQ(CountBatches({0xAC, 0x80, 0x00, 0x00}), 0u);
    EXPECT_EQ(Chip().Flash[0x20], 0x5A);
    EXPECT_EQ(Chip().Eeprom[0x21], 0xA5);
    EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
    EXPECT_FALSE(link->IsOpen());
  }
}

TEST_F(DeviceForms, FailedFuseBatchOfTheEraseStillWritesThePreservedEepromBack) {
  TDeviceForm& form = Open("ATtiny2313");
  const Bytes old = Random(128, 8);
  Chip().Eeprom = old;
  state->PreserveDATA = true;
  // The fuse part is off, so an AC A0 batch can come only from the erase, and the fault below hits
  // that step alone.
  Options(true, false, false, false);
  std::fill_n(state->Buffers.CODEBuf.begin(), 64, 0x00);
  // The erase's default fuse batch is refused on every try.
  programmer->Faults.OnBatch = [&](const Bytes& block) {
    if (block.size() >= 4 && block[0] == 0xAC && block[1] == 0xA0) programmer->Faults.FailStatuses = 1;
  };
  EXPECT_FALSE(form.ProgramDevice());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"USB Transfer error !"});
  // By now the chip is erased and the buffer holds the only copy of the old bytes. They have to be
  // written back even though the write as a whole fails and the selected code is not written.
  EXPECT_TRUE(Chip().Eeprom == old);
  EXPECT_EQ(CountRecords({7}), 0u);
  EXPECT_EQ(form.Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
}

TEST_F(DeviceForms, WholeProgramMemoryOfTheFormerHalfSizeDevices) {
  for (const char* device : {"ATtiny441", "ATtiny841", "ATtiny87", "ATtiny167"}) {
    SCOPED_TRACE(device);
    TDeviceForm& form = Open(device);
    const std::uint32_t size = form.Spec().CodeSize;
    // The size is kept in several places: the form's row, the programmer's device table and the
    // link's current size. They must agree, or part of the flash would be left out.
    EXPECT_EQ(size, FindProgrammerDevice(device)->FlashBytes);
    EXPECT_EQ(link->CurrentCodeSize, size);
    const Bytes image = Random(size, 9);
    std::copy(image.begin(), image.end(), state->Buffers.CODEBuf.begin());
    Options(true, false, false, false);
    ASSERT_TRUE(form.ProgramDevice());
    // Checked on its own before the whole image, so that a write that stops short is easy to
    // recognise.
    EXPECT_EQ(Chip().Flash[size - 1], image[size - 1]);
    EXPECT_TRUE(Chip().Flash == image);
    // Inverting the byte makes it differ for certain. One error then proves that the verification,
    // too, reaches the last byte.
    Chip().Flash[size - 1] ^= 0xFF;
    bool aborted = true;
    form.VerifyDevice(0, aborted);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(state->VerifyErrorsCODE, 1);
  }
}

}  // namespace
}  // namespace test_device_forms
}  // namespace qb::programmer::test
