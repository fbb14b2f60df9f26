// pnra-tool renders a screen holding the seven FT8xx text and animated
// widgets (fixtures/ft_text_widgets.txt); pixels are probed at points the
// widgets' geometry gives, the expected colours worked out from their
// colours ($00BBGGRR) and transparencies. No picture is compared with a
// stored one.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

#ifdef QB_DESIGNER_QT
#include <QImage>
#endif

namespace qb::widgets {
namespace test_ft_text_widgets_pixels {
namespace {

#ifdef QB_DESIGNER_QT

struct TRgb {
  int R, G, B;
};

void ExpectAt(const QImage& image, int x, int y, TRgb want, int tolerance, const char* what) {
  const QRgb p = image.pixel(x, y);
  EXPECT_NEAR(qRed(p), want.R, tolerance) << what;
  EXPECT_NEAR(qGreen(p), want.G, tolerance) << what;
  EXPECT_NEAR(qBlue(p), want.B, tolerance) << what;
}

// Pixels of a rectangle within 40 of the colour in every channel.
int CountNear(const QImage& image, int x1, int y1, int x2, int y2, TRgb c) {
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - c.R) < 40 && std::abs(qGreen(p) - c.G) < 40 && std::abs(qBlue(p) - c.B) < 40) ++n;
    }
  return n;
}

TEST(FT8xxWidgetPixels, PnraToolRendersTheSevenWidgets) {
  const auto out = qb::test::ProgramScratch() / "ft_text_widgets.png";
  std::filesystem::remove(out);
  const std::string screen = std::string(QB_SOURCE_DIR) + "/tests/designer_widgets/fixtures/ft_text_widgets.txt";
  const auto run = qb::test::RunTool({QB_PNRA_TOOL, "render", screen, "--out", out.string()});
  ASSERT_EQ(run.Code, 0) << run.Output;
  QImage image(QString::fromStdString(out.string()));
  ASSERT_FALSE(image.isNull());
  const TRgb white{255, 255, 255}, track{2, 120, 209} /* 0xD17802 */, ink{1, 41, 71} /* 0x472901 */;
  // The text "Text" at (10, 10) and the number "-00042" at (80, 10), both in
  // 0x472901 on their anchor (left and top): glyphs right and below it,
  // nothing left of it.
  EXPECT_GT(CountNear(image, 10, 10, 45, 26, ink), 10);
  EXPECT_GT(CountNear(image, 80, 10, 125, 26, ink), 20);
  EXPECT_EQ(CountNear(image, 0, 0, 10, 30, ink), 0);
  EXPECT_EQ(CountNear(image, 45, 0, 79, 30, ink), 0);
  // Keys at (10, 40), 100 x 20: key 0 spans 10 to 27.6, key 1 starts at
  // 30.6 (its white edge at 30.1): the gap at x 29 is white. Near the key's
  // foot the gradient has reached Color, and Color lies over it.
  ExpectAt(image, 29, 50, white, 0, "gap between keys 0 and 1");
  ExpectAt(image, 12, 57, track, 12, "foot of key 0");
  // Toggle at (130, 40) 60 wide, on: the track's free left part in
  // BackColor, the white knob at the right end (its centre R - H / 2 with
  // H the caption's height, 184 for any H from 12 to 16).
  ExpectAt(image, 135, 46, track, 0, "toggle track");
  ExpectAt(image, 184, 46, white, 0, "toggle knob");
  // Progress bar at (10, 80), 100 x 10, 50 of 100: the fill ends at
  // 10 + 50 + 5 - 0.5 = 64.5 in 0x472901, the track beyond it.
  ExpectAt(image, 40, 85, ink, 0, "progress fill");
  ExpectAt(image, 90, 85, track, 0, "progress track");
  // Spinner at (130, 80), display height 272: b = 68, dot 0 centred at
  // (164, 88.5) at transparency 70 (0.3 of 0xD17802 over white: 179, 214,
  // 241), dot 6 at (138.5, 114) opaque, the ring's centre empty.
  ExpectAt(image, 164, 88, {179, 214, 241}, 2, "faint dot 0");
  ExpectAt(image, 138, 114, track, 0, "strong dot 6");
  ExpectAt(image, 164, 114, white, 0, "centre of the ring");
  // Screen saver at (10, 160), blue at Transparency 40: a tint of 0.3 blue
  // over the placeholder's light grey (240): 168, 168, 245.
  ExpectAt(image, 54, 170, {168, 168, 245}, 3, "tinted placeholder");
}

#endif

}  // namespace
}  // namespace test_ft_text_widgets_pixels
}  // namespace qb::widgets
