// The main window's Library Manager after a generation, offscreen: the
// generic-board design (the FT813 fixture on the shipped
// "Generic_Resistive_320x240" board) asks for the display and touch
// libraries, which the test installation does not hold; the messages name
// each one, after the generation and again at the start of the build,
// before the compiler's errors.
#include <QAction>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "ide/projects/library_manager.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/build/build_core.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "window_fixture.h"

namespace qb::ide {
namespace {

namespace fs = std::filesystem;

class MainWindowLibrariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("lcfg");
    FRoot = test::ScratchFolder("lprojects");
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
    qb::widgets::RegisterAllScreenBlocks();
  }
  TfrmMain& Start() {
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.TaskDialog = &Dialogs;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->CreateDesignerOptions();
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }
  // The FT813 fixture turned into a design on the shipped generic board,
  // with the board file's connections as a saved project holds them.
  QString GenericBoardProject() {
    const fs::path folder = FRoot / "Demo";
    fs::create_directories(folder);
    std::string text =
        test::ReadAll(fs::path(QB_TEST_DATA_DIR) / "designer_project" / "fixtures" / "ft813_project.pnra");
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
    board.LoadFromXML(std::string(QB_COMPILER_DIR) + "/Board Defs/Generic_Resistive_320x240.XML");
    std::vector<std::string> blocks;
    EXPECT_TRUE(board.DisplayConfig && board.TouchConfig);
    if (board.DisplayConfig) board.DisplayConfig->WriteText(&blocks);
    if (board.TouchConfig) board.TouchConfig->WriteText(&blocks);
    std::string inserted;
    for (const std::string& line : blocks) inserted += line + "\r\n";
    const size_t end = text.find("PROJECT_INFO_END");
    EXPECT_NE(end, std::string::npos);
    if (end != std::string::npos) text.insert(end, inserted);
    test::WriteAll(folder / "Demo.pnra", text);
    test::WriteAll(folder / "Demo.qbpav",
                   "[DEVICE]\r\nName=ATmega2560\r\nClock=16000000\r\n[FILES]\r\nCount=5\r\n"
                   "File0=Demo_main.qbas\r\nFile1=Demo_events_code.qbas\r\nFile2=Demo_driver.qbas\r\n"
                   "File3=Demo_resources.qbas\r\nFile4=Demo_objects.qbas\r\n"
                   "[PNRA]\r\nFile=Demo.pnra\r\n");
    return QString::fromStdString((folder / "Demo.qbpav").string());
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> out;
    for (const auto& m : FMain->FBuildStatus->Messages().Messages()) out.push_back(m->Text);
    return out;
  }
  static size_t IndexOf(const std::vector<std::string>& texts, const std::string& text) {
    return size_t(std::find(texts.begin(), texts.end(), text) - texts.begin());
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  std::unique_ptr<TfrmMain> FMain;
};

std::string Missing(const std::string& alias) {
  return "Warning: Library \"" + alias + "\" was not found in search path";
}

TEST_F(MainWindowLibrariesTest, GenerationNamesTheLibrariesTheInstallationLacksAndTheBuildAgain) {
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenDesignerProjectFile(GenericBoardProject()), 0);
  TIdeProject* project = main.GetActiveProject();
  ASSERT_NE(project, nullptr);
  // Project > Generate PNRA Code.
  main.Action("actGenerateCode")->trigger();
  // The generator's libraries are the project's; none is installed here,
  // so none is ticked and the build has no module of them.
  for (const char* alias : {"TFT", "TFT_Defs", "TFT_Fonts", "TFT_TouchPanel", "ADC"})
    EXPECT_NE(std::find(project->Useses.begin(), project->Useses.end(), alias), project->Useses.end()) << alias;
  EXPECT_TRUE(project->LibraryModules.empty());
  std::vector<std::string> texts = MessageTexts();
  for (const char* alias : {"TFT", "TFT_Defs", "TFT_Fonts", "TFT_TouchPanel", "ADC"})
    EXPECT_EQ(std::count(texts.begin(), texts.end(), Missing(alias)), 1) << alias;
  // A save stores the ticks again and names nothing twice.
  main.StoreCheckedLibraries(project);
  EXPECT_EQ(MessageTexts().size(), texts.size());

  // The build clears the messages and names the missing libraries before
  // the compiler's first error.
  Dialogs.Clear();
  EXPECT_NE(main.Build(false, false, true, false), 0);
  texts = MessageTexts();
  const size_t tft = IndexOf(texts, Missing("TFT"));
  ASSERT_LT(tft, texts.size());
  EXPECT_EQ(std::count(texts.begin(), texts.end(), Missing("TFT")), 1);
  size_t firstError = texts.size();
  for (size_t i = 0; i < FMain->FBuildStatus->Messages().Messages().size(); ++i)
    if (FMain->FBuildStatus->Messages().Messages()[i]->Kind == imkError) {
      firstError = i;
      break;
    }
  EXPECT_LT(tft, firstError);
}

}  // namespace
}  // namespace qb::ide
