// The lock, fuse and clock editors of the older forms (ATmega3290 to
// AT90S1200): their lock layouts and hint sets, the fuse layouts with their
// fixed bits and match rules, the clock-source lists (their items and
// start-up texts from the text tables by device), and the control states
// each form keeps.
#include "programmer/core/forms/device_legacy.h"
#include "programmer/core/forms/editor_parts.h"

namespace qb::programmer {

namespace {

using enum TFuseCoding;

const std::initializer_list<const char*> kBootForms = {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"};

// OCDEN to BOOTRST in the high byte, as the JTAG devices have them.
void JtagHigh(TEditorSpec& s) {
  for (auto [fuse, bit] : {std::pair{"OCDEN", 7}, {"JTAGEN", 6}, {"SPI", 5}, {"WDTON", 4}, {"EESAVE", 3},
                           {"BOOTRST", 0}})
    s.FuseBoxes.push_back(FuseBox(s, fuse, H(bit)));
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", H(1), 2, Idx));
}

void LowClock(TEditorSpec& s) {
  s.FuseBoxes.push_back(FuseBox(s, "CKDIV8", L(7)));
  s.FuseBoxes.push_back(FuseBox(s, "CKOUT", L(6)));
  ClockLists(s, 4, L(4), 2);
}

TEditorSpec Named(const char* name) {
  TEditorSpec s;
  s.Device = name;
  return s;
}

// ATmega3290, ATmega329, ATmega169P and ATmega169.
TEditorSpec Mega329(const char* name) {
  TEditorSpec s = Named(name);
  const bool m169 = s.Device == "ATmega169P" || s.Device == "ATmega169";
  LockLists(s, TLockLayout::A, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = m169 ? 0xF00000 : 0xF80000;
  s.FuseMatchMask = m169 ? 0x0FFFFF : 0x07FFFF;
  s.FuseBoxes.push_back(FuseBox(s, "RSTDISBL", E(0)));
  s.FuseLists.push_back(FuseList(s, "BOD", E(1), m169 ? 3 : 2, Rev));
  JtagHigh(s);
  LowClock(s);
  if (m169)
    Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", "RSTDISBL", "WDTON"}, kBootForms);
  else
    Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", "WDTON"}, kBootForms);
  return s;
}

// ATmega323 and ATmega163: two fuse bytes, the clock source and its
// power-up condition in one list.
TEditorSpec Mega323(const char* name) {
  TEditorSpec s = Named(name);
  const bool m323 = s.Device == "ATmega323";
  LockLists(s, TLockLayout::A, "LB-7", "BLB0-4", "BLB1-3");
  if (m323) {
    s.FuseFixedOnes = 0x001030;  // H4, L5-4
    s.FuseMatchMask = 0x00CFCF;
    JtagHigh(s);
    s.FuseBoxes.erase(s.FuseBoxes.begin() + 3);  // no WDTON
  } else {
    s.FuseFixedOnes = 0x00F800;  // H7-3; L4 is 0
    s.FuseMatchMask = 0x0007CF;
    s.FuseBoxes.push_back(FuseBox(s, "BOOTRST", H(0)));
    s.FuseBoxes.push_back(FuseBox(s, "SPI", L(5)));
    s.FuseLists.push_back(FuseList(s, "BOOTSZ", H(1), 2, Idx));
  }
  s.FuseLists.push_back(FuseList(s, "BOD", L(6), 2, Pair));
  ClockLists(s, 4, 0, 0);
  if (m323)
    Stored(s, {"BOOTRST", "EESAVE", "JTAGEN", "OCDEN"}, {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB"});
  else
    Stored(s, {"BOOTRST"}, {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB"});
  return s;
}

// ATmega161: one fuse byte, eight clock sources and two start-up times.
TEditorSpec Mega161() {
  TEditorSpec s = Named("ATmega161");
  LockLists(s, TLockLayout::A, "LB-8", "BLB0-5", "BLB1-4");
  s.FuseFixedOnes = 0x00FF88;  // H, L7, L3
  s.FuseMatchMask = 0x0000FF;
  s.FuseBoxes = {FuseBox(s, "BOOTRST", L(6)), FuseBox(s, "SPI", L(5))};
  ClockLists(s, 3, 0, 0);
  StartupList(s, L(4), 1);
  Stored(s, {"BOOTRST"}, {"BLB0", "BLB1", "CKSEL", "LB", "SUT"});
  return s;
}

// ATmega103: one fuse byte, the lock bits compared under a mask, a
// start-up list without a clock source.
TEditorSpec Mega103() {
  TEditorSpec s = Named("ATmega103");
  LockLists(s, TLockLayout::C, "LB-5");
  s.LockMatchMasked = true;
  s.LockMatchMask = 0x06;
  s.FuseFixedOnes = 0xFFFFB4;  // L7, L5, L4, L2; L6 is 0
  s.FuseMatchMask = 0x00000B;
  s.FuseBoxes = {FuseBox(s, "SPI", L(5)), FuseBox(s, "EESAVE", L(3))};
  s.FuseBoxes[0].DecodeOnly = true;
  StartupList(s, L(0), 2);
  Stored(s, {"EESAVE"}, {"LB", "SUT"});
  return s;
}

TEditorSpec Can(const char* name) {
  TEditorSpec s = Named(name);
  LockLists(s, TLockLayout::A, "LB-1", "BLB0-3", "BLB1-2");
  s.BootLockEnter = false;
  s.FuseFixedOnes = 0xF00000;
  s.FuseMatch = TFuseMatch::Whole;
  s.FuseLists.push_back(FuseList(s, "BOD", E(0), 4, RevOdd));
  JtagHigh(s);
  LowClock(s);
  Stored(s, {"BOOTRST", "CKOUT", "EESAVE", "JTAGEN", "CKDIV8", "OCDEN", "WDTON"}, kBootForms);
  return s;
}

TEditorSpec Usb(const char* name) {
  TEditorSpec s = Named(name);
  LockLists(s, TLockLayout::A, "LB-1", "BLB0-3", "BLB1-2");
  s.FuseFixedOnes = 0xF80000;
  s.FuseMatchMask = 0x07FFFF;
  s.FuseLists.push_back(FuseList(s, "BOD", E(0), 3, Rev));
  JtagHigh(s);
  LowClock(s);
  Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", "WDTON"}, kBootForms);
  return s;
}

// The six AT90PWM devices: the PSC fuses in the extended byte, outside the
// match mask.
TEditorSpec Pwm(const char* name) {
  TEditorSpec s = Named(name);
  LockLists(s, TLockLayout::A, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = 0x080000;
  s.FuseMatchMask = 0x07FFFF;
  s.FuseBoxes = {FuseBox(s, "PSC2RB", E(7)),   FuseBox(s, "PSC1RB", E(6)),  FuseBox(s, "PSC0RB", E(5)),
                 FuseBox(s, "PSCRV", E(4)),    FuseBox(s, "BOOTRST", E(0)), FuseBox(s, "RSTDISBL", H(7)),
                 FuseBox(s, "DWEN", H(6)),     FuseBox(s, "SPIEN", H(5)),   FuseBox(s, "WDTON", H(4)),
                 FuseBox(s, "EESAVE", H(3))};
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", E(1), 2, Idx));
  s.FuseLists.push_back(FuseList(s, "BOD", H(0), 3, Rev));
  LowClock(s);
  Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "DWEN", "EESAVE", "RSTDISBL", "WDTON"}, kBootForms);
  s.StoredProperties.push_back("Checkbox_FusePSCRV.Checked");
  s.StoredProperties.push_back("Checkbox_FusePSC0RB.Checked");
  return s;
}

// AT90S8535, AT90S2343 and AT90S2323: the SPI bit and one more fuse.
TEditorSpec S8535(const char* name, const char* fuse) {
  TEditorSpec s = Named(name);
  LockLists(s, TLockLayout::C, "LB-5");
  s.FuseFixedOnes = 0xFFFFDE;
  s.FuseMatch = TFuseMatch::Forced;
  s.FuseForceOnes = 0xFFFFDE;
  s.FuseBoxes = {FuseBox(s, "SPI", L(5)), FuseBox(s, fuse, L(0))};
  Stored(s, {fuse}, {"LB"});
  return s;
}

TEditorSpec S4433() {
  TEditorSpec s = Named("AT90S4433");
  LockLists(s, TLockLayout::C, "LB-5");
  s.FuseFixedOnes = 0xFFFF80;  // L7; L6 is 0
  s.FuseMatch = TFuseMatch::Forced;
  s.FuseForceOnes = 0xFFFFC0;
  s.FuseForceAnd = 0xFFFFBF;
  s.FuseBoxes = {FuseBox(s, "SPI", L(5))};
  s.FuseLists.push_back(FuseList(s, "BOD", L(3), 2, Pair));
  ClockLists(s, 3, 0, 0);
  Stored(s, {}, {"LB", "BOD", "CKSEL"});
  return s;
}

// AT90S8515, AT90S2313 and AT90S1200: no fuse controls. The word built is
// the default 0xFF, and neither the lock nor the fuse bits are compared.
TEditorSpec NoFuses(const char* name) {
  TEditorSpec s = Named(name);
  LockLists(s, TLockLayout::C, "LB-5");
  s.LockMatchMasked = true;
  s.LockMatchMask = 0;
  s.FuseFixedOnes = 0xFF;
  s.FuseMatchMask = 0;
  Stored(s, {}, {"LB"});
  return s;
}

}  // namespace

void AppendLegacyEditorSpecs(std::vector<TEditorSpec>& table) {
  for (const char* name : {"ATmega3290", "ATmega329", "ATmega169P", "ATmega169"}) table.push_back(Mega329(name));
  table.push_back(Mega323("ATmega323"));
  table.push_back(Mega323("ATmega163"));
  table.push_back(Mega161());
  table.push_back(Mega103());
  for (const char* name : {"AT90CAN128", "AT90CAN64", "AT90CAN32"}) table.push_back(Can(name));
  for (const char* name : {"AT90USB1287", "AT90USB1286", "AT90USB647", "AT90USB646"}) table.push_back(Usb(name));
  for (const char* name : {"AT90PWM316", "AT90PWM216", "AT90PWM3B", "AT90PWM3", "AT90PWM2B", "AT90PWM2"})
    table.push_back(Pwm(name));
  table.push_back(S8535("AT90S8535", "FSTRT"));
  table.push_back(NoFuses("AT90S8515"));
  table.push_back(S4433());
  table.push_back(S8535("AT90S2343", "RCEN"));
  table.push_back(S8535("AT90S2323", "FSTRT"));
  table.push_back(NoFuses("AT90S2313"));
  table.push_back(NoFuses("AT90S1200"));
}

}  // namespace qb::programmer
