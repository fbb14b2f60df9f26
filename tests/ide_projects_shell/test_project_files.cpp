// The project-file commands of the main window (Add Existing File, Remove
// File From Project, a saved new page following its project entry) and the
// Search Paths window bound to the active project.
#include <sys/stat.h>

#include <QAction>
#include <QTest>
#include <QClipboard>
#include <QDockWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "ide/projects/search_paths_window.h"
#include "shell_fixture.h"
#include "tests/support/watchdog.h"

namespace qb::ide {
namespace test_project_files {
namespace {

TEST_F(ShellFixture, AddExistingFileTakesTheFolderFilterAndTheFirstProjectWithoutSelection) {
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(Project("one", {"one.qbas"})), 0);
  ASSERT_EQ(main.OpenProject(Project("two", {"two.qbas"}), false, true, false, true, true), 0);
  TIdeProject* one = Manager().Group().At(0);
  TIdeProject* two = Manager().Group().At(1);
  ASSERT_EQ(main.GetActiveProject(), two);
  QAction* add = main.Action("actAddToProject");
  ASSERT_TRUE(add->isEnabled());

  // "Output Files" takes nothing: no dialog.
  Tree()->setCurrentIndex(Node("Output Files"));
  add->trigger();
  EXPECT_TRUE(FileDialogs.Calls().empty());
  // Each folder opens the dialog on its own filter (cancelled here).
  struct {
    const char* Folder;
    int Filter;
  } folders[] = {{"Sources", 1}, {"Image Files", 4}, {"Other Files", 7}, {"one.qbpav", 7}};
  for (const auto& f : folders) {
    Tree()->setCurrentIndex(Node(f.Folder));
    FileDialogs.Cancel();
    add->trigger();
    ASSERT_FALSE(FileDialogs.Calls().empty());
    EXPECT_EQ(FileDialogs.Calls().back().FilterIndex, f.Filter) << f.Folder;
  }

  // Without a selection the first project takes the files and its first
  // folder node becomes selected; a text file of a project that is not the
  // active one opens no page.
  test::WriteAll(FRoot / "extra" / "helper.qbas", "module helper\r\nend.\r\n");
  test::WriteAll(FRoot / "extra" / "logo.png", std::string("\x89PNG\r\n\x1a\n", 8));
  Tree()->setCurrentIndex(QModelIndex());
  FileDialogs.Answer({QString::fromStdString((FRoot / "extra" / "helper.qbas").string()),
                      QString::fromStdString((FRoot / "extra" / "logo.png").string())});
  add->trigger();
  EXPECT_EQ(one->Files.IndexOf((FRoot / "extra" / "helper.qbas").string()), 1);
  EXPECT_EQ(one->Images.IndexOf((FRoot / "extra" / "logo.png").string()), 0);
  EXPECT_EQ(two->Files.Count(), 1);
  EXPECT_EQ(Manager().ProjectOfNode(Tree()->currentIndex()), one);
  EXPECT_EQ(main.FindEditorByFileName(QString::fromStdString((FRoot / "extra" / "helper.qbas").string())), nullptr);

  // Into the active project: the text file opens, the picture does not.
  Tree()->setCurrentIndex(Node("Sources", Manager().FindProjectNode(two)));
  FileDialogs.Answer({QString::fromStdString((FRoot / "extra" / "helper.qbas").string()),
                      QString::fromStdString((FRoot / "extra" / "logo.png").string())});
  add->trigger();
  EXPECT_NE(main.FindEditorByFileName(QString::fromStdString((FRoot / "extra" / "helper.qbas").string())), nullptr);
  EXPECT_EQ(main.FindEditorByFileName(QString::fromStdString((FRoot / "extra" / "logo.png").string())), nullptr);
  EXPECT_EQ(two->Images.Count(), 1);
}

// "lib\u.qbas" beside "lib/u.qbas": a project file takes "\" in a name for
// a folder separator, so the first is no file a project can list. Add
// Existing File and Save As of the project's page refuse such a name and
// say why; its page, opened while the project is active, stays out of the
// project's opened files, so the project read again opens neither file
// (before, it listed and opened "lib/u.qbas" in its place).
TEST_F(ShellFixture, ANameHoldingABackslashIsNoFileOfAProject) {
  TfrmMain& main = Start();
  const QString projectFile = Project("p", {"p.qbas"});
  const fs::path backslash = FRoot / "p" / "lib\\u.qbas";
  test::WriteAll(backslash, "module u\r\n' the backslash one\r\nend.\r\n");
  test::WriteAll(FRoot / "p" / "lib" / "u.qbas", "module u\r\n' the folder one\r\nend.\r\n");
  const auto q = [](const fs::path& file) { return QString::fromStdString(file.string()); };
  ASSERT_EQ(main.OpenProject(projectFile), 0);
  TIdeProject* p = main.GetActiveProject();

  Tree()->setCurrentIndex(Node("Sources"));
  FileDialogs.Answer({q(backslash)});
  main.Action("actAddToProject")->trigger();
  EXPECT_EQ(Shown("File not added"), 1);
  EXPECT_EQ(p->Files.Count(), 1);
  EXPECT_EQ(main.FindEditorByFileName(q(FRoot / "p" / "lib" / "u.qbas")), nullptr);

  ASSERT_EQ(main.OpenFile(q(FRoot / "p" / "p.qbas")), 0);
  fs::create_directories(FRoot / "p" / "x\\y");
  FileDialogs.Answer({q(FRoot / "p" / "x\\y" / "v.qbas")});
  main.Action("actFileSaveAs")->trigger();
  EXPECT_EQ(Shown("Cannot save file"), 1);
  EXPECT_FALSE(fs::exists(FRoot / "p" / "x\\y" / "v.qbas"));
  EXPECT_GE(p->Files.IndexOf((FRoot / "p" / "p.qbas").string()), 0);

  ASSERT_EQ(main.OpenFile(q(backslash)), 0);
  ASSERT_NE(main.FindEditorByFileName(q(backslash)), nullptr);
  p->SetModified(true);
  main.Action("actSaveProject")->trigger();
  const std::string saved = test::ReadAll(FRoot / "p" / "p.qbpav");
  EXPECT_EQ(saved.find("u.qbas"), std::string::npos) << saved;
  main.Action("actCloseProject")->trigger();
  ASSERT_EQ(Manager().Group().Count(), 0);
  ASSERT_EQ(main.OpenProject(projectFile), 0);
  EXPECT_EQ(main.FindEditorByFileName(q(FRoot / "p" / "lib" / "u.qbas")), nullptr);
  EXPECT_EQ(main.GetActiveProject()->Files.Count(), 1);
}

TEST_F(ShellFixture, RemoveFileFromProjectAsksAndIsOffOnFolderAndProjectNodes) {
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(Project("p", {"p.qbas", "a.qbas", "b.qbas"})), 0);
  TIdeProject* p = main.GetActiveProject();
  QAction* remove = main.Action("actRemoveFromProject");
  for (const char* node : {"p.qbpav", "Sources"}) {
    Tree()->setCurrentIndex(Node(node));
    EXPECT_FALSE(remove->isEnabled()) << node;
  }
  // The Delete key of the tree asks nothing on a folder node either.
  Tree()->setFocus();
  QTest::keyClick(Tree(), Qt::Key_Delete);
  EXPECT_TRUE(Dialogs.Shown().empty());

  Tree()->setCurrentIndex(Node("a.qbas"));
  ASSERT_TRUE(remove->isEnabled());
  Dialogs.Answer(idNo);
  remove->trigger();
  EXPECT_EQ(p->Files.Count(), 3);
  Dialogs.Answer(idYes);
  remove->trigger();
  EXPECT_EQ(Shown("Remove file from project?"), 2);
  EXPECT_LT(p->Files.IndexOf((FRoot / "p" / "a.qbas").string()), 0);
  EXPECT_FALSE(Node("a.qbas").isValid());
  EXPECT_TRUE(fs::exists(FRoot / "p" / "a.qbas"));  // the file stays on disk

  // A listed file that is gone: "File not found"; No keeps it, Yes drops it.
  fs::remove(FRoot / "p" / "b.qbas");
  Tree()->setCurrentIndex(Node("b.qbas"));
  Dialogs.Answer(idNo);
  remove->trigger();
  EXPECT_EQ(Shown("File not found"), 1);
  EXPECT_GE(p->Files.IndexOf((FRoot / "p" / "b.qbas").string()), 0);
  Tree()->setCurrentIndex(Node("b.qbas"));
  Dialogs.Answer(idYes);
  remove->trigger();
  EXPECT_LT(p->Files.IndexOf((FRoot / "p" / "b.qbas").string()), 0);
}

// Save As of the main window on new pages, driven through its actions and
// the page's close question; the page that has to go is closed only after
// the save path is done with it (the sanitizer build would see a page used
// after it was freed).
TEST_F(ShellFixture, ASavedNewPageFollowsItsProjectEntry) {
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(Project("p", {"p.qbas"})), 0);
  TIdeProject* p = main.GetActiveProject();
  const auto path = [&](const char* name) { return (FRoot / "p" / name).string(); };
  const auto qpath = [&](const char* name) { return QString::fromStdString(path(name)); };
  auto newPage = [&] {
    Tree()->setCurrentIndex(Node("Sources"));
    main.Action("actFileNew")->trigger();
    return main.GetActiveEditor();
  };
  auto flushDeletes = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
  ASSERT_EQ(main.OpenFile(qpath("p.qbas")), 0);
  editor::TfrmEditor* mainPage = main.GetActiveEditor();
  ASSERT_NE(mainPage, nullptr);

  // Save As ".pld": the entry moves to the defines, the node with it, and
  // the page stays open under its new name.
  editor::TfrmEditor* page = newPage();
  ASSERT_NE(page, nullptr);
  const std::string first = page->FileName;
  ASSERT_GE(p->Files.IndexOf(first), 0);
  FileDialogs.Answer({qpath("defs.pld")}, 2);
  main.Action("actFileSaveAs")->trigger();
  flushDeletes();
  EXPECT_LT(p->Files.IndexOf(first), 0);
  EXPECT_GE(p->Defines.IndexOf(path("defs.pld")), 0);
  EXPECT_EQ(Caption(Node("defs.pld").parent()), "Project Level Defines");
  EXPECT_LT(p->OpenedFiles.IndexOf(first), 0);
  EXPECT_EQ(main.FindEditorByFileName(qpath("defs.pld")), page);
  EXPECT_EQ(page->NewFileFlag, 0);

  // Save on a new page goes through Save As; ".qbas" renames the entry in
  // place, clears the new mark and the module header takes the name.
  page = newPage();
  FileDialogs.Answer({qpath("unit2.qbas")}, 1);
  main.Action("actFileSave")->trigger();
  const int i = p->Files.IndexOf(path("unit2.qbas"));
  ASSERT_GE(i, 0);
  EXPECT_EQ(p->Files[i].Flags, 0);
  EXPECT_EQ(Caption(Node("unit2.qbas").parent()), "Sources");
  EXPECT_EQ(NodeDataOf(Node("unit2.qbas"))->State, 0);
  EXPECT_EQ(main.FindEditorByFileName(qpath("unit2.qbas")), page);
  EXPECT_NE(test::ReadAll(FRoot / "p" / "unit2.qbas").find("module unit2"), std::string::npos);

  // Save As under the name of a file the project holds (and another page
  // shows): the new entry goes and its page closes; the other page, its
  // entry and its opened-files row stay.
  page = newPage();
  std::string leaving = page->FileName;
  FileDialogs.Answer({qpath("p.qbas")}, 1);
  main.Action("actFileSaveAs")->trigger();
  flushDeletes();
  EXPECT_LT(p->Files.IndexOf(leaving), 0);
  EXPECT_LT(p->OpenedFiles.IndexOf(leaving), 0);
  EXPECT_EQ(main.FindEditorByFileName(QString::fromStdString(leaving)), nullptr);
  EXPECT_EQ(main.FindEditorByFileName(qpath("p.qbas")), mainPage);
  EXPECT_GE(p->Files.IndexOf(path("p.qbas")), 0);
  EXPECT_GE(p->OpenedFiles.IndexOf(path("p.qbas")), 0);
  EXPECT_EQ(main.FOpenEditors.size(), 3);

  // The same through the close question: Yes, then Save As onto the
  // project's file; the page is closed once, by the close path.
  page = newPage();
  page->SrcEditor->SetModified(true);
  leaving = page->FileName;
  Dialogs.Answer(idYes);
  FileDialogs.Answer({qpath("unit2.qbas")}, 1);
  main.Action("actFileClose")->trigger();
  flushDeletes();
  EXPECT_EQ(main.FindEditorByFileName(QString::fromStdString(leaving)), nullptr);
  EXPECT_LT(p->Files.IndexOf(leaving), 0);
  EXPECT_EQ(main.FOpenEditors.size(), 3);
  // A ".pld" given on close: saved and moved, which is no cancelled close.
  page = newPage();
  page->SrcEditor->SetModified(true);
  Dialogs.Answer(idYes);
  FileDialogs.Answer({qpath("more.pld")}, 2);
  main.Action("actFileClose")->trigger();
  flushDeletes();
  EXPECT_EQ(main.FOpenEditors.size(), 3);
  EXPECT_GE(p->Defines.IndexOf(path("more.pld")), 0);
  EXPECT_TRUE(fs::exists(FRoot / "p" / "more.pld"));

  // Save All over two new pages, the first saved onto a listed name: it
  // closes and the walk goes on with the page that took its place.
  editor::TfrmEditor* a = newPage();
  editor::TfrmEditor* b = newPage();
  a->SrcEditor->SetModified(true);
  b->SrcEditor->SetModified(true);
  const std::string bName = b->FileName;
  FileDialogs.Answer({qpath("defs.pld")}, 2);
  FileDialogs.Answer({qpath("unit3.qbas")}, 1);
  main.Action("actSaveAll")->trigger();
  flushDeletes();
  EXPECT_EQ(FileDialogs.PendingAnswers(), 0u);
  EXPECT_EQ(main.FindEditorByFileName(qpath("unit3.qbas")), b);
  EXPECT_LT(p->Files.IndexOf(bName), 0);
  EXPECT_GE(p->Files.IndexOf(path("unit3.qbas")), 0);
  EXPECT_EQ(main.FOpenEditors.size(), 4);

  // Save As onto a FIFO that no program reads from: refused at once with a
  // box naming it (the IDE never waits for a reader); the page keeps its
  // name and its entry, the FIFO stays a FIFO.
  ASSERT_EQ(::mkfifo(path("pipe.qbas").c_str(), 0644), 0);
  main.ActivateEditor(qpath("unit3.qbas"), false);
  ASSERT_EQ(main.GetActiveEditor(), b);
  b->SrcEditor->SetModified(true);
  const size_t shown = Dialogs.Shown().size();
  FileDialogs.Answer({qpath("pipe.qbas")}, 1);
  {
    const qb::test::TWatchdog watchdog("Save As onto a FIFO with no reader");
    main.Action("actFileSaveAs")->trigger();
  }
  flushDeletes();
  ASSERT_EQ(Dialogs.Shown().size(), shown + 1);
  const TShownDialog& refused = Dialogs.Shown().back();
  EXPECT_EQ(refused.Instruction, "Cannot save file");
  EXPECT_TRUE(refused.Content.contains(qpath("pipe.qbas")) && refused.Content.contains("FIFO that no program reads"))
      << refused.Content.toStdString();
  EXPECT_EQ(main.FindEditorByFileName(qpath("unit3.qbas")), b);
  EXPECT_GE(p->Files.IndexOf(path("unit3.qbas")), 0);
  EXPECT_LT(p->Files.IndexOf(path("pipe.qbas")), 0);
  EXPECT_TRUE(b->SrcEditor->Modified());
  EXPECT_TRUE(fs::is_fifo(FRoot / "p" / "pipe.qbas"));
}

TEST_F(ShellFixture, SearchPathsWindowShowsOnlyUserFoldersAndAppliesThem) {
  TfrmMain& main = Start();
  fs::create_directories(FRoot / "lib");
  ASSERT_EQ(main.OpenProject(Project("p", {"p.qbas", "sub/s.qbas"})), 0);
  TIdeProject* p = main.GetActiveProject();
  const std::string folder = p->ProjectFolder;
  const std::string defs = std::string(QB_COMPILER_DIR) + "/Defs/";
  ASSERT_GE(NameListIndexOf(p->SearchPaths, folder + "sub/"), 0);
  ASSERT_GE(NameListIndexOf(p->SearchPaths, defs), 0);

  QAction* edit = main.Action("actEditSearchPath");
  ASSERT_TRUE(edit->isEnabled());
  edit->trigger();
  TfrmSearchPaths* w = main.FSearchPathsWindow;
  ASSERT_NE(w, nullptr);
  QDockWidget* dock = main.Panel("Search Paths");
  ASSERT_TRUE(dock->isVisible());
  EXPECT_EQ(dock->widget(), w);
  EXPECT_TRUE(edit->isChecked());
  EXPECT_FALSE(w->HeadersPanel->isVisible());
  ASSERT_EQ(w->SourcesList->topLevelItemCount(), 1);
  EXPECT_EQ(w->SourcesList->topLevelItem(0)->text(0), "./sub/");

  // Three pasted lines, one listed in other letter case and one empty:
  // one entry more.
  QApplication::clipboard()->setText("./SUB/\r\n\r\n../lib/");
  w->SourcesList->setFocus();
  w->Paste1->trigger();
  ASSERT_EQ(w->SourcesList->topLevelItemCount(), 2);

  // The folder of s.qbas cannot go: one error, the entry stays.
  w->SourcesList->clearSelection();
  w->SourcesList->topLevelItem(0)->setSelected(true);
  w->actRemoveFromSources->trigger();
  EXPECT_EQ(Shown("Selected path cannot be deleted"), 1);
  EXPECT_EQ(w->SourcesList->topLevelItemCount(), 2);

  // Apply: the user's folders in full, the project folder and the
  // compiler's folders back in front.
  p->SetModified(false);
  w->ApplyBtn->click();
  EXPECT_TRUE(p->Modified);
  ASSERT_GE(p->SearchPaths.size(), 5u);
  EXPECT_EQ(p->SearchPaths[0], defs);
  EXPECT_NE(NameListIndexOf(p->SearchPaths, folder), -1);
  EXPECT_LT(NameListIndexOf(p->SearchPaths, folder), 3);
  EXPECT_GE(NameListIndexOf(p->SearchPaths, folder + "sub/"), 3);
  EXPECT_GE(NameListIndexOf(p->SearchPaths, (FRoot / "lib").string() + "/"), 3);
  // Shown again, still only the two.
  w->RestoreBtn->click();
  EXPECT_EQ(w->SourcesList->topLevelItemCount(), 2);
  // OK hides the window.
  w->OkBtn->click();
  EXPECT_FALSE(dock->isVisible());
  EXPECT_FALSE(edit->isChecked());
}

}  // namespace
}  // namespace test_project_files
}  // namespace qb::ide
