// The numbers a screen's records keep in bytes: the generated program
// numbers a screen's widgets (their drawing order) in a byte, so a screen of
// 256 widgets generates and builds, and one of 257 is refused, naming the
// screen and the limit, with nothing written. The same holds for a value of
// a widget that its record keeps in a byte or word.
#include <gtest/gtest.h>

#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_generation.h"
#include "tests/support/screen_build.h"

namespace qb::generators::test {
namespace test_widget_limits {
namespace {

namespace fs = std::filesystem;

// What the generation's dialogs said, one line each.
std::string Said(const TRecordingDialogs& dialogs) {
  std::string text;
  for (const auto& d : dialogs.Shown) text += d.Instruction + " | " + d.Content + " | " + d.Detail + "\n";
  return text;
}

std::string Lines(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// A screen "Crowd" of `count` small boxes side by side.
void Crowd(TGenerationRig& rig, int count) {
  TFixtureScreen& s = rig.F.AddScreen("Crowd", false, true);
  for (int i = 0; i < count; ++i) {
    auto& box = rig.F.Add<TBoxStandIn>(s, "Box" + std::to_string(i + 1));
    box.Left = (i % 32) * 10, box.Top = (i / 32) * 10, box.Width = 8, box.Height = 8;
  }
}

TEST(ScreenWidgetLimits, AScreenOf256WidgetsBuildsAndOneOf257IsRefused) {
  const fs::path root = qb::test::ScratchFolder("limits");
  {
    const fs::path dir = root / "fits";
    fs::create_directories(dir);
    TGenerationRig rig(dir);
    Crowd(rig, 256);
    ASSERT_TRUE(rig.Generate()) << Said(rig.F.Dialogs);
    std::vector<std::string> sources;
    for (const char* command : {"generate main file", "generate objects file", "generate resource file",
                                "generate driver file", "generate events file"}) {
      const TStringList& text = rig.Module(command);
      ASSERT_FALSE(text.empty()) << command;
      const std::string& head = text.front().rfind("module ", 0) == 0 || text.front().rfind("program ", 0) == 0
                                    ? text.front()
                                    : *std::find_if(text.begin(), text.end(), [](const std::string& l) {
                                        return l.rfind("module ", 0) == 0 || l.rfind("program ", 0) == 0;
                                      });
      const std::string file = head.substr(head.find(' ') + 1) + ".qbas";
      qb::test::WriteAll(dir / file, Lines(text));
      sources.push_back(file);
    }
    // The last box takes the last place a byte holds.
    const TStringList& driver = rig.Module("generate driver file");
    const auto order = std::find_if(driver.begin(), driver.end(), [](const std::string& l) {
      return l.find("Box256.Order") != std::string::npos;
    });
    ASSERT_NE(order, driver.end());
    EXPECT_TRUE(order->ends_with("= 255")) << *order;
    const auto build = qb::test::BuildScreenProject(dir, "Demo", "ATmega2560", sources, rig.Model().AddedLibraries());
    EXPECT_TRUE(build.Compiled()) << build.Errors();
  }
  {
    const fs::path dir = root / "refused";
    fs::create_directories(dir);
    TGenerationRig rig(dir);
    Crowd(rig, 257);
    EXPECT_FALSE(rig.Generate());
    const std::string shown = Said(rig.F.Dialogs);
    EXPECT_NE(shown.find("The screen Crowd holds 257 widgets"), std::string::npos) << shown;
    EXPECT_NE(shown.find("at most 256"), std::string::npos) << shown;
    EXPECT_TRUE(rig.Container.Texts.empty()) << "no module was written";
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

}  // namespace
}  // namespace test_widget_limits
}  // namespace qb::generators::test
