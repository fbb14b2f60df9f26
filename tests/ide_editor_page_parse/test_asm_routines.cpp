// The routine scan of assembler listings.
#include <gtest/gtest.h>

#include "ide/editor/parse/asm_routines.h"

namespace qb::test {
namespace test_asm_routines {
namespace {

using ide::editor::ScanAsmRoutines;
using ide::editor::TAsmContainer;

TEST(AsmRoutines, RoutinesStartAtTheirLabelLineAfterTrailingBlanksAndEmptyLines) {
  // Line 3 ends in blanks and lines 4 and 5 are empty: the blank run after
  // "1" takes all three line breaks in one token.
  const std::string text =
      "; listing of p\r\n"     // 1
      "_main:\r\n"             // 2
      "  LDI R16, 1   \r\n"    // 3
      "\r\n"                   // 4
      "\r\n"                   // 5
      "_helper:\r\n"           // 6
      "  RET\t \r\n"           // 7
      "; end of _helper\r\n"   // 8
      "\n"                     // 9 (LF only)
      "  \r"                   // 10 (CR only)
      "_last: NOP\r\n";        // 11
  TAsmContainer routines;
  ScanAsmRoutines(text, routines);
  ASSERT_EQ(routines.Count(), 3);
  const struct {
    const char* Name;
    int32_t Line;
    int32_t EndLine;
  } expected[] = {{"_main", 2, 0}, {"_helper", 6, 8}, {"_last", 11, 0}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(routines.Names(i), expected[i].Name);
    const TSymbol* s = routines.Symbols(i);
    EXPECT_EQ(s->Name, expected[i].Name);
    EXPECT_EQ(s->Line, expected[i].Line);
    EXPECT_EQ(s->StartLine, expected[i].Line);
    EXPECT_EQ(s->EndLine, expected[i].EndLine);
    EXPECT_EQ(s->Kind, skFunction);
    EXPECT_EQ(s->TypeCode, tcRoutine);
    EXPECT_NE(s->Routine, nullptr);
  }
}

TEST(AsmRoutines, OnlyLabelsWithUnderscoreStartRoutinesAndARescanReplacesThem) {
  TAsmContainer routines;
  ScanAsmRoutines("loop:\n  RJMP loop\n_f:\n", routines);
  ASSERT_EQ(routines.Count(), 1);
  EXPECT_EQ(routines.IndexOf("_f"), 0);
  EXPECT_EQ(routines.Symbols(0)->Line, 3);
  ScanAsmRoutines("", routines);
  EXPECT_EQ(routines.Count(), 0);
}

}  // namespace
}  // namespace test_asm_routines
}  // namespace qb::test
