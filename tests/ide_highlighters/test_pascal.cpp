// The Pascal highlighter: token tables written from the scanner's rules.
#include <gtest/gtest.h>

#include "ide/editor/highlighters/pascal_highlighter.h"
#include "platform/text.h"
#include "tests/ide_highlighters/highlighter_table.h"

namespace qb::test {
namespace test_pascal {
namespace {

using ide::TSynPasSyn;

// Kinds: 0 asm, 1 comment, 2 identifier, 3 keyword, 5 integer, 6 space,
// 7 string, 8 symbol, 9 unknown, 10 real, 11 hex, 12 binary, 13 directive,
// 14 character, 15 label, 16 web link, 17 image link, 18 active comment.
// Ranges: 1 paren comment, 2 paren comment in asm, 3 asm, 4 brace comment, 6 property, 10 plain.
constexpr int kReset = TTableCase::kReset;

// Rows are written as line, tokens and closing range, and each case names the range it starts in.
// Starting from 3 puts a case inside an asm block without an "asm" line first. Plain code is range
// 10 here, not 0 as in the C and markup tables.
TEST(PascalHighlighter, TokenTables) {
  // Several rows hang on looking ahead. "1..9" must not take "1." as a real, so the integer stops
  // before the two dots. "end:" is a label, but "Begin:=" is a keyword and an assignment, and
  // "loop:" stays an identifier and a symbol. A paren comment has two ranges, 1 in plain code and
  // 2 in an asm block, so that its end knows what to go back to: "nop (* a" leaves 2, and "b *)
  // nop" then returns to 3. The row with a NUL byte passes its length, 6, since the string would
  // otherwise end after "x".
  const std::vector<TTableCase> cases = {
      {"numbers",
       kReset,
       {{"1..9", {{5, 0, "1"}, {8, 1, ".."}, {5, 3, "9"}}, 10},
        {"1.5e-3", {{10, 0, "1.5e-3"}}, 10},
        {"%1011", {{12, 0, "%1011"}}, 10},
        {"#13#10", {{14, 0, "#13"}, {14, 3, "#10"}}, 10},
        {"0x1F $FF 12ab",
         {{11, 0, "0x1F"}, {6, 4, " "}, {11, 5, "$FF"}, {6, 8, " "}, {5, 9, "12"}, {2, 11, "ab"}},
         10}}},
      {"words and labels",
       kReset,
       {{"BEGIN begin1 begin_x",
         {{3, 0, "BEGIN"}, {6, 5, " "}, {2, 6, "begin1"}, {6, 12, " "}, {2, 13, "begin_x"}},
         10},
        {"end:", {{15, 0, "end:"}}, 10},
        {"loop: x", {{2, 0, "loop"}, {8, 4, ":"}, {6, 5, " "}, {2, 6, "x"}}, 10},
        {"Begin:=", {{3, 0, "Begin"}, {8, 5, ":="}}, 10}}},
      {"a web link takes the closing brace, so the comment stays open",
       kReset,
       {{"{ see http://a.b}", {{1, 0, "{ see "}, {16, 6, "http://a.b}"}}, 4},
        {"x } y", {{1, 0, "x }"}, {6, 3, " "}, {2, 4, "y"}}, 10},
        {"{HtTpS://x http:/y}", {{1, 0, "{"}, {16, 1, "HtTpS://x"}, {1, 10, " http:/y}"}}, 10},
        {"{$R img://a ac:b}", {{13, 0, "{$R "}, {17, 4, "img://a"}, {13, 11, " "},
                               {18, 12, "ac:b}"}}, 8}}},
      {"asm block and the line after its end",
       kReset,
       {{"asm", {{3, 0, "asm"}}, 3},
        {"  mov r0, 1 { c }",
         {{6, 0, "  "}, {0, 2, "mov"}, {6, 5, " "}, {0, 6, "r0"}, {0, 8, ","}, {6, 9, " "},
          {0, 10, "1"}, {6, 11, " "}, {1, 12, "{ c }"}},
         3},
        {"end;", {{3, 0, "end"}, {8, 3, ";"}}, 10},
        {"x", {{2, 0, "x"}}, 10}}},
      {"an image link that ends a line comment in an asm block leaves the plain range",
       3,
       {{"// img://pic", {{1, 0, "// "}, {17, 3, "img://pic"}}, 10},
        {"nop", {{2, 0, "nop"}}, 10}}},
      {"after a web link the line comment gives the asm range back",
       3,
       {{"// http://a", {{1, 0, "// "}, {16, 3, "http://a"}}, 3},
        {"nop // ac:x y", {{0, 0, "nop"}, {6, 3, " "}, {1, 4, "// "}, {18, 7, "ac:x"},
                           {1, 11, " y"}}, 3}}},
      {"paren comments hold no links and span lines",
       kReset,
       {{"(* http://a.b *) x", {{1, 0, "(* http://a.b *)"}, {6, 16, " "}, {2, 17, "x"}}, 10},
        {"(* a", {{1, 0, "(* a"}}, 1},
        {"", {}, 1},
        {"b *) c", {{1, 0, "b *)"}, {6, 4, " "}, {2, 5, "c"}}, 10}}},
      {"a paren comment inside an asm block keeps the asm range",
       3,
       {{"  nop (* c *) nop",
         {{6, 0, "  "}, {0, 2, "nop"}, {6, 5, " "}, {1, 6, "(* c *)"}, {6, 13, " "},
          {0, 14, "nop"}},
         3},
        {"nop (* a", {{0, 0, "nop"}, {6, 3, " "}, {1, 4, "(* a"}}, 2},
        {"b *) nop", {{1, 0, "b *)"}, {6, 4, " "}, {0, 5, "nop"}}, 3},
        {"end", {{3, 0, "end"}}, 10}}},
      {"directive and strings",
       kReset,
       {{"{$I inc.pas} 'it''s' 'open",
         {{13, 0, "{$I inc.pas}"}, {6, 12, " "}, {7, 13, "'it''s'"}, {6, 20, " "},
          {7, 21, "'open"}},
         10}}},
      {"read and write are keywords only in a property declaration",
       kReset,
       {{"property X: Integer read FX write FX;",
         {{3, 0, "property"}, {6, 8, " "}, {2, 9, "X"}, {8, 10, ":"}, {6, 11, " "},
          {2, 12, "Integer"}, {6, 19, " "}, {3, 20, "read"}, {6, 24, " "}, {2, 25, "FX"},
          {6, 27, " "}, {3, 28, "write"}, {6, 33, " "}, {2, 34, "FX"}, {8, 36, ";"}},
         10},
        {"read", {{2, 0, "read"}}, 10}}},
      {"bytes outside every rule",
       kReset,
       {{std::string("x\0y|\xE9\x7F", 6),
         {{2, 0, "x"}, {9, 1, std::string(1, '\0')}, {2, 2, "y"}, {9, 3, "|"}, {9, 4, "\xE9"},
          {9, 5, "\x7F"}},
         10},
        {"a<>b@@c(.d.)", {{2, 0, "a"}, {8, 1, "<>"}, {2, 3, "b"}, {8, 4, "@@"}, {2, 6, "c"},
                          {8, 7, "(."}, {2, 9, "d"}, {8, 10, ".)"}}, 10}}},
  };
  // The lambda makes the highlighter, so the tables do not depend on one set up by this test.
  ExpectTables([] { return std::make_unique<TSynPasSyn>(); }, cases);
}

// Tries the words that are keywords without any context first, each on its own, and then the ones
// that count only within a property declaration or an exports clause. The default language version
// has to know all of the listed words; an older version reads some of them as identifiers.
TEST(PascalHighlighter, EveryKeywordIsOneInAnyCase) {
  const char* words[] = {
      "Absolute", "Abstract", "Aligned", "And", "Array", "As", "Asm", "Assembler", "at",
      "Atomic", "Automated", "bdata", "Begin", "Case", "Ccm", "Cdecl", "Class", "code",
      "compact", "Const", "Constructor", "contains", "data", "Default", "deprecated",
      "Destructor", "Dispid", "Dispinterface", "Div", "dma", "Do", "Downto", "Dynamic", "Else",
      "End", "Except", "Export", "Exports", "External", "Far", "File", "Final", "Finalization",
      "Finally", "For", "Forward", "Function", "Goto", "Helper", "ics", "idata", "If", "ilevel",
      "Implementation", "In", "Inherited", "Initialization", "Inline", "Interface", "io", "Is",
      "iv", "Label", "large", "ldm", "Library", "Message", "Mod", "Near", "Not", "Object", "Of",
      "on", "Operator", "Or", "org", "Out", "overload", "Override", "package", "Packed",
      "Pascal", "pdata", "platform", "Private", "Procedure", "Program", "Property", "Protected",
      "psvmem", "Public", "Published", "Raise", "Record", "Register", "Reintroduce", "Repeat",
      "requires", "Resourcestring", "rx", "Safecall", "Sealed", "Set", "sfr", "Shl", "Shr",
      "small", "Stdcall", "String", "Stringresource", "Then", "Threadvar", "To", "Try", "Type",
      "Unit", "Until", "Uses", "Var", "Virtual", "Volatile", "While", "With", "xdata", "Xor",
      "ydata"};
  // "Read", "Write", "Stored", "Nodefault", "Readonly", "Writeonly", "Implements",
  // "Index" (property) and "name" (exports) need their state.
  for (const char* w : words) {
    // Both the listed spelling and an all-capitals one are tried, so a lookup that minds case
    // fails for nearly every word.
    for (std::string text : {std::string(w), platform::UpperCase(w)}) {
      // A new highlighter for each word keeps the range of one from reaching the next. After
      // "Asm", for example, the range would be the asm block, and "Assembler" would come out as
      // assembler text instead of a keyword.
      TSynPasSyn h;
      h.BeginLine(text, 0);
      EXPECT_EQ(h.TokenKind(), TSynPasSyn::tkKey) << text;
      // The kind alone would also pass if only a first part of the word were matched, so the token
      // has to be the whole word.
      EXPECT_EQ(h.TokenText(), text);
    }
  }
  TSynPasSyn h;
  // All the property words stand on one line because the property range must be on when each is
  // read.
  const TScannedLine property =
      ScanLine(h, "property P read write stored nodefault readonly writeonly implements index");
  // Ten words and the nine spaces between them make 19 tokens. The loop below relies on this
  // layout, with words at the even indexes.
  ASSERT_EQ(property.Tokens.size(), 19u);
  // Starts at 4 to pass over "property" at 0 and the identifier "P" at 2, then steps by 2 over the
  // spaces and checks the eight words from "read" to "index".
  for (size_t i = 4; i < property.Tokens.size(); i += 2)
    EXPECT_EQ(property.Tokens[i].Kind, TSynPasSyn::tkKey) << property.Tokens[i].Text;
  // With no ";" on the line the declaration is still open, so the range carries over to the next
  // line.
  EXPECT_EQ(property.Range, TSynPasSyn::rsProperty);
  // Needed because the property range is still on; "index" below would then be a keyword for the
  // wrong reason.
  h.ResetRangeState();
  // Counting the spaces, the tokens are "exports" 0, "F" 2, "index" 4, "1" 6, "name" 8, "X" 10 and
  // ";" 11.
  const TScannedLine exports = ScanLine(h, "exports F index 1 name X;");
  EXPECT_EQ(exports.Tokens[4].Kind, TSynPasSyn::tkKey);   // index
  EXPECT_EQ(exports.Tokens[8].Kind, TSynPasSyn::tkKey);   // name
  EXPECT_EQ(exports.Range, TSynPasSyn::rsUnknown);        // ";" ends the clause
  // Scanned with the same highlighter and no reset, so it also shows that the ";" really closed
  // the clause: "name" is an ordinary identifier again.
  EXPECT_EQ(ScanLine(h, "name index").Tokens[0].Kind, TSynPasSyn::tkIdentifier);
}

// The version and the package switch affect each other, so the steps build on one another and
// their order matters. The running count in changes shows how often listeners were told: once for
// each call that changes something, even when both settings move together.
TEST(PascalHighlighter, LanguageVersionAndPackageSource) {
  TSynPasSyn h;
  int changes = 0;
  h.AddChangeListener([&] { ++changes; });
  EXPECT_EQ(h.LanguageVersion(), ide::lv2005);
  EXPECT_TRUE(h.PackageSource());

  h.SetLanguageVersion(ide::lv1);  // below lv3 the package words go off
  // Both the version and the package switch changed, yet listeners hear of it once.
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(h.PackageSource());
  // At lv1 "Cdecl" is no keyword yet and "//" opens no comment, so the slashes are two symbols and
  // "x" is read as code. "package" is an identifier because the switch went off with the version.
  EXPECT_EQ(ScanLine(h, "Cdecl package // x"),
            (TScannedLine{{{2, 0, "Cdecl"}, {6, 5, " "}, {2, 6, "package"}, {6, 13, " "},
                           {8, 14, "/"}, {8, 15, "/"}, {6, 16, " "}, {2, 17, "x"}},
                          10}));
  h.SetLanguageVersion(ide::lv1);
  EXPECT_EQ(changes, 1);  // the same value: no change

  h.SetPackageSource(true);  // raises the version to lv3
  EXPECT_EQ(changes, 2);
  // The link works in both directions: a version below lv3 turns the package words off, and
  // turning them on lifts the version to the lowest one that has them.
  EXPECT_EQ(h.LanguageVersion(), ide::lv3);
  // Shows the step at lv3: "Safecall" is a keyword by now, "overload" is still an identifier, and
  // "package" is a keyword because the switch is on.
  EXPECT_EQ(ScanLine(h, "Safecall overload package").Tokens,
            (std::vector<TTok>{{3, 0, "Safecall"}, {6, 8, " "}, {2, 9, "overload"}, {6, 17, " "},
                               {3, 18, "package"}}));
  h.SetLanguageVersion(ide::lv8);
  h.SetPackageSource(false);
  // Raising the version to lv8 was the third change and left the package words on, so turning them
  // off counts as the fourth.
  EXPECT_EQ(changes, 4);
  // "Sealed" follows the version, while "requires" depends on the switch and stays an identifier
  // however high the version is.
  EXPECT_EQ(ScanLine(h, "Sealed requires").Tokens,
            (std::vector<TTok>{{3, 0, "Sealed"}, {6, 6, " "}, {2, 7, "requires"}}));
}

// Checks names, styles and default lookups on an untouched highlighter, then scans two lines to
// see which attribute a kind is drawn with.
TEST(PascalHighlighter, AttributesAndDefaults) {
  TSynPasSyn h;
  std::vector<std::string> names;
  for (int i = 0; i < h.AttrCount(); ++i) names.push_back(h.Attribute(i)->Name());
  // There are 17 names for 18 token kinds, in alphabetical order: the unknown kind has no
  // attribute of its own.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Active comment", "Assembler", "Binary", "Character", "Comment", "Float",
                       "Hexadecimal", "Identifier", "Image link", "Label", "Number",
                       "Preprocessor", "Reserved Word", "Space", "String", "Symbol",
                       "Web link"}));
  using platform::fsBold;
  using platform::fsItalic;
  using platform::fsUnderline;
  EXPECT_EQ(h.CommentAttri()->Style(), fsItalic);
  EXPECT_EQ(h.DirectiveAttri()->Style(), fsItalic);
  EXPECT_EQ(h.KeyAttri()->Style(), fsBold);
  EXPECT_EQ(h.HttpAttri()->Style(), fsItalic | fsUnderline);
  EXPECT_EQ(h.ACAttri()->Style(), fsItalic | fsUnderline);
  EXPECT_EQ(h.AsmAttri()->Style(), 0);
  // Keywords have no colour of their own by default and stand out only by the bold style.
  EXPECT_EQ(h.KeyAttri()->Foreground(), platform::clNone);

  // Unlike in the C highlighter, index 7 has an answer here, the label attribute. The last entry
  // asks for one index past the web, image and active comment links and must get null.
  const std::pair<int, platform::TSynHighlighterAttributes*> defaults[] = {
      {0, h.CommentAttri()}, {1, h.IdentifierAttri()}, {2, h.KeyAttri()},
      {3, h.StringAttri()},  {4, h.SpaceAttri()},      {5, h.SymbolAttri()},
      {6, nullptr},          {7, h.LabelAttri()},      {8, nullptr},
      {9, h.HttpAttri()},    {10, nullptr},            {11, h.ImgAttri()},
      {12, h.ACAttri()},     {13, nullptr}};
  for (const auto& [index, attr] : defaults) EXPECT_EQ(h.DefaultAttributes(index), attr) << index;

  EXPECT_EQ(h.LanguageTitle(), "Object Pascal");
  EXPECT_EQ(h.DefaultFilter(),
            "Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.inc");

  // Unknown characters draw as symbols, assembler text with its own attribute.
  h.BeginLine("|", 0);
  EXPECT_EQ(h.TokenAttributes(), h.SymbolAttri());
  // The range has to be set before BeginLine, which scans the first token at once; set afterwards,
  // it would come too late for "nop".
  h.SetRangeState(TSynPasSyn::rsAsm);
  h.BeginLine("nop", 0);
  EXPECT_EQ(h.TokenAttributes(), h.AsmAttri());
  h.NextToken();
  EXPECT_TRUE(h.AtLineEnd());
  // Past the last token there is no attribute, so a drawing loop must test AtLineEnd before it
  // uses the pointer.
  EXPECT_EQ(h.TokenAttributes(), nullptr);
}

}  // namespace
}  // namespace test_pascal
}  // namespace qb::test
