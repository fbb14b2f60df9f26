// The editor table of the device forms: per device, the lock lists with
// their hint texts, the fuse check boxes and lists that turn into the fuse
// word and back, the clock-source list whose choice rewrites the start-up
// texts, and the control states kept in the settings file. The texts live
// in editor_texts.cpp; the codec that applies a row is the form's.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qb::programmer {

// A fuse check box: checked stands for a programmed fuse, a 0 bit.
struct TFuseBoxSpec {
  std::string Name;     // "CheckBox_FuseRSTDISBL"
  std::string Caption;  // "RSTDISBL"
  std::string Hint;
  int Bit = 0;          // in the fuse word
  bool Enabled = true;  // the SPI enable box cannot be changed
  // Shown and stored, but no fuse operation reads or sets it; its bit is
  // a fixed one.
  bool Unwired = false;
  // Set from the fuse word, but the word built from the controls holds its
  // bit as a fixed one.
  bool DecodeOnly = false;
};

// How a list's item index and its field's code relate (w: field width).
enum class TFuseCoding : std::uint8_t {
  Idx,    // code = index (no selection: all ones); index = code
  Cases,  // code = index for the items the field can hold, else 0; index = code
  Rev,    // code = 2^w - 1 - index; index = 2^w - 1 - code
  Lvl3,   // 100, 101, 110; decode: 100 -> 0, 101 -> 1, else 2
  Lvl4a,  // 100 … 111; decode: 100 -> 0 … 111 -> 3, else 3
  Lvl4b,  // 100 … 111; decode: 101 -> 1, 110 -> 2, 111 -> 3, else 0
  Dn4,    // 111, 110, 101, 100; decode the inverse, else 0
  Pair,   // 11, 10, 00; decode: 11 -> 0, 10 -> 1, 00 -> 2, 01 -> 0
  T167,   // 100, 101, 110, 011, 010, 001, 000, 111; decode the inverse
  // Four bits: the rev code of the index above a fixed 1 (bit 0); decode:
  // a code with bit 0 clear -> 0, else the rev index of bits 3-1.
  RevOdd,
  Bod162, // 111, 110, 011, 101, 100; decode: 110 -> 1, 011 -> 2, 101 -> 3, 100 -> 4, else 0
};

// A fuse list: the selected item gives a bit field of the fuse word.
struct TFuseListSpec {
  std::string Name;  // "ComboBox_BOD"
  std::vector<std::string> Items;
  std::string Hint;
  int Low = 0, Width = 1;
  TFuseCoding Coding = TFuseCoding::Idx;
  int VisibleItems = 8;  // rows of the dropped-down list
  bool Wide = false;     // takes a whole row of the editor
  std::string Label;     // a caption beside the list, when the form has one
  bool Editable = false; // text can be typed (the index is then -1)
};

// A lock list: item i writes Codes[i] into the two-bit field at Low, and
// Texts[i] explains it. A field value that no item has leaves the list.
struct TLockListSpec {
  std::string Name;  // "ComboBox_LB"
  std::vector<std::string> Items;
  std::string Hint;
  int Low = 0;
  std::vector<std::uint8_t> Codes;
  std::vector<std::string> Texts;
};

// Lock bytes: A with the boot lock lists (LB 1-0, BLB0 3-2, BLB1 5-4),
// B with LB in bits 1-0, C with LB in bits 2-1 ("Mode 2" sets bit 1).
enum class TLockLayout : std::uint8_t { A, B, C };

// How a verify compares the fuse word read from the chip.
enum class TFuseMatch : std::uint8_t {
  Mask,      // (FuseBitsFromUI AND mask) = (read AND mask)
  Whole,     // FuseBitsFromUI = read
  Low12,     // FuseBitsFromUI = (read OR 0xFFFF00) AND 0xFFFFFF
  Low15,     // FuseBitsFromUI = read OR 0xFFFF0C
  Forced,    // FuseBitsFromUI = (read OR FuseForceOnes) AND FuseForceAnd
};

// What the clock-source handler does besides the start-up texts.
enum class TClockExtras : std::uint8_t {
  None,
  Crystal85,  // CKOPT hints and the CKOPT click's crystal texts
  Pll26,      // CKOPT hints and the PLLCK box
  Crystal128, // the CKOPT hints of the older ATmega forms and the CKOPT click's crystal texts
};

struct TEditorSpec {
  std::string Device;  // "ATtiny2313"
  TLockLayout LockLayout = TLockLayout::A;
  std::vector<TLockListSpec> LockLists;  // the first is LB
  // Fuse bits outside the controls that read as 1 in the built word.
  std::uint32_t FuseFixedOnes = 0;
  TFuseMatch FuseMatch = TFuseMatch::Mask;
  std::uint32_t FuseMatchMask = 0xFFFFFF;
  std::vector<TFuseBoxSpec> FuseBoxes;
  std::vector<TFuseListSpec> FuseLists;
  // The clock-source and start-up lists ("" when the form has none).
  std::string CkselList, SutList;
  // Clock-source code -> start-up text set (0: none); nullptr when the
  // clock-source list has no handler (ATtiny12, ATtiny15).
  const std::array<std::uint8_t, 16>* StartupSets = nullptr;
  TClockExtras ClockExtras = TClockExtras::None;
  // The brown-out choice rewrites the fourth clock-source text (ATtiny15).
  bool BrownOutStartup = false;
  // "Component.Property" in restore order.
  std::vector<std::string> StoredProperties;
  // The boot lock lists show their hint when they take the focus.
  bool BootLockEnter = true;
  // The lock match compares only the bits of LockMatchMask (0: every lock
  // value matches) in place of the layout's rule.
  bool LockMatchMasked = false;
  std::uint32_t LockMatchMask = 0;
  // The bits TFuseMatch::Forced sets and keeps in the word read.
  std::uint32_t FuseForceOnes = 0, FuseForceAnd = 0xFFFFFFFF;

  std::uint32_t LockFixedOnes() const {
    return LockLayout == TLockLayout::A ? 0xC0u : LockLayout == TLockLayout::B ? 0xFCu : 0xF9u;
  }
};

// The editors of that device (exact name), or nullptr.
const TEditorSpec* FindEditorSpec(std::string_view device);

// The device is one of the names.
inline bool IsDeviceIn(std::string_view device, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (n == device) return true;
  return false;
}

// Every row, in device-list order.
const std::vector<TEditorSpec>& EditorSpecs();

// The code a list's item index gives, in the field's width.
std::uint32_t EncodeFuseField(const TFuseListSpec& list, int index);
// The item index a field's code selects (it may lie beyond the items).
int DecodeFuseField(const TFuseListSpec& list, std::uint32_t code);
// A fuse box by its fuse name, with the caption and hint every form gives it.
TFuseBoxSpec StandardFuseBox(std::string_view device, const std::string& fuse, int bit);

}  // namespace qb::programmer
