// Buttons painted on a white image with the Qt drawer, and pnra-tool with
// widgets. Expected pixels come from the buttons' colours ($00BBGGRR); probes
// lie at least 1.5 pixels from every edge and outside the caption's box. No
// picture is compared with a stored one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "designer/widgets/dgr_button.h"
#include "designer/widgets/legacy/dgr_button_old.h"
#include "tests/designer_widgets/widget_test_util.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

#ifdef QB_DESIGNER_QT
#include <QImage>
#include <QPainter>

#include "designer/diagram/qt/qt_drawer.h"
#include "designer/diagram/qt/qt_measurer.h"
#include "designer/diagram/qt/render.h"
#endif

namespace qb::widgets {
namespace test_button_pixels {
namespace {

using test::TBoardGuard;

#ifdef QB_DESIGNER_QT

struct TRgb {
  int R, G, B;
  bool operator==(const TRgb&) const = default;
};

std::ostream& operator<<(std::ostream& o, const TRgb& c) { return o << "(" << c.R << ", " << c.G << ", " << c.B << ")"; }

TRgb At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

// Blends of two colours, within rounding.
void ExpectNear(TRgb got, TRgb want, const std::string& where) {
  EXPECT_NEAR(got.R, want.R, 2) << where;
  EXPECT_NEAR(got.G, want.G, 2) << where;
  EXPECT_NEAR(got.B, want.B, 2) << where;
}

QImage Paint(TatDiagram& d, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  RenderDiagram(d, image);
  return image;
}

// Keeps a picture for a look by eye.
void Keep(const QImage& image, const std::string& name) {
  image.save(QString::fromStdString((qb::test::ProgramScratch() / name).string()), "PNG");
}

TEST(WidgetButtonPixels, FlatFT8xxButtonIsItsColour) {
  TBoardGuard board(false);
  TatDiagram d;
  auto& b = static_cast<TDgrEveButton&>(d.AddControl(std::make_unique<TDgrEveButton>()));
  b.SetFlat(true);
  const QImage image = Paint(d, 110, 40);
  Keep(image, "eve-flat.png");
  EXPECT_EQ(At(image, 6, 4), (TRgb{2, 120, 209}));
  EXPECT_EQ(At(image, 1, 20), (TRgb{2, 120, 209}));
  EXPECT_EQ(At(image, 99, 20), (TRgb{2, 120, 209}));
  // The face's edges from 0 to 100 run through the centres of columns 0 and
  // 100: half of each is face, half the white behind it.
  for (const int x : {0, 100}) ExpectNear(At(image, x, 20), {(2 + 255) / 2, (120 + 255) / 2, (209 + 255) / 2}, "column " + std::to_string(x));
  EXPECT_EQ(At(image, 101, 20), (TRgb{255, 255, 255})) << "outside the button";
}

// The white edge lies half a pixel up and left of the face, the black one
// half a pixel down and right: on whole pixels the face's first column and
// row show half white over half face, its last ones half face over half
// black, all along the straight sides.
TEST(WidgetButtonPixels, RaisedFT8xxButtonHasItsLightAndDarkEdges) {
  TBoardGuard board(false);
  TatDiagram d;
  auto& b = static_cast<TDgrEveButton&>(d.AddControl(std::make_unique<TDgrEveButton>()));
  b.Left = 10, b.Top = 10;
  const QImage image = Paint(d, 130, 50);
  Keep(image, "eve-raised.png");
  // The face runs from Color at the top to ColorTo at the bottom.
  const TRgb top = At(image, 16, 12), bottom = At(image, 16, 37);
  EXPECT_NEAR(top.B, 209, 12);
  EXPECT_NEAR(bottom.B, 254, 12);
  EXPECT_LT(top.G, bottom.G);
  auto light = [](TRgb face) { return TRgb{(face.R + 255) / 2, (face.G + 255) / 2, (face.B + 255) / 2}; };
  auto dark = [](TRgb face) { return TRgb{face.R / 2, face.G / 2, face.B / 2}; };
  for (int y = 16; y <= 34; y += 6) {  // the left and right sides, below and above the rounded corners
    ExpectNear(At(image, 10, y), light(At(image, 11, y)), "left edge at row " + std::to_string(y));
    ExpectNear(At(image, 110, y), dark(At(image, 109, y)), "right edge at row " + std::to_string(y));
    EXPECT_EQ(At(image, 9, y), (TRgb{255, 255, 255})) << y;
    EXPECT_EQ(At(image, 111, y), (TRgb{255, 255, 255})) << y;
  }
  for (int x = 16; x <= 104; x += 22) {  // the top and bottom sides
    ExpectNear(At(image, x, 10), light(At(image, x, 11)), "top edge at column " + std::to_string(x));
    ExpectNear(At(image, x, 40), dark(At(image, x, 39)), "bottom edge at column " + std::to_string(x));
  }
}

// The generic button's 1-pixel black frame at the screen's origin: whole
// black columns 0 and Width, rows 0 and Height, the face right inside.
TEST(WidgetButtonPixels, GenericButtonFrameIsOnWholePixels) {
  TBoardGuard board(false);
  TatDiagram d;
  auto& b = static_cast<TDgrButton&>(d.AddControl(std::make_unique<TDgrButton>()));
  b.SetGradient(false);
  const QImage image = Paint(d, 60, 30);
  Keep(image, "button-frame.png");
  ASSERT_EQ(b.Width, 50);
  ASSERT_EQ(b.Height, 25);
  const TRgb black{0, 0, 0}, face{192, 192, 192}, white{255, 255, 255};
  for (int y = 0; y <= 25; ++y) {
    EXPECT_EQ(At(image, 0, y), black) << y;
    EXPECT_EQ(At(image, 50, y), black) << y;
    EXPECT_EQ(At(image, 51, y), white) << y;
  }
  for (int x = 0; x <= 50; ++x) {
    EXPECT_EQ(At(image, x, 0), black) << x;
    EXPECT_EQ(At(image, x, 25), black) << x;
    EXPECT_EQ(At(image, x, 26), white) << x;
  }
  for (const QPoint p : {QPoint(1, 1), QPoint(1, 24), QPoint(49, 1), QPoint(49, 24), QPoint(1, 12), QPoint(25, 1)})
    EXPECT_EQ(At(image, p.x(), p.y()), face) << p.x() << "," << p.y();
}

TEST(WidgetButtonPixels, GenericButtonFaceAndPressedLook) {
  TBoardGuard board(false);
  const struct {
    const char* what;
    bool pressed;
    TRgb face;
  } cases[] = {{"plain", false, {192, 192, 192}}, {"pressed", true, {226, 226, 226}}};
  for (const auto& c : cases) {
    TatDiagram d;
    auto& b = static_cast<TDgrButton&>(d.AddControl(std::make_unique<TDgrButton>()));
    b.SetGradient(false);
    if (c.pressed) {
      d.Select(&b);
      d.SetMoving(true);
    }
    const QImage image = Paint(d, 60, 30);
    Keep(image, std::string("button-") + c.what + ".png");
    for (const QPoint p : {QPoint(3, 3), QPoint(46, 3), QPoint(3, 21), QPoint(46, 21)})
      EXPECT_EQ(At(image, p.x(), p.y()), c.face) << c.what << " at " << p.x() << "," << p.y();
  }
}

TEST(WidgetButtonPixels, GenericGradientRunsFromStartToEndColour) {
  TBoardGuard board(false);
  TatDiagram d;
  d.AddControl(std::make_unique<TDgrButton>());
  const QImage image = Paint(d, 60, 30);
  Keep(image, "button-gradient.png");
  EXPECT_GT(At(image, 3, 2).R, 240) << "white at the top";
  EXPECT_LT(At(image, 3, 22).R, 205) << "silver at the bottom";
}

TEST(WidgetButtonPixels, PnraToolRendersButtons) {
  const auto out = qb::test::ProgramScratch() / "buttons.png";
  std::filesystem::remove(out);
  const std::string screen = (qb::test::ProgramScratch() / "buttons.txt").string();
  std::ofstream(screen, std::ios::binary) << "object Screen1: TatDiagram\n"
                                             "  object DgrButton1: TDgrButton\n"
                                             "    Left = 10.000000000000000000\n"
                                             "    Top = 10.000000000000000000\n"
                                             "    Gradient.Visible = False\n"
                                             "    Caption = 'OK'\n"
                                             "  end\n"
                                             "  object DgrEveButton1: TDgrEveButton\n"
                                             "    Left = 80.000000000000000000\n"
                                             "    Top = 10.000000000000000000\n"
                                             "    Flat = True\n"
                                             "  end\n"
                                             "end\n";
  const auto run = qb::test::RunTool({QB_PNRA_TOOL, "render", screen, "--out", out.string()});
  ASSERT_EQ(run.Code, 0) << run.Output;
  QImage image(QString::fromStdString(out.string()));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(At(image, 13, 13), (TRgb{192, 192, 192}));
  EXPECT_EQ(At(image, 86, 14), (TRgb{2, 120, 209}));
  // The frame of the generic button (at 10, 10) on whole pixels.
  for (const QPoint p : {QPoint(10, 20), QPoint(30, 10), QPoint(10, 10)}) EXPECT_EQ(At(image, p.x(), p.y()), (TRgb{0, 0, 0}));
  for (const QPoint p : {QPoint(11, 20), QPoint(30, 11)}) EXPECT_EQ(At(image, p.x(), p.y()), (TRgb{192, 192, 192}));
  for (const QPoint p : {QPoint(9, 20), QPoint(30, 9)}) EXPECT_EQ(At(image, p.x(), p.y()), (TRgb{255, 255, 255}));
}

#endif

TEST(WidgetPnraTool, NewDumpsTheRowsOfANewWidget) {
  const auto generic = qb::test::RunTool({QB_PNRA_TOOL, "new", "TDgrButton", "--dump"});
  ASSERT_EQ(generic.Code, 0) << generic.Output;
  EXPECT_EQ(generic.Output.rfind("object DgrButton1: TDgrButton\n  Tag = 255\n  Width = ", 0), 0u) << generic.Output;
  EXPECT_NE(generic.Output.find("\n  Font.Size = 8\n"), std::string::npos);
  EXPECT_EQ(generic.Output.find("FontType"), std::string::npos);
  EXPECT_NE(generic.Output.find("\n  Opacity = 100\nend\n"), std::string::npos);
  const auto ft8xx = qb::test::RunTool({QB_PNRA_TOOL, "new", "TDgrButton", "--ft8xx", "--dump"});
  ASSERT_EQ(ft8xx.Code, 0);
  EXPECT_NE(ft8xx.Output.find("\n  Font.Name = 'Roboto'\n  Font.Size = 10\n"), std::string::npos) << ft8xx.Output;
  EXPECT_NE(ft8xx.Output.find("\n  FontType = 'SystemFont'\n"), std::string::npos);
  EXPECT_NE(ft8xx.Output.find("\n  SoundPress = 'None'\n"), std::string::npos);
  const auto eve = qb::test::RunTool({QB_PNRA_TOOL, "new", "TDgrEveButton", "--dump"});
  EXPECT_NE(eve.Output.find("\n  width = 100.000000000000000000\n"), std::string::npos) << eve.Output;
  const auto legacy = qb::test::RunTool({QB_PNRA_TOOL, "new", "TDgrButtonOld", "--dump"});
  EXPECT_EQ(legacy.Code, 0);
  EXPECT_NE(legacy.Output.find("\n  Shadow.VOffset = 1.000000000000000000\n"), std::string::npos) << legacy.Output;
  const auto unknown = qb::test::RunTool({QB_PNRA_TOOL, "new", "TNoSuchWidget", "--dump"});
  EXPECT_EQ(unknown.Code, 1);
  EXPECT_EQ(unknown.Output, "Class TNoSuchWidget not found\n");
  EXPECT_EQ(qb::test::RunTool({QB_PNRA_TOOL, "new", "TDgrButton"}).Code, 2);
}

}  // namespace
}  // namespace test_button_pixels
}  // namespace qb::widgets
