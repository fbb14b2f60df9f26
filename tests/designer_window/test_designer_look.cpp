// How the designer takes the keyboard in the IDE's main window, offscreen:
// after the "Code generated" box the main window is active again with the
// focus in the designer (F12 goes back to the code).
#include <QAction>
#include <QTest>

#include "main_window_fixture.h"

namespace qb::ide {
namespace test_designer_look {
namespace {

class DesignerLookTest : public TDesignerWorkTest {
 protected:
  DesignerLookTest() : TDesignerWorkTest("dl") {}
};

TEST_F(DesignerLookTest, TheDesignerHasTheFocusAfterTheCodeGeneratedBox) {
  StartMainWindow();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  Drop("Button", 20, 20);
  ASSERT_TRUE(FMain->FCodeViewHidden);
  // The box is a window of its own that takes the activation and leaves
  // none behind when it closes, as where no window manager hands it back.
  Dialogs.RunEventLoop = true;
  bool boxShown = false;
  Dialogs.WhileWaiting = [&] {
    if (boxShown) return;
    boxShown = true;
    QWidget box;
    box.show();
    box.activateWindow();
    QApplication::setActiveWindow(&box);
    QApplication::processEvents();
  };
  Dialogs.Clear();
  Dialogs.Answer(idOK);
  FMain->Action("actGenerateCode")->trigger();
  Dialogs.WhileWaiting = nullptr;
  ASSERT_TRUE(boxShown);
  bool generated = false;
  for (const auto& d : Dialogs.Shown()) generated |= d.Instruction == "Code generated";
  ASSERT_TRUE(generated);
  QApplication::processEvents();

  EXPECT_EQ(QApplication::activeWindow(), FMain.get());
  QWidget* panel = Host().PNRAPanel;
  QWidget* focus = FMain->focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(focus->isVisible()) << focus->metaObject()->className();
  EXPECT_TRUE(panel->isAncestorOf(focus)) << focus->metaObject()->className();
  // F12 where the focus is: back to the code.
  QTest::keyClick(focus, Qt::Key_F12);
  EXPECT_FALSE(FMain->FCodeViewHidden);
}

}  // namespace
}  // namespace test_designer_look
}  // namespace qb::ide
