/*
 * Cuts a routine's instruction range into basic blocks, links them with edges and numbers them by
 * a depth-first walk. The steps build on each other and run in that order: BuildBasicBlocks fills
 * the block list, BuildEdges fills Preds and Succs, and ComputeDepths walks Succs. Edges point at
 * blocks by raw pointer, which holds because the routine owns each block through a unique_ptr.
 */
#include "compiler/ir/blocks.h"

#include <algorithm>
#include <unordered_map>

#include "compiler/ir/mir_machine.h"

namespace qb {

int32_t TOptimRoutine::IndexOfBlock(const TBasicBlock* block) const {
  for (size_t i = 0; i < Blocks.size(); ++i)
    if (Blocks[i].get() == block) return static_cast<int32_t>(i);
  return -1;
}

// The two answers count differently: the first instruction gives 1 when it is recorded and 0 when
// it is met again.
int32_t TDefUsesObjs::Add(TinstMIR* instr, int32_t value) {
  auto found = std::find(Instrs.begin(), Instrs.end(), instr);
  if (found != Instrs.end()) return static_cast<int32_t>(found - Instrs.begin());
  Instrs.push_back(instr);
  Values.push_back(value);
  return static_cast<int32_t>(Values.size());
}

namespace {

// A nop closes its block although control runs on; BuildEdges therefore still gives it a
// fall-through edge.
bool EndsBlock(uint8_t kind) {
  return kind == ikGoto || kind == ikCondJump || kind == ikReturn || kind == ikNop;
}

void AddEdge(TBasicBlock* from, TBasicBlock* to) {
  to->Preds.push_back(TArrow{1, from});
  from->Succs.push_back(TArrow{1, to});
}

}  // namespace

void BuildBasicBlocks(TOptimRoutine& routine) {
  const TMIRmachine* code = routine.Code;
  if (code == nullptr) return;
  const int32_t count = code->Count();
  const int32_t begin = routine.BeginIndex;
  if (begin < 0 || routine.EndIndex <= begin || routine.EndIndex >= count) return;

  // Markers right before the routine end stay inside the last block.
  int32_t end = routine.EndIndex;
  while (end - 1 > begin && code->Items(end - 1)->Kind == ikVarLocation) --end;

  // With begin 10, a label at 13, a goto at 15 and the end at 18, starts becomes 11, 13, 16 and
  // the blocks are 10-10, 11-12, 13-15 and 16-17.
  std::vector<int32_t> starts;
  bool startNext = true;
  for (int32_t i = begin + 1; i < end; ++i) {
    const TinstMIR* instr = code->Items(i);
    if (startNext || instr->Kind == ikLabel) starts.push_back(i);
    startNext = EndsBlock(instr->Kind);
  }
  if (starts.empty()) return;

  routine.Blocks.push_back(std::make_unique<TBasicBlock>(begin, begin));
  for (size_t k = 0; k < starts.size(); ++k) {
    const int32_t last = k + 1 < starts.size() ? starts[k + 1] - 1 : routine.EndIndex - 1;
    routine.Blocks.push_back(std::make_unique<TBasicBlock>(starts[k], last));
  }
}

void BuildEdges(TOptimRoutine& routine) {
  const TMIRmachine* code = routine.Code;
  if (code == nullptr || routine.Blocks.empty()) return;

  // Keyed by label number: two labels may share a name.
  std::unordered_map<int32_t, TBasicBlock*> labelBlocks;
  for (const auto& block : routine.Blocks) {
    const TinstMIR* first = code->Items(block->First);
    if (first->Kind == ikLabel) labelBlocks.emplace(first->Target, block.get());
  }

  const size_t n = routine.Blocks.size();
  for (size_t b = 0; b < n; ++b) {
    TBasicBlock* block = routine.Blocks[b].get();
    const TinstMIR* last = code->Items(block->Last);
    if (last->Kind == ikGoto || last->Kind == ikCondJump) {
      auto target = labelBlocks.find(last->Target);
      if (target != labelBlocks.end()) {
        // A conditional jump to the very next block gets no edge here, since the fall-through step
        // adds that same edge on the next round.
        const bool toNext = b + 1 < n && target->second == routine.Blocks[b + 1].get();
        if (!(last->Kind == ikCondJump && toNext)) AddEdge(block, target->second);
      }
    }
    // The fall-through edge of a block is added one round after its jump edge, which keeps the
    // jump target first in Succs.
    if (b > 0) {
      TBasicBlock* previous = routine.Blocks[b - 1].get();
      const uint8_t kind = code->Items(previous->Last)->Kind;
      if (kind != ikGoto && kind != ikReturn) AddEdge(previous, block);
    }
  }
}

int32_t ComputeDepths(TOptimRoutine& routine) {
  if (routine.Blocks.empty()) return 0;
  for (auto& block : routine.Blocks) block->Visited = 0;

  // Depth-first walk along Succs in list order, without recursion so that
  // long chains of blocks cannot exhaust the stack.
  struct Frame {
    TBasicBlock* Block;
    size_t Next;
  };
  std::vector<Frame> stack;
  int32_t deepest = 0;
  TBasicBlock* entry = routine.Blocks.front().get();
  entry->Visited = 1;
  entry->Depth = 0;
  stack.push_back({entry, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.Next >= top.Block->Succs.size()) {
      stack.pop_back();
      continue;
    }
    TArrow& arrow = top.Block->Succs[top.Next++];
    TBasicBlock* next = arrow.Block;
    // Only the first edge to reach a block stays executable; the twin arrow in Preds is not
    // changed.
    if (next->Visited) {
      arrow.Executable = 0;
      continue;
    }
    next->Visited = 1;
    // The stack still lacks the new block here, so its size is the depth: 1 for a successor of the
    // entry.
    next->Depth = static_cast<int32_t>(stack.size());
    deepest = std::max(deepest, next->Depth);
    stack.push_back({next, 0});
  }
  return deepest;
}

}  // namespace qb
