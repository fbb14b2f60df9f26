/*
 * Resolves a name for code insight, either to the first symbol of that name or to a collection of
 * prefix matches. LookupSymbol feeds one TSearch with the page's explorer groups, then the
 * project's symbols, then the extern and include groups, and this order decides which of several
 * equal names is met first. Matches collect in a TNameSpacedList, and CopyTo flattens them into
 * the caller's vector. Symbols are handled as plain pointers and are not freed here.
 */
#include "ide/editor/tools/insight/symbol_lookup.h"

#include <algorithm>

#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide::insight {

using platform::AnsiCompareStr;
using platform::AnsiCompareText;
using platform::AnsiLowerCase;
using platform::AnsiSameText;

const TExplorerGroup* TInsightSources::Group(const std::string& text) const {
  for (const TExplorerGroup& g : Groups)
    if (AnsiSameText(g.Text, text)) return &g;
  return nullptr;
}

std::string UnitNameOf(const TSymbol* symbol) {
  return symbol ? platform::FileNameWithoutExt(symbol->SourceFile) : std::string();
}

// ---------------------------------------------------------------------------

void TNameSpacedList::AddTo(TEntries& list, const std::string& name, TSymbol* symbol) {
  // One comparison serves the duplicate test and the sorted insert, so the options have to be set
  // before the first Add; a list filled under other options would lack the order the binary search
  // relies on.
  auto compare = [this](const std::string& a, const std::string& b) {
    return CaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
  };
  // The entry already there stays, so the source searched first wins; without case sensitivity Foo
  // and foo count as one name.
  if (!Duplicates)
    for (const auto& e : list)
      if (compare(e.first, name) == 0) return;
  if (!Sorted) {
    list.emplace_back(name, symbol);
    return;
  }
  // An equal name goes behind those present: c added to a, c, d lands at index 2.
  auto at = std::upper_bound(list.begin(), list.end(), name,
                             [&](const std::string& n, const auto& e) { return compare(n, e.first) < 0; });
  list.emplace(at, name, symbol);
}

void TNameSpacedList::Add(const std::string& name, TSymbol* symbol) {
  if (symbol == nullptr || symbol->Kind > skUnit) return;
  // Duplicates are tested within one list, so a type and a variable of the same name both survive.
  int list = symbol->Kind == skType ? 1 : symbol->Kind == skTag ? 2 : symbol->Kind == skUnit ? 4 : 0;
  AddTo(FLists[list], name, symbol);
}

void TNameSpacedList::CopyTo(std::vector<TSymbol*>& target) const {
  // insertAt is the index behind the last local or parameter, or the old end of target if there is
  // none. With a (local), b (global), c (parameter), d (global) and an empty target it ends as 3,
  // so a local type T gives a, b, c, T, d.
  size_t insertAt = target.size();
  for (const auto& e : FLists[0]) {
    target.push_back(e.second);
    if (e.second->StorageClass == scLocal || e.second->StorageClass == scParameter) insertAt = target.size();
  }
  for (int list : {3, 2, 1, 4})
    for (const auto& e : FLists[list]) {
      if (e.second->StorageClass == scLocal) {
        target.insert(target.begin() + static_cast<std::ptrdiff_t>(insertAt), e.second);
        ++insertAt;
      } else {
        target.push_back(e.second);
      }
    }
}

size_t TNameSpacedList::Count() const {
  size_t n = 0;
  for (const auto& l : FLists) n += l.size();
  return n;
}

// ---------------------------------------------------------------------------

namespace {

bool MemberOnLine(const TSymbol* symbol, int32_t line, int depth) {
  // The depth limit ends the recursion if members lead back to themselves.
  if (symbol == nullptr || depth > kChainWalkLimit) return false;
  if (symbol->Line == line) return true;
  if (symbol->TypeCode != tcRecord && symbol->TypeCode != tcUnion && symbol->TypeCode != tcBitField) return false;
  if (!symbol->Members) return false;
  for (const TSymbol* m : *symbol->Members)
    if (MemberOnLine(m, line, depth + 1)) return true;
  return false;
}

struct TSearch {
  const std::string& Name;
  std::string LowerName;
  int32_t Line;
  int32_t Flags;
  TNameSpacedList& Found;
  TSymbol* First = nullptr;

  bool FirstMatch() const { return (Flags & lfFirstMatch) != 0; }

  // One symbol: listed when its name starts with the one sought (on the
  // line asked for); with lfFirstMatch, true when it is the name itself.
  bool Test(TSymbol* s) {
    if (s == nullptr) return false;
    const std::string& tested = s->Kind == skDirective ? s->AsmName : s->Name;
    const bool onLine = (Flags & lfOnLine) == 0 || DeclaredOnLine(s, Line);
    if (FirstMatch()) {
      if (AnsiSameText(tested, Name) && onLine) {
        Found.Add(tested, s);
        First = s;
        return true;
      }
      return false;
    }
    // rfind from position 0 tests the start alone, so pri finds Print; an empty name lets each
    // symbol through.
    if (!Name.empty() && AnsiLowerCase(tested).rfind(LowerName, 0) != 0) return false;
    if (onLine) Found.Add(tested, s);
    return false;
  }

  // One explorer group: its symbols, the members of the routine whose
  // lines hold Line, and the routines themselves; true when the search ends.
  bool Group(const TExplorerGroup* group) {
    if (group == nullptr) return false;
    TSymbol* sameRoutine = nullptr;
    for (const TExplorerNode& node : group->Nodes) {
      TSymbol* s = node.Symbol;
      if (s == nullptr) continue;
      if (s->Kind != skFunction) {
        if (Test(s)) return true;
        continue;
      }
      if (s->Line <= Line && Line <= s->EndLine)
        for (TSymbol* member : node.Children)
          if (Test(member)) return true;
      if (FirstMatch()) {
        // Held back until the whole group is done, so a parameter, local or other symbol of that
        // name in the group goes before the routine.
        if (AnsiSameText(s->Name, Name)) sameRoutine = s;
      } else if (Name.empty() || AnsiLowerCase(s->Name).rfind(LowerName, 0) == 0) {
        if ((Flags & lfOnLine) == 0 || DeclaredOnLine(s, Line)) Found.Add(s->Name, s);
      }
    }
    if (sameRoutine != nullptr) {
      First = sameRoutine;
      return true;
    }
    return false;
  }
};

}  // namespace

bool DeclaredOnLine(const TSymbol* symbol, int32_t line) { return MemberOnLine(symbol, line, 0); }

TSymbol* LookupSymbol(const TInsightSources& sources, const std::string& name, int32_t line, int32_t flags,
                      std::vector<TSymbol*>* list) {
  if ((flags & lfFirstMatch) == 0 && list == nullptr) return nullptr;
  // Without a source bit all sources are searched: flags 1 become 9, while 65 (lfFirstMatch with
  // lfTypes) stays as it is and reads just the Types group.
  if ((flags & kSourceBits) == 0) flags |= lfAllSources;
  TNameSpacedList found;
  if ((flags & lfPlain) == 0) {
    found.Duplicates = false;
    found.Sorted = true;
    found.CaseSensitive = sources.CaseSensitive;
  }
  TSearch search{name, AnsiLowerCase(name), line, flags, found};
  const bool all = (flags & lfAllSources) != 0;
  auto want = [&](int32_t bit) { return all || (flags & bit) != 0; };
  auto groups = [&](std::initializer_list<std::pair<const char*, int32_t>> names) {
    for (const auto& [text, bit] : names)
      if (want(bit) && search.Group(sources.Group(text))) return true;
    return false;
  };
  bool done = groups({{"Functions", lfFunctions}, {"Globals", lfGlobals}, {"Types", lfTypes}, {"Symbols", lfSymbols}});
  if (!done && sources.HasProject) {
    const std::string page = platform::FileNameWithoutExt(sources.PageShortName);
    auto project = [&](const TSymbolContainer* symbols, bool backwards) {
      const int32_t n = symbols ? symbols->Count() : 0;
      for (int32_t k = 0; k < n; ++k) {
        // Variables are walked from last to first, so of two with the same name the later one is
        // met first.
        TSymbol* s = symbols->Symbols(backwards ? n - 1 - k : k);
        if (s == nullptr || AnsiSameText(UnitNameOf(s), page)) continue;
        if (search.Test(s)) return true;
      }
      return false;
    };
    done = (want(lfProjectVars) && project(sources.ProjectVars, true)) ||
           (want(lfProjectRoutines) && project(sources.ProjectRoutines, false)) ||
           (want(lfProjectTypes) && project(sources.ProjectTypes, false));
  }
  if (!done) groups({{"Externs", lfExterns}, {"Include", lfInclude}});
  if (flags & lfFirstMatch) return search.First;
  found.CopyTo(*list);
  return nullptr;
}

}  // namespace qb::ide::insight
