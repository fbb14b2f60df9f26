// The built-in device table of the simulator against the generated device
// descriptions in the compiler folder's Defs/: every row must say what the
// description of the same device says.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/model/mcu_info.h"
#include "compiler/sim/sim_device.h"

namespace qb {
namespace test_sim_device {
namespace {

std::vector<std::string> BuiltinNames() {
  std::vector<std::string> names;
  std::stringstream list(BuiltinSimDeviceNames());
  for (std::string name; std::getline(list, name, ',');) {
    if (!name.empty() && name.front() == ' ') name.erase(0, 1);
    names.push_back(name);
  }
  return names;
}

TEST(SimDevice, EveryBuiltinRowMatchesItsDeviceDescription) {
  const std::vector<std::string> names = BuiltinNames();
  ASSERT_GE(names.size(), 10u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const TSimDevice* row = FindBuiltinSimDevice(name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Name, name);
    TMcuInfoAvr mcu;
    ASSERT_TRUE(mcu.LoadFromFile(std::string(QB_COMPILER_DIR) + "/Defs/" + name + ".qlk"));
    const TSimDevice d = SimDeviceFromMcu(mcu);
    EXPECT_EQ(row->FlashBytes, d.FlashBytes);
    EXPECT_EQ(row->RamStart, d.RamStart);
    EXPECT_EQ(row->RamEnd, d.RamEnd);
    EXPECT_EQ(row->Lte64KW, d.Lte64KW);
    EXPECT_EQ(row->Xmega, d.Xmega);
    // The flag follows from the size: at most 64K words is at most 128 KB.
    EXPECT_EQ(row->Lte64KW, row->FlashBytes <= 0x20000u);
  }
}

}  // namespace
}  // namespace test_sim_device
}  // namespace qb
