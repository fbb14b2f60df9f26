#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "command_support.h"

namespace qb::ide::editor::testing {
namespace test_commands {
namespace {

struct RecordingHook : TSynHookedCommandHandler {
  std::vector<std::string> log;
  bool handle = false;
  void HookedCommand(TCustomSynEdit&, bool after, bool& handled, TSynEditorCommand& command, char&, void*,
                     void*) override {
    log.push_back((after ? "after " : "before ") + std::to_string(command));
    if (handle && !after) handled = true;
  }
};

TEST(EditorCommands, CtrlJReachesTheHookedHandlerAndChangesNothing) {
  EditorFixture f;
  f.ed.Lines().SetText("abc");
  f.ed.AddKey(ecAutoCompletion, 'J', ssCtrl);
  RecordingHook hook;
  f.ed.AddCommandHook(&hook, nullptr);
  std::vector<int> processed;
  f.ed.OnCommandProcessed = [&](TCustomSynEdit&, TSynEditorCommand c, char, void*) { processed.push_back(c); };
  EXPECT_EQ(Press(f.ed, 'J', ssCtrl), ecAutoCompletion);
  EXPECT_EQ(hook.log, (std::vector<std::string>{"before 650", "after 650"}));
  EXPECT_EQ(processed, std::vector<int>{650});
  EXPECT_EQ(f.ed.GetText(), "abc");
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{1, 1}));
}

TEST(EditorCommands, HandledCommandStopsExecutionAndReportsZero) {
  EditorFixture f;
  f.ed.Lines().SetText("abc");
  RecordingHook first, second;
  second.handle = true;
  f.ed.AddCommandHook(&first, nullptr);
  f.ed.AddCommandHook(&second, nullptr);
  std::vector<int> processed;
  f.ed.OnCommandProcessed = [&](TCustomSynEdit&, TSynEditorCommand c, char, void*) { processed.push_back(c); };
  Send(f.ed, ecChar, 'x');
  EXPECT_EQ(f.ed.GetText(), "abc");
  // Both hear the command before execution; nobody hears it after.
  EXPECT_EQ(first.log, std::vector<std::string>{"before 511"});
  EXPECT_EQ(second.log, std::vector<std::string>{"before 511"});
  EXPECT_EQ(processed, std::vector<int>{0});

  // The owner's event may change the character or cancel the command.
  f.ed.RemoveCommandHook(&second, nullptr);
  f.ed.OnProcessCommand = [](TCustomSynEdit&, TSynEditorCommand& c, char& ch, void*) {
    if (ch == 'q') c = ecNone;
    ch = static_cast<char>(ch - 'a' + 'A');
  };
  Send(f.ed, ecChar, 'x');
  Send(f.ed, ecChar, 'q');
  EXPECT_EQ(f.ed.GetText(), "Xabc");
  EXPECT_EQ(processed.back(), 0);
  // User commands go to their own event and are never executed.
  std::vector<int> user;
  f.ed.OnProcessUserCommand = [&](TCustomSynEdit&, TSynEditorCommand& c, char&, void*) { user.push_back(c); };
  Send(f.ed, ecUserFirst + 4);
  EXPECT_EQ(user, std::vector<int>{1005});
  EXPECT_EQ(processed.back(), 1005);
}

TEST(EditorCommands, CommandHookListKeepsEachEntryOnce) {
  TCustomSynEdit ed;
  RecordingHook a, b;
  int data = 0;
  ed.AddCommandHook(nullptr, nullptr);
  ed.AddCommandHook(&a, nullptr);
  ed.AddCommandHook(&a, nullptr);
  ed.AddCommandHook(&a, &data);
  ed.AddCommandHook(&b, nullptr);
  EXPECT_EQ(ed.CommandHookCount(), 3);
  ed.RemoveCommandHook(&a, nullptr);
  ed.RemoveCommandHook(&a, nullptr);
  EXPECT_EQ(ed.CommandHookCount(), 2);
  Send(ed, ecNone + 1000);
  EXPECT_EQ(a.log.size(), 2u);
  EXPECT_EQ(b.log.size(), 2u);
}

TEST(EditorCommands, KeyTranslationWithTwoKeyStrokes) {
  TCustomSynEdit ed;
  const struct {
    int key;
    TShiftState shift;
    TSynEditorCommand command;
  } defaults[] = {
      {VK_HOME, ssCtrl, ecEditorTop},       {VK_END, ssCtrl | ssShift, ecSelEditorBottom},
      {VK_BACK, ssAlt, ecUndo},             {VK_BACK, ssAlt | ssShift, ecRedo},
      {VK_INSERT, ssShift, ecPaste},        {'3', ssCtrl | ssShift, ecSetMarker0 + 3},
      {'7', ssCtrl, ecGotoMarker0 + 7},     {'B', ssCtrl | ssShift, ecMatchBracket},
      {VK_F1, 0, ecContextHelp},            {'Y', ssCtrl | ssShift, ecDeleteEOL},
      {VK_UP, ssCtrl, ecScrollUp},          {'J', ssCtrl, ecNone},
  };
  for (const auto& d : defaults) EXPECT_EQ(ed.KeyToCommand(d.key, d.shift), d.command) << d.key;

  ed.AddKey(ecSelWord, 'K', ssCtrl, 'W', ssCtrl);
  // Ctrl+K has no stroke of its own: remembered, and Ctrl+W completes it.
  EXPECT_EQ(ed.KeyToCommand('K', ssCtrl), ecNone);
  EXPECT_EQ(ed.KeyToCommand('W', ssCtrl), ecSelWord);
  // The memory is gone after a command was found.
  EXPECT_EQ(ed.KeyToCommand('W', ssCtrl), ecNone);
  // A key outside 30..145 (the Shift key itself, 16) clears the memory.
  EXPECT_EQ(ed.KeyToCommand('K', ssCtrl), ecNone);
  EXPECT_EQ(ed.KeyToCommand(VK_SHIFT, ssShift), ecNone);
  EXPECT_EQ(ed.KeyToCommand('W', ssCtrl), ecNone);

  // Two equal strokes: the first one found wins.
  ed.AddKey(ecAutoCompletion, 'J', ssCtrl);
  ed.AddKey(ecAutoCompletion, 'J', ssCtrl);
  ed.AddKey(ecSelectAll, 'J', ssCtrl);
  EXPECT_EQ(ed.KeyToCommand('J', ssCtrl), ecAutoCompletion);
  // Form storage keeps only the differences from the defaults.
  ed.Keystrokes().Delete(ed.Keystrokes().FindKeycode(VK_F1, 0));
  auto added = ed.Keystrokes().AddedToDefaults();
  auto removed = ed.Keystrokes().RemovedFromDefaults();
  EXPECT_EQ(added.size(), 4u);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].Command, ecContextHelp);
  TSynEditKeyStrokes loaded;
  loaded.ResetDefaults();
  loaded.ApplyDifferences(added, removed);
  EXPECT_EQ(loaded, ed.Keystrokes());
}

// One command on a small text: the text and caret afterwards; undoing
// everything gives the text back.
TEST(EditorCommands, CommandTable) {
  struct Case {
    const char* name;
    const char* text;
    TBufferCoord caret;
    TSynEditorCommand command;
    char ch;
    const char* expected;
    TBufferCoord expectedCaret;
  };
  const Case cases[] = {
      {"backspace at row 1 column 1", "abc\r\ndef", {1, 1}, ecDeleteLastChar, 0, "abc\r\ndef", {1, 1}},
      {"backspace joins with the line above", "abc\r\ndef", {1, 2}, ecDeleteLastChar, 0, "abcdef", {4, 1}},
      {"backspace in a line", "abc\r\ndef", {3, 1}, ecDeleteLastChar, 0, "ac\r\ndef", {2, 1}},
      {"backspace beyond the end only moves", "ab", {7, 1}, ecDeleteLastChar, 0, "ab", {3, 1}},
      {"smart backspace to no indent", "    x", {5, 1}, ecDeleteLastChar, 0, "x", {1, 1}},
      {"smart backspace to the indent above", "  a\r\n    b", {5, 2}, ecDeleteLastChar, 0, "  a\r\n  b", {3, 2}},
      {"delete joins with the line below", "abc\r\ndef", {4, 1}, ecDeleteChar, 0, "abcdef", {4, 1}},
      {"delete in a line", "abc\r\ndef", {2, 1}, ecDeleteChar, 0, "ac\r\ndef", {2, 1}},
      {"delete at the last position", "abc", {4, 1}, ecDeleteChar, 0, "abc", {4, 1}},
      {"toggle case", "aBc", {2, 1}, ecToggleCase, 0, "AbC", {2, 1}},
      {"toggle case keeps digits", "x aB1c", {4, 1}, ecToggleCase, 0, "x Ab1C", {4, 1}},
      {"title case", "hELLO", {1, 1}, ecTitleCase, 0, "Hello", {1, 1}},
      {"upper case of the word at the caret", "abc def", {6, 1}, ecUpperCase, 0, "abc DEF", {6, 1}},
      {"lower case of the previous word", "ABC  ", {6, 1}, ecLowerCase, 0, "abc  ", {6, 1}},
      {"block upper case takes one character", "abc", {2, 1}, ecUpperCaseBlock, 0, "aBc", {3, 1}},
      {"delete last word", "foo bar", {8, 1}, ecDeleteLastWord, 0, "foo ", {5, 1}},
      {"delete to line start", "foo bar", {5, 1}, ecDeleteBOL, 0, "bar", {1, 1}},
      {"delete word with its blanks", "foo bar", {1, 1}, ecDeleteWord, 0, "bar", {1, 1}},
      {"delete to line end", "foo bar", {4, 1}, ecDeleteEOL, 0, "foo", {4, 1}},
      {"delete to line end at the end joins", "foo\r\nbar", {4, 1}, ecDeleteEOL, 0, "foobar", {4, 1}},
      {"delete a middle line", "a\r\nb\r\nc", {1, 2}, ecDeleteLine, 0, "a\r\nc", {1, 2}},
      {"delete the last line empties it", "a\r\nb", {2, 2}, ecDeleteLine, 0, "a\r\n", {1, 2}},
      {"line break keeps the indent", "  ab", {4, 1}, ecLineBreak, 0, "  a\r\n  b", {3, 2}},
      {"line break at the end", "  ab", {5, 1}, ecLineBreak, 0, "  ab\r\n  ", {3, 2}},
      {"line break on an empty line", "a\r\n\r\nb", {1, 2}, ecLineBreak, 0, "a\r\n\r\n\r\nb", {1, 3}},
      {"insert line leaves the caret", "  ab", {4, 1}, ecInsertLine, 0, "  a\r\n  b", {4, 1}},
      {"typing into an empty text", "", {1, 1}, ecChar, 'x', "x", {2, 1}},
      {"typing beyond the end pads", "ab", {5, 1}, ecChar, 'x', "ab  x", {6, 1}},
      {"control characters are not typed", "ab", {2, 1}, ecChar, '\t', "ab", {2, 1}},
      {"tab to the next stop", "ab", {3, 1}, ecTab, 0, "ab      ", {9, 1}},
      {"smart tab to the word above", "abc def\r\nx", {2, 2}, ecTab, 0, "abc def\r\nx   ", {5, 2}},
      {"shift tab back to the stop", "        x", {9, 1}, ecShiftTab, 0, "x", {1, 1}},
      {"editor bottom", "ab\r\ncd", {1, 1}, ecEditorBottom, 0, "ab\r\ncd", {3, 2}},
      {"match bracket", "f(a[1])", {2, 1}, ecMatchBracket, 0, "f(a[1])", {7, 1}},
      {"word right", "foo, bar", {2, 1}, ecWordRight, 0, "foo, bar", {6, 1}},
      {"word left to the previous line end", "foo\r\n  bar", {3, 2}, ecWordLeft, 0, "foo\r\n  bar", {4, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.ed.Lines().SetText(c.text);
    f.ed.SetCaretXY(c.caret);
    Send(f.ed, c.command, c.ch);
    EXPECT_EQ(f.ed.GetText(), c.expected);
    EXPECT_EQ(f.ed.GetCaretXY(), c.expectedCaret);
    while (f.ed.CanUndo()) f.ed.Undo();
    EXPECT_EQ(f.ed.GetText(), c.text);
  }
}

TEST(EditorCommands, OverwriteModeAndReadOnly) {
  EditorFixture f;
  f.ed.Lines().SetText("abcd");
  f.ed.SetCaretXY({2, 1});
  Press(f.ed, VK_INSERT);
  EXPECT_FALSE(f.ed.InsertMode());
  TypeText(f.ed, "XYZW");
  EXPECT_EQ(f.ed.GetText(), "aXYZW");
  while (f.ed.CanUndo()) f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), "abcd");
  while (f.ed.CanRedo()) f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), "aXYZW");
  // Read-only: nothing that changes text runs.
  f.ed.SetReadOnly(true);
  for (TSynEditorCommand c : {ecChar, ecDeleteLastChar, ecDeleteLine, ecClearAll, ecUndo, ecTab, ecToggleCaseBlock,
                              ecBlockIndent, ecLineBreak})
    Send(f.ed, c, 'q');
  EXPECT_EQ(f.ed.GetText(), "aXYZW");
}

// Every command on texts and selections at the edges: nothing reads out of
// range (the sanitizers watch), and read-only text stays as it is.
TEST(EditorCommands, EveryCommandAtTheEdges) {
  struct Setup {
    const char* name;
    const char* text;
    TSynSelectionMode mode;
    TBufferCoord caret, begin, end;
  };
  const Setup setups[] = {
      {"empty text", "", smNormal, {1, 1}, {1, 1}, {1, 1}},
      {"first position", "ab\r\ncd", smNormal, {1, 1}, {1, 1}, {1, 1}},
      {"last position", "ab\r\ncd", smNormal, {3, 2}, {3, 2}, {3, 2}},
      {"far right of the last line", "ab\r\ncd", smNormal, {40, 2}, {40, 2}, {40, 2}},
      {"column block past the ends", "ab\r\n\tcd\r\n", smColumn, {30, 3}, {2, 1}, {30, 3}},
      {"line block to the end", "ab\r\ncd", smLine, {3, 2}, {1, 1}, {3, 2}},
      {"normal block to the end", "ab\r\ncd", smNormal, {9, 2}, {2, 1}, {9, 2}},
  };
  MemoryClipboard clipboard;
  clipboard.text = "pasted\r\nlines";
  for (bool readOnly : {false, true})
    for (const auto& s : setups)
      for (int command = 1; command <= 1000; ++command) {
        SCOPED_TRACE(std::string(s.name) + " command " + std::to_string(command));
        EditorFixture f;
        f.ed.Clipboard = &clipboard;
        f.ed.Lines().SetText(s.text);
        f.ed.SetSelectionMode(s.mode);
        f.ed.SetCaretAndBlock(s.caret, s.begin, s.end);
        f.ed.SetReadOnly(readOnly);
        Send(f.ed, static_cast<TSynEditorCommand>(command), 'z');
        if (readOnly) {
          EXPECT_EQ(f.ed.GetText(), s.text);
        } else {
          while (f.ed.CanUndo()) f.ed.Undo();
          if (command != ecClearAll) {
            EXPECT_EQ(f.ed.GetText(), s.text);
          }
        }
      }
}

TEST(EditorCommands, MarkerKeysToggleAndMoveBookmarks) {
  EditorFixture f(5);
  f.ed.SetCaretXY({2, 2});
  int column = 0, line = 0;
  Press(f.ed, '3', ssCtrl | ssShift);
  ASSERT_TRUE(f.ed.GetBookMark(3, column, line));
  EXPECT_EQ(line, 2);
  // Again on its own line: cleared.
  f.ed.SetCaretXY({4, 2});
  Press(f.ed, '3', ssCtrl | ssShift);
  EXPECT_FALSE(f.ed.GetBookMark(3, column, line));
  // Set again, then from another line: moved there.
  Press(f.ed, '3', ssCtrl | ssShift);
  f.ed.SetCaretXY({1, 4});
  Press(f.ed, '3', ssCtrl | ssShift);
  ASSERT_TRUE(f.ed.GetBookMark(3, column, line));
  EXPECT_EQ(line, 4);
  EXPECT_EQ(f.ed.MarkList().Count(), 1);
  f.ed.SetCaretXY({1, 1});
  Press(f.ed, '3', ssCtrl);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{1, 4}));
  // Without EnableKeys the keys do nothing.
  f.ed.BookMarkOptions.EnableKeys = false;
  Press(f.ed, '3', ssCtrl | ssShift);
  EXPECT_TRUE(f.ed.GetBookMark(3, column, line));
}

TEST(EditorCommands, ContextHelpFiresWithTheWordAtTheCaret) {
  EditorFixture f;
  f.ed.Lines().SetText("foo bar_1 baz");
  f.ed.SetCaretXY({7, 1});
  std::vector<std::string> words;
  Press(f.ed, VK_F1);  // nothing assigned: nothing happens
  f.ed.OnContextHelp = [&](TCustomSynEdit&, const std::string& word) { words.push_back(word); };
  Press(f.ed, VK_F1);
  EXPECT_EQ(words, std::vector<std::string>{"bar_1"});
  // Commands 251 and 630 are names only.
  Send(f.ed, ecCommentBlock);
  Send(f.ed, ecString, 'x');
  EXPECT_EQ(f.ed.GetText(), "foo bar_1 baz");
}

TEST(EditorCommands, BracketMatching) {
  EditorFixture f;
  f.ed.Lines().SetText("{\r\n [ <x> ]\r\n}\r\nf(\"(\", 1) ' )");
  struct Case {
    TBufferCoord at, partner;
  };
  const Case plain[] = {
      {{1, 1}, {1, 3}}, {{1, 3}, {1, 1}}, {{2, 2}, {8, 2}}, {{4, 2}, {6, 2}}, {{5, 2}, {0, 0}},
      {{2, 4}, {13, 4}},  // without a highlighter the string and comment count
      {{99, 1}, {0, 0}}, {{1, 9}, {0, 0}},
  };
  for (const auto& c : plain) EXPECT_EQ(f.ed.FindMatchingBracketAt(c.at), c.partner) << c.at.Char << "," << c.at.Line;
  QuoteCommentHighlighter hl;
  f.ed.SetHighlighter(&hl);
  EXPECT_EQ(f.ed.FindMatchingBracketAt({2, 4}), (TBufferCoord{9, 4}));
  EXPECT_EQ(f.ed.FindMatchingBracketAt({9, 4}), (TBufferCoord{2, 4}));
  std::string token;
  platform::TSynHighlighterAttributes* attr = nullptr;
  int start = 0, kind = 0;
  ASSERT_TRUE(f.ed.AttributeAtPosition({4, 4}, token, attr, start, kind));
  EXPECT_EQ(token, "\"(\"");
  EXPECT_EQ(start, 3);
  EXPECT_EQ(attr, hl.DefaultAttributes(platform::SYN_ATTR_STRING));
  f.ed.SetHighlighter(nullptr);
}

// Collapsed regions and the commands that meet them.
TEST(EditorCommands, FoldingCommandCases) {
  MemoryClipboard clipboard;
  clipboard.text = "PASTE";
  {
    SCOPED_TRACE("typing on a collapsed header");
    EditorFixture f(6);
    f.SetRegions({{2, 4, true}});
    f.ed.SetCaretXY({1, 2});
    Send(f.ed, ecChar, 'x');
    EXPECT_FALSE(f.Region(0)->Collapsed);
    EXPECT_EQ(f.ed.Lines()[1], "xline2");
  }
  {
    SCOPED_TRACE("paste on a collapsed header");
    EditorFixture f(6);
    f.ed.Clipboard = &clipboard;
    f.SetRegions({{2, 4, true}});
    f.ed.SetCaretXY({3, 2});
    Press(f.ed, 'V', ssCtrl);
    EXPECT_TRUE(f.Region(0)->Collapsed);
    EXPECT_EQ(f.ed.GetText(), NumberedText(6));
    f.ed.SetCaretXY({3, 3});  // row 3 shows line 5
    Press(f.ed, 'V', ssCtrl);
    EXPECT_EQ(f.ed.Lines()[4], "liPASTEne5");
  }
  {
    SCOPED_TRACE("backspace below a collapsed header opens it");
    EditorFixture f(6);
    f.SetRegions({{2, 4, true}});
    f.ed.SetCaretXY({1, 3});  // line 5
    Press(f.ed, VK_BACK);
    EXPECT_FALSE(f.Region(0)->Collapsed);
    EXPECT_EQ(f.ed.GetText(), NumberedText(6));
    EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{1, 5}));
  }
  {
    SCOPED_TRACE("delete on a collapsed header opens it, the caret stays");
    EditorFixture f(6);
    f.SetRegions({{2, 4, true}});
    f.ed.SetCaretXY({2, 2});
    Press(f.ed, VK_DELETE);
    EXPECT_FALSE(f.Region(0)->Collapsed);
    EXPECT_EQ(f.ed.GetText(), NumberedText(6));
    EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{2, 2}));
  }
  {
    SCOPED_TRACE("line break on a collapsed header opens it, inserts nothing");
    EditorFixture f(6);
    f.SetRegions({{2, 4, true}});
    f.ed.SetCaretXY({3, 2});
    Press(f.ed, VK_RETURN);
    EXPECT_FALSE(f.Region(0)->Collapsed);
    EXPECT_EQ(f.ed.GetText(), NumberedText(6));
  }
  {
    SCOPED_TRACE("deleting the line below a region shifts nothing wrongly");
    EditorFixture f(6);
    f.SetRegions({{2, 4, true}});
    f.ed.SetCaretXY({1, 3});  // line 5
    Press(f.ed, 'Y', ssCtrl);
    EXPECT_EQ(f.ed.GetText(), "line1\r\nline2\r\nline3\r\nline4\r\nline6");
    EXPECT_EQ(f.Listed(), (std::vector<std::pair<int, int>>{{2, 4}}));
  }
}

// With a three-line region collapsed above the caret, the caret's row shows
// line 6; these commands act on that line, not on line 3.
TEST(EditorCommands, RowsAreReadAsTheLinesTheyShow) {
  EditorFixture f;
  f.ed.Lines().SetText("first\r\nregion start\r\nzz\r\nzz\r\nregion end\r\n  alpha beta(x)\r\nlast");
  f.SetRegions({{2, 5, true}});
  ASSERT_EQ(f.ed.RowToLine(3), 6);
  EXPECT_EQ(f.ed.NextWordPosAt({3, 3}), (TBufferCoord{9, 3}));
  EXPECT_EQ(f.ed.PrevWordPosAt({9, 3}), (TBufferCoord{3, 3}));
  EXPECT_EQ(f.ed.PrevWordPosAt({3, 3}), (TBufferCoord{13, 2}));
  EXPECT_EQ(f.ed.WordStartAt({5, 3}), (TBufferCoord{3, 3}));
  EXPECT_EQ(f.ed.WordEndAt({5, 3}), (TBufferCoord{8, 3}));
  EXPECT_EQ(f.ed.GetWordAtRowCol({10, 3}), "beta");
  EXPECT_EQ(f.ed.FindMatchingBracketAt({13, 3}), (TBufferCoord{15, 3}));
  f.ed.SetOptions(f.ed.Options().With(eoEnhanceHomeKey));
  f.ed.SetCaretXY({9, 3});
  Press(f.ed, VK_HOME);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{3, 3}));
  Press(f.ed, VK_HOME);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{1, 3}));
  Press(f.ed, VK_HOME);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{3, 3}));
  Press(f.ed, VK_END);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{16, 3}));
  // Left from column 1 of the next row goes to the end of this row's line.
  f.ed.SetOptions(f.ed.Options().Without(eoScrollPastEol));
  f.ed.SetCaretXY({1, 4});
  Press(f.ed, VK_LEFT);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{16, 3}));
  Press(f.ed, VK_RIGHT);
  Press(f.ed, VK_RIGHT);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{2, 4}));
  Press(f.ed, VK_UP);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{2, 3}));
  // Word moves by key, and the region stays collapsed throughout.
  f.ed.SetCaretXY({1, 3});
  Press(f.ed, VK_RIGHT, ssCtrl);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{3, 3}));
  Press(f.ed, VK_RIGHT, ssCtrl | ssShift);
  EXPECT_EQ(f.ed.GetSelText(), "alpha ");
  EXPECT_TRUE(f.Region(0)->Collapsed);
}

TEST(EditorCommands, BlockIndentAndUnindent) {
  EditorFixture f;
  f.ed.Lines().SetText("a\r\n  b\r\n\tc\r\nd");
  f.ed.SetCaretAndBlock({1, 4}, {1, 1}, {1, 4});  // to column 1 of row 4: rows 1..3
  Press(f.ed, 'I', ssCtrl | ssShift);
  EXPECT_EQ(f.ed.GetText(), "  a\r\n    b\r\n  \tc\r\nd");
  EXPECT_EQ(f.ed.GetBlockBegin(), (TBufferCoord{3, 1}));
  EXPECT_EQ(f.ed.GetBlockEnd(), (TBufferCoord{1, 4}));
  Press(f.ed, 'U', ssCtrl | ssShift);
  Press(f.ed, 'U', ssCtrl | ssShift);
  EXPECT_EQ(f.ed.GetText(), "a\r\nb\r\nc\r\nd");
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), "a\r\n  b\r\nc\r\nd");
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), "  a\r\n    b\r\n  \tc\r\nd");
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), "a\r\n  b\r\n\tc\r\nd");
  f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), "  a\r\n    b\r\n  \tc\r\nd");
}

// Edits whose undo once left the text different: each undoes to the text
// before it, and redoes to the text after it.
TEST(EditorCommands, UndoAndRedoRestoreExactly) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::tuple<int, int, bool>> regions;
    TSynSelectionMode mode;
    bool insert;
    TBufferCoord begin, end;  // selection (column, row); the caret at end
    std::function<void(EditorFixture&)> edit;
    std::string edited;
  };
  auto unindent = [](EditorFixture& f) { Send(f.ed, ecBlockUnindent); };
  auto paste = [](std::string block) {
    return [block](EditorFixture& f) {
      MemoryClipboard clip;
      clip.text = "?";
      clip.block = block;
      f.ed.Clipboard = &clip;
      Send(f.ed, ecPaste);
      f.ed.Clipboard = nullptr;
    };
  };
  const Case cases[] = {
      // The block's last row shows a collapsed region whose empty lines lose
      // nothing: undo leaves them empty.
      {"column unindent over a collapsed region with empty lines",
       "a\r\nxx  b\r\n\r\n\r\nxx    c\r\nd",
       {{3, 5, true}},
       smColumn, true, {3, 2}, {5, 3}, unindent,
       "a\r\nxxb\r\n\r\n\r\nxx  c\r\nd"},
      // A later parse collapses a region between the item's first and last
      // line: undo still gives each line its own blanks back.
      {"unindent undone under a region collapsed later",
       "  a\r\n  b\r\n  c\r\n  d\r\n  e\r\nf",
       {},
       smNormal, true, {1, 1}, {4, 5},
       [](EditorFixture& f) {
         Send(f.ed, ecBlockUnindent);
         f.SetRegions({{2, 4, true}});
       },
       "a\r\nb\r\nc\r\nd\r\ne\r\nf"},
      // Overwrite mode writes a line-mode text over the lines from the
      // caret on; undo puts them back.
      {"line-mode paste in overwrite mode", NumberedText(4), {}, smNormal, false, {1, 2}, {1, 2},
       paste(EncodeClipboardBlock(smLine, "new1\r\nnew2\r\n")),
       "line1\r\nnew1\r\nnew2\r\nline4"},
      {"line-mode paste in overwrite mode past the lines left", NumberedText(3), {}, smNormal, false, {3, 2},
       {3, 2}, paste(EncodeClipboardBlock(smLine, "a\r\nb\r\nc\r\n")), "line1\r\na\r\nb\r\nc\r\nline3"},
      // Each piece goes to the next buffer line, also where a collapsed
      // region hid it.
      {"line-mode paste in overwrite mode over collapsed lines", NumberedText(5), {{2, 4, true}}, smNormal,
       false, {1, 1}, {1, 1}, paste(EncodeClipboardBlock(smLine, "a\r\nb\r\nc\r\n")),
       "a\r\nb\r\nc\r\nline4\r\nline5"},
      // Undo in overwrite mode: a deleted line comes back as a line.
      {"line delete undone in overwrite mode", NumberedText(4), {}, smLine, true, {1, 2}, {2, 2},
       [](EditorFixture& f) {
         Send(f.ed, ecDeleteChar);
         Send(f.ed, ecToggleMode);
       },
       "line1\r\nline3\r\nline4"},
      // Text put into a column block pads short lines; undo takes the
      // blanks away again.
      {"column text over a short line", "abcdef\r\n\r\nabcdef", {}, smColumn, true, {3, 1}, {5, 3},
       [](EditorFixture& f) { Send(f.ed, ecImeStr, 0, const_cast<char*>("X")); },
       "abXcdef\r\n  X\r\nabXcdef"},
      // The pieces of a column text go into the caret's line and the lines
      // after it, hidden ones too.
      {"column paste over a collapsed region", "a\r\nb\r\nc\r\nd", {{2, 3, true}}, smColumn, true, {2, 1},
       {2, 1}, paste(EncodeClipboardBlock(smColumn, "X\r\nY\r\nZ")), "aX\r\nbY\r\ncZ\r\nd"},
      // A tab in a column piece is as wide as in its line: cut and pasted
      // back, the piece gains no blank.
      {"column cut and paste of a piece with a tab", "1234567ab\tX", {}, smColumn, true, {8, 1}, {12, 1},
       [](EditorFixture& f) {
         MemoryClipboard clip;
         f.ed.Clipboard = &clip;
         Send(f.ed, ecCut);
         Send(f.ed, ecPaste);
         f.ed.Clipboard = nullptr;
       },
       "1234567ab\tX"},
      // A selection that begins beyond its line's end.
      {"typing over a selection from beyond the line end", "\r\n", {}, smNormal, true, {12, 1}, {11, 2},
       [](EditorFixture& f) { Send(f.ed, ecChar, ')'); }, "           )"},
      {"typing over a selection from beyond the line end into a longer line", " \r\n         ", {}, smNormal,
       false, {4, 1}, {4, 2}, [](EditorFixture& f) { Send(f.ed, ecChar, 'b'); }, "   b    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.ed.Lines().SetText(c.text);
    f.SetRegions(c.regions);
    // Selected in column mode, which keeps columns beyond a line's end.
    f.ed.SetSelectionMode(smColumn);
    f.ed.SetCaretAndBlock(c.end, c.begin, c.end);
    f.ed.SetSelectionMode(c.mode);
    f.ed.SetInsertMode(c.insert);
    c.edit(f);
    EXPECT_EQ(f.ed.GetText(), c.edited);
    while (f.ed.CanUndo()) f.ed.Undo();
    EXPECT_EQ(f.ed.GetText(), c.text);
    while (f.ed.CanRedo()) f.ed.Redo();
    EXPECT_EQ(f.ed.GetText(), c.edited);
    f.ed.DetachFoldRegions();
  }
}

TEST(EditorCommands, FormatInsertedCompletion) {
  EditorFixture f;
  f.ed.Lines().SetText("  if a then ");
  f.ed.SetCaretXY({13, 1});
  f.ed.SetSelText("begin\r\n  |\r\nend");  // as the completion proposal inserts it
  f.ed.FormatInsertedCompletion({13, 1}, {4, 3});
  EXPECT_EQ(f.ed.GetText(), "  if a then begin\r\n" + std::string(14, ' ') + "\r\n" + std::string(12, ' ') + "end");
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{15, 2}));
  // Nothing to rebuild on one line without a marker: the caret goes to the end.
  f.ed.Lines().SetText("abc def");
  f.ed.FormatInsertedCompletion({5, 1}, {8, 1});
  EXPECT_EQ(f.ed.GetText(), "abc def");
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{8, 1}));
  EXPECT_TRUE(f.ed.IsCompletionIdentChar('!'));
  EXPECT_FALSE(f.ed.IsCompletionIdentChar(' '));
}

}  // namespace
}  // namespace test_commands
}  // namespace qb::ide::editor::testing
