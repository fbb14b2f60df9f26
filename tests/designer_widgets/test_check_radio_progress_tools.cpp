// The check box, the radio button and the progress bar through pnra-tool
// (a new widget's stored rows, on both kinds of controller) and painted by
// the Qt drawer (pixels at points their geometry gives).
#include <gtest/gtest.h>

#include "designer/widgets/dgr_check_radio.h"
#include "designer/widgets/dgr_progress_bar.h"
#include "designer/widgets/legacy/dgr_progress_bar_old.h"
#include "tests/designer_widgets/widget_test_util.h"
#include "tests/support/run_tool.h"

#ifdef QB_DESIGNER_QT
#include <QImage>

#include "designer/diagram/qt/render.h"
#endif

namespace qb::widgets {
namespace test_check_radio_progress_tools {
namespace {

// The row names of a dump, in order.
std::vector<std::string> DumpRows(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("  ", 0) != 0 || line.rfind("   ", 0) == 0) continue;  // rows of the object only
    const std::string name = line.substr(2, line.find_first_of(" .", 2) - 2);
    if (rows.empty() || rows.back() != name) rows.push_back(name);
  }
  return rows;
}

TEST(WidgetCheckRadioProgressTool, NewDumpsTheRowsInTheirOrder) {
  struct Case {
    const char* cls;
    bool ft8xx;
    std::vector<std::string> mustShow;  // whole lines
  } cases[] = {
      {"TDgrCheckBox", false, {"  Hint = 'This is a CheckBox'", "  TextAlign = _taLeft", "  CornerRadius = 3",
                               "  StartChar = 32", "  SystemFont = False", "  VolumeUp = 0", "  Opacity = 100"}},
      {"TDgrCheckBox", true, {"  StartChar = 0", "  SystemFont = True", "  ToneUp = 'XYLOPHONE'",
                              "  SoundPress = 'None'", "  Gradient.Visible = False"}},
      {"TDgrRadioButton", false, {"  Hint = 'This is a Radio Button'", "  BackColor = clGray",
                                  "  GradientBackup = True", "  Checked = True"}},
      {"TDgrProgressBar", false, {"  Position = 50", "  MaxPos = 100", "  StartChar = 37", "  EndChar = 58",
                                  "  TextAlign = _taNoAlignmentObject", "  Orientation = _pbHorizontal",
                                  "  Transparency = 0"}},
      {"TDgrProgressBar", true, {"  StartChar = 0", "  EndChar = 127", "  SystemFont = True"}},
      {"TDgrProgressBarOld", false, {"  Shadow.VOffset = 1.000000000000000000", "  BackColor = clGray"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + (c.ft8xx ? " FT8xx" : ""));
    std::vector<std::string> args = {QB_PNRA_TOOL, "new", c.cls};
    if (c.ft8xx) args.push_back("--ft8xx");
    args.push_back("--dump");
    const auto run = qb::test::RunTool(args);
    ASSERT_EQ(run.Code, 0) << run.Output;
    for (const std::string& line : c.mustShow) EXPECT_NE(run.Output.find("\n" + line + "\n"), std::string::npos) << line;
    // Every row the tool prints is a row of the class, in the class's order.
    test::EnsureRegistered();
    std::vector<std::string> declared;
    for (const auto& p : ClassRegistry().Create(c.cls)->ClassInfo().Props) declared.push_back(p.Name);
    size_t at = 0;
    for (const std::string& row : DumpRows(run.Output)) {
      while (at < declared.size() && declared[at] != row) ++at;
      EXPECT_LT(at, declared.size()) << row << " out of order or unknown";
    }
  }
}

#ifdef QB_DESIGNER_QT
struct TRgb {
  int R, G, B;
  bool operator==(const TRgb&) const = default;
};
TRgb At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

// On white: the radio button's ring in its grey back colour between the
// circle's edge and the dot; the progress bar's background at its right in
// 0xE2E2E2 and the done part at its left green near the bottom of the
// white-to-green gradient; the check mark dark in the middle of the box.
TEST(WidgetCheckRadioProgressTool, PixelsAtTheGivenPoints) {
  test::EnsureRegistered();
  TatDiagram d;
  auto& radio = static_cast<TDgrRadioButton&>(d.AddControl(std::make_unique<TDgrRadioButton>()));
  radio.Left = 10, radio.Top = 10, radio.Height = 40;  // circle 10..50, dot 18..42
  radio.SetPenStyle(psClear);
  auto& bar = static_cast<TDgrProgressBar&>(d.AddControl(std::make_unique<TDgrProgressBar>()));
  bar.Left = 10, bar.Top = 80, bar.Width = 200, bar.Height = 40;  // done part to x = 110
  auto& check = static_cast<TDgrCheckBox&>(d.AddControl(std::make_unique<TDgrCheckBox>()));
  check.Left = 10, check.Top = 150, check.Height = 40;
  check.SetGradient(false);
  QImage image(260, 220, QImage::Format_RGB32);
  RenderDiagram(d, image);
  EXPECT_EQ(At(image, 14, 30), (TRgb{128, 128, 128}));  // 4 inside the circle, 4 outside the dot
  EXPECT_EQ(At(image, 190, 100), (TRgb{0xE2, 0xE2, 0xE2}));
  const TRgb done = At(image, 40, 115);
  EXPECT_GT(done.G, 200);
  EXPECT_LT(done.R, 120);
  EXPECT_LT(done.B, 120);
  EXPECT_EQ(At(image, 14, 152), (TRgb{192, 192, 192}));  // the box in silver
  // The mark's corner at (X + H / 2, Bottom - H / 6) = (30, 183.3).
  const TRgb mark = At(image, 30, 182);
  EXPECT_LT(mark.R + mark.G + mark.B, 200);
}
#endif

}  // namespace
}  // namespace test_check_radio_progress_tools
}  // namespace qb::widgets
