// Synchronized editing through the editor's commands: entering with a
// selection, typing, deleting and cutting in every occurrence of the current
// identifier, Tab between identifiers, one Undo for a whole stay, and the
// ways out of the mode.
#include <gtest/gtest.h>

#include "command_support.h"
#include "ide/editor/control/synchro_edit.h"

namespace qb::ide::editor::testing {
namespace test_synchro_edit {
namespace {

struct SynchroFixture : EditorFixture {
  TSynEditSynchro synchro{&ed};
  explicit SynchroFixture(const std::string& text) {
    ed.Lines().SetText(text);
    synchro.SetExclusions({"dim", "as", "byte", "if", "then", "end"});
  }
  // Selects (column, row) from..to as a keyboard selection would: the
  // caret command that ends it starts the scan.
  void Select(TBufferCoord from, TBufferCoord to) {
    ed.SetCaretAndBlock(to, from, to);
    Send(ed, ecSelRight);
    Send(ed, ecSelLeft);
    synchro.WaitForTokens();
  }
  void Enter() { Send(ed, synchro.EnterCommand()); }
};

const std::string kText =
    "dim count as byte\r\n"          // 1
    "count = count + step\r\n"       // 2
    "if count then step = 1\r\n"     // 3
    "end";                           // 4

TEST(SynchroEdit, EnteringNeedsARepeatedIdentifierInASelection) {
  SynchroFixture f(kText);
  // No selection: the enter command does nothing.
  f.Enter();
  EXPECT_FALSE(f.synchro.Active());
  // Identifiers that each occur once.
  f.Select({1, 4}, {4, 4});
  EXPECT_FALSE(f.synchro.TokensReady());
  f.Enter();
  EXPECT_FALSE(f.synchro.Active());
  // Lines 1 to 3: count and step repeat; the excluded words never count.
  f.Select({1, 1}, {23, 3});
  EXPECT_TRUE(f.synchro.TokensReady());
  EXPECT_EQ(f.synchro.Tokens().GroupCount(), 2);
  f.Enter();
  ASSERT_TRUE(f.synchro.Active());
  EXPECT_EQ(f.synchro.CurrentGroup()->Text, "count");
  EXPECT_EQ(f.ed.GetSelText(), "count");
  EXPECT_EQ(f.ed.GetBlockBegin(), (TBufferCoord{5, 1}));
  // Tab goes to step, Tab after the last returns to the first, Shift+Tab
  // before the first goes to the last.
  Send(f.ed, ecTab);
  EXPECT_EQ(f.synchro.CurrentGroup()->Text, "step");
  EXPECT_EQ(f.ed.GetBlockBegin(), (TBufferCoord{17, 2}));
  Send(f.ed, ecTab);
  EXPECT_EQ(f.synchro.CurrentGroup()->Text, "count");
  Send(f.ed, ecShiftTab);
  EXPECT_EQ(f.synchro.CurrentGroup()->Text, "step");
  // The enter command again leaves; the text never changed.
  f.Enter();
  EXPECT_FALSE(f.synchro.Active());
  EXPECT_FALSE(f.synchro.TokensReady());
  EXPECT_EQ(f.ed.GetText(), kText);
}

TEST(SynchroEdit, EditsReachEveryOccurrenceAndUndoAsOne) {
  SynchroFixture f(kText);
  f.ed.SetMaxUndo(1000);
  MemoryClipboard clipboard;
  f.ed.Clipboard = &clipboard;
  f.Select({1, 1}, {23, 3});
  f.Enter();
  ASSERT_TRUE(f.synchro.Active());
  // Typing in the middle of one occurrence (two on line 2).
  f.ed.SetCaretXY({4, 2});  // after "cou"
  Send(f.ed, ecChar, 'X');
  EXPECT_EQ(f.ed.GetText(),
            "dim couXnt as byte\r\ncouXnt = couXnt + step\r\nif couXnt then step = 1\r\nend");
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{5, 2}));
  EXPECT_EQ(f.synchro.CurrentGroup()->Text, "couXnt");
  // Backspace removes it again everywhere; at a token's start it does
  // nothing, nor does Delete at its end.
  Send(f.ed, ecDeleteLastChar);
  EXPECT_EQ(f.ed.GetText(), kText);
  f.ed.SetCaretXY({9, 2});  // at the start of the second count
  Send(f.ed, ecDeleteLastChar);
  f.ed.SetCaretXY({14, 2});  // at its end
  Send(f.ed, ecDeleteChar);
  EXPECT_EQ(f.ed.GetText(), kText);
  // A click on another occurrence and typing edits at the clicked offset; a
  // one-character selection and Backspace removes that character.
  f.ed.SetCaretXY({17, 2});  // start of step
  Send(f.ed, ecChar, '_');
  EXPECT_EQ(f.ed.Lines().Get(2), "if count then _step = 1");
  f.ed.SetCaretAndBlock({3, 3}, {2, 3}, {3, 3});  // the "f" of "if" is no token
  Send(f.ed, ecDeleteLastChar);
  EXPECT_EQ(f.ed.Lines().Get(2), "if count then _step = 1") << "outside every token nothing happens";
  f.ed.SetCaretAndBlock({8, 1}, {7, 1}, {8, 1});  // the "u" of count
  Send(f.ed, ecDeleteLastChar);
  EXPECT_EQ(f.ed.GetText(), "dim cont as byte\r\ncont = cont + _step\r\nif cont then _step = 1\r\nend");
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{7, 1}));
  // Paste into all, cut from all.
  clipboard.text = "ou";
  f.ed.SetCaretAndBlock({7, 1}, {7, 1}, {7, 1});
  Send(f.ed, ecPaste);
  EXPECT_EQ(f.ed.Lines().Get(1), "coount = coount + _step");
  f.ed.SetCaretAndBlock({6, 2}, {4, 2}, {6, 2});  // "un" of the first coount
  Send(f.ed, ecCut);
  EXPECT_EQ(clipboard.text, "un");
  EXPECT_EQ(f.ed.Lines().Get(1), "coot = coot + _step");
  // Redo does nothing in the mode; one Undo restores the block and leaves.
  Send(f.ed, ecRedo);
  EXPECT_EQ(f.ed.Lines().Get(1), "coot = coot + _step");
  Send(f.ed, ecUndo);
  EXPECT_FALSE(f.synchro.Active());
  EXPECT_EQ(f.ed.GetText(), kText);
  f.ed.Clipboard = nullptr;
}

TEST(SynchroEdit, ACaretOutsideTheBlockLeaves) {
  // A one-line block: another line, even within its columns, is outside.
  SynchroFixture f("a = a + 1\r\na = 2");
  f.Select({1, 1}, {10, 1});
  f.Enter();
  ASSERT_TRUE(f.synchro.Active());
  Send(f.ed, ecDown);
  EXPECT_FALSE(f.synchro.Active());
  // Typing after leaving is plain typing.
  Send(f.ed, ecChar, 'z');
  EXPECT_EQ(f.ed.GetText().find("zz"), std::string::npos);
  EXPECT_NE(f.ed.Lines().Get(1).find('z'), std::string::npos);
  EXPECT_EQ(f.ed.Lines().Get(0), "a = a + 1");
}

TEST(SynchroEdit, TabsInTheBlockKeepTheEditsOnTheTokens) {
  // The scan counts characters as the editor's columns do; a tab before a
  // token (one character, several display columns) moves nothing.
  SynchroFixture f("\tcount = 1\r\n\ttotal =\tcount\t+ count\r\nend");
  ASSERT_EQ(f.ed.Lines().Get(1), "\ttotal =\tcount\t+ count") << "the model keeps tabs";
  f.Select({1, 1}, {23, 2});
  f.Enter();
  ASSERT_TRUE(f.synchro.Active());
  const TTokenVal& count = *f.synchro.CurrentGroup();
  ASSERT_EQ(count.Occurrences.size(), 3u);
  EXPECT_EQ(count.Occurrences[1]->Column, 10);
  EXPECT_EQ(count.Occurrences[2]->Column, 18);
  EXPECT_EQ(f.ed.GetSelText(), "count");
  f.ed.SetCaretXY({12, 2});  // after "co" of the second
  Send(f.ed, ecChar, 'X');
  EXPECT_EQ(f.ed.GetText(), "\tcoXunt = 1\r\n\ttotal =\tcoXunt\t+ coXunt\r\nend");
  Send(f.ed, ecDeleteLastChar);
  EXPECT_EQ(f.ed.GetText(), "\tcount = 1\r\n\ttotal =\tcount\t+ count\r\nend");
}

TEST(SynchroEdit, EachInstanceHasItsOwnCommands) {
  TCustomSynEdit a, b;
  TSynEditSynchro first(&a), second(&b);
  EXPECT_GE(first.EnterCommand(), 64000);
  EXPECT_EQ(first.LeaveCommand(), first.EnterCommand() + 1);
  EXPECT_EQ(second.EnterCommand(), first.LeaveCommand() + 1);
}

}  // namespace
}  // namespace test_synchro_edit
}  // namespace qb::ide::editor::testing
