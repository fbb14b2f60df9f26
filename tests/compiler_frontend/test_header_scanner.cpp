// The unit-header scanner: unit kind, name and included units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/frontend/header_scanner.h"

namespace qb {
namespace test_header_scanner {
namespace {

// One recorded include with its position. The defaulted comparison lets whole lists be compared,
// in order, with one EXPECT_EQ.
struct Included {
  std::string name;
  int line, column;
  bool operator==(const Included&) const = default;
};
// Lets the test library print an entry readably when a comparison fails, for example a@2:9.
std::ostream& operator<<(std::ostream& os, const Included& i) {
  return os << i.name << "@" << i.line << ":" << i.column;
}

// Copies the scanner's list into plain values and checks on the way that the name stored in the
// list equals the name of its symbol. EXPECT is used because ASSERT does not compile in a function
// that returns a value.
std::vector<Included> IncludesOf(const TUsesScanner& s) {
  std::vector<Included> out;
  for (int i = 0; i < s.Includes().Count(); ++i) {
    const TSymbol* sym = s.Includes().Symbols(i);
    EXPECT_EQ(s.Includes().Names(i), sym->Name);
    out.push_back({sym->Name, sym->Line, sym->Column});
  }
  return out;
}

TEST(HeaderScanner, ModuleWithIncludeList) {
  // Both names of a list at the very end of the text are recorded.
  TUsesScanner s;
  // The text ends right after "b" without a line break. "include " takes eight columns, so "a"
  // stands at column 9 and "b" at 12.
  s.SetSource("module m\r\ninclude a, b");
  s.Parse();
  EXPECT_TRUE(s.IsModule());
  EXPECT_EQ(s.UnitName(), "m");
  EXPECT_EQ(s.ErrorCount(), 0);
  EXPECT_EQ(IncludesOf(s), (std::vector<Included>{{"a", 2, 9}, {"b", 2, 12}}));
}

TEST(HeaderScanner, HeadsAndClauses) {
  struct Case {
    const char* text;
    bool module;
    const char* name;
    int errors;
    std::vector<std::string> includes;
  };
  // Includes count only until another statement starts, so "late" after the "dim" is ignored.
  // Quoted names keep their quotes, and a dangling comma or a bare "include" is no error. An
  // unknown head such as "unit" costs one error, but its name and includes are still read.
  const Case cases[] = {
      {"Program Blink\r\ninclude lcd\r\nInclude \"uart\"\r\ninclude x,y,z\r\ndim a as byte\r\n"
       "include late\r\nend.",
       false, "Blink", 0, {"lcd", "\"uart\"", "x", "y", "z"}},
      {"module m\r\ndim a as byte\r\ninclude b", true, "m", 0, {}},
      {"program p\r\n", false, "p", 0, {}},
      {"program p include", false, "p", 0, {}},
      {"program p include a,", false, "p", 0, {"a"}},
      {"unit u\r\ninclude a", false, "u", 1, {"a"}},
      {"", false, "", 1, {}},
      {"' only a comment\r\n", false, "", 1, {}},
  };
  for (const Case& c : cases) {
    TUsesScanner s;
    s.SetSource(c.text);
    s.Parse();
    EXPECT_EQ(s.IsModule(), c.module) << c.text;
    EXPECT_EQ(s.UnitName(), c.name) << c.text;
    EXPECT_EQ(s.ErrorCount(), c.errors) << c.text;
    std::vector<std::string> names;
    for (const auto& i : IncludesOf(s)) names.push_back(i.name);
    EXPECT_EQ(names, c.includes) << c.text;
  }
}

TEST(HeaderScanner, ConditionalIncludesFollowTheDefines) {
  const char* text =
      "module m\r\n"
      "#ifdef ATMEGA\r\n"
      "include mega\r\n"
      "#else\r\n"
      "include tiny\r\n"
      "#endif\r\n"
      "include common";
  TUsesScanner mega;
  // The define is added in lower case and still satisfies "#ifdef ATMEGA".
  mega.Preprocessor().AddDefine("atmega");
  mega.SetSource(text);
  mega.Parse();
  EXPECT_EQ(IncludesOf(mega), (std::vector<Included>{{"mega", 3, 9}, {"common", 7, 9}}));

  TUsesScanner tiny;
  tiny.SetSource(text);
  tiny.Parse();
  EXPECT_EQ(IncludesOf(tiny), (std::vector<Included>{{"tiny", 5, 9}, {"common", 7, 9}}));

  // A preprocessing failure leaves an empty text.
  TUsesScanner broken;
  // The #ifdef is never closed. Even the valid header before it is lost, so name and includes stay
  // empty and one error is counted.
  broken.SetSource("module m\r\ninclude a\r\n#ifdef X\r\n");
  broken.Parse();
  EXPECT_EQ(broken.UnitName(), "");
  EXPECT_EQ(broken.ErrorCount(), 1);
  EXPECT_EQ(broken.Includes().Count(), 0);
}

TEST(HeaderScanner, ReuseStartsAfresh) {
  TUsesScanner s;
  s.SetSource("module m\r\ninclude a");
  s.Parse();
  // The second source is a program without includes, so a module flag or an "a" left over from the
  // first parse would show.
  s.SetSource("program p");
  s.Parse();
  EXPECT_FALSE(s.IsModule());
  EXPECT_EQ(s.UnitName(), "p");
  EXPECT_EQ(s.Includes().Count(), 0);
}

}  // namespace
}  // namespace test_header_scanner
}  // namespace qb
