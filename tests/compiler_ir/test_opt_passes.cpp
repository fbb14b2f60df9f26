// The optimizer's passes on small fragments. Whole fragments are compared
// with golden dumps (before and after); single rewrites are checked in
// tables.
#include "test_opt_fixture.h"

using namespace qb;
using namespace qb::testing;

namespace {

// Putting both dumps in one golden file means that a change in the fragment itself shows up too,
// not only a change in what the pass does to it.
std::string BeforeAfter(const std::string& before, const std::string& after) {
  return "# before\n" + before + "# after\n" + after;
}

}  // namespace

// ---------------------------------------------------------------------------
// Goldens

TEST(OptimizerGolden, ConstantPropagationFoldsWithinABlockOnly) {
  IrFixture f;
  f.Begin();
  TSymbol* a = f.Var("a", tcByte);
  TSymbol* b = f.Var("b", tcByte);
  TSymbol* w = f.Var("w", tcWord);
  TSymbol* g = f.Global("g");
  f.Copy(a, f.Const(5));
  f.Op(opAdd, b, a, f.Const(1));   // a + 1 with a = 5
  // The type of the destination matters for the next line: 65535 and 255 is 255.
  f.Copy(w, f.Const(-1, tcShort)); // recorded as a word 65535
  f.Op(opAnd, w, w, f.Const(255));
  f.Copy(g, b);
  f.Machine.EmitLabel(f.Labels.NewLabel());
  f.Copy(g, a);                    // a new block: a is no longer known
  f.End();
  // Passes rewrite the instructions in place, so the first dump has to be taken before the pass
  // runs.
  const std::string before = f.Dump();
  f.Opt.PropagateConstants(f.FirstRoutine());
  ExpectGolden("propagate_constants.txt", BeforeAfter(before, f.Dump()));
}

TEST(OptimizerGolden, CopyPropagationStopsAtRedefinitions) {
  IrFixture f;
  f.Begin();
  TSymbol* a = f.Var("a", tcByte);
  TSymbol* b = f.Var("b", tcByte);
  TSymbol* c = f.Var("c", tcByte);
  TSymbol* w = f.Var("w", tcWord);
  TSymbol* g = f.Global("g");
  f.Copy(b, a);
  f.Op(opAdd, c, b, f.Const(1));   // b is a
  f.Copy(b, w);                    // byte from word: read through a byte cast
  f.Op(opAdd, c, b, c);
  // Here the source of a recorded copy changes, not its destination. Reading w in place of b below
  // would give 3 instead of the low byte of the old w.
  f.Copy(w, f.Const(3, tcWord));   // w changes: b no longer stands for w
  f.Copy(g, b);
  f.End();
  const std::string before = f.Dump();
  f.Opt.PropagateCopies(f.FirstRoutine());
  ExpectGolden("propagate_copies.txt", BeforeAfter(before, f.Dump()));
}

TEST(OptimizerGolden, CommonSubexpressionsAreCommutativeAndStopAtCalls) {
  IrFixture f;
  f.Begin();
  TSymbol* a = f.Var("a", tcByte);
  TSymbol* b = f.Var("b", tcByte);
  // Indexed from 1 so that t[k] is the temporary named tk.
  TSymbol* t[7];
  for (int k = 1; k <= 6; ++k) t[k] = f.Temp("t" + std::to_string(k));
  TSymbol* x = f.Var("x", tcByte);
  TSymbol* fn = f.NewRoutine("f");
  f.Op(opAdd, t[1], a, b);
  f.Op(opAdd, t[2], b, a);   // becomes t2 <- t1
  f.Op(opSub, t[3], b, a);
  f.Op(opSub, t[4], a, b);   // not commutative: stays
  // The sum is made from the old x, so it must not be recorded as the value of x + a. With x = 1
  // and a = 2, x becomes 3 and the next x + a is 5.
  f.Op(opAdd, x, x, a);
  f.Op(opAdd, t[5], x, a);   // x changed: no match with x <- x + a
  f.Machine.EmitCallTagged(nullptr, fn, "", 1);
  f.Op(opAdd, t[6], a, b);   // after a call: stays
  f.End();
  const std::string before = f.Dump();
  f.Opt.CommonSubexpressions(f.FirstRoutine());
  ExpectGolden("common_subexpressions.txt", BeforeAfter(before, f.Dump()));
}

TEST(OptimizerGolden, GotoToTheNextLabelIsRemoved) {
  IrFixture f;
  f.Begin();
  TSymbol* g = f.Global("g");
  TSymbol* a = f.Var("a", tcByte);
  const int32_t l1 = f.Labels.NewLabel();
  const int32_t l2 = f.Labels.NewLabel();
  // The label follows directly, so falling through leads to the same place as the goto.
  f.Machine.EmitGoto(l1);
  f.Machine.EmitLabel(l1);
  f.Machine.EmitGoto(l2);   // followed by other code: stays
  f.Copy(g, f.Const(2));
  f.Machine.EmitGoto(l2);   // followed by a jump to the same label: stays
  f.Jump(opCopy, a, nullptr, l2);
  f.Machine.EmitLabel(l2);
  f.End();
  const std::string before = f.Dump();
  f.Opt.RemoveGotoToNext(f.FirstRoutine());
  ExpectGolden("goto_to_next.txt", BeforeAfter(before, f.Dump()));
}

TEST(OptimizerGolden, UnreachableBlocksGoUnlessInlineAssemblyUsesTheirLabel) {
  IrFixture f;
  TSymbol* g = f.Global("g");
  f.Begin("main");
  const int32_t endMain = f.Labels.NewEndLabel();
  // No jump names this label, and it follows a goto, so control cannot reach the block it starts.
  const int32_t dead = f.Labels.NewLabel();
  f.Copy(g, f.Const(1));
  f.Machine.EmitGoto(endMain);
  f.Machine.EmitLabel(dead);
  f.Copy(g, f.Const(2));
  f.Machine.EmitLabel(endMain);
  f.Machine.EmitReturn(nullptr);
  f.End();
  f.Begin("isr");
  const int32_t endIsr = f.Labels.NewEndLabel();
  const int32_t asmTarget = f.Labels.NewNamedLabel("asm");
  // No MIR instruction jumps to this label either. The mark is what sets this routine apart from
  // main, where the same shape is unreachable.
  f.Labels.MarkUsed(asmTarget);
  f.Copy(g, f.Const(3));
  f.Machine.EmitGoto(endIsr);
  f.Machine.EmitLabel(asmTarget);
  f.Copy(g, f.Const(4));
  f.Machine.EmitLabel(endIsr);
  f.Machine.EmitReturn(nullptr);
  f.End();
  const std::string before = f.Dump();
  f.Opt.SetLevel(1);
  // OptimizeUnit works on the whole machine, so both routines are handled in one call; its result
  // 0 means no errors were counted.
  EXPECT_EQ(f.Opt.OptimizeUnit(f.Machine), 0);
  ExpectGolden("unreachable.txt", BeforeAfter(before, f.Dump()));
}

TEST(OptimizerGolden, DeadLocalsAreRemovedAndLoseTheirType) {
  IrFixture f;
  f.Begin();
  TSymbol* x = f.Var("x", tcWord);
  TSymbol* y = f.Var("y", tcInteger);
  TSymbol* p = f.Var("p", tcByte, scParameter);
  TSymbol* v = f.Var("v", tcByte);
  // Neither v nor the parameter p is read after its assignment, yet only x and y may appear in
  // Eliminated below.
  v->SetVolatile(true);
  TSymbol* kept = f.Var("kept", tcByte);  // read by the return
  TSymbol* g = f.Global("g");
  f.Copy(x, f.Const(5, tcWord));
  // This is the only read of x, and y itself is never read. Once this assignment goes, the one to
  // x is dead as well, and a single call must remove both.
  f.Op(opAdd, y, x, f.Const(1, tcInteger));
  f.Copy(p, f.Const(1));
  f.Copy(g, f.Const(2));
  f.Copy(v, f.Const(3));
  f.Copy(kept, g);
  f.Machine.EmitReturn(kept);
  f.End();
  const std::string before = f.Dump();
  TOptimRoutine& r = f.FirstRoutine();
  f.Opt.EliminateDeadCode(r);
  ExpectGolden("dead_code.txt", BeforeAfter(before, f.Dump()));
  EXPECT_EQ(x->TypeCode, tcNone);
  // An eliminated symbol gets type tcNone, and its integer value then holds the index of the type
  // it had, so that type can still be found.
  EXPECT_EQ(x->IntValue(), TypeIndexOf(tcWord));
  EXPECT_EQ(y->TypeCode, tcNone);
  EXPECT_EQ(y->IntValue(), TypeIndexOf(tcInteger));
  EXPECT_EQ(f.Opt.Eliminated, (TSymbolList{x, y}));
  EXPECT_EQ(kept->TypeCode, tcByte);
  // The routine was rebuilt over the shorter list.
  EXPECT_EQ(r.EndIndex, f.Machine.Count() - 1);
  // Guards the call to back() below, which is undefined on an empty list.
  ASSERT_FALSE(r.Blocks.empty());
  // The end marker is not part of a block, so the last block stops one instruction before it.
  EXPECT_EQ(r.Blocks.back()->Last, r.EndIndex - 1);
}

TEST(OptimizerDeadCode, ReadsThroughAggregatesAndAddressesKeepDefinitions) {
  IrFixture f;
  f.Begin();
  TSymbol* g = f.Global("g");
  TSymbol* rec = f.Var("r", tcRecord);
  TSymbol* field = f.Var("f", tcByte);
  // Ownership is what ties the field to the record: the copy of rec into g has to count as a read
  // of f.
  field->Owner = rec;
  TSymbol* x = f.Var("x", tcByte);
  TSymbol* q = f.Var("q", tcPointer);
  TSymbol* address = f.Const(0, tcPointer);
  address->BaseType = f.Pool.NewSymbol();
  // The address constant leads to x through the owner of its base type, and the dump shows it as
  // @x. Taking the address this way must keep the assignment to x alive.
  address->BaseType->Owner = x;
  TSymbol* v = f.Temp("v");
  TSymbol* named = f.Var("named", tcByte);
  // Used does not save the assignment, only the symbol's type, which is still tcByte at the end.
  named->Used = true;
  TSymbol* versioned = f.Var("s", tcByte);
  TSymbol* s1 = f.Var("s_1", tcByte, scNumberedCopy);
  // CopyOf links the numbered copy to its variable. When the copy is eliminated the variable loses
  // its type too, although only s1 is entered in Eliminated.
  s1->CopyOf = versioned;
  f.Copy(field, f.Const(1));     // read through the whole record
  f.Copy(g, rec);
  f.Copy(x, f.Const(5));         // read through the pointer
  f.Copy(q, address);
  TinstMIR* load = f.Op(opDeref, v, q);
  load->Pointee = f.Global("mem");
  // Referent makes mem stand for the memory that q points to, so the load reads whatever q may
  // address, here x.
  load->Pointee->Referent = q;
  f.Copy(g, v);
  f.Copy(named, f.Const(2));     // dead, but its type stays
  f.Copy(s1, f.Const(3));        // dead: the last version of s goes
  f.End();
  f.Opt.SsaEnabled = 1;
  f.Opt.EliminateDeadCode(f.FirstRoutine());
  EXPECT_EQ(f.Dump(),
            "begin main\n"
            "  assign copy w1 f <- 1:byte\n"
            "  assign copy w1 g <- r\n"
            "  assign copy w1 x <- 5:byte\n"
            "  assign copy w2 q <- @x\n"
            "  assign deref w1 v <- q\n"
            "  assign copy w1 g <- v\n"
            "end main\n");
  EXPECT_EQ(named->TypeCode, tcByte);
  EXPECT_EQ(s1->TypeCode, tcNone);
  EXPECT_EQ(versioned->TypeCode, tcNone);
  EXPECT_EQ(f.Opt.Eliminated, (TSymbolList{s1}));
}

TEST(OptimizerGolden, LevelZeroChangesNoAssignment) {
  IrFixture f;
  f.Begin();
  TSymbol* a = f.Var("a", tcByte);
  TSymbol* b = f.Var("b", tcByte);
  TSymbol* dead = f.Var("dead", tcByte);
  TSymbol* g = f.Global("g");
  f.Copy(a, f.Const(5));
  f.Op(opAdd, b, a, f.Const(1));
  // The fragment offers work to several passes: known constants, a multiplication by a power of
  // two and a variable that is never read. At level 0 all of it has to stay.
  f.Op(opMul, g, b, f.Const(8));
  f.Copy(dead, f.Const(7));
  f.Op(opAdd, dead, a, b);
  f.End();
  const std::string before = f.Dump();
  f.Opt.SetLevel(0);
  // The field holds the level less one, so level 0 is stored as -1.
  EXPECT_EQ(f.Opt.LevelMinusOne, -1);
  EXPECT_EQ(f.Opt.OptimizeUnit(f.Machine), 0);
  EXPECT_EQ(f.Dump(), before);
  EXPECT_EQ(dead->TypeCode, tcByte);
  ExpectGolden("level0.txt", BeforeAfter(before, f.Dump()));
}

TEST(OptimizerGolden, WholeRoutineAtLevelTwo) {
  IrFixture f;
  f.Begin();
  TSymbol* a = f.Var("a", tcByte);
  TSymbol* b = f.Var("b", tcByte);
  TSymbol* w = f.Var("w", tcWord);
  TSymbol* t1 = f.Temp("t1");
  TSymbol* t2 = f.Temp("t2");
  TSymbol* g = f.Global("g");
  TSymbol* h = f.Global("h", tcWord);
  const int32_t skip = f.Labels.NewLabel();
  f.Copy(a, f.Const(5));
  f.Op(opAdd, b, a, f.Const(1));
  f.Copy(w, g);
  f.Op(opMul, h, w, f.Const(8, tcWord));
  f.Op(opAdd, t1, g, b);
  f.Op(opAdd, t2, b, g);
  // The passes feed each other here. t1 and t2 are the same sum with swapped operands, so once t2
  // is known to equal t1 this is a value minus itself, which is 0.
  f.Op(opSub, g, t2, t1);
  // With a = 5, b is 6, but that is known only after the constant has been carried through both
  // assignments.
  f.Jump(opLess, b, f.Const(3), skip);   // 6 < 3: never taken
  f.Copy(g, f.Const(9));
  f.Machine.EmitLabel(skip);
  f.Machine.EmitReturn(nullptr);
  f.End();
  const std::string before = f.Dump();
  f.Opt.SetLevel(2);
  EXPECT_EQ(f.Opt.OptimizeUnit(f.Machine), 0);
  ExpectGolden("level2.txt", BeforeAfter(before, f.Dump()));
}

// ---------------------------------------------------------------------------
// Folding and simplification

namespace {

// An operand as a table entry; an empty one, {}, has kind kNone and becomes a null pointer for
// unary operations. Integers pass through a double, which is exact for the values used here, up to
// 4294967295.
struct Operand {
  enum Kind { kNone, kVar, kInt, kFloat } kind = kNone;
  uint8_t type = tcByte;
  double value = 0;
};
Operand X(uint8_t type = tcByte) { return {Operand::kVar, type, 0}; }
Operand I(int64_t v, uint8_t type = tcByte) { return {Operand::kInt, type, static_cast<double>(v)}; }
Operand F(double v) { return {Operand::kFloat, tcDouble, v}; }

// The expected text is the whole instruction after both steps. The number after w is Width plus
// one, and it keeps the type the operation was done in: a comparison of integers stays w5 even
// when its destination is a byte.
struct FoldCase {
  const char* what;
  uint8_t op;
  uint8_t destType;
  Operand a, b;
  const char* expected;
};

}  // namespace

// Division by a power of two becomes a shift only for unsigned types, because a signed shift
// rounds down while division rounds toward zero: -9 shr 3 is -2, but -9 div 8 is -1. For the same
// reason a short shifted right by 8 stays, since a negative one gives -1, whereas a byte gives 0.
TEST(OptimizerFolding, FoldsAndSimplifiesSingleInstructions) {
  // The 50000 rows show why the operation's type decides. As an integer its bits mean 50000 -
  // 65536 = -15536, so div 7 gives -2219, mod 7 gives -3 and shr 2 gives -3884; as a word, shr 2
  // gives 12500. In the same way 255 read as a short is -1, and -1 div 2 is 0. A true comparison
  // is 255, not 1.
  const FoldCase cases[] = {
      {"division by zero stays", opDiv, tcByte, I(7), I(0), "assign div w1 d <- 7:byte, 0:byte"},
      {"modulo by zero stays", opMod, tcByte, I(7), I(0), "assign mod w1 d <- 7:byte, 0:byte"},
      {"3 < 5", opLess, tcByte, I(3), I(5), "assign copy w1 d <- 255:byte"},
      {"5 < 3", opLess, tcByte, I(5), I(3), "assign copy w1 d <- 0:byte"},
      {"longint against longword compares signed", opGreater, tcByte, I(-1, tcLongInt),
       I(4294967295LL, tcLongWord), "assign copy w6 d <- 0:byte"},
      {"sum", opAdd, tcWord, I(200), I(100), "assign copy w2 d <- 300:word"},
      {"signed quotient", opDiv, tcShort, I(-7, tcShort), I(2), "assign copy w4 d <- -3:short"},
      {"remainder", opMod, tcShort, I(-7, tcShort), I(2), "assign copy w4 d <- -1:short"},
      // Equal sizes, mixed signedness: the operation is signed, and each
      // constant is read in that type, not in its own.
      {"50000 div 7 as integers", opDiv, tcInteger, I(50000, tcWord), I(7, tcInteger),
       "assign copy w5 d <- -2219:integer"},
      {"50000 mod 7 as integers", opMod, tcInteger, I(50000, tcWord), I(7, tcInteger),
       "assign copy w5 d <- -3:short"},
      {"50000 < 7 as integers", opLess, tcByte, I(50000, tcWord), I(7, tcInteger),
       "assign copy w5 d <- 255:byte"},
      {"50000 > 7 as words", opGreater, tcByte, I(50000, tcWord), I(7, tcWord),
       "assign copy w2 d <- 255:byte"},
      {"50000 shr 2 as an integer", opShr, tcInteger, I(50000, tcWord), I(2),
       "assign copy w5 d <- -3884:integer"},
      {"50000 shr 2 as a word", opShr, tcWord, I(50000, tcWord), I(2),
       "assign copy w2 d <- 12500:word"},
      {"255 div 2 as a short", opDiv, tcShort, I(255), I(2, tcShort), "assign copy w4 d <- 0:byte"},
      {"shift count beyond 63", opShl, tcByte, I(1), I(64), "assign copy w1 d <- 0:byte"},
      {"complement of a byte", opBitNot, tcByte, I(5), {}, "assign copy w1 d <- 250:byte"},
      {"complement of an integer", opBitNot, tcInteger, I(5, tcInteger), {}, "assign copy w5 d <- -6:short"},
      {"not", opNot, tcByte, I(0), {}, "assign copy w1 d <- 255:byte"},
      {"floating sum", opAdd, tcDouble, F(2.5), F(1.5), "assign copy w8 d <- 4:real4"},
      {"x * 8", opMul, tcByte, X(), I(8), "assign shl w1 d <- x, 3:byte"},
      {"8 * x", opMul, tcByte, I(8), X(), "assign shl w1 d <- x, 3:byte"},
      {"byte x / 8", opDiv, tcByte, X(), I(8), "assign shr w1 d <- x, 3:byte"},
      {"word x / 8", opDiv, tcWord, X(tcWord), I(8), "assign shr w2 d <- x, 3:byte"},
      {"longword x / 8", opDiv, tcLongWord, X(tcLongWord), I(8), "assign shr w3 d <- x, 3:byte"},
      {"integer x / 8 stays", opDiv, tcInteger, X(tcInteger), I(8), "assign div w5 d <- x, 8:byte"},
      {"short x / 8 stays", opDiv, tcShort, X(tcShort), I(8), "assign div w4 d <- x, 8:byte"},
      {"8 / x stays", opDiv, tcByte, I(8), X(), "assign div w1 d <- 8:byte, x"},
      {"byte x mod 8", opMod, tcByte, X(), I(8), "assign and w1 d <- x, 7:byte"},
      {"x shl 16 into a word", opShl, tcWord, X(tcWord), I(16), "assign copy w2 d <- 0:byte"},
      {"x shl 16 into a longword", opShl, tcLongWord, X(tcLongWord), I(16), "assign shl w3 d <- x, 16:byte"},
      {"x shl 8 into a byte", opShl, tcByte, X(), I(8), "assign copy w1 d <- 0:byte"},
      {"byte x shr 8", opShr, tcByte, X(), I(8), "assign copy w1 d <- 0:byte"},
      {"short x shr 8 stays", opShr, tcShort, X(tcShort), I(8), "assign shr w4 d <- x, 8:byte"},
      {"x shr 0", opShr, tcByte, X(), I(0), "assign copy w1 d <- x"},
      {"x + 0", opAdd, tcByte, X(), I(0), "assign copy w1 d <- x"},
      {"0 + x", opAdd, tcByte, I(0), X(), "assign copy w1 d <- x"},
      {"x - 0", opSub, tcByte, X(), I(0), "assign copy w1 d <- x"},
      {"0 - x stays", opSub, tcByte, I(0), X(), "assign sub w1 d <- 0:byte, x"},
      {"x * 1", opMul, tcByte, X(), I(1), "assign copy w1 d <- x"},
      {"x * 0", opMul, tcByte, X(), I(0), "assign copy w1 d <- 0:byte"},
      {"x / 1", opDiv, tcShort, X(tcShort), I(1), "assign copy w4 d <- x"},
      {"0 / x", opDiv, tcShort, I(0), X(tcShort), "assign copy w4 d <- 0:byte"},
      {"x mod 1", opMod, tcShort, X(tcShort), I(1), "assign copy w4 d <- 0:byte"},
      {"x * 1.0", opMul, tcDouble, X(tcDouble), F(1.0), "assign copy w8 d <- x"},
      {"x * 0.0", opMul, tcDouble, X(tcDouble), F(0.0), "assign copy w8 d <- 0:real4"},
      {"x * 2.0 stays", opMul, tcDouble, X(tcDouble), F(2.0), "assign mul w8 d <- x, 2:real4"},
      {"x xor 0", opXor, tcByte, X(), I(0), "assign copy w1 d <- x"},
      {"3.9 to integer", opTypeCast, tcInteger, F(3.9), {}, "assign copy w5 d <- 3:integer"},
      {"-3.9 to integer", opTypeCast, tcInteger, F(-3.9), {}, "assign copy w5 d <- -3:integer"},
      {"300 to byte", opTypeCast, tcByte, I(300, tcWord), {}, "assign copy w1 d <- 44:byte"},
      {"-1 to word", opTypeCast, tcWord, I(-1, tcInteger), {}, "assign copy w2 d <- 65535:word"},
      {"200 to short", opTypeCast, tcShort, I(200), {}, "assign copy w4 d <- -56:short"},
      {"7 to real", opTypeCast, tcDouble, I(7), {}, "assign copy w8 d <- 7:real4"},
  };
  for (const FoldCase& c : cases) {
    // Each row gets a fresh machine and optimizer, so constants made for one row cannot be found
    // by the next.
    IrFixture f;
    f.Begin();
    TSymbol* d = f.Var("d", c.destType);
    auto make = [&](const Operand& o) -> TSymbol* {
      switch (o.kind) {
        case Operand::kVar: return f.Var("x", o.type);
        case Operand::kInt: return f.Const(static_cast<int64_t>(o.value), o.type);
        case Operand::kFloat: return f.FloatConst(o.value);
        default: return nullptr;
      }
    };
    TSymbol* a = make(c.a);
    TSymbol* b = c.b.kind == Operand::kVar && c.a.kind == Operand::kVar ? a : make(c.b);
    TinstMIR* i = f.Op(c.op, d, a, b);
    // Both steps run on the same instruction, so what folding leaves behind still goes through
    // simplification. A row has to hold for the pair, not for one of them alone.
    f.Opt.FoldConstants(*i);
    f.Opt.Simplify(*i);
    EXPECT_EQ(DumpInstruction(*i, nullptr), c.expected) << c.what;
  }
}

TEST(OptimizerFolding, SameOperandTwice) {
  const std::pair<uint8_t, const char*> cases[] = {
      {opSub, "assign copy w1 d <- 0:byte"},
      {opDiv, "assign copy w1 d <- 1:byte"},
      {opEqual, "assign copy w1 d <- 255:byte"},
      {opNotEqual, "assign copy w1 d <- 0:byte"},
      {opAdd, "assign add w1 d <- x, x"},
  };
  for (auto [op, expected] : cases) {
    IrFixture f;
    f.Begin();
    TSymbol* x = f.Var("x", tcByte);
    TinstMIR* i = f.Op(op, f.Var("d", tcByte), x, x);
    // No value of x is known here; these results follow from finding the same symbol on both
    // sides. A sum has no such shortcut and stays as it is.
    f.Opt.Simplify(*i);
    EXPECT_EQ(DumpInstruction(*i, nullptr), expected);
  }
}

TEST(OptimizerFolding, IntConstantsTakeTheNarrowestTypeAndAreCached) {
  IrFixture f;
  struct Case {
    int64_t value;
    uint8_t type;
    int32_t size;
  };
  // Values from 0 up take the smallest unsigned type and negative ones the smallest signed type.
  // The rows sit on the limits: 255 is a byte and 256 a word, -128 is a short and -129 an integer.
  const Case cases[] = {{255, tcByte, 1},      {256, tcWord, 2},          {65536, tcLongWord, 4},
                        {-1, tcShort, 1},      {-128, tcShort, 1},        {-129, tcInteger, 2},
                        {-32769, tcLongInt, 4}, {4294967295LL, tcLongWord, 4}};
  for (const Case& c : cases) {
    TSymbol* s = f.Opt.NewIntConstant(nullptr, c.value);
    EXPECT_EQ(s->TypeCode, c.type) << c.value;
    EXPECT_EQ(s->Size, c.size) << c.value;
    EXPECT_EQ(s->Kind, skLiteral);
    EXPECT_EQ(s->IntValue(), c.value);
    // Asking again for the same value must return the same symbol, not just an equal one.
    EXPECT_EQ(f.Opt.NewIntConstant(nullptr, c.value), s);
  }
  EXPECT_TRUE(f.Messages.empty());

  TinstMIR at;
  at.Line = 12;
  f.Machine.SourceFiles = {"/src/prog.qbas"};
  // This is 2 to the power 32, one more than a longword can hold. The caller still gets a symbol,
  // not null, but one without a type.
  TSymbol* big = f.Opt.NewIntConstant(&at, 4294967296LL);
  EXPECT_EQ(big->TypeCode, tcNone);
  // The constant that is out of range is cached too, so the second request adds no second message.
  EXPECT_EQ(f.Opt.NewIntConstant(&at, 4294967296LL), big);
  ASSERT_EQ(f.Messages, (std::vector<std::string>{"23: Argument is out of range "}));
  EXPECT_EQ(f.Opt.ErrorCount, 0);  // a diagnostic is not a failure
}

TEST(OptimizerFolding, OutOfRangeFoldReportsAtTheInstruction) {
  IrFixture f;
  std::vector<PErrorStructure> got;
  // Replaces the fixture's handler, which keeps only number and text; the line, kind and file name
  // are checked here.
  f.Opt.OnMessage = [&](PErrorStructure e) { got.push_back(std::move(e)); };
  f.Machine.SourceFiles = {"C:\\work\\prog.qbas"};
  f.Begin();
  // 70000 * 70000 is 4900000000, above the largest longword, 4294967295.
  TinstMIR* i = f.Op(opMul, f.Var("d", tcLongWord), f.Const(70000, tcLongWord), f.Const(70000, tcLongWord));
  i->Line = 40;
  f.Opt.FoldConstants(*i);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->Number, 23);
  EXPECT_EQ(got[0]->Kind, ekError);
  EXPECT_EQ(got[0]->Line, 40);
  // The directory is cut off, also when the path is written with backslashes.
  EXPECT_EQ(got[0]->FileName, "prog.qbas");
  // The instruction is rewritten in spite of the error: it becomes a copy of a constant without a
  // type.
  EXPECT_EQ(i->Operator, opCopy);
  EXPECT_EQ(i->Src1->TypeCode, tcNone);
}

TEST(OptimizerFolding, IntegerToFloatUsesTheCompilersFactory) {
  IrFixture f;
  int calls = 0;
  f.Opt.OnNewFloatConstant = [&](bool single, bool isDouble, double value) {
    // Counted because the constant must be requested from the factory exactly once per conversion.
    ++calls;
    EXPECT_TRUE(single);
    EXPECT_FALSE(isDouble);
    // Size 4 is what makes the dump show the literal as real4.
    return NewFloatLiteral(f.Pool, 4, value);
  };
  f.Begin();
  TinstMIR* i = f.Op(opTypeCast, f.Var("d", tcDouble), f.Const(-2, tcShort));
  f.Opt.FoldConstants(*i);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(DumpInstruction(*i, nullptr), "assign copy w8 d <- -2:real4");
}

// ---------------------------------------------------------------------------
// Value pairs

TEST(OptimizerPropagation, UnionMembersAreForgottenTogether) {
  // The same fragment runs for both kinds of aggregate, so the outcome depends only on whether the
  // members overlap.
  for (const uint8_t aggregate : {tcUnion, tcRecord}) {
    IrFixture f;
    f.Begin();
    TSymbol* u = f.Var("u", aggregate);
    TSymbol* m1 = f.Var("m1", tcByte);
    TSymbol* m2 = f.Var("m2", tcByte);
    m1->Owner = m2->Owner = u;
    // In the record m2 lies one byte after m1, so writing it leaves m1 at 5. In the union both
    // start at offset 0, and writing 7 to m2 also changes m1.
    m2->Offset = aggregate == tcRecord ? 1 : 0;
    TSymbol* g = f.Global("g");
    f.Copy(m1, f.Const(5));
    f.Copy(m2, f.Const(7));
    TinstMIR* use = f.Copy(g, m1);
    f.End();
    // The pass works within blocks, and all three copies are in the same one, so only the write to
    // m2 can make it forget m1.
    f.Opt.PropagateConstants(f.FirstRoutine());
    if (aggregate == tcUnion)
      EXPECT_EQ(use->Src1, m1) << "m2 shares m1's bytes";
    else
      EXPECT_EQ(DumpOperand(use->Src1), "5:byte");
  }
}

TEST(OptimizerPropagation, CallsAndStoresThroughPointersForgetEverything) {
  for (int variant = 0; variant < 2; ++variant) {
    IrFixture f;
    f.Begin();
    TSymbol* g = f.Global("g");
    TSymbol* h = f.Global("h");
    TSymbol* p = f.Var("p", tcPointer);
    f.Copy(g, f.Const(5));
    if (variant == 0) {
      f.Machine.EmitCallTagged(nullptr, f.NewRoutine("f"), "", 1);
    } else {
      TSymbol* location = f.Global("loc");
      // With a referent, the symbol stands for the memory p points to. Nothing is known about p,
      // so the store may hit g, and the 5 recorded for g cannot be kept.
      location->Referent = p;
      f.Copy(location, f.Const(1));
    }
    TinstMIR* use = f.Copy(h, g);
    f.End();
    f.Opt.PropagateConstants(f.FirstRoutine());
    EXPECT_EQ(use->Src1, g) << variant;
  }
}

TEST(OptimizerPropagation, CopiesAreReadThroughTheTargetsType) {
  IrFixture f;
  f.Begin();
  TSymbol* b = f.Var("b", tcByte);
  TSymbol* w = f.Var("w", tcWord);
  TSymbol* c = f.Var("c", tcWord);
  TSymbol* asWord = f.Var("cast", tcWord);
  // The copy cuts the word down to a byte. If w is 0x1234, b is 0x34, which is what a byte cast of
  // w gives. Read as a word, b is 0x0034 but w is 0x1234, so in that case b cannot be replaced.
  f.Copy(b, w);
  TinstMIR* narrow = f.Op(opAdd, c, b, f.Const(1));
  TinstMIR* widened = f.Op(opAdd, c, b, f.Const(1));
  widened->Src1Cast = asWord;  // b read as a word: its high byte is 0, w's is not
  f.End();
  f.Opt.PropagateCopies(f.FirstRoutine());
  EXPECT_EQ(DumpInstruction(*narrow, nullptr), "assign add w2 c <- (byte)w, 1:byte");
  EXPECT_EQ(DumpInstruction(*widened, nullptr), "assign add w2 c <- (word)b, 1:byte");
}

TEST(OptimizerCse, ReusesOnlyValuesThatAreStillThere) {
  struct Case {
    const char* what;
    // Selects what is placed between the two equal sums.
    int between;  // 0 none, 1 overwrite t1, 2 store through a pointer
    uint8_t secondType;
    int32_t secondWidth;
    bool reused;
  };
  const Case cases[] = {
      {"plain", 0, tcByte, 0, true},
      {"entry overwritten", 1, tcByte, 0, false},
      {"store through a pointer", 2, tcByte, 0, false},  // forgets every expression
      {"other destination type", 0, tcShort, 0, false},
      {"other width", 0, tcByte, 1, false},
  };
  for (const Case& c : cases) {
    IrFixture f;
    f.Begin();
    TSymbol* a = f.Var("a", tcByte);
    TSymbol* b = f.Var("b", tcByte);
    TSymbol* t1 = f.Temp("t1");
    f.Op(opAdd, t1, a, b);
    // t1 no longer holds a + b, so the second sum must not be taken from it.
    if (c.between == 1) f.Copy(t1, f.Const(9));
    if (c.between == 2) {
      TSymbol* location = f.Global("loc");
      location->Referent = f.Var("p", tcPointer);
      f.Copy(location, f.Const(1));
    }
    // The operands are swapped on purpose; for a sum this alone does not prevent a match.
    TinstMIR* second = f.Op(opAdd, f.Temp("t2", c.secondType), b, a);
    // Op derived the width from the destination type. Setting it by hand separates the two
    // conditions: the short row differs only in type, the last row only in width.
    second->Width = c.secondWidth;
    f.End();
    f.Opt.CommonSubexpressions(f.FirstRoutine());
    // Reuse shows as the second sum having become a plain copy of t1.
    EXPECT_EQ(second->Operator == opCopy && second->Src1 == t1, c.reused) << c.what;
  }
}

// Swapped operands may match only where the order makes no difference. With a = 1 and b = 2, a < b
// is true but b < a is false, while a = b and b = a always agree.
TEST(OptimizerCse, SwappedOperandsAreReusedOnlyWhenTheOperationCommutes) {
  struct Case {
    uint8_t op;
    bool commutes;
  };
  const Case cases[] = {{opAdd, true},   {opMul, true},  {opAnd, true},  {opOr, true},
                        {opXor, true},   {opEqual, true}, {opNotEqual, true},
                        {opLess, false}, {opGreater, false}, {opLessEqual, false},
                        {opGreaterEqual, false}, {opSub, false}, {opDiv, false},
                        {opMod, false},  {opShl, false}, {opShr, false}};
  for (const Case& c : cases) {
    for (const bool swapped : {false, true}) {
      IrFixture f;
      f.Begin();
      TSymbol* a = f.Var("a", tcByte);
      TSymbol* b = f.Var("b", tcByte);
      TSymbol* t1 = f.Temp("t1");
      f.Op(c.op, t1, a, b);
      TinstMIR* second = swapped ? f.Op(c.op, f.Temp("t2"), b, a) : f.Op(c.op, f.Temp("t2"), a, b);
      f.End();
      f.Opt.CommonSubexpressions(f.FirstRoutine());
      const bool reused = second->Operator == opCopy && second->Src1 == t1;
      // In the original order each operation in the table must be reused; swapped, only those
      // marked as commuting.
      EXPECT_EQ(reused, !swapped || c.commutes) << DumpInstruction(*second, nullptr)
                                                 << (swapped ? " swapped" : "");
    }
  }
}

TEST(OptimizerCse, ConditionsReuseComparisonsAndDerefsDieWithStores) {
  IrFixture f;
  f.Begin();
  TSymbol* a = f.Var("a", tcByte);
  TSymbol* b = f.Var("b", tcByte);
  TSymbol* flag = f.Temp("flag");
  TSymbol* p = f.Var("p", tcPointer);
  TSymbol* pointee = f.Global("mem");
  pointee->Referent = p;
  f.Op(opLess, flag, a, b);
  TinstMIR* jump = f.Jump(opLess, a, b, f.Labels.NewLabel());
  // Width is part of the match, so the jump gets the width that Op gave to the byte comparison
  // above, which is 0.
  jump->Width = 0;
  TinstMIR* load1 = f.Op(opDeref, f.Temp("v1"), p);
  load1->Pointee = pointee;
  // Nothing was stored since the first load through p, so this one can become a copy of v1.
  TinstMIR* load2 = f.Op(opDeref, f.Temp("v2"), p);
  load2->Pointee = pointee;
  f.Copy(a, f.Const(1));  // a local may be what p points to
  TinstMIR* load3 = f.Op(opDeref, f.Temp("v3"), p);
  load3->Pointee = pointee;
  f.End();
  f.Opt.CommonSubexpressions(f.FirstRoutine());
  // The jump no longer compares a and b: it tests the flag that already holds the result and goes
  // to the label when the flag is not zero.
  EXPECT_EQ(DumpInstruction(*jump, &f.Labels), "condjump copy w1 flag -> L__main0");
  EXPECT_EQ(load2->Operator, opCopy);
  // The store to a dropped the recorded load, so memory has to be read again.
  EXPECT_EQ(load3->Operator, opDeref);
}

// ---------------------------------------------------------------------------
// Jumps

TEST(OptimizerJumps, ConstantConditionsBecomeGotosOrGo) {
  struct Case {
    uint8_t op;
    int64_t value;
    uint8_t kind;
    bool deleted;
  };
  // A condjump with opCopy jumps when its operand is not zero, and one with opNot when it is zero.
  // A jump that is certain becomes a goto, and one that never happens becomes a nop.
  const Case cases[] = {{opCopy, 0, ikNop, true},
                        {opCopy, 3, ikGoto, false},
                        {opNot, 0, ikGoto, false},
                        {opNot, 3, ikNop, true}};
  for (const Case& c : cases) {
    IrFixture f;
    f.Begin();
    const int32_t l = f.Labels.NewLabel();
    TinstMIR* j = f.Jump(c.op, f.Const(c.value), nullptr, l);
    f.Machine.EmitLabel(l);
    f.End();
    // The argument is the position in the instruction list; the begin marker is at 0 and the jump
    // at 1.
    f.Opt.FoldConstantJump(1);
    EXPECT_EQ(j->Kind, c.kind);
    EXPECT_EQ(j->Target, l);
    // The dead jump is not taken out at once. It turns into a nop and its position is noted for
    // later, so the positions of the instructions after it do not shift yet.
    EXPECT_EQ(f.Opt.DeleteIndexes, c.deleted ? std::vector<int32_t>{1} : std::vector<int32_t>{});
  }
  // A comparison with a variable is not decided by its constant side.
  IrFixture f;
  f.Begin();
  // Whether 0 < x holds depends on x: it is false for 0 and true for any other byte, so the jump
  // has to stay conditional.
  TinstMIR* j = f.Jump(opLess, f.Const(0), f.Var("x", tcByte), f.Labels.NewLabel());
  f.Opt.FoldConstantJump(1);
  EXPECT_EQ(j->Kind, ikCondJump);
}

// ---------------------------------------------------------------------------
// Frame

TEST(OptimizerFrame, TemporariesCountFromZero) {
  Toptimizer opt;
  EXPECT_EQ(opt.NewTempTI()->Name, "TI0");
  TSymbol* t1 = opt.NewTempTI();
  EXPECT_EQ(t1->Name, "TI1");
  EXPECT_EQ(t1->AsmName, "TI1");
  EXPECT_EQ(t1->StorageClass, scTemporary);
  // An optimizer whose level was never set starts out as if SetLevel(4) had been called, since the
  // field is the level less one.
  EXPECT_EQ(opt.LevelMinusOne, 3);
}

TEST(OptimizerFrame, InconsistenciesAreCountedAndReportedWithTheRoutine) {
  IrFixture f;
  f.Begin("broken");
  f.Copy(f.Var("a", tcByte), f.Const(1));
  f.End();
  TOptimRoutine& r = f.FirstRoutine();
  // The record in r was made while the end marker was still there, so it no longer fits the list,
  // and rebuilding must notice that.
  f.Machine.Delete(f.Machine.Count() - 1);  // the routine end is gone
  f.Opt.RebuildRoutine(r);
  EXPECT_EQ(f.Opt.ErrorCount, 1);
  ASSERT_EQ(f.Messages.size(), 1u);
  // The routine is named by its AsmName, hence the underscore.
  EXPECT_EQ(f.Messages[0], "12: Internal error 'optimizer: _broken: routine end not found'");
  // The blocks are emptied rather than left pointing at positions that no longer match the list.
  EXPECT_TRUE(r.Blocks.empty());
}

TEST(OptimizerFrame, SymbolTests) {
  IrFixture f;
  f.Begin();
  // This test does not go through FirstRoutine, which would otherwise set the current routine that
  // the SSA check compares owners with.
  f.Opt.CurrentRoutine = f.Routine;
  TSymbol* local = f.Var("l", tcByte);
  TSymbol* rec = f.Var("r", tcRecord);
  // The mark is on the record, not on its member; IsKeptMember has to follow the owner to find it.
  rec->AccessWidth = Toptimizer::kKeptAggregateWidth;
  TSymbol* member = f.Var("m", tcByte);
  member->Owner = rec;
  TSymbol* other = f.Var("o", tcByte);
  // A member and its aggregate share a root, and the order of the arguments does not matter.
  EXPECT_TRUE(Toptimizer::SameRoot(member, rec));
  EXPECT_TRUE(Toptimizer::SameRoot(rec, member));
  EXPECT_FALSE(Toptimizer::SameRoot(local, other));
  EXPECT_FALSE(Toptimizer::SameRoot(nullptr, local));
  EXPECT_TRUE(Toptimizer::HasRecordOwner(member));
  EXPECT_FALSE(Toptimizer::HasUnionOwner(member));
  EXPECT_TRUE(f.Opt.IsKeptMember(member));
  EXPECT_FALSE(f.Opt.IsKeptMember(local));
  // The query has a side effect: a member found to be kept is entered in Owners. The local, which
  // is not kept, was not added.
  EXPECT_EQ(f.Opt.Owners, (TSymbolList{member}));

  // SSA candidates: only with SSA on, only plain locals of this routine.
  EXPECT_FALSE(f.Opt.IsSsaCandidate(local));
  f.Opt.SsaEnabled = 1;
  EXPECT_TRUE(f.Opt.IsSsaCandidate(local));
  EXPECT_FALSE(f.Opt.IsSsaCandidate(rec));
  EXPECT_FALSE(f.Opt.IsSsaCandidate(member));
  EXPECT_FALSE(f.Opt.IsSsaCandidate(f.Global("g")));
  // Once the routine lists the local among its data flow symbols, it stops being a candidate,
  // though nothing about the symbol itself changed.
  f.Routine->Routine->DataFlowSymbols.push_back(local);
  EXPECT_FALSE(f.Opt.IsSsaCandidate(local));

  TSymbol* placed = f.Global("placed", tcWord);
  placed->Address = 0x100;
  placed->Offset = 0;
  // A word placed at 0x100 covers 0x100 and 0x101, so 0x102 is the first address outside it.
  EXPECT_TRUE(Toptimizer::AddressInRange(placed, 0x101));
  EXPECT_FALSE(Toptimizer::AddressInRange(placed, 0x102));
}
