// The Library Manager window on the fixture IDE folder: ticks through the
// tree's check boxes, the popup's commands and the uninstall questions.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "ide/common/dialogs.h"
#include "ide/projects/library_manager.h"
#include "tests/ide_insight/library_fixture.h"

namespace qb::ide {
namespace test_library_window {
namespace {

// Drives the library window with synthesized mouse clicks and scripted dialog answers, then reads
// the outcome from the tree model, the project, the clipboard and the recorded dialogs. SetUp
// attaches the project and the device before it fills the tree, so the nodes exist when a test
// starts. Tests name a node by the texts on its path, and Node turns that path into a model index
// for Checked and Click.
class LibraryWindowTest : public LibraryManagerTest {
 protected:
  void SetUp() override {
    LibraryManagerTest::SetUp();
    Window = std::make_unique<TfrmLibraryManager>(Ide.string(), Dialogs);
    Window->SetProject(&Project);
    Window->Catalog().SetDevice(&Device);  // the fixture's description
    Window->FillLibraryTree(true);
    Window->resize(300, 500);
    // Click takes its position from the laid-out view, so the window needs a size and must be
    // shown.
    Window->show();
  }
  // Descends one level per text, starting from the invalid index that stands for the top.
  // {"Orvex", "Alpha"} finds Orvex among the top rows, then Alpha among its children.
  QModelIndex Node(const std::vector<std::string>& path) {
    QModelIndex at;
    for (const std::string& text : path) {
      QModelIndex found;
      for (int r = 0; r < Window->Model->rowCount(at); ++r)
        if (Window->Model->NodeData(Window->Model->index(r, 0, at))->Text == text)
          found = Window->Model->index(r, 0, at);
      // Stops at the first text not found; going on with an invalid index would search the top
      // level again.
      if (!found.isValid()) return {};
      at = found;
    }
    return at;
  }
  bool Checked(const std::vector<std::string>& path) {
    // A partially checked node counts as not checked.
    return Window->Model->data(Node(path), Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  // A click on a node's check box, as the view does it.
  void Click(const std::vector<std::string>& path) {
    QModelIndex i = Node(path);
    // A failed assertion leaves only this helper; the calling test continues, marked as failed.
    ASSERT_TRUE(i.isValid());
    // Must come before visualRect, which gives no usable rectangle for a row outside the viewport.
    Window->VirtualStringTree1->scrollTo(i);
    QRect r = Window->VirtualStringTree1->visualRect(i);
    QStyleOptionViewItem opt;
    opt.initFrom(Window->VirtualStringTree1);
    opt.rect = r;
    // Without this feature the style reserves no room for a check box, and the box would be empty.
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    QRect box = Window->VirtualStringTree1->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt,
                                                                    Window->VirtualStringTree1);
    QTest::mouseClick(Window->VirtualStringTree1->viewport(), Qt::LeftButton, {}, box.center());
  }

  TScriptedDialogs Dialogs;
  std::unique_ptr<TfrmLibraryManager> Window;
};

TEST_F(LibraryWindowTest, ClickingACheckBoxTicksTheLibraryAndItsDependencies) {
  EXPECT_TRUE(Node({"Orvex", "Alpha", "Alpha_Init"}).isValid());
  EXPECT_FALSE(Node({"Orvex", "Math"}).isValid());
  Click({"Orvex", "Alpha"});
  for (auto path : std::vector<std::vector<std::string>>{{"Orvex", "Alpha"}, {"Orvex", "Beta"}, {"Orvex", "Gamma"},
                                                         {"MyPkg", "PkgOne"}})
    EXPECT_TRUE(Checked(path)) << path[1];
  EXPECT_FALSE(Checked({"Orvex", "Delta"}));
  // One module for each of the four ticked libraries.
  EXPECT_EQ(Project.LibraryModules.size(), 4u);
  // The popup's Copy puts the focused node's text on the clipboard.
  Window->VirtualStringTree1->setCurrentIndex(Node({"Orvex", "Alpha", "Alpha_Get"}));
  Window->Copyfunctionname1Click();
  EXPECT_EQ(QApplication::clipboard()->text(), "Alpha_Get");
}

TEST_F(LibraryWindowTest, UninstallAsksAndRefusesTheSystemPackage) {
  Window->VirtualStringTree1->setCurrentIndex(Node({"Orvex", "Beta"}));
  Window->Uninstallpackage1Click();
  // A single dialog means the refusal came without a question before it.
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Cannot remove system package.");
  // From a routine node of the package: No keeps everything, Yes removes it.
  bool trashed = false;
  // Stands in for the trash: deletes the fixture's folder and reports success.
  Window->MoveToTrash = [&](const std::string& folder) {
    trashed = true;
    std::filesystem::remove_all(folder);
    return true;
  };
  Window->VirtualStringTree1->setCurrentIndex(Node({"MyPkg", "PkgOne", "PkgOne_Init"}));
  // Queued beforehand, because the question is asked and answered within the call below.
  Dialogs.Answer(idNo);
  Window->Uninstallpackage1Click();
  EXPECT_FALSE(trashed);
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Uninstall package?");
  EXPECT_EQ(Dialogs.Shown().back().Content, "Are you sure you want to uninstall \"MyPkg\"?");
  Dialogs.Answer(idYes);
  Window->Uninstallpackage1Click();
  EXPECT_TRUE(trashed);
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Package was successfully removed.");
  // Looked up anew, since indexes from before the removal may no longer hold.
  EXPECT_FALSE(Node({"MyPkg"}).isValid());
  EXPECT_TRUE(Node({"Orvex", "Alpha"}).isValid());
}

}  // namespace
}  // namespace test_library_window
}  // namespace qb::ide
