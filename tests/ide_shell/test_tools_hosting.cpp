// The display tools in the main window: the Tools commands show their
// panels, the bitmap generator works in the user's pictures folder, and
// the seven-segment editor's choices are kept from one run to the next.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/debugger-tools/glcd_window.h"
#include "ide/debugger-tools/seven_segment_window.h"
#include "ide/shell/main_window.h"
#include "platform/ini.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_tools_hosting {
namespace {

namespace fs = std::filesystem;

// Each test gets its own window and folders. The folders belong to the fixture, so a second
// Start() in the same test finds what the first run stored.
class ToolsHostingTest : public ::testing::Test {
 protected:
  TfrmMain& Start() {
    TMainWindowSetup setup;
    setup.IdeFolder = FIde.string() + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.Opener = &Opener;
    // The new window is built before the assignment drops an old one, so a test that starts again
    // resets FMain first.
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->resize(1200, 800);
    FMain->show();
    // Handles the events that show() left waiting, so the test does not begin with a half-shown
    // window.
    QApplication::processEvents();
    return *FMain;
  }
  void TearDown() override {
    // FMain is null if a test stopped between its reset and the next start.
    if (FMain) FMain->close();
  }
  fs::path FIde = test::ScratchFolder("ide"), FConfig = test::ScratchFolder("cfg");
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  // Declared last and so destroyed first: the window was given the addresses of Dialogs and
  // Opener, which must outlive it.
  std::unique_ptr<TfrmMain> FMain;
};

TEST_F(ToolsHostingTest, GlcdEditorWorksInThePicturesFolder) {
  TfrmMain& main = Start();
  auto* editor = main.findChild<tools::TfrmGlcdBmpEditor*>();
  ASSERT_NE(editor, nullptr);
  const fs::path pictures = FConfig / "Tools/Glcd Bitmap Editor/pictures";
  EXPECT_EQ(editor->PicturesFolder(), pictures.string() + "/");
  // The sample picture is there before the tool is first shown.
  EXPECT_TRUE(fs::exists(pictures / "rings_128x64.bmp"));
  main.Action("actGLCDEditor")->trigger();
  EXPECT_TRUE(main.IsPanelVisible(" Orventa GLCD Bitmap Editor"));
  // Showing it activates it: the Nokia files are written and shown.
  EXPECT_TRUE(fs::exists(pictures / "Nokia3310_generated_quorC_Tavik.txt"));
  EXPECT_TRUE(editor->N3310Memo->toPlainText().contains("unsigned char const [504] = {"));
  // Stands in for the file dialog, so it must be set before the click below. It holds a reference
  // to the local path, and the window is destroyed before that goes out of scope.
  editor->ChooseFile = [&](const QString&, const QString&, bool) {
    return QString::fromStdString((pictures / "rings_128x64.bmp").string());
  };
  editor->LoadBMPKS0108_Btn->click();
  // The array takes its name from the picture file, and its size is 128 * 64 / 8 = 1024 bytes, one
  // bit per pixel.
  EXPECT_TRUE(editor->KS0108Memo_C->toPlainText().contains("const code char rings_128x64[1024] = {"));
  // The same action hides the panel when it is already showing.
  main.Action("actGLCDEditor")->trigger();
  EXPECT_FALSE(main.IsPanelVisible(" Orventa GLCD Bitmap Editor"));
  // The picture comes back in the next run.
  ASSERT_TRUE(FMain->close());
  FMain.reset();
  // With the generated text deleted, the second run cannot take the listing from that file.
  fs::remove(pictures / "KS0108_generated_quorC_Tavik.txt");
  TfrmMain& again = Start();
  again.Action("actGLCDEditor")->trigger();
  // The first editor went with its window, so it has to be looked up again.
  auto* next = again.findChild<tools::TfrmGlcdBmpEditor*>();
  EXPECT_TRUE(next->KS0108Memo_C->toPlainText().contains("const code char rings_128x64[1024] = {"));
}

TEST_F(ToolsHostingTest, SevenSegmentEditorKeepsItsChoices) {
  TfrmMain& main = Start();
  main.Action("actSevenSegmentConverter")->trigger();
  EXPECT_TRUE(main.IsPanelVisible(" Orventa Seven Segment Editor"));
  EXPECT_TRUE(main.Action("actSevenSegmentConverter")->isChecked());
  auto* editor = main.findChild<tools::Tfrm7SegDisplay*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Edit1->text(), "255");
  QTest::mouseClick(editor->dsLed1, Qt::LeftButton);
  // The click switches one segment off and takes 128 from the value: 255 - 128 = 127.
  EXPECT_EQ(editor->Edit1->text(), "127");
  ASSERT_TRUE(FMain->close());
  FMain.reset();
  TfrmMain& again = Start();
  // The editor is found and checked without showing its panel, so the choices are restored by
  // then.
  auto* next = again.findChild<tools::Tfrm7SegDisplay*>();
  EXPECT_FALSE(next->dsLed1->LedOn());
  // Edit2 holds the complement of Edit1: 255 - 127 = 128.
  EXPECT_EQ(next->Edit2->text(), "128");
}

}  // namespace
}  // namespace test_tools_hosting
}  // namespace qb::ide
