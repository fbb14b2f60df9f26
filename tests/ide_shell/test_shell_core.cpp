// The main window's rules without a window: version texts, the fade, the
// splitter grip, styles, the stored window state, layout names, the action
// table and the floating sizes of the tool windows.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "ide/shell/action_table.h"
#include "ide/shell/shell_core.h"
#include "ide/shell/tool_windows.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_shell_core {
namespace {

TEST(ShellCore, UpdateVersionTextDropsTheLastTwoCharacters) {
  struct {
    const char* Version;
    const char* Text;
  } cases[] = {{"7.0.0.0", "7.0.0"}, {"2.15.1.3", "2.15.1"}, {"7", ""}, {"", ""}, {"ab", ""}, {"abc", "a"}};
  for (const auto& c : cases) EXPECT_EQ(UpdateVersionTextOf(c.Version), c.Text) << c.Version;
  auto dir = test::ProgramScratch() / "version";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the next line reads the file.
  std::ofstream(dir / "UpdateVersion.ini") << "[UPDATE_VERSION]\r\nVersion=7.0.0.0\r\n";
  EXPECT_EQ(ReadUpdateVersionText((dir / "UpdateVersion.ini").string()), "7.0.0");
  // A missing file gives an empty text, the same result as a version that is too short.
  EXPECT_EQ(ReadUpdateVersionText((dir / "missing.ini").string()), "");
}

TEST(ShellCore, FileVersionComesFromTheBuild) {
  std::string v = FileVersionText();
  ASSERT_FALSE(v.empty());
  // The numbers change with the build, so only the shape is checked: three dots, hence four parts.
  EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 3) << v;
  // The short text plus everything from the last dot on must give back the full one.
  EXPECT_EQ(ShortFileVersionText() + v.substr(v.rfind('.')), v);
  EXPECT_EQ(ShortVersionOf("1.2.3.4"), "1.2.3");
}

TEST(ShellCore, FadeReachesFullAlphaInEightyFiveSteps) {
  std::vector<int> steps = FadeAlphas();
  ASSERT_EQ(steps.size(), 85u);
  // The fifth value is 39, not 40, so the fade is not a plain addition of 8 per step.
  EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 5), (std::vector<int>{8, 16, 24, 32, 39}));
  EXPECT_EQ(steps.back(), 255);
  // Equal neighbours pass this check; a step that falls back does not.
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  EXPECT_EQ(kNoFadeAlpha, 254);
  const auto& t = PremultiplyTable();
  // The entries checked are the product of both indexes divided by 255: 128 * 255 / 255 = 128.
  EXPECT_EQ(t[255][200], 200);
  EXPECT_EQ(t[128][255], 128);
  EXPECT_EQ(t[0][255], 0);
  // 254 * 1 / 255 is cut to 0, where rounding would give 1.
  EXPECT_EQ(t[254][1], 0);  // integer division
}

TEST(ShellCore, SplitterGripSitsInTheMiddle) {
  // Below a length of 40 nothing is drawn, neither plain line nor grip.
  EXPECT_TRUE(SplitterPositions(39).Plain.empty());
  EXPECT_TRUE(SplitterPositions(39).Grip.empty());
  TSplitterDrawing d = SplitterPositions(100);  // o = 30
  // Ten marks four apart take up 40, so the grip starts at (100 - 40) / 2 = 30 and its space ends
  // before 70.
  EXPECT_EQ(d.Grip, (std::vector<int>{30, 34, 38, 42, 46, 50, 54, 58, 62, 66}));
  EXPECT_EQ(d.Plain.front(), 0);
  // The plain part stops at 29 and resumes at 70; a count of exactly 1 also catches a position
  // listed twice.
  EXPECT_EQ(std::count(d.Plain.begin(), d.Plain.end(), 29), 1);
  EXPECT_EQ(std::count(d.Plain.begin(), d.Plain.end(), 30), 0);
  EXPECT_EQ(std::count(d.Plain.begin(), d.Plain.end(), 70), 1);
  // At the smallest length that has a grip, (40 - 40) / 2 puts it at 0.
  EXPECT_EQ(SplitterPositions(40).Grip.front(), 0);
}

TEST(ShellCore, StatusAndStyleRules) {
  // In these calls the second flag brings "Compiled" and the fourth "Programmed"; a false first
  // flag blanks the text whatever the others say.
  EXPECT_EQ(BuildStateText(true, true, true, false), "Compiled");
  EXPECT_EQ(BuildStateText(true, true, true, true), "Compiled\\Programmed");
  EXPECT_EQ(BuildStateText(true, false, true, true), "Programmed");
  EXPECT_EQ(BuildStateText(false, true, true, true), "");
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(StyleNumberOf(i), i);
  // Numbers outside 0 to 8 fall back to one style, checked by its name so that its place in the
  // list may change.
  for (int i : {-1, 9, 12}) EXPECT_EQ(kStyleNames[StyleNumberOf(i)], "Light Silver");
  // 2, 6 and 7 are written as 1, while 0, 1 and 3 are kept.
  std::map<int, int> show = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {6, 1}, {7, 1}};
  for (auto [stored, written] : show) EXPECT_EQ(StoredShowCmd(stored), written) << stored;
}

TEST(ShellCore, LayoutNames) {
  for (const char* n : {"Default", "DEFAULT", "default", "DeFaUlT"}) EXPECT_TRUE(IsSystemLayout(n)) << n;
  for (const char* n : {"Defaults", "Debug Layout", ""}) EXPECT_FALSE(IsSystemLayout(n)) << n;
  for (const char* n : {"Debug Layout", "mine.v2"}) EXPECT_TRUE(IsLayoutFileName(n)) << n;
  // A separator or a bare dot name could lead out of the layout folder; a dot inside a name, as in
  // "mine.v2", is fine.
  for (const char* n : {"", ".", "..", "../settings", "a/b", "a\\b"}) EXPECT_FALSE(IsLayoutFileName(n)) << n;
}

TEST(ShellCore, ActionTableHasEveryCategoryCount) {
  const auto& actions = MainActions();
  EXPECT_EQ(actions.size(), 222u);
  std::map<std::string_view, int> counts;
  std::set<std::string_view> names;
  for (const TActionDef& a : actions) {
    ++counts[a.Category];
    // The insert reports false for a name already in the set, so a duplicate action fails here by
    // name.
    EXPECT_TRUE(names.insert(a.Name).second) << a.Name;
  }
  std::map<std::string_view, int> expected = {
      {"View", 44},    {"Edit", 37},   {"Project", 33}, {"Debugger", 31}, {"Tools", 24},      {"File", 11}, {"Help", 6},
      {"Bookmarks", 5}, {"Macros", 5}, {"Docking", 4},  {"Navigation", 2}, {"Window", 1}, {"", 19}};
  // Comparing whole maps also catches a new or misspelt category. The expected counts add up to
  // the 222 above, so a new action changes both.
  EXPECT_EQ(counts, expected);
  ASSERT_EQ(ToolActions().size(), 10u);
  EXPECT_EQ(ToolActions()[9].Name, "actTool10");
  EXPECT_EQ(ToolActions()[9].Caption, "T10");
  for (const char* d : {"actQuickHelp", "actViewStopWatch", "Action38", "Action43", "actUnFoldAllRegions"}) {
    EXPECT_TRUE(IsDormantAction(d)) << d;
    // A dormant action still has to be in the table.
    EXPECT_TRUE(names.count(d)) << d;
  }
  EXPECT_FALSE(IsDormantAction("actAbout"));
}

TEST(ShellCore, ToolWindowsAndFloatingSizes) {
  EXPECT_EQ(ToolWindows().size(), 21u);
  std::set<std::string_view> ids;
  for (const auto& w : ToolWindows()) EXPECT_TRUE(ids.insert(w.Identity).second);
  struct {
    const char* Name;
    int W, H, MinW, MinH;
  } cases[] = {{"UTERM", 880, 700, 0, 0}, {"WCLOCK", 370, 230, 350, 200}, {"SPATHS", 580, 480, 500, 500},
               {"SSE", 350, 264, 0, 0},   {"ASCII", 555, 650, 0, 0}};
  for (const auto& c : cases) {
    // A fresh object for each case keeps the sizes of the previous window from passing for this
    // one.
    TFloatingSize s;
    ASSERT_TRUE(FloatingSizeOf(c.Name, s)) << c.Name;
    EXPECT_EQ(s.Width, c.W);
    EXPECT_EQ(s.Height, c.H);
    EXPECT_EQ(s.MinWidth, c.MinW);
    EXPECT_EQ(s.MinHeight, c.MinH);
  }
  TFloatingSize s;
  EXPECT_FALSE(FloatingSizeOf("", s));  // the project manager keeps the docking size
}

}  // namespace
}  // namespace test_shell_core
}  // namespace qb::ide
