// The background parser: fold regions, tolerance of unresolved names, the
// first error, the module name and the symbol aliases.
#include "parse_fixture.h"

#include "compiler/frontend/keywords.h"
#include "compiler/model/symbol_utils.h"

namespace qb::test {
namespace test_parser {
namespace {

using ide::editor::TNoEmitCompilerQPQB;

// Two separate lookups must agree: the parser's own KeywordNumber and the BlockMark in the
// compiler's keyword table. A change to one alone would make blocks open or close on the wrong
// word.
TEST_F(ParseFixture, KeywordNumbersAreTheScannersBlockMarks) {
  const std::pair<const char*, int> words[] = {
      {"if", 1},  {"while", 2}, {"wend", 3},       {"do", 4},      {"loop", 5},
      {"until", 6}, {"for", 7}, {"next", 8},       {"structure", 9}, {"select", 10},
      {"asm", 11}, {"sub", 12}, {"end", 13},       {"then", 0}};
  for (const auto& [word, number] : words) {
    EXPECT_EQ(TNoEmitCompilerQPQB::KeywordNumber(word), number) << word;
    const TKeywordEntry* entry = FindKeyword(word);
    // A word that is missing from the table counts as 0, the same as a keyword that marks no
    // block.
    EXPECT_EQ(entry != nullptr ? entry->BlockMark : 0, number) << word;
  }
}

TEST_F(ParseFixture, BlocksOfRoutinesMainAndStructuresBecomeRegions) {
  ASSERT_EQ(Parse({"program p",                      // 1
                   "dim x as byte",                  // 2
                   "structure pair",                 // 3
                   "  dim a as byte",                // 4
                   "  dim b as word",                // 5
                   "end structure",                  // 6
                   "sub procedure work(dim n as byte)",  // 7
                   "  if n > 1 then",                // 8
                   "    x = 1",                      // 9
                   "  end if",                       // 10
                   "  if n = 0 then x = 2 end if",   // 11
                   "  while n > 0",                  // 12
                   "    n = n - 1",                  // 13
                   "  wend",                         // 14
                   "end sub",                        // 15
                   "main:",                          // 16
                   "  for x = 1 to 3",               // 17
                   "    do",                         // 18
                   "    loop until x > 1",           // 19
                   "  next x",                       // 20
                   "  select case x",                // 21
                   "    case 1",                     // 22
                   "  end select",                   // 23
                   "  asm",                          // 24
                   "    nop",                        // 25
                   "  end asm",                      // 26
                   "end."}),                         // 27
            0)
      << ErrorText();
  // Opening order; each ends at the column of its first closing word, a
  // block closed on its own line (line 11) gives none.
  EXPECT_EQ(Regions(), (std::vector<std::string>{
                           "3-6:1 structure", "7-15:1 sub", "8-10:3 if", "12-14:3 while",
                           "16-27:1 sub", "17-20:3 for", "18-19:5 do", "21-23:3 select",
                           "24-26:3 asm"}));
  EXPECT_EQ(Parser.ModuleName(), "p");
  EXPECT_EQ(Parser.ModuleEndLine(), 27);
  TSymbol* work = nullptr;
  int32_t i = Parser.Routines->IndexOf("work");
  ASSERT_GE(i, 0);
  work = static_cast<TSymbol*>(Parser.Routines->Objects(i));
  // The routine symbol carries the same end line as its fold region, 7-15.
  EXPECT_EQ(work->EndLine, 15);
}

TEST_F(ParseFixture, IfOnLine3EndingOnLine5) {
  ASSERT_EQ(Parse({"program p", "dim x as byte", "main:", "  if x = 1 then", "    x = 2", "     end if",
                   "  if x = 2 then x = 3 end if", "end."}),
            0)
      << ErrorText();
  std::vector<std::string> regions = Regions();
  EXPECT_EQ(regions, (std::vector<std::string>{"3-8:1 sub", "4-6:6 if"}));
}

TEST_F(ParseFixture, OpenBlockKeepsNoEndAndForwardDeclarationsFoldNothing) {
  Parse({"program p", "sub procedure later() forward", "sub procedure later()", "end sub", "main:",
         "  while 1", "end."});
  // The forward declaration's region closed on its own start; the loop
  // that never closes stays with end line -1.
  EXPECT_EQ(Regions(), (std::vector<std::string>{"3-4:1 sub", "5-7:1 sub", "6--1:-1 while"}));
}

// Covers four places where a name can be unknown: a constant's value, a type, an address after
// "at" and a statement. The page can thus be parsed while names from elsewhere are not available.
TEST_F(ParseFixture, UndeclaredNamesBecomePlaceholdersWithoutError) {
  ASSERT_EQ(Parse({"program p", "const limit = unknown + 1", "dim v as mystery",
                   "dim w as byte at nowhere", "main:", "  v = undeclared_too", "end."}),
            0)
      << ErrorText();
  TSymbol* limit = Global("limit");
  ASSERT_NE(limit, nullptr);
  EXPECT_TRUE(IsConstantSymbol(limit));
  // 69 for the placeholder plus the 1 in the source. This shows that the expression was really
  // evaluated.
  EXPECT_EQ(SymbolIntValue(limit), 70);  // a placeholder constant counts 69
  // The variable is kept although its type is unknown.
  ASSERT_NE(Global("v"), nullptr);
  // Placeholders are named "?fake_" + name (the explorer leaves "?" out).
  EXPECT_NE(Global("?fake_unknown"), nullptr);
  // The placeholder is stored under its prefixed name alone, so a lookup of the plain name still
  // finds nothing.
  EXPECT_EQ(Global("unknown"), nullptr);
}

// Four values go into byte[3] and a text of 12 characters into char[4]. The parser must accept
// both and still find the end of each initializer, nested parentheses included, or the
// declarations that follow would be lost.
TEST_F(ParseFixture, InitializersAreReadWithoutTheCompilersChecks) {
  ASSERT_EQ(Parse({"program p", "structure pt", "  dim x as byte", "  dim y as word", "end structure",
                   "const table as byte[3] = (1, 2, 3, 4)",     // more values than elements
                   "const title as char[4] = \"far too long\"",  // a text longer than the array
                   "const origin as pt = (1, unknown)",         // a placeholder value
                   "const odd as mystery = (1, (2, 3))",        // a placeholder type
                   "dim after as byte", "main:", "end."}),
            0)
      << ErrorText();
  EXPECT_NE(Global("after"), nullptr);  // the declarations after them were read
}

TEST_F(ParseFixture, DeviceSymbolsOfTheDefinitionUnitResolve) {
  ASSERT_EQ(Parse({"program p", "const mask = ACD + 1", "dim flag as sbit at PORTB.5", "main:", "end."}), 0)
      << ErrorText();
  // ACD (7) and PORTB come from the generated definition unit, not from
  // placeholders (which count 69).
  ASSERT_NE(Global("mask"), nullptr);
  // 7 + 1 gives 8. Had ACD become a placeholder the result would be 70, so the number alone tells
  // the two cases apart.
  EXPECT_EQ(SymbolIntValue(Global("mask")), 8);
  EXPECT_EQ(Global("?fake_ACD"), nullptr);
  EXPECT_EQ(Global("?fake_PORTB"), nullptr);
}

// The tolerance for unknown names does not extend to these two rules. Here b is a known variable,
// so neither error can come from an unresolved name.
TEST_F(ParseFixture, AtInsideRoutineAndBitAboveSevenAreErrors) {
  Parse({"program p", "dim b as byte", "sub procedure s()", "  dim x as byte at b", "end sub", "main:", "end."});
  ASSERT_FALSE(Errors.empty());
  EXPECT_NE(Errors[0].find("'at' not allowed in local declarations"), std::string::npos) << ErrorText();
  Parse({"program p", "dim b as byte", "dim f as sbit at b.9", "main:", "end."});
  ASSERT_FALSE(Errors.empty());
  // Errors are stored as "number line:column text", so the first four characters are the number
  // and the blank after it. The blank keeps 305 from matching a longer number.
  EXPECT_EQ(Errors[0].substr(0, 4), "305 ") << ErrorText();
}

TEST_F(ParseFixture, FirstErrorStaysTheErrorSymbol) {
  Parse({"program p", "dim a as byte", "main:", "  lbl:", "  lbl:", "end."});
  ASSERT_GE(Errors.size(), 1u);
  const std::string first = ErrorSymbol.Name;
  EXPECT_EQ(first.rfind("[!error]:", 0), 0u) << first;
  EXPECT_EQ(ErrorSymbol.Line, 5);
  EXPECT_EQ(ErrorSymbol.CompletionText, first);
  // The bare file name, although the parse was given /work/page.qbas.
  EXPECT_EQ(ErrorSymbol.SourceFile, "page.qbas");

  // A later error of the same parse leaves it.
  TErrorStructure second(321, ekError, 9, 1, "page.qbas", "second");
  // The count tells RecordFirstError whether an error is the first of its parse. With 2 the call
  // is refused and the symbol is left as it was.
  Parser.ErrorCount = 2;
  EXPECT_FALSE(TNoEmitCompilerQPQB::RecordFirstError(Parser.ErrorCount, second, ErrorSymbol));
  EXPECT_EQ(ErrorSymbol.Name, first);
  // A hint never becomes the error entry.
  TErrorStructure hint(1001, ekHint, 2, 1, "page.qbas", "hint");
  // The count is 1 here, which would let an error through, so this refusal comes from the kind.
  EXPECT_FALSE(TNoEmitCompilerQPQB::RecordFirstError(1, hint, ErrorSymbol));
}

TEST_F(ParseFixture, TwoErrorsInOneTextReportTheFirstAsErrorSymbol) {
  Parse({"program p", "dim a as byte", "dim a as word", "main:", "end"});
  ASSERT_GE(Errors.size(), 2u) << ErrorText();
  EXPECT_EQ(ErrorSymbol.Line, 3) << ErrorSymbol.Name;
  // Cuts the message out of "number line:column text". Numbers have three digits, so the search
  // from index 4 skips the blank after the number. In "314 4:3 text" it finds the blank at 7 and
  // the message starts at 8.
  EXPECT_EQ(ErrorSymbol.Name, "[!error]:" + Errors[0].substr(Errors[0].find(' ', 4) + 1));
}

TEST_F(ParseFixture, ModuleNameAndInitialisationRoutine) {
  Parse({"module M", "dim shared as byte", "sub procedure tick()", "implements", "sub procedure tick()",
         "end sub", "end."},
        "/work/m.qbas");
  EXPECT_EQ(ErrorText(), "");
  // The source says "M" and the expected name is in lower case.
  EXPECT_EQ(Parser.ModuleName(), "m");
  ASSERT_NE(Parser.MainRoutine, nullptr);
  EXPECT_NE(Parser.MainRoutine->Name, "main");
  // In a module MainRoutine is the initialisation routine. This value marks it, and the explorer's
  // list of functions leaves the routine out.
  EXPECT_EQ(Parser.MainRoutine->IntValue(), TNoEmitCompilerQPQB::kInitRoutineValue);
  // The same parser is used again, so name and mark must not carry over from the module. The file
  // name is back to page.qbas, which shows that q comes from the program line.
  Parse({"program q", "main:", "end."});
  EXPECT_EQ(Parser.ModuleName(), "q");
  EXPECT_EQ(Parser.MainRoutine->IntValue(), 0);
}

TEST_F(ParseFixture, LabelsOfRoutinesAndDuplicateLabel) {
  ASSERT_EQ(Parse({"program p", "sub procedure s()", "  first:", "  second:", "end sub", "main:", "  top:", "end."}),
            0)
      << ErrorText();
  int32_t i = Parser.Routines->IndexOf("s");
  ASSERT_GE(i, 0);
  const auto& labels = Parser.LabelsOf(static_cast<TSymbol*>(Parser.Routines->Objects(i)));
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->Name, "first");
  EXPECT_EQ(labels[0]->Line, 3);
  EXPECT_EQ(labels[1]->Name, "second");
  // main keeps its own label list, separate from that of s, and is not itself counted as a label.
  ASSERT_EQ(Parser.LabelsOf(Parser.MainRoutine).size(), 1u);
  Parse({"program p", "main:", "  again:", "  Again:", "end."});
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].substr(0, 8), "314 4:3 ") << ErrorText();
}

TEST_F(ParseFixture, SymbolAliasesAreReadAndReplaced) {
  ASSERT_EQ(Parse({"program p", "symbol LEDS = PORTB", "symbol TWICE = 2 * 2", "const k = TWICE + 1", "main:",
                   "end."}),
            0)
      << ErrorText();
  const TMyHashedStringList& aliases = Parser.SymbolAliases();
  ASSERT_EQ(aliases.Count(), 2);
  auto* leds = static_cast<TSymbol*>(aliases.Objects(0));
  EXPECT_EQ(leds->Name, "LEDS");
  EXPECT_EQ(leds->Line, 2);
  // Straight after a parse this is the bare value. The formatted line is put in its place when the
  // explorer is filled.
  EXPECT_EQ(leds->CompletionText, "PORTB");
  // The value is kept without the blanks of the source, "2 * 2" becoming "2*2". Used in k it gives
  // 2 * 2 + 1 = 5.
  EXPECT_EQ(Parser.AliasValues()[1], "2*2");
  ASSERT_NE(Global("k"), nullptr);
  EXPECT_EQ(SymbolIntValue(Global("k")), 5);

  Parse({"program p", "symbol A = 1", "symbol A = 2", "main:", "end."});
  ASSERT_FALSE(Errors.empty());
  EXPECT_EQ(Errors[0].substr(0, 4), "314 ") << ErrorText();
  // The value has to stand on the line of the symbol itself; the 3 on the next line is not taken
  // as its value.
  Parse({"program p", "symbol B =", "  3", "main:", "end."});
  ASSERT_FALSE(Errors.empty());
  EXPECT_EQ(Errors[0].substr(0, 4), "301 ") << ErrorText();
}

// The tags are the numbers of KeywordNumber. Definition 0 is "if" with "end if", giving 1 and 13,
// 1; definition 3 is "do" with "loop until", whose closing words give 5, 6. The order of
// EditorFoldDefinitions matters for these indexes.
TEST_F(ParseFixture, FoldDefinitionsAreTaggedAndAParseNeedsNoCodeOrFile) {
  const std::filesystem::path folder = ScratchFolder("parse-nofile");
  const std::string file = (folder / "page.qbas").string();
  // The file is never created: its name is passed along while the text comes from the setup. The
  // folder must therefore still be empty after the parse.
  Parse({"program page", "main:", "end."}, file);
  EXPECT_EQ((*Definitions)[0]->OpenWordObjects[0], 1);
  EXPECT_EQ((*Definitions)[0]->CloseWordObjects, (std::vector<int>{13, 1}));
  EXPECT_EQ((*Definitions)[3]->CloseWordObjects, (std::vector<int>{5, 6}));
  EXPECT_TRUE(std::filesystem::is_empty(folder));  // no library file, no listing
}

}  // namespace
}  // namespace test_parser
}  // namespace qb::test
