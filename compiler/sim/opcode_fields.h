// Operand fields of AVR instruction words, shared by the simulator's step
// engine and its predecoding fast loop.
#pragma once

#include <cstdint>

#include "compiler/sim/debugger.h"

namespace qb::sim_fields {

// Operand fields of the first instruction word.
inline uint32_t D5(uint32_t op) { return (op >> 4) & 0x1F; }
// Bit 9 of the word lands in bit 4 of the number, above the low four bits, so the result spans 0
// to 31.
inline uint32_t R5(uint32_t op) { return ((op >> 5) & 0x10) | (op & 0x0F); }
inline uint32_t D4(uint32_t op) { return 16 + ((op >> 4) & 0x0F); }
inline uint32_t R4(uint32_t op) { return 16 + (op & 0x0F); }
inline uint32_t D3(uint32_t op) { return 16 + ((op >> 4) & 0x07); }
inline uint32_t R3(uint32_t op) { return 16 + (op & 0x07); }
inline uint32_t K8(uint32_t op) { return ((op >> 4) & 0xF0) | (op & 0x0F); }
inline uint32_t K6(uint32_t op) { return ((op >> 2) & 0x30) | (op & 0x0F); }
// Gives the pair's low register, 24, 26, 28 or 30; a field of 3 gives 24 + 6 = 30.
inline uint32_t Pair(uint32_t op) { return 24 + 2 * ((op >> 4) & 3); }
inline uint32_t A6(uint32_t op) { return ((op >> 5) & 0x30) | (op & 0x0F); }
inline uint32_t A5(uint32_t op) { return (op >> 3) & 0x1F; }
inline uint32_t B3(uint32_t op) { return op & 7; }
// Gathers bit 13, bits 11-10 and bits 2-0 into 0 to 63: 0x2C07 gives 0x20 + 0x18 + 7 = 63.
inline uint32_t Q6(uint32_t op) { return ((op >> 8) & 0x20) | ((op >> 7) & 0x18) | (op & 7); }
inline int64_t K7(uint32_t op) {
  uint32_t k = (op >> 3) & 0x7F;
  TAbstractDebuger::SignExtend(k, 7);
  // Going through int32_t keeps a negative offset negative; 0xFFFFFFFF widened directly would
  // become 4294967295, not -1.
  return static_cast<int32_t>(k);
}
inline int64_t K12(uint32_t op) {
  uint32_t k = op & 0xFFF;
  TAbstractDebuger::SignExtend(k, 12);
  return static_cast<int32_t>(k);
}
// Needs the second instruction word in op's upper 16 bits; the result is unsigned, up to 0x3FFFFF.
inline int64_t K22(uint32_t op) {
  return static_cast<int64_t>(((op >> 4) & 0x1F) << 17 | (op & 1) << 16 | (op >> 16));
}

}  // namespace qb::sim_fields
