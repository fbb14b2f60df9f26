// The painting plug-ins: the underliner (Ctrl held over an identifier) and
// the pair highlighter (brackets and block keywords at the caret), checked
// on the pixels of a rendering and on the records their managers keep.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "compiler/frontend/scanner.h"
#include "ide/editor/view/plugins/pair_highlighter.h"
#include "ide/editor/view/plugins/underliner.h"
#include "view_fixture.h"

namespace qb::ide::editor::testing {
namespace test_plugins {
namespace {

constexpr TSynColor kYellow = 0x00FFFF;
constexpr TSynColor kGreen = 0x008000;

void Hover(TSynEdit& ed, QPoint at, Qt::KeyboardModifiers modifiers) {
  SendMouse(ed, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, modifiers);
}

// Ctrl pressed or released as a keyboard reports it: the event carries the
// state before the key, which the event turns into the state after it.
void CtrlKey(TSynEdit& ed, bool press) {
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
                  press ? Qt::NoModifier : Qt::ControlModifier);
  QApplication::sendEvent(&ed, &event);
}

// A BASIC text in the editor with plain colours: identifiers black,
// comments green on white.
struct BasicFixture : ViewFixture {
  TSynVBSyn basic;
  explicit BasicFixture(const std::string& text) : ViewFixture(0) {
    for (int i = 0; i < basic.AttrCount(); ++i) {
      basic.Attribute(i)->SetForeground(kBlack);
      basic.Attribute(i)->SetBackground(syncolor::clNone);
      basic.Attribute(i)->SetStyle(0);
    }
    basic.DefaultAttributes(platform::SYN_ATTR_COMMENT)->SetForeground(kGreen);
    basic.DefaultAttributes(platform::SYN_ATTR_COMMENT)->SetBackground(kWhite);
    ed->SetHighlighter(&basic);
    ed->Lines().SetText(text);
  }
  ~BasicFixture() {
    ed->DetachFoldRegions();
    ed->SetHighlighter(nullptr);
  }
  // The cells of columns [first, first + count) of a row.
  QRect Cells(int first, int count, int row) const {
    QPoint p = ed->RowColumnToPixels({first, row});
    return QRect(p.x(), p.y(), count * Cw(), H());
  }
};

TEST(Underliner, CtrlHeldOverAnIdentifierUnderlinesIt) {
  const std::string text = "dim counter as byte\r\ncounter = counter + 1\r\ny = total\r\nab = c";
  BasicFixture f(text);
  TUnderliner underliner;
  underliner.UnderlineColor = kYellow;
  underliner.SetEditor(f.ed.get());
  underliner.SetEditor(f.ed.get());
  EXPECT_EQ(underliner.AddEditor(f.ed.get()), 0);
  EXPECT_EQ(underliner.AddEditor(nullptr), -1);
  ASSERT_EQ(f.ed->PluginCount(), 1);
  EXPECT_EQ(underliner.Plugin(0)->UnderlineColor(), kYellow);
  const QColor yellow = Rgb(kYellow);
  const QRect all(0, 0, f.ed->viewport()->width(), f.ed->viewport()->height());

  // Without Ctrl nothing is yellow and nothing is recorded.
  Hover(*f.ed, f.CellCentre(3, 2), Qt::NoModifier);
  EXPECT_EQ(CountColour(f.Render(), all, yellow), 0);
  EXPECT_EQ(underliner.UnderlinedWord, "");

  // With Ctrl over "counter" (pointer on its third letter) of row 2: the
  // word's cells hold yellow text, the line under it runs across the word.
  Hover(*f.ed, f.CellCentre(3, 2), Qt::ControlModifier);
  QImage image = f.Render();
  EXPECT_EQ(underliner.UnderlinedWord, "counter");
  EXPECT_EQ(underliner.UnderlinedRow, 2);
  QRect word = f.Cells(1, 7, 2);
  EXPECT_GT(CountColour(image, word.adjusted(0, 0, 0, -4), yellow), 7);
  const int lineY = f.RowTop(2) + f.H() - 3;
  EXPECT_EQ(CountColour(image, QRect(word.left(), lineY, 7 * f.Cw(), 1), yellow), 7 * f.Cw());
  // Nothing yellow outside the word's cells (the line's last pixel is one
  // past them).
  EXPECT_EQ(CountColour(image, all, yellow), CountColour(image, word.adjusted(0, 0, 1, 0), yellow));

  // Just right of the end of a line that ends with an identifier.
  Hover(*f.ed, f.CellCentre(10, 3), Qt::ControlModifier);
  f.Render();
  EXPECT_EQ(underliner.UnderlinedWord, "total");
  EXPECT_EQ(underliner.UnderlinedRow, 3);

  // A keyword, a one-character word ending its line, a number: nothing.
  for (auto [column, row] : {std::pair{2, 1}, std::pair{6, 4}, std::pair{21, 2}}) {
    SCOPED_TRACE(column);
    Hover(*f.ed, f.CellCentre(column, row), Qt::ControlModifier);
    EXPECT_EQ(CountColour(f.Render(), all, yellow), 0);
    EXPECT_EQ(underliner.UnderlinedWord, "");
    EXPECT_EQ(underliner.UnderlinedRow, 0);
  }

  // Ctrl released: nothing drawn, the record kept until the next paint with
  // Ctrl held.
  Hover(*f.ed, f.CellCentre(3, 2), Qt::ControlModifier);
  f.Render();
  CtrlKey(*f.ed, false);
  EXPECT_EQ(CountColour(f.Render(), all, yellow), 0);
  EXPECT_EQ(underliner.UnderlinedWord, "counter");
  CtrlKey(*f.ed, true);
  EXPECT_GT(CountColour(f.Render(), all, yellow), 0);
}

// Fold regions as the background parse gives them, with their definitions.
struct PairFixture : BasicFixture {
  std::vector<std::unique_ptr<TFoldRangeDefinition>> definitions;
  TPairHighlighter pairs;
  explicit PairFixture(const std::string& text) : BasicFixture(text) { pairs.SetEditor(ed.get()); }
  void Regions(const std::vector<std::tuple<int, int, int, const char*, bool>>& regions) {
    ed->DetachFoldRegions();
    owned.clear();
    TFoldRegions list;
    for (auto [start, end, endColumn, open, collapsed] : regions) {
      auto d = std::make_unique<TFoldRangeDefinition>();
      d->SetOpenText(open);
      auto r = std::make_unique<TFoldRegion>();
      r->Definition = d.get();
      r->StartLine = start;
      r->EndLine = end;
      r->StartColumn = 1;
      r->EndColumn = endColumn;
      r->Collapsed = collapsed;
      list.push_back(r.get());
      owned.push_back(std::move(r));
      definitions.push_back(std::move(d));
    }
    ed->AttachFoldRegions(list, {});
  }
  // Green (the comment colour) filled cells in a row's columns.
  bool Filled(const QImage& image, int first, int count, int row) const {
    return CountColour(image, Cells(first, count, row), Rgb(kGreen)) > count * Cw() * H() / 2;
  }
  int GreenPixels(const QImage& image) const {
    return CountColour(image, QRect(Gw(), 0, ed->viewport()->width() - Gw(), ed->viewport()->height()),
                       Rgb(kGreen));
  }
};

const char* const kPairText =
    "for i = 1 to 10\r\n"      // 1
    "  x = (a + b) * c\r\n"    // 2
    "next\r\n"                 // 3
    "if x then\r\n"            // 4
    "end if\r\n"               // 5
    "  FOR j = 1 TO 2\r\n"     // 6
    "  NEXT\r\n"               // 7
    "y = (c";                  // 8

TEST(PairHighlighter, KeywordsAndBracketsAtTheCaret) {
  PairFixture f(kPairText);
  f.Regions({{1, 3, 1, "for", false}, {6, 7, 3, "for", false}});
  TPairHighlighter& pairs = f.pairs;
  EXPECT_EQ(pairs.RowA, -1);
  struct Case {
    const char* name;
    TBufferCoord caret;
    int rowA, columnA, rowB, columnB;
    const char *textA, *textB;
    std::vector<std::tuple<int, int, int>> filled;  // first column, count, row
  };
  const Case cases[] = {
      {"on next: the for of the first line is A", {2, 3}, 1, 1, 3, 1, "for", "next", {{1, 3, 1}, {1, 4, 3}}},
      {"on for", {1, 1}, 1, 1, 3, 1, "for", "next", {{1, 3, 1}, {1, 4, 3}}},
      {"on FOR: NEXT shows as next", {4, 6}, 6, 3, 7, 3, "FOR", "next", {{3, 3, 6}, {3, 4, 7}}},
      {"on if: no pair", {1, 4}, 0, 0, 0, 0, "", "", {}},
      {"on an opening bracket", {7, 2}, 2, 7, 2, 13, "(", ")", {{7, 1, 2}, {13, 1, 2}}},
      {"on end: no pair", {2, 5}, 0, 0, 0, 0, "", "", {}},
      {"on the closing bracket", {13, 2}, 2, 13, 2, 7, ")", "(", {{7, 1, 2}, {13, 1, 2}}},
      {"right after the closing bracket", {14, 2}, 0, 0, 0, 0, "", "", {}},
      {"a bracket without partner", {5, 8}, 8, 5, 0, 0, "(", "(", {{5, 1, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.ed->SetCaretXY(c.caret);
    QImage image = f.Render();
    EXPECT_EQ((std::tuple{pairs.RowA, pairs.ColumnA, pairs.RowB, pairs.ColumnB}),
              (std::tuple{c.rowA, c.columnA, c.rowB, c.columnB}));
    if (c.rowA != 0) {
      EXPECT_EQ(pairs.TextA, c.textA);
      if (c.rowB != 0) {
        EXPECT_EQ(pairs.TextB, c.textB);
      }
    }
    int cells = 0;
    for (auto [first, count, row] : c.filled) {
      EXPECT_TRUE(f.Filled(image, first, count, row)) << first << "," << row;
      cells += count;
    }
    // Nothing else is filled.
    EXPECT_LE(f.GreenPixels(image), cells * f.Cw() * f.H()) << "only the pair";
  }
  // "NEXT" redrawn as "next": the same pixels as "next" of row 3 when the
  // caret is on the first "for"; the plain "NEXT" differs.
  f.ed->SetCaretXY({1, 1});
  QImage lower = f.Render().copy(f.Cells(1, 4, 3));
  f.ed->SetCaretXY({4, 6});
  QImage shown = f.Render().copy(f.Cells(3, 4, 7));
  EXPECT_TRUE(shown == lower);
  f.ed->SetCaretXY({1, 4});
  QImage capitals = f.Render();
  EXPECT_EQ(f.GreenPixels(capitals), 0);
  EXPECT_FALSE(capitals.copy(f.Cells(3, 4, 7)) == lower);
}

TEST(PairHighlighter, SwitchesAndCollapsedBlocksKeepTheRecord) {
  PairFixture f(kPairText);
  f.Regions({{1, 3, 1, "for", false}, {6, 7, 3, "for", false}});
  TPairHighlighter& pairs = f.pairs;
  f.ed->SetCaretXY({1, 3});
  f.Render();
  ASSERT_EQ(pairs.RowA, 1);
  // Keyword pairs off: the caret on the other for draws nothing, the record
  // stays.
  pairs.SetKeywordPairs(false);
  EXPECT_FALSE(pairs.Plugin(0)->KeywordPairs());
  f.ed->SetCaretXY({4, 6});
  QImage image = f.Render();
  EXPECT_EQ(f.GreenPixels(image), 0);
  EXPECT_EQ(std::tuple(pairs.RowA, pairs.RowB), std::tuple(1, 3));
  // Bracket pairs off: brackets neither.
  pairs.SetKeywordPairs(true);
  pairs.SetBracketPairs(false);
  f.ed->SetCaretXY({7, 2});
  EXPECT_EQ(f.GreenPixels(f.Render()), 0);
  pairs.SetBracketPairs(true);
  // The block's first line collapsed: no pair on it, the record stays.
  f.ed->SetCaretXY({1, 3});
  f.Render();
  f.Regions({{1, 3, 1, "for", true}, {6, 7, 3, "for", false}});
  f.ed->SetCaretXY({1, 1});
  EXPECT_EQ(f.GreenPixels(f.Render()), 0);
  EXPECT_EQ(std::tuple(pairs.RowA, pairs.RowB), std::tuple(1, 3));
  // A second editor gets its own plug-in with the manager's switches.
  TSynEdit other;
  pairs.SetKeywordPairs(false);
  EXPECT_EQ(pairs.AddEditor(&other), 1);
  EXPECT_FALSE(pairs.Plugin(1)->KeywordPairs());
  EXPECT_TRUE(pairs.Plugin(1)->BracketPairs());
  EXPECT_EQ(pairs.AddEditor(f.ed.get()), 0);
}

}  // namespace
}  // namespace test_plugins
}  // namespace qb::ide::editor::testing
