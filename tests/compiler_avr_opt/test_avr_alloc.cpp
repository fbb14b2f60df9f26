// Register allocation of the AVR optimizer on small fragments: each case
// states the code it expects after the passes.
#include "test_avr_alloc_fixture.h"

using namespace qb;
using namespace qb::testing;

namespace {

std::string Body(const AllocFixture& f) {
  std::string text = f.Dump();
  // Drop the routine's begin and end lines.
  const size_t first = text.find('\n') + 1;
  const size_t last = text.rfind("end ");
  return text.substr(first, last - first);
}

}  // namespace

// ---------------------------------------------------------------------------
// Coalescing and sweeping

TEST(AvrAllocCoalesce, DeadFirstDefinitionIsDeleted) {
  AllocFixture f;
  f.Begin();
  TSymbol* t = f.Temp("t");
  TSymbol* g = f.Global("g");
  f.Copy(t, f.Const(1));
  f.Copy(t, f.Const(2));
  f.Copy(g, t);
  f.End();
  f.Opt.CoalesceAndSweep(*f.Prepare());
  EXPECT_EQ(Body(f),
            "  assign copy w1 t <- 2:byte\n"
            "  assign copy w1 g <- t\n");
  EXPECT_TRUE(f.Messages.empty());
}

TEST(AvrAllocCoalesce, DefinitionAfterAJumpOrALabelIsKept) {
  for (const bool label : {false, true}) {
    AllocFixture f;
    f.Begin();
    TSymbol* t = f.Temp("t");
    TSymbol* g = f.Global("g");
    const int32_t l = f.Labels.NewLabel();
    f.Copy(t, f.Const(1));
    if (label) f.Machine.EmitLabel(l);
    else f.Machine.EmitCondJump(g, nullptr, opCopy, l);
    f.Copy(t, f.Const(2));
    if (!label) f.Machine.EmitLabel(l);
    f.Copy(g, t);
    f.End();
    const std::string before = f.Dump();
    f.Opt.CoalesceAndSweep(*f.Prepare());
    EXPECT_EQ(f.Dump(), before) << (label ? "label" : "jump");
  }
}

TEST(AvrAllocCoalesce, CopyIntoARegisterVariableMergesIntoTheDefinition) {
  AllocFixture f;
  f.Begin();
  TSymbol* t = f.Temp("t");
  TSymbol* a = f.Global("a");
  TSymbol* b = f.Global("b");
  TSymbol* x = f.RegisterVar("x", 20);
  f.Op(opAdd, t, a, b);
  f.Copy(x, t);
  f.End();
  f.Opt.CoalesceAndSweep(*f.Prepare());
  // The self-copy stays; later copy propagation removes it.
  EXPECT_EQ(Body(f),
            "  assign add w1 x <- a, b\n"
            "  assign copy w1 x <- x\n");
}

TEST(AvrAllocCoalesce, MergeIsRefusedWhenItWouldChangeWhatIsRead) {
  struct Case {
    const char* name;
    int kind;
  };
  // 0: x in data memory; 1: x read in between; 2: t read again later;
  // 3: the copy also reads x; 4: a jump in between.
  const Case cases[] = {{"data memory", 0}, {"x read between", 1}, {"t used later", 2},
                        {"copy reads x", 3}, {"jump between", 4}};
  for (const Case& c : cases) {
    AllocFixture f;
    f.Begin();
    TSymbol* t = f.Temp("t");
    TSymbol* a = f.Global("a");
    TSymbol* g = f.Global("g");
    TSymbol* x = c.kind == 0 ? f.Global("x") : f.RegisterVar("x", 20);
    const int32_t l = f.Labels.NewLabel();
    f.Op(opAdd, t, a, f.Const(1));
    if (c.kind == 1) f.Copy(g, x);
    if (c.kind == 4) f.Machine.EmitCondJump(a, nullptr, opCopy, l);
    if (c.kind == 3) f.Op(opSub, x, t, x);
    else f.Copy(x, t);
    if (c.kind == 2) f.Copy(g, t);
    if (c.kind == 4) f.Machine.EmitLabel(l);
    f.Copy(g, x);
    f.End();
    const std::string before = f.Dump();
    f.Opt.CoalesceAndSweep(*f.Prepare());
    EXPECT_EQ(f.Dump(), before) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Splitting around calls

TEST(AvrAllocSplit, TemporaryLiveAcrossADivisionIsKeptInAFrameCopy) {
  AllocFixture f;
  f.Begin();
  TSymbol* t = f.Temp("t", tcWord);
  TSymbol* q = f.Temp("q", tcWord);
  TSymbol* a = f.Global("a", tcWord);
  TSymbol* c = f.Global("c", tcWord);
  TSymbol* d = f.Global("d", tcWord);
  TSymbol* y = f.Global("y", tcWord);
  f.Op(opAdd, t, a, f.Const(1));
  f.Op(opDiv, q, c, d);  // unsigned 16-bit division: a library call
  f.Op(opAdd, y, t, q);
  f.End();
  f.Allocate();
  EXPECT_EQ(Body(f),
            "  assign add w2 R16 <- a, 1:byte\n"
            "  assign copy w2 ?FLOC_main+0 <- R16\n"
            "  assign div w2 R16 <- c, d\n"
            "  assign copy w2 R18 <- ?FLOC_main+0\n"
            "  assign add w2 y <- R18, R16\n");
  EXPECT_TRUE(f.Messages.empty()) << f.Messages.front();
  // The frame copy lives in the routine's frame area.
  const TinstMIR& save = *f.Machine.Items(2);
  ASSERT_NE(save.Dest->Owner, nullptr);
  EXPECT_EQ(save.Dest->Owner->Name, "?FLOC__main");
  EXPECT_EQ(save.Dest->Owner->Size, 2);
  EXPECT_EQ(f.Routine->Routine->UsedRegisters, (1u << 16) | (1u << 17) | (1u << 18) | (1u << 19));
}

TEST(AvrAllocSplit, RoutineResultLiveAcrossACallIsCopiedOutOfR16) {
  AllocFixture f;
  f.Begin();
  TSymbol* q = f.Temp("q", tcWord);
  TSymbol* r = f.Temp("r", tcWord);
  TSymbol* c = f.Global("c", tcWord);
  TSymbol* d = f.Global("d", tcWord);
  TSymbol* y = f.Global("y", tcWord);
  f.Op(opDiv, q, c, d);
  f.Op(opMod, r, c, d);
  f.Op(opAdd, y, q, r);
  f.End();
  // Only the interference and register passes: q lives across the modulo.
  TOptimRoutine*& routine = f.Prepare();
  f.Opt.AllocateVariables(routine, 0);
  EXPECT_EQ(Body(f),
            "  assign div w2 ?FLOC_main+0 <- c, d\n"
            "  assign copy w2 ?FLOC_main+0 <- R16\n"
            "  assign mod w2 R16 <- c, d\n"
            "  assign add w2 y <- ?FLOC_main+0, R16\n");
  ASSERT_EQ(f.Opt.FrameResultTemps.size(), 1u);
  EXPECT_EQ(f.Opt.FrameResultTemps.front(), q);
}

// A call's record result read through its address later in an expression:
// the record keeps its frame slot until that read, so neither the address
// (kept in the frame across a second call), nor a second call's result made
// meanwhile, nor a temporary kept across a library call while the address
// waits in Z is written onto the record's bytes before the read.
TEST(AvrAllocSplit, CallResultObjectKeepsItsSlotWhileItsAddressIsHeld) {
  enum Kind { kAddressAcrossACall, kSecondResult, kAddressInZ };
  for (const Kind kind : {kAddressAcrossACall, kSecondResult, kAddressInZ}) {
    SCOPED_TRACE(kind);
    AllocFixture f;
    f.Begin();
    auto record = [&f](const std::string& name) {
      TSymbol* r = f.Temp(name, tcRecord);
      r->Size = 4;
      return r;
    };
    TSymbol* rec = record("rec");
    TSymbol* r16 = f.RegisterVar("R16", 16, tcWord);
    TSymbol* p = f.Temp("p", tcWord);
    TSymbol* q = f.Temp("q", tcWord);
    TSymbol* v = f.Temp("v", tcWord);
    TSymbol* y = f.Global("y", tcWord);
    TSymbol* g = f.Global("g", tcWord);
    f.Op(opAddressOf, r16, rec);
    f.Machine.EmitCallTagged(rec, f.Routine, "_main", 1);
    const TinstMIR* call = f.Machine.Items(f.Machine.Count() - 1);
    const TinstMIR* read = nullptr;
    if (kind == kAddressInZ) {
      // The address placed in Z, a value computed before the read through
      // Z and kept across a multiplication (a library call) after it.
      TSymbol* z = f.RegisterVar("Z", 30, tcWord);
      TSymbol* w = f.Temp("w", tcWord);
      f.Op(opAddressOf, z, rec);
      f.Op(opAdd, q, g, f.Const(6));
      read = f.Op(opDeref, v, z, nullptr, tcWord);
      f.Op(opMul, w, v, g);
      f.Op(opAdd, y, w, q);
    } else {
      // The member's address passes through a copy, as the parser leaves it.
      TSymbol* a = f.Temp("a", tcWord);
      f.Op(opAddressOf, a, rec);
      f.Copy(p, a);
      if (kind == kSecondResult) {
        TSymbol* other = record("other");
        f.Op(opAddressOf, r16, other);
        f.Machine.EmitCallTagged(other, f.Routine, "_main", 2);
        f.Op(opAddressOf, q, other);
      } else {
        f.Machine.EmitCallTagged(nullptr, f.Routine, "_main", 2);
      }
      read = f.Op(opDeref, v, p, nullptr, tcWord);
      f.Op(opAdd, y, v, kind == kSecondResult ? q : f.Const(1));
    }
    f.End();
    f.Allocate();
    EXPECT_TRUE(f.Messages.empty()) << f.Messages.front();
    ASSERT_NE(rec->Owner, nullptr) << f.Dump();
    EXPECT_EQ(rec->Owner->Name, "?FLOC__main");
    // Between the call that fills the record and the read, nothing else is
    // written into the frame over the record's bytes.
    bool filled = false;
    for (int32_t i = 0; i < f.Machine.Count(); ++i) {
      const TinstMIR* in = f.Machine.Items(i);
      if (in == read) break;
      if (in == call) filled = true;
      const TSymbol* d = in->Dest;
      if (!filled || in == call || d == nullptr || d->Owner != rec->Owner || d == rec) continue;
      const bool apart = d->Offset >= rec->Offset + rec->Size || d->Offset + std::max(d->Size, 1) <= rec->Offset;
      EXPECT_TRUE(apart) << d->Name << " written inside the record at " << rec->Offset << "\n" << f.Dump();
    }
  }
}

// ---------------------------------------------------------------------------
// Registers

TEST(AvrAllocRegisters, RoutineResultTakesSlotZeroAndItsRegisterFirst) {
  AllocFixture f;
  f.Begin();
  TSymbol* q = f.Temp("q");
  TSymbol* t = f.Temp("t");
  TSymbol* a = f.Global("a");
  TSymbol* c = f.Global("c");
  TSymbol* y = f.Global("y");
  f.Op(opDiv, q, c, a);  // the result of a library routine
  f.Op(opAdd, t, a, f.Const(1));
  f.Op(opAdd, y, q, t);
  f.End();
  f.Allocate();
  EXPECT_EQ(Body(f),
            "  assign div w1 R16 <- c, a\n"
            "  assign add w1 R17 <- a, 1:byte\n"
            "  assign add w1 y <- R16, R17\n");
  EXPECT_EQ(q->StorageClass, scResult);
  EXPECT_EQ(q->Address, 16);
  EXPECT_EQ(q->Space, spRx);
}

TEST(AvrAllocRegisters, DivisorMovesToR20AndUp) {
  AllocFixture f;
  f.Begin();
  TSymbol* t = f.Temp("t", tcWord);
  TSymbol* q = f.Temp("q", tcWord);
  TSymbol* a = f.Global("a", tcWord);
  TSymbol* c = f.Global("c", tcWord);
  TSymbol* y = f.Global("y", tcWord);
  f.Op(opAdd, t, a, f.Const(1));
  f.Op(opDiv, q, c, t);
  f.Copy(y, q);
  f.End();
  f.Allocate();
  EXPECT_EQ(Body(f),
            "  assign add w2 R20 <- a, 1:byte\n"
            "  assign div w2 R16 <- c, R20\n"
            "  assign copy w2 y <- R16\n");
  EXPECT_EQ(t->RegisterHint, kNoRegisterHint);
}

TEST(AvrAllocRegisters, WordTemporaryDoesNotStartInsideItsOperand) {
  // t takes R16:R17; w, alive with u, takes R16 too. The first run left for
  // u would start at R17, inside t which u is computed from.
  AllocFixture f;
  f.Begin();
  TSymbol* t = f.Temp("t", tcWord);
  TSymbol* u = f.Temp("u", tcWord);
  TSymbol* w = f.Temp("w");
  TSymbol* a = f.Global("a", tcWord);
  TSymbol* y = f.Global("y", tcWord);
  f.Op(opAdd, t, a, f.Const(1));
  f.Op(opAdd, u, t, f.Const(1));
  f.Op(opAdd, w, f.Global("b"), f.Const(2));
  f.Op(opAdd, y, u, w, tcWord);
  f.End();
  f.Allocate();
  EXPECT_EQ(Body(f),
            "  assign add w2 R16 <- a, 1:byte\n"
            "  assign add w2 R18 <- R16, 1:byte\n"
            "  assign add w1 R16 <- b, 2:byte\n"
            "  assign add w2 y <- R18, R16\n");
  EXPECT_TRUE(f.Messages.empty());
}

TEST(AvrAllocRegisters, TemporaryWithoutRegisterUsesR16SavedAroundEachInstruction) {
  // 24 byte temporaries alive at once: the 23 temporary registers hold 23.
  AllocFixture f;
  f.Begin();
  TSymbol* a = f.Global("a");
  std::vector<TSymbol*> temps, globals;
  for (int k = 0; k < 24; ++k) {
    temps.push_back(f.Temp("t" + std::to_string(k)));
    globals.push_back(f.Global("g" + std::to_string(k)));
    f.Op(opAdd, temps.back(), a, f.Const(k));
  }
  for (int k = 0; k < 24; ++k) f.Copy(globals[static_cast<size_t>(k)], temps[static_cast<size_t>(k)]);
  f.End();
  f.Allocate();
  EXPECT_TRUE(f.Messages.empty());
  EXPECT_EQ(temps[0]->Name, "?FLOC_main+0");
  EXPECT_EQ(temps[0]->StorageClass, scLocal);
  const std::string dump = f.Dump();
  EXPECT_NE(dump.find("  assign push w256 R16 <- R16\n"
                      "  assign add w1 R16 <- a, 0:byte\n"
                      "  assign copy w1 ?FLOC_main+0 <- R16\n"
                      "  pop w256 R16\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("  assign push w256 R16 <- R16\n"
                      "  assign copy w1 R16 <- ?FLOC_main+0\n"
                      "  assign copy w1 g0 <- R16\n"
                      "  pop w256 R16\n"),
            std::string::npos)
      << dump;
  // Every other temporary has a register of its own.
  std::vector<int32_t> registers;
  for (size_t k = 1; k < temps.size(); ++k) registers.push_back(temps[k]->Address);
  std::sort(registers.begin(), registers.end());
  EXPECT_EQ(std::adjacent_find(registers.begin(), registers.end()), registers.end());
  for (int32_t r : registers) EXPECT_TRUE((r >= 2 && r <= 13) || (r >= 16 && r <= 26)) << r;
}

TEST(AvrAllocRegisters, ValueLiveAroundALoopKeepsItsRegister) {
  // t is read at the top of a loop whose body makes u afterwards: u must not
  // take t's register, the next round reads t again.
  AllocFixture f;
  f.Begin();
  TSymbol* t = f.Temp("t");
  TSymbol* u = f.Temp("u");
  TSymbol* a = f.Global("a");
  TSymbol* g = f.Global("g");
  TSymbol* n = f.Global("n");
  const int32_t top = f.Labels.NewLabel();
  f.Op(opAdd, t, a, f.Const(1));
  f.Machine.EmitLabel(top);
  f.Op(opAdd, g, g, t);
  f.Op(opAdd, u, g, f.Const(3));
  f.Copy(g, u);
  f.Op(opSub, n, n, f.Const(1));
  f.Machine.EmitCondJump(n, nullptr, opCopy, top);
  f.End();
  f.Allocate();
  EXPECT_NE(t->Address, u->Address) << f.Dump();
}

// ---------------------------------------------------------------------------
// Bit variables

TEST(AvrAllocBits, NineInterferingBitTemporariesShareTwoRegisters) {
  for (const bool registersFree : {true, false}) {
    AllocFixture f;
    f.Begin();
    TSymbol* a = f.Global("a");
    std::vector<TSymbol*> bits, globals;
    for (int k = 0; k < 9; ++k) {
      bits.push_back(f.BitTemp("b" + std::to_string(k)));
      globals.push_back(f.Global("g" + std::to_string(k)));
      f.Op(opLess, bits.back(), a, f.Const(k), tcByte);
    }
    for (int k = 0; k < 9; ++k) f.Copy(globals[static_cast<size_t>(k)], bits[static_cast<size_t>(k)]);
    f.End();
    if (!registersFree) f.Routine->Routine->UsedRegisters = 0x07FFFFFCu;  // R2..R26 taken
    f.Allocate();
    EXPECT_TRUE(f.Messages.empty());
    if (registersFree) {
      // Slots are given from the last bit temporary to the first.
      EXPECT_EQ(bits[8]->Name, "R16.B0");
      EXPECT_EQ(bits[1]->Name, "R16.B7");
      EXPECT_EQ(bits[0]->Name, "R17.B0");
      EXPECT_EQ(bits[0]->TypeCode, tcSBit);
      EXPECT_EQ(bits[0]->Address, 17);
      EXPECT_EQ(f.Routine->Routine->UsedRegisters, (1u << 16) | (1u << 17));
    } else {
      EXPECT_EQ(bits[8]->Name, "?FLOC_main+0");
      EXPECT_EQ(bits[8]->AsmName, "FLOC_main+0.B0");
      EXPECT_EQ(bits[1]->AsmName, "FLOC_main+0.B7");
      EXPECT_EQ(bits[0]->AsmName, "FLOC_main+1.B0");
      ASSERT_NE(bits[0]->Owner, nullptr);
      EXPECT_EQ(bits[0]->Owner->Size, 2);
      EXPECT_EQ(bits[0]->Address, kNoAddress);
    }
  }
}

// ---------------------------------------------------------------------------
// Local promotion

TEST(AvrAllocPromote, LeafLocalMovesIntoAFreeRegister) {
  struct Case {
    const char* name;
    int kind;  // 0 leaf; 1 calls a routine; 2 divides; 3 system library; 4 address taken
    int32_t expected;
  };
  const Case cases[] = {{"leaf", 0, 17}, {"call", 1, kNoAddress}, {"division", 2, kNoAddress},
                        {"system library", 3, kNoAddress}, {"address taken", 4, kNoAddress}};
  for (const Case& c : cases) {
    AllocFixture f;
    f.Begin("leaf");
    if (c.kind == 3) f.Routine->SourceFile = "/lib/__Lib_System.qbas";
    TSymbol* x = f.Local("x");
    TSymbol* t = f.Temp("t");
    TSymbol* a = f.Global("a");
    TSymbol* g = f.Global("g");
    f.Copy(x, a);
    f.Op(opAdd, t, x, f.Const(1));  // t takes R16
    f.Copy(g, t);
    if (c.kind == 1) f.Machine.EmitCallTagged(nullptr, f.Routine, "", -1);
    if (c.kind == 2) f.Op(opDiv, g, a, f.Const(3));
    if (c.kind == 4) f.Op(opAddressOf, f.Global("p", tcWord), x);
    f.End();
    f.Allocate();
    f.Opt.PromoteLocalsToRegisters(*f.Prepare());
    EXPECT_EQ(x->Address, c.expected) << c.name;
    if (c.expected >= 0) {
      EXPECT_EQ(x->Space, spRx);
      EXPECT_EQ(x->Linkage, lkNone);
      EXPECT_NE(f.Routine->Routine->UsedRegisters & (1u << 17), 0u);
    } else {
      EXPECT_EQ(x->Linkage, lkLocal) << c.name;
    }
  }
}

TEST(AvrAllocPromote, LocalTakesR16WhenNothingElseUsesIt) {
  AllocFixture f;
  f.Begin("leaf");
  TSymbol* x = f.Local("x");
  TSymbol* g = f.Global("g");
  f.Copy(x, f.Const(4));
  f.Copy(g, x);
  f.End();
  f.Allocate();
  f.Opt.PromoteLocalsToRegisters(*f.Prepare());
  EXPECT_EQ(x->Address, 16);
  EXPECT_EQ(f.Routine->Routine->UsedRegisters, 1u << 16);
}
