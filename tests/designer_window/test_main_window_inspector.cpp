// The inspector in the IDE's designer: a designer project opened in the
// real main window, F12, a click on a widget of the screen shows its rows
// in the Inspector pane, and an edit typed into the grid changes the
// widget.
#include <QDockWidget>

#include "designer/diagram/capabilities.h"
#include "designer/ide/designer_host.h"
#include "designer/workspace/controllers.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "tests/designer_inspector/inspector_test_util.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_main_window_inspector {
namespace {

namespace fs = std::filesystem;
using qb::workspace::test::TInspectorWorkspace;

// The widget is placed in code, but selecting it and editing it go through real mouse input and
// the grid. The result is then read back from the widget itself, not from the grid.
TEST(MainWindowInspector, ClickingAWidgetShowsItsRowsAndAnEditChangesIt) {
  const fs::path config = test::ScratchFolder("icfg"), root = test::ScratchFolder("iprojects");
  fs::create_directories(root / "Demo");
  // The fixture is copied under the name that the File= entry of the project file below gives,
  // without a folder, so the two files must stay side by side and the names must agree.
  fs::copy_file(fs::path(QB_TEST_DATA_DIR) / "designer_project" / "fixtures" / "ft813_project.pnra",
                root / "Demo" / "Demo.pnra");
  test::WriteAll(root / "Demo" / "Demo.qbpav",
                 "[DEVICE]\r\nName=ATmega2560\r\nClock=16000000\r\n[FILES]\r\nCount=0\r\n[PNRA]\r\nFile=Demo.pnra\r\n");
  TScriptedDialogs dialogs;
  TScriptedFileDialogs fileDialogs;
  TMainWindowSetup setup;
  setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
  setup.ConfigFolder = config.string() + "/";
  // One scripted object serves three of the dialog slots. The setup holds plain pointers, so both
  // dialog objects are declared before the window and outlive it.
  setup.Dialogs = &dialogs;
  setup.ChoiceDialog = &dialogs;
  setup.FileDialogs = &fileDialogs;
  setup.TaskDialog = &dialogs;
  auto main = std::make_unique<TfrmMain>(setup);
  TDesignerHost* host = TDesignerHost::Install(*main);
  main->resize(1200, 800);
  main->show();
  QApplication::processEvents();
  // Zero means the project was opened. Everything below needs the designer's controllers and its
  // screen, so the test stops here on any other result.
  ASSERT_EQ(host->OpenDesignerProjectFile(QString::fromStdString((root / "Demo" / "Demo.qbpav").string())), 0);
  QTest::keyClick(main.get(), Qt::Key_F12);
  ASSERT_TRUE(main->FCodeViewHidden);

  auto& registry = qb::workspace::DesignerControllers();
  auto* inspector = registry.Get<qb::workspace::TInspectorController>(qb::workspace::dcInspector);
  ASSERT_NE(inspector, nullptr);
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  QDockWidget* pane = window->Pane(qb::workspace::TfrmPNRAMain::kInspector);
  ASSERT_NE(pane, nullptr);
  qb::workspace::TfrmInspector* form = &inspector->View();
  // Being an ancestor covers any depth of nesting, so the form need not be the pane's direct
  // child.
  EXPECT_TRUE(pane->isAncestorOf(form)) << "the inspector is hosted in the Inspector pane";
  EXPECT_TRUE(form->isVisible());

  // A button on the screen, clicked as the user does.
  auto* display = registry.Get<qb::workspace::TDisplayController>(qb::workspace::dcDisplay);
  qb::workspace::TOvScreen* screen = display->DisplayForm().ActivePage();
  ASSERT_NE(screen, nullptr);
  // The registry hands over an owned object. Its ownership passes to the diagram through
  // release(), which leaves made empty, so from there on the widget is reached through the
  // reference that AddControl returns.
  auto made = qb::diagram::ClassRegistry().Create("TDgrEveButton");
  made->Name = "EveButton1";
  auto& button = screen->OvDiagram().AddControl(
      std::unique_ptr<qb::diagram::TCustomDiagramBlock>(dynamic_cast<qb::diagram::TCustomDiagramBlock*>(made.release())));
  auto* bounds = qb::diagram::query<qb::diagram::IOvBoundsProperty>(&button);
  ASSERT_NE(bounds, nullptr);
  bounds->SetLeft(20);
  bounds->SetTop(20);
  QApplication::processEvents();
  // The button's corner is at (20, 20), so (30, 30) lies 10 units inside it on both axes. The
  // point is converted because the mouse event needs viewport coordinates, not diagram ones.
  const QPoint at = screen->View().DiagramToClient(QPointF(30, 30)).toPoint();
  QTest::mouseClick(screen->View().viewport(), Qt::LeftButton, Qt::NoModifier, at);
  // Checked before the inspector is looked at, so that a click that missed the button is not
  // mistaken for missing rows.
  ASSERT_EQ(screen->OvDiagram().SelectedCount(), 1);

  qb::workspace::TInspectorItem* left = TInspectorWorkspace::Find(form->ObjInspector, "Left");
  ASSERT_NE(left, nullptr) << "the button's rows are shown";
  EXPECT_EQ(left->Text(), "20");
  // 57 differs from the 20 set above, so the next check passes only if the typed text reached the
  // widget.
  TInspectorWorkspace::Type(form->ObjInspector, left, "57");
  EXPECT_EQ(bounds->GetLeft(), 57);
  EXPECT_TRUE(main->GetActiveProject()->Modified);

  // The controllers, the control center and the active project pointer are not reached through
  // main, so they are cleared by hand while the window and its project still exist.
  qb::workspace::FreeDesignerControllers();
  qb::designer::ControlCenter().ReleaseAll();
  qb::designer::ActiveDesignerProject = nullptr;
  // Both the project and its group carry a changed flag. They are cleared before close() so that
  // closing finds nothing left to save.
  main->GetActiveProject()->SetModified(false);
  main->FProjectManager->Group().GroupModified = false;
  main->close();
  main.reset();
  qb::widgets::RegisterAllScreenBlocks();
}

// A design saved with a widget selected and opened again: the reloaded
// selection reaches the inspector without a click.
TEST(MainWindowInspector, AReloadedSelectionShowsItsRowsAtOnce) {
  // These folders are made once, outside the open lambda, so both windows share them and the
  // second one reads what the first one saved.
  const fs::path config = test::ScratchFolder("rcfg"), root = test::ScratchFolder("rprojects");
  fs::create_directories(root / "Demo");
  fs::copy_file(fs::path(QB_TEST_DATA_DIR) / "designer_project" / "fixtures" / "ft813_project.pnra",
                root / "Demo" / "Demo.pnra");
  test::WriteAll(root / "Demo" / "Demo.qbpav",
                 "[DEVICE]\r\nName=ATmega2560\r\nClock=16000000\r\n[FILES]\r\nCount=0\r\n[PNRA]\r\nFile=Demo.pnra\r\n");
  TScriptedDialogs dialogs;
  TScriptedFileDialogs fileDialogs;
  TMainWindowSetup setup;
  setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
  setup.ConfigFolder = config.string() + "/";
  setup.Dialogs = &dialogs;
  setup.ChoiceDialog = &dialogs;
  setup.FileDialogs = &fileDialogs;
  setup.TaskDialog = &dialogs;
  auto& registry = qb::workspace::DesignerControllers();
  // EXPECT is used inside because a GoogleTest ASSERT returns without a value, which a lambda
  // returning the window cannot do.
  auto open = [&] {
    auto main = std::make_unique<TfrmMain>(setup);
    TDesignerHost* host = TDesignerHost::Install(*main);
    main->resize(1200, 800);
    main->show();
    QApplication::processEvents();
    EXPECT_EQ(host->OpenDesignerProjectFile(QString::fromStdString((root / "Demo" / "Demo.qbpav").string())), 0);
    QTest::keyClick(main.get(), Qt::Key_F12);
    return main;
  };
  // The window is taken by reference and reset, so the caller's pointer is empty afterwards and
  // can take the next window. Changed flags are dropped here, so anything worth keeping must be
  // saved before this runs.
  auto close = [&](std::unique_ptr<TfrmMain>& main) {
    qb::workspace::FreeDesignerControllers();
    qb::designer::ControlCenter().ReleaseAll();
    qb::designer::ActiveDesignerProject = nullptr;
    main->GetActiveProject()->SetModified(false);
    main->FProjectManager->Group().GroupModified = false;
    main->close();
    main.reset();
  };

  auto main = open();
  auto* display = registry.Get<qb::workspace::TDisplayController>(qb::workspace::dcDisplay);
  ASSERT_NE(display, nullptr);
  qb::workspace::TOvScreen* screen = display->DisplayForm().ActivePage();
  ASSERT_NE(screen, nullptr);
  auto made = qb::diagram::ClassRegistry().Create("TDgrEveButton");
  made->Name = "EveButton1";
  auto& button = screen->OvDiagram().AddControl(
      std::unique_ptr<qb::diagram::TCustomDiagramBlock>(dynamic_cast<qb::diagram::TCustomDiagramBlock*>(made.release())));
  auto* bounds = qb::diagram::query<qb::diagram::IOvBoundsProperty>(&button);
  // The click below goes to (54, 30), again 10 units inside the corner at (44, 20). The 44 is also
  // the value looked for after the reload.
  bounds->SetLeft(44);
  bounds->SetTop(20);
  QApplication::processEvents();
  // Selected as the user does, then the project saved.
  QTest::mouseClick(screen->View().viewport(), Qt::LeftButton, Qt::NoModifier,
                    screen->View().DiagramToClient(QPointF(54, 30)).toPoint());
  ASSERT_EQ(screen->OvDiagram().SelectedCount(), 1);
  // Saved while the button is still selected, since the selection is part of what the second
  // window must read back.
  TDesignerHost::Of(*main)->SaveDesignerProject();
  close(main);

  main = open();
  // The first close freed the controllers, so display and screen are fetched again. The old button
  // and bounds must not be used past this point.
  display = registry.Get<qb::workspace::TDisplayController>(qb::workspace::dcDisplay);
  ASSERT_NE(display, nullptr);
  screen = display->DisplayForm().ActivePage();
  ASSERT_NE(screen, nullptr);
  // The checks run in the order the data travels: the widget, its selection, then the inspector's
  // rows. The first one to fail shows where the reload stopped.
  ASSERT_EQ(screen->OvDiagram().ControlCount(), 1u) << "the saved widget is read back";
  ASSERT_EQ(screen->OvDiagram().SelectedCount(), 1) << "the saved selection is read back";
  auto* inspector = registry.Get<qb::workspace::TInspectorController>(qb::workspace::dcInspector);
  ASSERT_NE(inspector, nullptr);
  // F12 is the only input the second window has received, so these rows come from the reloaded
  // selection.
  qb::workspace::TInspectorItem* left = TInspectorWorkspace::Find(inspector->View().ObjInspector, "Left");
  ASSERT_NE(left, nullptr) << "the reloaded widget's rows are shown without a click";
  EXPECT_EQ(left->Text(), "44");
  close(main);
  qb::widgets::RegisterAllScreenBlocks();
}

}  // namespace
}  // namespace test_main_window_inspector
}  // namespace qb::ide
