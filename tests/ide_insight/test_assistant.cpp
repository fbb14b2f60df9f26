// The code assistant's lists, parameter hints and lookups over real parses.
#include "insight_fixture.h"

namespace qb::test {
namespace test_assistant {
namespace {

using namespace ide::insight;

// Hands source lines with a caret position to the completion list, the parameter hint, the symbol
// lookup and the name chain parser, and compares the results with fixed expectations. Tests on
// InsightFixture must call Page first, because it fills the Sources that requests and lookups
// read. The line text in a request need not match the page: the page supplies the symbols, the
// line number the scope. Inserts cuts completion items down to the text they would insert, so
// lists compare as plain strings.
std::vector<std::string> Inserts(const std::vector<TCompletionItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.Insert);
  return out;
}

// The tests use the numbers at the right as caret and declaration lines, so a line added or
// removed here shifts their expectations.
const std::vector<std::string> kProgram = {
    "program p",                                    // 1
    "structure pair",                               // 2
    "  dim first as byte",                          // 3
    "  dim second as word",                         // 4
    "end structure",                                // 5
    "dim pr as pair",                               // 6
    "dim counter as word",                          // 7
    "dim count2 as byte",                           // 8
    "sub function twice(dim v as byte) as word",    // 9
    "  dim local1 as byte",                         // 10
    "  result = v * 2",                             // 11
    "end sub",                                      // 12
    "main:",                                        // 13
    "  pr.first = 1",                               // 14
    "end."};                                        // 15

TEST_F(InsightFixture, MembersAfterAQualifiedRecordVariable) {
  Page(kProgram);
  // Columns count from 1 and name the place behind the last typed character: "  pr." has 5
  // characters, so the caret is at 6.
  TAssistantRequest r{&Sources, "  pr.", 14, 6};
  EXPECT_EQ(Inserts(CodeAssistantItems(r)), (std::vector<std::string>{"first", "second"}));
  // A typed prefix after the dot still lists the structure's members.
  r.LineText = "  pr.fi";
  r.Column = 8;
  EXPECT_EQ(Inserts(CodeAssistantItems(r)), (std::vector<std::string>{"first", "second"}));
  // "^" before the caret: no list at all.
  r.LineText = "  pr^";
  r.Column = 6;
  EXPECT_TRUE(CodeAssistantItems(r).empty());
}

TEST_F(InsightFixture, UnqualifiedListsBuiltinsFirstThenPrefixFilteredSymbols) {
  Page(kProgram);
  TAssistantRequest r{&Sources, "  coun", 14, 7};
  std::vector<std::string> names = Inserts(CodeAssistantItems(r));
  const auto& builtins = BuiltinCompletionItems();
  // Guards the indexing and the iterator arithmetic below, which would run past the end if the
  // list were shorter than the built-ins.
  ASSERT_GE(names.size(), builtins.size());
  for (size_t i = 0; i < builtins.size(); ++i) EXPECT_EQ(names[i], builtins[i].Insert);
  std::vector<std::string> rest(names.begin() + static_cast<std::ptrdiff_t>(builtins.size()), names.end());
  // The prefix "coun" filters only this part, not the built-ins before it. count2 comes first
  // although counter is declared above it, so this is not declaration order.
  EXPECT_EQ(rest, (std::vector<std::string>{"count2", "counter"}));
  // Inside the routine its local and parameter are visible, outside not.
  r = {&Sources, "  lo", 11, 5};
  names = Inserts(CodeAssistantItems(r));
  EXPECT_NE(std::find(names.begin(), names.end(), "local1"), names.end());
  r.Line = 14;
  names = Inserts(CodeAssistantItems(r));
  EXPECT_EQ(std::find(names.begin(), names.end(), "local1"), names.end());
}

TEST(CodeAssistantBuiltins, DisplayTextsCarryTheMarkup) {
  const auto& items = BuiltinCompletionItems();
  // The exact count protects the fixed indexes below, which also pin the order of the table.
  ASSERT_EQ(items.size(), 39u);
  EXPECT_EQ(items[0].Display,
            "\\color{8405060}[type] \\color{-4227140} \\column{} \\style{+B}bit\\style{-B}\\column{}: 0..1");
  EXPECT_EQ(items[12].Insert, "Delay_ms");
  EXPECT_EQ(items[12].Display,
            "\\color{4227140}[built in] sub procedure  \\color{-4227140} \\column{} \\style{+B}Delay_ms\\style{-B} "
            "(const Time_In_ms as longword)");
  // The char range by its codes: no control character, no letter for 255.
  EXPECT_EQ(items[4].Display, "\\color{8405060}[type] \\color{-4227140} \\column{} \\style{+B}"
                              "char\\style{-B}\\column{}: 0..255");
}

TEST_F(InsightFixture, ParameterHints) {
  Page(kProgram);
  auto find = [&](const std::string& name) { return Find(name, 14); };
  struct TCase {
    std::string Line;
    std::vector<std::string> Params;
    int32_t Current;
  };
  // Current is the parameter at the caret, counted from 0: one comma after PORTB gives 1. In the
  // third case the closed call Lo(counter) is stepped over, so the hint stays with SetBit. An
  // unknown name still shows a hint, with a fixed text. The split keeps the comma on the first
  // part and the blank on the second.
  const std::vector<TCase> cases = {
      {"  Delay_ms(", {"const Time_In_ms as longword"}, 0},
      {"  SetBit(PORTB, ", {"dim byref Variable as byte..longword,", " Bit as byte"}, 1},
      {"  SetBit(Lo(counter), ", {"dim byref Variable as byte..longword,", " Bit as byte"}, 1},
      {"  Unknown(", {"* no parameters expected *"}, 0},
  };
  for (const TCase& c : cases) {
    TParameterHint h = ParameterHintAt(c.Line, static_cast<int32_t>(c.Line.size()) + 1, find);
    EXPECT_TRUE(h.Show) << c.Line;
    EXPECT_EQ(h.Params, c.Params) << c.Line;
    EXPECT_EQ(h.Current, c.Current) << c.Line;
  }
  // A routine of the page: its own hint text.
  TParameterHint h = ParameterHintAt("  counter = twice(", 19, find);
  ASSERT_TRUE(h.Show);
  ASSERT_EQ(h.Params.size(), 1u);
  EXPECT_NE(h.Params[0].find("v"), std::string::npos) << h.Params[0];
  // No "(" before the caret: no hint.
  EXPECT_FALSE(ParameterHintAt("  counter = 1", 14, find).Show);
}

TEST_F(InsightFixture, LookupFirstMatchAndScopes) {
  Page(kProgram);
  // The page declares it as "counter", so this also shows that the lookup ignores case.
  TSymbol* counter = Find("COUNTER", 14);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->Line, 7);
  TSymbol* local = Find("local1", 11);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->StorageClass, scLocal);
  EXPECT_EQ(Find("local1", 12), local) << "the routine's end line still sees its locals";
  EXPECT_EQ(Find("local1", 14), nullptr);
  // Declared on the line: only the symbol whose declaration is there.
  EXPECT_EQ(Find("counter", 7, lfFirstMatch | lfOnLine), counter);
  EXPECT_EQ(Find("counter", 8, lfFirstMatch | lfOnLine), nullptr);
  // Without first match and without a list nothing is collected.
  EXPECT_EQ(LookupSymbol(Sources, "counter", 14, lfAllSources), nullptr);
}

TEST(NameChain, QualifiersInnermostFirst) {
  struct TCase {
    std::string Line;
    std::vector<std::string> Chain;
    std::string Prefix;
  };
  // Qualifiers come out in lower case, and "=" ends the chain. A "^" is an entry of its own, ahead
  // of the pointer's name. A simple index as in arr[i] is dropped and the name kept, while
  // arr[i+1] leaves the chain empty, yet the call still returns true.
  const std::vector<TCase> cases = {
      {"a.b.c", {"b", "a"}, "c"},
      {"x = Rec.Inner.", {"inner", "rec"}, ""},
      {"p^.m", {"^", "p"}, "m"},
      {"arr[i].f", {"arr"}, "f"},
      {"arr[i+1].f", {}, "f"},
      {"  plain", {}, "plain"},
  };
  for (const TCase& c : cases) {
    TNameChain chain;
    ASSERT_TRUE(NameChainBeforeCaret(c.Line, static_cast<int32_t>(c.Line.size()) + 1, chain)) << c.Line;
    EXPECT_EQ(chain.Chain, c.Chain) << c.Line;
    EXPECT_EQ(chain.Prefix, c.Prefix) << c.Line;
  }
}

TEST(TemplatePlaceholders, EveryPlaceholderReplaced) {
  // The values are date, time, device, clock and compiler version. %DATE% stands twice in the
  // template to show that a repeated placeholder is filled each time, and the version 1.2.3
  // appears behind a fixed product name and a "v".
  TTemplateValues v{"16.12.2026", "01:50:00", "ATmega328P", "8000000", "1.2.3"};
  EXPECT_EQ(FillTemplatePlaceholders("%DATE% %TIME% %DEVICE% @ %DEVICE_CLOCK% %COMPILER% %DATE%", v),
            "16.12.2026 01:50:00 ATmega328P @ 8000000 quorBasic Tavik for AVR v1.2.3 16.12.2026");
}

}  // namespace
}  // namespace test_assistant
}  // namespace qb::test
