// The Options dialog and the Messages window, driven offscreen as a user
// drives them.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "ide/shell/build/options_dialog.h"
#include "ide/shell/build/colour_schemes.h"
#include "road_fixture.h"

namespace qb::test {
namespace test_windows {
namespace {

using namespace qb::ide;

void Grab(QWidget& w, const std::string& name) {
  const fs::path dir = fs::path(QB_BINARY_DIR) / "tests" / "ide_build_shots";
  fs::create_directories(dir);
  w.grab().save(QString::fromStdString((dir / name).string()));
}

QCheckBox* Box(QWidget& w, const char* name) { return w.findChild<QCheckBox*>(name); }
TRadioGroupBox* Group(QWidget& w, const char* name) { return w.findChild<TRadioGroupBox*>(name); }
// A click on the box's indicator, as a user clicks it.
void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

TEST(OptionsDialog, DefaultsFromAnEmptySettingsFile) {
  const fs::path file = ScratchFolder("opts") / "Settings.ini";
  WriteAll(file, "");
  platform::TIniFile ini(file.string());
  TRecordingDialogs dialogs;
  TfrmOptions d(ini, &dialogs);
  d.ApplyStartupState();
  d.RestoreSettings();
  TRadioGroupBox* source = Group(d, "RadioGroup1");
  EXPECT_EQ(source->ItemText(source->ItemIndex()), "&Reload file, but do not prompt");
  TRadioGroupBox* project = Group(d, "RadioGroupProject");
  EXPECT_EQ(project->ItemText(project->ItemIndex()), "&Ignore externally made changes");
  EXPECT_TRUE(Box(d, "CheckBox4")->isChecked());   // "Save &Breakpoints"
  EXPECT_FALSE(Box(d, "CheckBox3")->isChecked());  // "Restore &All Opened Files"
  EXPECT_TRUE(Box(d, "CheckBox16")->isChecked());
  EXPECT_EQ(d.SchemeName(), "quorDream");
  EXPECT_EQ(d.findChild<QSpinBox*>("JvSpinEdit1")->value(), 3);
  EXPECT_TRUE(d.findChild<QSpinBox*>("JvSpinEdit1")->isEnabled());
  EXPECT_EQ(d.findChild<QComboBox*>("ComboBox3")->currentText(), "Three");
  EXPECT_EQ(Group(d, "AdvOfficeRadioGroup1")->ItemText(0), "'");
  EXPECT_EQ(Group(d, "rgBuildMessages")->ItemIndex(), 1);
  EXPECT_FALSE(Box(d, "JvXPCheckbox5")->isEnabled());
  EXPECT_TRUE(d.LoadLastProject());
  // The build reads: default level 3, -Y and -DL on.
  const TBuildOptions o = d.BuildOptions();
  EXPECT_EQ(o.OptimizationLevel, 3);
  EXPECT_TRUE(o.DynamicLinkStrings && o.BuildAllAsLibrary && o.GenerateAsm && o.GenerateList);
  EXPECT_FALSE(o.AlwaysBuildAll || o.LongHexFormat || o.IncludeSourceLines || o.AlwaysShowMessages);
  EXPECT_FALSE(Box(d, "AdvOfficeCheckBox14")->isVisible());

  // OK without a change closes with Cancel and applies nothing.
  int applied = 0;
  d.OnApplyOptions = [&] { ++applied; };
  d.show();
  d.ShowOutputPage();
  EXPECT_EQ(d.CurrentPage(), 5);
  Grab(d, "options_output.png");
  d.SelectItem("Editor Settings");
  Grab(d, "options_settings.png");
  QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_FALSE(ini.ValueExists("frmOptions2", "CheckBox4"));  // no named value written
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(dialogs.Calls.empty());
}

TEST(OptionsDialog, ChangesAreAppliedStoredAndRestored) {
  const fs::path file = ScratchFolder("opts") / "Settings.ini";
  platform::TIniFile ini(file.string());
  TRecordingDialogs dialogs;
  {
    TfrmOptions d(ini, &dialogs);
    d.RestoreSettings();
    int applied = 0;
    d.OnApplyOptions = [&] { ++applied; };
    d.show();
    QPushButton* apply = d.findChild<QPushButton*>("btnApply");
    EXPECT_FALSE(apply->isEnabled());
    d.ShowOutputPage();
    // "Generate ASM file" off switches its three followers off.
    Click(Box(d, "AdvOfficeCheckBox2"));
    for (const char* name : {"AdvOfficeCheckBox3", "AdvOfficeCheckBox4", "AdvOfficeCheckBox5"})
      EXPECT_FALSE(Box(d, name)->isChecked()) << name;
    d.findChild<QComboBox*>("ComboBox3")->setCurrentIndex(1);
    EXPECT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(apply->isEnabled());
    // Code folding off takes "Show Indent Guides" with it.
    d.SelectItem("Editor Settings");
    Box(d, "AdvOfficeCheckBox11")->setChecked(true);
    Click(Box(d, "AdvOfficeCheckBox10"));
    EXPECT_FALSE(Box(d, "AdvOfficeCheckBox11")->isChecked());
    EXPECT_FALSE(Box(d, "AdvOfficeCheckBox11")->isEnabled());
    // Auto save off disables the interval; spelling on enables "Case Sensitive".
    const bool before = Box(d, "CheckBox11")->isChecked();
    Click(Box(d, "CheckBox11"));
    EXPECT_TRUE(before);
    EXPECT_FALSE(Box(d, "CheckBox11")->isChecked());
    EXPECT_FALSE(d.findChild<QSpinBox*>("JvSpinEdit1")->isEnabled());
    Box(d, "JvXPCheckbox5")->setChecked(true);
    Box(d, "CheckBox3")->setChecked(true);
    // Closed with the close box after a change: "Apply changes?", No.
    dialogs.Answer = idNo;
    d.close();
    EXPECT_EQ(dialogs.Calls, std::vector<std::string>{"confirm: Apply changes?"});
    // No wrote no named value, yet the box keeps its state (the stored
    // property), and "Case Sensitive" is unchecked after the restore.
    EXPECT_EQ(ini.ReadString("frmOptions2", "CheckBox3", "?"), "0");
    EXPECT_TRUE(Box(d, "CheckBox3")->isChecked());
    EXPECT_FALSE(Box(d, "JvXPCheckbox5")->isChecked());
    EXPECT_EQ(ini.ReadString("frmOptions2", "cb_auto_updates_Checked", ""), "True");
    EXPECT_EQ(ini.ReadString("frmOptions2", "ComboBox3_ItemIndex", ""), "1");
    EXPECT_EQ(ini.ReadString("frmOptions2", "jvSpinEdit1_enabled", ""), "0");
    // Cancel after a change asks nothing.
    d.show();
    Box(d, "CheckBox4")->setChecked(false);
    QTest::mouseClick(d.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    EXPECT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // OK after a change applies and closes with OK.
    d.show();
    Box(d, "cbCloseWhenFinished")->setChecked(true);
    QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(ini.ReadString("frmOptions2", "CheckBox3", "?"), "1");
    ASSERT_TRUE(ini.UpdateFile());
  }
  // A new dialog over the written file shows the same settings.
  platform::TIniFile again(file.string());
  TfrmOptions d(again, &dialogs);
  d.RestoreSettings();
  const TBuildOptions o = d.BuildOptions();
  EXPECT_FALSE(o.GenerateAsm || o.IncludeHexOpcodes);
  EXPECT_EQ(o.OptimizationLevel, 1);
  EXPECT_TRUE(o.CloseWhenFinished);
  EXPECT_TRUE(Box(d, "CheckBox3")->isChecked());
  EXPECT_FALSE(Box(d, "CheckBox4")->isChecked());
  EXPECT_FALSE(Box(d, "AdvOfficeCheckBox10")->isChecked());
  EXPECT_FALSE(d.findChild<QSpinBox*>("JvSpinEdit1")->isEnabled());
  // "Load Last Project On Startup" off is kept for the next start.
  Box(d, "chbLastProject")->setChecked(false);
  d.StoreSettings();
  TfrmOptions third(again, &dialogs);
  third.RestoreSettings();
  EXPECT_FALSE(third.LoadLastProject());
}

// A colour scheme whose name holds letters beyond ASCII: Options shows it
// chosen, and the name it hands on finds the scheme's file.
TEST(OptionsDialog, ASchemeNamedBeyondAsciiIsFoundAgain) {
  const std::string name = "Dunkel \xC3\xA4\xC3\xB6\xC3\xBC";  // "äöü" in UTF-8
  const fs::path folder = ScratchFolder("opts");
  WriteAll(folder / "quorDream.col", "[Identifier]\r\nForeground=0\r\n");
  WriteAll(folder / (name + ".col"), "[Identifier]\r\nForeground=255\r\n");
  platform::TIniFile ini((folder / "Settings.ini").string());
  ini.WriteString("frmOptions2", "cbColorScheme_ItemIndex", name);
  TRecordingDialogs dialogs;
  TfrmOptions d(ini, &dialogs);
  d.SetIdeFolder(folder.string());
  EXPECT_EQ(d.ColorPage()->SchemeName(), QString::fromUtf8(name.c_str()));
  EXPECT_EQ(d.SchemeName(), name);
  d.ApplySettings();
  EXPECT_EQ(d.SchemeName(), name);
  EXPECT_EQ(ini.ReadString("frmOptions2", "cbColorScheme_ItemIndex", ""), name);
  EXPECT_TRUE(fs::exists(folder / (d.SchemeName() + ".col")));
  EXPECT_TRUE(dialogs.Calls.empty());
}

TEST(MessagesWindow, FiltersColoursDoubleClickAndCopy) {
  TfrmBuildStatus w;
  w.resize(900, 260);
  TMessageList& list = w.Messages();
  TBuildMessages reader(list);
  std::vector<std::string> opened;
  int searchPaths = 0;
  w.OnOpenMessage = [&](const TIdeMessage& m) {
    opened.push_back(m.FileName + ":" + std::to_string(m.Line) + ":" + std::to_string(m.Column));
  };
  w.OnEditSearchPaths = [&] { ++searchPaths; };
  w.show();
  for (const char* line : {"1\t0\t \tqbavr -MSF -DBG -pATMEGA328P", "132\t45", "1000\t4\tm.qbas\tA hint",
                           "1501\t0\tlcd.qbas\tFile not found in search paths", "301\t6/3\tm.qbas\tSyntax error",
                           "2500\t0\tx\tother", "102\t \tdemo.qbpav\tFinished (with errors): 15 Dec 2026, 12:00:00"})
    reader.AddBuildMessage(line);
  QTableView* view = w.MessagesList();
  EXPECT_EQ(view->model()->rowCount(), 4);  // every filter off: hint, warning and error hidden
  EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString(), "Message Text");
  Click(w.chbxErrors());
  Click(w.chbxWarnings());
  ASSERT_EQ(view->model()->rowCount(), 6);
  EXPECT_EQ(list.Lines().size(), 5u);  // the hidden rows recorded no line
  Grab(w, "messages.png");

  auto rowRect = [&](int row) { return view->visualRect(view->model()->index(row, 2)); };
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowRect(3).center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowRect(3).center());
  EXPECT_EQ(opened, std::vector<std::string>{"m.qbas:6:3"});
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowRect(2).center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowRect(2).center());
  EXPECT_EQ(searchPaths, 1);  // 1501 edits the search paths
  w.Copyastext1Click();
  EXPECT_EQ(QApplication::clipboard()->text(), "0 1501 File not found in search paths lcd.qbas");
  w.ShowMessageAt(-1);
  w.ShowMessageAt(6);
  EXPECT_EQ(opened.size(), 1u);
  w.ShowMessageAt(0);
  EXPECT_EQ(opened.back(), " :0:0");  // the host finds no file named " "

  // Every row filtered out: "Copy all as text" leaves the clipboard alone.
  w.ClearMessages();
  reader.AddBuildMessage("1000\t1\tm\th");
  Click(w.chbxErrors());
  Click(w.chbxWarnings());
  QApplication::clipboard()->setText("kept");
  w.Copyallastext1Click();
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

}  // namespace
}  // namespace test_windows
}  // namespace qb::test
