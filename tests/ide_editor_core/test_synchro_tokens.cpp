// The identifier scan of synchronized editing: the token store's groups,
// lookups and column shifts, and the worker's passes (pattern, exclusions,
// case, start column), cancelled passes and a worker that failed.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "ide/editor/control/synchro_tokens.h"

namespace qb::ide::editor::testing {
namespace test_synchro_tokens {
namespace {

// The groups as "text@line:column ..." in group order.
std::string Groups(const TTokenContainer& tokens) {
  std::string out;
  for (int g = 0; g < tokens.GroupCount(); ++g) {
    TTokenVal* group = tokens.Group(g);
    out += (g ? " | " : "") + group->Text + ":";
    for (const TTokenPos* o : group->Occurrences) out += " " + std::to_string(o->Line) + "." + std::to_string(o->Column);
  }
  return out;
}

TEST(SynchroTokens, StoreGroupsFindsAndShifts) {
  TTokenContainer tokens;
  tokens.AddToken("Foo", 1, 3);
  tokens.AddToken("bar", 1, 9);
  tokens.AddToken("foo", 1, 14);
  tokens.AddToken("x", 2, 1);
  tokens.AddToken("bar", 4, 5);
  EXPECT_EQ(Groups(tokens), "Foo: 1.3 1.14 | bar: 1.9 4.5 | x: 2.1");
  // The column just after an occurrence still holds it.
  struct Probe {
    int line, column;
    const char* text;  // null: none
    int start;
  };
  for (Probe p : {Probe{1, 3, "Foo", 3}, Probe{1, 6, "Foo", 3}, Probe{1, 2, nullptr, 0}, Probe{1, 7, nullptr, 0},
                  Probe{1, 12, "bar", 9}, Probe{1, 17, "Foo", 14}, Probe{3, 1, nullptr, 0}, Probe{4, 5, "bar", 5},
                  Probe{5, 1, nullptr, 0}}) {
    TTokenPos* found = tokens.FindTokenAt(p.line, p.column);
    SCOPED_TRACE(std::to_string(p.line) + "." + std::to_string(p.column));
    if (!p.text) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->Group->Text, p.text);
      EXPECT_EQ(found->Column, p.start);
    }
  }
  EXPECT_EQ(tokens.FirstInLines(1, 1)->Column, 3);
  EXPECT_EQ(tokens.FirstInLines(3, 4)->Line, 4);
  EXPECT_EQ(tokens.FirstInLines(3, 3), nullptr);
  EXPECT_EQ(tokens.FirstInLines(5, 9), nullptr);
  // Two characters typed into the first occurrence: the later ones of its
  // line move, the occurrence itself and other lines stay.
  tokens.ShiftColumns(1, 3, 2);
  EXPECT_EQ(Groups(tokens), "Foo: 1.3 1.16 | bar: 1.11 4.5 | x: 2.1");
  tokens.RemoveSingletons();
  EXPECT_EQ(Groups(tokens), "Foo: 1.3 1.16 | bar: 1.11 4.5");
  EXPECT_EQ(tokens.OccurrenceCount(), 4);
  EXPECT_EQ(tokens.FindTokenAt(2, 1), nullptr);
  EXPECT_EQ(tokens.Group(2), nullptr);
  EXPECT_EQ(tokens.IndexOfGroup(tokens.Group(1)), 1);
  // With case, Foo and foo are two.
  TTokenContainer exact(true);
  exact.AddToken("Foo", 1, 1);
  exact.AddToken("foo", 1, 5);
  EXPECT_EQ(exact.GroupCount(), 2);
}

// One pass over a text, waited for.
std::string Scan(TTokenizerThread& worker, const std::string& text, int line = 1, int column = 1) {
  worker.ClearAndWait();
  worker.SetText(text);
  worker.SetStart(line, column);
  worker.StartPass();
  worker.WaitIdle();
  return Groups(worker.Tokens());
}

TEST(SynchroTokens, PassesFindRepeatedIdentifiers) {
  TTokenizerThread worker;
  std::atomic<int> starts = 0, ends = 0;
  worker.OnPassStart = [&] { ++starts; };
  worker.OnPassEnd = [&] { ++ends; };
  worker.SetExclusions({"begin", "if", "byte", "sbit", "sbit"});
  struct Case {
    const char* name;
    bool caseSensitive;
    std::string text;
    int column;  // of the text's first character
    std::string groups;
  };
  const Case cases[] = {
      {"every identifier once", false, "a = b + c\r\nd", 1, ""},
      {"excluded words, in any case", false, "begin if x byte\r\nBEGIN If x BYTE", 1, "x: 1.10 2.10"},
      {"Foo and foo are one group", false, "Foo foo\r\nFOO", 1, "Foo: 1.1 1.5 2.1"},
      {"with case: BEGIN is no excluded word", true, "BEGIN Foo foo BEGIN", 1, "BEGIN: 1.1 1.15"},
      {"digits after letters belong to the token, before them not", false, "abc12 12abc abc12 abc", 1,
       "abc12: 1.1 1.13 | abc: 1.9 1.19"},
      {"the start column counts on the first line only", false, "n = n\nn", 7, "n: 1.7 1.11 2.1"},
      {"underscores", false, "_a1 = _a1 + a_", 1, "_a1: 1.1 1.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    worker.ClearAndWait();
    worker.SetCaseSensitive(c.caseSensitive);
    int endsBefore = ends;
    EXPECT_EQ(Scan(worker, c.text, 3, c.column).empty(), c.groups.empty());
    std::string expected = c.groups;
    // The text starts on line 3 of the editor.
    for (std::size_t at = 0; (at = expected.find(" 1.", at)) != std::string::npos;) expected.replace(at, 3, " 3.");
    for (std::size_t at = 0; (at = expected.find(" 2.", at)) != std::string::npos;) expected.replace(at, 3, " 4.");
    EXPECT_EQ(Groups(worker.Tokens()), expected);
    EXPECT_EQ(ends - endsBefore, c.groups.empty() ? 0 : 1) << "the end is announced when a group remains";
  }
  EXPECT_EQ(starts, static_cast<int>(std::size(cases)));
  // A clear empties the store.
  worker.ClearAndWait();
  EXPECT_EQ(worker.GroupCount(), 0);
  EXPECT_FALSE(worker.IsBusy());
}

// A long pass: a clear or the end of the worker stops it at the next line;
// neither waits for the rest of the text.
TEST(SynchroTokens, ClearsAndTheEndStopARunningPass) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "alpha = alpha + beta\r\n";
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "end" : "clear");
    auto worker = std::make_unique<TTokenizerThread>();
    std::atomic<int> lines = 0;
    std::atomic<bool> reached = false;
    TTokenizerThread* w = worker.get();
    worker->OnLine = [&, w](int32_t) {
      if (++lines == 100) {
        reached = true;
        reached.notify_all();
        // Held until the window side has asked the pass to stop.
        while (!w->Stopping()) std::this_thread::yield();
      }
    };
    worker->SetText(text);
    worker->SetStart(1, 1);
    worker->StartPass();
    reached.wait(false);
    if (destroy) {
      worker.reset();
    } else {
      worker->ClearAndWait();
      EXPECT_EQ(worker->GroupCount(), 0);
      EXPECT_FALSE(worker->IsBusy());
    }
    EXPECT_EQ(lines, 100);
  }
}

TEST(SynchroTokens, AFailedWorkerIsNotWaitedFor) {
  TTokenizerThread worker;
  worker.OnLine = [](int32_t) { throw std::runtime_error("scan"); };
  worker.SetText("a a");
  worker.StartPass();
  worker.WaitIdle();
  worker.ClearAndWait();
  EXPECT_TRUE(worker.Failed());
  EXPECT_FALSE(worker.IsBusy());
  // The worker is gone: nothing waits for it.
  worker.StartPass();
  EXPECT_FALSE(worker.IsBusy());
  worker.WaitIdle();
  worker.ClearAndWait();
}

}  // namespace
}  // namespace test_synchro_tokens
}  // namespace qb::ide::editor::testing
