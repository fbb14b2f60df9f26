// The statistics of the last build: memory use read from the debug file and
// the device description, the symbol tables with their sorts, the chart
// entries of the routines and the call tree the linker writes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/model/symbol.h"

namespace qb {
class TQclReader;
}

namespace qb::ide {

// ---- usage groups ----------------------------------------------------------
struct TUsageTexts {
  std::string Used, Free, Total, UsedShare, FreeShare, Heap, HeapShare;
};
struct TUsageSlice {
  std::string Label;
  double Value = 0;
  uint32_t Rgb = 0;  // 0xRRGGBB
};
// A share in per cent as the table and the pie's legend show it: rounded
// once to one decimal, halves away from zero ("56.3 %" for 56.25).
std::string ShareText(double percent);
// A total of 0 shows "0 bytes" and "0.0 %" shares (nothing is divided).
TUsageTexts UsageTexts(int64_t total, int64_t used, int64_t heap);
// Without a heap "Used" and "Free" (shares rounded to one decimal), with one
// also "Heap"; empty for a total of 0.
std::vector<TUsageSlice> UsageSlices(int64_t total, int64_t used, int64_t heap);

// "0x" (when `prefix`) and at least four upper-case hexadecimal digits; an
// address of -1 shows as FFFFFFFF.
std::string StatAddressText(int32_t address, bool prefix);

// The SFR list cut in three: index i goes to the first table while
// i < n / 3, to the second while i < 2n / 3 (real division).
int SfrTableOf(int index, int count);

// The tables' rows from a symbol list in its order: variables (kind 1 in
// the default, register, data or I/O space), SFRs (no routine, a type,
// space 2 or 4), constants (kind 2), functions (type code 16) and routines
// (kind 4).
std::vector<const TSymbol*> VariableRows(const TSymbolList& symbols);
std::vector<const TSymbol*> SfrRows(const TSymbolList& symbols);
std::vector<const TSymbol*> ConstantRows(const TSymbolList& symbols);
std::vector<const TSymbol*> FunctionRows(const TSymbolList& symbols);
std::vector<const TSymbol*> RoutineRows(const TSymbolList& symbols);
// Column 0 address (no address last), 1 display name, 2 assembler name
// (both ignoring case), 3 size; ascending and stable.
void SortSymbols(TSymbolList& symbols, int column);

class TStatistics {
 public:
  TStatistics();
  ~TStatistics();
  int32_t RomTotal = 0, RomUsed = 0, RamTotal = 0, RegisterTotal = 0, StaticUsed = 0, RegisterUsed = 0,
          HeapSize = 0, BootSize = 0;
  // 0 loaded, 1 no debug file, else the reader's result, at least 2 (Error
  // says why).
  int32_t Load(const std::string& debugFile, const std::string& deviceFile, bool useHeap);
  std::string Error;
  const TSymbolList& Symbols() const { return FSymbols; }

  // The tables, from the symbol list in its current order.
  std::vector<const TSymbol*> Variables() const { return VariableRows(FSymbols); }
  std::vector<const TSymbol*> Sfrs() const { return SfrRows(FSymbols); }
  std::vector<const TSymbol*> Constants() const { return ConstantRows(FSymbols); }
  std::vector<const TSymbol*> Functions() const { return FunctionRows(FSymbols); }
  std::vector<const TSymbol*> Routines() const { return RoutineRows(FSymbols); }
  // Sorts the symbol list itself, which every table shares.
  void SortBy(int column) { SortSymbols(FSymbols, column); }

 private:
  TSymbolPool FPool;
  TSymbolList FSymbols;
  std::unique_ptr<TQclReader> FReader;
};

// ---- charts ------------------------------------------------------------------
struct TChartBar {
  std::string Label;
  int64_t From = 0, To = 0;  // a bar's length is To - From
  std::string Mark;
};
// By name and by size: the routines whose display name differs from their
// assembler name; by address: every routine.
std::vector<TChartBar> ChartByName(const std::vector<const TSymbol*>& routines);
std::vector<TChartBar> ChartBySize(const std::vector<const TSymbol*>& routines);
std::vector<TChartBar> ChartByAddress(const std::vector<const TSymbol*>& routines);
// Chart and page height in pixels for a number of entries.
struct TChartSize {
  int Chart = 0, Page = 0;
  bool Scrolls = false;
};
TChartSize ChartSizeFor(int entries);
// Two footer lines: "Project Name: " name, 94 blanks, "   Time:" time; then
// 151 "_".
std::string ChartFooter(const std::string& projectName, const std::string& time);

// ---- call tree ---------------------------------------------------------------
// The 1-based position of the last TAB in the line, 0 without one.
int IndentDepth(const std::string& line);
struct TCallNode {
  std::string Text;
  std::vector<TCallNode> Children;
};
std::vector<TCallNode> BuildCallTree(const std::vector<std::string>& lines);
// The routine a tree node names: its display name, or that name followed
// by " | Recursion." or "..."; nil when none.
const TSymbol* RoutineOfNode(const std::vector<const TSymbol*>& routines, const std::string& text);

}  // namespace qb::ide
