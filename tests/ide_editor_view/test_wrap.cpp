// Word wrap on the screen: wrapped rows painted from the left with the
// number on the first and the wrap glyph on the others, clicks and the
// caret on continued rows, the scroll bars, a resize that cuts the lines
// again, and qbedit --wrap.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScrollBar>
#include <filesystem>
#include <fstream>

#include "ide/editor/view/paint_rows.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"
#include "view_fixture.h"

namespace qb::ide::editor::testing {
namespace test_wrap {
namespace {

void WrapOn(TSynEdit& ed) {
  TSynWordWrap wrap = ed.WordWrap();
  wrap.Enabled = true;
  ed.SetWordWrap(wrap);
}

// A line of n numbered words: "w1 w2 w3 ...".
std::string Words(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += (i > 1 ? " w" : "w") + std::to_string(i);
  return text;
}

TEST(WrapView, ContinuedRowsStartAtTheLeftWithTheWrapGlyph) {
  ViewFixture f(0);
  // Eleven short lines, the long line 12, a last one.
  std::string text;
  for (int i = 1; i <= 11; ++i) text += "x\r\n";
  f.ed->Lines().SetText(text + Words(60) + "\r\nlast");
  WrapOn(*f.ed);
  int parts = f.ed->DisplayRowsOfRow(12);
  ASSERT_GE(parts, 3);
  EXPECT_EQ(f.ed->DisplayRowCount(), 12 + parts);
  EXPECT_EQ(f.ed->RowToDisplayRow(13), 12 + parts);
  ASSERT_GE(f.ed->VisibleRows(), 12 + parts);
  QImage img = f.Render();
  QColor white = Rgb(kWhite), gutter = Rgb(kGutter);
  int gw = f.Gw(), h = f.H(), cw = f.Cw();
  int textLeft = gw + 2;
  // Every display row of line 12 has text in its first cells; no cell right
  // of the wrap width and its hanging blank does.
  for (int display = 12; display < 12 + parts; ++display) {
    SCOPED_TRACE(display);
    int y = f.RowTop(display);
    EXPECT_GT(CountOther(img, QRect(textLeft, y + 2, 4 * cw, h - 4), white), 0);
    int right = textLeft + (f.ed->WrapWidth() + 1) * cw;
    EXPECT_EQ(CountOther(img, QRect(right, y, f.ed->viewport()->width() - right, h), white), 0);
  }
  // Each display row shows its own piece of the line.
  for (int display = 13; display < 12 + parts; ++display) {
    QRect area(textLeft, 0, 8 * cw, h);
    EXPECT_NE(img.copy(area.translated(0, f.RowTop(display))), img.copy(area.translated(0, f.RowTop(display - 1))))
        << display;
  }
  // The number "12" on the first display row of the line, the wrap glyph
  // (right of the number's first digit) on the others.
  int numberRight = gw - f.ed->Gutter.RightOffset - 2;
  QRect left(f.ed->Gutter.LeftOffset, 0, numberRight - 9 - f.ed->Gutter.LeftOffset, h);
  QRect glyph(numberRight - 8, 0, 8, h);
  EXPECT_GT(CountOther(img, left.translated(0, f.RowTop(12)), gutter), 0) << "the 1 of 12";
  for (int display = 13; display < 12 + parts; ++display) {
    SCOPED_TRACE(display);
    EXPECT_EQ(CountOther(img, left.translated(0, f.RowTop(display)), gutter), 0) << "no number";
    EXPECT_GT(CountOther(img, glyph.translated(0, f.RowTop(display)), gutter), 0) << "the glyph";
  }
  // Without the indicator the continued rows' gutter is empty.
  TSynWordWrap wrap = f.ed->WordWrap();
  wrap.IndicatorVisible = false;
  f.ed->SetWordWrap(wrap);
  img = f.Render();
  QRect all(f.ed->Gutter.LeftOffset, f.RowTop(13), numberRight - f.ed->Gutter.LeftOffset, h);
  EXPECT_EQ(CountOther(img, all, gutter), 0);
}

TEST(WrapView, ClicksAndTheCaretOnContinuedRows) {
  ViewFixture f(0);
  f.ed->Lines().SetText(Words(60));
  WrapOn(*f.ed);
  f.ed->setFocus();
  const TSynWordWrapPlugin* wrap = f.ed->WrapPlugin();
  ASSERT_NE(wrap, nullptr);
  int second = wrap->RowStart(1, 1);  // 0-based character starting display row 2
  // A click on the third cell of display row 2.
  Click(*f.ed, f.CellLeft(3, 2));
  EXPECT_EQ(f.ed->GetCaretXY(), (TBufferCoord{second + 3, 1}));
  EXPECT_EQ(f.ed->CaretDisplayPos(), (TDisplayCoord{3, 2}));
  auto onRow = [&](int display) {
    int top = f.ed->CaretRect().top();
    return top >= f.RowTop(display) && top < f.RowTop(display) + f.H();
  };
  EXPECT_TRUE(onRow(2));
  // Right of the end of display row 1: the caret stands at that end.
  int length = f.ed->DisplayRowLength(1);
  Click(*f.ed, f.CellLeft(length + 4, 1));
  EXPECT_TRUE(f.ed->CaretAtWrapEnd());
  EXPECT_EQ(f.ed->GetCaretXY(), (TBufferCoord{second + 1, 1}));
  EXPECT_TRUE(onRow(1));
  int end = std::min(length + 1, f.ed->WrapWidth() + 1);
  EXPECT_EQ(f.ed->CaretRect().left(), f.ed->RowColumnToPixels({end, 1}).x() - 1);
  // A drag over rows 1 to 3 selects from the first to the third display row.
  Drag(*f.ed, f.CellLeft(1, 1), f.CellLeft(2, 3));
  EXPECT_EQ(f.ed->GetBlockBegin(), (TBufferCoord{1, 1}));
  EXPECT_EQ(f.ed->GetBlockEnd(), (TBufferCoord{wrap->RowStart(1, 2) + 2, 1}));
  QImage img = f.Render();
  EXPECT_GT(CountColour(img, QRect(f.Gw() + 2, f.RowTop(2), f.ed->viewport()->width() - f.Gw() - 2, f.H()),
                        f.ed->palette().color(QPalette::Active, QPalette::Highlight)),
            f.Cw() * f.H() * 10)
      << "the middle display row is selected";
}

TEST(WrapView, GutterClicksNameTheRowOfTheDisplayRow) {
  ViewFixture f(0);
  f.ed->Lines().SetText(Words(40) + "\r\nsub\r\n  x\r\nend sub\r\ny");
  f.SetRegions({{2, 4, false}});
  WrapOn(*f.ed);
  int parts = f.ed->DisplayRowsOfRow(1);
  ASSERT_GE(parts, 2);
  std::vector<int> lines;
  f.ed->OnGutterClick = [&](TSynEdit&, Qt::MouseButton, int, int, int line, TSynEditMark*, bool) {
    lines.push_back(line);
  };
  // The fold box of line 2 sits on the display row after line 1's.
  Click(*f.ed, QPoint(f.Gw() - 5, f.RowTop(parts + 1) + f.H() / 2));
  EXPECT_TRUE(f.Region(0)->Collapsed);
  EXPECT_EQ(f.ed->DisplayRowCount(), parts + 2);
  // A gutter click on a continued row of line 1 names line 1.
  Click(*f.ed, QPoint(f.Gw() - 20, f.RowTop(parts) + f.H() / 2));
  EXPECT_EQ(lines, std::vector<int>{1});
  f.ed->DetachFoldRegions();
}

TEST(WrapView, ScrollBarsAndAResizeThatCutsAgain) {
  ViewFixture f(0, QSize(480, 200));
  std::string text;
  for (int i = 1; i <= 40; ++i) text += (i > 1 ? "\r\n" : "") + std::to_string(i) + " " + Words(20);
  f.ed->Lines().SetText(text);
  QScrollBar* vertical = f.ed->verticalScrollBar();
  QScrollBar* horizontal = f.ed->horizontalScrollBar();
  EXPECT_EQ(f.ed->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  f.ed->SetTopLine(10);
  WrapOn(*f.ed);
  QApplication::processEvents();
  // The vertical bar counts display rows; nothing scrolls sideways.
  int rows = f.ed->DisplayRowCount();
  EXPECT_GE(rows, 80);  // each line two display rows or more
  EXPECT_EQ(vertical->maximum() + vertical->pageStep() - 1, rows);
  EXPECT_EQ(f.ed->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  (void)horizontal;
  // Line 10 stays the top line.
  EXPECT_EQ(f.ed->RowToLine(f.ed->DisplayRowToRow(f.ed->TopLine())), 10);
  EXPECT_EQ(f.ed->TopLine(), f.ed->RowToDisplayRow(10));
  // A narrower window: more display rows, line 10 still on top, every row
  // within the new width.
  int width = f.ed->WrapWidth();
  f.ed->resize(300, 200);
  QApplication::processEvents();
  EXPECT_LT(f.ed->WrapWidth(), width);
  EXPECT_EQ(f.ed->WrapWidth(), f.ed->VisibleColumns());
  EXPECT_GT(f.ed->DisplayRowCount(), rows);
  EXPECT_EQ(f.ed->TopLine(), f.ed->RowToDisplayRow(10));
  EXPECT_EQ(vertical->maximum() + vertical->pageStep() - 1, f.ed->DisplayRowCount());
  for (int display = f.ed->TopLine(); display < f.ed->TopLine() + f.ed->VisibleRows(); ++display)
    EXPECT_LE(f.ed->DisplayRowLength(display), f.ed->WrapWidth() + 1) << display;
  // The thumb at the end shows the last display rows.
  vertical->setValue(vertical->maximum());
  EXPECT_EQ(f.ed->TopLine(), f.ed->DisplayRowCount() - f.ed->VisibleRows() + 1);
  // Paging down moves the caret by display rows.
  f.ed->SetCaretXY({1, 1});
  f.ed->SetTopLine(1);
  f.ed->CommandProcessor(ecPageDown, 0, nullptr);
  EXPECT_EQ(f.ed->CaretDisplayRow(), 1 + f.ed->VisibleRows());
}

TEST(WrapView, PaintRowsKnowTheDisplayRows) {
  ViewFixture f(0);
  std::string text;
  for (int i = 1; i <= 30; ++i) text += (i > 1 ? "\r\n" : "") + Words(i % 7 * 3);
  f.ed->Lines().SetText(text);
  f.SetRegions({{3, 6, true}, {10, 20, false}, {12, 14, true}});
  WrapOn(*f.ed);
  TPaintRows rows(*f.ed, 1, f.ed->GetDisplayLineCount());
  for (int row = 0; row <= f.ed->GetDisplayLineCount() + 1; ++row) {
    EXPECT_EQ(rows.DisplayRowOfRow(row), f.ed->RowToDisplayRow(row)) << row;
    if (row >= 1 && row <= f.ed->GetDisplayLineCount()) {
      EXPECT_EQ(rows.PartsOfRow(row), f.ed->DisplayRowsOfRow(row)) << row;
    }
  }
  f.ed->DetachFoldRegions();
}

TEST(WrapView, QbEditWrapsWithTheOption) {
  std::filesystem::path folder = qb::test::ScratchFolder("qbedit_wrap");
  std::string file = (folder / "long.qbas").string();
  {
    std::ofstream out(file, std::ios::binary);
    out << "' " << Words(40) << "\r\n\r\nend.\r\n";
  }
  // The lowest text pixel right of the gutter: "end." on the last line.
  auto lowestText = [&](const std::vector<std::string>& options) {
    std::string png = (folder / "shot.png").string();
    std::filesystem::remove(png);
    std::vector<std::string> args{QBEDIT_FILE};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--grab", png, file});
    qb::test::TToolRun run = qb::test::RunTool(args);
    EXPECT_EQ(run.Code, 0) << run.Output;
    QImage image(QString::fromStdString(png));
    EXPECT_FALSE(image.isNull());
    QColor background = image.pixelColor(image.width() / 2, image.height() / 2);  // below the text
    int lowest = -1;
    for (int y = 0; y < image.height() - 40; ++y)  // above a horizontal scroll bar
      for (int x = 80; x < 300; ++x)
        if (image.pixelColor(x, y) != background) lowest = y;
    return lowest;
  };
  int plain = lowestText({});
  int wrapped = lowestText({"--wrap"});
  ASSERT_GT(plain, 0);
  // The comment takes more than one display row: "end." is a row lower.
  EXPECT_GT(wrapped, plain + 8);
}

}  // namespace
}  // namespace test_wrap
}  // namespace qb::ide::editor::testing
