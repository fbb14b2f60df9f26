// The lock and fuse editors of the ATmega328P form, their settings in
// "MCU Settings.INI", and the device table against avr-libc.
#include <gtest/gtest.h>

#include <set>


#include "platform/ini.h"
#include "tests/programmer_core/prog_fixture.h"
#include "tests/support/run_tool.h"

namespace qb::programmer::test {
namespace test_editors {
namespace {

class Editors : public ProgFixture {
 protected:
  void SetUp() override {
    ProgFixture::SetUp();
    Attach();
    form = &MakeForm();
  }
  TComboBox& List(const char* name) { return *form->ComboBox(name); }
  TCheckBox& Box(const char* name) { return *form->CheckBox(name); }
  std::vector<std::string> SutTexts() { return List("ComboBox_SUT").Items(); }
  TDeviceForm* form = nullptr;
};

TEST_F(Editors, FuseWordRoundTripAndMatch) {
  form->FuseBitsToUI(0x07D962);  // the extended byte's unused bits read as 0
  EXPECT_EQ(form->FuseBitsFromUI(), 0xFFD962u);
  EXPECT_EQ(List("ComboBox_BOD").Text(), "BOD Disabled");
  EXPECT_EQ(List("ComboBox_BOOTSZ").Text(), "Boot block 2048 Words");
  EXPECT_EQ(List("ComboBox_SUT").ItemIndex(), 2);
  EXPECT_EQ(List("ComboBox_CKSEL").Text(), "Cal. Internal RC Oscillator");
  EXPECT_TRUE(Box("CheckBox_FuseSPIEN").Checked());
  EXPECT_FALSE(Box("CheckBox_FuseSPIEN").Enabled());
  EXPECT_TRUE(Box("CheckBox_FuseCKDIV8").Checked());
  EXPECT_FALSE(Box("CheckBox_FuseBOOTRST").Checked());
  EXPECT_TRUE(form->FuseBitsMatch(0x07D962));
  EXPECT_FALSE(form->FuseBitsMatch(0xFED962));  // BODLEVEL differs
  // Each field lands in its own bits: BOD item 3 (4.3 V), boot block 256
  // words, BOOTRST and WDTON programmed, CKOUT, SUT 1, CKSEL 15.
  const std::uint32_t word = 0xFCC69F;
  form->FuseBitsToUI(word);
  EXPECT_EQ(List("ComboBox_BOD").Text(), "BOD Enabled, 4.3V");
  EXPECT_EQ(List("ComboBox_BOOTSZ").Text(), "Boot block 256 Words");
  EXPECT_TRUE(Box("CheckBox_FuseWDTON").Checked());
  EXPECT_TRUE(Box("CheckBox_FuseBOOTRST").Checked());
  EXPECT_TRUE(Box("CheckBox_FuseCKOUT").Checked());
  EXPECT_FALSE(Box("CheckBox_FuseCKDIV8").Checked());
  EXPECT_EQ(form->FuseBitsFromUI(), word);
}

TEST_F(Editors, LockByteRoundTripHintsAndMatch) {
  form->LockBitsToUI(0xFF);
  EXPECT_EQ(form->LockBitsFromUI(), 0xFFFFu);
  EXPECT_EQ(form->Label_LockHint.Caption(), " No memory lock features enabled.");
  form->LockBitsToUI(0x3C);  // LB 00: mode 3, both boot locks at mode 1
  EXPECT_EQ(List("ComboBox_LB").Text(), "Mode 3");
  EXPECT_EQ(form->LockBitsFromUI(), 0xFFFCu);
  EXPECT_TRUE(form->LockBitsMatch(0x3C));
  EXPECT_TRUE(form->LockBitsMatch(0xFC));
  EXPECT_FALSE(form->LockBitsMatch(0x3E));
  // LB 01 is no mode: the LB selection stays, the boot locks and the LB hint
  // follow the byte (BLB0 01 is mode 4, BLB1 10 is mode 2).
  form->LockBitsToUI(0xE5);
  EXPECT_EQ(List("ComboBox_LB").Text(), "Mode 3");
  EXPECT_EQ(List("ComboBox_BLB0").Text(), "BLB0 Mode 4");
  EXPECT_EQ(List("ComboBox_BLB1").Text(), "BLB1 Mode 2");
  EXPECT_EQ(form->Label_LockHint.Caption().substr(0, 45), " Further programming and verification of the ");
  // Entering or clicking a boot lock list explains its item.
  List("ComboBox_BLB1").UserEnter();
  EXPECT_EQ(form->Label_LockHint.Caption(), " SPM is not allowed to write to the Boot Loader section.");
  List("ComboBox_BLB0").UserSelect(0);
  EXPECT_EQ(form->Label_LockHint.Caption(), " No restrictions for SPM or LPM accessing the Application section.");
}

TEST_F(Editors, StartupTextsFollowTheClockSelectorOnlyByUserOrHandler) {
  List("ComboBox_SUT").SetItemIndex(3);
  // A change by program runs no handler: the start-up texts stay.
  List("ComboBox_CKSEL").SetItemIndex(5);
  EXPECT_EQ(SutTexts()[0], "Startup: 6 CK");
  List("ComboBox_CKSEL").UserSelect(5);
  EXPECT_EQ(SutTexts(), (std::vector<std::string>{"Startup: 32k CK", "Startup: 4.1ms + 32k CK",
                                                   "Startup: 65ms + 32k CK", "- reserved -"}));
  EXPECT_EQ(List("ComboBox_SUT").Text(), "- reserved -");
  List("ComboBox_CKSEL").UserSelect(1);
  EXPECT_EQ(SutTexts(), (std::vector<std::string>(4, "?")));
  EXPECT_EQ(List("ComboBox_SUT").ItemIndex(), 3);
  List("ComboBox_CKSEL").UserSelect(14);
  EXPECT_EQ(SutTexts()[0], "Startup: 258 CK + 4.1ms");
  // Replacing the text of the selected item by itself loses the selection.
  List("ComboBox_SUT").SetItemText(3, "x");
  EXPECT_EQ(List("ComboBox_SUT").ItemIndex(), -1);
}

TEST_F(Editors, ListWithoutSelectionStaysInItsField) {
  form->FuseBitsToUI(0xFFD962);
  List("ComboBox_CKSEL").SetItemIndex(-1);
  List("ComboBox_BOOTSZ").SetItemIndex(-1);
  const std::uint32_t word = form->FuseBitsFromUI();
  EXPECT_EQ(word & ~0x60Fu, 0xFFD962u & ~0x60Fu) << std::hex << word;
  EXPECT_EQ(word >> 24, 0u);
}

TEST_F(Editors, SettingsAreStoredAndRestored) {
  form->FuseBitsToUI(0xFDD0E4);  // BOD 2.7 V, EESAVE, boot block 2048, BOOTRST, SUT 2, CKSEL 4
  List("ComboBox_LB").UserSelect(1);
  Box("CheckBox_FuseEESAVE").SetChecked(true);
  form->Close();
  current.reset();
  platform::TIniFile ini(SettingsFolder() + "MCU Settings.INI");
  const char* s = "Form_ATmega328P";
  EXPECT_EQ(ini.ReadString(s, "FormVersion", ""), "0");
  EXPECT_EQ(ini.ReadString(s, "CheckBox_FuseEESAVE_Checked", ""), "True");
  EXPECT_EQ(ini.ReadString(s, "CheckBox_FuseCKDIV8_Checked", ""), "False");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_BOD_ItemIndex", ""), "2");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_LB_ItemIndex", ""), "1");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_CKSEL_ItemIndex", ""), "4");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_SUT_Items_Count", ""), "4");
  EXPECT_EQ(ini.ReadString(s, "ComboBox_SUT_Items_Item0", ""), "Startup: 1k CK");
  EXPECT_FALSE(ini.ValueExists(s, "CheckBox_FuseSPIEN_Checked"));
  EXPECT_EQ(ini.ReadSection(s).size(), 21u);

  // The IDE writes only the CKSEL position: only that selection changes,
  // and the SUT texts stay as stored.
  ini.WriteString(s, "ComboBox_CKSEL_ItemIndex", "15");
  ASSERT_TRUE(ini.UpdateFile());
  settings->Reload();
  ASSERT_TRUE(ActivateDeviceForm(*state, current, "ATmega328P"));
  auto& again = *static_cast<TDeviceForm*>(current.get());
  EXPECT_EQ(again.ComboBox("ComboBox_CKSEL")->ItemIndex(), 15);
  EXPECT_EQ(again.ComboBox("ComboBox_SUT")->Items()[0], "Startup: 1k CK");
  EXPECT_EQ(again.ComboBox("ComboBox_LB")->ItemIndex(), 1);
  EXPECT_TRUE(again.CheckBox("CheckBox_FuseEESAVE")->Checked());
  EXPECT_EQ(again.ComboBox("ComboBox_BOD")->Text(), "BOD Enabled, 2.7V");
  EXPECT_EQ(again.Label_LockHint.Caption().substr(0, 31), " Further programming of the Fla");
}

TEST_F(Editors, IdeWrittenValuesAndOtherSectionsSurvive) {
  // What the IDE writes: its own spelling of booleans, a single list.
  current.reset();
  WriteText(SettingsFolder() + "MCU Settings.INI",
            "[Other]\r\nKeep=1\r\n[Form_ATmega328P]\r\nCheckBox_FuseWDTON_Checked=TRUE\r\nComboBox_BOD_ItemIndex=3\r\n");
  settings->Reload();
  ASSERT_TRUE(ActivateDeviceForm(*state, current, "ATmega328P"));
  auto& f = *static_cast<TDeviceForm*>(current.get());
  EXPECT_TRUE(f.CheckBox("CheckBox_FuseWDTON")->Checked());
  EXPECT_EQ(f.ComboBox("ComboBox_BOD")->ItemIndex(), 3);
  EXPECT_EQ(f.ComboBox("ComboBox_CKSEL")->ItemIndex(), 2);  // the default fuse word's
  f.Close();
  const std::string text = ReadText(SettingsFolder() + "MCU Settings.INI");
  EXPECT_NE(text.find("[Other]\r\nKeep=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("FormVersion=0\r\n"), std::string::npos);
}

TEST_F(Editors, ShowFillsBuffersOncePerSelectionAndBufferFillsKeepToTheDevice) {
  EXPECT_EQ(form->Label_CODEsize.Caption(), "32 K");
  EXPECT_EQ(form->Label_DATAsize.Caption(), "1024 Bytes");
  EXPECT_EQ(state->StatusPanel[0], " Device: ATmega328P");
  EXPECT_EQ(link->CodeWriteWait, 5);
  EXPECT_EQ(link->DataWriteWait, 4);
  std::fill(state->Buffers.CODEBuf.begin(), state->Buffers.CODEBuf.end(), 0x11);
  form->BufferEraseCODE();
  EXPECT_EQ(state->Buffers.CODEBuf[32767], 0xFF);
  EXPECT_EQ(state->Buffers.CODEBuf[32768], 0x11);
  std::fill(state->Buffers.DATABuf.begin(), state->Buffers.DATABuf.end(), 0xFF);
  form->BufferRandomDATA();
  EXPECT_TRUE(std::all_of(state->Buffers.DATABuf.begin() + 1024, state->Buffers.DATABuf.end(),
                          [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_GT(std::count_if(state->Buffers.DATABuf.begin(), state->Buffers.DATABuf.begin() + 1024,
                          [](std::uint8_t b) { return b != 0xFF; }),
            900);
  // A second show of the same form leaves the buffers alone.
  form->Show();
  EXPECT_EQ(state->Buffers.CODEBuf[32768], 0x11);
}

// Every row of the device table agrees with avr-libc's device header, but
// for the differences listed here by name: a new one fails.
TEST(DeviceTable, RowsAgreeWithAvrLibc) {
  // ATtiny26 writes its flash in pages of 16 words, though it cannot
  // program itself and so avr-libc gives it no SPM_PAGESIZE.
  // ATmega103 cannot program itself either and writes pages of 128 words;
  // avr-libc gives AT90PWM2 and AT90PWM3 no signature.
  // The headers of ATmega3250P and
  // ATmega325P only include those of ATmega3250 and ATmega325, so their
  // third signature bytes (06, 05) are not the devices' own (0E, 0D).
  // AT90S1200, AT90S2313 and AT90S8515: avr-libc counts one fuse byte,
  // which their forms never read or write (no fuse step, no fuse controls).
  // ATmega164P: avr-libc's header gives it 0F, and 0A to ATmega164A (the
  // two look swapped). ATmega3290P: avr-libc gives it the ATmega3290's
  // header, with 04.
  const std::set<std::pair<std::string, std::string>> expected = {
      {"ATtiny26", "SPM_PAGESIZE"},   {"ATmega103", "SPM_PAGESIZE"},   {"AT90PWM2", "SIGNATURE_0"},
      {"AT90PWM2", "SIGNATURE_1"},    {"AT90PWM2", "SIGNATURE_2"},     {"AT90PWM3", "SIGNATURE_0"},
      {"AT90PWM3", "SIGNATURE_1"},    {"AT90PWM3", "SIGNATURE_2"},
      {"ATmega3250P", "SIGNATURE_2"}, {"ATmega325P", "SIGNATURE_2"},   {"ATmega164P", "SIGNATURE_2"},
      {"ATmega3290P", "SIGNATURE_2"}, {"AT90S1200", "FUSE_MEMORY_SIZE"}, {"AT90S2313", "FUSE_MEMORY_SIZE"},
      {"AT90S8515", "FUSE_MEMORY_SIZE"}};
  // No avr-libc header of their own (ATmega324: no such device in avr-gcc):
  // nothing to check against.
  const std::set<std::string> unchecked = {"ATmega328PB", "ATmega324PB", "ATmega324"};
  ASSERT_GE(DeviceFormSpecs().size(), 33u);
  std::set<std::pair<std::string, std::string>> found;
  for (const TDeviceFormSpec& spec : DeviceFormSpecs()) {
    SCOPED_TRACE(spec.Name);
    std::string mcu = spec.Name;
    std::transform(mcu.begin(), mcu.end(), mcu.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string src = (qb::test::ScratchFolder("dev") / "io.c").string();
    WriteText(src, "#include <avr/io.h>\n");
    const auto run = qb::test::RunTool({"avr-gcc", "-mmcu=" + mcu, "-E", "-dM", src});
    auto macro = [&](const std::string& name) -> long {
      const std::string head = "#define " + name + " ";
      const std::size_t at = run.Output.find(head);
      if (at == std::string::npos) return -1;
      const char* value = run.Output.c_str() + at + head.size();
      while (*value == '(' || *value == ' ') ++value;
      return std::strtol(value, nullptr, 0);
    };
    if (unchecked.count(spec.Name)) {
      // When a header turns up, the row is to be checked against it.
      EXPECT_EQ(macro("FLASHEND"), -1);
      continue;
    }
    ASSERT_EQ(run.Code, 0) << run.Output;
    const long page = macro("SPM_PAGESIZE");
    const std::pair<const char*, bool> checks[] = {
        {"FLASHEND", macro("FLASHEND") + 1 == static_cast<long>(spec.CodeSize)},
        {"E2END", macro("E2END") + 1 == static_cast<long>(spec.DataSize)},
        {"SPM_PAGESIZE", (page < 0 ? 0 : page) == 2L * spec.PageWords},
        {"SIGNATURE_0", macro("SIGNATURE_0") == spec.Signature[0]},
        {"SIGNATURE_1", macro("SIGNATURE_1") == spec.Signature[1]},
        {"SIGNATURE_2", macro("SIGNATURE_2") == spec.Signature[2]},
        {"FUSE_MEMORY_SIZE", macro("FUSE_MEMORY_SIZE") == spec.FuseBytes}};
    for (const auto& [name, same] : checks)
      if (!same) found.insert({spec.Name, name});
    // The signature table of the link names the device by the same bytes.
    const std::uint32_t word = static_cast<std::uint32_t>(spec.Signature[0]) << 24 | spec.Signature[1] << 16 |
                               spec.Signature[2] << 8;
    EXPECT_NE(SignatureToDeviceNames(word).find(spec.Name + ":"), std::string::npos);
    EXPECT_NE(FindProgrammerDevice(spec.Name), nullptr);
  }
  EXPECT_EQ(found, expected);
  const TDeviceFormSpec* m328p = FindDeviceFormSpec("ATmega328P");
  ASSERT_NE(m328p, nullptr);
  EXPECT_EQ(m328p->DefaultFuse, 0xFFD962u);
}

}  // namespace
}  // namespace test_editors
}  // namespace qb::programmer::test
