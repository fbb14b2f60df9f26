// The statistics cores: usage texts and pies, the SFR split, symbol sorts,
// chart entries and sizes, and the call tree with its routine lookup.
#include <gtest/gtest.h>

#include <deque>

#include "ide/debugger-tools/core/statistics.h"

namespace qb::ide {
namespace test_statistics {
namespace {

// Symbols made by hand; the deque keeps them in place.
struct TSymbols {
  std::deque<TSymbol> Store;
  TSymbolList List;
  TSymbol& Add(const std::string& name, const std::string& asmName, int32_t address, int32_t size,
               uint8_t kind = skFunction, uint8_t type = tcRoutine, uint8_t space = spDefault) {
    TSymbol& s = Store.emplace_back();
    s.Name = name;
    s.AsmName = asmName;
    s.Address = address;
    s.Size = size;
    s.Kind = kind;
    s.TypeCode = type;
    s.Space = space;
    List.push_back(&s);
    return s;
  }
  std::vector<std::string> Names(const std::vector<const TSymbol*>& rows) const {
    std::vector<std::string> out;
    for (const TSymbol* s : rows) out.push_back(s->Name);
    return out;
  }
};

TEST(Statistics, UsageTextsSharesAndPies) {
  // ROM ending at 0x7FFF with a 1024-byte boot flash and 2,000 bytes used.
  TUsageTexts t = UsageTexts(0x8000 - 1024, 2000, 0);
  EXPECT_EQ(t.Total, "31744 bytes");
  EXPECT_EQ(t.Free, "29744 bytes");
  EXPECT_EQ(t.UsedShare, "6.3 %");
  EXPECT_EQ(t.FreeShare, "93.7 %");
  EXPECT_EQ(t.Heap, "");
  auto pie = UsageSlices(31744, 2000, 0);
  ASSERT_EQ(pie.size(), 2u);
  EXPECT_EQ(pie[0].Label, "Used");
  EXPECT_DOUBLE_EQ(pie[0].Value, 6.3);
  EXPECT_EQ(pie[0].Rgb, 0x800000u);  // $000080 in blue-green-red order
  EXPECT_EQ(pie[1].Rgb, 0x008000u);
  // With a heap: three slices and the heap row.
  t = UsageTexts(2048, 512, 256);
  EXPECT_EQ(t.Free, "1280 bytes");
  EXPECT_EQ(t.Heap, "256 bytes");
  EXPECT_EQ(t.HeapShare, "12.5 %");
  EXPECT_EQ(t.FreeShare, "62.5 %");
  pie = UsageSlices(2048, 512, 256);
  ASSERT_EQ(pie.size(), 3u);
  EXPECT_EQ(pie[2].Label, "Heap");
  EXPECT_EQ(pie[2].Rgb, 0xFFFF00u);
  // A share on a half (9 of 16 = 56.25 %) reads the same in the table and
  // in the legend.
  t = UsageTexts(16, 9, 0);
  pie = UsageSlices(16, 9, 0);
  EXPECT_EQ(t.UsedShare, "56.3 %");
  EXPECT_EQ(ShareText(pie[0].Value), t.UsedShare);
  EXPECT_EQ(t.FreeShare, "43.8 %");
  EXPECT_EQ(ShareText(pie[1].Value), t.FreeShare);
  // A device description that did not load: totals 0, nothing divided.
  t = UsageTexts(0, 0, 0);
  EXPECT_EQ(t.Total, "0 bytes");
  EXPECT_EQ(t.UsedShare, "0.0 %");
  EXPECT_EQ(t.FreeShare, "0.0 %");
  EXPECT_TRUE(UsageSlices(0, 0, 0).empty());
}

TEST(Statistics, SfrSplitAddressTextsAndSorts) {
  std::vector<int> counts(3, 0);
  for (int i = 0; i < 10; ++i) ++counts[static_cast<size_t>(SfrTableOf(i, 10))];
  EXPECT_EQ(counts, (std::vector<int>{4, 3, 3}));
  EXPECT_EQ(StatAddressText(0x2A, true), "0x002A");
  EXPECT_EQ(StatAddressText(0x12345, false), "12345");
  EXPECT_EQ(StatAddressText(kNoAddress, true), "0xFFFFFFFF");

  TSymbols s;
  s.Add("zeta", "_zeta", 0x110, 2, skVariable, 3);
  s.Add("Alpha", "_alpha", kNoAddress, 1, skVariable, 3);
  s.Add("mid", "_mid", 0x100, 4, skVariable, 3);
  s.Add("beta", "_beta", 0x200, 8);
  s.Add("Aardvark", "_aard", 0x80, 8);
  SortSymbols(s.List, 0);
  EXPECT_EQ(s.Names(VariableRows(s.List)), (std::vector<std::string>{"mid", "zeta", "Alpha"}));
  SortSymbols(s.List, 0);  // twice: the same order, the address kept
  EXPECT_EQ(s.Names(VariableRows(s.List)), (std::vector<std::string>{"mid", "zeta", "Alpha"}));
  EXPECT_EQ(s.Store[1].Address, kNoAddress);
  // Sorting the functions by name reorders the list the variables share.
  SortSymbols(s.List, 1);
  EXPECT_EQ(s.Names(FunctionRows(s.List)), (std::vector<std::string>{"Aardvark", "beta"}));
  EXPECT_EQ(s.Names(VariableRows(s.List)), (std::vector<std::string>{"Alpha", "mid", "zeta"}));
  SortSymbols(s.List, 3);
  EXPECT_EQ(s.Names(VariableRows(s.List)), (std::vector<std::string>{"Alpha", "zeta", "mid"}));
}

TEST(Statistics, ChartEntriesOrdersAndSizes) {
  TSymbols s;
  s.Add("Ten", "ten_asm", 0x300, 10);
  s.Add("nine", "nine_asm", 0x100, 9);
  s.Add("main", "MAIN", 0x200, 40);  // display name = assembler name
  const auto routines = RoutineRows(s.List);
  auto labels = [](const std::vector<TChartBar>& bars) {
    std::vector<std::string> out;
    for (const auto& b : bars) out.push_back(b.Label);
    return out;
  };
  EXPECT_EQ(labels(ChartBySize(routines)), (std::vector<std::string>{"nine", "Ten"}));
  EXPECT_EQ(labels(ChartByName(routines)), (std::vector<std::string>{"nine", "Ten"}));
  const auto byAddress = ChartByAddress(routines);
  EXPECT_EQ(labels(byAddress), (std::vector<std::string>{"nine", "main", "Ten"}));
  EXPECT_EQ(byAddress[1].From, 0x200);
  EXPECT_EQ(byAddress[1].To, 0x228);
  EXPECT_EQ(ChartBySize(routines)[0].Mark, "9 (bytes)");
  const struct {
    int entries, chart, page;
  } sizes[] = {{0, 637, 700}, {29, 637, 700}, {30, 600, 660}, {50, 1000, 1100}};
  for (const auto& c : sizes) {
    EXPECT_EQ(ChartSizeFor(c.entries).Chart, c.chart) << c.entries;
    EXPECT_EQ(ChartSizeFor(c.entries).Page, c.page) << c.entries;
  }
  const std::string footer = ChartFooter("/p/x.qbpav", "1/2/26 3:04:05 PM");
  EXPECT_EQ(footer.substr(0, footer.find('\n')),
            "Project Name: /p/x.qbpav" + std::string(94, ' ') + "   Time:1/2/26 3:04:05 PM");
  EXPECT_EQ(footer.substr(footer.find('\n') + 1), std::string(151, '_'));
}

TEST(Statistics, CallTreeAndRoutineLookup) {
  EXPECT_EQ(IndentDepth("main"), 0);
  EXPECT_EQ(IndentDepth("\t\tf2"), 2);
  EXPECT_EQ(IndentDepth("\tf1\t"), 4);  // a TAB after the text counts
  const auto tree = BuildCallTree({"main", "\tf1", "\t\tf2 | Recursion.", "\tf3"});
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].Text, "main");
  ASSERT_EQ(tree[0].Children.size(), 2u);
  EXPECT_EQ(tree[0].Children[0].Text, "f1");
  ASSERT_EQ(tree[0].Children[0].Children.size(), 1u);
  EXPECT_EQ(tree[0].Children[0].Children[0].Text, "f2 | Recursion.");
  EXPECT_EQ(tree[0].Children[1].Text, "f3");
  // A depth with no parent seen becomes a top-level node; empty is empty.
  EXPECT_EQ(BuildCallTree({"main", "\t\t\tdeep"}).size(), 2u);
  EXPECT_TRUE(BuildCallTree({}).empty());

  TSymbols s;
  s.Add("f2", "_f2", 0x40, 6);
  s.Add("f1", "_f1", 0x20, 6);
  const auto routines = RoutineRows(s.List);
  for (const char* text : {"f2", "f2 | Recursion.", "f2..."}) EXPECT_EQ(RoutineOfNode(routines, text), &s.Store[0]);
  EXPECT_EQ(RoutineOfNode(routines, "F2"), nullptr);
  EXPECT_EQ(RoutineOfNode(routines, "nothing"), nullptr);
}

}  // namespace
}  // namespace test_statistics
}  // namespace qb::ide
