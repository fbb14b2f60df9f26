// The Project Explorer in the main window: the folder typed into its box is
// scanned, a double-click opens the project as the active one and the
// folder is kept for the next run.
#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "ide/common/tree_model.h"
#include "ide/projects/project_explorer.h"
#include "platform/ini.h"
#include "shell_fixture.h"

namespace qb::ide {
namespace test_project_explorer_dock {
namespace {

TEST_F(ShellFixture, TheExplorerOpensAProjectByDoubleClick) {
  TfrmMain& main = Start();
  const QString file = Project("deep", {"deep.qbas"});
  TfrmProjectExplorer* ex = main.FProjectExplorer;
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(main.Panel("Project Explorer")->widget(), ex);
  QSignalSpy done(ex, &TfrmProjectExplorer::ScanFinished);
  main.Action("actViewProjectExplorer")->trigger();
  ASSERT_TRUE(main.Panel("Project Explorer")->isVisible());
  // The first show scans the default folder; then the user's folder.
  if (ex->Scanning()) {
    ASSERT_TRUE(done.wait(120000));
  }
  done.clear();
  ex->AdvDirectoryEdit1->setText(QString::fromStdString(FRoot.string()));
  QTest::keyClick(ex->AdvDirectoryEdit1, Qt::Key_Return);
  ASSERT_TRUE(done.wait(120000));
  ASSERT_EQ(ex->Model->rowCount(), 1);
  const QModelIndex project = ex->Model->index(0, 0, ex->Model->index(0, 0));
  ASSERT_EQ(NodeDataOf(project)->FileName, file.toStdString());
  ex->VirtualStringTree1->scrollTo(project);
  ex->VirtualStringTree1->selectionModel()->select(project, QItemSelectionModel::ClearAndSelect);
  const QPoint at = ex->VirtualStringTree1->visualRect(project).center();
  ASSERT_TRUE(ex->VirtualStringTree1->isVisible());
  ASSERT_EQ(ex->VirtualStringTree1->indexAt(at), project) << at.x() << "," << at.y();
  QSignalSpy dbl(ex->VirtualStringTree1, &QTreeView::doubleClicked);
  QTest::mouseClick(ex->VirtualStringTree1->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(ex->VirtualStringTree1->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(dbl.count(), 1);
  ASSERT_EQ(ex->VirtualStringTree1->selectionModel()->selectedRows().size(), 1);
  ASSERT_NE(main.GetActiveProject(), nullptr);
  EXPECT_EQ(QString::fromStdString(main.GetActiveProject()->FileName), file);
  main.close();
  FMain.reset();
  EXPECT_EQ(platform::TIniFile(FConfig.string() + "/Settings.ini")
                .ReadString("frmProjectExplorer", "AdvDirectoryEdit1.Text", ""),
            FRoot.string());
}

}  // namespace
}  // namespace test_project_explorer_dock
}  // namespace qb::ide
