// The breakpoints the user set, kept as the simulator's stop checks read
// them: toggled by line or listing address, removed, cleared and moved with
// the lines of their file when lines are inserted or deleted there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compiler/sim/debugger.h"

namespace qb::ide {

class TBreakpointModel {
 public:
  const TBreakPointList& Items() const { return FItems; }
  int Count() const { return static_cast<int>(FItems.size()); }
  const TBreakPoint& Item(int i) const { return FItems[static_cast<size_t>(i)]; }

  // The row with this line and unit (unit compared without regard to case)
  // goes; without one a row is added: kind 1 with the address given, kind 0
  // with the line negated as its line-or-address, kind 2 when the unit is
  // empty. True when a row was added.
  bool Toggle(const std::string& unit, int64_t line, bool hasAddress = false, int64_t address = 0);
  int IndexOf(const std::string& unit, int64_t line) const;
  void Delete(int index);
  void Clear();
  // A row as a stored breakpoints file gives it.
  void Add(const TBreakPoint& item);
  // All rows at once, as a stored breakpoints file gives them: one change
  // told.
  void Assign(TBreakPointList items);
  // The check box of a row: kinds 0 and 1 take the state (true when it
  // changed); a row of kind 2 stays enabled.
  bool SetEnabled(int index, bool enabled);
  // The rows in a new order: order[i] is the old index of the new row i
  // (a permutation of 0..Count()-1; anything else changes nothing).
  void Reorder(const std::vector<int>& order);

  // Lines of the unit changed as the editor reports it: delta > 0 lines were
  // inserted at `first`, delta < 0 -delta lines were deleted after `first`.
  // Rows before `first` stay; an insertion moves rows from `first` on down;
  // a deletion keeps the row on `first`, removes rows strictly between
  // `first` and first - delta (each reported through onRemoved before it
  // goes) and moves later rows up.
  void ShiftLines(const std::string& unit, int first, int delta,
                  const std::function<void(const TBreakPoint&)>& onRemoved = {});

  // The unit's file took another name (Save As of its page, Rename File):
  // its rows take the new unit name; a row the new name has on the same
  // line already is not doubled.
  void RenameUnit(const std::string& from, const std::string& to);

  // Told after every change of the rows.
  void SetOnBreakpointChange(std::function<void()> handler) { FOnChange = std::move(handler); }

 private:
  void Changed() {
    if (FOnChange) FOnChange();
  }
  TBreakPointList FItems;
  std::function<void()> FOnChange;
};

}  // namespace qb::ide
