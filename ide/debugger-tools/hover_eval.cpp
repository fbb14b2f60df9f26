/*
 * Turns a position in a source line into hint text showing the value found there. The text is
 * first cut backwards into a chain of names and dereferences, which is then walked from its
 * outermost name through the simulator's watch list. Entries made for members and pointer targets
 * live in one scratch object that the next resolution replaces, so a resolved chain must be used
 * before then. A lone name that matches no variable is tried as a constant first. An empty string
 * means there is nothing to show.
 */
#include "ide/debugger-tools/hover_eval.h"

#include <cstdio>
#include <cstring>

#include "platform/text.h"

namespace qb::ide {

namespace {

bool IsConstant(const TSymbol* s) { return s && (s->Kind == skConstant || s->Kind == skLiteral); }

}  // namespace

bool IsDebugIdentChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         (c >= 192 && c != 215 && c != 247);
}

std::vector<std::string> DebugNameChain(const std::string& line, int column) {
  std::vector<std::string> chain;
  int i = column - 1;  // 0-based index of the character at the column
  if (i < 0 || i > static_cast<int>(line.size())) return chain;
  // Bounds are checked here, so the scans below may step to -1 or one past the end and simply
  // stop.
  auto ident = [&line](int at) { return at >= 0 && at < static_cast<int>(line.size()) && IsDebugIdentChar(line[at]); };
  if (i < static_cast<int>(line.size()) && line[i] == '^') {
    chain.push_back("^");
  } else {
    // The word at the column (or the one that ends just before it).
    int start = i, end = i;
    if (!ident(i)) {
      // A caret just behind a word still counts: in "ab" column 3 gives index 2, and the word is
      // taken from index 1.
      if (!ident(i - 1)) return chain;
      start = end = i - 1;
    }
    while (ident(start - 1)) --start;
    while (ident(end + 1)) ++end;
    chain.push_back(line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1)));
    i = start;
  }
  // Each pass takes one ".", then a run of "^", then the name before them. For "a.b^.c" at column
  // 6 the index goes from 5 over ".", "^" and b to 2, then over "." and a to 0.
  while (i > 0) {
    bool stepped = false;
    if (line[i - 1] == '.') {
      --i;
      stepped = true;
    }
    while (i > 0 && line[i - 1] == '^') {
      --i;
      chain.push_back("^");
      stepped = true;
    }
    int start = i;
    while (ident(start - 1)) --start;
    if (start == i) {
      // A "." or "^" was passed but no name precedes it, so the whole chain is dropped. Without
      // such a step the chain is merely complete.
      if (stepped) chain.clear();
      break;
    }
    chain.push_back(platform::LowerCase(line.substr(static_cast<size_t>(start), static_cast<size_t>(i - start))));
    i = start;
  }
  // A chain that only ends in "^" (the pointer's name missing) is no chain.
  if (!chain.empty() && chain.back() == "^") chain.clear();
  return chain;
}

TWatchClass* THoverEvaluator::FindVariable(const std::string& name) {
  // The program counter counts 16-bit words, while the routine lookup gets a byte address, hence
  // the doubling.
  const TSymbol* routine = FSim.FindRoutineAt(static_cast<int32_t>(FSim.ProgramCounter * 2));
  TWatchClass* global = nullptr;
  for (int32_t i = 0; i < FSim.GlobalWatches->Count(); ++i) {
    TWatchClass* w = FSim.GlobalWatches->Objects(i);
    const TSymbol* s = w->Symbol;
    if (!s || !platform::SameText(s->Name, name)) continue;
    const bool local = s->StorageClass == scLocal || s->StorageClass == scParameter;
    if (local) {
      if (routine && s->Owner == routine) return w;
    } else if (!global) {
      // The first global is remembered but the scan goes on, because a local of the current
      // routine may come later in the list and must win.
      global = w;
    }
  }
  return global;
}

bool THoverEvaluator::Resolve(std::vector<std::string> chain, TResolvedChain& result) {
  // Replacing the scratch ends the entries of the previous call. On failure the result may already
  // hold the root and part of the path, so check the return value before using it.
  FScratch = TWatchScratch();
  result = {};
  if (chain.empty()) return false;
  const std::string first = chain.back();
  chain.pop_back();
  TWatchClass* entry = FindVariable(first);
  if (!entry) return false;
  result.Root = entry;
  auto step = [&](TWatchClass* next) {
    if (next) result.Path.push_back(next);
    entry = next;
    return next != nullptr;
  };
  // A by-reference variable is followed to its target without a "^" in the source, so the names
  // after it apply to the target.
  if (entry->Symbol->ByRef && !step(FScratch.Dereference(entry))) return false;
  while (!chain.empty()) {
    std::string name = chain.back();
    chain.pop_back();
    const bool pointer = entry->Symbol->TypeCode == tcPointer;
    if (name == "^" || name == "->") {
      if (!pointer || !step(FScratch.Dereference(entry))) return false;
      continue;
    }
    if (pointer) return false;  // a pointer's member needs "^" first
    if (!step(FScratch.Member(entry, name))) return false;
  }
  return true;
}

std::string HintPrefix(const std::string& tag) {
  static const std::string kColor = "4227140";
  return "\\color{" + kColor + "}[" + tag + "]\\color{-" + kColor + "} ";
}

std::string THoverEvaluator::HintText(const std::string& line, int column) {
  std::vector<std::string> chain = DebugNameChain(line, column);
  if (chain.empty()) return {};
  // A named constant the variables do not hold.
  if (chain.size() == 1 && !FindVariable(chain[0]) && FindConstant) {
    const TSymbol* c = FindConstant(chain[0]);
    if (IsConstant(c)) {
      const std::string bold = "\\style{+B}" + c->Name + "\\style{-B} = ";
      if (c->Linkage == lkExternal) return HintPrefix("extern const") + bold + "{...}";
      if (IsStructuredTypeCode(c->TypeCode)) return HintPrefix(std::to_string(c->Address)) + bold + "{...}";
      uint64_t u = 0;
      // Joins the eight value bytes with the lowest first: 34 12 hex followed by zeros gives 1234
      // hex, shown as 4660.
      for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(c->Value[i]) << (8 * i);
      char buf[64];
      if (c->TypeCode == tcFloat || c->TypeCode == tcDouble) {
        double d;
        // A four-byte value has its bits in the low half, so these are read as a float and then
        // widened; reading all eight bytes as a double would give another number.
        if (c->Size == 4 || c->TypeCode == tcFloat) {
          float f;
          const uint32_t v = static_cast<uint32_t>(u);
          std::memcpy(&f, &v, sizeof f);
          d = f;
        } else {
          std::memcpy(&d, &u, sizeof d);
        }
        std::snprintf(buf, sizeof buf, "%.7e", d);
      } else {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(u));
      }
      return HintPrefix("const") + bold + buf;
    }
  }
  TResolvedChain resolved;
  if (!Resolve(chain, resolved)) return {};
  TWatchClass* entry = resolved.Last();
  std::vector<uint8_t> bytes;
  std::string address;
  if (!ReadWatchBytes(FSim, *entry, bytes, address)) return {};
  const std::string value = FormatWatchValue(*entry, bytes);
  if (value.empty()) return {};
  const std::string name = TWatchScratch::NameOf(*entry);
  return HintPrefix(address) + "\\style{+B}" + name + "\\style{-B} = " + value;
}

}  // namespace qb::ide
