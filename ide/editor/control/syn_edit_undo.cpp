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

std::unique_ptr<TSynEditUndoItem> TSynEditUndoList::PopItem() {
  if (items_.empty()) return nullptr;
  auto item = std::move(items_.back());
  items_.pop_back();
  return item;
}

void TSynEditUndoList::PushItem(std::unique_ptr<TSynEditUndoItem> item) {
  if (!item) return;
  items_.push_back(std::move(item));
  EnsureMaxEntries();
  if (items_.empty()) return;
  const TSynEditUndoItem* added = items_.back().get();
  if (added->ChangeReason != crGroupBreak && OnAddedUndo) OnAddedUndo(*this, added);
}

void TSynEditUndoList::Clear() { items_.clear(); }

void TSynEditUndoList::SetMaxUndo(int value) {
  if (value < 0) return;
  maxUndo_ = value;
  EnsureMaxEntries();
}

// Drops the oldest changes, a change (all items of one change number) as a
// whole, so that no undo step is left half. The newest change and the
// change of an open block stay whole even when they alone hold more than
// MaxUndo items: undoing them must restore the text exactly.
void TSynEditUndoList::EnsureMaxEntries() {
  if (maxUndo_ == 0) {
    items_.clear();
    return;
  }
  while (static_cast<int>(items_.size()) > maxUndo_) {
    int number = items_.front()->ChangeNumber;
    if (number == items_.back()->ChangeNumber || (blockCount_ > 0 && number == blockChangeNumber_)) break;
    while (!items_.empty() && items_.front()->ChangeNumber == number) items_.pop_front();
  }
}

int TSynEditUndoList::TopChangeNumber() const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->ChangeReason != crGroupBreak) return (*it)->ChangeNumber;
  return 0;
}

}  // namespace qb::ide::editor
