// Helpers of the command tests: sending commands and keys as the view does,
// a clipboard in memory and a small highlighter with strings and comments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "platform/synhighlighter.h"

namespace qb::ide::editor::testing {

inline void Send(TCustomSynEdit& ed, TSynEditorCommand command, char ch = 0, void* data = nullptr) {
  ed.CommandProcessor(command, ch, data);
}

// A key as the key-down handling sends it: translated, then processed.
inline TSynEditorCommand Press(TCustomSynEdit& ed, int key, TShiftState shift = 0) {
  TSynEditorCommand command = ed.KeyToCommand(key, shift);
  // The first key of a two-key stroke also yields ecNone; the editor remembers it, so the next
  // Press can complete the pair.
  if (command != ecNone) ed.CommandProcessor(command, 0, nullptr);
  return command;
}

inline void TypeText(TCustomSynEdit& ed, std::string_view text) {
  for (char c : text) Send(ed, ecChar, c);
}

struct MemoryClipboard : TSynClipboard {
  std::string text;
  // Stays empty when a test sets only text, so a paste then finds plain text without a block.
  std::optional<std::string> block;
  bool HasText() const override { return !text.empty(); }
  std::string Text() const override { return text; }
  bool HasBlock() const override { return block.has_value(); }
  std::optional<std::string> Block() const override { return block; }
  bool Put(const std::string& t, const std::string& b) override {
    text = t;
    block = b;
    return true;
  }
};

// Strings in double quotes and comments from a single quote to the line
// end, as in BASIC; everything else one token per character.
class QuoteCommentHighlighter : public platform::TSynCustomHighlighter {
 public:
  QuoteCommentHighlighter() {
    string_ = AddAttribute(std::make_unique<platform::TSynHighlighterAttributes>("String"));
    comment_ = AddAttribute(std::make_unique<platform::TSynHighlighterAttributes>("Comment"));
    other_ = AddAttribute(std::make_unique<platform::TSynHighlighterAttributes>("Other"));
  }
  platform::TSynHighlighterAttributes* DefaultAttributes(int index) const override {
    if (index == platform::SYN_ATTR_STRING) return string_;
    if (index == platform::SYN_ATTR_COMMENT) return comment_;
    return nullptr;
  }
  std::string LanguageTitle() const override { return "Quotes"; }
  void BeginLine(std::string_view text, int) override {
    // Copied, so later token calls don't depend on the caller's buffer.
    line_ = std::string(text);
    end_ = 0;
    NextToken();
  }
  void NextToken() override {
    start_ = end_;
    // At the end start_ equals the line size and kind_ keeps its old value, which is why
    // TokenAttributes tests AtLineEnd first.
    if (start_ >= line_.size()) return;
    char c = line_[start_];
    end_ = start_ + 1;
    kind_ = 0;
    if (c == '"') {
      while (end_ < line_.size() && line_[end_] != '"') ++end_;
      // Takes in the closing quote: in f("(", 1) the string starts at 2 and end_ goes from 4 to 5.
      // An unclosed string stops at the line size, keeping start_ in range for substr.
      if (end_ < line_.size()) ++end_;
      kind_ = 1;
    } else if (c == '\'') {
      end_ = line_.size();
      kind_ = 2;
    }
  }
  bool AtLineEnd() const override { return start_ >= line_.size(); }
  std::string TokenText() const override { return line_.substr(start_, end_ - start_); }
  int TokenStart() const override { return static_cast<int>(start_); }
  int TokenKind() const override { return kind_; }
  platform::TSynHighlighterAttributes* TokenAttributes() const override {
    if (AtLineEnd()) return nullptr;
    return kind_ == 1 ? string_ : kind_ == 2 ? comment_ : other_;
  }
  // No token crosses a line end, so each line scans alike without state from the one above.
  int RangeState() const override { return 0; }
  void SetRangeState(int) override {}
  void ResetRangeState() override {}

 private:
  platform::TSynHighlighterAttributes* string_;
  platform::TSynHighlighterAttributes* comment_;
  platform::TSynHighlighterAttributes* other_;
  std::string line_;
  size_t start_ = 0, end_ = 0;
  int kind_ = 0;
};

}  // namespace qb::ide::editor::testing
