// Jobs through the emulated programmer of a chip folder, each run a new
// start of the program over the same files: every listed device comes up
// and is erased.
#include <gtest/gtest.h>

#include "programmer/link/device_table.h"
#include "tests/programmer_core/folder_job.h"
#include "tests/support/scratch.h"

namespace qb::programmer::test {
namespace {

namespace fs = std::filesystem;

// Every device of the device list comes up in a chip folder and an erase
// job leaves its flash erased, its size that of the device.
TEST(FolderJobs, EveryListedDeviceIsErasedThroughAChipFolder) {
  const fs::path root = qb::test::ScratchFolder("folder-erase");
  ASSERT_EQ(ProgrammerDeviceList().size(), 95u);
  for (const std::string& device : ProgrammerDeviceList()) {
    SCOPED_TRACE(device);
    const DeviceInfo* info = FindProgrammerDevice(device);
    ASSERT_NE(info, nullptr);
    ASSERT_GT(info->FlashBytes, 0u);
    const fs::path chip = ChipFolder(root / device, device);
    WriteText(chip / "flash.bin", std::string(info->FlashBytes, '\0'));
    const TFolderJob run = RunFolderJob(chip, root / "config", {"-P" + device, "-E", "-Q"});
    ASSERT_EQ(run.OpenError, "");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(ReadText(chip / "flash.bin"), std::string(info->FlashBytes, '\xFF'));
  }
}

}  // namespace
}  // namespace qb::programmer::test
