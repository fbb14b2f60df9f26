#include "ide/editor/view/paint_rows.h"

#include <algorithm>

namespace qb::ide::editor {

TPaintRows::TPaintRows(const TCustomSynEdit& editor, int firstRow, int lastRow)
    : firstRow_(firstRow), lastRow_(std::max(lastRow, firstRow - 1)) {
  const TFoldRegions& regions = editor.FoldRegions();
  int count = lastRow_ - firstRow_ + 3;
  lines_.resize(count);
  info_.resize(count);

  // The lines: RowToLine once, then a cursor. The row after the one showing
  // line L shows the line after the first collapsed region starting on L
  // (its nested regions are hidden with it), or L + 1.
  int line = editor.RowToLine(firstRow_ - 1);
  size_t next = 0;
  for (int k = 0; k < count; ++k) {
    lines_[k] = line;
    while (next < regions.size() && regions[next]->StartLine < line) ++next;
    int following = line + 1;
    for (size_t i = next; i < regions.size() && regions[i]->StartLine == line; ++i)
      if (regions[i]->IsUsable() && regions[i]->Collapsed) {
        following = regions[i]->EndLine + 1;
        break;
      }
    line = following;
  }

  // Display rows: the first found once, then each row's parts added.
  displayRows_.resize(count);
  parts_.resize(count);
  const TSynWordWrapPlugin* wrap = editor.WrapPlugin();
  int lineCount = editor.Lines().Count();
  int display = editor.RowToDisplayRow(firstRow_ - 1);
  for (int k = 0; k < count; ++k) {
    int l = lines_[k];
    parts_[k] = wrap && l >= 1 && l <= lineCount ? wrap->RowCount(l) : 1;
    displayRows_[k] = display;
    display += parts_[k];
  }

  // The per-line answers in one walk over the regions, in list order.
  std::vector<std::pair<int, int>> order;  // (line, index) sorted by line
  order.reserve(count);
  for (int k = 0; k < count; ++k) order.emplace_back(lines_[k], k);
  std::sort(order.begin(), order.end());
  int lowest = order.front().first, highest = order.back().first;
  for (TFoldRegion* r : regions) {
    if (r->StartLine > highest) continue;
    bool usable = r->IsUsable();
    if (!usable) {
      auto it = std::lower_bound(order.begin(), order.end(), std::make_pair(r->StartLine, -1));
      for (; it != order.end() && it->first == r->StartLine; ++it)
        if (!info_[it->second].starting) info_[it->second].starting = r;
      continue;
    }
    if (r->EndLine < lowest) continue;
    auto it = std::lower_bound(order.begin(), order.end(), std::make_pair(r->StartLine, -1));
    for (; it != order.end() && it->first <= r->EndLine; ++it) {
      int l = it->first;
      TLineInfo& info = info_[it->second];
      if (l == r->StartLine && !info.starting) info.starting = r;
      if (r->StartLine < l) {
        if (!info.inDecided) {
          info.inDecided = true;
          info.inCollapsed = r->Collapsed;
        }
        if (l < r->EndLine) info.guides.push_back(r);
      }
      if (info.markDone) continue;
      if (l == r->StartLine) {
        if (r->Collapsed) {
          info.mark = 4;
          info.markDone = true;
          continue;
        }
        info.mark = 5;
      }
      if (r->StartLine < l && l < r->EndLine) {
        if (r->Collapsed) {
          info.mark = 2;
          info.markDone = true;
          continue;
        }
        if (info.mark == 0) info.mark = 3;
      }
      if (l == r->EndLine) info.mark = 1;
    }
  }
}

}  // namespace qb::ide::editor
