// The BASIC scanner: keyword table, raw tokens, the token window and the
// highlighter face of the scanner.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compiler/frontend/keywords.h"
#include "compiler/frontend/scanner.h"
#include "platform/ini.h"

namespace qb {
namespace test_scanner {
namespace {

// Bucket layout of the keyword table, hash: words in test order.
const char* const kExpectedBuckets =
    "10: ddb; 15: if; 17: each; 18: dma; 19: and, do, ccm; 20: as; 21: cdbl, at; "
    "23: end, asc, tab; 24: iif, io; 25: far; 26: mid, eof, data, dim; 27: rgb, code, base; "
    "28: fv, call, case, bdata, is; 29: on, eio, ldm, chr; 30: loc, char; "
    "31: dir, bit, iv, ics; 32: mod, get; 33: name, lof, or, asm; "
    "35: val, to, atn, idata, div; 36: clng, rnd, rem; 37: begin, let, hex; "
    "38: spc, pv, imp, near, oct; 39: dateadd, clear, for, fix; "
    "40: seek, sgn, line, org, lcase; 41: lock, else; 42: chdir, sub, pdata, rx; "
    "43: csng, int, large, sfr, int64, left; 44: cvar, kill, set, rate, space, eqv; "
    "45: ccur, irr, sln; 46: cint, wend; 47: cbool, then; 48: long, syd, erase; "
    "49: ucase, redim, pmt, not; 50: circle, sbit, xdata; 51: ydata; "
    "52: raise, now, npv, byte, form, aligned; 53: nper; 54: sqr, close, float; "
    "55: mkdir, datediff, object, cbyte; 56: lset, shell, byref; "
    "57: goto, xor, put, small, while; 58: mirr, isdate, ipmt, exit, loop; 59: double; "
    "60: with, cstr, pset, word, step; 61: atomic; 62: rmdir, right, rset; "
    "63: next, filelen, public, command, array; 64: select, gosub, uint64, boolean; "
    "65: ilevel, ppmt; 66: freefile, single, cverr; 68: lbound, include; 69: chdrive; "
    "70: stop, module; 71: const, compact, compare; 72: static; 73: curdir, format; "
    "74: weekday; 75: write; 76: until, unlock; 77: ubound, print; 78: integer; 79: empty; "
    "80: instr, input, short, msgbox; 81: deftype, typedef, extended, resume; "
    "82: switch, qbcolor; 83: isobject; 85: variant, forward, datepart; 86: symbol; "
    "87: string, nothing, isnull, getobject; 88: program, psvmem; 89: option; "
    "91: private, datevalue, fileattr, isarray, filecopy, longint, getattr; 94: dateserial; "
    "95: absolute; 96: return, volatile; 97: environ; 98: explicit; 99: typename, external; "
    "101: system, register; 102: function, version, sendkeys, iserror; 103: setattr; "
    "104: doevents, strcomp; 105: randomize, procedure; "
    "107: isempty, currency, vartype, createobject; 108: timevalue, longword; "
    "109: filedatetime; 111: isnumeric, strconv, timeserial; 114: appactivate; "
    "116: attribute; 118: ismissing; 126: implements; 133: property; 145: structure; ";

// Renders the non-empty buckets in the notation of kExpectedBuckets, down to the blank after the
// last semicolon, so one string comparison covers both the hash of each word and its place within
// the bucket. Reordering words inside a bucket therefore fails the test just as moving one to
// another bucket does.
std::string BucketLayout() {
  std::string s;
  for (int h = 0; h < KeywordBucketCount; ++h) {
    auto bucket = KeywordBucket(h);
    if (bucket.empty()) continue;
    s += std::to_string(h) + ": ";
    for (size_t i = 0; i < bucket.size(); ++i) {
      if (i) s += ", ";
      s += bucket[i].Word;
    }
    s += "; ";
  }
  return s;
}

// Checks the table from two sides: the literal layout pins what is stored where, and rehashing
// each entry proves that it sits in the bucket where a search by its hash would look.
TEST(Keywords, BucketsMatchTheTableAndTheHash) {
  EXPECT_EQ(BucketLayout(), kExpectedBuckets);
  int keywords = 0;
  for (int h = 0; h < KeywordBucketCount; ++h) {
    for (const TKeywordEntry& e : KeywordBucket(h)) {
      EXPECT_EQ(KeywordHash(e.Word), h) << e.Word;
      // Entries and keywords are counted apart, because the table also lists words such as name
      // and rem, which the scanner tests below expect to come out as an identifier and a comment.
      if (e.Kind == tkKey) ++keywords;
    }
  }
  EXPECT_EQ(keywords, 237);
  EXPECT_EQ(KeywordList().size(), 237u);
  // Hash values outside the table, just above the highest used bucket 145 or negative, must give
  // an empty bucket, so a caller needs no range check of its own.
  EXPECT_TRUE(KeywordBucket(146).empty());
  EXPECT_TRUE(KeywordBucket(-1).empty());
  // A letter counts by its place in the alphabet, in either case: A + B = 1 + 2 = 3. Digits add
  // nothing, so int64 has the same 43 (9 + 14 + 20) as int, and an underscore counts 31.
  EXPECT_EQ(KeywordHash("AB"), 3);
  EXPECT_EQ(KeywordHash("int64"), KeywordHash("int"));
  EXPECT_EQ(KeywordHash("_"), 31);
}

// Raw tokens of a text (raw kind, text), the end token left out.
std::vector<std::pair<int, std::string>> RawTokens(const std::string& text) {
  TSynVBSyn s;
  s.SetText(text, 1);
  std::vector<std::pair<int, std::string>> out;
  // The guard ends the loop if Scan ever stops advancing, so such an error shows up as a wrong
  // token list instead of a test run that hangs.
  for (int guard = 0; !s.AtEnd() && guard < 10000; ++guard) {
    out.emplace_back(s.RawKind(), s.TokenText());
    s.Scan();
  }
  return out;
}

// Effective kinds (what the compiler and the editor see), blanks left out.
std::vector<std::pair<int, std::string>> EffectiveTokens(TSynVBSyn& s, const std::string& text) {
  // The scanner belongs to the caller and SetText keeps its mode, so an assembler block left open
  // by one text is still open when the next call starts. Callers that want a fresh start call
  // ResetMode first.
  s.SetText(text, 1);
  std::vector<std::pair<int, std::string>> out;
  for (int guard = 0; !s.AtEnd() && guard < 10000; ++guard) {
    // Blanks are recognised by their raw kind, which keeps this filter independent of what the
    // assembler mode makes of the effective kind.
    if (s.RawKind() != tkSpace) out.emplace_back(s.EffectiveKind(), s.TokenText());
    s.Scan();
  }
  return out;
}

// Tries each listed keyword in lower case and in alternating case, and expects the token text to
// keep the spelling of the source.
TEST(Scanner, EveryKeywordScansAsKeywordInAnyCase) {
  for (std::string_view kw : KeywordList()) {
    std::string lower(kw), mixed(kw);
    // Raises every second character from the first on, if it is a lower-case letter: int64 becomes
    // InT64, its last digit being left alone.
    for (size_t i = 0; i < mixed.size(); i += 2)
      if (mixed[i] >= 'a' && mixed[i] <= 'z') mixed[i] = static_cast<char>(mixed[i] - 32);
    for (const std::string& w : {lower, mixed}) {
      // A new scanner for each word keeps the modes apart; a shared one would carry the assembler
      // mode on after the word asm.
      TSynVBSyn s;
      s.SetText(w + " ", 1);
      EXPECT_EQ(s.RawKind(), tkKey) << w;
      EXPECT_EQ(s.TokenText(), w);
    }
  }
}

// Near misses of keywords. int6 has the hash 43 and so falls into the bucket of int and int64,
// which means that the whole word has to be compared, not just the hash. remark must not be cut
// after rem and taken for a comment.
TEST(Scanner, WordsThatAreNoKeywords) {
  struct Case { const char* text; int kind; };
  const Case cases[] = {
      {"name", tkIdentifier}, {"main", tkIdentifier}, {"break", tkIdentifier},
      {"continue", tkIdentifier}, {"dims", tkIdentifier}, {"_if", tkIdentifier},
      {"int6", tkIdentifier}, {"int64", tkKey}, {"DiM", tkKey},
      // letter sum above 145 is never looked up
      {"zzzzzz", tkIdentifier}, {"remark", tkIdentifier},
  };
  for (const Case& c : cases) {
    auto t = RawTokens(c.text);
    // Exactly one token is required, so a keyword found at the start of a longer word, such as dim
    // in dims, would fail here before the kinds are compared.
    ASSERT_EQ(t.size(), 1u) << c.text;
    EXPECT_EQ(t[0].first, c.kind) << c.text;
    EXPECT_EQ(t[0].second, c.text);
  }
}

// Pins where raw tokens begin and end. A colon directly behind a word makes it a label, even for a
// keyword like else, while a blank in between leaves an identifier. A second dot keeps 1..5 from
// becoming a float, and a minus sign joins a number only after an exponent letter: 1e-5 is one
// token, 1-5 is three. A prefix without a valid digit, as in 0xG, falls back to the number 0 and a
// word.
TEST(Scanner, RawTokenTable) {
  using T = std::vector<std::pair<int, std::string>>;
  struct Case { const char* text; T tokens; };
  // The rows on unclosed strings and on directives show that these tokens take in the first line
  // end character: with CR LF the CR ends the token and the LF follows as a blank token. Comments
  // stop before the line end instead. A doubled quote splits a string in two in the middle of the
  // text, but right after the opening quote it stays part of the same token.
  const Case cases[] = {
      {"x:", {{tkLabel, "x"}, {tkSymbol, ":"}}},
      {"else:", {{tkLabel, "else"}, {tkSymbol, ":"}}},
      {"x :", {{tkIdentifier, "x"}, {tkSpace, " "}, {tkSymbol, ":"}}},
      {"1..5", {{tkNumber, "1"}, {tkSymbol, "."}, {tkSymbol, "."}, {tkNumber, "5"}}},
      {"1.5", {{tkFloat, "1.5"}}},
      {"1e-5", {{tkFloat, "1e-5"}}},
      {"1-5", {{tkNumber, "1"}, {tkSymbol, "-"}, {tkNumber, "5"}}},
      {"12E", {{tkFloat, "12E"}}},
      {"0x1F", {{tkHex, "0x1F"}}},
      {"0xG", {{tkNumber, "0"}, {tkIdentifier, "xG"}}},
      {"0b101", {{tkHex, "0b101"}}},
      {"0b2", {{tkNumber, "0"}, {tkIdentifier, "b2"}}},
      {"%101", {{tkBinary, "%101"}}},
      {"$FFx", {{tkHex, "$FFx"}}},
      {"$G", {{tkHex, "$"}, {tkIdentifier, "G"}}},
      {"<>", {{tkSymbol, "<>"}}},
      {"<=", {{tkSymbol, "<="}}},
      {"<<", {{tkSymbol, "<<"}}},
      {">=", {{tkSymbol, ">="}}},
      {">>", {{tkSymbol, ">>"}}},
      {"<=<", {{tkSymbol, "<=<"}}},
      {"@", {{tkUnknown, "@"}}},
      {"\xE4", {{tkUnknown, "\xE4"}}},
      {"a\t\tb", {{tkIdentifier, "a"}, {tkSpace, "\t\t"}, {tkIdentifier, "b"}}},
      {"\r\n\n\r", {{tkSpace, "\r\n"}, {tkSpace, "\n"}, {tkSpace, "\r"}}},
      {"\"ab\"", {{tkString, "\"ab\""}}},
      {"\"\"", {{tkString, "\"\""}}},
      {"\"ab\"\"cd\"", {{tkString, "\"ab\""}, {tkString, "\"cd\""}}},
      {"\"\"\"x\"", {{tkString, "\"\"\"x\""}}},
      {"\"ab\r\nx", {{tkString, "\"ab\r"}, {tkSpace, "\n"}, {tkIdentifier, "x"}}},
      {"\"ab\nx", {{tkString, "\"ab\n"}, {tkIdentifier, "x"}}},
      {"\"ab", {{tkString, "\"ab"}}},
      {"#a b\r\nx", {{tkDirective, "#a b\r"}, {tkSpace, "\n"}, {tkIdentifier, "x"}}},
      {"#a#b", {{tkDirective, "#a#"}, {tkIdentifier, "b"}}},
      {"#a'c", {{tkDirective, "#a"}, {tkComment, "'c"}}},
      {"' note\r\nx", {{tkComment, "' note"}, {tkSpace, "\r\n"}, {tkIdentifier, "x"}}},
      {"'", {{tkComment, "'"}}},
      {"rem a b\nx", {{tkComment, "rem a b"}, {tkSpace, "\n"}, {tkIdentifier, "x"}}},
      {"REM", {{tkComment, "REM"}}},
      {"a(1)=b", {{tkIdentifier, "a"}, {tkSymbol, "("}, {tkNumber, "1"}, {tkSymbol, ")"},
                  {tkSymbol, "="}, {tkIdentifier, "b"}}},
      // Links inside comments; after a link the line goes on character by character.
      {"'see http://x.org/a b", {{tkComment, "'see "}, {tkHttp, "http://x.org/a"},
                                 {tkComment, " "}, {tkComment, "b"}}},
      {"'HTTPS://x\"", {{tkComment, "'"}, {tkHttp, "HTTPS://x"}, {tkComment, "\""}}},
      {"'img://p.bmp\nx", {{tkComment, "'"}, {tkImg, "img://p.bmp"}, {tkSpace, "\n"},
                           {tkIdentifier, "x"}}},
      {"'Ac:1", {{tkComment, "'"}, {tkAC, "Ac:1"}}},
      {"'http:/x", {{tkComment, "'http:/x"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(RawTokens(c.text), c.tokens) << c.text;
}

TEST(Scanner, AtEndDoesNotAdvanceAndSetTextKeepsMode) {
  TSynVBSyn s;
  s.SetText("", 1);
  EXPECT_TRUE(s.AtEnd());
  // Scanning at the end has to be harmless when repeated: the position stays at 0 and AtEnd stays
  // true.
  s.Scan();
  s.Scan();
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(s.RunPosition(), 0);
  // The mode is set before the new text is loaded, to show that SetText leaves it alone. The same
  // x then counts as assembler text until ResetMode makes it an identifier again, without any
  // rescan.
  s.SetMode(rsAsm);
  s.SetText("x", 2);
  EXPECT_EQ(s.GetMode(), rsAsm);
  EXPECT_EQ(s.EffectiveKind(), tkAsm);
  s.ResetMode();
  EXPECT_EQ(s.EffectiveKind(), tkIdentifier);
}

TEST(Scanner, AssemblerBlocks) {
  using T = std::vector<std::pair<int, std::string>>;
  TSynVBSyn s;
  // Inside the block, words, numbers, symbols and even #3 and the would-be label x: are reported
  // as assembler text, and a semicolon starts a comment. The closing end and asm are both keywords
  // again, although the block is still open when end is reached.
  EXPECT_EQ(EffectiveTokens(s, "asm\n ldi r16, 5 ; load\n #3 x: end asm\ny"),
            (T{{tkKey, "asm"},
               {tkAsm, "ldi"}, {tkAsm, "r16"}, {tkAsm, ","}, {tkAsm, "5"}, {tkComment, "; load"},
               {tkAsm, "#3"}, {tkAsm, "x"}, {tkAsm, ":"},
               {tkKey, "end"}, {tkKey, "asm"}, {tkIdentifier, "y"}}));
  EXPECT_EQ(s.GetMode(), rsNormal);

  // "End Asm" with one blank closes the block; with two, "asm" opens a new one.
  EffectiveTokens(s, "asm\nEnd Asm\n");
  EXPECT_EQ(s.GetMode(), rsNormal);
  EffectiveTokens(s, "asm\nend  asm\n");
  EXPECT_EQ(s.GetMode(), rsAsm);
  // Without this reset the next text would start in assembler mode already, and the check after it
  // would pass whatever the scanner made of the word asm.
  s.ResetMode();
  // Fewer than four characters before the word: not preceded by "end".
  EffectiveTokens(s, "asm");
  EXPECT_EQ(s.GetMode(), rsAsm);
  s.ResetMode();
}

// The mark belongs to the word the scanner stands on and ignores case, as While shows. Once the
// word has been passed and the end is reached, the mark is 0.
TEST(Scanner, BlockMarks) {
  struct Case { const char* word; int mark; };
  const Case cases[] = {{"if", bmIf}, {"While", bmWhile}, {"wend", bmWend}, {"do", bmDo},
                        {"loop", bmLoop}, {"until", bmUntil}, {"for", bmFor}, {"next", bmNext},
                        {"structure", bmStructure}, {"select", bmSelect}, {"sub", bmSub},
                        {"end", bmEnd}, {"dim", bmNone}, {"x", bmNone}, {"asm", bmAsm}};
  for (const Case& c : cases) {
    TSynVBSyn s;
    s.SetText(c.word, 1);
    EXPECT_EQ(s.BlockMark(), c.mark) << c.word;
    s.Scan();
    EXPECT_EQ(s.BlockMark(), 0);
  }
}

// Every character of a text belongs to exactly one raw token, whatever the
// text holds, and scanning always reaches the end.
TEST(Scanner, TokensCoverArbitraryText) {
  // The pieces are chosen to meet in awkward ways when joined at random: number prefixes without
  // digits, unclosed quotes, lone CR and LF, link starts outside comments, and assembler blocks
  // that open and close.
  const std::string pieces[] = {"'", "\"", "#", "rem ", "asm ", "end ", " ", "\t", "\r", "\n",
                                "0x", "0b", "$", "%", "1", ".", "e", "-", "<", ">", "=", ":",
                                ";", "http://", "img://", "ac:", "x", "_", "\xE9", "@", "end asm"};
  // The fixed seed gives the same texts on every run and platform, since the standard defines the
  // output of mt19937. Taking the remainder directly keeps it so; the library's distributions may
  // differ between implementations.
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    TSynVBSyn s;
    s.SetText(text, 1);
    std::string joined;
    int guard = 0;
    // Each token holds at least one character, so a text of n characters has at most n tokens.
    // Running past that bound means the scanner is stuck, and the loop ends so that the final
    // comparison can report it.
    for (; !s.AtEnd() && guard <= static_cast<int>(text.size()); ++guard) {
      // A token must start exactly where the joined text so far ends. This catches gaps and
      // overlaps at the token that causes them, while the comparison after the loop catches text
      // missing at the end.
      ASSERT_EQ(s.TokenStart(), static_cast<int>(joined.size())) << text;
      ASSERT_GT(s.TokenText().size(), 0u) << text;
      joined += s.TokenText();
      s.Scan();
    }
    ASSERT_EQ(joined, text);

    // The same text goes through the token window, which drops blanks and comments and so needs no
    // more steps than the raw scan. Here it matters that the end token is reached, not which
    // tokens come before it.
    TBasicParser p;
    p.SetText(text, 1);
    p.Restart();
    for (guard = 0; !p.CurrentToken().IsEnd() && guard <= static_cast<int>(text.size()); ++guard)
      p.Advance(true);
    ASSERT_TRUE(p.CurrentToken().IsEnd()) << text;
  }
}

// --- the token window ---

struct Tok {
  std::string text;
  int kind, line, column, offset;
  // Member-wise comparison lets the tests compare whole token lists at once, with text, kind and
  // position.
  bool operator==(const Tok&) const = default;
};
// GoogleTest finds this operator through the namespace of Tok and uses it to print readable tokens
// when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{" << t.text << " k" << t.kind << " " << t.line << ":" << t.column << " @"
            << t.offset << "}";
}

// Walks the window from Restart to the end and, unlike RawTokens, puts the end token in the list
// too, so that its position can be checked as well.
std::vector<Tok> WindowTokens(TBasicParser& p, const std::string& text) {
  p.SetText(text, 1);
  p.Restart();
  std::vector<Tok> out;
  for (int guard = 0; guard < 10000; ++guard) {
    // This refers to the parser's own token, so its fields are copied into the list before Advance
    // moves the window on.
    const TToken& t = p.CurrentToken();
    out.push_back({t.Text, t.Kind, t.Line, t.Column, t.Offset});
    if (t.IsEnd()) break;
    p.Advance(true);
  }
  return out;
}

TEST(TokenWindow, EmptyText) {
  TBasicParser p;
  p.SetText("", 1);
  p.Restart();
  for (const TToken* t : {&p.CurrentToken(), &p.LookaheadToken(), &p.SecondLookaheadToken()}) {
    EXPECT_EQ(t->Kind, tkNull);
    EXPECT_EQ(t->Line, 1);
    EXPECT_EQ(t->Column, 1);
    EXPECT_EQ(t->Offset, 0);
    EXPECT_EQ(t->Text, "");
  }
  EXPECT_EQ(p.PreviousToken().Kind, tkUnknown);
  // Advancing beyond the end must keep supplying end tokens, so looking ahead near the end of a
  // program needs no special case.
  p.Advance(true);
  EXPECT_EQ(p.SecondLookaheadToken().Kind, tkNull);
}

TEST(TokenWindow, LinesColumnsAndOffsets) {
  TBasicParser p;
  // Lines and columns count from 1, offsets from 0, and the offset counts each character, CR and
  // LF included: y follows five characters, a line end of two and two blanks, hence offset 9. The
  // comment gives no token of its own, but z at offset 23 shows that its length still counts.
  EXPECT_EQ(WindowTokens(p, "Dim x\r\n  y = $1F ' c\r\n\tz\n\t\tw"),
            (std::vector<Tok>{{"Dim", tkKey, 1, 1, 0},
                              {"x", tkIdentifier, 1, 5, 4},
                              {"y", tkIdentifier, 2, 3, 9},
                              {"=", tkSymbol, 2, 5, 11},
                              {"$1F", tkHex, 2, 7, 13},
                              // a single tab counts 9 columns, two tabs count 2
                              {"z", tkIdentifier, 3, 10, 23},
                              {"w", tkIdentifier, 4, 3, 27},
                              {"", tkNull, 4, 4, 28}}));
}

TEST(TokenWindow, LowTextFirstOnLineAndShift) {
  TBasicParser p;
  p.SetText("A Bc\nd", 1);
  p.Restart();
  EXPECT_EQ(p.CurrentToken().LowText, "a");
  EXPECT_TRUE(p.CurrentToken().FirstOnLine);
  EXPECT_EQ(p.LookaheadToken().LowText, "bc");
  EXPECT_EQ(p.LookaheadToken().Text, "Bc");
  EXPECT_FALSE(p.LookaheadToken().FirstOnLine);
  EXPECT_EQ(p.SecondLookaheadToken().Text, "d");
  EXPECT_TRUE(p.SecondLookaheadToken().FirstOnLine);
  // One step moves each token by one place: A goes from current to previous and Bc from lookahead
  // to current.
  p.Advance(true);
  EXPECT_EQ(p.PreviousToken().Text, "A");
  EXPECT_EQ(p.CurrentToken().Text, "Bc");
}

// A line end inside a directive or an unterminated string (LF line ends)
// still counts as a line end.
TEST(TokenWindow, LineEndsInsideTokensAreCounted) {
  TBasicParser p;
  auto lf = WindowTokens(p, "#x\na\n\"s\nb");
  auto crlf = WindowTokens(p, "#x\r\na\r\n\"s\r\nb");
  ASSERT_EQ(lf.size(), 4u);
  ASSERT_EQ(crlf.size(), 4u);
  for (size_t i = 0; i < lf.size(); ++i) {
    EXPECT_EQ(lf[i].line, crlf[i].line) << i;
    EXPECT_EQ(lf[i].column, crlf[i].column) << i;
  }
  EXPECT_EQ(lf[0].text, "a");
  EXPECT_EQ(lf[0].line, 2);
  EXPECT_EQ(lf[2].text, "b");
  EXPECT_EQ(lf[2].line, 4);
}

TEST(TokenWindow, DirectiveAndIncludeEventsFireWhenTheirTokenBecomesCurrent) {
  TBasicParser p;
  std::vector<std::tuple<std::string, int32_t, int32_t>> directives, markers;
  // Records which token was current at each event, as the position alone would not show when the
  // event fired.
  std::vector<std::string> currentAtEvent;
  p.onDirective = [&](const std::string& text, int32_t line, int32_t column) {
    directives.emplace_back(text, line, column);
    currentAtEvent.push_back(p.CurrentToken().Text);
  };
  p.OnIncludedLine = [&](const std::string& text, int32_t line, int32_t column) {
    markers.emplace_back(text, line, column);
    currentAtEvent.push_back(p.CurrentToken().Text);
  };
  p.SetText("a\r\n  #pragma x\r\nb ':ps:u.bas\r\nc\r\n':pe:u.bas\r\nd", 1);
  p.Restart();
  // After Restart the window already holds a, b and c, so the directive between a and b has been
  // scanned. Its event has to wait until b becomes current; otherwise a listener would hear of it
  // while the parser is still working on the text before it.
  EXPECT_TRUE(directives.empty());
  while (!p.CurrentToken().IsEnd()) p.Advance(true);
  using Event = std::tuple<std::string, int32_t, int32_t>;
  // The directive text keeps the CR that its raw token takes in, and its column is the real one.
  EXPECT_EQ(directives, (std::vector<Event>{{"#pragma x\r", 2, 3}}));
  EXPECT_EQ(markers, (std::vector<Event>{{"':ps:u.bas", 3, 0}, {"':pe:u.bas", 5, 0}}));
  EXPECT_EQ(currentAtEvent, (std::vector<std::string>{"b", "c", "d"}));
}

TEST(TokenWindow, RestartRefillsTheWindow) {
  TBasicParser p;
  WindowTokens(p, "a b c d");
  auto again = WindowTokens(p, "x");
  EXPECT_EQ(again, (std::vector<Tok>{{"x", tkIdentifier, 1, 1, 0}, {"", tkNull, 1, 2, 1}}));
  EXPECT_EQ(p.PreviousToken().Text, "x");
}

// --- the highlighter face ---

TEST(VBHighlighter, AttributesAndDefaults) {
  TSynVBSyn s;
  ASSERT_EQ(s.AttrCount(), 16);
  // Strictly ascending order also proves that no two attributes share a name, which lookup by name
  // relies on.
  for (int i = 1; i < s.AttrCount(); ++i)
    EXPECT_LT(s.Attribute(i - 1)->Name(), s.Attribute(i)->Name());
  EXPECT_EQ(s.DirectiveAttri()->Name(), "Preprocessor");
  EXPECT_EQ(s.DirectiveAttri()->Style(), platform::fsItalic);
  EXPECT_EQ(s.HttpAttri()->Style(), platform::fsItalic | platform::fsUnderline);
  EXPECT_EQ(s.KeyAttri()->Name(), "Reserved Word");
  EXPECT_EQ(s.KeyAttri()->Style(), platform::fsBold);
  EXPECT_EQ(s.AsmAttri()->Style(), platform::fsBold);
  EXPECT_EQ(s.AttributeByName("reserved word"), s.KeyAttri());

  // Pairs each default index with its attribute. Indexes 8 and 13 have none, so callers have to
  // expect a null pointer.
  const std::pair<int, platform::TSynHighlighterAttributes*> defaults[] = {
      {0, s.CommentAttri()}, {1, s.IdentifierAttri()}, {2, s.KeyAttri()},
      {3, s.StringAttri()}, {4, s.SpaceAttri()}, {5, s.SymbolAttri()}, {6, s.HexAttri()},
      {7, s.LabelAttri()}, {8, nullptr}, {9, s.HttpAttri()}, {10, s.AsmAttri()},
      {11, s.ImgAttri()}, {12, s.ACAttri()}, {13, nullptr}};
  for (const auto& [index, attr] : defaults) EXPECT_EQ(s.DefaultAttributes(index), attr) << index;

  // Unknown characters are shown like identifiers, whereas the end token has no attribute at all.
  EXPECT_EQ(s.AttributeOfKind(tkUnknown), s.IdentifierAttri());
  EXPECT_EQ(s.AttributeOfKind(tkNull), nullptr);
  EXPECT_EQ(s.AttributeOfKind(tkFloat), s.FloatAttri());
  EXPECT_TRUE(s.IdentifierChars().Contains('_'));
  // In Windows-1252, 0xC0 is an accented letter and 0xD7 the multiplication sign, which lies in
  // the middle of the letter range and has to be left out.
  EXPECT_TRUE(s.IdentifierChars().Contains(0xC0));
  EXPECT_FALSE(s.IdentifierChars().Contains(0xD7));
}

// The editor scans line by line and carries the mode in the range state.
TEST(VBHighlighter, LineByLineWithRangeState) {
  TSynVBSyn s;
  const std::vector<std::string> lines = {"x = 1 ' c", "asm", "  ldi r16, 1", "end asm", "y"};
  std::vector<std::vector<std::pair<int, platform::TSynHighlighterAttributes*>>> seen;
  // The range state has to be reset before the first line, since BeginLine goes on in whatever
  // mode the scanner is in.
  s.ResetRangeState();
  for (size_t i = 0; i < lines.size(); ++i) {
    s.BeginLine(lines[i], static_cast<int>(i));
    std::vector<std::pair<int, platform::TSynHighlighterAttributes*>> row;
    while (!s.AtLineEnd()) {
      if (s.TokenKind() != tkSpace) row.emplace_back(s.TokenKind(), s.TokenAttributes());
      s.NextToken();
    }
    // At the end of a line there is no token, so there are no attributes to paint with.
    EXPECT_EQ(s.TokenAttributes(), nullptr);
    seen.push_back(row);
    // Reads the state and sets it again, as an editor does that stores it per line. If the state
    // lost the mode, the ldi line would no longer come out as assembler text.
    s.SetRangeState(s.RangeState());
  }
  EXPECT_EQ(seen[0].back().first, tkComment);
  EXPECT_EQ(seen[0].back().second, s.CommentAttri());
  EXPECT_EQ(seen[1][0].second, s.KeyAttri());
  for (const auto& k : seen[2]) EXPECT_EQ(k.second, s.AsmAttri());
  EXPECT_EQ(seen[3][0].second, s.KeyAttri());
  EXPECT_EQ(seen[4][0].second, s.IdentifierAttri());
  EXPECT_EQ(s.RangeState(), rsNormal);
}

TEST(VBHighlighter, ChangesReachListenersAndSchemesRoundTrip) {
  TSynVBSyn s;
  int changes = 0;
  int handle = s.AddChangeListener([&] { ++changes; });
  s.StringAttri()->SetForeground(0x0000FF);
  s.StringAttri()->SetForeground(0x0000FF);  // same value: no change
  EXPECT_EQ(changes, 1);
  // Changes between BeginUpdate and EndUpdate are gathered: two attributes change here, but the
  // listener is called once, taking the count from 1 to 2.
  s.BeginUpdate();
  s.KeyAttri()->SetStyle(platform::fsBold | platform::fsUnderline);
  s.NumberAttri()->SetBackground(0x112233);
  s.EndUpdate();
  EXPECT_EQ(changes, 2);

  platform::TIniFile ini;
  s.SaveToScheme(ini);
  // The fallback of -1 differs from the values expected here, so a missing key cannot pass for a
  // saved one.
  EXPECT_EQ(ini.ReadInteger("String", "Foreground", -1), 0x0000FF);
  EXPECT_EQ(ini.ReadInteger("Reserved Word", "Style", -1),
            platform::fsBold | platform::fsUnderline);

  TSynVBSyn t;
  platform::TIniFile partial;
  partial.LoadFromText("[Number]\r\nStyle=2\r\n[String]\r\nForeground=255\r\n");
  // Set to a value of its own before loading, so that a background kept by the load can be told
  // from one put back to its default.
  t.NumberAttri()->SetBackground(0x445566);
  EXPECT_EQ(t.LoadFromScheme(partial), 2);
  EXPECT_EQ(t.NumberAttri()->Style(), platform::fsItalic);
  EXPECT_EQ(t.NumberAttri()->Background(), 0x445566u);  // key missing: kept
  EXPECT_EQ(t.StringAttri()->Foreground(), 255u);
  EXPECT_EQ(t.KeyAttri()->Style(), platform::fsBold);  // section missing: kept

  s.RemoveChangeListener(handle);
  // The colour really changes here, from 0x0000FF to 0, so an unchanged count proves that the
  // listener is gone and not that there was nothing to report.
  s.StringAttri()->SetForeground(0);
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace test_scanner
}  // namespace qb
