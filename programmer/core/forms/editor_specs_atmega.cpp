// The lock, fuse and clock editors of the ATmega forms with CKOPT, JTAG and
// clock-divider, high-byte brown-out and LCD-controller fuse layouts. The
// texts the shared tables hold already are taken from there.
#include <initializer_list>
#include <string>
#include <string_view>

#include "programmer/core/forms/editor_texts.h"
#include "programmer/core/forms/forms_atmega.h"

namespace qb::programmer {

namespace {

// Bits of the fuse word: low byte L, high byte H, extended byte E.
constexpr int L(int bit) { return bit; }
constexpr int H(int bit) { return 8 + bit; }
constexpr int E(int bit) { return 16 + bit; }

bool Is(std::string_view device, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (n == device) return true;
  return false;
}

// A fuse box by its fuse name, with the caption and hint these forms give it.
TFuseBoxSpec Box(const std::string& fuse, int bit) {
  TFuseBoxSpec b;
  b.Name = "CheckBox_Fuse" + fuse;
  b.Caption = fuse;
  b.Bit = bit;
  if (fuse == "SPI" || fuse == "SPIEN") {
    b.Caption = "&SPI Enable";
    b.Hint = "Enable Serial Program and Data downloading";
    b.Enabled = false;
  } else if (fuse == "RSTDIS") {
    // ATmega8: a reset pin turned into I/O would end serial programming.
    b.Caption = "RSTDISBL";
    b.Hint = "Select if PC6 is I/O pin or RESET pin";
    b.Enabled = false;
  } else {
    static const std::pair<std::string_view, const char*> hints[] = {
        {"OCDEN", "Enable OCD"},
        {"JTAGEN", "Enable JTAG"},
        {"EESAVE", "EEPROM memory is preserved through the Chip Erase"},
        {"BOOTRST", "Select Reset Vector"},
        {"M103C", "ATmega103 compatibility mode"},
        {"M161C", "ATmega161 compatibility mode"},
        {"WDTON", "Watchdog Timer always on"},
        {"RSTDISBL", "External Reset Disable"},
        {"DWEN", "debugWIRE Enable"},
        {"SELFPRGEN", "Self Programming Enable"},
        {"CKDIV8", "Divide Clock by 8"},
        {"CKOUT", "Clock output"},
    };
    for (const auto& [name, hint] : hints)
      if (name == fuse) b.Hint = hint;
  }
  return b;
}

TFuseListSpec List(const std::string& field, const std::vector<std::string>* items, int low, int width,
                   TFuseCoding coding) {
  TFuseListSpec l;
  l.Name = "ComboBox_" + field;
  if (items) l.Items = *items;
  l.Low = low;
  l.Width = width;
  l.Coding = coding;
  return l;
}

const std::vector<std::string>& Hints(const char* set) {
  if (const auto* own = AtmegaLockHintTexts(set)) return *own;
  return LockHintTexts(set);
}

// The lock lists: LB, and with the boot lock texts BLB0 and BLB1 (layout A);
// LB alone in bits 1-0 without them (layout B).
void Locks(TEditorSpec& s, const char* lb, const char* blb0 = nullptr, const char* blb1 = nullptr) {
  s.LockLayout = blb0 ? TLockLayout::A : TLockLayout::B;
  s.LockLists.push_back({"ComboBox_LB", {"Mode 1", "Mode 2", "Mode 3"}, "Protection modes", 0, {3, 2, 0}, Hints(lb)});
  if (!blb0) return;
  s.LockLists.push_back({"ComboBox_BLB0",
                         {"BLB0 Mode 1", "BLB0 Mode 2", "BLB0 Mode 3", "BLB0 Mode 4"},
                         "Boot locks in Application section",
                         2,
                         {3, 2, 0, 1},
                         Hints(blb0)});
  s.LockLists.push_back({"ComboBox_BLB1",
                         {"BLB1 Mode 1", "BLB1 Mode 2", "BLB1 Mode 3", "BLB1 Mode 4"},
                         "Boot locks in Boot Loader section",
                         4,
                         {3, 2, 0, 1},
                         Hints(blb1)});
}

// The clock-source list (CKSEL, bits 3-0) with its start-up sets, and the
// four start-up items above it (SUT, bits 5-4).
void Clock(TEditorSpec& s, const std::vector<std::string>* items, const std::array<std::uint8_t, 16>* sets) {
  TFuseListSpec cksel = List("CKSEL", items, L(0), 4, TFuseCoding::Idx);
  s.CkselList = cksel.Name;
  cksel.VisibleItems = 16;
  cksel.Wide = true;
  s.FuseLists.push_back(cksel);
  TFuseListSpec sut;
  sut.Name = s.SutList = "ComboBox_SUT";
  sut.Items.assign(4, "-");
  sut.Low = L(4);
  sut.Width = 2;
  sut.Wide = true;
  s.FuseLists.push_back(sut);
  s.StartupSets = sets;
}

// The stored properties: the boxes' states, the lists' positions (with the
// start-up texts ahead of the start-up position) and the lock hint; without
// texts only the states and positions.
void Stored(TEditorSpec& s, std::initializer_list<const char*> boxes, std::initializer_list<const char*> lists,
            bool texts = true) {
  for (const char* b : boxes) s.StoredProperties.push_back(std::string("CheckBox_Fuse") + b + ".Checked");
  for (const char* l : lists) {
    if (texts && std::string_view(l) == "SUT") s.StoredProperties.push_back("ComboBox_SUT.Items");
    s.StoredProperties.push_back(std::string("ComboBox_") + l + ".ItemIndex");
  }
  if (texts) s.StoredProperties.push_back("Label_LockHint.Caption");
}

const std::vector<std::string>* BootSizes(int largestWords) {
  // The shared lists by a device that shows them.
  return FuseListItems("BOOTSZ", largestWords == 4096   ? "ATmega2561"
                                 : largestWords == 2048 ? "ATmega644"
                                                        : "ATmega8535");
}

// ATmega128, ATmega64 (three fuse bytes, M103C) and ATmega32, ATmega16,
// ATmega8 (two): the clock source with the CKOPT fuse, BODEN and BODLEVEL
// in the low byte.
TEditorSpec Ckopt(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool three = Is(name, {"ATmega128", "ATmega64"}), m8 = Is(name, {"ATmega8"});
  const bool m128 = Is(name, {"ATmega128"});
  Locks(s, m8 ? "LB-6" : "LB-M128", m128 ? "BLB0-3" : "BLB0-1", m128 ? "BLB1-2" : "BLB1-1");
  s.FuseFixedOnes = three ? 0xFC0000 : 0;
  s.FuseMatch = TFuseMatch::Whole;
  if (m8)
    s.FuseBoxes = {Box("RSTDIS", H(7)), Box("WDTON", H(6))};
  else
    s.FuseBoxes = {Box("OCDEN", H(7)), Box("JTAGEN", H(6))};
  for (const TFuseBoxSpec& b : {Box("SPI", H(5)), Box("CKOPT", H(4)), Box("EESAVE", H(3)), Box("BOOTRST", H(0))})
    s.FuseBoxes.push_back(b);
  if (three) {
    s.FuseBoxes.push_back(Box("M103C", E(1)));
    s.FuseBoxes.push_back(Box("WDTON", E(0)));
  }
  // Item 0 "BOD Disabled" is BODLEVEL 1, BODEN 1; item 1 BODEN 0; item 2
  // both 0.
  s.FuseLists.push_back(List("BOD", FuseListItems("BOD", "ATmega8535"), L(6), 2, TFuseCoding::Pair));
  s.FuseLists.push_back(List("BOOTSZ",
                             BootSizes(three                    ? 4096
                                       : Is(name, {"ATmega32"}) ? 2048
                                                                : 1024),
                             H(1), 2, TFuseCoding::Idx));
  static const std::array<std::uint8_t, 16> crystal = {1,  1,   1,   1,   1,   22,  22,  22,
                                                       22, 200, 201, 202, 201, 202, 201, 202};
  static const std::array<std::uint8_t, 16> crystal16 = {203, 1,   1,   1,   1,   22,  22,  22,
                                                         22,  200, 201, 202, 201, 202, 201, 202};
  Clock(s, AtmegaClockSourceItems(three ? "CKOPT-128" : "CKOPT-32"),
        Is(name, {"ATmega16", "ATmega8"}) ? &crystal16 : &crystal);
  s.ClockExtras = TClockExtras::Crystal128;
  if (three)
    Stored(s, {"BOOTRST", "CKOPT", "EESAVE", "JTAGEN", "M103C", "OCDEN", "WDTON"},
           {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"}, !m128);
  else if (m8)
    Stored(s, {"BOOTRST", "CKOPT", "EESAVE", "RSTDIS", "WDTON"},
           {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  else
    Stored(s, {"BOOTRST", "CKOPT", "EESAVE", "JTAGEN", "OCDEN"},
           {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  return s;
}

// ATmega165, ATmega162 and the ATmega324 group (ATmega324, ATmega644P,
// ATmega324P, ATmega164P): OCDEN and JTAGEN in the high byte, CKDIV8 and
// CKOUT in the low byte, the brown-out code in the extended byte.
TEditorSpec Jtag(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool m165 = Is(name, {"ATmega165"}), m162 = Is(name, {"ATmega162"}), m324 = !m165 && !m162;
  if (m162)
    Locks(s, "LB-M162", "BLB0-1", "BLB1-1");
  else if (m324)
    Locks(s, "LB-1", "BLB0-2", "BLB1-2");
  else
    Locks(s, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = m165 ? 0xF10000 : m162 ? 0xE10000 : 0xF80000;
  s.FuseMatchMask = m165 ? 0x0EFFFF : m162 ? 0x1EFFFF : 0x07FFFF;
  if (m162) s.FuseBoxes.push_back(Box("M161C", E(4)));
  if (m324) s.FuseBoxes.push_back(Box("RSTDISBL", E(0)));
  for (const TFuseBoxSpec& b : {Box("OCDEN", H(7)), Box("JTAGEN", H(6)), Box("SPI", H(5)), Box("WDTON", H(4)),
                                Box("EESAVE", H(3)), Box("BOOTRST", H(0)), Box("CKDIV8", L(7)), Box("CKOUT", L(6))})
    s.FuseBoxes.push_back(b);
  if (m165)
    s.FuseLists.push_back(List("BOD", AtmegaBrownOutItems("BOD-165"), E(1), 3, TFuseCoding::Rev));
  else if (m162)
    s.FuseLists.push_back(List("BOD", AtmegaBrownOutItems("BOD-162"), E(1), 3, TFuseCoding::Bod162));
  else
    s.FuseLists.push_back(List("BOD", FuseListItems("BOD", "ATmega644"), E(1), 2, TFuseCoding::Rev));
  s.FuseLists.push_back(List("BOOTSZ", BootSizes(m324 ? 2048 : 1024), H(1), 2, TFuseCoding::Idx));
  static const std::array<std::uint8_t, 16> sets165 = {1, 2, 1, 2, 2, 2, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5};
  static const std::array<std::uint8_t, 16> sets162 = {1, 2, 1, 2, 38, 39, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5};
  Clock(s, m162 ? AtmegaClockSourceItems("JTAG-162") : ClockSourceItems("ATmega644"),
        m165   ? &sets165
        : m162 ? &sets162
               : StartupSetMap("ATmega644"));
  if (m162)
    Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "M161C", "OCDEN", "WDTON"},
           {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  else if (m324)
    Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", "RSTDISBL", "WDTON"},
           {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  else
    Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", "WDTON"},
           {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  return s;
}

// ATmega168P, ATmega88P, ATmega168, ATmega88 (boot size and reset vector in
// the extended byte) and ATmega48P, ATmega48 (SELFPRGEN there, no boot
// section): BODLEVEL in the high byte.
TEditorSpec HighBrownOut(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool m48 = Is(name, {"ATmega48P", "ATmega48"});
  if (m48)
    Locks(s, "LB-1");
  else
    Locks(s, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = m48 ? 0xFE0000 : 0xF80000;
  s.FuseMatchMask = m48 ? 0x01FFFF : 0x07FFFF;
  s.FuseBoxes.push_back(Box(m48 ? "SELFPRGEN" : "BOOTRST", E(0)));
  for (const TFuseBoxSpec& b : {Box("RSTDISBL", H(7)), Box("DWEN", H(6)), Box("SPIEN", H(5)), Box("WDTON", H(4)),
                                Box("EESAVE", H(3)), Box("CKDIV8", L(7)), Box("CKOUT", L(6))})
    s.FuseBoxes.push_back(b);
  // Items 0 to 6 give 7 - item, item 7 gives 000.
  s.FuseLists.push_back(List("BOD", FuseListItems("BOD", "ATtiny2313"), H(0), 3, TFuseCoding::Rev));
  if (!m48) s.FuseLists.push_back(List("BOOTSZ", BootSizes(1024), E(1), 2, TFuseCoding::Idx));
  // ATmega48P and ATmega48 write two blanks after "Startup:" in the crystal
  // texts with "1k CK", as ATmega2560 does.
  Clock(s, ClockSourceItems("ATmega328"), StartupSetMap(m48 ? "ATmega2560" : "ATmega328"));
  if (m48)
    Stored(s, {"CKDIV8", "CKOUT", "DWEN", "EESAVE", "RSTDISBL", "SELFPRGEN", "WDTON"}, {"BOD", "CKSEL", "LB", "SUT"});
  else
    Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "DWEN", "EESAVE", "RSTDISBL", "WDTON"},
           {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  return s;
}

// ATmega3290P, ATmega329P, ATmega6490, ATmega649: BODLEVEL and RSTDISBL in
// the extended byte, OCDEN and JTAGEN in the high byte. RSTDISBL is not
// stored: a restart never brings back a disabled reset pin.
TEditorSpec Lcd(const char* name) {
  TEditorSpec s;
  s.Device = name;
  Locks(s, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = 0xF80000;
  s.FuseMatchMask = 0x07FFFF;
  s.FuseBoxes = {Box("RSTDISBL", E(0)), Box("OCDEN", H(7)),  Box("JTAGEN", H(6)),
                 Box("SPIEN", H(5)),    Box("WDTON", H(4)),  Box("EESAVE", H(3)),
                 Box("BOOTRST", H(0)),  Box("CKDIV8", L(7)), Box("CKOUT", L(6))};
  s.FuseLists.push_back(List("BOD", AtmegaBrownOutItems("BOD-LCD"), E(1), 2, TFuseCoding::Rev));
  s.FuseLists.push_back(List("BOOTSZ", BootSizes(2048), H(1), 2, TFuseCoding::Idx));
  static const std::array<std::uint8_t, 16> sets = {1, 2, 1, 2, 2, 2, 38, 39, 25, 5, 25, 5, 25, 5, 25, 5};
  Clock(s, AtmegaClockSourceItems("LCD"), &sets);
  Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", "WDTON"},
         {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  return s;
}

}  // namespace

void AppendAtmegaEditorSpecs(std::vector<TEditorSpec>& table) {
  for (const char* name : {"ATmega165", "ATmega162", "ATmega324", "ATmega644P", "ATmega324P", "ATmega164P"})
    table.push_back(Jtag(name));
  for (const char* name : {"ATmega168P", "ATmega88P", "ATmega48P", "ATmega168", "ATmega88", "ATmega48"})
    table.push_back(HighBrownOut(name));
  for (const char* name : {"ATmega128", "ATmega64", "ATmega32", "ATmega16", "ATmega8"}) table.push_back(Ckopt(name));
  for (const char* name : {"ATmega3290P", "ATmega329P", "ATmega6490", "ATmega649"}) table.push_back(Lcd(name));
}

}  // namespace qb::programmer
