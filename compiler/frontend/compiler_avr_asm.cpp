// Inline assembly: asm lines checked against the instruction table and
// emitted as assembly instructions, and the return instruction.
//
// A line is split into its mnemonic and up to two operands; a mnemonic ending
// in ":" defines a label. The mnemonic selects the first row of the
// instruction table, the pointer operands of LD, ST, LDD, STD, LPM, ELPM and
// SPM select the addressing row. Operands are numbers, symbols (by assembler
// name), labels, the current address ("$" or "PC") and the operand functions
// lo_addr, hi_addr, higher_addr, bitPos and bitMask, each with offsets
// written as "+n" or "-n". The registers an instruction touches go into the
// routine's register-use set.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/compiler_avr.h"
#include "compiler/ir/optimizer.h"
#include "compiler/isa/encoding.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

// Operand kinds of an assembly operand record.
enum : int32_t {
  akSymbol = 1,
  akExternalConstant = 2,
  akHereByte2 = 3,
  akDataAddress = 4,
  akSymbolHigh = 6,
  akSymbolByte2 = 7,
  akLabel = 8,
  akLabelHigh = 9,
  akImmediate = 10,
  akHere = 11,
  akBitPos = 12,
  akBitMask = 13,
  akHereHigh = 15,
};

// The operand functions, in the order they are tried.
enum TAsmFunction { afBitPos, afBitMask, afLoAddr, afHiAddr, afHigherAddr, afCount };
constexpr std::array<std::string_view, afCount> kFunctionNames = {"bitPos", "bitMask", "lo_addr",
                                                                  "hi_addr", "higher_addr"};

struct TUnwrapped {
  std::string Text;
  std::array<bool, afCount> Used{};
};

// name(x) -> x, for the first function that matches (all of them, in turn,
// for jump targets).
TUnwrapped UnwrapFunctions(const std::string& operand, bool all) {
  TUnwrapped u;
  u.Text = operand;
  for (int f = 0; f < afCount; ++f) {
    const std::string prefix = std::string(kFunctionNames[f]) + "(";
    if (u.Text.size() >= prefix.size() &&
        platform::AnsiSameText(std::string_view(u.Text).substr(0, prefix.size()), prefix)) {
      u.Text = platform::Trim(std::string_view(u.Text).substr(prefix.size()));
      u.Used[f] = true;
      if (!all) break;
    }
  }
  return u;
}

// Removes a trailing ")" and the "+n"/"-n" offsets from the right; false on
// an offset that is not an integer literal.
bool SplitOffsets(std::string& text, int64_t& offset) {
  offset = 0;
  if (!text.empty() && text.back() == ')') text.pop_back();
  for (;;) {
    const size_t at = text.find_last_of("+-");
    if (at == std::string::npos) break;
    int64_t value = 0;
    if (!TryParseIntLiteral(std::string_view(text).substr(at + 1), value)) return false;
    const bool overflow = text[at] == '+' ? __builtin_add_overflow(offset, value, &offset)
                                          : __builtin_sub_overflow(offset, value, &offset);
    if (overflow) return false;
    text.erase(at);
  }
  if (text.empty()) text = "0";
  return true;
}

// A value plus an offset, modulo 2^64: only its low bytes are used.
int64_t WrappingSum(int64_t value, int64_t offset) {
  return static_cast<int64_t>(static_cast<uint64_t>(value) + static_cast<uint64_t>(offset));
}

bool IsBitType(const TSymbol* s) { return s->TypeCode == tcSBit || s->TypeCode == tcBit; }

// Rows whose operand B is a source register.
bool HasSourceRegisterB(int record) {
  switch (record) {
    case iADC: case iADD: case iAND: case iCP: case iCPC: case iCPSE: case iEOR:
    case iFMUL: case iFMULS: case iFMULSU: case iMOV: case iMOVW: case iMUL: case iMULS:
    case iMULSU: case iNEG: case iOR: case iOUT: case iSBC: case iSUB: case i_SPM_Zi:
      return true;
    default:
      return record >= iST_X && record <= iSTS;
  }
}

// Rows whose operand A names no register that they write or read: branches,
// flag, call, return and skip instructions and the loads with a pointer
// operand.
bool OperandANotRegister(int record) {
  static constexpr int kRanges[][2] = {{6, 6},   {8, 29},   {31, 32}, {34, 37}, {39, 42},
                                       {49, 50}, {52, 53},  {58, 59}, {63, 68}, {70, 73},
                                       {77, 78}, {87, 87},  {90, 90}, {94, 96}, {101, 103},
                                       {108, 111}, {113, 118}, {135, 135}};
  for (const auto& r : kRanges)
    if (record >= r[0] && record <= r[1]) return true;
  return false;
}

bool IsMultiplication(int record) {
  return record == iFMUL || record == iFMULS || record == iFMULSU || record == iMUL ||
         record == iMULS || record == iMULSU;
}

uint32_t RegisterBit(int64_t value) { return 1u << (static_cast<uint64_t>(value) % 32); }

// The registers an instruction touches.
uint32_t RegisterUse(int record, const TAsmOperandRec& a, const TAsmOperandRec& b) {
  uint32_t mask = 0;
  const bool usesZ = (record >= 49 && record <= 53) || record == 58 || record == 59 ||
                     (record >= 70 && record <= 73) || (record >= 76 && record <= 78) ||
                     record == 118 || (record >= 126 && record <= 129) || record == 136;
  if (usesZ) mask |= RegisterBit(30) | RegisterBit(31);
  if (record == 51 || record == 76 || record == 118) mask |= RegisterBit(0);
  if ((record >= 63 && record <= 65) || (record >= 119 && record <= 121))
    mask |= RegisterBit(26) | RegisterBit(27);
  if ((record >= 66 && record <= 69) || (record >= 122 && record <= 125))
    mask |= RegisterBit(28) | RegisterBit(29);
  auto registerOf = [](const TAsmOperandRec& op, uint32_t& m, int64_t& n) {
    if (!op.Present) {
      n = 0;
      m |= RegisterBit(0);
      return true;
    }
    if (op.Kind == akDataAddress || op.Kind == akImmediate) {
      n = op.Value;
      m |= RegisterBit(n);
      return true;
    }
    return false;
  };
  int64_t n = 0;
  if (HasSourceRegisterB(record)) {
    const bool known = registerOf(b, mask, n);
    if (IsMultiplication(record)) mask |= RegisterBit(0) | RegisterBit(1);
    if (record == iMOVW && known) mask |= RegisterBit(n + 1);
  }
  // The loads through a pointer write the register of operand A, which the
  // row list above leaves out: a routine that loads into a register destroys
  // it, and its callers and interrupt entries must know.
  const bool pointerLoad = record == 52 || record == 53 || (record >= 63 && record <= 68) ||
                           (record >= 70 && record <= 73) || record == 77 || record == 78;
  if (!OperandANotRegister(record) || pointerLoad) {
    const bool known = registerOf(a, mask, n);
    if (known && (record == iADIW || record == iMOVW || record == iSBIW))
      mask |= RegisterBit(n + 1);
  }
  return mask;
}

// The addressing row of a mnemonic by its pointer operand; consumes the
// operand it used.
int SelectAddressingRow(const std::string& mnemonic, int record, std::string& a, std::string& b) {
  static constexpr std::string_view kPointers[] = {"X", "X+", "-X", "Y", "Y+", "-Y",
                                                   "Z", "Z+", "-Z"};
  static constexpr int kLoad[] = {63, 64, 65, 66, 67, 68, 70, 71, 72};
  static constexpr int kStore[] = {119, 120, 121, 122, 123, 124, 126, 127, 128};
  auto pointerIndex = [](const std::string& text) {
    for (int i = 0; i < 9; ++i)
      if (platform::AnsiSameText(text, kPointers[i])) return i;
    return -1;
  };
  auto startsWith = [](const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           platform::AnsiSameText(std::string_view(text).substr(0, prefix.size()), prefix);
  };
  if (mnemonic == "ELPM" || mnemonic == "LPM") {
    const bool elpm = mnemonic == "ELPM";
    if (platform::AnsiSameText(b, "Z")) {
      b.clear();
      return elpm ? iELPM_Z : iLPM_Z;
    }
    if (platform::AnsiSameText(b, "Z+")) {
      b.clear();
      return elpm ? iELPM_ZPlus : iLPM_ZPlus;
    }
  } else if (mnemonic == "LD") {
    const int i = pointerIndex(b);
    if (i >= 0) {
      b.clear();
      return kLoad[i];
    }
  } else if (mnemonic == "LDD") {
    if (startsWith(b, "Y+") || startsWith(b, "Z+")) {
      const bool y = b[0] == 'Y' || b[0] == 'y';
      b = b.substr(2);
      return y ? iLDD_Y : iLDD_Z;
    }
  } else if (mnemonic == "SPM") {
    if (platform::AnsiSameText(a, "Z+")) {
      a.clear();
      return i_SPM_Zi;
    }
  } else if (mnemonic == "ST") {
    const int i = pointerIndex(a);
    if (i >= 0) {
      a = b;
      b.clear();
      return kStore[i];
    }
  } else if (mnemonic == "STD") {
    if (startsWith(a, "Y+") || startsWith(a, "Z+")) {
      const bool y = a[0] == 'Y' || a[0] == 'y';
      a = a.substr(2);
      return y ? iSTD_Y : iSTD_Z;
    }
  }
  return record;
}

// Splits a line into the mnemonic (up to the first blank or tab) and the
// operands (the rest without blanks or tabs, split at ",").
void SplitLine(const std::string& line, std::string& mnemonic, std::string& a, std::string& b,
               bool& more) {
  const size_t end = line.find_first_of(" \t");
  mnemonic = line.substr(0, end);
  std::string rest;
  if (end != std::string::npos)
    for (char c : line.substr(end))
      if (c != ' ' && c != '\t') rest += c;
  a.clear();
  b.clear();
  more = false;
  if (rest.empty()) return;
  const size_t comma = rest.find(',');
  a = rest.substr(0, comma);
  if (comma == std::string::npos) return;
  const size_t second = rest.find(',', comma + 1);
  b = rest.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1);
  more = second != std::string::npos;
}

int32_t ByteOf(int64_t value, int n) { return static_cast<int32_t>((value >> (8 * n)) & 0xFF); }

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// The state of one instruction line being checked.
struct TAsmLineContext {
  TPascalCompilerAVR& C;
  const std::string& Line;
  int32_t SourceLine;
  TSourcePosition Position;
};

// Finds a label of the current routine: its declared labels first, then its
// labels in the label list. -1 when there is none.
int32_t FindRoutineLabel(TPascalCompilerAVR& c, const std::string& name) {
  TSymbol* holder = RoutineOf(c.CurrentRoutine);
  if (holder != nullptr && holder->Routine && holder->Routine->Labels) {
    const std::string lower = platform::AnsiLowerCase(name);
    for (const TNamedLabel& label : *holder->Routine->Labels)
      if (label.Name == lower) return label.Number;
  }
  for (int32_t i = c.FirstRoutineLabel; i < c.LabelList->Count(); ++i)
    if (platform::AnsiSameText(c.LabelList->Strings(i), name)) return i;
  return -1;
}

int32_t ReportAsm(TAsmLineContext& x, int32_t code, std::string_view a, std::string_view b = {}) {
  return x.C.Error(code, x.Position, a, b);
}

// Evaluates an operand as a jump target.
TAsmOperandRec EvaluateJumpTarget(TAsmLineContext& x, const std::string& operand) {
  TPascalCompilerAVR& c = x.C;
  TAsmOperandRec op;
  op.Present = 1;
  TUnwrapped u = UnwrapFunctions(operand, true);
  int64_t offset = 0;
  if (!SplitOffsets(u.Text, offset)) {
    ReportAsm(x, 13, x.Line);
    return op;
  }
  auto reduce = [&](int64_t value) -> int32_t {
    if (u.Used[afLoAddr]) return ByteOf(value, 0);
    if (u.Used[afHiAddr]) return ByteOf(value, 1);
    if (u.Used[afHigherAddr]) return ByteOf(value, 2);
    return static_cast<int32_t>(value);
  };
  const std::string& name = u.Text;
  int64_t literal = 0;
  if (TryParseIntLiteral(name, literal) && literal >= 0) {
    op.Value = reduce(WrappingSum(literal, offset));
    op.Kind = akImmediate;
    return op;
  }
  if (name == "$" || name == "PC") {
    op.Value = static_cast<int32_t>(offset);
    op.Kind = u.Used[afHiAddr] ? akHereHigh : u.Used[afHigherAddr] ? akHereByte2 : akHere;
    return op;
  }
  if (TSymbol* routine = c.FindRoutineByAssemblerName(name)) {
    op.Symbol = routine;
    op.Offset = static_cast<int32_t>(offset);
    op.Kind = u.Used[afHiAddr] ? akSymbolHigh : akSymbol;
    for (int f : {afBitPos, afBitMask, afHigherAddr})
      if (u.Used[f]) ReportAsm(x, 41, kFunctionNames[f], operand);
    return op;
  }
  const int32_t saved = c.QuietLookup;
  c.QuietLookup = 1;
  TSymbol* constant = c.FindByAssemblerName(name);
  c.QuietLookup = static_cast<uint8_t>(saved);
  if (constant != nullptr && constant->IsConstant() && !optsupport::IsAggregate(constant) &&
      SymbolIntValue(constant) >= 0) {
    op.Value = reduce(WrappingSum(SymbolIntValue(constant), offset));
    op.Kind = akImmediate;
    return op;
  }
  int32_t label = FindRoutineLabel(c, name);
  if (label < 0) {
    label = c.LabelList->AddObject(name, x.SourceLine + 1);
    c.AsmLabelNames.push_back(name);
    c.AsmLabelNumbers.push_back(label);
  }
  c.LabelList->MarkUsed(label);
  op.Value = label;
  op.Kind = u.Used[afHiAddr] ? akLabelHigh : akLabel;
  if (offset != 0) ReportAsm(x, 13, x.Line);
  return op;
}

// Evaluates an operand as a value. Sets maybeLabel (and reports nothing)
// when the name is unknown and the caller accepts a label there.
TAsmOperandRec EvaluateValue(TAsmLineContext& x, const std::string& operand, bool labelAllowed,
                             bool& maybeLabel) {
  TPascalCompilerAVR& c = x.C;
  maybeLabel = false;
  TAsmOperandRec op;
  op.Present = 1;
  TUnwrapped u = UnwrapFunctions(operand, false);
  int64_t offset = 0;
  if (!SplitOffsets(u.Text, offset)) {
    ReportAsm(x, 13, x.Line);
    return op;
  }
  const std::string& name = u.Text;
  auto reportFunctions = [&] {
    for (int f = 0; f < afCount; ++f)
      if (u.Used[f]) ReportAsm(x, 41, kFunctionNames[f], operand);
  };
  int64_t literal = 0;
  if (TryParseIntLiteral(name, literal)) {
    op.Value = static_cast<int32_t>(WrappingSum(literal, offset));
    op.Kind = akImmediate;
    reportFunctions();
    return op;
  }
  TSymbol* s = c.FindByAssemblerName(name);
  if (s == nullptr) s = c.FindRoutineByAssemblerName(name);
  if (s == nullptr) {
    if (labelAllowed) {
      maybeLabel = true;
      return op;
    }
    ReportAsm(x, 3, name);
    s = c.NewPlaceholderSymbol();
  }
  const bool bitFunction = u.Used[afBitPos] || u.Used[afBitMask];
  if (s->Kind == skConstant && s->IsSimpleType()) reportFunctions();
  if (bitFunction && !IsBitType(s))
    ReportAsm(x, 75, kFunctionNames[u.Used[afBitPos] ? afBitPos : afBitMask], operand);
  if (s->IsConstant() && !optsupport::IsAggregate(s)) {
    if (IsExternalSymbol(s)) {
      op.Symbol = s;
      op.Kind = akExternalConstant;
      op.Offset = static_cast<int32_t>(offset);
      return op;
    }
    // A constant with "+n" names byte n of its value.
    if (offset < 0 || offset > 7) {
      ReportAsm(x, 5, operand);
      offset = 0;
    }
    op.Value = s->Value[static_cast<size_t>(offset)];
    op.Kind = akImmediate;
    return op;
  }
  const bool routine = s->Kind == skFunction || s->TypeCode == tcRoutine;
  if (s->Address < 0 || routine || bitFunction) {
    op.Symbol = s;
    op.Offset = static_cast<int32_t>(offset);
    op.Kind = u.Used[afBitPos]      ? akBitPos
              : u.Used[afBitMask]   ? akBitMask
              : u.Used[afHiAddr]    ? akSymbolHigh
              : u.Used[afHigherAddr] ? akSymbolByte2
                                     : akSymbol;
    return op;
  }
  const int64_t address = WrappingSum(s->Address, offset);
  if (u.Used[afLoAddr] || u.Used[afHiAddr] || u.Used[afHigherAddr]) {
    op.Value = ByteOf(address, u.Used[afLoAddr] ? 0 : u.Used[afHiAddr] ? 1 : 2);
    op.Kind = akImmediate;
  } else {
    op.Value = static_cast<int32_t>(address);
    op.Kind = akDataAddress;
  }
  return op;
}

bool IsInterruptHandler(TPascalCompilerAVR& c, TSymbol* routine) {
  if (c.McuInfo == nullptr) return false;
  TSymbol* holder = RoutineOf(routine);
  int64_t address = holder != nullptr && holder->Routine && holder->Routine->VectorAddress >= 0
                        ? holder->Routine->VectorAddress
                        : routine->Address;
  return address >= 0 && c.McuInfo->IsInterruptVector(address);
}

}  // namespace

int32_t TPascalCompilerAVR::EmitAsmLines(const std::string& text, int32_t variant,
                                         int32_t sourceLine, uint8_t flag) {
  return Guarded<int32_t>("EmitAsmLines", ErrorCount, [&]() -> int32_t {
    std::string line = text.substr(0, text.find(';'));
    line = platform::Trim(line);
    if (line.empty()) return ErrorCount;
    std::string mnemonic, a, b;
    bool more = false;
    SplitLine(line, mnemonic, a, b, more);
    const TSourcePosition position = MakePosition(sourceLine, 1);
    TSymbol* holder = RoutineOf(CurrentRoutine);
    TFuncContent* content = holder != nullptr ? holder->Routine.get() : nullptr;

    // A label definition, possibly followed by an instruction.
    if (!mnemonic.empty() && mnemonic.back() == ':') {
      const std::string name = platform::Trim(mnemonic.substr(0, mnemonic.size() - 1));
      int32_t label = FindRoutineLabel(*this, name);
      if (label >= 0) {
        if (LabelList->Objects(label) != 0)
          LabelList->SetObject(label, 0);
        else
          Error(34, position, line);
      } else {
        label = LabelList->NewLabel();
      }
      LabelList->SetString(label, name);
      TAsmOperandRec operand;
      operand.Value = label;
      operand.Kind = akLabel;
      operand.Present = 1;
      Machine->EmitAsm(-1, operand, TAsmOperandRec(), 2);
      const size_t end = line.find(':');
      const std::string rest = platform::Trim(line.substr(end + 1));
      if (!rest.empty()) EmitAsmLines(rest, variant, sourceLine, flag);
      return ErrorCount;
    }

    TAsmLineContext x{*this, line, sourceLine, position};
    const int32_t errorsBefore = ErrorCount;
    mnemonic = platform::AnsiUpperCase(mnemonic);
    int record = FindInstruction(mnemonic);
    TAsmOperandRec opA, opB;
    if (record < 0) {
      Error(13, position, line);
      Machine->EmitAsm(0, opA, opB, variant);
      return ErrorCount;
    }
    bool available = instr_desc[record].available != 0;
    if (McuInfo != nullptr) available = McuInfo->SupportedInstructions().test(record);
    // The system libraries serve every device of a library folder: their
    // far-flash copies name ELPM, and their routines call one another with
    // CALL, which the linker shortens to RCALL where the callee is near or,
    // on a core without CALL, turns into a call through Z.
    const bool systemLibrary = platform::AnsiLowerCase(MessageFileName).find("__lib_system") != std::string::npos;
    const bool libraryElpm = record >= iELPM && record <= iELPM_ZPlus && systemLibrary;
    const bool libraryCall = record == iCALL && systemLibrary;
    if (!available && !libraryElpm && !libraryCall) {
      Error(79, position, mnemonic, DeviceName);
      Machine->EmitAsm(record, opA, opB, variant);
      return ErrorCount;
    }
    record = SelectAddressingRow(mnemonic, record, a, b);
    const TInstrDesc& desc = instr_desc[record];
    (void)more;  // a third operand is ignored

    const bool jumpWithOneOperand =
        (desc.Flags & ifJump) != 0 && desc.HasOperand1() && !desc.HasOperand2();
    const bool call = (desc.Flags & ifCall) != 0;
    bool tooMany = false;
    if (!desc.HasOperand1() && (!a.empty() || !b.empty())) tooMany = true;
    if (desc.HasOperand1() && !desc.HasOperand2() && !b.empty()) tooMany = true;
    if (tooMany) Error(13, position, line);
    // A jump or call without its target would jump to address 0.
    if ((desc.Flags & (ifJump | ifCall)) != 0 &&
        ((desc.HasOperand1() && a.empty()) || (desc.HasOperand2() && b.empty())))
      Error(13, position, line);
    if (!tooMany || desc.HasOperand1()) {
      if (desc.HasOperand1() && !a.empty()) {
        if (jumpWithOneOperand) {
          opA = EvaluateJumpTarget(x, a);
        } else {
          bool maybeLabel = false;
          opA = EvaluateValue(x, a, call, maybeLabel);
          if (maybeLabel) opA = EvaluateJumpTarget(x, a);
        }
      }
      if (desc.HasOperand2() && !b.empty()) {
        bool maybeLabel = false;
        opB = EvaluateValue(x, b, record == iLDI, maybeLabel);
        if (maybeLabel) opB = EvaluateJumpTarget(x, b);
      }
    }

    // An operand the instruction cannot take (a register outside its
    // class, a number outside its field) would be encoded as another one.
    // An operand already reported is not reported again.
    const bool xmega = IsXmegaDeviceName(DeviceName);
    for (int n = 0; n < 2 && ErrorCount == errorsBefore; ++n) {
      const TAsmOperandRec& op = n == 0 ? opA : opB;
      if (!op.Present || (op.Kind != akDataAddress && op.Kind != akImmediate)) continue;
      const TOperandRange range = OperandRange(record, n, xmega);
      if (!range.Contains(op.Value)) Error(5, position, line + ": " + OperandRangeText(range) + " required");
    }

    if (content != nullptr) {
      const uint32_t mask = RegisterUse(record, opA, opB);
      content->UsedRegisters |= mask;
      AsmRegisterMask |= mask;
    }

    // Calls and jumps: the callees of the routine and the register use of
    // a target that is not known.
    const bool jump = (desc.Flags & ifJump) != 0;
    const bool symbolA = opA.Kind == akSymbol || opA.Kind == akSymbolHigh;
    if (content != nullptr && (call || (jump && symbolA && opA.Symbol != nullptr))) {
      TSymbol* target = symbolA ? opA.Symbol : nullptr;
      const bool isRoutine = target != nullptr && (target->Kind == skFunction ||
                                                   RoutineOf(target) != nullptr);
      if (!isRoutine) {
        content->UsedRegisters = kAllRegisters;
        AsmReferences.push_back(nullptr);
      } else if (call) {
        holder->AddCallee(target);
        AsmReferences.push_back(target);
      } else if (!platform::AnsiSameText(target->Name, "main") &&
                 !IsInterruptHandler(*this, target)) {
        holder->AddCallee(target);
        AsmReferences.push_back(target);
      }
    }
    if (content != nullptr && jump && !content->NoSSA) {
      const TAsmOperandRec* labelOperand = nullptr;
      if (desc.Class1 == ocCode) labelOperand = &opA;
      else if (desc.Class2 == ocCode) labelOperand = &opB;
      if (labelOperand != nullptr && labelOperand->Kind == akLabel &&
          labelOperand->Value < AsmLabelCount) {
        content->NoSSA = true;
        if (SsaEnabled) Hint(21, position, "Jumping out of asm block stops SSA optimization");
      }
    }
    Machine->EmitAsm(record, opA, opB, variant);
    return ErrorCount;
  });
}

int32_t TPascalCompilerAVR::EmitReturnInstruction() {
  NextToken();
  return EmitAsmLines("RET", 0, CurrentLine(), 1);
}

}  // namespace qb
