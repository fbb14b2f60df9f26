/*
 * Renumbers one mark's line by plain arithmetic: deletion (5, 3) keeps 5, drops 6 and 7, turns 8
 * into 5.
 */
#include "ide/editor/page/line_marks.h"

namespace qb::ide::editor {

int LineAfterInsertion(int line, int first, int count) {
  if (count <= 0 || line < first) return line;
  return line + count;
}

std::optional<int> LineAfterDeletion(int line, int first, int count) {
  if (count <= 0 || line <= first) return line;
  if (line < first + count) return std::nullopt;
  return line - count;
}

}  // namespace qb::ide::editor
