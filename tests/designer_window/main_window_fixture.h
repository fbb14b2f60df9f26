// The IDE's main window with the designer, offscreen, for the tests that
// open designer projects as a user does: scripted dialogs, a scratch
// configuration and project folder, and the FT813 fixture as a project on
// its own board or on the shipped generic board.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/ide/designer_host.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/workspace/controllers.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/display_window.h"
#include "designer/workspace/inspector_controller.h"
#include "designer/workspace/inspector_window.h"
#include "ide/common/dialogs.h"
#include "ide/common/ide_utils.h"
#include "ide/projects/project_manager.h"
#include "ide/projects/project_wizard.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "tests/designer_inspector/inspector_test_util.h"

namespace qb::ide {

// A 16-bit BMP (5-5-5) of w by h pixels: the left half blue, the right red.
inline std::string Bmp16(int w, int h) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string pixels;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += le(x < w / 2 ? 0x001F : 0x7C00, 2);
    row.resize((row.size() + 3) / 4 * 4, '\0');
    pixels += row;
  }
  return "BM" + le(54 + uint32_t(pixels.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(uint32_t(w), 4) +
         le(uint32_t(h), 4) + le(1, 2) + le(16, 2) + le(0, 4) + le(uint32_t(pixels.size()), 4) +
         std::string(16, '\0') + pixels;
}

// Every file below a folder with its bytes.
inline std::map<std::filesystem::path, std::string> FilesBelow(const std::filesystem::path& folder) {
  std::map<std::filesystem::path, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path()] = qb::test::ReadAll(entry.path());
  return files;
}

// Scripted dialogs that, with RunEventLoop set, do what a modal dialog
// does while it waits for its answer: the queued events run, deferred
// deletions among them.
class TModalScriptedDialogs : public TScriptedDialogs {
 public:
  bool RunEventLoop = false;
  // What else runs while the dialog waits (a timer that comes due).
  std::function<void()> WhileWaiting;
  void ShowError(const QString& i, const QString& c, const QString& e) override {
    Spin();
    TScriptedDialogs::ShowError(i, c, e);
  }
  void ShowInfo(const QString& i, const QString& c, const QString& e) override {
    Spin();
    TScriptedDialogs::ShowInfo(i, c, e);
  }
  TTaskAnswer Ask(const TTaskQuestion& q) override {
    Spin();
    return TScriptedDialogs::Ask(q);
  }

 private:
  void Spin() {
    if (!RunEventLoop) return;
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (WhileWaiting) WhileWaiting();
  }
};

class TDesignerMainWindowTest : public ::testing::Test {
 protected:
  explicit TDesignerMainWindowTest(const char* prefix) : FPrefix(prefix) {}

  void SetUp() override {
    FConfig = qb::test::ScratchFolder(FPrefix + "cfg");
    FRoot = qb::test::ScratchFolder(FPrefix + "projects");
  }
  void TearDown() override {
    if (!FMain) return;
    qb::workspace::FreeDesignerControllers();
    qb::designer::ControlCenter().ReleaseAll();
    qb::designer::ActiveDesignerProject = nullptr;
    TProjectGroup& g = FMain->FProjectManager->Group();
    for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    for (int32_t i = 0; i < g.Count(); ++i) g.At(i)->SetModified(false);
    g.GroupModified = false;
    FMain->close();
    FMain.reset();
    TfrmProjectWizard::DesignerProjects = {};
    qb::widgets::RegisterAllScreenBlocks();
  }

  TfrmMain& StartMainWindow() {
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.TaskDialog = &Dialogs;
    FMain = std::make_unique<TfrmMain>(setup);
    FHost = TDesignerHost::Install(*FMain);
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }

  // The FT813 fixture as "Demo.pnra" with a project file naming it.
  QString DesignerProject() {
    const std::filesystem::path folder = FRoot / "Demo";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(
        std::filesystem::path(QB_TEST_DATA_DIR) / "designer_project" / "fixtures" / "ft813_project.pnra",
        folder / "Demo.pnra", std::filesystem::copy_options::overwrite_existing);
    qb::test::WriteAll(folder / "Demo.qbpav",
                       "[DEVICE]\r\nName=ATmega2560\r\nClock=16000000\r\n[FILES]\r\nCount=0\r\n[PNRA]\r\nFile=Demo.pnra\r\n");
    return QString::fromStdString((folder / "Demo.qbpav").string());
  }

  // The same design on the shipped generic resistive board, for an
  // ATmega2560 (whose ports the board uses), with the board file's
  // connections as a saved project holds them and the five modules listed.
  QString GenericBoardProject() {
    const QString file = DesignerProject();
    const std::filesystem::path pnra = FRoot / "Demo" / "Demo.pnra";
    std::string text = qb::test::ReadAll(pnra);
    for (const auto& [from, to] : std::initializer_list<std::pair<std::string, std::string>>{
             {"BOARD         = FT813_800x480", "BOARD         = Generic_Resistive_320x240"},
             {"CONTROLLER    = FT813", "CONTROLLER    = ILI9341_8bit"},
             {"TPCONTROLLER  = FT81x", "TPCONTROLLER  = Default"},
             {"DIMENSIONS    = 800x480", "DIMENSIONS    = 320x240"}}) {
      const size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    qb::designer::TBoard board;
    board.LoadFromXML(std::string(QB_COMPILER_DIR) + "/Board Defs/Generic_Resistive_320x240.XML", qb::ide::GetProductTitle());
    std::vector<std::string> blocks;
    EXPECT_TRUE(board.DisplayConfig && board.TouchConfig);
    if (board.DisplayConfig) board.DisplayConfig->WriteText(&blocks);
    if (board.TouchConfig) board.TouchConfig->WriteText(&blocks);
    std::string inserted;
    for (const std::string& line : blocks) inserted += line + "\r\n";
    const size_t end = text.find("PROJECT_INFO_END");
    EXPECT_NE(end, std::string::npos);
    if (end != std::string::npos) text.insert(end, inserted);
    // qbavr names a port bit "PORTB.0" where the fixture writes "PORTB.B0".
    for (size_t at = text.find(".B"); at != std::string::npos; at = text.find(".B", at + 1))
      if (at + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 2]))) text.erase(at + 1, 1);
    // Its screen is the start screen, as the designer marks a design's first.
    const size_t head = text.find('\n', text.find("object Screen1: TOvDiagram"));
    EXPECT_NE(head, std::string::npos);
    if (head != std::string::npos) text.insert(head + 1, "  StartScreen = True\r\n");
    qb::test::WriteAll(pnra, text);
    qb::test::WriteAll(FRoot / "Demo" / "Demo.qbpav",
                       "[DEVICE]\r\nName=ATmega2560\r\nClock=16000000\r\n[FILES]\r\nCount=5\r\n"
                       "File0=Demo_main.qbas\r\nFile1=Demo_events_code.qbas\r\nFile2=Demo_driver.qbas\r\n"
                       "File3=Demo_resources.qbas\r\nFile4=Demo_objects.qbas\r\n"
                       "[PNRA]\r\nFile=Demo.pnra\r\n");
    return file;
  }

  std::string FPrefix;
  std::filesystem::path FConfig, FRoot;
  TModalScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  // The designer installed in the window (a child of it).
  TDesignerHost& Host() { return *FHost; }

  std::unique_ptr<TfrmMain> FMain;
  TDesignerHost* FHost = nullptr;
};

// The window with helpers that work on a design as a user does: New
// Project on a board pattern, a palette control dropped and selected, an
// event's Action typed into the inspector.
class TDesignerWorkTest : public TDesignerMainWindowTest {
 protected:
  using TDesignerMainWindowTest::TDesignerMainWindowTest;

 public:
  qb::workspace::TDisplayController& Display() {
    auto* display = qb::workspace::DesignerControllers().Get<qb::workspace::TDisplayController>(qb::workspace::dcDisplay);
    EXPECT_NE(display, nullptr);
    return *display;
  }
  qb::diagram::TOvDiagram& Screen() { return Display().DisplayForm().ActivePage()->OvDiagram(); }
  // A palette control dropped on the active screen, then selected as a
  // click selects it, so that the inspector shows its rows.
  qb::diagram::TCustomDiagramBlock& Drop(const char* caption, int x, int y) {
    qb::workspace::TDgrDragButton button(caption, x, y);
    qb::designer::ControlCenter().SendObject("diagram drag&drop", &button);
    qb::diagram::TOvDiagram& d = Screen();
    EXPECT_GT(d.ControlCount(), 0u);
    qb::diagram::TCustomDiagramBlock* made = d.Controls(d.ControlCount() - 1);
    d.ClearSelection();
    d.Select(made);
    Display().DisplayForm().ActivePage()->View().Controller()->OnSelectionChanged();
    QApplication::processEvents();
    return *made;
  }
  qb::workspace::TInspectorController& Inspector() {
    auto* inspector = qb::workspace::DesignerControllers().Get<qb::workspace::TInspectorController>(qb::workspace::dcInspector);
    EXPECT_NE(inspector, nullptr);
    return *inspector;
  }
  // Inspector > Events > <event> > Action: the name typed, Enter.
  void SetAction(const char* event, const char* handler) {
    auto* grid = Inspector().View().EventsInspector;
    qb::workspace::TInspectorItem* row = qb::workspace::test::TInspectorWorkspace::Find(grid, "Action", event);
    ASSERT_NE(row, nullptr) << event;
    qb::workspace::test::TInspectorWorkspace::Type(grid, row, handler);
  }
  // A double click on the value of an event's Action, on the events page.
  void DoubleClickAction(const char* event) {
    auto* grid = Inspector().View().EventsInspector;
    qb::workspace::TInspectorItem* row = qb::workspace::test::TInspectorWorkspace::Find(grid, "Action", event);
    ASSERT_NE(row, nullptr) << event;
    Inspector().View().componentsPager->setCurrentIndex(1);
    qb::workspace::test::TInspectorWorkspace::Settle();
    grid->scrollTo(grid->ValueIndex(row));
    const QRect cell = grid->visualRect(grid->ValueIndex(row));
    // (A double click arrives as a click and then the second press.)
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    qb::workspace::test::TInspectorWorkspace::Settle();
  }
  qb::designer::TProjectPNRA* Designer() { return dynamic_cast<qb::designer::TProjectPNRA*>(FMain->GetActiveProject()); }

  // New Project > a designer project on a board pattern, in a folder of
  // its name.
  void NewDesignerProject(const QString& name, const QString& pattern) {
    std::filesystem::create_directories(FRoot / name.toStdString());
    FMain->ExecProjectToolDialog = [this, name, pattern](QDialog& dialog) {
      auto* w = dynamic_cast<TfrmProjectWizard*>(&dialog);
      if (!w) return int(QDialog::Rejected);
      w->show();
      w->projectType_LB->setCurrentRow(1);
      w->Next_Bnt->click();
      w->hardwarePattern_CB->setCurrentIndex(w->hardwarePattern_CB->findText(pattern));
      w->projectNameEdit->setText(name);
      w->projectFolderEdit->setText(QString::fromStdString((FRoot / name.toStdString()).string()));
      for (int i = 0; i < 3 && w->isVisible(); ++i) w->Next_Bnt->click();
      const int result = w->isVisible() ? int(QDialog::Rejected) : w->result();
      w->hide();
      return result;
    };
    FMain->Action("actNewProject")->trigger();
    ASSERT_NE(Designer(), nullptr);
    ASSERT_EQ(Designer()->FileName, (FRoot / name.toStdString() / (name.toStdString() + ".qbpav")).string());
  }
};

}  // namespace qb::ide
