// The pieces every row of the editor table is built from: the fuse word's
// bit numbers, the fuse boxes and lists with the texts the text tables give
// the device, the lock lists, the clock-source and start-up lists, and the
// stored control states. Private to the editor table.
#pragma once

#include <initializer_list>
#include <string>

#include "programmer/core/forms/editor_specs.h"

namespace qb::programmer {

// Bits of the fuse word: low byte L, high byte H, extended byte E.
constexpr int L(int bit) { return bit; }
constexpr int H(int bit) { return 8 + bit; }
constexpr int E(int bit) { return 16 + bit; }

// The fuse box `fuse` of the row's device (StandardFuseBox).
TFuseBoxSpec FuseBox(const TEditorSpec& s, const std::string& fuse, int bit);
// The fuse list "ComboBox_<field>" with the device's items and hint.
TFuseListSpec FuseList(const TEditorSpec& s, const std::string& field, int low, int width, TFuseCoding coding);
// LB with the hint set `lb`; with layout A also BLB0 and BLB1.
void LockLists(TEditorSpec& s, TLockLayout layout, const char* lb, const char* blb0 = nullptr,
               const char* blb1 = nullptr);
// The clock-source list (CKSEL, `width` bits from bit 0) with the device's
// items and start-up map and, unless `sutWidth` is 0, the start-up list of
// `sutItems` placeholders above it.
void ClockLists(TEditorSpec& s, int width, int sutLow, int sutWidth, int sutItems = 4);
// A start-up list of the device's own items (ATmega161, ATmega103).
void StartupList(TEditorSpec& s, int low, int width);
// The stored properties: the boxes' states and the lists' positions; with
// `texts` also the start-up texts ahead of the start-up position and the
// lock hint.
void Stored(TEditorSpec& s, std::initializer_list<const char*> boxes, std::initializer_list<const char*> lists,
            bool texts = true);

}  // namespace qb::programmer
