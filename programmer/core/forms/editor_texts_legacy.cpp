// The texts of the older forms' editors (ATmega3290 to AT90S1200): their
// lock hint sets, fuse list items, clock-source lists, the ATmega161's
// two-item start-up sets and which set each clock source shows. Kept
// exactly as the forms show them.
#include <algorithm>
#include <utility>

#include "programmer/core/forms/device_legacy.h"

namespace qb::programmer {

namespace {

// Compares whole names by content and case, so "ATmega169" does not match "ATmega169P" and each
// variant has to be listed by itself. The names are string literals and the list is only read
// during the call, so nothing outlives it.
bool In(std::initializer_list<std::string_view> names, std::string_view device) {
  return std::find(names.begin(), names.end(), device) != names.end();
}

using TItems = std::vector<std::string>;

}  // namespace

// Returns the hint texts of the named set, or null when the name is not one of the six. The
// position in the returned vector is what tells the texts apart: the two LB sets hold three, the
// four BLB sets hold four. The vector is static, so the pointer stays valid until the program ends
// and the caller must not free it.
const std::vector<std::string>* LegacyLockHintTexts(std::string_view set) {
  // Built once, on the first call, and not changed afterwards; adding to it later could move the
  // elements and break pointers already handed out. Every text begins with a blank that belongs to
  // it. BLB0-4 and BLB0-5, like BLB1-3 and BLB1-4, differ in wording only in places, so merging
  // them would change what a form shows.
  static const std::vector<std::pair<std::string_view, TItems>> sets = {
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
  // The binding has to be a reference: with a copy, the address of texts would point into a loop
  // variable that is gone after the return.
  for (const auto& [name, texts] : sets)
    if (name == set) return &texts;
  return nullptr;
}

// Maps the set numbers 47 to 54 to rows 0 to 7, so 47 gives the "6 CK + 5.8ms" row and 54 the "1k
// CK + 10us" row. Each row has four slots, but only the first two hold text; a caller must test
// for null before it makes a string from a slot.
const std::array<const char*, 4>* LegacyStartupSet(int number) {
  static const std::array<std::array<const char*, 4>, 8> sets = {{
      {"Startup: 6 CK + 5.8ms", "Startup: 6 CK + 4.2ms", nullptr, nullptr},      // S47
      {"Startup: 6 CK + 10us", "Startup: 6 CK + 30us", nullptr, nullptr},        // S48
      {"Startup: 6 CK + 92ms", "Startup: 6 CK + 67ms", nullptr, nullptr},        // S49
      {"Startup: 16k CK + 5.8ms", "Startup: 16k CK + 4.2ms", nullptr, nullptr},  // S50
      {"Startup: 16k CK + 10us", "Startup: 16k CK + 30us", nullptr, nullptr},    // S51
      {"Startup: 1k CK + 92ms", "Startup: 1k CK + 67ms", nullptr, nullptr},      // S52
      {"Startup: 1k CK + 5.8ms", "Startup: 1k CK + 4.2ms", nullptr, nullptr},    // S53
      {"Startup: 1k CK + 10us", "Startup: 1k CK + 30us", nullptr, nullptr},      // S54
  }};
  // The range is tested before the subtraction result is used as an index: 46 would give -1, which
  // turns into a huge value as std::size_t. Numbers outside the range, such as the 1, 2 or 38 in
  // the set maps below, yield null here.
  if (number < 47 || number > 54) return nullptr;
  return &sets[static_cast<std::size_t>(number - 47)];
}

// Picks the items by list name first and device second. The item's position carries the choice,
// which is why repeated "Reserved" entries must stay in place. A device that is in no group of its
// list falls through the later tests to the final null; "BOD" with "ATmega161" does so. Each
// vector is created the first time its branch is reached and then lives until the program ends.
const std::vector<std::string>* LegacyFuseListItems(std::string_view list, std::string_view device) {
  if (list == "BOD") {
    if (In({"ATmega3290", "ATmega329"}, device)) {
      static const TItems items = {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3v"};
      return &items;
    }
    // Eight positions, unlike the four of the ATmega329 pair above: positions 4 to 7 are filled
    // with "Reserved" so that each of them still has an item. The top level also reads 4.5V here
    // instead of 4.3v, so the two groups cannot share a list.
    if (In({"ATmega169P", "ATmega169"}, device)) {
      static const TItems items = {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.5V",
                                   "Reserved",     "Reserved",          "Reserved",          "Reserved"};
      return &items;
    }
    if (In({"ATmega323", "ATmega163", "AT90S4433"}, device)) {
      static const TItems items = {"BOD Disabled", "BOD Enabled, 2.7V", "BOD Enabled, 4.0V"};
      return &items;
    }
    // All eight positions are real choices here, and after "BOD Disabled" the voltage falls with
    // the position, from 4.1V at 1 to 2.5V at 7. The AT90USB list below runs the other way, from
    // 2.0V up to 4.3v, so a position means something different in each.
    if (In({"AT90CAN128", "AT90CAN64", "AT90CAN32"}, device)) {
      static const TItems items = {"BOD Disabled",      "BOD Enabled, 4.1V", "BOD Enabled, 4.0V",
                                   "BOD Enabled, 3.9V", "BOD Enabled, 3.8V", "BOD Enabled, 2.7V",
                                   "BOD Enabled, 2.6V", "BOD Enabled, 2.5V"};
      return &items;
    }
    if (In({"AT90USB1287", "AT90USB1286", "AT90USB647", "AT90USB646"}, device)) {
      static const TItems items = {"BOD Disabled",      "BOD Enabled, 2.0V", "BOD Enabled, 2.2V",
                                   "BOD Enabled, 2.4v", "BOD Enabled, 2.6v", "BOD Enabled, 3.4v",
                                   "BOD Enabled, 3.5v", "BOD Enabled, 4.3v"};
      return &items;
    }
    if (In({"AT90PWM316", "AT90PWM216", "AT90PWM3B", "AT90PWM3", "AT90PWM2B", "AT90PWM2"}, device)) {
      static const TItems items = {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3V",
                                   "Reserved",     "Reserved",          "Reserved",          "Reserved"};
      return &items;
    }
  }
  if (list == "BOOTSZ") {
    // The sizes halve from one position to the next, so position p stands for 2048 >> p words:
    // 2048, 1024, 512, 256. The two groups below follow the same pattern from 1024 and from 4096.
    // The ATmega323 belongs here while the ATmega163 is in the next group, although both share one
    // brown-out list above.
    if (In({"ATmega3290", "ATmega329", "ATmega323"}, device)) {
      static const TItems items = {"Boot block 2048 Words", "Boot block 1024 Words", "Boot block 512 Words",
                                   "Boot block 256 Words"};
      return &items;
    }
    if (In({"ATmega169P", "ATmega169", "ATmega163", "AT90PWM316", "AT90PWM216", "AT90PWM3B", "AT90PWM3",
            "AT90PWM2B", "AT90PWM2"},
           device)) {
      static const TItems items = {"Boot block 1024 Words", "Boot block 512 Words", "Boot block 256 Words",
                                   "Boot block 128 Words"};
      return &items;
    }
    if (In({"AT90CAN128", "AT90CAN64", "AT90CAN32", "AT90USB1287", "AT90USB1286", "AT90USB647", "AT90USB646"},
           device)) {
      static const TItems items = {"Boot block 4096 Words", "Boot block 2048 Words", "Boot block 1024 Words",
                                   "Boot block 512 Words"};
      return &items;
    }
  }
  // Only these two devices have a "SUT" list here, and their lengths differ: four items for the
  // ATmega103, two for the ATmega161. Any other device gets null for this list name.
  if (list == "SUT" && device == "ATmega103") {
    static const TItems items = {"Startup: 5CK", "Startup: 0.5ms", "Startup: 4.0 ms", "Startup: 16.0 ms"};
    return &items;
  }
  if (list == "SUT" && device == "ATmega161") {
    static const TItems items = {"Startup: 16K CK + 92ms", "Startup: 16K CK + 67ms"};
    return &items;
  }
  return nullptr;
}

// Returns the clock sources in the order that LegacyStartupSetMap uses for its entries, so where a
// device has both, position i here goes with entry i there. Inserting, removing or sorting items
// would attach the wrong start-up texts. The two functions do not cover the same devices: the
// ATmega169 and AT90PWM216, for instance, have a map but get null here, so each result needs its
// own null test.
const std::vector<std::string>* LegacyClockSourceItems(std::string_view device) {
  // The crystal ranges appear twice with the same text, and only the position separates the two.
  // Positions 8 and 9 both read "0.4 - 0.9 Mhz", yet the map gives them sets 4 and 40. Looking an
  // item up by its text would always find the first of the pair.
  if (In({"AT90PWM2", "AT90PWM3"}, device)) {
    static const TItems items = {"External Clock",
                                 "Reserved",
                                 "Cal. Internal RC Oscillator",
                                 "PLL output divided by 4 : 16 MHz",
                                 "Reserved",
                                 "Reserved",
                                 "Reserved",
                                 "Reserved",
                                 "External Crystal/Ceramic Resonator (0.4 - 0.9 Mhz)",
                                 "External Crystal/Ceramic Resonator (0.4 - 0.9 Mhz)",
                                 "External Crystal/Ceramic Resonator (0.9 - 3.0 Mhz)",
                                 "External Crystal/Ceramic Resonator (0.9 - 3.0 Mhz)",
                                 "External Crystal/Ceramic Resonator (3.0 - 8.0 Mhz)",
                                 "External Crystal/Ceramic Resonator (3.0 - 8.0 Mhz)",
                                 "External Crystal/Ceramic Resonator (8.0 -16.0 Mhz)",
                                 "External Crystal/Ceramic Resonator (8.0 -16.0 Mhz)"};
    return &items;
  }
  // Positions 1, 4 and 5 offer PLL sources where the AT90PWM2 list has "Reserved", so the B
  // variants need their own list even though all of them share one start-up map. The blank at the
  // end of item 3 is part of the text and counts in any exact comparison.
  if (In({"AT90PWM2B", "AT90PWM3B"}, device)) {
    static const TItems items = {
        "External Clock",
        "PLL output divided by 4 : 16 MHz / PLL driven by External clock",
        "Cal. Internal RC Oscillator",
        "PLL output divided by 4 : 16 MHz ",
        "PLL output divided by 4 : 16 MHz / PLL driven by External Crystal/Ceramic Resonator",
        "PLL output divided by 4 : 16 MHz / PLL driven by External Crystal/Ceramic Resonator",
        "Reserved",
        "Reserved",
        "XTAL 0.4-0.9MHz, Fast startup",
        "XTAL 0.4-0.9MHz, Slow startup",
        "XTAL 0.9-3.0MHz, Fast startup",
        "XTAL 0.9-3.0MHz, Slow startup",
        "XTAL 3.0-8.0MHz, Fast startup",
        "XTAL 3.0-8.0MHz, Slow startup",
        "XTAL 8.0MHz-16.0MHz, Fast startup",
        "XTAL 8.0MHz-16.0MHz, Slow startup"};
    return &items;
  }
  // Positions 4 to 7 carry one and the same text but lead to four different start-up sets in the
  // map: 38, 39, 25 and 5. The selected position therefore has to be kept, because the text alone
  // cannot give it back.
  if (In({"AT90CAN32", "AT90CAN64", "AT90CAN128"}, device)) {
    static const TItems items = {"External Clock",
                                 "Reserved",
                                 "Cal. Internal RC Oscillator - 8MHz",
                                 "Reserved",
                                 "Ext. Low-Freq. Crystal",
                                 "Ext. Low-Freq. Crystal",
                                 "Ext. Low-Freq. Crystal",
                                 "Ext. Low-Freq. Crystal",
                                 "Ext. XTAL 0.4-0.9MHz, Fast startup",
                                 "Ext. XTAL 0.4-0.9MHz, Slow startup",
                                 "Ext. XTAL 0.9-3.0MHz, Fast startup",
                                 "Ext. XTAL 0.9-3.0MHz, Slow startup",
                                 "Ext. XTAL 3.0-8.0MHz, Fast startup",
                                 "Ext. XTAL 3.0-8.0MHz, Slow startup",
                                 "Ext. XTAL 8.0-16.0MHz, Fast startup",
                                 "Ext. XTAL 8.0-16.0MHz, Slow startup"};
    return &items;
  }
  // The low-frequency crystal sits at positions 6 and 7 here, while the AT90USB list below has it
  // at 4 and 5 with "Reserved" at 6 and 7. The maps of the two groups move sets 38 and 39
  // accordingly, so a list and its map must be changed together.
  if (In({"ATmega329", "ATmega3290"}, device)) {
    static const TItems items = {"External Clock",
                                 "Reserved",
                                 "Cal. Internal RC Oscillator",
                                 "Reserved",
                                 "Reserved",
                                 "Reserved",
                                 "Lo-Freq. XTAL, Fast startup",
                                 "Lo-Freq. XTAL, Slow startup",
                                 "XTAL 0.4-0.9MHz, Fast startup",
                                 "XTAL 0.4-0.9MHz, Slow startup",
                                 "XTAL 0.9-3.0MHz, Fast startup",
                                 "XTAL 0.9-3.0MHz, Slow startup",
                                 "XTAL 3.0-8.0MHz, Fast startup",
                                 "XTAL 3.0-8.0MHz, Slow startup",
                                 "XTAL 8.0MHz-16.0MHz, Fast startup",
                                 "XTAL 8.0MHz-16.0MHz, Slow startup"};
    return &items;
  }
  if (In({"AT90USB646", "AT90USB647", "AT90USB1286", "AT90USB1287"}, device)) {
    static const TItems items = {"External Clock",
                                 "Reserved",
                                 "Cal. Internal RC Oscillator",
                                 "Reserved",
                                 "Low Frequency Crystal Oscillator",
                                 "Low Frequency Crystal Oscillator",
                                 "Reserved",
                                 "Reserved",
                                 "Low Power Crystal Oscillator 0.4 - 0.9 MHz Fast startup",
                                 "Low Power Crystal Oscillator 0.4 - 0.9 MHz Slow startup",
                                 "Low Power Crystal Oscillator 0.9 - 3.0 MHz Fast startup",
                                 "Low Power Crystal Oscillator 0.9 - 3.0 MHz Slow startup",
                                 "Low Power Crystal Oscillator 3.0 - 8.0 MHz Fast startup",
                                 "Low Power Crystal Oscillator 3.0 - 8.0 MHz Slow startup",
                                 "Low Power Crystal Oscillator 8.0 - 16.0 MHz Fast startup",
                                 "Low Power Crystal Oscillator 8.0 - 16.0 MHz Slow startup"};
    return &items;
  }
  // Eight items instead of sixteen, so valid positions end at 7. Each item has a start-up set of
  // its own, numbered 47 plus its position: "X-TAL Osc, Fast Rising Power" at 3 uses set 50, whose
  // texts begin "Startup: 16k CK".
  if (device == "ATmega161") {
    static const TItems items = {"External Clock, Fast Rising Power",
                                 "External Clock",
                                 "X-TAL Osc, Slowly Rising Power",
                                 "X-TAL Osc, Fast Rising Power",
                                 "X-TAL Osc",
                                 "Ceramic Res, Slowly Rising Power",
                                 "Ceramic Res, Fast Rising Power",
                                 "Ceramic Res."};
    return &items;
  }
  // These two devices have no row in LegacyStartupSetMap, which returns null for them; the items
  // name the power-up condition themselves. The low-frequency crystal fills positions 8 and 9 with
  // the same text.
  if (In({"ATmega163", "ATmega323"}, device)) {
    static const TItems items = {"Ext. Clock, fast rising power",
                                 "Ext. Clock, BOD enabled",
                                 "Int. RC Oscillator, slowly rising power",
                                 "Int. RC Oscillator, fast rising power",
                                 "Int. RC Oscillator, BOD enabled",
                                 "Ext. RC Oscillator, slowly rising power",
                                 "Ext. RC Oscillator, fast rising power",
                                 "Ext. RC Oscillator, BOD enabled",
                                 "Ext. Low-frequency Crystal",
                                 "Ext. Low-frequency Crystal",
                                 "Crystal Oscillator, slowly rising power",
                                 "Crystal Oscillator, fast rising power",
                                 "Crystal Oscillator, BOD enabled",
                                 "Ceramic Resonator/Ext. Clock, slowly rising power",
                                 "Ceramic Resonator, fast rising power",
                                 "Ceramic Resonator, BOD enabled"};
    return &items;
  }
  // The start-up time is written into each item, and neither the start-up map nor the "SUT" list
  // has an entry for this device.
  if (device == "AT90S4433") {
    static const TItems items = {"External Clock, slowly rising power - Startup 6 CK + 4ms",
                                 "External Clock, BOD enabled - Startup 6 CK",
                                 "Crystal Oscillator - Startup 16k CK + 64ms",
                                 "Crystal Oscillator, fast rising power - Startup 16k CK + 4ms",
                                 "Crystal Oscillator, BOD enabled - Startup 16k CK",
                                 "Ceramic Resonator - Startup 1k CK + 64ms",
                                 "Ceramic Resonator, fast rising power - Startup 1k CK + 4ms",
                                 "Ceramic Resonator, BOD enabled - Startup 1k CK"};
    return &items;
  }
  return nullptr;
}

// Gives the number of the start-up text set for each of sixteen clock-source positions, or null
// for a device without a map. Of the numbers stored here, LegacyStartupSet resolves only 47 to 54,
// which the ATmega161 uses; for the others it returns null.
const std::array<std::uint8_t, 16>* LegacyStartupSetMap(std::string_view device) {
  // The crystal pairs from position 8 on use sets 4 and 40, where the other sixteen-source groups
  // use 25 and 5. The AT90PWM216 and AT90PWM316 share this row although LegacyClockSourceItems has
  // no list for them.
  if (In({"AT90PWM2", "AT90PWM2B", "AT90PWM3", "AT90PWM3B", "AT90PWM216", "AT90PWM316"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {1, 2, 1, 3, 38, 39, 4, 40, 4, 40, 4, 40, 4, 40, 4, 40};
    return &sets;
  }
  if (In({"AT90CAN32", "AT90CAN64", "AT90CAN128"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {1, 2, 1, 3, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5, 25, 5};
    return &sets;
  }
  if (In({"ATmega169", "ATmega169P", "ATmega329", "ATmega3290"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {1, 2, 1, 2, 2, 2, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5};
    return &sets;
  }
  if (In({"AT90USB646", "AT90USB647", "AT90USB1286", "AT90USB1287"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {1, 2, 1, 2, 38, 39, 2, 2, 25, 5, 25, 5, 25, 5, 25, 5};
    return &sets;
  }
  // Entries 0 to 7 match the device's eight clock sources. The zeros after them only fill the
  // fixed array size; LegacyStartupSet(0) returns null, so such an entry leads to no texts.
  if (device == "ATmega161") {
    static const std::array<std::uint8_t, 16> sets = {47, 48, 49, 50, 51, 52, 53, 54, 0, 0, 0, 0, 0, 0, 0, 0};
    return &sets;
  }
  return nullptr;
}

}  // namespace qb::programmer
