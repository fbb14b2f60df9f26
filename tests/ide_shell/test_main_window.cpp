// The main window driven as a user drives it, offscreen, with its per-user
// folder and its IDE folder in scratch folders and every dialog scripted.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "ide/shell/action_table.h"
#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/shell/convertor.h"
#include "ide/shell/editor_container.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/main_window.h"
#include "ide/shell/shell_core.h"
#include "ide/shell/splash.h"
#include "ide/shell/splitter_style.h"
#include "platform/ini.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_main_window {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below a folder with its content.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    files[e.path().string()] = e.is_regular_file() ? ReadFile(e.path()) : "<dir>";
  return files;
}

fs::path GrabFolder() {
  fs::path p = fs::path(QB_BINARY_DIR) / "ide_shell_grabs";
  fs::create_directories(p);
  return p;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FIde = test::ScratchFolder("ide");
    FConfig = test::ScratchFolder("cfg");
  }
  void TearDown() override {
    if (FMain) {
      FMain->close();
      FMain.reset();
    }
  }
  std::string Ide() const { return FIde.string() + "/"; }
  std::string Config() const { return FConfig.string() + "/"; }

  TfrmMain& Start(QStringList args = {}) {
    TMainWindowSetup setup;
    setup.IdeFolder = Ide();
    setup.ConfigFolder = Config();
    setup.Arguments = args;
    setup.Dialogs = &Dialogs;
    setup.Opener = &Opener;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->OnOpenFile = [this](const QString& name) {
      Opened.append(name);
      return 0;
    };
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }
  // Closes the window as the user does; true when it closed.
  bool CloseMain() {
    bool closed = FMain->close();
    if (closed) FMain.reset();
    return closed;
  }
  std::string Setting(const char* key) {
    platform::TIniFile ini;
    ini.LoadFromFile(Config() + "Settings.ini");
    return ini.ReadString("frmMain", key, "<missing>");
  }

  fs::path FIde, FConfig;
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
  QStringList Opened;
};

TEST_F(MainWindowTest, FreshStartWritesTheFrameKeysAndNothingIntoTheIdeFolder) {
  std::ofstream(FIde / "UpdateVersion.ini") << "[UPDATE_VERSION]\r\nVersion=7.0.0.0\r\n";
  auto before = Snapshot(FIde);
  TfrmMain& main = Start();
  EXPECT_TRUE(fs::exists(FConfig / "AutoComplete.ini"));
  EXPECT_EQ(main.windowTitle(), "quorBasic Tavik for AVR v.7.0.0");
  EXPECT_EQ(main.StyleNumber(), kStyleWhidbey);  // no stored style
  ASSERT_TRUE(CloseMain());
  for (const TFrameKey& k : FrameKeys()) {
    std::string key(k.Key);
    if (key == "ComboBox1_ItemIndex")
      EXPECT_EQ(Setting("ComboBox1_ItemIndex"), "7");
    else if (key == "ShowCmd")
      EXPECT_EQ(Setting("ShowCmd"), "1");
    else
      EXPECT_EQ(Setting(key.c_str()), std::string(k.Default)) << key;
  }
  // The update address went to the user's copy only.
  EXPECT_EQ(Snapshot(FIde), before);
  EXPECT_TRUE(FMain == nullptr);
  platform::TIniFile user;
  ASSERT_TRUE(user.LoadFromFile(Config() + "UpdateVersion.ini"));
  // There is no default update server: the key is written back empty.
  EXPECT_TRUE(user.ValueExists("UPDATE_URL", "URL"));
  EXPECT_EQ(user.ReadString("UPDATE_URL", "URL", "x"), "");
  // The version still comes from the IDE folder, so a new installation
  // shows its own.
  EXPECT_FALSE(user.ValueExists("UPDATE_VERSION", "Version"));
  std::ofstream(FIde / "UpdateVersion.ini") << "[UPDATE_VERSION]\r\nVersion=7.1.0.0\r\n";
  EXPECT_EQ(Start().windowTitle(), "quorBasic Tavik for AVR v.7.1.0");
  EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST_F(MainWindowTest, StoredSettingsAreAppliedAndRewritten) {
  std::ofstream(FConfig / "AutoComplete.ini") << "[mine]\r\nkeep me\r\n";
  // Written by another program in lower case: found and used, not doubled.
  std::ofstream(FConfig / "settings.ini") << "[frmMain]\r\nShowCmd=6\r\nComboBox1_ItemIndex=12\r\nShowHints=False\r\n";
  TfrmMain& main = Start();
  EXPECT_EQ(main.StyleNumber(), kStyleLightSilver);
  EXPECT_EQ(main.ComboBox1->currentText(), "Light Silver");
  ASSERT_TRUE(CloseMain());
  EXPECT_EQ(ReadFile(FConfig / "AutoComplete.ini"), "[mine]\r\nkeep me\r\n");
  EXPECT_FALSE(fs::exists(FConfig / "Settings.ini"));
  platform::TIniFile ini;
  ASSERT_TRUE(ini.LoadFromFile(Config() + "settings.ini"));
  EXPECT_EQ(ini.ReadString("frmMain", "ShowCmd", ""), "1");
  EXPECT_EQ(ini.ReadString("frmMain", "ShowHints", ""), "False");  // a stored value stays
  EXPECT_EQ(ini.ReadString("frmMain", "ComboBox1_ItemIndex", ""), "8");
}

// A size stored on a larger screen opens no larger than this one.
TEST_F(MainWindowTest, AStoredSizeLargerThanTheScreenIsCut) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  std::ofstream(FConfig / "Settings.ini") << "[frmMain]\r\nLeft=0\r\nTop=0\r\nWidth=" << room.width() + 400
                                          << "\r\nHeight=" << room.height() + 300 << "\r\n";
  TfrmMain& main = Start();
  EXPECT_LE(main.height(), room.height());
  EXPECT_LE(main.width(), room.width());
}

TEST_F(MainWindowTest, DesignerSettingsWrittenMeanwhileSurviveTheSave) {
  std::ofstream(FConfig / "Settings.ini") << "[frmMain]\r\nShowHints=False\r\n[Settings]\r\nFontSize=9\r\n";
  Start();
  // The screen designer writes its keys into the file while the IDE runs.
  platform::TIniFile designer(Config() + "Settings.ini");
  designer.WriteString("Settings", "FontName", "DejaVu Sans");
  designer.WriteString("Settings", "FontSize", "12");
  ASSERT_TRUE(designer.UpdateFile());
  ASSERT_TRUE(CloseMain());
  platform::TIniFile saved;
  ASSERT_TRUE(saved.LoadFromFile(Config() + "Settings.ini"));
  EXPECT_EQ(saved.ReadString("Settings", "FontName", ""), "DejaVu Sans");
  EXPECT_EQ(saved.ReadString("Settings", "FontSize", ""), "12");
  EXPECT_EQ(saved.ReadString("frmMain", "ShowHints", ""), "False");
}

TEST_F(MainWindowTest, DamagedFilesAreReportedOnceAndReplacedAtTheNextSave) {
  std::string junk("[frmMain]\r\nShowCmd=3\0\0\xff\xfe", 24);
  std::ofstream(FConfig / "Settings.ini", std::ios::binary) << junk;
  std::ofstream(FConfig / "docking.ini", std::ios::binary) << "[ToolbarDock]\r\nState=not base64 !!\r\n";
  fs::create_directories(FConfig / "Layouts");
  std::ofstream(FConfig / "Layouts" / "Broken.dat", std::ios::binary) << "QBLAYOUT 1\ngarbage";
  std::ofstream(FConfig / "Settings.ini", std::ios::binary | std::ios::app) << "";
  TfrmMain& main = Start();
  (void)main;
  std::vector<std::string> instructions;
  for (const auto& d : Dialogs.Shown()) instructions.push_back(d.Kind.toStdString() + ":" + d.Content.toStdString());
  EXPECT_EQ(instructions, (std::vector<std::string>{"ShowError:\"Settings.ini\" is damaged",
                                                    "ShowError:\"docking.ini\" is damaged",
                                                    "ShowError:Failed to load \"Broken\""}));
  // The damaged file is still there while the IDE runs.
  EXPECT_EQ(ReadFile(FConfig / "Settings.ini"), junk);
  ASSERT_TRUE(CloseMain());
  EXPECT_EQ(Setting("ShowCmd"), "1");
  EXPECT_EQ(ReadFile(FConfig / "Settings.ini").find('\0'), std::string::npos);
}

TEST_F(MainWindowTest, LayoutsAreSavedAskedForAndRestored) {
  TfrmMain& main = Start();
  EXPECT_EQ(main.ComboBox2->count(), 0);
  // A new name: saved without a question.
  main.ComboBox2->setEditText("Mine");
  main.Action("actSaveLayout")->trigger();
  EXPECT_TRUE(Dialogs.Shown().empty());
  EXPECT_TRUE(fs::exists(FConfig / "Layouts" / "Mine.dat"));
  EXPECT_EQ(main.ComboBox2->findText("Mine"), 0);
  // An existing name: asked first; No keeps the old file.
  main.HidePanel("Messages");
  std::string old = ReadFile(FConfig / "Layouts" / "Mine.dat");
  Dialogs.Answer(idNo);
  main.Action("actSaveLayout")->trigger();
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Overwrite \"Mine\"?");
  EXPECT_EQ(ReadFile(FConfig / "Layouts" / "Mine.dat"), old);
  Dialogs.Answer(idYes);
  main.ShowPanel("Breakpoints");
  main.Action("actSaveLayout")->trigger();
  EXPECT_NE(ReadFile(FConfig / "Layouts" / "Mine.dat"), old);
  // The system layout, in any case.
  for (const char* name : {"Default", "DEFAULT"}) {
    Dialogs.Clear();
    main.ComboBox2->setEditText(name);
    main.Action("actSaveLayout")->trigger();
    main.Action("actRemoveLayout")->trigger();
    ASSERT_EQ(Dialogs.Shown().size(), 2u) << name;
    EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Cannot override system section");
    EXPECT_EQ(Dialogs.Shown()[1].Instruction, "Cannot delete system section");
    EXPECT_FALSE(fs::exists(FConfig / "Layouts" / (std::string(name) + ".dat")));
  }
  // A name that would leave the layouts folder is refused.
  Dialogs.Clear();
  main.ComboBox2->setEditText("../Settings");
  main.Action("actSaveLayout")->trigger();
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Content, "Failed to save \"../Settings\"");
  // The layout in use is saved at close and restored at the next start.
  main.ComboBox2->setCurrentIndex(main.ComboBox2->findText("Mine"));
  main.Action("actSetLayout")->trigger();
  EXPECT_FALSE(main.IsPanelVisible("Messages"));
  EXPECT_TRUE(main.IsPanelVisible("Breakpoints"));
  ASSERT_TRUE(CloseMain());
  EXPECT_EQ(Setting("LastLayout"), "Mine");
  TfrmMain& again = Start();
  EXPECT_EQ(again.ComboBox2->currentText(), "Mine");
  EXPECT_FALSE(again.IsPanelVisible("Messages"));
  EXPECT_TRUE(again.IsPanelVisible("Breakpoints"));
  // Delete asks, then removes file and entry.
  Dialogs.Clear();
  Dialogs.Answer(idYes);
  again.Action("actRemoveLayout")->trigger();
  EXPECT_EQ(Dialogs.Shown().at(0).Instruction, "Delete \"Mine\"?");
  EXPECT_FALSE(fs::exists(FConfig / "Layouts" / "Mine.dat"));
  EXPECT_EQ(again.ComboBox2->count(), 0);
}

// A layout whose name holds letters beyond ASCII (and beyond the 8-bit code
// page) is the one in use at the next start.
TEST_F(MainWindowTest, ALayoutNamedBeyondAsciiIsRestored) {
  const std::string name = "Mein \xC3\xA4\xC3\xB6\xC3\xBC \xD0\xB6";  // "äöü", Cyrillic "ж"
  TfrmMain& main = Start();
  main.ComboBox2->setEditText(QString::fromUtf8(name.c_str()));
  main.Action("actSaveLayout")->trigger();
  EXPECT_TRUE(Dialogs.Shown().empty());
  EXPECT_TRUE(fs::exists(FConfig / "Layouts" / (name + ".dat")));
  ASSERT_TRUE(CloseMain());
  EXPECT_EQ(Setting("LastLayout"), name);
  TfrmMain& again = Start();
  EXPECT_EQ(again.ComboBox2->currentText(), QString::fromUtf8(name.c_str()));
}

TEST_F(MainWindowTest, ToolWindowsFloatAtTheirSizesAndEscHidesThem) {
  TfrmMain& main = Start();
  for (std::string_view id : {"{7541D8A8-547B-4232-BF83-1F75940EB1B9}", "{6D35EB9F-6539-48FC-B215-2BDF2C61AB36}"})
    ASSERT_NE(main.Panel(QString::fromUtf8(id.data(), int(id.size()))), nullptr);
  struct {
    const char* Name;
    QSize Size;
  } cases[] = {{"UTERM", {880, 700}}, {"WCLOCK", {370, 230}}};
  for (const auto& c : cases) {
    QDockWidget* d = main.Panel(c.Name);
    main.ShowPanel(c.Name);
    d->setFloating(true);
    QApplication::processEvents();
    EXPECT_EQ(d->size(), c.Size) << c.Name;
  }
  EXPECT_EQ(main.Panel("WCLOCK")->minimumSize(), QSize(350, 200));
  EXPECT_EQ(main.Panel(" Orventa Usart Terminal"), main.Panel("UTERM"));
  // Every tool window of the table exists, with its caption and identity.
  EXPECT_EQ(main.ToolDocks().size(), 23);
  EXPECT_NE(main.Panel("Quick Converter")->findChild<TfrmConvertor*>(), nullptr);
  // Esc in a tool window hides its panel; the view action follows.
  main.ShowPanel("Bookmarks");
  EXPECT_TRUE(main.Action("ActViewBookmarks")->isChecked());
  QTest::keyClick(main.Panel("Bookmarks")->widget(), Qt::Key_Escape);
  EXPECT_FALSE(main.IsPanelVisible("Bookmarks"));
  EXPECT_FALSE(main.Action("ActViewBookmarks")->isChecked());
  main.Action("ActViewBookmarks")->trigger();
  EXPECT_TRUE(main.IsPanelVisible("Bookmarks"));
  EXPECT_TRUE(main.SetPanelCaption("Bookmarks", "Marks"));
  EXPECT_EQ(main.Panel("Bookmarks"), nullptr);
  EXPECT_EQ(main.Panel("Marks")->objectName(), "{71C7DA76-604A-4D06-8E36-4585F53A8EEE}");
}

// Every action in a menu, submenus included.
void MenuActions(QMenu* menu, QList<QAction*>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu())
      MenuActions(a->menu(), out);
    else
      out.append(a);
  }
}

TEST_F(MainWindowTest, ActionsAndMenus) {
  TfrmMain& main = Start();
  EXPECT_EQ(main.MainActionList().size(), 222);
  std::map<QString, int> counts;
  for (QAction* a : main.MainActionList()) ++counts[a->property("category").toString()];
  EXPECT_EQ(counts["View"], 44);
  EXPECT_EQ(counts["Edit"], 37);
  EXPECT_EQ(counts[""], 19);
  EXPECT_EQ(main.AllTools().size(), 10);
  // Every menu item refers to an action of the table or (in the Tools
  // menu) to an external tool.
  QList<QAction*> items;
  for (QAction* top : main.menuBar()->actions()) MenuActions(top->menu(), items);
  std::set<QAction*> known(main.MainActionList().begin(), main.MainActionList().end());
  known.insert(main.AllTools().begin(), main.AllTools().end());
  EXPECT_GT(items.size(), 100);
  for (QAction* a : items) EXPECT_TRUE(known.count(a)) << a->text().toStdString();
  for (const TActionDef& def : MainActions()) {
    if (IsDormantAction(def.Name)) {
      EXPECT_FALSE(main.Action(QString::fromUtf8(def.Name.data(), int(def.Name.size())))->isEnabled()) << def.Name;
    }
  }
  QAction* quick = main.Action("actQuickHelp");
  EXPECT_EQ(quick->text(), "Quick Help");
  EXPECT_FALSE(quick->isEnabled());
  EXPECT_TRUE(std::count(items.begin(), items.end(), quick));
  for (const char* outside : {"actHIDTerminal", "actUDPTerminal", "actUSBHIDBootloader", "actPackageManager"})
    EXPECT_FALSE(main.Action(outside)->isVisible()) << outside;
  EXPECT_TRUE(main.Action("actAbout")->isEnabled());
  EXPECT_EQ(main.Action("actStartPage")->shortcut(), QKeySequence("Ctrl+Alt+W"));
  EXPECT_EQ(main.Action("actShowOptions")->shortcut(), QKeySequence("Alt+F12"));
  // Toolbars: the View menu toggles them; the check mark follows the bar
  // when it is closed some other way.
  QToolBar* file = main.Toolbar("ToolbarFile");
  QAction* view = main.Action("actViewToolbarFile");
  EXPECT_TRUE(file->isVisible());
  view->trigger();
  EXPECT_FALSE(file->isVisible());
  EXPECT_FALSE(view->isChecked());
  view->trigger();
  EXPECT_TRUE(file->isVisible());
  EXPECT_TRUE(view->isChecked());
  file->toggleViewAction()->trigger();  // the bar's own close
  EXPECT_FALSE(view->isChecked());
  file->toggleViewAction()->trigger();
  EXPECT_TRUE(view->isChecked());
}

TEST_F(MainWindowTest, HandOverOpensEveryExistingFileInOrder) {
  std::ofstream(FIde / "a.qbas") << "program a\n";
  std::ofstream(FIde / "b.qbas") << "program b\n";
  QString a = QString::fromStdString((FIde / "a.qbas").string());
  QString b = QString::fromStdString((FIde / "b.qbas").string());
  TfrmMain& main = Start();
  auto data = [](QStringList names) {
    QByteArray d;
    for (const QString& n : names) d += n.toUtf8() + '\0';
    return d + '\0';
  };
  EXPECT_EQ(main.WMCopyData(data({a, b})), 1);
  EXPECT_EQ(Opened, (QStringList{a, b}));
  // A name that is no file is passed over; the names after it are opened.
  EXPECT_EQ(main.WMCopyData(data({"/no/such/file.qbas", b, a})), 1);
  EXPECT_EQ(main.WMCopyData(data({"--help"})), 1);
  EXPECT_EQ(main.WMCopyData(QByteArray()), 1);
  EXPECT_EQ(Opened, (QStringList{a, b, b, a}));
  // Files of the command line are opened in order at start-up.
  ASSERT_TRUE(CloseMain());
  Opened.clear();
  Start({b, "/no/such/file", a});
  EXPECT_EQ(Opened, (QStringList{b, a}));
}

TEST_F(MainWindowTest, TheLastProjectOpensAtStartUp) {
  fs::create_directories(FIde / "proj");
  for (const char* f : {"proj/p.qbpav", "proj/all.qbavgroup", ".qbavgroup"}) std::ofstream(FIde / f) << "x";
  struct {
    const char* Stored;
    const char* Project;  // opened as a project
    const char* Group;    // opened as a group
  } cases[] = {{"proj/p.qbpav", "proj/p.qbpav", ""},
               {"proj/all.qbavgroup", "", "proj/all.qbavgroup"},
               {".qbavgroup", "", ".qbavgroup"},  // the full name holds it after the first character
               {"proj/missing.qbpav", "", ""}};
  for (const auto& c : cases) {
    std::ofstream(FConfig / "Settings.ini") << "[frmMain]\r\nLast Project=" << c.Stored << "\r\n";
    QStringList projects, groups;
    TMainWindowSetup setup;
    setup.IdeFolder = Ide();
    setup.ConfigFolder = Config();
    setup.Dialogs = &Dialogs;
    setup.Opener = &Opener;
    TfrmMain main(setup);
    main.OnOpenProject = [&](const QString& n) { return projects.append(n), 0; };
    main.OnOpenProjectGroup = [&](const QString& n) { return groups.append(n), 0; };
    main.show();
    auto expect = [&](const char* rel) {
      return *rel ? QStringList{QString::fromStdString((FIde / rel).lexically_normal().string())} : QStringList{};
    };
    EXPECT_EQ(projects, expect(c.Project)) << c.Stored;
    EXPECT_EQ(groups, expect(c.Group)) << c.Stored;
    main.close();
  }
}

TEST(SplitterStyle, GripInTheMiddleAndNothingOnShortSplitters) {
  TSplitterStyle style;
  for (int length : {39, 100}) {
    QImage img(length, 5, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    style.DrawSplitter(&p, img.rect(), 0);
    p.end();
    int painted = 0, middle = 0;
    for (int x = 0; x < length; ++x)
      for (int y = 0; y < 5; ++y)
        if (qAlpha(img.pixel(x, y)) > 150) (x >= 30 && x < 70 ? middle : painted)++;
    if (length == 39) {
      EXPECT_EQ(painted + middle, 0);
    } else {
      EXPECT_GT(middle, 10);   // the grip's dots
      EXPECT_EQ(painted, 0);   // only the faint line outside it
    }
  }
}

TEST_F(MainWindowTest, ClosingWaitsForABuildAndAPageThatRefuses) {
  TfrmMain& main = Start();
  main.FBuilding = true;
  EXPECT_FALSE(main.close());
  main.FBuilding = false;
  auto* page = new QWidget;
  main.EditorContainer->DockPage(page, "unit.qbas");
  bool allow = false;
  main.EditorContainer->OnCloseQuery = [&](QWidget*) { return allow; };
  EXPECT_FALSE(main.close());
  EXPECT_FALSE(main.FClosing);
  allow = true;
  EXPECT_TRUE(CloseMain());
}

TEST_F(MainWindowTest, TimersRunTheirHooks) {
  TfrmMain& main = Start();
  EXPECT_EQ(main.Timer2.interval(), 250);
  EXPECT_TRUE(main.Timer2.isActive());
  int external = 0, output = 0, saved = 0;
  main.ExternalChangeChecks.push_back([&] { ++external; });
  main.OutputFileChecks.push_back([&] { throw std::runtime_error("disk gone"); });
  main.OutputFileChecks.push_back([&] { ++output; });
  QTRY_VERIFY_WITH_TIMEOUT(external >= 1, 3000);
  EXPECT_TRUE(main.Timer2.isActive());  // on again after a failing hook
  EXPECT_EQ(main.AutoSaveTimer.interval(), 3 * 60000);
  EXPECT_TRUE(main.AutoSaveTimer.isActive());
  bool unsaved = false;
  main.HasUnsavedFiles = [&] { return unsaved; };
  main.SaveAll = [&] { ++saved; };
  main.AutoSaveTimerTimer();
  EXPECT_EQ(saved, 0);
  unsaved = true;
  main.AutoSaveTimerTimer();
  EXPECT_EQ(saved, 1);
  main.Options.AutoSaveMinutes = 500;
  main.Options.EnableAutoSave = false;
  main.ApplyOptions();
  EXPECT_EQ(main.AutoSaveTimer.interval(), 60 * 60000);
  EXPECT_FALSE(main.AutoSaveTimer.isActive());
}

TEST_F(MainWindowTest, SplashAboutAndTheMainWindowPicture) {
  std::ofstream(FIde / "UpdateVersion.ini") << "[UPDATE_VERSION]\r\nVersion=7.0.0.0\r\n";
  TfrmMain& main = Start();
  // The status bar's seven panels; at least one docked tool window.
  EXPECT_EQ(main.statusBar()->findChildren<QLabel*>(QRegularExpression("^Panel\\d$")).size(), 7);
  EXPECT_TRUE(main.menuBar()->isVisible());
  int docked = 0;
  for (QDockWidget* d : main.ToolDocks()) docked += d->isVisible() && !d->isFloating();
  EXPECT_GE(docked, 1);
  QImage shot = main.grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((GrabFolder() / "main.png").string())));

  // The splash fades in to 255 in 85 steps and shows the version.
  TfrmSplash splash;
  splash.Execute("7.0.0");
  QTRY_VERIFY_WITH_TIMEOUT(!splash.Fading(), 5000);
  EXPECT_EQ(splash.AlphaSteps().size(), 85u);
  EXPECT_EQ(splash.Alpha(), 255);
  EXPECT_EQ(splash.size(), QSize(572, 352));
  splash.grab().save(QString::fromStdString((GrabFolder() / "splash.png").string()));
  // The version text sits right-aligned at x 475 from y 180: the pictures
  // with and without it differ only there.
  QImage with = DrawSplashPicture("7.0.0"), without = DrawSplashPicture("");
  QFont f("Lucida Sans Unicode");
  f.setPixelSize(11);
  int textWidth = QFontMetrics(f).horizontalAdvance("VERSION 7.0.0");
  int versionWidth = QFontMetrics(f).horizontalAdvance("7.0.0");
  QRect changed;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) changed |= QRect(x, y, 1, 1);
  ASSERT_FALSE(changed.isNull());
  EXPECT_GE(changed.left(), 475 - textWidth - 1);
  EXPECT_LE(changed.right(), 475);
  EXPECT_GE(changed.top(), 180);
  EXPECT_LE(changed.bottom(), 180 + 14);
  EXPECT_GE(changed.width(), versionWidth - 2);

  // About: one window however often it is asked for; Esc closes it.
  main.Action("actAbout")->trigger();
  TfrmAbout* about = main.About();
  ASSERT_NE(about, nullptr);
  main.Action("actAbout")->trigger();
  EXPECT_EQ(main.About(), about);
  EXPECT_EQ(main.findChildren<TfrmAbout*>().size(), 1);
  EXPECT_EQ(about->size(), QSize(415, 517));
  QTRY_VERIFY_WITH_TIMEOUT(!about->Fading() && about->Alpha() == 254, 5000);  // re-rendered without fade
  about->grab().save(QString::fromStdString((GrabFolder() / "about.png").string()));
  // A click on a link area opens its address; elsewhere it closes.
  QTest::mouseClick(about, Qt::LeftButton, {}, TfrmAbout::LinkArea(0).center());
  ASSERT_EQ(Opener.Calls.size(), 1u);
  EXPECT_EQ(Opener.Calls[0].Target, TfrmAbout::LinkTarget(0));
  QTest::keyClick(about, Qt::Key_Escape);
  QTRY_VERIFY(main.About() == nullptr);
  main.Action("actAbout")->trigger();
  EXPECT_NE(main.About(), nullptr);
}

// The Quick Converter docks beside the editor of a 1024 x 768 window
// without widening the window.
TEST_F(MainWindowTest, TheQuickConverterFitsASmallWindow) {
  TfrmMain& main = Start();
  main.resize(1024, 768);
  QApplication::processEvents();
  const QSize size = main.size();
  ASSERT_LE(size.width(), 1024);
  QTest::keyClick(&main, Qt::Key_Q, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_TRUE(main.IsPanelVisible("Quick Converter"));
  EXPECT_EQ(main.size(), size);
  QDockWidget* panel = main.Panel("Quick Converter");
  EXPECT_LE(panel->minimumSizeHint().width(), 300);
  EXPECT_LE(panel->minimumSizeHint().height(), 300);
  // Its fields stand two by two: a floating converter is not wider than
  // it needs to be.
  QWidget* converter = panel->findChild<TfrmConvertor*>();
  ASSERT_NE(converter, nullptr);
  EXPECT_LE(converter->minimumSizeHint().width(), 420);
}

// Six tool windows docked together on the right: their tabs show their
// whole captions (the bar scrolls), none is cut to "R...".
TEST_F(MainWindowTest, DockedToolWindowTabsShowWholeCaptions) {
  TfrmMain& main = Start();
  for (const char* panel : {"Routine List", "Library Manager", "Watch Values", "RAM", "Macros", "Project Explorer"})
    main.ShowPanel(panel);
  QApplication::processEvents();
  int bars = 0;
  for (QTabBar* bar : main.findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
    if (!bar->isVisible()) continue;
    ++bars;
    EXPECT_EQ(bar->elideMode(), Qt::ElideNone);
    EXPECT_TRUE(bar->usesScrollButtons());
    for (int i = 0; i < bar->count(); ++i)
      EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << bar->tabText(i).toStdString();
  }
  EXPECT_GE(bars, 1);
}

// An extension registered while the program loads joins the window when
// the program installs the extensions: it is told to install itself, gets
// the files of its own kind that the window is asked to open, and the
// commands the window forwards.
class TRecordingExtension : public QObject, public IShellExtension {
 public:
  explicit TRecordingExtension(IShellHost& host) : QObject(&host.Window()) {}
  void Install() override { Log().push_back("install"); }
  void Command(const QString& command) override { Log().push_back("command " + command.toStdString()); }
  int OpenFile(const QString& fileName) override {
    Log().push_back("open " + QFileInfo(fileName).fileName().toStdString());
    return 0;
  }
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static IShellExtension* Make(IShellHost& host) { return new TRecordingExtension(host); }
};

TEST_F(MainWindowTest, RegisteredExtensionJoinsAndGetsItsFilesAndCommands) {
  TRecordingExtension::Log().clear();
  ASSERT_TRUE(RegisterShellExtension(&TRecordingExtension::Make));
  TfrmMain& main = Start();
  // Nothing joins before the program asks.
  EXPECT_TRUE(main.FExtensions.empty());
  main.InstallExtensions();
  ASSERT_EQ(main.FExtensions.size(), 1u);
  EXPECT_EQ(main.OpenFile(QString::fromStdString((FIde / "Screens.pnra").string())), 0);
  ASSERT_TRUE(main.FProjectManager->OnDesignerAction);
  main.FProjectManager->OnDesignerAction();
  EXPECT_EQ(TRecordingExtension::Log(),
            (std::vector<std::string>{"install", "open Screens.pnra", "command designer action"}));
}

}  // namespace
}  // namespace test_main_window
}  // namespace qb::ide
