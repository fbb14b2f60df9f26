// Add, subtract, and, or, exclusive or, complement and logical not of the
// integer widths, and the byte helpers the operation families share: reading
// one byte of any operand into a register without touching the status flags,
// and extension bytes.
//
// Everything works byte by byte from the least significant byte along the
// carry chain. AVR has no add-immediate: an add of a known constant becomes a
// subtract of its negation. The word add and subtract live with the frames,
// which need their constant forms.
#include <algorithm>
#include <utility>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

// --- shared byte helpers ---------------------------------------------------------

int32_t TAVRCodeGen::OperandSize(const TSymbol* s) {
  if (s == nullptr) return 0;
  return s->Size > 0 ? s->Size : 1;
}

int32_t TAVRCodeGen::RegisterByte(const TSymbol* s, int k) const {
  const int32_t r = RegisterOf(s);
  return r < 0 ? -1 : r + k;
}

bool TAVRCodeGen::UpperByte(const TSymbol* s, int k) const {
  const int32_t r = RegisterByte(s, k);
  return r >= 16 && r <= 31;
}

bool TAVRCodeGen::RegistersOverlap(const TSymbol* a, int32_t sizeA, const TSymbol* b, int32_t sizeB) const {
  const int32_t ra = RegisterOf(a), rb = RegisterOf(b);
  if (ra < 0 || rb < 0) return false;
  return ra < rb + sizeB && rb < ra + sizeA;
}

void TAVRCodeGen::LoadByteTo(int32_t reg, TSymbol* s, int k) {
  if (reg < 16 || reg == kRegScratch) MarkUsed(reg);
  if (InRegister(s)) {
    const int32_t from = RegisterByte(s, k);
    if (from != reg) Emit2(iMOV, RegOperand(reg), RegOperand(from));
    return;
  }
  if (IsConstantOperand(s)) {
    if (reg >= 16) {
      Emit2(iLDI, RegOperand(reg), LocationOperand(s, k));
    } else {
      Emit2(iLDI, RegOperand(kRegScratch), LocationOperand(s, k));
      Emit2(iMOV, RegOperand(reg), RegOperand(kRegScratch));
    }
    return;
  }
  if (ThroughPointer(s)) {
    if (s->Referent != nullptr && s->Referent->Name == "??X") {
      NoInstruction("a byte read through X");
      return;
    }
    Emit2(iLDD_Z, RegOperand(reg), ImmOperand(k));
    return;
  }
  if (IsFrameVariable(s)) {
    const int32_t offset = FrameOffset(s) + k;
    if (offset <= 63) {
      Emit2(iLDD_Y, RegOperand(reg), LocationOperand(s, k));
      return;
    }
    // Beyond the reach of LDD: through Z := Y + offset. The byte may be read
    // inside a carry chain, so the status register waits on the stack while
    // Z is computed; the Z byte that is not the destination carries it.
    // The bytes of Z other than the destination keep their value (Z may
    // hold a pointer a later instruction reads).
    const int32_t holder = reg == kRegZ ? kRegZ + 1 : kRegZ;
    SaveZ(reg != kRegZ, reg != kRegZ + 1);
    Emit2(iIN, RegOperand(holder), LocationOperand(SymSREG, 0));
    Emit1(iPUSH, RegOperand(holder));
    AddWordConstant(SymZ, SymY, offset);
    Emit1(iLD_Z, RegOperand(reg));
    Emit1(iPOP, RegOperand(holder));
    Emit2(iOUT, LocationOperand(SymSREG, 0), RegOperand(holder));
    RestoreZ(reg != kRegZ, reg != kRegZ + 1);
    return;
  }
  if (InIoSpace(s)) {
    Emit2(iIN, RegOperand(reg), LocationOperand(s, k));
    return;
  }
  Emit2(iLDS, RegOperand(reg), LocationOperand(s, k));
}

TAvrOperand TAVRCodeGen::ByteInRegister(TSymbol* s, int k, int32_t scratch) {
  if (InRegister(s)) return LocationOperand(s, k);
  LoadByteTo(scratch, s, k);
  return RegOperand(scratch);
}

TAvrOperand TAVRCodeGen::ExtensionTo(int32_t reg, TSymbol* s) {
  MarkUsed(kRegScratch);
  if (InRegister(s) || IsConstantOperand(s)) {
    LoadExtensionByte(s);
  } else if (!IsSigned(s)) {
    Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(0));
  } else {
    // The sign of a byte in memory without touching the flags.
    LoadByteTo(kRegScratch, s, OperandSize(s) - 1);
    Emit2(iSBRC, RegOperand(kRegScratch), ImmOperand(7));
    Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(0xFF));
    Emit2(iSBRS, RegOperand(kRegScratch), ImmOperand(7));
    Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(0));
  }
  if (reg != kRegScratch) {
    MarkUsed(reg);
    Emit2(iMOV, RegOperand(reg), RegOperand(kRegScratch));
  }
  return RegOperand(reg);
}

void TAVRCodeGen::EmitWithConstant(uint8_t instruction, const TAvrOperand& dest, bool upper,
                                   const TAvrOperand& constant) {
  if (upper && instruction != iEOR) {
    EmitImm(instruction, dest, true, constant);
    return;
  }
  MarkUsed(kRegScratch);
  Emit2(iLDI, RegOperand(kRegScratch), constant);
  Emit2(instruction, dest, RegOperand(kRegScratch));
}

TSymbol* TAVRCodeGen::RegisterPart(const TSymbol* s, int first, int32_t size, bool isSigned) {
  const uint8_t type = isSigned ? SignedTypeForSize(size) : UnsignedTypeForSize(size);
  return RegisterSymbol(RegisterOf(s) + first, size, type);
}

uint8_t TAVRCodeGen::TypeForSize(int32_t size, bool isSigned) {
  return isSigned ? SignedTypeForSize(size) : UnsignedTypeForSize(size);
}

// --- add -------------------------------------------------------------------------

void TAVRCodeGen::AddByte(TinstMIR& i) { AddValues(i, 1); }
void TAVRCodeGen::AddLongWord(TinstMIR& i) { AddValues(i, 4); }

bool TAVRCodeGen::ShorterInPlace(const TSymbol* a, const TSymbol* d, int32_t count) const {
  return InRegister(a) && SameLocation(a, d) && OperandSize(a) < count;
}

// The first operand is copied into the destination before the second is
// read: a second operand lying anywhere in the destination would be
// overwritten first, so the operands change places when the first one
// lies outside it.
bool TAVRCodeGen::OnlySecondOverlaps(const TSymbol* d, const TSymbol* a, const TSymbol* b) const {
  if (!InRegister(b)) return false;
  const int32_t sizeD = OperandSize(d);
  return RegistersOverlap(d, sizeD, b, OperandSize(b)) &&
         !(InRegister(a) && RegistersOverlap(d, sizeD, a, OperandSize(a)));
}

// Both operands of an add or a logic operation lie in the destination's
// registers and neither stands in its place: the move of the first into
// the destination would overwrite the second before it is read (a call's
// result moved next to an operand reloaded beside it). The second, or the
// shorter one when the second is longer than two bytes, is read from a copy
// in R0 (R0:R1). A second of four bytes with a first as long keeps the
// bytes that lie in the destination on the stack, pushed from the highest
// down; the operation pops each into R0 where it reads it (POP leaves the
// carry alone). The answer has bit k set for each byte k so kept.
uint32_t TAVRCodeGen::KeepSecondApart(TSymbol* d, TSymbol*& a, TSymbol*& b, int32_t count) {
  const int32_t sizeD = OperandSize(d);
  if (!InRegister(a) || !InRegister(b)) return 0;
  const int32_t regD = RegisterOf(d);
  // a in place and shorter: its extension writes d's bytes from a's size
  // up before the operation reads b, and the operation writes byte k of d
  // before it reads b's bytes above k.
  const bool extended = ShorterInPlace(a, d, count);
  if (extended) {
    if (ChainsOverShorter(d, a, b, count)) return 0;
    const int32_t sizeA = OperandSize(a);
    auto overwritten = [&](int k) {
      const int32_t reg = RegisterByte(b, k);
      return reg >= regD && reg < regD + count && (reg - regD >= sizeA || reg - regD < k);
    };
    bool any = false;
    for (int k = 0; k < std::min(OperandSize(b), count); ++k) any = any || overwritten(k);
    if (!any) return 0;
    MarkUsed(0);
    if (OperandSize(b) > 2) {
      uint32_t stacked = 0;
      for (int k = std::min(OperandSize(b), count) - 1; k >= 0; --k) {
        if (!overwritten(k)) continue;
        Emit1(iPUSH, RegOperand(RegisterByte(b, k)));
        stacked |= 1u << k;
      }
      return stacked;
    }
  } else {
    if (SameLocation(a, d)) return 0;
    if (!RegistersOverlap(a, OperandSize(a), d, sizeD) || !RegistersOverlap(b, OperandSize(b), d, sizeD)) return 0;
    if (OperandSize(b) > 2 && OperandSize(a) <= 2) std::swap(a, b);
  }
  const int32_t size = OperandSize(b);
  MarkUsed(0);
  if (size > 2) {
    uint32_t stacked = 0;
    for (int k = std::min(size, count) - 1; k >= 0; --k) {
      const int32_t reg = RegisterByte(b, k);
      if (reg < regD || reg >= regD + sizeD) continue;
      Emit1(iPUSH, RegOperand(reg));
      stacked |= 1u << k;
    }
    return stacked;
  }
  if (size > 1) MarkUsed(1);
  TSymbol* copy = RegisterSymbol(0, size, TypeForSize(size, IsSigned(b)));
  GenAssign(copy, b);
  b = copy;
  return 0;
}

bool TAVRCodeGen::OverlapsFrom(const TSymbol* b, const TSymbol* d, int32_t first, int32_t count) const {
  const int32_t rb = RegisterOf(b), rd = RegisterOf(d);
  if (!InRegister(b) || rb < 0 || rd < 0 || first >= count) return false;
  return rb < rd + count && rd + first < rb + OperandSize(b);
}

bool TAVRCodeGen::ChainsOverShorter(const TSymbol* d, const TSymbol* a, const TSymbol* b, int32_t count) const {
  return ShorterInPlace(a, d, count) && OverlapsFrom(b, d, OperandSize(a), count) && RegisterOf(b) > RegisterOf(d);
}

// The bytes go from the lowest up: b's registers lie above a's, so every
// byte of b is read before the register that holds it is written. a's upper
// bytes are its extension, kept in R27; b's, when b is shorter too, in R0.
// MOV leaves the carry for the next byte.
void TAVRCodeGen::ChainOverShorterInPlace(TSymbol* d, TSymbol* a, TSymbol* b, int32_t count, uint8_t first,
                                          uint8_t next) {
  const int32_t sizeA = OperandSize(a);
  const int32_t sizeB = OperandSize(b);
  if (sizeB < count) ExtensionTo(0, b);
  ExtensionTo(kRegScratch, a);
  for (int k = 0; k < count; ++k) {
    const TAvrOperand x = k < sizeB ? LocationOperand(b, k) : RegOperand(0);
    if (k >= sizeA) Emit2(iMOV, LocationOperand(d, k), RegOperand(kRegScratch));
    Emit2(k == 0 ? first : next, LocationOperand(d, k), x);
  }
}

void TAVRCodeGen::AddValues(TinstMIR& i, int32_t width) {
  TSymbol* d = i.Dest;
  TSymbol* a = i.Src1;
  TSymbol* b = i.Src2;
  if (d == nullptr || a == nullptr || b == nullptr) return NoInstruction("add without operands");
  if ((IsConstantOperand(a) && !IsConstantOperand(b)) || (SameLocation(b, d) && !SameLocation(a, d)))
    std::swap(a, b);
  const int32_t sizeD = OperandSize(d);
  if (width > 1 && !SameLocation(a, d)) {
    const bool covers = RegistersOverlap(d, 1, b, OperandSize(b)) || OnlySecondOverlaps(d, a, b);
    const bool shorter = OperandSize(a) < OperandSize(b) && !IsConstantOperand(b) &&
                         !RegistersOverlap(a, OperandSize(a), d, sizeD);
    if (covers || shorter) std::swap(a, b);
  }
  if (IsConstantOperand(b)) {
    if (!IsKnownConstant(b)) return NoInstruction("add of an external constant");
    TSymbol* negated = ConstantSymbol(-SymbolIntValue(b));
    RunOwn(width == 1 ? &TAVRCodeGen::SubByte : &TAVRCodeGen::SubLongWord, opSub, d, a, negated, i.Width);
    return;
  }
  if (!InRegister(d)) return NoInstruction("add into memory");
  // A byte add into a longer destination adds the extended operands.
  const int32_t count = width == 1 ? sizeD : std::min(sizeD, width);
  const uint32_t stacked = KeepSecondApart(d, a, b, count);
  if (ShorterInPlace(a, d, count)) {
    // a's upper bytes are its extension, written in place unless b sits there.
    if (ChainsOverShorter(d, a, b, count)) return ChainOverShorterInPlace(d, a, b, count, iADD, iADC);
    GenAssign(RegisterPart(d, 0, count, IsSigned(a)), a);
  } else if (!SameLocation(a, d)) {
    if (count == 1) {
      AssignTruncated(d, a, 1);
    } else {
      GenAssign(d, a);
    }
  }
  const int32_t sizeB = OperandSize(b);
  const bool needsExtension = sizeB < count;
  if (needsExtension) ExtensionTo(kRegScratch, b);
  const int32_t scratch = needsExtension ? 0 : kRegScratch;
  for (int k = 0; k < count; ++k) {
    if (stacked & (1u << k)) Emit1(iPOP, RegOperand(0));
    const TAvrOperand x = stacked & (1u << k) ? RegOperand(0)
                          : k < sizeB          ? ByteInRegister(b, k, scratch)
                                               : RegOperand(kRegScratch);
    Emit2(k == 0 ? iADD : iADC, LocationOperand(d, k), x);
  }
}

// --- subtract --------------------------------------------------------------------

void TAVRCodeGen::SubByte(TinstMIR& i) { SubValues(i, 1); }
void TAVRCodeGen::SubLongWord(TinstMIR& i) { SubValues(i, 4); }

void TAVRCodeGen::SubValues(TinstMIR& i, int32_t width) {
  TSymbol* d = i.Dest;
  TSymbol* a = i.Src1;
  TSymbol* b = i.Src2;
  if (d == nullptr || a == nullptr || b == nullptr) return NoInstruction("subtract without operands");
  if (!InRegister(d)) return NoInstruction("subtract into memory");
  const int32_t sizeD = OperandSize(d);
  const int32_t count = width == 4 ? std::min(sizeD, 4) : sizeD;
  const bool known = IsConstantOperand(b) && IsKnownConstant(b);
  const int32_t regD = RegisterOf(d);

  // SBIW for a small constant on the pairs that have it.
  if (width <= 2 && known && sizeD == 2 && (regD == 24 || regD == 26 || regD == 28 || regD == 30)) {
    const int64_t k = SymbolIntValue(b);
    if (k >= 0 && k <= 63) {
      if (!SameLocation(a, d)) GenAssign(d, a);
      Emit2(iSBIW, RegOperand(regD), ImmOperand(static_cast<int32_t>(k)));
      return;
    }
  }

  int32_t sizeB = OperandSize(b);
  const bool overlaps = InRegister(b) && RegistersOverlap(b, sizeB, d, sizeD);
  const bool inMemory = !InRegister(b) && !IsConstantOperand(b);
  if (overlaps && ChainsOverShorter(d, a, b, count)) return ChainOverShorterInPlace(d, a, b, count, iSUB, iSBC);
  if (overlaps && count > 2 && sizeB > 2) return SubLongWordInHalves(d, a, b);
  if (overlaps || (inMemory && count <= 2)) {
    // The subtrahend would be overwritten (or is not in a register): work on
    // a copy in R0 (R0:R1), which holds the whole of a subtrahend of up to
    // two bytes.
    MarkUsed(0);
    const int32_t copySize = std::min(count == 1 ? 1 : 2, sizeB);
    if (copySize > 1) MarkUsed(1);
    TSymbol* copy = RegisterSymbol(0, copySize, TypeForSize(copySize, IsSigned(b)));
    GenAssign(copy, b);
    b = copy;
    sizeB = copySize;
  }

  if (!SameLocation(a, d) || ShorterInPlace(a, d, count)) GenAssign(d, a);
  const bool constant = IsConstantOperand(b);
  bool extensionLoaded = false;
  for (int k = 0; k < count; ++k) {
    const uint8_t instruction = k == 0 ? iSUB : iSBC;
    const TAvrOperand target = LocationOperand(d, k);
    if (constant) {
      // SUBI and SBCI exist only for R16-R31; the other registers take the
      // byte through R27.
      EmitWithConstant(instruction, target, UpperByte(d, k), LocationOperand(b, k));
    } else if (k < sizeB) {
      Emit2(instruction, target, ByteInRegister(b, k, 0));
    } else {
      if (!extensionLoaded) ExtensionTo(kRegScratch, b);
      extensionLoaded = true;
      Emit2(instruction, target, RegOperand(kRegScratch));
    }
  }
}

// A four-byte subtract whose subtrahend shares registers with the
// destination: the subtrahend goes through R0:R1 two bytes at a time. A
// shorter minuend already in the destination is extended in place first,
// while its sign byte is still its own; the subtrahend's low half is in
// R0:R1 by then, and its high half waits on the stack when the extension
// writes over it.
void TAVRCodeGen::SubLongWordInHalves(TSymbol* d, TSymbol* a, TSymbol* b) {
  const int32_t sizeD = OperandSize(d);
  const int32_t sizeB = OperandSize(b);
  const bool signedB = IsSigned(b);
  const int32_t count = std::min(sizeD, 4);
  // A destination one to three registers above the subtrahend, or above a
  // four-byte minuend in registers, has its low half over that operand's
  // upper bytes: they wait on the stack (PUSH and POP leave the carry alone)
  // until the low half is done.
  const int32_t regD = RegisterOf(d);
  auto upperUnderLow = [&](const TSymbol* s, int32_t upperSize) {
    const int32_t reg = InRegister(s) ? RegisterOf(s) : -1;
    return sizeD > 2 && upperSize > 0 && reg >= 0 && regD >= 0 && reg < regD && regD < reg + 2 + upperSize;
  };
  const int32_t regB = RegisterOf(b);
  const int32_t highSize = std::min(2, sizeB - 2);
  const bool extended = ShorterInPlace(a, d, count);
  const int32_t extensionFrom = regD + OperandSize(a);
  const bool highUnderExtension =
      extended && highSize > 0 && regB + 2 < regD + count && extensionFrom < regB + 2 + highSize;
  const bool highUnderLow = upperUnderLow(b, highSize) || highUnderExtension;
  const bool minuendUnderLow = sizeD == 4 && OperandSize(a) == 4 && !SameLocation(a, d) && upperUnderLow(a, 2);
  if (minuendUnderLow)
    for (int k = 2; k < 4; ++k) Emit1(iPUSH, RegOperand(RegisterOf(a) + k));
  if (highUnderLow)
    for (int k = 0; k < highSize; ++k) Emit1(iPUSH, RegOperand(regB + 2 + k));
  MarkUsed(0);
  MarkUsed(1);
  const int32_t lowSize = std::min(2, sizeB);
  TSymbol* low = RegisterSymbol(0, lowSize, TypeForSize(lowSize, signedB));
  GenAssign(low, RegisterPart(b, 0, lowSize, signedB));
  if (extended) GenAssign(RegisterPart(d, 0, count, IsSigned(a)), a);
  TSymbol* dLow = RegisterPart(d, 0, 2, false);
  if (!SameLocation(a, d)) GenAssign(dLow, a);
  bool extension = false;
  Emit2(iSUB, LocationOperand(d, 0), RegOperand(0));
  if (lowSize > 1) {
    Emit2(iSBC, LocationOperand(d, 1), RegOperand(1));
  } else {
    ExtensionTo(kRegScratch, low);
    extension = true;
    Emit2(iSBC, LocationOperand(d, 1), RegOperand(kRegScratch));
  }
  if (sizeD <= 2) return;
  if (highUnderLow) {
    for (int k = highSize - 1; k >= 0; --k) Emit1(iPOP, RegOperand(k));
  } else if (sizeB > 2) {
    GenAssign(RegisterSymbol(0, highSize), RegisterPart(b, 2, highSize, false));
  }
  if (minuendUnderLow) {
    for (int k = 3; k >= 2; --k) Emit1(iPOP, RegOperand(RegisterByte(d, k)));
  } else if (!SameLocation(a, d)) {
    TSymbol* dHigh = RegisterPart(d, 2, sizeD - 2, false);
    const int32_t sizeA = OperandSize(a);
    if (IsConstantOperand(a) && IsKnownConstant(a)) {
      GenAssign(dHigh, ConstantSymbol(SymbolIntValue(a) >> 16));
    } else if (InRegister(a) && sizeA > 2) {
      GenAssign(dHigh, RegisterPart(a, 2, std::min(sizeA - 2, sizeD - 2), IsSigned(a)));
    } else if (InRegister(a) || IsConstantOperand(a)) {
      ExtendTo(dHigh, a, 0);
    } else {
      // a in memory: its own upper bytes, then its extension (a byte or
      // word minuend has no bytes 2 and 3 to read).
      for (int k = 2; k < sizeD; ++k) {
        if (k < sizeA) {
          LoadByteTo(RegisterByte(d, k), a, k);
        } else {
          ExtensionTo(RegisterByte(d, k), a);
          extension = false;  // R27 now holds a's extension, not b's
        }
      }
    }
  }
  for (int k = 2; k < std::min(sizeD, 4); ++k) {
    if (k < sizeB) {
      Emit2(iSBC, LocationOperand(d, k), RegOperand(k - 2));
    } else {
      if (!extension) ExtensionTo(kRegScratch, sizeB > 2 ? RegisterSymbol(0, 1, TypeForSize(1, signedB)) : low);
      extension = true;
      Emit2(iSBC, LocationOperand(d, k), RegOperand(kRegScratch));
    }
  }
}

// --- and, or, exclusive or -----------------------------------------------------------

void TAVRCodeGen::AndByte(TinstMIR& i) { LogicByte(i, iAND); }
void TAVRCodeGen::AndWord(TinstMIR& i) { LogicWord(i, iAND); }
void TAVRCodeGen::AndLongWord(TinstMIR& i) { LogicLongWord(i, iAND); }
void TAVRCodeGen::OrByte(TinstMIR& i) { LogicByte(i, iOR); }
void TAVRCodeGen::OrWord(TinstMIR& i) { LogicWord(i, iOR); }
void TAVRCodeGen::OrLongWord(TinstMIR& i) { LogicLongWord(i, iOR); }
void TAVRCodeGen::XorByte(TinstMIR& i) { LogicByte(i, iEOR); }
void TAVRCodeGen::XorWord(TinstMIR& i) { LogicWord(i, iEOR); }
void TAVRCodeGen::XorLongWord(TinstMIR& i) { LogicLongWord(i, iEOR); }
void TAVRCodeGen::LogicByte(TinstMIR& i, uint8_t instruction) { LogicValues(i, instruction, 1); }
void TAVRCodeGen::LogicWord(TinstMIR& i, uint8_t instruction) { LogicValues(i, instruction, 2); }
void TAVRCodeGen::LogicLongWord(TinstMIR& i, uint8_t instruction) { LogicValues(i, instruction, 4); }

void TAVRCodeGen::LogicValues(TinstMIR& i, uint8_t instruction, int32_t width) {
  TSymbol* d = i.Dest;
  TSymbol* a = i.Src1;
  TSymbol* b = i.Src2;
  if (d == nullptr || a == nullptr || b == nullptr) return NoInstruction("logic operation without operands");
  const int32_t sizeD = OperandSize(d);
  if ((IsConstantOperand(a) && !IsConstantOperand(b)) || (SameLocation(b, d) && !SameLocation(a, d)))
    std::swap(a, b);
  if (width > 1 && !SameLocation(a, d)) {
    const bool covers = RegistersOverlap(d, 1, b, OperandSize(b)) || OnlySecondOverlaps(d, a, b);
    const bool shorter = OperandSize(a) < OperandSize(b) && (width > 2 || !IsConstantOperand(b)) &&
                         !RegistersOverlap(a, OperandSize(a), d, sizeD);
    if (covers || shorter) std::swap(a, b);
  }
  if (!InRegister(d)) return NoInstruction("logic operation into memory");
  // A byte operation into a longer destination works on two bytes.
  int32_t count = width == 1 && sizeD >= 2 ? 2 : width;
  count = std::min(count, sizeD);
  const uint32_t stacked = KeepSecondApart(d, a, b, count);
  const bool chained = ChainsOverShorter(d, a, b, count);
  if (chained) {
    ChainOverShorterInPlace(d, a, b, count, instruction, instruction);
  } else if (!SameLocation(a, d) || ShorterInPlace(a, d, count)) {
    if (count == sizeD) {
      GenAssign(d, a);
    } else if (count == width) {
      AssignTruncated(d, a, width);
    } else {
      GenAssign(RegisterPart(d, 0, count, IsSigned(a)), a);
    }
  }
  const int32_t sizeB = OperandSize(b);
  const bool constant = IsConstantOperand(b);
  bool extensionLoaded = false;
  // A shorter b among d's registers: its sign is taken before the
  // operation writes over it.
  if (!chained && !constant && sizeB < count && InRegister(b) && RegistersOverlap(b, sizeB, d, sizeD)) {
    ExtensionTo(kRegScratch, b);
    extensionLoaded = true;
  }
  for (int k = 0; k < (chained ? 0 : count); ++k) {
    const TAvrOperand target = LocationOperand(d, k);
    if (constant) {
      EmitWithConstant(instruction, target, UpperByte(d, k), LocationOperand(b, k));
    } else if (stacked & (1u << k)) {
      Emit1(iPOP, RegOperand(0));
      Emit2(instruction, target, RegOperand(0));
    } else if (k < sizeB) {
      Emit2(instruction, target, ByteInRegister(b, k, kRegScratch));
    } else if (!IsSigned(b) && UpperByte(d, k) && instruction != iEOR) {
      EmitImm(instruction, target, true, ImmOperand(0));
    } else {
      if (!extensionLoaded) ExtensionTo(kRegScratch, b);
      extensionLoaded = true;
      Emit2(instruction, target, RegOperand(kRegScratch));
    }
  }
  // The bytes above the computed ones extend the result with the
  // signedness of the operation's width.
  if (sizeD > count) {
    const bool signedWidth = InstrOperandWidth(i) >= wiShort;
    ExtendTo(d, RegisterPart(d, 0, count, signedWidth), count);
  }
}

// --- complement and logical not ------------------------------------------------------

void TAVRCodeGen::ComplementByte(TinstMIR& i) { ComplementValue(i); }
void TAVRCodeGen::ComplementWord(TinstMIR& i) { ComplementValue(i); }
void TAVRCodeGen::ComplementLongWord(TinstMIR& i) { ComplementValue(i); }

void TAVRCodeGen::ComplementValue(TinstMIR& i) {
  TSymbol* d = i.Dest;
  TSymbol* a = i.Src1;
  if (d == nullptr || a == nullptr) return NoInstruction("complement without operands");
  if (!InRegister(d)) return NoInstruction("complement into memory");
  const int32_t sizeD = OperandSize(d);
  if (!SameLocation(a, d) || OperandSize(a) < sizeD) GenAssign(d, a);
  for (int k = 0; k < sizeD; ++k) Emit1(iCOM, LocationOperand(d, k));
}

void TAVRCodeGen::GenLogicalNot(TinstMIR& i) {
  TSymbol* d = i.Dest;
  TSymbol* s = i.Src1;
  if (d == nullptr || s == nullptr) return NoInstruction("logical not without operands");
  const bool field = s->OperandClass == ocField;
  if (field && std::clamp<int32_t>(s->BitWidth, 1, 16) > 1) {
    // A member of several bits (a wide one runs on into the next byte): D
    // is 1 when every one of them is clear, else 0. Each byte's part goes
    // through R27, and all of the member is read before D is written.
    const int32_t width = std::clamp<int32_t>(s->BitWidth, 1, 16);
    const uint32_t mask = ((1u << width) - 1u) << (s->BitPos & 7);
    const int bytes = std::min<int32_t>(OperandSize(s), mask > 0xFF ? 2 : 1);
    const int32_t set = NewLabel(), done = NewLabel();
    MarkUsed(kRegScratch);
    for (int k = 0; k < bytes; ++k) {
      LoadByteTo(kRegScratch, s, k);
      Emit2(iANDI, RegOperand(kRegScratch), ImmOperand(static_cast<int32_t>((mask >> (8 * k)) & 0xFF)));
      Emit1(iBRNE, LabelOperand(set));
    }
    Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(1));
    EmitJump(done);
    PlaceLabel(set);
    Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(0));
    PlaceLabel(done);
    FlagsValid = false;
    return GenAssign(d, SymR27);
  }
  if (field || IsBitCode(s->TypeCode)) {
    // D is 1 when the bit is clear, else 0.
    TAvrOperand byte, bit = field ? ImmOperand(s->BitPos & 7) : BitNumberOperand(s);
    bool io = false;
    if (InRegister(s) && !RegistersOverlap(s, 1, d, OperandSize(d))) {
      byte = LocationOperand(s, 0);
    } else if (!field && InBitIoSpace(s)) {
      byte = LocationOperand(s, 0);
      io = true;
    } else {
      LoadBitByte(SymR0, s);
      MarkUsed(0);
      byte = RegOperand(0);
    }
    const bool direct = InRegister(d);
    if (direct) {
      for (int k = 0; k < OperandSize(d); ++k) Emit1(iCLR, LocationOperand(d, k));
    } else {
      MarkUsed(kRegScratch);
      Emit1(iCLR, RegOperand(kRegScratch));
    }
    Emit2(io ? iSBIS : iSBRS, byte, bit);
    Emit1(iINC, direct ? LocationOperand(d, 0) : RegOperand(kRegScratch));
    if (!direct) GenAssign(d, SymR27);
    return;
  }
  int32_t sizeClass = WidthOf(s) % 3;
  if (s->TypeCode == tcPointer) {
    const int32_t size = OperandSize(s);
    sizeClass = size == 1 ? 0 : size == 2 ? 1 : 2;
  }
  if (WidthOf(s) < 0 || WidthOf(s) > wiPointer) return NoInstruction("logical not of " + s->Name);
  (this->*LogicalNotTable[static_cast<size_t>(sizeClass)])(i);
}

void TAVRCodeGen::LogicalNotByte(TinstMIR& i) { LogicalNotValue(i, 0); }
void TAVRCodeGen::LogicalNotWord(TinstMIR& i) { LogicalNotValue(i, 1); }
void TAVRCodeGen::LogicalNotLongWord(TinstMIR& i) { LogicalNotValue(i, 2); }

void TAVRCodeGen::LogicalNotValue(TinstMIR& i, int32_t sizeClass) {
  TSymbol* d = i.Dest;
  TestValue(i.Src1, sizeClass);
  const int32_t skip = NewLabel();
  const bool direct = OperandSize(d) == 1 && UpperByte(d, 0);
  const TAvrOperand target = direct ? LocationOperand(d, 0) : RegOperand(kRegScratch);
  if (!direct) MarkUsed(kRegScratch);
  Emit2(iLDI, target, ImmOperand(0));
  Emit1(iBRNE, LabelOperand(skip));
  Emit2(iLDI, target, ImmOperand(0xFF));
  PlaceLabel(skip);
  if (!direct) GenAssign(d, SymR27);
}

}  // namespace qb
