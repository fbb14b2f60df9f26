// The preprocessor: conditionals, defines, includes, blanking that keeps every
// surviving character in place, and its error messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/frontend/preprocessor.h"

namespace qb {
namespace test_preprocessor {
namespace {

namespace fs = std::filesystem;

std::string B(size_t n) { return std::string(n, ' '); }

std::string Pre(const std::string& text, const std::vector<std::string>& defines = {}) {
  TBasicPreprocessor pp;
  for (const auto& d : defines) pp.AddDefine(d);
  return pp.Preprocess(text);
}

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines(1);
  for (char c : s) {
    if (c == '\n') lines.emplace_back();
    else lines.back() += c;
  }
  return lines;
}

// Every character that is not white space stands at the same line and column
// as in the input. (White space may move: an #endif directive of any length
// becomes six blanks, and the blanked comment after it moves with its tabs.)
void ExpectPositionsKept(const std::string& in, const std::string& out) {
  auto a = SplitLines(in), b = SplitLines(out);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_LE(b[i].size(), a[i].size()) << "line " << i + 1;
    for (size_t j = 0; j < b[i].size(); ++j)
      if (b[i][j] != ' ' && b[i][j] != '\t' && b[i][j] != '\r') {
        EXPECT_EQ(b[i][j], a[i][j]) << "line " << i + 1 << " col " << j + 1;
      }
  }
}

TEST(Preprocessor, ConditionalsDefinesAndCommentsBecomeBlanksInPlace) {
  const std::string in =
      "program p\r\n"
      "#define FOO 12\r\n"
      "' comment\r\n"
      "#ifdef foo\r\n"
      "dim a as byte ' trailing\r\n"
      "#else\r\n"
      "dim b as byte\r\n"
      "#endif\r\n"
      "#ifndef FOO\r\n"
      "dim c as byte\r\n"
      "#else\r\n"
      "  #ifdef BAR\r\n"
      "dim d as byte\r\n"
      "  #else\r\n"
      "dim e as byte\r\n"
      "  #endif\r\n"
      "#endif\r\n"
      "x = FOO + \"it's # here\"\r\n"
      "end.";
  const std::string expected =
      "program p\r\n" + B(14) + "\r\n" + B(9) + "\r\n" + B(10) + "\r\n" +
      "dim a as byte " + B(10) + "\r\n" + B(5) + "\r\n" + B(13) + "\r\n" +
      B(6) + "\n" +  // the #endif loses its CR
      B(11) + "\r\n" + B(13) + "\r\n" + B(5) + "\r\n" + "  " + B(10) + "\r\n" + B(13) +
      "\r\n" + "  " + B(5) + "\r\n" + "dim e as byte\r\n" + "  " + B(6) + "\n" + B(6) + "\n" +
      "x = FOO + \"it's # here\"\r\n" + "end.";
  const std::string out = Pre(in);
  EXPECT_EQ(out, expected);
  ExpectPositionsKept(in, out);
}

// Whatever the directives, comments and strings, the output keeps the line
// count and every surviving character in place, or the pass fails with a
// message.
TEST(Preprocessor, RandomTextsKeepPositionsOrFailCleanly) {
  const std::string pieces[] = {"#ifdef A", "#ifndef B", "#else", "#endif", "#define B",
                                "#undef A", "#include x", "#i \"y\"", "# else", "#if",
                                "'c", "\"s\"", "\"", "x", " ", "\t", "\r\n", "\n", "#"};
  std::mt19937 rng(4242);
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    int n = static_cast<int>(rng() % 30);
    for (int i = 0; i < n; ++i) in += pieces[rng() % std::size(pieces)];
    TBasicPreprocessor pp;
    pp.ProcessIncludes = false;
    pp.AddDefine("A");
    try {
      const std::string out = pp.Preprocess(in);
      ExpectPositionsKept(in, out);
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "input: " << in;
        return;
      }
    } catch (const EPppError& e) {
      ++failures;
      EXPECT_EQ(std::string(e.what()).rfind("(Line: ", 0), 0u);
    }
  }
  EXPECT_GT(failures, 0);
  EXPECT_LT(failures, 3000);
}

TEST(Preprocessor, DefineListAndCaseInsensitiveNames) {
  TBasicPreprocessor pp;
  pp.AddDefine("  AVR \t");
  pp.AddDefine("");
  pp.AddDefine("   ");
  pp.AddDefine("avr");
  pp.AddDefine("ATMEGA");
  EXPECT_EQ(pp.Defines(), (std::vector<std::string>{"AVR", "ATMEGA"}));
  EXPECT_EQ(pp.Preprocess("#IFDEF avr\nx\n#EndIf\n#ifdef atmega16\ny\n#endif"),
            B(10) + "\nx\n" + B(6) + "\n" + B(15) + "\n \n" + B(6));

  // #undef hides a name of the list for this pass only; #define does not
  // outlive its pass either.
  EXPECT_EQ(pp.Preprocess("#undef AVR\n#define L\n#ifdef AVR\nx\n#endif"),
            B(10) + "\n" + B(9) + "\n" + B(10) + "\n \n" + B(6));
  EXPECT_EQ(pp.Preprocess("#ifdef AVR\nx\n#endif\n#ifdef L\ny\n#endif"),
            B(10) + "\nx\n" + B(6) + "\n" + B(8) + "\n \n" + B(6));
  EXPECT_EQ(Pre("#define A\n#undef a\n#ifdef A\nx\n#endif"),
            B(9) + "\n" + B(8) + "\n" + B(8) + "\n \n" + B(6));
}

// Conditionals nested inside taken and skipped branches: each row is the
// text, the defined names and the letters that survive. A directive line
// and a dropped line become blanks of their length (#endif always six).
TEST(Preprocessor, NestedConditionalsInTakenAndSkippedBranches) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> defines;
    std::string kept;
  };
  const Case cases[] = {
      // inside a taken branch
      {{"#ifdef A", "#ifdef B", "x", "#else", "y", "#endif", "z", "#endif"}, {"A"}, "yz"},
      {{"#ifdef A", "#ifndef B", "x", "#else", "y", "#endif", "z", "#endif"}, {"A"}, "xz"},
      {{"#ifdef A", "#ifndef B", "x", "#else", "y", "#endif", "#endif"}, {"A", "B"}, "y"},
      {{"#ifndef A", "#ifdef B", "x", "#endif", "#else", "y", "#endif"}, {"B"}, "x"},
      // inside a skipped branch: nothing of the nested conditional survives,
      // whatever its own condition says
      {{"#ifdef A", "#ifndef B", "x", "#else", "y", "#endif", "z", "#endif"}, {}, ""},
      {{"#ifdef A", "#ifdef B", "x", "#else", "y", "#endif", "#endif"}, {"B"}, ""},
      {{"#ifndef A", "#ifndef B", "x", "#else", "y", "#endif", "#endif", "w"}, {"A"}, "w"},
      // the #else of the outer conditional after a nested one in the skipped part
      {{"#ifdef A", "#ifndef B", "x", "#endif", "#else", "y", "#endif"}, {}, "y"},
      {{"#ifdef A", "#ifdef B", "x", "#else", "v", "#endif", "#else", "#ifndef B", "y", "#else",
        "z", "#endif", "#endif"},
       {"B"}, "z"},
      {{"#ifdef A", "x", "#else", "#ifndef B", "#ifdef C", "y", "#endif", "z", "#endif", "#endif"},
       {"C"}, "yz"},
      // nested conditionals inside a skipped #else branch
      {{"#ifdef A", "x", "#else", "#ifndef B", "y", "#endif", "z", "#endif", "w"}, {"A"}, "xw"},
      {{"#ifndef A", "x", "#else", "#ifdef B", "y", "#else", "v", "#endif", "z", "#endif", "w"},
       {"B"}, "xw"},
  };
  for (const Case& c : cases) {
    std::string text, expected;
    for (size_t k = 0; k < c.lines.size(); ++k) {
      const std::string& line = c.lines[k];
      const std::string end = k + 1 < c.lines.size() ? "\n" : "";
      text += line + end;
      if (line == "#endif") expected += B(6);
      else if (line[0] == '#' || c.kept.find(line) == std::string::npos) expected += B(line.size());
      else expected += line;
      expected += end;
    }
    EXPECT_EQ(Pre(text, c.defines), expected) << text;
  }
}

TEST(Preprocessor, LinesThatPassUnchanged) {
  const char* const cases[] = {
      "# define X\r\n",       // a blank between "#" and the word
      "#pragma x\r\n",        // no directive word
      "#include +lib\r\n",    // include names starting with "+" or "-"
      "#include \"-x\"\r\n",
      "a#b\r\n",
  };
  for (const char* c : cases) EXPECT_EQ(Pre(c), c);
}

TEST(Preprocessor, CommentLinesAndSecondElse) {
  EXPECT_EQ(Pre("'\r\nx\n'\n'"), " \r\nx\n \n ");
  // With the condition holding, a second #else is blanked with the rest.
  EXPECT_EQ(Pre("#ifndef X\nA\n#else\nB\n#else\nC\n#endif\nD"),
            B(9) + "\nA\n" + B(5) + "\n \n" + B(5) + "\n \n" + B(6) + "\nD");
  // The #endif of a directive followed by a comment: only the directive text goes.
  EXPECT_EQ(Pre("#ifdef X\n#endif 'c\r\n"), B(8) + "\n" + B(6) + "  \r\n");
}

TEST(Preprocessor, SwitchesOff) {
  TBasicPreprocessor pp;
  pp.StripComments = false;
  EXPECT_EQ(pp.Preprocess("x ' c\n#ifdef Y\ny\n#endif"), "x ' c\n" + B(8) + "\n \n" + B(6));
  pp.ProcessDefines = false;
  EXPECT_EQ(pp.Preprocess("#define Y\n#ifdef Y\ny\n#else\n#endif"),
            "#define Y\n#ifdef Y\ny\n#else\n#endif");
  pp.ProcessIncludes = false;
  EXPECT_EQ(pp.Preprocess("#include nothere.inc\n"), "#include nothere.inc\n");
}

TEST(Preprocessor, StreamInterface) {
  TBasicPreprocessor pp;
  std::istringstream in("a\n#ifdef Q\nb\n#endif\n");
  std::ostringstream out;
  pp.Preprocess(in, out);
  EXPECT_EQ(out.str(), "a\n" + B(8) + "\n \n" + B(6) + "\n");
  EXPECT_EQ(pp.OutputText(), out.str());
}

struct ErrorCase {
  const char* text;
  std::vector<std::string> defines;
  const char* message;
  TPppErrorKind kind;
  int line, column;
};

TEST(Preprocessor, ErrorMessages) {
  const ErrorCase cases[] = {
      {"#ifdef X\r\nfoo", {}, "(Line: 2): #ENDIF expected", pekEndifExpected, 2, 4},
      {"#ifndef X\r\n#else\r\n#else\r\n#endif", {"X"}, "(Line: 3): #ENDIF expected",
       pekEndifExpected, 3, 1},
      {"a\r\nb = \"abc\r\nc", {}, "(Line: 2): String not terminated", pekStringNotTerminated, 2, 5},
      {"#ifdef X\r\n\"abc\r\n#endif", {}, "(Line: 2): String not terminated",
       pekStringNotTerminated, 2, 1},
      {"#include \"abc\r\n", {}, "(Line: 1): Unterminated string", pekUnterminatedString, 1, 10},
      {"\r\n#include abc", {}, "(Line: 2): Unterminated string", pekUnterminatedString, 2, 10},
      {"x\r\n#include nothere.bas\r\n", {}, "(Line: 2): File: nothere.bas not found",
       pekFileNotFound, 2, 1},
      {"#endif\r\nx", {}, "(Line: 1): Unexpected #ENDIF", pekStrayDirective, 1, 1},
      {"x\r\ny\r\n#else\r\nz", {}, "(Line: 3): Unexpected #ELSE", pekStrayDirective, 3, 1},
  };
  for (const ErrorCase& c : cases) {
    TBasicPreprocessor pp;
    for (const auto& d : c.defines) pp.AddDefine(d);
    try {
      pp.Preprocess(c.text);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EPppError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
      EXPECT_EQ(e.Kind, c.kind) << c.text;
      EXPECT_EQ(e.Line, c.line) << c.text;
      EXPECT_EQ(e.Column, c.column) << c.text;
      EXPECT_EQ(e.FileName, "");
    }
    EXPECT_EQ(pp.OutputText(), "");
  }
}

class PreprocessorIncludes : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("qb_pp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "lib" / "Sub");
    fs::create_directories(root_ / "base");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const fs::path& rel, const std::string& text) {
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }
  std::string Dir(const char* rel) { return (root_ / rel).string() + "/"; }
  fs::path root_;
};

TEST_F(PreprocessorIncludes, NestedMarkersDefinesAndSearchOrder) {
  Write("lib/a.inc", "#define FROM_A\r\nx = 1\r\n#include sub\\b.INC\r\ny = 2");
  Write("lib/Sub/B.inc", "z = 3 ' b");
  Write("base/a.inc", "wrong");
  Write("base/c.inc", "c = 4");
  TBasicPreprocessor pp;
  pp.IncludePaths = {Dir("lib")};
  pp.BaseFolder = Dir("base");
  std::vector<std::pair<int, int>> events;
  pp.OnInclude = [&](int32_t line, int32_t count) { events.emplace_back(line, count); };
  const std::string out = pp.Preprocess(
      "start\r\n#include \"a.inc\"\r\n#ifdef from_a\r\nok\r\n#endif\r\n#i c.inc\r\nend");
  // An #include directive gives way to the markers and the included text; the
  // line end after it stays.
  EXPECT_EQ(out, "start\r\n"
                 "':ps:a.inc\r\n" +
                     B(14) + "\r\nx = 1\r\n" + "':ps:sub\\b.INC\r\n" + "z = 3    " +
                     "\r\n':pe:sub\\b.INC" + "\ny = 2" + "\r\n':pe:a.inc" + "\n" + B(13) +
                     "\r\nok\r\n" + B(6) + "\n" + "':ps:c.inc\r\nc = 4\r\n':pe:c.inc" + "\nend");
  // Innermost first; the line of the #include and the included line count - 1.
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{3, 0}, {2, 3}, {6, 0}}));
}

TEST_F(PreprocessorIncludes, ErrorsInsideAnIncludedFileCarryItsLineAndName) {
  Write("lib/bad.inc", "a\r\nb\r\n#ifdef Q\r\n");
  Write("lib/stray.inc", "a\r\n#endif\r\n");
  TBasicPreprocessor pp;
  pp.IncludePaths = {Dir("lib")};
  try {
    pp.Preprocess("x\r\n#include bad.inc\r\n");
    ADD_FAILURE();
  } catch (const EPppError& e) {
    EXPECT_STREQ(e.what(), "(Line: 4): #ENDIF expected");
    EXPECT_EQ(e.FileName, "bad.inc");
  }
  // A conditional cannot span two files.
  try {
    pp.Preprocess("#ifdef Q\r\n#else\r\n#include stray.inc\r\n");
    ADD_FAILURE();
  } catch (const EPppError& e) {
    EXPECT_STREQ(e.what(), "(Line: 2): Unexpected #ENDIF");
    EXPECT_EQ(e.FileName, "stray.inc");
  }
}

TEST_F(PreprocessorIncludes, SelfIncludeFailsInsteadOfRecursingForever) {
  Write("lib/self.inc", "x\r\n#include self.inc\r\n");
  Write("lib/guarded.inc", "#ifndef G\r\n#define G\r\n#include guarded.inc\r\ng\r\n#endif\r\n");
  TBasicPreprocessor pp;
  pp.IncludePaths = {Dir("lib")};
  try {
    pp.Preprocess("#include self.inc\r\n");
    ADD_FAILURE();
  } catch (const EPppError& e) {
    EXPECT_EQ(e.Kind, pekIncludeTooDeep);
    EXPECT_EQ(e.Text, "Include files nested too deeply: self.inc");
  }
  // A guarded file that includes itself is fine: the inner copy is skipped.
  const std::string out = pp.Preprocess("#include guarded.inc\r\n");
  size_t markers = 0;
  for (size_t at = out.find("':ps:"); at != std::string::npos; at = out.find("':ps:", at + 1))
    ++markers;
  EXPECT_EQ(markers, 2u);
  EXPECT_NE(out.find("\ng\r\n"), std::string::npos);
}

TEST(PreprocessorState, ScopesAndUnderflow) {
  TSimplePppState s;
  s.Define("A");
  s.PushScope();
  EXPECT_TRUE(s.IsDefined("a"));
  s.Undefine("A");  // hidden by the top scope
  EXPECT_FALSE(s.IsDefined("A"));
  s.Define("A");
  s.Undefine("A");  // removed from the top scope: the lower definition shows
  EXPECT_TRUE(s.IsDefined("A"));
  s.PopScope();
  try {
    s.PopScope();
    ADD_FAILURE();
  } catch (const EPppState& e) {
    EXPECT_EQ(e.Text, "Internal error: PPP State stack underflow");
  }
}

TEST(PreprocessorState, DefinedNameMap) {
  platform::TStringHashMap map(3);
  for (int i = 0; i < 500; ++i) map.SetValue("Name" + std::to_string(i), i);
  EXPECT_EQ(map.Count(), 500u);
  EXPECT_EQ(map.Find("NAME499"), 499);
  map.SetValue("name7", -7);
  EXPECT_EQ(map.Count(), 500u);
  EXPECT_EQ(map.Find("NaMe7"), -7);
  EXPECT_THROW(map.Add("NAME1", 0), platform::EStringHashMapError);
  EXPECT_EQ(map.Remove("name1"), 1);
  EXPECT_FALSE(map.Remove("name1").has_value());
  EXPECT_FALSE(map.Has("Name1"));
  map.Add("\xC4pfel", 1);  // Windows-1252 letters compare without case too
  EXPECT_TRUE(map.Has("\xE4PFEL"));
  map.Clear();
  EXPECT_EQ(map.Count(), 0u);
  EXPECT_FALSE(map.Has("Name2"));
}

}  // namespace
}  // namespace test_preprocessor
}  // namespace qb
