// The call-depth report: the call tree of every entry routine as indented
// text, with the deepest stack use of each tree, checked against the stack
// space the placement left.
//
// The walk keeps its own stack of routines, so a call chain of any length
// costs heap, not host stack. A routine met again is not walked again: the
// lines of its first visit are repeated with the new indentation.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "compiler/avr/linker/linker.h"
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
        item.Depth = f.Deepest + FrameSize(f.Routine);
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
