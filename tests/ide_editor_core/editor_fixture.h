// A small editor with numbered lines and fold regions owned by the test, as
// the background parser owns them for the editor page.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ide/editor/control/syn_edit.h"

namespace qb::ide::editor::testing {

// "line1" CR LF "line2" ... "lineN".
inline std::string NumberedText(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += "\r\n";
    text += "line" + std::to_string(i);
  }
  return text;
}

struct EditorFixture {
  TCustomSynEdit ed;
  std::vector<std::unique_ptr<TFoldRegion>> owned;

  explicit EditorFixture(int lineCount = 0) {
    if (lineCount > 0) ed.Lines().SetText(NumberedText(lineCount));
  }

  // Regions as (start, end, collapsed), in the parser's order.
  void SetRegions(const std::vector<std::tuple<int, int, bool>>& regions) {
    ed.DetachFoldRegions();
    owned.clear();
    TFoldRegions list;
    for (auto [start, end, collapsed] : regions) {
      auto r = std::make_unique<TFoldRegion>();
      r->StartLine = start;
      r->EndLine = end;
      r->Collapsed = collapsed;
      list.push_back(r.get());
      owned.push_back(std::move(r));
    }
    ed.AttachFoldRegions(list, {});
  }

  TFoldRegion* Region(int index) { return owned[index].get(); }

  // (start, end) of the regions the control still lists.
  std::vector<std::pair<int, int>> Listed() const {
    std::vector<std::pair<int, int>> result;
    for (const TFoldRegion* r : ed.FoldRegions()) result.emplace_back(r->StartLine, r->EndLine);
    return result;
  }
};

}  // namespace qb::ide::editor::testing
