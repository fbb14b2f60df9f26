// The intermediate instruction: one TinstMIR per operation of a routine,
// held in order by the intermediate-code machine, rewritten in place by the
// optimizers and read by the code generator.
//
// An instruction never owns its operand symbols. The inline-assembly
// operands (AsmOperands) and the phi lists (PhiArgs, PhiBlocks) are held
// through std::shared_ptr: TinstMIR::Assign shares the assembly operands
// with the copy, and a phi instruction shares its lists with the phi
// function it was made from, so each is freed once, by its last holder.
// The code generator drops the assembly operands of an instruction it has
// emitted by resetting AsmOperands.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/model/symbol.h"

namespace qb {

class TinstMIR;
class TBasicBlock;

// Instruction kinds (TinstMIR::Kind)
constexpr uint8_t ikNone = 0;
constexpr uint8_t ikAssign = 2;
constexpr uint8_t ikGoto = 3;
constexpr uint8_t ikCondJump = 4;
constexpr uint8_t ikCall = 5;
constexpr uint8_t ikReturn = 6;
constexpr uint8_t ikNop = 7;
constexpr uint8_t ikLabel = 8;
constexpr uint8_t ikRoutineBegin = 9;
constexpr uint8_t ikRoutineEnd = 10;
constexpr uint8_t ikAsm = 11;
constexpr uint8_t ikPop = 13;
constexpr uint8_t ikRemoved = 15;
// Marker pair the AVR optimizer inserts to bind a variable to its location
// (Dest, Src1, Tag).
constexpr uint8_t ikVarLocation = 17;

// Operators (TinstMIR::Operator)
constexpr uint8_t opAdd = 0;
constexpr uint8_t opSub = 1;
constexpr uint8_t opMul = 2;
constexpr uint8_t opDiv = 3;
constexpr uint8_t opMod = 4;
constexpr uint8_t opEqual = 5;
constexpr uint8_t opNotEqual = 6;
constexpr uint8_t opGreater = 7;
constexpr uint8_t opLess = 8;
constexpr uint8_t opGreaterEqual = 9;
constexpr uint8_t opLessEqual = 10;
constexpr uint8_t opShr = 11;
constexpr uint8_t opShl = 12;
constexpr uint8_t opAnd = 13;
constexpr uint8_t opOr = 14;
constexpr uint8_t opXor = 15;
constexpr uint8_t opNot = 16;       // in ikCondJump: jump when Src1 is zero
constexpr uint8_t opBitNot = 17;
constexpr uint8_t opAddressOf = 18;
constexpr uint8_t opDeref = 19;     // Src1 the pointer, Pointee the memory
constexpr uint8_t opTypeCast = 20;  // to the type and size of Dest
constexpr uint8_t opCheck = 21;
constexpr uint8_t opPush = 22;      // copy into a stack parameter
constexpr uint8_t opCopy = 23;      // in ikCondJump: jump when Src1 is non-zero
constexpr uint8_t opNegate = 24;
constexpr uint8_t opSetBit = 25;
constexpr uint8_t opReserved28 = 28;
constexpr uint8_t opNone = 29;
constexpr uint8_t opPhi = 30;

// Operators taking Src1 and Src2.
constexpr bool IsBinaryOperator(uint8_t op) { return op <= opXor; }
// Operators taking Src1 only.
constexpr bool IsUnaryOperator(uint8_t op) {
  return (op >= opNot && op <= opSetBit) || op == opReserved28;
}
// Comparison operators (the conditions of an ikCondJump on two operands).
constexpr bool IsCompareOperator(uint8_t op) { return op >= opEqual && op <= opLessEqual; }

// Stack widths with a special meaning on opPush and ikPop.
constexpr int32_t kScratchSaveWidth = 255;  // save/restore a scratch register
constexpr int32_t kEntrySaveWidth = 251;    // restore a register saved at entry

// Marker values carried in a temporary's Value or on an address-of
// destination.
constexpr int64_t kLibraryCopyReservation = 23011980;
constexpr int64_t kAddressByte2Only = 123456789;
// On a character store through X into a string: stored only while X stands
// below the string's last byte, whose address R25:R24 holds.
constexpr int64_t kBoundedStringStore = 31415926;
// On a store through X that ends the text of an unfinished concatenation: X
// stays on the stored byte.
constexpr int64_t kStringTerminatorStore = 27182818;

// One operand of an inline-assembly instruction as the inline assembler
// records it; passed and stored by value. Value holds a number or a label
// number; an operand that names a symbol (kinds 1, 2, 6, 7, 12, 13) holds
// it in Symbol.
struct TAsmOperandRec {
  int32_t Value = 0;
  TSymbol* Symbol = nullptr;
  int32_t Offset = 0;
  int32_t Kind = 4;
  uint8_t Present = 0;
  int32_t Extra = 0;
};

// Operands of an ikAsm instruction.
class TMIRAsmOpnds {
 public:
  TAsmOperandRec OperandA;
  TAsmOperandRec OperandB;
  int32_t Index = -1;
  uint32_t RegisterMask = 0;
  // Symbols the assembly text refers to; the list is owned, its symbols
  // are not.
  std::unique_ptr<TSymbolList> Symbols;

  TMIRAsmOpnds() = default;
  TMIRAsmOpnds(const TAsmOperandRec& a, const TAsmOperandRec& b) : OperandA(a), OperandB(b) {}
  TMIRAsmOpnds(const TMIRAsmOpnds&) = delete;
  TMIRAsmOpnds& operator=(const TMIRAsmOpnds&) = delete;
};

// Where a phi argument comes from: the last instruction of the block that
// defined it, replaced by that block itself during SSA destruction.
struct TPhiSource {
  TinstMIR* Instr = nullptr;
  TBasicBlock* Block = nullptr;
};

using TPhiArgList = TSymbolList;
using TPhiBlockList = std::vector<TPhiSource>;

class TinstMIR {
 public:
  int32_t Number = -1;
  int32_t FileIndex = 0;
  int32_t Line = 0;
  int32_t Width = 0;  // operand size in bytes - 1; the variant for ikAsm
  int32_t Tag = -1;   // call number for ikCall; instruction-table record for ikAsm
  uint8_t OwnWidth = 1;  // 0: the width comes from Dest
  uint8_t Kind = ikNone;
  int32_t Target = -1;  // label number for ikGoto, ikCondJump, ikLabel
  TSymbol* Dest = nullptr;
  TSymbol* Src1 = nullptr;  // the routine for ikCall, ikRoutineBegin, ikRoutineEnd
  TSymbol* Src2 = nullptr;
  TSymbol* Pointee = nullptr;
  TSymbol* Src1Cast = nullptr;
  TSymbol* Src2Cast = nullptr;
  uint8_t Operator = opNone;
  std::shared_ptr<TMIRAsmOpnds> AsmOperands;
  std::shared_ptr<TPhiArgList> PhiArgs;
  std::shared_ptr<TPhiBlockList> PhiBlocks;
  // Set by the AVR optimizer to the instruction's own destination when a
  // conditional jump tests that result next and nothing was folded into
  // the jump: the code generator may test the flags the operation left.
  TSymbol* FlagsTestedDest = nullptr;

  TinstMIR() = default;
  TinstMIR(const TinstMIR&) = delete;
  TinstMIR& operator=(const TinstMIR&) = delete;

  // Copies everything but Number; Width becomes InstrOperandWidth(source);
  // the assembly operands are shared; phi lists are copied into new lists.
  void Assign(const TinstMIR& source);
};

// Width index of an instruction's operands: Width when OwnWidth is 1,
// otherwise from Dest (AccessWidth - 1 when below 4, else Size - 1).
int32_t InstrOperandWidth(const TinstMIR& instruction);
int32_t InstrOperandWidth(const TinstMIR* instruction);

}  // namespace qb
