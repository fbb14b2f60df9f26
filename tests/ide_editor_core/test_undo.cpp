/*
 * Makes edits through the editor and steps back and forth through its undo and redo lists,
 * comparing text, modified flag, fold regions and bookmarks along the way. Most edits go through
 * Type or a paste from MemoryClipboard, which stands in for the system clipboard. Caret positions
 * are (column, row) counted from 1, and a collapsed region makes rows differ from buffer lines,
 * while Lines() is indexed from 0. Tests that count single steps switch eoGroupUndo off first,
 * because grouping would join neighbouring characters.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace qb::ide::editor::testing {
namespace test_undo {
namespace {

// Types one character as the character command does: an insert item of
// its own change number at the caret.
void Type(TCustomSynEdit& ed, char c) { ed.SetSelText(std::string(1, c)); }

// Empties the undo list while counting, so the text afterwards is the oldest state the list can
// reach. A read-only editor reports CanUndo false and would give 0.
int UndoSteps(TCustomSynEdit& ed) {
  int steps = 0;
  while (ed.CanUndo()) {
    ed.Undo();
    ++steps;
  }
  return steps;
}

TEST(EditorUndo, GroupUndoJoinsTypedCharacters) {
  for (bool group : {true, false}) {
    SCOPED_TRACE(group ? "eoGroupUndo" : "without eoGroupUndo");
    EditorFixture f;
    f.ed.Lines().SetText("xy");
    f.ed.SetOptions(group ? f.ed.Options().With(eoGroupUndo) : f.ed.Options().Without(eoGroupUndo));
    f.ed.SetCaretXY({2, 1});
    for (char c : std::string("abc")) Type(f.ed, c);
    EXPECT_EQ(f.ed.GetText(), "xabcy");
    f.ed.Undo();
    // Grouped, one Undo takes back all of "abc"; ungrouped it takes only the "c", leaving "xaby"
    // and two more steps.
    EXPECT_EQ(f.ed.GetText(), group ? "xy" : "xaby");
    EXPECT_EQ(UndoSteps(f.ed), group ? 0 : 2);
    EXPECT_EQ(f.ed.GetText(), "xy");
    // Redo follows the same groups.
    f.ed.Redo();
    EXPECT_EQ(f.ed.GetText(), group ? "xabcy" : "xay");
  }
}

TEST(EditorUndo, SavingSeparatesGroupsAndTracksModified) {
  EditorFixture f;
  f.ed.Lines().SetText("");
  f.ed.ClearUndo();
  EXPECT_FALSE(f.ed.Modified());
  Type(f.ed, 'a');
  Type(f.ed, 'b');
  EXPECT_TRUE(f.ed.Modified());
  f.ed.SetModified(false);  // saved: a group break ends the group here
  EXPECT_EQ(f.ed.Lines().LineState(0), TSynLineState::lsSaved);
  Type(f.ed, 'c');
  EXPECT_TRUE(f.ed.Modified());
  // Only the "c" goes, since the break at the save keeps it out of the "ab" group. The text is
  // then the saved one, so Modified is false again; undoing past that point sets it once more.
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), "ab");
  EXPECT_FALSE(f.ed.Modified());
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), "");
  EXPECT_TRUE(f.ed.Modified());
  f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), "ab");
  EXPECT_FALSE(f.ed.Modified());
  f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), "abc");
  // A new edit empties the redo list.
  f.ed.Undo();
  Type(f.ed, 'z');
  EXPECT_FALSE(f.ed.CanRedo());
}

// The optionals keep "format absent" apart from "present but empty": a text without a block acts
// as a copy from another program, and an empty block is one that cannot be decoded. With failPut
// set, Put refuses before it stores anything.
struct MemoryClipboard : TSynClipboard {
  std::optional<std::string> text, block;
  bool failPut = false;
  bool HasText() const override { return text.has_value(); }
  std::string Text() const override { return text.value_or(""); }
  bool HasBlock() const override { return block.has_value(); }
  std::optional<std::string> Block() const override { return block; }
  bool Put(const std::string& t, const std::string& b) override {
    if (failPut) return false;
    text = t;
    block = b;
    return true;
  }
};

TEST(EditorUndo, PasteUndoesAsOneUnit) {
  EditorFixture f;
  f.ed.Lines().SetText("hello world");
  f.ed.SetOptions(f.ed.Options().Without(eoGroupUndo));
  MemoryClipboard clip;
  clip.text = "big\r\nnew";
  // The end column is exclusive, so columns 1 to 6 select five characters. The paste both deletes
  // them and inserts text; with grouping off, only the paste itself can make the two undo
  // together.
  f.ed.SetCaretAndBlock({6, 1}, {1, 1}, {6, 1});  // "hello" selected
  f.ed.PasteFromClipboard(clip);
  EXPECT_EQ(f.ed.GetText(), "big\r\nnew world");
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), "hello world");
  EXPECT_FALSE(f.ed.CanUndo());
  f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), "big\r\nnew world");
}

TEST(EditorUndo, ClipboardBlockFormat) {
  // The layout is one mode byte, the text, then a NUL. The literal is split because "\x02ab" would
  // read as a single hex escape, and the length is given because the NUL would otherwise end the
  // string: 1 + 2 + 1 = 4.
  EXPECT_EQ(EncodeClipboardBlock(smColumn, "ab"), std::string("\x02" "ab\0", 4));
  TSynSelectionMode mode = smNormal;
  std::string text;
  // Decoding stops at the first NUL, so the bytes behind it do not reach the text.
  ASSERT_TRUE(DecodeClipboardBlock(std::string("\x01" "x\r\n\0junk", 8), mode, text));
  EXPECT_EQ(mode, smLine);
  EXPECT_EQ(text, "x\r\n");
  EXPECT_FALSE(DecodeClipboardBlock("", mode, text));
  EXPECT_FALSE(DecodeClipboardBlock("\x07" "x", mode, text));

  // A column block copied in one editor pastes as a column block in another.
  EditorFixture a, b;
  a.ed.Lines().SetText("abcd\r\nefgh");
  a.ed.SetSelectionMode(smColumn);
  // The corners (2,1) and (4,2) span columns 2 and 3 on both lines, giving "bc" and "fg".
  a.ed.SetCaretAndBlock({4, 2}, {2, 1}, {4, 2});
  MemoryClipboard clip;
  a.ed.CopyToClipboard(clip);
  EXPECT_EQ(*clip.text, "bc\r\nfg");
  EXPECT_EQ(*clip.block, std::string("\x02" "bc\r\nfg\0", 8));
  b.ed.Lines().SetText("12345\r\n67890");
  b.ed.SetCaretXY({3, 1});
  b.ed.PasteFromClipboard(clip);
  EXPECT_EQ(b.ed.GetText(), "12bc345\r\n67fg890");
  b.ed.Undo();
  EXPECT_EQ(b.ed.GetText(), "12345\r\n67890");

  // Text from another program goes in by the control's own mode.
  MemoryClipboard foreign;
  foreign.text = "Q\r\nR";
  b.ed.PasteFromClipboard(foreign);
  EXPECT_EQ(b.ed.GetText(), "12Q\r\nR345\r\n67890");

  // A block that cannot be read fails with the paste message.
  MemoryClipboard broken;
  broken.block = std::string();
  try {
    b.ed.PasteFromClipboard(broken);
    FAIL() << "no error";
  } catch (const ESynEditError& e) {
    EXPECT_STREQ(e.what(), "Clipboard paste operation failed.");
  }
  // The failed paste must still close its undo block, or later edits would all join it.
  EXPECT_EQ(b.ed.UndoList().BlockCount(), 0);
  MemoryClipboard full;
  full.failPut = true;
  b.ed.SetCaretAndBlock({2, 1}, {1, 1}, {2, 1});
  EXPECT_THROW(b.ed.CopyToClipboard(full), ESynEditError);
}

TEST(EditorUndo, LineModePasteAtColumnOneUndoesTheLines) {
  EditorFixture f(4);
  MemoryClipboard clip;
  clip.block = EncodeClipboardBlock(smLine, "new1\r\nnew2\r\n");
  f.ed.SetCaretXY({1, 3});
  // The block's trailing line break ends "new2" and adds no empty line before "line3".
  f.ed.PasteFromClipboard(clip);
  EXPECT_EQ(f.ed.GetText(), "line1\r\nline2\r\nnew1\r\nnew2\r\nline3\r\nline4");
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), NumberedText(4));
}

TEST(EditorUndo, UndoInsideACollapsedRegionOpensIt) {
  EditorFixture f(10);
  f.SetRegions({{3, 7, false}});
  f.ed.SetCaretXY({3, 5});
  Type(f.ed, 'X');
  // Recorded on buffer line 5 whatever is folded later.
  const TSynEditUndoItem* item = f.ed.UndoList().PeekItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ChangeStartPos, (TBufferCoord{3, 5}));
  f.Region(0)->Collapsed = true;
  f.ed.SetCaretXY({1, 4});  // the row after the region (line 8)
  f.ed.Undo();
  EXPECT_FALSE(f.Region(0)->Collapsed);
  EXPECT_EQ(f.ed.Lines()[4], "line5");
  EXPECT_EQ(f.ed.CaretY(), 5);
  EXPECT_EQ(f.ed.RowToLine(f.ed.CaretY()), 5);
}

TEST(EditorUndo, ItemsUnderACollapsedRegionHoldBufferLines) {
  EditorFixture f(10);
  f.SetRegions({{2, 6, true}});
  f.ed.SetCaretXY({1, 4});  // row 4 shows line 8
  Type(f.ed, 'Q');
  EXPECT_EQ(f.ed.Lines()[7], "Qline8");
  const TSynEditUndoItem* item = f.ed.UndoList().PeekItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ChangeStartPos.Line, 8);
  EXPECT_EQ(item->ChangeEndPos.Line, 8);
}

TEST(EditorUndo, MaxUndoDropsTheOldestItems) {
  EditorFixture f;
  f.ed.Lines().SetText("");
  f.ed.SetOptions(f.ed.Options().Without(eoGroupUndo));
  EXPECT_EQ(f.ed.MaxUndo(), 1024);
  f.ed.SetMaxUndo(5);
  // Eight single steps against a limit of five: "d" to "h" stay undoable, while "abc" has lost its
  // items and remains.
  for (char c : std::string("abcdefgh")) Type(f.ed, c);
  EXPECT_EQ(f.ed.UndoList().ItemCount(), 5);
  EXPECT_EQ(UndoSteps(f.ed), 5);
  EXPECT_EQ(f.ed.GetText(), "abc");
  f.ed.Undo();  // nothing left: no error, nothing changes
  EXPECT_EQ(f.ed.GetText(), "abc");
}

TEST(EditorUndo, LineBreakUndoAndRedo) {
  EditorFixture f(4);
  f.SetRegions({{3, 4, false}});
  f.ed.SetBookMark(0, 1, 4);
  f.ed.SetCaretXY({3, 2});
  f.ed.InsertLineBreakAtCaret(true);
  EXPECT_EQ(f.ed.GetText(), "line1\r\nli\r\nne2\r\nline3\r\nline4");
  EXPECT_EQ(f.Listed(), (std::vector<std::pair<int, int>>{{4, 5}}));
  int column = 0, line = 0;
  f.ed.GetBookMark(0, column, line);
  EXPECT_EQ(line, 5);
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), NumberedText(4));
  EXPECT_EQ(f.Listed(), (std::vector<std::pair<int, int>>{{3, 4}}));
  f.ed.GetBookMark(0, column, line);
  EXPECT_EQ(line, 4);
  f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), "line1\r\nli\r\nne2\r\nline3\r\nline4");
  f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), NumberedText(4));
}

TEST(EditorUndo, LockedListsRecordNothing) {
  EditorFixture f(2);
  f.ed.LockUndo();
  f.ed.LockUndo();
  Type(f.ed, 'x');
  f.ed.UnlockUndo();
  // Locks nest, so after one unlock of two this "y" still enters the text but not the undo list.
  Type(f.ed, 'y');
  EXPECT_FALSE(f.ed.CanUndo());
  f.ed.UnlockUndo();
  f.ed.UnlockUndo();  // never below 0
  Type(f.ed, 'z');
  EXPECT_TRUE(f.ed.CanUndo());
  // Items of one block share a change number and undo together.
  f.ed.SetOptions(f.ed.Options().Without(eoGroupUndo));
  f.ed.BeginUndoBlock();
  Type(f.ed, '1');
  // The inner block joins the outer one, and its end does not close the outer.
  f.ed.BeginUndoBlock();
  Type(f.ed, '2');
  f.ed.EndUndoBlock();
  f.ed.EndUndoBlock();
  EXPECT_EQ(f.ed.Lines()[0], "xyz12line1");
  f.ed.Undo();
  EXPECT_EQ(f.ed.Lines()[0], "xyzline1");
}

TEST(EditorUndo, ReadOnlyIgnoresUndoAndPaste) {
  EditorFixture f(2);
  Type(f.ed, 'x');
  f.ed.SetReadOnly(true);
  EXPECT_FALSE(f.ed.CanUndo());
  // The "x" was recorded, yet read-only makes both this call and the paste return without an error
  // or a change.
  f.ed.Undo();
  MemoryClipboard clip;
  clip.text = "y";
  EXPECT_FALSE(f.ed.CanPaste(clip));
  f.ed.PasteFromClipboard(clip);
  EXPECT_EQ(f.ed.Lines()[0], "xline1");
}

TEST(EditorBookmarks, PlaceMoveCancelClearAndGo) {
  EditorFixture f(12);
  f.SetRegions({{4, 9, true}});
  int column = 0, line = 0;
  f.ed.SetBookMark(3, 2, 5);  // row 5 shows line 10
  ASSERT_TRUE(f.ed.GetBookMark(3, column, line));
  EXPECT_EQ(line, 10);
  EXPECT_EQ(column, 2);
  // A second SetBookMark of the number moves the mark.
  f.ed.SetBookMark(3, 1, 2);
  ASSERT_TRUE(f.ed.GetBookMark(3, column, line));
  EXPECT_EQ(line, 2);
  EXPECT_EQ(f.ed.MarkList().Count(), 1);
  // A handler that sets the mark to nil keeps the old bookmark.
  f.ed.OnPlaceBookmark = [](TCustomSynEdit&, TSynEditMark*& mark) { mark = nullptr; };
  f.ed.SetBookMark(3, 1, 6);
  ASSERT_TRUE(f.ed.GetBookMark(3, column, line));
  EXPECT_EQ(line, 2);
  f.ed.OnPlaceBookmark = nullptr;
  // Numbers and rows outside the range do nothing.
  f.ed.SetBookMark(10, 1, 1);
  f.ed.SetBookMark(1, 1, 13);
  f.ed.SetBookMark(1, 1, 0);
  EXPECT_EQ(f.ed.MarkList().Count(), 1);
  // Going to a line hidden in a collapsed region opens it.
  f.ed.Lines().Put(6, "0123456789");
  f.ed.SetBookMark(7, 5, 4);
  f.ed.BookmarkSlot(7)->Line = 7;
  f.ed.GotoBookMark(7);
  EXPECT_FALSE(f.Region(0)->Collapsed);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{5, 7}));
  int cleared = 0;
  f.ed.OnClearBookmark = [&](TCustomSynEdit&, TSynEditMark*&) { ++cleared; };
  f.ed.ClearBookMark(7);
  EXPECT_EQ(cleared, 1);
  EXPECT_FALSE(f.ed.GetBookMark(7, column, line));
  // Mark 3 is the one left, so the handler runs once more and the count reaches 2.
  f.ed.ClearAll();
  EXPECT_EQ(cleared, 2);
  EXPECT_EQ(f.ed.MarkList().Count(), 0);
}

}  // namespace
}  // namespace test_undo
}  // namespace qb::ide::editor::testing
