/*
 * Splits the open and close texts of a fold definition into words at blanks; each setter renews
 * text, words and numbers together, so that the lists keep equal length.
 */
#include "ide/editor/control/code_folding.h"

namespace qb::ide::editor {

namespace {
std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}
}  // namespace

void TFoldRangeDefinition::SetOpenText(std::string_view text) {
  openText_.assign(text);
  openWords_ = SplitAtBlanks(text);
  // Numbers attached to the earlier words are dropped; each new word starts at 0.
  OpenWordObjects.assign(openWords_.size(), 0);
}

void TFoldRangeDefinition::SetCloseText(std::string_view text) {
  closeText_.assign(text);
  closeWords_ = SplitAtBlanks(text);
  CloseWordObjects.assign(closeWords_.size(), 0);
}

}  // namespace qb::ide::editor
