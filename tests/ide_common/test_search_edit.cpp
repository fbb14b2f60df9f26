// The search box above a tree, typed into as a user does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "ide/common/search_edit.h"
#include "ide/common/tree_model.h"

namespace qb::ide {
namespace test_search_edit {
namespace {

// Types into a TSearchEdit placed above a small tree and checks what the tree shows afterwards.
// TBox builds the window, fills the model, creates the box for the tree and leaves only the
// project node expanded. A test clicks the box first, which saves the expanded states, then sends
// keys and calls Settle before it looks at signals or rows. Typing filters the tree, and emptying
// the box brings the saved states back.
struct TBox {
  QWidget window;
  QWidget* panel;
  TBasicTreeModel model;
  QTreeView* tree;
  TSearchEdit* box;
  QModelIndex project, lcd, uart;
  TBox() {
    auto* lay = new QVBoxLayout(&window);
    panel = new QWidget(&window);
    tree = new QTreeView(&window);
    lay->addWidget(panel);
    lay->addWidget(tree);
    tree->setModel(&model);
    // Qt does not update a plain QModelIndex when rows change. These stay usable because no test
    // adds or removes nodes after the constructor.
    project = Add("Project", QModelIndex());
    lcd = Add("lcd", project);
    Add("lcd_init", lcd);
    uart = Add("uart", project);
    Add("uart_init", uart);
    box = TSearchEdit::CreateFor(&window, true, "Search Project Manager", tree, panel);
    window.resize(300, 400);
    window.show();
    tree->expand(project);  // lcd and uart stay collapsed
  }
  QModelIndex Add(const char* text, QModelIndex parent) {
    return model.AddNode(parent, std::make_unique<TBasicNodeData>(text, 0, nullptr, 0));
  }
  int VisibleCount() {
    int n = 0;
    // This reads the hidden flag of each row, not what is on screen: a row under a collapsed
    // parent still counts.
    ForEachTreeNode(&model, [&](const QModelIndex& i) { n += tree->isRowHidden(i.row(), i.parent()) ? 0 : 1; });
    return n;
  }
  void Settle() {
    QCoreApplication::processEvents();
    // The second round gives a turn to work queued during the first, so that the checks do not run
    // ahead of it.
    QCoreApplication::processEvents();
  }
};

TEST(SearchEdit, OneFilterPassPerTypedKey) {
  TBox b;
  QSignalSpy filtered(b.box, &TSearchEdit::Filtered);
  EXPECT_EQ(b.box->placeholderText(), "Search Project Manager");
  EXPECT_EQ(b.box->height(), 20);
  QTest::mouseClick(b.box, Qt::LeftButton);
  QTest::keyClicks(b.box, "lcd");
  b.Settle();
  // One signal for each key: "l", "lc" and "lcd". The first argument is the text and the second
  // the regex mode.
  ASSERT_EQ(filtered.count(), 3);
  EXPECT_EQ(filtered[2][0].toString(), "lcd");
  EXPECT_EQ(b.VisibleCount(), 3);  // Project, lcd, lcd_init
  EXPECT_TRUE(b.tree->isExpanded(b.lcd));

  // Text set by program does not filter.
  b.box->setText("uart");
  b.Settle();
  EXPECT_EQ(filtered.count(), 3);
  // The rows are still those of the "lcd" filter, although the box now reads "uart".
  EXPECT_EQ(b.VisibleCount(), 3);

  // The regular-expression button alone does not filter; the next key does,
  // in the new mode.
  b.box->RegexButton()->click();
  b.Settle();
  EXPECT_EQ(filtered.count(), 3);
  EXPECT_TRUE(b.box->UseRegex());
  EXPECT_EQ(b.box->RegexButton()->property("Tag").toInt(), 1);
  // The key lands behind the text set above, making "uart_". That matches uart_init alone; uart
  // and Project are shown as its ancestors.
  QTest::keyClicks(b.box, "_");
  b.Settle();
  ASSERT_EQ(filtered.count(), 4);
  EXPECT_EQ(filtered[3][0].toString(), "uart_");
  EXPECT_TRUE(filtered[3][1].toBool());
  EXPECT_EQ(b.VisibleCount(), 3);  // Project, uart, uart_init
}

TEST(SearchEdit, EmptyingRestoresTheSavedTree) {
  // The three ways to empty the box are Backspace, Escape and the clear button, and all must end
  // in the same state.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    TBox b;
    QSignalSpy restored(b.box, &TSearchEdit::Restored);
    EXPECT_FALSE(b.box->ClearButton()->isEnabled());
    EXPECT_EQ(b.box->ClearButton()->toolTip(), "");
    QTest::mouseClick(b.box, Qt::LeftButton);  // saves lcd and uart collapsed
    QTest::keyClicks(b.box, "in");
    b.Settle();
    EXPECT_TRUE(b.box->ClearButton()->isEnabled());
    EXPECT_EQ(b.box->ClearButton()->toolTip(), "Clear search");
    // The filter "in" matches uart_init, so the collapsed uart was opened; this is the change that
    // restoring has to undo.
    EXPECT_TRUE(b.tree->isExpanded(b.uart));
    if (way == 0) {
      // The first Backspace leaves "i" and filters again; only the second empties the box, so
      // Restored is still sent once.
      QTest::keyClick(b.box, Qt::Key_Backspace);
      QTest::keyClick(b.box, Qt::Key_Backspace);
    } else if (way == 1) {
      QTest::keyClick(b.box, Qt::Key_Escape);
    } else {
      b.box->ClearButton()->click();
    }
    b.Settle();
    EXPECT_EQ(b.box->text(), "");
    EXPECT_EQ(restored.count(), 1);
    EXPECT_EQ(b.VisibleCount(), 5);
    EXPECT_TRUE(b.tree->isExpanded(b.project));
    EXPECT_FALSE(b.tree->isExpanded(b.lcd));
    EXPECT_FALSE(b.tree->isExpanded(b.uart));
    EXPECT_FALSE(b.box->ClearButton()->isEnabled());
  }
}

TEST(SearchEdit, DownArrowMovesIntoTheTree) {
  TBox b;
  // A widget has keyboard focus only in the active window, so without this the hasFocus check
  // could fail for reasons outside the search box.
  QApplication::setActiveWindow(&b.window);
  b.box->setFocus();
  QTest::keyClick(b.box, Qt::Key_Down);
  EXPECT_EQ(b.tree->currentIndex(), b.project);
  EXPECT_TRUE(b.tree->hasFocus());
}

}  // namespace
}  // namespace test_search_edit
}  // namespace qb::ide
