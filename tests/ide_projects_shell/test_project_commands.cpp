// Project commands where two things meet: a project in a folder whose name
// is not UTF-8, Save As of a page of a project that is not active, Add
// Project's keys wherever the focus is, a build whose source is not saved
// over a newer file, a project whose designer file is gone, the Messages
// window's rows of the IDE's own, the Watch Values window after a switch,
// the save dialog before a FIFO, Rename File answered No at the close, what
// a running build refuses, the page a project file names as its own, and
// why a group file was not saved.
#include <sys/stat.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <pugixml.hpp>

#include "ide/common/file_names.h"
#include "ide/debugger-tools/breakpoint_list.h"
#include "ide/debugger-tools/watch_window.h"
#include "ide/editor/tools/search/bookmarks_window.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/editor_state.h"
#include "platform/ini.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/single_instance.h"
#include "shell_fixture.h"

namespace qb::ide {
namespace test_project_commands {
namespace {

class ProjectCommands : public ShellFixture {
 protected:
  TfrmMain& StartQuiet() {
    TfrmMain& main = Start();
    // No poll of outside changes while a test changes files itself.
    main.Timer2.stop();
    main.BuildRoad()->SetCompilerPath("/bin/true");
    return main;
  }
};

// A project in the folder "pr\xE9": its main source opens as its page, a
// bookmark and a breakpoint set there go to its side files when it closes,
// and come back when it opens again.
TEST_F(ProjectCommands, AProjectInAFolderWhoseNameIsNotUtf8KeepsItsMarks) {
  const fs::path folder = FRoot / "pr\xE9";
  const std::string main = (folder / "X.qbas").string();
  test::WriteAll(main, "program X\r\ndim a as byte\r\nmain:\r\n  a = 1\r\nend.\r\n");
  test::WriteAll(folder / "X.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\n"
                                     "File0=X.qbas\r\n");
  const QString project = QPath((folder / "X.qbpav").string());
  TfrmMain& ide = StartQuiet();
  ASSERT_EQ(ide.OpenProject(project), 0);
  editor::TfrmEditor* page = Page(main);
  ASSERT_NE(page, nullptr) << "the main source opens as a page";
  Caret(page, 2);
  QTest::keyClick(page->SrcEditor, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
  Caret(page, 4);
  Trigger("actToggleBreakpoint");
  Trigger("actCloseProject");
  ASSERT_EQ(Manager().Group().Count(), 0);
  EXPECT_EQ(XmlTexts((folder / "X.bmk").string(), "BM", "ID", "Line"), std::vector<std::string>{"1@2"});
  EXPECT_EQ(XmlTexts((folder / "X.brk").string(), "BP", "UnitName", "Line"), std::vector<std::string>{"X.qbas@4"});

  ASSERT_EQ(ide.OpenProject(project), 0);
  page = Page(main);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(ide.Breakpoints().Count(), 1);
  EXPECT_EQ(ide.Breakpoints().Item(0).Line, 4);
  EXPECT_GE(page->BreakpointLineOf(4), 0);
  const auto& marks = ide.EditTools()->frmBookmarks->Rows().Rows();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].Line, 2);
  EXPECT_EQ(marks[0].FileName, main);
  int column = 0, row = 0;
  EXPECT_TRUE(page->SrcEditor->GetBookMark(1, column, row));
}

// Save As of a page of a project that is not the active one starts in the
// page's folder, and the page's own project follows the new name.
TEST_F(ProjectCommands, SaveAsOfAPageOfAnotherProjectStaysWithItsProject) {
  TfrmMain& main = StartQuiet();
  ASSERT_EQ(main.OpenProject(Project("one", {"one.qbas"})), 0);
  ASSERT_EQ(main.OpenProject(Project("two", {"two.qbas"}), false, true, false, true, true), 0);
  TIdeProject* one = Manager().Group().At(0);
  TIdeProject* two = Manager().Group().At(1);
  ASSERT_EQ(main.GetActiveProject(), two);
  editor::TfrmEditor* page = Page((FRoot / "one" / "one.qbas").string());
  ASSERT_NE(page, nullptr);
  main.ActivateEditor(QPath(page->FileName), false);
  const std::string renamed = (FRoot / "one" / "first.qbas").string();
  FileDialogs.Answer({QPath(renamed)});
  main.actFileSaveAsExecute();
  ASSERT_FALSE(FileDialogs.Calls().empty());
  EXPECT_EQ(QDir(FileDialogs.Calls().back().InitialFolder).absolutePath().toStdString(), (FRoot / "one").string());
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_GE(one->Files.IndexOf(renamed), 0);
  EXPECT_LT(one->Files.IndexOf((FRoot / "one" / "one.qbas").string()), 0);
  EXPECT_LT(two->Files.IndexOf(renamed), 0);
  EXPECT_EQ(two->Files.Count(), 1);
}

// Ctrl+Shift+Ins is Add Project in the Project Manager's tree and in an
// editor page alike; the tree's own Insert (no modifier) still adds a new
// unit, and an Insert with a modifier the tree does not name does nothing
// there.
TEST_F(ProjectCommands, CtrlShiftInsAddsAProjectWhereverTheFocusIs) {
  TfrmMain& main = StartQuiet();
  ASSERT_EQ(main.OpenProject(Project("one", {"one.qbas"})), 0);
  const QString two = Project("two", {"two.qbas"});
  const QString three = Project("three", {"three.qbas"});
  main.ShowPanel("Project Manager");
  Tree()->setFocus();
  Tree()->setCurrentIndex(Node("one.qbpav"));
  QApplication::processEvents();
  const int pages = int(main.FOpenEditors.size());
  FileDialogs.Answer({two});
  QTest::keyClick(Tree(), Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(Manager().Group().Count(), 2);
  EXPECT_EQ(FileDialogs.PendingAnswers(), 0u);
  EXPECT_EQ(int(main.FOpenEditors.size()), pages + 1) << "only two's page opened; no new unit";

  editor::TfrmEditor* page = Page((FRoot / "one" / "one.qbas").string());
  ASSERT_NE(page, nullptr);
  main.ActivateEditor(QPath(page->FileName), false);
  page->SrcEditor->setFocus();
  FileDialogs.Answer({three});
  QTest::keyClick(page->SrcEditor, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(Manager().Group().Count(), 3);
  EXPECT_EQ(FileDialogs.PendingAnswers(), 0u);

  Tree()->setFocus();
  const int before = int(main.FOpenEditors.size());
  const size_t calls = FileDialogs.Calls().size();
  QTest::keyClick(Tree(), Qt::Key_Insert, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_EQ(int(main.FOpenEditors.size()), before);
  EXPECT_EQ(FileDialogs.Calls().size(), calls);
  QTest::keyClick(Tree(), Qt::Key_Insert);
  QApplication::processEvents();
  EXPECT_EQ(int(main.FOpenEditors.size()), before + 1) << "Insert adds a new unit";
  for (const auto& e : main.FOpenEditors) e.Page->SrcEditor->SetModified(false);
}

// The page changed on disk since it was loaded and the user keeps that
// version (No to "save over it?"): Ctrl+F9 runs no build and says so.
TEST_F(ProjectCommands, NoToSavingOverANewerFileSaysTheBuildDidNotRun) {
  TfrmMain& main = StartQuiet();
  ASSERT_EQ(main.OpenProject(Project("one", {"one.qbas"})), 0);
  const std::string file = (FRoot / "one" / "one.qbas").string();
  editor::TfrmEditor* page = Page(file);
  ASSERT_NE(page, nullptr);
  Caret(page, 1);
  QTest::keyClicks(page->SrcEditor, "x");
  test::WriteAll(file, "module one\r\n' changed elsewhere\r\nend.\r\n");
  Dialogs.Answer(idNo);
  Trigger("actBuild");
  EXPECT_EQ(Dialogs.PendingAnswers(), 0u);
  EXPECT_TRUE(main.BuildRoad()->LastCommandLine().Arguments.empty()) << "the compiler ran";
  const std::string text = MessagesText();
  EXPECT_NE(text.find("The build did not run: \"" + file + "\""), std::string::npos) << text;
  EXPECT_NE(text.find("not saved over it"), std::string::npos) << text;
  EXPECT_EQ(test::ReadAll(file), "module one\r\n' changed elsewhere\r\nend.\r\n");
  page->SrcEditor->SetModified(false);
}

// "[PNRA] File" names a designer file that is gone: the project is not
// opened as a plain one; the error names the file.
TEST_F(ProjectCommands, AProjectWhoseDesignerFileIsGoneOpensNothing) {
  const QString project = Project("scr", {"scr.qbas"});
  test::WriteAll(FRoot / "scr" / "scr.qbpav",
                 test::ReadAll(FRoot / "scr" / "scr.qbpav") + "[PNRA]\r\nFile=screens.pnra\r\n");
  TfrmMain& main = StartQuiet();
  EXPECT_EQ(main.OpenProject(project), 1);
  EXPECT_EQ(Manager().Group().Count(), 0);
  EXPECT_TRUE(main.FOpenEditors.isEmpty());
  ASSERT_EQ(Shown("Cannot find .pnra file."), 1);
  const TShownDialog& shown = Dialogs.Shown().back();
  EXPECT_EQ(shown.Content, "screens.pnra associated with scr.qbpav project cannot be found.");
  EXPECT_TRUE(shown.ExpandedText.contains(QPath((FRoot / "scr" / "screens.pnra").string()))) << shown.ExpandedText.toStdString();
}

// A source the project lists but that is missing is named in the Messages
// window by the IDE itself: its row has no message number.
TEST_F(ProjectCommands, TheIdesOwnMessageRowsHaveNoNumber) {
  TfrmMain& main = StartQuiet();
  ASSERT_EQ(main.OpenProject(Project("one", {"one.qbas", "gone.qbas"})), 0);
  fs::remove(FRoot / "one" / "gone.qbas");
  Trigger("actBuild");
  QAbstractItemModel* model = main.FBuildStatus->MessagesList()->model();
  int named = 0;
  for (int r = 0; r < model->rowCount(); ++r) {
    const QString text = model->index(r, 2).data().toString();
    const QString number = model->index(r, 1).data().toString();
    if (text.contains("gone.qbas") && text.contains("does not exist")) {
      ++named;
      EXPECT_EQ(number, "") << text.toStdString();
    } else {
      // The compiler's rows keep their numbers (the command line is 1).
      EXPECT_NE(number, "") << text.toStdString();
    }
  }
  EXPECT_EQ(named, 1);
}

// The Watch Values window shows nothing of the project active before.
TEST_F(ProjectCommands, WatchValuesShowNoProgramCounterOfTheProjectBefore) {
  TfrmMain& main = StartQuiet();
  ASSERT_EQ(main.OpenProject(Project("one", {"one.qbas"})), 0);
  ASSERT_EQ(main.OpenProject(Project("two", {"two.qbas"}), false, true, false, true, true), 0);
  auto* watch = dynamic_cast<TfrmWatchValues*>(main.Panel("Watch Values")->widget());
  ASSERT_NE(watch, nullptr);
  watch->StatusPanel1->setText("PC= 0x000042");
  watch->StatusPanel2->setText("12.5 us");
  Manager().SetActiveProject(Manager().Group().At(0));
  ASSERT_EQ(main.GetActiveProject(), Manager().Group().At(0));
  EXPECT_EQ(watch->StatusPanel1->text(), "");
  EXPECT_EQ(watch->StatusPanel2->text(), "");
}

// The save dialog refuses a FIFO before it would ask to replace it; a file
// is asked about.
TEST_F(ProjectCommands, TheSaveDialogRefusesAFifoBeforeAskingToReplaceIt) {
  ASSERT_EQ(::mkfifo((FRoot / "pipe.qbpav").c_str(), 0644), 0);
  test::WriteAll(FRoot / "plain.qbpav", "x");
  TFileDialog dialog(nullptr, TFileDialog::TMode::Save, "quorBasic Project (*.qbpav)|*.qbpav", 1, QPath(FRoot.string()));
  int asked = 0;
  dialog.ConfirmReplace = [&asked](const QString&) {
    ++asked;
    return false;
  };
  dialog.NameEdit->setText("pipe.qbpav");
  dialog.TryAccept();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(dialog.Result().Accepted);
  EXPECT_TRUE(dialog.Notice->text().contains("FIFO")) << dialog.Notice->text().toStdString();
  dialog.NameEdit->setText("plain.qbpav");
  dialog.TryAccept();
  EXPECT_EQ(asked, 1);
}


// Rename File renames on disk at once: No to "Save Project" at the close
// cannot leave the project naming the old, now missing file. Opened again,
// the project opens the page under its new name and builds it.
TEST_F(ProjectCommands, RenameFileAnsweredNoAtTheCloseKeepsTheNewName) {
  TfrmMain& main = StartQuiet();
  const QString project = Project("one", {"one.qbas", "util.qbas"});
  ASSERT_EQ(main.OpenProject(project), 0);
  main.ShowPanel("Project Manager");
  QApplication::processEvents();
  Tree()->expandAll();
  const QModelIndex node = Node("util.qbas");
  ASSERT_TRUE(node.isValid());
  ASSERT_TRUE(Manager().RenameProjectFile(node, "tools"));
  EXPECT_TRUE(fs::exists(FRoot / "one" / "tools.qbas"));
  ASSERT_TRUE(main.GetActiveProject()->Modified);
  Dialogs.Answer(idNo);  // "Save Project"
  Trigger("actCloseProject");
  EXPECT_EQ(Dialogs.PendingAnswers(), 0u);
  ASSERT_EQ(main.GetActiveProject(), nullptr);
  platform::TIniFile ini((FRoot / "one" / "one.qbpav").string());
  EXPECT_EQ(ini.ReadSectionValues("FILES"), (std::vector<std::string>{"Count=2", "File0=one.qbas", "File1=tools.qbas"}));
  ASSERT_EQ(main.OpenProject(project), 0);
  ASSERT_EQ(main.GetActiveProject()->Files.Count(), 2);
  EXPECT_EQ(main.GetActiveProject()->Files[1].FullName(), (FRoot / "one" / "tools.qbas").string());
  // The build is given the source by its new name and finds it.
  main.Build(false, false, true, false);
  const std::vector<std::string> args = main.BuildRoad()->LastCommandLine().Arguments;
  EXPECT_NE(std::find(args.begin(), args.end(), "tools.qbas"), args.end());
  EXPECT_EQ(MessagesText().find("util.qbas"), std::string::npos) << MessagesText();
  EXPECT_EQ(MessagesText().find("not found"), std::string::npos) << MessagesText();
}

// While a build runs, what would close its project is refused and says
// so: File > Open of a project or of a group, a project handed over by a
// second start, and Alt+X. The group stays whole, and once the build has
// ended the same requests work.
TEST_F(ProjectCommands, ABuildRefusesOpeningAndExitWithAMessage) {
  TfrmMain& main = StartQuiet();
  ASSERT_EQ(main.OpenProject(Project("one", {"one.qbas"})), 0);
  const QString other = Project("two", {"two.qbas"});
  const fs::path group = FRoot / "g.qbavgroup";
  test::WriteAll(group, "[PROJECTS]\r\nCount=1\r\nProject0=two/two.qbpav\r\n[ActiveProject]\r\nIndex=0\r\n");
  const fs::path flag = FRoot / "build-may-end";
  const fs::path compiler = FRoot / "slow-qbavr";
  test::WriteAll(compiler, "#!/bin/sh\nwhile [ ! -e '" + flag.string() + "' ]; do sleep 0.02; done\n");
  fs::permissions(compiler, fs::perms::owner_all);
  main.BuildRoad()->SetCompilerPath(compiler.string());
  QStringList refused;
  bool ran = false;
  QTimer::singleShot(0, &main, [&] {
    ran = true;
    EXPECT_TRUE(main.FBuilding);
    const size_t before = Dialogs.Shown().size();
    for (const QString& name : {other, QString::fromStdString(group.string())}) {
      FileDialogs.Answer({name});
      main.Action("actFileOpen")->trigger();
    }
    main.WMCopyData(platform::EncodeArgumentList({other}));
    EXPECT_FALSE(main.close());
    for (size_t i = before; i < Dialogs.Shown().size(); ++i)
      refused << Dialogs.Shown()[i].Instruction + ": " + Dialogs.Shown()[i].Content;
    EXPECT_EQ(Manager().Group().Count(), 1);
    test::WriteAll(flag, "");
  });
  Trigger("actBuild");
  ASSERT_TRUE(ran);
  EXPECT_EQ(refused, (QStringList{"Build in progress: Opening a project is not possible while a build runs.",
                                  "Build in progress: Opening a project group is not possible while a build runs.",
                                  "Build in progress: Opening a project is not possible while a build runs.",
                                  "Build in progress: Exit is not possible while a build runs."}));
  ASSERT_EQ(Manager().Group().Count(), 1);
  EXPECT_EQ(main.GetActiveProject()->FileName, (FRoot / "one" / "one.qbpav").string());
  FileDialogs.Answer({other});
  main.Action("actFileOpen")->trigger();
  EXPECT_EQ(main.GetActiveProject()->FileName, (FRoot / "two" / "two.qbpav").string());
}

// The page in front while another project of the group is active is not
// that project's page: a project file's [ACTIVE_TAB] names a page of its
// own (or of no project), never one of another project.
TEST_F(ProjectCommands, AProjectFileNamesNoPageOfAnotherProjectInFront) {
  TfrmMain& main = StartQuiet();
  ASSERT_EQ(main.OpenProject(Project("one", {"one.qbas"})), 0);
  const std::string two = Path8(Project("two", {"two.qbas"}));
  FileDialogs.Answer({QPath(two)});
  main.Action("actAddProjectToGroup")->trigger();
  TIdeProject* active = main.GetActiveProject();
  ASSERT_EQ(active->FileName, two);
  main.ActivateEditor(QString::fromStdString((FRoot / "one" / "one.qbas").string()), false);
  QApplication::processEvents();
  ASSERT_EQ(main.GetActiveEditor(), Page((FRoot / "one" / "one.qbas").string()));
  ASSERT_TRUE(Manager().SaveProject(*active));
  EXPECT_EQ(platform::TIniFile(two).ReadString("ACTIVE_TAB", "Value", ""), "two.qbas");
}

// "Cannot save project group" says why the file could not be written.
TEST_F(ProjectCommands, AGroupFileNotWrittenSaysWhy) {
  TfrmMain& main = StartQuiet();
  ASSERT_EQ(main.OpenProject(Project("one", {"one.qbas"})), 0);
  FileDialogs.Answer({Project("two", {"two.qbas"})});
  main.Action("actAddProjectToGroup")->trigger();
  fs::create_directories(FRoot / "g.qbavgroup");
  FileDialogs.Answer({QString::fromStdString((FRoot / "g.qbavgroup").string())});
  main.Action("actSaveProjectGroup")->trigger();
  ASSERT_EQ(Shown("Cannot save project group"), 1);
  const TShownDialog& box = Dialogs.Shown().back();
  EXPECT_TRUE(box.ExpandedText.contains("is not a regular file")) << box.ExpandedText.toStdString();
  EXPECT_TRUE(Manager().Group().GroupModified);
}
}  // namespace
}  // namespace test_project_commands
}  // namespace qb::ide
