// The C highlighter: token tables written from the scanner's rules.
#include <gtest/gtest.h>

#include "ide/editor/highlighters/c_highlighter.h"
#include "tests/ide_highlighters/highlighter_table.h"

namespace qb::test {
namespace test_c {
namespace {

using ide::TSynCppSyn;

// Kinds: 0 asm, 1 comment, 2 directive, 3 identifier, 4 keyword, 6 integer,
// 7 space, 8 string, 9 symbol, 10 illegal, 11 character, 12 real, 13 hex,
// 14 octal, 15 binary, 16 web link, 17 image link, 18 active comment.
// Ranges: 0 plain, 1 comment, 3 comment in an asm block, 4 asm statement,
// 5 asm block, 7 comment in a preprocessor line, 10 string, 11 preprocessor
// line, 13 line comment continued.
constexpr int kReset = TTableCase::kReset;

// Each row gives a line, its expected tokens as kind, start offset and text, and the range left at
// the line's end. The rows of a case follow on from each other, so their order matters: "#define A
// \" leaves range 11, which is why "  B " on the next row is still a directive. A row put into the
// middle of a case can change what the rows after it must expect.
TEST(CHighlighter, TokenTables) {
  // The number rows pin where a bad number stops. "0b102" is one illegal token, since binary
  // digits had already begun, while "0b2" has none after the b and splits into an illegal "0" and
  // the identifier "b2". A repeated suffix splits too: "10uu" gives the illegal "10u", then "u" at
  // offset 3. In the continuation cases an empty line drops the carried range, so the blank row
  // after "b \" ends at 0 and "c" is an identifier again.
  const std::vector<TTableCase> cases = {
      {"numbers",
       kReset,
       {{"0x1F", {{13, 0, "0x1F"}}, 0},
        {"0x", {{10, 0, "0x"}}, 0},
        {"017", {{14, 0, "017"}}, 0},
        {"08", {{10, 0, "08"}}, 0},
        {"09", {{10, 0, "09"}}, 0},
        {"0b101", {{15, 0, "0b101"}}, 0},
        {"0b102", {{10, 0, "0b102"}}, 0},
        {"0b2", {{10, 0, "0"}, {3, 1, "b2"}}, 0},
        {"1e10", {{12, 0, "1e10"}}, 0},
        {"1e+5", {{12, 0, "1e+5"}}, 0},
        {"1.5f", {{12, 0, "1.5f"}}, 0},
        {".5", {{12, 0, ".5"}}, 0},
        {"1.5e", {{10, 0, "1.5"}, {3, 3, "e"}}, 0},
        {"10UL", {{6, 0, "10UL"}}, 0},
        {"10uu", {{10, 0, "10u"}, {3, 3, "u"}}, 0},
        {"1.5ff", {{10, 0, "1.5f"}, {3, 4, "f"}}, 0},
        {"12ab", {{10, 0, "12"}, {3, 2, "ab"}}, 0},
        {"2j", {{6, 0, "2j"}}, 0}}},
      {"words and symbols",
       kReset,
       {{"If IF if __int64 __int128 sbit",
         {{3, 0, "If"}, {7, 2, " "}, {3, 3, "IF"}, {7, 5, " "}, {4, 6, "if"}, {7, 8, " "},
          {4, 9, "__int64"}, {7, 16, " "}, {3, 17, "__int128"}, {7, 25, " "}, {4, 26, "sbit"}},
         0},
        {"a<<=b->c!=d...e",
         {{3, 0, "a"}, {9, 1, "<<="}, {3, 4, "b"}, {9, 5, "->"}, {3, 7, "c"}, {9, 8, "!="},
          {3, 10, "d"}, {9, 11, "..."}, {3, 14, "e"}},
         0},
        {"@$`\\\x80", {{10, 0, "@"}, {10, 1, "$"}, {10, 2, "`"}, {10, 3, "\\"}, {10, 4, "\x80"}},
         0}}},
      {"continued preprocessor lines",
       kReset,
       {{"#define A \\", {{2, 0, "#define A \\"}}, 11},
        {"  B // c", {{2, 0, "  B "}, {1, 4, "// c"}}, 0},
        {"  # if X /* c", {{7, 0, "  "}, {2, 2, "# if X "}, {1, 9, "/* c"}}, 7},
        {"http://a */ y", {{16, 0, "http://a"}, {1, 8, " */"}, {2, 11, " y"}}, 0},
        {"x #", {{3, 0, "x"}, {7, 1, " "}, {10, 2, "#"}}, 0},
        {"#if A \\", {{2, 0, "#if A \\"}}, 11},
        {"", {}, 0},
        {"int", {{4, 0, "int"}}, 0}}},
      {"continued line comments",
       kReset,
       {{"// a \\", {{1, 0, "// a \\"}}, 13},
        {"b \\", {{1, 0, "b \\"}}, 13},
        {"", {}, 0},
        {"c", {{3, 0, "c"}}, 0}}},
      {"a web link is plain text on the first line of a block comment, a link on the next",
       kReset,
       {{"/* see http://a.b", {{1, 0, "/* see http://a.b"}}, 1},
        {"more ac:z", {{1, 0, "more "}, {18, 5, "ac:z"}}, 1},
        {"http://c.d */ x", {{16, 0, "http://c.d"}, {1, 10, " */"}, {7, 13, " "}, {3, 14, "x"}},
         0}}},
      {"links in line comments",
       kReset,
       {{"x // see http://a.b more",
         {{3, 0, "x"}, {7, 1, " "}, {1, 2, "// see "}, {16, 9, "http://a.b"}, {1, 19, " more"}},
         0},
        {"// img://i", {{1, 0, "// "}, {17, 3, "img://i"}}, 0}}},
      {"asm statements and blocks",
       kReset,
       {{"asm { mov r0, 1 }",
         {{4, 0, "asm"}, {7, 3, " "}, {9, 4, "{"}, {7, 5, " "}, {0, 6, "mov"}, {7, 9, " "},
          {0, 10, "r0"}, {0, 12, ","}, {7, 13, " "}, {0, 14, "1"}, {7, 15, " "}, {9, 16, "}"}},
         0},
        {"asm", {{4, 0, "asm"}}, 4},
        {"{ x }", {{9, 0, "{"}, {7, 1, " "}, {3, 2, "x"}, {7, 3, " "}, {9, 4, "}"}}, 0},
        {"_asm nop; x",
         {{4, 0, "_asm"}, {7, 4, " "}, {0, 5, "nop"}, {9, 8, ";"}, {7, 9, " "}, {3, 10, "x"}},
         0},
        {"__asm nop // http://a",
         {{4, 0, "__asm"}, {7, 5, " "}, {0, 6, "nop"}, {7, 9, " "}, {1, 10, "// http://a"}},
         4},
        {"x", {{3, 0, "x"}}, 0},
        {"asm {", {{4, 0, "asm"}, {7, 3, " "}, {9, 4, "{"}}, 5},
        {"  ldi \"s\" /* c",
         {{7, 0, "  "}, {0, 2, "ldi"}, {7, 5, " "}, {0, 6, "\"s\""}, {7, 9, " "},
          {1, 10, "/* c"}},
         3},
        {"*/ }", {{1, 0, "*/"}, {7, 2, " "}, {9, 3, "}"}}, 0}}},
      {"strings and characters",
       kReset,
       {{"s = \"a\\\"b\" + 'c'",
         {{3, 0, "s"}, {7, 1, " "}, {9, 2, "="}, {7, 3, " "}, {8, 4, "\"a\\\"b\""},
          {7, 10, " "}, {9, 11, "+"}, {7, 12, " "}, {11, 13, "'c'"}},
         0},
        {"\"abc\\", {{8, 0, "\"abc\\"}}, 10},
        {"de\" x", {{8, 0, "de\""}, {7, 3, " "}, {3, 4, "x"}}, 0},
        {"\"open", {{8, 0, "\"open"}}, 0},
        // An escaped backslash before the quote: the quote closes the string.
        {"\"a\\\\\" x", {{8, 0, "\"a\\\\\""}, {7, 5, " "}, {3, 6, "x"}}, 0},
        // An escaped backslash at the line end does not continue the string.
        {"\"ab\\\\", {{8, 0, "\"ab\\\\"}}, 0},
        {"\"ab\\", {{8, 0, "\"ab\\"}}, 10},
        {"c\\\\\" d", {{8, 0, "c\\\\\""}, {7, 4, " "}, {3, 5, "d"}}, 0},
        {"'\\''", {{11, 0, "'\\''"}}, 0}}},
      {"ranges that are no state of the highlighter start plain",
       8,
       {{"x", {{3, 0, "x"}}, 0}}},
  };
  // The helper takes a factory instead of an object, so it can build the highlighter itself. The
  // last case starts from 8, a number that belongs to no state; "x" must still come out as an
  // identifier and the line end at 0.
  ExpectTables([] { return std::make_unique<TSynCppSyn>(); }, cases);
}

// Reads what an untouched highlighter answers, then scans two short lines to see that token kinds
// lead to the right attribute objects. The style and colour checks hold only while nothing has
// changed the attributes of h.
TEST(CHighlighter, AttributesAndDefaults) {
  TSynCppSyn h;
  std::vector<std::string> names;
  for (int i = 0; i < h.AttrCount(); ++i) names.push_back(h.Attribute(i)->Name());
  // The list is alphabetical and holds one name for each of the 18 token kinds, so an attribute's
  // index is not its kind: "Assembler" is at index 1 but asm is kind 0. A new attribute has to be
  // entered here at its sorted place.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Active comment", "Assembler", "Binary", "Character", "Comment", "Float",
                       "Hexadecimal", "Identifier", "Illegal Char", "Image link", "Number",
                       "Octal", "Preprocessor", "Reserved Word", "Space", "String", "Symbol",
                       "Web link"}));
  EXPECT_EQ(h.CommentAttri()->Style(), platform::fsItalic);
  EXPECT_EQ(h.KeyAttri()->Style(), platform::fsBold);
  EXPECT_EQ(h.ImgAttri()->Style(), platform::fsItalic | platform::fsUnderline);
  EXPECT_EQ(h.DirecAttri()->Style(), 0);
  // The space takes the system colour of window backgrounds (number 5).
  EXPECT_EQ(h.SpaceAttri()->Foreground(), platform::TColor(0xFF000005u));
  // The current colour was checked above as a bare number and the default is checked here by name,
  // so a change to either the attribute or the constant shows up.
  EXPECT_EQ(h.SpaceAttri()->DefaultForeground(), platform::clWindow);

  // These indexes are a numbering of their own, not token kinds: 0 asks for the comment attribute,
  // though kind 0 is asm. Gaps such as 6 and 10 must give null, so a caller has to test the
  // result.
  const std::pair<int, platform::TSynHighlighterAttributes*> defaults[] = {
      {0, h.CommentAttri()}, {1, h.IdentifierAttri()}, {2, h.KeyAttri()},
      {3, h.StringAttri()},  {4, h.SpaceAttri()},      {5, h.SymbolAttri()},
      {6, nullptr},          {7, nullptr},             {8, nullptr},
      {9, h.HttpAttri()},    {10, nullptr},            {11, h.ImgAttri()},
      {12, h.ACAttri()}};
  // Pointers are compared, so the answer must be the very object the named accessor returns, not
  // an equal copy.
  for (const auto& [index, attr] : defaults) EXPECT_EQ(h.DefaultAttributes(index), attr) << index;
  EXPECT_EQ(h.LanguageTitle(), "C/C++");
  EXPECT_EQ(h.DefaultFilter(), "C/C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp");

  // BeginLine already scans the first token, so "asm" can be asked about without a NextToken.
  h.BeginLine("asm nop 08", 0);
  EXPECT_EQ(h.TokenAttributes(), h.KeyAttri());
  // Two steps are needed, because the space after "asm" is a token too; the second one lands on
  // "nop".
  h.NextToken();
  h.NextToken();
  EXPECT_EQ(h.TokenAttributes(), h.AsmAttri());
  // The line was left halfway through an asm statement, and BeginLine does not clear the range.
  // Without the reset "08" could be taken as assembler text, as the "1" in "mov r0, 1" is in the
  // tables.
  h.ResetRangeState();
  h.BeginLine("08", 0);
  // The illegal attribute covers malformed numbers as well as stray characters: "08" starts like
  // an octal number but 8 is no octal digit.
  EXPECT_EQ(h.TokenAttributes(), h.InvalidAttri());
}

}  // namespace
}  // namespace test_c
}  // namespace qb::test
