// The EEPROM editor and the ASCII chart inside the main window: the editor
// follows the active project's device, a HEX file it saves becomes the
// project's EEPROM image after Yes, and the chart sits in its dock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/debugger-tools/eeprom_window.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/help_viewer.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_eeprom_host {
namespace {

namespace fs = std::filesystem;

TEST(EepromHost, FollowsTheProjectAndAdoptsASavedHexFile) {
  const fs::path config = test::ScratchFolder("cfg"), root = test::ScratchFolder("eeprom");
  TScriptedDialogs dialogs;
  TScriptedFileDialogs fileDialogs;
  TRecordingOpener opener;
  TMainWindowSetup setup;
  setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
  setup.ConfigFolder = config.string() + "/";
  setup.Dialogs = &dialogs;
  setup.ChoiceDialog = &dialogs;
  setup.FileDialogs = &fileDialogs;
  setup.Opener = &opener;
  setup.TaskDialog = &dialogs;
  auto main = std::make_unique<TfrmMain>(setup);
  main->resize(1200, 800);
  main->show();
  QApplication::processEvents();
  tools::TfrmEeprom* editor = main->EepromEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(main->AsciiChart(), nullptr);
  EXPECT_EQ(main->findChild<QDockWidget*>("{FE90F7BE-3E33-4DEA-8FBA-D52B021C1AFC}")->widget(), main->AsciiChart());

  test::WriteAll(root / "blink" / "blink.qbas", "program blink\r\nmain:\r\nend.\r\n");
  test::WriteAll(root / "blink" / "blink.qbpav",
                 "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=blink.qbas\r\n");
  ASSERT_EQ(main->OpenProject(QString::fromStdString((root / "blink" / "blink.qbpav").string())), 0);
  EXPECT_EQ(editor->DeviceComboBox->currentText(), "ATmega328P");
  EXPECT_EQ(editor->EEPROMSizeComboBox->currentText(), "1024");
  EXPECT_EQ(editor->EEPROMDataJvStringGrid->rowCount(), 64);
  EXPECT_TRUE(dialogs.Shown().empty()) << "the hidden editor asks nothing";

  // The word 1000 at 0x0020 and "Hi<CR>" behind it, saved as data.hex.
  editor->InputFormatRadioGroup->button(0)->click();
  editor->DecNumberSizeRadioGroup->button(1)->click();
  editor->EEPROMAddressEditBox->setText("0020");
  editor->EditValueDecEditBox->setText("1000");
  editor->EditValueDecEditButton->click();
  editor->InputFormatRadioGroup->button(3)->click();
  editor->EditValueStringEditBox->setText("Hi<CR>");
  editor->EditValueStringButton->click();
  EXPECT_EQ(editor->StatusText(), ": ");
  const std::string hex = (root / "blink" / "data.hex").string();
  editor->FileDialog = [&](bool, int& filter) {
    filter = 1;
    return QString::fromStdString(hex);
  };
  dialogs.Answer(idYes);  // "Use this EEPROM definition in project?"
  editor->EEPROMFileSaveButton->click();
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Instruction, "Use this EEPROM definition in project?");
  TIdeProject* project = main->GetActiveProject();
  EXPECT_EQ(project->EepromDefinition, hex);
  ASSERT_EQ(project->EepromFiles.Count(), 1);
  EXPECT_EQ(project->EepromFiles[0].FullName(), hex);
  EXPECT_TRUE(project->UseEeprom);
  EXPECT_TRUE(project->Modified);
  const std::string text = test::ReadAll(hex);
  EXPECT_NE(text.find(":10002000E8034869"), std::string::npos) << text;

  // Opened again, the project brings its EEPROM image back into the editor.
  std::string error;
  ASSERT_TRUE(main->FProjectManager->Group().SaveProject(*project, error)) << error;
  ASSERT_EQ(main->CloseAllProjects(), 0);
  editor->Image().Fill(0xFF);
  ASSERT_EQ(main->OpenProject(QString::fromStdString((root / "blink" / "blink.qbpav").string())), 0);
  project = main->GetActiveProject();
  EXPECT_EQ(project->EepromDefinition, hex);
  EXPECT_EQ(editor->Image().Byte(0x20), 0xE8);
  EXPECT_EQ(editor->Image().Byte(0x24), 0x0D);
  EXPECT_EQ(editor->Image().FileFlags, 2);

  // Help shows the editor's topic in the help window.
  ASSERT_TRUE(editor->EEPROMEditorHelpButton->isEnabled());
  editor->EEPROMEditorHelpButton->click();
  ASSERT_NE(main->HelpViewer(), nullptr);
  EXPECT_EQ(main->HelpViewer()->CurrentPage(), "tools.html#eeprom");

  // An unsaved image is asked about when the IDE closes: a cancelled save
  // keeps the IDE open, No lets it close.
  editor->EEPROMFillValueButton->click();
  editor->FileDialog = [](bool, int&) { return QString(); };
  project->SetModified(false);
  dialogs.Answer(idYes);  // "Do you want to save changes?" -> the save dialog is cancelled
  EXPECT_FALSE(main->close());
  EXPECT_EQ(dialogs.Shown().back().Instruction, "Do you want to save changes?");
  dialogs.Answer(idNo);
  EXPECT_TRUE(main->close());
}

// A project in a folder whose name holds letters beyond ASCII: a HEX file
// saved beside it becomes its EEPROM image and comes back when the project
// is opened again, and the questions name the file as it is.
TEST(EepromHost, ProjectInAFolderBeyondAscii) {
  const std::string wide = "\xC3\xA4\xC3\xB6\xC3\xBC";  // "äöü" in UTF-8
  const fs::path config = test::ScratchFolder("cfg"), folder = test::ScratchFolder("eeprom") / ("Proj " + wide);
  TScriptedDialogs dialogs;
  TMainWindowSetup setup;
  setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
  setup.ConfigFolder = config.string() + "/";
  setup.Dialogs = &dialogs;
  setup.ChoiceDialog = &dialogs;
  setup.TaskDialog = &dialogs;
  auto main = std::make_unique<TfrmMain>(setup);
  main->resize(1200, 800);
  main->show();
  QApplication::processEvents();
  tools::TfrmEeprom* editor = main->EepromEditor();
  ASSERT_NE(editor, nullptr);

  test::WriteAll(folder / "blink.qbas", "program blink\r\nmain:\r\nend.\r\n");
  test::WriteAll(folder / "blink.qbpav",
                 "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=blink.qbas\r\n");
  const QString project = QString::fromUtf8((folder / "blink.qbpav").c_str());
  ASSERT_EQ(main->OpenProject(project), 0);
  EXPECT_TRUE(dialogs.Shown().empty());
  // The byte 0xA5 at 0x0020.
  editor->InputFormatRadioGroup->button(1)->click();
  editor->EEPROMAddressEditBox->setText("0020");
  editor->EditValueHexEditBox->setText("A5");
  editor->EditValueHexEditButton->click();
  ASSERT_EQ(editor->Image().Byte(0x20), 0xA5);

  const fs::path hex = folder / ("data " + wide + ".hex");
  test::WriteAll(hex, "taken\r\n");
  editor->FileDialog = [&](bool, int& filter) {
    filter = 1;
    return QString::fromUtf8(hex.c_str());
  };
  dialogs.Answer(idOK);   // "File ... already exists."
  dialogs.Answer(idYes);  // "Use this EEPROM definition in project?"
  editor->EEPROMFileSaveButton->click();
  ASSERT_EQ(dialogs.Shown().size(), 2u);
  EXPECT_EQ(dialogs.Shown()[0].Instruction,
            QString::fromUtf8(("File " + hex.string() + " already exists.\r\nOverwrite existing file?").c_str()));
  TIdeProject* p = main->GetActiveProject();
  EXPECT_EQ(p->EepromDefinition, hex.string());
  EXPECT_NE(test::ReadAll(hex).find(":10002000A5"), std::string::npos) << test::ReadAll(hex);

  std::string error;
  ASSERT_TRUE(main->FProjectManager->Group().SaveProject(*p, error)) << error;
  ASSERT_EQ(main->CloseAllProjects(), 0);
  editor->Image().Fill(0xFF);
  ASSERT_EQ(main->OpenProject(project), 0);
  EXPECT_EQ(main->GetActiveProject()->EepromDefinition, hex.string());
  EXPECT_EQ(editor->Image().Byte(0x20), 0xA5);
  editor->Image().FileFlags = 7;  // nothing to ask on close
  EXPECT_TRUE(main->close());
}

}  // namespace
}  // namespace test_eeprom_host
}  // namespace qb::ide
