/*
 * Splits buffer lines into display rows and answers row questions from two caches: the cuts of
 * each line and running row totals. Cuts are renewed at once when a change is reported, while the
 * totals wait until RowsBefore needs them and are then rebuilt from the entry marked by
 * validUpTo_. LinesInserted and LinePut read the line list, so the list must already hold the new
 * text when they are called. Indexes that don't fit the cached lines lead to a full Reset.
 */
#include "ide/editor/control/syn_edit_wrap.h"

#include <algorithm>
#include <cstring>

#include "ide/editor/control/syn_edit_string_list.h"
#include "ide/editor/control/syn_edit_text.h"

namespace qb::ide::editor {

namespace {

// A row may end after these.
bool IsBreak(char c) { return IsBlank(c) || (c != '\0' && std::strchr(",;.:)]}+-*/=<>&|!?", c) != nullptr); }

}  // namespace

// The list is held by reference and read again on later changes, so it must outlive the plug-in.
TSynWordWrapPlugin::TSynWordWrapPlugin(const TSynEditStringList& lines, int width)
    : lines_(lines), width_(std::max(width, 1)) {
  Reset();
}

void TSynWordWrapPlugin::SetWidth(int columns) {
  columns = std::max(columns, 1);
  if (columns == width_) return;
  width_ = columns;
  Reset();
}

// Works greedily, row by row; next is at least s + 1, so the loop ends at any width. For "one two
// three" at width 6, e stops at 6, p steps back to 4, just after the blank, and the cuts are {4,
// 4} and {8, 8}.
std::vector<TSynWordWrapPlugin::TCut> TSynWordWrapPlugin::CutLine(std::string_view text, int width, int tabWidth) {
  std::vector<TCut> cuts;
  const int n = static_cast<int>(text.size());
  width = std::max(width, 1);
  tabWidth = std::max(tabWidth, 1);
  // starts[i]: the display column (0-based) where character i begins.
  std::vector<int> starts(n + 1);
  int column = 0;
  for (int i = 0; i < n; ++i) {
    starts[i] = column;
    // A tab runs to the next multiple of tabWidth: at column 5 with tab width 4 it takes 4 - 1 = 3
    // columns and ends at 8.
    column += text[i] == '\t' ? tabWidth - column % tabWidth : 1;
  }
  starts[n] = column;
  int s = 0;
  while (s < n) {
    // The characters s .. e - 1 fit (the first one always).
    int e = s + 1;
    while (e < n && starts[e + 1] - starts[s] <= width) ++e;
    if (e >= n) break;
    int next = e;
    if (IsBlank(text[e])) {
      // Blanks at the edge hang at the end of the row.
      while (next < n && IsBlank(text[next])) ++next;
      // Blanks that run to the end of the text make no cut, or the line would gain an empty last
      // row.
      if (next >= n) break;
    } else {
      // After the last break character that fits, not before the row's
      // second character.
      int p = e;
      while (p > s + 1 && !IsBreak(text[p - 1])) --p;
      // When the search came down to s + 1, next stays at e: "-abcdef" at width 4 is cut after
      // "-abc", not after the minus.
      if (p > s + 1) next = p;
    }
    cuts.push_back({next, starts[next]});
    s = next;
  }
  return cuts;
}

void TSynWordWrapPlugin::Reset() {
  cuts_.assign(lines_.Count(), {});
  for (int i = 0; i < lines_.Count(); ++i) cuts_[i] = CutLine(lines_.Get(i), width_, lines_.TabWidth());
  validUpTo_ = 0;
}

void TSynWordWrapPlugin::LinesInserted(int index, int count) {
  if (count <= 0 || index < 0 || index > static_cast<int>(cuts_.size())) {
    Reset();
    return;
  }
  cuts_.insert(cuts_.begin() + index, count, {});
  for (int i = index; i < index + count && i < lines_.Count(); ++i)
    cuts_[i] = CutLine(lines_.Get(i), width_, lines_.TabWidth());
  // rowsBefore_[index] counts only the lines above index, so it is still right; the entries after
  // it are not.
  validUpTo_ = std::min(validUpTo_, index);
}

void TSynWordWrapPlugin::LinesDeleted(int index, int count) {
  if (count <= 0 || index < 0 || index + count > static_cast<int>(cuts_.size())) {
    Reset();
    return;
  }
  cuts_.erase(cuts_.begin() + index, cuts_.begin() + index + count);
  // An insertion and a deletion of equal size between two queries leave rowsBefore_ with a fitting
  // size, so only this mark tells Recount that the totals are stale.
  validUpTo_ = std::min(validUpTo_, index);
}

bool TSynWordWrapPlugin::LinePut(int index) {
  if (index < 0 || index >= static_cast<int>(cuts_.size()) || index >= lines_.Count()) {
    Reset();
    return true;
  }
  std::vector<TCut> cuts = CutLine(lines_.Get(index), width_, lines_.TabWidth());
  bool changed = cuts.size() != cuts_[index].size();
  cuts_[index] = std::move(cuts);
  // The totals depend on the number of rows alone; cuts that merely moved leave them valid.
  if (changed) validUpTo_ = std::min(validUpTo_, index);
  return changed;
}

void TSynWordWrapPlugin::Recount() const {
  const int n = static_cast<int>(cuts_.size());
  if (static_cast<int>(rowsBefore_.size()) != n + 1) {
    rowsBefore_.resize(n + 1);
    validUpTo_ = 0;
  }
  rowsBefore_[0] = 0;
  // Lines with 0, 2 and 1 cuts give the totals 0, 1, 4, 6.
  for (int i = validUpTo_; i < n; ++i) rowsBefore_[i + 1] = rowsBefore_[i] + static_cast<int>(cuts_[i].size()) + 1;
  validUpTo_ = n;
}

int TSynWordWrapPlugin::RowCount(int line) const {
  if (line < 1 || line > static_cast<int>(cuts_.size())) return 1;
  return static_cast<int>(cuts_[line - 1].size()) + 1;
}

int TSynWordWrapPlugin::RowsBefore(int line) const {
  const int n = static_cast<int>(cuts_.size());
  if (validUpTo_ < n || static_cast<int>(rowsBefore_.size()) != n + 1) Recount();
  line = std::clamp(line, 1, n + 1);
  return rowsBefore_[line - 1];
}

int TSynWordWrapPlugin::RowStart(int line, int row) const {
  if (line < 1 || line > static_cast<int>(cuts_.size()) || row <= 0) return 0;
  const std::vector<TCut>& cuts = cuts_[line - 1];
  return cuts[std::min(row, static_cast<int>(cuts.size())) - 1].Char;
}

int TSynWordWrapPlugin::RowDisplayStart(int line, int row) const {
  if (line < 1 || line > static_cast<int>(cuts_.size()) || row <= 0) return 0;
  const std::vector<TCut>& cuts = cuts_[line - 1];
  return cuts[std::min(row, static_cast<int>(cuts.size())) - 1].Display;
}

int TSynWordWrapPlugin::RowDisplayWidth(int line, int row) const {
  if (line < 1 || line > static_cast<int>(cuts_.size())) return 0;
  const std::vector<TCut>& cuts = cuts_[line - 1];
  int count = static_cast<int>(cuts.size()) + 1;
  row = std::clamp(row, 0, count - 1);
  int start = row == 0 ? 0 : cuts[row - 1].Display;
  int end = row + 1 < count ? cuts[row].Display : ExpandedLength(lines_.Get(line - 1), lines_.TabWidth());
  return end - start;
}

// With cuts at characters 4 and 8, column 4 (character 3) is in row 0, column 5 in row 1 and
// column 20 in row 2.
int TSynWordWrapPlugin::RowOfColumn(int line, int column) const {
  if (line < 1 || line > static_cast<int>(cuts_.size())) return 0;
  const std::vector<TCut>& cuts = cuts_[line - 1];
  // The number of rows after the first that start at or before the column.
  auto it = std::upper_bound(cuts.begin(), cuts.end(), column - 1,
                             [](int character, const TCut& cut) { return character < cut.Char; });
  return static_cast<int>(it - cuts.begin());
}

}  // namespace qb::ide::editor
