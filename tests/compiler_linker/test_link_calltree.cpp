// The call-depth report: the indented call tree of every entry routine, the
// stack depth it adds up to and the overflow information.
#include "link_fixture.h"

namespace qb::linktest {
namespace test_link_calltree {
namespace {

int CountInfo(const TMessages& m, const std::string& start) {
  int n = 0;
  for (const auto& e : m.All) n += e.Number == 4 && e.Kind == 1 && e.Text.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

TEST(LinkCallTree, SharedCalleeIsRepeatedUnderEachCaller) {
  TLink link;
  TUnit u("prog");
  TSymbol* c = u.Routine("C", {I(iRET)});
  TSymbol* a = u.Routine("A", {I(iCALL, S(c)), I(iRET)});
  TSymbol* b = u.Routine("B", {I(iCALL, S(c)), I(iRET)});
  u.Calls(a, c);
  u.Calls(b, c);
  TSymbol* m = u.Main({I(iCALL, S(a)), I(iCALL, S(b))});
  u.Calls(m, a);
  u.Calls(m, b);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  const std::vector<std::string> expected{"main", "\tA", "\t\tC", "\tB", "\t\tC"};
  EXPECT_EQ(link.Linker.CallerTableLines(), expected);
  EXPECT_EQ(ReadLines(link.Folder.File("prog_callertable.txt")), expected);
  // Three frames of 4 bytes (return address and frame pointer) on the
  // deepest path main, A, C.
  EXPECT_EQ(link.Linker.TotalStackDepth(), 12);
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow"), 0) << link.Messages.Text();
}

TEST(LinkCallTree, RecursionIsReportedOnceAndEndsTheCallersWalk) {
  TLink link;
  TUnit u("prog");
  TSymbol* a = u.Routine("A", {I(iRET)});
  TSymbol* b = u.Routine("B", {I(iRET)});
  TSymbol* d = u.Routine("D", {I(iRET)});
  u.Calls(a, b);
  u.Calls(b, a);
  u.Calls(b, d);  // after the recursive call: not walked
  u.Calls(d, b);
  TSymbol* m = u.Main({I(iCALL, S(a)), I(iCALL, S(d))});
  u.Calls(m, a);
  u.Calls(m, d);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  const std::vector<std::string> expected{"main", "\tA", "\t\tB", "\t\t\tA | Recursion.", "\tD", "\t\tB",
                                          "\t\t\tA | Recursion."};
  EXPECT_EQ(link.Linker.CallerTableLines(), expected);
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow: recursion or cross-calling detected."), 1)
      << link.Messages.Text();
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow"), 1);
}

// A long call chain is walked without host recursion.
TEST(LinkCallTree, LongCallChain) {
  constexpr int kCount = 3000;
  TLink link("ATmega2560");
  TUnit u("prog");
  std::vector<TSymbol*> chain;
  for (int i = 0; i < kCount; ++i) chain.push_back(u.Routine("r" + std::to_string(i), {I(iRET)}));
  for (int i = 0; i + 1 < kCount; ++i) u.Calls(chain[static_cast<size_t>(i)], chain[static_cast<size_t>(i) + 1]);
  TSymbol* m = u.Main({I(iCALL, S(chain[0]))});
  u.Calls(m, chain[0]);
  link.Run({&u});
  const auto& lines = link.Linker.CallerTableLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kCount) + 1) << link.Messages.Text();
  EXPECT_EQ(lines.back(), std::string(kCount, '\t') + "r" + std::to_string(kCount - 1));
  // Devices above 64K words push three-byte return addresses.
  EXPECT_EQ(link.Linker.TotalStackDepth(), 5 * (kCount + 1));
  // 15005 bytes: more than the device's 8 KB of RAM, reported once for main.
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow: root function main"), 1) << link.Messages.Text();
  // The call group holds the chain in call order, each a level deeper.
  const TSymbolList& group = link.Linker.CallGroups().at(0);
  ASSERT_EQ(group.size(), static_cast<size_t>(kCount) + 1);
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(group[static_cast<size_t>(i) + 1]->Name, "r" + std::to_string(i));
    ASSERT_EQ(link.Linker.LinkOf(group[static_cast<size_t>(i) + 1])->CallDepth, i + 1);
  }
}

TEST(LinkCallTree, TreeDeeperThanTheStackIsReportedForItsRoot) {
  TLink link("ATtiny13A");
  TUnit u("prog");
  std::vector<TSymbol*> chain;
  for (int i = 0; i < 20; ++i) chain.push_back(u.Routine("r" + std::to_string(i), {I(iRET)}));
  for (int i = 0; i + 1 < 20; ++i) u.Calls(chain[static_cast<size_t>(i)], chain[static_cast<size_t>(i) + 1]);
  TSymbol* m = u.Main({I(iRCALL, S(chain[0]))});
  u.Calls(m, chain[0]);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  ASSERT_LT(link.Linker.StackSize(), 84);
  EXPECT_EQ(link.Linker.TotalStackDepth(), 84);
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow: root function main maximum depth exceeds stack size"),
            1)
      << link.Messages.Text();
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow"), 1);
}

// Two trees that each fit the stack but not together: no message for
// either root, then one for the roots together.
TEST(LinkCallTree, RootsTogetherDeeperThanTheStack) {
  int32_t stack = 0;
  {
    TLink probe("ATtiny13A");
    TUnit u("prog");
    u.Main({});
    u.Interrupt("isr", 2, {});
    ASSERT_EQ(probe.Run({&u}), 0) << probe.Messages.Text();
    stack = probe.Linker.StackSize();
  }
  ASSERT_GE(stack, 16);
  // Chains of routines of 4 bytes each: both trees deeper than half the
  // stack, neither deeper than the stack.
  const int frames = stack / 8 + 1;
  TLink link("ATtiny13A");
  TUnit u("prog");
  auto chain = [&u](const std::string& prefix, int count) {
    std::vector<TSymbol*> c;
    for (int i = 0; i < count; ++i) c.push_back(u.Routine(prefix + std::to_string(i), {I(iRET)}));
    for (int i = 0; i + 1 < count; ++i) u.Calls(c[static_cast<size_t>(i)], c[static_cast<size_t>(i) + 1]);
    return c.front();
  };
  TSymbol* mainChain = chain("m", frames - 1);
  TSymbol* isrChain = chain("i", frames - 1);
  TSymbol* m = u.Main({I(iRCALL, S(mainChain))});
  u.Calls(m, mainChain);
  TSymbol* isr = u.Interrupt("isr", 2, {I(iRCALL, S(isrChain))});
  u.Calls(isr, isrChain);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  ASSERT_EQ(link.Linker.StackSize(), stack);
  // The interrupt routine's own pushes of Z count as well.
  EXPECT_EQ(link.Linker.TotalStackDepth(), 2 * 4 * frames + 2);
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow: root function main"), 0) << link.Messages.Text();
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow: root function isr"), 0) << link.Messages.Text();
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow: root functions maximum depth exceeds stack size"), 1)
      << link.Messages.Text();
  EXPECT_EQ(CountInfo(link.Messages, "Possible stack overflow"), 1);
}

// A link that failed writes no report.
TEST(LinkCallTree, NoReportAfterErrors) {
  TLink link;
  WithDebugOutputs(link);
  TUnit u("prog");
  TSymbol* a = u.Routine("a", {I(iNOP), I(iNOP), I(iRET)}, 0x200);
  TSymbol* b = u.Routine("b", {I(iRET)}, 0x201);  // overlaps a
  TSymbol* m = u.Main({I(iCALL, S(a)), I(iCALL, S(b))});
  u.Calls(m, a);
  u.Calls(m, b);
  EXPECT_GT(link.Run({&u}), 0);
  EXPECT_TRUE(link.Linker.CallerTableLines().empty());
  EXPECT_FALSE(std::filesystem::exists(link.Folder.File("prog_callertable.txt")));
}

TEST(LinkCallTree, EveryEntryRoutineIsARoot) {
  TLink link;
  TUnit u("prog");
  u.Main({});
  u.Interrupt("isr", 2, {});
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  EXPECT_EQ(link.Linker.CallerTableLines(), (std::vector<std::string>{"main", "isr"}));
  // Two frames, and the two bytes of Z the interrupt routine pushes.
  EXPECT_EQ(link.Linker.TotalStackDepth(), 10);
}

// What a routine pushes beyond its frame counts: registers it saves around
// its code and spill pushes, at their deepest; the arguments of a call,
// which leave through the stack pointer after it, count while they are
// pushed and not on top of the callee, whose frame holds them. The frame
// pointer's pushes are the frame's own.
TEST(LinkCallTree, PushesBeyondTheFrameCount) {
  TLink link;
  TUnit u("prog");
  const TOp spl = N(0x5D), sph = N(0x5E);
  TSymbol* c = u.Routine("C", {I(iRET)});
  // Two registers saved, one argument byte pushed for C and released after
  // the call, then three spill pushes at once.
  TSymbol* a = u.Routine("A", {I(iPUSH, R(28)), I(iPUSH, R(29)), I(iPUSH, R(16)), I(iPUSH, R(17)),
                               I(iPUSH, R(24)), I(iCALL, S(c)), I(iIN, R(26), spl), I(iIN, R(27), sph),
                               I(iADIW, R(26), K(1)), I(iOUT, spl, R(26)), I(iOUT, sph, R(27)),
                               I(iPUSH, R(20)), I(iPUSH, R(21)), I(iPUSH, R(22)), I(iPOP, R(22)), I(iPOP, R(21)),
                               I(iPOP, R(20)), I(iPOP, R(17)), I(iPOP, R(16)), I(iPOP, R(29)), I(iPOP, R(28)),
                               I(iRET)});
  u.Calls(a, c);
  TSymbol* m = u.Main({I(iCALL, S(a))});
  u.Calls(m, a);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  // main 4 + A (4 + the most of: 2 saved + 3 spilled = 5 at the deepest,
  // 2 saved + C's frame of 4 = 6 at the call) = 14.
  EXPECT_EQ(link.Linker.TotalStackDepth(), 14);
}

TEST(LinkCallTree, FrameSizeCountsLocalsBitsAndParameters) {
  auto mcu = LoadDevice("ATmega328P");
  TAvrLinker linker;
  linker.SetMcuInfo(mcu.get());
  TSymbolPool pool;
  TSymbol* type = pool.NewSymbol();
  TSymbol* r = pool.NewSymbol();
  r->Routine = std::make_unique<TFuncContent>();
  auto local = [&](uint8_t code, int32_t size, uint8_t linkage = lkLocal, int32_t address = kNoAddress) {
    TSymbol* v = pool.NewSymbol();
    v->SetKind(skVariable);
    v->SetTypeCode(code);
    v->Size = size;
    v->BaseType = type;
    v->Linkage = linkage;
    v->Address = address;
    r->Routine->Locals->push_back(v);
    return v;
  };
  local(tcByte, 1);
  local(tcBit, 1);
  local(tcSBit, 1);
  local(tcWord, 2);  // the two bits before it take one byte
  for (int i = 0; i < 9; ++i) local(tcBit, 1);  // nine bits: two bytes
  local(tcWord, 2, lkAbsolute, 0x200);          // not in the frame
  local(tcWord, 2, lkRegister);                 // not in the frame
  local(tcNone, 4);                             // no type: not counted
  // A scalar local as the library file gives it: its type code, no type
  // symbol.
  local(tcWord, 2)->BaseType = nullptr;
  TSymbol* p = pool.NewSymbol();
  p->Size = 3;
  r->Routine->Params->push_back(p);
  // 4 + byte 1 + bits 1 + word 2 + bits 2 + word 2 + parameter 3
  EXPECT_EQ(linker.FrameSize(r), 15);
}

}  // namespace
}  // namespace test_link_calltree
}  // namespace qb::linktest
