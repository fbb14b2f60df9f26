// SSA form in the AVR optimizer: construction (phi placement, renaming,
// exclusions, parameters), destruction (phi copies on edges, split
// conditional edges, parallel copies through the stack), argument-load order,
// registers saved at entry, and the fallback of routines too large for SSA.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "tests/compiler_avr_opt/test_avr_opt_support.h"

namespace qb {
namespace test_avr_ssa {
namespace {

using testing::AvrUnit;

// A unit whose routine is taken apart into blocks with SSA on.
struct SsaUnit : AvrUnit {
  SsaUnit() {
    Opt.SsaEnabled = 1;
    Opt.SetLevel(3);
  }
  TOptimRoutine& Build() {
    TOptimRoutine& r = FirstRoutine();
    Opt.ComputeFrontiers(r);
    Opt.BuildSsa(r);
    return FirstRoutine();
  }
  std::string Name(int32_t label) const { return Labels.Strings(label); }
  TSymbol* Register(int32_t address, int32_t size = 1) {
    TSymbol* r = Var("R" + std::to_string(address), size == 1 ? tcByte : tcWord, scGlobal, size);
    r->Address = address;
    r->Space = spRx;
    return r;
  }
  // Places a version in registers the way the allocation does.
  static void Place(TSymbol* version, int32_t address) {
    version->Address = address;
    version->Space = spRx;
    version->Linkage = lkNone;
    version->Name = version->AsmName = "R" + std::to_string(address);
  }
  TSymbol* Version(const std::string& name) const {
    for (int32_t k = 0; k < Machine.Count(); ++k) {
      const TinstMIR& i = *Machine.Items(k);
      for (TSymbol* s : {i.Dest, i.Src1, i.Src2})
        if (s != nullptr && s->Name == name) return s;
    }
    return nullptr;
  }
};

// ---------------------------------------------------------------------------
// Construction

// Both arms of a two-way branch assign x and the join reads it: the join
// gets one phi for x whose two arguments are the arms' versions, in the
// order of the join's predecessors (the arm that jumps to the join first,
// then the arm that falls through), and y's copy reads the phi's version. The arm that starts
// right after the conditional jump had no label; it gets one, which anchors
// that phi argument.
TEST(SsaConstruction, TwoWayAssignmentGivesOnePhiWithTwoArguments) {
  SsaUnit u;
  u.Begin();
  TSymbol* a = u.Global("a");
  TSymbol* x = u.Local("x");
  TSymbol* y = u.Global("y");
  const int32_t other = u.Label(), join = u.Label();
  u.Jump(opEqual, a, u.Const(0), other);
  u.Copy(x, u.Const(1));
  u.Machine.EmitGoto(join);
  u.Machine.EmitLabel(other);
  u.Copy(x, u.Const(2));
  u.Machine.EmitLabel(join);
  u.Copy(y, x);
  u.End();
  u.Build();
  const int32_t anchor = u.Labels.Count() - 1;  // made by the construction
  EXPECT_EQ(u.Body(), "condjump eq w1 a, 0:byte -> " + u.Name(other) + "\n" +
                          "label " + u.Name(anchor) + "\n" +
                          "assign copy w1 x_1 <- 1:byte\n"
                          "goto " + u.Name(join) + "\n" +
                          "label " + u.Name(other) + "\n" +
                          "assign copy w1 x_2 <- 2:byte\n" +
                          "label " + u.Name(join) + "\n" +
                          "assign phi w1 x_3 <- phi(x_1, x_2)\n"
                          "assign copy w1 y <- x_3\n");
  TSymbol* x3 = u.Version("x_3");
  ASSERT_NE(x3, nullptr);
  EXPECT_EQ(x3->StorageClass, scNumberedCopy);
  EXPECT_EQ(x3->CopyOf, x);
  EXPECT_EQ(u.Opt.PhiAnchors[x3], (std::vector<int32_t>{anchor, other}));
  EXPECT_TRUE(u.Failures.empty());
}

// A loop counter: the header merges the value from the back edge (the
// header's first predecessor: its own jump) with the one from before the
// loop, whose block gets an anchor label; a variable that is assigned before every
// read inside the loop gets no phi at the header (it is not alive there)
// and draws no warning.
TEST(SsaConstruction, LoopHeaderPhiOnlyForVariablesAliveThere) {
  SsaUnit u;
  u.Begin();
  TSymbol* i = u.Local("i");
  TSymbol* t = u.Local("t");
  TSymbol* g = u.Global("g");
  const int32_t head = u.Label();
  u.Copy(i, u.Const(0));
  u.Machine.EmitLabel(head);
  u.Copy(t, i);
  u.Op(opAdd, g, t, g);
  u.Op(opAdd, i, i, u.Const(1));
  u.Jump(opLess, i, u.Const(10), head);
  u.End();
  u.Build();
  const int32_t anchor = u.Labels.Count() - 1;
  EXPECT_EQ(u.Body(), "label " + u.Name(anchor) + "\n" +
                      "assign copy w1 i_1 <- 0:byte\n"
                      "label " + u.Name(head) + "\n" +
                      "assign phi w1 i_2 <- phi(i_3, i_1)\n"
                      "assign copy w1 t_1 <- i_2\n"
                      "assign add w1 g <- t_1, g\n"
                      "assign add w1 i_3 <- i_2, 1:byte\n"
                      "condjump lt w1 i_3, 10:byte -> " + u.Name(head) + "\n");
  EXPECT_TRUE(u.Failures.empty());
}

// Variables that stay in memory, as a table: the renaming leaves every
// reference to them alone. A read before any assignment also reports
// warning 162 once for the variable.
TEST(SsaConstruction, ExcludedVariablesKeepTheirSymbol) {
  struct Case {
    const char* what;
    bool warns;
    void (*body)(SsaUnit&, TSymbol* v);
  } cases[] = {
      {"address taken", false,
       [](SsaUnit& u, TSymbol* v) {
         u.Copy(v, u.Const(1));
         u.Op(opAddressOf, u.Global("p", tcWord), v);
       }},
      {"read before any assignment", true,
       [](SsaUnit& u, TSymbol* v) {
         u.Copy(u.Global("g"), v);
         u.Copy(v, u.Const(1));
       }},
      {"assigned on one path only", true,
       [](SsaUnit& u, TSymbol* v) {
         const int32_t skip = u.Label();
         u.Jump(opEqual, u.Global("a"), u.Const(0), skip);
         u.Copy(v, u.Const(1));
         u.Machine.EmitLabel(skip);
         u.Copy(u.Global("g"), v);
       }},
      {"volatile", false,
       [](SsaUnit& u, TSymbol* v) {
         v->SetVolatile(true);
         u.Copy(v, u.Const(1));
         u.Copy(u.Global("g"), v);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SsaUnit u;
    u.Begin();
    TSymbol* v = u.Local("v");
    c.body(u, v);
    u.End();
    u.Build();
    EXPECT_EQ(u.Body().find("v_"), std::string::npos) << u.Body();
    EXPECT_NE(u.Body().find(" v"), std::string::npos) << u.Body();
    const auto warnings = std::count_if(u.Failures.begin(), u.Failures.end(), [](const std::string& m) {
      return m.find("variable 'v' might not have been initialized") != std::string::npos;
    });
    EXPECT_EQ(warnings, c.warns ? 1 : 0);
  }
}

// A register parameter is read once, at entry, into a frame local that the
// body uses (and that is renamed like any local); the register itself
// becomes volatile so that no pass moves its read past a call. A routine
// whose inline assembly jumps out of its block is left as it is.
TEST(SsaConstruction, RegisterParameterIsCopiedAtEntryAndNoSsaRoutinesAreLeftAlone) {
  for (bool noSsa : {false, true}) {
    SCOPED_TRACE(noSsa);
    SsaUnit u;
    u.Begin("f");
    TSymbol* p = u.Var("p", tcByte, scParameter);
    p->Address = 2;
    p->Space = spRx;
    p->Owner = u.Routine;
    u.Routine->Routine->Params = std::make_shared<TSymbolList>(TSymbolList{p});
    u.Routine->Routine->NoSSA = noSsa;
    u.Copy(u.Global("g"), p);
    u.Op(opAdd, u.Global("h"), p, u.Const(1));
    u.End();
    const std::string before = u.Body();
    u.Build();
    if (noSsa) {
      EXPECT_EQ(u.Body(), before);
      continue;
    }
    EXPECT_EQ(u.Body(), "assign copy w1 p_1 <- p\n"
                        "assign copy w1 g <- p_1\n"
                        "assign add w1 h <- p_1, 1:byte\n");
    EXPECT_TRUE(p->Volatile);
    EXPECT_EQ(u.Machine.Items(1)->Src1, p);
    const TSymbol* local = u.Machine.Items(1)->Dest->CopyOf;
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->StorageClass, scLocal);
    EXPECT_EQ(local->Space, spData);
    ASSERT_TRUE(u.Routine->Routine->Locals);
    EXPECT_EQ(u.Routine->Routine->Locals->back(), local);
  }
}

// Register parameters of a routine whose first block heads a loop: the entry
// copies stand between the routine's begin and the loop's label, in a block
// of their own. That block, not the begin, is the loop header's entry
// predecessor, so it gets a label ahead of the copies and the header's phis
// name it for the entry edge. Through the whole AVR optimizer, the two
// values at entry are alive together into the loop and take two registers.
TEST(SsaConstruction, ParametersOfARoutineThatStartsWithALoop) {
  auto unit = [](SsaUnit& u, TSymbol*& count, TSymbol*& shade, int32_t& head) {
    u.Begin("AddRun");
    count = u.Var("count", tcByte, scParameter);
    shade = u.Var("shade", tcByte, scParameter);
    count->Address = 2;
    shade->Address = 3;
    for (TSymbol* p : {count, shade}) {
      p->Space = spRx;
      p->Owner = u.Routine;
    }
    u.Routine->Routine->Params = std::make_shared<TSymbolList>(TSymbolList{count, shade});
    TSymbol* total = u.Global("total", tcWord);
    head = u.Label();
    const int32_t done = u.Label();
    u.Machine.EmitLabel(head);
    u.Jump(opLessEqual, count, u.Const(0), done);
    u.Op(opAdd, total, total, shade);
    u.Op(opAdd, shade, shade, u.Const(2));
    u.Op(opSub, count, count, u.Const(1));
    u.Machine.EmitGoto(head);
    u.Machine.EmitLabel(done);
    u.End();
  };
  {
    SsaUnit u;
    TSymbol *count, *shade;
    int32_t head;
    unit(u, count, shade, head);
    u.Build();
    const std::string body = u.Body();
    // The labels the construction made: the entry block's and the loop
    // body's.
    ASSERT_EQ(u.Labels.Count(), 4);
    const int32_t entry = 2;
    const std::string start = "label " + u.Name(entry) + "\n" +
                              "assign copy w1 count_1 <- count\n"
                              "assign copy w1 shade_1 <- shade\n"
                              "label " + u.Name(head) + "\n";
    EXPECT_EQ(body.rfind(start, 0), 0u) << body;
    for (const char* phi : {"count_2 <- phi(count_1, count_3)", "shade_2 <- phi(shade_1, shade_3)"})
      EXPECT_NE(body.find(phi), std::string::npos) << body;
    EXPECT_EQ(u.Opt.PhiAnchors[u.Version("count_2")][0], entry);
    EXPECT_EQ(u.Opt.PhiAnchors[u.Version("shade_2")][0], entry);
    EXPECT_TRUE(u.Failures.empty());
  }
  {
    SsaUnit u;
    TSymbol *count, *shade;
    int32_t head;
    unit(u, count, shade, head);
    EXPECT_EQ(u.Opt.OptimizeUnit(u.Machine), 0);
    EXPECT_TRUE(u.Failures.empty()) << u.Failures.front();
    // What the entry copies write before the loop's label: one register
    // from count (R2), another from shade (R3).
    const std::string body = u.Body();
    const size_t loop = body.find("label " + u.Name(head) + "\n");
    ASSERT_NE(loop, std::string::npos) << body;
    std::string fromCount, fromShade;
    std::istringstream lines(body.substr(0, loop));
    for (std::string line; std::getline(lines, line);) {
      const size_t arrow = line.find(" <- ");
      if (line.rfind("assign copy", 0) != 0 || arrow == std::string::npos) continue;
      const std::string dest = line.substr(line.rfind(' ', arrow - 1) + 1, arrow - line.rfind(' ', arrow - 1) - 1);
      if (line.substr(arrow + 4) == "count") fromCount = dest;
      if (line.substr(arrow + 4) == "shade") fromShade = dest;
    }
    EXPECT_FALSE(fromCount.empty()) << body;
    EXPECT_FALSE(fromShade.empty()) << body;
    EXPECT_NE(fromCount, fromShade) << body;
  }
}

// ---------------------------------------------------------------------------
// Destruction

// The join is reached by falling through from a block that ends in a plain
// assignment and by a conditional jump. Before the join's label stand, in
// this order: the fall-through copy, a jump round the new edge block to the
// join's label, the new label (now the conditional jump's target) and the
// copy of the jump's edge, which falls through into the join.
TEST(SsaDestruction, PhiCopyOnAConditionalEdgeSplitsTheEdge) {
  SsaUnit u;
  u.Begin();
  TSymbol* a = u.Global("a");
  TSymbol* x = u.Local("x");
  const int32_t join = u.Label();
  u.Copy(x, u.Const(1));
  u.Jump(opEqual, a, u.Const(0), join);
  u.Copy(x, u.Const(2));
  u.Machine.EmitLabel(join);
  u.Copy(u.Global("y"), x);
  u.End();
  TOptimRoutine& r = u.Build();
  ASSERT_NE(u.Body().find("phi(x_1, x_2)"), std::string::npos) << u.Body();
  const int32_t before = u.Labels.Count();
  u.Opt.PhiToCopies(r);
  const int32_t edge = before;  // the label of the split edge
  // Both predecessors got anchor labels from the construction.
  EXPECT_EQ(u.Body(), "label " + u.Name(before - 2) + "\n" +
                      "assign copy w1 x_1 <- 1:byte\n"
                      "condjump eq w1 a, 0:byte -> " + u.Name(edge) + "\n" +
                      "label " + u.Name(before - 1) + "\n" +
                      "assign copy w1 x_2 <- 2:byte\n"
                      "assign copy w1 x_3 <- x_2\n"
                      "goto " + u.Name(join) + "\n" +
                      "label " + u.Name(edge) + "\n" +
                      "assign copy w1 x_3 <- x_1\n"
                      "label " + u.Name(join) + "\n" +
                      "assign copy w1 y <- x_3\n");
  EXPECT_TRUE(u.Failures.empty());
}

// Two variables swapped around a loop: with a and b in R16 and R17 and
// their loop versions in the same registers, the back edge carries
// R16 := R17 and R17 := R16 at once. The back edge is a conditional jump,
// so it gets an edge block of its own in front of the loop's label, holding
// a push of one source, one copy and a pop into the other register (stack
// width code 254). The entry edge's copies are self-copies and vanish.
TEST(SsaDestruction, SwapOfTwoRegistersGoesThroughTheStack) {
  SsaUnit u;
  u.Begin();
  TSymbol* a = u.Local("a");
  TSymbol* b = u.Local("b");
  TSymbol* t = u.Local("t");
  TSymbol* n = u.Global("n");
  const int32_t head = u.Label();
  u.Copy(a, u.Const(1));
  u.Copy(b, u.Const(2));
  u.Machine.EmitLabel(head);
  u.Copy(t, a);
  u.Copy(a, b);
  u.Copy(b, t);
  u.Op(opSub, n, n, u.Const(1));
  u.Jump(opNotEqual, n, u.Const(0), head);
  u.Copy(u.Global("g"), a);
  u.Copy(u.Global("h"), b);
  u.End();
  TOptimRoutine& r = u.Build();
  ASSERT_NE(u.Body().find("a_2 <- phi(a_3, a_1)"), std::string::npos) << u.Body();
  ASSERT_NE(u.Body().find("b_2 <- phi(b_3, b_1)"), std::string::npos) << u.Body();
  // a_3 := b_2 and b_3 := t_1 := a_2: one register per variable.
  for (const char* name : {"a_1", "a_2"}) SsaUnit::Place(u.Version(name), 16);
  for (const char* name : {"b_1", "b_2"}) SsaUnit::Place(u.Version(name), 17);
  SsaUnit::Place(u.Version("t_1"), 18);
  SsaUnit::Place(u.Version("a_3"), 17);  // a_3 is b_2's value
  SsaUnit::Place(u.Version("b_3"), 16);  // b_3 is a_2's value
  u.Opt.PhiToCopies(r);
  const std::string body = u.Body();
  const int32_t edge = u.Labels.Count() - 1;
  const std::string backEdge = "goto " + u.Name(head) + "\n" +
                               "label " + u.Name(edge) + "\n" +
                               "assign push w255 R16 <- R16\n"
                               "assign copy w1 R16 <- R17\n"
                               "pop w255 R17\n"
                               "label " + u.Name(head) + "\n";
  EXPECT_NE(body.find(backEdge), std::string::npos) << body;
  EXPECT_NE(body.find("condjump ne w1 n, 0:byte -> " + u.Name(edge)), std::string::npos) << body;
  EXPECT_EQ(body.find("phi"), std::string::npos) << body;
}

// A phi whose argument names an edge that does not enter its block (here:
// the routine's begin, which a block of entry copies separates from the loop)
// would leave its register with whatever that path brought. The destruction
// stops the build with an internal error naming the variable instead.
TEST(SsaDestruction, PhiEdgeWithoutValueIsAnInternalError) {
  SsaUnit u;
  u.Begin();
  TSymbol* i = u.Local("i");
  TSymbol* g = u.Global("g");
  const int32_t head = u.Label();
  u.Copy(i, u.Const(0));
  u.Machine.EmitLabel(head);
  u.Op(opAdd, g, g, i);
  u.Op(opAdd, i, i, u.Const(1));
  u.Jump(opLess, i, u.Const(10), head);
  u.End();
  TOptimRoutine& r = u.Build();
  TSymbol* i2 = u.Version("i_2");
  ASSERT_NE(i2, nullptr);
  ASSERT_EQ(u.Opt.PhiAnchors[i2].size(), 2u);
  u.Opt.PhiAnchors[i2][1] = -1;  // the begin's block, which does not enter the loop
  u.Opt.PhiToCopies(r);
  ASSERT_EQ(u.Failures.size(), 1u);
  EXPECT_NE(u.Failures[0].find("phi of i has no value for an incoming edge"), std::string::npos) << u.Failures[0];
}

// The sequencing of one parallel copy, on its own: every permutation of
// R2 to R9 (cycles of every length, fixed points, registers read twice) ends
// with each register holding what its source held; see also the execution
// of the same sequences in the code generator's tests. Here: the order
// rules. A swap pushes the second move's source, so that R2 := R3,
// R3 := R2 becomes PUSH R2, R2 := R3, POP R3; a chain that is no cycle
// needs no stack; a byte pair overlapping its own source goes through the
// stack whole.
TEST(SsaDestruction, ParallelCopyOrder) {
  SsaUnit u;
  auto names = [](const std::vector<ToptimizerAvr::TParallelMove>& moves) {
    std::string out;
    for (const auto& m : moves) out += m.Dest->Name + "<-" + m.Src->Name + " ";
    return out;
  };
  TSymbol* r[10];
  for (int k = 2; k < 10; ++k) r[k] = u.Register(k);
  auto swap = ToptimizerAvr::SequenceParallelMoves({{r[2], r[3]}, {r[3], r[2]}});
  EXPECT_EQ(names(swap.Pushes), "R3<-R2 ");
  EXPECT_EQ(names(swap.Copies), "R2<-R3 ");
  EXPECT_EQ(names(swap.Pops), "R3<-R2 ");
  auto chain = ToptimizerAvr::SequenceParallelMoves({{r[2], r[3]}, {r[3], r[4]}, {r[4], r[5]}});
  EXPECT_TRUE(chain.Pushes.empty());
  EXPECT_EQ(names(chain.Copies), "R2<-R3 R3<-R4 R4<-R5 ");
  auto reversed = ToptimizerAvr::SequenceParallelMoves({{r[4], r[5]}, {r[3], r[4]}, {r[2], r[3]}});
  EXPECT_EQ(names(reversed.Copies), "R2<-R3 R3<-R4 R4<-R5 ");
  TSymbol* pair = u.Register(3, 2);
  TSymbol* from = u.Register(2, 2);
  auto overlap = ToptimizerAvr::SequenceParallelMoves({{pair, from}});
  EXPECT_EQ(overlap.Pushes.size(), 1u);
  EXPECT_TRUE(overlap.Copies.empty());
  EXPECT_EQ(ToptimizerAvr::SequenceParallelMoves({{r[2], r[2]}}).Copies.size(), 0u);

  // Every cycle structure of R2..R9 in a shuffled order: simulate the moves
  // on byte values.
  std::vector<int> perm{2, 3, 4, 5, 6, 7, 8, 9};
  uint32_t seed = 7;
  for (int round = 0; round < 300; ++round) {
    for (size_t k = perm.size() - 1; k > 0; --k) {
      seed = seed * 1103515245u + 12345u;
      std::swap(perm[k], perm[(seed >> 16) % (k + 1)]);
    }
    std::vector<ToptimizerAvr::TParallelMove> moves;
    for (int k = 0; k < 8; ++k) moves.push_back({r[2 + k], r[perm[static_cast<size_t>(k)]]});
    const auto seq = ToptimizerAvr::SequenceParallelMoves(moves);
    int reg[10];
    for (int k = 0; k < 10; ++k) reg[k] = 100 + k;
    std::vector<int> stack;
    for (const auto& m : seq.Pushes) stack.push_back(reg[m.Src->Address]);
    for (const auto& m : seq.Copies) reg[m.Dest->Address] = reg[m.Src->Address];
    for (const auto& m : seq.Pops) {
      reg[m.Dest->Address] = stack.back();
      stack.pop_back();
    }
    for (int k = 0; k < 8; ++k) ASSERT_EQ(reg[2 + k], 100 + perm[static_cast<size_t>(k)]) << round;
  }
}

// ---------------------------------------------------------------------------
// Argument loads and saved registers

// The argument loads R2 := R3 and R3 := R2 of one call: R3 would be
// overwritten before the second load reads it. They become PUSH R2 before
// the loads, R2 := R3 and a pop into R3, both stack instructions with width
// code 255 (shown one higher, as every width) and the call number kept on
// the loads' places.
TEST(SsaParameterMoves, CrossedArgumentLoadsGoThroughTheStack) {
  SsaUnit u;
  TSymbol* callee = u.NewRoutine("g");
  u.Begin();
  TSymbol* r2 = u.Register(2);
  TSymbol* r3 = u.Register(3);
  TinstMIR* first = u.Copy(r2, r3);
  TinstMIR* second = u.Copy(r3, r2);
  first->Tag = second->Tag = 5;
  u.Machine.EmitCallTagged(nullptr, callee, "_g", 0);
  u.End();
  u.FirstRoutine();
  TSortedInsertList pending;
  u.Opt.OrderParameterMoves(pending);
  pending.InsertIntoMachine(u.Machine);
  EXPECT_EQ(u.Body(), "assign push w256 R2 <- R2\n"
                      "assign copy w1 R2 <- R3\n"
                      "pop w256 R3\n"
                      "call g\n");
  EXPECT_EQ(u.Machine.Items(2)->Tag, 5);
  EXPECT_EQ(u.Machine.Items(3)->Tag, 5);
}

// Loads that read nothing an earlier load wrote keep their order. Two loads
// of one register (R2 := R5, R4 := R5): the first runs as it stands and the
// second reads the first's copy, R4 := R2; loads of different registers
// stay as they are. Nothing needs the stack.
TEST(SsaParameterMoves, LoadsOfOneRegisterReadTheFirstCopy) {
  struct TCase {
    int Dest1, Src1, Dest2, Src2;
    const char* Body;
  };
  const TCase cases[] = {
      {2, 5, 4, 5, "assign copy w1 R2 <- R5\nassign copy w1 R4 <- R2\ncall g\n"},
      {2, 6, 4, 5, "assign copy w1 R2 <- R6\nassign copy w1 R4 <- R5\ncall g\n"},
      {4, 5, 2, 4, "assign copy w1 R2 <- R4\nassign copy w1 R4 <- R5\ncall g\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Body);
    SsaUnit u;
    TSymbol* callee = u.NewRoutine("g");
    u.Begin();
    TinstMIR* first = u.Copy(u.Register(c.Dest1), u.Register(c.Src1));
    TinstMIR* second = u.Copy(u.Register(c.Dest2), u.Register(c.Src2));
    first->Tag = second->Tag = 1;
    u.Machine.EmitCallTagged(nullptr, callee, "_g", 0);
    u.End();
    u.FirstRoutine();
    TSortedInsertList pending;
    u.Opt.OrderParameterMoves(pending);
    EXPECT_EQ(pending.Count(), 0);
    EXPECT_EQ(u.Body(), c.Body);
    EXPECT_EQ(u.Machine.Items(1)->Tag, 1);
    EXPECT_EQ(u.Machine.Items(2)->Tag, 1);
  }
}

// The argument loads of one call as a parallel copy, run on register bytes:
// swaps and rotations of one-, two- and four-byte registers (the closed
// cycles go through the stack), alone and with an argument pushed on the
// stack whose value is copied into R16 right before its PUSH. That copy may
// read a register the loads write (the push goes first), and a load may
// read R16 (the push reads the value where it stands, R16 is not written).
// A value computed into R16 (a sum) that a load reads: that load, and the
// loads that read what it writes, run before the computation.
// Every argument register and the pushed bytes end with the values the
// loads' and the push's sources held before.
TEST(SsaParameterMoves, CyclesAndPushedArgumentsEndWithTheSourcesValues) {
  struct TLoad {
    int Dest, Src, Size;
  };
  struct TCase {
    const char* Name;
    std::vector<TLoad> Loads;
    int PushFrom = 0;  // the pushed value's register, 0: none, -1: a global
    int PushSize = 1;
    bool Sum = false;  // R16 := the register + the global, in place of a copy
  };
  const TCase cases[] = {
      {"bytes swapped", {{2, 3, 1}, {3, 2, 1}}},
      {"bytes rotated", {{2, 3, 1}, {3, 4, 1}, {4, 2, 1}}},
      {"words swapped", {{2, 4, 2}, {4, 2, 2}}},
      {"words rotated", {{2, 4, 2}, {4, 6, 2}, {6, 2, 2}}},
      {"longs swapped", {{2, 6, 4}, {6, 2, 4}}},
      {"a long and two words rotated", {{2, 6, 4}, {6, 2, 2}, {8, 4, 2}}},
      {"longs swapped, a global pushed", {{2, 6, 4}, {6, 2, 4}}, -1, 1},
      {"longs swapped, a loaded register pushed", {{2, 6, 4}, {6, 2, 4}}, 2, 4},
      {"bytes rotated, R16 loaded, a loaded register pushed", {{9, 16, 1}, {2, 3, 1}, {3, 4, 1}, {4, 2, 1}}, 3, 1},
      {"R16 loaded, a loaded long pushed", {{8, 16, 1}, {4, 6, 4}, {2, 25, 1}, {3, 24, 1}}, 2, 4},
      {"R16 loaded and read again, a sum pushed", {{9, 16, 1}, {3, 9, 1}, {2, 5, 1}}, 2, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SsaUnit u;
    TSymbol* callee = u.NewRoutine("g");
    u.Begin();
    for (const TLoad& l : c.Loads) u.Copy(u.Register(l.Dest, l.Size), u.Register(l.Src, l.Size))->Tag = 1;
    TSymbol* global = u.Global("h");
    if (c.PushFrom != 0) {
      TSymbol* scratch = u.Register(16, c.PushSize);
      TSymbol* from = c.PushFrom < 0 ? global : u.Register(c.PushFrom, c.PushSize);
      if (c.Sum) {
        u.Op(opAdd, scratch, from, global);
      } else {
        u.Copy(scratch, from);
      }
      TSymbol* parameter = u.Var("p", c.PushSize == 1 ? tcByte : tcLongWord, scParameter);
      TinstMIR* push = u.Op(opPush, parameter, scratch);
      push->Tag = 1;
    }
    u.Machine.EmitCallTagged(nullptr, callee, "_g", 0);
    u.End();
    u.FirstRoutine();
    TSortedInsertList pending;
    u.Opt.OrderParameterMoves(pending);
    pending.InsertIntoMachine(u.Machine);

    // Rk holds 0x40 + k, the global 0x99.
    uint8_t reg[32];
    for (int k = 0; k < 32; ++k) reg[k] = static_cast<uint8_t>(0x40 + k);
    std::vector<uint8_t> stack;
    auto byteOf = [&](const TSymbol* s, int k) -> uint8_t {
      if (s == global) return k == 0 ? 0x99 : 0;
      return k < s->Size ? reg[s->Address + k] : 0;
    };
    for (int32_t k = 0; k < u.Machine.Count(); ++k) {
      const TinstMIR& i = *u.Machine.Items(k);
      if (i.Kind == ikCall) break;
      if (i.Kind == ikPop) {
        for (int b = 0; b < i.Dest->Size; ++b) {
          ASSERT_FALSE(stack.empty()) << u.Body();
          reg[i.Dest->Address + b] = stack.back();
          stack.pop_back();
        }
      } else if (i.Kind == ikAssign && i.Operator == opPush) {
        for (int b = i.Dest->Size - 1; b >= 0; --b) stack.push_back(byteOf(i.Src1, b));
      } else if (i.Kind == ikAssign && i.Operator == opCopy) {
        uint8_t value[4];
        for (int b = 0; b < i.Dest->Size; ++b) value[b] = byteOf(i.Src1, b);
        for (int b = 0; b < i.Dest->Size; ++b) reg[i.Dest->Address + b] = value[b];
      } else if (i.Kind == ikAssign && i.Operator == opAdd) {
        ASSERT_EQ(i.Dest->Size, 1);
        reg[i.Dest->Address] = static_cast<uint8_t>(byteOf(i.Src1, 0) + byteOf(i.Src2, 0));
      }
    }
    for (const TLoad& l : c.Loads)
      for (int b = 0; b < l.Size; ++b)
        EXPECT_EQ(reg[l.Dest + b], 0x40 + l.Src + b) << "R" << l.Dest + b << "\n" << u.Body();
    if (c.PushFrom != 0) {
      ASSERT_EQ(stack.size(), static_cast<size_t>(c.PushSize)) << u.Body();
      for (int b = 0; b < c.PushSize; ++b)
        EXPECT_EQ(stack[static_cast<size_t>(c.PushSize - 1 - b)],
                  c.Sum              ? 0x40 + c.PushFrom + 0x99
                  : c.PushFrom < 0   ? (b == 0 ? 0x99 : 0)
                                     : 0x40 + c.PushFrom + b)
            << "pushed byte " << b << "\n" << u.Body();
    } else {
      EXPECT_TRUE(stack.empty()) << u.Body();
    }
  }
}

// R4 and R5 saved: pushed in that order right after the routine's begin,
// popped R5 then R4 (width code 251, which the code generator places at the
// routine's end) before the return.
TEST(SsaSavedRegisters, PushedAtEntryPoppedInReverseBeforeTheReturn) {
  SsaUnit u;
  u.Begin();
  u.Copy(u.Global("g"), u.Const(1));
  u.Machine.EmitReturn(nullptr);
  u.End();
  TOptimRoutine& r = u.FirstRoutine();
  u.Opt.SaveCalleeRegisters((1u << 4) | (1u << 5), r);
  EXPECT_EQ(u.Body(), "assign push w1 R4 <- R4\n"
                      "assign push w1 R5 <- R5\n"
                      "assign copy w1 g <- 1:byte\n"
                      "pop w252 R5\n"
                      "pop w252 R4\n"
                      "return\n");
  EXPECT_EQ(u.Machine.Items(4)->Width, kEntrySaveWidth);
}

// ---------------------------------------------------------------------------
// Cost rule

// An allocation attempt is undone when the negative nets of its variables
// (references less twice the saves less the phi copies) add up to more than
// 5% of the routine's instructions, integer division. A variable with 10
// references and 6 saves in a routine of 30 instructions: net -2, and
// |S| = 2 > 30 * 5 div 100 = 1, so undone; at 40 instructions the bound is
// 2 and it pays. Positive nets do not offset negative ones.
TEST(SsaCostRule, UndoneWhenTheNegativeNetsExceedFivePercentOfTheRoutine) {
  struct TCase {
    int32_t Span;
    std::vector<int32_t> Nets;
    bool Pays;
  };
  const TCase cases[] = {
      {30, {10 - 2 * 6}, false}, {30, {-1}, true},          {40, {-2}, true},  {30, {-1, -1, 50}, false},
      {19, {-1}, false},         {20, {-1, 3}, true},       {0, {}, true},     {100, {-3, -2}, true},
      {100, {-3, -3}, false},
  };
  for (const TCase& c : cases) {
    std::string nets;
    for (int32_t n : c.Nets) nets += std::to_string(n) + " ";
    EXPECT_EQ(ToptimizerAvr::SsaAllocationPays(c.Span, c.Nets), c.Pays) << "span " << c.Span << " nets " << nets;
  }
}

// ---------------------------------------------------------------------------
// Whole routines

// A routine of 2,000 blocks is above the block limit: it keeps its
// variables in memory and the unit gets a hint instead of a failure. (The
// same routine built by qbavr runs in the program tests.)
TEST(SsaFallback, RoutineOf2000BlocksKeepsItsVariablesInMemory) {
  SsaUnit u;
  u.Begin();
  TSymbol* x = u.Local("x");
  TSymbol* g = u.Global("g", tcWord);
  u.Copy(x, u.Const(0));
  for (int k = 0; k < 1000; ++k) {
    const int32_t skip = u.Label();
    u.Jump(opEqual, g, u.Const(k % 7), skip, tcWord);
    u.Op(opAdd, x, x, u.Const(1));
    u.Machine.EmitLabel(skip);
  }
  u.Copy(g, x);
  u.End();
  EXPECT_GT(u.FirstRoutine().BlockCount(), ToptimizerAvr::kSsaBlockLimit);
  EXPECT_EQ(u.Opt.OptimizeUnit(u.Machine), 0);
  ASSERT_EQ(u.Failures.size(), 1u);
  EXPECT_NE(u.Failures[0].find("too many blocks"), std::string::npos) << u.Failures[0];
  EXPECT_EQ(u.Body().find("phi"), std::string::npos);
  EXPECT_EQ(u.Body().find("x_"), std::string::npos);
}

}  // namespace
}  // namespace test_avr_ssa
}  // namespace qb
