// The FT8xx dial family and areas painted by the Qt drawer (offscreen):
// pixels at points where the widgets' geometry puts a known colour.
#include <gtest/gtest.h>

#ifdef QB_DESIGNER_QT
#include <QImage>

#include <functional>

#include "designer/diagram/diagram.h"
#include "designer/diagram/qt/render.h"
#include "designer/widgets/dgr_ft_dial.h"
#include "designer/widgets/dgr_ft_gradient.h"
#include "designer/widgets/dgr_ft_slider.h"
#include "tests/designer_widgets/widget_test_util.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace qb::widgets {
namespace test_ft_dials_areas_pixels {
namespace {

using test::TBoardGuard;

// Channels are plain ints rather than bytes, so Distance can subtract them and get a negative
// difference before taking its absolute value.
struct TRgb {
  int R, G, B;
  bool operator==(const TRgb&) const = default;
};

// Lets gtest print the three channels when a comparison fails, and lets the tests stream a sampled
// colour into their own messages.
std::ostream& operator<<(std::ostream& o, const TRgb& c) { return o << "(" << c.R << ", " << c.G << ", " << c.B << ")"; }

// Reads one pixel and drops its alpha. The point must lie inside the image, so each sample below
// is chosen within the size given to PaintOne or the size of the rendered screen.
TRgb At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

// Sum of the channel differences, used where a gradient blends two colours and no exact value can
// be expected. From kTrack to kBar it is 1 + 79 + 138 = 218, so a pixel can be judged by which end
// it is nearer to.
int Distance(const TRgb& a, const TRgb& b) { return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B); }

// 0x00BBGGRR as red, green, blue.
constexpr TRgb kTrack{0x02, 0x78, 0xD1}, kBar{0x01, 0x29, 0x47}, kWhite{255, 255, 255}, kSilver{192, 192, 192};

// Paints one widget of class W alone on a diagram. The diagram owns the widget, and the reference
// stays good until the function returns. The optional set function runs before rendering, so its
// changes are in the picture. A QImage made this way starts with undefined pixels, so the white
// expected around a widget has to come from RenderDiagram.
template <class W>
QImage PaintOne(int w, int h, const std::function<void(W&)>& set = {}) {
  TatDiagram d;
  auto& widget = static_cast<W&>(d.AddControl(std::make_unique<W>()));
  if (set) set(widget);
  QImage image(w, h, QImage::Format_RGB32);
  RenderDiagram(d, image);
  // The picture is kept under the class name for viewing after a failure; a second call for the
  // same class writes over the first.
  image.save(QString::fromStdString((qb::test::ProgramScratch() / (widget.ClassName() + ".png")).string()), "PNG");
  return image;
}

TEST(FT8xxDialsAndAreasPixels, GradientRunsTowardsTheBottomRight) {
  TBoardGuard board(true);
  const QImage g = PaintOne<TDgrEveGradient>(60, 35);
  const TRgb topLeft = At(g, 2, 2), bottomRight = At(g, 47, 22);
  // The sample is a little inside the corner, where the colour is already blended, so the test
  // asks for the nearer end instead of equality.
  EXPECT_LT(Distance(topLeft, kTrack), Distance(topLeft, kBar)) << topLeft;
  EXPECT_LT(Distance(bottomRight, kBar), Distance(bottomRight, kTrack)) << bottomRight;
  EXPECT_EQ(At(g, 55, 30), kWhite) << "outside the area";
  const QImage none = PaintOne<TDgrEveGradient>(60, 35, [](TDgrEveGradient& w) { w.SetGradientDirection(grNone); });
  EXPECT_EQ(At(none, 25, 12), kWhite) << "no direction: nothing shown";
}

TEST(FT8xxDialsAndAreasPixels, SliderAndScrollBarBothWays) {
  TBoardGuard board(true);
  // Horizontal at (10, 10), half way: bar, track, thumb.
  const QImage h = PaintOne<TDgrEveSlider>(130, 30, [](TDgrEveSlider& s) {
    s.Left = 10, s.Top = 10;
    s.SetValue(50);
  });
  EXPECT_EQ(At(h, 35, 14), kBar);
  EXPECT_EQ(At(h, 95, 14), kTrack);
  EXPECT_EQ(At(h, 60, 14), kWhite) << "the thumb";
  // Upright: the bar grows from the top down.
  const QImage v = PaintOne<TDgrEveSlider>(40, 230, [](TDgrEveSlider& s) {
    // The block spans y from 10 to 210, so a value of 50 puts the thumb at 10 + 200 / 2 = 110,
    // with the bar sampled above it and the track below.
    s.Left = 10, s.Top = 10;
    s.Width = 20, s.Height = 200;
    s.SetValue(50);
  });
  EXPECT_EQ(At(v, 20, 50), kBar);
  EXPECT_EQ(At(v, 20, 180), kTrack);
  EXPECT_EQ(At(v, 20, 110), kWhite) << "the thumb at the middle";
  EXPECT_EQ(At(v, 35, 110), kWhite) << "nothing right of the block but the thumb's reach";
  // An upright scroll bar: the thumb at the top.
  const QImage s = PaintOne<TDgrEveScrollBar>(20, 110, [](TDgrEveScrollBar& b) {
    // The block is 8 wide, so x = 4 is its middle and x = 14 is bare screen.
    b.Width = 8, b.Height = 100;
  });
  EXPECT_EQ(At(s, 4, 20), kWhite);
  EXPECT_EQ(At(s, 4, 70), kTrack);
  EXPECT_EQ(At(s, 14, 70), kWhite) << "outside";
}

TEST(FT8xxDialsAndAreasPixels, DialGaugeAndSketch) {
  TBoardGuard board(true);
  const QImage dial = PaintOne<TDgrEveDial>(75, 75);
  EXPECT_EQ(At(dial, 20, 35), kTrack) << "the knob";
  // The knob's blue is 0xD1 = 209 and smoothing may lighten a thin marker, so a limit is tested
  // instead of an exact black.
  EXPECT_LT(At(dial, 35, 59).B, 60) << "the marker straight down";
  const QImage gauge = PaintOne<TDgrEveGauge>(75, 75);
  EXPECT_EQ(At(gauge, 50, 20), kTrack) << "the face inside the ticks";
  // A line this thin covers its pixels in part; 180 is far enough below the face's 209 to show
  // that the needle passes here.
  EXPECT_LT(At(gauge, 25, 44).B, 180) << "the needle (1.09 wide) darkens the lower left";
  EXPECT_EQ(At(gauge, 45, 44), kTrack) << "no needle towards the lower right";
  const QImage sketch = PaintOne<TDgrEveSketch>(60, 35);
  EXPECT_EQ(At(sketch, 25, 12), kSilver);
  EXPECT_LT(At(sketch, 0, 12).R, 60) << "the pen's outline";
  EXPECT_EQ(At(sketch, 55, 30), kWhite);
}

// pnra-tool draws a screen holding all six (fixtures/ft8xx_dials_areas.txt):
// each at a point its geometry gives.
TEST(FT8xxDialsAndAreasPixels, ToolRendersAFixtureScreenOfAllSix) {
  const std::string screen = std::string(QB_TEST_DATA_DIR) + "/designer_widgets/fixtures/ft8xx_dials_areas.txt";
  const auto out = qb::test::ProgramScratch() / "ft8xx-dials-areas.png";
  const auto run = qb::test::RunTool({QB_PNRA_TOOL, "render", screen, "--out", out.string()});
  // The run and the load are asserted, not just expected, because the pixel checks below mean
  // nothing without a picture.
  ASSERT_EQ(run.Code, 0) << run.Output;
  QImage image(QString::fromStdString(out.string()));
  ASSERT_FALSE(image.isNull());
  const struct {
    int x, y;
    TRgb colour;
    const char* what;
  } points[] = {
      {40, 30, kTrack, "dial knob"},
      {135, 60, kTrack, "gauge face below the centre"},
      {210, 18, kBar, "slider bar"},
      {280, 18, kTrack, "slider track"},
      {210, 60, kBar, "upright slider: the bar from the top"},
      {210, 160, kTrack, "upright slider: the track below"},
      {210, 122, kWhite, "upright slider: the thumb at 60 of 100"},
      {254, 90, kWhite, "upright scroll bar: the thumb over 20..60"},
      {254, 140, kTrack, "upright scroll bar: the track"},
      {100, 105, kWhite, "flat scroll bar: the thumb over 85..115"},
      {40, 105, kTrack, "flat scroll bar: the track"},
      {150, 150, (TRgb{255, 255, 0}), "sketch area"},
  };
  for (const auto& p : points) EXPECT_EQ(At(image, p.x, p.y), p.colour) << p.what;
  EXPECT_LT(At(image, 20, 45).B, 60) << "the dial's marker points left";
  EXPECT_LT(At(image, 135, 30).B, 60) << "the gauge's needle points up";
  // The gradient is the one widget of the six without an exact colour to look for, so it is judged
  // by the nearer end, as in the single widget test.
  const TRgb topLeft = At(image, 13, 133), bottomRight = At(image, 106, 176);
  EXPECT_LT(Distance(topLeft, kTrack), Distance(topLeft, kBar)) << topLeft;
  EXPECT_LT(Distance(bottomRight, kBar), Distance(bottomRight, kTrack)) << bottomRight;
}

}  // namespace
}  // namespace test_ft_dials_areas_pixels
}  // namespace qb::widgets
#endif
