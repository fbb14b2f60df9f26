// Boxes, circles, the FT8xx clock and the audio block painted on a white
// image with the Qt drawer, and pnra-tool rendering them. Expected pixels
// come from the widgets' colours ($00BBGGRR) and geometry: probes lie at
// least 1.5 pixels from every edge or inside a shape that covers them
// whole. No picture is compared with a stored one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "designer/widgets/dgr_audio.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_circle.h"
#include "designer/widgets/dgr_clock.h"
#include "tests/designer_widgets/widget_test_util.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

#ifdef QB_DESIGNER_QT
#include <QImage>

#include "designer/diagram/qt/render.h"
#include "designer/widgets/qt/widget_resources.h"
#endif

namespace qb::widgets {
namespace test_shapes_pixels {
namespace {

using test::TBoardGuard;

#ifdef QB_DESIGNER_QT

// Red, green and blue without alpha. The defaulted comparison lets EXPECT_EQ compare whole colours
// at once.
struct TRgb {
  int R, G, B;
  bool operator==(const TRgb&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// TRgb; otherwise a failure prints raw bytes.
std::ostream& operator<<(std::ostream& o, const TRgb& c) { return o << "(" << c.R << ", " << c.G << ", " << c.B << ")"; }

// The coordinates must lie inside the image, since Qt's result for a pixel outside it is
// undefined.
TRgb At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

// kEveBlue is the clock's default Color 0xD17802 read as $00BBGGRR: red 0x02 = 2, green 0x78 =
// 120, blue 0xD1 = 209.
const TRgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kSilver{192, 192, 192}, kEveBlue{2, 120, 209};

// Makes a W with its defaults, lets the callback change it, and paints a diagram holding nothing
// else. The widget is constructed in here, so a caller that cares about the controller must have
// its TBoardGuard in place first. QImage leaves new pixels uninitialised, so the white the tests
// expect around a shape has to come from RenderDiagram.
template <class W>
QImage PaintOne(int w, int h, const std::function<void(W&)>& set = {}) {
  TatDiagram d;
  auto& widget = static_cast<W&>(d.AddControl(std::make_unique<W>()));
  if (set) set(widget);
  QImage image(w, h, QImage::Format_RGB32);
  RenderDiagram(d, image);
  return image;
}

// The result of save is dropped, so a picture that can't be written doesn't fail a test.
void Keep(const QImage& image, const std::string& name) {
  image.save(QString::fromStdString((qb::test::ProgramScratch() / name).string()), "PNG");
}

// The new clock at (0, 0): face (0, 0)-(70, 70), the twelve-o'clock tick a
// disc of radius 1.37 around (35, 7.66) that covers pixel (35, 7) whole.
TEST(WidgetShapesPixels, ClockFaceTicksAndBackground) {
  TBoardGuard board(true);
  const QImage clock = PaintOne<TDgrEveClock>(75, 75);
  Keep(clock, "clock.png");
  // Fifteen pixels left of and below the centre (35, 35), about 21 away: well inside the radius of
  // 35 and clear of the ticks and hands.
  EXPECT_EQ(At(clock, 20, 50), kEveBlue) << "inside the face";
  EXPECT_EQ(At(clock, 35, 7), kBlack) << "inside the twelve-o'clock tick";
  EXPECT_EQ(At(clock, 62, 35), kBlack) << "inside the three-o'clock tick (62.34, 35)";
  // About 47 from the centre, so it lies outside the disc although inside the widget's 70 by 70
  // rectangle.
  EXPECT_EQ(At(clock, 2, 2), kWhite) << "outside the face";
  EXPECT_EQ(At(clock, 72, 72), kWhite);
  // The hands: the minute hand (2.46 wide) runs right to (56, 35) and covers
  // row 35; the second hand (0.82 wide) runs down to (35, 62) and darkens
  // most of column 35; beside them the face.
  EXPECT_EQ(At(clock, 48, 35), kBlack);
  // A bound instead of exact black, because the hand is thinner than a pixel. With 0.82 of a pixel
  // covered, about 0.18 x 209 = 38 of the face's blue is left.
  EXPECT_LT(At(clock, 35, 50).B, 60);
  EXPECT_EQ(At(clock, 48, 40), kEveBlue);
  const QImage bare = PaintOne<TDgrEveClock>(75, 75, [](TDgrEveClock& c) { c.SetNoBG(true); });
  Keep(bare, "clock-nobg.png");
  EXPECT_EQ(At(bare, 20, 50), kWhite) << "no background";
  EXPECT_EQ(At(bare, 35, 7), kBlack) << "the ticks all the same";
  // Held by the mouse: PressColor (blue), though PressColorEnabled is off.
  TatDiagram d;
  auto& held = static_cast<TDgrEveClock&>(d.AddControl(std::make_unique<TDgrEveClock>()));
  // The held look needs the widget selected and the diagram moving. PaintOne can't set this up, as
  // its callback sees the widget and not the diagram.
  d.Select(&held);
  d.SetMoving(true);
  QImage pressed(75, 75, QImage::Format_RGB32);
  RenderDiagram(d, pressed);
  EXPECT_EQ(At(pressed, 20, 50), (TRgb{0, 0, 255}));
}

TEST(WidgetShapesPixels, CircleFaceOnEitherBoard) {
  {
    // The inner block ends this guard before the second one is made for the other board.
    TBoardGuard board(true);
    const QImage image = PaintOne<TDgrCircle>(56, 56);
    Keep(image, "circle-ft8xx.png");
    EXPECT_EQ(At(image, 25, 25), kSilver);
    // About 33 from the centre at 25.5, beyond the radius of 25.5.
    EXPECT_EQ(At(image, 2, 2), kWhite);
    EXPECT_EQ(At(image, 53, 53), kWhite);
    // The curved edge may cover the pixel only in part, so near-black is accepted.
    EXPECT_LT(At(image, 0, 25).R, 40) << "the 1-pixel outline on the left edge";
  }
  TBoardGuard board(false);
  const QImage image = PaintOne<TDgrCircle>(56, 56);
  Keep(image, "circle-generic.png");
  // From white at the top to silver at the bottom, down the middle column.
  EXPECT_GT(At(image, 25, 3).R, 245);
  // From 255 to 192 over 51 rows, row 47 comes to about 255 - 63 x 47.5 / 51 = 196, between the
  // two bounds; row 3 comes to about 251.
  EXPECT_LT(At(image, 25, 47).R, 205);
  EXPECT_GT(At(image, 25, 47).R, 190);
  // Equal neighbours are allowed, because a step is little more than one level and rounding may
  // swallow it.
  for (int y = 4; y <= 47; ++y) EXPECT_LE(At(image, 25, y).R, At(image, 25, y - 1).R) << y;
  EXPECT_EQ(At(image, 2, 2), kWhite);
}

TEST(WidgetShapesPixels, BoxesAndTheirPressedLook) {
  TBoardGuard board(true);  // FT8xx: no gradient
  const QImage box = PaintOne<TDgrBox>(56, 30);
  Keep(box, "box.png");
  // The four inner corners all have the plain fill, which also rules out a gradient in either
  // direction.
  for (const QPoint p : {QPoint(2, 2), QPoint(48, 2), QPoint(2, 23), QPoint(48, 23)})
    EXPECT_EQ(At(box, p.x(), p.y()), kSilver);
  EXPECT_EQ(At(box, 0, 12), kBlack);
  EXPECT_EQ(At(box, 50, 12), kBlack);
  EXPECT_EQ(At(box, 52, 12), kWhite);
  // Built by hand for the same reason as the held clock: selecting and moving are done on the
  // diagram.
  const QImage pressed = [] {
    TatDiagram d;
    auto& b = static_cast<TDgrBox&>(d.AddControl(std::make_unique<TDgrBox>()));
    // PressColor, 226 in each channel, is expected below even with the switch off.
    b.SetPressColorEnabled(false);  // not asked
    d.Select(&b);
    d.SetMoving(true);
    QImage image(56, 30, QImage::Format_RGB32);
    RenderDiagram(d, image);
    return image;
  }();
  EXPECT_EQ(At(pressed, 25, 12), (TRgb{226, 226, 226}));
  // A transparent rounded box: its outline only.
  const QImage round = PaintOne<TDgrBoxRound>(56, 50, [](TDgrBoxRound& b) {
    // With radius 10, pixel (1, 1) is nearly 13 from the arc's centre at (10, 10), so it falls
    // outside the corner, while (0, 12) and (25, 0) lie on straight sides.
    b.SetCornerRadius(10);
    b.Transparent = true;
  });
  Keep(round, "box-round-transparent.png");
  EXPECT_EQ(round.height(), 50);
  EXPECT_EQ(At(round, 25, 12), kWhite) << "inside";
  EXPECT_EQ(At(round, 0, 12), kBlack) << "the straight left side";
  EXPECT_EQ(At(round, 25, 0), kBlack) << "the straight top side";
  EXPECT_EQ(At(round, 1, 1), kWhite) << "outside the rounded corner";
  // The same shape without Transparent: the inside turns silver and the corner stays white.
  const QImage filled = PaintOne<TDgrBoxRound>(56, 50, [](TDgrBoxRound& b) { b.SetCornerRadius(10); });
  Keep(filled, "box-round.png");
  EXPECT_EQ(At(filled, 25, 12), kSilver);
  EXPECT_EQ(At(filled, 1, 1), kWhite);
}

// The speaker picture lands pixel for pixel on the 30 by 30 block.
TEST(WidgetShapesPixels, AudioBlockShowsItsSpeaker) {
  // Installs the reader that finds the real picture; a TDgrAudio can't be constructed without one.
  InstallWidgetResources();
  EXPECT_FALSE(ReadProgramResource("AUDIO_IMG").empty());
  EXPECT_THROW(ReadProgramResource("NO_SUCH_IMG"), EResNotFound);
  const QImage image = PaintOne<TDgrAudio>(40, 40, [](TDgrAudio& a) { a.Left = 5, a.Top = 5; });
  Keep(image, "audio.png");
  // Loaded straight from the Qt resource, not through the reader, to have something independent to
  // compare with.
  const QImage icon(QStringLiteral(":/qb/widgets/AUDIO_IMG"));
  // Fatal, because the pixel read next needs an icon that was loaded and is large enough.
  ASSERT_EQ(icon.size(), QSize(30, 30));
  const QRgb ink = icon.pixel(7, 15);
  // The exact comparison below holds only for an opaque pixel; a translucent one would be blended
  // with the white behind it. With the block at (5, 5), icon pixel (7, 15) lands on (12, 20).
  EXPECT_EQ(qAlpha(ink), 255) << "the speaker's body is opaque";
  EXPECT_EQ(At(image, 5 + 7, 5 + 15), (TRgb{qRed(ink), qGreen(ink), qBlue(ink)}));
  EXPECT_EQ(At(image, 5 + 1, 5 + 1), kWhite) << "the picture is clear around the speaker";
  EXPECT_EQ(At(image, 2, 2), kWhite);
  SetProgramResourceReader(nullptr);
}

TEST(WidgetShapesPixels, PnraToolRendersTheShapes) {
  const auto out = qb::test::ProgramScratch() / "shapes.png";
  // Removes a picture left by an earlier run, which could otherwise pass for this run's output.
  std::filesystem::remove(out);
  const std::string screen = (qb::test::ProgramScratch() / "shapes.txt").string();
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the tool opens it. The gradients are switched off to give each shape one flat colour to
  // probe.
  std::ofstream(screen, std::ios::binary) << "object Screen1: TatDiagram\n"
                                             "  object DgrBox1: TDgrBox\n"
                                             "    Left = 10.000000000000000000\n"
                                             "    Top = 10.000000000000000000\n"
                                             "    Gradient.Visible = False\n"
                                             "  end\n"
                                             "  object DgrBoxRound1: TDgrBoxRound\n"
                                             "    Left = 70.000000000000000000\n"
                                             "    Top = 10.000000000000000000\n"
                                             "    Color = clRed\n"
                                             "    Gradient.Visible = False\n"
                                             "    CornerRadius = 20\n"
                                             "  end\n"
                                             "  object DgrCircle1: TDgrCircle\n"
                                             "    Left = 130.000000000000000000\n"
                                             "    Top = 10.000000000000000000\n"
                                             "    Gradient.Visible = False\n"
                                             "    Color = clLime\n"
                                             "  end\n"
                                             "  object DgrEveClock1: TDgrEveClock\n"
                                             "    Left = 190.000000000000000000\n"
                                             "    Top = 10.000000000000000000\n"
                                             "    Radius = 40.000000000000000000\n"
                                             "  end\n"
                                             "end\n";
  const auto run = qb::test::RunTool({QB_PNRA_TOOL, "render", screen, "--out", out.string()});
  // Fatal, and it shows the tool's own output, since without a picture the checks below mean
  // nothing.
  ASSERT_EQ(run.Code, 0) << run.Output;
  QImage image(QString::fromStdString(out.string()));
  ASSERT_FALSE(image.isNull());
  // The picture is just large enough: the clock (190 + 80 wide, 10 + 80
  // high) reaches farthest.
  EXPECT_EQ(image.width(), 272);
  EXPECT_EQ(image.height(), 92);
  EXPECT_EQ(At(image, 35, 22), kSilver) << "box";
  EXPECT_EQ(At(image, 95, 40), (TRgb{255, 0, 0})) << "rounded box, grown to 50 by 44";
  // The rounded box ends at 10 + 44 = 54.
  EXPECT_EQ(At(image, 95, 58), kWhite) << "below it";
  EXPECT_EQ(At(image, 155, 35), (TRgb{0, 255, 0})) << "circle";
  // The clock's centre is (230, 50), so this probe is about 28 away, inside the radius of 40.
  EXPECT_EQ(At(image, 210, 70), kEveBlue) << "clock face";
  // The tick moves with the radius: 7.66 x 40 / 35 is about 8.75, and the clock's Top adds 10.
  EXPECT_EQ(At(image, 230, 10 + 8), kBlack) << "twelve-o'clock tick of the larger clock (230, 18.75)";
}

#endif

}  // namespace
}  // namespace test_shapes_pixels
}  // namespace qb::widgets
