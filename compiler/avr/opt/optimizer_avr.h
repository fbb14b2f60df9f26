// The AVR optimizer: the machine-independent optimizer specialised for the
// AVR. It turns the intermediate code of one unit, held by the unit's
// TMIRmachineAvr, into register-allocated intermediate code that the code
// generator translates instruction by instruction.
//
// The base class supplies blocks, propagation, dead code and the work
// lists; this class decides which registers exist and how they are used,
// how operands are brought into registers, which operations become calls of
// run-time library routines, how temporaries and variables are mapped onto
// registers, register bits and frame slots, and the order of all passes.
//
// Register model: R0 and R1 are never allocated. R2 to R9 carry register
// parameters and are saved by a called routine that keeps variables in them
// across calls. R16 to R26 are the preferred allocation registers; R16 also
// carries routine results. X (R26:R27) and Z (R30:R31) are pointer
// registers; Z is register address 30.
//
// Source files:
//   optimizer_avr.cpp          unit driver, pass order, retry loop, frame
//                              estimate, copy-propagation hooks
//   optimizer_avr_calls.cpp    call graph, register-use sets, library routines
//   optimizer_avr_lower.cpp    operand lowering
//   optimizer_avr_temps.cpp    temporary records (definitions and uses)
//   optimizer_avr_fold.cpp     far pointers, Z, bit operations, condition folding
//   optimizer_avr_alloc*.cpp   interference, coalescing, splitting, temporary
//                              and variable registers, frame slots, spill code,
//                              local promotion
//   optimizer_avr_ssa.cpp      SSA construction: dominators, phi placement,
//                              renaming, register parameters copied at entry
//   optimizer_avr_ssa_destroy.cpp  parallel copies, phi copies on the edges,
//                              argument-load order, registers saved at entry
//   optimizer_avr_alloc_vars.cpp   registers of SSA versions
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/ir/blocks.h"
#include "compiler/ir/dataflow.h"
#include "compiler/ir/mir.h"
#include "compiler/ir/optimizer.h"
#include "compiler/model/symbol.h"

namespace qb {

class TMcuInfoAvr;

// Where one temporary (or bit temporary) is defined and used: the index of
// its defining instruction and the using instructions with their indexes,
// each instruction once, in order of appearance.
class TTemporaryRecord : public TWorkRecord {
 public:
  int32_t Definition = -1;
  TDefUsesObjs Uses;  // Instrs: the using instructions; Values: their indexes

  int32_t UseCount() const { return static_cast<int32_t>(Uses.Instrs.size()); }
  bool HasUses() const { return !Uses.Instrs.empty(); }
  // Index of the last use, -1 without uses.
  int32_t LastUse() const { return Uses.Values.empty() ? -1 : Uses.Values.back(); }
  int32_t FirstUse() const { return Uses.Values.empty() ? -1 : Uses.Values.front(); }
  // Uses are collected in program order: an instruction at a later index
  // than the last use recorded is a new one, and only an equal index needs
  // the search for the instruction.
  void AddUse(TinstMIR* instr, int32_t index) {
    if (!Uses.Values.empty() && Uses.Instrs.size() == Uses.Values.size() && index > Uses.Values.back()) {
      Uses.Instrs.push_back(instr);
      Uses.Values.push_back(index);
      return;
    }
    Uses.Add(instr, index);
  }
};

// A temporary or a routine's result.
inline bool IsTemporaryClass(const TSymbol* s) {
  return s != nullptr && (s->StorageClass == scTemporary || s->StorageClass == scResult);
}

// Calls `fn` for every symbol an instruction names: its destination (when
// `withDest`), sources, pointee, casts, phi arguments and asm operands.
void ForEachNamedSymbol(const TinstMIR& instr, bool withDest, const std::function<void(const TSymbol*)>& fn);

class ToptimizerAvr : public Toptimizer {
 public:
  static constexpr int32_t kZRegister = 30;
  static constexpr int32_t kRampzAddress = 91;       // I/O-space address in data space
  static constexpr int32_t kXmegaRampzAddress = 59;
  static constexpr int32_t kFarSegmentMarker = static_cast<int32_t>(kAddressByte2Only);
  static constexpr int32_t kFixedRegisterMarker = static_cast<int32_t>(kLibraryCopyReservation);
  static constexpr int32_t kZFrameLimit = 64;  // no temporary in Z from this frame size on

  // --- fields, in declared order ---
  int32_t RetryCount = 0;
  TSymbolLookup FindRoutine = nullptr;  // by assembler name
  void* FindRoutineContext = nullptr;
  TSymbolLookup LookupSymbol = nullptr;  // general name lookup; no pass uses it
  void* LookupSymbolContext = nullptr;
  std::unique_ptr<TParamInfoList> ParamLoads;
  uint32_t SavedRegisters = 0;  // bit n: Rn (2..9) to save at entry
  uint8_t AfterAllocation = 0;
  // Set while the copies are propagated after operand lowering.
  bool AfterLowering = false;
  TSymbolList RecursiveRoutines;
  std::vector<std::unique_ptr<TinstMIR>> SavedCode;
  std::vector<TinstMIR*> SavedCalls;      // among SavedCode
  std::vector<TinstMIR*> SavedAsmStarts;  // among SavedCode
  TSymbolList RoutinesOpen;
  TSymbolList RoutinesDone;
  TSymbol* RampzSymbol = nullptr;  // in OwnedSymbols
  const TMcuInfoAvr* Device = nullptr;

  // Temporary records of the current routine (CollectTemporaries):
  // KnownTargets holds the temporaries in order of first definition and
  // TemporaryRecords their records, in the same order; BitTemporaries and
  // BitTemporaryRecords (TTemporaryRecord objects) the same for bit
  // temporaries. After BuildInterference, InterferenceLists[i] starts with
  // KnownTargets[i] followed by the temporaries that interfere with it
  // (BitInterferenceLists likewise).
  std::vector<std::unique_ptr<TTemporaryRecord>> TemporaryRecords;
  std::vector<TSymbolList> InterferenceLists;
  std::vector<TSymbolList> BitInterferenceLists;

  // Called before every pass of ProcessRoutine with the pass's name and
  // the routine's record (for tests and for reading the code as it stands
  // between passes); the record's Code holds the routine's instructions,
  // its indexes count in that list.
  std::function<void(const char* pass, const TOptimRoutine& routine)> OnPass;

  ToptimizerAvr();
  ~ToptimizerAvr() override;

  // --- unit settings (IMirOptimizer) ---
  void SetDevice(const TMcuInfoAvr* device) override { Device = device; }
  void SetRoutineLookup(TSymbolLookup lookup, void* context) override {
    FindRoutine = lookup;
    FindRoutineContext = context;
  }
  void SetSymbolLookup(TSymbolLookup lookup, void* context) override {
    LookupSymbol = lookup;
    LookupSymbolContext = context;
  }

  // --- unit driver and pass order ---
  int32_t OptimizeUnit(TMIRmachine& machine) override;
  void ProcessRoutine(int32_t index);
  void SaveRoutineCopy(const TOptimRoutine& routine);
  // Restores the routine from SavedCode after a failed allocation attempt.
  void RestoreRoutineCopy(TOptimRoutine*& routine, int32_t index);
  void EstimateFrameSize(TSymbol* routine);
  // True: a unit asked to use SSA is optimized with the SSA passes.
  static bool SsaPassesAvailable();

  // --- virtual operations ---
  void OrderRoutines() override;
  const TMcuInfoAvr* DeviceInfo() const override { return Device; }
  TSymbol* LibraryRoutineOf(const TinstMIR& instr) override;
  bool InstrReads(const TinstMIR& instr, const TSymbol* symbol) override;
  void RecordCopy(TinstMIR& instr) override;
  void ReplaceByCopies(TinstMIR& instr) override;

  // --- call graph, register-use sets, library routines ---
  void WalkCallGraph(TSymbol* routine);
  // The registers the routine and its callees write (bit n = Rn);
  // kAllRegisters when that cannot be known.
  uint32_t RoutineRegisterUse(TSymbol* routine);
  // Asks FindRoutine; null without a lookup.
  TSymbol* FindRoutineByName(std::string_view asmName) const;
  // An operation carried out by a library routine (multiply, divide,
  // modulo, type casts, floating point other than a copy); a byte multiply
  // on a device with hardware multiplier is not one.
  bool IsLibraryOperation(const TinstMIR& instr) const;
  // A multiplication of byte width on a device with MUL: the one product the
  // code generator computes in place.
  bool IsHardwareByteMultiply(const TinstMIR& instr) const;
  bool HasHardwareMultiplier() const;
  bool IsFlashAtMost64KWords() const;

  // --- operand lowering ---
  void LowerAndPropagate(TOptimRoutine& routine);
  void LowerOperands(TOptimRoutine& routine);
  // The rewriters take the position of the instruction, advance it past
  // what they insert before it and answer the number of inserted
  // instructions.
  void LoadOperand(TSymbol* symbol, const TSymbol* widthTemplate, int32_t& position, int32_t operand,
                   TinstMIR& instr);
  std::unique_ptr<TinstMIR> NewCopyToTemporary(TSymbol* symbol);
  std::unique_ptr<TinstMIR> NewAddressOf(TSymbol* symbol);
  void PassByAddress(TSymbol* symbol, TinstMIR& instr, int32_t& position, int32_t operand);
  int32_t LowerCopy(int32_t& position);
  int32_t LowerBinary(int32_t& position);
  int32_t LowerAddition(int32_t& position);
  int32_t LowerComparison(int32_t& position);
  int32_t LowerMultiplyDivide(int32_t& position);
  int32_t LowerPush(int32_t& position);
  int32_t LowerNot(int32_t& position);
  int32_t LowerDereference(int32_t& position);
  // An operand that lives in memory as far as the lowering is concerned.
  bool InMemory(const TSymbol* symbol) const;
  bool IsArgumentLoad(const TinstMIR& instr) const;

  // --- far pointers, Z, bit operations, condition folding ---
  void PrepareTemporaries(TOptimRoutine*& routine, int32_t index);
  void TrackFarPointers(TOptimRoutine& routine);
  int32_t LoadRampz(int32_t& position, TSymbol* pointer, TSymbol* value = nullptr);
  void RecognizeBitOperations();
  void AddressTemporariesToZ();
  void PointerTemporariesToZ();
  void FoldConditions(TOptimRoutine& routine);
  void FoldCompareIntoBranch(int32_t jumpIndex);
  // Makes the temporary the Z register pair.
  void PlaceInZ(TSymbol* temporary);

  // --- temporaries: records, interference, coalescing, splitting ---
  void CollectTemporaries(TOptimRoutine& routine);
  void CollectTemporary(int32_t index);
  void CollectBitTemporary(int32_t index);
  void BuildInterference();
  void BuildBitInterference();
  void CoalesceAndSweep(TOptimRoutine& routine);
  void CoalesceCopies(bool again);
  void CoalesceBitCopies(bool again);
  void SplitAroundLibraryCalls(TOptimRoutine*& routine, int32_t index);
  void SplitTemporaries(TOptimRoutine& routine);
  void ReplaceOperand(TinstMIR& instr, TSymbol* old, TSymbol* replacement);
  // Record lookup; null for a symbol without record.
  TTemporaryRecord* RecordOf(const TSymbol* temporary) const;
  TTemporaryRecord* BitRecordOf(const TSymbol* temporary) const;
  // Index of the temporary in KnownTargets, -1 when absent.
  int32_t TemporaryIndex(const TSymbol* temporary) const;
  // A new record for a temporary (or bit temporary) defined at index.
  TTemporaryRecord* AddTemporary(TSymbol* temporary, int32_t definition);
  TTemporaryRecord* AddBitTemporary(TSymbol* temporary, int32_t definition);
  // Takes the temporary out of the temporary lists: its record is not found
  // any more at once; a temporary leaves KnownTargets, TemporaryRecords and
  // InterferenceLists at the next CompactTemporaries (a bit temporary
  // leaves its lists at once).
  void RemoveTemporary(const TSymbol* temporary);
  void CompactTemporaries();
  // FreeWork plus the records and interference lists of this class.
  void FreeTemporaries();

  // --- temporary registers, bit variables, frame slots, spill code ---
  void AllocateTemporaries(TOptimRoutine& routine);
  void AssignTemporaryRegisters(TOptimRoutine& routine);
  void FindRegisterRun(TSymbol* symbol, int32_t firstRegister, const std::bitset<256>& free);
  void ReleaseRegisters(const TSymbol* symbol, std::bitset<256>& set);
  TSymbol* OverlapsPair(TSymbol* operand, const TSymbol* temporary);
  TSymbol* OverlapsRun(const TSymbol* temporary, TSymbol* other);
  void AssignBitVariables();
  int32_t NthFreeRegister(int32_t n);
  bool SpillTemporaries(TSymbolList& spills, TSortedInsertList& pending, const TSymbolList& frameTemps = {});
  void SpillAtInstruction(int32_t position, TinstMIR& instr, TSymbol* temporary, bool isDefinition,
                          TSortedInsertList& insertions);
  void PromoteLocalsToRegisters(TOptimRoutine& routine);
  int32_t FindFreeRun(TSymbol* symbol, int32_t fallbackStart, std::bitset<256>& free);

  // --- variable registers (SSA allocation; without SSA only temporaries) ---
  bool AllocateVariables(TOptimRoutine*& routine, int32_t index);
  void ResolveVersions(TOptimRoutine& routine);
  TSymbol* CloneWithBase(TSymbol* symbol, TSymbol* base);

  // --- parameter moves and saved registers (SSA) ---
  // Orders the argument loads standing right before each call of the
  // current routine as one parallel copy where one load would overwrite
  // what a later one reads; the pushes of broken cycles go to pending.
  void OrderParameterMoves(TSortedInsertList& pending);
  // Pushes the registers R2 to R9 of the set after the routine's begin and
  // pops them, in reverse order, at its end.
  void SaveCalleeRegisters(uint32_t registers, TOptimRoutine& routine);

  // --- SSA construction and destruction ---
  // Routines above this many blocks, or whose dominators do not settle
  // within kSsaPassLimit passes, keep their variables in memory (with a
  // hint) instead of going through SSA.
  static constexpr int32_t kSsaBlockLimit = 1000;
  static constexpr int32_t kSsaPassLimit = 100;
  // Dominators and dominance frontiers of the current routine's blocks
  // (by block index; -1 for a block the entry does not reach).
  void ComputeFrontiers(TOptimRoutine& routine);
  void BuildSsa(TOptimRoutine& routine);
  // A routine above the block limit goes the non-SSA way (its register
  // parameters copied into frame locals at entry); answers whether it does.
  bool FallBackFromSsa(TOptimRoutine& routine);
  // Hint 21 naming the routine that keeps its variables in memory.
  void ReportSsaFallback(const TOptimRoutine& routine, const char* why);
  // Replaces the phi instructions of the routine by copies on the incoming
  // edges, splitting conditional edges, each edge's copies done as one
  // parallel copy.
  void PhiToCopies(TOptimRoutine& routine);
  // The SSA allocation of versions on top of the temporaries.
  bool AllocateSsaVariables(TOptimRoutine*& routine, int32_t index);
  // The cost rule of an allocation attempt: the negative nets (references
  // less saves and phi copies, per variable) summed; the attempt pays while
  // their magnitude is at most span * 5 div 100 (span: the routine's
  // instruction count).
  static bool SsaAllocationPays(int32_t span, const std::vector<int32_t>& nets);
  // Turns a version into a frame local of its own.
  void DemoteVersion(TSymbol* version);
  // Deletes the constants put into temporaries that nothing reads (a
  // condition the value passes folded leaves the value it tested).
  void RemoveUnreadConstantTemporaries(TOptimRoutine& routine);
  // Takes the locals that SSA renamed and nothing names any more out of the
  // frame.
  void ReleaseRenamedLocals(const TOptimRoutine& routine);

  // One move of a parallel copy: Dest takes the value Src had before any
  // move of the group was made.
  struct TParallelMove {
    TSymbol* Dest = nullptr;
    TSymbol* Src = nullptr;
    const TinstMIR* Origin = nullptr;  // source position
  };
  // A parallel copy as instructions in order: pushes of the values that a
  // cycle would overwrite, the copies, and the pops in reverse push order.
  struct TMoveSequence {
    std::vector<TParallelMove> Pushes;
    std::vector<TParallelMove> Copies;
    std::vector<TParallelMove> Pops;
  };
  static TMoveSequence SequenceParallelMoves(std::vector<TParallelMove> moves);
  // Argument loads that read an argument register an earlier load of the
  // sequence has already copied read that copy instead (R2 := R5 first,
  // then R4 := R2 in place of R4 := R5); answers whether one changed.
  bool ReadFromEarlierDestinations(TMoveSequence& sequence);
  // The sequence as instructions; stack instructions get the width code.
  std::vector<std::unique_ptr<TinstMIR>> MoveInstructions(const TMoveSequence& sequence, int32_t stackWidth);

  // Per phi destination: where each argument comes from, by the label that
  // starts the predecessor block (-1: the routine's entry block).
  std::unordered_map<const TSymbol*, std::vector<int32_t>> PhiAnchors;
  // Set when the current routine went through SSA construction.
  bool SsaBuilt = false;
  // Variables the construction renamed, and those whose frame slot versions
  // share after a failed allocation attempt.
  std::unordered_set<const TSymbol*> Renamed;
  std::unordered_set<const TSymbol*> SharedSlots;
  // Set when the current routine fell back to memory variables.
  bool SsaSkipped = false;
  std::vector<int32_t> DomParent;               // immediate dominator by block index
  std::vector<std::vector<int32_t>> DomFrontier;  // frontier by block index

  // Deletes the instructions of DeleteIndexes, highest first, and empties
  // the list.
  void DeleteCollected();

 private:
  std::unordered_map<const TSymbol*, int32_t> temporaryIndex_;
  std::unordered_map<const TSymbol*, int32_t> bitTemporaryIndex_;
  // Call-graph walk: routines on the current RoutineRegisterUse path.
  TSymbolList registerUsePath_;
  int32_t indexHint_ = 0;
  // Positions in KnownTargets of temporaries RemoveTemporary took out.
  std::vector<int32_t> removedTemporaries_;
  // Set while the unit driver hands the passes one routine at a time.
  bool routineAlone_ = false;
  // Temporaries of the current routine that the last collection gave the
  // result class because a library routine computes them.
  std::unordered_set<TSymbol*> libraryResults_;

  // Index of an instruction of the list, searched from where the last
  // search ended.
  int32_t IndexNear(const TinstMIR* instr);

  // ---- private helpers of the allocation passes (optimizer_avr_alloc*.cpp) ----
  // Live range of a temporary or bit temporary in instruction indexes, both
  // ends included: from its first definition to its last use, stretched to
  // the end of every block after which the value is still needed (loops)
  // and over later definitions.
  struct TLiveRange {
    int32_t Start = 0;
    int32_t End = -1;
  };
  std::unordered_map<const TSymbol*, TLiveRange> liveRanges_;
  // Temporaries written by more than one instruction (ComputeLiveRanges).
  std::unordered_map<const TSymbol*, int32_t> redefined_;
  // The routine the allocation passes work on; null outside them.
  TOptimRoutine* allocRoutine_ = nullptr;
  // Per temporary (parallel to KnownTargets): -1, 0 or the index after
  // which its value is copied out of R16 into its frame slot.
  std::vector<int32_t> resultCopyPositions_;
  // Library-call positions, kept from BuildInterference for the bit pass.
  std::vector<int32_t> callPositions_;
  // Interference in both directions, by list index.
  std::vector<std::vector<int32_t>> neighbours_;
  std::vector<std::vector<int32_t>> bitNeighbours_;
  // Registers that bit variables may take (AssignBitVariables).
  std::bitset<256> bitRegisterPool_;
  bool insertedSpillCode_ = false;
  // Frame data of the locals in front of the temporaries' frame area.
  int32_t spillFrameData_ = 0;

  TOptimRoutine* AllocationRoutine();
  void ComputeLiveRanges();
  // Each temporary's range from its own definitions and uses (and across
  // blocks), without the stretching below.
  void ComputeOwnLiveRanges();
  // A string, record or array temporary (a call's result object) lives as
  // long as any temporary that holds its address or an address inside it.
  void StretchAggregatesOverAddresses();
  TLiveRange LiveRangeOf(const TSymbol* temporary, const TTemporaryRecord& record) const;
  void BuildInterferenceLists(const TSymbolList& temps, bool bits, std::vector<TSymbolList>& lists,
                              std::vector<std::vector<int32_t>>& neighbours);
  bool IsCoalesceTarget(const TinstMIR& copy, bool again) const;
  void SplitList(TSymbolList& temps, bool bits, TSortedInsertList& insertions);
  // Size of the frame data of the current routine's locals.
  int32_t LocalsFrameSize() const;
  std::string FrameRoutineName() const;
  // A byte array of the given size in the current routine's frame.
  TSymbol* NewFrameArea(int32_t size);
  // Parts of frame temporaries are owned by the frame area after layout.
  void RebaseFrameViews(const TOptimRoutine& routine, TSymbol* area);
  // ---- end of the allocation helpers ----
};

// Makes an AVR optimizer. The driver installs this factory with
// SetAvrOptimizerFactory, so the machines of every compiler it makes own one.
std::unique_ptr<IMirOptimizer> NewAvrOptimizer();

}  // namespace qb
