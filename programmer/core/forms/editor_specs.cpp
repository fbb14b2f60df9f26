/*
 * Builds the table that describes the fuse and lock editors, one row per device, and converts
 * between a list's item index and the code of its bit field. Each builder names the device first,
 * because the helpers at the end of the file pick texts by that name. It then adds lock lists, the
 * fixed bits and match rule, the fuse controls, the clock lists and, for most devices, the
 * properties to store. EditorSpecs builds the table on its first call and keeps it, and
 * FindEditorSpec searches it. EncodeFuseField and DecodeFuseField work on a field's bare code, so
 * shifting by Low is the caller's job.
 */
#include "programmer/core/forms/editor_specs.h"

#include <algorithm>

#include "programmer/core/forms/device_legacy.h"
#include "programmer/core/forms/editor_parts.h"
#include "programmer/core/forms/editor_texts.h"
#include "programmer/core/forms/forms_atmega.h"
#include "programmer/core/forms/forms_large.h"

namespace qb::programmer {

namespace {

bool OneOf(std::string_view device, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), device) != names.end();
}

// CKDIV8, CKOUT, SUT and CKSEL in the low byte, as most devices have them.
void LowByte(TEditorSpec& s) {
  s.FuseBoxes.push_back(FuseBox(s, "CKDIV8", L(7)));
  s.FuseBoxes.push_back(FuseBox(s, "CKOUT", L(6)));
  ClockLists(s, 4, L(4), 2);
}

// ATtiny2313 and ATtiny4313; ATtiny1634 with the high byte as its hardware
// has it (RSTDISBL at bit 7, the brown-out level in bits 2-0), where the
// ATtiny2313's layout would put DWEN on its RSTDISBL fuse.
TEditorSpec Tiny2313(const char* name) {
  TEditorSpec s;
  // Has to come before any helper call: FuseBox, FuseList and ClockLists look up their texts by
  // s.Device, and the test below reads it too.
  s.Device = name;
  LockLists(s, TLockLayout::B, "LB-1");
  // This constant and the match mask below split the 24-bit word without overlap: the top seven
  // bits are built as ones and left out of a verify, and the lower 17 bits all belong to controls.
  s.FuseFixedOnes = 0xFE0000;
  s.FuseMatchMask = 0x01FFFF;
  if (s.Device == "ATtiny1634") {
    s.FuseBoxes = {FuseBox(s, "SELFPRGEN", E(0)), FuseBox(s, "RSTDISBL", H(7)), FuseBox(s, "DWEN", H(6)),
                   FuseBox(s, "SPIEN", H(5)),     FuseBox(s, "WDTON", H(4)),    FuseBox(s, "EESAVE", H(3))};
    s.FuseLists.push_back(FuseList(s, "BOD", H(0), 3, TFuseCoding::Rev));
  } else {
    s.FuseBoxes = {FuseBox(s, "SELFPRGEN", E(0)), FuseBox(s, "DWEN", H(7)),  FuseBox(s, "EESAVE", H(6)),
                   FuseBox(s, "SPIEN", H(5)),     FuseBox(s, "WDTON", H(4)), FuseBox(s, "RSTDISBL", H(0))};
    s.FuseLists.push_back(FuseList(s, "BOD", H(1), 3, TFuseCoding::Rev));
  }
  // Must follow the branches above: they assign FuseBoxes as a whole, which would drop the two
  // boxes LowByte appends.
  LowByte(s);
  // SPIEN is not in the list, so the state of its box is neither saved nor restored.
  Stored(s, {"CKDIV8", "CKOUT", "DWEN", "EESAVE", "RSTDISBL", "SELFPRGEN", "WDTON"}, {"BOD", "CKSEL", "LB", "SUT"});
  return s;
}

TEditorSpec Tiny85(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool lb4 = OneOf(name, {"ATtiny85", "ATtiny45", "ATtiny25", "ATtiny84", "ATtiny44", "ATtiny24"});
  const bool t167 = OneOf(name, {"ATtiny167", "ATtiny87"});
  // The group only changes which hint texts the LB list shows; the layout and codes stay the same.
  LockLists(s, TLockLayout::B, lb4 ? "LB-4" : "LB-2");
  s.FuseFixedOnes = 0xFE0000;
  s.FuseMatchMask = 0x01FFFF;
  s.FuseBoxes = {FuseBox(s, "SELFPRGEN", E(0)), FuseBox(s, "RSTDISBL", H(7)), FuseBox(s, "DWEN", H(6)),
                 FuseBox(s, "SPIEN", H(5)),     FuseBox(s, "WDTON", H(4)),    FuseBox(s, "EESAVE", H(3))};
  // The T167 coding does not follow the item order: item 0 gives code 4 there and code 7 under
  // Rev.
  s.FuseLists.push_back(FuseList(s, "BOD", H(0), 3, t167 ? TFuseCoding::T167 : TFuseCoding::Rev));
  LowByte(s);
  // ATtiny167 and ATtiny87 leave before Stored runs, so their StoredProperties stay empty.
  if (t167) return s;
  // The two lists hold the same names and differ only in the order of CKOUT and CKDIV8, which
  // counts because StoredProperties is in restore order.
  if (std::string_view(name) == "ATtiny85")
    Stored(s, {"CKOUT", "CKDIV8", "DWEN", "EESAVE", "RSTDISBL", "SELFPRGEN", "WDTON"}, {"BOD", "CKSEL", "LB", "SUT"});
  else
    Stored(s, {"CKDIV8", "CKOUT", "DWEN", "EESAVE", "RSTDISBL", "SELFPRGEN", "WDTON"}, {"BOD", "CKSEL", "LB", "SUT"});
  return s;
}

TEditorSpec Tiny441(const char* name) {
  TEditorSpec s;
  s.Device = name;
  LockLists(s, TLockLayout::B, "LB-2");
  s.FuseFixedOnes = 0;  // L5 is 0
  s.FuseMatchMask = 0xFFFFFF;
  s.FuseBoxes = {FuseBox(s, "SELFPRGEN", E(0)), FuseBox(s, "RSTDISBL", H(7)), FuseBox(s, "DWEN", H(6)),
                 FuseBox(s, "SPIEN", H(5)),     FuseBox(s, "WDTON", H(4)),    FuseBox(s, "EESAVE", H(3)),
                 FuseBox(s, "CKDIV8", L(7)),    FuseBox(s, "CKOUT", L(6))};
  s.FuseLists.push_back(FuseList(s, "BOD", H(0), 3, TFuseCoding::Lvl3));
  s.FuseLists.back().Label = "BODLEVEL";
  // FuseList makes BODACT, BODPD and ULPOSC editable. Typed text leaves the index at -1, which the
  // Cases coding turns into code 0.
  s.FuseLists.push_back(FuseList(s, "BODACT", E(1), 2, TFuseCoding::Cases));
  s.FuseLists.back().Label = "BODACT";
  s.FuseLists.push_back(FuseList(s, "BODPD", E(3), 2, TFuseCoding::Cases));
  s.FuseLists.back().Label = "BODPD";
  s.FuseLists.push_back(FuseList(s, "ULPOSC", E(5), 3, TFuseCoding::Cases));
  s.FuseLists.back().Label = "ULPOSC";
  // SUT is a single bit with two items here, so bit 5 of the low byte has no control. LowByte
  // would make SUT two bits wide, which is why CKDIV8 and CKOUT are listed above instead.
  ClockLists(s, 4, L(4), 1, 2);
  // ClockLists appends CKSEL first and SUT last, so back() is the SUT list and CKSEL gets no
  // label.
  s.FuseLists.back().Label = "SUT";
  return s;  // stores nothing
}

TEditorSpec Tiny828() {
  const char* name = "ATtiny828";
  TEditorSpec s;
  s.Device = name;
  LockLists(s, TLockLayout::A, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = 0;  // E3 is 0
  s.FuseMatchMask = 0xFFFFFF;
  s.FuseBoxes = {FuseBox(s, "BOOTRST", E(0)), FuseBox(s, "RSTDISBL", H(7)), FuseBox(s, "DWEN", H(6)),
                 FuseBox(s, "SPI", H(5)),     FuseBox(s, "WDTON", H(4)),    FuseBox(s, "EESAVE", H(3))};
  s.FuseLists.push_back(FuseList(s, "BOD", H(0), 3, TFuseCoding::Lvl3));
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", E(1), 2, TFuseCoding::Rev));
  // The brown-out modes say which they are, as on the ATtiny441 form: two
  // lists that both read "Disabled" cannot be told apart.
  s.FuseLists.push_back(FuseList(s, "BODACT", E(4), 2, TFuseCoding::Cases));
  s.FuseLists.back().Label = "BODACT";
  s.FuseLists.push_back(FuseList(s, "BODPD", E(6), 2, TFuseCoding::Cases));
  s.FuseLists.back().Label = "BODPD";
  // The four clock sources are CKSEL1-0; bits 3-2 of the low byte are not
  // fuses (they read as 1, which a four-bit field would show as no clock
  // source at all).
  s.FuseBoxes.push_back(FuseBox(s, "CKDIV8", L(7)));
  s.FuseBoxes.push_back(FuseBox(s, "CKOUT", L(6)));
  ClockLists(s, 2, L(4), 2);
  Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "DWEN", "RSTDISBL", "WDTON"},
         {"BLB0", "BLB1", "BOD", "CKSEL", "LB", "SUT"});
  return s;
}

TEditorSpec Tiny26() {
  const char* name = "ATtiny26";
  TEditorSpec s;
  s.Device = name;
  LockLists(s, TLockLayout::B, "LB-3");
  // Thirteen bits have controls: three boxes and the two-bit BOD field in the high byte, and all
  // eight bits of the low byte. The remaining eleven are fixed ones, and the mask below leaves
  // them out of a verify.
  s.FuseFixedOnes = 0xFFE000;
  s.FuseMatchMask = 0x001FFF;
  s.FuseBoxes = {FuseBox(s, "RSTDISBL", H(4)), FuseBox(s, "SPIEN", H(3)), FuseBox(s, "EESAVE", H(2)),
                 FuseBox(s, "PLLCK", L(7)),    FuseBox(s, "CKOPT", L(6))};
  s.FuseLists.push_back(FuseList(s, "BOD", H(0), 2, TFuseCoding::Pair));
  ClockLists(s, 4, L(4), 2);
  s.ClockExtras = TClockExtras::Pll26;
  Stored(s, {"CKOPT", "EESAVE", "PLLCK", "RSTDISBL"}, {"BOD", "CKSEL", "LB", "SUT"});
  return s;
}

TEditorSpec Tiny13() {
  const char* name = "ATtiny13";
  TEditorSpec s;
  s.Device = name;
  LockLists(s, TLockLayout::B, "LB-1");
  s.FuseFixedOnes = 0xFFE000;
  s.FuseMatchMask = 0x001FFF;
  s.FuseBoxes = {FuseBox(s, "SELFPRGEN", H(4)), FuseBox(s, "DWEN", H(3)),  FuseBox(s, "RSTDISBL", H(0)),
                 FuseBox(s, "SPIEN", L(7)),     FuseBox(s, "EESAVE", L(6)), FuseBox(s, "WDTON", L(5)),
                 FuseBox(s, "CKDIV8", L(4))};
  // Four named levels; the four empty items below them give code 00.
  s.FuseLists.push_back(FuseList(s, "BOD", H(1), 2, TFuseCoding::Cases));
  // CKSEL takes bits 1-0 and SUT bits 3-2, because the four boxes above fill bits 7-4 of the low
  // byte. The positions LowByte uses would overlap them.
  ClockLists(s, 2, L(2), 2);
  Stored(s, {"CKDIV8", "DWEN", "EESAVE", "RSTDISBL", "SELFPRGEN", "WDTON"}, {"BOD", "CKSEL", "LB", "SUT"});
  return s;
}

// ATtiny12 and ATtiny15: one fuse byte; the clock-source list joins the
// clock and its start-up time.
TEditorSpec Tiny12(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool t15 = std::string_view(name) == "ATtiny15";
  LockLists(s, TLockLayout::C, "LB-5");
  // On ATtiny15 the clock-source field is two bits wide, so bits 3-2 have no control and join the
  // fixed ones as 0x0C. On ATtiny12 the field is four bits wide and the whole low byte is covered.
  // The Low12 and Low15 matches force the same bits in the word read.
  s.FuseFixedOnes = t15 ? 0xFFFF0C : 0xFFFF00;
  s.FuseMatch = t15 ? TFuseMatch::Low15 : TFuseMatch::Low12;
  s.FuseBoxes = {FuseBox(s, "SPI", L(5)), FuseBox(s, "RSTDISBL", L(4))};
  s.FuseLists.push_back(FuseList(s, "BOD", L(6), 2, TFuseCoding::Pair));
  // A start-up width of 0 makes ClockLists return before it adds a SUT list, so SutList stays
  // empty and SUT is missing from the stored names below.
  ClockLists(s, t15 ? 2 : 4, 0, 0);
  s.BrownOutStartup = t15;
  Stored(s, {"RSTDISBL"}, {"LB", "BOD", "CKSEL"});
  return s;
}

// ATmega328, ATmega328PB and the ATmega328P of the older forms.
TEditorSpec Mega328(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool pb = std::string_view(name) == "ATmega328PB", p = std::string_view(name) == "ATmega328P";
  LockLists(s, TLockLayout::A, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = 0xF80000;
  s.FuseMatchMask = 0x07FFFF;
  s.FuseBoxes = {FuseBox(s, "RSTDISBL", H(7)), FuseBox(s, "DWEN", H(6)),   FuseBox(s, pb ? "SPI" : "SPIEN", H(5)),
                 FuseBox(s, "WDTON", H(4)),    FuseBox(s, "EESAVE", H(3)), FuseBox(s, "BOOTRST", H(0))};
  if (pb) {
    s.FuseBoxes.push_back(FuseBox(s, "CFD", E(3)));
    // Applies to the box just pushed, so nothing may be appended in between. Its bit comes from
    // FuseFixedOnes in the built word, whatever the box shows, and lies outside the match mask.
    s.FuseBoxes.back().Unwired = true;
  }
  // The coding has to fit the item order of the device's list: item 0 gives code 7 under Rev but
  // code 4 under Lvl4a.
  if (p) {
    s.FuseLists.push_back(FuseList(s, "BOD", E(0), 3, TFuseCoding::Rev));
  } else {
    s.FuseLists.push_back(FuseList(s, "BOD", E(0), 3, TFuseCoding::Lvl4a));
  }
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", H(1), 2, TFuseCoding::Rev));
  LowByte(s);
  if (pb)
    Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "DWEN", "RSTDISBL", "CFD", "WDTON"},
           {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  else
    Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "DWEN", "EESAVE", "RSTDISBL", "WDTON"},
           {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  return s;
}

// ATmega324PB and ATmega32U4: OCDEN and JTAGEN in the high byte.
TEditorSpec Mega324(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool u4 = std::string_view(name) == "ATmega32U4";
  LockLists(s, TLockLayout::A, "LB-1", "BLB0-1", "BLB1-1");
  // The top four bits have no control. They are built as ones for ATmega32U4 and as zeros for
  // ATmega324PB, and the mask below keeps them out of the compare for both.
  s.FuseFixedOnes = u4 ? 0xF00000 : 0;
  s.FuseMatchMask = 0x0FFFFF;
  s.FuseBoxes = {FuseBox(s, u4 ? "HWBE" : "CFD", E(3)), FuseBox(s, "OCDEN", H(7)),  FuseBox(s, "JTAGEN", H(6)),
                 FuseBox(s, "SPI", H(5)),               FuseBox(s, "WDTON", H(4)),  FuseBox(s, "EESAVE", H(3)),
                 FuseBox(s, "BOOTRST", H(0))};
  // Both codings give 7, 6, 5, 4 for the first four items. They part after that: item 4 gives 3
  // under Rev and 0 under Dn4.
  s.FuseLists.push_back(FuseList(s, "BOD", E(0), 3, u4 ? TFuseCoding::Rev : TFuseCoding::Dn4));
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", H(1), 2, TFuseCoding::Rev));
  LowByte(s);
  Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", u4 ? "HWBE" : "CFD", "WDTON"},
         {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  return s;
}

// ATmega168PB, ATmega88PB and ATmega48PB.
TEditorSpec Mega168(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool m48 = std::string_view(name) == "ATmega48PB";
  LockLists(s, TLockLayout::A, "LB-1", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = m48 ? 0 : 0xF80000;  // ATmega48PB: E7-E1 are 0
  s.FuseMatchMask = 0x0FFFFF;
  s.FuseBoxes = {FuseBox(s, m48 ? "SELFPRGEN" : "BOOTRST", E(0)),
                 FuseBox(s, "RSTDISBL", H(7)),
                 FuseBox(s, "DWEN", H(6)),
                 FuseBox(s, "SPI", H(5)),
                 FuseBox(s, "WDTON", H(4)),
                 FuseBox(s, "EESAVE", H(3))};
  // Lvl4b encodes like Lvl4a but decodes the codes below 4 to item 0 instead of item 3.
  s.FuseLists.push_back(FuseList(s, "BOD", H(0), 3, TFuseCoding::Lvl4b));
  // ATmega48PB gets no boot size list; the box at the bottom of that byte is SELFPRGEN there
  // instead of BOOTRST.
  if (!m48) s.FuseLists.push_back(FuseList(s, "BOOTSZ", E(1), 2, TFuseCoding::Rev));
  LowByte(s);
  Stored(s, {m48 ? "SELFPRGEN" : "BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "DWEN", "RSTDISBL", "WDTON"},
         {"BLB0", "BLB1", "BOD", "CKSEL", "LB", "SUT"});
  return s;
}

TEditorSpec Mega8535(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool m15 = std::string_view(name) == "ATmega8515";
  // One name serves both the box and its stored property, so the two cannot drift apart.
  const char* compat = m15 ? "8515C" : "8535C";
  LockLists(s, TLockLayout::A, "LB-6", "BLB0-1", "BLB1-1");
  s.FuseFixedOnes = 0;
  // Controls cover only the low 16 bits. The top byte is built as zero, and Whole compares it too,
  // so the word read must hold zero there for a match.
  s.FuseMatch = TFuseMatch::Whole;
  s.FuseBoxes = {FuseBox(s, compat, H(7)),  FuseBox(s, "WDTON", H(6)),  FuseBox(s, "SPI", H(5)),
                 FuseBox(s, "CKOPT", H(4)), FuseBox(s, "EESAVE", H(3)), FuseBox(s, "BOOTRST", H(0))};
  s.FuseLists.push_back(FuseList(s, "BOD", L(6), 2, TFuseCoding::Pair));
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", H(1), 2, TFuseCoding::Idx));
  ClockLists(s, 4, L(4), 2);
  s.ClockExtras = TClockExtras::Crystal85;
  Stored(s, {compat, "BOOTRST", "CKOPT", "EESAVE", "WDTON"}, {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  return s;
}

// ATmega644, ATmega2561 and ATmega2560: the brown-out level in bits 2-0 of
// the extended byte (these devices have no RSTDISBL fuse).
TEditorSpec Mega644(const char* name) {
  TEditorSpec s;
  s.Device = name;
  const bool m644 = std::string_view(name) == "ATmega644";
  LockLists(s, TLockLayout::A, "LB-1", m644 ? "BLB0-2" : "BLB0-3", "BLB1-2");
  s.FuseFixedOnes = 0xF80000;
  s.FuseMatchMask = 0x07FFFF;
  s.FuseBoxes = {FuseBox(s, "OCDEN", H(7)), FuseBox(s, "JTAGEN", H(6)), FuseBox(s, "SPI", H(5)),
                 FuseBox(s, "WDTON", H(4)), FuseBox(s, "EESAVE", H(3)), FuseBox(s, "BOOTRST", H(0))};
  s.FuseLists.push_back(FuseList(s, "BOD", E(0), 3, TFuseCoding::Rev));
  // Idx gives item 0 code 0, where Rev would give it code 3, so this coding goes with the order of
  // the items in the text table. Changing one without the other would program another boot size.
  s.FuseLists.push_back(FuseList(s, "BOOTSZ", H(1), 2, TFuseCoding::Idx));
  LowByte(s);
  Stored(s, {"BOOTRST", "CKDIV8", "CKOUT", "EESAVE", "JTAGEN", "OCDEN", "WDTON"},
         {"BLB0", "BLB1", "BOD", "BOOTSZ", "CKSEL", "LB", "SUT"});
  return s;
}

// Row order is the device-list order, so the position of a row and the order of the three append
// calls both matter. A second row with the same name would never be found, because the search
// stops at the first.
std::vector<TEditorSpec> BuildTable() {
  std::vector<TEditorSpec> t = {
      Mega328("ATmega328P"), Tiny828(),           Tiny441("ATtiny441"),   Tiny441("ATtiny841"),
      Tiny2313("ATtiny4313"), Tiny2313("ATtiny2313"), Tiny2313("ATtiny1634"), Tiny85("ATtiny167"),
      Tiny85("ATtiny87"),     Tiny85("ATtiny861"),  Tiny85("ATtiny461"),  Tiny85("ATtiny261"),
      Tiny26(),               Tiny85("ATtiny85"),   Tiny85("ATtiny45"),   Tiny85("ATtiny25"),
      Tiny85("ATtiny84"),     Tiny85("ATtiny44"),   Tiny85("ATtiny24"),   Tiny13(),
      Tiny12("ATtiny12"),     Tiny12("ATtiny15"),   Mega328("ATmega328PB"), Mega324("ATmega324PB"),
      Mega324("ATmega32U4"),  Mega168("ATmega168PB"), Mega168("ATmega88PB"), Mega168("ATmega48PB"),
      Mega328("ATmega328"),   Mega8535("ATmega8535"), Mega8535("ATmega8515"), Mega644("ATmega644"),
      Mega644("ATmega2561"),  Mega644("ATmega2560")};
  AppendLargeAtmegaEditors(t);
  AppendLegacyEditorSpecs(t);
  AppendAtmegaEditorSpecs(t);
  return t;
}

}  // namespace

const std::vector<TEditorSpec>& EditorSpecs() {
  // A local static is built once, on the first call, and C++ guards that step against concurrent
  // callers. The table is const afterwards, so references and row pointers stay valid until the
  // program's static objects are destroyed.
  static const std::vector<TEditorSpec> table = BuildTable();
  return table;
}

// The name must match exactly, including case. The pointer refers to a row of the shared table, so
// the caller must not free it.
const TEditorSpec* FindEditorSpec(std::string_view device) {
  for (const TEditorSpec& s : EditorSpecs())
    if (s.Device == device) return &s;
  return nullptr;
}

std::uint32_t EncodeFuseField(const TFuseListSpec& list, int index) {
  const std::uint32_t mask = (1u << list.Width) - 1;
  // False both for -1, when nothing is selected or text was typed, and for an index past the
  // items. Most codings then fall back to 0.
  const bool valid = index >= 0 && index < static_cast<int>(list.Items.size());
  // An index of -1 becomes 0xFFFFFFFF here, which is what lets Idx return all ones once masked.
  const auto i = static_cast<std::uint32_t>(index);
  switch (list.Coding) {
    // The only coding that skips the validity test: a larger index is cut to the field, so index 5
    // in a two-bit field gives 1.
    case TFuseCoding::Idx:
      return i & mask;  // no selection: all ones
    case TFuseCoding::Cases:
      // An item the field cannot hold gives 0 instead of being cut: index 4 in a two-bit field
      // gives 0, as the empty items of the ATtiny13 list need.
      return valid && i <= mask ? i : 0;
    case TFuseCoding::Rev:
      // In a three-bit field item 2 gives 7 - 2 = 5. The subtraction is unsigned and wraps, so the
      // mask is needed to keep an item past the field's range inside the field.
      return valid ? (mask - i) & mask : 0;
    case TFuseCoding::Lvl3:
    case TFuseCoding::Lvl4a:
    case TFuseCoding::Lvl4b:
      // The upper half of a three-bit field: item 2 gives 6. Items past the fourth give 0, as does
      // no selection.
      return valid && index < 4 ? 4 + i : 0;
    case TFuseCoding::Dn4:
      return valid && index < 4 ? 7 - i : 0;
    case TFuseCoding::Pair: {
      // Code 1 is missing because no item stands for it, so the three items cannot be computed
      // from the index alone.
      static const std::uint32_t codes[] = {3, 2, 0};
      return valid && index < 3 ? codes[index] : 0;
    }
    case TFuseCoding::T167: {
      static const std::uint32_t codes[] = {4, 5, 6, 3, 2, 1, 0, 7};
      return valid && index < 8 ? codes[index] : 0;
    }
    case TFuseCoding::RevOdd:
      // Item 2 gives 7 - 2 = 5, shifted to 10, and 11 with the fixed bit. The fallback is 1 and
      // not 0, so the fixed bit 0 stays set even without a selection.
      return valid && index < 8 ? ((7 - i) << 1 | 1) & mask : 1;
    case TFuseCoding::Bod162: {
      static const std::uint32_t codes[] = {7, 6, 3, 5, 4};
      return valid && index < 5 ? codes[index] : 0;
    }
  }
  return 0;
}

// Each coding undoes its counterpart in EncodeFuseField for the codes that function produces from
// listed items. Other codes still get some index, so decoding a word and encoding it again can
// change the field: under Pair, code 1 decodes to item 0, which encodes as 3.
int DecodeFuseField(const TFuseListSpec& list, std::uint32_t code) {
  const std::uint32_t mask = (1u << list.Width) - 1;
  // Drops bits above the field, so a caller may pass the word shifted down by Low without masking.
  // It also keeps the lookups below within their eight entries, as long as the field is at most
  // three bits wide.
  code &= mask;
  const int c = static_cast<int>(code);
  switch (list.Coding) {
    case TFuseCoding::Idx:
    case TFuseCoding::Cases:
      return c;
    case TFuseCoding::Rev:
      return static_cast<int>(mask) - c;
    case TFuseCoding::Lvl3:
      // Every code other than 4 and 5 ends at item 2, including 7 and the codes below 4.
      return c == 4 ? 0 : c == 5 ? 1 : 2;
    case TFuseCoding::Lvl4a:
      return c >= 4 ? c - 4 : 3;
    case TFuseCoding::Lvl4b:
      // Code 4 and all codes below it give item 0; code 6 gives 6 - 4 = 2.
      return c >= 5 ? c - 4 : 0;
    case TFuseCoding::Dn4:
      return c >= 4 ? 7 - c : 0;
    case TFuseCoding::Pair:
      return c == 2 ? 1 : c == 0 ? 2 : 0;
    case TFuseCoding::T167: {
      // Inverse of the table in EncodeFuseField, indexed by code: item 1 encodes as 5, and entry 5
      // here is 1. A change to one table needs the matching change in the other.
      static const int indexes[] = {6, 5, 4, 3, 0, 1, 2, 7};
      return indexes[code];
    }
    case TFuseCoding::RevOdd:
      // Code 11 shifts down to 5 and gives 7 - 5 = 2. A clear bit 0 is a code the encoder never
      // produces, and it selects item 0.
      return (code & 1) == 0 ? 0 : 7 - (c >> 1);
    case TFuseCoding::Bod162: {
      // Codes 0, 1 and 2 belong to no item and share index 0 with code 7.
      static const int indexes[] = {0, 0, 0, 2, 4, 3, 1, 0};
      return indexes[code];
    }
  }
  return 0;
}

}  // namespace qb::programmer

namespace qb::programmer {

// Starts from names derived from the fuse and lets a row of the text table override them. Name and
// caption are replaced only where the row has one, while the hint and the enabled state always
// come from the row. Without a row the defaults stand.
TFuseBoxSpec StandardFuseBox(std::string_view device, const std::string& fuse, int bit) {
  TFuseBoxSpec b;
  b.Name = "CheckBox_Fuse" + fuse;
  b.Caption = fuse;
  b.Bit = bit;
  if (const TFuseBoxText* t = FuseBoxText(fuse, device)) {
    if (t->Name) b.Name = t->Name;
    if (t->Caption) b.Caption = t->Caption;
    b.Hint = t->Hint;
    b.Enabled = t->Enabled;
  }
  return b;
}

TFuseBoxSpec FuseBox(const TEditorSpec& s, const std::string& fuse, int bit) {
  return StandardFuseBox(s.Device, fuse, bit);
}

TFuseListSpec FuseList(const TEditorSpec& s, const std::string& field, int low, int width, TFuseCoding coding) {
  TFuseListSpec l;
  l.Name = "ComboBox_" + field;
  // Without an entry in the text table the list stays empty. Every index is then invalid, and the
  // codings that test for it give 0.
  if (const auto* items = FuseListItems(field, s.Device)) l.Items = *items;
  l.Hint = FuseListHint(field, s.Device);
  l.Low = low;
  l.Width = width;
  l.Coding = coding;
  // BOOTSZ accepts typed text on the ATtiny828 form only.
  l.Editable = field == "BODACT" || field == "BODPD" || field == "ULPOSC" ||
               (field == "BOOTSZ" && s.Device == "ATtiny828");
  return l;
}

// Appends LB first, which the order of LockLists relies on. The key arguments select hint texts,
// one for each item.
void LockLists(TEditorSpec& s, TLockLayout layout, const char* lb, const char* blb0, const char* blb1) {
  const bool c = layout == TLockLayout::C;
  s.LockLayout = layout;
  // Layout C moves the field up one bit and swaps the middle code: Mode 2 writes 1 at bit 1,
  // giving 2 in the lock byte. In the other layouts Mode 2 writes 2 at bit 0.
  s.LockLists.push_back({"ComboBox_LB",
                         {"Mode 1", "Mode 2", "Mode 3"},
                         "Protection modes",
                         c ? 1 : 0,
                         c ? std::vector<std::uint8_t>{3, 1, 0} : std::vector<std::uint8_t>{3, 2, 0},
                         LockHintTexts(lb)});
  // Layouts B and C have no boot lock lists, so the two remaining keys are not used for them.
  if (layout != TLockLayout::A) return;
  // The codes do not simply count down: Mode 3 is 0 and Mode 4 is 1. At bit 2, Mode 4 puts 4 into
  // the lock byte.
  s.LockLists.push_back({"ComboBox_BLB0",
                         {"BLB0 Mode 1", "BLB0 Mode 2", "BLB0 Mode 3", "BLB0 Mode 4"},
                         "Boot locks in Application section",
                         2,
                         {3, 2, 0, 1},
                         LockHintTexts(blb0)});
  s.LockLists.push_back({"ComboBox_BLB1",
                         {"BLB1 Mode 1", "BLB1 Mode 2", "BLB1 Mode 3", "BLB1 Mode 4"},
                         "Boot locks in Boot Loader section",
                         4,
                         {3, 2, 0, 1},
                         LockHintTexts(blb1)});
}

void ClockLists(TEditorSpec& s, int width, int sutLow, int sutWidth, int sutItems) {
  TFuseListSpec cksel = FuseList(s, "CKSEL", L(0), width, TFuseCoding::Idx);
  s.CkselList = cksel.Name;
  // Makes room for all sixteen codes of a four-bit field without scrolling.
  cksel.VisibleItems = 16;
  cksel.Wide = true;
  s.FuseLists.push_back(cksel);
  s.StartupSets = StartupSetMap(s.Device);
  // Comes after the start-up map is set, so a device without a SUT list still gets the result of
  // the lookup.
  if (sutWidth == 0) return;
  TFuseListSpec sut;
  sut.Name = s.SutList = "ComboBox_SUT";
  // Only placeholders: the clock-source choice writes the real start-up texts. The count matters,
  // since it decides which indexes exist, and it should fit the width of the field.
  sut.Items.assign(static_cast<std::size_t>(sutItems), "-");
  sut.Low = sutLow;
  sut.Width = sutWidth;
  sut.Wide = true;
  s.FuseLists.push_back(sut);
}

// Unlike the list ClockLists makes, this one takes its items and hint from the text table. It also
// records the name in SutList, so the form finds the start-up list the same way.
void StartupList(TEditorSpec& s, int low, int width) {
  TFuseListSpec sut = FuseList(s, "SUT", low, width, TFuseCoding::Idx);
  sut.Wide = true;
  s.SutList = sut.Name;
  s.FuseLists.push_back(sut);
}

// Takes bare fuse and field names and builds the property names from fixed prefixes, without
// checking them against FuseBoxes or FuseLists. A name must therefore give exactly the name of a
// control on the form.
void Stored(TEditorSpec& s, std::initializer_list<const char*> boxes, std::initializer_list<const char*> lists,
            bool texts) {
  for (const char* b : boxes) s.StoredProperties.push_back(std::string("CheckBox_Fuse") + b + ".Checked");
  for (const char* l : lists) {
    // The items have to be restored before the index below, because the index selects among them
    // and the list starts with placeholders only.
    if (texts && std::string_view(l) == "SUT") s.StoredProperties.push_back("ComboBox_SUT.Items");
    s.StoredProperties.push_back(std::string("ComboBox_") + l + ".ItemIndex");
  }
  if (texts) s.StoredProperties.push_back("Label_LockHint.Caption");
}

}  // namespace qb::programmer
