// The call-depth report: the call tree of every entry routine as indented
// text, with the deepest stack use of each tree, checked against the stack
// space the placement left.
//
// The walk keeps its own stack of routines, so a call chain of any length
// costs heap, not host stack. A routine met again is not walked again: the
// lines of its first visit are repeated with the new indentation.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>

#include "compiler/avr/linker/linker.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

struct TTreeItem {
  int32_t First = 0;  // line of the first visit
  int32_t Last = 0;   // last line of its subtree
  int32_t Depth = 0;  // bytes of stack the routine and its deepest callee chain use
};

struct TTreeFrame {
  TSymbol* Routine = nullptr;
  int32_t Level = 0;
  std::vector<TSymbol*> Calls;
  size_t Next = 0;
  int32_t Deepest = 0;
  std::vector<TSymbol*> Handled;
  bool Stop = false;
};

bool IsRoutinePointer(const TSymbol* s) { return s->TypeCode == tcPointer && s->Kind != skFunction; }

size_t LeadingTabs(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && line[n] == '\t') ++n;
  return n;
}

}  // namespace

std::vector<TSymbol*> TAvrLinker::CallListOf(TSymbol* routine) {
  std::vector<TSymbol*> calls;
  auto add = [&](TSymbol* owner, int32_t unit) {
    if (!owner->Routine || !owner->Routine->Callees) return;
    for (const TCalleeRef& call : *owner->Routine->Callees) {
      SelectUnit(unit);
      TSymbol* callee = call.Symbol != nullptr ? call.Symbol : SymbolRef(call.RecordIndex);
      if (callee != nullptr) calls.push_back(callee);
    }
  };
  add(routine, UnitOf(routine));
  for (TSymbol* p : FPlaceholders)
    if (platform::AnsiSameText(p->AsmName, routine->AsmName)) add(p, UnitOf(p));
  return calls;
}

int32_t TAvrLinker::FrameSize(const TSymbol* routine) const {
  int64_t size = FMcu != nullptr && FMcu->RomEnd() > 0x1FFFF ? 5 : 4;
  if (!routine->Routine) return static_cast<int32_t>(size);
  int64_t bits = 0;
  if (routine->Routine->Locals) {
    for (const TSymbol* v : *routine->Routine->Locals) {
      // A local has a type when it carries a type code: the library file
      // gives scalar locals their code only, no type symbol.
      const bool inFrame = v->Linkage == lkLocal && v->Address == kNoAddress && !v->IsConstant();
      if (!inFrame || v->TypeCode == tcNone) continue;
      const bool isBit = IsBitCode(v->TypeCode);
      if (bits > 0 && !isBit) {
        size += (bits + 7) / 8;
        bits = 0;
      }
      if (isBit) ++bits;
      else if (v->Size > 0) size += v->Size;
    }
  }
  size += (bits + 7) / 8;
  if (routine->Routine->Params)
    for (const TSymbol* p : *routine->Routine->Params)
      if (p->Size > 0) size += p->Size;
  return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

// The pushes of a routine, followed through its code in record order: PUSH
// and POP move one byte (those of Y belong to the frame), and so does the
// stack pointer written from a register that was read from it and moved by
// a constant (IN r,SPL; IN r+1,SPH; ADIW or SBIW, SUBI and SBCI; OUT SPL and
// SPH): a call's arguments leave that way after it, and space taken below
// the frame comes that way. Y's own moves are the frame's and are left out.
// A branch does not change the count, so a pop on one path and its twin on
// the other count once more: the figure can only grow.
TAvrLinker::TPushDepth TAvrLinker::PushDepth(const TSymbol* routine) {
  TPushDepth result;
  const std::vector<TCodeStruct*>* code = CodeOf(routine);
  if (code == nullptr) return result;
  const TRoutineLink* link = LinkOf(routine);
  if (link != nullptr && link->Unit >= 0) SelectUnit(link->Unit);
  // 0 for SPL, 1 for SPH, -1 for any other operand.
  auto stackPointerByte = [this](const TCodeStruct& c, int n) -> int {
    int64_t address = -1;
    if (c.OperandKind(n) == okSymbol) {
      const TSymbol* s = SymbolRef(c.Value(n));
      if (s == nullptr) return -1;
      const std::string name = platform::AnsiUpperCase(s->Name);
      int base = name == "SPL" || name == "CPU_SPL" ? 0 : name == "SPH" || name == "CPU_SPH" ? 1 : -1;
      if (base < 0) return -1;
      base += c.Offset(n);
      return base <= 1 ? base : -1;
    }
    if (c.OperandKind(n) == okNumber) address = c.Value(n);
    if (address == 0x5D || address == 0x3D) return 0;
    if (address == 0x5E || address == 0x3E) return 1;
    return -1;
  };
  // For a register that holds a byte of the stack pointer moved by a
  // constant: which byte and the move.
  struct TStackCopy {
    int Byte = -1;
    int64_t Delta = 0;
  };
  std::array<TStackCopy, 32> copies{};
  int64_t pushed = 0, peak = 0, atCall = 0;
  int64_t callMark = -1;  // bytes pushed at the last call, until its arguments left
  auto forget = [&](uint32_t mask) {
    for (int r = 0; r < 32; ++r)
      if (mask >> r & 1u) copies[static_cast<size_t>(r)] = {};
  };
  auto settleCall = [&] {
    if (callMark >= 0) atCall = std::max(atCall, std::min(callMark, pushed));
    callMark = -1;
  };
  for (const TCodeStruct* c : *code) {
    if (!c->IsInstruction() || c->Instruction >= kInstrCount) continue;
    const uint8_t op = c->Instruction;
    const int64_t a = c->Value1 + c->Offset1, b = c->Value2 + c->Offset2;
    const bool aNumber = c->Kind1() == okNumber, bNumber = c->Kind2() == okNumber;
    auto isY = [](int64_t reg) { return reg == 28 || reg == 29; };
    auto constant = [&](int n) -> std::optional<int64_t> {
      const uint8_t kind = c->OperandKind(n);
      if (kind == okNumber || kind == okImmediate) return static_cast<int64_t>(c->Value(n));
      return std::nullopt;
    };
    if (op == iPUSH && aNumber && !isY(a)) {
      settleCall();
      ++pushed;
      peak = std::max(peak, pushed);
      continue;
    }
    if (op == iPOP && aNumber && !isY(a)) {
      settleCall();
      pushed = std::max<int64_t>(pushed - 1, 0);
      forget(uint32_t{1} << (a & 31));
      continue;
    }
    if (op == iIN && aNumber && !isY(a) && a >= 0 && a < 32) {
      const int byte = stackPointerByte(*c, 1);
      copies[static_cast<size_t>(a)] = byte >= 0 ? TStackCopy{byte, 0} : TStackCopy{};
      continue;
    }
    if ((op == iADIW || op == iSBIW) && aNumber && a >= 0 && a < 31) {
      TStackCopy& low = copies[static_cast<size_t>(a)];
      TStackCopy& high = copies[static_cast<size_t>(a) + 1];
      const std::optional<int64_t> k = constant(1);
      if (low.Byte == 0 && high.Byte == 1 && k) {
        low.Delta += op == iADIW ? *k : -*k;
        high.Delta = low.Delta;
      } else {
        low = high = {};
      }
      continue;
    }
    if ((op == iSUBI || op == iSBCI) && aNumber && a >= 0 && a < 32) {
      TStackCopy& reg = copies[static_cast<size_t>(a)];
      const std::optional<int64_t> k = constant(1);
      // SUBI on the low byte moves the pair; SBCI on the high byte carries
      // the same move.
      if (op == iSUBI && reg.Byte == 0 && k && a + 1 < 32 && copies[static_cast<size_t>(a) + 1].Byte == 1) {
        const int64_t move = -static_cast<int64_t>(static_cast<int8_t>(*k & 0xFF));
        reg.Delta += move;
        copies[static_cast<size_t>(a) + 1].Delta = reg.Delta;
      } else if (!(op == iSBCI && reg.Byte == 1)) {
        reg = {};
      }
      continue;
    }
    if (op == iOUT && bNumber && b >= 0 && b < 32) {
      const int byte = stackPointerByte(*c, 0);
      const TStackCopy& reg = copies[static_cast<size_t>(b)];
      // The high byte's write completes the move; SP follows the register.
      if (byte == 1 && reg.Byte == 1 && !isY(b)) {
        pushed = std::max<int64_t>(pushed - reg.Delta, 0);
        peak = std::max(peak, pushed);
      }
      continue;
    }
    if (op == iCALL || op == iRCALL || op == iICALL || op == iEICALL) {
      settleCall();
      callMark = pushed;
      continue;
    }
    const int64_t* first = aNumber ? &a : nullptr;
    const int64_t* second = bNumber ? &b : nullptr;
    forget(InstructionRegisters(op, first, second));
  }
  settleCall();
  result.Peak = static_cast<int32_t>(std::min<int64_t>(peak, INT32_MAX));
  result.AtCall = static_cast<int32_t>(std::min<int64_t>(atCall, INT32_MAX));
  return result;
}

void TAvrLinker::WriteCallerTable() {
  FTotalStackDepth = 0;
  FCallerTable.clear();
  if (FErrorCount != 0) return;
  bool reported = false;
  std::vector<std::string>& lines = FCallerTable;
  std::unordered_map<const TSymbol*, TTreeItem> items;
  std::unordered_map<const TSymbol*, int32_t> onPath;
  std::map<std::string, std::vector<TSymbol*>> pointerTargets;
  std::vector<TTreeFrame> stack;

  auto unitOf = [this](const TSymbol* s) { return SymbolUnit(s); };
  // Starts the visit of a routine already put on the path: pushes a frame,
  // or repeats its earlier subtree and gives its depth.
  auto begin = [&](TSymbol* r, int32_t level) -> std::optional<int32_t> {
    const auto it = items.find(r);
    if (it != items.end()) {
      const TTreeItem item = it->second;
      const size_t base = LeadingTabs(lines[static_cast<size_t>(item.First)]);
      for (int32_t i = item.First; i <= item.Last; ++i) {
        const std::string line = lines[static_cast<size_t>(i)];
        const size_t tabs = LeadingTabs(line);
        lines.push_back(std::string(static_cast<size_t>(level) + (tabs > base ? tabs - base : 0), '\t') +
                        line.substr(tabs));
      }
      --onPath[r];
      return item.Depth;
    }
    items[r].First = static_cast<int32_t>(lines.size());
    lines.push_back(std::string(static_cast<size_t>(level), '\t') + r->Name);
    TTreeFrame frame;
    frame.Routine = r;
    frame.Level = level;
    frame.Calls = CallListOf(r);
    stack.push_back(std::move(frame));
    return std::nullopt;
  };

  auto walk = [&](TSymbol* root) -> int32_t {
    ++onPath[root];
    if (const auto done = begin(root, 0)) return *done;
    int32_t result = 0;
    while (!stack.empty()) {
      TTreeFrame& f = stack.back();
      if (f.Stop || f.Next >= f.Calls.size()) {
        TTreeItem& item = items[f.Routine];
        const TPushDepth pushes = PushDepth(f.Routine);
        item.Depth = FrameSize(f.Routine) + std::max(pushes.Peak, pushes.AtCall + f.Deepest);
        item.Last = static_cast<int32_t>(lines.size()) - 1;
        --onPath[f.Routine];
        const int32_t depth = item.Depth;
        stack.pop_back();
        if (stack.empty()) result = depth;
        else stack.back().Deepest = std::max(stack.back().Deepest, depth);
        continue;
      }
      TSymbol* callee = f.Calls[f.Next++];
      if (IsRoutinePointer(callee)) {
        const std::string key = callee->BaseType != nullptr ? callee->BaseType->AsmName : callee->AsmName;
        auto cached = pointerTargets.find(key);
        if (cached == pointerTargets.end()) {
          std::vector<TSymbol*> targets;
          for (TSymbol* t : FAddressTaken)
            if (PointerMatches(callee, t)) targets.push_back(t);
          cached = pointerTargets.emplace(key, std::move(targets)).first;
        }
        for (TSymbol* t : cached->second)
          if (std::find(f.Calls.begin(), f.Calls.end(), t) == f.Calls.end()) f.Calls.push_back(t);
        continue;
      }
      if (std::find(f.Handled.begin(), f.Handled.end(), callee) != f.Handled.end()) continue;
      f.Handled.push_back(callee);
      if (onPath[callee] > 0) {
        lines.push_back(std::string(static_cast<size_t>(f.Level) + 1, '\t') + callee->Name + " | Recursion.");
        if (!reported)
          PostInfo(4, callee->Line, unitOf(callee), "Possible stack overflow: recursion or cross-calling detected.");
        reported = true;
        f.Stop = true;
        continue;
      }
      ++onPath[callee];
      const int32_t level = f.Level + 1;
      if (const auto done = begin(callee, level)) {
        // begin may have grown the stack; f is only used when it did not.
        stack.back().Deepest = std::max(stack.back().Deepest, *done);
      }
    }
    return result;
  };

  for (TSymbol* root : FEntries) {
    const int32_t depth = walk(root);
    if (!reported && FStackSize < depth) {
      PostInfo(4, root->Line, unitOf(root),
               "Possible stack overflow: root function " + root->Name + " maximum depth exceeds stack size");
      reported = true;
    }
    FTotalStackDepth += depth;
  }
  if (!reported && !FEntries.empty() && FStackSize < FTotalStackDepth) {
    PostInfo(4, FEntries.front()->Line, unitOf(FEntries.front()),
             "Possible stack overflow: root functions maximum depth exceeds stack size");
  }
  // Beside the HEX file when no project folder is given.
  const std::string folder =
      !FSettings.ProjectFolder.empty() ? FSettings.ProjectFolder : platform::ExtractFilePath(FSettings.HexFile);
  const std::string name = folder + FSettings.ProjectName + "_callertable.txt";
  SaveOutput(name, lines);
}

}  // namespace qb
