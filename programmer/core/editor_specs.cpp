/*
 * Holds the fuse and lock layout of the ATmega328P as data, together with the function that turns
 * a clock choice into start-up texts. FindEditorSpec hands out a pointer into a static table built
 * on first use, and the device table stores that pointer in its own row. The bit positions here
 * decide what is written to the chip, so items, codes and hint texts of a list have to stay in the
 * same order.
 */
#include "programmer/core/editor_specs.h"

namespace qb::programmer {

namespace {

// The entries follow the items of ComboBox_LB, whose codes are 3, 2 and 0: the first text explains
// code 3, the last one code 0.
const std::vector<std::string> kLockModeTexts = {
    " No memory lock features enabled.",
    " Further programming of the Flash and EEPROM is disabled in Parallel and Serial Programming mode. The Fuse "
    "bits are locked in both Serial and Parallel Programming mode.",
    " Further programming and verification of the Flash and EEPROM is disabled in Parallel and Serial Programming "
    "mode. The Boot Lock bits and Fuse bits are locked in both Serial and Parallel Programming mode."};

const std::vector<std::string> kBlb0Texts = {
    " No restrictions for SPM or LPM accessing the Application section.",
    " SPM is not allowed to write to the Application section.",
    " SPM is not allowed to write to the Application section, and LPM executing from the Boot Loader section is "
    "not allowed to read from the Application section. If Interrupt Vectors are placed in the Boot Loader section, "
    "interrupts are disabled while executing from the Application section.",
    " LPM executing from the Boot Loader section is not allowed to read from the Application section. If Interrupt "
    "Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the Application "
    "section."};

const std::vector<std::string> kBlb1Texts = {
    " No restrictions for SPM or LPM accessing the Boot Loader section.",
    " SPM is not allowed to write to the Boot Loader section.",
    " SPM is not allowed to write to the Boot Loader section, and LPM executing from the Application section is "
    "not allowed to read from the Boot Loader section. If Interrupt Vectors are placed in the Application section, "
    "interrupts are disabled while executing from the Boot Loader section.",
    " LPM executing from the Application section is not allowed to read from the Boot Loader section. If Interrupt "
    "Vectors are placed in the Application section, interrupts are disabled while executing from the Boot Loader "
    "section."};

TEditorSpec ATmega328P() {
  TEditorSpec s;
  s.Device = "ATmega328P";
  // The two masks split the 24-bit fuse word without overlap: 0xF80000 covers bits 19 to 23,
  // 0x07FFFF bits 0 to 18, where the boxes and lists below have their fields.
  s.FuseFixedOnes = 0xF80000;
  s.FuseUsedMask = 0x07FFFF;
  s.LockFixedOnes = 0xC0;
  // The three fields fill bits 0 to 5 and LockFixedOnes the other two. Mode 2, BLB0 Mode 1 and
  // BLB1 Mode 4 give 2 + (3 << 2) + (1 << 4) = 0x1E, with the fixed ones 0xDE.
  s.LockLists = {
      {"ComboBox_LB", {"Mode 1", "Mode 2", "Mode 3"}, "Protection modes", 0, {3, 2, 0}, kLockModeTexts},
      {"ComboBox_BLB0",
       {"BLB0 Mode 1", "BLB0 Mode 2", "BLB0 Mode 3", "BLB0 Mode 4"},
       "Boot locks in Application section",
       2,
       {3, 2, 0, 1},
       kBlb0Texts},
      {"ComboBox_BLB1",
       {"BLB1 Mode 1", "BLB1 Mode 2", "BLB1 Mode 3", "BLB1 Mode 4"},
       "Boot locks in Boot Loader section",
       4,
       {3, 2, 0, 1},
       kBlb1Texts},
  };
  // A clear bit shows as a checked box: the default word 0xFFD962 has bits 13 and 7 clear, so
  // SPIEN and CKDIV8 start checked.
  s.FuseBoxes = {
      {"CheckBox_FuseRSTDISBL", "RSTDISBL", "External Reset Disable", 15},
      {"CheckBox_FuseDWEN", "DWEN", "debugWIRE Enable", 14},
      {"CheckBox_FuseSPIEN", "&SPI Enable", "Enable Serial Program and Data downloading", 13, false},
      {"CheckBox_FuseWDTON", "WDTON", "Watchdog Timer always on", 12},
      {"CheckBox_FuseEESAVE", "EESAVE", "EEPROM memory is preserved through the Chip Erase", 11},
      {"CheckBox_FuseBOOTRST", "BOOTRST", "Select Reset Vector", 8},
      {"CheckBox_FuseCKDIV8", "CKDIV8", "Divide Clock by 8", 7},
      {"CheckBox_FuseCKOUT", "CKOUT", "Clock output", 6},
  };
  // Reversed fields count down: with 0xFFD962 the BOD field is 7, item 7 - 7 = 0, and the BOOTSZ
  // field is 0, item 3 - 0 = 3. CKSEL and SUT use the field value as index, here 2 and 2.
  s.FuseLists = {
      {"ComboBox_BOD",
       {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3V", "Reserved", "Reserved",
        "Reserved", "Reserved"},
       "",
       16,
       3,
       true},
      {"ComboBox_BOOTSZ",
       {"Boot block 256 Words", "Boot block 512 Words", "Boot block 1024 Words", "Boot block 2048 Words"},
       "",
       9,
       2,
       true},
      {"ComboBox_CKSEL",
       {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Internal 128kHz Oscillator",
        "Lo-Freq. XTAL, Fast startup", "Lo-Freq. XTAL, Slow startup", "Full-swing XTAL, Fast startup",
        "Full-swing XTAL, Slow startup", "XTAL 0.4-0.9MHz, Fast startup", "XTAL 0.4-0.9MHz, Slow startup",
        "XTAL 0.9-3.0MHz, Fast startup", "XTAL 0.9-3.0MHz, Slow startup", "XTAL 3.0-8.0MHz, Fast startup",
        "XTAL 3.0-8.0MHz, Slow startup", "XTAL 8.0MHz-16.0MHz, Fast startup", "XTAL 8.0MHz-16.0MHz, Slow startup"},
       "",
       0,
       4,
       false,
       16,
       true},
      {"ComboBox_SUT", {"-", "-", "-", "-"}, "", 4, 2, false, 8, true},
  };
  s.SutList = "ComboBox_SUT";
  s.CkselList = "ComboBox_CKSEL";
  s.StartupTexts = StartupTexts_ATmega328P;
  // ComboBox_SUT.Items stands before ComboBox_SUT.ItemIndex because replacing the items clears the
  // selection; in the other order the stored start-up choice would be lost.
  s.StoredProperties = {
      "CheckBox_FuseBOOTRST.Checked", "CheckBox_FuseCKDIV8.Checked", "CheckBox_FuseCKOUT.Checked",
      "CheckBox_FuseDWEN.Checked",    "CheckBox_FuseEESAVE.Checked", "CheckBox_FuseRSTDISBL.Checked",
      "CheckBox_FuseWDTON.Checked",   "ComboBox_BLB0.ItemIndex",     "ComboBox_BLB1.ItemIndex",
      "ComboBox_BOD.ItemIndex",       "ComboBox_BOOTSZ.ItemIndex",   "ComboBox_CKSEL.ItemIndex",
      "ComboBox_LB.ItemIndex",        "ComboBox_SUT.Items",          "ComboBox_SUT.ItemIndex",
      "Label_LockHint.Caption"};
  return s;
}

const std::vector<TEditorSpec>& Table() {
  static const std::vector<TEditorSpec> table = {ATmega328P()};
  return table;
}

}  // namespace

// Returns false and leaves t untouched for a value outside 0 to 15, such as the -1 of a list
// without selection.
bool StartupTexts_ATmega328P(int cksel, std::array<std::string, 4>& t) {
  auto lowFrequency = [&](const std::string& clock) {
    t = {"Startup: " + clock, "Startup: 4.1ms + " + clock, "Startup: 65ms + " + clock, "- reserved -"};
  };
  if (cksel == 0 || cksel == 2) {
    t = {"Startup: 6 CK", "Startup: 6 CK + 4.1ms", "Startup: 6 CK + 65ms", "- reserved -"};
  } else if (cksel == 1) {
    t = {"?", "?", "?", "?"};
  } else if (cksel == 3) {
    t = {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 64ms", "- reserved -"};
  } else if (cksel == 4) {
    lowFrequency("1k CK");
  } else if (cksel == 5) {
    lowFrequency("32k CK");
  } else if (cksel >= 6 && cksel <= 15 && cksel % 2 == 0) {
    // From 6 upwards the lowest bit of cksel picks one of two sets of four texts: 8 starts at 258
    // CK + 4.1ms, 9 at 1k CK + 65ms.
    t = {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup: 1k CK", "Startup: 1k CK + 4.1ms"};
  } else if (cksel >= 6 && cksel <= 15) {
    t = {"Startup: 1k CK + 65ms", "Startup: 16k CK", "Startup: 16k CK + 4.1ms", "Startup: 16k CK + 65ms"};
  } else {
    return false;
  }
  return true;
}

const TEditorSpec* FindEditorSpec(std::string_view device) {
  for (const TEditorSpec& s : Table())
    if (s.Device == device) return &s;
  return nullptr;
}

}  // namespace qb::programmer
