// The undo list: items with kind, selection mode, start and end position,
// text and change number; nested blocks share one change number; a lock
// count suppresses recording. At most MaxUndo steps are kept: a step is the
// run of items of one change number (one typed key, one Replace All of any
// number of hits); the oldest whole steps go first, never the newest.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "ide/editor/control/syn_types.h"

namespace qb::ide::editor {

struct TSynEditUndoItem {
  TSynChangeReason ChangeReason = crNothing;
  TSynSelectionMode ChangeSelMode = smNormal;
  TBufferCoord ChangeStartPos;
  TBufferCoord ChangeEndPos;
  std::string ChangeStr;
  int ChangeNumber = 0;
};

class TSynEditUndoList {
 public:
  // Told of every added item except group breaks (with the item) and of the
  // end of every outermost block (with nil).
  using TAddedNotify = std::function<void(TSynEditUndoList& list, const TSynEditUndoItem* item)>;

  TSynEditUndoList() = default;
  virtual ~TSynEditUndoList() = default;
  TSynEditUndoList(const TSynEditUndoList&) = delete;
  TSynEditUndoList& operator=(const TSynEditUndoList&) = delete;

  // Records a change; nothing while locked.
  virtual void AddChange(TSynChangeReason reason, TBufferCoord start, TBufferCoord end,
                         std::string text, TSynSelectionMode mode);
  // A group break, unless the last item is one already.
  void AddGroupBreak();

  void BeginBlock();
  void EndBlock();
  int BlockCount() const { return blockCount_; }
  // The change number given to items while it is not 0.
  int BlockChangeNumber() const { return blockChangeNumber_; }
  void SetBlockChangeNumber(int value) { blockChangeNumber_ = value; }

  void Lock() { ++lockCount_; }
  void Unlock() {
    if (lockCount_ > 0) --lockCount_;
  }
  bool IsLocked() const { return lockCount_ > 0; }

  bool CanUndo() const { return !items_.empty(); }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The steps the list holds (group breaks are none).
  int StepCount() const { return stepCount_; }
  const TSynEditUndoItem& Item(int index) const { return *items_[index]; }
  // The last item, or nil.
  const TSynEditUndoItem* PeekItem() const { return items_.empty() ? nullptr : items_.back().get(); }
  std::unique_ptr<TSynEditUndoItem> PopItem();
  void PushItem(std::unique_ptr<TSynEditUndoItem> item);
  void Clear();

  int MaxUndo() const { return maxUndo_; }
  void SetMaxUndo(int value);

  // The saved state: the change number of the last item that is not a group
  // break (0 for none) is remembered; the list stands at it while that is
  // again the last such number.
  void MarkTopAsUnmodified() { unmodified_ = TopChangeNumber(); }
  bool IsTopMarkedAsUnmodified() const { return TopChangeNumber() == unmodified_; }

  TAddedNotify OnAddedUndo;

 private:
  int TopChangeNumber() const;
  int NextChangeNumber();
  void EnsureMaxEntries();
  // The change number of the nearest item that is no group break, looking
  // from the end (back) or from the start; 0 for none.
  int LastStepNumber() const;
  void DropFront();

  std::deque<std::unique_ptr<TSynEditUndoItem>> items_;
  int blockCount_ = 0;
  int blockChangeNumber_ = 0;
  int nextChangeNumber_ = 1;
  int lockCount_ = 0;
  int maxUndo_ = 1024;
  int stepCount_ = 0;
  int unmodified_ = 0;
};

}  // namespace qb::ide::editor
