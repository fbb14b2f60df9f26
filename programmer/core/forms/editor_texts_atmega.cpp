// The texts of the ATmega forms with CKOPT, JTAG and clock-divider,
// high-byte brown-out and LCD-controller fuse layouts that the shared text
// tables do not hold already. Kept exactly as the forms show them.
#include <utility>

#include "programmer/core/forms/forms_atmega.h"

namespace qb::programmer {

// Set numbers start at 200, and a number outside this table yields nullptr, so a caller must test
// the result before reading the four texts. The returned pointer refers to static storage and
// stays valid after the call.
const std::array<const char*, 4>* AtmegaStartupSet(int number) {
  // The outer size has to match the number of rows: with a larger size the missing rows would be
  // filled with null pointers and still pass the range check below.
  static const std::array<std::array<const char*, 4>, 4> sets = {{
      // 200: the low-frequency crystal of the CKOPT forms.
      {"Startup:  1K CK + 4.1ms", "Startup:  1K CK + 65ms", "Startup: 32K CK + 65ms", "- reserved -"},
      // 201, 202: their even and odd crystal items.
      {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65mS", "Startup: 1K CK", "Startup: 1K CK + 4.1ms"},
      {"Startup: 1K CK + 65ms", "Startup: 16K CK", "Startup: 16K CK + 4.1ms", "Startup: 16K CK + 65ms"},
      // 203: the external clock of ATmega16 and ATmega8.
      {"Startup: 6 CK", "Startup: 4.1ms + 6 CK", "Startup: 65ms + 6 CK", "- reserved -"},
  }};
  // The range check comes before the subtraction because a number below 200 would turn into a huge
  // index once cast to the unsigned type. With four sets, 203 passes and 204 returns nullptr.
  if (number < 200 || number >= 200 + static_cast<int>(sets.size())) return nullptr;
  // The row is the number minus 200: 201 gives row 1, which begins with "Startup: 258 CK + 4.1ms".
  return &sets[static_cast<std::size_t>(number - 200)];
}

const std::vector<std::string>* AtmegaLockHintTexts(std::string_view set) {
  // Both sets hold three texts, from no lock to programming and verification disabled; only the
  // third differs, naming the Boot Lock bits as well for "LB-M162". Adjacent literals without a
  // comma join into one text, so a stray comma would split a hint in two and shift those after it.
  static const std::vector<std::pair<std::string_view, std::vector<std::string>>> sets = {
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
  };
  // Binding by reference matters here: the address returned must be that of the vector in the
  // static table, not of a copy that dies with the loop.
  for (const auto& [name, texts] : sets)
    if (name == set) return &texts;
  return nullptr;
}

// "BOD-165" (eight items), "BOD-162" (five) and "BOD-LCD" (four).
const std::vector<std::string>* AtmegaBrownOutItems(std::string_view list) {
  // The lists differ in length and order, so a position has meaning only within its own list: item
  // 2 is 2.7V in "BOD-165" and "BOD-LCD" but 2.3V in "BOD-162". The repeated "Reserved" items keep
  // the first list at eight entries.
  static const std::vector<std::pair<std::string_view, std::vector<std::string>>> lists = {
      {"BOD-165",
       {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.5V", "Reserved", "Reserved",
        "Reserved", "Reserved"}},
      {"BOD-162", {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.3V", "BOD Enabled, 2.7v", "BOD Enabled, 4.3v"}},
      {"BOD-LCD", {"BOD Disabled", "BOD Enabled, 1.8V", "BOD Enabled, 2.7V", "BOD Enabled, 4.3v"}},
  };
  // Whole names are compared, case included, so "BOD-LCD" finds the third list while plain "BOD"
  // finds none and falls through to nullptr.
  for (const auto& [name, items] : lists)
    if (name == list) return &items;
  return nullptr;
}

// "CKOPT-128" (ATmega128, ATmega64), "CKOPT-32" (ATmega32, ATmega16,
// ATmega8), "JTAG-162" and "LCD".
const std::vector<std::string>* AtmegaClockSourceItems(std::string_view list) {
  // Each list has sixteen items, as many as a StartupSetMap array has entries, so "Reserved" items
  // must stay in place or later ones would move up. The two CKOPT lists differ only in the wording
  // of items 5 to 8, the external RC ranges. In both, item 9 is the low-frequency crystal, and
  // items 10 to 15 alternate between fast startup on even and slow startup on odd positions.
  static const std::vector<std::pair<std::string_view, std::vector<std::string>>> lists = {
      {"CKOPT-128",
       {"External Clock", "Cal. Internal RC Oscillator - 1MHz", "Cal. Internal RC Oscillator - 2MHz",
        "Cal. Internal RC Oscillator - 4MHz", "Cal. Internal RC Oscillator - 8MHz", "External RC Oscillator 0.1-0.9MHz",
        "External RC Oscillator 0.9-3.0MHz", "External RC Oscillator 3.0-8.0MHz", "External RC Oscillator 8.0-12.0MHz",
        "External Low-frequency Crystal", "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
        "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
        "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup"}},
      {"CKOPT-32",
       {"External Clock", "Cal. Internal RC Oscillator - 1MHz", "Cal. Internal RC Oscillator - 2MHz",
        "Cal. Internal RC Oscillator - 4MHz", "Cal. Internal RC Oscillator - 8MHz", "External RC Oscillator <0.9MHz",
        "External RC Oscillator 0.9-3MHz", "External RC Oscillator 3-8MHz", "External RC Oscillator 8-12MHz",
        "External Low-frequency Crystal", "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
        "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
        "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup"}},
      {"JTAG-162",
       {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Reserved", "Ext. Lo-Freq. XTAL, No Int.Cap",
        "Ext. Lo-Freq. XTAL, No Int.Cap", "Ext. Lo-Freq. XTAL, Int.Cap", "Ext. Lo-Freq. XTAL, Int.Cap",
        "Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
        "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
        "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup", "Ext. XTAL >8.0MHz, Fast startup",
        "Ext. XTAL >8.0MHz, Slow startup"}},
      {"LCD",
       {"External Clock", "Reserved", "Cal. Internal RC Oscillator", "Reserved", "Reserved", "Reserved",
        "Lo-Freq. XTAL, Fast startup", "Lo-Freq. XTAL, Slow startup", "XTAL 0.4-0.9MHz, Fast startup",
        "XTAL 0.4-0.9MHz, Slow startup", "XTAL 0.9-3.0MHz, Fast startup", "XTAL 0.9-3.0MHz, Slow startup",
        "XTAL 3.0-8.0MHz, Fast startup", "XTAL 3.0-8.0MHz, Slow startup", "XTAL 8.0MHz-16.0MHz, Fast startup",
        "XTAL 8.0MHz-16.0MHz, Slow startup"}},
  };
  // The table is built once, on the first call, so repeated lookups of one name return the same
  // pointer.
  for (const auto& [name, items] : lists)
    if (name == list) return &items;
  return nullptr;
}

}  // namespace qb::programmer
