// What every highlighter of the editor promises, whatever the language: the
// tokens of a line cover it exactly, whatever its bytes; the range state is
// all that crosses lines; colour schemes round-trip through INI files; each
// class is registered once; the library needs no window library. And the
// dump tool qbhl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include "ide/editor/highlighters/highlighter_languages.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "tests/ide_highlighters/highlighter_table.h"
#include "devkit/scratch.h"

namespace qb::test {
namespace test_contract {
namespace {

using ide::CreateLanguageHighlighter;
using ide::HighlighterLanguages;

std::string FixturePath(const std::string& name) {
  return std::string(QB_TEST_DATA_DIR) + "/ide_highlighters/fixtures/" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture each language is read with.
std::string FixtureOf(const std::string& language) {
  if (language == "basic") return "sample.qbas";
  if (language == "pascal") return "sample.pas";
  if (language == "c") return "sample.c";
  if (language == "html") return "sample.html";
  if (language == "xml") return "sample.xml";
  return "sample.asm";
}

// Empty when the tokens of the line cover it exactly, each at least one
// byte long and with an attribute; else what went wrong.
std::string CoverageFault(platform::TSynCustomHighlighter& h, const std::string& line) {
  h.BeginLine(line, 0);
  size_t pos = 0, count = 0;
  for (; !h.AtLineEnd(); h.NextToken()) {
    const std::string text = h.TokenText();
    std::ostringstream where;
    where << "token " << count << " at " << pos << " (start " << h.TokenStart() << ", kind "
          << h.TokenKind() << ", length " << text.size() << "): ";
    if (static_cast<size_t>(h.TokenStart()) != pos) return where.str() + "gap or overlap";
    if (text.empty()) return where.str() + "empty token";
    if (line.compare(pos, text.size(), text) != 0) return where.str() + "text is not the line's";
    if (h.TokenAttributes() == nullptr) return where.str() + "no attribute";
    pos += text.size();
    if (++count > line.size()) return where.str() + "more tokens than bytes";
  }
  if (pos != line.size()) return "the tokens end at " + std::to_string(pos);
  if (h.TokenAttributes() != nullptr) return "the end-of-line token has an attribute";
  return "";
}

// Random lines over the characters that steer the scanners, the marks that
// open and close comments, strings and links, and any byte at all.
std::string RandomLine(std::mt19937& rng) {
  static const std::string alphabet =
      "{}()*/\\\"'#$%&<>=;:.!-+_^@|?[]~`,azAZ09xXeEbBfFlLuUjhH \t\r\n";
  static const char* pieces[] = {"http://", "HTTPS://", "img://", "ac:",  "/*",    "*/",
                                 "(*",      "*)",       "{$",     "//",   "<!--",  "-->",
                                 "]]>",     "<![CDATA[", "asm",   "end",  "property", "0x",
                                 "0b",      "1.5e",     "&#x",    "\\\"", "'", "\\"};
  std::string line;
  const size_t parts = rng() % 40;
  for (size_t i = 0; i < parts; ++i) {
    switch (rng() % 4) {
      case 0: line += pieces[rng() % std::size(pieces)]; break;
      case 1: line += static_cast<char>(rng() % 256); break;
      default: line += alphabet[rng() % alphabet.size()]; break;
    }
  }
  return line;
}

TEST(HighlighterContract, RandomBytesAreCoveredExactly) {
  std::mt19937 rng(20261215);
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back(RandomLine(rng));
  // A very long line, NUL bytes, and lines ending inside comments and strings.
  std::string longLine;
  for (int i = 0; i < 100000; ++i) longLine += static_cast<char>(rng() % 256);
  lines.push_back(longLine);
  lines.push_back(std::string(100000, 'a'));
  lines.push_back(std::string("a\0b\0\0{\0", 7));
  for (const char* open : {"{ x", "(* x", "/* x", "\"x", "'x", "<!-- x", "<a b=\"x", "<![CDATA["})
    lines.push_back(open);

  for (const std::string& language : HighlighterLanguages()) {
    SCOPED_TRACE(language);
    // BASIC's highlighter is the compiler's scanner, which ends a text at a
    // NUL byte as the compiler does: its lines are checked up to their first.
    const auto text = [&](const std::string& line) {
      return language == "basic" ? line.substr(0, line.find('\0')) : line;
    };
    auto h = CreateLanguageHighlighter(language);
    h->ResetRangeState();
    int faults = 0;
    for (size_t i = 0; i < lines.size() && faults < 5; ++i) {
      // Now and then a range state the highlighter never gives.
      if (i % 97 == 0) h->SetRangeState(static_cast<int>(rng() % 30) - 5);
      const std::string fault = CoverageFault(*h, text(lines[i]));
      if (!fault.empty()) {
        ++faults;
        ADD_FAILURE() << "line " << i << ": " << fault;
      }
    }
    // Many lines at once, as the background parse hands a whole file.
    std::string whole;
    for (size_t i = 0; i < 200; ++i) whole += lines[i] + "\r\n";
    h->ResetRangeState();
    EXPECT_EQ(CoverageFault(*h, text(whole)), "");
  }
}

// The range state read at a line's end is all a later line needs: scanning
// each line afresh from the state stored for the line before gives the same
// tokens as scanning the file through.
TEST(HighlighterContract, RangeStateIsComplete) {
  for (const std::string& language : HighlighterLanguages()) {
    SCOPED_TRACE(language);
    const std::vector<std::string> lines =
        platform::SplitLines(ReadFile(FixturePath(FixtureOf(language))));
    auto through = CreateLanguageHighlighter(language);
    through->ResetRangeState();
    std::vector<TScannedLine> scanned;
    for (size_t i = 0; i < lines.size(); ++i)
      scanned.push_back(ScanLine(*through, lines[i], static_cast<int>(i)));

    std::set<int> states;
    for (size_t i = 0; i < lines.size(); ++i) {
      auto fresh = CreateLanguageHighlighter(language);
      if (i == 0) fresh->ResetRangeState();
      else fresh->SetRangeState(scanned[i - 1].Range);
      EXPECT_EQ(ScanLine(*fresh, lines[i], static_cast<int>(i)), scanned[i]) << "line " << i + 1;
      states.insert(scanned[i].Range);
    }
    // The fixtures leave lines in several states (only the keyword-list
    // assembler classes keep none; BASIC has two: code and an asm block).
    const bool stateless = language == "pic" || language == "pic32" || language == "arm" ||
                           language == "ft900" || language == "dspic";
    EXPECT_GE(states.size(), stateless ? 1u : language == "basic" ? 2u : 3u);
  }
}

TEST(HighlighterContract, SchemesRoundTripThroughIniFiles) {
  const std::filesystem::path folder = ScratchFolder("schemes");
  for (const std::string& language : HighlighterLanguages()) {
    SCOPED_TRACE(language);
    auto written = CreateLanguageHighlighter(language);
    std::vector<std::string> names;
    for (int i = 0; i < written->AttrCount(); ++i) {
      platform::TSynHighlighterAttributes* a = written->Attribute(i);
      names.push_back(a->Name());
      a->SetForeground(platform::TColor(0x102030 + i));
      a->SetBackground(platform::TColor(0xFF000000u | static_cast<uint32_t>(i * 3)));
      a->SetStyle(static_cast<platform::TFontStyles>(i % 16));
    }
    const std::string path = (folder / (language + ".ini")).string();
    {
      platform::TIniFile ini(path);
      written->SaveToScheme(ini);
      ASSERT_TRUE(ini.UpdateFile());
    }
    platform::TIniFile scheme(path);
    EXPECT_EQ(scheme.ReadSections(), names);  // one section per attribute, in list order
    // Colours are written as signed numbers: system colour 3 is -16777213.
    EXPECT_EQ(scheme.ReadString(names[1], "Background", ""), "-16777213");
    EXPECT_EQ(scheme.ReadString(names[1], "Foreground", ""), "1056817");
    for (const std::string& name : names)
      EXPECT_EQ(scheme.ReadSection(name),
                (std::vector<std::string>{"Background", "Foreground", "Style"}));

    auto loaded = CreateLanguageHighlighter(language);
    EXPECT_EQ(loaded->LoadFromScheme(scheme), written->AttrCount());
    for (int i = 0; i < written->AttrCount(); ++i) {
      const platform::TSynHighlighterAttributes* want = written->Attribute(i);
      const platform::TSynHighlighterAttributes* got = loaded->AttributeByName(want->Name());
      ASSERT_NE(got, nullptr) << want->Name();
      EXPECT_EQ(got->Foreground(), want->Foreground()) << want->Name();
      EXPECT_EQ(got->Background(), want->Background()) << want->Name();
      EXPECT_EQ(got->Style(), want->Style()) << want->Name();
    }

    // A scheme without the attributes' sections changes nothing.
    platform::TIniFile unrelated;
    unrelated.LoadFromText("[Other]\r\nForeground=255\r\nStyle=1\r\n");
    auto untouched = CreateLanguageHighlighter(language);
    int changes = 0;
    untouched->AddChangeListener([&] { ++changes; });
    EXPECT_EQ(untouched->LoadFromScheme(unrelated), 0);
    EXPECT_EQ(changes, 0);
    for (int i = 0; i < untouched->AttrCount(); ++i) {
      const platform::TSynHighlighterAttributes* a = untouched->Attribute(i);
      EXPECT_EQ(a->Foreground(), a->DefaultForeground()) << a->Name();
      EXPECT_EQ(a->Background(), a->DefaultBackground()) << a->Name();
      EXPECT_EQ(a->Style(), a->DefaultStyle()) << a->Name();
    }
  }
}

TEST(HighlighterContract, EachClassIsRegisteredOnce) {
  for (int round = 0; round < 3; ++round)
    for (const std::string& language : HighlighterLanguages())
      EXPECT_NE(CreateLanguageHighlighter(language), nullptr);
  const std::vector<std::string> registered = platform::RegisteredHighlighterClasses();
  for (const char* name :
       {"TSynPasSyn", "TSynCppSyn", "TSynAvrAsmSyn", "TSyn8051AsmSyn", "TSynPicAsmSyn",
        "TSynPic32AsmSyn", "TSynArmAsmSyn", "TSynFT900AsmSyn", "TSyndsPicAsmSyn", "TSynHTMLSyn",
        "TSynXMLSyn"})
    EXPECT_EQ(std::count(registered.begin(), registered.end(), name), 1) << name;
  EXPECT_FALSE(platform::RegisterPlaceableHighlighter("TSynAvrAsmSyn", "8051 Asm", nullptr));

  // The registry makes highlighters by title; a shared title gives the class
  // registered first under it.
  auto pascal = platform::CreateHighlighter("Object Pascal");
  ASSERT_NE(pascal, nullptr);
  EXPECT_EQ(pascal->LanguageTitle(), "Object Pascal");
  auto c = platform::CreateHighlighter("c/c++");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->LanguageTitle(), "C/C++");
}

TEST(HighlighterContract, LanguageNames) {
  EXPECT_EQ(HighlighterLanguages(),
            (std::vector<std::string>{"basic", "pascal", "c", "avr", "8051", "pic", "pic32", "arm",
                                      "ft900", "dspic", "html", "xml"}));
  auto h = CreateLanguageHighlighter("PASCAL");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->LanguageTitle(), "Object Pascal");
  EXPECT_EQ(CreateLanguageHighlighter("cobol"), nullptr);
  for (const std::string& language : HighlighterLanguages()) {
    // The editor's word characters are the same everywhere.
    const platform::TSynCharSet& chars = CreateLanguageHighlighter(language)->IdentifierChars();
    EXPECT_TRUE(chars.Contains('_') && chars.Contains('9') && chars.Contains(0xC0) &&
                chars.Contains(0xFF))
        << language;
    EXPECT_FALSE(chars.Contains('-') || chars.Contains(0xD7) || chars.Contains(0xF7)) << language;
  }
}

// This test program links the highlighter library and nothing of Qt.
TEST(HighlighterContract, NoWindowLibraryIsLoaded) {
  const std::string maps = ReadFile("/proc/self/maps");
  ASSERT_FALSE(maps.empty());
  EXPECT_EQ(maps.find("libQt"), std::string::npos);
}

// --- qbhl ---

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int RunQbhl(const std::string& args, std::string& output) {
  output.clear();
  FILE* p = ::popen((Quote(QBHL_FILE) + " " + args).c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Qbhl, PrintsTheTokensAndRangesOfEachLine) {
  // small.c, with CR LF line ends:
  //   #define N 0x1F /* a
  //    http://b */
  //   int x = 08; // c
  std::string out;
  ASSERT_EQ(RunQbhl("--lang c " + Quote(FixturePath("small.c")) + " 2>/dev/null", out), 0);
  EXPECT_EQ(out,
            "line 1\n"
            "  2 0 \"#define N 0x1F \"\n"
            "  1 15 \"/* a\"\n"
            "range 7\n"
            "line 2\n"
            "  1 0 \" \"\n"
            "  16 1 \"http://b\"\n"
            "  1 9 \" */\"\n"
            "range 0\n"
            "line 3\n"
            "  4 0 \"int\"\n"
            "  7 3 \" \"\n"
            "  3 4 \"x\"\n"
            "  7 5 \" \"\n"
            "  9 6 \"=\"\n"
            "  7 7 \" \"\n"
            "  10 8 \"08\"\n"
            "  9 10 \";\"\n"
            "  7 11 \" \"\n"
            "  1 12 \"// c\"\n"
            "range 0\n");
}

// The editor's BASIC highlighter (the compiler's scanner): its token kinds
// (keywords.h: tkKey 2, tkIdentifier 1, tkComment 0, tkSpace 6, and tkAsm 10
// for the tokens inside an asm block), range state 1 (rsAsm) at the ends of
// the block's lines and 0 again after "end asm".
TEST(Qbhl, SplitsBasicAsTheEditorDoes) {
  const std::filesystem::path folder = ScratchFolder("qbhl");
  const std::string path = (folder / "small.qbas").string();
  std::ofstream(path, std::ios::binary) << "Dim x As Byte ' c\r\nasm\r\n  ldi r16, 1\r\nend asm\r\n";
  std::string out;
  ASSERT_EQ(RunQbhl("--lang basic " + Quote(path) + " 2>/dev/null", out), 0);
  EXPECT_EQ(out,
            "line 1\n"
            "  2 0 \"Dim\"\n  6 3 \" \"\n  1 4 \"x\"\n  6 5 \" \"\n  2 6 \"As\"\n  6 8 \" \"\n"
            "  2 9 \"Byte\"\n  6 13 \" \"\n  0 14 \"' c\"\n"
            "range 0\n"
            "line 2\n  2 0 \"asm\"\nrange 1\n"
            "line 3\n  6 0 \"  \"\n  10 2 \"ldi\"\n  6 5 \" \"\n  10 6 \"r16\"\n  10 9 \",\"\n  6 10 \" \"\n"
            "  10 11 \"1\"\n"
            "range 1\n"
            "line 4\n  2 0 \"end\"\n  6 3 \" \"\n  2 4 \"asm\"\nrange 0\n");
}

TEST(Qbhl, EscapesBytesOutsidePrintableAscii) {
  const std::filesystem::path folder = ScratchFolder("qbhl");
  const std::string path = (folder / "bytes.pas").string();
  std::ofstream(path, std::ios::binary) << std::string("'a\"\\\xE9\0\t'", 8);
  std::string out;
  ASSERT_EQ(RunQbhl("--lang pascal " + Quote(path) + " 2>/dev/null", out), 0);
  EXPECT_EQ(out, "line 1\n  7 0 \"'a\\\"\\\\\\xE9\\x00\\x09'\"\nrange 10\n");
}

TEST(Qbhl, BadArgumentsGiveAClearErrorAndExitCode1) {
  std::string out;
  EXPECT_EQ(RunQbhl("--lang cobol " + Quote(FixturePath("small.c")) + " 2>&1", out), 1);
  EXPECT_EQ(out,
            "qbhl: Unknown language \"cobol\" (languages: basic, pascal, c, avr, 8051, pic, pic32, "
            "arm, ft900, dspic, html, xml)\n");
  EXPECT_EQ(RunQbhl("--lang avr /nonexistent/file.asm 2>&1", out), 1);
  EXPECT_EQ(out, "qbhl: Cannot open file \"/nonexistent/file.asm\"\n");
  EXPECT_EQ(RunQbhl("--lang avr " + Quote(QB_TEST_DATA_DIR) + " 2>&1", out), 1);
  EXPECT_EQ(out, "qbhl: File '" + std::string(QB_TEST_DATA_DIR) + "' is not a regular file (folder)\n");
  EXPECT_EQ(RunQbhl("2>&1", out), 1);
  EXPECT_TRUE(out.starts_with("usage: qbhl --lang <language> <file>\n")) << out;
}

}  // namespace
}  // namespace test_contract
}  // namespace qb::test
