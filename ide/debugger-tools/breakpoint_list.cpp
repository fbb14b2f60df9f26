/*
 * Keeps the breakpoint rows in one ordered list and tells a single listener when they change. A
 * row is found by line and unit name, with the name compared without regard to case. An index is
 * only a position in the list, so a deletion or a reorder makes indexes held elsewhere stale. The
 * listener is called after an edit is complete, so it can read the whole list from inside the
 * call.
 */
#include "ide/debugger-tools/breakpoint_list.h"

#include "ide/editor/page/line_marks.h"
#include "platform/text.h"

namespace qb::ide {


int TBreakpointModel::IndexOf(const std::string& unit, int64_t line) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Line == line && platform::SameText(FItems[i].UnitName, unit)) return static_cast<int>(i);
  return -1;
}

bool TBreakpointModel::Toggle(const std::string& unit, int64_t line, bool hasAddress, int64_t address) {
  const int at = IndexOf(unit, line);
  if (at >= 0) {
    Delete(at);
    return false;
  }
  TBreakPoint b;
  b.Line = line;
  b.UnitName = unit;
  b.LineOrAddress = hasAddress ? address : -line;
  b.Enabled = 1;
  // An empty unit decides first: such a row is kind 2 even when an address was given.
  b.Kind = unit.empty() ? 2 : hasAddress ? 1 : 0;
  FItems.push_back(b);
  Changed();
  return true;
}

void TBreakpointModel::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TBreakpointModel::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TBreakpointModel::Add(const TBreakPoint& item) {
  FItems.push_back(item);
  Changed();
}

void TBreakpointModel::Assign(TBreakPointList items) {
  if (items.empty() && FItems.empty()) return;
  FItems = std::move(items);
  Changed();
}

bool TBreakpointModel::SetEnabled(int index, bool enabled) {
  if (index < 0 || index >= Count()) return false;
  TBreakPoint& b = FItems[static_cast<size_t>(index)];
  // For kind 2 the wanted state is replaced by 1, so a request to disable it normally returns
  // false. A kind 2 row added with Enabled 0 turns to 1 on the next call, whatever was asked.
  const uint8_t value = b.Kind == 2 ? 1 : (enabled ? 1 : 0);
  if (b.Enabled == value) return false;
  b.Enabled = value;
  Changed();
  return true;
}

void TBreakpointModel::Reorder(const std::vector<int>& order) {
  if (order.size() != FItems.size()) return;
  std::vector<bool> seen(order.size(), false);
  for (int i : order) {
    // With the sizes equal, an order without repeats or out-of-range entries must be a
    // permutation. For three rows, {0, 0, 2} is refused at the second 0, before anything has
    // moved.
    if (i < 0 || i >= Count() || seen[static_cast<size_t>(i)]) return;
    seen[static_cast<size_t>(i)] = true;
  }
  TBreakPointList sorted;
  sorted.reserve(FItems.size());
  for (int i : order) sorted.push_back(FItems[static_cast<size_t>(i)]);
  FItems.swap(sorted);
  Changed();
}

void TBreakpointModel::RenameUnit(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || from == to) return;
  bool changed = false;
  for (size_t i = 0; i < FItems.size();) {
    if (!platform::SameText(FItems[i].UnitName, from)) {
      ++i;
      continue;
    }
    const int64_t line = FItems[i].Line;
    const int held = IndexOf(to, line);
    // When the names differ only in case, the search can find row i itself; that row must be
    // renamed, not erased. After an erase i stays, because the next row has slid into its place.
    if (held >= 0 && size_t(held) != i) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      FItems[i].UnitName = to;
      ++i;
    }
    changed = true;
  }
  if (changed) Changed();
}

void TBreakpointModel::ShiftLines(const std::string& unit, int first, int delta,
                                  const std::function<void(const TBreakPoint&)>& onRemoved) {
  if (delta == 0) return;
  bool changed = false;
  for (size_t i = 0; i < FItems.size();) {
    TBreakPoint& b = FItems[i];
    if (!platform::SameText(b.UnitName, unit)) {
      ++i;
      continue;
    }
    const int line = static_cast<int>(b.Line);
    if (delta > 0) {
      b.Line = editor::LineAfterInsertion(line, first, delta);
    } else if (std::optional<int> to = editor::LineAfterDeletion(line, first, -delta)) {
      b.Line = *to;
    } else {
      // The handler gets a reference into the list, valid only until the erase below, so it must
      // copy what it keeps and must not change the model.
      if (onRemoved) onRemoved(b);
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
      continue;
    }
    if (b.Line != line) {
      // A kind 0 row holds its negated line and has to follow it: moved from 10 to 13, it goes
      // from -10 to -13. A kind 1 row keeps its address.
      if (b.Kind == 0) b.LineOrAddress = -b.Line;
      changed = true;
    }
    ++i;
  }
  if (changed) Changed();
}

}  // namespace qb::ide
