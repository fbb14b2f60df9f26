/*
 * Holds the working lists of the data-flow passes: queued instruction insertions, numbered
 * versions of variables, pointer targets, live index ranges, and facts about calls and parameters.
 * Versions, pointer targets and tracked symbols sit in parallel lists used as stacks: lookups run
 * from the back so that the newest entry wins, and leaving a scope cuts the lists back to a marked
 * length. Live ranges go through EnterBlock, Define and Use, then LeaveBlock, which moves finished
 * entries to the closed lists that BuildInstances folds into merged ranges.
 */
#include "compiler/ir/dataflow.h"

#include <algorithm>
#include <string>

#include "compiler/ir/mir_machine.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

namespace {

template <class T>
bool Contains(const std::vector<T>& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T>
void AddOnce(std::vector<T>& list, const T& item) {
  if (!Contains(list, item)) list.push_back(item);
}

// A function symbol may pass this test with a null Routine, so callers check Routine before using
// it.
bool IsRoutineSymbol(const TSymbol* s) {
  return s != nullptr && (s->Kind == skFunction || s->Routine != nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// TSortedInsertList

TSortedInsertList::~TSortedInsertList() {
  while (!Items.empty()) Items.pop_back();
}

// Goes behind items with an equal position, so calls for one position keep their order. With
// positions 3, 5, 5, 8 a new 5 lands at index 3; AddBefore would put it at index 1. The list owns
// the item, and the returned pointer survives later insertions because only the unique_ptrs move.
TInsertItem* TSortedInsertList::Add(std::unique_ptr<TInsertItem> item) {
  const int32_t position = item->Position;
  auto at = std::upper_bound(Items.begin(), Items.end(), position,
                             [](int32_t p, const std::unique_ptr<TInsertItem>& i) { return p < i->Position; });
  return Items.insert(at, std::move(item))->get();
}

TInsertItem* TSortedInsertList::AddBefore(std::unique_ptr<TInsertItem> item) {
  const int32_t position = item->Position;
  auto at = std::lower_bound(Items.begin(), Items.end(), position,
                             [](const std::unique_ptr<TInsertItem>& i, int32_t p) { return i->Position < p; });
  return Items.insert(at, std::move(item))->get();
}

TInsertItem* TSortedInsertList::Add(std::unique_ptr<TinstMIR> instr, int32_t position) {
  return Add(std::make_unique<TInsertItem>(std::move(instr), position));
}

TInsertItem* TSortedInsertList::AddBefore(std::unique_ptr<TinstMIR> instr, int32_t position) {
  return AddBefore(std::make_unique<TInsertItem>(std::move(instr), position));
}

void TSortedInsertList::InsertIntoMachine(TMIRmachine& machine) {
  // Walks from the highest position down, so an insertion never shifts a position still to be
  // handled. Items with equal positions end up in list order: for A and B both at 5, B goes in
  // first and A then pushes it to 6.
  for (auto it = Items.rbegin(); it != Items.rend(); ++it) {
    TInsertItem& item = **it;
    if (!item.Instr) continue;
    const int32_t at = std::clamp(item.Position, 0, machine.Count());
    machine.Insert(at, std::move(item.Instr));
  }
}

// ---------------------------------------------------------------------------
// TDefinitionList

void TDefinitionList::AddVersion(TSymbol* variable, TBasicBlock* where) {
  if (variable == nullptr || IsExcluded(variable)) return;
  // Limits the growth of very large routines: with the count at 1001, a variable with 21 entries
  // is excluded instead of getting another version, while one with 20 still gets it.
  if (VersionCount() > 1000) {
    const auto entries = std::count(Variables.begin(), Variables.end(), variable);
    if (entries > 20) {
      Exclude(variable, false);
      return;
    }
  }
  TSymbolPool& pool = pool_ != nullptr ? *pool_ : ownPool_;
  TSymbol* version = pool.NewSymbol();
  // Assign has to come first, so that the fields set below win over what it writes.
  version->Assign(*variable);
  version->StorageClass = scNumberedCopy;
  version->Owner = nullptr;
  std::string suffix = "_";
  // The counter is shared by all variables, so a suffix is not repeated within the list: with the
  // counter at 4, x becomes x_5 and the next version of y ends in _6.
  suffix += std::to_string(VersionCounter + 1);
  version->Name += suffix;
  version->AsmName += suffix;
  version->CopyOf = variable;
  ++VersionCounter;

  Variables.push_back(variable);
  Versions.push_back(version);
  Wheres.push_back(where);
  // A group starts with the variable itself, followed by its versions in order of creation.
  // PopScope leaves groups alone, so they also list versions that are no longer current.
  auto group = groupIndex_.find(variable);
  if (group == groupIndex_.end()) {
    groupIndex_.emplace(variable, Groups.size());
    Groups.push_back(TSymbolList{variable, version});
  } else {
    Groups[group->second].push_back(version);
  }
}

bool TDefinitionList::IsExcluded(const TSymbol* variable) const {
  return std::find(Excluded.begin(), Excluded.end(), variable) != Excluded.end();
}

void TDefinitionList::Exclude(TSymbol* variable, bool restoreRegister) {
  if (variable == nullptr) return;
  // A variable in spRx is excluded only on request and only once. A second pass would overwrite
  // the address saved in FirstRecord with kNoAddress.
  if (variable->Space == spRx) {
    if (!restoreRegister || IsExcluded(variable)) return;
    variable->StorageClass = scNone;
    variable->FirstRecord = variable->Address;
    variable->Address = kNoAddress;
  }
  AddOnce(Excluded, variable);
  TSymbol* owner = variable->Owner;
  if (IsRoutineSymbol(owner) && owner->Routine) AddOnce(owner->Routine->DataFlowSymbols, variable);
  if (const TSymbolList* group = GroupOf(variable)) {
    const TDeclSpecifiers specifiers = variable->DeclSpecifiers();
    // Index 0 is the variable itself, so the loop starts at 1. Versions made earlier turn into
    // locals owned by the variable and take its specifiers.
    for (size_t i = 1; i < group->size(); ++i) {
      TSymbol* version = (*group)[i];
      version->Owner = variable;
      version->StorageClass = scLocal;
      version->SetDeclSpecifiers(specifiers);
    }
  }
}

// Searches from the back for the newest version still in scope and leaves its block in LastWhere.
// An excluded or unversioned variable is answered as itself, with found false and LastWhere null.
TSymbol* TDefinitionList::CurrentVersion(TSymbol* variable, bool& found) {
  LastWhere = nullptr;
  found = false;
  if (variable == nullptr || IsExcluded(variable)) return variable;
  for (size_t i = Variables.size(); i-- > 0;) {
    if (Variables[i] == variable) {
      found = true;
      LastWhere = Wheres[i];
      return Versions[i];
    }
  }
  return variable;
}

// A variable qualifies when the block lies in the dominance frontier of a block that made one of
// its versions still in scope. The result names variables, not versions, each once, starting with
// the most recently versioned.
TSymbolList TDefinitionList::NeedingPhi(const TBasicBlock* block) const {
  TSymbolList result;
  for (size_t i = Variables.size(); i-- > 0;) {
    auto at = std::find(DomBlocks.begin(), DomBlocks.end(), Wheres[i]);
    if (at == DomBlocks.end()) continue;
    const size_t d = static_cast<size_t>(at - DomBlocks.begin());
    if (d < Frontiers.size() && Contains(Frontiers[d], const_cast<TBasicBlock*>(block)))
      AddOnce(result, Variables[i]);
  }
  return result;
}

bool TDefinitionList::DefinedIn(const TSymbol* variable, const TBasicBlock* block) const {
  for (size_t i = 0; i < Variables.size(); ++i)
    if (Variables[i] == variable && Wheres[i] == block) return true;
  return false;
}

// The lists run in parallel: frontiers[i] belongs to blocks[i]. NeedingPhi finds nothing until
// this has been set.
void TDefinitionList::SetDominance(const std::vector<TBasicBlock*>& blocks,
                                   const std::vector<std::vector<TBasicBlock*>>& frontiers) {
  DomBlocks = blocks;
  Frontiers = frontiers;
}

// Drops the versions made since the last mark, so the older ones become current again. With marks
// 4 and 7 and nine entries, the first call leaves 7 and the second 4. VersionCounter is not turned
// back, which keeps dropped names from being used again.
void TDefinitionList::PopScope() {
  if (Marks.empty()) return;
  const size_t mark = static_cast<size_t>(Marks.back());
  Marks.pop_back();
  if (mark < Variables.size()) {
    Variables.resize(mark);
    Versions.resize(mark);
    Wheres.resize(mark);
  }
}

const TSymbolList* TDefinitionList::GroupOf(const TSymbol* variable) const {
  auto group = groupIndex_.find(variable);
  return group == groupIndex_.end() ? nullptr : &Groups[group->second];
}

// Copies exclusions, groups and the counter but not the versions in scope, so numbering goes on
// where the other list stopped. The groups point at the same symbols, which have to outlive this
// list.
void TDefinitionList::TakeHistoryFrom(const TDefinitionList& other) {
  Excluded = other.Excluded;
  Groups = other.Groups;
  groupIndex_ = other.groupIndex_;
  VersionCounter = other.VersionCounter;
}

// ---------------------------------------------------------------------------
// TPointerAliasList

int32_t TPointerAliasList::LatestEntry(const TSymbol* pointer) const {
  for (size_t i = Pointers.size(); i-- > 0;)
    if (Pointers[i] == pointer) return static_cast<int32_t>(i);
  return -1;
}

// Widens the newest entry in place, whereas SetTarget and SetTargets push a new entry that hides
// the older one until PopScope. From {a}, AddTarget b gives {a, b}; SetTarget c then gives {c},
// and popping that entry brings {a, b} back.
void TPointerAliasList::AddTarget(TSymbol* pointer, TSymbol* target) {
  const int32_t entry = LatestEntry(pointer);
  if (entry < 0) {
    Pointers.push_back(pointer);
    TargetSets.push_back(TSymbolList{target});
    return;
  }
  AddOnce(TargetSets[static_cast<size_t>(entry)], target);
}

void TPointerAliasList::SetTarget(TSymbol* pointer, TSymbol* target) {
  Pointers.push_back(pointer);
  TargetSets.push_back(TSymbolList{target});
}

void TPointerAliasList::SetTargets(TSymbol* pointer, const TSymbolList& targets) {
  Pointers.push_back(pointer);
  TargetSets.push_back(targets);
}

// An empty answer means either no entry or an entry recorded without targets. The reference holds
// only until the lists change.
const TSymbolList& TPointerAliasList::Targets(const TSymbol* pointer) const {
  const int32_t entry = LatestEntry(pointer);
  return entry < 0 ? EmptySet : TargetSets[static_cast<size_t>(entry)];
}

void TPointerAliasList::NoteDeref(TSymbol* pointer) {
  if (IsActive()) Derefs.push_back(pointer);
}

// Enter and Leave must pair up with AnyTarget unchanged between them, as both skip the count while
// it is set. The outermost Leave empties Derefs, so they have to be read before it.
void TPointerAliasList::Enter() {
  if (!AnyTarget) ++Depth;
}

void TPointerAliasList::Leave() {
  if (AnyTarget) return;
  --Depth;
  if (Depth == 0) Derefs.clear();
}

void TPointerAliasList::PopScope() {
  if (Marks.empty()) return;
  const size_t mark = static_cast<size_t>(Marks.back());
  Marks.pop_back();
  if (mark < Pointers.size()) {
    Pointers.resize(mark);
    TargetSets.resize(mark);
  }
}

// ---------------------------------------------------------------------------
// TInstanceInfo

void TInstanceInfo::AddRange(const TBlockScope& range) {
  if (range.NoMerge) return;
  // Two ranges join when the later one starts on the last index of the earlier one or right behind
  // it.
  auto touches = [](int32_t end, int32_t start) { return start == end || start == end + 1; };
  const auto at = std::upper_bound(Ranges.begin(), Ranges.end(), range.FirstIndex,
                                   [](int32_t first, const std::unique_ptr<TBlockScope>& r) {
                                     return first < r->FirstIndex;
                                   });
  const size_t p = static_cast<size_t>(at - Ranges.begin());
  // The new range may close a gap: with 1-4 and 8-9 present, adding 5-7 stretches the first to
  // 1-7, which now touches 8-9, and the two become 1-9.
  if (p > 0 && touches(Ranges[p - 1]->LastIndex, range.FirstIndex)) {
    TBlockScope& previous = *Ranges[p - 1];
    previous.LastIndex = std::max(previous.LastIndex, range.LastIndex);
    if (p < Ranges.size() && touches(previous.LastIndex, Ranges[p]->FirstIndex)) {
      previous.LastIndex = std::max(previous.LastIndex, Ranges[p]->LastIndex);
      Ranges.erase(Ranges.begin() + static_cast<std::ptrdiff_t>(p));
    }
    return;
  }
  if (p < Ranges.size() && touches(range.LastIndex, Ranges[p]->FirstIndex)) {
    // Moving the start is enough, because the new range ends no later than the first index of the
    // one it touches.
    Ranges[p]->FirstIndex = range.FirstIndex;
    return;
  }
  Ranges.insert(Ranges.begin() + static_cast<std::ptrdiff_t>(p), std::make_unique<TBlockScope>(range));
}

// ---------------------------------------------------------------------------
// TAutoDefUsesList

TBlockScope* TAutoDefUsesList::NewScope(TBasicBlock* block, int32_t first, int32_t last,
                                        uint8_t noMerge) {
  // The list owns every scope here, so the raw pointers in the definition, use and closed lists
  // stay valid while entries move between them.
  scopes_.push_back(std::make_unique<TBlockScope>(block, first, last, noMerge));
  return scopes_.back().get();
}

int32_t TAutoDefUsesList::LatestTracked(const TSymbol* symbol) const {
  for (size_t i = Tracked.size(); i-- > 0;)
    if (Tracked[i] == symbol) return static_cast<int32_t>(i);
  return -1;
}

void TAutoDefUsesList::EnterBlock(TBasicBlock* block) {
  Marks.push_back(static_cast<int32_t>(Tracked.size()));
  BlockStack.push_back(block);
}

// Only the first definition counts while the symbol is tracked. It gets a scope of a single index,
// and the three tracking lists grow together so that one index serves them all.
void TAutoDefUsesList::Define(TSymbol* symbol, int32_t index) {
  if (LatestTracked(symbol) >= 0) return;
  Tracked.push_back(symbol);
  DefScopes.push_back(NewScope(CurrentBlock(), index, index, 0));
  UseScopes.emplace_back();
}

// Records a live range up to the use. With a definition at 12 in block 10-20, a use at 15 makes
// 13-15 and one at 18 stretches it to 13-18. A use at 33 in another block 30-40 makes 30-33, since
// the value is live on entry there.
void TAutoDefUsesList::Use(TSymbol* symbol, int32_t index) {
  TBasicBlock* block = CurrentBlock();
  if (block == nullptr || !IsVisible(symbol)) return;
  const int32_t t = LatestTracked(symbol);
  if (t < 0) return;
  if (CountUses == 0 && symbol->StorageClass == scNumberedCopy && symbol->CopyOf != nullptr)
    ++symbol->CopyOf->CopyUses;
  auto& uses = UseScopes[static_cast<size_t>(t)];
  if (!uses.empty() && uses.back()->Block == block) {
    uses.back()->LastIndex = index;
    return;
  }
  const TBlockScope* definition = DefScopes[static_cast<size_t>(t)];
  const int32_t start = definition->Block == block ? definition->LastIndex + 1 : block->First;
  // CountUses doubles as the no-merge flag: a scope made while it is nonzero is later ignored by
  // AddRange.
  uses.push_back(NewScope(block, start, index, CountUses));
}

// Does nothing when the block already has a use scope for the symbol. A symbol defined in this
// block gets the whole block, and index matters only for one defined elsewhere.
void TAutoDefUsesList::UseToBlockEnd(TSymbol* symbol, int32_t index) {
  TBasicBlock* block = CurrentBlock();
  if (block == nullptr || !IsVisible(symbol)) return;
  const int32_t t = LatestTracked(symbol);
  if (t < 0) return;
  auto& uses = UseScopes[static_cast<size_t>(t)];
  for (const TBlockScope* use : uses)
    if (use->Block == block) return;
  if (DefScopes[static_cast<size_t>(t)]->Block == block)
    uses.push_back(NewScope(block, block->First, block->Last, 0));
  else
    uses.push_back(NewScope(block, block->First, index, CountUses));
}

// Carries liveness across an edge: a symbol used in fromBlock is made live to the end of toBlock,
// by stretching its scope there or adding one.
void TAutoDefUsesList::JoinEdge(TBasicBlock* fromBlock, TBasicBlock* toBlock) {
  if (fromBlock == nullptr || toBlock == nullptr) return;
  for (size_t t = 0; t < Tracked.size(); ++t) {
    if (!IsVisible(Tracked[t])) continue;
    auto& uses = UseScopes[t];
    auto from = std::find_if(uses.begin(), uses.end(), [&](const TBlockScope* r) { return r->Block == fromBlock; });
    if (from == uses.end()) continue;
    auto to = std::find_if(uses.begin(), uses.end(), [&](const TBlockScope* r) { return r->Block == toBlock; });
    if (to != uses.end()) {
      (*to)->LastIndex = toBlock->Last;
      continue;
    }
    const TBlockScope* definition = DefScopes[t];
    const int32_t afterDefinition = definition->LastIndex + 1;
    int32_t start = definition->Block == toBlock ? afterDefinition : toBlock->First;
    // When toBlock ends at or before the definition, the scope shrinks to its last index: for
    // block 10-20 and a definition at 20, start would be 21 and becomes 20, which keeps the range
    // from running backwards.
    if (toBlock->Last < afterDefinition) start = toBlock->Last;
    TBlockScope* joined = NewScope(toBlock, start, toBlock->Last, 0);
    joined->Joined = 1;
    // Inserting in front of the fromBlock scope leaves the last element in place, and that is the
    // one Use looks at when it extends a range.
    uses.insert(from, joined);
  }
}

// Closes the symbols defined since the matching EnterBlock; those of enclosing blocks stay
// tracked. BuildInstances sees closed symbols only, so it has to run after the blocks have been
// left.
void TAutoDefUsesList::LeaveBlock() {
  if (Marks.empty()) return;
  const size_t mark = std::min(static_cast<size_t>(Marks.back()), Tracked.size());
  Marks.pop_back();
  for (size_t i = mark; i < Tracked.size(); ++i) {
    ClosedSymbols.push_back(Tracked[i]);
    ClosedDefScopes.push_back(DefScopes[i]);
    ClosedUseScopes.push_back(std::move(UseScopes[i]));
  }
  Tracked.resize(mark);
  DefScopes.resize(mark);
  UseScopes.resize(mark);
}

void TAutoDefUsesList::BuildInstances() {
  Instances.clear();
  for (size_t i = 0; i < ClosedSymbols.size(); ++i) {
    TSymbol* symbol = ClosedSymbols[i];
    TSymbol* variable = symbol->CopyOf != nullptr ? symbol->CopyOf : symbol;
    TInstanceInfo* instance = nullptr;
    for (auto& candidate : Instances) {
      // Versions of one variable share an instance only at the same address. With x_1 at 3, x_2 at
      // 5 and x_3 at 3, one instance covers x_1 and x_3 and another x_2. Addresses must therefore
      // be settled before this runs.
      if (candidate->Variable == variable && candidate->Symbol->Address == symbol->Address) {
        instance = candidate.get();
        break;
      }
    }
    if (instance == nullptr) {
      Instances.push_back(std::make_unique<TInstanceInfo>());
      instance = Instances.back().get();
      instance->Symbol = symbol;
      instance->Variable = variable;
    }
    if (ClosedDefScopes[i] != nullptr) instance->AddRange(*ClosedDefScopes[i]);
    for (const TBlockScope* use : ClosedUseScopes[i]) instance->AddRange(*use);
  }
}

bool TAutoDefUsesList::IsVisible(const TSymbol* symbol) const {
  const TSymbol* root = OutermostOwner(symbol);
  if (root == nullptr) return false;
  if (root->StorageClass == scNumberedCopy) {
    // Among the copies of one variable only the newest visible entry counts: with x_1, y_1, x_3 in
    // the list, x_3 and y_1 are visible and x_1 is not. Symbols that are no numbered copy need
    // only a list that is not empty.
    for (size_t i = VisibleVariables.size(); i-- > 0;) {
      const TSymbol* visible = OutermostOwner(VisibleVariables[i]);
      if (visible != nullptr && visible->StorageClass == scNumberedCopy &&
          visible->CopyOf == root->CopyOf)
        return visible == root;
    }
    return false;
  }
  return !VisibleVariables.empty();
}

// ---------------------------------------------------------------------------
// TCallInfoList

bool TCallInfoList::IsCall(const TinstMIR* instr) const {
  return std::find(Calls.begin(), Calls.end(), instr) != Calls.end();
}

int32_t TCallInfoList::IndexOfRoutine(const TSymbol* routine) const {
  for (size_t i = 0; i < Routines.size(); ++i)
    if (Routines[i] == routine) return static_cast<int32_t>(i);
  return -1;
}

// Keeps three lists in step under one index. Adding a known routine again changes nothing, so its
// first data value stays.
void TCallInfoList::AddRoutine(TSymbol* routine, intptr_t data) {
  if (IndexOfRoutine(routine) >= 0) return;
  Routines.push_back(routine);
  RoutineData.push_back(data);
  RoutineRegs.push_back(std::make_unique<TRegsUsed>());
}

void TCallInfoList::SetRegs(const TSymbol* routine, uint32_t value, int32_t which) {
  const int32_t index = IndexOfRoutine(routine);
  if (index < 0) return;
  TRegsUsed& regs = *RoutineRegs[static_cast<size_t>(index)];
  (which == 1 ? regs.First : regs.Second) = value;
}

// Answers 0 for an unknown routine, which a caller cannot tell from a stored 0. As in SetRegs, a
// selector other than 1 means Second.
uint32_t TCallInfoList::GetRegs(const TSymbol* routine, int32_t which) const {
  const int32_t index = IndexOfRoutine(routine);
  if (index < 0) return 0;
  const TRegsUsed& regs = *RoutineRegs[static_cast<size_t>(index)];
  return which == 1 ? regs.First : regs.Second;
}

// The symbol keeps only the value of its latest pair. A null symbol is still recorded, which keeps
// both lists equally long.
void TCallInfoList::AddPair(TSymbol* symbol, const void* object, uint8_t value) {
  if (symbol != nullptr) symbol->CallInfoByte = value;
  PairSymbols.push_back(symbol);
  PairObjects.push_back(object);
}

bool TCallInfoList::HasPair(const TSymbol* symbol, const void* object) const {
  return std::find(PairSymbols.begin(), PairSymbols.end(), symbol) != PairSymbols.end() &&
         std::find(PairObjects.begin(), PairObjects.end(), object) != PairObjects.end();
}

TCallInfoItem* TCallInfoList::AddItem(int32_t number, TBasicBlock* block, const TSymbol* routine,
                                      const void* extra) {
  auto item = std::make_unique<TCallInfoItem>();
  const int32_t index = IndexOfRoutine(routine);
  // A routine that was never added has no data of its own, so the item's number stands in.
  item->Data = index >= 0 ? RoutineData[static_cast<size_t>(index)] : number;
  item->Number = number;
  item->Block = block;
  item->Extra = extra;
  Items.push_back(std::move(item));
  return Items.back().get();
}

// Destroys the items, so pointers handed out by AddItem end here. The CallInfoByte that AddPair
// wrote into symbols stays set.
void TCallInfoList::Clear() {
  RoutineRegs.clear();
  Items.clear();
  Calls.clear();
  Routines.clear();
  RoutineData.clear();
  PairSymbols.clear();
  PairObjects.clear();
}

// ---------------------------------------------------------------------------

void TParamInfoList::Add(int32_t index, intptr_t object) {
  // Negative indexes are ignored, and a gap is filled with empty lists: index 3 on an empty object
  // creates lists 0 to 3 and puts the entry in the last.
  if (index < 0) return;
  while (Lists.size() <= static_cast<size_t>(index)) Lists.emplace_back();
  Lists[static_cast<size_t>(index)].push_back(object);
}

}  // namespace qb
