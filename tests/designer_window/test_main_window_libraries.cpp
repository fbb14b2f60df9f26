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
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "main_window_fixture.h"
#include "window_fixture.h"

namespace qb::ide {
namespace test_main_window_libraries {
namespace {

namespace fs = std::filesystem;

class MainWindowLibrariesTest : public TDesignerMainWindowTest {
 protected:
  MainWindowLibrariesTest() : TDesignerMainWindowTest("l") {}
  TfrmMain& Start() { return StartMainWindow(); }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> out;
    for (const auto& m : FMain->FBuildStatus->Messages().Messages()) out.push_back(m->Text);
    return out;
  }
  static size_t IndexOf(const std::vector<std::string>& texts, const std::string& text) {
    return size_t(std::find(texts.begin(), texts.end(), text) - texts.begin());
  }

};

std::string Missing(const std::string& alias) {
  return "Warning: Library \"" + alias + "\" was not found in search path";
}

TEST_F(MainWindowLibrariesTest, GenerationNamesTheLibrariesTheInstallationLacksAndTheBuildAgain) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(GenericBoardProject()), 0);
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
}  // namespace test_main_window_libraries
}  // namespace qb::ide
