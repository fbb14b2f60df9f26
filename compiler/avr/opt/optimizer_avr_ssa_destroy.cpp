// Leaving SSA form: the phi instructions of a routine become copies on the
// edges that enter their block, the copies of one edge run as one parallel
// copy (ordered so that nothing is overwritten before it was read, cycles
// broken through the stack), argument loads of a call are ordered the same
// way, and the registers R2 to R9 a routine keeps values in are saved at its
// entry and restored at its exit.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

namespace {

constexpr int32_t kPhiStackWidth = 254;

// What a symbol occupies, as keys: register numbers 0 to 31 for a value in
// registers, one key per memory root above them. Constants occupy nothing.
class TLocationKeys {
 public:
  std::vector<int32_t> Of(const TSymbol* s) {
    std::vector<int32_t> keys;
    if (s == nullptr || s->IsConstant() || s->Kind == skLiteral) return keys;
    if (s->Referent != nullptr) {
      // Memory reached through a pointer: the pointer and that memory.
      keys = Of(s->Referent);
      keys.push_back(MemoryKey(OutermostOwner(s->Referent)) + 1);
      return keys;
    }
    const TSymbol* root = OutermostOwner(s);
    if (root == nullptr) root = s;
    if (root->Space == spRx && root->Address >= 0 && root->Address < 32) {
      const int32_t first = root->Address + (root == s ? 0 : std::max(s->Offset, 0));
      const int32_t size = std::max<int32_t>(root == s ? s->Size : s->Size, 1);
      for (int32_t r = first; r < first + size && r < 32; ++r) keys.push_back(r);
      return keys;
    }
    keys.push_back(MemoryKey(root));
    return keys;
  }

 private:
  std::map<const TSymbol*, int32_t> memory_;
  int32_t MemoryKey(const TSymbol* root) {
    auto [it, added] = memory_.emplace(root, 0);
    if (added) it->second = 64 + 2 * static_cast<int32_t>(memory_.size());
    return it->second;
  }
};

bool Meets(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  for (int32_t x : a)
    if (std::find(b.begin(), b.end(), x) != b.end()) return true;
  return false;
}

int32_t MoveWidth(const TSymbol* s) {
  if (s->TypeCode == tcFloat || s->TypeCode == tcDouble) return OperandTypeIndex(s->TypeCode);
  const uint8_t code = IsIntegralCode(s->TypeCode) ? s->TypeCode : UnsignedTypeForSize(s->Size);
  return OperandTypeIndex(code != 0 ? code : tcByte);
}

}  // namespace

ToptimizerAvr::TMoveSequence ToptimizerAvr::SequenceParallelMoves(std::vector<TParallelMove> moves) {
  TMoveSequence out;
  TLocationKeys keys;
  struct TPending {
    TParallelMove Move;
    std::vector<int32_t> Writes, Reads;
    bool InPlace = false;
  };
  std::vector<TPending> pending;
  for (const TParallelMove& m : moves) {
    if (m.Dest == nullptr || m.Src == nullptr || m.Dest == m.Src) continue;
    TPending p{m, keys.Of(m.Dest), keys.Of(m.Src)};
    if (!p.Writes.empty() && p.Writes == p.Reads) continue;  // already in place
    // A register value narrowed or widened where it stands (the same first
    // register) is one move that reads its bytes before it writes them.
    p.InPlace = m.Src->Referent == nullptr && !p.Writes.empty() && !p.Reads.empty() && p.Writes[0] < 32 &&
                p.Writes[0] == p.Reads[0];
    pending.push_back(std::move(p));
  }
  std::vector<TParallelMove> saved;
  while (!pending.empty()) {
    bool emitted = false;
    for (size_t i = 0; i < pending.size() && !emitted; ++i) {
      // Free when no other move still reads what it writes, and it does not
      // overwrite part of its own source.
      bool blocked = !pending[i].InPlace && Meets(pending[i].Writes, pending[i].Reads);
      for (size_t j = 0; j < pending.size() && !blocked; ++j)
        if (j != i && Meets(pending[i].Writes, pending[j].Reads)) blocked = true;
      if (blocked) continue;
      out.Copies.push_back(pending[i].Move);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      emitted = true;
    }
    if (emitted) continue;
    // Every move waits for another: save the source of the move that
    // overwrites what the first one reads; its value comes back last.
    size_t victim = 0;
    for (size_t j = 1; j < pending.size(); ++j)
      if (Meets(pending[j].Writes, pending[0].Reads)) {
        victim = j;
        break;
      }
    out.Pushes.push_back(pending[victim].Move);
    saved.push_back(pending[victim].Move);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(victim));
  }
  out.Pops.assign(saved.rbegin(), saved.rend());
  return out;
}

std::vector<std::unique_ptr<TinstMIR>> ToptimizerAvr::MoveInstructions(const TMoveSequence& sequence,
                                                                       int32_t stackWidth) {
  std::vector<std::unique_ptr<TinstMIR>> out;
  auto position = [&](TinstMIR& i, const TParallelMove& m) {
    if (m.Origin != nullptr) CopyPosition(i, *m.Origin);
  };
  auto pushSource = [&](const TParallelMove& m) {
    auto push = std::make_unique<TinstMIR>();
    push->Kind = ikAssign;
    push->Operator = opPush;
    // The push gives as many bytes as the pop takes: the source narrowed or
    // extended to the destination's size.
    push->Dest = m.Dest->Size != m.Src->Size ? m.Dest : m.Src;
    push->Src1 = m.Src;
    push->Width = stackWidth;
    position(*push, m);
    out.push_back(std::move(push));
  };
  auto popDestination = [&](const TParallelMove& m) {
    auto pop = std::make_unique<TinstMIR>();
    pop->Kind = ikPop;
    pop->Operator = opCopy;
    pop->Dest = m.Dest;
    pop->Width = stackWidth;
    position(*pop, m);
    out.push_back(std::move(pop));
  };
  for (const TParallelMove& m : sequence.Pushes) pushSource(m);
  for (const TParallelMove& m : sequence.Copies) {
    if (InMemory(m.Dest) && InMemory(m.Src)) {
      // Memory to memory goes through the stack.
      pushSource(m);
      popDestination(m);
      continue;
    }
    auto copy = std::make_unique<TinstMIR>();
    copy->Kind = ikAssign;
    copy->Operator = opCopy;
    copy->Dest = m.Dest;
    copy->Src1 = m.Src;
    copy->Width = MoveWidth(m.Dest);
    position(*copy, m);
    out.push_back(std::move(copy));
  }
  for (const TParallelMove& m : sequence.Pops) popDestination(m);
  return out;
}

// ---------------------------------------------------------------------------
// Phi copies

void ToptimizerAvr::PhiToCopies(TOptimRoutine& routine) {
  if (CurrentRoutine == nullptr || !CurrentRoutine->Routine || CurrentRoutine->Routine->NoSSA) return;
  RebuildBlocks(routine);
  const int32_t n = routine.BlockCount();
  if (n == 0) return;
  BuildEdges(routine);

  std::unordered_map<int32_t, int32_t> blockOfLabel;
  std::unordered_map<const TBasicBlock*, int32_t> number;
  for (int32_t b = 0; b < n; ++b) {
    number[routine.Block(b)] = b;
    const TinstMIR* first = Instr(routine.Block(b)->First);
    if (first->Kind == ikLabel) blockOfLabel.emplace(first->Target, b);
  }

  // Blocks reached from the entry: every edge from one of them into a block
  // with phis must carry a value of each phi.
  std::vector<uint8_t> reached(static_cast<size_t>(n), 0);
  std::vector<int32_t> work{0};
  reached[0] = 1;
  while (!work.empty()) {
    const TBasicBlock* block = routine.Block(work.back());
    work.pop_back();
    for (const TArrow& a : block->Succs) {
      const int32_t s = number[a.Block];
      if (!reached[static_cast<size_t>(s)]) {
        reached[static_cast<size_t>(s)] = 1;
        work.push_back(s);
      }
    }
  }

  TSortedInsertList insertions;
  std::vector<int32_t> phiIndexes;
  for (int32_t b = 1; b < n; ++b) {
    const TBasicBlock* block = routine.Block(b);
    // Moves per incoming edge, by predecessor block.
    std::map<int32_t, std::vector<TParallelMove>> edges;
    for (int32_t i = block->First; i <= block->Last; ++i) {
      TinstMIR* phi = Instr(i);
      if (phi->Kind != ikAssign || phi->Operator != opPhi) continue;
      phiIndexes.push_back(i);
      if (!phi->PhiArgs) continue;
      auto anchors = PhiAnchors.find(phi->Dest);
      if (anchors == PhiAnchors.end() || anchors->second.size() != phi->PhiArgs->size()) {
        MarkFailed("phi without its incoming edges");
        continue;
      }
      for (size_t k = 0; k < phi->PhiArgs->size(); ++k) {
        const int32_t label = anchors->second[k];
        int32_t pred = 0;
        if (label >= 0) {
          auto found = blockOfLabel.find(label);
          if (found == blockOfLabel.end()) continue;  // the edge is gone
          pred = found->second;
        }
        bool isPred = false;
        for (const TArrow& a : block->Preds) isPred = isPred || number[a.Block] == pred;
        if (!isPred) continue;
        edges[pred].push_back({phi->Dest, (*phi->PhiArgs)[k], phi});
      }
      // An edge without a value would leave the phi's register with
      // whatever the path brought: a wrong program, not a slower one.
      for (const TArrow& a : block->Preds) {
        const int32_t pred = number[a.Block];
        if (!reached[static_cast<size_t>(pred)]) continue;
        auto moves = edges.find(pred);
        const bool carried = moves != edges.end() &&
                             std::any_of(moves->second.begin(), moves->second.end(),
                                         [&](const TParallelMove& m) { return m.Origin == phi; });
        if (!carried) {
          const TSymbol* variable = phi->Dest != nullptr && phi->Dest->CopyOf != nullptr ? phi->Dest->CopyOf : phi->Dest;
          MarkFailed("phi of " + (variable != nullptr ? variable->Name : std::string("?")) +
                     " has no value for an incoming edge");
          break;
        }
      }
    }
    if (edges.empty()) continue;

    const TinstMIR* head = Instr(block->First);
    const int32_t blockLabel = head->Kind == ikLabel ? head->Target : -1;
    std::vector<TParallelMove> fallThrough;
    std::vector<std::pair<TinstMIR*, std::vector<TParallelMove>>> split;
    for (auto& [pred, moves] : edges) {
      const TBasicBlock* p = routine.Block(pred);
      TinstMIR* last = Instr(p->Last);
      const bool next = pred + 1 == b;
      if (last->Kind == ikGoto) {
        for (auto& instr : MoveInstructions(SequenceParallelMoves(moves), kPhiStackWidth))
          insertions.Add(std::move(instr), p->Last);
      } else if (last->Kind == ikCondJump && last->Target == blockLabel && blockLabel >= 0) {
        split.push_back({last, moves});
        if (next) fallThrough.insert(fallThrough.end(), moves.begin(), moves.end());
      } else if (next) {
        fallThrough.insert(fallThrough.end(), moves.begin(), moves.end());
      } else {
        MarkFailed("phi copy on an edge that cannot take it");
      }
    }
    const int32_t at = block->First;
    for (auto& instr : MoveInstructions(SequenceParallelMoves(fallThrough), kPhiStackWidth))
      insertions.Add(std::move(instr), at);
    for (size_t k = 0; k < split.size(); ++k) {
      auto& [jump, moves] = split[k];
      // Whatever comes before the new edge block goes round it.
      auto around = std::make_unique<TinstMIR>();
      around->Kind = ikGoto;
      around->Target = blockLabel;
      CopyPosition(*around, *jump);
      insertions.Add(std::move(around), at);
      const int32_t label = Labels != nullptr ? Labels->NewLabel() : -2;
      auto mark = std::make_unique<TinstMIR>();
      mark->Kind = ikLabel;
      mark->Target = label;
      CopyPosition(*mark, *jump);
      insertions.Add(std::move(mark), at);
      jump->Target = label;
      for (auto& instr : MoveInstructions(SequenceParallelMoves(moves), kPhiStackWidth))
        insertions.Add(std::move(instr), at);
    }
  }
  for (int32_t i : phiIndexes) Instr(i)->Kind = ikRemoved;
  insertions.InsertIntoMachine(*Machine);
  std::vector<int32_t> removed;
  RebuildBlocks(routine);
  for (int32_t i = routine.BeginIndex; i <= routine.EndIndex; ++i)
    if (Instr(i)->Kind == ikRemoved && Instr(i)->Operator == opPhi) removed.push_back(i);
  DeleteInstructions(removed);
  RebuildBlocks(routine);
}

// ---------------------------------------------------------------------------
// Argument loads

void ToptimizerAvr::OrderParameterMoves(TSortedInsertList& pending) {
  if (Machine == nullptr) return;
  TOptimRoutine* routine = nullptr;
  for (auto& r : Routines)
    if (r->RoutineSymbol == CurrentRoutine) routine = r.get();
  if (routine == nullptr || routine->BeginIndex < 0) return;
  TLocationKeys keys;
  auto isRegisterLoad = [&](const TinstMIR* i) {
    if (i->Kind != ikAssign || i->Operator == opPush || i->Operator == opPhi || i->Tag < 0) return false;
    if (i->Dest == nullptr || i->Dest->Space != spRx) return false;
    return i->Dest->Address >= 2 && i->Dest->Address <= 9;
  };
  // An argument passed on the stack: its push may stand among (or after)
  // the register loads of the same call.
  auto isArgumentPush = [&](const TinstMIR* i) {
    if (i->Kind != ikAssign || i->Operator != opPush || i->Width == kScratchSaveWidth || i->Tag < 0) return false;
    const TSymbol* outer = i->Dest != nullptr ? OutermostOwner(i->Dest) : nullptr;
    return outer != nullptr && outer->StorageClass == scParameter;
  };
  // An instruction that computes the source of a pushed argument (or of
  // the next instruction of that computation) right before it: the
  // argument's value brought into a register for its PUSH.
  auto computesPushSource = [&](const TinstMIR* i, const TinstMIR* next) {
    if (i->Kind != ikAssign || i->Operator == opPush || i->Dest == nullptr) return false;
    if (isRegisterLoad(i) && i->Tag == next->Tag) return false;
    const TSymbol* source = next->Operator == opPush ? next->Src1 : next->Dest;
    if (source == nullptr) return false;
    const auto dest = keys.Of(i->Dest);
    return !dest.empty() && (dest == keys.Of(source) || (source->Referent != nullptr && dest == keys.Of(source->Referent)));
  };
  // Whether an instruction from `from` up to `to` reads the value s holds
  // (until one writes all of s again).
  auto readBetween = [&](const TSymbol* s, int32_t from, int32_t to) {
    const auto occupied = keys.Of(s);
    for (int32_t k = from; k < to; ++k) {
      const TinstMIR* i = Instr(k);
      for (const TSymbol* r : {i->Src1, IsBinaryOperator(i->Operator) ? i->Src2 : nullptr,
                               i->Dest != nullptr ? i->Dest->Referent : nullptr})
        if (Meets(keys.Of(r), occupied)) return true;
      if (i->Kind == ikAssign && i->Operator != opPush && i->Dest != nullptr && keys.Of(i->Dest) == occupied)
        return false;
    }
    return false;
  };
  for (int32_t c = routine->BeginIndex + 1; c < routine->EndIndex; ++c) {
    const TinstMIR* call = Instr(c);
    if (call->Kind != ikCall) continue;
    // The loads and pushes of this call (one call number) standing
    // together right before it, with the instructions that compute the
    // pushed values.
    int32_t f = c;
    const int32_t number = Instr(c - 1)->Tag;
    while (f - 1 > routine->BeginIndex) {
      const TinstMIR* before = Instr(f - 1);
      const bool argument = (isRegisterLoad(before) || isArgumentPush(before)) && before->Tag == number;
      const TinstMIR* next = f < c ? Instr(f) : nullptr;
      const bool feedsPush = next != nullptr && (isArgumentPush(next) || (next->Tag != number && next->Kind == ikAssign)) &&
                             computesPushSource(before, next);
      if (!argument && !feedsPush) break;
      --f;
    }
    if (f == c) continue;
    std::vector<TParallelMove> moves;
    std::vector<std::vector<int32_t>> moveReads, moveWrites;
    // The pushed arguments with the instructions that compute their values,
    // in their order. A copy into a register that only the push after it
    // reads, as wide as the argument, is pushed from its source: PUSH takes
    // a value from a register, memory or a constant alike, and no register
    // is written for it.
    std::vector<const TinstMIR*> pushed;
    std::vector<std::unique_ptr<TinstMIR>> folded;
    bool hazard = false;
    std::vector<int32_t> written, pushReads, pushWrites;
    bool plain = true;
    for (int32_t i = f; i < c; ++i) {
      const TinstMIR* load = Instr(i);
      const bool push = isArgumentPush(load);
      if (!push && i + 1 < c && isArgumentPush(Instr(i + 1)) && load->Kind == ikAssign && load->Operator == opCopy &&
          !(isRegisterLoad(load) && load->Tag == number)) {
        const TinstMIR* next = Instr(i + 1);
        const TSymbol* scratch = load->Dest;
        const bool onlyThePush = scratch != nullptr && next->Src1 == scratch && scratch->Referent == nullptr &&
                                 load->Src1 != nullptr && load->Src1->Referent == nullptr &&
                                 scratch->Owner == nullptr && scratch->Space == spRx && next->Dest != nullptr &&
                                 scratch->Size == next->Dest->Size && next->Src1Cast == nullptr &&
                                 !readBetween(scratch, i + 2, c);
        if (onlyThePush) {
          auto direct = std::make_unique<TinstMIR>();
          direct->Assign(*next);
          direct->Src1 = load->Src1;
          direct->Src1Cast = load->Src1Cast;
          const auto reads = keys.Of(direct->Src1);
          if (Meets(reads, written)) hazard = true;
          pushReads.insert(pushReads.end(), reads.begin(), reads.end());
          pushed.push_back(direct.get());
          folded.push_back(std::move(direct));
          ++i;
          continue;
        }
      }
      if (push || !(isRegisterLoad(load) && load->Tag == number)) {
        // A push after a register load must not find its source overwritten.
        for (const TSymbol* s : {load->Src1, IsBinaryOperator(load->Operator) ? load->Src2 : nullptr}) {
          const auto reads = keys.Of(s);
          if (Meets(reads, written)) hazard = true;
          pushReads.insert(pushReads.end(), reads.begin(), reads.end());
        }
        if (!push) {
          const auto writes = keys.Of(load->Dest);
          pushWrites.insert(pushWrites.end(), writes.begin(), writes.end());
        }
        pushed.push_back(load);
        continue;
      }
      if (load->Operator != opCopy || load->Src1Cast != nullptr) {
        plain = false;
        break;
      }
      const auto reads = keys.Of(load->Src1);
      if (Meets(reads, written)) hazard = true;
      const auto writes = keys.Of(load->Dest);
      written.insert(written.end(), writes.begin(), writes.end());
      moves.push_back({load->Dest, load->Src1, load});
      moveReads.push_back(reads);
      moveWrites.push_back(writes);
    }
    // A computation that no push follows.
    if (!pushed.empty() && !isArgumentPush(pushed.back())) plain = false;
    if (!plain || moves.empty()) continue;
    // The stack arguments are pushed first, while every register still
    // holds its value; then the register loads in their safe order. A load
    // whose source the computation of a pushed value writes over runs
    // before it, and with it every load that reads what such a load
    // writes; they may when they write nothing that the pushes read or
    // their computation writes.
    std::vector<bool> first(moves.size(), false);
    for (size_t m = 0; m < moves.size(); ++m) first[m] = Meets(moveReads[m], pushWrites);
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t m = 0; m < moves.size(); ++m)
        for (size_t o = 0; o < moves.size() && !first[m]; ++o)
          if (first[o] && Meets(moveReads[m], moveWrites[o])) first[m] = grew = true;
    }
    std::vector<TParallelMove> early, later;
    for (size_t m = 0; m < moves.size(); ++m) {
      if (!first[m]) {
        later.push_back(moves[m]);
        continue;
      }
      if (Meets(moveWrites[m], pushReads) || Meets(moveWrites[m], pushWrites)) plain = false;
      early.push_back(moves[m]);
    }
    if (!plain) continue;
    TMoveSequence sequence = SequenceParallelMoves(later);
    const bool shared = ReadFromEarlierDestinations(sequence);
    if (!hazard && !shared && early.empty()) continue;
    std::vector<std::unique_ptr<TinstMIR>> instrs;
    auto addMoves = [&](std::vector<std::unique_ptr<TinstMIR>> list) {
      for (auto& m : list) {
        m->Tag = number;
        instrs.push_back(std::move(m));
      }
    };
    if (!early.empty()) addMoves(MoveInstructions(SequenceParallelMoves(early), kScratchSaveWidth));
    for (const TinstMIR* p : pushed) {
      auto copy = std::make_unique<TinstMIR>();
      copy->Assign(*p);
      instrs.push_back(std::move(copy));
    }
    addMoves(MoveInstructions(sequence, kScratchSaveWidth));
    // The group's places take the instructions; what does not fit goes in
    // front of them.
    const size_t slots = static_cast<size_t>(c - f);
    size_t k = 0;
    for (; k + slots < instrs.size(); ++k) pending.Add(std::move(instrs[k]), f);
    for (int32_t i = f; i < c; ++i, ++k) {
      TinstMIR* slot = Instr(i);
      if (k < instrs.size()) {
        slot->Assign(*instrs[k]);
      } else {
        slot->Kind = ikRemoved;  // a load that was already in place
        slot->Tag = number;
      }
    }
  }
}

namespace {

// A value standing in one of the argument registers R2 to R9 by itself.
bool IsArgumentRegister(const TSymbol* s) {
  return s != nullptr && s->Referent == nullptr && s->Owner == nullptr && !s->IsConstant() && s->Space == spRx &&
         s->Address >= 2 && s->Address <= 9 && s->Size >= 1;
}

}  // namespace

bool ToptimizerAvr::ReadFromEarlierDestinations(TMoveSequence& sequence) {
  bool changed = false;
  for (size_t i = 0; i < sequence.Copies.size(); ++i) {
    const TParallelMove& done = sequence.Copies[i];
    if (!IsArgumentRegister(done.Src) || !IsArgumentRegister(done.Dest)) continue;
    for (size_t j = i + 1; j < sequence.Copies.size(); ++j) {
      TParallelMove& later = sequence.Copies[j];
      if (!IsArgumentRegister(later.Src) || later.Src->Address != done.Src->Address) continue;
      if (later.Src->Size > done.Dest->Size || later.Dest == nullptr || later.Dest->Address == later.Src->Address)
        continue;
      TSymbol* source = NewOwnedSymbol();
      source->Assign(*later.Src);
      source->Address = done.Dest->Address;
      source->Name = "R" + std::to_string(source->Address);
      source->AsmName = source->Name;
      later.Src = source;
      changed = true;
    }
  }
  return changed;
}

// ---------------------------------------------------------------------------
// Registers saved at entry

void ToptimizerAvr::SaveCalleeRegisters(uint32_t registers, TOptimRoutine& routine) {
  if (routine.BeginIndex < 0 || routine.EndIndex <= routine.BeginIndex) return;
  TSortedInsertList insertions;
  int32_t end = routine.EndIndex;
  if (Instr(end - 1)->Kind == ikReturn) --end;
  std::vector<TSymbol*> saved;
  for (int32_t r = 2; r <= 9; ++r) {
    if ((registers & (1u << r)) == 0) continue;
    TSymbol* reg = NewTempTI();
    SetBuiltinType(*reg, tcWord);
    reg->SetKind(skVariable);
    reg->Address = r;
    reg->Size = 1;
    reg->Space = spRx;
    reg->StorageClass = scGlobal;
    reg->Name = "R" + std::to_string(r);
    reg->AsmName = reg->Name;
    saved.push_back(reg);
    auto push = std::make_unique<TinstMIR>();
    push->Kind = ikAssign;
    push->Operator = opPush;
    push->Dest = reg;
    push->Src1 = reg;
    push->Width = 0;
    CopyPosition(*push, *Instr(routine.BeginIndex + 1));
    insertions.Add(std::move(push), routine.BeginIndex + 1);
  }
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    auto pop = std::make_unique<TinstMIR>();
    pop->Kind = ikPop;
    pop->Operator = opCopy;
    pop->Dest = *it;
    pop->Width = kEntrySaveWidth;
    CopyPosition(*pop, *Instr(end));
    insertions.Add(std::move(pop), end);
  }
  insertions.InsertIntoMachine(*Machine);
}

}  // namespace qb
