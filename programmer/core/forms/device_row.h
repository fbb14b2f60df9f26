// A row of the device table as the row files write it, and the build of a
// TDeviceFormSpec from it (stored-position steps parsed, erase and lock
// forms taken from the fuse bytes, stored properties spelled out). Private
// to the device table and its row files.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "programmer/core/forms/device_specs.h"

namespace qb::programmer {

// Values of TRow::Recreated.
inline constexpr bool kRecreated = true, kKept = false;

struct TRow {
  const char* Name;
  std::uint32_t Code;
  std::uint16_t PageWords;
  std::uint32_t Data;
  std::uint16_t CodeWait, DataWait;
  std::array<std::uint8_t, 3> Signature;
  std::uint32_t DefaultFuse;
  std::uint32_t SpiFactor;
  std::uint8_t ModeOld, ModeNew;
  TMessageRoute Route;
  // Stored-position steps: ">a+b" (CKSEL above a: +b), "a=b" (CKSEL a
  // becomes b), "R" (boot size reversed), "S" (start-up refresh), joined by
  // blanks.
  const char* Steps;
  TEnableVariant Enable;
  int FuseBytes;  // 3, 2 or 1; 1 also means the small devices' erase and lock forms
  bool OwnLockStep;
  bool Recreated;
  const char* StoredChecks;  // after "CheckBox_Fuse"
  const char* StoredCombos;  // after "ComboBox_"
};

TDeviceFormSpec BuildDeviceRow(const TRow& row);

// The rows of the ATmega forms with CKOPT, JTAG and clock-divider,
// high-byte brown-out and LCD-controller fuse layouts.
std::vector<TDeviceFormSpec> AtmegaDeviceRows();

}  // namespace qb::programmer
