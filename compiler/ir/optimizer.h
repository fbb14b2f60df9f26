// The machine-independent optimizer of intermediate code. It works in place
// on the instruction list of the machine that owns it: routine records and
// basic blocks are index ranges of that list, passes rewrite operands and
// operators of instructions, delete instructions that are no longer needed
// and rebuild the routine's blocks after every change of the list.
//
// Passes: constant and copy propagation with folding and algebraic
// simplification, local common-subexpression elimination, folding of
// constant conditional jumps, removal of gotos to the next label,
// reachability and dead-code elimination. The optimisation level decides
// how often the value passes run (level 0: none of them, and no dead code
// is removed). The AVR optimizer derives from this class and drives the
// passes in its own order; OptimizeUnit here is the machine-independent
// driver.
//
// Inconsistencies a pass detects are counted in ErrorCount (the unit's
// library file is then not written) and reported as an internal error that
// names the routine, so that a unit never fails without a message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/ir/blocks.h"
#include "compiler/ir/dataflow.h"
#include "compiler/ir/label_list.h"
#include "compiler/ir/mir.h"
#include "compiler/ir/mir_machine.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/symbol.h"

namespace qb {

class TMcuInfoAvr;

// Symbol tests and value helpers shared by the optimizer's passes.
namespace optsupport {

// A routine symbol (kind function or carrying routine content).
bool IsRoutine(const TSymbol* s);
// owner stands in the Owner chain of s (s itself not counted).
bool IsOwnerOf(const TSymbol* owner, const TSymbol* s);
// s is owner or has it in its Owner chain.
bool IsOrOwnedBy(const TSymbol* s, const TSymbol* owner);
bool IsVolatile(const TSymbol* s);
bool IsAggregate(const TSymbol* s);  // array, record or union
bool IsPointerType(const TSymbol* s);
// A literal of pointer type with a BaseType: the address of a symbol.
bool IsAddressLiteral(const TSymbol* s);
// The symbol whose address an address literal stands for.
TSymbol* AddressedSymbol(const TSymbol* s);
bool IsFloatCode(uint8_t code);
// Specifiers of the built-in type of a numeric type code ("double" for
// both floating codes).
TDeclSpecifiers BuiltinSpecifiers(uint8_t code);
// Type code, size and specifiers of a built-in integer type.
void SetBuiltinType(TSymbol& s, uint8_t code);
// value kept to size bytes and extended by the type's signedness.
int64_t NormalizeInt(int64_t value, uint8_t typeCode, int32_t size);
// Fills the value bytes above size with the sign of the highest byte for a
// signed type, else with 0.
void ExtendValueBytes(TSymbol& s);

}  // namespace optsupport

// Holds the instructions of one routine while it is optimized, so that
// insertions and deletions move only that routine's instructions and a
// search for the unit's routines sees only this one.
class TRoutineMachine : public TMIRmachine {
 public:
  int32_t PointerSize(const TSymbol*) const override { return 2; }
  int32_t Optimize() override { return 0; }
};

// A record of the AVR optimizer kept in one of the base's work lists.
class TWorkRecord {
 public:
  virtual ~TWorkRecord() = default;
};

class Toptimizer : public IMirOptimizer {
 public:
  // The compiler's float-constant factory: single and double flags, value.
  using TNewFloatConstant = std::function<TSymbol*(bool single, bool isDouble, double value)>;

  static constexpr int32_t kKeptAggregateWidth = 10000001;  // AccessWidth of a kept local

  TMessageCallback OnMessage;
  std::vector<TinstMIR*> RetargetedJumps;
  uint8_t RebuildFlag = 0;
  TNewFloatConstant OnNewFloatConstant;
  int32_t SearchCounter = 0;
  TSymbolList Eliminated;  // variables removed by dead-code elimination
  TSymbolList FrameResultTemps;
  std::vector<TinstMIR*> IncompletePhis;
  std::vector<TinstMIR*> PhiList;
  std::unique_ptr<TAutoDefUsesList> VersionRanges;
  std::unique_ptr<TAutoDefUsesList> RegisterParamRanges;
  std::unique_ptr<TCallInfoList> CallInfo;
  std::unique_ptr<TCallInfoList> AsmInfo;
  int32_t LevelMinusOne = 3;
  int32_t ErrorCount = 0;
  // The routine of the first failure: its source file and line (0: none).
  std::string FailedFile;
  int32_t FailedLine = 0;
  std::vector<std::string> NameList;
  int32_t TempCounter = 0;
  TSymbol* CurrentRoutine = nullptr;
  std::vector<int32_t> LibraryCallPositions;
  std::vector<int32_t> DeleteIndexes;
  // Value pairs of propagation: KnownValues[i] is what KnownTargets[i]
  // currently holds.
  TSymbolList KnownTargets;
  TSymbolList KnownValues;
  TSymbolList Redefinitions;
  TSymbolList Owners;
  std::vector<int32_t> RedefinitionIndexes;
  TSymbolList BitTemporaries;
  std::vector<std::unique_ptr<TWorkRecord>> BitTemporaryRecords;
  TMIRmachine* Machine = nullptr;
  // Available expressions of common-subexpression elimination.
  std::vector<TinstMIR*> OneOperandExprs;
  std::vector<TinstMIR*> TwoOperandExprs;
  // Constant symbols made by NewIntConstant, by value.
  std::unordered_map<int64_t, TSymbol*> Constants;
  TSymbolList FrameOperands;
  std::vector<TBasicBlock*> DomOrder;
  std::vector<std::vector<TBasicBlock*>> Frontiers;
  uint8_t XmegaFlag = 0;
  uint8_t SsaEnabled = 0;
  TSymbolPool OwnedSymbols;  // every symbol the optimizer creates
  std::vector<std::unique_ptr<TOptimRoutine>> Routines;
  TLabelList* Labels = nullptr;  // not owned
  std::vector<TinstMIR*> WorkList;
  const std::vector<std::string>* SourceFiles = nullptr;  // not owned

  Toptimizer() = default;
  Toptimizer(const Toptimizer&) = delete;
  Toptimizer& operator=(const Toptimizer&) = delete;
  ~Toptimizer() override = default;

  // --- IMirOptimizer ---
  void Reset() override;
  void SetLevel(int32_t level) override { LevelMinusOne = level - 1; }
  void SetMessageHandler(const TMessageCallback& handler) override { OnMessage = handler; }
  void SetRebuildFlag(uint8_t flag) override { RebuildFlag = flag; }
  void SetSsaEnabled(bool enabled) override { SsaEnabled = enabled ? 1 : 0; }
  void SetLabels(TLabelList* labels) override { Labels = labels; }
  void SetSourceFiles(const std::vector<std::string>* files) override { SourceFiles = files; }
  void SetFloatConstantFactory(TNewFloatConstant factory) override { OnNewFloatConstant = std::move(factory); }
  // The machine-independent driver: per routine, unreachable code, the
  // value passes, constant jumps and dead code; then jump clean-up.
  int32_t OptimizeUnit(TMIRmachine& machine) override;
  bool FailurePosition(std::string& file, int32_t& line) const override {
    if (FailedLine <= 0) return false;
    file = FailedFile;
    line = FailedLine;
    return true;
  }
  // The driver's passes over the one routine of Machine.
  void OptimizeSingleRoutine();

  // --- virtual operations ---
  virtual void OrderRoutines() {}
  virtual const TMcuInfoAvr* DeviceInfo() const { return nullptr; }
  // The run-time library routine that carries out the instruction, or null.
  virtual TSymbol* LibraryRoutineOf(const TinstMIR& instr);
  virtual void ReplaceByCopies(TinstMIR& instr);
  virtual bool InstrReads(const TinstMIR& instr, const TSymbol* symbol);
  virtual void RecordConstant(TinstMIR& instr);
  virtual void RecordCopy(TinstMIR& instr);
  virtual void ForgetSymbol(const TSymbol* symbol);
  virtual void OptimizeRoutine(TOptimRoutine& routine);
  virtual TSymbol* NewTempTI();

  // --- settings, failures and diagnostics ---
  int32_t Level() const { return LevelMinusOne + 1; }
  // Counts a failure and reports it as an internal error naming the
  // current routine.
  void MarkFailed(const std::string& what);
  int32_t ReportError(int32_t number, int32_t line, const std::string& fileName,
                      const std::string& text1, const std::string& text2);
  int32_t ReportWarning(int32_t number, int32_t line, const std::string& fileName,
                        const std::string& text1, const std::string& text2);
  // Name of the source file of an instruction, "" when unknown.
  std::string FileOf(const TinstMIR* instr) const;

  // --- routines and work lists ---
  void ClearWork();
  void FreeWork();
  void FindRoutines();
  void RebuildRoutine(TOptimRoutine& routine);
  void RefreshRoutine(TOptimRoutine*& routine, int32_t index);
  void RebuildBlocks(TOptimRoutine& routine);
  // Deletes the instructions at the given indexes (each once), highest
  // first; the indexes of the routine are stale afterwards.
  void DeleteInstructions(std::vector<int32_t> indexes);
  TinstMIR* Instr(int32_t index) const { return Machine->Items(index); }

  // --- symbols ---
  TSymbol* NewIntConstant(const TinstMIR* instr, int64_t value);
  bool IsSsaCandidate(const TSymbol* symbol) const;
  bool IsOwnRegisterParam(const TSymbol* symbol) const;
  static bool SameRoot(const TSymbol* a, const TSymbol* b);
  bool InstrTouches(int32_t index, const TSymbol* symbol);
  static bool HasUnionOwner(const TSymbol* symbol);
  static bool HasRecordOwner(const TSymbol* symbol);
  static bool AddressInRange(const TSymbol* symbol, int32_t address);
  bool IsKeptMember(TSymbol* symbol);
  static void CopyPosition(TinstMIR& to, const TinstMIR& from);
  static void SwapOperands(TinstMIR& instr);
  void KeepPhis(const TOptimRoutine& routine);

  // --- value propagation and folding ---
  void ForgetChain(const TSymbol* symbol);
  void ForgetMembersOf(const TSymbol* aggregate);
  void ForgetAggregateUses(const TSymbol* aggregate);
  void ForgetAll();
  void PropagateConstants(TOptimRoutine& routine);
  void PropagateCopies(TOptimRoutine& routine);
  void PropagateOperands(TinstMIR& instr);
  void FoldConstants(TinstMIR& instr);
  bool FoldTypeCast(TinstMIR& instr);
  void Simplify(TinstMIR& instr);

  // --- common subexpressions and jump clean-up ---
  void CommonSubexpressions(TOptimRoutine& routine);
  // Folds the ikCondJump at index when it tests a constant.
  void FoldConstantJump(int32_t index);
  void RemoveLogicalEnds(TOptimRoutine& routine);
  void RemoveGotoToNext(TOptimRoutine& routine);

  // --- reachability and dead code ---
  void RemoveUnreachableCode(TOptimRoutine& routine);
  void EliminateDeadCode(TOptimRoutine& routine);

 protected:
  // Shared by the passes.
  int32_t FindTarget(const TSymbol* symbol) const;
  void RemovePairsIf(const std::function<bool(const TSymbol* target, const TSymbol* value)>& pred);
  void KeepVersionPairs();
  void ForgetOuterUnion(const TSymbol* member, bool uses);
  TSymbol* NewOwnedSymbol() { return OwnedSymbols.NewSymbol(); }
  void InvalidateExpressions(const TSymbol* dest);

 private:
  // While a propagation pass runs, the position of each target's last pair
  // in KnownTargets: finding a value and forgetting a target that holds
  // none take no walk over every pair, so a pass stays linear in the
  // length of a block.
  class TPairIndexScope;
  void AddPair(TSymbol* target, TSymbol* value);
  void IndexPairs();
  std::unordered_map<const TSymbol*, int32_t> lastPairOf_;
  bool pairsIndexed_ = false;
};

}  // namespace qb
