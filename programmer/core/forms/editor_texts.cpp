// The texts of the lock, fuse and clock editors, kept exactly as the forms
// show them. Each table is read by one lookup; a device may stand in one
// entry per list at most (checked when the index is built).
#include "programmer/core/forms/editor_texts.h"

#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qb::programmer {

namespace {

// The fuse lists' items: list name, the devices whose forms show them, the
// items in list order.
struct TListTexts {
  // The list's name without the "ComboBox_" prefix, which the large ATmega editors cut from the
  // control name before they ask for the items. One name stands in several entries, one per group
  // of devices that share the same items, so the name alone selects nothing: it takes name and
  // device together to reach an entry.
  const char* List;
  // Device names separated by blanks, split by Names. A list that runs over several source lines
  // is joined from adjacent literals with nothing put between them, so a piece that another one
  // follows must end in a blank: without it "ATmega8535 " and "ATtiny15 ATtiny26" would give the
  // single name "ATmega8535ATtiny15", and neither ATmega8535 nor ATtiny15 would be found under
  // that list.
  const char* Devices;
  std::vector<std::string> Items;
};

// FuseListItems reaches this table through an index and hands out pointers to the Items vectors
// inside it, so the entries must stay constant and in place for the rest of the run. A device is
// added by putting its name in one entry for each list its form shows: ATmega1284P, for instance,
// stands in a BOD, a BOOTSZ and a CKSEL entry. A second BOD entry naming it would make the index
// builder throw.
const std::vector<TListTexts>& ListTable() {
  // An item is identified by its position, not by its text, since texts repeat: the BOD items of
  // ATmega1284P are four levels and then "Reserved" four times, eight places for a three-bit
  // field. The ATmega325 entry stops after four because ToSetI narrows that field to two bits. The
  // order differs between groups as well: ATmega325 runs from "BOD Disabled" up to 4.3V, ATmega328
  // from 4.3V down to "BOD Disabled". Sorting an entry or dropping its repeated texts would put
  // texts against the wrong fuse values.
  static const std::vector<TListTexts> table = {
    {"BOD", "AT90S4433 ATmega8 ATmega16 ATmega32 ATmega64 ATmega128 ATmega163 ATmega323 ATmega8515 ATmega8535 "
            "ATtiny15 ATtiny26",
     {"BOD Disabled", "BOD Enabled, 2.7V", "BOD Enabled, 4.0V"}},
    {"BOD", "AT90PWM2 AT90PWM2B AT90PWM3 AT90PWM3B AT90PWM216 AT90PWM316 ATmega48 ATmega48P ATmega88 ATmega88P "
            "ATmega164P ATmega168 ATmega168P ATmega324 ATmega324P ATmega328P ATmega644 ATmega644P ATmega1284 "
            "ATmega1284P ATtiny261 ATtiny461 ATtiny861 ATtiny1634 ATtiny2313 ATtiny4313",
     {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3V", "Reserved", "Reserved",
      "Reserved", "Reserved"}},
    {"BOD", "AT90USB646 AT90USB647 AT90USB1286 AT90USB1287",
     {"BOD Disabled", "BOD Enabled, 2.0V", "BOD Enabled, 2.2V", "BOD Enabled, 2.4v", "BOD Enabled, 2.6v",
      "BOD Enabled, 3.4v", "BOD Enabled, 3.5v", "BOD Enabled, 4.3v"}},
    {"BOD", "AT90CAN32 AT90CAN64 AT90CAN128",
     {"BOD Disabled", "BOD Enabled, 4.1V", "BOD Enabled, 4.0V", "BOD Enabled, 3.9V", "BOD Enabled, 3.8V",
      "BOD Enabled, 2.7V", "BOD Enabled, 2.6V", "BOD Enabled, 2.5V"}},
    {"BOD", "ATmega48PB ATmega88PB ATmega168PB ATmega328 ATmega328PB",
     {"BOD Enabled, 4.3V", "BOD Enabled, 2.7V", "BOD Enabled, 1.8V", "BOD Disabled"}},
    {"BOD", "ATmega162",
     {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.3V", "BOD Enabled, 2.7v", "BOD Enabled, 4.3v"}},
    {"BOD", "ATmega324PB ATmega325 ATmega325P ATmega645 ATmega3250 ATmega3250P ATmega6450",
     {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3V"}},
    {"BOD", "ATmega165 ATmega165P ATmega169 ATmega169P",
     {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.5V", "Reserved", "Reserved",
      "Reserved", "Reserved"}},
    {"BOD", "ATmega329 ATmega329P ATmega649 ATmega3290 ATmega3290P ATmega6490",
     {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3v"}},
    {"BOD", "ATmega32U4",
     {"BOD Disabled", "BOD Enabled, 2.0V", "BOD Enabled, 2.2V", "BOD Enabled, 2.4V", "BOD Enabled, 2.6V",
      "BOD Enabled, 3.4V", "BOD Enabled, 3.5V", "BOD Enabled, 4.3V"}},
    {"BOD", "ATmega640 ATmega1280 ATmega1281 ATmega2560 ATmega2561",
     {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3v", "Reserved", "Reserved",
      "Reserved", "Reserved"}},
    {"BOD", "ATtiny12",
     {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V"}},
    {"BOD", "ATtiny13",
     {"BOD Enabled, 4.3V", "BOD Enabled, 2.7V", "BOD Enabled, 1.8V", "BOD Disabled", "", "", "", ""}},
    {"BOD", "ATtiny24 ATtiny25 ATtiny44 ATtiny45 ATtiny84 ATtiny85",
     {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3V", "BOD Enabled, 2.3V",
      "BOD Enabled, 2.2V", "BOD Enabled, 1.9V", "BOD Enabled, 2.0V"}},
    {"BOD", "ATtiny87 ATtiny167",
     {"BOD Enabled, 4.3V", "BOD Enabled, 2.7V", "BOD Enabled, 1.8V", "BOD Enabled, 2.3V", "BOD Enabled, 2.2V",
      "BOD Enabled, 1.9V", "BOD Enabled, 2.0V", "BOD Disabled"}},
    {"BOD", "ATtiny441 ATtiny841",
     {"BOD Level, 4.3V", "BOD Level, 2.7V", "BOD Level, 1.8V"}},
    {"BOD", "ATtiny828",
     {"BOD Enabled, 4.3V", "BOD Enabled, 2.7V", "BOD Enabled, 1.8V"}},
    {"BOOTSZ", "AT90PWM2 AT90PWM2B AT90PWM3 AT90PWM3B AT90PWM216 AT90PWM316 ATmega8 ATmega16 ATmega88 ATmega88P "
            "ATmega162 ATmega163 ATmega165 ATmega165P ATmega168 ATmega168P ATmega169 ATmega169P ATmega8515 "
            "ATmega8535",
     {"Boot block 1024 Words", "Boot block 512 Words", "Boot block 256 Words", "Boot block 128 Words"}},
    {"BOOTSZ", "AT90USB646 AT90USB647 AT90USB1286 AT90USB1287 AT90CAN32 AT90CAN64 AT90CAN128 ATmega64 ATmega128 "
            "ATmega640 ATmega1280 ATmega1281 ATmega2560 ATmega2561",
     {"Boot block 4096 Words", "Boot block 2048 Words", "Boot block 1024 Words", "Boot block 512 Words"}},
    {"BOOTSZ", "ATmega32 ATmega164P ATmega323 ATmega324 ATmega324P ATmega325 ATmega325P ATmega329 ATmega329P "
            "ATmega644 ATmega644P ATmega645 ATmega649 ATmega1284 ATmega1284P ATmega3250 ATmega3250P ATmega3290 "
            "ATmega3290P ATmega6450 ATmega6490",
     {"Boot block 2048 Words", "Boot block 1024 Words", "Boot block 512 Words", "Boot block 256 Words"}},
    {"BOOTSZ", "ATmega88PB ATmega168PB",
     {"Boot block 128 Words", "Boot block 256 Words", "Boot block 512 Words", "Boot block 1024 Words"}},
    {"BOOTSZ", "ATmega324PB ATmega328 ATmega328P ATmega328PB ATmega32U4",
     {"Boot block 256 Words", "Boot block 512 Words", "Boot block 1024 Words", "Boot block 2048 Words"}},
    {"BOOTSZ", "ATtiny828",
     {"128 words", "256 words", "512 words", "1024 words"}},
    {"BODACT", "ATtiny441 ATtiny828 ATtiny841",
     {"Reserved", "Sampled", "Enabled", "Disabled"}},
    {"BODPD", "ATtiny441 ATtiny828 ATtiny841",
     {"Reserved", "Sampled", "Enabled", "Disabled"}},
    {"ULPOSC", "ATtiny441 ATtiny841",
     {"Reserved", "Reserved", "Reserved", "512 kHz", "256 kHz", "128 kHz", "64 kHz", "32 kHz"}},
    {"CKSEL", "AT90S4433",
     {"External Clock, slowly rising power - Startup 6 CK + 4ms", "External Clock, BOD enabled - Startup 6 CK",
      "Crystal Oscillator - Startup 16k CK + 64ms", "Crystal Oscillator, fast rising power - Startup 16k CK + 4ms",
      "Crystal Oscillator, BOD enabled - Startup 16k CK", "Ceramic Resonator - Startup 1k CK + 64ms",
      "Ceramic Resonator, fast rising power - Startup 1k CK + 4ms", "Ceramic Resonator, BOD enabled - Startup 1k CK"}},
    {"CKSEL", "AT90PWM2 AT90PWM3",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "PLL output divided by 4 : 16 MHz", "Reserved",
      "Reserved", "Reserved", "Reserved", "External Crystal/Ceramic Resonator (0.4 - 0.9 Mhz)",
      "External Crystal/Ceramic Resonator (0.4 - 0.9 Mhz)", "External Crystal/Ceramic Resonator (0.9 - 3.0 Mhz)",
      "External Crystal/Ceramic Resonator (0.9 - 3.0 Mhz)", "External Crystal/Ceramic Resonator (3.0 - 8.0 Mhz)",
      "External Crystal/Ceramic Resonator (3.0 - 8.0 Mhz)", "External Crystal/Ceramic Resonator (8.0 -16.0 Mhz)",
      "External Crystal/Ceramic Resonator (8.0 -16.0 Mhz)"}},
    {"CKSEL", "AT90PWM2B AT90PWM3B",
     {"External Clock", "PLL output divided by 4 : 16 MHz / PLL driven by External clock",
      "Cal. Internal RC Oscillator", "PLL output divided by 4 : 16 MHz ",
      "PLL output divided by 4 : 16 MHz / PLL driven by External Crystal/Ceramic Resonator",
      "PLL output divided by 4 : 16 MHz / PLL driven by External Crystal/Ceramic Resonator", "Reserved", "Reserved",
      "XTAL 0.4-0.9MHz, Fast startup", "XTAL 0.4-0.9MHz, Slow startup", "XTAL 0.9-3.0MHz, Fast startup",
      "XTAL 0.9-3.0MHz, Slow startup", "XTAL 3.0-8.0MHz, Fast startup", "XTAL 3.0-8.0MHz, Slow startup",
      "XTAL 8.0MHz-16.0MHz, Fast startup", "XTAL 8.0MHz-16.0MHz, Slow startup"}},
    {"CKSEL", "AT90PWM216 AT90PWM316 ATmega48 ATmega48P ATmega88 ATmega88P ATmega168 ATmega168P ATmega328 "
            "ATmega328P ATmega328PB ATmega640 ATmega1280 ATmega1281 ATmega2560 ATmega2561",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Internal 128kHz Oscillator",
      "Lo-Freq. XTAL, Fast startup", "Lo-Freq. XTAL, Slow startup", "Full-swing XTAL, Fast startup",
      "Full-swing XTAL, Slow startup", "XTAL 0.4-0.9MHz, Fast startup", "XTAL 0.4-0.9MHz, Slow startup",
      "XTAL 0.9-3.0MHz, Fast startup", "XTAL 0.9-3.0MHz, Slow startup", "XTAL 3.0-8.0MHz, Fast startup",
      "XTAL 3.0-8.0MHz, Slow startup", "XTAL 8.0MHz-16.0MHz, Fast startup", "XTAL 8.0MHz-16.0MHz, Slow startup"}},
    {"CKSEL", "AT90USB646 AT90USB647 AT90USB1286 AT90USB1287",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Reserved", "Low Frequency Crystal Oscillator",
      "Low Frequency Crystal Oscillator", "Reserved", "Reserved",
      "Low Power Crystal Oscillator 0.4 - 0.9 MHz Fast startup",
      "Low Power Crystal Oscillator 0.4 - 0.9 MHz Slow startup",
      "Low Power Crystal Oscillator 0.9 - 3.0 MHz Fast startup",
      "Low Power Crystal Oscillator 0.9 - 3.0 MHz Slow startup",
      "Low Power Crystal Oscillator 3.0 - 8.0 MHz Fast startup",
      "Low Power Crystal Oscillator 3.0 - 8.0 MHz Slow startup",
      "Low Power Crystal Oscillator 8.0 - 16.0 MHz Fast startup",
      "Low Power Crystal Oscillator 8.0 - 16.0 MHz Slow startup"}},
    {"CKSEL", "AT90CAN32 AT90CAN64 AT90CAN128",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator - 8MHz", "Reserved", "Ext. Low-Freq. Crystal",
      "Ext. Low-Freq. Crystal", "Ext. Low-Freq. Crystal", "Ext. Low-Freq. Crystal",
      "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL 8.0-16.0MHz, Fast startup", "Ext. XTAL 8.0-16.0MHz, Slow startup"}},
    {"CKSEL", "ATmega8 ATmega16 ATmega32",
     {"External Clock", "Cal. Internal RC Oscillator - 1MHz", "Cal. Internal RC Oscillator - 2MHz",
      "Cal. Internal RC Oscillator - 4MHz", "Cal. Internal RC Oscillator - 8MHz", "External RC Oscillator <0.9MHz",
      "External RC Oscillator 0.9-3MHz", "External RC Oscillator 3-8MHz", "External RC Oscillator 8-12MHz",
      "External Low-frequency Crystal", "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup"}},
    {"CKSEL", "ATmega48PB ATmega88PB ATmega168PB ATmega324PB",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Internal 128kHz RC Oscillator",
      "Ext. Lo-Freq. XTAL, Int.Cap", "Ext. Lo-Freq. XTAL, Int.Cap", "Reserved", "Reserved",
      "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL >8.0MHz, Fast startup",
      "Ext. XTAL >8.0MHz, Slow startup"}},
    {"CKSEL", "ATmega64 ATmega128",
     {"External Clock", "Cal. Internal RC Oscillator - 1MHz", "Cal. Internal RC Oscillator - 2MHz",
      "Cal. Internal RC Oscillator - 4MHz", "Cal. Internal RC Oscillator - 8MHz",
      "External RC Oscillator 0.1-0.9MHz", "External RC Oscillator 0.9-3.0MHz", "External RC Oscillator 3.0-8.0MHz",
      "External RC Oscillator 8.0-12.0MHz", "External Low-frequency Crystal", "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup", "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup", "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup"}},
    {"CKSEL", "ATmega161",
     {"External Clock, Fast Rising Power", "External Clock", "X-TAL Osc, Slowly Rising Power",
      "X-TAL Osc, Fast Rising Power", "X-TAL Osc", "Ceramic Res, Slowly Rising Power",
      "Ceramic Res, Fast Rising Power", "Ceramic Res."}},
    {"CKSEL", "ATmega162",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Reserved", "Ext. Lo-Freq. XTAL, No Int.Cap",
      "Ext. Lo-Freq. XTAL, No Int.Cap", "Ext. Lo-Freq. XTAL, Int.Cap", "Ext. Lo-Freq. XTAL, Int.Cap",
      "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL >8.0MHz, Fast startup",
      "Ext. XTAL >8.0MHz, Slow startup"}},
    {"CKSEL", "ATmega163 ATmega323",
     {"Ext. Clock, fast rising power", "Ext. Clock, BOD enabled", "Int. RC Oscillator, slowly rising power",
      "Int. RC Oscillator, fast rising power", "Int. RC Oscillator, BOD enabled",
      "Ext. RC Oscillator, slowly rising power", "Ext. RC Oscillator, fast rising power",
      "Ext. RC Oscillator, BOD enabled", "Ext. Low-frequency Crystal", "Ext. Low-frequency Crystal",
      "Crystal Oscillator, slowly rising power", "Crystal Oscillator, fast rising power",
      "Crystal Oscillator, BOD enabled", "Ceramic Resonator/Ext. Clock, slowly rising power",
      "Ceramic Resonator, fast rising power", "Ceramic Resonator, BOD enabled"}},
    {"CKSEL", "ATmega164P ATmega165 ATmega165P ATmega169 ATmega169P ATmega324 ATmega324P ATmega325 ATmega325P "
            "ATmega644 ATmega644P ATmega1284 ATmega1284P ATmega3250 ATmega3250P ATmega6450",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Reserved", "Reserved", "Reserved",
      "Ext. Lo-Freq. XTAL, Int.Cap", "Ext. Lo-Freq. XTAL, Int.Cap", "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup", "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup", "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL >8.0MHz, Fast startup", "Ext. XTAL >8.0MHz, Slow startup"}},
    {"CKSEL", "ATmega329 ATmega329P ATmega649 ATmega3290 ATmega3290P ATmega6490",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Reserved", "Reserved", "Reserved",
      "Lo-Freq. XTAL, Fast startup", "Lo-Freq. XTAL, Slow startup", "XTAL 0.4-0.9MHz, Fast startup",
      "XTAL 0.4-0.9MHz, Slow startup", "XTAL 0.9-3.0MHz, Fast startup", "XTAL 0.9-3.0MHz, Slow startup",
      "XTAL 3.0-8.0MHz, Fast startup", "XTAL 3.0-8.0MHz, Slow startup", "XTAL 8.0MHz-16.0MHz, Fast startup",
      "XTAL 8.0MHz-16.0MHz, Slow startup"}},
    {"CKSEL", "ATmega32U4",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Reserved", "Ext. Lo-Freq. XTAL, Fast startup",
      "Ext. Lo-Freq. XTAL, Slow startup", "Ext. Lo-Freq. XTAL, Fast startup, Int.Cap.",
      "Ext. Lo-Freq. XTAL, Slow startup, Int.Cap.", "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup", "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup", "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL >8.0MHz, Fast startup", "Ext. XTAL >8.0MHz, Slow startup"}},
    {"CKSEL", "ATmega645",
     {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Reserved", "Reserved", "Reserved",
      "Ext. Lo-Freq. XTAL, Int.Cap  Fast startup", "Ext. Lo-Freq. XTAL, Int.Cap Slow startup",
      "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL >8.0MHz, Fast startup",
      "Ext. XTAL >8.0MHz, Slow startup"}},
    {"CKSEL", "ATmega8515 ATmega8535",
     {"External Clock", "Cal. Internal RC Oscillator - 1MHz", "Cal. Internal RC Oscillator - 2MHz",
      "Cal. Internal RC Oscillator - 4MHz", "Cal. Internal RC Oscillator - 8MHz", "External RC Oscillator <0.9MHz",
      "External RC Oscillator 0.9-3MHz", "External RC Oscillator 3-8MHz", "External RC Oscillator 8-12MHz",
      "External Low-frequency Crystal", "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3MHz, Fast startup", "Ext. XTAL 0.9-3MHz, Slow startup", "Ext. XTAL 3-8MHz, Fast startup",
      "Ext. XTAL 3-8MHz, Slow startup"}},
    {"CKSEL", "ATtiny12",
     {"Ext Clock, Startup: 6 CK + 3.6ms", "Ext Clock, Startup: 6 CK", "Int RCosc, Startup: 6 CK + 67ms",
      "Int RCosc, Startup: 6 CK + 4.2ms", "Int RCosc, Startup: 6 CK", "Ext RCosc, Startup: 6 CK + 67ms",
      "Ext RCosc, Startup: 6 CK + 3.6ms", "Ext RCosc, Startup: 6 CK", "Ext LF XTAL, Startup: 32 CK + 67ms",
      "Ext LF XTAL, Startup: 1k CK + 67ms", "Ext XTAL, Startup: 16k CK + 67ms", "Ext XTAL, Startup: 16k CK + 4.2ms",
      "Ext XTAL, Startup: 16k CK", "Resonator, Startup: 1k CK + 67ms", "Resonator, Startup: 1k CK + 4.2ms",
      "Resonator, Startup: 1k CK"}},
    {"CKSEL", "ATtiny13",
     {"External Clock", "Cal. Internal RC Oscillator - 4.8MHz", "Cal. Internal RC Oscillator - 9.6MHz",
      "Internal 128kHz Oscillator"}},
    {"CKSEL", "ATtiny15",
     {"Startup: 18 CK + 64ms", "Startup: 18 CK + 64ms", "Startup: 18 CK + 4ms", "Startup: 18 CK + 8us"}},
    {"CKSEL", "ATtiny24 ATtiny25 ATtiny44 ATtiny45 ATtiny84 ATtiny85",
     {"External Clock", "PLL Clock", "Calibrated Internal RC Oscillator 8.0MHz",
      "Calibrated Internal RC Oscillator 6.4MHz", "Watchdog 128kHz Oscillator", "Reserved",
      "External Low-frequency oscillator", "Reserved", "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup", "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup", "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL >8.0MHz, Fast startup", "Ext. XTAL >8.0MHz, Slow startup"}},
    {"CKSEL", "ATtiny26",
     {"External Clock", "Calibrated Internal RC Oscillator 1.0 MHz (PLL Clock)",
      "Calibrated Internal RC Oscillator 2.0 MHz", "Calibrated Internal RC Oscillator 4.0 MHz",
      "Calibrated Internal RC Oscillator 8.0 MHz", "External RC Oscillator 0.1-0.9MHz",
      "External RC Oscillator 0.9-3.0MHz", "External RC Oscillator 3.0-8.0MHz", "External RC Oscillator 8.0-12.0MHz",
      "External Low-frequency oscillator", "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup", "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup", "Ext. XTAL >3.0MHz, Fast startup", "Ext. XTAL >3.0MHz, Slow startup"}},
    {"CKSEL", "ATtiny87 ATtiny167",
     {"External Clock", "Reserved", "Internal RC Oscillator 8.0MHz", "Watchdog 128kHz Oscillator",
      "External Low-frequency oscillator", "Reserved", "Reserved", "Reserved", "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup", "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup", "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL 8.0-20.0MHz, Fast startup",
      "Ext. XTAL 8.0-20.0MHz, Slow startup"}},
    {"CKSEL", "ATtiny261 ATtiny461 ATtiny861",
     {"External Clock", "PLL Clock", "Calibrated Internal RC Oscillator 8.0MHz", "Watchdog 128kHz Oscillator",
      "External Low-frequency oscillator", "External Low-frequency oscillator", "External Low-frequency oscillator",
      "External Low-frequency oscillator", "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup", "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup", "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL 8.0-20.0MHz, Fast startup",
      "Ext. XTAL 8.0-20.0MHz, Slow startup"}},
    {"CKSEL", "ATtiny441 ATtiny841",
     {"External Clock", "Reserved", "Calibrated Internal RC Oscillator 8.0MHz", "Reserved",
      "Internal Ultra Low-power oscillator", "Reserved", "External Low-frequency oscillator", "Reserved",
      "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL 8.0-20.0MHz, Fast startup", "Ext. XTAL 8.0-20.0MHz, Slow startup"}},
    {"CKSEL", "ATtiny828",
     {"External Clock", "External Clock", "Cal. Internal RC Oscillator", "Internal 32kHz ULP Oscillator"}},
    {"CKSEL", "ATtiny1634 ATtiny2313 ATtiny4313",
     {"External Clock", "Reserved", "Calibrated Internal RC Oscillator 4MHz", "Reserved",
      "Calibrated Internal RC Oscillator 8MHz", "Reserved", "Watchdog 128kHz Oscillator", "Reserved",
      "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL >8.0MHz, Fast startup",
      "Ext. XTAL >8.0MHz, Slow startup"}},
    {"SUT", "ATmega103",
     {"Startup: 5CK", "Startup: 0.5ms", "Startup: 4.0 ms", "Startup: 16.0 ms"}},
    {"SUT", "ATmega161",
     {"Startup: 16K CK + 92ms", "Startup: 16K CK + 67ms"}},
  };
  // Returned by reference because the index keeps the addresses of the entries. If the table were
  // handed out as a copy, those addresses would point into a temporary that is gone once the index
  // has been built.
  return table;
}

// The start-up text set each clock-source code shows.
struct TStartupMap {
  // Split by Names like the device lists of TListTexts, with the same need for a blank at the end
  // of a piece that continues on the next line. The grouping is independent of the CKSEL groups:
  // ATmega48 and ATmega88 share one CKSEL entry but stand in two different entries here, because
  // their start-up texts differ in spacing.
  const char* Devices;
  // Indexed by the clock-source code; the value is a set number to be passed to StartupSet. There
  // are sixteen places whatever the form needs: ATmega161 has eight clock sources and ATtiny13
  // four, and their remaining places hold 0, a number that no set has. The highest number in use
  // is 203, which still fits the eight-bit element; a set numbered above 255 would not.
  std::array<std::uint8_t, 16> Sets;
};

// First half of a two-step lookup: device and clock-source code give a set number here, and
// StartupSet turns the number into the four texts. For ATmega1284P the code 2 gives set 41, whose
// first text is "Startup: 6 CK + (14 CK)". ATmega163, ATmega323 and AT90S4433 have no entry, as
// their clock-source texts already carry the start-up time or the power-up condition.
const std::vector<TStartupMap>& StartupMapTable() {
  // For the crystal sources two sets usually alternate, since the fast and slow start-up items sit
  // side by side in the CKSEL list. For ATmega1284P code 8, the 0.4-0.9MHz crystal with fast
  // startup, gives set 45, which begins with 258 CK; code 9, the slow one, gives set 46, which
  // begins with 1k CK + 65ms. Moving a CKSEL item therefore means moving its number here too.
  // Several entries use set 2, four question marks, for reserved codes.
  static const std::vector<TStartupMap> table = {
    {"AT90PWM2 AT90PWM2B AT90PWM3 AT90PWM3B AT90PWM216 AT90PWM316 ATmega88 ATmega88P ATmega168 ATmega168P "
     "ATmega328 ATmega328P",
     {1, 2, 1, 3, 38, 39, 4, 40, 4, 40, 4, 40, 4, 40, 4, 40}},
    {"AT90USB646 AT90USB647 AT90USB1286 AT90USB1287",
     {1, 2, 1, 2, 38, 39, 2, 2, 25, 5, 25, 5, 25, 5, 25, 5}},
    {"AT90CAN32 AT90CAN64 AT90CAN128 ATmega48 ATmega48P ATmega640 ATmega1280 ATmega1281 ATmega2560 ATmega2561",
     {1, 2, 1, 3, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5, 25, 5}},
    {"ATmega8 ATmega16",
     {203, 1, 1, 1, 1, 22, 22, 22, 22, 200, 201, 202, 201, 202, 201, 202}},
    {"ATmega32 ATmega64 ATmega128",
     {1, 1, 1, 1, 1, 22, 22, 22, 22, 200, 201, 202, 201, 202, 201, 202}},
    {"ATmega48PB ATmega88PB ATmega168PB ATmega328PB",
     {26, 2, 26, 26, 27, 28, 2, 2, 29, 30, 29, 30, 29, 30, 29, 30}},
    {"ATmega161",
     {47, 48, 49, 50, 51, 52, 53, 54, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"ATmega162",
     {1, 2, 1, 2, 38, 39, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5}},
    {"ATmega164P ATmega324 ATmega324P ATmega644 ATmega644P ATmega1284 ATmega1284P",
     {41, 2, 41, 42, 43, 44, 45, 46, 45, 46, 45, 46, 45, 46, 45, 46}},
    {"ATmega165 ATmega165P ATmega169 ATmega169P ATmega325 ATmega325P ATmega329 ATmega329P ATmega645 ATmega649 "
     "ATmega3250 ATmega3250P ATmega3290 ATmega3290P ATmega6450 ATmega6490",
     {1, 2, 1, 2, 2, 2, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5}},
    {"ATmega324PB",
     {31, 2, 31, 31, 32, 33, 2, 2, 34, 35, 34, 35, 34, 35, 34, 35}},
    {"ATmega32U4",
     {31, 2, 31, 2, 32, 33, 32, 33, 36, 37, 36, 37, 36, 37, 36, 37}},
    {"ATmega8515 ATmega8535",
     {1, 1, 1, 1, 1, 22, 22, 22, 22, 24, 25, 5, 25, 5, 25, 5}},
    {"ATtiny13",
     {6, 6, 6, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"ATtiny24 ATtiny25 ATtiny44 ATtiny45 ATtiny84 ATtiny85",
     {6, 7, 1, 8, 3, 2, 9, 2, 4, 5, 4, 5, 4, 5, 4, 5}},
    {"ATtiny26",
     {1, 1, 1, 1, 1, 22, 22, 22, 22, 23, 4, 5, 4, 5, 4, 5}},
    {"ATtiny87 ATtiny167 ATtiny261 ATtiny461 ATtiny861",
     {10, 11, 10, 12, 13, 13, 13, 13, 14, 15, 14, 15, 14, 15, 14, 15}},
    {"ATtiny441 ATtiny841",
     {16, 17, 16, 17, 16, 17, 18, 17, 19, 20, 19, 20, 19, 20, 19, 20}},
    {"ATtiny828",
     {21, 21, 21, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"ATtiny1634 ATtiny2313 ATtiny4313",
     {1, 2, 1, 2, 1, 2, 3, 2, 4, 5, 4, 5, 4, 5, 4, 5}},
  };
  // The caller gets the table itself, whose address does not change after the first call.
  // StartupSetMap returns pointers to the Sets arrays in it, and the large ATmega editors store
  // such a pointer in the StartupSets of a row, where it outlives the call by far.
  return table;
}

// The fuse boxes: a device's own entry before the one every other form shows.
constexpr TFuseBoxText kFuseBoxTexts[] = {
    {"SPIEN", "", nullptr, "&SPI Enable", "Enable Serial Program and Data downloading", false},
    {"SPI", "", nullptr, "&SPI Enable", "Enable Serial Program and Data downloading", false},
    // ATmega8: a reset pin turned into I/O would end serial programming.
    {"RSTDIS", "ATmega8", nullptr, "RSTDISBL", "Select if PC6 is I/O pin or RESET pin", false},
    {"RSTDISBL", "", nullptr, nullptr, "External Reset Disable", true},
    {"DWEN", "", nullptr, nullptr, "debugWIRE Enable", true},
    {"EESAVE", "", nullptr, nullptr, "EEPROM memory is preserved through the Chip Erase", true},
    {"SELFPRGEN", "", nullptr, nullptr, "Self Programming Enable", true},
    {"WDTON", "", nullptr, nullptr, "Watchdog Timer always on", true},
    {"CKDIV8", "AT90CAN32 AT90CAN64 AT90CAN128", nullptr, nullptr, "Divide clock by 8", true},
    {"CKDIV8", "", nullptr, nullptr, "Divide Clock by 8", true},
    {"CKOUT",
     "ATtiny24 ATtiny25 ATtiny44 ATtiny45 ATtiny84 ATtiny85 ATtiny87 ATtiny167 ATtiny261 ATtiny441 ATtiny461 "
     "ATtiny841 ATtiny861 ATtiny1634 ATtiny2313 ATtiny4313",
     nullptr, nullptr, "Output Clock on CKOUT pin", true},
    {"CKOUT", "AT90CAN32 AT90CAN64 AT90CAN128", nullptr, nullptr, "", true},
    {"CKOUT", "", nullptr, nullptr, "Clock output", true},
    {"BOOTRST", "", nullptr, nullptr, "Select Reset Vector", true},
    {"OCDEN", "", nullptr, nullptr, "Enable OCD", true},
    {"JTAGEN", "", nullptr, nullptr, "Enable JTAG", true},
    {"CKOPT", "ATmega8515 ATtiny26", nullptr, nullptr, "Oscillator options", true},
    {"PLLCK", "", nullptr, nullptr, "Use PLL for internal clock", true},
    {"8535C", "", nullptr, nullptr, "Select AT90S8535 compatibility mode", true},
    {"8515C", "", nullptr, nullptr, "Select AT90S4414/8515 compatibility mode", true},
    {"M103C", "", nullptr, nullptr, "ATmega103 compatibility mode", true},
    {"M161C", "", nullptr, nullptr, "ATmega161 compatibility mode", true},
    {"RCEN", "", nullptr, nullptr, "Enable internal RC Oscillator", true},
    {"FSTRT", "", nullptr, nullptr, "Set short Start-up Time", true},
    // The PSC boxes of the AT90PWM forms, named with a lower-case b.
    {"PSCRV", "", "Checkbox_FusePSCRV", nullptr,
     "If PSCRV fuse equals 0 (programmed), the selected PSC outputs will be forced to low state. If\r\n"
     "PSCRV fuse equals 1 (unprogrammed), the selected PSC outputs will be forced to high state.",
     true},
    {"PSC0RB", "", "Checkbox_FusePSC0RB", nullptr,
     "If PSC0RB fuse equals 1 (unprogrammed), PSCOUT00 & PSCOUT01 keep a standard port\r\n"
     "behaviour. If PSC0RB fuse equals 0 (programmed), PSCOUT00 & PSCOUT01 are forced at\r\n"
     "reset to low level or high level according to PSCRV fuse bit. In this second case, PSCOUT00 &\r\n"
     "PSCOUT01 keep the forced state until PSOC0 register is written.",
     true},
    {"PSC1RB", "", "Checkbox_FusePSC1RB", nullptr,
     "If PSC1RB fuse equals 1 (unprogrammed), PSCOUT10 & PSCOUT11 keep a standard port\r\n"
     "behaviour. If PSC1RB fuse equals 0 (programmed), PSCOUT10 & PSCOUT11 are forced at\r\n"
     "reset to low level or high level according to PSCRV fuse bit. In this second case, PSCOUT10 &\r\n"
     "PSCOUT11 keep the forced state until PSOC1 register is written.",
     true},
    {"PSC2RB", "", "Checkbox_FusePSC2RB", nullptr,
     "If PSC2RB fuse equals 1 (unprogrammed), PSCOUT20, PSCOUT21, PSCOUT22 &\r\n"
     "PSCOUT23 keep a standard port behaviour. If PSC1RB fuse equals 0 (programmed),\r\n"
     "PSCOUT20, PSCOUT21, PSCOUT22 & PSCOUT23 are forced at reset to low level or high\r\n"
     "level according to PSCRV fuse bit. In this second case, PSCOUT20, PSCOUT21, PSCOUT22 &\r\n"
     "PSCOUT23 keep the forced state until PSOC2 register is written.",
     true},
};

// The hints of the fuse lists that have one.
constexpr std::array<std::array<const char*, 3>, 2> kListHints = {{
    {"BOD", "ATmega8515", "Brown-out Detector trigger level"},
    {"BOOTSZ", "ATmega8515", "Select Boot size"},
}};

// The lock hint sets by name.
const std::vector<std::pair<std::string_view, std::vector<std::string>>>& LockHintTable() {
  // The LB sets hold three texts and the BLB sets four, so whoever shows a hint has to go by the
  // size of the vector and not by a fixed count. Each text begins with a blank, which belongs to
  // what the form shows. Many sets differ in a few words or in capitals alone: BLB0-1 speaks of
  // LPM where BLB0-3 has (E)LPM, and LB-4 is LB-2 with a sentence on DebugWire added. Merging
  // similar sets would change the wording on some forms. The names are views of string literals,
  // so they stay valid for the whole run.
  static const std::vector<std::pair<std::string_view, std::vector<std::string>>> sets = {
    {"LB-1",
     {" No memory lock features enabled.",
      " Further programming of the Flash and EEPROM is disabled in Parallel and Serial Programming mode. The Fuse bits are locked in both Serial and Parallel Programming mode.",
      " Further programming and verification of the Flash and EEPROM is disabled in Parallel and Serial Programming mode. The Boot Lock bits and Fuse bits are locked in both Serial and Parallel Programming mode."}},
    {"LB-2",
     {" No memory lock features enabled.",
      " Further programming of the Flash and EEPROM is disabled in High-voltage and Serial Programming mode. The Fuse bits are locked in both Serial and High-voltage Programming mode.",
      " Further programming and verification of the Flash and EEPROM is disabled in High-voltage and Serial Programming mode. The Fuse bits are locked in both Serial and High-voltage Programming mode."}},
    {"LB-3",
     {" No memory lock features enabled.",
      " Further programming of the Flash and EEPROM is disabled in parallel and serial programming mode. The Fuse bits are locked in both serial and parallel programming mode.",
      " Further programming and verification of the Flash and EEPROM is disabled in parallel and serial programming mode. The Fuse bits are locked in both serial and parallel programming mode."}},
    {"LB-4",
     {" No memory lock features enabled.",
      " Further programming of the Flash and EEPROM is disabled in High-voltage and Serial Programming mode. The Fuse bits are locked in both Serial and High-voltage Programming mode. DebugWire is disabled.",
      " Further programming and verification of the Flash and EEPROM is disabled in High-voltage and Serial Programming mode. The Fuse bits are locked in both Serial and High-voltage Programming mode. DebugWire is disabled."}},
    {"LB-5",
     {" No memory lock features enabled.",
      " Further programming of the FLASH and EEPROM is disabled.",
      " Further programming and verifying of the FLASH and EEPROM is disabled."}},
    {"LB-6",
     {" No memory lock features enabled.",
      " Further programming of the Flash and EEPROM is disabled in Parallel and Serial Programming mode. The Fuse Bits are locked in both Serial and Parallel Programming mode.",
      " Further programming and verification of the Flash and EEPROM is disabled in parallel and Serial Programming mode. The Fuse Bits are locked in both Serial and Parallel Programming modes."}},
    {"BLB0-1",
     {" No restrictions for SPM or LPM accessing the Application section.",
      " SPM is not allowed to write to the Application section.",
      " SPM is not allowed to write to the Application section, and LPM executing from the Boot Loader section is not allowed to read from the Application section. If Interrupt Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the Application section.",
      " LPM executing from the Boot Loader section is not allowed to read from the Application section. If Interrupt Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the Application section."}},
    {"BLB0-2",
     {" No restrictions for SPM or LPM accessing the Application section.",
      " SPM is not allowed to write to the Application section.",
      " SPM is not allowed to write to the Application section, and (E)LPM executing from the Boot Loader section is not allowed to read from the Application section. If Interrupt Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the Application section.",
      " (E)LPM executing from the Boot Loader section is not allowed to read from the Application section. If Interrupt Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the Application section."}},
    {"BLB0-3",
     {" No restrictions for SPM or (E)LPM accessing the Application section.",
      " SPM is not allowed to write to the Application section.",
      " SPM is not allowed to write to the Application section, and (E)LPM executing from the Boot Loader section is not allowed to read from the Application section. If Interrupt Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the Application section.",
      " (E)LPM executing from the Boot Loader section is not allowed to read from the Application section. If Interrupt Vectors are placed in the Boot Loader section, interrupts are disabled while executing from the Application section."}},
    {"BLB1-1",
     {" No restrictions for SPM or LPM accessing the Boot Loader section.",
      " SPM is not allowed to write to the Boot Loader section.",
      " SPM is not allowed to write to the Boot Loader section, and LPM executing from the Application section is not allowed to read from the Boot Loader section. If Interrupt Vectors are placed in the Application section, interrupts are disabled while executing from the Boot Loader section.",
      " LPM executing from the Application section is not allowed to read from the Boot Loader section. If Interrupt Vectors are placed in the Application section, interrupts are disabled while executing from the Boot Loader section."}},
    {"BLB1-2",
     {" No restrictions for SPM or (E)LPM accessing the Boot Loader section.",
      " SPM is not allowed to write to the Boot Loader section.",
      " SPM is not allowed to write to the Boot Loader section, and (E)LPM executing from the Application section is not allowed to read from the Boot Loader section. If Interrupt Vectors are placed in the Application section, interrupts are disabled while executing from the Boot Loader section.",
      " (E)LPM executing from the Application section is not allowed to read from the Boot Loader section. If Interrupt Vectors are placed in the Application section, interrupts are disabled while executing from the Boot Loader section."}},
    {"LB-M128",
     {" No memory lock features enabled.",
      " Further programming of the Flash and EEPROM is disabled in Parallel and SPI/JTAG Serial Programming mode. "
      "The Fuse bits are locked in both Serial and Parallel Programming mode.",
      " Further programming and verification of the Flash and EEPROM is disabled in Parallel and SPI/JTAG Serial "
      "Programming mode. The Fuse bits are locked in both Serial and Parallel Programming mode."}},
    {"LB-M162",
     {" No memory lock features enabled.",
      " Further programming of the Flash and EEPROM is disabled in Parallel and SPI/JTAG Serial Programming mode. "
      "The Fuse bits are locked in both Serial and Parallel Programming mode.",
      " Further programming and verification of the Flash and EEPROM is disabled in Parallel and SPI/JTAG Serial "
      "Programming mode. Also the Boot Lock bits and the Fuse bits are locked in both Serial and Parallel "
      "Programming mode."}},
    {"LB-7",
     {" No memory lock features enabled for Parallel and Serial Programming.",
      " Further programming of the Flash and EEPROM is disabled in Parallel and Serial Programming mode. The Fuse "
      "bits are locked in both Serial and Parallel Programming mode.",
      " Further programming and verification of the Flash and EEPROM is disabled in Parallel and Serial "
      "Programming mode. The Fuse bits are locked in both Serial and Parallel Programming mode."}},
    {"LB-8",
     {" No memory lock features enabled.",
      " Further programming of the Flash and EEPROM is disabled in parallel and Serial Programming modes. The Fuse "
      "bits are locked in both Serial and Parallel Programming modes.",
      " Further programming and verification of the Flash and EEPROM is disabled in parallel and Serial "
      "Programming modes. The Fuse bits are locked in both Serial and Parallel Programming modes."}},
    {"BLB0-4",
     {" No restrictions for SPM, LPM accessing the Application section.",
      " SPM is not allowed to write to the Application section.",
      " SPM is not allowed to write to the Application section, and LPM executing from the Boot Loader section is "
      "not allowed to read from the Application section.",
      " LPM executing from the Boot Loader section is not allowed to read from the Application section."}},
    {"BLB0-5",
     {" No restrictions for SPM, LPM accessing the Application Code section.",
      " SPM is not allowed to write to the Application Code section.",
      " SPM is not allowed to write to the Application Code section and LPM executing from Boot Loader section is "
      "not allowed to read from the Application Code section.",
      " LPM executing from the Boot Loader section is not allowed to read from the Application Code section."}},
    {"BLB1-3",
     {" No restrictions for SPM, LPM accessing the Boot Loader section.",
      " SPM is not allowed to write to the Boot Loader section.",
      " SPM is not allowed to write to the Boot Loader section, and LPM executing from the Application section is "
      "not allowed to read from the Boot Loader section. If code executed from the Boot Section, the interrupts "
      "are disabled when BLB12 is programmed.",
      " LPM executing from the Application section is not allowed to read from the Boot Loader section. If code "
      "executed from the Boot Section, the interrupts are disabled when BLB12 is programmed."}},
    {"BLB1-4",
     {" No restrictions for SPM, LPM accessing the Boot Loader section.",
      " SPM is not allowed to write the Boot Loader section.",
      " SPM is not allowed to write to the Boot Loader section and LPM executing from the Application Code section "
      "is not allowed to read from the Boot Loader section.",
      " LPM executing from the Application Code section is not allowed to read from the Boot Loader section."}},
  };
  // LockHintTexts passes on references to the vectors in here, which stay valid because the table
  // is static and const. No index is built over it and no check for repeated names is made: of two
  // sets with the same name the earlier one would be shown.
  return sets;
}

// The start-up text sets by number.
const std::vector<std::pair<int, std::array<const char*, 4>>>& StartupSetTable() {
  // Keyed by number, with four texts for the four values of a two-bit start-up field. Sets 16 to
  // 20 and 47 to 54 have two texts and two null pointers; they serve ATtiny441, ATtiny841 and
  // ATmega161, the last of which has a one-bit start-up field. Some sets differ in blanks alone,
  // such as 4 and 25, where "1k CK" follows one blank or two. They are separate on purpose of the
  // exact display, so they must not be joined into one.
  static const std::vector<std::pair<int, std::array<const char*, 4>>> sets = {
    {1, {"Startup: 6 CK", "Startup: 6 CK + 4.1ms", "Startup: 6 CK + 65ms", "- reserved -"}},
    {2, {"?", "?", "?", "?"}},
    {3, {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 64ms", "- reserved -"}},
    {4, {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup: 1k CK", "Startup: 1k CK + 4.1ms"}},
    {5, {"Startup:  1k CK + 65ms", "Startup: 16k CK", "Startup: 16k CK + 4.1ms", "Startup: 16k CK + 65ms"}},
    {6, {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 65ms", "- reserved -"}},
    {7, {"Startup:  1k CK + 8ms", "Startup: 16k CK + 8ms", "Startup:  1k CK + 68ms", "Startup: 16k CK + 68ms"}},
    {8, {"Startup: 6 CK + 64ms", "Startup: 6 CK + 64ms", "Startup: 6 CK +  4ms", "Startup: 1 CK"}},
    {9, {"Startup:  1k CK +  4ms", "Startup:  1k CK + 64ms", "Startup: 32k CK + 64ms", "- reserved -"}},
    {10, {"Startup: 6 CK + (14CK)", "Startup: 6 CK + (14CK+4ms)", "Startup: 6 CK + (14CK+64ms)", "- reserved -"}},
    {11, {"Startup:  1kCK+8ms + (14CK+8ms)", "Startup: 16kCK+8ms + (14CK+8ms)",
          "Startup:  1kCK+64ms + (14CK+8ms)", "Startup: 16kCK+64ms + (14CK+8ms)"}},
    {12, {"Startup: 6 CK + (14CK)", "Startup: 6 CK + (14CK+4ms)", "Startup: 6 CK + (14CK+64ms)", "Startup: 1 CK"}},
    {13, {"Startup:  1k CK + (4ms)", "Startup:  1k CK + (64ms)", "Startup: 32k CK + (64ms)", "- reserved -"}},
    {14, {"Startup: 258 CK + (14CK+4.1ms)", "Startup: 258 CK + (14CK+65ms)",
          "Startup:  1k CK + (14CK)", "Startup:  1k CK + (14CK+4.1ms)"}},
    {15, {"Startup:  1k CK + (14CK+65ms)", "Startup: 16k CK + (14CK)",
          "Startup: 16k CK + (14CK+4.1ms)", "Startup: 16k CK + (14CK+65ms)"}},
    {16, {"Startup: 6 CK + (14CK+16ms)", "- reserved -", nullptr, nullptr}},
    {17, {"- reserved -", "- reserved -", nullptr, nullptr}},
    {18, {"Startup:  1k CK + (14CK+16ms)", "Startup: 32k CK + (14CK+16ms)", nullptr, nullptr}},
    {19, {"Startup: 258 CK + (14CK+16ms)", "Startup:  1k CK + (14CK+16ms)", nullptr, nullptr}},
    {20, {"Startup: 16k CK + (14CK+16ms)", "- reserved -", nullptr, nullptr}},
    {21, {"Startup: 6 CK + 20CK", "Startup: 6 CK + 20CK + 4.1ms",
          "Startup: 6 CK + 20CK + 65ms", "Startup: 6 CK + 20CK + 65ms"}},
    {22, {"Startup: 18 CK", "Startup: 18 CK + 4.1ms", "Startup: 18 CK + 65ms", "Startup:  6 CK + 4.1ms"}},
    {23, {"Startup:  1k CK + 4.1ms", "Startup:  1k CK + 64ms", "Startup: 32k CK + 64ms", "- reserved -"}},
    {24, {"Startup:  1k CK + 4.1ms", "Startup:  1k CK + 65ms", "Startup: 32k CK + 65ms", "- reserved -"}},
    {25, {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup:  1k CK", "Startup:  1k CK + 4.1ms"}},
    {26, {"Startup: 6 CK + 19CK", "Startup: 6 CK + 19CK + 4.1ms", "Startup: 6 CK + 19CK + 65ms", "- reserved -"}},
    {27, {"Startup: 19 CK +1k CK", "Startup: 19 CK + 4.1ms + 1k CK",
          "Startup: 19 CK + 65ms + 1k CK", "- reserved -"}},
    {28, {"Startup: 19 CK +32k CK", "Startup: 19 CK + 4.1ms + 32k CK",
          "Startup: 19 CK + 65ms + 32k CK", "- reserved -"}},
    {29, {"Startup: 258 CK + 19 CK + 4.1ms", "Startup: 258 CK + 19 CK + 65ms",
          "Startup:  1k CK + 19 CK", "Startup:  1k CK + 19 CK + 4.1ms"}},
    {30, {"Startup:  1k CK + 19 CK + 65ms", "Startup: 16k CK + 19 CK",
          "Startup: 16k CK + 19 CK + 4.1ms", "Startup: 16k CK + 19 CK + 65ms"}},
    {31, {"Startup: 6CK + 14CK", "Startup: 6CK + (14CK+4.1ms)", "Startup: 6CK + (14CK+65ms)", "- reserved -"}},
    {32, {"Startup: 14CK +1k CK", "Startup: (14CK+4.1ms) + 1k CK", "Startup: (14CK+65ms) + 1k CK", "- reserved -"}},
    {33, {"Startup: 14CK +32k CK", "Startup: (14CK+4.1ms) + 32k CK",
          "Startup: (14CK+65ms) + 32k CK", "- reserved -"}},
    {34, {"Startup: 258 CK + (14CK+4.1ms)", "Startup: 258 CK + (14CK+65ms)",
          "Startup:  1k CK + 14 CK", "Startup:  1k CK + (14CK+4.1ms)"}},
    {35, {"Startup:  1k CK + (14CK+65ms)", "Startup: 16k CK + 14 CK",
          "Startup: 16k CK + (14CK+4.1ms)", "Startup: 16k CK + (14CK+65ms)"}},
    {36, {"Startup: 258CK + (14CK+4.1ms)", "Startup: 258CK + (14CK+65ms)",
          "Startup:  1kCK + 14CK", "Startup:  1kCK + (14CK+4.1ms)"}},
    {37, {"Startup:  1kCK + (14CK+65ms)", "Startup: 16kCK + 14CK",
          "Startup: 16kCK + (14CK+4.1ms)", "Startup: 16kCK + (14CK+65ms)"}},
    {38, {"Startup: 1k CK", "Startup: 4.1ms + 1k CK", "Startup: 65ms + 1k CK", "- reserved -"}},
    {39, {"Startup: 32k CK", "Startup: 4.1ms + 32k CK", "Startup: 65ms + 32k CK", "- reserved -"}},
    {40, {"Startup: 1k CK + 65ms", "Startup: 16k CK", "Startup: 16k CK + 4.1ms", "Startup: 16k CK + 65ms"}},
    {41, {"Startup: 6 CK + (14 CK)", "Startup: 6 CK + (14 CK+4.1ms)",
          "Startup: 6 CK + (14 CK+65ms)", "- reserved -"}},
    {42, {"Startup: 6 CK + (14 CK)", "Startup: 6 CK + (14 CK+4ms)", "Startup: 6 CK + (14 CK+65ms)", "- reserved -"}},
    {43, {"Startup:  1K CK + (14 CK)", "Startup:  1K CK + (14 CK+4.1ms)",
          "Startup:  1k CK + (14 CK+65ms)", "- reserved -"}},
    {44, {"Startup: 32k CK + (14 CK)", "Startup: 32k CK + (14 CK+4.1ms)",
          "Startup: 32k CK + (14 CK+65ms)", "- reserved -"}},
    {45, {"Startup: 258 CK + (14 CK+4.1ms)", "Startup: 258 CK + (14 CK+65ms)",
          "Startup:  1k CK + (14 CK)", "Startup:  1k CK + (14 CK+4.1ms)"}},
    {46, {"Startup:  1k CK + (14 CK+65ms)", "Startup: 16k CK + (14 CK)",
          "Startup: 16k CK + (14 CK+4.1ms)", "Startup: 16k CK + (14 CK+65ms)"}},
    {47, {"Startup: 6 CK + 5.8ms", "Startup: 6 CK + 4.2ms", nullptr, nullptr}},
    {48, {"Startup: 6 CK + 10us", "Startup: 6 CK + 30us", nullptr, nullptr}},
    {49, {"Startup: 6 CK + 92ms", "Startup: 6 CK + 67ms", nullptr, nullptr}},
    {50, {"Startup: 16k CK + 5.8ms", "Startup: 16k CK + 4.2ms", nullptr, nullptr}},
    {51, {"Startup: 16k CK + 10us", "Startup: 16k CK + 30us", nullptr, nullptr}},
    {52, {"Startup: 1k CK + 92ms", "Startup: 1k CK + 67ms", nullptr, nullptr}},
    {53, {"Startup: 1k CK + 5.8ms", "Startup: 1k CK + 4.2ms", nullptr, nullptr}},
    {54, {"Startup: 1k CK + 10us", "Startup: 1k CK + 30us", nullptr, nullptr}},
    // 200: the low-frequency crystal of the CKOPT forms.
    {200, {"Startup:  1K CK + 4.1ms", "Startup:  1K CK + 65ms", "Startup: 32K CK + 65ms", "- reserved -"}},
    // 201, 202: the CKOPT forms' even and odd crystal items.
    {201, {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65mS", "Startup: 1K CK", "Startup: 1K CK + 4.1ms"}},
    {202, {"Startup: 1K CK + 65ms", "Startup: 16K CK", "Startup: 16K CK + 4.1ms", "Startup: 16K CK + 65ms"}},
    // 203: the external clock of ATmega16 and ATmega8.
    {203, {"Startup: 6 CK", "Startup: 4.1ms + 6 CK", "Startup: 65ms + 6 CK", "- reserved -"}},
  };
  // The numbers run from 1 to 54 and then from 200 to 203, so a number is not a position in the
  // vector: set 1 is element 0 and set 200 is element 54. StartupSet therefore searches for the
  // number instead of using it as a subscript, and a new set may be put at either end or in
  // between.
  return sets;
}

// Splits a device list into its names, in the order written. Index uses it to make one map key per
// device, and the two-argument overload uses it to test for a single device. The pointer must not
// be null, because a string is built from it; a list without names is fine and gives an empty
// vector.
std::vector<std::string> Names(const char* devices) {
  // Stays empty when the list holds nothing but blanks or nothing at all. Index then adds no key
  // for that entry, and the two-argument overload answers false.
  std::vector<std::string> names;
  // The stream works on its own copy of the characters, so the device list itself, a string
  // literal in the tables here, is left untouched.
  std::istringstream in(devices);
  // Extraction skips whitespace of whatever length before a name, so double blanks or one at the
  // end of the list yield no empty names. The last name needs no blank after it: reaching the end
  // while reading it still counts as success, and the attempt after that fails and ends the loop.
  // "ATtiny441 ATtiny828 ATtiny841" gives three names in three passes.
  for (std::string n; in >> n;) names.push_back(n);
  // The names are strings of their own, so the result does not depend on the stream, which ends
  // here.
  return names;
}

// Tells whether a device is in a list, comparing whole names. A plain substring search would not
// do, because one device name can be the start of another: "ATmega8" occurs within "ATmega8515
// ATtiny26" but is not a member of that list. The comparison is exact, case and suffix included,
// so "ATmega328" and "ATmega328P" are two devices.
bool Names(const char* devices, std::string_view device) {
  // The list is split anew on every call, which is cheap enough for the short hint and fuse box
  // tables that are searched this way. The larger tables, with up to sixteen clock sources per
  // entry, go through Index instead and are split once. The temporary vector lives until the loop
  // ends, so the reference to its elements holds.
  for (const std::string& n : Names(devices))
    if (n == device) return true;
  // Also the answer for a list without names. An entry whose Devices string is empty, meant for
  // all other forms, is therefore not recognised here; FuseBoxText has to look for that case
  // before it calls this overload.
  return false;
}

// An index of a table by key and device; a device named twice under one key
// is a fault of the table.
template <typename T>
std::map<std::pair<std::string, std::string>, const T*, std::less<>> Index(
    const std::vector<T>& table, std::string (*key)(const T&), const char* (*devices)(const T&)) {
  // Maps key and device to the entry that names them, so an entry with twelve devices is entered
  // twelve times with the same pointer. The keys are copies, the values point into the table that
  // was passed in, so that table has to outlive the map; both users pass a static one. The two
  // function pointers tell the builder where a type keeps its key and its devices, which lets one
  // template serve TListTexts and TStartupMap.
  std::map<std::pair<std::string, std::string>, const T*, std::less<>> index;
  // The reference matters: the address of entry is stored in the map, so it has to be the element
  // of the table itself. With a copy per pass, the stored pointers would refer to a variable that
  // is gone after the loop. The emplace below does not overwrite an existing key but reports it,
  // which is how a repeated device is noticed. The same device under another key, as ATmega8 under
  // BOD and CKSEL, makes a different pair and is accepted.
  for (const T& entry : table)
    for (const std::string& device : Names(devices(entry)))
      if (!index.emplace(std::pair{key(entry), device}, &entry).second)
        throw std::logic_error("the editor texts name " + device + " twice for " + key(entry));
  // Reached when no key was repeated; otherwise the exception has already left the function and no
  // partly filled map gets out. Handing the map over does not disturb its values, as they point
  // into the table and not into the map.
  return index;
}

}  // namespace

// Finds the hint texts of a lock list by set name, for instance "BLB0-2" for the application
// section of ATmega1284P. The reference points into the static table and may be kept. An unknown
// name raises no error but gives an empty vector, unlike the Base and List helpers of the large
// ATmega editors, which throw when their row or list is not found.
const std::vector<std::string>& LockHintTexts(std::string_view set) {
  // Static because a reference to it is returned: a local vector would be destroyed on return and
  // leave the caller with a dangling reference. Being const and shared, it serves each unknown
  // name alike.
  static const std::vector<std::string> none;
  // Bound by reference so that texts is the vector inside the table. Without the ampersand the
  // binding would refer to a copy made for the pass, and the return below would hand out a
  // reference to something already destroyed. The names are compared as string views, by content
  // and full length, so "LB-1" does not match "LB-M128".
  for (const auto& [name, texts] : LockHintTable())
    if (name == set) return texts;
  // No set has that name. A caller that assigns the result to a lock list, as the large ATmega
  // editors do, ends up with a list without texts.
  return none;
}

// Gives the items a device's form shows in one fuse list, or null if the tables have none for that
// pair. The large ATmega editors rely on the null: they start from a copy of the ATmega644 or
// ATmega2561 row and replace a list's items just where this lookup finds some. For "BOOTSZ" and
// "ATmega165P" the first item is "Boot block 1024 Words", while ATmega644 begins with 2048 words.
// The name must come without its "ComboBox_" prefix.
const std::vector<std::string>* FuseListItems(std::string_view list, std::string_view device) {
  // Built on the first call and kept, so a device named twice in one list shows up as a
  // logic_error from that call and not at program start. A static whose initialisation throws
  // counts as not initialised, hence a later call tries again and throws again. T is written out
  // because a lambda turns into a function pointer by conversion, which template argument
  // deduction would not consider.
  static const auto index = Index<TListTexts>(
      ListTable(), [](const TListTexts& e) { return std::string(e.List); },
      [](const TListTexts& e) { return e.Devices; });
  // The map's key is a pair of strings, so both views are copied into a temporary pair for the
  // search. The order must be list first and device second, as Index stores them: exchanged, the
  // two would still compile, being of the same type, and nothing would be found.
  const auto at = index.find(std::pair{std::string(list), std::string(device)});
  // The arrows bind before the ampersand, so the result is the address of the Items member of the
  // table entry and not of something in the map. Devices that share an entry get the same pointer:
  // "BOD" gives equal answers for ATmega640 and ATmega2561.
  return at == index.end() ? nullptr : &at->second->Items;
}

// Gives the hint of a fuse list, or an empty view for a list without one. Two entries exist, both
// for ATmega8515: "BOD" gives "Brown-out Detector trigger level" and "BOOTSZ" gives "Select Boot
// size". For ATmega8535 both calls find nothing, although it shares its BOOTSZ items and clock
// sources with ATmega8515. The view refers to a string literal and stays valid after the return.
std::string_view FuseListHint(std::string_view list, std::string_view device) {
  // Each row is an array of exactly three strings, taken apart as list name, device list and hint;
  // a fourth column would break this binding at compile time. Comparing the list name first means
  // that the device list is split just for rows of the right list. The row count is part of the
  // type of kListHints, so it has to grow along with the table.
  for (const auto& [name, devices, hint] : kListHints)
    if (name == list && Names(devices, device)) return hint;
  // An empty view made this way has a null data pointer and length zero. It can be tested with
  // empty() or turned into a string, but its data() must not be passed on as a C string.
  return {};
}

// Finds the caption and hint of a fuse check box. An entry that names the device wins over the
// general one for the same fuse; with neither the result is null. "CKDIV8" gives "Divide clock by
// 8" for AT90CAN64 from its own entry and "Divide Clock by 8" for ATmega48 from the general one.
// "CKOPT" has no general entry, so it gives null for devices other than ATmega8515 and ATtiny26.
// The pointer refers to a constant table and stays valid.
const TFuseBoxText* FuseBoxText(std::string_view fuse, std::string_view device) {
  // Remembers the general entry while the search goes on. It stays null if the fuse has none, and
  // that null is then the final answer when no entry names the device.
  const TFuseBoxText* every = nullptr;
  // Taken by reference since the address of t is kept or returned. The general entry does not end
  // the loop, so an entry naming the device is found even if it were placed after it; the order in
  // the table helps the reader but is not needed for the result.
  for (const TFuseBoxText& t : kFuseBoxTexts) {
    // The name has to agree in full: "SPI" does not select the "SPIEN" entry, and "RSTDIS", which
    // exists for ATmega8 alone, is a different fuse from "RSTDISBL". Passing over other fuses here
    // also spares splitting their device lists.
    if (t.Fuse != fuse) continue;
    // A first character of zero means a Devices string without names, the mark of a general entry.
    // The test has to come before the call of Names, which would find no device in such a string
    // and so treat the entry as one for other devices.
    if (*t.Devices == 0) {
      // Keeps the first general entry if a fuse should have several, so a later one has no effect.
      if (!every) every = &t;
    } else if (Names(t.Devices, device)) {
      // Ends the search, as nothing can outrank an entry that names the device. An entry found
      // this way is used as it stands, with no fields filled in from the general one: "CKOUT" on
      // AT90CAN32 passes the ATtiny entry, stops at its own and gets an empty hint rather than
      // "Clock output".
      return &t;
    }
  }
  // Reached when no entry for this fuse names the device. For "CKOUT" on ATmega48 both device
  // entries have been passed by then and the general one, "Clock output", is returned.
  return every;
}

// Gives the sixteen set numbers of a device, to be indexed by clock-source code, or null for a
// device without an entry, such as ATmega103, whose start-up list is not tied to a clock source.
// The large ATmega editors store the result as it comes, in place of the pointer copied from the
// base row, so whoever reads StartupSets has to allow for null.
const std::array<std::uint8_t, 16>* StartupSetMap(std::string_view device) {
  // Each entry gets the same constant key, since this table has one kind of content and no list
  // name to tell entries apart. The check for repeated names thereby covers the whole table: a
  // device may stand in one entry altogether, where in the list table it may stand once per list.
  // The index is made at the first call and kept, and an exception from it comes out of that call.
  static const auto index = Index<TStartupMap>(
      StartupMapTable(), [](const TStartupMap&) { return std::string(); },
      [](const TStartupMap& e) { return e.Devices; });
  // The first half of the pair has to be the same constant that the key function above returns;
  // changing one without the other would make the search fail for all devices. The second half is
  // the device name, matched exactly.
  const auto at = index.find(std::pair{std::string(), std::string(device)});
  // Points at the Sets array inside the table entry, so devices of one group share it: ATmega1281
  // and ATmega2561 get the same pointer, ATmega1284P another one.
  return at == index.end() ? nullptr : &at->second->Sets;
}

// Second half of the start-up lookup: turns a number from StartupSetMap into its four texts. On
// ATmega161 the code 2 gives set 49, hence "Startup: 6 CK + 92ms", "Startup: 6 CK + 67ms" and two
// null pointers. The result has four elements in every case, so callers must test the single texts
// for null before they use them.
const std::array<const char*, 4>& StartupSet(int number) {
  // The empty braces set the four pointers to null. Static for the same reason as in
  // LockHintTexts: the function returns a reference to it.
  static const std::array<const char*, 4> none{};
  // Searches from the front, so the sets numbered from 200 up are found last, after 54 others.
  // With a few dozen entries no index is needed. The binding is by reference, as the array
  // returned must be the one in the table and not a copy that ends with the pass.
  for (const auto& [n, texts] : StartupSetTable())
    if (n == number) return texts;
  // Reached for the 0 that fills unused clock-source codes and for numbers that have no set, such
  // as 55 to 199. Both look the same to the caller: four null texts and no exception.
  return none;
}

}  // namespace qb::programmer
