// Projects and project groups in the main window, offscreen, on real
// project files in a scratch folder, with the compiler folder's generated
// device descriptions; every dialog is scripted.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QTreeWidget>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QToolTip>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "ide/editor/page/editor_page.h"
#include "ide/projects/clean_dialog.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/build/build_core.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/build/program_starter.h"
#include "compiler/model/unit_settings.h"
#include "ide/common/basic_node_data.h"
#include "ide/common/dialogs.h"
#include "ide/common/tree_model.h"
#include "ide/common/launcher.h"
#include "ide/projects/edit_project.h"
#include "ide/shell/build/external_tools.h"
#include "ide/editor/tools/search/find_in_files_ui.h"
#include "ide/shell/editor_state.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "ide/shell/start_page.h"
#include "ide/shell/project_panel/image_preview.h"
#include "ide/shell/page_rules.h"
#include "ide/shell/project_panel/project_panel.h"
#include "ide/shell/shell_core.h"
#include "ide/shell/tool_windows.h"
#include "platform/ini.h"
#include "platform/user_folders.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "tests/support/special_files.h"
#include "tests/support/watchdog.h"

namespace qb::ide {
namespace test_projects {
namespace {

namespace fs = std::filesystem;

using test::ReadAll;
using test::WriteAll;

class ProjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("cfg");
    FRoot = test::ScratchFolder("projects");
  }
  void TearDown() override {
    if (!FMain) return;
    for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    TProjectGroup& g = FMain->FProjectManager->Group();
    for (int32_t i = 0; i < g.Count(); ++i) g.At(i)->SetModified(false);
    g.GroupModified = false;
    FMain->close();
    FMain.reset();
  }

  TfrmMain& Start() {
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.Opener = &Opener;
    setup.TaskDialog = &Dialogs;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->FCurrentFolder = QString::fromStdString(FRoot.string());
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }

  // A project "<name>/<name>.qbpav" with its sources on disk; `extra` is
  // appended to the project file.
  QString Project(const std::string& name, const std::vector<std::string>& sources, const std::string& extra = "") {
    std::string text = "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=" +
                       std::to_string(sources.size()) + "\r\n";
    for (size_t i = 0; i < sources.size(); ++i) {
      text += "File" + std::to_string(i) + "=" + sources[i] + "\r\n";
      WriteAll(FRoot / name / sources[i], "module " + fs::path(sources[i]).stem().string() + "\r\nend.");
    }
    WriteAll(FRoot / name / (name + ".qbpav"), text + extra);
    return QString::fromStdString((FRoot / name / (name + ".qbpav")).string());
  }
  QString Path(const std::string& relative) const { return QString::fromStdString((FRoot / relative).string()); }
  // "Last Project" as the settings file holds it after the IDE closed.
  std::string LastProject() const {
    return platform::TIniFile(FConfig.string() + "/Settings.ini").ReadString("frmMain", "Last Project", "<none>");
  }
  QStringList PageNames() const {
    QStringList names;
    for (const auto& e : FMain->FOpenEditors) names.append(QFileInfo(e.Name).fileName());
    return names;
  }
  TProjectGroup& Group() { return FMain->FProjectManager->Group(); }
  int Asked(const QString& instruction) const {
    int n = 0;
    for (const TShownDialog& d : Dialogs.Shown()) n += d.Instruction == instruction;
    return n;
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

TEST_F(ProjectsTest, OpenedFilesReopenInOrderAndTheMainUnitStandsInForAnEmptyList) {
  TfrmMain& main = Start();
  QString listed = Project("listed", {"listed.qbas", "one.qbas", "two.qbas"},
                           "[OPENED_FILES]\r\nCount=3\r\nFile0=two.qbas\r\nFile1=gone.qbas\r\nFile2=one.qbas\r\n");
  ASSERT_EQ(main.OpenProject(listed), 0);
  EXPECT_EQ(PageNames(), QStringList({"two.qbas", "one.qbas"}));
  TIdeProject* p = main.GetActiveProject();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->OpenedFiles.Count(), 2);
  EXPECT_EQ(p->OpenedFiles[0].Name, "two.qbas");
  EXPECT_EQ(p->OpenedFiles[1].Name, "one.qbas");
  EXPECT_FALSE(p->Modified);
  EXPECT_EQ(main.windowTitle(), main.FBaseCaption + "-" + listed);

  // Opening another project closes the first one with its pages.
  QString empty = Project("empty", {"util.qbas", "empty.qbas"});
  ASSERT_EQ(main.OpenProject(empty), 0);
  EXPECT_EQ(Group().Count(), 1);
  EXPECT_EQ(PageNames(), QStringList({"empty.qbas"}));
  EXPECT_EQ(main.GetActiveProject()->OpenedFiles.Count(), 1);

  // Without the main unit on disk the first source opens.
  fs::remove(FRoot / "empty" / "empty.qbas");
  QString noMain = Project("nomain", {"first.qbas"});
  ASSERT_EQ(main.OpenProject(noMain), 0);
  EXPECT_EQ(PageNames(), QStringList({"first.qbas"}));
}

TEST_F(ProjectsTest, GroupCaptionsJoiningKeepsTheActiveMarkAndTheGroupRoundTrips) {
  TfrmMain& main = Start();
  QString a = Project("a", {"a.qbas"}), b = Project("b", {"b.qbas"}), c = Project("c", {"c.qbas"});
  ASSERT_EQ(main.OpenProject(a, true, true, false, true, true), 0);
  TIdeProject* pa = main.GetActiveProject();
  pa->SetClock(16000000);  // a change of the active project
  ASSERT_TRUE(pa->Modified);
  // Joining without becoming active leaves the active project's mark.
  ASSERT_EQ(main.OpenProject(b, false, true, false, false, false), 0);
  EXPECT_EQ(main.GetActiveProject(), pa);
  EXPECT_TRUE(pa->Modified);
  ASSERT_EQ(main.OpenProject(c, false, true, false, false, false), 0);
  TIdeProject* pb = Group().At(1);
  main.FProjectManager->SetActiveProject(pb);
  EXPECT_EQ(main.Panel(TfrmMain::kProjectManagerDock)->windowTitle(), "Project Manager [2/3] - b.qbpav");
  EXPECT_EQ(main.windowTitle(), main.FBaseCaption + "-" + b);

  // The group through the main window: saved, closed, opened again.
  QString groupFile = QString::fromStdString((FRoot / "all.qbavgroup").string());
  FileDialogs.Answer({groupFile});
  ASSERT_EQ(main.SaveProjectGroup(), 0);
  EXPECT_EQ(platform::TIniFile(groupFile.toStdString()).ReadInteger("ActiveProject", "Index", -1), 1);
  // Closing asks about the project changed earlier; No keeps its file.
  Dialogs.Answer(idNo);
  ASSERT_EQ(main.CloseAllProjects(), 0);
  EXPECT_EQ(Asked("Save Project"), 1);
  EXPECT_EQ(Asked("Save Project Group"), 0);  // just saved
  EXPECT_EQ(Group().Count(), 0);
  EXPECT_EQ(main.Panel(TfrmMain::kProjectManagerDock)->windowTitle(), "Project Manager");
  EXPECT_EQ(main.windowTitle(), main.FBaseCaption);
  EXPECT_EQ(platform::TIniFile(a.toStdString()).ReadInteger("DEVICE", "Clock", 0), 8000000);

  ASSERT_EQ(main.OpenFile(groupFile), 0);
  ASSERT_EQ(Group().Count(), 3);
  EXPECT_EQ(QString::fromStdString(Group().At(0)->FileName), a);
  EXPECT_EQ(QString::fromStdString(Group().At(1)->FileName), b);
  EXPECT_EQ(QString::fromStdString(Group().At(2)->FileName), c);
  EXPECT_EQ(main.GetActiveProject(), Group().At(1));
  EXPECT_EQ(main.Panel(TfrmMain::kProjectManagerDock)->windowTitle(), "Project Manager [2/3] - b.qbpav");
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(Group().At(i)->Modified) << i;
  EXPECT_FALSE(Group().GroupModified);
}

// A group reopened at start: Save As of a page starts in the active
// project's folder, not in the folder the IDE was started from.
TEST_F(ProjectsTest, AGroupReopenedAtStartStartsSaveAsInTheActiveProjectsFolder) {
  TfrmMain& main = Start();
  QString a = Project("a", {"a.qbas"}), b = Project("b", {"b.qbas"});
  ASSERT_EQ(main.OpenProject(a, true, true, false, true, true), 0);
  ASSERT_EQ(main.OpenProject(b, false, true, false, true, true), 0);
  ASSERT_EQ(QString::fromStdString(main.GetActiveProject()->FileName), b);
  const QString groupFile = Path("all.qbavgroup");
  FileDialogs.Answer({groupFile});
  ASSERT_EQ(main.SaveProjectGroup(), 0);
  FMain->close();
  FMain.reset();
  platform::TIniFile settings(FConfig.string() + "/Settings.ini");
  settings.WriteString("frmMain", "Last Project", groupFile.toStdString());
  ASSERT_TRUE(settings.UpdateFile());
  TfrmMain& again = Start();
  ASSERT_EQ(Group().Count(), 2);
  ASSERT_EQ(QString::fromStdString(again.GetActiveProject()->FileName), b);
  editor::TfrmEditor* page = again.FindEditorByFileName(Path("b/b.qbas"));
  ASSERT_NE(page, nullptr);
  again.ActivateEditor(Path("b/b.qbas"), false);
  FileDialogs.Cancel();
  again.Action("actFileSaveAs")->trigger();
  ASSERT_FALSE(FileDialogs.Calls().empty());
  EXPECT_EQ(FileDialogs.Calls().back().Kind, "Save");
  EXPECT_EQ(QDir(FileDialogs.Calls().back().InitialFolder), QDir(Path("b")));
}

TEST_F(ProjectsTest, ACancelInTheSavePromptKeepsTheProjectOpen) {
  TfrmMain& main = Start();
  QString a = Project("a", {"a.qbas"});
  ASSERT_EQ(main.OpenProject(a), 0);
  main.GetActiveProject()->SetClock(12000000);
  Dialogs.Answer(idCancel);
  EXPECT_NE(main.CloseActiveProject(), 0);
  EXPECT_EQ(Group().Count(), 1);
  EXPECT_EQ(PageNames(), QStringList({"a.qbas"}));
  // Yes saves the project file.
  Dialogs.Answer(idYes);
  EXPECT_EQ(main.CloseActiveProject(), 0);
  EXPECT_EQ(Group().Count(), 0);
  EXPECT_TRUE(PageNames().isEmpty());
  EXPECT_EQ(platform::TIniFile(a.toStdString()).ReadInteger("DEVICE", "Clock", 0), 12000000);
}

TEST_F(ProjectsTest, ImagePreviewShowsTheActiveImageAndClearsOnClose) {
  TfrmMain& main = Start();
  QImage picture(32, 24, QImage::Format_RGB32);
  picture.fill(Qt::red);
  fs::create_directories(FRoot / "pic");
  ASSERT_TRUE(picture.save(QString::fromStdString((FRoot / "pic" / "board.png").string())));
  QString pic = Project("pic", {"pic.qbas"}, "[IMAGES]\r\nCount=1\r\nFile0=board.png\r\nActiveImageIndex=0\r\n");
  ASSERT_EQ(main.OpenProject(pic), 0);
  EXPECT_TRUE(main.FImagePrev->HasImage());
  EXPECT_EQ(fs::path(main.FImagePrev->FileName()).filename(), "board.png");
  EXPECT_TRUE(main.Panel("Image Preview")->isVisible());
  if (const char* shots = std::getenv("QB_SHOTS")) {
    main.Panel("Project Settings")->raise();
    QApplication::processEvents();
    main.grab().save(QString(shots) + "/project_open.png");
  }
  ASSERT_EQ(main.CloseActiveProject(), 0);
  EXPECT_FALSE(main.FImagePrev->HasImage());
}

TEST_F(ProjectsTest, ADamagedProjectFileOpensNothing) {
  TfrmMain& main = Start();
  QString a = Project("a", {"a.qbas"}), b = Project("b", {"b.qbas"});
  ASSERT_EQ(main.OpenProject(a, true, true, false, true, true), 0);
  ASSERT_EQ(main.OpenProject(b, false, true, false, false, false), 0);
  TIdeProject* pa = Group().At(0);
  // A damaged file opens nothing, keeps the group and is left as it was.
  std::string damaged = std::string("[DEVICE]\r\nName=ATmega16") + std::string("\0\xff", 2);
  WriteAll(FRoot / "bad.qbpav", damaged);
  EXPECT_EQ(main.OpenProject(QString::fromStdString((FRoot / "bad.qbpav").string()), false, true, false, true, true), 1);
  EXPECT_EQ(Group().Count(), 2);
  EXPECT_EQ(main.GetActiveProject(), pa);
  EXPECT_EQ(Asked("Error opening project"), 1);
  std::ifstream in(FRoot / "bad.qbpav", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

// New Project runs the wizard now (tests/ide_projects_shell); the project
// commands wait for a project, and Edit Project refuses a device name the
// list does not hold.
TEST_F(ProjectsTest, ProjectCommandsAndTheDeviceCheckOfEditProject) {
  TfrmMain& main = Start();
  EXPECT_FALSE(main.Action("actEditProject")->isEnabled());
  EXPECT_FALSE(main.Action("actSaveProjectAs")->isEnabled());
  QString fresh = Project("fresh", {"fresh.qbas"});
  ASSERT_EQ(main.OpenProject(fresh), 0);
  TIdeProject* p = main.GetActiveProject();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(main.Panel(TfrmMain::kProjectManagerDock)->windowTitle(), "Project Manager [1/1] - fresh.qbpav");
  EXPECT_TRUE(main.Action("actEditProject")->isEnabled());
  EXPECT_FALSE(main.Action("actCloseProjectGroup")->isEnabled());

  // A device name the list does not hold is refused and the project's
  // device comes back.
  p->SetDevice("ATmega328P");
  QComboBox* combo = main.FProjectSettings->cbDeviceName;
  combo->setEditText("NOPE");
  main.EditProject(false);
  EXPECT_EQ(Asked("Bad device name."), 1);
  EXPECT_EQ(combo->currentText(), "ATMEGA328P");
  EXPECT_EQ(main.FEditProject->DeviceText(), "ATMEGA328P");
}

TEST_F(ProjectsTest, ClosingTheIdeAsksAboutAModifiedProject) {
  TfrmMain& main = Start();
  QString a = Project("a", {"a.qbas"});
  ASSERT_EQ(main.OpenProject(a), 0);
  main.GetActiveProject()->SetClock(20000000);
  Dialogs.Answer(idCancel);
  EXPECT_FALSE(main.close());
  EXPECT_EQ(Group().Count(), 1);
  Dialogs.Answer(idYes);
  EXPECT_TRUE(main.close());
  EXPECT_EQ(Asked("Save Project"), 2);
  EXPECT_EQ(platform::TIniFile(a.toStdString()).ReadInteger("DEVICE", "Clock", 0), 20000000);
  FMain.reset();
}

TEST_F(ProjectsTest, ExamplesFolderFromTheRegistryAndTheDeviceFiles) {
  TfrmMain& main = Start();
  // The suite's registry lives in the per-user configuration folder.
  const char* home = std::getenv("XDG_CONFIG_HOME");
  const std::string savedHome = home ? home : "";
  const fs::path xdg = test::ScratchFolder("xdg");
  setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  Dialogs.Answer(idOK);
  EXPECT_EQ(main.OpenExamplesFolder(), 1);
  EXPECT_EQ(Dialogs.Shown().back().Content, "Examples folder not found.");
  EXPECT_TRUE(FileDialogs.Calls().empty());
  const fs::path examples = FRoot / "examples";
  fs::create_directories(examples);
  ASSERT_TRUE(platform::TSuiteRegistry().WriteString(platform::kRegQuorBasicKey, platform::kRegExamples,
                                                     examples.string()));
  FileDialogs.Cancel();
  main.OpenExamplesFolder();
  if (home) setenv("XDG_CONFIG_HOME", savedHome.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(FileDialogs.Calls().size(), 1u);
  EXPECT_EQ(FileDialogs.Calls()[0].InitialFolder, QString::fromStdString(examples.string()));

  // Open Definiton File and Open QLK File: the device's files from the
  // search paths; nothing without a project.
  main.Action("actOpenQLKFile")->trigger();
  EXPECT_TRUE(PageNames().isEmpty());
  ASSERT_EQ(main.OpenProject(Project("dev", {"dev.qbas"})), 0);
  main.Action("actOpenQLKFile")->trigger();
  main.Action("actOpenDefFile")->trigger();
  EXPECT_EQ(PageNames(), QStringList({"dev.qbas", "ATmega328P.qlk", "ATmega328P.qbas"}));
}

// ---- builds from the main window -------------------------------------------------

// The messages of the Messages window, as rows.
const TMessageList& MessageRows(TfrmMain& main) { return main.FBuildStatus->Messages(); }
const TIdeMessage& LastRow(TfrmMain& main) {
  const TMessageList& list = MessageRows(main);
  return list.Row(list.RowCount() - 1);
}

// The real qbavr of the build tree (the IDE folder) builds a project opened
// in the main window: Ctrl+F9's action, the Messages window, the saving of
// a modified page before the build and the double-click on an error.
TEST_F(ProjectsTest, BuildRunsQbavrAndAnErrorRowOpensItsPlace) {
  TfrmMain& main = Start();
  EXPECT_FALSE(main.Action("actBuild")->isEnabled());  // no project
  EXPECT_EQ(main.Action("actBuild")->shortcut(), QKeySequence("Ctrl+F9"));
  EXPECT_EQ(main.Action("actBuildProgram")->shortcut(), QKeySequence("Ctrl+F11"));
  const QString file = Project("demo", {"demo.qbas"});
  WriteAll(FRoot / "demo" / "demo.qbas",
           "program demo\r\n\r\ndim k as byte\r\n\r\nmain:\r\n  k = 1\r\n  k = k + 2\r\nend.\r\n");
  ASSERT_EQ(main.OpenProject(file), 0);
  TIdeProject* p = main.GetActiveProject();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(main.Action("actBuild")->isEnabled());
  main.Action("actBuild")->trigger();
  ASSERT_GT(MessageRows(main).RowCount(), 1);
  EXPECT_EQ(MessageRows(main).Row(0).Code, 1);  // the command line
  EXPECT_EQ(LastRow(main).Code, 103);
  EXPECT_EQ(LastRow(main).Text.rfind("Finished successfully: ", 0), 0u) << LastRow(main).Text;
  for (const std::string& out : {p->HexFile, p->ListFile, p->DebugFile}) EXPECT_TRUE(fs::exists(out)) << out;
  const std::string dir = (FRoot / "demo").string() + "/";
  const std::vector<std::string> outputs = {dir + "demo.hex", dir + "demo.asm", dir + "demo.lst", dir + "demo.log"};
  EXPECT_EQ(p->OutputFiles, outputs);
  EXPECT_TRUE(main.Action("actBuild")->isEnabled());
  EXPECT_EQ(main.StatusPanel(4)->text(), "Compiled");

  // An error typed on line 3 of the open page: the build saves the page
  // first, reports the error and opens its place.
  editor::TfrmEditor* page = main.FindEditorByFileName(QString::fromStdString(dir + "demo.qbas"));
  ASSERT_NE(page, nullptr);
  page->SrcEditor->SelectAll();
  page->SrcEditor->SetSelText("program demo\r\n\r\ndim k as nosuchtype\r\n\r\nmain:\r\n  k = 1\r\nend.\r\n");
  ASSERT_TRUE(page->SrcEditor->Modified());
  main.Action("actBuild")->trigger();
  EXPECT_FALSE(page->SrcEditor->Modified());
  EXPECT_NE(ReadAll(dir + "demo.qbas").find("nosuchtype"), std::string::npos);
  EXPECT_EQ(LastRow(main).Text.rfind("Finished (with errors): ", 0), 0u) << LastRow(main).Text;
  EXPECT_EQ(p->OutputFiles, outputs);
  // A build with errors is no compiled project.
  main.UpdateStatusBar();
  EXPECT_EQ(main.StatusPanel(4)->text(), "");
  int errorRow = -1;
  for (int32_t r = 0; r < MessageRows(main).RowCount() && errorRow < 0; ++r)
    if (MessageRows(main).Row(r).Kind == imkError && MessageRows(main).Row(r).Line == 3) errorRow = r;
  ASSERT_GE(errorRow, 0) << [&] {
    std::string rows;
    for (int32_t r = 0; r < MessageRows(main).RowCount(); ++r)
      rows += std::to_string(MessageRows(main).Row(r).Code) + " " + std::to_string(MessageRows(main).Row(r).Line) +
              " " + MessageRows(main).Row(r).Text + "\n";
    return rows;
  }();
  const TIdeMessage& error = MessageRows(main).Row(errorRow);
  EXPECT_GT(error.Column, 1);
  // The caret goes elsewhere, then the error row's double-click brings it back.
  page->SrcEditor->SetCaretXY({1, 1});
  QTableView* view = main.FBuildStatus->MessagesList();
  main.ShowPanel("Messages");
  QApplication::processEvents();
  view->scrollTo(view->model()->index(errorRow, 0));
  const QRect cell = view->visualRect(view->model()->index(errorRow, 2));
  ASSERT_TRUE(view->viewport()->rect().contains(cell.center()));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(main.GetActiveEditor(), page);
  EXPECT_EQ(page->SrcEditor->CaretY(), 3);
  EXPECT_EQ(page->SrcEditor->CaretX(), error.Column);

  // Build + Program after a failed build starts no programmer; after a
  // good one it starts the programmer at once on this fresh set-up: the
  // installation's settings file beside it names the device. A program that
  // ends at once stands in for it here.
  const size_t shown = Dialogs.Shown().size();
  main.Action("actBuildProgram")->trigger();
  EXPECT_EQ(Dialogs.Shown().size(), shown);
  page->SrcEditor->SelectAll();
  page->SrcEditor->SetSelText("program demo\r\nmain:\r\nend.\r\n");
  platform::TSuiteRegistry registry;
  const std::string programmer = registry.ReadString(platform::kRegBrancoteKey, platform::kRegProgramPath);
  ASSERT_TRUE(registry.WriteString(platform::kRegBrancoteKey, platform::kRegProgramPath, "/bin/true"));
  main.Action("actBuildProgram")->trigger();
  ASSERT_TRUE(registry.WriteString(platform::kRegBrancoteKey, platform::kRegProgramPath, programmer));
  EXPECT_EQ(LastRow(main).Code, 103);
  EXPECT_EQ(Dialogs.Shown().size(), shown);
  EXPECT_TRUE(main.FEditProject->FuseViewModel().IsProgrammerDevice("ATMEGA328P"));
  EXPECT_EQ(main.FEditProject->FuseViewModel().ProgrammerExePath, "/bin/true");

  // Closing the project empties the Messages window.
  for (const auto& e : main.FOpenEditors) e.Page->SrcEditor->SetModified(false);
  main.Action("actCloseProject")->trigger();
  EXPECT_EQ(MessageRows(main).RowCount(), 0);
  EXPECT_FALSE(main.Action("actBuild")->isEnabled());
}

// The files a build hands to qbavr: a listed source that is missing is named
// before the compiler's messages (which say only that no main routine is
// defined); a folder listed as a source is named, and qbavr, which would
// refuse it with its usage text, is not started.
TEST_F(ProjectsTest, ABuildNamesMissingSourcesAndNeverHandsAFolderToTheCompiler) {
  TfrmMain& main = Start();
  struct Row {
    const char* Name;
    std::vector<std::string> Sources;
    std::string Unusable;  // the source made missing or a folder
    bool Folder;
  };
  const Row rows[] = {{"every source missing", {"gone.qbas"}, "gone.qbas", false},
                      {"a folder listed as a source", {"fold.qbas", "sub"}, "sub", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string name = fs::path(row.Sources.front()).stem().string();
    const QString file = Project(name, row.Sources);
    WriteAll(FRoot / name / row.Sources.front(), "program " + name + "\r\nmain:\r\nend.\r\n");
    fs::remove(FRoot / name / row.Unusable);
    if (row.Folder) fs::create_directories(FRoot / name / row.Unusable);
    ASSERT_EQ(main.OpenProject(file), 0);
    main.Action("actBuild")->trigger();
    const TMessageList& rowsShown = MessageRows(main);
    ASSERT_GT(rowsShown.RowCount(), 1);
    const std::string unusable = (FRoot / name / row.Unusable).string();
    EXPECT_EQ(rowsShown.Row(0).Kind, imkError);
    EXPECT_EQ(rowsShown.Row(0).FileName, unusable);
    EXPECT_EQ(rowsShown.Row(0).Text, "File '" + unusable + "' " +
                                         (row.Folder ? "is not a regular file (folder)" : "does not exist"));
    bool commandLine = false, refusedArgument = false;
    for (int32_t r = 0; r < rowsShown.RowCount(); ++r) {
      commandLine = commandLine || rowsShown.Row(r).Code == 1;
      refusedArgument = refusedArgument || rowsShown.Row(r).Code == 351;
    }
    EXPECT_EQ(commandLine, !row.Folder);
    EXPECT_FALSE(refusedArgument);
    EXPECT_EQ(LastRow(main).Text.rfind("Finished (with errors): ", 0), 0u) << LastRow(main).Text;
    EXPECT_EQ(main.StatusPanel(4)->text(), "");
    main.Action("actCloseProject")->trigger();
  }
}

// What is not a regular file, named where the IDE reads a project, a group
// or a source: each is refused at once (the watchdog only stops a test
// that would hang) with its name and what it is, and nothing opens.
TEST_F(ProjectsTest, ProjectsGroupsAndSourcesThatAreNotRegularFilesAreRefusedWithTheirNames) {
  TfrmMain& main = Start();
  int n = 0, rows = 0;
  for (const char* ext : {".qbpav", ".qbavgroup", ".qbas"})
    for (const test::TSpecialFile& f :
         test::SpecialFiles(FRoot / ("special" + std::to_string(n++)), std::string("input") + ext)) {
      SCOPED_TRACE(f.Kind + " named " + f.Path);
      ++rows;
      const size_t shown = Dialogs.Shown().size();
      int result = 0;
      {
        const test::TWatchdog watchdog("opening " + f.Path, {}, 600);
        result = main.OpenFile(QString::fromStdString(f.Path));
      }
      EXPECT_NE(result, 0);
      ASSERT_GT(Dialogs.Shown().size(), shown);
      const TShownDialog& said = Dialogs.Shown().back();
      EXPECT_EQ(said.Kind, "ShowError");
      const QString text = said.Instruction + " " + said.Content + " " + said.ExpandedText;
      EXPECT_TRUE(text.contains(QString::fromStdString(f.Path))) << text.toStdString();
      EXPECT_TRUE(text.contains(QString::fromStdString("(" + f.Kind + ")"))) << text.toStdString();
      EXPECT_EQ(Group().Count(), 0);
      EXPECT_TRUE(main.FOpenEditors.isEmpty());
    }
  EXPECT_EQ(rows, 12);
}

// ---- what a new user met ---------------------------------------------------------

// Opening a file into the active project changes the project: File > Exit
// asks to save it, writes it with that page among its opened files and
// keeps it as the last project, which the next start opens again.
TEST_F(ProjectsTest, ExitSavesTheProjectAPageJoinedAndTheNextStartReopensIt) {
  TfrmMain& main = Start();
  const QString a = Project("a", {"a.qbas", "util.qbas"});
  ASSERT_EQ(main.OpenProject(a), 0);
  ASSERT_FALSE(main.GetActiveProject()->Modified);
  ASSERT_EQ(main.OpenFile(Path("a/util.qbas")), 0);
  EXPECT_TRUE(main.GetActiveProject()->Modified);
  Dialogs.Answer(idYes);
  main.Action("actExit")->trigger();
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(Asked("Save Project"), 1);
  FMain.reset();
  const platform::TIniFile saved(a.toStdString());
  EXPECT_EQ(saved.ReadInteger("OPENED_FILES", "Count", 0), 2);
  EXPECT_EQ(QDir::cleanPath(QDir(QString::fromStdString(QB_COMPILER_DIR))
                                .absoluteFilePath(QString::fromStdString(LastProject()))),
            QFileInfo(a).absoluteFilePath());

  TfrmMain& next = Start();
  ASSERT_NE(next.GetActiveProject(), nullptr);
  EXPECT_EQ(QString::fromStdString(next.GetActiveProject()->FileName), a);
  EXPECT_EQ(PageNames(), QStringList({"a.qbas", "util.qbas"}));
  EXPECT_FALSE(next.GetActiveProject()->Modified);
  EXPECT_EQ(next.windowTitle(), next.FBaseCaption + "-" + a);
}

// Yes to "Save Project" when the project cannot be written: the IDE stays
// open with the project and its changes.
TEST_F(ProjectsTest, AProjectThatCannotBeSavedKeepsTheIdeOpen) {
  TfrmMain& main = Start();
  const QString a = Project("a", {"a.qbas"});
  ASSERT_EQ(main.OpenProject(a), 0);
  main.GetActiveProject()->SetClock(20000000);
  fs::rename(FRoot / "a", FRoot / "gone");
  Dialogs.Answer(idYes);  // Save Project
  Dialogs.Answer(idOK);   // the project manager's error
  EXPECT_FALSE(main.close());
  EXPECT_EQ(Asked("Save Project"), 1);
  ASSERT_FALSE(Dialogs.Shown().empty());
  EXPECT_EQ(Dialogs.Shown().back().Title, "Error saving project");
  ASSERT_EQ(Group().Count(), 1);
  EXPECT_TRUE(main.GetActiveProject()->Modified);
  EXPECT_EQ(main.GetActiveProject()->Clock, 20000000);
  fs::rename(FRoot / "gone", FRoot / "a");
}

// Add New File puts the new unit into the project; File > Exit asks about
// the project, and a unit never saved leaves it again.
TEST_F(ProjectsTest, AddNewFileJoinsTheProjectAndExitAsksAboutIt) {
  TfrmMain& main = Start();
  const QString a = Project("a", {"a.qbas"});
  ASSERT_EQ(main.OpenProject(a), 0);
  const std::string before = ReadAll(a.toStdString());
  main.Action("actFileNew")->trigger();
  TIdeProject* p = main.GetActiveProject();
  EXPECT_TRUE(p->Modified);
  EXPECT_EQ(PageNames(), QStringList({"a.qbas", "NewUnit_0.qbas"}));
  ASSERT_EQ(p->Files.Count(), 2);
  EXPECT_EQ(p->Files[1].FullName(), (FRoot / "a" / "NewUnit_0.qbas").string());
  Dialogs.Answer(idNo);  // Save Project
  Dialogs.Answer(idNo);  // Save File: the new unit
  main.Action("actExit")->trigger();
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(Asked("Save Project"), 1);
  EXPECT_EQ(Asked("Save File"), 1);
  FMain.reset();
  EXPECT_EQ(ReadAll(a.toStdString()), before);
  EXPECT_FALSE(fs::exists(FRoot / "a" / "NewUnit_0.qbas"));
}

// A project opened from Recent Projects is the one the next start opens,
// although opening it closed the group first.
TEST_F(ProjectsTest, AProjectOpenedFromRecentProjectsComesBackAtTheNextStart) {
  const QString a = Project("a", {"a.qbas"}), b = Project("b", {"b.qbas"});
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(a), 0);
  ASSERT_EQ(main.OpenProject(b), 0);
  QAction* item = nullptr;
  for (QAction* action : main.RecentProjectsMenu->actions())
    if (action->text().endsWith("a.qbpav")) item = action;
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_EQ(QString::fromStdString(main.GetActiveProject()->FileName), a);
  ASSERT_TRUE(main.close());
  FMain.reset();
  TfrmMain& next = Start();
  ASSERT_NE(next.GetActiveProject(), nullptr);
  EXPECT_EQ(QString::fromStdString(next.GetActiveProject()->FileName), a);
}

// Find in Files offers the active project's folder: after another project
// becomes active, and again after the first one is active once more.
TEST_F(ProjectsTest, FindInFilesOffersTheActiveProjectsFolder) {
  const QString a = Project("a", {"a.qbas"}), b = Project("b", {"b.qbas"});
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(a, false, true, false, true, true), 0);
  ASSERT_EQ(main.OpenProject(b, false, true, false, true, true), 0);
  editor::TfrmFindInFiles& find = *main.EditTools()->frmFindInFiles;
  TProjectGroup& group = main.FProjectManager->Group();
  ASSERT_EQ(group.Count(), 2);
  for (int32_t i : {1, 0, 1}) {
    main.FProjectManager->SetActiveProject(group.At(i));
    const std::string folder = (FRoot / (i == 0 ? "a" : "b")).string() + "/";
    EXPECT_EQ(find.ComboBoxPath->currentText().toStdString(), folder);
    EXPECT_EQ(find.FolderJob().Folder, folder);
  }
  EXPECT_EQ(find.ComboBoxPath->count(), 2);
}

// A project whose folder is deleted while the IDE runs is gone from both
// Recent Projects menus and the start page the next time they show.
TEST_F(ProjectsTest, RecentProjectsListOnlyProjectsThatStillExist) {
  const QString a = Project("a", {"a.qbas"}), b = Project("b", {"b.qbas"});
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(a), 0);
  ASSERT_EQ(main.OpenProject(b), 0);
  main.Action("actStartPage")->trigger();
  auto listed = [&](QMenu* menu) {
    QStringList names;
    for (QAction* action : menu->actions()) names.append(QFileInfo(action->text()).fileName());
    return names;
  };
  ASSERT_TRUE(listed(main.RecentProjectsMenu).contains("a.qbpav"));
  fs::remove_all(FRoot / "a");
  for (QMenu* menu : {main.RecentProjectsMenu, main.pmRecentProjects}) {
    emit menu->aboutToShow();
    EXPECT_FALSE(listed(menu).contains("a.qbpav"));
  }
  ASSERT_NE(main.StartPage(), nullptr);
  auto* list = main.StartPage()->findChild<QTreeWidget*>();
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < list->topLevelItemCount(); ++i) EXPECT_NE(list->topLevelItem(i)->text(0), "a.qbpav");
}

// New Project: a program for the device of the last build (else the
// ATmega328P) that builds at once, without any dialog.
// The device list names devices in capitals; Edit Project still finds the
// device's fuse settings the first time it is shown.
TEST_F(ProjectsTest, EditProjectShowsTheFuseSettingsTheFirstTime) {
  TfrmMain& main = Start();
  WriteAll(FRoot / "caps" / "caps.qbas", "program caps\r\nmain:\r\nend.\r\n");
  WriteAll(FRoot / "caps" / "caps.qbpav", "[DEVICE]\r\nName=ATMEGA328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\n"
                                         "File0=caps.qbas\r\n");
  ASSERT_EQ(main.OpenProject(Path("caps/caps.qbpav")), 0);
  main.EditProject(false);
  TfrmConfigs& dialog = *main.FEditProject;
  dialog.show();
  QApplication::processEvents();
  int fuseBoxes = 0;
  for (QCheckBox* box : dialog.CheckBoxes) fuseBoxes += box->isVisible();
  EXPECT_GT(fuseBoxes, 0);
  EXPECT_FALSE(dialog.MemoConfigWord->toPlainText().isEmpty());
  dialog.reject();
}

// Tools > quorBootloader starts the program the build tree lays out in the
// IDE folder; the programmer is named in the suite's registry.
TEST_F(ProjectsTest, TheToolsProgramsLieWhereTheIdeLooksForThem) {
  TfrmMain& main = Start();
  EXPECT_TRUE(main.Action("actBootloader")->isEnabled());
  const QString boot = QString::fromStdString(TProgramStarter::BootloaderPath());
  EXPECT_EQ(boot, QString::fromStdString(std::string(QB_COMPILER_DIR) + "/Tools/quorBootloader/quorBootloader"));
  ASSERT_TRUE(QFileInfo(boot).isExecutable()) << boot.toStdString();
  // The program answers through that name (too many arguments: refused, 1).
  QProcess run;
  run.start(boot, {"1", "2", "3", "4", "5"});
  ASSERT_TRUE(run.waitForFinished(60000));
  EXPECT_EQ(run.exitCode(), 1);
  const std::string programmer = platform::TSuiteRegistry().ReadString(platform::kRegBrancoteKey,
                                                                      platform::kRegProgramPath);
  EXPECT_EQ(programmer, std::string(QB_COMPILER_DIR) + "/Tools/Branwick/Branwick");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(programmer)).isExecutable());
  EXPECT_EQ(main.FEditProject->FuseViewModel().ProgrammerExePath.empty(), false);
}

TEST_F(ProjectsTest, CloseProjectCommandsNeedProjects) {
  TfrmMain& main = Start();
  auto enabled = [&main] {
    main.Timer2Timer();
    return std::make_pair(main.Action("actCloseProject")->isEnabled(),
                          main.Action("actCloseProjectGroup")->isEnabled());
  };
  EXPECT_EQ(enabled(), std::make_pair(false, false));
  ASSERT_EQ(main.OpenProject(Project("a", {"a.qbas"})), 0);
  EXPECT_EQ(enabled(), std::make_pair(true, false));
  ASSERT_EQ(main.OpenProject(Project("b", {"b.qbas"}), false, true, false, false, false), 0);
  EXPECT_EQ(enabled(), std::make_pair(true, true));
  main.FBuilding = true;
  EXPECT_EQ(enabled(), std::make_pair(false, false));
  main.FBuilding = false;
  EXPECT_EQ(enabled(), std::make_pair(true, true));
  main.Action("actCloseProjectGroup")->trigger();
  EXPECT_EQ(Group().Count(), 0);
  EXPECT_EQ(enabled(), std::make_pair(false, false));
}

// The device list says "ATMEGA328P"; qbavr gets the definition file's own
// spelling, so the definition unit compiles to one ".qcl".
TEST_F(ProjectsTest, TheBuildNamesTheDeviceAsItsDefinitionFileDoes) {
  TfrmMain& main = Start();
  WriteAll(FRoot / "caps" / "caps.qbas", "program caps\r\nmain:\r\nend.\r\n");
  WriteAll(FRoot / "caps" / "caps.qbpav", "[DEVICE]\r\nName=ATMEGA328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\n"
                                         "File0=caps.qbas\r\n");
  ASSERT_EQ(main.OpenProject(Path("caps/caps.qbpav")), 0);
  // The compiled definitions of the device in the per-user unit cache, in any
  // spelling, each named "<device folder>/<file>".
  auto definitions = [] {
    std::set<std::string> names;
    const fs::path root(CompiledUnitsFolder(std::string(QB_COMPILER_DIR) + "/"));
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      if (platform::AnsiSameText(it->path().filename().string(), "ATmega328P.qcl"))
        names.insert(fs::relative(it->path(), root).begin()->string() + "/" + it->path().filename().string());
    return names;
  };
  std::set<std::string> before = definitions();
  main.Action("actBuild")->trigger();
  const std::string line = MessageRows(main).Row(0).Text;
  EXPECT_NE(line.find(" -pATmega328P "), std::string::npos) << line;
  EXPECT_EQ(LastRow(main).Text.rfind("Finished successfully: ", 0), 0u) << LastRow(main).Text;
  before.insert("ATmega328P/ATmega328P.qcl");
  EXPECT_EQ(definitions(), before);
}

// A project file naming a device that is not installed: reported once,
// clearly, and nothing of the project is lost.
TEST_F(ProjectsTest, AnUnknownDeviceIsReportedOnceAndTheProjectStaysAsItWas) {
  TfrmMain& main = Start();
  WriteAll(FRoot / "odd" / "odd.qbas", "program odd\r\nmain:\r\nend.\r\n");
  const std::string file = "[DEVICE]\r\nName=NOSUCHDEVICE\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=odd.qbas\r\n";
  WriteAll(FRoot / "odd" / "odd.qbpav", file);
  ASSERT_EQ(main.OpenProject(Path("odd/odd.qbpav")), 0);
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  const TShownDialog& shown = Dialogs.Shown().front();
  EXPECT_EQ(shown.Instruction, "File not accessible");
  EXPECT_EQ(shown.Content, "Failed to load device definition");
  EXPECT_NE(shown.ExpandedText.indexOf("NOSUCHDEVICE"), -1) << shown.ExpandedText.toStdString();
  EXPECT_EQ(main.GetActiveProject()->DeviceName, "NOSUCHDEVICE");
  EXPECT_EQ(PageNames(), QStringList({"odd.qbas"}));
  EXPECT_FALSE(main.GetActiveProject()->Modified);
  ASSERT_TRUE(main.close());
  FMain.reset();
  EXPECT_EQ(ReadAll((FRoot / "odd" / "odd.qbpav").string()), file);
  EXPECT_EQ(Dialogs.Shown().size(), 1u);
}

// The device box with a name it does not list: its own drop-down list may
// open (that is no leaving of the box); leaving it says the name is unknown
// when the user typed it (the project's own was reported when it opened).
TEST_F(ProjectsTest, TheDeviceListDropsDownOverAnUnknownName) {
  TfrmMain& main = Start();
  WriteAll(FRoot / "odd" / "odd.qbas", "program odd\r\nmain:\r\nend.\r\n");
  WriteAll(FRoot / "odd" / "odd.qbpav", "[DEVICE]\r\nName=NOSUCHDEVICE\r\n[FILES]\r\nCount=1\r\nFile0=odd.qbas\r\n");
  ASSERT_EQ(main.OpenProject(Path("odd/odd.qbpav")), 0);
  const size_t shown = Dialogs.Shown().size();
  QComboBox* box = main.FProjectSettings->cbDeviceName;
  // The focus goes to the list as it opens, and the window system may take
  // it again while the list is open.
  QFocusEvent toList(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(box, &toList);
  main.ShowPanel(QString::fromUtf8(kProjectSettingsIdentity.data()));
  box->showPopup();
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  QFocusEvent meanwhile(QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(box, &meanwhile);
  box->hidePopup();
  // Leaving the box with the project's own name: reported already.
  QFocusEvent away(QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(box, &away);
  EXPECT_EQ(Dialogs.Shown().size(), shown);
  // A name the user typed is reported as he leaves the box.
  box->setEditText("ATMEGA9999");
  QApplication::sendEvent(box, &away);
  ASSERT_EQ(Dialogs.Shown().size(), shown + 1);
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Unknown device.");
  EXPECT_EQ(main.GetActiveProject()->DeviceName, "NOSUCHDEVICE");
}

// A fresh set-up: the default colour scheme, the caption carries the
// build's version once, and the examples are reachable.
TEST_F(ProjectsTest, AFreshSetUpHasTheColourSchemeAVersionAndTheExamples) {
  // The user's own scheme is kept.
  const std::string mine = "[Comment]\r\nForeground=255\r\n";
  WriteAll(FConfig / "Zazar.col", mine);
  TfrmMain& main = Start();
  EXPECT_EQ(ReadAll((FConfig / "Zazar.col").string()), mine);
  const std::string shipped = ReadAll(std::string(QB_COMPILER_DIR) + "/quorDream.col");
  EXPECT_EQ(ReadAll((FConfig / "quorDream.col").string()), shipped);
  const platform::TIniFile scheme((FConfig / "quorDream.col").string());
  for (const char* element : {"Reserved Word", "Comment", "String", "Number", "Assembler", "Preprocessor"})
    EXPECT_TRUE(scheme.ValueExists(element, "Foreground")) << element;

  // The version the build wrote, the product named once.
  const std::string version = platform::TIniFile(std::string(QB_COMPILER_DIR) + "/UpdateVersion.ini")
                                  .ReadString("UPDATE_VERSION", "Version", "");
  EXPECT_EQ(version, FileVersionText());
  EXPECT_EQ(main.FBaseCaption, "quorBasic Tavik for AVR v." + QString::fromStdString(UpdateVersionTextOf(version)));
  EXPECT_EQ(main.windowTitle().count("quorBasic Tavik for AVR"), 1);
  EXPECT_FALSE(main.UpdateVersionText.isEmpty());

  // Open Examples Folder: the shipped examples.
  const std::string examples = platform::TSuiteRegistry().ReadString(platform::kRegQuorBasicKey,
                                                                    platform::kRegExamples);
  EXPECT_EQ(examples, std::string(QB_COMPILER_DIR) + "/Examples/");
  EXPECT_TRUE(fs::exists(fs::path(examples) / "blink.qbas"));
  // Each example opens as a project (the dialog lists projects).
  const platform::TIniFile example((fs::path(examples) / "blink.qbpav").string());
  EXPECT_EQ(example.ReadString("FILES", "File0", ""), "blink.qbas");
  EXPECT_EQ(example.ReadString("DEVICE", "Name", ""), "ATmega328P");
  FileDialogs.Cancel();
  main.Action("actViewExamples")->trigger();
  ASSERT_EQ(FileDialogs.Calls().size(), 1u);
  EXPECT_EQ(FileDialogs.Calls()[0].InitialFolder, QString::fromStdString(examples));
  EXPECT_TRUE(Dialogs.Shown().empty());
}

// The Options dialog's settings at start-up: the defaults from an empty
// settings file, and "Load Last Project On Startup" as the next start reads it.
TEST_F(ProjectsTest, OptionsDecideWhatTheNextStartOpens) {
  const QString file = Project("last", {"last.qbas"});
  {
    TfrmMain& main = Start();
    EXPECT_EQ(main.frmOptions->BuildOptions().OptimizationLevel, 3);
    EXPECT_TRUE(main.Options.LoadLastProjectOnStartup);
    EXPECT_TRUE(main.Options.EnableAutoSave);
    EXPECT_EQ(main.Options.AutoSaveMinutes, 3);
    ASSERT_EQ(main.OpenProject(file), 0);
    main.Action("actCloseProject")->trigger();  // remembered as the last project
    ASSERT_EQ(main.GetActiveProject(), nullptr);
    FMain->close();
    FMain.reset();
  }
  {
    TfrmMain& main = Start();
    ASSERT_NE(main.GetActiveProject(), nullptr);
    EXPECT_EQ(QString::fromStdString(main.GetActiveProject()->FileName), file);
    // Options: "Load Last Project On Startup" off, then OK.
    main.ExecOptionsDialog = [](TfrmOptions& d) {
      d.findChild<QCheckBox*>("chbLastProject")->setChecked(false);
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text().remove('&') == "OK") b->click();
      return d.result();
    };
    main.Action("actShowOptions")->trigger();
    EXPECT_FALSE(main.Options.LoadLastProjectOnStartup);
    main.GetActiveProject()->SetModified(false);
    FMain->close();
    FMain.reset();
  }
  TfrmMain& main = Start();
  EXPECT_EQ(main.GetActiveProject(), nullptr);
  EXPECT_FALSE(main.frmOptions->LoadLastProject());
  // OK without a change closes with Cancel and applies nothing.
  main.Options.AutoSaveMinutes = 17;
  main.ExecOptionsDialog = [](TfrmOptions& d) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text().remove('&') == "OK") b->click();
    return d.result();
  };
  main.ShowOptions();
  EXPECT_EQ(main.Options.AutoSaveMinutes, 17);
}

// ---- the page in front, the build marks, the preview image -----------------------

// The node of the project tree whose caption is `text` (depth-first).
QModelIndex TreeNode(TfrmMain& main, const QString& text, const QModelIndex& parent = {}) {
  QAbstractItemModel* model = main.FProjectManager->Tree()->model();
  for (int r = 0; r < model->rowCount(parent); ++r) {
    QModelIndex node = model->index(r, 0, parent);
    if (node.data().toString() == text) return node;
    if (QModelIndex below = TreeNode(main, text, node); below.isValid()) return below;
  }
  return {};
}

// The user clicks a node of the project tree.
void ClickNode(TfrmMain& main, const QModelIndex& node) {
  QTreeView* tree = main.FProjectManager->Tree();
  main.ShowPanel("Project Manager");
  tree->scrollTo(node);
  QApplication::processEvents();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
}

// The project keeps its page in front (ACTIVE_TAB): it comes to the front
// when the project opens and follows the user's page changes into the file.
// A switch of the active project empties the header definitions.
TEST_F(ProjectsTest, ThePageInFrontIsTheProjectsActiveTab) {
  TfrmMain& main = Start();
  QString file = Project("tabs", {"tabs.qbas", "one.qbas", "two.qbas"},
                         "[OPENED_FILES]\r\nCount=2\r\nFile0=one.qbas\r\nFile1=two.qbas\r\n"
                         "[ACTIVE_TAB]\r\nValue=one.qbas\r\n");
  ASSERT_EQ(main.OpenProject(file), 0);
  ASSERT_EQ(PageNames(), QStringList({"one.qbas", "two.qbas"}));
  ASSERT_NE(main.GetActiveEditor(), nullptr);
  EXPECT_EQ(QFileInfo(QString::fromStdString(main.GetActiveEditor()->FileName)).fileName(), "one.qbas");
  main.Action("actNextEditor")->trigger();
  EXPECT_EQ(QFileInfo(QString::fromStdString(main.GetActiveEditor()->FileName)).fileName(), "two.qbas");
  TIdeProject* p = main.GetActiveProject();
  EXPECT_EQ(p->ActiveFile, (FRoot / "tabs" / "two.qbas").string());
  main.Action("actSaveProject")->trigger();
  EXPECT_EQ(platform::TIniFile(file.toStdString()).ReadString("ACTIVE_TAB", "Value", ""), "two.qbas");
  ASSERT_EQ(main.CloseActiveProject(), 0);
  ASSERT_EQ(main.OpenProject(file), 0);
  EXPECT_EQ(QFileInfo(QString::fromStdString(main.GetActiveEditor()->FileName)).fileName(), "two.qbas");

  // Header definitions are read for one project at a time.
  main.FHeaderDefInfos.Add(std::make_unique<THeaderDefInfo>(THeaderDefInfo{"x.h", "X"}));
  ASSERT_EQ(main.OpenProject(Project("other", {"other.qbas"}), false, true, false, false, false), 0);
  EXPECT_EQ(main.FHeaderDefInfos.Count(), 1);  // joined, not active
  main.FProjectManager->SetActiveProject(Group().At(1));
  EXPECT_EQ(main.FHeaderDefInfos.Count(), 0);
}

// "Compiled" and "Programmed" describe the sources of the last build: a
// change of a page clears them, and saving the page does not bring them back.
TEST_F(ProjectsTest, AnEditAfterTheBuildClearsTheCompiledMark) {
  TfrmMain& main = Start();
  const QString file = Project("marks", {"marks.qbas"});
  WriteAll(FRoot / "marks" / "marks.qbas", "program marks\r\n\r\ndim k as byte\r\n\r\nmain:\r\n  k = 1\r\nend.\r\n");
  ASSERT_EQ(main.OpenProject(file), 0);
  main.Action("actBuild")->trigger();
  ASSERT_EQ(LastRow(main).Code, 103);
  ASSERT_EQ(main.StatusPanel(4)->text(), "Compiled");
  editor::TfrmEditor* page = main.GetActiveEditor();
  ASSERT_NE(page, nullptr);
  page->SrcEditor->setFocus();
  QTest::keyClick(page->SrcEditor, Qt::Key_End);
  QTest::keyClick(page->SrcEditor, Qt::Key_Return);
  ASSERT_TRUE(page->SrcEditor->Modified());
  EXPECT_EQ(main.StatusPanel(4)->text(), "");
  main.Action("actFileSave")->trigger();
  ASSERT_FALSE(page->SrcEditor->Modified());
  main.GetActiveProject()->SetModified(false);
  main.Timer2Timer();
  EXPECT_EQ(main.StatusPanel(4)->text(), "");
  main.Action("actBuild")->trigger();
  EXPECT_EQ(main.StatusPanel(4)->text(), "Compiled");
}

// A layout decides whether the image preview comes up with a project; a
// layout that shows it hides it again while the project's active image
// index points at no image.
TEST_F(ProjectsTest, SetLayoutDecidesWhetherTheImagePreviewShows) {
  TfrmMain& main = Start();
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  fs::create_directories(FRoot / "lay");
  ASSERT_TRUE(picture.save(QString::fromStdString((FRoot / "lay" / "board.png").string())));
  QString file = Project("lay", {"lay.qbas"}, "[IMAGES]\r\nCount=1\r\nFile0=board.png\r\nActiveImageIndex=0\r\n");
  QDockWidget* preview = main.Panel("Image Preview");
  auto saveLayout = [&](const QString& name) {
    main.ComboBox2->setEditText(name);
    main.Action("actSaveLayout")->trigger();
  };
  auto setLayout = [&](const QString& name) {
    main.ComboBox2->setCurrentIndex(main.ComboBox2->findText(name));
    ASSERT_GE(main.ComboBox2->currentIndex(), 0);
    main.Action("actSetLayout")->trigger();
    QApplication::processEvents();
  };
  // A layout without the preview: the project's picture loads unseen.
  if (preview->isVisible()) main.Action("actViewImagePreview")->trigger();
  ASSERT_FALSE(preview->isVisible());
  saveLayout("NoPreview");
  main.Action("actViewImagePreview")->trigger();
  ASSERT_TRUE(preview->isVisible());
  saveLayout("WithPreview");
  setLayout("NoPreview");
  ASSERT_FALSE(preview->isVisible());
  ASSERT_EQ(main.OpenProject(file), 0);
  EXPECT_TRUE(main.FImagePrev->HasImage());
  EXPECT_FALSE(preview->isVisible());

  // A layout with the preview, but the active index points nowhere.
  main.GetActiveProject()->ActiveImageIndex = 3;
  setLayout("WithPreview");
  EXPECT_FALSE(preview->isVisible());
  main.GetActiveProject()->ActiveImageIndex = 0;
  setLayout("WithPreview");
  EXPECT_TRUE(preview->isVisible());
  ASSERT_EQ(main.CloseActiveProject(), 0);
  ASSERT_EQ(main.OpenProject(file), 0);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_TRUE(main.FImagePrev->HasImage());
}

// "Set As Preview Image" in the project tree: enabled on a picture that
// exists, it makes that picture the project's active image; the mouse over
// the project node and a file node shows their full names as the hint.
TEST_F(ProjectsTest, SetAsPreviewImageAndTheTreeHints) {
  TfrmMain& main = Start();
  fs::create_directories(FRoot / "imgs");
  for (const char* name : {"board.png", "chip.png"}) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString((FRoot / "imgs" / name).string())));
  }
  QString file = Project("imgs", {"imgs.qbas"},
                         "[IMAGES]\r\nCount=3\r\nFile0=board.png\r\nFile1=chip.png\r\nFile2=gone.png\r\n"
                         "ActiveImageIndex=0\r\n");
  ASSERT_EQ(main.OpenProject(file), 0);
  TIdeProject* p = main.GetActiveProject();
  ASSERT_EQ(fs::path(main.FImagePrev->FileName()).filename(), "board.png");
  QAction* set = main.Action("actSetActiveImageIndex");
  EXPECT_TRUE(main.FProjectManager->PopupMenu->actions().contains(set));

  QModelIndex chip = TreeNode(main, "chip.png");
  ASSERT_TRUE(chip.isValid());
  ClickNode(main, chip);
  EXPECT_TRUE(set->isEnabled());
  p->SetModified(false);
  set->trigger();
  EXPECT_EQ(p->ActiveImageIndex, 1);
  EXPECT_EQ(fs::path(main.FImagePrev->FileName()).filename(), "chip.png");
  EXPECT_TRUE(p->Modified);
  // A missing picture and a source are no preview images.
  ClickNode(main, TreeNode(main, "gone.png"));
  EXPECT_FALSE(set->isEnabled());
  ClickNode(main, TreeNode(main, "chip.png"));
  EXPECT_TRUE(set->isEnabled());
  ClickNode(main, TreeNode(main, "imgs.qbas"));
  EXPECT_FALSE(set->isEnabled());

  // Hints follow the mouse: the project node and a file node at depth 2.
  QTreeView* tree = main.FProjectManager->Tree();
  auto hover = [&](const QModelIndex& node) {
    tree->scrollTo(node);
    QApplication::processEvents();
    QTest::mouseMove(tree->viewport(), tree->visualRect(node).center());
    QApplication::processEvents();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  QModelIndex projectNode = tree->model()->index(0, 0);
  const TBasicNodeData* d = NodeDataOf(projectNode);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(hover(projectNode), QString::fromStdString(d->Folder + d->Text));
  const TBasicNodeData* c = NodeDataOf(chip);
  EXPECT_EQ(hover(chip), QString::fromStdString(c->Folder + c->Text));
  EXPECT_TRUE(hover(chip).endsWith("imgs/chip.png"));
  EXPECT_EQ(main.FProjectManager->Model()->NodeHint(TreeNode(main, "Image Files")), QString());
}

// Read Code switches the RAM and watch windows off and on again.
TEST_F(ProjectsTest, ReadCodeRefreshesTheRamAndWatchWindows) {
  TfrmMain& main = Start();
  struct TEnableCount : QObject {
    int Changes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      Changes += event->type() == QEvent::EnabledChange;
      return false;
    }
  } counter;
  for (const char* name : {"RAM", "Watch Values"}) main.Panel(name)->widget()->installEventFilter(&counter);
  main.ReadCode();
  EXPECT_EQ(counter.Changes, 4);
  for (const char* name : {"RAM", "Watch Values"}) EXPECT_TRUE(main.Panel(name)->widget()->isEnabled()) << name;
}

// Export Project from the Project menu: the dialog opens on the active
// project, which is saved before its folder is copied.
TEST_F(ProjectsTest, ExportProjectCopiesTheActiveProjectAfterSavingIt) {
  TfrmMain& main = Start();
  const QString file = Project("exp", {"exp.qbas"});
  ASSERT_EQ(main.OpenProject(file), 0);
  main.GetActiveProject()->SetClock(16000000);
  const fs::path to = FRoot / "exported";
  QString shownProject;
  main.ExecProjectToolDialog = [&](QDialog& dialog) {
    dialog.show();
    auto* project = dialog.findChild<QLineEdit*>("AdvFileNameEdit2");
    shownProject = project->text();
    dialog.findChild<QLineEdit*>("AdvEditBtn1")->setText(QString::fromStdString(to.string()));
    QTest::mouseClick(dialog.findChild<QPushButton*>("AdvGlowButton2"), Qt::LeftButton);
    return dialog.result();
  };
  main.Action("actExportProject")->trigger();
  EXPECT_EQ(shownProject, file);
  EXPECT_FALSE(main.GetActiveProject()->Modified);
  EXPECT_EQ(platform::TIniFile((to / "exp.qbpav").string()).ReadInteger("DEVICE", "Clock", 0), 16000000);
  EXPECT_EQ(ReadAll(to / "exp.qbas"), ReadAll(FRoot / "exp" / "exp.qbas"));
  EXPECT_EQ(Asked("Project successfully exported!"), 1);
}

// A project and a destination whose names hold letters beyond ASCII (and
// beyond the 8-bit code page).
TEST_F(ProjectsTest, ExportProjectBetweenFoldersBeyondAscii) {
  TfrmMain& main = Start();
  const std::string name = "exp \xC3\xA4\xC3\xB6\xC3\xBC";  // "äöü"
  const QString file = Project(name, {name + ".qbas"});
  ASSERT_EQ(main.OpenProject(file), 0);
  const fs::path to = FRoot / "nach \xD0\xB6";  // Cyrillic "ж"
  QString shownProject;
  main.ExecProjectToolDialog = [&](QDialog& dialog) {
    dialog.show();
    shownProject = dialog.findChild<QLineEdit*>("AdvFileNameEdit2")->text();
    dialog.findChild<QLineEdit*>("AdvEditBtn1")->setText(QString::fromUtf8(to.c_str()));
    QTest::mouseClick(dialog.findChild<QPushButton*>("AdvGlowButton2"), Qt::LeftButton);
    return dialog.result();
  };
  main.Action("actExportProject")->trigger();
  EXPECT_EQ(shownProject, file);
  EXPECT_EQ(ReadAll(to / (name + ".qbas")), ReadAll(FRoot / name / (name + ".qbas")));
  EXPECT_TRUE(fs::exists(to / (name + ".qbpav")));
  EXPECT_EQ(Asked("Project successfully exported!"), 1);
}

// Clean Project Folder from the Project menu: the dialog cleans the active
// project's folder and the project tree follows.
TEST_F(ProjectsTest, CleanProjectFolderDeletesTheTickedByProducts) {
  TfrmMain& main = Start();
  EXPECT_FALSE(main.Action("actCleanProject")->isEnabled());
  const QString file = Project("cln", {"cln.qbas"});
  WriteAll(FRoot / "cln" / "cln.asm", "by-product");
  ASSERT_EQ(main.OpenProject(file), 0);
  ASSERT_TRUE(main.Action("actCleanProject")->isEnabled());
  main.ExecProjectToolDialog = [&](QDialog& dialog) {
    auto* clean = static_cast<TfrmCleanProjectFolder*>(&dialog);
    QSignalSpy scanned(clean, &TfrmCleanProjectFolder::ScanFinished);
    clean->ExecStatus = [](QDialog&) { return 0; };
    dialog.show();
    EXPECT_TRUE(scanned.wait(120000));
    QSignalSpy cleaned(clean, &TfrmCleanProjectFolder::CleanFinished);
    Dialogs.Answer(idYes);
    QTest::mouseClick(dialog.findChild<QPushButton*>("AdvGlowButton1"), Qt::LeftButton);
    EXPECT_TRUE(cleaned.wait(120000));
    return dialog.result();
  };
  main.Action("actCleanProject")->trigger();
  EXPECT_FALSE(fs::exists(FRoot / "cln" / "cln.asm"));
  EXPECT_TRUE(fs::exists(FRoot / "cln" / "cln.qbas"));
  EXPECT_EQ(Asked("Are you sure you want to delete the selected files types?"), 1);
}

// Build All Projects with the real qbavr: every project of the group is
// built although the first fails, and the first error shown is the first
// project's; Stop Build All during the second of five builds ends the run
// after it, and the next run starts without a pending stop.
TEST_F(ProjectsTest, BuildAllProjectsBuildsEachAndStopsOnRequest) {
  TfrmMain& main = Start();
  std::vector<QString> files;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "g" + std::to_string(i);
    files.push_back(Project(name, {name + ".qbas"}));
    WriteAll(FRoot / name / (name + ".qbas"),
             "program " + name + "\r\n\r\ndim k as " + (i == 0 ? "nosuchtype" : "byte") + "\r\n\r\nmain:\r\n  k = 1\r\nend.\r\n");
  }
  ASSERT_EQ(main.OpenProject(files[0], true, true, false, true, true), 0);
  ASSERT_EQ(main.OpenProject(files[1], false, true, false, false, false), 0);
  ASSERT_TRUE(main.Action("actBuildAll")->isEnabled());
  auto finished = [&] {
    std::vector<std::string> ends;
    for (int32_t r = 0; r < MessageRows(main).RowCount(); ++r)
      if (MessageRows(main).Row(r).Text.rfind("Finished ", 0) == 0) ends.push_back(MessageRows(main).Row(r).Text);
    return ends;
  };
  main.Action("actBuildAll")->trigger();
  std::vector<std::string> ends = finished();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].rfind("Finished (with errors): ", 0), 0u) << ends[0];
  EXPECT_EQ(ends[1].rfind("Finished successfully: ", 0), 0u) << ends[1];
  EXPECT_EQ(main.GetActiveProject(), Group().At(1));
  const int32_t first = main.BuildRoad()->Reader().FirstErrorIndex();
  ASSERT_GE(first, 0);
  EXPECT_EQ(fs::path(MessageRows(main).Row(first).FileName).filename(), "g0.qbas");
  EXPECT_EQ(main.FBuildStatus->MessagesList()->currentIndex().row(), first);
  EXPECT_TRUE(fs::exists(FRoot / "g1" / "g1.hex"));

  // Five projects; the stop comes while the second one is built.
  for (int i = 2; i < 5; ++i) ASSERT_EQ(main.OpenProject(files[size_t(i)], false, true, false, false, false), 0);
  ASSERT_EQ(Group().Count(), 5);
  int commandLines = 0;
  QMetaObject::Connection stopper =
      QObject::connect(main.FBuildStatus->MessagesList()->model(), &QAbstractItemModel::rowsInserted, &main,
                       [&](const QModelIndex&, int firstRow, int lastRow) {
                         for (int r = firstRow; r <= lastRow; ++r)
                           if (r < MessageRows(main).RowCount() && MessageRows(main).Row(r).Code == 1 &&
                               ++commandLines == 2)
                             main.Action("actStopBuildAll")->trigger();
                       });
  main.Action("actBuildAll")->trigger();
  QObject::disconnect(stopper);
  EXPECT_EQ(commandLines, 2);
  EXPECT_EQ(finished().size(), 2u);
  EXPECT_EQ(main.GetActiveProject(), Group().At(1));
  EXPECT_FALSE(main.FStopBuildAll);
  main.Action("actBuildAll")->trigger();
  EXPECT_EQ(finished().size(), 5u);
  EXPECT_EQ(main.GetActiveProject(), Group().At(4));
  for (int32_t i = 0; i < Group().Count(); ++i) Group().At(i)->SetModified(false);
}

// The project file changed or deleted outside the IDE, found by the 250 ms
// timer: by default ignored; with "Prompt for action" a new version is
// asked about once and Yes loads it (the build then uses it), a deleted
// file is reported once and written again by the next save.
TEST_F(ProjectsTest, AProjectFileChangedOrDeletedOnDiskIsNoticed) {
  TfrmMain& main = Start();
  const QString file = Project("demo", {"demo.qbas"});
  WriteAll(FRoot / "demo" / "demo.qbas", "program demo\r\nmain:\r\nend.\r\n");
  WriteAll(FRoot / "demo" / "extra.qbas", "module extra\r\nimplements\r\nend.\r\n");
  ASSERT_EQ(main.OpenProject(file), 0);
  auto tick = [&main] {
    main.Timer2Timer();
    main.Timer2Timer();
  };
  const size_t before = Dialogs.Shown().size();
  const std::string qbpav = file.toStdString();
  auto append = [&](const std::string& text) { WriteAll(qbpav, ReadAll(qbpav) + text); };
  append("[NOTES]\r\nA=1\r\n");
  tick();
  EXPECT_EQ(Dialogs.Shown().size(), before) << "ignored by default";

  auto* mode = main.frmOptions->findChild<TRadioGroupBox*>("RadioGroupProject");
  ASSERT_NE(mode, nullptr);
  mode->SetItemIndex(0);
  append("[NOTES2]\r\nA=2\r\n");
  Dialogs.Answer(idNo);
  tick();
  ASSERT_EQ(Dialogs.Shown().size(), before + 1);
  EXPECT_EQ(Dialogs.Shown().back().Kind, "ConfirmYesNo");
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "File \"demo.qbpav\" has changed");
  tick();
  EXPECT_EQ(Dialogs.Shown().size(), before + 1) << "asked once";

  // The other program adds a source; Yes loads it and the build compiles it.
  std::string text = ReadAll(qbpav);
  const size_t at = text.find("Count=1");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 7, "Count=2\r\nFile1=extra.qbas");
  WriteAll(qbpav, text);
  Dialogs.Answer(idYes);
  tick();
  ASSERT_EQ(Dialogs.Shown().size(), before + 2);
  TIdeProject* p = main.GetActiveProject();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Files.Count(), 2);
  main.Action("actBuild")->trigger();
  EXPECT_EQ(LastRow(main).Code, 103) << LastRow(main).Text;
  EXPECT_TRUE(fs::exists(FRoot / "demo" / "extra.qcl"));

  // Deleted: reported once; Save Project writes it again.
  fs::remove(qbpav);
  tick();
  ASSERT_EQ(Dialogs.Shown().size(), before + 3);
  EXPECT_EQ(Dialogs.Shown().back().Kind, "ShowInfo");
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "File \"demo.qbpav\" has been deleted");
  EXPECT_TRUE(main.GetActiveProject()->Modified);
  main.Action("actSaveProject")->trigger();
  tick();
  EXPECT_EQ(Dialogs.Shown().size(), before + 3);
  EXPECT_TRUE(fs::exists(qbpav));
  EXPECT_NE(ReadAll(qbpav).find("extra.qbas"), std::string::npos);
}

// Save As of a page the project lists: the project lists the new name (in
// memory and in its file) and the build compiles the file the page shows.
TEST_F(ProjectsTest, SaveAsOfAProjectPageMovesTheProjectAndTheBuildToTheNewFile) {
  TfrmMain& main = Start();
  const QString file = Project("sa", {"sa.qbas", "unit1.qbas"});
  WriteAll(FRoot / "sa" / "sa.qbas", "program sa\r\n\r\ndim k as byte\r\n\r\nmain:\r\n  k = 1\r\nend.\r\n");
  ASSERT_EQ(main.OpenProject(file), 0);
  TIdeProject* p = main.GetActiveProject();
  ASSERT_NE(p, nullptr);
  const std::string dir = (FRoot / "sa").string() + "/";
  editor::TfrmEditor* page = main.FindEditorByFileName(QString::fromStdString(dir + "sa.qbas"));
  ASSERT_NE(page, nullptr);
  main.ActivateEditor(QString::fromStdString(dir + "sa.qbas"), true);
  ASSERT_EQ(main.GetActiveEditor(), page);

  FileDialogs.Answer({QString::fromStdString(dir + "renamed.qbas")}, 1);
  main.Action("actFileSaveAs")->trigger();
  EXPECT_EQ(page->FileName, dir + "renamed.qbas");
  ASSERT_EQ(p->Files.Count(), 2);
  EXPECT_EQ(p->Files[0].Name, "renamed.qbas");
  EXPECT_EQ(p->Files[1].Name, "unit1.qbas");
  EXPECT_GE(p->OpenedFiles.IndexOf(dir + "renamed.qbas"), 0);
  EXPECT_LT(p->OpenedFiles.IndexOf(dir + "sa.qbas"), 0);

  // An error typed into the renamed page: the build saves it and reports
  // it in the new file; the old one stays as it was.
  const std::string old = ReadAll(dir + "sa.qbas");
  page->SrcEditor->SelectAll();
  page->SrcEditor->SetSelText("program sa\r\n\r\ndim k as nosuchtype\r\n\r\nmain:\r\n  k = 1\r\nend.\r\n");
  main.Action("actBuild")->trigger();
  EXPECT_EQ(ReadAll(dir + "sa.qbas"), old);
  const std::vector<std::string>& args = main.BuildRoad()->LastCommandLine().Arguments;
  EXPECT_NE(std::find(args.begin(), args.end(), "renamed.qbas"), args.end());
  EXPECT_EQ(std::find(args.begin(), args.end(), "sa.qbas"), args.end());
  bool reported = false;
  for (int32_t r = 0; r < MessageRows(main).RowCount(); ++r) {
    const TIdeMessage& m = MessageRows(main).Row(r);
    reported = reported || (m.Kind == imkError && m.Line == 3 && m.FileName.find("renamed.qbas") != std::string::npos);
  }
  EXPECT_TRUE(reported);
  EXPECT_EQ(LastRow(main).Text.rfind("Finished (with errors): ", 0), 0u) << LastRow(main).Text;
  // The project file on disk names the new file only.
  const std::string saved = ReadAll(file.toStdString());
  EXPECT_NE(saved.find("renamed.qbas"), std::string::npos);
  EXPECT_EQ(saved.find("=sa.qbas"), std::string::npos) << saved;

  // A file the project only has open follows its page as well.
  WriteAll(dir + "notes.qbas", "module notes\r\nend.\r\n");
  ASSERT_EQ(main.OpenFile(QString::fromStdString(dir + "notes.qbas")), 0);
  ASSERT_GE(p->OpenedFiles.IndexOf(dir + "notes.qbas"), 0);
  FileDialogs.Answer({QString::fromStdString(dir + "notes2.qbas")}, 1);
  main.Action("actFileSaveAs")->trigger();
  EXPECT_GE(p->OpenedFiles.IndexOf(dir + "notes2.qbas"), 0);
  EXPECT_LT(p->OpenedFiles.IndexOf(dir + "notes.qbas"), 0);
  EXPECT_EQ(p->Files.Count(), 2);
}

// Find Declaration from the keyboard (Ctrl+D), from the editor's context
// menu and by Ctrl+click on an underlined name.
TEST_F(ProjectsTest, CtrlDTheContextMenuAndCtrlClickFindTheDeclaration) {
  TfrmMain& main = Start();
  const QString file = Project("fd", {"fd.qbas"});
  WriteAll(FRoot / "fd" / "fd.qbas", "program fd\r\n\r\ndim counter as byte\r\n\r\nmain:\r\n  counter = 1\r\nend.\r\n");
  ASSERT_EQ(main.OpenProject(file), 0);
  editor::TfrmEditor* page = main.GetActiveEditor();
  ASSERT_NE(page, nullptr);
  page->Parsed = false;
  page->Timer1Timer();
  main.RefreshCodeExplorer(page->tvCodeExplorer);
  editor::TSynEdit& ed = *page->SrcEditor;

  // The context menu holds the editing commands of the window.
  QMenu* menu = main.EditorPopupMenu();
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* a : menu->actions()) items << (a->isSeparator() ? QString("-") : a->text());
  EXPECT_EQ(items, QStringList({"Cu&t", "&Copy", "Paste", "Select &All", "-", "Find Declaration", "Add To Watch List",
                                "-", "Indent", "Outdent", "Select To Delimiter", "Goto Delimiter", "&Goto Line...",
                                "Comment", "Uncomment", "-", "Lowercase", "Uppercase", "Titlecase", "-",
                                "Active Comment Editor", "Interrupt Assistant", "-", "Close"}));
  for (QAction* a : menu->actions())
    if (a->text() == "Find Declaration") {
      EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+D"));
    }

  // Ctrl+D on the name in line 6 goes to its declaration in line 3.
  ed.setFocus();
  ed.SetCaretXY({5, 6});
  QTest::keyClick(&ed, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(ed.CaretY(), 3);
  EXPECT_EQ(ed.Lines().Get(0), "program fd") << "Ctrl+D must not reach the text";

  // Ctrl+click: the name under the pointer is underlined while Ctrl is
  // held, and the click goes to its declaration.
  ed.SetCaretXY({1, 1});
  const QPoint at = ed.RowColumnToPixels({5, 6}) + QPoint(ed.CellWidth() / 2, ed.LineHeight() / 2);
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(ed.viewport()->mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::ControlModifier);
  QApplication::sendEvent(ed.viewport(), &move);
  QApplication::processEvents();
  ASSERT_EQ(page->Underliner.UnderlinedWord, "counter");
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  EXPECT_EQ(ed.CaretY(), 3);
  EXPECT_FALSE(page->IsModified());
}

// A project in a folder whose name holds letters beyond ASCII and a blank:
// it builds with the real qbavr, and the window names its files as they are
// (caption, external tools' macros).
TEST_F(ProjectsTest, AProjectInAFolderWithLettersBeyondAsciiBuilds) {
  TfrmMain& main = Start();
  const std::string folder = "Proj \xC3\xA4\xC3\xB6\xC3\xBC";
  WriteAll(FRoot / folder / "demo.qbas", "program demo\r\n\r\ndim k as byte\r\n\r\nmain:\r\n  k = 1\r\nend.\r\n");
  WriteAll(FRoot / folder / "demo.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=demo.qbas\r\n");
  const QString file = QString::fromUtf8((FRoot / folder / "demo.qbpav").string());
  ASSERT_EQ(main.OpenProject(file), 0);
  main.Action("actBuild")->trigger();
  EXPECT_EQ(LastRow(main).Code, 103) << LastRow(main).Text;
  EXPECT_TRUE(fs::exists(FRoot / folder / "demo.hex"));
  EXPECT_EQ(main.windowTitle(), main.FBaseCaption + "-" + file);
  const TToolContext context = main.ToolContext();
  EXPECT_EQ(context.ProjectFileName, file);
  EXPECT_EQ(context.UnitFileName, QString::fromUtf8((FRoot / folder / "demo.qbas").string()));
  // Find in Files offers the project's folder and searches it.
  editor::TfrmFindInFiles& find = *main.EditTools()->frmFindInFiles;
  const QString shown = QString::fromUtf8((FRoot / folder).string() + "/");
  EXPECT_EQ(find.ComboBoxPath->itemText(0), shown);
  find.ComboBoxPath->setCurrentIndex(0);
  EXPECT_EQ(find.FolderJob().Folder, (FRoot / folder).string() + "/");
}

// A project in a folder whose name holds letters beyond ASCII is the last
// project at exit, and the next start opens it again.
TEST_F(ProjectsTest, ALastProjectBeyondAsciiComesBackAtTheNextStart) {
  TfrmMain& main = Start();
  const std::string folder = "Proj \xC3\xA4\xC3\xB6\xC3\xBC";
  WriteAll(FRoot / folder / "demo.qbas", "program demo\r\nmain:\r\nend.\r\n");
  WriteAll(FRoot / folder / "demo.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=demo.qbas\r\n");
  const QString file = QString::fromUtf8((FRoot / folder / "demo.qbpav").string());
  ASSERT_EQ(main.OpenProject(file), 0);
  main.Action("actExit")->trigger();
  FMain.reset();
  TfrmMain& next = Start();
  ASSERT_NE(next.GetActiveProject(), nullptr);
  EXPECT_EQ(QString::fromUtf8(next.GetActiveProject()->FileName), file);
  EXPECT_TRUE(Dialogs.Shown().empty());
}

// A group of joined projects that was never saved: the question names it
// as the save dialog would.
TEST_F(ProjectsTest, TheQuestionAboutAnUnsavedGroupNamesIt) {
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(Project("a", {"a.qbas"})), 0);
  ASSERT_EQ(main.OpenProject(Project("b", {"b.qbas"}), false, true, false, false, false), 0);
  Group().GroupModified = true;  // the group changed since it was made
  ASSERT_TRUE(Group().GroupFileName().empty());
  Dialogs.Answer(idCancel);
  EXPECT_FALSE(main.close());
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Save Project Group");
  EXPECT_EQ(Dialogs.Shown()[0].Content, "Do you want to save changes to project group \"ProjectGroup1.qbavgroup\"?");
  EXPECT_EQ(Group().Count(), 2);
}

// Two projects of one name in a group: the Project Manager's caption names
// the folder of the active one, and a project node's hint shows its whole
// file name as it is.
TEST_F(ProjectsTest, TwoProjectsOfOneNameAreToldApart) {
  TfrmMain& main = Start();
  const std::vector<std::string> folders = {"ProjA", "Proj \xC3\xA4\xC3\xB6\xC3\xBC"};
  for (const std::string& folder : folders) {
    WriteAll(FRoot / folder / "demo.qbas", "program demo\r\nmain:\r\nend.\r\n");
    WriteAll(FRoot / folder / "demo.qbpav",
             "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=demo.qbas\r\n");
  }
  const QString first = QString::fromUtf8((FRoot / folders[0] / "demo.qbpav").string());
  const QString second = QString::fromUtf8((FRoot / folders[1] / "demo.qbpav").string());
  ASSERT_EQ(main.OpenProject(first), 0);
  EXPECT_EQ(main.Panel(TfrmMain::kProjectManagerDock)->windowTitle(), "Project Manager [1/1] - demo.qbpav");
  ASSERT_EQ(main.OpenProject(second, false, true, false, false, true), 0);
  ASSERT_EQ(Group().Count(), 2);
  EXPECT_EQ(main.Panel(TfrmMain::kProjectManagerDock)->windowTitle(),
            QString::fromUtf8("Project Manager [2/2] - demo.qbpav (Proj \xC3\xA4\xC3\xB6\xC3\xBC)"));
  const QModelIndex node = FMain->FProjectManager->FindProjectNode(main.GetActiveProject());
  ASSERT_TRUE(node.isValid());
  EXPECT_EQ(node.data(Qt::ToolTipRole).toString(), second);
  for (int32_t i = 0; i < Group().Count(); ++i) Group().At(i)->SetModified(false);
}

}  // namespace
}  // namespace test_projects
}  // namespace qb::ide
