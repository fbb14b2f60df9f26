// Programs on devices whose RAM ends above 0x7FFF: the stack starts at the
// end of RAM, so the simulator must hold those bytes for the program to come
// back from its first call and reach its end.
#include <gtest/gtest.h>

#include <string>

#include "suite_support.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace test_large_ram {
namespace {

TEST(LargeRam, ProgramsRunToTheirEndOnDevicesWithRamAbove32K) {
  const char* source =
      "program bigram\n"
      "dim a as byte\n"
      "dim w as word\n"
      "sub function Twice(dim v as word) as word\n"
      "  result = v + v\n"
      "end sub\n"
      "main:\n"
      "  a = 42\n"
      "  w = Twice(1234)\n"
      "end.\n";
  for (const char* device : {"ATmega256RFR2", "ATmega2564RFR2", "ATxmega384C3", "ATxmega384D3"}) {
    SCOPED_TRACE(device);
    const TBuiltProgram b = BuildProgram(source, device, {"-DBG", "-O0001113"}, "bigram");
    ASSERT_TRUE(b.Ok) << b.Output;
    const auto symbols = ReadListingSymbols(b.Folder + "bigram.lst");
    ASSERT_EQ(symbols.count("_a"), 1u);
    ASSERT_EQ(symbols.count("_w"), 1u);
    std::vector<std::pair<std::string, TProgramRun>> runs;
    runs.emplace_back("our simulator", RunInOurSimulator(b.HexFile, device));
    if (SimavrKnows(device)) runs.emplace_back("simavr", RunInSimavr(b.HexFile, device));
    for (const auto& [simulator, run] : runs) {
      SCOPED_TRACE(simulator);
      ASSERT_TRUE(run.Finished) << run.Error;
      EXPECT_EQ(run.Value(static_cast<uint32_t>(symbols.at("_a").Address), 1), 42u);
      EXPECT_EQ(run.Value(static_cast<uint32_t>(symbols.at("_w").Address), 2), 2468u);
    }
  }
}

}  // namespace
}  // namespace test_large_ram
}  // namespace qb::test
