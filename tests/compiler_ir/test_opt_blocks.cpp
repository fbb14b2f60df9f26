// Splitting routines into basic blocks, edges and depths.
#include "tests/compiler_ir/test_opt_fixture.h"

using namespace qb;
using namespace qb::testing;

namespace {

// First and Last are both inclusive positions in the machine's instruction list, so {1, 2} is a
// block of two instructions.
std::vector<std::pair<int32_t, int32_t>> Bounds(const TOptimRoutine& r) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const auto& b : r.Blocks) out.emplace_back(b->First, b->Last);
  return out;
}

// Turns successor pointers into block numbers and keeps their order, which the tests below rely
// on.
std::vector<int32_t> SuccIndexes(const TOptimRoutine& r, int32_t block) {
  std::vector<int32_t> out;
  for (const TArrow& a : r.Block(block)->Succs) out.push_back(r.IndexOfBlock(a.Block));
  return out;
}

}  // namespace

TEST(BasicBlocks, StraightLineGivesTheEntryBlockAndOneBody) {
  IrFixture f;
  f.Begin();
  TSymbol* a = f.Var("a", tcByte);
  f.Copy(a, f.Const(1));
  f.Op(opAdd, a, a, f.Const(2));
  f.End();
  TOptimRoutine& r = f.FirstRoutine();
  // The begin marker at 0 is a block of its own, and the end marker at 3 belongs to no block.
  EXPECT_EQ(Bounds(r), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 2}}));
}

TEST(BasicBlocks, EmptyRoutineHasNoBlocksAndMarkersStayInTheLastBlock) {
  IrFixture f;
  f.Begin();
  f.End();
  // With nothing between the markers there is not even an entry block.
  EXPECT_TRUE(f.FirstRoutine().Blocks.empty());

  IrFixture g;
  g.Begin();
  g.Machine.EmitNop();
  g.Machine.EmitNop()->Kind = ikVarLocation;
  g.Machine.EmitNop()->Kind = ikVarLocation;
  g.End();
  // The nop ends a block, but the markers after it do not start one.
  EXPECT_EQ(Bounds(g.FirstRoutine()), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 3}}));
}

TEST(BasicBlocks, JumpsAndLabelsSplitAndConnect) {
  IrFixture f;
  f.Begin();
  TSymbol* a = f.Var("a", tcByte);
  const int32_t l1 = f.Labels.NewLabel();
  const int32_t l2 = f.Labels.NewLabel();
  f.Jump(opCopy, a, nullptr, l1);   // 1: to the very next block: fall-through only
  f.Machine.EmitLabel(l1);          // 2
  f.Jump(opNot, a, nullptr, l2);    // 3
  f.Copy(a, f.Const(1));            // 4
  f.Machine.EmitGoto(l1);           // 5
  f.Machine.EmitLabel(l2);          // 6: one block, not two
  f.Machine.EmitReturn(nullptr);    // 7
  f.End();
  TOptimRoutine& r = f.FirstRoutine();
  ASSERT_EQ(Bounds(r), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {2, 3}, {4, 5}, {6, 7}}));
  // FirstRoutine only splits the routine into blocks. The successor lists are filled here and must
  // exist before they are read.
  BuildEdges(r);
  EXPECT_EQ(SuccIndexes(r, 0), (std::vector<int32_t>{1}));
  // The jump's target is also the block it falls into, so there is one edge and not two.
  EXPECT_EQ(SuccIndexes(r, 1), (std::vector<int32_t>{2}));
  EXPECT_EQ(SuccIndexes(r, 2), (std::vector<int32_t>{4, 3}));  // jump target first
  EXPECT_EQ(SuccIndexes(r, 3), (std::vector<int32_t>{2}));
  EXPECT_TRUE(SuccIndexes(r, 4).empty());
  // The longest way from the entry is 0, 1, 2 and then 3 or 4, which is three edges. The edge from
  // 3 back to 2 adds nothing.
  EXPECT_EQ(ComputeDepths(r), 3);
  EXPECT_EQ(r.Block(4)->Depth, 3);
  EXPECT_EQ(r.Block(3)->Depth, 3);
  // The loop edge back to block 2 is retreating.
  EXPECT_EQ(r.Block(3)->Succs[0].Executable, 0);
  EXPECT_EQ(r.Block(2)->Succs[0].Executable, 1);
}

TEST(BasicBlocks, JumpTargetsAreLabelNumbersEvenWhenNamesRepeat) {
  IrFixture f;
  f.Begin();
  TSymbol* a = f.Var("a", tcByte);
  const int32_t end1 = f.Labels.NewEndLabel();
  const int32_t end2 = f.Labels.NewEndLabel();
  // Both labels print the same text, so a search by name could take end1 for end2. The jump must
  // reach block 3, which starts at instruction 4, and not only its fall-through block 2.
  ASSERT_EQ(f.Labels.Strings(end1), f.Labels.Strings(end2));
  f.Jump(opCopy, a, nullptr, end2);  // 1
  f.Machine.EmitLabel(end1);         // 2
  f.Copy(a, f.Const(1));             // 3
  f.Machine.EmitLabel(end2);         // 4
  f.End();
  TOptimRoutine& r = f.FirstRoutine();
  BuildEdges(r);
  EXPECT_EQ(SuccIndexes(r, 1), (std::vector<int32_t>{3, 2}));
}

TEST(DefUsesObjs, AddsEachInstructionOnce) {
  TinstMIR i1, i2;
  TDefUsesObjs d;
  EXPECT_EQ(d.Add(&i1, 7), 1);
  EXPECT_EQ(d.Add(&i2, 8), 2);
  // A repeated instruction returns 0 instead of the new count, and its first value, 7, is kept
  // rather than replaced by 9.
  EXPECT_EQ(d.Add(&i1, 9), 0);
  EXPECT_EQ(d.Values, (std::vector<int32_t>{7, 8}));
}
