// The state of the designer's actions in the IDE's main window, offscreen:
// Undo is offered for the steps a picture load and a generation leave, and
// Save All takes a change of the design at once, before any poll.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>

#include "designer/diagram/capabilities.h"
#include "designer/workspace/designer_window.h"
#include "devkit/files.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_action_state {
namespace {

namespace fs = std::filesystem;

// What a modal dialog does to the focus: its window comes up and takes
// the keys, and goes again; the window it came from is not handed the
// focus back at once (nor ever, on a display without a window manager).
void ShowAndCloseADialog(QWidget& owner) {
  QDialog dialog(&owner);
  auto* edit = new QLineEdit(&dialog);
  dialog.show();
  dialog.activateWindow();
  edit->setFocus();
  QApplication::processEvents();
  dialog.hide();
  QApplication::processEvents();
}

class ActionStateTest : public TDesignerWorkTest {
 protected:
  ActionStateTest() : TDesignerWorkTest("a") {}

  // The Edit menu of the main window, with its entries brought up to date
  // as opening it does.
  QAction* EditMenuEntry(const QString& text) {
    for (QAction* top : FMain->menuBar()->actions()) {
      if (!top->menu() || top->text() != "&Edit") continue;
      emit top->menu()->aboutToShow();
      for (QAction* a : top->menu()->actions())
        if (a->text() == text) return a;
    }
    return nullptr;
  }
  // The design's screen as the user clicks into it.
  void ClickIntoTheScreen() {
    QWidget* port = Display().DisplayForm().ActivePage()->View().viewport();
    FMain->activateWindow();
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(5, 5));
    port->setFocus();
    QApplication::processEvents();
  }
};

// A picture loaded into an image, and then a generation, each with its
// dialog: Edit > Undo is offered after each, and takes the picture back.
TEST_F(ActionStateTest, UndoIsOfferedAfterLoadImageAndAfterAGeneration) {
  Dialogs.RunEventLoop = true;
  StartMainWindow();
  FMain->Timer2.stop();
  NewDesignerProject("Pic", "Generic_Resistive_320x240");
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  ASSERT_TRUE(FMain->FCodeViewHidden);
  const std::string picture = (FRoot / "Pic" / "pic.bmp").string();
  test::WriteAll(picture, Bmp16(40, 30));
  Display().DisplayForm().ChoosePicture = [&](const QString&) {
    ShowAndCloseADialog(*FMain);
    return QString::fromStdString(picture);
  };
  ClickIntoTheScreen();
  Drop("Image", 50, 50);
  // (An undo puts new blocks in place of the old.)
  auto width = [this] {
    return qb::diagram::query<qb::diagram::IOvBoundsProperty>(Screen().Controls(Screen().ControlCount() - 1))
        ->GetWidth();
  };
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Action("actLoadImage")->isEnabled());
  window->Action("actLoadImage")->trigger();
  ASSERT_EQ(width(), 40);

  QAction* undo = EditMenuEntry("Undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_TRUE(undo->isEnabled()) << "after Load Image";
  EXPECT_TRUE(window->Action("actDgrUndo")->isEnabled());

  Dialogs.WhileWaiting = [this] { ShowAndCloseADialog(*FMain); };
  Dialogs.Answer(idOK);  // "Code generated"
  FMain->Action("actGenerateCode")->trigger();
  Dialogs.WhileWaiting = nullptr;
  undo = EditMenuEntry("Undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_TRUE(undo->isEnabled()) << "after a generation";

  undo->trigger();
  EXPECT_NE(width(), 40) << "the picture's size taken back";
}

// With the window's poll stopped, each change of the design is followed at
// once by Ctrl+Shift+S: the file on disk holds it.
TEST_F(ActionStateTest, SaveAllTakesAChangeOfTheDesignAtOnce) {
  StartMainWindow();
  FMain->Timer2.stop();
  NewDesignerProject("Quick", "Generic_Resistive_320x240");
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  FMain->Action("actSaveAll")->trigger();
  ASSERT_FALSE(FMain->Action("actSaveAll")->isEnabled());
  const fs::path design = FRoot / "Quick" / "Quick.pnra";
  struct TStep {
    const char* What;
    std::function<void()> Change;
    const char* Holds;
    const char* HoldsNot;
  };
  const TStep steps[] = {
      {"a drop", [this] { Drop("Button", 20, 20); }, "object Button1: TDgrButton", nullptr},
      {"an inspector edit",
       [this] {
         auto* grid = Inspector().View().ObjInspector;
         qb::workspace::TInspectorItem* row = qb::workspace::test::TInspectorWorkspace::Find(grid, "Name");
         ASSERT_NE(row, nullptr);
         qb::workspace::test::TInspectorWorkspace::Type(grid, row, "OkButton");
       },
       "object OkButton: TDgrButton", "object Button1:"},
      {"an undo", [this] { qb::workspace::TfrmPNRAMain::Instance()->Action("actDgrUndo")->trigger(); },
       "object Button1: TDgrButton", "object OkButton:"},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Change();
    FMain->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), FMain.get());
    QTest::keyClick(FMain.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    const std::string text = test::ReadAll(design);
    EXPECT_NE(text.find(step.Holds), std::string::npos);
    if (step.HoldsNot) {
      EXPECT_EQ(text.find(step.HoldsNot), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace test_action_state
}  // namespace qb::ide
