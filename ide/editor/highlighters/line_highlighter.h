// What the editor's highlighters for Pascal, C, assembler and markup share:
// the line being scanned, the bounds of the current token, the links that
// comments may hold, and a keyword table of hash buckets.
//
// A highlighter keeps its own copy of the line, so the caller's buffer may
// change or go away while tokens are read. The end of the line is the end of
// that copy: a NUL byte inside the line is an ordinary byte, and no scanner
// reads past the end. The text is 8-bit in a single-byte code page, so every
// byte is one character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/synhighlighter.h"

namespace qb::ide {

using platform::fsBold;
using platform::fsItalic;
using platform::fsUnderline;
using platform::TColor;
using platform::TFontStyles;
using platform::TSynHighlighterAttributes;

// Character classes of the scanners (ASCII only).
inline bool SynIsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool SynIsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool SynIsHexDigit(unsigned char c) {
  return SynIsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
// "0".."9", "A".."Z", "_", "a".."z".
inline bool SynIsIdentChar(unsigned char c) { return SynIsLetter(c) || SynIsDigit(c) || c == '_'; }
// Bytes 1-9, 11, 12 and 14-32: blanks and control characters other than CR and LF.
inline bool SynIsBlank(unsigned char c) { return c >= 1 && c <= 32 && c != '\r' && c != '\n'; }
inline unsigned char SynLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; }

// The links a comment may hold: "http://" or "https://" (web link), "img://"
// (image link) and "ac:" (active-comment marker), letters in either case.
enum class TSynLink : uint8_t { None, Web, Image, ActiveComment };

class TSynLineHighlighter : public platform::TSynCustomHighlighter {
 public:
  // The attributes given to ServeDefaults; null for any other index.
  TSynHighlighterAttributes* DefaultAttributes(int index) const override;
  // The attribute of TokenKind() as given to SetKindAttributes.
  TSynHighlighterAttributes* TokenAttributes() const override;
  std::string TokenText() const override { return line_.substr(tokenPos_, run_ - tokenPos_); }
  int TokenStart() const override { return static_cast<int>(tokenPos_); }
  int LineIndex() const { return lineIndex_; }

 protected:
  // Takes a copy of the line; run position and token start become 0.
  void TakeLine(std::string_view text, int lineIndex);
  // The byte at p; 0 past the end of the line.
  unsigned char At(size_t p) const {
    return p < line_.size() ? static_cast<unsigned char>(line_[p]) : 0;
  }
  bool End(size_t p) const { return p >= line_.size(); }
  // The end of the text, a CR or an LF at p.
  bool LineEndAt(size_t p) const {
    unsigned char c = At(p);
    return End(p) || c == '\r' || c == '\n';
  }
  // Moves the run position over a CR (and the LF after it) or an LF.
  void SkipLineBreak() {
    if (At(run_) == '\r' && At(run_ + 1) == '\n') run_ += 2;
    else ++run_;
  }
  // Moves the run position over the blanks (bytes 1-9, 11, 12, 14-32) there.
  void SkipBlanks() {
    while (SynIsBlank(At(run_))) ++run_;
  }
  // Moves the run position over the identifier characters there.
  void SkipIdentChars() {
    while (SynIsIdentChar(At(run_))) ++run_;
  }
  // Moves the run position over the hexadecimal digits there.
  void SkipHexDigits() {
    while (SynIsHexDigit(At(run_))) ++run_;
  }
  // At an "x" or "X" that follows a "0": moves the run position over it and
  // the hexadecimal digits after it, and answers true. False (nothing moved)
  // when the character before is no "0".
  bool SkipZeroXHex() {
    if (At(run_ - 1) != '0') return false;
    ++run_;
    SkipHexDigits();
    return true;
  }
  // The scan that every highlighter's token start shares: a run of blanks is
  // a token of spaceKind, a letter or "_" starts a word that word() scans,
  // and a digit a number that number() scans. False, with nothing scanned,
  // at any other character.
  template <class WordScan, class NumberScan>
  bool ScanBlankWordOrNumber(int spaceKind, WordScan&& word, NumberScan&& number) {
    const unsigned char c = At(run_);
    if (SynIsBlank(c)) {
      tokenID_ = spaceKind;
      SkipBlanks();
    } else if (SynIsLetter(c) || c == '_') {
      word();
    } else if (SynIsDigit(c)) {
      number();
    } else {
      return false;
    }
    return true;
  }
  // Moves the run position to the end of the line or to the next CR or LF.
  void SkipToLineEnd() {
    while (!LineEndAt(run_)) ++run_;
  }
  // Moves the run position to the next CR, LF or end of the line, or to the
  // next link start from the run position on. True when it stopped at a link.
  bool SkipToLinkOrLineEnd();
  TSynLink LinkAt(size_t p) const;
  // Moves the run position over the link that starts there: up to the first
  // space, CR, LF, "'", double quote or the end of the line.
  void SkipLink();

  // The end of the line (a token of endKind that takes nothing), or a CR
  // (with the LF after it) or an LF as a token of spaceKind. False elsewhere.
  bool LineEndToken(int endKind, int spaceKind) {
    if (End(run_)) {
      tokenID_ = endKind;
      return true;
    }
    if (!LineEndAt(run_)) return false;
    tokenID_ = spaceKind;
    SkipLineBreak();
    return true;
  }

  // Creates an attribute with its defaults and adds it to the list.
  TSynHighlighterAttributes* NewAttribute(std::string name, TFontStyles style = 0,
                                          TColor foreground = platform::clNone,
                                          TColor background = platform::clNone);
  // The attributes answered for standard indexes (TSynDefaultAttribute).
  void ServeDefaults(
      std::initializer_list<std::pair<int, TSynHighlighterAttributes*>> served);
  // The attribute of each token kind, indexed by kind number; null for the
  // end of the line.
  void SetKindAttributes(std::vector<TSynHighlighterAttributes*> byKind) {
    kindAttributes_ = std::move(byKind);
  }

  int tokenID_ = 0;  // kind of the current token, in the highlighter's own numbers
  std::string line_;
  size_t run_ = 0;
  size_t tokenPos_ = 0;
  int lineIndex_ = 0;

 private:
  std::array<TSynHighlighterAttributes*, platform::SYN_ATTR_ACTIVECOMMENT + 1> defaults_{};
  std::vector<TSynHighlighterAttributes*> kindAttributes_;
};

// Keywords in hash buckets. The highlighter computes the hash (its own
// function) both when it adds a word and when it looks one up; a bucket keeps
// its words in the order added, and the first equal word decides.
class TSynKeywordBuckets {
 public:
  struct TEntry {
    std::string_view Word;
    int Data;
  };
  explicit TSynKeywordBuckets(size_t bucketCount) : buckets_(bucketCount) {}
  size_t BucketCount() const { return buckets_.size(); }
  // The word must outlive the table (a string literal or static text).
  void Add(size_t hash, std::string_view word, int data);
  // The first entry of bucket [hash] equal to text (ASCII letters compared
  // without regard to case when ignoreCase); null when none is, or the hash
  // is outside the table.
  const TEntry* Find(size_t hash, std::string_view text, bool ignoreCase) const;

 private:
  std::vector<std::vector<TEntry>> buckets_;
};

}  // namespace qb::ide
