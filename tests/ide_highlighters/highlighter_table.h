// Scanning lines with a highlighter the way the editor does, and comparing the
// tokens with tables written by hand.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/synhighlighter.h"

namespace qb::test {

struct TTok {
  int Kind;
  int Start;
  std::string Text;
  bool operator==(const TTok&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TTok& t) {
  return os << "{" << t.Kind << ", " << t.Start << ", \"" << t.Text << "\"}";
}

// The tokens of one line (without the end-of-line token) and the range
// state read after the last one.
struct TScannedLine {
  std::vector<TTok> Tokens;
  int Range = 0;
  bool operator==(const TScannedLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TScannedLine& l) {
  os << "[";
  for (const TTok& t : l.Tokens) os << t << " ";
  return os << "] range " << l.Range;
}

// BeginLine, then every token to the end of the line. Stops (and fails) when
// a line gives more tokens than it has characters.
inline TScannedLine ScanLine(platform::TSynCustomHighlighter& h, std::string_view text,
                             int lineIndex = 0) {
  TScannedLine line;
  h.BeginLine(text, lineIndex);
  for (; !h.AtLineEnd(); h.NextToken()) {
    if (line.Tokens.size() > text.size()) {
      ADD_FAILURE() << "the scan of a line does not end";
      break;
    }
    line.Tokens.push_back({h.TokenKind(), h.TokenStart(), h.TokenText()});
  }
  line.Range = h.RangeState();
  return line;
}

struct TExpectedLine {
  std::string Text;
  std::vector<TTok> Tokens;
  int Range;
};

// Lines scanned in order by one fresh highlighter, each starting from the
// range the line before left; the first from StartRange (or the reset state
// when StartRange is kReset).
struct TTableCase {
  static constexpr int kReset = -1000;
  std::string Name;
  int StartRange;
  std::vector<TExpectedLine> Lines;
};

using THighlighterMaker = std::function<std::unique_ptr<platform::TSynCustomHighlighter>()>;

inline void ExpectTables(const THighlighterMaker& make, const std::vector<TTableCase>& cases) {
  for (const TTableCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto h = make();
    if (c.StartRange == TTableCase::kReset) h->ResetRangeState();
    else h->SetRangeState(c.StartRange);
    for (size_t i = 0; i < c.Lines.size(); ++i) {
      const TExpectedLine& want = c.Lines[i];
      SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + want.Text);
      TScannedLine got = ScanLine(*h, want.Text, static_cast<int>(i));
      EXPECT_EQ(got, (TScannedLine{want.Tokens, want.Range}));
    }
  }
}

}  // namespace qb::test
