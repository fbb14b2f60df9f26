// The device table of the device forms: one row per device with its
// memories, write waits, signature, default fuses, SPI timing factor and
// mode bytes; its lock, fuse and clock editors come from the editor table. One
// engine (TDeviceForm) serves every row; where a device's steps differ, its
// row names the strategy. Devices without a row are not offered.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/core/editor_specs.h"

namespace qb::programmer {

struct TDeviceFormSpec {
  std::string Name;  // as in the signature table: "ATmega328P"
  std::uint32_t CodeSize = 0;
  std::uint16_t PageWords = 0;
  std::uint32_t DataSize = 0;
  std::uint16_t CodeWriteWait = 0, DataWriteWait = 0;
  std::array<std::uint8_t, 3> Signature{};
  std::uint32_t DefaultFuse = 0;
  std::uint32_t SpiFactor = 0;
  std::uint8_t ModeByteOld = 4;  // firmware 2.7.10.0 and lower
  std::uint8_t ModeByteNew = 3;  // above
  // The lock, fuse and clock editors of the form (the editor table's row
  // of the same device; an empty one when the device has none).
  const TEditorSpec* Editor = nullptr;
};

// Every row, in device-list order.
std::span<const TDeviceFormSpec> DeviceFormSpecs();
// The row of that device (exact name), or nullptr.
const TDeviceFormSpec* FindDeviceFormSpec(std::string_view name);

}  // namespace qb::programmer
