/*
 * Checks the plain and the regex search engine on single lines, then the editor control's find and
 * replace on top of them, and last the selection indexes, clamping setters and plug-in notices.
 * Engine tests go through FindWith, which turns one FindAll into columns and lengths; regex
 * columns are compared with what pcre2grep reports for the same lines. The control's tests mostly
 * start from SearchFixture, because a search without an assigned engine throws. They compare
 * counts, caret, selection and text, and undo replacements to see the old text come back.
 * RoutinesText supplies long texts with a known number of hits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "command_support.h"

namespace qb::ide::editor::testing {
namespace test_search {
namespace {

// --------------------------------------------------------------- engines

// (column, length) of every match of a line.
using Matches = std::vector<std::pair<int, int>>;

// FindAll returns only the count; the matches stay in the engine and are read back by a 0-based
// index, while the columns themselves start at 1. Copying them out lets a test compare a whole
// line's matches at once.
Matches FindWith(TSynEditSearchCustom& engine, std::string_view line) {
  Matches m;
  int n = engine.FindAll(line);
  for (int i = 0; i < n; ++i) m.emplace_back(engine.Results(i), engine.Lengths(i));
  return m;
}

// The shell's exit status decides: a missing program gives a nonzero one. Both output streams are
// discarded so that the probe leaves nothing in the test log.
bool HavePcre2grep() { return std::system("pcre2grep --version >/dev/null 2>&1") == 0; }

// pcre2grep's matches per line (1-based line number), as (offset + 1, length).
std::map<int, Matches> Pcre2grepMatches(const std::string& pattern, const std::vector<std::string>& lines,
                                        bool caseless) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  auto dir = std::filesystem::temp_directory_path() / ("qb_search_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The pattern travels in a file rather than on the command line, so the shell never sees its
    // quotes, backslashes or dollar signs. This unnamed stream closes at the end of the statement
    // and the named one at the closing brace, so both files are complete before pcre2grep opens
    // them.
    std::ofstream(dir / "pattern") << pattern << "\n";
    std::ofstream text(dir / "lines");
    for (const auto& l : lines) text << l << "\n";
  }
  std::string command = "pcre2grep --line-offsets " + std::string(caseless ? "-i " : "") + "-f '" +
                        (dir / "pattern").string() + "' '" + (dir / "lines").string() + "'";
  std::map<int, Matches> result;
  FILE* out = popen(command.c_str(), "r");
  // Without a pipe the map is empty, which the caller reads as no match on any line, so the
  // comparison fails wherever the engine finds something.
  if (!out) return result;
  // Each output line reads "line:offset,length", and reading ends when three numbers no longer
  // come. Offsets count from 0 and columns from 1: "ab." on "abc abd abe" prints 1:0,3 then 1:4,3
  // then 1:8,3, which become (1,3), (5,3) and (9,3) under key 1.
  int line = 0, offset = 0, length = 0;
  while (std::fscanf(out, "%d:%d,%d", &line, &offset, &length) == 3) result[line].emplace_back(offset + 1, length);
  // Waits for pcre2grep to end, so the directory is removed only after the program is done with
  // its files.
  pclose(out);
  std::filesystem::remove_all(dir);
  return result;
}

TEST(EditorSearch, RegexColumnsEqualPcre2grepOffsets) {
  if (!HavePcre2grep()) GTEST_SKIP() << "pcre2grep is not installed (Debian package pcre2-utils): no oracle";
  const std::vector<std::string> lines = {
      "abc abd abe",          "12 345 6789 0", "word words sword word", "abcbca a",    "xy xx xyy",
      "#tag #other#x",        "  dim a as byte", "the end",             "send end",    "a c abc a-c ABC Abd",
      "",                     "Dim DIM dim",
  };
  // Patterns that cannot match the empty string (pcre2grep steps over
  // empty matches its own way).
  const char* patterns[] = {
      "ab.", "[0-9]+", "\\bword\\b", "(a|bc)+", "x(?=y)", "(?<=#)\\w+", "^\\s*dim", "end$", "a.c", "\\d{2,3}", "dim",
  };
  TSynEditRegexSearch engine;
  for (bool caseless : {false, true})
    for (const char* pattern : patterns) {
      SCOPED_TRACE(std::string(pattern) + (caseless ? " caseless" : ""));
      std::map<int, Matches> expected = Pcre2grepMatches(pattern, lines, caseless);
      // Without ssoMatchCase the engine ignores case, the counterpart of -i.
      engine.SetOptions(caseless ? 0 : ssoMatchCase);
      engine.SetPattern(pattern);
      int total = 0;
      for (size_t i = 0; i < lines.size(); ++i) {
        Matches found = FindWith(engine, lines[i]);
        total += static_cast<int>(found.size());
        // Indexing the map creates an empty list for a line pcre2grep did not report, so lines
        // without a match are compared too. The keys are line numbers from 1, hence i + 1.
        EXPECT_EQ(found, expected[static_cast<int>(i) + 1]) << "line " << i + 1;
      }
      // Two empty results would agree on every line; a pattern has to match somewhere for the
      // comparison to mean anything.
      EXPECT_GT(total, 0);
    }
}

TEST(EditorSearch, RegexEmptyMatchesAdvanceAndGroupReferences) {
  TSynEditRegexSearch engine;
  engine.SetOptions(ssoMatchCase);
  engine.SetPattern("x*");
  // An empty match moves the search on by one column, otherwise it would find the same place
  // forever. The last one lies at column 4, just past the text.
  EXPECT_EQ(FindWith(engine, "abc"), (Matches{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  engine.SetPattern("a*");
  // Column 1 holds "b", so the match there is empty; columns 2 to 4 match as one run of three; the
  // search then goes on at column 5, the line's end, and matches empty once more.
  EXPECT_EQ(FindWith(engine, "baaa"), (Matches{{1, 0}, {2, 3}, {5, 0}}));
  EXPECT_EQ(FindWith(engine, ""), (Matches{{1, 0}}));

  struct Case {
    const char* pattern;
    const char* line;
    const char* replacement;
    const char* expected;
  };
  const Case cases[] = {
      {"(\\w+)@(\\w+)", "mail bob@host now", "\\2 at \\1", "host at bob"},
      {"(\\w+)@(\\w+)", "mail bob@host now", "$2/$1", "host/bob"},
      {"(\\w+)@(\\w+)", "mail bob@host now", "\\0 and $0", "bob@host and bob@host"},
      {"(a)|(b)", "b", "[\\1][$2]", "[][b]"},
      {"x", "x", "<\\9$5>", "<>"},
      {"x", "x", "\\\\ $$ \\q $", "\\ $ \\q $"},
      {"(\\d+)", "a12", "\\10", "120"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replacement);
    engine.SetPattern(c.pattern);
    ASSERT_GE(engine.FindAll(c.line), 1);
    // Replace takes its group texts from the result chosen here, so the choice must come after
    // FindAll and before Replace.
    engine.SetCurrentResult(0);
    std::string found = std::string(c.line).substr(engine.Results(0) - 1, engine.Lengths(0));
    EXPECT_EQ(engine.Replace(found, c.replacement), c.expected);
  }
  // The group texts of the match told, not of the first equal one.
  engine.SetPattern("(?<=(.))x");
  ASSERT_EQ(engine.FindAll("ax bx"), 2);
  // Both matches have the text "x", but the second stands at column 5 with "b" before it. Matching
  // the bare "x" again could not supply group 1, because the lookbehind needs the character in
  // front.
  engine.SetCurrentResult(1);
  EXPECT_EQ(engine.Replace("x", "\\1"), "b");
}

TEST(EditorSearch, PlainEngineOptions) {
  TSynEditSearch engine;
  struct Case {
    TSynSearchOptions options;
    const char* pattern;
    const char* line;
    Matches expected;
  };
  // In the whole word case "ab_" is no hit, since the underscore counts as a word character, but
  // "(ab)" is one at column 17. Matches do not overlap: "aaaa" holds "aa" at 1 and 3, not at 2. An
  // empty pattern finds nothing here, unlike an empty match of the regex engine.
  const Case cases[] = {
      {0, "ab", "Ab aB ab", {{1, 2}, {4, 2}, {7, 2}}},
      {ssoMatchCase, "ab", "Ab aB ab", {{7, 2}}},
      {ssoWholeWord, "ab", "ab abc cab ab_ (ab)", {{1, 2}, {17, 2}}},
      {0, "aa", "aaaa", {{1, 2}, {3, 2}}},
      {0, "\xc4", "\xe4\xc4", {{1, 1}, {2, 1}}},  // Windows-1252 letters fold
      {0, "", "abc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    engine.SetPattern(c.pattern);
    engine.SetOptions(c.options);
    EXPECT_EQ(FindWith(engine, c.line), c.expected);
  }
}

// ----------------------------------------------------- the control's search

struct SearchFixture : EditorFixture {
  // As members of the derived struct the engines are destroyed before the base's editor. That
  // order relies on a freed engine clearing the control's reference, which ErrorsChangeNothing
  // checks.
  TSynEditSearch plain;
  TSynEditRegexSearch regex;
  explicit SearchFixture(const std::string& text) {
    ed.Lines().SetText(text);
    // The plain engine is the default; tests that need patterns assign regex afterwards.
    ed.SetSearchEngine(&plain);
  }
};

TEST(EditorSearch, ErrorsChangeNothing) {
  {
    EditorFixture f(3);
    EXPECT_THROW(
        {
          try {
            f.ed.SearchReplace("x", "", 0);
          } catch (const ESynEditError& e) {
            EXPECT_STREQ(e.what(), "No search engine has been assigned");
            // Thrown again so that EXPECT_THROW sees the type after the message has been compared.
            throw;
          }
        },
        ESynEditError);
  }
  SearchFixture f("one two\r\nthree");
  f.ed.SetCaretXY({3, 2});
  // An empty search text counts as no match, even with a replacement and the entire scope asked
  // for.
  EXPECT_EQ(f.ed.SearchReplace("", "x", ssoReplaceAll | ssoEntireScope), 0);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{3, 2}));
  f.ed.SetSearchEngine(&f.regex);
  try {
    f.ed.SearchReplace("t(w", "x", ssoReplaceAll | ssoEntireScope);
    // Reached only if the broken pattern was accepted; without it the test would pass silently.
    ADD_FAILURE() << "no error";
  } catch (const ESynEditError& e) {
    EXPECT_NE(std::string(e.what()).find("missing closing parenthesis"), std::string::npos) << e.what();
  }
  EXPECT_EQ(f.ed.GetText(), "one two\r\nthree");
  // Neither the empty search nor the failed pattern may leave an undo step behind.
  EXPECT_FALSE(f.ed.CanUndo());
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{3, 2}));
  // Freeing the engine clears the control's reference.
  {
    TSynEditSearch temporary;
    f.ed.SetSearchEngine(&temporary);
  }
  // The engine went out of scope at the brace above; a pointer kept here would dangle.
  EXPECT_EQ(f.ed.SearchEngine(), nullptr);
}

TEST(EditorSearch, FindFromTheCaretAndBackwards) {
  SearchFixture f("foo bar foo\r\nfoo");
  f.ed.SetCaretXY({6, 1});
  // From column 6 the first "foo" is already behind the caret, so the one at 9 is selected. The
  // block's end, 12, is the column after the match, and the caret goes there, which lets the same
  // call find the next match.
  EXPECT_EQ(f.ed.SearchReplace("foo", "", 0), 1);
  EXPECT_EQ(f.ed.GetBlockBegin(), (TBufferCoord{9, 1}));
  EXPECT_EQ(f.ed.GetBlockEnd(), (TBufferCoord{12, 1}));
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{12, 1}));
  EXPECT_EQ(f.ed.SearchReplace("foo", "", 0), 1);  // the next one
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{4, 2}));
  // The caret is behind the last match and the search does not wrap round to the top.
  EXPECT_EQ(f.ed.SearchReplace("foo", "", 0), 0);
  f.ed.SetCaretXY({6, 1});
  EXPECT_EQ(f.ed.SearchReplace("foo", "", ssoEntireScope), 1);
  EXPECT_EQ(f.ed.GetBlockBegin(), (TBufferCoord{1, 1}));
  f.ed.SetCaretXY({6, 1});
  EXPECT_EQ(f.ed.SearchReplace("foo", "", ssoBackwards), 1);
  // Searching backwards leaves the caret at the match's start instead of its end, so a repeated
  // call goes on towards the top.
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{1, 1}));
  EXPECT_EQ(f.ed.GetSelText(), "foo");
  // Selected only without a selection: the whole text from the caret.
  f.ed.SetCaretXY({2, 1});
  EXPECT_EQ(f.ed.SearchReplace("foo", "", ssoSelectedOnly), 1);
  EXPECT_EQ(f.ed.GetBlockBegin(), (TBufferCoord{9, 1}));
}

TEST(EditorSearch, ReplaceAllWithPromptIsOneUndoStep) {
  const std::string text = "a x a x a\r\na";
  SearchFixture f(text);
  std::vector<std::pair<int, int>> asked;
  int answer = 0;
  f.ed.OnReplaceText = [&](TCustomSynEdit&, const std::string& s, const std::string& r, int line, int column,
                           TSynReplaceAction& action) {
    EXPECT_EQ(s, "a");
    EXPECT_EQ(r, "bb");
    asked.emplace_back(column, line);
    // The first question, at column 1, is answered with skip and the second, at column 5, with
    // replace all; the two remaining matches are then replaced without asking. So the callback
    // runs twice, four matches are found and three replaced.
    action = answer++ == 0 ? raSkip : raReplaceAll;
  };
  int replaced = 0;
  int found = f.ed.SearchReplaceCounted("a", "bb", ssoReplace | ssoReplaceAll | ssoPrompt | ssoEntireScope, replaced);
  EXPECT_EQ(f.ed.GetText(), "a x bb x bb\r\nbb");
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 1}, {5, 1}}));
  EXPECT_EQ(found, 4);
  EXPECT_EQ(replaced, 3);
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), text);
  EXPECT_FALSE(f.ed.CanUndo());
  f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), "a x bb x bb\r\nbb");
  // Cancel stops at once; what was replaced stays one step.
  SearchFixture g(text);
  answer = 1;
  int calls = 0;
  // The first "a" is replaced and the second question cancels, leaving the later matches alone.
  g.ed.OnReplaceText = [&](TCustomSynEdit&, const std::string&, const std::string&, int, int,
                           TSynReplaceAction& action) { action = ++calls == 1 ? raReplace : raCancel; };
  g.ed.SearchReplace("a", "bb", ssoReplace | ssoReplaceAll | ssoPrompt | ssoEntireScope);
  EXPECT_EQ(g.ed.GetText(), "bb x a x a\r\na");
  g.ed.Undo();
  EXPECT_EQ(g.ed.GetText(), text);
}

TEST(EditorSearch, ReplacementsKeepLaterMatchesInPlace) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    bool regex;
    TSynSearchOptions extra;
    const char* expected;
    int count;
  };
  const Case cases[] = {
      {"ab ab ab\r\nxab", "ab", "abcd", false, 0, "abcd abcd abcd\r\nxabcd", 4},
      {"ab ab ab", "ab", "", false, 0, "  ", 3},
      {"ab ab ab", "ab", "x", false, ssoBackwards, "x x x", 3},
      {"k1=v1 k2=v2\r\nz=9", "(\\w+)=(\\w+)", "$2:=\\1", true, 0, "v1:=k1 v2:=k2\r\n9:=z", 3},
      {"abc", "x*", "-", true, 0, "-a-b-c-", 4},
      {"one two\r\nthree", "o", "0\r\n", false, 0, "0\r\nne tw0\r\n\r\nthree", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + std::string(" / ") + c.search);
    SearchFixture f(c.text);
    if (c.regex) f.ed.SetSearchEngine(&f.regex);
    int replaced = 0;
    int found = f.ed.SearchReplaceCounted(c.search, c.replacement, ssoReplaceAll | ssoEntireScope | c.extra, replaced);
    EXPECT_EQ(f.ed.GetText(), c.expected);
    EXPECT_EQ(found, c.count);
    EXPECT_EQ(replaced, c.count);
    // One undo has to take back all the case's replacements.
    f.ed.Undo();
    EXPECT_EQ(f.ed.GetText(), c.text);
  }
}

TEST(EditorSearch, SelectedOnlyAndModes) {
  SearchFixture f("aa\r\naa aa\r\naa");
  // The arguments are caret, block start and block end. Columns 2 to 5 of "aa aa" hold three
  // letters and a blank, so the "a" at column 1 stays.
  f.ed.SetCaretAndBlock({3, 2}, {2, 2}, {6, 2});
  EXPECT_EQ(f.ed.SearchReplace("a", "b", ssoReplaceAll | ssoSelectedOnly), 3);
  EXPECT_EQ(f.ed.GetText(), "aa\r\nab bb\r\naa");
  // A line-mode selection: whole lines; the replacement is plain text all
  // the same.
  SearchFixture g("aa\r\naa aa\r\naa");
  g.ed.SetSelectionMode(smLine);
  // The block covers only the first "aa", yet line mode widens it to the whole line and both are
  // replaced.
  g.ed.SetCaretAndBlock({3, 2}, {1, 2}, {3, 2});
  EXPECT_EQ(g.ed.SearchReplace("aa", "c", ssoReplaceAll | ssoSelectedOnly), 2);
  EXPECT_EQ(g.ed.GetText(), "aa\r\nc c\r\naa");
  EXPECT_EQ(g.ed.SelectionMode(), smLine);
  // A column block: matches between its columns.
  SearchFixture h("abab\r\nabab\r\nabab");
  h.ed.SetSelectionMode(smColumn);
  // Columns 3 and 4 of rows 1 and 2: the "ab" at column 1 and the whole third row stay as they
  // are.
  h.ed.SetCaretAndBlock({5, 2}, {3, 1}, {5, 2});
  EXPECT_EQ(h.ed.SearchReplace("ab", "X", ssoReplaceAll | ssoSelectedOnly), 2);
  EXPECT_EQ(h.ed.GetText(), "abX\r\nabX\r\nabab");
}

TEST(EditorSearch, MatchesAroundCollapsedRegions) {
  SearchFixture f(NumberedText(10));
  f.SetRegions({{2, 5, true}});
  f.ed.SetCaretXY({1, 1});
  // Below the region: it stays collapsed; the match is selected on its row.
  EXPECT_EQ(f.ed.SearchReplace("line8", "", 0), 1);
  EXPECT_TRUE(f.Region(0)->Collapsed);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{6, 5}));
  EXPECT_EQ(f.ed.GetSelText(), "line8");
  // Inside it: the region opens and the match is selected where it shows.
  f.ed.SetCaretXY({1, 1});
  EXPECT_EQ(f.ed.SearchReplace("line4", "", 0), 1);
  EXPECT_FALSE(f.Region(0)->Collapsed);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{6, 4}));
  EXPECT_EQ(f.ed.GetSelText(), "line4");
  // Replacing below a collapsed region changes that line, not the row's
  // number read as a line.
  f.Region(0)->Collapsed = true;
  f.ed.SetCaretXY({1, 1});
  f.ed.SearchReplace("line9", "nine", ssoReplace);
  EXPECT_EQ(f.ed.Lines()[8], "nine");
  EXPECT_EQ(f.ed.Lines()[5], "line6");
}

TEST(EditorSearch, EmptyMatchesOverAHundredThousandLinesEnd) {
  std::string text;
  for (int i = 1; i <= 100000; ++i) text += "line " + std::to_string(i) + "\r\n";
  SearchFixture f(text);
  f.ed.SetSearchEngine(&f.regex);
  int replaced = 0;
  EXPECT_EQ(f.ed.SearchReplaceCounted("^", "> ", ssoReplaceAll | ssoEntireScope, replaced), 100001);
  EXPECT_EQ(replaced, 100001);
  EXPECT_EQ(f.ed.Lines()[99999], "> line 100000");
  EXPECT_EQ(f.ed.Lines()[100000], "> ");
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), text);
  // A search (no replacement) for an empty-matching pattern stops at once.
  f.ed.SetCaretXY({1, 1});
  EXPECT_EQ(f.ed.SearchReplace("z*", "", ssoEntireScope), 1);
}

// A code file of routines, ten lines each: the variable is declared once
// as "declared" and used nine times as "used".
std::string RoutinesText(int routines, const std::string& declared = "t", const std::string& used = "t") {
  // With equal names each routine holds the variable ten times as a whole word, and "dim t as"
  // once, so the expected hit counts are ten or one per routine. The tests' other one-letter names
  // do not occur in the text, so later replacements hit the same places.
  std::string text;
  const std::string& v = used;
  for (int i = 1; i <= routines; ++i) {
    const std::string n = std::to_string(i);
    text += "sub function F" + n + "(dim a as word) as word\r\n"
            "  dim " + declared + " as word\r\n"
            "  " + v + " = a + " + n + "\r\n"
            "  " + v + " = " + v + " * 2\r\n"
            "  " + v + " = " + v + " xor $55\r\n"
            "  if " + v + " > 100 then " + v + " = 100 end if\r\n"
            "  result = " + v + "\r\n"
            "  ' done with " + v + "\r\n"
            "end sub\r\n"
            "\r\n";
  }
  return text;
}

// A Replace All is one undo step whatever its count: a caret move or a save
// after it (each adds a group break) leaves it whole, Undo restores the
// text exactly and Redo the replaced text, both as one step.
TEST(EditorSearch, ReplaceAllOfManyHitsUndoesAndRedoesAsOneStep) {
  struct Case {
    int routines;
    const char* search;
    const char* replacement;
    TSynSearchOptions extra;
    int hits;
    const char* declared;  // the names the replaced text holds
    const char* used;
  };
  // The small case stays below the size at which a step reports itself as long; the others lie
  // well above it. The last one gets its 50000 hits from 5000 routines with ten each.
  const Case cases[] = {
      {100, "dim t as", "dim u as", 0, 100, "u", "t"},
      {5555, "dim t as", "dim u as", 0, 5555, "u", "t"},
      {5000, "t", "tmp", ssoWholeWord, 50000, "tmp", "tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hits);
    const std::string before = RoutinesText(c.routines);
    SearchFixture f(before);
    // Grouping is switched on, so the typed "#" and the replacements must still come apart as two
    // steps.
    f.ed.SetOptions(f.ed.Options().With(eoGroupUndo));
    // Earlier typing: a step older than the Replace All.
    f.ed.SetCaretXY({1, 1});
    Send(f.ed, ecChar, '#');
    const std::string typed = f.ed.GetText();
    int replaced = 0;
    ASSERT_EQ(f.ed.SearchReplaceCounted(c.search, c.replacement, ssoReplaceAll | ssoEntireScope | c.extra, replaced),
              c.hits);
    ASSERT_EQ(replaced, c.hits);
    const std::string after = f.ed.GetText();
    // The expected text is built from the new names instead of by replacing, so it does not depend
    // on the code under test.
    ASSERT_EQ(after, "#" + RoutinesText(c.routines, c.declared, c.used));
    // The caret moves and the page is saved: group breaks, no steps.
    Press(f.ed, VK_DOWN);
    // Marks the present text as the saved one. Undo leaves it and sets Modified; Redo comes back
    // to it and clears the flag.
    f.ed.SetModified(false);
    // A step of thousands of items says it takes a moment, before and after.
    std::vector<bool> busy;
    f.ed.OnLongStep = [&busy](bool on) { busy.push_back(on); };
    f.ed.Undo();
    EXPECT_EQ(f.ed.GetText(), typed);
    EXPECT_TRUE(f.ed.Modified());
    f.ed.Redo();
    EXPECT_EQ(f.ed.GetText(), after);
    EXPECT_FALSE(f.ed.Modified()) << "the saved text again";
    // One true and one false each for the Undo and the Redo. The 1000 only tells the case of 100
    // hits from those of 5555 and more; the exact limit is not tested here. The list is compared
    // before the further undos below, which may add to it.
    const std::vector<bool> expectedBusy =
        c.hits >= 1000 ? std::vector<bool>{true, false, true, false} : std::vector<bool>{};
    EXPECT_EQ(busy, expectedBusy);
    f.ed.Undo();
    EXPECT_EQ(f.ed.GetText(), typed);
    // The typing before it is still there to undo.
    f.ed.Undo();
    EXPECT_EQ(f.ed.GetText(), before);
  }
}

// The limit counts steps, not items: it drops the oldest whole steps, and
// the newest stays whatever its size.
TEST(EditorSearch, TheUndoLimitDropsTheOldestWholeSteps) {
  SearchFixture f(RoutinesText(30));
  f.ed.SetMaxUndo(2);
  std::vector<std::string> texts = {f.ed.GetText()};
  for (const char* step : {"t>u", "u>v", "v>w"}) {
    int replaced = 0;
    // The first and third characters of the step are the old and the new name, so each pass
    // renames what the one before it wrote.
    f.ed.SearchReplaceCounted(std::string(1, step[0]), std::string(1, step[2]),
                              ssoReplaceAll | ssoEntireScope | ssoWholeWord, replaced);
    EXPECT_EQ(replaced, 300);
    // The caret move separates this replacement from the next, so that they count as steps of
    // their own.
    Press(f.ed, VK_DOWN);
    texts.push_back(f.ed.GetText());
  }
  // Three steps were made and the limit is two, so "t>u" was dropped. Undo can go back to texts[2]
  // and texts[1], but no longer to texts[0].
  EXPECT_EQ(f.ed.UndoList().StepCount(), 2);
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), texts[2]);
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), texts[1]);
  EXPECT_FALSE(f.ed.CanUndo());
  // One step larger than the limit in items is kept whole.
  f.ed.SetMaxUndo(1);
  int replaced = 0;
  f.ed.SearchReplaceCounted("u", "z", ssoReplaceAll | ssoEntireScope | ssoWholeWord, replaced);
  Press(f.ed, VK_DOWN);
  f.ed.SetModified(false);
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), texts[1]);
}

// ------------------------------------------------------------- properties

TEST(EditorProperties, SelectionAsCharacterIndexes) {
  EditorFixture f;
  f.ed.Lines().SetText("0123456789abcdef\r\nxyz");
  f.ed.SetSelStart(10);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{11, 1}));
  // A negative length selects backwards: from index 10 to 7, with the caret at the moving end,
  // column 8.
  f.ed.SetSelLength(-3);
  EXPECT_EQ(f.ed.SelStart(), 7);
  EXPECT_EQ(f.ed.SelEnd(), 10);
  EXPECT_EQ(f.ed.SelLength(), 3);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{8, 1}));
  // Across the line end: two characters for it.
  f.ed.SetSelStart(15);
  // Index 15 is the "f"; four characters take in both halves of the line break and the "x", ending
  // at index 19.
  f.ed.SetSelLength(4);
  EXPECT_EQ(f.ed.GetSelText(), "f\r\nx");
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{2, 2}));
  // A length below index 0: from the start to the end of the text.
  f.ed.SetSelStart(2);
  f.ed.SetSelLength(-5);
  EXPECT_EQ(f.ed.SelStart(), 2);
  // 2 - 5 falls below 0. The text has 16 + 2 + 3 = 21 characters, so the end becomes 21.
  EXPECT_EQ(f.ed.SelEnd(), 21);
  f.ed.SetSelStart(1000);
  // An index past the text is clamped to its end, behind the "z".
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{4, 2}));
  // The end is set before the start at 21, and the selection then covers everything between them.
  f.ed.SetSelEnd(0);
  EXPECT_EQ(f.ed.GetSelText(), f.ed.GetText());
}

TEST(EditorProperties, SettersClampAndPluginsGoLastFirst) {
  TCustomSynEdit ed;
  ed.SetTabWidth(0);
  EXPECT_EQ(ed.TabWidth(), 1);
  ed.SetTabWidth(300);
  EXPECT_EQ(ed.TabWidth(), 256);
  ed.SetMaxScrollWidth(0);
  EXPECT_EQ(ed.MaxScrollWidth(), 1);

  struct NamedPlugin : TSynEditPlugin {
    // Writes its notices and its own destruction to a log it does not own; the log must outlive
    // the editor, since the last entries come from the destructors.
    NamedPlugin(TCustomSynEdit* owner, std::string name, std::vector<std::string>* log)
        : TSynEditPlugin(owner), name_(std::move(name)), log_(log) {}
    ~NamedPlugin() override { log_->push_back(name_); }
    void AfterPaint(TSynCanvas*, const TRect&, int, int) override {}
    void LinesInserted(int line, int count) override {
      log_->push_back(name_ + " +" + std::to_string(line) + "," + std::to_string(count));
    }
    void LinesDeleted(int line, int count) override {
      log_->push_back(name_ + " -" + std::to_string(line) + "," + std::to_string(count));
    }
    std::string name_;
    std::vector<std::string>* log_;
  };
  std::vector<std::string> log;
  {
    TCustomSynEdit owner;
    owner.Lines().SetText("a\r\nb\r\nc");
    owner.AddPlugin<NamedPlugin>("first", &log);
    owner.AddPlugin<NamedPlugin>("second", &log);
    // Commands that add and remove lines reach the plug-ins.
    owner.SetCaretXY({2, 1});
    Send(owner, ecLineBreak);
    owner.SetCaretXY({1, 3});
    Send(owner, ecDeleteLine);
    owner.SetCaretXY({1, 2});
    Send(owner, ecDeleteLastChar);
  }
  // Notices reach the plug-ins in the order they were added. The closing brace above destroys the
  // editor, which frees them in reverse, so the names come last, "second" before "first".
  EXPECT_EQ(log, (std::vector<std::string>{"first +2,1", "second +2,1", "first -3,1", "second -3,1", "first -1,1",
                                           "second -1,1", "second", "first"}));
}

}  // namespace
}  // namespace test_search
}  // namespace qb::ide::editor::testing
