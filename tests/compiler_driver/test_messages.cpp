// Console message lines, catalogues, posting and progress.
#include <gtest/gtest.h>

#include "compiler/driver/builder.h"
#include "compiler/driver/messages.h"
#include "compiler/model/error_structure.h"
#include "driver_fixture.h"

namespace qb::test {
namespace test_messages {
namespace {

// The tab form prints the number as stored, with line and column. The short form drops the column,
// and the short and long forms shift the number by kind: errors by 300 (139 gives 439), warnings
// by 1358 (142 gives 1500), hints by 1000 (1001 gives 2001). The first two forms close with the
// byte 0xFF and a line end, the long one with two carriage returns and a line feed.
TEST(MessageLines, ThreeFormsByKind) {
  struct Case {
    TErrorStructure E;
    std::string Tab, Short, Long;
  } cases[] = {
      {{142, ekWarning, 0, 0, "", "Bad or missing fosc parameter. Default value 8MHz used"},
       "142\t0/0\t\tBad or missing fosc parameter. Default value 8MHz used\xFF\r\n",
       "1500\t0\t\tBad or missing fosc parameter. Default value 8MHz used\xFF\r\n",
       "warning[1500](, Line: 0, Column: 0): Bad or missing fosc parameter. Default value 8MHz "
       "used\r\r\n"},
      {{139, ekError, 0, 0, " ", "All files Compiled in 412 ms"},
       "139\t0/0\t \tAll files Compiled in 412 ms\xFF\r\n",
       "439\t0\t \tAll files Compiled in 412 ms\xFF\r\n",
       "error[439]( , Line: 0, Column: 0): All files Compiled in 412 ms\r\r\n"},
      {{1001, ekHint, 12, 5, "main.qbas", "Hint: x"},
       "1001\t12/5\tmain.qbas\tHint: x\xFF\r\n", "2001\t12\tmain.qbas\tHint: x\xFF\r\n",
       "hint[2001](main.qbas, Line: 12, Column: 5): Hint: x\r\r\n"},
      {{141, ekStatus, 0, 0, "f", "t\xE9"},  // other kinds: "error", no offset
       "141\t0/0\tf\tt\xE9\xFF\r\n", "141\t0\tf\tt\xE9\xFF\r\n",
       "error[141](f, Line: 0, Column: 0): t\xE9\r\r\n"},
      {{-5, 9, -1, -2, "", ""}, "-5\t-1/-2\t\t\xFF\r\n", "-5\t-1\t\t\xFF\r\n",
       "error[-5](, Line: -1, Column: -2): \r\r\n"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(TabMessageLine(k.E), k.Tab);
    EXPECT_EQ(ShortMessageLine(k.E), k.Short);
    EXPECT_EQ(LongMessageLine(k.E), k.Long);
  }
}

TEST(MessageCatalogues, TextsHolesAndFormatting) {
  EXPECT_STREQ(DriverMessageFormat(50), "Unknown commmand line Option: '%s'");
  EXPECT_STREQ(DriverMessageFormat(64), "no files specifed");
  EXPECT_STREQ(DriverMessageFormat(158), "Bad HEAP argument: '%s'");
  // Null means that the number has no entry, be it a gap in the range or a number outside it. 132
  // and 135 below do have entries, with empty text, so null and "" are different answers.
  for (int hole : {37, 66, 131, -1, 159}) EXPECT_EQ(DriverMessageFormat(hole), nullptr) << hole;
  EXPECT_STREQ(DriverMessageFormat(132), "");
  EXPECT_STREQ(DriverMessageFormat(135), "");
  EXPECT_STREQ(CompilerErrorFormat(7), "File \"%s\" not found");
  EXPECT_STREQ(CompilerErrorFormat(80), "Variable \"%s\" is larger than 80 bytes, use ldm specifier.");
  EXPECT_EQ(CompilerErrorFormat(0), nullptr);
  EXPECT_EQ(CompilerErrorFormat(81), nullptr);
  EXPECT_STREQ(CompilerHintFormat(22), "Warning: Value of Time argument is too small, no code generated");
  EXPECT_EQ(CompilerHintFormat(23), nullptr);
  EXPECT_STREQ(LinkerMessageFormat(40), "File '%s' not found %s");
  EXPECT_STREQ(LinkerMessageFormat(170), "%s");
  for (int hole : {37, 68, 134, 171}) EXPECT_EQ(LinkerMessageFormat(hole), nullptr) << hole;

  EXPECT_EQ(DriverMessageText(141, "p.qbpav", "12"), "Project 'p.qbpav' completed: 12 ms");
  EXPECT_EQ(DriverMessageText(134, "55"), "Compiled Successfully");  // surplus ignored
  // A format asking for more arguments than given still prints.
  EXPECT_EQ(FormatMessageText("a %s b %s c %s", {"1", "2"}), "a 1 b 2 c ");
  // Only %s takes an argument here: %% becomes one percent sign and %d is copied as it stands, so
  // "x" goes to the %s after it.
  EXPECT_EQ(FormatMessageText("100%% %d %s", {"x"}), "100% %d x");
  // A percent sign at the very end has nothing to pair with and is kept.
  EXPECT_EQ(FormatMessageText("end %", {}), "end %");
}

// The callback gets the structure by value and moves it into got, which is why the fields can
// still be read after the post has returned.
TEST(MessageCatalogues, PostErrorStructureHandsOverOwnership) {
  PErrorStructure got;
  PostErrorStructure([&](PErrorStructure e) { got = std::move(e); }, 303, ekError, 3, 7, "m.qbas",
                     "t");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Number, 303);
  EXPECT_EQ(got->Line, 3);
  EXPECT_EQ(got->Column, 7);
  EXPECT_EQ(got->FileName, "m.qbas");
  PostErrorStructure(nullptr, 1, ekError, 0, 0, "", "");  // no callback: nothing happens
}

TEST(Posting, ErrorsCountAndStopPrintingAtTheHundredth) {
  TServiceLog log;
  TConsoleCompiler c(FakeFactory(log));
  c.Builder = std::make_unique<Tbuilder>(c);
  TConsoleCapture out;
  for (int i = 0; i < 99; ++i) c.Builder->PostError(40, 0, "", "x");
  EXPECT_EQ(c.ErrorCount, 99);
  // The length after 99 errors is the mark: the next two posts must add nothing to the output, yet
  // both are counted, 99 + 2 = 101.
  size_t printed = out.Text.size();
  c.Builder->PostError(40, 0, "", "x");
  c.Builder->PostError(40, 0, "", "x");
  EXPECT_EQ(out.Text.size(), printed);
  EXPECT_EQ(c.ErrorCount, 101);
  // Warnings and information are not counted and still print.
  c.Builder->PostWarning(143, 0, "", "d");
  c.Builder->PostInfo(133, 0, "f.qbas");
  EXPECT_EQ(c.ErrorCount, 101);
  // The warning comes out in the long form with its number shifted, 143 + 1358 = 1501; the
  // information keeps 133 and takes the tab form.
  EXPECT_TRUE(out.Has("warning[1501](, Line: 0, Column: 0): Specified search path does not exist: 'd'\r\r\n"));
  EXPECT_TRUE(out.Has("133\t0/0\tf.qbas\tCompilation Started\xFF\r\n"));
}

// One printer serves all the calls, because a line depends on the percent before it: 50 of 200
// prints 25, and 51 of 200, cut from 25.5 to 25, prints nothing.
TEST(Progress, PrintsWhenThePercentChanges) {
  TConsoleCapture out;
  TProgressPrinter p;
  p.PrintProgress(0, 0);  // 0 percent equals the initial last percent
  EXPECT_EQ(out.Text, "");
  p.PrintProgress(50, 200);
  p.PrintProgress(51, 200);  // still 25
  p.PrintProgress(1, 0);     // total 0 counts as 100
  p.PrintProgress(-1, 3);    // -33.3 truncates toward zero
  // 2147483647 * 100 does not fit in 32 bits, so the percent needs a wider type; it is not capped
  // at 100 either.
  p.PrintProgress(INT32_MAX, 1);
  EXPECT_EQ(out.Text, "132\t25\r\n132\t1\r\n132\t-33\r\n132\t214748364700\r\n");
}

TEST(Usage, ThirtyFiveLines) {
  TConsoleCapture out;
  PrintUsage();
  EXPECT_EQ(UsageLines().size(), 35u);
  // 64 is the opening line end, 60 characters of banner and the banner's line end; a banner of
  // another length needs another number here.
  EXPECT_EQ(out.Text.substr(0, 64),
            "\r\nquorBasic Tavik for AVR v.7.0.0 (2017) command line compiler\r\n");
  EXPECT_EQ(out.Text.substr(out.Text.size() - 4), "\r\n\r\n");
}

}  // namespace
}  // namespace test_messages
}  // namespace qb::test
