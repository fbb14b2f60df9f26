// Deferred insertions, SSA version table, pointer targets and live ranges.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compiler/ir/dataflow.h"
#include "compiler/ir/mir_machine.h"

using namespace qb;

namespace {

// A no-op whose Tag is its only identity, so a test can read from the tags where each instruction
// ended up after the insertions.
std::unique_ptr<TinstMIR> Marker(int32_t tag) {
  auto i = std::make_unique<TinstMIR>();
  i->Kind = ikNop;
  i->Tag = tag;
  return i;
}

std::vector<int32_t> Tags(const TMIRmachine& m) {
  std::vector<int32_t> tags;
  for (int32_t k = 0; k < m.Count(); ++k) tags.push_back(m.Items(k)->Tag);
  return tags;
}

}  // namespace

// Positions name indexes of the machine's list before any insertion. Marker 103 goes in at 3 and
// pushes old tag 5 to index 6, yet the three items for position 5 still land directly in front of
// tag 5.
TEST(SortedInsertList, EqualPositionsKeepInsertionOrderAndStandBeforeTheOldInstruction) {
  TMIRmachineAvr m;
  for (int32_t k = 0; k < 8; ++k) m.Add(Marker(k));  // tags 0..7 at indexes 0..7
  TSortedInsertList list;
  // Added out of order on purpose: the list keeps itself sorted by position, so 103 moves to the
  // front, while 105 and 205, both at 5, stay in the order they were added.
  list.Add(Marker(105), 5);
  list.Add(Marker(103), 3);
  list.Add(Marker(205), 5);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(0)->Position, 3);
  EXPECT_EQ(list.Item(1)->Instr->Tag, 105);
  EXPECT_EQ(list.Item(2)->Instr->Tag, 205);
  // AddBefore goes in front of items of the same position.
  list.AddBefore(Marker(305), 5);
  EXPECT_EQ(list.Item(1)->Instr->Tag, 305);
  list.InsertIntoMachine(m);
  EXPECT_EQ(Tags(m), (std::vector<int32_t>{0, 1, 2, 103, 3, 4, 305, 105, 205, 5, 6, 7}));
}

TEST(SortedInsertList, InsertsObjectsIntoAnyList) {
  int a = 1, b = 2, c = 3;
  std::vector<int*> list{&a, &c};
  TSortedInsertList inserts;
  inserts.Add(std::make_unique<TInsertObjectItem>(&b, 1));
  inserts.Add(std::make_unique<TInsertObjectItem>(&c, 9));  // beyond the end: appended
  inserts.InsertInto(list);
  EXPECT_EQ(list, (std::vector<int*>{&a, &b, &c, &c}));
}

// Ranges include both ends. 10..12 and 13..15 leave no index between them and become 10..15,
// whereas 10..12 and 15..16 leave 13 and 14 uncovered and stay apart.
TEST(InstanceInfo, AddRangeMergesTouchingRangesAndKeepsOthersSorted) {
  struct Case {
    std::vector<std::pair<int, int>> added;
    std::vector<std::pair<int, int>> expected;
  };
  const Case cases[] = {
      {{{10, 12}, {13, 15}}, {{10, 15}}},               // start one after the end
      {{{10, 12}, {12, 14}}, {{10, 14}}},               // start at the end
      {{{13, 15}, {10, 12}}, {{10, 15}}},               // end touches the next start
      {{{10, 12}, {16, 18}, {13, 15}}, {{10, 18}}},     // fills the gap: all joined
      {{{20, 22}, {10, 12}, {15, 16}}, {{10, 12}, {15, 16}, {20, 22}}},
  };
  for (const Case& c : cases) {
    TInstanceInfo info;
    // A new range may close the gap between two stored ones: with 10..12 and 16..18 present,
    // adding 13..15 touches both and leaves the single range 10..18.
    for (auto [first, last] : c.added) info.AddRange(TBlockScope(nullptr, first, last));
    std::vector<std::pair<int, int>> got;
    for (const auto& r : info.Ranges) got.emplace_back(r->FirstIndex, r->LastIndex);
    EXPECT_EQ(got, c.expected);
  }
  TInstanceInfo info;
  // With the last argument set, the range is not recorded at all, not merely kept apart from its
  // neighbours.
  info.AddRange(TBlockScope(nullptr, 1, 2, /*noMerge=*/1));
  EXPECT_TRUE(info.Ranges.empty());
}

TEST(DefinitionList, VersionsAreNamedCountedAndScoped) {
  TSymbolPool pool;
  TSymbol* owner = pool.NewSymbol();
  owner->SetKind(skFunction);
  // The function needs its routine content here because Exclude enters the variable in the owner's
  // DataFlowSymbols, which is checked further down.
  owner->Routine = std::make_unique<TFuncContent>();
  TSymbol* count = pool.NewSymbol();
  count->Name = count->AsmName = "count";
  count->Owner = owner;
  TBasicBlock b1, b2;

  TDefinitionList defs(&pool);
  defs.AddVersion(count, &b1);
  bool found = false;
  TSymbol* v1 = defs.CurrentVersion(count, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(v1->Name, "count_1");
  EXPECT_EQ(v1->AsmName, "count_1");
  EXPECT_EQ(v1->StorageClass, scNumberedCopy);
  EXPECT_EQ(v1->CopyOf, count);
  EXPECT_EQ(v1->Owner, nullptr);
  EXPECT_EQ(defs.LastWhere, &b1);

  // Mark opens a scope. PopScope makes count_1 current again, but the numbering has gone on to
  // count_2 and the variable's group still has three entries after the two versions made.
  defs.Mark();
  defs.AddVersion(count, &b2);
  EXPECT_EQ(defs.CurrentVersion(count, found)->Name, "count_2");
  EXPECT_TRUE(defs.DefinedIn(count, &b2));
  defs.PopScope();
  EXPECT_EQ(defs.CurrentVersion(count, found), v1);
  ASSERT_NE(defs.GroupOf(count), nullptr);
  EXPECT_EQ(defs.GroupOf(count)->size(), 3u);

  // Excluding makes the versions parts of the variable.
  defs.Exclude(count, false);
  // For an excluded variable the lookup returns the variable itself with found false, not null, so
  // the result can still serve as an operand.
  EXPECT_EQ(defs.CurrentVersion(count, found), count);
  EXPECT_FALSE(found);
  EXPECT_EQ(v1->Owner, count);
  EXPECT_EQ(v1->StorageClass, scLocal);
  EXPECT_EQ(owner->Routine->DataFlowSymbols, (TSymbolList{count}));
  // An excluded variable gets no new version. The one entry left comes from the first AddVersion;
  // the second went with its scope.
  defs.AddVersion(count, &b1);
  EXPECT_EQ(defs.VersionCount(), 1);
}

TEST(DefinitionList, ManyVersionsOfOneVariableExcludeItBeyondAThousandEntries) {
  TSymbolPool pool;
  TSymbol* other = pool.NewSymbol();
  TSymbol* busy = pool.NewSymbol();
  TBasicBlock b;
  TDefinitionList defs(&pool);
  // 979 + 21 = 1000 entries, exactly at the limit. The next call still adds one; the call after it
  // finds 1001 and excludes the variable instead of adding.
  for (int k = 0; k < 979; ++k) defs.AddVersion(other, &b);
  for (int k = 0; k < 21; ++k) defs.AddVersion(busy, &b);
  ASSERT_EQ(defs.VersionCount(), 1000);
  defs.AddVersion(busy, &b);  // exactly 1000 entries: still made
  EXPECT_EQ(defs.VersionCount(), 1001);
  EXPECT_FALSE(defs.IsExcluded(busy));
  defs.AddVersion(busy, &b);  // 1001 entries and 22 of them for busy
  // The entries busy already had stay in the total after its exclusion, so the table remains above
  // the limit for the next call on other.
  EXPECT_EQ(defs.VersionCount(), 1001);
  EXPECT_TRUE(defs.IsExcluded(busy));
  defs.AddVersion(other, &b);  // "other" has far more than 20 as well
  EXPECT_TRUE(defs.IsExcluded(other));
}

// Without the second argument set, Exclude leaves a variable placed in a register alone and
// reports nothing; a caller has to ask IsExcluded to learn whether it took effect.
TEST(DefinitionList, RegisterVariablesAreExcludedOnlyWhenAskedToRestore) {
  TSymbolPool pool;
  TSymbol* reg = pool.NewSymbol();
  reg->Space = spRx;
  reg->Address = 4;
  reg->StorageClass = scParameter;
  TDefinitionList defs(&pool);
  defs.Exclude(reg, false);
  EXPECT_FALSE(defs.IsExcluded(reg));
  defs.Exclude(reg, true);
  EXPECT_TRUE(defs.IsExcluded(reg));
  // The register number 4 is kept in FirstRecord before Address is cleared, so the former place
  // can still be found once the symbol has lost its address and storage class.
  EXPECT_EQ(reg->FirstRecord, 4);
  EXPECT_EQ(reg->Address, kNoAddress);
  EXPECT_EQ(reg->StorageClass, scNone);
}

// A variable needs a phi in a block that lies in the dominance frontier of a block defining it. x
// is defined in left and right, both with join in their frontier, and is still listed once; y is
// defined in entry, whose frontier is empty.
TEST(DefinitionList, NeedingPhiFollowsTheDominanceFrontiers) {
  TSymbolPool pool;
  TSymbol* x = pool.NewSymbol();
  TSymbol* y = pool.NewSymbol();
  TBasicBlock entry, left, right, join;
  TDefinitionList defs(&pool);
  // The two lists run in parallel: the frontier at each position belongs to the block at the same
  // position, so their order must match.
  defs.SetDominance({&left, &right, &join, &entry}, {{&join}, {&join}, {}, {}});
  defs.AddVersion(x, &left);
  defs.AddVersion(y, &entry);
  defs.AddVersion(x, &right);
  EXPECT_EQ(defs.NeedingPhi(&join), (TSymbolList{x}));
  EXPECT_TRUE(defs.NeedingPhi(&left).empty());
}

TEST(PointerAliasList, TargetsAreScopedAndUnknownPointersShareTheEmptySet) {
  TSymbolPool pool;
  TSymbol* p = pool.NewSymbol();
  TSymbol* q = pool.NewSymbol();
  TSymbol* a = pool.NewSymbol();
  TSymbol* b = pool.NewSymbol();
  TPointerAliasList alias;
  EXPECT_EQ(&alias.Targets(q), &alias.Targets(q));
  // Compares addresses, not contents: a pointer without known targets yields the shared EmptySet,
  // so writing to that result would change the answer for every unknown pointer.
  EXPECT_EQ(&alias.Targets(q), &alias.EmptySet);
  alias.AddTarget(p, a);
  alias.AddTarget(p, a);
  EXPECT_EQ(alias.Targets(p), (TSymbolList{a}));
  alias.Mark();
  // SetTarget replaces the set where AddTarget extends it; the replacement lasts until PopScope,
  // which brings back the set holding a.
  alias.SetTarget(p, b);
  EXPECT_EQ(alias.Targets(p), (TSymbolList{b}));
  alias.PopScope();
  EXPECT_EQ(alias.Targets(p), (TSymbolList{a}));

  alias.NoteDeref(p);
  EXPECT_TRUE(alias.Derefs.empty());  // not active
  // Dereferences are recorded only between Enter and Leave, and Leave empties the record, so
  // Derefs has to be read before it.
  alias.Enter();
  alias.NoteDeref(p);
  EXPECT_EQ(alias.Derefs.size(), 1u);
  alias.Leave();
  EXPECT_TRUE(alias.Derefs.empty());
}

// The definition at 3 with uses at 5 and 7 gives 3..7. b2 uses v without defining it, so the value
// is live on entry and its range starts at the block's first index: 11..14, not 14..14.
TEST(AutoDefUsesList, RangesRunFromTheDefinitionToTheLastUse) {
  TSymbolPool pool;
  TSymbol* v = pool.NewSymbol();
  v->StorageClass = scTemporary;
  TBasicBlock b1(1, 10), b2(11, 20);
  TAutoDefUsesList list;
  list.VisibleVariables.push_back(v);
  list.EnterBlock(&b1);
  list.Define(v, 3);
  list.Use(v, 5);
  list.Use(v, 7);
  // b2 is entered while b1 is still open, so the definition made in b1 remains visible to the use
  // at 14; the two LeaveBlock calls then close the blocks in reverse order.
  list.EnterBlock(&b2);
  list.Use(v, 14);
  list.LeaveBlock();  // b2 defined nothing
  list.LeaveBlock();
  ASSERT_EQ(list.ClosedSymbols, (TSymbolList{v}));
  // Instances are built after both blocks are left, when v has been closed. The two ranges belong
  // to one instance, since a single definition feeds the uses in both blocks.
  list.BuildInstances();
  ASSERT_EQ(list.Instances.size(), 1u);
  const auto& ranges = list.Instances[0]->Ranges;
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0]->FirstIndex, 3);
  EXPECT_EQ(ranges[0]->LastIndex, 7);
  EXPECT_EQ(ranges[1]->FirstIndex, 11);
  EXPECT_EQ(ranges[1]->LastIndex, 14);
}

TEST(CallInfoList, RoutinesRegistersAndPairs) {
  TSymbolPool pool;
  TSymbol* f = pool.NewSymbol();
  TSymbol* g = pool.NewSymbol();
  TSymbol* s = pool.NewSymbol();
  TCallInfoList calls;
  calls.AddRoutine(f, 77);
  // The first data given for a routine wins: f keeps 77. AddItem then takes 77 in place of its own
  // 5 for f, while g, which was never added, keeps the 5.
  calls.AddRoutine(f, 99);
  calls.SetRegs(f, 0x30, 1);
  // The last argument selects a separate register set, so this does not overwrite the 0x30 stored
  // under 1. A routine without an entry reads as 0.
  calls.SetRegs(f, 0x0C, 2);
  EXPECT_EQ(calls.GetRegs(f, 1), 0x30u);
  EXPECT_EQ(calls.GetRegs(f, 2), 0x0Cu);
  EXPECT_EQ(calls.GetRegs(g, 1), 0u);
  EXPECT_EQ(calls.AddItem(5, nullptr, f, nullptr)->Data, 77);
  EXPECT_EQ(calls.AddItem(5, nullptr, g, nullptr)->Data, 5);
  int o1 = 0, o2 = 0;
  // The pair is keyed by the symbol and the object's address together; the 3 goes into the symbol
  // itself, as CallInfoByte.
  calls.AddPair(s, &o1, 3);
  EXPECT_EQ(s->CallInfoByte, 3);
  EXPECT_TRUE(calls.HasPair(s, &o1));
  EXPECT_FALSE(calls.HasPair(s, &o2));
  TParamInfoList params;
  // Adding at index 2 grows the lists to three, so indexes 0 and 1 exist as well.
  params.Add(2, 42);
  ASSERT_EQ(params.Lists.size(), 3u);
  EXPECT_EQ(params.Lists[2], (std::vector<intptr_t>{42}));
}
