// The lock, fuse and clock editors of the older forms (ATmega3290 to
// AT90S1200): their lock layouts and hint sets, the fuse layouts with their
// fixed bits and match rules, the clock-source lists with the start-up
// texts they show, and the control states each form keeps.
#include "programmer/core/forms/device_legacy.h"
#include "programmer/core/forms/editor_texts.h"

namespace qb::programmer {

namespace {

constexpr int L(int bit) { return bit; }
constexpr int H(int bit) { return 8 + bit; }
constexpr int E(int bit) { return 16 + bit; }

using enum TFuseCoding;

const std::vector<std::string>& Hints(const char* set) {
  if (const auto* own = LegacyLockHintTexts(set)) return *own;
  return LockHintTexts(set);
}

void Locks(TEditorSpec& s, TLockLayout layout, const char* lb, const char* blb0 = nullptr,
           const char* blb1 = nullptr) {
  const bool c = layout == TLockLayout::C;
  s.LockLayout = layout;
  s.LockLists.push_back({"ComboBox_LB",
                         {"Mode 1", "Mode 2", "Mode 3"},
                         "Protection modes",
                         c ? 1 : 0,
                         c ? std::vector<std::uint8_t>{3, 1, 0} : std::vector<std::uint8_t>{3, 2, 0},
                         Hints(lb)});
  if (c) return;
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

TFuseBoxSpec Box(const TEditorSpec& s, const std::string& fuse, int bit) {
  return StandardFuseBox(s.Device, fuse, bit);
}

// The four PSC boxes of the AT90PWM forms, named with a lower-case b.
TFuseBoxSpec PscBox(const std::string& fuse, int bit) {
  TFuseBoxSpec b;
  b.Name = "Checkbox_Fuse" + fuse;
  b.Caption = fuse;
  b.Bit = bit;
  const std::string crlf = "\r\n";
  if (fuse == "PSCRV") {
    b.Hint = "If PSCRV fuse equals 0 (programmed), the selected PSC outputs will be forced to low state. If" + crlf +
             "PSCRV fuse equals 1 (unprogrammed), the selected PSC outputs will be forced to high state.";
  } else if (fuse == "PSC2RB") {
    b.Hint = "If PSC2RB fuse equals 1 (unprogrammed), PSCOUT20, PSCOUT21, PSCOUT22 &" + crlf +
             "PSCOUT23 keep a standard port behaviour. If PSC1RB fuse equals 0 (programmed)," + crlf +
             "PSCOUT20, PSCOUT21, PSCOUT22 & PSCOUT23 are forced at reset to low level or high" + crlf +
             "level according to PSCRV fuse bit. In this second case, PSCOUT20, PSCOUT21, PSCOUT22 &" + crlf +
             "PSCOUT23 keep the forced state until PSOC2 register is written.";
  } else {
    const char n = fuse[3];  // PSC0RB, PSC1RB
    const std::string out0 = std::string("PSCOUT") + n + "0", out1 = std::string("PSCOUT") + n + "1";
    b.Hint = "If " + fuse + " fuse equals 1 (unprogrammed), " + out0 + " & " + out1 + " keep a standard port" + crlf +
             "behaviour. If " + fuse + " fuse equals 0 (programmed), " + out0 + " & " + out1 + " are forced at" +
             crlf + "reset to low level or high level according to PSCRV fuse bit. In this second case, " + out0 +
             " &" + crlf + out1 + " keep the forced state until PSOC" + n + " register is written.";
  }
  return b;
}

TFuseListSpec List(const TEditorSpec& s, const std::string& field, int low, int width, TFuseCoding coding) {
  TFuseListSpec l;
  l.Name = "ComboBox_" + field;
  if (const auto* items = LegacyFuseListItems(field, s.Device)) l.Items = *items;
  l.Low = low;
  l.Width = width;
  l.Coding = coding;
  return l;
}

// The clock-source list (the items of `clockDevice`'s form) and, with a
// non-zero width, the start-up list of four placeholders at L5-4.
void Clock(TEditorSpec& s, std::string_view clockDevice, int width, bool startup, bool handler) {
  TFuseListSpec cksel;
  cksel.Name = s.CkselList = "ComboBox_CKSEL";
  const auto* items = LegacyClockSourceItems(clockDevice);
  if (!items) items = ClockSourceItems(clockDevice);
  if (items) cksel.Items = *items;
  cksel.Width = width;
  cksel.VisibleItems = 16;
  cksel.Wide = true;
  s.FuseLists.push_back(cksel);
  if (handler) s.StartupSets = LegacyStartupSetMap(s.Device);
  if (!startup) return;
  TFuseListSpec sut;
  sut.Name = s.SutList = "ComboBox_SUT";
  sut.Items.assign(4, "-");
  sut.Low = L(4);
  sut.Width = 2;
  sut.Wide = true;
  s.FuseLists.push_back(sut);
}

// A start-up list of its own items (ATmega161, ATmega103).
void Startup(TEditorSpec& s, int low, int width) {
  TFuseListSpec sut = List(s, "SUT", low, width, Idx);
  sut.Wide = true;
  s.SutList = sut.Name;
  s.FuseLists.push_back(sut);
}

void Stored(TEditorSpec& s, std::initializer_list<const char*> boxes, std::initializer_list<const char*> lists) {
  for (const char* b : boxes) s.StoredProperties.push_back(std::string("CheckBox_Fuse") + b + ".Checked");
  for (const char* l : lists) {
    if (std::string_view(l) == "SUT") s.StoredProperties.push_back("ComboBox_SUT.Items");
    s.StoredProperties.push_back(std::string("ComboBox_") + l + ".ItemIndex");
  }
  s.StoredProperties.push_back("Label_LockHint.Caption");
}

const std::initializer_list<const char*> kBootForms = {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"};

// OCDEN to BOOTRST in the high byte, as the JTAG devices have them.
void JtagHigh(TEditorSpec& s) {
  for (auto [fuse, bit] : {std::pair{"OCDEN", 7}, {"JTAGEN", 6}, {"SPI", 5}, {"WDTON", 4}, {"EESAVE", 3},
                           {"BOOTRST", 0}})
    s.FuseBoxes.push_back(Box(s, fuse, H(bit)));
  s.FuseLists.push_back(List(s, "BOOTSZ", H(1), 2, Idx));
}

void LowClock(TEditorSpec& s, std::string_view clockDevice) {
  s.FuseBoxes.push_back(Box(s, "CKDIV8", L(7)));
  s.FuseBoxes.push_back(Box(s, "CKOUT", L(6)));
  Clock(s, clockDevice, 4, true, true);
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
  Locks(s, TLockLayout::A, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = m169 ? 0xF00000 : 0xF80000;
  s.FuseMatchMask = m169 ? 0x0FFFFF : 0x07FFFF;
  s.FuseBoxes.push_back(Box(s, "RSTDISBL", E(0)));
  s.FuseLists.push_back(List(s, "BOD", E(1), m169 ? 3 : 2, Rev));
  JtagHigh(s);
  LowClock(s, m169 ? "ATmega644" : name);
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
  Locks(s, TLockLayout::A, "LB-7", "BLB0-4", "BLB1-3");
  if (m323) {
    s.FuseFixedOnes = 0x001030;  // H4, L5-4
    s.FuseMatchMask = 0x00CFCF;
    JtagHigh(s);
    s.FuseBoxes.erase(s.FuseBoxes.begin() + 3);  // no WDTON
  } else {
    s.FuseFixedOnes = 0x00F800;  // H7-3; L4 is 0
    s.FuseMatchMask = 0x0007CF;
    s.FuseBoxes.push_back(Box(s, "BOOTRST", H(0)));
    s.FuseBoxes.push_back(Box(s, "SPI", L(5)));
    s.FuseLists.push_back(List(s, "BOOTSZ", H(1), 2, Idx));
  }
  s.FuseLists.push_back(List(s, "BOD", L(6), 2, Pair));
  Clock(s, name, 4, false, false);
  if (m323)
    Stored(s, {"BOOTRST", "EESAVE", "JTAGEN", "OCDEN"}, {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB"});
  else
    Stored(s, {"BOOTRST"}, {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB"});
  return s;
}

// ATmega161: one fuse byte, eight clock sources and two start-up times.
TEditorSpec Mega161() {
  TEditorSpec s = Named("ATmega161");
  Locks(s, TLockLayout::A, "LB-8", "BLB0-5", "BLB1-4");
  s.FuseFixedOnes = 0x00FF88;  // H, L7, L3
  s.FuseMatchMask = 0x0000FF;
  s.FuseBoxes = {Box(s, "BOOTRST", L(6)), Box(s, "SPI", L(5))};
  Clock(s, s.Device, 3, false, true);
  Startup(s, L(4), 1);
  Stored(s, {"BOOTRST"}, {"BLB0", "BLB1", "CKSEL", "LB", "SUT"});
  return s;
}

// ATmega103: one fuse byte, the lock bits compared under a mask, a
// start-up list without a clock source.
TEditorSpec Mega103() {
  TEditorSpec s = Named("ATmega103");
  Locks(s, TLockLayout::C, "LB-5");
  s.LockMatchMasked = true;
  s.LockMatchMask = 0x06;
  s.FuseFixedOnes = 0xFFFFB4;  // L7, L5, L4, L2; L6 is 0
  s.FuseMatchMask = 0x00000B;
  s.FuseBoxes = {Box(s, "SPI", L(5)), Box(s, "EESAVE", L(3))};
  s.FuseBoxes[0].DecodeOnly = true;
  Startup(s, L(0), 2);
  Stored(s, {"EESAVE"}, {"LB", "SUT"});
  return s;
}

TEditorSpec Can(const char* name) {
  TEditorSpec s = Named(name);
  Locks(s, TLockLayout::A, "LB-1", "BLB0-3", "BLB1-2");
  s.BootLockEnter = false;
  s.FuseFixedOnes = 0xF00000;
  s.FuseMatch = TFuseMatch::Whole;
  s.FuseLists.push_back(List(s, "BOD", E(0), 4, RevOdd));
  JtagHigh(s);
  LowClock(s, name);
  for (TFuseBoxSpec& b : s.FuseBoxes) {
    if (b.Caption == "CKDIV8") b.Hint = "Divide clock by 8";
    if (b.Caption == "CKOUT") b.Hint.clear();
  }
  Stored(s, {"BOOTRST", "CKOUT", "EESAVE", "JTAGEN", "CKDIV8", "OCDEN", "WDTON"}, kBootForms);
  return s;
}

TEditorSpec Usb(const char* name) {
  TEditorSpec s = Named(name);
  Locks(s, TLockLayout::A, "LB-1", "BLB0-3", "BLB1-2");
  s.FuseFixedOnes = 0xF80000;
  s.FuseMatchMask = 0x07FFFF;
  s.FuseLists.push_back(List(s, "BOD", E(0), 3, Rev));
  JtagHigh(s);
  LowClock(s, name);
  Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", "WDTON"}, kBootForms);
  return s;
}

// The six AT90PWM devices: the PSC fuses in the extended byte, outside the
// match mask.
TEditorSpec Pwm(const char* name) {
  TEditorSpec s = Named(name);
  Locks(s, TLockLayout::A, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = 0x080000;
  s.FuseMatchMask = 0x07FFFF;
  s.FuseBoxes = {PscBox("PSC2RB", E(7)),   PscBox("PSC1RB", E(6)), PscBox("PSC0RB", E(5)),
                 PscBox("PSCRV", E(4)),    Box(s, "BOOTRST", E(0)), Box(s, "RSTDISBL", H(7)),
                 Box(s, "DWEN", H(6)),     Box(s, "SPIEN", H(5)),   Box(s, "WDTON", H(4)),
                 Box(s, "EESAVE", H(3))};
  s.FuseLists.push_back(List(s, "BOOTSZ", E(1), 2, Idx));
  s.FuseLists.push_back(List(s, "BOD", H(0), 3, Rev));
  const bool big = s.Device == "AT90PWM216" || s.Device == "AT90PWM316";
  LowClock(s, big ? "ATmega328" : name);
  Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "DWEN", "EESAVE", "RSTDISBL", "WDTON"}, kBootForms);
  s.StoredProperties.push_back("Checkbox_FusePSCRV.Checked");
  s.StoredProperties.push_back("Checkbox_FusePSC0RB.Checked");
  return s;
}

// AT90S8535, AT90S2343 and AT90S2323: the SPI bit and one more fuse.
TEditorSpec S8535(const char* name, const char* fuse) {
  TEditorSpec s = Named(name);
  Locks(s, TLockLayout::C, "LB-5");
  s.FuseFixedOnes = 0xFFFFDE;
  s.FuseMatch = TFuseMatch::Forced;
  s.FuseForceOnes = 0xFFFFDE;
  s.FuseBoxes = {Box(s, "SPI", L(5)), Box(s, fuse, L(0))};
  s.FuseBoxes[1].Hint = std::string(fuse) == "RCEN" ? "Enable internal RC Oscillator" : "Set short Start-up Time";
  Stored(s, {fuse}, {"LB"});
  return s;
}

TEditorSpec S4433() {
  TEditorSpec s = Named("AT90S4433");
  Locks(s, TLockLayout::C, "LB-5");
  s.FuseFixedOnes = 0xFFFF80;  // L7; L6 is 0
  s.FuseMatch = TFuseMatch::Forced;
  s.FuseForceOnes = 0xFFFFC0;
  s.FuseForceAnd = 0xFFFFBF;
  s.FuseBoxes = {Box(s, "SPI", L(5))};
  s.FuseLists.push_back(List(s, "BOD", L(3), 2, Pair));
  Clock(s, s.Device, 3, false, false);
  Stored(s, {}, {"LB", "BOD", "CKSEL"});
  return s;
}

// AT90S8515, AT90S2313 and AT90S1200: no fuse controls. The word built is
// the default 0xFF, and neither the lock nor the fuse bits are compared.
TEditorSpec NoFuses(const char* name) {
  TEditorSpec s = Named(name);
  Locks(s, TLockLayout::C, "LB-5");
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
