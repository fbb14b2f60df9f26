// A board a designer project brings that neither board folder holds: the
// Project Settings form tells the user, writes it among the user's boards
// and lists it; a board name that cannot name a file there is refused and
// nothing is written anywhere. Dialogs are scripted.
#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <pugixml.hpp>
#include <set>

#include "designer/core/board_defs.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/forms/options_controller.h"
#include "designer/forms/options_forms.h"
#include "ide/common/dialogs.h"
#include "ide/common/ide_utils.h"
#include "devkit/scratch.h"

namespace qb::designer {
namespace test_detected_board {
namespace {

namespace fs = std::filesystem;

std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(entry.path().string());
  return files;
}

class DetectedBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    root = qb::test::ScratchFolder("detected_board");
    shipped = std::string(QB_COMPILER_DIR) + "/Board Defs";
    BoardDefsFolder().SetFolders(shipped.string(), (root / "config" / "Board Defs").string());
    shippedFiles = FilesBelow(shipped);
    controller = static_cast<TPNRAOptionsController*>(
        ControlCenter().Register(std::make_unique<TPNRAOptionsController>(dialogs, nullptr)));
    ASSERT_NE(controller, nullptr);
    controller->Options()->Dialogs = &dialogs;
    ControlCenter().Send("get board defs");
  }
  void TearDown() override {
    if (controller) ControlCenter().Unregister(controller);
    ActiveDesignerProject = nullptr;
    BoardDefsFolder().Clear();
  }
  // A project whose board is the shipped generic board under another name,
  // as the project's designer file names it.
  void OpenProjectWithBoard(const std::string& name) {
    project = std::make_unique<TProjectPNRA>();
    project->SetFileName((root / "Demo.qbpav").string());
    project->Board()->LoadFromXML(BoardDefsFolder().BoardFileName("Generic_Resistive_320x240"), qb::ide::GetProductTitle());
    project->Board()->Name = name;
    // A board read from a designer file is the project's, not a shipped one.
    project->Board()->System = false;
    ActiveDesignerProject = project.get();
    ControlCenter().SendObject("send pnra project object", project.get());
  }
  QComboBox* List() const { return controller->Options()->BoardCB; }

  fs::path root, shipped;
  std::set<std::string> shippedFiles;
  ide::TScriptedDialogs dialogs;
  TPNRAOptionsController* controller = nullptr;
  std::unique_ptr<TProjectPNRA> project;
};

TEST_F(DetectedBoard, AnUnsafeNameIsRefusedAndNothingIsWritten) {
  for (const char* name : {"../x", "..", "a/b", "a\\b", "tab\there", ""}) {
    SCOPED_TRACE(name);
    dialogs.Clear();
    OpenProjectWithBoard(name);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Kind, "ShowError");
    EXPECT_EQ(dialogs.Shown()[0].Instruction, "Board definition not saved");
    EXPECT_TRUE(dialogs.Shown()[0].Content.contains(QString::fromUtf8(name))) << dialogs.Shown()[0].Content.toStdString();
    EXPECT_EQ(List()->currentText(), "Custom");
    // Nothing below the scratch folder (not even the user's board folder)
    // nor in the shipped folder.
    EXPECT_TRUE(FilesBelow(root).empty());
    EXPECT_FALSE(fs::exists(root / "x.XML"));
    EXPECT_EQ(FilesBelow(shipped), shippedFiles);
  }
}

// A board a folder holds, while the list is not read yet (a project opened
// before the options were shown), is only selected: nothing is said or
// written.
TEST_F(DetectedBoard, AKnownBoardBeforeTheListIsReadIsOnlySelected) {
  controller->Options()->SetBoardNames({});
  OpenProjectWithBoard("Generic_Resistive_320x240");
  EXPECT_TRUE(dialogs.Shown().empty());
  EXPECT_EQ(List()->currentText(), "Generic_Resistive_320x240");
  EXPECT_TRUE(FilesBelow(root).empty());
}

TEST_F(DetectedBoard, AGoodNameIsSavedAmongTheUsersBoardsAndListed) {
  // A board both folders hold is only selected.
  OpenProjectWithBoard("Generic_Resistive_320x240");
  EXPECT_TRUE(dialogs.Shown().empty());
  EXPECT_EQ(List()->currentText(), "Generic_Resistive_320x240");
  EXPECT_EQ(List()->findText("Lab_Board"), -1);

  OpenProjectWithBoard("Lab_Board");
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Kind, "ShowInfo");
  EXPECT_EQ(dialogs.Shown()[0].Instruction, "New Board Definition \"Lab_Board\" has been detected.");
  EXPECT_EQ(dialogs.Shown()[0].Content, "Board def file for this Board Definition will be added.");
  EXPECT_EQ(dialogs.Shown()[0].ExpandedText,
            "NOTE: Board Deginition file will be made just for current selected language.");
  const fs::path file = root / "config" / "Board Defs" / "Lab_Board.XML";
  EXPECT_EQ(FilesBelow(root), std::set<std::string>{file.string()});
  EXPECT_EQ(FilesBelow(shipped), shippedFiles);
  // The resolver finds it, the list names and selects it.
  EXPECT_EQ(BoardDefsFolder().BoardFileName("Lab_Board"), file.string());
  EXPECT_EQ(List()->currentText(), "Lab_Board");
  // The file is the board: read by pugixml, its root element is the
  // board's name, and it carries the board's size, device and clock.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  const pugi::xml_node board = doc.document_element();
  EXPECT_STREQ(board.name(), "Lab_Board");
  EXPECT_STREQ(board.child_value("SIZE"), "320x240");
  EXPECT_STREQ(board.child_value("DEFAULT_DEVICE"), "ATmega2560");
  EXPECT_STREQ(board.child_value("DEFAULT_CLOCK"), "16000000");

  // Opened again, the board is known: no second message.
  dialogs.Clear();
  OpenProjectWithBoard("Lab_Board");
  EXPECT_TRUE(dialogs.Shown().empty());
  EXPECT_EQ(List()->currentText(), "Lab_Board");
}

}  // namespace
}  // namespace test_detected_board
}  // namespace qb::designer
