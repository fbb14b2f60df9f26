// Names a user hands the designer in place of a file to read that are no
// regular file (a FIFO nobody writes, a link to /dev/zero, a folder, a
// socket): the designer file of a project, a screen file to import, a
// picture, the resource collection and an older project to import. Each is
// refused at once with a message naming the file and what it is, and
// nothing is written: the special file stays what it was and the design
// stays as it was. A read that waited on a FIFO would hang the case: a
// watchdog ends the program then.
#include <QApplication>

#include "designer/core/project_pnra.h"
#include "designer/forms/import_pnra_project.h"
#include "designer/forms/resource_collection.h"
#include "designer/workspace/controllers.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/display_window.h"
#include "platform/paths.h"
#include "platform/qt/single_instance.h"
#include "tests/support/special_files.h"
#include "tests/support/watchdog.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_special_inputs {
namespace {

namespace fs = std::filesystem;
using qb::designer::TProjectPNRA;
using qb::workspace::DesignerControllers;
using qb::workspace::TDisplayController;
using qb::test::TWatchdog;

class SpecialInputsTest : public TDesignerMainWindowTest {
 protected:
  SpecialInputsTest() : TDesignerMainWindowTest("si") {}

  TDisplayController& Display() {
    auto* display = DesignerControllers().Get<TDisplayController>(qb::workspace::dcDisplay);
    EXPECT_NE(display, nullptr);
    return *display;
  }
  // The fixture's design opened as a second start of the IDE hands it over.
  TProjectPNRA* OpenDemo() {
    const QString project = DesignerProject();
    FMain->WMCopyData(platform::EncodeArgumentList({project}));
    return dynamic_cast<TProjectPNRA*>(FMain->GetActiveProject());
  }
  // The dialogs shown, each as "instruction: content".
  std::vector<std::string> Said() const {
    std::vector<std::string> said;
    for (const auto& d : Dialogs.Shown())
      said.push_back(d.Instruction.toStdString() + ": " + d.Content.toStdString());
    return said;
  }
  // One dialog was shown with that instruction, naming the file and its kind.
  void ExpectRefused(const char* instruction, const qb::test::TSpecialFile& special) {
    const auto said = Said();
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_EQ(Dialogs.Shown()[0].Kind, "ShowError");
    EXPECT_EQ(Dialogs.Shown()[0].Instruction.toStdString(), instruction);
    EXPECT_NE(said[0].find(special.Path), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("is not a regular file (" + special.Kind + ")"), std::string::npos) << said[0];
    // Nothing was written in its place.
    EXPECT_EQ(platform::NonRegularFileKind(special.Path), special.Kind);
  }
};

// The designer file a project names: one "Error opening project", the
// project open with an empty design; its save leaves the file as it is.
TEST_F(SpecialInputsTest, ADesignerFileThatIsNoRegularFile) {
  const auto specials = qb::test::SpecialFiles(FRoot / "design", "Demo.pnra");
  ASSERT_GE(specials.size(), 2u);
  for (const auto& special : specials) {
    SCOPED_TRACE(special.Kind);
    TWatchdog watchdog("designer file, " + special.Kind);
    // A fresh window on a fresh settings folder (which names no project
    // to open again).
    TearDown();
    Dialogs.Clear();
    SetUp();
    StartMainWindow();
    const fs::path folder = fs::path(special.Path).parent_path();
    test::WriteAll(folder / "Demo.qbpav",
                   "[DEVICE]\r\nName=ATmega2560\r\nClock=16000000\r\n[FILES]\r\nCount=0\r\n[PNRA]\r\nFile=Demo.pnra\r\n");
    FMain->WMCopyData(platform::EncodeArgumentList({QString::fromStdString((folder / "Demo.qbpav").string())}));
    ExpectRefused("Error opening project", special);
    auto* designer = dynamic_cast<TProjectPNRA*>(FMain->GetActiveProject());
    ASSERT_NE(designer, nullptr) << "opened as a designer project";
    Dialogs.Clear();
    FMain->Action("actSaveProject")->trigger();
    EXPECT_EQ(platform::NonRegularFileKind(special.Path), special.Kind);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Designer file not saved");
  }
}

// A screen file to import, a picture to load into an image widget and the
// design's resource collection, on an open design.
TEST_F(SpecialInputsTest, AScreenAPictureAndAResourceCollectionThatAreNoRegularFiles) {
  StartMainWindow();
  TProjectPNRA* designer = OpenDemo();
  ASSERT_NE(designer, nullptr);
  ASSERT_TRUE(Dialogs.Shown().empty()) << ::testing::PrintToString(Said());
  TDisplayController& display = Display();
  const size_t screens = display.Model().Screens.size();
  qb::diagram::TOvDiagram& screen = display.DisplayForm().ActivePage()->OvDiagram();
  auto* resources =
      DesignerControllers().Get<qb::designer::TResourceCollectionController>(qb::workspace::dcResources);
  ASSERT_NE(resources, nullptr);
  resources->SetShowWindow([](qb::designer::TfrmResourceCollection& window) {
    window.show();
    window.hide();
    return int(QDialog::Rejected);
  });

  const auto specials = qb::test::SpecialFiles(FRoot / "inputs", "Input");
  ASSERT_GE(specials.size(), 2u);
  for (const auto& special : specials) {
    SCOPED_TRACE(special.Kind);
    TWatchdog watchdog("screen, picture, collection, " + special.Kind);
    const size_t steps = screen.UndoStack().Count();

    Dialogs.Clear();
    EXPECT_FALSE(display.ImportScreen(special.Path));
    ExpectRefused("Screen cannot be imported.", special);
    EXPECT_EQ(display.Model().Screens.size(), screens);

    // The picture's name ends in ".bmp", as the chooser offers.
    const std::string picture = special.Path + ".bmp";
    fs::rename(special.Path, picture);
    const qb::test::TSpecialFile pictureFile{special.Kind, picture};
    Dialogs.Clear();
    display.DisplayForm().LoadImage(picture);
    ExpectRefused("Cannot load image", pictureFile);

    // The collection beside the design, as the project names it.
    const std::string collection = platform::ChangeFileExt(designer->DesignerFileName, ".ers");
    fs::rename(picture, collection);
    const qb::test::TSpecialFile collectionFile{special.Kind, collection};
    qb::designer::ControlCenter().SendText("load resource collection from file", collection);
    Dialogs.Clear();
    qb::designer::ControlCenter().SendText("open resource collection", "");
    ExpectRefused("The resource collection cannot be read.", collectionFile);
    // A change to it is not written over the file it could not read.
    resources->Window().Collection().Modified = true;
    Dialogs.Clear();
    qb::designer::ControlCenter().SendText("save resource collection to file", "");
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_NE(Said()[0].find("could not be read and was left as it is"), std::string::npos) << Said()[0];
    EXPECT_EQ(platform::NonRegularFileKind(collection), special.Kind);
    resources->Window().Collection().Modified = false;
    fs::rename(collection, special.Path);

    EXPECT_EQ(screen.UndoStack().Count(), steps);
  }
}

// The import of an older project: its designer file or its project file no
// regular file. The import fails naming it; no backup is made, nothing is
// written.
TEST(SpecialInputs, AnOlderProjectToImport) {
  const fs::path root = qb::test::ScratchFolder("si-import");
  const std::string oldDesign =
      "PROJECT_INFO_START\r\nVERSION       = 5\r\nBOARD         = Generic_Resistive_320x240\r\n"
      "COMPILER      = BASIC\r\nCONTROLLER    = ILI9341_16bit\r\nDIMENSIONS    = 240x320\r\nPROJECT_INFO_END\r\n"
      "SCREEN_SECTION\r\nScreenCount=0\r\nSCREEN_SECTION_END\r\n";
  for (const bool designerSpecial : {true, false}) {
    const char* name = designerSpecial ? "Old.pnra" : "Old.qbpav";
    const auto specials = qb::test::SpecialFiles(root / name, name);
    ASSERT_GE(specials.size(), 2u) << name;
    for (const auto& special : specials) {
      SCOPED_TRACE(std::string(name) + ", " + special.Kind);
      TWatchdog watchdog(std::string("import, ") + name + ", " + special.Kind);
      const fs::path folder = fs::path(special.Path).parent_path();
      if (designerSpecial)
        test::WriteAll(folder / "Old.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n");
      else
        test::WriteAll(folder / "Old.pnra", oldDesign);
      const auto before = fs::directory_iterator(folder);
      size_t entries = 0;
      for ([[maybe_unused]] const auto& e : before) ++entries;
      qb::designer::TProjectImport import;
      import.ProjectFile = (folder / "Old.qbpav").string();
      import.DesignerFile = (folder / "Old.pnra").string();
      import.BackupBase = (folder / "Backup").string();
      EXPECT_EQ(import.Run(), qb::designer::TProjectImport::irFailed);
      EXPECT_NE(import.Error.find(special.Path), std::string::npos) << import.Error;
      EXPECT_NE(import.Error.find("is not a regular file (" + special.Kind + ")"), std::string::npos) << import.Error;
      EXPECT_EQ(platform::NonRegularFileKind(special.Path), special.Kind);
      size_t after = 0;
      for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++after;
      EXPECT_EQ(after, entries) << "no backup, no new file";
      const fs::path other = folder / (designerSpecial ? "Old.qbpav" : "Old.pnra");
      EXPECT_EQ(test::ReadAll(other), designerSpecial ? "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n" : oldDesign);
    }
  }
}

}  // namespace
}  // namespace test_special_inputs
}  // namespace qb::ide
