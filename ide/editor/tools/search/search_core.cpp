/*
 * Keeps the logic behind the search boxes, case commands, macro files, bookmark list and
 * navigation apart from any window. The free functions work on their arguments, while the two
 * classes hold vectors: navigation points in two stacks that trade entries, bookmark rows in one
 * list. Text from WriteMacroText reads back through ReadMacroText, which checks each line before
 * it takes the step. A bookmark row is identified by line and file name; loading compares names
 * exactly, the other lookups without regard to case.
 */
#include "ide/editor/tools/search/search_core.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "ide/editor/control/syn_edit_search.h"
#include "platform/text.h"

namespace qb::ide::editor {

namespace {

std::string Trimmed(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

// The whole text has to be one decimal number: from_chars takes no leading blank or plus sign,
// reports overflow through ec, and stops at the x of "12x", which the end check then rejects.
bool ParseInt(std::string_view text, int& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

void UpdateHistory(std::vector<std::string>& history, const std::string& text) {
  // Erasing the old copy first keeps a text from being listed twice. With 20 entries a new text
  // makes 21; index 19 goes, and the last entry slides from 20 back to 19.
  auto it = std::find(history.begin(), history.end(), text);
  if (it != history.end()) history.erase(it);
  history.insert(history.begin(), text);
  while (static_cast<int>(history.size()) > kHistoryLimit) history.erase(history.begin() + (kHistoryLimit - 1));
}

uint8_t SearchOptionSet(const TSearchChoices& c, bool replaceDialog) {
  uint8_t options = replaceDialog ? (ssoReplaceAll | ssoPrompt) : 0;
  if (c.CaseSensitive) options |= ssoMatchCase;
  if (c.WholeWords) options |= ssoWholeWord;
  if (c.Backward) options |= ssoBackwards;
  // The bit is the reverse of the check box: a search that does not start from the caret covers
  // the entire scope.
  if (!c.FromCaret) options |= ssoEntireScope;
  if (c.SelectedOnly) options |= ssoSelectedOnly;
  return options;
}

std::string AsciiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string AsciiLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string AsciiTitleCase(std::string_view text) {
  static constexpr std::string_view kStarters = "\t\n\r \"(),./:;[\\]{}";
  // With everything lowered first, just the letters after a starter need work: "hELLO wORLD"
  // becomes "Hello World". An apostrophe is no starter, so "don't" gives "Don't".
  std::string out = AsciiLowerCase(text);
  for (size_t i = 0; i < out.size(); ++i) {
    if (i == 0 || kStarters.find(out[i - 1]) != std::string_view::npos) {
      char& c = out[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

std::string NewMacroName(const std::vector<std::string>& names) {
  for (int n = 1; n <= 1000; ++n) {
    std::string name = "Macro" + std::to_string(n);
    bool taken = std::any_of(names.begin(), names.end(),
                             [&](const std::string& other) { return platform::AnsiSameText(other, name); });
    if (!taken) return name;
  }
  return "Macro1000";
}

bool IsValidMacroName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  // The unsigned type matters: in a signed char, bytes from 128 up would be negative and count as
  // control characters.
  for (unsigned char c : name) {
    if (c < ' ' || c == 127) return false;
    if (std::string_view("/\\%#$&^*`?:<>|\"").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

std::string WriteMacroText(const std::vector<TMacroStep>& steps) {
  std::string text = "QBMACRO 1\r\n";
  for (const TMacroStep& s : steps) {
    text += std::to_string(s.Command) + " " + std::to_string(static_cast<int>(s.Char));
    // Command 5 with character 65 gives "5 65"; with column 3 and row 7 it gives "5 65 3 7". The
    // reader tells the two kinds apart by the number of fields.
    if (s.HasPosition) text += " " + std::to_string(s.Column) + " " + std::to_string(s.Row);
    text += "\r\n";
  }
  return text;
}

bool ReadMacroText(std::string_view text, std::vector<TMacroStep>& steps, std::string& error) {
  // Steps read before a malformed line stay in the list, so it is complete only when the result is
  // true.
  steps.clear();
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != "QBMACRO 1") {
        error = "Not a macro file";
        return false;
      }
      continue;
    }
    if (line.empty()) continue;
    std::vector<int> fields;
    size_t from = 0;
    bool ok = true;
    // The <= lets a trailing blank yield one more, empty field, which ParseInt refuses; doubled
    // blanks fail the same way.
    while (ok && from <= line.size()) {
      size_t blank = line.find(' ', from);
      if (blank == std::string_view::npos) blank = line.size();
      int value = 0;
      ok = ParseInt(line.substr(from, blank - from), value);
      fields.push_back(value);
      from = blank + 1;
    }
    // The count is tested before fields[1] is read, so a line with a single number does not index
    // past the vector. The range check keeps the cast to uint8_t from losing bits.
    if (!ok || (fields.size() != 2 && fields.size() != 4) || fields[1] < 0 || fields[1] > 255) {
      error = "Malformed macro line " + std::to_string(lineNumber);
      return false;
    }
    TMacroStep step;
    step.Command = fields[0];
    step.Char = static_cast<uint8_t>(fields[1]);
    if (fields.size() == 4) {
      step.HasPosition = true;
      step.Column = fields[2];
      step.Row = fields[3];
    }
    steps.push_back(step);
  }
  if (lineNumber == 0) {
    error = "Not a macro file";
    return false;
  }
  return true;
}

void TNavigationHistory::Push(const TNavigationPoint& point, bool toBack) {
  (toBack ? back_ : forward_).push_back(point);
}

// With A and B on the back stack and C current, this returns B, leaves A, and puts C on the
// forward stack for Forward to return to. When the stack is empty, current is not stored.
std::optional<TNavigationPoint> TNavigationHistory::Back(const std::optional<TNavigationPoint>& current) {
  if (back_.empty()) return std::nullopt;
  TNavigationPoint point = back_.back();
  back_.pop_back();
  if (current) forward_.push_back(*current);
  return point;
}

std::optional<TNavigationPoint> TNavigationHistory::Forward(const std::optional<TNavigationPoint>& current) {
  if (forward_.empty()) return std::nullopt;
  TNavigationPoint point = forward_.back();
  forward_.pop_back();
  if (current) back_.push_back(*current);
  return point;
}

void TNavigationHistory::Clear() {
  back_.clear();
  forward_.clear();
}

int TBookmarkRows::Find(int line, std::string_view fileName) const {
  for (int i = 0; i < Count(); ++i)
    if (rows_[i].Line == line && platform::AnsiSameText(rows_[i].FileName, fileName)) return i;
  return -1;
}

bool TBookmarkRows::Add(int line, int number, const std::string& comment, const std::string& fileName) {
  if (Find(line, fileName) >= 0) return false;
  TBookMark mark;
  mark.Number = number;
  mark.Line = line;
  mark.FileName = fileName;
  mark.Comment = comment;
  rows_.push_back(std::move(mark));
  return true;
}

bool TBookmarkRows::AddLoaded(const TBookMark& mark) {
  for (const TBookMark& row : rows_)
    if (row.Line == mark.Line && row.FileName == mark.FileName) return false;
  rows_.push_back(mark);
  return true;
}

// The set starts with the rows already there and takes each new mark as well, so repeats inside
// marks are dropped too and the first one wins.
int TBookmarkRows::AddLoadedRows(const std::vector<TBookMark>& marks) {
  std::unordered_set<std::string> held;
  const auto key = [](const TBookMark& m) { return std::to_string(m.Line) + '\0' + m.FileName; };
  for (const TBookMark& row : rows_) held.insert(key(row));
  int added = 0;
  for (const TBookMark& mark : marks)
    if (held.insert(key(mark)).second) {
      rows_.push_back(mark);
      ++added;
    }
  return added;
}

void TBookmarkRows::Remove(int line, std::string_view fileName) {
  int i = Find(line, fileName);
  if (i >= 0) rows_.erase(rows_.begin() + i);
}

void TBookmarkRows::RemoveAt(int index) {
  if (index >= 0 && index < Count()) rows_.erase(rows_.begin() + index);
}

int TBookmarkRows::RemoveFile(std::string_view fileName) {
  size_t before = rows_.size();
  std::erase_if(rows_, [&](const TBookMark& m) { return platform::AnsiSameText(m.FileName, fileName); });
  return static_cast<int>(before - rows_.size());
}

int TBookmarkRows::RenameFile(std::string_view fileName, const std::string& newName) {
  int changed = 0;
  for (size_t i = 0; i < rows_.size();) {
    if (!platform::AnsiSameText(rows_[i].FileName, fileName)) {
      ++i;
      continue;
    }
    ++changed;
    // A row already under the new name on this line makes this one a double, which is dropped yet
    // still counted. When the names differ just in case, Find can return row i itself, which must
    // be renamed, not erased.
    const int held = Find(rows_[i].Line, newName);
    if (held >= 0 && size_t(held) != i) {
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      rows_[i].FileName = newName;
      ++i;
    }
  }
  return changed;
}

void TBookmarkRows::Edit(int index, int line, const std::string& comment) {
  if (index < 0 || index >= Count()) return;
  rows_[index].Line = line;
  rows_[index].Comment = comment;
}

void TBookmarkRows::ShiftLines(std::string_view fileName, int first, int delta) {
  if (delta == 0) return;
  for (size_t i = 0; i < rows_.size();) {
    TBookMark& m = rows_[i];
    if (!platform::AnsiSameText(m.FileName, fileName)) {
      ++i;
      continue;
    }
    // A deletion is passed on as a positive count and may yield no line; the row is then erased
    // and the index stays, since the next row has moved into its place.
    if (delta > 0) {
      m.Line = LineAfterInsertion(m.Line, first, delta);
    } else if (std::optional<int> line = LineAfterDeletion(m.Line, first, -delta)) {
      m.Line = *line;
    } else {
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
}

std::string TBookmarkRows::Cell(const TBookMark& mark, int column) {
  switch (column) {
    case 0: return std::to_string(mark.Number);
    case 1: return std::to_string(mark.Line);
    case 2: return mark.FileName;
    default: return Trimmed(mark.Comment);
  }
}

void TBookmarkRows::Sort(int column, bool ascending) {
  std::stable_sort(rows_.begin(), rows_.end(), [&](const TBookMark& a, const TBookMark& b) {
    int c = platform::AnsiCompareText(Cell(a, column), Cell(b, column));
    return ascending ? c < 0 : c > 0;
  });
}

// Used numbers 0, 1 and 3 give 2; numbers outside 0..9 do not matter.
int FreeBookmarkNumber(const std::vector<int>& used) {
  for (int n = 0; n <= 9; ++n)
    if (std::find(used.begin(), used.end(), n) == used.end()) return n;
  return -1;
}

}  // namespace qb::ide::editor
