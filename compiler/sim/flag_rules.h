// The status-register rules of the AVR instructions, as pure functions: the
// old SREG and the operands in, the new SREG out. The step engine and the
// fast run loop both take every flag from here.
//
// Operands are the register bytes (or the word of a register pair, or the
// product of a multiplication) the instruction reads; a carry in is 0 or 1.
#pragma once

#include <cstdint>

namespace qb {

// SREG bits.
enum : uint8_t {
  sfC = 0x01,
  sfZ = 0x02,
  sfN = 0x04,
  sfV = 0x08,
  sfS = 0x10,
  sfH = 0x20,
  sfT = 0x40,
  sfI = 0x80,
};

namespace sim_flags {

// The bits each rule writes. An instruction writes its bits from the lowest
// up, so the highest bit of a mask is the one written last.
constexpr uint8_t kArith = sfC | sfZ | sfN | sfV | sfS | sfH;  // additions, subtractions, NEG, LSL, ROL
constexpr uint8_t kArithNoH = sfC | sfZ | sfN | sfV | sfS;     // ADIW, SBIW, COM, ASR, LSR, ROR
constexpr uint8_t kLogic = sfZ | sfN | sfV | sfS;              // AND, OR, EOR, CLR, TST, INC, DEC
constexpr uint8_t kProduct = sfC | sfZ;                        // the multiplications

// S = N xor V.
[[gnu::always_inline]] inline uint8_t WithS(uint32_t f) {
  return static_cast<uint8_t>(f | ((((f >> 2) ^ (f >> 3)) & 1) << 4));
}
// V = N xor C, for the shifts and rotations.
[[gnu::always_inline]] inline uint32_t WithV(uint32_t f) { return f | ((((f >> 2) ^ f) & 1) << 3); }
// SREG with the bits of mask taken from f.
[[gnu::always_inline]] inline uint8_t Set(uint8_t sreg, uint8_t mask, uint32_t f) {
  return static_cast<uint8_t>((sreg & ~mask) | (f & mask));
}
// Z and N of an 8-bit result.
[[gnu::always_inline]] inline uint32_t ZeroNegative(uint32_t r) {
  return ((r & 0xFF) == 0 ? sfZ : 0) | ((r >> 5) & sfN);
}

// ADD, ADC: a + b + c.
[[gnu::always_inline]] inline uint8_t Add(uint8_t sreg, uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t r = a + b + c;
  uint32_t f = ((r >> 8) & 1) | ZeroNegative(r);
  f |= ((~(a ^ b) & (a ^ r)) >> 4) & sfV;  // bit 7 -> bit 3
  f |= ((a & 0x0F) + (b & 0x0F) + c) > 15 ? sfH : 0;
  return Set(sreg, kArith, WithS(f));
}

// SUB, SUBI, CP, CPI (keepZ false) and SBC, SBCI, CPC (keepZ true: a zero
// result leaves Z as it was, so Z chains through a multi-byte comparison).
[[gnu::always_inline]] inline uint8_t Sub(uint8_t sreg, uint32_t a, uint32_t b, uint32_t c, bool keepZ) {
  const uint32_t r = a - b - c;
  uint32_t f = a < b + c ? sfC : 0;
  if ((r & 0xFF) == 0 && (!keepZ || (sreg & sfZ))) f |= sfZ;
  f |= (r >> 5) & sfN;
  f |= (((a ^ b) & (a ^ r)) >> 4) & sfV;
  f |= (a & 0x0F) < (b & 0x0F) + c ? sfH : 0;
  return Set(sreg, kArith, WithS(f));
}

// ADIW: the register pair's word a plus k.
[[gnu::always_inline]] inline uint8_t Adiw(uint8_t sreg, uint32_t a, uint32_t k) {
  const uint32_t r = a + k;
  uint32_t f = (r >> 16) & 1;
  f |= (r & 0xFFFF) == 0 ? sfZ : 0;
  f |= (r >> 13) & sfN;                        // bit 15 -> bit 2
  f |= ((~(a ^ k) & (a ^ r)) >> 12) & sfV;     // bit 15 -> bit 3
  return Set(sreg, kArithNoH, WithS(f));
}

// SBIW: the register pair's word a minus k.
[[gnu::always_inline]] inline uint8_t Sbiw(uint8_t sreg, uint32_t a, uint32_t k) {
  const uint32_t r = a - k;
  uint32_t f = a < k ? sfC : 0;
  f |= (r & 0xFFFF) == 0 ? sfZ : 0;
  f |= (r >> 13) & sfN;
  f |= (((a ^ k) & (a ^ r)) >> 12) & sfV;
  return Set(sreg, kArithNoH, WithS(f));
}

// The logical operations, CLR, TST, INC and DEC: Z and N from the result r,
// V as given.
[[gnu::always_inline]] inline uint8_t Logic(uint8_t sreg, uint32_t r, bool v) {
  return Set(sreg, kLogic, WithS(ZeroNegative(r) | (v ? sfV : 0)));
}
// INC of a (V on 0x7F -> 0x80) and DEC of a (V on 0x80 -> 0x7F).
[[gnu::always_inline]] inline uint8_t Inc(uint8_t sreg, uint32_t a) { return Logic(sreg, a + 1, a == 0x7F); }
[[gnu::always_inline]] inline uint8_t Dec(uint8_t sreg, uint32_t a) { return Logic(sreg, a - 1, a == 0x80); }

// COM: the complement r = 0xFF - a; C always set.
[[gnu::always_inline]] inline uint8_t Com(uint8_t sreg, uint32_t r) {
  return Set(sreg, kArithNoH, WithS(sfC | ZeroNegative(r)));
}

// NEG of a.
[[gnu::always_inline]] inline uint8_t Neg(uint8_t sreg, uint32_t a) {
  const uint32_t r = (0u - a) & 0xFF;
  uint32_t f = (r != 0 ? sfC : sfZ) | ((r >> 5) & sfN);
  f |= r == 0x80 ? sfV : 0;
  f |= ((r | a) & 0x08) ? sfH : 0;
  return Set(sreg, kArith, WithS(f));
}

// MUL, MULS, MULSU: the product p (signed products as their two's complement).
[[gnu::always_inline]] inline uint8_t Mul(uint8_t sreg, uint32_t p) {
  return Set(sreg, kProduct, ((p >> 15) & 1) | ((p & 0xFFFF) == 0 ? sfZ : 0));
}
// FMUL, FMULS, FMULSU: C from the product p, Z from p shifted left by one.
[[gnu::always_inline]] inline uint8_t Fmul(uint8_t sreg, uint32_t p) {
  return Set(sreg, kProduct, ((p >> 15) & 1) | (((p * 2) & 0xFFFF) == 0 ? sfZ : 0));
}

// LSL of a and ROL of a with the carry in c.
[[gnu::always_inline]] inline uint8_t Rol(uint8_t sreg, uint32_t a, uint32_t c) {
  uint32_t f = (a >> 7) | ((a & 0x7F) == 0 && c == 0 ? sfZ : 0) | ((a >> 4) & sfN);
  f = WithV(f) | ((a & 0x08) ? sfH : 0);
  return Set(sreg, kArith, WithS(f));
}
[[gnu::always_inline]] inline uint8_t Lsl(uint8_t sreg, uint32_t a) { return Rol(sreg, a, 0); }

// ROR of a with the carry in c, LSR of a, and ASR of a (a ROR of the low
// seven bits with bit 7 as the carry in).
[[gnu::always_inline]] inline uint8_t Ror(uint8_t sreg, uint32_t a, uint32_t c) {
  const uint32_t f = (a & 1) | ((a & 0xFE) == 0 && c == 0 ? sfZ : 0) | (c << 2);
  return Set(sreg, kArithNoH, WithS(WithV(f)));
}
[[gnu::always_inline]] inline uint8_t Lsr(uint8_t sreg, uint32_t a) { return Ror(sreg, a, 0); }
[[gnu::always_inline]] inline uint8_t Asr(uint8_t sreg, uint32_t a) { return Ror(sreg, a & 0x7F, (a >> 7) & 1); }

}  // namespace sim_flags
}  // namespace qb
