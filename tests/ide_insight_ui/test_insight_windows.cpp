// The routine list's header sorting and the Declare Local Variable dialog's
// type list, offscreen.
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include "ide/editor/tools/insight/insight_windows.h"

namespace qb::ide::insight {
namespace test_insight_windows {
namespace {

TEST(RoutineListWindow, HeaderClicksSortAndTurnTheDirection) {
  TfrmProceduresList list;
  TSymbol a, b, c;
  a.Line = 10;
  b.Line = 9;
  c.Line = 100;
  list.AddRoutine("beta", &a);
  list.AddRoutine("Alpha", &b);
  list.AddRoutine("gamma", &c);
  list.RefreshTree();
  list.show();
  QHeaderView* header = list.RoutineListTree->header();
  auto click = [&](int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  };
  click(0);
  EXPECT_EQ(list.ShownNames(), QStringList({"Alpha", "beta", "gamma"}));  // 9, 10, 100
  click(0);
  EXPECT_EQ(list.ShownNames(), QStringList({"gamma", "beta", "Alpha"}));
  click(1);
  EXPECT_EQ(list.ShownNames(), QStringList({"Alpha", "beta", "gamma"}));
  // The line column shows the start line.
  EXPECT_EQ(list.Model->index(0, 0).data().toString(), "9");
  // Return on a selected routine jumps to its declaration.
  int jumped = -1;
  list.OnRoutineSelected = [&](const std::string&, int32_t line, int32_t) { jumped = line; };
  list.RoutineListTree->setCurrentIndex(list.Model->index(2, 0));
  QTest::keyClick(list.RoutineListTree, Qt::Key_Return);
  EXPECT_EQ(jumped, 100);
}

TEST(DeclVarDialog, DeclaredTypesFollowTheBuiltinOnesOnce) {
  TfrmDeclVarDlg dialog;
  dialog.TypeProvider = [] { return QStringList({"pair", "rgb"}); };
  dialog.Prepare("x", "");
  dialog.Prepare("x", "float");
  ASSERT_EQ(dialog.cbType->count(), 12);
  EXPECT_EQ(dialog.cbType->itemText(10), "pair");
  EXPECT_EQ(dialog.cbType->currentText(), "float");
  EXPECT_EQ(dialog.lblName->text(), "x");
  dialog.chArray->setChecked(true);
  dialog.edDimension->setText("4");
  dialog.chVolatile->setChecked(true);
  EXPECT_EQ(dialog.ComposeDeclaration("x"), "dim x as float[4] volatile ");
  // Return in the type box closes it with OK.
  dialog.show();
  QTest::keyClick(dialog.cbType, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace test_insight_windows
}  // namespace qb::ide::insight
