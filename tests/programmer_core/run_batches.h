// The batches an emulated programmer ran, read back from its event log.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "programmer/link/emu/emulator.h"

namespace qb::programmer::test {

// One batch: its instructions and the wait of its header record.
struct TRunBatch {
  std::vector<std::uint8_t> Instructions;
  std::uint16_t Wait = 0;
};

// The batches of a programmer's log, in order: a header record (2) gives
// the instruction size and the wait, a run record (3) the number of
// instructions taken from the last bulk block.
inline std::vector<TRunBatch> RunBatchesOf(const std::vector<emu::EmuEvent>& log) {
  std::vector<TRunBatch> batches;
  std::size_t instrBytes = 4;
  std::uint16_t wait = 0;
  std::vector<std::uint8_t> block;
  for (const emu::EmuEvent& e : log) {
    if (e.What == emu::EmuEvent::BulkOut) block = e.Bytes;
    if (e.What != emu::EmuEvent::Record || e.Bytes.empty()) continue;
    if (e.Bytes[0] == 2 && e.Bytes.size() >= 7) {
      instrBytes = e.Bytes[1];
      wait = static_cast<std::uint16_t>(e.Bytes[5] | e.Bytes[6] << 8);
    }
    if (e.Bytes[0] == 3 && e.Bytes.size() >= 2) {
      const std::size_t n = std::min<std::size_t>(e.Bytes[1] * instrBytes, block.size());
      batches.push_back({{block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n)}, wait});
    }
  }
  return batches;
}

}  // namespace qb::programmer::test
