// The selection on the screen and the hooks other windows build on: special
// line colours, gutter painting, plug-ins after painting, hovering and the
// context menu.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHelpEvent>

#include "view_fixture.h"

namespace qb::ide::editor::testing {
namespace test_seams {
namespace {

constexpr TSynColor kSelBg = 0x804020;
constexpr TSynColor kSelFg = 0xFFFFFF;

TEST(PaintSelection, NormalLineAndColumnBlocksCoverTheirCells) {
  ViewFixture f(10);
  f.ed->SelectedColor.Background = kSelBg;
  f.ed->SelectedColor.Foreground = kSelFg;
  f.ed->setFocus();
  QColor sel = Rgb(kSelBg);
  auto selectedAt = [&](const QImage& img, int column, int row) {
    QPoint p = f.ed->RowColumnToPixels({column, row});
    // The cell's top-left pixel is background, never glyph ink.
    return img.pixelColor(p.x(), p.y()) == sel;
  };
  struct TCase {
    TSynSelectionMode mode;
    std::vector<std::tuple<int, int, bool>> cells;  // column, row, selected
  };
  const TCase cases[] = {
      // (3, 2) .. (2, 4): the end of row 2 up to the window's edge, all of
      // row 3, row 4 before column 2.
      {smNormal,
       {{2, 2, false},
        {3, 2, true},
        {40, 2, true},
        {1, 3, true},
        {30, 3, true},
        {1, 4, true},
        {2, 4, false},
        {3, 5, false}}},
      {smLine, {{1, 2, true}, {40, 2, true}, {1, 4, true}, {40, 4, true}, {1, 5, false}, {1, 1, false}}},
      {smColumn, {{2, 2, true}, {2, 3, true}, {2, 4, true}, {3, 3, false}, {1, 3, false}, {2, 5, false}}},
  };
  for (const TCase& c : cases) {
    f.ed->SetSelectionMode(c.mode);
    f.ed->SetCaretAndBlock({2, 4}, {3, 2}, {2, 4});
    QImage img = f.Render();
    for (auto [column, row, selected] : c.cells)
      EXPECT_EQ(selectedAt(img, column, row), selected)
          << "mode " << static_cast<int>(c.mode) << " column " << column << " row " << row;
  }
  // HideSelection hides it while the editor has no focus.
  f.ed->HideSelection = true;
  f.ed->clearFocus();
  QWidget other;
  other.show();
  other.setFocus();
  QImage img = f.Render();
  EXPECT_EQ(CountColour(img, img.rect(), sel), 0);
}

TEST(Seams, SpecialLineColoursGutterPaintPluginsHoverAndContextMenu) {
  ViewFixture f(10);
  // Row 3 special: its background everywhere in the text area.
  f.ed->OnSpecialLineColors = [](TSynEdit&, int row, TSynColor& fg, TSynColor& bg) {
    if (row != 3) return false;
    fg = 0xFFFFFF;
    bg = 0x0000C0;
    return true;
  };
  std::vector<std::pair<int, int>> gutterRows;
  f.ed->OnGutterPaint = [&](TSynEdit&, TSynCanvas& canvas, int row, int x, int) {
    EXPECT_NE(canvas.Painter, nullptr);
    gutterRows.emplace_back(row, x);
  };
  auto mark = std::make_unique<TSynEditMark>();
  mark->Line = 2;
  mark->Visible = true;
  mark->BookmarkNumber = 1;
  mark->ImageIndex = 1;
  f.ed->MarkList().Add(std::move(mark));
  struct Probe : TSynEditPlugin {
    using TSynEditPlugin::TSynEditPlugin;
    int paints = 0;
    void AfterPaint(TSynCanvas* canvas, const TRect&, int firstRow, int endRow) override {
      ++paints;
      EXPECT_NE(canvas, nullptr);
      EXPECT_LT(firstRow, endRow);
    }
    void LinesInserted(int, int) override {}
    void LinesDeleted(int, int) override {}
  };
  Probe* probe = f.ed->AddPlugin<Probe>();
  QImage img = f.Render();
  QRect row3(f.ed->RowColumnToPixels({1, 3}), QSize(30 * f.Cw(), f.H()));
  EXPECT_GT(CountColour(img, row3, Rgb(0x0000C0)), row3.width() * row3.height() / 2);
  EXPECT_EQ(CountColour(img, row3.translated(0, f.H()), Rgb(0x0000C0)), 0);
  EXPECT_EQ(probe->paints, 1);
  ASSERT_GE(gutterRows.size(), 10u);
  EXPECT_EQ(gutterRows[0], (std::pair<int, int>{1, 0}));
  EXPECT_EQ(gutterRows[1], (std::pair<int, int>{2, f.ed->BookMarkOptions.Xoffset})) << "after the bookmark";
  // The bookmark's glyph is in the gutter of row 2.
  QRect glyph(f.ed->BookMarkOptions.LeftMargin, f.RowTop(2), 11, f.H());
  EXPECT_GT(CountOther(img, glyph, Rgb(kGutter)), 20);

  // Hover: the word under the pointer with its buffer position.
  std::string word;
  TBufferCoord at;
  f.ed->OnHover = [&](TSynEdit&, const std::string& w, TBufferCoord p, QPoint) {
    word = w;
    at = p;
  };
  QPoint pixel = f.CellCentre(3, 4);
  QHelpEvent help(QEvent::ToolTip, pixel, f.ed->viewport()->mapToGlobal(pixel));
  QApplication::sendEvent(f.ed->viewport(), &help);
  EXPECT_EQ(word, "line4");
  EXPECT_EQ(at, (TBufferCoord{3, 4}));
  // The context menu goes to the hook.
  QPoint menuAt;
  f.ed->OnContextMenu = [&](TSynEdit&, QPoint p) {
    menuAt = p;
    return true;
  };
  QContextMenuEvent menu(QContextMenuEvent::Mouse, pixel, f.ed->viewport()->mapToGlobal(pixel));
  QApplication::sendEvent(f.ed->viewport(), &menu);
  EXPECT_EQ(menuAt, pixel);
}

}  // namespace
}  // namespace test_seams
}  // namespace qb::ide::editor::testing
