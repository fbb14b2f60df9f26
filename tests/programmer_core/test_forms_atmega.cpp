// The ATmega forms with CKOPT, JTAG and clock-divider, high-byte brown-out
// and LCD-controller fuse layouts: their rows on the emulated programmer
// (mode bytes, extra records, identification, stored clock positions,
// erase, theme change) and their lock, fuse and clock editors.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "platform/ini.h"
#include "tests/programmer_core/editor_fixture.h"

namespace qb::programmer::test {
namespace {

// The 21 devices of these layouts, with ATmega328P whose form they follow.
const char* const kDevices22[] = {"ATmega165",   "ATmega162",  "ATmega324",  "ATmega644P", "ATmega324P", "ATmega164P",
                                  "ATmega328P",  "ATmega168P", "ATmega88P",  "ATmega48P",  "ATmega168",  "ATmega88",
                                  "ATmega48",    "ATmega128",  "ATmega64",   "ATmega32",   "ATmega16",   "ATmega8",
                                  "ATmega3290P", "ATmega329P", "ATmega6490", "ATmega649"};

class AtmegaForms : public EditorFixture {
 protected:
  // A form of `device` as its row makes it (FormCreate only, not shown).
  TDeviceForm& Row(const std::string& device) {
    if (!link) Attach("ATmega328P");
    if (!state) {
      settings = std::make_unique<TMcuSettings>(SettingsFolder());
      state = std::make_unique<TProgrammerState>(*link, *settings);
    }
    const TDeviceFormSpec* row = FindDeviceFormSpec(device);
    EXPECT_NE(row, nullptr) << device;
    forms.push_back(std::make_unique<TDeviceForm>(*row, *state));
    return *forms.back();
  }

  // A programmer with a chip made after `device`'s row (with the signature
  // of `chipDevice` when given), and the selected form of `device` on it.
  TDeviceForm& Open(const std::string& device, const std::string& chipDevice = {},
                    std::uint32_t firmware = 0x02070A01) {
    if (current) current->Close();
    current.reset();
    const TDeviceFormSpec* row = FindDeviceFormSpec(device);
    EXPECT_NE(row, nullptr) << device;
    DeviceInfo info{};
    names_.push_back(chipDevice.empty() ? device : chipDevice);
    info.Name = names_.back().c_str();
    info.Signature = chipDevice.empty() ? row->Signature : FindProgrammerDevice(chipDevice)->Signature;
    info.FlashBytes = row->CodeSize;
    info.EepromBytes = row->DataSize;
    info.PageBytes = row->PageBytes();
    info.FuseBytes = static_cast<std::uint32_t>(row->FuseBytes);
    info.FuseDefaults = {0xFF, 0xFF, 0xFF};
    info.LockDefault = 0xFF;
    infos_.push_back(info);
    if (programmer) bus.Unplug(*programmer);
    programmer = &bus.Attach(infos_.back());
    programmer->Chip.CheckPageSize = true;
    programmer->Firmware = firmware;
    if (!link) link = std::make_unique<ProgrammerLink>(bus, clock, pump, prompt);
    link->ProcessMessages();
    settings = std::make_unique<TMcuSettings>(SettingsFolder());
    state = std::make_unique<TProgrammerState>(*link, *settings);
    state->DeviceListText = device;
    EXPECT_TRUE(ActivateDeviceForm(*state, current, device));
    return *static_cast<TDeviceForm*>(current.get());
  }
  emu::EmulatedChip& Chip() { return programmer->Chip; }
  void Options(bool code, bool data, bool lock, bool fuse) {
    state->WriteCODE = state->VerifyCODE = code;
    state->WriteDATA = state->VerifyDATA = data;
    state->WriteLOCK = state->VerifyLOCK = lock;
    state->WriteFUSE = state->VerifyFUSE = fuse;
  }
  // The names of the checked fuse boxes.
  static std::set<std::string> Checked(TDeviceForm& f) {
    std::set<std::string> names;
    for (const auto& box : f.FuseBoxes)
      if (box->Checked()) names.insert(box->Name.substr(std::string("CheckBox_Fuse").size()));
    return names;
  }
  // Every 4-byte serial-programming instruction the programmer ran.
  std::vector<Bytes> Instructions() const {
    std::vector<Bytes> found;
    for (const Bytes& batch : IspBatches())
      for (std::size_t i = 0; i + 4 <= batch.size() && batch[0] == 0xAC; i += 4)
        found.emplace_back(batch.begin() + static_cast<std::ptrdiff_t>(i),
                           batch.begin() + static_cast<std::ptrdiff_t>(i + 4));
    return found;
  }
  static std::vector<std::string> Sut(TDeviceForm& f) { return f.ComboBox("ComboBox_SUT")->Items(); }

 private:
  std::deque<std::string> names_;
  std::deque<DeviceInfo> infos_;
};

using Texts4 = std::vector<std::string>;
const Texts4 kSetA = {"Startup: 6 CK", "Startup: 6 CK + 4.1ms", "Startup: 6 CK + 65ms", "- reserved -"};
const Texts4 kSetQ = {"?", "?", "?", "?"};

// --- All 22 on the emulated programmer -------------------------------------------------------

class Every22 : public AtmegaForms, public ::testing::WithParamInterface<const char*> {};

// Write and verify with each of the four selections alone and all four
// together, then an erase, on the chip of the device's row.
TEST_P(Every22, WriteAndVerifyEachSelectionThenErase) {
  TDeviceForm& form = Open(GetParam());
  const TDeviceFormSpec& row = form.Spec();
  for (std::uint32_t i = 0; i < row.CodeSize; ++i) state->Buffers.CODEBuf[i] = static_cast<std::uint8_t>(i * 13 + 1);
  for (std::uint32_t i = 0; i < row.DataSize; ++i) state->Buffers.DATABuf[i] = static_cast<std::uint8_t>(i ^ 0x5A);
  form.ComboBox("ComboBox_LB")->UserSelect(1);
  form.ComboBox("ComboBox_BOD")->UserSelect(1);
  form.CheckBox("CheckBox_FuseEESAVE")->UserClick();
  const bool selections[5][4] = {{true, false, false, false},
                                 {false, true, false, false},
                                 {false, false, true, false},
                                 {false, false, false, true},
                                 {true, true, true, true}};
  for (const auto& s : selections) {
    SCOPED_TRACE(std::to_string(s[0]) + std::to_string(s[1]) + std::to_string(s[2]) + std::to_string(s[3]));
    Options(s[0], s[1], s[2], s[3]);
    ASSERT_TRUE(form.ProgramDevice());
    bool aborted = true;
    form.VerifyDevice(0, aborted);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(state->VerifyErrorsCODE, 0);
    EXPECT_EQ(state->VerifyErrorsDATA, 0);
    EXPECT_EQ(state->VerifyErrorsLOCK, 0);
    EXPECT_EQ(state->VerifyErrorsFUSE, 0);
  }
  EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages[0].Text;
  EXPECT_EQ(form.Label_DevType.Caption(), row.Name);
  // The chip holds the form's fuse word, byte by byte.
  for (int i = 0; i < row.FuseBytes; ++i)
    EXPECT_EQ(Chip().Fuses[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(form.FuseBitsFromUI() >> (8 * i)));
  // A read fills the form from the chip: the same word comes back.
  const std::uint32_t word = form.FuseBitsFromUI();
  form.FuseBitsToUI(row.DefaultFuse);
  form.ReadDevice();
  EXPECT_EQ(form.FuseBitsFromUI(), word);
  EXPECT_EQ(Text(form, "ComboBox_LB"), "Mode 2");

  Chip().Fuses = {0x00, 0x00, 0x00};
  form.EraseDevice();
  for (int i = 0; i < row.FuseBytes; ++i)
    EXPECT_EQ(Chip().Fuses[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(row.DefaultFuse >> (8 * i)));
  EXPECT_TRUE(std::all_of(Chip().Flash.begin(), Chip().Flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(Chip().Lock, 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Forms22, Every22, ::testing::ValuesIn(kDevices22),
                         [](const auto& info) { return std::string(info.param); });

// --- Device table ------------------------------------------------------------------------------

TEST_F(AtmegaForms, ModeCommandAndExtraRecordFollowTheFirmware) {
  struct Case {
    const char* Device;
    std::uint32_t Firmware;
    std::uint8_t Mode;
    bool Extra;  // 0C 80 01 right after the SPI timing record
  };
  const Case cases[] = {
      {"ATmega3290P", 0x02070A01, 0x01, true}, {"ATmega3290P", 0x02070A00, 0x08, true},
      {"ATmega8", 0x02070A01, 0x03, false},    {"ATmega8", 0x02070A00, 0x04, false},
      {"ATmega165", 0x02070A01, 0x02, false},  {"ATmega162", 0x02070A01, 0x04, false},
      {"ATmega6490", 0x02070A01, 0x01, false}, {"ATmega48", 0x02070A00, 0x04, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " firmware " + std::to_string(c.Firmware));
    TDeviceForm& form = Open(c.Device, {}, c.Firmware);
    programmer->Log.clear();
    ASSERT_TRUE(form.ConnectDevice());
    form.DisconnectDevice();
    const auto records = programmer->Records();
    const auto spi = std::find_if(records.begin(), records.end(), [](const Bytes& r) { return r[0] == 0x05; });
    ASSERT_NE(spi, records.end());
    auto next = spi + 1;
    if (c.Extra) {
      ASSERT_NE(next, records.end());
      EXPECT_EQ(*next, (Bytes{0x0C, 0x80, 0x01}));
      ++next;
    }
    ASSERT_NE(next, records.end());
    EXPECT_EQ(*next, (Bytes{0x04, c.Mode}));
    EXPECT_EQ(CountRecords({0x0C}), c.Extra ? 1u : 0u);
  }
}

TEST_F(AtmegaForms, SharedSignaturePassesAndAnotherDeviceBringsTheQuestion) {
  // 1E 94 05 names ATmega165, ATmega165P, ATmega169 and ATmega169P alike.
  TDeviceForm& m165 = Open("ATmega165", "ATmega169");
  ASSERT_TRUE(m165.ConnectDevice());
  m165.DisconnectDevice();
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(m165.Label_DevType.Caption(), "ATmega165");

  TDeviceForm& m324p = Open("ATmega324P", "ATmega164P");
  prompt.Answers = {IDNO};
  EXPECT_FALSE(m324p.ConnectDevice());
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"Device detected [ATmega164P:] is not ATmega324P\r\nContinue anyway ?"});
  EXPECT_FALSE(link->IsOpen());
}

// The IDE's clock-source position, restored after a settings reload, on the
// forms' own lists; the start-up texts stay as they were.
TEST_F(AtmegaForms, StoredClockPositionAfterAReload) {
  struct Case {
    const char* Device;
    int Stored, Shown;
    const char* Text;  // of the item shown, when checked
  };
  const Case cases[] = {
      {"ATmega168", 3, 4, nullptr},
      {"ATmega3290P", 3, 7, nullptr},
      {"ATmega328P", 3, 3, nullptr},
      {"ATmega329P", 3, 3, nullptr},
      {"ATmega165", 0, 0, nullptr},
      {"ATmega165", 1, 2, nullptr},
      {"ATmega165", 2, 6, nullptr},
      {"ATmega165", 11, 15, nullptr},
      {"ATmega88", 2, 3, "Internal 128kHz Oscillator"},
      {"ATmega88", 0, 0, "External Clock"},
      {"ATmega649", 1, 2, nullptr},
      {"ATmega329P", 1, 1, nullptr},
      {"ATmega6490", 4, 8, nullptr},
      {"ATmega162", 4, 4, nullptr},
      {"ATmega324", 2, 6, nullptr},
      {"ATmega48", 15, -1, nullptr},
      {"ATmega128", 12, 12, nullptr},
      {"ATmega8", 12, 12, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.Stored));
    TDeviceForm& form = Open(c.Device);
    const Texts4 sut = Sut(form);
    settings->Ini().WriteInteger(std::string("Form_") + c.Device, "ComboBox_CKSEL_ItemIndex", c.Stored);
    state->ReloadStorageFlag = true;
    ASSERT_TRUE(form.ConnectDevice());
    form.DisconnectDevice();
    EXPECT_EQ(Index(form, "ComboBox_CKSEL"), c.Shown);
    if (c.Text) {
      EXPECT_EQ(Text(form, "ComboBox_CKSEL"), c.Text);
    }
    // No click handler: the start-up texts stay, but on the forms whose
    // clock-option update runs again after a reload.
    const bool update = form.Spec().Name == "ATmega128";
    if (!update) {
      EXPECT_EQ(Sut(form), sut);
    }
  }
}

// A stored position that the translation pushes beyond the list leaves it
// without a selection: the write refuses the fuse step and the chip keeps
// the fuses of the erase.
TEST_F(AtmegaForms, ClockPositionBeyondTheListRefusesTheFuseStep) {
  TDeviceForm& form = Open("ATmega165");
  settings->Ini().WriteInteger("Form_ATmega165", "ComboBox_CKSEL_ItemIndex", 13);
  state->ReloadStorageFlag = true;
  Options(false, false, false, true);
  Chip().Fuses = {0x00, 0x00, 0x00};
  EXPECT_FALSE(form.ProgramDevice());
  EXPECT_EQ(Index(form, "ComboBox_CKSEL"), -1);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFuseSelectionMissing});
  EXPECT_EQ(Chip().Fuses, (std::array<std::uint8_t, 3>{0x62, 0x99, 0xFF}));
  EXPECT_FALSE(link->IsOpen());
  // Once the user picks a source, the fuses go out (the operation's end
  // has cleared the reload flag).
  state->ReloadStorageFlag = false;
  prompt.Messages.clear();
  form.ComboBox("ComboBox_CKSEL")->UserSelect(8);
  EXPECT_TRUE(form.ProgramDevice());
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(Chip().Fuses[0] & 0x0F, 8);
}

TEST_F(AtmegaForms, EraseWritesTheDefaultFuseBytesOfTheRow) {
  struct Case {
    const char* Device;
    std::vector<Bytes> Fuses;
  };
  const Case cases[] = {
      {"ATmega8", {{0xAC, 0xA0, 0x00, 0xE1}, {0xAC, 0xA8, 0x00, 0xD9}}},
      {"ATmega32", {{0xAC, 0xA0, 0x00, 0xE1}, {0xAC, 0xA8, 0x00, 0x99}}},
      {"ATmega128", {{0xAC, 0xA0, 0x00, 0xE1}, {0xAC, 0xA8, 0x00, 0x99}, {0xAC, 0xA4, 0x00, 0xFD}}},
      {"ATmega165", {{0xAC, 0xA0, 0x00, 0x62}, {0xAC, 0xA8, 0x00, 0x99}, {0xAC, 0xA4, 0x00, 0xFF}}},
      {"ATmega168", {{0xAC, 0xA0, 0x00, 0x62}, {0xAC, 0xA8, 0x00, 0xDF}, {0xAC, 0xA4, 0x00, 0xF9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    programmer->Log.clear();
    form.EraseDevice();
    std::vector<Bytes> fuses;
    for (const Bytes& i : Instructions())
      if (i[1] == 0xA0 || i[1] == 0xA8 || i[1] == 0xA4) fuses.push_back(i);
    EXPECT_EQ(fuses, c.Fuses);
  }
}

TEST_F(AtmegaForms, WriteTextsDisconnectAndSizes) {
  struct Case {
    const char* Device;
    const char* FuseText;
    bool Reset;  // 06 01 after 01 02 at the disconnection
    const char* Code;
    const char* Data;
  };
  const Case cases[] = {
      {"ATmega128", "Prog. FUSE bits", false, "128 K", "4096 Bytes"},
      {"ATmega168", "Programming FUSE bits", false, "16 K", "512 Bytes"},
      {"ATmega168P", "Programming FUSE bits", false, "16 K", "512 Bytes"},
      {"ATmega48", "Prog. FUSE bits", true, "4 K", "256 Bytes"},
      {"ATmega48P", "Prog. FUSE bits", true, "4 K", "256 Bytes"},
      {"ATmega649", "Prog. FUSE bits", false, "64 K", "2048 Bytes"},
      {"ATmega165", "Prog. FUSE bits", false, "16 K", "512 Bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& form = Open(c.Device);
    EXPECT_EQ(form.Label_CODEsize.Caption(), c.Code);
    EXPECT_EQ(form.Label_DATAsize.Caption(), c.Data);
    Options(false, false, true, true);
    std::vector<std::string> texts;
    form.Label_DevStatus.OnChanged = [&] { texts.push_back(form.Label_DevStatus.Caption()); };
    programmer->Log.clear();
    ASSERT_TRUE(form.ProgramDevice());
    form.Label_DevStatus.OnChanged = nullptr;
    const std::string lockText = std::string(c.FuseText).replace(std::string(c.FuseText).find("FUSE"), 4, "LOCK");
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.FuseText), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), lockText), texts.end());
    const auto records = programmer->Records();
    const auto leave = std::find(records.begin(), records.end(), Bytes{0x01, 0x02});
    ASSERT_NE(leave, records.end());
    EXPECT_EQ(leave + 1 != records.end() && *(leave + 1) == (Bytes{0x06, 0x01}), c.Reset);
    EXPECT_EQ(CountRecords({0x06, 0x01}), c.Reset ? 1u : 0u);
  }
}

// A theme change makes the current form anew where the device table says
// so: all of these but ATmega324.
TEST_F(AtmegaForms, ThemeChangeRecreatesTheFormsMarkedSo) {
  Attach();
  const std::string registry = (folder / "config" / "quorBasic" / "registry.ini").string();
  TScriptedDialogs dialogs;
  for (const char* device : kDevices22) {
    SCOPED_TRACE(device);
    RememberDevice(registry, device);
    TMainModel model(*link, clock, dialogs, SettingsFolder(), registry);
    model.FormCreate();
    model.FirstActivation();
    auto* form = dynamic_cast<TDeviceForm*>(model.CurrentDeviceForm());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->DeviceName(), device);
    form->Label_DevType.SetCaption("marked");
    model.ReactivateDeviceForm();
    form = dynamic_cast<TDeviceForm*>(model.CurrentDeviceForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->DeviceName(), device);
    const bool recreated = form->Label_DevType.Caption() != "marked";
    EXPECT_EQ(recreated, std::string(device) != "ATmega324");
    EXPECT_EQ(recreated, form->Spec().RecreatedAfterTheme);
  }
}

}  // namespace
}  // namespace qb::programmer::test
