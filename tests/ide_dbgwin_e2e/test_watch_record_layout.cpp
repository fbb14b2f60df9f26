// Record members in the watch list lie where the compiler put them: a
// record of members of one, two and four bytes is built with the real
// qbavr (-DBG), its debug file is loaded into the simulator, the program
// fills every member through the compiled code and the watch's member
// nodes must name the addresses the code wrote and read back its values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/sim/intel_hex.h"
#include "ide/debugger-tools/core/watch_tree.h"
#include "tests/support/program_run.h"

namespace qb::ide {
namespace test_watch_record_layout {
namespace {

const char* const kProgram =
    "program reclayout\r\n"
    "structure TMix\r\n"
    "  dim a as byte\r\n"
    "  dim w as word\r\n"
    "  dim b as byte\r\n"
    "  dim l as longint\r\n"
    "  dim c as char\r\n"
    "  dim f as float\r\n"
    "  dim s as short\r\n"
    "end structure\r\n"
    "dim pad as byte\r\n"
    "dim m as TMix\r\n"
    "main:\r\n"
    "  pad = 1\r\n"
    "  m.a = 0x11\r\n"
    "  m.w = 0x2233\r\n"
    "  m.b = 0x44\r\n"
    "  m.l = 0x55667788\r\n"
    "  m.c = \"Z\"\r\n"
    "  m.f = 1.5\r\n"
    "  m.s = -5\r\n"
    "  while 1 = 1\r\n"
    "  wend\r\n"
    "end.\r\n";

TEST(WatchRecordLayout, MembersLieWhereTheCompiledCodeWritesThem) {
  const test::TBuiltProgram built = test::BuildProgram(kProgram, "ATmega328P", {"-DBG"}, "reclayout");
  ASSERT_TRUE(built.Ok) << built.Output;

  TAVRSimulator sim(test::SimDeviceModel("ATmega328P"));
  ASSERT_EQ(sim.LoadDebugFile(built.Folder + "reclayout.dbg"), "");
  THexImage image;
  ASSERT_EQ(LoadIntelHexFile(built.HexFile, image), "");
  TExecuteLimits limits;
  limits.Budget = 1'000'000;
  limits.StopWords = test::SelfJumps(image);
  ASSERT_EQ(sim.Execute(limits).Reason, esAddress);

  const int32_t at = sim.GlobalWatches->IndexOf("_m");
  ASSERT_GE(at, 0);
  TWatchClass* m = sim.GlobalWatches->Objects(at);
  const int32_t base = m->Symbol->Address;
  ASSERT_GT(base, 0);

  // The compiled code's stores: every member right after the one before,
  // with no gap before the word, the long or the float.
  auto bytes = [&](int32_t offset, int count) {
    std::vector<int> out;
    for (int k = 0; k < count; ++k) out.push_back(sim.ReadData(base + offset + k));
    return out;
  };
  EXPECT_EQ(bytes(0, 8), (std::vector<int>{0x11, 0x33, 0x22, 0x44, 0x88, 0x77, 0x66, 0x55}));
  EXPECT_EQ(bytes(8, 1), (std::vector<int>{'Z'}));
  EXPECT_EQ(bytes(9, 4), (std::vector<int>{0x00, 0x00, 0xC0, 0x3F}));  // 1.5 as IEEE single
  EXPECT_EQ(bytes(13, 1), (std::vector<int>{0xFB}));

  TWatchTree tree;
  tree.Bind(&sim);
  TWatchNode* node = tree.AddWatch(-1, 0, m);
  ASSERT_NE(node, nullptr);
  struct TMember {
    const char* Name;
    int32_t Offset;
    const char* Value;
  };
  const TMember expected[] = {{"a", 0, "17"},        {"w", 1, "8755"},           {"b", 3, "68"},
                              {"l", 4, "1432778632"}, {"c", 8, "'Z'"},           {"f", 9, "1.500000E+000"},
                              {"s", 13, "-5"}};
  ASSERT_EQ(node->Children.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const TWatchClass& e = *node->Children[i]->Entry;
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(e.Symbol->Name, expected[i].Name);
    EXPECT_EQ(e.MemberOffset, expected[i].Offset);
    EXPECT_EQ(tree.GetWatchAddress(e), base + expected[i].Offset);
    EXPECT_EQ(tree.FormatValue(e), expected[i].Value);
  }
}

}  // namespace
}  // namespace test_watch_record_layout
}  // namespace qb::ide
