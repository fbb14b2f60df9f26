// Registers of SSA versions. After the temporaries have their registers,
// every version of a local variable that the SSA construction made is given
// a register run of its own for its whole life, or, when none is free,
// becomes a frame local of its own and the routine's allocation starts over
// from its saved copy. Liveness is computed per instruction over the
// versions and the 32 registers (register operands, call and library-call
// clobbers, inline assembly masks), so a version never shares a register
// with anything alive at the same time.
//
// Versions take R10 to R25, searched from R16: R2 to R9 carry arguments,
// R0, R1 and R26 to R31 are the code generator's own.
#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

namespace {

// Both bounds are inclusive and apply to the whole run, not just its start: a four-byte version
// may start no later than R22, because 22 + 3 = 25.
constexpr int32_t kFirstVersionRegister = 10;
constexpr int32_t kLastVersionRegister = 25;
constexpr int32_t kPreferredVersionRegister = 16;

// Bit set whose size is fixed at construction. Or indexes the other set by its own word count, so
// both sets must be built for the same n; the allocator sizes them all with R.
class TBits {
 public:
  // Rounds up to whole 64-bit words: n = 70 gives (70 + 63) / 64 = 2 words.
  explicit TBits(size_t n = 0) : words_((n + 63) / 64, 0) {}
  void Set(size_t k) { words_[k / 64] |= uint64_t{1} << (k % 64); }
  void Reset(size_t k) { words_[k / 64] &= ~(uint64_t{1} << (k % 64)); }
  bool Test(size_t k) const { return (words_[k / 64] >> (k % 64)) & 1; }
  bool Or(const TBits& o) {
    bool changed = false;
    for (size_t k = 0; k < words_.size(); ++k) {
      const uint64_t w = words_[k] | o.words_[k];
      changed = changed || w != words_[k];
      words_[k] = w;
    }
    return changed;
  }
  // Visits the set bits in ascending order. w & (w - 1) drops the lowest set bit, so a word
  // holding binary 1010 yields 1 and then 3. Each word is copied before its bits are visited, so a
  // callback that changes this set may go unnoticed.
  template <class F>
  void ForEach(F&& f) const {
    for (size_t k = 0; k < words_.size(); ++k)
      for (uint64_t w = words_[k]; w != 0; w &= w - 1) f(k * 64 + static_cast<size_t>(__builtin_ctzll(w)));
  }
  bool operator==(const TBits& o) const { return words_ == o.words_; }

 private:
  std::vector<uint64_t> words_;
};

// Both ways out of the allocator end this state: a placed version gets Space spRx, and a demoted
// one becomes scLocal. A later round therefore no longer collects either kind.
bool IsUnplacedVersion(const TSymbol* s) {
  return s != nullptr && s->StorageClass == scNumberedCopy && s->Space != spRx;
}

}  // namespace

// Adds up the negative nets only; a variable with a large gain does not make up for another's
// loss. The limit is an integer division: a span of 30 gives 150 / 100 = 1, so a total of -1
// passes and -2 fails, while below a span of 20 the limit is 0 and a single negative net fails.
bool ToptimizerAvr::SsaAllocationPays(int32_t span, const std::vector<int32_t>& nets) {
  int64_t negative = 0;
  for (int32_t n : nets)
    if (n < 0) negative += n;
  return -negative <= static_cast<int64_t>(span) * 5 / 100;
}

void ToptimizerAvr::ResolveVersions(TOptimRoutine&) {
  // Versions stay apart until allocation: each gets a register or a frame
  // slot of its own there, and phi copies join them again.
}

// Runs after the phis have become copies and the routine has been refreshed, so that the scan sees
// the operands that really remain. A local is kept if an operand names it directly, as an owner of
// the operand, or as the base of a dereference.
void ToptimizerAvr::ReleaseRenamedLocals(const TOptimRoutine& routine) {
  if (CurrentRoutine == nullptr || !CurrentRoutine->Routine || !CurrentRoutine->Routine->Locals) return;
  std::unordered_set<const TSymbol*> named;
  auto note = [&](const TSymbol* s) {
    // The step limit ends the walk even if the owner chain is circular.
    for (int steps = 0; s != nullptr && steps < 10000; ++steps) {
      named.insert(s);
      if (s->Referent != nullptr) named.insert(OutermostOwner(s->Referent));
      s = s->Owner;
    }
  };
  for (int32_t i = routine.BeginIndex; i <= routine.EndIndex; ++i) {
    ForEachNamedSymbol(*Instr(i), true, note);
  }
  // A renamed local that nothing names any more needs no frame slot.
  for (TSymbol* local : *CurrentRoutine->Routine->Locals)
    if (local != nullptr && Renamed.count(local) && !named.count(local) && local->TypeCode != tcNone) {
      // The type code is saved as an index before it is overwritten; in the other order the saved
      // value would be that of tcNone.
      local->SetIntValue(TypeIndexOf(local->TypeCode));
      local->SetTypeCode(tcNone);
    }
  EstimateFrameSize(CurrentRoutine);
}

// Changes the symbol itself, so instructions that already point to it need no rewriting. With
// storage class scLocal it is no longer a version, and the next round treats it as memory.
void ToptimizerAvr::DemoteVersion(TSymbol* version) {
  if (version == nullptr || CurrentRoutine == nullptr || !CurrentRoutine->Routine) return;
  version->StorageClass = scLocal;
  version->Linkage = lkLocal;
  version->Space = spData;
  version->Address = kNoAddress;
  version->FirstRecord = -1;
  version->Owner = CurrentRoutine;
  TFuncContent& content = *CurrentRoutine->Routine;
  if (!content.Locals) content.Locals = std::make_shared<TSymbolList>();
  content.Locals->push_back(version);
}

// Numbers the versions, computes their liveness and conflicts, colours them greedily and then
// checks the cost. Returns true when the routine is finished. Returns false after moving versions
// to memory; by then no version has received a register and the phis are still in place, and the
// caller has to run the allocation again.
bool ToptimizerAvr::AllocateSsaVariables(TOptimRoutine*& routine, int32_t index) {
  SavedRegisters = 0;
  RefreshRoutine(routine, index);
  TOptimRoutine& r = *routine;
  const int32_t blocks = r.BlockCount();
  if (blocks == 0 || !SsaBuilt) {
    if (blocks > 0 && SsaBuilt) PhiToCopies(r);
    return true;
  }
  BuildEdges(r);

  // Resources: the versions, then the 32 registers.
  std::vector<TSymbol*> versions;
  std::unordered_map<const TSymbol*, int32_t> versionIndex;
  // Gives the index of the version that s belongs to, or -1. A part of a version counts as its
  // outermost owner, so the bytes of one version stay together. The loop below must number every
  // version before V is read: an index handed out later would fall among the register bits.
  auto versionOf = [&](const TSymbol* s) -> int32_t {
    const TSymbol* root = s != nullptr ? OutermostOwner(s) : nullptr;
    if (root == nullptr) root = s;
    if (!IsUnplacedVersion(root)) return -1;
    auto [it, added] = versionIndex.emplace(root, static_cast<int32_t>(versions.size()));
    if (added) versions.push_back(const_cast<TSymbol*>(root));
    return it->second;
  };
  for (int32_t i = r.BeginIndex + 1; i < r.EndIndex; ++i) {
    const TinstMIR& instr = *Instr(i);
    for (const TSymbol* s : {instr.Dest, instr.Src1, instr.Src2, instr.Pointee})
      for (const TSymbol* x = s; x != nullptr; x = x->Referent) versionOf(x);
    if (instr.PhiArgs)
      for (const TSymbol* a : *instr.PhiArgs) versionOf(a);
  }
  // Versions take bits 0 to V - 1 and register k takes bit V + k. With V = 5, R16 is bit 21.
  const size_t V = versions.size();
  const size_t R = V + 32;
  auto reg = [&](int32_t k) { return V + static_cast<size_t>(k); };

  // Uses and definitions of one instruction.
  struct TEffects {
    // Defs are what the instruction may overwrite and so create conflicts; Kills are the values it
    // replaces completely and so end liveness going upwards. A clobber is a Def without a Kill.
    std::vector<size_t> Uses, Defs, Kills;
  };
  auto effects = [&](const TinstMIR& instr) {
    TEffects e;
    std::function<void(const TSymbol*, bool)> operand = [&](const TSymbol* s, bool written) {
      if (s == nullptr || s->IsConstant() || s->Kind == skLiteral) return;
      // A store through a pointer writes memory and only reads the pointer, so the base is a use
      // even when the operand is written.
      if (s->Referent != nullptr) {
        operand(s->Referent, false);
        return;
      }
      const TSymbol* root = OutermostOwner(s);
      if (root == nullptr) root = s;
      const int32_t v = versionOf(root);
      if (v >= 0) {
        if (written) {
          e.Defs.push_back(static_cast<size_t>(v));
          // Writing only part of a version leaves its other bytes valid. It counts as a use
          // instead of a kill, which keeps the old value alive above the instruction.
          if (root == s) e.Kills.push_back(static_cast<size_t>(v));
          else e.Uses.push_back(static_cast<size_t>(v));
        } else {
          e.Uses.push_back(static_cast<size_t>(v));
        }
        return;
      }
      if (root->Space == spRx && root->Address >= 0 && root->Address < 32) {
        // A part covers just its own registers: offset 1 and size 1 within a symbol at R24 touch
        // R25 alone.
        const int32_t first = root->Address + (root == s ? 0 : std::max(s->Offset, 0));
        const int32_t size = std::max<int32_t>(s->Size, 1);
        for (int32_t k = first; k < first + size && k < 32; ++k) {
          if (written) {
            e.Defs.push_back(reg(k));
            e.Kills.push_back(reg(k));
          } else {
            e.Uses.push_back(reg(k));
          }
        }
      }
    };
    auto clobber = [&](uint32_t mask) {
      for (int32_t k = 0; k < 32; ++k)
        if (mask == kAllRegisters || (mask & (1u << k)) != 0) e.Defs.push_back(reg(k));
    };
    switch (instr.Kind) {
      case ikAssign:
        // A phi has no effects here. Its arguments are read on the incoming edges and its result
        // is defined at the top of the block; both are handled separately below.
        if (instr.Operator == opPhi) break;
        if (instr.Operator == opPush) {
          if (instr.Dest != nullptr && instr.Dest == instr.Src1) operand(instr.Dest, false);
          else if (instr.Dest != nullptr && instr.Dest->Referent != nullptr) operand(instr.Dest, false);
        } else if (instr.Dest != nullptr) {
          // Setting one bit keeps the others, so the old value is read as well.
          if (instr.Operator == opSetBit) operand(instr.Dest, false);
          operand(instr.Dest, true);
        }
        operand(instr.Src1, false);
        operand(instr.Src2, false);
        operand(instr.Pointee, false);
        if (IsLibraryOperation(instr)) {
          // When no routine is found, RoutineRegisterUse gets null and answers kAllRegisters, so
          // nothing can stay in a register across the operation.
          clobber(RoutineRegisterUse(LibraryRoutineOf(instr)));
          clobber(0x03FF0000u);  // where library routines take and give values
        }
        break;
      case ikCondJump:
        operand(instr.Dest, false);
        operand(instr.Src1, false);
        operand(instr.Src2, false);
        break;
      case ikCall: {
        TSymbol* callee = instr.Src1;
        // For a call through a pointer the target is unknown: the pointer is read, and the null
        // callee makes the call clobber all registers.
        if (callee != nullptr && callee->Referent != nullptr) {
          operand(callee, false);
          callee = nullptr;
        } else if (callee != nullptr) {
          if (TSymbol* found = FindRoutineByName(callee->AsmName)) callee = found;
        }
        clobber(RoutineRegisterUse(callee));
        // Bits 16 to 25 are clobbered whatever the callee uses. A version alive across a call can
        // therefore only lie within R10 to R15, and only in registers the callee leaves alone.
        clobber(0x03FF0000u);
        operand(instr.Dest, true);
        break;
      }
      case ikPop:
        operand(instr.Dest, true);
        break;
      case ikAsm:
        if (instr.AsmOperands) {
          clobber(instr.AsmOperands->RegisterMask);
          // The registers in the mask are also uses, so a value placed in them before the assembly
          // stays alive up to it.
          for (int32_t k = 0; k < 32; ++k)
            if ((instr.AsmOperands->RegisterMask & (1u << k)) != 0) e.Uses.push_back(reg(k));
        }
        break;
      case ikReturn:
        operand(instr.Dest, false);
        operand(instr.Src1, false);
        break;
      default:
        break;
    }
    return e;
  };

  // Blocks, phi definitions and the arguments each edge carries.
  std::unordered_map<const TBasicBlock*, int32_t> number;
  std::unordered_map<int32_t, int32_t> blockOfLabel;
  for (int32_t b = 0; b < blocks; ++b) {
    number[r.Block(b)] = b;
    const TinstMIR* first = Instr(r.Block(b)->First);
    if (first->Kind == ikLabel) blockOfLabel.emplace(first->Target, b);
  }
  std::vector<TBits> phiDefs(static_cast<size_t>(blocks), TBits(R));
  std::vector<std::vector<size_t>> phiDefList(static_cast<size_t>(blocks));
  // A phi argument is alive at the end of the predecessor that supplies it, not at the start of
  // the phi's block. For x3 = phi(x1 from block 1, x2 from block 2), x1 leaves block 1 and x2
  // leaves block 2, so the two need not conflict and can share x3's register.
  std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> edgeUses;  // (pred, block)
  std::vector<std::vector<std::pair<size_t, size_t>>> phiPairs(static_cast<size_t>(blocks));  // dest, arg
  for (int32_t b = 1; b < blocks; ++b) {
    const TBasicBlock* block = r.Block(b);
    for (int32_t i = block->First; i <= block->Last; ++i) {
      const TinstMIR& phi = *Instr(i);
      if (phi.Kind != ikAssign || phi.Operator != opPhi || !phi.PhiArgs) continue;
      const int32_t d = versionOf(phi.Dest);
      if (d >= 0) {
        phiDefs[static_cast<size_t>(b)].Set(static_cast<size_t>(d));
        phiDefList[static_cast<size_t>(b)].push_back(static_cast<size_t>(d));
      }
      auto anchors = PhiAnchors.find(phi.Dest);
      if (anchors == PhiAnchors.end() || anchors->second.size() != phi.PhiArgs->size()) continue;
      for (size_t k = 0; k < phi.PhiArgs->size(); ++k) {
        const int32_t a = versionOf((*phi.PhiArgs)[k]);
        if (a >= 0 && d >= 0) phiPairs[static_cast<size_t>(b)].push_back({static_cast<size_t>(d), static_cast<size_t>(a)});
        if (a < 0) continue;
        int32_t pred = 0;
        // A negative anchor stands for the routine's first block; any other is the label that
        // opens the predecessor.
        if (anchors->second[k] >= 0) {
          auto found = blockOfLabel.find(anchors->second[k]);
          if (found == blockOfLabel.end()) continue;
          pred = found->second;
        }
        edgeUses[{pred, b}].push_back(static_cast<size_t>(a));
      }
    }
  }

  // Upward-exposed uses and definitions per block.
  std::vector<TEffects> effectOf(static_cast<size_t>(r.EndIndex - r.BeginIndex + 1));
  std::vector<TBits> ue(static_cast<size_t>(blocks), TBits(R)), kill(static_cast<size_t>(blocks), TBits(R));
  for (int32_t b = 0; b < blocks; ++b) {
    const TBasicBlock* block = r.Block(b);
    // Walks backwards and keeps the effects for the interference pass. Kills are applied before
    // uses because an instruction reads before it writes: for R24 = R24 + 1, R24 must stay exposed
    // above it.
    for (int32_t i = block->Last; i >= block->First; --i) {
      TEffects& e = effectOf[static_cast<size_t>(i - r.BeginIndex)] = effects(*Instr(i));
      for (size_t k : e.Kills) {
        kill[static_cast<size_t>(b)].Set(k);
        ue[static_cast<size_t>(b)].Reset(k);
      }
      for (size_t k : e.Uses) ue[static_cast<size_t>(b)].Set(k);
    }
    kill[static_cast<size_t>(b)].Or(phiDefs[static_cast<size_t>(b)]);
  }
  std::vector<TBits> liveIn(static_cast<size_t>(blocks), TBits(R)), liveOut(static_cast<size_t>(blocks), TBits(R));
  // Backward data flow, so the blocks are visited last to first. Loops may need several passes;
  // the sets only grow, and the iteration stops after a pass that changes nothing.
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t b = blocks - 1; b >= 0; --b) {
      TBits out(R);
      for (const TArrow& a : r.Block(b)->Succs) {
        const int32_t s = number[a.Block];
        out.Or(liveIn[static_cast<size_t>(s)]);
        auto uses = edgeUses.find({b, s});
        if (uses != edgeUses.end())
          for (size_t k : uses->second) out.Set(k);
      }
      TBits in = ue[static_cast<size_t>(b)];
      TBits through = out;
      kill[static_cast<size_t>(b)].ForEach([&](size_t k) { through.Reset(k); });
      in.Or(through);
      // A phi result is born at the top of this block, so it must not appear live in the
      // predecessors. If it is also an argument on a back edge, edgeUses makes it live there.
      phiDefs[static_cast<size_t>(b)].ForEach([&](size_t k) { in.Reset(k); });
      if (!(out == liveOut[static_cast<size_t>(b)]) || !(in == liveIn[static_cast<size_t>(b)])) changed = true;
      liveOut[static_cast<size_t>(b)] = std::move(out);
      liveIn[static_cast<size_t>(b)] = std::move(in);
    }
  }

  // Interference of versions with versions and registers.
  std::vector<TBits> conflicts(V, TBits(R));
  // Conflicts are recorded in both directions, but only versions have a row; two registers meeting
  // each other is of no interest.
  auto meet = [&](size_t a, size_t b) {
    if (a == b) return;
    if (a < V) conflicts[a].Set(b);
    if (b < V) conflicts[b].Set(a);
  };
  for (int32_t b = 0; b < blocks; ++b) {
    const TBasicBlock* block = r.Block(b);
    TBits live = liveOut[static_cast<size_t>(b)];
    for (int32_t i = block->Last; i >= block->First; --i) {
      const TEffects& e = effectOf[static_cast<size_t>(i - r.BeginIndex)];
      // At this point live holds what is needed after the instruction. A definition conflicts with
      // all of it, even if its own result is never read, since the write still happens.
      for (size_t d : e.Defs) {
        live.ForEach([&](size_t x) { meet(d, x); });
        // A result never shares a register with another operand of the same instruction, even one
        // that dies there: in x2 = x1 + 1 the two get different registers.
        for (size_t u : e.Uses) meet(d, u);
        // Things written together conflict too, so the result of a call stays out of the registers
        // that the call clobbers.
        for (size_t d2 : e.Defs) meet(d, d2);
      }
      for (size_t k : e.Kills) live.Reset(k);
      for (size_t k : e.Uses) live.Set(k);
    }
    // The phis of a block take effect together at its top, so their results conflict with each
    // other and with everything alive there. An argument that ends on its edge is not in that set
    // and can share the result's register.
    for (size_t d : phiDefList[static_cast<size_t>(b)]) {
      live.ForEach([&](size_t x) { meet(d, x); });
      for (size_t d2 : phiDefList[static_cast<size_t>(b)]) meet(d, d2);
    }
  }

  // Registers, versions in order of appearance; a phi partner's register
  // is taken when it is free.
  std::vector<int32_t> assigned(V, -1);
  // Recorded both ways, so whichever of the two is placed first, the other can follow it.
  std::vector<std::vector<size_t>> partners(V);
  for (const auto& pairs : phiPairs)
    for (auto [d, a] : pairs) {
      partners[d].push_back(a);
      partners[a].push_back(d);
    }
  std::vector<TSymbol*> failed;
  // Whether version w could start at a register, given what it meets.
  auto fitsFor = [&](size_t w, int32_t start) {
    const int32_t size = std::max<int32_t>(versions[w]->Size, 1);
    if (start < kFirstVersionRegister || start + size - 1 > kLastVersionRegister) return false;
    // A run of several bytes starts at an even register: a three-byte version may start at R22 but
    // not at R23.
    if (size > 1 && start % 2 != 0) return false;
    bool free = true;
    // A conflicting version that has no register yet sets no limit; it will have to avoid this one
    // when its turn comes. Two runs are compatible when one ends before the other starts, as with
    // two bytes at R14 and two at R16.
    conflicts[w].ForEach([&](size_t x) {
      if (!free) return;
      if (x >= V) {
        const int32_t k = static_cast<int32_t>(x - V);
        free = k < start || k >= start + size;
      } else if (assigned[x] >= 0) {
        const int32_t other = std::max<int32_t>(versions[x]->Size, 1);
        free = assigned[x] + other <= start || start + size <= assigned[x];
      }
    });
    return free;
  };
  // Greedy: a register once given is not taken back. The loop goes on after a failure, so one
  // round collects every version that finds no room and demotes them together.
  for (size_t v = 0; v < V; ++v) {
    TSymbol* s = versions[v];
    auto fits = [&](int32_t start) { return fitsFor(v, start); };
    int32_t chosen = -1;
    for (size_t p : partners[v])
      if (assigned[p] >= 0 && versions[p]->Size == s->Size && fits(assigned[p])) {
        chosen = assigned[p];
        break;
      }
    // A start that the phi partners still to come could share as well, so
    // that their copies vanish.
    std::vector<int32_t> starts;
    for (int32_t start = kPreferredVersionRegister; start <= kLastVersionRegister; ++start) starts.push_back(start);
    for (int32_t start = kFirstVersionRegister; start < kPreferredVersionRegister; ++start) starts.push_back(start);
    for (int32_t start : starts) {
      if (chosen >= 0 || !fits(start)) continue;
      bool shared = true;
      // Partners that already have a register are passed over here, as they had their chance
      // above. An unplaced partner that differs in size or conflicts with v rules out every start,
      // and the plain first fit below decides.
      for (size_t p : partners[v])
        if (assigned[p] < 0 && p != v && (versions[p]->Size != s->Size || conflicts[v].Test(p) || !fitsFor(p, start)))
          shared = false;
      if (shared) chosen = start;
    }
    for (int32_t start : starts)
      if (chosen < 0 && fits(start)) chosen = start;
    if (chosen < 0) failed.push_back(s);
    assigned[v] = chosen;
  }
  // The cost rule: per variable, its references less the phi copies its
  // registers need (net; versions never stay in a register a call
  // clobbers, so no save is ever counted). When the negative nets together
  // exceed 5% of the routine's instructions, the variables with a negative
  // net go back to memory and the allocation starts over.
  std::vector<uint8_t> demote(V, 0);
  for (size_t v = 0; v < V; ++v) demote[v] = assigned[v] < 0;
  if (failed.empty()) {
    auto variableOf = [&](size_t v) -> const TSymbol* {
      return versions[v]->CopyOf != nullptr ? versions[v]->CopyOf : versions[v];
    };
    std::unordered_map<const TSymbol*, int32_t> net;
    std::vector<const TSymbol*> order;
    // Credits the variable behind each version in the operand, including the bases of
    // dereferences. It looks versions up without numbering new ones.
    auto count = [&](const TSymbol* s, int32_t amount) {
      for (const TSymbol* x = s; x != nullptr; x = x->Referent) {
        const TSymbol* root = OutermostOwner(x);
        auto found = versionIndex.find(root != nullptr ? root : x);
        if (found == versionIndex.end()) continue;
        const TSymbol* variable = variableOf(static_cast<size_t>(found->second));
        if (net.emplace(variable, 0).second) order.push_back(variable);
        net[variable] += amount;
      }
    };
    for (int32_t i = r.BeginIndex + 1; i < r.EndIndex; ++i) {
      const TinstMIR& instr = *Instr(i);
      if (instr.Kind == ikRemoved) continue;
      count(instr.Dest, 1);
      // The arguments of a phi are counted from PhiArgs below.
      if (instr.Operator != opPhi) count(instr.Src1, 1);
      count(instr.Src2, 1);
      count(instr.Pointee, 1);
      if (instr.PhiArgs)
        for (const TSymbol* a : *instr.PhiArgs) count(a, 1);
    }
    // Each argument in a different register from its phi result costs one copy. A phi over one
    // variable with two such arguments adds 1 + 2 references and loses 2, leaving 1.
    for (const auto& pairs : phiPairs)
      for (auto [d, a] : pairs)
        if (assigned[d] != assigned[a]) count(versions[d], -1);
    std::vector<int32_t> nets;
    for (const TSymbol* variable : order) nets.push_back(net[variable]);
    if (!SsaAllocationPays(r.EndIndex - r.BeginIndex, nets)) {
      for (size_t v = 0; v < V; ++v)
        if (net[variableOf(v)] < 0) demote[v] = 1;
      // Nothing lacked a register here; the null entry only makes the list non-empty so that the
      // demotion below runs. The entries themselves are never read.
      failed.push_back(nullptr);
    }
  }
  if (!failed.empty()) {
    // Versions of one variable that are never alive together share the
    // variable's own frame slot; the others get slots of their own.
    std::unordered_map<const TSymbol*, std::vector<size_t>> sharing;
    for (size_t v = 0; v < V; ++v) {
      if (!demote[v]) continue;
      TSymbol* s = versions[v];
      TSymbol* variable = s->CopyOf;
      // The variable's slot is usable only if it is a plain local of the same size that still has
      // a type. A slot shared in an earlier round is refused, because the conflicts with the
      // versions put there then are no longer known.
      bool alone = variable == nullptr || variable->StorageClass != scLocal || variable->Linkage != lkLocal ||
                   variable->TypeCode == tcNone || variable->Size != s->Size || SharedSlots.count(variable) != 0;
      auto& group = sharing[variable];
      for (size_t w : group) alone = alone || conflicts[v].Test(w);
      if (alone) {
        DemoteVersion(s);
        continue;
      }
      group.push_back(v);
      s->StorageClass = scLocal;
      s->Linkage = lkLocal;
      s->Space = spData;
      s->Address = kNoAddress;
      s->FirstRecord = -1;
      // As a part of the variable at offset 0, the version has the variable's own address. The
      // owner link also lets ReleaseRenamedLocals see that the variable is still named.
      s->Owner = variable;
      s->Offset = 0;
    }
    // Marked only after the loop; marking earlier would keep the second version of a group out of
    // the slot that the first has just taken.
    for (auto& [variable, group] : sharing)
      if (!group.empty()) SharedSlots.insert(variable);
    EstimateFrameSize(CurrentRoutine);
    return false;
  }

  uint32_t used = 0;
  for (size_t v = 0; v < V; ++v) {
    TSymbol* s = versions[v];
    s->Address = assigned[v];
    s->FirstRecord = assigned[v];
    s->Space = spRx;
    s->Linkage = lkNone;
    s->Name = "R" + std::to_string(assigned[v]);
    s->AsmName = s->Name;
    // A four-byte version at R10 sets bits 10 to 13, that is 0x3C00.
    for (int32_t k = 0; k < std::max<int32_t>(s->Size, 1); ++k) used |= 1u << (assigned[v] + k);
  }
  // RoutineRegisterUse reads this mask when a caller of this routine is allocated, so a register
  // missing from it would look preserved across the call.
  if (CurrentRoutine != nullptr && CurrentRoutine->Routine) CurrentRoutine->Routine->UsedRegisters |= used;

  PhiToCopies(r);
  // The phi copies changed the instructions. The refresh takes the pointer by reference and may
  // change it, so the code below uses *routine and no longer r.
  RefreshRoutine(routine, index);
  ReleaseRenamedLocals(*routine);
  TSortedInsertList pending;
  OrderParameterMoves(pending);
  pending.InsertIntoMachine(*Machine);
  SavedRegisters = 0;
  return true;
}

}  // namespace qb
