// The bookkeeping lists of the optimizers: deferred insertions into the
// instruction list, the scoped table of SSA versions, pointer targets,
// live ranges of variables, call and register records, per-parameter
// lists and the record of a split conditional edge.
//
// The lists refer to symbols, blocks and instructions they do not own,
// unless a field says otherwise. Scoped lists: Mark pushes the current
// entry count, PopScope removes every entry added since the last mark and
// drops the mark.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "compiler/ir/blocks.h"
#include "compiler/ir/mir.h"
#include "compiler/model/symbol.h"

namespace qb {

class TMIRmachine;

// ---------------------------------------------------------------------------
// Deferred insertions

// An instruction to insert at Position, an index of the list as it is
// before any of the pending insertions are made. The item owns the
// instruction until it is inserted.
class TInsertItem {
 public:
  std::unique_ptr<TinstMIR> Instr;
  int32_t Position = 0;

  TInsertItem() = default;
  TInsertItem(std::unique_ptr<TinstMIR> instr, int32_t position)
      : Instr(std::move(instr)), Position(position) {}
  virtual ~TInsertItem() = default;
};

// An insertion of some other object in place of an instruction.
class TInsertObjectItem : public TInsertItem {
 public:
  void* Object = nullptr;

  TInsertObjectItem(void* object, int32_t position) : Object(object) { Position = position; }
};

// Insert items kept sorted by Position.
class TSortedInsertList {
 public:
  std::vector<std::unique_ptr<TInsertItem>> Items;

  TSortedInsertList() = default;
  TSortedInsertList(const TSortedInsertList&) = delete;
  TSortedInsertList& operator=(const TSortedInsertList&) = delete;
  virtual ~TSortedInsertList();

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  TInsertItem* Item(int32_t index) const { return Items[static_cast<size_t>(index)].get(); }
  // After the items of equal position (they keep the order they came in).
  TInsertItem* Add(std::unique_ptr<TInsertItem> item);
  // Before the items of equal position.
  TInsertItem* AddBefore(std::unique_ptr<TInsertItem> item);
  // Shorthands that make the item.
  TInsertItem* Add(std::unique_ptr<TinstMIR> instr, int32_t position);
  TInsertItem* AddBefore(std::unique_ptr<TinstMIR> instr, int32_t position);
  // Inserts the instructions into the machine's list, from the last item to
  // the first, so that every position refers to the list before the
  // insertions; instructions of equal position end up in item order. The
  // items are emptied of their instructions.
  void InsertIntoMachine(TMIRmachine& machine);
  // The same for the objects of TInsertObjectItem items.
  template <class T>
  void InsertInto(std::vector<T*>& list) const {
    for (auto it = Items.rbegin(); it != Items.rend(); ++it) {
      const auto* item = dynamic_cast<const TInsertObjectItem*>(it->get());
      if (item == nullptr) continue;
      const size_t at = std::min(static_cast<size_t>(std::max(item->Position, 0)), list.size());
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), static_cast<T*>(item->Object));
    }
  }
  void Clear() { Items.clear(); }
};

// A conditional edge split for phi copies: the copies for the edge, the
// label made for it, the block it leaves and the jump retargeted to it.
class TBlockEndWithIf : public TSortedInsertList {
 public:
  int32_t Label = -1;
  TBasicBlock* Source = nullptr;
  TinstMIR* Jump = nullptr;
};

// ---------------------------------------------------------------------------
// SSA versions

class TDefinitionList {
 public:
  TSymbolList Excluded;
  TBasicBlock* LastWhere = nullptr;
  TSymbolList Variables;
  TSymbolList Versions;
  std::vector<TBasicBlock*> Wheres;
  std::vector<int32_t> Marks;
  std::vector<TBasicBlock*> DomBlocks;
  std::vector<std::vector<TBasicBlock*>> Frontiers;
  // Per variable: the variable first, then every version made of it.
  std::vector<TSymbolList> Groups;
  int32_t VersionCounter = 0;

  // Versions are made in pool; without one the list keeps them itself.
  explicit TDefinitionList(TSymbolPool* pool = nullptr) : pool_(pool) {}
  TDefinitionList(const TDefinitionList&) = delete;
  TDefinitionList& operator=(const TDefinitionList&) = delete;

  // Records a new version of variable defined in where (see the .cpp).
  void AddVersion(TSymbol* variable, TBasicBlock* where);
  // Takes variable out of renaming; its versions become parts of it.
  void Exclude(TSymbol* variable, bool restoreRegister);
  bool IsExcluded(const TSymbol* variable) const;
  // The latest version of variable, or the variable itself when none.
  TSymbol* CurrentVersion(TSymbol* variable, bool& found);
  int32_t VersionCount() const { return static_cast<int32_t>(Variables.size()); }
  const TSymbolList& VariablesList() const { return Variables; }
  // Variables with a version defined in a block whose dominance frontier
  // holds block; each once, the latest entries first.
  TSymbolList NeedingPhi(const TBasicBlock* block) const;
  bool DefinedIn(const TSymbol* variable, const TBasicBlock* block) const;
  void SetDominance(const std::vector<TBasicBlock*>& blocks,
                    const std::vector<std::vector<TBasicBlock*>>& frontiers);
  void Mark() { Marks.push_back(VersionCount()); }
  void PopScope();
  // The group of variable, null when no version was made of it.
  const TSymbolList* GroupOf(const TSymbol* variable) const;
  // Takes over the excluded variables, the groups and the counter of
  // another list (a fresh start that keeps the names counting).
  void TakeHistoryFrom(const TDefinitionList& other);

 private:
  TSymbolPool* pool_;
  TSymbolPool ownPool_;
  std::unordered_map<const TSymbol*, size_t> groupIndex_;
};

// ---------------------------------------------------------------------------
// Pointer targets

class TPointerAliasList {
 public:
  TSymbolList Pointers;
  std::vector<TSymbolList> TargetSets;
  std::vector<int32_t> Marks;
  int32_t Depth = 0;
  uint8_t AnyTarget = 0;
  TSymbolList Derefs;
  const TSymbolList EmptySet;

  void AddTarget(TSymbol* pointer, TSymbol* target);
  void SetTarget(TSymbol* pointer, TSymbol* target);
  void SetTargets(TSymbol* pointer, const TSymbolList& targets);
  // The latest target set of the pointer; EmptySet for one never recorded.
  const TSymbolList& Targets(const TSymbol* pointer) const;
  void NoteDeref(TSymbol* pointer);
  bool IsActive() const { return AnyTarget != 0 || Depth > 0; }
  void Enter();
  void Leave();
  void SetAnyTarget() { AnyTarget = 1; }
  void Mark() { Marks.push_back(static_cast<int32_t>(Pointers.size())); }
  void PopScope();

 private:
  int32_t LatestEntry(const TSymbol* pointer) const;
};

// ---------------------------------------------------------------------------
// Live ranges

// One live range inside one block; indexes are inclusive.
class TBlockScope {
 public:
  uint8_t Reserved = 0;
  TinstMIR* FedPhi = nullptr;  // the phi a joined range feeds
  uint8_t NoMerge = 0;         // left out of TInstanceInfo
  TBasicBlock* Block = nullptr;
  int32_t FirstIndex = 0;
  int32_t LastIndex = 0;
  uint8_t Joined = 0;  // made by JoinEdge

  TBlockScope() = default;
  TBlockScope(TBasicBlock* block, int32_t first, int32_t last, uint8_t noMerge = 0)
      : NoMerge(noMerge), Block(block), FirstIndex(first), LastIndex(last) {}
};

// The merged live ranges of one symbol (or of the versions sharing an
// address and a variable); sorted by FirstIndex, free of overlaps. The
// instance owns its ranges.
class TInstanceInfo {
 public:
  TSymbol* Symbol = nullptr;
  TSymbol* Variable = nullptr;
  std::vector<std::unique_ptr<TBlockScope>> Ranges;

  // Merges a copy of range into Ranges; a range with NoMerge is ignored.
  void AddRange(const TBlockScope& range);
};

class TAutoDefUsesList {
 public:
  std::vector<TBasicBlock*> BlockStack;
  TSymbolList Tracked;
  std::vector<TBlockScope*> DefScopes;
  std::vector<std::vector<TBlockScope*>> UseScopes;
  std::vector<int32_t> Marks;
  TSymbolList VisibleVariables;
  TSymbolList ClosedSymbols;
  std::vector<TBlockScope*> ClosedDefScopes;
  std::vector<std::vector<TBlockScope*>> ClosedUseScopes;
  std::vector<std::unique_ptr<TInstanceInfo>> Instances;
  uint8_t CountUses = 0;

  TAutoDefUsesList() = default;
  TAutoDefUsesList(const TAutoDefUsesList&) = delete;
  TAutoDefUsesList& operator=(const TAutoDefUsesList&) = delete;

  void EnterBlock(TBasicBlock* block);
  void Define(TSymbol* symbol, int32_t index);
  void Use(TSymbol* symbol, int32_t index);
  void UseToBlockEnd(TSymbol* symbol, int32_t index);
  void JoinEdge(TBasicBlock* fromBlock, TBasicBlock* toBlock);
  void LeaveBlock();
  void BuildInstances();
  bool IsVisible(const TSymbol* symbol) const;
  TBasicBlock* CurrentBlock() const { return BlockStack.empty() ? nullptr : BlockStack.back(); }

 private:
  TBlockScope* NewScope(TBasicBlock* block, int32_t first, int32_t last, uint8_t noMerge);
  int32_t LatestTracked(const TSymbol* symbol) const;

  // Every range made by this list; the lists above refer to them.
  std::vector<std::unique_ptr<TBlockScope>> scopes_;
};

// ---------------------------------------------------------------------------
// Calls and registers

class TCallInfoItem {
 public:
  intptr_t Data = 0;
  int32_t Number = 0;
  TBasicBlock* Block = nullptr;
  const void* Extra = nullptr;
};

class TRegsUsed {
 public:
  uint32_t First = 0;
  uint32_t Second = 0;
};

class TCallInfoList {
 public:
  std::vector<std::unique_ptr<TCallInfoItem>> Items;
  std::vector<TinstMIR*> Calls;
  TSymbolList Routines;
  std::vector<intptr_t> RoutineData;  // parallel to Routines
  std::vector<std::unique_ptr<TRegsUsed>> RoutineRegs;  // parallel to Routines
  TSymbolList PairSymbols;
  std::vector<const void*> PairObjects;

  void AddCall(TinstMIR* instr) { Calls.push_back(instr); }
  bool IsCall(const TinstMIR* instr) const;
  void AddRoutine(TSymbol* routine, intptr_t data);
  void SetRegs(const TSymbol* routine, uint32_t value, int32_t which);
  uint32_t GetRegs(const TSymbol* routine, int32_t which) const;
  void AddPair(TSymbol* symbol, const void* object, uint8_t value);
  bool HasPair(const TSymbol* symbol, const void* object) const;
  TCallInfoItem* AddItem(int32_t number, TBasicBlock* block, const TSymbol* routine,
                         const void* extra);
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  TCallInfoItem* Item(int32_t index) const { return Items[static_cast<size_t>(index)].get(); }
  void Clear();

 private:
  int32_t IndexOfRoutine(const TSymbol* routine) const;
};

// A list of lists indexed by parameter number.
class TParamInfoList {
 public:
  std::vector<std::vector<intptr_t>> Lists;

  void Add(int32_t index, intptr_t object);
};

}  // namespace qb
