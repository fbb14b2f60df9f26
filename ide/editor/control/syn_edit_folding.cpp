// Code folding of the editor control: the line/row mapping, fold marks,
// shifting regions with inserted and deleted lines, and region replacement.
// Only usable regions (a start line and a later end line) take part; a
// block that was never closed (EndLine -1) is left out of every mapping.
#include <algorithm>
#include <set>

#include "ide/editor/control/syn_edit.h"
#include "platform/text.h"

namespace qb::ide::editor {

int TCustomSynEdit::RowToLine(int row) const {
  int hidden = 0;
  int result = row;
  const auto& regions = foldRegions_;
  for (size_t i = 0; i < regions.size(); ++i) {
    const TFoldRegion* r = regions[i];
    if (!r->IsUsable()) continue;
    int line = row + hidden;
    if (r->StartLine >= line) return line;
    if (!r->Collapsed) continue;
    hidden += r->EndLine - r->StartLine;
    result = row + hidden;
    while (i + 1 < regions.size() && regions[i + 1]->EndLine <= r->EndLine) ++i;
  }
  return result;
}

int TCustomSynEdit::LineToRow(int line) const {
  int hidden = 0;
  const TFoldRegion* last = nullptr;
  for (const TFoldRegion* r : foldRegions_) {
    if (!r->IsUsable()) continue;
    if (last && r->StartLine < last->EndLine) continue;
    if (r->StartLine > line || !r->Collapsed) continue;
    hidden += line < r->EndLine ? line - r->StartLine : r->EndLine - r->StartLine;
    last = r;
  }
  return line - hidden;
}

int TCustomSynEdit::GetDisplayLineCount() const { return LineToRow(lines_->Count()); }

// ------------------------------------------------------------- display rows
//
// With word wrap a row takes the display rows its line is cut into. The
// display row of a row is the number of display rows of the shown lines
// above its line, plus one; the lines hidden by collapsed regions are found
// with the same walk over the regions as LineToRow.

int TCustomSynEdit::HiddenDisplayRowsBefore(int line) const {
  int hidden = 0;
  const TFoldRegion* last = nullptr;
  for (const TFoldRegion* r : foldRegions_) {
    if (!r->IsUsable()) continue;
    if (last && r->StartLine < last->EndLine) continue;
    if (r->StartLine >= line || !r->Collapsed) continue;
    int end = std::min(r->EndLine, line - 1);
    hidden += wrap_->RowsBefore(end + 1) - wrap_->RowsBefore(r->StartLine + 1);
    last = r;
  }
  return hidden;
}

int TCustomSynEdit::RowToDisplayRow(int row) const {
  if (!wrap_ || row < 1) return row;
  int line = RowToLine(row);
  int end = lines_->Count() + 1;
  int shown = std::min(line, end);
  // Rows below the text count one display row each.
  return wrap_->RowsBefore(shown) - HiddenDisplayRowsBefore(shown) + 1 + (line - shown);
}

int TCustomSynEdit::DisplayRowToRow(int displayRow) const {
  int part = 0;
  return DisplayRowToRow(displayRow, part);
}

int TCustomSynEdit::DisplayRowToRow(int displayRow, int& part) const {
  part = 0;
  if (!wrap_ || displayRow < 1) return displayRow;
  const int count = lines_->Count();
  int line = 1;       // the first line of the current stretch of shown lines
  int displayed = 0;  // display rows above it
  int rows = 0;       // rows above it
  // Finds the display row in the shown lines line .. last.
  auto within = [&](int last, int& row) {
    int base = wrap_->RowsBefore(line);
    int stretch = wrap_->RowsBefore(last + 1) - base;
    if (displayRow > displayed + stretch) {
      displayed += stretch;
      rows += last - line + 1;
      return false;
    }
    int wanted = base + (displayRow - displayed);  // 1-based among all lines
    // The last line whose rows start before the wanted one.
    int low = line, high = last;
    while (low < high) {
      int middle = (low + high + 1) / 2;
      if (wrap_->RowsBefore(middle) < wanted) low = middle;
      else high = middle - 1;
    }
    part = wanted - 1 - wrap_->RowsBefore(low);
    row = rows + (low - line) + 1;
    return true;
  };
  const TFoldRegion* last = nullptr;
  int row = 0;
  for (const TFoldRegion* r : foldRegions_) {
    if (!r->IsUsable()) continue;
    if (last && r->StartLine < last->EndLine) continue;
    if (!r->Collapsed || r->StartLine > count) continue;
    // A region opening on the closing line of the one before hides its
    // lines as well, with no shown line of its own.
    if (r->StartLine >= line && within(r->StartLine, row)) return row;
    line = std::max(line, std::min(r->EndLine, count) + 1);
    last = r;
  }
  if (line <= count && within(count, row)) return row;
  // Below the text: one row per display row.
  return rows + (displayRow - displayed);
}

int TCustomSynEdit::DisplayRowsOfRow(int row) const {
  if (!wrap_) return 1;
  int line = RowToLine(row);
  return line >= 1 && line <= lines_->Count() ? wrap_->RowCount(line) : 1;
}

int TCustomSynEdit::DisplayRowCount() const {
  if (!wrap_) return GetDisplayLineCount();
  int count = lines_->Count();
  if (count == 0) return 0;
  return wrap_->TotalRows() - HiddenDisplayRowsBefore(count + 1);
}

int TCustomSynEdit::DisplayRowLength(int displayRow) const {
  int part = 0;
  int line = RowToLine(DisplayRowToRow(displayRow, part));
  if (line < 1 || line > lines_->Count()) return 0;
  if (!wrap_) return ExpandedLength(LineText(line), tabWidth_);
  return wrap_->RowDisplayWidth(line, part);
}

TFoldRegion* TCustomSynEdit::FoldRegionAt(int line) const {
  for (TFoldRegion* r : foldRegions_)
    if (r->IsUsable() && r->StartLine <= line && line <= r->EndLine) return r;
  return nullptr;
}

TFoldRegion* TCustomSynEdit::FoldRegionStartingAt(int line) const {
  for (TFoldRegion* r : foldRegions_)
    if (r->StartLine == line) return r;
  return nullptr;
}

TFoldRegion* TCustomSynEdit::FoldRegionEndingAt(int line) const {
  for (TFoldRegion* r : foldRegions_)
    if (r->EndLine == line) return r;
  return nullptr;
}

bool TCustomSynEdit::IsInCollapsedRegion(int line, TFoldRegion*& region) const {
  for (TFoldRegion* r : foldRegions_)
    if (r->IsUsable() && r->StartLine < line && line <= r->EndLine) {
      region = r;
      return r->Collapsed;
    }
  return false;
}

void TCustomSynEdit::ExpandFoldRegionsAt(int line) {
  for (TFoldRegion* r : foldRegions_)
    if (r->IsUsable() && r->StartLine <= line && line <= r->EndLine) r->Collapsed = false;
}

int TCustomSynEdit::FoldMarkOfLine(int line) const {
  int mark = 0;
  for (const TFoldRegion* r : foldRegions_) {
    if (!r->IsUsable()) continue;
    if (line == r->StartLine) {
      if (r->Collapsed) return 4;
      mark = 5;
    }
    if (r->StartLine < line && line < r->EndLine) {
      if (r->Collapsed) return 2;
      if (mark == 0) mark = 3;
    }
    if (line == r->EndLine) mark = 1;
  }
  return mark;
}

void TCustomSynEdit::ShiftFoldRegionsDown(int line, int count) { ShiftFoldRegions(line, count, true); }

void TCustomSynEdit::ShiftFoldRegionsUp(int line, int count) { ShiftFoldRegions(line, count, false); }

// Inserting count lines before line moves every line number n >= line to
// n + count. Deleting the lines line .. line + count - 1 has the effect of
// deleting line `line` count times: later lines move up by count, and a
// start or end that lay on a deleted line ends on line - 1. A region then
// left without a line of its own below its start (EndLine <= StartLine), one
// whose start would fall above line 1, and one whose start was deleted and
// would land on a line that already starts a region are dropped from the
// list until the next parse replaces the regions.
void TCustomSynEdit::ShiftFoldRegions(int line, int count, bool down) {
  if (count <= 0 || foldRegions_.empty()) return;
  auto moved = [&](int n) {
    if (n < line) return n;
    if (down) return n + count;
    return n >= line + count ? n - count : line - 1;
  };
  struct TShift {
    TFoldRegion* region;
    int start, end;
    bool startDeleted;
  };
  std::vector<TShift> shifts;
  shifts.reserve(foldRegions_.size());
  for (TFoldRegion* r : foldRegions_) {
    TShift s{r, r->StartLine, r->EndLine, false};
    if (r->StartLine >= 1) {
      s.start = moved(r->StartLine);
      s.startDeleted = !down && r->StartLine >= line && r->StartLine < line + count;
      if (r->EndLine >= 0) s.end = moved(r->EndLine);
    }
    shifts.push_back(s);
  }
  lines_->BeginUpdate();
  // Detach first: the line list may already have moved the objects.
  for (const TShift& s : shifts)
    if (s.start != s.region->StartLine && lines_->Objects(s.region->StartLine - 1) == s.region)
      lines_->PutObject(s.region->StartLine - 1, nullptr);
  std::set<int> starts;
  for (const TShift& s : shifts)
    if (!s.startDeleted && s.region->StartLine >= 1) starts.insert(s.start);
  TFoldRegions kept;
  kept.reserve(shifts.size());
  for (const TShift& s : shifts) {
    TFoldRegion* r = s.region;
    bool drop = r->StartLine >= 1 && (s.start < 1 || (s.end >= 0 && s.end <= s.start));
    if (s.startDeleted && !drop) {
      drop = starts.count(s.start) > 0;
      if (!drop) starts.insert(s.start);
    }
    if (drop) {
      if (lines_->Objects(r->StartLine - 1) == r) lines_->PutObject(r->StartLine - 1, nullptr);
      TFoldRegion* at = lines_->Objects(s.start - 1);
      if (at == r) lines_->PutObject(s.start - 1, nullptr);
      continue;
    }
    bool startMoved = s.start != r->StartLine;
    r->StartLine = s.start;
    r->EndLine = s.end;
    if (startMoved) AttachRegion(r);
    kept.push_back(r);
  }
  foldRegions_ = std::move(kept);
  lines_->EndUpdate();
}

void TCustomSynEdit::AttachRegion(TFoldRegion* region) {
  if (region->StartLine >= 1 && region->StartLine <= lines_->Count())
    lines_->PutObject(region->StartLine - 1, region);
}

void TCustomSynEdit::AddFoldDefinition(std::string_view open, std::string_view close, uint8_t flag) {
  auto definition = std::make_unique<TFoldRangeDefinition>();
  definition->SetOpenText(platform::AnsiLowerCase(open));
  definition->SetCloseText(platform::AnsiLowerCase(close));
  definition->Flag = flag;
  foldDefinitions_.push_back(std::move(definition));
}

void TCustomSynEdit::ClearFoldDefinitions() {
  while (!foldDefinitions_.empty()) foldDefinitions_.pop_back();
}

std::vector<int> TCustomSynEdit::DetachFoldRegions() {
  // Caret and selection keep their lines: without regions a row is a line.
  caret_.Line = RowToLine(caret_.Line);
  blockBegin_.Line = RowToLine(blockBegin_.Line);
  blockEnd_.Line = RowToLine(blockEnd_.Line);
  TFoldRegions old = std::move(foldRegions_);
  foldRegions_.clear();
  std::vector<int> collapsed;
  lines_->BeginUpdate();
  for (TFoldRegion* r : old) {
    if (r->StartLine >= 1 && r->StartLine <= lines_->Count() && lines_->Objects(r->StartLine - 1) == r)
      lines_->PutObject(r->StartLine - 1, nullptr);
    if (r->Collapsed) collapsed.push_back(r->StartLine);
  }
  // Regions are no text: the line list's change notice, which drops the
  // selection after an edit, leaves this one as it was.
  const auto begin = blockBegin_, end = blockEnd_;
  lines_->EndUpdate();
  blockBegin_ = begin;
  blockEnd_ = end;
  return collapsed;
}

void TCustomSynEdit::AttachFoldRegions(const TFoldRegions& regions, const std::vector<int>& collapsedStartLines) {
  // Caret and selection stay on their lines (or the rows that show them).
  caret_.Line = RowToLine(caret_.Line);
  blockBegin_.Line = RowToLine(blockBegin_.Line);
  blockEnd_.Line = RowToLine(blockEnd_.Line);
  lines_->BeginUpdate();
  for (TFoldRegion* r : regions) {
    AttachRegion(r);
    if (std::find(collapsedStartLines.begin(), collapsedStartLines.end(), r->StartLine) !=
        collapsedStartLines.end())
      r->Collapsed = true;
  }
  foldRegions_ = regions;
  caret_.Line = LineToRow(caret_.Line);
  blockBegin_.Line = LineToRow(blockBegin_.Line);
  blockEnd_.Line = LineToRow(blockEnd_.Line);
  const auto begin = blockBegin_, end = blockEnd_;
  lines_->EndUpdate();
  blockBegin_ = begin;
  blockEnd_ = end;
  InvalidateAll();
}

void TCustomSynEdit::GotoLineAndCenter(int line) {
  ExpandFoldRegionsAt(line);
  InvalidateAll();
  SetCaretXYEx(false, {1, LineToRow(line)});
  if (HasSelection()) InvalidateRows(GetBlockBegin().Line, GetBlockEnd().Line);
  blockBegin_ = blockEnd_ = caret_;
  ScrollCaretIntoView(true);
}

bool TCustomSynEdit::FoldGutterClick(int x, int row) {
  if (x < gutterExtent_ - 12) return false;
  int line = RowToLine(row);
  TFoldRegion* region = lines_->Objects(line - 1);
  if (!region || !region->IsUsable()) return false;
  region->Collapsed = !region->Collapsed;
  InvalidateAll();
  InvalidateGutterRows(LineToRow(region->StartLine), LineToRow(region->EndLine));
  return true;
}

}  // namespace qb::ide::editor
