// Fold regions and fold definitions. The regions belong to the editor page's
// background parser; the editor only references them, each also stored as
// the object of its start line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::ide::editor {

// Open and close words of a foldable block; both texts are split at blanks.
class TFoldRangeDefinition {
 public:
  const std::string& CloseText() const { return closeText_; }
  const std::string& OpenText() const { return openText_; }
  void SetOpenText(std::string_view text);
  void SetCloseText(std::string_view text);
  // The words, and beside each a number the background parse attaches.
  const std::vector<std::string>& OpenWords() const { return openWords_; }
  const std::vector<std::string>& CloseWords() const { return closeWords_; }
  std::vector<int> OpenWordObjects;
  std::vector<int> CloseWordObjects;
  uint8_t Flag = 1;

 private:
  std::string closeText_;
  std::string openText_;
  std::vector<std::string> openWords_;
  std::vector<std::string> closeWords_;
};

// Owns its definitions.
using TFoldDefinitions = std::vector<std::unique_ptr<TFoldRangeDefinition>>;

class TFoldRegion {
 public:
  const TFoldRangeDefinition* Definition = nullptr;
  int StartLine = -1;
  int EndLine = -1;
  int StartColumn = -1;
  int EndColumn = -1;
  bool Collapsed = false;

  // A region takes part in folding only when it has a start line and closes
  // on a later line; a block that was never closed keeps EndLine -1.
  bool IsUsable() const { return StartLine >= 1 && EndLine > StartLine; }
};

// The control's ordered list of regions; it does not own them.
using TFoldRegions = std::vector<TFoldRegion*>;

}  // namespace qb::ide::editor
