// pnra-tool render at a zoom: the blocks' device pixels are their
// coordinates times the zoom, and a zoom that is no whole percentage from 1
// to 5000 is refused; a screen's text paints on the screen's colour.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace test_view_render {
namespace {

TEST(ViewRender, PnraToolRendersAtTheZoomGiven) {
  const std::string in = std::string(QB_TEST_DATA_DIR) + "/designer_view/fixtures/zoom.txt";
  struct TCase {
    const char* zoom;
    double scale;
  };
  for (const TCase c : {TCase{nullptr, 1}, TCase{"200", 2}, TCase{"50", 0.5}}) {
    SCOPED_TRACE(c.zoom ? c.zoom : "none");
    const auto out = qb::test::ProgramScratch() / "zoom.png";
    std::filesystem::remove(out);
    std::vector<std::string> args{QB_PNRA_TOOL, "render", in, "--out", out.string()};
    if (c.zoom) args.insert(args.end(), {"--zoom", c.zoom});
    const auto run = qb::test::RunTool(args);
    ASSERT_EQ(run.Code, 0) << run.Output;
    const QImage image(QString::fromStdString(out.string()));
    ASSERT_FALSE(image.isNull());
    // Rect1 covers 10..60 by 10..35 before the zoom: pixels 1.5 inside each
    // edge are red, 1.5 outside white.
    const double l = 10 * c.scale, t = 10 * c.scale, r = 60 * c.scale, b = 35 * c.scale;
    EXPECT_EQ(image.pixelColor(int(l + 1), int(t + 1)), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(int(r - 2), int(b - 2)), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(int(l - 2), int(t + 1)), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(int(r + 1), int(b - 2)), QColor(Qt::white));
    EXPECT_EQ(image.width(), int(r) + 2);
  }
  for (const char* bad : {"0", "5001", "x", "12.5", ""}) {
    const auto run = qb::test::RunTool({QB_PNRA_TOOL, "render", in, "--out", "/dev/null", "--zoom", bad});
    EXPECT_EQ(run.Code, 2) << bad;
    EXPECT_NE(run.Output.find("is not a whole percentage from 1 to 5000"), std::string::npos) << run.Output;
  }
}

TEST(ViewRender, PnraToolRendersAScreenOnItsColour) {
  const std::string in = std::string(QB_TEST_DATA_DIR) + "/designer_view/fixtures/screen.txt";
  const auto out = qb::test::ProgramScratch() / "screen.png";
  std::filesystem::remove(out);
  const auto run = qb::test::RunTool({QB_PNRA_TOOL, "render", in, "--out", out.string(), "--zoom", "200"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  const QImage image(QString::fromStdString(out.string()));
  ASSERT_FALSE(image.isNull());
  // The screen's colour 6052956 is $5C5C5C: grey 92 around the red block
  // (10..60 by 10..35 at twice the size).
  EXPECT_EQ(image.pixelColor(5, 5), QColor(92, 92, 92));
  EXPECT_EQ(image.pixelColor(22, 22), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(118, 68), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(121, 68), QColor(92, 92, 92));
}

}  // namespace
}  // namespace test_view_render
