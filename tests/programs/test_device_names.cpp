// A program's own names beside the device's definition unit: short variable
// names (i, s, t, n, c, v, h) that the status register's bits could take
// compile and run alike on a classic and an XMEGA device.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_device_names {
namespace {

TEST(DeviceNames, ShortVariableNamesWorkOnEveryCore) {
  const char* const names[] = {"i", "s", "t", "n", "c", "v", "h"};
  // The loop sums 1 to 5 into s; each further name holds one more than the
  // one before it.
  const uint64_t expected[] = {5, 15, 16, 17, 18, 19, 20};
  for (const char* device : {"ATmega328P", "ATxmega128A1"}) {
    SCOPED_TRACE(device);
    const uint32_t base = SimDeviceModel(device).RamStart + 0x80;
    std::string source = "program names\n";
    for (size_t k = 0; k < std::size(names); ++k)
      source += std::string("dim ") + names[k] + " as byte absolute " + HexText(base + static_cast<uint32_t>(k)) + "\n";
    source +=
        "main:\n"
        "  s = 0\n"
        "  for i = 1 to 5\n"
        "    s = s + i\n"
        "  next i\n"
        "  t = s + 1\n"
        "  n = t + 1\n"
        "  c = n + 1\n"
        "  v = c + 1\n"
        "  h = v + 1\n"
        "end.\n";
    const TBuiltProgram b = BuildProgram(source, device, {}, "names");
    ASSERT_TRUE(b.Ok) << b.Output;
    const TProgramRun ours = RunInOurSimulator(b.HexFile, device);
    ASSERT_TRUE(ours.Finished) << ours.Error;
    for (size_t k = 0; k < std::size(names); ++k)
      EXPECT_EQ(ours.Byte(base + static_cast<uint32_t>(k)), expected[k]) << names[k];
    if (SimavrKnows(device)) {
      const TProgramRun ref = RunInSimavr(b.HexFile, device);
      ASSERT_TRUE(ref.Finished) << ref.Error;
      for (size_t k = 0; k < std::size(names); ++k)
        EXPECT_EQ(ref.Byte(base + static_cast<uint32_t>(k)), expected[k]) << names[k];
    }
  }
}

}  // namespace
}  // namespace test_device_names
}  // namespace qb::test
