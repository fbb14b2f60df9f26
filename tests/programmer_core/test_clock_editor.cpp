// The clock source and start-up editor of the 33 ATtiny and ATmega forms:
// the start-up texts of each clock source, the CKOPT and PLLCK boxes, the
// ATtiny15 brown-out choice, and which actions run the handlers.
#include <gtest/gtest.h>

#include "tests/programmer_core/editor_fixture.h"

namespace qb::programmer::test {
namespace test_clock_editor {
namespace {

using ClockEditor = EditorFixture;
using Texts = std::vector<std::string>;

// The user picks a clock source: the start-up list shows that source's
// texts and keeps its selection.
TEST_F(ClockEditor, StartupTextsOfEachClockSource) {
  struct Case {
    const char* Device;
    int Source;
    Texts Startup;
  };
  const Texts reserved(4, "?");
  const Case cases[] = {
      {"ATtiny2313", 1, reserved},
      {"ATtiny4313", 6, {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 64ms", "- reserved -"}},
      {"ATtiny1634", 15,
       {"Startup:  1k CK + 65ms", "Startup: 16k CK", "Startup: 16k CK + 4.1ms", "Startup: 16k CK + 65ms"}},
      {"ATtiny85", 1,
       {"Startup:  1k CK + 8ms", "Startup: 16k CK + 8ms", "Startup:  1k CK + 68ms", "Startup: 16k CK + 68ms"}},
      {"ATtiny24", 3, {"Startup: 6 CK + 64ms", "Startup: 6 CK + 64ms", "Startup: 6 CK +  4ms", "Startup: 1 CK"}},
      {"ATtiny44", 6, {"Startup:  1k CK +  4ms", "Startup:  1k CK + 64ms", "Startup: 32k CK + 64ms", "- reserved -"}},
      {"ATtiny861", 2,
       {"Startup: 6 CK + (14CK)", "Startup: 6 CK + (14CK+4ms)", "Startup: 6 CK + (14CK+64ms)", "- reserved -"}},
      // ATtiny167's "Reserved" entries show the texts of their codes' sets.
      {"ATtiny167", 1,
       {"Startup:  1kCK+8ms + (14CK+8ms)", "Startup: 16kCK+8ms + (14CK+8ms)", "Startup:  1kCK+64ms + (14CK+8ms)",
        "Startup: 16kCK+64ms + (14CK+8ms)"}},
      {"ATtiny87", 6, {"Startup:  1k CK + (4ms)", "Startup:  1k CK + (64ms)", "Startup: 32k CK + (64ms)", "- reserved -"}},
      {"ATtiny261", 12,
       {"Startup: 258 CK + (14CK+4.1ms)", "Startup: 258 CK + (14CK+65ms)", "Startup:  1k CK + (14CK)",
        "Startup:  1k CK + (14CK+4.1ms)"}},
      {"ATtiny441", 9, {"Startup: 16k CK + (14CK+16ms)", "- reserved -"}},
      {"ATtiny841", 6, {"Startup:  1k CK + (14CK+16ms)", "Startup: 32k CK + (14CK+16ms)"}},
      {"ATtiny828", 1,
       {"Startup: 6 CK + 20CK", "Startup: 6 CK + 20CK + 4.1ms", "Startup: 6 CK + 20CK + 65ms",
        "Startup: 6 CK + 20CK + 65ms"}},
      {"ATtiny13", 3, {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 64ms", "- reserved -"}},
      {"ATtiny13", 1, {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 65ms", "- reserved -"}},
      {"ATtiny26", 9, {"Startup:  1k CK + 4.1ms", "Startup:  1k CK + 64ms", "Startup: 32k CK + 64ms", "- reserved -"}},
      {"ATtiny26", 5, {"Startup: 18 CK", "Startup: 18 CK + 4.1ms", "Startup: 18 CK + 65ms", "Startup:  6 CK + 4.1ms"}},
      {"ATmega8535", 9, {"Startup:  1k CK + 4.1ms", "Startup:  1k CK + 65ms", "Startup: 32k CK + 65ms", "- reserved -"}},
      {"ATmega8515", 12,
       {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup:  1k CK", "Startup:  1k CK + 4.1ms"}},
      {"ATmega328PB", 4,
       {"Startup: 19 CK +1k CK", "Startup: 19 CK + 4.1ms + 1k CK", "Startup: 19 CK + 65ms + 1k CK", "- reserved -"}},
      {"ATmega48PB", 5,
       {"Startup: 19 CK +32k CK", "Startup: 19 CK + 4.1ms + 32k CK", "Startup: 19 CK + 65ms + 32k CK", "- reserved -"}},
      {"ATmega88PB", 9,
       {"Startup:  1k CK + 19 CK + 65ms", "Startup: 16k CK + 19 CK", "Startup: 16k CK + 19 CK + 4.1ms",
        "Startup: 16k CK + 19 CK + 65ms"}},
      {"ATmega324PB", 3,
       {"Startup: 6CK + 14CK", "Startup: 6CK + (14CK+4.1ms)", "Startup: 6CK + (14CK+65ms)", "- reserved -"}},
      {"ATmega324PB", 11,
       {"Startup:  1k CK + (14CK+65ms)", "Startup: 16k CK + 14 CK", "Startup: 16k CK + (14CK+4.1ms)",
        "Startup: 16k CK + (14CK+65ms)"}},
      {"ATmega32U4", 6,
       {"Startup: 14CK +1k CK", "Startup: (14CK+4.1ms) + 1k CK", "Startup: (14CK+65ms) + 1k CK", "- reserved -"}},
      {"ATmega32U4", 8,
       {"Startup: 258CK + (14CK+4.1ms)", "Startup: 258CK + (14CK+65ms)", "Startup:  1kCK + 14CK",
        "Startup:  1kCK + (14CK+4.1ms)"}},
      {"ATmega328", 7, {"Startup: 1k CK + 65ms", "Startup: 16k CK", "Startup: 16k CK + 4.1ms", "Startup: 16k CK + 65ms"}},
      {"ATmega2560", 4, {"Startup: 1k CK", "Startup: 4.1ms + 1k CK", "Startup: 65ms + 1k CK", "- reserved -"}},
      {"ATmega2561", 6,
       {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup:  1k CK", "Startup:  1k CK + 4.1ms"}},
      {"ATmega644", 3, {"Startup: 6 CK + (14 CK)", "Startup: 6 CK + (14 CK+4ms)", "Startup: 6 CK + (14 CK+65ms)",
                        "- reserved -"}},
      {"ATmega644", 4, {"Startup:  1K CK + (14 CK)", "Startup:  1K CK + (14 CK+4.1ms)", "Startup:  1k CK + (14 CK+65ms)",
                        "- reserved -"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + " source " + std::to_string(c.Source));
    TDeviceForm& f = Make(c.Device);
    f.ComboBox("ComboBox_SUT")->SetItemIndex(1);
    f.ComboBox("ComboBox_CKSEL")->UserSelect(c.Source);
    EXPECT_EQ(Items(f, "ComboBox_SUT"), c.Startup);
    EXPECT_EQ(Index(f, "ComboBox_SUT"), 1);
  }
}

TEST_F(ClockEditor, LoadedWordsAndSourcesWithoutTexts) {
  // ATtiny2313, CKSEL 0 and SUT 3 loaded: set S1 with its last entry chosen.
  TDeviceForm& t = Make("ATtiny2313");
  t.FuseBitsToUI(0xFFDF30);
  EXPECT_EQ(Items(t, "ComboBox_SUT"),
            (Texts{"Startup: 6 CK", "Startup: 6 CK + 4.1ms", "Startup: 6 CK + 65ms", "- reserved -"}));
  EXPECT_EQ(Text(t, "ComboBox_SUT"), "- reserved -");
  // No clock source: the texts stay and the start-up selection is set back,
  // also when it is none.
  const Texts before = Items(t, "ComboBox_SUT");
  for (int sut : {2, -1}) {
    t.ComboBox("ComboBox_SUT")->SetItemIndex(sut);
    t.ComboBox("ComboBox_CKSEL")->UserSelect(-1);
    EXPECT_EQ(Items(t, "ComboBox_SUT"), before);
    EXPECT_EQ(Index(t, "ComboBox_SUT"), sut);
  }
  // ATtiny13 and ATtiny828 have no texts beyond their four sources.
  TDeviceForm& t13 = Make("ATtiny13");
  const Texts t13Texts = Items(t13, "ComboBox_SUT");
  t13.ComboBox("ComboBox_CKSEL")->SetItemIndex(3);
  t13.ComboBox("ComboBox_CKSEL")->SetItemIndex(7);  // beyond the list: none
  t13.ComboBox_CKSELClick();
  EXPECT_EQ(Items(t13, "ComboBox_SUT"), t13Texts);
  // ATtiny828's clock source is CKSEL1-0: its default word (low byte 0x6E)
  // selects the internal oscillator; 0 and 1 ("External Clock" both) show
  // the same texts.
  TDeviceForm& t828 = Make("ATtiny828");
  EXPECT_EQ(Text(t828, "ComboBox_CKSEL"), "Cal. Internal RC Oscillator");
  t828.ComboBox("ComboBox_CKSEL")->UserSelect(0);
  const Texts zero = Items(t828, "ComboBox_SUT");
  t828.ComboBox("ComboBox_CKSEL")->UserSelect(1);
  EXPECT_EQ(Items(t828, "ComboBox_SUT"), zero);
  EXPECT_EQ(zero[2], zero[3]);
  // Bits 3-2 of the low byte are no part of it.
  t828.FuseBitsToUI(0xFFDF61);
  EXPECT_EQ(Index(t828, "ComboBox_CKSEL"), 1);
  t828.FuseBitsToUI(0xFFDF6F);
  EXPECT_EQ(Text(t828, "ComboBox_CKSEL"), "Internal 32kHz ULP Oscillator");
}

// A selection made by program runs no handler; FuseBitsToUI calls it.
TEST_F(ClockEditor, OnlyUserChoicesRunTheHandlers) {
  TDeviceForm& f = Make("ATmega328PB");
  const Texts before = Items(f, "ComboBox_SUT");
  f.ComboBox("ComboBox_CKSEL")->SetItemIndex(1);
  EXPECT_EQ(Items(f, "ComboBox_SUT"), before);
  f.ComboBox("ComboBox_CKSEL")->UserSelect(1);
  EXPECT_EQ(Items(f, "ComboBox_SUT"), Texts(4, "?"));
  TDeviceForm& m = Make("ATmega8535");
  m.ComboBox("ComboBox_CKSEL")->UserSelect(12);
  m.CheckBox("CheckBox_FuseCKOPT")->SetChecked(true);  // by program: no new crystal texts
  EXPECT_EQ(Items(m, "ComboBox_CKSEL")[10], "Ext. XTAL 0.4-0.9MHz, Fast startup");
  TDeviceForm& t15 = Make("ATtiny15");
  t15.ComboBox("ComboBox_BOD")->SetItemIndex(2);
  EXPECT_EQ(Items(t15, "ComboBox_CKSEL")[3], "Startup: 18 CK + 8us");
}

TEST_F(ClockEditor, CkoptOfTheAtmega8535) {
  TDeviceForm& f = Make("ATmega8535");
  TCheckBox& ckopt = *f.CheckBox("CheckBox_FuseCKOPT");
  TComboBox& cksel = *f.ComboBox("ComboBox_CKSEL");
  // The default word's source 1 turns CKOPT off; the crystal entries are
  // the variant without CKOPT.
  EXPECT_FALSE(ckopt.Enabled());
  EXPECT_EQ(ckopt.Hint(), "");
  EXPECT_EQ(cksel.Items()[12], "Ext. XTAL 0.9-3.0MHz, Fast startup");
  EXPECT_EQ(cksel.Items()[15], "Ext. XTAL 3.0-8.0MHz, Slow startup");
  // Source 12: CKOPT on, unchecked, with the amplitude hint.
  cksel.UserSelect(12);
  EXPECT_TRUE(ckopt.Enabled());
  EXPECT_FALSE(ckopt.Checked());
  EXPECT_EQ(ckopt.Hint(), "Oscillator Amplitude\r\ncheck for High amplitude");
  // A click on CKOPT rewrites the crystal entries, keeps source 12 and
  // leaves the start-up list alone.
  f.ComboBox("ComboBox_SUT")->SetItemIndex(3);
  const Texts startup = Items(f, "ComboBox_SUT");
  ckopt.UserClick();
  EXPECT_TRUE(ckopt.Checked());
  EXPECT_EQ(Texts(cksel.Items().begin() + 10, cksel.Items().end()),
            (Texts{"Ext. XTAL >1.0MHz, Fast startup", "Ext. XTAL >1.0MHz, Slow startup",
                   "Ext. XTAL >1.0MHz, Fast startup", "Ext. XTAL >1.0MHz, Slow startup",
                   "Ext. XTAL >1.0MHz, Fast startup", "Ext. XTAL >1.0MHz, Slow startup"}));
  EXPECT_EQ(cksel.ItemIndex(), 12);
  EXPECT_EQ(Items(f, "ComboBox_SUT"), startup);
  EXPECT_EQ(Index(f, "ComboBox_SUT"), 3);
  // Source 2 turns CKOPT off and empties its hint; the crystal texts stay.
  cksel.UserSelect(2);
  EXPECT_FALSE(ckopt.Enabled());
  EXPECT_FALSE(ckopt.Checked());
  EXPECT_EQ(ckopt.Hint(), "");
  EXPECT_EQ(cksel.Items()[10], "Ext. XTAL >1.0MHz, Fast startup");
  // Back to 12: CKOPT on again, unchecked; the texts change only at the
  // next click or fuse load.
  cksel.UserSelect(12);
  EXPECT_TRUE(ckopt.Enabled());
  EXPECT_FALSE(ckopt.Checked());
  EXPECT_EQ(cksel.Items()[10], "Ext. XTAL >1.0MHz, Fast startup");
  f.FuseBitsToUI(0x00D9EC);
  EXPECT_EQ(cksel.Items()[10], "Ext. XTAL 0.4-0.9MHz, Fast startup");
  EXPECT_EQ(cksel.ItemIndex(), 12);
  // The other hints.
  const std::pair<int, const char*> hints[] = {{0, "Enable internal 36 pF capacitor between XTAL1 and GND"},
                                               {5, "Enable internal capacitors on XTAL1 and GND"},
                                               {8, "Enable internal capacitors on XTAL1 and GND"},
                                               {9, "Enable internal capacitors on XTAL1 and XTAL2"},
                                               {-1, ""}};
  for (const auto& [source, hint] : hints) {
    cksel.UserSelect(source);
    EXPECT_TRUE(ckopt.Enabled()) << source;
    EXPECT_EQ(ckopt.Hint(), hint) << source;
  }
}

TEST_F(ClockEditor, PllckAndCkoptOfTheAttiny26) {
  TDeviceForm& f = Make("ATtiny26");
  TCheckBox& pll = *f.CheckBox("CheckBox_FusePLLCK");
  TCheckBox& ckopt = *f.CheckBox("CheckBox_FuseCKOPT");
  TComboBox& cksel = *f.ComboBox("ComboBox_CKSEL");
  f.FuseBitsToUI(0x00F761);  // source 1, PLLCK programmed
  EXPECT_TRUE(pll.Enabled());
  EXPECT_TRUE(pll.Checked());
  EXPECT_EQ(f.FuseBitsFromUI() & 0x80, 0u);
  cksel.UserSelect(2);
  EXPECT_FALSE(pll.Enabled());
  EXPECT_FALSE(pll.Checked());
  cksel.UserSelect(1);
  EXPECT_TRUE(pll.Enabled());
  EXPECT_FALSE(pll.Checked());
  cksel.UserSelect(-1);
  EXPECT_FALSE(pll.Enabled());
  // CKOPT: off for 1-4 and 10-15, else on with the source's hint.
  const std::pair<int, const char*> cases[] = {{12, nullptr},
                                               {3, nullptr},
                                               {0, "Enable internal 36 pF capacitor between XTAL1 and GND"},
                                               {7, "Enable internal 36 pF capacitor between XTAL1 and GND"},
                                               {9, "Enable internal 36 pF capacitors between XTAL1(2) and GND"}};
  for (const auto& [source, hint] : cases) {
    ckopt.SetEnabled(true);
    ckopt.SetChecked(true);
    cksel.UserSelect(source);
    EXPECT_EQ(ckopt.Enabled(), hint != nullptr) << source;
    EXPECT_EQ(ckopt.Checked(), hint != nullptr) << source;
    EXPECT_EQ(ckopt.Hint(), hint ? hint : "") << source;
  }
}

TEST_F(ClockEditor, BrownOutChoiceOfTheAttiny15) {
  TDeviceForm& f = Make("ATtiny15");
  TComboBox& bod = *f.ComboBox("ComboBox_BOD");
  TComboBox& cksel = *f.ComboBox("ComboBox_CKSEL");
  cksel.SetItemIndex(3);
  bod.UserSelect(2);
  EXPECT_EQ(cksel.Items(), (Texts{"Startup: 18 CK + 64ms", "Startup: 18 CK + 64ms", "Startup: 18 CK + 4ms",
                                  "Startup: 18 CK + 32us"}));
  EXPECT_EQ(cksel.ItemIndex(), 3);
  bod.UserSelect(0);
  EXPECT_EQ(cksel.Items()[3], "Startup: 18 CK + 8us");
  EXPECT_EQ(cksel.ItemIndex(), 3);
  bod.UserSelect(1);
  EXPECT_EQ(cksel.Items()[3], "Startup: 18 CK + 32us");
  bod.UserSelect(-1);
  EXPECT_EQ(cksel.Items()[3], "Startup: 18 CK + 32us");
  // A loaded word runs the same handler: BOD disabled gives 8us again.
  f.FuseBitsToUI(0x00005F);
  EXPECT_EQ(cksel.Items()[3], "Startup: 18 CK + 8us");
  EXPECT_EQ(cksel.ItemIndex(), 3);
}

// Every handler of every form, run on every choice, keeps the number of
// items of every list.
TEST_F(ClockEditor, NoHandlerChangesTheNumberOfItems) {
  for (const TDefaultFuse& d : kDefaultFuses) {
    SCOPED_TRACE(d.Device);
    TDeviceForm& f = Make(d.Device);
    std::vector<std::size_t> counts;
    for (auto& l : f.FuseLists) counts.push_back(l->Items().size());
    for (auto& l : f.FuseLists) {
      const int n = static_cast<int>(l->Items().size());
      for (int i = -1; i <= n; ++i) {
        l->UserSelect(i);
        for (auto& box : f.FuseBoxes) box->UserClick();
      }
      l->UserEnter();
    }
    for (std::size_t i = 0; i < f.FuseLists.size(); ++i) EXPECT_EQ(f.FuseLists[i]->Items().size(), counts[i]);
    const bool two = std::string_view(d.Device) == "ATtiny441" || std::string_view(d.Device) == "ATtiny841";
    if (TComboBox* sut = f.ComboBox("ComboBox_SUT")) {
      EXPECT_EQ(sut->Items().size(), two ? 2u : 4u);
    }
  }
}

}  // namespace
}  // namespace test_clock_editor
}  // namespace qb::programmer::test
