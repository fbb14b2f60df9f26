// Looking names up for the code insight commands: in the groups of a page's
// code explorer (a routine's parameters, locals and labels count while the
// position lies inside it) and in the project's symbols from the compiled
// libraries. Plain C++ over TSymbol; the window side turns an explorer tree
// into TExplorerGroup records.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compiler/model/symbol.h"

namespace qb::ide::insight {

// Lookup flags.
enum TLookupFlag : int32_t {
  lfFirstMatch = 1,     // the first symbol of that name, else a collection of prefix matches
  lfPlain = 2,          // the collection unsorted, duplicates kept
  lfOnLine = 4,         // only symbols declared on the position's line
  lfAllSources = 8,
  lfFunctions = 16,
  lfGlobals = 32,
  lfTypes = 64,
  lfSymbols = 256,
  lfExterns = 512,
  lfInclude = 1024,
  lfProjectVars = 4096,
  lfProjectRoutines = 8192,
  lfProjectTypes = 16384,
};
constexpr int32_t kSourceBits = 0x7FF8;  // bits 3 to 14

// One node of an explorer group: its symbol and the symbols of its child
// nodes (a routine's parameters, locals, local types and labels).
struct TExplorerNode {
  TSymbol* Symbol = nullptr;
  std::vector<TSymbol*> Children;
};
struct TExplorerGroup {
  std::string Text;  // "Functions", "Globals", ...
  std::vector<TExplorerNode> Nodes;
};

// Everything a lookup reads.
struct TInsightSources {
  std::vector<TExplorerGroup> Groups;
  bool HasProject = false;
  // The active project's library symbols (not owned; nil without).
  const TSymbolContainer* ProjectVars = nullptr;
  const TSymbolContainer* ProjectRoutines = nullptr;
  const TSymbolContainer* ProjectTypes = nullptr;
  // The page's file name without folder; project symbols of this unit are
  // skipped (the page's explorer has them).
  std::string PageShortName;
  bool CaseSensitive = false;  // the IDE option "Case sensitive"

  const TExplorerGroup* Group(const std::string& text) const;
};

// The collection of a lookup: five name lists (other names, types, tags, a
// list no symbol kind fills, units), each with the same options.
class TNameSpacedList {
 public:
  bool CaseSensitive = false;
  bool Duplicates = true;
  bool Sorted = false;
  // Kinds above 8 are dropped.
  void Add(const std::string& name, TSymbol* symbol);
  // Appends the other names; then the fourth list, tags, types and units,
  // each inserted after the last local or parameter of the other names
  // when it is a local, appended otherwise.
  void CopyTo(std::vector<TSymbol*>& target) const;
  size_t Count() const;

 private:
  using TEntries = std::vector<std::pair<std::string, TSymbol*>>;
  void AddTo(TEntries& list, const std::string& name, TSymbol* symbol);
  TEntries FLists[5];
};

// True when the symbol is declared on the line (a structure, union or bit
// field group also when one of its members is, recursively).
bool DeclaredOnLine(const TSymbol* symbol, int32_t line);

// The first symbol of that name (lfFirstMatch), or nil after filling list
// with the prefix matches. line is the position's 1-based buffer line.
TSymbol* LookupSymbol(const TInsightSources& sources, const std::string& name, int32_t line, int32_t flags,
                      std::vector<TSymbol*>* list = nullptr);

// The unit a symbol comes from: its source file without folder and extension.
std::string UnitNameOf(const TSymbol* symbol);

}  // namespace qb::ide::insight
