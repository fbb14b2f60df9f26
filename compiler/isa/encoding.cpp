/*
 * Turns instruction-table rows with operand values into opcode bytes, and code records into
 * listing text. On the byte path EncodeRecord resolves the operands through OperandValue,
 * EncodeInstruction replaces alias rows and checks jump distances, and PackOperands spreads the
 * value bits over the opcode. RecordText takes the other path through OperandText and FillFormat
 * and prints names where the first path needs numbers. Both get symbols, labels and addresses from
 * a TRecordResolver and keep no state between calls. Code addresses count in words, except in
 * EncodeRecord, which takes bytes and halves them.
 */
#include "compiler/isa/encoding.h"

#include <string>

#include "platform/text.h"

namespace qb {

// The address is the second operand of IN but the first of the other five. The answer decides
// whether EncodeInstruction takes 0x20 off a value and OperandRange adds it, so a row missing here
// would be encoded with an unshifted address.
bool IsIoOperand(int index, int n) {
  switch (index) {
    case iIN:
      return n == 1;
    case iOUT:
    case iCBI:
    case iSBI:
    case iSBIC:
    case iSBIS:
      return n == 0;
    default:
      return false;
  }
}

// Answers the default range when there is nothing to check against: an unknown row, an n other
// than 0 or 1, an operand without a field, or a jump or call target.
TOperandRange OperandRange(int index, int n, bool xmega) {
  TOperandRange range;
  const TInstrDesc* desc = InstrAt(index);
  if (desc == nullptr || n < 0 || n > 1) return range;
  const TInstrPiece* pieces = n == 0 ? desc->Operand1 : desc->Operand2;
  const int bits = desc->OperandBits(n);
  if (bits == 0) return range;
  // Targets of jumps and calls.
  const bool target = (desc->IsRelativeTarget() && n == (desc->HasOperand2() ? 1 : 0)) ||
                      ((desc->Flags & (ifJump | ifCall)) != 0 && desc->IsTwoWords());
  // Whether a relative target fits depends on where the instruction stands, so EncodeInstruction
  // checks the distance instead.
  if (target) return range;
  // FMUL's second operand is a register like FMULS's, though its class in
  // the table says otherwise.
  const uint8_t cls = n == 0 ? desc->Class1 : desc->Class2;
  if (cls == ocRegister || (index == iFMUL && n == 1)) {
    // A field that starts at bit 1 of the value drops bit 0, so it can only name every second
    // register.
    const int64_t step = int64_t{1} << pieces[0].Source;
    // Five bits: R0-R31; four bits of a register pair: R0-R30; two bits of
    // a pair: R24-R30; four or three bits of a register: from R16.
    const int64_t lowest = bits == 5 || (bits == 4 && step == 2) ? 0 : bits == 2 && step == 2 ? 24 : 16;
    // Four bits with step 2 give 0 + 16 * 2 - 2 = R30 as the highest; three bits with step 1 give
    // 16 + 8 - 1 = R23.
    range = {TOperandRange::Register, lowest, lowest + (int64_t{1} << bits) * step - step, step};
    return range;
  }
  if (IsIoOperand(index, n)) {
    // Limits are data-space addresses, the form EncodeInstruction takes: a six-bit field covers
    // 0x20-0x5F, or 0x00-0x3F on XMEGA.
    const int64_t offset = xmega ? 0 : 0x20;
    range = {TOperandRange::Number, offset, offset + (int64_t{1} << bits) - 1, 1, true};
    return range;
  }
  // Eight-bit constants are taken as signed or unsigned bytes, and below
  // that down to -255 as the assembler does; other fields are unsigned.
  if (bits == 8) return {TOperandRange::Number, -255, 255, 1};
  return {TOperandRange::Number, 0, (int64_t{1} << bits) - 1, 1};
}

std::string OperandRangeText(const TOperandRange& range) {
  auto hex = [](int64_t v) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    // Two digits up to 0xFF and four above, chosen for each end separately: 0x5F prints as 0x5F,
    // 0x100 as 0x0100.
    for (int shift = v > 0xFF ? 12 : 4; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
    return "0x" + out;
  };
  switch (range.Kind) {
    case TOperandRange::Register:
      if (range.Step == 2 && range.Lowest == 24) return "register R24, R26, R28 or R30";
      return std::string(range.Step == 2 ? "even register R" : "register R") + std::to_string(range.Lowest) + "-R" +
             std::to_string(range.Highest);
    case TOperandRange::Number:
      if (range.Io) return "I/O address " + hex(range.Lowest) + "-" + hex(range.Highest);
      return "number " + std::to_string(range.Lowest) + " to " + std::to_string(range.Highest);
    default:
      return "";
  }
}

// Fields are ORed in, so a bit already set in Opcode stays set whatever the operand holds. Value
// bits that no piece covers are dropped without an error; range checks have to come before this
// call.
uint32_t PackOperands(const TInstrDesc& desc, int64_t value1, int64_t value2) {
  uint64_t code = desc.Opcode;
  const TInstrPiece* fields[2] = {desc.Operand1, desc.Operand2};
  const uint64_t values[2] = {static_cast<uint64_t>(value1), static_cast<uint64_t>(value2)};
  for (int n = 0; n < 2; ++n) {
    for (int p = 0; p < 3; ++p) {
      const TInstrPiece& piece = fields[n][p];
      if (piece.Width == 0) continue;
      const uint64_t mask = (uint64_t{1} << piece.Width) - 1;
      // Source is the piece's lowest bit in the value, Dest its lowest bit in the code. With Width
      // 1, Source 4 and Dest 9, bit 4 of the value 17 lands in bit 9. Negative distances work as
      // two's complement: -1 fills a seven-bit field with 0x7F.
      code |= ((values[n] >> piece.Source) & mask) << piece.Dest;
    }
  }
  return static_cast<uint32_t>(code);
}

// Takes full register numbers, data-space I/O addresses and word distances counted from the
// following instruction. Only the distance is range-checked here; other values are cut to their
// fields by PackOperands.
TEncodedInstr EncodeInstruction(int index, int64_t value1, int64_t value2, bool xmega) {
  TEncodedInstr result;
  if (InstrAt(index) == nullptr) {
    result.Error = TEncodeError::UnknownInstruction;
    return result;
  }
  // The opcode holds the I/O number, which lies 0x20 below the data address on these cores: 0x5F
  // is encoded as 0x3F.
  if (!xmega) {
    if (IsIoOperand(index, 0)) value1 -= 0x20;
    if (IsIoOperand(index, 1)) value2 -= 0x20;
  }
  int row = index;
  // These rows are shorthand for another instruction, so the second value is derived here and
  // whatever the caller passed for it is overwritten, except in CBR, where it is the mask.
  switch (index) {
    case iCBR:
      row = iANDI;
      // Clearing the mask's bits means keeping all others: mask 0x0F becomes 0xF0 for ANDI.
      value2 = ~value2 & 0xFF;
      break;
    case iCLR:
      row = iEOR;
      // CLR, LSL, ROL and TST name one register, which the real instruction uses as both operands.
      value2 = value1;
      break;
    case iLSL:
      row = iADD;
      value2 = value1;
      break;
    case iROL:
      row = iADC;
      value2 = value1;
      break;
    case iTST:
      row = iAND;
      value2 = value1;
      break;
    case iSER:
      row = iLDI;
      value2 = 0xFF;
      break;
    default:
      break;
  }
  const TInstrDesc& desc = instr_desc[row];
  if (desc.IsRelativeTarget()) {
    // The target is the last operand: the only one, or BRBC/BRBS's second.
    const int n = desc.HasOperand2() ? 1 : 0;
    const int bits = desc.OperandBits(n);
    const int64_t distance = n == 0 ? value1 : value2;
    // A signed field of 7 bits reaches from -64 to 63 words. Beyond that, PackOperands would cut
    // the distance and the jump would land elsewhere.
    const int64_t limit = int64_t{1} << (bits - 1);
    if (distance < -limit || distance >= limit) {
      result.Error = TEncodeError::RelativeOutOfRange;
      return result;
    }
  }
  result.Code = PackOperands(desc, value1, value2);
  result.Size = desc.Words() * 2;
  return result;
}

// Computes the number EncodeInstruction expects for operand n. A relative target comes out as the
// distance from the following word, with Relative set; other values are addresses, bytes or plain
// numbers.
TOperandValue OperandValue(const TCodeStruct& record, int n, int64_t routineStartWord,
                           int64_t currentWord, const TRecordResolver& resolver) {
  TOperandValue out;
  const TInstrDesc* desc = InstrAt(record.Instruction);
  const uint8_t kind = record.OperandKind(n);
  const int64_t v = record.Value(n);
  const int64_t offset = record.Offset(n);
  // The only operand of a relative jump or call is its target; a second
  // operand (BRBC, BRBS) is the target unless it names a symbol.
  const bool relativeInstr = desc != nullptr && desc->IsRelativeTarget();
  const bool relative =
      relativeInstr && (n == 0 ? !desc->HasOperand2() : kind != okSymbol);
  const int64_t start = routineStartWord;
  const int64_t current = currentWord;
  switch (kind) {
    case okNone:
      break;
    case okSymbol:
      if (relative) {
        // The processor counts from the word after the jump, hence the extra 1: from word 100 to
        // word 110 the distance is 9.
        out.Value = resolver.EffectiveAddress(static_cast<int32_t>(v)) + offset - current - 1;
        out.Relative = true;
      } else {
        out.Value = resolver.SymbolAddress(static_cast<int32_t>(v)) + offset;
      }
      break;
    case okExternConstByte:
      // A constant byte the resolver can't supply counts as 0 here, while OperandText prints
      // nothing for it.
      out.Value =
          resolver.ExternConstantByte(static_cast<int32_t>(v), static_cast<int>(offset)).value_or(0);
      break;
    case okHigherRelative:
      out.Value = ((current + v) >> 16) & 0xFF;
      break;
    case okNumber:
      out.Value = relative ? v - current - 1 : v;
      out.Relative = relative;
      break;
    case okLoAddr:
      // Not masked, unlike the two kinds below; an eight-bit field keeps just the low byte when
      // PackOperands fills it.
      out.Value = resolver.SymbolAddress(static_cast<int32_t>(v)) + offset;
      break;
    case okHiAddr:
      out.Value = ((resolver.SymbolAddress(static_cast<int32_t>(v)) + offset) >> 8) & 0xFF;
      break;
    case okHigherAddr:
      out.Value = ((resolver.SymbolAddress(static_cast<int32_t>(v)) + offset) >> 16) & 0xFF;
      break;
    case okLabel: {
      // Label offsets count in words from the routine's start, so the start has to be added to get
      // an address.
      const int64_t target = start + resolver.LabelOffset(static_cast<int32_t>(v));
      out.Value = relative ? target - current - 1 : target;
      out.Relative = relative;
      break;
    }
    case okLabelHi:
      if (n == 1)
        out.Value = ((start + resolver.LabelOffset(static_cast<int32_t>(v))) >> 8) & 0xFF;
      break;
    case okImmediate:
      out.Value = v;
      break;
    case okRelative:
      // The value already counts from this instruction, so a relative jump needs only the step to
      // the following word: $+5 is encoded as 4.
      out.Value = relative ? v - 1 : current + v;
      out.Relative = relative;
      break;
    case okBitPos:
      // The position is reduced to a bit within its byte: position 10 gives bit 2 here and mask 4
      // for okBitMask.
      if (n == 1) out.Value = resolver.BitPosition(static_cast<int32_t>(v)) & 7;
      break;
    case okBitMask:
      if (n == 1) out.Value = int64_t{1} << (resolver.BitPosition(static_cast<int32_t>(v)) & 7);
      break;
    case okLabelHigher:
      break;
    case okHiRelative:
      out.Value = ((current + v) >> 8) & 0xFF;
      break;
    default:
      break;
  }
  return out;
}

// Writes the instruction's bytes to out, which must have room for a two-word instruction. Marker
// records and failures write nothing; failures set Error.
TEncodeResult EncodeRecord(const TCodeStruct& record, uint8_t* out, int64_t routineStartByte,
                           int64_t currentByte, const TRecordResolver& resolver) {
  TEncodeResult result;
  if (record.Kind >= 2) return result;
  const TInstrDesc* desc = InstrAt(record.Instruction);
  if (desc == nullptr) {
    result.Error = TEncodeError::UnknownInstruction;
    return result;
  }
  const int64_t current = currentByte / 2;
  const int64_t start = routineStartByte / 2;
  int64_t values[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    // SER names its register although the row has no field for it.
    const bool present = n == 0 ? desc->HasOperand1() || record.Instruction == iSER
                                : desc->HasOperand2();
    // SER's register must be resolved because EncodeInstruction turns the row into LDI; left at 0,
    // it would be encoded as R16.
    if (present) values[n] = OperandValue(record, n, start, current, resolver).Value;
  }
  const TEncodedInstr code =
      EncodeInstruction(record.Instruction, values[0], values[1], resolver.IsXmega());
  if (code.Error != TEncodeError::None) {
    result.Error = code.Error;
    return result;
  }
  // Low byte first, and the first word sits in the low 16 bits: 0x940E is written as 0E 94.
  for (int i = 0; i < code.Size; ++i) out[i] = static_cast<uint8_t>(code.Code >> (8 * i));
  result.Size = code.Size;
  return result;
}

namespace {

std::string Signed(const char* head, int64_t v) {
  // "$+5" or "$-5"
  return std::string(head) + (v >= 0 ? "+" : "") + std::to_string(v);
}

}  // namespace

std::string FillFormat(const char* format, const std::string& a, const std::string& b) {
  return platform::FormatMessageText(format, {a, b});
}

// Works from names and distances, so it needs no current address: relative kinds print as $ with
// the signed value.
std::string OperandText(const TCodeStruct& record, int n, const TRecordResolver& resolver) {
  const uint8_t kind = record.OperandKind(n);
  const int32_t v = record.Value(n);
  const std::string offset = std::to_string(record.Offset(n));
  const bool isLdi = record.Instruction == iLDI;
  switch (kind) {
    case okNone:
      return {};
    case okSymbol:
      if (isLdi && resolver.IsVariableOrRoutine(v)) return "lo_addr(" + resolver.AsmName(v) + ")";
      return resolver.AsmName(v) + "+" + offset;
    case okExternConstByte: {
      const std::optional<uint8_t> b = resolver.ExternConstantByte(v, record.Offset(n));
      return b ? std::to_string(*b) : std::string();
    }
    case okHigherRelative:
      return Signed("higher_addr($", v) + ")";
    case okNumber: {
      const TInstrDesc* desc = InstrAt(record.Instruction);
      // An unknown row counts as having no operand class, so its number prints plainly.
      const uint8_t cls = desc == nullptr ? uint8_t{ocNone} : (n == 0 ? desc->Class1 : desc->Class2);
      switch (cls) {
        case ocRegister:
          return "R" + std::to_string(v);
        case ocAddress: {
          const std::string name = resolver.VariableAt(v);
          if (name.empty()) return std::to_string(v);
          return isLdi ? "lo_addr(" + name + ")" : name;
        }
        case ocCode: {
          const std::string name = resolver.RoutineAt(v);
          return name.empty() ? std::to_string(v) : name;
        }
        case ocImmediate: {
          // LDI often loads half of an address, so a number at which the resolver finds a variable
          // is shown by that name; other instructions print the number.
          if (isLdi) {
            const std::string name = resolver.VariableAt(v);
            if (!name.empty()) return "lo_addr(" + name + ")";
          }
          return std::to_string(v);
        }
        default:
          return std::to_string(v);
      }
    }
    case okLoAddr:
      return "lo_addr(" + resolver.AsmName(v) + "+" + offset + ")";
    case okHiAddr:
      return "hi_addr(" + resolver.AsmName(v) + "+" + offset + ")";
    case okHigherAddr:
      return "higher_addr(" + resolver.AsmName(v) + "+" + offset + ")";
    case okLabel:
      return resolver.LabelText(v);
    case okLabelHi:
      return "hi_addr(" + resolver.LabelText(v) + ")";
    case okImmediate:
      return std::to_string(v);
    case okRelative:
      return Signed("$", v);
    case okBitPos:
      return std::to_string(resolver.BitPosition(v));
    case okBitMask:
      return std::to_string(int64_t{1} << (resolver.BitPosition(v) & 31));
    case okLabelHigher:
      return "higher_addr(" + resolver.LabelText(v) + ")";
    case okHiRelative:
      return Signed("hi_addr($", v) + ")";
    default:
      return {};
  }
}

// Markers without a listing line give an empty string. Kinds not named in the switch, instructions
// among them, go on to the table's format.
std::string RecordText(const TCodeStruct& record, const TRecordResolver& resolver) {
  switch (record.Kind) {
    case rkLabel:
      return resolver.LabelText(record.Value1) + ":";
    case rkRoutineEnd:
      return "; end of " + resolver.AsmName(record.Value1);
    case rkSourceLine: {
      if (!resolver.WithSourceLines()) return {};
      const std::vector<std::string>* lines = resolver.SourceLines(record.Value1);
      std::string text;
      // No line list at all means the source is unresolved, while an empty list leaves the text
      // blank.
      if (lines == nullptr) {
        text = "unresolved line";
      } else if (!lines->empty()) {
        const int64_t line = record.Value2;
        // Source lines count from 1, the vector from 0.
        if (line < 1 || line > static_cast<int64_t>(lines->size()))
          text = "unresolved line";
        else
          text = platform::Trim((*lines)[static_cast<size_t>(line - 1)]);
      }
      return ";" + resolver.SourceFileName(record.Value1) + "," + std::to_string(record.Value2) +
             " :: \t\t" + text;
    }
    case rkRegister: {
      const std::string reg = std::to_string(record.Value2);
      // Instruction serves as a flag in this kind: 0 marks the start of the register's use,
      // anything else the end.
      return "; " + resolver.SymbolName(record.Value1) +
             (record.Instruction != 0 ? " end " : " start ") + "address is: " + reg + " (R" +
             reg + ")";
    }
    case rkRoutineStart:
    case rkAsmOperand:
    case rkStatementStart:
    case rkSignature:
    case rkRefVariable:
    case rkRefConstant:
    case rkDeleted:
      return {};
    default:
      break;
  }
  const TInstrDesc* desc = InstrAt(record.Instruction);
  if (desc == nullptr) return {};
  // Without operands the format is printed as it stands and doesn't pass through FillFormat.
  if (record.OperandKinds == 0) return std::string("\t") + desc->Format;
  return "\t" + FillFormat(desc->Format, OperandText(record, 0, resolver),
                           OperandText(record, 1, resolver));
}

}  // namespace qb
