// One code record of a compiled-library file: an instruction, a label, a line
// change or one of the other markers the code generator writes and the linker
// reads back.
#pragma once

#include <cstdint>

namespace qb {

// Record kinds (TCodeStruct::Kind).
enum TCodeRecordKind : uint8_t {
  rkInstruction = 0,
  rkInstructionAlt = 1,  // an instruction as well: placed, encoded and listed like kind 0
                         // (the code generator writes kind 0)
  rkLabel = 2,           // Value1: label number
  rkRoutineStart = 3,    // Value1: the routine's symbol index (operand kind 1)
  rkRoutineEnd = 4,      // Value1: the routine's symbol index (operand kind 1)
  rkAsmOperand = 5,      // second record of an inline-assembly instruction
  rkStatementStart = 6,  // source statement start; end of the prologue
  rkSignature = 12,      // call signature header and data
  rkSourceLine = 13,     // Value1: source file index, Value2: line
  rkRefVariable = 14,    // Value1: symbol index of a referenced variable
  rkRefConstant = 15,    // Value1: symbol index of a referenced constant
  rkDeleted = 16,
  rkRegister = 18,       // Value1: symbol index, Value2: register; Instruction: 1 at the end
};

// Operand kinds (the low and high four bits of TCodeStruct::OperandKinds).
enum TOperandKind : uint8_t {
  okNone = 0,
  okSymbol = 1,           // address of a placed symbol + offset
  okExternConstByte = 2,  // byte (offset) of an external constant's value
  okHigherRelative = 3,   // bits 16-23 of current + value
  okNumber = 4,           // register number, data or code address
  okLoAddr = 5,           // bits 0-7 of a symbol's address + offset
  okHiAddr = 6,           // bits 8-15 of a symbol's address + offset
  okHigherAddr = 7,       // bits 16-23 of a symbol's address + offset
  okLabel = 8,            // code label
  okLabelHi = 9,          // bits 8-15 of a code label's address
  okImmediate = 10,       // constant, never relative
  okRelative = 11,        // current + value
  okBitPos = 12,          // bit number of a placed bit variable
  okBitMask = 13,         // bit mask of a placed bit variable
  okLabelHigher = 14,     // bits 16-23 of a code label's address
  okHiRelative = 15,      // bits 8-15 of current + value
};

struct TCodeStruct {
  uint8_t Instruction = 0;   // row of the instruction table; other uses by kind
  uint8_t OperandKinds = 0;  // low 4 bits: operand 1 kind, high 4 bits: operand 2 kind
  uint8_t Kind = 0;          // TCodeRecordKind
  uint16_t FileIndex = 0;    // source file index
  uint16_t Line = 0;         // source line
  uint16_t Offset1 = 0;      // byte offset added to operand 1
  uint16_t Offset2 = 0;      // byte offset added to operand 2
  int32_t Value1 = 0;
  int32_t Value2 = 0;

  // Copies every field of another record.
  void AssignPacked(const TCodeStruct& other) { *this = other; }

  // An instruction record (kind 0 or 1).
  bool IsInstruction() const { return Kind == rkInstruction || Kind == rkInstructionAlt; }
  // Makes the record an instruction of kind 0 with the given operands and no
  // offsets; source position and file stay. Answers the record itself.
  TCodeStruct* SetInstruction(uint8_t instruction, uint8_t kind1, int32_t value1, uint8_t kind2 = 0,
                              int32_t value2 = 0) {
    Kind = rkInstruction;
    Instruction = instruction;
    SetKinds(kind1, kind2);
    Value1 = value1;
    Value2 = value2;
    Offset1 = Offset2 = 0;
    return this;
  }

  uint8_t Kind1() const { return OperandKinds & 0x0F; }
  uint8_t Kind2() const { return OperandKinds >> 4; }
  void SetKinds(uint8_t kind1, uint8_t kind2) {
    OperandKinds = static_cast<uint8_t>((kind1 & 0x0F) | ((kind2 & 0x0F) << 4));
  }
  // Operand n (0 or 1).
  uint8_t OperandKind(int n) const { return n == 0 ? Kind1() : Kind2(); }
  int32_t Value(int n) const { return n == 0 ? Value1 : Value2; }
  uint16_t Offset(int n) const { return n == 0 ? Offset1 : Offset2; }
};

}  // namespace qb
