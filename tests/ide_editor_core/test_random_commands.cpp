// Random runs of editing and caret commands through the command chain, in
// all three selection modes and with collapsed regions, without and with
// word wrap: nothing reads out of range (the sanitizers watch), the caret
// stays on a row, undoing everything gives the first text back byte for
// byte and redoing everything the last. QB_RANDOM_SEED and QB_RANDOM_STEPS
// replay other runs.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "command_support.h"

namespace qb::ide::editor::testing {
namespace test_random_commands {
namespace {

void RunCommands(bool wrap) {
  const TSynEditorCommand commands[] = {
      ecChar,         ecChar,          ecChar,          ecDeleteLastChar, ecDeleteChar,  ecDeleteWord,
      ecDeleteLastWord, ecDeleteBOL,   ecDeleteEOL,     ecDeleteLine,     ecLineBreak,   ecInsertLine,
      ecTab,          ecShiftTab,      ecBlockIndent,   ecBlockUnindent,  ecUpperCase,   ecToggleCaseBlock,
      ecTitleCase,    ecLowerCaseBlock, ecWordLeft,     ecSelWordRight,   ecSelDown,     ecSelLeft,
      ecPaste,        ecCut,           ecImeStr,        ecSelLineEnd,     ecEditorBottom,   ecToggleMode,
  };
  std::mt19937 rng(getenv("QB_RANDOM_SEED") ? atoi(getenv("QB_RANDOM_SEED")) : 4512);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const std::string alphabet = "ab Z\t_(;)";
  std::string first;
  for (int i = 0; i < 20; ++i) {
    if (i) first += "\r\n";
    for (int n = pick(0, 9); n > 0; --n) first += alphabet[pick(0, static_cast<int>(alphabet.size()) - 1)];
  }
  EditorFixture f;
  f.ed.Lines().SetText(first);
  f.ed.SetMaxUndo(100000);
  if (wrap) {
    // Narrow enough that most lines wrap.
    TSynWordWrap options;
    options.Enabled = true;
    options.Style = TSynWordWrapStyle::wwsSpecified;
    options.Position = 4;
    f.ed.SetWordWrap(options);
  }
  MemoryClipboard clipboard;
  clipboard.text = "x\r\ny";
  f.ed.Clipboard = &clipboard;
  std::deque<std::unique_ptr<TFoldRegion>> keep;
  const char ime[] = "ime";
  const int steps = getenv("QB_RANDOM_STEPS") ? atoi(getenv("QB_RANDOM_STEPS")) : 2000;
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    int action = pick(0, 99);
    if (action < 8) {
      f.ed.SetSelectionMode(static_cast<TSynSelectionMode>(pick(0, 2)));
    } else if (action < 12) {
      // Regions as a parse gives them, some collapsed.
      std::vector<int> collapsed = f.ed.DetachFoldRegions();
      int count = f.ed.Lines().Count();
      TFoldRegions list;
      for (int s = 1; s + 1 <= count; s += pick(3, 6)) {
        auto r = std::make_unique<TFoldRegion>();
        r->StartLine = s;
        r->EndLine = std::min(count, s + pick(1, 2));
        r->Collapsed = pick(0, 2) == 0;
        list.push_back(r.get());
        keep.push_back(std::move(r));
      }
      f.ed.AttachFoldRegions(list, collapsed);
    } else if (action < 30) {
      int rows = std::max(f.ed.GetDisplayLineCount(), 1);
      f.ed.SetCaretXY({pick(1, 12), pick(1, rows)});
    } else {
      TSynEditorCommand c = commands[pick(0, static_cast<int>(std::size(commands)) - 1)];
      char ch = alphabet[pick(0, static_cast<int>(alphabet.size()) - 1)];
      Send(f.ed, c, ch, c == ecImeStr ? const_cast<char*>(ime) : nullptr);
    }
    ASSERT_GE(f.ed.CaretY(), 1);
    ASSERT_LE(f.ed.CaretY(), std::max(f.ed.GetDisplayLineCount(), 1));
  }
  const std::string last = f.ed.GetText();
  while (f.ed.CanUndo()) f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), first);
  while (f.ed.CanRedo()) f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), last);
  f.ed.DetachFoldRegions();
}

TEST(EditorRandom, CommandsInEveryModeUndoToTheFirstText) { RunCommands(false); }

// The same with word wrap: vertical moves and the caret at a display row's
// end take part.
TEST(EditorRandom, CommandsWithWordWrapUndoToTheFirstText) { RunCommands(true); }

}  // namespace
}  // namespace test_random_commands
}  // namespace qb::ide::editor::testing
