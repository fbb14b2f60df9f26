/*
 * Keeps the editor's text as a vector of lines and tells the editor about text edits through
 * handlers. Such an edit runs in a fixed order: changing, the edit itself, the handler that names
 * index and count, then changed. An open update bracket holds back only changing and changed; the
 * handlers in between still run. The longest line's length is cached beside the lines, so code
 * that alters a line's text must adjust or reset that cache as well.
 */
#include "ide/editor/control/syn_edit_string_list.h"

#include <algorithm>

namespace qb::ide::editor {

namespace {
// Get returns a reference, so an index outside the list needs a string that outlives the call.
const std::string kEmpty;
}

std::vector<std::string_view> SplitAtLineEnds(std::string_view text) {
  // The pieces are views into text and must not outlive it. "a\r\nb" gives "a" and "b"; an empty
  // text gives one empty piece.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    pieces.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

int ExpandedLength(std::string_view text, int tabWidth) {
  int column = 0;
  // A tab fills up to the next stop: with tabWidth 8, "a\tb" goes from column 1 to 8 and ends at
  // 9. tabWidth must not be 0, since it divides the column.
  for (char c : text) column += c == '\t' ? tabWidth - column % tabWidth : 1;
  return column;
}

const std::string& TSynEditStringList::Get(int index) const {
  return Valid(index) ? lines_[index].text : kEmpty;
}

void TSynEditStringList::Changing() {
  if (updateCount_ == 0 && OnChanging) OnChanging();
}

void TSynEditStringList::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange();
}

// The longest line's length is kept up to date line by line: an edit costs
// no walk over every line, only losing the last line of that length does.
void TSynEditStringList::LineCame(int length) const {
  // While nothing is measured, a single line must not pass for the longest one.
  if (longest_ < 0) return;
  if (length > longest_) {
    longest_ = length;
    longestCount_ = 1;
  } else if (length == longest_) {
    ++longestCount_;
  }
}

void TSynEditStringList::LineGone(int length) const {
  // When the last line of the top length goes, the runner-up is unknown, so the next
  // LengthOfLongestLine walks the list.
  if (longest_ >= 0 && length == longest_ && --longestCount_ <= 0) longest_ = -1;
}

void TSynEditStringList::BeginUpdate() {
  if (updateCount_++ == 0 && OnChanging) OnChanging();
}

void TSynEditStringList::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) Changed();
}

void TSynEditStringList::Put(int index, std::string_view text) {
  if (!Valid(index)) {
    // One past the end appends, which reports OnInserted instead of OnPutted; an index further out
    // is ignored.
    if (index == Count()) Insert(index, text);
    return;
  }
  Changing();
  const int before = ExpandedStringLength(index);
  lines_[index].text.assign(text);
  lines_[index].state = TSynLineState::lsModified;
  // The new length is counted before the old one leaves. If the only line of length 80 gets
  // another text of length 80, the count goes 1, 2, 1 and no new measuring is needed.
  LineCame(ExpandedStringLength(index));
  LineGone(before);
  if (OnPutted) OnPutted(index, 1);
  Changed();
}

void TSynEditStringList::Insert(int index, std::string_view text) {
  index = std::clamp(index, 0, Count());
  Changing();
  TLine line;
  line.text.assign(text);
  line.state = TSynLineState::lsModified;
  lines_.insert(lines_.begin() + index, std::move(line));
  LineCame(ExpandedStringLength(index));
  if (OnInserted) OnInserted(index, 1);
  Changed();
}

void TSynEditStringList::InsertLines(int index, int count) {
  if (count <= 0) return;
  index = std::clamp(index, 0, Count());
  Changing();
  TLine line;
  line.state = TSynLineState::lsModified;
  lines_.insert(lines_.begin() + index, count, line);
  for (int i = 0; i < count; ++i) LineCame(0);
  if (OnInserted) OnInserted(index, count);
  Changed();
}

void TSynEditStringList::Delete(int index) { DeleteLines(index, 1); }

void TSynEditStringList::DeleteLines(int index, int count) {
  if (!Valid(index) || count <= 0) return;
  count = std::min(count, Count() - index);
  Changing();
  // The lengths are read from the lines themselves, so this must come before the erase.
  for (int i = index; i < index + count; ++i) LineGone(ExpandedStringLength(i));
  lines_.erase(lines_.begin() + index, lines_.begin() + index + count);
  if (OnDeleted) OnDeleted(index, count);
  Changed();
}

void TSynEditStringList::Clear() {
  if (lines_.empty()) return;
  Changing();
  lines_.clear();
  longest_ = -1;
  if (OnCleared) OnCleared();
  Changed();
}

std::string TSynEditStringList::GetText() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    text += lines_[i].text;
    if (i + 1 == lines_.size()) break;
    switch (lines_[i].lineEnd) {
      case TLineEnd::CRLF: text += "\r\n"; break;
      case TLineEnd::CR: text += '\r'; break;
      case TLineEnd::LF: text += '\n'; break;
    }
  }
  return text;
}

void TSynEditStringList::SetText(std::string_view text) {
  // The outer bracket turns the changing and changed calls of Clear and of the insertion below
  // into one pair.
  BeginUpdate();
  Clear();
  if (!text.empty()) {
    std::vector<TLine> lines;
    size_t start = 0;
    // The loop runs one step past the end to close the last line. That line has no line end of its
    // own and keeps the default CRLF, which GetText does not write.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
      TLine line;
      line.text.assign(text.substr(start, i - start));
      if (i < text.size()) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
          line.lineEnd = TLineEnd::CRLF;
          ++i;
        } else {
          line.lineEnd = text[i] == '\r' ? TLineEnd::CR : TLineEnd::LF;
        }
      }
      lines.push_back(std::move(line));
      start = i + 1;
    }
    Changing();
    lines_ = std::move(lines);
    longest_ = -1;
    if (OnInserted) OnInserted(0, Count());
    Changed();
  }
  EndUpdate();
}

TFoldRegion* TSynEditStringList::Objects(int index) const {
  return Valid(index) ? lines_[index].object : nullptr;
}

void TSynEditStringList::PutObject(int index, TFoldRegion* region) {
  if (!Valid(index)) return;
  if (quietObjects_) {
    lines_[index].object = region;
    return;
  }
  BeginUpdate();
  lines_[index].object = region;
  EndUpdate();
}

TSynLineEnd TSynEditStringList::LineEnd(int index) const {
  return Valid(index) ? lines_[index].lineEnd : TSynLineEnd::CRLF;
}

void TSynEditStringList::SetLineEnd(int index, TSynLineEnd lineEnd) {
  if (Valid(index)) lines_[index].lineEnd = lineEnd;
}

int TSynEditStringList::Ranges(int index) const { return Valid(index) ? lines_[index].range : 0; }

void TSynEditStringList::SetRange(int index, int range) {
  if (Valid(index)) lines_[index].range = range;
}

TSynLineState TSynEditStringList::LineState(int index) const {
  return Valid(index) ? lines_[index].state : TSynLineState::lsNone;
}

void TSynEditStringList::SetLineState(int index, TSynLineState state) {
  if (Valid(index)) lines_[index].state = state;
}

void TSynEditStringList::MarkModifiedLinesAsSaved() {
  for (auto& line : lines_)
    if (line.state == TSynLineState::lsModified) line.state = TSynLineState::lsSaved;
}

void TSynEditStringList::SetTabWidth(int value) {
  if (value == tabWidth_) return;
  tabWidth_ = value;
  longest_ = -1;
}

int TSynEditStringList::ExpandedStringLength(int index) const {
  return Valid(index) ? ExpandedLength(lines_[index].text, tabWidth_) : 0;
}

int TSynEditStringList::LengthOfLongestLine() const {
  if (longest_ < 0) {
    longest_ = 0;
    // Starting from 0 rather than -1 lets LineCame count, empty lines included.
    longestCount_ = 0;
    for (int i = 0; i < Count(); ++i) LineCame(ExpandedStringLength(i));
  }
  return longest_;
}

}  // namespace qb::ide::editor
