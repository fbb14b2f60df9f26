// The AVR optimizer up to register allocation: library routines, the call
// graph, operand lowering, far pointers, Z, bit operations, condition
// folding, the frame estimate and the pass order.
#include <algorithm>
#include <string>
#include <vector>

#include "test_avr_opt_support.h"

namespace qb::testing {
namespace test_avr_opt {
namespace {

// ---------------------------------------------------------------------------
// Library routines

struct LibraryCase {
  // Printed when the case fails, to tell the rows of the table apart.
  const char* what;
  const char* device;
  // An opTypeCast row is built with a single source operand, any other row with two of the same
  // type.
  uint8_t op;
  uint8_t widthType;  // type of the operation's width
  uint8_t destType;
  uint8_t sourceType;
  const char* expected;  // "" for none
};

// Each row builds one instruction and asks the optimizer which library routine carries it out. The
// choice depends on the operation, the width, the operand types and the device: a byte multiply on
// the ATtiny85 gives _Mul_8x8_U into a byte but _Mul_16x16 into a word.
TEST(AvrLibraryRoutines, OperationsMapOntoRoutinesByTypeAndDevice) {
  const LibraryCase cases[] = {
      {"byte multiply with multiplier", "ATmega328P", opMul, tcByte, tcByte, tcByte, ""},
      {"byte multiply into a byte", "ATtiny85", opMul, tcByte, tcByte, tcByte, "_Mul_8x8_U"},
      {"byte multiply into a word", "ATtiny85", opMul, tcByte, tcWord, tcByte, "_Mul_16x16"},
      {"word multiply with multiplier", "ATmega328P", opMul, tcWord, tcWord, tcWord, "_HWMul_16x16"},
      // The code generator calls the routine for a short product too, so
      // the allocator must see it as a call.
      {"short multiply with multiplier", "ATmega328P", opMul, tcShort, tcShort, tcShort, "_HWMul_16x16"},
      {"longint multiply without multiplier", "AT90S8515", opMul, tcLongInt, tcLongInt, tcLongInt, "_Mul_32x32"},
      {"signed 16-bit division", "ATmega328P", opDiv, tcInteger, tcInteger, tcInteger, "_Div_16x16_S"},
      {"unsigned 16-bit division", "ATmega328P", opDiv, tcWord, tcWord, tcWord, "_Div_16x16_U"},
      {"byte modulo", "ATmega328P", opMod, tcByte, tcByte, tcByte, "_Div_8x8_U"},
      {"32-bit float modulo", "ATmega328P", opMod, tcFloat, tcFloat, tcFloat, ""},
      {"float addition", "ATmega328P", opAdd, tcFloat, tcFloat, tcFloat, "_float_fpadd1"},
      {"float comparison", "ATmega328P", opLessEqual, tcFloat, tcByte, tcFloat, "_float_op_lequ"},
      {"longword to float", "ATmega328P", opTypeCast, tcByte, tcFloat, tcLongWord, "_float_ulong2fp"},
      {"integer to float", "ATmega328P", opTypeCast, tcByte, tcFloat, tcInteger, "_float_slong2fp"},
      {"float to integer", "ATmega328P", opTypeCast, tcByte, tcInteger, tcFloat, "_float_fpint"},
      {"word to byte", "ATmega328P", opTypeCast, tcByte, tcByte, tcWord, ""},
  };
  for (const LibraryCase& c : cases) {
    AvrUnit u(c.device);
    // All candidates are registered for each row, because the lookup only finds routines that the
    // unit has. A wrong choice thus shows up as another name and not as null. _HWMul_32x32 is
    // offered although no row expects it.
    for (const char* name : {"_Mul_8x8_U", "_Mul_16x16", "_HWMul_16x16", "_Mul_32x32", "_HWMul_32x32", "_Div_8x8_U",
                             "_Div_16x16_S", "_Div_16x16_U", "_float_fpadd1", "_float_op_lequ", "_float_ulong2fp",
                             "_float_slong2fp", "_float_fpint"})
      u.LibraryRoutine(name);
    u.Begin();
    TSymbol* dest = u.Temp("t", c.destType);
    // Casts carry tcByte as their width in every row, so the expected routine can only follow from
    // the source and destination types.
    TinstMIR* i = c.op == opTypeCast ? u.Op(opTypeCast, dest, u.Global("a", c.sourceType), nullptr, c.widthType)
                                     : u.Op(c.op, dest, u.Global("a", c.sourceType), u.Global("b", c.sourceType), c.widthType);
    u.End();
    // Must be set before the lookup, which adds the routine it finds to the callees of the current
    // routine.
    u.Opt.CurrentRoutine = u.Routine;
    TSymbol* found = u.Opt.LibraryRoutineOf(*i);
    EXPECT_EQ(std::string(found != nullptr ? found->AsmName : ""), c.expected) << c.what;
    // Being a library operation and having a routine are separate answers. The float modulo and
    // the word to byte cast give no routine, yet count as library operations; only the byte
    // multiply on the ATmega328P does not.
    EXPECT_EQ(u.Opt.IsLibraryOperation(*i), !(c.op == opMul && c.widthType == tcByte && std::string(c.device) == "ATmega328P"))
        << c.what;
  }
}

// The lookup has a side effect on the callee list, so asking for two multiplies must still leave a
// single entry, and the failed lookup for the division must add none.
TEST(AvrLibraryRoutines, RoutineJoinsTheCalleeListOnceAndUnknownNamesGiveNull) {
  AvrUnit u("ATtiny85");
  TSymbol* mul = u.LibraryRoutine("_Mul_8x8_U");
  u.Begin();
  TSymbol* a = u.Global("a");
  TinstMIR* first = u.Op(opMul, u.Temp("t1"), a, a);
  TinstMIR* second = u.Op(opMul, u.Temp("t2"), a, a);
  TinstMIR* division = u.Op(opDiv, u.Temp("t3"), a, a);  // no routine of that name in use
  u.End();
  u.Opt.CurrentRoutine = u.Routine;
  EXPECT_EQ(u.Opt.LibraryRoutineOf(*first), mul);
  EXPECT_EQ(u.Opt.LibraryRoutineOf(*second), mul);
  EXPECT_EQ(u.Opt.LibraryRoutineOf(*division), nullptr);
  // The list is reached through a pointer, so its existence is asserted before its size is read.
  ASSERT_TRUE(u.Routine->Routine->Callees);
  EXPECT_EQ(u.Routine->Routine->Callees->size(), 1u);
}

// ---------------------------------------------------------------------------
// Call graph and register-use sets

TEST(AvrCallGraph, CalleesComeFirstAndCyclesAreMarked) {
  AvrUnit u;
  // Has to be set before FindRoutines, since the ordering checked below depends on it.
  u.Opt.SsaEnabled = 1;
  // main calls a; a and b call each other; c is a leaf called by b.
  TSymbol* routines[4];
  // The four routines are created callers first, the reverse of the order expected later, so that
  // creation order cannot satisfy the check.
  const char* names[] = {"main", "a", "b", "c"};
  for (int k = 0; k < 4; ++k) {
    u.Begin(names[k]);
    routines[k] = u.Routine;
    u.End();
  }
  routines[0]->AddCallee(routines[1]);
  routines[1]->AddCallee(routines[2]);
  routines[2]->AddCallee(routines[1]);
  routines[2]->AddCallee(routines[3]);
  // Only main and c get a register mask of their own. The values for a and b can therefore come
  // only from the cycle rule.
  routines[0]->Routine->UsedRegisters = 1u << 16;
  routines[3]->Routine->UsedRegisters = 1u << 20;

  // Emptied first so that the list holds only what this call to FindRoutines produces.
  u.Opt.Routines.clear();
  u.Opt.FindRoutines();  // orders the routines with SSA on
  std::vector<std::string> order;
  for (auto& r : u.Opt.Routines) order.push_back(r->RoutineSymbol->Name);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a", "main"}));
  // Both members of the cycle have to be marked, not just the one where the walk closes it.
  EXPECT_NE(std::find(u.Opt.RecursiveRoutines.begin(), u.Opt.RecursiveRoutines.end(), routines[1]),
            u.Opt.RecursiveRoutines.end());
  EXPECT_NE(std::find(u.Opt.RecursiveRoutines.begin(), u.Opt.RecursiveRoutines.end(), routines[2]),
            u.Opt.RecursiveRoutines.end());

  // A leaf outside the cycle reports just its own mask. A routine in the cycle reports all
  // registers, and that answer passes on to main even though its own mask has one bit.
  EXPECT_EQ(u.Opt.RoutineRegisterUse(routines[3]), 1u << 20);
  EXPECT_EQ(u.Opt.RoutineRegisterUse(routines[1]), kAllRegisters);
  EXPECT_EQ(u.Opt.RoutineRegisterUse(routines[0]), kAllRegisters);  // calls into the cycle
  // A null routine means the callee is unknown, so the answer has to be the most cautious one.
  EXPECT_EQ(u.Opt.RoutineRegisterUse(nullptr), kAllRegisters);
}

// The external declaration has no mask of its own worth using; its assembler name leads to the
// body called _leaf. The caller's result is then the union 0x4 | 0x30000 = 0x30004.
TEST(AvrCallGraph, RegisterUseUnitesCalleesAndResolvesExternals) {
  AvrUnit u;
  TSymbol* body = u.LibraryRoutine("_leaf");
  body->Routine->UsedRegisters = 0x30000;
  TSymbol* external = u.NewRoutine("leaf");
  external->AsmName = "_leaf";
  external->Linkage = lkExternal;
  TSymbol* caller = u.NewRoutine("caller");
  caller->Routine->UsedRegisters = 0x4;
  caller->AddCallee(external);
  EXPECT_EQ(u.Opt.RoutineRegisterUse(caller), 0x30004u);

  // An external whose name matches no body must count as using every register, or a caller could
  // keep a live value in a register that the call destroys.
  TSymbol* unknown = u.NewRoutine("nowhere");
  unknown->Linkage = lkExternal;
  EXPECT_EQ(u.Opt.RoutineRegisterUse(unknown), kAllRegisters);
  TSymbol* throughPointer = u.NewRoutine("viaPointer");
  // A referent makes this a call through a pointer, whose target can't be known here, so all
  // registers are assumed.
  throughPointer->Referent = u.Global("p", tcPointer);
  EXPECT_EQ(u.Opt.RoutineRegisterUse(throughPointer), kAllRegisters);
}

TEST(AvrCallGraph, LibraryRoutinesCallingEachOtherEndTheWalk) {
  // Library routines join callee lists after the call-graph walk, so the
  // walk never saw their cycle.
  AvrUnit u;
  TSymbol* first = u.LibraryRoutine("_lib_a");
  TSymbol* second = u.LibraryRoutine("_lib_b");
  first->AddCallee(second);
  second->AddCallee(first);
  first->Routine->UsedRegisters = 0x10;
  second->Routine->UsedRegisters = 0x20;
  TSymbol* caller = u.NewRoutine("caller");
  caller->AddCallee(first);
  // Shows that no recursion mark helps here: the register walk has to notice by itself that it has
  // come back to a routine, and then answer with all registers. Otherwise it would go round the
  // two routines without end.
  EXPECT_TRUE(u.Opt.RecursiveRoutines.empty());
  EXPECT_EQ(u.Opt.RoutineRegisterUse(caller), kAllRegisters);
}

// ---------------------------------------------------------------------------
// Operand lowering

TEST(AvrLowering, CopiesBetweenMemoryGoThroughOneLoad) {
  // AVR has no move from memory to memory, so each copy is split into a load to a register
  // temporary and a store. Within a straight stretch a load is reused if the variable was not
  // written since and the width is the same.
  AvrUnit u;
  u.Begin();
  TSymbol* a = u.Global("a", tcWord);
  TSymbol* b = u.Global("b", tcWord);
  TSymbol* narrow = u.Global("n", tcByte);
  u.Copy(b, a);       // memory to memory: load, then store
  u.Copy(narrow, a);  // narrower destination: a fresh load of its width
  u.Copy(b, a);       // a second read of a in the stretch: no new load
  u.Copy(a, b);       // a is written ...
  // Although b is unchanged, the expected output has a new load, TI3: n is one byte wide and TI2
  // holds b at word width.
  u.Copy(narrow, b);  // ... b's load is still valid
  // The store to a has ended the use of TI0, so a is read afresh into TI4. Reusing TI0 would bring
  // back the value from before that store.
  u.Copy(b, a);       // ... a must be loaded again
  u.End();
  TOptimRoutine& r = u.FirstRoutine();
  u.Opt.LowerOperands(r);
  EXPECT_EQ(u.Body(),
            "assign copy w2 TI0 <- a\n"
            "assign copy w2 b <- TI0\n"
            "assign copy w1 TI1 <- a\n"
            "assign copy w1 n <- TI1\n"
            "assign copy w2 b <- TI0\n"
            "assign copy w2 TI2 <- b\n"
            "assign copy w2 a <- TI2\n"
            "assign copy w1 TI3 <- b\n"
            "assign copy w1 n <- TI3\n"
            "assign copy w2 TI4 <- a\n"
            "assign copy w2 b <- TI4\n");
  // Entry 0 of the machine list is the routine's start marker, so entry 3 is the third line of the
  // body, the one-byte load into TI1.
  const TinstMIR& narrowLoad = *u.Machine.Items(3);
  EXPECT_EQ(narrowLoad.Dest->TypeCode, tcByte);
  EXPECT_EQ(narrowLoad.Dest->Size, 1);
  // These marks identify a load temporary for later passes: it must end up in a register and is
  // flagged volatile. Copy recording after allocation looks for such temporaries.
  EXPECT_TRUE(narrowLoad.Dest->RegisterTemp);
  EXPECT_EQ(narrowLoad.Dest->Space, spRx);
  EXPECT_TRUE(optsupport::IsVolatile(narrowLoad.Dest));
}

// A jump on a constant is decided at once. The test of 5 and the negated test of 0 always jump and
// turn into gotos; the test of 0 and the negated test of 7 never jump and are dropped.
TEST(AvrLowering, ConstantConditionsBecomeJumpsOrVanish) {
  AvrUnit u;
  u.Begin();
  const int32_t label = u.Label();
  u.Jump(opCopy, u.Const(5), nullptr, label);
  u.Jump(opNot, u.Const(0), nullptr, label);
  u.Jump(opCopy, u.Const(0), nullptr, label);
  u.Jump(opNot, u.Const(7), nullptr, label);
  u.Machine.EmitLabel(label);
  u.End();
  TOptimRoutine& r = u.FirstRoutine();
  u.Opt.LowerOperands(r);
  std::vector<uint8_t> kinds;
  // Dropped jumps stay in the list as ikRemoved entries, so the four original positions can still
  // be read after lowering.
  for (int32_t k = r.BeginIndex + 1; k <= r.BeginIndex + 4; ++k) kinds.push_back(u.Machine.Items(k)->Kind);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{ikGoto, ikGoto, ikRemoved, ikRemoved}));
}

// Swapping the operands also mirrors the relation, so 3 > x becomes x < 3. AVR has no branch for
// "greater", which is handled by comparing the other way round; that is why the 3 in x > 3 must
// sit in a register while the 3 in x < 3 can stay an immediate.
TEST(AvrLowering, ComparisonsPutTheConstantSecondAndWidenWhereTheAvrNeedsIt) {
  AvrUnit u;
  u.Begin();
  TSymbol* x = u.Global("x", tcByte);
  TSymbol* i = u.Global("i", tcInteger);
  TSymbol* s = u.Global("s", tcShort);
  const int32_t label = u.Label();
  u.Op(opGreater, u.Temp("c1"), u.Const(3), x, tcByte);   // 3 > x  ->  x < 3
  u.Jump(opLess, u.Const(3), x, label);                    // 3 < x  ->  x > 3, constant widened
  // Only the constant is loaded at integer width here; s is still loaded at its own short width.
  u.Op(opGreater, u.Temp("c2"), s, u.Const(1, tcShort), tcInteger);  // s > 1 at integer width
  // The relation would allow an immediate, but the constant is a byte and the comparison an
  // integer one, so it is loaded at the wider width first.
  u.Op(opLess, u.Temp("c3"), i, u.Const(9, tcByte), tcInteger);      // integer < 9: constant at i's width
  u.End();
  TOptimRoutine& r = u.FirstRoutine();
  u.Opt.LowerOperands(r);
  EXPECT_EQ(u.Body(),
            "assign copy w1 TI0 <- x\n"
            "assign lt w1 c1 <- TI0, 3:byte\n"
            "assign copy w1 TI1 <- 3:byte\n"  // x's load is reused
            "condjump gt w1 TI0, TI1 -> L__main0\n"
            "assign copy w4 TI2 <- s\n"
            "assign copy w5 TI3 <- 1:short\n"
            "assign gt w5 c2 <- TI2, TI3\n"
            "assign copy w5 TI4 <- i\n"
            "assign copy w5 TI5 <- 9:byte\n"
            "assign lt w5 c3 <- TI4, TI5\n");
  // The widened loads have the comparison's size.
  EXPECT_EQ(u.Machine.Items(3)->Dest->Size, 1);
  // Entry 6 is TI3, the short constant 1. Type and size must both be those of the comparison,
  // otherwise the compare would read a second byte that was never loaded.
  EXPECT_EQ(u.Machine.Items(6)->Dest->TypeCode, tcInteger);
  EXPECT_EQ(u.Machine.Items(6)->Dest->Size, 2);
  EXPECT_EQ(u.Machine.Items(9)->Dest->TypeCode, tcInteger);
}

// The MUL instruction takes only registers, so with a multiplier both operands are loaded
// beforehand. Without one, the multiply is a library call and its operands are left in memory.
TEST(AvrLowering, MultiplyOperandsStayInMemoryForTheLibraryRoutine) {
  for (const char* device : {"ATtiny85", "ATmega328P"}) {
    AvrUnit u(device);
    u.Begin();
    TSymbol* a = u.Global("a");
    TSymbol* b = u.Global("b");
    u.Op(opMul, u.Temp("t"), a, b);
    u.End();
    TOptimRoutine& r = u.FirstRoutine();
    u.Opt.LowerOperands(r);
    if (std::string(device) == "ATtiny85") {
      EXPECT_EQ(u.Body(), "assign mul w1 t <- a, b\n");
    } else {
      EXPECT_EQ(u.Body(),
                "assign copy w1 TI0 <- a\n"
                "assign copy w1 TI1 <- b\n"
                "assign mul w1 t <- TI0, TI1\n");
    }
  }
}

// The 300-byte record is pushed through its address in TI0 plus a second byte operand, while the
// 6-byte record is still pushed directly.
TEST(AvrLowering, LargeAggregatesArePushedByAddress) {
  AvrUnit u;
  u.Begin();
  TSymbol* big = u.Var("big", tcRecord, scGlobal, 300);
  TSymbol* small = u.Var("small", tcRecord, scGlobal, 6);
  TSymbol* param = u.Var("p", tcRecord, scParameter, 300);
  TSymbol* param2 = u.Var("q", tcRecord, scParameter, 6);
  u.Op(opPush, param, big);
  u.Op(opPush, param2, small);
  u.End();
  TOptimRoutine& r = u.FirstRoutine();
  u.Opt.LowerOperands(r);
  EXPECT_EQ(u.Body(),
            "assign addr w2 TI0 <- big\n"
            "assign copy w1 TI1 <- 0:byte\n"
            "assign push w11 p <- [TI0], TI1\n"
            "assign push w11 q <- small\n");
  // The second operand of the large push is more than a plain zero: it asks for R26 and carries
  // the constant kLibraryCopyReservation as its value, by which the allocator can tell it from an
  // ordinary load.
  const TSymbol* length = u.Machine.Items(2)->Dest;
  EXPECT_EQ(length->RegisterHint, 26);
  EXPECT_EQ(length->IntValue(), kLibraryCopyReservation);
  EXPECT_EQ(length->Size, 1);
}

// ---------------------------------------------------------------------------
// Bit operations, Z, far pointers, condition folding

TEST(AvrPrepare, OrWithOnePowerOfTwoBecomesABitAssignment) {
  AvrUnit u;
  u.Begin();
  TSymbol* x = u.Global("x");
  TSymbol* y = u.Global("y");
  TSymbol* t1 = u.Temp("t1");
  TSymbol* t2 = u.Temp("t2");
  TSymbol* t3 = u.Temp("t3");
  u.Op(opOr, t1, x, u.Const(1));  // bit 0: left alone
  u.Copy(x, t1);
  // The constant stands first here, so the pattern has to be recognized with the operands in
  // either order.
  u.Op(opOr, t2, u.Const(8), x);  // bit 3
  u.Copy(x, t2);
  u.Op(opAnd, t3, y, u.Const(0xFB));  // clear bit 2: only one rewrite per attempt
  u.Copy(y, t3);
  u.End();
  TOptimRoutine* r = &u.FirstRoutine();
  u.Opt.PrepareTemporaries(r, 0);
  EXPECT_EQ(u.Body(),
            "assign or w1 t1 <- x, 1:byte\n"
            "assign copy w1 x <- t1\n"
            "nop\n"
            "assign copy w18 x+0.b3 <- 1:byte\n"
            "assign and w1 t3 <- y, 251:byte\n"
            "assign copy w1 y <- t3\n");
  // The bit is a symbol of its own that is owned by x, so its storage follows wherever x is
  // placed. The nop left at the position of the OR keeps the copy at its old index.
  const TSymbol* bit = u.Machine.Items(r->BeginIndex + 4)->Dest;
  EXPECT_EQ(bit->TypeCode, tcSBit);
  EXPECT_EQ(bit->BitPos, 3);
  EXPECT_EQ(bit->Owner, x);
  // A second attempt is needed for y, because the first one stopped after rewriting x. The routine
  // is fetched anew before each call.
  r = &u.FirstRoutine();
  u.Opt.PrepareTemporaries(r, 0);
  EXPECT_NE(u.Body().find("assign copy w18 y+0.b2 <- 0:byte\n"), std::string::npos);
  EXPECT_TRUE(u.Failures.empty());
}

// The boundary is exact: a frame of 63 bytes still lets the pointer live in Z, a frame of 64 does
// not. 63 is also the largest displacement that LDD and STD can encode.
TEST(AvrPrepare, PointerUsedOnceRightAwayLivesInZUnlessTheFrameIsLarge) {
  for (int32_t frame : {10, 63, 64}) {
    AvrUnit u;
    u.Begin();
    // Set by hand, since no frame estimate runs here and PrepareTemporaries decides from this
    // value.
    u.Routine->Routine->FrameSize = frame;
    TSymbol* table = u.Var("table", tcArray, scGlobal, 20);
    TSymbol* p = u.Temp("p", tcPointer);
    TSymbol* v = u.Temp("v");
    u.Op(opAddressOf, p, table);
    TinstMIR* load = u.Op(opDeref, v, p);
    load->Pointee = u.Global("cell");
    u.Copy(u.Global("y"), v);
    u.End();
    TOptimRoutine* r = &u.FirstRoutine();
    u.Opt.PrepareTemporaries(r, 0);
    EXPECT_EQ(p->Name, frame < 64 ? "Z" : "p") << frame;
    // Z is the pair R31:R30, so a pointer placed there has the address of its low register, 30. A
    // pointer that was refused has no address yet.
    EXPECT_EQ(p->Address, frame < 64 ? 30 : kNoAddress) << frame;
  }
}

TEST(AvrPrepare, FarPointerIntoAKnownObjectLoadsRampz) {
  for (const char* device : {"ATmega2560", "ATxmega128A1"}) {
    AvrUnit u(device);
    // Has to run before the routine is built: it creates the RAMPZ symbol, which the lowering and
    // the last check below rely on.
    u.Opt.OptimizeUnit(u.Machine);  // makes RAMPZ for the device
    u.Begin();
    TSymbol* table = u.Var("table", tcArray, scGlobal, 20);
    table->Space = spCode;
    TSymbol* p = u.FarCodePointer("p");
    TSymbol* v = u.Temp("v");
    u.Op(opAddressOf, p, table);
    u.Op(opDeref, v, p, nullptr, tcByte);
    u.Copy(u.Global("y"), v);
    u.End();
    TOptimRoutine* r = &u.FirstRoutine();
    u.Opt.PrepareTemporaries(r, 0);
    // Once the target is known, the pointer needs only the 16 bits that fit in Z. Its third byte
    // is taken from the table's address instead, by way of R27.
    EXPECT_EQ(p->PointsTo, table);
    EXPECT_EQ(p->Size, 2);
    r = &u.FirstRoutine();
    u.Opt.LowerOperands(*r);
    EXPECT_EQ(u.Body(),
              "assign addr w2 Z <- table\n"
              "assign addr w2 R27 <- table\n"
              "assign copy w1 RAMPZ <- R27\n"
              "assign deref w1 v <- Z\n"
              "assign copy w1 y <- v\n")
        << device;
    const TSymbol* r27 = u.Machine.Items(r->BeginIndex + 2)->Dest;
    // This value marks the load as wanting only byte 2 of the address, the part that goes to
    // RAMPZ. Without the mark it would look like a second load of the low address bytes.
    EXPECT_EQ(r27->IntValue(), kAddressByte2Only);
    EXPECT_EQ(r27->Address, 27);
    // Both numbers are the same I/O register 0x3B = 59. Classic devices map I/O registers into
    // data space 0x20 higher, which gives 59 + 32 = 91, while XMEGA devices map them without an
    // offset.
    EXPECT_EQ(u.Opt.RampzSymbol->Address, std::string(device) == "ATxmega128A1" ? 59 : 91);
  }
}

// The pointer is a global with no known object behind it, so its value must be read at run time:
// it is loaded into TI0, and the byte at offset 2 goes to RAMPZ before the dereference.
TEST(AvrPrepare, FarPointerOfUnknownTargetLoadsItsThirdByte) {
  AvrUnit u("ATmega2560");
  u.Opt.OptimizeUnit(u.Machine);
  u.Begin();
  TSymbol* p = u.FarCodePointer("p", scGlobal);
  u.Op(opDeref, u.Temp("v"), p, nullptr, tcByte);
  u.End();
  TOptimRoutine& r = u.FirstRoutine();
  u.Opt.LowerOperands(r);
  EXPECT_EQ(u.Body(),
            "assign copy w3 TI0 <- p\n"
            "assign copy w1 RAMPZ <- TI0+2\n"
            "assign deref w1 v <- p\n");
}

// The temporary has no reader other than the jump, so the comparison can move into it and its own
// instruction disappears. A negated jump takes the opposite relation: less becomes greater or
// equal, equal becomes not equal, greater becomes less or equal.
TEST(AvrFold, ComparisonsAndNegationsMoveIntoTheJump) {
  struct Case {
    uint8_t defOp;
    uint8_t jumpOp;
    const char* expected;
  };
  const Case cases[] = {
      {opLess, opCopy, "condjump lt w1 a, b -> L__main0\n"},
      {opLess, opNot, "condjump ge w1 a, b -> L__main0\n"},
      {opEqual, opNot, "condjump ne w1 a, b -> L__main0\n"},
      {opGreater, opNot, "condjump le w1 a, b -> L__main0\n"},
  };
  for (const Case& c : cases) {
    AvrUnit u;
    u.Begin();
    TSymbol* t = u.Temp("t");
    const int32_t label = u.Label();
    u.Op(c.defOp, t, u.Global("a"), u.Global("b"), tcByte);
    u.Jump(c.jumpOp, t, nullptr, label);
    u.Machine.EmitLabel(label);
    u.End();
    TOptimRoutine& r = u.FirstRoutine();
    u.Opt.FoldConditions(r);
    EXPECT_EQ(u.Body(), std::string(c.expected) + "label L__main0\n");
  }
}

// Three sequences in one routine: a double negation that folds away, a comparison whose operand
// changes before the jump, and an arithmetic result that is tested directly.
TEST(AvrFold, NotChainsFoldAndUnsafeFoldsAreRefused) {
  AvrUnit u;
  u.Begin();
  TSymbol* a = u.Global("a");
  TSymbol* t = u.Temp("t");
  TSymbol* n = u.Temp("n");
  TSymbol* k = u.Temp("k");
  TSymbol* s = u.Temp("s");
  const int32_t label = u.Label();
  u.Op(opLess, t, a, u.Const(4), tcByte);
  u.Op(opNot, n, t);
  u.Jump(opNot, n, nullptr, label);  // not (not (a < 4)): jump when a < 4
  u.Op(opEqual, k, a, u.Const(1), tcByte);
  // Folding across this store would compare 9 with 1, not the earlier value of a, so the
  // comparison must stay in front of it.
  u.Copy(a, u.Const(9));  // a changes before the jump: k stays
  u.Jump(opCopy, k, nullptr, label);
  u.Op(opSub, s, a, u.Const(1));  // nothing to fold: the result carries the flags
  u.Jump(opCopy, s, nullptr, label);
  u.Machine.EmitLabel(label);
  u.End();
  TOptimRoutine& r = u.FirstRoutine();
  u.Opt.FoldConditions(r);
  EXPECT_EQ(u.Body(),
            "condjump lt w1 a, 4:byte -> L__main0\n"
            "assign eq w1 k <- a, 1:byte\n"
            "assign copy w1 a <- 9:byte\n"
            "condjump copy w1 k -> L__main0\n"
            "assign sub w1 s <- a, 1:byte\n"
            "condjump copy w1 s -> L__main0\n"
            "label L__main0\n");
  // The subtraction was the seventh instruction emitted. The comparison and the negation have gone
  // from the list, so it is now the fifth.
  const TinstMIR& subtraction = *u.Machine.Items(r.BeginIndex + 5);
  // Records that the jump tests this very result. The flags set by the subtraction can then serve
  // the jump, provided nothing that changes them is put in between.
  EXPECT_EQ(subtraction.FlagsTestedDest, s);
  EXPECT_TRUE(u.Failures.empty());
}

// 16 is bit 4 alone. The jump is taken when the AND gives zero, that is when the bit is clear, and
// this form is written as a conditional jump with xor and the mask.
TEST(AvrFold, SingleBitTestBecomesABitJump) {
  AvrUnit u;
  u.Begin();
  TSymbol* t = u.Temp("t");
  const int32_t label = u.Label();
  u.Op(opAnd, t, u.Global("a"), u.Const(16));
  u.Jump(opNot, t, nullptr, label);
  u.Machine.EmitLabel(label);
  u.End();
  TOptimRoutine& r = u.FirstRoutine();
  u.Opt.FoldConditions(r);
  EXPECT_EQ(u.Body(), "condjump xor w1 a, 16:byte -> L__main0\nlabel L__main0\n");
}

// ---------------------------------------------------------------------------
// Frame estimate

TEST(AvrFrame, EstimateCountsBitsInBytesAndAddsTheOverhead) {
  struct Case {
    const char* what;
    const char* device;
    std::vector<uint8_t> locals;
    int32_t paramBytes;
    int32_t expected;
  };
  const Case cases[] = {
      {"no locals", "ATmega328P", {}, 3, -1 + 3},
      {"one word", "ATmega328P", {tcWord}, 0, -1 + 2 + 4},
      {"8 bits between bytes", "ATmega328P", {tcByte, tcBit, tcBit, tcBit, tcBit, tcBit, tcBit, tcBit, tcBit, tcByte}, 0,
       -1 + 1 + 1 + 1 + 4},
      {"9 bits at the end", "ATmega328P", {tcWord, tcBit, tcBit, tcBit, tcBit, tcBit, tcBit, tcBit, tcBit, tcBit}, 0,
       -1 + 2 + 2 + 4},
      {"large flash", "ATmega2560", {tcLongWord}, 2, -1 + 4 + 5 + 2},
  };
  for (const Case& c : cases) {
    AvrUnit u(c.device);
    u.Begin();
    for (uint8_t type : c.locals) u.Local("l", type);
    // This symbol is in every case, even the one without locals, so counting it by mistake would
    // add 4 bytes to each result.
    TSymbol* placed = u.Local("placed", tcLongWord);  // has an address: not counted
    placed->Address = 0x200;
    u.Routine->Routine->Params = std::make_shared<TSymbolList>();
    // A single parameter stands for the whole list: its size is the number of bytes to be counted,
    // whatever its type code says.
    if (c.paramBytes > 0) u.Routine->Routine->Params->push_back(u.Var("p", tcByte, scParameter, c.paramBytes));
    u.End();
    u.Opt.EstimateFrameSize(u.Routine);
    EXPECT_EQ(u.Routine->Routine->FrameSize, c.expected) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Copy propagation hooks

TEST(AvrHooks, DereferenceReadsZAndCopiesAfterAllocationNeedALoadTemporary) {
  AvrUnit u;
  u.Begin();
  TSymbol* z = u.Temp("p", tcPointer);
  u.Opt.PlaceInZ(z);
  // The pointer operand is q, not the symbol placed in Z. The dereference must count as a reader
  // of Z all the same, since the access goes through that register pair; otherwise the load of Z
  // could be taken for dead.
  TinstMIR* deref = u.Op(opDeref, u.Temp("v"), u.Temp("q", tcPointer));
  // Given by hand all the properties of a load temporary after allocation: the register mark, the
  // volatile flag, register space and a fixed register, here R20.
  TSymbol* load = u.Temp("t");
  load->RegisterTemp = true;
  load->SetVolatile(true);
  load->Space = spRx;
  load->Address = 20;
  TSymbol* reg = u.Temp("r");
  reg->Space = spRx;
  reg->Address = 21;
  TinstMIR* fromMemory = u.Copy(load, u.Global("g"));
  u.Copy(reg, load);
  TinstMIR* plain = u.Copy(u.Temp("w"), u.Global("h"));
  u.End();
  EXPECT_TRUE(u.Opt.InstrReads(*deref, z));

  // From here on RecordCopy accepts only copies into load temporaries. The rejected copy is tried
  // first, while the list of known targets is still empty.
  u.Opt.AfterAllocation = 1;
  u.Opt.RecordCopy(*plain);  // not into a load temporary
  EXPECT_TRUE(u.Opt.KnownTargets.empty());
  u.Opt.RecordCopy(*fromMemory);
  // Recording the copy also clears the volatile flag of the temporary, so the call changes the
  // symbol as well as the list.
  EXPECT_FALSE(optsupport::IsVolatile(load));
  ASSERT_EQ(u.Opt.KnownTargets.size(), 1u);
  EXPECT_EQ(u.Opt.KnownTargets[0], load);
}

// ---------------------------------------------------------------------------
// Pass order

struct PassRun {
  // Pass names in the order in which the optimizer reported them.
  std::vector<std::string> passes;
  std::vector<std::string> failures;
};

// Optimizes a tiny routine, b = a + 1, and returns the passes it went through. Only the level and
// the SSA switch vary, so differences between the lists come from these two.
PassRun RunPasses(int32_t level, bool ssa) {
  AvrUnit u;
  u.Begin();
  TSymbol* a = u.Global("a");
  TSymbol* t = u.Temp("t");
  u.Op(opAdd, t, a, u.Const(1));
  u.Copy(u.Global("b"), t);
  u.End();
  u.Opt.SetLevel(level);
  u.Opt.SetSsaEnabled(ssa);
  PassRun run;
  // Must be installed before OptimizeUnit, or the passes go unreported. The hook keeps a reference
  // to the local result, which works because it is called only during that run.
  u.Opt.OnPass = [&run](const char* pass, const TOptimRoutine&) { run.passes.push_back(pass); };
  u.Opt.OptimizeUnit(u.Machine);
  run.failures = u.Failures;
  return run;
}

// SSA is requested here, yet BuildSsa does not appear: level 0 overrides the switch.
TEST(AvrPassOrder, LevelZeroRunsNeitherSsaNorPropagationNorPromotion) {
  const PassRun run = RunPasses(0, true);
  EXPECT_EQ(run.passes, (std::vector<std::string>{"RemoveLogicalEnds", "OptimizeRoutine", "FoldConditions",
                                                  "CoalesceAndSweep", "PrepareTemporaries", "LowerAndPropagate",
                                                  "SplitAroundLibraryCalls", "AllocateVariables"}));
  EXPECT_TRUE(run.failures.empty());
}

// Copies are propagated twice, after lowering and again after allocation, when the promotion of
// locals has opened up new cases.
TEST(AvrPassOrder, WithoutSsaOneAllocationAttemptThenLocalPromotion) {
  const PassRun run = RunPasses(2, false);
  EXPECT_EQ(run.passes,
            (std::vector<std::string>{"RemoveLogicalEnds", "OptimizeRoutine", "FoldConditions", "CoalesceAndSweep",
                                      "PrepareTemporaries", "LowerAndPropagate", "PropagateCopiesAfterLowering",
                                      "SplitAroundLibraryCalls", "AllocateVariables", "PromoteLocalsToRegisters",
                                      "PropagateCopiesAfterAllocation"}));
  EXPECT_TRUE(run.failures.empty());
}

// With SSA the locals a leaf routine left in the frame are promoted as
// well, but no copy propagation follows the allocation.
TEST(AvrPassOrder, WithSsaTheFormIsBuiltBeforePropagationAndNoPropagationAfterAllocation) {
  // PropagateConstants and FoldConditions run before the form is built, and ResolveVersions ends
  // it before coalescing, lowering and allocation.
  const PassRun run = RunPasses(2, true);
  EXPECT_EQ(run.passes,
            (std::vector<std::string>{"PropagateConstants", "RemoveLogicalEnds", "FoldConditions", "BuildSsa",
                                      "OptimizeRoutine", "ResolveVersions", "CoalesceAndSweep", "PrepareTemporaries",
                                      "LowerAndPropagate", "PropagateCopiesAfterLowering", "SplitAroundLibraryCalls",
                                      "AllocateVariables", "SaveCalleeRegisters", "PromoteLocalsToRegisters"}));
  EXPECT_TRUE(run.failures.empty());
}

// Lowering rewrites a routine in place, so an allocation attempt that fails must be undone before
// the next one. The saved copy comes back, except that a result temporary listed for the frame
// returns in its new form.
TEST(AvrPassOrder, FailedAttemptRestoresTheSavedRoutine) {
  AvrUnit u;
  u.Begin();
  TSymbol* t = u.Temp("t");
  u.Op(opAdd, t, u.Global("a"), u.Const(1));
  u.Copy(u.Global("b"), t);
  u.Op(opMul, u.Temp("?T7"), u.Global("a"), u.Global("a"));
  u.End();
  TOptimRoutine* r = &u.FirstRoutine();
  // Both lists are created by hand because this test calls the single steps and not OptimizeUnit.
  u.Opt.CallInfo = std::make_unique<TCallInfoList>();
  u.Opt.AsmInfo = std::make_unique<TCallInfoList>();
  const std::string before = u.Body();
  // Has to come before the lowering, which is the change to be undone.
  u.Opt.SaveRoutineCopy(*r);
  u.Opt.LowerOperands(*r);
  // If lowering had changed nothing, the comparison after the restore would prove nothing.
  ASSERT_NE(u.Body(), before);
  // A result temporary the failed attempt moved to the frame.
  TSymbol* m = u.Machine.Items(u.Machine.Count() - 2)->Dest;
  u.Opt.FrameResultTemps.push_back(m);
  u.Opt.RestoreRoutineCopy(r, 0);
  EXPECT_EQ(before,
            "assign add w1 t <- a, 1:byte\n"
            "assign copy w1 b <- t\n"
            "assign mul w1 ?T7 <- a, a\n");
  // The first two instructions are back as they were. The multiply now writes !T7 in place of ?T7,
  // and a copy from R16 follows it, so the value reaches the frame as soon as it is produced.
  EXPECT_EQ(u.Body(),
            "assign add w1 t <- a, 1:byte\n"
            "assign copy w1 b <- t\n"
            "assign mul w1 !T7 <- a, a\n"
            "assign copy w1 !T7 <- R16\n");
  // The list is used up by the restore; an entry left behind would be handled again after the next
  // failed attempt.
  EXPECT_TRUE(u.Opt.FrameResultTemps.empty());
  // The routine's end index already covers the added copy, which is therefore the last instruction
  // before the end marker.
  const TinstMIR& fromR16 = *u.Machine.Items(r->EndIndex - 1);
  EXPECT_EQ(fromR16.Dest, m);
  EXPECT_EQ(fromR16.Src1->Address, 16);
  EXPECT_TRUE(u.Failures.empty());
}

}  // namespace
}  // namespace test_avr_opt
}  // namespace qb::testing
