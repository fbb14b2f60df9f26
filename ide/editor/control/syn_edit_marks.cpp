/*
 * Keeps an owning list of gutter marks in the order they were added and announces a change only
 * after it is complete, so a listener already sees the new list; calls that alter nothing stay
 * silent.
 */
#include "ide/editor/control/syn_edit_marks.h"

#include <algorithm>

namespace qb::ide::editor {

TSynEditMark* TSynEditMarkList::Add(std::unique_ptr<TSynEditMark> mark) {
  if (!mark) return nullptr;
  marks_.push_back(std::move(mark));
  Changed();
  return marks_.back().get();
}

bool TSynEditMarkList::Remove(const TSynEditMark* mark) {
  auto it = std::find_if(marks_.begin(), marks_.end(), [&](const auto& m) { return m.get() == mark; });
  if (it == marks_.end()) return false;
  marks_.erase(it);
  Changed();
  return true;
}

void TSynEditMarkList::Clear() {
  if (marks_.empty()) return;
  marks_.clear();
  Changed();
}

// The pointers are borrowed; each stays valid until its mark is removed.
std::vector<TSynEditMark*> TSynEditMarkList::MarksOfLine(int line) const {
  std::vector<TSynEditMark*> result;
  for (const auto& m : marks_)
    if (m->Line == line) result.push_back(m.get());
  return result;
}

}  // namespace qb::ide::editor
