// The lock-bit editor and the fuse-bit layouts of the 33 ATtiny and ATmega
// forms: lock values of the three lock byte layouts, the list codings, the
// fixed bits, the match rules and the default fuse words.
#include <gtest/gtest.h>

#include "tests/programmer_core/editor_fixture.h"

namespace qb::programmer::test {
namespace test_lock_fuse_editors {
namespace {

using Editors33 = EditorFixture;

// --- Lock editor -------------------------------------------------------------------

// Layout A (ATmega328), B (ATtiny2313) and C (ATtiny12): the lock value of
// each choice; -1 is no selection.
TEST_F(Editors33, LockValuesOfTheThreeLayouts) {
  struct Case {
    const char* Device;
    int LB, BLB0, BLB1;
    std::uint32_t Value;
    const char* Hint;  // after a click on LB
  };
  const Case cases[] = {
      {"ATmega328", 0, 0, 0, 0xFFFF, " No memory lock features enabled."},
      {"ATmega328", 2, 0, 0, 0xFFFC, nullptr},
      {"ATmega328", 1, 2, 2, 0xFFC2, nullptr},
      {"ATmega328", 0, 3, 1, 0xFFE7, nullptr},
      {"ATmega328", 2, 2, 2, 0xFFC0, nullptr},
      {"ATmega328", 0, -1, 0, 0xFFF3, nullptr},  // no BLB0 selection counts as "BLB0 Mode 3"
      {"ATtiny2313", 0, 0, 0, 0xFFFF, nullptr},
      {"ATtiny2313", 1, 0, 0, 0xFFFE, nullptr},
      {"ATtiny2313", 2, 0, 0, 0xFFFC, nullptr},
      {"ATtiny2313", -1, 0, 0, 0xFFFC, ""},  // as "Mode 3", with an empty hint
      {"ATtiny12", 0, 0, 0, 0xFFFF, nullptr},
      {"ATtiny12", 1, 0, 0, 0xFFFB, " Further programming of the FLASH and EEPROM is disabled."},
      {"ATtiny12", 2, 0, 0, 0xFFF9, " Further programming and verifying of the FLASH and EEPROM is disabled."},
      {"ATtiny12", -1, 0, 0, 0xFFF9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " LB " + std::to_string(c.LB) + " BLB0 " + std::to_string(c.BLB0));
    TDeviceForm& f = Make(c.Device);
    f.ComboBox("ComboBox_LB")->SetItemIndex(c.LB);
    if (TComboBox* blb0 = f.ComboBox("ComboBox_BLB0")) {
      blb0->SetItemIndex(c.BLB0);
      f.ComboBox("ComboBox_BLB1")->SetItemIndex(c.BLB1);
    }
    EXPECT_EQ(f.LockBitsFromUI(), c.Value);
    f.ComboBox("ComboBox_LB")->UserSelect(c.LB);
    if (c.Hint) {
      EXPECT_EQ(f.Label_LockHint.Caption(), c.Hint);
    }
  }
}

TEST_F(Editors33, LockByteShownInTheLists) {
  // Layout B: LB 01 stands for no mode; the selection stays and the hint is
  // written again from it.
  TDeviceForm& b = Make("ATtiny2313");
  b.ComboBox("ComboBox_LB")->SetItemIndex(2);
  b.Label_LockHint.SetCaption("stale");
  b.LockBitsToUI(0xFD);
  EXPECT_EQ(Index(b, "ComboBox_LB"), 2);
  EXPECT_EQ(b.Label_LockHint.Caption().substr(0, 45), " Further programming and verification of the ");

  // Layout C: 0xFB (bit 1 only) is "Mode 2", 0xFD (bit 2 only) no mode.
  TDeviceForm& c = Make("ATtiny15");
  c.LockBitsToUI(0xFB);
  EXPECT_EQ(Text(c, "ComboBox_LB"), "Mode 2");
  c.LockBitsToUI(0xFD);
  EXPECT_EQ(Text(c, "ComboBox_LB"), "Mode 2");
  c.LockBitsToUI(0xF9);
  EXPECT_EQ(Text(c, "ComboBox_LB"), "Mode 3");

  // Layout A: 0x00 selects the three "Mode 3" items and LB text 2; 0x3F
  // item 0 everywhere (bits 7-6 play no part); the boot lock lists do not
  // touch the hint.
  TDeviceForm& a = Make("ATmega644");
  a.LockBitsToUI(0x00);
  EXPECT_EQ(Text(a, "ComboBox_LB"), "Mode 3");
  EXPECT_EQ(Text(a, "ComboBox_BLB0"), "BLB0 Mode 3");
  EXPECT_EQ(Text(a, "ComboBox_BLB1"), "BLB1 Mode 3");
  EXPECT_EQ(a.Label_LockHint.Caption(),
            " Further programming and verification of the Flash and EEPROM is disabled in Parallel and Serial "
            "Programming mode. The Boot Lock bits and Fuse bits are locked in both Serial and Parallel Programming "
            "mode.");
  a.LockBitsToUI(0x3F);
  EXPECT_EQ(Index(a, "ComboBox_LB"), 0);
  EXPECT_EQ(Index(a, "ComboBox_BLB0"), 0);
  EXPECT_EQ(Index(a, "ComboBox_BLB1"), 0);
  a.LockBitsToUI(0xD7);  // BLB1 01, BLB0 01, LB 11
  EXPECT_EQ(Text(a, "ComboBox_BLB0"), "BLB0 Mode 4");
  EXPECT_EQ(Text(a, "ComboBox_BLB1"), "BLB1 Mode 4");
  EXPECT_EQ(a.Label_LockHint.Caption(), " No memory lock features enabled.");
}

TEST_F(Editors33, LockMatchComparesOnlyTheFieldBits) {
  TDeviceForm& a = Make("ATmega328PB");
  EXPECT_TRUE(a.LockBitsMatch(0x3F));
  a.ComboBox("ComboBox_BLB0")->SetItemIndex(1);
  EXPECT_EQ(a.LockBitsFromUI(), 0xFFFBu);
  EXPECT_FALSE(a.LockBitsMatch(0xFF));
  EXPECT_TRUE(a.LockBitsMatch(0x3B));
  TDeviceForm& b = Make("ATtiny85");
  b.ComboBox("ComboBox_LB")->SetItemIndex(1);
  EXPECT_TRUE(b.LockBitsMatch(0x02));
  EXPECT_TRUE(b.LockBitsMatch(0xFE));
  EXPECT_FALSE(b.LockBitsMatch(0xFF));
  TDeviceForm& c = Make("ATtiny12");
  c.ComboBox("ComboBox_LB")->SetItemIndex(1);
  EXPECT_TRUE(c.LockBitsMatch(0x03));  // bits 0 and 3-7 play no part
  EXPECT_FALSE(c.LockBitsMatch(0xFD));
}

// Every valid selection of every layout comes back from its own lock byte.
TEST_F(Editors33, EveryLockSelectionRoundTrips) {
  for (const char* device : {"ATtiny828", "ATtiny2313", "ATtiny12"}) {
    TDeviceForm& f = Make(device);
    const bool boot = f.ComboBox("ComboBox_BLB0") != nullptr;
    for (int lb = 0; lb < 3; ++lb)
      for (int b0 = 0; b0 < (boot ? 4 : 1); ++b0)
        for (int b1 = 0; b1 < (boot ? 4 : 1); ++b1) {
          SCOPED_TRACE(std::string(device) + " " + std::to_string(lb) + std::to_string(b0) + std::to_string(b1));
          f.ComboBox("ComboBox_LB")->SetItemIndex(lb);
          if (boot) {
            f.ComboBox("ComboBox_BLB0")->SetItemIndex(b0);
            f.ComboBox("ComboBox_BLB1")->SetItemIndex(b1);
          }
          const std::uint32_t value = f.LockBitsFromUI();
          // Scramble the lists, then load the byte back.
          f.ComboBox("ComboBox_LB")->SetItemIndex((lb + 1) % 3);
          if (boot) {
            f.ComboBox("ComboBox_BLB0")->SetItemIndex((b0 + 1) % 4);
            f.ComboBox("ComboBox_BLB1")->SetItemIndex((b1 + 2) % 4);
          }
          f.LockBitsToUI(value & 0xFF);
          EXPECT_EQ(Index(f, "ComboBox_LB"), lb);
          if (boot) {
            EXPECT_EQ(Index(f, "ComboBox_BLB0"), b0);
            EXPECT_EQ(Index(f, "ComboBox_BLB1"), b1);
          }
          EXPECT_TRUE(f.LockBitsMatch(value & 0xFF));
        }
  }
}

// The hint of each lock list, by its own selection, from the device's set.
TEST_F(Editors33, LockHintsOfTheDevicesSets) {
  struct Case {
    const char* Device;
    const char* List;
    int Index;
    const char* Hint;
  };
  const Case cases[] = {
      {"ATtiny441", "ComboBox_LB", 2,
       " Further programming and verification of the Flash and EEPROM is disabled in High-voltage and Serial "
       "Programming mode. The Fuse bits are locked in both Serial and High-voltage Programming mode."},
      {"ATtiny26", "ComboBox_LB", 1,
       " Further programming of the Flash and EEPROM is disabled in parallel and serial programming mode. The Fuse "
       "bits are locked in both serial and parallel programming mode."},
      {"ATtiny24", "ComboBox_LB", 1,
       " Further programming of the Flash and EEPROM is disabled in High-voltage and Serial Programming mode. The "
       "Fuse bits are locked in both Serial and High-voltage Programming mode. DebugWire is disabled."},
      {"ATmega8515", "ComboBox_LB", 2,
       " Further programming and verification of the Flash and EEPROM is disabled in parallel and Serial "
       "Programming mode. The Fuse Bits are locked in both Serial and Parallel Programming modes."},
      {"ATtiny828", "ComboBox_BLB1", 1, " SPM is not allowed to write to the Boot Loader section."},
      {"ATmega644", "ComboBox_BLB0", 0, " No restrictions for SPM or LPM accessing the Application section."},
      {"ATmega644", "ComboBox_BLB0", 3,
       " (E)LPM executing from the Boot Loader section is not allowed to read from the Application section. If "
       "Interrupt Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the "
       "Application section."},
      {"ATmega2560", "ComboBox_BLB0", 0, " No restrictions for SPM or (E)LPM accessing the Application section."},
      {"ATmega2561", "ComboBox_BLB1", 0, " No restrictions for SPM or (E)LPM accessing the Boot Loader section."},
      {"ATmega2561", "ComboBox_BLB1", 1, " SPM is not allowed to write to the Boot Loader section."},
      {"ATmega32U4", "ComboBox_BLB1", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " " + c.List);
    TDeviceForm& f = Make(c.Device);
    f.ComboBox(c.List)->UserSelect(c.Index);
    EXPECT_EQ(f.Label_LockHint.Caption(), c.Hint);
  }
  // The lists of each layout.
  EXPECT_EQ(Make("ATtiny828").LockLists.size(), 3u);
  EXPECT_EQ(Make("ATtiny841").LockLists.size(), 1u);
  EXPECT_EQ(Make("ATtiny15").LockLists.size(), 1u);
}

// --- Fuse layouts -----------------------------------------------------------------------

void CheckAll(TDeviceForm& f, bool checked) {
  for (auto& box : f.FuseBoxes) box->SetChecked(checked);
}
void SelectAll(TDeviceForm& f, int index) {
  for (auto& list : f.FuseLists) list->SetItemIndex(index);
}

TEST_F(Editors33, FuseWordsOfTheControls) {
  TDeviceForm& t = Make("ATtiny2313");
  CheckAll(t, true);
  SelectAll(t, 0);
  EXPECT_EQ(t.FuseBitsFromUI(), 0xFE0E00u);
  CheckAll(t, false);
  t.CheckBox("CheckBox_FuseSPIEN")->SetChecked(true);
  EXPECT_EQ(t.FuseBitsFromUI(), 0xFFDFC0u);
  t.ComboBox("ComboBox_SUT")->SetItemIndex(2);
  t.ComboBox("ComboBox_CKSEL")->SetItemIndex(13);
  EXPECT_EQ(t.FuseBitsFromUI(), 0xFFDFEDu);
  // rev: "BOD Enabled, 4.3V" is H3-H1 = 100; 000 is the last "Reserved".
  t.ComboBox("ComboBox_BOD")->SetItemIndex(3);
  EXPECT_EQ(t.FuseBitsFromUI() >> 9 & 7, 4u);
  t.FuseBitsToUI(0xFFD164);
  EXPECT_EQ(Index(t, "ComboBox_BOD"), 7);
  EXPECT_EQ(Text(t, "ComboBox_BOD"), "Reserved");

  t.FuseBitsToUI(0xFFDF64);
  EXPECT_EQ(t.FuseBitsFromUI(), 0xFFDF64u);
  EXPECT_TRUE(t.FuseBitsMatch(0x03DF64));   // E7-E1 lie outside the mask
  EXPECT_FALSE(t.FuseBitsMatch(0x00DF64));  // SELFPRGEN differs
}

// One field of a word and what the list shows for it, the field the shown
// item writes when the user chooses it, and that an untouched list builds
// the field again as it was loaded.
TEST_F(Editors33, ListCodings) {
  struct Case {
    const char* Device;
    const char* List;
    std::uint32_t Word;   // loaded
    const char* Shown;    // the list's text afterwards
    std::uint32_t Field;  // mask of the field
    std::uint32_t Back;   // the field the shown item's code gives
  };
  const Case cases[] = {
      // lvl3 with the code 111 that no item stands for.
      {"ATtiny441", "ComboBox_BOD", 0xFFDF62, "BOD Level, 1.8V", 0x000700, 0x000600},
      {"ATtiny441", "ComboBox_BOD", 0xFFDC62, "BOD Level, 4.3V", 0x000700, 0x000400},
      {"ATtiny828", "ComboBox_BODPD", 0x7FDF6E, "Sampled", 0xC00000, 0x400000},
      {"ATtiny828", "ComboBox_BODACT", 0xEFDF6E, "Enabled", 0x300000, 0x200000},
      {"ATtiny828", "ComboBox_BOOTSZ", 0xF9DF6E, "1024 words", 0x060000, 0x000000},
      {"ATtiny441", "ComboBox_ULPOSC", 0x7FDF62, "512 kHz", 0xE00000, 0x600000},
      // lvl4a, lvl4b and dn4.
      {"ATmega328PB", "ComboBox_BOD", 0xFDD962, "BOD Enabled, 2.7V", 0x070000, 0x050000},
      {"ATmega328PB", "ComboBox_BOD", 0xFFD962, "BOD Disabled", 0x070000, 0x070000},
      {"ATmega328", "ComboBox_BOD", 0xFBD962, "BOD Disabled", 0x070000, 0x070000},
      {"ATmega324PB", "ComboBox_BOD", 0x0D9962, "BOD Enabled, 2.7V", 0x070000, 0x050000},
      {"ATmega324PB", "ComboBox_BOD", 0x0F9962, "BOD Disabled", 0x070000, 0x070000},
      {"ATmega324PB", "ComboBox_BOD", 0x0B9962, "BOD Disabled", 0x070000, 0x070000},
      {"ATmega168PB", "ComboBox_BOD", 0xF9DC62, "BOD Enabled, 4.3V", 0x000700, 0x000400},
      {"ATmega168PB", "ComboBox_BOD", 0xF9D862, "BOD Enabled, 4.3V", 0x000700, 0x000400},
      // pair: 01 is shown as "BOD Disabled", whose own code is 11.
      {"ATmega8515", "ComboBox_BOD", 0x00D961, "BOD Disabled", 0x0000C0, 0x0000C0},
      {"ATmega8515", "ComboBox_BOD", 0x00D921, "BOD Enabled, 4.0V", 0x0000C0, 0x000000},
      {"ATtiny12", "ComboBox_BOD", 0x000092, "BOD Enabled, 1.8V", 0x0000C0, 0x000080},
      // t167.
      {"ATtiny167", "ComboBox_BOD", 0xFFDB62, "BOD Enabled, 2.3V", 0x000700, 0x000300},
      {"ATtiny87", "ComboBox_BOD", 0xFFD862, "BOD Enabled, 2.0V", 0x000700, 0x000000},
      {"ATtiny87", "ComboBox_BOD", 0xFFDC62, "BOD Enabled, 4.3V", 0x000700, 0x000400},
      // rev, idx boot sizes.
      {"ATmega644", "ComboBox_BOD", 0xFD9962, "BOD Enabled, 2.7V", 0x070000, 0x050000},
      {"ATmega644", "ComboBox_BOOTSZ", 0xFF9B62, "Boot block 1024 Words", 0x000600, 0x000200},
      {"ATmega2560", "ComboBox_BOD", 0xFC9962, "BOD Enabled, 4.3v", 0x070000, 0x040000},
      {"ATmega32U4", "ComboBox_BOOTSZ", 0xF3985E, "Boot block 2048 Words", 0x000600, 0x000000},
      {"ATmega88PB", "ComboBox_BOOTSZ", 0xFFDF62, "Boot block 128 Words", 0x060000, 0x060000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " " + c.List + " " + std::to_string(c.Word));
    TDeviceForm& f = Make(c.Device);
    f.FuseBitsToUI(c.Word);
    EXPECT_EQ(Text(f, c.List), c.Shown);
    EXPECT_EQ(f.FuseBitsFromUI() & c.Field, c.Word & c.Field);
    const TFuseListSpec* spec = nullptr;
    for (const TFuseListSpec& l : f.Editor().FuseLists)
      if (l.Name == c.List) spec = &l;
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(EncodeFuseField(*spec, f.ComboBox(c.List)->ItemIndex()) << spec->Low, c.Back);
  }
  // ATtiny13: the four empty brown-out items give H2-H1 = 00, which loads
  // back as "BOD Enabled, 4.3V".
  TDeviceForm& t13 = Make("ATtiny13");
  ASSERT_EQ(Items(t13, "ComboBox_BOD").size(), 8u);
  for (int empty = 4; empty < 8; ++empty) {
    t13.ComboBox("ComboBox_BOD")->SetItemIndex(empty);
    EXPECT_EQ(Text(t13, "ComboBox_BOD"), "");
    const std::uint32_t word = t13.FuseBitsFromUI();
    EXPECT_EQ(word & 0x0600, 0u);
    t13.FuseBitsToUI(word);
    EXPECT_EQ(Text(t13, "ComboBox_BOD"), "BOD Enabled, 4.3V");
  }
  // Every t167 item has its own code.
  TDeviceForm& t167 = Make("ATtiny167");
  for (int i = 0; i < 8; ++i) {
    t167.ComboBox("ComboBox_BOD")->SetItemIndex(i);
    const std::uint32_t word = t167.FuseBitsFromUI();
    t167.ComboBox("ComboBox_BOD")->SetItemIndex((i + 3) % 8);
    t167.FuseBitsToUI(word);
    EXPECT_EQ(Index(t167, "ComboBox_BOD"), i);
  }
}

TEST_F(Editors33, SpecialMatchRules) {
  TDeviceForm& t12 = Make("ATtiny12");
  const std::uint32_t low12 = t12.FuseBitsFromUI() & 0xFF;
  for (std::uint32_t above : {0x000000u, 0xFFFF00u, 0x123400u, 0xAB000000u})
    EXPECT_TRUE(t12.FuseBitsMatch(above | low12)) << std::hex << above;
  EXPECT_FALSE(t12.FuseBitsMatch(low12 ^ 0x10));

  TDeviceForm& t15 = Make("ATtiny15");
  const std::uint32_t low15 = t15.FuseBitsFromUI() & 0xF3;
  for (std::uint32_t extra : {0x000000u, 0x00000Cu, 0x000004u, 0x12340Cu, 0xFFFF00u})
    EXPECT_TRUE(t15.FuseBitsMatch(low15 | extra)) << std::hex << extra;
  EXPECT_FALSE(t15.FuseBitsMatch(low15 | 0x01000000));  // bits 24-31 must be 0
  EXPECT_FALSE(t15.FuseBitsMatch(low15 ^ 0x20));

  TDeviceForm& m15 = Make("ATmega8515");
  const std::uint32_t word = m15.FuseBitsFromUI();
  EXPECT_EQ(word, 0x00D9E1u);
  EXPECT_TRUE(m15.FuseBitsMatch(word));
  EXPECT_FALSE(m15.FuseBitsMatch(word | 0x010000));
  EXPECT_FALSE(m15.FuseBitsMatch(word | 0xFF0000));

  // ATmega328PB's CFD box is shown and stored but no fuse operation reads
  // or sets it; ATmega324PB's acts on E3.
  TDeviceForm& pb = Make("ATmega328PB");
  TCheckBox* cfd = pb.CheckBox("CheckBox_FuseCFD");
  ASSERT_NE(cfd, nullptr);
  cfd->SetChecked(true);
  EXPECT_EQ(pb.FuseBitsFromUI(), 0xFFD962u);
  pb.FuseBitsToUI(0xF7D962);
  EXPECT_TRUE(cfd->Checked());
  pb.FuseBitsToUI(0xFFD962);
  EXPECT_TRUE(cfd->Checked());
  EXPECT_TRUE(pb.FuseBitsMatch(0xF7D962));
  TDeviceForm& m324 = Make("ATmega324PB");
  EXPECT_TRUE(m324.CheckBox("CheckBox_FuseCFD")->Checked());
  m324.CheckBox("CheckBox_FuseCFD")->SetChecked(false);
  EXPECT_EQ(m324.FuseBitsFromUI(), 0xFF9962u);
}

// A list without a selection changes only its own field, on every form.
TEST_F(Editors33, ListWithoutSelectionStaysInItsField) {
  for (const TDefaultFuse& d : kDefaultFuses) {
    TDeviceForm& f = Make(d.Device);
    // A selection in every list (ATtiny828's clock source has none at first).
    for (auto& list : f.FuseLists)
      if (list->ItemIndex() < 0) list->SetItemIndex(0);
    const std::uint32_t base = f.FuseBitsFromUI();
    for (std::size_t i = 0; i < f.FuseLists.size(); ++i) {
      const TFuseListSpec& spec = f.Editor().FuseLists[i];
      SCOPED_TRACE(std::string(d.Device) + " " + spec.Name);
      const int kept = f.FuseLists[i]->ItemIndex();
      f.FuseLists[i]->SetItemIndex(-1);
      const std::uint32_t field = ((1u << spec.Width) - 1) << spec.Low;
      const std::uint32_t word = f.FuseBitsFromUI();
      EXPECT_EQ(word & ~field, base & ~field);
      // The clock source, the start-up time and the idx boot sizes give all
      // ones; every list coded by cases gives 0.
      const bool ones = spec.Coding == TFuseCoding::Idx;
      EXPECT_EQ(word & field, ones ? field : 0u);
      f.FuseLists[i]->SetItemIndex(kept);
    }
  }
}

// Lists that take typed text (ATtiny441's BODACT, BODPD and ULPOSC, ATtiny828's
// boot size): a text that is no item leaves no selection and its field 0.
TEST_F(Editors33, TypedTextInTheEditableLists) {
  TDeviceForm& f = Make("ATtiny441");
  TComboBox& ulposc = *f.ComboBox("ComboBox_ULPOSC");
  ulposc.UserEditText("64 kHz");
  EXPECT_EQ(ulposc.ItemIndex(), 6);
  EXPECT_EQ(f.FuseBitsFromUI() >> 21 & 7, 6u);
  ulposc.UserEditText("1 MHz");
  EXPECT_EQ(ulposc.ItemIndex(), -1);
  EXPECT_EQ(f.FuseBitsFromUI() >> 21 & 7, 0u);
  std::vector<std::string> editable;
  for (const TDefaultFuse& d : kDefaultFuses)
    for (const TFuseListSpec& l : FindEditorSpec(d.Device)->FuseLists)
      if (l.Editable) editable.push_back(std::string(d.Device) + " " + l.Name);
  EXPECT_EQ(editable, (std::vector<std::string>{
                          "ATtiny828 ComboBox_BOOTSZ", "ATtiny828 ComboBox_BODACT", "ATtiny828 ComboBox_BODPD",
                          "ATtiny441 ComboBox_BODACT", "ATtiny441 ComboBox_BODPD", "ATtiny441 ComboBox_ULPOSC",
                          "ATtiny841 ComboBox_BODACT", "ATtiny841 ComboBox_BODPD", "ATtiny841 ComboBox_ULPOSC"}));
}

// The default word of every form: what the controls show, the word they
// build again and whether it matches the default.
TEST_F(Editors33, DefaultWords) {
  struct Case {
    const char* Device;
    std::uint32_t Built;
    bool Matches;
    const char* Checked;  // the checked boxes, by fuse name
    const char* Bod;
    const char* Clock;  // "" when no clock source is selected
    int Sut;            // -2: the form has no start-up list
  };
  const Case cases[] = {
      // BOD code 111 has no item: shown as the 1.8 V level, built as it was
      // loaded; L5 (ATtiny441, ATtiny841) and E3 (ATtiny828) are no fuses
      // and built as 1. ATtiny828's clock source is CKSEL1-0.
      {"ATtiny828", 0xFFDF6E, true, "SPI CKDIV8", "BOD Enabled, 1.8V", "Cal. Internal RC Oscillator", 2},
      {"ATtiny441", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Level, 1.8V", "Calibrated Internal RC Oscillator 8.0MHz", 0},
      {"ATtiny841", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Level, 1.8V", "Calibrated Internal RC Oscillator 8.0MHz", 0},
      {"ATtiny4313", 0xFFDF64, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8MHz", 2},
      {"ATtiny2313", 0xFFDF64, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8MHz", 2},
      {"ATtiny1634", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 4MHz", 2},
      {"ATtiny167", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny87", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny861", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny461", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny261", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8.0MHz", 2},
      // Two fuse bytes: the extended byte of the built word is fixed at 0xFF.
      {"ATtiny26", 0xFFF7E1, true, "SPIEN", "BOD Disabled", "Calibrated Internal RC Oscillator 1.0 MHz (PLL Clock)", 2},
      {"ATtiny85", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny45", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny25", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny84", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny44", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny24", 0xFFDF62, true, "SPIEN CKDIV8", "BOD Disabled", "Calibrated Internal RC Oscillator 8.0MHz", 2},
      {"ATtiny13", 0xFFFF6A, true, "SPIEN CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator - 9.6MHz", 2},
      // One fuse byte; its BOD pair 01 is shown as "BOD Disabled" and built
      // as it was loaded.
      {"ATtiny12", 0xFFFF52, true, "SPI", "BOD Disabled", "Int RCosc, Startup: 6 CK + 67ms", -2},
      {"ATtiny15", 0xFFFF5C, true, "SPI", "BOD Disabled", "Startup: 18 CK + 64ms", -2},
      {"ATmega328PB", 0xFFD962, true, "SPI CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator", 2},
      // E7-E4 are no fuses (built as 1).
      {"ATmega324PB", 0xF79962, true, "CFD JTAGEN SPI CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator", 2},
      {"ATmega32U4", 0xF3995E, true, "HWBE JTAGEN SPI CKDIV8", "BOD Enabled, 2.6V", "Ext. XTAL >8.0MHz, Fast startup",
       1},
      {"ATmega168PB", 0xF9DF62, true, "SPI CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator", 2},
      {"ATmega88PB", 0xF9DF62, true, "SPI CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator", 2},
      // E7-E1 are no fuses (built as 1).
      {"ATmega48PB", 0xFFDF62, true, "SPI CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator", 2},
      {"ATmega328", 0xFFD962, true, "SPIEN CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator", 2},
      {"ATmega8535", 0x00D9E1, true, "SPI", "BOD Disabled", "Cal. Internal RC Oscillator - 1MHz", 2},
      {"ATmega8515", 0x00D9E1, true, "SPI", "BOD Disabled", "Cal. Internal RC Oscillator - 1MHz", 2},
      {"ATmega644", 0xFF9962, true, "JTAGEN SPI CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator", 2},
      {"ATmega2561", 0xFF9962, true, "JTAGEN SPI CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator", 2},
      {"ATmega2560", 0xFF9962, true, "JTAGEN SPI CKDIV8", "BOD Disabled", "Cal. Internal RC Oscillator", 2},
  };
  ASSERT_EQ(std::size(cases), std::size(kDefaultFuses));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    TDeviceForm& f = Make(c.Device);
    EXPECT_EQ(f.FuseBitsFromUI(), c.Built) << std::hex << f.FuseBitsFromUI();
    EXPECT_EQ(f.FuseBitsMatch(DefaultFuse(c.Device)), c.Matches);
    EXPECT_TRUE(f.FuseBitsMatch(f.FuseBitsFromUI()));
    std::string checked;
    for (auto& box : f.FuseBoxes)
      if (box->Checked()) checked += (checked.empty() ? "" : " ") + box->Name.substr(13);
    EXPECT_EQ(checked, c.Checked);
    EXPECT_EQ(Text(f, "ComboBox_BOD"), c.Bod);
    EXPECT_EQ(Text(f, "ComboBox_CKSEL"), c.Clock);
    if (c.Sut == -2) {
      EXPECT_EQ(f.ComboBox("ComboBox_SUT"), nullptr);
    } else {
      EXPECT_EQ(Index(f, "ComboBox_SUT"), c.Sut);
    }
    // The lock editor starts at "Mode 1" with its first text.
    EXPECT_EQ(f.LockBitsFromUI(), 0xFFFFu);
    EXPECT_EQ(f.Label_LockHint.Caption(), " No memory lock features enabled.");
    // Loading the built word again gives the same word.
    f.FuseBitsToUI(c.Built);
    EXPECT_EQ(f.FuseBitsFromUI(), c.Built);
  }
}

}  // namespace
}  // namespace test_lock_fuse_editors
}  // namespace qb::programmer::test
