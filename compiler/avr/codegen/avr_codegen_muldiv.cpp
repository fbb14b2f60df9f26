// Multiply, divide and modulo. Apart from the byte product on devices with a
// hardware multiplier, all of them are run-time routines called by name:
// operand 1 goes into R16 and up, operand 2 into R20 and up, and the result
// comes back in R16 and up (for division and modulo after a fixed move out of
// the registers where the routine leaves it).
#include <algorithm>
#include <string_view>
#include <utility>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/frontend/runtime_routines.h"

namespace qb {

namespace {

// With up to four bytes per operand, the arguments fill R16 to R19 and R20 to R23 without
// overlapping.
constexpr int32_t kArg1 = 16;
constexpr int32_t kArg2 = 20;

// Ranges are half-open, so neighbours such as [16, 20) and [20, 24) do not intersect.
bool Intersects(int32_t a, int32_t aEnd, int32_t b, int32_t bEnd) { return a < bEnd && b < aEnd; }

}  // namespace

// Registers [first, end) that loading s as an n-byte value into target
// writes: everything, except the bytes that already are in place.
void TAVRCodeGen::RuntimeLoadWrites(TSymbol* s, int32_t target, int32_t n, int32_t& first, int32_t& end) const {
  first = target;
  end = target + n;
  // Bytes in place are not rewritten, only the extension bytes above them: a one-byte value in R16
  // loaded as two bytes writes just R17.
  if (RegisterOf(s) == target) first = target + std::min(OperandSize(s), n);
}

void TAVRCodeGen::RuntimeArgs(int32_t n, TSymbol* op1, TSymbol* op2) {
  if (op1 == nullptr || op2 == nullptr) return NoInstruction("run-time call without operands");
  // Which load would destroy the other operand before it is read?
  auto reads = [&](TSymbol* s, int32_t& first, int32_t& end) {
    // An operand outside the registers gives a negative first and an empty range, and the >= 0
    // tests below then rule out a conflict.
    first = RegisterOf(s);
    end = first < 0 ? first : first + std::min(OperandSize(s), n);
  };
  int32_t w1a, w1b, w2a, w2b, r1a, r1b, r2a, r2b;
  RuntimeLoadWrites(op1, kArg1, n, w1a, w1b);
  RuntimeLoadWrites(op2, kArg2, n, w2a, w2b);
  reads(op1, r1a, r1b);
  reads(op2, r2a, r2b);
  const bool firstHitsSecond = r2a >= 0 && Intersects(w1a, w1b, r2a, r2b);
  const bool secondHitsFirst = r1a >= 0 && Intersects(w2a, w2b, r1a, r1b);

  if (firstHitsSecond && secondHitsFirst) {
    // Crossed: operand 2 waits on the stack while operand 1 is loaded.
    const int32_t bytes = std::min(OperandSize(op2), n);
    // Pushed from the top byte down so that the pops run upward from R20. With op1 in R20:R21, op2
    // in R16:R17 and n = 2: PUSH R17, PUSH R16, copy R20:R21 to R16:R17, POP R20, POP R21.
    for (int k = bytes - 1; k >= 0; --k) Emit1(iPUSH, LocationOperand(op2, k));
    LoadR16(op1, n);
    for (int k = 0; k < bytes; ++k) Emit1(iPOP, RegOperand(kArg2 + k));
    // A narrower operand 2 is widened only after its own bytes are back, under its own signedness,
    // because the popped registers carry no type.
    if (bytes < n) ExtendTo(RegisterSymbol(kArg2, n), RegisterSymbol(kArg2, bytes, TypeForSize(bytes, IsSigned(op2))), bytes);
    return;
  }
  bool op1First;
  if (firstHitsSecond) {
    // Operand 1's load would overwrite operand 2, so operand 2 leaves first: with n = 2 and op2 in
    // R17, loading R16:R17 would destroy it.
    op1First = false;
  } else if (secondHitsFirst) {
    op1First = true;
  } else {
    const int32_t r = RegisterOf(op1);
    op1First = r >= 16 && r <= 23;
  }
  if (op1First) {
    LoadR16(op1, n);
    LoadR20(op2, n);
  } else {
    LoadR20(op2, n);
    LoadR16(op1, n);
  }
}

void TAVRCodeGen::LoadRuntimeArgs(int32_t n, TinstMIR& i) { RuntimeArgs(n, i.Src1, i.Src2); }

// For commutative operations only, since the operands may trade places. The exchange keeps a value
// already in its argument register there and avoids the stack path. With n = 4, op1 in R22 to R25
// and op2 in R18 to R21 are crossed; exchanged, loading R16 to R19 first harms nothing.
void TAVRCodeGen::LoadRuntimeArgsSwappable(int32_t n, TinstMIR& i) {
  TSymbol* op1 = i.Src1;
  TSymbol* op2 = i.Src2;
  const int32_t a = RegisterOf(op1);
  const int32_t b = RegisterOf(op2);
  bool exchange = false;
  if (a < 0 && b == kArg1) exchange = true;
  if (b < 0 && a == kArg2) exchange = true;
  if (a >= 0 && b >= 0 && (a == kArg2 || b == kArg1 || (a >= 16 && b >= 16 && b < a))) exchange = true;
  if (exchange) std::swap(op1, op2);
  RuntimeArgs(n, op1, op2);
}

void TAVRCodeGen::CallForResult(TinstMIR& i, std::string_view routine) {
  CallRuntime(std::string(routine));
  ResultToDest(i);
}

void TAVRCodeGen::ResultToDest(TinstMIR& i) {
  TSymbol* d = i.Dest;
  // Without a destination, or with one that starts at R16, the result stays where the routine left
  // it.
  if (d == nullptr || RegisterOf(d) == kArg1) return;
  GenAssign(d, RegisterSymbol(kArg1, std::min(OperandSize(d), 4), d->TypeCode));
}

// --- multiply ------------------------------------------------------------------

void TAVRCodeGen::MulByte(TinstMIR& i) {
  TSymbol* d = i.Dest;
  if (d == nullptr || i.Src1 == nullptr || i.Src2 == nullptr) return NoInstruction("multiply without operands");
  if (HasMultiplier()) {
    // MUL takes any two registers: operands elsewhere go to R0 and R27.
    TAvrOperand b = InRegister(i.Src2) ? LocationOperand(i.Src2, 0) : (LoadByteTo(0, i.Src2, 0), RegOperand(0));
    TAvrOperand a = InRegister(i.Src1) ? LocationOperand(i.Src1, 0)
                                       : (LoadByteTo(kRegScratch, i.Src1, 0), RegOperand(kRegScratch));
    // MUL writes its product to R1:R0 without naming them as operands, so their use is recorded by
    // hand.
    MarkUsed(0);
    MarkUsed(1);
    Emit2(iMUL, a, b);
    // A one-byte destination takes only R0: 200 * 3 = 600 (0x0258) leaves 0x58.
    GenAssign(d, RegisterSymbol(0, std::min(OperandSize(d), 2)));
    return;
  }
  if (OperandSize(d) == 1) {
    LoadRuntimeArgsSwappable(1, i);
    CallForResult(i, rtl::kMul8x8U);
  } else {
    LoadRuntimeArgsSwappable(2, i);
    CallForResult(i, rtl::kMul16x16);
  }
}

// Signed and unsigned words share this routine because the low 16 bits of the product are the
// same: 0xFFFF * 2 gives 0xFFFE, which is also -1 * 2.
void TAVRCodeGen::MulWord(TinstMIR& i) {
  LoadRuntimeArgsSwappable(2, i);
  CallForResult(i, HasMultiplier() ? rtl::kHwMul16x16 : rtl::kMul16x16);
}
void TAVRCodeGen::MulShort(TinstMIR& i) { MulWord(i); }
void TAVRCodeGen::MulInteger(TinstMIR& i) { MulWord(i); }

void TAVRCodeGen::MulLongWord(TinstMIR& i) {
  LoadRuntimeArgsSwappable(4, i);
  CallForResult(i, HasMultiplier() ? rtl::kHwMul32x32 : rtl::kMul32x32);
}
void TAVRCodeGen::MulLongInt(TinstMIR& i) { MulLongWord(i); }

void TAVRCodeGen::MulFloat(TinstMIR& i) {
  LoadRuntimeArgsSwappable(4, i);
  CallForResult(i, rtl::kFloatMul);
}
void TAVRCodeGen::MulDouble(TinstMIR& i) { MulFloat(i); }

// --- divide and modulo -------------------------------------------------------

void TAVRCodeGen::DivideCall(TinstMIR& i, int32_t n, std::string_view routine, int32_t from, int32_t size) {
  if (i.Src1 == nullptr || i.Src2 == nullptr) return NoInstruction("divide without operands");
  LoadRuntimeArgs(n, i);
  CallRuntime(std::string(routine));
  if (from != kArg1) CopyRegisters(kArg1, from, size);
  ResultToDest(i);
}

void TAVRCodeGen::DivByte(TinstMIR& i) { DivideCall(i, 1, rtl::kDiv8x8U, kArg1, 1); }
// The same routine yields both results: quotient in R16, remainder in R25.
void TAVRCodeGen::ModByte(TinstMIR& i) { DivideCall(i, 1, rtl::kDiv8x8U, 25, 1); }
void TAVRCodeGen::DivWord(TinstMIR& i) { DivideCall(i, 2, rtl::kDiv16x16U, 24, 2); }
void TAVRCodeGen::ModWord(TinstMIR& i) { DivideCall(i, 2, rtl::kDiv16x16U, 26, 2); }
void TAVRCodeGen::DivLongWord(TinstMIR& i) { DivideCall(i, 4, rtl::kDiv32x32U, 22, 4); }

// The remainder comes back in two separate pairs, low word in R27:R26 and high word in R31:R30,
// which the single block copy of DivideCall cannot gather. Both copies precede ResultToDest, which
// may itself need R27 or Z.
void TAVRCodeGen::ModLongWord(TinstMIR& i) {
  if (i.Src1 == nullptr || i.Src2 == nullptr) return NoInstruction("modulo without operands");
  LoadRuntimeArgs(4, i);
  CallRuntime(std::string(rtl::kDiv32x32U));
  CopyRegisters(kArg1, 26, 2);
  CopyRegisters(18, 30, 2);
  ResultToDest(i);
}

// Operands are widened to 16 bits and only the low byte of the quotient is kept: -100 / 5 gives
// 0xFFEC, stored as 0xEC.
void TAVRCodeGen::DivShort(TinstMIR& i) { DivideCall(i, 2, rtl::kDiv16x16S, 22, 1); }
void TAVRCodeGen::ModShort(TinstMIR& i) { DivideCall(i, 2, rtl::kDiv16x16S, 24, 1); }
void TAVRCodeGen::DivInteger(TinstMIR& i) { DivideCall(i, 2, rtl::kDiv16x16S, 22, 2); }
void TAVRCodeGen::ModInteger(TinstMIR& i) { DivideCall(i, 2, rtl::kDiv16x16S, 24, 2); }
// Source R18 to R21 overlaps target R16 to R19, which works because MoveBytes copies upward when
// the destination lies below the source.
void TAVRCodeGen::DivLongInt(TinstMIR& i) { DivideCall(i, 4, rtl::kDiv32x32S, 18, 4); }
void TAVRCodeGen::ModLongInt(TinstMIR& i) { DivideCall(i, 4, rtl::kDiv32x32S, 22, 4); }
void TAVRCodeGen::DivFloat(TinstMIR& i) { DivideCall(i, 4, rtl::kFloatDiv, kArg1, 4); }
void TAVRCodeGen::DivDouble(TinstMIR& i) { DivFloat(i); }

}  // namespace qb
