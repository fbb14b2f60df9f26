// The rules of the Edit menu's tools that need no window: the history of the
// search boxes, the search option byte of the Find and Replace dialogs, the
// case commands of the main window, the names of keyboard macros and the
// file format of a recorded macro, the rows of the Bookmarks window, and the
// back and forward stacks of navigation points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/editor/page/line_marks.h"

namespace qb::ide::editor {

// ---- search boxes ---------------------------------------------------------

// The most entries a search history keeps.
inline constexpr int kHistoryLimit = 20;

// One OK of a dialog with `text` in its box: a text already listed moves to
// the top, a new one is inserted there; while the list is longer than 20 the
// entry at index 19 goes, so the very first entry stays at the bottom once
// the list is full.
void UpdateHistory(std::vector<std::string>& history, const std::string& text);

// The check boxes and the direction of the Find and Replace dialogs.
struct TSearchChoices {
  bool CaseSensitive = false;
  bool WholeWords = false;
  bool Backward = false;
  bool FromCaret = false;  // "Search from &caret"
  bool SelectedOnly = false;
};

// The option byte the editor's search takes (bits of TSynSearchOptions);
// the Replace dialog adds replace-all and prompt.
uint8_t SearchOptionSet(const TSearchChoices& choices, bool replaceDialog);

// ---- case commands --------------------------------------------------------

// Only the letters a..z and A..Z change; every other byte stays.
std::string AsciiUpperCase(std::string_view text);
std::string AsciiLowerCase(std::string_view text);
// Lower case, then an upper-case letter at the start and after a blank,
// tab, line break or one of " ( ) , . / : ; [ \ ] { }.
std::string AsciiTitleCase(std::string_view text);

// ---- keyboard macros ------------------------------------------------------

// "Macro" + the smallest n from 1 that no listed name has (compared without
// regard to case); n goes up to 1000, which is taken when all are used.
std::string NewMacroName(const std::vector<std::string>& names);

// A name a macro file may take: not empty, no folder separator, no "..",
// none of the characters % # $ & ^ * ` ? : < > | " and no control character,
// so the file stays in the macros folder.
bool IsValidMacroName(std::string_view name);

// One recorded editor command: the command number, its character and, for
// the commands that take a position (ecGotoXY, ecSelGotoXY), the column and
// row.
struct TMacroStep {
  int Command = 0;
  uint8_t Char = 0;
  bool HasPosition = false;
  int Column = 0, Row = 0;
};

// A ".mac" file is text, one line per step after the header line
// "QBMACRO 1": the command number, the character code (0..255) and, for a
// positioned command, column and row, separated by single blanks. Lines
// end with CR LF. Reading stops with an error at the first malformed line.
std::string WriteMacroText(const std::vector<TMacroStep>& steps);
// False with a message for a text that is not a macro.
bool ReadMacroText(std::string_view text, std::vector<TMacroStep>& steps, std::string& error);

// ---- navigation -------------------------------------------------------------

struct TNavigationPoint {
  std::string FileName;
  int Line = 1, Column = 1;
};

// The back and forward stacks of file positions. New jumps push on the back
// stack without clearing the forward stack; a popped point is not reused.
class TNavigationHistory {
 public:
  void Push(const TNavigationPoint& point, bool toBack);
  bool CanBack() const { return !back_.empty(); }
  bool CanForward() const { return !forward_.empty(); }
  // The point to go to; `current` (when there is an active page) goes on
  // the other stack. Nothing when the stack is empty.
  std::optional<TNavigationPoint> Back(const std::optional<TNavigationPoint>& current);
  std::optional<TNavigationPoint> Forward(const std::optional<TNavigationPoint>& current);
  void Clear();
  const std::vector<TNavigationPoint>& BackStack() const { return back_; }
  const std::vector<TNavigationPoint>& ForwardStack() const { return forward_; }

 private:
  std::vector<TNavigationPoint> back_, forward_;
};

// ---- bookmark rows ----------------------------------------------------------

// The rows of the Bookmarks window, each owning its record.
class TBookmarkRows {
 public:
  int Count() const { return static_cast<int>(rows_.size()); }
  const TBookMark& Row(int index) const { return rows_[index]; }
  const std::vector<TBookMark>& Rows() const { return rows_; }

  // -1 when no row has this line and file (file compared without regard to
  // case).
  int Find(int line, std::string_view fileName) const;
  // Appends a row unless one has this line and file; true when added.
  bool Add(int line, int number, const std::string& comment, const std::string& fileName);
  // Appends a row as loaded from a file; false (dropped) when a row has the
  // same file (exact) and line.
  bool AddLoaded(const TBookMark& mark);
  // AddLoaded for each mark in order, in time linear in the rows; the
  // number added.
  int AddLoadedRows(const std::vector<TBookMark>& marks);
  // The first row of this line and file.
  void Remove(int line, std::string_view fileName);
  void RemoveAt(int index);
  // Every row of the file; the number removed.
  int RemoveFile(std::string_view fileName);
  // The file took another name: its rows take it (a row the new name has
  // on the same line already is not doubled); the number changed.
  int RenameFile(std::string_view fileName, const std::string& newName);
  void Clear() { rows_.clear(); }
  // An edit through the dialog: the record takes the new line and comment.
  void Edit(int index, int line, const std::string& comment);
  // Lines of one file moved by the editor (first line, delta), by the rule
  // every line mark follows; rows whose line was deleted go with it, as the
  // page's own entries do.
  void ShiftLines(std::string_view fileName, int first, int delta);
  // Sorts by column 0 (number), 1 (line), 2 (file) or 3 (comment), as text
  // without regard to case; descending unless `ascending`.
  void Sort(int column, bool ascending);
  // The text of a cell as the window shows it (the comment trimmed).
  static std::string Cell(const TBookMark& mark, int column);

 private:
  std::vector<TBookMark> rows_;
};

// The number Add Bookmark gives a page's new bookmark: the first of 0..9
// that none of the page's bookmarks has; -1 when all ten are used.
int FreeBookmarkNumber(const std::vector<int>& used);

}  // namespace qb::ide::editor
