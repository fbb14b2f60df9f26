// The main window's keys while the designer's screen has the focus,
// offscreen: a designer project opened as the IDE opens it, F12 to the
// designer, a click on the screen, then the main window's shortcuts typed
// there run their commands.
#include <QAction>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "designer/workspace/controllers.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/display_window.h"
#include "designer/workspace/ov_screen.h"
#include "ide/shell/main_window.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_designer_keys {
namespace {

class DesignerKeysTest : public TDesignerMainWindowTest {
 protected:
  DesignerKeysTest() : TDesignerMainWindowTest("k") {}
};

TEST_F(DesignerKeysTest, MainWindowShortcutsWorkWhileTheScreenHasTheFocus) {
  TfrmMain& main = StartMainWindow();
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  QTest::keyClick(&main, Qt::Key_F12);
  ASSERT_TRUE(main.FCodeViewHidden);
  auto* display = qb::workspace::DesignerControllers().Get<qb::workspace::TDisplayController>(qb::workspace::dcDisplay);
  ASSERT_NE(display, nullptr);
  qb::workspace::TOvScreen* screen = display->DisplayForm().ActivePage();
  ASSERT_NE(screen, nullptr);
  main.activateWindow();
  QWidget* canvas = screen->View().viewport();
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(5, 5));
  screen->View().setFocus();
  ASSERT_TRUE(screen->View().hasFocus() || screen->View().isAncestorOf(QApplication::focusWidget()));

  // Build (Ctrl+F9) and, as a key of another group, Build All Projects'
  // stop (Ctrl+F12), each typed on the screen.
  for (const char* name : {"actBuild", "actStopBuildAll"}) {
    QAction* action = main.Action(name);
    ASSERT_TRUE(action->isEnabled()) << name;
    QSignalSpy triggered(action, &QAction::triggered);
    const QKeySequence keys = action->shortcut();
    ASSERT_FALSE(keys.isEmpty()) << name;
    QTest::keySequence(QApplication::focusWidget(), keys);
    EXPECT_EQ(triggered.count(), 1) << name << " " << keys.toString().toStdString();
  }
}

}  // namespace
}  // namespace test_designer_keys
}  // namespace qb::ide
