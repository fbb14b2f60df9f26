// SSA construction of the AVR optimizer. Every eligible local variable of a
// routine gets one version symbol (storage class 8) per definition, every
// use reads the version that reaches it, and phi instructions merge the
// versions where paths join. Register parameters are copied into a frame
// local at entry first, so that the body never reads R2 to R9 directly.
//
// A variable is eligible when it is a scalar local (or a parameter of the
// routine) that is only ever read or written whole by assignments and
// conditional jumps: taking its address, reaching it through a pointer or
// through a member, naming it in inline assembly or in a call, or reading it
// on a path where it has no value keeps it in memory.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"

namespace qb {

// Builds SSA form for one routine from its block graph. ComputeFrontiers fills DomParent and
// DomFrontier, and BuildSsa needs them for the same block numbering; if they are empty, or
// SsaSkipped is set, it adds the entry copies and stops. Otherwise it gathers candidate variables,
// excludes those used in other ways, repeats a dry renaming walk until no variable is read without
// a value, and then renames for real. New instructions wait in a sorted list and go into the code
// at the end, so instruction indexes stay valid throughout. RemoveUnreadConstantTemporaries is a
// separate cleanup that uses the symbol enumeration below to find temporaries nothing names.
void ForEachNamedSymbol(const TinstMIR& instr, bool withDest, const std::function<void(const TSymbol*)>& fn) {
  if (withDest) fn(instr.Dest);
  for (const TSymbol* s : {instr.Src1, instr.Src2, instr.Pointee, instr.Src1Cast, instr.Src2Cast}) fn(s);
  if (instr.PhiArgs)
    for (const TSymbol* s : *instr.PhiArgs) fn(s);
  if (instr.AsmOperands) {
    fn(instr.AsmOperands->OperandA.Symbol);
    fn(instr.AsmOperands->OperandB.Symbol);
    if (instr.AsmOperands->Symbols)
      for (const TSymbol* s : *instr.AsmOperands->Symbols) fn(s);
  }
}

using namespace optsupport;

bool ToptimizerAvr::SsaPassesAvailable() { return true; }

namespace {

// Both tests must pass: a two-byte structure fails on its type code, and a listed type of eight
// bytes fails on its size.
bool IsScalarType(const TSymbol* s) {
  switch (s->TypeCode) {
    case tcByte: case tcWord: case tcLongWord: case tcShort: case tcInteger: case tcLongInt:
    case tcFloat: case tcDouble: case tcPointer: case tcChar: case tcBoolean:
      break;
    default:
      return false;
  }
  return s->Size == 1 || s->Size == 2 || s->Size == 4;
}

// Pointers and non-integral types are copied as the unsigned type of their size, while integral
// types keep their own code. Floating types leave early with their own index, and a size without
// an unsigned type falls back to the byte width.
int32_t SsaCopyWidth(const TSymbol* s) {
  const uint8_t code = s->TypeCode == tcPointer || !IsIntegralCode(s->TypeCode)
                           ? UnsignedTypeForSize(s->Size)
                           : s->TypeCode;
  if (s->TypeCode == tcFloat || s->TypeCode == tcDouble) return OperandTypeIndex(s->TypeCode);
  return OperandTypeIndex(code != 0 ? code : tcByte);
}

}  // namespace

// ---------------------------------------------------------------------------
// Dominators and frontiers

void ToptimizerAvr::ReportSsaFallback(const TOptimRoutine& routine, const char* why) {
  // Without a message handler, a current routine or a first instruction there is nothing to report
  // to or to take a position from.
  if (!OnMessage || CurrentRoutine == nullptr || routine.BeginIndex < 0) return;
  const char* format = CompilerHintFormat(21);
  const std::string text =
      FormatMessageText(format != nullptr ? format : "%s",
                        {"Routine \"" + CurrentRoutine->Name + "\" " + why + ", its variables stay in memory"});
  // Whatever is thrown while the hint is built or delivered ends here, so a failed hint does not
  // stop the optimization.
  try {
    const TinstMIR* begin = Instr(routine.BeginIndex);
    OnMessage(std::make_unique<TErrorStructure>(21, ekHint, begin->Line, 0,
                                                platform::ExtractFileName(FileOf(begin)), text));
  } catch (...) {
  }
}

// Returns true when it has handled the routine without SSA. The limit itself is still accepted: a
// routine with exactly kSsaBlockLimit blocks returns false here and passes the same test in
// ComputeFrontiers.
bool ToptimizerAvr::FallBackFromSsa(TOptimRoutine& routine) {
  if (!SsaEnabled || routine.BlockCount() <= kSsaBlockLimit) return false;
  ReportSsaFallback(routine, "has too many blocks for SSA optimization");
  // Must be set before the call of BuildSsa, which reads it to stop after the entry copies.
  SsaSkipped = true;
  DomParent.clear();
  DomFrontier.clear();
  BuildSsa(routine);  // only the copies of register parameters at entry
  return true;
}

// Finds immediate dominators by iterating over the blocks in reverse post order until nothing
// changes, then derives the frontiers from the join points. An early return leaves DomParent
// empty, which BuildSsa takes as no SSA. Blocks the entry does not reach keep the parent -1.
void ToptimizerAvr::ComputeFrontiers(TOptimRoutine& routine) {
  DomParent.clear();
  DomFrontier.clear();
  SsaSkipped = false;
  if (CurrentRoutine == nullptr || !CurrentRoutine->Routine || CurrentRoutine->Routine->NoSSA) return;
  const int32_t n = routine.BlockCount();
  if (n == 0) return;
  // Clears both tables, so that a routine given up halfway leaves no partial result for BuildSsa.
  auto skip = [&](const char* why) {
    SsaSkipped = true;
    DomParent.clear();
    DomFrontier.clear();
    ReportSsaFallback(routine, why);
  };
  if (n > kSsaBlockLimit) return skip("has too many blocks for SSA optimization");

  // Old edges and dominators go first, because the passes below must see just the edges of the
  // current blocks.
  for (auto& b : routine.Blocks) {
    b->Preds.clear();
    b->Succs.clear();
    b->IDom = nullptr;
  }
  BuildEdges(routine);
  ComputeDepths(routine);

  std::unordered_map<const TBasicBlock*, int32_t> number;
  for (int32_t k = 0; k < n; ++k) number[routine.Block(k)] = k;

  // Reverse post order from the entry block.
  std::vector<int32_t> post;
  std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
  // The depth-first walk keeps its own stack of block and next successor, so a long chain of
  // blocks does not use up the call stack.
  std::vector<std::pair<int32_t, size_t>> stack{{0, 0}};
  seen[0] = 1;
  while (!stack.empty()) {
    auto& [b, next] = stack.back();
    const TBasicBlock* block = routine.Block(b);
    if (next < block->Succs.size()) {
      // The successor counter is advanced before the push below, because push_back may move the
      // vector and leave the references b and next dangling.
      const int32_t s = number[block->Succs[next++].Block];
      if (!seen[static_cast<size_t>(s)]) {
        seen[static_cast<size_t>(s)] = 1;
        stack.push_back({s, 0});
      }
      continue;
    }
    // A block is numbered once its successors have been dealt with, so the entry gets the highest
    // post-order number.
    post.push_back(b);
    stack.pop_back();
  }
  std::vector<int32_t> order(static_cast<size_t>(n), -1);  // post-order number
  for (size_t k = 0; k < post.size(); ++k) order[static_cast<size_t>(post[k])] = static_cast<int32_t>(k);

  std::vector<int32_t> idom(static_cast<size_t>(n), -1);
  // The entry is its own parent. This gives the first pass a processed predecessor to start from
  // and the climbing loops a place to meet.
  idom[0] = 0;
  // Climbs from both blocks until they meet at the nearest common dominator; the lower post-order
  // number moves up. In a diamond 0 to 1 and 2, both to 3, the post-order numbers of blocks 0, 1,
  // 2, 3 are 3, 1, 2, 0. For intersect(2, 1), block 1 climbs to 0, then block 2 climbs to 0, and
  // the result is 0.
  auto intersect = [&](int32_t a, int32_t b) {
    while (a != b) {
      while (order[static_cast<size_t>(a)] < order[static_cast<size_t>(b)]) a = idom[static_cast<size_t>(a)];
      while (order[static_cast<size_t>(b)] < order[static_cast<size_t>(a)]) b = idom[static_cast<size_t>(b)];
    }
    return a;
  };
  bool changed = true;
  int32_t passes = 0;
  while (changed) {
    // Bounds the time spent on tangled control flow; past the limit the routine keeps its
    // variables in memory.
    if (++passes > kSsaPassLimit) return skip("has a control flow too complex for SSA optimization");
    changed = false;
    for (auto it = post.rbegin(); it != post.rend(); ++it) {
      const int32_t b = *it;
      if (b == 0) continue;
      int32_t found = -1;
      for (const TArrow& p : routine.Block(b)->Preds) {
        const int32_t q = number[p.Block];
        // A predecessor without a parent is either unreachable or, as with a back edge in the
        // first pass, not processed yet. Its parent chain cannot be climbed, so it is left out; a
        // later pass takes it in once it has one.
        if (idom[static_cast<size_t>(q)] < 0) continue;
        found = found < 0 ? q : intersect(q, found);
      }
      if (found >= 0 && idom[static_cast<size_t>(b)] != found) {
        idom[static_cast<size_t>(b)] = found;
        changed = true;
      }
    }
  }

  DomParent = idom;
  DomFrontier.assign(static_cast<size_t>(n), {});
  for (int32_t b = 0; b < n; ++b) {
    if (idom[static_cast<size_t>(b)] < 0) continue;
    routine.Block(b)->IDom = routine.Block(idom[static_cast<size_t>(b)]);
    std::vector<int32_t> preds;
    for (const TArrow& p : routine.Block(b)->Preds) {
      const int32_t q = number[p.Block];
      if (idom[static_cast<size_t>(q)] >= 0) preds.push_back(q);
    }
    // With fewer than two reached predecessors no paths join here, so the block is put in no
    // frontier.
    if (preds.size() < 2) continue;
    for (int32_t runner : preds) {
      // Every block from a predecessor up to, but not including, the immediate dominator of b gets
      // b in its frontier. In the diamond with b = 3 and dominator 0, blocks 1 and 2 both get 3
      // and block 0 gets nothing.
      while (runner != idom[static_cast<size_t>(b)]) {
        auto& frontier = DomFrontier[static_cast<size_t>(runner)];
        // Two predecessors can share part of their way up, so b may already be in the list.
        if (std::find(frontier.begin(), frontier.end(), b) == frontier.end()) frontier.push_back(b);
        // The parent of the entry is the entry itself, so climbing on from it would not end.
        if (runner == 0) break;
        runner = idom[static_cast<size_t>(runner)];
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Unread temporaries

void ToptimizerAvr::RemoveUnreadConstantTemporaries(TOptimRoutine& routine) {
  if (routine.BeginIndex < 0 || routine.EndIndex <= routine.BeginIndex) return;
  std::unordered_set<const TSymbol*> read;
  // Marks the symbol, its owners, and the symbols it refers to together with their owners, so that
  // reading one byte of a temporary keeps the whole temporary. The step limit ends the walk if a
  // chain is cyclic.
  auto note = [&](const TSymbol* s) {
    for (int steps = 0; s != nullptr && steps < 10000; ++steps) {
      read.insert(s);
      for (const TSymbol* r = s->Referent; r != nullptr && steps < 10000; r = r->Referent, ++steps)
        for (const TSymbol* o = r; o != nullptr && steps < 10000; o = o->Owner, ++steps) read.insert(o);
      s = s->Owner;
    }
  };
  // Matches a plain copy of a constant into a whole temporary or result. Targets with a referent
  // or an owner are ruled out, since such a store reaches some other object.
  auto written = [](const TinstMIR& instr) {
    return instr.Kind == ikAssign && instr.Operator == opCopy && instr.Dest != nullptr &&
           instr.Dest->Referent == nullptr && instr.Dest->Owner == nullptr &&
           (instr.Dest->StorageClass == scTemporary || instr.Dest->StorageClass == scResult) &&
           instr.Src1 != nullptr && instr.Src1->IsConstant() && instr.Src1->Referent == nullptr;
  };
  for (int32_t i = routine.BeginIndex; i <= routine.EndIndex; ++i) {
    const TinstMIR& instr = *Instr(i);
    if (instr.Kind == ikRemoved) continue;
    // The target of a matching copy is not noted, or its own write would count as a read. Any
    // other write does note it: t = 5 alone is deleted, but if t = a + b also exists, t is noted
    // there and both stay.
    ForEachNamedSymbol(instr, !written(instr), note);
  }
  // The indexes are collected first and deleted together, because a deletion during the scan would
  // shift the instructions behind it.
  std::vector<int32_t> dead;
  for (int32_t i = routine.BeginIndex; i <= routine.EndIndex; ++i)
    if (written(*Instr(i)) && !read.count(Instr(i)->Dest)) dead.push_back(i);
  if (dead.empty()) return;
  DeleteInstructions(std::move(dead));
  // Block bounds are instruction indexes, so they are stale after the deletion.
  RebuildBlocks(routine);
}

// ---------------------------------------------------------------------------
// Construction

namespace {

// Every operand slot of an instruction that may name a symbol.
template <class F>
void ForEachOperand(TinstMIR& instr, F&& f) {
  // The slots are passed by reference so that the callback can put another symbol in. Assembly
  // operands and phi arguments are not visited.
  f(instr.Dest);
  f(instr.Src1);
  f(instr.Src2);
  f(instr.Pointee);
  f(instr.Src1Cast);
  f(instr.Src2Cast);
}

}  // namespace

// Rewrites the body in place and queues entry copies, labels and phis for insertion. Block 0 is
// treated as the entry with no body instructions of its own, so at least two blocks are needed and
// copies go to the start of block 1. SsaBuilt turns true only when the whole construction has been
// carried out.
void ToptimizerAvr::BuildSsa(TOptimRoutine& routine) {
  IncompletePhis.clear();
  PhiAnchors.clear();
  SsaBuilt = false;
  Renamed.clear();
  SharedSlots.clear();
  if (CurrentRoutine == nullptr || !CurrentRoutine->Routine || CurrentRoutine->Routine->NoSSA) return;
  TFuncContent& content = *CurrentRoutine->Routine;
  const int32_t n = routine.BlockCount();
  if (n < 2) return;

  TSortedInsertList insertions;
  const int32_t entryPosition = routine.Block(1)->First;

  // Register parameters: the body reads a frame local that takes the
  // register's value at entry.
  std::vector<std::pair<TSymbol*, TSymbol*>> entryCopies;  // variable, value at entry
  if (content.Params) {
    std::unordered_map<TSymbol*, TSymbol*> shadow;
    for (TSymbol* p : *content.Params) {
      // Takes only parameters that have an address in the register space; those passed in the
      // frame are handled as variables of their own further down.
      if (p == nullptr || p->Space != spRx || p->Address < 0 || p->StorageClass != scParameter) continue;
      TSymbol* local = NewOwnedSymbol();
      // The local starts as a full copy of the parameter, so it keeps type and size. The fields
      // below cut its tie to the register; consider() would refuse it as a candidate if it stayed
      // volatile or in register space.
      local->Assign(*p);
      local->StorageClass = scLocal;
      local->Linkage = lkLocal;
      local->Space = spData;
      local->Address = kNoAddress;
      local->Owner = CurrentRoutine;
      local->SetVolatile(false);
      local->Qualifier = qfNone;
      shadow[p] = local;
    }
    if (!shadow.empty()) {
      bool any = false;
      std::unordered_set<TSymbol*> read;
      for (int32_t i = routine.BeginIndex + 1; i < routine.EndIndex; ++i) {
        TinstMIR& instr = *Instr(i);
        auto swap = [&](TSymbol*& slot) {
          if (slot == nullptr) return;
          auto found = shadow.find(slot);
          if (found != shadow.end()) {
            slot = found->second;
            // Dest is visited as well, so a parameter that is merely written is noted too and gets
            // its local.
            read.insert(found->first);
            any = true;
            return;
          }
          // Byte and bit views of the parameter become views of the local,
          // placed where the local is: a view that kept the register's
          // address would read the value passed in, not the local's. A view
          // of a view (a cast of lo(p) that copy propagation moved onto it)
          // counts its offset from the parameter too, and is owned by the
          // local directly.
          TSymbol* root = slot->Owner != nullptr ? OutermostOwner(slot) : nullptr;
          // The lookup runs before the null test, which is harmless: null parameters were skipped,
          // so null is not a key of the map.
          if (auto owner = shadow.find(root); root != nullptr && owner != shadow.end()) {
            TSymbol* part = NewOwnedSymbol();
            part->Assign(*slot);
            part->Owner = owner->second;
            part->Space = owner->second->Space;
            part->Linkage = owner->second->Linkage;
            part->Address = kNoAddress;
            slot = part;
            read.insert(owner->first);
            any = true;
            return;
          }
          // A symbol reached through a pointer held in the parameter gets a clone based on the
          // local, so the access follows the local's value and not the register.
          if (slot->Referent != nullptr) {
            auto ref = shadow.find(slot->Referent);
            if (ref != shadow.end()) {
              slot = CloneWithBase(slot, ref->second);
              read.insert(ref->first);
              any = true;
            }
          }
        };
        ForEachOperand(instr, swap);
        if (instr.AsmOperands) {
          if (auto found = shadow.find(instr.AsmOperands->OperandA.Symbol); found != shadow.end())
            read.insert(found->first);
          if (auto found = shadow.find(instr.AsmOperands->OperandB.Symbol); found != shadow.end())
            read.insert(found->first);
        }
      }
      (void)any;
      for (TSymbol* p : *content.Params) {
        auto found = shadow.find(p);
        // A parameter the body does not name needs neither a local nor a copy.
        if (found == shadow.end() || !read.count(p)) continue;
        // Read once, at entry: no pass may move a read of the register
        // past a call.
        p->SetVolatile(true);
        if (!content.Locals) content.Locals = std::make_shared<TSymbolList>();
        content.Locals->push_back(found->second);
        entryCopies.push_back({found->second, p});
      }
    }
  }

  // Called with an empty map when there is no SSA, and with the first versions otherwise. A
  // variable missing from the map, for example one that was excluded, takes the entry value under
  // its own symbol.
  auto insertEntryCopies = [&](const std::unordered_map<TSymbol*, TSymbol*>& firstVersion) {
    auto addCopy = [&](TSymbol* dest, TSymbol* src, const TSymbol* widthOf) {
      auto copy = std::make_unique<TinstMIR>();
      copy->Kind = ikAssign;
      copy->Operator = opCopy;
      copy->Dest = dest;
      copy->Src1 = src;
      copy->Width = SsaCopyWidth(widthOf);
      CopyPosition(*copy, *Instr(routine.BeginIndex));
      insertions.Add(std::move(copy), entryPosition);
    };
    for (auto& [variable, value] : entryCopies) {
      auto v = firstVersion.find(variable);
      addCopy(v != firstVersion.end() ? v->second : variable, value, variable);
    }
    // Parameters the caller pushed: their first version takes the value
    // from the frame slot, wherever the allocation later puts the version.
    if (content.Params)
      for (TSymbol* p : *content.Params) {
        auto v = firstVersion.find(p);
        // Register parameters do not get a second copy here, because consider() refuses them and
        // they have no version. Without SSA the map is empty, and frame parameters are simply read
        // from their slots.
        if (p != nullptr && v != firstVersion.end() && v->second != p) addCopy(v->second, p, p);
      }
  };

  // A size that differs from the block count means the dominators were not computed or belong to
  // other blocks, so their indexes cannot be used.
  if (SsaSkipped || DomParent.size() != static_cast<size_t>(n)) {
    insertEntryCopies({});
    insertions.InsertIntoMachine(*Machine);
    EstimateFrameSize(CurrentRoutine);
    return;
  }

  // Candidates: scalar locals and own parameters of the routine.
  std::unordered_set<TSymbol*> candidates;
  // Accepts whole variables owned directly by the routine. A byte or member view has another owner
  // and fails, as does a variable that already has a fixed address.
  auto consider = [&](TSymbol* s) {
    if (s == nullptr || s->Kind != skVariable || s->ByRef || s->Volatile || s->Qualifier == qfVolatile) return;
    if (s->Owner != CurrentRoutine || !IsScalarType(s)) return;
    if (s->StorageClass != scLocal && s->StorageClass != scParameter) return;
    if (s->Linkage != lkLocal || s->Space == spRx || s->Address >= 0) return;
    if (!IsSsaCandidate(s)) return;
    candidates.insert(s);
  };
  for (int32_t i = routine.BeginIndex + 1; i < routine.EndIndex; ++i) {
    TinstMIR& instr = *Instr(i);
    if (instr.Kind == ikAssign || instr.Kind == ikCondJump) {
      consider(instr.Dest);
      consider(instr.Src1);
      consider(instr.Src2);
    }
  }
  // Exclusions: any appearance other than a whole read or write.
  std::unordered_set<TSymbol*> excluded;
  // Excludes each candidate found on the way up the owners and behind the referents. A view of x
  // thus keeps x in memory, and an access through pointer p keeps p there.
  auto excludeChain = [&](TSymbol* s) {
    for (int steps = 0; s != nullptr && steps < 10000; ++steps) {
      if (candidates.count(s)) excluded.insert(s);
      if (s->Referent != nullptr) {
        for (TSymbol* r = s->Referent; r != nullptr; r = r->Owner)
          if (candidates.count(r)) excluded.insert(r);
      }
      s = s->Owner;
    }
  };
  for (int32_t i = routine.BeginIndex + 1; i < routine.EndIndex; ++i) {
    TinstMIR& instr = *Instr(i);
    const bool plain = instr.Kind == ikAssign || instr.Kind == ikCondJump;
    // Decides for one operand slot. A candidate named directly stays eligible if the slot reads or
    // writes it whole; for any other symbol, the candidates it belongs to or refers to are
    // excluded. Writing the low byte of w therefore bars w, since a new version would lack the
    // other byte.
    auto look = [&](TSymbol*& slot, bool wholeAllowed) {
      if (slot == nullptr) return;
      if (candidates.count(slot)) {
        if (!wholeAllowed) excluded.insert(slot);
        if (slot->Referent != nullptr) excludeChain(slot->Referent);
        return;
      }
      excludeChain(slot->Owner);
      if (slot->Referent != nullptr) excludeChain(slot->Referent);
    };
    // Just a normal assignment defines a variable whole. Dest of a conditional jump, or of the
    // three operators named here, bars the variable instead.
    const bool destWhole = instr.Kind == ikAssign && instr.Operator != opSetBit && instr.Operator != opPush &&
                           instr.Operator != opPhi;
    look(instr.Dest, destWhole);
    // Once its address is taken, a variable can change through a pointer, which versions would not
    // show.
    look(instr.Src1, plain && instr.Operator != opAddressOf);
    look(instr.Src2, plain);
    look(instr.Pointee, false);
    look(instr.Src1Cast, false);
    look(instr.Src2Cast, false);
    if (instr.AsmOperands) {
      excludeChain(instr.AsmOperands->OperandA.Symbol);
      excludeChain(instr.AsmOperands->OperandB.Symbol);
      if (instr.AsmOperands->Symbols)
        for (TSymbol* s : *instr.AsmOperands->Symbols) excludeChain(s);
    }
    if (instr.PhiArgs)
      for (TSymbol* s : *instr.PhiArgs) excludeChain(s);
  }
  // Parameters passed in the frame take their value at entry.
  std::unordered_set<TSymbol*> enteredParams;
  // These variables have a value before the first instruction, so a read with no earlier write in
  // the body is not a read without a value.
  for (auto& [variable, value] : entryCopies) enteredParams.insert(variable);
  if (content.Params)
    for (TSymbol* p : *content.Params)
      if (p != nullptr && candidates.count(p)) enteredParams.insert(p);

  // Blocks, edges and the dominator tree.
  std::unordered_map<const TBasicBlock*, int32_t> number;
  for (int32_t k = 0; k < n; ++k) number[routine.Block(k)] = k;
  // Unreached blocks are left out of all three lists. The order in preds is the shared index: phi
  // arguments and phi anchors both follow it.
  std::vector<std::vector<int32_t>> preds(static_cast<size_t>(n)), succs(static_cast<size_t>(n)),
      children(static_cast<size_t>(n));
  for (int32_t b = 0; b < n; ++b) {
    if (DomParent[static_cast<size_t>(b)] < 0) continue;
    for (const TArrow& a : routine.Block(b)->Preds) {
      const int32_t q = number[a.Block];
      if (DomParent[static_cast<size_t>(q)] >= 0) preds[static_cast<size_t>(b)].push_back(q);
    }
    for (const TArrow& a : routine.Block(b)->Succs) {
      const int32_t s = number[a.Block];
      if (DomParent[static_cast<size_t>(s)] >= 0) succs[static_cast<size_t>(b)].push_back(s);
    }
    // The entry is its own parent; listed as its own child, it would keep the tree walk going
    // forever.
    if (b != 0) children[static_cast<size_t>(DomParent[static_cast<size_t>(b)])].push_back(b);
  }

  struct TPhi {
    TSymbol* Variable;
    int32_t Block;
    std::vector<TSymbol*> Args;  // by position in preds
    TSymbol* Version = nullptr;
  };
  std::vector<TPhi> phis;
  std::vector<std::vector<int32_t>> phisOf;
  std::unordered_map<TSymbol*, int32_t> counters;
  // Marks a path on which no version exists. It differs from null and from any real symbol, and
  // must not be dereferenced.
  TSymbol* const kUndefined = reinterpret_cast<TSymbol*>(static_cast<uintptr_t>(1));

  // One renaming walk; with apply false it only finds variables read
  // without a value.
  auto walk = [&](const std::vector<TSymbol*>& vars, bool apply, std::unordered_set<TSymbol*>& unset,
                  std::unordered_map<TSymbol*, TSymbol*>& firstVersion) {
    std::unordered_set<TSymbol*> live(vars.begin(), vars.end());
    // Phi placement on the iterated frontiers of the defining blocks, where
    // the variable is alive.
    phis.clear();
    phisOf.assign(static_cast<size_t>(n), {});
    std::unordered_map<TSymbol*, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> blockUse;  // exposed use, def
    for (TSymbol* v : vars)
      blockUse[v] = {std::vector<uint8_t>(static_cast<size_t>(n), 0), std::vector<uint8_t>(static_cast<size_t>(n), 0)};
    for (int32_t b = 1; b < n; ++b) {
      if (DomParent[static_cast<size_t>(b)] < 0) continue;
      const TBasicBlock* block = routine.Block(b);
      for (int32_t i = block->First; i <= block->Last; ++i) {
        const TinstMIR& instr = *Instr(i);
        if (instr.Kind != ikAssign && instr.Kind != ikCondJump) continue;
        // Sources are looked at before the target, so x = x + 1 counts as an exposed use when x
        // has no earlier write in the block.
        for (TSymbol* u : {instr.Src1, instr.Src2}) {
          auto found = u != nullptr ? blockUse.find(u) : blockUse.end();
          if (found != blockUse.end() && !found->second.second[static_cast<size_t>(b)])
            found->second.first[static_cast<size_t>(b)] = 1;
        }
        if (instr.Kind == ikAssign && instr.Dest != nullptr) {
          auto found = blockUse.find(instr.Dest);
          if (found != blockUse.end()) found->second.second[static_cast<size_t>(b)] = 1;
        }
      }
    }
    for (TSymbol* v : vars) {
      std::vector<int32_t> work;
      auto& [exposed, defined] = blockUse[v];
      std::vector<uint8_t> alive(static_cast<size_t>(n), 0), placed(static_cast<size_t>(n), 0);
      // The entry counts as a defining block of a parameter: liveness stops there, and its
      // frontier takes part in phi placement.
      if (enteredParams.count(v)) defined[0] = 1;
      for (int32_t b = 0; b < n; ++b)
        if (exposed[static_cast<size_t>(b)]) {
          alive[static_cast<size_t>(b)] = 1;
          work.push_back(b);
        }
      // Spreads liveness backwards: a predecessor that does not write the variable must receive it
      // from its own predecessors. A block that writes it stops the spread.
      while (!work.empty()) {
        const int32_t b = work.back();
        work.pop_back();
        for (int32_t p : preds[static_cast<size_t>(b)])
          if (!defined[static_cast<size_t>(p)] && !alive[static_cast<size_t>(p)]) {
            alive[static_cast<size_t>(p)] = 1;
            work.push_back(p);
          }
      }
      for (int32_t b = 0; b < n; ++b)
        if (defined[static_cast<size_t>(b)]) work.push_back(b);
      while (!work.empty()) {
        const int32_t b = work.back();
        work.pop_back();
        for (int32_t f : DomFrontier[static_cast<size_t>(b)]) {
          // A phi is placed only where the value is still wanted. If v is written in one arm of a
          // diamond and not read after the join, no phi is made; with one, the arm without a value
          // would force v into memory.
          if (placed[static_cast<size_t>(f)] || !alive[static_cast<size_t>(f)]) continue;
          placed[static_cast<size_t>(f)] = 1;
          phisOf[static_cast<size_t>(f)].push_back(static_cast<int32_t>(phis.size()));
          phis.push_back({v, f, std::vector<TSymbol*>(preds[static_cast<size_t>(f)].size(), kUndefined)});
          // The phi is itself a definition, so the frontier of its block must be handled as well,
          // unless the block was already on the list as a defining one.
          if (!defined[static_cast<size_t>(f)]) {
            defined[static_cast<size_t>(f)] = 1;
            work.push_back(f);
          }
        }
      }
    }

    std::unordered_map<TSymbol*, std::vector<TSymbol*>> stacks;
    auto newVersion = [&](TSymbol* v) -> TSymbol* {
      // In the dry run the variable stands for its own version. The stacks grow and shrink as in
      // the real run, so a missing value shows up the same way.
      if (!apply) return v;
      TSymbol* version = NewOwnedSymbol();
      version->Assign(*v);
      // Numbers start at 1 for each variable: x gives x_1, then x_2.
      const int32_t k = ++counters[v];
      version->Name = v->Name + "_" + std::to_string(k);
      version->AsmName = v->AsmName + "_" + std::to_string(k);
      version->StorageClass = scNumberedCopy;
      version->CopyOf = v;
      version->Owner = v->Owner;
      version->Linkage = lkLocal;
      version->Space = spData;
      // Placement data copied from the variable is reset, because each version is to be placed
      // independently.
      version->Address = kNoAddress;
      version->FirstRecord = -1;
      version->PreferredRegister = -1;
      return version;
    };
    auto top = [&](TSymbol* v) -> TSymbol* {
      auto& s = stacks[v];
      return s.empty() ? kUndefined : s.back();
    };
    // Entry versions lie at the bottom of their stacks and are not popped, since the entry
    // dominates all blocks walked.
    for (TSymbol* v : vars)
      if (enteredParams.count(v)) {
        TSymbol* first = newVersion(v);
        stacks[v].push_back(first);
        firstVersion[v] = first;
      }

    struct TFrame {
      int32_t Block;
      bool Entered;
      std::vector<TSymbol*> Pushed;
    };
    // Walks the dominator tree with an explicit stack. A frame is met twice: first to rename its
    // block, then, after its children are done, to pop what the block pushed. A block therefore
    // sees exactly the versions of its dominators.
    std::vector<TFrame> frames{{0, false, {}}};
    while (!frames.empty()) {
      TFrame& frame = frames.back();
      if (frame.Entered) {
        for (TSymbol* v : frame.Pushed) stacks[v].pop_back();
        frames.pop_back();
        continue;
      }
      frame.Entered = true;
      const int32_t b = frame.Block;
      std::vector<TSymbol*> pushed;
      // Phis take effect at the start of the block, so their versions are pushed before any
      // instruction is renamed.
      for (int32_t k : phisOf[static_cast<size_t>(b)]) {
        TPhi& phi = phis[static_cast<size_t>(k)];
        phi.Version = newVersion(phi.Variable);
        stacks[phi.Variable].push_back(phi.Version);
        pushed.push_back(phi.Variable);
      }
      const TBasicBlock* block = routine.Block(b);
      if (b != 0) {
        for (int32_t i = block->First; i <= block->Last; ++i) {
          TinstMIR& instr = *Instr(i);
          if (instr.Kind != ikAssign && instr.Kind != ikCondJump) continue;
          auto use = [&](TSymbol*& slot) {
            // Versions are not in live, so a slot that has been renamed is left alone.
            if (slot == nullptr || !live.count(slot)) return;
            TSymbol* version = top(slot);
            if (version == kUndefined) {
              unset.insert(slot);
              return;
            }
            if (apply) slot = version;
          };
          // Sources are renamed before the target gets its version. With x_1 on the stack, x = x +
          // 1 becomes x_2 = x_1 + 1; the other order would make it read its own result.
          use(instr.Src1);
          use(instr.Src2);
          if (instr.Kind == ikAssign && instr.Dest != nullptr && live.count(instr.Dest)) {
            TSymbol* v = instr.Dest;
            TSymbol* version = newVersion(v);
            stacks[v].push_back(version);
            pushed.push_back(v);
            if (apply) instr.Dest = version;
          }
        }
      }
      // At this point the stack tops are the values at the end of b. They fill the argument of
      // each edge from b, even if the successor was already walked, as with a back edge. Two edges
      // between the same blocks get the same version.
      for (int32_t s : succs[static_cast<size_t>(b)]) {
        const auto& ps = preds[static_cast<size_t>(s)];
        for (size_t k = 0; k < ps.size(); ++k) {
          if (ps[k] != b) continue;
          for (int32_t p : phisOf[static_cast<size_t>(s)]) phis[static_cast<size_t>(p)].Args[k] = top(phis[static_cast<size_t>(p)].Variable);
        }
      }
      // Has to come before the children are pushed, because growing frames may move its elements
      // and leave the reference frame dangling.
      frame.Pushed = std::move(pushed);
      const auto kids = children[static_cast<size_t>(b)];
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) frames.push_back({*it, false, {}});
    }
    // An argument still undefined means that a path reaches the join without a value, which counts
    // like a direct read without one.
    for (const TPhi& phi : phis)
      for (TSymbol* a : phi.Args)
        if (a == kUndefined) unset.insert(phi.Variable);
  };

  std::vector<TSymbol*> vars;
  // Each further round excludes at least one variable of the last one, so the loop ends. Variables
  // are listed in order of first appearance, which keeps phi order independent of hashing.
  for (;;) {
    vars.clear();
    for (int32_t i = routine.BeginIndex + 1; i < routine.EndIndex; ++i) {
      TinstMIR& instr = *Instr(i);
      for (TSymbol* s : {instr.Dest, instr.Src1, instr.Src2})
        if (s != nullptr && candidates.count(s) && !excluded.count(s) &&
            std::find(vars.begin(), vars.end(), s) == vars.end())
          vars.push_back(s);
    }
    std::unordered_set<TSymbol*> unset;
    std::unordered_map<TSymbol*, TSymbol*> ignored;
    walk(vars, false, unset, ignored);
    if (unset.empty()) break;
    for (TSymbol* v : unset) {
      excluded.insert(v);
      // The variable stays in memory, and the warning carries the line of the routine's first
      // instruction, not that of the read.
      ReportWarning(162, Instr(routine.BeginIndex)->Line, v->SourceFile, v->Name, "");
    }
  }

  std::unordered_set<TSymbol*> unset;
  std::unordered_map<TSymbol*, TSymbol*> firstVersion;
  walk(vars, true, unset, firstVersion);
  Renamed.insert(vars.begin(), vars.end());
  // The last dry run with the same variables found nothing unset. If this run does, instructions
  // have already been rewritten and there is no way back to memory, so the failure is recorded.
  if (!unset.empty()) MarkFailed("SSA renaming met a variable without value");

  // Phi instructions after the label of their block; every argument is
  // anchored at the label that starts its predecessor block.
  std::unordered_map<int32_t, int32_t> anchorOf;  // block -> label
  // Returns the label that identifies a predecessor block, creating one if the block does not
  // start with a label. The result is kept per block, so several phis share one label. Without a
  // label source the number is -2.
  auto anchor = [&](int32_t block) -> int32_t {
    auto found = anchorOf.find(block);
    if (found != anchorOf.end()) return found->second;
    const TBasicBlock* b = routine.Block(block);
    int32_t label;
    if (block == 0) {
      // The entry edge: the values at entry are those of the entry copies,
      // which stand in a block of their own between the routine's begin and
      // a first block that starts with a label. That block is the
      // predecessor, so it gets a label ahead of the copies.
      label = Labels != nullptr ? Labels->NewLabel() : -2;
      auto mark = std::make_unique<TinstMIR>();
      mark->Kind = ikLabel;
      mark->Target = label;
      CopyPosition(*mark, *Instr(routine.BeginIndex));
      insertions.AddBefore(std::move(mark), entryPosition);
    } else if (Instr(b->First)->Kind == ikLabel) {
      label = Instr(b->First)->Target;
    } else {
      label = Labels != nullptr ? Labels->NewLabel() : -2;
      auto mark = std::make_unique<TinstMIR>();
      mark->Kind = ikLabel;
      mark->Target = label;
      CopyPosition(*mark, *Instr(b->First));
      insertions.Add(std::move(mark), b->First);
    }
    anchorOf[block] = label;
    return label;
  };
  // The copies are queued before the phis, so that anchor() can still put the entry label ahead of
  // them at the same position.
  insertEntryCopies(firstVersion);
  for (const TPhi& phi : phis) {
    const TBasicBlock* block = routine.Block(phi.Block);
    // The label must stay first in its block, as jumps arrive there. If a block is a lone label at
    // 40, the phi goes to 41, and the minimum below takes the source position from 40, still
    // inside the block.
    const int32_t at = Instr(block->First)->Kind == ikLabel ? block->First + 1 : block->First;
    auto instr = std::make_unique<TinstMIR>();
    instr->Kind = ikAssign;
    instr->Operator = opPhi;
    instr->Dest = phi.Version;
    instr->Src1 = phi.Version;
    instr->Width = SsaCopyWidth(phi.Variable);
    instr->PhiArgs = std::make_shared<TPhiArgList>(phi.Args);
    // Gets one default entry per argument; the predecessors are recorded as labels in PhiAnchors,
    // in the same order as the arguments.
    instr->PhiBlocks = std::make_shared<TPhiBlockList>(phi.Args.size());
    CopyPosition(*instr, *Instr(std::min(at, block->Last)));
    std::vector<int32_t> anchors;
    for (int32_t p : preds[static_cast<size_t>(phi.Block)]) anchors.push_back(anchor(p));
    PhiAnchors[phi.Version] = std::move(anchors);
    insertions.Add(std::move(instr), at);
  }
  // Everything queued goes in at once. Instruction indexes and block bounds used above no longer
  // match the code after this.
  insertions.InsertIntoMachine(*Machine);
  SsaBuilt = true;
  EstimateFrameSize(CurrentRoutine);
}

}  // namespace qb
