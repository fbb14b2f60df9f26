// Shifts: D := S shl c and D := S shr c. Counts of 8, 16 and 24 move whole
// bytes, small constant counts are unrolled into single-bit steps, every
// other count runs a loop counted in R27.
#include <algorithm>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

void TAVRCodeGen::ShlByte(TinstMIR& i) { ShiftValue(i, 1, true, false, 4); }
void TAVRCodeGen::ShlWord(TinstMIR& i) { ShiftValue(i, 2, true, false, 4); }
void TAVRCodeGen::ShlLongWord(TinstMIR& i) { ShiftValue(i, 4, true, false, 2); }
void TAVRCodeGen::ShrByte(TinstMIR& i) { ShiftValue(i, 1, false, false, 4); }
void TAVRCodeGen::ShrWord(TinstMIR& i) { ShiftValue(i, 2, false, false, 4); }
void TAVRCodeGen::ShrLongWord(TinstMIR& i) { ShiftValue(i, 4, false, false, 2); }
void TAVRCodeGen::ShrShort(TinstMIR& i) { ShiftValue(i, 1, false, true, 2); }
void TAVRCodeGen::ShrInteger(TinstMIR& i) { ShiftValue(i, 2, false, true, 2); }
void TAVRCodeGen::ShrLongInt(TinstMIR& i) { ShiftValue(i, 4, false, true, 2); }

void TAVRCodeGen::ShiftStep(TSymbol* d, int32_t bytes, bool left, bool arithmetic) {
  if (left) {
    Emit1(iLSL, LocationOperand(d, 0));
    for (int k = 1; k < bytes; ++k) Emit1(iROL, LocationOperand(d, k));
    return;
  }
  Emit1(arithmetic ? iASR : iLSR, LocationOperand(d, bytes - 1));
  for (int k = bytes - 2; k >= 0; --k) Emit1(iROR, LocationOperand(d, k));
}

void TAVRCodeGen::ShiftValue(TinstMIR& i, int32_t width, bool left, bool arithmetic, int32_t unrolled) {
  TSymbol* d = i.Dest;
  TSymbol* s = i.Src1;
  TSymbol* c = i.Src2;
  if (d == nullptr || s == nullptr || c == nullptr) return NoInstruction("shift without operands");
  if (!InRegister(d)) return NoInstruction("shift into memory");
  const int32_t sizeD = OperandSize(d);
  // The bytes one step moves: a byte shifted left into a longer
  // destination carries into its second byte.
  const int32_t bytes = std::min(sizeD, left && width == 1 ? 2 : width);

  const bool constant = IsConstantOperand(c) && IsKnownConstant(c);
  int64_t count = constant ? SymbolIntValue(c) : 0;
  if (constant && (count < 0 || count > 255)) count = 255;  // every bit shifted out
  if (constant && width > 1 && count % 8 == 0 && count > 0 && count / 8 < width) {
    WholeByteShift(d, s, static_cast<int32_t>(count / 8), left, arithmetic);
    return;
  }
  if (constant && count <= unrolled) {
    GenAssign(d, s);
    for (int64_t n = 0; n < count; ++n) ShiftStep(d, bytes, left, arithmetic);
    return;
  }

  MarkUsed(kRegScratch);
  if (!constant && InRegister(c) && RegistersOverlap(c, 1, d, sizeD)) {
    // The count lives in the destination: keep it in R0 across D := S.
    MarkUsed(0);
    Emit2(iMOV, RegOperand(0), LocationOperand(c, 0));
    GenAssign(d, s);
    Emit2(iMOV, RegOperand(kRegScratch), RegOperand(0));
  } else {
    GenAssign(d, s);
    if (constant) {
      Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(static_cast<int32_t>(count)));
    } else {
      LoadByteTo(kRegScratch, c, 0);
    }
  }
  const int32_t loop = NewLabel();
  const int32_t end = NewLabel();
  if (!constant) {
    Emit1(iTST, RegOperand(kRegScratch));
    Emit1(iBREQ, LabelOperand(end));
  }
  PlaceLabel(loop);
  ShiftStep(d, bytes, left, arithmetic);
  Emit1(iDEC, RegOperand(kRegScratch));
  Emit1(iBRNE, LabelOperand(loop));
  PlaceLabel(end);
}

void TAVRCodeGen::WholeByteShift(TSymbol* d, TSymbol* s, int32_t k, bool left, bool arithmetic) {
  const int32_t sizeD = OperandSize(d);
  if (!InRegister(s)) {
    // Bring the value into the destination and shift it there.
    GenAssign(d, s);
    s = RegisterPart(d, 0, std::min(OperandSize(s), sizeD), IsSigned(s));
  }
  const int32_t sizeS = OperandSize(s);
  if (left) {
    const bool extend = IsSigned(s) && sizeD > sizeS + k;
    if (extend) LoadExtensionByte(s);
    for (int j = sizeS - 1; j >= 0; --j) {
      if (j + k >= sizeD) continue;
      if (RegisterByte(d, j + k) != RegisterByte(s, j))
        Emit2(iMOV, LocationOperand(d, j + k), LocationOperand(s, j));
    }
    for (int j = 0; j < std::min(k, sizeD); ++j) Emit1(iCLR, LocationOperand(d, j));
    for (int j = sizeS + k; j < sizeD; ++j) {
      if (extend) {
        Emit2(iMOV, LocationOperand(d, j), RegOperand(kRegScratch));
      } else {
        Emit1(iCLR, LocationOperand(d, j));
      }
    }
    return;
  }
  const int32_t moved = std::min(sizeS - k, sizeD);
  if (moved <= 0) {
    // Nothing of S is left: the sign or zero.
    if (arithmetic && IsSigned(s)) {
      LoadExtensionByte(s);
      for (int j = 0; j < sizeD; ++j) Emit2(iMOV, LocationOperand(d, j), RegOperand(kRegScratch));
    } else {
      for (int j = 0; j < sizeD; ++j) Emit1(iCLR, LocationOperand(d, j));
    }
    return;
  }
  for (int j = 0; j < moved; ++j) {
    if (RegisterByte(d, j) != RegisterByte(s, j + k))
      Emit2(iMOV, LocationOperand(d, j), LocationOperand(s, j + k));
  }
  if (sizeD > moved) ExtendTo(d, RegisterPart(d, 0, moved, arithmetic), moved);
}

}  // namespace qb
