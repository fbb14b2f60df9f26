// A long run of random edits, folds and unfolds: after every step the
// line/row mapping agrees with a direct computation of the hidden lines and
// every region lies inside the text; undoing every step gives back the
// first text byte for byte, and redoing them the last one.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "editor_fixture.h"

namespace qb::ide::editor::testing {
namespace test_random {
namespace {

class RandomRun {
 public:
  explicit RandomRun(unsigned seed) : rng_(seed) {}

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::string RandomText() {
    static const std::string alphabet = std::string("abcXYZ  \t_;") + '\0' + "\x80\xE9\xFF";
    std::string text;
    int breaks = Pick(0, 6) < 4 ? 0 : Pick(1, 3);
    for (int b = 0; b <= breaks; ++b) {
      if (b > 0) text += "\r\n";
      for (int n = Pick(0, 6); n > 0; --n) text += alphabet[Pick(0, static_cast<int>(alphabet.size()) - 1)];
    }
    return text;
  }

  // A position on a random row, at most one column after its line's end.
  TBufferCoord RandomPosition(const TCustomSynEdit& ed) {
    int rows = std::max(ed.GetDisplayLineCount(), 1);
    int row = Pick(1, rows);
    int length = static_cast<int>(ed.Lines().Get(ed.RowToLine(row) - 1).size());
    return {Pick(1, length + 1), row};
  }

  // New regions as a parse would give them: properly nested, a region
  // closing on the line where the next opens, ascending starts.
  void Reparse(EditorFixture& f) {
    std::vector<int> collapsed = f.ed.DetachFoldRegions();
    int count = f.ed.Lines().Count();
    std::vector<std::pair<int, int>> chosen;
    for (int tries = Pick(0, 12); tries > 0 && count >= 2; --tries) {
      int s = Pick(1, count - 1), e = Pick(s + 1, std::min(count, s + 8));
      bool fits = true;
      for (auto [cs, ce] : chosen) {
        if (cs == s) fits = false;
        int a1 = std::min(cs, s), a2 = a1 == cs ? ce : e;
        int b1 = a1 == cs ? s : cs, b2 = a1 == cs ? e : ce;
        if (!(b2 <= a2 || b1 >= a2)) fits = false;
      }
      if (fits) chosen.emplace_back(s, e);
    }
    std::sort(chosen.begin(), chosen.end());
    TFoldRegions list;
    for (auto [s, e] : chosen) {
      auto r = std::make_unique<TFoldRegion>();
      r->StartLine = s;
      r->EndLine = e;
      list.push_back(r.get());
      regions_.push_back(std::move(r));
    }
    f.ed.AttachFoldRegions(list, collapsed);
  }

  std::mt19937 rng_;
  std::deque<std::unique_ptr<TFoldRegion>> regions_;  // every region stays alive, as the parser's
};

// The mapping checks against hidden lines computed directly.
void CheckConsistent(const TCustomSynEdit& ed, int step) {
  int count = ed.Lines().Count();
  std::vector<bool> hidden(count + 2, false);
  for (const TFoldRegion* r : ed.FoldRegions()) {
    ASSERT_GE(r->StartLine, 1) << "step " << step;
    ASSERT_LE(r->EndLine, count) << "step " << step;
    ASSERT_GT(r->EndLine, r->StartLine) << "step " << step;
    if (r->Collapsed)
      for (int l = r->StartLine + 1; l <= r->EndLine; ++l) hidden[l] = true;
  }
  for (int l = 1; l <= count; ++l) {
    TFoldRegion* object = ed.Lines().Objects(l - 1);
    if (object) {
      ASSERT_EQ(object->StartLine, l) << "step " << step;
    }
  }
  int visible = 0;
  int shownStart = 1;
  for (int l = 1; l <= count; ++l) {
    if (!hidden[l]) {
      ++visible;
      shownStart = l;
    }
    int row = ed.LineToRow(l);
    ASSERT_EQ(row, visible) << "line " << l << " step " << step;
    ASSERT_EQ(ed.RowToLine(row), shownStart) << "line " << l << " step " << step;
  }
  ASSERT_EQ(ed.GetDisplayLineCount(), visible) << "step " << step;
  ASSERT_GE(ed.CaretY(), 1);
  ASSERT_LE(ed.CaretY(), std::max(visible, 1)) << "step " << step;
}

TEST(EditorRandom, EditsFoldsAndUndoStayConsistent) {
  const int kSteps = 3000;
  RandomRun run(getenv("QB_RANDOM_SEED") ? atoi(getenv("QB_RANDOM_SEED")) : 20261215);
  EditorFixture f;
  std::string first;
  for (int i = 0; i < 30; ++i) first += (i ? "\r\n" : "") + run.RandomText();
  f.ed.Lines().SetText(first);
  ASSERT_EQ(f.ed.GetText(), first);
  f.ed.SetMaxUndo(100000);
  run.Reparse(f);
  int stepsWithCollapsed = 0;
  for (int step = 0; step < kSteps; ++step) {
    int action = run.Pick(0, 99);
    if (action < 35) {  // insert at a point
      f.ed.SetCaretXY(run.RandomPosition(f.ed));
      f.ed.SetSelText(run.RandomText());
    } else if (action < 60) {  // delete or replace a selection
      TBufferCoord a = run.RandomPosition(f.ed), b = run.RandomPosition(f.ed);
      b.Line = std::min(a.Line + b.Line % 3, std::max(f.ed.GetDisplayLineCount(), 1));
      b.Char = std::min(b.Char, static_cast<int>(f.ed.Lines().Get(f.ed.RowToLine(b.Line) - 1).size()) + 1);
      f.ed.SetCaretAndBlock(b, a, b);
      f.ed.SetSelText(run.Pick(0, 1) ? "" : run.RandomText());
    } else if (action < 68) {  // line break
      f.ed.SetCaretXY(run.RandomPosition(f.ed));
      f.ed.InsertLineBreakAtCaret(true);
    } else if (action < 86) {  // fold or unfold a region
      const TFoldRegions& regions = f.ed.FoldRegions();
      if (!regions.empty()) {
        TFoldRegion* r = regions[run.Pick(0, static_cast<int>(regions.size()) - 1)];
        r->Collapsed = !r->Collapsed;
        f.ed.SetCaretXY(f.ed.GetCaretXY());  // the caret's row is clamped again
      }
    } else if (action < 90) {  // the next parse
      run.Reparse(f);
    } else {  // undo and redo in between
      f.ed.Undo();
      if (run.Pick(0, 1)) f.ed.Redo();
    }
    CheckConsistent(f.ed, step);
    if (::testing::Test::HasFatalFailure()) return;
    for (const TFoldRegion* r : f.ed.FoldRegions())
      if (r->Collapsed) {
        ++stepsWithCollapsed;
        break;
      }
  }
  // The run exercised folding: collapsed regions were present most of it.
  EXPECT_GT(stepsWithCollapsed, kSteps / 3);
  // What an undone step left on the redo list goes back first, so that the
  // redo of everything below ends at this text.
  while (f.ed.CanRedo()) f.ed.Redo();
  CheckConsistent(f.ed, kSteps);
  const std::string last = f.ed.GetText();
  int undone = 0;
  while (f.ed.CanUndo()) {
    f.ed.Undo();
    ++undone;
    CheckConsistent(f.ed, kSteps + undone);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(undone, 100);
  if (getenv("QB_RANDOM_SEED")) fprintf(stderr, "collapsed %d undone %d\n", stepsWithCollapsed, undone);
  EXPECT_EQ(f.ed.GetText(), first);
  while (f.ed.CanRedo()) f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), last);
  f.ed.DetachFoldRegions();
}

// With word wrap: every shown row takes as many display rows as its line is
// cut into, the display rows follow each other without gaps, and every
// column of every row goes to a display position and back.
void CheckWrapped(const TCustomSynEdit& ed, int width, int step) {
  int rows = ed.GetDisplayLineCount();
  int display = 1;
  for (int row = 1; row <= rows; ++row) {
    int line = ed.RowToLine(row);
    const std::string& text = ed.Lines().Get(line - 1);
    int parts = static_cast<int>(TSynWordWrapPlugin::CutLine(text, width, ed.TabWidth()).size()) + 1;
    ASSERT_EQ(ed.RowToDisplayRow(row), display) << "row " << row << " step " << step;
    ASSERT_EQ(ed.DisplayRowsOfRow(row), parts) << "row " << row << " step " << step;
    for (int part = 0; part < parts; ++part) {
      int got = -1;
      ASSERT_EQ(ed.DisplayRowToRow(display + part, got), row) << "step " << step;
      ASSERT_EQ(got, part) << "step " << step;
    }
    for (int column = 1; column <= static_cast<int>(text.size()) + 1; ++column) {
      TDisplayCoord at = ed.BufferToDisplayPos({column, row});
      ASSERT_GE(at.Row, display) << "step " << step;
      ASSERT_LT(at.Row, display + parts) << "step " << step;
      ASSERT_EQ(ed.DisplayToColumnPos(at), (TBufferCoord{column, row})) << "row " << row << " step " << step;
    }
    display += parts;
  }
  ASSERT_EQ(ed.DisplayRowCount(), display - 1) << "step " << step;
}

TEST(EditorRandom, EditsFoldsAndWrapKeepTheDisplayRowsConsistent) {
  const int kSteps = 1500;
  RandomRun run(getenv("QB_RANDOM_SEED") ? atoi(getenv("QB_RANDOM_SEED")) : 7717);
  EditorFixture f;
  std::string first;
  for (int i = 0; i < 30; ++i) first += (i ? "\r\n" : "") + run.RandomText() + run.RandomText();
  f.ed.Lines().SetText(first);
  f.ed.SetMaxUndo(100000);
  TSynWordWrap wrap;
  wrap.Enabled = true;
  wrap.Style = TSynWordWrapStyle::wwsSpecified;
  wrap.Position = 4;
  f.ed.SetWordWrap(wrap);
  run.Reparse(f);
  for (int step = 0; step < kSteps; ++step) {
    int action = run.Pick(0, 99);
    if (action < 30) {  // insert at a point
      f.ed.SetCaretXY(run.RandomPosition(f.ed));
      f.ed.SetSelText(run.RandomText());
    } else if (action < 50) {  // delete or replace a selection
      TBufferCoord a = run.RandomPosition(f.ed), b = run.RandomPosition(f.ed);
      b.Line = std::min(a.Line + b.Line % 3, std::max(f.ed.GetDisplayLineCount(), 1));
      b.Char = std::min(b.Char, static_cast<int>(f.ed.Lines().Get(f.ed.RowToLine(b.Line) - 1).size()) + 1);
      f.ed.SetCaretAndBlock(b, a, b);
      f.ed.SetSelText(run.Pick(0, 1) ? "" : run.RandomText());
    } else if (action < 58) {  // line break
      f.ed.SetCaretXY(run.RandomPosition(f.ed));
      f.ed.InsertLineBreakAtCaret(true);
    } else if (action < 72) {  // fold or unfold a region
      const TFoldRegions& regions = f.ed.FoldRegions();
      if (!regions.empty()) {
        TFoldRegion* r = regions[run.Pick(0, static_cast<int>(regions.size()) - 1)];
        r->Collapsed = !r->Collapsed;
        f.ed.SetCaretXY(f.ed.GetCaretXY());
      }
    } else if (action < 76) {  // the next parse
      run.Reparse(f);
    } else if (action < 84) {  // another width or tab width
      if (run.Pick(0, 2) == 0) {
        f.ed.SetTabWidth(run.Pick(1, 8));
      } else {
        wrap.Position = run.Pick(1, 9);
        f.ed.SetWordWrap(wrap);
      }
    } else {  // undo and redo in between
      f.ed.Undo();
      if (run.Pick(0, 1)) f.ed.Redo();
    }
    CheckConsistent(f.ed, step);
    CheckWrapped(f.ed, wrap.Position, step);
    if (::testing::Test::HasFatalFailure()) return;
  }
  while (f.ed.CanUndo()) f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), first);
  CheckWrapped(f.ed, wrap.Position, kSteps);
  f.ed.DetachFoldRegions();
}

}  // namespace
}  // namespace test_random
}  // namespace qb::ide::editor::testing
