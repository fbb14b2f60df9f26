// The project windows driven as a user drives them, offscreen: the project
// manager's tree, the "Project Settings" panel's device list and clock, the
// Edit Project dialog over the generated device descriptions, and the image
// preview. Every dialog is scripted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ide/common/search_edit.h"
#include "ide/projects/config_bits.h"
#include "ide/projects/edit_project.h"
#include "ide/projects/project_manager.h"
#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/common/tree_routines.h"
#include "ide/shell/project_panel/device_list.h"
#include "ide/shell/project_panel/image_preview.h"
#include "ide/shell/project_panel/project_panel.h"
#include "platform/ini.h"
#include "platform/qt/qt_text.h"
#include "platform/user_folders.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::test {
namespace test_project_windows {
namespace {

namespace fs = std::filesystem;
using namespace qb::ide;

std::string Compiler() { return std::string(QB_COMPILER_DIR) + "/"; }

// Grabs a window into a PNG (QB_GRAB_DIR, else the scratch folder) and
// checks that something was painted.
void Grab(QWidget* w, const std::string& name) {
  w->resize(w->sizeHint().expandedTo(QSize(320, 240)));
  QImage image = w->grab().toImage();
  ASSERT_FALSE(image.isNull());
  const char* dir = std::getenv("QB_GRAB_DIR");
  fs::path to = dir ? fs::path(dir) : ProgramScratch();
  fs::create_directories(to);
  EXPECT_TRUE(image.save(QString::fromStdString((to / (name + ".png")).string())));
}

// The texts of a node's children.
QStringList Children(const QAbstractItemModel* m, const QModelIndex& parent) {
  QStringList texts;
  for (int r = 0; r < m->rowCount(parent); ++r) texts << m->index(r, 0, parent).data().toString();
  return texts;
}

QModelIndex Child(const QAbstractItemModel* m, const QModelIndex& parent, const QString& text) {
  for (int r = 0; r < m->rowCount(parent); ++r)
    if (m->index(r, 0, parent).data().toString() == text) return m->index(r, 0, parent);
  return QModelIndex();
}

void ClickNode(QTreeView* tree, const QModelIndex& node, bool twice = false) {
  tree->scrollTo(node);
  QPoint at = tree->visualRect(node).center();
  if (twice) {
    // A double click as the window system delivers it: press, release,
    // then the double-click event.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  }
  else
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// A project with sources in the project folder and in "lib", a header, a
// picture and a text file.
struct TProjectFixture {
  fs::path Root = ScratchFolder("pm");
  std::string File = (Root / "p.qbpav").string();
  TProjectFixture() {
    WriteAll(Root / "p.qbas", "program p\r\nend.\r\n");
    WriteAll(Root / "lib" / "util.qbas", "module util\r\nend.\r\n");
    WriteAll(Root / "defs.h", "const X = 1\r\n");
    WriteAll(Root / "notes.txt", "notes\r\n");
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    picture.save(QString::fromStdString((Root / "pic.png").string()));
    WriteAll(Root / "p.qbpav",
             "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=2\r\nFile0=p.qbas\r\n"
             "File1=lib/util.qbas\r\n[HEADERS]\r\nCount=1\r\nFile0=defs.h\r\n[IMAGES]\r\nCount=1\r\n"
             "File0=pic.png\r\nActiveImageIndex=0\r\n[OTHER_FILES]\r\nCount=1\r\nFile0=notes.txt\r\n");
  }
};

struct TManager {
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  TLauncher Launcher{Dialogs, Opener};
  TfrmProjectManager Form{Dialogs, Dialogs, Launcher};
  TManager() { Form.resize(360, 640); }
  QTreeView* Tree() { return Form.Tree(); }
  const QAbstractItemModel* Model() { return Form.Tree()->model(); }
};

TEST(ProjectManager, TreeShowsFolderNodesSubfolderChainsAndFlatView) {
  TProjectFixture f;
  TManager m;
  std::string cwd = fs::current_path().string();
  TIdeProject* p = m.Form.OpenProject(f.File, true);
  ASSERT_NE(p, nullptr);
  m.Form.show();
  QModelIndex top = m.Form.FindProjectNode(p);
  EXPECT_EQ(top.data().toString(), "p.qbpav");
  // No designer file: no "PNRA File" node.
  EXPECT_EQ(Children(m.Model(), top),
            (QStringList{"Sources", "Header Files", "Binaries", "Project Level Defines", "Image Files",
                         "EEPROM Files", "Active Comments Files", "Output Files", "Other Files"}));
  QModelIndex sources = m.Form.FolderNode(top, fkSources);
  EXPECT_EQ(Children(m.Model(), sources), (QStringList{"p.qbas", "lib"}));
  EXPECT_EQ(Children(m.Model(), Child(m.Model(), sources, "lib")), QStringList{"util.qbas"});
  EXPECT_EQ(Children(m.Model(), m.Form.FolderNode(top, fkHeaders)), QStringList{"defs.h"});
  EXPECT_EQ(m.Form.FolderNodeOfExt(top, ".H"), m.Form.FolderNode(top, fkHeaders));
  m.Form.F1->trigger();  // "Flat View"
  sources = m.Form.FolderNode(m.Form.FindProjectNode(p), fkSources);
  EXPECT_EQ(Children(m.Model(), sources), (QStringList{"p.qbas", "util.qbas"}));
  m.Form.F1->trigger();

  // Clicking around changes nothing: the project stays unmodified and the
  // current folder stays where it was.
  top = m.Form.FindProjectNode(p);
  m.Tree()->expandAll();
  ForEachTreeNode(m.Model(), [&](const QModelIndex& i) { ClickNode(m.Tree(), i); }, top);
  ClickNode(m.Tree(), top);
  EXPECT_FALSE(p->Modified);
  EXPECT_EQ(fs::current_path().string(), cwd);

  // The search box shows the matching nodes and their ancestors; showing
  // the window again resets it.
  QLineEdit* search = m.Form.SearchBox();
  QTest::mouseClick(search, Qt::LeftButton);
  QTest::keyClicks(search, "util");
  QCoreApplication::processEvents();
  QModelIndex util = Child(m.Model(), Child(m.Model(), m.Form.FolderNode(top, fkSources), "lib"), "util.qbas");
  EXPECT_FALSE(m.Tree()->isRowHidden(util.row(), util.parent()));
  QModelIndex headers = m.Form.FolderNode(top, fkHeaders);
  EXPECT_TRUE(m.Tree()->isRowHidden(headers.row(), headers.parent()));
  m.Form.hide();
  m.Form.show();
  EXPECT_TRUE(search->text().isEmpty());
  EXPECT_FALSE(m.Tree()->isRowHidden(headers.row(), headers.parent()));
  Grab(&m.Form, "project_manager");
}

TEST(ProjectManager, OpeningNodesAndAMissingFileAsksToRemoveIt) {
  TProjectFixture f;
  TManager m;
  std::vector<std::pair<std::string, bool>> opened;
  m.Form.IsEditableFile = [](const std::string& n) { return n.size() > 5 && n.substr(n.size() - 5) == ".qbas"; };
  m.Form.OnOpenFile = [&](const std::string& n, bool isNew) { opened.emplace_back(n, isNew); };
  TIdeProject* p = m.Form.OpenProject(f.File, true);
  m.Form.show();
  m.Tree()->expandAll();
  QModelIndex top = m.Form.FindProjectNode(p);
  QModelIndex source = Child(m.Model(), m.Form.FolderNode(top, fkSources), "p.qbas");
  ClickNode(m.Tree(), source, true);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, (f.Root / "p.qbas").string());
  // Not editable: to the desktop's handler after the question, never run.
  m.Dialogs.Answer(idYes);
  ClickNode(m.Tree(), Child(m.Model(), m.Form.FolderNode(top, fkOthers), "notes.txt"), true);
  ASSERT_EQ(m.Opener.Calls.size(), 1u);
  EXPECT_EQ(m.Opener.Calls[0].Kind, TLaunchKind::LocalFile);
  EXPECT_EQ(m.Opener.Calls[0].Target.toStdString(), (f.Root / "notes.txt").string());
  EXPECT_FALSE(p->Modified);

  // A listed file deleted from disk still shows (in red); double-clicking
  // it asks, No keeps it, Yes removes it, and the saved file lacks it.
  fs::remove(f.Root / "lib" / "util.qbas");
  m.Form.RefreshProjectNode(p, "");
  m.Tree()->expandAll();
  top = m.Form.FindProjectNode(p);
  QModelIndex lib = Child(m.Model(), m.Form.FolderNode(top, fkSources), "lib");
  QModelIndex gone = Child(m.Model(), lib, "util.qbas");
  ASSERT_TRUE(gone.isValid());
  EXPECT_EQ(gone.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
  m.Dialogs.Answer(idNo);
  ClickNode(m.Tree(), gone, true);
  EXPECT_EQ(p->Files.Count(), 2);
  m.Dialogs.Answer(idYes);
  ClickNode(m.Tree(), gone, true);
  ASSERT_EQ(m.Dialogs.Shown().back().Instruction, "File not found");
  EXPECT_EQ(m.Dialogs.Shown().back().Content.toStdString(),
            "File \"" + (f.Root / "lib" / "util.qbas").string() +
                "\" does not exists or it has been renamed. Would you like to remove it from project?");
  EXPECT_EQ(p->Files.Count(), 1);
  EXPECT_TRUE(p->Modified);
  ASSERT_TRUE(m.Form.SaveProject(*p));
  EXPECT_EQ(ReadAll(f.File).find("util.qbas"), std::string::npos);
  EXPECT_FALSE(Child(m.Model(), m.Form.FolderNode(m.Form.FindProjectNode(p), fkSources), "lib").isValid());
}

// Files and folders whose names hold letters beyond ASCII: the tree, its
// hints and its search show them as they are, renaming in place keeps them,
// and the messages name them as they are.
TEST(ProjectManager, FileNamesBeyondAscii) {
  const std::string wide = "\xC3\xA4\xC3\xB6\xC3\xBC";  // "äöü" in UTF-8
  auto U = [](const std::string& bytes) { return QString::fromUtf8(bytes.c_str()); };
  const fs::path root = ScratchFolder("pm") / ("Proj " + wide);
  WriteAll(root / ("main " + wide + ".qbas"), "program p\r\nend.\r\n");
  WriteAll(root / ("lib " + wide) / "util.qbas", "module util\r\nend.\r\n");
  WriteAll(root / "taken.qbas", "mine\r\n");
  WriteAll(root / "p.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=2\r\nFile0=main " + wide +
                                 ".qbas\r\nFile1=lib " + wide + "/util.qbas\r\n");
  TManager m;
  std::vector<std::string> renamed;
  m.Form.OnRenameEditor = [&](const std::string& o, const std::string& n) { renamed = {o, n}; };
  TIdeProject* p = m.Form.OpenProject((root / "p.qbpav").string(), true);
  ASSERT_NE(p, nullptr);
  m.Form.show();
  QModelIndex top = m.Form.FindProjectNode(p);
  QModelIndex sources = m.Form.FolderNode(top, fkSources);
  EXPECT_EQ(Children(m.Model(), sources), (QStringList{U("main " + wide + ".qbas"), U("lib " + wide)}));
  QModelIndex main = Child(m.Model(), sources, U("main " + wide + ".qbas"));
  ASSERT_TRUE(main.isValid());
  EXPECT_EQ(main.data(Qt::ToolTipRole).toString(), U((root / ("main " + wide + ".qbas")).string()));

  // The search finds the letters as typed.
  m.Tree()->expandAll();
  QLineEdit* search = m.Form.SearchBox();
  QTest::mouseClick(search, Qt::LeftButton);
  for (QChar c : U("\xC3\xB6\xC3\xBC.q"))  // "öü.q", typed
    QTest::sendKeyEvent(QTest::Click, search, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
  QCoreApplication::processEvents();
  ASSERT_EQ(search->text(), U("\xC3\xB6\xC3\xBC.q"));
  EXPECT_FALSE(m.Tree()->isRowHidden(main.row(), main.parent()));
  QModelIndex lib = Child(m.Model(), sources, U("lib " + wide));
  EXPECT_TRUE(m.Tree()->isRowHidden(lib.row(), lib.parent()));
  search->clear();
  QCoreApplication::processEvents();

  // In place, F2: the editor starts from the name shown.
  m.Tree()->setCurrentIndex(main);
  m.Tree()->setFocus();
  QTest::keyClick(m.Tree(), Qt::Key_F2);
  QLineEdit* editor = m.Tree()->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), U("main " + wide + ".qbas"));
  const std::string upper = "\xC3\x84\xC3\x96\xC3\x9C";  // "ÄÖÜ"
  editor->selectAll();
  editor->insert(U("Haupt " + upper));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(main.data().toString(), U("Haupt " + upper + ".qbas"));
  EXPECT_TRUE(fs::exists(root / ("Haupt " + upper + ".qbas")));
  EXPECT_FALSE(fs::exists(root / ("main " + wide + ".qbas")));
  EXPECT_EQ(p->Files[0].Name, "Haupt " + upper + ".qbas");
  EXPECT_EQ(renamed, (std::vector<std::string>{(root / ("main " + wide + ".qbas")).string(),
                                               (root / ("Haupt " + upper + ".qbas")).string()}));
  // Never over another file; the message names it as it is.
  EXPECT_FALSE(m.Form.RenameProjectFile(main, "taken"));
  EXPECT_EQ(ReadAll(root / "taken.qbas"), "mine\r\n");
  EXPECT_EQ(m.Dialogs.Shown().back().Content, U("File \"" + (root / "taken.qbas").string() + "\" already exists."));
  // Nor to a name a project file could not hold (it takes "\\" for a
  // folder separator): said so, the file keeps its name.
  EXPECT_FALSE(m.Form.RenameProjectFile(main, "sub\\x"));
  EXPECT_EQ(m.Dialogs.Shown().back().Instruction, "File not renamed");
  EXPECT_TRUE(fs::exists(root / ("Haupt " + upper + ".qbas")));
  EXPECT_FALSE(fs::exists(root / "sub\\x.qbas"));

  // A missing file: the question names it as it is.
  fs::remove(root / ("lib " + wide) / "util.qbas");
  m.Form.RefreshProjectNode(p, "");
  m.Tree()->expandAll();
  lib = Child(m.Model(), m.Form.FolderNode(m.Form.FindProjectNode(p), fkSources), U("lib " + wide));
  m.Dialogs.Answer(idNo);
  ClickNode(m.Tree(), Child(m.Model(), lib, "util.qbas"), true);
  EXPECT_EQ(m.Dialogs.Shown().back().Content,
            U("File \"" + (root / ("lib " + wide) / "util.qbas").string() +
              "\" does not exists or it has been renamed. Would you like to remove it from project?"));
}

TEST(ProjectManager, RenameKeysAndExpandedNodes) {
  TProjectFixture f;
  TManager m;
  std::vector<std::string> renamed;
  m.Form.OnRenameEditor = [&](const std::string& o, const std::string& n) { renamed = {o, n}; };
  TIdeProject* p = m.Form.OpenProject(f.File, true);
  m.Form.show();
  QModelIndex top = m.Form.FindProjectNode(p);
  m.Tree()->expand(top);
  QModelIndex headers = m.Form.FolderNode(top, fkHeaders);
  m.Tree()->expand(headers);
  // In place, F2: a text without the old extension keeps it.
  QModelIndex header = Child(m.Model(), headers, "defs.h");
  m.Tree()->setCurrentIndex(header);
  m.Tree()->setFocus();
  QTest::keyClick(m.Tree(), Qt::Key_F2);
  QLineEdit* editor = m.Tree()->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, "consts");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view commits the edit queued
  EXPECT_EQ(header.data().toString(), "consts.h");
  EXPECT_TRUE(fs::exists(f.Root / "consts.h"));
  EXPECT_FALSE(fs::exists(f.Root / "defs.h"));
  ASSERT_EQ(p->Headers.Count(), 1);
  EXPECT_EQ(p->Headers[0].Name, "consts.h");
  EXPECT_EQ(renamed, (std::vector<std::string>{(f.Root / "defs.h").string(), (f.Root / "consts.h").string()}));
  // Never over another file.
  WriteAll(f.Root / "taken.h", "mine\r\n");
  EXPECT_FALSE(m.Form.RenameProjectFile(header, "taken"));
  EXPECT_EQ(ReadAll(f.Root / "taken.h"), "mine\r\n");
  EXPECT_TRUE(fs::exists(f.Root / "consts.h"));
  EXPECT_EQ(m.Dialogs.Shown().back().Kind, "ShowError");

  // The expanded nodes travel with the project file.
  ASSERT_TRUE(m.Form.SaveProject(*p));
  TManager again;
  TIdeProject* q = again.Form.OpenProject(f.File, true);
  QModelIndex qtop = again.Form.FindProjectNode(q);
  EXPECT_TRUE(again.Tree()->isExpanded(again.Form.FolderNode(qtop, fkHeaders)));
  EXPECT_FALSE(again.Tree()->isExpanded(again.Form.FolderNode(qtop, fkSources)));

  // Delete on a file node runs the main window's remove action; on the
  // project node it asks and closes the project.
  int removeActions = 0;
  m.Form.OnRemoveFileAction = [&] { ++removeActions; };
  header = Child(m.Model(), m.Form.FolderNode(m.Form.FindProjectNode(p), fkHeaders), "consts.h");  // rebuilt by the save
  m.Tree()->setCurrentIndex(header);
  QTest::keyClick(m.Tree(), Qt::Key_Delete);
  EXPECT_EQ(removeActions, 1);
  m.Tree()->setCurrentIndex(m.Form.FindProjectNode(p));
  m.Dialogs.Answer(idNo);
  QTest::keyClick(m.Tree(), Qt::Key_Delete);
  EXPECT_EQ(m.Form.Group().Count(), 1);
  m.Dialogs.Answer(idYes);
  QTest::keyClick(m.Tree(), Qt::Key_Delete);
  EXPECT_EQ(m.Dialogs.Shown().back().Instruction, "Close project?");
  EXPECT_EQ(m.Form.Group().Count(), 0);
  EXPECT_TRUE(m.Form.Group().GroupModified);
  EXPECT_EQ(m.Form.GetActiveProject(), nullptr);
}

std::string ReplaceText(const std::string& text) {
  std::string s = text;
  s.replace(s.find("Clock=8000000"), 13, "Clock=16000000");
  return s;
}

TEST(ProjectManager, ExternalChangeAsksAndGroupOpensAndCaptionsFollow) {
  TProjectFixture f;
  TManager m;
  TIdeProject* p = m.Form.OpenProject(f.File, true);
  m.Form.CheckProjectFileChanged();
  EXPECT_TRUE(m.Dialogs.Shown().empty());
  std::string text = ReadAll(f.File);
  usleep(20000);
  WriteAll(f.File, ReplaceText(text));
  m.Dialogs.Answer(idNo);
  m.Form.CheckProjectFileChanged();
  ASSERT_EQ(m.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(m.Dialogs.Shown()[0].Instruction, "File \"p.qbpav\" has changed");
  EXPECT_EQ(p->Clock, 8000000);
  m.Form.CheckProjectFileChanged();
  EXPECT_EQ(m.Dialogs.Shown().size(), 1u);  // the new stamp was remembered
  usleep(20000);
  WriteAll(f.File, ReplaceText(text) + "\r\n");
  m.Dialogs.Answer(idYes);
  m.Form.CheckProjectFileChanged();
  ASSERT_NE(m.Form.GetActiveProject(), nullptr);
  EXPECT_EQ(m.Form.GetActiveProject()->Clock, 16000000);
  EXPECT_EQ(m.Model()->rowCount(), 1);

  // A group naming a missing project opens the other and reports it.
  std::string group = (f.Root / "g.qbavgroup").string();
  WriteAll(group, "[PROJECTS]\r\nCount=2\r\nProject0=missing.qbpav\r\nProject1=p.qbpav\r\n[ActiveProject]\r\nIndex=0\r\n");
  m.Dialogs.Clear();
  ASSERT_TRUE(m.Form.OpenProjectGroup(group));
  EXPECT_EQ(m.Form.Group().Count(), 1);
  EXPECT_EQ(m.Model()->rowCount(), 1);
  EXPECT_EQ(m.Form.GetActiveProject(), m.Form.Group().At(0));
  ASSERT_EQ(m.Dialogs.Shown().size(), 1u);
  EXPECT_TRUE(m.Dialogs.Shown()[0].Content.contains("missing.qbpav"));
}

// ---------------------------------------------------------------------------
// Device list and clock

// An IDE folder whose Defs/ holds the generated descriptions (linked) and a
// lower-case one, with a package that brings one more device.
struct TIdeFolder {
  fs::path Root = ScratchFolder("ide");
  TIdeFolder() {
    fs::create_directories(Root / "Defs");
    for (const auto& e : fs::directory_iterator(Compiler() + "Defs"))
      if (e.path().extension() == ".qlk") fs::create_symlink(e.path(), Root / "Defs" / e.path().filename());
    WriteAll(Root / "Defs" / "atfixture1.qlk", "");
    WriteAll(Root / "Defs" / "readme.txt", "");
    WriteAll(Root / "Packages" / "packages.ini",
             "[PackageCount]\r\nvalue=2\r\n[Packages]\r\nPackage1=pack.zip\r\nPackage2=nodefs.zip\r\n");
    WriteAll(Root / "Packages" / "pack" / "Defs" / "ATPACKAGED.QLK", "");
    fs::create_directories(Root / "Packages" / "nodefs");
  }
  std::string Folder() const { return Root.string() + "/"; }
};

TEST(DeviceList, RecentSeparatorDefsInUpperCaseThenPackages) {
  TIdeFolder ide;
  std::vector<std::string> items = FillDeviceList(ide.Folder());
  ApplyRecentDevices(items, {"atmega16", "ATmega328P"});
  ASSERT_GE(items.size(), 6u);
  EXPECT_EQ(items[0], "ATMEGA16");
  EXPECT_EQ(items[1], "ATMEGA328P");
  EXPECT_EQ(items[2], kDeviceSeparator);
  EXPECT_EQ(items.back(), "ATPACKAGED");
  auto has = [&](const std::string& d) { return std::count(items.begin(), items.end(), d); };
  EXPECT_EQ(has("ATFIXTURE1"), 1);
  EXPECT_EQ(has("ATMEGA328P"), 2);  // recent and listed
  EXPECT_EQ(has("README"), 0);
  size_t defs = 0;
  for (const auto& e : fs::directory_iterator(Compiler() + "Defs")) defs += e.path().extension() == ".qlk";
  EXPECT_EQ(items.size(), 2 + 1 + defs + 1 + 1);
  // No packages.ini: nothing from packages.
  fs::remove(ide.Root / "Packages" / "packages.ini");
  EXPECT_TRUE(PackageDefsFolders(ide.Folder()).empty());
}

TEST(DeviceList, PanelSetsDeviceAndClockAndRefusesUnknownDevices) {
  TIdeFolder ide;
  TProjectFixture f;
  TScriptedDialogs dialogs;
  TProjectSettingsPanel panel(dialogs);
  panel.FillDeviceList(ide.Folder());
  panel.MRUDevicesChange({"ATmega16"});
  TIdeProject project;
  project.CompilerFolder = Compiler();
  ASSERT_TRUE(project.LoadFromFile(f.File));
  panel.SetProject(&project);
  panel.show();
  EXPECT_EQ(panel.DeviceText(), "ATMEGA328P");
  EXPECT_FALSE(project.Modified);
  int changes = 0;
  panel.OnDeviceChanged = [&](TIdeProject&) { ++changes; };

  // The separator selects the device below it; the last item, the one above.
  QComboBox* combo = panel.cbDeviceName;
  combo->setCurrentIndex(1);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(project.DeviceName, combo->itemText(2).toStdString());
  EXPECT_TRUE(project.DeviceModelLoaded());
  combo->addItem(kDeviceSeparator);
  combo->setCurrentIndex(combo->count() - 1);
  EXPECT_EQ(combo->currentIndex(), combo->count() - 2);
  EXPECT_EQ(changes, 2);

  // Clock: 1000 gives 1 MHz; ',' becomes '.', a second one is refused. The
  // project's change event shows the project in the panel again (as the
  // main window wires it) without rewriting the text being typed.
  project.SetChangeHandler([&](TIdeProject&) { panel.ShowProject(); });
  QLineEdit* clock = panel.advEdOscillator;
  clock->setFocus();
  clock->clear();
  QTest::keyClicks(clock, "1000");
  EXPECT_EQ(project.Clock, 1000000);
  EXPECT_EQ(clock->text(), "1.000000");
  clock->clear();
  QTest::keyClicks(clock, "7,3728,5");
  EXPECT_EQ(clock->text(), "7.37285");
  EXPECT_EQ(project.Clock, 7372850);
  clock->clear();
  QTest::keyClicks(clock, "x");
  EXPECT_EQ(project.Clock, 7372850);

  // An unknown device typed in is refused when the focus leaves.
  combo->setEditText("ATNOTHING");
  EXPECT_FALSE(panel.cbDeviceNameExit());
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Kind, "ShowError");
  EXPECT_EQ(dialogs.Shown()[0].Instruction, "Unknown device.");
  EXPECT_EQ(dialogs.Shown()[0].Content, "\"ATNOTHING\" could not be found.");
  EXPECT_NE(project.DeviceName, "ATNOTHING");
  combo->setEditText("ATMEGA328P");
  EXPECT_TRUE(panel.cbDeviceNameExit());
  EXPECT_EQ(project.DeviceName, "ATMEGA328P");
  Grab(&panel, "project_settings_panel");
}

// ---------------------------------------------------------------------------
// Edit Project

struct TEditProject {
  TProjectFixture F;
  TIdeFolder Ide;
  TScriptedDialogs Dialogs;
  TfrmConfigs Form{Dialogs};
  TIdeProject Project;
  std::vector<std::string> Devices;
  TEditProject() {
    Project.CompilerFolder = Compiler();
    EXPECT_TRUE(Project.LoadFromFile(F.File));
    Devices = FillDeviceList(Compiler());
    ApplyRecentDevices(Devices, {"ATMEGA16"});
    Form.SetProject(&Project);
    Form.OnTakeDeviceAndClock = [this](const QString& device, const QString& clock) {
      Project.SetDevice(device.toStdString());
      Project.SetClock(int32_t(clock.toDouble() * 1e6));
    };
    Form.RefreshConfig(Project.ConfigFile, Compiler() + "Defs/ATmega328P.qlk");
  }
  // The main window's Edit Project action: its device list, device and
  // clock into the dialog, then the dialog shown.
  void Show() {
    Form.TakeEditProjectSettings(Devices, Project.DeviceName, "8.000000");
    Form.show();
  }
  QCheckBox* Box(const QString& caption) {
    for (QCheckBox* b : Form.CheckBoxes)
      if (b->isVisible() && b->text() == caption) return b;
    return nullptr;
  }
};

TEST(EditProject, OkWithoutChangeWritesNothingAndFuseBoxesFollowTheModel) {
  TEditProject e;
  e.Show();
  EXPECT_FALSE(e.Form.projectSettigs_Pager->isTabVisible(1));  // no designer page
  EXPECT_TRUE(fs::is_directory(platform::IdeConfigFolder() + "Schemes"));
  // The controls are those of the fuse view model.
  TConfigBits& model = e.Form.FuseViewModel();
  EXPECT_EQ(model.CurrentDevice, "ATmega328P");
  int shown = 0;
  for (int i = 0; i < TConfigBits::kCheckBoxCount; ++i) {
    EXPECT_EQ(e.Form.CheckBoxes[size_t(i)]->isVisible(), model.CheckBoxes[size_t(i)].Shown) << i;
    if (!model.CheckBoxes[size_t(i)].Shown) continue;
    ++shown;
    EXPECT_EQ(e.Form.CheckBoxes[size_t(i)]->text().toStdString(), model.CheckBoxes[size_t(i)].Caption);
    EXPECT_EQ(e.Form.CheckBoxes[size_t(i)]->isChecked(), model.CheckBoxes[size_t(i)].Checked);
  }
  EXPECT_GT(shown, 3);
  EXPECT_TRUE(e.Form.Lists[flCLOCK]->isVisible());
  EXPECT_EQ(e.Form.Lists[flCLOCK]->count(), int(model.Lists[flCLOCK].Items.size()));
  EXPECT_EQ(e.Form.BootSizeText(), model.Lists[flBOOT].Text());
  EXPECT_FALSE(e.Form.BootSizeText().empty());
  EXPECT_EQ(e.Form.BootRadioIndex(), 0);
  Grab(&e.Form, "edit_project");

  QTest::mouseClick(e.Form.Button_OK, Qt::LeftButton);
  EXPECT_FALSE(e.Form.isVisible());
  EXPECT_FALSE(fs::exists(e.Project.ConfigFile));
  EXPECT_FALSE(e.Project.Modified);

  // Ticking a box and OK: a ".cfg" whose bit reads back programmed.
  e.Show();
  QCheckBox* box = e.Box("EESAVE");
  ASSERT_NE(box, nullptr);
  ASSERT_FALSE(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  ASSERT_TRUE(box->isChecked());
  QTest::mouseClick(e.Form.Button_OK, Qt::LeftButton);
  ASSERT_TRUE(fs::exists(e.Project.ConfigFile));
  EXPECT_TRUE(e.Project.Modified);
  TConfigBits reread;
  ASSERT_TRUE(reread.LoadDeviceDefinition(Compiler() + "Defs/ATmega328P.qlk"));
  reread.ReadConfigValues(e.Project.ConfigFile, false);
  const TFuseDesc* d = reread.FindFuseDesc("EESAVE");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Owner->Value & d->Mask, 0);  // programmed
  bool checked = false;
  for (const auto& cb : reread.CheckBoxes)
    if (cb.Shown && cb.Caption == "EESAVE") checked = cb.Checked;
  EXPECT_TRUE(checked);
}

TEST(EditProject, SeparatorFollowsTheDirectionAndCancelRevertsToMainDevice) {
  TEditProject e;
  e.Show();
  QComboBox* combo = e.Form.cbDeviceName;
  // ATMEGA16 (recent) is above the separator: moving down from it.
  combo->setCurrentIndex(0);
  e.Form.cbDeviceNameChange(TfrmConfigs::TSender::User);
  EXPECT_EQ(combo->currentText(), "ATMEGA16");
  combo->setCurrentIndex(1);
  e.Form.cbDeviceNameChange(TfrmConfigs::TSender::User);
  EXPECT_EQ(combo->currentIndex(), 2);
  // Moving up from the item below the separator.
  combo->setCurrentIndex(1);
  e.Form.cbDeviceNameChange(TfrmConfigs::TSender::User);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(e.Form.FuseViewModel().CurrentDevice, "ATmega16");

  // Cancel after another device: the next opening shows the main window's.
  QTest::mouseClick(e.Form.Button_Cancel, Qt::LeftButton);
  EXPECT_FALSE(fs::exists(e.Project.ConfigFile));
  EXPECT_EQ(e.Project.DeviceName, "ATMEGA328P");
  e.Show();
  EXPECT_EQ(combo->currentText(), "ATMEGA328P");
  EXPECT_EQ(e.Form.FuseViewModel().CurrentDevice, "ATmega328P");
  EXPECT_FALSE(e.Project.Modified);
}

TEST(EditProject, ProjectSaveLeavesCfgOfAnotherDeviceByteForByte) {
  TEditProject e;
  TScriptedDialogs dialogs;
  TRecordingOpener opener;
  TLauncher launcher(dialogs, opener);
  TfrmProjectManager manager(dialogs, dialogs, launcher);
  TIdeProject* p = manager.OpenProject(e.F.File, true);
  e.Form.SetProject(p);
  manager.OnSaveConfig = [&](TIdeProject* project) { e.Form.SaveProjectConfig(*project); };
  std::string other =
      "<?xml version=\"1.0\"?>\n<MCU_DEVICE_FLAGS><DEVICE><DEVICE_NAME>ATmega16</DEVICE_NAME><VALUE><COUNT>2"
      "</COUNT><VALUE0><VAL>LOW:$3F</VAL></VALUE0><VALUE1><VAL>HIGH:$C9</VAL></VALUE1></VALUE></DEVICE>"
      "</MCU_DEVICE_FLAGS>\n";
  WriteAll(p->ConfigFile, other);
  e.Form.RefreshConfig(p->ConfigFile, Compiler() + "Defs/ATmega328P.qlk");
  p->SetClock(12000000);
  ASSERT_TRUE(manager.SaveProject(*p));
  EXPECT_EQ(ReadAll(p->ConfigFile), other);
  EXPECT_EQ(platform::TIniFile(p->FileName).ReadInteger("DEVICE", "Clock", 0), 12000000);
  // The ".cfg" of the project's own device is written with the save.
  fs::remove(p->ConfigFile);
  ASSERT_TRUE(manager.SaveProject(*p));
  EXPECT_EQ(TConfigBits::ReadConfigDeviceName(p->ConfigFile), "ATMEGA328P");
  EXPECT_TRUE(dialogs.Shown().empty());
}

// An OK over a ".cfg" written for another device than the main window's:
// the dialog first follows the main window (its device comes back) and
// takes the stored values whatever device they were written for, then
// writes the file for the main window's device.
TEST(EditProject, OkOverACfgOfAnotherDeviceBringsTheDialogInStepFirst) {
  TEditProject e;
  int inStep = 0;
  e.Form.OnEditProjectInStep = [&] {
    ++inStep;
    e.Form.TakeEditProjectSettings(e.Devices, e.Project.DeviceName, "8.000000");
  };
  // A ".cfg" of the ATmega168P with the 328P's byte names and EESAVE
  // programmed (high byte bit 3 clear).
  e.Show();
  QCheckBox* eesave = e.Box("EESAVE");
  ASSERT_NE(eesave, nullptr);
  QTest::mouseClick(eesave, Qt::LeftButton, {}, QPoint(6, eesave->height() / 2));
  QTest::mouseClick(e.Form.Button_OK, Qt::LeftButton);
  ASSERT_EQ(TConfigBits::ReadConfigDeviceName(e.Project.ConfigFile), "ATMEGA328P");
  EXPECT_EQ(inStep, 0);  // the file named the main window's device
  std::string text = ReadAll(e.Project.ConfigFile);
  const size_t at = text.find("ATmega328P");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "ATmega168P");
  WriteAll(e.Project.ConfigFile, text);
  e.Form.RefreshConfig(e.Project.ConfigFile, Compiler() + "Defs/ATmega328P.qlk");

  // The user picks another device in the dialog (its defaults leave EESAVE
  // unprogrammed) and presses OK.
  e.Show();
  eesave = e.Box("EESAVE");
  ASSERT_NE(eesave, nullptr);
  QComboBox* combo = e.Form.cbDeviceName;
  combo->setCurrentIndex(combo->findText("ATMEGA88P"));
  ASSERT_GE(combo->currentIndex(), 0);
  e.Form.cbDeviceNameChange(TfrmConfigs::TSender::User);
  QTest::mouseClick(e.Form.Button_OK, Qt::LeftButton);
  EXPECT_EQ(inStep, 1);
  EXPECT_EQ(combo->currentText(), "ATMEGA328P");
  EXPECT_EQ(e.Form.FuseViewModel().CurrentDevice, "ATmega328P");
  EXPECT_EQ(e.Project.DeviceName, "ATMEGA328P");
  EXPECT_EQ(TConfigBits::ReadConfigDeviceName(e.Project.ConfigFile), "ATMEGA328P");
  TConfigBits reread;
  ASSERT_TRUE(reread.LoadDeviceDefinition(Compiler() + "Defs/ATmega328P.qlk"));
  reread.ReadConfigValues(e.Project.ConfigFile, false);
  const TFuseDesc* d = reread.FindFuseDesc("EESAVE");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Owner->Value & d->Mask, 0);  // the stored value, programmed
  for (const TShownDialog& shown : e.Dialogs.Shown())
    ADD_FAILURE() << shown.Instruction.toStdString() << " / " << shown.Content.toStdString() << " / "
                  << shown.ExpandedText.toStdString();
}

// ---------------------------------------------------------------------------
// Image preview

TEST(ImagePreview, ShowsTheActiveImageAndClearsWhenTheProjectCloses) {
  TProjectFixture f;
  TManager m;
  TImagePrev preview;
  m.Form.OnShowImage = [&](const std::string& file) { preview.ShowImage(file); };
  TIdeProject* p = m.Form.OpenProject(f.File, true);
  ASSERT_TRUE(preview.HasImage());
  EXPECT_EQ(preview.FileName(), (f.Root / "pic.png").string());
  preview.resize(100, 60);
  preview.show();
  QImage shown = preview.grab().toImage();
  EXPECT_EQ(shown.pixelColor(50, 30), QColor(Qt::green));
  Grab(&preview, "image_preview");
  m.Form.CloseProject(p, true);
  EXPECT_FALSE(preview.HasImage());
  EXPECT_EQ(m.Model()->rowCount(), 0);
}

}  // namespace
}  // namespace test_project_windows
}  // namespace qb::test
