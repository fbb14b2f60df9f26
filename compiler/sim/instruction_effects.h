// What each AVR instruction does to the registers, SREG and data memory,
// written once for the step engine and the fast run loop. The program
// counter, the cycles and the call depth stay with the engines.
//
// Each effect works on a machine M that gives:
//   R(n), SetR(n, v)          register n; a write keeps the low byte of v
//   Sreg(), SetSreg(v, mask)  the status register; mask: the bits the rule writes
//   Rd(a), Wr(a, v)           a data byte (reads 0 and writes nothing outside
//                             data memory)
//   Pointer(reg, ramp), SetPointer(reg, ramp, v)
//                             X, Y or Z by its low register, with the byte of
//                             its RAMP register (data address ramp) above when
//                             data addressing is extended
//   DataAddress(a)            a data address as pointer arithmetic leaves it
//                             (16 bits, or 24 with extended data addressing)
//   FarAddress(k, ramp)       the address of LDS/STS: k, with the RAMP byte
//                             above when data addressing is extended
//   SP(), SetSP(v)            the stack pointer (a write keeps 16 bits)
//   ProgramByte(a)            a byte of program memory (-1: none)
//   kKeepsPrevious            whether writes keep each byte's previous value
// Operands come decoded: d and r are register numbers, b an operand value
// (a register's byte or a constant), a an I/O register's data address.
#pragma once

#include <cstdint>
#include <type_traits>

#include "compiler/sim/flag_rules.h"

namespace qb::sim_effects {

// Every effect is a template on the machine, inlined into both engines.
#define QB_EFFECT template <class M> [[gnu::always_inline]] inline

// --- arithmetic and logic

QB_EFFECT void Add(M&& m, uint32_t d, uint32_t b) {
  const uint32_t a = m.R(d);
  m.SetSreg(sim_flags::Add(m.Sreg(), a, b, 0), sim_flags::kArith);
  m.SetR(d, a + b);
}
QB_EFFECT void Adc(M&& m, uint32_t d, uint32_t b) {
  const uint32_t a = m.R(d), c = m.Sreg() & sfC;
  m.SetSreg(sim_flags::Add(m.Sreg(), a, b, c), sim_flags::kArith);
  m.SetR(d, a + b + c);
}
// SUB, SUBI.
QB_EFFECT void Sub(M&& m, uint32_t d, uint32_t b) {
  const uint32_t a = m.R(d);
  m.SetSreg(sim_flags::Sub(m.Sreg(), a, b, 0, false), sim_flags::kArith);
  m.SetR(d, a - b);
}
// SBC, SBCI.
QB_EFFECT void Sbc(M&& m, uint32_t d, uint32_t b) {
  const uint32_t a = m.R(d), c = m.Sreg() & sfC;
  m.SetSreg(sim_flags::Sub(m.Sreg(), a, b, c, true), sim_flags::kArith);
  m.SetR(d, a - b - c);
}
// CP, CPI.
QB_EFFECT void Cp(M&& m, uint32_t d, uint32_t b) {
  m.SetSreg(sim_flags::Sub(m.Sreg(), m.R(d), b, 0, false), sim_flags::kArith);
}
QB_EFFECT void Cpc(M&& m, uint32_t d, uint32_t b) {
  m.SetSreg(sim_flags::Sub(m.Sreg(), m.R(d), b, m.Sreg() & sfC, true), sim_flags::kArith);
}
// ADIW, SBIW on the register pair p, p + 1.
QB_EFFECT void Adiw(M&& m, uint32_t p, uint32_t k) {
  const uint32_t a = m.R(p) | m.R(p + 1) << 8, r = a + k;
  m.SetSreg(sim_flags::Adiw(m.Sreg(), a, k), sim_flags::kArithNoH);
  m.SetR(p, r);
  m.SetR(p + 1, r >> 8);
}
QB_EFFECT void Sbiw(M&& m, uint32_t p, uint32_t k) {
  const uint32_t a = m.R(p) | m.R(p + 1) << 8, r = a - k;
  m.SetSreg(sim_flags::Sbiw(m.Sreg(), a, k), sim_flags::kArithNoH);
  m.SetR(p, r);
  m.SetR(p + 1, r >> 8);
}
// A logical operation's result r into register d: AND, ANDI, OR, ORI, EOR, CLR.
QB_EFFECT void Logic(M&& m, uint32_t d, uint32_t r) {
  m.SetSreg(sim_flags::Logic(m.Sreg(), r, false), sim_flags::kLogic);
  m.SetR(d, r);
}
QB_EFFECT void And(M&& m, uint32_t d, uint32_t b) { Logic(m, d, m.R(d) & b); }
QB_EFFECT void Or(M&& m, uint32_t d, uint32_t b) { Logic(m, d, m.R(d) | b); }
QB_EFFECT void Eor(M&& m, uint32_t d, uint32_t b) { Logic(m, d, m.R(d) ^ b); }
QB_EFFECT void Clr(M&& m, uint32_t d) { Logic(m, d, 0); }
QB_EFFECT void Tst(M&& m, uint32_t d) {
  m.SetSreg(sim_flags::Logic(m.Sreg(), m.R(d), false), sim_flags::kLogic);
}
QB_EFFECT void Com(M&& m, uint32_t d) {
  const uint32_t r = 0xFFu - m.R(d);
  m.SetSreg(sim_flags::Com(m.Sreg(), r), sim_flags::kArithNoH);
  m.SetR(d, r);
}
QB_EFFECT void Neg(M&& m, uint32_t d) {
  const uint32_t a = m.R(d);
  m.SetSreg(sim_flags::Neg(m.Sreg(), a), sim_flags::kArith);
  m.SetR(d, 0u - a);
}
QB_EFFECT void Inc(M&& m, uint32_t d) {
  const uint32_t a = m.R(d);
  m.SetSreg(sim_flags::Inc(m.Sreg(), a), sim_flags::kLogic);
  m.SetR(d, a + 1);
}
QB_EFFECT void Dec(M&& m, uint32_t d) {
  const uint32_t a = m.R(d);
  m.SetSreg(sim_flags::Dec(m.Sreg(), a), sim_flags::kLogic);
  m.SetR(d, a - 1);
}

// --- shifts and rotations

QB_EFFECT void Lsl(M&& m, uint32_t d) {
  const uint32_t a = m.R(d);
  m.SetSreg(sim_flags::Lsl(m.Sreg(), a), sim_flags::kArith);
  m.SetR(d, a << 1);
}
QB_EFFECT void Rol(M&& m, uint32_t d) {
  const uint32_t a = m.R(d), c = m.Sreg() & sfC;
  m.SetSreg(sim_flags::Rol(m.Sreg(), a, c), sim_flags::kArith);
  m.SetR(d, (a << 1) | c);
}
QB_EFFECT void Lsr(M&& m, uint32_t d) {
  const uint32_t a = m.R(d);
  m.SetSreg(sim_flags::Lsr(m.Sreg(), a), sim_flags::kArithNoH);
  m.SetR(d, a >> 1);
}
QB_EFFECT void Asr(M&& m, uint32_t d) {
  const uint32_t a = m.R(d);
  m.SetSreg(sim_flags::Asr(m.Sreg(), a), sim_flags::kArithNoH);
  m.SetR(d, (a >> 1) | (a & 0x80));
}
QB_EFFECT void Ror(M&& m, uint32_t d) {
  const uint32_t a = m.R(d), c = m.Sreg() & sfC;
  m.SetSreg(sim_flags::Ror(m.Sreg(), a, c), sim_flags::kArithNoH);
  m.SetR(d, (a >> 1) | (c << 7));
}
QB_EFFECT void Swap(M&& m, uint32_t d) {
  const uint32_t a = m.R(d);
  m.SetR(d, (a << 4) | (a >> 4));
}

// --- multiplications: the product into R1:R0

// MUL, MULS, MULSU: the product p (signed ones as their two's complement).
QB_EFFECT void Product(M&& m, uint32_t p) {
  m.SetSreg(sim_flags::Mul(m.Sreg(), p), sim_flags::kProduct);
  m.SetR(0, p);
  m.SetR(1, p >> 8);
}
// FMUL, FMULS, FMULSU: the product p shifted left by one.
QB_EFFECT void FractionalProduct(M&& m, uint32_t p) {
  m.SetSreg(sim_flags::Fmul(m.Sreg(), p), sim_flags::kProduct);
  m.SetR(0, p * 2);
  m.SetR(1, (p * 2) >> 8);
}
// The products of two registers: both unsigned, both signed, signed by unsigned.
QB_EFFECT uint32_t Unsigned(M&& m, uint32_t d, uint32_t r) { return static_cast<uint32_t>(m.R(d)) * m.R(r); }
QB_EFFECT uint32_t Signed(M&& m, uint32_t d, uint32_t r) {
  return static_cast<uint32_t>(static_cast<int8_t>(m.R(d)) * static_cast<int8_t>(m.R(r)));
}
QB_EFFECT uint32_t SignedUnsigned(M&& m, uint32_t d, uint32_t r) {
  return static_cast<uint32_t>(static_cast<int8_t>(m.R(d)) * static_cast<int32_t>(m.R(r)));
}

// --- moves and bits

QB_EFFECT void Mov(M&& m, uint32_t d, uint32_t r) { m.SetR(d, m.R(r)); }
// MOVW: d and r the even registers of the pairs.
QB_EFFECT void Movw(M&& m, uint32_t d, uint32_t r) {
  m.SetR(d, m.R(r));
  m.SetR(d + 1, m.R(r + 1));
}
// LDI, SER.
QB_EFFECT void Ldi(M&& m, uint32_t d, uint32_t k) { m.SetR(d, k); }
// BLD, BST: bit b of register d from or into T.
QB_EFFECT void Bld(M&& m, uint32_t d, uint32_t b) {
  const uint32_t t = (m.Sreg() >> 6) & 1;
  m.SetR(d, (m.R(d) & ~(1u << b)) | (t << b));
}
QB_EFFECT void Bst(M&& m, uint32_t d, uint32_t b) {
  m.SetSreg(static_cast<uint8_t>((m.Sreg() & ~sfT) | (((m.R(d) >> b) & 1) << 6)), sfT);
}
// BCLR, BSET and their aliases: bit the SREG bit's mask.
QB_EFFECT void Bclr(M&& m, uint8_t bit) { m.SetSreg(static_cast<uint8_t>(m.Sreg() & ~bit), bit); }
QB_EFFECT void Bset(M&& m, uint8_t bit) { m.SetSreg(static_cast<uint8_t>(m.Sreg() | bit), bit); }

// --- the counted delay loops
// DEC R16 / BRNE .-2 (inner) and, around it, DEC R17 / BRNE back to the inner
// loop (outer), at the loop's BRNE. Only from a state the loops themselves
// leave at that branch (Z clear, the counter just decremented to a non-zero
// value, and for the outer loop R16 emptied by the inner one) does running
// them to their end in one go give what running them gives: then the
// registers and flags are left as at the end and the cycles it took are
// returned; from any other state nothing changes and the result is 0.

QB_EFFECT int64_t FinishOuterDelay(M&& m) {
  if ((m.Sreg() & sfZ) != 0 || m.R(17) == 0 || m.R(16) != 0) return 0;
  const int64_t cycles = 770 * static_cast<int64_t>(m.R(17)) + 1;
  m.SetR(17, 0);
  m.SetR(16, 0);
  m.SetSreg(sim_flags::Logic(m.Sreg(), 0, false), sim_flags::kLogic);
  return cycles;
}
QB_EFFECT int64_t FinishInnerDelay(M&& m) {
  if ((m.Sreg() & sfZ) != 0 || m.R(16) == 0) return 0;
  const int64_t cycles = 3 * static_cast<int64_t>(m.R(16)) + 1;
  m.SetR(16, 0);
  m.SetSreg(sim_flags::Logic(m.Sreg(), 0, false), sim_flags::kLogic);
  return cycles;
}

// --- data memory

// The addressing modes of LD and ST through X, Y and Z.
enum TPointerMode : int { pmPlain, pmPostIncrement, pmPreDecrement, pmDisplacement };

// The data address of LD or ST through the pointer whose low register is reg
// (ramp: its RAMP register's data address; q: the displacement), after the
// pointer's pre-decrement.
template <int Mode, class M>
[[gnu::always_inline]] inline uint32_t PointerAddress(M&& m, uint32_t reg, uint32_t ramp, uint32_t q) {
  uint32_t p = m.Pointer(reg, ramp);
  if constexpr (Mode == pmPreDecrement) {
    p = m.DataAddress(p - 1);
    m.SetPointer(reg, ramp, p);
  }
  if constexpr (Mode == pmDisplacement) p = m.DataAddress(p + q);
  return p;
}
// LD, LDD: register d from the byte at the pointer.
template <int Mode, class M>
[[gnu::always_inline]] inline void Ld(M&& m, uint32_t d, uint32_t reg, uint32_t ramp, uint32_t q) {
  const uint32_t p = PointerAddress<Mode>(m, reg, ramp, q);
  m.SetR(d, m.Rd(p));
  if constexpr (Mode == pmPostIncrement) m.SetPointer(reg, ramp, p + 1);
}
// ST, STD: register d (read after a pre-decrement) to the byte at the pointer.
template <int Mode, class M>
[[gnu::always_inline]] inline void St(M&& m, uint32_t d, uint32_t reg, uint32_t ramp, uint32_t q) {
  const uint32_t p = PointerAddress<Mode>(m, reg, ramp, q);
  m.Wr(p, m.R(d));
  if constexpr (Mode == pmPostIncrement) m.SetPointer(reg, ramp, p + 1);
}
// LDS, STS: the data address k (rampD: RAMPD's data address).
QB_EFFECT void Lds(M&& m, uint32_t d, uint32_t k, uint32_t rampD) { m.SetR(d, m.Rd(m.FarAddress(k, rampD))); }
QB_EFFECT void Sts(M&& m, uint32_t d, uint32_t k, uint32_t rampD) { m.Wr(m.FarAddress(k, rampD), m.R(d)); }
// IN, OUT, CBI, SBI: a the I/O register's data address, b a bit number.
QB_EFFECT void In(M&& m, uint32_t d, uint32_t a) { m.SetR(d, m.Rd(a)); }
QB_EFFECT void Out(M&& m, uint32_t a, uint32_t d) { m.Wr(a, m.R(d)); }
QB_EFFECT void Cbi(M&& m, uint32_t a, uint32_t b) { m.Wr(a, m.Rd(a) & ~(1u << b)); }
QB_EFFECT void Sbi(M&& m, uint32_t a, uint32_t b) { m.Wr(a, m.Rd(a) | (1u << b)); }
// PUSH, POP: the stack pointer is 16 bits wide, every stack address wraps.
QB_EFFECT void Push(M&& m, uint32_t d) {
  const uint32_t s = m.SP();
  m.Wr(s, m.R(d));
  m.SetSP(s - 1);
}
QB_EFFECT void Pop(M&& m, uint32_t d) {
  const uint32_t s = (m.SP() + 1) & 0xFFFF;
  m.SetSP(s);
  m.SetR(d, m.Rd(s));
}
// The return address ret of a call onto the stack, low byte first, the stack
// pointer following each byte; three bytes where the program counter is
// wider than 16 bits (wide). The stack pointer's steps between the bytes
// show only in the previous values of a machine that keeps them
// (M::kKeepsPrevious); the final state is the same without them.
QB_EFFECT void PushReturn(M&& m, uint32_t ret, bool wide) {
  constexpr bool steps = std::remove_reference_t<M>::kKeepsPrevious;
  const uint32_t s = m.SP();
  m.Wr(s, ret);
  if constexpr (steps) m.SetSP(s - 1);
  m.Wr((s - 1) & 0xFFFF, ret >> 8);
  if (wide) {
    if constexpr (steps) m.SetSP(s - 2);
    m.Wr((s - 2) & 0xFFFF, ret >> 16);
    m.SetSP(s - 3);
  } else {
    m.SetSP(s - 2);
  }
}
// The return address of RET and RETI off the stack.
QB_EFFECT uint32_t PopReturn(M&& m, bool wide) {
  uint32_t s = m.SP(), ret = 0;
  if (wide) {
    s = (s + 1) & 0xFFFF;
    m.SetSP(s);
    ret = static_cast<uint32_t>(m.Rd(s)) << 16;
  }
  s = (s + 1) & 0xFFFF;
  m.SetSP(s);
  ret |= static_cast<uint32_t>(m.Rd(s)) << 8;
  s = (s + 1) & 0xFFFF;
  m.SetSP(s);
  return ret | m.Rd(s);
}

// --- program memory
// LPM and ELPM into register d (R0 for the forms without operands), with Z
// incremented after the read (Increment; ELPM carries into RAMPZ, whose data
// address is rampZ).
template <bool Extended, bool Increment, class M>
[[gnu::always_inline]] inline void Lpm(M&& m, uint32_t d, uint32_t rampZ) {
  uint32_t z = m.R(30) | m.R(31) << 8;
  if constexpr (Extended) z |= static_cast<uint32_t>(m.Rd(rampZ)) << 16;
  m.SetR(d, static_cast<uint32_t>(m.ProgramByte(z)));
  if constexpr (Increment) {
    const uint32_t n = z + 1;
    if constexpr (Extended) m.Wr(rampZ, n >> 16);
    m.SetR(31, n >> 8);
    m.SetR(30, n);
  }
}

#undef QB_EFFECT

}  // namespace qb::sim_effects
