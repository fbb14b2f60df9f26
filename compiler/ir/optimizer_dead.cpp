// Removal passes: blocks that no path from the routine's start reaches,
// labels that no reachable jump uses, and assignments whose values nothing
// needs.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "compiler/ir/optimizer.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

// ---------------------------------------------------------------------------
// Reachability

void Toptimizer::RemoveUnreachableCode(TOptimRoutine& routine) {
  // An empty routine has no block 0, where the walk below starts. Nothing is deleted until the
  // single call at the end, so the instruction indexes in the blocks and in doomed stay valid
  // throughout.
  if (Machine == nullptr || routine.Blocks.empty()) return;
  const int32_t nb = routine.BlockCount();

  // Jump targets are label numbers: two labels may share a name.
  std::unordered_map<int32_t, int32_t> labelBlock;
  std::vector<int32_t> blockLabel(static_cast<size_t>(nb), -1);
  for (int32_t b = 0; b < nb; ++b) {
    const TinstMIR& first = *Instr(routine.Block(b)->First);
    // Only a label that opens a block counts. When two blocks open with the same label number,
    // emplace succeeds for the first alone: jumps resolve to that block and the later one keeps
    // -1, as if unlabelled.
    if (first.Kind == ikLabel && labelBlock.emplace(first.Target, b).second)
      blockLabel[static_cast<size_t>(b)] = first.Target;
  }

  std::vector<uint8_t> visited(static_cast<size_t>(nb), 0);
  std::unordered_set<int32_t> visitedLabels;
  // Targets of jumps in walked blocks only, so a label that just unreachable code jumps to is not
  // kept for that jump.
  std::unordered_set<int32_t> referenced;
  std::vector<int32_t> todo;
  std::unordered_set<int32_t> inTodo;

  // Marks what can be reached from start. The sets are shared between calls, so a second walk from
  // another block only adds to what the first one found.
  auto walk = [&](int32_t start) {
    int32_t current = start;
    for (;;) {
      // Straight on from current until a goto, a return or the end; a block
      // already walked has had its successors taken care of.
      while (current < nb && !visited[static_cast<size_t>(current)]) {
        visited[static_cast<size_t>(current)] = 1;
        if (blockLabel[static_cast<size_t>(current)] >= 0)
          visitedLabels.insert(blockLabel[static_cast<size_t>(current)]);
        const TinstMIR& last = *Instr(routine.Block(current)->Last);
        // A conditional jump queues its target and also falls through to the next block; a goto
        // queues its target and stops. If block 0 jumps conditionally to label 7, block 1 goes to
        // 9, and blocks 2 and 3 open with 7 and 9, the run 0, 1 leaves 7 and 9 queued. Taking 7
        // walks 2 and falls into 3, so 9 is then dropped as already visited.
        if (last.Kind == ikGoto || last.Kind == ikCondJump) {
          if (inTodo.insert(last.Target).second) todo.push_back(last.Target);
          referenced.insert(last.Target);
        }
        if (last.Kind == ikGoto || last.Kind == ikReturn) break;
        ++current;
      }
      std::erase_if(todo, [&](int32_t label) {
        if (!visitedLabels.count(label)) return false;
        inTodo.erase(label);
        return true;
      });
      current = -1;
      // A target that opens no block is discarded and the next one tried; current stays -1 only
      // when the queue runs out.
      while (!todo.empty() && current < 0) {
        const int32_t label = todo.front();
        todo.erase(todo.begin());
        inTodo.erase(label);
        auto found = labelBlock.find(label);
        if (found != labelBlock.end()) current = found->second;
      }
      if (current < 0) return;
    }
  };
  walk(0);

  // Labels: a jumped-to label stays; a label used elsewhere (inline
  // assembly) stays and its block is reachable through it; the others go.
  std::vector<int32_t> doomed;
  bool again = true;
  while (again) {
    again = false;
    doomed.clear();
    for (int32_t b = 0; b < nb; ++b) {
      const int32_t label = blockLabel[static_cast<size_t>(b)];
      if (label < 0 || referenced.count(label)) continue;
      if (Labels != nullptr && Labels->IsUsed(label)) {
        if (!visited[static_cast<size_t>(b)]) {
          // This walk may reach jumps to labels already put in doomed during this round, so the
          // round is abandoned and the list rebuilt from scratch. Each restart has visited at
          // least one more block, which bounds the loop.
          walk(b);
          again = true;
          break;
        }
        continue;
      }
      doomed.push_back(routine.Block(b)->First);
    }
  }

  // Blocks never reached.
  std::vector<std::unique_ptr<TBasicBlock>> kept;
  for (int32_t b = 0; b < nb; ++b) {
    std::unique_ptr<TBasicBlock>& block = routine.Blocks[static_cast<size_t>(b)];
    if (visited[static_cast<size_t>(b)]) {
      kept.push_back(std::move(block));
      continue;
    }
    // A pop of the entry save width survives even in unreachable code. Its block must then stay in
    // the routine to hold it, although the block's other instructions go.
    bool holdsEntrySave = false;
    for (int32_t i = block->First; i <= block->Last; ++i) {
      const TinstMIR& instr = *Instr(i);
      if (instr.Kind == ikPop && InstrOperandWidth(instr) == kEntrySaveWidth)
        holdsEntrySave = true;
      else
        doomed.push_back(i);
    }
    if (holdsEntrySave) kept.push_back(std::move(block));
  }
  routine.Blocks = std::move(kept);
  // The list is not sorted and can name an index twice: the unused label of an unreachable block
  // is added by the label loop and again by the block loop.
  DeleteInstructions(std::move(doomed));
}

// ---------------------------------------------------------------------------
// Dead code

void Toptimizer::EliminateDeadCode(TOptimRoutine& routine) {
  // Works by marking: assignments with an effect outside the routine's own values are live from
  // the start, liveness then spreads to the definitions they read, and candidates never reached
  // are deleted. A chain such as t := a; u := t with u unread dies in one pass, and so does i := i
  // + 1 when nothing else reads i.
  if (LevelMinusOne < 0 || Machine == nullptr) return;
  if (routine.BeginIndex < 0 || routine.EndIndex <= routine.BeginIndex ||
      routine.EndIndex >= Machine->Count())
    return;
  const int32_t begin = routine.BeginIndex;
  const int32_t end = routine.EndIndex;
  Owners.clear();

  // kNeither covers instructions such as labels, gotos and direct calls: they stay, but have no
  // operands to trace. Only kCandidate can be deleted.
  enum : uint8_t { kNeither = 0, kCandidate = 1, kLive = 2 };
  std::vector<uint8_t> state(static_cast<size_t>(end - begin + 1), kNeither);
  auto stateOf = [&](int32_t i) -> uint8_t& { return state[static_cast<size_t>(i - begin)]; };
  std::vector<int32_t> work;
  // Candidates by destination, and by every owner of their destination
  // that is not a temporary or routine result.
  std::unordered_map<const TSymbol*, std::vector<int32_t>> definitions;
  std::unordered_map<const TSymbol*, std::vector<int32_t>> memberDefinitions;
  std::unordered_map<TSymbol*, TSymbolList> versions;

  for (int32_t i = begin; i <= end; ++i) {
    TinstMIR& instr = *Instr(i);
    uint8_t& st = stateOf(i);
    switch (instr.Kind) {
      case ikAssign: {
        TSymbol* d = instr.Dest;
        if (d == nullptr) {
          // Stores that may be seen without a read in this routine: through a pointer, to a
          // global, parameter or result, or to a volatile. A phi on a volatile is no real store,
          // so it remains a candidate.
          st = kLive;
        } else if (d->Referent != nullptr || d->StorageClass == scGlobal ||
                   d->StorageClass == scParameter || d->StorageClass == scResult ||
                   (IsVolatile(d) && instr.Operator != opPhi) ||
                   (d->StorageClass == scLocal && d->AccessWidth == kKeptAggregateWidth) ||
                   IsKeptMember(d)) {
          st = kLive;
        } else {
          st = kCandidate;
          definitions[d].push_back(i);
          if (d->StorageClass != scTemporary && d->StorageClass != scResult) {
            const TSymbol* o = d->Owner;
            // An assignment to a.b.c is listed under both b and a, so a use of either aggregate
            // finds it.
            for (int steps = 0; o != nullptr && !IsRoutine(o) && steps < kChainWalkLimit; ++steps, o = o->Owner)
              memberDefinitions[o].push_back(i);
          }
        }
        // Live versions are listed too, because the variable may lose its type only when all of
        // them have.
        if (SsaEnabled && d != nullptr && d->StorageClass == scNumberedCopy && d->CopyOf != nullptr)
          versions[d->CopyOf].push_back(d);
        break;
      }
      case ikCondJump:
        st = kLive;
        break;
      case ikCall:
        // A call through a pointer needs the pointer's value.
        if (instr.Src1 != nullptr && instr.Src1->Referent != nullptr) st = kLive;
        break;
      case ikReturn:
        // The returned value is read.
        if (instr.Dest != nullptr) st = kLive;
        break;
      default:
        break;
    }
    if (st == kLive) work.push_back(i);
  }

  auto makeLive = [&](int32_t i) {
    uint8_t& st = stateOf(i);
    // Only the step from candidate to live queues an instruction, so each is processed at most
    // once and the work loop ends.
    if (st != kCandidate) return;
    st = kLive;
    work.push_back(i);
  };
  // Once a symbol's definitions are live, later reads of it change nothing:
  // each list is walked once.
  auto markDefinitions = [&](const TSymbol* s) {
    // Takes no account of order: one read keeps every definition of the symbol in the routine,
    // including those that a later assignment overwrites.
    auto found = definitions.find(s);
    if (found == definitions.end()) return;
    const std::vector<int32_t> list = std::move(found->second);
    definitions.erase(found);
    for (int32_t i : list) makeLive(i);
  };
  auto keepMembersOf = [&](const TSymbol* owner) {
    auto found = memberDefinitions.find(owner);
    if (found != memberDefinitions.end())
      for (int32_t i : found->second) makeLive(i);
  };
  std::unordered_set<const TSymbol*> ownerSeen(Owners.begin(), Owners.end());
  for (const TSymbol* owner : Owners) keepMembersOf(owner);
  // A member's use keeps the definitions of its enclosing variables, and a
  // use of an aggregate keeps those of its members. A view of a temporary
  // (a cast reading the low byte of a result) keeps the temporary's
  // definition as well.
  auto ownerRule = [&](TSymbol* s) {
    // Step 0 is the symbol itself, whose members are kept; further steps are its enclosing
    // variables, whose own definitions are kept as well. Reading r.x therefore also keeps
    // assignments to r and to r.y.
    for (int steps = 0; s != nullptr && !IsRoutine(s) && steps < kChainWalkLimit; ++steps, s = s->Owner) {
      if (!ownerSeen.insert(s).second) continue;
      if (steps > 0) {
        Owners.push_back(s);
        markDefinitions(s);
      }
      keepMembersOf(s);
    }
  };
  auto reads = [&](TSymbol* s) {
    if (s == nullptr) return;
    // Reading through a pointer needs the pointer's definitions. An address literal counts as a
    // read of the variable it addresses, since its contents may later be read through that
    // address.
    if (s->Referent != nullptr)
      s = s->Referent;
    else if (IsAddressLiteral(s))
      s = AddressedSymbol(s);
    if (s == nullptr) return;
    markDefinitions(s);
    ownerRule(s);
  };

  while (!work.empty()) {
    const int32_t i = work.back();
    work.pop_back();
    TinstMIR& instr = *Instr(i);
    if (instr.Kind == ikAssign && instr.Dest != nullptr) {
      // A live store through a pointer reads the pointer, although it appears as the destination.
      if (instr.Dest->Referent != nullptr) {
        markDefinitions(instr.Dest->Referent);
        ownerRule(instr.Dest->Referent);
      } else {
        ownerRule(instr.Dest);
      }
    }
    if (instr.Kind == ikCall) {
      if (instr.Src1 != nullptr) reads(instr.Src1->Referent);
      continue;
    }
    if (instr.Kind == ikReturn) {
      reads(instr.Dest);
      continue;
    }
    reads(instr.Src1);
    // Src2 is followed only for operators that read it, so a symbol merely sitting there keeps
    // nothing alive.
    if (IsBinaryOperator(instr.Operator) || (instr.Operator == opPush && instr.Src2 != nullptr))
      reads(instr.Src2);
    if (instr.Operator == opPhi && instr.PhiArgs)
      for (TSymbol* arg : *instr.PhiArgs) reads(arg);
  }

  std::vector<int32_t> dead;
  for (int32_t i = begin; i <= end; ++i)
    if (stateOf(i) == kCandidate) dead.push_back(i);

  if (!dead.empty()) {
    // Symbols still named by the code that stays keep their type.
    std::unordered_set<const TSymbol*> named;
    // Casts and pointees count as names too, since the remaining instructions still depend on
    // those types.
    for (int32_t i = begin; i <= end; ++i) {
      if (stateOf(i) == kCandidate) continue;
      const TinstMIR& instr = *Instr(i);
      for (const TSymbol* s : {instr.Dest, instr.Src1, instr.Src2, instr.Pointee, instr.Src1Cast,
                               instr.Src2Cast}) {
        if (s == nullptr) continue;
        named.insert(s);
        if (s->Referent != nullptr) named.insert(s->Referent);
      }
      if (instr.PhiArgs)
        for (const TSymbol* arg : *instr.PhiArgs) named.insert(arg);
    }
    auto eliminate = [&](TSymbol* s) {
      // The type index is saved in the integer value before the type code is cleared. A symbol
      // with several dead definitions fails the tcNone test the second time, so it enters
      // Eliminated once.
      if (s->TypeCode == tcNone || s->Used || named.count(s)) return false;
      s->SetIntValue(TypeIndexOf(s->TypeCode));
      s->SetTypeCode(tcNone);
      return true;
    };
    for (int32_t i : dead) {
      TSymbol* d = Instr(i)->Dest;
      if (eliminate(d)) Eliminated.push_back(d);
    }
    if (SsaEnabled) {
      // Runs after the dead versions have been cleared. If x has versions x1 and x2 and only x1 is
      // gone, x keeps its type.
      for (auto& [variable, list] : versions) {
        const bool allGone = std::all_of(list.begin(), list.end(), [](const TSymbol* v) { return v->TypeCode == tcNone; });
        if (allGone) eliminate(variable);
      }
    }
  }

  // Deletion comes last because state and dead are keyed by the old indexes. The blocks are
  // rebuilt afterwards, as one made up only of dead assignments is left with no instructions.
  DeleteInstructions(std::move(dead));
  RebuildBlocks(routine);
}

}  // namespace qb
