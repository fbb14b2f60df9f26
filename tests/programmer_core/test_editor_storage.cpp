// The editors' control states in "MCU Settings.INI", and the editors of
// the 33 forms writing and verifying the lock and fuse bytes of an emulated
// chip.
#include <gtest/gtest.h>

#include "platform/ini.h"
#include "tests/programmer_core/editor_fixture.h"

namespace qb::programmer::test {
namespace test_editor_storage {
namespace {

class EditorStorage : public EditorFixture {
 protected:
  std::string SettingsFile() const { return SettingsFolder() + "MCU Settings.INI"; }
};
using Texts = std::vector<std::string>;

TEST_F(EditorStorage, SessionIsStoredInTheDevicesSection) {
  Make("ATtiny2313");  // the folder and the state
  WriteSettings("[Other]\r\nKeep=1\r\n");
  TDeviceForm& f = Make("ATtiny2313");
  f.Show();
  f.ComboBox("ComboBox_CKSEL")->UserSelect(6);
  f.ComboBox("ComboBox_SUT")->UserSelect(1);
  f.CheckBox("CheckBox_FuseCKDIV8")->UserClick();
  f.CheckBox("CheckBox_FuseWDTON")->UserClick();
  f.ComboBox("ComboBox_LB")->UserSelect(1);
  f.Close();
  platform::TIniFile ini(SettingsFile());
  const char* s = "Form_ATtiny2313";
  EXPECT_EQ(ini.ReadString(s, "FormVersion", ""), "0");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_CKSEL_ItemIndex", ""), "6");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_SUT_ItemIndex", ""), "1");
  EXPECT_EQ(ini.ReadString(s, "CheckBox_FuseCKDIV8_Checked", ""), "False");
  EXPECT_EQ(ini.ReadString(s, "CheckBox_FuseWDTON_Checked", ""), "True");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_SUT_Items_Count", ""), "4");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_SUT_Items_Item0", ""), "Startup: 6 CK");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_SUT_Items_Item2", ""), "Startup: 6 CK + 64ms");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_LB_ItemIndex", ""), "1");
  EXPECT_EQ(ini.ReadString(s, "Label_LockHint_Caption", "").substr(0, 30), " Further programming of the Fl");
  auto keys = ini.ReadSection(s);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (Texts{"CheckBox_FuseCKDIV8_Checked", "CheckBox_FuseCKOUT_Checked", "CheckBox_FuseDWEN_Checked",
                         "CheckBox_FuseEESAVE_Checked", "CheckBox_FuseRSTDISBL_Checked",
                         "CheckBox_FuseSELFPRGEN_Checked", "CheckBox_FuseWDTON_Checked", "ComboBox_BOD_ItemIndex",
                         "ComboBox_CKSEL_ItemIndex", "ComboBox_LB_ItemIndex", "ComboBox_SUT_ItemIndex",
                         "ComboBox_SUT_Items_Count", "ComboBox_SUT_Items_Item0", "ComboBox_SUT_Items_Item1",
                         "ComboBox_SUT_Items_Item2", "ComboBox_SUT_Items_Item3", "FormVersion",
                         "Label_LockHint_Caption"}));
  EXPECT_EQ(ini.ReadString("Other", "Keep", ""), "1");

  // The next form of the device comes back as it was left, texts and all.
  TDeviceForm& again = Make("ATtiny2313");
  again.Show();
  EXPECT_EQ(again.FuseBitsFromUI(), f.FuseBitsFromUI());
  EXPECT_EQ(Items(again, "ComboBox_SUT"), Items(f, "ComboBox_SUT"));
  EXPECT_EQ(again.Label_LockHint.Caption(), f.Label_LockHint.Caption());
}

// The IDE writes the section in its own spelling and only the keys its
// dialog has: here only the clock-source position.
TEST_F(EditorStorage, IdeWrittenSectionChangesOnlyWhatItHolds) {
  TDeviceForm& fresh = Make("ATtiny2313");
  WriteSettings("[Form_ATTINY2313]\r\nComboBox_CKSEL_ItemIndex=13\r\n");
  TDeviceForm& f = Make("ATtiny2313");
  f.Show();
  EXPECT_EQ(Index(f, "ComboBox_CKSEL"), 13);
  // Restoring runs no handler: the start-up texts are the default word's.
  EXPECT_EQ(Items(f, "ComboBox_SUT"), Items(fresh, "ComboBox_SUT"));
  EXPECT_EQ(f.FuseBitsFromUI(), (fresh.FuseBitsFromUI() & ~0x0Fu) | 13);
  EXPECT_EQ(f.LockBitsFromUI(), fresh.LockBitsFromUI());
  EXPECT_EQ(f.Label_LockHint.Caption(), fresh.Label_LockHint.Caption());
}

// A stored start-up list of another length is ignored; the position and the
// other keys still come back.
TEST_F(EditorStorage, StartupListOfAnotherLengthIsIgnored) {
  TDeviceForm& fresh = Make("ATmega644");
  WriteSettings(
            "[Form_ATmega644]\r\nComboBox_SUT_Items_Count=3\r\nComboBox_SUT_Items_Item0=a\r\n"
            "ComboBox_SUT_Items_Item1=b\r\nComboBox_SUT_Items_Item2=c\r\nComboBox_SUT_ItemIndex=3\r\n"
            "CheckBox_FuseOCDEN_Checked=True\r\n");
  TDeviceForm& f = Make("ATmega644");
  f.Show();
  EXPECT_EQ(Items(f, "ComboBox_SUT"), Items(fresh, "ComboBox_SUT"));
  EXPECT_EQ(Index(f, "ComboBox_SUT"), 3);
  EXPECT_TRUE(f.CheckBox("CheckBox_FuseOCDEN")->Checked());
}

// The stored properties of a few forms, by the keys their sections get.
TEST_F(EditorStorage, StoredKeysOfTheForms) {
  struct Case {
    const char* Device;
    std::size_t Keys;
    std::vector<const char*> Present, Absent;
  };
  const Case cases[] = {
      {"ATtiny12", 6, {"CheckBox_FuseRSTDISBL_Checked", "ComboBox_BOD_ItemIndex", "ComboBox_CKSEL_ItemIndex"},
       {"ComboBox_SUT_Items_Count", "CheckBox_FuseSPI_Checked"}},
      {"ATtiny26", 15, {"CheckBox_FusePLLCK_Checked", "CheckBox_FuseCKOPT_Checked"}, {}},
      {"ATtiny828", 20, {"ComboBox_BLB1_ItemIndex", "CheckBox_FuseBOOTRST_Checked"},
       {"ComboBox_BOOTSZ_ItemIndex", "ComboBox_BODPD_ItemIndex"}},
      {"ATmega328PB", 22, {"CheckBox_FuseCFD_Checked", "ComboBox_BOOTSZ_ItemIndex"}, {}},
      {"ATmega168PB", 20, {"CheckBox_FuseBOOTRST_Checked"}, {"ComboBox_BOOTSZ_ItemIndex"}},
      {"ATmega8515", 19, {"CheckBox_Fuse8515C_Checked", "CheckBox_FuseCKOPT_Checked"}, {}},
      {"ATtiny441", 1, {}, {"ComboBox_LB_ItemIndex"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& f = Make(c.Device);
    f.Show();
    f.Close();
    platform::TIniFile ini(SettingsFile());
    const std::string s = std::string("Form_") + c.Device;
    EXPECT_EQ(ini.ReadSection(s).size(), c.Keys);
    EXPECT_TRUE(ini.ValueExists(s, "FormVersion"));
    for (const char* key : c.Present) EXPECT_TRUE(ini.ValueExists(s, key)) << key;
    for (const char* key : c.Absent) EXPECT_FALSE(ini.ValueExists(s, key)) << key;
  }
}

// ATtiny441, ATtiny841, ATtiny167 and ATtiny87 store nothing: every new
// form starts from its creation defaults.
TEST_F(EditorStorage, FormsWithoutStorageStartFromTheirDefaults) {
  for (const char* device : {"ATtiny441", "ATtiny841", "ATtiny167", "ATtiny87"}) {
    SCOPED_TRACE(device);
    TDeviceForm& first = Make(device);
    first.Show();
    const std::uint32_t word = first.FuseBitsFromUI();
    first.ComboBox("ComboBox_LB")->UserSelect(2);
    first.ComboBox("ComboBox_CKSEL")->UserSelect(8);
    first.CheckBox("CheckBox_FuseEESAVE")->UserClick();
    first.Close();
    platform::TIniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadSection(std::string("Form_") + device), Texts{"FormVersion"});
    // Even keys written by someone else are not read.
    ini.WriteString(std::string("Form_") + device, "ComboBox_LB_ItemIndex", "1");
    ASSERT_TRUE(ini.UpdateFile());
    settings->Reload();
    TDeviceForm& next = Make(device);
    next.Show();
    EXPECT_EQ(Index(next, "ComboBox_LB"), 0);
    EXPECT_EQ(next.Label_LockHint.Caption(), " No memory lock features enabled.");
    EXPECT_EQ(next.FuseBitsFromUI(), word);
  }
}

// --- On the emulated chip ----------------------------------------------------------

class EditorsOnTheChip : public EditorStorage, public ::testing::WithParamInterface<const char*> {
 protected:
  // The chip of the programmer's device list; where no memory sizes are
  // known for it (no avr-libc header), one made after the device's row.
  void AttachChip(const TDeviceFormSpec& row) {
    const DeviceInfo* known = FindProgrammerDevice(row.Name);
    ASSERT_NE(known, nullptr) << row.Name;
    if (known->FlashBytes != 0) {
      Attach(row.Name.c_str());
      return;
    }
    chip = *known;
    chip.FlashBytes = row.CodeSize;
    chip.EepromBytes = row.DataSize;
    chip.PageBytes = row.PageBytes();
    chip.FuseBytes = static_cast<std::uint32_t>(row.FuseBytes);
    programmer = &bus.Attach(chip);
    link = std::make_unique<ProgrammerLink>(bus, clock, pump, prompt);
    link->ProcessMessages();
  }
  DeviceInfo chip{};
};

TEST_P(EditorsOnTheChip, WrittenFusesAndLockVerifyClean) {
  const char* device = GetParam();
  const TDeviceFormSpec* spec = FindDeviceFormSpec(device);
  if (!spec) GTEST_SKIP() << device << " has no row in the device table yet";
  AttachChip(*spec);
  settings = std::make_unique<TMcuSettings>(SettingsFolder());
  state = std::make_unique<TProgrammerState>(*link, *settings);
  state->DeviceListText = device;
  ASSERT_TRUE(ActivateDeviceForm(*state, current, device));
  auto& f = *static_cast<TDeviceForm*>(current.get());
  const int bytes = spec->FuseBytes;
  auto chipFuses = [&] {
    std::uint32_t w = 0;
    for (int i = 0; i < bytes; ++i) w |= static_cast<std::uint32_t>(programmer->Chip.Fuses[i]) << 8 * i;
    return w;
  };
  const std::uint32_t byteMask = bytes == 3 ? 0xFFFFFF : bytes == 2 ? 0xFFFF : 0xFF;

  // ATtiny828's own default word leaves its clock source without a choice.
  if (f.ComboBox("ComboBox_CKSEL")->ItemIndex() < 0) f.ComboBox("ComboBox_CKSEL")->UserSelect(2);
  f.ComboBox("ComboBox_LB")->UserSelect(1);
  if (TCheckBox* eesave = f.CheckBox("CheckBox_FuseEESAVE")) eesave->UserClick();
  f.ComboBox("ComboBox_BOD")->UserSelect(1);
  for (std::uint32_t i = 0; i < spec->CodeSize; ++i) state->Buffers.CODEBuf[i] = static_cast<std::uint8_t>(i * 7);
  for (std::uint32_t i = 0; i < spec->DataSize; ++i) state->Buffers.DATABuf[i] = static_cast<std::uint8_t>(i + 3);
  EXPECT_TRUE(f.ProgramDevice());
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(chipFuses(), f.FuseBitsFromUI() & byteMask) << std::hex << chipFuses();
  bool aborted = true;
  f.VerifyDevice(0, aborted);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(state->VerifyErrorsCODE, 0);
  EXPECT_EQ(state->VerifyErrorsDATA, 0);
  EXPECT_EQ(state->VerifyErrorsLOCK, 0);
  EXPECT_EQ(state->VerifyErrorsFUSE, 0);

  // A list without a selection: the fuse step is refused with a message and
  // the chip keeps the fuses of the erase.
  f.ComboBox("ComboBox_BOD")->SetItemIndex(-1);
  EXPECT_FALSE(f.ProgramDevice());
  EXPECT_EQ(MessageTexts(), Texts{kFuseSelectionMissing});
  EXPECT_EQ(chipFuses(), spec->DefaultFuse & byteMask);
}

std::vector<const char*> DeviceNames() {
  std::vector<const char*> names;
  for (const TDefaultFuse& d : kDefaultFuses) names.push_back(d.Device);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Forms33, EditorsOnTheChip, ::testing::ValuesIn(DeviceNames()),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace test_editor_storage
}  // namespace qb::programmer::test
