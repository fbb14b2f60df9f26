// The painted pixel grid and glyph viewer on the offscreen platform: sizes,
// the pictures they paint, and clicks on cells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "fontlib/qt/pixel_grid_widget.h"

using namespace glyphforge;

namespace {

// One application for all tests, gone before the process's exit handlers
// run (Qt's own statics go then).
class QtEnvironment : public ::testing::Environment {
 public:
  // Qt reads QT_QPA_PLATFORM while the application object is constructed, so the variable has to
  // be set before that; the tests then need no display.
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app.reset(); }

 private:
  // QApplication keeps referring to argc and argv for as long as it lives, so they are members and
  // not locals of SetUp. They stand before app, which is therefore destroyed first.
  int argc = 1;
  char name[16] = "test_fontlib_ui";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
};
// The initializer registers the environment before main runs. GoogleTest owns the object from then
// on and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class Widgets : public ::testing::Test {
 protected:

  // Saves a grab beside the test build for a look at it.
  static QImage Grab(QWidget& w, const char* file) {
    // RGB32 pixels read back with alpha 0xFF, as qRgb builds them, so the tests can compare the
    // colours with ==.
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.save(QString(QB_BINARY_DIR) + "/tests/" + file);
    return image;
  }
};

const QRgb Black = qRgb(0, 0, 0), White = qRgb(255, 255, 255);

// The first row sets the width, so there must be at least one row and none longer than the first.
std::unique_ptr<TCharClass> Glyph(const std::vector<std::string>& rows) {
  auto g = std::make_unique<TCharClass>(0, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      g->SetCellValue(static_cast<int32_t>(x), static_cast<int32_t>(y), rows[y][x] == '#' ? clBlack : clWhite);
  return g;
}

TEST_F(Widgets, ViewerShowsTheGlyphsDots) {
  const std::vector<std::string> rows = {"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#", "#...#"};
  TPixelGrid grid;
  TSingleCharViewer viewer;
  grid.SetCharViewer(&viewer);
  // Only the grid's model is loaded; the dots reach the viewer through the link made by
  // SetCharViewer.
  grid.Model().LoadFromChar(*Glyph(rows));
  viewer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  // Five dots at a pitch of 3 less the last gap make 14, and the frame adds 2: 16. In height, 7 *
  // 3 - 1 + 2 = 22.
  EXPECT_EQ(viewer.width(), 16);
  EXPECT_EQ(viewer.height(), 22);
  const QImage image = Grab(viewer, "fontlib_ui_viewer.png");
  ASSERT_EQ(image.size(), QSize(16, 22));
  // Dot of column c, row r: a 2 × 2 square at 1 + 3c, 1 + 3r; everything
  // else inside the frame is background; the frame is one black pixel.
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 16; ++x) {
      QRgb expect = White;
      if (x == 0 || y == 0 || x == 15 || y == 21) {
        expect = Black;
      } else {
        const int c = (x - 1) / 3, r = (y - 1) / 3;
        // The third pixel of each pitch is the gap: x = 3 gives (3 - 1) % 3 = 2, so it stays
        // white. The bounds on c and r also guard the index into rows.
        const bool inDot = (x - 1) % 3 < 2 && (y - 1) % 3 < 2 && c < 5 && r < 7;
        if (inDot && rows[r][c] == '#') expect = Black;
      }
      EXPECT_EQ(image.pixel(x, y), expect) << "x " << x << " y " << y;
    }
}

TEST_F(Widgets, GridPaintsCellsLinesAndBorder) {
  TPixelGrid grid;
  grid.Model().SetCellCounts(5, 7);
  grid.Model().SetCellWidth(12);
  grid.Model().BufferFromBuffer(Glyph({"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#", "#...#"})->Cells(), 5, 7);
  // The glyph leaves this cell clear, so the red found at (6, 6) can only come from this call.
  grid.Model().SetCellValue(0, 0, 0x0000FF);  // red in the platform's encoding
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  EXPECT_EQ(grid.size(), QSize(60, 84));
  const QImage image = Grab(grid, "fontlib_ui_grid.png");
  EXPECT_EQ(image.pixel(6, 6), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(2 * 12 + 6, 6), Black);
  EXPECT_EQ(image.pixel(1 * 12 + 6, 6), White);
  // Pixel 12 is the first of column 1, and y = 30 lies halfway down row 2 (24 to 35), clear of the
  // horizontal lines.
  EXPECT_EQ(image.pixel(12, 30), qRgb(128, 128, 128));  // inner line at x = 12
  EXPECT_EQ(image.pixel(30, 24), qRgb(128, 128, 128));  // inner line at y = 24
  EXPECT_EQ(image.pixel(0, 40), Black);                 // border
  EXPECT_EQ(image.pixel(59, 40), Black);
}

TEST_F(Widgets, ClickReportsTheCell) {
  TPixelGrid grid;  // 8 × 8 cells of 20 pixels
  std::vector<std::string> events;
  grid.OnCellMouseDown = [&](TPixelGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int c, int r) {
    events.push_back("down " + std::to_string(c) + "," + std::to_string(r));
  };
  grid.OnCellMouseUp = [&](TPixelGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int c, int r) {
    events.push_back("up " + std::to_string(c) + "," + std::to_string(r));
  };
  grid.OnCellClick = [&](TPixelGrid* sender, int c, int r) {
    EXPECT_EQ(sender, &grid);
    events.push_back("click " + std::to_string(c) + "," + std::to_string(r));
  };
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  // The point is (65, 119): 65 / 20 = 3 and 119 / 20 = 5, on the last pixel of row 5, so an error
  // of one pixel at the edge would show.
  QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(3 * 20 + 5, 5 * 20 + 19));
  EXPECT_EQ(events, (std::vector<std::string>{"down 3,5", "up 3,5", "click 3,5"}));
  events.clear();
  // Press and release fall in neighbouring cells: each reports its own cell, and no click follows.
  QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(30, 10));
  EXPECT_EQ(events, (std::vector<std::string>{"down 0,0", "up 1,0"}));
}

TEST_F(Widgets, RenderedGlyphInGridAndViewer) {
  TGLCDFont font("DejaVu Sans", 7, 0);
  font.BuildChars("DejaVu Sans", 12, fsBold, 'g', 'g');
  const TCharClass& g = *font.Glyph('g');
  // The window is declared before its children, so they are destroyed first and detach themselves;
  // otherwise it would try to delete objects on the stack.
  QWidget window;
  TPixelGrid grid(&window);
  TSingleCharViewer viewer(&window);
  grid.Model().SetCellWidth(14);
  viewer.Model().SetDotSize(4);
  viewer.Model().SetPadding(2);
  viewer.Model().SetBorderWidth(2);
  grid.SetCharViewer(&viewer);
  grid.Model().LoadFromChar(g);
  // The grid takes its size from the loaded glyph, so the layout has to come after LoadFromChar.
  viewer.move(grid.width() + 10, 0);
  window.resize(grid.width() + viewer.width() + 10, std::max(grid.height(), viewer.height()));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Each dot takes 4 pixels and a gap of 1; padding and border add 2 + 2 on both sides, and the
  // last dot has no gap after it.
  EXPECT_EQ(viewer.width(), g.Width() * 5 + 4 + 4 - 1);
  const QImage shot = Grab(window, "fontlib_ui_glyph.png");
  const QImage dots = Grab(viewer, "fontlib_ui_glyph_viewer.png");
  int ink = 0;
  for (int c = 0; c < g.Width(); ++c)
    for (int r = 0; r < g.Height(); ++r) {
      const bool set = g.GetCellValue(c, r) != clWhite;
      ink += set;
      // The first dot starts at 4, border plus padding, and the extra 1 probes inside it: column 1
      // is read at x = 10.
      EXPECT_EQ(dots.pixel(4 + c * 5 + 1, 4 + r * 5 + 1), set ? Black : White) << c << "," << r;
      EXPECT_EQ(shot.pixel(c * 14 + 7, r * 14 + 7), set ? Black : White) << c << "," << r;
    }
  // An empty glyph would pass every comparison above, so some ink is required.
  EXPECT_GT(ink, 20);
}

}  // namespace
