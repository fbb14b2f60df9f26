// The word-wrap plug-in of the editor control: it cuts every buffer line
// into display rows no wider than the wrap width, in display columns (tabs
// expanded from the start of the line, as without wrapping).
//
// A display row ends after the last blank or break character (",;.:)]}"
// and the operators "+-*/=<>&|!?") that still fits in the width, so words
// stay whole; a word longer than the width is cut at the width. Blanks that
// meet the edge hang at the end of their row, beyond the width, and the
// next row starts with the next character that is no blank. Every row holds
// at least one character, so a tab wider than the width has a row of its
// own. An empty line is one row.
//
// The plug-in keeps the cuts per buffer line and the number of rows of all
// lines above each line; the control tells it of every line change.
#pragma once

#include <string_view>
#include <vector>

namespace qb::ide::editor {

class TSynEditStringList;

class TSynWordWrapPlugin {
 public:
  TSynWordWrapPlugin(const TSynEditStringList& lines, int width);

  int Width() const { return width_; }
  // Kept at least 1; the lines are cut again when it changes.
  void SetWidth(int columns);
  // Cuts every line again (after the text or the tab width changed).
  void Reset();
  // Line-list changes, with 0-based indexes as the list gives them.
  void LinesInserted(int index, int count);
  void LinesDeleted(int index, int count);
  // True when the line's number of rows changed.
  bool LinePut(int index);

  // Lines are 1-based buffer lines; rows of a line count from 0.
  int RowCount(int line) const;
  // The display rows of the lines 1 .. line - 1.
  int RowsBefore(int line) const;
  int TotalRows() const { return RowsBefore(static_cast<int>(cuts_.size()) + 1); }
  // The 0-based character where a row of a line starts.
  int RowStart(int line, int row) const;
  // The display columns before a row's first character (0 for row 0).
  int RowDisplayStart(int line, int row) const;
  // The display columns of a row, hanging blanks included.
  int RowDisplayWidth(int line, int row) const;
  // The row of a line that holds a 1-based column: the last row that starts
  // at or before it (a column beyond the line's end is in its last row).
  int RowOfColumn(int line, int column) const;

  // The cuts of one line's text at a width and tab width, as the character
  // and the display column (both 0-based) where each row after the first
  // starts.
  struct TCut {
    int Char;
    int Display;
  };
  static std::vector<TCut> CutLine(std::string_view text, int width, int tabWidth);

 private:
  void Recount() const;
  const TSynEditStringList& lines_;
  int width_ = 80;
  std::vector<std::vector<TCut>> cuts_;
  // rowsBefore_[i] = rows of the lines before 0-based line i; valid up to
  // validUpTo_.
  mutable std::vector<int> rowsBefore_;
  mutable int validUpTo_ = 0;
};

}  // namespace qb::ide::editor
