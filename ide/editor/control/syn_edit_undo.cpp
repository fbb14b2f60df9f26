#include "ide/editor/control/syn_edit_undo.h"

namespace qb::ide::editor {

int TSynEditUndoList::NextChangeNumber() {
  int n = nextChangeNumber_++;
  if (nextChangeNumber_ <= 0) nextChangeNumber_ = 1;
  return n;
}

void TSynEditUndoList::AddChange(TSynChangeReason reason, TBufferCoord start, TBufferCoord end,
                                 std::string text, TSynSelectionMode mode) {
  if (lockCount_ > 0) return;
  auto item = std::make_unique<TSynEditUndoItem>();
  item->ChangeReason = reason;
  item->ChangeSelMode = mode;
  item->ChangeStartPos = start;
  item->ChangeEndPos = end;
  item->ChangeStr = std::move(text);
  item->ChangeNumber = blockChangeNumber_ != 0 ? blockChangeNumber_ : NextChangeNumber();
  PushItem(std::move(item));
}

void TSynEditUndoList::AddGroupBreak() {
  if (lockCount_ > 0 || (!items_.empty() && items_.back()->ChangeReason == crGroupBreak)) return;
  AddChange(crGroupBreak, {}, {}, {}, smNormal);
}

void TSynEditUndoList::BeginBlock() {
  if (blockCount_++ == 0 && blockChangeNumber_ == 0) blockChangeNumber_ = NextChangeNumber();
}

void TSynEditUndoList::EndBlock() {
  if (blockCount_ == 0) return;
  if (--blockCount_ == 0) {
    blockChangeNumber_ = 0;
    EnsureMaxEntries();
    if (OnAddedUndo) OnAddedUndo(*this, nullptr);
  }
}

int TSynEditUndoList::LastStepNumber() const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->ChangeReason != crGroupBreak) return (*it)->ChangeNumber;
  return 0;
}

std::unique_ptr<TSynEditUndoItem> TSynEditUndoList::PopItem() {
  if (items_.empty()) return nullptr;
  auto item = std::move(items_.back());
  items_.pop_back();
  // The last item of its step leaves the step.
  if (item->ChangeReason != crGroupBreak && LastStepNumber() != item->ChangeNumber) --stepCount_;
  return item;
}

void TSynEditUndoList::PushItem(std::unique_ptr<TSynEditUndoItem> item) {
  if (!item) return;
  if (item->ChangeReason != crGroupBreak && LastStepNumber() != item->ChangeNumber) ++stepCount_;
  items_.push_back(std::move(item));
  EnsureMaxEntries();
  if (items_.empty()) return;
  const TSynEditUndoItem* added = items_.back().get();
  if (added->ChangeReason != crGroupBreak && OnAddedUndo) OnAddedUndo(*this, added);
}

void TSynEditUndoList::Clear() {
  items_.clear();
  stepCount_ = 0;
}

void TSynEditUndoList::DropFront() {
  std::unique_ptr<TSynEditUndoItem> item = std::move(items_.front());
  items_.pop_front();
  if (item->ChangeReason == crGroupBreak) return;
  // The step ends with its last item; group breaks may stand inside none.
  for (const auto& next : items_)
    if (next->ChangeReason != crGroupBreak) {
      if (next->ChangeNumber != item->ChangeNumber) --stepCount_;
      return;
    }
  --stepCount_;
}

void TSynEditUndoList::SetMaxUndo(int value) {
  if (value < 0) return;
  maxUndo_ = value;
  EnsureMaxEntries();
}

// Drops the oldest steps, each (all items of one change number) as a
// whole, so that no undo step is left half, together with the group breaks
// before them. The newest step and the step of an open block are never
// dropped: undoing them must restore the text exactly.
void TSynEditUndoList::EnsureMaxEntries() {
  if (maxUndo_ == 0) {
    Clear();
    return;
  }
  const int newest = LastStepNumber();
  bool dropped = false;
  while (stepCount_ > maxUndo_ && !items_.empty()) {
    while (!items_.empty() && items_.front()->ChangeReason == crGroupBreak) DropFront();
    if (items_.empty()) break;
    const int number = items_.front()->ChangeNumber;
    if (number == newest || (blockCount_ > 0 && number == blockChangeNumber_)) break;
    while (!items_.empty() && items_.front()->ChangeNumber == number) DropFront();
    dropped = true;
  }
  // A group break left in front separates nothing: it would make an Undo
  // that changes nothing.
  while (dropped && !items_.empty() && items_.front()->ChangeReason == crGroupBreak) DropFront();
}

int TSynEditUndoList::TopChangeNumber() const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->ChangeReason != crGroupBreak) return (*it)->ChangeNumber;
  return 0;
}

}  // namespace qb::ide::editor
