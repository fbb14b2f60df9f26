// Routine records and basic blocks of the optimizers. The optimizers never
// copy the intermediate code: a routine is an index range of the machine's
// instruction list and a block a sub-range of it. Indexes are valid until
// the next insertion or removal, after which the routine's blocks are
// rebuilt.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/ir/mir.h"
#include "compiler/model/symbol.h"

namespace qb {

class TMIRmachine;
class TBasicBlock;

// One control-flow edge as seen from one of its ends.
struct TArrow {
  // 0 for an edge to a block that the depth walk had already reached (a
  // retreating or cross edge).
  uint8_t Executable = 1;
  TBasicBlock* Block = nullptr;  // the block at the other end
};

// A phi function placed at the start of a block: per incoming path the
// version of Variable that reaches it, and beside it where that version
// comes from. A phi instruction made from it shares both lists.
class TPhiFunction {
 public:
  TSymbol* Variable = nullptr;
  TSymbol* Version = nullptr;
  std::shared_ptr<TPhiArgList> Args = std::make_shared<TPhiArgList>();
  std::shared_ptr<TPhiBlockList> ArgBlocks = std::make_shared<TPhiBlockList>();
};

// Targets a pointer may have when control reaches the start of a block.
struct TAliasPhi {
  TSymbol* Pointer = nullptr;
  TSymbolList Targets;
};

class TBasicBlock {
 public:
  int32_t First = 0;  // index of the first instruction
  int32_t Last = 0;   // index of the last instruction
  std::vector<TArrow> Preds;
  std::vector<TArrow> Succs;  // the jump target before the fall-through successor
  int32_t Depth = 0;          // depth in the depth-first walk; a visit counter for SSA
  uint8_t Visited = 0;
  TBasicBlock* IDom = nullptr;  // immediate dominator; the entry block is its own
  std::vector<std::unique_ptr<TPhiFunction>> Phis;
  std::vector<std::unique_ptr<TPhiFunction>> PendingPhis;
  std::vector<TAliasPhi> AliasPhis;

  TBasicBlock() = default;
  TBasicBlock(int32_t first, int32_t last) : First(first), Last(last) {}
  TBasicBlock(const TBasicBlock&) = delete;
  TBasicBlock& operator=(const TBasicBlock&) = delete;
};

// One routine of the unit: the instructions from its ikRoutineBegin to its
// ikRoutineEnd in the machine's list.
class TOptimRoutine {
 public:
  TSymbol* RoutineSymbol = nullptr;
  TMIRmachine* Code = nullptr;  // not owned
  int32_t BeginIndex = -1;
  int32_t EndIndex = -1;
  std::vector<std::unique_ptr<TBasicBlock>> Blocks;  // in program order

  int32_t BlockCount() const { return static_cast<int32_t>(Blocks.size()); }
  TBasicBlock* Block(int32_t index) const { return Blocks[static_cast<size_t>(index)].get(); }
  // Index of the block in Blocks, -1 when it is not there.
  int32_t IndexOfBlock(const TBasicBlock* block) const;
};

// Instructions with one number each; an instruction is recorded once.
class TDefUsesObjs {
 public:
  std::vector<TinstMIR*> Instrs;
  std::vector<int32_t> Values;

  // Appends the instruction and value and answers the new count; for an
  // instruction already recorded answers its index and changes nothing.
  int32_t Add(TinstMIR* instr, int32_t value);
};

// Splits the instructions strictly between the routine's begin and end into
// blocks, with an entry block holding the ikRoutineBegin in front. The
// routine's block list must be empty.
void BuildBasicBlocks(TOptimRoutine& routine);
// Connects the blocks by their jumps and fall-throughs. Jump targets are
// matched by label number.
void BuildEdges(TOptimRoutine& routine);
// Depth-first numbering from the first block; answers the greatest depth.
int32_t ComputeDepths(TOptimRoutine& routine);

}  // namespace qb
