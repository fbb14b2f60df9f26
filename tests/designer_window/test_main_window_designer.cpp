// The main window's screen designer commands, offscreen: a designer project
// (the FT813 fixture) opened as the IDE opens it, F12, the Edit menu bound
// to the designer, the generation's commands and messages; every dialog is
// scripted and a spy records the designer commands.
#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>

#include "designer/forms/import_pnra_project.h"
#include "designer/workspace/compare_list.h"

#include "designer/forms/resource_collection.h"
#include "designer/ide/designer_commands.h"
#include "ide/projects/project_explorer.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/build/build_core.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "main_window_fixture.h"
#include "window_fixture.h"

namespace qb::ide {
namespace test_main_window_designer {
namespace {

namespace fs = std::filesystem;
using qb::workspace::test::TWindowSpy;

// The text is a frequency in MHz and the result whole hertz, with the fraction cut off, not
// rounded: "16.0000009" is 16000000.9 Hz and gives 16000000. Blanks around the number are allowed.
// Empty text and letters give 0, and so does "5000", whose 5000000000 Hz is beyond the 4294967295
// a uint32_t can hold.
TEST(DesignerCommands, OscillatorTextToHertzIsTruncated) {
  struct TCase {
    const char* Text;
    uint32_t Hz;
  };
  for (const TCase& c : {TCase{"8", 8000000}, TCase{"7.3728000001", 7372800}, TCase{"7.3728", 7372800},
                         TCase{"16.0000009", 16000000}, TCase{" 20 ", 20000000}, TCase{"", 0}, TCase{"abc", 0},
                         TCase{"5000", 0}}) {
    EXPECT_EQ(qb::designer::OscillatorHz(c.Text), c.Hz) << c.Text;
  }
}

// Each test calls Start() first: the helpers below read FMain and Spy, and Spy is null until then.
// Tests then clear the spy or the scripted dialogs just before the step they check, so that the
// counts belong to that step and not to opening the project.
class MainWindowDesignerTest : public TDesignerMainWindowTest {
 protected:
  MainWindowDesignerTest() : TDesignerMainWindowTest("d") {}

  // The spy is registered after the window is up, so it records nothing of the startup. Ownership
  // goes into Register with the unique_ptr; the pointer it returns is cast back to the spy's own
  // type and kept for the tests.
  TfrmMain& Start() {
    StartMainWindow();
    Spy = static_cast<TWindowSpy*>(qb::designer::ControlCenter().Register(std::make_unique<TWindowSpy>()));
    return *FMain;
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> out;
    const auto& rows = FMain->FBuildStatus->Messages();
    for (int i = 0; i < rows.RowCount(); ++i) out.push_back(rows.Row(i).Text);
    return out;
  }
  // A project without a [PNRA] section, the part by which the designer projects written further
  // down name their design file. File0 is relative to the project's folder, so both files go into
  // the same one.
  QString PlainProject() {
    test::WriteAll(FRoot / "Plain" / "main.qbas", "module main\r\nend.");
    test::WriteAll(FRoot / "Plain" / "Plain.qbpav",
                   "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=main.qbas\r\n");
    return QString::fromStdString((FRoot / "Plain" / "Plain.qbpav").string());
  }
  // The names in the order in which they were sent since Spy->Seen was last cleared, so a test can
  // check the sequence as well as the presence of a command.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto& s : Spy->Seen) out.push_back(s.Name);
    return out;
  }
  // With no messages this is an empty string, which lets a comparison fail plainly instead of
  // asking for row -1.
  std::string LastMessageText() {
    const auto& rows = FMain->FBuildStatus->Messages();
    return rows.RowCount() == 0 ? std::string() : rows.Row(rows.RowCount() - 1).Text;
  }
  // The menu is walked anew on each call, because its items change between the editor's and the
  // designer's when the view is switched. Captions must match exactly, and the menu's own includes
  // its "&". The result is null when no item has the caption.
  QAction* EditItem(const char* caption) {
    for (QAction* a : FMain->menuBar()->actions())
      if (a->text() == "&Edit")
        for (QAction* item : a->menu()->actions())
          if (item->text() == caption) return item;
    return nullptr;
  }

  // Not owned here: Start() has handed the object to the control center.
  TWindowSpy* Spy = nullptr;
};

TEST_F(MainWindowDesignerTest, GenerateOnAPlainProjectOnlyRefreshesTheBuildActions) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(PlainProject()), 0);
  // Opening the project may send commands of its own; they are dropped so that the zero below
  // speaks of the trigger alone.
  Spy->Seen.clear();
  main.Action("actGenerateCode")->trigger();
  EXPECT_EQ(Spy->CountOf("on generate code"), 0u);
  EXPECT_EQ(main.FBuildStatus->Messages().RowCount(), 0);
  EXPECT_FALSE(main.Action("actShowDesign")->isEnabled());
}

// One F12 leads to the designer and a second one back. In between, Edit > Cut has to be the
// designer's own action and reach the control center as a command; afterwards the same menu must
// hold the editor's action again.
TEST_F(MainWindowDesignerTest, F12ShowsTheDesignerAndTheEditMenuRunsItsCommands) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  // The design was loaded when the project became active.
  EXPECT_GE(Spy->CountOf("load PNRA from file"), 1u);
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  auto* display = qb::workspace::DesignerControllers().Get<qb::workspace::TDisplayController>(qb::workspace::dcDisplay);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->DisplayForm().PageCount(), 1);
  ASSERT_TRUE(main.Action("actShowDesign")->isEnabled());

  QTest::keyClick(&main, Qt::Key_F12);
  EXPECT_TRUE(main.FCodeViewHidden);
  EXPECT_EQ(Host().FCentralStack->currentWidget(), Host().PNRAPanel);
  EXPECT_FALSE(main.Action("actFileSave")->isVisible());
  // The pointers are compared, not the captions: both views have a Cut, and only the identity of
  // the action tells whose it is.
  EXPECT_EQ(EditItem("Cut"), window->Action("actDgrCut"));
  // A widget selected on the screen, the focus in the display.
  qb::workspace::TOvScreen* screen = display->DisplayForm().ActivePage();
  auto made = qb::diagram::ClassRegistry().Create("TDgrEveButton");
  made->Name = "EveButton1";
  // The registry returns a more general type than the diagram takes, so the object is released,
  // cast and wrapped again. From here the diagram owns it, and the reference serves to select it.
  auto& button = screen->OvDiagram().AddControl(
      std::unique_ptr<qb::diagram::TCustomDiagramBlock>(dynamic_cast<qb::diagram::TCustomDiagramBlock*>(made.release())));
  screen->OvDiagram().Select(&button);
  screen->View().setFocus();
  // The widget was added and selected in code, so the actions are brought up to date by hand. Cut
  // has to be enabled by the selection before it is triggered, as a disabled action does not run.
  qb::workspace::DesignerControllers().Get<qb::workspace::TMainController>(qb::workspace::dcMain)->UpdateActions();
  Spy->Seen.clear();
  EditItem("Cut")->trigger();
  EXPECT_EQ(Spy->CountOf("cut diagram control(s)"), 1u);
  EXPECT_EQ(main.Action("actShowDesign")->text(), "Compiler IDE (F12)");

  // Back to the code view: the Edit menu is the editor's again.
  QTest::keyClick(&main, Qt::Key_F12);
  EXPECT_FALSE(main.FCodeViewHidden);
  EXPECT_EQ(Host().FCentralStack->currentIndex(), 0);
  QMenu* edit = EditItem("Undo") ? nullptr : nullptr;
  for (QAction* a : main.menuBar()->actions())
    if (a->text() == "&Edit") edit = a->menu();
  ASSERT_NE(edit, nullptr);
  // The view's switch has to exchange the items, not add to them: the editor's Cut is back and the
  // designer's is gone.
  EXPECT_TRUE(edit->actions().contains(main.Action("actCut")));
  EXPECT_FALSE(edit->actions().contains(window->Action("actDgrCut")));
  EXPECT_TRUE(main.Action("actFileSave")->isVisible());
}

// Generation runs twice on a design it must refuse. With the first argument true the build message
// comes last; with false the messages end with the one about errors. Neither run may show the
// "Code generated" dialog.
TEST_F(MainWindowDesignerTest, GenerationSendsItsCommandsAndWritesItsMessages) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  Spy->Seen.clear();
  Dialogs.Clear();
  Host().GenerateScreenCode(true, true);
  // The fixture's board names no display connections: the inputs are
  // refused before anything is written, so after the types are filled no
  // command of the generation goes out (no history, no module).
  const std::vector<std::string> generation = {
      "fill used object types on screens", "on generate code", "fill used events",
      "generate resource file",     "generate types file",               "generate binary resource file",
      "generate driver file",       "generate events file",              "generate main file",
      "generate objects file",      "after generate code"};
  // Other commands may go out in between, so just those of the generation are kept, in the order
  // sent. Comparing the whole list then proves both that the first step ran and that no later one
  // did, "after generate code" included.
  std::vector<std::string> sent;
  for (const auto& n : Commands())
    if (std::find(generation.begin(), generation.end(), n) != generation.end()) sent.push_back(n);
  EXPECT_EQ(sent, std::vector<std::string>{"fill used object types on screens"});
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_NE(Dialogs.Shown()[0].Content.toStdString().find("has no display connection list"), std::string::npos);
  // AnnounceBuild: no "Code generated" dialog, the build message last.
  for (const auto& d : Dialogs.Shown()) EXPECT_NE(d.Instruction, "Code generated");
  EXPECT_EQ(LastMessageText(), "Initiate project build");
  // A refused generation leaves by another way than a finished one, and must lower both flags
  // there too.
  EXPECT_FALSE(main.FGeneratingCode);
  EXPECT_FALSE(Host().FGeneratorBusy);

  // The fixture's design file holds no display connections: the generation
  // lists what failed and does not claim success.
  Dialogs.Clear();
  Host().GenerateScreenCode(false, true);
  for (const auto& d : Dialogs.Shown()) EXPECT_NE(d.Instruction, "Code generated");
  const std::vector<std::string> messages = MessageTexts();
  // Needed before front() and back(), which are undefined on an empty vector. Three rows are the
  // start, at least one reason for the failure and the end.
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front(), "PNRA Code Generation started");
  EXPECT_EQ(messages.back(), "PNRA Code Generation finished with errors");
  // The text has to stay the same as the one the successful generation is checked for further
  // down; if they differed, this count would be 0 whatever happened.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "PNRA Code Generation succesfully finished"), 0);
}

// The widget is put into the diagram in memory and nothing else is done to the file, so finding it
// on disk proves that saving the project also writes out the design. The project information and
// the board's line must still be there beside it.
TEST_F(MainWindowDesignerTest, SavingTheProjectWritesThePlacedWidgetIntoTheDesignerFile) {
  TfrmMain& main = Start();
  const QString file = DesignerProject();
  ASSERT_EQ(Host().OpenDesignerProjectFile(file), 0);
  auto* display = qb::workspace::DesignerControllers().Get<qb::workspace::TDisplayController>(qb::workspace::dcDisplay);
  qb::workspace::TOvScreen* screen = display->DisplayForm().ActivePage();
  auto made = qb::diagram::ClassRegistry().Create("TDgrButtonRound");
  made->Name = "ButtonRound1";
  screen->OvDiagram().AddControl(
      std::unique_ptr<qb::diagram::TCustomDiagramBlock>(dynamic_cast<qb::diagram::TCustomDiagramBlock*>(made.release())));
  ASSERT_TRUE(main.FProjectManager->SaveProject(*main.GetActiveProject()));
  const std::string text = test::ReadAll(FRoot / "Demo" / "Demo.pnra");
  EXPECT_NE(text.find("object ButtonRound1: TDgrButtonRound"), std::string::npos) << text;
  EXPECT_NE(text.find("PROJECT_INFO_START"), std::string::npos);
  EXPECT_NE(text.find("BOARD         = FT813_800x480"), std::string::npos);
}

// Three projects in one group, each in a folder of its own: "a" holds a.qbas and a.qbpav. One
// command must save and build them all, without sending the designer's generation command.
TEST_F(MainWindowDesignerTest, GenerateAndBuildForAllSavesAndBuildsEveryPlainProject) {
  TfrmMain& main = Start();
  std::vector<QString> files;
  for (const char* name : {"a", "b", "c"}) {
    test::WriteAll(FRoot / name / (std::string(name) + ".qbas"),
                   "program " + std::string(name) + "\r\n\r\ndim k as byte\r\n\r\nmain:\r\n  k = 1\r\nend.\r\n");
    test::WriteAll(FRoot / name / (std::string(name) + ".qbpav"),
                   "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=" + std::string(name) +
                       ".qbas\r\n");
    files.push_back(QString::fromStdString((FRoot / name / (std::string(name) + ".qbpav")).string()));
  }
  // The flags of the first call differ from those of the next two, which join the open group
  // instead of replacing it; the count of 3 below confirms it.
  ASSERT_EQ(main.OpenProject(files[0], true, true, false, true, true), 0);
  ASSERT_EQ(main.OpenProject(files[1], false, true, false, false, false), 0);
  ASSERT_EQ(main.OpenProject(files[2], false, true, false, false, false), 0);
  TProjectGroup& group = main.FProjectManager->Group();
  ASSERT_EQ(group.Count(), 3);
  // Marked as changed by hand, as otherwise a cleared flag afterwards would not show that the
  // project was saved.
  for (int32_t i = 0; i < 3; ++i) group.At(i)->SetModified(true);
  Spy->Seen.clear();
  main.Action("actGenerateAndBuildAll")->trigger();
  EXPECT_EQ(Spy->CountOf("on generate code"), 0u) << "plain projects generate nothing";
  EXPECT_FALSE(qb::workspace::GeneratingAllDesignerCode);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(group.At(i)->Modified) << "saved: " << group.At(i)->FileName;
    EXPECT_TRUE(fs::exists(group.At(i)->HexFile)) << "built: " << group.At(i)->HexFile;
  }
  EXPECT_EQ(main.GetActiveProject(), group.At(2));
}

TEST_F(MainWindowDesignerTest, LoadImageFromResourceOpensTheCollectionOnItsPicturePage) {
  Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  auto& registry = qb::workspace::DesignerControllers();
  auto* resources = registry.Get<qb::designer::TResourceCollectionController>(qb::workspace::dcResources);
  ASSERT_NE(resources, nullptr);
  std::vector<int> pages;
  // Stands in for showing the window, which would otherwise wait for a user. It notes the page
  // already chosen at that moment and answers as if the window had been cancelled, so each trigger
  // adds one entry to pages.
  resources->SetShowWindow([&](qb::designer::TfrmResourceCollection& w) {
    pages.push_back(w.PageControl->currentIndex());
    return int(QDialog::Rejected);
  });
  auto* display = registry.Get<qb::workspace::TDisplayController>(qb::workspace::dcDisplay);
  qb::workspace::TOvScreen* screen = display->DisplayForm().ActivePage();
  auto* main_controller = registry.Get<qb::workspace::TMainController>(qb::workspace::dcMain);
  // This test does not switch to the designer with F12, so it names the current screen itself.
  main_controller->Model().SetCurrentScreen(screen);
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  QAction* image = window->Action("actLoadImageFromRes");
  QAction* font = window->Action("actLoadFontFromRes");
  image->setEnabled(true);  // (enabled by a selected image widget)
  image->trigger();
  font->setEnabled(true);
  font->trigger();
  EXPECT_EQ(pages, (std::vector<int>{0, 1})) << "the picture page, then the font page";
}

TEST_F(MainWindowDesignerTest, ANeverSavedDesignerProjectDoesNotLoadItsDesign) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  auto* project = dynamic_cast<qb::designer::TProjectPNRA*>(main.GetActiveProject());
  ASSERT_NE(project, nullptr);
  // Opening the project has already loaded the design once; that load must not count. The same
  // call then runs twice with nothing but NewProject changed, giving 0 loads and then 1.
  Spy->Seen.clear();
  project->NewProject = true;
  Host().LoadScreenDesign(project);
  EXPECT_EQ(Spy->CountOf("load PNRA from file"), 0u);
  project->NewProject = false;
  Host().LoadScreenDesign(project);
  EXPECT_EQ(Spy->CountOf("load PNRA from file"), 1u);
}

// A designer project in a folder whose name holds letters beyond ASCII
// opens as a designer project, with its design.
TEST_F(MainWindowDesignerTest, ADesignerProjectInAFolderBeyondAsciiLoadsItsDesign) {
  TfrmMain& main = Start();
  const std::filesystem::path folder = FRoot / "Demo \xC3\xA4\xC3\xB6\xC3\xBC";  // "äöü"
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::filesystem::path(QString(DesignerProject()).toStdString()).parent_path() / "Demo.pnra",
                             folder / "Demo.pnra");
  // The design is named relative to the project file, so the letters beyond ASCII reach the loader
  // through the folder's path and not through this text.
  test::WriteAll(folder / "Demo.qbpav",
                 "[DEVICE]\r\nName=ATmega2560\r\nClock=16000000\r\n[FILES]\r\nCount=0\r\n[PNRA]\r\nFile=Demo.pnra\r\n");
  ASSERT_EQ(Host().OpenDesignerProjectFile(QString::fromUtf8((folder / "Demo.qbpav").c_str())), 0);
  EXPECT_NE(dynamic_cast<qb::designer::TProjectPNRA*>(main.GetActiveProject()), nullptr);
  EXPECT_GE(Spy->CountOf("load PNRA from file"), 1u);
  EXPECT_TRUE(main.Action("actShowDesign")->isEnabled());
}

// Unlike the FT813 fixture, this design passes the checks, so the run goes through to the modules.
// Four of them are read from disk and the events module from its editor.
TEST_F(MainWindowDesignerTest, GenerateWritesTheModulesOfTheGenericBoardDesign) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(GenericBoardProject()), 0);
  auto* project = dynamic_cast<qb::designer::TProjectPNRA*>(main.GetActiveProject());
  ASSERT_NE(project, nullptr);
  Dialogs.Clear();
  // Project > Generate PNRA Code.
  main.Action("actGenerateCode")->trigger();
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Code generated");
  EXPECT_EQ(LastMessageText(), "PNRA Code Generation succesfully finished");
  // Each module begins with its own header; the events module went into its
  // editor page.
  const auto firstCodeLine = [](const std::string& text) {
    // Skips blank lines and lines that begin with an apostrophe, the comments of the generated
    // code: "' note", an empty line and "module X" give "module X". Text with nothing else gives
    // an empty string.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      // getline splits at the line feed and leaves the carriage return. Without this, a blank line
      // would still hold one character and be taken for the first line of code.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '\'') return line;
    }
    return std::string();
  };
  EXPECT_EQ(firstCodeLine(test::ReadAll(project->DriverFileName)), "module Demo_driver");
  EXPECT_EQ(firstCodeLine(test::ReadAll(project->ObjectsFileName)), "module Demo_objects");
  EXPECT_EQ(firstCodeLine(test::ReadAll(project->ResourcesFileName)), "module Demo_resources");
  EXPECT_EQ(firstCodeLine(test::ReadAll(project->MainFileName)), "program Demo_main");
  auto* events = main.FindEditorByFileName(QString::fromStdString(project->EventsFileName));
  ASSERT_NE(events, nullptr);
  std::string eventsText;
  // The editor hands out lines without their ends; the line feed added here is what firstCodeLine
  // splits at.
  for (int i = 0; i < events->SrcEditor->Lines().Count(); ++i) eventsText += events->SrcEditor->Lines().Get(i) + "\n";
  EXPECT_EQ(firstCodeLine(eventsText), "module Demo_events_code");
  // The design's screen at the board's size, declared and set up by the
  // driver module.
  const std::string driver = test::ReadAll(project->DriverFileName);
  EXPECT_NE(driver.find("dim Screen1"), std::string::npos);
  EXPECT_NE(driver.find("Screen1.Width                     = 320"), std::string::npos);
}

TEST_F(MainWindowDesignerTest, ViewCompareListShowsTheCompareListPane) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  // A widget counts as visible only while its parents are. With the designer shown first, the
  // check that the pane is closed speaks of the pane itself and not of a hidden window around it.
  QTest::keyClick(&main, Qt::Key_F12);
  auto* compare =
      qb::workspace::DesignerControllers().Get<qb::designer::TCompareListController>(qb::workspace::dcCompare);
  ASSERT_NE(compare, nullptr);
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  QDockWidget* pane = window->Pane(qb::workspace::TfrmPNRAMain::kCompare);
  ASSERT_NE(pane, nullptr);
  EXPECT_FALSE(pane->isVisible()) << "closed at first";
  ASSERT_TRUE(main.Action("actViewCompareList")->isEnabled());
  main.Action("actViewCompareList")->trigger();
  EXPECT_TRUE(pane->isVisible());
  // The dock must hold the controller's form; an empty pane would be visible as well.
  EXPECT_TRUE(pane->isAncestorOf(compare->Form()));
  EXPECT_TRUE(main.Action("actViewCompareList")->isChecked());
}

TEST_F(MainWindowDesignerTest, ImportPnraProjectOpensTheImportDialog) {
  TfrmMain& main = Start();
  // The dialog is modal: it is closed from inside its own event loop.
  bool shown = false;
  // Queued before the trigger, because the trigger does not return while the dialog is open. The
  // timer then fires in the dialog's loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    shown = dialog != nullptr && dynamic_cast<qb::designer::TfrmImportPNRAProject*>(dialog) != nullptr;
    // Whatever dialog is up gets closed, even a wrong one: the test then fails on shown instead of
    // hanging.
    if (dialog) dialog->reject();
  });
  main.Action("actImportPNRAProject")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_NE(qb::workspace::DesignerControllers().Get<qb::designer::TImportPNRAProjectController>(qb::workspace::dcImport),
            nullptr);
}

TEST_F(MainWindowDesignerTest, AddAllOnAFolderWithAnOlderDesignerProjectHandsItToTheImport) {
  TfrmMain& main = Start();
  // A designer file of format version 6 beside its project file.
  const fs::path folder = FRoot / "old";
  std::string text =
      test::ReadAll(fs::path(QB_TEST_DATA_DIR) / "designer_project" / "fixtures" / "ft813_project.pnra");
  const size_t version = text.find("VERSION       = 7");
  // If the fixture's version line changes, the test stops here; replace() at npos would throw. The
  // 17 is the length of the text searched for: 7 letters, 7 blanks and "= 7".
  ASSERT_NE(version, std::string::npos);
  text.replace(version, 17, "VERSION       = 6");
  test::WriteAll(folder / "Old.pnra", text);
  test::WriteAll(folder / "Old.qbpav",
                 "[DEVICE]\r\nName=ATmega2560\r\nClock=16000000\r\n[FILES]\r\nCount=0\r\n[PNRA]\r\nFile=Old.pnra\r\n");
  TfrmProjectExplorer& explorer = *main.FProjectExplorer;
  // Connected before the scan starts, so the signal cannot be missed.
  QSignalSpy done(&explorer, &TfrmProjectExplorer::ScanFinished);
  explorer.ScanFolder(FRoot.string());
  ASSERT_TRUE(done.wait(120000));
  // The folder "old" selected, then Add All Projects.
  QModelIndex old;
  for (int row = 0; row < explorer.Model->rowCount(); ++row)
    if (explorer.Model->data(explorer.Model->index(row, 0)).toString() == "old") old = explorer.Model->index(row, 0);
  // The index stays invalid when no top row is called "old", and Add All would then work on some
  // other selection.
  ASSERT_TRUE(old.isValid());
  explorer.VirtualStringTree1->setCurrentIndex(old);
  Spy->Seen.clear();
  // The import's dialog may show; it is closed from its own event loop.
  QTimer::singleShot(0, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  explorer.AddAllProjectsExecute();
  // Null when no such command was sent. The older design must go to the import by its full path,
  // while the group stays empty: handing it over replaces adding it.
  const auto* sent = Spy->Last("import old PNRA project");
  ASSERT_NE(sent, nullptr) << "the older project went to the import";
  EXPECT_EQ(fs::path(sent->Text), folder / "Old.pnra");
  EXPECT_EQ(main.FProjectManager->Group().Count(), 0) << "nothing was added as it is";
}

}  // namespace
}  // namespace test_main_window_designer
}  // namespace qb::ide
