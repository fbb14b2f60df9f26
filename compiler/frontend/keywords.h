// Character classes, token kinds and the keyword table of the BASIC dialect.
//
// The scanner (scanner.h) hashes every identifier it reads by the sum of its
// letter values and looks it up in one of 146 buckets; a bucket tests its
// keywords in a fixed order, each by length first and then letter by letter
// without regard to case.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qb {

// Token kinds of the BASIC scanner. The numbers are what the compiler and the
// editor test; tkAsm is only ever an effective kind (TSynVBSyn::EffectiveKind).
enum TtkTokenKind : uint8_t {
  tkComment = 0,     // "'" or "rem" to the end of the line; ";" in assembler mode
  tkIdentifier = 1,  // an identifier that is no keyword
  tkKey = 2,         // a keyword of the table
  tkNull = 3,        // the NUL that ends the text
  tkNumber = 4,      // decimal integer
  tkHex = 5,         // "$" number, "0x" number, "0b" number
  tkSpace = 6,       // run of blanks and control characters, or one line end
  tkString = 7,      // double-quoted literal
  tkSymbol = 8,      // punctuation and operators
  tkLabel = 9,       // identifier or keyword directly followed by ":"
  tkAsm = 10,        // any token inside an assembler block (effective kind)
  tkFloat = 11,      // decimal number with ".", "E" or "e"
  tkBinary = 12,     // "%" and binary digits
  tkDirective = 13,  // "#" to the end of the line
  tkUnknown = 14,    // any other character; also the kind before the first scan
  tkHttp = 15,       // "http://" or "https://" inside a comment
  tkImg = 16,        // "img://" inside a comment
  tkAC = 17,         // "ac:" inside a comment
};

// Block marks: the number a block keyword leaves in its token (0 for every
// other token). The IDE's background parser builds fold regions from them.
enum TBlockMark : uint8_t {
  bmNone = 0,
  bmIf = 1,
  bmWhile = 2,
  bmWend = 3,
  bmDo = 4,
  bmLoop = 5,
  bmUntil = 6,
  bmFor = 7,
  bmNext = 8,
  bmStructure = 9,
  bmSelect = 10,
  bmAsm = 11,
  bmSub = 12,
  bmEnd = 13,
};

// The side effect a keyword has in the scanner.
enum TKeywordAction : uint8_t {
  kaNone = 0,
  kaAsm = 1,  // may enter assembler mode
  kaEnd = 2,  // leaves assembler mode
  kaRem = 3,  // the rest of the line is a comment
};

// One entry of a keyword bucket. Kind is tkKey for the keywords proper;
// "name" sits in its bucket as an identifier and "rem" as a comment.
struct TKeywordEntry {
  std::string_view Word;  // lower case
  TtkTokenKind Kind;
  TBlockMark BlockMark;
  TKeywordAction Action;
};

// Hashes of 146 or more are never keywords.
constexpr int KeywordBucketCount = 146;

// Identifier characters: "0".."9", "A".."Z", "_", "a".."z".
struct TCharTables {
  bool Ident[256];
  uint8_t LetterValue[256];  // "A"/"a" = 1 .. "Z"/"z" = 26, "_" = 31, else 0
  constexpr TCharTables() : Ident(), LetterValue() {
    for (int c = 0; c < 256; ++c) {
      Ident[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 c == '_';
      if (c >= 'A' && c <= 'Z') LetterValue[c] = static_cast<uint8_t>(c - 'A' + 1);
      else if (c >= 'a' && c <= 'z') LetterValue[c] = static_cast<uint8_t>(c - 'a' + 1);
      else if (c == '_') LetterValue[c] = 31;
      else LetterValue[c] = 0;
    }
  }
};
inline constexpr TCharTables CharTables{};

inline bool IsIdentChar(char c) { return CharTables.Ident[static_cast<unsigned char>(c)]; }
inline bool IsIdentStart(char c) { return IsIdentChar(c) && !(c >= '0' && c <= '9'); }

// Sum of the letter values of the text (digits and other characters add 0).
int KeywordHash(std::string_view ident);

// The keywords of one hash in test order; empty for hashes without keywords
// and for every hash outside 0..145.
std::span<const TKeywordEntry> KeywordBucket(int hash);

// Looks a whole identifier up without regard to case; null when it is none of
// the bucket entries.
const TKeywordEntry* FindKeyword(std::string_view ident);

// The keywords of the dialect in alphabetical order (all of kind tkKey).
std::span<const std::string_view> KeywordList();

}  // namespace qb
