/*
 * Checks what the intermediate code machine records when its emitters are called: symbols are made
 * in a pool, an emitter appends instructions, and the test compares their fields and the length of
 * the list. The fixture's pool also serves the machine as the source of temporaries, so it has to
 * be set before anything is emitted. By-reference operands need the most care, because one emit
 * call may append a load ahead of the instruction it returns. Further cases cover numbering,
 * source positions, pointer sizes and a machine that has no optimizer.
 */
#include <gtest/gtest.h>

#include "compiler/ir/mir_machine.h"
#include "compiler/model/symbol_utils.h"

namespace qb {
namespace test_machine {
namespace {

class MachineTest : public ::testing::Test {
 protected:
  // Declared before the machine and therefore destroyed after it, so the pool that TempPool points
  // to outlives the machine. Keep this order.
  TSymbolPool pool;
  TMIRmachineAvr machine;

  void SetUp() override { machine.TempPool = &pool; }

  // The pool owns the symbol. Type code and size are set independently, so a caller that changes
  // one must pass a matching other, such as tcByte with 1.
  TSymbol* Var(const char* name, uint8_t typeCode = tcWord, int32_t size = 2) {
    TSymbol* s = pool.NewSymbol();
    s->Name = name;
    s->AsmName = name;
    s->SetKind(skVariable);
    s->SetTypeCode(typeCode);
    s->Size = size;
    return s;
  }

  // A by-reference parameter whose referenced type is a word in data space.
  TSymbol* ByRefParam(const char* name) {
    // An ordinary symbol stands in as the referenced type; its Space is what the expanded location
    // takes over, as the copy test checks.
    TSymbol* type = Var("word");
    type->Space = spData;
    TSymbol* p = Var(name);
    p->StorageClass = scParameter;
    p->ByRef = true;
    p->BaseType = type;
    return p;
  }
};

// A result symbol of type tcVoid is dropped, leaving the call with a null Dest, so code that walks
// the instructions must expect calls without a destination.
TEST_F(MachineTest, CallWithVoidResultHasNoDestination) {
  TSymbol* routine = Var("f", tcRoutine, 0);
  TSymbol* voidResult = Var("Result", tcVoid, 0);
  machine.EmitCallTagged(voidResult, routine, "f", 7);
  ASSERT_EQ(machine.Count(), 1);
  TinstMIR* call = machine[0];
  EXPECT_EQ(call->Kind, ikCall);
  EXPECT_EQ(call->Dest, nullptr);
  EXPECT_EQ(call->Src1, routine);
  EXPECT_EQ(call->Tag, 7);

  TSymbol* wordResult = Var("r");
  machine.EmitCallTagged(wordResult, routine, "f", 8);
  EXPECT_EQ(machine[1]->Dest, wordResult);
}

// The parameter holds an address, so reading it takes two instructions: a dereference into a
// temporary, then the requested copy from that temporary.
TEST_F(MachineTest, CopyFromByRefParameterLoadsThroughThePointerFirst) {
  TSymbol* a = Var("a");
  TSymbol* p = ByRefParam("p");
  const int32_t tempsBefore = machine.TempCounter;

  TinstMIR* copy = machine.EmitCopy(a, p);

  ASSERT_EQ(machine.Count(), 2);
  // Two numbers are used up: one for the location that p refers to, one for the temporary
  // receiving the loaded word.
  EXPECT_EQ(machine.TempCounter, tempsBefore + 2);
  TinstMIR* load = machine[0];
  EXPECT_EQ(load->Kind, ikAssign);
  EXPECT_EQ(load->Operator, opDeref);
  EXPECT_EQ(load->Src1, p);
  ASSERT_NE(load->Pointee, nullptr);
  // The location is tied to the pointer through Referent and is not by reference itself; its space
  // comes from the referenced type, not from p.
  EXPECT_EQ(load->Pointee->Referent, p);
  EXPECT_EQ(load->Pointee->StorageClass, scGlobal);
  EXPECT_FALSE(load->Pointee->ByRef);
  EXPECT_EQ(load->Pointee->Space, spData);
  ASSERT_NE(load->Dest, nullptr);
  EXPECT_EQ(load->Dest->StorageClass, scTemporary);
  EXPECT_EQ(load->Dest->Size, 2);

  // EmitCopy returns the copy, not the load in front of it, so a caller that needs the load must
  // look in the list.
  EXPECT_EQ(machine[1], copy);
  EXPECT_EQ(copy->Operator, opCopy);
  EXPECT_EQ(copy->Dest, a);
  EXPECT_EQ(copy->Src1, load->Dest);
}

// Writing needs no load: the destination is replaced by a location whose Referent is p. That costs
// one temporary number and leaves a single instruction.
TEST_F(MachineTest, CopyIntoByRefParameterWritesThroughALocation) {
  TSymbol* p = ByRefParam("p");
  TSymbol* b = Var("b");
  TinstMIR* copy = machine.EmitCopy(p, b);
  ASSERT_EQ(machine.Count(), 1);
  ASSERT_NE(copy->Dest, p);
  EXPECT_EQ(copy->Dest->Referent, p);
  EXPECT_EQ(copy->Src1, b);
  EXPECT_EQ(machine.TempCounter, 1);
}

TEST_F(MachineTest, NoExpansionWhileSwitchedOff) {
  TSymbol* p = ByRefParam("p");
  // While this is non-zero, p stays the direct operand, so the copy concerns the parameter's own
  // symbol and not what it refers to.
  machine.NoIndirectExpansion = 1;
  TinstMIR* copy = machine.EmitCopy(Var("a"), p);
  EXPECT_EQ(machine.Count(), 1);
  EXPECT_EQ(copy->Src1, p);
}

// Each counter and list is used once before the reset, so that the restart shows: ids begin again
// at 1, temporaries at TMI0.
TEST_F(MachineTest, ResetRestartsNumbersTemporariesAndList) {
  machine.NextId();
  machine.NewTemp();
  machine.EmitNop();
  machine.SourceFiles.push_back("a.qbas");
  machine.Reset();
  EXPECT_EQ(machine.Count(), 0);
  EXPECT_TRUE(machine.SourceFiles.empty());
  EXPECT_EQ(machine.NextId(), 1);
  EXPECT_EQ(machine.NextId(), 2);
  TSymbol* t = machine.NewTemp();
  EXPECT_EQ(t->Name, "TMI0");
  EXPECT_EQ(t->AsmName, "TMI0");
  EXPECT_EQ(t->StorageClass, scTemporary);
  EXPECT_EQ(machine.NewTemp()->Name, "TMI1");
}

// The temporary is added to the pool that also holds the test's own symbols, so its lifetime
// follows the pool and not the machine.
TEST_F(MachineTest, TemporariesLiveInTheGivenPool) {
  const int32_t before = pool.Count();
  TSymbol* t = machine.NewTemp();
  EXPECT_EQ(pool.Count(), before + 1);
  EXPECT_GE(pool.IndexOf(t), 0);

  // Without a pool the machine keeps them itself (and frees them).
  TMIRmachineAvr standalone;
  EXPECT_NE(standalone.NewTemp(), nullptr);
}

TEST_F(MachineTest, EmittersSetKindOperatorAndTarget) {
  TSymbol* d = Var("d");
  TSymbol* x = Var("x");
  TSymbol* y = Var("y");
  // The binary emitters share one signature, which lets a pointer to member select the emitter and
  // pairs it with the operator it must record. A new binary emitter needs only another row.
  struct Row {
    TinstMIR* (TMIRmachine::*emit)(TSymbol*, TSymbol*, TSymbol*);
    uint8_t op;
  };
  const Row rows[] = {
      {&TMIRmachine::EmitAdd, opAdd},           {&TMIRmachine::EmitSub, opSub},
      {&TMIRmachine::EmitMul, opMul},           {&TMIRmachine::EmitDiv, opDiv},
      {&TMIRmachine::EmitMod, opMod},           {&TMIRmachine::EmitAnd, opAnd},
      {&TMIRmachine::EmitOr, opOr},             {&TMIRmachine::EmitXor, opXor},
      {&TMIRmachine::EmitShl, opShl},           {&TMIRmachine::EmitShr, opShr},
      {&TMIRmachine::EmitEqual, opEqual},       {&TMIRmachine::EmitNotEqual, opNotEqual},
      {&TMIRmachine::EmitLess, opLess},         {&TMIRmachine::EmitGreater, opGreater},
      {&TMIRmachine::EmitLessEqual, opLessEqual},
      {&TMIRmachine::EmitGreaterEqual, opGreaterEqual},
  };
  for (const Row& row : rows) {
    TinstMIR* i = (machine.*row.emit)(d, x, y);
    EXPECT_EQ(i->Kind, ikAssign);
    EXPECT_EQ(i->Operator, row.op);
    EXPECT_EQ(i->Dest, d);
    EXPECT_EQ(i->Src1, x);
    EXPECT_EQ(i->Src2, y);
  }

  // A conditional jump carries its comparison in Operator, Src1 and Src2 and has no destination,
  // unlike the assignments above, where opLess stores its result in d.
  TinstMIR* jump = machine.EmitCondJump(x, y, opLess, 4);
  EXPECT_EQ(jump->Kind, ikCondJump);
  EXPECT_EQ(jump->Dest, nullptr);
  EXPECT_EQ(jump->Operator, opLess);
  EXPECT_EQ(jump->Target, 4);
  EXPECT_EQ(machine.EmitLabel(5)->Kind, ikLabel);
  EXPECT_EQ(machine.EmitGoto(6)->Target, 6);
  EXPECT_EQ(machine.EmitReturn(x)->Kind, ikReturn);
  EXPECT_EQ(machine.EmitRoutineBegin(x)->Src1, x);
  EXPECT_EQ(machine.EmitRoutineEnd(x)->Kind, ikRoutineEnd);
  EXPECT_EQ(machine.EmitTypeCast(d, x)->Operator, opTypeCast);
  EXPECT_EQ(machine.EmitAddressOf(d, x)->Operator, opAddressOf);
  EXPECT_EQ(machine.EmitBitNot(d, x)->Operator, opBitNot);
  EXPECT_EQ(machine.EmitSetBit(d, x)->Operator, opSetBit);
  EXPECT_EQ(machine.EmitNop()->Kind, ikNop);

  TAsmOperandRec a, b;
  a.Value = 16;
  b.Value = 5;
  machine.EmitAsm(74, a, b, 1);
  // The instruction is fetched as the last in the list. The opcode number 74 travels in Tag, while
  // the two operands sit in a separate AsmOperands record.
  TinstMIR* asmInstr = machine[machine.Count() - 1];
  EXPECT_EQ(asmInstr->Kind, ikAsm);
  EXPECT_EQ(asmInstr->Tag, 74);
  EXPECT_EQ(asmInstr->Width, 1);
  ASSERT_NE(asmInstr->AsmOperands, nullptr);
  EXPECT_EQ(asmInstr->AsmOperands->OperandA.Value, 16);
  EXPECT_EQ(asmInstr->AsmOperands->OperandB.Value, 5);
}

// FileIndex is an index into SourceFiles, which holds each name once: returning to main.qbas gives
// 0 again and does not append a third entry.
TEST_F(MachineTest, InstructionsCarryTheSourcePosition) {
  std::string file = "main.qbas";
  int32_t line = 3;
  // The position is asked for again at each emit. Capturing by reference lets the changes to file
  // and line below reach the next instruction.
  machine.OnSourcePosition = [&](std::string& f, int32_t& l) {
    f = file;
    l = line;
  };
  TinstMIR* first = machine.EmitNop();
  file = "inc.qbas";
  line = 9;
  TinstMIR* second = machine.EmitNop();
  file = "main.qbas";
  line = 4;
  TinstMIR* third = machine.EmitNop();
  EXPECT_EQ(first->FileIndex, 0);
  EXPECT_EQ(first->Line, 3);
  EXPECT_EQ(second->FileIndex, 1);
  EXPECT_EQ(second->Line, 9);
  EXPECT_EQ(third->FileIndex, 0);
  EXPECT_EQ(third->Line, 4);
  EXPECT_EQ(machine.SourceFiles, (std::vector<std::string>{"main.qbas", "inc.qbas"}));
}

TEST_F(MachineTest, PointerSizeIsFourOnlyForFarCodePointers) {
  // The pointer type is given Size 0, so the sizes expected below cannot come from it; they follow
  // from the space and distance of the target.
  auto pointerTo = [&](uint8_t space, uint8_t distance) {
    TSymbol* target = Var("t", tcByte, 1);
    target->Space = space;
    target->Distance = distance;
    TSymbol* p = Var("p", tcPointer, 0);
    p->IsTypeDecl = true;
    p->BaseType = target;
    return p;
  };
  ASSERT_EQ(PointerKind(pointerTo(spCode, dsFar)), 4);
  EXPECT_EQ(machine.PointerSize(pointerTo(spCode, dsFar)), 4);
  EXPECT_EQ(machine.PointerSize(pointerTo(spCode, dsNear)), 2);
  EXPECT_EQ(machine.PointerSize(pointerTo(spData, dsDefault)), 2);
}

TEST_F(MachineTest, OptimizeWithoutAnOptimizerFailsLoudly) {
  // Whether an optimizer is present depends on what is linked into the test program, so the check
  // is skipped when there is one; without it, Optimize must throw and not return as if it had done
  // its work.
  if (machine.Optimizer) GTEST_SKIP() << "an optimizer is linked in";
  EXPECT_THROW(machine.Optimize(), std::runtime_error);
}

}  // namespace
}  // namespace test_machine
}  // namespace qb
