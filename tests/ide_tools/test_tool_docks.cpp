// The tool windows of the Tools menu in the main window, offscreen: what
// they keep and ask while projects are opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/debugger-tools/eeprom_window.h"
#include "ide/debugger-tools/lcd_char_window.h"
#include "ide/projects/project.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_tool_docks {
namespace {

namespace fs = std::filesystem;

class ToolDocks : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("cfg");
    FRoot = test::ScratchFolder("docks");
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.TaskDialog = &Dialogs;
    setup.Opener = &Opener;
    Main = std::make_unique<TfrmMain>(setup);
    Main->resize(1400, 900);
    Main->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (!Main) return;
    if (TIdeProject* p = Main->GetActiveProject()) p->SetModified(false);
    if (tools::TfrmEeprom* e = Main->EepromEditor()) e->SetFileFlags(7);
    Main->close();
    Main.reset();
  }
  QString Project(const std::string& name, const std::string& device) {
    test::WriteAll(FRoot / name / (name + ".qbas"), "program " + name + "\r\nmain:\r\nend.\r\n");
    test::WriteAll(FRoot / name / (name + ".qbpav"), "[DEVICE]\r\nName=" + device +
                                                         "\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=" +
                                                         name + ".qbas\r\n");
    return QString::fromStdString((FRoot / name / (name + ".qbpav")).string());
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> Main;
};

// The EEPROM editor and the LCD character tool are open, each holding work;
// opening projects of other devices asks nothing: the grid follows the
// project's device, the drawing stays.
TEST_F(ToolDocks, OpeningProjectsAsksTheToolsNothing) {
  ASSERT_TRUE(Main->ShowPanel("EEPROM_EDIT"));
  ASSERT_TRUE(Main->ShowPanel("LCDCUSTOM"));
  QApplication::processEvents();
  auto* lcd = Main->findChild<tools::TfrmLcdCustomChar*>();
  ASSERT_NE(lcd, nullptr);
  QTest::mouseClick(lcd->Grid, Qt::LeftButton, {}, lcd->Grid->CellCentre(2, 3));
  ASSERT_TRUE(lcd->Dots().Dot(2, 3));
  tools::TfrmEeprom* eeprom = Main->EepromEditor();
  ASSERT_NE(eeprom, nullptr);

  try {
    ASSERT_EQ(Main->OpenProject(Project("first", "ATmega328P")), 0);
    EXPECT_EQ(eeprom->EEPROMDataJvStringGrid->rowCount(), 64);
    ASSERT_EQ(Main->CloseAllProjects(), 0);
    ASSERT_EQ(Main->OpenProject(Project("second", "ATmega16")), 0);
  } catch (const std::logic_error& e) {
    ADD_FAILURE() << e.what();
  }
  EXPECT_TRUE(Dialogs.Shown().empty()) << Dialogs.Shown()[0].Instruction.toStdString();
  EXPECT_EQ(eeprom->DeviceComboBox->currentText(), "ATmega16");
  EXPECT_EQ(eeprom->EEPROMDataJvStringGrid->rowCount(), 32);
  EXPECT_TRUE(lcd->Dots().Dot(2, 3)) << "the drawing stays";
}

// Opened docked for the first time, each display tool and the terminal get
// the room their controls need: nothing is cut, nothing scrolls.
TEST_F(ToolDocks, ToolPanelsOpenLargeEnoughForTheirControls) {
  for (const char* panel : {"SSE", "GLCDEDITOR", "UTERM", "LCDCUSTOM"}) {
    SCOPED_TRACE(panel);
    ASSERT_TRUE(Main->ShowPanel(panel));
    QApplication::processEvents();
    QDockWidget* dock = Main->Panel(panel);
    ASSERT_NE(dock, nullptr);
    auto* host = qobject_cast<QScrollArea*>(dock->widget());
    ASSERT_NE(host, nullptr);
    const QSize wanted = host->widget()->minimumSizeHint();
    EXPECT_GE(host->viewport()->height(), wanted.height());
    EXPECT_FALSE(host->verticalScrollBar()->isVisible());
    Main->HidePanel(panel);
  }
}

}  // namespace
}  // namespace test_tool_docks
}  // namespace qb::ide
