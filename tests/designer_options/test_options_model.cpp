// The project options model: what it does to the board for each routed
// command and which notifications its observers receive, on the shipped
// board definitions of the build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "designer/core/board_defs.h"
#include "designer/core/options_model.h"
#include "designer/core/project_pnra.h"
#include "ide/common/ide_utils.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::designer {
namespace test_options_model {
namespace {

namespace fs = std::filesystem;

struct TSeen {
  std::string Name, Text;
  TObject* Object;
};

class TRecorder : public IObserver {
 public:
  void Update(TCommand& command) override {
    Seen.push_back({command.GetName(), command.GetText(), command.GetObject()});
  }
  std::vector<TSeen> Seen;
};

// A combo as the model sees it.
class TFakeCombo : public TComboText {
 public:
  TFakeCombo(std::string text, TStringList items) : FText(std::move(text)), FItems(std::move(items)) {}
  std::string Text() const override { return FText; }
  TStringList Items() const override { return FItems; }

 private:
  std::string FText;
  TStringList FItems;
};

class OptionsModel : public ::testing::Test {
 protected:
  void SetUp() override {
    user = qb::test::ScratchFolder("options_user");
    BoardDefsFolder().SetFolders(std::string(QB_BOARD_DEFS_DIR) + "/", user.string() + "/");
    project.SetFileName((user / "Demo.qbpav").string());
    project.Board()->LoadFromXML(BoardDefsFolder().BoardFileName("Generic_Resistive_320x240"), qb::ide::GetProductTitle());
    project.Board()->Name = "Generic_Resistive_320x240";
    project.TouchPanelEnabled = false;
    ActiveDesignerProject = &project;
    model = std::make_unique<TPNRAOptionsModel>(qb::ide::GetProductTitle());
    model->Attach(&seen);
  }
  void TearDown() override {
    ActiveDesignerProject = nullptr;
    BoardDefsFolder().Clear();
  }
  // The project's board in the model, the recorder cleared.
  void Send() {
    model->NotifyObject("send pnra project object", &project);
    seen.Seen.clear();
  }

  fs::path user;
  TProjectPNRA project;
  std::unique_ptr<TPNRAOptionsModel> model;
  TRecorder seen;
};

TEST_F(OptionsModel, ProjectObjectNotifiesBoardThenTouchSwitch) {
  model->NotifyObject("send pnra project object", &project);
  ASSERT_EQ(seen.Seen.size(), 2u);
  EXPECT_EQ(seen.Seen[0].Name, "send boardDef object");
  EXPECT_EQ(seen.Seen[0].Object, project.Board());
  EXPECT_EQ(seen.Seen[1].Name, "touch panel enabled click");
  EXPECT_EQ(seen.Seen[1].Text, "0");
  EXPECT_EQ(model->Board, project.Board());
  project.TouchPanelEnabled = true;
  model->NotifyObject("send pnra project object", &project);
  EXPECT_EQ(seen.Seen.back().Text, "-1");
}

TEST_F(OptionsModel, ControllerComboOnLockedAndUnlockedBoard) {
  Send();
  TBoard& board = *project.Board();
  ASSERT_TRUE(board.Locked);
  // Held, so that a record put in its place cannot take its address.
  const IConfigure before = board.DisplayConfig;
  TFakeCombo combo("SSD1963", {"HX8347-D", "SSD1963"});
  model->NotifyObject("controllerCB has changed", &combo);
  ASSERT_EQ(seen.Seen.size(), 1u);
  EXPECT_EQ(seen.Seen[0].Name, "controllerCB has changed");
  EXPECT_EQ(seen.Seen[0].Object, &board);
  EXPECT_EQ(board.DisplayConfig, before);
  EXPECT_EQ(board.Controller, "ILI9341_8bit");

  model->NotifyObject("new hw pattern from existing one", nullptr);
  EXPECT_FALSE(board.Locked);
  seen.Seen.clear();
  model->NotifyObject("controllerCB has changed", &combo);
  ASSERT_EQ(seen.Seen.size(), 1u);
  EXPECT_EQ(seen.Seen[0].Object, model->DisplayControllers.get());
  EXPECT_EQ(board.Controller, "SSD1963");
  EXPECT_NE(board.DisplayConfig, before);
  // The SSD1963 defaults of the controller definition file.
  auto* pins = board.GetTFTConnection();
  ASSERT_NE(pins, nullptr);
  ASSERT_FALSE(pins->Pins.empty());
  EXPECT_EQ(model->DisplayControllers->ControllerType, _ctSSD1963);
  EXPECT_GT(model->DisplayControllers->MaxDisplayWidth, 320);

  // A text that is not an item: item 0.
  TFakeCombo stray("NoSuchController", {"HX8347-D", "SSD1963"});
  model->NotifyObject("controllerCB has changed", &stray);
  EXPECT_EQ(board.Controller, "HX8347-D");
  // The touch combo the same way.
  TFakeCombo touch("STMPE610", {"Default", "STMPE610"});
  model->NotifyObject("TPcontrollerCB has changed", &touch);
  EXPECT_EQ(board.TPController, "STMPE610");
  EXPECT_NE(board.GetSTMPE610Config(), nullptr);
  EXPECT_EQ(seen.Seen.back().Object, model->TouchControllers.get());
}

TEST_F(OptionsModel, BoardComboLoadsOnlyBoardFiles) {
  Send();
  TBoard& board = *project.Board();
  // "Custom" has no file: nothing loads, the unchanged board is notified.
  model->NotifyText("board CB changed", "Custom");
  ASSERT_EQ(seen.Seen.size(), 1u);
  EXPECT_EQ(seen.Seen[0].Name, "board CB changed");
  EXPECT_EQ(seen.Seen[0].Object, &board);
  EXPECT_EQ(board.Controller, "ILI9341_8bit");
  // A name that is no board file name never reaches the folders.
  qb::test::WriteAll(user.parent_path() / "Evil.XML", "<Evil><CONTROLLER>FT800</CONTROLLER></Evil>");
  model->NotifyText("board CB changed", "../Evil");
  EXPECT_EQ(board.Controller, "ILI9341_8bit");
  // A shipped board loads and gives the project its device and clock.
  model->NotifyText("board CB changed", "FT813_800x480");
  EXPECT_EQ(board.Controller, "FT813");
  EXPECT_EQ(project.DeviceName, "ATMEGA2560");
  EXPECT_EQ(project.Clock, 16000000);
  EXPECT_EQ(seen.Seen.back().Object, &board);
}

TEST_F(OptionsModel, TextCommandsAndUnknownNames) {
  Send();
  model->NotifyText("new board name editBox", "my_pattern");
  EXPECT_EQ(project.Board()->Name, "my_pattern");
  EXPECT_TRUE(seen.Seen.empty());
  model->NotifyObject("edit project ok button", nullptr);
  model->NotifyText("edit project ok button", "x");
  EXPECT_TRUE(seen.Seen.empty());
  model->NotifyText("request for update unConfigs form", "x");
  ASSERT_EQ(seen.Seen.size(), 1u);
  EXPECT_EQ(seen.Seen[0].Name, "update unConfigs form");
  EXPECT_EQ(seen.Seen[0].Object, project.Board());
  // Memory commands set resources-as-code and relay.
  model->NotifyObject("external memory enabled", nullptr);
  EXPECT_FALSE(project.Board()->ExtMem.ResourcesAsCode);
  model->NotifyObject("internal memory enabled", nullptr);
  EXPECT_TRUE(project.Board()->ExtMem.ResourcesAsCode);
  // The load commands carry the board whatever came in.
  model->NotifyObject("load FT8xx TFT parameters to Tabs form", nullptr);
  EXPECT_EQ(seen.Seen.back().Object, project.Board());
}

TEST_F(OptionsModel, MissingOrMalformedControllerFileNamesTheFile) {
  const fs::path shipped = qb::test::ScratchFolder("options_shipped");
  fs::copy_file(fs::path(QB_BOARD_DEFS_DIR) / "Display_Controllers.xml", shipped / "Display_Controllers.xml");
  BoardDefsFolder().SetFolders(shipped.string() + "/", (shipped / "none").string() + "/");
  try {
    TPNRAOptionsModel broken(qb::ide::GetProductTitle());
    FAIL() << "no error for a missing touch controller file";
  } catch (const EDesignerError& e) {
    EXPECT_NE(std::string(e.what()).find("TP_Controllers.xml"), std::string::npos) << e.what();
  }
  qb::test::WriteAll(shipped / "TP_Controllers.xml", "<TP_CONTROLLERS><Default>");
  EXPECT_THROW(TPNRAOptionsModel(qb::ide::GetProductTitle()), EDesignerError);
}

TEST(OptionBoolText, Values) {
  for (const char* t : {"-1", "1", "True", "true", "TRUE", "5"}) EXPECT_TRUE(OptionBoolText(t)) << t;
  for (const char* t : {"0", "False", "false", "", "maybe"}) EXPECT_FALSE(OptionBoolText(t)) << t;
}

}  // namespace
}  // namespace test_options_model
}  // namespace qb::designer
