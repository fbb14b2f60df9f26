// Texts of the large ATmega group's editors that no other form shows.
#include "programmer/core/forms/editor_texts.h"
#include "programmer/core/forms/forms_large.h"

namespace qb::programmer {

const std::vector<std::string>& LargeAtmegaBod165P() {
  static const std::vector<std::string> items = {"BOD Disabled",      "BOD Enabled, 1.8V", "BOD Enabled, 2.7V",
                                                 "BOD Enabled, 4.5V", "Reserved",          "Reserved",
                                                 "Reserved",          "Reserved"};
  return items;
}

// The ATmega644 form's clock sources with the low-frequency crystal split
// into its fast and slow start-up (the first with two blanks before
// "Fast", as the form shows it).
const std::vector<std::string>& LargeAtmegaClock645() {
  static const std::vector<std::string> items = [] {
    std::vector<std::string> list = *ClockSourceItems("ATmega644");
    list.at(6) = "Ext. Lo-Freq. XTAL, Int.Cap  Fast startup";
    list.at(7) = "Ext. Lo-Freq. XTAL, Int.Cap Slow startup";
    return list;
  }();
  return items;
}

// Numbers of the shared start-up text sets: external clock and internal RC
// oscillator (1), reserved sources (2), the low-frequency crystal fast and
// slow (38, 39, each "Startup: " with the crystal's cycles appended) and
// the crystals by even and odd code (25, 5).
const std::array<std::uint8_t, 16>& LargeAtmegaStartupC() {
  static const std::array<std::uint8_t, 16> sets = {1, 2, 1, 2, 2, 2, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5};
  return sets;
}

}  // namespace qb::programmer
