// The designer's settings page offscreen: the character range check, the
// system font lists, the code-merge boxes and the keys written into the
// IDE's settings file (read back with Python's configparser).
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTest>
#include <cstdlib>

#include "designer/forms/designer_settings.h"
#include "window_fixture.h"

namespace qb::designer {
namespace test_settings {
namespace {

using qb::workspace::test::ReadAll;
using qb::workspace::test::TempDir;

// The tests set the page's widgets directly and drive saving and loading by messages sent through
// the control center, then judge the outcome from the widgets, the scripted dialogs and the bytes
// of the settings file. Each test makes its own page, whose constructor writes a small starting
// file, registers the controller and loads once, so a test starts from loaded defaults. Combo
// boxes are compared as whole lists, which checks the order of the entries as well as their text.
QStringList Items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// The member initializers run before the constructor body, so the path, the center and the dialogs
// are ready when the controller is made.
struct TSettingsPage {
  TSettingsPage() {
    // The temporary stream truncates the file and closes at the end of this statement, so the text
    // is on disk before the load.
    std::ofstream(file, std::ios::binary) << kIde;
    // The center takes ownership; the raw pointer kept here only gives access and must not be
    // deleted.
    centre.Register(std::unique_ptr<TController>(controller = new TSettingsController(file)));
    controller->Form().TaskDialog = &dialogs;
    centre.SendObject("load settings from INI", &controller->Form());
  }
  // The body runs before the members are destroyed, so the dialogs the form points to still exist
  // during the release.
  ~TSettingsPage() { centre.ReleaseAll(); }
  // The uneven spacing around "=" and the CRLF ends make the byte comparisons notice a rewrite
  // that merely reformats these sections.
  static constexpr const char* kIde = "[frmMain]\r\nLeft=10\r\nTop = 20\r\n\r\n[Messages]\r\nchbxHints_Checked=1\r\n";
  std::string file = TempDir() + "Settings.ini";
  TControlCenter& centre = ControlCenter();
  TSettingsController* controller = nullptr;
  qb::ide::TScriptedDialogs dialogs;
  TfrmSettings& Form() { return controller->Form(); }
};

TEST(DesignerSettings, TheCharacterRangeIsCheckedBeforeAnythingIsWritten) {
  struct TCase {
    int Start, End;
    bool Valid;
  };
  // The end must exceed the start and both must lie in 0 to 255: 254 to 255 passes, 255 to 255
  // fails, and -1 and 256 are each one step outside.
  for (const TCase& c : {TCase{32, 32, false}, TCase{0, 255, true}, TCase{255, 255, false}, TCase{254, 255, true},
                         TCase{-1, 10, false}, TCase{0, 256, false}, TCase{40, 30, false}})
    EXPECT_EQ(CharRangeValid(c.Start, c.End), c.Valid) << c.Start << " " << c.End;

  TSettingsPage p;
  bool keptOpen = false;
  p.Form().KeepOptionsOpen = [&] { keptOpen = true; };
  p.Form().StartChar->setValue(32);
  p.Form().EndChar->setValue(32);
  // The answer is queued first because the warning is raised while the save message is being
  // handled.
  p.dialogs.Answer(qb::ide::idOK);
  p.centre.SendObject("save settings to INI", &p.Form());
  EXPECT_TRUE(keptOpen);
  ASSERT_EQ(p.dialogs.Shown().size(), 1u);
  EXPECT_EQ(p.dialogs.Shown()[0].Title, "Warning");
  EXPECT_EQ(p.dialogs.Shown()[0].Instruction, "Invalid char set values.");
  EXPECT_EQ(p.dialogs.Shown()[0].Content, "End Char value should be greater than Start Char value.");
  EXPECT_EQ(p.Form().pageList->currentIndex(), 1) << "the Windows font page";
  EXPECT_EQ(ReadAll(p.file), TSettingsPage::kIde) << "nothing written";
}

TEST(DesignerSettings, SystemFontListsFollowTheFont) {
  TSettingsPage p;
  TfrmSettings& f = p.Form();
  f.SystemFontSelector->setCurrentText("Nouveau IBM");
  EXPECT_EQ(Items(f.SystemFontSize), (QStringList{"10", "12"}));
  EXPECT_EQ(Items(f.SystemFontChrSetComboBox), (QStringList{"0 - 127", "128 - 255"}));
  // The second font has a single range, so entries left over from the first would fail the
  // comparison.
  f.SystemFontSelector->setCurrentText("Roboto");
  EXPECT_EQ(Items(f.SystemFontSize), (QStringList{"8", "10", "12", "14", "18", "24"}));
  EXPECT_EQ(Items(f.SystemFontChrSetComboBox), (QStringList{"0 - 127"}));
}

TEST(DesignerSettings, CodeMergeBoxesFollowOnlyAtTheNextLoad) {
  TSettingsPage p;
  TfrmSettings& f = p.Form();
  f.show();
  ASSERT_TRUE(f.EnableCodeMergeChkBox->isChecked());  // the default
  ASSERT_TRUE(f.MergeResChkBox->isEnabled());
  // A fresh file's range is the page's own 32 to 127, so OK is taken.
  EXPECT_EQ(f.StartChar->value(), 32);
  EXPECT_EQ(f.EndChar->value(), 127);
  f.EnableCodeMergeChkBox->click();
  EXPECT_FALSE(f.EnableCodeMergeChkBox->isChecked());
  EXPECT_TRUE(f.MergeResChkBox->isEnabled());
  EXPECT_TRUE(f.ShowAutoMergeMsgChkBox->isEnabled());
  // The load takes its state from the file, so the unchecked box has to be saved first for the
  // dependent boxes to turn disabled.
  p.centre.SendObject("save settings to INI", &f);
  p.centre.SendObject("load settings from INI", &f);
  EXPECT_FALSE(f.MergeResChkBox->isEnabled());
  EXPECT_FALSE(f.ShowMergeManuallyMsgChkBox->isEnabled());
}

TEST(DesignerSettings, OkWritesTheKeysAndLeavesTheIdeSectionsAlone) {
  TSettingsPage p;
  TfrmSettings& f = p.Form();
  f.StartChar->setValue(0);
  f.EndChar->setValue(255);
  f.FontSizeSelector->setCurrentText("14");
  f.BoldFontBtn->setChecked(true);
  f.StrikeoutFontBtn->setChecked(true);
  f.SystemFontSelector->setCurrentText("Nouveau IBM");
  // Index 1 is "128 - 255", expected below as the separate keys 128 and 255.
  f.SystemFontChrSetComboBox->setCurrentIndex(1);
  p.centre.SendObject("save settings to INI", &f);
  EXPECT_TRUE(p.dialogs.Shown().empty());
  const std::string text = ReadAll(p.file);
  EXPECT_EQ(text.substr(0, std::string(TSettingsPage::kIde).size()), TSettingsPage::kIde);
  // Python's configparser reads what was written.
  const std::string script = TempDir() + "read_settings.py";
  const std::string out = TempDir() + "settings_keys.txt";
  // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
  // lower, and without interpolation a percent sign stays literal.
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.ConfigParser(interpolation=None)\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1])\n"
                           "with open(sys.argv[2], 'w') as o:\n"
                           "  for s in c.sections():\n"
                           "    for k, v in c.items(s):\n"
                           "      o.write(s + '.' + k + '=' + v + '\\n')\n";
  ASSERT_EQ(std::system(("python3 '" + script + "' '" + p.file + "' '" + out + "'").c_str()), 0);
  const std::string keys = ReadAll(out);
  // These are substring searches: an entry ending in "=" only proves that the key exists, whatever
  // its value.
  for (const char* k :
       {"frmMain.Left=10", "frmMain.Top=20", "Messages.chbxHints_Checked=1", "Settings.FontStartChar=0",
        "Settings.FontEndChar=255", "Settings.FontSize=14", "Settings.SystemFontName=Nouveau IBM",
        "Settings.SystemFontStartChar=128", "Settings.SystemFontEndChar=255", "Settings.CodeMergeEnabled=",
        "Settings.ShowCodeGeneratedMsg=", "Settings.ActiveNode=", "Settings.FontColor=", "Settings.SystemFontColor="})
    EXPECT_NE(keys.find(k), std::string::npos) << k << "\n" << keys;
  // The style bits follow the buttons.
  EXPECT_EQ(TSettingsModel(p.file).GetFontStyle(), kFontStyleBold | kFontStyleStrikeOut);
}

}  // namespace
}  // namespace test_settings
}  // namespace qb::designer
