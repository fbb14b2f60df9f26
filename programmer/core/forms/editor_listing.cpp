/*
 * Writes one editor spec as indented text, one fact group to a line, in a fixed order from the
 * lock lists through the fuse boxes and lists to the clock and stored states. EditorListing walks
 * the spec and appends to a single string, while the small helpers quote texts, pad numbers and
 * name enumerators. Any change of wording, order or spacing here alters the listing of every
 * device and so breaks a comparison with a kept one.
 */
#include "programmer/core/forms/editor_listing.h"

#include <cstdio>

#include "programmer/core/forms/editor_texts.h"

namespace qb::programmer {

namespace {

// Text in double quotes, control characters and quotes escaped.
std::string Quoted(const std::string& text) {
  // Line breaks are escaped to keep each item on one line of the listing. Backslashes are escaped
  // as well, so that a real line feed and a backslash followed by n remain distinct.
  std::string out = "\"";
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

// digits is a minimum width: 0x62 with 6 digits gives 0x000062, and a longer value is not cut. The
// buffer suits the widths used here, up to 8 digits.
std::string Hex(std::uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

const char* CodingName(TFuseCoding c) {
  // Without a default label, a compiler that checks enum switches can point out a new coding that
  // has no name yet.
  switch (c) {
    case TFuseCoding::Idx: return "Idx";
    case TFuseCoding::Cases: return "Cases";
    case TFuseCoding::Rev: return "Rev";
    case TFuseCoding::Lvl3: return "Lvl3";
    case TFuseCoding::Lvl4a: return "Lvl4a";
    case TFuseCoding::Lvl4b: return "Lvl4b";
    case TFuseCoding::Dn4: return "Dn4";
    case TFuseCoding::Pair: return "Pair";
    case TFuseCoding::T167: return "T167";
    case TFuseCoding::RevOdd: return "RevOdd";
    case TFuseCoding::Bod162: return "Bod162";
  }
  return "?";
}

const char* MatchName(TFuseMatch m) {
  switch (m) {
    case TFuseMatch::Mask: return "Mask";
    case TFuseMatch::Whole: return "Whole";
    case TFuseMatch::Low12: return "Low12";
    case TFuseMatch::Low15: return "Low15";
    case TFuseMatch::Forced: return "Forced";
  }
  return "?";
}

const char* ExtrasName(TClockExtras e) {
  switch (e) {
    case TClockExtras::None: return "None";
    case TClockExtras::Crystal85: return "Crystal85";
    case TClockExtras::Pll26: return "Pll26";
    case TClockExtras::Crystal128: return "Crystal128";
  }
  return "?";
}

const char* Yes(bool b) { return b ? "yes" : "no"; }

}  // namespace

std::string EditorListing(const TEditorSpec& s) {
  std::string out = "device " + s.Device + "\n";
  // Indexed by the numeric value of the layout, so the letters must stand in the enumerators'
  // order, and a further layout needs its own letter here.
  const char layouts[] = {'A', 'B', 'C'};
  out += "  lock layout " + std::string(1, layouts[static_cast<int>(s.LockLayout)]) + ", fixed ones " +
         Hex(s.LockFixedOnes(), 2) + ", boot lock hint on enter " + Yes(s.BootLockEnter) + ", match " +
         (s.LockMatchMasked ? "mask " + Hex(s.LockMatchMask, 2) : std::string("layout")) + "\n";
  for (const TLockListSpec& l : s.LockLists) {
    out += "  lock list " + l.Name + " low " + std::to_string(l.Low) + " hint " + Quoted(l.Hint) + "\n";
    for (std::size_t i = 0; i < l.Items.size(); ++i) {
      out += "    item " + std::to_string(i) + " " + Quoted(l.Items[i]);
      // Codes may be shorter than Items; an item beyond its end is listed without a code.
      if (i < l.Codes.size()) out += " code " + std::to_string(l.Codes[i]);
      out += "\n";
    }
    for (std::size_t i = 0; i < l.Texts.size(); ++i)
      out += "    text " + std::to_string(i) + " " + Quoted(l.Texts[i]) + "\n";
  }
  // Six digits cover the three fuse bytes; the AND mask gets eight to show a full 32-bit value.
  out += "  fuse fixed ones " + Hex(s.FuseFixedOnes, 6) + ", match " + MatchName(s.FuseMatch) + " mask " +
         Hex(s.FuseMatchMask, 6) + " force ones " + Hex(s.FuseForceOnes, 6) + " and " + Hex(s.FuseForceAnd, 8) +
         "\n";
  for (const TFuseBoxSpec& b : s.FuseBoxes) {
    out += "  box " + b.Name + " " + Quoted(b.Caption) + " bit " + std::to_string(b.Bit) + " hint " +
           Quoted(b.Hint);
    // Flags appear only on boxes that depart from the usual, so an ordinary line ends with its
    // hint.
    if (!b.Enabled) out += " disabled";
    if (b.Unwired) out += " unwired";
    if (b.DecodeOnly) out += " decode-only";
    out += "\n";
  }
  for (const TFuseListSpec& l : s.FuseLists) {
    out += "  list " + l.Name + " low " + std::to_string(l.Low) + " width " + std::to_string(l.Width) + " coding " +
           CodingName(l.Coding) + " rows " + std::to_string(l.VisibleItems) + " wide " + Yes(l.Wide) +
           " editable " + Yes(l.Editable) + " label " + Quoted(l.Label) + " hint " + Quoted(l.Hint) + "\n";
    for (std::size_t i = 0; i < l.Items.size(); ++i)
      out += "    item " + std::to_string(i) + " " + Quoted(l.Items[i]) + "\n";
  }
  out += "  clock source " + Quoted(s.CkselList) + " start-up " + Quoted(s.SutList) + " extras " +
         ExtrasName(s.ClockExtras) + " brown-out start-up " + Yes(s.BrownOutStartup) + "\n";
  if (s.StartupSets) {
    for (std::size_t c = 0; c < 16; ++c) {
      const int set = (*s.StartupSets)[c];
      out += "    clock " + std::to_string(c) + " start-up set " + std::to_string(set) + ":";
      // A null text prints as a bare dash, which sets it apart from an empty one in quotes. The
      // test has to come first, as a std::string cannot be made from null.
      for (const char* text : StartupSet(set)) out += " " + (text ? Quoted(text) : std::string("-"));
      out += "\n";
    }
  }
  // The stored order is kept, so that a changed restore order shows up as well.
  for (const std::string& p : s.StoredProperties) out += "  stored " + p + "\n";
  return out;
}

}  // namespace qb::programmer
