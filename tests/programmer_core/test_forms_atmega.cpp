// The ATmega forms with CKOPT, JTAG and clock-divider, high-byte brown-out
// and LCD-controller fuse layouts: their rows on the emulated programmer
// (mode bytes, extra records, identification, stored clock positions,
// erase, theme change) and their lock, fuse and clock editors.
#include <gtest/gtest.h>

#include <set>

#include "platform/ini.h"
#include "tests/programmer_core/editor_fixture.h"

namespace qb::programmer::test {
namespace test_forms_atmega {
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

  // A programmer with the emulated chip of `chipDevice` (of `device` when
  // empty) from the programmer's device table, and the selected form of
  // `device` on it.
  TDeviceForm& Open(const std::string& device, const std::string& chipDevice = {},
                    std::uint32_t firmware = 0x02070A01) {
    if (current) current->Close();
    current.reset();
    const DeviceInfo* chip = FindProgrammerDevice(chipDevice.empty() ? device : chipDevice);
    EXPECT_NE(chip, nullptr) << device;
    if (programmer) bus.Unplug(*programmer);
    programmer = &bus.Attach(*chip);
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
  // The emulated chip is the device's own, as the programmer's device table
  // has it from avr-libc.
  const DeviceInfo& chip = Chip().Device();
  EXPECT_EQ(chip.Signature, row.Signature);
  EXPECT_EQ(chip.FlashBytes, row.CodeSize);
  EXPECT_EQ(chip.EepromBytes, row.DataSize);
  EXPECT_EQ(chip.PageBytes, row.PageBytes());
  EXPECT_EQ(chip.FuseBytes, static_cast<std::uint32_t>(row.FuseBytes));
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

// The per-device constants of the table: write waits, SPI timing factor,
// mode bytes for older and newer firmware, and the default fuse word the
// form starts from.
TEST_F(AtmegaForms, ConstantsOfTheTable) {
  struct Case {
    const char* Device;
    std::uint16_t DataWait;
    std::uint32_t Spi;
    std::uint8_t ModeOld, ModeNew;
    std::uint32_t Fuses;
  };
  const Case cases[] = {
      {"ATmega165", 9, 40, 8, 2, 0xFF9962},   {"ATmega162", 9, 40, 8, 4, 0xFF9962},
      {"ATmega324", 9, 40, 8, 4, 0xFF9962},   {"ATmega644P", 9, 40, 8, 4, 0xFF9962},
      {"ATmega324P", 9, 40, 8, 4, 0xFF9962},  {"ATmega164P", 9, 40, 8, 4, 0xFF9962},
      {"ATmega328P", 4, 48, 4, 3, 0xFFD962},  {"ATmega168P", 4, 48, 4, 3, 0xF9DF62},
      {"ATmega88P", 4, 40, 4, 3, 0xF9DF62},   {"ATmega48P", 4, 40, 4, 3, 0xFFDF62},
      {"ATmega168", 4, 48, 4, 3, 0xF9DF62},   {"ATmega88", 4, 40, 4, 3, 0xF9DF62},
      {"ATmega48", 4, 40, 4, 3, 0xFFDF62},    {"ATmega128", 9, 40, 8, 2, 0xFD99E1},
      {"ATmega64", 9, 40, 8, 2, 0xFD99E1},    {"ATmega32", 9, 40, 8, 4, 0x99E1},
      {"ATmega16", 9, 40, 8, 4, 0x99E1},      {"ATmega8", 9, 40, 4, 3, 0xD9E1},
      {"ATmega3290P", 9, 40, 8, 1, 0xFF9962}, {"ATmega329P", 9, 40, 8, 2, 0xFF9962},
      {"ATmega6490", 9, 40, 8, 1, 0xFF9962},  {"ATmega649", 9, 40, 8, 2, 0xFF9962},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    for (std::uint32_t firmware : {0x02070A00u, 0x02070A01u}) {
      TDeviceForm& form = Open(c.Device, {}, firmware);
      link->TargetClockMHz = 1.0;
      const std::uint8_t div40 = link->SpiClockDivider(40), div48 = link->SpiClockDivider(48);
      ASSERT_NE(div40, div48);
      EXPECT_EQ(link->CodeWriteWait, 5);
      EXPECT_EQ(link->DataWriteWait, c.DataWait);
      EXPECT_EQ(form.FuseBitsFromUI(), c.Fuses);
      programmer->Log.clear();
      ASSERT_TRUE(form.ConnectDevice());
      form.DisconnectDevice();
      const auto records = programmer->Records();
      EXPECT_NE(std::find(records.begin(), records.end(), Bytes{0x05, c.Spi == 40 ? div40 : div48}), records.end());
      const Bytes mode{0x04, firmware == 0x02070A00u ? c.ModeOld : c.ModeNew};
      EXPECT_NE(std::find(records.begin(), records.end(), mode), records.end());
    }
  }
}

TEST_F(AtmegaForms, SharedSignaturePassesAndAnotherDeviceBringsTheQuestion) {
  // 1E 94 05 names ATmega165, ATmega169 and ATmega169P alike.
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

// --- Forms with the CKOPT fuse ------------------------------------------------------------------

// The default words of the five forms: the boxes they check, the lists they
// select, and the same word back.
TEST_F(AtmegaForms, CkoptDefaultWordsRoundTrip) {
  struct Case {
    const char* Device;
    std::uint32_t Word;
    std::set<std::string> Checked;
    const char* Bootsz;
  };
  const Case cases[] = {
      {"ATmega128", 0xFD99E1, {"M103C", "JTAGEN", "SPI"}, "Boot block 4096 Words"},
      {"ATmega64", 0xFD99E1, {"M103C", "JTAGEN", "SPI"}, "Boot block 4096 Words"},
      {"ATmega32", 0x99E1, {"JTAGEN", "SPI"}, "Boot block 2048 Words"},
      {"ATmega16", 0x99E1, {"JTAGEN", "SPI"}, "Boot block 1024 Words"},
      {"ATmega8", 0xD9E1, {"SPI"}, "Boot block 1024 Words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& f = Row(c.Device);
    f.FuseBitsToUI(c.Word);
    EXPECT_EQ(Checked(f), c.Checked);
    EXPECT_EQ(Text(f, "ComboBox_BOOTSZ"), c.Bootsz);
    EXPECT_EQ(Text(f, "ComboBox_BOD"), "BOD Disabled");
    EXPECT_EQ(Index(f, "ComboBox_SUT"), 2);
    EXPECT_EQ(Index(f, "ComboBox_CKSEL"), 1);
    EXPECT_EQ(Sut(f), kSetA);
    TCheckBox* ckopt = f.CheckBox("CheckBox_FuseCKOPT");
    EXPECT_FALSE(ckopt->Checked());
    EXPECT_FALSE(ckopt->Enabled());
    EXPECT_EQ(f.FuseBitsFromUI(), c.Word);
    EXPECT_TRUE(f.FuseBitsMatch(c.Word));
  }
  // ATmega8 carries RSTDISBL (disabled) and WDTON where the others carry
  // OCDEN and JTAGEN.
  TDeviceForm& m8 = Row("ATmega8");
  TCheckBox* rst = m8.CheckBox("CheckBox_FuseRSTDIS");
  ASSERT_NE(rst, nullptr);
  EXPECT_EQ(rst->Caption(), "RSTDISBL");
  EXPECT_EQ(rst->Hint(), "Select if PC6 is I/O pin or RESET pin");
  EXPECT_FALSE(rst->Enabled());
  m8.FuseBitsToUI(0x19E1);  // RSTDISBL and WDTON programmed
  EXPECT_EQ(Checked(m8), (std::set<std::string>{"RSTDIS", "WDTON", "SPI"}));
  // The box shows the word, but nobody can change it: its bit stays
  // unprogrammed (a reset pin turned into I/O would end serial programming),
  // and a job that gives RSTDISBL programmed is refused.
  EXPECT_EQ(m8.FuseBitsFromUI(), 0x99E1u);
  std::string problem;
  EXPECT_FALSE(m8.FuseBitsToUIExactly(0x19E1, problem));
  EXPECT_NE(problem.find("RSTDISBL (high byte, bit 7)"), std::string::npos) << problem;
}

TEST_F(AtmegaForms, CkoptFollowsTheClockSource) {
  TDeviceForm& f = Row("ATmega128");
  TComboBox* cksel = f.ComboBox("ComboBox_CKSEL");
  TCheckBox* ckopt = f.CheckBox("CheckBox_FuseCKOPT");
  cksel->UserSelect(0);
  EXPECT_TRUE(ckopt->Enabled());
  ckopt->UserClick();
  ASSERT_TRUE(ckopt->Checked());
  f.ComboBox("ComboBox_SUT")->UserSelect(3);
  // An internal RC oscillator turns CKOPT off; the start-up choice stays.
  cksel->UserSelect(1);
  EXPECT_FALSE(ckopt->Checked());
  EXPECT_FALSE(ckopt->Enabled());
  EXPECT_EQ(ckopt->Hint(), "");
  EXPECT_EQ(Index(f, "ComboBox_SUT"), 3);
  // The update unchecks CKOPT without the relabelling: the crystal items
  // keep the texts of the last CKOPT click.
  EXPECT_EQ(Items(f, "ComboBox_CKSEL")[12], "Ext. XTAL >1.0MHz, Fast startup");
  // Back to the external clock: enabled again, still unchecked.
  cksel->UserSelect(0);
  EXPECT_TRUE(ckopt->Enabled());
  EXPECT_FALSE(ckopt->Checked());
  EXPECT_EQ(ckopt->Hint(), "Enable internal 36 pF capacitor between XTAL1 and GND");

  // Checking CKOPT at item 12 renames the crystal items, keeps item 12
  // selected and leaves the start-up texts alone.
  TDeviceForm& g = Row("ATmega128");
  g.ComboBox("ComboBox_CKSEL")->UserSelect(12);
  const Texts4 sut = Sut(g);
  EXPECT_EQ(Text(g, "ComboBox_CKSEL"), "Ext. XTAL 0.9-3.0MHz, Fast startup");
  g.CheckBox("CheckBox_FuseCKOPT")->UserClick();
  EXPECT_EQ(Index(g, "ComboBox_CKSEL"), 12);
  EXPECT_EQ(Text(g, "ComboBox_CKSEL"), "Ext. XTAL >1.0MHz, Fast startup");
  EXPECT_EQ(Items(g, "ComboBox_CKSEL")[13], "Ext. XTAL >1.0MHz, Slow startup");
  EXPECT_EQ(Sut(g), sut);
  g.CheckBox("CheckBox_FuseCKOPT")->UserClick();
  EXPECT_EQ(Text(g, "ComboBox_CKSEL"), "Ext. XTAL 0.9-3.0MHz, Fast startup");

  // Start-up texts and CKOPT hints by clock source.
  struct Case {
    const char* Device;
    int Cksel;
    Texts4 Sut;
    const char* Hint;
  };
  const Case cases[] = {
      {"ATmega128",
       5,
       {"Startup: 18 CK", "Startup: 18 CK + 4.1ms", "Startup: 18 CK + 65ms", "Startup:  6 CK + 4.1ms"},
       "Enable internal 36pF capacitors between XTAL1 and GND"},
      {"ATmega128",
       9,
       {"Startup:  1K CK + 4.1ms", "Startup:  1K CK + 65ms", "Startup: 32K CK + 65ms", "- reserved -"},
       "Enable internal capacitors on XTAL1 and XTAL2"},
      {"ATmega32",
       14,
       {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65mS", "Startup: 1K CK", "Startup: 1K CK + 4.1ms"},
       "Oscillator Amplitude\r\ncheck for High amplitude"},
      {"ATmega64",
       15,
       {"Startup: 1K CK + 65ms", "Startup: 16K CK", "Startup: 16K CK + 4.1ms", "Startup: 16K CK + 65ms"},
       "Oscillator Amplitude\r\ncheck for High amplitude"},
      {"ATmega16",
       0,
       {"Startup: 6 CK", "Startup: 4.1ms + 6 CK", "Startup: 65ms + 6 CK", "- reserved -"},
       "Enable internal 36 pF capacitor between XTAL1 and GND"},
      {"ATmega8", 2, kSetA, ""},
      {"ATmega32", 0, kSetA, "Enable internal 36 pF capacitor between XTAL1 and GND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.Cksel));
    TDeviceForm& h = Row(c.Device);
    h.ComboBox("ComboBox_CKSEL")->UserSelect(c.Cksel);
    EXPECT_EQ(Sut(h), c.Sut);
    EXPECT_EQ(h.CheckBox("CheckBox_FuseCKOPT")->Hint(), c.Hint);
  }
}

TEST_F(AtmegaForms, CkoptFuseWordsFromTheChip) {
  TDeviceForm& f = Row("ATmega128");
  // CKOPT programmed with an internal RC oscillator: shown unchecked and
  // disabled, so the form's word differs in bit 12 and a verify counts it.
  f.FuseBitsToUI(0xFD89E1);
  EXPECT_FALSE(f.CheckBox("CheckBox_FuseCKOPT")->Checked());
  EXPECT_FALSE(f.CheckBox("CheckBox_FuseCKOPT")->Enabled());
  EXPECT_EQ(f.FuseBitsFromUI(), 0xFD99E1u);
  EXPECT_FALSE(f.FuseBitsMatch(0xFD89E1));
  // CKOPT programmed with a crystal: the crystal items read ">1.0MHz".
  f.FuseBitsToUI(0xFD89EA);
  EXPECT_TRUE(f.CheckBox("CheckBox_FuseCKOPT")->Checked());
  const auto items = Items(f, "ComboBox_CKSEL");
  for (int i = 10; i < 16; ++i)
    EXPECT_EQ(items[static_cast<std::size_t>(i)],
              i % 2 == 0 ? "Ext. XTAL >1.0MHz, Fast startup" : "Ext. XTAL >1.0MHz, Slow startup");
  EXPECT_TRUE(f.FuseBitsMatch(0xFD89EA));
  // BODEN (low bit 6) and BODLEVEL (bit 7).
  struct Bod {
    std::uint8_t Low;
    const char* Text;
  };
  for (const Bod& b : {Bod{0xA1, "BOD Enabled, 2.7V"}, Bod{0x21, "BOD Enabled, 4.0V"}, Bod{0x61, "BOD Disabled"},
                       Bod{0xE1, "BOD Disabled"}}) {
    SCOPED_TRACE(b.Text);
    f.FuseBitsToUI(0xFD9900u | b.Low);
    EXPECT_EQ(Text(f, "ComboBox_BOD"), b.Text);
  }
  // Unused extended bits that are not all 1 never match.
  f.FuseBitsToUI(0xFD99E1);
  EXPECT_TRUE(f.FuseBitsMatch(0xFD99E1));
  EXPECT_FALSE(f.FuseBitsMatch(0x7D99E1));
  EXPECT_FALSE(f.FuseBitsMatch(0xF999E1));
  // M103C and WDTON in the extended byte.
  f.CheckBox("CheckBox_FuseM103C")->UserClick();
  f.CheckBox("CheckBox_FuseWDTON")->UserClick();
  EXPECT_EQ(f.FuseBitsFromUI(), 0xFE99E1u);
}

// --- Forms with JTAG and clock-divider fuses ---------------------------------------------------------

TEST_F(AtmegaForms, JtagDefaultWordRoundTripsOnAllSix) {
  for (const char* device : {"ATmega165", "ATmega162", "ATmega324", "ATmega644P", "ATmega324P", "ATmega164P"}) {
    SCOPED_TRACE(device);
    TDeviceForm& f = Row(device);
    f.FuseBitsToUI(0xFF9962);
    EXPECT_EQ(Checked(f), (std::set<std::string>{"JTAGEN", "SPI", "CKDIV8"}));
    EXPECT_EQ(Text(f, "ComboBox_BOD"), "BOD Disabled");
    EXPECT_EQ(Index(f, "ComboBox_BOOTSZ"), 0);
    EXPECT_EQ(Index(f, "ComboBox_SUT"), 2);
    EXPECT_EQ(Text(f, "ComboBox_CKSEL"), "Cal. Internal RC Oscillator");
    EXPECT_EQ(f.FuseBitsFromUI(), 0xFF9962u);
    EXPECT_EQ(f.CheckBox("CheckBox_FuseM161C") != nullptr, std::string(device) == "ATmega162");
    // None of the six has an RSTDISBL fuse.
    EXPECT_EQ(f.CheckBox("CheckBox_FuseRSTDISBL"), nullptr);
  }
}

TEST_F(AtmegaForms, JtagBrownOutCodesAndComparedBits) {
  // ATmega165: "Reserved" item 7 is code 000, extended byte 0xF1, and back.
  TDeviceForm& m165 = Row("ATmega165");
  m165.ComboBox("ComboBox_BOD")->UserSelect(7);
  EXPECT_EQ(m165.FuseBitsFromUI() >> 16, 0xF1u);
  m165.FuseBitsToUI(0xFF9962);
  m165.FuseBitsToUI(0xF19962);
  EXPECT_EQ(Index(m165, "ComboBox_BOD"), 7);
  // Its extended bit 0 is not compared; the ATmega324 group's is BODLEVEL0.
  m165.FuseBitsToUI(0xFF9962);
  EXPECT_TRUE(m165.FuseBitsMatch(0xFE9962));
  EXPECT_FALSE(m165.FuseBitsMatch(0xFD9962));
  TDeviceForm& m324 = Row("ATmega324P");
  EXPECT_FALSE(m324.FuseBitsMatch(0xFE9962));
  // ATmega324 group: the brown-out level is extended bits 2:0 (111
  // disabled, 110 1.8 V, 101 2.7 V, 100 4.3 V); bits 7:3 are no fuses,
  // written as 1 and not compared.
  const std::pair<std::uint32_t, const char*> levels[] = {
      {0xFF, "BOD Disabled"}, {0xFE, "BOD Enabled, 1.8V"}, {0xFD, "BOD Enabled, 2.7V"}, {0xFC, "BOD Enabled, 4.3V"}};
  for (const auto& [ext, text] : levels) {
    m324.FuseBitsToUI(ext << 16 | 0x9962);
    EXPECT_EQ(Text(m324, "ComboBox_BOD"), text);
    EXPECT_EQ(m324.FuseBitsFromUI() >> 16, ext);
  }
  m324.FuseBitsToUI(0x059962);
  EXPECT_EQ(Text(m324, "ComboBox_BOD"), "BOD Enabled, 2.7V");
  EXPECT_EQ(m324.FuseBitsFromUI() >> 16, 0xFDu);
  EXPECT_TRUE(m324.FuseBitsMatch(0x059962));
  m324.ComboBox("ComboBox_BOD")->UserSelect(1);
  EXPECT_EQ(m324.FuseBitsFromUI() >> 16, 0xFEu);

  // ATmega162: the five items' codes; 010 reads as "BOD Disabled" and is
  // written back as 111, so the verify of such a chip counts a difference.
  TDeviceForm& m162 = Row("ATmega162");
  const std::uint32_t codes[] = {7, 6, 3, 5, 4};
  for (int item = 0; item < 5; ++item) {
    SCOPED_TRACE(item);
    m162.ComboBox("ComboBox_BOD")->UserSelect(item);
    const std::uint32_t word = m162.FuseBitsFromUI();
    EXPECT_EQ(word >> 16, 0xF1u | codes[item] << 1);
    m162.FuseBitsToUI(0xFF9962);
    m162.FuseBitsToUI(word);
    EXPECT_EQ(Index(m162, "ComboBox_BOD"), item);
  }
  // Code 010 reads as "BOD Disabled"; untouched, the list writes it back as
  // it was read.
  m162.FuseBitsToUI(0xF59962);
  EXPECT_EQ(Text(m162, "ComboBox_BOD"), "BOD Disabled");
  EXPECT_EQ(m162.FuseBitsFromUI(), 0xF59962u);
  EXPECT_TRUE(m162.FuseBitsMatch(0xF59962));
  m162.ComboBox("ComboBox_BOD")->UserSelect(1);
  EXPECT_EQ(m162.FuseBitsFromUI(), 0xFD9962u);
  m162.FuseBitsToUI(0xFF9962);
  // M161C is extended bit 4 and compared; bit 0 is not.
  m162.CheckBox("CheckBox_FuseM161C")->UserClick();
  EXPECT_EQ(m162.FuseBitsFromUI(), 0xEF9962u);
  EXPECT_TRUE(m162.FuseBitsMatch(0xEE9962));
  EXPECT_FALSE(m162.FuseBitsMatch(0xFF9962));
}

TEST_F(AtmegaForms, JtagStartupTextsAndLockHints) {
  // Clock source 6 on ATmega165: set L1, the start-up choice kept.
  TDeviceForm& m165 = Row("ATmega165");
  m165.ComboBox("ComboBox_SUT")->UserSelect(1);
  m165.ComboBox("ComboBox_CKSEL")->UserSelect(6);
  EXPECT_EQ(Text(m165, "ComboBox_SUT"), "Startup: 4.1ms + 1k CK");
  EXPECT_EQ(Index(m165, "ComboBox_SUT"), 1);
  struct Case {
    const char* Device;
    int Cksel;
    Texts4 Sut;
  };
  const Case cases[] = {
      {"ATmega165", 3, kSetQ},
      {"ATmega162", 3, kSetQ},
      {"ATmega162", 4, {"Startup: 1k CK", "Startup: 4.1ms + 1k CK", "Startup: 65ms + 1k CK", "- reserved -"}},
      {"ATmega165",
       8,
       {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup:  1k CK", "Startup:  1k CK + 4.1ms"}},
      {"ATmega324",
       3,
       {"Startup: 6 CK + (14 CK)", "Startup: 6 CK + (14 CK+4ms)", "Startup: 6 CK + (14 CK+65ms)", "- reserved -"}},
      {"ATmega164P",
       3,
       {"Startup: 6 CK + (14 CK)", "Startup: 6 CK + (14 CK+4ms)", "Startup: 6 CK + (14 CK+65ms)", "- reserved -"}},
      {"ATmega644P",
       4,
       {"Startup:  1K CK + (14 CK)", "Startup:  1K CK + (14 CK+4.1ms)", "Startup:  1k CK + (14 CK+65ms)",
        "- reserved -"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.Cksel));
    TDeviceForm& f = Row(c.Device);
    f.ComboBox("ComboBox_CKSEL")->UserSelect(c.Cksel);
    EXPECT_EQ(Sut(f), c.Sut);
  }
  EXPECT_EQ(Items(Row("ATmega162"), "ComboBox_CKSEL")[4], "Ext. Lo-Freq. XTAL, No Int.Cap");
  EXPECT_EQ(Items(Row("ATmega165"), "ComboBox_CKSEL")[4], "Reserved");

  // Lock hints that differ from the ATmega328P form's.
  TDeviceForm& m162 = Row("ATmega162");
  m162.ComboBox("ComboBox_LB")->UserSelect(2);
  EXPECT_EQ(m162.Label_LockHint.Caption(),
            " Further programming and verification of the Flash and EEPROM is disabled in Parallel and SPI/JTAG "
            "Serial Programming mode. Also the Boot Lock bits and the Fuse bits are locked in both Serial and "
            "Parallel Programming mode.");
  TDeviceForm& m324 = Row("ATmega324");
  m324.ComboBox("ComboBox_BLB1")->UserSelect(0);
  EXPECT_EQ(m324.Label_LockHint.Caption(), " No restrictions for SPM or (E)LPM accessing the Boot Loader section.");
  m324.ComboBox("ComboBox_BLB0")->UserSelect(0);
  EXPECT_EQ(m324.Label_LockHint.Caption(), " No restrictions for SPM or LPM accessing the Application section.");
  m324.ComboBox("ComboBox_BLB0")->UserSelect(3);
  EXPECT_EQ(m324.Label_LockHint.Caption().substr(0, 56), " (E)LPM executing from the Boot Loader section is not al");
  TDeviceForm& m128 = Row("ATmega128");
  m128.ComboBox("ComboBox_BLB0")->UserSelect(0);
  EXPECT_EQ(m128.Label_LockHint.Caption(), " No restrictions for SPM or (E)LPM accessing the Application section.");
  TDeviceForm& m64 = Row("ATmega64");
  m64.ComboBox("ComboBox_BLB0")->UserSelect(0);
  EXPECT_EQ(m64.Label_LockHint.Caption(), " No restrictions for SPM or LPM accessing the Application section.");
  m64.ComboBox("ComboBox_LB")->UserSelect(1);
  EXPECT_NE(m64.Label_LockHint.Caption().find("SPI/JTAG"), std::string::npos);
  TDeviceForm& m8 = Row("ATmega8");
  m8.ComboBox("ComboBox_LB")->UserSelect(2);
  EXPECT_EQ(m8.Label_LockHint.Caption(),
            " Further programming and verification of the Flash and EEPROM is disabled in parallel and Serial "
            "Programming mode. The Fuse Bits are locked in both Serial and Parallel Programming modes.");
}

// --- Forms with the brown-out level in the high byte -------------------------------------------------

TEST_F(AtmegaForms, HighByteBrownOutForms) {
  TDeviceForm& m168 = Row("ATmega168");
  m168.FuseBitsToUI(0xF9DF62);
  EXPECT_EQ(Text(m168, "ComboBox_BOOTSZ"), "Boot block 1024 Words");
  EXPECT_EQ(Checked(m168), (std::set<std::string>{"SPIEN", "CKDIV8"}));
  EXPECT_EQ(m168.FuseBitsFromUI(), 0xF9DF62u);
  m168.ComboBox("ComboBox_BOOTSZ")->UserSelect(3);
  EXPECT_EQ(Text(m168, "ComboBox_BOOTSZ"), "Boot block 128 Words");
  m168.CheckBox("CheckBox_FuseBOOTRST")->UserClick();
  EXPECT_EQ(m168.FuseBitsFromUI() >> 16, 0xFEu);
  // BODLEVEL in high bits 2:0: 7 - code, and 000 the last item. 101 is
  // 2.7 V and 100 is 4.3 V, as the items write them.
  m168.FuseBitsToUI(0xF9DD62);
  EXPECT_EQ(Text(m168, "ComboBox_BOD"), "BOD Enabled, 2.7V");
  EXPECT_EQ(m168.FuseBitsFromUI(), 0xF9DD62u);
  m168.FuseBitsToUI(0xF9DC62);
  EXPECT_EQ(Text(m168, "ComboBox_BOD"), "BOD Enabled, 4.3V");
  EXPECT_EQ(m168.FuseBitsFromUI(), 0xF9DC62u);
  m168.FuseBitsToUI(0xF9D862);
  EXPECT_EQ(Index(m168, "ComboBox_BOD"), 7);
  EXPECT_EQ(Text(m168, "ComboBox_BOD"), "Reserved");
  EXPECT_EQ(m168.FuseBitsFromUI(), 0xF9D862u);
  EXPECT_TRUE(m168.FuseBitsMatch(0x01D862));
  EXPECT_FALSE(m168.FuseBitsMatch(0xF8D862));

  // ATmega48: LB alone.
  TDeviceForm& m48 = Row("ATmega48");
  EXPECT_EQ(m48.ComboBox("ComboBox_BLB0"), nullptr);
  EXPECT_EQ(m48.ComboBox("ComboBox_BOOTSZ"), nullptr);
  m48.ComboBox("ComboBox_LB")->UserSelect(1);
  m48.Label_LockHint.SetCaption("stale");
  m48.LockBitsToUI(0xFD);
  EXPECT_EQ(Index(m48, "ComboBox_LB"), 1);
  EXPECT_EQ(m48.Label_LockHint.Caption().substr(0, 35), " Further programming of the Flash a");
  EXPECT_EQ(m48.LockBitsFromUI(), 0xFFFEu);
  EXPECT_TRUE(m48.LockBitsMatch(0xFE));
  EXPECT_TRUE(m48.LockBitsMatch(0x02));
  EXPECT_FALSE(m48.LockBitsMatch(0xFC));
  m48.ComboBox("ComboBox_LB")->UserSelect(2);
  EXPECT_EQ(m48.LockBitsFromUI(), 0xFFFCu);
  EXPECT_TRUE(m48.LockBitsMatch(0xFC));
  m48.ComboBox("ComboBox_LB")->SetItemIndex(-1);
  EXPECT_EQ(m48.LockBitsFromUI(), 0xFFFCu);

  // ATmega48P: SELFPRGEN is extended bit 0; the low 17 bits are compared.
  TDeviceForm& m48p = Row("ATmega48P");
  EXPECT_EQ(m48p.FuseBitsFromUI(), 0xFFDF62u);
  m48p.CheckBox("CheckBox_FuseSELFPRGEN")->UserClick();
  EXPECT_EQ(m48p.FuseBitsFromUI(), 0xFEDF62u);
  EXPECT_TRUE(m48p.FuseBitsMatch(0x02DF62));
  EXPECT_FALSE(m48p.FuseBitsMatch(0xFFDF62));

  // Start-up texts of the crystal items: two blanks on ATmega48P, one on
  // ATmega168.
  m48p.ComboBox("ComboBox_CKSEL")->UserSelect(8);
  EXPECT_EQ(Sut(m48p)[2], "Startup:  1k CK");
  m168.ComboBox("ComboBox_CKSEL")->UserSelect(8);
  EXPECT_EQ(Sut(m168)[2], "Startup: 1k CK");
  m48p.ComboBox("ComboBox_CKSEL")->UserSelect(4);
  EXPECT_EQ(Sut(m48p)[0], "Startup: 1k CK");
}

// --- Forms of the LCD-controller chips ----------------------------------------------------------------

TEST_F(AtmegaForms, LcdControllerForms) {
  for (const char* device : {"ATmega3290P", "ATmega329P", "ATmega6490", "ATmega649"}) {
    SCOPED_TRACE(device);
    TDeviceForm& f = Row(device);
    f.FuseBitsToUI(0xFF9962);
    EXPECT_EQ(Checked(f), (std::set<std::string>{"JTAGEN", "SPIEN", "CKDIV8"}));
    EXPECT_EQ(Text(f, "ComboBox_BOOTSZ"), "Boot block 2048 Words");
    EXPECT_EQ(Index(f, "ComboBox_CKSEL"), 2);
    EXPECT_EQ(f.FuseBitsFromUI(), 0xFF9962u);
    EXPECT_TRUE(f.CheckBox("CheckBox_FuseRSTDISBL")->Enabled());
  }
  TDeviceForm& f = Row("ATmega649");
  f.CheckBox("CheckBox_FuseRSTDISBL")->UserClick();
  f.ComboBox("ComboBox_BOD")->UserSelect(3);
  EXPECT_EQ(Text(f, "ComboBox_BOD"), "BOD Enabled, 4.3v");
  EXPECT_EQ(f.FuseBitsFromUI() >> 16, 0xF8u);
  f.FuseBitsToUI(0xFF9962);
  f.FuseBitsToUI(0xFA9962);
  EXPECT_EQ(Text(f, "ComboBox_BOD"), "BOD Enabled, 2.7V");
  EXPECT_TRUE(f.CheckBox("CheckBox_FuseRSTDISBL")->Checked());
  f.ComboBox("ComboBox_CKSEL")->UserSelect(4);
  EXPECT_EQ(Sut(f), kSetQ);
  f.ComboBox("ComboBox_CKSEL")->UserSelect(6);
  EXPECT_EQ(Sut(f)[0], "Startup: 1k CK");
  f.ComboBox("ComboBox_CKSEL")->UserSelect(9);
  EXPECT_EQ(Sut(f)[0], "Startup:  1k CK + 65ms");
}

// A restart does not bring back a checked RSTDISBL on the LCD forms, while
// their other boxes come back; ATmega128 keeps neither the start-up texts
// nor the lock hint.
TEST_F(AtmegaForms, StoredSettingsOfTheLayouts) {
  {
    TDeviceForm& f = Open("ATmega3290P");
    f.CheckBox("CheckBox_FuseRSTDISBL")->UserClick();
    f.CheckBox("CheckBox_FuseWDTON")->UserClick();
    f.ComboBox("ComboBox_CKSEL")->UserSelect(6);
    current->Close();
    current.reset();
  }
  TDeviceForm& again = Open("ATmega3290P");
  EXPECT_FALSE(again.CheckBox("CheckBox_FuseRSTDISBL")->Checked());
  EXPECT_TRUE(again.CheckBox("CheckBox_FuseWDTON")->Checked());
  EXPECT_EQ(Index(again, "ComboBox_CKSEL"), 6);
  EXPECT_EQ(Sut(again)[0], "Startup: 1k CK");

  Open("ATmega128");
  current->Close();
  current.reset();
  Open("ATmega8");
  current->Close();
  current.reset();
  platform::TIniFile ini(SettingsFolder() + "MCU Settings.INI");
  EXPECT_FALSE(ini.ValueExists("Form_ATmega3290P", "CheckBox_FuseRSTDISBL_Checked"));
  EXPECT_TRUE(ini.ValueExists("Form_ATmega128", "CheckBox_FuseM103C_Checked"));
  EXPECT_TRUE(ini.ValueExists("Form_ATmega128", "ComboBox_SUT_ItemIndex"));
  EXPECT_FALSE(ini.ValueExists("Form_ATmega128", "ComboBox_SUT_Items_Count"));
  EXPECT_FALSE(ini.ValueExists("Form_ATmega128", "Label_LockHint_Caption"));
  EXPECT_TRUE(ini.ValueExists("Form_ATmega8", "CheckBox_FuseRSTDIS_Checked"));
  EXPECT_TRUE(ini.ValueExists("Form_ATmega8", "ComboBox_SUT_Items_Count"));
}

}  // namespace
}  // namespace test_forms_atmega
}  // namespace qb::programmer::test
