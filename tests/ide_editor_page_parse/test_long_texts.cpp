// A page of 50,000 routines with global declarations between them: the
// background parse reads it whole (no depth of the parse grows with the
// number of routines), every routine ends where its text ends and the
// declarations between routines are global.
#include "parse_fixture.h"

namespace qb::test {
namespace test_long_texts {
namespace {

TEST_F(ParseFixture, FiftyThousandRoutinesParseWhole) {
  constexpr int kRoutines = 50000;
  constexpr int kBlocks = 5;
  std::vector<std::string> lines{"program longpage"};
  std::vector<int32_t> endLines;  // of the routines, by number
  for (int k = 0; k < kBlocks; ++k) {
    const std::string n = std::to_string(k);
    lines.push_back("const c" + n + " as word = " + n);
    lines.push_back("structure T" + n);
    lines.push_back("  dim a as byte");
    lines.push_back("end structure");
    lines.push_back("dim g" + n + " as T" + n);
    for (int i = 0; i < kRoutines / kBlocks; ++i) {
      lines.push_back("sub procedure Proc" + std::to_string(endLines.size()) + "()");
      lines.push_back("  g" + n + ".a = c" + n);
      lines.push_back("end sub");
      endLines.push_back(static_cast<int32_t>(lines.size()));
    }
  }
  lines.push_back("main:");
  lines.push_back("  Proc0()");
  lines.push_back("end.");
  ASSERT_EQ(Parse(lines), 0) << ErrorText();
  EXPECT_EQ(Parser.ModuleEndLine(), static_cast<int32_t>(lines.size()));
  for (int k = 0; k < kBlocks; ++k) EXPECT_NE(Global("g" + std::to_string(k)), nullptr) << k;
  for (int number : {0, 1, kRoutines / kBlocks, kRoutines - 1}) {
    const int32_t i = Parser.Routines->IndexOf("Proc" + std::to_string(number));
    ASSERT_GE(i, 0) << number;
    EXPECT_EQ(static_cast<TSymbol*>(Parser.Routines->Objects(i))->EndLine, endLines[number]) << number;
  }
  // A region for every routine and structure, and one for main.
  EXPECT_EQ(Parser.FoldRegions().size(), static_cast<size_t>(kRoutines + kBlocks + 1));
}

}  // namespace
}  // namespace test_long_texts
}  // namespace qb::test
