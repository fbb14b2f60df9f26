// Word wrap: how the plug-in cuts lines, the row/display-row mapping with
// and without collapsed regions, positions on wrapped rows, the caret at a
// wrapped row's end, vertical moves, scrolling limits and switching.
#include <gtest/gtest.h>

#include "command_support.h"

namespace qb::ide::editor::testing {
namespace test_wrap {
namespace {

// The text of each display row of a line.
std::vector<std::string> Pieces(std::string_view text, int width, int tabWidth) {
  std::vector<std::string> rows;
  int start = 0;
  for (const TSynWordWrapPlugin::TCut& cut : TSynWordWrapPlugin::CutLine(text, width, tabWidth)) {
    rows.emplace_back(text.substr(start, cut.Char - start));
    start = cut.Char;
  }
  rows.emplace_back(text.substr(start));
  return rows;
}

TEST(EditorWrap, LinesAreCutAfterBlanksAndBreakCharacters) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"empty line", "", 10, {""}},
      {"fits", "short", 10, {"short"}},
      {"the blank at the edge hangs", "aaaa bbbb cccc", 9, {"aaaa bbbb ", "cccc"}},
      {"after the last blank that fits", "aaaa bbbb cccc", 7, {"aaaa ", "bbbb ", "cccc"}},
      {"a word longer than the width is cut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"after break characters", "f(a,b,c)+g", 5, {"f(a,", "b,c)+", "g"}},
      {"blanks at the end hang", "abc   ", 4, {"abc   "}},
      {"a long word after a short one", "a bcdefgh", 4, {"a ", "bcde", "fgh"}},
      {"no cut before the row's second character", "(abcdefg", 4, {"(abc", "defg"}},
      {"a run of blanks at the edge", "ab    cd", 3, {"ab    ", "cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pieces(c.text, c.width, 8), c.rows);
  }
  // Tabs keep the line's tab stops; a tab wider than the width has a row.
  EXPECT_EQ(Pieces("\tx\ty", 5, 4), (std::vector<std::string>{"\tx\t", "y"}));
  auto cuts = TSynWordWrapPlugin::CutLine("\tx\ty", 5, 4);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0].Char, 3);
  EXPECT_EQ(cuts[0].Display, 8);
  EXPECT_EQ(Pieces("\t\tab", 3, 8), (std::vector<std::string>{"\t\t", "ab"}));
  EXPECT_EQ(Pieces("abcdef", 0, 8).size(), 6u) << "a width below 1 counts as 1";
}

// Six lines that wrap at 7 columns into 3, 1, 2, 1, 3 and 1 display rows.
const char* const kWrapText = "aaaa bbbb cccc\r\nx\r\nabcdefghij\r\n\r\n1234567 1234567 12\r\nend";

void WrapAt(TCustomSynEdit& ed, int width) {
  TSynWordWrap wrap;
  wrap.Enabled = true;
  wrap.Style = TSynWordWrapStyle::wwsSpecified;
  wrap.Position = width;
  ed.SetWordWrap(wrap);
}

TEST(EditorWrap, RowAndDisplayRowMapping) {
  struct Case {
    const char* name;
    std::vector<std::tuple<int, int, bool>> regions;
    std::vector<int> firstDisplayRow;  // of rows 1, 2, ...
    int displayRows;
  };
  const Case cases[] = {
      {"no regions", {}, {1, 4, 5, 7, 8, 11}, 11},
      // A collapsed region's row shows its start line, wrapped.
      {"2-4 collapsed", {{2, 4, true}}, {1, 4, 5, 8}, 8},
      {"1-3 collapsed", {{1, 3, true}}, {1, 4, 5, 8}, 8},
      {"1-5 and 2-3 collapsed", {{1, 5, true}, {2, 3, true}}, {1, 4}, 4},
      {"1-5 expanded, 2-3 collapsed", {{1, 5, false}, {2, 3, true}}, {1, 4, 5, 6, 9}, 9},
      {"unclosed region", {{2, -1, true}}, {1, 4, 5, 7, 8, 11}, 11},
      // A region opening on the closing line of a collapsed one hides its
      // lines too.
      {"1-3 and 3-5 collapsed", {{1, 3, true}, {3, 5, true}}, {1, 4}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.ed.Lines().SetText(kWrapText);
    WrapAt(f.ed, 7);
    f.SetRegions(c.regions);
    ASSERT_EQ(f.ed.GetDisplayLineCount(), static_cast<int>(c.firstDisplayRow.size()));
    EXPECT_EQ(f.ed.DisplayRowCount(), c.displayRows);
    for (int row = 1; row <= f.ed.GetDisplayLineCount(); ++row) {
      int first = c.firstDisplayRow[row - 1];
      EXPECT_EQ(f.ed.RowToDisplayRow(row), first) << "row " << row;
      int next = row < f.ed.GetDisplayLineCount() ? c.firstDisplayRow[row] : c.displayRows + 1;
      EXPECT_EQ(f.ed.DisplayRowsOfRow(row), next - first) << "row " << row;
      // Every display row of the row maps back to it, with its part.
      for (int display = first; display < next; ++display) {
        int part = -1;
        EXPECT_EQ(f.ed.DisplayRowToRow(display, part), row) << "display row " << display;
        EXPECT_EQ(part, display - first) << "display row " << display;
      }
    }
    // Below the text one row per display row.
    EXPECT_EQ(f.ed.DisplayRowToRow(c.displayRows + 2), f.ed.GetDisplayLineCount() + 2);
    f.ed.DetachFoldRegions();
  }
  // Without word wrap both mappings are identities.
  EditorFixture plain;
  plain.ed.Lines().SetText(kWrapText);
  EXPECT_EQ(plain.ed.RowToDisplayRow(5), 5);
  EXPECT_EQ(plain.ed.DisplayRowToRow(5), 5);
  EXPECT_EQ(plain.ed.DisplayRowCount(), 6);
}

TEST(EditorWrap, PositionsOnWrappedRows) {
  EditorFixture f;
  f.ed.Lines().SetText("aaaa bbbb cccc\r\n\tx\ty");
  f.ed.SetTabWidth(4);
  WrapAt(f.ed, 7);
  // Line 1 wraps into "aaaa " (columns 1-5), "bbbb " (6-10), "cccc" (11-14);
  // line 2 into "\tx\t" and "y" (display start 8).
  struct Case {
    TBufferCoord buffer;
    TDisplayCoord display;
  };
  const Case both[] = {
      {{1, 1}, {1, 1}}, {{5, 1}, {5, 1}}, {{6, 1}, {1, 2}}, {{10, 1}, {5, 2}},
      {{11, 1}, {1, 3}}, {{15, 1}, {5, 3}}, {{1, 2}, {1, 4}}, {{2, 2}, {5, 4}},
      {{4, 2}, {1, 5}},  {{5, 2}, {2, 5}},
  };
  for (const Case& c : both) {
    EXPECT_EQ(f.ed.BufferToDisplayPos(c.buffer), c.display) << c.buffer.Char << "," << c.buffer.Line;
    EXPECT_EQ(f.ed.DisplayToColumnPos(c.display), c.buffer) << c.display.Column << "," << c.display.Row;
  }
  // Right of a wrapped row's end: where the next display row starts; past
  // the end of a line's last display row: past its end.
  EXPECT_EQ(f.ed.DisplayToColumnPos({9, 1}), (TBufferCoord{6, 1}));
  EXPECT_EQ(f.ed.DisplayToColumnPos({9, 3}), (TBufferCoord{19, 1}));
  // Inside the tab of a display row: the tab's column.
  EXPECT_EQ(f.ed.DisplayToColumnPos({3, 4}), (TBufferCoord{1, 2}));
  EXPECT_EQ(f.ed.DisplayRowLength(1), 5);
  EXPECT_EQ(f.ed.DisplayRowLength(3), 4);
  EXPECT_EQ(f.ed.DisplayRowLength(4), 8);
}

TEST(EditorWrap, CaretAtTheEndOfAWrappedRow) {
  EditorFixture f;
  f.ed.Lines().SetText("aaaa bbbb cccc\r\nx");
  WrapAt(f.ed, 7);
  // A click right of the first display row: the caret stands at its end.
  f.ed.SetDisplayCaretXY({9, 1});
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{6, 1}));
  EXPECT_TRUE(f.ed.CaretAtWrapEnd());
  EXPECT_EQ(f.ed.CaretDisplayPos(), (TDisplayCoord{6, 1}));
  // Typing there goes on at the same column; the mark is gone.
  Send(f.ed, ecChar, 'Z');
  EXPECT_EQ(f.ed.Lines()[0], "aaaa Zbbbb cccc");
  EXPECT_FALSE(f.ed.CaretAtWrapEnd());
  // A click on the last display row of a line right of its end: the end of
  // the line, no mark.
  f.ed.SetDisplayCaretXY({9, 3});
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{16, 1}));
  EXPECT_FALSE(f.ed.CaretAtWrapEnd());
  // No caret stands right of its display row's end, past the line's end
  // either (eoScrollPastEol is on).
  f.ed.SetCaretXY({30, 1});
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{16, 1}));
  f.ed.SetWordWrap({});
  f.ed.SetCaretXY({30, 1});
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{30, 1}));
}

TEST(EditorWrap, UpAndDownGoThroughDisplayRows) {
  EditorFixture f;
  f.ed.Lines().SetText("aaaa bbbb cccc\r\nxy");
  WrapAt(f.ed, 7);
  f.ed.SetCaretXY({2, 1});
  const TBufferCoord down[] = {{7, 1}, {12, 1}, {2, 2}, {2, 2}};
  for (const TBufferCoord& want : down) {
    Press(f.ed, VK_DOWN);
    EXPECT_EQ(f.ed.GetCaretXY(), want);
  }
  Press(f.ed, VK_UP);
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{12, 1}));
  // Down to a shorter display row: its end.
  f.ed.Lines().SetText("abcdefg hij\r\nz");
  f.ed.SetCaretXY({7, 1});  // before "g": display column 7 of row 1
  Press(f.ed, VK_DOWN);    // row 2 is "hij": column 4, the line's end
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{12, 1}));
  f.ed.SetCaretXY({1, 2});
  Press(f.ed, VK_UP, ssShift);  // selects up into the wrapped line
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{9, 1}));
  EXPECT_EQ(f.ed.GetSelText(), "hij\r\n");
}

TEST(EditorWrap, ScrollingCountsDisplayRows) {
  EditorFixture f;
  std::string text;
  for (int i = 1; i <= 30; ++i) text += (i > 1 ? "\r\n" : "") + std::string("word word word");  // 3 display rows
  f.ed.Lines().SetText(text);
  f.ed.SetMetrics(8, 16, 8 * 40 + 2, 16 * 10, 0);  // 40 columns, 10 rows
  f.ed.SetTopLine(25);
  EXPECT_EQ(f.ed.TopLine(), 21);  // 30 rows - 10 + 1
  WrapAt(f.ed, 6);
  EXPECT_EQ(f.ed.DisplayRowCount(), 90);
  // The line at the top stays at the top: line 21 starts display row 61.
  EXPECT_EQ(f.ed.TopLine(), 61);
  f.ed.SetTopLine(1000);
  EXPECT_EQ(f.ed.TopLine(), 81);
  // Wrapped text narrower than the window does not scroll sideways.
  f.ed.SetLeftChar(5);
  EXPECT_EQ(f.ed.LeftChar(), 1);
  f.ed.SetTopLine(4);  // line 2
  f.ed.SetWordWrap({});
  EXPECT_EQ(f.ed.TopLine(), 2);
}

TEST(EditorWrap, TheWidthFollowsItsStyle) {
  EditorFixture f;
  f.ed.Lines().SetText("one two three four five six seven eight\r\nnine");
  f.ed.SetMetrics(8, 16, 8 * 20 + 2, 16 * 10, 0);  // 20 columns
  TSynWordWrap wrap;
  wrap.Enabled = true;
  f.ed.SetWordWrap(wrap);
  EXPECT_EQ(f.ed.WrapWidth(), 20);
  EXPECT_EQ(f.ed.DisplayRowCount(), 3);
  // A narrower window cuts again; the line at the top stays there.
  f.ed.SetOptions(f.ed.Options().With(eoScrollPastEof));
  f.ed.SetTopLine(3);  // line 2
  f.ed.SetMetrics(8, 16, 8 * 10 + 2, 16 * 10, 0);
  EXPECT_EQ(f.ed.WrapWidth(), 10);
  EXPECT_EQ(f.ed.DisplayRowCount(), 6);
  EXPECT_EQ(f.ed.TopLine(), 6) << "line 2 is the top line again";
  // The right edge's column.
  wrap.Style = TSynWordWrapStyle::wwsRightEdge;
  f.ed.SetWordWrap(wrap);
  f.ed.SetRightEdgeColumn(15);
  EXPECT_EQ(f.ed.WrapWidth(), 15);
  EXPECT_EQ(f.ed.DisplayRowCount(), 4);
  // A tab width change cuts again.
  f.ed.Lines().Put(1, "\t\tx");
  f.ed.SetTabWidth(8);
  EXPECT_EQ(f.ed.DisplayRowsOfRow(2), 2);  // "\t\t" is 16 columns
  f.ed.SetTabWidth(4);
  EXPECT_EQ(f.ed.DisplayRowsOfRow(2), 1);
}

TEST(EditorWrap, EditsCutTheChangedLinesAgain) {
  EditorFixture f;
  f.ed.Lines().SetText("a\r\nb\r\nc");
  WrapAt(f.ed, 5);
  EXPECT_EQ(f.ed.DisplayRowCount(), 3);
  f.ed.SetCaretXY({2, 2});
  f.ed.SetSelText(" long text here");
  EXPECT_EQ(f.ed.DisplayRowsOfRow(2), 4);  // "b ", "long ", "text ", "here"
  EXPECT_EQ(f.ed.DisplayRowCount(), 6);
  EXPECT_EQ(f.ed.RowToDisplayRow(3), 6);
  f.ed.SetSelText("\r\nmore words");
  EXPECT_EQ(f.ed.DisplayRowCount(), 8);
  f.ed.Undo();
  f.ed.Undo();
  EXPECT_EQ(f.ed.DisplayRowCount(), 3);
  f.ed.Lines().Clear();
  EXPECT_EQ(f.ed.DisplayRowCount(), 0);
}

TEST(EditorWrap, LineMatchCount) {
  EditorFixture f;
  f.ed.Lines().SetText("Dim x As Byte\r\ndim y as byte ' dim");
  EXPECT_EQ(f.ed.LineMatchCount(1, "dim"), 0) << "no engine";
  TSynEditSearch plain;
  f.ed.SetSearchEngine(&plain);
  plain.SetOptions(ssoMatchCase | ssoWholeWord);  // cleared by LineMatchCount
  struct Case {
    int line;
    const char* pattern;
    int count;
  } cases[] = {{1, "dim", 1}, {2, "dim", 2}, {2, "IM", 2}, {1, "q", 0}, {0, "dim", 0}, {3, "dim", 0}};
  for (const Case& c : cases) EXPECT_EQ(f.ed.LineMatchCount(c.line, c.pattern), c.count) << c.line << " " << c.pattern;
  TSynEditRegexSearch regex;
  f.ed.SetSearchEngine(&regex);
  EXPECT_EQ(f.ed.LineMatchCount(2, "[xy] as"), 1);
  EXPECT_EQ(f.ed.LineMatchCount(1, "(unclosed"), 0) << "a pattern the engine refuses";
  f.ed.SetSearchEngine(nullptr);
}

}  // namespace
}  // namespace test_wrap
}  // namespace qb::ide::editor::testing
