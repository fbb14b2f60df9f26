/*
 * Renders the intermediate code as readable text, one line per instruction. DumpMachine passes the
 * whole list to DumpRange, which calls DumpInstruction for each entry; that in turn formats
 * symbols through DumpOperand. The helpers substitute placeholder text for unknown codes, null
 * operands and label numbers outside the list, so an incomplete instruction can still be printed.
 * The machine and its instructions are only read.
 */
#include "compiler/ir/mir_dump.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "compiler/ir/mir_machine.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

namespace {

// Joins texts by appending (no temporaries inserted at the front).
template <class... T>
std::string Cat(const T&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

const char* KindName(uint8_t kind) {
  switch (kind) {
    case ikNone: return "none";
    case ikAssign: return "assign";
    case ikGoto: return "goto";
    case ikCondJump: return "condjump";
    case ikCall: return "call";
    case ikReturn: return "return";
    case ikNop: return "nop";
    case ikLabel: return "label";
    case ikRoutineBegin: return "begin";
    case ikRoutineEnd: return "end";
    case ikAsm: return "asm";
    case ikPop: return "pop";
    case ikRemoved: return "removed";
    case ikVarLocation: return "location";
    default: return "kind?";
  }
}

std::string OpName(uint8_t op) {
  // Indexed by operator value, so the order must follow the op constants in mir.h; 26 and 27 have
  // no constant there and hold placeholders that keep opNone at 29 and opPhi at 30.
  static const char* const kNames[] = {
      "add", "sub", "mul", "div", "mod", "eq", "ne", "gt", "lt", "ge", "le", "shr", "shl",
      "and", "or", "xor", "not", "bitnot", "addr", "deref", "cast", "check", "push", "copy",
      "neg", "setbit", "op26", "op27", "op28", "none", "phi"};
  if (op < std::size(kNames)) return kNames[op];
  return Cat("op", std::to_string(op));
}

std::string TypeName(uint8_t code) {
  std::string name = TypeCodeName(code);
  return name.empty() ? (code == tcNone ? std::string("none") : Cat("type", std::to_string(code))) : name;
}

std::string LabelName(int32_t label, const TLabelList* labels) {
  // Without a list, or for a number outside it such as the default Target -1, the raw number is
  // printed, here "L#-1".
  if (labels != nullptr && label >= 0 && label < labels->Count()) return labels->Strings(label);
  return Cat("L#", std::to_string(label));
}

std::string ConstantText(const TSymbol& s) {
  if (s.IsFloatType()) {
    char text[40];
    // Nine significant digits are enough to tell any two single-precision values apart.
    std::snprintf(text, sizeof text, "%.9g", SymbolFloatValue(&s));
    return Cat(text, ":", TypeName(s.TypeCode), std::to_string(s.Size));
  }
  return Cat(std::to_string(s.IntValue()), ":", TypeName(s.TypeCode));
}

std::string CastOperand(const TSymbol* operand, const TSymbol* cast) {
  std::string text = DumpOperand(operand);
  if (cast != nullptr) text = Cat("(", TypeName(cast->TypeCode), ")", text);
  return text;
}

}  // namespace

std::string DumpOperand(const TSymbol* s) {
  if (s == nullptr) return "-";
  // A pointer literal prints as "@" and a name taken from the owner of its base type, or from the
  // base type itself when it has no owner; AsmName stands in for an empty Name.
  if (s->Kind == skLiteral && s->TypeCode == tcPointer && s->BaseType != nullptr) {
    const TSymbol* target = s->BaseType->Owner != nullptr ? s->BaseType->Owner : s->BaseType;
    return Cat("@", target->Name.empty() ? target->AsmName : target->Name);
  }
  // An unnamed constant shows its value; a named one passes on to the lines below.
  if (s->Kind == skLiteral || (s->Kind == skConstant && s->Name.empty())) return ConstantText(*s);
  if (s->Referent != nullptr) return Cat("[", DumpOperand(s->Referent), "]");
  return s->Name.empty() ? (s->AsmName.empty() ? "?" : s->AsmName) : s->Name;
}

std::string DumpInstruction(const TinstMIR& i, const TLabelList* labels) {
  std::string line = KindName(i.Kind);
  // Width is stored as bytes minus one, so a stored 1 prints as w2.
  const std::string width = Cat("w", std::to_string(InstrOperandWidth(i) + 1));
  switch (i.Kind) {
    case ikAssign:
    case ikCondJump: {
      line += Cat(" ", OpName(i.Operator), " ", width, " ");
      if (i.Kind == ikAssign) line += Cat(DumpOperand(i.Dest), " <- ");
      // A phi whose PhiArgs is not set takes the ordinary operand path, where a null Src1 prints
      // as "-".
      if (i.Operator == opPhi && i.PhiArgs) {
        line += "phi(";
        for (size_t k = 0; k < i.PhiArgs->size(); ++k)
          line += Cat(k ? ", " : "", DumpOperand((*i.PhiArgs)[k]));
        line += ")";
      } else {
        line += CastOperand(i.Src1, i.Src1Cast);
        if (i.Src2 != nullptr) line += Cat(", ", CastOperand(i.Src2, i.Src2Cast));
      }
      if (i.Kind == ikCondJump) line += Cat(" -> ", LabelName(i.Target, labels));
      break;
    }
    case ikGoto:
    case ikLabel:
      line += Cat(" ", LabelName(i.Target, labels));
      break;
    case ikCall:
      line += Cat(" ", DumpOperand(i.Src1));
      if (i.Dest != nullptr) line += Cat(" -> ", DumpOperand(i.Dest));
      break;
    case ikReturn:
      if (i.Dest != nullptr) line += Cat(" ", DumpOperand(i.Dest));
      break;
    case ikRoutineBegin:
    case ikRoutineEnd:
      line += Cat(" ", DumpOperand(i.Src1));
      break;
    case ikAsm:
      // For ikAsm Width is a variant number rather than a size, so it is printed without adding
      // one.
      line += Cat(" tag=", std::to_string(i.Tag), " variant=", std::to_string(i.Width));
      break;
    case ikPop:
      line += Cat(" ", width, " ", DumpOperand(i.Dest));
      break;
    default:
      break;
  }
  return line;
}

std::string DumpRange(const TMIRmachine& machine, int32_t first, int32_t last,
                      const TLabelList* labels) {
  std::string out;
  // Both ends are clamped; for an empty machine last becomes -1 and the loop does not run, giving
  // an empty string.
  if (first < 0) first = 0;
  if (last >= machine.Count()) last = machine.Count() - 1;
  for (int32_t k = first; k <= last; ++k) {
    const TinstMIR& i = *machine.Items(k);
    const bool edge = i.Kind == ikRoutineBegin || i.Kind == ikRoutineEnd;
    out += Cat(edge ? "" : "  ", DumpInstruction(i, labels), "\n");
  }
  return out;
}

std::string DumpMachine(const TMIRmachine& machine, const TLabelList* labels) {
  return DumpRange(machine, 0, machine.Count() - 1, labels);
}

}  // namespace qb
