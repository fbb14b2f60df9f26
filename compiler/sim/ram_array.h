// Simulated data memory: a list of address ranges, each a zero-filled byte
// array. Reads outside every range give 0, writes outside are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qb {

class TRamArrayRange {
 public:
  TRamArrayRange(int32_t first, int32_t last);

  int32_t First() const { return FFirst; }
  int32_t Last() const { return FLast; }
  bool Holds(int32_t address) const {
    return static_cast<uint32_t>(address) >= static_cast<uint32_t>(FFirst) &&
           static_cast<uint32_t>(address) <= static_cast<uint32_t>(FLast);
  }
  uint8_t* Data() { return FData.data(); }
  const uint8_t* Data() const { return FData.data(); }
  size_t Size() const { return FData.size(); }

 private:
  int32_t FFirst;
  int32_t FLast;
  std::vector<uint8_t> FData;
};

class TRamArrayList {
 public:
  // Appends a new zero-filled range first..last; returns 0. A range whose last
  // address lies below its first holds no byte.
  int32_t SetRange(int32_t first, int32_t last);
  // The byte of the first range holding the address (compared unsigned);
  // 0 when no range holds it.
  uint8_t Read(int32_t address) const;
  // Stores the low 8 bits in the first range holding the address; an address
  // outside every range is ignored.
  void Write(int32_t address, int32_t value);
  // Every byte of every range becomes 0.
  void Clear();
  // Every byte of this list's ranges takes the source's byte at the same
  // address (0 where the source holds none); the ranges stay as they are.
  void CopyValuesFrom(const TRamArrayList& source);

  size_t RangeCount() const { return FRanges.size(); }
  TRamArrayRange& Range(size_t i) { return *FRanges[i]; }
  const TRamArrayRange& Range(size_t i) const { return *FRanges[i]; }

 private:
  TRamArrayRange* Find(int32_t address) const;
  std::vector<std::unique_ptr<TRamArrayRange>> FRanges;
};

}  // namespace qb
