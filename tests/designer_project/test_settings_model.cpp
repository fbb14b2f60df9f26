// The designer's settings in [Settings] of the IDE's settings file.
#include <gtest/gtest.h>

#include "designer/core/settings_model.h"
#include "tests/designer_project/project_fixture.h"

namespace qb::designer::test {
namespace test_settings_model {
namespace {

namespace fs = std::filesystem;

// Keeps the name and the carried object of each command in the order of arrival, entry i of one
// list belonging to entry i of the other. The pointers are not owned, so the objects must live as
// long as they are compared.
class TRecordingObserver : public IObserver {
 public:
  void Update(TCommand& command) override {
    Names.push_back(command.GetName());
    Objects.push_back(command.GetObject());
  }
  std::vector<std::string> Names;
  std::vector<TObject*> Objects;
};

// Used for an empty file and for a missing one, so both have to read the same. In the second case
// it also shows that the setters called before it changed nothing.
void ExpectDefaults(const TSettingsModel& model) {
  EXPECT_EQ(model.GetActiveNode(), 0);
  EXPECT_TRUE(model.GetCodeMergeEnabled());
  EXPECT_FALSE(model.GetMergeResources());
  EXPECT_TRUE(model.GetShowAutoMergeMsg());
  EXPECT_TRUE(model.GetShowMergeManuallyMsg());
  EXPECT_EQ(model.GetMergeManuallyAnswer(), 6);
  EXPECT_TRUE(model.GetShowHintOnUselected());
  EXPECT_TRUE(model.GetShowCodeGeneratedMsg());
  EXPECT_EQ(model.GetFontName(), "");
  EXPECT_EQ(model.GetFontSize(), 0);
  EXPECT_EQ(model.GetFontColor(), 0);
  EXPECT_EQ(model.GetFontStyle(), 0);
  // The Windows font's range defaults to the settings page's own 32..127,
  // which the page's range check accepts.
  EXPECT_EQ(model.GetFontStartChar(), 32);
  EXPECT_EQ(model.GetFontEndChar(), 127);
  EXPECT_EQ(model.GetSystemFontName(), "");
  EXPECT_EQ(model.GetSystemFontSize(), 0);
  EXPECT_EQ(model.GetSystemFontColor(), 0);
  EXPECT_EQ(model.GetSystemFontStartChar(), 0);
  EXPECT_EQ(model.GetSystemFontEndChar(), 0);
}

TEST(DesignerSettingsModel, EmptyFileGivesTheDefaults) {
  const fs::path folder = qb::test::ScratchFolder("settings");
  // The file is made before the model, whose constructor decides whether there is a file to work
  // with; being empty does not matter.
  WriteAll(folder / "settings.ini", "");
  TSettingsModel model((folder / "settings.ini").string());
  EXPECT_TRUE(model.HasIniFile());
  EXPECT_EQ(model.Section(), "Settings");
  ExpectDefaults(model);
}

// If the file is missing at construction, the model has no section and its setters have no effect:
// the value is neither kept in memory nor written to a new file.
TEST(DesignerSettingsModel, WithoutAFileNothingIsCreated) {
  const fs::path folder = qb::test::ScratchFolder("nosettings");
  TSettingsModel model((folder / "settings.ini").string());
  EXPECT_FALSE(model.HasIniFile());
  EXPECT_EQ(model.Section(), "");
  model.SetCodeMergeEnabled(false);
  model.SetFontName("Arial");
  model.SetFontStyle(kFontStyleBold);
  ExpectDefaults(model);
  EXPECT_TRUE(fs::is_empty(folder));
}

// Each write sets all four keys, with 0 for a style that is not in the value. That is how an
// earlier style is taken back.
TEST(DesignerSettingsModel, FontStyleIsFourBooleanKeys) {
  const fs::path folder = qb::test::ScratchFolder("style");
  WriteAll(folder / "settings.ini", "");
  TSettingsModel model((folder / "settings.ini").string());
  model.SetFontStyle(kFontStyleBold | kFontStyleStrikeOut);
  EXPECT_EQ(ConfigParserSection(folder / "settings.ini", "Settings"),
            "FontStyleBold=1\nFontStyleItalic=0\nFontStyleStrikeout=1\nFontStyleUnderline=0\n");
  EXPECT_EQ(model.GetFontStyle(), kFontStyleBold | kFontStyleStrikeOut);
  // This value shares no bit with the first one, so a key left at 1 would show up in the read
  // below.
  model.SetFontStyle(kFontStyleItalic | kFontStyleUnderline);
  EXPECT_EQ(model.GetFontStyle(), kFontStyleItalic | kFontStyleUnderline);
}

TEST(DesignerSettingsModel, SharesTheIdeSettingsFileKeyByKey) {
  const fs::path folder = qb::test::ScratchFolder("shared");
  // The IDE names its file "Settings.ini"; the designer asks for
  // "settings.ini" and finds the same file.
  WriteAll(folder / "Settings.ini", CrLf({"[frmMain]", "Left=10", "; the IDE's own", "[Settings]", "FontSize=9"}));
  TSettingsModel model((folder / "settings.ini").string());
  ASSERT_TRUE(model.HasIniFile());
  // The 9 stands only in the file written above, so reading it proves that the lower-case name led
  // to that file.
  EXPECT_EQ(model.GetFontSize(), 9);
  model.SetFontName("DejaVu Sans");
  // Colours are stored as decimal numbers: 0x0000FF appears as FontColor=255 in the section below.
  model.SetFontColor(0x0000FF);
  model.SetMergeManuallyAnswer(7);
  model.SetCodeMergeEnabled(false);
  // Another writer changes the file meanwhile: the model reads every value
  // from the file and writes only its own key.
  std::string text = ReadAll(folder / "Settings.ini");
  // 7 is the length of "Left=10". If the text were not found, find would give npos and replace
  // would throw, which fails the test.
  text.replace(text.find("Left=10"), 7, "Left=20");
  WriteAll(folder / "Settings.ini", text);
  // This write comes after the foreign change. A model that wrote back a copy read earlier would
  // return Left to 10.
  model.SetSystemFontSize(12);
  EXPECT_EQ(ConfigParserSection(folder / "Settings.ini", "frmMain"), "Left=20\n");
  // The expected keys stand in alphabetical order, not in the order in which they were written:
  // FontSize was in the file first.
  EXPECT_EQ(ConfigParserSection(folder / "Settings.ini", "Settings"),
            "CodeMergeEnabled=0\nFontColor=255\nFontName=DejaVu Sans\nFontSize=9\nMergeManuallyAnswer=7\n"
            "SystemFontSize=12\n");
  EXPECT_EQ(model.GetFontName(), "DejaVu Sans");
  EXPECT_FALSE(model.GetCodeMergeEnabled());
  EXPECT_EQ(model.GetMergeManuallyAnswer(), 7);
  // A rewrite from the parsed keys alone would lose the comment line.
  EXPECT_NE(ReadAll(folder / "Settings.ini").find("; the IDE's own"), std::string::npos);
  // No second file beside the IDE's.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// NotifyObject wraps a name and an object in a command and passes on only the names the model
// knows, to each attached observer in turn. Of the seven names tried five arrive; the last one
// differs only by its capital S, so the comparison minds the case.
TEST(DesignerSettingsModel, NotifiesOnlyItsCommands) {
  // Notifying does not depend on the file, so a path that does not exist will do.
  TSettingsModel model("/nonexistent/settings.ini");
  TRecordingObserver first, second;
  model.Attach(&first);
  model.Attach(&second);
  TObject control;
  for (const char* name : {"setting has changed", "adjust system size combo", "adjust system charset combo",
                           "start char invalid", "load settings from INI", "save settings to INI", "Setting has changed"})
    model.NotifyObject(name, &control);
  const std::vector<std::string> expected = {"setting has changed", "adjust system size combo",
                                             "adjust system charset combo", "start char invalid",
                                             "load settings from INI"};
  EXPECT_EQ(first.Names, expected);
  EXPECT_EQ(second.Names, expected);
  for (TObject* carried : first.Objects) EXPECT_EQ(carried, &control);  // and it was not freed

  first.Names.clear();
  TCommand size("adjust system size combo"), other("setting has changed");
  // NotifyCommand is narrower than NotifyObject: "setting has changed" passes there but is dropped
  // here, and a null command is ignored.
  model.NotifyCommand(&size);
  model.NotifyCommand(&other);
  model.NotifyCommand(nullptr);
  EXPECT_EQ(first.Names, std::vector<std::string>{"adjust system size combo"});
}

}  // namespace
}  // namespace test_settings_model
}  // namespace qb::designer::test
