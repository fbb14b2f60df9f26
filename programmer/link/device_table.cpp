/*
 * Holds the device table, compiled in from device_data.inc, and finds entries by name or by
 * signature with linear scans.
 */
#include "programmer/link/device_table.h"

namespace qb::programmer {

namespace {
constexpr DeviceInfo kDevices[] = {
#include "device_data.inc"
};
}  // namespace

std::span<const DeviceInfo> ProgrammerDevices() { return kDevices; }

const DeviceInfo* FindProgrammerDevice(std::string_view name) {
  for (const DeviceInfo& d : kDevices)
    if (name == d.Name) return &d;
  return nullptr;
}

std::string SignatureToDeviceNames(std::uint32_t signatureWord) {
  std::string names;
  for (const DeviceInfo& d : kDevices) {
    bool match = true;
    // The word 0x1E950F00 is compared as 1E, 95, 0F from the top byte down; its low byte is
    // ignored.
    for (std::size_t k = 1; k <= d.Signature.size(); ++k)
      if (d.Signature[k - 1] != static_cast<std::uint8_t>(signatureWord >> (8 * (4 - k)))) match = false;
    if (match) names += std::string(d.Name) + ":";
  }
  return names.empty() ? "?" : names;
}

}  // namespace qb::programmer
