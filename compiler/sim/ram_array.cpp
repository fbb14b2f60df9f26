/*
 * Keeps simulated data memory as separate byte arrays; each access searches them in the order they
 * were added, so the earliest range wins where two overlap.
 */
#include "compiler/sim/ram_array.h"

#include <algorithm>

namespace qb {

TRamArrayRange::TRamArrayRange(int32_t first, int32_t last) : FFirst(first), FLast(last) {
  // Widening to 64 bits keeps the unsigned difference exact: 0x60..0x9F gives 64 bytes, and a last
  // address below the first gives zero or less, hence an empty array.
  const int64_t count = static_cast<int64_t>(static_cast<uint32_t>(last)) -
                        static_cast<int64_t>(static_cast<uint32_t>(first)) + 1;
  FData.assign(count > 0 ? static_cast<size_t>(count) : 0, 0);
}

int32_t TRamArrayList::SetRange(int32_t first, int32_t last) {
  FRanges.push_back(std::make_unique<TRamArrayRange>(first, last));
  return 0;
}

TRamArrayRange* TRamArrayList::Find(int32_t address) const {
  for (const auto& r : FRanges)
    if (r->Size() > 0 && r->Holds(address)) return r.get();
  return nullptr;
}

uint8_t TRamArrayList::Read(int32_t address) const {
  const TRamArrayRange* r = Find(address);
  if (!r) return 0;
  return r->Data()[static_cast<uint32_t>(address) - static_cast<uint32_t>(r->First())];
}

void TRamArrayList::Write(int32_t address, int32_t value) {
  TRamArrayRange* r = Find(address);
  if (!r) return;
  r->Data()[static_cast<uint32_t>(address) - static_cast<uint32_t>(r->First())] =
      static_cast<uint8_t>(value & 0xFF);
}

void TRamArrayList::Clear() {
  for (auto& r : FRanges) std::fill(r->Data(), r->Data() + r->Size(), 0);
}

void TRamArrayList::CopyValuesFrom(const TRamArrayList& source) {
  if (&source == this) return;
  for (const auto& range : FRanges) {
    uint8_t* data = range->Data();
    // Reading through the source's own search matches bytes by address, so the two lists may be
    // cut into different ranges.
    for (size_t i = 0; i < range->Size(); ++i) data[i] = source.Read(range->First() + static_cast<int32_t>(i));
  }
}

}  // namespace qb
