// The Search Paths window on its own, offscreen, driven by keys, buttons and
// its popup menu; the removal check and the error dialog are scripted.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/projects/search_paths_window.h"
#include "devkit/scratch.h"

namespace qb::test {
namespace test_search_paths_window {
namespace {

namespace fs = std::filesystem;
using namespace qb::ide;

struct TWindow {
  fs::path Root = ScratchFolder("search_window");
  TScriptedDialogs Dialogs;
  TfrmSearchPaths Form{Dialogs};
  std::vector<std::string> Asked;
  TWindow() {
    fs::create_directories(Root / "sub");
    Form.ProjectFolder = Root.string() + "/";
    Form.FillList(Form.SourcesList, {{"./sub/", true}, {"./gone/", true}, {"/tmp/", false}});
    Form.FillList(Form.HeadersList, {{"/tmp/", false}});
    Form.resize(700, 600);
    Form.show();
    Form.PathsModified = false;
  }
  QStringList Texts(QTreeWidget* list) const {
    QStringList t;
    for (int i = 0; i < list->topLevelItemCount(); ++i) t << list->topLevelItem(i)->text(0);
    return t;
  }
  QStringList Selected(QTreeWidget* list) const {
    QStringList t;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->isSelected()) t << list->topLevelItem(i)->text(0);
    return t;
  }
  void Select(QTreeWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int r : rows) list->topLevelItem(r)->setSelected(true);
  }
};

TEST(SearchPathsWindow, AddAndReplaceFollowTheEditAndTheSelection) {
  TWindow w;
  struct TCase {
    const char* Edit;
    bool Select;
    bool Add, Replace;
  } cases[] = {
      {"", true, false, false},           // empty edit
      {"./SUB/", true, false, false},     // listed in other letter case
      {"./new/", false, true, false},     // nothing selected: no Replace
      {"./new/", true, true, true},
  };
  for (const TCase& c : cases) {
    w.Form.SourcesList->clearSelection();
    w.Form.SourcesFileNameEdt->setText(c.Edit);
    if (c.Select) w.Select(w.Form.SourcesList, {2});
    if (c.Select) w.Form.SourcesFileNameEdt->setText(c.Edit);  // selecting showed the entry's text
    w.Form.UpdateActions();
    EXPECT_EQ(w.Form.actAddToSources->isEnabled(), c.Add) << c.Edit;
    EXPECT_EQ(w.Form.actReplaceSources->isEnabled(), c.Replace) << c.Edit;
  }
  // Insert in the list adds the edit's text, relative, selected; Delete
  // removes it again (the callback allows it).
  w.Form.OnCanRemovePath = [&w](const std::string& f) {
    w.Asked.push_back(f);
    return true;
  };
  w.Form.SourcesList->clearSelection();
  w.Form.SourcesFileNameEdt->setText("./new/");
  w.Form.SourcesList->setFocus();
  QTest::keyClick(w.Form.SourcesList, Qt::Key_Insert);
  EXPECT_EQ(w.Texts(w.Form.SourcesList).last(), "./new/");
  EXPECT_EQ(w.Selected(w.Form.SourcesList), QStringList({"./new/"}));
  EXPECT_TRUE(w.Form.PathsModified);
  QTest::keyClick(w.Form.SourcesList, Qt::Key_Delete);
  EXPECT_EQ(w.Texts(w.Form.SourcesList), QStringList({"./sub/", "./gone/", "/tmp/"}));
  // The callback got the full folder below the project folder.
  EXPECT_EQ(w.Asked, std::vector<std::string>({w.Root.string() + "/new/"}));
}

TEST(SearchPathsWindow, ARefusedRemovalShowsTheErrorOnceAndKeepsTheEntries) {
  TWindow w;
  w.Form.OnCanRemovePath = [&w](const std::string& f) {
    w.Asked.push_back(f);
    return false;
  };
  w.Select(w.Form.SourcesList, {0, 2});
  w.Form.actRemoveFromSources->trigger();
  EXPECT_EQ(w.Texts(w.Form.SourcesList), QStringList({"./sub/", "./gone/", "/tmp/"}));
  EXPECT_EQ(w.Selected(w.Form.SourcesList), QStringList({"./sub/", "/tmp/"}));
  ASSERT_EQ(w.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(w.Dialogs.Shown()[0].Kind, "ShowError");
  EXPECT_EQ(w.Dialogs.Shown()[0].Instruction, "Selected path cannot be deleted");
  EXPECT_TRUE(w.Dialogs.Shown()[0].ExpandedText.startsWith("One or more project files refer to the selected path.\r\n"));
  EXPECT_FALSE(w.Form.PathsModified);
  // Cut asks nobody.
  w.Form.SourcesList->setFocus();
  w.Form.Cut1->trigger();
  EXPECT_EQ(w.Texts(w.Form.SourcesList), QStringList({"./gone/"}));
  EXPECT_EQ(w.Asked.size(), 1u);
  EXPECT_EQ(QApplication::clipboard()->text(), "./sub/\r\n/tmp/\r\n");
  // The header list removes without asking.
  w.Select(w.Form.HeadersList, {0});
  w.Form.actRemoveFromHeaders->trigger();
  EXPECT_EQ(w.Form.HeadersList->topLevelItemCount(), 0);
  EXPECT_EQ(w.Asked.size(), 1u);
}

TEST(SearchPathsWindow, PasteAddsOnlyNewLinesAndEntriesShowWhetherTheirFolderExists) {
  TWindow w;
  QApplication::clipboard()->setText("./SUB/\r\n\r\n./more/\n");
  w.Form.SourcesList->clearSelection();
  w.Form.SourcesList->setFocus();
  w.Form.Paste1->trigger();
  EXPECT_EQ(w.Texts(w.Form.SourcesList), QStringList({"./sub/", "./gone/", "/tmp/", "./more/"}));
  EXPECT_EQ(w.Selected(w.Form.SourcesList), QStringList({"./more/"}));
  EXPECT_FALSE(w.Form.PathsModified);
  // Colours: the existing relative folder below the project folder draws in
  // the text colour, the missing ones in silver.
  const QColor silver(192, 192, 192);
  auto colour = [&w](int row) { return w.Form.SourcesList->topLevelItem(row)->data(0, Qt::ForegroundRole).value<QColor>(); };
  EXPECT_NE(colour(0), silver);
  EXPECT_EQ(colour(1), silver);
  EXPECT_NE(colour(2), silver);
  // Purge takes the missing ones and marks the lists modified; a second
  // purge with nothing to remove marks them too.
  w.Form.actRemoveInvalidSources->trigger();
  EXPECT_EQ(w.Texts(w.Form.SourcesList), QStringList({"./sub/", "/tmp/"}));
  w.Form.PathsModified = false;
  w.Form.actRemoveInvalidSources->trigger();
  EXPECT_TRUE(w.Form.PathsModified);
  // Selecting one entry shows it in its own edit; two empty both edits.
  w.Form.HeadersFileNameEdt->setText("x");
  w.Select(w.Form.SourcesList, {1});
  EXPECT_EQ(w.Form.SourcesFileNameEdt->text(), "/tmp/");
  EXPECT_EQ(w.Form.HeadersFileNameEdt->text(), "x");
  w.Form.SourcesList->topLevelItem(0)->setSelected(true);
  EXPECT_EQ(w.Form.SourcesFileNameEdt->text(), "");
  EXPECT_EQ(w.Form.HeadersFileNameEdt->text(), "");
}

TEST(SearchPathsWindow, ButtonsRunTheOwnersCallbacks) {
  TWindow w;
  QStringList calls;
  w.Form.OnApplyPaths = [&] { calls << "apply"; };
  w.Form.OnRestorePaths = [&] { calls << "restore"; };
  w.Form.OnHidePaths = [&] { calls << "hide"; };
  w.Form.PathsModified = true;
  QTest::mouseClick(w.Form.RestoreBtn, Qt::LeftButton);
  EXPECT_TRUE(w.Form.PathsModified);
  QTest::mouseClick(w.Form.OkBtn, Qt::LeftButton);
  EXPECT_EQ(calls, QStringList({"restore", "apply", "restore", "hide"}));
  EXPECT_FALSE(w.Form.PathsModified);
  // Escape in a list restores.
  w.Form.SourcesList->setFocus();
  QTest::keyClick(w.Form.SourcesList, Qt::Key_Escape);
  EXPECT_EQ(calls.last(), "restore");
}

}  // namespace
}  // namespace test_search_paths_window
}  // namespace qb::test
