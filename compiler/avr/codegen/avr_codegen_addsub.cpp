// Word add and subtract. The constant forms serve the routine frames, far
// frame variables and the release of call arguments as well as the
// intermediate code's own additions.
//
// AVR has no add-immediate: an add of a constant k is a subtract of -k,
// except that a constant 0-63 added to or subtracted from R24, R26, R28 or
// R30 uses ADIW or SBIW.
#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

namespace {

bool IsWordPair(int32_t reg) { return reg == 24 || reg == 26 || reg == 28 || reg == 30; }

}  // namespace

void TAVRCodeGen::AddWordConstant(TSymbol* dest, TSymbol* source, int64_t value) {
  RunOwn(&TAVRCodeGen::AddWord, opAdd, dest, source, ConstantSymbol(value), wiWord);
}

void TAVRCodeGen::SubWordConstant(TSymbol* dest, TSymbol* source, int64_t value) {
  RunOwn(&TAVRCodeGen::SubWord, opSub, dest, source, ConstantSymbol(value), wiWord);
}

void TAVRCodeGen::AddWord(TinstMIR& i) {
  TSymbol* d = i.Dest;
  TSymbol* op1 = i.Src1;
  TSymbol* op2 = i.Src2;
  if (d == nullptr || op1 == nullptr || op2 == nullptr) InternalError("add without an operand");
  if (op1->IsConstant() && !op2->IsConstant()) std::swap(op1, op2);
  if (op2->IsConstant() && !IsKnownConstant(op2)) return NoInstruction("ADD of an external constant");
  if (IsKnownConstant(op2)) {
    const int64_t k = SymbolIntValue(op2);
    if (k >= 0 && k <= 63 && d->Size == 2 && IsWordPair(RegisterOf(d))) {
      if (!SameLocation(d, op1) || ShorterInPlace(op1, d, 2)) MoveValue(d, op1);
      Emit2(iADIW, LocationOperand(d, 0), ImmOperand(static_cast<int32_t>(k)));
      return;
    }
    return RunOwn(&TAVRCodeGen::SubWord, opSub, d, op1, ConstantSymbol(-k), i.Width);
  }
  AddValues(i, 2);
}

void TAVRCodeGen::SubWord(TinstMIR& i) {
  TSymbol* d = i.Dest;
  TSymbol* op1 = i.Src1;
  TSymbol* op2 = i.Src2;
  if (d == nullptr || op1 == nullptr || op2 == nullptr) InternalError("subtract without an operand");
  if (!IsKnownConstant(op2)) {
    if (op2->IsConstant()) return NoInstruction("SUB of an external constant");
    return SubValues(i, 2);
  }
  if (!InRegister(d)) return NoInstruction("SUB word into " + d->Name);
  const int64_t k = SymbolIntValue(op2);
  const int32_t dreg = RegisterOf(d);
  if (k >= 0 && k <= 63 && d->Size == 2 && IsWordPair(dreg)) {
    if (!SameLocation(d, op1) || ShorterInPlace(op1, d, 2)) MoveValue(d, op1);
    Emit2(iSBIW, LocationOperand(d, 0), ImmOperand(static_cast<int32_t>(k)));
    return;
  }
  if (!SameLocation(d, op1) || ShorterInPlace(op1, d, d->Size)) MoveValue(d, op1);
  // Byte 0 with SUBI, the higher bytes with SBCI; below R16 the constant
  // byte goes through R27.
  const int32_t bytes = std::min<int32_t>(d->Size, 2);
  for (int j = 0; j < bytes; ++j) {
    const TAvrOperand byte = ImmOperand(ConstantByte(op2, j));
    const uint8_t instruction = j == 0 ? iSUB : iSBC;
    if (dreg + j >= 16) {
      EmitImm(instruction, LocationOperand(d, j), true, byte);
    } else {
      Emit2(iLDI, RegOperand(kRegScratch), byte);
      Emit2(instruction, LocationOperand(d, j), RegOperand(kRegScratch));
    }
  }
}

}  // namespace qb
