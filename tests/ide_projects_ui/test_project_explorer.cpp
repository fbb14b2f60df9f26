// The Project Explorer window offscreen: its scanner thread is waited for
// through the window's signal, never by the clock; a second scan and the
// window's end while a scan runs are safe.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>

#include "ide/common/basic_node_data.h"
#include "ide/common/tree_model.h"
#include "ide/projects/project_explorer.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::test {
namespace test_project_explorer {
namespace {

namespace fs = std::filesystem;
using namespace qb::ide;

constexpr int kWait = 120000;  // a bound only; the waits end on the signal

// A wide tree that takes the walk a while.
fs::path BigTree() {
  fs::path root = ScratchFolder("explorer_big");
  for (int i = 0; i < 300; ++i)
    for (int j = 0; j < 10; ++j) fs::create_directories(root / ("d" + std::to_string(i)) / ("e" + std::to_string(j)));
  WriteAll(root / "d7" / "e3" / "big.qbpav", "x");
  return root;
}

fs::path SmallTree() {
  fs::path root = ScratchFolder("explorer_small");
  WriteAll(root / "one" / "two" / "three" / "deep.qbpav", "x");
  WriteAll(root / "p" / "a.qbpav", "x");
  WriteAll(root / "p" / "b.qbpav", "x");
  fs::create_directories(root / "nothing" / "here");
  return root;
}

QStringList Texts(const QAbstractItemModel& m, const QModelIndex& parent = QModelIndex()) {
  QStringList t;
  for (int r = 0; r < m.rowCount(parent); ++r) {
    QModelIndex i = m.index(r, 0, parent);
    t << m.data(i).toString();
    for (const QString& below : Texts(m, i)) t << "  " + below;
  }
  return t;
}

bool Scan(TfrmProjectExplorer& w, const fs::path& folder) {
  QSignalSpy done(&w, &TfrmProjectExplorer::ScanFinished);
  w.ScanFolder(folder.string());
  return done.wait(kWait);
}

TEST(ProjectExplorer, ShowsTheProjectsWithTheirFoldersExpanded) {
  TfrmProjectExplorer w;
  w.StoredFolder = [] { return QString(); };
  w.ExamplesFolder = [] { return std::string(); };
  w.show();  // no default folder: the panel says so
  EXPECT_EQ(w.FPanels->currentWidget(), w.treeBackPanel);
  EXPECT_EQ(w.treeBackPanel->text(), "Can not find default examples folder. Try manual browsing, or reinstall compiler.");

  const fs::path root = SmallTree();
  ASSERT_TRUE(Scan(w, root));
  EXPECT_EQ(Texts(*w.Model), QStringList({"one", "  two", "    three", "      deep.qbpav", "p", "  a.qbpav",
                                          "  b.qbpav"}));
  QModelIndex one = w.Model->index(0, 0);
  QModelIndex two = w.Model->index(0, 0, one);
  QModelIndex three = w.Model->index(0, 0, two);
  for (const QModelIndex& i : {one, two, three}) EXPECT_TRUE(w.VirtualStringTree1->isExpanded(i));
  EXPECT_EQ(w.FPanels->currentWidget(), w.VirtualStringTree1);
  EXPECT_EQ(NodeDataOf(w.Model->index(0, 0, three))->FileName, (root / "one" / "two" / "three" / "deep.qbpav").string());

  // A folder without projects: the panel.
  ASSERT_TRUE(Scan(w, root / "nothing"));
  EXPECT_EQ(w.Model->rowCount(), 0);
  EXPECT_EQ(w.treeBackPanel->text(), "No project files in selected folder...");
}

TEST(ProjectExplorer, ASecondScanShowsOnlyItsOwnResult) {
  const fs::path big = BigTree(), small = SmallTree();
  TfrmProjectExplorer w;
  QSignalSpy done(&w, &TfrmProjectExplorer::ScanFinished);
  w.ScanFolder(big.string());
  EXPECT_TRUE(w.Scanning());
  w.ScanFolder(small.string());
  ASSERT_TRUE(done.wait(kWait));
  // Whatever the first scan left on its way is dropped.
  QApplication::processEvents();
  EXPECT_EQ(done.count(), 1);
  EXPECT_EQ(w.Model->rowCount(), 2);
  EXPECT_EQ(w.Model->data(w.Model->index(0, 0)).toString(), "one");
  EXPECT_EQ(w.AdvDirectoryEdit1->text(), QString::fromStdString(small.string()));
  EXPECT_TRUE(w.AdvDirectoryEdit1->isEnabled());
}

TEST(ProjectExplorer, TheWindowEndsCleanlyDuringAScan) {
  const fs::path big = BigTree();
  for (int i = 0; i < 3; ++i) {
    auto w = std::make_unique<TfrmProjectExplorer>();
    w->ScanFolder(big.string());
    w.reset();  // joins the scanner; its result never arrives
    QApplication::processEvents();
  }
  SUCCEED();
}

TEST(ProjectExplorer, CommandsHandTheSelectedProjectsOn) {
  const fs::path root = SmallTree();
  TfrmProjectExplorer w;
  std::vector<std::pair<std::string, bool>> added;
  std::vector<std::string> opened, folders;
  bool active = false, building = true, stopped = false;
  int groupChanged = 0;
  w.OnAddProject = [&](const std::string& f, bool makeActive) {
    added.emplace_back(f, makeActive);
    active = active || makeActive;
  };
  w.OnOpenProject = [&](const std::string& f) { opened.push_back(f); };
  w.OnGroupChanged = [&] { ++groupChanged; };
  w.HasActiveProject = [&] { return active; };
  w.IsBuildingAll = [&] { return building; };
  w.StopBuildAll = [&] { stopped = true; };
  w.OnOpenFolder = [&](const std::string& f) { folders.push_back(f); };
  ASSERT_TRUE(Scan(w, root));
  QItemSelectionModel* sel = w.VirtualStringTree1->selectionModel();
  const QModelIndex p = w.Model->index(1, 0);
  // A folder and two projects selected: the folder does not stay selected.
  sel->select(p, QItemSelectionModel::Select);
  sel->select(w.Model->index(0, 0, p), QItemSelectionModel::Select);
  sel->select(w.Model->index(1, 0, p), QItemSelectionModel::Select);
  EXPECT_EQ(sel->selectedRows().size(), 2);
  w.AddProjectExecute();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0], std::make_pair((root / "p" / "a.qbpav").string(), true));
  EXPECT_EQ(added[1], std::make_pair((root / "p" / "b.qbpav").string(), false));
  EXPECT_EQ(groupChanged, 1);

  // Add All on the folder "one": every project below it, the last active
  // only when none was.
  added.clear();
  active = false;
  sel->clearSelection();
  w.VirtualStringTree1->setCurrentIndex(w.Model->index(0, 0));
  sel->clearSelection();
  w.AddAllProjectsExecute();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], std::make_pair((root / "one" / "two" / "three" / "deep.qbpav").string(), true));
  EXPECT_EQ(w.AdvDirectoryEdit1->text(), QString::fromStdString((root / "one").string()));
  w.OpenContainingFolderExecute();
  EXPECT_EQ(folders, std::vector<std::string>({(root / "one").string()}));

  // One project of an older designer format below the folder: none is
  // added, the whole list goes to the import.
  std::vector<std::string> handed;
  std::string handedFolder;
  w.IsOlderDesignerProject = [](const std::string& f) { return f.find("deep") != std::string::npos; };
  w.OnImportOlderDesignerProjects = [&](const std::vector<std::string>& files, const std::string& folder) {
    handed = files;
    handedFolder = folder;
  };
  added.clear();
  w.VirtualStringTree1->setCurrentIndex(w.Model->index(0, 0));
  w.AddAllProjectsExecute();
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(handed, std::vector<std::string>({(root / "one" / "two" / "three" / "deep.qbpav").string()}));
  EXPECT_EQ(handedFolder, (root / "one").string());
  w.IsOlderDesignerProject = nullptr;

  // Open Project while all projects build: No keeps the build and opens
  // nothing; Yes stops it and opens the one selected project.
  sel->select(w.Model->index(0, 0, p), QItemSelectionModel::ClearAndSelect);
  w.AskYesNo = [](const QString& caption, const QString&) { return caption != "Build project interrupted"; };
  w.OpenProjectExecute();
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(stopped);
  w.AskYesNo = [](const QString&, const QString&) { return true; };
  w.OpenProjectExecute();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(opened, std::vector<std::string>({(root / "p" / "a.qbpav").string()}));
}

}  // namespace
}  // namespace test_project_explorer
}  // namespace qb::test
