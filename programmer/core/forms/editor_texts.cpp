// The texts of the lock, fuse and clock editors: lock hints, fuse list
// items, clock-source lists, the start-up text sets and which set each
// clock source shows. Kept exactly as the forms show them.
#include "programmer/core/forms/editor_texts.h"

#include <algorithm>

#include "programmer/core/forms/device_legacy.h"
#include "programmer/core/forms/forms_atmega.h"

namespace qb::programmer {

namespace {

bool Names(std::initializer_list<std::string_view> names, std::string_view device) {
  return std::find(names.begin(), names.end(), device) != names.end();
}

}  // namespace

const std::vector<std::string>& LockHintTexts(std::string_view set) {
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
  };
  static const std::vector<std::string> none;
  for (const auto& [name, texts] : sets)
    if (name == set) return texts;
  return none;
}

const std::vector<std::string>* FuseListItems(std::string_view list, std::string_view device) {
  if ((list == "BOD") && Names({"ATtiny2313", "ATtiny4313", "ATtiny1634", "ATtiny861", "ATtiny461", "ATtiny261"}, device)) {
    static const std::vector<std::string> items = {"BOD Disabled",
      "BOD Enabled, 1.8V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 4.3V",
      "Reserved",
      "Reserved",
      "Reserved",
      "Reserved"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATtiny85", "ATtiny45", "ATtiny25", "ATtiny84", "ATtiny44", "ATtiny24"}, device)) {
    static const std::vector<std::string> items = {"BOD Disabled",
      "BOD Enabled, 1.8V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 4.3V",
      "BOD Enabled, 2.3V",
      "BOD Enabled, 2.2V",
      "BOD Enabled, 1.9V",
      "BOD Enabled, 2.0V"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATtiny167", "ATtiny87"}, device)) {
    static const std::vector<std::string> items = {"BOD Enabled, 4.3V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 1.8V",
      "BOD Enabled, 2.3V",
      "BOD Enabled, 2.2V",
      "BOD Enabled, 1.9V",
      "BOD Enabled, 2.0V",
      "BOD Disabled"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATtiny441", "ATtiny841"}, device)) {
    static const std::vector<std::string> items = {"BOD Level, 4.3V",
      "BOD Level, 2.7V",
      "BOD Level, 1.8V"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATtiny828"}, device)) {
    static const std::vector<std::string> items = {"BOD Enabled, 4.3V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 1.8V"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATtiny26", "ATtiny15", "ATmega8535", "ATmega8515"}, device)) {
    static const std::vector<std::string> items = {"BOD Disabled",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 4.0V"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATtiny12"}, device)) {
    static const std::vector<std::string> items = {"BOD Disabled",
      "BOD Enabled, 1.8V",
      "BOD Enabled, 2.7V"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATtiny13"}, device)) {
    static const std::vector<std::string> items = {"BOD Enabled, 4.3V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 1.8V",
      "BOD Disabled",
      "",
      "",
      "",
      ""};
    return &items;
  }
  if ((list == "BOD") && Names({"ATmega328", "ATmega328PB"}, device)) {
    static const std::vector<std::string> items = {"BOD Enabled, 4.3V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 1.8V",
      "BOD Disabled"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATmega168PB", "ATmega88PB", "ATmega48PB"}, device)) {
    static const std::vector<std::string> items = {"BOD Enabled, 4.3V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 1.8V",
      "BOD Disabled"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATmega324PB"}, device)) {
    static const std::vector<std::string> items = {"BOD Disabled",
      "BOD Enabled, 1.8V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 4.3V"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATmega32U4"}, device)) {
    static const std::vector<std::string> items = {"BOD Disabled",
      "BOD Enabled, 2.0V",
      "BOD Enabled, 2.2V",
      "BOD Enabled, 2.4V",
      "BOD Enabled, 2.6V",
      "BOD Enabled, 3.4V",
      "BOD Enabled, 3.5V",
      "BOD Enabled, 4.3V"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATmega644"}, device)) {
    static const std::vector<std::string> items = {"BOD Disabled",
      "BOD Enabled, 1.8V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 4.3V"};
    return &items;
  }
  if ((list == "BOD") && Names({"ATmega2561", "ATmega2560"}, device)) {
    static const std::vector<std::string> items = {"BOD Disabled",
      "BOD Enabled, 1.8V",
      "BOD Enabled, 2.7V",
      "BOD Enabled, 4.3v",
      "Reserved",
      "Reserved",
      "Reserved",
      "Reserved"};
    return &items;
  }
  if ((list == "BOOTSZ") && Names({"ATtiny828"}, device)) {
    static const std::vector<std::string> items = {"128 words",
      "256 words",
      "512 words",
      "1024 words"};
    return &items;
  }
  if ((list == "BOOTSZ") && Names({"ATmega328", "ATmega328PB", "ATmega324PB", "ATmega32U4"}, device)) {
    static const std::vector<std::string> items = {"Boot block 256 Words",
      "Boot block 512 Words",
      "Boot block 1024 Words",
      "Boot block 2048 Words"};
    return &items;
  }
  if ((list == "BOOTSZ") && Names({"ATmega168PB", "ATmega88PB"}, device)) {
    static const std::vector<std::string> items = {"Boot block 128 Words",
      "Boot block 256 Words",
      "Boot block 512 Words",
      "Boot block 1024 Words"};
    return &items;
  }
  if ((list == "BOOTSZ") && Names({"ATmega8535", "ATmega8515"}, device)) {
    static const std::vector<std::string> items = {"Boot block 1024 Words",
      "Boot block 512 Words",
      "Boot block 256 Words",
      "Boot block 128 Words"};
    return &items;
  }
  if ((list == "BOOTSZ") && Names({"ATmega644"}, device)) {
    static const std::vector<std::string> items = {"Boot block 2048 Words",
      "Boot block 1024 Words",
      "Boot block 512 Words",
      "Boot block 256 Words"};
    return &items;
  }
  if ((list == "BOOTSZ") && Names({"ATmega2561", "ATmega2560"}, device)) {
    static const std::vector<std::string> items = {"Boot block 4096 Words",
      "Boot block 2048 Words",
      "Boot block 1024 Words",
      "Boot block 512 Words"};
    return &items;
  }
  if ((list == "BODACT" || list == "BODPD") && Names({"ATtiny828", "ATtiny441", "ATtiny841"}, device)) {
    static const std::vector<std::string> items = {"Reserved",
      "Sampled",
      "Enabled",
      "Disabled"};
    return &items;
  }
  if ((list == "ULPOSC") && Names({"ATtiny441", "ATtiny841"}, device)) {
    static const std::vector<std::string> items = {"Reserved",
      "Reserved",
      "Reserved",
      "512 kHz",
      "256 kHz",
      "128 kHz",
      "64 kHz",
      "32 kHz"};
    return &items;
  }
  return nullptr;
}

const std::vector<std::string>* ClockSourceItems(std::string_view device) {
  if (Names({"ATtiny2313", "ATtiny4313", "ATtiny1634"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Reserved",
      "Calibrated Internal RC Oscillator 4MHz",
      "Reserved",
      "Calibrated Internal RC Oscillator 8MHz",
      "Reserved",
      "Watchdog 128kHz Oscillator",
      "Reserved",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL >8.0MHz, Fast startup",
      "Ext. XTAL >8.0MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATtiny24", "ATtiny44", "ATtiny84", "ATtiny25", "ATtiny45", "ATtiny85"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "PLL Clock",
      "Calibrated Internal RC Oscillator 8.0MHz",
      "Calibrated Internal RC Oscillator 6.4MHz",
      "Watchdog 128kHz Oscillator",
      "Reserved",
      "External Low-frequency oscillator",
      "Reserved",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL >8.0MHz, Fast startup",
      "Ext. XTAL >8.0MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATtiny261", "ATtiny461", "ATtiny861"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "PLL Clock",
      "Calibrated Internal RC Oscillator 8.0MHz",
      "Watchdog 128kHz Oscillator",
      "External Low-frequency oscillator",
      "External Low-frequency oscillator",
      "External Low-frequency oscillator",
      "External Low-frequency oscillator",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL 8.0-20.0MHz, Fast startup",
      "Ext. XTAL 8.0-20.0MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATtiny87", "ATtiny167"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Reserved",
      "Internal RC Oscillator 8.0MHz",
      "Watchdog 128kHz Oscillator",
      "External Low-frequency oscillator",
      "Reserved",
      "Reserved",
      "Reserved",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL 8.0-20.0MHz, Fast startup",
      "Ext. XTAL 8.0-20.0MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATtiny441", "ATtiny841"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Reserved",
      "Calibrated Internal RC Oscillator 8.0MHz",
      "Reserved",
      "Internal Ultra Low-power oscillator",
      "Reserved",
      "External Low-frequency oscillator",
      "Reserved",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL 8.0-20.0MHz, Fast startup",
      "Ext. XTAL 8.0-20.0MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATtiny828"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "External Clock",
      "Cal. Internal RC Oscillator",
      "Internal 32kHz ULP Oscillator"};
    return &items;
  }
  if (Names({"ATtiny13"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Cal. Internal RC Oscillator - 4.8MHz",
      "Cal. Internal RC Oscillator - 9.6MHz",
      "Internal 128kHz Oscillator"};
    return &items;
  }
  if (Names({"ATtiny26"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Calibrated Internal RC Oscillator 1.0 MHz (PLL Clock)",
      "Calibrated Internal RC Oscillator 2.0 MHz",
      "Calibrated Internal RC Oscillator 4.0 MHz",
      "Calibrated Internal RC Oscillator 8.0 MHz",
      "External RC Oscillator 0.1-0.9MHz",
      "External RC Oscillator 0.9-3.0MHz",
      "External RC Oscillator 3.0-8.0MHz",
      "External RC Oscillator 8.0-12.0MHz",
      "External Low-frequency oscillator",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL >3.0MHz, Fast startup",
      "Ext. XTAL >3.0MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATmega8535", "ATmega8515"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Cal. Internal RC Oscillator - 1MHz",
      "Cal. Internal RC Oscillator - 2MHz",
      "Cal. Internal RC Oscillator - 4MHz",
      "Cal. Internal RC Oscillator - 8MHz",
      "External RC Oscillator <0.9MHz",
      "External RC Oscillator 0.9-3MHz",
      "External RC Oscillator 3-8MHz",
      "External RC Oscillator 8-12MHz",
      "External Low-frequency Crystal",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3MHz, Fast startup",
      "Ext. XTAL 0.9-3MHz, Slow startup",
      "Ext. XTAL 3-8MHz, Fast startup",
      "Ext. XTAL 3-8MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATmega48PB", "ATmega88PB", "ATmega168PB", "ATmega328PB", "ATmega324PB"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Reserved",
      "Cal. Internal RC Oscillator",
      "Internal 128kHz RC Oscillator",
      "Ext. Lo-Freq. XTAL, Int.Cap",
      "Ext. Lo-Freq. XTAL, Int.Cap",
      "Reserved",
      "Reserved",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL >8.0MHz, Fast startup",
      "Ext. XTAL >8.0MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATmega32U4"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Reserved",
      "Cal. Internal RC Oscillator",
      "Reserved",
      "Ext. Lo-Freq. XTAL, Fast startup",
      "Ext. Lo-Freq. XTAL, Slow startup",
      "Ext. Lo-Freq. XTAL, Fast startup, Int.Cap.",
      "Ext. Lo-Freq. XTAL, Slow startup, Int.Cap.",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL >8.0MHz, Fast startup",
      "Ext. XTAL >8.0MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATmega328", "ATmega2560", "ATmega2561"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Reserved",
      "Cal. Internal RC Oscillator",
      "Internal 128kHz Oscillator",
      "Lo-Freq. XTAL, Fast startup",
      "Lo-Freq. XTAL, Slow startup",
      "Full-swing XTAL, Fast startup",
      "Full-swing XTAL, Slow startup",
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
  if (Names({"ATmega644"}, device)) {
    static const std::vector<std::string> items = {"External Clock",
      "Reserved",
      "Cal. Internal RC Oscillator",
      "Reserved",
      "Reserved",
      "Reserved",
      "Ext. Lo-Freq. XTAL, Int.Cap",
      "Ext. Lo-Freq. XTAL, Int.Cap",
      "Ext. XTAL 0.4-0.9MHz, Fast startup",
      "Ext. XTAL 0.4-0.9MHz, Slow startup",
      "Ext. XTAL 0.9-3.0MHz, Fast startup",
      "Ext. XTAL 0.9-3.0MHz, Slow startup",
      "Ext. XTAL 3.0-8.0MHz, Fast startup",
      "Ext. XTAL 3.0-8.0MHz, Slow startup",
      "Ext. XTAL >8.0MHz, Fast startup",
      "Ext. XTAL >8.0MHz, Slow startup"};
    return &items;
  }
  if (Names({"ATtiny12"}, device)) {
    static const std::vector<std::string> items = {"Ext Clock, Startup: 6 CK + 3.6ms",
      "Ext Clock, Startup: 6 CK",
      "Int RCosc, Startup: 6 CK + 67ms",
      "Int RCosc, Startup: 6 CK + 4.2ms",
      "Int RCosc, Startup: 6 CK",
      "Ext RCosc, Startup: 6 CK + 67ms",
      "Ext RCosc, Startup: 6 CK + 3.6ms",
      "Ext RCosc, Startup: 6 CK",
      "Ext LF XTAL, Startup: 32 CK + 67ms",
      "Ext LF XTAL, Startup: 1k CK + 67ms",
      "Ext XTAL, Startup: 16k CK + 67ms",
      "Ext XTAL, Startup: 16k CK + 4.2ms",
      "Ext XTAL, Startup: 16k CK",
      "Resonator, Startup: 1k CK + 67ms",
      "Resonator, Startup: 1k CK + 4.2ms",
      "Resonator, Startup: 1k CK"};
    return &items;
  }
  if (Names({"ATtiny15"}, device)) {
    static const std::vector<std::string> items = {"Startup: 18 CK + 64ms",
      "Startup: 18 CK + 64ms",
      "Startup: 18 CK + 4ms",
      "Startup: 18 CK + 8us"};
    return &items;
  }
  return nullptr;
}

const std::array<std::uint8_t, 16>* StartupSetMap(std::string_view device) {
  if (Names({"ATtiny2313", "ATtiny4313", "ATtiny1634"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {1, 2, 1, 2, 1, 2, 3, 2, 4, 5, 4, 5, 4, 5, 4, 5};
    return &sets;
  }
  if (Names({"ATtiny24", "ATtiny44", "ATtiny84", "ATtiny25", "ATtiny45", "ATtiny85"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {6, 7, 1, 8, 3, 2, 9, 2, 4, 5, 4, 5, 4, 5, 4, 5};
    return &sets;
  }
  if (Names({"ATtiny261", "ATtiny461", "ATtiny861", "ATtiny87", "ATtiny167"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {10, 11, 10, 12, 13, 13, 13, 13, 14, 15, 14, 15, 14, 15, 14, 15};
    return &sets;
  }
  if (Names({"ATtiny441", "ATtiny841"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {16, 17, 16, 17, 16, 17, 18, 17, 19, 20, 19, 20, 19, 20, 19, 20};
    return &sets;
  }
  if (Names({"ATtiny828"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {21, 21, 21, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return &sets;
  }
  if (Names({"ATtiny13"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {6, 6, 6, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return &sets;
  }
  if (Names({"ATtiny26"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {1, 1, 1, 1, 1, 22, 22, 22, 22, 23, 4, 5, 4, 5, 4, 5};
    return &sets;
  }
  if (Names({"ATmega8535", "ATmega8515"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {1, 1, 1, 1, 1, 22, 22, 22, 22, 24, 25, 5, 25, 5, 25, 5};
    return &sets;
  }
  if (Names({"ATmega48PB", "ATmega88PB", "ATmega168PB", "ATmega328PB"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {26, 2, 26, 26, 27, 28, 2, 2, 29, 30, 29, 30, 29, 30, 29, 30};
    return &sets;
  }
  if (Names({"ATmega324PB"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {31, 2, 31, 31, 32, 33, 2, 2, 34, 35, 34, 35, 34, 35, 34, 35};
    return &sets;
  }
  if (Names({"ATmega32U4"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {31, 2, 31, 2, 32, 33, 32, 33, 36, 37, 36, 37, 36, 37, 36, 37};
    return &sets;
  }
  if (Names({"ATmega328"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {1, 2, 1, 3, 38, 39, 4, 40, 4, 40, 4, 40, 4, 40, 4, 40};
    return &sets;
  }
  if (Names({"ATmega2560", "ATmega2561"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {1, 2, 1, 3, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5, 25, 5};
    return &sets;
  }
  if (Names({"ATmega644"}, device)) {
    static const std::array<std::uint8_t, 16> sets = {41, 2, 41, 42, 43, 44, 45, 46, 45, 46, 45, 46, 45, 46, 45, 46};
    return &sets;
  }
  return nullptr;
}

const std::array<const char*, 4>& StartupSet(int number) {
  if (const auto* own = AtmegaStartupSet(number)) return *own;
  static const std::array<std::array<const char*, 4>, 47> sets = {{
      {nullptr, nullptr, nullptr, nullptr},
      {"Startup: 6 CK", "Startup: 6 CK + 4.1ms", "Startup: 6 CK + 65ms", "- reserved -"},  // S1
      {"?", "?", "?", "?"},  // S2
      {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 64ms", "- reserved -"},  // S3
      {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup: 1k CK", "Startup: 1k CK + 4.1ms"},  // S4
      {"Startup:  1k CK + 65ms", "Startup: 16k CK", "Startup: 16k CK + 4.1ms", "Startup: 16k CK + 65ms"},  // S5
      {"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 65ms", "- reserved -"},  // S6
      {"Startup:  1k CK + 8ms", "Startup: 16k CK + 8ms", "Startup:  1k CK + 68ms", "Startup: 16k CK + 68ms"},  // S7
      {"Startup: 6 CK + 64ms", "Startup: 6 CK + 64ms", "Startup: 6 CK +  4ms", "Startup: 1 CK"},  // S8
      {"Startup:  1k CK +  4ms", "Startup:  1k CK + 64ms", "Startup: 32k CK + 64ms", "- reserved -"},  // S9
      {"Startup: 6 CK + (14CK)", "Startup: 6 CK + (14CK+4ms)", "Startup: 6 CK + (14CK+64ms)", "- reserved -"},  // S10
      {"Startup:  1kCK+8ms + (14CK+8ms)", "Startup: 16kCK+8ms + (14CK+8ms)", "Startup:  1kCK+64ms + (14CK+8ms)", "Startup: 16kCK+64ms + (14CK+8ms)"},  // S11
      {"Startup: 6 CK + (14CK)", "Startup: 6 CK + (14CK+4ms)", "Startup: 6 CK + (14CK+64ms)", "Startup: 1 CK"},  // S12
      {"Startup:  1k CK + (4ms)", "Startup:  1k CK + (64ms)", "Startup: 32k CK + (64ms)", "- reserved -"},  // S13
      {"Startup: 258 CK + (14CK+4.1ms)", "Startup: 258 CK + (14CK+65ms)", "Startup:  1k CK + (14CK)", "Startup:  1k CK + (14CK+4.1ms)"},  // S14
      {"Startup:  1k CK + (14CK+65ms)", "Startup: 16k CK + (14CK)", "Startup: 16k CK + (14CK+4.1ms)", "Startup: 16k CK + (14CK+65ms)"},  // S15
      {"Startup: 6 CK + (14CK+16ms)", "- reserved -", nullptr, nullptr},  // S16
      {"- reserved -", "- reserved -", nullptr, nullptr},  // S17
      {"Startup:  1k CK + (14CK+16ms)", "Startup: 32k CK + (14CK+16ms)", nullptr, nullptr},  // S18
      {"Startup: 258 CK + (14CK+16ms)", "Startup:  1k CK + (14CK+16ms)", nullptr, nullptr},  // S19
      {"Startup: 16k CK + (14CK+16ms)", "- reserved -", nullptr, nullptr},  // S20
      {"Startup: 6 CK + 20CK", "Startup: 6 CK + 20CK + 4.1ms", "Startup: 6 CK + 20CK + 65ms", "Startup: 6 CK + 20CK + 65ms"},  // S21
      {"Startup: 18 CK", "Startup: 18 CK + 4.1ms", "Startup: 18 CK + 65ms", "Startup:  6 CK + 4.1ms"},  // S22
      {"Startup:  1k CK + 4.1ms", "Startup:  1k CK + 64ms", "Startup: 32k CK + 64ms", "- reserved -"},  // S23
      {"Startup:  1k CK + 4.1ms", "Startup:  1k CK + 65ms", "Startup: 32k CK + 65ms", "- reserved -"},  // S24
      {"Startup: 258 CK + 4.1ms", "Startup: 258 CK + 65ms", "Startup:  1k CK", "Startup:  1k CK + 4.1ms"},  // S25
      {"Startup: 6 CK + 19CK", "Startup: 6 CK + 19CK + 4.1ms", "Startup: 6 CK + 19CK + 65ms", "- reserved -"},  // S26
      {"Startup: 19 CK +1k CK", "Startup: 19 CK + 4.1ms + 1k CK", "Startup: 19 CK + 65ms + 1k CK", "- reserved -"},  // S27
      {"Startup: 19 CK +32k CK", "Startup: 19 CK + 4.1ms + 32k CK", "Startup: 19 CK + 65ms + 32k CK", "- reserved -"},  // S28
      {"Startup: 258 CK + 19 CK + 4.1ms", "Startup: 258 CK + 19 CK + 65ms", "Startup:  1k CK + 19 CK", "Startup:  1k CK + 19 CK + 4.1ms"},  // S29
      {"Startup:  1k CK + 19 CK + 65ms", "Startup: 16k CK + 19 CK", "Startup: 16k CK + 19 CK + 4.1ms", "Startup: 16k CK + 19 CK + 65ms"},  // S30
      {"Startup: 6CK + 14CK", "Startup: 6CK + (14CK+4.1ms)", "Startup: 6CK + (14CK+65ms)", "- reserved -"},  // S31
      {"Startup: 14CK +1k CK", "Startup: (14CK+4.1ms) + 1k CK", "Startup: (14CK+65ms) + 1k CK", "- reserved -"},  // S32
      {"Startup: 14CK +32k CK", "Startup: (14CK+4.1ms) + 32k CK", "Startup: (14CK+65ms) + 32k CK", "- reserved -"},  // S33
      {"Startup: 258 CK + (14CK+4.1ms)", "Startup: 258 CK + (14CK+65ms)", "Startup:  1k CK + 14 CK", "Startup:  1k CK + (14CK+4.1ms)"},  // S34
      {"Startup:  1k CK + (14CK+65ms)", "Startup: 16k CK + 14 CK", "Startup: 16k CK + (14CK+4.1ms)", "Startup: 16k CK + (14CK+65ms)"},  // S35
      {"Startup: 258CK + (14CK+4.1ms)", "Startup: 258CK + (14CK+65ms)", "Startup:  1kCK + 14CK", "Startup:  1kCK + (14CK+4.1ms)"},  // S36
      {"Startup:  1kCK + (14CK+65ms)", "Startup: 16kCK + 14CK", "Startup: 16kCK + (14CK+4.1ms)", "Startup: 16kCK + (14CK+65ms)"},  // S37
      {"Startup: 1k CK", "Startup: 4.1ms + 1k CK", "Startup: 65ms + 1k CK", "- reserved -"},  // S38
      {"Startup: 32k CK", "Startup: 4.1ms + 32k CK", "Startup: 65ms + 32k CK", "- reserved -"},  // S39
      {"Startup: 1k CK + 65ms", "Startup: 16k CK", "Startup: 16k CK + 4.1ms", "Startup: 16k CK + 65ms"},  // S40
      {"Startup: 6 CK + (14 CK)", "Startup: 6 CK + (14 CK+4.1ms)", "Startup: 6 CK + (14 CK+65ms)", "- reserved -"},  // S41
      {"Startup: 6 CK + (14 CK)", "Startup: 6 CK + (14 CK+4ms)", "Startup: 6 CK + (14 CK+65ms)", "- reserved -"},  // S42
      {"Startup:  1K CK + (14 CK)", "Startup:  1K CK + (14 CK+4.1ms)", "Startup:  1k CK + (14 CK+65ms)", "- reserved -"},  // S43
      {"Startup: 32k CK + (14 CK)", "Startup: 32k CK + (14 CK+4.1ms)", "Startup: 32k CK + (14 CK+65ms)", "- reserved -"},  // S44
      {"Startup: 258 CK + (14 CK+4.1ms)", "Startup: 258 CK + (14 CK+65ms)", "Startup:  1k CK + (14 CK)", "Startup:  1k CK + (14 CK+4.1ms)"},  // S45
      {"Startup:  1k CK + (14 CK+65ms)", "Startup: 16k CK + (14 CK)", "Startup: 16k CK + (14 CK+4.1ms)", "Startup: 16k CK + (14 CK+65ms)"},  // S46
  }};
  if (const auto* legacy = LegacyStartupSet(number)) return *legacy;
  return sets[number > 0 && number <= 46 ? static_cast<std::size_t>(number) : 0];
}

}  // namespace qb::programmer
