// What one paint needs to know of the rows it draws, found with one walk
// over the fold regions instead of one walk per row: the line each row
// shows, the fold mark of those lines, whether a line lies in a collapsed
// region, the region starting on it and the regions whose indent guide
// crosses it. The answers equal RowToLine, FoldMarkOfLine,
// IsInCollapsedRegion and FoldRegionStartingAt of the control, so the
// painting cost follows the number of visible rows, not rows times regions.
// With word wrap it also knows each row's first display row and the number
// of display rows it takes.
#pragma once

#include <vector>

#include "ide/editor/control/syn_edit.h"

namespace qb::ide::editor {

class TPaintRows {
 public:
  // Rows firstRow .. lastRow (inclusive); the rows just above and below are
  // covered too, for the fold-bar shapes.
  TPaintRows(const TCustomSynEdit& editor, int firstRow, int lastRow);

  int FirstRow() const { return firstRow_; }
  int LastRow() const { return lastRow_; }
  // The buffer line of a row in firstRow - 1 .. lastRow + 1.
  int LineOfRow(int row) const { return lines_[row - firstRow_ + 1]; }
  // FoldMarkOfLine of that line; 0 for a row outside the text.
  int MarkOfRow(int row) const { return info_[row - firstRow_ + 1].mark; }
  // IsInCollapsedRegion of the row's line.
  bool RowInCollapsedRegion(int row) const { return info_[row - firstRow_ + 1].inCollapsed; }
  // FoldRegionStartingAt of the row's line.
  TFoldRegion* RegionStartingAtRow(int row) const { return info_[row - firstRow_ + 1].starting; }
  // The usable regions with StartLine < line < EndLine, in list order.
  const std::vector<TFoldRegion*>& GuidesOfRow(int row) const { return info_[row - firstRow_ + 1].guides; }
  // The first display row of a row and the number of display rows it takes
  // (RowToDisplayRow and DisplayRowsOfRow; 1 each without word wrap).
  int DisplayRowOfRow(int row) const { return displayRows_[row - firstRow_ + 1]; }
  int PartsOfRow(int row) const { return parts_[row - firstRow_ + 1]; }

 private:
  struct TLineInfo {
    int mark = 0;
    bool markDone = false;
    bool inCollapsed = false;
    bool inDecided = false;
    TFoldRegion* starting = nullptr;
    std::vector<TFoldRegion*> guides;
  };
  int firstRow_, lastRow_;
  std::vector<int> lines_;
  std::vector<int> displayRows_;
  std::vector<int> parts_;
  std::vector<TLineInfo> info_;
};

}  // namespace qb::ide::editor
