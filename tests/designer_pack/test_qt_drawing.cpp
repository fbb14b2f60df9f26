// The drawing side on Qt: pixels of blocks painted on a white image, the
// measurer over real fonts, the resource-name check with the dialog fake and
// pnra-tool render. Expected pixels come from the block's numbers: a colour
// value $00BBGGRR, alpha round(255 * (100 - T) / 100) over white, probes at
// least 1.5 pixels inside or outside every edge. No picture is compared with
// a stored one.
#ifdef QB_DESIGNER_QT

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "designer/diagram/diagram.h"
#include "designer/diagram/qt/qt_drawer.h"
#include "designer/diagram/qt/qt_measurer.h"
#include "designer/diagram/qt/render.h"
#include "designer/diagram/qt/resource_names.h"
#include "designer/diagram/tft_utils.h"
#include "tests/designer_pack/pack_test_util.h"
#include "devkit/scratch.h"

namespace qb::diagram {
namespace test_qt_drawing {
namespace {

QImage White(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// A block with no pen, filled with one colour.
TCustomDiagramBlock& AddBlock(TatDiagram& d, double left, double top, double w, double h, TColor color,
                              TBlockShape shape = bsRectangle) {
  auto b = std::make_unique<TCustomDiagramBlock>();
  b->Left = left, b->Top = top, b->Width = w, b->Height = h;
  b->Color = color;
  b->Shape = shape;
  b->Pen.Style = psClear;
  return d.AddControl(std::move(b));
}

void Paint(TatDiagram& d, QImage& image) {
  QPainter painter(&image);
  TQtDrawer drawer(painter);
  TQtTextMeasurer measurer;
  d.Paint(drawer, measurer);
}

struct TRgb {
  int R, G, B;
};

TRgb At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

// Pixels whose centres lie 1.5 inside (or outside) each edge of the
// rectangle (x, y, w, h): near the corners and in the middle of every edge.
std::vector<QPoint> Probes(double x, double y, double w, double h, double inset) {
  std::vector<QPoint> out;
  const double l = x + inset, t = y + inset, r = x + w - inset, b = y + h - inset;
  const double xs[] = {l, x + w / 2, r}, ys[] = {t, y + h / 2, b};
  for (const double px : xs)
    for (const double py : ys)
      if (px == l || px == r || py == t || py == b) out.push_back(QPoint(int(std::floor(px - 0.5)), int(std::floor(py - 0.5))));
  return out;
}

void ExpectColour(const QImage& image, const std::vector<QPoint>& points, TRgb want, int tolerance,
                  const char* what) {
  for (const QPoint& p : points) {
    if (!image.rect().contains(p)) continue;
    const TRgb got = At(image, p.x(), p.y());
    EXPECT_NEAR(got.R, want.R, tolerance) << what << " at " << p.x() << "," << p.y();
    EXPECT_NEAR(got.G, want.G, tolerance) << what << " at " << p.x() << "," << p.y();
    EXPECT_NEAR(got.B, want.B, tolerance) << what << " at " << p.x() << "," << p.y();
  }
}

TEST(PackQtDrawing, RectangleColourInsideWhiteOutside) {
  TatDiagram d;
  AddBlock(d, 10, 10, 50, 25, 0xD17802);
  QImage image = White(80, 50);
  Paint(d, image);
  // $D17802: red $02, green $78, blue $D1.
  ExpectColour(image, Probes(10, 10, 50, 25, 1.5), {2, 120, 209}, 0, "inside");
  ExpectColour(image, Probes(10, 10, 50, 25, -1.5), {255, 255, 255}, 0, "outside");
}

// Whole coordinates are pixel centres: a black 1-pixel pen on a block's
// edge covers exactly the one row or column of pixels the edge runs
// through, at the origin too, and the fill the pixels between. A straight
// line drawn with the pen is one column or row of black pixels.
TEST(PackQtDrawing, OnePixelPenCoversWholePixels) {
  for (const auto& [left, top] : {std::pair{0, 0}, std::pair{7, 4}}) {
    TatDiagram d;
    TCustomDiagramBlock& b = AddBlock(d, left, top, 20, 10, 0x0000FF);  // red
    b.Pen.Style = psSolid;
    b.Pen.Color = clBlack;
    b.Pen.Width = 1;
    QImage image = White(40, 30);
    Paint(d, image);
    const int right = left + 20, bottom = top + 10;
    for (int y = top; y <= bottom; ++y) {
      EXPECT_EQ(image.pixel(left, y), qRgb(0, 0, 0)) << "left edge " << left << "," << y;
      EXPECT_EQ(image.pixel(right, y), qRgb(0, 0, 0)) << "right edge " << right << "," << y;
      EXPECT_EQ(image.pixel(right + 1, y), qRgb(255, 255, 255)) << "beyond the right edge at " << y;
      if (left > 0) {
        EXPECT_EQ(image.pixel(left - 1, y), qRgb(255, 255, 255)) << "before the left edge at " << y;
      }
    }
    for (int x = left; x <= right; ++x) {
      EXPECT_EQ(image.pixel(x, top), qRgb(0, 0, 0)) << "top edge " << x;
      EXPECT_EQ(image.pixel(x, bottom), qRgb(0, 0, 0)) << "bottom edge " << x;
      EXPECT_EQ(image.pixel(x, bottom + 1), qRgb(255, 255, 255)) << "below the bottom edge at " << x;
    }
    for (int y = top + 1; y < bottom; ++y)
      for (int x = left + 1; x < right; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 0, 0)) << "inside " << x << "," << y;
  }

  QImage image = White(20, 20);
  {
    QPainter painter(&image);
    TQtDrawer drawer(painter);
    TDrawerPen pen;
    drawer.SetPen(pen);  // black, 1 pixel
    drawer.Line(5, 2, 5, 12);
    drawer.Line(8, 15, 18, 15);
  }
  for (int y = 3; y < 12; ++y) {
    EXPECT_EQ(image.pixel(5, y), qRgb(0, 0, 0)) << y;
    EXPECT_EQ(image.pixel(4, y), qRgb(255, 255, 255)) << y;
    EXPECT_EQ(image.pixel(6, y), qRgb(255, 255, 255)) << y;
  }
  for (int x = 9; x < 18; ++x) {
    EXPECT_EQ(image.pixel(x, 15), qRgb(0, 0, 0)) << x;
    EXPECT_EQ(image.pixel(x, 14), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(image.pixel(x, 16), qRgb(255, 255, 255)) << x;
  }
}

TEST(PackQtDrawing, GeometryThatIsNotFinitePaintsNothing) {
  TatDiagram d;
  AddBlock(d, 10, 10, std::nan(""), 25, 0xD17802);
  AddBlock(d, 10, 10, 20, INFINITY, 0xD17802, bsEllipse);
  QImage image = White(40, 40);
  Paint(d, image);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(PackQtDrawing, TransparencyBlendsOverWhite) {
  TatDiagram d;
  TCustomDiagramBlock& b = AddBlock(d, 10, 10, 50, 25, 0xD17802);
  b.Transparency = 50;
  QImage image = White(80, 50);
  Paint(d, image);
  ExpectColour(image, Probes(10, 10, 50, 25, 1.5), {(2 + 255) / 2, (120 + 255) / 2, (209 + 255) / 2}, 2, "half");
  ExpectColour(image, Probes(10, 10, 50, 25, -1.5), {255, 255, 255}, 0, "outside");
}

TEST(PackQtDrawing, TopBottomGradientIsLighterAtTheTop) {
  TatDiagram d;
  TCustomDiagramBlock& b = AddBlock(d, 10, 10, 50, 25, clBlack);
  b.Gradient.Visible = true;
  b.Gradient.Direction = grTopBottom;
  b.Gradient.StartColor = clWhite;
  b.Gradient.EndColor = clSilver;
  QImage image = White(80, 50);
  Paint(d, image);
  const TRgb top = At(image, 35, 11), bottom = At(image, 35, 33);
  EXPECT_GT(top.R + top.G + top.B, bottom.R + bottom.G + bottom.B);
  EXPECT_NEAR(bottom.R, 0xC0, 8);  // near silver, never the block's black
  EXPECT_GE(top.R, 0xF0);
}

TEST(PackQtDrawing, EllipseCoversItsCircle) {
  TatDiagram d;
  AddBlock(d, 0, 0, 51, 51, 0x0000FF, bsEllipse);  // red
  QImage image = White(60, 60);
  Paint(d, image);
  EXPECT_EQ(At(image, 25, 25).G, 0);
  EXPECT_EQ(At(image, 1, 1).G, 255);
  // Pixels at least half covered (nearer red than white) against the area
  // pi * 25.5^2.
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (At(image, x, y).G < 128) ++coloured;
  const double area = M_PI * 25.5 * 25.5;
  EXPECT_NEAR(coloured, area, area * 0.02);
}

TEST(PackQtDrawing, RotatedBlockCoversItsTurnedRectangle) {
  TatDiagram d;
  TCustomDiagramBlock& b = AddBlock(d, 0, 0, 40, 10, 0x0000FF);
  b.Angle = 90;
  b.RotationCenterLeft = 50;
  b.RotationCenterTop = 50;
  QImage image = White(50, 50);
  Paint(d, image);
  EXPECT_EQ(At(image, 20, 20).G, 0);    // inside x 15..25, y -15..25
  EXPECT_EQ(At(image, 35, 5).G, 255);   // where the unturned block was
}

TEST(PackQtDrawing, ScaleAndRulersMoveTheBlock) {
  TatDiagram d;
  AddBlock(d, 5, 5, 10, 10, 0x0000FF);
  d.SetDrawingScale(2);
  d.SetLeftRuler({true, 20});
  d.SetTopRuler({true, 10});
  QImage image = White(60, 60);
  Paint(d, image);
  // Device rectangle (30, 20) to (50, 40).
  ExpectColour(image, Probes(30, 20, 20, 20, 1.5), {255, 0, 0}, 0, "inside");
  ExpectColour(image, Probes(30, 20, 20, 20, -1.5), {255, 255, 255}, 0, "outside");
}

TEST(PackQtDrawing, TextPathsPaintTheCaption) {
  // Black text in the block: some pixels of the rectangle turn dark on both
  // paths, none outside it (plain path: the text starts at the scaled
  // top-left corner).
  for (const bool smooth : {true, false}) {
    TatDiagram d;
    TCustomDiagramBlock& b = AddBlock(d, 10, 10, 60, 30, clWhite);
    TTextCell& cell = b.AddTextCell();
    cell.Text = "MM";
    cell.Font.Size = 14;
    cell.Alignment = taLeftJustify;
    cell.VertAlign = vaTop;
    d.SetGDIPlus(smooth);
    QImage image = White(90, 60);
    Paint(d, image);
    int dark = 0, darkOutside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (At(image, x, y).R < 100) (QRect(10, 10, 60, 30).contains(x, y) ? dark : darkOutside)++;
    EXPECT_GT(dark, 20) << smooth;
    EXPECT_EQ(darkOutside, 0) << smooth;
  }
}

TEST(PackQtMeasurer, RealFontsMeasureAndScale) {
  TQtTextMeasurer m;
  TDiagramFont font;  // "DejaVu Sans", 8 points
  EXPECT_TRUE(m.IsTrueTypeFont(font));
  const double w1 = m.TextWidth(font, "M"), w3 = m.TextWidth(font, "MMM");
  EXPECT_GT(w1, 3);
  EXPECT_NEAR(w3, 3 * w1, 0.5);
  const TTextBounds one = m.MeasureText(font, "Text"), two = m.MeasureText(font, "Text\r\nText");
  EXPECT_EQ(one.Left, 0);
  EXPECT_GE(one.Right, m.TextWidth(font, "Text"));
  EXPECT_LE(one.Right, m.TextWidth(font, "Text") + 2);
  EXPECT_GT(two.Bottom, 1.8 * one.Bottom);
  TDiagramFont big = font;
  big.Size = 16;
  EXPECT_GT(m.TextHeight(big), 1.8 * m.TextHeight(font));
  // Windows names reach the substitutes: Arial measures as Liberation Sans.
  TDiagramFont arial = font, liberation = font;
  arial.Name = "Arial";
  liberation.Name = "Liberation Sans";
  EXPECT_EQ(m.TextWidth(arial, "Caption"), m.TextWidth(liberation, "Caption"));

  TCustomDiagramBlock block;
  EXPECT_EQ(GetCaptionWidth(block, m), 0);
  TTextCell& cell = block.AddTextCell();
  cell.Text = "A wider caption";
  EXPECT_GT(GetCaptionWidth(block, m), m.TextWidth(cell.Font, "A wider"));
  EXPECT_GT(GetCaptionHeight(block, m), 5);
}

TEST(PackQtUtils, CheckResourceNameWarnsThroughTheDialogService) {
  qb::ide::TScriptedDialogs dialogs;
  dialogs.Answer(qb::ide::idYes);
  EXPECT_FALSE(qb::designer::CheckResourceName("my pic.bmp", "picture", dialogs));
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Kind, "AskWarning");
  EXPECT_EQ(dialogs.Shown()[0].Instruction, "Wrong Image name");
  EXPECT_EQ(dialogs.Shown()[0].Content, "Image names can not contain spaces or punctuation marks.");
  EXPECT_EQ(dialogs.Shown()[0].ExpandedText, "Image names can not start with spaces, numbers or punctuation marks");
  EXPECT_TRUE(qb::designer::CheckResourceName("_Ok9.JPEG", "picture", dialogs));
  EXPECT_FALSE(qb::designer::CheckResourceName("my font", "font", dialogs));
  EXPECT_EQ(dialogs.Shown().size(), 1u);
}

TEST(PackQtRender, PnraToolRendersTheFixture) {
  const auto out = qb::test::ProgramScratch() / "render.png";
  std::filesystem::remove(out);
  const std::string cmd = std::string(QB_PNRA_TOOL) + " render " + QB_TEST_DATA_DIR +
                          "/designer_pack/fixtures/render.txt --out " + out.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  QImage image(QString::fromStdString(out.string()));
  ASSERT_FALSE(image.isNull());
  // Rect1: 50 x 25 at (10, 10), $D17802; Ellipse1: 51 x 51 at (80, 10),
  // red; Text1: black text centred in (10, 70, 121, 30).
  ExpectColour(image, Probes(10, 10, 50, 25, 1.5), {2, 120, 209}, 0, "rectangle");
  ExpectColour(image, Probes(10, 10, 50, 25, -1.5), {255, 255, 255}, 0, "around the rectangle");
  EXPECT_EQ(At(image, 80 + 25, 10 + 25).G, 0);
  EXPECT_EQ(At(image, 81, 11).G, 255);
  int dark = 0;
  for (int y = 70; y < 100; ++y)
    for (int x = 10; x < 131; ++x)
      if (At(image, x, y).R < 100) ++dark;
  EXPECT_GT(dark, 30);
  EXPECT_GE(image.width(), 131);
  EXPECT_GE(image.height(), 100);

  // A text that is not an object text fails with the reader's message.
  const auto bad = qb::test::ProgramScratch() / "bad.txt";
  { std::ofstream(bad) << "object X: TNoSuchClass\nend\n"; }
  const std::string badCmd = std::string(QB_PNRA_TOOL) + " render " + bad.string() + " --out " +
                             (qb::test::ProgramScratch() / "bad.png").string() + " 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(badCmd.c_str())), 1);
}

}  // namespace
}  // namespace test_qt_drawing
}  // namespace qb::diagram

#endif  // QB_DESIGNER_QT
