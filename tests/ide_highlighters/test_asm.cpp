// The assembler highlighters: token tables written from the scanners' rules.
#include <gtest/gtest.h>

#include "ide/editor/highlighters/asm_highlighters.h"
#include "tests/ide_highlighters/highlighter_table.h"

namespace qb::test {
namespace test_asm {
namespace {

using ide::TSyn8051AsmSyn;
using ide::TSynAvrAsmSyn;
using ide::TSynBucketAsmSyn;
using ide::TSynKeywordListAsmSyn;
using ide::TSynPicAsmSyn;

// Kinds of both schemes: 0 comment, 1 identifier, 2 reserved word,
// 4 number, 5 space, 6 string. AVR: 7 label, 8 other character. 8051: 7 test
// word, 8 label, 9 other. Keyword list: 7 symbol, 8 label, 9 special comment,
// other characters 1. Ranges (bucket table): 0 none, 1 "{" comment, 2 "/*".
constexpr int kReset = TTableCase::kReset;

// Gives a factory and not an object, because ExpectTables builds a fresh highlighter for each
// case; no comment left open in one case can reach the next.
template <class T>
THighlighterMaker Maker() {
  return [] { return std::make_unique<T>(); };
}

TEST(AsmHighlighter, AvrTokenTables) {
  const std::vector<TTableCase> cases = {
      {"labels and reserved words",
       kReset,
       {{"loop: nop", {{7, 0, "loop:"}, {5, 5, " "}, {2, 6, "nop"}}, 0},
        {"loop:", {{7, 0, "loop:"}}, 0},
        {"brne BrNe BRNE2 MOV1",
         {{2, 0, "brne"}, {5, 4, " "}, {2, 5, "BrNe"}, {5, 9, " "}, {1, 10, "BRNE2"},
          {5, 15, " "}, {1, 16, "MOV1"}},
         0}}},
      {"numbers and single characters",
       kReset,
       {{"0x1F $FF 0FFh 1.5 12x5 $x1",
         {{4, 0, "0x1F"}, {5, 4, " "}, {4, 5, "$FF"}, {5, 8, " "}, {4, 9, "0FFh"}, {5, 13, " "},
          {4, 14, "1.5"}, {5, 17, " "}, {4, 18, "12"}, {1, 20, "x5"}, {5, 22, " "},
          {4, 23, "$"}, {1, 24, "x1"}},
         0},
        {"/ // ^ #10",
         {{1, 0, "/"}, {5, 1, " "}, {1, 2, "/"}, {1, 3, "/"}, {5, 4, " "}, {8, 5, "^"},
          {5, 6, " "}, {4, 7, "#10"}},
         0}}},
      {"comments over lines; strings end with their line",
       kReset,
       {{"{ a", {{0, 0, "{ a"}}, 1},
        {"", {}, 1},
        {"b } x", {{0, 0, "b }"}, {5, 3, " "}, {1, 4, "x"}}, 0},
        {"/* a", {{0, 0, "/* a"}}, 2},
        {"*/", {{0, 0, "*/"}}, 0},
        {"/*/ x", {{0, 0, "/*/"}, {5, 3, " "}, {1, 4, "x"}}, 0},
        {"\"abc", {{6, 0, "\"abc"}}, 0},
        {"x \"s\" y", {{1, 0, "x"}, {5, 1, " "}, {6, 2, "\"s\""}, {5, 5, " "}, {1, 6, "y"}}, 0},
        {"{", {{0, 0, "{"}}, 1}}},
      {"a line begun inside a string starts in the normal state", 3, {{"x", {{1, 0, "x"}}, 0}}},
      {"a whole text as one line: a blank run takes the line breaks after it",
       kReset,
       {{"  \r\n\r\n  x", {{5, 0, "  \r\n\r\n  "}, {1, 8, "x"}}, 0},
        {"loop:\r\n  rjmp loop ; c\r\n",
         {{7, 0, "loop:"}, {5, 5, "\r\n"}, {5, 7, "  "}, {2, 9, "rjmp"}, {5, 13, " "},
          {1, 14, "loop"}, {5, 18, " "}, {0, 19, "; c"}, {5, 22, "\r\n"}},
         0}}},
  };
  // The order of lines within a case matters: "{ a" leaves range 1, which makes the empty line
  // keep 1 and lets "b }" end the comment.
  ExpectTables(Maker<TSynAvrAsmSyn>(), cases);
}

TEST(AsmHighlighter, I8051TokenTables) {
  // Here the leading letters are enough: MOV1 and JB2A are reserved in full, while A1MOV is not,
  // since it only ends in such a word. The test word matches in any case and has kind 7, so labels
  // are 8 and other characters 9, one higher than in the AVR tables.
  const std::vector<TTableCase> cases = {
      {"reserved words by their leading letters; the test word",
       kReset,
       {{"MOV1 JB2A mov A1MOV SynEdit synedit",
         {{2, 0, "MOV1"}, {5, 4, " "}, {2, 5, "JB2A"}, {5, 9, " "}, {2, 10, "mov"}, {5, 13, " "},
          {1, 14, "A1MOV"}, {5, 19, " "}, {7, 20, "SynEdit"}, {5, 27, " "}, {7, 28, "synedit"}},
         0},
        {"loop: ^ #10", {{8, 0, "loop:"}, {5, 5, " "}, {9, 6, "^"}, {5, 7, " "}, {4, 8, "#10"}},
         0}}},
  };
  ExpectTables(Maker<TSyn8051AsmSyn>(), cases);
}

TEST(AsmHighlighter, KeywordListTokenTables) {
  const std::vector<TTableCase> pic = {
      {"labels, comments, symbols and strings",
       kReset,
       {{"loop: nop", {{1, 0, "loop"}, {1, 4, ":"}, {5, 5, " "}, {2, 6, "nop"}}, 0},
        {"loop:", {{8, 0, "loop:"}}, 0},
        {"/ // x", {{7, 0, "/"}, {5, 1, " "}, {0, 2, "// x"}}, 0},
        {"^ x", {{9, 0, "^ x"}}, 0},
        {"#10", {{1, 0, "#"}, {4, 1, "10"}}, 0},
        {"\"\"\"a\" 'b", {{6, 0, "\"\"\"a\""}, {5, 5, " "}, {6, 6, "'b"}}, 0},
        {"a<=b>c<>d",
         {{1, 0, "a"}, {7, 1, "<="}, {1, 3, "b"}, {7, 4, ">"}, {1, 5, "c"}, {7, 6, "<>"},
          {1, 8, "d"}},
         0},
        {"MOVLW ___end brne", {{2, 0, "MOVLW"}, {5, 5, " "}, {2, 6, "___end"}, {5, 12, " "},
                               {1, 13, "brne"}}, 0},
        {"{ a", {{7, 0, "{"}, {5, 1, " "}, {1, 2, "a"}}, 0},
        {"/* b", {{7, 0, "/"}, {7, 1, "*"}, {5, 2, " "}, {1, 3, "b"}}, 0}}},
  };
  ExpectTables(Maker<TSynPicAsmSyn>(), pic);

  // The members differ only in their words.
  ExpectTables(Maker<ide::TSynFT900AsmSyn>(),
               {{"FT900",
                 kReset,
                 {{"MULMULUH MUL STREAMOUT",
                   {{2, 0, "MULMULUH"}, {5, 8, " "}, {1, 9, "MUL"}, {5, 12, " "},
                    {1, 13, "STREAMOUT"}},
                   0}}}});
  ExpectTables(Maker<ide::TSyndsPicAsmSyn>(),
               {{"dsPIC",
                 kReset,
                 {{"re tlw retlw",
                   {{2, 0, "re"}, {5, 2, " "}, {2, 3, "tlw"}, {5, 6, " "}, {1, 7, "retlw"}},
                   0}}}});
  // A word must match as a whole, so nop2 is an identifier, where the 8051 scanner would go by the
  // leading letters.
  ExpectTables(Maker<ide::TSynPic32AsmSyn>(),
               {{"PIC32",
                 kReset,
                 {{"lt mfc0 c nop2",
                   {{2, 0, "lt"}, {5, 2, " "}, {2, 3, "mfc0"}, {5, 7, " "}, {2, 8, "c"},
                    {5, 9, " "}, {1, 10, "nop2"}},
                   0}}}});
  // Register names are not in the word list, so r0 is an identifier.
  ExpectTables(Maker<ide::TSynArmAsmSyn>(),
               {{"ARM",
                 kReset,
                 {{"vpush itttt r0",
                   {{2, 0, "vpush"}, {5, 5, " "}, {2, 6, "itttt"}, {5, 11, " "}, {1, 12, "r0"}},
                   0}}}});
}

// Lists the names by attribute index. The expected lists are in alphabetical order, so these
// indexes are neither token kinds nor the indexes of DefaultAttributes.
std::vector<std::string> AttributeNames(const platform::TSynCustomHighlighter& h) {
  std::vector<std::string> names;
  for (int i = 0; i < h.AttrCount(); ++i) names.push_back(h.Attribute(i)->Name());
  return names;
}

TEST(AsmHighlighter, BucketTableAttributesAndAnswers) {
  // Both classes share one base, so the same attributes and answers are expected of each.
  for (auto make : {Maker<TSynAvrAsmSyn>(), Maker<TSyn8051AsmSyn>()}) {
    auto base = make();
    // The cast to a reference throws if the maker gives another family. The object belongs to
    // base, so h is valid only within this round.
    auto& h = dynamic_cast<TSynBucketAsmSyn&>(*base);
    EXPECT_EQ(AttributeNames(h),
              (std::vector<std::string>{"Comment", "Identifier", "Label", "Number",
                                        "Reserved Word", "Space", "String", "Test"}));
    EXPECT_EQ(h.CommentAttri()->Style(), platform::fsItalic);
    EXPECT_EQ(h.CommentAttri()->Foreground(), 0x800000u);
    EXPECT_EQ(h.StringAttri()->Foreground(), 0x0000FFu);
    EXPECT_EQ(h.KeyAttri()->Style(), platform::fsBold);
    EXPECT_EQ(h.TestAttri()->Style(), platform::fsItalic | platform::fsUnderline);
    EXPECT_EQ(h.TestAttri()->Foreground(), 0xFF0000u);
    EXPECT_EQ(h.TestAttri()->Background(), 0xC0C0C0u);
    EXPECT_EQ(h.LabelAttri()->Foreground(), platform::clNone);

    // DefaultAttributes has a numbering of its own: 3 is the string attribute, though string
    // tokens have kind 6. Indexes without an attribute answer null, and none of them leads to the
    // test attribute.
    const std::pair<int, platform::TSynHighlighterAttributes*> defaults[] = {
        {0, h.CommentAttri()}, {1, h.IdentifierAttri()}, {2, h.KeyAttri()},
        {3, h.StringAttri()},  {4, h.SpaceAttri()},      {5, nullptr},
        {6, nullptr},          {7, h.LabelAttri()},      {8, nullptr}, {9, nullptr}};
    for (const auto& [index, attr] : defaults)
      EXPECT_EQ(h.DefaultAttributes(index), attr) << index;
    // These three answers are the same for both classes, so they cannot be used to tell the two
    // apart.
    EXPECT_EQ(h.LanguageTitle(), "8051 Asm");
    EXPECT_EQ(h.DefaultFilter(), "All files (*.asm)|*.asm");
    EXPECT_EQ(h.SampleSource(),
              "{ Sample source for the demo highlighter }\r\n\r\n"
              "This highlighter will recognize the words Hello and\r\n"
              "World as keywords. It will also highlight \"Strings\".\r\n\r\n"
              "And a special keyword type: SynEdit\r\n\r\n"
              "/* This style of comments is also highlighted */");
  }

  TSynAvrAsmSyn avr;
  // BeginLine already reads the first token, so its kind can be asked without calling NextToken;
  // ScanLine relies on this too.
  avr.BeginLine("^", 0);
  EXPECT_EQ(avr.TokenKind(), TSynAvrAsmSyn::tkOther);
  // Other characters have a kind but no attribute of their own and are drawn like identifiers.
  EXPECT_EQ(avr.TokenAttributes(), avr.IdentifierAttri());
  avr.BeginLine("x:", 0);
  EXPECT_EQ(avr.TokenAttributes(), avr.LabelAttri());
  avr.BeginLine("SynEdit", 0);  // no test word here
  EXPECT_EQ(avr.TokenKind(), TSynBucketAsmSyn::tkIdentifier);

  TSyn8051AsmSyn i8051;
  // The same text as for AVR above, but this scanner knows the test word and gives it its own
  // attribute.
  i8051.BeginLine("SynEdit", 0);
  EXPECT_EQ(i8051.TokenAttributes(), i8051.TestAttri());
  i8051.BeginLine("x:", 0);
  EXPECT_EQ(i8051.TokenAttributes(), i8051.LabelAttri());
}

TEST(AsmHighlighter, KeywordListAttributesAndAnswers) {
  // One member stands for the whole family here, as the members differ only in their words.
  TSynPicAsmSyn h;
  // Compared with the bucket table, Special Comment and Symbol are added and Test is gone.
  EXPECT_EQ(AttributeNames(h),
            (std::vector<std::string>{"Comment", "Identifier", "Label", "Number", "Reserved Word",
                                      "Space", "Special Comment", "String", "Symbol"}));
  EXPECT_EQ(h.CommentAttri()->Style(), platform::fsItalic);
  EXPECT_EQ(h.SpecialCommentAttri()->Style(), platform::fsItalic);
  EXPECT_EQ(h.KeyAttri()->Style(), platform::fsBold);
  // This family sets styles but no colours, unlike the bucket table, whose comments and strings
  // have their own.
  EXPECT_EQ(h.CommentAttri()->Foreground(), platform::clNone);
  EXPECT_EQ(h.StringAttri()->Foreground(), platform::clNone);
  // Indexes 5 and 8, null in the bucket table, lead here to the symbol and special comment
  // attributes.
  const std::pair<int, platform::TSynHighlighterAttributes*> defaults[] = {
      {0, h.CommentAttri()}, {1, h.IdentifierAttri()}, {2, h.KeyAttri()},
      {3, h.StringAttri()},  {4, h.SpaceAttri()},      {5, h.SymbolAttri()},
      {6, nullptr},          {7, h.LabelAttri()},      {8, h.SpecialCommentAttri()},
      {9, nullptr}};
  for (const auto& [index, attr] : defaults) EXPECT_EQ(h.DefaultAttributes(index), attr) << index;
  EXPECT_EQ(h.LanguageTitle(), "x86 Assembly");
  EXPECT_EQ(h.DefaultFilter(), "x86 Assembly Files (*.asm)|*.asm");
  EXPECT_EQ(h.SampleSource(), "");

  // No state crosses lines.
  h.SetRangeState(2);
  EXPECT_EQ(h.RangeState(), 0);
  h.BeginLine("^ c", 0);
  EXPECT_EQ(h.TokenAttributes(), h.SpecialCommentAttri());
  // A lone # is an identifier, in line with the table above, where #10 splits into # and the
  // number 10.
  h.BeginLine("#", 0);
  EXPECT_EQ(h.TokenAttributes(), h.IdentifierAttri());
}

}  // namespace
}  // namespace test_asm
}  // namespace qb::test
