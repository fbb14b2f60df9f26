// The lock, fuse and clock editors of the ATmega forms with CKOPT, JTAG and
// clock-divider, high-byte brown-out and LCD-controller fuse layouts; their
// texts come from the text tables by device.
#include <initializer_list>
#include <string>
#include <string_view>

#include "programmer/core/forms/editor_parts.h"
#include "programmer/core/forms/forms_atmega.h"

namespace qb::programmer {

namespace {

// The lock lists: LB, and with the boot lock texts BLB0 and BLB1 (layout A);
// LB alone in bits 1-0 without them (layout B).
void Locks(TEditorSpec& s, const char* lb, const char* blb0 = nullptr, const char* blb1 = nullptr) {
  LockLists(s, blb0 ? TLockLayout::A : TLockLayout::B, lb, blb0, blb1);
}

// ATmega128, ATmega64 (three fuse bytes, M103C) and ATmega32, ATmega16,
// ATmega8 (two): the clock source with the CKOPT fuse, BODEN and BODLEVEL
// in the low byte.
TEditorSpec Ckopt(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool three = IsDeviceIn(name, {"ATmega128", "ATmega64"}), m8 = IsDeviceIn(name, {"ATmega8"});
  const bool m128 = IsDeviceIn(name, {"ATmega128"});
  Locks(s, m8 ? "LB-6" : "LB-M128", m128 ? "BLB0-3" : "BLB0-1", m128 ? "BLB1-2" : "BLB1-1");
  s.FuseFixedOnes = three ? 0xFC0000 : 0;
  s.FuseMatch = TFuseMatch::Whole;
  if (m8)
    s.FuseBoxes = {FuseBox(s, "RSTDIS", H(7)), FuseBox(s, "WDTON", H(6))};
  else
    s.FuseBoxes = {FuseBox(s, "OCDEN", H(7)), FuseBox(s, "JTAGEN", H(6))};
  for (const TFuseBoxSpec& b : {FuseBox(s, "SPI", H(5)), FuseBox(s, "CKOPT", H(4)), FuseBox(s, "EESAVE", H(3)),
                                FuseBox(s, "BOOTRST", H(0))})
    s.FuseBoxes.push_back(b);
  if (three) {
    s.FuseBoxes.push_back(FuseBox(s, "M103C", E(1)));
    s.FuseBoxes.push_back(FuseBox(s, "WDTON", E(0)));
  }
  // Item 0 "BOD Disabled" is BODLEVEL 1, BODEN 1; item 1 BODEN 0; item 2
  // both 0.
  s.FuseLists.push_back(FuseList(s, "BOD", L(6), 2, TFuseCoding::Pair));
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", H(1), 2, TFuseCoding::Idx));
  ClockLists(s, 4, L(4), 2);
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
// CKOUT in the low byte, the brown-out code in the extended byte (bits 2-0
// in the ATmega324 group, which has no RSTDISBL fuse).
TEditorSpec Jtag(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool m165 = IsDeviceIn(name, {"ATmega165"}), m162 = IsDeviceIn(name, {"ATmega162"}), m324 = !m165 && !m162;
  if (m162)
    Locks(s, "LB-M162", "BLB0-1", "BLB1-1");
  else if (m324)
    Locks(s, "LB-1", "BLB0-2", "BLB1-2");
  else
    Locks(s, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = m165 ? 0xF10000 : m162 ? 0xE10000 : 0xF80000;
  s.FuseMatchMask = m165 ? 0x0EFFFF : m162 ? 0x1EFFFF : 0x07FFFF;
  if (m162) s.FuseBoxes.push_back(FuseBox(s, "M161C", E(4)));
  for (const TFuseBoxSpec& b : {FuseBox(s, "OCDEN", H(7)), FuseBox(s, "JTAGEN", H(6)), FuseBox(s, "SPI", H(5)),
                                FuseBox(s, "WDTON", H(4)), FuseBox(s, "EESAVE", H(3)), FuseBox(s, "BOOTRST", H(0)),
                                FuseBox(s, "CKDIV8", L(7)), FuseBox(s, "CKOUT", L(6))})
    s.FuseBoxes.push_back(b);
  if (m165)
    s.FuseLists.push_back(FuseList(s, "BOD", E(1), 3, TFuseCoding::Rev));
  else if (m162)
    s.FuseLists.push_back(FuseList(s, "BOD", E(1), 3, TFuseCoding::Bod162));
  else
    s.FuseLists.push_back(FuseList(s, "BOD", E(0), 3, TFuseCoding::Rev));
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", H(1), 2, TFuseCoding::Idx));
  ClockLists(s, 4, L(4), 2);
  if (m162)
    Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "M161C", "OCDEN", "WDTON"},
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
  const bool m48 = IsDeviceIn(name, {"ATmega48P", "ATmega48"});
  if (m48)
    Locks(s, "LB-1");
  else
    Locks(s, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = m48 ? 0xFE0000 : 0xF80000;
  s.FuseMatchMask = m48 ? 0x01FFFF : 0x07FFFF;
  s.FuseBoxes.push_back(FuseBox(s, m48 ? "SELFPRGEN" : "BOOTRST", E(0)));
  for (const TFuseBoxSpec& b : {FuseBox(s, "RSTDISBL", H(7)), FuseBox(s, "DWEN", H(6)), FuseBox(s, "SPIEN", H(5)),
                                FuseBox(s, "WDTON", H(4)), FuseBox(s, "EESAVE", H(3)), FuseBox(s, "CKDIV8", L(7)),
                                FuseBox(s, "CKOUT", L(6))})
    s.FuseBoxes.push_back(b);
  // Items 0 to 6 give 7 - item, item 7 gives 000.
  s.FuseLists.push_back(FuseList(s, "BOD", H(0), 3, TFuseCoding::Rev));
  if (!m48) s.FuseLists.push_back(FuseList(s, "BOOTSZ", E(1), 2, TFuseCoding::Idx));
  // ATmega48P and ATmega48 write two blanks after "Startup:" in the crystal
  // texts with "1k CK", as ATmega2560 does (the start-up maps' table).
  ClockLists(s, 4, L(4), 2);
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
  s.FuseBoxes = {FuseBox(s, "RSTDISBL", E(0)), FuseBox(s, "OCDEN", H(7)),  FuseBox(s, "JTAGEN", H(6)),
                 FuseBox(s, "SPIEN", H(5)),    FuseBox(s, "WDTON", H(4)),  FuseBox(s, "EESAVE", H(3)),
                 FuseBox(s, "BOOTRST", H(0)),  FuseBox(s, "CKDIV8", L(7)), FuseBox(s, "CKOUT", L(6))};
  s.FuseLists.push_back(FuseList(s, "BOD", E(1), 2, TFuseCoding::Rev));
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", H(1), 2, TFuseCoding::Idx));
  ClockLists(s, 4, L(4), 2);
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
