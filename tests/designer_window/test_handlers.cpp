// Event handlers given from the inspector in the IDE's main window,
// offscreen: every handler the design names gets one body in the events
// module, the second and third as the first, and every generation ticks the
// libraries the generated code calls. Dialogs are scripted.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <regex>

#include "designer/diagram/capabilities.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/display_window.h"
#include "designer/workspace/inspector_controller.h"
#include "designer/workspace/inspector_window.h"
#include "ide/editor/page/editor_page.h"
#include "ide/projects/project_manager.h"
#include "ide/projects/project_wizard.h"
#include "platform/qt/single_instance.h"
#include "designer/workspace/designer_window.h"
#include "designer/workspace/tool_palette.h"
#include "platform/ini.h"
#include "tests/designer_inspector/inspector_test_util.h"
#include "devkit/files.h"
#include "tests/support/screen_build.h"
#include "main_window_fixture.h"
#include "window_fixture.h"

namespace qb::ide {
namespace test_handlers {
namespace {

namespace fs = std::filesystem;
using qb::designer::TProjectPNRA;
using qb::workspace::DesignerControllers;
using qb::workspace::TDisplayController;
using qb::workspace::test::TInspectorWorkspace;

// The routines a BASIC module declares ahead ("forward": before
// "implements") and those it implements (after it), each name as written,
// in order.
struct TRoutines {
  std::vector<std::string> Forward, Bodies;
  size_t BodiesOf(const std::string& name) const { return size_t(std::count(Bodies.begin(), Bodies.end(), name)); }
};
TRoutines RoutinesOf(const std::string& text) {
  TRoutines r;
  static const std::regex sub(R"(^\s*sub\s+procedure\s+([A-Za-z_][A-Za-z0-9_]*)\s*\(.*)", std::regex::icase);
  static const std::regex implements(R"(^\s*implements\s*$)", std::regex::icase);
  bool body = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch m;
    if (std::regex_match(line, implements))
      body = true;
    else if (std::regex_match(line, m, sub))
      (body ? r.Bodies : r.Forward).push_back(m[1]);
  }
  return r;
}

class HandlersTest : public TDesignerWorkTest {
 protected:
  HandlersTest() : TDesignerWorkTest("h") {}

 public:
  std::string EventsText(const QString& name) const {
    return test::ReadAll(FRoot / name.toStdString() / (name.toStdString() + "_events_code.qbas"));
  }
  // The libraries the saved project file ticks.
  std::vector<std::string> SavedLibraries(const QString& name) const {
    platform::TIniFile ini((FRoot / name.toStdString() / (name.toStdString() + ".qbpav")).string());
    std::vector<std::string> out;
    for (int i = 0;; ++i) {
      const std::string v = ini.ReadString("Useses", "File" + std::to_string(i), "");
      if (v.empty()) break;
      out.push_back(v);
    }
    return out;
  }
};

struct TFamily {
  const char* Pattern;
  const char* ButtonCaption;  // the palette's button
  const char* ProgressCaption;
  const char* Name;  // of its project
};
const TFamily kFamilies[] = {{"Generic_Resistive_320x240", "Button", "ProgressBar", "TftA"},
                             {"FT813_800x480", "EveButton", "EveProgressBar", "FtB"}};

// A progress bar on the design, then a handler set from the inspector:
// the generation that follows ticks the libraries the bar's code calls,
// and the saved project names them.
TEST_F(HandlersTest, TheGenerationAfterAnActionTicksTheLibrariesTheCodeCalls) {
  for (const TFamily& f : kFamilies) {
    SCOPED_TRACE(f.Pattern);
    StartMainWindow();
    NewDesignerProject(f.Name, f.Pattern);
    FMain->Action("actSaveAll")->trigger();
    Dialogs.Answer(idNo);
    FMain->Action("actCloseProject")->trigger();
    ASSERT_EQ(FMain->OpenProject(QString::fromStdString((FRoot / f.Name / (std::string(f.Name) + ".qbpav")).string())), 0);
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    ASSERT_TRUE(FMain->FCodeViewHidden);
    Drop("ProgressBar", 20, 120);
    Drop(f.ButtonCaption, 20, 20);
    SetAction("OnPress", "NextPress");
    // Ticked by the generation itself, before any page is saved.
    for (const char* needed : {"Conversions", "String"})
      EXPECT_TRUE(qb::NameListContains(Designer()->Useses, needed)) << needed << " after the generation";
    FMain->Action("actSaveAll")->trigger();
    const std::vector<std::string> libraries = SavedLibraries(f.Name);
    for (const char* needed : {"Conversions", "String"})
      EXPECT_NE(std::find(libraries.begin(), libraries.end(), needed), libraries.end()) << needed;
    TearDown();
    Dialogs.Clear();
    SetUp();
  }
}

// Three buttons given three handlers one after another from the
// inspector, a progress bar, a second project in the group, Save All, the
// group closed and the first project opened again, a generation: every
// handler has one body, and the project's modules and libraries, as the
// project file names them, build with qbavr against the stub libraries
// (the clock set to the one they were compiled for).
TEST_F(HandlersTest, ThreeHandlersInAGroupSurviveAReopenAndTheProjectBuilds) {
  for (const TFamily& f : kFamilies) {
    SCOPED_TRACE(f.Pattern);
    StartMainWindow();
    NewDesignerProject(f.Name, f.Pattern);
    const char* handlers[] = {"NextPress", "BackPress", "HomePress"};
    for (int i = 0; i < 3; ++i) {
      if (i == 1) {
        // The project saved, closed and opened again, as on another day.
        FMain->Action("actSaveAll")->trigger();
        FMain->Action("actCloseProject")->trigger();
        ASSERT_EQ(FMain->FProjectManager->Group().Count(), 0);
        ASSERT_EQ(FMain->OpenProject(QString::fromStdString((FRoot / f.Name / (std::string(f.Name) + ".qbpav")).string())), 0);
        ASSERT_NE(Designer(), nullptr);
      }
      // Back to the designer (setting an action shows the code).
      if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
      ASSERT_TRUE(FMain->FCodeViewHidden);
      Drop(f.ButtonCaption, 20 + 90 * i, 20);
      SetAction("OnPress", handlers[i]);
      // The code view shows the events module, where the handler went.
      ASSERT_NE(FMain->GetActiveEditor(), nullptr);
      EXPECT_NE(FMain->GetActiveEditor()->FileName.find("_events_code.qbas"), std::string::npos)
          << FMain->GetActiveEditor()->FileName;
    }
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    Drop("ProgressBar", 20, 120);
    const std::string second = std::string(f.Name) + "2";
    Dialogs.Answer(idYes);  // "Do you want to save changes to project ..."
    NewDesignerProject(QString::fromStdString(second), f.Pattern);
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    Drop(f.ButtonCaption, 20, 20);
    SetAction("OnPress", "OtherPress");
    FMain->Action("actSaveAll")->trigger();
    EXPECT_EQ(RoutinesOf(EventsText(QString::fromStdString(second))).BodiesOf("OtherPress"), 1u);
    const TRoutines saved = RoutinesOf(EventsText(f.Name));
    for (const char* h : handlers) EXPECT_EQ(saved.BodiesOf(h), 1u) << h << "\n" << EventsText(f.Name);

    // Closed, opened again, generated.
    Dialogs.Answer(idNo);  // the group itself is not kept in a file
    FMain->Action("actCloseProjectGroup")->trigger();
    ASSERT_EQ(FMain->FProjectManager->Group().Count(), 0);
    const fs::path folder = FRoot / f.Name;
    ASSERT_EQ(FMain->OpenProject(QString::fromStdString((folder / (std::string(f.Name) + ".qbpav")).string())), 0);
    FMain->Action("actGenerateCode")->trigger();
    // Save All is offered for what the generation changed: the modules and
    // the libraries the project ticks.
    EXPECT_TRUE(FMain->Action("actSaveAll")->isEnabled());
    FMain->Action("actSaveAll")->trigger();
    const TRoutines again = RoutinesOf(EventsText(f.Name));
    for (const char* h : handlers) {
      EXPECT_EQ(again.BodiesOf(h), 1u) << h;
      EXPECT_EQ(std::count(again.Forward.begin(), again.Forward.end(), h), 1) << h;
    }

    // The build, with the modules and libraries the project file names.
    platform::TIniFile ini((folder / (std::string(f.Name) + ".qbpav")).string());
    std::vector<std::string> sources;
    for (const auto& [i, file] : ini.ReadCountedEntries("FILES", "File")) sources.push_back(file);
    std::vector<std::string> libraries = SavedLibraries(f.Name);
    for (const char* needed : {"Conversions", "String"})
      EXPECT_NE(std::find(libraries.begin(), libraries.end(), needed), libraries.end()) << needed;
    EXPECT_GE(sources.size(), 5u);
    const test::TScreenBuild build =
        test::BuildScreenProject(folder, "Build", ini.ReadString("DEVICE", "Name", ""), sources, libraries);
    EXPECT_EQ(build.ExitCode, 0) << build.Errors();
    EXPECT_TRUE(build.Compiled()) << build.Errors();
    TearDown();
    Dialogs.Clear();
    SetUp();
  }
}

// A widget dropped at the screen's lower right corner is moved back until
// the screen holds it whole.
TEST_F(HandlersTest, AWidgetDroppedAtTheEdgeLiesOnTheScreen) {
  StartMainWindow();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  for (const char* caption : {"Box", "Button", "ProgressBar"}) {
    SCOPED_TRACE(caption);
    qb::diagram::TCustomDiagramBlock& b = Drop(caption, 318, 238);
    EXPECT_GE(b.Left, 0);
    EXPECT_GE(b.Top, 0);
    EXPECT_LE(b.Left + b.Width, 320);
    EXPECT_LE(b.Top + b.Height, 240);
  }
}

// With the grid on, a Box dragged towards the lower right corner snaps
// no further than the screen holds it; the arrow keys nudge it to the
// edge and stop there, and Shift with them grows it only up to the edge.
TEST_F(HandlersTest, SnappingAndNudgingKeepAWidgetOnTheScreen) {
  StartMainWindow();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  qb::workspace::TInspectorGrid* screens = Inspector().View().ScreenInspector;
  qb::workspace::TInspectorItem* snap = TInspectorWorkspace::Find(screens, "ForceSnaping", "Grid");
  ASSERT_NE(snap, nullptr);
  TInspectorWorkspace::Toggle(screens, snap);
  ASSERT_TRUE(Screen().SnapGrid.Active);
  auto inside = [](const qb::diagram::TCustomDiagramBlock& b) {
    return b.Left >= 0 && b.Top >= 0 && b.Left + b.Width <= 320 && b.Top + b.Height <= 240;
  };
  auto where = [](const qb::diagram::TCustomDiagramBlock& b) {
    return std::to_string(b.Left) + "," + std::to_string(b.Top) + " " + std::to_string(b.Width) + "x" +
           std::to_string(b.Height);
  };

  qb::diagram::TCustomDiagramBlock& box = Drop("Box", 100, 100);
  ASSERT_TRUE(inside(box)) << where(box);
  auto* view = Display().DisplayForm().ActivePage()->View().Controller();
  ASSERT_NE(view, nullptr);
  const auto t = view->View();
  const auto client = [&](double x, double y) { return t.ToClient({x, y}); };
  // Pressed inside the box, dragged so far that the box would end at
  // (268, 216) before snapping, (270, 220) after.
  const double grabX = box.Left + 5, grabY = box.Top + 5;
  view->MouseDown(qb::diagram::TMouseButton::Left, client(grabX, grabY), 0);
  view->MouseMove(client(grabX + 268 - box.Left, grabY + 216 - box.Top), 0);
  view->MouseUp(qb::diagram::TMouseButton::Left, client(grabX + 268 - box.Left, grabY + 216 - box.Top), 0);
  EXPECT_TRUE(inside(box)) << "dragged with the grid on: " << where(box);

  QWidget& page = Display().DisplayForm().ActivePage()->View();
  for (int i = 0; i < 400; ++i) QTest::keyClick(&page, Qt::Key_Right);
  for (int i = 0; i < 400; ++i) QTest::keyClick(&page, Qt::Key_Down);
  EXPECT_TRUE(inside(box)) << "nudged: " << where(box);
  EXPECT_EQ(box.Left + box.Width, 320);
  EXPECT_EQ(box.Top + box.Height, 240);
  for (int i = 0; i < 10; ++i) QTest::keyClick(&page, Qt::Key_Left);
  for (int i = 0; i < 10; ++i) QTest::keyClick(&page, Qt::Key_Up);
  for (int i = 0; i < 50; ++i) QTest::keyClick(&page, Qt::Key_Right, Qt::ShiftModifier);
  for (int i = 0; i < 50; ++i) QTest::keyClick(&page, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_TRUE(inside(box)) << "grown with Shift: " << where(box);
  EXPECT_EQ(box.Left + box.Width, 320) << "grown to the edge";
  EXPECT_EQ(box.Top + box.Height, 240) << "grown to the edge";
}

// A widget renamed in the inspector to a name another screen or a widget
// on another screen holds keeps a name of its own and the user is told
// which holds the name; a free name is taken without a word.
TEST_F(HandlersTest, RenamingToANameAnotherScreenHoldsSaysWhy) {
  StartMainWindow();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  Drop("Button", 20, 20);
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  window->Action("actAddScreen")->trigger();
  ASSERT_EQ(Display().Model().Screens.size(), 2u);
  qb::diagram::TCustomDiagramBlock& second = Drop("Button", 20, 20);
  ASSERT_EQ(second.Name, "Button2");
  struct TCase {
    const char* Typed;
    const char* Says;  // empty: nothing said
  };
  const TCase cases[] = {
      {"Button1", "\"Button1\" is the name of a widget on the screen \"Screen1\""},
      {"screen1", "\"screen1\" is the name of the screen \"Screen1\""},
      {"Start", ""},
  };
  qb::workspace::TInspectorGrid* grid = Inspector().View().ObjInspector;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    qb::workspace::TInspectorItem* row = TInspectorWorkspace::Find(grid, "Name");
    ASSERT_NE(row, nullptr);
    Dialogs.Clear();
    TInspectorWorkspace::Type(grid, row, c.Typed);
    row = TInspectorWorkspace::Find(grid, "Name");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Text(), second.Name) << "the row shows the name the widget has";
    if (*c.Says == 0) {
      EXPECT_EQ(second.Name, c.Typed);
      EXPECT_TRUE(Dialogs.Shown().empty());
      continue;
    }
    EXPECT_NE(qb::platform::AnsiUpperCase(second.Name), qb::platform::AnsiUpperCase(c.Typed));
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Name already used");
    EXPECT_TRUE(Dialogs.Shown()[0].Content.startsWith(QString::fromLatin1(c.Says)))
        << Dialogs.Shown()[0].Content.toStdString();
    EXPECT_TRUE(Dialogs.Shown()[0].Content.contains(QString::fromStdString("\"" + second.Name + "\".")))
        << Dialogs.Shown()[0].Content.toStdString();
  }
}

// A step taken back or again keeps the widgets that were selected (as far
// as the step keeps them), and the inspector shows them.
TEST_F(HandlersTest, UndoAndRedoKeepTheSelection) {
  StartMainWindow();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  Drop("Box", 150, 100);
  qb::diagram::TCustomDiagramBlock& button = Drop("Button", 20, 20);
  const double left = button.Left;
  QWidget& page = Display().DisplayForm().ActivePage()->View();
  QTest::keyClick(&page, Qt::Key_Right);
  ASSERT_EQ(button.Left, left + 1);
  for (const char* command : {"undo diagram action", "redo diagram action"}) {
    SCOPED_TRACE(command);
    qb::designer::ControlCenter().SendObject(command, nullptr);
    QApplication::processEvents();
    qb::diagram::TOvDiagram& d = Screen();
    ASSERT_EQ(d.SelectedCount(), 1u);
    EXPECT_EQ(d.Selecteds(0)->Name, "Button1");
    EXPECT_EQ(d.Selecteds(0)->Left, std::string(command).starts_with("undo") ? left : left + 1);
    qb::workspace::TInspectorItem* name = TInspectorWorkspace::Find(Inspector().View().ObjInspector, "Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Text(), "Button1");
  }
}

// On an FT813 design the Inspector shows both tabs of its panes whole,
// also after Add Screen: Events is a click away without widening it.
TEST_F(HandlersTest, TheInspectorShowsBothTabsAfterAddScreen) {
  StartMainWindow();
  FMain->resize(1600, 1000);
  NewDesignerProject("FtB", "FT813_800x480");
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  Drop("EveButton", 20, 20);
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  for (int added = 0; added < 2; ++added) {
    SCOPED_TRACE(added);
    QApplication::processEvents();
    for (QTabWidget* pager : {Inspector().View().componentsPager, Inspector().View().screenPager}) {
      QTabBar* bar = pager->tabBar();
      // (A new screen has no widget selected: its widget tabs are hidden.)
      if (!pager->isTabVisible(1) && pager != Inspector().View().screenPager) continue;
      ASSERT_TRUE(pager->isTabVisible(1)) << pager->objectName().toStdString();
      EXPECT_LE(bar->tabRect(1).right(), bar->width()) << pager->objectName().toStdString();
      EXPECT_GT(bar->tabRect(1).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(1))) << pager->objectName().toStdString();
    }
    window->Action("actAddScreen")->trigger();
  }
}

// File > Save All in a group: the new project's design, events page and
// project file are written as well as the first project's, and the new
// project's file lists as many files as it counts.
TEST_F(HandlersTest, SaveAllWritesEveryProjectOfTheGroup) {
  StartMainWindow();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  Drop("Button", 20, 20);
  SetAction("OnPress", "NextPress");
  FMain->Action("actSaveAll")->trigger();

  NewDesignerProject("FtB", "FT813_800x480");
  const fs::path b = FRoot / "FtB";
  {
    platform::TIniFile ini((b / "FtB.qbpav").string());
    const int count = ini.ReadInteger("FILES", "Count", -1);
    int listed = 0;
    while (!ini.ReadString("FILES", "File" + std::to_string(listed), "").empty()) ++listed;
    EXPECT_EQ(count, listed) << test::ReadAll(b / "FtB.qbpav");
  }
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  for (const char* caption : {"EveGauge", "EveSlider", "EveToggle"}) Drop(caption, 300, 200);
  Drop("EveButton", 20, 20);
  SetAction("OnPress", "BtnPress");
  FMain->Action("actSaveAll")->trigger();

  for (const auto& e : FMain->FOpenEditors) EXPECT_FALSE(e.Page->IsModified()) << e.Page->FileName;
  for (int32_t i = 0; i < FMain->FProjectManager->Group().Count(); ++i)
    EXPECT_FALSE(FMain->FProjectManager->Group().At(i)->Modified) << FMain->FProjectManager->Group().At(i)->FileName;
  const std::string design = test::ReadAll(b / "FtB.pnra");
  for (const char* widget : {"EveGauge1", "EveSlider1", "EveToggle1", "EveButton1"})
    EXPECT_NE(design.find(std::string("object ") + widget), std::string::npos) << widget;
  EXPECT_EQ(RoutinesOf(EventsText("FtB")).BodiesOf("BtnPress"), 1u);
  platform::TIniFile ini((b / "FtB.qbpav").string());
  const int count = ini.ReadInteger("FILES", "Count", -1);
  int listed = 0;
  while (!ini.ReadString("FILES", "File" + std::to_string(listed), "").empty()) ++listed;
  EXPECT_EQ(count, listed) << test::ReadAll(b / "FtB.qbpav");
  EXPECT_EQ(ini.ReadString("PNRA", "File", ""), "FtB.pnra");
}

// The group sequence: two projects open, the second edited and saved and
// edited again, then a third project whose design cannot be read handed
// to the running IDE. Yes to saving the second, the load error, then
// Save Project and the designer's commands: each acts on the state the
// failed load left, and nothing is written over the damaged file.
TEST_F(HandlersTest, AFailedLoadInAGroupLeavesADesignerEveryCommandCanActOn) {
  Dialogs.RunEventLoop = true;
  StartMainWindow();
  // The window offers Save All from its 250 ms poll; the test runs that
  // poll itself where a user would see it, never from the clock between
  // two steps.
  FMain->Timer2.stop();
  // The pages' parse timers come due while a dialog waits.
  Dialogs.WhileWaiting = [this] {
    for (const auto& e : FMain->FOpenEditors) {
      e.Page->Parsed = false;
      e.Page->Timer1Timer();
    }
  };
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  Drop("Button", 20, 20);
  FMain->Action("actSaveAll")->trigger();
  NewDesignerProject("FtB", "FT813_800x480");
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  Drop("EveButton", 20, 20);
  FMain->Action("actSaveAll")->trigger();
  Drop("EveGauge", 200, 100);
  ASSERT_TRUE(FMain->GetActiveProject()->Modified);

  // A copy of TftA whose design holds a value that is none.
  const fs::path c = FRoot / "TftC";
  fs::create_directories(c);
  std::string design = test::ReadAll(FRoot / "TftA" / "TftA.pnra");
  const size_t left = design.find("    Left = ");
  ASSERT_NE(left, std::string::npos);
  design.replace(left, design.find("\r\n", left) - left, "    Left = abc");
  test::WriteAll(c / "TftC.pnra", design);
  std::string project = test::ReadAll(FRoot / "TftA" / "TftA.qbpav");
  for (size_t at; (at = project.find("TftA")) != std::string::npos;) project.replace(at, 4, "TftC");
  test::WriteAll(c / "TftC.qbpav", project);
  for (const char* module : {"_main.qbas", "_events_code.qbas", "_driver.qbas", "_objects.qbas", "_resources.qbas"})
    if (fs::exists(FRoot / "TftA" / (std::string("TftA") + module)))
      fs::copy_file(FRoot / "TftA" / (std::string("TftA") + module), c / (std::string("TftC") + module));

  Dialogs.Clear();
  Dialogs.Answer(idYes);  // "Do you want to save changes to project ...FtB.qbpav"?
  EXPECT_NO_THROW(FMain->WMCopyData(platform::EncodeArgumentList({QString::fromStdString((c / "TftC.qbpav").string())})));
  int errors = 0;
  for (const auto& d : Dialogs.Shown()) errors += d.Instruction == "Error opening project" ? 1 : 0;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(FMain->FProjectManager->Group().Count(), 3);
  EXPECT_NE(test::ReadAll(FRoot / "FtB" / "FtB.pnra").find("object EveGauge1"), std::string::npos);
  ASSERT_NE(Designer(), nullptr);
  EXPECT_NE(Designer()->FileName.find("TftC.qbpav"), std::string::npos);

  // The palette offers the board's widgets.
  auto* tools = DesignerControllers().Get<qb::workspace::TToolsController>(qb::workspace::dcTools);
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(tools->Window().dBtnsTools->ButtonCaptions().contains("Button"));

  // The screen whose reading failed is gone, and nothing shows it: the
  // Screens pane of the inspector offers no row of it to edit.
  EXPECT_EQ(Display().Model().Screens.size(), 0u);
  qb::workspace::TInspectorGrid* screens = Inspector().View().ScreenInspector;
  if (qb::workspace::TInspectorItem* name = TInspectorWorkspace::Find(screens, "Name")) {
    ADD_FAILURE() << "the Screens pane shows a screen that was not read";
    TInspectorWorkspace::Type(screens, name, "Main");
  }

  // Every command acts on what the load left.
  Dialogs.Clear();
  FMain->Action("actSaveProject")->trigger();
  EXPECT_EQ(test::ReadAll(c / "TftC.pnra"), design) << "the damaged design keeps its bytes";
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  for (const char* name : {"actAddScreen", "actNextScreen", "actPreviousScreen", "actZoomIn", "actZoomOut"})
    if (QAction* a = window->Action(name); a && a->isEnabled()) a->trigger();
  for (const char* command : {"selct all diagram controls", "copy diagam control(s)", "paste diagram control(s)",
                              "undo diagram action", "redo diagram action", "delete control from diagram"})
    qb::designer::ControlCenter().SendObject(command, nullptr);
  Dialogs.Answer(idOK);
  FMain->Action("actGenerateCode")->trigger();
  FMain->Action("actSaveAll")->trigger();
  FMain->Action("actSaveProject")->trigger();
  EXPECT_EQ(test::ReadAll(c / "TftC.pnra"), design);

  // The other projects of the group take the designer again.
  Dialogs.Answer(idNo);
  FMain->FProjectManager->SetActiveProject(FMain->FProjectManager->Group().At(1));
  ASSERT_NE(Designer(), nullptr);
  EXPECT_NE(Designer()->FileName.find("FtB.qbpav"), std::string::npos);
  EXPECT_EQ(Screen().ControlCount(), 2u);
  Drop("EveButton", 300, 20);
  FMain->Timer2Timer();  // the poll after the drop offers Save All
  ASSERT_TRUE(FMain->Action("actSaveAll")->isEnabled());
  FMain->Action("actSaveAll")->trigger();
  EXPECT_NE(test::ReadAll(FRoot / "FtB" / "FtB.pnra").find("object EveButton2"), std::string::npos);
}

// Designer projects come back as designer projects however the group
// loads them: from a group file (the active one shows its design, and so
// does the other once made active) and through Add Project.
TEST_F(HandlersTest, DesignerProjectsOfAGroupFileOpenInTheDesigner) {
  StartMainWindow();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  Drop("Button", 20, 20);
  FMain->Action("actSaveAll")->trigger();
  NewDesignerProject("FtB", "FT813_800x480");
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  Drop("EveButton", 20, 20);
  FMain->Action("actSaveAll")->trigger();
  const QString group = QString::fromStdString((FRoot / "Both.qbavgroup").string());
  FileDialogs.Answer({group});
  FMain->Action("actSaveProjectGroup")->trigger();
  ASSERT_TRUE(fs::exists(group.toStdString()));
  FMain->Action("actCloseProjectGroup")->trigger();
  ASSERT_EQ(FMain->FProjectManager->Group().Count(), 0);

  // The design a project shows: its active screen's widgets by name.
  auto shown = [this] {
    std::vector<std::string> names;
    qb::diagram::TOvDiagram& d = Screen();
    for (size_t i = 0; i < d.ControlCount(); ++i) names.push_back(d.Controls(i)->Name);
    return names;
  };
  auto holds = [](const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  FileDialogs.Answer({group}, 3);
  FMain->Action("actOpenProjectGroup")->trigger();
  TProjectGroup& g = FMain->FProjectManager->Group();
  ASSERT_EQ(g.Count(), 2);
  for (int32_t i = 0; i < g.Count(); ++i)
    EXPECT_NE(dynamic_cast<TProjectPNRA*>(g.At(i)), nullptr) << g.At(i)->FileName;
  ASSERT_NE(Designer(), nullptr);
  EXPECT_EQ(fs::path(Designer()->FileName).filename(), "FtB.qbpav");
  EXPECT_EQ(qb::designer::ActiveDesignerProject, Designer());
  FMain->UpdatePageActions();
  EXPECT_TRUE(FMain->Action("actShowDesign")->isEnabled());
  EXPECT_TRUE(FMain->Action("actGenerateCode")->isEnabled());
  EXPECT_TRUE(holds(shown(), "EveButton1"));
  FMain->FProjectManager->SetActiveProject(g.At(0));
  ASSERT_NE(Designer(), nullptr);
  EXPECT_EQ(qb::designer::ActiveDesignerProject, Designer());
  EXPECT_TRUE(holds(shown(), "Button1"));
  EXPECT_FALSE(holds(shown(), "EveButton1"));
  // Showing a design changes no project: closing asks nothing.
  for (int32_t i = 0; i < g.Count(); ++i) EXPECT_FALSE(g.At(i)->Modified) << g.At(i)->FileName;

  // Add Project joins a designer project to a group of one.
  Dialogs.Answer(idNo);  // "Save Project Group": another project was made active
  FMain->Action("actCloseProjectGroup")->trigger();
  ASSERT_EQ(FMain->OpenProject(QString::fromStdString((FRoot / "TftA" / "TftA.qbpav").string())), 0);
  FileDialogs.Answer({QString::fromStdString((FRoot / "FtB" / "FtB.qbpav").string())}, 2);
  FMain->Action("actAddProjectToGroup")->trigger();
  ASSERT_EQ(g.Count(), 2);
  auto* added = dynamic_cast<TProjectPNRA*>(g.At(1));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Designer(), added);
  EXPECT_TRUE(holds(shown(), "EveButton1"));
}

// A widget renamed keeps its handler, body and all; a new widget that takes
// the freed name and is given a handler by a double click gets a handler of
// its own under the next free name, and the first body stays the first
// widget's.
TEST_F(HandlersTest, ADoubleClickOnAFreedNameMakesAHandlerOfItsOwn) {
  StartMainWindow();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  qb::diagram::TCustomDiagramBlock& first = Drop("Button", 20, 20);
  DoubleClickAction("OnPress");
  auto events = [&](qb::diagram::TCustomDiagramBlock& b) { return qb::diagram::query<qb::diagram::IOvEventsProperty>(&b); };
  ASSERT_EQ(events(first)->GetOnPress(), "Button1OnPress");
  editor::TfrmEditor* page =
      FMain->FindEditorByFileName(QString::fromStdString((FRoot / "TftA" / "TftA_events_code.qbas").string()));
  ASSERT_NE(page, nullptr);
  const std::string head = "sub procedure Button1OnPress()";
  int line = -1;
  for (int i = 0; i < page->SrcEditor->Lines().Count(); ++i)
    if (page->SrcEditor->Lines().Get(i) == head) line = i;
  ASSERT_GE(line, 0) << page->SrcEditor->GetText();
  page->SrcEditor->Lines().Insert(line + 1, "  PORTB = 1");
  page->SrcEditor->SetModified(true);
  // (The new handler's code was shown; back to the design.)
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  Inspector().View().componentsPager->setCurrentIndex(0);
  TInspectorWorkspace::Type(Inspector().View().ObjInspector,
                            TInspectorWorkspace::Find(Inspector().View().ObjInspector, "Name"), "BtnA");
  ASSERT_EQ(first.Name, "BtnA");
  ASSERT_EQ(events(first)->GetOnPress(), "Button1OnPress");

  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  qb::diagram::TCustomDiagramBlock& second = Drop("Button", 150, 20);
  ASSERT_EQ(second.Name, "Button1");
  DoubleClickAction("OnPress");
  EXPECT_EQ(events(second)->GetOnPress(), "Button1OnPress1");
  EXPECT_EQ(events(first)->GetOnPress(), "Button1OnPress");
  const std::string now = page->SrcEditor->GetText();
  const TRoutines routines = RoutinesOf(now);
  EXPECT_EQ(routines.BodiesOf("Button1OnPress"), 1u) << now;
  EXPECT_EQ(routines.BodiesOf("Button1OnPress1"), 1u) << now;
  const size_t body = now.find(head, now.find("implements"));
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(now.find("  PORTB = 1", body), now.find('\n', body) + 1) << "the first body stays under its name";
}

// At 65 % a widget dropped from the palette, one placed by a click and one
// dragged lie on whole pixels of the screen; the arrow keys move them by
// whole pixels, and the inspector shows what the saved file holds.
TEST_F(HandlersTest, PositionsAreWholePixelsAtAnyZoom) {
  StartMainWindow();
  NewDesignerProject("Zoom", "Generic_Resistive_320x240");
  qb::workspace::TOvScreen* page = Display().DisplayForm().ActivePage();
  page->View().SetZoom(65);
  ASSERT_EQ(Screen().Zoom(), 65);
  auto whole = [](double v) { return v == std::floor(v); };
  qb::diagram::TCustomDiagramBlock& dropped = Drop("Button", 57, 57);
  EXPECT_TRUE(whole(dropped.Left) && whole(dropped.Top)) << dropped.Left << "," << dropped.Top;

  auto* view = page->View().Controller();
  ASSERT_NE(view, nullptr);
  const auto client = [&](double x, double y) { return view->View().ToClient({x, y}); };
  view->StartInsert("TDgrBox");
  view->MouseDown(qb::diagram::TMouseButton::Left, {133.3, 121.7}, 0);
  view->MouseUp(qb::diagram::TMouseButton::Left, {133.3, 121.7}, 0);
  qb::diagram::TCustomDiagramBlock& placed = *Screen().Controls(Screen().ControlCount() - 1);
  EXPECT_TRUE(whole(placed.Left) && whole(placed.Top)) << placed.Left << "," << placed.Top;

  const double grabX = dropped.Left + 3, grabY = dropped.Top + 3;
  view->MouseDown(qb::diagram::TMouseButton::Left, client(grabX, grabY), 0);
  view->MouseMove({client(grabX, grabY).X + 7.3, client(grabX, grabY).Y + 11.9}, 0);
  view->MouseUp(qb::diagram::TMouseButton::Left, {client(grabX, grabY).X + 7.3, client(grabX, grabY).Y + 11.9}, 0);
  EXPECT_TRUE(whole(dropped.Left) && whole(dropped.Top)) << dropped.Left << "," << dropped.Top;

  Screen().ClearSelection();
  Screen().Select(&dropped);
  view->OnSelectionChanged();
  QWidget& port = page->View();
  for (int i = 0; i < 5; ++i) QTest::keyClick(&port, Qt::Key_Right);
  EXPECT_TRUE(whole(dropped.Left)) << dropped.Left;
  qb::workspace::TInspectorItem* left = TInspectorWorkspace::Find(Inspector().View().ObjInspector, "Left");
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->Text(), std::to_string(int(dropped.Left)));
  FMain->Action("actSaveAll")->trigger();
  const std::string design = test::ReadAll(FRoot / "Zoom" / "Zoom.pnra");
  const size_t object = design.find("object " + dropped.Name + ": ");
  ASSERT_NE(object, std::string::npos);
  const size_t at = design.find("Left = ", object);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::stod(design.substr(at + 7, design.find('\r', at) - at - 7)), std::stod(left->Text()))
      << design.substr(object, 200);
}

}  // namespace
}  // namespace test_handlers
}  // namespace qb::ide
