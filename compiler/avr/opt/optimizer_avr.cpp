// The AVR optimizer's unit driver, the per-routine pass order with the
// retry loop around variable allocation, the frame-size estimate and the
// hooks of copy propagation.
#include "compiler/avr/opt/optimizer_avr.h"

#include <algorithm>
#include <exception>

#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

using namespace optsupport;

std::unique_ptr<IMirOptimizer> NewAvrOptimizer() { return std::make_unique<ToptimizerAvr>(); }

ToptimizerAvr::ToptimizerAvr() = default;
ToptimizerAvr::~ToptimizerAvr() = default;

// With no device set, the unit is optimized as for one without a multiplier and, below, with small
// flash.
bool ToptimizerAvr::HasHardwareMultiplier() const {
  return Device != nullptr && Device->HasHardwareMultiplier();
}

bool ToptimizerAvr::IsFlashAtMost64KWords() const {
  return Device == nullptr || Device->IsFlashAtMost64KWords();
}

// DeleteIndexes holds positions in the current list. They are stale once the deletion has shifted
// the instructions, hence the clear.
void ToptimizerAvr::DeleteCollected() {
  DeleteInstructions(DeleteIndexes);
  DeleteIndexes.clear();
}

// ---------------------------------------------------------------------------
// Unit driver

int32_t ToptimizerAvr::OptimizeUnit(TMIRmachine& machine) {
  if (LevelMinusOne < 0 || !SsaPassesAvailable()) SsaEnabled = 0;
  TempCounter = 0;
  ErrorCount = 0;
  FailedLine = 0;
  FailedFile.clear();
  Eliminated.clear();
  FrameResultTemps.clear();
  FreeTemporaries();
  ClearWork();  // also drops the cached constants, which live in OwnedSymbols
  OwnedSymbols.Clear();
  XmegaFlag = Device != nullptr && Device->IsXmega() ? 1 : 0;

  // Made after OwnedSymbols.Clear, which would otherwise take the symbol away again. It is made
  // anew for each unit, since its address depends on the device.
  RampzSymbol = NewOwnedSymbol();
  RampzSymbol->Name = "RAMPZ";
  RampzSymbol->AsmName = "RAMPZ";
  RampzSymbol->SetKind(skVariable);
  SetBuiltinType(*RampzSymbol, tcByte);
  RampzSymbol->Size = 1;
  RampzSymbol->Address = XmegaFlag ? kXmegaRampzAddress : kRampzAddress;
  RampzSymbol->StorageClass = scGlobal;
  RampzSymbol->Space = spIo;

  CurrentRoutine = nullptr;
  Machine = &machine;
  RecursiveRoutines.clear();
  RoutinesOpen.clear();
  RoutinesDone.clear();

  // Each routine is cut out of the unit's list into a list of its own and
  // optimized there, so that no pass pays for the size of the unit; the
  // list is reassembled once at the end. The routines are optimized in the
  // order FindRoutines gives for the whole unit (callees first with SSA).
  auto& list = machine.List();
  std::vector<std::unique_ptr<TRoutineMachine>> pieces;  // in list order
  std::vector<TRoutineMachine*> order;                   // the routines, in optimization order
  auto reassemble = [&] {
    // With no pieces the list is left alone, so the handler below can call this whether the
    // failure came before the cut or after the join.
    if (pieces.empty()) return;
    std::vector<std::unique_ptr<TinstMIR>> joined;
    size_t total = 0;
    for (const auto& piece : pieces) total += piece->List().size();
    joined.reserve(total);
    for (auto& piece : pieces)
      for (auto& instr : piece->List()) joined.push_back(std::move(instr));
    pieces.clear();
    list = std::move(joined);
    Machine = &machine;
  };

  try {
    Routines.clear();
    FindRoutines();
    {
      std::vector<std::pair<int32_t, int32_t>> ranges;  // begin, end in list order
      for (const auto& routine : Routines) ranges.emplace_back(routine->BeginIndex, routine->EndIndex);
      std::vector<int32_t> byBegin(ranges.size());
      for (size_t k = 0; k < ranges.size(); ++k) byBegin[k] = static_cast<int32_t>(k);
      // Sorts positions, not the routines, so both orders survive. With Routines at (10,19) and
      // (2,8), byBegin is {1, 0}: the pieces are cut as 0-1, 2-8, 9, 10-19 and the rest, while
      // pieceOf, indexed like Routines, puts the piece of 10-19 first in the optimization order.
      std::sort(byBegin.begin(), byBegin.end(),
                [&](int32_t a, int32_t b) { return ranges[static_cast<size_t>(a)] < ranges[static_cast<size_t>(b)]; });
      std::vector<TRoutineMachine*> pieceOf(ranges.size(), nullptr);
      std::vector<std::unique_ptr<TinstMIR>> all = std::move(list);
      list.clear();
      size_t next = 0;
      // Instructions outside the routines get pieces of their own. They are not in the
      // optimization order, but must be in pieces to return to their place when the list is
      // joined.
      auto gapUpTo = [&](size_t end) {
        if (next >= end) return;
        pieces.push_back(std::make_unique<TRoutineMachine>());
        for (; next < end; ++next) pieces.back()->List().push_back(std::move(all[next]));
      };
      for (int32_t k : byBegin) {
        const auto [begin, end] = ranges[static_cast<size_t>(k)];
        gapUpTo(static_cast<size_t>(begin));
        pieces.push_back(std::make_unique<TRoutineMachine>());
        // EndIndex is the routine's last instruction, not one past it, hence the <=.
        for (; next <= static_cast<size_t>(end); ++next) pieces.back()->List().push_back(std::move(all[next]));
        pieceOf[static_cast<size_t>(k)] = pieces.back().get();
      }
      gapUpTo(all.size());
      order = std::move(pieceOf);
    }
    // Inside one routine's list the routine order is trivial; the unit's
    // call-graph walk has been made.
    routineAlone_ = true;

    for (TRoutineMachine* code : order) {
      // Instr and the routine indexes work on Machine's list, so changing Machine calls for Reset
      // and FindRoutines before anything is read. The piece holds one routine, which is then
      // Routines[0].
      Machine = code;
      Reset();
      FindRoutines();
      if (Routines.empty()) continue;
      RebuildBlocks(*Routines[0]);
      if (Routines[0]->BeginIndex < 0) continue;
      CurrentRoutine = Instr(Routines[0]->BeginIndex)->Src1;
      if (Labels != nullptr && CurrentRoutine != nullptr) Labels->Prefix = CurrentRoutine->AsmName;
      RemoveUnreachableCode(*Routines[0]);
      // The removal may have shifted or emptied the code, so routine and blocks are found again
      // before the frame estimate and the passes use them.
      Reset();
      FindRoutines();
      if (Routines.empty()) continue;
      RebuildBlocks(*Routines[0]);
      EstimateFrameSize(CurrentRoutine);
      ProcessRoutine(0);
    }

    // Jump clean-up over the final code of every routine.
    for (TRoutineMachine* code : order) {
      Machine = code;
      Reset();
      FindRoutines();
      if (Routines.empty()) continue;
      RebuildBlocks(*Routines[0]);
      CurrentRoutine = Routines[0]->RoutineSymbol;
      RemoveUnreachableCode(*Routines[0]);
      Reset();
      FindRoutines();
      if (Routines.empty()) continue;
      RebuildBlocks(*Routines[0]);
      RemoveGotoToNext(*Routines[0]);
    }
    // Must be off before FindRoutines runs on the joined list, where the routines and their blocks
    // are set up again with indexes into the whole unit.
    routineAlone_ = false;
    reassemble();
    Reset();
    FindRoutines();
    for (auto& routine : Routines) RebuildBlocks(*routine);
  } catch (const std::exception& e) {
    // The code is put back together even after a failure, so the caller's list holds the pieces in
    // whatever state the passes left them.
    routineAlone_ = false;
    reassemble();
    Routines.clear();  // their blocks referred to the pieces
    MarkFailed(e.what());
  }
  CurrentRoutine = nullptr;
  RecursiveRoutines.clear();
  RoutinesOpen.clear();
  RoutinesDone.clear();
  return ErrorCount;
}

// ---------------------------------------------------------------------------
// Pass order of one routine

void ToptimizerAvr::ProcessRoutine(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= Routines.size()) return;
  SavedCode.clear();
  SavedCalls.clear();
  SavedAsmStarts.clear();
  libraryResults_.clear();
  ParamLoads = std::make_unique<TParamInfoList>();
  CallInfo = std::make_unique<TCallInfoList>();
  AsmInfo = std::make_unique<TCallInfoList>();
  TOptimRoutine* routine = Routines[static_cast<size_t>(index)].get();
  auto refresh = [&] { RefreshRoutine(routine, index); };
  auto trace = [&](const char* pass) {
    if (OnPass) OnPass(pass, *routine);
  };
  refresh();

  // A routine too large for SSA is optimized the non-SSA way.
  const uint8_t unitSsa = SsaEnabled;
  if (FallBackFromSsa(*routine)) {
    SsaEnabled = 0;
    refresh();
  }

  if (SsaEnabled) {
    trace("PropagateConstants");
    // The second round lets constants and copies profit from what the first round's later passes
    // rewrote.
    for (int pass = 0; pass < 2; ++pass) {
      PropagateConstants(*routine);
      PropagateCopies(*routine);
      CommonSubexpressions(*routine);
    }
    EliminateDeadCode(*routine);
  }

  refresh();
  trace("RemoveLogicalEnds");
  RemoveLogicalEnds(*routine);
  refresh();

  if (SsaEnabled) {
    trace("FoldConditions");
    FoldConditions(*routine);
    refresh();
    // Folded conditions can leave branches that nothing reaches; they go before the frontiers and
    // SSA form are built on the blocks.
    RemoveUnreachableCode(*routine);
    refresh();
    trace("BuildSsa");
    ComputeFrontiers(*routine);
    BuildSsa(*routine);
  }

  refresh();
  trace("OptimizeRoutine");
  OptimizeRoutine(*routine);
  refresh();

  if (SsaEnabled) {
    RemoveUnreadConstantTemporaries(*routine);
    refresh();
    trace("ResolveVersions");
    KeepPhis(*routine);
    ResolveVersions(*routine);
    refresh();
  } else {
    trace("FoldConditions");
    FoldConditions(*routine);
    refresh();
  }

  trace("CoalesceAndSweep");
  CoalesceAndSweep(*routine);
  refresh();

  // Taken before the loop because the steps in it rewrite the code: a retry has to start from the
  // code as it stands here, not from code already lowered.
  if (SsaEnabled) SaveRoutineCopy(*routine);

  RetryCount = 0;
  for (;;) {
    trace("PrepareTemporaries");
    PrepareTemporaries(routine, index);
    refresh();
    trace("LowerAndPropagate");
    LowerAndPropagate(*routine);
    trace("SplitAroundLibraryCalls");
    SplitAroundLibraryCalls(routine, index);
    refresh();
    trace("AllocateVariables");
    // True ends the loop. Otherwise the routine goes back to the saved code and temporaries,
    // lowering and allocation are all done again.
    if (AllocateVariables(routine, index)) break;
    ++RetryCount;
    RestoreRoutineCopy(routine, index);
    // The restore moved the saved instructions into the routine and may have added copies out of
    // R16, so a fresh copy is needed for a further retry.
    SaveRoutineCopy(*routine);
  }

  refresh();
  if (SsaEnabled) {
    trace("SaveCalleeRegisters");
    SaveCalleeRegisters(SavedRegisters, *routine);
  }

  SavedCode.clear();
  SavedCalls.clear();
  SavedAsmStarts.clear();

  // Leaf routines keep the locals left in the frame (with SSA: variables
  // kept out of it and versions that got no register) in free registers.
  if (LevelMinusOne >= 0) {
    refresh();
    trace("PromoteLocalsToRegisters");
    PromoteLocalsToRegisters(*routine);
  }
  // The copy propagation after allocation takes every numbered copy for a
  // value assigned once, which the SSA versions placed in registers and
  // joined by phi copies no longer are.
  if (LevelMinusOne >= 0 && !SsaEnabled) {
    // Switches RecordCopy to its stricter rules for code whose variables already have their
    // places. It must be back at 0 before the next routine's early passes run.
    AfterAllocation = 1;
    FreeWork();
    DeleteIndexes.clear();
    ClearWork();
    refresh();
    trace("PropagateCopiesAfterAllocation");
    PropagateCopies(*routine);
    PropagateCopies(*routine);
    EliminateDeadCode(*routine);
    AfterAllocation = 0;
  }

  SsaEnabled = unitSsa;
  Reset();
  FindRoutines();
  CallInfo.reset();
  AsmInfo.reset();
  ParamLoads.reset();
}

// Makes deep copies, so later passes can change the routine freely. SavedCalls and SavedAsmStarts
// point at the copies, not the originals, because the originals are deleted before a restore
// registers the calls again.
void ToptimizerAvr::SaveRoutineCopy(const TOptimRoutine& routine) {
  SavedCode.clear();
  SavedCalls.clear();
  SavedAsmStarts.clear();
  if (routine.BeginIndex < 0 || routine.EndIndex < routine.BeginIndex) return;
  for (int32_t i = routine.BeginIndex; i <= routine.EndIndex; ++i) {
    const TinstMIR* instr = Instr(i);
    auto copy = std::make_unique<TinstMIR>();
    copy->Assign(*instr);
    copy->Number = instr->Number;
    if (instr->Kind == ikCall && CallInfo && CallInfo->IsCall(instr)) SavedCalls.push_back(copy.get());
    // Of a run of adjacent asm instructions just the first is considered; i == 0 keeps Instr from
    // being asked for index -1.
    if (instr->Kind == ikAsm && (i == 0 || Instr(i - 1)->Kind != ikAsm) && AsmInfo && AsmInfo->IsCall(instr))
      SavedAsmStarts.push_back(copy.get());
    SavedCode.push_back(std::move(copy));
  }
}

// Replaces the routine's present code by the saved one, which is used up by it. Both the routine
// pointer and the indexes held by the caller are set anew at the end.
void ToptimizerAvr::RestoreRoutineCopy(TOptimRoutine*& routine, int32_t index) {
  RefreshRoutine(routine, index);
  const int32_t begin = routine->BeginIndex;
  const int32_t end = routine->EndIndex;
  if (begin < 0 || end < begin || SavedCode.empty()) {
    MarkFailed("no saved copy of the routine to restore");
    return;
  }
  std::vector<int32_t> doomed;
  for (int32_t i = begin; i <= end; ++i) doomed.push_back(i);
  DeleteInstructions(std::move(doomed));

  // Variables in Eliminated keep their type index as their integer value; the type code is set
  // back from it.
  for (TSymbol* variable : Eliminated) variable->SetTypeCode(TypeCodeFromIndex(static_cast<int32_t>(variable->IntValue())));

  int32_t at = begin;
  for (auto& saved : SavedCode) {
    // The raw pointer is taken first, as saved is empty after the move.
    TinstMIR* restored = saved.get();
    Machine->Insert(at++, std::move(saved));
    TSymbol* dest = restored->Dest;
    auto moved = dest != nullptr ? std::find(FrameResultTemps.begin(), FrameResultTemps.end(), dest)
                                 : FrameResultTemps.end();
    if (moved == FrameResultTemps.end()) continue;
    // A routine result that was moved to the frame: its value comes out of
    // R16 again right after the instruction.
    FrameResultTemps.erase(moved);
    // Removing dest from FrameResultTemps above makes this happen once per result: the next saved
    // copy already contains the added instruction.
    if (!dest->Name.empty()) dest->Name[0] = '!';
    TSymbol* r16 = NewOwnedSymbol();
    r16->Assign(*dest);
    r16->Name = "R16";
    r16->AsmName = "R16";
    r16->Address = 16;
    r16->Qualifier = qfVolatile;
    r16->Volatile = true;
    r16->Space = spRx;
    auto copy = std::make_unique<TinstMIR>();
    copy->Kind = ikAssign;
    copy->Operator = opCopy;
    copy->Dest = dest;
    copy->Src1 = r16;
    // Width is the size less one: 1 for a two-byte result, 3 for a four-byte one.
    copy->Width = dest->Size > 0 ? dest->Size - 1 : 0;
    CopyPosition(*copy, *restored);
    Machine->Insert(at++, std::move(copy));
  }
  // Drops emptied pointers alone. The instructions now belong to Machine, so the addresses in
  // SavedCalls and SavedAsmStarts still hold.
  SavedCode.clear();
  if (CallInfo)
    for (TinstMIR* call : SavedCalls) CallInfo->AddCall(call);
  if (AsmInfo)
    for (TinstMIR* start : SavedAsmStarts) AsmInfo->AddCall(start);
  Reset();
  FindRoutines();
  if (index < 0 || static_cast<size_t>(index) >= Routines.size()) {
    MarkFailed("restored routine not found");
    return;
  }
  routine = Routines[static_cast<size_t>(index)].get();
  RefreshRoutine(routine, index);
}

// ---------------------------------------------------------------------------
// Frame-size estimate

void ToptimizerAvr::EstimateFrameSize(TSymbol* routine) {
  if (routine == nullptr || !routine->Routine) return;
  TFuncContent& content = *routine->Routine;
  int32_t frame = -1;
  int32_t bits = 0;
  auto flushBits = [&] {
    // Bits are rounded up to whole bytes: ten in a run take 10 / 8 = 1 byte and one more for the
    // remaining two.
    frame += bits / 8 + (bits % 8 != 0 ? 1 : 0);
    bits = 0;
  };
  if (content.Locals) {
    for (const TSymbol* local : *content.Locals) {
      if (local == nullptr) continue;
      // Takes no room in the estimate: symbols not of local linkage, those that already have an
      // address, constants and untyped ones.
      if (local->Linkage != lkLocal || local->Address >= 0 || local->IsConstant() || local->TypeCode == tcNone)
        continue;
      if (local->TypeCode == tcBit) {
        ++bits;
      } else if (local->TypeCode != tcSBit && bits > 0) {
        flushBits();
      }
      if (local->Size > 0) frame += local->Size;
    }
  }
  if (bits > 0) flushBits();
  if (frame > 0) frame += IsFlashAtMost64KWords() ? 4 : 5;
  if (content.Params)
    for (const TSymbol* param : *content.Params)
      if (param != nullptr && param->Size > 0) frame += param->Size;
  content.FrameSize = frame;
}

// ---------------------------------------------------------------------------
// Hooks of copy propagation

bool ToptimizerAvr::InstrReads(const TinstMIR& instr, const TSymbol* symbol) {
  // A dereference reads Z without naming it as an operand. If that went unseen, a value still
  // needed in Z could be taken for unread.
  if (Toptimizer::InstrReads(instr, symbol)) return true;
  return instr.Operator == opDeref && symbol != nullptr && symbol->Address == kZRegister;
}

namespace {

// Accepts null, so a missing next instruction needs no check. A cast on the source rules the copy
// out.
bool IsPlainCopy(const TinstMIR* instr) {
  return instr != nullptr && instr->Kind == ikAssign && instr->Operator == opCopy && instr->Src1Cast == nullptr;
}

}  // namespace

int32_t ToptimizerAvr::IndexNear(const TinstMIR* instr) {
  if (Machine == nullptr) return -1;
  // Copy propagation walks forward: start where the last search ended.
  const int32_t count = Machine->Count();
  // The clamp covers a hint left by a longer list: 120 with 50 instructions becomes 50, the loop
  // does not run and IndexOf searches the whole list. The same fallback finds an instruction that
  // lies before the hint.
  for (int32_t k = std::clamp(indexHint_, 0, count); k < count; ++k)
    if (Instr(k) == instr) return indexHint_ = k;
  return indexHint_ = Machine->IndexOf(instr);
}

// Before allocation just bit destinations are held back. After it, a copy with a source must also
// go to a register temporary. A source outside the registers needs a plain copy into a register
// right behind it; one in R0 to R15 needs this copy itself to be plain; from R16 up there is no
// further condition.
void ToptimizerAvr::RecordCopy(TinstMIR& instr) {
  TSymbol* dest = instr.Dest;
  TSymbol* source = instr.Src1;
  if (AfterAllocation && source != nullptr) {
    if (dest == nullptr || !dest->RegisterTemp) return;
    if (source->Space != spRx) {
      const int32_t at = IndexNear(&instr);
      const TinstMIR* next = at >= 0 && at + 1 < Machine->Count() ? Instr(at + 1) : nullptr;
      if (!IsPlainCopy(next) || next->Dest == nullptr || next->Dest->Space != spRx) return;
    } else if (source->Address < 16) {
      if (!IsPlainCopy(&instr)) return;
    }
    // Done before the base class sees the copy. R26 to R31, the pointer pairs X, Y and Z, keep
    // their volatile mark.
    if (IsVolatile(dest) && dest->Space == spRx && dest->Address < 26 && dest->RegisterTemp) {
      dest->Qualifier = qfNone;
      dest->Volatile = false;
    }
  }
  if (dest != nullptr && IsBitCode(dest->TypeCode)) return;
  Toptimizer::RecordCopy(instr);
}

}  // namespace qb
