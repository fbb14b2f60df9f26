// The Library Manager after the project made its device model anew, as a
// build does once it has compiled the device's unit: the libraries the
// installation lacks are still named from the device's description, build
// after build, and the tree lists the device's libraries.
#include "ide/common/dialogs.h"
#include "ide/projects/library_manager.h"
#include "tests/ide_insight/library_fixture.h"

namespace qb::ide {
namespace test_library_device_reload {
namespace {

class LibraryDeviceReloadTest : public LibraryManagerTest {
 protected:
  void SetUp() override {
    LibraryManagerTest::SetUp();
    Project.CompilerFolder = Ide.string() + "/";
    Project.SetDevice("ATmega328P");
    ASSERT_TRUE(Project.DeviceModelLoaded());
    Window = std::make_unique<TfrmLibraryManager>(Ide.string(), Dialogs);
    Window->SetProject(&Project);
    Window->OnMissingLibraries = [this](const std::vector<std::string>& aliases) { Missing.push_back(aliases); };
  }
  TScriptedDialogs Dialogs;
  std::unique_ptr<TfrmLibraryManager> Window;
  std::vector<std::vector<std::string>> Missing;
};

TEST_F(LibraryDeviceReloadTest, TheManagerFollowsTheProjectsNewDeviceModel) {
  Project.Useses = {"Beta", "TFT"};
  Window->StoreCheckedLibraries(Project);
  ASSERT_EQ(Missing.size(), 1u);
  EXPECT_EQ(Missing[0], std::vector<std::string>{"TFT"});

  // Two builds, each setting the device again afterwards.
  for (int build = 0; build < 2; ++build) {
    Project.SetDevice(Project.DeviceName);
    ASSERT_TRUE(Project.DeviceModelLoaded());
    Window->StoreCheckedLibraries(Project);
    ASSERT_EQ(Missing.size(), size_t(build) + 2);
    EXPECT_EQ(Missing.back(), std::vector<std::string>{"TFT"});
  }
  Window->FillLibraryTree(true);
  ASSERT_GT(Window->Model->rowCount(), 0);
  QModelIndex root = Window->Model->index(0, 0);
  std::vector<std::string> aliases;
  for (int l = 0; l < Window->Model->rowCount(root); ++l)
    aliases.push_back(Window->Model->NodeData(Window->Model->index(l, 0, root))->Text);
  for (const char* alias : {"Alpha", "Beta", "Gamma"})
    EXPECT_NE(std::find(aliases.begin(), aliases.end(), alias), aliases.end()) << alias;

  // A device that no longer loads leaves the manager without a device:
  // nothing is named missing.
  Project.CompilerFolder = (Base / "nowhere").string() + "/";
  Project.SetDevice(Project.DeviceName);
  ASSERT_FALSE(Project.DeviceModelLoaded());
  Window->StoreCheckedLibraries(Project);
  EXPECT_EQ(Missing.size(), 3u);
}

}  // namespace
}  // namespace test_library_device_reload
}  // namespace qb::ide
