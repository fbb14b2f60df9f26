// Machine code and assembly text of code records.
//
// The encoder works in two layers: EncodeInstruction packs final operand
// values into an instruction over the table's bit fields; EncodeRecord first
// turns each operand of a code record into its final value through the
// linker's placement (TRecordResolver) and then encodes it. RecordText gives
// the line of assembly text of a record for the listing and the HEX writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/isa/code_struct.h"
#include "compiler/isa/instr_table.h"

namespace qb {

enum class TEncodeError : uint8_t {
  None = 0,
  RelativeOutOfRange,  // a branch, RJMP or RCALL target too far for its field
  UnknownInstruction,  // instruction index outside the table
};

struct TEncodedInstr {
  uint32_t Code = 0;  // first word in bits 0-15, second word in bits 16-31
  int Size = 0;       // bytes: 2 or 4; 0 when Error is set
  TEncodeError Error = TEncodeError::None;
};

// True when operand n (0 or 1) of the row holds an I/O register that the
// instruction addresses in I/O space (IN, OUT, CBI, SBI, SBIC, SBIS); code
// records carry its data-space address.
bool IsIoOperand(int index, int n);

// The values operand n (0 or 1) of a row may take, as an assembler checks
// them. A register operand names the registers from Lowest to Highest in
// steps of Step (2 for the register pairs of MOVW, ADIW and SBIW); its bit
// field holds no more (four bits: R16 to R31, three bits: R16 to R23). A
// number (a constant, bit number, displacement or I/O address) lies from
// Lowest to Highest; an I/O address is a data-space address on a core that
// is not XMEGA (the I/O address + 0x20). Jump and call targets, which the
// linker checks, and absent operands have the kind None.
struct TOperandRange {
  enum TKind : uint8_t { None, Register, Number };
  TKind Kind = None;
  int64_t Lowest = 0;
  int64_t Highest = 0;
  int64_t Step = 1;
  bool Io = false;  // an I/O address
  bool Contains(int64_t value) const {
    return Kind == None || (value >= Lowest && value <= Highest && (value - Lowest) % Step == 0);
  }
};
TOperandRange OperandRange(int index, int n, bool xmega);
// The range as the message of an operand outside it says it ("register
// R16-R31", "even register R0-R30", "number 0 to 63").
std::string OperandRangeText(const TOperandRange& range);

// ORs the table's bit fields of both operands into the opcode; no rewriting,
// no range checks.
uint32_t PackOperands(const TInstrDesc& desc, int64_t value1, int64_t value2);

// Encodes one instruction from final operand values: register numbers, data
// addresses, constants; for a relative jump or call its distance in words
// from the following instruction. On a core that is not XMEGA the I/O
// operands are lowered by 0x20. CBR, CLR, LSL, ROL, TST and SER are written as
// the instructions they stand for (ANDI with the complemented mask, EOR, ADD,
// ADC, AND with the register twice, LDI with 0xFF). A relative distance that
// does not fit its field is an error, never cut to the field width.
TEncodedInstr EncodeInstruction(int index, int64_t value1, int64_t value2, bool xmega);

// What the encoder and the text writer need to know about the placed program.
// The linker implements it; symbol indexes are the values stored in code
// records (negative ones select externals).
class TRecordResolver {
 public:
  virtual ~TRecordResolver() = default;

  virtual bool IsXmega() const { return false; }
  // Address of a placed symbol (words for routines, data addresses otherwise).
  virtual int64_t SymbolAddress(int32_t /*symbol*/) const { return 0; }
  // The address a call or jump to the symbol really reaches.
  virtual int64_t EffectiveAddress(int32_t symbol) const { return SymbolAddress(symbol); }
  // Word offset of a label inside its routine.
  virtual int64_t LabelOffset(int32_t /*label*/) const { return 0; }
  // Byte n of an external constant's stored value; none for a symbol that
  // is not an external constant.
  virtual std::optional<uint8_t> ExternConstantByte(int32_t /*symbol*/, int /*byte*/) const {
    return std::nullopt;
  }
  // Bit position of a placed bit variable.
  virtual int BitPosition(int32_t /*symbol*/) const { return 0; }

  virtual std::string AsmName(int32_t /*symbol*/) const { return {}; }
  virtual std::string SymbolName(int32_t /*symbol*/) const { return {}; }
  // True for a variable or routine symbol (LDI of one prints lo_addr(name)).
  virtual bool IsVariableOrRoutine(int32_t /*symbol*/) const { return false; }
  virtual std::string LabelText(int32_t /*label*/) const { return {}; }
  // Assembler name of the variable or routine placed at an address; empty
  // when there is none.
  virtual std::string VariableAt(int64_t /*address*/) const { return {}; }
  virtual std::string RoutineAt(int64_t /*address*/) const { return {}; }

  // Source lines are written into the text (output option bit 6).
  virtual bool WithSourceLines() const { return false; }
  // Source file of a file-local index of the selected file.
  virtual std::string SourceFileName(int32_t /*file*/) const { return {}; }
  // The lines of that source file; nullptr when it could not be read.
  virtual const std::vector<std::string>* SourceLines(int32_t /*file*/) const { return nullptr; }
};

struct TEncodeResult {
  int Size = 0;  // bytes written: 0, 2 or 4
  TEncodeError Error = TEncodeError::None;
};

// Encodes an instruction record into out (room for 4 bytes), least
// significant byte of each word first. Records of kind 2 and above write
// nothing. On an error nothing is written.
TEncodeResult EncodeRecord(const TCodeStruct& record, uint8_t* out, int64_t routineStartByte,
                           int64_t currentByte, const TRecordResolver& resolver);

// Final value of operand n (0 or 1) of an instruction record, and whether it
// is a distance relative to the following instruction.
struct TOperandValue {
  int64_t Value = 0;
  bool Relative = false;
};
TOperandValue OperandValue(const TCodeStruct& record, int n, int64_t routineStartWord,
                           int64_t currentWord, const TRecordResolver& resolver);

// A format text of the instruction table with its first "%s" replaced by a
// and the second by b; inserted texts are not scanned again.
std::string FillFormat(const char* format, const std::string& a, const std::string& b);

// Text of operand n (0 or 1) of an instruction record.
std::string OperandText(const TCodeStruct& record, int n, const TRecordResolver& resolver);

// The line of assembly text of a record (possibly empty).
std::string RecordText(const TCodeStruct& record, const TRecordResolver& resolver);

}  // namespace qb
