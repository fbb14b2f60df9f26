/*
 * Holds the scanning steps and lookup tables that the language highlighters share. A highlighter
 * takes a line first, which sets the run position and token start to 0, and then moves the run
 * position forward token by token. Link tests only look ahead, while the skip functions move.
 * Attributes are found by plain index, and an index outside a table gives null.
 */
#include "ide/editor/highlighters/line_highlighter.h"

namespace qb::ide {

void TSynLineHighlighter::TakeLine(std::string_view text, int lineIndex) {
  line_.assign(text);
  lineIndex_ = lineIndex;
  run_ = 0;
  tokenPos_ = 0;
}

// The current position is tested before any move, so a caller already at a link gets true with
// nothing skipped and has to take the link itself.
bool TSynLineHighlighter::SkipToLinkOrLineEnd() {
  while (!LineEndAt(run_)) {
    if (LinkAt(run_) != TSynLink::None) return true;
    ++run_;
  }
  return false;
}

TSynLink TSynLineHighlighter::LinkAt(size_t p) const {
  // At() answers 0 past the end, so each test stops at the first mismatch.
  switch (SynLower(At(p))) {
    case 'h':
      if (SynLower(At(p + 1)) == 't' && SynLower(At(p + 2)) == 't' && SynLower(At(p + 3)) == 'p') {
        size_t i = p + 4;
        if (SynLower(At(i)) == 's') ++i;
        if (At(i) == ':' && At(i + 1) == '/' && At(i + 2) == '/') return TSynLink::Web;
      }
      break;
    case 'i':
      if (SynLower(At(p + 1)) == 'm' && SynLower(At(p + 2)) == 'g' && At(p + 3) == ':' &&
          At(p + 4) == '/' && At(p + 5) == '/')
        return TSynLink::Image;
      break;
    case 'a':
      if (SynLower(At(p + 1)) == 'c' && At(p + 2) == ':') return TSynLink::ActiveComment;
      break;
    default:
      break;
  }
  return TSynLink::None;
}

void TSynLineHighlighter::SkipLink() {
  for (;;) {
    unsigned char c = At(run_);
    // The end needs its own test: At() also answers 0 for a NUL byte inside the line, and that
    // byte belongs to the link.
    if (End(run_) || c == ' ' || c == '\r' || c == '\n' || c == '\'' || c == '"') return;
    ++run_;
  }
}

TSynHighlighterAttributes* TSynLineHighlighter::DefaultAttributes(int index) const {
  return index >= 0 && static_cast<size_t>(index) < defaults_.size() ? defaults_[index] : nullptr;
}

TSynHighlighterAttributes* TSynLineHighlighter::TokenAttributes() const {
  const int kind = TokenKind();
  return kind >= 0 && static_cast<size_t>(kind) < kindAttributes_.size() ? kindAttributes_[kind]
                                                                         : nullptr;
}

// Indexes outside the array are ignored, and those not given keep their null.
void TSynLineHighlighter::ServeDefaults(
    std::initializer_list<std::pair<int, TSynHighlighterAttributes*>> served) {
  for (const auto& [index, attr] : served)
    if (index >= 0 && static_cast<size_t>(index) < defaults_.size()) defaults_[index] = attr;
}

TSynHighlighterAttributes* TSynLineHighlighter::NewAttribute(std::string name, TFontStyles style,
                                                             TColor foreground,
                                                             TColor background) {
  auto attr = std::make_unique<TSynHighlighterAttributes>(std::move(name), style);
  attr->SetDefaults(foreground, background, style);
  return AddAttribute(std::move(attr));
}

// A word whose hash is not below the bucket count is dropped without notice, so the table must be
// sized above the largest hash.
void TSynKeywordBuckets::Add(size_t hash, std::string_view word, int data) {
  if (hash < buckets_.size()) buckets_[hash].push_back({word, data});
}

const TSynKeywordBuckets::TEntry* TSynKeywordBuckets::Find(size_t hash, std::string_view text,
                                                           bool ignoreCase) const {
  if (hash >= buckets_.size()) return nullptr;
  for (const TEntry& e : buckets_[hash]) {
    // Equal lengths are required first, which lets the loops below index both words by the same i.
    if (e.Word.size() != text.size()) continue;
    size_t i = 0;
    if (ignoreCase) {
      while (i < text.size() && SynLower(static_cast<unsigned char>(e.Word[i])) ==
                                    SynLower(static_cast<unsigned char>(text[i])))
        ++i;
    } else {
      while (i < text.size() && e.Word[i] == text[i]) ++i;
    }
    if (i == text.size()) return &e;
  }
  return nullptr;
}

}  // namespace qb::ide
