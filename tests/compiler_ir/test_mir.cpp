/*
 * Checks single MIR instructions: the values a fresh one starts with, how InstrOperandWidth
 * chooses a width, and what Assign carries over to another instruction. Instructions and symbols
 * are built by hand, without a machine or an optimizer. The width rule matters to Assign as well,
 * because the copy's Width is the result of InstrOperandWidth for the source rather than the
 * source's Width field.
 */
#include "compiler/ir/mir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qb;

TEST(Mir, FreshInstruction) {
  TinstMIR i;
  EXPECT_EQ(i.Kind, ikNone);
  EXPECT_EQ(i.Operator, opNone);
  EXPECT_EQ(i.Width, 0);
  EXPECT_EQ(i.OwnWidth, 1);
  EXPECT_EQ(i.Number, -1);
  EXPECT_EQ(i.Tag, -1);
  EXPECT_EQ(i.Target, -1);
  EXPECT_EQ(InstrOperandWidth(i), 0);
  TMIRAsmOpnds a;
  EXPECT_EQ(a.Index, -1);
  EXPECT_EQ(a.RegisterMask, 0u);
  EXPECT_EQ(a.OperandA.Kind, 4);
  EXPECT_EQ(a.OperandB.Present, 0);
}

TEST(Mir, InstrOperandWidth) {
  TSymbol dest;
  dest.Size = 4;
  TinstMIR i;
  i.Width = 1;
  i.Dest = &dest;
  EXPECT_EQ(InstrOperandWidth(i), 1);  // own width
  i.OwnWidth = 0;
  // With OwnWidth 0 the destination decides, and the result is a size less one: 4 bytes give 3.
  EXPECT_EQ(InstrOperandWidth(i), 3);  // default access width: the size
  dest.AccessWidth = 2;
  EXPECT_EQ(InstrOperandWidth(i), 1);
  dest.AccessWidth = 4;                // 4 and above mean the whole size
  EXPECT_EQ(InstrOperandWidth(i), 3);
  dest.AccessWidth = 0;
  // There is no lower bound: an access width of 0 gives 0 - 1 = -1.
  EXPECT_EQ(InstrOperandWidth(i), -1);
  // Without a destination the instruction keeps its own width.
  i.Dest = nullptr;
  EXPECT_EQ(InstrOperandWidth(&i), 1);
  // The pointer overload accepts null and answers 0.
  EXPECT_EQ(InstrOperandWidth(static_cast<const TinstMIR*>(nullptr)), 0);
}

TEST(Mir, AssignCopiesAllButNumberAndFixesTheWidth) {
  TSymbol d;
  d.Size = 2;
  TSymbol a;
  TSymbol b;
  TinstMIR src;
  src.Number = 7;
  src.FileIndex = 1;
  src.Line = 20;
  src.Tag = 3;
  // With OwnWidth 0 the 2-byte destination decides, so the copy must get Width 1 although Width
  // here is 0.
  src.OwnWidth = 0;
  src.Width = 0;
  src.Kind = ikCondJump;
  src.Target = 9;
  src.Dest = &d;
  src.Src1 = &a;
  src.Src2 = &b;
  src.Src1Cast = &b;
  src.Operator = opLess;

  TinstMIR copy;
  copy.Assign(src);
  EXPECT_EQ(copy.Number, -1);
  EXPECT_EQ(copy.Width, 1);  // InstrOperandWidth of the source
  EXPECT_EQ(copy.OwnWidth, 0);
  EXPECT_EQ(copy.FileIndex, 1);
  EXPECT_EQ(copy.Line, 20);
  EXPECT_EQ(copy.Tag, 3);
  EXPECT_EQ(copy.Kind, ikCondJump);
  EXPECT_EQ(copy.Target, 9);
  EXPECT_EQ(copy.Dest, &d);
  EXPECT_EQ(copy.Src2, &b);
  EXPECT_EQ(copy.Src1Cast, &b);
  EXPECT_EQ(copy.Operator, opLess);
  EXPECT_FALSE(copy.PhiArgs);
}

// Copies share the assembly operands; whichever instruction goes last frees
// them, once (checked by AddressSanitizer).
TEST(Mir, AssignSharesAsmOperandsAndCopiesPhiLists) {
  TSymbol routine;
  TAsmOperandRec opA;
  opA.Kind = 1;
  opA.Symbol = &routine;
  opA.Present = 1;
  // Both instructions live on the heap so that the original can be destroyed while its copy is
  // still in use.
  auto asmInstr = std::make_unique<TinstMIR>();
  asmInstr->Kind = ikAsm;
  asmInstr->AsmOperands = std::make_shared<TMIRAsmOpnds>(opA, TAsmOperandRec{});
  asmInstr->AsmOperands->Symbols = std::make_unique<TSymbolList>(TSymbolList{&routine});
  auto copy = std::make_unique<TinstMIR>();
  copy->Assign(*asmInstr);
  EXPECT_EQ(copy->AsmOperands, asmInstr->AsmOperands);
  // From here on the copy holds the only reference to the operands and their symbol list.
  asmInstr.reset();
  EXPECT_EQ(copy->AsmOperands->OperandA.Symbol, &routine);
  EXPECT_EQ((*copy->AsmOperands->Symbols)[0], &routine);
  copy->AsmOperands.reset();  // the code generator is done with it

  TSymbol x1;
  TSymbol x2;
  TSymbol v;
  TinstMIR block1;
  auto args = std::make_shared<TPhiArgList>(TPhiArgList{&x1, &x2});
  auto blocks = std::make_shared<TPhiBlockList>(TPhiBlockList{{&block1, nullptr}, {nullptr, nullptr}});
  TinstMIR phi;
  phi.Kind = ikAssign;
  phi.Operator = opPhi;
  phi.Dest = &v;
  phi.PhiArgs = args;
  phi.PhiBlocks = blocks;
  TinstMIR phiCopy;
  phiCopy.Assign(phi);
  ASSERT_TRUE(phiCopy.PhiArgs && phiCopy.PhiBlocks);
  // Phi lists, unlike assembly operands, are duplicated: the list object is new, while its
  // elements are the same symbol and instruction pointers.
  EXPECT_NE(phiCopy.PhiArgs, args);
  EXPECT_EQ(*phiCopy.PhiArgs, *args);
  EXPECT_NE(phiCopy.PhiBlocks, blocks);
  EXPECT_EQ((*phiCopy.PhiBlocks)[0].Instr, &block1);
  // Growing the source's list must leave the copy at two arguments.
  args->push_back(&v);
  EXPECT_EQ(phiCopy.PhiArgs->size(), 2u);
}
