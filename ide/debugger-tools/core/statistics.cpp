/*
 * Gathers memory totals and symbols from a device file and a debug file, and shapes them into
 * texts, table rows, chart bars and a call tree. TStatistics::Load fills the totals and the symbol
 * list; the row functions pick symbols from such a list, and the chart functions turn picked
 * routines into bars. Rows carry pointers to the symbols, not copies, so they must not outlive
 * them. The call tree is built separately from tab-indented lines, and RoutineOfNode leads from a
 * node's text back to its symbol.
 */
#include "ide/debugger-tools/core/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_reader.h"
#include "platform/text.h"

namespace qb::ide {

namespace {
// Rounds to one decimal, halves away from zero: 12.25 becomes 12.3.
double RoundShare(double value) { return std::round(value * 10) / 10; }
std::string Share(double value) { return ShareText(value); }
std::string Bytes(int64_t value) { return std::to_string(value) + " bytes"; }
}  // namespace

std::string ShareText(double percent) {
  char buffer[32];
  // Adding 0.0 turns a negative zero into a plain one, so a share of -0.04 does not print as "-0.0
  // %".
  std::snprintf(buffer, sizeof buffer, "%.1f %%", RoundShare(percent) + 0.0);
  return buffer;
}

// With a total of 2048, 512 used and a heap of 256, 1280 bytes are free and the shares are 25.0,
// 12.5 and 62.5 %. Without a heap its two texts are not set, and a total of 0 gives shares of 0
// instead of a division by zero.
TUsageTexts UsageTexts(int64_t total, int64_t used, int64_t heap) {
  TUsageTexts t;
  const bool withHeap = heap > 0;
  t.Used = Bytes(used);
  t.Free = Bytes(total - used - (withHeap ? heap : 0));
  t.Total = Bytes(total);
  const double usedShare = total > 0 ? static_cast<double>(used) / total * 100 : 0;
  const double heapShare = total > 0 && withHeap ? static_cast<double>(heap) / total * 100 : 0;
  t.UsedShare = Share(usedShare);
  t.FreeShare = Share(total > 0 ? 100 - usedShare - heapShare : 0);
  if (withHeap) {
    t.Heap = Bytes(heap);
    t.HeapShare = Share(heapShare);
  }
  return t;
}

// Each share is rounded by itself, so the slices need not add up to exactly 100: three equal
// thirds give 99.9.
std::vector<TUsageSlice> UsageSlices(int64_t total, int64_t used, int64_t heap) {
  if (total <= 0) return {};
  const double usedShare = static_cast<double>(used) / total * 100;
  if (heap > 0) {
    const double heapShare = static_cast<double>(heap) / total * 100;
    return {{"Used", RoundShare(usedShare), 0x800000}, {"Free", RoundShare(100 - usedShare - heapShare), 0x008000},
            {"Heap", RoundShare(heapShare), 0xFFFF00}};
  }
  return {{"Used", RoundShare(usedShare), 0x800000}, {"Free", RoundShare(100 - usedShare), 0x008000}};
}

std::string StatAddressText(int32_t address, bool prefix) {
  char buffer[24];
  // Four digits are the minimum; the unsigned cast prints a negative address as eight digits.
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<uint32_t>(address));
  return (prefix ? "0x" : "") + std::string(buffer);
}

// Splits the rows over three tables by comparing with exact thirds. Of 10 rows, 0 to 3 go to the
// first table, 4 to 6 to the second and 7 to 9 to the third.
int SfrTableOf(int index, int count) {
  if (index < count / 3.0) return 0;
  if (index < 2.0 * count / 3.0) return 1;
  return 2;
}

TStatistics::TStatistics() = default;
TStatistics::~TStatistics() = default;

// Returns 0 on success, 1 when the debug file is missing or not a regular file, and otherwise
// another non-zero code with Error set.
int32_t TStatistics::Load(const std::string& debugFile, const std::string& deviceFile, bool useHeap) {
  Error.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(debugFile, ec)) return 1;
  {
    TMcuInfoAvr mcu;
    if (mcu.LoadFromFile(deviceFile)) {
      mcu.SelectSpace(3);
      RamTotal = mcu.SpaceSize();
      mcu.SelectSpace(0);
      RegisterTotal = mcu.SpaceSize();
      RomTotal = mcu.RomRanges().empty() ? 0 : static_cast<int32_t>(mcu.RomEnd() + 1);
    }
  }
  // The reader was handed the pool's address and the list holds bare pointers, so both are let go
  // before the pool is cleared.
  FSymbols.clear();
  FReader.reset();
  FPool.Clear();
  FReader = std::make_unique<TQclReader>(&FPool);
  FReader->SetTargetLists(&FSymbols, nullptr, nullptr, nullptr);
  // A debug file may have no record for these two, and the values of an earlier load must not
  // remain.
  StaticUsed = 0;
  BootSize = 0;
  const int32_t result = FReader->LoadDebugFile(debugFile);
  if (result != 0) {
    Error = FReader->Image && !FReader->Image->LastError.empty() ? FReader->Image->LastError
                                                                 : std::string("its symbol records are damaged");
    // A failed read can leave part of the symbols in the list; none of them may be shown.
    FSymbols.clear();
    // The reader's 1 (cannot be read) must not read as a missing file.
    return result == 1 ? 2 : result;
  }
  // The breaks leave only the switch, so the loop runs through all records and the last one of a
  // kind wins.
  if (FReader->Image)
    for (const auto& g : FReader->Image->GeneralInfo) switch (g->Kind) {
        case '@': RomUsed = g->Value; break;
        case 'A': StaticUsed = g->Value; break;
        case 'B': RegisterUsed = g->Value; break;
        case 'Z': BootSize = g->Value; break;
        case '[': HeapSize = g->Value; break;
        default: break;
      }
  // The boot part is not available to the program: 32768 bytes with a boot size of 2048 count as
  // 30720.
  if (BootSize > 0) RomTotal -= BootSize;
  // A heap of 0 is what UsageTexts and UsageSlices take as "no heap".
  if (!useHeap) HeapSize = 0;
  return 0;
}

std::vector<const TSymbol*> VariableRows(const TSymbolList& symbols) {
  std::vector<const TSymbol*> out;
  for (const TSymbol* s : symbols)
    if (s->Kind == skVariable && (s->Space == spDefault || s->Space == spRx || s->Space == spData || s->Space == spIo))
      out.push_back(s);
  return out;
}

// Selects by type and space, not by kind, so a variable in spIo can appear both here and in
// VariableRows.
std::vector<const TSymbol*> SfrRows(const TSymbolList& symbols) {
  std::vector<const TSymbol*> out;
  for (const TSymbol* s : symbols)
    if (s->TypeCode != tcRoutine && s->TypeCode != tcNone && (s->Space == spSfr || s->Space == spIo))
      out.push_back(s);
  return out;
}

std::vector<const TSymbol*> ConstantRows(const TSymbolList& symbols) {
  std::vector<const TSymbol*> out;
  for (const TSymbol* s : symbols)
    if (s->Kind == skConstant) out.push_back(s);
  return out;
}

// Goes by the type code, whereas RoutineRows goes by the symbol's kind; the two lists can differ.
std::vector<const TSymbol*> FunctionRows(const TSymbolList& symbols) {
  std::vector<const TSymbol*> out;
  for (const TSymbol* s : symbols)
    if (s->TypeCode == tcRoutine) out.push_back(s);
  return out;
}

std::vector<const TSymbol*> RoutineRows(const TSymbolList& symbols) {
  std::vector<const TSymbol*> out;
  for (const TSymbol* s : symbols)
    if (s->Kind == skFunction) out.push_back(s);
  return out;
}

// Reorders the caller's list itself. The sort is stable, so symbols that compare equal keep the
// order of the previous sort.
void SortSymbols(TSymbolList& symbols, int column) {
  auto less = [column](const TSymbol* a, const TSymbol* b) {
    switch (column) {
      case 1: return platform::CompareText(a->Name, b->Name) < 0;
      case 2: return platform::CompareText(a->AsmName, b->AsmName) < 0;
      case 3: return a->Size < b->Size;
      default: {
        const bool na = a->Address == kNoAddress, nb = b->Address == kNoAddress;
        // Symbols without an address go last; two of them count as equal, as a strict ordering
        // requires.
        if (na != nb) return nb;
        return !na && a->Address < b->Address;
      }
    }
  };
  std::stable_sort(symbols.begin(), symbols.end(), less);
}

// ---- charts ------------------------------------------------------------------

namespace {
// The charts by name and by size leave out routines whose two names match; ChartByAddress keeps
// them.
bool Named(const TSymbol* s) { return !platform::SameText(s->Name, s->AsmName); }
}  // namespace

std::vector<TChartBar> ChartByName(const std::vector<const TSymbol*>& routines) {
  std::vector<const TSymbol*> list;
  for (const TSymbol* s : routines)
    if (Named(s)) list.push_back(s);
  // The key is name and size joined, so routines of the same name are ordered by their sizes as
  // text, with 10 before 9.
  std::stable_sort(list.begin(), list.end(), [](const TSymbol* a, const TSymbol* b) {
    return platform::CompareText(a->Name + "=" + std::to_string(a->Size), b->Name + "=" + std::to_string(b->Size)) <
           0;
  });
  std::vector<TChartBar> out;
  for (const TSymbol* s : list) out.push_back({s->Name, 0, s->Size, std::to_string(s->Size) + " (bytes)"});
  return out;
}

std::vector<TChartBar> ChartBySize(const std::vector<const TSymbol*>& routines) {
  std::vector<const TSymbol*> list;
  for (const TSymbol* s : routines)
    if (Named(s)) list.push_back(s);
  std::stable_sort(list.begin(), list.end(), [](const TSymbol* a, const TSymbol* b) { return a->Size < b->Size; });
  std::vector<TChartBar> out;
  for (const TSymbol* s : list) out.push_back({s->Name, 0, s->Size, std::to_string(s->Size) + " (bytes)"});
  return out;
}

// Bars run from the start address to the end: address 256 with size 32 gives 256 to 288. The sum
// is made in 64 bits so that it cannot overflow.
std::vector<TChartBar> ChartByAddress(const std::vector<const TSymbol*>& routines) {
  std::vector<const TSymbol*> list(routines);
  std::stable_sort(list.begin(), list.end(),
                   [](const TSymbol* a, const TSymbol* b) { return a->Address < b->Address; });
  std::vector<TChartBar> out;
  for (const TSymbol* s : list)
    out.push_back({s->Name, s->Address, static_cast<int64_t>(s->Address) + s->Size, std::to_string(s->Size)});
  return out;
}

// Below 30 entries the size is fixed; from there it grows with the count, 30 entries giving 600 x
// 660.
TChartSize ChartSizeFor(int entries) {
  if (entries < 30) return {637, 700, false};
  return {20 * entries, 22 * entries, true};
}

std::string ChartFooter(const std::string& projectName, const std::string& time) {
  return "Project Name: " + projectName + std::string(94, ' ') + "   Time:" + time + "\n" + std::string(151, '_');
}

// ---- call tree ---------------------------------------------------------------

int IndentDepth(const std::string& line) {
  // The last tab counts, wherever it stands: "\t\tname" has depth 2, but a tab inside the text
  // would also raise the depth.
  const size_t at = line.rfind('\t');
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// The lines "main", "\ta", "\t\tb", "\tc" get the paths {0}, {0,0}, {0,0,0} and {0,1}: c finds its
// parent under depth 0. The first line becomes a root whatever its indent.
std::vector<TCallNode> BuildCallTree(const std::vector<std::string>& lines) {
  std::vector<TCallNode> roots;
  if (lines.empty()) return roots;
  // The path from the root to the last node seen at each depth, as child
  // indices (nodes live in vectors, so pointers are not kept).
  std::vector<std::vector<size_t>> lastAt;
  auto nodeAt = [&roots](const std::vector<size_t>& path) {
    TCallNode* node = &roots[path[0]];
    for (size_t i = 1; i < path.size(); ++i) node = &node->Children[path[i]];
    return node;
  };
  roots.push_back({platform::Trim(lines[0]), {}});
  lastAt.push_back({0});
  for (size_t i = 1; i < lines.size(); ++i) {
    const int d = IndentDepth(lines[i]);
    TCallNode node{platform::Trim(lines[i]), {}};
    std::vector<size_t> path;
    // A line with no node recorded one depth above it becomes a root of its own instead of being
    // dropped. Depths skipped by the resize below hold empty paths, hence the last test.
    if (d == 0 || static_cast<size_t>(d - 1) >= lastAt.size() || lastAt[static_cast<size_t>(d - 1)].empty()) {
      roots.push_back(std::move(node));
      path = {roots.size() - 1};
    } else {
      // A copy, so that adding the child's index leaves the parent's recorded path intact.
      path = lastAt[static_cast<size_t>(d - 1)];
      TCallNode* parent = nodeAt(path);
      parent->Children.push_back(std::move(node));
      path.push_back(parent->Children.size() - 1);
    }
    if (lastAt.size() <= static_cast<size_t>(d)) lastAt.resize(static_cast<size_t>(d) + 1);
    lastAt[static_cast<size_t>(d)] = path;
  }
  return roots;
}

// The tree's text may carry a recursion mark or "..." after the name. The first match wins; null
// means that no routine fits.
const TSymbol* RoutineOfNode(const std::vector<const TSymbol*>& routines, const std::string& text) {
  for (const TSymbol* s : routines)
    if (s->Name == text || s->Name + " | Recursion." == text || s->Name + "..." == text) return s;
  return nullptr;
}

}  // namespace qb::ide
