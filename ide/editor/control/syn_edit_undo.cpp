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

void TSynEditUndoList::EnsureMaxEntries() {
  while (static_cast<int>(items_.size()) > maxUndo_) items_.pop_front();
}

int TSynEditUndoList::TopChangeNumber() const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->ChangeReason != crGroupBreak) return (*it)->ChangeNumber;
  return 0;
}

}  // namespace qb::ide::editor
